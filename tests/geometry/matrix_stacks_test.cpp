// Matrix stacks through the GL commands: depths, errors, the combined matrix,
// the projection serials, glFrustum and glOrtho, and the cull eye position.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/geometry/geometry_fixture.h"

namespace {

using geometry_test::bitsOf;

// Drives the modelview, projection and texture stacks through GL commands, then reads the
// context's own records to see what each command left there. Each modelview entry also carries a
// combined matrix, modelview times projection, so a change to either stack has to reach it.
// Serials on the projection and modelview entries show whether the two agree. Most tests pick a
// stack with glMatrixMode, change it, and check errors and elements. Expected numbers are mostly
// exact in binary, which lets the checks use plain equality instead of a tolerance.
class MatrixStacks : public geometry_test::GeometryTest {
 protected:
  // The combined matrix must equal modelview followed by projection.
  void expectCombinedIsProduct() {
    MatrixRecord expected{};
    __glMultMatrix(&expected, &modelView()->matrix, &projection()->matrix);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(modelView()->combined.m[i], expected.m[i]) << i;
  }
};

struct DepthCase {
  GLenum mode;
  int depth;
};

TEST_F(MatrixStacks, OverflowAndUnderflowAtTheDocumentedDepths) {
  const DepthCase cases[] = {{GL_MODELVIEW, 32}, {GL_PROJECTION, 2}, {GL_TEXTURE, 10}};
  for (const DepthCase& c : cases) {
    glMatrixMode(c.mode);
    // Starts at 1 because the base level already fills one place: a depth of 2 allows a single
    // push.
    for (int i = 1; i < c.depth; ++i) {
      glPushMatrix();
      ASSERT_EQ(takeError(), static_cast<GLenum>(GL_NO_ERROR)) << c.mode << " push " << i;
    }
    glTranslatef(5, 0, 0);
    glPushMatrix();
    EXPECT_EQ(takeError(), static_cast<GLenum>(GL_STACK_OVERFLOW)) << c.mode;
    // These depth - 1 pops reach the base only if the refused push added no level; otherwise the
    // extra pop below would succeed and report no underflow.
    for (int i = 1; i < c.depth; ++i) glPopMatrix();
    EXPECT_EQ(takeError(), static_cast<GLenum>(GL_NO_ERROR)) << c.mode;
    glPopMatrix();
    EXPECT_EQ(takeError(), static_cast<GLenum>(GL_STACK_UNDERFLOW)) << c.mode;
  }
  // The refused pops must not have moved below the first element of any stack.
  EXPECT_EQ(modelView(), ctx->matrixStacks.modelViewStack);
  EXPECT_EQ(projection(), ctx->matrixStacks.projectionStack);
  EXPECT_EQ(texture(), ctx->matrixStacks.textureStack);
}

TEST_F(MatrixStacks, UnderflowLeavesTheMatrixInPlace) {
  glTranslatef(1, 2, 3);
  glPopMatrix();
  EXPECT_EQ(takeError(), static_cast<GLenum>(GL_STACK_UNDERFLOW));
  EXPECT_EQ(modelView()->matrix.m[12], 1.0f);
  EXPECT_EQ(modelView()->matrix.m[14], 3.0f);
}

TEST_F(MatrixStacks, APushedLevelIsACompleteUsableCopy) {
  const DepthCase cases[] = {{GL_MODELVIEW, 32}, {GL_PROJECTION, 2}, {GL_TEXTURE, 10}};
  for (const DepthCase& c : cases) {
    glMatrixMode(c.mode);
    glTranslatef(1, 2, 3);
    glPushMatrix();
    MatrixStackEntry* top = c.mode == GL_MODELVIEW ? modelView() : c.mode == GL_PROJECTION ? projection() : texture();
    // The fresh level transforms at once, and an operation on it keeps working.
    const float p[3] = {1, 1, 1};
    float out[4] = {};
    ASSERT_NE(top->matrix.xform3, nullptr) << c.mode;
    top->matrix.xform3(out, p, &top->matrix);
    EXPECT_EQ(out[0], 2.0f) << c.mode;
    EXPECT_EQ(out[2], 4.0f) << c.mode;
    // The scale applies to the point before the translation does: (1, 1, 1) becomes (2, 2, 2),
    // then (3, 4, 5). It works in place, so the pointer taken after the push stays current.
    glScalef(2, 2, 2);
    top->matrix.xform3(out, p, &top->matrix);
    EXPECT_EQ(out[0], 3.0f) << c.mode;
    EXPECT_EQ(out[1], 4.0f) << c.mode;
    glPopMatrix();
    glLoadIdentity();
  }
  glMatrixMode(GL_MODELVIEW);
  glTranslatef(1, 0, 0);
  glPushMatrix();
  const MatrixStackEntry* e = modelView();
  ASSERT_NE(e->combined.xform4, nullptr);
  ASSERT_NE(e->inverseTranspose.xform3, nullptr);
  EXPECT_EQ(ctx->error, static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(MatrixStacks, ProjectionPushLoadPopRestoresTheCombinedMatrix) {
  glMatrixMode(GL_PROJECTION);
  // A width of 4 gives an x scale of 2 / 4 = 0.5, which later turns the modelview translation of 1
  // into 0.5.
  glOrtho(-2, 2, -2, 2, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glTranslatef(1, 0, 0);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // With an identity projection on top, the combined matrix shows the modelview translation alone,
  // although projection is the selected mode.
  EXPECT_EQ(modelView()->combined.m[12], 1.0f);
  glPopMatrix();
  expectCombinedIsProduct();
  EXPECT_EQ(modelView()->combined.m[12], 0.5f);
}

TEST_F(MatrixStacks, ModelViewPopTakesTheCurrentProjection) {
  glTranslatef(0, 4, 0);
  glPushMatrix();
  glMatrixMode(GL_PROJECTION);
  glScalef(0.5f, 0.5f, 0.5f);
  glMatrixMode(GL_MODELVIEW);
  // The uncovered entry was saved before the projection was scaled, so its combined matrix has to
  // be brought up to date: 4 x 0.5 = 2.
  glPopMatrix();
  expectCombinedIsProduct();
  EXPECT_EQ(modelView()->combined.m[13], 2.0f);
  EXPECT_EQ(modelView()->projectionSerial, projection()->projectionSerial);
}

TEST_F(MatrixStacks, SerialWrapRenumbers) {
  // Puts the counter at its largest value, so the next projection change wraps it. Afterwards both
  // current entries must hold the same new serial, with the counter ahead of them.
  ctx->matrixStacks.projectionSerial = 0xFFFFFFFFu;
  glMatrixMode(GL_PROJECTION);
  glScalef(2, 2, 2);
  EXPECT_EQ(ctx->matrixStacks.projectionSerial, 3u);
  EXPECT_EQ(projection()->projectionSerial, 1u);
  EXPECT_EQ(modelView()->projectionSerial, 1u);
  expectCombinedIsProduct();
}

TEST_F(MatrixStacks, OrthoOntoTheViewportKeepsItsType) {
  glViewport(0, 0, 64, 48);
  glMatrixMode(GL_PROJECTION);
  glOrtho(0, 64, 0, 48, -1, 1);
  EXPECT_EQ(modelView()->combined.type, MT_VIEWPORT_ORTHO);
  EXPECT_EQ(modelView()->combined.viewportWidth, 64);
  EXPECT_EQ(modelView()->combined.viewportHeight, 48);
  // glOrtho multiplies onto the current matrix, so the first projection has to be cleared before
  // trying another depth range.
  glLoadIdentity();
  // The x and y bounds still match the viewport; only the depth range differs, and that alone
  // loses the special type.
  glOrtho(0, 64, 0, 48, 1, 2);
  EXPECT_EQ(modelView()->combined.type, MT_SCALE_TRANSLATE);
}

TEST_F(MatrixStacks, FrustumAndOrthoErrors) {
  glFrustum(-1, 1, -1, 1, 0, 10);
  EXPECT_EQ(takeError(), static_cast<GLenum>(GL_INVALID_VALUE));
  glFrustum(-1, 1, -1, 1, 1, -1);
  EXPECT_EQ(takeError(), static_cast<GLenum>(GL_INVALID_VALUE));
  glFrustum(0, 1e-50, -1, 1, 1, 2);  // zero width in single precision
  EXPECT_EQ(takeError(), static_cast<GLenum>(GL_INVALID_VALUE));
  glOrtho(1, 1, 0, 1, 0, 1);
  EXPECT_EQ(takeError(), static_cast<GLenum>(GL_INVALID_VALUE));
  glOrtho(0, 1, 0, 1, 3, 3);
  EXPECT_EQ(takeError(), static_cast<GLenum>(GL_INVALID_VALUE));
  // All the refused calls ran in modelview mode, and none may have touched the matrix.
  EXPECT_EQ(modelView()->matrix.type, MT_IDENTITY);
  glMatrixMode(GL_TEXTURE + 1);
  EXPECT_EQ(takeError(), static_cast<GLenum>(GL_INVALID_ENUM));
  EXPECT_EQ(ctx->transformMode.matrixMode, static_cast<GLenum>(GL_MODELVIEW));
}

TEST_F(MatrixStacks, FrustumElements) {
  glMatrixMode(GL_PROJECTION);
  // Width and height are 4 and the depth is 4: m[0] = 2 x 1 / 4, m[8] = (3 - 1) / 4, m[10] = -(5 +
  // 1) / 4 and m[14] = -2 x 5 x 1 / 4.
  glFrustum(-1, 3, -2, 2, 1, 5);
  const float* m = projection()->matrix.m;
  EXPECT_EQ(m[0], 0.5f);
  EXPECT_EQ(m[5], 0.5f);
  EXPECT_EQ(m[8], 0.5f);
  EXPECT_EQ(m[9], 0.0f);
  EXPECT_EQ(m[10], -1.5f);
  EXPECT_EQ(m[11], -1.0f);
  EXPECT_EQ(m[14], -2.5f);
  EXPECT_EQ(m[15], 0.0f);
  EXPECT_EQ(modelView()->combined.type, MT_GENERAL);
}

TEST_F(MatrixStacks, CommandsInsideBeginAreRefused) {
  glBegin(GL_POINTS);
  glTranslatef(1, 0, 0);
  EXPECT_EQ(takeError(), static_cast<GLenum>(GL_INVALID_OPERATION));
  glPushMatrix();
  EXPECT_EQ(takeError(), static_cast<GLenum>(GL_INVALID_OPERATION));
  glMatrixMode(GL_PROJECTION);
  EXPECT_EQ(takeError(), static_cast<GLenum>(GL_INVALID_OPERATION));
  glEnd();
  EXPECT_EQ(modelView()->matrix.m[12], 0.0f);
  EXPECT_EQ(modelView(), ctx->matrixStacks.modelViewStack);
}

TEST_F(MatrixStacks, MatrixOperationsDoNotMakeValidationPending) {
  glBegin(GL_POINTS);  // runs the pending validation
  glEnd();
  // Cleared so that a bit raised by any of the matrix calls below would show.
  ctx->dirtyGeneral = 0;
  const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  glRotatef(10, 1, 1, 0);
  glScalef(2, 2, 2);
  glTranslatef(1, 1, 1);
  glLoadMatrixf(m);
  glMultMatrixf(m);
  EXPECT_EQ(__glBeginMode, kBeginOutside);
  EXPECT_EQ(ctx->dirtyGeneral, 0u);
  // Selecting the mode already in force still makes validation pending, unlike the matrix
  // operations above.
  glMatrixMode(GL_MODELVIEW);
  EXPECT_EQ(__glBeginMode, kBeginValidate);
  EXPECT_EQ(ctx->dirtyGeneral, 1u);
}

TEST_F(MatrixStacks, LoadAndMultiplyReadBackExactly) {
  const double d[16] = {1.1, 2.2, 3.3, 0.4, 5.5, 6.6, 7.7, 0.8, 9.9, 1.0, 1.1, 1.2, 1.3, 1.4, 1.5, 1.6};
  glMatrixMode(GL_TEXTURE);
  glLoadMatrixd(d);
  // Most of these doubles have no exact float form, so each is compared with its own rounding to
  // float.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(texture()->matrix.m[i], static_cast<float>(d[i]));
  EXPECT_EQ(texture()->matrix.type, MT_GENERAL);
  glMatrixMode(GL_MODELVIEW);
  const float f[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1};
  glLoadMatrixf(f);
  glMultMatrixf(f);
  const float* m = modelView()->matrix.m;
  EXPECT_EQ(m[0], 4.0f);
  EXPECT_EQ(m[12], 3.0f);  // 2 x 1 + 1
  EXPECT_EQ(m[14], 9.0f);
  expectCombinedIsProduct();
}

TEST_F(MatrixStacks, ClipPlaneIsStoredInEyeSpace) {
  glTranslatef(0, 0, -5);
  const double plane[4] = {0, 0, 1, 0};  // z >= 0 in object space
  glClipPlane(GL_CLIP_PLANE0 + 2, plane);
  const float* e = ctx->transformMode.eyeClipPlanes[2];
  // Object z = eye z + 5: the eye plane is z + 5 >= 0.
  EXPECT_EQ(e[0], 0.0f);
  EXPECT_EQ(e[2], 1.0f);
  EXPECT_EQ(e[3], 5.0f);
  // Planes 0 to 5 are accepted; this index and the one below plane 0 are the nearest values
  // outside.
  glClipPlane(GL_CLIP_PLANE0 + 6, plane);
  EXPECT_EQ(takeError(), static_cast<GLenum>(GL_INVALID_ENUM));
  glClipPlane(GL_CLIP_PLANE0 - 1, plane);
  EXPECT_EQ(takeError(), static_cast<GLenum>(GL_INVALID_ENUM));
}

TEST_F(MatrixStacks, CullEyeDirectionGoesBackThroughTheInverse) {
  // A modelview that scales x by 2 and y by 4: the inverse and the transpose
  // differ, so only the inverse gives the object-space direction.
  ctx->cullVertex.eyePosition[0] = 2.0f;
  ctx->cullVertex.eyePosition[1] = 4.0f;
  ctx->cullVertex.eyePosition[2] = 0.0f;
  // A w of 0 marks a direction, which translation does not affect. Undoing the scale gives (2 / 2,
  // 4 / 4) = (1, 1).
  ctx->cullVertex.eyePosition[3] = 0.0f;
  glScalef(2, 4, 1);
  MatrixStackEntry* e = modelView();
  ctx->matrixProcs.computeInverse(ctx, e);
  const float* o = ctx->matrixStacks.objectEyePosition;
  EXPECT_EQ(o[0], 1.0f);
  EXPECT_EQ(o[1], 1.0f);
  EXPECT_EQ(o[3], 0.0f);
  // A position takes the translation back out.
  ctx->cullVertex.eyePosition[3] = 1.0f;
  // The translation comes before the scale, so the object origin lands at eye (2, 4), exactly the
  // eye position. Going back through the inverse therefore gives (0, 0).
  glTranslatef(1, 1, 0);
  ctx->matrixProcs.computeInverse(ctx, e);
  EXPECT_EQ(o[0], 0.0f);
  EXPECT_EQ(o[1], 0.0f);
}

}  // namespace
