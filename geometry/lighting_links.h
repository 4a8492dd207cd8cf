// The one place where lighting reaches state that the enable, current-value,
// matrix, vertex and primitive code owns. Every such read or call goes through
// an accessor here, so that joining that code changes this file alone.
#pragma once
#include <cstdint>

#include "vevuror/render_context.h"

// A vertex in processing, with the fields lighting and fog read and write.
struct VertexRecord {
  float obj[4];
  float normal[4];  // eye-space normal x, y, z and the plane term
  float clip[4];
  uint32_t clipCode;
  uint32_t has;
  void (*complete)(RenderContext* ctx, VertexRecord* vertex, uint32_t needs);
  float* color;
  float window[3];
  float invW;
  float eye[4];
  float texture[4];
  float rhoQ;
  uint8_t edgeFlag;
  float fog;
  float front[4];  // framebuffer units; the colour index in the first float
  float back[4];
};

inline bool __glLinkEnabled(const RenderContext* ctx, uint32_t bit) { return (ctx->links.enables & bit) != 0; }
inline bool __glLightingEnabled(const RenderContext* ctx) { return __glLinkEnabled(ctx, kLinkEnableLighting); }
inline bool __glColorMaterialEnabled(const RenderContext* ctx) {
  return __glLinkEnabled(ctx, kLinkEnableColorMaterial);
}
inline bool __glIndexMaterialEnabled(const RenderContext* ctx) {
  return __glLinkEnabled(ctx, kLinkEnableIndexMaterial);
}
inline uint32_t __glLightEnableBits(const RenderContext* ctx) { return ctx->links.lightEnables; }

inline float* __glCurrentColor(RenderContext* ctx) { return ctx->links.currentColor; }
inline float* __glScaledColor(RenderContext* ctx) { return ctx->links.scaledColor; }
inline float* __glCurrentIndex(RenderContext* ctx) { return &ctx->links.currentIndex; }

// The top of the modelview stack, 16 floats in column-major order.
inline const float* __glModelViewMatrix(const RenderContext* ctx) { return ctx->links.modelView; }

// Completes the vertices already given in the open primitive with the state
// in force before a material or colour-material change.
inline void __glCompletePendingVertices(RenderContext* ctx) {
  if (__glBeginMode == kBeginInside && ctx->links.pendingNeeds != 0 && ctx->links.completePending != nullptr) {
    ctx->links.completePending(ctx);
  }
}
