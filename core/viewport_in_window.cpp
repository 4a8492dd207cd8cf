// The viewport-in-window byte: set while the whole viewport lies inside the
// window clip box, which lets the span paths skip clipping. A stale byte lets
// spans be written outside the buffer, so it is recomputed wherever the
// viewport, the clip box or the drawable's size can change.
#include "vevuror/render_context.h"

extern "C" {

void __glCheckViewportInWindow(RenderContext* ctx) {
  // 64-bit sums: a viewport near the integer limits must not wrap inside.
  const int64_t x = static_cast<int64_t>(ctx->viewport[0]) + ctx->limits.windowBiasX;
  const int64_t y = static_cast<int64_t>(ctx->viewport[1]) + ctx->limits.windowBiasY;
  const int64_t width = ctx->viewport[2];
  const int64_t height = ctx->viewport[3];
  const int32_t* box = ctx->windowClipBox;
  const uint8_t inside = box[0] <= x && box[1] <= y && x + width <= box[2] && y + height <= box[3] ? 1 : 0;
  if (inside != ctx->viewportInWindow) {
    ctx->viewportInWindow = inside;
    __glBeginMode = kBeginValidate;
    ctx->dirtyGeneral |= dirty::kGeneral;
  }
}

void __glRefreshViewportInWindow(RenderContext* ctx) {
  if (ctx->updateWindowClipBox != nullptr) ctx->updateWindowClipBox(ctx);
  __glCheckViewportInWindow(ctx);
}
}
