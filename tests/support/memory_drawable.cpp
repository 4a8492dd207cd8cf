/*
 * Gives a rendering context a window made of plain memory, and a heap that counts blocks, can fail
 * on demand and checks guard bytes around each block. Allocation callbacks of both the context and
 * the drawable end in the one CountingHeap, so their blocks are counted together. The context
 * reaches its drawable through a ContextNode, which the import callbacks follow to the buffers and
 * the size. Pixel memory belongs to the drawable, and the shared buffer descriptions point into
 * it, so resizing describes the buffers anew. A TestContext needs its drawable alive until
 * destroy() has run.
 */
#include "tests/support/memory_drawable.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace fixture {

namespace {

// Every block carries its size in front, so reallocate can copy and zero-fill.
struct BlockHeader {
  // The size the caller asked for, without header or guards; the trailing guard is found from it.
  size_t bytes;
  // With an 8-byte size_t the header comes to 32 bytes, so the caller's pointer keeps the 16-byte
  // alignment of calloc's result.
  size_t pad;
  uint8_t guard[16];
};
constexpr size_t kTrailingGuard = 16;
constexpr uint8_t kHeapGuard = 0x5A;

// header->bytes must be set before this call, because it places the trailing guard.
void armGuards(BlockHeader* header) {
  std::memset(header->guard, kHeapGuard, sizeof header->guard);
  std::memset(reinterpret_cast<uint8_t*>(header + 1) + header->bytes, kHeapGuard, kTrailingGuard);
}

bool guardsHold(const BlockHeader* header) {
  const uint8_t* tail = reinterpret_cast<const uint8_t*>(header + 1) + header->bytes;
  for (size_t i = 0; i < sizeof header->guard; ++i)
    if (header->guard[i] != kHeapGuard) return false;
  for (size_t i = 0; i < kTrailingGuard; ++i)
    if (tail[i] != kHeapGuard) return false;
  return true;
}

// One level of indirection between context and drawable, so makeCurrent() can redirect the
// callbacks without touching the imports.
struct ContextNode {
  MemoryDrawable* drawable;
};

// Rounds up to whole bytes: 15 and 16 bits take 2, 24 takes 3, 32 takes 4.
int bytesForColorBits(int bits) { return bits <= 8 ? 1 : bits <= 16 ? 2 : bits <= 24 ? 3 : 4; }

void* importAlloc(RenderContext*, size_t bytes) { return CountingHeap::instance().allocate(bytes); }
// The product alone is passed on, since allocate() already returns zeroed memory.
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

// Counts down to a single failure: with failAt_ at 3, two requests succeed, the third fails, and
// the zero then left behind switches the countdown off.
bool CountingHeap::shouldFail() {
  if (failAt_ == 0) return false;
  return --failAt_ == 0;
}

// A request for zero bytes returns null before shouldFail() is asked, so it doesn't use up a step
// of the countdown. The counters move only once the block exists.
void* CountingHeap::allocate(size_t bytes) {
  if (bytes == 0 || shouldFail()) return nullptr;
  auto* header = static_cast<BlockHeader*>(std::calloc(1, sizeof(BlockHeader) + bytes + kTrailingGuard));
  if (header == nullptr) return nullptr;
  header->bytes = bytes;
  armGuards(header);
  ++blocks_;
  ++allocations_;
  return header + 1;
}

// One block replaces another, so blocks_ stays as it is while allocations_ rises. On failure the
// old block is untouched and still belongs to the caller. A null block goes to allocate(), which
// does its own counting and failure check.
void* CountingHeap::reallocate(void* block, size_t bytes) {
  if (bytes == 0) {
    release(block);
    return nullptr;
  }
  if (block == nullptr) return allocate(bytes);
  if (shouldFail()) return nullptr;
  BlockHeader* old = static_cast<BlockHeader*>(block) - 1;
  // Checked before the old block is freed, as its guard bytes are gone afterwards.
  if (!guardsHold(old)) ++guardViolations_;
  auto* header = static_cast<BlockHeader*>(std::calloc(1, sizeof(BlockHeader) + bytes + kTrailingGuard));
  if (header == nullptr) return nullptr;
  header->bytes = bytes;
  armGuards(header);
  // Copies the smaller of the two sizes: growing from 8 to 24 bytes keeps the 8 and leaves the
  // other 16 zero from calloc.
  std::memcpy(header + 1, block, old->bytes < bytes ? old->bytes : bytes);
  std::free(old);
  ++allocations_;
  return header + 1;
}

void CountingHeap::release(void* block) {
  if (block == nullptr) return;
  if (!guardsHold(static_cast<BlockHeader*>(block) - 1)) ++guardViolations_;
  std::free(static_cast<BlockHeader*>(block) - 1);
  --blocks_;
}

// Fields not assigned here stay zero, so these modes have no alpha bits; layoutModes() adds them
// where a layout needs them.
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
      // A request for 15 bits is reported as 16, with the 5-6-5 masks; layoutModes() narrows them
      // for 5-5-5.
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

// Reads the header in front of the block, so a non-null pointer must be one this heap returned and
// hasn't released.
bool CountingHeap::blockIntact(const void* block) {
  return block == nullptr || guardsHold(static_cast<const BlockHeader*>(block) - 1);
}

ModeBlock layoutModes(Layout layout, bool doubleBuffered, int depthBits, int stencilBits, int accumBits) {
  switch (layout) {
    case Layout::k332: return rgbaModes(8, doubleBuffered, depthBits, stencilBits, accumBits);
    case Layout::k565: return rgbaModes(16, doubleBuffered, depthBits, stencilBits, accumBits);
    case Layout::kRGB24: return rgbaModes(24, doubleBuffered, depthBits, stencilBits, accumBits);
    case Layout::kXRGB32: return rgbaModes(32, doubleBuffered, depthBits, stencilBits, accumBits);
    // Stays at 16 colour bits, hence 2 bytes per pixel; just the channel widths and masks differ
    // from 5-6-5.
    case Layout::k555: {
      ModeBlock m = rgbaModes(16, doubleBuffered, depthBits, stencilBits, accumBits);
      m.redBits = m.greenBits = m.blueBits = 5;
      m.redMask = 0x7C00, m.greenMask = 0x03E0, m.blueMask = 0x001F;
      return m;
    }
    // Same pixel size as xRGB, with the top byte now counted as alpha and an accumulation alpha to
    // match.
    case Layout::kARGB32: {
      ModeBlock m = rgbaModes(32, doubleBuffered, depthBits, stencilBits, accumBits);
      m.alphaBits = 8;
      m.alphaMask = static_cast<int32_t>(0xFF000000u);
      m.accumAlphaBits = accumBits;
      return m;
    }
  }
  return ModeBlock{};
}

const char* layoutName(Layout layout) {
  switch (layout) {
    case Layout::k332: return "332";
    case Layout::k555: return "555";
    case Layout::k565: return "565";
    case Layout::kRGB24: return "RGB24";
    case Layout::kXRGB32: return "XRGB32";
    case Layout::kARGB32: return "ARGB32";
  }
  return "?";
}

ModeBlock indexModes(int indexBits, bool doubleBuffered) {
  ModeBlock m{};
  m.colorIndexMode = 1;
  m.doubleBuffered = doubleBuffered;
  m.colorBits = indexBits;
  return m;
}

// buffers_ keeps pointers to this object and to its own copy of the modes, so both must stay at
// the same address while a context uses them.
MemoryDrawable::MemoryDrawable(const ModeBlock& modes, int width, int height, bool topDown)
    : modes_(modes), width_(width), height_(height), topDown_(topDown), bytesPerPixel_(bytesForColorBits(modes.colorBits)) {
  buffers_.modes = &modes_;
  buffers_.topDown = topDown ? 1 : 0;
  buffers_.alloc = drawableAlloc;
  buffers_.calloc = drawableCalloc;
  buffers_.realloc = drawableRealloc;
  buffers_.free = drawableFree;
  buffers_.addSwapHint = addSwapHint;
  buffers_.drawable = this;
  describeColorBuffer(buffers_.front, front_);
  if (modes_.doubleBuffered) describeColorBuffer(buffers_.back, back_);
  buffers_.back.bits = modes_.doubleBuffered ? modes_.colorBits : 0;
  buffers_.ownershipMask.bits = 1;
  buffers_.ownershipMask.elementSize = 1;
}

// Members are still alive while the destructor body runs, so the hook can read buffers_ and the
// pixel memory.
MemoryDrawable::~MemoryDrawable() {
  // The drawable's destruction releases the core's memory of its buffers.
  if (buffers_.coreFreeHook != nullptr) buffers_.coreFreeHook(&buffers_);
}

MemoryDrawable* MemoryDrawable::of(DrawableBuffers* buffers) { return static_cast<MemoryDrawable*>(buffers->drawable); }

void MemoryDrawable::describeColorBuffer(SharedBuffer& shared, std::vector<uint8_t>& memory) {
  // Rows are 4-byte aligned, as a DIB section's are.
  pitch_ = (width_ * bytesPerPixel_ + 3) & ~3;
  // The rows lie between two guard bands, and shared.base points just past the first. A width of 5
  // at 3 bytes per pixel needs 15 bytes, so the pitch is 16. Assigning also clears earlier pixels
  // and may move the memory, which is why base is set again below.
  memory.assign(static_cast<size_t>(pitch_) * height_ + 2 * kGuardBytes, 0);
  std::memset(memory.data(), kGuardValue, kGuardBytes);
  std::memset(memory.data() + memory.size() - kGuardBytes, kGuardValue, kGuardBytes);
  shared.width = width_;
  shared.height = height_;
  shared.bits = modes_.colorBits;
  shared.base = memory.data() + kGuardBytes;
  shared.elementSize = bytesPerPixel_;
  shared.bytesPerRow = pitch_;
  shared.update = updateColor;
}

// Old pixels are dropped, not copied. A back buffer owned by the core is left alone, and the mask
// is rebuilt because its pitch and height depend on the new size.
void MemoryDrawable::resize(int width, int height) {
  width_ = width;
  height_ = height;
  describeColorBuffer(buffers_.front, front_);
  if (modes_.doubleBuffered && !backCoreOwned_) describeColorBuffer(buffers_.back, back_);
  if (!visibleRects_.empty()) setVisibleRects(visibleRects_);
}

// Keeps the bit count and clears the rest of the description, including base and update. The
// emptied back_ then passes guardIntact().
void MemoryDrawable::makeBackCoreOwned() {
  backCoreOwned_ = true;
  back_.clear();
  const int32_t bits = buffers_.back.bits;
  buffers_.back = SharedBuffer{};
  buffers_.back.bits = bits;
}

// Builds one bit per pixel, leftmost pixel in the high bit, in rows padded to 4 bytes: a width of
// 33 needs 5 bytes and gets 8, and x = 10 sets 0x20 in byte 1. Right and bottom are exclusive.
// Rectangles must lie inside the drawable, since they aren't clipped here.
void MemoryDrawable::setVisibleRects(const std::vector<VisibleRect>& rects) {
  visibleRects_ = rects;
  const int maskPitch = ((width_ + 7) / 8 + 3) & ~3;
  mask_.assign(static_cast<size_t>(maskPitch) * height_, 0);
  for (const VisibleRect& r : rects)
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) mask_[y * maskPitch + (x >> 3)] |= 0x80 >> (x & 7);
  SharedBuffer& m = buffers_.ownershipMask;
  m.width = width_;
  m.height = height_;
  m.bits = 1;
  m.base = mask_.data();
  m.elementSize = 1;
  m.bytesPerRow = maskPitch;
  m.update = updateMask;
  buffers_.visibleRectCount = static_cast<int32_t>(visibleRects_.size());
  buffers_.visibleRects = visibleRects_.data();
}

void MemoryDrawable::updateMask(SharedBuffer*, DrawableBuffers*) {}

// Stores corners instead of a size: x 4, y 2, width 10, height 5 becomes {4, 2, 14, 7}.
void MemoryDrawable::addSwapHint(DrawableBuffers* drawable, int32_t x, int32_t y, int32_t width, int32_t height) {
  of(drawable)->swapHints_.push_back({x, y, x + width, y + height});
}

// Empty memory means there is no such buffer here, which counts as intact. The loop walks inward
// from both ends at once.
bool MemoryDrawable::guardIntact(const std::vector<uint8_t>& memory) {
  if (memory.empty()) return true;
  for (int i = 0; i < kGuardBytes; ++i)
    if (memory[i] != kGuardValue || memory[memory.size() - 1 - i] != kGuardValue) return false;
  return true;
}

bool MemoryDrawable::guardsIntact() const { return guardIntact(front_) && guardIntact(back_); }

uint8_t* MemoryDrawable::rowAddress(bool back, int row) {
  return (back ? backPixels() : frontPixels()) + static_cast<size_t>(row) * pitch_;
}

// Takes a buffer row as stored, without the flip frontPixel() makes. Bytes beyond the pixel's own
// stay zero in the result, so a 24-bit pixel leaves one zero byte.
uint32_t MemoryDrawable::pixelAtRow(bool back, int x, int row) const {
  const std::vector<uint8_t>& memory = back ? back_ : front_;
  const uint8_t* p = memory.data() + kGuardBytes + static_cast<size_t>(row) * pitch_ + x * bytesPerPixel_;
  uint32_t value = 0;
  std::memcpy(&value, p, bytesPerPixel_);
  return value;
}

// describeColorBuffer() doesn't touch these two hooks, so they survive a resize.
void MemoryDrawable::enableFrontLocking() {
  buffers_.front.lock = lockFront;
  buffers_.front.unlock = unlockFront;
}

// Both colour buffers share this callback; the address tells them apart, and back buffer updates
// aren't counted.
void MemoryDrawable::updateColor(SharedBuffer* shared, DrawableBuffers* drawable) {
  MemoryDrawable* self = of(drawable);
  if (shared == &drawable->front) ++self->frontCalls_.update;
}

void MemoryDrawable::lockFront(SharedBuffer*, DrawableBuffers* drawable) { ++of(drawable)->frontCalls_.lock; }
void MemoryDrawable::unlockFront(SharedBuffer*, DrawableBuffers* drawable) { ++of(drawable)->frontCalls_.unlock; }

uint32_t MemoryDrawable::frontPixel(int x, int y) const {
  // y counts from the bottom, so in a top-down drawable of height 30, y = 0 is read from row 29.
  const int row = topDown_ ? height_ - 1 - y : y;
  const uint8_t* p = front_.data() + kGuardBytes + static_cast<size_t>(row) * pitch_ + x * bytesPerPixel_;
  uint32_t value = 0;
  std::memcpy(&value, p, bytesPerPixel_);
  return value;
}

// Each call allocates a new ContextNode that the caller must delete.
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
  // destroy() returns at once for a null context, so the node has to be freed here when creation
  // fails.
  if (ctx_ == nullptr) delete static_cast<ContextNode*>(imports.contextNode);
}

TestContext::~TestContext() { destroy(); }

// The node is set first, so callbacks made during the switch already reach this drawable. The
// context must exist.
bool TestContext::makeCurrent() {
  static_cast<ContextNode*>(ctx_->imports.contextNode)->drawable = drawable_;
  return ctx_->procs.makeCurrent(ctx_) != GL_FALSE;
}

bool TestContext::loseCurrent() { return ctx_->procs.loseCurrent(ctx_) != GL_FALSE; }

// Does nothing unless this context is current, and installs the no-context procedures only after
// it was given up successfully.
void TestContext::release() {
  if (__glCurrentContext == ctx_ && loseCurrent()) __glSetNoContextDispatch();
}

// Gives up the current context first, then destroys it, and deletes the node last so import
// callbacks can still follow it meanwhile. Clearing ctx_ lets the destructor run after an explicit
// call.
void TestContext::destroy() {
  if (ctx_ == nullptr) return;
  if (__glCurrentContext == ctx_) {
    ctx_->procs.loseCurrent(ctx_);
    __glCurrentContext = nullptr;
    __glSetNoContextDispatch();
  }
  // Fetched before the context is destroyed, as ctx_ can't be read afterwards.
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
