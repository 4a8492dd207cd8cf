// The commands that set rasterisation and per-fragment state: point, line and
// polygon parameters, the polygon stipple, shading, the fragment tests and
// their operations, write masks, clear values, the draw buffer and the hints.
#include <cstring>

#include "core/state_commands.h"
#include "core/state_marks.h"
#include "vevuror/float_tests.h"

namespace {

RenderContext* current() { return __glCurrentContext; }

uint32_t stencilMaskOf(const RenderContext* ctx) { return __glMaskOfBits(ctx->modes.stencilBits); }

// The full index mask of the colour buffer; RGBA buffers hold no indexes.
uint32_t indexMaskOf(const RenderContext* ctx) {
  return ctx->modes.colorIndexMode ? __glMaskOfBits(ctx->modes.colorBits) : 0;
}

// Relies on the enum values being consecutive. The range starts above GL_SRC_COLOR and
// GL_ONE_MINUS_SRC_COLOR, so those two are refused as source factors.
bool isSourceFactor(GLenum f) { return f == GL_ZERO || f == GL_ONE || (f >= GL_SRC_ALPHA && f <= GL_SRC_ALPHA_SATURATE); }
// The range ends before GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR and GL_SRC_ALPHA_SATURATE, which are
// therefore accepted only as source factors.
bool isDestinationFactor(GLenum f) {
  return f == GL_ZERO || f == GL_ONE || (f >= GL_SRC_COLOR && f <= GL_ONE_MINUS_DST_ALPHA);
}
bool isStencilOp(GLenum op) {
  return op == GL_ZERO || op == GL_INVERT || op == GL_KEEP || op == GL_REPLACE || op == GL_INCR || op == GL_DECR;
}

// The sizes an implementation supports: granularity is the step between neighbouring smooth sizes,
// counted from minimum. It divides in sizeForms, so it must not be zero when a size can fall
// between the two ends.
struct WidthRange {
  float minimum;
  float maximum;
  float granularity;
};

// The three stored forms of a line width or point size w (already known to
// be positive). The aliased size is bounded by the range maximum so that no
// width, +inf included, overflows the integer the rasterisers step by.
void sizeForms(float w, const WidthRange& r, float* smooth, int32_t* aliased) {
  // Sizes below 1 become 1, because rounding 0.3 would give 0 and leave nothing to draw.
  if (w < 1.0f) {
    *aliased = 1;
  } else {
    const float bounded = w < r.maximum ? w : r.maximum;
    *aliased = static_cast<int32_t>(bounded + 0.5f);
  }
  // Both ends are settled first, so infinity never reaches the integer conversion below and the
  // result starts from a size within the range.
  if (w <= r.minimum) {
    *smooth = r.minimum;
  } else if (w >= r.maximum) {
    *smooth = r.maximum;
  } else {
    // Rounds to the nearest step. With minimum 0.5 and granularity 0.125, a width of 1.3 lies 6.4
    // steps up, becomes 6 steps and is stored as 1.25.
    const float steps = static_cast<float>(static_cast<int32_t>((w - r.minimum) / r.granularity + 0.5f));
    *smooth = r.minimum + r.granularity * steps;
  }
}

// Resolves a requested draw buffer to the buffer in effect; 0 with *error set
// when the drawable lacks it.
GLenum drawBufferInEffect(const RenderContext* ctx, GLenum mode, GLenum* error) {
  *error = GL_NO_ERROR;
  const bool doubleBuffered = ctx->modes.doubleBuffered != 0;
  switch (mode) {
    // GL_NONE is itself 0, the same value the failures return, so a caller has to test *error and
    // not the result.
    case GL_NONE:
      return GL_NONE;
    case GL_FRONT_LEFT:
    case GL_FRONT:
      return GL_FRONT;
    case GL_BACK_LEFT:
    case GL_BACK:
      // Naming the back buffer alone is an error on a single-buffered drawable, while the combined
      // names below fall back to the front buffer.
      if (doubleBuffered) return GL_BACK;
      *error = GL_INVALID_OPERATION;
      return 0;
    case GL_LEFT:
    case GL_FRONT_AND_BACK:
      return doubleBuffered ? GL_FRONT_AND_BACK : GL_FRONT;
    // Right buffers are known names that no drawable here offers, hence GL_INVALID_OPERATION and
    // not GL_INVALID_ENUM.
    case GL_FRONT_RIGHT:
    case GL_BACK_RIGHT:
    case GL_RIGHT:
      *error = GL_INVALID_OPERATION;
      return 0;
    case GL_AUX0:
    case GL_AUX1:
    case GL_AUX2:
    case GL_AUX3:
      // With two auxiliary buffers, GL_AUX1 gives 1 < 2 and is accepted, while GL_AUX2 is refused.
      if (static_cast<int32_t>(mode - GL_AUX0) < ctx->modes.auxBuffers) return mode;
      *error = GL_INVALID_OPERATION;
      return 0;
    default:
      *error = GL_INVALID_ENUM;
      return 0;
  }
}

// Dirty bits of each hint target, GL_PERSPECTIVE_CORRECTION_HINT first.
constexpr uint32_t kHintDirty[5] = {dirty::kGeneral, dirty::kPoint, dirty::kLine, dirty::kPolygon, dirty::kGeneral};
// Runs parallel to kHintDirty: one index selects both the field to store and the bit to mark. Both
// tables follow the numeric order of the hint enums, so an entry must be added or moved in both.
constexpr GLenum HintAttribs::*kHintField[5] = {&HintAttribs::perspectiveCorrection, &HintAttribs::pointSmooth,
                                                &HintAttribs::lineSmooth, &HintAttribs::polygonSmooth,
                                                &HintAttribs::fog};

}  // namespace

extern "C" {

// Shows the order the setters here share: leave early if __glRefusedInsideBegin() says so, check
// enum arguments, then store. An error return therefore leaves the stored values untouched. Most
// setters finish by marking dirty bits, so that state derived from the new value is worked out
// again.
void APIENTRY __glImmAlphaFunc(GLenum func, GLfloat ref) {
  RenderContext* ctx = current();
  if (__glRefusedInsideBegin()) return;
  if (!__glIsCompareFunc(func)) return __glSetError(GL_INVALID_ENUM);
  ctx->fragmentOps.alphaFunc = func;
  ctx->fragmentOps.alphaRef = __glClampUnit(ref, ctx->one);
  __glMarkDirty(ctx, dirty::kGeneral, dirty::kAlphaTest);
}

void APIENTRY __glImmBlendFunc(GLenum sfactor, GLenum dfactor) {
  RenderContext* ctx = current();
  if (__glRefusedInsideBegin()) return;
  // Both factors are checked before either is stored, so a bad destination cannot leave a new
  // source paired with the old destination.
  if (!isSourceFactor(sfactor) || !isDestinationFactor(dfactor)) return __glSetError(GL_INVALID_ENUM);
  ctx->fragmentOps.blendSrc = sfactor;
  ctx->fragmentOps.blendDst = dfactor;
  __glMarkDirty(ctx, dirty::kGeneral);
}

void APIENTRY __glImmClearAccum(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) {
  RenderContext* ctx = current();
  if (__glRefusedInsideBegin()) return;
  const float c[4] = {red, green, blue, alpha};
  // Accumulation values may be negative, so this clamp keeps the sign, unlike the one for the
  // colour clear value.
  for (int i = 0; i < 4; ++i) ctx->accum.clearColor[i] = __glClampSignedUnit(c[i], ctx->one);
  __glMarkDirty(ctx, dirty::kGeneral);
}

void APIENTRY __glImmClearColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) {
  RenderContext* ctx = current();
  if (__glRefusedInsideBegin()) return;
  // Only a clear reads it: nothing derived changes.
  const float c[4] = {red, green, blue, alpha};
  for (int i = 0; i < 4; ++i) ctx->fragmentOps.clearColor[i] = __glClampUnit(c[i], ctx->one);
}

void APIENTRY __glImmClearDepth(GLdouble depth) {
  RenderContext* ctx = current();
  if (__glRefusedInsideBegin()) return;
  ctx->depth.clearValue = depth > 1.0 ? 1.0 : (depth >= 0.0 ? depth : 0.0);  // NaN becomes 0
  __glMarkDirty(ctx, dirty::kGeneral);
}

void APIENTRY __glImmClearIndex(GLfloat c) {
  RenderContext* ctx = current();
  if (__glRefusedInsideBegin()) return;
  // Four fraction bits, wrapped into the buffer's index range.
  const uint32_t n = static_cast<uint32_t>(__glTruncateToInt(static_cast<double>(c * 16.0f)));
  // Keeps the index bits plus the four fraction bits. With an index mask of 255, keep is 4095:
  // 257.5 scales to 4120, is cut to 24 and is stored as 1.5, while -1 wraps to 255. In RGBA mode
  // the index mask is 0, so just the fraction survives.
  const uint32_t keep = 16u * indexMaskOf(ctx) + 15u;
  ctx->fragmentOps.clearIndex = static_cast<float>(n & keep) / 16.0f;
}

void APIENTRY __glImmClearStencil(GLint s) {
  RenderContext* ctx = current();
  if (__glRefusedInsideBegin()) return;
  // Masks instead of clamping: with a mask of 255, 256 becomes 0 and -1 becomes 255. The stencil
  // reference value is clamped instead.
  ctx->stencil.clearValue = static_cast<int16_t>(static_cast<uint32_t>(s) & stencilMaskOf(ctx));
  __glMarkDirty(ctx, dirty::kGeneral);
}

void APIENTRY __glImmColorMask(GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha) {
  RenderContext* ctx = current();
  if (__glRefusedInsideBegin()) return;
  GLboolean* m = ctx->fragmentOps.colorMask;
  m[0] = red;
  m[1] = green;
  m[2] = blue;
  m[3] = alpha;
  __glMarkDirty(ctx, dirty::kGeneral);
}

void APIENTRY __glImmCullFace(GLenum mode) {
  RenderContext* ctx = current();
  if (__glRefusedInsideBegin()) return;
  if (mode != GL_FRONT && mode != GL_BACK && mode != GL_FRONT_AND_BACK) return __glSetError(GL_INVALID_ENUM);
  // Stored whether or not culling is enabled; the triangle picker looks at it only when the raster
  // key has its cull bit.
  ctx->polygon.cullFace = mode;
  __glMarkDirty(ctx, dirty::kPolygon);
}

void APIENTRY __glImmDepthFunc(GLenum func) {
  RenderContext* ctx = current();
  if (__glRefusedInsideBegin()) return;
  if (!__glIsCompareFunc(func)) return __glSetError(GL_INVALID_ENUM);
  // Holds the requested function. The line picker tests ctx->depthBuffer.effectiveFunction
  // instead, which is a separate field.
  ctx->depth.function = func;
  __glMarkDirty(ctx, dirty::kDepth);
}

void APIENTRY __glImmDepthMask(GLboolean flag) {
  RenderContext* ctx = current();
  if (__glRefusedInsideBegin()) return;
  ctx->depth.writeEnable = flag;
  __glMarkDirty(ctx, dirty::kDepth);
}

void APIENTRY __glImmDrawBuffer(GLenum mode) {
  RenderContext* ctx = current();
  if (__glRefusedInsideBegin()) return;
  GLenum error;
  const GLenum inEffect = drawBufferInEffect(ctx, mode, &error);
  if (error != GL_NO_ERROR) return __glSetError(error);
  // Both forms are kept because they can differ: GL_FRONT_AND_BACK on a single-buffered drawable
  // is stored as GL_FRONT in effect, with the original name as the request.
  ctx->fragmentOps.drawBufferMode = inEffect;
  ctx->fragmentOps.drawBufferRequested = mode;
  __glMarkDirty(ctx, dirty::kGeneral);
}

void APIENTRY __glImmFrontFace(GLenum mode) {
  RenderContext* ctx = current();
  if (__glRefusedInsideBegin()) return;
  if (mode != GL_CW && mode != GL_CCW) return __glSetError(GL_INVALID_ENUM);
  // The triangle picker combines this with ctx->topDown: a top-down drawable swaps the face table
  // entries for the same setting.
  ctx->polygon.frontFace = mode;
  __glMarkDirty(ctx, dirty::kPolygon);
}

void APIENTRY __glImmHint(GLenum target, GLenum mode) {
  RenderContext* ctx = current();
  if (__glRefusedInsideBegin()) return;
  if (mode != GL_DONT_CARE && mode != GL_FASTEST && mode != GL_NICEST) return __glSetError(GL_INVALID_ENUM);
  // Bounds the index below to 0 through 4. Without the lower test, a smaller target would wrap in
  // the unsigned subtraction and index far past both tables.
  if (target < GL_PERSPECTIVE_CORRECTION_HINT || target > GL_FOG_HINT) return __glSetError(GL_INVALID_ENUM);
  const uint32_t index = target - GL_PERSPECTIVE_CORRECTION_HINT;
  // GL_LINE_SMOOTH_HINT gives index 2, which stores hints.lineSmooth and marks dirty::kLine.
  ctx->hints.*kHintField[index] = mode;
  __glMarkDirty(ctx, kHintDirty[index]);
}

void APIENTRY __glImmIndexFuncQRV(GLenum func, GLclampf ref) {
  RenderContext* ctx = current();
  if (__glRefusedInsideBegin()) return;
  if (!__glIsCompareFunc(func)) return __glSetError(GL_INVALID_ENUM);
  ctx->fragmentOps.indexFunc = func;
  // Stored as passed, without the clamp that the alpha reference gets, since an index is not
  // limited to the unit range.
  ctx->fragmentOps.indexRef = ref;
  __glMarkDirty(ctx, dirty::kGeneral, dirty::kIndexTest);
}

void APIENTRY __glImmIndexMask(GLuint mask) {
  RenderContext* ctx = current();
  if (__glRefusedInsideBegin()) return;
  // Bits the buffer lacks are dropped when stored. In RGBA mode the result is 0 whatever the
  // argument.
  ctx->fragmentOps.indexWriteMask = mask & indexMaskOf(ctx);
  __glMarkDirty(ctx, dirty::kGeneral);
}

void APIENTRY __glImmLineStipple(GLint factor, GLushort pattern) {
  RenderContext* ctx = current();
  if (__glRefusedInsideBegin()) return;
  // Out-of-range factors are clamped silently: 0 becomes 1 and 300 becomes 256. The bound also
  // makes the narrowing to 16 bits lossless.
  ctx->line.stippleRepeat = static_cast<int16_t>(factor < 1 ? 1 : (factor > 256 ? 256 : factor));
  ctx->line.stipple = pattern;
  __glMarkDirty(ctx, dirty::kLine);
}

void APIENTRY __glImmLineWidth(GLfloat width) {
  RenderContext* ctx = current();
  if (__glRefusedInsideBegin()) return;
  // sizeForms expects a positive width, so this test has to come before the call.
  if (!__glFloatPositive(width)) return __glSetError(GL_INVALID_VALUE);
  const ImplementationLimits& l = ctx->limits;
  ctx->line.requestedWidth = width;
  // The aliased result steers the line picker, which takes the wide path above 1: a width of 1.4
  // is stored as 1 and stays narrow, while 1.5 is stored as 2.
  sizeForms(width, {l.lineWidthMin, l.lineWidthMax, l.lineWidthGranularity}, &ctx->line.smoothWidth,
            &ctx->line.aliasedWidth);
  __glMarkDirty(ctx, dirty::kLine);
}

void APIENTRY __glImmLogicOp(GLenum opcode) {
  RenderContext* ctx = current();
  if (__glRefusedInsideBegin()) return;
  // The sixteen logic operations have consecutive values from GL_CLEAR to GL_SET, so a range test
  // covers them.
  if (opcode < GL_CLEAR || opcode > GL_SET) return __glSetError(GL_INVALID_ENUM);
  ctx->fragmentOps.logicOp = opcode;
  __glMarkDirty(ctx, dirty::kGeneral);
}

void APIENTRY __glImmPointSize(GLfloat size) {
  RenderContext* ctx = current();
  if (__glRefusedInsideBegin()) return;
  if (!__glFloatPositive(size)) return __glSetError(GL_INVALID_VALUE);
  const ImplementationLimits& l = ctx->limits;
  ctx->point.requestedSize = size;
  // For points that are not smooth, the picker compares the aliased size with 1 before it
  // considers texturing, so a size of 1.5, stored as 2, selects the wide renderer even when
  // textured.
  sizeForms(size, {l.pointSizeMin, l.pointSizeMax, l.pointSizeGranularity}, &ctx->point.smoothSize,
            &ctx->point.aliasedSize);
  __glMarkDirty(ctx, dirty::kPoint);
}

void APIENTRY __glImmPolygonMode(GLenum face, GLenum mode) {
  RenderContext* ctx = current();
  if (__glRefusedInsideBegin()) return;
  // Polygons drawn as points or lines depend on point or line state too, so those modes mark its
  // bit in addition to the polygon bit at the end.
  switch (mode) {
    case GL_POINT:
      __glMarkDirty(ctx, dirty::kPoint);
      break;
    case GL_LINE:
      __glMarkDirty(ctx, dirty::kLine);
      break;
    case GL_FILL:
      break;
    default:
      return __glSetError(GL_INVALID_ENUM);
  }
  // The faces are stored separately, and the triangle picker uses its filled-triangle renderers
  // only if both are GL_FILL. Setting just one face to GL_LINE is enough to select
  // __glRenderTriangle.
  switch (face) {
    case GL_FRONT:
      ctx->polygon.frontMode = mode;
      break;
    case GL_BACK:
      ctx->polygon.backMode = mode;
      break;
    case GL_FRONT_AND_BACK:
      ctx->polygon.frontMode = mode;
      ctx->polygon.backMode = mode;
      break;
    default:
      return __glSetError(GL_INVALID_ENUM);
  }
  __glMarkDirty(ctx, dirty::kPolygon);
}

// The pattern is copied during the call, so the caller may reuse its memory afterwards. The mask
// must be readable for the full size of the context's stipple array.
void APIENTRY __glImmPolygonStipple(const GLubyte* mask) {
  RenderContext* ctx = current();
  if (__glRefusedInsideBegin()) return;
  // A 32 x 32 bitmap under the unpack modes in force, which are the initial
  // ones (rows of 4 bytes, nothing skipped) until pixel storage can change them.
  std::memcpy(ctx->polygonStipple.stipple, mask, sizeof(ctx->polygonStipple.stipple));
  // Has to follow the copy: the procedure receives just the context, so the new pattern can reach
  // it only through ctx->polygonStipple.
  ctx->validation.convertPolygonStipple(ctx);
  __glMarkDirty(ctx, dirty::kPolygon);
}

void APIENTRY __glImmShadeModel(GLenum mode) {
  RenderContext* ctx = current();
  if (__glRefusedInsideBegin()) return;
  if (mode != GL_FLAT && mode != GL_SMOOTH) return __glSetError(GL_INVALID_ENUM);
  ctx->lighting.shadeModel = mode;
  __glMarkDirty(ctx, dirty::kGeneral);
}

void APIENTRY __glImmStencilFunc(GLenum func, GLint ref, GLuint mask) {
  RenderContext* ctx = current();
  if (__glRefusedInsideBegin()) return;
  if (!__glIsCompareFunc(func)) return __glSetError(GL_INVALID_ENUM);
  const uint32_t all = stencilMaskOf(ctx);
  // Negative values are caught before the cast, which would otherwise make them huge and clamp
  // them to the maximum. With 255 as the largest stencil value, -5 gives 0 and 300 gives 255. The
  // comparison mask below is cut to the available bits instead, so 0x1FF becomes 0xFF.
  const uint32_t clampedRef = ref < 0 ? 0 : (static_cast<uint32_t>(ref) > all ? all : static_cast<uint32_t>(ref));
  ctx->stencil.function = func;
  ctx->stencil.reference = static_cast<int16_t>(clampedRef);
  ctx->stencil.valueMask = static_cast<int16_t>(mask & all);
  __glMarkDirty(ctx, dirty::kGeneral, dirty::kStencilFunc);
}

void APIENTRY __glImmStencilMask(GLuint mask) {
  RenderContext* ctx = current();
  if (__glRefusedInsideBegin()) return;
  ctx->stencil.writeMask = static_cast<int16_t>(mask & stencilMaskOf(ctx));
  // Marks the stencil function bit, not the operation bit, although the mask governs writing.
  __glMarkDirty(ctx, dirty::kGeneral, dirty::kStencilFunc);
}

void APIENTRY __glImmStencilOp(GLenum fail, GLenum zfail, GLenum zpass) {
  RenderContext* ctx = current();
  if (__glRefusedInsideBegin()) return;
  // All three operations must be valid before the first is stored, so an error never leaves a
  // mixed set.
  if (!isStencilOp(fail) || !isStencilOp(zfail) || !isStencilOp(zpass)) return __glSetError(GL_INVALID_ENUM);
  ctx->stencil.fail = fail;
  ctx->stencil.depthFail = zfail;
  // Also the operation for fragments that pass the stencil test while depth testing is off, as
  // OpenGL defines it.
  ctx->stencil.depthPass = zpass;
  __glMarkDirty(ctx, dirty::kGeneral, dirty::kStencilOp);
}
}
