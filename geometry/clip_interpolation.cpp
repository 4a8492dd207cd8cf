// Clip interpolators: a new vertex between one outside a clip plane (a) and
// one inside it (b), out = b + t (a - b), for exactly the attributes the state
// uses. The twenty forms are generated from their three parts; validation
// picks one for polygons and one for lines.
#include "geometry/assembly_procs.h"

namespace {

// Colour parts.
constexpr int kNoColor = 0;
constexpr int kIndex = 1;
constexpr int kRGBA = 2;
constexpr int kIndexTwoSided = 3;
constexpr int kRGBATwoSided = 4;

inline float lerp(float a, float b, float t) { return b + t * (a - b); }

// What a vertex's texture coordinates are multiplied by to undo a division
// by w already applied: only a vertex inside every plane was divided early.
inline float undivide(const VertexRecord* v) {
  return ((v->clipCode & CLIP_MASK) == 0 && (v->has & HAS_TEX_DIVIDED)) ? v->clip[3] : 1.0f;
}

template <int Color, bool Fog, bool Texture>
void interpolate(VertexRecord* out, const VertexRecord* a, const VertexRecord* b, float t) {
  // Everything read from a and b is read before out is written: the line
  // clipper cuts a record it made already again, passing it as a and out.
  float ta[4], tb[4];
  if constexpr (Texture) {
    const float ua = undivide(a);
    const float ub = undivide(b);
    for (int i = 0; i < 4; ++i) {
      ta[i] = a->texture[i];
      tb[i] = b->texture[i];
    }
    if (ua != 1.0f) {
      ta[0] *= ua;
      ta[1] *= ua;
      ta[3] *= ua;
    }
    if (ub != 1.0f) {
      tb[0] *= ub;
      tb[1] *= ub;
      tb[3] *= ub;
    }
  }
  const bool fogValue = Fog && (a->has & HAS_FOG) != 0;

  const float w = lerp(a->clip[3], b->clip[3], t);
  out->clip[3] = w;
  out->invW = 1.0f / w;
  for (int i = 0; i < 3; ++i) out->clip[i] = lerp(a->clip[i], b->clip[i], t);
  out->clipCode = CLIP_GENERATED;

  if constexpr (Color == kIndex || Color == kIndexTwoSided) {
    out->front[0] = lerp(a->front[0], b->front[0], t);
    if constexpr (Color == kIndexTwoSided) out->back[0] = lerp(a->back[0], b->back[0], t);
  } else if constexpr (Color == kRGBA || Color == kRGBATwoSided) {
    for (int i = 0; i < 4; ++i) out->front[i] = lerp(a->front[i], b->front[i], t);
    if constexpr (Color == kRGBATwoSided) {
      for (int i = 0; i < 4; ++i) out->back[i] = lerp(a->back[i], b->back[i], t);
    }
  }
  if constexpr (Fog) {
    if (fogValue) {
      out->fog = lerp(a->fog, b->fog, t);
    } else {
      out->eye[2] = lerp(a->eye[2], b->eye[2], t);
    }
  }
  if constexpr (Texture) {
    for (int i = 0; i < 4; ++i) out->texture[i] = lerp(ta[i], tb[i], t);
  }
}

template <int Index>
constexpr ClipInterpProc entry() {
  return interpolate<Index % 5, (Index / 5) % 2 == 1, Index >= 10>;
}

}  // namespace

extern "C" {

void __glClipInterpPosition(VertexRecord* out, const VertexRecord* a, const VertexRecord* b, float t) {
  interpolate<kNoColor, false, false>(out, a, b, t);
}

// Indexed by colour part + 5 x fog + 10 x texture.
const ClipInterpProc __glClipInterpProcs[20] = {
    __glClipInterpPosition, entry<1>(),  entry<2>(),  entry<3>(),  entry<4>(),  entry<5>(),  entry<6>(),
    entry<7>(),             entry<8>(),  entry<9>(),  entry<10>(), entry<11>(), entry<12>(), entry<13>(),
    entry<14>(),            entry<15>(), entry<16>(), entry<17>(), entry<18>(), entry<19>(),
};

void __glPickClipInterpProcs(RenderContext* ctx) {
  namespace rk = rasterkey;
  const uint32_t enables = ctx->enable.enables;
  const bool twoSided = (enables & kEnableLighting) && ctx->lighting.twoSided;
  int line = kNoColor;
  int polygon = kNoColor;
  if (ctx->lighting.shadeModel != GL_FLAT) {
    const bool index = ctx->modes.colorIndexMode != 0;
    line = index ? kIndex : kRGBA;
    polygon = twoSided ? (index ? kIndexTwoSided : kRGBATwoSided) : line;
  }
  const uint32_t key = ctx->rasterKey;
  // Per-vertex fog with smooth shading is already in the vertex colours.
  if ((key & rk::kFragmentFog) || ((key & rk::kVertexFog) && !(key & rk::kSmooth))) {
    line += 5;
    polygon += 5;
  }
  if (ctx->derived.texturing) {
    line += 10;
    polygon += 10;
  }
  ctx->assembly.lineClipInterp = __glClipInterpProcs[line];
  ctx->assembly.polygonClipInterp = __glClipInterpProcs[polygon];
}
}
