// Rectangle fills for the clears: whole words where the alignment allows.
#include <cstring>

#include "raster/buffer_binding.h"

namespace {

inline void put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
inline void put16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }

// The value doubled can be moved as a double without changing its bits when it
// is zero or its exponent field is an ordinary one.
bool movesAsDouble(uint32_t value) {
  const uint32_t exponent = (value >> 20) & 0x7FF;
  return value == 0 || (exponent >= 0x001 && exponent <= 0x7FC);
}

void run32(uint8_t* p, uint32_t count, uint32_t value) {
  if (movesAsDouble(value)) {
    if ((reinterpret_cast<uintptr_t>(p) & 7) != 0 && count != 0) {
      put32(p, value);
      p += 4;
      --count;
    }
    const uint64_t doubled = (static_cast<uint64_t>(value) << 32) | value;
    for (uint32_t i = count / 2; i != 0; --i, p += 8) std::memcpy(p, &doubled, 8);
    if (count & 1) put32(p, value);
    return;
  }
  for (uint32_t i = count % 8; i != 0; --i, p += 4) put32(p, value);
  for (uint32_t i = count / 8; i != 0; --i)
    for (int k = 0; k < 8; ++k, p += 4) put32(p, value);
}

}  // namespace

extern "C" {

void __glFill32(void* destination, int32_t width, int32_t rows, int32_t rowSkip, uint32_t value) {
  if (width <= 0 || rows <= 0) return;
  auto* p = static_cast<uint8_t*>(destination);
  if (rowSkip == 0) {
    run32(p, static_cast<uint32_t>(width) * static_cast<uint32_t>(rows), value);
    return;
  }
  for (int32_t y = 0; y < rows; ++y, p += width * 4 + rowSkip) run32(p, width, value);
}

void __glFill16(void* destination, int32_t width, int32_t rows, int32_t rowSkip, uint32_t value) {
  if (width <= 0 || rows <= 0) return;
  auto* p = static_cast<uint8_t*>(destination);
  const uint16_t pixel = static_cast<uint16_t>(value);
  const uint32_t doubled = static_cast<uint32_t>(pixel) * 0x10001u;
  if (rowSkip == 0) {
    uint32_t n = static_cast<uint32_t>(width) * static_cast<uint32_t>(rows);
    if ((reinterpret_cast<uintptr_t>(p) & 3) != 0) {
      put16(p, pixel);
      p += 2;
      --n;
    }
    if (n & 1) put16(p + (n - 1) * 2, pixel);
    __glFill32(p, static_cast<int32_t>(n / 2), 1, 0, doubled);
    return;
  }
  // Column-wise: a misaligned first column and an odd last column row by row,
  // the columns between as words.
  int32_t stride = width * 2 + rowSkip;
  if ((reinterpret_cast<uintptr_t>(p) & 3) != 0) {
    for (int32_t y = 0; y < rows; ++y) put16(p + y * stride, pixel);
    p += 2;
    --width;
  }
  if (width & 1) {
    for (int32_t y = 0; y < rows; ++y) put16(p + y * stride + (width - 1) * 2, pixel);
    --width;
  }
  if (width == 0) return;
  const int32_t words = width / 2;
  if ((stride & 3) == 0) {
    __glFill32(p, words, rows, stride - words * 4, doubled);
  } else {
    // Rows of odd 16-bit pitch alternate alignment; fill them one at a time.
    for (int32_t y = 0; y < rows; ++y)
      for (int32_t i = 0; i < width; ++i) put16(p + y * stride + i * 2, pixel);
  }
}

void __glFill8(void* destination, int32_t width, int32_t rows, int32_t rowSkip, uint32_t value) {
  if (width <= 0 || rows <= 0) return;
  auto* p = static_cast<uint8_t*>(destination);
  const uint8_t byte = static_cast<uint8_t>(value);
  const uint32_t word = byte * 0x01010101u;
  const int32_t stride = width + rowSkip;
  int32_t runLength = width;
  int32_t runs = rows;
  if (rowSkip == 0) {
    runLength = width * rows;
    runs = 1;
  }
  for (int32_t r = 0; r < runs; ++r) {
    uint8_t* q = p + r * stride;
    int32_t n = runLength;
    if (n < 4) {
      for (int32_t i = 0; i < n; ++i) q[i] = byte;
      continue;
    }
    // Bytes up to the first word boundary and after the last one are stored
    // singly so that the neighbours of the rectangle are never touched.
    while ((reinterpret_cast<uintptr_t>(q) & 3) != 0) {
      *q++ = byte;
      --n;
    }
    const int32_t words = n / 4;
    __glFill32(q, words, 1, 0, word);
    for (int32_t i = words * 4; i < n; ++i) q[i] = byte;
  }
}
}
