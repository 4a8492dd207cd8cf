// The direct line stores: a line's surviving pixels written straight into
// 1-byte colour-index and 2-byte RGB framebuffers along the pixel walk.
#pragma once
#include "vevuror/render_context.h"

extern "C" {
uint8_t __glStoreLineIndex8(RenderContext* ctx);
uint8_t __glStoreLineIndex8Masked(RenderContext* ctx);
uint8_t __glStoreLineIndex8Smooth(RenderContext* ctx);
uint8_t __glStoreLineIndex8SmoothMasked(RenderContext* ctx);
uint8_t __glStoreLineIndex8Dither(RenderContext* ctx);
uint8_t __glStoreLineIndex8DitherMasked(RenderContext* ctx);
uint8_t __glStoreLineIndex8SmoothDither(RenderContext* ctx);
uint8_t __glStoreLineIndex8SmoothDitherMasked(RenderContext* ctx);
uint8_t __glStoreLine16(RenderContext* ctx);
uint8_t __glStoreLine16Masked(RenderContext* ctx);
uint8_t __glStoreLine16Smooth(RenderContext* ctx);
uint8_t __glStoreLine16SmoothMasked(RenderContext* ctx);
uint8_t __glStoreLine16SmoothDither(RenderContext* ctx);
uint8_t __glStoreLine16SmoothDitherMasked(RenderContext* ctx);
}
