#include "raster/buffer_binding.h"

namespace {

void deriveRowGeometry(AncillaryBuffer* buffer) {
  buffer->elementShift = __glElementShift(buffer->elementSize);
  buffer->pixelsPerRow = buffer->elementSize != 0 ? buffer->bytesPerRow / buffer->elementSize : 0;
}

void copyGeometry(AncillaryBuffer* buffer, const SharedBuffer* shared) {
  buffer->width = shared->width;
  buffer->height = shared->height;
  buffer->bits = shared->bits;
  buffer->base = shared->base;
  buffer->allocatedBytes = shared->allocatedBytes;
  buffer->elementSize = shared->elementSize;
  buffer->bytesPerRow = shared->bytesPerRow;
  deriveRowGeometry(buffer);
}

// A buffer record with the SharedBuffer it pairs with; front and mask always
// exist, the others by the framebuffer description.
struct BufferPair {
  AncillaryBuffer* record;
  SharedBuffer* shared;
};

// The records in binding order: front, back, accumulation, depth, stencil,
// ownership mask. Absent records are left out.
int presentBuffers(RenderContext* ctx, BufferPair (&pairs)[6]) {
  DrawableBuffers* d = ctx->drawable;
  int n = 0;
  pairs[n++] = {&ctx->frontBuffer.head, &d->front};
  if (ctx->modes.doubleBuffered) pairs[n++] = {&ctx->backBuffer.head, &d->back};
  if (ctx->modes.haveAccumBuffer) pairs[n++] = {&ctx->accumBuffer.head, &d->accum};
  if (ctx->modes.haveDepthBuffer) pairs[n++] = {&ctx->depthBuffer.head, &d->depth};
  if (ctx->modes.haveStencilBuffer) pairs[n++] = {&ctx->stencilBuffer.head, &d->stencil};
  pairs[n++] = {&ctx->ownershipMask, &d->ownershipMask};
  return n;
}

bool viewIsStale(const AncillaryBuffer* record, const SharedBuffer* shared) {
  return record->base != shared->base || record->width != shared->width || record->height != shared->height ||
         record->bytesPerRow != shared->bytesPerRow;
}

void lockOne(RenderContext* ctx, ColorBuffer* buffer) {
  SharedBuffer* shared = buffer->head.shared;
  shared->lock(shared, ctx->drawable);
  // The window may have moved on the screen since the last lock.
  buffer->head.base = shared->base;
  buffer->head.bytesPerRow = shared->bytesPerRow;
  deriveRowGeometry(&buffer->head);
}

}  // namespace

extern "C" {

void __glInitAncillaryBuffer(AncillaryBuffer* buffer) {
  buffer->elementSize = 1;
  buffer->bind = __glBindSharedBuffer;
  buffer->detach = __glDetachBuffer;
  buffer->resize = __glResizeAncillaryBuffer;
  buffer->free = nullptr;
}

void __glBindSharedBuffer(AncillaryBuffer* buffer, SharedBuffer* shared, RenderContext* ctx) {
  if (shared->update != nullptr || shared->base != nullptr) {
    copyGeometry(buffer, shared);
  } else {
    // The memory a record last pointed at belongs to the drawable it was bound
    // to before; this drawable's buffer gets its own at the first resize.
    buffer->width = buffer->height = 0;
    buffer->base = nullptr;
    buffer->allocatedBytes = 0;
    buffer->bytesPerRow = buffer->pixelsPerRow = 0;
  }
  buffer->shared = shared;
  buffer->owner = ctx;
}

void __glDetachBuffer(AncillaryBuffer* buffer, RenderContext*) { buffer->owner = nullptr; }

void __glResizeAncillaryBuffer(AncillaryBuffer* buffer, int32_t width, int32_t height) {
  __glResizeAncillaryBufferPitch(buffer, width, height, buffer->elementSize * width);
}

void __glResizeAncillaryBufferPitch(AncillaryBuffer* buffer, int32_t width, int32_t height, int32_t bytesPerRow) {
  SharedBuffer* shared = buffer->shared;
  DrawableBuffers* drawable = buffer->owner->drawable;
  if (shared->update != nullptr) {
    shared->update(shared, drawable);
    buffer->width = shared->width;
    buffer->height = shared->height;
    buffer->base = shared->base;
    buffer->allocatedBytes = shared->allocatedBytes;
    buffer->elementSize = shared->elementSize;
    buffer->bytesPerRow = shared->bytesPerRow;
    deriveRowGeometry(buffer);
    return;
  }
  const int32_t need = width > 0 && height > 0 ? bytesPerRow * height : 0;
  bool empty = false;
  if (buffer->allocatedBytes < need) {
    void* block = buffer->base != nullptr ? drawable->realloc(buffer->base, need) : drawable->alloc(need);
    if (block != nullptr) {
      buffer->base = block;
      buffer->allocatedBytes = need;
    } else {
      // The old block (if any) stays allocated and owned by the drawable, but
      // the buffer becomes empty: every store checks the extent, so nothing
      // is written beyond the memory that exists.
      empty = true;
    }
  }
  buffer->width = empty ? 0 : width;
  buffer->height = empty ? 0 : height;
  buffer->bytesPerRow = empty ? 0 : bytesPerRow;
  deriveRowGeometry(buffer);
  if (empty) {
    // Forget the bound size so that the next resize, whatever its size,
    // tries again instead of taking the unchanged-size shortcut.
    drawable->boundWidth = 0;
    drawable->boundHeight = 0;
  }
  shared->width = buffer->width;
  shared->height = buffer->height;
  shared->base = buffer->base;
  shared->allocatedBytes = buffer->allocatedBytes;
  shared->elementSize = buffer->elementSize;
  shared->bytesPerRow = buffer->bytesPerRow;
  shared->bits = buffer->bits;
  shared->free = __glFreeSharedBufferMemory;
}

void __glFreeSharedBufferMemory(SharedBuffer* shared, DrawableBuffers* drawable) {
  if (shared->base != nullptr) drawable->free(shared->base);
  shared->base = nullptr;
  shared->allocatedBytes = 0;
}

void __glBindDrawableBuffers(RenderContext* ctx, int32_t* binding) {
  DrawableBuffers* drawable = ctx->imports.getDrawableBuffers(ctx);
  ctx->drawable = drawable;
  drawable->coreFreeHook = __glFreeDrawableBufferMemory;
  ctx->drawableWidth = drawable->boundWidth;
  ctx->drawableHeight = drawable->boundHeight;
  *binding = drawable->spareWord;
  BufferPair pairs[6];
  const int n = presentBuffers(ctx, pairs);
  for (int i = 0; i < n; ++i) pairs[i].record->bind(pairs[i].record, pairs[i].shared, ctx);
}

void __glDetachDrawableBuffers(RenderContext* ctx, int32_t binding) {
  DrawableBuffers* drawable = ctx->drawable;
  drawable->boundWidth = ctx->drawableWidth;
  drawable->boundHeight = ctx->drawableHeight;
  drawable->spareWord = binding;
  BufferPair pairs[6];
  const int n = presentBuffers(ctx, pairs);
  for (int i = 0; i < n; ++i) pairs[i].record->detach(pairs[i].record, ctx);
}

void __glFreeDrawableBuffers(RenderContext* ctx) {
  AncillaryBuffer* const order[] = {&ctx->frontBuffer.head, &ctx->backBuffer.head, &ctx->stencilBuffer.head,
                                    &ctx->depthBuffer.head, &ctx->accumBuffer.head, &ctx->ownershipMask};
  for (AncillaryBuffer* buffer : order) {
    if (buffer->free != nullptr) buffer->free(buffer, ctx);
  }
}

void __glFreeDrawableBufferMemory(DrawableBuffers* drawable) {
  SharedBuffer* const order[] = {&drawable->front, &drawable->back, &drawable->accum,
                                 &drawable->depth, &drawable->stencil, &drawable->ownershipMask};
  for (SharedBuffer* shared : order) {
    if (shared->free != nullptr) shared->free(shared, drawable);
  }
}

void __glResizeBuffers(RenderContext* ctx, int32_t width, int32_t height) {
  if (width != ctx->drawableWidth || height != ctx->drawableHeight) {
    ctx->drawableWidth = width;
    ctx->drawableHeight = height;
    if (ctx->updateWindowClipBox != nullptr) ctx->updateWindowClipBox(ctx);
  }
  DrawableBuffers* drawable = ctx->drawable;
  BufferPair pairs[6];
  const int n = presentBuffers(ctx, pairs);
  if (drawable->boundWidth == width && drawable->boundHeight == height && (width != 0 || height != 0)) {
    // The shared buffers already have this size, but another context bound
    // to the drawable may have resized them since this one last looked:
    // records whose view is stale must follow the memory, which may have moved.
    for (int i = 0; i < n; ++i) {
      if (viewIsStale(pairs[i].record, pairs[i].shared)) pairs[i].record->bind(pairs[i].record, pairs[i].shared, ctx);
    }
    return;
  }
  drawable->boundWidth = width;
  drawable->boundHeight = height;
  for (int i = 0; i < n; ++i) pairs[i].record->resize(pairs[i].record, width, height);
}

void __glResizeBuffersToDrawable(RenderContext* ctx) {
  int32_t width = 0;
  int32_t height = 0;
  ctx->imports.getDrawableSize(ctx, &width, &height);
  __glResizeBuffers(ctx, width, height);
}

void __glLockColorBuffer(RenderContext* ctx) { lockOne(ctx, ctx->colorBufferToLock); }

void __glUnlockColorBuffer(RenderContext* ctx) {
  SharedBuffer* shared = ctx->colorBufferToLock->head.shared;
  shared->unlock(shared, ctx->drawable);
}

void __glLockBothColorBuffers(RenderContext* ctx) {
  ColorBuffer* const buffers[] = {&ctx->frontBuffer, &ctx->backBuffer};
  for (ColorBuffer* buffer : buffers) {
    if (buffer->head.shared != nullptr && buffer->head.shared->lock != nullptr) {
      ctx->colorBufferToLock = buffer;
      lockOne(ctx, buffer);
    }
  }
  ctx->colorBufferToLock = nullptr;
}

void __glUnlockBothColorBuffers(RenderContext* ctx) {
  ColorBuffer* const buffers[] = {&ctx->frontBuffer, &ctx->backBuffer};
  for (ColorBuffer* buffer : buffers) {
    SharedBuffer* shared = buffer->head.shared;
    if (shared != nullptr && shared->unlock != nullptr) shared->unlock(shared, ctx->drawable);
  }
}

bool __glPixelOwned(RenderContext* ctx, int32_t x, int32_t y) {
  const AncillaryBuffer& mask = ctx->ownershipMask;
  const int32_t dx = x - ctx->limits.windowBiasX;
  const int32_t dy = y - ctx->limits.windowBiasY;
  // A position outside the mask is not the window's.
  if (mask.base == nullptr || dx < 0 || dy < 0 || dy >= mask.height || (dx >> 3) >= mask.pixelsPerRow) return false;
  const uint8_t* byte = static_cast<const uint8_t*>(mask.base) + (dy * mask.pixelsPerRow + (dx >> 3)) * mask.elementSize;
  return (*byte & (0x80 >> (dx & 7))) != 0;
}
}
