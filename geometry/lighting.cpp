// The lighting procedures: the lit colour of one vertex for one face, in
// framebuffer units (RGBA) or as a colour index, from the derived records
// alone; and the per-vertex fog that follows lighting or replaces it.
#include <cfloat>
#include <cmath>

#include "geometry/light_math.h"
#include "geometry/lighting_links.h"
#include "raster/fog.h"

using namespace lighting;

namespace {

using Product = float (LightDerived::*)[3];
// Indexed by face: 0 front, 1 back.
constexpr Product kAmbient[2] = {&LightDerived::ambientProduct, &LightDerived::backAmbientProduct};
constexpr Product kDiffuse[2] = {&LightDerived::diffuseProduct, &LightDerived::backDiffuseProduct};
constexpr Product kSpecular[2] = {&LightDerived::specularProduct, &LightDerived::backSpecularProduct};
constexpr MaterialDerived RenderContext::*kMaterialDerived[2] = {&RenderContext::frontMaterialDerived,
                                                                 &RenderContext::backMaterialDerived};
constexpr MaterialState LightingAttribs::*kMaterial[2] = {&LightingAttribs::front, &LightingAttribs::back};
constexpr float (VertexRecord::*kColor[2])[4] = {&VertexRecord::front, &VertexRecord::back};

enum class Rounding { kNearest, kHalfUp };

// The table power for a cosine, or false when the cosine lies below the
// table's threshold and adds nothing.
bool tablePower(double cosine, float threshold, float scale, const float* values, Rounding rounding, float* power) {
  const float s = static_cast<float>(cosine - threshold);
  if (!(s >= 0.0f)) return false;  // -0 counts as zero
  const double x = static_cast<double>(s) * scale;
  const int32_t i = rounding == Rounding::kNearest ? truncate(std::nearbyint(x)) : truncate(x + 0.5);
  *power = static_cast<uint32_t>(i) < static_cast<uint32_t>(kSpecTableEntries) ? values[i] : 1.0f;
  return true;
}

struct Face {
  float n[3];
  const MaterialDerived* m;
  const MaterialState* material;
  int32_t face;
};

Face faceOf(RenderContext* ctx, int32_t face, const VertexRecord* v) {
  const float sign = face != 0 ? -1.0f : 1.0f;
  return Face{{sign * v->normal[0], sign * v->normal[1], sign * v->normal[2]},
              &(ctx->*kMaterialDerived[face]),
              &(ctx->lighting.*kMaterial[face]),
              face};
}

void addScaled(double* c, double k, const float* p) {
  for (int i = 0; i < 3; ++i) c[i] += k * p[i];
}

// Ambient, diffuse and specular of a light at infinity seen from an infinite
// viewer.
void addFastLight(double* c, const Face& f, const LightDerived* l, Rounding rounding) {
  addScaled(c, 1.0, l->*kAmbient[f.face]);
  const float nL = static_cast<float>(dot3(f.n, l->direction));
  if (notPositiveBits(nL)) return;
  float power;
  if (tablePower(dot3(f.n, l->halfVector), f.m->specThreshold, f.m->specScale, f.m->specValues, rounding, &power)) {
    addScaled(c, power, l->*kSpecular[f.face]);
  }
  addScaled(c, nL, l->*kDiffuse[f.face]);
}

struct LightGeometry {
  float u[3];  // unit vector from the vertex to the light
  float h[3];  // unit half vector
  double attenuation;
};

// Direction, half vector, and distance attenuation times the spot factor; a
// zero attenuation means the light adds nothing at all.
LightGeometry lightGeometry(const RenderContext* ctx, const VertexRecord* v, const LightDerived* l) {
  LightGeometry g;
  float vp[3];
  __glHomogeneousDiff(vp, v->eye, l->eyePosition);
  const float d2 = static_cast<float>(dot3(vp, vp));
  normalize3(g.u, vp);
  float sum[3];
  if (ctx->lighting.localViewer) {
    const float toEye[3] = {-v->eye[0], -v->eye[1], -v->eye[2]};
    float e[3];
    normalize3(e, toEye);
    for (int i = 0; i < 3; ++i) sum[i] = g.u[i] + e[i];
  } else {
    sum[0] = g.u[0];
    sum[1] = g.u[1];
    sum[2] = g.u[2] + 1.0f;
  }
  normalize3(g.h, sum);

  double a = 1.0;
  if (!isZero(l->eyePosition[3])) {
    if (isZero(l->linearAttenuation) && isZero(l->quadraticAttenuation)) {
      a = l->invConstantAttenuation;
    } else {
      const double d = std::sqrt(static_cast<double>(d2));
      a = 1.0 / (l->constantAttenuation + d * (l->linearAttenuation + d * l->quadraticAttenuation));
    }
    // Unbounded attenuation (all terms zero) saturates instead of making
    // infinities, which would turn zero products into NaN.
    if (!(a <= FLT_MAX)) a = FLT_MAX;
  }
  if (l->isSpot) {
    const double r = -dot3(g.u, l->spotDirection);
    if (r < l->spotThreshold || static_cast<float>(r) < l->spotCutoffCos) {
      a = 0.0;
    } else {
      const int32_t i = truncate((r - l->spotThreshold) * l->spotScale + 0.5);
      if (static_cast<uint32_t>(i) < static_cast<uint32_t>(kSpecTableEntries)) a *= l->spotValues[i];
    }
  }
  g.attenuation = a;
  return g;
}

void storeRGBA(RenderContext* ctx, VertexRecord* v, int32_t face, const double* c, float alpha) {
  float* out = v->*kColor[face];
  for (int i = 0; i < 3; ++i) {
    const float x = static_cast<float>(c[i] < FLT_MAX ? c[i] : FLT_MAX);
    const float scale = ctx->colorScales[i];
    out[i] = notPositiveBits(x) ? 0.0f : (x >= scale ? scale : x);
  }
  out[3] = alpha;
}

float indexFromSums(const Face& f, double s, double d) {
  const MaterialState& m = *f.material;
  if (s >= 1.0) return m.specularIndex;
  const double index = m.ambientIndex + (1.0 - s) * f.m->diffuseMinusAmbientIndex * d +
                       s * f.m->specularMinusAmbientIndex;
  return index > m.specularIndex ? m.specularIndex : static_cast<float>(index);
}

// Index offset and shift: the index with 8 fraction bits, shifted, plus the
// offset. The shift is bounded to the word so that it stays defined.
float offsetAndShift(const Face& f, float index) {
  const int64_t fraction = truncate(static_cast<double>(index) * 256.0 + 0.5);
  int32_t k = truncate(f.material->indexShift);
  k = k > 31 ? 31 : (k < -31 ? -31 : k);
  const int64_t shifted = k > 0 ? fraction * (int64_t{1} << k) : fraction >> -k;
  const int32_t offset = truncate(*f.m->indexOffsetSource);
  return static_cast<float>((static_cast<double>(offset) * 256.0 + static_cast<double>(shifted)) * 0.00390625);
}

void ciFastSums(const RenderContext* ctx, const Face& f, double* s, double* d) {
  for (const LightDerived* l = ctx->enabledLights; l != nullptr; l = l->next) {
    const float nL = static_cast<float>(dot3(f.n, l->direction));
    if (!(nL > 0.0f)) continue;
    *d += nL * static_cast<double>(l->diffuseLuminance);
    float power;
    if (tablePower(dot3(f.n, l->halfVector), f.m->specThreshold, f.m->specScale, f.m->specValues,
                   Rounding::kHalfUp, &power)) {
      *s += static_cast<double>(l->specularLuminance) * power;
    }
  }
}

float ciFast(RenderContext* ctx, const Face& f) {
  double s = 0.0;
  double d = 0.0;
  ciFastSums(ctx, f, &s, &d);
  return indexFromSums(f, s, d);
}

// Vertex colours are fogged by the same blend as fragments.
void fogRGBA(RenderContext* ctx, int32_t face, VertexRecord* v) {
  float* c = v->*kColor[face];
  __glFogBlendColor(ctx, c, c, v->fog);
}

// A fogged vertex index stops at the top of the index range, so that the
// interpolation across a primitive never starts beyond it.
void fogCI(RenderContext* ctx, int32_t face, VertexRecord* v) {
  float* c = v->*kColor[face];
  const float top = static_cast<float>(maskOfBits(ctx->modes.colorBits));
  __glFogBlendColor(ctx, c, c, v->fog);
  if (top < c[0]) c[0] = top;
}

}  // namespace

extern "C" {

// The vector from vertex p to light q, both homogeneous. With finite w's the
// points are brought to w = 1 first, so that the length is the true distance
// and a negative w cannot turn the direction around.
void __glHomogeneousDiff(float out[3], const float p[4], const float q[4]) {
  const bool pFinite = !isZero(p[3]);
  const bool qFinite = !isZero(q[3]);
  for (int i = 0; i < 3; ++i) {
    if (pFinite) {
      out[i] = qFinite ? static_cast<float>(static_cast<double>(q[i]) / q[3] - static_cast<double>(p[i]) / p[3]) : q[i];
    } else {
      out[i] = qFinite ? -p[i] : q[i] - p[i];
    }
  }
}

void __glLightRGBAFast(RenderContext* ctx, int32_t face, VertexRecord* v) {
  const Face f = faceOf(ctx, face, v);
  double c[3] = {f.m->sceneColor[0], f.m->sceneColor[1], f.m->sceneColor[2]};
  for (const LightDerived* l = ctx->enabledLights; l != nullptr; l = l->next) addFastLight(c, f, l, Rounding::kNearest);
  storeRGBA(ctx, v, face, c, f.m->diffuseAlpha);
}

void __glLightRGBAGeneral(RenderContext* ctx, int32_t face, VertexRecord* v) {
  const Face f = faceOf(ctx, face, v);
  double c[3] = {f.m->sceneColor[0], f.m->sceneColor[1], f.m->sceneColor[2]};
  const bool infiniteVertex = isZero(v->eye[3]);
  for (const LightDerived* l = ctx->enabledLights; l != nullptr; l = l->next) {
    if (!l->needsGeneral && !infiniteVertex) {
      addFastLight(c, f, l, Rounding::kHalfUp);
      continue;
    }
    const LightGeometry g = lightGeometry(ctx, v, l);
    if (g.attenuation == 0.0) continue;
    double s[3] = {0.0, 0.0, 0.0};
    addScaled(s, 1.0, l->*kAmbient[face]);
    const double nL = dot3(f.n, g.u);
    if (nL > 0.0) {
      float power;
      if (tablePower(dot3(f.n, g.h), f.m->specThreshold, f.m->specScale, f.m->specValues, Rounding::kHalfUp,
                     &power)) {
        addScaled(s, power, l->*kSpecular[face]);
      }
      addScaled(s, nL, l->*kDiffuse[face]);
    }
    for (int i = 0; i < 3; ++i) c[i] += g.attenuation * s[i];
  }
  storeRGBA(ctx, v, face, c, f.m->diffuseAlpha);
}

void __glLightCIFast(RenderContext* ctx, int32_t face, VertexRecord* v) {
  (v->*kColor[face])[0] = ciFast(ctx, faceOf(ctx, face, v));
}

void __glLightCIFastExtra(RenderContext* ctx, int32_t face, VertexRecord* v) {
  const Face f = faceOf(ctx, face, v);
  (v->*kColor[face])[0] = offsetAndShift(f, ciFast(ctx, f));
}

void __glLightCIGeneral(RenderContext* ctx, int32_t face, VertexRecord* v) {
  const Face f = faceOf(ctx, face, v);
  double s = 0.0;
  double d = 0.0;
  const bool infiniteVertex = isZero(v->eye[3]);
  for (const LightDerived* l = ctx->enabledLights; l != nullptr; l = l->next) {
    if (!l->needsGeneral && !infiniteVertex) {
      const float nL = static_cast<float>(dot3(f.n, l->direction));
      if (!(nL > 0.0f)) continue;
      d += nL * static_cast<double>(l->diffuseLuminance);
      float power;
      if (tablePower(dot3(f.n, l->halfVector), f.m->specThreshold, f.m->specScale, f.m->specValues,
                     Rounding::kHalfUp, &power)) {
        s += static_cast<double>(l->specularLuminance) * power;
      }
      continue;
    }
    const LightGeometry g = lightGeometry(ctx, v, l);
    if (g.attenuation == 0.0) continue;
    const double nL = dot3(f.n, g.u);
    if (!(nL > 0.0)) continue;
    d += l->diffuseLuminance * g.attenuation * nL;
    float power;
    if (tablePower(dot3(f.n, g.h), f.m->specThreshold, f.m->specScale, f.m->specValues, Rounding::kHalfUp,
                   &power)) {
      s += g.attenuation * l->specularLuminance * power;
    }
  }
  float index = indexFromSums(f, s, d);
  if (!isZero(f.material->indexShift) || !isZero(*f.m->indexOffsetSource)) index = offsetAndShift(f, index);
  (v->*kColor[face])[0] = index;
}

void __glVertexFogRGBA(RenderContext* ctx, int32_t face, VertexRecord* v) { fogRGBA(ctx, face, v); }

void __glVertexFogCI(RenderContext* ctx, int32_t face, VertexRecord* v) { fogCI(ctx, face, v); }

void __glLightFogRGBA(RenderContext* ctx, int32_t face, VertexRecord* v) {
  ctx->lightVertexInner(ctx, face, v);
  fogRGBA(ctx, face, v);
}

void __glLightFogCI(RenderContext* ctx, int32_t face, VertexRecord* v) {
  ctx->lightVertexInner(ctx, face, v);
  fogCI(ctx, face, v);
}
}
