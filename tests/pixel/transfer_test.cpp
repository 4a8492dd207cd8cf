// Pixel transfer: the picker's flags and constant colour, the transfer
// stages, and the lookup tables with their differences from the stages.
#include "tests/pixel/pixel_rig.h"

namespace {

using pixelrig::rowInfo;
using pixelrig::Rig;

// The context has 5-6-5 colour, so full red, green, blue and alpha are 31, 63, 31 and 255. The
// active flags and the constant colour follow a state change only after pick(), whereas the
// transfer stages read scales, shifts and maps directly. Lookup tables change when their build
// function runs.
class Transfer : public ::testing::Test {
 protected:
  Transfer() : rig(fixture::layoutModes(fixture::Layout::k565)) {}
  RenderContext* ctx() { return rig.ctx(); }
  PixelTransferCache& cache() { return rig.ctx()->pixelCache; }
  void pick() { __glPickPixelProcs(ctx()); }
  // Sends one index through the stage without pick(). An RGBA destination makes the stage write
  // four floats, hence the size of out; only the first is returned.
  float index(float value, GLenum dstFormat = GL_COLOR_INDEX) {
    PixelSpanInfo info = rowInfo(1, GL_COLOR_INDEX, GL_FLOAT, dstFormat, GL_FLOAT);
    float out[4];
    __glSpanTransferIndex(ctx(), &info, &value, out);
    return out[0];
  }
  Rig rig;
};

TEST_F(Transfer, DefaultsLeaveOnlyTheIndexTransferOn) {
  // Marks the three table sets valid so that the checks below show which ones pick() discards: the
  // index sets go because index transfer is active, while the RGBA set stays.
  cache().rgbaTablesValid = cache().indexTableValid = cache().indexToRgbaValid = 1;
  pick();
  EXPECT_EQ(0, cache().rgbaActive);
  EXPECT_EQ(1, cache().indexActive);
  EXPECT_EQ(0, cache().depthActive);
  EXPECT_EQ(0, cache().stencilActive);
  EXPECT_EQ(1, cache().rgbaTablesValid);
  EXPECT_EQ(0, cache().indexTableValid);
  EXPECT_EQ(0, cache().indexToRgbaValid);
  EXPECT_EQ((std::vector<float>{0, 0, 0, 255}), std::vector<float>(cache().constantColor, cache().constantColor + 4));
  EXPECT_EQ(0.0f, cache().scaleRed[0]);
  // One float step above 31, so entry 255 must not be assumed to stay within the channel maximum.
  EXPECT_EQ(31.000002f, cache().scaleRed[255]);
  EXPECT_EQ(255.0f, cache().scaleAlpha[255]);
  EXPECT_EQ(ctx()->front, ctx()->readBuffer);
  // Negative zero compares equal to zero and must not switch depth transfer on.
  glPixelTransferf(GL_DEPTH_BIAS, -0.0f);
  pick();
  EXPECT_EQ(0, cache().depthActive);
}

TEST_F(Transfer, RedScaleClampsInTablesAndStages) {
  glPixelTransferf(GL_RED_SCALE, 2.0f);
  pick();
  EXPECT_EQ(1, cache().rgbaActive);
  EXPECT_EQ(0, cache().rgbaTablesValid);
  ASSERT_TRUE(__glBuildRGBATransferTables(ctx(), &cache()));
  EXPECT_EQ(1, cache().rgbaTablesValid);
  // 200/255 doubled is about 1.57, which clamps to 1 before the scale to 31. The stage below does
  // the same with 0.8 x 2, so table and stage agree here.
  EXPECT_EQ(31.0f, cache().transferRed[200]);
  const float in[4] = {0.8f, 0.5f, 0.25f, 1.0f};
  float out[4];
  PixelSpanInfo info = rowInfo(1, GL_RGBA, GL_FLOAT, GL_RGBA, GL_FLOAT);
  __glSpanTransferRGBA(ctx(), &info, in, out);
  EXPECT_EQ(31.0f, out[0]);
  EXPECT_EQ(31.5f, out[1]);
}

TEST_F(Transfer, ColourMaps) {
  glPixelTransferi(GL_MAP_COLOR, 1);
  pick();
  const float in[4] = {0.3f, 0.6f, 0.9f, 1.0f};
  float out[4];
  PixelSpanInfo info = rowInfo(1, GL_RGBA, GL_FLOAT, GL_RGBA, GL_FLOAT);
  __glSpanTransferRGBA(ctx(), &info, in, out);
  // The default maps have a single entry of 0, so turning mapping on without loading maps blanks
  // every component, alpha included.
  EXPECT_EQ((std::vector<float>{0, 0, 0, 0}), std::vector<float>(out, out + 4));
  std::vector<GLfloat> ramp(256);
  for (int i = 0; i < 256; ++i) ramp[i] = i / 255.0f;
  glPixelMapfv(GL_PIXEL_MAP_R_TO_R, 256, ramp.data());
  const float half[4] = {0.5f, 0, 0, 0};
  __glSpanTransferRGBA(ctx(), &info, half, out);
  // The map index is rounded to nearest: 0.5 x 255 = 127.5 selects entry 128.
  EXPECT_EQ(ramp[128] * 31.0f, out[0]);
  // An enormous scale selects the last entry, not the first.
  glPixelTransferf(GL_RED_SCALE, 1e30f);
  __glSpanTransferRGBA(ctx(), &info, half, out);
  EXPECT_EQ(31.0f, out[0]);
  ASSERT_TRUE(__glBuildRGBATransferTables(ctx(), &cache()));
  EXPECT_EQ(31.0f, cache().transferRed[1]);
  // NaN selects entry 0 of the ramp. No pick() is needed between these changes, as the stage reads
  // scale and map afresh.
  glPixelTransferf(GL_RED_SCALE, std::numeric_limits<float>::quiet_NaN());
  __glSpanTransferRGBA(ctx(), &info, half, out);
  EXPECT_EQ(0.0f, out[0]);
}

// A missing colour counts as 0 and a missing alpha as 1, and both still go through scale and bias:
// green is 0.5 x 63 = 31.5, alpha 0.25 x 255 = 63.75. pick() computes this once, so it has to run
// before the single-component stages.
TEST_F(Transfer, MissingComponentsComeFromTheConstantColour) {
  glPixelTransferf(GL_GREEN_BIAS, 0.5f);
  glPixelTransferf(GL_ALPHA_SCALE, 0.25f);
  pick();
  EXPECT_EQ((std::vector<float>{0, 31.5f, 0, 63.75f}),
            std::vector<float>(cache().constantColor, cache().constantColor + 4));
  const float red = 1.0f;
  float out[4];
  PixelSpanInfo info = rowInfo(1, GL_RED, GL_FLOAT, GL_RGBA, GL_FLOAT);
  __glSpanTransferRed(ctx(), &info, &red, out);
  EXPECT_EQ((std::vector<float>{31, 31.5f, 0, 63.75f}), std::vector<float>(out, out + 4));
}

TEST_F(Transfer, IndexShiftAndOffset) {
  glPixelTransferi(GL_INDEX_SHIFT, 2);
  glPixelTransferi(GL_INDEX_OFFSET, 1);
  // The shift comes before the offset: 3 x 4 + 1 = 13.
  EXPECT_EQ(13.0f, index(3));
  glPixelTransferi(GL_INDEX_OFFSET, 0);
  glPixelTransferi(GL_INDEX_SHIFT, -1);
  EXPECT_EQ(2.0f, index(5));
  // A right shift rounds down, so -3 gives -2, where a division by two would give -1.
  EXPECT_EQ(-2.0f, index(-3));
  // In RGBA mode the default I_TO_* maps make every index (0, 0, 0, 0).
  PixelSpanInfo info = rowInfo(1, GL_COLOR_INDEX, GL_FLOAT, GL_RGBA, GL_FLOAT);
  const float seven = 7;
  float rgba[4] = {9, 9, 9, 9};
  __glSpanTransferIndex(ctx(), &info, &seven, rgba);
  EXPECT_EQ((std::vector<float>{0, 0, 0, 0}), std::vector<float>(rgba, rgba + 4));
  // NaN and huge indices are taken modulo 2^32.
  glPixelTransferi(GL_INDEX_SHIFT, 0);
  EXPECT_EQ(0.0f, index(std::numeric_limits<float>::quiet_NaN()));
  EXPECT_EQ(0.0f, index(1e30f));
}

TEST_F(Transfer, TableAndStageDifferWithNegativeShiftAndMap) {
  const GLuint identity[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  glPixelMapuiv(GL_PIXEL_MAP_I_TO_I, 8, identity);
  glPixelTransferi(GL_MAP_COLOR, 1);
  glPixelTransferi(GL_INDEX_SHIFT, -1);
  EXPECT_EQ(2.0f, index(5));
  ASSERT_TRUE(__glBuildIndexTransferTable(ctx(), &cache()));
  EXPECT_EQ(1, cache().indexTableValid);
  EXPECT_EQ(3.0f, cache().transferIndex[5]);
}

TEST(TransferIndexWidth, ShiftsAreLimitedByTheIndexBits) {
  Rig rig(fixture::indexModes(8));
  RenderContext* ctx = rig.ctx();
  auto stage = [&](float v) {
    PixelSpanInfo info = rowInfo(1, GL_COLOR_INDEX, GL_FLOAT, GL_COLOR_INDEX, GL_FLOAT);
    float out;
    __glSpanTransferIndex(ctx, &info, &v, &out);
    return out;
  };
  glPixelTransferi(GL_INDEX_SHIFT, 40);
  // Shifts stop at the 8 index bits, so 40 and 20 both act as 8 and 1 becomes 256. The stage
  // leaves that value unmasked; the table cuts it to 8 bits.
  EXPECT_EQ(256.0f, stage(1));
  ASSERT_TRUE(__glBuildIndexTransferTable(ctx, &ctx->pixelCache));
  EXPECT_EQ(0.0f, ctx->pixelCache.transferIndex[1]);  // 256 masked to 8 bits
  glPixelTransferi(GL_INDEX_SHIFT, 20);
  EXPECT_EQ(256.0f, stage(1));
  glPixelTransferi(GL_INDEX_SHIFT, 0);
  glPixelTransferi(GL_INDEX_OFFSET, 300);
  ASSERT_TRUE(__glBuildIndexTransferTable(ctx, &ctx->pixelCache));
  // 0 + 300 masked to 8 bits is 44. The builder works from the current state, so calling it again
  // is enough after a change.
  EXPECT_EQ(44.0f, ctx->pixelCache.transferIndex[0]);
}

// 32 index bits: a shift of 32 is not limited, and shifts everything out.
TEST(TransferIndexWidth, ThirtyTwoBitShifts) {
  Rig rig(fixture::rgbaModes(32));
  RenderContext* ctx = rig.ctx();
  // The case depends on this: with fewer index bits the shift would be limited before reaching 32.
  ASSERT_EQ(32, ctx->modes.colorBits);
  glPixelTransferi(GL_INDEX_SHIFT, 32);
  glPixelTransferi(GL_INDEX_OFFSET, 5);
  PixelSpanInfo info = rowInfo(1, GL_COLOR_INDEX, GL_FLOAT, GL_COLOR_INDEX, GL_FLOAT);
  const float v = 3;
  float out;
  __glSpanTransferIndex(ctx, &info, &v, &out);
  // Just the offset is left. A plain C++ shift by 32 is undefined, and on x86 it would leave 3 in
  // place and give 8.
  EXPECT_EQ(5.0f, out);
  glPixelTransferi(GL_INDEX_SHIFT, 31);
  glPixelTransferi(GL_INDEX_OFFSET, 0);
  ASSERT_TRUE(__glBuildIndexTransferTable(ctx, &ctx->pixelCache));
  // The value is negative because the 32-bit result is read as signed. An even index such as 254
  // has no bit left after the shift.
  EXPECT_EQ(-2147483648.0f, ctx->pixelCache.transferIndex[255]);  // 255 x 2^31 modulo 2^32
  EXPECT_EQ(0.0f, ctx->pixelCache.transferIndex[254]);
  ASSERT_TRUE(__glBuildIndexToRGBATables(ctx, &ctx->pixelCache));
}

TEST_F(Transfer, StencilAndDepth) {
  glPixelTransferi(GL_MAP_STENCIL, 1);
  const GLuint map[2] = {7, 9};
  // The map size is a power of two and the index is masked with size - 1, so 4 selects entry 0 and
  // 5 entry 1.
  glPixelMapuiv(GL_PIXEL_MAP_S_TO_S, 2, map);
  pick();
  EXPECT_EQ(1, cache().stencilActive);
  const float s[2] = {4, 5};
  float out[2];
  PixelSpanInfo info = rowInfo(2, GL_STENCIL_INDEX, GL_FLOAT, GL_STENCIL_INDEX, GL_FLOAT);
  __glSpanTransferStencil(ctx(), &info, s, out);
  EXPECT_EQ(7.0f, out[0]);
  EXPECT_EQ(9.0f, out[1]);
  glPixelTransferf(GL_DEPTH_BIAS, 0.5f);
  pick();
  EXPECT_EQ(1, cache().depthActive);
  const float d[2] = {0.75f, 0.25f};
  info = rowInfo(2, GL_DEPTH_COMPONENT, GL_FLOAT, GL_DEPTH_COMPONENT, GL_FLOAT);
  __glSpanTransferDepth(ctx(), &info, d, out);
  // 0.75 + 0.5 = 1.25 is clamped to 1.
  EXPECT_EQ(1.0f, out[0]);
  EXPECT_EQ(0.75f, out[1]);
}

TEST_F(Transfer, FailedTableAllocationLeavesTheSetInvalid) {
  auto& heap = fixture::CountingHeap::instance();
  const size_t before = heap.outstandingBlocks();
  // Fails the first, second, third and fourth allocation in turn. Whatever was allocated before
  // the failure must be freed and the pointers nulled, which the block count and the null checks
  // confirm; otherwise a later build or use could meet a partial set.
  for (int n = 1; n <= 4; ++n) {
    heap.failAllocation(n);
    EXPECT_FALSE(__glBuildRGBATransferTables(ctx(), &cache())) << n;
    heap.failAllocation(0);
    EXPECT_EQ(0, cache().rgbaTablesValid);
    EXPECT_EQ(nullptr, cache().transferRed);
    EXPECT_EQ(nullptr, cache().transferAlpha);
    EXPECT_EQ(before, heap.outstandingBlocks());
  }
  heap.failAllocation(1);
  EXPECT_FALSE(__glBuildIndexTransferTable(ctx(), &cache()));
  // Armed again so that the second index builder meets a failure of its own.
  heap.failAllocation(1);
  EXPECT_FALSE(__glBuildIndexToRGBATables(ctx(), &cache()));
  heap.failAllocation(0);
  EXPECT_EQ(0, cache().indexTableValid);
  EXPECT_EQ(0, cache().indexToRgbaValid);
  // A failed build must not block a later one, so the same cache builds normally once memory is
  // available.
  EXPECT_TRUE(__glBuildRGBATransferTables(ctx(), &cache()));
}

}  // namespace
