// The state lighting reads that the enable, current-value, matrix and
// primitive code owns, reached through one set of accessors.
#pragma once
#include <cstdint>

#include "vevuror/render_context.h"

inline bool __glLinkEnabled(const RenderContext* ctx, uint32_t bit) { return (ctx->enable.enables & bit) != 0; }
inline bool __glLightingEnabled(const RenderContext* ctx) { return __glLinkEnabled(ctx, kEnableLighting); }
inline bool __glColorMaterialEnabled(const RenderContext* ctx) { return __glLinkEnabled(ctx, kEnableColorMaterial); }
inline bool __glIndexMaterialEnabled(const RenderContext* ctx) { return __glLinkEnabled(ctx, kEnableIndexMaterial); }
inline uint32_t __glLightEnableBits(const RenderContext* ctx) { return ctx->enable.lightEnables; }

inline float* __glCurrentColor(RenderContext* ctx) { return ctx->current.currentColor; }
inline float* __glScaledColor(RenderContext* ctx) { return ctx->current.scaledColor; }
inline float* __glCurrentIndex(RenderContext* ctx) { return &ctx->current.currentIndex; }

// The top of the modelview stack, 16 floats in column-major order.
inline const float* __glModelViewMatrix(const RenderContext* ctx) { return ctx->matrixStacks.modelViewTop->matrix.m; }

// Completes the vertices already given in the open primitive with the state
// in force before a material or colour-material change.
inline void __glCompletePendingBeforeMaterialChange(RenderContext* ctx) {
  if (__glBeginMode == kBeginInside && ctx->derived.pendingNeeds != 0 && ctx->completePendingVertices != nullptr) {
    ctx->completePendingVertices(ctx);
  }
}
