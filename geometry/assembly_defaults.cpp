// The defaults of primitive assembly and clipping, installed with the other
// default procedures at a context's first make-current.
#include "geometry/assembly_procs.h"

namespace {

// The position is the GL mode value, GL_POINTS 0 to GL_POLYGON 9, so the order must not change.
constexpr ContextProc kBeginProcs[kPrimitiveModes] = {
    __glBeginPoints,    __glBeginLines,         __glBeginLineLoop,   __glBeginLineStrip, __glBeginTriangles,
    __glBeginTriangleStrip, __glBeginTriangleFan, __glBeginQuads, __glBeginQuadStrip, __glBeginPolygon,
};

}  // namespace

extern "C" {

void __glInstallAssemblyProcs(RenderContext* ctx) {
  for (int mode = 0; mode < kPrimitiveModes; ++mode) ctx->beginProcs[mode] = kBeginProcs[mode];
  ctx->endProc = __glEndDefault;
  // Until a begin procedure puts another one here, a vertex that arrives draws nothing.
  ctx->vertexProc = reinterpret_cast<VertexProc>(__glNop);
  ctx->completePendingVertices = __glCompletePendingVertices;

  AssemblyProcs& a = ctx->assembly;
  a.clipTriangleProc = __glClipTriangle;
  a.polygonProc = __glClipCheckPolygon;
  a.lineClipProc = __glClipCheckLine;
  // Position alone is interpolated until validation runs __glPickClipInterpProcs and adds colour,
  // fog and texture.
  a.polygonClipInterp = __glClipInterpPosition;
  a.lineClipInterp = __glClipInterpPosition;
  a.rectProc = __glDrawRect;
  ctx->assemblyState.clipScratchCursor = ctx->matrixStacks.clipScratchVertices;

  ctx->pick.shade = __glPickShadeProcs;
  ctx->pick.clipInterp = __glPickClipInterpProcs;
  // Replaces the empty picker from __glInstallValidationProcs, so this installer has to run after
  // that one.
  ctx->validation.pickVcacheProcs = __glPickVcacheProcs;
}
}
