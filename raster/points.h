// Points: the point vertex procedures primitive assembly calls with every
// vertex of GL_POINTS (and of polygons drawn as points), and the renderers
// that turn one vertex into single fragments.
#pragma once
#include "vevuror/render_context.h"

extern "C" {
// Point vertex procedures: a vertex outside the view volume draws nothing.
void __glPointVertex(RenderContext* ctx, VertexRecord* v);
// Completes the vertex (its colour always among the needs) first.
void __glPointVertexLit(RenderContext* ctx, VertexRecord* v);

// Renderers installed in pointProc (and pointProcInner under fog).
void __glRenderPoint(RenderContext* ctx, VertexRecord* v);
void __glRenderPointTextured(RenderContext* ctx, VertexRecord* v);
void __glRenderPointWide(RenderContext* ctx, VertexRecord* v);
void __glRenderPointFog(RenderContext* ctx, VertexRecord* v);
void __glRenderPointAntiAliasRGBA(RenderContext* ctx, VertexRecord* v);
void __glRenderPointAntiAliasCI(RenderContext* ctx, VertexRecord* v);

// Share of the 4 x 4 samples around (dx, dy) from the point's centre that lie
// within radius squared r2, in sixteenths.
float __glPointCoverage(float dx, float dy, float r2);
// A colour index carrying coverage in its low four bits.
float __glApplyCoverageCI(float index, float coverage);
}
