// The span procedures and the stages that do not test fragments: window
// clip, polygon stipple, shading and texture. A span runs its plain stages
// until one marks fragments dead, then the masked forms from there on.
#include <cstring>

#include "raster/span_pipeline.h"
#include "raster/span_words.h"

namespace {

// Runs stages [first, end) of the plain list, then of the masked list from
// the first stage that masked. Returns false when the span ended (every
// fragment dead); *masked tells the caller which list the rest must use.
bool runStages(RenderContext* ctx, int32_t first, int32_t end, bool* masked) {
  const SpanPipeline& p = ctx->spanPipeline;
  int32_t i = first;
  *masked = false;
  while (i < end) {
    if (p.stages[i++](ctx)) {
      *masked = true;
      break;
    }
  }
  if (!*masked) return true;
  if (ctx->span.allRejected) return false;
  while (i < end) {
    if (p.maskedStages[i++](ctx)) return false;
  }
  return true;
}

void processOne(RenderContext* ctx) {
  ctx->span.allRejected = 0;
  bool masked;
  runStages(ctx, 0, ctx->spanPipeline.stageCount, &masked);
}

// The colours a front-and-back span restores between its two passes.
thread_local float savedColors[kMaxSpanLength][4];

void processOneFrontAndBack(RenderContext* ctx) {
  SpanState& span = ctx->span;
  const SpanPipeline& p = ctx->spanPipeline;
  const int32_t length = span.length;
  span.allRejected = 0;
  bool masked;
  if (!runStages(ctx, 0, p.splitIndex, &masked)) return;

  const size_t bytes = ctx->modes.rgbaMode ? sizeof savedColors[0] : sizeof(float);
  for (int32_t i = 0; i < length; ++i) std::memcpy(savedColors[i], span.fragmentColors[i], bytes);
  SpanStage const* list = masked ? p.maskedStages : p.stages;

  span.currentColorBuffer = ctx->front;
  for (int32_t i = p.splitIndex; i < p.stageCount; ++i) list[i](ctx);

  for (int32_t i = 0; i < length; ++i) std::memcpy(span.fragmentColors[i], savedColors[i], bytes);
  span.currentColorBuffer = ctx->back;
  for (int32_t i = p.splitIndex; i < p.stageCount; ++i) list[i](ctx);
}

// Moves the start of the span n fragments on (n a multiple of 32), stepping
// every interpolant the way the stages step it, so that the pieces of a long
// span see exactly the values one pass would have.
void advanceSpan(RenderContext* ctx, int32_t n) {
  SpanState& s = ctx->span;
  s.x += n;
  s.z += static_cast<uint32_t>(n >> 5) * static_cast<uint32_t>(s.zStep32);
  for (int32_t i = 0; i < n; ++i) {
    for (int c = 0; c < 4; ++c) {
      s.color[c] += s.colorStepX[c];
      s.texture[c] += s.textureStepX[c];
    }
    s.fog += s.fogStepX;
  }
  s.depthAddress += n * ctx->depthBuffer.head.elementSize;
  s.stencilAddress += n;
  s.offsetZ += static_cast<float>(static_cast<double>(n >> 5) * s.zStep32);
  s.offsetLeaveDistance -= static_cast<float>(n);
}

// Spans longer than the span arrays are run in pieces the arrays hold; the
// start values are put back afterwards as a single pass leaves them.
void processInPieces(RenderContext* ctx, void (*one)(RenderContext*)) {
  SpanState& s = ctx->span;
  const SpanState saved = s;
  int32_t left = saved.length;
  int32_t reached = 0;  // fragments from the span's start up to the last piece's end
  while (left > 0) {
    const int32_t n = left < kMaxSpanLength ? left : kMaxSpanLength;
    s.length = n;
    one(ctx);
    reached += s.length;
    left -= n;
    if (left > 0) {
      // A piece shortened by the window clip stage reached the clip box's
      // right edge: nothing further along can be visible.
      if (s.length < n) break;
      advanceSpan(ctx, n);
    }
  }
  const uint8_t rejected = s.allRejected;
  s = saved;
  s.length = reached;
  s.allRejected = rejected;
}

}  // namespace

extern "C" {

void __glProcessSpan(RenderContext* ctx) {
  const int32_t length = ctx->span.length;
  if (length <= 0) return;
  if (length > kMaxSpanLength) return processInPieces(ctx, processOne);
  processOne(ctx);
}

void __glProcessSpanFrontAndBack(RenderContext* ctx) {
  const int32_t length = ctx->span.length;
  if (length <= 0) return;
  if (length > kMaxSpanLength) return processInPieces(ctx, processOneFrontAndBack);
  processOneFrontAndBack(ctx);
}

uint8_t __glClipSpan(RenderContext* ctx) {
  SpanState& span = ctx->span;
  const int32_t x0 = ctx->windowClipBox[0];
  const int32_t x1 = ctx->windowClipBox[2];
  const int32_t x = span.x;
  const int32_t end = x + span.length;
  if (x >= x0 && end <= x1) return 0;
  if (end <= x0 || x >= x1) {
    span.allRejected = 1;
    return 1;
  }
  if (end > x1) span.length = x1 - x;
  if (x >= x0) return 0;
  __glSpanMaskFrom(span.maskWords, span.length, x0 - x);
  return 1;
}

uint8_t __glStippleSpan(RenderContext* ctx) {
  SpanState& span = ctx->span;
  const uint32_t w = __glStippleWord(ctx);
  if (w == 0) {
    span.allRejected = 1;
    return 1;
  }
  const int32_t words = __glSpanWords(span.length);
  for (int32_t i = 0; i < words; ++i) span.maskWords[i] = w;
  return 1;
}

uint8_t __glStippleSpanMasked(RenderContext* ctx) {
  SpanState& span = ctx->span;
  const uint32_t w = __glStippleWord(ctx);
  if (w == 0) {
    span.allRejected = 1;
    return 1;
  }
  const int32_t words = __glSpanWords(span.length);
  for (int32_t i = 0; i < words; ++i) span.maskWords[i] &= w;
  return 0;
}

uint8_t __glFlatSpanRGBA(RenderContext* ctx) {
  SpanState& span = ctx->span;
  for (int32_t i = 0; i < span.length; ++i) std::memcpy(span.fragmentColors[i], span.color, sizeof span.color);
  return 0;
}

uint8_t __glShadeSpanRGBA(RenderContext* ctx) {
  SpanState& span = ctx->span;
  float r = span.color[0], g = span.color[1], b = span.color[2], a = span.color[3];
  const float dr = span.colorStepX[0], dg = span.colorStepX[1], db = span.colorStepX[2], da = span.colorStepX[3];
  for (int32_t i = 0; i < span.length; ++i) {
    float* c = span.fragmentColors[i];
    c[0] = r, c[1] = g, c[2] = b, c[3] = a;
    r += dr, g += dg, b += db, a += da;
  }
  return 0;
}

uint8_t __glFlatSpanCI(RenderContext* ctx) {
  SpanState& span = ctx->span;
  const float index = span.color[0];
  for (int32_t i = 0; i < span.length; ++i) span.fragmentColors[i][0] = index;
  return 0;
}

uint8_t __glShadeSpanCI(RenderContext* ctx) {
  SpanState& span = ctx->span;
  float index = span.color[0];
  const float step = span.colorStepX[0];
  for (int32_t i = 0; i < span.length; ++i) {
    span.fragmentColors[i][0] = index;
    index += step;
  }
  return 0;
}

uint8_t __glTextureSpan(RenderContext* ctx) {
  SpanState& span = ctx->span;
  const TextureProc texture = ctx->textureProc;
  float s = span.texture[0], t = span.texture[1], q = span.texture[2], p = span.texture[3];
  const float* d = span.textureStepX;
  for (int32_t i = 0; i < span.length; ++i) {
    const float w = 1.0f / q;
    texture(ctx, span.fragmentColors[i], s * w, t * w, p * w);
    s += d[0], t += d[1], q += d[2], p += d[3];
  }
  return 0;
}

uint8_t __glTextureSpanMasked(RenderContext* ctx) {
  SpanState& span = ctx->span;
  const TextureProc texture = ctx->textureProc;
  float s = span.texture[0], t = span.texture[1], q = span.texture[2], p = span.texture[3];
  const float* d = span.textureStepX;
  for (int32_t i = 0; i < span.length; ++i) {
    if (__glSpanAlive(span.maskWords, i)) {
      const float w = 1.0f / q;
      texture(ctx, span.fragmentColors[i], s * w, t * w, p * w);
    }
    s += d[0], t += d[1], q += d[2], p += d[3];
  }
  return 0;
}

void __glConvertPolygonStipple(RenderContext* ctx) {
  const uint8_t* b = ctx->polygonStipple.stipple;
  for (int32_t row = 0; row < 32; ++row, b += 4) {
    ctx->spanPipeline.stipple[row] = static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 |
                                     static_cast<uint32_t>(b[2]) << 8 | b[3];
  }
}
}
