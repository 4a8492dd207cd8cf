// Context destruction.
#include "codegen/code_cache.h"
#include "core/perf_histogram.h"
#include "pixel/pixel_commands.h"
#include "raster/buffer_binding.h"
#include "vevuror/render_context.h"

namespace {

// Releases a context and what it owns. __glDestroyContext frees the arrays and the subsystems'
// state but leaves the record itself; the two destroy procedures wrap it and then free the record,
// with __glContextDestroy giving up the drawable buffers first. Because __glCreateContext also
// calls it on a partly built context, array pointers are tested before they are freed and cleared
// afterwards.
void freeIfAllocated(RenderContext* ctx, void*& block) {
  if (block != nullptr) __glFree(ctx, block);
  block = nullptr;
}

// A T* cannot bind to void*&, so a copy goes to freeIfAllocated and the caller's pointer is
// cleared here.
template <typename T>
void freeArray(RenderContext* ctx, T*& block) {
  void* p = block;
  freeIfAllocated(ctx, p);
  block = nullptr;
}

}  // namespace

extern "C" {

void __glDestroyContext(RenderContext* ctx) {
  __glHistogramWriteAndFree(ctx);
  __glOgFreeCaches(ctx);
  freeArray(ctx, ctx->attribStackBase);
  ctx->attribStackTop = nullptr;
  freeArray(ctx, ctx->clientAttribStackBase);
  ctx->clientAttribStackTop = nullptr;
  // The derived records hold table references: release them first.
  __glFreeLightingState(ctx);
  freeArray(ctx, ctx->lights);
  freeArray(ctx, ctx->lightDerived);
  freeArray(ctx, ctx->nameStackBase);
  ctx->nameStackTop = nullptr;
  __glFreeTransform(ctx);
  freeArray(ctx, ctx->spanColors);
  freeArray(ctx, ctx->spanDestColors);
  freeArray(ctx, ctx->spanMasks);
  freeArray(ctx, ctx->frontBuffer.alphaTestTable);
  freeArray(ctx, ctx->frontBuffer.indexTestTable);
  // Still null if the context was never made current, because __glInstallDefaultProcs sets it.
  if (ctx->perModuleFreeHook != nullptr) ctx->perModuleFreeHook(ctx);
  // Without a share group the list state was never set up, and listFree may not be set either.
  if (ctx->lists.shareGroup != nullptr) __glFreeListState(ctx);
  if (ctx->lists.arena != nullptr) {
    ctx->arenaProcs.destroy(ctx->lists.arena);
    ctx->lists.arena = nullptr;
  }
  __glFreeTextureState(ctx);
  __glFreePixelState(ctx);
}

GLboolean __glContextDestroy(RenderContext* ctx) {
  __glFreeDrawableBuffers(ctx);
  __glDestroyContext(ctx);
  // The free procedure is read from the record it releases, so ctx must not be used after this
  // call.
  ctx->imports.free(ctx, ctx);
  return GL_TRUE;
}

// The destroy procedure before the first make-current: no buffer records
// exist yet, but the record itself must still be released.
GLboolean __glDestroyContextAndRecord(RenderContext* ctx) {
  __glDestroyContext(ctx);
  ctx->imports.free(ctx, ctx);
  return GL_TRUE;
}
}
