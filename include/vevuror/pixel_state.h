// The pixel state of a context: store modes, transfer scales and biases, the
// pixel maps, the zoom and the read buffer; and the transfer state derived
// from it at validation with its lookup tables.
#pragma once
#include <GL/gl.h>
#include <cstddef>
#include <cstdint>

// One pixel map: `size` entries, integers for the two index-to-index maps,
// floats in [0, 1] for the other eight. A map left empty by a failed
// allocation has size 0 and no values; lookups through it read 0.
struct PixelMap {
  int32_t size;
  void* values;
};

// The pack or the unpack modes.
struct PixelStoreModes {
  uint8_t swapBytes;
  uint8_t lsbFirst;
  int32_t rowLength;  // 0: the image's width
  int32_t skipRows;
  int32_t skipPixels;
  int32_t alignment;  // 1, 2, 4 or 8
};
static_assert(sizeof(PixelStoreModes) == 20);
static_assert(offsetof(PixelStoreModes, rowLength) == 4);

constexpr int kPixelMapCount = 10;
constexpr GLenum kFirstPixelMap = GL_PIXEL_MAP_I_TO_I;
constexpr GLenum kLastPixelMap = GL_PIXEL_MAP_A_TO_A;

// Index of a map name inside PixelState::maps.
enum PixelMapIndex : int {
  kMapIToI = 0,
  kMapSToS,
  kMapIToR,
  kMapIToG,
  kMapIToB,
  kMapIToA,
  kMapRToR,
  kMapGToG,
  kMapBToB,
  kMapAToA,
};

struct PixelState {
  float redScale, greenScale, blueScale, alphaScale, depthScale;
  float redBias, greenBias, blueBias, alphaBias, depthBias;
  float zoomX, zoomY;  // already rounded to the pixel epsilon
  int32_t indexShift;
  int32_t indexOffset;
  uint8_t mapColor;
  uint8_t mapStencil;
  PixelMap maps[kPixelMapCount];
  PixelStoreModes pack;
  PixelStoreModes unpack;
  GLenum readBuffer;       // resolved: GL_FRONT, GL_BACK or GL_AUXi
  GLenum readBufferGiven;  // as the application passed it
};

constexpr int kPixelTableEntries = 256;

// Derived at validation from the pixel state; the tables are built on demand
// and kept until the context goes.
struct PixelTransferCache {
  uint8_t rgbaActive;
  uint8_t indexActive;
  uint8_t depthActive;
  uint8_t stencilActive;
  uint8_t directPathAllowed;  // written by the direct-path step of the picker
  float constantColor[4];     // transfer of (0, 0, 0, 1), framebuffer scale
  float* scaleRed;
  float* scaleGreen;
  float* scaleBlue;
  float* scaleAlpha;
  float* scaleIndex;
  float* currentIndex;
  float* currentRed;
  float* currentGreen;
  float* currentBlue;
  float* currentAlpha;
  uint8_t rgbaTablesValid;
  float* transferRed;
  float* transferGreen;
  float* transferBlue;
  float* transferAlpha;
  uint8_t indexTableValid;
  float* transferIndex;
  uint8_t indexToRgbaValid;
  float* indexToRed;
  float* indexToGreen;
  float* indexToBlue;
  float* indexToAlpha;
};
