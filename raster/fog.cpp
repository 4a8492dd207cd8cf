// Fog: the factor f in [0, 1] falls with the eye distance |z|, and a fogged
// colour moves toward the fog colour (RGBA) or gains a share of the fog
// index (colour index) by 1 - f. The span stages choose their loop by colour
// mode and fog mode once per span, so no fragment pays for a test of state.
#include "raster/fog.h"

#include <bit>
#include <cmath>

#include "raster/span_words.h"

namespace {

constexpr double kE = 2.718281828459045;

// The distance is the eye z with its sign bit cleared: fog in front of and
// behind the eye is the same.
float distanceOf(float z) { return std::bit_cast<float>(std::bit_cast<uint32_t>(z) & 0x7FFFFFFFu); }

// Clamps on the bit pattern: any negative value but -0 becomes 0, anything
// above 1 becomes 1. A NaN whose sign is clear reads as above 1 and so leaves
// the colour alone instead of spreading into it.
float clampFactor(float f) {
  const uint32_t bits = std::bit_cast<uint32_t>(f);
  if (bits > 0x80000000u) return 0.0f;
  if (static_cast<int32_t>(bits) > 0x3F800000) return 1.0f;
  return f;
}

// The factor for one vertex or one single fragment; the exponents are formed
// in extended precision.
float factorAt(const FogAttribs& fog, float d) {
  if (fog.mode == GL_LINEAR) return (fog.end - d) * fog.linearScale;
  const long double density = fog.density;
  const long double x = fog.mode == GL_EXP2 ? density * density * d * d : density * d;
  return static_cast<float>(std::pow(static_cast<long double>(kE), -x));
}

void blendRGBA(const FogAttribs& fog, float* out, const float* in, float f) {
  const double k = f;
  for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(k * in[i] + (1.0 - k) * fog.color[i]);
  out[3] = in[3];
}

void blendIndex(const FogAttribs& fog, float* out, const float* in, float f) {
  out[0] = static_cast<float>(in[0] + (1.0 - static_cast<double>(f)) * fog.index);
}

template <bool RGBA>
void blend(const FogAttribs& fog, float* out, const float* in, float f) {
  if constexpr (RGBA) {
    blendRGBA(fog, out, in, f);
  } else {
    blendIndex(fog, out, in, f);
  }
}

// The interpolated value is a factor: it is clamped per fragment, because
// an interpolation between vertex factors may overshoot [0, 1], but the
// running value itself keeps stepping unclamped.
template <bool RGBA, bool Masked>
uint8_t steppedSpan(RenderContext* ctx) {
  SpanState& s = ctx->span;
  const FogAttribs& fog = ctx->fog;
  const float step = s.fogStepX;
  float v = s.fog;
  for (int32_t i = 0; i < s.length; ++i) {
    if (!Masked || __glSpanAlive(s.maskWords, i)) {
      float* c = s.fragmentColors[i];
      blend<RGBA>(fog, c, c, clampFactor(v));
    }
    v += step;
  }
  return 0;
}

enum FogMode { kExp, kExp2, kLinear };

// What the per-pixel stages read of the fog state, formed once per span;
// density squared is kept in single precision.
struct SpanTerms {
  float density;
  float density2;
  float end;
  float scale;
};

template <FogMode Mode>
float spanFactor(const SpanTerms& t, float d) {
  if constexpr (Mode == kLinear) {
    return (t.end - d) * t.scale;
  } else if constexpr (Mode == kExp2) {
    return static_cast<float>(std::pow(kE, -static_cast<double>(t.density2 * (d * d))));
  } else {
    return static_cast<float>(std::pow(kE, -static_cast<double>(t.density * d)));
  }
}

// The interpolated value is the eye z of each fragment.
template <FogMode Mode, bool RGBA, bool Masked>
uint8_t perPixelSpan(RenderContext* ctx) {
  SpanState& s = ctx->span;
  const FogAttribs& fog = ctx->fog;
  const SpanTerms t{fog.density, fog.density * fog.density, fog.end, fog.linearScale};
  const float step = s.fogStepX;
  float v = s.fog;
  for (int32_t i = 0; i < s.length; ++i) {
    if (!Masked || __glSpanAlive(s.maskWords, i)) {
      float* c = s.fragmentColors[i];
      blend<RGBA>(fog, c, c, clampFactor(spanFactor<Mode>(t, distanceOf(v))));
    }
    v += step;
  }
  return 0;
}

// Indexed [masked][RGBA].
constexpr SpanStage kSteppedStages[2][2] = {{steppedSpan<false, false>, steppedSpan<true, false>},
                                            {steppedSpan<false, true>, steppedSpan<true, true>}};

// Indexed [masked][fog mode][RGBA].
constexpr SpanStage kPerPixelStages[2][3][2] = {
    {{perPixelSpan<kExp, false, false>, perPixelSpan<kExp, true, false>},
     {perPixelSpan<kExp2, false, false>, perPixelSpan<kExp2, true, false>},
     {perPixelSpan<kLinear, false, false>, perPixelSpan<kLinear, true, false>}},
    {{perPixelSpan<kExp, false, true>, perPixelSpan<kExp, true, true>},
     {perPixelSpan<kExp2, false, true>, perPixelSpan<kExp2, true, true>},
     {perPixelSpan<kLinear, false, true>, perPixelSpan<kLinear, true, true>}}};

int rgbaIndex(const RenderContext* ctx) { return ctx->modes.colorIndexMode ? 0 : 1; }

// Modes other than GL_EXP2 and GL_LINEAR fog as GL_EXP.
int modeIndex(const RenderContext* ctx) {
  return ctx->fog.mode == GL_LINEAR ? kLinear : ctx->fog.mode == GL_EXP2 ? kExp2 : kExp;
}

void blendFor(RenderContext* ctx, float* out, const float* in, float f) {
  if (ctx->modes.colorIndexMode) {
    blendIndex(ctx->fog, out, in, f);
  } else {
    blendRGBA(ctx->fog, out, in, f);
  }
}

}  // namespace

extern "C" {

uint8_t __glFogSpan(RenderContext* ctx) { return kSteppedStages[0][rgbaIndex(ctx)](ctx); }

uint8_t __glFogSpanMasked(RenderContext* ctx) { return kSteppedStages[1][rgbaIndex(ctx)](ctx); }

uint8_t __glFogSpanPerPixel(RenderContext* ctx) { return kPerPixelStages[0][modeIndex(ctx)][rgbaIndex(ctx)](ctx); }

uint8_t __glFogSpanPerPixelMasked(RenderContext* ctx) {
  return kPerPixelStages[1][modeIndex(ctx)][rgbaIndex(ctx)](ctx);
}

float __glFogVertexFactor(RenderContext* ctx, VertexRecord* v) {
  return clampFactor(factorAt(ctx->fog, distanceOf(v->eye[2])));
}

float __glFogVertexFactorLinear(RenderContext* ctx, VertexRecord* v) {
  const FogAttribs& fog = ctx->fog;
  return clampFactor((fog.end - distanceOf(v->eye[2])) * fog.linearScale);
}

float __glFogVertexFactorOne(RenderContext*, VertexRecord*) { return 1.0f; }

void __glFogBlendColor(RenderContext* ctx, float* out, const float* in, float f) { blendFor(ctx, out, in, f); }

void __glFogColorAtDistance(RenderContext* ctx, Fragment* fragment, float eyeZ) {
  const float f = clampFactor(factorAt(ctx->fog, distanceOf(eyeZ)));
  blendFor(ctx, fragment->color, fragment->color, f);
}

// Vertex completion may reach the vertex factor whenever a consumer asks for
// it, so the slot always holds a procedure: where fog is not applied at the
// vertex (fog off, or computed per fragment for GL_NICEST) the factor is 1,
// which leaves a colour as it is and cannot fog a fragment twice.
void __glPickFogProcs(RenderContext* ctx) {
  PrimitiveProcs& p = ctx->primitives;
  float (*&vertexFog)(RenderContext*, VertexRecord*) = ctx->vertexAttributeProcs.vertexFogProc;
  if (!(ctx->enable.enables & kEnableFog)) {
    vertexFog = __glFogVertexFactorOne;
    p.fogProc = nullptr;
    p.fogBlendProc = nullptr;
    return;
  }
  if (ctx->hints.fog == GL_NICEST) {
    vertexFog = __glFogVertexFactorOne;
  } else {
    vertexFog = ctx->fog.mode == GL_LINEAR ? __glFogVertexFactorLinear : __glFogVertexFactor;
  }
  p.fogProc = __glFogColorAtDistance;
  p.fogBlendProc = __glFogBlendColor;
}

void __glInstallFogStages(RenderContext* ctx) {
  SpanStageSources& s = ctx->spanStageSources;
  s.fog[0] = __glFogSpan;
  s.fog[1] = __glFogSpanMasked;
  s.fogPerPixel[0] = __glFogSpanPerPixel;
  s.fogPerPixel[1] = __glFogSpanPerPixelMasked;
  ctx->vertexAttributeProcs.vertexFogProc = __glFogVertexFactorOne;
}
}
