// Completion: computes, in a fixed order, exactly the derived attributes a
// consumer needs and the record lacks, then marks every needed bit present.
#include <cstring>

#include "geometry/geometry_procs.h"
#include "vevuror/render_context.h"

namespace {

enum Coordinates { kTwo = 2, kThree = 3, kFour = 4 };

template <Coordinates N>
void transformEye(const MatrixRecord& m, VertexRecord* v) {
  if constexpr (N == kTwo) m.xform2(v->eye, v->obj, &m);
  if constexpr (N == kThree) m.xform3(v->eye, v->obj, &m);
  if constexpr (N == kFour) m.xform4(v->eye, v->obj, &m);
}

// The plane term lets a general inverse transpose carry the normal as a
// four-component vector.
template <Coordinates N>
float planeTerm(const VertexRecord* v) {
  const float* n = v->normal;
  const float* o = v->obj;
  if constexpr (N == kTwo) return -(n[0] * o[0] + n[1] * o[1]);
  if constexpr (N == kThree) return -(n[0] * o[0] + n[1] * o[1] + n[2] * o[2]);
  uint32_t wBits;
  std::memcpy(&wBits, &o[3], sizeof wBits);
  if ((wBits & 0x7FFFFFFFu) == 0) return 0.0f;
  return -(n[0] * o[0] + n[1] * o[1] + n[2] * o[2]) / o[3];
}

template <Coordinates N>
void transformNormal(RenderContext* ctx, VertexRecord* v) {
  MatrixStackEntry* e = ctx->matrixStacks.modelViewTop;
  if (e->inverseStale) ctx->matrixProcs.computeInverse(ctx, e);
  const MatrixRecord& it = e->inverseTranspose;
  if (it.type == MT_GENERAL) v->normal[3] = planeTerm<N>(v);
  // Transforms never write their own input: the result goes through a
  // temporary whether or not it is normalised.
  float transformed[4];
  it.xform3(transformed, v->normal, &it);
  ctx->vertexProcs.finishNormal(v->normal, transformed);
}

template <Coordinates N>
void completeVertex(RenderContext* ctx, VertexRecord* v, uint32_t needs) {
  const uint32_t missing = needs & ~v->has;
  if (missing & HAS_EYE) transformEye<N>(ctx->matrixStacks.modelViewTop->matrix, v);
  if (missing & HAS_NORMAL) transformNormal<N>(ctx, v);
  const VertexAttributeProcs& procs = ctx->vertexAttributeProcs;
  if (missing & HAS_FOG) v->fog = procs.vertexFogProc(ctx, v);
  if (missing & HAS_TEXTURE) {
    if constexpr (N == kTwo) v->obj[2] = 0.0f;
    if constexpr (N != kFour) v->obj[3] = 1.0f;
    procs.texGenVertex(ctx, v);
  }
  // Lighting (or, unlit, the current colour with vertex fog) gives the face
  // colours; validation keeps the procedure matching the state.
  if (missing & HAS_FRONT) ctx->lightVertex(ctx, 0, v);
  if (missing & HAS_BACK) ctx->lightVertex(ctx, 1, v);
  v->has |= missing;
}

}  // namespace

extern "C" {

void __glCopyNormal(float* normal, const float* transformed) { std::memcpy(normal, transformed, 4 * sizeof(float)); }

void __glCompleteVertex2(RenderContext* ctx, VertexRecord* v, uint32_t needs) { completeVertex<kTwo>(ctx, v, needs); }
void __glCompleteVertex3(RenderContext* ctx, VertexRecord* v, uint32_t needs) {
  completeVertex<kThree>(ctx, v, needs);
}
void __glCompleteVertex4(RenderContext* ctx, VertexRecord* v, uint32_t needs) {
  completeVertex<kFour>(ctx, v, needs);
}
}
