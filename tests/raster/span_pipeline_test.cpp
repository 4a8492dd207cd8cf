// The span procedures, the window clip and stipple stages, shading, the span
// picker's lists, and whole spans run into the colour buffer.
#include <string>

#include "tests/raster/span_rig.h"

namespace {

using spanrig::SpanRig;

// Stages that log their calls and answer what the case says.
std::string trace;
uint8_t answer[8];
// The template index gives each list slot a function of its own, logged as a capital letter. A
// nonzero answer reports that fragments were masked; 2 also sets allRejected, which says that no
// fragment is left.
template <int I>
uint8_t plainStage(RenderContext* ctx) {
  trace += static_cast<char>('A' + I);
  if (answer[I] == 2) ctx->span.allRejected = 1;
  return answer[I] != 0;
}
// Lower-case letters mark the masked form. Its true result means that the span is finished, not
// that it masked something, so only answer 3 returns true here.
template <int I>
uint8_t maskedStage(RenderContext*) {
  trace += static_cast<char>('a' + I);
  return answer[I] == 3;
}

struct RunnerCase {
  const char* name;
  uint8_t answers[4];  // 0 false, 1 true, 2 true and all rejected, 3 masked form ends the span
  const char* expected;
};

class SpanRunner : public ::testing::TestWithParam<RunnerCase> {};

TEST_P(SpanRunner, SwitchesToTheMaskedListAtTheFirstStageThatMasks) {
  SpanRig s;
  RenderContext* ctx = s.ctx();
  SpanPipeline& p = ctx->spanPipeline;
  p.stages[0] = plainStage<0>, p.stages[1] = plainStage<1>, p.stages[2] = plainStage<2>, p.stages[3] = plainStage<3>;
  p.maskedStages[0] = maskedStage<0>, p.maskedStages[1] = maskedStage<1>;
  p.maskedStages[2] = maskedStage<2>, p.maskedStages[3] = maskedStage<3>;
  p.stageCount = p.splitIndex = 4;
  std::copy(GetParam().answers, GetParam().answers + 4, answer);
  s.setSpan(0, 10);
  // __glProcessSpan has to clear this itself: if it stayed set, the case SecondMasks would end
  // after B instead of going on with c and d.
  ctx->span.allRejected = 1;  // left over from an earlier span
  trace.clear();
  __glProcessSpan(ctx);
  EXPECT_EQ(GetParam().expected, trace);
}

// In MaskedFormEnds A masks, so the runner goes on at b, not B; c then ends the span and d is not
// called. In LastMasks no stage follows D, so no lower-case letter appears.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpanRunner,
    ::testing::Values(RunnerCase{"NothingMasks", {0, 0, 0, 0}, "ABCD"},
                      RunnerCase{"SecondMasks", {0, 1, 0, 0}, "ABcd"},
                      RunnerCase{"FirstMasksAll", {2, 0, 0, 0}, "A"},
                      RunnerCase{"MaskedFormEnds", {1, 0, 3, 0}, "Abc"},
                      RunnerCase{"LastMasks", {0, 0, 0, 1}, "ABCD"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SpanRunner, RefusesEmptySpans) {
  SpanRig s;
  s.pickWith(rasterkey::kRGBA);
  s.setSpan(0, 0);
  s.run();
  s.setSpan(0, -5);
  s.run();
  for (int x = 0; x < 80; ++x) EXPECT_FALSE(s.written(x));
}

// deadLeading counts the fragments at the span's start that must be masked off; newLength still
// counts from that start.
struct ClipCase {
  int x, length;
  uint8_t result, rejected;
  int newLength;
  int deadLeading;  // -1: mask words not written
};

class ClipSpan : public ::testing::TestWithParam<ClipCase> {};

TEST_P(ClipSpan, CutsTheSpanToTheClipBoxInX) {
  SpanRig s;
  s.r.setClipBox(10, 0, 50, 3);
  const ClipCase c = GetParam();
  s.setSpan(c.x, c.length);
  // A recognisable old pattern lets the test tell mask words left alone from words written as all
  // alive.
  for (int w = 0; w < kSpanMaskWords; ++w) s.span().maskWords[w] = 0x12345678u;
  s.span().allRejected = 0;
  EXPECT_EQ(c.result, __glClipSpan(s.ctx()));
  EXPECT_EQ(c.rejected, s.span().allRejected);
  EXPECT_EQ(c.newLength, s.span().length);
  if (c.deadLeading < 0) {
    EXPECT_EQ(0x12345678u, s.span().maskWords[0]);
  } else {
    for (int i = 0; i < c.newLength; ++i) EXPECT_EQ(i >= c.deadLeading, s.alive(i)) << i;
  }
}

// The box covers columns 10 to 49. A cut on the right only shortens: 20 + 40 ends at 60, 10 too
// far, leaving 30. A cut on the left masks instead: from 4, the first 6 fragments are dead and the
// length stays 20. The start at -40 kills 50 fragments, the whole first word and 18 bits of the
// second. A rejected span keeps its length.
INSTANTIATE_TEST_SUITE_P(Cases, ClipSpan,
                         ::testing::Values(ClipCase{10, 40, 0, 0, 40, -1},  // exactly the box
                                           ClipCase{20, 40, 0, 0, 30, -1},  // right edge only
                                           ClipCase{4, 20, 1, 0, 20, 6},    // left edge
                                           ClipCase{-40, 60, 1, 0, 60, 50},  // from left of the bias, 2 words
                                           ClipCase{0, 70, 1, 0, 50, 10},   // both edges
                                           ClipCase{0, 10, 1, 1, 10, -1},   // ends at x0
                                           ClipCase{50, 10, 1, 1, 10, -1}));  // starts at x1

class Stipple : public ::testing::TestWithParam<bool /*masked*/> {};

TEST_P(Stipple, MasksByTheRowPatternRotatedToTheFirstColumn) {
  const bool masked = GetParam();
  SpanRig s;
  RenderContext* ctx = s.ctx();
  for (int row = 0; row < 32; ++row) {
    uint8_t* b = ctx->polygonStipple.stipple + 4 * row;
    // The first byte differs per row, so picking a wrong row shows. Conversion puts byte 0 in the
    // top bits: row 5 holds 0x85, 0x0F, 0xF0, 0x01, hence 0x850FF001.
    b[0] = static_cast<uint8_t>(0x80 | row), b[1] = 0x0F, b[2] = 0xF0, b[3] = 0x01;
  }
  __glConvertPolygonStipple(ctx);
  EXPECT_EQ(0x850FF001u, ctx->spanPipeline.stipple[5]);
  // The starts cover no rotation, the largest one (31), the wrap at 32 and a negative column: -7 &
  // 31 is 25, so fragment 0 takes pattern column 25.
  for (int x : {0, 3, 31, 32, 45, -7}) {
    s.setSpan(x, 70);
    SpanState& span = s.span();
    span.y = rig::kBias + 5;
    // The masked form gets words with the last bit off and must keep those fragments dead. The
    // plain form gets zeros, so it must write its words rather than combine with them.
    for (int w = 0; w < 3; ++w) span.maskWords[w] = masked ? 0xFFFFFFFEu : 0;
    const uint8_t result = masked ? __glStippleSpanMasked(ctx) : __glStippleSpan(ctx);
    // Both forms change the mask, yet only the plain one reports it; a true result from the masked
    // form would end the span.
    EXPECT_EQ(masked ? 0 : 1, result);
    for (int i = 0; i < 70; ++i) {
      const int column = (x + i) & 31;
      const bool on = (0x850FF001u >> (31 - column)) & 1;
      const bool kept = !masked || (i & 31) != 31;
      EXPECT_EQ(on && kept, s.alive(i)) << "x " << x << " fragment " << i;
    }
  }
}

TEST_P(Stipple, AnEmptyRowRejectsTheWholeSpan) {
  SpanRig s;
  RenderContext* ctx = s.ctx();
  for (int i = 0; i < 128; ++i) ctx->polygonStipple.stipple[i] = 0xFF;
  ctx->polygonStipple.stipple[4 * 7 + 0] = ctx->polygonStipple.stipple[4 * 7 + 1] = 0;
  ctx->polygonStipple.stipple[4 * 7 + 2] = ctx->polygonStipple.stipple[4 * 7 + 3] = 0;
  __glConvertPolygonStipple(ctx);
  s.setSpan(0, 20);
  s.span().y = rig::kBias + 7;
  s.span().allRejected = 0;
  // With no fragment left both forms return 1. The plain one needs allRejected beside it to end
  // the span, as 1 alone only switches to the masked list.
  EXPECT_EQ(1, GetParam() ? __glStippleSpanMasked(ctx) : __glStippleSpan(ctx));
  EXPECT_EQ(1, s.span().allRejected);
  // A top-down drawable counts the stipple row from the bottom of the window.
  ctx->topDown = 1;
  s.span().y = rig::kBias + ctx->drawableHeight - 1 - 7;
  s.span().allRejected = 0;
  EXPECT_EQ(1, GetParam() ? __glStippleSpanMasked(ctx) : __glStippleSpan(ctx));
  EXPECT_EQ(1, s.span().allRejected);
  // Rows below the window bias still land inside the pattern.
  ctx->topDown = 0;
  s.span().y = -25;  // -25 mod 32 = 7
  s.span().allRejected = 0;
  EXPECT_EQ(1, GetParam() ? __glStippleSpanMasked(ctx) : __glStippleSpan(ctx));
  EXPECT_EQ(1, s.span().allRejected);
}

INSTANTIATE_TEST_SUITE_P(Forms, Stipple, ::testing::Bool());

TEST(Shading, SmoothColoursAreRunningFloatSums) {
  SpanRig s;
  s.setSpan(0, 40);
  SpanState& span = s.span();
  span.color[0] = 10.0f, span.color[1] = 0.1f, span.color[2] = 200.0f, span.color[3] = 7.0f;
  span.colorStepX[0] = 0.3f, span.colorStepX[1] = 0.7f, span.colorStepX[2] = -1.1f, span.colorStepX[3] = 0.01f;
  EXPECT_EQ(0, __glShadeSpanRGBA(s.ctx()));
  // Expected values come from the same repeated addition, because start + i * step can round
  // differently and EXPECT_EQ compares exactly. The sums start from span.color after the call, so
  // shading must leave it unchanged.
  float c[4] = {span.color[0], span.color[1], span.color[2], span.color[3]};
  for (int i = 0; i < 40; ++i) {
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(c[k], span.fragmentColors[i][k]) << i;
      c[k] += span.colorStepX[k];
    }
  }
  EXPECT_EQ(0, __glFlatSpanCI(s.ctx()));
  for (int i = 0; i < 40; ++i) EXPECT_EQ(10.0f, span.fragmentColors[i][0]);
  EXPECT_EQ(0, __glShadeSpanCI(s.ctx()));
  EXPECT_EQ(10.0f + 0.3f, span.fragmentColors[1][0]);
}

// A texture procedure that records where it was sampled.
float sampled[64][3];
int samples;
// Writes the next free row of sampled, which holds 64, so a test resets samples before each span.
// The 99 in color[1] shows later that the procedure was given the fragment's own colour.
void recordTexture(RenderContext*, float* color, float s, float t, float rho) {
  sampled[samples][0] = s, sampled[samples][1] = t, sampled[samples][2] = rho;
  ++samples;
  color[1] = 99.0f;
}

TEST(Texture, DividesByQAndStepsEveryFragmentButSamplesOnlyLiveOnes) {
  SpanRig s;
  RenderContext* ctx = s.ctx();
  ctx->textureProc = recordTexture;
  s.setSpan(0, 6);
  SpanState& span = s.span();
  // Entry 2 is the divisor q, and entry 3 becomes rho after the same division.
  const float start[4] = {1.0f, 2.0f, 2.0f, 4.0f}, step[4] = {0.5f, 0.25f, 0.5f, 1.0f};
  for (int k = 0; k < 4; ++k) span.texture[k] = start[k], span.textureStepX[k] = step[k];
  span.maskWords[0] = 0xA8000000u;  // fragments 0, 2, 4
  samples = 0;
  EXPECT_EQ(0, __glTextureSpanMasked(ctx));
  ASSERT_EQ(3, samples);
  for (int n = 0; n < 3; ++n) {
    // Dead fragments 1 and 3 must still advance the steps. The second sample is fragment 2, with q
    // = 3 and s = 2/3; stepping on live fragments alone would give 1.5/2.5 = 0.6.
    const float i = 2.0f * n;
    const float q = 2.0f + 0.5f * i;
    EXPECT_FLOAT_EQ((1.0f + 0.5f * i) / q, sampled[n][0]);
    EXPECT_FLOAT_EQ((2.0f + 0.25f * i) / q, sampled[n][1]);
    EXPECT_FLOAT_EQ((4.0f + i) / q, sampled[n][2]);
  }
  samples = 0;
  // The mask words are still set, and the plain form has to ignore them: six samples, not three.
  EXPECT_EQ(0, __glTextureSpan(ctx));
  EXPECT_EQ(6, samples);
  EXPECT_EQ(99.0f, span.fragmentColors[5][1]);
}

// The lists the picker assembles, as names.
std::string stageNames(const SpanPipeline& p, bool masked) {
  struct Named {
    SpanStage stage;
    const char* name;
  };
  const Named names[] = {
      {__glClipSpan, "clip"},          {__glStippleSpan, "stipple"},      {__glStippleSpanMasked, "stipple"},
      {__glStencilTestSpan, "stencil"}, {__glStencilTestSpanMasked, "stencil"},
      {__glStencilPassSpan, "pass"},    {__glStencilPassSpanMasked, "pass"},
      {__glDepthTestSpan, "depth"},     {__glDepthTestSpanMasked, "depth"},
      {__glDepthTestSpanOffset, "depthOffset"}, {__glDepthTestSpanOffsetMasked, "depthOffset"},
      {__glDepthStencilTestSpan, "depthStencil"}, {__glDepthStencilTestSpanMasked, "depthStencil"},
      {__glDepthStencilTestSpanOffset, "depthStencilOffset"},
      {__glDepthStencilTestSpanOffsetMasked, "depthStencilOffset"},
      {__glFlatSpanRGBA, "flat"},       {__glShadeSpanRGBA, "smooth"},    {__glFlatSpanCI, "flatCI"},
      {__glShadeSpanCI, "smoothCI"},    {__glTextureSpan, "texture"},     {__glTextureSpanMasked, "texture"},
      {__glAlphaTestSpan, "alpha"},     {__glAlphaTestSpanMasked, "alpha"},
      {__glIndexTestSpan, "index"},     {__glIndexTestSpanMasked, "index"},
  };
  std::string out;
  for (int i = 0; i < p.stageCount; ++i) {
    const SpanStage st = masked ? p.maskedStages[i] : p.stages[i];
    const char* name = "store";
    for (const Named& n : names)
      if (n.stage == st) name = n.name;
    // Slot 0 of the masked list is never reached, since the runner changes lists after a stage has
    // run and goes on at the next slot. Where the plain list starts with the clip stage, the slot
    // reads "-" whatever it holds.
    if (masked && i == 0 && p.stages[0] == __glClipSpan) name = "-";
    out += (out.empty() ? "" : " ") + std::string(name);
  }
  return out;
}

struct PickCase {
  const char* name;
  uint32_t key;
  bool viewportInWindow;
  const char* plain;
  const char* masked;
};

class SpanPicker : public ::testing::TestWithParam<PickCase> {};

TEST_P(SpanPicker, BuildsTheListsInPipelineOrder) {
  SpanRig s;
  const PickCase c = GetParam();
  s.ctx()->viewportInWindow = c.viewportInWindow;
  s.pickWith(c.key);
  const SpanPipeline& p = s.ctx()->spanPipeline;
  EXPECT_EQ(c.plain, stageNames(p, false));
  EXPECT_EQ(c.masked, stageNames(p, true));
  EXPECT_EQ(p.stageCount, p.splitIndex);
  EXPECT_EQ(&__glProcessSpan, p.spanProc);
  EXPECT_EQ(s.r.front()->spanStore, p.stages[p.stageCount - 1]);
  EXPECT_EQ(s.r.front()->maskedSpanStore, p.maskedStages[p.stageCount - 1]);
}

using namespace rasterkey;
// Depth runs before shading unless an alpha or index test can still drop fragments; then it moves
// behind that test, so a dropped fragment writes no depth. Stencil with depth uses a depth stage
// that also handles stencil, while stencil alone is followed by "pass". Without kRGBA the
// colour-index shaders are chosen, and a viewport not inside the window puts "clip" in front.
INSTANTIATE_TEST_SUITE_P(
    Keys, SpanPicker,
    ::testing::Values(
        PickCase{"Flat", kRGBA, true, "flat store", "flat store"},
        PickCase{"ClipAndStipple", kRGBA | kInterpolatedColor | kPolygonStipple, false, "clip stipple smooth store",
                 "- stipple smooth store"},
        PickCase{"EarlyDepth", kRGBA | kDepthValues | kTexture, true, "depth flat texture store",
                 "depth flat texture store"},
        PickCase{"EarlyStencilDepthOffset", kRGBA | kStencilTest | kDepthValues | kPolygonOffset, true,
                 "stencil depthStencilOffset flat store", "stencil depthStencilOffset flat store"},
        PickCase{"StencilWithoutDepth", kStencilTest, true, "stencil pass flatCI store", "stencil pass flatCI store"},
        PickCase{"LateAfterAlpha", kRGBA | kAlphaTest | kDepthValues | kPolygonOffset, true,
                 "flat alpha depthOffset store", "flat alpha depthOffset store"},
        PickCase{"LateAfterIndex", kIndexTest | kStencilTest | kDepthValues | kInterpolatedColor, true,
                 "smoothCI index stencil depthStencil store", "smoothCI index stencil depthStencil store"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SpanPicker, DepthFunctionNeverEmptiesTheSpanProcedureUnlessStencilRuns) {
  SpanRig s;
  s.ctx()->depthBuffer.effectiveFunction = GL_NEVER;
  s.pickWith(kRGBA | kDepthValues);
  // No fragment can pass, so the picker installs __glNop in place of the runner. The cast only
  // gives it the pointer type of spanProc for the comparison.
  EXPECT_EQ(reinterpret_cast<void (*)(RenderContext*)>(__glNop), s.ctx()->spanPipeline.spanProc);
  s.pickWith(kRGBA | kAlphaTest | kDepthValues);
  EXPECT_EQ(reinterpret_cast<void (*)(RenderContext*)>(__glNop), s.ctx()->spanPipeline.spanProc);
  // With stencil the stencil-fail and depth-fail operations must still run.
  s.pickWith(kRGBA | kStencilTest | kDepthValues);
  EXPECT_EQ(&__glProcessSpan, s.ctx()->spanPipeline.spanProc);
}

uint8_t fogPlain(RenderContext*) { return 0; }
uint8_t fogMasked(RenderContext*) { return 0; }
uint8_t fogNicestPlain(RenderContext*) { return 0; }
uint8_t fogNicestMasked(RenderContext*) { return 0; }

TEST(SpanPicker, TakesFogFromItsProviderByTheHint) {
  SpanRig s;
  RenderContext* ctx = s.ctx();
  ctx->spanStageSources.fog[0] = fogPlain, ctx->spanStageSources.fog[1] = fogMasked;
  ctx->spanStageSources.fogPerPixel[0] = fogNicestPlain, ctx->spanStageSources.fogPerPixel[1] = fogNicestMasked;
  ctx->hints.fog = GL_DONT_CARE;
  // The expected order is flat, fog, alpha, so fog sits in slot 1 under either hint. In the source
  // pairs, index 0 is the plain form and index 1 the masked one.
  s.pickWith(kRGBA | kFragmentFog | kAlphaTest);
  EXPECT_EQ(&fogPlain, ctx->spanPipeline.stages[1]);
  EXPECT_EQ(&fogMasked, ctx->spanPipeline.maskedStages[1]);
  EXPECT_EQ(&__glAlphaTestSpan, ctx->spanPipeline.stages[2]);
  ctx->hints.fog = GL_NICEST;
  s.pickWith(kRGBA | kFragmentFog);
  EXPECT_EQ(&fogNicestPlain, ctx->spanPipeline.stages[1]);
  EXPECT_EQ(&fogNicestMasked, ctx->spanPipeline.maskedStages[1]);
}

// Whole spans: depth-tested into the colour buffer.
class WholeSpan : public ::testing::TestWithParam<bool /*stipple first*/> {};

TEST_P(WholeSpan, WritesExactlyTheFragmentsThatPassAndTheirDepth) {
  SpanRig s;
  RenderContext* ctx = s.ctx();
  const bool stipple = GetParam();
  for (int i = 0; i < 128; ++i) ctx->polygonStipple.stipple[i] = 0xFF;
  // Clearing the top bit turns off one column in 32, so with stipple the fragments 0, 32 and 64
  // are lost.
  ctx->polygonStipple.stipple[4 * 1 + 0] = 0x7F;  // column 0 of row 1 off
  __glConvertPolygonStipple(ctx);
  s.pickWith(kRGBA | kDepthValues | (stipple ? kPolygonStipple : 0));
  s.setSpan(0, 70);
  for (int i = 0; i < 80; ++i) s.depth[i] = (i % 3 == 0) ? 0x0000 : 0x8000;
  s.span().z = 0x40000000u;  // 0x4000 after the shift
  s.run();
  for (int i = 0; i < 80; ++i) {
    const bool pass = i < 70 && i % 3 != 0 && !(stipple && (i & 31) == 0);
    EXPECT_EQ(pass, s.written(i)) << i;
    // A fragment that fails keeps the stored depth. Fragment 32 shows the order of the stages: 32
    // % 3 is 2, so it would pass the depth test, but with stipple on it must leave 0x8000 in
    // place.
    EXPECT_EQ(pass ? 0x4000 : (i % 3 == 0 ? 0 : 0x8000), s.depth[i]) << i;
  }
  EXPECT_TRUE(s.r.drawable.guardsIntact());
}

INSTANTIATE_TEST_SUITE_P(Forms, WholeSpan, ::testing::Bool());

TEST(WholeSpan, UsesAllMaskWordsOfTheLongestSpanAndRunsLongerOnesInPieces) {
  // 2048 fragments fill 64 mask words of 32, 2049 leaves one fragment for a second piece, and 4100
  // is two full pieces plus 4.
  for (const int length : {2048, 2049, 4100}) {
    SpanRig s(4200);
    s.depth.assign(4200 + 2200, 0x8000);
    s.pickWith(kRGBA | kInterpolatedColor | kDepthValues);
    s.setSpan(0, length, 0.0f);
    SpanState& span = s.span();
    span.color[2] = 255.0f;
    // 1/32 is exact in binary, so the sums carry no rounding error however the span is divided.
    // The full blue keeps a pixel nonzero where red is still 0.
    span.colorStepX[0] = 1.0f / 32.0f;
    span.z = 0x10000000u;
    span.zStepX = 0x100;  // below one step after the shift: only the groups move depth
    span.zStep32 = 0x2000;
    // Every 64th fragment is behind what is stored, so each mask word is used.
    for (int i = 0; i < length; i += 64) s.depth[i] = 0;
    s.run();
    float red = 0.0f;
    for (int i = 0; i < 4200; ++i) {
      const bool inside = i < length;
      const bool pass = inside && i % 64 != 0;
      EXPECT_EQ(pass, s.written(i)) << length << " " << i;
      if (pass) {
        EXPECT_EQ(static_cast<uint32_t>(red + 0.5f), (s.r.pixel(i, spanrig::SpanRig::kRow) >> 16) & 0xFF) << i;
        // Each group of 32 adds 0x2000, so eight groups make one depth step: fragment 256 has
        // 0x10010000, stored as 0x1001. Within a group the steps reach at most 31 * 0x100 =
        // 0x1F00, which does not carry into the upper half.
        const uint32_t zg = 0x10000000u + static_cast<uint32_t>(i >> 5) * 0x2000u;
        EXPECT_EQ(zg >> 16, s.depth[i]) << i;
      }
      // This stands outside the test for pass because rejected fragments advance the colour too.
      red += 1.0f / 32.0f;
      if (HasFailure()) return;
    }
    // The span's start values are as they were.
    EXPECT_EQ(length, span.length);
    EXPECT_EQ(rig::kBias, span.x);
    EXPECT_EQ(0.0f, span.color[0]);
    EXPECT_EQ(0x10000000u, span.z);
    EXPECT_TRUE(s.r.drawable.guardsIntact());
  }
}

TEST(FrontAndBack, WritesBothBuffersOrNeither) {
  SpanRig s(80, true);
  RenderContext* ctx = s.ctx();
  ctx->drawBuffer = s.r.back();
  ctx->drawToBothBuffers = 1;
  s.pickWith(kRGBA | kDepthValues);
  const SpanPipeline& p = ctx->spanPipeline;
  EXPECT_EQ(&__glProcessSpanFrontAndBack, p.spanProc);
  // Depth and flat come before the split and run once for both buffers; the store after it runs
  // per buffer. A second depth run would compare the span with the depth it had just written.
  EXPECT_EQ(2, p.splitIndex);
  EXPECT_EQ(3, p.stageCount);
  s.setSpan(0, 40, 200.0f);
  for (int i = 0; i < 80; ++i) s.depth[i] = i < 10 ? 0 : 0x8000;
  s.run();
  for (int i = 0; i < 80; ++i) {
    const bool pass = i >= 10 && i < 40;
    EXPECT_EQ(pass, s.written(i, false)) << i;
    EXPECT_EQ(pass, s.written(i, true)) << i;
    EXPECT_EQ(s.r.pixel(i, 1, false), s.r.pixel(i, 1, true)) << i;
  }
  EXPECT_EQ(s.r.back(), ctx->span.currentColorBuffer);
  // A span the depth test rejects whole writes neither buffer.
  s.setSpan(50, 10, 100.0f);
  for (int i = 50; i < 60; ++i) s.depth[i] = 0;
  s.run();
  for (int i = 50; i < 60; ++i) EXPECT_FALSE(s.written(i, false) || s.written(i, true)) << i;
}

}  // namespace
