// Tables every colour store shares: the 4x4 dither matrix, the rounding
// offsets a dithered store adds, and the sixteen logic operations.
#pragma once
#include <cstdint>

namespace store {

// Constant data and one-line bit functions for turning a colour into a stored pixel. The dither
// offsets are computed from the matrix at compile time, the logic operations are picked by index
// from a table of function pointers, and nothing here keeps mutable state.
inline constexpr uint8_t kDitherMatrix[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// The rounding offsets of a dithered store, (2B + 1) / 32.
struct DitherOffsets {
  float v[4][4];
  // Entry 0 gives 1/32, 8 gives 17/32 and 15 gives 31/32, so an offset lies strictly between 0 and
  // 1 and the sixteen average 1/2, the same as plain rounding.
  constexpr DitherOffsets() : v{} {
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) v[y][x] = (2.0f * kDitherMatrix[y][x] + 1.0f) / 32.0f;
  }
};
inline constexpr DitherOffsets kDitherOffsets;

using LogicOpProc = uint32_t (*)(uint32_t s, uint32_t d);

inline uint32_t opClear(uint32_t, uint32_t) { return 0; }
inline uint32_t opAnd(uint32_t s, uint32_t d) { return s & d; }
inline uint32_t opAndReverse(uint32_t s, uint32_t d) { return s & ~d; }
inline uint32_t opCopy(uint32_t s, uint32_t) { return s; }
// Complements work on the full 32 bits, so for a narrower pixel they also set bits above it.
inline uint32_t opAndInverted(uint32_t s, uint32_t d) { return ~s & d; }
inline uint32_t opNoop(uint32_t, uint32_t d) { return d; }
inline uint32_t opXor(uint32_t s, uint32_t d) { return s ^ d; }
inline uint32_t opOr(uint32_t s, uint32_t d) { return s | d; }
inline uint32_t opNor(uint32_t s, uint32_t d) { return ~(s | d); }
inline uint32_t opEquiv(uint32_t s, uint32_t d) { return ~(s ^ d); }
inline uint32_t opInvert(uint32_t, uint32_t d) { return ~d; }
inline uint32_t opOrReverse(uint32_t s, uint32_t d) { return s | ~d; }
inline uint32_t opCopyInverted(uint32_t s, uint32_t) { return ~s; }
inline uint32_t opOrInverted(uint32_t s, uint32_t d) { return ~s | d; }
inline uint32_t opNand(uint32_t s, uint32_t d) { return ~(s & d); }
inline uint32_t opSet(uint32_t, uint32_t) { return 0xFFFFFFFFu; }

// Indexed by the logic operation minus GL_CLEAR.
inline constexpr LogicOpProc kLogicOps[16] = {opClear, opAnd,    opAndReverse, opCopy,         opAndInverted, opNoop,
                                              opXor,   opOr,     opNor,        opEquiv,        opInvert,      opOrReverse,
                                              opCopyInverted, opOrInverted, opNand, opSet};

// Four bytes are a separate case because shifting a 32-bit value by 32 is undefined. Two bytes
// give (1 << 16) - 1 = 0xFFFF.
constexpr uint32_t pixelMask(int bytes) { return bytes == 4 ? 0xFFFFFFFFu : (1u << (bytes * 8)) - 1; }

}  // namespace store
