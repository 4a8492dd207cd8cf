// Context creation and the second half of its initialisation.
#include <cstring>

#include "codegen/code_cache.h"
#include "core/perf_histogram.h"
#include "vevuror/render_context.h"

namespace {

// Builds a rendering context in two stages. __glCreateContext allocates the zero-filled record,
// copies in the caller's imports and modes with these limits and sets the procedures that need no
// drawable; __glInitContext then obtains the arrays and the texture, clip, cache and list state. A
// failure there leads back to __glCreateContext, which tears the record down and returns null.
// Buffers and GL defaults wait for the first make-current.
constexpr ImplementationLimits kLimits = {
    .lights = 8,
    .clipPlanes = 6,
    .textureTargets = 1,
    .textureEnvironments = 1,
    .maxViewportWidth = 2048,
    .maxViewportHeight = 2048,
    .windowBiasX = 6144,
    .windowBiasY = 6144,
    .textureLevels = 11,
    .maxTextureLevels = 11,
    .maxTextureSize = 0,  // derived by texturing from the level limit
    .subpixelBits = 3,
    .pointSizeMin = 0.5f,
    .pointSizeMax = 10.0f,
    .pointSizeGranularity = 0.125f,
    .lineWidthMin = 0.5f,
    .lineWidthMax = 10.0f,
    .lineWidthGranularity = 0.125f,
    .maxEvalOrder = 30,
    .maxPixelMapTable = 65536,
    .attribStackDepth = 16,
    .clientAttribStackDepth = 16,
    .nameStackDepth = 128,
    .modelViewStackDepth = 32,
    .projectionStackDepth = 2,
    .textureStackDepth = 10,
};

constexpr int kSpanColorEntries = kMaxSpanLength;

// Stores the block in field before testing it, so after a failure field is null and teardown can
// tell what was obtained.
template <typename T>
bool allocateArray(RenderContext* ctx, T*& field, size_t count, size_t size = sizeof(T)) {
  field = static_cast<T*>(__glCalloc(ctx, count, size));
  return field != nullptr;
}

}  // namespace

extern "C" {

RenderContext* __glCreateContext(const ContextImports* imports, const ModeBlock* modes) {
  // The zero fill matters: teardown after a partial setup tells by null pointers what was never
  // obtained. No context exists yet, hence the null first argument.
  auto* ctx = static_cast<RenderContext*>(imports->calloc(nullptr, 1, sizeof(RenderContext)));
  if (ctx == nullptr) return nullptr;
  ctx->imports = *imports;
  ctx->modes = *modes;
  ctx->limits = kLimits;
  __glInstallListProcs(ctx);

  ctx->procs.loseCurrent = __glLoseCurrent;
  ctx->procs.makeCurrent = __glMakeCurrent;
  ctx->procs.shareLists = __glShareContext;
  ctx->procs.notifyResize = __glNotifyResize;
  ctx->procs.lock = __glLockBuffers;
  ctx->procs.unlock = __glUnlockBuffers;

  if (!__glInitContext(ctx)) {
    // Nothing half-built survives: release what the second half obtained, then
    // the record itself.
    __glDestroyContext(ctx);
    imports->free(ctx, ctx);
    return nullptr;
  }
  return ctx;
}

// Returns false at the first step that fails and releases nothing itself; __glCreateContext then
// calls __glDestroyContext, which copes with the missing pieces.
bool __glInitContext(RenderContext* ctx) {
  ctx->windowBiasXf = static_cast<float>(ctx->limits.windowBiasX);
  ctx->windowBiasYf = static_cast<float>(ctx->limits.windowBiasY);
  ctx->half = 0.5f;
  ctx->one = 1.0f;
  for (float& scale : ctx->colorScales) scale = 1.0f;

  // Provisional: __glMakeCurrent replaces it with __glContextDestroy once the buffers exist.
  ctx->procs.destroy = __glDestroyContextAndRecord;
  ctx->procs.copy = __glCopyContextState;
  // Colour material and current colour get a callable no-op now, as the full set of pickers
  // arrives with the first make-current.
  ctx->pick.colorMaterial = reinterpret_cast<ContextProc>(__glNop);
  ctx->currentColorProc = reinterpret_cast<ContextProc>(__glNop);

  if (!allocateArray(ctx, ctx->lights, ctx->limits.lights)) return false;
  if (!allocateArray(ctx, ctx->lightDerived, ctx->limits.lights)) return false;
  if (!allocateArray(ctx, ctx->attribStackBase, ctx->limits.attribStackDepth)) return false;
  // An empty stack has its top at its base.
  ctx->attribStackTop = ctx->attribStackBase;
  if (!allocateArray(ctx, ctx->clientAttribStackBase, ctx->limits.clientAttribStackDepth)) return false;
  ctx->clientAttribStackTop = ctx->clientAttribStackBase;
  if (!allocateArray(ctx, ctx->nameStackBase, ctx->limits.nameStackDepth)) return false;
  ctx->nameStackTop = ctx->nameStackBase;
  if (!allocateArray(ctx, ctx->spanColors, kSpanColorEntries)) return false;
  if (!allocateArray(ctx, ctx->spanDestColors, kSpanColorEntries)) return false;
  if (!allocateArray(ctx, ctx->spanMasks, kSpanMaskWords)) return false;
  // The span record borrows these arrays; teardown frees them through the context's own pointers.
  ctx->span.fragmentColors = ctx->spanColors;
  ctx->span.maskWords = ctx->spanMasks;
  ctx->specularTableCache = nullptr;
  if (!__glInitTextureState(ctx)) return false;
  if (!__glInitClipPlanes(ctx)) return false;

  ctx->codeCacheParams = CodeCacheParams{4, 4096, 1024, 4, 4096};
  if (!__glOgCreateCaches(ctx)) return false;

  __glHistogramInitFromEnvironment(ctx);
  if (!__glInitListState(ctx)) return false;
  return true;
}
}
