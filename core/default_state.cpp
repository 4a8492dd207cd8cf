// The GL defaults a context receives at its first make-current, its
// identification strings and the constants derived from the framebuffer.
#include <bit>
#include <cstring>

#include "core/perf_histogram.h"
#include "vevuror/color_constants.h"
#include "vevuror/float_tests.h"
#include "geometry/geometry_procs.h"
#include "pixel/pixel_commands.h"
#include "vevuror/render_context.h"

namespace {

// Gives a context its initial GL state at the first make-current. __glSetDefaultState first
// derives colour constants, reciprocals and the window epsilon from the framebuffer and the window
// bias, then marks everything dirty and fills in the lighting, current, raster, pixel and texture
// defaults. The colour buffers must be set up by then, since the reciprocals divide by the front
// buffer's maxima. The strings have static storage, so the context points at them and must not
// free them.
constexpr char kVendor[] = "QRV";
constexpr char kRenderer[] = "Zorva";
constexpr char kVersion[] = "1.1 Zorva Beta 2";
constexpr char kExtensions[] =
    "GL_EXT_abgr GL_EXT_bgra GL_EXT_packed_pixels GL_EXT_paletted_texture GL_EXT_vertex_array "
    "GL_QRV_compiled_vertex_array GL_QRV_cull_vertex GL_QRV_index_array_formats GL_QRV_index_func "
    "GL_QRV_index_material GL_QRV_index_texture GL_WIN_swap_hint ";

constexpr int32_t kAlphaTestEntries = 256;

// The constants come in pairs, maximum then reciprocal, for bytes, shorts and ints; the
// ubyteToFloat table is built from entry 1.
void setColorConstants(RenderContext* ctx) {
  float* k = ctx->colorConstants;
  k[0] = color::kUbyteMax;
  k[1] = ctx->one * color::kUbyteReciprocal;
  k[2] = color::kUshortMax;
  k[3] = ctx->one * color::kUshortReciprocal;
  k[4] = color::kUintMax;
  k[5] = ctx->one * color::kUintReciprocal;
}

void setFrontReciprocals(RenderContext* ctx) {
  ColorBuffer* front = &ctx->frontBuffer;
  ctx->alphaTestSize = kAlphaTestEntries;
  front->oneOverRed = ctx->one / front->redMaxf;
  front->oneOverGreen = ctx->one / front->greenMaxf;
  front->oneOverBlue = ctx->one / front->blueMaxf;
  front->oneOverAlpha = ctx->one / front->alphaMaxf;
  // Maps alpha onto the indices 0 to 255: with a maximum of 15 the factor is 17, so alpha 15 lands
  // on the last entry.
  ctx->alphaTestQuantise = static_cast<float>(kAlphaTestEntries - 1) / front->alphaMaxf;
}

void setWindowEpsilon(RenderContext* ctx) {
  // The smallest step that still moves a coordinate at the window bias.
  volatile float bias = ctx->windowBiasXf;
  // At the bias of 6144 neighbouring floats are 2^-11 apart, so d stops at 2^-11, about 0.00049:
  // half of that is a tie and rounds back to the bias. The cast to float matters, since a sum kept
  // in wider precision would let d shrink further.
  float d = 1.0f;
  while (static_cast<float>(bias + d * 0.5f) != bias) d *= 0.5f;
  ctx->windowEpsilon = d;
  ctx->halfMinusEpsilon = ctx->half - d;
}

// The raster position starts valid at the window origin, and vertices start
// on boundary edges; the current colour and index come with the lighting.
void setCurrentDefaults(RenderContext* ctx) {
  CurrentValues& k = ctx->current;
  VertexRecord& r = k.rasterPos;
  // Window coordinates carry the bias, and the half puts the position at a pixel centre, 6144.5 on
  // both axes.
  r.window[0] = ctx->windowBiasXf + ctx->half;
  r.window[1] = ctx->windowBiasYf + ctx->half;
  // With the rows running the other way the position is moved just below the half, to about
  // 6144.4995.
  if (ctx->topDown) r.window[1] -= ctx->windowEpsilon;
  r.clip[3] = 1.0f;
  r.texture[3] = 1.0f;
  // In colour index mode front[0] holds the index, and the other components are left as they are.
  if (ctx->modes.colorIndexMode) {
    r.front[0] = 1.0f;
  } else {
    for (float& c : r.front) c = 1.0f;
  }
  r.color = r.front;
  k.rasterPosValid = GL_TRUE;
  k.currentEdgeFlag = GL_TRUE;
}

void setRasterDefaults(RenderContext* ctx) {
  ctx->point = PointAttribs{1.0f, 1.0f, 1};
  ctx->line = LineAttribs{1.0f, 1.0f, 1, 0xFFFF, 1};
  ctx->polygon.frontMode = GL_FILL;
  ctx->polygon.backMode = GL_FILL;
  ctx->polygon.cullFace = GL_BACK;
  ctx->polygon.frontFace = GL_CCW;
  // All bits set: a stipple that masks nothing out.
  std::memset(ctx->polygonStipple.stipple, 0xFF, sizeof(ctx->polygonStipple.stipple));

  ctx->hints = HintAttribs{GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE};

  ctx->fog.mode = GL_EXP;
  ctx->fog.density = 1.0f;
  ctx->fog.end = 1.0f;

  ctx->depth.function = GL_LESS;
  ctx->depth.writeEnable = GL_TRUE;
  ctx->depth.clearValue = 1.0;

  // One mask made from the stencil depth serves both comparison and writing, so both start with
  // all the planes the buffer has.
  const auto stencilMask = static_cast<int16_t>(__glMaskOfBits(ctx->modes.stencilBits));
  ctx->stencil.function = GL_ALWAYS;
  ctx->stencil.valueMask = stencilMask;
  ctx->stencil.writeMask = stencilMask;
  ctx->stencil.fail = GL_KEEP;
  ctx->stencil.depthFail = GL_KEEP;
  ctx->stencil.depthPass = GL_KEEP;

  FragmentOpState& f = ctx->fragmentOps;
  f.alphaFunc = GL_ALWAYS;
  f.blendSrc = GL_ONE;
  f.blendDst = GL_ZERO;
  f.indexFunc = GL_ALWAYS;
  f.logicOp = GL_COPY;
  for (GLboolean& m : f.colorMask) m = GL_TRUE;
  // An RGBA context has no index planes to write, so its mask is 0.
  f.indexWriteMask = ctx->modes.colorIndexMode ? __glMaskOfBits(ctx->modes.colorBits) : 0;
  f.drawBufferMode = ctx->modes.doubleBuffered ? GL_BACK : GL_FRONT;
  f.drawBufferRequested = f.drawBufferMode;

  // A plain assignment, so the other capabilities in this word start disabled, as GL asks.
  ctx->enable.enables = kEnableDither;
  ctx->renderMode = GL_RENDER;
  ctx->nameStackTop = ctx->nameStackBase;
  ctx->nameStackOverflow = 0;
}

}  // namespace

extern "C" {

void __glSetDefaultState(RenderContext* ctx) {
  ctx->vendor = kVendor;
  ctx->renderer = kRenderer;
  ctx->version = kVersion;
  ctx->extensions = kExtensions;
  setColorConstants(ctx);
  setFrontReciprocals(ctx);
  // Byte 128 becomes 128/255, about 0.502. The colour constants must already be set.
  for (int i = 0; i < 256; ++i) ctx->ubyteToFloat[i] = static_cast<float>(i) * ctx->colorConstants[1];
  // Has to precede setCurrentDefaults, which moves the raster position by windowEpsilon.
  setWindowEpsilon(ctx);

  __glBeginMode = kBeginValidate;
  ctx->dirtyGeneral = dirty::kAll;
  ctx->dirtyAncillary = dirty::kAncillaryAll;

  ctx->attribStackTop = ctx->attribStackBase;
  ctx->clientAttribStackTop = ctx->clientAttribStackBase;

  __glSetLightingDefaults(ctx);
  setCurrentDefaults(ctx);
  setRasterDefaults(ctx);
  __glInitPixelState(ctx);
  __glInitVertexRecords(ctx);
  __glResetTextureState(ctx);
  __glInitTransform(ctx);
  // Clears whatever error the steps above may have raised, so that it is not reported to the
  // application.
  ctx->error = GL_NO_ERROR;

  __glNopInitHook(ctx);
  __glInitSpecTableCache(ctx);
}

}
