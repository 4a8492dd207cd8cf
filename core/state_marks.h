// What every state command does first and last: refuse to run between
// glBegin and glEnd, and mark what it changed for the next validation.
#pragma once
#include <climits>

#include "vevuror/render_context.h"

// True (after raising GL_INVALID_OPERATION) between glBegin and glEnd.
inline bool __glRefusedInsideBegin() {
  if (__glBeginMode != kBeginInside) return false;
  __glSetError(GL_INVALID_OPERATION);
  return true;
}

inline void __glMarkDirty(RenderContext* ctx, uint32_t general, uint32_t ancillary = 0) {
  ctx->dirtyGeneral |= general;
  ctx->dirtyAncillary |= ancillary;
  __glBeginMode = kBeginValidate;
}

// Truncation toward zero as the processor converts: values outside the
// integer range and NaN give the integer indefinite value INT_MIN.
inline int32_t __glTruncateToInt(double v) {
  if (!(v > -2147483649.0 && v < 2147483648.0)) return INT_MIN;
  return static_cast<int32_t>(v);
}

inline bool __glIsCompareFunc(GLenum func) { return func >= GL_NEVER && func <= GL_ALWAYS; }
