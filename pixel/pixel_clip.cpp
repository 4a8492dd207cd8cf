// Clipping of drawn, read and copied rectangles, and the overlap split of a
// copy onto itself.
#include <algorithm>
#include <cmath>

#include "pixel/pixel_internal.h"

using namespace pixel;

namespace {

// One axis of a drawn rectangle, in doubles: every position, zoom and size
// either draws nothing or leaves 1 <= count <= the given count, a
// non-negative skip and destination lines inside [lo, hi).
struct AxisClip {
  int32_t skip;
  int32_t count;  // source pixels or rows left
  int32_t first;  // first destination line
  int32_t end;    // one beyond the last, in the direction of the zoom
  int32_t lines;  // destination lines
  double draw;    // the clipped edge, in the form the record keeps
};

bool clipDrawAxis(double d, int32_t count, double z, int32_t lo, int32_t hi, double c, AxisClip* out) {
  double low = lo + 0.5;
  double high = hi - c;
  const double end = d + count * z;
  double skip, cut, first, last;
  if (z > 0) {
    if (low < d) low = std::trunc(d + c) + 0.5;
    skip = std::max(0.0, std::trunc((low - d) / z));
    // Compared as doubles before any conversion: a tiny zoom can make the quotient far larger than
    // an int32_t holds.
    if (skip >= count) return false;
    first = std::trunc(low);
    if (end < high) high = std::trunc(end + c) - c;
    cut = std::max(0.0, std::trunc((end - high) / z));
    if (cut >= count - skip) return false;
    last = std::trunc(high) + 1;
    if (first < lo || last > hi || last - first < 1) return false;
    // The c added here is part of the stored form; __glClipCopyPixels takes it off again to get
    // the true edge.
    out->draw = d + skip * z + c;
  } else {
    if (d < high) high = std::trunc(d + c) - c;
    skip = std::max(0.0, std::trunc((high - d) / z));
    if (skip >= count) return false;
    first = std::trunc(high);
    if (low < end) low = std::trunc(end + c) + 0.5;
    cut = std::max(0.0, std::trunc((end - low) / z));
    if (cut >= count - skip) return false;
    last = std::trunc(low) - 1;
    if (first >= hi || last < lo - 1 || first - last < 1) return false;
    out->draw = d + skip * z + c - 1;
  }
  out->skip = static_cast<int32_t>(skip);
  out->count = count - static_cast<int32_t>(skip) - static_cast<int32_t>(cut);
  out->first = static_cast<int32_t>(first);
  out->end = static_cast<int32_t>(last);
  out->lines = z > 0 ? out->end - out->first : out->first - out->end;
  return true;
}

// Zero would divide by zero in clipDrawAxis, and NaN or infinity would make its comparisons
// meaningless.
bool usableFactor(float z) { return z == z && z != 0.0f && std::isfinite(z); }

}  // namespace

extern "C" {

GLboolean __glClipDrawPixels(RenderContext* ctx, PixelSpanInfo* info) {
  const float zx = info->zoomX;
  const float zy = info->zoomY;
  if (!usableFactor(zx) || !usableFactor(zy)) return GL_FALSE;
  if (info->width <= 0 || info->height <= 0) return GL_FALSE;
  if (!std::isfinite(info->drawX) || !std::isfinite(info->drawY)) return GL_FALSE;
  const double c = ctx->halfMinusEpsilon;
  const int32_t* box = ctx->windowClipBox;
  // Both axes are worked out in locals first, so a rectangle rejected on either one leaves the
  // record unchanged.
  AxisClip x, y;
  if (!clipDrawAxis(info->drawX, info->width, zx, box[0], box[2], c, &x)) return GL_FALSE;
  if (!clipDrawAxis(info->drawY, info->height, zy, box[1], box[3], c, &y)) return GL_FALSE;
  // Added to the skip already there, since the caller may have set one of its own.
  info->src.skipPixels += x.skip;
  info->width = x.count;
  info->firstX = x.first;
  info->endX = x.end;
  info->columns = x.lines;
  info->drawX = static_cast<float>(x.draw);
  info->src.skipRows += y.skip;
  info->height = y.count;
  info->firstY = y.first;
  info->rows = y.lines;
  info->drawY = static_cast<float>(y.draw);
  return GL_TRUE;
}

// On the exact integer position: the drawable spans [bias, bias + size).
GLboolean __glClipReadPixels(RenderContext* ctx, PixelSpanInfo* info) {
  if (info->width <= 0 || info->height <= 0) return GL_FALSE;
  // 64-bit sums keep position plus size from overflowing near the int32_t limits.
  const int64_t biasX = ctx->limits.windowBiasX;
  const int64_t biasY = ctx->limits.windowBiasY;
  const int64_t right = biasX + ctx->drawableWidth;
  const int64_t top = biasY + ctx->drawableHeight;
  const int64_t rx = info->readColumn;
  const int64_t ry = info->readRow;
  int64_t width = info->width;
  int64_t height = info->height;
  int64_t column = rx, row = ry;

  // Columns left of the drawable are dropped and skipped in the destination, so the remaining ones
  // keep their places. With biasX = 0, rx = -3 and width 10, d is 3 and reading starts at column 0
  // with 7 left.
  if (rx < biasX) {
    const int64_t d = biasX - rx;
    if (d >= width) return GL_FALSE;
    width -= d;
    info->dst.skipPixels += d;
    column = biasX;
  }
  // Uses the unclipped start and width, because the right edge does not move when the left is cut.
  // The loss is then tested against the width still left.
  if (rx + info->width > right) {
    const int64_t d = rx + info->width - right;
    if (d >= width) return GL_FALSE;
    width -= d;
  }
  if (!ctx->topDown) {
    if (ry < biasY) {
      const int64_t d = biasY - ry;
      if (d >= height) return GL_FALSE;
      height -= d;
      info->dst.skipRows += d;
      row = biasY;
    }
    if (ry + info->height > top) {
      const int64_t d = ry + info->height - top;
      if (d >= height) return GL_FALSE;
      height -= d;
    }
  } else {
    // Rows are read downward from ry here, so the first rows lost are those at or above top. With
    // top = 100 and ry = 102, rows 102, 101 and 100 go and reading starts at 99.
    if (ry >= top) {
      const int64_t d = ry - top + 1;
      if (d >= height) return GL_FALSE;
      height -= d;
      info->dst.skipRows += d;
      row = top - 1;
    }
    // One below the last row read. With biasY = 0, ry = 3 and height 6 it is -3, so 2 rows are
    // dropped and rows 3 to 0 remain.
    const int64_t yEnd = ry - info->height;
    if (biasY - 1 > yEnd) {
      const int64_t d = biasY - 1 - yEnd;
      if (d >= height) return GL_FALSE;
      height -= d;
    }
  }
  info->width = static_cast<int32_t>(width);
  info->height = static_cast<int32_t>(height);
  info->readColumn = column;
  info->readRow = row;
  info->readX = static_cast<float>(column);
  info->readY = static_cast<float>(row);
  return GL_TRUE;
}

// Clips the source, then the destination, carrying each cut over to the other side, and then picks
// the row order for a copy onto itself. The dst and src skips serve as scratch, so each pair is
// zeroed before the clip that fills it.
GLboolean __glClipCopyPixels(RenderContext* ctx, PixelSpanInfo* info) {
  info->dst.skipPixels = 0;
  info->dst.skipRows = 0;
  if (!__glClipReadPixels(ctx, info)) return GL_FALSE;
  const double zx = info->zoomX;
  const double zy = info->zoomY;
  // Source pixels lost at the start move the destination by that many zoomed steps.
  info->drawX = static_cast<float>(info->drawX + info->dst.skipPixels * zx);
  info->drawY = static_cast<float>(info->drawY + info->dst.skipRows * zy);
  info->src.skipPixels = 0;
  info->src.skipRows = 0;
  if (!__glClipDrawPixels(ctx, info)) return GL_FALSE;
  // The reverse transfer: source pixels cut by the window move the read position, downward for
  // rows when topDown is set.
  info->readColumn += info->src.skipPixels;
  info->readRow += ctx->topDown ? -info->src.skipRows : info->src.skipRows;
  info->readX = static_cast<float>(info->readColumn);
  info->readY = static_cast<float>(info->readRow);

  const bool inverted = ctx->topDown != 0;
  const double c = ctx->halfMinusEpsilon;
  const double e = ctx->windowEpsilon;
  const int64_t w = info->width;
  const int64_t h = info->height;
  const int64_t rx = info->readColumn;
  const int64_t ry = info->readRow;
  const double left = rx + 0.5;
  const double right = rx + w - c;
  const double bottom = (inverted ? ry - h : ry) + 0.5;
  const double top = (inverted ? ry : ry + h) - c;
  // Undoes the offset clipDrawAxis added, which differs by 1 between the two zoom directions.
  const double x0 = zx > 0 ? info->drawX - c : info->drawX + 1 - c;
  const double y0 = zy > 0 ? info->drawY - c : info->drawY + 1 - c;
  const double x1 = x0 + w * zx;
  const double y1 = y0 + h * zy;
  const bool overlap = std::min(x0, x1) <= right && std::max(x0, x1) >= left && std::min(y0, y1) <= top &&
                       std::max(y0, y1) >= bottom;
  info->forwardDelay = info->reverseDelay = 0;
  // Without overlap the order is free and one forward pass does all rows. The start positions of
  // the two passes are not written here, so they may be used only when overlapped is 1.
  if (!overlap) {
    info->overlapped = 0;
    info->forwardRows = static_cast<int32_t>(h);
    info->reverseRows = 0;
    return GL_TRUE;
  }
  info->overlapped = 1;
  const double g = inverted ? -zy : zy;
  const double magnitude = std::fabs(zy);
  // The row t where source and destination meet solves t * (g - 1) = d. With ry = 0, y0 = -3.5 and
  // zy = 2, d is 4 and t is 4: row 4 lands on itself.
  const double d = inverted ? (y0 - 0.5) - ry : ry - (y0 - 0.5);
  double t;
  // At a zoom of 1 the two never cross and the division would be by zero. A destination below the
  // source gives t = h, otherwise t = 0.
  if (g - 1 == 0) {
    t = d > 0 ? static_cast<double>(h) : 0.0;
  } else {
    t = std::clamp(d / (g - 1), 0.0, static_cast<double>(h));
  }
  const int64_t dir = inverted ? -1 : 1;
  double forwardEdge = y0;
  double reverseEdge = y0 + h * zy;
  int64_t forwardRead = ry;
  int64_t reverseRead = ry + dir * (h - 1);
  int64_t forwardRows, reverseRows;
  if (t == 0.0 || t == static_cast<double>(h)) {
    // All rows lie on one side of the crossing, so one pass is enough. At zoom 1 a destination
    // above the source is copied last row first, so that no row is overwritten before it is read.
    const bool toReverse = (t == 0.0) == (magnitude >= 1);
    forwardRows = toReverse ? 0 : h;
    reverseRows = toReverse ? h : 0;
  } else {
    const auto n = static_cast<int64_t>(std::ceil(t));
    const int64_t m = h - n;
    // Enlarging pushes rows away from the crossing, so both passes start at the outer ends and
    // work inward. The delays make delay plus rows equal: with h = 10 and n = 4, forward gets 2 +
    // 4 and reverse 0 + 6.
    if (magnitude > 1) {
      const int64_t most = std::max(n, m);
      forwardRows = n;
      reverseRows = m;
      info->forwardDelay = static_cast<int32_t>(most - n);
      info->reverseDelay = static_cast<int32_t>(most - m);
      const int64_t r = ry + dir * (n - 1);
      // True when row n - 1 also draws over its own line. The forward pass then ends one step
      // after the reverse one: for the zoom of 2 above, floor(3.5) is 3, so forwardDelay goes from
      // 2 to 3.
      if (std::floor((r - (y0 - e - 0.5)) / zy) == static_cast<double>(n - 1)) {
        if (info->reverseDelay > 0) {
          --info->reverseDelay;
        } else {
          ++info->forwardDelay;
        }
      }
    } else {
      // Otherwise both passes start at the crossing and work outward. A shrinking zoom pulls rows
      // toward it, so the nearest rows must be read before farther ones land on them.
      reverseRows = n;
      forwardRows = m;
      forwardEdge = reverseEdge = y0 + n * zy;
      forwardRead = ry + dir * n;
      reverseRead = ry + dir * (n - 1);
      if (std::floor((reverseRead - (y0 - e - 0.5)) / zy) == static_cast<double>(n - 1)) info->forwardDelay = 1;
    }
  }
  info->forwardRows = static_cast<int32_t>(forwardRows);
  info->reverseRows = static_cast<int32_t>(reverseRows);
  // Back to the stored form. The reverse pass steps the other way, so it takes the opposite offset
  // for the same zoom sign.
  info->forwardDrawY = static_cast<float>(zy > 0 ? forwardEdge + c : forwardEdge + c - 1);
  info->reverseDrawY = static_cast<float>(zy > 0 ? reverseEdge + c - 1 : reverseEdge + c);
  info->forwardReadY = static_cast<int32_t>(forwardRead);
  info->reverseReadY = static_cast<int32_t>(reverseRead);
  return GL_TRUE;
}
}
