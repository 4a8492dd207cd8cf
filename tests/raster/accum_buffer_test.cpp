// glAccum through the public API: each operation's arithmetic on the 16-bit
// components, the return through the colour stores (masks yes, blending and
// logic op no), the clip box, and the errors.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/memory_drawable.h"

namespace {

// Runs glAccum on a small in-memory drawable and compares both the accumulation components and the
// colour pixels with values computed in the test. AccumRig makes the context current and reaches
// both memories directly: put and get touch colour pixels, accum and fillAccum touch the 16-bit
// components, so a test can set up one side, issue the GL operation and inspect the other. The
// expected values come from loaded, which repeats the scale-and-truncate arithmetic in single
// precision. Later steps in a test often build on what earlier ones left in the buffers.
constexpr int kW = 8;
constexpr int kH = 6;
// 32767 / 255 in single precision, the scale of an 8-bit channel.
const float kScale8 = 32767.0f / 255.0f;

// The drawable is declared before the context because the context is built from it; members are
// destroyed in reverse, so the drawable also outlives the context.
struct AccumRig {
  fixture::MemoryDrawable drawable;
  fixture::TestContext context;

  explicit AccumRig(const ModeBlock& modes, int w = kW, int h = kH) : drawable(modes, w, h), context(drawable) {
    EXPECT_TRUE(context.makeCurrent());
    // GL starts with dithering enabled, which could shift stored colours by one step; the
    // comparisons here are exact.
    glDisable(GL_DITHER);
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
  }
  ~AccumRig() { context.release(); }

  RenderContext* ctx() const { return context.get(); }
  // Memory rows count from the bottom, as GL counts y.
  void put(bool back, int x, int y, uint32_t pixel) {
    std::memcpy(drawable.rowAddress(back, y) + x * 4, &pixel, 4);
  }
  // The top byte is dropped, so comparisons cover red, green and blue whatever a store leaves in
  // the unused bits.
  uint32_t get(bool back, int x, int y) const { return drawable.pixelAtRow(back, x, y) & 0xFFFFFF; }
  // The base and row pitch are read from the context at each call, so the pointer follows the
  // buffer if it moves. With a pitch of 8 pixels, (2, 1) starts at component (8 + 2) * 4 = 40.
  int16_t* accum(int x, int y) const {
    const AncillaryBuffer& a = ctx()->accumBuffer.head;
    return static_cast<int16_t*>(a.base) + (y * a.pixelsPerRow + x) * 4;
  }
  // Writes straight to memory, so neither the scissor nor any GL state limits it.
  void fillAccum(int16_t r, int16_t g, int16_t b, int16_t a) {
    for (int y = 0; y < drawable.height(); ++y)
      for (int x = 0; x < drawable.width(); ++x) {
        int16_t* p = accum(x, y);
        p[0] = r, p[1] = g, p[2] = b, p[3] = a;
      }
  }
};

uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) { return r << 16 | g << 8 | b; }
// A pattern over every channel value range, 255 included.
uint32_t pattern(int x, int y) { return rgb((x * 37 + y * 11) % 256, 255 - x * 29 % 256, (y * 51) % 256); }
// The scale is multiplied by the value first and by the channel second, since another order could
// round differently in single precision. The cast to int32_t truncates toward zero before the
// narrowing: channel 100 at 1.0 gives 12849.8, stored as 12849.
int16_t loaded(uint32_t channel, float value) {
  return static_cast<int16_t>(static_cast<int32_t>(static_cast<float>(channel) * (kScale8 * value)));
}

// The round trip depends on the return rounding to nearest: 100 loads as 12849, which scales back
// to 99.994, and truncation would give 99.
TEST(Accum, LoadScalesTheReadBufferAndReturnRestoresItExactly) {
  AccumRig r(fixture::rgbaModes(32, false, 0, 0, 16));
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) r.put(false, x, y, pattern(x, y));
  // Hand-picked extremes for the literal checks below; the pattern loops start at x = 1 and so
  // pass over this column.
  r.put(false, 0, 0, rgb(255, 0, 1));
  glAccum(GL_LOAD, 1.0f);
  ASSERT_EQ(GLenum(GL_NO_ERROR), glGetError());
  // 255 x the single-precision scale falls just short of 32767.
  EXPECT_EQ(32766, r.accum(0, 0)[0]);
  EXPECT_EQ(0, r.accum(0, 0)[1]);
  EXPECT_EQ(128, r.accum(0, 0)[2]);
  // A format without alpha reads alpha as its maximum 255.
  EXPECT_EQ(32766, r.accum(0, 0)[3]);
  for (int y = 0; y < kH; ++y)
    for (int x = 1; x < kW; ++x) {
      const uint32_t p = pattern(x, y);
      ASSERT_EQ(loaded(p >> 16 & 0xFF, 1.0f), r.accum(x, y)[0]) << x << "," << y;
      ASSERT_EQ(loaded(p >> 8 & 0xFF, 1.0f), r.accum(x, y)[1]) << x << "," << y;
      ASSERT_EQ(loaded(p & 0xFF, 1.0f), r.accum(x, y)[2]) << x << "," << y;
    }

  glClearColor(0, 0, 0, 0);
  // Without the clear, the pixels would still hold the pattern and a return that wrote nothing
  // would pass.
  glClear(GL_COLOR_BUFFER_BIT);
  ASSERT_EQ(0u, r.get(false, 3, 3));
  glAccum(GL_RETURN, 1.0f);
  ASSERT_EQ(GLenum(GL_NO_ERROR), glGetError());
  EXPECT_EQ(rgb(255, 0, 1), r.get(false, 0, 0));
  for (int y = 0; y < kH; ++y)
    for (int x = 1; x < kW; ++x) EXPECT_EQ(pattern(x, y), r.get(false, x, y)) << x << "," << y;
  EXPECT_TRUE(r.drawable.guardsIntact());
}

// Each operation truncates its own term before adding. Channel 3 loaded at 0.5, then channel 5 at
// 0.25 and -0.125, gives 192 + 160 - 80 = 272, while truncating the exact sum 273.06 would give
// 273.
TEST(Accum, AccumulateAddsTruncatedScaledColoursWithoutSaturation) {
  AccumRig r(fixture::rgbaModes(32, false, 0, 0, 16));
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) r.put(false, x, y, pattern(x, y));
  glAccum(GL_LOAD, 0.5f);
  // The pattern is turned by 180 degrees so that the accumulated image differs from the loaded
  // one.
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) r.put(false, x, y, pattern(kW - 1 - x, kH - 1 - y));
  glAccum(GL_ACCUM, 0.25f);
  glAccum(GL_ACCUM, -0.125f);
  EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const uint32_t a = pattern(x, y), b = pattern(kW - 1 - x, kH - 1 - y);
      for (int c = 0; c < 3; ++c) {
        const int shift = 16 - 8 * c;
        // The largest partial sum is 16383 + 8191, which fits 16 bits, so this value needs no
        // narrowing.
        const int want = loaded(a >> shift & 0xFF, 0.5f) + loaded(b >> shift & 0xFF, 0.25f) +
                         loaded(b >> shift & 0xFF, -0.125f);
        ASSERT_EQ(want, r.accum(x, y)[c]) << x << "," << y << " component " << c;
      }
    }
  // Four accumulations of full white at 1.0 wrap around 16 bits.
  r.fillAccum(0, 0, 0, 0);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) r.put(false, x, y, rgb(255, 255, 255));
  // From zero the component goes 32766, -4, 32762; a saturating add would stay at 32767.
  for (int i = 0; i < 3; ++i) glAccum(GL_ACCUM, 1.0f);
  EXPECT_EQ(static_cast<int16_t>(3 * 32766), r.accum(2, 2)[0]);
  EXPECT_EQ(static_cast<int16_t>(3 * 32766), r.accum(2, 2)[3]);
}

TEST(Accum, MultAndAddWorkOnEveryComponentOfTheClipBox) {
  AccumRig r(fixture::rgbaModes(32, false, 0, 0, 16));
  r.fillAccum(1001, -1001, 32767, -32768);
  glAccum(GL_MULT, 0.5f);
  for (int x = 0; x < kW; ++x) {
    const int16_t* p = r.accum(x, 1);
    // Truncation toward zero: 500.5 -> 500, -500.5 -> -500.
    EXPECT_EQ(500, p[0]);
    EXPECT_EQ(-500, p[1]);
    EXPECT_EQ(16383, p[2]);
    EXPECT_EQ(-16384, p[3]);
  }
  // Growth wraps.
  r.fillAccum(20000, 1, 2, 3);
  glAccum(GL_MULT, 2.0f);
  // 40000 - 65536 = -25536.
  EXPECT_EQ(static_cast<int16_t>(40000), r.accum(0, 0)[0]);
  EXPECT_EQ(6, r.accum(0, 0)[3]);

  // 0.5 on an 8-bit channel: 0.5 x 255 x scale is just short of 16383.5, and
  // the rounding term lifts it to 16383.99..., truncated.
  r.fillAccum(0, 100, -100, 32766);
  glAccum(GL_ADD, 0.5f);
  EXPECT_EQ(16383, r.accum(4, 4)[0]);
  EXPECT_EQ(16483, r.accum(4, 4)[1]);
  EXPECT_EQ(16283, r.accum(4, 4)[2]);
  // 49149 does not fit and wraps to -16387.
  EXPECT_EQ(static_cast<int16_t>(32766 + 16383), r.accum(4, 4)[3]);
  // The rounding term is added for negative values too: -16382.99... -> -16382.
  glAccum(GL_ADD, -0.5f);
  // Adding 0.5 and then -0.5 does not cancel: 0 + 16383 - 16382 leaves 1.
  EXPECT_EQ(1, r.accum(4, 4)[0]);

  // Only the clip box changes; +0.0 and -0.0 both zero it.
  r.fillAccum(7, 7, 7, 7);
  glEnable(GL_SCISSOR_TEST);
  // The arguments are x, y, width and height, so this box covers x 1 to 3 and y 2 to 3. The three
  // boxes do not overlap, and each pixel is changed by at most one operation.
  glScissor(1, 2, 3, 2);
  glAccum(GL_MULT, -0.0f);
  glScissor(5, 0, 2, 1);
  glAccum(GL_MULT, 0.0f);
  glScissor(0, 5, 8, 1);
  glAccum(GL_ADD, 1.0f);
  EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const bool zeroed = (x >= 1 && x < 4 && y >= 2 && y < 4) || (x >= 5 && x < 7 && y == 0);
      // The top row had 1.0 added: 255 x scale + 0.5 = 32767.498..., truncated.
      const int16_t want = zeroed ? 0 : y == 5 ? static_cast<int16_t>(7 + 32767) : 7;
      for (int c = 0; c < 4; ++c) EXPECT_EQ(want, r.accum(x, y)[c]) << x << "," << y << " component " << c;
    }
}

TEST(Accum, ReturnClampsHonoursWriteMasksAndScissorButNeitherBlendsNorLogicOps) {
  AccumRig r(fixture::rgbaModes(32, false, 0, 0, 16));
  glClearColor(0.2f, 0.2f, 0.2f, 0.0f);  // 0x33 in every channel
  glClear(GL_COLOR_BUFFER_BIT);
  // Red 100 in colour units, green beyond the maximum, blue negative.
  r.fillAccum(loaded(100, 1.0f), 30000, -5000, 0);
  // Either operation would show in red: adding 200 to the cleared 51 gives 251, and so does XOR of
  // the two.
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  glEnable(GL_COLOR_LOGIC_OP);
  glLogicOp(GL_XOR);
  glEnable(GL_SCISSOR_TEST);
  glScissor(2, 1, 4, 3);
  glAccum(GL_RETURN, 2.0f);
  EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const bool in = x >= 2 && x < 6 && y >= 1 && y < 4;
      EXPECT_EQ(in ? rgb(200, 255, 0) : rgb(0x33, 0x33, 0x33), r.get(false, x, y)) << x << "," << y;
    }
  // The return bypasses blending and logic op, yet the application's enables must read back
  // unchanged.
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  EXPECT_TRUE(glIsEnabled(GL_COLOR_LOGIC_OP));

  glDisable(GL_BLEND);
  glDisable(GL_COLOR_LOGIC_OP);
  glDisable(GL_SCISSOR_TEST);
  // With green and blue masked, (0, 0) keeps the clear colour in them and (3, 2) keeps 255 and 0
  // from the first return.
  glColorMask(GL_TRUE, GL_FALSE, GL_FALSE, GL_TRUE);
  r.fillAccum(loaded(7, 1.0f), loaded(9, 1.0f), loaded(11, 1.0f), 0);
  glAccum(GL_RETURN, 1.0f);
  EXPECT_EQ(rgb(7, 0x33, 0x33), r.get(false, 0, 0));
  EXPECT_EQ(rgb(7, 255, 0), r.get(false, 3, 2));
  EXPECT_TRUE(r.drawable.guardsIntact());
}

TEST(Accum, ReturnGoesToTheDrawBuffersAndLoadReadsTheReadBuffer) {
  AccumRig r(fixture::rgbaModes(32, true, 0, 0, 16));
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      r.put(false, x, y, rgb(10, 20, 30));
      r.put(true, x, y, rgb(40, 50, 60));
    }
  // Loading from one buffer and accumulating from the other shows that the source is looked up at
  // each call. Red 10 and 40 store 1284 + 5139 = 6423, which still returns as 50 after two
  // truncations.
  glReadBuffer(GL_FRONT);
  glAccum(GL_LOAD, 1.0f);
  glReadBuffer(GL_BACK);
  glAccum(GL_ACCUM, 1.0f);
  EXPECT_EQ(loaded(10, 1.0f) + loaded(40, 1.0f), r.accum(1, 1)[0]);
  EXPECT_EQ(loaded(30, 1.0f) + loaded(60, 1.0f), r.accum(6, 5)[2]);

  glDrawBuffer(GL_FRONT_AND_BACK);
  glAccum(GL_RETURN, 1.0f);
  EXPECT_EQ(rgb(50, 70, 90), r.get(false, 2, 3));
  EXPECT_EQ(rgb(50, 70, 90), r.get(true, 2, 3));

  // New values distinguish this return from the previous one, so the front buffer must still show
  // the old sum.
  r.fillAccum(loaded(1, 1.0f), loaded(2, 1.0f), loaded(3, 1.0f), 0);
  glDrawBuffer(GL_BACK);
  glAccum(GL_RETURN, 1.0f);
  EXPECT_EQ(rgb(50, 70, 90), r.get(false, 2, 3));
  EXPECT_EQ(rgb(1, 2, 3), r.get(true, 2, 3));
  EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

TEST(Accum, RowsWiderThanOneReadAreLoadedWhole) {
  constexpr int kWide = 5000;
  AccumRig r(fixture::rgbaModes(32, false, 0, 0, 16), kWide, 2);
  // Columns 4095 and 4096 lie on either side of a split at 4096 pixels, and the last column checks
  // the remainder.
  r.put(false, 4095, 1, rgb(1, 2, 3));
  r.put(false, 4096, 1, rgb(4, 5, 6));
  r.put(false, kWide - 1, 1, rgb(7, 8, 9));
  glAccum(GL_LOAD, 1.0f);
  EXPECT_EQ(loaded(3, 1.0f), r.accum(4095, 1)[2]);
  EXPECT_EQ(loaded(4, 1.0f), r.accum(4096, 1)[0]);
  EXPECT_EQ(loaded(8, 1.0f), r.accum(kWide - 1, 1)[1]);
  // Nothing was put in row 0, so a value here could mean that the tail of row 1 landed in the
  // wrong row.
  EXPECT_EQ(0, r.accum(kWide - 1, 0)[1]);
}

TEST(Accum, ErrorsAndOtherRenderModesChangeNothing) {
  {
    AccumRig r(fixture::rgbaModes(32, false, 0, 0, 16));
    r.fillAccum(5, 6, 7, 8);
    // The five operations run from 0x100 to 0x104; this value and GL_ACCUM - 1 lie just outside
    // each end.
    glAccum(0x105, 1.0f);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), glGetError());
    glAccum(GL_ACCUM - 1, 1.0f);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), glGetError());
    glBegin(GL_POINTS);
    glAccum(GL_MULT, 0.0f);
    glEnd();
    // The error is read after glEnd because glGetError is itself not allowed between glBegin and
    // glEnd.
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), glGetError());
    r.ctx()->renderMode = GL_SELECT;  // its command belongs to selection
    glAccum(GL_MULT, 0.0f);
    r.ctx()->renderMode = GL_RENDER;
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
    // Either multiplication by zero would have cleared these, so the original fill proves that
    // both were skipped.
    EXPECT_EQ(5, r.accum(3, 3)[0]);
    EXPECT_EQ(8, r.accum(3, 3)[3]);
  }
  {
    AccumRig r(fixture::rgbaModes(32));
    glAccum(GL_LOAD, 1.0f);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), glGetError());
    // The missing buffer is found before the enumerant.
    glAccum(0x105, 1.0f);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), glGetError());
  }
  {
    ModeBlock modes = fixture::indexModes(8);
    // The accumulation buffer is declared present so that the error must come from colour-index
    // mode and not from a missing buffer.
    modes.haveAccumBuffer = 1;
    AccumRig r(modes);
    glAccum(GL_LOAD, 1.0f);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), glGetError());
  }
}

}  // namespace
