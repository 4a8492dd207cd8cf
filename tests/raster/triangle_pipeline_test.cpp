// Triangles through validation and the real span pipeline: the fill, the
// span picker's stages and the colour buffer's store together.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include "tests/raster/triangle_rig.h"

namespace {

using rig::kBias;
using tri::Point;
using tri::Vertex;
using fixture::Layout;
using fixture::layoutModes;

uint32_t channel(uint32_t pixel, int shift) { return (pixel >> shift) & 0xFF; }

// Runs the whole validation, as the next glBegin would.
void validate(RenderContext* ctx) {
  ctx->pick.callValidate(ctx);
  __glBeginMode = kBeginOutside;
}

TEST(TrianglePipeline, FlatTriangleCoversExactlyTheInclusionRuleThroughTheSpanStages) {
  tri::TriangleRig r(layoutModes(Layout::kXRGB32), 40, 30);
  RenderContext* ctx = r.ctx();
  glDisable(GL_DITHER);
  glShadeModel(GL_FLAT);
  validate(ctx);
  ASSERT_EQ(ctx->primitives.triangleProc, __glRenderTriangleFlat);
  const Point a{1.25, 1.25}, b{39.25, 15.25}, c{2.25, 29.75};
  Vertex va(a.x, a.y, 0, 10, 20, 30), vb(b.x, b.y, 0, 10, 20, 30), vc(c.x, c.y, 0, 40, 80, 120);
  r.draw(&va, &vb, &vc);
  const ColorBuffer* f = r.front();
  const uint32_t flat = (40u << f->redShift) | (80u << f->greenShift) | (120u << f->blueShift);
  int covered = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      const bool in = tri::covers(a, b, c, x + 0.5, y + 0.5);
      covered += in;
      EXPECT_EQ(in ? flat : 0u, r.pixel(x, y)) << x << "," << y;
    }
  EXPECT_GT(covered, 400);
  EXPECT_TRUE(r.drawable.guardsIntact());
}

TEST(TrianglePipeline, SmoothColourAndTheDepthTestDecideTheOverlap) {
  tri::TriangleRig r(layoutModes(Layout::kXRGB32, false, 16), 32, 32);
  RenderContext* ctx = r.ctx();
  glDisable(GL_DITHER);
  glShadeModel(GL_SMOOTH);
  glEnable(GL_DEPTH_TEST);
  glClearDepth(1.0);
  validate(ctx);
  ASSERT_EQ(ctx->primitives.triangleProc, __glRenderTriangleSmooth);
  // Clear the depth buffer to the far plane through its own clear.
  ctx->depthBuffer.clear(&ctx->depthBuffer);
  const float far = static_cast<float>(ctx->depthBuffer.scale);
  // A far red square, then a nearer smooth triangle over its lower-left half.
  Vertex f0(0, 0, far * 0.75f, 255, 0, 0), f1(32, 0, far * 0.75f, 255, 0, 0), f2(32, 32, far * 0.75f, 255, 0, 0),
      f3(0, 32, far * 0.75f, 255, 0, 0);
  r.draw(&f0, &f1, &f2);
  r.draw(&f0, &f2, &f3);
  Vertex n0(0, 0, far * 0.25f, 255, 0, 0), n1(32, 0, far * 0.25f, 0, 255, 0), n2(0, 32, far * 0.25f, 0, 0, 255);
  r.draw(&n0, &n1, &n2);
  const ColorBuffer* f = r.front();
  for (auto [x, y] : {std::pair{2, 2}, {10, 5}, {4, 20}}) {
    const float wb = (x + 0.5f) / 32, wc = (y + 0.5f) / 32, wa = 1 - wb - wc;
    const uint32_t p = r.pixel(x, y);
    EXPECT_NEAR(255 * wa, channel(p, f->redShift), 1.01) << x << "," << y;
    EXPECT_NEAR(255 * wb, channel(p, f->greenShift), 1.01) << x << "," << y;
    EXPECT_NEAR(255 * wc, channel(p, f->blueShift), 1.01) << x << "," << y;
  }
  // Behind the near triangle the far square stays; drawing it again changes
  // nothing, because the depth test now rejects it where the triangle is.
  EXPECT_EQ(255u << f->redShift, r.pixel(30, 30));
  const uint32_t before = r.pixel(3, 3);
  r.draw(&f0, &f1, &f2);
  r.draw(&f0, &f2, &f3);
  EXPECT_EQ(before, r.pixel(3, 3));
  EXPECT_EQ(255u << f->redShift, r.pixel(30, 30));
}

}  // namespace
