// Points through the public API, read back from the memory drawable: the
// pixels of aliased points of every small size at and between pixel centres,
// clipping to the drawable and the scissor box, depth, colour, fog, the
// coverage of antialiased points in RGBA and colour-index mode, and polygons
// drawn as points; plus the renderers' choice and the texture slot.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <utility>

#include "raster/points.h"
#include "raster/triangle_procs.h"
#include "tests/support/memory_drawable.h"

namespace {

constexpr int kSize = 32;

using Pixel = std::pair<int, int>;
using PixelSet = std::set<Pixel>;

// A window-sized ortho view on a memory drawable: object (x, y) is GL window
// (x, y), so pixel (i, j) has its centre at (i + 0.5, j + 0.5).
class Points : public ::testing::Test {
 protected:
  explicit Points(const ModeBlock& modes = fixture::rgbaModes(32, false, 16), bool topDown = false)
      : drawable(modes, kSize, kSize, topDown), context(drawable) {}

  void SetUp() override {
    ASSERT_TRUE(context.makeCurrent());
    ctx = context.get();
    glMatrixMode(GL_PROJECTION);
    glOrtho(0.0, kSize, 0.0, kSize, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_DITHER);
    clearPixels();
    ASSERT_EQ(GLenum(GL_NO_ERROR), glGetError());
  }
  void TearDown() override {
    if (__glBeginMode == kBeginInside) glEnd();
    EXPECT_TRUE(drawable.guardsIntact());
    context.release();
  }

  void clearPixels() {
    for (int row = 0; row < kSize; ++row) {
      std::memset(drawable.rowAddress(false, row), 0, static_cast<size_t>(kSize * drawable.bytesPerPixel()));
    }
  }
  static void point(float x, float y, float z = 0.0f) {
    glBegin(GL_POINTS);
    glVertex3f(x, y, z);
    glEnd();
  }
  uint32_t pixel(int x, int y) const { return drawable.frontPixel(x, y) & 0xFFFFFF; }
  int red(int x, int y) const { return static_cast<int>((drawable.frontPixel(x, y) >> 16) & 0xFF); }
  // Every pixel that is not black.
  PixelSet written() const {
    PixelSet s;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x)
        if (pixel(x, y) != 0) s.insert({x, y});
    return s;
  }
  static PixelSet square(int x0, int y0, int x1, int y1) {
    PixelSet s;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) s.insert({x, y});
    return s;
  }

  fixture::MemoryDrawable drawable;
  fixture::TestContext context;
  RenderContext* ctx = nullptr;
};

struct AliasedCase {
  float size;
  float x, y;  // GL window coordinates of the vertex
  int x0, y0, x1, y1;  // the pixels expected, inclusive
};

// Odd sizes centre on the pixel holding the vertex, even sizes on the pixel
// corner nearest to it.
const AliasedCase kAliased[] = {
    {1, 10.5f, 20.5f, 10, 20, 10, 20}, {1, 10.0f, 20.0f, 10, 20, 10, 20}, {1, 10.9f, 20.1f, 10, 20, 10, 20},
    {2, 10.0f, 20.0f, 9, 19, 10, 20},  {2, 10.5f, 20.5f, 10, 20, 11, 21}, {2, 10.4f, 20.6f, 9, 20, 10, 21},
    {3, 10.5f, 20.5f, 9, 19, 11, 21},  {3, 10.0f, 20.0f, 9, 19, 11, 21},  {3, 10.9f, 20.9f, 9, 19, 11, 21},
    {4, 10.0f, 20.0f, 8, 18, 11, 21},  {4, 10.5f, 20.5f, 9, 19, 12, 22},  {4, 10.4f, 20.6f, 8, 19, 11, 22},
    // Sizes are rounded to a whole number of pixels.
    {2.4f, 10.0f, 20.0f, 9, 19, 10, 20}, {2.6f, 10.5f, 20.5f, 9, 19, 11, 21},
};

TEST_F(Points, AliasedSizesCoverTheirSquareExactly) {
  glColor3f(1.0f, 1.0f, 1.0f);
  for (const AliasedCase& c : kAliased) {
    SCOPED_TRACE("size " + std::to_string(c.size) + " at " + std::to_string(c.x) + "," + std::to_string(c.y));
    clearPixels();
    glPointSize(c.size);
    point(c.x, c.y);
    EXPECT_EQ(written(), square(c.x0, c.y0, c.x1, c.y1));
  }
}

TEST_F(Points, APointTakesTheCurrentColour) {
  glColor3f(1.0f, 0.5f, 0.25f);
  point(5.5f, 6.5f);
  EXPECT_EQ(pixel(5, 6), 0xFF8040u);
  glPointSize(3.0f);
  glColor3f(0.0f, 1.0f, 0.0f);
  point(20.5f, 20.5f);
  for (const Pixel& p : square(19, 19, 21, 21)) EXPECT_EQ(pixel(p.first, p.second), 0x00FF00u);
  EXPECT_EQ(written().size(), 10u);
}

TEST_F(Points, EachVertexOfAPrimitiveIsAPoint) {
  glColor3f(1.0f, 1.0f, 1.0f);
  glBegin(GL_POINTS);
  glVertex2f(1.5f, 1.5f);
  glVertex2f(3.5f, 1.5f);
  glVertex2f(30.5f, 29.5f);
  glEnd();
  EXPECT_EQ(written(), (PixelSet{{1, 1}, {3, 1}, {30, 29}}));
}

TEST_F(Points, AVertexOutsideTheViewVolumeDrawsNothing) {
  glColor3f(1.0f, 1.0f, 1.0f);
  glPointSize(4.0f);
  point(-0.5f, 10.5f);
  point(32.5f, 10.5f);
  point(10.5f, 10.5f, 2.0f);
  EXPECT_TRUE(written().empty());
}

TEST_F(Points, WidePointsAtTheDrawableEdgeWriteOnlyInsideIt) {
  glColor3f(1.0f, 1.0f, 1.0f);
  glPointSize(4.0f);
  point(0.5f, 0.5f);  // pixels -1 .. 2
  EXPECT_EQ(written(), square(0, 0, 2, 2));
  clearPixels();
  point(31.5f, 31.5f);  // pixels 30 .. 33
  EXPECT_EQ(written(), square(30, 30, 31, 31));
  clearPixels();
  glPointSize(3.0f);
  point(31.5f, 0.5f);  // pixels 30 .. 32 by -1 .. 1
  EXPECT_EQ(written(), square(30, 0, 31, 1));
}

TEST_F(Points, ScissorBoxConfinesEveryFragment) {
  glColor3f(1.0f, 1.0f, 1.0f);
  glScissor(8, 8, 4, 4);
  glEnable(GL_SCISSOR_TEST);
  glPointSize(4.0f);
  point(8.0f, 8.0f);  // pixels 6 .. 9
  EXPECT_EQ(written(), square(8, 8, 9, 9));
  clearPixels();
  point(12.0f, 12.0f);  // pixels 10 .. 13
  EXPECT_EQ(written(), square(10, 10, 11, 11));
  clearPixels();
  glPointSize(1.0f);
  point(12.5f, 10.5f);  // one past the right edge
  point(7.5f, 10.5f);   // one before the left edge
  EXPECT_TRUE(written().empty());
  glEnable(GL_POINT_SMOOTH);
  glPointSize(6.0f);
  point(10.0f, 10.0f);
  for (const Pixel& p : written()) {
    EXPECT_TRUE(p.first >= 8 && p.first < 12 && p.second >= 8 && p.second < 12) << p.first << "," << p.second;
  }
  EXPECT_FALSE(written().empty());
}

TEST_F(Points, DepthTestAppliesToEveryFragment) {
  glClearDepth(1.0);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  // Nearer in front: object z 0.5 is window depth 0.25, z -0.5 is 0.75.
  glColor3f(1.0f, 0.0f, 0.0f);
  glPointSize(3.0f);
  point(10.5f, 10.5f, 0.5f);
  glColor3f(0.0f, 1.0f, 0.0f);
  glPointSize(1.0f);
  point(10.5f, 10.5f, -0.5f);  // behind: rejected
  EXPECT_EQ(pixel(10, 10), 0xFF0000u);
  glColor3f(0.0f, 0.0f, 1.0f);
  glPointSize(2.0f);
  point(11.0f, 11.0f, 0.8f);  // in front: pixels 10 .. 11, half over the red square
  EXPECT_EQ(pixel(10, 10), 0x0000FFu);
  EXPECT_EQ(pixel(11, 11), 0x0000FFu);
  EXPECT_EQ(pixel(9, 9), 0xFF0000u);
  EXPECT_EQ(written().size(), 9u);
}

TEST_F(Points, DrawBufferNoneStillWritesDepth) {
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDrawBuffer(GL_NONE);
  glColor3f(1.0f, 0.0f, 0.0f);
  point(10.5f, 10.5f, 0.5f);
  EXPECT_TRUE(written().empty());
  glDrawBuffer(GL_FRONT);
  glColor3f(0.0f, 1.0f, 0.0f);
  point(10.5f, 10.5f, 0.0f);  // behind the invisible point's depth
  point(11.5f, 10.5f, 0.0f);
  EXPECT_EQ(written(), (PixelSet{{11, 10}}));
}

TEST_F(Points, LitPointsTakeTheLitColour) {
  glColor3f(1.0f, 1.0f, 1.0f);
  glEnable(GL_LIGHTING);
  // No light is on: the default material's ambient 0.2 under the scene's
  // ambient 0.2.
  point(4.5f, 4.5f);
  const int expected = static_cast<int>(0.04f * 255.0f + 0.5f);
  EXPECT_NEAR(red(4, 4), expected, 1);
  EXPECT_EQ(pixel(4, 4), 0x010101u * static_cast<uint32_t>(red(4, 4)));
}

// Linear fog from 0 to 1 in eye distance, towards black: a white point at
// eye z 0.5 is fogged to half.
class FoggedPoints : public Points {
 protected:
  void SetUp() override {
    Points::SetUp();
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogf(GL_FOG_START, 0.0f);
    glFogf(GL_FOG_END, 1.0f);
    const float black[4] = {0, 0, 0, 0};
    glFogfv(GL_FOG_COLOR, black);
    glColor3f(1.0f, 1.0f, 1.0f);
  }
};

TEST_F(FoggedPoints, EveryFogPathFogsOnce) {
  struct Case {
    const char* name;
    GLenum hint;
    GLenum shade;
    bool smooth;
    float size;
  };
  const Case cases[] = {
      {"per vertex, flat", GL_FASTEST, GL_FLAT, false, 1}, {"per vertex, smooth", GL_FASTEST, GL_SMOOTH, false, 1},
      {"per fragment", GL_NICEST, GL_FLAT, false, 1},      {"per fragment, wide", GL_NICEST, GL_SMOOTH, false, 3},
      {"per vertex, wide", GL_FASTEST, GL_FLAT, false, 2}, {"antialiased per vertex", GL_FASTEST, GL_FLAT, true, 3},
      {"antialiased per fragment", GL_NICEST, GL_FLAT, true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearPixels();
    glHint(GL_FOG_HINT, c.hint);
    glShadeModel(c.shade);
    glPointSize(c.size);
    if (c.smooth) {
      glEnable(GL_POINT_SMOOTH);
    } else {
      glDisable(GL_POINT_SMOOTH);
    }
    point(10.5f, 10.5f, 0.5f);
    EXPECT_NEAR(red(10, 10), 128, 1);
    EXPECT_EQ(pixel(10, 10), 0x010101u * static_cast<uint32_t>(red(10, 10)));
  }
  glDisable(GL_POINT_SMOOTH);
  glPointSize(1.0f);
  glDisable(GL_FOG);
  point(12.5f, 10.5f, 0.5f);
  EXPECT_EQ(pixel(12, 10), 0xFFFFFFu);
}

// The 4 x 4 sample rule of an antialiased pixel, written out independently.
int samplesInside(float px, float py, float cx, float cy, float radius) {
  int n = 0;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      const float sx = px + 0.125f + 0.25f * static_cast<float>(i) - cx;
      const float sy = py + 0.125f + 0.25f * static_cast<float>(j) - cy;
      n += sx * sx + sy * sy <= radius * radius;
    }
  return n;
}

// The share of pixel (px, py) a disc covers, by fine sampling.
double areaCovered(int px, int py, double cx, double cy, double radius) {
  constexpr int kSteps = 64;
  int n = 0;
  for (int i = 0; i < kSteps; ++i)
    for (int j = 0; j < kSteps; ++j) {
      const double sx = px + (i + 0.5) / kSteps - cx, sy = py + (j + 0.5) / kSteps - cy;
      n += sx * sx + sy * sy <= radius * radius;
    }
  return static_cast<double>(n) / (kSteps * kSteps);
}

TEST_F(Points, AntialiasedCoverageFollowsTheDisc) {
  glEnable(GL_POINT_SMOOTH);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor3f(1.0f, 1.0f, 1.0f);
  struct Case {
    float size, x, y;
  };
  for (const Case c : {Case{4.0f, 16.5f, 16.5f}, Case{3.0f, 10.0f, 12.25f}, Case{5.5f, 20.3f, 9.8f},
                       Case{2.0f, 10.5f, 10.5f}}) {
    SCOPED_TRACE("size " + std::to_string(c.size));
    clearPixels();
    glPointSize(c.size);
    point(c.x, c.y);
    const float radius = c.size / 2.0f;
    double total = 0.0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        const int n = samplesInside(static_cast<float>(x), static_cast<float>(y), c.x, c.y, radius);
        const int want = static_cast<int>(255.0f * (static_cast<float>(n) / 16.0f) + 0.5f);
        EXPECT_NEAR(red(x, y), want, 1) << x << "," << y;
        // Within a sixth of a pixel of the true area, and grey, not tinted.
        EXPECT_NEAR(red(x, y) / 255.0, areaCovered(x, y, c.x, c.y, radius), 0.17) << x << "," << y;
        EXPECT_EQ(pixel(x, y), 0x010101u * static_cast<uint32_t>(red(x, y)));
        total += red(x, y) / 255.0;
      }
    EXPECT_NEAR(total, 3.14159265 * radius * radius, 0.1 * radius * radius + 0.2);
  }
}

TEST_F(Points, AntialiasedPixelsOutsideTheDiscAreNotStored) {
  // Without blending a stored fragment writes its colour whatever its alpha,
  // so every pixel left black was not stored at all.
  glEnable(GL_POINT_SMOOTH);
  glColor3f(1.0f, 1.0f, 1.0f);
  point(10.5f, 10.5f);
  EXPECT_EQ(written(), (PixelSet{{10, 10}}));
  clearPixels();
  glPointSize(2.0f);
  point(10.5f, 10.5f);
  EXPECT_EQ(written(), square(9, 9, 11, 11));
  clearPixels();
  glPointSize(4.0f);
  point(10.5f, 10.5f);
  PixelSet disc = square(8, 8, 12, 12);
  for (const Pixel& corner : PixelSet{{8, 8}, {8, 12}, {12, 8}, {12, 12}}) disc.erase(corner);
  EXPECT_EQ(written(), disc);
}

TEST(PointCoverage, CountsSixteenthsInsideTheRadius) {
  EXPECT_EQ(__glPointCoverage(0.0f, 0.0f, 1.0f), 1.0f);
  EXPECT_EQ(__glPointCoverage(1.0f, 0.0f, 1.0f), 0.5f);
  EXPECT_EQ(__glPointCoverage(1.0f, 1.0f, 1.0f), 1.0f / 16.0f);
  EXPECT_EQ(__glPointCoverage(2.0f, 0.0f, 1.0f), 0.0f);
  EXPECT_EQ(__glPointCoverage(0.0f, 0.0f, 0.0f), 0.0f);
}

TEST(PointCoverage, ColourIndexCarriesCoverageInItsLowBits) {
  EXPECT_EQ(__glApplyCoverageCI(37.0f, 0.5f), 40.0f);
  EXPECT_EQ(__glApplyCoverageCI(37.9f, 1.0f), 47.0f);
  EXPECT_EQ(__glApplyCoverageCI(37.0f, 1.0f / 16.0f), 33.0f);
  EXPECT_EQ(__glApplyCoverageCI(255.0f, 0.0f), 240.0f);
  // Values the index cannot take are held, not converted out of range.
  EXPECT_EQ(__glApplyCoverageCI(37.0f, 2.0f), 47.0f);
  EXPECT_EQ(__glApplyCoverageCI(37.0f, std::nanf("")), 32.0f);
  EXPECT_TRUE(std::isnan(__glApplyCoverageCI(std::nanf(""), 0.5f)));
  EXPECT_EQ(__glApplyCoverageCI(1e20f, 0.5f), 1e20f);
}

class IndexPoints : public Points {
 protected:
  IndexPoints() : Points(fixture::indexModes(8)) {}
  uint32_t index(int x, int y) const { return drawable.frontPixel(x, y) & 0xFF; }
};

TEST_F(IndexPoints, AntialiasedIndicesCarryCoverage) {
  glEnable(GL_POINT_SMOOTH);
  glIndexi(37);
  glPointSize(2.0f);
  point(10.5f, 10.5f);
  EXPECT_EQ(index(10, 10), 47u);  // all 16 samples
  EXPECT_EQ(index(11, 10), 40u);  // half
  EXPECT_EQ(index(10, 9), 40u);
  EXPECT_EQ(index(11, 11), 33u);  // one sample
  EXPECT_EQ(index(9, 9), 33u);
  EXPECT_EQ(index(12, 10), 0u);
  EXPECT_EQ(index(8, 10), 0u);
}

TEST_F(IndexPoints, AliasedIndexPointsStoreTheIndex) {
  glIndexi(37);
  glPointSize(3.0f);
  point(5.5f, 5.5f);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const bool inside = x >= 4 && x <= 6 && y >= 4 && y <= 6;
      EXPECT_EQ(index(x, y), inside ? 37u : 0u) << x << "," << y;
    }
}

class TopDownPoints : public Points {
 protected:
  TopDownPoints() : Points(fixture::rgbaModes(32), true) {}
};

TEST_F(TopDownPoints, PixelsLandWhereGLCountsThem) {
  glColor3f(1.0f, 1.0f, 1.0f);
  point(10.5f, 20.5f);
  EXPECT_EQ(written(), (PixelSet{{10, 20}}));
  clearPixels();
  glPointSize(2.0f);
  point(10.0f, 20.0f);
  EXPECT_EQ(written(), square(9, 19, 10, 20));
}

TEST_F(Points, PolygonModePointDrawsTheVertices) {
  glColor3f(1.0f, 1.0f, 1.0f);
  glPolygonMode(GL_FRONT_AND_BACK, GL_POINT);
  glBegin(GL_TRIANGLES);
  glVertex2f(4.5f, 4.5f);
  glVertex2f(20.5f, 4.5f);
  glVertex2f(12.5f, 20.5f);
  glEnd();
  EXPECT_EQ(written(), (PixelSet{{4, 4}, {20, 4}, {12, 20}}));
  clearPixels();
  glPointSize(3.0f);
  glBegin(GL_QUADS);
  glVertex2f(4.5f, 4.5f);
  glVertex2f(20.5f, 4.5f);
  glVertex2f(20.5f, 20.5f);
  glVertex2f(4.5f, 20.5f);
  glEnd();
  PixelSet want;
  for (const Pixel& c : PixelSet{{4, 4}, {20, 4}, {20, 20}, {4, 20}}) {
    const PixelSet s = square(c.first - 1, c.second - 1, c.first + 1, c.second + 1);
    want.insert(s.begin(), s.end());
  }
  EXPECT_EQ(written(), want);
  // Only the face drawn as points shows its vertices.
  clearPixels();
  glPointSize(1.0f);
  glPolygonMode(GL_FRONT, GL_FILL);
  glPolygonMode(GL_BACK, GL_POINT);
  glBegin(GL_TRIANGLES);  // clockwise: a back face
  glVertex2f(4.5f, 4.5f);
  glVertex2f(12.5f, 20.5f);
  glVertex2f(20.5f, 4.5f);
  glEnd();
  EXPECT_EQ(written(), (PixelSet{{4, 4}, {20, 4}, {12, 20}}));
}

TEST_F(Points, EveryFragmentIsWrittenUnderOneBalancedLock) {
  drawable.enableFrontLocking();
  context.release();
  ASSERT_TRUE(context.makeCurrent());
  glColor3f(1.0f, 1.0f, 1.0f);
  const int before = drawable.frontCalls().lock;
  glPointSize(3.0f);
  point(10.5f, 10.5f);
  glEnable(GL_POINT_SMOOTH);
  point(20.5f, 10.5f);
  EXPECT_EQ(drawable.frontCalls().lock - before, 2);
  EXPECT_EQ(drawable.frontCalls().lock, drawable.frontCalls().unlock);
  EXPECT_EQ(ctx->lockCount, 0);
  EXPECT_EQ(written().size(), 18u);
}

// The picker's choice of renderer, read after a validation.
TEST_F(Points, PickerChoosesTheRendererByState) {
  auto validate = [] {
    glBegin(GL_POINTS);
    glEnd();
  };
  validate();
  // Smooth shading (the default) needs the vertex colour completed.
  EXPECT_EQ(ctx->primitives.pointVertexProc, __glPointVertexLit);
  EXPECT_EQ(ctx->primitives.pointProc, __glRenderPoint);
  glShadeModel(GL_FLAT);
  validate();
  EXPECT_EQ(ctx->primitives.pointVertexProc, __glPointVertex);
  EXPECT_EQ(ctx->primitives.pointProc, __glRenderPoint);
  glPointSize(2.0f);
  validate();
  EXPECT_EQ(ctx->primitives.pointProc, __glRenderPointWide);
  glEnable(GL_POINT_SMOOTH);
  validate();
  EXPECT_EQ(ctx->primitives.pointProc, __glRenderPointAntiAliasRGBA);
  glEnable(GL_FOG);
  validate();
  EXPECT_EQ(ctx->primitives.pointVertexProc, __glPointVertexLit);
  EXPECT_EQ(ctx->primitives.pointProc, __glRenderPointFog);
  EXPECT_EQ(ctx->primitives.pointProcInner, __glRenderPointAntiAliasRGBA);
  glHint(GL_FOG_HINT, GL_NICEST);
  validate();
  EXPECT_EQ(ctx->primitives.pointProc, __glRenderPointAntiAliasRGBA);
  glDisable(GL_POINT_SMOOTH);
  validate();
  EXPECT_EQ(ctx->primitives.pointProc, __glRenderPointFog);
  EXPECT_EQ(ctx->primitives.pointProcInner, __glRenderPointWide);
  glDisable(GL_FOG);
  glPointSize(1.0f);
  validate();
  EXPECT_EQ(ctx->primitives.pointProc, __glRenderPoint);
  ctx->pipelineFlags |= AP_NULL_PRIMITIVES;
  __glPickPointProcs(ctx);
  EXPECT_EQ(ctx->primitives.pointProc, __glNullPoint);
  EXPECT_EQ(ctx->primitives.pointProcInner, __glNullPoint);
  ctx->pipelineFlags &= ~AP_NULL_PRIMITIVES;
}

// The textured renderers hand the colour to the texture procedure once, at
// the vertex's divided coordinates, before any fragment is stored.
struct TextureCall {
  int calls = 0;
  float s = 0, t = 0, rho = 0;
};
TextureCall textureCall;
void recordTexture(RenderContext*, float* color, float s, float t, float rho) {
  ++textureCall.calls;
  textureCall.s = s, textureCall.t = t, textureCall.rho = rho;
  color[0] = 0.0f, color[1] = 255.0f, color[2] = 0.0f;
}

TEST_F(Points, TexturedPointsPassTheColourThroughTheTextureProcedure) {
  glColor3f(1.0f, 1.0f, 1.0f);
  glTexCoord4f(1.0f, 3.0f, 0.0f, 2.0f);
  glBegin(GL_POINTS);
  glEnd();
  ctx->rasterKey |= rasterkey::kTexture;
  ctx->textureProc = recordTexture;
  VertexRecord v{};
  v.window[0] = ctx->windowBiasXf + 6.0f;  // GL window 5.5: pixel 5
  v.window[1] = ctx->windowBiasYf + 7.0f;
  v.color = v.front;
  v.front[0] = v.front[1] = v.front[2] = v.front[3] = 255.0f;
  v.texture[0] = 1.0f, v.texture[1] = 3.0f, v.texture[3] = 2.0f;
  textureCall = {};
  __glRenderPointTextured(ctx, &v);
  EXPECT_EQ(textureCall.calls, 1);
  EXPECT_EQ(textureCall.s, 0.5f);
  EXPECT_EQ(textureCall.t, 1.5f);
  EXPECT_EQ(textureCall.rho, 1.0f);
  EXPECT_EQ(written(), (PixelSet{{5, 6}}));
  EXPECT_EQ(pixel(5, 6), 0x00FF00u);
  EXPECT_EQ(v.front[0], 255.0f);  // the vertex keeps its own colour

  clearPixels();
  textureCall = {};
  ctx->point.aliasedSize = 3;
  __glRenderPointWide(ctx, &v);
  EXPECT_EQ(textureCall.calls, 1);
  EXPECT_EQ(written(), square(4, 5, 6, 7));
  EXPECT_EQ(pixel(4, 7), 0x00FF00u);

  // Without the texture bit the colour is left alone.
  clearPixels();
  textureCall = {};
  ctx->rasterKey &= ~rasterkey::kTexture;
  __glRenderPointTextured(ctx, &v);
  EXPECT_EQ(textureCall.calls, 0);
  EXPECT_EQ(pixel(5, 6), 0xFFFFFFu);
  ctx->textureProc = nullptr;
}

TEST_F(Points, AVertexWithoutNumbersDrawsNothing) {
  const float nan = std::nanf("");
  glColor3f(1.0f, 1.0f, 1.0f);
  for (float size : {1.0f, 3.0f}) {
    glPointSize(size);
    point(nan, 10.5f);
    point(10.5f, nan);
    glEnable(GL_POINT_SMOOTH);
    point(nan, nan);
    glDisable(GL_POINT_SMOOTH);
  }
  EXPECT_TRUE(written().empty());
}

}  // namespace
