// Blending: the blend picker and the procedures it chooses.
#pragma once
#include "vevuror/render_context.h"

extern "C" {
// The context is the only argument and nothing is returned, so the blend state in it must be
// current before the call.
void __glPickBlendProcs(RenderContext* ctx);

// Both fragment-level procedures have one signature, so either fits the same pointer. The fragment
// is const: the colour goes out through result, not back into the fragment.
void __glBlendFragment(RenderContext* ctx, ColorBuffer* buffer, const Fragment* fragment, float* result);
void __glBlendFragmentNoDest(RenderContext* ctx, ColorBuffer* buffer, const Fragment* fragment, float* result);

// From here down the signature is the same throughout, so these procedures are interchangeable
// behind one pointer type. There is no buffer parameter, so a caller must supply the destination
// colour in d.
void __glBlendCombineClamped(RenderContext* ctx, const float* s, const float* d, float* result);
void __glBlendCombine(RenderContext* ctx, const float* s, const float* d, float* result);
void __glBlendNop(RenderContext* ctx, const float* s, const float* d, float* result);
void __glBlendSrcAlphaZero(RenderContext* ctx, const float* s, const float* d, float* result);
void __glBlendSrcAlphaOne(RenderContext* ctx, const float* s, const float* d, float* result);
void __glBlendSrcAlphaOneMinusSrcAlpha(RenderContext* ctx, const float* s, const float* d, float* result);
void __glBlendOneMinusSrcAlphaSrcAlpha(RenderContext* ctx, const float* s, const float* d, float* result);
void __glBlendAdd(RenderContext* ctx, const float* s, const float* addend, float* result);

// Source and destination factors are separate sets, as in OpenGL 1.x: a source factor may use the
// destination colour, a destination factor the source colour.
void __glBlendSrcZero(RenderContext* ctx, const float* s, const float* d, float* result);
void __glBlendSrcOne(RenderContext* ctx, const float* s, const float* d, float* result);
void __glBlendSrcDstColor(RenderContext* ctx, const float* s, const float* d, float* result);
void __glBlendSrcOneMinusDstColor(RenderContext* ctx, const float* s, const float* d, float* result);
void __glBlendSrcSrcAlpha(RenderContext* ctx, const float* s, const float* d, float* result);
void __glBlendSrcOneMinusSrcAlpha(RenderContext* ctx, const float* s, const float* d, float* result);
void __glBlendSrcDstAlpha(RenderContext* ctx, const float* s, const float* d, float* result);
void __glBlendSrcOneMinusDstAlpha(RenderContext* ctx, const float* s, const float* d, float* result);
// In OpenGL this factor is min(As, 1 - Ad) for the colour channels and 1 for alpha: As 0.75 with
// Ad 0.5 gives 0.5.
void __glBlendSrcAlphaSaturate(RenderContext* ctx, const float* s, const float* d, float* result);

// Eight factors against nine for the source, since saturate has no destination form here.
void __glBlendDstZero(RenderContext* ctx, const float* s, const float* d, float* result);
void __glBlendDstOne(RenderContext* ctx, const float* s, const float* d, float* result);
void __glBlendDstSrcColor(RenderContext* ctx, const float* s, const float* d, float* result);
void __glBlendDstOneMinusSrcColor(RenderContext* ctx, const float* s, const float* d, float* result);
void __glBlendDstSrcAlpha(RenderContext* ctx, const float* s, const float* d, float* result);
void __glBlendDstOneMinusSrcAlpha(RenderContext* ctx, const float* s, const float* d, float* result);
void __glBlendDstDstAlpha(RenderContext* ctx, const float* s, const float* d, float* result);
void __glBlendDstOneMinusDstAlpha(RenderContext* ctx, const float* s, const float* d, float* result);
}
