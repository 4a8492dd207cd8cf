// Pack stages: float working rows to destination rows in memory.
#include <algorithm>
#include <cmath>

#include "pixel/packed_layouts.h"
#include "pixel/pixel_internal.h"
#include "pixel/pixel_stages.h"

using namespace pixel;

namespace {

using Info = PixelSpanInfo;

// Converts one row of float pixels into the elements a destination image stores, through stages
// that share one signature and each read one row and write another. Reductions pick and order
// channels out of RGBA, clamps limit the range, pack stages turn floats into integers or bit
// fields, and the byte stages swap or copy finished elements. Reduction has to come before
// packing, since the packers expect only the channels the destination keeps. Counts come from the
// span record, so its destination layout must be computed before these stages run.
int32_t workingElements(const Info* info) { return info->width * info->dst.components; }

// Reduction: the RGBA channels the destination takes, in its order.
struct Reduction {
  // Only the first outputs entries of take are read; the rest are zero filler.
  int outputs;
  int take[4];
};
constexpr Reduction kRed{1, {0}};
constexpr Reduction kGreen{1, {1}};
constexpr Reduction kBlue{1, {2}};
constexpr Reduction kAlpha{1, {3}};
constexpr Reduction kRGB{3, {0, 1, 2}};
constexpr Reduction kBGR{3, {2, 1, 0}};
constexpr Reduction kRGBA{4, {0, 1, 2, 3}};
constexpr Reduction kABGR{4, {3, 2, 1, 0}};
constexpr Reduction kBGRA{4, {2, 1, 0, 3}};
constexpr Reduction kRedAlpha{2, {0, 3}};

// The reduction is a template argument, so the channel count and order are constants in each
// instance. The input advances four floats per pixel, the output only by the channels taken.
template <const Reduction& R, bool Scaled>
void reduce(RenderContext* ctx, const Info* info, const void* in, void* out) {
  const Maxima m = channelReciprocals(ctx);
  const float reciprocal[4] = {m.r, m.g, m.b, m.a};
  const auto* s = static_cast<const float*>(in);
  auto* d = static_cast<float*>(out);
  for (int32_t i = 0; i < info->width; ++i, s += 4) {
    for (int c = 0; c < R.outputs; ++c) {
      // The factor is looked up by source channel, not by output position: the first output of
      // kBGR is channel 2 and uses the blue factor.
      const int t = R.take[c];
      *d++ = Scaled ? s[t] * reciprocal[t] : s[t];
    }
  }
}

// Green and blue first, then red, unrounded; only the upper end is limited.
template <bool WithAlpha>
void reduceLuminance(RenderContext* ctx, const Info* info, const void* in, void* out) {
  const Maxima m = channelReciprocals(ctx);
  const auto* s = static_cast<const float*>(in);
  auto* d = static_cast<float*>(out);
  for (int32_t i = 0; i < info->width; ++i, s += 4) {
    const float r = s[0] * m.r;
    const float g = s[1] * m.g;
    const float b = s[2] * m.b;
    // The sum is compared with 1 before it is narrowed to float: scaled channels 0.5, 0.4 and 0.3
    // add up to 1.2 and store 1.0. A negative sum passes through.
    const long double sum = (static_cast<long double>(g) + b) + r;
    *d++ = sum > 1.0L ? 1.0f : static_cast<float>(sum);
    // Alpha is scaled but, unlike the sum, not limited.
    if constexpr (WithAlpha) *d++ = s[3] * m.a;
  }
}

// The cast to T keeps only the low bits of the converted value, so an out-of-range result wraps
// unless the conversion saturates or the row was clamped earlier.
template <typename T, typename Convert>
void packElements(int32_t n, const void* in, void* out, Convert convert) {
  const auto* s = static_cast<const float*>(in);
  auto* d = static_cast<uint8_t*>(out);
  for (int32_t i = 0; i < n; ++i) store<T>(d + i * sizeof(T), static_cast<T>(convert(s[i])));
}

// Unsigned: the nearest integer, halves up. Signed: the floor of v (2^n - 1) / 2.
uint64_t roundedUnsigned(float v, double scale) { return static_cast<uint64_t>(truncToInt64(v * scale + 0.5)); }
// With scale 255, 1.0 gives 127.5 and floors to 127, while -1.0 gives -127.5 and floors to -128,
// so the full signed range is reached. The unsigned return type keeps the two's complement bits
// for the later narrowing.
uint64_t flooredSigned(float v, double scale) {
  return static_cast<uint64_t>(truncToInt64(std::floor(static_cast<double>(v) * scale * 0.5)));
}
// The 32-bit types saturate: the unpack's own values just above 1.0 must not
// wrap around.
uint32_t saturatedUnsigned32(float v) {
  // The 64-bit intermediate can hold results beyond 32 bits, which lets the next line see the
  // excess and limit it.
  const int64_t n = truncToInt64(v * static_cast<double>(kUintScale) + 0.5);
  return n < 0 ? 0u : n > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<uint32_t>(n);
}
// Follows the floor rule of flooredSigned, but limits both ends instead of wrapping.
int32_t saturatedSigned32(float v) {
  const int64_t n = truncToInt64(std::floor(static_cast<double>(v) * static_cast<double>(kUintScale) * 0.5));
  return n < INT32_MIN ? INT32_MIN : n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
}

// Packed types truncate single-precision products.
struct PackField {
  int shift;
  uint32_t mask;
  // The largest value of the field as a float, so an input of 1.0 fills the field: 31 for 5 bits.
  float multiplier;
};
// The width must stay below 32, since the shift of a 32-bit one is undefined from there on.
constexpr PackField pf(int shift, uint32_t bits) {
  return {shift, (1u << bits) - 1, static_cast<float>((1u << bits) - 1)};
}
template <typename T, size_t N>
void packPacked(const Info* info, const void* in, void* out, const std::array<PackField, N>& fields) {
  const auto* s = static_cast<const float*>(in);
  auto* d = static_cast<uint8_t*>(out);
  // The input advances by the number of fields, not by dst.components, which is 1 for a packed
  // type. The row must therefore already hold exactly N channels per pixel.
  for (int32_t i = 0; i < info->width; ++i, s += N) {
    uint32_t value = 0;
    for (size_t f = 0; f < N; ++f) {
      // Nothing is added for rounding: 0.5 in a 5-bit field gives 15.5 and stores 15.
      const float product = s[f] * fields[f].multiplier;
      const auto t = static_cast<uint32_t>(static_cast<uint64_t>(truncToInt64(product)));
      // The mask keeps an oversized value out of the neighbouring fields. In a 565 pixel, 1.0, 0.5
      // and 0.0 become 31, 31 and 0, which combine to 0xFBE0.
      value |= (t & fields[f].mask) << fields[f].shift;
    }
    store<T>(d + i * sizeof(T), static_cast<T>(value));
  }
}
template <typename T, const auto& Layout>
void packLayout(const Info* info, const void* in, void* out) {
  static constexpr auto fields = packed::convert<Layout, PackField>(pf);
  packPacked<T>(info, in, out, fields);
}

// The mask is applied to the integer index, so large indices wrap instead of saturating. The
// signed types pass a mask without the sign bit: 200 packed as a signed byte becomes 72.
template <typename T>
void packIndex(const Info* info, const void* in, void* out, uint32_t mask) {
  packElements<T>(info->width, in, out, [mask](float v) { return indexModulo32(v) & mask; });
}

// Works byte by byte, so neither row needs the alignment of its elements. The reversing form needs
// separate input and output rows, because in place it would read bytes it has already overwritten.
template <int Bytes, bool Reverse>
void outBytes(const Info* info, const void* in, void* out) {
  const auto* s = static_cast<const uint8_t*>(in);
  auto* d = static_cast<uint8_t*>(out);
  const int32_t n = storedElements(info->dst, info->width);
  for (int32_t i = 0; i < n; ++i, s += Bytes, d += Bytes) {
    for (int b = 0; b < Bytes; ++b) d[b] = Reverse ? s[Bytes - 1 - b] : s[b];
  }
}

}  // namespace

#define STAGE(name) \
  void name([[maybe_unused]] RenderContext* ctx, [[maybe_unused]] const PixelSpanInfo* info, const void* in, void* out)

extern "C" {

STAGE(__glSpanReduceRed) { reduce<kRed, true>(ctx, info, in, out); }
STAGE(__glSpanReduceGreen) { reduce<kGreen, true>(ctx, info, in, out); }
STAGE(__glSpanReduceBlue) { reduce<kBlue, true>(ctx, info, in, out); }
STAGE(__glSpanReduceAlpha) { reduce<kAlpha, true>(ctx, info, in, out); }
STAGE(__glSpanReduceRGB) { reduce<kRGB, true>(ctx, info, in, out); }
STAGE(__glSpanReduceBGR) { reduce<kBGR, true>(ctx, info, in, out); }
STAGE(__glSpanReduceRGBA) { reduce<kRGBA, true>(ctx, info, in, out); }
STAGE(__glSpanReduceABGR) { reduce<kABGR, true>(ctx, info, in, out); }
STAGE(__glSpanReduceBGRA) { reduce<kBGRA, true>(ctx, info, in, out); }
STAGE(__glSpanReduceRedAlpha) { reduce<kRedAlpha, true>(ctx, info, in, out); }
STAGE(__glSpanReduceLuminance) { reduceLuminance<false>(ctx, info, in, out); }
STAGE(__glSpanReduceLuminanceAlpha) { reduceLuminance<true>(ctx, info, in, out); }
// The unscaled forms only select and order channels; the values keep the range they came in with.
STAGE(__glSpanReduceRedUnscaled) { reduce<kRed, false>(ctx, info, in, out); }
STAGE(__glSpanReduceGreenUnscaled) { reduce<kGreen, false>(ctx, info, in, out); }
STAGE(__glSpanReduceBlueUnscaled) { reduce<kBlue, false>(ctx, info, in, out); }
STAGE(__glSpanReduceAlphaUnscaled) { reduce<kAlpha, false>(ctx, info, in, out); }
STAGE(__glSpanReduceRGBUnscaled) { reduce<kRGB, false>(ctx, info, in, out); }
STAGE(__glSpanReduceBGRUnscaled) { reduce<kBGR, false>(ctx, info, in, out); }
STAGE(__glSpanReduceABGRUnscaled) { reduce<kABGR, false>(ctx, info, in, out); }
STAGE(__glSpanReduceBGRAUnscaled) { reduce<kBGRA, false>(ctx, info, in, out); }
STAGE(__glSpanReduceRedAlphaUnscaled) { reduce<kRedAlpha, false>(ctx, info, in, out); }

STAGE(__glSpanClampFloatOut) {
  const auto* s = static_cast<const float*>(in);
  auto* d = static_cast<float*>(out);
  const int32_t n = workingElements(info);
  for (int32_t i = 0; i < n; ++i) d[i] = s[i] > 1.0f ? 1.0f : negativeNonZero(s[i]) ? 0.0f : s[i];
}
// Limits the lower end only: -0.25 becomes 0, but 1.5 stays 1.5.
STAGE(__glSpanClampNegative) {
  const auto* s = static_cast<const float*>(in);
  auto* d = static_cast<float*>(out);
  const int32_t n = workingElements(info);
  for (int32_t i = 0; i < n; ++i) d[i] = negativeNonZero(s[i]) ? 0.0f : s[i];
}

// Adding a half before truncation sends 0.5 to 128 and 1.0 to 255.
STAGE(__glSpanPackUbyte) {
  packElements<uint8_t>(workingElements(info), in, out, [](float v) { return roundedUnsigned(v, 255.0); });
}
// Signed results are stored through the unsigned type of the same size, which leaves their bits
// unchanged: -128 is written as 0x80.
STAGE(__glSpanPackByte) {
  packElements<uint8_t>(workingElements(info), in, out, [](float v) { return flooredSigned(v, 255.0); });
}
STAGE(__glSpanPackUshort) {
  packElements<uint16_t>(workingElements(info), in, out, [](float v) { return roundedUnsigned(v, 65535.0); });
}
STAGE(__glSpanPackShort) {
  packElements<uint16_t>(workingElements(info), in, out, [](float v) { return flooredSigned(v, 65535.0); });
}
// The 32-bit conversions limit their own results, so they do not depend on an earlier clamp to
// avoid wrapping.
STAGE(__glSpanPackUint) { packElements<uint32_t>(workingElements(info), in, out, saturatedUnsigned32); }
STAGE(__glSpanPackInt) {
  packElements<uint32_t>(workingElements(info), in, out,
                         [](float v) { return static_cast<uint32_t>(saturatedSigned32(v)); });
}

// The element type must be as wide as the fields of its layout together, or the cast on storing
// would cut off the top ones.
STAGE(__glSpanPackUbyte332) { packLayout<uint8_t, packed::kUbyte332>(info, in, out); }
STAGE(__glSpanPackUshort4444) { packLayout<uint16_t, packed::kUshort4444>(info, in, out); }
STAGE(__glSpanPackUshort5551) { packLayout<uint16_t, packed::kUshort5551>(info, in, out); }
STAGE(__glSpanPackUint8888) { packLayout<uint32_t, packed::kUint8888>(info, in, out); }
STAGE(__glSpanPackUint1010102) { packLayout<uint32_t, packed::kUint1010102>(info, in, out); }
STAGE(__glSpanPackUshort1555) { packLayout<uint16_t, packed::kUshort1555>(info, in, out); }
STAGE(__glSpanPackUshort565) { packLayout<uint16_t, packed::kUshort565>(info, in, out); }

STAGE(__glSpanPackIndexUbyte) { packIndex<uint8_t>(info, in, out, 0xFF); }
STAGE(__glSpanPackIndexByte) { packIndex<uint8_t>(info, in, out, 0x7F); }
STAGE(__glSpanPackIndexUshort) { packIndex<uint16_t>(info, in, out, 0xFFFF); }
STAGE(__glSpanPackIndexShort) { packIndex<uint16_t>(info, in, out, 0x7FFF); }
STAGE(__glSpanPackIndexUint) { packIndex<uint32_t>(info, in, out, 0xFFFFFFFFu); }
STAGE(__glSpanPackIndexInt) { packIndex<uint32_t>(info, in, out, 0x7FFFFFFFu); }

// Only the bits of the span change; the bits it shares a byte with are kept.
STAGE(__glSpanPackBitmap) {
  const auto* s = static_cast<const float*>(in);
  auto* bytes = static_cast<uint8_t*>(out);
  const bool lsb = info->dst.lsbFirst != 0;
  // The row may begin inside its first byte. With startBit 5 and width 10, the first pass writes 3
  // bits and the second writes 7 at the start of the next byte.
  int64_t bit = info->dst.startBit;
  int32_t i = 0;
  const int32_t n = info->width;
  while (i < n) {
    uint8_t* byte = bytes + (bit >> 3);
    const int first = static_cast<int>(bit & 7);
    const int count = std::min(8 - first, n - i);
    // A byte covered only in part is read first so that its other bits survive; a fully covered
    // one is not read.
    uint8_t value = first == 0 && count == 8 ? 0 : *byte;
    for (int b = first; b < first + count; ++b, ++i) {
      const uint8_t mask = static_cast<uint8_t>(lsb ? (1u << b) : (0x80u >> b));
      // Only the lowest bit of the index counts, so 2 clears the pixel and 3 sets it.
      if (indexModulo32(s[i]) & 1) {
        value |= mask;
      } else {
        // Clearing is needed because a partly covered byte still carries its old bits.
        value &= static_cast<uint8_t>(~mask);
      }
    }
    *byte = value;
    bit += count;
  }
}

STAGE(__glSpanSwapBytes2Out) { outBytes<2, true>(info, in, out); }
STAGE(__glSpanSwapBytes4Out) { outBytes<4, true>(info, in, out); }
STAGE(__glSpanAlignCopy2Out) { outBytes<2, false>(info, in, out); }
STAGE(__glSpanAlignCopy4Out) { outBytes<4, false>(info, in, out); }

// The size comes from the source layout, so both sides must store pixels alike. A bitmap is copied
// in whole bytes, including bits outside the span: start bit 5 and width 10 copy 2 bytes. The rows
// must not overlap, as memcpy requires.
STAGE(__glSpanCopy) {
  const PixelImageLayout& s = info->src;
  const int64_t bytes = s.type == GL_BITMAP ? (s.startBit + static_cast<int64_t>(info->width) + 7) / 8
                                            : static_cast<int64_t>(info->width) * s.groupBytes;
  std::memcpy(out, in, static_cast<size_t>(bytes));
}
}
