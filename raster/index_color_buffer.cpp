// The colour-index colour buffer: initialisation, pick, the store of one index
// fragment per pixel size (ownership, dither or rounding, logic operation,
// index write mask), fetches, span stores and clears.
#include "raster/index_color_buffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "raster/buffer_binding.h"
#include "raster/rgba_color_buffer.h"
#include "raster/store_tables.h"

namespace {

constexpr uint32_t kKeyDither = kRasterKeyDither;
constexpr uint32_t kKeyLogicOp = kRasterKeyLogicOp;
constexpr uint32_t kKeyWindowClipped = kRasterKeyWindowClipped;

using store::kDitherOffsets;
using store::kLogicOps;
using store::pixelMask;

// Rows of 3-byte pixels lie a multiple of 4 bytes apart, as the window
// system lays them out.
int32_t rowBytes(const AncillaryBuffer* head) {
  return head->elementSize == 3 ? (head->pixelsPerRow * 3 + 3) & ~3 : head->pixelsPerRow * head->elementSize;
}

// Address of biased window pixel (x, y), or null outside the buffer's memory.
uint8_t* pixelAddress(const RenderContext* ctx, const ColorBuffer* buffer, int32_t x, int32_t y) {
  const AncillaryBuffer* head = &buffer->head;
  const uint32_t dx = static_cast<uint32_t>(x - ctx->limits.windowBiasX);
  const uint32_t dy = static_cast<uint32_t>(y - ctx->limits.windowBiasY);
  if (head->base == nullptr || dx >= static_cast<uint32_t>(head->width) || dy >= static_cast<uint32_t>(head->height))
    return nullptr;
  return static_cast<uint8_t*>(head->base) + dy * rowBytes(head) + dx * head->elementSize;
}

template <int Bytes>
uint32_t loadPixel(const uint8_t* p) {
  uint32_t v = 0;
  std::memcpy(&v, p, Bytes);  // little-endian: byte 0 is the low byte
  return v;
}

template <int Bytes>
void putPixel(uint8_t* p, uint32_t v) {
  std::memcpy(p, &v, Bytes);
}

// Converts an index to the low 32 bits of its integer part. A value beyond
// the 64-bit range is a multiple of 2^32 (its unit in the last place is far
// larger), so those bits are 0; NaN stores 0 too.
inline uint32_t indexBits(double v) {
  if (!(v > -9.0e18 && v < 9.0e18)) return 0;
  return static_cast<uint32_t>(static_cast<int64_t>(v));
}

template <int Bytes>
void storeIndex(ColorBuffer* buffer, const Fragment* fragment) {
  RenderContext* ctx = buffer->head.owner;
  const int32_t x = fragment->x, y = fragment->y;
  __glLockBuffers(ctx);
  const uint32_t key = ctx->rasterKey;
  uint8_t* p = pixelAddress(ctx, buffer, x, y);
  if (p != nullptr && ((key & kKeyWindowClipped) == 0 || __glPixelOwned(ctx, x, y))) {
    const float offset = (key & kKeyDither) != 0 ? kDitherOffsets.v[y & 3][x & 3] : 0.5f;
    // In double: above 2^23 a float sum would round odd indices up.
    uint32_t s = indexBits(static_cast<double>(fragment->color[0]) + offset) & pixelMask(Bytes);
    const uint32_t d = loadPixel<Bytes>(p);
    if ((key & kKeyLogicOp) != 0) s = kLogicOps[(ctx->fragmentOps.logicOp - GL_CLEAR) & 15](s, d);
    putPixel<Bytes>(p, (d & buffer->keepMask) | (s & buffer->writeMask));
  }
  __glUnlockBuffers(ctx);
}

template <int Bytes>
void fetchIndex(ColorBuffer* buffer, int32_t x, int32_t y, float* out) {
  const uint8_t* p = pixelAddress(buffer->head.owner, buffer, x, y);
  out[0] = p != nullptr ? static_cast<float>(loadPixel<Bytes>(p)) : 0.0f;
}

using StoreProc = void (*)(ColorBuffer*, const Fragment*);
using FetchProc = void (*)(ColorBuffer*, int32_t, int32_t, float*);
// By element size minus 1.
constexpr StoreProc kStores[4] = {__glStoreIndex8, __glStoreIndex16, __glStoreIndex24, __glStoreIndex32};
constexpr FetchProc kFetches[4] = {__glFetchIndex8, __glFetchIndex16, __glFetchIndex24, __glFetchIndex32};

int sizeSlot(int32_t elementSize) { return elementSize >= 1 && elementSize <= 4 ? elementSize - 1 : 0; }

// Under one lock, the fetch-for-reading procedure pixel by pixel, bracketed
// by the same lock as the index stores.
void readIndexSpan(ColorBuffer* buffer, int32_t x, int32_t y, float (*out)[4], int32_t count) {
  RenderContext* ctx = buffer->head.owner;
  __glLockBuffers(ctx);
  for (int32_t i = 0; i < count; ++i) buffer->fetchPixelForRead(buffer, x + i, y, out[i]);
  __glUnlockBuffers(ctx);
}

// A rectangle limited to the buffer's memory; false when nothing is left.
bool clampRect(const ColorBuffer* buffer, int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1) {
  const RenderContext* ctx = buffer->head.owner;
  const int32_t bx = ctx->limits.windowBiasX, by = ctx->limits.windowBiasY;
  if (buffer->head.base == nullptr) return false;
  if (x0 < bx) x0 = bx;
  if (y0 < by) y0 = by;
  if (x1 > bx + buffer->head.width) x1 = bx + buffer->head.width;
  if (y1 > by + buffer->head.height) y1 = by + buffer->head.height;
  return x1 > x0 && y1 > y0;
}

void clearOverClipBox(ColorBuffer* buffer, ClearRectProc rect) {
  RenderContext* ctx = buffer->head.owner;
  if ((ctx->rasterKey & kKeyWindowClipped) != 0) {
    __glForEachClipRect(buffer, rect);
    return;
  }
  const int32_t* box = ctx->windowClipBox;
  rect(buffer, box[0], box[1], box[2], box[3]);
}

}  // namespace

extern "C" {

void __glStoreIndex8(ColorBuffer* b, const Fragment* f) { storeIndex<1>(b, f); }
void __glStoreIndex16(ColorBuffer* b, const Fragment* f) { storeIndex<2>(b, f); }
void __glStoreIndex24(ColorBuffer* b, const Fragment* f) { storeIndex<3>(b, f); }
void __glStoreIndex32(ColorBuffer* b, const Fragment* f) { storeIndex<4>(b, f); }
void __glFetchIndex8(ColorBuffer* b, int32_t x, int32_t y, float* out) { fetchIndex<1>(b, x, y, out); }
void __glFetchIndex16(ColorBuffer* b, int32_t x, int32_t y, float* out) { fetchIndex<2>(b, x, y, out); }
void __glFetchIndex24(ColorBuffer* b, int32_t x, int32_t y, float* out) { fetchIndex<3>(b, x, y, out); }
void __glFetchIndex32(ColorBuffer* b, int32_t x, int32_t y, float* out) { fetchIndex<4>(b, x, y, out); }

void __glInitIndexColorBuffer(ColorBuffer* buffer, RenderContext* ctx) {
  __glInitAncillaryBuffer(&buffer->head);
  buffer->head.resize = __glResizeIndexColorBuffer;
  buffer->readSpan = readIndexSpan;
  buffer->clear = __glClearIndexColorBuffer;
  buffer->pick = __glPickIndexColorBufferProcs;
  buffer->spanStore = __glStoreSpanIndex;
  buffer->maskedSpanStore = __glStoreSpanIndexMasked;
  buffer->redMaxf = buffer->greenMaxf = buffer->blueMaxf = buffer->alphaMaxf = 1.0f;
  const int32_t bits = ctx->modes.colorBits;
  const uint32_t maximum = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
  buffer->redMax = static_cast<int32_t>(maximum);
  buffer->writeMask = maximum;
  buffer->keepMask = 0;
  buffer->head.bits = bits >= 32 ? 32 : bits;
  const int slot = bits > 24 ? 3 : bits > 16 ? 2 : bits > 8 ? 1 : 0;
  buffer->fetchPixel = buffer->fetchPixelForRead = kFetches[slot];
  buffer->storeFragment = kStores[slot];
}

void __glPickIndexColorBufferProcs(RenderContext* ctx, ColorBuffer* buffer) {
  const auto maximum = static_cast<uint32_t>(buffer->redMax);
  const uint32_t mask = ctx->fragmentOps.indexWriteMask;
  if (ctx->fragmentOps.drawBufferMode == GL_NONE) {
    buffer->writeMask = 0;
    buffer->keepMask = maximum;
  } else {
    buffer->writeMask = mask & maximum;
    buffer->keepMask = ~mask & maximum;
  }
  // Store and fetch follow the pixels the buffer really has, so that what is
  // stored reads back whatever the colour bits claimed.
  const int slot = sizeSlot(buffer->head.elementSize);
  buffer->storeFragment = kStores[slot];
  buffer->fetchPixel = buffer->fetchPixelForRead = kFetches[slot];
  if (buffer->writeMask == maximum && buffer->head.elementSize == 1) {
    buffer->clear = (ctx->rasterKey & kKeyDither) != 0 ? __glClearIndex8Dither : __glClearIndex8;
  } else {
    buffer->clear = __glClearIndexColorBuffer;
  }
}

void __glResizeIndexColorBuffer(AncillaryBuffer* buffer, int32_t width, int32_t height) {
  const int32_t size = buffer->elementSize > 0 ? buffer->elementSize : 1;
  __glResizeAncillaryBuffer(buffer, ((width * size + 3) & ~3) / size, height);
}

uint8_t __glStoreSpanIndex(RenderContext* ctx) {
  const SpanState& span = ctx->span;
  ColorBuffer* buffer = span.currentColorBuffer;
  __glLockBuffers(ctx);
  for (int32_t i = 0; i < span.length; ++i) {
    const Fragment f{span.x + i, span.y, 0, {span.fragmentColors[i][0], 0.0f, 0.0f, 0.0f}};
    buffer->storeFragment(buffer, &f);
  }
  __glUnlockBuffers(ctx);
  return 0;
}

uint8_t __glStoreSpanIndexMasked(RenderContext* ctx) {
  const SpanState& span = ctx->span;
  ColorBuffer* buffer = span.currentColorBuffer;
  __glLockBuffers(ctx);
  for (int32_t i = 0; i < span.length; ++i) {
    if ((span.maskWords[i >> 5] & (0x80000000u >> (i & 31))) == 0) continue;
    const Fragment f{span.x + i, span.y, 0, {span.fragmentColors[i][0], 0.0f, 0.0f, 0.0f}};
    buffer->storeFragment(buffer, &f);
  }
  __glUnlockBuffers(ctx);
  return 0;
}

void __glClearIndexColorBuffer(ColorBuffer* buffer) { clearOverClipBox(buffer, __glClearIndexRect); }
void __glClearIndex8Dither(ColorBuffer* buffer) { clearOverClipBox(buffer, __glClearIndex8DitherRect); }
void __glClearIndex8(ColorBuffer* buffer) { clearOverClipBox(buffer, __glClearIndex8Rect); }


void __glClearIndexRect(ColorBuffer* buffer, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  RenderContext* ctx = buffer->head.owner;
  if (!clampRect(buffer, x0, y0, x1, y1)) return;
  const uint32_t savedKey = ctx->rasterKey;
  ctx->rasterKey &= ~kKeyLogicOp;
  // The clear index keeps its integer part; only dithering may take it to
  // the next index, as the 1-byte clears do.
  const float clearIndex = ctx->fragmentOps.clearIndex;
  const float index = (savedKey & kKeyDither) != 0 ? clearIndex : std::floor(clearIndex);
  __glLockBuffers(ctx);
  for (int32_t y = y0; y < y1; ++y)
    for (int32_t x = x0; x < x1; ++x) {
      const Fragment f{x, y, 0, {index, 0.0f, 0.0f, 0.0f}};
      buffer->storeFragment(buffer, &f);
    }
  __glUnlockBuffers(ctx);
  ctx->rasterKey = savedKey;
}

void __glClearIndex8Rect(ColorBuffer* buffer, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  RenderContext* ctx = buffer->head.owner;
  if (!clampRect(buffer, x0, y0, x1, y1)) return;
  const auto value = static_cast<uint8_t>(indexBits(ctx->fragmentOps.clearIndex) & static_cast<uint32_t>(buffer->redMax));
  __glLockBuffers(ctx);
  __glFill8(pixelAddress(ctx, buffer, x0, y0), x1 - x0, y1 - y0, rowBytes(&buffer->head) - (x1 - x0), value);
  __glUnlockBuffers(ctx);
}

void __glClearIndex8DitherRect(ColorBuffer* buffer, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  RenderContext* ctx = buffer->head.owner;
  if (!clampRect(buffer, x0, y0, x1, y1)) return;
  // Byte j of row pattern r: the index dithered at matrix entry [r][j], kept
  // within the index bits (the index maximum is 255 or 15).
  uint8_t pattern[4][4];
  const float clearIndex = ctx->fragmentOps.clearIndex;
  for (int r = 0; r < 4; ++r)
    for (int j = 0; j < 4; ++j) {
      const float v = std::nearbyint(clearIndex + (store::kDitherMatrix[r][j] + 0.5f) / 16.0f - 0.5f);
      pattern[r][j] = static_cast<uint8_t>(indexBits(v) & static_cast<uint32_t>(buffer->redMax));
    }
  __glLockBuffers(ctx);
  for (int32_t y = y0; y < y1; ++y) {
    const uint8_t* row = pattern[y & 3];
    uint8_t* p = pixelAddress(ctx, buffer, x0, y);
    int32_t x = x0;
    for (; x < x1 && (reinterpret_cast<uintptr_t>(p) & 3) != 0; ++x) *p++ = row[x & 3];
    if (x1 - x >= 4) {
      // Every word of the row starts at the same phase of the pattern.
      const uint8_t word[4] = {row[x & 3], row[(x + 1) & 3], row[(x + 2) & 3], row[(x + 3) & 3]};
      uint32_t value;
      std::memcpy(&value, word, 4);
      for (; x1 - x >= 4; x += 4, p += 4) std::memcpy(p, &value, 4);
    }
    for (; x < x1; ++x) *p++ = row[x & 3];
  }
  __glUnlockBuffers(ctx);
}
}
