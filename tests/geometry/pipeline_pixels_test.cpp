// The geometry pipeline end to end through the public commands only: lit,
// two-sided and colour-material triangles, flat shading's provoking vertex,
// culling, and the projection matrices, each read back from the memory
// drawable and compared with the values the GL rules give.
#include <array>
#include <cmath>
#include <cstring>

#include "tests/geometry/immediate_rig.h"

namespace immediate_test {
namespace {

constexpr int kSize = 32;

class Pipeline : public ImmediateTest {
 protected:
  Pipeline() : ImmediateTest(kSize, kSize) {}
  void clearPixels() {
    for (int row = 0; row < kSize; ++row) std::memset(drawable.rowAddress(false, row), 0, kSize * 4);
  }
  std::array<int, 3> at(int x, int y) const { return {red(x, y), green(x, y), blue(x, y)}; }
  int covered() const {
    int n = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) n += rgb(x, y) != 0;
    return n;
  }
  // A square over the view's centre, counter-clockwise when ccw.
  static void square(bool ccw, float h = 0.5f) {
    glBegin(GL_QUADS);
    if (ccw) {
      glVertex2f(-h, -h), glVertex2f(h, -h), glVertex2f(h, h), glVertex2f(-h, h);
    } else {
      glVertex2f(-h, -h), glVertex2f(-h, h), glVertex2f(h, h), glVertex2f(h, -h);
    }
    glEnd();
  }
  // One white directional light along +z and a plain diffuse material.
  static void diffuseScene() {
    const GLfloat white[4] = {1, 1, 1, 1};
    const GLfloat black[4] = {0, 0, 0, 1};
    const GLfloat direction[4] = {0, 0, 1, 0};
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_SPECULAR, black);
    glLightfv(GL_LIGHT0, GL_AMBIENT, black);
    glLightfv(GL_LIGHT0, GL_POSITION, direction);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, black);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
  }
};

TEST_F(Pipeline, DiffuseLightFollowsTheCosineOfTheNormal) {
  diffuseScene();
  const GLfloat material[4] = {0.0f, 0.8f, 0.4f, 1.0f};
  glMaterialfv(GL_FRONT, GL_DIFFUSE, material);
  // A normal at 60 degrees from the light halves the diffuse term.
  glNormal3f(0.0f, std::sqrt(3.0f) / 2.0f, 0.5f);
  square(true);
  EXPECT_NEAR(green(16, 16), 0.4 * 255, 1.0);
  EXPECT_NEAR(blue(16, 16), 0.2 * 255, 1.0);
  EXPECT_EQ(red(16, 16), 0);
  EXPECT_EQ(covered(), 256);
  // The normal goes through the modelview's inverse transpose: turned by
  // the modelview to face the light, it lights fully.
  clearPixels();
  glPushMatrix();
  glRotatef(60.0f, 1.0f, 0.0f, 0.0f);
  glBegin(GL_TRIANGLES);
  glVertex3f(-0.5f, -0.5f, 0.0f), glVertex3f(0.5f, -0.5f, 0.0f), glVertex3f(0.0f, 0.5f, 0.0f);
  glEnd();
  glPopMatrix();
  EXPECT_NEAR(green(16, 14), 0.8 * 255, 1.0);
  EXPECT_NEAR(blue(16, 14), 0.4 * 255, 1.0);
}

TEST_F(Pipeline, TwoSidedLightingShowsTheBackMaterialOnBackFaces) {
  diffuseScene();
  const GLfloat front[4] = {1.0f, 0.0f, 0.0f, 1.0f};
  const GLfloat back[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  glMaterialfv(GL_FRONT, GL_DIFFUSE, front);
  glMaterialfv(GL_BACK, GL_DIFFUSE, back);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
  // The back face is lit with the reversed normal, which faces the light.
  glNormal3f(0.0f, 0.0f, -1.0f);
  square(false);
  EXPECT_EQ(at(16, 16), (std::array<int, 3>{0, 0, 255}));
  clearPixels();
  glNormal3f(0.0f, 0.0f, 1.0f);
  square(true);
  EXPECT_EQ(at(16, 16), (std::array<int, 3>{255, 0, 0}));
  // One-sided, a back face takes the front material with the normal as given.
  clearPixels();
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
  glNormal3f(0.0f, 0.0f, 1.0f);
  square(false);
  EXPECT_EQ(at(16, 16), (std::array<int, 3>{255, 0, 0}));
}

TEST_F(Pipeline, CullingDropsTheChosenFace) {
  glColor3f(0.0f, 1.0f, 0.0f);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  square(false);
  EXPECT_EQ(covered(), 0);
  square(true);
  EXPECT_EQ(covered(), 256);
  clearPixels();
  glFrontFace(GL_CW);
  square(true);
  EXPECT_EQ(covered(), 0);
  square(false);
  EXPECT_EQ(covered(), 256);
  clearPixels();
  glCullFace(GL_FRONT_AND_BACK);
  square(false);
  square(true);
  EXPECT_EQ(covered(), 0);
}

// Each vertex of a strip keeps the material it was given with, however the
// strip's records rotate: the colours of the strip's second triangle must
// equal those of the same triangle drawn on its own.
TEST_F(Pipeline, ColourMaterialGivesEachStripVertexItsOwnColour) {
  diffuseScene();
  glEnable(GL_COLOR_MATERIAL);
  glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
  glNormal3f(0.0f, 0.0f, 1.0f);
  const float xy[5][2] = {{-0.75f, -0.5f}, {-0.25f, 0.5f}, {0.0f, -0.5f}, {0.5f, 0.5f}, {0.75f, -0.5f}};
  const float colours[5][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {0, 1, 1}};
  glBegin(GL_TRIANGLE_STRIP);
  for (int i = 0; i < 5; ++i) {
    glColor3fv(colours[i]);
    glVertex2fv(xy[i]);
  }
  glEnd();
  std::array<std::array<int, 3>, kSize * kSize> strip{};
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) strip[y * kSize + x] = at(x, y);

  clearPixels();
  glBegin(GL_TRIANGLES);
  for (int t = 0; t < 3; ++t) {
    for (int i = t; i < t + 3; ++i) {
      glColor3fv(colours[i]);
      glVertex2fv(xy[i]);
    }
  }
  glEnd();
  int compared = 0;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      if (rgb(x, y) == 0) continue;
      ++compared;
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(strip[y * kSize + x][c], at(x, y)[c], 1) << x << "," << y;
    }
  }
  EXPECT_GT(compared, 150);
}

// A flat primitive takes the colour of its provoking vertex: the last vertex
// of each triangle or quad, the first of a polygon.
TEST_F(Pipeline, FlatShadingTakesTheProvokingVertexColour) {
  glShadeModel(GL_FLAT);
  struct Case {
    GLenum mode;
    int vertices;
    int provoking;
  };
  const Case cases[] = {{GL_TRIANGLES, 3, 2}, {GL_TRIANGLE_STRIP, 3, 2}, {GL_TRIANGLE_FAN, 3, 2},
                        {GL_QUADS, 4, 3},     {GL_QUAD_STRIP, 4, 3},     {GL_POLYGON, 4, 0}};
  const float quad[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
  const float strip[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}};
  const float colours[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    clearPixels();
    glBegin(c.mode);
    for (int i = 0; i < c.vertices; ++i) {
      glColor3fv(colours[i]);
      glVertex2fv(c.mode == GL_QUAD_STRIP ? strip[i] : quad[i]);
    }
    glEnd();
    const float* want = colours[c.provoking];
    EXPECT_EQ(at(14, 10), (std::array<int, 3>{static_cast<int>(want[0] * 255), static_cast<int>(want[1] * 255),
                                              static_cast<int>(want[2] * 255)}));
  }
}

TEST_F(Pipeline, OrthoAndFrustumPlaceTheSquare) {
  glColor3f(1.0f, 1.0f, 1.0f);
  glMatrixMode(GL_PROJECTION);
  glOrtho(0.0, 32.0, 0.0, 32.0, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glRecti(4, 6, 10, 9);
  EXPECT_EQ(covered(), 6 * 3);
  EXPECT_NE(rgb(4, 6), 0u);
  EXPECT_NE(rgb(9, 8), 0u);
  EXPECT_EQ(rgb(10, 8), 0u);
  EXPECT_EQ(rgb(9, 9), 0u);

  // A square at z = -2 through a frustum with its near plane at 1: half its
  // size on the screen.
  clearPixels();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-1.0, 1.0, -1.0, 1.0, 1.0, 10.0);
  glMatrixMode(GL_MODELVIEW);
  glBegin(GL_QUADS);
  glVertex3f(-1.0f, -1.0f, -2.0f), glVertex3f(1.0f, -1.0f, -2.0f);
  glVertex3f(1.0f, 1.0f, -2.0f), glVertex3f(-1.0f, 1.0f, -2.0f);
  glEnd();
  EXPECT_EQ(covered(), 256);
  EXPECT_NE(rgb(8, 8), 0u);
  EXPECT_NE(rgb(23, 23), 0u);
  // The same square behind the eye is wholly clipped away.
  clearPixels();
  glTranslatef(0.0f, 0.0f, 4.0f);
  glBegin(GL_QUADS);
  glVertex3f(-1.0f, -1.0f, -2.0f), glVertex3f(1.0f, -1.0f, -2.0f);
  glVertex3f(1.0f, 1.0f, -2.0f), glVertex3f(-1.0f, 1.0f, -2.0f);
  glEnd();
  EXPECT_EQ(covered(), 0);
}

}  // namespace
}  // namespace immediate_test

namespace immediate_test {
namespace {

// Values no application should pass, through every geometry command: the
// pipeline may draw anything inside the drawable but must neither fault nor
// write outside it.
TEST_F(Pipeline, HostileCoordinatesStayInsideTheDrawable) {
  const float inf = INFINITY, nan = NAN;
  const float values[] = {0.0f, 1e30f, -1e30f, inf, -inf, nan, 3e9f, -3e9f, 0.5f};
  const GLint places[][4] = {{0, 0, kSize, kSize},          {2147483600, 2147483600, 100, 100},
                             {-2147483647, -2147483647, 64, 64}, {-20, -20, 16384, 16384},
                             {5, 5, 0, 0}};
  const GLenum modes[] = {GL_POINTS, GL_LINES, GL_LINE_LOOP, GL_TRIANGLES, GL_TRIANGLE_FAN, GL_QUADS, GL_POLYGON};
  for (const auto& p : places) {
    glViewport(p[0], p[1], p[2], p[3]);
    for (GLenum mode : modes) {
      for (float a : values) {
        for (float b : values) {
          glBegin(mode);
          glVertex2f(a, -0.5f);
          glVertex3f(0.5f, b, a);
          glVertex4f(-0.5f, 0.5f, b, a);
          glVertex4f(b, a, 0.0f, 1.0f);
          glEnd();
          glRectf(a, b, -a, 0.25f);
        }
      }
    }
    EXPECT_TRUE(drawable.guardsIntact());
  }
  const GLdouble far[4] = {1e300, -1e300, 0.0, 1e300};
  glClipPlane(GL_CLIP_PLANE0, far);
  glEnable(GL_CLIP_PLANE0);
  glViewport(0, 0, kSize, kSize);
  for (float a : values) {
    glBegin(GL_TRIANGLES);
    glVertex2f(a, 0.0f), glVertex2f(0.5f, a), glVertex2f(-0.5f, 0.5f);
    glEnd();
  }
  glDisable(GL_CLIP_PLANE0);
  EXPECT_TRUE(drawable.guardsIntact());
  EXPECT_EQ(glGetError(), GL_NO_ERROR);
}

}  // namespace
}  // namespace immediate_test

namespace immediate_test {
namespace {

// Clipping makes new vertices: a flat primitive still shows its provoking
// vertex's colour everywhere, and a clipped back face its back colour.
TEST_F(Pipeline, ClippedPrimitivesKeepTheirFaceAndProvokingColours) {
  const float xy[4][2] = {{-0.5f, -0.5f}, {1.5f, -0.5f}, {1.5f, 0.5f}, {-0.5f, 0.5f}};
  const float colours[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
  glShadeModel(GL_FLAT);
  struct Case {
    GLenum mode;
    int provoking;
  };
  for (const Case& c : {Case{GL_QUADS, 3}, Case{GL_POLYGON, 0}}) {
    SCOPED_TRACE(c.mode);
    clearPixels();
    glBegin(c.mode);
    for (int i = 0; i < 4; ++i) {
      glColor3fv(colours[i]);
      glVertex2fv(xy[i]);
    }
    glEnd();
    const std::array<int, 3> want{static_cast<int>(colours[c.provoking][0] * 255),
                                  static_cast<int>(colours[c.provoking][1] * 255),
                                  static_cast<int>(colours[c.provoking][2] * 255)};
    int n = 0;
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        if (rgb(x, y) == 0) continue;
        ++n;
        EXPECT_EQ(at(x, y), want) << x << "," << y;
      }
    }
    EXPECT_GT(n, 200);
  }

  glShadeModel(GL_SMOOTH);
  diffuseScene();
  const GLfloat front[4] = {1.0f, 0.0f, 0.0f, 1.0f};
  const GLfloat back[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  glMaterialfv(GL_FRONT, GL_DIFFUSE, front);
  glMaterialfv(GL_BACK, GL_DIFFUSE, back);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
  glNormal3f(0.0f, 0.0f, -1.0f);
  const GLdouble plane[4] = {0.0, -1.0, 0.0, 0.25};
  glClipPlane(GL_CLIP_PLANE0, plane);
  for (bool user : {false, true}) {
    SCOPED_TRACE(user);
    clearPixels();
    if (user) glEnable(GL_CLIP_PLANE0);
    glBegin(GL_TRIANGLES);
    glVertex2f(-0.5f, -0.5f), glVertex2f(-0.5f, 0.5f), glVertex2f(1.5f, 0.0f);
    glEnd();
    glDisable(GL_CLIP_PLANE0);
    int n = 0;
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        if (rgb(x, y) == 0) continue;
        ++n;
        EXPECT_EQ(at(x, y), (std::array<int, 3>{0, 0, 255})) << x << "," << y;
        if (user) {
          EXPECT_LT(y, 20);
        }
      }
    }
    EXPECT_GT(n, 80);
  }
}

}  // namespace
}  // namespace immediate_test
