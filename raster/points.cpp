// Points: single fragments for size-1 points, squares for wider aliased ones,
// discs with 4 x 4 subsample coverage for antialiased ones, and the wrapper
// that fogs the vertex colour. Every fragment goes through the context's
// fragment store, so the clip box and the fragment tests apply to each.
#include "raster/points.h"

#include <cstring>

#include "raster/buffer_binding.h"

namespace {

// The integer part of a window coordinate. A vertex that passed the clip
// test can still carry a value no int32 holds (a NaN slips through every
// comparison); such a point draws nothing rather than converting out of range.
inline bool integerPart(float f, int32_t* out) {
  if (!(f > -2147483648.0f && f < 2147483648.0f)) return false;
  *out = static_cast<int32_t>(f);
  return true;
}

// The integer part of window z, held within the depth values a fragment can
// carry.
inline uint32_t depthOf(float z) {
  if (!(z > 0.0f)) return 0;
  if (!(z < 4294967296.0f)) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(z);
}

inline void copyColor(float* out, const float* in) { std::memcpy(out, in, 4 * sizeof(float)); }

// The vertex colour through the texture procedure, at the vertex's divided
// coordinates and a level-of-detail argument of one, when texturing is on.
inline void textureColor(RenderContext* ctx, const VertexRecord* v, float* color) {
  if (!(ctx->rasterKey & rasterkey::kTexture) || ctx->textureProc == nullptr) return;
  const float q = v->texture[3];
  ctx->textureProc(ctx, color, v->texture[0] / q, v->texture[1] / q, ctx->one);
}

// Fills rows bottom .. bottom + n - 1 and columns left .. left + n - 1 with
// the one fragment record, the store confining it to the clip box.
void storeSquare(RenderContext* ctx, Fragment* f, int32_t left, int32_t bottom, int32_t n) {
  ColorBuffer* buffer = ctx->drawBuffer;
  const FragmentStoreProc store = ctx->fragmentStoreProc;
  __glLockColor(ctx);
  for (int32_t row = 0; row < n; ++row) {
    f->y = bottom + row;
    for (int32_t column = 0; column < n; ++column) {
      f->x = left + column;
      store(buffer, f);
    }
  }
  __glUnlockColor(ctx);
}

// What an antialiased point covers: the box of pixels around its centre.
struct PointDisc {
  float cx, cy;  // the centre, in the coordinates pixel x spans [x, x + 1) of
  float r2;
  int32_t x0, y0;
  int32_t columns, rows;
};

bool discOf(const RenderContext* ctx, const VertexRecord* v, PointDisc* d) {
  const float g = ctx->point.smoothSize * ctx->half;
  d->r2 = g * g;
  d->cx = v->window[0] - ctx->half;
  d->cy = v->window[1] - ctx->half;
  int32_t x1 = 0, y1 = 0;
  if (!integerPart(d->cx - g, &d->x0) || !integerPart(d->cy - g, &d->y0) || !integerPart(d->cx + g, &x1) ||
      !integerPart(d->cy + g, &y1)) {
    return false;
  }
  d->columns = x1 - d->x0 + 1;
  d->rows = y1 - d->y0 + 1;
  return true;
}

// The colour every fragment of an antialiased point starts from: textured
// (RGBA only) and fogged per fragment when the state asks, before coverage.
template <bool RGBA>
void discColor(RenderContext* ctx, VertexRecord* v, Fragment* f) {
  copyColor(f->color, v->color);
  if constexpr (RGBA) textureColor(ctx, v, f->color);
  if (ctx->rasterKey & rasterkey::kFragmentFog) ctx->primitives.fogProc(ctx, f, v->eye[2]);
}

// Writes the covered pixels of the disc; Cover turns the base colour and the
// coverage into the stored fragment's colour.
template <typename Cover>
void storeDisc(RenderContext* ctx, const PointDisc& d, const float* base, uint32_t z, Cover cover) {
  ColorBuffer* buffer = ctx->drawBuffer;
  const FragmentStoreProc store = ctx->fragmentStoreProc;
  Fragment f{};
  f.z = z;
  __glLockColor(ctx);
  for (int32_t row = 0; row < d.rows; ++row) {
    f.y = d.y0 + row;
    const float dy = static_cast<float>(f.y) + 0.5f - d.cy;
    for (int32_t column = 0; column < d.columns; ++column) {
      f.x = d.x0 + column;
      const float c = __glPointCoverage(static_cast<float>(f.x) + 0.5f - d.cx, dy, d.r2);
      if (!(c > 0.0f)) continue;
      cover(f.color, base, c);
      store(buffer, &f);
    }
  }
  __glUnlockColor(ctx);
}

}  // namespace

extern "C" {

void __glPointVertex(RenderContext* ctx, VertexRecord* v) {
  if (v->clipCode != 0) return;
  ctx->primitives.pointProc(ctx, v);
}

void __glPointVertexLit(RenderContext* ctx, VertexRecord* v) {
  if (v->clipCode != 0) return;
  const uint32_t needs = ctx->derived.frontNeeds | HAS_FRONT;
  if (needs & ~v->has) v->complete(ctx, v, needs);
  ctx->primitives.pointProc(ctx, v);
}

void __glRenderPoint(RenderContext* ctx, VertexRecord* v) {
  Fragment f{};
  if (!integerPart(v->window[0] - ctx->half, &f.x) || !integerPart(v->window[1] - ctx->half, &f.y)) return;
  f.z = depthOf(v->window[2]);
  copyColor(f.color, v->color);
  __glLockColor(ctx);
  ctx->fragmentStoreProc(ctx->drawBuffer, &f);
  __glUnlockColor(ctx);
}

void __glRenderPointTextured(RenderContext* ctx, VertexRecord* v) {
  Fragment f{};
  if (!integerPart(v->window[0] - ctx->half, &f.x) || !integerPart(v->window[1] - ctx->half, &f.y)) return;
  f.z = depthOf(v->window[2]);
  copyColor(f.color, v->color);
  textureColor(ctx, v, f.color);
  __glLockColor(ctx);
  ctx->fragmentStoreProc(ctx->drawBuffer, &f);
  __glUnlockColor(ctx);
}

// An odd square is centred on the pixel holding the vertex, an even one on
// the pixel corner nearest to it.
void __glRenderPointWide(RenderContext* ctx, VertexRecord* v) {
  const int32_t n = ctx->point.aliasedSize;
  const int32_t h = n >> 1;
  const float offset = (n & 1) ? ctx->half : 0.0f;
  int32_t x = 0, y = 0;
  if (!integerPart(v->window[0] - offset, &x) || !integerPart(v->window[1] - offset, &y)) return;
  Fragment f{};
  f.z = depthOf(v->window[2]);
  copyColor(f.color, v->color);
  textureColor(ctx, v, f.color);
  storeSquare(ctx, &f, x - h, y - h, n);
}

// Fog the wrapped renderer cannot apply itself. With fog per vertex the
// vertex's factor blends the colour; with fog per fragment every fragment of
// the point lies at the vertex's eye z, so fogging the colour once there is
// the same as fogging each fragment.
void __glRenderPointFog(RenderContext* ctx, VertexRecord* v) {
  Fragment fogged{};
  copyColor(fogged.color, v->color);
  if (ctx->rasterKey & rasterkey::kFragmentFog) {
    ctx->primitives.fogProc(ctx, &fogged, v->eye[2]);
  } else {
    ctx->primitives.fogBlendProc(ctx, fogged.color, v->color, v->fog);
  }
  float* const saved = v->color;
  v->color = fogged.color;
  ctx->primitives.pointProcInner(ctx, v);
  v->color = saved;
}

void __glRenderPointAntiAliasRGBA(RenderContext* ctx, VertexRecord* v) {
  PointDisc d;
  if (!discOf(ctx, v, &d)) return;
  Fragment base{};
  discColor<true>(ctx, v, &base);
  storeDisc(ctx, d, base.color, depthOf(v->window[2]), [](float* out, const float* in, float c) {
    copyColor(out, in);
    out[3] = in[3] * c;
  });
}

void __glRenderPointAntiAliasCI(RenderContext* ctx, VertexRecord* v) {
  PointDisc d;
  if (!discOf(ctx, v, &d)) return;
  Fragment base{};
  discColor<false>(ctx, v, &base);
  storeDisc(ctx, d, base.color, depthOf(v->window[2]), [](float* out, const float* in, float c) {
    copyColor(out, in);
    out[0] = __glApplyCoverageCI(in[0], c);
  });
}

float __glPointCoverage(float dx, float dy, float r2) {
  static constexpr float kOffsets[4] = {-0.375f, -0.125f, 0.125f, 0.375f};
  int32_t inside = 0;
  for (float u : kOffsets) {
    const float x = dx + u;
    for (float w : kOffsets) {
      const float y = dy + w;
      inside += (x * x + y * y <= r2) ? 1 : 0;
    }
  }
  return static_cast<float>(inside) * (1.0f / 16.0f);
}

// The index's integer part keeps its upper bits; an index no int32 holds
// has no integer part to keep and passes unchanged. Coverage outside [0, 1]
// is held to it.
float __glApplyCoverageCI(float index, float coverage) {
  int32_t i = 0;
  if (!integerPart(index, &i)) return index;
  const float c = coverage > 0.0f ? (coverage < 1.0f ? coverage : 1.0f) : 0.0f;
  const int32_t shade = static_cast<int32_t>(c * 15.0f + 0.5f);
  return static_cast<float>((i & ~15) | shade);
}
}
