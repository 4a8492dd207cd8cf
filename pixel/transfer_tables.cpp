// The 256-entry tables through which unsigned-byte images are drawn: scale
// tables without transfer, colour, index and index-to-RGBA transfer tables.
#include "pixel/pixel_internal.h"
#include "pixel/pixel_tables.h"
#include "pixel/pixel_transfer.h"

using namespace pixel;

namespace {

// Allocates every table of a set that is still missing; on failure the set
// is as it was before.
template <size_t N>
bool allocateSet(RenderContext* ctx, float* (&tables)[N], float** const (&fields)[N]) {
  // Works on local pointers first and publishes them to the fields only when the whole set exists,
  // so a failure midway changes no field.
  for (size_t i = 0; i < N; ++i) {
    tables[i] = *fields[i];
    // A table from an earlier build is reused; the callers overwrite its entries.
    if (tables[i] != nullptr) continue;
    tables[i] = static_cast<float*>(__glCalloc(ctx, kPixelTableEntries, sizeof(float)));
    if (tables[i] == nullptr) {
      for (size_t j = 0; j < i; ++j) {
        // A field that is still null shows that its table was allocated in this call. Tables that
        // existed before belong to the cache and must not be freed here.
        if (*fields[j] == nullptr) __glFree(ctx, tables[j]);
      }
      return false;
    }
  }
  for (size_t i = 0; i < N; ++i) *fields[i] = tables[i];
  return true;
}

// 2 to the index shift as the tables use it: no limit by the index width.
float shiftFactor(int32_t shift) {
  // Widened before negation so that the smallest 32-bit shift is handled, then reduced to keep 1u
  // << bits defined. Shift 33 gives factor 2, and shift -3 gives 1/8.
  const auto bits = static_cast<int>((shift >= 0 ? static_cast<int64_t>(shift) : -static_cast<int64_t>(shift)) % 32);
  const auto power = static_cast<float>(1u << bits);
  return shift >= 0 ? power : 1.0f / power;
}

}  // namespace

extern "C" {

bool __glBuildPixelScaleTables(RenderContext* ctx) {
  PixelTransferCache& c = ctx->pixelCache;
  // Cleared before the allocation, so the colour transfer tables count as invalid whether or not
  // this build succeeds.
  c.rgbaTablesValid = 0;
  float* t[5];
  if (!allocateSet(ctx, t, {&c.scaleRed, &c.scaleGreen, &c.scaleBlue, &c.scaleAlpha, &c.scaleIndex})) return false;
  const Maxima m = channelMaxima(ctx);
  // Joins the division by 255 and the channel maximum in one factor, so byte 255 reaches the
  // maximum and byte 0 stays 0.
  const float k[4] = {m.r * kUbyteReciprocal, m.g * kUbyteReciprocal, m.b * kUbyteReciprocal,
                      m.a * kUbyteReciprocal};
  const uint32_t mask = indexMask(ctx);
  for (int v = 0; v < kPixelTableEntries; ++v) {
    for (int ch = 0; ch < 4; ++ch) t[ch][v] = static_cast<float>(v) * k[ch];
    // Indices are not scaled but cut to the index mask: with mask 15, entry 19 holds 3.
    t[4][v] = static_cast<float>(static_cast<uint32_t>(v) & mask);
  }
  return true;
}

bool __glBuildRGBATransferTables(RenderContext* ctx, PixelTransferCache* cache) {
  float* t[4];
  if (!allocateSet(ctx, t, {&cache->transferRed, &cache->transferGreen, &cache->transferBlue, &cache->transferAlpha})) {
    // The old tables stay allocated after a failure, so the flag must tell users not to read them.
    cache->rgbaTablesValid = 0;
    return false;
  }
  const PixelState& p = ctx->pixel;
  const Maxima m = channelMaxima(ctx);
  const float scale[4] = {p.redScale, p.greenScale, p.blueScale, p.alphaScale};
  const float bias[4] = {p.redBias, p.greenBias, p.blueBias, p.alphaBias};
  const float max[4] = {m.r, m.g, m.b, m.a};
  for (int v = 0; v < kPixelTableEntries; ++v) {
    const double unit = v * (1.0 / 255.0);
    for (int ch = 0; ch < 4; ++ch) {
      const auto u = static_cast<float>(unit * scale[ch] + bias[ch]);
      // Rounded to float before the shared transfer function sees it, as in the mapped row stage,
      // and brought to the channel's range only afterwards.
      t[ch][v] = __glTransferUnitComponent(ctx, ch, u) * max[ch];
    }
  }
  // Set last, once every entry has been written.
  cache->rgbaTablesValid = 1;
  return true;
}

bool __glBuildIndexTransferTable(RenderContext* ctx, PixelTransferCache* cache) {
  float* t[1];
  if (!allocateSet(ctx, t, {&cache->transferIndex})) {
    cache->indexTableValid = 0;
    return false;
  }
  const PixelState& p = ctx->pixel;
  const double f = shiftFactor(p.indexShift);
  const uint32_t mask = indexMask(ctx);
  for (int c = 0; c < kPixelTableEntries; ++c) {
    // A negative shift keeps its fraction until the conversion to an integer: index 5 with shift
    // -1 and offset 0 is 2.5 here, where the row stage's bit shift gives 2.
    double v = c * f + p.indexOffset;
    if (p.mapColor) {
      v = intMapEntry(p.maps[kMapIToI], static_cast<uint32_t>(roundToInt32(v)));
    }
    // Masked after the map, so a map entry wider than the index is cut down as well.
    t[0][c] = static_cast<float>(static_cast<int32_t>(indexModulo32(v) & mask));
  }
  cache->indexTableValid = 1;
  return true;
}

bool __glBuildIndexToRGBATables(RenderContext* ctx, PixelTransferCache* cache) {
  float* t[4];
  if (!allocateSet(ctx, t, {&cache->indexToRed, &cache->indexToGreen, &cache->indexToBlue, &cache->indexToAlpha})) {
    cache->indexToRgbaValid = 0;
    return false;
  }
  const PixelState& p = ctx->pixel;
  const double f = shiftFactor(p.indexShift);
  const Maxima m = channelMaxima(ctx);
  const float max[4] = {m.r, m.g, m.b, m.a};
  for (int c = 0; c < kPixelTableEntries; ++c) {
    // A negative result wraps to a large unsigned number, -1 to 4294967295, which is the form the
    // masked map lookup takes.
    const auto k = static_cast<uint32_t>(roundToInt32(c * f + p.indexOffset));
    for (int ch = 0; ch < 4; ++ch) t[ch][c] = floatMapEntryMasked(p.maps[kMapIToR + ch], k) * max[ch];
  }
  cache->indexToRgbaValid = 1;
  return true;
}
}
