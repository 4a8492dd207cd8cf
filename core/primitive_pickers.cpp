// The point, line and triangle pickers: which renderer draws each primitive
// for the validated state, and the line stage lists. Renderers whose
// subsystems are not part of the library yet are represented by the
// renderers that draw nothing, so that every slot always holds a procedure
// that may be called.
#include "geometry/assembly_procs.h"
#include "raster/points.h"
#include "raster/line_setup.h"
#include "raster/line_stages.h"
#include "raster/line_stores.h"
#include "raster/span_pipeline.h"
#include "raster/triangle_procs.h"

namespace {

bool nullPrimitives(const RenderContext* ctx) { return (ctx->pipelineFlags & AP_NULL_PRIMITIVES) != 0; }

// Polygon mode -> the face-mode byte: GL_POINT 0, GL_LINE 1, GL_FILL 2.
uint8_t faceModeOf(GLenum mode) { return static_cast<uint8_t>(mode & 0xF); }

struct LineListBuilder {
  LinePipeline& p;
  int32_t count = 0;
  void add(SpanStage plain, SpanStage masked) {
    p.stages[count] = plain;
    p.maskedStages[count] = masked;
    ++count;
  }
};

// Never runs: the line stipple stage is first, so it is never reached with a
// mask already made.
uint8_t unreachableMaskedStipple(RenderContext*) { return 0; }

const LineContinuation kNoContinuation = reinterpret_cast<LineContinuation>(__glNop);

// The stencil and depth stages; false when the depth function passes
// nothing, which empties the line span procedure.
bool addLineStencilAndDepth(RenderContext* ctx, LineListBuilder& list) {
  const uint32_t k = ctx->rasterKey;
  if (k & rasterkey::kStencilTest) {
    list.add(__glStencilTestLine, __glStencilTestLineMasked);
    if (k & rasterkey::kDepthValues) {
      list.add(__glDepthStencilTestLine, __glDepthStencilTestLineMasked);
    } else {
      list.add(__glStencilPassLine, __glStencilPassLineMasked);
    }
    return true;
  }
  if (k & rasterkey::kDepthValues) {
    if (ctx->depthBuffer.effectiveFunction == GL_NEVER) {
      ctx->linePipeline.lineSpanProc = kNoContinuation;
      return false;
    }
    list.add(__glDepthTestLine, __glDepthTestLineMasked);
  }
  return true;
}

constexpr SpanStage kLineShadeStages[4] = {__glFlatSpanCI, __glShadeSpanCI, __glFlatSpanRGBA, __glShadeSpanRGBA};

// The store that ends the list: a direct store when the pixels are 1-byte
// indices or 2-byte RGB and nothing needs the per-pixel store procedure.
void addLineStore(RenderContext* ctx, LineListBuilder& list) {
  using namespace rasterkey;
  const uint32_t k = ctx->rasterKey;
  const ColorBuffer* draw = ctx->drawBuffer;
  const int32_t bytes = draw->head.elementSize;
  const bool direct = draw->keepMask == 0 && !(k & (kLogicOp | kBlend | kWindowClipped)) && !ctx->colorWritesOff;
  const bool varying = (k & (kInterpolatedColor | kTexture | kFragmentFog)) != 0;
  const bool dither = (k & kDither) != 0;
  if (direct && !ctx->modes.rgbaMode && bytes == 1) {
    if (dither) {
      if (varying) return list.add(__glStoreLineIndex8SmoothDither, __glStoreLineIndex8SmoothDitherMasked);
      return list.add(__glStoreLineIndex8Dither, __glStoreLineIndex8DitherMasked);
    }
    if (varying) return list.add(__glStoreLineIndex8Smooth, __glStoreLineIndex8SmoothMasked);
    return list.add(__glStoreLineIndex8, __glStoreLineIndex8Masked);
  }
  if (direct && ctx->modes.rgbaMode && bytes == 2) {
    if (dither) return list.add(__glStoreLine16SmoothDither, __glStoreLine16SmoothDitherMasked);
    if (varying) return list.add(__glStoreLine16Smooth, __glStoreLine16SmoothMasked);
    return list.add(__glStoreLine16, __glStoreLine16Masked);
  }
  list.add(__glStoreLine, __glStoreLineMasked);
}

// The line stage lists, their counts and the runners for the state. Hidden
// pixels of aliased lines are tested before they are shaded unless an alpha
// or index test must see their colour first.
void pickLineStages(RenderContext* ctx, bool smooth) {
  using namespace rasterkey;
  const uint32_t k = ctx->rasterKey;
  LinePipeline& lp = ctx->linePipeline;
  LineListBuilder list{lp};
  bool wide = false;
  if (!smooth) {
    if (k & kLineStipple) list.add(__glStippleLine, unreachableMaskedStipple);
    wide = ctx->line.aliasedWidth > 1;
  }
  lp.leadCount = list.count;
  list.add(__glClipLineToWindow, __glClipLineToWindowMasked);
  const bool lateTests = smooth || (k & (kAlphaTest | kIndexTest)) != 0;
  if (!lateTests && !addLineStencilAndDepth(ctx, list)) return;

  const SpanStage shade = kLineShadeStages[((k & kRGBA) ? 2 : 0) + ((k & kInterpolatedColor) ? 1 : 0)];
  list.add(shade, shade);
  if (k & kTexture) list.add(__glTextureSpan, __glTextureSpanMasked);
  if (k & kFragmentFog) {
    const SpanStageSources& sources = ctx->spanStageSources;
    const SpanStage* fog = ctx->hints.fog == GL_NICEST ? sources.fogPerPixel : sources.fog;
    if (fog[0] != nullptr && fog[1] != nullptr) list.add(fog[0], fog[1]);
  }
  if (smooth) list.add(__glAntiAliasLineStage, __glAntiAliasLineStageMasked);
  if (k & kAlphaTest) list.add(__glAlphaTestSpan, __glAlphaTestSpanMasked);
  if (k & kIndexTest) list.add(__glIndexTestSpan, __glIndexTestSpanMasked);
  if (lateTests && !addLineStencilAndDepth(ctx, list)) return;

  lp.splitIndex = list.count;
  addLineStore(ctx, list);
  lp.stageCount = list.count;

  const bool both = ctx->drawToBothBuffers != 0;
  const LineContinuation frontAndBack[2] = {__glRunLineStagesFrontAndBack, __glRunLineStagesFrontAndBackMasked};
  LineContinuation* perBuffer = wide ? lp.bufferContinuation : lp.continuation;
  if (wide) {
    lp.continuation[0] = __glRunLineStagesWide;
    lp.continuation[1] = __glRunLineStagesWideMasked;
  }
  perBuffer[0] = both ? frontAndBack[0] : kNoContinuation;
  perBuffer[1] = both ? frontAndBack[1] : kNoContinuation;
  if (!both) lp.splitIndex = lp.stageCount;
  if (!wide) lp.leadCount = lp.splitIndex;
  lp.lineSpanProc = !wide && !both && lp.stageCount == 3 ? __glRunTwoLineStages : __glRunLineStages;
}

}  // namespace

extern "C" {

void __glNullPoint(RenderContext*, VertexRecord*) {}
void __glNullLine(RenderContext*, VertexRecord*, VertexRecord*) {}
void __glNopTriangle(RenderContext*, VertexRecord*, VertexRecord*, VertexRecord*) {}

void __glPickPointProcs(RenderContext* ctx) {
  using namespace rasterkey;
  PrimitiveProcs& p = ctx->primitives;
  const uint32_t key = ctx->rasterKey;
  p.pointVertexProc = ctx->derived.frontNeeds != 0 ? __glPointVertexLit : __glPointVertex;
  if (ctx->renderMode == GL_FEEDBACK || ctx->renderMode == GL_SELECT) {
    // Feedback and selection points come with their subsystem.
    p.pointProc = __glNullPoint;
    p.pointProcInner = __glNullPoint;
    return;
  }

  const bool smooth = (ctx->enable.enables & kEnablePointSmooth) != 0;
  PointRenderProc choice;
  if (smooth) {
    choice = ctx->modes.colorIndexMode ? __glRenderPointAntiAliasCI : __glRenderPointAntiAliasRGBA;
  } else if (ctx->point.aliasedSize != 1) {
    choice = __glRenderPointWide;
  } else if (key & kTexture) {
    choice = __glRenderPointTextured;
  } else {
    choice = __glRenderPoint;
  }
  p.pointProc = choice;
  p.pointProcInner = choice;
  // Antialiased points fog their own fragments when fog is per fragment;
  // wrapping them as well would fog them twice.
  const bool vertexFogOnFlat = (key & kVertexFog) && !(key & kSmooth);
  if (vertexFogOnFlat || ((key & kFragmentFog) && !smooth)) p.pointProc = __glRenderPointFog;
  if (nullPrimitives(ctx)) {
    p.pointProc = __glNullPoint;
    p.pointProcInner = __glNullPoint;
  }
}

void __glPickLineProcs(RenderContext* ctx) {
  using namespace rasterkey;
  PrimitiveProcs& p = ctx->primitives;
  p.lineStripVertexProc = ctx->derived.frontNeeds != 0 ? __glLineStripVertexComplete : __glLineStripVertex;
  p.linesSecondVertexProc = __glLinesSecondVertex;
  if (ctx->renderMode == GL_FEEDBACK || ctx->renderMode == GL_SELECT) {
    // Feedback and selection lines come with their subsystem.
    p.lineProc = __glNullLine;
  } else {
    const bool smooth = (ctx->enable.enables & kEnableLineSmooth) != 0;
    p.lineProc = smooth ? __glRenderAntiAliasLine : __glRenderAliasedLine;
    pickLineStages(ctx, smooth);
    const uint32_t key = ctx->rasterKey;
    if ((key & kVertexFog) && !(key & kSmooth)) {
      p.lineProcInner = p.lineProc;
      p.lineProc = __glRenderLineFog;
    }
  }
  if (nullPrimitives(ctx)) p.lineProc = p.lineProcInner = __glNullLine;
}

void __glPickTriangleProcs(RenderContext* ctx) {
  using namespace rasterkey;
  PrimitiveProcs& p = ctx->primitives;
  FaceState& f = ctx->face;
  const uint32_t key = ctx->rasterKey;
  const PolygonAttribs& polygon = ctx->polygon;

  if (key & kCull) {
    if (polygon.cullFace == GL_FRONT_AND_BACK) {
      p.triangleProc = __glNopTriangle;
      p.fillProc = nullptr;
      return;
    }
    f.cullFaceIndex = polygon.cullFace == GL_FRONT ? 0 : 1;
  } else {
    f.cullFaceIndex = 2;
  }
  // Orientation index 1 is a positive signed area in biased window
  // coordinates, which is counter-clockwise on a bottom-up drawable.
  const bool ccwFront = (polygon.frontFace == GL_CCW) != (ctx->topDown != 0);
  f.faceTable[0] = ccwFront ? 1 : 0;
  f.faceTable[1] = ccwFront ? 0 : 1;
  f.faceMode[0] = faceModeOf(polygon.frontMode);
  f.faceMode[1] = faceModeOf(polygon.backMode);

  if (ctx->renderMode == GL_FEEDBACK || ctx->renderMode == GL_SELECT) {
    // Feedback and selection triangles come with their subsystem.
    p.triangleProc = __glNopTriangle;
    p.fillProc = nullptr;
    return;
  }
  if (__glPickFastSpanProcs(ctx)) return;

  if (polygon.frontMode == GL_FILL && polygon.backMode == GL_FILL) {
    p.triangleProc = (key & kSmooth) ? __glRenderTriangleSmooth : __glRenderTriangleFlat;
  } else {
    p.triangleProc = __glRenderTriangle;
  }
  // The antialiased fill comes with its own unit; until then smooth polygons
  // are filled aliased rather than not at all.
  p.fillProc = __glFillTriangle;
  if ((key & kVertexFog) && !(key & kSmooth)) {
    p.savedFillProc = p.fillProc;
    p.fillProc = __glFillTriangleFlatFog;
  }
  if (nullPrimitives(ctx)) p.fillProc = __glNullTriangle;
}

}
