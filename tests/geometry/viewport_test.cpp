// Viewport and depth-range transforms, the scissor box and the window clip
// box, on bottom-up and top-down drawables.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "tests/geometry/geometry_fixture.h"

namespace {

class Viewport : public geometry_test::GeometryTest {
 protected:
  // The six floats are scale and offset pairs for x, y and depth; a window value is clip / w x
  // scale + offset.
  const float* transform() const { return ctx->viewportState.viewportTransform; }
};

// No viewport or scissor command has run, so 64 by 48 can come only from the fixture's drawable.
TEST_F(Viewport, FirstMakeCurrentSizesViewportAndScissorToTheDrawable) {
  const int32_t* vp = ctx->viewportState.viewport;
  EXPECT_EQ(vp[0], 0);
  EXPECT_EQ(vp[2], 64);
  EXPECT_EQ(vp[3], 48);
  const int32_t* s = ctx->scissor.scissorBox;
  EXPECT_EQ(s[2], 64);
  EXPECT_EQ(s[3], 48);
  EXPECT_EQ(ctx->viewportState.depthRange[0], 0.0);
  EXPECT_EQ(ctx->viewportState.depthRange[1], 1.0);
  EXPECT_EQ(ctx->transformMode.matrixMode, static_cast<GLenum>(GL_MODELVIEW));
  EXPECT_EQ(modelView()->matrix.type, MT_IDENTITY);
  EXPECT_EQ(ctx->current.currentNormal[2], 1.0f);
}

// The scale is half the size: 40 / 2 = 20. The x offset is 3 + 6144 + 0.5 + 20 = 6167.5, and the y
// offset is 6159.5.
TEST_F(Viewport, TransformIsTheBiasAndHalfRule) {
  glViewport(3, 5, 40, 20);
  const float* t = transform();
  EXPECT_EQ(t[0], 20.0f);
  EXPECT_EQ(t[1], 3 + 6144 + 0.5f + 20);
  EXPECT_EQ(t[2], 10.0f);
  EXPECT_EQ(t[3], 5 + 6144 + 0.5f + 10);
  // No depth buffer: the far plane is 0x7FFFFF80.
  EXPECT_EQ(t[4], static_cast<float>(0x7FFFFF80u * 0.5));
  // For the range 0 to 1, scale uses far - near and offset uses far + near, so the two are equal.
  EXPECT_EQ(t[5], static_cast<float>(0x7FFFFF80u * 0.5));
}

TEST_F(Viewport, ClampsAndRejects) {
  glViewport(0, 0, 5000, 5000);
  EXPECT_EQ(ctx->viewportState.viewport[2], 2048);
  EXPECT_EQ(ctx->viewportState.viewport[3], 2048);
  // A negative size is refused outright and the previous viewport stays; an oversized one is
  // clamped without an error.
  glViewport(0, 0, -1, 10);
  EXPECT_EQ(takeError(), static_cast<GLenum>(GL_INVALID_VALUE));
  EXPECT_EQ(ctx->viewportState.viewport[2], 2048);
  glDepthRange(-1, 2);
  EXPECT_EQ(ctx->viewportState.depthRange[0], 0.0);
  EXPECT_EQ(ctx->viewportState.depthRange[1], 1.0);
  // A reversed range is kept as given, which makes the depth scale negative.
  glDepthRange(1, 0);
  EXPECT_LT(transform()[4], 0.0f);
  // NaN is stored as 0, so it cannot spread into the transform.
  glDepthRange(NAN, 0.25);
  EXPECT_EQ(ctx->viewportState.depthRange[0], 0.0);
  EXPECT_EQ(ctx->viewportState.depthRange[1], 0.25);
  EXPECT_EQ(ctx->dirtyGeneral & 0x81u, 0x81u);
}

TEST_F(Viewport, MirroredDepthSwapsTheRange) {
  ctx->depthBuffer.mirrored = 1;
  // The depth fields are set before glDepthRange because that call computes the transform from
  // them.
  ctx->depthBuffer.scale = 0x7FC00000u;
  glDepthRange(0.25, 0.75);
  const double k = 0x7FC00000u * 0.5;
  // Mirroring negates the scale to -0.5k, while the offset, a sum, stays at 1.0k. The near plane
  // then lands at 1.5k, which is 0.75 of full depth; the stored range is not swapped.
  EXPECT_EQ(transform()[4], static_cast<float>((0.25 - 0.75) * k));
  EXPECT_EQ(transform()[5], static_cast<float>((0.25 + 0.75) * k));
  EXPECT_EQ(ctx->viewportState.depthRange[0], 0.25);
}

TEST_F(Viewport, ScissorSameBoxTwiceMarksNothing) {
  glScissor(1, 2, 3, 4);
  EXPECT_EQ(ctx->dirtyGeneral & 0x100u, 0x100u);
  // The empty pair settles the pending validation, so a repeat of the same box has a clean state
  // to leave untouched.
  glBegin(GL_POINTS);
  glEnd();
  ctx->dirtyGeneral = 0;
  glScissor(1, 2, 3, 4);
  EXPECT_EQ(ctx->dirtyGeneral, 0u);
  EXPECT_EQ(__glBeginMode, kBeginOutside);
  glScissor(0, 0, -3, 4);
  EXPECT_EQ(takeError(), static_cast<GLenum>(GL_INVALID_VALUE));
  EXPECT_EQ(ctx->scissor.scissorBox[2], 3);
}

struct ClipBoxCase {
  int32_t x, y, w, h;
  int32_t box[4];  // unbiased x0, y0, x1, y1
};

// Each box is the scissor intersected with the 64 by 48 drawable, and an empty result collapses to
// zeros. The sums need more than 32 bits: INT_MAX - 1 + INT_MAX would wrap. In the last case
// -2147483600 + 2147483647 = 47 leaves a valid right edge.
TEST_F(Viewport, WindowClipBoxFromTheScissorBox) {
  const ClipBoxCase cases[] = {
      {10, 5, 20, 10, {10, 5, 30, 15}},
      {-30, 0, 20, 10, {0, 0, 0, 0}},          // entirely left
      {-5, -5, 1000, 1000, {0, 0, 64, 48}},    // wider than the drawable
      {64, 0, 5, 5, {0, 0, 0, 0}},             // starts at the right edge
      {0, 0, 0, 5, {0, 0, 0, 0}},              // no width
      {INT_MAX - 1, 0, INT_MAX, 5, {0, 0, 0, 0}},  // x + w beyond 32 bits
      {INT_MIN, 0, INT_MAX, 5, {0, 0, 0, 0}},      // x + w = -1
      {-2147483600, 0, INT_MAX, 48, {0, 0, 47, 48}},
  };
  ctx->enable.enables |= kEnableScissorTest;
  for (const ClipBoxCase& c : cases) {
    glScissor(c.x, c.y, c.w, c.h);
    ctx->updateWindowClipBox(ctx);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ctx->windowClipBox[i], c.box[i] + 6144) << c.x << " " << c.w << " " << i;
  }
  // With the test off, the box returns to the full drawable although the last scissor rectangle is
  // still stored.
  ctx->enable.enables &= ~kEnableScissorTest;
  ctx->updateWindowClipBox(ctx);
  EXPECT_EQ(ctx->windowClipBox[2], 64 + 6144);
  EXPECT_EQ(ctx->windowClipBox[3], 48 + 6144);
}

TEST_F(Viewport, ViewportInWindowByte) {
  glViewport(0, 0, 64, 48);
  EXPECT_EQ(ctx->viewportInWindow, 1);
  // Validation is settled first, so the kBeginValidate seen below comes from the next glViewport.
  glBegin(GL_POINTS);
  glEnd();
  glViewport(-1, 0, 64, 48);
  EXPECT_EQ(ctx->viewportInWindow, 0);
  EXPECT_EQ(__glBeginMode, kBeginValidate);
  // The right edge, INT_MAX + 64, exceeds 32 bits; a wrapped sum could wrongly look inside the
  // window.
  glViewport(INT_MAX, 0, 64, 48);
  EXPECT_EQ(ctx->viewportInWindow, 0);
}

TEST_F(Viewport, ResizeRecomputesTheTransformButKeepsTheViewport) {
  drawable.resize(100, 80);
  ctx->procs.notifyResize(ctx, 100, 80);
  // A resize changes the clip box but not the viewport, which the application owns after the first
  // binding.
  EXPECT_EQ(ctx->viewportState.viewport[2], 64);
  EXPECT_EQ(ctx->windowClipBox[2], 100 + 6144);
}

class TopDownViewport : public geometry_test::GeometryTest {
 protected:
  TopDownViewport() : GeometryTest(64, 48, true) {}
};

TEST_F(TopDownViewport, YIsMirroredAboutTheDrawableHeight) {
  glViewport(3, 5, 40, 20);
  const float* t = ctx->viewportState.viewportTransform;
  EXPECT_EQ(t[2], -10.0f);
  // The centre is 15 rows above the bottom, so it lies 48 - 15 = 33 rows from the top, less
  // windowEpsilon, before the bias and half are added.
  EXPECT_EQ(t[3], (48.0f - ctx->windowEpsilon) - (5 + 10.0f) + 6144 + 0.5f);
}

TEST_F(TopDownViewport, ClipBoxIsMirroredAndTheRasterPositionFollowsTheHeight) {
  ctx->enable.enables |= kEnableScissorTest;
  glScissor(0, 0, 10, 8);
  ctx->updateWindowClipBox(ctx);
  // Rows 0 to 8 from the bottom become rows 40 to 48 from the top.
  EXPECT_EQ(ctx->windowClipBox[1], 40 + 6144);
  EXPECT_EQ(ctx->windowClipBox[3], 48 + 6144);
  const float before = ctx->current.rasterPos.window[1];
  drawable.resize(64, 60);
  glViewport(0, 0, 64, 60);
  // Keeping its distance from the bottom, the raster position moves by the height change, 60 - 48
  // = 12.
  EXPECT_EQ(ctx->current.rasterPos.window[1], before + 12.0f);
}

}  // namespace
