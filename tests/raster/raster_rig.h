// A context current on a memory drawable with its colour buffers picked for
// the state the test sets, and helpers to address pixels by window position.
#pragma once
#include <gtest/gtest.h>

#include <cstring>

#include "raster/buffer_binding.h"
#include "raster/rgba_color_buffer.h"
#include "tests/support/memory_drawable.h"

namespace rig {

constexpr int32_t kBias = 6144;

struct Rig {
  fixture::MemoryDrawable drawable;
  fixture::TestContext context;

  // prepare runs on the drawable before the context is first made current.
  template <typename Prepare>
  Rig(const ModeBlock& modes, int width, int height, bool topDown, Prepare prepare)
      : drawable(modes, width, height, topDown), context((prepare(drawable), drawable)) {
    start(width, height);
  }
  Rig(const ModeBlock& modes, int width, int height, bool topDown = false)
      : drawable(modes, width, height, topDown), context(drawable) {
    start(width, height);
  }
  void start(int width, int height) {
    EXPECT_TRUE(context.makeCurrent());
    // What the viewport's change procedure does at the first make-current.
    __glResizeBuffersToDrawable(ctx());
    RenderContext* c = ctx();
    c->span.fragmentColors = c->spanColors;
    c->span.maskWords = c->spanMasks;
    c->span.currentColorBuffer = &c->frontBuffer;
    setClipBox(0, 0, width, height);
    // Each test sets the key bits of the state it exercises; the GL defaults
    // (dithering on) must not leak into them.
    c->rasterKey = 0;
    pick();
  }
  ~Rig() { context.release(); }

  RenderContext* ctx() const { return context.get(); }
  ColorBuffer* front() const { return &context.get()->frontBuffer; }
  ColorBuffer* back() const { return &context.get()->backBuffer; }

  void setClipBox(int x0, int y0, int x1, int y1) {
    int32_t* box = ctx()->windowClipBox;
    box[0] = kBias + x0, box[1] = kBias + y0, box[2] = kBias + x1, box[3] = kBias + y1;
  }
  // Runs the pickers the stores depend on, as validation does.
  void pick() {
    pickBlend();
    front()->pick(ctx(), front());
    if (ctx()->modes.doubleBuffered) back()->pick(ctx(), back());
  }
  void pickBlend() { ctx()->pick.blend(ctx()); }

  void store(ColorBuffer* buffer, int x, int y, float r, float g, float b, float a = 0.0f) {
    Fragment f{kBias + x, kBias + y, 0, {r, g, b, a}};
    buffer->storeFragment(buffer, &f);
  }
  uint32_t pixel(int x, int row, bool backBuffer = false) const {
    return drawable.pixelAtRow(backBuffer, x, row);
  }
  void fillMemory(uint32_t value, bool backBuffer = false) {
    for (int y = 0; y < drawable.height(); ++y)
      for (int x = 0; x < drawable.width(); ++x)
        std::memcpy(drawable.rowAddress(backBuffer, y) + x * drawable.bytesPerPixel(), &value,
                    drawable.bytesPerPixel());
  }
};

}  // namespace rig
