// The accumulation buffer: four signed 16-bit components per pixel, the
// colour range [0, channel maximum] held as [0, 32767]. Every operation works
// on the clip box; components wrap on overflow, as 16-bit arithmetic does.
#include "raster/accum_buffer.h"

#include "raster/buffer_binding.h"

namespace {

// The part of the clip box the buffer's memory covers, in element indices.
// A buffer whose memory could not be obtained covers nothing.
struct AccumBox {
  int32_t x0, y0, x1, y1;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
};

AccumBox accumBox(const RenderContext* ctx, const AccumBuffer* buffer) {
  const int32_t* clip = ctx->windowClipBox;
  AccumBox box{clip[0] - ctx->limits.windowBiasX, clip[1] - ctx->limits.windowBiasY,
               clip[2] - ctx->limits.windowBiasX, clip[3] - ctx->limits.windowBiasY};
  if (buffer->head.base == nullptr) return AccumBox{0, 0, 0, 0};
  if (box.x0 < 0) box.x0 = 0;
  if (box.y0 < 0) box.y0 = 0;
  if (box.x1 > buffer->head.width) box.x1 = buffer->head.width;
  if (box.y1 > buffer->head.height) box.y1 = buffer->head.height;
  return box;
}

// The first component of element (x, y), in unbiased indices.
int16_t* accumRow(const AccumBuffer* buffer, int32_t x, int32_t y) {
  auto* base = static_cast<int16_t*>(buffer->head.base);
  return base + (y * buffer->head.pixelsPerRow + x) * 4;
}

// The integer part of v, truncated toward zero, as the processor's truncating
// conversion gives it: values outside the 32-bit range (and NaN) become
// 0x80000000 instead of being undefined.
inline int32_t truncate(float v) {
  if (!(v > -2147483904.0f && v < 2147483648.0f)) return INT32_MIN;
  return static_cast<int32_t>(v);
}

inline int16_t wrap16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }

}  // namespace

extern "C" {

void __glInitAccumBuffer(AccumBuffer* buffer, RenderContext* ctx) {
  __glInitAncillaryBuffer(&buffer->head);
  buffer->head.elementSize = 8;
  buffer->head.elementShift = __glElementShift(8);
  buffer->clear = __glClearAccumBuffer;
  // The scales follow the colour buffer's maxima, which colour-index mode
  // does not have: there the accumulation buffer is never operated on.
  if (ctx->modes.colorIndexMode) return;
  const ColorBuffer& front = ctx->frontBuffer;
  const float maxima[4] = {front.redMaxf, front.greenMaxf, front.blueMaxf, front.alphaMaxf};
  for (int c = 0; c < 4; ++c) {
    buffer->scales[c] = 32767.0f / maxima[c];
    buffer->oneOverScales[c] = 1.0f / buffer->scales[c];
  }
}

void __glClearAccumBuffer(AccumBuffer* buffer) {
  RenderContext* ctx = buffer->head.owner;
  const AccumBox box = accumBox(ctx, buffer);
  if (box.empty()) return;
  const ColorBuffer& front = ctx->frontBuffer;
  const float maxima[4] = {front.redMaxf, front.greenMaxf, front.blueMaxf, front.alphaMaxf};
  int16_t value[4];
  for (int c = 0; c < 4; ++c) value[c] = wrap16(truncate(buffer->scales[c] * maxima[c] * ctx->accum.clearColor[c]));
  for (int32_t y = box.y0; y < box.y1; ++y) {
    int16_t* p = accumRow(buffer, box.x0, y);
    for (int32_t x = box.x0; x < box.x1; ++x, p += 4) {
      p[0] = value[0];
      p[1] = value[1];
      p[2] = value[2];
      p[3] = value[3];
    }
  }
}
}
