// The generic span pipeline: the span procedures that run the stage lists,
// the stages themselves, the single-fragment stores, and the pickers that
// assemble both from the RasterKey.
#pragma once
#include "vevuror/render_context.h"

extern "C" {
// Span procedures.
void __glProcessSpan(RenderContext* ctx);
void __glProcessSpanFrontAndBack(RenderContext* ctx);

// Window clip, polygon stipple, shading and texture stages.
uint8_t __glClipSpan(RenderContext* ctx);
uint8_t __glStippleSpan(RenderContext* ctx);
uint8_t __glStippleSpanMasked(RenderContext* ctx);
uint8_t __glFlatSpanRGBA(RenderContext* ctx);
uint8_t __glShadeSpanRGBA(RenderContext* ctx);
uint8_t __glFlatSpanCI(RenderContext* ctx);
uint8_t __glShadeSpanCI(RenderContext* ctx);
uint8_t __glTextureSpan(RenderContext* ctx);
uint8_t __glTextureSpanMasked(RenderContext* ctx);

// Testing stages.
uint8_t __glAlphaTestSpan(RenderContext* ctx);
uint8_t __glAlphaTestSpanMasked(RenderContext* ctx);
uint8_t __glIndexTestSpan(RenderContext* ctx);
uint8_t __glIndexTestSpanMasked(RenderContext* ctx);
uint8_t __glStencilTestSpan(RenderContext* ctx);
uint8_t __glStencilTestSpanMasked(RenderContext* ctx);
uint8_t __glStencilPassSpan(RenderContext* ctx);
uint8_t __glStencilPassSpanMasked(RenderContext* ctx);
uint8_t __glDepthTestSpan(RenderContext* ctx);
uint8_t __glDepthTestSpanMasked(RenderContext* ctx);
uint8_t __glDepthTestSpanOffset(RenderContext* ctx);
uint8_t __glDepthTestSpanOffsetMasked(RenderContext* ctx);
uint8_t __glDepthStencilTestSpan(RenderContext* ctx);
uint8_t __glDepthStencilTestSpanMasked(RenderContext* ctx);
uint8_t __glDepthStencilTestSpanOffset(RenderContext* ctx);
uint8_t __glDepthStencilTestSpanOffsetMasked(RenderContext* ctx);

// The polygon stipple as the stipple stages read it.
void __glConvertPolygonStipple(RenderContext* ctx);

// Single-fragment stores: clip box, then the tests their names list.
void __glStoreFragment(ColorBuffer* buffer, const Fragment* fragment);
void __glStoreFragmentAlpha(ColorBuffer* buffer, const Fragment* fragment);
void __glStoreFragmentStencil(ColorBuffer* buffer, const Fragment* fragment);
void __glStoreFragmentAlphaStencil(ColorBuffer* buffer, const Fragment* fragment);
void __glStoreFragmentDepth(ColorBuffer* buffer, const Fragment* fragment);
void __glStoreFragmentAlphaDepth(ColorBuffer* buffer, const Fragment* fragment);
void __glStoreFragmentStencilDepth(ColorBuffer* buffer, const Fragment* fragment);
void __glStoreFragmentAlphaStencilDepth(ColorBuffer* buffer, const Fragment* fragment);
void __glStoreFragmentIndex(ColorBuffer* buffer, const Fragment* fragment);
void __glStoreFragmentIndexStencil(ColorBuffer* buffer, const Fragment* fragment);
void __glStoreFragmentIndexDepth(ColorBuffer* buffer, const Fragment* fragment);
void __glStoreFragmentIndexStencilDepth(ColorBuffer* buffer, const Fragment* fragment);
void __glStoreColorFrontAndBack(ColorBuffer* buffer, const Fragment* fragment);
void __glStoreColorNone(ColorBuffer* buffer, const Fragment* fragment);
extern const FragmentStoreProc __glFragmentStoreTable[16];

// Pickers and the test tables validation builds.
void __glPickFragmentStoreProcs(RenderContext* ctx);
void __glPickSpanProcs(RenderContext* ctx);
void __glBuildAlphaTestTable(RenderContext* ctx);
void __glBuildIndexTestTable(RenderContext* ctx);
}
