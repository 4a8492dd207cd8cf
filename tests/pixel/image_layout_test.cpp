// Group sizes, image layouts under the store modes, and the span records of
// each operation.
#include "tests/pixel/pixel_rig.h"

namespace {

using pixelrig::kBias;
using pixelrig::Rig;

// Describes client memory on the source side alone. The default base is a bare number and not a
// buffer, so it serves for address arithmetic and must not be read through.
PixelSpanInfo memorySide(GLenum format, GLenum type, int32_t width, int32_t height, int32_t rowLength,
                         int32_t alignment, int64_t skipPixels = 0, int64_t skipRows = 0, bool swap = false,
                         const void* base = reinterpret_cast<const void*>(0x10000)) {
  PixelSpanInfo info{};
  info.width = width;
  info.height = height;
  info.src.format = format;
  info.src.type = type;
  info.src.base = base;
  info.src.rowLength = rowLength;
  info.src.alignment = alignment;
  info.src.skipPixels = skipPixels;
  info.src.skipRows = skipRows;
  info.src.swapBytes = swap;
  return info;
}

TEST(PixelGroups, ElementsAndBytes) {
  EXPECT_EQ(3, __glElementsPerGroup(GL_BGR_EXT, GL_FLOAT));
  EXPECT_EQ(4, __glElementsPerGroup(GL_ABGR_EXT, GL_BYTE));
  EXPECT_EQ(2, __glElementsPerGroup(kFormatRedAlpha, GL_SHORT));
  // A packed type holds the whole group in one element, however many components the format has.
  EXPECT_EQ(1, __glElementsPerGroup(GL_RGBA, GL_UNSIGNED_INT_8_8_8_8_EXT));
  EXPECT_EQ(1, __glElementsPerGroup(GL_RGB, kType565));
  EXPECT_EQ(1, __glElementsPerGroup(GL_DEPTH_COMPONENT, GL_FLOAT));
  EXPECT_EQ(1, __glBytesPerElement(GL_BITMAP));
  EXPECT_EQ(2, __glBytesPerElement(kType1555));
  EXPECT_EQ(4, __glBytesPerElement(GL_UNSIGNED_INT_10_10_10_2_EXT));
  // Zero is the answer for a type that has no size here, so callers must not divide by the result
  // unchecked.
  EXPECT_EQ(0, __glBytesPerElement(GL_DOUBLE));
}

struct LayoutCase {
  const char* name;
  PixelSpanInfo info;
  int32_t stride;
  // Bytes from the base to the first wanted pixel. startBit then counts the bits into that byte,
  // which matters for bitmaps.
  ptrdiff_t offset;
  int32_t startBit;
  uint8_t inPlace;
};

TEST(PixelLayout, StridesSkipsAndPlaces) {
  // Rows are rounded up to the alignment: 3 RGB pixels take 9 bytes and step by 12. Skips add
  // whole strides and groups: two rows of 8 bytes and one 2-byte pixel give 18. In a bitmap, 11
  // skipped pixels are one byte and 3 bits, which rules out use in place, while 16 are two whole
  // bytes. Swapping rules it out for 2-byte elements but does not matter for single bytes.
  const LayoutCase cases[] = {
      {"rgb ubyte", memorySide(GL_RGB, GL_UNSIGNED_BYTE, 3, 2, 3, 4), 12, 0, 0, 1},
      {"bitmap 10", memorySide(GL_COLOR_INDEX, GL_BITMAP, 10, 2, 10, 4), 4, 0, 0, 1},
      {"bitmap skip 11", memorySide(GL_COLOR_INDEX, GL_BITMAP, 10, 2, 10, 4, 11), 4, 1, 3, 0},
      {"bitmap skip 16", memorySide(GL_COLOR_INDEX, GL_BITMAP, 10, 2, 10, 4, 16), 4, 2, 0, 1},
      {"ubyte swapped", memorySide(GL_RGBA, GL_UNSIGNED_BYTE, 4, 1, 4, 4, 0, 0, true), 16, 0, 0, 1},
      {"ushort swapped", memorySide(GL_RGBA, GL_UNSIGNED_SHORT, 4, 1, 4, 4, 0, 0, true), 32, 0, 0, 0},
      {"rgba float skip 2", memorySide(GL_RGBA, GL_FLOAT, 4, 1, 4, 4, 2), 64, 32, 0, 1},
      {"skip rows", memorySide(GL_LUMINANCE, GL_SHORT, 3, 2, 3, 8, 1, 2), 8, 18, 0, 1},
      {"packed", memorySide(GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4_EXT, 3, 1, 3, 4, 1), 8, 2, 0, 1},
  };
  // Each case is copied, because the layout call writes its results into the record.
  for (LayoutCase c : cases) {
    ASSERT_TRUE(__glComputeUnpackSpanLayout(nullptr, &c.info)) << c.name;
    EXPECT_EQ(c.stride, c.info.src.rowStride) << c.name;
    EXPECT_EQ(c.offset, c.info.src.rowPtr - static_cast<const uint8_t*>(c.info.src.base)) << c.name;
    EXPECT_EQ(c.startBit, c.info.src.startBit) << c.name;
    EXPECT_EQ(c.inPlace, c.info.src.inPlace) << c.name;
    EXPECT_EQ(1, c.info.framebufferScale) << c.name;
  }
}

// 64-bit arithmetic: these wrapped in 32 bits and pointed rows anywhere.
TEST(PixelLayout, ExtentsOutsideTheAddressSpaceAreRefused) {
  // 2^30 pixels of 16 bytes make a stride of 2^34 bytes. The next two records fail through their
  // skips instead: INT32_MAX rows of 4 bytes already come to almost 2^33.
  PixelSpanInfo wide = memorySide(GL_RGBA, GL_FLOAT, 4, 2, 1 << 30, 4);
  EXPECT_FALSE(__glComputeUnpackSpanLayout(nullptr, &wide));
  EXPECT_EQ(nullptr, wide.src.rowPtr);
  PixelSpanInfo rows = memorySide(GL_RGBA, GL_UNSIGNED_BYTE, 1, 1, 1, 4, 0, INT32_MAX);
  EXPECT_FALSE(__glComputeUnpackSpanLayout(nullptr, &rows));
  PixelSpanInfo pixels = memorySide(GL_RGBA, GL_FLOAT, 1, 1, 1, 4, INT32_MAX);
  // Packing takes its memory side from dst, so the description is copied across.
  pixels.dst = pixels.src;
  EXPECT_FALSE(__glComputePackSpanLayout(nullptr, &pixels));
  // Four pixels of 4 bytes from 0xFFFFFFF0 end exactly at 2^32, which is still accepted. The fifth
  // pixel in the next record goes 4 bytes past it.
  PixelSpanInfo atTop = memorySide(GL_RGBA, GL_UNSIGNED_BYTE, 4, 1, 4, 4, 0, 0, false,
                                   reinterpret_cast<const void*>(0xFFFFFFF0u));
  EXPECT_TRUE(__glComputeUnpackSpanLayout(nullptr, &atTop));
  PixelSpanInfo pastTop = memorySide(GL_RGBA, GL_UNSIGNED_BYTE, 5, 1, 5, 4, 0, 0, false,
                                     reinterpret_cast<const void*>(0xFFFFFFF0u));
  EXPECT_FALSE(__glComputeUnpackSpanLayout(nullptr, &pastTop));
}

TEST(PixelModes, UnpackPackAndPackedLoads) {
  Rig rig(fixture::rgbaModes(32));
  glPixelStorei(GL_UNPACK_SWAP_BYTES, 1);
  glPixelStorei(GL_UNPACK_LSB_FIRST, 1);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 3);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 2);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
  glPixelStorei(GL_PACK_ROW_LENGTH, 9);
  glPixelStorei(GL_PACK_SKIP_PIXELS, 2);
  PixelSpanInfo info{};
  // The width has to be set before the modes are loaded, because the row length falls back to it
  // when none is stored.
  info.width = 5;
  __glLoadUnpackModes(rig.ctx(), &info, GL_FALSE);
  EXPECT_EQ(1, info.src.swapBytes);
  EXPECT_EQ(1, info.src.lsbFirst);
  EXPECT_EQ(3, info.src.skipPixels);
  EXPECT_EQ(2, info.src.skipRows);
  EXPECT_EQ(8, info.src.alignment);
  EXPECT_EQ(5, info.src.rowLength);
  // GL_TRUE asks for tightly packed data, so the stored modes are ignored although they are still
  // set: no skips, alignment 1 and rows as long as the width.
  __glLoadUnpackModes(rig.ctx(), &info, GL_TRUE);
  EXPECT_EQ(0, info.src.swapBytes);
  EXPECT_EQ(0, info.src.lsbFirst);
  EXPECT_EQ(0, info.src.skipPixels);
  EXPECT_EQ(0, info.src.skipRows);
  EXPECT_EQ(1, info.src.alignment);
  EXPECT_EQ(5, info.src.rowLength);
  __glLoadPackModes(rig.ctx(), &info);
  EXPECT_EQ(9, info.dst.rowLength);
  EXPECT_EQ(2, info.dst.skipPixels);
}

TEST(PixelRecords, DrawRecordFromTheRasterPosition) {
  Rig rig(fixture::rgbaModes(32));
  RenderContext* ctx = rig.ctx();
  ctx->current.rasterPos.window[0] = kBias + 10.5f;
  ctx->current.rasterPos.window[1] = kBias + 20.5f;
  ctx->current.rasterPos.window[2] = 4294901760.0f;  // a 16-bit buffer's far plane
  glPixelZoom(2.0f, -0.5f);
  PixelSpanInfo info{};
  int pixels = 0;
  __glInitDrawPixelsInfo(ctx, &info, 7, 3, GL_COLOR_INDEX, GL_UNSIGNED_SHORT, &pixels);
  EXPECT_EQ(kBias + 10.0f, info.drawX);
  // The half of the pixel centre comes off, and with this negative y zoom windowEpsilon is added
  // as well.
  EXPECT_EQ(kBias + 20.0f + ctx->windowEpsilon, info.drawY);
  // 4294901760 is 0xFFFF0000, which a float holds exactly, so the conversion must not lose a bit.
  EXPECT_EQ(0xFFFF0000u, info.rasterZ);
  EXPECT_EQ(2.0f, info.zoomX);
  EXPECT_EQ(1, info.xStep);
  EXPECT_EQ(-0.5f, info.zoomY);
  EXPECT_EQ(-1, info.yStep);
  EXPECT_EQ(GLenum(GL_RGBA), info.dst.format);
  EXPECT_EQ(GLenum(GL_FLOAT), info.dst.type);
  EXPECT_EQ(&pixels, info.src.base);
  // Depths beyond the unsigned range and NaN stay inside it.
  for (float z : {-5.0f, 1e20f, std::numeric_limits<float>::quiet_NaN()}) {
    ctx->current.rasterPos.window[2] = z;
    __glInitDrawPixelsInfo(ctx, &info, 1, 1, GL_RGBA, GL_FLOAT, &pixels);
    // Comparing NaN with zero is false, so NaN shares the expected 0 with the negative depth.
    EXPECT_EQ(z > 0 ? 0xFFFFFFFFu : 0u, info.rasterZ) << z;
  }
}

TEST(PixelRecords, TopDownDrawablesMirrorRowsAndZoom) {
  Rig rig(fixture::rgbaModes(32), 64, 48, true);
  RenderContext* ctx = rig.ctx();
  ctx->current.rasterPos.window[1] = kBias + 5.5f;
  PixelSpanInfo info{};
  __glInitDrawPixelsInfo(ctx, &info, 1, 1, GL_RGBA, GL_FLOAT, nullptr);
  EXPECT_EQ(kBias + 5.0f, info.drawY);
  // The stored zoom is still 1; the sign turns because this drawable keeps its rows from the top.
  // For the same reason row 4 of 48 is read below as row 48 - 4 - 1 = 43.
  EXPECT_EQ(-1.0f, info.zoomY);
  EXPECT_EQ(-1, info.yStep);
  PixelSpanInfo read{};
  __glInitReadPixelsInfo(ctx, &read, 3, 4, 2, 2, GL_RGBA, GL_FLOAT, nullptr);
  EXPECT_EQ(kBias + 48 - 4 - 1, read.readY);
  EXPECT_EQ(kBias + 3, read.readX);
}

TEST(PixelRecords, ReadCopyAndImageRecords) {
  Rig rig(fixture::indexModes(8));
  RenderContext* ctx = rig.ctx();
  glPixelStorei(GL_PACK_SKIP_PIXELS, 2);
  PixelSpanInfo read{};
  float out[16];
  __glInitReadPixelsInfo(ctx, &read, -5, 7, 10, 2, GL_RGBA, GL_FLOAT, out);
  // The record is not clipped yet, so the column may lie left of the window.
  EXPECT_EQ(kBias - 5, read.readColumn);
  EXPECT_EQ(GLenum(GL_COLOR_INDEX), read.src.format);
  EXPECT_EQ(2, read.dst.skipPixels);
  EXPECT_EQ(10, read.dst.rowLength);
  EXPECT_EQ(1.0f, read.zoomX);
  // The row pointer is looked at after the layout call, which works it out: two skipped groups of
  // 16 bytes make 32.
  ASSERT_TRUE(__glComputePackSpanLayout(ctx, &read));
  EXPECT_EQ(16, read.dst.groupBytes);
  EXPECT_EQ(32, read.dst.rowPtr - reinterpret_cast<uint8_t*>(out));

  PixelSpanInfo copy{};
  // The copy type picks the destination format, while the source keeps the format of the index
  // buffer.
  __glInitCopyPixelsInfo(ctx, &copy, 1, 2, 3, 4, GL_DEPTH);
  EXPECT_EQ(GLenum(GL_DEPTH_COMPONENT), copy.dst.format);
  EXPECT_EQ(GLenum(GL_COLOR_INDEX), copy.src.format);
  EXPECT_EQ(1, copy.framebufferScale);
  __glInitCopyPixelsInfo(ctx, &copy, 1, 2, 3, 4, GL_COLOR);
  EXPECT_EQ(GLenum(GL_COLOR_INDEX), copy.dst.format);

  PixelSpanInfo image{};
  __glInitReadImageInfo(ctx, &image, 0, 0, 6, 2);
  EXPECT_EQ(6, image.src.rowLength);
  EXPECT_EQ(1, image.src.alignment);
  PixelSpanInfo client{};
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 11);
  // The last argument chooses between the stored modes and tight packing: the row length is 11 in
  // this call and the width, 4, in the next.
  __glInitUnpackImageInfo(ctx, &client, 4, 4, 1, GL_RGB, GL_UNSIGNED_BYTE, out, GL_FALSE);
  EXPECT_EQ(11, client.src.rowLength);
  __glInitUnpackImageInfo(ctx, &client, 4, 4, 1, GL_RGB, GL_UNSIGNED_BYTE, out, GL_TRUE);
  EXPECT_EQ(4, client.src.rowLength);
}

}  // namespace
