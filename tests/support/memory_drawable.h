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

 private:
  bool shouldFail();
  int failAt_ = 0;
  size_t blocks_ = 0;
  size_t allocations_ = 0;
};

// The framebuffer description of an RGBA pixel format.
ModeBlock rgbaModes(int colorBits, bool doubleBuffered = false, int depthBits = 0, int stencilBits = 0,
                    int accumBits = 0);
ModeBlock indexModes(int indexBits, bool doubleBuffered = false);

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

  DrawableBuffers& buffers() { return buffers_; }
  ModeBlock& modes() { return modes_; }
  int width() const { return width_; }
  int height() const { return height_; }
  int bytesPerPixel() const { return bytesPerPixel_; }
  int pitch() const { return pitch_; }
  uint8_t* frontPixels() { return front_.data(); }
  uint8_t* backPixels() { return back_.data(); }
  // The pixel at window (x, y), y counted from the bottom as GL counts it.
  uint32_t frontPixel(int x, int y) const;
  const SharedBufferCalls& frontCalls() const { return frontCalls_; }

  static MemoryDrawable* of(DrawableBuffers* buffers);

 private:
  void describeColorBuffer(SharedBuffer& shared, std::vector<uint8_t>& memory);
  static void lockFront(SharedBuffer* shared, DrawableBuffers* drawable);
  static void unlockFront(SharedBuffer* shared, DrawableBuffers* drawable);
  static void updateColor(SharedBuffer* shared, DrawableBuffers* drawable);

  DrawableBuffers buffers_{};
  ModeBlock modes_{};
  int width_;
  int height_;
  bool topDown_;
  int bytesPerPixel_;
  int pitch_ = 0;
  std::vector<uint8_t> front_;
  std::vector<uint8_t> back_;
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
