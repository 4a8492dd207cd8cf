// Whole frames through the public API only: glClear, then triangles from
// glBegin/glEnd under the fragment tests, blending and masks, read back from
// the drawable's memory and compared with what the GL rules demand.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "tests/support/child_process.h"
#include "tests/support/memory_drawable.h"

namespace {

using fixture::Layout;
using fixture::layoutModes;

constexpr int kW = 16;
constexpr int kH = 12;

int lowBit(uint32_t mask) {
  int shift = 0;
  while (mask && !(mask & 1u)) mask >>= 1, ++shift;
  return shift;
}

struct Frame {
  fixture::MemoryDrawable drawable;
  fixture::TestContext context;

  explicit Frame(const ModeBlock& modes, bool topDown = false, const std::vector<VisibleRect>& visible = {})
      : drawable(modes, kW, kH, topDown), context((visible.empty() ? void() : drawable.setVisibleRects(visible), drawable)) {
    EXPECT_TRUE(context.makeCurrent());
    glViewport(0, 0, kW, kH);
    glDisable(GL_DITHER);
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
  }
  ~Frame() { context.release(); }

  // A channel of the pixel at window (x, y), scaled to 0..255.
  int channel(int x, int y, int which) {
    const ModeBlock& m = drawable.modes();
    const int32_t masks[4] = {m.redMask, m.greenMask, m.blueMask, m.alphaMask};
    const uint32_t mask = static_cast<uint32_t>(masks[which]);
    if (!mask) return -1;
    const int shift = lowBit(mask);
    const uint32_t max = mask >> shift;
    const uint32_t v = (drawable.frontPixel(x, y) & mask) >> shift;
    return static_cast<int>(std::lround(v * 255.0 / max));
  }
};

// A rectangle in window pixels as two triangles, at NDC depth z.
void rect(float x0, float y0, float x1, float y1, float z = 0.0f) {
  auto nx = [](float x) { return 2.0f * x / kW - 1.0f; };
  auto ny = [](float y) { return 2.0f * y / kH - 1.0f; };
  glBegin(GL_TRIANGLES);
  glVertex3f(nx(x0), ny(y0), z);
  glVertex3f(nx(x1), ny(y0), z);
  glVertex3f(nx(x1), ny(y1), z);
  glVertex3f(nx(x0), ny(y0), z);
  glVertex3f(nx(x1), ny(y1), z);
  glVertex3f(nx(x0), ny(y1), z);
  glEnd();
}

void expectColour(Frame& f, int x, int y, int r, int g, int b, int tolerance = 0) {
  EXPECT_NEAR(r, f.channel(x, y, 0), tolerance) << "red at " << x << "," << y;
  EXPECT_NEAR(g, f.channel(x, y, 1), tolerance) << "green at " << x << "," << y;
  EXPECT_NEAR(b, f.channel(x, y, 2), tolerance) << "blue at " << x << "," << y;
}

TEST(EndToEnd, EveryLayoutBothRowOrdersClearsAndFillsWhereTheRectangleIs) {
  for (Layout layout : {Layout::k332, Layout::k555, Layout::k565, Layout::kRGB24, Layout::kXRGB32, Layout::kARGB32})
    for (bool topDown : {false, true}) {
      SCOPED_TRACE(std::string(fixture::layoutName(layout)) + (topDown ? " top-down" : " bottom-up"));
      Frame f(layoutModes(layout), topDown);
      glClearColor(0, 0, 1, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      glColor3f(1, 0, 0);
      rect(2, 1, 10, 5);
      EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          const bool in = x >= 2 && x < 10 && y >= 1 && y < 5;
          expectColour(f, x, y, in ? 255 : 0, 0, in ? 0 : 255);
        }
      EXPECT_TRUE(f.drawable.guardsIntact());
    }
}

TEST(EndToEnd, TheDepthTestKeepsTheNearestAndTheDepthMaskStopsWrites) {
  Frame f(layoutModes(Layout::kXRGB32, false, 16));
  glClearDepth(1.0);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glColor3f(1, 0, 0);
  rect(0, 0, kW, kH, 0.5f);
  glColor3f(0, 1, 0);
  rect(0, 0, 8, kH, 0.0f);
  glColor3f(0, 0, 1);
  rect(0, 0, kW, kH, 0.8f);  // behind both: nothing
  expectColour(f, 3, 3, 0, 255, 0);
  expectColour(f, 12, 3, 255, 0, 0);
  // With depth writes off a nearer rectangle draws but leaves the depth.
  glDepthMask(GL_FALSE);
  glColor3f(1, 1, 1);
  rect(8, 0, kW, kH, -0.5f);
  glDepthMask(GL_TRUE);
  glColor3f(0, 0, 1);
  rect(8, 0, kW, kH, 0.2f);  // nearer than the red, farther than the white
  expectColour(f, 12, 3, 0, 0, 255);
  glDepthFunc(GL_GREATER);
  glColor3f(1, 1, 0);
  rect(0, 0, kW, kH, 0.9f);  // behind everything, so drawn everywhere
  expectColour(f, 3, 3, 255, 255, 0);
  EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

TEST(EndToEnd, TheStencilTestDrawsOnlyWhereAnEarlierRectangleMarked) {
  Frame f(layoutModes(Layout::kXRGB32, false, 16, 8));
  glClearStencil(0);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  glEnable(GL_STENCIL_TEST);
  glStencilFunc(GL_ALWAYS, 1, 0xFF);
  glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  rect(0, 0, 6, kH);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  expectColour(f, 2, 2, 0, 0, 0);
  glStencilFunc(GL_EQUAL, 1, 0xFF);
  glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
  glColor3f(0, 1, 0);
  rect(0, 0, kW, kH);
  expectColour(f, 2, 2, 0, 255, 0);
  expectColour(f, 9, 2, 0, 0, 0);
  // The marked pixels now hold 2: a test for 1 passes nowhere.
  glColor3f(1, 0, 0);
  rect(0, 0, kW, kH);
  expectColour(f, 2, 2, 0, 255, 0);
  glStencilFunc(GL_NOTEQUAL, 2, 0xFF);
  glColor3f(0, 0, 1);
  rect(0, 0, kW, kH);
  expectColour(f, 2, 2, 0, 255, 0);
  expectColour(f, 9, 2, 0, 0, 255);
  EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

TEST(EndToEnd, BlendingMixesWithTheDestinationAndTheAlphaTestRejects) {
  Frame f(layoutModes(Layout::kARGB32));
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4f(1, 0, 0, 0.5f);
  rect(0, 0, 8, kH);
  expectColour(f, 3, 3, 128, 0, 128, 1);
  glBlendFunc(GL_ONE, GL_ONE);
  glColor4f(0, 0.5f, 0, 0);
  rect(8, 0, kW, kH);
  expectColour(f, 12, 3, 0, 128, 255, 1);
  glDisable(GL_BLEND);
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GREATER, 0.5f);
  glColor4f(1, 1, 1, 0.4f);
  rect(0, 0, kW, kH);
  expectColour(f, 3, 3, 128, 0, 128, 1);
  glColor4f(1, 1, 1, 0.6f);
  rect(0, 0, 4, kH);
  expectColour(f, 1, 3, 255, 255, 255);
  expectColour(f, 5, 3, 128, 0, 128, 1);
  EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

TEST(EndToEnd, ScissorStippleAndColourMaskLimitWhatIsWritten) {
  for (bool topDown : {false, true}) {
    SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
    Frame f(layoutModes(Layout::kXRGB32), topDown);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(4, 2, 5, 3);
    glColor3f(1, 1, 1);
    rect(0, 0, kW, kH);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const int v = (x >= 4 && x < 9 && y >= 2 && y < 5) ? 255 : 0;
        expectColour(f, x, y, v, v, v);
      }
    glDisable(GL_SCISSOR_TEST);
    glClear(GL_COLOR_BUFFER_BIT);
    // A pattern that differs from row to row and column to column; the most
    // significant bit of a row's first byte is window column 0.
    GLubyte pattern[128];
    for (int i = 0; i < 128; ++i) pattern[i] = static_cast<GLubyte>(i * 37 + 11);
    glPolygonStipple(pattern);
    glEnable(GL_POLYGON_STIPPLE);
    rect(0, 0, kW, kH);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const int v = (pattern[y * 4 + x / 8] >> (7 - x % 8)) & 1 ? 255 : 0;
        expectColour(f, x, y, v, v, v);
      }
    glDisable(GL_POLYGON_STIPPLE);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColorMask(GL_FALSE, GL_TRUE, GL_FALSE, GL_TRUE);
    glColor3f(0, 0.5f, 0);
    rect(0, 0, kW, kH);
    expectColour(f, 1, 0, 255, 128, 255, 1);
    glClearColor(0, 0, 1, 0);
    glClear(GL_COLOR_BUFFER_BIT);  // the mask applies to clears too
    expectColour(f, 1, 0, 255, 0, 255);
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
  }
}

// Frame after frame of clears and depth-tested rectangles, in every depth
// form: the form whose clears move a frame counter must give the same
// pictures as the others, across the counter's restarts and function changes.
TEST(EndToEnd, ManyFramesOfClearsAndDepthTestsGiveTheSamePictureInEveryDepthForm) {
  for (const char* bits : {"16", "24", "32"}) {
    SCOPED_TRACE(std::string("depth form ") + bits);
    const int status = fixture::runInChild([bits] {
      setenv("GLFORCEZBITS", bits, 1);
      Frame f(layoutModes(Layout::kXRGB32, false, 32));
      glEnable(GL_DEPTH_TEST);
      int wrong = 0;
      auto check = [&](int x, int y, int r, int g, int b) {
        wrong += f.channel(x, y, 0) != r || f.channel(x, y, 1) != g || f.channel(x, y, 2) != b;
      };
      for (int frame = 0; frame < 700; ++frame) {
        // Three stretches: nearer wins, farther wins, nearer-or-equal wins.
        const int phase = frame / 260;
        const bool greater = phase == 1;
        glDepthFunc(greater ? GL_GREATER : phase == 0 ? GL_LESS : GL_LEQUAL);
        glClearDepth(greater ? 0.0 : 1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        const float sign = greater ? -1.0f : 1.0f;
        glColor3f(1, 0, 0);
        rect(0, 0, kW, kH, sign * 0.5f);
        glColor3f(0, 1, 0);
        rect(0, 0, kW / 2, kH, sign * 0.0f);
        glColor3f(0, 0, 1);
        rect(0, 0, kW, kH, sign * 0.8f);  // behind both
        if (frame % 7 == 0) {
          // A scissored clear rewrites only its box.
          glEnable(GL_SCISSOR_TEST);
          glScissor(kW - 2, 0, 2, kH);
          glClear(GL_DEPTH_BUFFER_BIT);
          glDisable(GL_SCISSOR_TEST);
          glColor3f(1, 1, 1);
          rect(kW - 4, 0, kW, kH, sign * 0.9f);  // only where just cleared
        }
        check(2, 2, 0, 255, 0);
        check(kW / 2 + 1, 5, 255, 0, 0);
        const int edge = frame % 7 == 0 ? 255 : 0;
        check(kW - 1, 3, 255, edge, edge);
        check(kW - 3, 3, 255, 0, 0);
      }
      return wrong == 0 && glGetError() == GL_NO_ERROR ? 0 : 1;
    });
    EXPECT_EQ(0, status);
  }
}

TEST(EndToEnd, ColourIndexRectanglesKeepTheIndexBitsUnderTheIndexMask) {
  Frame f(fixture::indexModes(8));
  glClearIndex(0x11);
  glClear(GL_COLOR_BUFFER_BIT);
  glIndexi(0x12C);  // beyond the buffer's bits: only the low 8 are stored
  rect(0, 0, 8, kH);
  EXPECT_EQ(0x2Cu, f.drawable.frontPixel(3, 3));
  EXPECT_EQ(0x11u, f.drawable.frontPixel(12, 3));
  glIndexMask(0xF0);
  glIndexi(0xAB);
  rect(0, 0, kW, kH);
  EXPECT_EQ(0xACu, f.drawable.frontPixel(3, 3));
  EXPECT_EQ(0xA1u, f.drawable.frontPixel(12, 3));
  // Indices no integer holds must not upset the store.
  glIndexMask(0xFF);
  for (float index : {1e30f, -1e30f, 3e9f}) {
    glIndexf(index);
    rect(0, 0, kW, kH);
  }
  EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
  EXPECT_TRUE(f.drawable.guardsIntact());
}

// Both colour buffers of a double-buffered drawable, each blended with its own
// destination when a rectangle goes to front and back at once.
TEST(EndToEnd, FrontAndBackDrawingBlendsEachBufferWithItsOwnPixels) {
  for (Layout layout : {Layout::k565, Layout::kRGB24, Layout::kXRGB32})
    for (bool topDown : {false, true}) {
      SCOPED_TRACE(std::string(fixture::layoutName(layout)) + (topDown ? " top-down" : " bottom-up"));
      fixture::MemoryDrawable drawable(layoutModes(layout, true, 16), kW, kH, topDown);
      fixture::TestContext context(drawable);
      ASSERT_TRUE(context.makeCurrent());
      glViewport(0, 0, kW, kH);
      glDisable(GL_DITHER);
      glDrawBuffer(GL_FRONT);
      glClearColor(0, 0, 1, 0);
      glClear(GL_COLOR_BUFFER_BIT);
      glDrawBuffer(GL_BACK);
      glClearColor(0, 1, 0, 0);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      glDrawBuffer(GL_FRONT_AND_BACK);
      glEnable(GL_BLEND);
      glBlendFunc(GL_ONE, GL_ONE);
      glEnable(GL_DEPTH_TEST);
      glColor3f(1, 0, 0);
      rect(0, 0, 8, kH, 0.5f);
      glColor3f(1, 1, 1);
      rect(0, 0, kW, kH, 0.7f);  // behind the red: only the right half
      EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
      const ModeBlock& m = drawable.modes();
      auto rgb = [&](bool back, int x, int y) {
        const int row = topDown ? kH - 1 - y : y;
        const uint32_t p = drawable.pixelAtRow(back, x, row);
        return ((p & m.redMask) ? 4 : 0) | ((p & m.greenMask) ? 2 : 0) | ((p & m.blueMask) ? 1 : 0);
      };
      EXPECT_EQ(4 | 1, rgb(false, 3, 3));  // red over blue
      EXPECT_EQ(4 | 2, rgb(true, 3, 3));   // red over green
      EXPECT_EQ(7, rgb(false, 12, 3));
      EXPECT_EQ(7, rgb(true, 12, 3));
      EXPECT_TRUE(drawable.guardsIntact());
      context.release();
    }
}

// Colours no channel holds (not numbers, infinities) must not upset any store,
// blended, dithered or plain.
TEST(EndToEnd, ColoursThatAreNotNumbersStoreWithoutHarm) {
  const float nan = std::nanf("");
  const float inf = INFINITY;
  for (Layout layout : {Layout::k332, Layout::k565, Layout::kRGB24, Layout::kARGB32})
    for (int mode = 0; mode < 3; ++mode) {
      SCOPED_TRACE(std::string(fixture::layoutName(layout)) + " mode " + std::to_string(mode));
      Frame f(layoutModes(layout));
      if (mode == 1) glEnable(GL_DITHER);
      if (mode == 2) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      }
      glShadeModel(GL_SMOOTH);
      glBegin(GL_TRIANGLES);
      glColor4f(nan, inf, -inf, nan);
      glVertex2f(-1, -1);
      glColor4f(1e30f, -1e30f, nan, inf);
      glVertex2f(1, -1);
      glColor4f(0.5f, nan, 1, 1);
      glVertex2f(-1, 1);
      glEnd();
      glClearColor(nan, inf, -inf, nan);
      glClear(GL_COLOR_BUFFER_BIT);
      EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
      EXPECT_TRUE(f.drawable.guardsIntact());
    }
}

// A window partly covered by another: clears reach only the visible
// rectangles, and within them only the scissor box.
TEST(EndToEnd, AClearOfAPartlyCoveredWindowStaysInsideTheScissorBox) {
  const std::vector<VisibleRect> visible = {{0, 0, kW, kH / 2}, {0, kH / 2, kW / 2, kH}};
  for (bool masked : {false, true})
    for (bool index : {false, true}) {
      SCOPED_TRACE(std::string(index ? "index" : "rgba") + (masked ? " masked" : ""));
      Frame f(index ? fixture::indexModes(8) : layoutModes(Layout::kXRGB32), false, visible);
      glClearColor(0, 0, 0, 0);
      glClearIndex(0);
      glClear(GL_COLOR_BUFFER_BIT);
      if (masked) {
        glColorMask(GL_TRUE, GL_TRUE, GL_FALSE, GL_TRUE);
        glIndexMask(0x0F);
      }
      glEnable(GL_SCISSOR_TEST);
      glScissor(2, 2, 4, 3);
      glClearColor(1, 1, 1, 1);
      glClearIndex(0xFF);
      glClear(GL_COLOR_BUFFER_BIT);
      EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          const bool in = x >= 2 && x < 6 && y >= 2 && y < 5;
          const uint32_t set = index ? (masked ? 0x0Fu : 0xFFu) : (masked ? 0xFFFF00u : 0xFFFFFFu);
          EXPECT_EQ(in ? set : 0u, f.drawable.pixelAtRow(false, x, y) & 0xFFFFFF) << x << "," << y;
        }
    }
}

}  // namespace
