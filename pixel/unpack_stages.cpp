// Unpack stages: source rows as they lie in memory to float working values.
#include "pixel/packed_layouts.h"
#include "pixel/pixel_internal.h"
#include "pixel/pixel_stages.h"

using namespace pixel;

namespace {

using Info = PixelSpanInfo;

// Counts components, not pixels: ten pixels of three components make 30 elements.
int32_t workingElements(const Info* info) { return info->width * info->src.components; }

// The two elements must not overlap. Reversing bytes 1, 2 in place would store 2 first and then
// copy that 2 back, losing the 1.
template <int Bytes>
void reverseElement(const uint8_t* from, uint8_t* to) {
  for (int b = 0; b < Bytes; ++b) to[b] = from[Bytes - 1 - b];
}
// Goes byte by byte, so neither side has to be aligned to the element size.
template <int Bytes>
void copyElement(const uint8_t* from, uint8_t* to) {
  for (int b = 0; b < Bytes; ++b) to[b] = from[b];
}

// Reorders or moves a whole row in its stored type; turning it into floats is left to an unpack
// stage that runs afterwards.
template <int Bytes, bool Reverse>
void elementBytes(const Info* info, const void* in, void* out) {
  const auto* s = static_cast<const uint8_t*>(in);
  auto* d = static_cast<uint8_t*>(out);
  const int32_t n = storedElements(info->src, info->width);
  for (int32_t i = 0; i < n; ++i, s += Bytes, d += Bytes) {
    if constexpr (Reverse) {
      reverseElement<Bytes>(s, d);
    } else {
      copyElement<Bytes>(s, d);
    }
  }
}

// Output group k is the source group at the running position, which then
// advances by the zoom step table's entry k.
template <int Bytes, bool Reverse>
void skipGroups(const Info* info, const void* in, void* out) {
  const auto* s = static_cast<const uint8_t*>(in);
  auto* d = static_cast<uint8_t*>(out);
  const int32_t perGroup = storedElements(info->src, 1);
  const int32_t groupBytes = info->src.groupBytes;
  // The table must have been filled by __glBuildZoomSteps for the current piece, and the width
  // must not exceed the number of entries in that piece.
  const int16_t* steps = info->zoomSteps->entries;
  // When the zoom shrinks, __glBuildZoomSteps replaces the width by the number of columns, so this
  // loop counts the groups kept and not the source pixels.
  for (int32_t k = 0; k < info->width; ++k) {
    // A second pointer walks the elements of the group so that s stays at its start. Steps 2, 3, 1
    // copy the groups 0, 2 and 5.
    const uint8_t* g = s;
    for (int32_t e = 0; e < perGroup; ++e, g += Bytes, d += Bytes) {
      if constexpr (Reverse) {
        reverseElement<Bytes>(g, d);
      } else {
        copyElement<Bytes>(g, d);
      }
    }
    // Steps count whole groups and are turned into bytes here. The advance after the last group is
    // not read through.
    s += static_cast<ptrdiff_t>(steps[k]) * groupBytes;
  }
}

// Does the work of skipGroups for groups whose size is known at compile time, copying each as one
// unit without asking for the element count.
template <int GroupBytes>
void skipFixedGroups(const Info* info, const void* in, void* out) {
  const auto* s = static_cast<const uint8_t*>(in);
  auto* d = static_cast<uint8_t*>(out);
  const int16_t* steps = info->zoomSteps->entries;
  for (int32_t k = 0; k < info->width; ++k, d += GroupBytes) {
    copyElement<GroupBytes>(s, d);
    s += static_cast<ptrdiff_t>(steps[k]) * GroupBytes;
  }
}

// Element conversions: each value computed exactly and rounded once.
template <typename T, typename Convert>
void convertElements(int32_t n, const void* in, void* out, Convert convert) {
  const auto* s = static_cast<const uint8_t*>(in);
  auto* d = static_cast<float*>(out);
  // Floats are wider than the byte and short sources, so those cannot be converted in place:
  // storing d[0] would overwrite source bytes 1 to 3 before they are read.
  for (int32_t i = 0; i < n; ++i) d[i] = convert(load<T>(s + i * sizeof(T)));
}

// A packed pixel's fields, each divided by its maximum through the double
// reciprocal of the divisor.
struct Field {
  // The shift brings the field's lowest bit to bit 0, and the mask is applied after it, so the
  // mask is always aligned to bit 0.
  int shift;
  uint32_t mask;
  double reciprocal;
};
template <typename T, size_t N>
void unpackPacked(const Info* info, const void* in, void* out, const std::array<Field, N>& fields) {
  const auto* s = static_cast<const uint8_t*>(in);
  auto* d = static_cast<float*>(out);
  for (int32_t i = 0; i < info->width; ++i) {
    // Narrow types are widened to 32 bits so that one shift and mask expression serves 8, 16 and
    // 32-bit pixels.
    const uint32_t c = load<T>(s + i * sizeof(T));
    // Components come out in the order of the field array, N floats per pixel, whatever their
    // positions in the packed word.
    for (size_t f = 0; f < N; ++f) {
      *d++ = static_cast<float>(static_cast<double>((c >> fields[f].shift) & fields[f].mask) * fields[f].reciprocal);
    }
  }
}
// Valid for 1 to 31 bits, since zero bits would divide by 0 and a shift by 32 is undefined. A
// 5-bit field at shift 11 gets mask 31, so pixel 0x8000 yields 16/31.
constexpr Field field(int shift, uint32_t bits) { return {shift, (1u << bits) - 1, 1.0 / ((1u << bits) - 1)}; }
template <typename T, const auto& Layout>
void unpackLayout(const Info* info, const void* in, void* out) {
  // Built at compile time, so the divisions for the reciprocals cost nothing per row.
  static constexpr auto fields = packed::convert<Layout, Field>(field);
  unpackPacked<T>(info, in, out, fields);
}

// Bit string walk: pixel i lies at bit startBit + i from the first byte.
bool bitAt(const uint8_t* bytes, int64_t bit, bool lsbFirst) {
  const uint8_t byte = bytes[bit >> 3];
  const int b = static_cast<int>(bit & 7);
  // Bit 10 lies in byte 1 at position 2: the mask is 0x04 when the lowest bit comes first and 0x20
  // otherwise.
  return (byte & (lsbFirst ? (1u << b) : (0x80u >> b))) != 0;
}

// Expansion to RGBA: per output channel the input component it takes, or -1.
struct Expansion {
  // Also the number of floats by which the source advances per pixel.
  int inputs;
  int take[4];
};
constexpr Expansion kRed{1, {0, -1, -1, -1}};
constexpr Expansion kGreen{1, {-1, 0, -1, -1}};
constexpr Expansion kBlue{1, {-1, -1, 0, -1}};
constexpr Expansion kAlpha{1, {-1, -1, -1, 0}};
constexpr Expansion kRGB{3, {0, 1, 2, -1}};
constexpr Expansion kBGR{3, {2, 1, 0, -1}};
constexpr Expansion kRGBA{4, {0, 1, 2, 3}};
constexpr Expansion kABGR{4, {3, 2, 1, 0}};
constexpr Expansion kBGRA{4, {2, 1, 0, 3}};
// Copies the single input to red, green and blue, leaving alpha to the default.
constexpr Expansion kLuminance{1, {0, 0, 0, -1}};
constexpr Expansion kLuminanceAlpha{2, {0, 0, 0, 1}};
constexpr Expansion kRedAlpha{2, {0, -1, -1, 1}};

// With Scaled set, components leave multiplied by their channel maxima; without it they keep their
// values. Input and output must be separate rows, because most layouts write more floats than they
// read.
template <const Expansion& E, bool Scaled>
void expand(RenderContext* ctx, const Info* info, const void* in, void* out) {
  const Maxima m = channelMaxima(ctx);
  const float scale[4] = {m.r, m.g, m.b, m.a};
  // Absent colours are 0 and absent alpha is fully opaque, which is the alpha maximum in scaled
  // form and 1 otherwise. The transfer stages take the constant colour instead.
  float missing[4] = {0.0f, 0.0f, 0.0f, Scaled ? m.a : 1.0f};
  const auto* s = static_cast<const float*>(in);
  auto* d = static_cast<float*>(out);
  for (int32_t i = 0; i < info->width; ++i, s += E.inputs, d += 4) {
    for (int c = 0; c < 4; ++c) {
      const int t = E.take[c];
      if (t < 0) {
        d[c] = missing[c];
      } else if constexpr (Scaled) {
        d[c] = s[t] * scale[c];
      } else {
        d[c] = s[t];
      }
    }
  }
}

}  // namespace

// One signature for the stages, so that a row can be passed from one to the next through the same
// kind of call.
#define STAGE(name) \
  void name([[maybe_unused]] RenderContext* ctx, [[maybe_unused]] const PixelSpanInfo* info, const void* in, void* out)

extern "C" {

STAGE(__glSpanSwapBytes2) { elementBytes<2, true>(info, in, out); }
STAGE(__glSpanSwapBytes4) { elementBytes<4, true>(info, in, out); }
// Swaps and skips in one pass, so groups the zoom drops are not touched at all.
STAGE(__glSpanSwapBytes2Skip) { skipGroups<2, true>(info, in, out); }
STAGE(__glSpanSwapBytes4Skip) { skipGroups<4, true>(info, in, out); }
STAGE(__glSpanAlignCopy2) { elementBytes<2, false>(info, in, out); }
STAGE(__glSpanAlignCopy4) { elementBytes<4, false>(info, in, out); }
// Runs the same bytewise copy as the aligned variant __glSpanSkipCopyShorts, which is why
// alignment makes no difference to the result.
STAGE(__glSpanSkipCopyShortsUnaligned) { skipGroups<2, false>(info, in, out); }
STAGE(__glSpanSkipCopyWordsUnaligned) { skipGroups<4, false>(info, in, out); }
STAGE(__glSpanSkipCopyBytes) { skipGroups<1, false>(info, in, out); }
STAGE(__glSpanSkipCopyShorts) { skipGroups<2, false>(info, in, out); }
STAGE(__glSpanSkipCopyWords) { skipGroups<4, false>(info, in, out); }
// The fixed stages take their step size from the template, so they suit only groups of exactly
// that many bytes.
STAGE(__glSpanSkipCopy1) { skipFixedGroups<1>(info, in, out); }
STAGE(__glSpanSkipCopy3) { skipFixedGroups<3>(info, in, out); }
STAGE(__glSpanSkipCopy4) { skipFixedGroups<4>(info, in, out); }

STAGE(__glSpanUnpackUbyteTable) {
  // A byte has only 256 values, so a lookup replaces the multiplication.
  convertElements<uint8_t>(workingElements(info), in, out, [](uint8_t c) { return kUbyteToFloat[c]; });
}
STAGE(__glSpanUnpackByte) {
  convertElements<int8_t>(workingElements(info), in, out, [](int8_t c) {
    // Maps the signed range symmetrically: -128 gives -255/255 = -1 and 127 gives 255/255 = 1. As
    // a consequence 0 becomes 1/255, not 0.
    return static_cast<float>(static_cast<double>(2 * c + 1) * kUbyteReciprocal);
  });
}
STAGE(__glSpanUnpackUshort) {
  convertElements<uint16_t>(workingElements(info), in, out, [](uint16_t c) {
    return static_cast<float>(static_cast<double>(c) * kUshortReciprocal);
  });
}
STAGE(__glSpanUnpackShort) {
  convertElements<int16_t>(workingElements(info), in, out, [](int16_t c) {
    // The element is promoted to int, so doubling cannot overflow: -32768 gives -65535, which
    // becomes -1.
    return static_cast<float>(static_cast<double>(2 * c + 1) * kUshortReciprocal);
  });
}
// 32 x 24 bits need the extended product to round only once.
STAGE(__glSpanUnpackUint) {
  convertElements<uint32_t>(workingElements(info), in, out, [](uint32_t c) {
    return static_cast<float>(static_cast<long double>(c) * kUintReciprocal);
  });
}
STAGE(__glSpanUnpackInt) {
  convertElements<int32_t>(workingElements(info), in, out, [](int32_t c) {
    // Doubled in long double, since twice a 32-bit integer may not fit in an int. The smallest
    // value gives -4294967295 and so -1.
    return static_cast<float>((static_cast<long double>(c) * 2.0L + 1.0L) * kUintReciprocal);
  });
}

// The packed stages read one element per pixel and produce as many floats as the layout has
// fields.
STAGE(__glSpanUnpackUbyte332) { unpackLayout<uint8_t, packed::kUbyte332>(info, in, out); }
STAGE(__glSpanUnpackUshort4444) { unpackLayout<uint16_t, packed::kUshort4444>(info, in, out); }
STAGE(__glSpanUnpackUshort5551) { unpackLayout<uint16_t, packed::kUshort5551>(info, in, out); }
STAGE(__glSpanUnpackUint8888) { unpackLayout<uint32_t, packed::kUint8888>(info, in, out); }
STAGE(__glSpanUnpackUint1010102) { unpackLayout<uint32_t, packed::kUint1010102>(info, in, out); }
STAGE(__glSpanUnpackUshort1555) { unpackLayout<uint16_t, packed::kUshort1555>(info, in, out); }
STAGE(__glSpanUnpackUshort565) { unpackLayout<uint16_t, packed::kUshort565>(info, in, out); }

STAGE(__glSpanUnpackIndexUbyte) {
  // Indices keep their numeric value instead of being brought to the unit range, and there is one
  // per pixel, so the width itself is the count.
  convertElements<uint8_t>(info->width, in, out, [](uint8_t c) { return static_cast<float>(c); });
}
STAGE(__glSpanUnpackIndexByte) {
  convertElements<int8_t>(info->width, in, out, [](int8_t c) { return static_cast<float>(c); });
}
STAGE(__glSpanUnpackIndexUshort) {
  convertElements<uint16_t>(info->width, in, out, [](uint16_t c) { return static_cast<float>(c); });
}
STAGE(__glSpanUnpackIndexShort) {
  convertElements<int16_t>(info->width, in, out, [](int16_t c) { return static_cast<float>(c); });
}
STAGE(__glSpanUnpackIndexUint) {
  // Values above 2 to the 24th may be rounded: 16777217 becomes 16777216.
  convertElements<uint32_t>(info->width, in, out, [](uint32_t c) { return static_cast<float>(c); });
}
STAGE(__glSpanUnpackIndexInt) {
  convertElements<int32_t>(info->width, in, out, [](int32_t c) { return static_cast<float>(c); });
}

STAGE(__glSpanClampFloat) {
  const auto* s = static_cast<const float*>(in);
  auto* d = static_cast<float*>(out);
  const int32_t n = workingElements(info);
  for (int32_t i = 0; i < n; ++i) {
    const float v = s[i];
    // Each output depends only on the input at the same place, so this stage also works with both
    // rows in the same memory.
    d[i] = v > 1.0f ? 1.0f : negativeNonZero(v) ? 0.0f : v;
  }
}

STAGE(__glSpanUnpackBitmap) {
  const auto* bytes = static_cast<const uint8_t*>(in);
  auto* d = static_cast<float*>(out);
  const bool lsb = info->src.lsbFirst != 0;
  // Kept in 64 bits, so the bit position start + i cannot overflow for a wide row.
  const int64_t start = info->src.startBit;
  for (int32_t i = 0; i < info->width; ++i) d[i] = bitAt(bytes, start + i, lsb) ? 1.0f : 0.0f;
}
STAGE(__glSpanUnpackBitmapSkip) {
  const auto* bytes = static_cast<const uint8_t*>(in);
  auto* d = static_cast<float*>(out);
  const bool lsb = info->src.lsbFirst != 0;
  const int16_t* steps = info->zoomSteps->entries;
  int64_t bit = info->src.startBit;
  for (int32_t k = 0; k < info->width; ++k) {
    d[k] = bitAt(bytes, bit, lsb) ? 1.0f : 0.0f;
    // Steps count pixels, and a pixel is one bit here, so no group size is involved. From start
    // bit 3, steps 2 and 1 read bits 3, 5 and 6.
    bit += steps[k];
  }
}

STAGE(__glSpanExpandRed) { expand<kRed, true>(ctx, info, in, out); }
STAGE(__glSpanExpandGreen) { expand<kGreen, true>(ctx, info, in, out); }
STAGE(__glSpanExpandBlue) { expand<kBlue, true>(ctx, info, in, out); }
STAGE(__glSpanExpandAlpha) { expand<kAlpha, true>(ctx, info, in, out); }
STAGE(__glSpanExpandRGB) { expand<kRGB, true>(ctx, info, in, out); }
STAGE(__glSpanExpandBGR) { expand<kBGR, true>(ctx, info, in, out); }
// The identity layout leaves the order alone, so only the multiplication by the maxima remains.
STAGE(__glSpanScaleRGBA) { expand<kRGBA, true>(ctx, info, in, out); }
STAGE(__glSpanExpandABGR) { expand<kABGR, true>(ctx, info, in, out); }
STAGE(__glSpanExpandBGRA) { expand<kBGRA, true>(ctx, info, in, out); }
STAGE(__glSpanExpandLuminance) { expand<kLuminance, true>(ctx, info, in, out); }
STAGE(__glSpanExpandLuminanceAlpha) { expand<kLuminanceAlpha, true>(ctx, info, in, out); }
STAGE(__glSpanExpandRedAlpha) { expand<kRedAlpha, true>(ctx, info, in, out); }
// The unscaled stages reorder and fill in components for a consumer that still expects the
// source's own range.
STAGE(__glSpanExpandRedUnscaled) { expand<kRed, false>(ctx, info, in, out); }
STAGE(__glSpanExpandGreenUnscaled) { expand<kGreen, false>(ctx, info, in, out); }
STAGE(__glSpanExpandBlueUnscaled) { expand<kBlue, false>(ctx, info, in, out); }
STAGE(__glSpanExpandAlphaUnscaled) { expand<kAlpha, false>(ctx, info, in, out); }
STAGE(__glSpanExpandRGBUnscaled) { expand<kRGB, false>(ctx, info, in, out); }
STAGE(__glSpanExpandBGRUnscaled) { expand<kBGR, false>(ctx, info, in, out); }
STAGE(__glSpanExpandABGRUnscaled) { expand<kABGR, false>(ctx, info, in, out); }
STAGE(__glSpanExpandBGRAUnscaled) { expand<kBGRA, false>(ctx, info, in, out); }
STAGE(__glSpanExpandLuminanceUnscaled) { expand<kLuminance, false>(ctx, info, in, out); }
STAGE(__glSpanExpandLuminanceAlphaUnscaled) { expand<kLuminanceAlpha, false>(ctx, info, in, out); }
STAGE(__glSpanExpandRedAlphaUnscaled) { expand<kRedAlpha, false>(ctx, info, in, out); }
}
