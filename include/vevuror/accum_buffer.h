// The accumulation buffer record: four signed 16-bit components per pixel, in
// which the colour range [0, channel maximum] maps onto [0, 32767].
#pragma once
#include <cstddef>
#include <cstdint>

#include "vevuror/drawable_records.h"

struct AccumBuffer {
  AncillaryBuffer head;  // element size 8: red, green, blue, alpha
  // 32767 / the front colour buffer's float maximum of red, green, blue,
  // alpha, and their reciprocals, which the accumulation return multiplies by.
  float scales[4];
  float oneOverScales[4];
  void (*clear)(AccumBuffer* buffer);
};
static_assert(offsetof(AccumBuffer, scales) == 60);
static_assert(sizeof(AccumBuffer) == 60 + 8 * 4 + 4);
