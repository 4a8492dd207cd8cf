// Making a context current and releasing it, resize notification, the
// drawable lock nesting and colour rescaling.
#include "pixel/pixel_tables.h"
#include "raster/buffer_binding.h"
#include "vevuror/render_context.h"

namespace {

// Switches the process to a context and releases it again. __glMakeCurrent refills the context's
// dispatch copies, binds the drawable's buffers, gives a new context its procedures and defaults,
// then installs the live table, validates if needed and matches the stored colours to the
// framebuffer's maxima. Later steps rely on earlier ones, above all on __glCurrentContext and the
// bound buffers. __glLoseCurrent detaches the buffers, while the lock pair lets nested callers
// share one drawable lock.
constexpr uint32_t kDirtyDepth = 0x80;
constexpr uint32_t kDirtyAll = 0x3FF;

bool firstTime(const RenderContext* ctx) { return (ctx->lifeFlags & kContextInitialized) == 0; }

// GL's y runs upward, so one row up is a step of -1 in a top-down drawable and +1 otherwise.
void setOrientation(RenderContext* ctx, bool topDown) {
  ctx->topDown = topDown ? 1 : 0;
  ctx->rowStep = topDown ? -1 : 1;
}

// A context may become current again with a list still open. Its commands must go on being
// recorded, so the compile table goes live and the pickers patch savedDispatch, the table
// glEndList puts back.
void installLiveTable(RenderContext* ctx) {
  if (ctx->lists.openList != 0) {
    __glCopyDispatch(&ctx->compileDispatchCopy, &__glDispatch);
    ctx->activeDispatch = &ctx->savedDispatch;
  } else {
    __glCopyDispatch(&ctx->immediateDispatchCopy, &__glDispatch);
    ctx->activeDispatch = &__glDispatch;
  }
}

}  // namespace

extern "C" {

GLboolean __glMakeCurrent(RenderContext* ctx) {
  const bool first = firstTime(ctx);
  __glCurrentContext = ctx;
  __glCopyDispatch(&__glImmediateDispatch, &ctx->immediateDispatchCopy);
  __glCopyDispatch(&__glCompileDispatch, &ctx->compileDispatchCopy);

  __glBeginMode = kBeginValidate;
  ctx->dirtyGeneral |= kDirtyDepth;

  // The buffer records must exist before the drawable can be bound to them.
  if (first) __glCreateBuffers(ctx);
  __glBindDrawableBuffers(ctx, &ctx->drawableBinding);

  const bool topDown = ctx->drawable->topDown != 0;
  // A drawable that differs in row direction from the last one invalidates what was derived from
  // it, so everything is marked for validation.
  if (first || topDown != (ctx->topDown != 0)) {
    setOrientation(ctx, topDown);
    __glBeginMode = kBeginValidate;
    ctx->dirtyGeneral |= kDirtyAll;
  }

  if (first) {
    __glInstallDefaultProcs(ctx);
    ctx->procs.flush = __glContextFlush;
    ctx->procs.destroy = __glContextDestroy;
    __glSetDefaultState(ctx);
    int32_t width = 0;
    int32_t height = 0;
    ctx->imports.getDrawableSize(ctx, &width, &height);
    // Called through the context's own copy, since the live table is not installed until later. GL
    // starts with the viewport and scissor box at the window's size.
    ctx->immediateDispatchCopy.glViewport(0, 0, width, height);
    ctx->immediateDispatchCopy.glScissor(0, 0, width, height);
  } else {
    __glResizeBuffersToDrawable(ctx);
    __glUpdateViewportTransform(ctx);
  }
  // The drawable may have another size than at the last make-current.
  __glRefreshViewportInWindow(ctx);

  // The live table and activeDispatch go in before validation runs: the
  // pickers patch the active table, which must already be the live one.
  installLiveTable(ctx);

  // On later switches validation is left to the next glBegin, which finds __glBeginMode at
  // kBeginValidate.
  if ((ctx->lifeFlags & kContextValidated) == 0) {
    ctx->pick.callValidate(ctx);
  }
  __glUpdateColorScales(ctx);

  // Set once all the steps are done; from here on the context takes the resize path instead of the
  // default setup.
  ctx->lifeFlags |= kContextValidated | kContextInitialized;
  return GL_TRUE;
}

// Refuses during selection or feedback and between glBegin and glEnd, leaving the context current
// and its buffers attached.
GLboolean __glLoseCurrent(RenderContext* ctx) {
  if (ctx->renderMode != GL_RENDER || __glBeginMode == kBeginInside) return GL_FALSE;
  __glDetachDrawableBuffers(ctx, ctx->drawableBinding);
  __glCurrentContext = nullptr;
  return GL_TRUE;
}

void __glNotifyResize(RenderContext* ctx, int32_t width, int32_t height) {
  __glResizeBuffers(ctx, width, height);
  __glUpdateViewportTransform(ctx);
  __glRefreshViewportInWindow(ctx);
}

void __glContextFlush(RenderContext* ctx) { ctx->flushProc(ctx); }

// Counts nesting so that the drawable is locked once: two locks and two unlocks take the count 1,
// 2, 1, 0 and call lockProc and unlockProc once each. Without a lockProc the count is not touched.
void __glLockBuffers(RenderContext* ctx) {
  if (ctx->lockProc == nullptr) return;
  if (++ctx->lockCount == 1) ctx->lockProc(ctx);
}

void __glUnlockBuffers(RenderContext* ctx) {
  if (ctx->unlockProc == nullptr) return;
  if (--ctx->lockCount == 0) ctx->unlockProc(ctx);
}

void __glUpdateColorScales(RenderContext* ctx) {
  ColorBuffer* front = &ctx->frontBuffer;
  const float target[4] = {front->redMaxf, front->greenMaxf, front->blueMaxf, front->alphaMaxf};
  bool same = true;
  for (int i = 0; i < 4; ++i) same = same && ctx->colorScales[i] == target[i];
  if (same) return;
  front->oneOverRed = 1.0f / target[0];
  front->oneOverGreen = 1.0f / target[1];
  front->oneOverBlue = 1.0f / target[2];
  front->oneOverAlpha = 1.0f / target[3];
  float ratio[4];
  // Stored lighting colours already carry the old scales, so they are corrected by the quotient:
  // from 1 to 255 the ratio is 255, from 255 to 31 about 0.12. The new scales must not be stored
  // until the ratios are taken.
  for (int i = 0; i < 4; ++i) ratio[i] = target[i] / ctx->colorScales[i];
  __glRescaleLightingColors(ctx, ratio);
  for (int i = 0; i < 4; ++i) ctx->colorScales[i] = target[i];
  __glBuildPixelScaleTables(ctx);
}

// ctx adopts other's display-list share group and list names, and other's
// texture names.
GLboolean __glShareContext(RenderContext* ctx, RenderContext* other) {
  // Having no context to share with counts as success.
  if (other == nullptr) return GL_TRUE;
  if (!__glShareListState(ctx, other)) return GL_FALSE;
  return __glShareTextureObjects(ctx, other) ? GL_TRUE : GL_FALSE;
}

GLboolean __glCopyContextState(RenderContext*, RenderContext*, GLuint) {
  // Copying state between contexts is not offered; report it as not done.
  return GL_FALSE;
}
}
