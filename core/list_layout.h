// How a recorded command's values lie in its op: each in its own width,
// doubles first (so that they sit on the 8-byte boundary of the arguments),
// packed without gaps, the total rounded up to a multiple of 4.
#pragma once
#include <GL/gl.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace list_layout {

constexpr uint64_t roundUp4(uint64_t bytes) { return (bytes + 3) & ~uint64_t{3}; }

template <typename... A>
struct ValueLayout {
  static constexpr size_t kCount = sizeof...(A);
  static constexpr std::array<uint32_t, kCount> kSizes = {static_cast<uint32_t>(sizeof(A))...};
  static constexpr std::array<bool, kCount> kDouble = {std::is_same_v<A, GLdouble>...};
  static constexpr std::array<uint32_t, kCount> offsets = [] {
    std::array<uint32_t, kCount> at{};
    uint32_t next = 0;
    for (size_t i = 0; i < kCount; ++i)
      if (kDouble[i]) {
        at[i] = next;
        next += kSizes[i];
      }
    for (size_t i = 0; i < kCount; ++i)
      if (!kDouble[i]) {
        at[i] = next;
        next += kSizes[i];
      }
    return at;
  }();
  static constexpr uint32_t bytes = [] {
    uint64_t sum = 0;
    for (uint32_t size : kSizes) sum += size;
    return static_cast<uint32_t>(roundUp4(sum));
  }();
  static constexpr bool align8 = [] {
    for (bool d : kDouble)
      if (d) return true;
    return false;
  }();
};

template <typename T>
T load(const uint8_t* at) {
  T value;
  std::memcpy(&value, at, sizeof(T));
  return value;
}

}  // namespace list_layout
