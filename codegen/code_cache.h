// The per-context caches of generated triangle and span routines.
#pragma once
#include <cstdint>

#include "platform/executable_memory.h"

struct RenderContext;
struct OgCache;

// Generator data of one routine: where each FastSpan field lies in its frame.
struct OgLayoutMap {
  uint8_t identity;
  uint8_t open;
  int32_t nextOffset;
  int32_t offsets[1000];
};

struct OgCacheEntry {
  int32_t key1;  // -1 marks an empty entry
  int32_t key2;
  uint8_t* codeSlot;  // written here
  uint8_t* runSlot;   // run from here: the executable view of the same bytes
  OgLayoutMap data;
  OgCacheEntry* next;
};

extern "C" {
extern uint8_t __glOgCacheDisabled;
// Creates both caches and the scratch buffer; false when memory ran out (what
// was obtained is released by __glOgFreeCaches, which tolerates half a set).
bool __glOgCreateCaches(RenderContext* ctx);
bool __glOgCreateCache(RenderContext* ctx, OgCache* cache, int32_t count, int32_t slotBytes);
void __glOgFreeCaches(RenderContext* ctx);
void __glOgFreeCache(RenderContext* ctx, OgCache* cache);
}
