// glClear routes each requested buffer to the clear procedure of its record.
// How a buffer is filled (packed fills, dither patterns, the visible
// rectangles of a window, the amortised depth clear) is the record's affair;
// here only the choice of buffers and the order they are cleared in.
#include "raster/clear.h"

#include "vevuror/render_context.h"

namespace {

constexpr GLbitfield kClearableBits =
    GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_ACCUM_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;

void clearColor(RenderContext* ctx) {
  const bool doubleBuffered = ctx->modes.doubleBuffered != 0;
  switch (ctx->fragmentOps.drawBufferMode) {
    case GL_FRONT:
      ctx->front->clear(ctx->front);
      break;
    case GL_BACK:
      if (doubleBuffered) ctx->back->clear(ctx->back);
      break;
    case GL_FRONT_AND_BACK:
      ctx->front->clear(ctx->front);
      if (doubleBuffered) ctx->back->clear(ctx->back);
      break;
    default:
      // GL_NONE and buffers this drawable does not have: no colour changes.
      break;
  }
}

}  // namespace

extern "C" {

void APIENTRY __glImmClear(GLbitfield mask) {
  RenderContext* ctx = __glCurrentContext;
  if (__glBeginMode == kBeginInside) {
    __glSetError(GL_INVALID_OPERATION);
    return;
  }
  if (__glBeginMode == kBeginValidate) {
    // The clip box and the clear procedures are chosen at validation; the
    // live table may now hold another glClear.
    ctx->pick.callValidate(ctx);
    __glBeginMode = kBeginOutside;
    glClear(mask);
    return;
  }
  if ((mask & ~kClearableBits) != 0) {
    __glSetError(GL_INVALID_VALUE);
    return;
  }
  if (ctx->renderMode != GL_RENDER) return;

  // A buffer the pixel format lacks is skipped without an error.
  if (mask & GL_COLOR_BUFFER_BIT) clearColor(ctx);
  if ((mask & GL_ACCUM_BUFFER_BIT) && ctx->modes.haveAccumBuffer) ctx->accumBuffer.clear(&ctx->accumBuffer);
  if ((mask & GL_STENCIL_BUFFER_BIT) && ctx->modes.haveStencilBuffer) ctx->stencilBuffer.clear(&ctx->stencilBuffer);
  if ((mask & GL_DEPTH_BUFFER_BIT) && ctx->modes.haveDepthBuffer) ctx->depthBuffer.clear(&ctx->depthBuffer);
}
}
