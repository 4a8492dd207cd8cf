// The generic span data the rasterisers hand to the span stages. Field order
// is fixed: generated code addresses it by offsetof.
#pragma once
#include <cstdint>

struct ColorBuffer;

struct SpanState {
  int32_t x;       // biased window x of the first fragment
  int32_t y;       // biased row, in the buffer's row order
  int32_t length;  // 1 .. 2048 fragments
  float (*fragmentColors)[4];  // r, g, b, a per fragment, framebuffer units
  uint32_t* maskWords;         // bit 31 of word 0 is the first fragment; 1 = alive
  uint8_t allRejected;
  ColorBuffer* currentColorBuffer;  // what the span store writes
};
