// Lines through the public API, read back from the memory drawable: the
// pixels of aliased lines in every octant by the diamond-exit rule, end
// pixels of strips and loops, wide lines, stipple, shading, depth, clipping,
// edge flags in GL_LINE polygon mode, the direct stores of every layout and
// antialiased coverage.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

#include "raster/line_stages.h"
#include "raster/line_stores.h"
#include "tests/support/memory_drawable.h"

namespace {

using fixture::Layout;
using fixture::layoutModes;
using Pixel = std::pair<int, int>;
using PixelSet = std::set<Pixel>;

int lowBit(uint32_t mask) {
  int shift = 0;
  while (mask != 0 && (mask & 1u) == 0) mask >>= 1, ++shift;
  return shift;
}

// A current context on a memory drawable whose projection maps GL x and y
// onto window pixels: (x + 0.5, y + 0.5) is the centre of pixel (x, y).
struct Frame {
  fixture::MemoryDrawable drawable;
  fixture::TestContext context;

  explicit Frame(const ModeBlock& modes, int w = 32, int h = 32) : drawable(modes, w, h), context(drawable) {
    EXPECT_TRUE(context.makeCurrent());
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, w, 0, h, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DITHER);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
  }
  ~Frame() { context.release(); }
  RenderContext* ctx() const { return context.get(); }

  uint32_t raw(int x, int y) const { return drawable.frontPixel(x, y); }
  int channel(int x, int y, int which) {
    const ModeBlock& m = drawable.modes();
    const int32_t masks[4] = {m.redMask, m.greenMask, m.blueMask, m.alphaMask};
    const uint32_t mask = static_cast<uint32_t>(masks[which]);
    return static_cast<int>((raw(x, y) & mask) >> lowBit(mask));
  }
  PixelSet lit() const {
    PixelSet s;
    for (int y = 0; y < drawable.height(); ++y)
      for (int x = 0; x < drawable.width(); ++x)
        if (raw(x, y) != 0) s.insert({x, y});
    return s;
  }
};

ModeBlock rgb32(int depthBits = 0, int stencilBits = 0) { return fixture::rgbaModes(32, false, depthBits, stencilBits); }

void line(float x0, float y0, float x1, float y1, GLenum mode = GL_LINES) {
  glBegin(mode);
  glVertex2f(x0, y0);
  glVertex2f(x1, y1);
  glEnd();
}

// The pixels of a line between pixel centres by the diamond-exit rule: one
// pixel per step along the major axis from the first vertex's pixel up to,
// not including, the second's, across it the pixel the line's centre line
// crosses there.
PixelSet expectedLine(int x0, int y0, int x1, int y1) {
  PixelSet s;
  const int dx = x1 - x0, dy = y1 - y0;
  const bool yMajor = std::abs(dy) >= std::abs(dx);
  const int n = yMajor ? std::abs(dy) : std::abs(dx);
  for (int k = 0; k < n; ++k) {
    const double t = static_cast<double>(k) / n;
    if (yMajor) {
      s.insert({static_cast<int>(std::floor(x0 + 0.5 + dx * t)), y0 + (dy > 0 ? k : -k)});
    } else {
      s.insert({x0 + (dx > 0 ? k : -k), static_cast<int>(std::floor(y0 + 0.5 + dy * t))});
    }
  }
  return s;
}

TEST(Lines, CentreToCentreLinesDrawUpToTheLastPixel) {
  Frame f(rgb32());
  glColor3f(1, 1, 1);
  line(0.5f, 4.5f, 10.5f, 4.5f);
  PixelSet want;
  for (int x = 0; x < 10; ++x) want.insert({x, 4});
  EXPECT_EQ(f.lit(), want);

  glClear(GL_COLOR_BUFFER_BIT);
  line(0.5f, 7.5f, 3.5f, 7.5f);
  EXPECT_EQ(f.lit(), (PixelSet{{0, 7}, {1, 7}, {2, 7}}));
}

TEST(Lines, EveryOctantCoversTheDiamondExitPixels) {
  Frame f(rgb32());
  glColor3f(1, 1, 1);
  // Slopes of whole eighths keep the crossings exact, ties included.
  const int d[][2] = {{8, 3}, {3, 8}, {-3, 8}, {-8, 3}, {-8, -3}, {-3, -8}, {3, -8}, {8, -3},
                      {8, 0}, {0, 8}, {-8, 0}, {0, -8}, {8, 5}, {-5, -8}};
  for (const auto& v : d) {
    SCOPED_TRACE(testing::Message() << v[0] << "," << v[1]);
    glClear(GL_COLOR_BUFFER_BIT);
    line(16.5f, 16.5f, 16.5f + v[0], 16.5f + v[1]);
    EXPECT_EQ(f.lit(), expectedLine(16, 16, 16 + v[0], 16 + v[1]));
  }
}

TEST(Lines, FortyFiveDegreeLinesInEveryDirection) {
  Frame f(rgb32());
  glColor3f(1, 1, 1);
  const int d[][2] = {{5, 5}, {-5, 5}, {-5, -5}, {5, -5}};
  for (const auto& v : d) {
    SCOPED_TRACE(testing::Message() << v[0] << "," << v[1]);
    glClear(GL_COLOR_BUFFER_BIT);
    line(16.5f, 16.5f, 16.5f + v[0], 16.5f + v[1]);
    PixelSet want;
    for (int k = 0; k < 5; ++k) want.insert({16 + (v[0] > 0 ? k : -k), 16 + (v[1] > 0 ? k : -k)});
    EXPECT_EQ(f.lit(), want);
  }
  // Off the centres the major axis decides: y-major, so the ends follow the
  // vertical diamond test. (10.2, 10.8) lies outside its pixel's diamond
  // above the centre, where the line moves away to; an x-major test would
  // keep pixel row 10.
  glClear(GL_COLOR_BUFFER_BIT);
  line(10.2f, 10.8f, 13.2f, 13.8f);
  EXPECT_EQ(f.lit(), (PixelSet{{10, 11}, {11, 12}, {12, 13}}));
}

TEST(Lines, DiamondRuleAtTheEnds) {
  Frame f(rgb32());
  glColor3f(1, 1, 1);
  // Both ends inside one pixel's diamond: nothing.
  line(5.4f, 5.5f, 5.6f, 5.5f);
  EXPECT_TRUE(f.lit().empty());
  // An end inside its pixel's diamond keeps that pixel; leaving the first
  // pixel's diamond on the side the line moves away to skips it.
  line(5.8f, 8.5f, 9.5f, 8.5f);
  EXPECT_EQ(f.lit(), (PixelSet{{5, 8}, {6, 8}, {7, 8}, {8, 8}}));
  glClear(GL_COLOR_BUFFER_BIT);
  line(5.8f, 8.8f, 9.5f, 8.8f);
  EXPECT_EQ(f.lit(), (PixelSet{{6, 8}, {7, 8}, {8, 8}}));
  glClear(GL_COLOR_BUFFER_BIT);
  // A second vertex inside its diamond leaves its pixel out; outside it,
  // beyond the centre, keeps it.
  line(1.5f, 3.5f, 4.9f, 3.5f);
  EXPECT_EQ(f.lit(), (PixelSet{{1, 3}, {2, 3}, {3, 3}}));
  glClear(GL_COLOR_BUFFER_BIT);
  line(1.5f, 3.5f, 4.9f, 3.8f);
  EXPECT_EQ(f.lit(), (PixelSet{{1, 3}, {2, 3}, {3, 3}, {4, 3}}));
  glClear(GL_COLOR_BUFFER_BIT);
  // On a pixel boundary the window coordinate rounds to even: x = 2.0 is
  // window 6146.5, which belongs to pixel 1 with an offset of exactly 0.5,
  // and that does not move the first pixel; x = 3.0 belongs to pixel 3.
  line(2.0f, 12.5f, 6.5f, 12.5f);
  EXPECT_EQ(f.lit(), (PixelSet{{1, 12}, {2, 12}, {3, 12}, {4, 12}, {5, 12}}));
  glClear(GL_COLOR_BUFFER_BIT);
  line(3.0f, 12.5f, 6.5f, 12.5f);
  EXPECT_EQ(f.lit(), (PixelSet{{3, 12}, {4, 12}, {5, 12}}));
}

// A pixel written twice under GL_XOR goes back to black.
TEST(Lines, StripsLoopsAndPolygonOutlinesWriteSharedEndsOnce) {
  Frame f(rgb32());
  glEnable(GL_COLOR_LOGIC_OP);
  glLogicOp(GL_XOR);
  glColor3f(1, 1, 1);
  const float sq[4][2] = {{2.5f, 2.5f}, {12.5f, 2.5f}, {12.5f, 12.5f}, {2.5f, 12.5f}};
  PixelSet outline;
  for (int i = 0; i < 10; ++i) {
    outline.insert({2 + i, 2});
    outline.insert({12, 2 + i});
    outline.insert({12 - i, 12});
    outline.insert({2, 12 - i});
  }
  for (GLenum mode : {GLenum(GL_LINE_LOOP), GLenum(GL_LINE_STRIP), GLenum(GL_LINES)}) {
    SCOPED_TRACE(mode);
    glClear(GL_COLOR_BUFFER_BIT);
    glBegin(mode);
    if (mode == GL_LINES) {
      for (int i = 0; i < 4; ++i) {
        glVertex2fv(sq[i]);
        glVertex2fv(sq[(i + 1) % 4]);
      }
    } else {
      for (const auto& v : sq) glVertex2fv(v);
      if (mode == GL_LINE_STRIP) glVertex2fv(sq[0]);
    }
    glEnd();
    EXPECT_EQ(f.lit(), outline);
    for (const Pixel& p : outline) EXPECT_EQ(f.raw(p.first, p.second) & 0xFFFFFFu, 0xFFFFFFu);
  }
}

TEST(Lines, WideLinesDrawParallelRows) {
  Frame f(rgb32());
  glColor3f(1, 1, 1);
  glLineWidth(3);
  line(2.5f, 10.5f, 12.5f, 10.5f);
  PixelSet want;
  for (int x = 2; x < 12; ++x)
    for (int y = 9; y <= 11; ++y) want.insert({x, y});
  EXPECT_EQ(f.lit(), want);

  glClear(GL_COLOR_BUFFER_BIT);
  glLineWidth(2);
  line(20.5f, 2.5f, 20.5f, 8.5f);
  want.clear();
  for (int y = 2; y < 8; ++y)
    for (int x = 20; x <= 21; ++x) want.insert({x, y});
  EXPECT_EQ(f.lit(), want);

  // A wide diagonal: each row is the width-1 line moved across the major axis.
  glClear(GL_COLOR_BUFFER_BIT);
  glLineWidth(3);
  line(4.5f, 20.5f, 12.5f, 23.5f);
  want.clear();
  for (const Pixel& p : expectedLine(4, 20, 12, 23))
    for (int dy = -1; dy <= 1; ++dy) want.insert({p.first, p.second + dy});
  EXPECT_EQ(f.lit(), want);
}

PixelSet row(int y, std::initializer_list<std::pair<int, int>> runs) {
  PixelSet s;
  for (const auto& r : runs)
    for (int x = r.first; x < r.second; ++x) s.insert({x, y});
  return s;
}

TEST(Lines, StipplePatternFactorAndRestart) {
  Frame f(rgb32());
  glColor3f(1, 1, 1);
  glEnable(GL_LINE_STIPPLE);
  glLineStipple(1, 0x00FF);
  line(0.5f, 1.5f, 20.5f, 1.5f);
  EXPECT_EQ(f.lit(), row(1, {{0, 8}, {16, 20}}));

  glClear(GL_COLOR_BUFFER_BIT);
  glLineStipple(2, 0x0F0F);
  line(0.5f, 3.5f, 30.5f, 3.5f);
  EXPECT_EQ(f.lit(), row(3, {{0, 8}, {16, 24}}));

  // GL_LINES restarts the pattern for every segment; a strip runs it on.
  glClear(GL_COLOR_BUFFER_BIT);
  glLineStipple(1, 0x000F);
  glBegin(GL_LINES);
  glVertex2f(0.5f, 5.5f), glVertex2f(6.5f, 5.5f);
  glVertex2f(6.5f, 5.5f), glVertex2f(12.5f, 5.5f);
  glEnd();
  EXPECT_EQ(f.lit(), row(5, {{0, 4}, {6, 10}}));
  glClear(GL_COLOR_BUFFER_BIT);
  glBegin(GL_LINE_STRIP);
  glVertex2f(0.5f, 7.5f), glVertex2f(6.5f, 7.5f), glVertex2f(12.5f, 7.5f), glVertex2f(24.5f, 7.5f);
  glEnd();
  EXPECT_EQ(f.lit(), row(7, {{0, 4}, {16, 20}}));

  // Every row of a wide line repeats the pattern.
  glClear(GL_COLOR_BUFFER_BIT);
  glLineWidth(3);
  glLineStipple(1, 0x00F0);
  line(0.5f, 10.5f, 12.5f, 10.5f);
  PixelSet want;
  for (int y = 9; y <= 11; ++y)
    for (int x = 4; x < 8; ++x) want.insert({x, y});
  EXPECT_EQ(f.lit(), want);
}

TEST(Lines, SmoothColourAlongTheLineFlatTakesTheSecondVertex) {
  Frame f(rgb32());
  glShadeModel(GL_SMOOTH);
  glBegin(GL_LINES);
  glColor3f(1, 0, 0), glVertex2f(0.5f, 2.5f);
  glColor3f(0, 0, 1), glVertex2f(16.5f, 2.5f);
  glEnd();
  EXPECT_EQ(f.channel(0, 2, 0), 255);
  EXPECT_EQ(f.channel(0, 2, 2), 0);
  for (int x = 0; x < 16; ++x) {
    EXPECT_NEAR(f.channel(x, 2, 0), 255.0 * (16 - x) / 16.0, 1.0) << x;
    EXPECT_NEAR(f.channel(x, 2, 2), 255.0 * x / 16.0, 1.0) << x;
  }
  glShadeModel(GL_FLAT);
  glBegin(GL_LINES);
  glColor3f(1, 0, 0), glVertex2f(0.5f, 5.5f);
  glColor3f(0, 1, 0), glVertex2f(16.5f, 5.5f);
  glEnd();
  for (int x = 0; x < 16; ++x) EXPECT_EQ(f.raw(x, 5) & 0xFFFFFFu, 0x00FF00u) << x;
}

TEST(Lines, DepthTestOnLines) {
  Frame f(rgb32(24));
  glEnable(GL_DEPTH_TEST);
  glClear(GL_DEPTH_BUFFER_BIT);
  // Near red horizontal, then a farther green vertical crossing it.
  glColor3f(1, 0, 0);
  glBegin(GL_LINES);
  glVertex3f(2.5f, 8.5f, 0.5f), glVertex3f(20.5f, 8.5f, 0.5f);
  glColor3f(0, 1, 0);
  glVertex3f(10.5f, 2.5f, -0.5f), glVertex3f(10.5f, 16.5f, -0.5f);
  glEnd();
  // glOrtho looks down -z: z = 0.5 is nearer than z = -0.5.
  EXPECT_EQ(f.raw(10, 8) & 0xFFFFFFu, 0xFF0000u);
  EXPECT_EQ(f.raw(10, 5) & 0xFFFFFFu, 0x00FF00u);
  // A sloped depth: a line from far to near crosses the red one at z 0.
  glColor3f(0, 0, 1);
  line(12.5f, 2.5f, 12.5f, 14.5f);  // z 0 throughout: behind red at 0.5
  EXPECT_EQ(f.raw(12, 8) & 0xFFFFFFu, 0xFF0000u);
  EXPECT_EQ(f.raw(12, 4) & 0xFFFFFFu, 0x0000FFu);

  // GL_NEVER draws nothing, and the next function draws again.
  glDepthFunc(GL_NEVER);
  glColor3f(1, 1, 1);
  line(2.5f, 20.5f, 20.5f, 20.5f);
  EXPECT_EQ(f.raw(5, 20), 0u);
  glDepthFunc(GL_ALWAYS);
  line(2.5f, 20.5f, 20.5f, 20.5f);
  EXPECT_EQ(f.raw(5, 20) & 0xFFFFFFu, 0xFFFFFFu);
}

TEST(Lines, StencilOnLines) {
  Frame f(rgb32(0, 8));
  glEnable(GL_STENCIL_TEST);
  glClearStencil(0);
  glClear(GL_STENCIL_BUFFER_BIT);
  glStencilFunc(GL_ALWAYS, 1, 0xFF);
  glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
  glColor3f(1, 0, 0);
  line(2.5f, 8.5f, 20.5f, 8.5f);
  // Only where the stencil is not yet 1.
  glStencilFunc(GL_NOTEQUAL, 1, 0xFF);
  glColor3f(0, 1, 0);
  line(10.5f, 2.5f, 10.5f, 16.5f);
  EXPECT_EQ(f.raw(10, 8) & 0xFFFFFFu, 0xFF0000u);
  EXPECT_EQ(f.raw(10, 5) & 0xFFFFFFu, 0x00FF00u);
}

TEST(Lines, FrustumClippedLinesStopAtTheViewport) {
  Frame f(rgb32());
  glColor3f(1, 1, 1);
  line(-10.0f, 5.5f, 40.0f, 5.5f);
  // The clipped ends lie on x = 0 and x = 32; rounding to even puts the first
  // on pixel -1, masked by the window clip, and the last pixel is 31.
  EXPECT_EQ(f.lit(), row(5, {{0, 31}}));
  glClear(GL_COLOR_BUFFER_BIT);
  // Through the near plane: z from -3 to 3 in a [-1, 1] depth range.
  glBegin(GL_LINES);
  glVertex3f(0.5f, 9.5f, -3.0f), glVertex3f(30.5f, 9.5f, 3.0f);
  glEnd();
  EXPECT_EQ(f.lit(), row(9, {{10, 20}}));
  EXPECT_TRUE(f.drawable.guardsIntact());
}

TEST(Lines, EdgeFlagsHideEdgesInLineMode) {
  Frame f(rgb32());
  glColor3f(1, 1, 1);
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  glBegin(GL_POLYGON);
  glVertex2f(4.5f, 4.5f);
  glEdgeFlag(GL_FALSE);
  glVertex2f(20.5f, 4.5f);  // the right edge starts here: hidden
  glEdgeFlag(GL_TRUE);
  glVertex2f(20.5f, 20.5f);
  glVertex2f(4.5f, 20.5f);
  glEnd();
  PixelSet want;
  for (int i = 0; i < 16; ++i) {
    want.insert({4 + i, 4});
    want.insert({20 - i, 20});
    want.insert({4, 20 - i});
  }
  EXPECT_EQ(f.lit(), want);
}

TEST(Lines, NothingOutsideTheScissorBoxOrTheDrawable) {
  for (Layout layout : {Layout::k565, Layout::kXRGB32}) {
    SCOPED_TRACE(fixture::layoutName(layout));
    Frame f(layoutModes(layout));
    glColor3f(1, 1, 1);
    glEnable(GL_SCISSOR_TEST);
    glScissor(4, 6, 10, 8);
    glLineWidth(3);
    for (int i = 0; i < 32; i += 3) line(-5.0f, static_cast<float>(i), 40.0f, static_cast<float>(31 - i));
    for (const Pixel& p : f.lit()) {
      EXPECT_TRUE(p.first >= 4 && p.first < 14 && p.second >= 6 && p.second < 14) << p.first << "," << p.second;
    }
    EXPECT_FALSE(f.lit().empty());
    glDisable(GL_SCISSOR_TEST);
    // Wide lines along the drawable's edges keep inside its memory.
    line(0.5f, 0.5f, 31.5f, 0.5f);
    line(0.5f, 31.5f, 31.5f, 31.5f);
    line(0.5f, 0.5f, 0.5f, 31.5f);
    line(31.5f, 0.5f, 31.5f, 31.5f);
    EXPECT_TRUE(f.drawable.guardsIntact());
    EXPECT_NE(f.raw(0, 0), 0u);
  }
}

TEST(Lines, EveryRGBALayoutStoresFlatAndSmoothLines) {
  for (Layout layout : {Layout::k332, Layout::k555, Layout::k565, Layout::kRGB24, Layout::kXRGB32, Layout::kARGB32}) {
    SCOPED_TRACE(fixture::layoutName(layout));
    Frame f(layoutModes(layout));
    const ModeBlock& m = f.drawable.modes();
    const int rmax = static_cast<int>(static_cast<uint32_t>(m.redMask) >> lowBit(m.redMask));
    const int bmax = static_cast<int>(static_cast<uint32_t>(m.blueMask) >> lowBit(m.blueMask));
    glShadeModel(GL_FLAT);
    glColor3f(1, 1, 1);
    line(1.5f, 1.5f, 9.5f, 4.5f);
    EXPECT_EQ(f.lit(), expectedLine(1, 1, 9, 4));
    for (const Pixel& p : expectedLine(1, 1, 9, 4)) {
      EXPECT_EQ(f.channel(p.first, p.second, 0), rmax);
      EXPECT_EQ(f.channel(p.first, p.second, 2), bmax);
    }
    glShadeModel(GL_SMOOTH);
    glBegin(GL_LINES);
    glColor3f(1, 0, 0), glVertex2f(0.5f, 10.5f);
    glColor3f(0, 0, 1), glVertex2f(16.5f, 10.5f);
    glEnd();
    for (int x = 0; x < 16; ++x) {
      EXPECT_NEAR(f.channel(x, 10, 0), rmax * (16 - x) / 16.0, 0.5 + 1e-6) << x;
      EXPECT_NEAR(f.channel(x, 10, 2), bmax * x / 16.0, 0.5 + 1e-6) << x;
    }
    EXPECT_EQ(f.lit().size(), expectedLine(1, 1, 9, 4).size() + 16);
    EXPECT_TRUE(f.drawable.guardsIntact());
  }
}

TEST(Lines, SixteenBitLinesUseTheDirectStores) {
  Frame f(layoutModes(Layout::k565));
  glShadeModel(GL_FLAT);
  glColor3f(1, 1, 1);
  line(1.5f, 1.5f, 9.5f, 1.5f);
  EXPECT_EQ(f.ctx()->linePipeline.stages[f.ctx()->linePipeline.stageCount - 1], __glStoreLine16);
  glShadeModel(GL_SMOOTH);
  line(1.5f, 1.5f, 9.5f, 1.5f);
  EXPECT_EQ(f.ctx()->linePipeline.stages[f.ctx()->linePipeline.stageCount - 1], __glStoreLine16Smooth);
  EXPECT_EQ(f.ctx()->linePipeline.lineSpanProc, __glRunTwoLineStages);
  glEnable(GL_BLEND);
  line(1.5f, 1.5f, 9.5f, 1.5f);
  EXPECT_EQ(f.ctx()->linePipeline.stages[f.ctx()->linePipeline.stageCount - 1], __glStoreLine);
}

TEST(Lines, DitheredSixteenBitLineFollowsTheMatrixByPosition) {
  static const int kMatrix[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  Frame f(layoutModes(Layout::k565));
  glEnable(GL_DITHER);
  glColor3f(0.5f, 0, 0);  // red 15.5 in five bits: the dither decides 15 or 16
  // Right to left, so that the order along the line differs from x.
  line(20.5f, 6.5f, 0.5f, 6.5f);
  EXPECT_EQ(f.ctx()->linePipeline.stages[f.ctx()->linePipeline.stageCount - 1], __glStoreLine16SmoothDither);
  for (int x = 1; x <= 20; ++x) {
    const int b = kMatrix[(6144 + 6) & 3][(6144 + x) & 3];
    EXPECT_EQ(f.channel(x, 6, 0), b >= 8 ? 16 : 15) << x;
  }
}

TEST(Lines, ColourIndexLinesStoreTheIndexModulo256) {
  Frame f(fixture::indexModes(8));
  glShadeModel(GL_FLAT);
  glIndexi(300);
  line(1.5f, 3.5f, 8.5f, 3.5f);
  EXPECT_EQ(f.ctx()->linePipeline.stages[f.ctx()->linePipeline.stageCount - 1], __glStoreLineIndex8);
  for (int x = 1; x < 8; ++x) EXPECT_EQ(f.raw(x, 3), 44u) << x;
  EXPECT_EQ(f.raw(8, 3), 0u);
  // Smooth indices along the line.
  glShadeModel(GL_SMOOTH);
  glBegin(GL_LINES);
  glIndexi(10), glVertex2f(0.5f, 6.5f);
  glIndexi(18), glVertex2f(8.5f, 6.5f);
  glEnd();
  for (int x = 0; x < 8; ++x) EXPECT_EQ(f.raw(x, 6), static_cast<uint32_t>(10 + x)) << x;
}

TEST(Lines, FrontAndBackBuffersBothGetTheLine) {
  Frame f(fixture::rgbaModes(32, true));
  glDrawBuffer(GL_FRONT_AND_BACK);
  glColor3f(0, 1, 0);
  glLineWidth(2);
  line(2.5f, 2.5f, 10.5f, 2.5f);
  for (int x = 2; x < 10; ++x)
    for (int y = 2; y <= 3; ++y) {
      EXPECT_EQ(f.drawable.pixelAtRow(false, x, y) & 0xFFFFFFu, 0x00FF00u) << x << "," << y;
      EXPECT_EQ(f.drawable.pixelAtRow(true, x, y) & 0xFFFFFFu, 0x00FF00u) << x << "," << y;
    }
}

TEST(Lines, AlphaTestedLinePixelsLeaveTheDepthBuffer) {
  Frame f(layoutModes(Layout::kARGB32, false, 24));
  glEnable(GL_DEPTH_TEST);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GREATER, 0.5f);
  glColor4f(1, 0, 0, 0.25f);  // fails the alpha test
  glBegin(GL_LINES);
  glVertex3f(2.5f, 4.5f, 0.9f), glVertex3f(12.5f, 4.5f, 0.9f);
  glEnd();
  glDisable(GL_ALPHA_TEST);
  glColor4f(0, 1, 0, 1);
  glBegin(GL_LINES);
  glVertex3f(2.5f, 4.5f, 0.0f), glVertex3f(12.5f, 4.5f, 0.0f);
  glEnd();
  for (int x = 2; x < 12; ++x) EXPECT_EQ(f.raw(x, 4) & 0xFFFFFFu, 0x00FF00u) << x;
}

TEST(Lines, AntialiasedLineCoverage) {
  Frame f(layoutModes(Layout::kARGB32));
  glEnable(GL_LINE_SMOOTH);
  glColor4f(1, 1, 1, 1);
  line(0.5f, 6.5f, 10.5f, 6.5f);
  for (int x = 1; x <= 9; ++x) EXPECT_EQ(f.channel(x, 6, 3), 255) << x;
  EXPECT_EQ(f.channel(0, 6, 3), 128);
  EXPECT_EQ(f.channel(10, 6, 3), 128);
  for (int x = 0; x < 32; ++x) {
    EXPECT_EQ(f.raw(x, 5), 0u) << x;
    EXPECT_EQ(f.raw(x, 7), 0u) << x;
  }
  EXPECT_EQ(f.raw(11, 6), 0u);
  // Width 2: full coverage within half a pixel of the centre line, half a
  // pixel beyond it.
  glClear(GL_COLOR_BUFFER_BIT);
  glLineWidth(2);
  line(2.5f, 16.0f, 12.5f, 16.0f);
  for (int x = 3; x <= 11; ++x) {
    EXPECT_EQ(f.channel(x, 15, 3), 255) << x;
    EXPECT_EQ(f.channel(x, 16, 3), 255) << x;
    EXPECT_EQ(f.raw(x, 14), 0u) << x;
    EXPECT_EQ(f.raw(x, 17), 0u) << x;
  }
}

TEST(Lines, AntialiasedStippleFadesBetweenPatternBits) {
  Frame f(layoutModes(Layout::kARGB32));
  glEnable(GL_LINE_SMOOTH);
  glEnable(GL_LINE_STIPPLE);
  glLineStipple(4, 0x5555);  // four on, four off
  glColor4f(1, 1, 1, 1);
  line(0.5f, 6.5f, 20.5f, 6.5f);
  // Pixel centres in the middle of a run take its bit; at a run's edge the
  // coverage blends the neighbouring bits.
  EXPECT_EQ(f.channel(2, 6, 3), 255);
  EXPECT_EQ(f.raw(6, 6), 0u);
  EXPECT_EQ(f.channel(10, 6, 3), 255);
  EXPECT_EQ(f.raw(14, 6), 0u);
}

TEST(Lines, AntialiasedLineAcrossTheWidestViewportStaysInTheSpanArrays) {
  // 2,049 pixels along the major axis: more than one run of the span arrays.
  Frame f(layoutModes(Layout::kARGB32), 2048, 4);
  glEnable(GL_LINE_SMOOTH);
  glColor4f(1, 1, 1, 1);
  line(0.0f, 1.5f, 2048.0f, 1.5f);
  int full = 0;
  for (int x = 0; x < 2048; ++x) full += f.channel(x, 1, 3) == 255;
  EXPECT_EQ(full, 2048);
  for (int x = 0; x < 2048; ++x) ASSERT_EQ(f.raw(x, 2), 0u) << x;
  EXPECT_TRUE(f.drawable.guardsIntact());
}

}  // namespace
