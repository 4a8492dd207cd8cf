// Viewport and depth-range transforms, the scissor box and the window clip
// box, and the procedures that keep them in step with the drawable.
#include <algorithm>
#include <cstdint>

#include "geometry/geometry_procs.h"
#include "raster/buffer_binding.h"
#include "vevuror/render_context.h"

namespace {

constexpr uint32_t kDirtyGeneral = 0x1;
constexpr uint32_t kDirtyDepth = 0x80;
constexpr uint32_t kDirtyScissor = 0x100;

// Entry points call this before touching anything, so a call made between begin and end only
// records the error and leaves the state as it was.
bool insideBegin() {
  if (__glBeginMode == kBeginInside) {
    __glSetError(GL_INVALID_OPERATION);
    return true;
  }
  return false;
}

// Below 0 or not a number becomes 0; above 1 becomes 1.
double clampUnit(double v) {
  // The negated form is what catches a NaN: comparisons with NaN are false, so testing v <= 0.0
  // instead would let it pass both lines and come back unchanged.
  if (!(v > 0.0)) return 0.0;
  return v > 1.0 ? 1.0 : v;
}

}  // namespace

extern "C" {

// Fills a scale and an offset for x and for y. With x 0, width 640 and no bias, t[0] is 320 and
// t[1] is 320.5, so -1 lands on 0.5 and 1 on 640.5. The depth pair t[4] and t[5] belongs to
// __glSetDepthRange and is left alone.
void __glUpdateViewportTransform(RenderContext* ctx) {
  const int32_t* vp = ctx->viewportState.viewport;
  float* t = ctx->viewportState.viewportTransform;
  const float x = static_cast<float>(vp[0]);
  const float y = static_cast<float>(vp[1]);
  const float halfW = static_cast<float>(vp[2]) * 0.5f;
  const float halfH = static_cast<float>(vp[3]) * 0.5f;
  t[0] = halfW;
  t[1] = x + ctx->windowBiasXf + 0.5f + halfW;
  if (ctx->topDown) {
    const float height = static_cast<float>(ctx->drawableHeight);
    // The negative scale flips y, and the centre is measured from the other edge. For a drawable
    // height of 480, y 0 and viewport height 100, the centre moves from 50 to 430 before epsilon,
    // bias and the half pixel.
    t[2] = -halfH;
    t[3] = (height - ctx->windowEpsilon) - (y + halfH) + ctx->windowBiasYf + 0.5f;
  } else {
    t[2] = halfH;
    t[3] = y + ctx->windowBiasYf + 0.5f + halfH;
  }
}

void __glSetDepthRange(RenderContext* ctx, double zNear, double zFar) {
  zNear = clampUnit(zNear);
  zFar = clampUnit(zFar);
  ctx->viewportState.depthRange[0] = zNear;
  ctx->viewportState.depthRange[1] = zFar;
  // Only the local copies are mirrored; the stored pair stays clamped and unmirrored.
  // __glApplyDepthRange feeds the stored pair back through here, so storing mirrored values would
  // flip the range again on each call.
  if (ctx->depthBuffer.mirrored) {
    zNear = 1.0 - zNear;
    zFar = 1.0 - zFar;
  }
  // Half the buffer scale turns -1..1 into depth units. For the range 0 to 1, t[4] and t[5] are
  // both scale / 2, so -1 gives 0 and 1 gives scale; mirrored, t[4] becomes -scale / 2.
  const double k = static_cast<double>(ctx->depthBuffer.scale) * 0.5;
  float* t = ctx->viewportState.viewportTransform;
  t[4] = static_cast<float>((zFar - zNear) * k);
  t[5] = static_cast<float>((zFar + zNear) * k);
}

void __glApplyDepthRange(RenderContext* ctx) {
  __glSetDepthRange(ctx, ctx->viewportState.depthRange[0], ctx->viewportState.depthRange[1]);
}

void __glUpdateWindowClipBox(RenderContext* ctx) {
  const int64_t width = ctx->drawableWidth;
  const int64_t height = ctx->drawableHeight;
  int64_t x0 = 0, y0 = 0, x1 = width, y1 = height;
  if (ctx->enable.enables & kEnableScissorTest) {
    // In 64 bits: x + width of the box can exceed the 32-bit range.
    const int32_t* s = ctx->scissor.scissorBox;
    x0 = s[0];
    y0 = s[1];
    x1 = x0 + s[2];
    y1 = y0 + s[3];
    // An empty or fully outside box must collapse here, because clamping alone would give negative
    // sizes: x0 = 700 on a 640-wide drawable would leave x1 = 640 and a width of -60.
    if (x1 < 0 || y1 < 0 || x0 >= x1 || y0 >= y1 || x0 >= width || y0 >= height) {
      x0 = y0 = x1 = y1 = 0;
    } else {
      x0 = std::max<int64_t>(x0, 0);
      y0 = std::max<int64_t>(y0, 0);
      x1 = std::min(x1, width);
      y1 = std::min(y1, height);
    }
  }
  // Flipping comes after clipping, so the result stays inside the drawable. With height 480, rows
  // 10 to 110 become 370 to 470.
  if (ctx->topDown) {
    const int64_t top = height - y1;
    y1 = height - y0;
    y0 = top;
  }
  DrawableBuffers* drawable = ctx->drawable;
  if (drawable != nullptr && drawable->setClip != nullptr) {
    drawable->setClip(drawable, static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1 - x0),
                      static_cast<int32_t>(y1 - y0));
  }
  // The drawable received an unbiased origin and size; windowClipBox instead holds corners with
  // the window bias added, the form __glCheckViewportInWindow compares against.
  const int32_t bx = ctx->limits.windowBiasX;
  const int32_t by = ctx->limits.windowBiasY;
  ctx->windowClipBox[0] = static_cast<int32_t>(x0) + bx;
  ctx->windowClipBox[1] = static_cast<int32_t>(y0) + by;
  ctx->windowClipBox[2] = static_cast<int32_t>(x1) + bx;
  ctx->windowClipBox[3] = static_cast<int32_t>(y1) + by;
}

void __glCheckViewportInWindow(RenderContext* ctx) {
  const int32_t* vp = ctx->viewportState.viewport;
  const int32_t* box = ctx->windowClipBox;
  // 64 bits: a viewport placed near the 32-bit limit must not wrap inside.
  const int64_t x = static_cast<int64_t>(vp[0]) + ctx->limits.windowBiasX;
  const int64_t y = static_cast<int64_t>(vp[1]) + ctx->limits.windowBiasY;
  const uint8_t inside = box[0] <= x && box[1] <= y && x + vp[2] <= box[2] && y + vp[3] <= box[3];
  // Revalidation is requested only when the answer flips, so repeated calls with an unchanged
  // result cost nothing later.
  if (inside != ctx->viewportInWindow) {
    ctx->viewportInWindow = inside;
    __glBeginMode = kBeginValidate;
    ctx->dirtyGeneral |= kDirtyGeneral;
  }
}

void __glViewportChanged(RenderContext* ctx) {
  const float oldHeight = ctx->matrixStacks.viewportDrawableHeight;
  __glResizeBuffersToDrawable(ctx);
  const float newHeight = static_cast<float>(ctx->drawableHeight);
  ctx->matrixStacks.viewportDrawableHeight = newHeight;
  __glUpdateViewportTransform(ctx);
  __glCheckViewportInWindow(ctx);
  // A top-down drawable mirrors y about its height: the raster position
  // moves with the bottom edge.
  if (ctx->topDown && newHeight != oldHeight) ctx->current.rasterPos.window[1] += newHeight - oldHeight;
}

void __glScissorChanged(RenderContext* ctx) {
  __glResizeBuffersToDrawable(ctx);
  __glCheckViewportInWindow(ctx);
}

void APIENTRY __glImmViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
  if (insideBegin()) return;
  if (width < 0 || height < 0) {
    __glSetError(GL_INVALID_VALUE);
    return;
  }
  RenderContext* ctx = __glCurrentContext;
  int32_t* vp = ctx->viewportState.viewport;
  vp[0] = x;
  vp[1] = y;
  vp[2] = std::min<int32_t>(width, ctx->limits.maxViewportWidth);
  vp[3] = std::min<int32_t>(height, ctx->limits.maxViewportHeight);
  __glUpdateViewportTransform(ctx);
  ctx->viewportChanged(ctx);
  ctx->pick.combinedMatrix(ctx, &ctx->matrixStacks.modelViewTop->combined);
  ctx->dirtyGeneral |= kDirtyGeneral;
  __glBeginMode = kBeginValidate;
}

void APIENTRY __glImmDepthRange(GLclampd zNear, GLclampd zFar) {
  if (insideBegin()) return;
  RenderContext* ctx = __glCurrentContext;
  __glSetDepthRange(ctx, zNear, zFar);
  ctx->dirtyGeneral |= kDirtyGeneral | kDirtyDepth;
  __glBeginMode = kBeginValidate;
}

void APIENTRY __glImmScissor(GLint x, GLint y, GLsizei width, GLsizei height) {
  if (insideBegin()) return;
  if (width < 0 || height < 0) {
    __glSetError(GL_INVALID_VALUE);
    return;
  }
  RenderContext* ctx = __glCurrentContext;
  int32_t* box = ctx->scissor.scissorBox;
  if (box[0] == x && box[1] == y && box[2] == width && box[3] == height) return;
  box[0] = x;
  box[1] = y;
  box[2] = width;
  box[3] = height;
  ctx->dirtyGeneral |= kDirtyScissor;
  __glBeginMode = kBeginValidate;
  ctx->scissorChanged(ctx);
  ctx->updateWindowClipBox(ctx);
}

void APIENTRY __glImmClipPlane(GLenum plane, const GLdouble* equation) {
  if (insideBegin()) return;
  RenderContext* ctx = __glCurrentContext;
  if (plane < GL_CLIP_PLANE0 || plane - GL_CLIP_PLANE0 >= static_cast<GLenum>(ctx->limits.clipPlanes)) {
    __glSetError(GL_INVALID_ENUM);
    return;
  }
  const float e[4] = {static_cast<float>(equation[0]), static_cast<float>(equation[1]),
                      static_cast<float>(equation[2]), static_cast<float>(equation[3])};
  MatrixStackEntry* top = ctx->matrixStacks.modelViewTop;
  // The inverse transpose must be current before it carries the plane into eye space; a stale one
  // would place the plane by an earlier modelview matrix.
  if (top->inverseStale) ctx->matrixProcs.computeInverse(ctx, top);
  top->inverseTranspose.xform4(ctx->transformMode.eyeClipPlanes[plane - GL_CLIP_PLANE0], e, &top->inverseTranspose);
  ctx->dirtyGeneral |= kDirtyGeneral;
  __glBeginMode = kBeginValidate;
}
}
