// The fragment-operation state the colour stores read (blend factors, logic
// operation, colour write mask, draw buffer, clear colour, the enable word)
// and the blend procedure words chosen from it. State commands write the
// state; the blend picker and the colour-buffer pickers read it.
#pragma once
#include <GL/gl.h>
#include <cstdint>

struct RenderContext;
struct ColorBuffer;
struct Fragment;

// Bits of the enable word.
constexpr uint32_t kEnableAlphaTest = 0x1;
constexpr uint32_t kEnableBlend = 0x2;

struct FragmentOpState {
  uint32_t enables;
  GLenum blendSrc;   // GL_ONE by default
  GLenum blendDst;   // GL_ZERO by default
  GLenum logicOp;    // GL_CLEAR .. GL_SET, GL_COPY by default
  GLboolean colorMask[4];  // red, green, blue, alpha
  GLenum drawBufferMode;   // GL_NONE gives an empty write mask
  float clearColor[4];     // 0 to 1
};

using BlendFragmentProc = void (*)(RenderContext* ctx, ColorBuffer* buffer, const Fragment* fragment, float* result);
// (context, source, destination or null, result)
using BlendColorProc = void (*)(RenderContext* ctx, const float* source, const float* destination, float* result);

struct BlendProcs {
  BlendFragmentProc fragment;
  BlendColorProc combine;
  BlendColorProc sourceFactor;
  BlendColorProc destinationFactor;
  BlendColorProc add;  // (context, source, addend, result): result += addend
};
static_assert(sizeof(BlendProcs) == 5 * 4);
