// Fog: the factor of each mode against its formula, the stepped and
// per-pixel span stages (plain and masked), the RGBA and colour-index blends,
// the picker's choices, and fogged triangles through validation and the real
// span pipeline.
#include "raster/fog.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

#include "geometry/geometry_procs.h"
#include "tests/raster/span_rig.h"
#include "tests/raster/triangle_rig.h"

namespace {

using spanrig::SpanRig;

constexpr double kE = 2.718281828459045;

// The fabs makes both signs of z give the same factor. For density 0.5 and z -2 the exponent is -1
// and the result about 0.368.
double expFactor(double density, double z) { return std::pow(kE, -(density * std::fabs(z))); }
// No fabs is needed, because squaring drops the sign of z. Density 0.15 at z 6 or -6 gives the
// exponent -0.81 and a factor of about 0.445.
double exp2Factor(double density, double z) { return std::pow(kE, -(density * density * z * z)); }
// A negative zero passes through unchanged, since -0 < 0 is false.
double clamp01(double f) { return f < 0 ? 0 : f > 1 ? 1 : f; }

// The record is zeroed apart from eye z and w, so a fog procedure under test can depend on nothing
// else in the vertex. The procedure is called directly, without the picker having to choose it
// first.
float vertexFactor(RenderContext* ctx, float (*proc)(RenderContext*, VertexRecord*), float eyeZ) {
  VertexRecord v{};
  v.eye[2] = eyeZ;
  v.eye[3] = 1.0f;
  return proc(ctx, &v);
}

// Tests go on to call glHint, glFogi and the like after this, and GL accepts those only outside
// glBegin/glEnd, so the begin mode is put back to outside once validation has run.
void validate(RenderContext* ctx) {
  ctx->pick.callValidate(ctx);
  __glBeginMode = kBeginOutside;
}

TEST(FogFactor, ExpAndExp2FollowTheirFormulasAtEitherSignOfZ) {
  SpanRig s;
  RenderContext* ctx = s.ctx();
  glFogf(GL_FOG_DENSITY, 0.35f);
  for (GLenum mode : {GL_EXP, GL_EXP2}) {
    glFogi(GL_FOG_MODE, static_cast<GLint>(mode));
    for (float z : {0.0f, 0.5f, 1.0f, 2.75f, 7.0f, 40.0f}) {
      const double want = mode == GL_EXP ? expFactor(0.35f, z) : exp2Factor(0.35f, z);
      // The expectation is worked out in double. At z 40 in GL_EXP2 the exponent is -(0.35 * 40)^2
      // = -196, which is far below what a float can hold, so a float result of 0 still lies within
      // the tolerance.
      EXPECT_NEAR(want, vertexFactor(ctx, __glFogVertexFactor, -z), 1e-6) << mode << " z " << z;
      // Exact equality is right here: the two calls differ in the sign of z alone, so they must
      // follow the same arithmetic.
      EXPECT_EQ(vertexFactor(ctx, __glFogVertexFactor, -z), vertexFactor(ctx, __glFogVertexFactor, z));
    }
  }
  // Density 0 leaves every distance unfogged.
  glFogf(GL_FOG_DENSITY, 0.0f);
  // The exponent is zero whatever the distance, and e to the power 0 is exactly 1, so no tolerance
  // is needed.
  EXPECT_EQ(1.0f, vertexFactor(ctx, __glFogVertexFactor, -123.0f));
}

TEST(FogFactor, LinearClampsAtBothEndsAndKeepsMinusZero) {
  SpanRig s;
  RenderContext* ctx = s.ctx();
  glFogi(GL_FOG_MODE, GL_LINEAR);
  glFogf(GL_FOG_START, 2.0f);
  glFogf(GL_FOG_END, 10.0f);
  // The general procedure must agree with the linear one when the mode is GL_LINEAR. With start 2
  // and end 10 the factor is (10 - |z|) / 8, so |z| = 4 gives 0.75 and |z| = 8 gives 0.25.
  // Unclamped, |z| = 1 would give 1.125 and |z| = 12 would give -0.25.
  for (auto proc : {__glFogVertexFactorLinear, __glFogVertexFactor}) {
    EXPECT_FLOAT_EQ(0.75f, vertexFactor(ctx, proc, -4.0f));
    EXPECT_FLOAT_EQ(0.75f, vertexFactor(ctx, proc, 4.0f));
    EXPECT_FLOAT_EQ(0.25f, vertexFactor(ctx, proc, -8.0f));
    EXPECT_EQ(1.0f, vertexFactor(ctx, proc, -1.0f));   // nearer than start: above 1
    EXPECT_EQ(0.0f, vertexFactor(ctx, proc, -12.0f));  // beyond the end: negative
    // EXPECT_EQ treats 0 and -0 as equal, so the sign bit is checked separately: a clamped
    // negative factor must become plain +0.
    EXPECT_FALSE(std::signbit(vertexFactor(ctx, proc, -12.0f)));
  }
  // A reversed range gives a negative scale; at the end the product is -0,
  // which the clamp lets through as it is.
  glFogf(GL_FOG_START, 5.0f);
  glFogf(GL_FOG_END, 1.0f);
  // The scale is 1 / (1 - 5) = -0.25 and the distance left to the end is 1 - 1 = 0, so the product
  // 0 * -0.25 is -0. A clamp that tests for less than zero does not replace it.
  const float minusZero = vertexFactor(ctx, __glFogVertexFactorLinear, -1.0f);
  EXPECT_EQ(0.0f, minusZero);
  EXPECT_TRUE(std::signbit(minusZero));
  EXPECT_TRUE(std::signbit(vertexFactor(ctx, __glFogVertexFactor, 1.0f)));
  // start = end: the scale is 0 and every factor 0.
  glFogf(GL_FOG_START, 3.0f);
  glFogf(GL_FOG_END, 3.0f);
  // Nearer than the end the product is 2.5 * 0 = 0. At -30 it is -27 * 0 = -0, which EXPECT_EQ
  // also accepts as 0.
  EXPECT_EQ(0.0f, vertexFactor(ctx, __glFogVertexFactorLinear, -0.5f));
  EXPECT_EQ(0.0f, vertexFactor(ctx, __glFogVertexFactorLinear, -30.0f));
}

// Blend expectation for one RGBA fragment.
void expectFogged(const float* got, const float* in, const float* fog, double f, const char* what, int i) {
  // The tolerance leaves room for rounding in the stepped factor: an error of 1e-5 moves a channel
  // of 200 blended towards 51 by about 0.0015. Alpha takes no part in the blend, so it is compared
  // exactly.
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(f * in[c] + (1 - f) * fog[c], got[c], 2e-3) << what << " " << i << "/" << c;
  EXPECT_EQ(in[3], got[3]) << what << " " << i;
}

struct StageRig : SpanRig {
  // Fragments 0 to 31 fall in the first mask word and 32 to 44 in the second, so a stage has to
  // carry its stepping across the word boundary.
  static constexpr int kLength = 45;  // more than one mask word
  // The four values differ, so a swapped channel or a blended alpha shows up in the comparison.
  static constexpr float kIn[4] = {200, 100, 50, 77};
  // The base class is built first, so its context is there for glFogfv and setSpan to work on.
  StageRig() {
    glFogfv(GL_FOG_COLOR, std::array<float, 4>{0.2f, 0.4f, 0.6f, 0.8f}.data());
    setSpan(0, kLength);
  }
  // The stages blend in place, so the colours have to be refilled before each run; otherwise the
  // second stage would fog already fogged values.
  void fill() {
    for (int i = 0; i < kLength; ++i) std::memcpy(span().fragmentColors[i], kIn, sizeof kIn);
  }
  // Every third fragment and the whole second word's first half dead.
  void mask() {
    // Both words are cleared and then the live bits set. Fragment 0 is the top bit of a word, so
    // fragment 34 sets 0x20000000 in word 1, were it not in the dead run from 32 to 39. The live
    // fragments of word 1 are 40, 41, 43 and 44, which come out right only if the factor is
    // stepped over the dead ones too.
    uint32_t* w = span().maskWords;
    w[0] = w[1] = 0;
    for (int i = 0; i < kLength; ++i)
      if (i % 3 != 0 && !(i >= 32 && i < 40)) w[i >> 5] |= 0x80000000u >> (i & 31);
  }
};

TEST(FogStages, SteppedStageClampsEachFragmentsFactorButStepsUnclamped) {
  StageRig s;
  RenderContext* ctx = s.ctx();
  const float* fog = ctx->fog.color;
  // Fog colours are held on the 0 to 255 scale of the fragment colours: 0.2 * 255 = 51.
  EXPECT_FLOAT_EQ(51.0f, fog[0]);
  // The factor is -0.03 at fragment 10, 0.007 at fragment 11 and 1.006 at fragment 38, so the span
  // begins in full fog and ends with none. A stage that clamped the running value itself would
  // leave 0 at fragment 1 instead of 11 and fail the comparison.
  s.span().fog = -0.4f;
  s.span().fogStepX = 0.037f;
  s.fill();
  // The plain stage has no business with the mask, so the word must read the same before and after
  // the call.
  const uint32_t maskBefore = s.span().maskWords[0];
  EXPECT_EQ(0, __glFogSpan(ctx));
  EXPECT_EQ(maskBefore, s.span().maskWords[0]);
  float v = -0.4f;
  for (int i = 0; i < StageRig::kLength; ++i, v += 0.037f) {
    expectFogged(s.span().fragmentColors[i], StageRig::kIn, fog, clamp01(v), "plain", i);
  }
  EXPECT_EQ(-0.4f, s.span().fog);  // the start value is the rasteriser's

  // The start factor is not set again: the masked run begins at -0.4 because the plain stage left
  // the span's own value alone.
  s.fill();
  s.mask();
  EXPECT_EQ(0, __glFogSpanMasked(ctx));
  v = -0.4f;
  // v advances on dead fragments as well, so the next live one is compared with the factor for its
  // position in the span and not for its rank among the live ones.
  for (int i = 0; i < StageRig::kLength; ++i, v += 0.037f) {
    const float* got = s.span().fragmentColors[i];
    if (s.alive(i)) {
      expectFogged(got, StageRig::kIn, fog, clamp01(v), "masked", i);
    } else {
      for (int c = 0; c < 4; ++c) EXPECT_EQ(StageRig::kIn[c], got[c]) << "dead " << i;
    }
  }
}

TEST(FogStages, PerPixelStagesComputeEachModeFromTheInterpolatedEyeZ) {
  StageRig s;
  RenderContext* ctx = s.ctx();
  const float* fog = ctx->fog.color;
  glFogf(GL_FOG_DENSITY, 0.3f);
  glFogf(GL_FOG_START, 0.5f);
  glFogf(GL_FOG_END, 4.0f);
  for (GLenum mode : {GL_EXP, GL_EXP2, GL_LINEAR}) {
    glFogi(GL_FOG_MODE, static_cast<GLint>(mode));
    // Eye z from -5 through 0 to positive values.
    s.span().fog = -5.0f;
    // For these stages the span's fog value carries eye z and not a factor. It reaches 0 at
    // fragment 20 and 6 at fragment 44. Multiples of 0.25 are exact in float, so the running sum
    // in the loops below has no rounding drift.
    s.span().fogStepX = 0.25f;
    // The linear case spells out (end - |z|) / (end - start) with 4 - 0.5 = 3.5. At z -5 it is -1
    // / 3.5, clamped to 0, and at z 0 it is 4 / 3.5, clamped to 1.
    auto want = [&](float z) {
      if (mode == GL_EXP) return expFactor(0.3f, z);
      if (mode == GL_EXP2) return exp2Factor(0.3f, z);
      return clamp01((4.0 - std::fabs(z)) / 3.5);
    };
    s.fill();
    EXPECT_EQ(0, __glFogSpanPerPixel(ctx));
    float z = -5.0f;
    for (int i = 0; i < StageRig::kLength; ++i, z += 0.25f) {
      expectFogged(s.span().fragmentColors[i], StageRig::kIn, fog, want(z), "per pixel", i);
    }
    s.fill();
    s.mask();
    EXPECT_EQ(0, __glFogSpanPerPixelMasked(ctx));
    z = -5.0f;
    for (int i = 0; i < StageRig::kLength; ++i, z += 0.25f) {
      const float* got = s.span().fragmentColors[i];
      if (s.alive(i)) {
        expectFogged(got, StageRig::kIn, fog, want(z), "per pixel masked", i);
      } else {
        for (int c = 0; c < 4; ++c) EXPECT_EQ(StageRig::kIn[c], got[c]) << "dead " << i;
      }
    }
  }
}

TEST(FogStages, StagesRunInsideThePickedPipelineAfterShading) {
  SpanRig s;
  RenderContext* ctx = s.ctx();
  glFogfv(GL_FOG_COLOR, std::array<float, 4>{0, 0, 1, 1}.data());
  ctx->hints.fog = GL_DONT_CARE;
  s.pickWith(rasterkey::kRGBA | rasterkey::kFragmentFog);
  // This has to be fatal, because stages[1] is read next and names the fog stage only when the
  // pipeline has these three stages.
  ASSERT_EQ(3, ctx->spanPipeline.stageCount);  // shade, fog, store
  EXPECT_EQ(__glFogSpan, ctx->spanPipeline.stages[1]);
  EXPECT_EQ(__glFogSpanMasked, ctx->spanPipeline.maskedStages[1]);
  // The span is red at full strength and the fog blue, so the two channels move in opposite
  // directions: at x 9 the factor is 0.1, which gives red 25.5 and blue 229.5.
  s.setSpan(0, 10, 255.0f);
  s.span().fog = 1.0f;
  s.span().fogStepX = -0.1f;
  s.run();
  const ColorBuffer* f = ctx->drawBuffer;
  for (int x = 0; x < 10; ++x) {
    const uint32_t p = s.r.pixel(x, SpanRig::kRow);
    const double k = clamp01(1.0 - 0.1 * x);
    // The shifts come from the draw buffer, so the check does not depend on its channel layout.
    // The tolerance admits rounding to either neighbouring integer.
    EXPECT_NEAR(255 * k, (p >> f->redShift) & 0xFF, 1.01) << x;
    EXPECT_NEAR(255 * (1 - k), (p >> f->blueShift) & 0xFF, 1.01) << x;
  }
  // The key stays the same and the hint alone changes, so the switch to the per-pixel stages is
  // the hint's doing. The pipeline has to be picked again before it shows.
  ctx->hints.fog = GL_NICEST;
  s.pickWith(rasterkey::kRGBA | rasterkey::kFragmentFog);
  EXPECT_EQ(__glFogSpanPerPixel, ctx->spanPipeline.stages[1]);
  EXPECT_EQ(__glFogSpanPerPixelMasked, ctx->spanPipeline.maskedStages[1]);
}

TEST(FogBlend, RGBAKeepsAlphaAndLeavesTheInputAlone) {
  SpanRig s;
  RenderContext* ctx = s.ctx();
  glFogfv(GL_FOG_COLOR, std::array<float, 4>{1, 0.5f, 0, 0.25f}.data());
  const float in[4] = {10, 20, 30, 40};
  // Starting from -1 makes a component that the blend fails to write stand out.
  float out[4] = {-1, -1, -1, -1};
  __glFogBlendColor(ctx, out, in, 0.25f);
  EXPECT_FLOAT_EQ(0.25f * 10 + 0.75f * 255, out[0]);
  EXPECT_FLOAT_EQ(0.25f * 20 + 0.75f * 127.5f, out[1]);
  EXPECT_FLOAT_EQ(0.25f * 30, out[2]);
  EXPECT_EQ(40.0f, out[3]);
  EXPECT_EQ(10.0f, in[0]);

  Fragment frag{rig::kBias, rig::kBias, 0, {10, 20, 30, 40}};
  glFogi(GL_FOG_MODE, GL_EXP);
  glFogf(GL_FOG_DENSITY, 0.5f);
  // The fragment's colour is replaced in place. The factor is e^-1, about 0.368, so red becomes
  // about 3.7 + 161.2 = 164.9, while blue, with a fog share of 0, is merely scaled down.
  __glFogColorAtDistance(ctx, &frag, -2.0f);
  const double f = expFactor(0.5, 2.0);
  EXPECT_NEAR(f * 10 + (1 - f) * 255, frag.color[0], 1e-3);
  EXPECT_NEAR(f * 30, frag.color[2], 1e-3);
  EXPECT_EQ(40.0f, frag.color[3]);
}

struct IndexRig {
  // The drawable is declared before the context because the context is built from it, and members
  // are destroyed in reverse order.
  fixture::MemoryDrawable drawable{fixture::indexModes(8), 48, 4};
  fixture::TestContext context{drawable};
  IndexRig() {
    // The context must be current before glFogi below, which acts on the current one.
    EXPECT_TRUE(context.makeCurrent());
    RenderContext* c = context.get();
    // The stages reach colours and mask through these span pointers, so they are aimed at the
    // context's own arrays before a test calls a stage directly.
    c->span.fragmentColors = c->spanColors;
    c->span.maskWords = c->spanMasks;
    glFogi(GL_FOG_INDEX, 300);  // 300 & 255
  }
  ~IndexRig() { context.release(); }
};

TEST(FogBlend, ColourIndexAddsTheFogIndexShareAndWritesOnlyTheIndex) {
  IndexRig r;
  RenderContext* ctx = r.context.get();
  ASSERT_EQ(44.0f, ctx->fog.index);
  const float in[4] = {10, 7, 7, 7};
  float out[4] = {-1, -2, -3, -4};
  __glFogBlendColor(ctx, out, in, 0.25f);
  // Unlike the RGBA blend, the incoming index is not scaled by the factor: 10 + 0.75 * 44 = 43.
  EXPECT_FLOAT_EQ(10 + 0.75f * 44, out[0]);
  EXPECT_EQ(-2.0f, out[1]);
  EXPECT_EQ(-3.0f, out[2]);
  EXPECT_EQ(-4.0f, out[3]);
  // No clamp here: the store masks the index.
  float high[4] = {250, 0, 0, 0};
  // Input and output are the same array, so the blend must also work in place. With factor 0 the
  // result is 250 + 44 = 294, beyond the 255 of an 8-bit index.
  __glFogBlendColor(ctx, high, high, 0.0f);
  EXPECT_EQ(294.0f, high[0]);

  // Linear start = end: every fragment gains the whole fog index.
  glFogi(GL_FOG_MODE, GL_LINEAR);
  glFogf(GL_FOG_START, 2.0f);
  glFogf(GL_FOG_END, 2.0f);
  Fragment frag{rig::kBias, rig::kBias, 0, {5, 0, 0, 0}};
  // The zero scale makes the factor 0 even at a distance nearer than start, hence 5 + 44 = 49.
  __glFogColorAtDistance(ctx, &frag, 0.5f);
  EXPECT_EQ(49.0f, frag.color[0]);

  // Stepped stage, colour index: factor 1 -> 0 over the span, masked too.
  SpanState& s = ctx->span;
  s.length = 11;
  s.fog = 1.0f;
  s.fogStepX = -0.1f;
  // Component 1 holds a marker of 99, to show that the stage leaves everything but the index
  // alone.
  for (int i = 0; i < s.length; ++i) s.fragmentColors[i][0] = 3.0f, s.fragmentColors[i][1] = 99.0f;
  EXPECT_EQ(0, __glFogSpan(ctx));
  float v = 1.0f;
  for (int i = 0; i < s.length; ++i, v -= 0.1f) {
    EXPECT_NEAR(3 + (1 - clamp01(v)) * 44, s.fragmentColors[i][0], 1e-3) << i;
    EXPECT_EQ(99.0f, s.fragmentColors[i][1]);
  }
  for (int i = 0; i < s.length; ++i) s.fragmentColors[i][0] = 3.0f;
  s.maskWords[0] = 0xAAAAAAAAu;  // odd fragments dead
  // The stage starts again from factor 1, which the plain run did not change. Dead fragments are
  // expected to keep 3.
  EXPECT_EQ(0, __glFogSpanMasked(ctx));
  v = 1.0f;
  for (int i = 0; i < s.length; ++i, v -= 0.1f) {
    EXPECT_NEAR(i % 2 == 0 ? 3 + (1 - clamp01(v)) * 44 : 3.0, s.fragmentColors[i][0], 1e-3) << i;
  }
  // Per pixel with GL_EXP2, colour index.
  glFogi(GL_FOG_MODE, GL_EXP2);
  glFogf(GL_FOG_DENSITY, 0.5f);
  s.fog = -3.0f;
  s.fogStepX = 0.5f;
  // With the whole word live, the masked stage has to fog every fragment. At z -3 the factor is
  // e^-2.25, about 0.105, and the index about 42.4; at z 0, fragment 6, it stays 3.
  s.maskWords[0] = 0xFFFFFFFFu;
  for (int i = 0; i < s.length; ++i) s.fragmentColors[i][0] = 3.0f;
  EXPECT_EQ(0, __glFogSpanPerPixelMasked(ctx));
  float z = -3.0f;
  for (int i = 0; i < s.length; ++i, z += 0.5f) {
    EXPECT_NEAR(3 + (1 - exp2Factor(0.5, z)) * 44, s.fragmentColors[i][0], 1e-3) << i;
  }
}

TEST(FogPicker, InstallsByHintAndModeAndAlwaysLeavesASafeVertexProcedure) {
  SpanRig s;
  RenderContext* ctx = s.ctx();
  // The defaults, before any validation.
  EXPECT_EQ(__glPickFogProcs, ctx->pick.fog);
  EXPECT_EQ(__glFogSpan, ctx->spanStageSources.fog[0]);
  EXPECT_EQ(__glFogSpanMasked, ctx->spanStageSources.fog[1]);
  EXPECT_EQ(__glFogSpanPerPixel, ctx->spanStageSources.fogPerPixel[0]);
  EXPECT_EQ(__glFogSpanPerPixelMasked, ctx->spanStageSources.fogPerPixel[1]);
  ASSERT_NE(nullptr, ctx->vertexAttributeProcs.vertexFogProc);

  glDisable(GL_FOG);
  validate(ctx);
  EXPECT_EQ(__glFogVertexFactorOne, ctx->vertexAttributeProcs.vertexFogProc);
  // With fog off the factor is 1 even at a distance of 50, so a caller can use the vertex
  // procedure without asking whether fog is enabled.
  EXPECT_EQ(1.0f, vertexFactor(ctx, ctx->vertexAttributeProcs.vertexFogProc, -50.0f));
  // The primitive procedures, by contrast, are null while fog is off and must not be called then.
  EXPECT_EQ(nullptr, ctx->primitives.fogProc);
  EXPECT_EQ(nullptr, ctx->primitives.fogBlendProc);

  glEnable(GL_FOG);
  // Each case pairs a hint and a mode with the expected vertex procedure. Under GL_NICEST the
  // factor is worked out per fragment, so the vertices get the constant 1 in either mode.
  struct Case {
    GLenum hint, mode;
    float (*vertex)(RenderContext*, VertexRecord*);
  } cases[] = {{GL_DONT_CARE, GL_EXP, __glFogVertexFactor},      {GL_FASTEST, GL_EXP2, __glFogVertexFactor},
               {GL_DONT_CARE, GL_LINEAR, __glFogVertexFactorLinear}, {GL_NICEST, GL_EXP, __glFogVertexFactorOne},
               {GL_NICEST, GL_LINEAR, __glFogVertexFactorOne}};
  for (const Case& c : cases) {
    glHint(GL_FOG_HINT, c.hint);
    glFogi(GL_FOG_MODE, static_cast<GLint>(c.mode));
    validate(ctx);
    EXPECT_EQ(c.vertex, ctx->vertexAttributeProcs.vertexFogProc) << c.hint << " " << c.mode;
    EXPECT_EQ(__glFogColorAtDistance, ctx->primitives.fogProc);
    EXPECT_EQ(__glFogBlendColor, ctx->primitives.fogBlendProc);
  }
  // Turning fog off after the enabled cases checks that the picker clears the pointers it
  // installed, not just that they begin as null.
  glDisable(GL_FOG);
  validate(ctx);
  EXPECT_EQ(__glFogVertexFactorOne, ctx->vertexAttributeProcs.vertexFogProc);
  EXPECT_EQ(nullptr, ctx->primitives.fogBlendProc);
}

// A triangle vertex whose eye z comes from the identity modelview by the
// real completion procedure.
struct FogVertex : tri::Vertex {
  // eyeZ goes into the object position only. The base gets 0 as its own z, so the fog distance is
  // set apart from the position handed to the rasteriser.
  FogVertex(float x, float y, float eyeZ, float r, float g, float b) : tri::Vertex(x, y, 0, r, g, b, 255) {
    obj[0] = x, obj[1] = y, obj[2] = eyeZ, obj[3] = 1.0f;
    complete = __glCompleteVertex3;
  }
};

// At pixel centre (x + .5, y + .5) of the right triangle (0,0) (32,0) (0,32)
// the weights of b and c are x/32 and y/32.
struct Weights {
  double a, b, c;
};
// The weights add up to 1. Pixel (0,0) has b = c = 0.5 / 32 = 0.015625 and a = 0.96875.
Weights at(int x, int y) {
  const double wb = (x + 0.5) / 32, wc = (y + 0.5) / 32;
  return {1 - wb - wc, wb, wc};
}

TEST(FogTriangle, FlatShadingFogsEachCornerAndInterpolates) {
  tri::TriangleRig r(fixture::layoutModes(fixture::Layout::kXRGB32), 32, 32);
  RenderContext* ctx = r.ctx();
  // Dithering would shift pixels by their position and blur the comparison with the formula.
  glDisable(GL_DITHER);
  glShadeModel(GL_FLAT);
  glEnable(GL_FOG);
  glFogi(GL_FOG_MODE, GL_LINEAR);
  glFogf(GL_FOG_START, 0.0f);
  glFogf(GL_FOG_END, 10.0f);
  glFogfv(GL_FOG_COLOR, std::array<float, 4>{0, 0, 1, 1}.data());
  validate(ctx);
  // Flat shading still needs interpolated colour here: one colour fogged by three factors gives
  // three different corners. The fragment fog bit has to be clear, or the fog would be applied
  // twice.
  ASSERT_EQ(rasterkey::kVertexFog | rasterkey::kInterpolatedColor,
            ctx->rasterKey & (rasterkey::kVertexFog | rasterkey::kInterpolatedColor | rasterkey::kFragmentFog));
  ASSERT_EQ(__glRenderTriangleFlat, ctx->primitives.triangleProc);
  ASSERT_EQ(__glFillTriangleFlatFog, ctx->primitives.fillProc);
  // Factors 0.8, 0.2 and 0.6; the provoking vertex c is red 200.
  FogVertex a(0, 0, -2, 0, 0, 0), b(32, 0, 8, 0, 0, 0), c(0, 32, -4, 200, 0, 0);
  // Each corner takes the red 200 of c and its own factor: a becomes red 160 and blue 51, b red 40
  // and blue 204, c red 120 and blue 102. The eye z of b is +8, so its factor of 0.2 also depends
  // on the distance being |z|.
  r.draw(&a, &b, &c);
  EXPECT_FLOAT_EQ(0.8f, a.fog);
  EXPECT_FLOAT_EQ(0.2f, b.fog);
  EXPECT_EQ(c.front, c.color);  // the wrapper gave the colour pointers back
  const ColorBuffer* f = r.front();
  int checked = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x + y < 31; ++x) {
      // The loop stops at x + y = 30, because at 31 the pixel centre lies exactly on the slanted
      // edge, where coverage is up to the fill rule.
      const Weights w = at(x, y);
      // The blend is linear in the factor, so interpolating fogged corner colours equals fogging
      // with the interpolated factor.
      const double k = 0.8 * w.a + 0.2 * w.b + 0.6 * w.c;
      const uint32_t p = r.pixel(x, y);
      EXPECT_NEAR(200 * k, (p >> f->redShift) & 0xFF, 1.01) << x << "," << y;
      EXPECT_NEAR(255 * (1 - k), (p >> f->blueShift) & 0xFF, 1.01) << x << "," << y;
      EXPECT_EQ(0u, (p >> f->greenShift) & 0xFF);
      ++checked;
    }
  // The loops visit 496 pixels; the count guards against a bound that would leave nothing checked.
  EXPECT_GT(checked, 400);
}

TEST(FogTriangle, NicestHintFogsEveryFragmentFromItsOwnEyeDistance) {
  tri::TriangleRig r(fixture::layoutModes(fixture::Layout::kXRGB32), 32, 32);
  RenderContext* ctx = r.ctx();
  glDisable(GL_DITHER);
  glShadeModel(GL_FLAT);
  glEnable(GL_FOG);
  glHint(GL_FOG_HINT, GL_NICEST);
  glFogi(GL_FOG_MODE, GL_EXP2);
  glFogf(GL_FOG_DENSITY, 0.15f);
  glFogfv(GL_FOG_COLOR, std::array<float, 4>{0, 0, 1, 1}.data());
  validate(ctx);
  ASSERT_EQ(rasterkey::kFragmentFog, ctx->rasterKey & (rasterkey::kVertexFog | rasterkey::kFragmentFog));
  // Eye z crosses 0 inside the triangle: the distance is |z| per fragment,
  // which no interpolation of vertex factors could give.
  FogVertex a(0, 0, -6, 0, 0, 0), b(32, 0, 10, 0, 0, 0), c(0, 32, -6, 200, 0, 0);
  // Corners a and c share z -6, so z is -6 + 16 * b and depends on x alone: -0.25 at x 11 and
  // +0.25 at x 12. The factor there is nearly 1, while the corner factors are about 0.445 and
  // 0.105, and no mix of those can exceed 0.445.
  r.draw(&a, &b, &c);
  const ColorBuffer* f = r.front();
  for (int y = 0; y < 32; y += 3)
    for (int x = 0; x + y < 31; ++x) {
      const Weights w = at(x, y);
      const double z = -6 * w.a + 10 * w.b - 6 * w.c;
      const double k = exp2Factor(0.15, z);
      const uint32_t p = r.pixel(x, y);
      EXPECT_NEAR(200 * k, (p >> f->redShift) & 0xFF, 1.01) << x << "," << y;
      EXPECT_NEAR(255 * (1 - k), (p >> f->blueShift) & 0xFF, 1.01) << x << "," << y;
    }
}

}  // namespace
