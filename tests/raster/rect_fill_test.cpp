// The rectangle fills write exactly the rectangle, whatever the alignment,
// width and row skip, and leave every neighbouring byte alone.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "raster/buffer_binding.h"

namespace {

struct FillCase {
  int elementBytes;  // 1, 2 or 4
  int offset;        // bytes from an 8-byte aligned address
  int width;         // elements
  int rows;
  int rowSkip;       // bytes
  uint32_t value;
};

class RectFill : public ::testing::TestWithParam<FillCase> {};

TEST_P(RectFill, WritesExactlyTheRectangle) {
  const FillCase c = GetParam();
  alignas(8) uint8_t memory[1024];
  std::memset(memory, 0xEE, sizeof memory);
  std::vector<uint8_t> expected(memory, memory + sizeof memory);
  uint8_t* start = memory + 64 + c.offset;
  const int stride = c.width * c.elementBytes + c.rowSkip;
  for (int y = 0; y < c.rows; ++y)
    for (int x = 0; x < c.width; ++x)
      std::memcpy(expected.data() + (start - memory) + y * stride + x * c.elementBytes, &c.value, c.elementBytes);

  switch (c.elementBytes) {
    case 1: __glFill8(start, c.width, c.rows, c.rowSkip, c.value); break;
    case 2: __glFill16(start, c.width, c.rows, c.rowSkip, c.value); break;
    default: __glFill32(start, c.width, c.rows, c.rowSkip, c.value); break;
  }
  EXPECT_EQ(0, std::memcmp(memory, expected.data(), sizeof memory));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RectFill,
    ::testing::Values(
        // 8-bit: fewer than 4 bytes, a misaligned 6-byte run, long runs, rows.
        FillCase{1, 0, 3, 1, 0, 0x7B}, FillCase{1, 1, 6, 1, 0, 0x7B}, FillCase{1, 3, 37, 1, 0, 0xC4},
        FillCase{1, 1, 3, 5, 9, 0x11}, FillCase{1, 2, 13, 4, 7, 0x99}, FillCase{1, 0, 8, 3, 0, 0x42},
        // 16-bit: odd counts, misaligned starts, odd and even row pitches.
        FillCase{2, 0, 1, 1, 0, 0xF81F}, FillCase{2, 2, 5, 1, 0, 0x1234}, FillCase{2, 2, 7, 3, 6, 0xABCD},
        FillCase{2, 0, 6, 4, 2, 0x07E0}, FillCase{2, 2, 1, 6, 10, 0xFFFF}, FillCase{2, 0, 4, 3, 0, 0x8001},
        // 32-bit: both store strategies (ordinary, NaN-like and infinity-like
        // patterns), misaligned starts, odd counts, rows.
        FillCase{4, 0, 9, 1, 0, 0x00000000}, FillCase{4, 4, 9, 1, 0, 0x3F80FF00},
        FillCase{4, 4, 17, 1, 0, 0x7FF00001}, FillCase{4, 0, 5, 3, 12, 0xFFFFFFFF},
        FillCase{4, 4, 3, 4, 4, 0x7FFFFFFF}, FillCase{4, 0, 2, 5, 8, 0x80100000}));

TEST(RectFill, EmptyRectangleWritesNothing) {
  uint8_t memory[16];
  std::memset(memory, 0xEE, sizeof memory);
  __glFill8(memory, 0, 3, 0, 0);
  __glFill16(memory, 4, 0, 0, 0);
  __glFill32(memory, -1, 2, 0, 0);
  for (uint8_t b : memory) EXPECT_EQ(0xEE, b);
}

}  // namespace
