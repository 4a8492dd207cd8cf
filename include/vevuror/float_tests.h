// Sign and range tests made on a float's bits. Two sign tests exist because
// the commands disagree about negative zero; each caller names the one it
// means. A NaN is never a valid value of any range.
#pragma once
#include <bit>
#include <cstdint>

// Sign bit set: -0.0 counts as negative.
constexpr bool __glFloatNegativeOrMinusZero(float v) { return (std::bit_cast<uint32_t>(v) & 0x80000000u) != 0; }

// Sign bit set and not -0.0: -0.0 passes as non-negative.
constexpr bool __glFloatNegative(float v) {
  const uint32_t bits = std::bit_cast<uint32_t>(v);
  return (bits & 0x80000000u) != 0 && bits != 0x80000000u;
}

constexpr bool __glFloatIsNaN(float v) { return (std::bit_cast<uint32_t>(v) & 0x7FFFFFFFu) > 0x7F800000u; }

// +0.0 or -0.0.
constexpr bool __glFloatIsZero(float v) { return (std::bit_cast<uint32_t>(v) & 0x7FFFFFFFu) == 0; }

// Greater than zero: refuses +0.0, -0.0, every negative value and NaN.
constexpr bool __glFloatPositive(float v) {
  return static_cast<int32_t>(std::bit_cast<uint32_t>(v)) > 0 && !__glFloatIsNaN(v);
}

// Clamp to [0, 1]: a negative value (not -0.0) and NaN become 0.
constexpr float __glClampUnit(float v, float one) {
  if (__glFloatNegative(v) || __glFloatIsNaN(v)) return 0.0f;
  return v > one ? one : v;
}

// Clamp to [-1, 1]: NaN becomes 0.
constexpr float __glClampSignedUnit(float v, float one) {
  if (__glFloatIsNaN(v)) return 0.0f;
  if (v < -one) return -one;
  return v > one ? one : v;
}

// 2^bits - 1, all ones for 32 bits or more (a shift by 32 is undefined).
constexpr uint32_t __glMaskOfBits(int32_t bits) {
  if (bits <= 0) return 0;
  return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u;
}
