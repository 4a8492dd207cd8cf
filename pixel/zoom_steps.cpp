// The zoom step table of a row: which source pixels a shrinking zoom keeps,
// how many columns an enlarging zoom gives each source pixel. A table holds
// one piece of at most kPixelRowPixels entries; wider rows run in pieces.
#include <algorithm>
#include <cmath>

#include "pixel/pixel_internal.h"

namespace {

// The column edge after j source pixels: exact in doubles, so any entry can
// be computed without walking the row.
int64_t edge(double drawX, double zoom, int64_t j) { return static_cast<int64_t>(std::trunc(drawX + j * zoom)); }

int16_t entry16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }

// Source pixel 0 is drawn; after it every pixel whose band crosses a column
// edge. Entry k is the source distance from column k's pixel to column k+1's;
// the row's last entry is 1.
ZoomStepPiece shrinkingPiece(const PixelSpanInfo* info, int32_t first, ZoomStepTable* table) {
  const double d = info->drawX;
  const double z = info->zoomX;
  const int64_t width = info->width;
  const int32_t columns = info->columns;
  ZoomStepPiece piece{0, 0, first};
  if (first < 0 || first >= columns) return piece;
  auto nextDrawn = [&](int64_t from) -> int64_t {
    for (int64_t i = from + 1; i < width; ++i) {
      if (edge(d, z, i + 1) != edge(d, z, i)) return i;
    }
    return -1;
  };
  int32_t column = 0;
  int64_t drawn = 0;  // the source pixel of `column`
  while (column < columns && column < first + kPixelRowPixels) {
    const int64_t next = column == columns - 1 ? -1 : nextDrawn(drawn);
    if (column == first) piece.sourceFirst = static_cast<int32_t>(drawn);
    if (column >= first) table->entries[column - first] = next < 0 ? 1 : entry16(next - drawn);
    ++column;
    if (next < 0) break;
    drawn = next;
  }
  piece.count = column - first;
  return piece;
}

ZoomStepPiece enlargingPiece(const PixelSpanInfo* info, int32_t first, ZoomStepTable* table) {
  const double d = info->drawX;
  const double z = info->zoomX;
  const int64_t width = info->width;
  ZoomStepPiece piece{0, first, 0};
  if (first < 0 || first >= width) return piece;
  const int64_t last = std::min<int64_t>(width, int64_t{first} + kPixelRowPixels);
  auto startOf = [&](int64_t k) { return k == 0 ? int64_t{info->firstX} : edge(d, z, k); };
  piece.columnFirst = static_cast<int32_t>(startOf(first) - info->firstX);
  for (int64_t k = first; k < last; ++k) {
    const int64_t start = startOf(k);
    const int64_t next =
        k == width - 1 ? int64_t{info->firstX} + int64_t{info->xStep} * info->columns : edge(d, z, k + 1);
    table->entries[k - first] = entry16(next - start);
  }
  piece.count = static_cast<int32_t>(last - first);
  return piece;
}

}  // namespace

extern "C" ZoomStepPiece __glBuildZoomSteps(RenderContext*, PixelSpanInfo* info, int32_t first) {
  const float magnitude = std::fabs(info->zoomX);
  if (magnitude < 1.0f) {
    const ZoomStepPiece piece = shrinkingPiece(info, first, info->zoomSteps);
    info->width = info->columns;
    return piece;
  }
  if (magnitude > 1.0f) return enlargingPiece(info, first, info->zoomSteps);
  return ZoomStepPiece{0, first, 0};
}
