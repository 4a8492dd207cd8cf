// The colour-index colour buffer: indices of 1, 2, 3 or 4 bytes per pixel.
#pragma once
#include "vevuror/render_context.h"


extern "C" {
// Declares the routines that initialise, resize, clear, write and read back a colour buffer of
// indices, with one store and one fetch for each index width from 8 to 32 bits. A store takes its
// position and value from a Fragment, while a fetch takes x and y and returns its result through a
// float pointer. The functions have C linkage and so cannot be overloaded, which is why the names
// spell out width, masking and rectangle forms.
void __glInitIndexColorBuffer(ColorBuffer* buffer, RenderContext* ctx);
void __glPickIndexColorBufferProcs(RenderContext* ctx, ColorBuffer* buffer);
void __glResizeIndexColorBuffer(AncillaryBuffer* buffer, int32_t width, int32_t height);

void __glStoreIndex8(ColorBuffer* buffer, const Fragment* fragment);
void __glStoreIndex16(ColorBuffer* buffer, const Fragment* fragment);
void __glStoreIndex24(ColorBuffer* buffer, const Fragment* fragment);
void __glStoreIndex32(ColorBuffer* buffer, const Fragment* fragment);
void __glFetchIndex8(ColorBuffer* buffer, int32_t x, int32_t y, float* out);
void __glFetchIndex16(ColorBuffer* buffer, int32_t x, int32_t y, float* out);
void __glFetchIndex24(ColorBuffer* buffer, int32_t x, int32_t y, float* out);
void __glFetchIndex32(ColorBuffer* buffer, int32_t x, int32_t y, float* out);

uint8_t __glStoreSpanIndex(RenderContext* ctx);
uint8_t __glStoreSpanIndexMasked(RenderContext* ctx);

void __glClearIndexColorBuffer(ColorBuffer* buffer);
void __glClearIndexRect(ColorBuffer* buffer, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void __glClearIndex8Dither(ColorBuffer* buffer);
void __glClearIndex8DitherRect(ColorBuffer* buffer, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void __glClearIndex8(ColorBuffer* buffer);
void __glClearIndex8Rect(ColorBuffer* buffer, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
}
