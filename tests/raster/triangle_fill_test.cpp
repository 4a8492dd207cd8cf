// Triangles through the triangle procedure: coverage against the inclusion
// rule, the shared-edge rule over a random mesh, flat and smooth colour,
// depth values and addresses, face culling, polygon modes, and the faults of
// deep depth ranges, steep slivers and viewports far outside the window.
#include <cstdlib>
#include <random>

#include "tests/raster/triangle_rig.h"
#include "tests/support/child_process.h"

namespace {

using fixture::Layout;
using fixture::layoutModes;
using rig::kBias;
using tri::Point;
using tri::TriangleRig;
using tri::Vertex;

// Corner points in drawable coordinates without the window bias.
struct Reference {
  const char* name;
  Point a, b, c;
};

const Reference kReferences[] = {
    {"large", {0, 0}, {40, 0}, {0, 30}},
    {"large clockwise", {1.25, 1.25}, {2.25, 29.75}, {39.25, 15.25}},
    {"thin", {2, 1}, {3.25, 17}, {2, 17}},
    {"thin slanted", {3.0, 0.5}, {35.0, 8.5}, {35.0, 8.75}},
    {"sub-pixel covering a centre", {5.2, 5.2}, {5.9, 5.3}, {5.4, 5.95}},
    {"sub-pixel missing every centre", {5.6, 5.6}, {5.9, 5.7}, {5.7, 5.95}},
    {"vertices on pixel centres", {0.5, 0.5}, {8.5, 0.5}, {0.5, 8.5}},
    {"centres on every edge", {2.5, 2.5}, {10.5, 10.5}, {2.5, 18.5}},
    {"horizontal top edge", {4, 3}, {20, 3}, {12, 11}},
    {"horizontal bottom edge", {4, 11}, {20, 11}, {12, 3}},
    {"edge-on", {1, 1}, {11, 6}, {21, 11}},
    {"one row band", {1.6, 4.6}, {30.2, 4.9}, {12.0, 4.7}},
};

// Compares the span log with the rule evaluated at each pixel centre and returns how many pixels
// the rule covers. The log counts writes, so a pixel written twice fails as well as one left out.
int expectCoverage(const TriangleRig& r, const Reference& t) {
  int covered = 0;
  for (int y = 0; y < r.drawable.height(); ++y)
    for (int x = 0; x < r.drawable.width(); ++x) {
      const bool in = tri::covers(t.a, t.b, t.c, x + 0.5, y + 0.5);
      covered += in;
      EXPECT_EQ(in ? 1 : 0, tri::log().at(x, y)) << t.name << " at " << x << "," << y;
    }
  return covered;
}

class Coverage : public ::testing::TestWithParam<std::tuple<Layout, Reference>> {};

TEST_P(Coverage, FollowsTheInclusionRuleInEveryLayout) {
  const auto [layout, t] = GetParam();
  TriangleRig r(layoutModes(layout), 44, 34);
  r.pick();
  Vertex a(t.a.x, t.a.y, 0, 255, 255, 255, 255), b(t.b.x, t.b.y, 0, 255, 255, 255, 255),
      c(t.c.x, t.c.y, 0, 255, 255, 255, 255);
  ColorBuffer* f = r.front();
  // Each layout has its own channel maxima. Full intensity in every channel makes a written pixel
  // differ from 0 even in the 8-bit layout, which the memory check below relies on.
  for (Vertex* v : {&a, &b, &c}) v->front[0] = f->redMaxf, v->front[1] = f->greenMaxf, v->front[2] = f->blueMaxf;
  r.draw(&a, &b, &c);
  const int covered = expectCoverage(r, t);
  // The log records what the spans claimed; this loop checks that the same pixels, and no others,
  // changed in the drawable.
  for (int y = 0; y < r.drawable.height(); ++y)
    for (int x = 0; x < r.drawable.width(); ++x)
      EXPECT_EQ(tri::log().at(x, y) != 0, r.pixel(x, y) != 0) << t.name << " memory at " << x << "," << y;
  EXPECT_EQ(0, tri::log().outside);
  EXPECT_TRUE(r.drawable.guardsIntact());
  // Covering nothing is the right answer for these shapes. For all others a count above 0 guards
  // against a rule and a fill that agree on drawing nothing.
  if (std::string(t.name).rfind("edge-on", 0) == 0 || std::string(t.name) == "one row band" ||
      std::string(t.name) == "sub-pixel missing every centre") {
    EXPECT_EQ(0, covered);
  } else {
    EXPECT_GT(covered, 0);
  }
}

// Six layouts by twelve shapes, 72 cases.
INSTANTIATE_TEST_SUITE_P(
    Triangles, Coverage,
    ::testing::Combine(::testing::Values(Layout::k332, Layout::k555, Layout::k565, Layout::kRGB24, Layout::kXRGB32,
                                         Layout::kARGB32),
                       ::testing::ValuesIn(kReferences)));

TEST(Coverage, CentresOnEdgesBelongToTheRightAndUpperSide) {
  TriangleRig r(layoutModes(Layout::kXRGB32), 24, 24);
  r.pick();
  // The hypotenuse is the line x + y = 9. The centres of (4,4) and (7,1) lie exactly on it and
  // belong to the triangle, while (5,4) has the sum 10 and lies outside.
  r.draw(Vertex(0.5, 0.5), Vertex(8.5, 0.5), Vertex(0.5, 8.5));
  const tri::SpanLog& l = tri::log();
  EXPECT_EQ(0, l.at(0, 3));  // centre on the left edge x = 0.5
  EXPECT_EQ(0, l.at(3, 0));  // centre on the lowest y
  EXPECT_EQ(1, l.at(1, 1));
  EXPECT_EQ(1, l.at(4, 4));  // centre on the hypotenuse, the right edge
  EXPECT_EQ(1, l.at(7, 1));
  EXPECT_EQ(0, l.at(5, 4));
}

// Interior vertices jittered at random, the border fixed: the 200
// triangles tile a rectangle, so every pixel whose centre it holds is written
// exactly once and no other pixel at all. Some columns of vertices stand on
// pixel-centre x and some rows on pixel-centre y, so that centres lie exactly
// on shared edges. (A vertex exactly on a centre is left out: where its edges
// have slopes that 1.31 fixed point cannot hold, the walk's truncation, not
// the rule, decides which of the triangles around it claim that pixel.)
TEST(SharedEdges, RandomMeshWritesEveryPixelOfTheUnionOnce) {
  TriangleRig r(layoutModes(Layout::k565), 90, 90);
  r.pick();
  // A fixed seed gives the same random sequence on every run. Jitter of at most 1.9 on a cell of 8
  // keeps neighbouring vertices at least 4.2 apart along their axis before snapping, so no cell
  // folds over and the triangles still tile.
  std::mt19937 random(1234);
  std::uniform_real_distribution<float> jitter(-1.9f, 1.9f);
  constexpr int kCells = 10;
  const float x0 = 2.3f, y0 = 1.7f, cell = 8.0f;
  float px[kCells + 1][kCells + 1], py[kCells + 1][kCells + 1];
  for (int j = 0; j <= kCells; ++j)
    for (int i = 0; i <= kCells; ++i) {
      px[j][i] = x0 + cell * i;
      py[j][i] = y0 + cell * j;
      // Border vertices stay put, so the union remains the plain rectangle that the final check
      // describes.
      if (i > 0 && i < kCells && j > 0 && j < kCells) {
        px[j][i] += jitter(random);
        py[j][i] += jitter(random);
        // The else keeps a vertex from being snapped on both axes, which would put it exactly on a
        // pixel centre.
        if (i % 3 == 0) {
          px[j][i] = std::floor(px[j][i]) + 0.5f;  // a column on centre x
        } else if (j % 4 == 0) {
          py[j][i] = std::floor(py[j][i]) + 0.5f;  // a row on centre y
        }
      }
    }
  int triangles = 0;
  for (int j = 0; j < kCells; ++j)
    for (int i = 0; i < kCells; ++i) {
      Vertex a(px[j][i], py[j][i]), b(px[j][i + 1], py[j][i + 1]), c(px[j + 1][i + 1], py[j + 1][i + 1]),
          d(px[j + 1][i], py[j + 1][i]);
      // Both orientations and every rotation of the vertex order.
      if ((i + j) % 2) {
        // Odd cells are split along a-c and even cells along b-d, and the two kinds have opposite
        // orientations. Edges are therefore shared between triangles that walk them in the same as
        // well as in opposite directions.
        r.draw(&a, &b, &c);
        r.draw(&c, &d, &a);
      } else {
        r.draw(&b, &a, &d);
        r.draw(&d, &c, &b);
      }
      triangles += 2;
    }
  ASSERT_EQ(200, triangles);
  const float x1 = x0 + cell * kCells, y1 = y0 + cell * kCells;
  for (int y = 0; y < 90; ++y)
    for (int x = 0; x < 90; ++x) {
      // The low sides are exclusive and the high sides inclusive, as in the rule for edges.
      // Centres from 2.5 to 81.5 qualify on both axes, so 80 by 80 pixels are written once and the
      // rest of the 90 by 90 drawable stays untouched.
      const bool inside = x + 0.5f > x0 && x + 0.5f <= x1 && y + 0.5f > y0 && y + 0.5f <= y1;
      EXPECT_EQ(inside ? 1 : 0, tri::log().at(x, y)) << x << "," << y;
    }
}

uint32_t channel(uint32_t pixel, int shift) { return (pixel >> shift) & 0xFF; }

TEST(Color, SmoothInterpolatesAndFlatTakesTheProvokingVertex) {
  TriangleRig r(layoutModes(Layout::kXRGB32), 40, 40);
  RenderContext* ctx = r.ctx();
  // Key bits take effect when the pickers run, so they are set before pick.
  ctx->rasterKey |= rasterkey::kSmooth | rasterkey::kInterpolatedColor;
  r.pick();
  EXPECT_EQ(ctx->primitives.triangleProc, __glRenderTriangleSmooth);
  Vertex a(0, 0, 0, 255, 0, 0), b(32, 0, 0, 0, 255, 0), c(0, 32, 0, 0, 0, 255);
  r.draw(&a, &b, &c);
  const ColorBuffer* f = r.front();
  for (auto [x, y] : {std::pair{1, 1}, {10, 5}, {3, 20}, {15, 15}}) {
    // Barycentric weights of the pixel centre.
    const float wb = (x + 0.5f) / 32, wc = (y + 0.5f) / 32, wa = 1 - wb - wc;
    const uint32_t p = r.pixel(x, y);
    EXPECT_NEAR(255 * wa, channel(p, f->redShift), 1.01) << x << "," << y;
    EXPECT_NEAR(255 * wb, channel(p, f->greenShift), 1.01) << x << "," << y;
    EXPECT_NEAR(255 * wc, channel(p, f->blueShift), 1.01) << x << "," << y;
  }
  // The draw may point a vertex at another colour while it works; afterwards the pointer must be
  // back at the front colour, since the same vertex can serve further triangles.
  EXPECT_EQ(a.color, a.front);

  ctx->rasterKey &= ~(rasterkey::kSmooth | rasterkey::kInterpolatedColor);
  r.pick();
  EXPECT_EQ(ctx->primitives.triangleProc, __glRenderTriangleFlat);
  Vertex d(0, 0, 0, 10, 20, 30), e(32, 0, 0, 40, 50, 60), g(0, 32, 0, 70, 80, 90);
  // The procedure is called directly with the middle vertex as the provoking one, so taking the
  // first or last vertex by habit gives a wrong colour. Flat colours are compared exactly, as
  // nothing is interpolated.
  r.ctx()->provokingVertex = &e;
  ctx->primitives.triangleProc(ctx, &d, &e, &g);
  for (auto [x, y] : {std::pair{1, 1}, {20, 5}, {3, 25}})
    EXPECT_EQ((40u << f->redShift) | (50u << f->greenShift) | (60u << f->blueShift), r.pixel(x, y));
}

TEST(Color, TwoSidedFlatBackFaceTakesTheProvokingBackColour) {
  TriangleRig r(layoutModes(Layout::kXRGB32), 20, 20);
  r.ctx()->rasterKey |= rasterkey::kTwoSided;
  r.pick();
  Vertex a(0, 0), b(0, 16), c(16, 0);  // clockwise: the back face
  for (Vertex* v : {&a, &b, &c}) v->back[0] = 7, v->back[1] = 8, v->back[2] = 9;
  // Only the red of c differs, so it tells which of the three back colours was used.
  c.back[0] = 100;
  r.draw(&a, &b, &c);
  const ColorBuffer* f = r.front();
  EXPECT_EQ((100u << f->redShift) | (8u << f->greenShift) | (9u << f->blueShift), r.pixel(2, 2));
  EXPECT_EQ(c.color, c.front);
}

TEST(Completion, VerticesLackingNeedsAreCompleted) {
  TriangleRig r(layoutModes(Layout::kXRGB32), 20, 20);
  r.ctx()->derived.commonNeeds = HAS_EYE;
  r.pick();
  Vertex a(0, 0), b(16, 0), c(0, 16);
  // b already has what is needed and must not be completed again, which leaves two completions.
  b.has |= HAS_EYE;
  // The counter is shared between vertices, so completions from earlier draws are dropped first.
  Vertex::completions() = 0;
  r.draw(&a, &b, &c);
  EXPECT_EQ(2, Vertex::completions());
  EXPECT_TRUE(a.has & HAS_EYE);
  EXPECT_TRUE(c.has & HAS_EYE);
}

// Evaluates the depth plane through three vertices at (x, y) by barycentric weights, in double so
// that the reference is finer than the result it judges. The point must be in window coordinates
// with the bias included, like the vertices, and the triangle must not have zero area, since det
// is a divisor.
float planeZ(const Vertex& a, const Vertex& b, const Vertex& c, float x, float y) {
  const double ax = a.window[0], ay = a.window[1], bx = b.window[0], by = b.window[1], cx = c.window[0],
               cy = c.window[1];
  const double det = (bx - ax) * (cy - ay) - (cx - ax) * (by - ay);
  const double u = ((x - ax) * (cy - ay) - (cx - ax) * (y - ay)) / det;
  const double v = ((bx - ax) * (y - ay) - (x - ax) * (by - ay)) / det;
  return static_cast<float>(a.window[2] + u * (b.window[2] - a.window[2]) + v * (c.window[2] - a.window[2]));
}

TEST(Depth, ValuesFollowThePlaneAndAddressesTheBuffer) {
  TriangleRig r(layoutModes(Layout::kXRGB32), 40, 40);
  RenderContext* ctx = r.ctx();
  // A depth buffer record over test memory: 4-byte elements, 48 per row.
  std::vector<uint32_t> depth(48 * 40);
  AncillaryBuffer& head = ctx->depthBuffer.head;
  head.base = depth.data();
  head.elementSize = 4;
  // Wider than the 40 pixels of the drawable on purpose. Row 1 starts at element 48, so an address
  // computed from the drawable's width would be off from the second row on.
  head.pixelsPerRow = 48;
  ctx->rasterKey |= rasterkey::kDepthTest | rasterkey::kDepthValues;
  r.pick();
  // The depths run up to 4294901760, past the range of a signed 32-bit value, so the interpolation
  // crosses 2^31 inside the triangle.
  Vertex a(1, 1, 1000000.0f), b(37, 3, 3000000000.0f), c(5, 38, 4294901760.0f);
  r.draw(&a, &b, &c);
  int checked = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      if (!tri::log().at(x, y)) continue;
      ++checked;
      const float expected = planeZ(a, b, c, kBias + x + 1.0f, kBias + y + 1.0f);
      // 4096 is about a millionth of the full 32-bit range.
      EXPECT_NEAR(expected, static_cast<double>(tri::log().zAt(x, y)), 4096.0) << x << "," << y;
      EXPECT_EQ(reinterpret_cast<uintptr_t>(&depth[static_cast<size_t>(y) * 48 + x]),
                tri::log().depthAddress[static_cast<size_t>(y) * 40 + x])
          << x << "," << y;
    }
  // The triangle has an area of 662 pixels; without this a fill that drew next to nothing would
  // satisfy the loop.
  EXPECT_GT(checked, 400);
}

TEST(Depth, DeepValuesAndSliverStepsBeyondTwoToThe31) {
  TriangleRig r(layoutModes(Layout::kXRGB32), 40, 40);
  RenderContext* ctx = r.ctx();
  ctx->rasterKey |= rasterkey::kDepthTest;
  r.pick();
  // Flat at the far end of the range: beyond int32, it must not become 0x80000000.
  r.draw(Vertex(0, 0, 4294901760.0f), Vertex(30, 0, 4294901760.0f), Vertex(0, 30, 4294901760.0f));
  // 4294901760 is 0xFFFF0000 and exact in a float, so a flat triangle must give precisely this
  // value at every pixel.
  EXPECT_EQ(4294901760u, tri::log().zAt(3, 3));
  EXPECT_EQ(4294901760u, tri::log().zAt(20, 5));
  // A sliver two pixels wide whose depth crosses the whole range: the step
  // along x is above 2^31.
  tri::log().reset(40, 40);
  // The depth rises by 4294901760 over 1.9 pixels, about 2.26e9 per pixel, while 2^31 is about
  // 2.15e9. A step converted through a signed 32-bit integer would not survive.
  Vertex a(10.0f, 0, 0.0f), b(11.9f, 0, 4294901760.0f), c(10.0f, 30, 0.0f);
  r.draw(&a, &b, &c);
  EXPECT_GT(ctx->span.zStepXf, 2147483648.0f);
  int checked = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      if (!tri::log().at(x, y)) continue;
      ++checked;
      const float expected = planeZ(a, b, c, kBias + x + 1.0f, kBias + y + 1.0f);
      // The wide tolerance matches the slope: 2.0e6 corresponds to less than a thousandth of a
      // pixel along x.
      EXPECT_NEAR(expected, static_cast<double>(tri::log().zAt(x, y)), 2.0e6) << x << "," << y;
    }
  EXPECT_GT(checked, 10);
}

TEST(PolygonOffset, StartDepthAndRangeDistances) {
  TriangleRig r(layoutModes(Layout::kXRGB32), 40, 40);
  RenderContext* ctx = r.ctx();
  ctx->depthBuffer.depthMax = 0xFFFFFFFFu;
  ctx->polygon.offsetFactor = 0.0f;
  ctx->polygon.offsetUnits = 2.0f;
  ctx->rasterKey |= rasterkey::kDepthTest | rasterkey::kPolygonOffset;
  r.pick();
  r.draw(Vertex(0, 0, 1.0e8f), Vertex(32, 0, 1.0e8f), Vertex(0, 32, 1.0e8f));
  // The factor is 0, so only the units count, each worth 2^24 here: 1.0e8 + 33554432 = 133554432.
  // Both terms and the sum are exact in a float, which allows an exact comparison.
  EXPECT_EQ(1.0e8f + 2 * 16777216.0f, ctx->span.offsetZ);
  EXPECT_EQ(0u, ctx->span.offsetClampStart);
  EXPECT_EQ(0xFFFFFFFFu, ctx->span.offsetClampEnd);
  EXPECT_GT(ctx->span.offsetLeaveDistance, 1.0e13f);  // flat: never leaves the range
}

// A culling state and an orientation with the expected outcome. Orientation is given as GL sees
// it, so rows that differ just in topDown expect the same result.
struct CullCase {
  GLenum cullFace;
  GLenum frontFace;
  bool topDown;
  bool counterClockwise;  // in GL window coordinates
  bool drawn;
};

class Culling : public ::testing::TestWithParam<CullCase> {};

TEST_P(Culling, DropsTheCulledFace) {
  const CullCase k = GetParam();
  TriangleRig r(layoutModes(Layout::kXRGB32), 20, 20, k.topDown);
  RenderContext* ctx = r.ctx();
  ctx->rasterKey |= rasterkey::kCull;
  ctx->polygon.cullFace = k.cullFace;
  ctx->polygon.frontFace = k.frontFace;
  r.pick();
  // A top-down drawable mirrors y in the viewport transform: the same GL
  // triangle arrives with the opposite orientation.
  auto y = [&](float v) { return k.topDown ? 19.0f - v : v; };
  // Distinct y values: the rotations of both orders meet every case of the sort.
  Vertex a(1, y(1)), b(15, y(3)), c(2, y(15));
  VertexRecord* order[3] = {&a, &b, &c};
  // Exchanging two vertices reverses the orientation without moving the triangle.
  if (!k.counterClockwise) std::swap(order[1], order[2]);
  // The rotations keep the orientation and change which vertex comes first, so the decision must
  // not depend on the order in which the sort meets them.
  for (int rotation = 0; rotation < 3; ++rotation) {
    // The log accumulates over draws; without the reset a later rotation would inherit the writes
    // of the first.
    tri::log().reset(20, 20);
    r.draw(order[rotation], order[(rotation + 1) % 3], order[(rotation + 2) % 3]);
    int written = 0;
    for (int v : tri::log().writes) written += v;
    EXPECT_EQ(k.drawn, written > 0) << "rotation " << rotation;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, Culling,
    ::testing::Values(CullCase{GL_BACK, GL_CCW, false, true, true}, CullCase{GL_BACK, GL_CCW, false, false, false},
                      CullCase{GL_FRONT, GL_CCW, false, true, false}, CullCase{GL_FRONT, GL_CCW, false, false, true},
                      CullCase{GL_BACK, GL_CW, false, true, false}, CullCase{GL_BACK, GL_CW, false, false, true},
                      CullCase{GL_FRONT, GL_CW, false, true, true}, CullCase{GL_FRONT, GL_CW, false, false, false},
                      CullCase{GL_BACK, GL_CCW, true, true, true}, CullCase{GL_BACK, GL_CCW, true, false, false},
                      CullCase{GL_FRONT, GL_CW, true, true, true}, CullCase{GL_FRONT, GL_CW, true, false, false},
                      CullCase{GL_FRONT_AND_BACK, GL_CCW, false, true, false},
                      CullCase{GL_FRONT_AND_BACK, GL_CCW, false, false, false},
                      CullCase{GL_FRONT_AND_BACK, GL_CW, true, true, false}));

TEST(Culling, OffDrawsBothFaces) {
  TriangleRig r(layoutModes(Layout::kXRGB32), 20, 20);
  r.pick();
  EXPECT_EQ(2, r.ctx()->face.cullFaceIndex);
  r.draw(Vertex(1, 1), Vertex(15, 1), Vertex(1, 15));
  r.draw(Vertex(18, 1), Vertex(18, 15), Vertex(16, 1));
  EXPECT_EQ(1, tri::log().at(3, 3));
  EXPECT_EQ(1, tri::log().at(17, 2));
}

// Polygon modes hand vertices or edges on by their edge flags, also for a
// triangle of zero area.
int points = 0, lines = 0;
void countPoint(RenderContext*, VertexRecord*) { ++points; }
void countLine(RenderContext*, VertexRecord*, VertexRecord*) { ++lines; }

TEST(PolygonMode, PointsAndLinesFollowEdgeFlags) {
  TriangleRig r(layoutModes(Layout::kXRGB32), 20, 20);
  RenderContext* ctx = r.ctx();
  ctx->polygon.frontMode = ctx->polygon.backMode = GL_LINE;
  r.pick();
  EXPECT_EQ(ctx->primitives.triangleProc, __glRenderTriangle);
  // Installed after pick, so that the counting procedures are the ones in place when the triangle
  // is drawn; the point procedure is set again after the second pick for the same reason.
  ctx->primitives.pointProc = countPoint;
  ctx->primitives.lineProc = countLine;
  Vertex a(1, 1), b(5, 5), c(9, 9);  // zero area
  // b starts the edge from b to c. Clearing its flag leaves two of the three edges in line mode
  // and two of the three vertices in point mode.
  b.edgeFlag = 0;
  points = lines = 0;
  r.draw(&a, &b, &c);
  EXPECT_EQ(2, lines);
  ctx->polygon.frontMode = ctx->polygon.backMode = GL_POINT;
  r.pick();
  ctx->primitives.pointProc = countPoint;
  r.draw(&a, &b, &c);
  // The count was last cleared before the line draw, so 2 also shows that line mode drew no
  // points.
  EXPECT_EQ(2, points);
  EXPECT_EQ(0, tri::log().spans);
}

TEST(Faults, ViewportFarBelowTheBiasKeepsSpansInsideTheClipBox) {
  TriangleRig r(layoutModes(Layout::kXRGB32), 40, 30);
  r.pick();
  // Biased x and y negative for two vertices: the fraction must stay positive
  // and the sort must order them as numbers.
  const Point a{-9000.25, -8000.75}, b{30.5, 12.25}, c{-9000.25, 25.5};
  r.draw(Vertex(a.x, a.y), Vertex(b.x, b.y), Vertex(c.x, c.y));
  // The far vertices lie thousands of pixels outside, yet the visible part must match the rule
  // pixel for pixel, which also tests the precision of the edges over that distance.
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x)
      EXPECT_EQ(tri::covers(a, b, c, x + 0.5, y + 0.5) ? 1 : 0, tri::log().at(x, y)) << x << "," << y;
  EXPECT_EQ(0, tri::log().outside);
  EXPECT_TRUE(r.drawable.guardsIntact());
}

TEST(Faults, RowsWiderThanTheSpanArraysArePieced) {
  TriangleRig r(layoutModes(Layout::kXRGB32), 3000, 4);
  r.pick();
  // The slanted edge moves 750 pixels per row. Row 0 is covered from column 375 to 2999, 2625
  // pixels; row 2 starts at 1875, so 2100 is inside; row 3 starts at 2625, so 100 is outside.
  r.draw(Vertex(0, 0), Vertex(3000, 0), Vertex(3000, 4));
  // A row above this length has to arrive as several spans, since the per-fragment arrays hold no
  // more. The checks at columns 2999 and 2100 show that the later pieces are drawn as well.
  EXPECT_LE(tri::log().longestSpan, kMaxSpanLength);
  EXPECT_EQ(0, tri::log().outside);
  EXPECT_EQ(1, tri::log().at(2999, 0));
  EXPECT_EQ(1, tri::log().at(2100, 2));
  EXPECT_EQ(0, tri::log().at(100, 3));
  EXPECT_TRUE(r.drawable.guardsIntact());
}

TEST(Faults, NonFiniteCoordinatesDrawNothing) {
  TriangleRig r(layoutModes(Layout::kXRGB32), 20, 20);
  r.pick();
  // No ordering holds for NaN and no finite edge slope exists for infinity, so the triangle has to
  // be dropped before any span is set up.
  r.draw(Vertex(1, 1), Vertex(NAN, 5), Vertex(1, 15));
  r.draw(Vertex(1, 1), Vertex(INFINITY, 5), Vertex(1, 15));
  EXPECT_EQ(0, tri::log().spans);
}

TEST(Pickers, NullPrimitivesAndFeedbackDrawNothing) {
  TriangleRig r(layoutModes(Layout::kXRGB32), 20, 20);
  RenderContext* ctx = r.ctx();
  // Two separate reasons to draw nothing are tried in turn: this pipeline flag, then a render mode
  // other than rendering. The log is not reset between them, so the final count of 0 covers both
  // draws.
  ctx->pipelineFlags = AP_NULL_PRIMITIVES;
  r.pick();
  EXPECT_EQ(ctx->primitives.fillProc, __glNullTriangle);
  r.draw(Vertex(1, 1), Vertex(15, 1), Vertex(1, 15));
  ctx->pipelineFlags = 0;
  ctx->renderMode = GL_SELECT;
  r.pick();
  r.draw(Vertex(1, 1), Vertex(15, 1), Vertex(1, 15));
  EXPECT_EQ(0, tri::log().spans);
  // The point and line pickers are called directly; under the same render mode they must install
  // null procedures too.
  __glPickPointProcs(ctx);
  __glPickLineProcs(ctx);
  EXPECT_EQ(ctx->primitives.pointProc, __glNullPoint);
  EXPECT_EQ(ctx->primitives.lineProc, __glNullLine);
}

TEST(Pickers, DefaultsInstallThePickersAndTheGenericFill) {
  TriangleRig r(layoutModes(Layout::kXRGB32), 20, 20);
  RenderContext* ctx = r.ctx();
  EXPECT_EQ(ctx->pick.triangle, __glPickTriangleProcs);
  EXPECT_EQ(ctx->pick.point, __glPickPointProcs);
  EXPECT_EQ(ctx->pick.line, __glPickLineProcs);
  // 0 means that no fast span procedure was chosen, and the generic fill has to be picked below.
  EXPECT_EQ(0u, __glPickFastSpanProcs(ctx));
  r.pick();
  EXPECT_EQ(ctx->primitives.fillProc, __glFillTriangle);
}

// A simple blend with predictable results: it scales all four components by f, so a fog of 1 keeps
// the colour and 0 makes it black.
void halveByFog(RenderContext*, float* out, const float* in, float f) {
  for (int i = 0; i < 4; ++i) out[i] = in[i] * f;
}

TEST(FlatFog, CornersTakeFoggedCopiesOfTheProvokingColour) {
  TriangleRig r(layoutModes(Layout::kXRGB32), 40, 40);
  RenderContext* ctx = r.ctx();
  ctx->rasterKey |= rasterkey::kVertexFog | rasterkey::kInterpolatedColor;
  // Set before pick, together with the key bits, so that it is in place when the fog fill is
  // chosen.
  ctx->primitives.fogBlendProc = halveByFog;
  r.pick();
  EXPECT_EQ(ctx->primitives.fillProc, __glFillTriangleFlatFog);
  // The fog fill wraps another one: it prepares the corner colours and leaves the drawing to the
  // saved procedure.
  EXPECT_EQ(ctx->primitives.savedFillProc, __glFillTriangle);
  // The provoking colour is 200 and the other two are close to 0, so using the vertices' own
  // colours would give a nearly black triangle.
  Vertex a(0, 0, 0, 1, 1, 1), b(32, 0, 0, 2, 2, 2), c(0, 32, 0, 200, 200, 200);
  a.fog = 1.0f, b.fog = 1.0f, c.fog = 0.0f;
  r.draw(&a, &b, &c);
  const ColorBuffer* f = r.front();
  // The corners become 200, 200 and 0, so red falls along y with the weight of c. Row 1 has its
  // centre at 1.5 and gives about 190.6; row 30 gives about 9.4.
  EXPECT_NEAR(200 * (1 - 1.5f / 32), channel(r.pixel(0, 1), f->redShift), 1.01);
  EXPECT_NEAR(200 * (1 - 30.5f / 32), channel(r.pixel(0, 30), f->redShift), 1.01);
  EXPECT_EQ(a.color, a.front);
}

TEST(NullTriangleRender, SetInTheEnvironmentWritesNoPixel) {
  // Run in a child process so that the environment variable cannot reach the other tests. The exit
  // status tells which check failed: 1 for the wrong procedure, 2 for a written pixel, 3 for a
  // logged span.
  const int status = fixture::runInChild([] {
    // Set before the rig is built, so that it is visible to whatever reads the environment during
    // set-up or picking.
    setenv("__GL_NULL_TRIANGLE_RENDER", "1", 1);
    TriangleRig r(layoutModes(Layout::kXRGB32), 20, 20);
    r.pick();
    if (r.ctx()->primitives.triangleProc != __glNullRenderTriangle) return 1;
    r.draw(Vertex(1, 1), Vertex(15, 1), Vertex(1, 15));
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x)
        if (r.pixel(x, y) != 0) return 2;
    return tri::log().spans == 0 ? 0 : 3;
  });
  EXPECT_EQ(0, status);
}

}  // namespace
