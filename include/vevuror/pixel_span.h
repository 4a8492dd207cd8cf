// The working record of one pixel-rectangle operation: the two image layouts,
// the zoom, the clipped size, the framebuffer positions and the stage chain.
#pragma once
#include <GL/gl.h>
#include <cstddef>
#include <cstdint>

struct RenderContext;
struct PixelSpanInfo;

// Internal format and types besides the GL ones.
constexpr GLenum kFormatRedAlpha = 1;  // (red, alpha) pairs
constexpr GLenum kType1555 = 1;        // 16-bit A<<15 | R<<10 | G<<5 | B
constexpr GLenum kType565 = 2;         // 16-bit R<<11 | G<<5 | B

// Pixels per working row, entries per zoom step table.
constexpr int32_t kPixelRowPixels = 2048;
constexpr int32_t kRowBufferBytes = kPixelRowPixels * 16;

// Shrinking zoom: per destination column, the source advance to the next
// column's pixel. Enlarging zoom: per source pixel, the signed column count.
struct ZoomStepTable {
  int16_t entries[kPixelRowPixels];
};

// One image as the pixel paths see it.
struct PixelImageLayout {
  GLenum format;
  GLenum type;
  const void* base;
  uint8_t* rowPtr;  // first byte of the current row, after the skips
  int32_t rowStride;
  int32_t groupBytes;
  int32_t components;
  int32_t elementBytes;
  int32_t swapBytes;
  int32_t lsbFirst;
  // The clip adds to the store modes' skips; 64 bits hold any sum of the two.
  int64_t skipPixels;
  int64_t skipRows;
  int32_t rowLength;
  int32_t alignment;
  uint8_t inPlace;
  int32_t startBit;  // GL_BITMAP: bit 0-7 of the first pixel at rowPtr
};

using PixelStageProc = void (*)(RenderContext* ctx, const PixelSpanInfo* info, const void* in, void* out);
using PixelReaderProc = void (*)(RenderContext* ctx, PixelSpanInfo* info, void* out);
using PixelRendererProc = void (*)(RenderContext* ctx, PixelSpanInfo* info, const void* in);

constexpr int kMaxPixelStages = 13;

struct PixelSpanInfo {
  PixelImageLayout src;
  PixelImageLayout dst;
  float zoomX;
  float zoomY;  // negated for top-down drawables
  int32_t width;
  int32_t height;
  int32_t depth;       // image depth of a texture source; not used by the paths here
  int32_t dimensions;  // 1 or 2
  float readX;
  float readY;
  // The read position as exact biased integers: the read clip works on these,
  // and readX, readY are set from them once they lie inside the drawable.
  int64_t readColumn;
  int64_t readRow;
  float drawX;
  float drawY;
  int32_t firstX;
  int32_t firstY;
  int32_t endX;
  int32_t columns;
  int32_t rows;
  uint8_t overlapped;
  int32_t forwardRows;
  int32_t reverseRows;
  int32_t yStep;
  int32_t xStep;
  uint32_t rasterZ;  // depth of drawn fragments; a 16-bit buffer's reaches 0xFFFF0000
  float forwardDrawY, reverseDrawY;
  int32_t forwardDelay, reverseDelay;
  int32_t forwardReadY, reverseReadY;
  ZoomStepTable* zoomSteps;
  int32_t stageCount;
  PixelReaderProc reader;
  PixelStageProc stages[kMaxPixelStages];
  PixelRendererProc renderer;
  uint8_t framebufferScale;  // 1: RGBA in framebuffer scale; 0: in [0, 1]
};

// One piece of a zoom step table: `count` entries from entry `first` of the
// whole row; the piece's first source pixel and its first column (relative to
// firstX, signed as the zoom).
struct ZoomStepPiece {
  int32_t count;
  int32_t sourceFirst;
  int32_t columnFirst;
};

extern "C" {
int32_t __glElementsPerGroup(GLenum format, GLenum type);
int32_t __glBytesPerElement(GLenum type);
// False when the image's extent cannot lie in the address space (the
// command then gives GL_INVALID_VALUE); nothing is derived then.
bool __glComputeUnpackSpanLayout(RenderContext* ctx, PixelSpanInfo* info);
bool __glComputePackSpanLayout(RenderContext* ctx, PixelSpanInfo* info);
void __glLoadUnpackModes(RenderContext* ctx, PixelSpanInfo* info, GLboolean packed);
void __glLoadPackModes(RenderContext* ctx, PixelSpanInfo* info);
void __glInitDrawPixelsInfo(RenderContext* ctx, PixelSpanInfo* info, GLsizei width, GLsizei height, GLenum format,
                            GLenum type, const void* pixels);
void __glInitReadPixelsInfo(RenderContext* ctx, PixelSpanInfo* info, GLint x, GLint y, GLsizei width,
                            GLsizei height, GLenum format, GLenum type, void* pixels);
void __glInitCopyPixelsInfo(RenderContext* ctx, PixelSpanInfo* info, GLint x, GLint y, GLsizei width,
                            GLsizei height, GLenum format);
void __glInitReadImageInfo(RenderContext* ctx, PixelSpanInfo* info, GLint x, GLint y, GLsizei width,
                           GLsizei height);
void __glInitUnpackImageInfo(RenderContext* ctx, PixelSpanInfo* info, GLsizei width, GLsizei height,
                             GLsizei depth, GLenum format, GLenum type, const void* pixels, GLboolean packed);

GLboolean __glClipDrawPixels(RenderContext* ctx, PixelSpanInfo* info);
GLboolean __glClipReadPixels(RenderContext* ctx, PixelSpanInfo* info);
GLboolean __glClipCopyPixels(RenderContext* ctx, PixelSpanInfo* info);
// Builds at most kPixelRowPixels entries of the row's zoom step table into
// info->zoomSteps, from entry `first` (a destination column for shrinking
// zooms, a source pixel for enlarging ones). A shrinking zoom sets `width` to
// `columns`. Rows wider than one table run in pieces.
ZoomStepPiece __glBuildZoomSteps(RenderContext* ctx, PixelSpanInfo* info, int32_t first);
}
