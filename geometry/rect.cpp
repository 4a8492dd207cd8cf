// glRect: validated like a drawing command, then drawn by the context's
// rectangle procedure, by default a quad through the exported entry points so
// that it takes whatever road glBegin and glVertex take at that moment.
#include "geometry/assembly_procs.h"

namespace {

template <typename T>
void rect(T x1, T y1, T x2, T y2) {
  if (__glBeginMode == kBeginInside) {
    __glSetError(GL_INVALID_OPERATION);
    return;
  }
  RenderContext* ctx = __glCurrentContext;
  if (__glBeginMode == kBeginValidate) {
    ctx->pick.callValidate(ctx);
    __glBeginMode = kBeginOutside;
  }
  ctx->assembly.rectProc(ctx, static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                         static_cast<float>(y2));
}

}  // namespace

extern "C" {

void __glDrawRect(RenderContext*, float x1, float y1, float x2, float y2) {
  glBegin(GL_QUADS);
  glVertex2f(x1, y1);
  glVertex2f(x2, y1);
  glVertex2f(x2, y2);
  glVertex2f(x1, y2);
  glEnd();
}

void APIENTRY __glImmRectd(GLdouble x1, GLdouble y1, GLdouble x2, GLdouble y2) { rect(x1, y1, x2, y2); }
void APIENTRY __glImmRectf(GLfloat x1, GLfloat y1, GLfloat x2, GLfloat y2) { rect(x1, y1, x2, y2); }
void APIENTRY __glImmRecti(GLint x1, GLint y1, GLint x2, GLint y2) { rect(x1, y1, x2, y2); }
void APIENTRY __glImmRects(GLshort x1, GLshort y1, GLshort x2, GLshort y2) { rect(x1, y1, x2, y2); }
void APIENTRY __glImmRectdv(const GLdouble* a, const GLdouble* b) { rect(a[0], a[1], b[0], b[1]); }
void APIENTRY __glImmRectfv(const GLfloat* a, const GLfloat* b) { rect(a[0], a[1], b[0], b[1]); }
void APIENTRY __glImmRectiv(const GLint* a, const GLint* b) { rect(a[0], a[1], b[0], b[1]); }
void APIENTRY __glImmRectsv(const GLshort* a, const GLshort* b) { rect(a[0], a[1], b[0], b[1]); }
}
