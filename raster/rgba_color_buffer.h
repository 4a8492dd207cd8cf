// The RGBA colour buffer: initialisation, pickers, fetches, stores, clears.
#pragma once
#include "vevuror/render_context.h"

using ClearRectProc = void (*)(ColorBuffer* buffer, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

extern "C" {
extern const uint8_t __glDitherMatrix[4][4];
extern const float __glDitherMatrixf[4][4];  // (B + 0.5) / 16 - 0.5

void __glInitRGBAColorBuffer(ColorBuffer* buffer, RenderContext* ctx);
// Both pickers choose from the colour mask, the draw buffer mode, the raster key and the channel
// shifts, so a change to any of these calls for a new pick before the next store or clear.
void __glPickRGBAColorBufferProcs(RenderContext* ctx, ColorBuffer* buffer);
void __glPickRGBA16ColorBufferProcs(RenderContext* ctx, ColorBuffer* buffer);

// out receives four floats in stored channel units.
void __glFetchRGBA8(ColorBuffer* buffer, int32_t x, int32_t y, float* out);
void __glFetchRGBA16(ColorBuffer* buffer, int32_t x, int32_t y, float* out);
void __glFetchRGBA24(ColorBuffer* buffer, int32_t x, int32_t y, float* out);
void __glFetchRGBA32Alpha(ColorBuffer* buffer, int32_t x, int32_t y, float* out);
void __glFetchRGBA32(ColorBuffer* buffer, int32_t x, int32_t y, float* out);
void __glReadSpan(ColorBuffer* buffer, int32_t x, int32_t y, float (*out)[4], int32_t count);
void __glAccumReturnSpan(ColorBuffer* buffer, int32_t x, int32_t y, const int16_t* accum, float value,
                         int32_t count);

void __glClearRGBAColorBuffer(ColorBuffer* buffer);
void __glClearRGBARect(ColorBuffer* buffer, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// proc receives non-empty rectangles in biased window coordinates, right and bottom edges
// exclusive.
void __glForEachClipRect(ColorBuffer* buffer, ClearRectProc proc);

// Fragments carry biased window coordinates and colours already scaled to the channel maxima.
void __glStoreRGBA8(ColorBuffer* buffer, const Fragment* fragment);
void __glStoreRGBA16(ColorBuffer* buffer, const Fragment* fragment);
void __glStoreRGBA24(ColorBuffer* buffer, const Fragment* fragment);
void __glStoreRGBA32Alpha(ColorBuffer* buffer, const Fragment* fragment);
void __glStoreRGBA32(ColorBuffer* buffer, const Fragment* fragment);

// The span stores take their position, length, colours and target buffer from ctx->span, and
// return 0.
uint8_t __glStoreSpanRGBA(RenderContext* ctx);
uint8_t __glStoreSpanRGBAMasked(RenderContext* ctx);
uint8_t __glStoreSpanRGBA24(RenderContext* ctx);
uint8_t __glStoreSpanRGBA16(RenderContext* ctx);
uint8_t __glStoreSpanRGBA16Fast(RenderContext* ctx);
uint8_t __glStoreSpanRGBA16Dither(RenderContext* ctx);

void __glClearRGBA24(ColorBuffer* buffer);
void __glClearRGBA16Dither(ColorBuffer* buffer);
void __glClearRGBA8Dither(ColorBuffer* buffer);
void __glClearRGBA(ColorBuffer* buffer);
// These four match ClearRectProc, narrow the rectangle to the buffer themselves and overwrite
// every channel, so they suit only a full write mask.
void __glClearRGBA24Rect(ColorBuffer* buffer, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void __glClearRGBA16DitherRect(ColorBuffer* buffer, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void __glClearRGBA8DitherRect(ColorBuffer* buffer, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void __glClearRGBARectFill(ColorBuffer* buffer, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

void __glResizeRGBAColorBuffer(AncillaryBuffer* buffer, int32_t width, int32_t height);
}

// Distance in bytes between rows of a 3-byte buffer.
inline int32_t __glRowBytes24(const AncillaryBuffer* head) { return (head->pixelsPerRow * 3 + 3) & ~3; }

// Address of biased window pixel (x, y).
inline uint8_t* __glPixelAddress(const RenderContext* ctx, const ColorBuffer* buffer, int32_t x, int32_t y) {
  const int32_t dx = x - ctx->limits.windowBiasX;
  const int32_t dy = y - ctx->limits.windowBiasY;
  auto* base = static_cast<uint8_t*>(buffer->head.base);
  // Padded rows need not be a whole number of 3-byte pixels: 5 pixels per row take 16 bytes, and
  // stepping by 15 would drift one byte further with each row.
  if (buffer->head.elementSize == 3) return base + dy * __glRowBytes24(&buffer->head) + dx * 3;
  return base + (dy * buffer->head.pixelsPerRow + dx) * buffer->head.elementSize;
}

// Nearest integer, ties to even, of a value in [-0.5, 2^22).
inline int32_t __glRoundEven(float v) {
  // At this magnitude neighbouring floats are 1 apart, so the addition itself rounds, given the
  // default rounding mode: 2.5 becomes 2 and 3.5 becomes 4. An input of -0.5 becomes 0, so no
  // result in the stated range is negative and shifting it cannot disturb other channels.
  const float t = v + 12582912.0f;  // 1.5 x 2^23: the integer lands in the low mantissa bits
  uint32_t bits;
  __builtin_memcpy(&bits, &t, 4);
  // 0x4B400000 is the bit pattern of 12582912.0f, so the difference is the rounded integer.
  return static_cast<int32_t>(bits - 0x4B400000u);
}
