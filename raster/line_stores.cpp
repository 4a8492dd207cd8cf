// The direct line stores. When nothing between the fragment colour and the
// pixel needs the per-pixel store procedure (no blending, logic operation,
// partial write mask or ownership test), the colour is converted to the
// pixel format in place and written along the line's pixel walk, one address
// step per pixel. The window clip stage has masked every pixel outside the
// clip box, which lies inside the buffer, before these stores run.
#include "raster/line_stores.h"

#include <cstring>

#include "raster/line_stages.h"
#include "raster/rgba_color_buffer.h"
#include "raster/span_words.h"

namespace {

enum class Pixels { kIndex8, kRGB16 };

template <Pixels Format>
uint32_t convert(const ColorBuffer* cb, const float* c, float offset) {
  if constexpr (Format == Pixels::kIndex8) {
    return static_cast<uint32_t>(__glRoundEven(c[0] + offset)) & 0xFFu;
  } else {
    const uint32_t pixel = static_cast<uint32_t>(__glRoundEven(c[0] + offset)) << cb->redShift |
                           static_cast<uint32_t>(__glRoundEven(c[1] + offset)) << cb->greenShift |
                           static_cast<uint32_t>(__glRoundEven(c[2] + offset)) << cb->blueShift;
    return pixel & 0xFFFFu;
  }
}

template <Pixels Format>
void put(uint8_t* p, uint32_t v) {
  if constexpr (Format == Pixels::kIndex8) {
    *p = static_cast<uint8_t>(v);
  } else {
    const uint16_t w = static_cast<uint16_t>(v);
    std::memcpy(p, &w, 2);
  }
}

// Smooth: each fragment's colour, else the first fragment's for every pixel.
// Dither: the matrix entry at the pixel's window position.
template <Pixels Format, bool Smooth, bool Dither, bool Masked>
uint8_t storeDirect(RenderContext* ctx) {
  const SpanState& span = ctx->span;
  const LineState& l = ctx->lineState;
  const ColorBuffer* cb = span.currentColorBuffer;
  const int32_t n = span.length;
  if (n <= 0) return 0;
  __glLockBuffers(ctx);
  LineAddress address(ctx, cb->head, l);
  LineWalk walk(l);
  const uint32_t flat = (!Smooth && !Dither) ? convert<Format>(cb, span.fragmentColors[0], 0.0f) : 0u;
  for (int32_t i = 0; i < n; ++i) {
    if (!Masked || __glSpanAlive(span.maskWords, i)) {
      uint32_t v = flat;
      if (Smooth || Dither) {
        const float* c = span.fragmentColors[Smooth ? i : 0];
        const float offset = Dither ? __glDitherMatrixf[walk.y & 3][walk.x & 3] : 0.0f;
        v = convert<Format>(cb, c, offset);
      }
      put<Format>(address.get(), v);
    }
    address.advance(walk.step());
  }
  __glUnlockBuffers(ctx);
  return 0;
}

}  // namespace

extern "C" {

uint8_t __glStoreLineIndex8(RenderContext* ctx) { return storeDirect<Pixels::kIndex8, false, false, false>(ctx); }
uint8_t __glStoreLineIndex8Masked(RenderContext* ctx) {
  return storeDirect<Pixels::kIndex8, false, false, true>(ctx);
}
uint8_t __glStoreLineIndex8Smooth(RenderContext* ctx) {
  return storeDirect<Pixels::kIndex8, true, false, false>(ctx);
}
uint8_t __glStoreLineIndex8SmoothMasked(RenderContext* ctx) {
  return storeDirect<Pixels::kIndex8, true, false, true>(ctx);
}
uint8_t __glStoreLineIndex8Dither(RenderContext* ctx) {
  return storeDirect<Pixels::kIndex8, false, true, false>(ctx);
}
uint8_t __glStoreLineIndex8DitherMasked(RenderContext* ctx) {
  return storeDirect<Pixels::kIndex8, false, true, true>(ctx);
}
uint8_t __glStoreLineIndex8SmoothDither(RenderContext* ctx) {
  return storeDirect<Pixels::kIndex8, true, true, false>(ctx);
}
uint8_t __glStoreLineIndex8SmoothDitherMasked(RenderContext* ctx) {
  return storeDirect<Pixels::kIndex8, true, true, true>(ctx);
}
uint8_t __glStoreLine16(RenderContext* ctx) { return storeDirect<Pixels::kRGB16, false, false, false>(ctx); }
uint8_t __glStoreLine16Masked(RenderContext* ctx) { return storeDirect<Pixels::kRGB16, false, false, true>(ctx); }
uint8_t __glStoreLine16Smooth(RenderContext* ctx) { return storeDirect<Pixels::kRGB16, true, false, false>(ctx); }
uint8_t __glStoreLine16SmoothMasked(RenderContext* ctx) {
  return storeDirect<Pixels::kRGB16, true, false, true>(ctx);
}
uint8_t __glStoreLine16SmoothDither(RenderContext* ctx) {
  return storeDirect<Pixels::kRGB16, true, true, false>(ctx);
}
uint8_t __glStoreLine16SmoothDitherMasked(RenderContext* ctx) {
  return storeDirect<Pixels::kRGB16, true, true, true>(ctx);
}
}
