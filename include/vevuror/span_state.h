// The generic span data the rasterisers hand to the span stages, and the span
// pipeline state. Field order is fixed: generated code addresses it by
// offsetof.
#pragma once
#include <cstdint>

struct ColorBuffer;
struct Fragment;
struct RenderContext;

constexpr int kMaxSpanLength = 2048;
constexpr int kSpanMaskWords = kMaxSpanLength / 32;
constexpr int kMaxSpanStages = 15;

struct SpanState {
  int32_t x;  // biased window x of the first fragment
  int32_t y;  // biased row, in the buffer's row order
  uint32_t z;  // depth of the first fragment, before the buffer's shift and frame bias
  float color[4];    // first fragment, framebuffer units; colour index in [0]
  float texture[4];  // s, t, q and rho * q of the first fragment
  float fog;         // fog factor, or eye z with the GL_NICEST fog hint
  int32_t length;    // 1 .. 2048 fragments
  float colorRowStep[4];
  float colorRowStepCarry[4];
  float colorStepX[4];
  float colorGradientY[4];
  int32_t zRowStep;
  int32_t zRowStepCarry;
  int32_t zStepX;
  int32_t zStep32;  // zStepX * 32: depth change over one group of 32 fragments
  float zGradientYf;
  float zStepXf;
  float textureRowStep[4];
  float textureRowStepCarry[4];
  float textureStepX[4];
  float textureGradientY[4];
  float fogRowStep;
  float fogRowStepCarry;
  float fogGradientY;
  float fogStepX;
  uint8_t* depthAddress;
  int32_t depthRowStepCarry;
  int32_t depthRowStep;
  uint8_t* stencilAddress;
  int32_t stencilRowStepCarry;
  int32_t stencilRowStep;
  float (*fragmentColors)[4];  // kMaxSpanLength entries
  uint32_t* maskWords;         // bit 31 of word 0 is the first fragment; 1 = alive
  uint8_t allRejected;
  ColorBuffer* currentColorBuffer;  // what the span store writes
  float offsetZ;
  uint32_t offsetClampStart;
  uint32_t offsetClampEnd;
  float offsetLeaveDistance;
  float offsetRangeDistance;
  float offsetLeaveRowStepCarry;
  float offsetLeaveRowStep;
};

// A span stage: plain form true = it wrote every mask word; masked form true
// = no fragment is left.
using SpanStage = uint8_t (*)(RenderContext* ctx);

struct SpanPipeline {
  SpanStage stages[kMaxSpanStages];
  SpanStage maskedStages[kMaxSpanStages];
  int32_t stageCount;
  int32_t splitIndex;  // leading stages run once when drawing into both buffers
  void (*spanProc)(RenderContext* ctx);
  uint32_t stipple[32];  // converted polygon stipple, column 0 in bit 31
};

// A single-fragment store and a colour store: (draw ColorBuffer, fragment).
using FragmentStoreProc = void (*)(ColorBuffer* buffer, const Fragment* fragment);

// The texture procedure: replaces one fragment's colour entry by the textured
// colour at (s, t) with level-of-detail value rho.
using TextureProc = void (*)(RenderContext* ctx, float* color, float s, float t, float rho);

// Stages the span picker places but other subsystems provide: fog, and the
// specialised texture stages. Empty fog words leave fog out of the lists.
struct SpanStageSources {
  SpanStage fog[2];          // stepped fog: plain, masked
  SpanStage fogPerPixel[2];  // fog per fragment with the GL_NICEST hint
  // Replaces the generic texture pair by a specialised one when the current
  // texture has one; null keeps the generic pair.
  void (*pickTextureStages)(RenderContext* ctx, SpanStage* plain, SpanStage* masked);
};
