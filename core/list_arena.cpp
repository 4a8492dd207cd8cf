// The chained-block allocator of the list under construction: ops are never
// freed one by one, the whole arena is emptied at every glEndList and keeps its
// first block for the next list.
#include <cstring>

#include "vevuror/render_context.h"

extern "C" {

ArenaBlock* __glArenaNewBlock(RenderContext* ctx, uint32_t size) {
  auto* block = static_cast<ArenaBlock*>(__glAlloc(ctx, sizeof(ArenaBlock)));
  if (block == nullptr) return nullptr;
  block->data = static_cast<uint8_t*>(__glAlloc(ctx, size));
  if (block->data == nullptr) {
    __glFree(ctx, block);
    return nullptr;
  }
  block->size = size;
  block->used = 0;
  block->blockNext = nullptr;
  return block;
}

void __glArenaFreeBlock(RenderContext* ctx, ArenaBlock* block) {
  __glFree(ctx, block->data);
  __glFree(ctx, block);
}

ListArena* __glNewArena(RenderContext* ctx) {
  auto* arena = static_cast<ListArena*>(__glAlloc(ctx, sizeof(ListArena)));
  if (arena == nullptr) return nullptr;
  arena->owner = ctx;
  arena->first = __glArenaNewBlock(ctx, kArenaBlockBytes);
  if (arena->first == nullptr) {
    __glFree(ctx, arena);
    return nullptr;
  }
  arena->current = arena->first;
  return arena;
}

void* __glArenaAlloc(ListArena* arena, uint32_t bytes) {
  // Whole 8-byte units, the next multiple of 8 above the request; a request
  // whose rounding would pass 32 bits cannot be served.
  if (bytes > UINT32_MAX - 8) return nullptr;
  const uint32_t need = (bytes & ~7u) + 8;
  ArenaBlock* current = arena->current;
  if (current->size - current->used >= need) {
    uint8_t* result = current->data + current->used;
    current->used += need;
    return result;
  }
  ArenaBlock* block = __glArenaNewBlock(arena->owner, need > kArenaBlockBytes ? need : kArenaBlockBytes);
  if (block == nullptr) return nullptr;
  current->blockNext = block;
  arena->current = block;
  block->used = need;
  return block->data;
}

void __glArenaFreeAll(ListArena* arena) {
  ArenaBlock* chain = arena->first->blockNext;
  arena->first->blockNext = nullptr;
  arena->first->used = 0;
  arena->current = arena->first;
  while (chain != nullptr) {
    ArenaBlock* next = chain->blockNext;
    __glArenaFreeBlock(arena->owner, chain);
    chain = next;
  }
}

void __glDeleteArena(ListArena* arena) {
  RenderContext* ctx = arena->owner;
  for (ArenaBlock* block = arena->first; block != nullptr;) {
    ArenaBlock* next = block->blockNext;
    __glArenaFreeBlock(ctx, block);
    block = next;
  }
  __glFree(ctx, arena);
}
}
