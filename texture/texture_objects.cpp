// Texture objects: making, binding, releasing and freeing them, and the
// lookups from a GL target to what is bound there.
#include <cstring>

#include "vevuror/render_context.h"
#include "vevuror/texture_state.h"

namespace {

// The target index of a GL target; -1 for anything else.
int32_t targetIndex(GLenum target) {
  switch (target) {
    case GL_TEXTURE_1D: return kTexture1D;
    case GL_TEXTURE_2D: return kTexture2D;
    case GL_PROXY_TEXTURE_1D: return kProxyTexture1D;
    case GL_PROXY_TEXTURE_2D: return kProxyTexture2D;
    default: return -1;
  }
}

// 1D or 2D only: the proxies have no parameters or objects of their own.
int32_t realTargetIndex(GLenum target) {
  const int32_t i = targetIndex(target);
  return i == kTexture1D || i == kTexture2D ? i : -1;
}

void freeBlock(RenderContext* ctx, void* block) {
  if (block != nullptr) __glFree(ctx, block);
}

}  // namespace

extern "C" {

void __glInitTextureObject(RenderContext*, TextureObject* object, GLuint name, int32_t targetIndex) {
  object->free = __glFreeTextureObject;
  object->targetIndex = targetIndex;
  object->resident = 0;
  TextureRecord& r = object->record;
  r.name = name;
  r.priority = 1.0f;
  // storeImage and storeCopiedImage stay empty until image definition
  // provides them.
  r.colorTable.target = targetIndex == kTexture1D ? GL_TEXTURE_1D : targetIndex == kTexture2D ? GL_TEXTURE_2D : 0;
  r.colorTable.internalFormat = GL_RGBA;
}

bool __glInitTextureRecord(RenderContext* ctx, int32_t targetIndex, TextureRecord* record) {
  record->context = ctx;
  record->wrapS = GL_REPEAT;
  record->wrapT = GL_REPEAT;
  record->minFilter = GL_NEAREST_MIPMAP_LINEAR;
  record->magFilter = GL_LINEAR;
  record->dimension = (targetIndex == kTexture1D || targetIndex == kProxyTexture1D) ? 1 : 2;
  record->defineLevel = targetIndex < kProxyTexture1D ? ctx->texture.defineLevel : ctx->texture.defineProxyLevel;
  const int32_t levels = ctx->limits.textureLevels;
  record->levels = static_cast<TextureLevel*>(__glCalloc(ctx, static_cast<size_t>(levels), sizeof(TextureLevel)));
  if (record->levels == nullptr) return false;
  for (int32_t k = 0; k < levels; ++k) record->levels[k].internalFormat = 1;
  return true;
}

void __glFreeTextureObject(RenderContext* ctx, NameObject* object) {
  TextureObject* texture = __glTexObjectOfName(object);
  TextureRecord& r = texture->record;
  if (r.levels != nullptr) {
    for (int32_t k = 0; k < ctx->limits.textureLevels; ++k) {
      freeBlock(ctx, r.levels[k].image);
      freeBlock(ctx, r.levels[k].nativeImage);
    }
    __glFree(ctx, r.levels);
  }
  // The colour table belongs to the texture as its levels do.
  freeBlock(ctx, r.colorTable.data);
  __glFree(ctx, texture);
}

void __glReleaseTextureObject(RenderContext* ctx, NameObject* object) {
  TextureObject* texture = __glTexObjectOfName(object);
  if (--texture->refCount == 0) texture->free(ctx, object);
}

void __glBindTextureObject(RenderContext* ctx, int32_t i, GLuint name) {
  TextureState& t = ctx->texture;
  TextureObject* object;
  if (name == 0) {
    object = &t.defaultObjects[i];
  } else {
    NameObject* found = __glNameTreeLookupRef(ctx, t.tree, name);
    if (found != nullptr) {
      object = __glTexObjectOfName(found);
      if (object->targetIndex != i) {
        __glSetError(GL_INVALID_OPERATION);
        __glReleaseTextureObject(ctx, found);
        return;
      }
    } else {
      object = static_cast<TextureObject*>(__glCalloc(ctx, 1, sizeof(TextureObject)));
      if (object == nullptr) {
        __glSetError(GL_OUT_OF_MEMORY);
        return;
      }
      t.initObject(ctx, object, name, i);
      if (!__glInitTextureRecord(ctx, i, &object->record)) {
        __glFree(ctx, object);
        __glSetError(GL_OUT_OF_MEMORY);
        return;
      }
      // The tree's reference and the binding's. An object the tree could not
      // take (it has recorded the error) is bound all the same, held by the
      // binding alone, so that rebinding frees it.
      object->refCount = __glNameTreeInsert(ctx, t.tree, name, __glTexNameObject(object)) ? 2 : 1;
    }
  }

  TextureParams& p = t.params[i];
  TextureRecord* old = t.boundRecords[i];
  TextureObject* oldObject = t.boundObjects[i];
  old->wrapS = p.wrapS;
  old->wrapT = p.wrapT;
  old->minFilter = p.minFilter;
  old->magFilter = p.magFilter;
  std::memcpy(old->borderColor, p.borderColor, sizeof old->borderColor);
  old->name = p.bound.name;
  old->priority = p.bound.priority;
  // Default objects hold no binding references.
  if (oldObject != &t.defaultObjects[i]) __glReleaseTextureObject(ctx, __glTexNameObject(oldObject));

  TextureRecord* r = &object->record;
  t.boundRecords[i] = r;
  t.boundObjects[i] = object;
  p.wrapS = r->wrapS;
  p.wrapT = r->wrapT;
  p.minFilter = r->minFilter;
  p.magFilter = r->magFilter;
  std::memcpy(p.borderColor, r->borderColor, sizeof p.borderColor);
  p.bound.name = r->name;
  p.bound.priority = r->priority;
}

TextureParams* __glLookupTexParams(RenderContext* ctx, GLenum target) {
  const int32_t i = realTargetIndex(target);
  return i < 0 ? nullptr : &ctx->texture.params[i];
}

TexturePriority* __glLookupTexPriority(RenderContext* ctx, GLenum target) {
  const int32_t i = realTargetIndex(target);
  return i < 0 ? nullptr : &ctx->texture.params[i].bound;
}

TextureRecord* __glLookupTexture(RenderContext* ctx, GLenum target) {
  const int32_t i = targetIndex(target);
  return i < 0 ? nullptr : ctx->texture.boundRecords[i];
}

TextureObject* __glLookupTexObject(RenderContext* ctx, GLenum target) {
  const int32_t i = realTargetIndex(target);
  return i < 0 ? nullptr : ctx->texture.boundObjects[i];
}
}
