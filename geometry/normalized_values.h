// The normalised conversions of glColor and glNormal3: integer components to
// floats in [-1, 1] or [0, 1] with the context's single-precision constants.
#pragma once
#include <GL/gl.h>
#include <bit>
#include <cstdint>

#include "vevuror/render_context.h"

namespace normalized {

// Indexes of the context's conversion constants.
constexpr int kByteReciprocal = 1;
constexpr int kShortReciprocal = 3;
constexpr int kIntMaximum = 4;
constexpr int kIntReciprocal = 5;

inline float fromByte(const RenderContext* ctx, GLbyte c) {
  return (2.0f * static_cast<float>(c) + 1.0f) * ctx->colorConstants[kByteReciprocal];
}
inline float fromUbyte(const RenderContext* ctx, GLubyte c) { return ctx->ubyteToFloat[c]; }
inline float fromShort(const RenderContext* ctx, GLshort c) {
  return (2.0f * static_cast<float>(c) + 1.0f) * ctx->colorConstants[kShortReciprocal];
}
inline float fromUshort(const RenderContext* ctx, GLushort c) {
  return static_cast<float>(c) * ctx->colorConstants[kShortReciprocal];
}
// The products need more than a double's mantissa; extended precision holds
// them exactly, so the result is rounded once.
inline float fromInt(const RenderContext* ctx, GLint c) {
  const long double twice = static_cast<long double>(c) * 2.0L + 1.0L;
  return static_cast<float>(twice * static_cast<long double>(ctx->colorConstants[kIntReciprocal]));
}
inline float fromUint(const RenderContext* ctx, GLuint c) {
  return static_cast<float>(static_cast<long double>(c) * static_cast<long double>(ctx->colorConstants[kIntReciprocal]));
}
inline float fromFloat(const RenderContext*, GLfloat c) { return c; }
inline float fromDouble(const RenderContext*, GLdouble c) { return static_cast<float>(c); }

inline uint32_t bitsOf(float v) { return std::bit_cast<uint32_t>(v); }
// Bit pattern zero or negative as a signed integer: +0, -0 and every negative.
inline bool notPositive(float v) { return static_cast<int32_t>(bitsOf(v)) <= 0; }

}  // namespace normalized
