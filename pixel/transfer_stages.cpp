// Pixel transfer stages: scale, bias and colour maps of components; shift,
// offset and maps of colour and stencil indices; scale and bias of depth.
#include "pixel/pixel_internal.h"
#include "pixel/pixel_stages.h"
#include "pixel/pixel_transfer.h"

using namespace pixel;

namespace {

using Info = PixelSpanInfo;

// Needs the R, G, B and A maps to lie consecutively from kMapRToR, in the channel order 0 to 3.
const PixelMap& colorMap(const RenderContext* ctx, int channel) { return ctx->pixel.maps[kMapRToR + channel]; }

void channelScaleBias(const RenderContext* ctx, int channel, float* scale, float* bias) {
  const PixelState& p = ctx->pixel;
  const float scales[4] = {p.redScale, p.greenScale, p.blueScale, p.alphaScale};
  const float biases[4] = {p.redBias, p.greenBias, p.blueBias, p.alphaBias};
  *scale = scales[channel];
  *bias = biases[channel];
}

// T_c of one channel, with what can be formed once per row formed once.
struct ChannelTransfer {
  bool mapped;
  float scale, bias;        // mapped form
  float scaleMax, biasMax;  // unmapped form: scale x max, bias x max
  float max;
  const PixelMap* map;

  // Keeps a pointer to the map in the context rather than a copy, so the object must not outlive
  // the context or a change of its maps; the stages build it afresh for each row.
  ChannelTransfer(const RenderContext* ctx, int channel, float maximum) {
    mapped = ctx->pixel.mapColor != 0;
    channelScaleBias(ctx, channel, &scale, &bias);
    max = maximum;
    // Multiplying the maximum in here saves a multiplication per pixel. With scale 1, bias 0.5 and
    // maximum 255, input 0.25 gives 0.25 * 255 + 127.5 = 191.25, the same as 0.75 * 255.
    scaleMax = scale * maximum;
    biasMax = bias * maximum;
    map = &colorMap(ctx, channel);
  }
  float operator()(float v) const {
    if (mapped) {
      // The map is indexed by the unit value, so the maximum must stay out until after the lookup.
      // With 256 entries and u 0.5 the position passed to mapIndex is 127.5 + 0.5 = 128.
      const float u = static_cast<float>(static_cast<double>(v) * scale + bias);
      const int32_t i = mapIndex(static_cast<double>(map->size - 1) * u + 0.5, map->size);
      return floatMapEntry(*map, i) * max;
    }
    // The product of two floats is exact in double, so precision is not lost before the bias is
    // added.
    const float u = static_cast<float>(static_cast<double>(v) * scaleMax + biasMax);
    // The upper bound is max and not 1 because scaleMax and biasMax already contain it.
    return u > max ? max : negativeNonZero(u) ? 0.0f : u;
  }
};

// Describes a source format: how many floats a pixel occupies in the input and where each of the
// four output channels comes from.
struct Layout {
  int inputs;
  int take[4];  // input component per output channel, -1: the constant colour
};
constexpr Layout kRGBA{4, {0, 1, 2, 3}};
// Red is the fourth float of an ABGR pixel, so output channel 0 takes input 3.
constexpr Layout kABGR{4, {3, 2, 1, 0}};
constexpr Layout kBGRA{4, {2, 1, 0, 3}};
constexpr Layout kRGB{3, {0, 1, 2, -1}};
constexpr Layout kBGR{3, {2, 1, 0, -1}};
constexpr Layout kRed{1, {0, -1, -1, -1}};
constexpr Layout kGreen{1, {-1, 0, -1, -1}};
constexpr Layout kBlue{1, {-1, -1, 0, -1}};
constexpr Layout kAlpha{1, {-1, -1, -1, 0}};
// One input feeds three channels, yet each still passes through its own scale, bias and map, so
// the results may differ.
constexpr Layout kLuminance{1, {0, 0, 0, -1}};
constexpr Layout kLuminanceAlpha{2, {0, 0, 0, 1}};
constexpr Layout kRedAlpha{2, {0, -1, -1, 1}};

// Each layout gets its own loop with the layout known at compile time. Input and output must be
// separate rows: narrow layouts write faster than they read, and ABGR would overwrite s[0] before
// reading it for alpha.
template <const Layout& L>
void transferColor(RenderContext* ctx, const Info* info, const void* in, void* out) {
  const Maxima m = channelMaxima(ctx);
  const ChannelTransfer t[4] = {{ctx, 0, m.r}, {ctx, 1, m.g}, {ctx, 2, m.b}, {ctx, 3, m.a}};
  const float* constant = ctx->pixelCache.constantColor;
  const auto* s = static_cast<const float*>(in);
  auto* d = static_cast<float*>(out);
  for (int32_t i = 0; i < info->width; ++i, s += L.inputs, d += 4) {
    // The constant colour is stored without scale, bias, map or maximum, so it must already be in
    // final output form.
    for (int c = 0; c < 4; ++c) d[c] = L.take[c] < 0 ? constant[c] : t[c](s[L.take[c]]);
  }
}

// The shift limited to the index width b: beyond it, first modulo 32, then b.
int32_t limitedShift(int32_t s, int32_t bits) {
  // With 8 bits, a shift of 33 becomes 1, while 20 stays 20 modulo 32 and is then cut to 8.
  // Negative shifts pass through unchanged.
  if (s > bits) s %= 32;
  if (s > bits) s = bits;
  return s;
}

// Shift and offset in 32-bit arithmetic; shifting by 32 or more leaves 0.
int32_t shiftAndOffset(float value, int32_t shift, int32_t offset) {
  uint32_t n = indexModulo32(value);
  if (shift >= 0) {
    n = shift >= 32 ? 0 : static_cast<uint32_t>(static_cast<uint64_t>(n) << shift);
  } else {
    // Negated in 64 bits because the smallest 32-bit value has no positive counterpart. The
    // remainder keeps the distance below 32, as the shift operator demands.
    const int right = static_cast<int>((-static_cast<int64_t>(shift)) % 32);
    // The signed shift carries the sign along, so index -8 with shift -1 becomes -4.
    n = static_cast<uint32_t>(static_cast<int32_t>(n) >> right);
  }
  // Added as unsigned so that an overflow wraps; in signed arithmetic it would be undefined.
  return static_cast<int32_t>(n + static_cast<uint32_t>(offset));
}

}  // namespace

// Gives the stages one common signature, including those that have no use for the context.
#define STAGE(name) \
  void name([[maybe_unused]] RenderContext* ctx, [[maybe_unused]] const PixelSpanInfo* info, const void* in, void* out)

extern "C" {

float __glTransferUnitComponent(const RenderContext* ctx, int channel, float u) {
  if (ctx->pixel.mapColor) {
    const PixelMap& map = colorMap(ctx, channel);
    // Uses the same index formula as ChannelTransfer, so a table entry and a row stage pick the
    // same map entry for the same u. The caller still has to multiply by the channel maximum.
    return floatMapEntry(map, mapIndex(static_cast<double>(map.size - 1) * u + 0.5, map.size));
  }
  return u > 1.0f ? 1.0f : negativeNonZero(u) ? 0.0f : u;
}

// Undoes the scaling to channel maxima by multiplying with their reciprocals, bringing components
// back to the unit range.
STAGE(__glSpanUnscaleRGBA) {
  const Maxima m = channelReciprocals(ctx);
  const auto* s = static_cast<const float*>(in);
  auto* d = static_cast<float*>(out);
  for (int32_t i = 0; i < info->width; ++i, s += 4, d += 4) {
    d[0] = s[0] * m.r;
    d[1] = s[1] * m.g;
    d[2] = s[2] * m.b;
    d[3] = s[3] * m.a;
  }
}

STAGE(__glSpanTransferRGBA) { transferColor<kRGBA>(ctx, info, in, out); }
STAGE(__glSpanTransferABGR) { transferColor<kABGR>(ctx, info, in, out); }
STAGE(__glSpanTransferBGRA) { transferColor<kBGRA>(ctx, info, in, out); }
STAGE(__glSpanTransferRGB) { transferColor<kRGB>(ctx, info, in, out); }
STAGE(__glSpanTransferBGR) { transferColor<kBGR>(ctx, info, in, out); }
STAGE(__glSpanTransferRed) { transferColor<kRed>(ctx, info, in, out); }
STAGE(__glSpanTransferGreen) { transferColor<kGreen>(ctx, info, in, out); }
STAGE(__glSpanTransferBlue) { transferColor<kBlue>(ctx, info, in, out); }
STAGE(__glSpanTransferAlpha) { transferColor<kAlpha>(ctx, info, in, out); }
STAGE(__glSpanTransferLuminance) { transferColor<kLuminance>(ctx, info, in, out); }
STAGE(__glSpanTransferLuminanceAlpha) { transferColor<kLuminanceAlpha>(ctx, info, in, out); }
STAGE(__glSpanTransferRedAlpha) { transferColor<kRedAlpha>(ctx, info, in, out); }

STAGE(__glSpanTransferIndex) {
  const PixelState& p = ctx->pixel;
  const int32_t shift = limitedShift(p.indexShift, ctx->modes.colorBits);
  const auto* s = static_cast<const float*>(in);
  auto* d = static_cast<float*>(out);
  // The destination format decides the output width: one float per pixel for an index, four for
  // RGBA. The caller's output row must be sized accordingly.
  if (info->dst.format == GL_COLOR_INDEX) {
    const PixelMap& map = p.maps[kMapIToI];
    for (int32_t i = 0; i < info->width; ++i) {
      const int32_t n = shiftAndOffset(s[i], shift, p.indexOffset);
      d[i] = static_cast<float>(p.mapColor ? intMapEntry(map, static_cast<uint32_t>(n)) : n);
    }
    return;
  }
  const Maxima m = channelMaxima(ctx);
  const float max[4] = {m.r, m.g, m.b, m.a};
  for (int32_t i = 0; i < info->width; ++i, d += 4) {
    const auto n = static_cast<uint32_t>(shiftAndOffset(s[i], shift, p.indexOffset));
    // An index has no colour of its own, so these maps apply whether or not mapColor is set. They
    // must lie consecutively from kMapIToR.
    for (int c = 0; c < 4; ++c) d[c] = floatMapEntryMasked(p.maps[kMapIToR + c], n) * max[c];
  }
}

STAGE(__glSpanTransferStencil) {
  const PixelState& p = ctx->pixel;
  // Limited by the stencil width, not the colour width; the shift and offset themselves are shared
  // with colour indices, but the map has its own switch, mapStencil.
  const int32_t shift = limitedShift(p.indexShift, ctx->modes.stencilBits);
  const PixelMap& map = p.maps[kMapSToS];
  const auto* s = static_cast<const float*>(in);
  auto* d = static_cast<float*>(out);
  for (int32_t i = 0; i < info->width; ++i) {
    const int32_t n = shiftAndOffset(s[i], shift, p.indexOffset);
    d[i] = static_cast<float>(p.mapStencil ? intMapEntry(map, static_cast<uint32_t>(n)) : n);
  }
}

STAGE(__glSpanTransferDepth) {
  const PixelState& p = ctx->pixel;
  const auto* s = static_cast<const float*>(in);
  auto* d = static_cast<float*>(out);
  for (int32_t i = 0; i < info->width; ++i) {
    const double u = static_cast<double>(s[i]) * p.depthScale + p.depthBias;
    // Clamped while still a double. With scale 2 and bias -0.5, depth 0.5 gives 0.5, and 0.9 gives
    // 1.3, which becomes 1.
    d[i] = u < 0.0 ? 0.0f : u > 1.0 ? 1.0f : static_cast<float>(u);
  }
}
}
