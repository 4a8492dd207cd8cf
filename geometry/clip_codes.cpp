// Clip-code procedures: the frustum (and user-plane) code of a vertex's clip
// coordinates and, for a vertex inside every plane, its window coordinates.
#include <cstring>

#include "geometry/geometry_procs.h"
#include "vevuror/render_context.h"

namespace {

constexpr uint32_t kOneBits = 0x3F800000u;

inline uint32_t bitsOf(float f) {
  uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

inline void project(const RenderContext* ctx, VertexRecord* v) {
  const float* t = ctx->viewportState.viewportTransform;
  const float invW = v->invW;
  v->window[0] = v->clip[0] * invW * t[0] + t[1];
  v->window[1] = v->clip[1] * invW * t[2] + t[3];
  v->window[2] = v->clip[2] * invW * t[4] + t[5];
}

// Floating-point frustum tests; each pair is tested on its own, so a vertex
// behind the eye can be outside both planes of a pair.
inline uint32_t frustumCodeByCompare(const VertexRecord* v) {
  const float w = v->clip[3];
  const float negW = -w;
  uint32_t code = 0;
  for (int i = 0; i < 3; ++i) {
    const float c = v->clip[i];
    if (c < negW) code |= 1u << (2 * i);
    if (c > w) code |= 2u << (2 * i);
  }
  return code;
}

}  // namespace

extern "C" {

uint32_t __glClipCodeProject(RenderContext* ctx, VertexRecord* v) {
  const uint32_t wBits = bitsOf(v->clip[3]);
  uint32_t code = 0;
  if (static_cast<int32_t>(wBits) > 0) {
    // w positive: |c| > w compares as unsigned magnitudes of the bit patterns.
    v->invW = wBits == kOneBits ? v->clip[3] : 1.0f / v->clip[3];
    for (int i = 0; i < 3; ++i) {
      const uint32_t c = bitsOf(v->clip[i]);
      if ((c & 0x7FFFFFFFu) > wBits) code |= (c & 0x80000000u) ? (1u << (2 * i)) : (2u << (2 * i));
    }
  } else {
    code = frustumCodeByCompare(v);
    if (code == 0) v->invW = 1.0f / v->clip[3];
  }
  v->has |= HAS_CLIP;
  if (code == 0) project(ctx, v);
  return code;
}

uint32_t __glClipCodeProjectNoDivide(RenderContext* ctx, VertexRecord* v) {
  const float w = v->clip[3];
  const float negW = -w;
  const float x = v->clip[0];
  const float y = v->clip[1];
  uint32_t code = 0;
  if (x < negW) code |= CLIP_LEFT;
  if (x > w) code |= CLIP_RIGHT;
  if (y < negW) code |= CLIP_BOTTOM;
  if (y > w) code |= CLIP_TOP;
  v->invW = w;
  v->has |= HAS_CLIP;
  if (code == 0) {
    const float* t = ctx->viewportState.viewportTransform;
    v->window[0] = x * t[0] + t[1];
    v->window[1] = y * t[2] + t[3];
    v->window[2] = v->clip[2] * t[4] + t[5];
  }
  return code;
}

uint32_t __glClipCodeUser(RenderContext* ctx, VertexRecord* v) {
  v->complete(ctx, v, HAS_EYE);
  v->invW = 1.0f / v->clip[3];
  uint32_t code = frustumCodeByCompare(v);
  const float(*planes)[4] = ctx->transformMode.eyeClipPlanes;
  const float* e = v->eye;
  for (uint32_t bits = ctx->enable.clipPlaneEnables, i = 0; bits != 0; bits >>= 1, ++i) {
    if ((bits & 1) == 0) continue;
    const float* p = planes[i];
    if (p[0] * e[0] + p[1] * e[1] + p[2] * e[2] + p[3] * e[3] < 0.0f) code |= CLIP_USER0 << i;
  }
  v->has |= HAS_CLIP;
  if (code == 0) project(ctx, v);
  return code;
}

uint32_t __glClipCodeUser2(RenderContext* ctx, VertexRecord* v) {
  v->obj[2] = 0.0f;
  v->obj[3] = 1.0f;
  return __glClipCodeUser(ctx, v);
}

uint32_t __glClipCodeUser3(RenderContext* ctx, VertexRecord* v) {
  v->obj[3] = 1.0f;
  return __glClipCodeUser(ctx, v);
}
}
