// The bit fields of the packed pixel types, first component first; unpacking
// and packing read the same table so the two can never disagree.
#pragma once
#include <array>
#include <cstdint>
#include <iterator>

struct PackedField {
  int shift;
  uint32_t bits;
};

namespace packed {
inline constexpr PackedField kUbyte332[] = {{5, 3}, {2, 3}, {0, 2}};
inline constexpr PackedField kUshort4444[] = {{12, 4}, {8, 4}, {4, 4}, {0, 4}};
inline constexpr PackedField kUshort5551[] = {{11, 5}, {6, 5}, {1, 5}, {0, 1}};
inline constexpr PackedField kUint8888[] = {{24, 8}, {16, 8}, {8, 8}, {0, 8}};
inline constexpr PackedField kUint1010102[] = {{22, 10}, {12, 10}, {2, 10}, {0, 2}};
inline constexpr PackedField kUshort1555[] = {{10, 5}, {5, 5}, {0, 5}, {15, 1}};
inline constexpr PackedField kUshort565[] = {{11, 5}, {5, 6}, {0, 5}};

// A layout's fields turned into the form a stage works with, at compile time.
template <const auto& Layout, typename Out, typename Make>
constexpr std::array<Out, std::size(Layout)> convert(Make make) {
  std::array<Out, std::size(Layout)> out{};
  for (size_t i = 0; i < std::size(Layout); ++i) out[i] = make(Layout[i].shift, Layout[i].bits);
  return out;
}
}  // namespace packed
