// What the depth-buffer files share: addressing, the clear box, the rectangle
// fill and the per-drawable block.
#pragma once
#include "vevuror/render_context.h"

// The clip box limited to the buffer's memory, in buffer coordinates.
struct DepthClearBox {
  int32_t x0, y0, x1, y1;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
};

inline DepthClearBox __glDepthClearBox(const RenderContext* ctx, const AncillaryBuffer* head) {
  const int32_t* clip = ctx->windowClipBox;
  DepthClearBox box{clip[0] - ctx->limits.windowBiasX, clip[1] - ctx->limits.windowBiasY,
                    clip[2] - ctx->limits.windowBiasX, clip[3] - ctx->limits.windowBiasY};
  if (head->base == nullptr) return DepthClearBox{0, 0, 0, 0};
  if (box.x0 < 0) box.x0 = 0;
  if (box.y0 < 0) box.y0 = 0;
  if (box.x1 > head->width) box.x1 = head->width;
  if (box.y1 > head->height) box.y1 = head->height;
  return box;
}

// Address of the element at biased window (x, y), or null outside the memory.
inline void* __glDepthWord(const AncillaryBuffer* head, int32_t x, int32_t y) {
  const RenderContext* ctx = head->owner;
  const uint32_t dx = static_cast<uint32_t>(x - ctx->limits.windowBiasX);
  const uint32_t dy = static_cast<uint32_t>(y - ctx->limits.windowBiasY);
  if (head->base == nullptr || dx >= static_cast<uint32_t>(head->width) || dy >= static_cast<uint32_t>(head->height))
    return nullptr;
  return static_cast<uint8_t*>(head->base) + (dy * head->pixelsPerRow + dx) * head->elementSize;
}

// Fills count elements of 2 or 4 bytes from element (x, y) of the buffer's
// memory on, one row at a time from x.
void __glDepthFillRun(AncillaryBuffer* head, int32_t x, int32_t y, int32_t count, uint32_t value);
void __glDepthFillBox(AncillaryBuffer* head, const DepthClearBox& box, uint32_t value);

// The per-drawable block: loaded when it holds the same form as the record,
// saved after every change so that any context binding meanwhile finds it
// current. Load returns whether the mirrored flag changed.
bool __glDepthLoadShared(DepthBuffer* buffer);
void __glDepthSaveShared(DepthBuffer* buffer);
// Loads the block and, when that changed the stored form, re-derives the
// depth range and marks the depth procedures for validation.
void __glDepthSyncIn(DepthBuffer* buffer);

// Whether a clear may move the frame bias instead of rewriting the box.
bool __glDepthAmortiseAllowed(const DepthBuffer* buffer, const RenderContext* ctx);
// The 24-bit clear: everything after the depth write mask and the box.
void __glClearDepthBuffer24(DepthBuffer* buffer, const DepthClearBox& box);
