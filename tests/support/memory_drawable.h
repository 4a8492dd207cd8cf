// A memory drawable that plays the window-system layer's part for the core:
// the context imports over a counting heap, and a DrawableBuffers block over
// colour memory of any depth, top-down or bottom-up.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "vevuror/render_context.h"

namespace fixture {

// A heap that counts what it hands out and can be told to fail.
class CountingHeap {
 public:
  static CountingHeap& instance();
  void* allocate(size_t bytes);
  void* reallocate(void* block, size_t bytes);
  void release(void* block);
  // Makes the n-th allocation from now (1 = the next) fail; 0 disarms.
  void failAllocation(int n) { failAt_ = n; }
  size_t outstandingBlocks() const { return blocks_; }
  size_t allocations() const { return allocations_; }
  // Blocks found, when released or reallocated, with their guard bytes changed.
  size_t guardViolations() const { return guardViolations_; }
  // Checks the guard bytes of one live block now.
  static bool blockIntact(const void* block);

 private:
  bool shouldFail();
  int failAt_ = 0;
  size_t guardViolations_ = 0;
  size_t blocks_ = 0;
  size_t allocations_ = 0;
};

// The framebuffer description of an RGBA pixel format.
ModeBlock rgbaModes(int colorBits, bool doubleBuffered = false, int depthBits = 0, int stencilBits = 0,
                    int accumBits = 0);
ModeBlock indexModes(int indexBits, bool doubleBuffered = false);

// Every RGBA pixel layout the pixel formats offer.
enum class Layout { k332, k555, k565, kRGB24, kXRGB32, kARGB32 };
ModeBlock layoutModes(Layout layout, bool doubleBuffered = false, int depthBits = 0, int stencilBits = 0,
                      int accumBits = 0);
const char* layoutName(Layout layout);

// Guard bytes before and after every colour buffer of a drawable.
constexpr int kGuardBytes = 64;
constexpr uint8_t kGuardValue = 0xA5;

struct SharedBufferCalls {
  int update = 0;
  int lock = 0;
  int unlock = 0;
};

class MemoryDrawable {
 public:
  MemoryDrawable(const ModeBlock& modes, int width, int height, bool topDown = false);
  ~MemoryDrawable();
  MemoryDrawable(const MemoryDrawable&) = delete;
  MemoryDrawable& operator=(const MemoryDrawable&) = delete;

  // Gives the front buffer lock and unlock procedures, as a screen surface has.
  void enableFrontLocking();
  void resize(int width, int height);
  // Leaves the back buffer's memory to the core (before the first make-current).
  void makeBackCoreOwned();
  // Gives the drawable a window's ownership mask: the listed rectangles (in
  // buffer rows, row 0 at the base address, right and bottom exclusive) are
  // visible, everything else is covered.
  void setVisibleRects(const std::vector<VisibleRect>& rects);
  // True while no guard byte around the front and back memory has changed.
  bool guardsIntact() const;
  // The pixel at column x of memory row `row` (row 0 at the base address).
  uint32_t pixelAtRow(bool back, int x, int row) const;
  uint8_t* rowAddress(bool back, int row);
  const std::vector<VisibleRect>& swapHints() const { return swapHints_; }

  DrawableBuffers& buffers() { return buffers_; }
  ModeBlock& modes() { return modes_; }
  int width() const { return width_; }
  int height() const { return height_; }
  int bytesPerPixel() const { return bytesPerPixel_; }
  int pitch() const { return pitch_; }
  uint8_t* frontPixels() { return front_.data() + kGuardBytes; }
  uint8_t* backPixels() { return back_.empty() ? nullptr : back_.data() + kGuardBytes; }
  // The pixel at window (x, y), y counted from the bottom as GL counts it.
  uint32_t frontPixel(int x, int y) const;
  const SharedBufferCalls& frontCalls() const { return frontCalls_; }

  static MemoryDrawable* of(DrawableBuffers* buffers);

 private:
  void describeColorBuffer(SharedBuffer& shared, std::vector<uint8_t>& memory);
  static void lockFront(SharedBuffer* shared, DrawableBuffers* drawable);
  static void unlockFront(SharedBuffer* shared, DrawableBuffers* drawable);
  static void updateColor(SharedBuffer* shared, DrawableBuffers* drawable);
  static void updateMask(SharedBuffer* shared, DrawableBuffers* drawable);
  static void addSwapHint(DrawableBuffers* drawable, int32_t x, int32_t y, int32_t width, int32_t height);
  static bool guardIntact(const std::vector<uint8_t>& memory);

  DrawableBuffers buffers_{};
  ModeBlock modes_{};
  int width_;
  int height_;
  bool topDown_;
  int bytesPerPixel_;
  int pitch_ = 0;
  std::vector<uint8_t> front_;
  std::vector<uint8_t> back_;
  std::vector<uint8_t> mask_;
  std::vector<VisibleRect> visibleRects_;
  std::vector<VisibleRect> swapHints_;
  bool backCoreOwned_ = false;
  SharedBufferCalls frontCalls_;
};

// A context on a memory drawable, created through the imports as the
// window-system layer creates it.
class TestContext {
 public:
  explicit TestContext(MemoryDrawable& drawable);
  ~TestContext();
  TestContext(const TestContext&) = delete;
  TestContext& operator=(const TestContext&) = delete;

  RenderContext* get() const { return ctx_; }
  RenderContext* operator->() const { return ctx_; }
  bool makeCurrent();
  bool loseCurrent();
  // Releases the context as the window-system layer does: lose current, then
  // the no-context table.
  void release();
  void destroy();
  void bindTo(MemoryDrawable& drawable) { drawable_ = &drawable; }

  static ContextImports imports(MemoryDrawable* drawable);

 private:
  RenderContext* ctx_ = nullptr;
  MemoryDrawable* drawable_;
};

}  // namespace fixture
