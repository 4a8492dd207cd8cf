// glPixelMap and glGetPixelMap.
#include <algorithm>

#include "pixel/pixel_commands.h"
#include "pixel/pixel_internal.h"

using namespace pixel;

namespace {

// Checks, converts and stores the pixel maps, and copies them back out in the caller's type.
// GL_PIXEL_MAP_I_TO_I and GL_PIXEL_MAP_S_TO_S hold int32_t entries and the other maps hold floats,
// so each access must choose the element type by map name. The entry points differ only in the
// conversions they hand to loadPixelMap and readPixelMap. A load replaces the whole array and
// marks the pixel state changed; a read changes no map.
bool isIntegerMap(GLenum map) { return map == GL_PIXEL_MAP_I_TO_I || map == GL_PIXEL_MAP_S_TO_S; }
bool isColorToColorMap(GLenum map) { return map >= GL_PIXEL_MAP_R_TO_R && map <= GL_PIXEL_MAP_A_TO_A; }
// Also the bounds check for indexing pixel.maps, so it must come before the subtraction of
// kFirstPixelMap.
bool isMapName(GLenum map) { return map >= kFirstPixelMap && map <= kLastPixelMap; }

float clampUnit(float v) {
  if (!(v > 0.0f)) return 0.0f;  // negative, zero and NaN
  return v > 1.0f ? 1.0f : v;
}

// Integer entries round to nearest, halves away from zero: 2.5 gives 3 and -2.5 gives -3.
struct FromFloat {
  static int32_t integer(GLfloat v) { return roundToInt32(v); }
  static float color(GLfloat v) { return clampUnit(v); }
};
// Integer entries keep their bits, so 0xFFFFFFFF is stored as -1 and reads back unchanged through
// the GLuint query.
struct FromUint {
  static int32_t integer(GLuint v) { return static_cast<int32_t>(v); }
  static float color(GLuint v) { return static_cast<float>(v) * kUintReciprocal; }
};
struct FromUshort {
  static int32_t integer(GLushort v) { return v; }
  static float color(GLushort v) { return static_cast<float>(v) * kUshortReciprocal; }
};

// Every check comes before anything changes; the new array is filled before
// the old one is given up, so a failed allocation keeps the old map.
template <typename Convert, typename T>
void loadPixelMap(GLenum map, GLsizei mapsize, const T* values) {
  RenderContext* ctx = __glCurrentContext;
  if (insideBegin()) return;
  if (!isMapName(map)) return __glSetError(GL_INVALID_ENUM);
  if (isColorToColorMap(map)) {
    // These maps need no power of two, and 0 is accepted.
    if (mapsize < 0) return __glSetError(GL_INVALID_VALUE);
  } else if (mapsize <= 0 || (mapsize & (mapsize - 1)) != 0) {
    // The size must be a power of two because lookups mask the index with size - 1. For 8, 8 & 7
    // is 0; for 6, 6 & 5 is 4 and it is refused.
    return __glSetError(GL_INVALID_VALUE);
  }
  if (mapsize > ctx->limits.maxPixelMapTable) return __glSetError(GL_INVALID_VALUE);

  // A colour map of size 0 becomes the one-entry map of 0.
  const int32_t entries = mapsize == 0 ? 1 : mapsize;
  // Both entry types take four bytes, and the zero fill is already the entry a map of size 0
  // needs.
  void* array = __glCalloc(ctx, static_cast<size_t>(entries), sizeof(int32_t));
  if (array == nullptr) return __glSetError(GL_OUT_OF_MEMORY);
  if (mapsize > 0) {
    if (isIntegerMap(map)) {
      auto* out = static_cast<int32_t*>(array);
      for (int32_t i = 0; i < mapsize; ++i) out[i] = Convert::integer(values[i]);
    } else {
      auto* out = static_cast<float*>(array);
      for (int32_t i = 0; i < mapsize; ++i) out[i] = Convert::color(values[i]);
    }
  }
  PixelMap& m = ctx->pixel.maps[map - kFirstPixelMap];
  if (m.values != nullptr) __glFree(ctx, m.values);
  m.values = array;
  m.size = entries;
  markPixelStateChanged(ctx);
}

// An unsigned product truncated toward zero and limited to 0 .. top.
uint32_t truncUnsigned(float v, uint32_t top) {
  if (!(v > 0.0f)) return 0;
  // As a float, 0xFFFFFFFF rounds up to 2^32, so anything that passes this test is below 2^32 and
  // converts without overflow.
  if (v >= static_cast<float>(top)) return top;
  return static_cast<uint32_t>(v);
}

// Writes m.size entries without a bound, so the caller must have room for the size reported by the
// state query.
template <typename T, typename FromInt, typename FromFloatEntry>
void readPixelMap(GLenum map, T* values, FromInt fromInt, FromFloatEntry fromFloat) {
  RenderContext* ctx = __glCurrentContext;
  if (insideBegin()) return;
  if (!isMapName(map)) return __glSetError(GL_INVALID_ENUM);
  const PixelMap& m = ctx->pixel.maps[map - kFirstPixelMap];
  if (m.values == nullptr) return;
  if (isIntegerMap(map)) {
    const auto* in = static_cast<const int32_t*>(m.values);
    for (int32_t i = 0; i < m.size; ++i) values[i] = fromInt(in[i]);
  } else {
    const auto* in = static_cast<const float*>(m.values);
    for (int32_t i = 0; i < m.size; ++i) values[i] = fromFloat(in[i]);
  }
}

}  // namespace

extern "C" {

void APIENTRY __glImmPixelMapfv(GLenum map, GLsizei mapsize, const GLfloat* values) {
  loadPixelMap<FromFloat>(map, mapsize, values);
}
void APIENTRY __glImmPixelMapuiv(GLenum map, GLsizei mapsize, const GLuint* values) {
  loadPixelMap<FromUint>(map, mapsize, values);
}
void APIENTRY __glImmPixelMapusv(GLenum map, GLsizei mapsize, const GLushort* values) {
  loadPixelMap<FromUshort>(map, mapsize, values);
}

void APIENTRY __glImmGetPixelMapfv(GLenum map, GLfloat* values) {
  readPixelMap(
      map, values, [](int32_t v) { return static_cast<GLfloat>(v); }, [](float v) { return v; });
}
void APIENTRY __glImmGetPixelMapuiv(GLenum map, GLuint* values) {
  readPixelMap(
      map, values, [](int32_t v) { return static_cast<GLuint>(v); },
      [](float v) { return static_cast<GLuint>(truncUnsigned(v * kUintScale, 0xFFFFFFFFu)); });
}
// Integer entries keep their low 16 bits, so 65537 reads as 1. Colours truncate: 0.5 gives 32767.
void APIENTRY __glImmGetPixelMapusv(GLenum map, GLushort* values) {
  readPixelMap(
      map, values, [](int32_t v) { return static_cast<GLushort>(v); },
      [](float v) { return static_cast<GLushort>(truncUnsigned(v * 65535.0f, 0xFFFFu)); });
}
}
