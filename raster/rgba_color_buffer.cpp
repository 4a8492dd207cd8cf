// The RGBA colour buffer record: set-up from the framebuffer description, the
// pickers that choose its stores and clears, pixel fetches, span reads, the
// accumulation return and the clear that honours the write masks.
#include <algorithm>
#include <cstring>

#include "raster/buffer_binding.h"
#include "raster/store_tables.h"
#include "raster/rgba_color_buffer.h"

namespace {

constexpr uint32_t kDirtyBlend = 0x1;

uint32_t allChannels(const ModeBlock& m) {
  // This is the reference for a full write mask. Alpha bits take part only when the mode has an
  // alpha mask, so disabling alpha writes on a format without alpha still counts as full.
  return static_cast<uint32_t>(m.redMask | m.greenMask | m.blueMask | m.alphaMask);
}

void chooseMasks(RenderContext* ctx, ColorBuffer* buffer) {
  const ModeBlock& m = ctx->modes;
  const FragmentOpState& ops = ctx->fragmentOps;
  const uint32_t all = allChannels(m);
  uint32_t write = 0;
  if (ops.colorMask[0]) write |= static_cast<uint32_t>(m.redMask);
  if (ops.colorMask[1]) write |= static_cast<uint32_t>(m.greenMask);
  if (ops.colorMask[2]) write |= static_cast<uint32_t>(m.blueMask);
  if (ops.colorMask[3]) write |= static_cast<uint32_t>(m.alphaMask);
  // With no draw buffer every channel bit moves to keepMask, so stores leave the channels as they
  // were.
  if (ops.drawBufferMode == GL_NONE) write = 0;
  buffer->writeMask = write;
  // The two masks split the channel bits between them. With 8-bit channels at 0xFF0000, 0xFF00 and
  // 0xFF and red disabled, writeMask is 0x00FFFF and keepMask 0xFF0000. Bits outside every channel
  // are in neither, so the stores write them as 0.
  buffer->keepMask = all & ~write;
}

int32_t layout16(const ColorBuffer* buffer) {
  if (buffer->greenShift != 5 || buffer->blueShift != 0) return 0;
  // Shifts 10, 5, 0 give 4 and shifts 11, 5, 0 give 5; 0 means that no listed layout matches.
  return buffer->redShift == 10 ? 4 : buffer->redShift == 11 ? 5 : 0;
}

bool plainStores(const RenderContext* ctx, const ColorBuffer* buffer) {
  // Reads writeMask, so chooseMasks has to run first. Dithering is not considered here; the
  // callers handle it themselves.
  return (ctx->rasterKey & (kRasterKeyLogicOp | kRasterKeyBlend)) == 0 && buffer->writeMask == allChannels(ctx->modes);
}

uint32_t readPixel(const uint8_t* p, int32_t bytes) {
  switch (bytes) {
    case 1: return p[0];
    case 2: { uint16_t v; std::memcpy(&v, p, 2); return v; }
    // Built from single bytes, because a 4-byte load would reach past the pixel and, at the last
    // one, possibly past the buffer.
    case 3: return p[0] | p[1] << 8 | p[2] << 16;
    default: { uint32_t v; std::memcpy(&v, p, 4); return v; }
  }
}

// Channel values of a pixel read through the framebuffer description's masks.
template <int Bytes, bool Alpha>
void fetchPixel(ColorBuffer* buffer, int32_t x, int32_t y, float* out) {
  RenderContext* ctx = buffer->head.owner;
  if (!__glBufferContains(ctx, &buffer->head, x, y)) {
    // Outside the buffer alpha is 0 too, even for formats that otherwise report full alpha.
    out[0] = out[1] = out[2] = out[3] = 0.0f;
    return;
  }
  __glLockColor(ctx);
  const uint32_t pixel = readPixel(__glPixelAddress(ctx, buffer, x, y), Bytes);
  __glUnlockColor(ctx);
  const ModeBlock& m = ctx->modes;
  // The result is in stored units, not 0 to 1: a pixel of 0xF800 with a red mask of 0xF800 and a
  // shift of 11 gives 31.
  out[0] = static_cast<float>((pixel & static_cast<uint32_t>(m.redMask)) >> buffer->redShift);
  out[1] = static_cast<float>((pixel & static_cast<uint32_t>(m.greenMask)) >> buffer->greenShift);
  out[2] = static_cast<float>((pixel & static_cast<uint32_t>(m.blueMask)) >> buffer->blueShift);
  // Without stored alpha the pixel reads as fully opaque.
  out[3] = Alpha ? static_cast<float>((pixel & static_cast<uint32_t>(m.alphaMask)) >> buffer->alphaShift)
                 : buffer->alphaMaxf;
}

// NaN fails both comparisons and passes through unchanged; the stores' channel conversion turns it
// into 0.
inline float clampScaled(float v, float max) { return v < 0.0f ? 0.0f : v > max ? max : v; }

void revalidate(RenderContext* ctx) {
  __glBeginMode = kBeginValidate;
  // Callers change the enable bit before coming here, and the dirty bit is set before validate
  // runs, so validation sees both.
  ctx->dirtyGeneral |= kDirtyBlend;
  ctx->pick.validate(ctx);
}

}  // namespace

extern "C" {

// A constexpr object would normally have internal linkage; the extern declaration in the header,
// seen first, makes this one visible to other files. The entries are listed singly because an
// array cannot be initialised from another array.
constexpr uint8_t __glDitherMatrix[4][4] = {
    {store::kDitherMatrix[0][0], store::kDitherMatrix[0][1], store::kDitherMatrix[0][2], store::kDitherMatrix[0][3]},
    {store::kDitherMatrix[1][0], store::kDitherMatrix[1][1], store::kDitherMatrix[1][2], store::kDitherMatrix[1][3]},
    {store::kDitherMatrix[2][0], store::kDitherMatrix[2][1], store::kDitherMatrix[2][2], store::kDitherMatrix[2][3]},
    {store::kDitherMatrix[3][0], store::kDitherMatrix[3][1], store::kDitherMatrix[3][2], store::kDitherMatrix[3][3]},
};

// (B + 0.5) / 16 - 0.5: the dither offset centred on zero.
struct CentredDither {
  float v[4][4];
  constexpr CentredDither() : v{} {
    // An entry of 0 gives -0.46875 and an entry of 8 gives 0.03125.
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) v[y][x] = (store::kDitherMatrix[y][x] + 0.5f) / 16.0f - 0.5f;
  }
};
// Holds the computed values only so that the array below can be filled from constants.
constexpr CentredDither kCentredDither;
constexpr float __glDitherMatrixf[4][4] = {
    {kCentredDither.v[0][0], kCentredDither.v[0][1], kCentredDither.v[0][2], kCentredDither.v[0][3]},
    {kCentredDither.v[1][0], kCentredDither.v[1][1], kCentredDither.v[1][2], kCentredDither.v[1][3]},
    {kCentredDither.v[2][0], kCentredDither.v[2][1], kCentredDither.v[2][2], kCentredDither.v[2][3]},
    {kCentredDither.v[3][0], kCentredDither.v[3][1], kCentredDither.v[3][2], kCentredDither.v[3][3]},
};

void __glFetchRGBA8(ColorBuffer* b, int32_t x, int32_t y, float* out) { fetchPixel<1, false>(b, x, y, out); }
void __glFetchRGBA16(ColorBuffer* b, int32_t x, int32_t y, float* out) { fetchPixel<2, false>(b, x, y, out); }
void __glFetchRGBA24(ColorBuffer* b, int32_t x, int32_t y, float* out) { fetchPixel<3, false>(b, x, y, out); }
void __glFetchRGBA32Alpha(ColorBuffer* b, int32_t x, int32_t y, float* out) { fetchPixel<4, true>(b, x, y, out); }
void __glFetchRGBA32(ColorBuffer* b, int32_t x, int32_t y, float* out) { fetchPixel<4, false>(b, x, y, out); }

void __glInitRGBAColorBuffer(ColorBuffer* buffer, RenderContext* ctx) {
  // The generic set-up comes first, so that the assignments below replace whatever it puts in the
  // same fields.
  __glInitAncillaryBuffer(&buffer->head);
  buffer->head.resize = __glResizeRGBAColorBuffer;
  buffer->readSpan = __glReadSpan;
  buffer->accumReturn = __glAccumReturnSpan;
  buffer->clear = __glClearRGBAColorBuffer;
  buffer->pick = __glPickRGBAColorBufferProcs;
  buffer->spanStore = __glStoreSpanRGBA;
  buffer->maskedSpanStore = __glStoreSpanRGBAMasked;
  __glInitColorBufferChannels(buffer, &ctx->modes);
  // A colour buffer whose memory the core allocates has no descriptor to take
  // its pixel size from; binding overrides this for memory that exists.
  const int32_t bits = ctx->modes.colorBits;
  // At other depths the pixel size stays as the generic set-up left it.
  if (bits == 8 || bits == 16 || bits == 24 || bits == 32) {
    buffer->head.elementSize = bits / 8;
    buffer->head.elementShift = __glElementShift(bits / 8);
  }

  using Fetch = void (*)(ColorBuffer*, int32_t, int32_t, float*);
  Fetch fetch = nullptr;
  switch (ctx->modes.colorBits) {
    case 8: fetch = __glFetchRGBA8; break;
    case 16:
      fetch = __glFetchRGBA16;
      // Replaces the general picker set above, so 16-bit modes get their own span stores.
      buffer->pick = __glPickRGBA16ColorBufferProcs;
      break;
    case 24: fetch = __glFetchRGBA24; break;
    case 32: fetch = ctx->modes.alphaMask != 0 ? __glFetchRGBA32Alpha : __glFetchRGBA32; break;
    default: break;
  }
  // Both pointers start out the same, and both are null for a depth not listed above. Fetching
  // therefore needs a mode of 8, 16, 24 or 32 bits.
  buffer->fetchPixel = fetch;
  buffer->fetchPixelForRead = fetch;
}

void __glPickRGBAColorBufferProcs(RenderContext* ctx, ColorBuffer* buffer) {
  // Must come first: plainStores and the choice of clear below both read the writeMask set here.
  chooseMasks(ctx, buffer);
  // Reset on every pick, so that a layout from an earlier pick cannot outlive a change of format.
  buffer->pixelLayout = 0;
  switch (buffer->head.elementSize) {
    case 1:
      buffer->storeFragment = __glStoreRGBA8;
      if (buffer->redShift == 0 && buffer->greenShift == 3 && buffer->blueShift == 6) buffer->pixelLayout = 2;
      break;
    case 2:
      buffer->storeFragment = __glStoreRGBA16;
      buffer->pixelLayout = layout16(buffer);
      break;
    case 3:
      buffer->storeFragment = __glStoreRGBA24;
      // Assigned in both cases, since an earlier pick may have installed the fast store, which
      // ignores blending, logic operations and masks.
      buffer->spanStore = plainStores(ctx, buffer) ? __glStoreSpanRGBA24 : __glStoreSpanRGBA;
      break;
    case 4:
      if (ctx->modes.alphaMask != 0) {
        buffer->storeFragment = __glStoreRGBA32Alpha;
      } else {
        buffer->storeFragment = __glStoreRGBA32;
        if (buffer->redShift == 16 && buffer->greenShift == 8 && buffer->blueShift == 0) buffer->pixelLayout = 10;
      }
      break;
    default: break;
  }
  const bool dither = (ctx->rasterKey & kRasterKeyDither) != 0;
  // The filling clears overwrite whole pixels. Once any channel is masked the clear has to go
  // pixel by pixel through storeFragment, which merges in the kept bits.
  if (buffer->writeMask != allChannels(ctx->modes)) {
    buffer->clear = __glClearRGBAColorBuffer;
  } else if (buffer->head.elementSize == 3) {
    // Tested ahead of dithering, so 3-byte buffers are cleared to one rounded colour even when the
    // dither key is set.
    buffer->clear = __glClearRGBA24;
  } else if (dither && buffer->head.elementSize == 1) {
    buffer->clear = __glClearRGBA8Dither;
  } else if (dither && buffer->head.elementSize == 2) {
    buffer->clear = __glClearRGBA16Dither;
  } else {
    // Takes undithered 1- and 2-byte buffers and also 4-byte ones, which the fragment stores do
    // not dither either.
    buffer->clear = __glClearRGBA;
  }
}

void __glPickRGBA16ColorBufferProcs(RenderContext* ctx, ColorBuffer* buffer) {
  chooseMasks(ctx, buffer);
  buffer->storeFragment = __glStoreRGBA16;
  // The general 16-bit store is the default; it is replaced below only when nothing but dithering
  // remains to be applied.
  buffer->spanStore = __glStoreSpanRGBA16;
  buffer->pixelLayout = layout16(buffer);
  const bool dither = (ctx->rasterKey & kRasterKeyDither) != 0;
  if (plainStores(ctx, buffer)) buffer->spanStore = dither ? __glStoreSpanRGBA16Dither : __glStoreSpanRGBA16Fast;
  if (buffer->writeMask != allChannels(ctx->modes)) {
    buffer->clear = __glClearRGBAColorBuffer;
  } else {
    buffer->clear = dither ? __glClearRGBA16Dither : __glClearRGBA;
  }
}

void __glReadSpan(ColorBuffer* buffer, int32_t x, int32_t y, float (*out)[4], int32_t count) {
  RenderContext* ctx = buffer->head.owner;
  // One lock around the whole span. Each fetch locks again inside it, so lock and unlock calls
  // nest and must stay paired.
  __glLockColor(ctx);
  for (int32_t i = 0; i < count; ++i) buffer->fetchPixelForRead(buffer, x + i, y, out[i]);
  __glUnlockColor(ctx);
}

void __glAccumReturnSpan(ColorBuffer* buffer, int32_t x, int32_t y, const int16_t* accum, float value,
                         int32_t count) {
  RenderContext* ctx = buffer->head.owner;
  const bool blending = (ctx->enable.enables & kEnableBlend) != 0;
  // Blending is switched off in the enables as well as in the raster key, because validation works
  // from the context and may pick other procs. It is restored only if it was on.
  if (blending) {
    ctx->enable.enables &= ~kEnableBlend;
    revalidate(ctx);
  }
  // The accumulation return neither blends nor goes through the logic
  // operation; dithering, the write masks and the ownership test still apply.
  const uint32_t savedKey = ctx->rasterKey;
  ctx->rasterKey &= ~(kRasterKeyLogicOp | kRasterKeyBlend);

  const ColorBuffer& front = ctx->frontBuffer;
  const float maxima[4] = {front.redMaxf, front.greenMaxf, front.blueMaxf, front.alphaMaxf};
  const float* oneOverScales = ctx->accumBuffer.oneOverScales;
  float factors[4];
  // Combined once per channel. With a value of 0.5 and a reciprocal scale of 0.25 the factor is
  // 0.125, so an accumulated 200 returns as 25.
  for (int c = 0; c < 4; ++c) factors[c] = value * oneOverScales[c];

  __glLockColor(ctx);
  Fragment fragment{};
  fragment.y = y;
  for (int32_t i = 0; i < count; ++i) {
    fragment.x = x + i;
    // Accumulated values are interleaved, four to a pixel: green of the third pixel is accum[2 * 4
    // + 1]. Negative results clamp to 0, and large ones to the channel maximum.
    for (int c = 0; c < 4; ++c)
      fragment.color[c] = clampScaled(static_cast<float>(accum[i * 4 + c]) * factors[c], maxima[c]);
    buffer->storeFragment(buffer, &fragment);
  }
  __glUnlockColor(ctx);

  ctx->rasterKey = savedKey;
  if (blending) {
    ctx->enable.enables |= kEnableBlend;
    revalidate(ctx);
  }
}

void __glClearRGBARect(ColorBuffer* buffer, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  RenderContext* ctx = buffer->head.owner;
  const uint32_t savedKey = ctx->rasterKey;
  // storeFragment takes its behaviour from this key, so the two bits are removed for the loop and
  // restored after it. Dithering and window ownership stay in force.
  ctx->rasterKey &= ~(kRasterKeyLogicOp | kRasterKeyBlend);
  const ColorBuffer& front = ctx->frontBuffer;
  const float* clear = ctx->fragmentOps.clearColor;
  Fragment fragment{};
  fragment.color[0] = clear[0] * front.redMaxf;
  fragment.color[1] = clear[1] * front.greenMaxf;
  fragment.color[2] = clear[2] * front.blueMaxf;
  fragment.color[3] = clear[3] * front.alphaMaxf;
  __glLockColor(ctx);
  // The rectangle is not narrowed to the buffer here; the fragment stores test each pixel and drop
  // those outside.
  for (int32_t y = y0; y < y1; ++y) {
    fragment.y = y;
    for (int32_t x = x0; x < x1; ++x) {
      fragment.x = x;
      buffer->storeFragment(buffer, &fragment);
    }
  }
  __glUnlockColor(ctx);
  ctx->rasterKey = savedKey;
}

void __glForEachClipRect(ColorBuffer* buffer, ClearRectProc proc) {
  RenderContext* ctx = buffer->head.owner;
  const DrawableBuffers* drawable = ctx->drawable;
  const int32_t bx = ctx->limits.windowBiasX;
  const int32_t by = ctx->limits.windowBiasY;
  // The window-system layer is asked (through setClip) to keep the visible
  // rectangles inside the clip box, but a drawable without setClip hands them
  // over whole: only the part inside the clip box (the scissor box) is cleared.
  const int32_t* box = ctx->windowClipBox;
  __glLockColor(ctx);
  for (int32_t i = 0; i < drawable->visibleRectCount; ++i) {
    const VisibleRect& r = drawable->visibleRects[i];
    // Visible rectangles are relative to the window, while the clip box is biased, so the bias is
    // added before comparing. With a bias of 10, a left edge of 0 and a box starting at 15,
    // clearing starts at 15.
    const int32_t x0 = std::max(bx + r.left, box[0]), y0 = std::max(by + r.top, box[1]);
    const int32_t x1 = std::min(bx + r.right, box[2]), y1 = std::min(by + r.bottom, box[3]);
    // Rectangles wholly outside the box come out empty or inverted and are skipped. proc runs with
    // the colour lock already held.
    if (x0 < x1 && y0 < y1) proc(buffer, x0, y0, x1, y1);
  }
  __glUnlockColor(ctx);
}

void __glClearRGBAColorBuffer(ColorBuffer* buffer) {
  RenderContext* ctx = buffer->head.owner;
  if (ctx->rasterKey & kRasterKeyWindowClipped) {
    __glForEachClipRect(buffer, __glClearRGBARect);
    return;
  }
  // An unclipped window needs no list of rectangles; the scissored box is cleared in one go.
  const int32_t* box = ctx->windowClipBox;
  __glClearRGBARect(buffer, box[0], box[1], box[2], box[3]);
}

}
