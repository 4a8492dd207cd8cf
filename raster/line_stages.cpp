// The line stages and their runners. A line's pixels go through the stage
// list like a span, with the same plain/masked protocol, mask words and
// fragment colours; the stages that address buffers or test positions follow
// the line's pixel walk instead of a row.
#include "raster/line_stages.h"
#include "raster/points.h"

#include <cmath>
#include <cstring>

#include "raster/buffer_binding.h"
#include "raster/span_words.h"
#include "vevuror/depth_buffer.h"

namespace {

// The plain form writes every mask word from scratch and reports whether any
// pixel failed; the masked form tests only live pixels and reports whether
// none is left. The test object is asked about every pixel in line order,
// alive or not, so that it can follow the pixel walk: test(i, alive).
template <typename Test>
uint8_t plainLineTest(RenderContext* ctx, Test& test) {
  // Passing true for every pixel makes a test that skips dead pixels treat the whole line as live,
  // so one test object serves both forms.
  return __glPlainSpanTest(ctx, [&test](int32_t i) { return test(i, true); });
}

template <typename Test>
uint8_t maskedLineTest(RenderContext* ctx, Test& test) {
  SpanState& span = ctx->span;
  const int32_t n = span.length;
  int32_t alive = 0;
  for (int32_t base = 0; base < n; base += 32) {
    // Pixel i owns bit 0x80000000 >> (i & 31) of word i >> 5: pixel 33 is 0x40000000 in word 1.
    // The word is edited locally and written back once its group is done.
    uint32_t word = span.maskWords[base >> 5];
    const int32_t end = n - base < 32 ? n : base + 32;
    uint32_t bit = 0x80000000u;
    for (int32_t i = base; i < end; ++i, bit >>= 1) {
      const bool live = (word & bit) != 0;
      // The call comes before the live check because the test objects step their walk and
      // addresses inside it; skipping it for a dead pixel would shift every later pixel.
      const bool pass = test(i, live);
      if (!live) continue;
      if (pass) {
        ++alive;
      } else {
        word &= ~bit;
      }
    }
    span.maskWords[base >> 5] = word;
  }
  // An empty span also returns 1, as no pixel is left to draw.
  return alive == 0 ? 1 : 0;
}

// The return value alone would only send a plain runner to the masked list. The flag tells it that
// nothing survives and that the mask words were not written.
uint8_t rejectAll(RenderContext* ctx) {
  ctx->span.allRejected = 1;
  return 1;
}

// --- Window clip -----------------------------------------------------------

bool inBox(const int32_t* box, int64_t x, int64_t y) {
  // The upper edges are exclusive. Coordinates are 64-bit so that positions extrapolated to a
  // line's far end compare without overflow.
  return x >= box[0] && x < box[2] && y >= box[1] && y < box[3];
}

// Carries (or borrows) in t steps from fraction f with step s: the minor
// coordinate's whole-pixel change. A negative step counts borrows on the
// mirrored fraction.
int64_t carriesIn(uint32_t f, int32_t s, int64_t t) {
  // With f = 0x40000000 (0.5), s = 0x60000000 (0.75) and t = 3, the sum is 2.75, so 2 steps carry.
  // With f = 0.25, s = -0.5 and t = 2, the mirrored sum is just under 1.75, so 1 step borrows.
  int64_t frac = f;
  int64_t step = s;
  if (step < 0) {
    frac = 0x7FFFFFFF - frac;
    // A slope of exactly +1 or -1 arrives as 0x80000000, which is negative as int32. Negated in 64
    // bits it becomes 2^31 without overflow, and t steps then give t carries.
    step = -step;
  }
  return (frac + t * step) >> 31;
}

// Both ends inside the clip box: nothing to mask. The last pixel is first
// tried as if every step carried, which lies beyond it across the minor
// axis, so that the box (convex) holds the real one too.
bool quickAccept(const RenderContext* ctx) {
  const LineState& l = ctx->lineState;
  const int32_t* box = ctx->windowClipBox;
  if (!inBox(box, l.startX, l.startY)) return false;
  // Steps from the first pixel to the last, one fewer than the pixels: a single-pixel span takes
  // none.
  const int64_t t = ctx->span.length - 1;
  if (inBox(box, l.startX + t * l.stepXCarry, l.startY + t * l.stepYCarry)) return true;
  // The exact end: c of the t steps carry and the rest do not. For an x-major line with t = 4 and
  // c = 2 going right and up, the last pixel is at (+4, +2), where the first try assumed (+4, +4).
  const int64_t c = carriesIn(static_cast<uint32_t>(l.minorFrac), l.minorFracStep, t);
  const int64_t x = l.startX + c * l.stepXCarry + (t - c) * l.stepX;
  const int64_t y = l.startY + c * l.stepYCarry + (t - c) * l.stepY;
  return inBox(box, x, y);
}

struct ClipTest {
  LineWalk walk;
  const int32_t* box;
  // The box is checked before the step, while the walk still stands on pixel i. Liveness is
  // ignored, since the walk has to move on either way.
  bool operator()(int32_t, bool) {
    const bool inside = inBox(box, walk.x, walk.y);
    walk.step();
    return inside;
  }
};

// --- Stencil and depth -----------------------------------------------------

bool stencilTablesMissing(const StencilBuffer& b) {
  // One missing table is enough to reject the line, even in a stage that reads only some of the
  // four.
  return b.testTable == nullptr || b.failTable == nullptr || b.depthFailTable == nullptr ||
         b.depthPassTable == nullptr;
}

// The depth value compared for pixel i restarts from the line's depth every
// 32 pixels, so that the truncated per-pixel step cannot drift.
struct LineDepth {
  uint32_t z;
  int32_t step32;
  // The shift is done on the signed step, so its sign survives; as an unsigned value a negative
  // step then subtracts through wraparound modulo 2^32.
  uint32_t stepShifted;
  int32_t shift;
  // Added after the shift, so it is in the units of the shifted depth rather than those of the
  // span's 32-bit z.
  uint32_t frameBias;
  DepthCompareProc compare;
  uint32_t group = 0;  // z at the start of the current group of 32

  explicit LineDepth(const RenderContext* ctx)
      : z(ctx->span.z),
        step32(ctx->span.zStep32),
        stepShifted(static_cast<uint32_t>(ctx->span.zStepX >> ctx->depthBuffer.shift)),
        shift(ctx->depthBuffer.shift),
        frameBias(ctx->depthBuffer.frameBias),
        compare(ctx->depthCompare) {}

  bool test(int32_t i, void* element) const {
    // Pixel 70 takes two 32-pixel steps here and six single steps on the next line. With z and
    // bias 0, a step of 100 and a shift of 4, pixel 31 gives 31 * 6 = 186 against an exact 193,
    // but pixel 32 restarts at 3200 >> 4 = 200.
    const uint32_t zg = z + static_cast<uint32_t>(i >> 5) * static_cast<uint32_t>(step32);
    const uint32_t v = (zg >> shift) + frameBias + static_cast<uint32_t>(i & 31) * stepShifted;
    return compare(v, element);
  }
};

struct StencilTest {
  LineAddress stencil;
  const uint8_t* test;
  const uint8_t* fail;
  LineWalk walk;
  bool operator()(int32_t, bool live) {
    bool pass = true;
    // A dead pixel's stencil value is neither read nor written. The pass reported for it has no
    // effect, because the masked form ignores results for dead pixels.
    if (live) {
      uint8_t* p = stencil.get();
      const uint8_t s = *p;
      pass = test[s] != 0;
      if (!pass) *p = fail[s];
    }
    // The address needs to know whether this step carried, so walk and address advance together,
    // exactly once per pixel.
    stencil.advance(walk.step());
    return pass;
  }
};

StencilTest stencilTest(RenderContext* ctx) {
  const StencilBuffer& b = ctx->stencilBuffer;
  const LineState& l = ctx->lineState;
  // The address and the walk are built from the same LineState, so they have to be made before
  // anything changes its start or fraction.
  return {LineAddress(ctx, b.head, l), b.testTable, b.failTable, LineWalk(l)};
}

// Applies the depth-pass table to live pixels and fails none, so the mask is left as it was.
struct StencilPass {
  LineAddress stencil;
  const uint8_t* pass;
  LineWalk walk;
  bool operator()(int32_t, bool live) {
    if (live) {
      uint8_t* p = stencil.get();
      *p = pass[*p];
    }
    stencil.advance(walk.step());
    return true;
  }
};

StencilPass stencilPass(RenderContext* ctx) {
  const LineState& l = ctx->lineState;
  return {LineAddress(ctx, ctx->stencilBuffer.head, l), ctx->stencilBuffer.depthPassTable, LineWalk(l)};
}

struct DepthTest {
  LineDepth depth;
  LineAddress address;
  LineWalk walk;
  bool operator()(int32_t i, bool live) {
    // The short circuit keeps the compare procedure and the depth element out of play for dead
    // pixels.
    const bool pass = !live || depth.test(i, address.get());
    address.advance(walk.step());
    return pass;
  }
};

DepthTest depthTest(RenderContext* ctx) {
  const LineState& l = ctx->lineState;
  return {LineDepth(ctx), LineAddress(ctx, ctx->depthBuffer.head, l), LineWalk(l)};
}

struct DepthStencilTest {
  LineDepth depth;
  LineAddress address;
  LineAddress stencil;
  const uint8_t* pass;
  const uint8_t* depthFail;
  LineWalk walk;
  bool operator()(int32_t i, bool live) {
    bool passed = true;
    if (live) {
      uint8_t* s = stencil.get();
      // The depth result picks the stencil table, so the compare has to come first; the stencil
      // value is then replaced on either outcome.
      passed = depth.test(i, address.get());
      *s = passed ? pass[*s] : depthFail[*s];
    }
    // One step yields one carry for both addresses. Stepping the walk once per buffer would move
    // it two pixels and pull the addresses apart.
    const bool carry = walk.step();
    address.advance(carry);
    stencil.advance(carry);
    return passed;
  }
};

DepthStencilTest depthStencilTest(RenderContext* ctx) {
  const LineState& l = ctx->lineState;
  const StencilBuffer& b = ctx->stencilBuffer;
  return {LineDepth(ctx),       LineAddress(ctx, ctx->depthBuffer.head, l), LineAddress(ctx, b.head, l),
          b.depthPassTable,     b.depthFailTable,                           LineWalk(l)};
}

// --- Antialiased coverage --------------------------------------------------

struct Coverage {
  // Distances of the current pixel's centre from the first vertex, along the line and across it.
  // They are advanced with the walk rather than recomputed from x and y.
  float along, perp;
  float alongStep, alongStepCarry, perpStep, perpStepCarry;
  float length;
  float halfWidth;  // (width - 1) / 2
  bool stipple;
  float stipplePosition;
  float invRepeat;
  uint32_t pattern;
  bool rgba;
  float (*colors)[4];
  LineWalk walk;

  // The pattern bit of stipple pixel i, as 0 or 1.
  float bitAt(double i) const {
    // Each pattern bit lasts for repeat stipple pixels: with a repeat of 3, pixel 7 gives 2.33 and
    // so bit 2.
    const double b = std::trunc(i * invRepeat);
    // Negative, huge and NaN positions fall back to bit 0 before the cast, which would be
    // undefined for values an int64 cannot hold. The mask by 15 repeats the pattern every 16 bits.
    const int64_t k = b > 0.0 && b < 1.0e15 ? static_cast<int64_t>(b) : 0;
    return static_cast<float>((pattern >> (k & 15)) & 1u);
  }

  float coverage() const {
    const float p = std::fabs(perp);
    // Coverage is full out to halfWidth and falls linearly to zero one pixel further. A width of 3
    // has halfWidth 1, so a centre 1.5 away gets 0.5.
    float c = p <= halfWidth ? 1.0f : 1.0f + halfWidth - p;
    if (c < 0.0f) return 0.0f;
    // Each end fades over one pixel centred on its vertex: along = -0.25 scales by 0.25, and 0.5
    // or more is past the fade. On a line of length 10, along = 10.25 also scales by 0.25.
    if (along < 0.5f) {
      c *= along + 0.5f;
    } else if (along > length - 0.5f) {
      c *= length + 0.5f - along;
    }
    // Written as a negated comparison so that NaN is dropped along with zero and negative
    // coverage.
    if (!(c > 0.0f)) return 0.0f;
    if (stipple) {
      // Holding along at 0.5 or more keeps a fresh pattern's position, which starts at -0.5, from
      // going below zero. There along = 1.25 gives 0.75, so the result blends a quarter of stipple
      // pixel 0 with three quarters of pixel 1.
      const double s = static_cast<double>(stipplePosition) + (along > 0.5f ? along : 0.5f);
      const double i = std::floor(s);
      const double f = s - i;
      c *= static_cast<float>((1.0 - f) * bitAt(i) + f * bitAt(i + 1.0));
    }
    return c;
  }

  bool operator()(int32_t i, bool live) {
    bool pass = true;
    if (live) {
      const float c = coverage();
      // A pixel with no coverage fails and leaves the mask, so later stages do not touch the
      // buffers for it; its colour stays unscaled.
      pass = c > 0.0f;
      if (pass) {
        float* color = colors[i];
        if (rgba) {
          color[3] *= c;
        } else {
          color[0] = __glApplyCoverageCI(color[0], c);
        }
      }
    }
    // The distances use the same carry choice as drawLinePixels, which steps them over a finished
    // run, so a line split into runs keeps the same coverage.
    const bool carry = walk.step();
    along += carry ? alongStepCarry : alongStep;
    perp += carry ? perpStepCarry : perpStep;
    return pass;
  }
};

// The initialiser is positional, so its order has to follow the struct's fields. The stipple
// position and inverse repeat are set up only when stippling is on; otherwise they may be left
// from an earlier line, and coverage() does not read them.
Coverage coverage(RenderContext* ctx) {
  const LineState& l = ctx->lineState;
  Coverage c{l.alongDistance,
             l.perpDistance,
             l.alongStep,
             l.alongStepCarry,
             l.perpStep,
             l.perpStepCarry,
             l.lineLength,
             (ctx->line.smoothWidth - 1.0f) * 0.5f,
             (ctx->rasterKey & rasterkey::kLineStipple) != 0,
             l.stipplePosition,
             l.invStippleRepeat,
             ctx->line.stipple,
             ctx->modes.rgbaMode != 0,
             ctx->span.fragmentColors,
             LineWalk(l)};
  return c;
}

// --- Store -----------------------------------------------------------------

template <bool Masked>
uint8_t storeLine(RenderContext* ctx) {
  const SpanState& span = ctx->span;
  // The runner chooses this buffer before the stages start, which lets one store stage serve the
  // front and back passes alike.
  ColorBuffer* cb = span.currentColorBuffer;
  LineWalk walk(ctx->lineState);
  Fragment f{};
  __glLockColor(ctx);
  for (int32_t i = 0; i < span.length; ++i) {
    // The unmasked form never reads the mask words, which need not have been written when no
    // earlier stage rejected a pixel.
    if (!Masked || __glSpanAlive(span.maskWords, i)) {
      f.x = walk.x;
      f.y = walk.y;
      std::memcpy(f.color, span.fragmentColors[i], sizeof f.color);
      cb->storeFragment(cb, &f);
    }
    // Outside the condition, so that gaps in the mask still move the walk and later pixels land in
    // place.
    walk.step();
  }
  __glUnlockColor(ctx);
  return 0;
}

// --- Runners ---------------------------------------------------------------

// Runs stages [first, end) with the plain/masked protocol, starting in the
// list `masked` names. False when the pass ended (nothing left, or every
// pixel rejected, which clears the flag for the next pass); *masked tells
// which list the rest must use.
bool runStages(RenderContext* ctx, int32_t first, int32_t end, bool* masked) {
  const LinePipeline& p = ctx->linePipeline;
  for (int32_t i = first; i < end; ++i) {
    if (*masked) {
      // The two lists read a nonzero result differently: from a masked stage it means nothing is
      // left, from a plain stage that some pixel failed and the mask words now count.
      if (p.maskedStages[i](ctx)) return false;
    } else if (p.stages[i](ctx)) {
      if (ctx->span.allRejected) {
        ctx->span.allRejected = 0;
        return false;
      }
      *masked = true;
    }
  }
  return true;
}

// The colours (and mask words) the two passes of a front-and-back line share.
thread_local float savedColors[kMaxSpanLength][4];
thread_local uint32_t savedMasks[kSpanMaskWords];

template <bool Masked>
void runFrontAndBack(RenderContext* ctx) {
  SpanState& span = ctx->span;
  const LinePipeline& p = ctx->linePipeline;
  const int32_t n = span.length;
  // Index mode uses only the first colour component, so one float per pixel is enough to save and
  // restore.
  const size_t bytes = ctx->modes.rgbaMode ? sizeof savedColors[0] : sizeof(float);
  const int32_t words = __glSpanWords(n);
  for (int32_t i = 0; i < n; ++i) std::memcpy(savedColors[i], span.fragmentColors[i], bytes);
  if (Masked) std::memcpy(savedMasks, span.maskWords, static_cast<size_t>(words) * 4);

  span.currentColorBuffer = ctx->front;
  bool masked = Masked;
  runStages(ctx, p.splitIndex, p.stageCount, &masked);

  // Stages of the first pass may have changed the colours and cleared mask bits, so the back
  // buffer starts again from the saved state.
  for (int32_t i = 0; i < n; ++i) std::memcpy(span.fragmentColors[i], savedColors[i], bytes);
  if (Masked) std::memcpy(span.maskWords, savedMasks, static_cast<size_t>(words) * 4);
  span.currentColorBuffer = ctx->back;
  // The first pass may have switched to the masked list; the second has to start in the list this
  // runner was entered with.
  masked = Masked;
  runStages(ctx, p.splitIndex, p.stageCount, &masked);
}

// The next parallel row of a wide line: one pixel across the major axis.
void nextRow(LineState& l) {
  // Rows advance toward larger coordinates whichever way the line travels, which fits a set-up
  // that places the first row half the width below the line.
  if (l.yMajor) {
    ++l.startX;
  } else {
    ++l.startY;
  }
}

// Separate from savedMasks, so a row's continuation that saves its masks there cannot overwrite
// the copy that later rows need.
thread_local uint32_t wideMasks[kSpanMaskWords];

}  // namespace

extern "C" {

// Runs the lead stages once for the line, then hands over to the continuation for the list in use.
// An early return skips the continuation, so nothing after the lead stages happens.
void __glRunLineStages(RenderContext* ctx) {
  const LinePipeline& p = ctx->linePipeline;
  ctx->span.currentColorBuffer = ctx->drawBuffer;
  ctx->span.allRejected = 0;
  bool masked = false;
  for (int32_t i = 0; i < p.leadCount; ++i) {
    if (masked) {
      if (p.maskedStages[i](ctx)) return;
    } else if (p.stages[i](ctx)) {
      if (ctx->span.allRejected) return;
      masked = true;
    }
  }
  p.continuation[masked ? 1 : 0](ctx);
}

// The same protocol unrolled for a list of exactly three entries: two whose results decide the
// path and a last one whose result is ignored. The counts in the pipeline are not consulted.
void __glRunTwoLineStages(RenderContext* ctx) {
  const LinePipeline& p = ctx->linePipeline;
  ctx->span.currentColorBuffer = ctx->drawBuffer;
  ctx->span.allRejected = 0;
  if (p.stages[0](ctx)) {
    if (ctx->span.allRejected) return;
    if (p.maskedStages[1](ctx)) return;
    p.maskedStages[2](ctx);
    return;
  }
  if (p.stages[1](ctx)) {
    if (ctx->span.allRejected) return;
    p.maskedStages[2](ctx);
    return;
  }
  p.stages[2](ctx);
}

void __glRunLineStagesWide(RenderContext* ctx) {
  LineState& l = ctx->lineState;
  const LinePipeline& p = ctx->linePipeline;
  const int32_t x = l.startX, y = l.startY;
  for (int32_t row = 0; row < l.widthCount; ++row) {
    // Every row starts in the plain list, because a pixel masked out in one row says nothing about
    // its neighbour in the next.
    bool masked = false;
    if (runStages(ctx, p.leadCount, p.splitIndex, &masked)) p.bufferContinuation[masked ? 1 : 0](ctx);
    // runStages clears the flag only on its plain path, so a rejection raised by a masked stage
    // would otherwise carry over and end the next row early.
    ctx->span.allRejected = 0;
    nextRow(l);
  }
  // drawLinePixels starts its walk to the next run from these values, so leaving them on the last
  // row would shift the rest of a long line sideways.
  l.startX = x;
  l.startY = y;
}

void __glRunLineStagesWideMasked(RenderContext* ctx) {
  LineState& l = ctx->lineState;
  SpanState& span = ctx->span;
  const LinePipeline& p = ctx->linePipeline;
  const size_t bytes = static_cast<size_t>(__glSpanWords(span.length)) * 4;
  std::memcpy(wideMasks, span.maskWords, bytes);
  const int32_t x = l.startX, y = l.startY;
  for (int32_t row = 0; row < l.widthCount; ++row) {
    // Row 0 still has the masks it was entered with; later rows need them back because the
    // previous row's stages may have cleared bits.
    if (row > 0) std::memcpy(span.maskWords, wideMasks, bytes);
    bool masked = true;
    // A pass that begins masked never returns to the plain list, so the masked continuation is the
    // only choice.
    if (runStages(ctx, p.leadCount, p.splitIndex, &masked)) p.bufferContinuation[1](ctx);
    nextRow(l);
  }
  l.startX = x;
  l.startY = y;
}

void __glRunLineStagesFrontAndBack(RenderContext* ctx) { runFrontAndBack<false>(ctx); }
void __glRunLineStagesFrontAndBackMasked(RenderContext* ctx) { runFrontAndBack<true>(ctx); }

uint8_t __glStippleLine(RenderContext* ctx) {
  LineState& l = ctx->lineState;
  const uint32_t pattern = ctx->line.stipple;
  const int32_t repeat = ctx->line.stippleRepeat;
  int32_t bit = l.stippleBit, count = l.stippleRepeatCount;
  // With pattern 0x00FF and a repeat of 2, bits 0 to 7 light pixels 0 to 15 and the next 16 stay
  // dark. The counters advance on every call, so each pixel must be tested once and in order.
  auto test = [&](int32_t, bool) {
    const bool on = ((pattern >> (bit & 15)) & 1u) != 0;
    if (++count >= repeat) {
      count = 0;
      bit = (bit + 1) & 15;
    }
    return on;
  };
  const uint8_t result = plainLineTest(ctx, test);
  // Written back so that the next run of a long line, or the next segment of a strip, continues
  // the pattern where this one stopped.
  l.stippleBit = bit;
  l.stippleRepeatCount = count;
  return result;
}

uint8_t __glClipLineToWindow(RenderContext* ctx) {
  if (quickAccept(ctx)) return 0;
  ClipTest test{LineWalk(ctx->lineState), ctx->windowClipBox};
  plainLineTest(ctx, test);
  // A failed quickAccept proves that the first or last pixel is outside the box, so at least one
  // pixel was masked and the test's own result is not needed.
  return 1;
}

uint8_t __glClipLineToWindowMasked(RenderContext* ctx) {
  // Returning 0 leaves the mask words untouched, so pixels rejected earlier stay rejected.
  if (quickAccept(ctx)) return 0;
  ClipTest test{LineWalk(ctx->lineState), ctx->windowClipBox};
  return maskedLineTest(ctx, test);
}

uint8_t __glStencilTestLine(RenderContext* ctx) {
  if (stencilTablesMissing(ctx->stencilBuffer)) return rejectAll(ctx);
  StencilTest test = stencilTest(ctx);
  return plainLineTest(ctx, test);
}
uint8_t __glStencilTestLineMasked(RenderContext* ctx) {
  if (stencilTablesMissing(ctx->stencilBuffer)) return rejectAll(ctx);
  StencilTest test = stencilTest(ctx);
  return maskedLineTest(ctx, test);
}

uint8_t __glStencilPassLine(RenderContext* ctx) {
  if (stencilTablesMissing(ctx->stencilBuffer)) return rejectAll(ctx);
  StencilPass pass = stencilPass(ctx);
  // No pixel can fail, so the object is called directly and no mask words are written; returning 0
  // keeps the runner in the plain list.
  for (int32_t i = 0; i < ctx->span.length; ++i) pass(i, true);
  return 0;
}
uint8_t __glStencilPassLineMasked(RenderContext* ctx) {
  if (stencilTablesMissing(ctx->stencilBuffer)) return rejectAll(ctx);
  StencilPass pass = stencilPass(ctx);
  // Used only to visit the live pixels while walking past the dead ones. Its result is dropped
  // because this stage rejects nothing.
  maskedLineTest(ctx, pass);
  return 0;
}

uint8_t __glDepthTestLine(RenderContext* ctx) {
  DepthTest test = depthTest(ctx);
  return plainLineTest(ctx, test);
}
uint8_t __glDepthTestLineMasked(RenderContext* ctx) {
  DepthTest test = depthTest(ctx);
  return maskedLineTest(ctx, test);
}

uint8_t __glDepthStencilTestLine(RenderContext* ctx) {
  if (stencilTablesMissing(ctx->stencilBuffer)) return rejectAll(ctx);
  DepthStencilTest test = depthStencilTest(ctx);
  return plainLineTest(ctx, test);
}
uint8_t __glDepthStencilTestLineMasked(RenderContext* ctx) {
  if (stencilTablesMissing(ctx->stencilBuffer)) return rejectAll(ctx);
  DepthStencilTest test = depthStencilTest(ctx);
  return maskedLineTest(ctx, test);
}

// Coverage is applied to the fragment colours in place, so a second run over the same colours
// would fade them twice.
uint8_t __glAntiAliasLineStage(RenderContext* ctx) {
  Coverage test = coverage(ctx);
  return plainLineTest(ctx, test);
}
uint8_t __glAntiAliasLineStageMasked(RenderContext* ctx) {
  Coverage test = coverage(ctx);
  return maskedLineTest(ctx, test);
}

uint8_t __glStoreLine(RenderContext* ctx) { return storeLine<false>(ctx); }
uint8_t __glStoreLineMasked(RenderContext* ctx) { return storeLine<true>(ctx); }
}
