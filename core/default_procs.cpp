// The procedures and buffers a context receives at its first make-current.
#include "core/perf_histogram.h"
#include "pixel/pixel_commands.h"
#include "raster/blend.h"
#include "raster/buffer_binding.h"
#include "raster/rgba_color_buffer.h"
#include "vevuror/render_context.h"

namespace {

const ContextProc kNop = reinterpret_cast<ContextProc>(__glNop);

void defaultFlush(RenderContext*) {}
void defaultFinish(RenderContext*) {}

// Primitive assembly installs the real begin procedures; until then a
// primitive is opened and its vertices are ignored.
void beginIgnoringVertices(RenderContext* ctx) { ctx->vertexProc = kNop; }

void initColorBuffer(RenderContext* ctx, ColorBuffer* buffer) {
  if (ctx->modes.rgbaMode) {
    __glInitRGBAColorBuffer(buffer, ctx);
    return;
  }
  __glInitAncillaryBuffer(&buffer->head);
  __glInitColorBufferChannels(buffer, &ctx->modes);
}

}  // namespace

extern "C" {

void __glCreateBuffers(RenderContext* ctx) {
  __glBeginMode = kBeginValidate;
  ctx->dirtyGeneral |= 0x3FF;
  ctx->front = &ctx->frontBuffer;
  initColorBuffer(ctx, &ctx->frontBuffer);
  if (ctx->modes.doubleBuffered) {
    ctx->back = &ctx->backBuffer;
    initColorBuffer(ctx, &ctx->backBuffer);
  }
  if (ctx->modes.haveAccumBuffer) __glInitAncillaryBuffer(&ctx->accumBuffer.head);
  if (ctx->modes.haveDepthBuffer) __glInitAncillaryBuffer(&ctx->depthBuffer.head);
  if (ctx->modes.haveStencilBuffer) __glInitAncillaryBuffer(&ctx->stencilBuffer.head);
  __glInitAncillaryBuffer(&ctx->ownershipMask);
}

void __glInstallDefaultProcs(RenderContext* ctx) {
  PickProcs& p = ctx->pick;
  p = PickProcs{};
  ContextProc* const words = reinterpret_cast<ContextProc*>(&p);
  for (size_t i = 0; i < sizeof(PickProcs) / sizeof(ContextProc); ++i) words[i] = kNop;
  p.callValidate = __glCallValidate;
  p.validate = __glValidate;
  p.blend = __glPickBlendProcs;
  p.pixel = __glPickPixelProcs;

  ctx->flushProc = defaultFlush;
  ctx->finishProc = defaultFinish;
  ctx->vertexProc = kNop;
  ctx->endProc = __glEndDefault;
  for (ContextProc& begin : ctx->beginProcs) begin = beginIgnoringVertices;
  ctx->perModuleFreeHook = __glNopFreeHook;
}

void __glSetDefaultState(RenderContext* ctx) {
  ctx->renderMode = GL_RENDER;
  ctx->error = GL_NO_ERROR;
  __glSetDefaultFragmentOpState(ctx);
  __glInitPixelState(ctx);
  __glNopInitHook(ctx);
}
}
