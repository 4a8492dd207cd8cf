// The accumulation buffer: four signed 16-bit components per pixel, the
// colour range [0, channel maximum] held as [0, 32767]. Every operation works
// on the clip box; components wrap on overflow, as 16-bit arithmetic does.
#include "raster/accum_buffer.h"

#include <cstdint>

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

// Rows are read through the read buffer's span procedure this many pixels at
// a time; a wider box takes several reads per row.
constexpr int32_t kReadPixels = 4096;

using Combine = int16_t (*)(int16_t stored, int32_t t);
inline int16_t load(int16_t, int32_t t) { return wrap16(t); }
inline int16_t accumulate(int16_t stored, int32_t t) { return wrap16(stored + t); }

// GL_LOAD and GL_ACCUM: the read buffer's colours scaled by value into the
// components, one read-span call per row (or per 4096 pixels of it).
template <Combine Op>
void readIntoAccum(AccumBuffer* buffer, float value) {
  RenderContext* ctx = buffer->head.owner;
  ColorBuffer* read = ctx->readBuffer;
  const AccumBox box = accumBox(ctx, buffer);
  if (box.empty() || read == nullptr) return;
  float factors[4];
  for (int c = 0; c < 4; ++c) factors[c] = buffer->scales[c] * value;
  float colors[kReadPixels][4];
  const int32_t bx = ctx->limits.windowBiasX;
  const int32_t by = ctx->limits.windowBiasY;
  __glLockColor(ctx);
  for (int32_t y = box.y0; y < box.y1; ++y) {
    for (int32_t x = box.x0; x < box.x1; x += kReadPixels) {
      const int32_t n = box.x1 - x < kReadPixels ? box.x1 - x : kReadPixels;
      read->readSpan(read, bx + x, by + y, colors, n);
      int16_t* p = accumRow(buffer, x, y);
      const float* in = colors[0];
      for (int32_t i = 0; i < n * 4; i += 4) {
        p[i] = Op(p[i], truncate(in[i] * factors[0]));
        p[i + 1] = Op(p[i + 1], truncate(in[i + 1] * factors[1]));
        p[i + 2] = Op(p[i + 2], truncate(in[i + 2] * factors[2]));
        p[i + 3] = Op(p[i + 3], truncate(in[i + 3] * factors[3]));
      }
    }
  }
  __glUnlockColor(ctx);
}

// Applies f to every component of the box, sixteen components (four
// elements) per step, then the remainder of the row.
template <typename F>
void forEachComponent(AccumBuffer* buffer, F f) {
  const AccumBox box = accumBox(buffer->head.owner, buffer);
  if (box.empty()) return;
  const int32_t count = (box.x1 - box.x0) * 4;
  for (int32_t y = box.y0; y < box.y1; ++y) {
    int16_t* p = accumRow(buffer, box.x0, y);
    int32_t i = 0;
    for (; i + 16 <= count; i += 16)
      for (int32_t k = 0; k < 16; ++k) p[i + k] = f(p[i + k], (i + k) & 3);
    for (; i < count; ++i) p[i] = f(p[i], i & 3);
  }
}

using AccumOp = void (*)(AccumBuffer* buffer, float value);
// Indexed by op - GL_ACCUM: GL_ACCUM, GL_LOAD, GL_RETURN, GL_MULT, GL_ADD.
constexpr AccumOp kAccumOps[] = {__glAccumAccum, __glAccumLoad, __glAccumReturn, __glAccumMult, __glAccumAdd};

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

void APIENTRY __glImmAccum(GLenum op, GLfloat value) {
  RenderContext* ctx = __glCurrentContext;
  if (__glBeginMode == kBeginInside) {
    __glSetError(GL_INVALID_OPERATION);
    return;
  }
  if (__glBeginMode == kBeginValidate) {
    // The read and draw buffers and the clip box come from validation; the
    // live table may now hold another glAccum.
    ctx->pick.callValidate(ctx);
    __glBeginMode = kBeginOutside;
    glAccum(op, value);
    return;
  }
  if (!ctx->modes.haveAccumBuffer || ctx->modes.colorIndexMode) {
    __glSetError(GL_INVALID_OPERATION);
    return;
  }
  const GLenum index = op - GL_ACCUM;
  if (index >= sizeof(kAccumOps) / sizeof(kAccumOps[0])) {
    __glSetError(GL_INVALID_ENUM);
    return;
  }
  if (ctx->renderMode != GL_RENDER) return;
  kAccumOps[index](&ctx->accumBuffer, value);
}

void __glAccumAccum(AccumBuffer* buffer, float value) { readIntoAccum<accumulate>(buffer, value); }

void __glAccumLoad(AccumBuffer* buffer, float value) { readIntoAccum<load>(buffer, value); }

void __glAccumReturn(AccumBuffer* buffer, float value) {
  RenderContext* ctx = buffer->head.owner;
  const AccumBox box = accumBox(ctx, buffer);
  if (box.empty()) return;
  ColorBuffer* targets[2] = {ctx->drawBuffer, nullptr};
  if (ctx->drawToBothBuffers && ctx->back != nullptr) {
    targets[0] = ctx->front;
    targets[1] = ctx->back;
  }
  const int32_t bx = ctx->limits.windowBiasX;
  const int32_t by = ctx->limits.windowBiasY;
  __glLockColor(ctx);
  for (ColorBuffer* target : targets) {
    if (target == nullptr) continue;
    for (int32_t y = box.y0; y < box.y1; ++y)
      target->accumReturn(target, bx + box.x0, by + y, accumRow(buffer, box.x0, y), value, box.x1 - box.x0);
  }
  __glUnlockColor(ctx);
}

void __glAccumMult(AccumBuffer* buffer, float value) {
  if (value == 0.0f) {
    forEachComponent(buffer, [](int16_t, int32_t) -> int16_t { return 0; });
    return;
  }
  forEachComponent(buffer, [value](int16_t v, int32_t) { return wrap16(truncate(value * static_cast<float>(v))); });
}

void __glAccumAdd(AccumBuffer* buffer, float value) {
  const ColorBuffer& front = buffer->head.owner->frontBuffer;
  const float maxima[4] = {front.redMaxf, front.greenMaxf, front.blueMaxf, front.alphaMaxf};
  int16_t d[4];
  for (int c = 0; c < 4; ++c) d[c] = wrap16(truncate(value * maxima[c] * buffer->scales[c] + 0.5f));
  forEachComponent(buffer, [&d](int16_t v, int32_t c) { return wrap16(v + d[c]); });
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
