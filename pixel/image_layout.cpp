// Group and element sizes, the memory layout of an image under its store
// modes, and the loading of the store modes into a span record.
#include "pixel/pixel_internal.h"

namespace {

// Turns pixel store modes, a format and a type into the byte layout of an image: element and group
// sizes, row stride, address of the first row and starting bit. A loader first copies the pack or
// unpack modes of the context into one side of the span record, and the matching compute call then
// derives the layout from them in place. The order matters, because the computation reads the
// modes out of the same record, and the loaders take the span's width for a row length that is not
// positive.
bool isPackedType(GLenum type) {
  return (type >= GL_UNSIGNED_BYTE_3_3_2_EXT && type <= GL_UNSIGNED_INT_10_10_10_2_EXT) || type == kType1555 ||
         type == kType565;
}

constexpr uint64_t kAddressSpace = uint64_t{1} << 32;

// All arithmetic in 64 bits: an image whose rows cannot all lie in the
// address space is refused and the layout is left untouched.
bool computeLayout(PixelImageLayout& l, int32_t width, int32_t height) {
  const int64_t components = __glElementsPerGroup(l.format, l.type);
  const int64_t elementBytes = __glBytesPerElement(l.type);
  const bool bitmap = l.type == GL_BITMAP;
  const bool swap = l.swapBytes != 0 && elementBytes > 1;
  const int64_t groupBytes = elementBytes * components;
  const int64_t rowLength = l.rowLength > 0 ? l.rowLength : 0;
  // Bitmap rows are counted in bits and rounded up to whole bytes, so a row of 10 pixels takes 2
  // bytes.
  const int64_t rowBytes = bitmap ? (rowLength + 7) / 8 : rowLength * groupBytes;
  const int64_t alignment = l.alignment > 0 ? l.alignment : 1;
  // Rounds the row up to a multiple of the alignment: three RGB pixels of unsigned bytes take 9
  // bytes, which alignment 4 turns into a stride of 12.
  const int64_t stride = (rowBytes + alignment - 1) / alignment * alignment;
  if (stride > INT32_MAX) return false;
  if (l.skipPixels < 0 || l.skipRows < 0) return false;

  // A bitmap skip splits into whole bytes here and leftover bits in startBit: skipping 13 pixels
  // moves 1 byte and starts at bit 5.
  const int64_t first = l.skipRows * stride + (bitmap ? l.skipPixels / 8 : l.skipPixels * groupBytes);
  const int32_t startBit = bitmap ? static_cast<int32_t>(l.skipPixels % 8) : 0;
  int64_t end = first;
  if (width > 0 && height > 0) {
    // The last row counts only the bytes it touches, not its padding, so an image may end right at
    // the limit. An empty image has no rows to check beyond its start.
    const int64_t rowSpan = bitmap ? (startBit + int64_t{width} + 7) / 8 : int64_t{width} * groupBytes;
    end = first + (int64_t{height} - 1) * stride + rowSpan;
  }
  const auto base = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(l.base));
  if (base + static_cast<uint64_t>(end) > kAddressSpace) return false;

  l.components = static_cast<int32_t>(components);
  l.elementBytes = static_cast<int32_t>(elementBytes);
  l.groupBytes = static_cast<int32_t>(groupBytes);
  l.rowStride = static_cast<int32_t>(stride);
  // Rows cannot be used as they lie in memory when a bitmap starts inside a byte or when
  // multi-byte elements need swapping.
  l.inPlace = !((bitmap && l.skipPixels % 8 != 0) || swap);
  l.startBit = startBit;
  l.rowPtr = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(base + static_cast<uint64_t>(first)));
  return true;
}

// With packed set, the store modes are ignored and rows follow each other without skips, padding
// or swapping.
void loadModes(PixelImageLayout& l, const PixelStoreModes& m, int32_t width, bool packed) {
  if (packed) {
    l.swapBytes = 0;
    l.lsbFirst = 0;
    l.skipPixels = 0;
    l.skipRows = 0;
    l.alignment = 1;
    l.rowLength = width;
    return;
  }
  l.swapBytes = m.swapBytes;
  l.lsbFirst = m.lsbFirst;
  l.skipPixels = m.skipPixels;
  l.skipRows = m.skipRows;
  l.alignment = m.alignment;
  l.rowLength = m.rowLength > 0 ? m.rowLength : width;
}

}  // namespace

extern "C" {

// A packed type holds the whole group in one element, so it is tested before the format: GL_RGBA
// gives 4 for bytes but 1 for a packed type.
int32_t __glElementsPerGroup(GLenum format, GLenum type) {
  if (isPackedType(type)) return 1;
  switch (format) {
    case GL_RGB:
    case GL_BGR_EXT:
      return 3;
    case GL_RGBA:
    case GL_ABGR_EXT:
    case GL_BGRA_EXT:
      return 4;
    case GL_LUMINANCE_ALPHA:
    case kFormatRedAlpha:
      return 2;
    default:
      return 1;
  }
}

int32_t __glBytesPerElement(GLenum type) {
  switch (type) {
    case GL_BYTE:
    case GL_UNSIGNED_BYTE:
    case GL_BITMAP:
    case GL_UNSIGNED_BYTE_3_3_2_EXT:
      return 1;
    case GL_SHORT:
    case GL_UNSIGNED_SHORT:
    case GL_UNSIGNED_SHORT_4_4_4_4_EXT:
    case GL_UNSIGNED_SHORT_5_5_5_1_EXT:
    case kType1555:
    case kType565:
      return 2;
    case GL_INT:
    case GL_UNSIGNED_INT:
    case GL_FLOAT:
    case GL_UNSIGNED_INT_8_8_8_8_EXT:
    case GL_UNSIGNED_INT_10_10_10_2_EXT:
      return 4;
    default:
      return 0;
  }
}

// On failure the record stays as it was, framebufferScale included.
bool __glComputeUnpackSpanLayout(RenderContext*, PixelSpanInfo* info) {
  if (!computeLayout(info->src, info->width, info->height)) return false;
  info->framebufferScale = 1;
  return true;
}

bool __glComputePackSpanLayout(RenderContext*, PixelSpanInfo* info) {
  if (!computeLayout(info->dst, info->width, info->height)) return false;
  info->framebufferScale = 1;
  return true;
}

void __glLoadUnpackModes(RenderContext* ctx, PixelSpanInfo* info, GLboolean packed) {
  loadModes(info->src, ctx->pixel.unpack, info->width, packed != 0);
}

void __glLoadPackModes(RenderContext* ctx, PixelSpanInfo* info) {
  loadModes(info->dst, ctx->pixel.pack, info->width, false);
}
}
