// Line set-up and the line render procedures primitive assembly, the line
// clipper and polygons drawn in GL_LINE mode hand their segments to.
#pragma once
#include "vevuror/render_context.h"

extern "C" {
// Renderers installed in lineProc (and lineProcInner under the fog wrapper).
void __glRenderAliasedLine(RenderContext* ctx, VertexRecord* a, VertexRecord* b);
void __glRenderAntiAliasLine(RenderContext* ctx, VertexRecord* a, VertexRecord* b);
void __glRenderLineFog(RenderContext* ctx, VertexRecord* a, VertexRecord* b);

// Fill LineState for the segment a to b.
void __glSetupAliasedLine(RenderContext* ctx, VertexRecord* a, VertexRecord* b);
void __glSetupAntiAliasLine(RenderContext* ctx, VertexRecord* a, VertexRecord* b);
}
