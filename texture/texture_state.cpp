// The texture state of a context: creation, the GL defaults, sharing the
// texture names with another context, and destruction.
#include <cstring>

#include "vevuror/render_context.h"
#include "vevuror/texture_state.h"

namespace {

constexpr int32_t kTextureNameType = 1;

template <typename T>
bool allocateArray(RenderContext* ctx, T*& field, int32_t count) {
  field = static_cast<T*>(__glCalloc(ctx, static_cast<size_t>(count), sizeof(T)));
  return field != nullptr;
}

template <typename T>
void freeArray(RenderContext* ctx, T*& field) {
  if (field != nullptr) __glFree(ctx, field);
  field = nullptr;
}

void releaseTree(RenderContext* ctx, NameTree*& tree) {
  if (tree != nullptr && --tree->refcount == 0) __glNameTreeFree(ctx, tree);
  tree = nullptr;
}

}  // namespace

extern "C" {

bool __glInitTextureState(RenderContext* ctx) {
  TextureState& t = ctx->texture;
  if (t.initObject == nullptr) t.initObject = __glInitTextureObject;
  // The two level-define hooks stay empty until level definition installs
  // its procedures; records take whatever the hooks hold.
  ctx->limits.maxTextureSize = 1 << (ctx->limits.textureLevels - 1);
  ctx->limits.textureTargets = kTextureTargets;

  const int32_t targets = ctx->limits.textureTargets;
  if (!allocateArray(ctx, t.params, targets)) return false;
  if (!allocateArray(ctx, t.boundRecords, targets)) return false;
  if (!allocateArray(ctx, t.boundObjects, targets)) return false;
  if (!allocateArray(ctx, t.envs, ctx->limits.textureEnvironments)) return false;
  if (!allocateArray(ctx, t.defaultObjects, targets)) return false;

  if (t.tree == nullptr) {
    t.tree = __glNameTreeNew(ctx, kTextureNameType);
    if (t.tree == nullptr) return false;
    // A tree without its node reserves could fail half way through a change.
    if (!__glNameTreeRefillPools(ctx, t.tree)) return false;
  }

  for (int32_t i = 0; i < targets; ++i) {
    TextureObject* object = &t.defaultObjects[i];
    t.initObject(ctx, object, 0, i);
    object->refCount = 1;
    if (!__glInitTextureRecord(ctx, i, &object->record)) return false;
    t.boundRecords[i] = &object->record;
    t.boundObjects[i] = object;
  }
  return true;
}

void __glResetTextureState(RenderContext* ctx) {
  TextureState& t = ctx->texture;
  ctx->current.currentTexCoord[3] = 1.0f;
  for (int32_t u = 0; u < ctx->limits.textureEnvironments; ++u) t.envs[u].mode = GL_MODULATE;

  for (int32_t i = 0; i < ctx->limits.textureTargets; ++i) {
    TextureParams& p = t.params[i];
    p.wrapS = GL_REPEAT;
    p.wrapT = GL_REPEAT;
    p.minFilter = GL_NEAREST_MIPMAP_LINEAR;
    p.magFilter = GL_LINEAR;
    for (float& c : p.borderColor) c = 0.0f;
    p.bound.name = 0;
    p.bound.priority = 1.0f;

    TextureRecord* r = t.boundRecords[i];
    r->context = ctx;
    r->wrapS = p.wrapS;
    r->wrapT = p.wrapT;
    r->minFilter = p.minFilter;
    r->magFilter = p.magFilter;
    std::memcpy(r->borderColor, p.borderColor, sizeof r->borderColor);
    r->dimension = (i == kTexture1D || i == kProxyTexture1D) ? 1 : 2;
    r->defineLevel = i < kProxyTexture1D ? t.defineLevel : t.defineProxyLevel;
    for (int32_t k = 0; k < ctx->limits.textureLevels; ++k) r->levels[k].internalFormat = 1;
  }

  TexGenCoord* g = ctx->texGenState.coord;
  for (int k = 0; k < 4; ++k) g[k].mode = GL_EYE_LINEAR;
  const float s[4] = {1.0f, 0.0f, 0.0f, 0.0f};
  const float tPlane[4] = {0.0f, 1.0f, 0.0f, 0.0f};
  std::memcpy(g[0].eyePlane, s, sizeof s);
  std::memcpy(g[0].objectPlane, s, sizeof s);
  std::memcpy(g[1].eyePlane, tPlane, sizeof tPlane);
  std::memcpy(g[1].objectPlane, tPlane, sizeof tPlane);
}

// Also runs on a context whose creation failed part way: every piece is freed
// only when it was obtained.
void __glFreeTextureState(RenderContext* ctx) {
  TextureState& t = ctx->texture;
  ctx->currentTexture = nullptr;
  const int32_t targets = ctx->limits.textureTargets;

  // Unbinding drops this context's references to named objects, so that the
  // tree (or another context of the share group) frees them.
  if (t.params != nullptr && t.boundRecords != nullptr && t.boundObjects != nullptr) {
    for (int32_t i = 0; i < targets; ++i)
      if (t.boundRecords[i] != nullptr) __glBindTextureObject(ctx, i, 0);
  }
  if (t.defaultObjects != nullptr) {
    for (int32_t i = 0; i < targets; ++i) {
      TextureRecord& r = t.defaultObjects[i].record;
      if (r.levels != nullptr) {
        for (int32_t k = 0; k < ctx->limits.textureLevels; ++k) {
          freeArray(ctx, r.levels[k].image);
          freeArray(ctx, r.levels[k].nativeImage);
        }
      }
      freeArray(ctx, r.levels);
      freeArray(ctx, r.colorTable.data);
    }
  }
  releaseTree(ctx, t.tree);
  freeArray(ctx, t.params);
  freeArray(ctx, t.envs);
  freeArray(ctx, t.boundRecords);
  freeArray(ctx, t.boundObjects);
  freeArray(ctx, t.defaultObjects);
}

bool __glShareTextureObjects(RenderContext* ctx, RenderContext* other) {
  NameTree* shared = other->texture.tree;
  if (shared == nullptr) return false;
  // Sharing with a context of the same group (or with itself) changes
  // nothing; releasing first would free the tree it then adopts.
  if (ctx->texture.tree == shared) return true;
  shared->refcount += 1;
  // The tree given up loses this context's reference; objects of it still
  // bound here keep their binding's reference until the target is rebound.
  releaseTree(ctx, ctx->texture.tree);
  ctx->texture.tree = shared;
  return true;
}
}
