// Blending: every source and destination factor pair GL 1.1 allows, checked
// against the blend arithmetic in framebuffer units and the store's rounding.
#include <algorithm>

#include "raster/blend.h"
#include "tests/raster/raster_rig.h"

namespace {

using fixture::Layout;
using fixture::layoutModes;

// Tests blending from two sides. The parameterised test stores one fragment over a known pixel for
// each factor pair, sample and layout, and compares the result with a reference built from weight.
// The other tests run the picker alone and compare the procedures it leaves in the context.
// Factors and enables are written directly into the context, so the picker has to run after each
// change and before a store, or the previous choice would still be in effect.
const GLenum kSourceFactors[] = {GL_ZERO,      GL_ONE,           GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR,
                                 GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA,
                                 GL_SRC_ALPHA_SATURATE};
// A colour factor may name only the opposite side, so the source list has the destination colour
// and this one the source colour. Saturation is a source factor only, which makes 9 x 8 = 72
// pairs.
const GLenum kDestinationFactors[] = {GL_ZERO,      GL_ONE,           GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR,
                                      GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA};

// The weight a factor gives channel i; s and d in framebuffer units, R the
// reciprocal maxima.
float weight(GLenum f, int i, const float* s, const float* d, const float* R) {
  // The alphas become fractions from 0 to 1 here, so the cases below need no channel maxima.
  const float as = s[3] * R[3];
  const float ad = d[3] * R[3];
  switch (f) {
    case GL_ZERO: return 0.0f;
    case GL_ONE: return 1.0f;
    case GL_SRC_COLOR: return s[i] * R[i];
    case GL_ONE_MINUS_SRC_COLOR: return 1.0f - s[i] * R[i];
    case GL_DST_COLOR: return d[i] * R[i];
    case GL_ONE_MINUS_DST_COLOR: return 1.0f - d[i] * R[i];
    case GL_SRC_ALPHA: return as;
    case GL_ONE_MINUS_SRC_ALPHA: return 1.0f - as;
    case GL_DST_ALPHA: return ad;
    case GL_ONE_MINUS_DST_ALPHA: return 1.0f - ad;
    // The smaller of source alpha and one minus destination alpha, with alpha itself weighted 1.
    // Alphas of 0.75 and 0.5 give 0.5.
    case GL_SRC_ALPHA_SATURATE: return i == 3 ? 1.0f : (as >= 1.0f - ad ? 1.0f - ad : as);
  }
  return 0.0f;
}

// Fractions let one table serve channels of any depth.
struct Sample {
  float source[4];
  float destination[4];  // fractions of each channel's maximum
};

// The second sample drives sums past the maximum, and the third has zero source alpha.
const Sample kSamples[] = {
    {{0.8f, 0.3f, 0.55f, 0.75f}, {0.2f, 0.9f, 0.4f, 0.5f}},
    {{1.0f, 1.0f, 0.0f, 1.0f}, {1.0f, 0.5f, 1.0f, 1.0f}},
    {{0.1f, 0.6f, 0.95f, 0.0f}, {0.7f, 0.0f, 0.33f, 0.25f}},
};

class BlendPairs : public ::testing::TestWithParam<Layout> {};

TEST_P(BlendPairs, EveryFactorPairGivesTheBlendArithmetic) {
  rig::Rig r(layoutModes(GetParam()), 4, 1);
  RenderContext* ctx = r.ctx();
  ColorBuffer* b = r.front();
  const ModeBlock& m = ctx->modes;
  const bool alpha = m.alphaMask != 0;
  const float maxima[4] = {b->redMaxf, b->greenMaxf, b->blueMaxf, b->alphaMaxf};
  const float R[4] = {b->oneOverRed, b->oneOverGreen, b->oneOverBlue, b->oneOverAlpha};
  // The reference and the blender must use the same reciprocals, or the rounding could differ in
  // the last bit.
  ASSERT_EQ(1.0f / maxima[0], R[0]);
  ctx->enable.enables |= kEnableBlend;
  ctx->rasterKey |= kRasterKeyBlend;
  const int shifts[4] = {b->redShift, b->greenShift, b->blueShift, b->alphaShift};
  for (const Sample& sample : kSamples) {
    float s[4], d[4];
    uint32_t dpixel = 0;
    for (int i = 0; i < 4; ++i) {
      s[i] = sample.source[i] * maxima[i];
      // The destination is rounded as memory holds it, and the arithmetic uses that stored value.
      // A 3-bit channel at 0.2 is 1.4, stored and fetched as 1; the source stays a fraction.
      const uint32_t dv = static_cast<uint32_t>(sample.destination[i] * maxima[i] + 0.5f);
      if (i < 3 || alpha) dpixel |= dv << shifts[i];
      // Without stored alpha, the destination alpha counts as its maximum, a fraction of 1.
      d[i] = i < 3 || alpha ? static_cast<float>(dv) : maxima[3];
    }
    for (GLenum src : kSourceFactors)
      for (GLenum dst : kDestinationFactors) {
        ctx->fragmentOps.blendSrc = src;
        ctx->fragmentOps.blendDst = dst;
        r.pick();
        r.fillMemory(dpixel);
        r.store(b, 1, 0, s[0], s[1], s[2], s[3]);
        uint32_t expected = 0;
        for (int i = 0; i < (alpha ? 4 : 3); ++i) {
          float v = s[i] * weight(src, i, s, d, R);
          v += d[i] * weight(dst, i, s, d, R);
          // No term is negative, so the upper limit is enough: 255 + 255 with both factors one
          // becomes 255.
          v = std::min(v, maxima[i]);
          expected |= static_cast<uint32_t>(v + 0.5f) << shifts[i];
        }
        EXPECT_EQ(expected, r.pixel(1, 0)) << std::hex << "src " << src << " dst " << dst;
        // The neighbouring pixel must keep its fill, which catches a store that writes too widely.
        EXPECT_EQ(dpixel, r.pixel(0, 0));
      }
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, BlendPairs, ::testing::Values(Layout::kARGB32, Layout::k565, Layout::k332),
                         [](const auto& info) { return std::string(fixture::layoutName(info.param)); });

TEST(BlendPick, DestinationIsFetchedOnlyWhenAFactorReadsIt) {
  rig::Rig r(layoutModes(Layout::kARGB32), 2, 1);
  RenderContext* ctx = r.ctx();
  ctx->enable.enables |= kEnableBlend;
  struct {
    GLenum src, dst;
    // Skipping the fetch is right only when the destination factor is zero and the source factor
    // does not read the destination. Saturation does read it, through its alpha.
    BlendFragmentProc fragment;
    // One and one can exceed the maximum and needs the clamp. One minus destination colour with
    // one does not, since s(1 - d) + d is at most 1 in fractions.
    BlendColorProc combine;
  } const cases[] = {
      {GL_SRC_ALPHA, GL_ZERO, __glBlendFragmentNoDest, __glBlendSrcAlphaZero},
      {GL_SRC_ALPHA, GL_ONE, __glBlendFragment, __glBlendSrcAlphaOne},
      {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, __glBlendFragment, __glBlendSrcAlphaOneMinusSrcAlpha},
      {GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, __glBlendFragment, __glBlendOneMinusSrcAlphaSrcAlpha},
      {GL_ONE, GL_ONE, __glBlendFragment, __glBlendCombineClamped},
      {GL_DST_COLOR, GL_ZERO, __glBlendFragment, __glBlendCombine},
      {GL_SRC_ALPHA_SATURATE, GL_ZERO, __glBlendFragment, __glBlendCombine},
      {GL_ONE, GL_ZERO, __glBlendFragmentNoDest, __glBlendCombine},
      {GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, __glBlendFragment, __glBlendCombine},
      {GL_ONE_MINUS_DST_COLOR, GL_ONE, __glBlendFragment, __glBlendCombine},
  };
  for (const auto& c : cases) {
    ctx->fragmentOps.blendSrc = c.src;
    ctx->fragmentOps.blendDst = c.dst;
    __glPickBlendProcs(ctx);
    EXPECT_EQ(c.fragment, ctx->blendProcs.fragment) << c.src << " " << c.dst;
    EXPECT_EQ(c.combine, ctx->blendProcs.combine) << c.src << " " << c.dst;
  }
  ctx->enable.enables = 0;
  __glPickBlendProcs(ctx);
  // With blending off the combine step is a no-op procedure, not a null pointer.
  EXPECT_EQ(&__glBlendNop, ctx->blendProcs.combine);
}

// In colour-index mode both procedures stay null even with blending enabled, so code for that mode
// must not call them.
TEST(BlendPick, ColourIndexModeChoosesNothing) {
  fixture::MemoryDrawable drawable(fixture::indexModes(8), 4, 4);
  fixture::TestContext context(drawable);
  ASSERT_TRUE(context.makeCurrent());
  context->enable.enables |= kEnableBlend;
  __glPickBlendProcs(context.get());
  EXPECT_EQ(nullptr, context->blendProcs.fragment);
  EXPECT_EQ(nullptr, context->blendProcs.combine);
  context.release();
}

}  // namespace
