// The per-vertex attribute commands, the colour conversions and glRect's
// checks.
#include <bit>

#include "tests/geometry/immediate_rig.h"

namespace immediate_test {
namespace {

// Comparing bit patterns tells -0 from +0 and lets a test count the distance between two floats in
// units of the last place.
uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }
constexpr float kByteReciprocal = std::bit_cast<float>(0x3B808081u);
constexpr float kShortReciprocal = std::bit_cast<float>(0x37800080u);
// This sits five units in the last place above 2^-32, which is why full-scale int colours land
// five units past 1.0 below.
constexpr float kIntReciprocal = std::bit_cast<float>(0x2F800005u);

using VertexCommands = ImmediateTest;

TEST_F(VertexCommands, ColorConversionsFollowTheNormalisedTable) {
  glColor3ub(255, 0, 128);
  // The pointer aims into the context, so each later read of c sees the result of the latest
  // colour command.
  const float* c = ctx->current.currentColor;
  EXPECT_EQ(c[0], 1.0f);
  EXPECT_EQ(c[1], 0.0f);
  EXPECT_EQ(c[2], 128.0f * kByteReciprocal);
  EXPECT_EQ(c[3], 1.0f);

  // Signed bytes convert as (2c + 1) / 255: -128 gives -255 / 255 = -1, 127 gives 255 / 255 = 1,
  // and 0 gives 1 / 255 rather than 0.
  glColor4b(-128, 127, 0, 0);
  EXPECT_EQ(c[0], -1.0f);
  EXPECT_EQ(c[1], 1.0f);
  EXPECT_EQ(c[2], 0.0039215689f);
  EXPECT_EQ(c[3], 0.0039215689f);

  // With (2c + 1), the largest and smallest ints become 4294967295 and -4294967295. Their products
  // are not clamped, so both overshoot a magnitude of 1.0.
  glColor3i(2147483647, 0, -2147483647 - 1);
  EXPECT_EQ(bits(c[0]), bits(1.0f) + 5);
  EXPECT_EQ(c[1], kIntReciprocal);
  EXPECT_EQ(bits(c[2]), bits(-1.0f) + 5);  // five units above -1.0's magnitude
  EXPECT_EQ(c[3], 1.0f);

  glColor4us(65535, 0, 1, 32768);
  EXPECT_EQ(c[0], 65535.0f * kShortReciprocal);
  EXPECT_EQ(c[2], kShortReciprocal);
  glColor3s(-32768, 32767, 0);
  // The signed short rule is the same: 2 x -32768 + 1 = -65535 and 2 x 32767 + 1 = 65535.
  EXPECT_EQ(c[0], -65535.0f * kShortReciprocal);
  EXPECT_EQ(c[1], 65535.0f * kShortReciprocal);
  glColor4ui(0xFFFFFFFFu, 0, 0, 0);
  // A float cannot hold 4294967295, so the expected product is formed in long double and rounded
  // once at the end.
  EXPECT_EQ(c[0], static_cast<float>(4294967295.0L * static_cast<long double>(kIntReciprocal)));
  glColor3d(0.1, 2.5, -3.0);
  EXPECT_EQ(c[0], 0.1f);
  EXPECT_EQ(c[1], 2.5f);  // stored unclamped
  EXPECT_EQ(c[2], -3.0f);
}

TEST_F(VertexCommands, ColorScalesTheCurrentColorForVertices) {
  glBegin(GL_POINTS);  // validates: the scaling procedure is chosen
  glEnd();
  glColor4f(0.5f, 2.0f, -1.0f, 1.0f);
  const float* s = ctx->current.scaledColor;
  EXPECT_EQ(s[0], 0.5f * ctx->colorScales[0]);
  // The scaled copy is clamped first: 2.0 becomes 1.0, leaving the scale itself, and -1.0 becomes
  // 0.
  EXPECT_EQ(s[1], ctx->colorScales[1]);
  EXPECT_EQ(s[2], 0.0f);
  EXPECT_EQ(s[3], ctx->colorScales[3]);
}

TEST_F(VertexCommands, NormalTexCoordIndexAndEdgeFlagStoreCurrentValues) {
  // Normals use the signed colour rule, so a zero component is stored as 1 / 255 and 127 as 255 /
  // 255.
  glNormal3b(0, 0, 127);
  const float* n = ctx->current.currentNormal;
  EXPECT_EQ(n[0], kByteReciprocal);
  EXPECT_EQ(n[1], kByteReciprocal);
  EXPECT_EQ(n[2], 255.0f * kByteReciprocal);
  // Here 2 x -1 + 1 = -1 and 2 x 1 + 1 = 3 are the multiples of the reciprocal.
  glNormal3s(-1, 0, 1);
  EXPECT_EQ(n[0], -kShortReciprocal);
  EXPECT_EQ(n[2], 3.0f * kShortReciprocal);
  glNormal3d(0.25, -2.0, 3.0);
  EXPECT_EQ(n[1], -2.0f);

  // Integer texture coordinates keep their value without normalisation, and the missing third and
  // fourth components become 0 and 1.
  glTexCoord2i(3, 4);
  const float* t = ctx->current.currentTexCoord;
  EXPECT_EQ(t[0], 3.0f);
  EXPECT_EQ(t[1], 4.0f);
  EXPECT_EQ(t[2], 0.0f);
  EXPECT_EQ(t[3], 1.0f);
  // The one-coordinate form also resets the second component, so the 4 stored above must not
  // survive.
  glTexCoord1s(-7);
  EXPECT_EQ(t[0], -7.0f);
  EXPECT_EQ(t[1], 0.0f);
  const GLdouble st[4] = {0.5, 1.5, 2.5, 4.0};
  glTexCoord4dv(st);
  EXPECT_EQ(t[3], 4.0f);

  glIndexs(-5);
  EXPECT_EQ(ctx->current.currentIndex, -5.0f);
  glIndexub(200);
  EXPECT_EQ(ctx->current.currentIndex, 200.0f);
  glIndexd(7.25);
  EXPECT_EQ(ctx->current.currentIndex, 7.25f);

  glEdgeFlag(GL_FALSE);
  EXPECT_EQ(ctx->current.currentEdgeFlag, 0);
  const GLboolean on = GL_TRUE;
  glEdgeFlagv(&on);
  EXPECT_EQ(ctx->current.currentEdgeFlag, 1);
}

// Converted forms reach the vector procedure installed in the table in use.
std::vector<std::vector<float>>& spied() {
  // The list lives across tests, so a test clears it before recording.
  static std::vector<std::vector<float>> v;
  return v;
}
// The spies must share the calling convention of the table entries they replace. Each copies as
// many components as its form has, so a recorded length shows which form was reached.
void APIENTRY spy2(const GLfloat* v) { spied().push_back({v[0], v[1]}); }
void APIENTRY spy3(const GLfloat* v) { spied().push_back({v[0], v[1], v[2]}); }
void APIENTRY spy4(const GLfloat* v) { spied().push_back({v[0], v[1], v[2], v[3]}); }

TEST_F(VertexCommands, EveryVertexFormReachesTheInstalledVectorForm) {
  DispatchTable* t = ctx->activeDispatch;
  // The whole table is saved because the spies are written into the live one. It is restored
  // before the assertions, since a failing ASSERT returns early and would leave the spies
  // installed.
  const DispatchTable saved = *t;
  t->glVertex2fv = spy2;
  t->glVertex3fv = spy3;
  t->glVertex4fv = spy4;
  spied().clear();
  glVertex2s(-1, 2);
  // 1e300 is beyond the float range and narrows to infinity.
  glVertex2d(0.1, 1e300);
  // 16777217 is 2^24 + 1, which a float cannot represent; it rounds to 16777216.
  glVertex3i(16777217, -3, 5);
  const GLshort s4[4] = {1, -2, 3, -4};
  glVertex4sv(s4);
  glVertex4d(1, 2, 3, 4);
  *t = saved;
  ASSERT_EQ(spied().size(), 5u);
  EXPECT_EQ(spied()[0], (std::vector<float>{-1.0f, 2.0f}));
  EXPECT_EQ(spied()[1][0], 0.1f);
  EXPECT_TRUE(std::isinf(spied()[1][1]));
  EXPECT_EQ(spied()[2], (std::vector<float>{16777216.0f, -3.0f, 5.0f}));
  EXPECT_EQ(spied()[3], (std::vector<float>{1.0f, -2.0f, 3.0f, -4.0f}));
  EXPECT_EQ(spied()[4], (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
}

TEST_F(VertexCommands, PlainVertexFillsTheNextRecordWithClipCoordinates) {
  record();
  glBegin(GL_TRIANGLES);
  // The slot is noted before the vertex is issued because glVertex advances nextVertex.
  VertexRecord* v = ctx->vertices.nextVertex;
  glVertex3f(0.5f, -2.0f, 0.25f);
  EXPECT_EQ(v->obj[3], 1.0f);
  EXPECT_EQ(v->clip[0], 0.5f);
  EXPECT_EQ(v->clip[1], -2.0f);
  // The clip values equal the object values, so w is 1 and y = -2 lies below -w; x and z are
  // within range and add no bits.
  EXPECT_EQ(v->clipCode, CLIP_BOTTOM);
  EXPECT_NE(v->has & HAS_CLIP, 0u);
  EXPECT_EQ(v->complete, ctx->vertexProcs.completeProc3);
  EXPECT_EQ(ctx->vertices.nextVertex, v + 1);
  glEnd();
  // Outside glBegin/glEnd a vertex is transformed and dropped.
  glVertex2f(0.0f, 0.0f);
  EXPECT_TRUE(recording().triangles.empty());
}

TEST_F(VertexCommands, RectInsideBeginEndIsAnError) {
  record();
  glBegin(GL_TRIANGLES);
  glRectf(0, 0, 1, 1);
  EXPECT_EQ(takeError(), static_cast<GLenum>(GL_INVALID_OPERATION));
  glEnd();
  EXPECT_TRUE(recording().triangles.empty());
}

TEST_F(VertexCommands, RectValidatesThenDrawsAQuadInOrder) {
  glShadeModel(GL_FLAT);  // a state change: glRect must validate first
  // The pending state change shows as kBeginValidate, and the first rectangle must settle it back
  // to kBeginOutside.
  ASSERT_EQ(__glBeginMode, kBeginValidate);
  glRectf(0.0f, 0.0f, 0.5f, 0.25f);
  EXPECT_EQ(__glBeginMode, kBeginOutside);
  record();
  glRecti(0, 0, 1, 1);
  ASSERT_EQ(recording().triangles.size(), 2u);
  // (d, a, b) and (d, b, c) of the quad (0,0), (1,0), (1,1), (0,1).
  const auto& t0 = recording().triangles[0];
  // The first triangle is (0,1), (0,0), (1,0), and the second ends at (1,1). The order matters
  // because the vertex sequence fixes the facing.
  EXPECT_EQ(t0[0].obj[0], 0.0f);
  EXPECT_EQ(t0[0].obj[1], 1.0f);
  EXPECT_EQ(t0[1].obj[0], 0.0f);
  EXPECT_EQ(t0[1].obj[1], 0.0f);
  EXPECT_EQ(t0[2].obj[0], 1.0f);
  EXPECT_EQ(t0[2].obj[1], 0.0f);
  const auto& t1 = recording().triangles[1];
  EXPECT_EQ(t1[2].obj[0], 1.0f);
  EXPECT_EQ(t1[2].obj[1], 1.0f);
}

TEST_F(VertexCommands, ColorHelpersScaleClampAndUnscale) {
  float scaled[4], out[4];
  const float unit[4] = {0.5f, -0.25f, 2.0f, std::nanf("")};
  // The plain scale keeps out-of-range input, so -0.25 stays negative; the clamping forms below
  // limit the same array.
  __glColorScaleFloat(ctx, scaled, unit);
  EXPECT_EQ(scaled[0], 0.5f * ctx->colorScales[0]);
  EXPECT_EQ(scaled[1], -0.25f * ctx->colorScales[1]);
  __glColorScaleClampFloat(ctx, out, unit);
  EXPECT_EQ(out[1], 0.0f);
  EXPECT_EQ(out[2], ctx->colorScales[2]);
  EXPECT_EQ(out[3], 0.0f);  // NaN gives 0, not NaN
  __glColorClampUnit(ctx, out, unit);
  EXPECT_EQ(out[0], 0.5f);
  EXPECT_EQ(out[2], 1.0f);
  const float negativeZero[4] = {-0.0f, ctx->colorScales[1] * 2, 1.0f, -1.0f};
  __glColorClampScaled(ctx, out, negativeZero);
  // Clamping turns -0 into +0, which a float comparison could not show.
  EXPECT_EQ(bits(out[0]), 0u);
  EXPECT_EQ(out[1], ctx->colorScales[1]);
  EXPECT_EQ(out[3], 0.0f);

  const GLint ints[4] = {2147483647, -2147483647 - 1, 0, 1073741823};
  __glColorFromIntClampUnit(ctx, out, ints);
  // The converted maximum is just above 1.0 and the minimum just below -1.0, so clamping gives
  // exactly 1 and 0.
  EXPECT_EQ(out[0], 1.0f);
  EXPECT_EQ(out[1], 0.0f);
  EXPECT_EQ(out[2], kIntReciprocal);
  __glColorFromIntScale(ctx, out, ints);
  EXPECT_EQ(out[2], kIntReciprocal * ctx->colorScales[2]);
  __glColorFromIntScaleClamp(ctx, out, ints);
  // Clamping applies here too: without it the result could exceed the colour scale by the
  // five-unit overshoot.
  EXPECT_EQ(out[0], ctx->colorScales[0]);

  const float full[4] = {ctx->colorScales[0], 0.0f, ctx->colorScales[2] * 0.5f, ctx->colorScales[3] * 4.0f};
  __glColorUnscaleFloat(ctx, out, full);
  EXPECT_FLOAT_EQ(out[0], 1.0f);
  GLint q[4];
  __glColorUnscaleInt(ctx, q, full);
  EXPECT_EQ(q[0], 2147482496);  // 4294964992 x 0.5, not 2147483647
  EXPECT_EQ(q[1], 0);
  EXPECT_EQ(q[3], INT32_MIN);  // out of range: the indefinite value, no overflow
}

}  // namespace
}  // namespace immediate_test
