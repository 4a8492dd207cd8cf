// Immediate-mode primitives read back from the memory drawable: every
// triangle-producing mode, glRect, and triangles clipped by each frustum
// plane and a user plane, with the clipped region and interpolated colours
// checked against the exact values.
#include <algorithm>
#include <array>
#include <cstring>

#include "tests/geometry/immediate_rig.h"

namespace immediate_test {
namespace {

constexpr int kSize = 32;

class Pixels : public ImmediateTest {
 protected:
  Pixels() : ImmediateTest(kSize, kSize) {}
  // Pixels whose blue channel is set: everything the tests draw is blue.
  int covered(int x0 = 0, int y0 = 0, int x1 = kSize, int y1 = kSize) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += blue(x, y) != 0;
    return n;
  }
  void clearPixels() {
    for (int row = 0; row < kSize; ++row) std::memset(drawable.rowAddress(false, row), 0, kSize * 4);
  }
};

// The square [-0.5, 0.5]^2 of the view, pixels 8 to 23 in x and y, drawn by
// each mode; every pixel inside exactly once, nothing outside.
struct SquareCase {
  const char* name;
  GLenum mode;
  std::vector<std::array<float, 2>> vertices;
};
const SquareCase kSquares[] = {
    {"triangles", GL_TRIANGLES, {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}}},
    {"triangle strip", GL_TRIANGLE_STRIP, {{-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}}},
    {"triangle fan", GL_TRIANGLE_FAN, {{0.0f, 0.0f}, {-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}, {-0.5f, -0.5f}}},
    {"quads", GL_QUADS, {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}}},
    {"quad strip", GL_QUAD_STRIP, {{-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.0f}, {0.5f, 0.0f}, {-0.5f, 0.5f}, {0.5f, 0.5f}}},
    {"polygon", GL_POLYGON, {{-0.5f, -0.5f}, {0.0f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}}},
};

TEST_F(Pixels, EveryModeFillsTheSquareExactly) {
  glShadeModel(GL_FLAT);
  for (const SquareCase& c : kSquares) {
    SCOPED_TRACE(c.name);
    clearPixels();
    glColor3f(0.0f, 0.0f, 1.0f);
    glBegin(c.mode);
    for (const auto& v : c.vertices) glVertex2f(v[0], v[1]);
    glEnd();
    EXPECT_EQ(covered(8, 8, 24, 24), 256);
    EXPECT_EQ(covered(), 256);
    EXPECT_EQ(rgb(8, 8), 0x0000FFu);
    EXPECT_EQ(rgb(23, 23), 0x0000FFu);
  }
}

TEST_F(Pixels, LongPolygonPiecesLeaveNoGaps) {
  // A 40-gon approximating a disc goes out in three pieces.
  glColor3f(0.0f, 0.0f, 1.0f);
  glBegin(GL_POLYGON);
  for (int i = 0; i < 40; ++i) {
    const float a = static_cast<float>(i) * 6.2831853f / 40.0f;
    glVertex2f(0.7f * std::cos(a), 0.7f * std::sin(a));
  }
  glEnd();
  for (int y = 6; y < 26; ++y) {
    for (int x = 6; x < 26; ++x) {
      const float cx = (x + 0.5f) / 16.0f - 1.0f, cy = (y + 0.5f) / 16.0f - 1.0f;
      const float r = std::sqrt(cx * cx + cy * cy);
      if (r < 0.66f) {
        EXPECT_NE(blue(x, y), 0) << x << "," << y;
      }
      if (r > 0.72f) {
        EXPECT_EQ(blue(x, y), 0) << x << "," << y;
      }
    }
  }
}

TEST_F(Pixels, RectFillsItsRectangle) {
  glColor3f(0.0f, 0.0f, 1.0f);
  glRectf(-0.5f, -0.5f, 0.25f, 0.5f);
  EXPECT_EQ(covered(8, 8, 20, 24), 12 * 16);
  EXPECT_EQ(covered(), 12 * 16);
  clearPixels();
  const GLshort a[2] = {0, 0}, b[2] = {1, 1};
  glRectsv(a, b);
  EXPECT_EQ(covered(16, 16, 32, 32), 256);
  EXPECT_EQ(covered(), 256);
}

// A smooth triangle given in clip coordinates (w = 1) with a red ramp; the
// expected image is computed from the same plane equations at every pixel
// centre, and pixels whose centre lies within a small margin of an edge or of
// the clipping plane are not judged.
struct ClipCase {
  const char* name;
  float v[3][3];      // x, y, z
  float red[3];
  float plane[4];     // kept where plane . (x, y, z, 1) >= 0
  bool userPlane;
};

const ClipCase kClipCases[] = {
    {"left", {{-3.0f, -0.2f, 0.0f}, {0.6f, -0.7f, 0.0f}, {0.4f, 0.8f, 0.0f}}, {0.0f, 1.0f, 0.5f}, {1, 0, 0, 1}, false},
    {"right", {{-0.6f, -0.7f, 0.0f}, {3.0f, 0.1f, 0.0f}, {-0.4f, 0.8f, 0.0f}}, {0.1f, 0.9f, 0.4f}, {-1, 0, 0, 1}, false},
    {"bottom", {{-0.7f, 0.6f, 0.0f}, {0.1f, -3.0f, 0.0f}, {0.8f, 0.4f, 0.0f}}, {0.2f, 1.0f, 0.6f}, {0, 1, 0, 1}, false},
    {"top", {{-0.7f, -0.6f, 0.0f}, {0.8f, -0.4f, 0.0f}, {0.1f, 3.0f, 0.0f}}, {0.0f, 0.5f, 1.0f}, {0, -1, 0, 1}, false},
    {"near", {{-0.8f, -0.7f, -2.9f}, {0.7f, -0.6f, 0.6f}, {0.1f, 0.8f, -0.3f}}, {0.0f, 1.0f, 0.5f}, {0, 0, 1, 1}, false},
    {"far", {{-0.8f, -0.7f, 2.9f}, {0.7f, -0.6f, -0.6f}, {0.1f, 0.8f, 0.3f}}, {1.0f, 0.0f, 0.5f}, {0, 0, -1, 1}, false},
    {"user plane", {{-0.8f, -0.7f, 0.0f}, {0.7f, -0.6f, 0.0f}, {0.1f, 0.8f, 0.0f}}, {0.0f, 1.0f, 0.5f},
     {1.0f, 1.0f, 0.0f, 0.15f}, true},
};

// Barycentric weights of (x, y) in the triangle's x-y projection.
std::array<double, 3> weights(const ClipCase& c, double x, double y) {
  const auto& a = c.v[0];
  const auto& b = c.v[1];
  const auto& d = c.v[2];
  const double area = (b[0] - a[0]) * (d[1] - a[1]) - (d[0] - a[0]) * (b[1] - a[1]);
  const double w1 = ((x - a[0]) * (d[1] - a[1]) - (d[0] - a[0]) * (y - a[1])) / area;
  const double w2 = ((b[0] - a[0]) * (y - a[1]) - (x - a[0]) * (b[1] - a[1])) / area;
  return {1.0 - w1 - w2, w1, w2};
}

TEST_F(Pixels, TrianglesCrossingEachPlaneFillExactlyTheClippedRegion) {
  // A viewport inside the drawable: nothing may land outside it.
  glViewport(8, 8, 16, 16);
  glShadeModel(GL_SMOOTH);
  for (const ClipCase& c : kClipCases) {
    SCOPED_TRACE(c.name);
    clearPixels();
    if (c.userPlane) {
      const GLdouble plane[4] = {c.plane[0], c.plane[1], c.plane[2], c.plane[3]};
      glClipPlane(GL_CLIP_PLANE0, plane);
      glEnable(GL_CLIP_PLANE0);
    }
    glBegin(GL_TRIANGLES);
    for (int i = 0; i < 3; ++i) {
      glColor3f(c.red[i], 0.0f, 1.0f);
      glVertex3f(c.v[i][0], c.v[i][1], c.v[i][2]);
    }
    glEnd();
    if (c.userPlane) glDisable(GL_CLIP_PLANE0);

    int judged = 0, inside = 0;
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        const bool inViewport = x >= 8 && x < 24 && y >= 8 && y < 24;
        if (!inViewport) {
          EXPECT_EQ(rgb(x, y), 0u) << "outside the viewport at " << x << "," << y;
          continue;
        }
        const double nx = (x + 0.5 - 8) / 8.0 - 1.0, ny = (y + 0.5 - 8) / 8.0 - 1.0;
        const auto w = weights(c, nx, ny);
        const double z = w[0] * c.v[0][2] + w[1] * c.v[1][2] + w[2] * c.v[2][2];
        const double d = c.plane[0] * nx + c.plane[1] * ny + c.plane[2] * z + c.plane[3];
        const double margin = 0.02;
        if (std::min({w[0], w[1], w[2]}) > -margin && std::min({w[0], w[1], w[2]}) < margin) continue;
        if (std::fabs(d) < margin) continue;
        ++judged;
        const bool expected = std::min({w[0], w[1], w[2]}) > 0 && d > 0;
        EXPECT_EQ(blue(x, y) != 0, expected) << "at " << x << "," << y;
        if (expected && blue(x, y) != 0) {
          ++inside;
          const double r = (w[0] * c.red[0] + w[1] * c.red[1] + w[2] * c.red[2]) * 255.0;
          EXPECT_NEAR(red(x, y), r, 1.0) << "colour at " << x << "," << y;
        }
      }
    }
    EXPECT_GT(judged, 150);
    EXPECT_GT(inside, 20);
  }
  glViewport(0, 0, kSize, kSize);
}

}  // namespace
}  // namespace immediate_test
