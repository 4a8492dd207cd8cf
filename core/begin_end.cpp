// The immediate glBegin, glEnd, glFinish and glFlush, and the shared empty
// procedures.
#include "vevuror/render_context.h"

extern "C" {

void __glNop() {}

void __glEndDefault(RenderContext* ctx) {
  // Vertices given after a primitive ended are ignored until the next glBegin.
  ctx->vertexProc = reinterpret_cast<VertexProc>(__glNop);
  ctx->endProc = __glEndDefault;
}

void APIENTRY __glImmBegin(GLenum mode) {
  RenderContext* ctx = __glCurrentContext;
  if (__glBeginMode == kBeginInside) {
    __glSetError(GL_INVALID_OPERATION);
    return;
  }
  if (__glBeginMode == kBeginValidate) {
    ctx->pick.callValidate(ctx);
    __glBeginMode = kBeginOutside;
    // Validation may have put another glBegin into the live table.
    glBegin(mode);
    return;
  }
  if (mode > GL_POLYGON) {
    __glSetError(GL_INVALID_ENUM);
    return;
  }
  __glBeginMode = kBeginInside;
  ctx->beginProcs[mode](ctx);
}

void APIENTRY __glImmEnd() {
  if (__glBeginMode != kBeginInside) {
    __glSetError(GL_INVALID_OPERATION);
    return;
  }
  RenderContext* ctx = __glCurrentContext;
  ctx->endProc(ctx);
  __glBeginMode = kBeginOutside;
}

void APIENTRY __glImmFinish() {
  if (__glBeginMode == kBeginInside) {
    __glSetError(GL_INVALID_OPERATION);
    return;
  }
  RenderContext* ctx = __glCurrentContext;
  ctx->finishProc(ctx);
}

void APIENTRY __glImmFlush() {
  if (__glBeginMode == kBeginInside) {
    __glSetError(GL_INVALID_OPERATION);
    return;
  }
  RenderContext* ctx = __glCurrentContext;
  ctx->flushProc(ctx);
}
}
