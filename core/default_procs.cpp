// The procedures and buffers a context receives at its first make-current.
#include "core/perf_histogram.h"
#include "pixel/pixel_commands.h"
#include "raster/accum_buffer.h"
#include "raster/blend.h"
#include "geometry/assembly_procs.h"
#include "geometry/geometry_procs.h"
#include "raster/buffer_binding.h"
#include "raster/fog.h"
#include "raster/rgba_color_buffer.h"
#include "raster/index_color_buffer.h"
#include "raster/span_pipeline.h"
#include "raster/triangle_procs.h"
#include "vevuror/render_context.h"

namespace {

// Prepares a context's buffer records and procedure pointers at its first make-current.
// __glCreateBuffers comes first and sets up the buffers that the modes ask for;
// __glInstallDefaultProcs then fills the picker table and gives the drawing pointers do-nothing
// starting values. The pickers choose real renderers at validation, so a primitive that arrives
// earlier draws nothing instead of going through a null pointer.
const ContextProc kNop = reinterpret_cast<ContextProc>(__glNop);

// glFlush and glFinish call through these pointers without a null test, so a context needs some
// procedure there from the start.
void defaultFlush(RenderContext*) {}
void defaultFinish(RenderContext*) {}

// The mode belongs to the context, so its front and back buffers are of the same kind.
void initColorBuffer(RenderContext* ctx, ColorBuffer* buffer) {
  if (ctx->modes.colorIndexMode) {
    __glInitIndexColorBuffer(buffer, ctx);
  } else {
    __glInitRGBAColorBuffer(buffer, ctx);
  }
}

}  // namespace

extern "C" {

// Has to run before __glBindDrawableBuffers. The buffer records are members of the context, so
// none of them is allocated separately.
void __glCreateBuffers(RenderContext* ctx) {
  __glBeginMode = kBeginValidate;
  ctx->dirtyGeneral |= 0x3FF;
  ctx->front = &ctx->frontBuffer;
  initColorBuffer(ctx, &ctx->frontBuffer);
  // A single-buffered context leaves back unset, and its draw buffer defaults to GL_FRONT.
  if (ctx->modes.doubleBuffered) {
    ctx->back = &ctx->backBuffer;
    initColorBuffer(ctx, &ctx->backBuffer);
  }
  if (ctx->modes.haveAccumBuffer) __glInitAccumBuffer(&ctx->accumBuffer, ctx);
  if (ctx->modes.haveDepthBuffer) __glInitDepthBuffer(&ctx->depthBuffer, ctx);
  // Without a depth buffer the viewport transform still needs a z scale.
  if (!ctx->modes.haveDepthBuffer) ctx->depthBuffer.scale = 0x7FFFFF80u;
  if (ctx->modes.haveStencilBuffer) __glInitStencilBuffer(&ctx->stencilBuffer, ctx);
  __glInitAncillaryBuffer(&ctx->ownershipMask);
  // Comes after the depth scale is settled, by the depth buffer's own setup or by the fixed value
  // above.
  __glApplyDepthRange(ctx);
}

void __glInstallDefaultProcs(RenderContext* ctx) {
  PickProcs& p = ctx->pick;
  p = PickProcs{};
  ContextProc* const words = reinterpret_cast<ContextProc*>(&p);
  // Treats PickProcs as an array of words, which holds as long as it has nothing but procedure
  // pointers. A picker that is not assigned later is thereby a no-op, and the assignments must
  // follow this loop or they would be wiped out.
  for (size_t i = 0; i < sizeof(PickProcs) / sizeof(ContextProc); ++i) words[i] = kNop;
  p.callValidate = __glCallValidate;
  p.validate = __glValidate;
  p.blend = __glPickBlendProcs;
  p.colorMaterial = __glPickColorMaterialProcs;
  p.depth = __glPickDepthProcs;
  p.pixel = __glPickPixelProcs;

  ctx->flushProc = defaultFlush;
  ctx->finishProc = defaultFinish;
  // Vertices sent before any glBegin land in a no-op, the same state that __glEndDefault restores
  // after a primitive.
  ctx->vertexProc = reinterpret_cast<VertexProc>(__glNop);
  p.matrix = __glPickMatrixProcs;
  p.transform = __glPickTransformProcs;
  p.inverseTransform = __glPickInverseTransformProcs;
  p.combinedMatrix = __glUpdateCombinedMatrix;
  p.objectEyePosition = __glComputeObjectEyePosition;
  p.vertex = __glPickVertexProcs;
  __glInstallMatrixProcs(ctx);
  ctx->scissorChanged = __glScissorChanged;
  ctx->viewportChanged = __glViewportChanged;
  ctx->updateWindowClipBox = __glUpdateWindowClipBox;
  ctx->endProc = __glEndDefault;
  ctx->perModuleFreeHook = __glNopFreeHook;
  __glInstallValidationProcs(ctx);
  p.fragmentStore = __glPickFragmentStoreProcs;
  p.span = __glPickSpanProcs;
  p.fog = __glPickFogProcs;
  __glInstallFogStages(ctx);
  ctx->spanPipeline.spanProc = reinterpret_cast<void (*)(RenderContext*)>(__glNop);
  ctx->validation.buildAlphaTestTable = __glBuildAlphaTestTable;
  ctx->validation.buildIndexTestTable = __glBuildIndexTestTable;
  ctx->validation.convertPolygonStipple = __glConvertPolygonStipple;

  p.point = __glPickPointProcs;
  p.line = __glPickLineProcs;
  p.triangle = __glPickTriangleProcs;
  // Until validation chooses, primitives reach renderers that draw nothing,
  // and a span that reaches the pipeline before its picker runs is dropped.
  PrimitiveProcs& prims = ctx->primitives;
  prims.triangleProc = __glNopTriangle;
  prims.fillProc = __glNullTriangle;
  prims.savedFillProc = __glNullTriangle;
  prims.pointVertexProc = prims.pointProc = prims.pointProcInner = __glNullPoint;
  prims.lineStripVertexProc = prims.linesSecondVertexProc = __glNullPoint;
  prims.lineProc = prims.lineProcInner = __glNullLine;
  __glInstallAssemblyProcs(ctx);
}

}
