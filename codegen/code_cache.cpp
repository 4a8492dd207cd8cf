/*
 * Builds and tears down a context's two caches of generated routines, one for triangles and one
 * for spans, together with a scratch buffer. Each cache joins an array of entries to one mapped
 * block of code that is cut into equal slots. An entry receives both addresses of its slot, the
 * one to write through and the one to run from. All entries start out empty and are chained into a
 * list that begins at head.
 */
#include "codegen/code_cache.h"

#include <cstdlib>

#include "vevuror/render_context.h"

extern "C" {

uint8_t __glOgCacheDisabled;

bool __glOgCreateCache(RenderContext* ctx, OgCache* cache, int32_t count, int32_t slotBytes) {
  // The variable is read at each cache creation. When it is unset the flag keeps its value, and a
  // value of 0 clears it.
  if (const char* value = std::getenv("__GL_DISABLE_OG_CACHE")) __glOgCacheDisabled = std::atoi(value) != 0;
  cache->entries = static_cast<OgCacheEntry*>(__glCalloc(ctx, count, sizeof(OgCacheEntry)));
  if (cache->entries == nullptr) return false;
  // Code slots are never writable and executable at once: they are written
  // through one view of the pages and run through another.
  CodeMemory memory = __platformMapCode(static_cast<size_t>(count) * slotBytes);
  if (memory.write == nullptr) {
    __glFree(ctx, cache->entries);
    cache->entries = nullptr;
    return false;
  }
  cache->code = memory.write;
  cache->codeRun = memory.run;
  cache->codeBytes = static_cast<int32_t>(memory.bytes);
  cache->count = count;
  cache->slotBytes = slotBytes;
  OgCacheEntry* list = nullptr;
  for (int32_t i = 0; i < count; ++i) {
    OgCacheEntry* entry = &cache->entries[i];
    entry->key1 = -1;
    entry->key2 = 0;
    entry->codeSlot = cache->code + i * slotBytes;
    entry->runSlot = cache->codeRun + i * slotBytes;
    // Pushing at the front makes the last entry the head: with count 3 the list runs 2, 1, 0.
    entry->next = list;
    list = entry;
  }
  cache->head = list;
  return true;
}

bool __glOgCreateCaches(RenderContext* ctx) {
  const CodeCacheParams& p = ctx->codeCacheParams;
  if (!__glOgCreateCache(ctx, &ctx->triangleCache, p.triangleEntries, p.triangleSlotBytes)) return false;
  ctx->ogScratch = static_cast<uint8_t*>(__glAlloc(ctx, p.scratchBytes));
  if (ctx->ogScratch == nullptr) return false;
  return __glOgCreateCache(ctx, &ctx->spanCache, p.spanEntries, p.spanSlotBytes);
}

void __glOgFreeCache(RenderContext* ctx, OgCache* cache) {
  if (cache->entries != nullptr) __glFree(ctx, cache->entries);
  // The mapping is described from the cache's own fields, so they may be cleared only after the
  // unmap call.
  CodeMemory memory{cache->code, cache->codeRun, static_cast<size_t>(cache->codeBytes)};
  __platformUnmapCode(&memory);
  cache->entries = nullptr;
  cache->head = nullptr;
  cache->code = nullptr;
  cache->codeRun = nullptr;
  cache->codeBytes = 0;
}

void __glOgFreeCaches(RenderContext* ctx) {
  __glOgFreeCache(ctx, &ctx->triangleCache);
  __glOgFreeCache(ctx, &ctx->spanCache);
  if (ctx->ogScratch != nullptr) __glFree(ctx, ctx->ogScratch);
  ctx->ogScratch = nullptr;
}
}
