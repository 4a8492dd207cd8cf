// The viewport-in-window byte lets the span paths skip clipping; a stale byte
// lets spans be written outside the buffer, so the clip box and the byte are
// recomputed together wherever the drawable's size can change.
#include "vevuror/render_context.h"

extern "C" {

void __glRefreshViewportInWindow(RenderContext* ctx) {
  if (ctx->updateWindowClipBox != nullptr) ctx->updateWindowClipBox(ctx);
  __glCheckViewportInWindow(ctx);
}
}
