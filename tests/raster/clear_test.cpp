// glClear through the public API on memory drawables: which buffers are
// cleared, with which values, within which box and under which masks, and
// when nothing may be cleared at all.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/memory_drawable.h"

namespace {

// Offset that depth() adds to both coordinates, because the buffer's fetch procedure takes biased
// ones. stencil() and accum() index the memory directly and must not add it.
constexpr int kBias = 6144;
constexpr int kW = 8;
constexpr int kH = 6;

// Member order matters: the context is built on the drawable, so the drawable is declared first
// and destroyed last. The destructor body releases the context before either member goes away.
struct ClearRig {
  fixture::MemoryDrawable drawable;
  fixture::TestContext context;

  explicit ClearRig(const ModeBlock& modes) : drawable(modes, kW, kH), context(drawable) {
    EXPECT_TRUE(context.makeCurrent());
    // With dithering on, a colour between two channel values could vary from pixel to pixel, and
    // the exact comparisons below would not hold.
    glDisable(GL_DITHER);
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
  }
  ~ClearRig() { context.release(); }

  RenderContext* ctx() const { return context.get(); }
  uint32_t front(int x, int y) const { return drawable.frontPixel(x, y); }
  uint32_t back(int x, int y) const { return drawable.pixelAtRow(true, x, y); }
  uint32_t depth(int x, int y) const {
    DepthBuffer* d = &ctx()->depthBuffer;
    return d->fetch(d, kBias + x, kBias + y);
  }
  // Largest depth the buffer stores, which is what a clear to 1.0 leaves. For a 16-bit buffer,
  // 0xFFFF0000 >> 16 gives 0xFFFF.
  uint32_t far() const { return ctx()->depthBuffer.scale >> ctx()->depthBuffer.shift; }
  uint8_t stencil(int x, int y) const {
    const AncillaryBuffer& s = ctx()->stencilBuffer.head;
    return static_cast<const uint8_t*>(s.base)[y * s.pixelsPerRow + x];
  }
  // pixelsPerRow counts pixels and a pixel has four 16-bit components, so the pixel index is
  // multiplied by 4 last. The pointer leads into live buffer memory, so a later clear changes what
  // it shows.
  const int16_t* accum(int x, int y) const {
    const AncillaryBuffer& a = ctx()->accumBuffer.head;
    return static_cast<const int16_t*>(a.base) + (y * a.pixelsPerRow + x) * 4;
  }
  // Copies whole rows by pitch, so a comparison also notices a change in any bytes beyond the last
  // pixel of a row.
  std::vector<uint8_t> frontBytes() const {
    const auto* p = const_cast<fixture::MemoryDrawable&>(drawable).frontPixels();
    return std::vector<uint8_t>(p, p + drawable.pitch() * kH);
  }
};

bool inside(int x, int y, int x0, int y0, int x1, int y1) { return x >= x0 && x < x1 && y >= y0 && y < y1; }

TEST(Clear, EveryBufferIsClearedExactlyWithinTheScissorBox) {
  ClearRig r(fixture::rgbaModes(32, false, 16, 8, 16));
  // The first clear runs without a scissor and gives each buffer a value that differs from the
  // second clear's, so a pixel wrongly missed or wrongly touched shows up either way.
  glClearColor(0, 0, 1, 0);
  glClearDepth(1.0);
  glClearStencil(0x11);
  glClearAccum(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_ACCUM_BUFFER_BIT);
  ASSERT_EQ(GLenum(GL_NO_ERROR), glGetError());

  glEnable(GL_SCISSOR_TEST);
  glScissor(2, 1, 3, 4);  // columns 2..4, rows 1..4
  // 0.2 x 255 is 51, or 0x33, hence 0xFF3300 inside the box.
  glClearColor(1.0f, 0.2f, 0.0f, 0.0f);
  glClearDepth(0.0);
  // With 8 stencil bits 0x1A5 is stored as 0xA5.
  glClearStencil(0x1A5);  // only the stencil bits count
  glClearAccum(0.5f, -0.25f, 1.0f, -1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_ACCUM_BUFFER_BIT);
  ASSERT_EQ(GLenum(GL_NO_ERROR), glGetError());

  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      // glScissor takes an origin and a size, while inside() takes exclusive upper bounds: 2 + 3 =
      // 5 and 1 + 4 = 5.
      const bool in = inside(x, y, 2, 1, 5, 5);
      EXPECT_EQ(in ? 0xFF3300u : 0x0000FFu, r.front(x, y)) << x << "," << y;
      EXPECT_EQ(in ? 0u : r.far(), r.depth(x, y)) << x << "," << y;
      EXPECT_EQ(in ? 0xA5 : 0x11, r.stencil(x, y)) << x << "," << y;
      const int16_t* a = r.accum(x, y);
      // 32767 / 255 x 255 in single precision is just short of 32767, and
      // there is no rounding term: 16383, -8191, 32766, -32766.
      const int16_t want[4] = {16383, -8191, 32766, -32766};
      for (int c = 0; c < 4; ++c) EXPECT_EQ(in ? want[c] : 0, a[c]) << x << "," << y << " component " << c;
    }
  // If the far value were 0, the depth check above could not tell pixels inside the box from those
  // outside.
  EXPECT_GT(r.far(), 0u);
  EXPECT_TRUE(r.drawable.guardsIntact());
}

TEST(Clear, WriteMasksKeepTheirBits) {
  ClearRig r(fixture::rgbaModes(32, false, 16, 8));
  glClearColor(0.2f, 0.2f, 0.2f, 0);
  glClearStencil(0x3C);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  // Each mask change is picked up by the validation glClear runs first.
  glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_TRUE);
  glStencilMask(0xF0);
  glDepthMask(GL_FALSE);
  glClearColor(1, 1, 1, 1);
  glClearStencil(0xC3);
  glClearDepth(0.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      // Red and blue take the new 0xFF, while the masked green keeps 0x33 from the first clear.
      EXPECT_EQ(0xFF33FFu, r.front(x, y)) << x << "," << y;
      // The high four bits come from 0xC3 and the low four stay from 0x3C: 0xC0 | 0x0C = 0xCC.
      EXPECT_EQ(0xCC, r.stencil(x, y)) << x << "," << y;
      EXPECT_EQ(r.far(), r.depth(x, y)) << x << "," << y;
    }
}

TEST(Clear, TheDrawBufferChoosesTheColourBuffers) {
  ClearRig r(fixture::rgbaModes(32, true));
  glClearColor(0, 0, 0.2f, 0);
  glDrawBuffer(GL_FRONT_AND_BACK);
  glClear(GL_COLOR_BUFFER_BIT);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      // Fatal on the first mismatch, since the steps below rely on both buffers starting out as
      // 0x33.
      ASSERT_EQ(0x33u, r.front(x, y)) << x << "," << y;
      ASSERT_EQ(0x33u, r.back(x, y)) << x << "," << y;
    }

  glClearColor(0.2f, 0, 0, 0);
  glDrawBuffer(GL_BACK);
  glClear(GL_COLOR_BUFFER_BIT);
  // Front still holds the blue of the earlier clear, which shows that GL_BACK left it alone.
  EXPECT_EQ(0x33u, r.front(3, 3));
  EXPECT_EQ(0x330000u, r.back(3, 3));

  glClearColor(0, 0.2f, 0, 0);
  glDrawBuffer(GL_FRONT);
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_EQ(0x3300u, r.front(3, 3));
  EXPECT_EQ(0x330000u, r.back(3, 3));

  // White differs from what either buffer holds, so a write to front or back under GL_NONE would
  // be seen.
  glClearColor(1, 1, 1, 1);
  glDrawBuffer(GL_NONE);
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
  EXPECT_EQ(0x3300u, r.front(3, 3));
  EXPECT_EQ(0x330000u, r.back(3, 3));
  EXPECT_TRUE(r.drawable.guardsIntact());
}

TEST(Clear, AColourIndexBufferTakesTheClearIndexUnderItsMask) {
  ClearRig r(fixture::indexModes(8));
  glClearIndex(0x5A);
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_EQ(0x5Au, r.front(0, 0));
  EXPECT_EQ(0x5Au, r.front(kW - 1, kH - 1));
  glIndexMask(0x0F);
  glClearIndex(0xC3);
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
  // The mask lets the low four bits through: (0xC3 & 0x0F) | (0x5A & 0xF0) = 0x53.
  EXPECT_EQ(0x53u, r.front(4, 2));
}

TEST(Clear, RefusedOrEmptyClearsChangeNothing) {
  ClearRig r(fixture::rgbaModes(32));
  glClearColor(0, 0, 0.2f, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  // Snapshot for the one comparison near the end, which covers all the refused and empty clears
  // together. The clear colour turns white right after it, so a clear that got through would alter
  // the bytes.
  const std::vector<uint8_t> before = r.frontBytes();
  glClearColor(1, 1, 1, 1);

  // The colour bit is valid by itself, but one unknown bit must make the whole call fail, with no
  // partial clear.
  glClear(GL_COLOR_BUFFER_BIT | 0x8000);
  EXPECT_EQ(GLenum(GL_INVALID_VALUE), glGetError());
  glClear(0);
  EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());

  glBegin(GL_TRIANGLES);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnd();
  // The error is read after glEnd because glGetError is itself not allowed between glBegin and
  // glEnd.
  EXPECT_EQ(GLenum(GL_INVALID_OPERATION), glGetError());

  // Buffers the pixel format lacks are skipped without an error.
  glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_ACCUM_BUFFER_BIT);
  EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());

  // Outside GL_RENDER mode nothing is cleared (the render mode is set
  // directly: its command belongs to feedback and selection).
  r.ctx()->renderMode = GL_FEEDBACK;
  glClear(GL_COLOR_BUFFER_BIT);
  r.ctx()->renderMode = GL_RENDER;
  EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());

  // A scissor box outside the drawable clears nothing.
  glEnable(GL_SCISSOR_TEST);
  // The box starts at column 8, one past the last column, so its intersection with the drawable is
  // empty.
  glScissor(kW, 0, 4, 4);
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_EQ(before, r.frontBytes());

  // Counter-check: the same clear with nothing in its way does turn the buffer white. Without it,
  // a glClear that never worked would pass the comparison above.
  glDisable(GL_SCISSOR_TEST);
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_EQ(0xFFFFFFu, r.front(0, 0) & 0xFFFFFF);
}

}  // namespace
