// The transform state read back through the public queries.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include "tests/support/memory_drawable.h"

namespace {

// The context is built from the drawable, so the drawable is declared first and destroyed last.
// Its 40 by 30 size is what the initial viewport query must return.
class TransformQueries : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(context.makeCurrent()); }
  void TearDown() override { context.release(); }
  fixture::MemoryDrawable drawable{fixture::rgbaModes(32), 40, 30};
  fixture::TestContext context{drawable};
};

TEST_F(TransformQueries, MatricesReadBackColumnMajorFromTheTopOfTheirStack) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, 40, 0, 30, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glTranslatef(1, 2, 3);
  glPushMatrix();
  // The scale multiplies on the right of the translation, so elements 12 to 14 stay 1, 2, 3;
  // scaling first would have given 2, 4, 6.
  glScalef(2, 2, 2);
  float m[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  const float modelView[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], modelView[i]) << i;
  glGetFloatv(GL_PROJECTION_MATRIX, m);
  // For glOrtho(0, 40, 0, 30, -1, 1), element 0 is 2 / (40 - 0), element 10 is -2 / (1 + 1) = -1
  // and element 12 is -(40 + 0) / (40 - 0) = -1.
  EXPECT_FLOAT_EQ(m[0], 2.0f / 40);
  EXPECT_FLOAT_EQ(m[5], 2.0f / 30);
  EXPECT_FLOAT_EQ(m[10], -1.0f);
  EXPECT_FLOAT_EQ(m[12], -1.0f);
  double d[16];
  glGetDoublev(GL_MODELVIEW_MATRIX, d);
  EXPECT_EQ(d[12], 1.0);
  GLint depth = 0;
  // A stack starts at depth 1, and the single push above was made in modelview mode.
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
  EXPECT_EQ(depth, 2);
  glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depth);
  EXPECT_EQ(depth, 1);
  glGetIntegerv(GL_TEXTURE_STACK_DEPTH, &depth);
  EXPECT_EQ(depth, 1);
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);
  glPopMatrix();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TransformQueries, ViewportScissorAndDepthRange) {
  GLint box[4];
  glGetIntegerv(GL_VIEWPORT, box);
  EXPECT_EQ(box[2], 40);
  EXPECT_EQ(box[3], 30);
  glScissor(1, 2, 3, 4);
  glGetIntegerv(GL_SCISSOR_BOX, box);
  EXPECT_EQ(box[0], 1);
  EXPECT_EQ(box[3], 4);
  GLint range[2];
  glGetIntegerv(GL_DEPTH_RANGE, range);  // colour-range conversion
  EXPECT_EQ(range[0], 0);
  // A depth of 1.0 reads back as 4294964992 x 0.5 = 2147482496, slightly below the largest int.
  EXPECT_EQ(static_cast<uint32_t>(range[1]), static_cast<uint32_t>(4294964992.0 * 0.5));
  // The far value 2.0 is clamped to 1.0 before it is stored.
  glDepthRange(0.25, 2.0);
  float f[2];
  glGetFloatv(GL_DEPTH_RANGE, f);
  EXPECT_EQ(f[0], 0.25f);
  EXPECT_EQ(f[1], 1.0f);
}

}  // namespace

namespace {

TEST_F(TransformQueries, PushPopAndLoadIdentityFollowTheMatrixMode) {
  glMatrixMode(GL_MODELVIEW);
  glTranslatef(5, 0, 0);
  glMatrixMode(GL_PROJECTION);
  glOrtho(0, 40, 0, 30, -1, 1);
  glPushMatrix();
  glLoadIdentity();
  float m[16];
  glGetFloatv(GL_PROJECTION_MATRIX, m);
  EXPECT_EQ(m[0], 1.0f);
  EXPECT_EQ(m[12], 0.0f);
  GLint depth = 0;
  glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depth);
  EXPECT_EQ(depth, 2);
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
  EXPECT_EQ(depth, 1);
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  EXPECT_EQ(m[12], 5.0f);  // the modelview was not touched
  // The mode is still GL_PROJECTION, so this pop discards the identity and brings the glOrtho
  // matrix back.
  glPopMatrix();
  glGetFloatv(GL_PROJECTION_MATRIX, m);
  EXPECT_FLOAT_EQ(m[0], 2.0f / 40);
  glMatrixMode(GL_TEXTURE);
  glScalef(2, 2, 2);
  glLoadIdentity();
  glGetFloatv(GL_TEXTURE_MATRIX, m);
  EXPECT_EQ(m[0], 1.0f);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
