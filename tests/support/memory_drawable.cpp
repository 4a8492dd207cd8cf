#include "tests/support/memory_drawable.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace fixture {

namespace {

// Every block carries its size in front, so reallocate can copy and zero-fill.
struct BlockHeader {
  size_t bytes;
  size_t pad;
};

struct ContextNode {
  MemoryDrawable* drawable;
};

int bytesForColorBits(int bits) { return bits <= 8 ? 1 : bits <= 16 ? 2 : bits <= 24 ? 3 : 4; }

void* importAlloc(RenderContext*, size_t bytes) { return CountingHeap::instance().allocate(bytes); }
void* importCalloc(RenderContext*, size_t count, size_t size) {
  if (count == 0 || size == 0) return nullptr;
  return CountingHeap::instance().allocate(count * size);
}
void* importRealloc(RenderContext*, void* block, size_t bytes) {
  return CountingHeap::instance().reallocate(block, bytes);
}
void importFree(RenderContext*, void* block) { CountingHeap::instance().release(block); }
void importWarning(RenderContext*, const char*) {}
void importFatal(RenderContext*, const char*) { std::abort(); }

MemoryDrawable* drawableOf(RenderContext* ctx) { return static_cast<ContextNode*>(ctx->imports.contextNode)->drawable; }
DrawableBuffers* importDrawableBuffers(RenderContext* ctx) { return &drawableOf(ctx)->buffers(); }
void importDrawableSize(RenderContext* ctx, int32_t* width, int32_t* height) {
  *width = drawableOf(ctx)->width();
  *height = drawableOf(ctx)->height();
}

void* drawableAlloc(size_t bytes) { return CountingHeap::instance().allocate(bytes); }
void* drawableCalloc(size_t count, size_t size) { return CountingHeap::instance().allocate(count * size); }
void* drawableRealloc(void* block, size_t bytes) { return CountingHeap::instance().reallocate(block, bytes); }
void drawableFree(void* block) { CountingHeap::instance().release(block); }

}  // namespace

CountingHeap& CountingHeap::instance() {
  static CountingHeap heap;
  return heap;
}

bool CountingHeap::shouldFail() {
  if (failAt_ == 0) return false;
  return --failAt_ == 0;
}

void* CountingHeap::allocate(size_t bytes) {
  if (bytes == 0 || shouldFail()) return nullptr;
  auto* header = static_cast<BlockHeader*>(std::calloc(1, sizeof(BlockHeader) + bytes));
  if (header == nullptr) return nullptr;
  header->bytes = bytes;
  ++blocks_;
  ++allocations_;
  return header + 1;
}

void* CountingHeap::reallocate(void* block, size_t bytes) {
  if (bytes == 0) {
    release(block);
    return nullptr;
  }
  if (block == nullptr) return allocate(bytes);
  if (shouldFail()) return nullptr;
  BlockHeader* old = static_cast<BlockHeader*>(block) - 1;
  auto* header = static_cast<BlockHeader*>(std::calloc(1, sizeof(BlockHeader) + bytes));
  if (header == nullptr) return nullptr;
  header->bytes = bytes;
  std::memcpy(header + 1, block, old->bytes < bytes ? old->bytes : bytes);
  std::free(old);
  ++allocations_;
  return header + 1;
}

void CountingHeap::release(void* block) {
  if (block == nullptr) return;
  std::free(static_cast<BlockHeader*>(block) - 1);
  --blocks_;
}

ModeBlock rgbaModes(int colorBits, bool doubleBuffered, int depthBits, int stencilBits, int accumBits) {
  ModeBlock m{};
  m.rgbaMode = 1;
  m.doubleBuffered = doubleBuffered;
  m.colorBits = colorBits;
  switch (colorBits) {
    case 8:  // 3-3-2
      m.redBits = 3, m.greenBits = 3, m.blueBits = 2;
      m.redMask = 0x07, m.greenMask = 0x38, m.blueMask = 0xC0;
      break;
    case 15:
    case 16:  // 5-6-5
      m.redBits = 5, m.greenBits = 6, m.blueBits = 5;
      m.redMask = 0xF800, m.greenMask = 0x07E0, m.blueMask = 0x001F;
      m.colorBits = 16;
      break;
    default:  // 24- and 32-bit xRGB
      m.redBits = m.greenBits = m.blueBits = 8;
      m.redMask = 0xFF0000, m.greenMask = 0x00FF00, m.blueMask = 0x0000FF;
      break;
  }
  m.haveDepthBuffer = depthBits > 0;
  m.depthBits = depthBits;
  m.haveStencilBuffer = stencilBits > 0;
  m.stencilBits = stencilBits;
  m.haveAccumBuffer = accumBits > 0;
  m.accumRedBits = m.accumGreenBits = m.accumBlueBits = accumBits;
  return m;
}

ModeBlock indexModes(int indexBits, bool doubleBuffered) {
  ModeBlock m{};
  m.colorIndexMode = 1;
  m.doubleBuffered = doubleBuffered;
  m.colorBits = indexBits;
  return m;
}

MemoryDrawable::MemoryDrawable(const ModeBlock& modes, int width, int height, bool topDown)
    : modes_(modes), width_(width), height_(height), topDown_(topDown), bytesPerPixel_(bytesForColorBits(modes.colorBits)) {
  buffers_.modes = &modes_;
  buffers_.topDown = topDown ? 1 : 0;
  buffers_.alloc = drawableAlloc;
  buffers_.calloc = drawableCalloc;
  buffers_.realloc = drawableRealloc;
  buffers_.free = drawableFree;
  buffers_.drawable = this;
  describeColorBuffer(buffers_.front, front_);
  if (modes_.doubleBuffered) describeColorBuffer(buffers_.back, back_);
  buffers_.ownershipMask.bits = 1;
  buffers_.ownershipMask.elementSize = 1;
}

MemoryDrawable::~MemoryDrawable() {
  // The drawable's destruction releases the core's memory of its buffers.
  if (buffers_.coreFreeHook != nullptr) buffers_.coreFreeHook(&buffers_);
}

MemoryDrawable* MemoryDrawable::of(DrawableBuffers* buffers) { return static_cast<MemoryDrawable*>(buffers->drawable); }

void MemoryDrawable::describeColorBuffer(SharedBuffer& shared, std::vector<uint8_t>& memory) {
  // Rows are 4-byte aligned, as a DIB section's are.
  pitch_ = (width_ * bytesPerPixel_ + 3) & ~3;
  memory.assign(static_cast<size_t>(pitch_) * height_, 0);
  shared.width = width_;
  shared.height = height_;
  shared.bits = modes_.colorBits;
  shared.base = memory.data();
  shared.elementSize = bytesPerPixel_;
  shared.bytesPerRow = pitch_;
  shared.update = updateColor;
}

void MemoryDrawable::resize(int width, int height) {
  width_ = width;
  height_ = height;
  describeColorBuffer(buffers_.front, front_);
  if (modes_.doubleBuffered) describeColorBuffer(buffers_.back, back_);
}

void MemoryDrawable::enableFrontLocking() {
  buffers_.front.lock = lockFront;
  buffers_.front.unlock = unlockFront;
}

void MemoryDrawable::updateColor(SharedBuffer* shared, DrawableBuffers* drawable) {
  MemoryDrawable* self = of(drawable);
  if (shared == &drawable->front) ++self->frontCalls_.update;
}

void MemoryDrawable::lockFront(SharedBuffer*, DrawableBuffers* drawable) { ++of(drawable)->frontCalls_.lock; }
void MemoryDrawable::unlockFront(SharedBuffer*, DrawableBuffers* drawable) { ++of(drawable)->frontCalls_.unlock; }

uint32_t MemoryDrawable::frontPixel(int x, int y) const {
  const int row = topDown_ ? height_ - 1 - y : y;
  const uint8_t* p = front_.data() + static_cast<size_t>(row) * pitch_ + x * bytesPerPixel_;
  uint32_t value = 0;
  std::memcpy(&value, p, bytesPerPixel_);
  return value;
}

ContextImports TestContext::imports(MemoryDrawable* drawable) {
  ContextImports imports{};
  imports.alloc = importAlloc;
  imports.calloc = importCalloc;
  imports.realloc = importRealloc;
  imports.free = importFree;
  imports.warning = importWarning;
  imports.fatal = importFatal;
  imports.getDrawableBuffers = importDrawableBuffers;
  imports.getDrawableSize = importDrawableSize;
  imports.contextNode = new ContextNode{drawable};
  return imports;
}

TestContext::TestContext(MemoryDrawable& drawable) : drawable_(&drawable) {
  ContextImports imports = TestContext::imports(&drawable);
  ctx_ = __glCreateContext(&imports, &drawable.modes());
  if (ctx_ == nullptr) delete static_cast<ContextNode*>(imports.contextNode);
}

TestContext::~TestContext() { destroy(); }

bool TestContext::makeCurrent() {
  static_cast<ContextNode*>(ctx_->imports.contextNode)->drawable = drawable_;
  return ctx_->procs.makeCurrent(ctx_) != GL_FALSE;
}

bool TestContext::loseCurrent() { return ctx_->procs.loseCurrent(ctx_) != GL_FALSE; }

void TestContext::release() {
  if (__glCurrentContext == ctx_ && loseCurrent()) __glSetNoContextDispatch();
}

void TestContext::destroy() {
  if (ctx_ == nullptr) return;
  if (__glCurrentContext == ctx_) {
    ctx_->procs.loseCurrent(ctx_);
    __glCurrentContext = nullptr;
    __glSetNoContextDispatch();
  }
  auto* node = static_cast<ContextNode*>(ctx_->imports.contextNode);
  ctx_->procs.destroy(ctx_);
  delete node;
  ctx_ = nullptr;
}

}  // namespace fixture

namespace {
// Plays process attach: the live table holds the no-context procedures before
// anything else runs.
[[maybe_unused]] const bool kProcessAttached = (__glSetNoContextDispatch(), true);
}  // namespace
