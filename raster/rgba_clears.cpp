// Clears of RGBA buffers with a full write mask: one packed value, or one
// dither table, per rectangle, written as whole words. Also the resize of an
// RGBA colour buffer, which keeps rows a multiple of 4 bytes.
#include <cstring>

#include "raster/buffer_binding.h"
#include "raster/rgba_color_buffer.h"

namespace {

// Narrows (x0, y0, x1, y1) to the buffer; false when nothing is left.
bool clipToBuffer(const RenderContext* ctx, const ColorBuffer* cb, int32_t& x0, int32_t& y0, int32_t& x1,
                  int32_t& y1) {
  // A buffer without memory counts as empty, so callers return before they take the lock or form
  // an address.
  if (cb->head.base == nullptr) return false;
  // The rectangle arrives in biased window coordinates, where the buffer covers [bx, bx + width).
  // With a bias of 10 and a width of 100, x0 = 4 and x1 = 200 become 10 and 110. The right and
  // bottom edges stay exclusive.
  const int32_t bx = ctx->limits.windowBiasX;
  const int32_t by = ctx->limits.windowBiasY;
  if (x0 < bx) x0 = bx;
  if (y0 < by) y0 = by;
  if (x1 > bx + cb->head.width) x1 = bx + cb->head.width;
  if (y1 > by + cb->head.height) y1 = by + cb->head.height;
  return x1 > x0 && y1 > y0;
}

void scaledClearColor(const RenderContext* ctx, float out[4]) {
  const ColorBuffer& front = ctx->frontBuffer;
  const float* c = ctx->fragmentOps.clearColor;
  // Channels come out in stored units but unrounded: 0.5 with a maximum of 31 gives 15.5. Each
  // caller picks its own rounding.
  out[0] = c[0] * front.redMaxf;
  out[1] = c[1] * front.greenMaxf;
  out[2] = c[2] * front.blueMaxf;
  out[3] = c[3] * front.alphaMaxf;
}

void clearWith(ColorBuffer* cb, ClearRectProc proc) {
  RenderContext* ctx = cb->head.owner;
  // A clipped window gets one proc call per visible rectangle, otherwise the clip box goes over
  // whole. Neither path compares with the buffer size, so the proc must narrow its rectangle
  // itself, as those in this file do through clipToBuffer.
  if (ctx->rasterKey & kRasterKeyWindowClipped) {
    __glForEachClipRect(cb, proc);
    return;
  }
  const int32_t* box = ctx->windowClipBox;
  proc(cb, box[0], box[1], box[2], box[3]);
}

inline void put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
inline void put16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }

// Row r of the dither table holds the pixel for column c & 3 at c = 0..6, so
// that any four consecutive columns are contiguous.
template <typename Pixel>
void buildDitherTable(const RenderContext* ctx, const ColorBuffer* cb, Pixel (&table)[4][7]) {
  float color[4];
  scaledClearColor(ctx, color);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 7; ++c) {
      // The offset is centred on zero, so it goes in ahead of round-to-even. For a channel at
      // 15.5, a matrix entry of 7 gives -0.03125 and stores 15, while an entry of 8 gives +0.03125
      // and stores 16.
      const float d = __glDitherMatrixf[r][c & 3];
      table[r][c] = static_cast<Pixel>(static_cast<uint32_t>(__glRoundEven(color[0] + d)) << cb->redShift |
                                       static_cast<uint32_t>(__glRoundEven(color[1] + d)) << cb->greenShift |
                                       static_cast<uint32_t>(__glRoundEven(color[2] + d)) << cb->blueShift);
    }
  }
}

}  // namespace

extern "C" {

void __glClearRGBA(ColorBuffer* cb) { clearWith(cb, __glClearRGBARectFill); }
void __glClearRGBA24(ColorBuffer* cb) { clearWith(cb, __glClearRGBA24Rect); }
void __glClearRGBA16Dither(ColorBuffer* cb) { clearWith(cb, __glClearRGBA16DitherRect); }
void __glClearRGBA8Dither(ColorBuffer* cb) { clearWith(cb, __glClearRGBA8DitherRect); }

void __glClearRGBARectFill(ColorBuffer* cb, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  RenderContext* ctx = cb->head.owner;
  if (!clipToBuffer(ctx, cb, x0, y0, x1, y1)) return;
  float color[4];
  scaledClearColor(ctx, color);
  // Adding one half and truncating rounds halves up, so 127.5 packs as 128.
  uint32_t packed = static_cast<uint32_t>(static_cast<int32_t>(color[0] + 0.5f)) << cb->redShift |
                    static_cast<uint32_t>(static_cast<int32_t>(color[1] + 0.5f)) << cb->greenShift |
                    static_cast<uint32_t>(static_cast<int32_t>(color[2] + 0.5f)) << cb->blueShift;
  if (ctx->modes.alphaBits != 0)
    packed |= static_cast<uint32_t>(static_cast<int32_t>(color[3] + 0.5f)) << cb->alphaShift;
  const int32_t width = x1 - x0;
  const int32_t es = cb->head.elementSize;
  // Bytes from the end of one filled row to the start of the next: 128 pixels per row, a width of
  // 100 and 4-byte pixels leave 28 * 4 = 112.
  const int32_t rowSkip = (cb->head.pixelsPerRow - width) * es;
  uint8_t* start = __glPixelAddress(ctx, cb, x0, y0);
  __glLockColor(ctx);
  // Three-byte pixels have no case here and would be left untouched; the picker sends them to
  // __glClearRGBA24.
  switch (es) {
    case 1: __glFill8(start, width, y1 - y0, rowSkip, packed); break;
    case 2: __glFill16(start, width, y1 - y0, rowSkip, packed); break;
    case 4: __glFill32(start, width, y1 - y0, rowSkip, packed); break;
    default: break;
  }
  __glUnlockColor(ctx);
}

void __glClearRGBA24Rect(ColorBuffer* cb, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  RenderContext* ctx = cb->head.owner;
  if (!clipToBuffer(ctx, cb, x0, y0, x1, y1)) return;
  float color[4];
  scaledClearColor(ctx, color);
  const uint32_t r = static_cast<uint32_t>(__glRoundEven(color[0]));
  const uint32_t g = static_cast<uint32_t>(__glRoundEven(color[1]));
  const uint32_t b = static_cast<uint32_t>(__glRoundEven(color[2]));
  const uint32_t p = r << cb->redShift | g << cb->greenShift | b << cb->blueShift;
  const uint8_t b0 = static_cast<uint8_t>(p >> cb->blueShift);
  const uint8_t b1 = static_cast<uint8_t>(p >> cb->greenShift);
  const uint8_t b2 = static_cast<uint8_t>(p >> cb->redShift);
  // Four 3-byte pixels repeat exactly every three words. With shifts 16, 8, 0 and p = 0x112233 the
  // words are 0x33112233, 0x22331122 and 0x11223311, which a little-endian machine lays down as 33
  // 22 11 over and over.
  const uint32_t w0 = p | p << 24, w1 = p >> 8 | p << 16, w2 = p << 8 | p >> 16;
  __glLockColor(ctx);
  for (int32_t y = y0; y < y1; ++y) {
    uint8_t* q = __glPixelAddress(ctx, cb, x0, y);
    int32_t n = x1 - x0;
    // Each pixel moves the address by 3, which is -1 modulo 4, so q & 3 single pixels reach a word
    // boundary: from remainder 2, two pixels add 6 and give 8. A narrow row may end before that.
    int32_t lead = static_cast<int32_t>(reinterpret_cast<uintptr_t>(q) & 3);
    if (lead > n) lead = n;
    for (int32_t i = 0; i < lead; ++i, q += 3) q[0] = b0, q[1] = b1, q[2] = b2;
    n -= lead;
    for (; n >= 4; n -= 4, q += 12) {
      put32(q, w0);
      put32(q + 4, w1);
      put32(q + 8, w2);
    }
    for (; n > 0; --n, q += 3) q[0] = b0, q[1] = b1, q[2] = b2;
  }
  __glUnlockColor(ctx);
}

void __glClearRGBA16DitherRect(ColorBuffer* cb, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  RenderContext* ctx = cb->head.owner;
  if (!clipToBuffer(ctx, cb, x0, y0, x1, y1)) return;
  uint16_t table[4][7];
  buildDitherTable(ctx, cb, table);
  __glLockColor(ctx);
  for (int32_t y = y0; y < y1; ++y) {
    // Row and column phases come from window coordinates, not from the rectangle's corner, so the
    // pattern continues unbroken across neighbouring clip rectangles.
    const uint16_t* row = table[y & 3];
    uint8_t* q = __glPixelAddress(ctx, cb, x0, y);
    int32_t x = x0;
    // One pixel is enough to align a 2-byte address to a word, and the clip has left at least one
    // column to write.
    if ((reinterpret_cast<uintptr_t>(q) & 3) != 0) {
      put16(q, row[x & 3]);
      q += 2;
      ++x;
    }
    // The left pixel goes in the low half, which little-endian order stores first. The second
    // index reaches 4 at most, within the seven columns.
    for (; x + 2 <= x1; x += 2, q += 4) put32(q, row[x & 3] | static_cast<uint32_t>(row[(x & 3) + 1]) << 16);
    if (x < x1) put16(q, row[x & 3]);
  }
  __glUnlockColor(ctx);
}

void __glClearRGBA8DitherRect(ColorBuffer* cb, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  RenderContext* ctx = cb->head.owner;
  if (!clipToBuffer(ctx, cb, x0, y0, x1, y1)) return;
  uint8_t table[4][7];
  buildDitherTable(ctx, cb, table);
  __glLockColor(ctx);
  for (int32_t y = y0; y < y1; ++y) {
    const uint8_t* row = table[y & 3];
    uint8_t* q = __glPixelAddress(ctx, cb, x0, y);
    int32_t x = x0;
    // Single bytes until the address is a multiple of 8 or the row ends.
    for (; x < x1 && (reinterpret_cast<uintptr_t>(q) & 7) != 0; ++x) *q++ = row[x & 3];
    for (; x + 8 <= x1; x += 8, q += 8) {
      uint8_t group[8];
      // The pattern has a period of four, so the same four bytes twice make a group of eight, and
      // stepping x by 8 keeps the phase.
      std::memcpy(group, row + (x & 3), 4);
      std::memcpy(group + 4, row + (x & 3), 4);
      std::memcpy(q, group, 8);
    }
    for (; x < x1; ++x) *q++ = row[x & 3];
  }
  __glUnlockColor(ctx);
}

void __glResizeRGBAColorBuffer(AncillaryBuffer* head, int32_t width, int32_t height) {
  // Rows are padded to a multiple of 4 bytes; the memory is allocated with the
  // same row distance the stores address it by (3-byte pixels included).
  const int32_t es = head->elementSize > 0 ? head->elementSize : 1;
  // Five 3-byte pixels take 15 bytes and get 16; the division then gives 5 pixels per row, from
  // which __glRowBytes24 computes 16 again. The two roundings must stay in step.
  const int32_t rowBytes = (width * es + 3) & ~3;
  __glResizeAncillaryBufferPitch(head, rowBytes / es, height, rowBytes);
}
}
