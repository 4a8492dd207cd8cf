// The pixel part of validation: which colour buffer is read, which transfers
// are active, and the colour that stands in for missing components.
#include "pixel/pixel_commands.h"
#include "pixel/pixel_internal.h"
#include "pixel/pixel_transfer.h"

using namespace pixel;

// Derives from the pixel state what the pixel paths consult: the buffer to read, a flag for each
// kind of transfer that differs from the identity, and the constant colour. Tables of an active
// transfer are only marked stale here, not rebuilt. It must run again after a state change, which
// markPixelStateChanged requests.
extern "C" void __glPickPixelProcs(RenderContext* ctx) {
  const PixelState& p = ctx->pixel;
  PixelTransferCache& c = ctx->pixelCache;

  if (p.readBuffer == GL_FRONT) ctx->readBuffer = ctx->front;
  if (p.readBuffer == GL_BACK) ctx->readBuffer = ctx->back;

  const bool indexShifted = p.indexShift != 0 || p.indexOffset != 0;
  c.indexActive = p.mapColor || ctx->modes.rgbaMode || indexShifted;
  if (c.indexActive) {
    c.indexTableValid = 0;
    c.indexToRgbaValid = 0;
  }
  c.stencilActive = p.mapStencil || indexShifted;
  c.depthActive = p.depthScale != 1.0f || p.depthBias != 0.0f;
  c.rgbaActive = p.mapColor || p.redBias != 0.0f || p.greenBias != 0.0f || p.blueBias != 0.0f ||
                 p.alphaBias != 0.0f || p.redScale != 1.0f || p.greenScale != 1.0f || p.blueScale != 1.0f ||
                 p.alphaScale != 1.0f;
  const Maxima max = channelMaxima(ctx);
  if (c.rgbaActive) {
    c.rgbaTablesValid = 0;
    // A missing colour component is 0, so scaling leaves just the bias; missing alpha is 1, which
    // leaves scale plus bias.
    const float unit[4] = {p.redBias, p.greenBias, p.blueBias, static_cast<float>(p.alphaScale + p.alphaBias)};
    const float scale[4] = {max.r, max.g, max.b, max.a};
    for (int i = 0; i < 4; ++i) {
      c.constantColor[i] = __glTransferUnitComponent(ctx, i, unit[i]) * scale[i];
    }
  } else {
    c.constantColor[0] = c.constantColor[1] = c.constantColor[2] = 0.0f;
    c.constantColor[3] = max.a;
  }
}
