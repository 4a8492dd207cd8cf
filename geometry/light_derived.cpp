// The derived lighting records: per enabled light its products with both
// materials, attenuation, spot cone and fast-path vectors; per face the scene
// colour, diffuse alpha and index differences; the shared power tables; and
// the choice of lighting procedure.
#include <cfloat>
#include <cmath>
#include <cstring>

#include "geometry/light_math.h"
#include "geometry/lighting_links.h"

using namespace lighting;

namespace {

constexpr uint32_t kDirtyLighting = 0x20;
constexpr uint32_t kRasterKeyVertexFog = 0x2000;
constexpr uint32_t kRasterKeySmooth = 0x20000;
// A soft limit: if each cached table is in use, evictUnused removes nothing and the cache still
// grows. Capacity runs 1, 7, 13, 19, 25, 31, 37.
constexpr int32_t kCachedTables = 32;
constexpr int32_t kCacheGrowth = 6;

constexpr SpecTable makeFallback(float threshold, float scale, float value) {
  SpecTable t{};
  t.refCount = 1;
  t.threshold = threshold;
  t.scale = scale;
  for (float& v : t.values) v = value;
  return t;
}
// Stand-ins while a table could not be allocated: no specular highlight, and
// a spot cone without falloff. The next validation tries again.
constinit const SpecTable kNoHighlight = makeFallback(2.0f, 0.0f, 0.0f);
constinit const SpecTable kNoFalloff = makeFallback(0.0f, 255.0f, 1.0f);

size_t cacheBytes(int32_t capacity) { return sizeof(SpecTableCache) + capacity * sizeof(SpecTableEntry); }

// The table holds x to the power n from a threshold t up to 1, t being where the power has fallen
// to 0.0007. For n = 10, t is about 0.484 and k about 494, so 255 steps of 1 / k go from 0.484 to
// 1. For n = 0 the division by n is avoided, and each value is pow(x, 0) = 1.
void fillTable(SpecTable* table, float n) {
  const double t = isZero(n) ? 0.0 : std::pow(0.0007, 1.0 / n);
  const double k = 255.0 / (1.0 - t);
  double x = t;
  for (float& v : table->values) {
    v = static_cast<float>(std::pow(x, static_cast<double>(n)));
    x += 1.0 / k;
  }
  table->threshold = static_cast<float>(t);
  table->scale = static_cast<float>(k);
  // One reference for the cache and one for the caller.
  table->refCount = 2;
  table->shininess = n;
}

void evictUnused(RenderContext* ctx, SpecTableCache* cache) {
  SpecTableEntry* e = __glSpecTableEntries(cache);
  for (int32_t i = 0; i < cache->count; ++i) {
    // A count of 1 means only the cache still holds the table. The first such entry goes and the
    // rest move down, which keeps the array sorted for __glFindSpecTable.
    if (e[i].table->refCount != 1) continue;
    e[i].table->refCount = 0;
    __glFree(ctx, e[i].table);
    std::memmove(&e[i], &e[i + 1], (cache->count - i - 1) * sizeof(SpecTableEntry));
    --cache->count;
    return;
  }
}

void useTable(RenderContext* ctx, MaterialDerived& d, float shininess) {
  __glReleaseSpecTable(ctx, d.specTable);
  SpecTable* t = __glGetSpecTable(ctx, shininess);
  d.specTable = t;
  // -1 lies outside the accepted range of 0 to 128, so the record matches no real shininess while
  // the fallback is in use. The table pointer stays null, and the fallback is thus never handed to
  // __glReleaseSpecTable.
  d.shininess = t != nullptr ? shininess : -1.0f;
  const SpecTable* source = t != nullptr ? t : &kNoHighlight;
  d.specValues = source->values;
  d.specThreshold = source->threshold;
  d.specScale = source->scale;
}

void useSpotTable(RenderContext* ctx, LightDerived& d, float exponent) {
  __glReleaseSpecTable(ctx, d.spotTable);
  SpecTable* t = __glGetSpecTable(ctx, exponent);
  d.spotTable = t;
  d.spotExponent = t != nullptr ? exponent : -1.0f;
  const SpecTable* source = t != nullptr ? t : &kNoFalloff;
  d.spotValues = source->values;
  d.spotThreshold = source->threshold;
  d.spotScale = source->scale;
}

void validateMaterialFace(RenderContext* ctx, const MaterialState& m, MaterialDerived& d, uint32_t changes) {
  // 0x3B is each change bit but specular, whose change affects just the light products.
  if ((changes & 0x3B) == 0) return;
  if (d.specTable == nullptr || m.shininess != d.shininess) useTable(ctx, d, m.shininess);
  if (changes & 0x9) {
    const float* a = ctx->lighting.lightModelAmbient;
    // If stored colours are scaled by 255, a light-model ambient of 0.2 is held as 51 and an
    // emission of 0.1 as 25.5; with a material ambient of 0.5 the sum is 25.5 + 25.5 = 51.
    for (int i = 0; i < 3; ++i) d.sceneColor[i] = static_cast<float>(static_cast<double>(a[i]) * m.ambient[i] + m.emission[i]);
  }
  if (changes & 0x2) {
    const float scale = ctx->colorScales[3];
    const float alpha = m.diffuse[3] * scale;
    // Alpha is limited to 0 through scale: with a scale of 255, a diffuse alpha of 1.2 gives 306
    // and is cut to 255.
    d.diffuseAlpha = isNegative(alpha) ? 0.0f : (alpha > scale ? scale : alpha);
  }
  if (changes & 0x20) {
    d.diffuseMinusAmbientIndex = m.diffuseIndex - m.ambientIndex;
    d.specularMinusAmbientIndex = m.specularIndex - m.ambientIndex;
  }
}

void product(float* out, const float* material, const float* light) {
  for (int i = 0; i < 3; ++i) out[i] = material[i] * light[i];
}

void validateLightProducts(RenderContext* ctx, uint32_t front, uint32_t back) {
  const uint32_t c = (front | back) & 0xFF;
  if ((c & 7) == 0) return;
  const MaterialState& fm = ctx->lighting.front;
  const MaterialState& bm = ctx->lighting.back;
  // Walks just the enabled lights, so the list has to be rebuilt before this runs when a light has
  // been switched on.
  for (LightDerived* l = ctx->enabledLights; l != nullptr; l = l->next) {
    const LightSource& s = *l->light;
    if (front & 1) product(l->ambientProduct, fm.ambient, s.ambient);
    if (back & 1) product(l->backAmbientProduct, bm.ambient, s.ambient);
    if (front & 2) product(l->diffuseProduct, fm.diffuse, s.diffuse);
    if (back & 2) product(l->backDiffuseProduct, bm.diffuse, s.diffuse);
    if (front & 4) product(l->specularProduct, fm.specular, s.specular);
    if (back & 4) product(l->backSpecularProduct, bm.specular, s.specular);
  }
}

void selectMaterialRecords(RenderContext* ctx) {
  LightingAttribs& l = ctx->lighting;
  // The source is a pointer, not a copy, so with index material on a new current index is seen
  // without validating again. Both faces are first set to their own offset and then redirected by
  // indexMaterialFace.
  ctx->frontMaterialDerived.indexOffsetSource = &l.front.indexOffset;
  ctx->backMaterialDerived.indexOffsetSource = &l.back.indexOffset;
  if (!__glIndexMaterialEnabled(ctx)) return;
  if (l.indexMaterialFace != GL_BACK) ctx->frontMaterialDerived.indexOffsetSource = __glCurrentIndex(ctx);
  if (l.indexMaterialFace != GL_FRONT) ctx->backMaterialDerived.indexOffsetSource = __glCurrentIndex(ctx);
}

float luminance(const float* c) {
  return static_cast<float>(0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2]);
}

struct LightingChoice {
  LightVertexProc lit;
  LightVertexProc fogged;
};

// Indexed by [colour index][general][extra].
constexpr LightingChoice kLightingChoices[2][2][2] = {
    {{{__glLightRGBAFast, __glLightFogRGBA}, {__glLightRGBAFast, __glLightFogRGBA}},
     {{__glLightRGBAGeneral, __glLightFogRGBA}, {__glLightRGBAGeneral, __glLightFogRGBA}}},
    {{{__glLightCIFast, __glLightFogCI}, {__glLightCIFastExtra, __glLightFogCI}},
     {{__glLightCIGeneral, __glLightFogCI}, {__glLightCIGeneral, __glLightFogCI}}},
};

// A procedure that does nothing lets lightVertex be called without a null test.
const LightVertexProc kNoLighting = reinterpret_cast<LightVertexProc>(__glNop);

}  // namespace

extern "C" {

void __glInitSpecTableCache(RenderContext* ctx) {
  auto* cache = static_cast<SpecTableCache*>(__glAlloc(ctx, cacheBytes(1)));
  if (cache != nullptr) {
    cache->count = 0;
    cache->capacity = 1;
  }
  ctx->specularTableCache = cache;
}

void __glFreeSpecTableCache(RenderContext* ctx) {
  SpecTableCache* cache = ctx->specularTableCache;
  if (cache == nullptr) return;
  SpecTableEntry* e = __glSpecTableEntries(cache);
  // Gives up the cache's own reference only; a table that a light or material still holds lives on
  // until that holder releases it.
  for (int32_t i = 0; i < cache->count; ++i) __glReleaseSpecTable(ctx, e[i].table);
  __glFree(ctx, cache);
  ctx->specularTableCache = nullptr;
}

// On a miss, *index is where n has to go to keep the order. With 5, 20 and 50 cached and n = 30,
// mid 1 moves lo to 2, mid 2 moves hi to 2, and the index is 2.
SpecTable* __glFindSpecTable(SpecTableCache* cache, float n, int32_t* index) {
  SpecTableEntry* e = __glSpecTableEntries(cache);
  int32_t lo = 0;
  int32_t hi = cache->count;
  while (lo < hi) {
    const int32_t mid = (lo + hi) / 2;
    if (e[mid].shininess == n) {
      *index = mid;
      return e[mid].table;
    }
    if (e[mid].shininess < n) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  *index = lo;
  return nullptr;
}

// Null when memory runs out; the cache is then left as it was.
SpecTable* __glGetSpecTable(RenderContext* ctx, float n) {
  if (ctx->specularTableCache == nullptr) __glInitSpecTableCache(ctx);
  SpecTableCache* cache = ctx->specularTableCache;
  if (cache == nullptr) return nullptr;
  int32_t index = 0;
  if (SpecTable* found = __glFindSpecTable(cache, n, &index)) {
    ++found->refCount;
    return found;
  }
  if (cache->count >= kCachedTables) {
    evictUnused(ctx, cache);
    // Eviction may have shifted the entries, so the place for n is looked up again; the result is
    // known to be null.
    __glFindSpecTable(cache, n, &index);
  }
  auto* table = static_cast<SpecTable*>(__glCalloc(ctx, 1, sizeof(SpecTable)));
  if (table == nullptr) return nullptr;
  if (cache->count + 1 > cache->capacity) {
    const int32_t capacity = cache->capacity + kCacheGrowth;
    auto* grown = static_cast<SpecTableCache*>(ctx->imports.realloc(ctx, cache, cacheBytes(capacity)));
    if (grown == nullptr) {
      // A failed realloc leaves the old block valid and ctx still pointing at it, so only the new
      // table has to go.
      __glFree(ctx, table);
      return nullptr;
    }
    cache = grown;
    cache->capacity = capacity;
    ctx->specularTableCache = cache;
  }
  SpecTableEntry* e = __glSpecTableEntries(cache);
  std::memmove(&e[index + 1], &e[index], (cache->count - index) * sizeof(SpecTableEntry));
  e[index] = SpecTableEntry{n, table};
  ++cache->count;
  fillTable(table, n);
  return table;
}

void __glReleaseSpecTable(RenderContext* ctx, SpecTable* table) {
  if (table == nullptr) return;
  if (--table->refCount <= 0) __glFree(ctx, table);
}

void __glValidateLightSources(RenderContext* ctx) {
  // The list is relinked from scratch through the address of the last link, so disabled lights
  // drop out and the order follows the light numbers.
  LightDerived** tail = &ctx->enabledLights;
  const uint32_t enables = __glLightEnableBits(ctx);
  const bool colorIndex = ctx->modes.colorIndexMode != 0;
  for (int32_t i = 0; i < ctx->limits.lights; ++i) {
    if ((enables & (1u << i)) == 0) continue;
    LightDerived& d = ctx->lightDerived[i];
    LightSource& s = ctx->lights[i];
    d.light = &s;
    std::memcpy(d.eyePosition, s.eyePosition, sizeof(d.eyePosition));
    d.isSpot = bits(s.spotCutoff) != bits(180.0f) ? 1 : 0;
    if (d.isSpot) {
      // The factor turns degrees into radians; a cutoff of 60 gives a cosine of 0.5.
      d.spotCutoffCos = static_cast<float>(std::cos(static_cast<double>(s.spotCutoff) * 0.017453292));
      if (d.spotTable == nullptr || s.spotExponent != d.spotExponent) useSpotTable(ctx, d, s.spotExponent);
    }
    d.constantAttenuation = s.constantAttenuation;
    // Recomputed every time: a zero constant term must not keep the
    // reciprocal of an earlier one. Its attenuation is unbounded; the
    // largest float keeps products with zero colours at zero.
    d.invConstantAttenuation = isZero(s.constantAttenuation) ? FLT_MAX : 1.0f / s.constantAttenuation;
    d.linearAttenuation = s.linearAttenuation;
    d.quadraticAttenuation = s.quadraticAttenuation;
    if (colorIndex) {
      d.specularLuminance = luminance(s.specular);
      d.diffuseLuminance = luminance(s.diffuse);
    }
    // The fast path needs a light at infinity (w = 0), no spot cone and a distant viewer, as
    // direction and half vector are then the same for all vertices.
    if (ctx->lighting.localViewer || d.isSpot || !isZero(d.eyePosition[3])) {
      d.needsGeneral = 1;
    } else {
      normalize3(d.direction, d.eyePosition);
      // The viewer lies along +z, so (0, 0, 1) is added: direction (1, 0, 0) becomes (1, 0, 1) and
      // then about (0.707, 0, 0.707).
      const float h[3] = {d.direction[0], d.direction[1], d.direction[2] + 1.0f};
      normalize3(d.halfVector, h);
      d.needsGeneral = 0;
    }
    *tail = &d;
    tail = &d.next;
  }
  *tail = nullptr;
}

void __glValidateMaterialProducts(RenderContext* ctx, uint32_t frontChanges, uint32_t backChanges) {
  validateMaterialFace(ctx, ctx->lighting.front, ctx->frontMaterialDerived, frontChanges);
  validateMaterialFace(ctx, ctx->lighting.back, ctx->backMaterialDerived, backChanges);
  validateLightProducts(ctx, frontChanges, backChanges);
  selectMaterialRecords(ctx);
}

void __glPickLightingProcs(RenderContext* ctx) {
  const bool vertexFog = (ctx->rasterKey & kRasterKeyVertexFog) && (ctx->rasterKey & kRasterKeySmooth) &&
                         ctx->renderMode == GL_RENDER;
  const int colorIndex = ctx->modes.colorIndexMode ? 1 : 0;
  if (!__glLightingEnabled(ctx)) {
    static constexpr LightVertexProc kFogOnly[2] = {__glVertexFogRGBA, __glVertexFogCI};
    ctx->lightVertex = vertexFog ? kFogOnly[colorIndex] : kNoLighting;
    ctx->lightVertexPlain = kNoLighting;
    return;
  }
  int general = 0;
  // One light that needs the general path sends all of them through it.
  for (const LightDerived* l = ctx->enabledLights; l != nullptr; l = l->next) general |= l->needsGeneral;
  const MaterialState& f = ctx->lighting.front;
  const MaterialState& b = ctx->lighting.back;
  // This changes the outcome only on the fast colour-index path; elsewhere the table holds the
  // same pair for both values.
  const int extra = __glIndexMaterialEnabled(ctx) || !isZero(f.indexOffset) || !isZero(f.indexShift) ||
                    !isZero(b.indexOffset) || !isZero(b.indexShift);
  const LightingChoice& choice = kLightingChoices[colorIndex][general][extra];
  ctx->lightVertexPlain = choice.lit;
  if (vertexFog) {
    ctx->lightVertex = choice.fogged;
    ctx->lightVertexInner = choice.lit;
  } else {
    ctx->lightVertex = choice.lit;
  }
}

void __glValidateLighting(RenderContext* ctx) {
  // The choice is made again even when lighting is unchanged, as it also depends on the raster key
  // and the render mode.
  if ((ctx->dirtyGeneral & kDirtyLighting) == 0) return __glPickLightingProcs(ctx);
  // The light list comes first: the choice reads needsGeneral from it and the products walk it.
  // 0x3F then reports each of the six change bits for both faces.
  __glValidateLightSources(ctx);
  __glPickLightingProcs(ctx);
  __glValidateMaterialProducts(ctx, 0x3F, 0x3F);
}

void __glFreeLightingState(RenderContext* ctx) {
  if (ctx->lightDerived != nullptr) {
    for (int32_t i = 0; i < ctx->limits.lights; ++i) {
      // Lights and materials let go first, leaving the cache's reference as the last, so
      // __glFreeSpecTableCache at the end frees the tables.
      __glReleaseSpecTable(ctx, ctx->lightDerived[i].spotTable);
      ctx->lightDerived[i].spotTable = nullptr;
    }
  }
  ctx->enabledLights = nullptr;
  __glReleaseSpecTable(ctx, ctx->frontMaterialDerived.specTable);
  __glReleaseSpecTable(ctx, ctx->backMaterialDerived.specTable);
  ctx->frontMaterialDerived.specTable = nullptr;
  ctx->backMaterialDerived.specTable = nullptr;
  __glFreeSpecTableCache(ctx);
}
}
