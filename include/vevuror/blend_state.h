// The blend procedure words the blend picker chooses from the fragment
// operation state.
#pragma once
#include <GL/gl.h>
#include <cstdint>

#include "vevuror/gl_state.h"

struct RenderContext;
struct ColorBuffer;
struct Fragment;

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
