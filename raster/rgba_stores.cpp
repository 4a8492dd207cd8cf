// The RGBA stores: one fragment (ownership test, dither or rounding, blend,
// logic operation, write masks) per pixel size, and the span stores that end
// the generic span pipeline.
#include <cstring>

#include "raster/buffer_binding.h"
#include "raster/store_tables.h"
#include "raster/rgba_color_buffer.h"

namespace {

using store::kDitherOffsets;
using store::kLogicOps;
using store::pixelMask;

// A colour that is not a number (the vertex clamps let NaN through) stores as
// 0 instead of converting out of the integer range.
inline uint32_t channel(float v, float offset, int32_t shift) {
  // The offset is either the rounding half or a dither value; the conversion below then truncates.
  const float t = v + offset;
  // NaN fails the first comparison, negatives give 0, and the upper bound keeps the conversion in
  // range. The channel maximum is not applied: 32 in a 5-bit field would carry into its neighbour,
  // so colours must arrive scaled to fit.
  return t > 0.0f && t < 2147483648.0f ? static_cast<uint32_t>(static_cast<int32_t>(t)) << shift : 0u;
}

template <int Bytes>
inline uint32_t loadPixel(const uint8_t* p, const ColorBuffer* cb) {
  if constexpr (Bytes == 1) {
    return p[0];
  } else if constexpr (Bytes == 2) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
  } else if constexpr (Bytes == 3) {
    // In memory the bytes are blue, green, red, whatever the shifts; the shifts only place them in
    // the working value. putPixel mirrors this order, and the two must change together.
    return static_cast<uint32_t>(p[0]) << cb->blueShift | static_cast<uint32_t>(p[2]) << cb->redShift |
           static_cast<uint32_t>(p[1]) << cb->greenShift;
  } else {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }
}

template <int Bytes>
inline void putPixel(uint8_t* p, uint32_t pixel, const ColorBuffer* cb) {
  if constexpr (Bytes == 1) {
    p[0] = static_cast<uint8_t>(pixel);
  } else if constexpr (Bytes == 2) {
    const uint16_t v = static_cast<uint16_t>(pixel);
    std::memcpy(p, &v, 2);
  } else if constexpr (Bytes == 3) {
    p[2] = static_cast<uint8_t>(pixel >> cb->redShift);
    p[1] = static_cast<uint8_t>(pixel >> cb->greenShift);
    p[0] = static_cast<uint8_t>(pixel >> cb->blueShift);
  } else {
    std::memcpy(p, &pixel, 4);
  }
}

// One fragment, without the lock bracket.
template <int Bytes, bool Alpha>
inline void storePixel(RenderContext* ctx, ColorBuffer* cb, const Fragment* f) {
  const uint32_t key = ctx->rasterKey;
  // Tested before the address is formed, so a fragment outside the buffer touches no memory.
  if (!__glBufferContains(ctx, &cb->head, f->x, f->y)) return;
  // Ownership is looked up only for clipped windows.
  if ((key & kRasterKeyWindowClipped) && !__glPixelOwned(ctx, f->x, f->y)) return;
  uint8_t* p = __glPixelAddress(ctx, cb, f->x, f->y);
  float offset = ctx->half;
  // Four-byte pixels keep the plain rounding offset even when dithering is on.
  if (Bytes < 4 && (key & kRasterKeyDither)) offset = kDitherOffsets.v[f->y & 3][f->x & 3];
  float blended[4];
  const float* c = f->color;
  if (key & kRasterKeyBlend) {
    // The fragment is const, so the blended colour goes to a local array. Blending precedes
    // dithering and rounding, and so works on unrounded channels.
    ctx->blendProcs.fragment(ctx, cb, f, blended);
    c = blended;
  }
  uint32_t s = channel(c[0], offset, cb->redShift) | channel(c[1], offset, cb->greenShift) |
               channel(c[2], offset, cb->blueShift);
  if (Alpha) s |= channel(c[3], offset, cb->alphaShift);
  s &= pixelMask(Bytes);
  // Loaded even with a full write mask, since the logic operation may need it and the merge below
  // always reads it.
  const uint32_t d = loadPixel<Bytes>(p, cb);
  // The GL logic operations are sixteen consecutive values from GL_CLEAR, so the difference is the
  // table index: GL_XOR gives 6. The mask keeps the index within the table.
  if (key & kRasterKeyLogicOp) s = kLogicOps[(ctx->fragmentOps.logicOp - GL_CLEAR) & 15](s, d);
  // Merging comes after the logic operation, so bits it sets in protected channels are still
  // discarded.
  putPixel<Bytes>(p, ((d & cb->keepMask) | (s & cb->writeMask)) & pixelMask(Bytes), cb);
}

template <int Bytes, bool Alpha>
void storeFragment(ColorBuffer* cb, const Fragment* f) {
  RenderContext* ctx = cb->head.owner;
  __glLockColor(ctx);
  storePixel<Bytes, Alpha>(ctx, cb, f);
  __glUnlockColor(ctx);
}

// The part of a span's row that lies inside the buffer, as fragment indices
// [first, end).
struct SpanExtent {
  int32_t first;
  int32_t end;
};

SpanExtent clipSpan(const RenderContext* ctx, const ColorBuffer* cb, const SpanState& span) {
  const AncillaryBuffer& h = cb->head;
  const int32_t dy = span.y - ctx->limits.windowBiasY;
  // A buffer without memory or a row outside it yields an empty extent, and callers stop before
  // forming an address.
  if (h.base == nullptr || dy < 0 || dy >= h.height) return {0, 0};
  const int32_t dx = span.x - ctx->limits.windowBiasX;
  // A span starting 3 pixels left of a 5-pixel buffer, with length 10, has dx = -3: first is 3 and
  // end is 5 + 3 = 8, so fragments 3 to 7 land in columns 0 to 4.
  const int32_t first = dx < 0 ? -dx : 0;
  int32_t end = h.width - dx;
  if (end > span.length) end = span.length;
  // A span entirely to one side would give end below first; it is returned as empty instead.
  return {first, end < first ? first : end};
}

// Fast 16-bit stores: full write mask, no blend, no logic operation.
template <bool Dither>
uint8_t storeSpan16(RenderContext* ctx) {
  const SpanState& span = ctx->span;
  ColorBuffer* cb = span.currentColorBuffer;
  const SpanExtent e = clipSpan(ctx, cb, span);
  if (e.first >= e.end) return 0;
  const bool clipped = (ctx->rasterKey & kRasterKeyWindowClipped) != 0;
  __glLockColor(ctx);
  uint8_t* p = __glPixelAddress(ctx, cb, span.x + e.first, span.y);
  const float* dither = __glDitherMatrixf[span.y & 3];
  // p advances in the loop header, so fragments skipped as not owned still move it along. No
  // bounds test is needed per pixel after clipSpan.
  for (int32_t i = e.first; i < e.end; ++i, p += 2) {
    const int32_t x = span.x + i;
    if (clipped && !__glPixelOwned(ctx, x, span.y)) continue;
    const float* c = span.fragmentColors[i];
    // This table is centred on zero to suit round-to-even; the offsets in storePixel are added
    // before a truncation instead, so the tables are not interchangeable.
    const float d = Dither ? dither[x & 3] : 0.0f;
    const uint32_t pixel = static_cast<uint32_t>(__glRoundEven(c[0] + d)) << cb->redShift |
                           static_cast<uint32_t>(__glRoundEven(c[1] + d)) << cb->greenShift |
                           static_cast<uint32_t>(__glRoundEven(c[2] + d)) << cb->blueShift;
    const uint16_t v = static_cast<uint16_t>(pixel);
    std::memcpy(p, &v, 2);
  }
  __glUnlockColor(ctx);
  return 0;
}

// Hands each fragment of the span (only the live ones when Masked) to store,
// under one colour lock for the whole span.
template <bool Masked, typename Store>
uint8_t eachFragment(RenderContext* ctx, Store store) {
  const SpanState& span = ctx->span;
  __glLockColor(ctx);
  Fragment f{};
  f.y = span.y;
  for (int32_t base = 0; base < span.length; base += 32) {
    // Mask words run from the top bit down: fragment 37 is in word 1 at bit 26. Unmasked spans use
    // a word of all ones, so both variants share the loop.
    uint32_t word = Masked ? span.maskWords[base >> 5] : 0xFFFFFFFFu;
    // The last group may be short: a length of 40 runs as 32 and then 8, and the mask bits beyond
    // the end are not looked at.
    const int32_t n = span.length - base < 32 ? span.length - base : 32;
    for (int32_t k = 0; k < n; ++k, word <<= 1) {
      if ((word & 0x80000000u) == 0) continue;
      f.x = span.x + base + k;
      std::memcpy(f.color, span.fragmentColors[base + k], sizeof f.color);
      store(&f);
    }
  }
  __glUnlockColor(ctx);
  return 0;
}

}  // namespace

extern "C" {

void __glStoreRGBA8(ColorBuffer* cb, const Fragment* f) { storeFragment<1, false>(cb, f); }
void __glStoreRGBA16(ColorBuffer* cb, const Fragment* f) { storeFragment<2, false>(cb, f); }
void __glStoreRGBA24(ColorBuffer* cb, const Fragment* f) { storeFragment<3, false>(cb, f); }
void __glStoreRGBA32Alpha(ColorBuffer* cb, const Fragment* f) { storeFragment<4, true>(cb, f); }
void __glStoreRGBA32(ColorBuffer* cb, const Fragment* f) { storeFragment<4, false>(cb, f); }

uint8_t __glStoreSpanRGBA(RenderContext* ctx) {
  ColorBuffer* cb = ctx->span.currentColorBuffer;
  // Goes through the picked pointer, so one span store serves every pixel size; the fragment
  // store's own lock nests inside the span's.
  return eachFragment<false>(ctx, [cb](const Fragment* f) { cb->storeFragment(cb, f); });
}

uint8_t __glStoreSpanRGBAMasked(RenderContext* ctx) {
  ColorBuffer* cb = ctx->span.currentColorBuffer;
  return eachFragment<true>(ctx, [cb](const Fragment* f) { cb->storeFragment(cb, f); });
}

uint8_t __glStoreSpanRGBA16(RenderContext* ctx) {
  ColorBuffer* cb = ctx->span.currentColorBuffer;
  // Calls storePixel directly, which saves a lock pair and an indirect call per fragment while
  // keeping blending, logic operation and masks.
  return eachFragment<false>(ctx, [ctx, cb](const Fragment* f) { storePixel<2, false>(ctx, cb, f); });
}

uint8_t __glStoreSpanRGBA16Fast(RenderContext* ctx) { return storeSpan16<false>(ctx); }
uint8_t __glStoreSpanRGBA16Dither(RenderContext* ctx) { return storeSpan16<true>(ctx); }

uint8_t __glStoreSpanRGBA24(RenderContext* ctx) {
  const SpanState& span = ctx->span;
  ColorBuffer* cb = span.currentColorBuffer;
  const SpanExtent e = clipSpan(ctx, cb, span);
  if (e.first >= e.end) return 0;
  const bool clipped = (ctx->rasterKey & kRasterKeyWindowClipped) != 0;
  __glLockColor(ctx);
  uint8_t* p = __glPixelAddress(ctx, cb, span.x + e.first, span.y);
  for (int32_t i = e.first; i < e.end; ++i, p += 3) {
    if (clipped && !__glPixelOwned(ctx, span.x + i, span.y)) continue;
    const float* c = span.fragmentColors[i];
    // Writes the channels straight to their byte positions without reading the old pixel, which is
    // valid only under the conditions of plainStores; the picker checks them before choosing this
    // store.
    p[2] = static_cast<uint8_t>(__glRoundEven(c[0]));
    p[1] = static_cast<uint8_t>(__glRoundEven(c[1]));
    p[0] = static_cast<uint8_t>(__glRoundEven(c[2]));
  }
  __glUnlockColor(ctx);
  return 0;
}
}
