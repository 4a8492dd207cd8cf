// Small numeric helpers shared by the lighting files: float bit tests, safe
// truncation, colour conversions in the context's channel scales, and the
// vector operations lighting does per vertex.
#pragma once
#include "vevuror/color_constants.h"
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>

#include "vevuror/render_context.h"

namespace lighting {

inline uint32_t bits(float v) { return std::bit_cast<uint32_t>(v); }
// +0.0 or -0.0.
inline bool isZero(float v) { return (bits(v) & 0x7FFFFFFFu) == 0; }
// Sign bit set and not -0.0.
inline bool isNegative(float v) { return (bits(v) & 0x80000000u) != 0 && bits(v) != 0x80000000u; }
// Bit pattern zero or negative as a signed integer: +0, -0 and every negative.
inline bool notPositiveBits(float v) { return static_cast<int32_t>(bits(v)) <= 0; }

// Truncation toward zero as the processor converts: out of range and NaN give
// the integer indefinite value instead of undefined behaviour.
inline int32_t truncate(double v) {
  if (!(v > -2147483649.0 && v < 2147483648.0)) return INT_MIN;
  return static_cast<int32_t>(v);
}

// 2^bits - 1, all ones from 32 bits on.
inline uint32_t maskOfBits(int32_t n) {
  if (n <= 0) return 0;
  return n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1u;
}

// The context's reciprocal of the 32-bit colour maximum.
inline float uintReciprocal() { return color::kUintReciprocal; }
constexpr double kUintColorMax = 4294964992.0;

inline void scaleColor(const RenderContext* ctx, float* out, const float* in) {
  for (int i = 0; i < 4; ++i) out[i] = in[i] * ctx->colorScales[i];
}
inline float clampTo(float v, float top) {
  if (notPositiveBits(v) || std::isnan(v)) return 0.0f;
  return v > top ? top : v;
}
inline void scaleClampColor(const RenderContext* ctx, float* out, const float* in) {
  for (int i = 0; i < 4; ++i) out[i] = clampTo(in[i] * ctx->colorScales[i], ctx->colorScales[i]);
}
inline float fromInt(GLint c) { return static_cast<float>((2.0 * c + 1.0) * uintReciprocal()); }
inline void scaleIntColor(const RenderContext* ctx, float* out, const GLint* in) {
  for (int i = 0; i < 4; ++i) out[i] = fromInt(in[i]) * ctx->colorScales[i];
}
inline void scaleClampIntColor(const RenderContext* ctx, float* out, const GLint* in) {
  for (int i = 0; i < 4; ++i) out[i] = clampTo(fromInt(in[i]) * ctx->colorScales[i], ctx->colorScales[i]);
}
inline void reciprocalScales(const RenderContext* ctx, float* out) {
  const ColorBuffer& f = ctx->frontBuffer;
  out[0] = f.oneOverRed;
  out[1] = f.oneOverGreen;
  out[2] = f.oneOverBlue;
  out[3] = f.oneOverAlpha;
}
inline void unscaleColor(const RenderContext* ctx, float* out, const float* in) {
  float r[4];
  reciprocalScales(ctx, r);
  for (int i = 0; i < 4; ++i) out[i] = in[i] * r[i];
}
// The colour rule of the integer queries.
inline GLint colorToInt(float v) { return static_cast<GLint>(std::floor(v * kUintColorMax * 0.5)); }
// Rounded float to integer: half away from zero, the sum narrowed to float.
inline GLint roundToInt(float v) {
  const float sum = (bits(v) & 0x80000000u) == 0 || bits(v) == 0x80000000u ? v + 0.5f : v - 0.5f;
  return truncate(sum);
}

inline double dot3(const float* a, const float* b) {
  return static_cast<double>(a[0]) * b[0] + static_cast<double>(a[1]) * b[1] + static_cast<double>(a[2]) * b[2];
}

// Unit vector: zero for a non-positive squared length, the vector itself when
// it is already of length 1.0 in single precision.
inline void normalize3(float* out, const float* in) {
  const float len2 = static_cast<float>(dot3(in, in));
  if (!(len2 > 0.0f)) {
    out[0] = out[1] = out[2] = 0.0f;
    return;
  }
  if (len2 == 1.0f) {
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
    return;
  }
  const double k = 1.0 / std::sqrt(static_cast<double>(len2));
  for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(in[i] * k);
}

// out = m p for a column-major 4x4 matrix.
inline void transformPoint4(float* out, const float* p, const float* m) {
  float r[4];
  for (int i = 0; i < 4; ++i) r[i] = m[i] * p[0] + m[4 + i] * p[1] + m[8 + i] * p[2] + m[12 + i] * p[3];
  for (int i = 0; i < 4; ++i) out[i] = r[i];
}
// out = the upper 3x3 of m times v: how a direction moves with the modelview.
inline void transformDirection3(float* out, const float* v, const float* m) {
  float r[3];
  for (int i = 0; i < 3; ++i) r[i] = m[i] * v[0] + m[4 + i] * v[1] + m[8 + i] * v[2];
  for (int i = 0; i < 3; ++i) out[i] = r[i];
}

}  // namespace lighting
