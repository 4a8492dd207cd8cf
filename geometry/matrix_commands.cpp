// The immediate matrix commands.
#include <cstring>

#include "geometry/geometry_procs.h"
#include "vevuror/render_context.h"

namespace {

// Carries out the matrix commands on the current matrix, each one first turning away calls made
// between glBegin and glEnd. Load identity, push and pop validate pending state and then call
// through matrixProcs; the others work on the current matrix directly. Load, multiply, frustum and
// ortho first build a MatrixRecord, whose type describes the shape of its values, in column-major
// order, so that row r of column c is m[4 * c + r]. Double arguments end up as floats, the
// precision in which matrices are stored.
constexpr uint32_t kDirtyGeneral = 0x1;

// Every command here is refused between glBegin and glEnd.
bool insideBegin() {
  if (__glBeginMode == kBeginInside) {
    __glSetError(GL_INVALID_OPERATION);
    return true;
  }
  return false;
}

// Push, pop and load identity go through procedures picked by the matrix
// mode, so pending validation runs first.
RenderContext* validatedContext() {
  RenderContext* ctx = __glCurrentContext;
  if (__glBeginMode == kBeginValidate) {
    ctx->pick.callValidate(ctx);
    // Set after the validation call, so that the next command does not validate again.
    __glBeginMode = kBeginOutside;
  }
  return ctx;
}

// Masks off the sign bit, so -0.0f (0x80000000) counts as zero, while a denormal or NaN does not.
inline bool isZero(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return (bits & 0x7FFFFFFFu) == 0;
}

inline bool isZero(double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  return (bits & 0x7FFFFFFFFFFFFFFFull) == 0;
}

// The caller's values can have any shape and are not inspected, so even an identity passed in here
// is tagged MT_GENERAL.
MatrixRecord generalMatrix(const float* values) {
  MatrixRecord m{};
  std::memcpy(m.m, values, sizeof m.m);
  m.type = MT_GENERAL;
  return m;
}

MatrixRecord generalMatrix(const double* values) {
  MatrixRecord m{};
  for (int i = 0; i < 16; ++i) m.m[i] = static_cast<float>(values[i]);
  m.type = MT_GENERAL;
  return m;
}

// Starting point for frustum and ortho, which then write only the elements that differ from the
// identity and set the type to match.
MatrixRecord identityRecord() {
  MatrixRecord m{};
  __glMakeIdentity(&m);
  return m;
}

}  // namespace

extern "C" {

void APIENTRY __glImmMatrixMode(GLenum mode) {
  if (insideBegin()) return;
  // Checked before anything is stored, so a bad enum leaves the matrix mode as it was.
  if (mode != GL_MODELVIEW && mode != GL_PROJECTION && mode != GL_TEXTURE) {
    __glSetError(GL_INVALID_ENUM);
    return;
  }
  RenderContext* ctx = __glCurrentContext;
  ctx->transformMode.matrixMode = mode;
  ctx->dirtyGeneral |= kDirtyGeneral;
  // The dirty bit and this mode work together: the next command that goes through validatedContext
  // validates before it uses matrixProcs.
  __glBeginMode = kBeginValidate;
}

void APIENTRY __glImmLoadIdentity() {
  if (insideBegin()) return;
  RenderContext* ctx = validatedContext();
  ctx->matrixProcs.loadIdentity(ctx);
}

void APIENTRY __glImmPushMatrix() {
  if (insideBegin()) return;
  RenderContext* ctx = validatedContext();
  ctx->matrixProcs.pushMatrix(ctx);
}

void APIENTRY __glImmPopMatrix() {
  if (insideBegin()) return;
  RenderContext* ctx = validatedContext();
  ctx->matrixProcs.popMatrix(ctx);
}

void APIENTRY __glImmLoadMatrixf(const GLfloat* values) {
  if (insideBegin()) return;
  const MatrixRecord m = generalMatrix(values);
  __glLoadCurrentMatrix(__glCurrentContext, &m);
}

void APIENTRY __glImmLoadMatrixd(const GLdouble* values) {
  if (insideBegin()) return;
  const MatrixRecord m = generalMatrix(values);
  __glLoadCurrentMatrix(__glCurrentContext, &m);
}

void APIENTRY __glImmMultMatrixf(const GLfloat* values) {
  if (insideBegin()) return;
  const MatrixRecord m = generalMatrix(values);
  __glMultCurrentMatrix(__glCurrentContext, &m, __glMultMatrixAndType);
}

void APIENTRY __glImmMultMatrixd(const GLdouble* values) {
  if (insideBegin()) return;
  const MatrixRecord m = generalMatrix(values);
  __glMultCurrentMatrix(__glCurrentContext, &m, __glMultMatrixAndType);
}

void APIENTRY __glImmRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
  if (insideBegin()) return;
  __glRotate(__glCurrentContext, angle, x, y, z);
}

// Arguments are narrowed before the rotation is built, so this gives the same matrix as the float
// form called with the rounded values.
void APIENTRY __glImmRotated(GLdouble angle, GLdouble x, GLdouble y, GLdouble z) {
  if (insideBegin()) return;
  __glRotate(__glCurrentContext, static_cast<float>(angle), static_cast<float>(x), static_cast<float>(y),
             static_cast<float>(z));
}

void APIENTRY __glImmScalef(GLfloat x, GLfloat y, GLfloat z) {
  if (insideBegin()) return;
  __glScale(__glCurrentContext, x, y, z);
}

void APIENTRY __glImmScaled(GLdouble x, GLdouble y, GLdouble z) {
  if (insideBegin()) return;
  __glScale(__glCurrentContext, static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
}

void APIENTRY __glImmTranslatef(GLfloat x, GLfloat y, GLfloat z) {
  if (insideBegin()) return;
  __glTranslate(__glCurrentContext, x, y, z);
}

void APIENTRY __glImmTranslated(GLdouble x, GLdouble y, GLdouble z) {
  if (insideBegin()) return;
  __glTranslate(__glCurrentContext, static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
}

void APIENTRY __glImmFrustum(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f) {
  if (insideBegin()) return;
  // Subtracted in double, then narrowed, so that the zero test sees the very divisor used below: a
  // width of 1e-50 narrows to 0 and is refused.
  const float dx = static_cast<float>(r - l);
  const float dy = static_cast<float>(t - b);
  const float dz = static_cast<float>(f - n);
  // Written as !(n > 0) so that NaN is refused along with zero and negative distances.
  if (!(n > 0) || !(f > 0) || isZero(dx) || isZero(dy) || isZero(dz)) {
    __glSetError(GL_INVALID_VALUE);
    return;
  }
  MatrixRecord m = identityRecord();
  // For l = b = -1, r = t = 1, n = 1, f = 3 the differences are all 2, giving m[0] = m[5] = 1,
  // m[10] = -2 and m[14] = -3. Eye z = -1 then yields -1 / 1 = -1 and z = -3 yields 3 / 3 = 1, the
  // two ends of the depth range.
  m.m[0] = static_cast<float>(2 * n / dx);
  m.m[5] = static_cast<float>(2 * n / dy);
  m.m[8] = static_cast<float>((r + l) / dx);
  m.m[9] = static_cast<float>((t + b) / dy);
  m.m[10] = static_cast<float>(-(f + n) / dz);
  // With m[15] = 0 this makes the resulting w equal to -z, which gives the perspective divide.
  m.m[11] = -1.0f;
  m.m[14] = static_cast<float>(n * (f / dz) * -2);
  m.m[15] = 0.0f;
  m.type = MT_GENERAL;
  __glMultCurrentMatrix(__glCurrentContext, &m, __glMultMatrixAndType);
}

void APIENTRY __glImmOrtho(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f) {
  if (insideBegin()) return;
  // These stay in double, so an extent too small for a float still passes the zero test. Unlike in
  // frustum, near and far may be zero or negative.
  const double dx = r - l;
  const double dy = t - b;
  const double dz = f - n;
  if (isZero(dx) || isZero(dy) || isZero(dz)) {
    __glSetError(GL_INVALID_VALUE);
    return;
  }
  RenderContext* ctx = __glCurrentContext;
  MatrixRecord m = identityRecord();
  // For l = 0 and r = 640, m[0] = 2 / 640 and m[12] = -1, so x = 0 maps to -1 and x = 640 to 1.
  m.m[0] = static_cast<float>(2 / dx);
  m.m[5] = static_cast<float>(2 / dy);
  m.m[10] = static_cast<float>(-2 / dz);
  m.m[12] = static_cast<float>(-(r + l) / dx);
  m.m[13] = static_cast<float>(-(t + b) / dy);
  m.m[14] = static_cast<float>(-(f + n) / dz);
  const int32_t* vp = ctx->viewportState.viewport;
  // Recognises a projection whose units are exactly viewport pixels and whose depth range contains
  // z = 0, such as 0, 640, 0, 480, -1, 1 with a 640 by 480 viewport. The comparison is exact; a
  // right edge of 639.5 takes the other branch.
  if (isZero(l) && isZero(b) && r == vp[2] && t == vp[3] && n <= 0 && f >= 0) {
    m.type = MT_VIEWPORT_ORTHO;
    // The size is that of the viewport at the time of this call, kept in 16 bits, which hold
    // values up to 32767.
    m.viewportWidth = static_cast<int16_t>(vp[2]);
    m.viewportHeight = static_cast<int16_t>(vp[3]);
  } else {
    // Only the diagonal and the translation column differ from the identity, so this narrower type
    // than MT_GENERAL holds.
    m.type = MT_SCALE_TRANSLATE;
  }
  __glMultCurrentMatrix(ctx, &m, __glMultMatrixAndType);
}
}
