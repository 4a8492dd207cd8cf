// Drawables, their list, the imports every new context receives, swap hints
// and the clip rectangle.
#include <cstdlib>
#include <cstring>

#include "wgl/wgl_records.h"

namespace {

// Keeps the process-wide list of Drawables, one live entry per pair of device context and window,
// and the callbacks through which the GL core reaches them. A context finds its Drawable through
// the context node in its imports, and the core's buffer callbacks find it through the back
// pointer in the buffers. A Drawable that must end is first orphaned, which hides it from lookup,
// and is destroyed at once only if no context is using it. Only the device-context event handler
// takes the library lock here; the other list functions leave locking to their callers.
constexpr int32_t kInitialHints = 4;

// The header takes 32 bytes and the structure is padded to 36, and each RECT adds 16: the first
// block of 4 is 100 bytes.
size_t hintBlockBytes(int32_t capacity) { return 36 + 16 * static_cast<size_t>(capacity); }

Drawable* drawableOf(DrawableBuffers* buffers) { return static_cast<Drawable*>(buffers->drawable); }

// Nothing is checked on the way, so the context must already have a node with a Drawable.
Drawable* drawableOfContext(RenderContext* ctx) {
  return static_cast<ContextNode*>(ctx->imports.contextNode)->drawable;
}

void* importAlloc(RenderContext*, size_t bytes) { return __wglAlloc(bytes); }
void* importCalloc(RenderContext*, size_t count, size_t size) { return __wglCalloc(count, size); }
void* importRealloc(RenderContext*, void* block, size_t bytes) { return __wglRealloc(block, bytes); }
void importFree(RenderContext*, void* block) { __wglFree(block); }
void importWarning(RenderContext*, const char* text) { __wglLogError(text); }
void importFatal(RenderContext*, const char* text) {
  __wglLogError(text);
  std::abort();
}
DrawableBuffers* importDrawableBuffers(RenderContext* ctx) { return &drawableOfContext(ctx)->buffers; }
void importDrawableSize(RenderContext* ctx, int32_t* width, int32_t* height) {
  Drawable* drawable = drawableOfContext(ctx);
  __wglUpdateWindowRect(drawable);
  *width = drawable->width;
  *height = drawable->height;
}

// A Drawable without a predecessor is the list head, so the head moves on to its successor.
void unlink(Drawable* drawable) {
  if (drawable->prev != nullptr) drawable->prev->next = drawable->next;
  if (drawable->next != nullptr) drawable->next->prev = drawable->prev;
  if (__wglDrawableList == drawable) __wglDrawableList = drawable->next;
  drawable->prev = drawable->next = nullptr;
}

}  // namespace

extern "C" {

Drawable* __wglDrawableList = nullptr;

const ContextImports __wglImportsTemplate = {
    importAlloc,   importCalloc, importRealloc,         importFree,         importWarning,
    importFatal,   importDrawableBuffers, importDrawableSize, nullptr,
};
ContextImports __wglImports = __wglImportsTemplate;

// The back pointer set last is what the swap-hint and clip callbacks use to get from the buffers
// to the Drawable.
void __wglInstallDrawableProcs(Drawable* drawable) {
  DrawableBuffers& b = drawable->buffers;
  b.alloc = __wglAlloc;
  b.calloc = __wglCalloc;
  b.realloc = __wglRealloc;
  b.free = __wglFree;
  b.addSwapHint = __wglAddSwapHintRect;
  b.setClip = __wglSetClipRect;
  b.drawable = drawable;
}

// The allocator zero-fills, so the links, counts, pixel format and back-end procedures all start
// empty without being set here.
Drawable* __wglCreateDrawable(HDC hdc, HWND hwnd) {
  auto* drawable = static_cast<Drawable*>(__wglAlloc(sizeof(Drawable)));
  if (drawable == nullptr) return nullptr;
  drawable->buffers.modes = static_cast<ModeBlock*>(__wglAlloc(sizeof(ModeBlock)));
  drawable->swapHints = static_cast<RGNDATA*>(__wglAlloc(hintBlockBytes(kInitialHints)));
  if (drawable->buffers.modes == nullptr || drawable->swapHints == nullptr) {
    // Nothing half-made is listed.
    __wglFree(drawable->buffers.modes);
    __wglFree(drawable->swapHints);
    __wglFree(drawable);
    return nullptr;
  }
  drawable->hdc = hdc;
  drawable->hwnd = hwnd;
  drawable->swapHints->rdh.dwSize = sizeof(RGNDATAHEADER);
  drawable->swapHints->rdh.iType = RDH_RECTANGLES;
  drawable->hintCapacity = kInitialHints;
  __wglInstallDrawableProcs(drawable);
  drawable->next = __wglDrawableList;
  if (__wglDrawableList != nullptr) __wglDrawableList->prev = drawable;
  __wglDrawableList = drawable;
  return drawable;
}

// Orphans are skipped, so a pair can get a new Drawable while a context still uses the old one.
Drawable* __wglFindDrawable(HDC hdc, HWND hwnd) {
  for (Drawable* d = __wglDrawableList; d != nullptr; d = d->next) {
    if (d->hdc == hdc && d->hwnd == hwnd && !d->orphaned) return d;
  }
  return nullptr;
}

// The core's hook and the back end's destroy run while the buffers and mode block still exist; the
// memory goes last. Either procedure may be unset.
void __wglDestroyDrawable(Drawable* drawable) {
  unlink(drawable);
  if (drawable->buffers.coreFreeHook != nullptr) drawable->buffers.coreFreeHook(&drawable->buffers);
  if (drawable->destroy != nullptr) drawable->destroy(drawable);
  __wglFree(drawable->swapHints);
  __wglFree(drawable->buffers.modes);
  __wglFree(drawable);
}

void __wglOrphanDrawable(Drawable* drawable) {
  drawable->orphaned = 1;
  if (drawable->currentCount == 0) __wglDestroyDrawable(drawable);
}

void __wglDeviceContextEvent(HDC hdc, int event) {
  // A memory device context's Drawable (and its pixel format) lasts as long as
  // the device context holds the same bitmap; a deleted device context ends
  // the Drawables of every pair it is part of.
  __wglLock();
  for (Drawable* d = __wglDrawableList; d != nullptr;) {
    // The successor is read first because orphaning may free this Drawable.
    Drawable* next = d->next;
    // A changed bitmap ends only Drawables without a window; a deleted device context ends both
    // kinds.
    const bool ends = d->hdc == hdc && !d->orphaned &&
                      (event == PLATFORM_DC_DELETED || (event == PLATFORM_DC_BITMAP_CHANGED && d->hwnd == nullptr));
    if (ends) __wglOrphanDrawable(d);
    d = next;
  }
  __wglUnlock();
}

void __wglUpdateWindowRect(Drawable*) {
  // Windows move and resize; memory device contexts do neither, and this
  // platform has no windows.
}

// The size is brought up to date before the core is told of it, and the pending mark is cleared
// last.
void __wglResizeDrawable(ContextNode* node) {
  Drawable* drawable = node->drawable;
  __wglUpdateWindowRect(drawable);
  if (drawable->refresh != nullptr) drawable->refresh(drawable);
  node->ctx->procs.notifyResize(node->ctx, drawable->width, drawable->height);
  node->resizePending = 0;
}

// GL rectangles count from the bottom, the stored ones from the top. With a Drawable 100 high, y
// 10 and height 20 give top 70 and bottom 90.
void __wglAddSwapHintRect(DrawableBuffers* buffers, int32_t x, int32_t y, int32_t width, int32_t height) {
  Drawable* drawable = drawableOf(buffers);
  RGNDATAHEADER* header = &drawable->swapHints->rdh;
  const int32_t h = drawable->height;
  const RECT r = {x, h - y - height, x + width, h - y};
  auto growBound = [&r](RECT& b) {
    if (r.left < b.left) b.left = r.left;
    if (r.top < b.top) b.top = r.top;
    if (r.right > b.right) b.right = r.right;
    if (r.bottom > b.bottom) b.bottom = r.bottom;
  };
  if (static_cast<int32_t>(header->nCount) == drawable->hintCapacity) {
    // Capacity doubles, 4 to 8 to 16. A failed reallocation leaves the old block intact, so the
    // stored rectangles survive.
    auto* grown = static_cast<RGNDATA*>(__wglRealloc(drawable->swapHints, hintBlockBytes(drawable->hintCapacity * 2)));
    if (grown == nullptr) {
      // Without room the rectangle is not stored, but the bound the swap
      // copies still covers it: the swap copies more, never less.
      growBound(header->rcBound);
      return;
    }
    drawable->swapHints = grown;
    drawable->hintCapacity *= 2;
    // The block has moved, so the old header pointer is dead.
    header = &grown->rdh;
  }
  RECT* rects = reinterpret_cast<RECT*>(drawable->swapHints->Buffer);
  rects[header->nCount] = r;
  // The first rectangle replaces the bound; growing the zeroed one would pull in the top left
  // corner.
  if (header->nCount == 0) {
    header->nRgnSize = sizeof(RECT);
    header->rcBound = r;
  } else {
    header->nRgnSize += sizeof(RECT);
    growBound(header->rcBound);
  }
  ++header->nCount;
}

// Unlike swap hints, the clip rectangle keeps the caller's y direction; the mark shows that it was
// set.
void __wglSetClipRect(DrawableBuffers* buffers, int32_t x, int32_t y, int32_t width, int32_t height) {
  Drawable* drawable = drawableOf(buffers);
  drawable->clipRect = RECT{x, y, x + width, y + height};
  drawable->clipChanged = 1;
}
}
