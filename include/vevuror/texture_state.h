// Texture objects and the texture state of a context: the records every
// texturing procedure receives, the per-target parameter blocks, the texture
// environments, and the life cycle of all of them (creation, GL defaults,
// sharing, destruction).
#pragma once
#include <GL/gl.h>
#include <cstddef>
#include <cstdint>

#include "vevuror/name_tree.h"

struct RenderContext;
struct PixelSpanInfo;
struct TextureLevel;
struct TextureRecord;
struct TextureObject;

// Target indices. Every texture target is addressed by one of these.
constexpr int32_t kTexture1D = 0;
constexpr int32_t kTexture2D = 1;
constexpr int32_t kProxyTexture1D = 2;
constexpr int32_t kProxyTexture2D = 3;
constexpr int32_t kTextureTargets = 4;
constexpr int32_t kTextureUnits = 1;

// One texel as a fetch writes it; a colour-index texel carries its index in
// `red`.
struct TexelRecord {
  float red;
  float green;
  float blue;
  float luminance;
  float alpha;
  float intensity;
};

using TexelFetchProc = void (*)(TextureLevel* level, TextureRecord* record, void* unused, int32_t row,
                                int32_t column, TexelRecord* texel);

// One mipmap level. Zero-filled at creation except `internalFormat` = 1.
struct TextureLevel {
  uint8_t* image;        // border included; null while undefined
  uint8_t* nativeImage;  // level 0 only: the draw buffer's own pixel layout
  int32_t width;         // sizes with border
  int32_t height;
  int32_t depth;
  int32_t area;          // width x height
  int32_t width2;        // sizes without border: powers of two, or 0
  int32_t height2;
  int32_t depth2;
  float width2f;
  float height2f;
  float depth2f;
  int32_t widthLog2;
  int32_t heightLog2;
  int32_t depthLog2;
  int32_t border;
  GLenum internalFormat;  // as requested; 1 while undefined, 0 for an undefined proxy level
  GLenum baseFormat;
  GLenum storedFormat;
  int32_t redSize;
  int32_t greenSize;
  int32_t blueSize;
  int32_t alphaSize;
  int32_t luminanceSize;
  int32_t intensitySize;
  TexelFetchProc fetch;
};

// The paletted-texture colour table of one texture.
struct ColorTable {
  GLenum target;
  uint8_t* data;  // grown, never shrunk; owned by the texture
  GLenum internalFormat;
  GLenum type;
  int32_t width;
  int32_t redSize;
  int32_t greenSize;
  int32_t blueSize;
  int32_t alphaSize;
  int32_t luminanceSize;
  int32_t intensitySize;
  GLenum baseFormat;  // 0 until the first load
  int32_t components;
};

using DefineTexLevelProc = uint8_t* (*)(RenderContext* ctx, TextureRecord* record, int32_t level,
                                        GLenum internalFormat, int32_t width, int32_t height, int32_t depth,
                                        int32_t border, int32_t dimension);
using TexStoreImageProc = void (*)(RenderContext* ctx, PixelSpanInfo* info);
using TexProc = void (*)(RenderContext* ctx, float* color, float s, float t, float rho);
using TexEnvProc = void (*)(RenderContext* ctx, float* color, const TexelRecord* texel);
using TexSamplerProc = void (*)(TextureRecord* record, float lambda, float s, float t, TexelRecord* texel);
using TexLevelSamplerProc = void (*)(TextureRecord* record, TextureLevel* level, float s, float t,
                                     TexelRecord* texel);

// The texture as rasterisation sees it. The procedure words from
// `textureProc` on are chosen by the texture picker at validation.
struct TextureRecord {
  RenderContext* context;
  GLenum wrapS;
  GLenum wrapT;
  GLenum minFilter;
  GLenum magFilter;
  float borderColor[4];
  GLuint name;  // 0 for a default object
  float priority;
  TextureLevel* levels;  // the context's level limit of them
  int32_t dimension;     // 1 or 2
  int32_t lastLevel;
  float lodSwitch;
  ColorTable colorTable;
  GLenum baseFormat;
  DefineTexLevelProc defineLevel;
  TexStoreImageProc storeImage;
  TexStoreImageProc storeCopiedImage;
  TexProc textureProc;
  TexEnvProc envProc;
  TexSamplerProc magnify;
  TexSamplerProc minify;
  TexLevelSamplerProc linearLevel;
  TexLevelSamplerProc nearestLevel;
};

// A named texture, or the default texture of one target. Kept in the texture
// NameTree, so it starts as every counted name object does.
struct TextureObject {
  int32_t refCount;
  void (*free)(RenderContext* ctx, NameObject* object);
  int32_t targetIndex;
  uint8_t resident;
  TextureRecord record;
};
static_assert(offsetof(TextureObject, refCount) == offsetof(NameObject, refcount));
static_assert(offsetof(TextureObject, free) == offsetof(NameObject, freeProc));

// The bound texture's name with its priority, as glPrioritizeTextures and the
// priority query reach them.
struct TexturePriority {
  GLuint name;
  float priority;
};

// The live parameters of the texture bound to one target.
struct TextureParams {
  GLenum wrapS;
  GLenum wrapT;
  GLenum minFilter;
  GLenum magFilter;
  float borderColor[4];
  TexturePriority bound;
};

struct TextureEnv {
  GLenum mode;
  float color[4];  // already multiplied by the draw buffer's channel maxima
};

using TextureObjectInitProc = void (*)(RenderContext* ctx, TextureObject* object, GLuint name,
                                       int32_t targetIndex);

// The texture fields of a RenderContext. The counts (targets, units, maximum
// size) are among the implementation limits.
struct TextureState {
  NameTree* tree;  // shared by the share group, reference counted
  TextureParams* params;             // one per target
  TextureEnv* envs;                  // one per unit
  TextureRecord** boundRecords;      // one per target
  TextureObject** boundObjects;      // one per target
  TextureObject* defaultObjects;     // one per target
  // Hooks used when objects and levels are made.
  TextureObjectInitProc initObject;
  DefineTexLevelProc defineLevel;       // targets 1D and 2D
  DefineTexLevelProc defineProxyLevel;  // the proxy targets
};

inline NameObject* __glTexNameObject(TextureObject* object) { return reinterpret_cast<NameObject*>(object); }
inline TextureObject* __glTexObjectOfName(NameObject* object) { return reinterpret_cast<TextureObject*>(object); }

extern "C" {
bool __glInitTextureState(RenderContext* ctx);
void __glResetTextureState(RenderContext* ctx);
void __glFreeTextureState(RenderContext* ctx);
bool __glShareTextureObjects(RenderContext* ctx, RenderContext* other);

void __glInitTextureObject(RenderContext* ctx, TextureObject* object, GLuint name, int32_t targetIndex);
bool __glInitTextureRecord(RenderContext* ctx, int32_t targetIndex, TextureRecord* record);
void __glFreeTextureObject(RenderContext* ctx, NameObject* object);
void __glReleaseTextureObject(RenderContext* ctx, NameObject* object);
void __glBindTextureObject(RenderContext* ctx, int32_t targetIndex, GLuint name);

TextureParams* __glLookupTexParams(RenderContext* ctx, GLenum target);
TexturePriority* __glLookupTexPriority(RenderContext* ctx, GLenum target);
TextureRecord* __glLookupTexture(RenderContext* ctx, GLenum target);
TextureObject* __glLookupTexObject(RenderContext* ctx, GLenum target);
}
