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
  const int32_t need = buffer->elementSize * height * width;
  if (buffer->allocatedBytes < need) {
    void* block = buffer->base != nullptr ? drawable->realloc(buffer->base, need) : drawable->alloc(need);
    if (block == nullptr) {
      // Keep the old, smaller block and its geometry rather than pointing the
      // record at memory that does not exist.
      return;
    }
    buffer->base = block;
    buffer->allocatedBytes = need;
  }
  buffer->width = width;
  buffer->height = height;
  buffer->bytesPerRow = buffer->elementSize * width;
  deriveRowGeometry(buffer);
  shared->width = width;
  shared->height = height;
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
  if (drawable->boundWidth == width && drawable->boundHeight == height && (width != 0 || height != 0)) return;
  drawable->boundWidth = width;
  drawable->boundHeight = height;
  BufferPair pairs[6];
  const int n = presentBuffers(ctx, pairs);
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
}
