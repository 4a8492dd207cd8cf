// Clipping of drawn, read and copied rectangles, zoom step tables in pieces,
// and the row split of a copy onto itself.
#include <cmath>
#include <limits>
#include <map>
#include <random>

#include "tests/pixel/pixel_rig.h"

namespace {

using pixelrig::kBias;
using pixelrig::Rig;

// Runs on a 64 by 64 drawable. Window positions are written as kBias plus a pixel, so kBias + 10
// is column 10, while setClipBox takes plain pixels.
class Clip : public ::testing::Test {
 protected:
  Clip() : rig(fixture::rgbaModes(32), 64, 64) {}
  // Builds the record by hand, so a test can pass zooms and sizes that would not come through the
  // pixel commands unchanged. Fields not set here stay zero. A zoom of zero or NaN gets a step of
  // -1, because its comparison with zero is false.
  PixelSpanInfo draw(float drawX, float drawY, int32_t width, int32_t height, float zx, float zy) {
    PixelSpanInfo info{};
    info.drawX = drawX;
    info.drawY = drawY;
    info.width = width;
    info.height = height;
    info.zoomX = zx;
    info.zoomY = zy;
    info.xStep = zx > 0 ? 1 : -1;
    info.yStep = zy > 0 ? 1 : -1;
    return info;
  }
  RenderContext* ctx() { return rig.ctx(); }
  Rig rig;
};

// The whole row's table as the row walk of the zoom builds it, unbounded.
std::vector<int> wholeRowSteps(const PixelSpanInfo& info) {
  // Below one in size, the table holds the distance from one source pixel that enters a new column
  // to the next such pixel. Above one, it holds the signed number of columns that each source
  // pixel covers. At exactly 1 or -1 neither branch runs and the table stays empty.
  std::vector<int> t;
  const float z = info.zoomX;
  // At half zoom with 5 pixels and drawX just under 9 (leaving out kBias), the sums land just
  // under 9.5, 10, 10.5, 11 and 11.5. Pixels 0, 2 and 4 enter a new column, which gives the
  // distances 2 and 2 and then the closing 1.
  if (std::fabs(z) < 1) {
    double p = info.drawX;
    int64_t prev = static_cast<int64_t>(std::trunc(p));
    int64_t last = 0;
    for (int64_t i = 0; i < info.width; ++i) {
      p += z;
      while (static_cast<int64_t>(std::trunc(p)) == prev && i + 1 < info.width) {
        ++i;
        p += z;
      }
      // The row ran out without entering another column, so the pixels since the last entry add
      // nothing.
      if (static_cast<int64_t>(std::trunc(p)) == prev) break;
      if (i != 0) t.push_back(static_cast<int>(i - last));
      last = i;
      prev = static_cast<int64_t>(std::trunc(p));
    }
    t.push_back(1);
  } else if (std::fabs(z) > 1) {
    double p = info.drawX;
    int64_t prev = info.firstX;
    for (int64_t i = 0; i + 1 < info.width; ++i) {
      p += z;
      t.push_back(static_cast<int>(static_cast<int64_t>(std::trunc(p)) - prev));
      prev = static_cast<int64_t>(std::trunc(p));
    }
    // The last pixel takes what the clip left, not a full zoom's worth, so that the entries add up
    // to the columns: 6 columns less steps of 2 and 2 leave 2. A mirrored row counts down, so its
    // entry is negative.
    t.push_back(static_cast<int>(info.xStep > 0 ? info.columns - (prev - info.firstX)
                                                 : info.firstX - info.columns - prev));
  }
  return t;
}

// Joins the pieces of the table into one list. The record is taken by value because building the
// steps can lower info.width, and callers still need the clipped width afterwards.
std::vector<int> builtSteps(RenderContext* ctx, PixelSpanInfo info) {
  ZoomStepTable table;
  info.zoomSteps = &table;
  std::vector<int> all;
  // first tells the builder where to resume, and an empty piece is the only way out of the loop.
  // Entries are copied out before the next call refills the same table.
  for (int32_t first = 0;;) {
    const ZoomStepPiece piece = __glBuildZoomSteps(ctx, &info, first);
    if (piece.count == 0) break;
    EXPECT_LE(piece.count, kPixelRowPixels);
    all.insert(all.end(), table.entries, table.entries + piece.count);
    first += piece.count;
  }
  return all;
}

TEST_F(Clip, ZeroZoomDrawsNothing) {
  for (auto [zx, zy] : {std::pair{0.0f, 1.0f}, {1.0f, 0.0f}, {-0.0f, 2.0f}}) {
    PixelSpanInfo info = draw(kBias + 1, kBias + 1, 4, 4, zx, zy);
    EXPECT_FALSE(__glClipDrawPixels(ctx(), &info));
  }
}

TEST_F(Clip, UnitZoomLeftOfTheBox) {
  // The box is given by its corners, the upper ones exclusive. Columns 5 to 9 fall outside, so 15
  // of the 20 pixels remain, on columns 10 to 24.
  rig.setClipBox(10, 0, 64, 64);
  PixelSpanInfo info = draw(kBias + 5, kBias + 2, 20, 3, 1, 1);
  ASSERT_TRUE(__glClipDrawPixels(ctx(), &info));
  EXPECT_EQ(5, info.src.skipPixels);
  EXPECT_EQ(15, info.width);
  EXPECT_EQ(kBias + 10, info.firstX);
  EXPECT_EQ(kBias + 25, info.endX);
  EXPECT_EQ(15, info.columns);
  EXPECT_EQ(3, info.rows);
}

TEST_F(Clip, HalfZoomKeepsEveryOtherPixel) {
  // Pixel 0 ends at 8.5, no further than the centre of column 8, so it is skipped. The other five
  // fill columns 8, 9 and 10, and building the steps then narrows width from 5 to 3.
  PixelSpanInfo info = draw(kBias + 8, kBias + 8, 6, 1, 0.5f, 1);
  ASSERT_TRUE(__glClipDrawPixels(ctx(), &info));
  EXPECT_EQ(1, info.src.skipPixels);
  EXPECT_EQ(3, info.columns);
  ZoomStepTable table;
  info.zoomSteps = &table;
  const ZoomStepPiece piece = __glBuildZoomSteps(ctx(), &info, 0);
  ASSERT_EQ(3, piece.count);
  EXPECT_EQ(2, table.entries[0]);
  EXPECT_EQ(2, table.entries[1]);
  EXPECT_EQ(1, table.entries[2]);
  EXPECT_EQ(3, info.width);
}

TEST_F(Clip, DoubleZoomAndMirror) {
  PixelSpanInfo info = draw(kBias + 8, kBias + 8, 3, 1, 2, 1);
  ASSERT_TRUE(__glClipDrawPixels(ctx(), &info));
  EXPECT_EQ(6, info.columns);
  EXPECT_EQ((std::vector<int>{2, 2, 2}), builtSteps(ctx(), info));
  // Mirrored, the pixels go left from the edge at 8 over columns 7, 6 and 5, so endX is 4, one
  // past the last in drawing direction.
  PixelSpanInfo mirror = draw(kBias + 8, kBias + 8, 3, 1, -1, 1);
  ASSERT_TRUE(__glClipDrawPixels(ctx(), &mirror));
  EXPECT_EQ(mirror.firstX - mirror.columns, mirror.endX);
  EXPECT_EQ(3, mirror.columns);
  EXPECT_EQ(kBias + 7, mirror.firstX);
  EXPECT_TRUE(builtSteps(ctx(), mirror).empty());
}

// The Part's arithmetic in single precision, for inputs where it is exact.
struct Reference {
  bool drawn;
  int32_t skip, width, first, end;
  float draw;
};
// Clips one axis by pixel centres. lo is the first column of the box, hi is one past its last, and
// c is just under a half. The zoom must not be zero, since both branches divide by it, and the
// quotients must fit in 32 bits for the casts to be defined.
Reference referenceAxis(float d, int32_t w, float z, int32_t lo, int32_t hi, float c) {
  Reference r{};
  float L = lo + 0.5f, R = hi - c;
  const float xEnd = d + w * z;
  if (z > 0) {
    // The drawing starts inside the box, so its own first centre counts: d = 8.25 gives 8.5, while
    // d = 8.75 has passed that centre and gives 9.5.
    if (L < d) L = std::trunc(d + c) + 0.5f;
    const int32_t skip = static_cast<int32_t>((L - d) / z);
    if (skip >= w) return r;
    r.width = w - skip;
    r.first = static_cast<int32_t>(L);
    // With c added, plain truncation picks columns by their centres, which the step walk relies
    // on.
    r.draw = d + skip * z + c;
    r.skip = skip;
    if (xEnd < R) R = std::trunc(xEnd + c) - c;
    const int32_t cut = static_cast<int32_t>((xEnd - R) / z);
    if (cut >= r.width) return r;
    r.width -= cut;
    r.end = static_cast<int32_t>(R) + 1;
  } else {
    // A negative zoom draws leftwards, so R now limits the start and L the end.
    if (d < R) R = std::trunc(d + c) - c;
    const int32_t skip = static_cast<int32_t>((R - d) / z);
    if (skip >= w) return r;
    r.width = w - skip;
    r.first = static_cast<int32_t>(R);
    // A mirrored pixel lies to the left of its starting edge, hence the -1: d = 8 with no skip
    // gives just under 7.5, in column 7.
    r.draw = d + skip * z + c - 1;
    r.skip = skip;
    if (L < xEnd) L = std::trunc(xEnd + c) + 0.5f;
    const int32_t cut = static_cast<int32_t>((xEnd - L) / z);
    if (cut >= r.width) return r;
    r.width -= cut;
    r.end = static_cast<int32_t>(L) - 1;
  }
  r.drawn = true;
  return r;
}

TEST_F(Clip, InRangeDrawsMatchTheSinglePrecisionArithmetic) {
  std::mt19937 random(7);
  const float c = ctx()->halfMinusEpsilon;
  rig.setClipBox(3, 5, 50, 61);
  int drawn = 0;
  for (int n = 0; n < 20000; ++n) {
    const float zooms[] = {-3, -2, -1.5f, -1, -0.5f, -0.3f, 0.25f, 0.5f, 0.75f, 1, 1.25f, 2, 3};
    // Rounding to 1/2048, as glPixelZoom does, turns -0.3 into -614/2048. With so few fraction
    // bits the products with the pixel counts stay exact.
    const float zx = std::round(zooms[random() % 13] * 2048) / 2048;
    const float zy = zooms[random() % 13];
    const float dx = kBias - 40 + static_cast<float>(random() % 140 * 2048) / 2048 + (random() % 2048) / 2048.0f;
    const float dy = kBias - 40 + static_cast<float>(random() % 140);
    const int32_t w = 1 + static_cast<int32_t>(random() % 90);
    const int32_t h = 1 + static_cast<int32_t>(random() % 90);
    PixelSpanInfo info = draw(dx, dy, w, h, zx, zy);
    const Reference rx = referenceAxis(dx, w, zx, kBias + 3, kBias + 50, c);
    const Reference ry = referenceAxis(dy, h, zy, kBias + 5, kBias + 61, c);
    const bool got = __glClipDrawPixels(ctx(), &info);
    ASSERT_EQ(rx.drawn && ry.drawn, got) << dx << " " << w << " " << zx << " / " << dy << " " << h << " " << zy;
    if (!got) continue;
    ++drawn;
    ASSERT_EQ(rx.skip, info.src.skipPixels);
    ASSERT_EQ(rx.width, info.width);
    ASSERT_EQ(rx.first, info.firstX);
    ASSERT_EQ(rx.end, info.endX);
    ASSERT_EQ(rx.draw, info.drawX);
    ASSERT_EQ(ry.skip, info.src.skipRows);
    ASSERT_EQ(ry.first, info.firstY);
    ASSERT_EQ(ry.draw, info.drawY);
    // The zoom steps cover exactly the columns, in pieces as whole.
    const std::vector<int> steps = builtSteps(ctx(), info);
    // info still holds the clipped width here, since builtSteps worked on its own copy.
    ASSERT_EQ(wholeRowSteps(info), steps) << dx << " " << w << " " << zx;
    if (std::fabs(zx) < 1) {
      ASSERT_EQ(static_cast<size_t>(info.columns), steps.size());
    }
  }
  // Keeps the test from passing on cases that nearly all miss the box and skip the comparisons.
  EXPECT_GT(drawn, 5000);
}

TEST_F(Clip, HostileDrawsStayInsideTheBox) {
  rig.setClipBox(3, 5, 50, 61);
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float positions[] = {-1e12f, kBias - 1e6f, kBias - 3.0f, kBias + 20.25f, kBias + 1e6f, 1e12f, inf, -inf, nan};
  const float zooms[] = {1048576.0f, -1048576.0f, 1.0f / 2048, -1.0f / 2048, 0.5f, -3.0f, inf, nan};
  const int32_t sizes[] = {INT32_MAX, 1 << 20, 7, 1, 0, -5};
  for (float d : positions) {
    for (float z : zooms) {
      for (int32_t w : sizes) {
        PixelSpanInfo info = draw(d, kBias + 10, w, 2, z, 1);
        if (!__glClipDrawPixels(ctx(), &info)) continue;
        // The rows lie inside the box, so x alone decides the outcome. Sizes 0 and -5 have to be
        // refused, because no width is both at least 1 and at most w.
        ASSERT_GE(info.width, 1) << d << " " << z << " " << w;
        ASSERT_LE(info.width, w);
        ASSERT_GE(info.src.skipPixels, 0);
        ASSERT_GE(info.columns, 1);
        const int32_t lowest = z > 0 ? info.firstX : info.endX + 1;
        const int32_t highest = z > 0 ? info.endX - 1 : info.firstX;
        ASSERT_GE(lowest, kBias + 3) << d << " " << z << " " << w;
        ASSERT_LT(highest, kBias + 50) << d << " " << z << " " << w;
      }
    }
  }
}

TEST_F(Clip, ReadsClipOnExactIntegers) {
  PixelSpanInfo info{};
  __glInitReadPixelsInfo(ctx(), &info, -5, 0, 10, 4, GL_RGBA, GL_FLOAT, nullptr);
  ASSERT_TRUE(__glClipReadPixels(ctx(), &info));
  EXPECT_EQ(5, info.dst.skipPixels);
  EXPECT_EQ(5, info.width);
  EXPECT_EQ(kBias, info.readX);
  __glInitReadPixelsInfo(ctx(), &info, 60, 62, 10, 10, GL_RGBA, GL_FLOAT, nullptr);
  ASSERT_TRUE(__glClipReadPixels(ctx(), &info));
  EXPECT_EQ(4, info.width);
  EXPECT_EQ(2, info.height);
  struct Outside {
    GLint x, y;
    GLsizei w, h;
  };
  // The first three stop right at the window's edge: 5 columns from -5 end at column -1. Some of
  // the others have ends, such as INT32_MAX + INT32_MAX, that do not fit in 32 bits.
  const Outside outside[] = {{64, 0, 5, 5},        {-5, 0, 5, 5},          {0, 64, 1, 1},
                             {INT32_MIN, 0, INT32_MAX, 1}, {INT32_MAX, 0, INT32_MAX, 1}, {0, INT32_MIN + 1, 1, INT32_MAX},
                             {INT32_MAX - 6144, 0, 10, 1},  {-16777217 - 6144, 0, 16777217, 1}};
  for (const Outside& o : outside) {
    __glInitReadPixelsInfo(ctx(), &info, o.x, o.y, o.w, o.h, GL_RGBA, GL_FLOAT, nullptr);
    EXPECT_FALSE(__glClipReadPixels(ctx(), &info)) << o.x << " " << o.y;
  }
  // Just inside after a long way in: the float of x + bias would round.
  __glInitReadPixelsInfo(ctx(), &info, -16777217 - 6144, 0, 16777217 + 6144 + 2, 1, GL_RGBA, GL_FLOAT, nullptr);
  // 16777217 is 2^24 + 1, the first whole number a float cannot hold. The width reaches two
  // columns into the window, so exactly 2 pixels remain.
  ASSERT_TRUE(__glClipReadPixels(ctx(), &info));
  EXPECT_EQ(2, info.width);
  EXPECT_EQ(16777217 + 6144, info.dst.skipPixels);
}

TEST(ClipTopDown, ReadRowsRunDownwards) {
  Rig rig(fixture::rgbaModes(32), 16, 16, true);
  PixelSpanInfo info{};
  __glInitReadPixelsInfo(rig.ctx(), &info, 0, -3, 4, 6, GL_RGBA, GL_FLOAT, nullptr);
  ASSERT_TRUE(__glClipReadPixels(rig.ctx(), &info));
  // Rows -3 to -1 are skipped. Row 0, the bottom one, is stored as row 15 of 16, and that is where
  // reading starts.
  EXPECT_EQ(3, info.dst.skipRows);
  EXPECT_EQ(3, info.height);
  EXPECT_EQ(kBias + 15, info.readY);
  __glInitReadPixelsInfo(rig.ctx(), &info, 0, 14, 4, 6, GL_RGBA, GL_FLOAT, nullptr);
  ASSERT_TRUE(__glClipReadPixels(rig.ctx(), &info));
  EXPECT_EQ(2, info.height);
  EXPECT_EQ(0, info.dst.skipRows);
}

// A copy with the raster position at (x, y) in window pixels.
PixelSpanInfo copyRecord(Rig& rig, GLint sx, GLint sy, GLsizei w, GLsizei h, float rx, float ry) {
  RenderContext* ctx = rig.ctx();
  // The half puts the raster position on a pixel centre. The zoom comes from the current state, so
  // glPixelZoom has to be called before this function.
  ctx->current.rasterPos.window[0] = kBias + rx + 0.5f;
  ctx->current.rasterPos.window[1] = kBias + ry + 0.5f;
  PixelSpanInfo info{};
  __glInitCopyPixelsInfo(ctx, &info, sx, sy, w, h, GL_COLOR);
  return info;
}

TEST_F(Clip, CopyOverlapDirections) {
  // Source rows 4 to 11 go to rows 5 to 12. Taken forwards, row 4 would overwrite row 5 before it
  // was read, so all eight run in reverse.
  PixelSpanInfo up = copyRecord(rig, 4, 4, 8, 8, 4, 5);
  ASSERT_TRUE(__glClipCopyPixels(ctx(), &up));
  EXPECT_EQ(1, up.overlapped);
  EXPECT_EQ(0, up.forwardRows);
  EXPECT_EQ(8, up.reverseRows);
  PixelSpanInfo down = copyRecord(rig, 4, 4, 8, 8, 4, 3);
  ASSERT_TRUE(__glClipCopyPixels(ctx(), &down));
  EXPECT_EQ(1, down.overlapped);
  EXPECT_EQ(8, down.forwardRows);
  // A row moved sideways overwrites no row but itself, so the forward order holds despite the
  // overlap.
  PixelSpanInfo side = copyRecord(rig, 4, 4, 8, 8, 6, 4);
  ASSERT_TRUE(__glClipCopyPixels(ctx(), &side));
  EXPECT_EQ(1, side.overlapped);
  EXPECT_EQ(8, side.forwardRows);
  PixelSpanInfo apart = copyRecord(rig, 4, 4, 8, 8, 30, 30);
  ASSERT_TRUE(__glClipCopyPixels(ctx(), &apart));
  EXPECT_EQ(0, apart.overlapped);
  EXPECT_EQ(8, apart.forwardRows);
  EXPECT_EQ(0, apart.reverseRows);
}

TEST_F(Clip, CopyClippedOnTheLeftMovesTheDestination) {
  glPixelZoom(2, 1);
  PixelSpanInfo info = copyRecord(rig, -3, 10, 8, 2, 30, 30);
  // Saved before the clip moves drawX: three pixels lost on the left at zoom 2 shift the
  // destination by 6.
  const float before = info.drawX;
  ASSERT_TRUE(__glClipCopyPixels(ctx(), &info));
  EXPECT_EQ(5, info.width);
  EXPECT_EQ(kBias, info.readX);
  EXPECT_EQ(before + 6 + ctx()->halfMinusEpsilon, info.drawX);
}

// The overlapped row loop, played turn by turn: every source row must be
// read before any write reaches it.
struct Part {
  float drawY, zoomY;
  // delay is the number of turns a part sits out while the other still has rows. prev is the
  // destination row where its next write starts.
  int32_t readY, readStep, rowsLeft, delay;
  int32_t prev;
};

// Takes the part's next source row that produces destination rows: returns
// false when its rows run out first. Sets the read row and the rows it writes.
bool takeRow(Part& p, int32_t* readRow, std::vector<int32_t>* writes) {
  while (p.rowsLeft > 0) {
    const float end = p.drawY + p.zoomY;
    const int32_t row = p.readY;
    p.readY += p.readStep;
    --p.rowsLeft;
    p.drawY = end;
    const auto endRow = static_cast<int32_t>(std::trunc(end));
    // A source row that ends in the destination row it began in is used up without output. From
    // 24.5 at zoom 0.5, the first row reaches 25 and writes row 24; the second reaches 25.5 and is
    // passed over.
    if (endRow == p.prev) continue;
    *readRow = row;
    writes->clear();
    const int step = p.zoomY > 0 ? 1 : -1;
    for (int32_t y = p.prev; y != endRow; y += step) writes->push_back(y);
    p.prev = endRow;
    return true;
  }
  return false;
}

TEST_F(Clip, OverlappedCopiesReadEveryRowBeforeOverwritingIt) {
  const int h = 8;
  int overlapped = 0;
  for (float zoom : {-2.0f, -1.0f, 0.5f, 1.0f, 2.0f, 3.0f}) {
    for (int shift = -3; shift <= 3; ++shift) {
      glPixelZoom(1, zoom);
      const int sourceY = 24;
      // Negative zooms draw downwards from the raster row.
      const float rasterY = zoom > 0 ? sourceY + shift : sourceY + h - 1 + shift;
      PixelSpanInfo info = copyRecord(rig, 4, sourceY, 6, h, 4, rasterY);
      ASSERT_TRUE(__glClipCopyPixels(ctx(), &info));
      if (!info.overlapped) continue;
      ++overlapped;
      ASSERT_EQ(info.height, info.forwardRows + info.reverseRows) << zoom << " " << shift;
      // The reverse part reads the source downwards, so it also negates the zoom to walk the
      // destination the other way.
      Part parts[2] = {
          {info.forwardDrawY, info.zoomY, info.forwardReadY, 1, info.forwardRows, info.forwardDelay, 0},
          {info.reverseDrawY, -info.zoomY, info.reverseReadY, -1, info.reverseRows, info.reverseDelay, 0},
      };
      for (Part& p : parts) p.prev = static_cast<int32_t>(std::trunc(p.drawY));
      std::map<int32_t, int> writtenAt;  // row -> first turn that wrote it
      std::vector<int32_t> readRows;
      bool ok = true;
      for (int turn = 0; turn < 100 && (parts[0].rowsLeft > 0 || parts[1].rowsLeft > 0); ++turn) {
        std::vector<int32_t> writes[2];
        bool took[2] = {false, false};
        // Settled before either part moves. A delay counts while both parts have rows; a part left
        // alone goes ahead at once.
        const bool both = parts[0].rowsLeft > 0 && parts[1].rowsLeft > 0;
        for (int k = 0; k < 2; ++k) {
          Part& p = parts[k];
          if (both && p.delay > 0) {
            --p.delay;
            continue;
          }
          int32_t row;
          if (!takeRow(p, &row, &writes[k])) continue;
          took[k] = true;
          readRows.push_back(row);
          if (writtenAt.count(row)) ok = false;
        }
        // Writes are recorded after both parts have read, so a read is checked against earlier
        // turns and not against this one.
        for (int k = 0; k < 2; ++k) {
          if (!took[k]) continue;
          for (int32_t y : writes[k]) writtenAt.emplace(y, turn);
        }
      }
      EXPECT_TRUE(ok) << "zoom " << zoom << " shift " << shift;
      std::sort(readRows.begin(), readRows.end());
      EXPECT_TRUE(std::adjacent_find(readRows.begin(), readRows.end()) == readRows.end())
          << "zoom " << zoom << " shift " << shift;
    }
  }
  // At least 30 of the 42 pairs of zoom and shift must have gone through the checks above.
  EXPECT_GE(overlapped, 30);
}

}  // namespace
