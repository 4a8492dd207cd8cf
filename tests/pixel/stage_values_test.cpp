// Exact values of single stages, and the bytes they may touch.
#include "tests/pixel/pixel_rig.h"

namespace {

using pixelrig::bits;
using pixelrig::GuardedBytes;
using pixelrig::rowInfo;
using pixelrig::Rig;

// GoogleTest builds a new fixture for each test, so every test starts with its own context. The
// stages take that context as an argument and are called singly on small hand-made rows, with
// rowInfo describing source and destination.
class Stages : public ::testing::Test {
 protected:
  Stages() : rig(fixture::rgbaModes(32)) {}
  RenderContext* ctx() { return rig.ctx(); }
  Rig rig;
};

// Unsigned elements divide by their maximum, so 128 gives 128/255. Signed ones follow (2c + 1) /
// (2^n - 1), which sends both ends of the range exactly to -1 and 1: for a byte, -255/255 and
// 255/255.
TEST_F(Stages, ScaledUnpackValues) {
  const uint8_t ub[3] = {255, 128, 0};
  float out[4];
  PixelSpanInfo info = rowInfo(3, GL_LUMINANCE, GL_UNSIGNED_BYTE, GL_RGBA, GL_FLOAT);
  __glSpanUnpackUbyteTable(ctx(), &info, ub, out);
  EXPECT_EQ(1.0f, out[0]);
  EXPECT_EQ(0.5019608f, out[1]);
  EXPECT_EQ(0.0f, out[2]);
  const int8_t b[2] = {-128, 127};
  info = rowInfo(2, GL_LUMINANCE, GL_BYTE, GL_RGBA, GL_FLOAT);
  __glSpanUnpackByte(ctx(), &info, b, out);
  EXPECT_EQ(-1.0f, out[0]);
  EXPECT_EQ(1.0f, out[1]);
  const int16_t s[2] = {-32768, 32767};
  info = rowInfo(2, GL_LUMINANCE, GL_SHORT, GL_RGBA, GL_FLOAT);
  __glSpanUnpackShort(ctx(), &info, s, out);
  EXPECT_EQ(-1.0f, out[0]);
  EXPECT_EQ(1.0f, out[1]);
  const uint32_t ui[1] = {0xFFFFFFFFu};
  info = rowInfo(1, GL_LUMINANCE, GL_UNSIGNED_INT, GL_RGBA, GL_FLOAT);
  __glSpanUnpackUint(ctx(), &info, ui, out);
  // Compared as bits because the result is not 1.0 but five float steps above it, about 1.0000006.
  // The signed 32-bit extremes land on the same magnitude.
  EXPECT_EQ(0x3F800005u, bits(out[0]));
  const int32_t i[2] = {INT32_MAX, INT32_MIN};
  info = rowInfo(2, GL_LUMINANCE, GL_INT, GL_RGBA, GL_FLOAT);
  __glSpanUnpackInt(ctx(), &info, i, out);
  EXPECT_EQ(0x3F800005u, bits(out[0]));
  EXPECT_EQ(0xBF800005u, bits(out[1]));
}

TEST_F(Stages, PackedUnpackValues) {
  float out[16];
  // 0x25 is 001 001 01 in binary: red 1 of 7, green 1 of 7, blue 1 of 3. The row has three floats
  // per pixel, with no alpha slot.
  const uint8_t b332[2] = {0xFF, 0x25};
  PixelSpanInfo info = rowInfo(2, GL_RGB, GL_UNSIGNED_BYTE_3_3_2_EXT, GL_RGBA, GL_FLOAT);
  __glSpanUnpackUbyte332(ctx(), &info, b332, out);
  EXPECT_EQ((std::vector<float>{1, 1, 1, 1.0f / 7, 1.0f / 7, 1.0f / 3}), std::vector<float>(out, out + 6));
  // The two layouts keep their alpha bit at opposite ends, the lowest bit in 5-5-5-1 and the
  // highest in 1-5-5-5. Both elements are 2 bytes, so one record serves both calls.
  const uint16_t a[2] = {0x0001, 0x8000};
  info = rowInfo(1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1_EXT, GL_RGBA, GL_FLOAT);
  __glSpanUnpackUshort5551(ctx(), &info, &a[0], out);
  EXPECT_EQ((std::vector<float>{0, 0, 0, 1}), std::vector<float>(out, out + 4));
  __glSpanUnpackUshort1555(ctx(), &info, &a[1], out);
  EXPECT_EQ((std::vector<float>{0, 0, 0, 1}), std::vector<float>(out, out + 4));
  // A 4-pixel 5-6-5 row reads exactly its 8 bytes and writes 12 floats.
  GuardedBytes source(8, true);
  // Two blocks are needed: the first faults on a read before the row, this one on a read past its
  // end.
  GuardedBytes sourceEnd(8);
  float row[13];
  // A marker just past the 4 x 3 floats; a stage writing a fourth component would overwrite it.
  row[12] = -7.0f;
  info = rowInfo(4, GL_RGB, kType565, GL_RGBA, GL_FLOAT);
  __glSpanUnpackUshort565(ctx(), &info, source.data(), row);
  __glSpanUnpackUshort565(ctx(), &info, sourceEnd.data(), row);
  EXPECT_EQ(-7.0f, row[12]);
}

TEST_F(Stages, ScaledPackValues) {
  const float one[1] = {1.0f};
  struct Case {
    PixelStageProc stage;
    GLenum type;
    uint32_t expected;
  };
  // In the 32-bit types 1.0 stops short of the top: 0xFFFFF700 is 2304 below 2^32 and 0x7FFFFB80
  // is 1152 below 2^31. The narrower types reach their maximum exactly.
  const Case cases[] = {{__glSpanPackUbyte, GL_UNSIGNED_BYTE, 255},     {__glSpanPackByte, GL_BYTE, 127},
                        {__glSpanPackShort, GL_SHORT, 32767},           {__glSpanPackUshort, GL_UNSIGNED_SHORT, 65535},
                        {__glSpanPackUint, GL_UNSIGNED_INT, 0xFFFFF700u}, {__glSpanPackInt, GL_INT, 0x7FFFFB80u}};
  for (const Case& c : cases) {
    uint32_t out = 0;
    PixelSpanInfo info = rowInfo(1, GL_RGBA, GL_FLOAT, GL_LUMINANCE, c.type);
    c.stage(ctx(), &info, one, &out);
    // The stage writes just the low bytes of out. Four bytes are handled apart because shifting a
    // 32-bit one by 32 is undefined.
    const uint32_t mask = info.dst.elementBytes == 4 ? 0xFFFFFFFFu : (1u << (8 * info.dst.elementBytes)) - 1;
    EXPECT_EQ(c.expected, out & mask) << std::hex << c.type;
  }
  const float minus[2] = {-1.0f, 0.5f};
  int32_t i[2];
  PixelSpanInfo info = rowInfo(2, GL_RGBA, GL_FLOAT, GL_LUMINANCE, GL_INT);
  __glSpanPackInt(ctx(), &info, minus, i);
  // The mirror image of 1.0, again 1152 short of the end of the range.
  EXPECT_EQ(-2147482496, i[0]);
  int8_t b[2];
  info = rowInfo(2, GL_RGBA, GL_FLOAT, GL_LUMINANCE, GL_BYTE);
  __glSpanPackByte(ctx(), &info, minus, b);
  EXPECT_EQ(-128, b[0]);
  // Inverts (2c + 1) / 255: 0.5 gives (127.5 - 1) / 2 = 63.25, stored as 63, and -1.0 gives
  // exactly -128.
  EXPECT_EQ(63, b[1]);
  // Products past the range saturate in the 32-bit types; NaN packs as 0.
  const float wild[4] = {1e30f, -1e30f, std::numeric_limits<float>::quiet_NaN(), 1.0000006f};
  uint32_t u[4];
  info = rowInfo(4, GL_RGBA, GL_FLOAT, GL_LUMINANCE, GL_UNSIGNED_INT);
  __glSpanPackUint(ctx(), &info, wild, u);
  EXPECT_EQ((std::vector<uint32_t>{0xFFFFFFFFu, 0, 0, 0xFFFFFFFFu}), std::vector<uint32_t>(u, u + 4));
  info = rowInfo(4, GL_RGBA, GL_FLOAT, GL_LUMINANCE, GL_INT);
  int32_t si[4];
  __glSpanPackInt(ctx(), &info, wild, si);
  EXPECT_EQ(INT32_MAX, si[0]);
  EXPECT_EQ(INT32_MIN, si[1]);
  EXPECT_EQ(0, si[2]);
  EXPECT_EQ(INT32_MAX, si[3]);
}

// 0.99 x 7 = 6.93 becomes 6 and 0.99 x 3 = 2.97 becomes 2, giving 110 110 10, or 0xDA; rounding
// would give 0xFF. A one-bit alpha is therefore set at 1.0 but not at 0.99.
TEST_F(Stages, PackedPackTruncates) {
  const float rgb[6] = {1, 1, 1, 0.99f, 0.99f, 0.99f};
  uint8_t out[2];
  PixelSpanInfo info = rowInfo(2, GL_RGBA, GL_FLOAT, GL_RGB, GL_UNSIGNED_BYTE_3_3_2_EXT);
  __glSpanPackUbyte332(ctx(), &info, rgb, out);
  EXPECT_EQ(0xFF, out[0]);
  EXPECT_EQ(0xDA, out[1]);
  const float alpha[8] = {0, 0, 0, 0.99f, 0, 0, 0, 1.0f};
  uint16_t s[2];
  info = rowInfo(2, GL_RGBA, GL_FLOAT, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1_EXT);
  __glSpanPackUshort5551(ctx(), &info, alpha, s);
  EXPECT_EQ(0, s[0]);
  EXPECT_EQ(1, s[1]);
}

// Input here is in framebuffer scale, 0 to 255. Half grey sums to 382.5, which is 1.5 after
// division and clamps to 1.0, while the red reduction of the same pixel gives 0.5. Luminance is a
// plain sum, not a weighted or averaged one.
TEST_F(Stages, LuminanceSumsForReads) {
  const float half[4] = {127.5f, 127.5f, 127.5f, 255.0f};
  const float red[4] = {255.0f, 0, 0, 0};
  float out[2];
  PixelSpanInfo info = rowInfo(1, GL_RGBA, GL_FLOAT, GL_LUMINANCE, GL_FLOAT);
  __glSpanReduceLuminance(ctx(), &info, half, out);
  EXPECT_EQ(1.0f, out[0]);
  __glSpanReduceLuminance(ctx(), &info, red, out);
  EXPECT_EQ(1.0f, out[0]);
  __glSpanReduceRed(ctx(), &info, half, out);
  EXPECT_EQ(0.5f, out[0]);
  __glSpanReduceLuminanceAlpha(ctx(), &info, half, out);
  EXPECT_EQ(1.0f, out[1]);
}

TEST_F(Stages, ClampsAndExpansions) {
  const float in[4] = {1.5f, -0.25f, 0.75f, -0.0f};
  float out[4];
  PixelSpanInfo info = rowInfo(4, GL_LUMINANCE, GL_FLOAT, GL_LUMINANCE, GL_FLOAT);
  __glSpanClampFloat(ctx(), &info, in, out);
  EXPECT_EQ((std::vector<float>{1.0f, 0.0f, 0.75f, 0.0f}), std::vector<float>(out, out + 4));
  // Equality treats -0.0 and 0.0 alike, so the sign needs its own check: the clamp passes negative
  // zero through.
  EXPECT_TRUE(std::signbit(out[3]));
  __glSpanClampNegative(ctx(), &info, in, out);
  // This clamp has a lower bound only.
  EXPECT_EQ(1.5f, out[0]);
  EXPECT_EQ(0.0f, out[1]);

  // Scaled expansion multiplies by the channel maxima of the context it is given, here 31, 63, 31
  // and 255, so 0.5 becomes 15.5 in red but 31.5 in green. Building this rig also makes its
  // context current.
  Rig r565(fixture::layoutModes(fixture::Layout::k565));
  const float la[2] = {0.5f, 0.25f};
  float rgba[4];
  info = rowInfo(1, GL_LUMINANCE_ALPHA, GL_FLOAT, GL_RGBA, GL_FLOAT);
  __glSpanExpandLuminanceAlphaUnscaled(r565.ctx(), &info, la, rgba);
  EXPECT_EQ((std::vector<float>{0.5f, 0.5f, 0.5f, 0.25f}), std::vector<float>(rgba, rgba + 4));
  __glSpanExpandLuminanceAlpha(r565.ctx(), &info, la, rgba);
  EXPECT_EQ((std::vector<float>{15.5f, 31.5f, 15.5f, 63.75f}), std::vector<float>(rgba, rgba + 4));
  const float bgr[3] = {0.25f, 0.5f, 1.0f};
  info = rowInfo(1, GL_BGR_EXT, GL_FLOAT, GL_RGBA, GL_FLOAT);
  __glSpanExpandBGR(r565.ctx(), &info, bgr, rgba);
  // Blue comes first in the source, so its 0.25 ends in the third slot as 7.75. The missing alpha
  // counts as 1.0 and becomes 255.
  EXPECT_EQ((std::vector<float>{31.0f, 31.5f, 7.75f, 255.0f}), std::vector<float>(rgba, rgba + 4));
}

TEST_F(Stages, ByteSwapsAndSkippingCopies) {
  const uint8_t four[4] = {0x11, 0x22, 0x33, 0x44};
  uint8_t out[8];
  PixelSpanInfo info = rowInfo(1, GL_LUMINANCE, GL_UNSIGNED_INT, GL_RGBA, GL_FLOAT);
  __glSpanSwapBytes4(ctx(), &info, four, out);
  EXPECT_EQ((std::vector<uint8_t>{0x44, 0x33, 0x22, 0x11}), std::vector<uint8_t>(out, out + 4));
  info = rowInfo(1, GL_LUMINANCE, GL_UNSIGNED_SHORT, GL_RGBA, GL_FLOAT);
  __glSpanSwapBytes2(ctx(), &info, four, out);
  EXPECT_EQ(0x22, out[0]);
  EXPECT_EQ(0x11, out[1]);

  ZoomStepTable steps;
  // A step counts source groups, not bytes, from one output pixel to the next.
  for (auto& e : steps.entries) e = 2;
  uint8_t groups[12];
  for (int i = 0; i < 12; ++i) groups[i] = static_cast<uint8_t>(i);
  info = rowInfo(3, GL_LUMINANCE, GL_UNSIGNED_BYTE, GL_RGBA, GL_FLOAT);
  info.zoomSteps = &steps;
  __glSpanSkipCopy1(ctx(), &info, groups, out);
  EXPECT_EQ((std::vector<uint8_t>{0, 2, 4}), std::vector<uint8_t>(out, out + 3));
  // Groups are now 4 bytes, so a step of 2 skips from byte 0 to byte 8. The swap works inside each
  // 2-byte element and leaves the order of the two elements alone.
  info = rowInfo(2, GL_LUMINANCE_ALPHA, GL_UNSIGNED_SHORT, GL_RGBA, GL_FLOAT);
  info.zoomSteps = &steps;
  __glSpanSwapBytes2Skip(ctx(), &info, groups, out);
  EXPECT_EQ((std::vector<uint8_t>{1, 0, 3, 2, 9, 8, 11, 10}), std::vector<uint8_t>(out, out + 8));
}

// A packed type counts one element per pixel even after the chain counted
// its row as four components.
TEST_F(Stages, PackedSwapsTouchExactlyTheirElements) {
  const int width = 3;
  GuardedBytes in(width * 2, true);
  GuardedBytes inEnd(width * 2);
  GuardedBytes outEnd(width * 4);
  uint8_t buffer[64] = {};
  PixelSpanInfo info = rowInfo(width, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4_EXT, GL_RGBA, GL_UNSIGNED_INT_8_8_8_8_EXT);
  // Multiplying by this count would touch 24 source bytes where 6 exist, and the guard pages would
  // fault. The test passes mainly by getting through the calls below.
  info.src.components = 4;
  info.dst.components = 4;
  __glSpanSwapBytes2(ctx(), &info, in.data(), buffer);
  __glSpanSwapBytes2(ctx(), &info, inEnd.data(), buffer);
  __glSpanAlignCopy2(ctx(), &info, inEnd.data(), buffer);
  __glSpanSwapBytes4Out(ctx(), &info, buffer, outEnd.data());
  __glSpanAlignCopy4Out(ctx(), &info, buffer, outEnd.data());
  EXPECT_EQ(0, buffer[width * 2]);
}

TEST_F(Stages, BitmapBitOrders) {
  const uint8_t msb[2] = {0x1F, 0x80};
  float out[8];
  PixelSpanInfo info = rowInfo(6, GL_COLOR_INDEX, GL_BITMAP, GL_COLOR_INDEX, GL_BITMAP);
  // Six bits from bit 3 cross into the second byte: five come from 0x1F and one from the top of
  // 0x80. The other bit order needs the mirrored bytes 0xF8 and 0x01.
  info.src.startBit = 3;
  __glSpanUnpackBitmap(ctx(), &info, msb, out);
  EXPECT_EQ((std::vector<float>{1, 1, 1, 1, 1, 1}), std::vector<float>(out, out + 6));
  const uint8_t lsb[2] = {0xF8, 0x01};
  info.src.lsbFirst = 1;
  __glSpanUnpackBitmap(ctx(), &info, lsb, out);
  EXPECT_EQ((std::vector<float>{1, 1, 1, 1, 1, 1}), std::vector<float>(out, out + 6));
  // One pixel at start bit 7 reads one byte.
  GuardedBytes one(1);
  one.data()[0] = 0x01;
  info = rowInfo(1, GL_COLOR_INDEX, GL_BITMAP, GL_COLOR_INDEX, GL_BITMAP);
  // Bit 7 is the last of its byte, so fetching the next byte early, on reading or writing, would
  // hit the guard page.
  info.src.startBit = 7;
  __glSpanUnpackBitmap(ctx(), &info, one.data(), out);
  EXPECT_EQ(1.0f, out[0]);
  info.dst.startBit = 7;
  const float zero[1] = {0};
  __glSpanPackBitmap(ctx(), &info, zero, one.data());
  EXPECT_EQ(0x00, one.data()[0]);

  // A bitmap keeps the lowest bit of an index, so 1, 2, 3 pack as 1, 0, 1. Over 0xFF that gives
  // 0xBF, or 0xFD with the low bit first: the five bits past the width stay set, and the fourth
  // value is not used.
  const float values[4] = {1, 2, 3, 5};
  uint8_t bytes[2] = {0xFF, 0xFF};
  info = rowInfo(3, GL_COLOR_INDEX, GL_FLOAT, GL_COLOR_INDEX, GL_BITMAP);
  __glSpanPackBitmap(ctx(), &info, values, bytes);
  EXPECT_EQ(0xBF, bytes[0]);
  bytes[0] = 0xFF;
  info.dst.lsbFirst = 1;
  __glSpanPackBitmap(ctx(), &info, values, bytes);
  EXPECT_EQ(0xFD, bytes[0]);
  const float four[4] = {1, 1, 1, 1};
  uint8_t pair[2] = {0x00, 0x00};
  info = rowInfo(4, GL_COLOR_INDEX, GL_FLOAT, GL_COLOR_INDEX, GL_BITMAP);
  // Two bits finish the first byte and two open the second.
  info.dst.startBit = 6;
  __glSpanPackBitmap(ctx(), &info, four, pair);
  EXPECT_EQ(0x03, pair[0]);
  EXPECT_EQ(0xC0, pair[1]);

  ZoomStepTable steps;
  // Steps of 3 visit bits 0, 3, 6, 9 and 12; going from 6 to 9 carries the position into the
  // second byte.
  for (auto& e : steps.entries) e = 3;
  const uint8_t pattern[2] = {0x92, 0x49};  // bits 0, 3, 6, 9, 12, 15 set
  info = rowInfo(5, GL_COLOR_INDEX, GL_BITMAP, GL_COLOR_INDEX, GL_BITMAP);
  info.zoomSteps = &steps;
  __glSpanUnpackBitmapSkip(ctx(), &info, pattern, out);
  EXPECT_EQ((std::vector<float>{1, 1, 1, 1, 1}), std::vector<float>(out, out + 5));
}

TEST_F(Stages, IndexPacking) {
  // Packing keeps the low bits of the integer: 300 is 0x12C, whose low 8 and low 7 bits are both
  // 0x2C, or 44. For signed types the sign bit is cleared too, so -1 becomes 0x7FFF as a short.
  const float in[3] = {300, -1, 1e30f};
  uint8_t ub[3], b[3];
  uint16_t us[3], s[3];
  PixelSpanInfo info = rowInfo(3, GL_COLOR_INDEX, GL_FLOAT, GL_COLOR_INDEX, GL_UNSIGNED_BYTE);
  __glSpanPackIndexUbyte(ctx(), &info, in, ub);
  __glSpanPackIndexByte(ctx(), &info, in, b);
  __glSpanPackIndexUshort(ctx(), &info, in, us);
  __glSpanPackIndexShort(ctx(), &info, in, s);
  EXPECT_EQ(44, ub[0]);
  EXPECT_EQ(44, b[0]);
  EXPECT_EQ(0xFFFF, us[1]);
  EXPECT_EQ(0x7FFF, s[1]);
  EXPECT_EQ(0, us[2]);  // 1e30 is a multiple of 2^32
}

}  // namespace
