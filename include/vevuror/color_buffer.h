// The colour buffer record through which every colour pixel is read and
// written, and the fragment record its store procedures receive.
#pragma once
#include <cstdint>

#include "vevuror/drawable_records.h"

struct RenderContext;
struct ColorBuffer;

// x and y in biased window coordinates, z a scaled depth value, the colour in
// framebuffer units (the index in the first component in colour-index mode).
struct Fragment {
  int32_t x;
  int32_t y;
  uint32_t z;
  float color[4];
};

struct ColorBuffer {
  AncillaryBuffer head;
  int32_t redMax;  // colour-index mode: the index maximum
  int32_t greenMax;
  int32_t blueMax;
  uint8_t* alphaTestTable;
  uint8_t* indexTestTable;
  float redMaxf;
  float greenMaxf;
  float blueMaxf;
  int32_t redShift;
  int32_t greenShift;
  int32_t blueShift;
  int32_t alphaShift;
  float alphaMaxf;
  float oneOverRed;
  float oneOverGreen;
  float oneOverBlue;
  float oneOverAlpha;
  uint32_t writeMask;
  uint32_t keepMask;
  void (*pick)(RenderContext* ctx, ColorBuffer* buffer);
  void (*storeFragment)(ColorBuffer* buffer, const Fragment* fragment);
  void (*fetchPixel)(ColorBuffer* buffer, int32_t x, int32_t y, float* out);
  void (*fetchPixelForRead)(ColorBuffer* buffer, int32_t x, int32_t y, float* out);
  void (*readSpan)(ColorBuffer* buffer, int32_t x, int32_t y, float (*out)[4], int32_t count);
  void (*accumReturn)(ColorBuffer* buffer, int32_t x, int32_t y, const int16_t* accum, float value,
                      int32_t count);
  uint8_t (*spanStore)(RenderContext* ctx);
  uint8_t (*maskedSpanStore)(RenderContext* ctx);
  int32_t pixelLayout;  // 2 3-3-2, 4 5-5-5, 5 5-6-5, 10 32-bit xRGB, 0 other
  void (*clear)(ColorBuffer* buffer);
};

// Channel maxima and shifts of a colour buffer from the framebuffer
// description (RGBA), or the index maximum (colour index).
extern "C" void __glInitColorBufferChannels(ColorBuffer* buffer, const ModeBlock* modes);
