// The testing stages in their plain and masked forms: alpha, index, stencil,
// depth with and without stencil operations, and the polygon-offset depth.
#include <cmath>
#include <string>

#include "tests/raster/span_rig.h"

namespace {

using spanrig::SpanRig;

// Runs the plain or the masked form; the masked form starts with every
// fragment alive except those in `dead`.
uint8_t runStage(SpanRig& s, SpanStage plain, SpanStage masked, bool useMasked, uint64_t dead = 0) {
  SpanState& span = s.span();
  // Cleared first so that a flag found set afterwards comes from this run; some tests run both a
  // plain and a masked stage, or two runs, on one rig.
  span.allRejected = 0;
  if (!useMasked) {
    // The plain form has to write the mask from scratch. 0x5A5A5A5A leaves fragments 0, 2 and 5
    // clear and 1, 3 and 4 set, so a stage that merely ANDed its results into the old words would
    // show wrong bits.
    for (int w = 0; w < kSpanMaskWords; ++w) span.maskWords[w] = 0x5A5A5A5Au;  // stale
    return plain(s.ctx());
  }
  for (int w = 0; w < kSpanMaskWords; ++w) span.maskWords[w] = 0xFFFFFFFFu;
  // Fragment 0 is the top bit of word 0, so fragment i sits at 0x80000000 >> (i & 31) in word i >>
  // 5. Fragment 40, for example, is 0x00800000 in word 1. `dead` has 64 bits, so fragments from 64
  // on cannot be marked dead here.
  for (int i = 0; i < 64; ++i)
    if (dead >> i & 1) span.maskWords[i >> 5] &= ~(0x80000000u >> (i & 31));
  return masked(s.ctx());
}

// One row of the truth table of an alpha function. The test feeds two alphas that quantise below
// the reference, two that quantise to it and one above it.
struct AlphaCase {
  GLenum function;
  bool below, at, above;  // result for the reference - 1, the reference, + 1 (quantised)
};

// The bool selects the masked form of the stage.
class AlphaTest : public ::testing::TestWithParam<std::tuple<AlphaCase, bool>> {};

TEST_P(AlphaTest, EveryFunctionAtTheReference) {
  const auto [c, masked] = GetParam();
  SpanRig s;
  RenderContext* ctx = s.ctx();
  ctx->fragmentOps.alphaFunc = c.function;
  ctx->fragmentOps.alphaRef = 0.5f;  // r = 127 on 8 alpha bits
  __glBuildAlphaTestTable(ctx);
  ASSERT_NE(nullptr, ctx->frontBuffer.alphaTestTable);
  s.setSpan(0, 5);
  // Alphas are truncated to a table index, not rounded: 127.9 reads entry 127 and counts as the
  // reference, and 126.99 reads entry 126 and counts as below it. The array of expected results
  // follows that order.
  const float alphas[5] = {126.0f, 127.0f, 128.0f, 127.9f, 126.99f};
  const bool expected[5] = {c.below, c.at, c.above, c.at, c.below};
  for (int i = 0; i < 5; ++i) s.span().fragmentColors[i][3] = alphas[i];
  // The masked form leaves fragment 4 dead on entry.
  const uint8_t result = runStage(s, __glAlphaTestSpan, __glAlphaTestSpanMasked, masked, masked ? 0x10 : 0);
  int alive = 0;
  for (int i = 0; i < 5; ++i) {
    const bool want = expected[i] && !(masked && i == 4);
    // When the plain form returns 0, every fragment passed and the mask need not have been
    // written, so its stale bits are not held against the stage. In every other case the mask bit
    // itself must match.
    EXPECT_EQ(want, s.alive(i) || (!masked && result == 0 && expected[i])) << i;
    alive += want;
  }
  if (masked) {
    // The two forms return different things. The masked form returns 1 when no fragment is left
    // alive; the plain form returns 1 when at least one fragment failed, so that the mask has to
    // be used from there on.
    EXPECT_EQ(alive == 0 ? 1 : 0, result);
  } else {
    // Two alphas quantise below the reference, two to it and one above. GL_LESS gives 2 passing,
    // hence result 1 with allRejected clear; GL_NEVER gives 0, hence result 1 with allRejected
    // set; GL_ALWAYS gives 5, hence result 0.
    const int passing = c.below * 2 + c.at * 2 + c.above;
    EXPECT_EQ(passing == 5 ? 0 : 1, result);
    EXPECT_EQ(passing == 0 ? 1 : 0, s.span().allRejected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Functions, AlphaTest,
    ::testing::Combine(::testing::Values(AlphaCase{GL_NEVER, false, false, false}, AlphaCase{GL_LESS, true, false, false},
                                         AlphaCase{GL_EQUAL, false, true, false}, AlphaCase{GL_LEQUAL, true, true, false},
                                         AlphaCase{GL_GREATER, false, false, true},
                                         AlphaCase{GL_NOTEQUAL, true, false, true},
                                         AlphaCase{GL_GEQUAL, false, true, true}, AlphaCase{GL_ALWAYS, true, true, true}),
                       ::testing::Bool()));

TEST(AlphaTest, AlphasOutsideTheRangeReadTheEndEntries) {
  SpanRig s;
  RenderContext* ctx = s.ctx();
  ctx->fragmentOps.alphaFunc = GL_GEQUAL;
  ctx->fragmentOps.alphaRef = 1.0f;  // only the last entry passes
  __glBuildAlphaTestTable(ctx);
  s.setSpan(0, 4);
  // 1.0e9 has to clamp to the last entry, which passes, while -3 and NaN have to end at an entry
  // that fails. Without a clamp these values would index outside the table.
  const float alphas[4] = {1.0e9f, -3.0f, std::nanf(""), 255.0f};
  for (int i = 0; i < 4; ++i) s.span().fragmentColors[i][3] = alphas[i];
  for (const bool masked : {false, true}) {
    // Two of the four fragments pass, so the plain form reports a usable mask with 1 and the
    // masked form reports survivors with 0. The masked run starts from a full mask again and must
    // reach the same four bits.
    EXPECT_EQ(masked ? 0 : 1, runStage(s, __glAlphaTestSpan, __glAlphaTestSpanMasked, masked));
    EXPECT_TRUE(s.alive(0));
    EXPECT_FALSE(s.alive(1));
    EXPECT_FALSE(s.alive(2));
    EXPECT_TRUE(s.alive(3));
  }
}

TEST(IndexTest, IndicesBeyondTheIndexBitsWrapInsideTheTable) {
  fixture::MemoryDrawable drawable(fixture::indexModes(8), 16, 2);
  fixture::TestContext context(drawable);
  ASSERT_TRUE(context.makeCurrent());
  RenderContext* ctx = context.get();
  ctx->fragmentOps.indexFunc = GL_EQUAL;
  ctx->fragmentOps.indexRef = 5.0f;
  __glBuildIndexTestTable(ctx);
  ASSERT_NE(nullptr, ctx->frontBuffer.indexTestTable);
  SpanState& span = ctx->span;
  span.length = 6;
  // With 8 index bits the table is entered modulo 256: 261 - 256 = 5 and -251 + 256 = 5 both match
  // the reference, and 5.9 truncates to 5. 1.0e12 does not fit in 32 bits and must still give an
  // index inside the table, one that is not 5.
  const float indices[6] = {5.0f, 261.0f, -251.0f, 5.9f, 1.0e12f, 6.0f};
  const bool expected[6] = {true, true, true, true, false, false};
  for (int i = 0; i < 6; ++i) span.fragmentColors[i][0] = indices[i];
  span.allRejected = 0;
  EXPECT_EQ(1, __glIndexTestSpan(ctx));
  for (int i = 0; i < 6; ++i) EXPECT_EQ(expected[i], (span.maskWords[0] << i & 0x80000000u) != 0) << i;
  span.maskWords[0] = 0x7FFFFFFFu;  // fragment 0 dead
  EXPECT_EQ(0, __glIndexTestSpanMasked(ctx));
  // Fragments 1, 2 and 3 survive: 0x40000000 + 0x20000000 + 0x10000000 = 0x70000000. Fragment 0
  // would pass the test but stays dead, and 0xFC000000 keeps just the six bits of this span.
  EXPECT_EQ(0x70000000u, span.maskWords[0] & 0xFC000000u);
  context.release();
}

class StencilStages : public ::testing::TestWithParam<bool /*masked*/> {};

// Stencil values 0..9 from fragment 0: even values pass the rig's test.
TEST_P(StencilStages, TestAppliesTheFailTableToFailingFragments) {
  const bool masked = GetParam();
  SpanRig s;
  s.setSpan(0, 10);
  for (int i = 0; i < 10; ++i) s.stencil[i] = static_cast<uint8_t>(i);
  // 0x4 kills fragment 2, whose even value would otherwise pass.
  const uint8_t result = runStage(s, __glStencilTestSpan, __glStencilTestSpanMasked, masked, masked ? 0x4 : 0);
  EXPECT_EQ(masked ? 0 : 1, result);
  for (int i = 0; i < 10; ++i) {
    const bool deadOnEntry = masked && i == 2;
    EXPECT_EQ(i % 2 == 0 && !deadOnEntry, s.alive(i)) << i;
    // A failing odd value goes through the fail table, so 3 becomes 4. Passing fragments keep
    // their value at this stage, because their operation depends on the depth test still to come.
    EXPECT_EQ(deadOnEntry || i % 2 == 0 ? i : i + 1, s.stencil[i]) << i;
  }
}

TEST_P(StencilStages, PassAppliesTheDepthPassTableToLiveFragments) {
  const bool masked = GetParam();
  SpanRig s;
  s.setSpan(0, 5);
  for (int i = 0; i < 5; ++i) s.stencil[i] = 10;
  // This stage applies an operation without testing anything, so both forms return 0. The depth
  // pass table turns 10 into 13, and fragment 1, dead in the masked run, keeps 10.
  EXPECT_EQ(0, runStage(s, __glStencilPassSpan, __glStencilPassSpanMasked, masked, masked ? 0x2 : 0));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(masked && i == 1 ? 10 : 13, s.stencil[i]) << i;
}

TEST_P(StencilStages, DepthWithStencilAppliesDepthPassOrDepthFail) {
  const bool masked = GetParam();
  SpanRig s;
  s.setSpan(0, 6);
  // Set after setSpan, which zeroes z and its steps. All six fragments then compare 0x40000000 >>
  // 16 = 0x4000, which is less than 0x8000 but not less than 0x1000.
  s.span().z = 0x40000000u;
  for (int i = 0; i < 6; ++i) s.depth[i] = i < 3 ? 0x8000 : 0x1000, s.stencil[i] = 20;
  const uint8_t result =
      runStage(s, __glDepthStencilTestSpan, __glDepthStencilTestSpanMasked, masked, masked ? 0x1 : 0);
  EXPECT_EQ(masked ? 0 : 1, result);
  for (int i = 0; i < 6; ++i) {
    const bool deadOnEntry = masked && i == 0;
    EXPECT_EQ(i < 3 && !deadOnEntry, s.alive(i)) << i;
    // The first three fragments pass depth and take 20 + 3 = 23; the others fail and take 20 + 2 =
    // 22. A fragment dead on entry must change neither stencil nor depth, even though its depth
    // would have passed.
    EXPECT_EQ(deadOnEntry ? 20 : i < 3 ? 23 : 22, s.stencil[i]) << i;
    EXPECT_EQ(i < 3 && !deadOnEntry ? 0x4000 : (i < 3 ? 0x8000 : 0x1000), s.depth[i]) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, StencilStages, ::testing::Bool());

class DepthStage : public ::testing::TestWithParam<bool /*masked*/> {};

// The depth is rebuilt from z every 32 fragments and stepped by the shifted
// per-fragment step inside a group.
TEST_P(DepthStage, ComparesGroupRestartedValuesAndRejectsWholeSpans) {
  const bool masked = GetParam();
  SpanRig s;
  // A compare that always stores turns the depth row into a record of the value each live fragment
  // was compared with.
  s.ctx()->depthCompare = spanrig::alwaysWrite16;
  s.setSpan(0, 75);
  SpanState& span = s.span();
  span.z = 0x20008000u;
  span.zStepX = 0x18000;       // 1.5 after the shift: 1 per fragment inside a group
  span.zStep32 = 0x18000 * 32;  // 48 per group
  EXPECT_EQ(0, runStage(s, __glDepthTestSpan, __glDepthTestSpanMasked, masked, masked ? 1ull << 40 : 0));
  for (int i = 0; i < 75; ++i) {
    const uint32_t zg = 0x20008000u + static_cast<uint32_t>(i >> 5) * 0x300000u;
    // Group 1 starts from 0x20308000, so fragment 32 holds 0x2030 while fragment 31 holds 0x2000 +
    // 31 = 0x201F. The fraction of the step is dropped inside a group and recovered at each
    // restart. Fragment 40, dead in the masked run, leaves the initial 0.
    const uint16_t want = masked && i == 40 ? 0 : static_cast<uint16_t>((zg >> 16) + (i & 31));
    EXPECT_EQ(want, s.depth[i]) << i;
  }
  // Everything behind: plain sets the flag, masked says nothing is left.
  s.ctx()->depthCompare = spanrig::lessWrite16;
  span.zStepX = span.zStep32 = 0;
  // No unsigned depth is less than 0, so GL_LESS rejects all 75 fragments, which spread over three
  // mask words.
  for (int i = 0; i < 75; ++i) s.depth[i] = 0;
  EXPECT_EQ(1, runStage(s, __glDepthTestSpan, __glDepthTestSpanMasked, masked));
  EXPECT_EQ(masked ? 0 : 1, s.span().allRejected);
}

INSTANTIATE_TEST_SUITE_P(Forms, DepthStage, ::testing::Bool());

// Polygon offset: the depth clamped to [0, depth maximum] in at most two runs.
struct OffsetCase {
  const char* name;
  // offsetZ is the unclamped depth at fragment 0 and may lie outside the range. leave and range
  // are distances in fragments from the start of the span: where the depth leaves the range, and
  // the quantity from which the length of the held first run is derived.
  float offsetZ, leave, range;
  uint32_t clampStart, clampEnd;
  int32_t stepX;
  GLenum function;
  int length;
};

class OffsetDepth : public ::testing::TestWithParam<std::tuple<OffsetCase, bool>> {};

// What the stages must compare for fragment i, from the rules directly.
uint32_t expectedOffsetZ(const OffsetCase& c, int i, bool* held) {
  const int32_t step32 = c.stepX * 32;
  // Gives the 16-bit depth of fragment i when stepping begins at fragment `from` with depth
  // `start`. Groups stay aligned to multiples of 32 in the span, not to `from`: starting at 13,
  // fragments 13 to 31 form a short first group of 19, and fragment 32 restarts from start +
  // step32 * 19 / 32.
  auto stepped = [&](uint32_t start, int from) {
    const int j = i - from, open = from & 31;
    if (open != 0 && j < 32 - open) return (start >> 16) + j * (c.stepX >> 16);
    const int jj = open != 0 ? j - (32 - open) : j;
    const uint32_t groupStart = open != 0 ? start + static_cast<uint32_t>(int64_t{step32} * (32 - open) / 32) : start;
    return ((groupStart + static_cast<uint32_t>(jj >> 5) * step32) >> 16) + (jj & 31) * (c.stepX >> 16);
  };
  *held = true;
  // The range is already behind at the first fragment, so the whole span is held at the end value.
  if (c.leave <= 0) return c.clampEnd >> 16;
  if (c.range <= c.leave) {
    // Length of the held first run. For EntersInsideGroup it is 60 - 48 + 1 = 13, so fragments 0
    // to 12 are held.
    const int n = static_cast<int>(c.leave - c.range + 1);
    if (i < n) return c.clampStart >> 16;
    *held = false;
    // The depth is advanced over the held run in whole groups plus single steps. With n = 13 and
    // step 0x1A000 this adds 1384448 to -1.3e6, giving 84448, the first depth that is not
    // negative; its 16-bit value is 1.
    const int64_t steps = int64_t{n >> 5} * step32 + int64_t{n & 31} * c.stepX;
    return stepped(static_cast<uint32_t>(c.offsetZ + static_cast<float>(steps)), n);
  }
  // Length of the held tail. For LeavesPartWay it is 64 - 37 = 27, so fragments 37 to 63 are held
  // at the end value.
  const int m = c.length > c.leave ? static_cast<int>(c.length - c.leave) : 0;
  if (i >= c.length - m) return c.clampEnd >> 16;
  *held = false;
  return stepped(static_cast<uint32_t>(c.offsetZ), 0);
}

TEST_P(OffsetDepth, HoldsTheClampValuesOutsideTheRangeAndStepsInside) {
  const auto [c, masked] = GetParam();
  SpanRig s;
  RenderContext* ctx = s.ctx();
  // The function and the compare procedure must agree, since a stage may decide a held run from
  // the function alone without calling the procedure.
  ctx->depthBuffer.effectiveFunction = c.function;
  ctx->depthCompare = c.function == GL_LESS ? spanrig::lessWrite16 : spanrig::greaterWrite16;
  s.setSpan(0, c.length);
  SpanState& span = s.span();
  span.offsetZ = c.offsetZ;
  span.offsetLeaveDistance = c.leave;
  span.offsetRangeDistance = c.range;
  span.offsetClampStart = c.clampStart;
  span.offsetClampEnd = c.clampEnd;
  span.zStepX = c.stepX;
  span.zStep32 = c.stepX * 32;
  // The buffer starts at the farthest value for the function, so a stepped depth inside the range
  // passes.
  const uint16_t initial = c.function == GL_LESS ? 0xFFFF : 0x0000;
  for (int i = 0; i < c.length; ++i) s.depth[i] = initial;
  runStage(s, __glDepthTestSpanOffset, __glDepthTestSpanOffsetMasked, masked);
  for (int i = 0; i < c.length; ++i) {
    bool held;
    const uint32_t z = expectedOffsetZ(c, i, &held);
    // Held at the far end with GL_LESS, or at 0 with GL_GREATER: never passes.
    const bool never = held && ((c.function == GL_LESS && z != 0) || (c.function == GL_GREATER && z == 0));
    const bool pass = !never && (c.function == GL_LESS ? z < initial : z > initial);
    // The mask is read whatever the stage returned. In EntersInsideGroup all 70 fragments pass, so
    // the plain form has to write its mask even then.
    EXPECT_EQ(pass, s.alive(i)) << i;
    EXPECT_EQ(pass ? z : initial, s.depth[i]) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OffsetDepth,
    ::testing::Combine(
        ::testing::Values(
            // Above the maximum over the whole span: nothing passes GL_LESS.
            OffsetCase{"AboveMaximum", 4.3e9f, -3.0f, 100.0f, 0, 0xFFFF0000u, 0x10000, GL_LESS, 40},
            // Rising into the range at fragment 13, inside the first group.
            OffsetCase{"EntersInsideGroup", -1.3e6f, 60.0f, 48.0f, 0, 0xFFFF0000u, 0x1A000, GL_LESS, 70},
            // Falling from above: held at the maximum, which GL_GREATER may pass.
            OffsetCase{"FallsIntoRange", 4.3e9f, 80.0f, 41.0f, 0xFFFF0000u, 0, -0x30000, GL_GREATER, 50},
            // Inside from the start, leaving at fragment 37.
            OffsetCase{"LeavesPartWay", 1.0e8f, 37.0f, 300.0f, 0, 0xFFFF0000u, 0x150000, GL_LESS, 64}),
        ::testing::Bool()),
    [](const auto& info) {
      // Yields names such as LeavesPartWayMasked. Googletest requires them to be unique and free
      // of spaces.
      return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "Masked" : "Plain");
    });

}  // namespace
