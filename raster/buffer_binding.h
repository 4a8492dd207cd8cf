// The software buffer head and the binding of a context's buffer records to
// the drawable's shared buffers.
#pragma once
#include "vevuror/render_context.h"

extern "C" {
void __glInitAncillaryBuffer(AncillaryBuffer* buffer);
void __glBindSharedBuffer(AncillaryBuffer* buffer, SharedBuffer* shared, RenderContext* ctx);
void __glDetachBuffer(AncillaryBuffer* buffer, RenderContext* ctx);
void __glResizeAncillaryBuffer(AncillaryBuffer* buffer, int32_t width, int32_t height);
// The generic resize with an explicit row distance, for records whose rows are
// padded beyond width x element size.
void __glResizeAncillaryBufferPitch(AncillaryBuffer* buffer, int32_t width, int32_t height, int32_t bytesPerRow);
void __glFreeSharedBufferMemory(SharedBuffer* shared, DrawableBuffers* drawable);
void __glBindDrawableBuffers(RenderContext* ctx, int32_t* binding);
void __glDetachDrawableBuffers(RenderContext* ctx, int32_t binding);
void __glFreeDrawableBuffers(RenderContext* ctx);
void __glFreeDrawableBufferMemory(DrawableBuffers* drawable);
void __glResizeBuffers(RenderContext* ctx, int32_t width, int32_t height);
void __glResizeBuffersToDrawable(RenderContext* ctx);
void __glLockColorBuffer(RenderContext* ctx);
void __glUnlockColorBuffer(RenderContext* ctx);
void __glLockBothColorBuffers(RenderContext* ctx);
void __glUnlockBothColorBuffers(RenderContext* ctx);
bool __glPixelOwned(RenderContext* ctx, int32_t x, int32_t y);
// Rectangle fills; the row skip is the byte distance from the end of one row
// to the start of the next (0: the rows are one contiguous run).
void __glFill32(void* destination, int32_t width, int32_t rows, int32_t rowSkip, uint32_t value);
void __glFill16(void* destination, int32_t width, int32_t rows, int32_t rowSkip, uint32_t value);
void __glFill8(void* destination, int32_t width, int32_t rows, int32_t rowSkip, uint32_t value);
}

// RasterKey bits the buffer procedures test, by the names validation sets.
constexpr uint32_t kRasterKeyDither = rasterkey::kDither;
constexpr uint32_t kRasterKeyLogicOp = rasterkey::kLogicOp;
constexpr uint32_t kRasterKeyBlend = rasterkey::kBlend;
constexpr uint32_t kRasterKeyWindowClipped = rasterkey::kWindowClipped;

// The colour-buffer lock bracket: the draw buffer's lock procedure runs only
// for the outermost access, and never when the drawable needs no locking.
inline void __glLockColor(RenderContext* ctx) {
  if (ctx->lockProc != nullptr && ++ctx->lockCount == 1) ctx->lockProc(ctx);
}
inline void __glUnlockColor(RenderContext* ctx) {
  if (ctx->unlockProc != nullptr && --ctx->lockCount == 0) ctx->unlockProc(ctx);
}

// Whether biased window position (x, y) lies inside a buffer's memory. An
// empty buffer (its memory could not be obtained) contains nothing.
inline bool __glBufferContains(const RenderContext* ctx, const AncillaryBuffer* buffer, int32_t x, int32_t y) {
  const uint32_t dx = static_cast<uint32_t>(x - ctx->limits.windowBiasX);
  const uint32_t dy = static_cast<uint32_t>(y - ctx->limits.windowBiasY);
  return buffer->base != nullptr && dx < static_cast<uint32_t>(buffer->width) &&
         dy < static_cast<uint32_t>(buffer->height);
}

// Index of the highest set bit of an element size (0 for 0 and 1).
constexpr int32_t __glElementShift(int32_t elementSize) {
  int32_t shift = 0;
  while (elementSize > 1) {
    elementSize >>= 1;
    ++shift;
  }
  return shift;
}
