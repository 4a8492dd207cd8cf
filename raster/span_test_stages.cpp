// The span stages that reject fragments: alpha, index, stencil and depth
// tests, the stencil operations that go with them, and the polygon-offset
// depth tests that hold the depth at the range's ends.
#include "raster/span_pipeline.h"
#include "raster/span_words.h"
#include "vevuror/depth_buffer.h"

namespace {

// The masked form: only live fragments are tested; the result says whether
// none is left.
template <typename Test>
uint8_t maskedTest(RenderContext* ctx, Test test) {
  SpanState& span = ctx->span;
  const int32_t n = span.length;
  int32_t alive = 0;
  for (int32_t base = 0; base < n; base += 32) {
    uint32_t word = span.maskWords[base >> 5];
    const int32_t end = n - base < 32 ? n : base + 32;
    uint32_t bit = 0x80000000u;
    for (int32_t i = base; i < end; ++i, bit >>= 1) {
      if ((word & bit) == 0) continue;
      if (test(i)) {
        ++alive;
      } else {
        word &= ~bit;
      }
    }
    span.maskWords[base >> 5] = word;
  }
  return alive == 0 ? 1 : 0;
}

struct AlphaTest {
  const float (*colors)[4];
  const uint8_t* table;
  float scale;
  int32_t size;
  bool operator()(int32_t i) const { return table[__glAlphaTestIndex(colors[i][3] * scale, size)] != 0; }
};

AlphaTest alphaTest(const RenderContext* ctx) {
  const ColorBuffer* front = ctx->front;
  return {ctx->span.fragmentColors, front->alphaTestTable, ctx->alphaTestQuantise, ctx->alphaTestSize};
}

struct IndexTest {
  const float (*colors)[4];
  const uint8_t* table;
  uint32_t mask;
  bool operator()(int32_t i) const { return table[__glIndexTestIndex(colors[i][0], mask)] != 0; }
};

IndexTest indexTest(const RenderContext* ctx) {
  return {ctx->span.fragmentColors, ctx->front->indexTestTable, __glIndexTestMask(ctx)};
}

// A span whose tables are missing (their memory could not be obtained) can
// be tested against nothing: it is rejected whole.
uint8_t rejectAll(RenderContext* ctx) {
  ctx->span.allRejected = 1;
  return 1;
}

bool stencilTablesMissing(const StencilBuffer& b) {
  return b.testTable == nullptr || b.failTable == nullptr || b.depthFailTable == nullptr ||
         b.depthPassTable == nullptr;
}

struct StencilTest {
  uint8_t* stencil;
  const uint8_t* test;
  const uint8_t* fail;
  bool operator()(int32_t i) const {
    const uint8_t s = stencil[i];
    if (test[s]) return true;
    stencil[i] = fail[s];
    return false;
  }
};

StencilTest stencilTest(RenderContext* ctx) {
  const StencilBuffer& b = ctx->stencilBuffer;
  return {ctx->span.stencilAddress, b.testTable, b.failTable};
}

struct StencilPass {
  uint8_t* stencil;
  const uint8_t* pass;
  bool operator()(int32_t i) const {
    stencil[i] = pass[stencil[i]];
    return true;
  }
};

// One stretch of a span's depth values: fragments [begin, end) start at
// `start` and step as the stages step depth. `head` fragments complete the
// group of 32 an earlier run left open, after which groups restart from
// `groupStart`.
struct DepthRun {
  int32_t begin, end;
  uint32_t start;
  uint32_t groupStart;
  int32_t head;
  int32_t stepX;
  int32_t step32;
  DepthCompareProc compare;
};

struct DepthValues {
  DepthRun runs[2];
  int32_t runCount;
  uint8_t* address;
  int32_t elementSize;
  int32_t shift;
  uint32_t frameBias;

  // The value compared for fragment i of run r: the group's start shifted and
  // biased, plus the shifted per-fragment step for each fragment into it.
  uint32_t value(const DepthRun& r, int32_t i) const {
    const int32_t j = i - r.begin;
    uint32_t zg;
    int32_t k;
    if (j < r.head) {
      zg = r.start;
      k = j;
    } else {
      const int32_t jj = j - r.head;
      zg = r.groupStart + static_cast<uint32_t>(jj >> 5) * static_cast<uint32_t>(r.step32);
      k = jj & 31;
    }
    return (zg >> shift) + frameBias + static_cast<uint32_t>(k) * static_cast<uint32_t>(r.stepX >> shift);
  }
  bool test(int32_t i) const {
    const DepthRun& r = (runCount > 1 && i >= runs[1].begin) ? runs[1] : runs[0];
    return r.compare(value(r, i), address + i * elementSize);
  }
};

DepthValues depthValues(const RenderContext* ctx) {
  const SpanState& span = ctx->span;
  const DepthBuffer& b = ctx->depthBuffer;
  DepthValues d{};
  d.address = span.depthAddress;
  d.elementSize = b.head.elementSize;
  d.shift = b.shift;
  d.frameBias = b.frameBias;
  return d;
}

DepthValues plainDepth(const RenderContext* ctx) {
  const SpanState& span = ctx->span;
  DepthValues d = depthValues(ctx);
  d.runs[0] = {0, span.length, span.z, span.z, 0, span.zStepX, span.zStep32, ctx->depthCompare};
  d.runCount = 1;
  return d;
}

// Float to a depth value inside [0, max], truncating toward zero.
uint32_t clampDepth(double v, uint32_t max) {
  if (!(v > 0.0)) return 0;
  if (v >= static_cast<double>(max)) return max;
  return static_cast<uint32_t>(v);
}

// A run held at clamp value c cannot pass a test that needs a depth below the
// maximum or above 0 when it sits at that end.
DepthCompareProc clampCompare(const RenderContext* ctx, uint32_t c) {
  const GLenum f = ctx->depthBuffer.effectiveFunction;
  if ((f == GL_LESS && c != 0) || (f == GL_GREATER && c == 0)) {
    // The GL_NEVER entry of the compare table for this buffer's word size.
    return __glDepthCompareTable[ctx->depthBuffer.head.bits > 16 ? 16 : 0];
  }
  return ctx->depthCompare;
}

// Splits a polygon-offset span into the stretch held at a clamp value and
// the stretch whose depth is stepped, in the order they meet along x.
DepthValues offsetDepth(const RenderContext* ctx) {
  const SpanState& span = ctx->span;
  const uint32_t max = ctx->depthBuffer.depthMax;
  const int32_t n = span.length;
  const double leave = span.offsetLeaveDistance;
  const double range = span.offsetRangeDistance;
  DepthValues d = depthValues(ctx);
  auto held = [ctx](int32_t begin, int32_t end, uint32_t c) {
    return DepthRun{begin, end, c, c, 0, 0, 0, clampCompare(ctx, c)};
  };
  auto stepped = [&span, ctx](int32_t begin, int32_t end, uint32_t start) {
    return DepthRun{begin, end, start, start, 0, span.zStepX, span.zStep32, ctx->depthCompare};
  };
  d.runCount = 1;
  if (!(leave > 0.0)) {
    d.runs[0] = held(0, n, span.offsetClampEnd);
  } else if (range <= leave) {
    const double entry = leave - range + 1.0;
    const int32_t first = entry >= n ? n : static_cast<int32_t>(entry);
    d.runs[0] = held(0, first, span.offsetClampStart);
    if (first < n) {
      const int64_t steps = static_cast<int64_t>(first >> 5) * span.zStep32 +
                            static_cast<int64_t>(first & 31) * span.zStepX;
      const float start = span.offsetZ + static_cast<float>(steps);
      d.runs[1] = stepped(first, n, clampDepth(start, max));
      d.runCount = 2;
    }
  } else {
    const double tail = n - leave;
    const int32_t held_count = tail >= 1.0 ? static_cast<int32_t>(tail) : 0;
    d.runs[0] = stepped(0, n - held_count, clampDepth(span.offsetZ, max));
    if (held_count > 0) {
      d.runs[1] = held(n - held_count, n, span.offsetClampEnd);
      d.runCount = 2;
    }
  }
  if (d.runCount == 2) {
    // The second run finishes the first run's open group before its own
    // groups start, advanced by the part of a group it covered.
    DepthRun& r = d.runs[1];
    const int32_t open = r.begin & 31;
    if (open != 0) {
      r.head = 32 - open;
      r.groupStart = r.start + static_cast<uint32_t>(static_cast<int64_t>(r.step32) * r.head / 32);
    }
  }
  return d;
}

struct DepthTest {
  const DepthValues* d;
  bool operator()(int32_t i) const { return d->test(i); }
};

struct DepthStencilTest {
  const DepthValues* d;
  uint8_t* stencil;
  const uint8_t* pass;
  const uint8_t* depthFail;
  bool operator()(int32_t i) const {
    const uint8_t s = stencil[i];
    if (d->test(i)) {
      stencil[i] = pass[s];
      return true;
    }
    stencil[i] = depthFail[s];
    return false;
  }
};

DepthStencilTest depthStencilTest(RenderContext* ctx, const DepthValues* d) {
  const StencilBuffer& b = ctx->stencilBuffer;
  return {d, ctx->span.stencilAddress, b.depthPassTable, b.depthFailTable};
}

}  // namespace

extern "C" {

uint8_t __glAlphaTestSpan(RenderContext* ctx) {
  if (ctx->front->alphaTestTable == nullptr) return rejectAll(ctx);
  return __glPlainSpanTest(ctx, alphaTest(ctx));
}
uint8_t __glAlphaTestSpanMasked(RenderContext* ctx) {
  if (ctx->front->alphaTestTable == nullptr) return rejectAll(ctx);
  return maskedTest(ctx, alphaTest(ctx));
}

uint8_t __glIndexTestSpan(RenderContext* ctx) {
  if (ctx->front->indexTestTable == nullptr) return rejectAll(ctx);
  return __glPlainSpanTest(ctx, indexTest(ctx));
}
uint8_t __glIndexTestSpanMasked(RenderContext* ctx) {
  if (ctx->front->indexTestTable == nullptr) return rejectAll(ctx);
  return maskedTest(ctx, indexTest(ctx));
}

uint8_t __glStencilTestSpan(RenderContext* ctx) {
  if (stencilTablesMissing(ctx->stencilBuffer)) return rejectAll(ctx);
  return __glPlainSpanTest(ctx, stencilTest(ctx));
}
uint8_t __glStencilTestSpanMasked(RenderContext* ctx) {
  if (stencilTablesMissing(ctx->stencilBuffer)) return rejectAll(ctx);
  return maskedTest(ctx, stencilTest(ctx));
}

uint8_t __glStencilPassSpan(RenderContext* ctx) {
  if (stencilTablesMissing(ctx->stencilBuffer)) return rejectAll(ctx);
  const StencilPass pass{ctx->span.stencilAddress, ctx->stencilBuffer.depthPassTable};
  for (int32_t i = 0; i < ctx->span.length; ++i) pass(i);
  return 0;
}
uint8_t __glStencilPassSpanMasked(RenderContext* ctx) {
  if (stencilTablesMissing(ctx->stencilBuffer)) return rejectAll(ctx);
  maskedTest(ctx, StencilPass{ctx->span.stencilAddress, ctx->stencilBuffer.depthPassTable});
  return 0;
}

uint8_t __glDepthTestSpan(RenderContext* ctx) {
  const DepthValues d = plainDepth(ctx);
  return __glPlainSpanTest(ctx, DepthTest{&d});
}
uint8_t __glDepthTestSpanMasked(RenderContext* ctx) {
  const DepthValues d = plainDepth(ctx);
  return maskedTest(ctx, DepthTest{&d});
}

uint8_t __glDepthTestSpanOffset(RenderContext* ctx) {
  const DepthValues d = offsetDepth(ctx);
  return __glPlainSpanTest(ctx, DepthTest{&d});
}
uint8_t __glDepthTestSpanOffsetMasked(RenderContext* ctx) {
  const DepthValues d = offsetDepth(ctx);
  return maskedTest(ctx, DepthTest{&d});
}

uint8_t __glDepthStencilTestSpan(RenderContext* ctx) {
  if (stencilTablesMissing(ctx->stencilBuffer)) return rejectAll(ctx);
  const DepthValues d = plainDepth(ctx);
  return __glPlainSpanTest(ctx, depthStencilTest(ctx, &d));
}
uint8_t __glDepthStencilTestSpanMasked(RenderContext* ctx) {
  if (stencilTablesMissing(ctx->stencilBuffer)) return rejectAll(ctx);
  const DepthValues d = plainDepth(ctx);
  return maskedTest(ctx, depthStencilTest(ctx, &d));
}

uint8_t __glDepthStencilTestSpanOffset(RenderContext* ctx) {
  if (stencilTablesMissing(ctx->stencilBuffer)) return rejectAll(ctx);
  const DepthValues d = offsetDepth(ctx);
  return __glPlainSpanTest(ctx, depthStencilTest(ctx, &d));
}
uint8_t __glDepthStencilTestSpanOffsetMasked(RenderContext* ctx) {
  if (stencilTablesMissing(ctx->stencilBuffer)) return rejectAll(ctx);
  const DepthValues d = offsetDepth(ctx);
  return maskedTest(ctx, depthStencilTest(ctx, &d));
}
}
