// Unpack then pack, in the [0, 1] working form: every accepted format and
// type gives back what it was given.
#include <random>

#include "tests/pixel/pixel_rig.h"

namespace {

using pixelrig::rowInfo;
using pixelrig::Rig;

// Pairs the stage that turns one element type into floats with the stage that turns the floats
// back. The round trip test crosses these rows with kFormats. A new 32-bit packed type also needs
// its field layout in valuesOf, which treats a 4-byte type it does not name as 10-10-10-2.
struct TypeStages {
  GLenum type;
  PixelStageProc unpack;  // null for GL_FLOAT
  PixelStageProc pack;
  // A nonzero count both limits the formats the type is paired with and replaces the component
  // counts in the span record. 5-6-5 has 3, so it meets RGB and BGR alone.
  int packedComponents;  // 0 for the scaled types
};
const TypeStages kTypes[] = {
    {GL_UNSIGNED_BYTE, __glSpanUnpackUbyteTable, __glSpanPackUbyte, 0},
    {GL_BYTE, __glSpanUnpackByte, __glSpanPackByte, 0},
    {GL_UNSIGNED_SHORT, __glSpanUnpackUshort, __glSpanPackUshort, 0},
    {GL_SHORT, __glSpanUnpackShort, __glSpanPackShort, 0},
    {GL_UNSIGNED_INT, __glSpanUnpackUint, __glSpanPackUint, 0},
    {GL_INT, __glSpanUnpackInt, __glSpanPackInt, 0},
    {GL_FLOAT, nullptr, nullptr, 0},
    {GL_UNSIGNED_BYTE_3_3_2_EXT, __glSpanUnpackUbyte332, __glSpanPackUbyte332, 3},
    {GL_UNSIGNED_SHORT_4_4_4_4_EXT, __glSpanUnpackUshort4444, __glSpanPackUshort4444, 4},
    {GL_UNSIGNED_SHORT_5_5_5_1_EXT, __glSpanUnpackUshort5551, __glSpanPackUshort5551, 4},
    {GL_UNSIGNED_INT_8_8_8_8_EXT, __glSpanUnpackUint8888, __glSpanPackUint8888, 4},
    {GL_UNSIGNED_INT_10_10_10_2_EXT, __glSpanUnpackUint1010102, __glSpanPackUint1010102, 4},
    {kType1555, __glSpanUnpackUshort1555, __glSpanPackUshort1555, 4},
    {kType565, __glSpanUnpackUshort565, __glSpanPackUshort565, 3},
};

// Expand spreads a format's components into RGBA and reduce picks them out again. Reduce has to
// undo expand exactly, since the test compares bytes.
struct FormatStages {
  GLenum format;
  PixelStageProc expand;  // unscaled; null: the row already is RGBA
  PixelStageProc reduce;
};
// The luminance rows reduce with the red stages: expansion copies L into red, green and blue, so
// red alone gives L back, while a luminance reduction would sum the three. Depth has no RGBA form
// and goes straight from unpack to pack.
const FormatStages kFormats[] = {
    {GL_RED, __glSpanExpandRedUnscaled, __glSpanReduceRedUnscaled},
    {GL_GREEN, __glSpanExpandGreenUnscaled, __glSpanReduceGreenUnscaled},
    {GL_BLUE, __glSpanExpandBlueUnscaled, __glSpanReduceBlueUnscaled},
    {GL_ALPHA, __glSpanExpandAlphaUnscaled, __glSpanReduceAlphaUnscaled},
    {GL_RGB, __glSpanExpandRGBUnscaled, __glSpanReduceRGBUnscaled},
    {GL_BGR_EXT, __glSpanExpandBGRUnscaled, __glSpanReduceBGRUnscaled},
    {GL_RGBA, nullptr, nullptr},
    {GL_ABGR_EXT, __glSpanExpandABGRUnscaled, __glSpanReduceABGRUnscaled},
    {GL_BGRA_EXT, __glSpanExpandBGRAUnscaled, __glSpanReduceBGRAUnscaled},
    {GL_LUMINANCE, __glSpanExpandLuminanceUnscaled, __glSpanReduceRedUnscaled},
    {GL_LUMINANCE_ALPHA, __glSpanExpandLuminanceAlphaUnscaled, __glSpanReduceRedAlphaUnscaled},
    {kFormatRedAlpha, __glSpanExpandRedAlphaUnscaled, __glSpanReduceRedAlphaUnscaled},
    {GL_DEPTH_COMPONENT, nullptr, nullptr},
};

// Runs stages in turn between two row buffers; returns the last output.
class Chain {
 public:
  // With nothing but null stages this returns the input pointer itself, otherwise one of the two
  // member buffers, which the next run overwrites. Passing an earlier result back in could make
  // the first stage read and write the same buffer.
  const void* run(RenderContext* ctx, const PixelSpanInfo& info, const void* in,
                  std::initializer_list<PixelStageProc> stages) {
    const void* from = in;
    int k = 0;
    for (PixelStageProc s : stages) {
      if (s == nullptr) continue;
      // The counter moves only for stages that run, so a skipped one cannot make a stage's input
      // its output. Four stages write a_, b_, a_, b_.
      void* to = buffers_[k++ & 1];
      s(ctx, &info, from, to);
      from = to;
    }
    return from;
  }

 private:
  // Neither buffer is bounds checked, so callers cap their rows at kPixelRowPixels.
  alignas(16) uint8_t a_[kRowBufferBytes];
  alignas(16) uint8_t b_[kRowBufferBytes];
  // These point into the object itself; a copied Chain would still write to the original's
  // buffers.
  void* buffers_[2] = {a_, b_};
};

// Every element value a type offers for the test: all of an 8- or 16-bit
// type, the field values of the 32-bit packed types one field at a time, and
// 0, 1, top and bottom of the 32-bit scaled types.
std::vector<uint32_t> valuesOf(GLenum type) {
  std::vector<uint32_t> v;
  const int bytes = __glBytesPerElement(type);
  // A float holds 24 significant bits, so most 32-bit values cannot come back exactly. The
  // extremes do: 0xFFFFFFFF unpacks slightly above 1.0 and saturates when packed.
  if (type == GL_UNSIGNED_INT) return {0, 1, 0xFFFFFFFFu};
  if (type == GL_INT) return {0, 1, 0x7FFFFFFFu, 0x80000000u};
  if (bytes <= 2) {
    for (uint32_t c = 0; c < (1u << (8 * bytes)); ++c) v.push_back(c);
    return v;
  }
  // What remains are the 4-byte packed types and GL_FLOAT. For GL_FLOAT just the number of values
  // matters, because the test overwrites the bytes with random floats.
  const int shifts8888[] = {24, 16, 8, 0};
  const int bits8888[] = {8, 8, 8, 8};
  const int shifts1010102[] = {22, 12, 2, 0};
  const int bits1010102[] = {10, 10, 10, 2};
  const bool is8888 = type == GL_UNSIGNED_INT_8_8_8_8_EXT;
  for (int f = 0; f < 4; ++f) {
    const int shift = is8888 ? shifts8888[f] : shifts1010102[f];
    const int width = is8888 ? bits8888[f] : bits1010102[f];
    // The extra bit keeps another field nonzero while one field is swept, so a leak between fields
    // shows. In 8-8-8-8, value 5 of the second field becomes 0x80050000.
    for (uint32_t c = 0; c < (1u << width); ++c) v.push_back((c << shift) | (f == 0 ? 1u : 0x80000000u));
  }
  return v;
}

// Expects 3 or 4; the scaled types, with a count of 0, must be let through before this is asked.
bool acceptsPacked(GLenum format, int components) {
  if (components == 3) return format == GL_RGB || format == GL_BGR_EXT;
  return format == GL_RGBA || format == GL_ABGR_EXT || format == GL_BGRA_EXT;
}

TEST(RoundTrip, EveryColourAndDepthFormatAndType) {
  Rig rig(fixture::rgbaModes(32));
  static Chain chain;
  int combinations = 0;
  for (const FormatStages& f : kFormats) {
    for (const TypeStages& t : kTypes) {
      if (t.packedComponents != 0 && !acceptsPacked(f.format, t.packedComponents)) continue;
      ++combinations;
      const std::vector<uint32_t> values = valuesOf(t.type);
      const int bytes = __glBytesPerElement(t.type);
      const int perPixel = __glElementsPerGroup(f.format, t.type);
      // Pixels of `perPixel` elements, the values cycled through the elements.
      const int pixels = std::min<int>(kPixelRowPixels, static_cast<int>((values.size() + perPixel - 1) / perPixel));
      // Batches advance by whole rows until the list is used up. 256 byte values in RGB need 86
      // pixels, or 258 elements, so the last two elements wrap round to values 0 and 1.
      for (size_t start = 0; start < values.size(); start += static_cast<size_t>(pixels) * perPixel) {
        std::vector<uint8_t> source(static_cast<size_t>(pixels) * perPixel * bytes);
        for (size_t e = 0; e < source.size() / bytes; ++e) {
          const uint32_t value = values[(start + e) % values.size()];
          // Copies the low bytes of the 32-bit value, which relies on a little-endian machine.
          std::memcpy(&source[e * bytes], &value, bytes);
        }
        if (t.type == GL_FLOAT) {
          // Seeding with the format makes a failure repeatable. Values outside [0, 1] also show
          // that the unscaled stages do not clamp.
          std::mt19937 random(static_cast<uint32_t>(f.format));
          for (size_t e = 0; e < source.size() / 4; ++e) {
            const float v = std::uniform_real_distribution<float>(-2.0f, 2.0f)(random);
            std::memcpy(&source[e * 4], &v, 4);
          }
        }
        PixelSpanInfo info = rowInfo(pixels, f.format, t.type, f.format, t.type);
        // rowInfo sets 1; this test stays in [0, 1] and uses the Unscaled expand and reduce
        // stages.
        info.framebufferScale = 0;
        // rowInfo counts a packed pixel as one element, but between unpack and pack the row has 3
        // or 4 floats per pixel. groupBytes keeps the packed size.
        if (t.packedComponents != 0) {
          info.src.components = t.packedComponents;
          info.dst.components = t.packedComponents;
        }
        const void* out = chain.run(rig.ctx(), info, source.data(), {t.unpack, f.expand, f.reduce, t.pack});
        // With four null stages the result is the source pointer, so comparing would prove
        // nothing.
        if (t.type == GL_FLOAT && f.expand == nullptr) continue;
        ASSERT_EQ(0, std::memcmp(out, source.data(), source.size()))
            << std::hex << f.format << " " << t.type << " from value " << std::dec << start;
      }
    }
  }
  // Guards against a filter that silently drops pairs: 13 formats by 7 scaled or float types give
  // 91, the 3-component types add 4 and the 4-component types 15, 110 in total.
  EXPECT_GT(combinations, 100);
}

struct IndexTypeStages {
  GLenum type;
  PixelStageProc unpack;
  PixelStageProc pack;
  // Also serves as the signedness flag in the test below.
  uint32_t negativeOne;  // what -1 comes back as; 0 for unsigned types
};

TEST(RoundTrip, IndexFormats) {
  Rig rig(fixture::indexModes(8));
  static Chain chain;
  const IndexTypeStages types[] = {
      {GL_UNSIGNED_BYTE, __glSpanUnpackIndexUbyte, __glSpanPackIndexUbyte, 0},
      {GL_BYTE, __glSpanUnpackIndexByte, __glSpanPackIndexByte, 0x7F},
      {GL_UNSIGNED_SHORT, __glSpanUnpackIndexUshort, __glSpanPackIndexUshort, 0},
      {GL_SHORT, __glSpanUnpackIndexShort, __glSpanPackIndexShort, 0x7FFF},
      {GL_UNSIGNED_INT, __glSpanUnpackIndexUint, __glSpanPackIndexUint, 0},
      {GL_INT, __glSpanUnpackIndexInt, __glSpanPackIndexInt, 0x7FFFFFFF},
  };
  for (GLenum format : {GL_COLOR_INDEX, GL_STENCIL_INDEX}) {
    for (const IndexTypeStages& t : types) {
      const int bytes = __glBytesPerElement(t.type);
      const bool isSigned = t.negativeOne != 0;
      std::vector<uint32_t> values;
      if (bytes <= 2) {
        // Signed types are swept over their non-negative half, 0 to 127 for GL_BYTE, because
        // packing drops the sign bit and a negative index would not come back.
        const uint32_t top = isSigned ? (1u << (8 * bytes - 1)) : (1u << (8 * bytes));
        for (uint32_t c = 0; c < top; c += bytes == 1 ? 1 : 7) values.push_back(c);
      } else {
        // Each of these fits a float exactly; the last is the largest float below 2^31 or 2^32.
        values = {0, 1, 255, 16777216, isSigned ? 0x7FFFFF80u : 0xFFFFFF00u};
      }
      const auto width = static_cast<int32_t>(std::min<size_t>(values.size(), kPixelRowPixels));
      std::vector<uint8_t> source(static_cast<size_t>(width) * bytes);
      for (int32_t i = 0; i < width; ++i) std::memcpy(&source[i * bytes], &values[i], bytes);
      PixelSpanInfo info = rowInfo(width, format, t.type, format, t.type);
      const void* out = chain.run(rig.ctx(), info, source.data(), {t.unpack, t.pack});
      EXPECT_EQ(0, std::memcmp(out, source.data(), source.size())) << std::hex << format << " " << t.type;
      if (isSigned) {
        // All ones is -1 at 8, 16 and 32 bits alike, so one constant serves the three signed types
        // once the width is cut to 1. Zeroing back first leaves its unused upper bytes clear for
        // the comparison.
        const uint32_t minusOne = 0xFFFFFFFFu;
        uint32_t back = 0;
        info.width = 1;
        const void* r = chain.run(rig.ctx(), info, &minusOne, {t.unpack, t.pack});
        std::memcpy(&back, r, bytes);
        EXPECT_EQ(t.negativeOne, back) << std::hex << t.type;
      }
    }
  }
  // Float indices pass through unconverted; bitmaps bit for bit at any start.
  for (int lsb = 0; lsb < 2; ++lsb) {
    // The span ends at bit 37 whatever the start, so up to 7 bits before it and 3 after it must
    // survive the pack.
    for (int start = 0; start < 8; ++start) {
      const uint8_t bits[5] = {0xA5, 0x3C, 0xFF, 0x00, 0x96};
      // The complement of bits: a bit the pack leaves alone differs from the source, and one it
      // writes agrees with it.
      uint8_t copy[5] = {0x5A, 0xC3, 0x00, 0xFF, 0x69};
      PixelSpanInfo info = rowInfo(40 - start - 3, GL_COLOR_INDEX, GL_BITMAP, GL_COLOR_INDEX, GL_BITMAP);
      info.src.startBit = info.dst.startBit = start;
      info.src.lsbFirst = info.dst.lsbFirst = lsb;
      float row[40];
      // Called without Chain, since the pack has to merge into bytes that already hold something.
      __glSpanUnpackBitmap(rig.ctx(), &info, bits, row);
      __glSpanPackBitmap(rig.ctx(), &info, row, copy);
      for (int b = 0; b < 40; ++b) {
        const int byte = b / 8, bit = lsb ? b % 8 : 7 - b % 8;
        const bool inSpan = b >= start && b < start + info.width;
        const uint8_t expected = inSpan ? bits[byte] : static_cast<uint8_t>(~bits[byte]);
        ASSERT_EQ((expected >> bit) & 1, (copy[byte] >> bit) & 1) << "start " << start << " bit " << b;
      }
    }
  }
}

}  // namespace
