// The point, line and triangle pickers: which renderer draws each primitive
// for the validated state. Renderers whose subsystems are not part of the
// library yet are represented by the renderers that draw nothing, so that
// every slot always holds a procedure that may be called.
#include "geometry/assembly_procs.h"
#include "raster/points.h"
#include "raster/triangle_procs.h"

namespace {

bool nullPrimitives(const RenderContext* ctx) { return (ctx->pipelineFlags & AP_NULL_PRIMITIVES) != 0; }

// Polygon mode -> the face-mode byte: GL_POINT 0, GL_LINE 1, GL_FILL 2.
uint8_t faceModeOf(GLenum mode) { return static_cast<uint8_t>(mode & 0xF); }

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
  PrimitiveProcs& p = ctx->primitives;
  // Primitive assembly's line vertex procedures; feedback and selection
  // lines and the line rasterisers arrive with their subsystems.
  p.lineStripVertexProc = ctx->derived.frontNeeds != 0 ? __glLineStripVertexComplete : __glLineStripVertex;
  p.linesSecondVertexProc = __glLinesSecondVertex;
  p.lineProc = __glNullLine;
  p.lineProcInner = __glNullLine;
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
