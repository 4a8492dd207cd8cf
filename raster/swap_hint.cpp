#include "raster/swap_hint.h"

#include "vevuror/render_context.h"

extern "C" void APIENTRY __glImmAddSwapHintRectWIN(GLint x, GLint y, GLsizei width, GLsizei height) {
  if (__glBeginMode == kBeginInside) {
    __glSetError(GL_INVALID_OPERATION);
    return;
  }
  RenderContext* ctx = __glCurrentContext;
  // A single-buffered drawable has nothing to swap: the hint is dropped.
  if (!ctx->modes.doubleBuffered) return;
  DrawableBuffers* drawable = ctx->drawable;
  if (drawable->addSwapHint != nullptr) drawable->addSwapHint(drawable, x, y, width, height);
}
