// The RGBA colour buffer per pixel layout: channel set-up, the pickers'
// choices, fetches, clears confined to the clip box, accumulation return.
#include <cmath>

#include "tests/raster/raster_rig.h"

namespace {

using fixture::Layout;
using fixture::layoutModes;

// Arrays run red, green, blue. A channel occupies the bits of its maximum moved left by its shift,
// so 565 green is 63 << 5 = 0x07E0.
struct LayoutFacts {
  Layout layout;
  int shifts[3];
  int maxima[3];
  int code;
};

// 332 is the odd one: red sits in the lowest bits and blue, only two bits wide, at the top. RGB24
// and ARGB32 share code 0, so the code alone does not identify a layout.
const LayoutFacts kLayouts[] = {
    {Layout::k332, {0, 3, 6}, {7, 7, 3}, 2},          {Layout::k555, {10, 5, 0}, {31, 31, 31}, 4},
    {Layout::k565, {11, 5, 0}, {31, 63, 31}, 5},      {Layout::kRGB24, {16, 8, 0}, {255, 255, 255}, 0},
    {Layout::kXRGB32, {16, 8, 0}, {255, 255, 255}, 10}, {Layout::kARGB32, {16, 8, 0}, {255, 255, 255}, 0},
};

class PerLayout : public ::testing::TestWithParam<LayoutFacts> {};

TEST_P(PerLayout, ChannelsAndLayoutCode) {
  const LayoutFacts f = GetParam();
  rig::Rig r(layoutModes(f.layout), 4, 4);
  const ColorBuffer* b = r.front();
  EXPECT_EQ(f.shifts[0], b->redShift);
  EXPECT_EQ(f.shifts[1], b->greenShift);
  EXPECT_EQ(f.shifts[2], b->blueShift);
  EXPECT_EQ(f.maxima[0], b->redMax);
  EXPECT_EQ(f.maxima[1], b->greenMax);
  EXPECT_EQ(f.maxima[2], b->blueMax);
  EXPECT_EQ(static_cast<float>(f.maxima[1]), b->greenMaxf);
  // The alpha maximum is 255 even for layouts that store no alpha, which is why their fetches
  // return 255 as alpha.
  EXPECT_EQ(255.0f, b->alphaMaxf);
  EXPECT_EQ(f.code, b->pixelLayout);
  EXPECT_NE(nullptr, b->fetchPixel);
  EXPECT_EQ(b->fetchPixel, b->fetchPixelForRead);
  if (f.layout == Layout::kARGB32) {
    EXPECT_EQ(&__glStoreRGBA32Alpha, b->storeFragment);
  }
}

TEST_P(PerLayout, FetchReadsTheChannelsBack) {
  const LayoutFacts f = GetParam();
  rig::Rig r(layoutModes(f.layout), 4, 4);
  // Fragment colours are in channel units, not 0 to 1: for 565 this stores 31, 1, 30. The three
  // values differ in every layout, so swapped channels would show.
  r.store(r.front(), 2, 3, f.maxima[0], 1, f.maxima[2] - 1, 128);
  float out[4];
  r.front()->fetchPixel(r.front(), rig::kBias + 2, rig::kBias + 3, out);
  EXPECT_EQ(static_cast<float>(f.maxima[0]), out[0]);
  EXPECT_EQ(1.0f, out[1]);
  EXPECT_EQ(static_cast<float>(f.maxima[2] - 1), out[2]);
  EXPECT_EQ(f.layout == Layout::kARGB32 ? 128.0f : 255.0f, out[3]);
  // The span starts one pixel left of the stored one, so span[1] must repeat the single fetch and
  // span[0] must still be the untouched zero.
  float span[3][4];
  r.front()->readSpan(r.front(), rig::kBias + 1, rig::kBias + 3, span, 3);
  EXPECT_EQ(out[0], span[1][0]);
  EXPECT_EQ(0.0f, span[0][0]);
}

// A clear writes exactly the clip box, with every clear procedure the
// pickers choose: fast, dithered and the general one under a colour mask.
struct ClearCase {
  bool dither;
  bool maskGreen;
  bool topDown;
};

class ClearPerLayout : public ::testing::TestWithParam<std::tuple<LayoutFacts, ClearCase>> {};

TEST_P(ClearPerLayout, FillsExactlyTheClipBox) {
  const auto [f, c] = GetParam();
  rig::Rig r(layoutModes(f.layout), 11, 7, c.topDown);
  RenderContext* ctx = r.ctx();
  // A four-byte pixel is handled apart because shifting a 32-bit one by 32 is undefined. Two bytes
  // give 0xFFFF, three give 0xFFFFFF.
  const uint32_t pixelMask = r.drawable.bytesPerPixel() == 4 ? 0xFFFFFFFFu : (1u << (8 * r.drawable.bytesPerPixel())) - 1;
  const uint32_t sentinel = 0x5A3C96E1u & pixelMask;
  r.fillMemory(sentinel);
  // Channels at exactly 0 or 1 are unaffected by dithering: its offset stays within 0.47 of a step
  // either way and rounds back. One expected value therefore serves the plain and the dithered
  // cases.
  ctx->fragmentOps.clearColor[0] = 1.0f;
  ctx->fragmentOps.clearColor[1] = 0.0f;
  ctx->fragmentOps.clearColor[2] = 1.0f;
  ctx->fragmentOps.clearColor[3] = 1.0f;
  if (c.dither) ctx->rasterKey |= kRasterKeyDither;
  if (c.maskGreen) ctx->fragmentOps.colorMask[1] = GL_FALSE;
  // The box is half-open, x 2 to 8 and y 1 to 5, and leaves a border on all four sides where an
  // overrun shows as a lost sentinel. The pick must follow the key and mask changes, since the
  // clear procedure is chosen from them.
  r.setClipBox(2, 1, 9, 6);
  r.pick();
  if (c.maskGreen) {
    EXPECT_EQ(&__glClearRGBAColorBuffer, r.front()->clear);
  }
  r.front()->clear(r.front());

  const ModeBlock& m = ctx->modes;
  // Green is missing because its clear value is 0. For 565 this makes 0xF81F; with green masked
  // the sentinel 0x96E1 keeps its green bits 0x06E0, and the pixel becomes 0xFEFF.
  uint32_t packed = static_cast<uint32_t>(m.redMask | m.blueMask | m.alphaMask);
  const uint32_t write = c.maskGreen ? ~static_cast<uint32_t>(m.greenMask) : 0xFFFFFFFFu;
  const uint32_t all = static_cast<uint32_t>(m.redMask | m.greenMask | m.blueMask | m.alphaMask);
  // Bits outside every channel are neither kept nor written: they end up 0.
  const uint32_t inside = ((sentinel & all & ~write) | (packed & write & all)) & pixelMask;
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 11; ++x) {
      const bool in = x >= 2 && x < 9 && y >= 1 && y < 6;
      EXPECT_EQ(in ? inside : sentinel, r.pixel(x, y)) << x << "," << y;
    }
  EXPECT_TRUE(r.drawable.guardsIntact());
}

INSTANTIATE_TEST_SUITE_P(Layouts, PerLayout, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(fixture::layoutName(info.param.layout)); });

INSTANTIATE_TEST_SUITE_P(
    Layouts, ClearPerLayout,
    ::testing::Combine(::testing::ValuesIn(kLayouts),
                       ::testing::Values(ClearCase{false, false, false}, ClearCase{true, false, true},
                                         ClearCase{false, true, false}, ClearCase{true, true, true})),
    [](const auto& info) {
      // Test names within a suite must be unique, and the suffixes keep the four clear cases of a
      // layout apart.
      const ClearCase c = std::get<1>(info.param);
      return std::string(fixture::layoutName(std::get<0>(info.param).layout)) + (c.dither ? "_dither" : "") +
             (c.maskGreen ? "_masked" : "") + (c.topDown ? "_topdown" : "");
    });

TEST(Clear, WindowClippedClearTouchesOnlyVisibleRectangles) {
  rig::Rig r(layoutModes(Layout::k565), 12, 6, false, [](fixture::MemoryDrawable& d) {
    d.setVisibleRects({{0, 0, 3, 2}, {5, 2, 12, 5}});
  });
  // The rig zeroes the key when it starts, so the clipped bit has to be set here, before the pick.
  r.ctx()->rasterKey |= kRasterKeyWindowClipped;
  r.ctx()->fragmentOps.clearColor[0] = 1.0f;
  for (bool masked : {false, true}) {
    r.fillMemory(0);
    // Masking blue switches to the general clear without changing the result: memory and clear
    // colour both have blue 0, so either pass expects 31 << 11 = 0xF800.
    r.ctx()->fragmentOps.colorMask[2] = masked ? GL_FALSE : GL_TRUE;
    r.pick();
    r.front()->clear(r.front());
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 12; ++x) {
        const bool visible = (x < 3 && y < 2) || (x >= 5 && y >= 2 && y < 5);
        EXPECT_EQ(visible ? 0xF800u : 0u, r.pixel(x, y)) << x << "," << y << (masked ? " masked" : "");
      }
  }
}

// Dithered clears: pixel (x, y) gets round-to-even(c x max + (B + 0.5)/16 - 0.5).
float ditherf(int x, int y) {
  // Rows are y, columns x. The window bias 6144 is a multiple of 4, so drawable and biased
  // coordinates select the same cell.
  static const int b[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  // Offsets run from -0.46875 at (0, 0) to 0.46875 at (0, 3). Red 0.41 in 565 is 12.71 steps,
  // which gives 12 at the first and 13 at the second.
  return (b[y & 3][x & 3] + 0.5f) / 16.0f - 0.5f;
}

TEST(Clear, DitheredClearsFollowTheMatrix) {
  for (Layout layout : {Layout::k565, Layout::k332}) {
    rig::Rig r(layoutModes(layout), 13, 8);
    r.ctx()->rasterKey |= kRasterKeyDither;
    const float color[3] = {0.41f, 0.77f, 0.13f};
    for (int i = 0; i < 3; ++i) r.ctx()->fragmentOps.clearColor[i] = color[i];
    // Starts of 1 and 5 are off the matrix's period, so a clear that counted columns from the box
    // edge instead of the window would fail. Widths 11, 1 and 13 leave a partial group of four.
    for (auto [x0, x1] : {std::pair{1, 12}, std::pair{5, 6}, std::pair{0, 13}}) {
      r.fillMemory(0);
      r.setClipBox(x0, 0, x1, 8);
      r.pick();
      r.front()->clear(r.front());
      const ColorBuffer* b = r.front();
      const float maxima[3] = {b->redMaxf, b->greenMaxf, b->blueMaxf};
      const int shifts[3] = {b->redShift, b->greenShift, b->blueShift};
      for (int y = 0; y < 8; ++y)
        for (int x = x0; x < x1; ++x) {
          uint32_t expected = 0;
          for (int i = 0; i < 3; ++i)
            expected |= static_cast<uint32_t>(std::nearbyint(color[i] * maxima[i] + ditherf(x, y))) << shifts[i];
          EXPECT_EQ(expected, r.pixel(x, y)) << x << "," << y;
        }
    }
  }
}

TEST(Clear, Rgb24ClearOfAMisalignedFivePixelRow) {
  rig::Rig r(layoutModes(Layout::kRGB24), 8, 2);
  r.fillMemory(0x010203);
  const float color[3] = {0.5f, 0.25f, 1.0f};
  for (int i = 0; i < 3; ++i) r.ctx()->fragmentOps.clearColor[i] = color[i];
  // Five pixels are 15 bytes, from byte 33 up to 48: three bytes to reach a word boundary, then
  // three whole words. The row's end is also the end of the image, so the guards catch a store
  // that runs past it.
  r.setClipBox(3, 1, 8, 2);  // starts at byte 3 x 3 + pitch 24: address = 1 (mod 4)
  r.pick();
  r.front()->clear(r.front());
  // 127.5 rounds to even 128; 63.75 to 64.
  for (int x = 0; x < 8; ++x) {
    EXPECT_EQ(0x010203u, r.pixel(x, 0));
    EXPECT_EQ(x >= 3 ? 0x8040FFu : 0x010203u, r.pixel(x, 1)) << x;
  }
  EXPECT_TRUE(r.drawable.guardsIntact());
}

TEST(Clear, EmptyRectangleTouchesNothingAndDoesNotLock) {
  rig::Rig r(layoutModes(Layout::k565), 4, 4, false, [](fixture::MemoryDrawable& d) { d.enableFrontLocking(); });
  // With the real lock procedures installed, any lock taken by the fill would be counted.
  r.ctx()->lockProc = __glLockColorBuffer;
  r.ctx()->unlockProc = __glUnlockColorBuffer;
  r.ctx()->colorBufferToLock = r.front();
  r.ctx()->fragmentOps.clearColor[0] = 1.0f;
  // Width is 3 - 3 = 0 while the height is 4, so an empty width alone must stop the fill before it
  // locks.
  __glClearRGBARectFill(r.front(), rig::kBias + 3, rig::kBias, rig::kBias + 3, rig::kBias + 4);
  EXPECT_EQ(0, r.drawable.frontCalls().lock);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(0u, r.pixel(x, 0));
}

TEST(Pick, DrawBufferNoneLeavesEveryPixelUnchanged) {
  rig::Rig r(layoutModes(Layout::kXRGB32), 4, 4);
  r.fillMemory(0x00123456);
  r.ctx()->fragmentOps.drawBufferMode = GL_NONE;
  // The draw buffer mode takes effect through the pick, which turns it into a zero write mask that
  // both the store and the clear obey.
  r.pick();
  EXPECT_EQ(0u, r.front()->writeMask);
  r.store(r.front(), 1, 1, 255, 255, 255);
  r.ctx()->fragmentOps.clearColor[0] = 1.0f;
  r.front()->clear(r.front());
  EXPECT_EQ(0x00123456u, r.pixel(1, 1));
}

TEST(Pick, SixteenBitSpanStoreChoice) {
  rig::Rig r(layoutModes(Layout::k565), 4, 4);
  // The rig's constructor has already picked with a zero key, so this is the choice for plain
  // state.
  EXPECT_EQ(&__glStoreSpanRGBA16Fast, r.front()->spanStore);
  r.ctx()->rasterKey = kRasterKeyDither;
  r.pick();
  EXPECT_EQ(&__glStoreSpanRGBA16Dither, r.front()->spanStore);
  EXPECT_EQ(&__glClearRGBA16Dither, r.front()->clear);
  // Assignment drops the dither bit, so blending alone must rule out the fast store.
  r.ctx()->rasterKey = kRasterKeyBlend;
  r.pick();
  EXPECT_EQ(&__glStoreSpanRGBA16, r.front()->spanStore);
  r.ctx()->rasterKey = 0;
  // A colour mask sets no key bit here, yet it must still force the general store and the general
  // clear.
  r.ctx()->fragmentOps.colorMask[0] = GL_FALSE;
  r.pick();
  EXPECT_EQ(&__glStoreSpanRGBA16, r.front()->spanStore);
  EXPECT_EQ(&__glClearRGBAColorBuffer, r.front()->clear);
}

// The accumulation return neither blends nor applies the logic operation,
// and blending is still enabled afterwards.
TEST(AccumReturn, NoBlendNoLogicOpBlendStaysEnabled) {
  rig::Rig r(layoutModes(Layout::kXRGB32, false, 0, 0, 16), 4, 1);
  RenderContext* ctx = r.ctx();
  // On white, additive blending would leave white and XOR would invert the colour, so neither can
  // be mistaken for a plain store.
  r.fillMemory(0x00FFFFFF);
  glEnable(GL_BLEND);
  glEnable(GL_COLOR_LOGIC_OP);
  glBlendFunc(GL_ONE, GL_ONE);
  glLogicOp(GL_XOR);
  // Validation carries the GL calls above into the key. The assertion below makes sure the logic
  // operation is really on, or the test would prove nothing.
  ctx->pick.callValidate(ctx);
  __glBeginMode = kBeginOutside;
  const uint32_t keyBefore = ctx->rasterKey;
  ASSERT_NE(0u, keyBefore & kRasterKeyLogicOp);
  r.pick();
  // Accumulation values of half the range, returned with value 1: 127.5 + 0.5.
  const int16_t accum[4 * 2] = {16384, 0, 32767, 0, -5, 8192, 0, 0};
  r.front()->accumReturn(r.front(), rig::kBias + 1, rig::kBias, accum, 1.0f, 2);
  const float half = 16384.0f * (255.0f / 32767.0f);
  const uint32_t red = static_cast<uint32_t>(half + 0.5f);
  EXPECT_EQ(red << 16 | 0x0000FFu, r.pixel(1, 0));
  EXPECT_EQ(static_cast<uint32_t>(8192.0f * (255.0f / 32767.0f) + 0.5f) << 8, r.pixel(2, 0));
  EXPECT_EQ(0x00FFFFFFu, r.pixel(0, 0));
  // The return may suspend blending and the logic operation only for its own stores; the enable
  // and the whole key must be back afterwards.
  EXPECT_NE(0u, ctx->enable.enables & kEnableBlend);
  EXPECT_EQ(keyBefore, ctx->rasterKey);
}

}  // namespace
