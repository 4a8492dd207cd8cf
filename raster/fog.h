// Fog: the span stages, the per-vertex factor procedures, the blend of one
// colour, the single-fragment procedure and the picker that installs them.
#pragma once
#include "vevuror/render_context.h"

extern "C" {
// Span stages. The stepped pair reads SpanState's fog as a factor, the
// per-pixel pair as an eye z; none of them rejects a fragment.
uint8_t __glFogSpan(RenderContext* ctx);
uint8_t __glFogSpanMasked(RenderContext* ctx);
uint8_t __glFogSpanPerPixel(RenderContext* ctx);
uint8_t __glFogSpanPerPixelMasked(RenderContext* ctx);

// Vertex fog factors from the vertex's eye z.
float __glFogVertexFactor(RenderContext* ctx, VertexRecord* v);
float __glFogVertexFactorLinear(RenderContext* ctx, VertexRecord* v);
// The factor of a vertex that is not fogged at the vertex: 1, colour kept.
float __glFogVertexFactorOne(RenderContext* ctx, VertexRecord* v);

// out := in fogged by factor f; colour index writes only out[0].
void __glFogBlendColor(RenderContext* ctx, float* out, const float* in, float f);
// Fogs a single fragment's colour in place from its eye z.
void __glFogColorAtDistance(RenderContext* ctx, Fragment* fragment, float eyeZ);

void __glPickFogProcs(RenderContext* ctx);
// The fog stage pairs the span and line pickers place.
void __glInstallFogStages(RenderContext* ctx);
}
