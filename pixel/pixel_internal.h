// What the pixel sources share: the conversion constants, the conversions of
// caller floats to integers that are defined for every input, the channel
// maxima, and the pixel-state change mark.
#pragma once
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "vevuror/color_constants.h"
#include "vevuror/pixel_span.h"
#include "vevuror/render_context.h"

namespace pixel {

inline constexpr float kUbyteReciprocal = color::kUbyteReciprocal;
inline constexpr float kUshortReciprocal = color::kUshortReciprocal;
inline constexpr float kUintReciprocal = color::kUintReciprocal;
inline constexpr float kUintScale = color::kUintMax;

inline constexpr std::array<float, 256> kUbyteToFloat = [] {
  std::array<float, 256> t{};
  for (int c = 0; c < 256; ++c) t[c] = static_cast<float>(c) * kUbyteReciprocal;
  return t;
}();

// Elements per row as stored in memory: fixed by the layout, whatever
// component count later stages give the row (a packed type's one element per
// pixel included).
inline int32_t storedElements(const PixelImageLayout& l, int32_t width) {
  const int32_t perGroup = l.elementBytes > 0 ? l.groupBytes / l.elementBytes : 0;
  return width * perGroup;
}

constexpr uint32_t kDirtyPixel = 0x10;

inline void markPixelStateChanged(RenderContext* ctx) {
  ctx->dirtyGeneral |= kDirtyPixel;
  __glBeginMode = kBeginValidate;
}

inline bool insideBegin() {
  if (__glBeginMode != kBeginInside) return false;
  __glSetError(GL_INVALID_OPERATION);
  return true;
}

// Conversions of floats that may be NaN or of any magnitude: NaN gives 0,
// other values are limited in floating point before they are converted.
inline int64_t truncToInt64(double v) {
  if (v != v) return 0;
  if (v >= 9223372036854775807.0) return INT64_MAX;
  if (v <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<int64_t>(v);
}
inline int32_t truncToInt32(double v) {
  if (v != v) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}
// Nearest integer, halves away from zero, limited to int32 keeping the sign.
inline int32_t roundToInt32(double v) { return truncToInt32(v > 0 ? v + 0.5 : v - 0.5); }
// An index value taken modulo 2^32 (truncated toward zero first).
inline uint32_t indexModulo32(double v) {
  if (v != v) return 0;
  // A double this large is a multiple of 2^32.
  if (v >= 9223372036854775807.0 || v <= -9223372036854775808.0) return 0;
  return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(v)));
}
// A map index limited to 0 .. size - 1.
inline int32_t mapIndex(double v, int32_t size) {
  if (v != v || v <= 0.0 || size <= 1) return 0;
  if (v >= static_cast<double>(size - 1)) return size - 1;
  return static_cast<int32_t>(v);
}

inline bool signBitSet(float v) { return std::signbit(v); }
inline bool negativeNonZero(float v) { return std::signbit(v) && v != 0.0f; }

// The channel maxima the working values are scaled by.
struct Maxima {
  float r, g, b, a;
};
inline Maxima channelMaxima(const RenderContext* ctx) {
  const ColorBuffer& f = ctx->frontBuffer;
  return {f.redMaxf, f.greenMaxf, f.blueMaxf, f.alphaMaxf};
}
inline Maxima channelReciprocals(const RenderContext* ctx) {
  const ColorBuffer& f = ctx->frontBuffer;
  return {f.oneOverRed, f.oneOverGreen, f.oneOverBlue, f.oneOverAlpha};
}

// (1 << bits) - 1, all ones for 32 bits or more.
inline uint32_t maskOfBits(int32_t bits) {
  if (bits <= 0) return 0;
  return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
}
inline uint32_t indexMask(const RenderContext* ctx) { return maskOfBits(ctx->modes.colorBits); }

// A map entry by an index masked with size - 1; an empty map reads 0.
inline int32_t intMapEntry(const PixelMap& map, uint32_t n) {
  if (map.size <= 0 || map.values == nullptr) return 0;
  return static_cast<const int32_t*>(map.values)[n & static_cast<uint32_t>(map.size - 1)];
}
inline float floatMapEntryMasked(const PixelMap& map, uint32_t n) {
  if (map.size <= 0 || map.values == nullptr) return 0.0f;
  return static_cast<const float*>(map.values)[n & static_cast<uint32_t>(map.size - 1)];
}
inline float floatMapEntry(const PixelMap& map, int32_t i) {
  if (map.size <= 0 || map.values == nullptr) return 0.0f;
  return static_cast<const float*>(map.values)[i];
}

// Unaligned element access.
template <typename T>
inline T load(const void* p) {
  T v;
  std::memcpy(&v, p, sizeof(T));
  return v;
}
template <typename T>
inline void store(void* p, T v) {
  std::memcpy(p, &v, sizeof(T));
}

// The raster position the pixel commands start from.
inline const VertexRecord& rasterPosition(const RenderContext* ctx) { return ctx->current.rasterPos; }

}  // namespace pixel
