// Polygon and line clipping: polygons against the enabled user planes in eye
// space, then the frustum planes in clip space, one Sutherland-Hodgman pass
// per plane that the vertices' codes name; segments cut back end by end. The
// clipped result is projected and handed to the triangle or line renderer.
#include <bit>
#include <cstring>

#include "geometry/assembly_procs.h"

namespace {

const VertexCompleteProc kNoCompletion = reinterpret_cast<VertexCompleteProc>(__glNop);

// Frustum planes in the order of the clip-code bits, applied to clip (x, y, z, w).
constexpr float kFrustumPlanes[6][4] = {
    {1.0f, 0.0f, 0.0f, 1.0f},  {-1.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f},
    {0.0f, -1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f},  {0.0f, 0.0f, -1.0f, 1.0f},
};
constexpr int kUserPlanes = 6;
constexpr uint32_t kFrustumBits = 0x3F;
// Each pass may cut the polygon's boundary twice; a third crossing only comes
// from a non-convex or degenerate polygon, which is dropped.
constexpr int kCrossingsPerPass = 2;

inline float dot4(const float* v, const float* plane) {
  return plane[0] * v[0] + plane[1] * v[1] + plane[2] * v[2] + plane[3] * v[3];
}

// Negative and not -0: -0 and NaN count as inside.
inline bool outside(float d) { return std::bit_cast<uint32_t>(d) > 0x80000000u; }

inline void completeIfMissing(RenderContext* ctx, VertexRecord* v, uint32_t needs) {
  if (needs & ~v->has) v->complete(ctx, v, needs);
}

inline void lerpEye(VertexRecord* out, const VertexRecord* a, const VertexRecord* b, float t) {
  float e[4];
  for (int i = 0; i < 4; ++i) e[i] = b->eye[i] + t * (a->eye[i] - b->eye[i]);
  std::memcpy(out->eye, e, sizeof e);
}

// Window coordinates of a clipped result; an end whose texture coordinates
// were left undivided because it was outside gets the division now.
inline void projectClipped(const RenderContext* ctx, VertexRecord* v) {
  const float* vt = ctx->viewportState.viewportTransform;
  const float invW = 1.0f / v->clip[3];
  v->invW = invW;
  v->window[0] = v->clip[0] * invW * vt[0] + vt[1];
  v->window[1] = v->clip[1] * invW * vt[2] + vt[3];
  v->window[2] = v->clip[2] * invW * vt[4] + vt[5];
  if ((v->clipCode & CLIP_MASK) != 0 && (v->has & HAS_TEX_DIVIDED)) {
    v->texture[0] *= invW;
    v->texture[1] *= invW;
    v->texture[3] *= invW;
  }
}

// Rounding must not put a clipped vertex outside the viewport in x or y.
inline float clampTo(float v, float low, float high) { return v < low ? low : (v > high ? high : v); }
inline void clampToViewport(const RenderContext* ctx, VertexRecord* v) {
  const float* vt = ctx->viewportState.viewportTransform;
  v->window[0] = clampTo(v->window[0], vt[1] - vt[0], vt[1] + vt[0]);
  const float y0 = vt[3] - vt[2];
  const float y1 = vt[3] + vt[2];
  v->window[1] = y0 < y1 ? clampTo(v->window[1], y0, y1) : clampTo(v->window[1], y1, y0);
}

// One pass against a plane; distances come from the clip or the eye
// coordinates. Returns the output count, 0 when the polygon is dropped.
template <bool User>
int32_t clipToPlane(RenderContext* ctx, VertexRecord** in, int32_t count, VertexRecord** out, const float* plane) {
  const ClipInterpProc interp = ctx->assembly.polygonClipInterp;
  VertexRecord*& cursor = ctx->assemblyState.clipScratchCursor;
  auto distance = [plane](const VertexRecord* v) { return dot4(User ? v->eye : v->clip, plane); };
  VertexRecord* s = in[count - 1];
  float dS = distance(s);
  int32_t n = 0;
  int crossings = 0;
  for (int32_t i = 0; i < count; ++i) {
    VertexRecord* p = in[i];
    const float dP = distance(p);
    if (!outside(dP)) {
      if (!outside(dS)) {
        out[n++] = p;
      } else {
        // Checked before the record is taken: the scratch records hold two
        // crossings per pass and no more.
        if (crossings == kCrossingsPerPass) return 0;
        ++crossings;
        const float t = dP / (dP - dS);
        VertexRecord* made = cursor++;
        interp(made, s, p, t);
        if (User) lerpEye(made, s, p, t);
        made->edgeFlag = s->edgeFlag;
        made->has = s->has;
        out[n++] = made;
        out[n++] = p;
      }
    } else if (!outside(dS)) {
      if (crossings == kCrossingsPerPass) return 0;
      ++crossings;
      const float t = dS / (dS - dP);
      VertexRecord* made = cursor++;
      interp(made, p, s, t);
      if (User) lerpEye(made, p, s, t);
      // The new edge along the plane is a real edge of the clipped polygon.
      made->edgeFlag = 1;
      made->has = s->has;
      out[n++] = made;
    }
    s = p;
    dS = dP;
  }
  return n;
}

// The n vertices as a fan (v0, vi, vi+1); only the polygon's own edges keep
// their flags, the fan's interior edges are flagged off for each call.
void fanOut(RenderContext* ctx, VertexRecord** v, int32_t n) {
  const TriangleProc triangle = ctx->primitives.triangleProc;
  if (n == 3) {
    triangle(ctx, v[0], v[1], v[2]);
    return;
  }
  VertexRecord* v0 = v[0];
  const uint8_t firstFlag = v0->edgeFlag;
  for (int32_t i = 1; i <= n - 2; ++i) {
    VertexRecord* next = v[i + 1];
    const bool first = i == 1;
    const bool last = i == n - 2;
    const uint8_t nextFlag = next->edgeFlag;
    if (!last) next->edgeFlag = 0;
    if (!first) v0->edgeFlag = 0;
    triangle(ctx, v0, v[i], next);
    next->edgeFlag = nextFlag;
    v0->edgeFlag = firstFlag;
  }
}

template <bool Flat>
void checkLine(RenderContext* ctx, VertexRecord* a, VertexRecord* b) {
  const uint32_t orCode = (a->clipCode | b->clipCode) & CLIP_MASK;
  if (orCode == 0) {
    completeIfMissing(ctx, a, Flat ? ctx->derived.commonNeeds : ctx->derived.frontNeeds);
    completeIfMissing(ctx, b, ctx->derived.frontNeeds);
    ctx->primitives.lineProc(ctx, a, b);
  } else if ((a->clipCode & b->clipCode & CLIP_MASK) == 0) {
    __glClipLine(ctx, a, b);
  }
}

// Cuts the end `cut` of a segment back to a plane into the scratch record,
// taking the attributes the other end `keep` has.
inline VertexRecord* cutEnd(RenderContext* ctx, VertexRecord* scratch, VertexRecord* cut, VertexRecord* keep,
                            float t, bool user) {
  ctx->assembly.lineClipInterp(scratch, cut, keep, t);
  if (user) lerpEye(scratch, cut, keep, t);
  scratch->has = keep->has;
  scratch->complete = kNoCompletion;
  scratch->color = scratch->front;
  return scratch;
}

}  // namespace

extern "C" {

void __glClipCheckPolygon(RenderContext* ctx, VertexRecord* first, int32_t count) {
  ctx->provokingVertex = first;
  VertexRecord* vertices[kClipPolygonInput];
  uint32_t andCode = ~0u;
  uint32_t orCode = 0;
  for (int32_t i = 0; i < count; ++i) {
    vertices[i] = first + i;
    andCode &= first[i].clipCode;
    orCode |= first[i].clipCode;
  }
  if (andCode & CLIP_MASK) return;
  __glClipPolygon(ctx, vertices, count, orCode);
}

void __glClipTriangle(RenderContext* ctx, VertexRecord* v0, VertexRecord* v1, VertexRecord* v2, uint32_t orCode) {
  VertexRecord* vertices[3] = {v0, v1, v2};
  __glClipPolygon(ctx, vertices, 3, orCode);
}

void __glClipPolygon(RenderContext* ctx, VertexRecord** vertices, int32_t count, uint32_t orCode) {
  const DerivedState& d = ctx->derived;
  const uint32_t needs = d.frontNeeds | d.backNeeds | HAS_CLIP;
  ctx->assemblyState.clipScratchCursor = ctx->matrixStacks.clipScratchVertices;
  orCode &= CLIP_MASK;
  if (orCode == 0) {
    // Nothing to clip: the vertices keep the projection their clip-code
    // procedure gave them.
    fanOut(ctx, vertices, count);
    return;
  }
  for (int32_t i = 0; i < count; ++i) completeIfMissing(ctx, vertices[i], needs);

  VertexRecord* buffers[2][kClipPassVertices];
  VertexRecord** in = vertices;
  int which = 0;
  const uint32_t userBits = orCode >> 6;
  for (int i = 0; i < kUserPlanes && (userBits >> i) != 0; ++i) {
    if (!((userBits >> i) & 1)) continue;
    VertexRecord** out = buffers[which];
    count = __glClipToUserPlane(ctx, in, count, out, ctx->transformMode.eyeClipPlanes[i]);
    if (count < 3) return;
    in = out;
    which ^= 1;
  }
  for (int i = 0; i < 6; ++i) {
    if (!((orCode & kFrustumBits) >> i & 1)) continue;
    VertexRecord** out = buffers[which];
    count = __glClipToFrustumPlane(ctx, in, count, out, kFrustumPlanes[i]);
    if (count < 3) return;
    in = out;
    which ^= 1;
  }
  for (int32_t i = 0; i < count; ++i) {
    projectClipped(ctx, in[i]);
    clampToViewport(ctx, in[i]);
  }
  fanOut(ctx, in, count);
}

int32_t __glClipToUserPlane(RenderContext* ctx, VertexRecord** in, int32_t count, VertexRecord** out,
                            const float* plane) {
  return clipToPlane<true>(ctx, in, count, out, plane);
}

int32_t __glClipToFrustumPlane(RenderContext* ctx, VertexRecord** in, int32_t count, VertexRecord** out,
                               const float* plane) {
  return clipToPlane<false>(ctx, in, count, out, plane);
}

void __glClipCheckLine(RenderContext* ctx, VertexRecord* a, VertexRecord* b) { checkLine<false>(ctx, a, b); }

void __glClipCheckLineFlat(RenderContext* ctx, VertexRecord* a, VertexRecord* b) { checkLine<true>(ctx, a, b); }

void __glClipLine(RenderContext* ctx, VertexRecord* a, VertexRecord* b) {
  const uint32_t needs = ctx->derived.frontNeeds | HAS_CLIP;
  completeIfMissing(ctx, a, needs);
  completeIfMissing(ctx, b, needs);
  VertexRecord* const provoking = b;
  const uint32_t orCode = (a->clipCode | b->clipCode) & CLIP_MASK;
  VertexRecord scratchA;
  VertexRecord scratchB;

  for (int plane = 0; plane < kUserPlanes + 6; ++plane) {
    const bool user = plane < kUserPlanes;
    const uint32_t bit = user ? (CLIP_USER0 << plane) : (1u << (plane - kUserPlanes));
    if (!(orCode & bit)) continue;
    const float* p = user ? ctx->transformMode.eyeClipPlanes[plane] : kFrustumPlanes[plane - kUserPlanes];
    const float dA = dot4(user ? a->eye : a->clip, p);
    const float dB = dot4(user ? b->eye : b->clip, p);
    const bool aOut = outside(dA);
    const bool bOut = outside(dB);
    if (aOut && bOut) return;
    if (aOut) {
      a = cutEnd(ctx, &scratchA, a, b, dB / (dB - dA), user);
    } else if (bOut) {
      b = cutEnd(ctx, &scratchB, b, a, dA / (dA - dB), user);
    }
  }
  projectClipped(ctx, a);
  projectClipped(ctx, b);

  if (ctx->lighting.shadeModel == GL_FLAT) {
    // The clipped segment takes the colour of its provoking end as given.
    completeIfMissing(ctx, provoking, needs & (HAS_FRONT | HAS_NORMAL | HAS_EYE));
    b->color = provoking->front;
    completeIfMissing(ctx, a, needs);
    completeIfMissing(ctx, b, needs);
    ctx->primitives.lineProc(ctx, a, b);
    b->color = b->front;
  } else {
    completeIfMissing(ctx, a, needs);
    completeIfMissing(ctx, b, needs);
    ctx->primitives.lineProc(ctx, a, b);
  }
}

void __glPickShadeProcs(RenderContext* ctx) {
  ctx->assembly.lineClipProc = ctx->lighting.shadeModel == GL_FLAT ? __glClipCheckLineFlat : __glClipCheckLine;
  ctx->assembly.clipTriangleProc = __glClipTriangle;
}
}
