// The generic triangle entries and fills, their set-up steps, and the empty
// renderers the pickers install when drawing is switched off.
#pragma once
#include <GL/gl.h>
#include <cstdint>

#include "vevuror/render_context.h"

extern "C" {
// Entries installed in triangleProc.
void __glRenderTriangle(RenderContext* ctx, VertexRecord* a, VertexRecord* b, VertexRecord* c);
void __glRenderTriangleFlat(RenderContext* ctx, VertexRecord* a, VertexRecord* b, VertexRecord* c);
void __glRenderTriangleSmooth(RenderContext* ctx, VertexRecord* a, VertexRecord* b, VertexRecord* c);

// Fills installed in fillProc.
void __glFillTriangle(RenderContext* ctx, VertexRecord* min, VertexRecord* mid, VertexRecord* max,
                      GLboolean leftIsLong);
void __glFillTriangleFlatFog(RenderContext* ctx, VertexRecord* min, VertexRecord* mid, VertexRecord* max,
                             GLboolean leftIsLong);

// Steps of the fill.
void __glFillTrapezoid(RenderContext* ctx, int32_t y0, int32_t y1);
void __glSetupLeftEdge(RenderContext* ctx, float x, float slope);
void __glSetupRightEdge(EdgeWalker* walker, float x, float slope);
void __glSetupTrapezoidAttributes(RenderContext* ctx, VertexRecord* v, const float* color, float fog, float dx,
                                  float dy);
uint32_t __glSetupPolygonOffset(RenderContext* ctx, VertexRecord* v, float dx, float dy);

// Renderers that draw nothing.
void __glNullTriangle(RenderContext* ctx, VertexRecord* min, VertexRecord* mid, VertexRecord* max,
                      GLboolean leftIsLong);
void __glNullPoint(RenderContext* ctx, VertexRecord* v);
void __glNullLine(RenderContext* ctx, VertexRecord* a, VertexRecord* b);
void __glNopTriangle(RenderContext* ctx, VertexRecord* a, VertexRecord* b, VertexRecord* c);
void __glNullRenderTriangle(RenderContext* ctx, VertexRecord* a, VertexRecord* b, VertexRecord* c);

// Pickers.
uint32_t __glPickFastSpanProcs(RenderContext* ctx);
void __glPickPointProcs(RenderContext* ctx);
void __glPickLineProcs(RenderContext* ctx);
void __glPickTriangleProcs(RenderContext* ctx);
}

// The depth buffer's polygon-offset unit: one unit moves z by 2^24 in the
// 32-bit scaled depth, whatever the buffer's precision.
constexpr float kPolygonOffsetUnit = 16777216.0f;
