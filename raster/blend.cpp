// Blending of a fragment with the destination pixel, in framebuffer units;
// the factors are normalised by the front buffer's reciprocal maxima (front
// and back share one format).
#include "raster/blend.h"

namespace {

// Chooses and runs the procedures that blend a fragment with the pixel under it.
// __glPickBlendProcs turns the blend state into pointers in ctx->blendProcs, and must run again
// when that state changes. The fragment procedure fetches the destination if it is needed and
// calls combine, which is either one formula for a common pair of factors or a source step
// followed by a destination step. In the two-step form the source step writes result and the
// destination step adds to it.
struct Norm {
  float r[4];    // reciprocal maxima
  float max[4];  // float maxima, the clamp bounds
};

// The reciprocals turn a component into a factor: with a maximum of 255, a value of 51 becomes
// 0.2.
inline Norm norm(const RenderContext* ctx) {
  const ColorBuffer& f = ctx->frontBuffer;
  return {{f.oneOverRed, f.oneOverGreen, f.oneOverBlue, f.oneOverAlpha},
          {f.redMaxf, f.greenMaxf, f.blueMaxf, f.alphaMaxf}};
}

// Only the upper bound is applied; values below zero pass unchanged.
inline void clampToMaxima(const RenderContext* ctx, float* c) {
  const Norm n = norm(ctx);
  for (int i = 0; i < 4; ++i)
    if (c[i] > n.max[i]) c[i] = n.max[i];
}

// Weighs every component of v by the factor w(i).
template <typename Weight>
inline void weigh(const float* v, float* out, Weight w) {
  for (int i = 0; i < 4; ++i) out[i] = v[i] * w(i);
}

template <typename Weight>
inline void weighDestination(RenderContext* ctx, const float* s, const float* d, float* result, Weight w) {
  // The weighted copy keeps d intact. The sum goes through the picked add procedure, which expects
  // the source term to be in result already.
  float weighted[4];
  weigh(d, weighted, w);
  ctx->blendProcs.add(ctx, s, weighted, result);
}

// Factor tables, indexed by factorIndex(): GL_ZERO, GL_ONE, then GL_SRC_COLOR
// .. GL_SRC_ALPHA_SATURATE.
int factorIndex(GLenum factor) {
  if (factor == GL_ZERO) return 0;
  if (factor == GL_ONE) return 1;
  // The enum values from GL_SRC_COLOR on are consecutive, so GL_SRC_ALPHA, two after it, gets
  // index 4.
  if (factor >= GL_SRC_COLOR && factor <= GL_SRC_ALPHA_SATURATE) return 2 + static_cast<int>(factor - GL_SRC_COLOR);
  return -1;
}

// The order must match factorIndex(); a null entry marks a factor that is not accepted for the
// source and makes the pick fall back.
constexpr BlendColorProc kSourceFactors[11] = {
    __glBlendSrcZero,          __glBlendSrcOne,
    nullptr /* SRC_COLOR */,   nullptr /* ONE_MINUS_SRC_COLOR */,
    __glBlendSrcSrcAlpha,      __glBlendSrcOneMinusSrcAlpha,
    __glBlendSrcDstAlpha,      __glBlendSrcOneMinusDstAlpha,
    __glBlendSrcDstColor,      __glBlendSrcOneMinusDstColor,
    __glBlendSrcAlphaSaturate,
};

// Same order as the source table, with the gaps on the factors not accepted for the destination.
constexpr BlendColorProc kDestinationFactors[11] = {
    __glBlendDstZero,           __glBlendDstOne,
    __glBlendDstSrcColor,       __glBlendDstOneMinusSrcColor,
    __glBlendDstSrcAlpha,       __glBlendDstOneMinusSrcAlpha,
    __glBlendDstDstAlpha,       __glBlendDstOneMinusDstAlpha,
    nullptr /* DST_COLOR */,    nullptr /* ONE_MINUS_DST_COLOR */,
    nullptr /* SRC_ALPHA_SATURATE */,
};

// When this is false, combine receives a null destination, so a procedure picked for such a pair
// must not read d. GL_SRC_ALPHA_SATURATE counts because it looks at destination alpha.
bool readsDestination(GLenum src, GLenum dst) {
  return dst != GL_ZERO || src == GL_DST_ALPHA || src == GL_ONE_MINUS_DST_ALPHA || src == GL_DST_COLOR ||
         src == GL_ONE_MINUS_DST_COLOR || src == GL_SRC_ALPHA_SATURATE;
}

// For inputs within range these sums stay within the maxima. With GL_ONE and
// GL_ONE_MINUS_SRC_COLOR, normalised 0.8 over 0.5 gives 0.8 + 0.5 * 0.2 = 0.9, while GL_ONE with
// GL_ONE would give 1.3 and need the clamp.
bool cannotExceedMaxima(GLenum src, GLenum dst) {
  return (src == GL_DST_ALPHA && dst == GL_ONE_MINUS_DST_ALPHA) ||
         (src == GL_ONE_MINUS_DST_ALPHA && dst == GL_DST_ALPHA) || dst == GL_ONE_MINUS_SRC_COLOR || dst == GL_ZERO ||
         src == GL_ONE_MINUS_DST_COLOR || src == GL_ZERO;
}

}  // namespace

extern "C" {

void __glPickBlendProcs(RenderContext* ctx) {
  // Colour-index mode leaves the earlier pointers untouched.
  if (!ctx->modes.rgbaMode) return;
  BlendProcs& p = ctx->blendProcs;
  const GLenum src = ctx->fragmentOps.blendSrc;
  const GLenum dst = ctx->fragmentOps.blendDst;
  p.fragment = readsDestination(src, dst) ? __glBlendFragment : __glBlendFragmentNoDest;
  p.add = __glBlendAdd;
  if ((ctx->enable.enables & kEnableBlend) == 0) {
    p.combine = __glBlendNop;
    return;
  }
  // The next four pairs have a combine procedure of their own that does not call the factor
  // procedures, so these branches return without setting them.
  if (src == GL_SRC_ALPHA && dst == GL_ZERO) {
    p.combine = __glBlendSrcAlphaZero;
    return;
  }
  if (src == GL_SRC_ALPHA && dst == GL_ONE) {
    p.combine = __glBlendSrcAlphaOne;
    return;
  }
  if (src == GL_SRC_ALPHA && dst == GL_ONE_MINUS_SRC_ALPHA) {
    p.combine = __glBlendSrcAlphaOneMinusSrcAlpha;
    return;
  }
  if (src == GL_ONE_MINUS_SRC_ALPHA && dst == GL_SRC_ALPHA) {
    p.combine = __glBlendOneMinusSrcAlphaSrcAlpha;
    return;
  }
  // Pairs that may exceed the maxima pay for a clamp after the sum; the others skip it.
  p.combine = cannotExceedMaxima(src, dst) ? __glBlendCombine : __glBlendCombineClamped;
  // A factor GL 1.1 does not allow on its side (the state commands refuse
  // them) falls back to the defaults rather than leaving a null procedure.
  const int si = factorIndex(src);
  const int di = factorIndex(dst);
  p.sourceFactor = si >= 0 && kSourceFactors[si] != nullptr ? kSourceFactors[si] : __glBlendSrcOne;
  p.destinationFactor = di >= 0 && kDestinationFactors[di] != nullptr ? kDestinationFactors[di] : __glBlendDstZero;
}

void __glBlendFragment(RenderContext* ctx, ColorBuffer* buffer, const Fragment* fragment, float* result) {
  float destination[4];
  // The pixel is read into a local array, and the blended colour goes only to result; storing it
  // is left to the caller.
  buffer->fetchPixel(buffer, fragment->x, fragment->y, destination);
  ctx->blendProcs.combine(ctx, fragment->color, destination, result);
}

void __glBlendFragmentNoDest(RenderContext* ctx, ColorBuffer*, const Fragment* fragment, float* result) {
  // The null is allowed because this procedure is picked only when neither factor nor the sum
  // needs the destination.
  ctx->blendProcs.combine(ctx, fragment->color, nullptr, result);
}

void __glBlendCombine(RenderContext* ctx, const float* s, const float* d, float* result) {
  // The source step overwrites result and the destination step adds, so the order cannot be
  // swapped. The second step may still read s and d, so result must not share memory with either.
  ctx->blendProcs.sourceFactor(ctx, s, d, result);
  ctx->blendProcs.destinationFactor(ctx, s, d, result);
}

void __glBlendCombineClamped(RenderContext* ctx, const float* s, const float* d, float* result) {
  __glBlendCombine(ctx, s, d, result);
  // The clamp has to follow both steps, since two terms that are each in range can still add up to
  // too much.
  clampToMaxima(ctx, result);
}

void __glBlendNop(RenderContext*, const float* s, const float*, float* result) {
  for (int i = 0; i < 4; ++i) result[i] = s[i];
}

void __glBlendSrcAlphaZero(RenderContext* ctx, const float* s, const float*, float* result) {
  // Taken before the loop and applied to alpha as well: with maxima of 255, an alpha of 127.5
  // gives 0.5 and comes out as 63.75.
  const float a = s[3] * norm(ctx).r[3];
  weigh(s, result, [&](int) { return a; });
}

void __glBlendSrcAlphaOne(RenderContext* ctx, const float* s, const float* d, float* result) {
  const Norm n = norm(ctx);
  const float a = s[3] * n.r[3];
  for (int i = 0; i < 4; ++i) {
    // The sum is clamped here because the full destination is added: with maxima of 255, 200 at a
    // = 0.5 over 180 gives 280, stored as 255.
    const float v = s[i] * a + d[i];
    result[i] = v > n.max[i] ? n.max[i] : v;
  }
}

void __glBlendSrcAlphaOneMinusSrcAlpha(RenderContext* ctx, const float* s, const float* d, float* result) {
  const float a = s[3] * norm(ctx).r[3];
  // With ctx->one at 1.0 the weights add up to one, so in-range inputs need no clamp: 200 over 100
  // at a = 0.25 gives 50 + 75 = 125.
  const float b = ctx->one - a;
  for (int i = 0; i < 4; ++i) result[i] = a * s[i] + b * d[i];
}

void __glBlendOneMinusSrcAlphaSrcAlpha(RenderContext* ctx, const float* s, const float* d, float* result) {
  const float a = s[3] * norm(ctx).r[3];
  // The mirrored weights: the same 200 over 100 at a = 0.25 gives 150 + 25 = 175.
  const float b = ctx->one - a;
  for (int i = 0; i < 4; ++i) result[i] = b * s[i] + a * d[i];
}

// Adds to what the source step left in result; the source colour itself is not read again.
void __glBlendAdd(RenderContext*, const float*, const float* addend, float* result) {
  for (int i = 0; i < 4; ++i) result[i] += addend[i];
}

void __glBlendSrcZero(RenderContext*, const float*, const float*, float* result) {
  // The zeros must be written, because the destination step adds to whatever result holds.
  for (int i = 0; i < 4; ++i) result[i] = 0.0f;
}

void __glBlendSrcOne(RenderContext*, const float* s, const float*, float* result) {
  for (int i = 0; i < 4; ++i) result[i] = s[i];
}

void __glBlendSrcDstColor(RenderContext* ctx, const float* s, const float* d, float* result) {
  const Norm n = norm(ctx);
  // Each component has its own factor: with maxima of 255, a source of 100 over a destination of
  // 51 gives 100 * 0.2 = 20.
  weigh(s, result, [&](int i) { return d[i] * n.r[i]; });
}

void __glBlendSrcOneMinusDstColor(RenderContext* ctx, const float* s, const float* d, float* result) {
  const Norm n = norm(ctx);
  // The complement per component: the same 100 over 51 gives 100 * 0.8 = 80.
  weigh(s, result, [&](int i) { return ctx->one - d[i] * n.r[i]; });
}

void __glBlendSrcSrcAlpha(RenderContext* ctx, const float* s, const float*, float* result) {
  // One factor serves all four components. This step runs only for destination factors that have
  // no combined procedure with GL_SRC_ALPHA.
  const float a = s[3] * norm(ctx).r[3];
  weigh(s, result, [&](int) { return a; });
}

void __glBlendSrcOneMinusSrcAlpha(RenderContext* ctx, const float* s, const float*, float* result) {
  const float a = ctx->one - s[3] * norm(ctx).r[3];
  weigh(s, result, [&](int) { return a; });
}

void __glBlendSrcDstAlpha(RenderContext* ctx, const float* s, const float* d, float* result) {
  // The factor comes from the destination's alpha, so the pixel must have been fetched.
  const float a = d[3] * norm(ctx).r[3];
  weigh(s, result, [&](int) { return a; });
}

void __glBlendSrcOneMinusDstAlpha(RenderContext* ctx, const float* s, const float* d, float* result) {
  const float a = ctx->one - d[3] * norm(ctx).r[3];
  weigh(s, result, [&](int) { return a; });
}

void __glBlendSrcAlphaSaturate(RenderContext* ctx, const float* s, const float* d, float* result) {
  const float ra = norm(ctx).r[3];
  const float sourceAlpha = s[3] * ra;
  const float room = ctx->one - d[3] * ra;
  // The smaller of source alpha and the room left in destination alpha: 0.6 over 0.7 leaves 0.3,
  // so colours are scaled by 0.3. Alpha itself is passed on unscaled below.
  const float f = sourceAlpha >= room ? room : sourceAlpha;
  for (int i = 0; i < 3; ++i) result[i] = s[i] * f;
  result[3] = s[3];
}

void __glBlendDstZero(RenderContext* ctx, const float* s, const float*, float* result) {
  const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  // Adding zeros leaves the source term as it is, and d is not read because it may be null here.
  ctx->blendProcs.add(ctx, s, zero, result);
}

void __glBlendDstOne(RenderContext* ctx, const float* s, const float* d, float* result) {
  // A factor of one needs no weighted copy, so d goes to the add procedure directly.
  ctx->blendProcs.add(ctx, s, d, result);
}

void __glBlendDstSrcColor(RenderContext* ctx, const float* s, const float* d, float* result) {
  const Norm n = norm(ctx);
  // The weights come from the untouched source colour s, not from the scaled source term that
  // result holds by now.
  weighDestination(ctx, s, d, result, [&](int i) { return s[i] * n.r[i]; });
}

void __glBlendDstOneMinusSrcColor(RenderContext* ctx, const float* s, const float* d, float* result) {
  const Norm n = norm(ctx);
  weighDestination(ctx, s, d, result, [&](int i) { return ctx->one - s[i] * n.r[i]; });
}

void __glBlendDstSrcAlpha(RenderContext* ctx, const float* s, const float* d, float* result) {
  const float a = s[3] * norm(ctx).r[3];
  weighDestination(ctx, s, d, result, [&](int) { return a; });
}

void __glBlendDstOneMinusSrcAlpha(RenderContext* ctx, const float* s, const float* d, float* result) {
  // The complement of source alpha weighs the destination: at alpha 0.25, a destination of 100
  // adds 75.
  const float a = ctx->one - s[3] * norm(ctx).r[3];
  weighDestination(ctx, s, d, result, [&](int) { return a; });
}

void __glBlendDstDstAlpha(RenderContext* ctx, const float* s, const float* d, float* result) {
  // The destination is weighed by its own alpha, read from d before the sum is formed.
  const float a = d[3] * norm(ctx).r[3];
  weighDestination(ctx, s, d, result, [&](int) { return a; });
}

void __glBlendDstOneMinusDstAlpha(RenderContext* ctx, const float* s, const float* d, float* result) {
  // A destination of 100 with alpha 0.75 adds 25; a fully opaque one adds nothing.
  const float a = ctx->one - d[3] * norm(ctx).r[3];
  weighDestination(ctx, s, d, result, [&](int) { return a; });
}
}
