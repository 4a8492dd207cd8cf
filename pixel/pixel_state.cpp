// The pixel state's defaults and its release with the context.
#include "pixel/pixel_commands.h"
#include "pixel/pixel_internal.h"
#include "pixel/pixel_tables.h"

namespace {

// Sets up the pixel state of a context and later releases its maps and cached tables. Pointers are
// cleared as their memory is freed, so a second release finds nothing to free.
void freeTable(RenderContext* ctx, float*& table) {
  if (table != nullptr) __glFree(ctx, table);
  table = nullptr;
}

}  // namespace

extern "C" {

// Overwrites the pointer without freeing the old array, so the caller must release that first, as
// __glInitPixelState does.
bool __glResetPixelMap(RenderContext* ctx, GLenum map) {
  if (map < kFirstPixelMap || map > kLastPixelMap) {
    __glSetError(GL_INVALID_ENUM);
    return false;
  }
  PixelMap& m = ctx->pixel.maps[map - kFirstPixelMap];
  // One entry of 0: integer 0 and float 0.0 have the same bits.
  m.values = __glCalloc(ctx, 1, sizeof(int32_t));
  m.size = m.values != nullptr ? 1 : 0;
  return m.values != nullptr;
}

// Writes only defaults that are not zero. Biases, flags and skips are left as they are, so the
// context must arrive zeroed.
void __glInitPixelState(RenderContext* ctx) {
  PixelState& p = ctx->pixel;
  p.redScale = p.greenScale = p.blueScale = p.alphaScale = p.depthScale = 1.0f;
  p.zoomX = p.zoomY = 1.0f;
  for (int i = 0; i < kPixelMapCount; ++i) {
    if (p.maps[i].values != nullptr) __glFree(ctx, p.maps[i].values);
    p.maps[i] = PixelMap{};
    __glResetPixelMap(ctx, kFirstPixelMap + i);
  }
  p.pack.alignment = 4;
  p.unpack.alignment = 4;
  p.readBuffer = ctx->modes.doubleBuffered ? GL_BACK : GL_FRONT;
  p.readBufferGiven = p.readBuffer;
  __glBuildPixelScaleTables(ctx);
}

void __glFreePixelState(RenderContext* ctx) {
  for (PixelMap& m : ctx->pixel.maps) {
    if (m.values != nullptr) __glFree(ctx, m.values);
    m.values = nullptr;
    m.size = 0;
  }
  PixelTransferCache& c = ctx->pixelCache;
  for (float** t : {&c.scaleRed, &c.scaleGreen, &c.scaleBlue, &c.scaleAlpha, &c.scaleIndex, &c.transferRed,
                    &c.transferGreen, &c.transferBlue, &c.transferAlpha, &c.indexToRed, &c.indexToGreen,
                    &c.indexToBlue, &c.indexToAlpha, &c.transferIndex}) {
    freeTable(ctx, *t);
  }
  // These are cleared but not freed, so that none is left pointing at released memory.
  c.currentIndex = c.currentRed = c.currentGreen = c.currentBlue = c.currentAlpha = nullptr;
  c.rgbaTablesValid = c.indexTableValid = c.indexToRgbaValid = 0;
}
}
