// The software buffer head and the binding of a context's buffer records to
// the drawable's shared buffers.
#pragma once
#include "vevuror/render_context.h"

extern "C" {
void __glInitAncillaryBuffer(AncillaryBuffer* buffer);
void __glBindSharedBuffer(AncillaryBuffer* buffer, SharedBuffer* shared, RenderContext* ctx);
void __glDetachBuffer(AncillaryBuffer* buffer, RenderContext* ctx);
void __glResizeAncillaryBuffer(AncillaryBuffer* buffer, int32_t width, int32_t height);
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
