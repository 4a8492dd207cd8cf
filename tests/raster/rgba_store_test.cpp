// The RGBA stores: rounding and dithering per pixel layout, the fast span
// stores' round-to-even, logic operations, write masks, the ownership test.
#include <cmath>

#include "tests/raster/raster_rig.h"

namespace {

using fixture::Layout;
using fixture::layoutModes;

// Ordered-dither thresholds, indexed [y & 3][x & 3]. The values 0 to 15 appear once each, so the
// offsets (2B + 1)/32 run from 1/32 to 31/32 and average 1/2.
const int kMatrix[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// What a fragment store writes: integer part of (component + offset), the
// offset (2B + 1)/32 when dithering pixels narrower than 4 bytes, else 1/2.
uint32_t expectedPixel(const rig::Rig& r, int x, int y, const float* c, bool dither) {
  const ColorBuffer* b = r.front();
  const int bytes = r.drawable.bytesPerPixel();
  const float offset = dither && bytes < 4 ? (2 * kMatrix[y & 3][x & 3] + 1) / 32.0f : 0.5f;
  uint32_t p = static_cast<uint32_t>(c[0] + offset) << b->redShift |
               static_cast<uint32_t>(c[1] + offset) << b->greenShift |
               static_cast<uint32_t>(c[2] + offset) << b->blueShift;
  if (r.ctx()->modes.alphaMask != 0) p |= static_cast<uint32_t>(c[3] + offset) << b->alphaShift;
  // The mask drops bits above the pixel's own bytes, for example 0xFFFFFF for 3 bytes. Four bytes
  // skip it because shifting a 32-bit 1 by 32 is undefined.
  return bytes == 4 ? p : p & ((1u << (8 * bytes)) - 1);
}

class SpanPerLayout : public ::testing::TestWithParam<std::tuple<Layout, bool /*dither*/, bool /*masked*/>> {};

TEST_P(SpanPerLayout, GeneralSpanStoreWritesTheRoundedColour) {
  const auto [layout, dither, masked] = GetParam();
  rig::Rig r(layoutModes(layout), 40, 6);
  RenderContext* ctx = r.ctx();
  if (dither) ctx->rasterKey |= kRasterKeyDither;
  ctx->rasterKey |= kRasterKeyLogicOp;  // with GL_COPY: the general stores, same result
  ctx->fragmentOps.logicOp = GL_COPY;
  r.pick();
  const ColorBuffer* b = r.front();
  const float maxima[4] = {b->redMaxf, b->greenMaxf, b->blueMaxf, b->alphaMaxf};
  SpanState& span = ctx->span;
  span.x = rig::kBias + 3;
  span.y = rig::kBias + 2;
  span.length = 35;
  // The factor 0.97 keeps a full component plus the largest dither offset below maximum + 1: for a
  // maximum of 31, 30.07 + 31/32 = 31.04 still stores 31, so nothing carries into a neighbouring
  // field.
  for (int i = 0; i < span.length; ++i)
    for (int k = 0; k < 4; ++k) span.fragmentColors[i][k] = maxima[k] * ((i * 7 + k * 5) % 16) / 15.0f * 0.97f;
  // Bit 31 of a word belongs to its first pixel, so the leading 0xA5 keeps pixels 0, 2, 5 and 7.
  span.maskWords[0] = 0xA5F00FFFu;
  span.maskWords[1] = 0x40000000u;  // pixel 33 of 35
  if (masked)
    r.front()->maskedSpanStore(ctx);
  else
    r.front()->spanStore(ctx);
  // Two pixels past the 35 of the span are read as well, up to the row's last column, 39. They
  // must still be zero, like the masked-off ones.
  for (int i = 0; i < 40 - 3; ++i) {
    const bool alive = i < 35 && (!masked || ((span.maskWords[i >> 5] >> (31 - (i & 31))) & 1));
    const uint32_t expected = alive ? expectedPixel(r, 3 + i, 2, span.fragmentColors[i], dither) : 0;
    EXPECT_EQ(expected, r.pixel(3 + i, 2)) << i;
  }
  EXPECT_EQ(0u, r.pixel(2, 2));
  EXPECT_TRUE(r.drawable.guardsIntact());
}

// Dither is also switched on for the 4-byte layouts, where expectedPixel keeps the offset 1/2, so
// there it must make no difference.
INSTANTIATE_TEST_SUITE_P(Layouts, SpanPerLayout,
                         ::testing::Combine(::testing::Values(Layout::k332, Layout::k555, Layout::k565, Layout::kRGB24,
                                                              Layout::kXRGB32, Layout::kARGB32),
                                            ::testing::Bool(), ::testing::Bool()));

TEST(Store, DitherOffsetsAtSeveralPositions) {
  rig::Rig r(layoutModes(Layout::k565), 8, 8);
  r.ctx()->rasterKey |= kRasterKeyDither;
  r.pick();
  // 10.49 + 1/32 stays 10; + 31/32 becomes 11.
  r.store(r.front(), 0, 0, 10.49f, 0, 0);
  // Column 4 wraps to matrix column 0, so (4, 3) uses B = 15: 10.49 + 0.96875 = 11.46, stored as
  // 11.
  r.store(r.front(), 4, 3, 10.49f, 0, 0);
  EXPECT_EQ(10u << 11, r.pixel(0, 0));
  EXPECT_EQ(11u << 11, r.pixel(4, 3));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      // Eight rows and columns pass through the matrix twice each way, which checks the wrap.
      // Green 20.3 becomes 21 from B = 11 up: 20.3 + 23/32 = 21.02.
      const float c[4] = {10.7f, 20.3f, 5.5f, 0};
      r.store(r.front(), x, y, c[0], c[1], c[2]);
      EXPECT_EQ(expectedPixel(r, x, y, c, true), r.pixel(x, y)) << x << "," << y;
    }
}

TEST(Store, FastSixteenBitSpansRoundTiesToEven) {
  rig::Rig r(layoutModes(Layout::k565), 8, 4);
  RenderContext* ctx = r.ctx();
  // Without dither or a logic operation the rig has to get the fast store. The test stops here
  // otherwise, since the ties expected below belong to that store.
  ASSERT_EQ(&__glStoreSpanRGBA16Fast, r.front()->spanStore);
  SpanState& span = ctx->span;
  span.x = rig::kBias;
  span.y = rig::kBias + 1;
  span.length = 3;
  // Ties go to the even neighbour: 10.5 gives 10, 11.5 gives 12, 62.5 gives 62, 0.5 gives 0 and
  // 2.5 gives 2. The values 0.49 and 30.51 lie just off a tie and round to 0 and 31.
  const float colors[3][4] = {{10.5f, 11.5f, 0.49f, 0}, {31.0f, 62.5f, 30.51f, 0}, {0.5f, 1.5f, 2.5f, 0}};
  std::memcpy(span.fragmentColors, colors, sizeof colors);
  r.front()->spanStore(ctx);
  EXPECT_EQ(10u << 11 | 12u << 5 | 0u, r.pixel(0, 1));
  EXPECT_EQ(31u << 11 | 62u << 5 | 31u, r.pixel(1, 1));
  EXPECT_EQ(0u << 11 | 2u << 5 | 2u, r.pixel(2, 1));
  // The fragment store takes the integer part of 10.5 + 0.5.
  r.store(r.front(), 5, 0, 10.5f, 0, 0);
  EXPECT_EQ(11u << 11, r.pixel(5, 0));

  ctx->rasterKey |= kRasterKeyDither;
  r.pick();
  span.y = rig::kBias + 2;
  r.front()->spanStore(ctx);
  for (int i = 0; i < 3; ++i) {
    // The thresholds of expectedPixel less 1/2, because rounding to nearest replaces truncation
    // here: (B + 0.5)/16 - 0.5 equals (2B + 1)/32 - 1/2. At i = 0, B is 3 and d is -0.28, so red
    // 10.5 becomes 10.22 and stores 10.
    const float d = (kMatrix[2][i] + 0.5f) / 16.0f - 0.5f;
    const uint32_t expected = static_cast<uint32_t>(std::nearbyint(colors[i][0] + d)) << 11 |
                              static_cast<uint32_t>(std::nearbyint(colors[i][1] + d)) << 5 |
                              static_cast<uint32_t>(std::nearbyint(colors[i][2] + d));
    EXPECT_EQ(expected, r.pixel(i, 2)) << i;
  }
}

TEST(Store, Rgb24FastSpan) {
  rig::Rig r(layoutModes(Layout::kRGB24), 6, 2);
  ASSERT_EQ(&__glStoreSpanRGBA24, r.front()->spanStore);
  SpanState& span = r.ctx()->span;
  span.x = rig::kBias + 4;
  span.y = rig::kBias + 1;
  span.length = 4;  // runs past the buffer's right edge: clipped to it
  const float c[4] = {200.5f, 1.5f, 254.4f, 0};
  for (int i = 0; i < 4; ++i) std::memcpy(span.fragmentColors[i], c, sizeof c);
  r.front()->spanStore(r.ctx());
  EXPECT_EQ(200u << 16 | 2u << 8 | 254u, r.pixel(4, 1));
  EXPECT_EQ(200u << 16 | 2u << 8 | 254u, r.pixel(5, 1));
  EXPECT_TRUE(r.drawable.guardsIntact());
}

// One logic operation and its result for source s and destination d as whole words. The inverting
// ones set bits outside the pixel, so the test masks the result with the layout's colour bits
// before comparing.
struct LogicCase {
  GLenum op;
  uint32_t (*apply)(uint32_t s, uint32_t d);
};

TEST(Store, LogicOperationsOnEveryLayout) {
  const LogicCase cases[] = {
      {GL_CLEAR, [](uint32_t, uint32_t) { return 0u; }},
      {GL_AND, [](uint32_t s, uint32_t d) { return s & d; }},
      {GL_AND_REVERSE, [](uint32_t s, uint32_t d) { return s & ~d; }},
      {GL_COPY, [](uint32_t s, uint32_t) { return s; }},
      {GL_AND_INVERTED, [](uint32_t s, uint32_t d) { return ~s & d; }},
      {GL_NOOP, [](uint32_t, uint32_t d) { return d; }},
      {GL_XOR, [](uint32_t s, uint32_t d) { return s ^ d; }},
      {GL_OR, [](uint32_t s, uint32_t d) { return s | d; }},
      {GL_NOR, [](uint32_t s, uint32_t d) { return ~(s | d); }},
      {GL_EQUIV, [](uint32_t s, uint32_t d) { return ~(s ^ d); }},
      {GL_INVERT, [](uint32_t, uint32_t d) { return ~d; }},
      {GL_OR_REVERSE, [](uint32_t s, uint32_t d) { return s | ~d; }},
      {GL_COPY_INVERTED, [](uint32_t s, uint32_t) { return ~s; }},
      {GL_OR_INVERTED, [](uint32_t s, uint32_t d) { return ~s | d; }},
      {GL_NAND, [](uint32_t s, uint32_t d) { return ~(s & d); }},
      {GL_SET, [](uint32_t, uint32_t) { return 0xFFFFFFFFu; }},
  };
  for (Layout layout : {Layout::k332, Layout::k565, Layout::kRGB24, Layout::kXRGB32}) {
    rig::Rig r(layoutModes(layout), 2, 1);
    const ModeBlock& m = r.ctx()->modes;
    const uint32_t all = static_cast<uint32_t>(m.redMask | m.greenMask | m.blueMask);
    r.ctx()->rasterKey |= kRasterKeyLogicOp;
    const float c[4] = {r.front()->redMaxf * 0.6f, r.front()->greenMaxf * 0.3f, r.front()->blueMaxf, 0};
    const uint32_t d = 0x00A55A3Cu & all;
    for (const LogicCase& lc : cases) {
      r.ctx()->fragmentOps.logicOp = lc.op;
      r.pick();
      // Each operation has to start from the same destination, which the store before it may have
      // changed.
      r.fillMemory(d);
      r.store(r.front(), 0, 0, c[0], c[1], c[2]);
      const uint32_t s = expectedPixel(r, 0, 0, c, false);
      EXPECT_EQ(lc.apply(s, d) & all, r.pixel(0, 0)) << fixture::layoutName(layout) << " op " << lc.op;
    }
  }
}

TEST(Store, XorUnderAGreenOnlyWriteMaskChangesOnlyGreen) {
  rig::Rig r(layoutModes(Layout::k565), 2, 1);
  RenderContext* ctx = r.ctx();
  ctx->rasterKey |= kRasterKeyLogicOp;
  ctx->fragmentOps.logicOp = GL_XOR;
  ctx->fragmentOps.colorMask[0] = ctx->fragmentOps.colorMask[2] = GL_FALSE;
  r.pick();
  EXPECT_EQ(0x07E0u, r.front()->writeMask);
  EXPECT_EQ(0xF81Fu, r.front()->keepMask);
  r.fillMemory(0xA5A5);
  r.store(r.front(), 0, 0, 31, 63, 31);
  // Red and blue keep 0xA5A5 & 0xF81F = 0xA005, green becomes 0x5A5A & 0x07E0 = 0x0240, together
  // 0xA245.
  EXPECT_EQ((0xA5A5u & 0xF81Fu) | ((0xA5A5u ^ 0xFFFFu) & 0x07E0u), r.pixel(0, 0));
}

TEST(Store, FragmentOutsideTheVisibleRegionChangesNothingEvenWhenBlending) {
  for (Layout layout : {Layout::k565, Layout::kRGB24, Layout::kARGB32}) {
    rig::Rig r(layoutModes(layout), 16, 4, false,
               [](fixture::MemoryDrawable& d) { d.setVisibleRects({{0, 0, 8, 4}}); });
    RenderContext* ctx = r.ctx();
    ctx->rasterKey |= kRasterKeyWindowClipped | kRasterKeyBlend;
    ctx->enable.enables |= kEnableBlend;
    ctx->fragmentOps.blendSrc = GL_ONE;
    ctx->fragmentOps.blendDst = GL_ONE;
    r.pick();
    // Columns 0 to 7 are visible, so 7 and 8 straddle the edge. With GL_ONE for both factors a
    // blended store adds 3 to a zero pixel, so a write at column 8 would show.
    r.store(r.front(), 7, 1, 3, 3, 3, 3);
    r.store(r.front(), 8, 1, 3, 3, 3, 3);
    EXPECT_NE(0u, r.pixel(7, 1));
    EXPECT_EQ(0u, r.pixel(8, 1));
    // The span stores test ownership per pixel as well.
    ctx->rasterKey &= ~kRasterKeyBlend;
    r.pick();
    SpanState& span = ctx->span;
    span.x = rig::kBias + 4;
    span.y = rig::kBias + 2;
    span.length = 10;
    for (int i = 0; i < 10; ++i) span.fragmentColors[i][0] = span.fragmentColors[i][2] = 5.0f;
    r.front()->spanStore(ctx);
    // The span covers columns 4 to 13: its first four pixels must land, the other six must stay
    // zero.
    for (int x = 4; x < 14; ++x) EXPECT_EQ(x < 8, r.pixel(x, 2) != 0u) << fixture::layoutName(layout) << x;
  }
}

}  // namespace
