// The line stages and the runners that carry a line's pixels through them.
// A line is processed as one span of LineState.pixelCount fragments; the
// stages that address buffers or test positions follow the line's pixel walk.
#pragma once
#include "vevuror/render_context.h"

extern "C" {
// Line span procedures.
void __glRunLineStages(RenderContext* ctx);
void __glRunTwoLineStages(RenderContext* ctx);
// Continuations.
void __glRunLineStagesWide(RenderContext* ctx);
void __glRunLineStagesWideMasked(RenderContext* ctx);
void __glRunLineStagesFrontAndBack(RenderContext* ctx);
void __glRunLineStagesFrontAndBackMasked(RenderContext* ctx);

uint8_t __glStippleLine(RenderContext* ctx);
uint8_t __glClipLineToWindow(RenderContext* ctx);
uint8_t __glClipLineToWindowMasked(RenderContext* ctx);
uint8_t __glStencilTestLine(RenderContext* ctx);
uint8_t __glStencilTestLineMasked(RenderContext* ctx);
uint8_t __glStencilPassLine(RenderContext* ctx);
uint8_t __glStencilPassLineMasked(RenderContext* ctx);
uint8_t __glDepthTestLine(RenderContext* ctx);
uint8_t __glDepthTestLineMasked(RenderContext* ctx);
uint8_t __glDepthStencilTestLine(RenderContext* ctx);
uint8_t __glDepthStencilTestLineMasked(RenderContext* ctx);
uint8_t __glAntiAliasLineStage(RenderContext* ctx);
uint8_t __glAntiAliasLineStageMasked(RenderContext* ctx);
uint8_t __glStoreLine(RenderContext* ctx);
uint8_t __glStoreLineMasked(RenderContext* ctx);
}

// One line's pixel walk: the position and the minor fraction, stepped as
// every line stage steps them. The stages walk copies; LineState keeps the
// line's start.
struct LineWalk {
  int32_t x, y;
  uint32_t frac;
  uint32_t fracStep;
  int32_t stepX, stepXCarry, stepY, stepYCarry;

  explicit LineWalk(const LineState& l)
      : x(l.startX),
        y(l.startY),
        frac(static_cast<uint32_t>(l.minorFrac)),
        fracStep(static_cast<uint32_t>(l.minorFracStep)),
        stepX(l.stepX),
        stepXCarry(l.stepXCarry),
        stepY(l.stepY),
        stepYCarry(l.stepYCarry) {}

  // To the next pixel; true when the minor fraction carried (or borrowed).
  bool step() {
    const uint32_t sum = frac + fracStep;
    const bool carry = (sum & 0x80000000u) != 0;
    frac = sum & 0x7FFFFFFFu;
    if (carry) {
      x = static_cast<int32_t>(static_cast<uint32_t>(x) + static_cast<uint32_t>(stepXCarry));
      y = static_cast<int32_t>(static_cast<uint32_t>(y) + static_cast<uint32_t>(stepYCarry));
    } else {
      x = static_cast<int32_t>(static_cast<uint32_t>(x) + static_cast<uint32_t>(stepX));
      y = static_cast<int32_t>(static_cast<uint32_t>(y) + static_cast<uint32_t>(stepY));
    }
    return carry;
  }
  // Back to the previous pixel: the inverse of step().
  bool unstep() {
    const uint32_t before = frac - fracStep;
    const bool carried = (before & 0x80000000u) != 0;
    frac = before & 0x7FFFFFFFu;
    if (carried) {
      x = static_cast<int32_t>(static_cast<uint32_t>(x) - static_cast<uint32_t>(stepXCarry));
      y = static_cast<int32_t>(static_cast<uint32_t>(y) - static_cast<uint32_t>(stepYCarry));
    } else {
      x = static_cast<int32_t>(static_cast<uint32_t>(x) - static_cast<uint32_t>(stepX));
      y = static_cast<int32_t>(static_cast<uint32_t>(y) - static_cast<uint32_t>(stepY));
    }
    return carried;
  }
};

// A buffer address that follows a line's pixel walk: the address of the
// first pixel and the byte steps without and with a carry. The arithmetic is
// modular, so that stepping past pixels the stages never touch (those outside
// the buffer are masked) is well defined.
struct LineAddress {
  uintptr_t address;
  uint32_t step;
  uint32_t stepCarry;

  LineAddress(const RenderContext* ctx, const AncillaryBuffer& b, const LineState& l) {
    const int64_t row = static_cast<int64_t>(l.startY) - ctx->limits.windowBiasY;
    const int64_t column = static_cast<int64_t>(l.startX) - ctx->limits.windowBiasX;
    const int64_t e = b.elementSize;
    const int64_t p = b.pixelsPerRow;
    address = reinterpret_cast<uintptr_t>(b.base) + static_cast<uintptr_t>((row * p + column) * e);
    step = static_cast<uint32_t>((static_cast<int64_t>(l.stepX) + p * l.stepY) * e);
    stepCarry = static_cast<uint32_t>((static_cast<int64_t>(l.stepXCarry) + p * l.stepYCarry) * e);
  }
  uint8_t* get() const { return reinterpret_cast<uint8_t*>(address); }
  void advance(bool carry) { address += carry ? stepCarry : step; }
};
