// The allocator of the GL core and of this layer: fixed, zero-filled blocks of
// the global heap.
#include <cstring>

#include "wgl/wgl_records.h"

extern "C" {

void* __wglAlloc(size_t bytes) {
  if (bytes == 0) return nullptr;
  return GlobalAlloc(GMEM_ZEROINIT, bytes);
}

void* __wglCalloc(size_t count, size_t size) {
  if (count == 0 || size == 0) return nullptr;
  // A product that wraps would hand out a block smaller than asked for.
  if (count > SIZE_MAX / size) return nullptr;
  return GlobalAlloc(GMEM_ZEROINIT, count * size);
}

void* __wglRealloc(void* block, size_t bytes) {
  if (bytes == 0) {
    __wglFree(block);
    return nullptr;
  }
  void* grown = GlobalAlloc(GMEM_ZEROINIT, bytes);
  if (grown != nullptr && block != nullptr) {
    const size_t old = GlobalSize(block);
    std::memcpy(grown, block, old < bytes ? old : bytes);
    __wglFree(block);
  }
  return grown;
}

void __wglFree(void* block) {
  if (block != nullptr) GlobalFree(block);
}
}
