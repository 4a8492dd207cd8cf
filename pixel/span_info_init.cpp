// The span records of the pixel operations: what each operation starts from
// before clipping.
#include "pixel/pixel_internal.h"

using namespace pixel;

namespace {

// The raster position's depth as the unsigned fixed-point depth fragments carry.
uint32_t rasterDepth(float z) {
  // The test is written as a negation so that a NaN depth also gives 0; converting a NaN to an
  // integer would be undefined.
  if (!(z > 0.0f)) return 0;
  // As a float, 4294967295 rounds to 2 to the 32nd, so whatever passes this test is below that and
  // fits the unsigned cast.
  if (z >= 4294967295.0f) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(z);
}

void initDrawSide(RenderContext* ctx, PixelSpanInfo* info) {
  const VertexRecord& raster = rasterPosition(ctx);
  // A raster position on a pixel centre becomes the edge of its pixel: window x 10.5 gives drawX
  // 10.0.
  info->drawX = raster.window[0] - 0.5f;
  info->drawY = raster.window[1] - 0.5f;
  if (!ctx->topDown) info->drawY += ctx->windowEpsilon;
  info->rasterZ = rasterDepth(raster.window[2]);
  info->zoomX = ctx->pixel.zoomX;
  // A zoom of exactly 0 counts as negative and gets step -1, so the step is never 0.
  info->xStep = info->zoomX > 0.0f ? 1 : -1;
  // Rows counted from the top run against GL's y axis, so the zoom changes sign there: zoomY 2
  // becomes -2, and yStep, taken from the changed value, is -1.
  info->zoomY = ctx->topDown ? -ctx->pixel.zoomY : ctx->pixel.zoomY;
  info->yStep = info->zoomY > 0.0f ? 1 : -1;
}

// Exact biased integers first; the floats follow them.
void initReadSide(RenderContext* ctx, PixelSpanInfo* info, GLint x, GLint y) {
  // Summed in 64 bits because x is the caller's full GLint range and adding the bias in 32 bits
  // could overflow.
  info->readColumn = int64_t{x} + ctx->limits.windowBiasX;
  // Mirrors the row for a top-down drawable: with bias 0 and height 480, y 0 reads row 479 and y
  // 479 reads row 0.
  info->readRow = ctx->topDown ? int64_t{ctx->limits.windowBiasY} + ctx->drawableHeight - y - 1
                               : int64_t{y} + ctx->limits.windowBiasY;
  // A float holds whole numbers exactly only up to 2 to the 24th, so beyond that only readColumn
  // and readRow name the exact pixel.
  info->readX = static_cast<float>(info->readColumn);
  info->readY = static_cast<float>(info->readRow);
}

// Marks a side as native-order floats with no client memory behind it. The format is left alone,
// so callers may set it before or after this call.
void floatWorkingSide(PixelImageLayout& l) {
  l.type = GL_FLOAT;
  l.elementBytes = 4;
  l.swapBytes = 0;
  l.base = nullptr;
}

GLenum framebufferColorFormat(const RenderContext* ctx) { return ctx->modes.rgbaMode ? GL_RGBA : GL_COLOR_INDEX; }

}  // namespace

extern "C" {

void __glInitDrawPixelsInfo(RenderContext* ctx, PixelSpanInfo* info, GLsizei width, GLsizei height, GLenum format,
                            GLenum type, const void* pixels) {
  initDrawSide(ctx, info);
  info->width = width;
  info->height = height;
  info->src.format = format;
  info->src.type = type;
  info->src.base = pixels;
  // An index image drawn in RGBA mode has to leave the transfer as colour; __glSpanTransferIndex
  // chooses between one and four output floats by this field.
  info->dst.format = format == GL_COLOR_INDEX && ctx->modes.rgbaMode ? GL_RGBA : format;
  floatWorkingSide(info->dst);
}

void __glInitReadPixelsInfo(RenderContext* ctx, PixelSpanInfo* info, GLint x, GLint y, GLsizei width,
                            GLsizei height, GLenum format, GLenum type, void* pixels) {
  initReadSide(ctx, info, x, y);
  info->width = width;
  info->height = height;
  info->dst.format = format;
  info->dst.type = type;
  info->dst.base = pixels;
  // A read is not zoomed and initDrawSide is not called, so the horizontal mapping is set to the
  // identity here.
  info->zoomX = 1.0f;
  info->drawX = 0.0f;
  __glLoadPackModes(ctx, info);
  floatWorkingSide(info->src);
  info->src.format = framebufferColorFormat(ctx);
  info->src.inPlace = 0;
}

void __glInitCopyPixelsInfo(RenderContext* ctx, PixelSpanInfo* info, GLint x, GLint y, GLsizei width,
                            GLsizei height, GLenum format) {
  initDrawSide(ctx, info);
  initReadSide(ctx, info, x, y);
  info->width = width;
  info->height = height;
  switch (format) {
    // The copy type names a buffer while the span needs a pixel format, so depth and stencil are
    // translated and other types follow the framebuffer's colour mode.
    case GL_DEPTH: info->dst.format = GL_DEPTH_COMPONENT; break;
    case GL_STENCIL: info->dst.format = GL_STENCIL_INDEX; break;
    default: info->dst.format = framebufferColorFormat(ctx); break;
  }
  info->src.format = framebufferColorFormat(ctx);
  floatWorkingSide(info->src);
  floatWorkingSide(info->dst);
  info->src.inPlace = 0;
  info->framebufferScale = 1;
}

void __glInitReadImageInfo(RenderContext* ctx, PixelSpanInfo* info, GLint x, GLint y, GLsizei width,
                           GLsizei height) {
  initReadSide(ctx, info, x, y);
  info->width = width;
  info->height = height;
  PixelImageLayout& s = info->src;
  s.format = framebufferColorFormat(ctx);
  floatWorkingSide(s);
  // Describes rows that follow each other without gaps: no skips, no padding, and a row length
  // equal to the width.
  s.alignment = 1;
  s.skipPixels = 0;
  s.skipRows = 0;
  s.lsbFirst = 0;
  s.rowLength = width;
  s.inPlace = 0;
  info->zoomX = 1.0f;
  info->drawX = 0.0f;
}

void __glInitUnpackImageInfo(RenderContext* ctx, PixelSpanInfo* info, GLsizei width, GLsizei height, GLsizei,
                             GLenum format, GLenum type, const void* pixels, GLboolean packed) {
  info->drawX = 0.0f;
  info->zoomX = 1.0f;
  info->width = width;
  info->height = height;
  info->src.format = format;
  info->src.type = type;
  info->src.base = pixels;
  __glLoadUnpackModes(ctx, info, packed);
}
}
