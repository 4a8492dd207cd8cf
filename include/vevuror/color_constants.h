// The colour-conversion constants, bit for bit: the maxima of unsigned byte,
// short and int and their reciprocals. The int maximum is the largest single
// below 2^32 that converts back without overflow; its reciprocal lies five
// units above 1/4294967295, so 0xFFFFFFFF converts to just above 1.0.
#pragma once
#include <bit>
#include <cstdint>

namespace color {
inline constexpr float kUbyteMax = 255.0f;
inline constexpr float kUbyteReciprocal = std::bit_cast<float>(0x3B808081u);   // 1/255
inline constexpr float kUshortMax = 65535.0f;
inline constexpr float kUshortReciprocal = std::bit_cast<float>(0x37800080u);  // 1/65535
inline constexpr float kUintMax = std::bit_cast<float>(0x4F7FFFF7u);
inline constexpr float kUintReciprocal = std::bit_cast<float>(0x2F800005u);
}  // namespace color
