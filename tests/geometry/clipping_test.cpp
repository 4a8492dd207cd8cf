// The polygon and line clippers and the clip interpolators, on records made
// by hand, with recorders in the renderers' place.
#include "tests/geometry/immediate_rig.h"

namespace immediate_test {
namespace {

using V_t = std::vector<int>;

class Clipping : public ImmediateTest {
 protected:
  void SetUp() override {
    ImmediateTest::SetUp();
    record();
    for (VertexRecord& v : records) {
      v = VertexRecord{};
      v.color = v.front;
      v.complete = reinterpret_cast<VertexCompleteProc>(__glNop);
    }
  }
  // A record at clip (x, y, z, w) with its clip code, as glVertex4f leaves it.
  VertexRecord* at(int i, float x, float y, float z = 0.0f, float w = 1.0f) {
    VertexRecord* v = &records[i];
    v->clip[0] = x, v->clip[1] = y, v->clip[2] = z, v->clip[3] = w;
    v->obj[0] = static_cast<float>(i) / 32.0f;
    v->has = 0;
    v->clipCode = __glClipCodeProject(ctx, v);
    v->edgeFlag = 1;
    return v;
  }
  uint32_t orOf(std::initializer_list<VertexRecord*> vs) {
    uint32_t o = 0;
    for (VertexRecord* v : vs) o |= v->clipCode;
    return o;
  }
  void clip(std::vector<VertexRecord*> vs) {
    uint32_t o = 0;
    for (VertexRecord* v : vs) o |= v->clipCode;
    __glClipPolygon(ctx, vs.data(), static_cast<int32_t>(vs.size()), o);
  }
  VertexRecord records[8];
};

TEST_F(Clipping, OneVertexBeyondRightBecomesTwoTrianglesWithTheOwnEdgesOnly) {
  VertexRecord* a = at(0, -0.5f, -0.5f);
  VertexRecord* b = at(1, 3.0f, 0.0f);
  VertexRecord* c = at(2, -0.5f, 0.5f);
  ASSERT_EQ(b->clipCode, CLIP_RIGHT);
  clip({a, b, c});
  const auto& t = recording().triangles;
  ASSERT_EQ(t.size(), 2u);
  // a, new (a-b), new (b-c), c: the fan's diagonal a-(b-c) is flagged off in
  // both triangles; the new edge along x = w is a real edge.
  EXPECT_EQ(flags(t[0]), (V_t{1, 1, 0}));
  EXPECT_EQ(flags(t[1]), (V_t{0, 1, 1}));
  EXPECT_EQ(t[0][1].clipCode, CLIP_GENERATED);
  EXPECT_EQ(t[0][1].clip[0], t[0][1].clip[3]);  // on the plane
  // Projected into the viewport: x at its right edge, not beyond.
  const float* vt = ctx->viewportState.viewportTransform;
  EXPECT_LE(t[0][1].window[0], vt[1] + vt[0]);
  EXPECT_LE(t[1][1].window[0], vt[1] + vt[0]);
  // Flags were restored after each call.
  EXPECT_EQ(a->edgeFlag, 1);
  EXPECT_EQ(c->edgeFlag, 1);
}

TEST_F(Clipping, TwoVerticesBeyondOnePlaneLeaveOneTriangle) {
  VertexRecord* a = at(0, 0.0f, -2.0f);
  VertexRecord* b = at(1, 0.5f, -3.0f);
  VertexRecord* c = at(2, 0.0f, 0.5f);
  clip({a, b, c});
  const auto& t = recording().triangles;
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(flags(t[0]), (V_t{1, 1, 1}));
  for (const Seen& s : t[0]) EXPECT_GE(s.clip[1], -s.clip[3]);
}

TEST_F(Clipping, NothingToClipFansOutWithoutProjectingAgain) {
  // Only the culled bit: the OR masked with 0xFFF is 0, so the records keep
  // the window coordinates they have (no division by w, no clamping).
  VertexRecord* v[4];
  for (int i = 0; i < 4; ++i) {
    v[i] = at(i, 0.1f * i, 0.2f, 0.0f, 4.0f);
    v[i]->clipCode = CLIP_CULLED;
    v[i]->window[0] = 1000.0f + i;
  }
  __glClipPolygon(ctx, v, 4, CLIP_CULLED);
  const auto& t = recording().triangles;
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0][0].window[0], 1000.0f);
  EXPECT_EQ(t[1][2].window[0], 1003.0f);
}

TEST_F(Clipping, TextureCoordinatesAreDividedByWExactlyOnce) {
  // a is inside but carries the culled bit; its s, t, q were divided by its
  // w = 2 already. b lies beyond x = w and was left undivided.
  VertexRecord* a = at(0, 0.0f, 0.0f, 0.0f, 2.0f);
  a->clipCode |= CLIP_CULLED;
  a->has = HAS_TEX_DIVIDED | HAS_CLIP;
  const float aTex[4] = {4.0f / 2, 8.0f / 2, 5.0f, 1.0f / 2};
  std::copy(aTex, aTex + 4, a->texture);
  VertexRecord* b = at(1, 6.0f, 0.0f, 0.0f, 2.0f);
  b->has = HAS_TEX_DIVIDED | HAS_CLIP;  // to be divided when projected
  const float bTex[4] = {12.0f, 16.0f, 5.0f, 1.0f};
  std::copy(bTex, bTex + 4, b->texture);
  VertexRecord* c = at(2, 0.0f, 1.0f, 0.0f, 2.0f);
  c->has = HAS_TEX_DIVIDED | HAS_CLIP;
  c->texture[0] = 2.0f, c->texture[1] = 4.0f, c->texture[3] = 0.5f;
  ctx->assembly.polygonClipInterp = __glClipInterpProcs[12];  // colour and texture
  clip({a, b, c});
  const auto& t = recording().triangles;
  ASSERT_FALSE(t.empty());
  const Seen& first = t[0][0];
  ASSERT_EQ(first.record, a);
  EXPECT_EQ(first.texture[0], 2.0f);  // not divided a second time
  EXPECT_EQ(first.texture[3], 0.5f);
  // The new vertex on a-b at x = w: undivided a (4, 8, 5, 1) and b (12, 16,
  // 5, 1) meet a third of the way from a, then the division by w = 2.
  const Seen& made = t[0][1];
  ASSERT_EQ(made.clipCode, CLIP_GENERATED);
  EXPECT_NE(made.has & HAS_TEX_DIVIDED, 0u);  // kept as completion set it
  EXPECT_FLOAT_EQ(made.texture[0], (4.0f + 8.0f / 3) / 2);
  EXPECT_FLOAT_EQ(made.texture[1], (8.0f + 8.0f / 3) / 2);
  EXPECT_FLOAT_EQ(made.texture[2], 5.0f);  // r is never divided
  EXPECT_FLOAT_EQ(made.texture[3], 1.0f / 2);
}

TEST_F(Clipping, UserPlaneIsClippedInEyeSpaceFirst) {
  const GLdouble plane[4] = {1.0, 0.0, 0.0, 0.0};  // keeps eye x >= 0
  glClipPlane(GL_CLIP_PLANE0, plane);
  glEnable(GL_CLIP_PLANE0);
  record();
  glBegin(GL_TRIANGLES);
  glVertex2f(-0.5f, -0.5f);
  glVertex2f(0.5f, -0.5f);
  glVertex2f(0.5f, 0.5f);
  glEnd();
  const auto& t = recording().triangles;
  ASSERT_EQ(t.size(), 2u);
  for (const auto& tri : t) {
    for (const Seen& s : tri) EXPECT_GE(s.clip[0], 0.0f);
  }
  glDisable(GL_CLIP_PLANE0);
}

TEST_F(Clipping, APolygonCrossingOnePlaneThreeTimesIsDropped) {
  // A non-convex outline whose boundary crosses x = w four times.
  std::vector<VertexRecord*> v = {at(0, 0.0f, -0.8f), at(1, 2.0f, -0.6f), at(2, 0.5f, -0.2f),
                                  at(3, 2.0f, 0.2f), at(4, 0.0f, 0.8f)};
  clip(v);
  EXPECT_TRUE(recording().triangles.empty());
}

TEST_F(Clipping, EveryScratchRecordComesFromTheContextsScratch) {
  // Twelve planes crossed: six user planes and the frustum's six.
  for (int i = 0; i < 6; ++i) {
    const GLdouble plane[4] = {i % 2 ? -1.0 : 1.0, 0.0, 0.0, 1.5};
    glClipPlane(GL_CLIP_PLANE0 + i, plane);
    glEnable(GL_CLIP_PLANE0 + i);
  }
  record();
  glBegin(GL_POLYGON);
  glVertex4f(-8.0f, -8.0f, -8.0f, 1.0f);
  glVertex4f(8.0f, -8.0f, 0.0f, 1.0f);
  glVertex4f(8.0f, 8.0f, 8.0f, 1.0f);
  glVertex4f(-8.0f, 8.0f, 0.0f, 1.0f);
  glEnd();
  const VertexRecord* first = ctx->matrixStacks.clipScratchVertices;
  const VertexRecord* end = first + 2 * ctx->limits.clipPlanes + kClipScratchExtra;
  ASSERT_FALSE(recording().triangles.empty());
  for (const auto& tri : recording().triangles) {
    for (const Seen& s : tri) {
      if (s.clipCode == CLIP_GENERATED) {
        EXPECT_TRUE(s.record >= first && s.record < end);
      }
    }
  }
  for (int i = 0; i < 6; ++i) glDisable(GL_CLIP_PLANE0 + i);
}

TEST_F(Clipping, LineEndBeyondFarIsCutToThePlaneAndKeepsItsFlatColour) {
  glShadeModel(GL_FLAT);
  record();
  VertexRecord* a = at(0, 0.0f, 0.0f, 0.0f);
  VertexRecord* b = at(1, 0.0f, 0.0f, 3.0f);
  b->front[0] = 7.0f;
  ctx->assembly.lineClipInterp = __glClipInterpProcs[2];
  ctx->primitives.lineProc = [](RenderContext*, VertexRecord* p, VertexRecord* q) {
    recording().lines.push_back({seen(p), seen(q)});
    // The flat colour is the one of b as given, read through color.
    recording().provokingAtCall.push_back(reinterpret_cast<const VertexRecord*>(q->color));
  };
  ctx->assembly.lineClipProc(ctx, a, b);
  ASSERT_EQ(recording().lines.size(), 1u);
  EXPECT_EQ(recording().lines[0][1].clip[2], recording().lines[0][1].clip[3]);
  EXPECT_EQ(reinterpret_cast<const float*>(recording().provokingAtCall[0]), b->front);

  recording().clear();
  VertexRecord* c = at(2, 3.0f, 0.0f);
  VertexRecord* d = at(3, 4.0f, 0.0f);
  ctx->assembly.lineClipProc(ctx, c, d);  // both beyond one plane
  EXPECT_TRUE(recording().lines.empty());
}

TEST(ClipInterpolators, EachFormTouchesExactlyItsAttributes) {
  VertexRecord a{}, b{};
  for (int i = 0; i < 4; ++i) {
    a.clip[i] = 2.0f, b.clip[i] = 1.0f;
    a.front[i] = 10.0f, b.front[i] = 20.0f;
    a.back[i] = 30.0f, b.back[i] = 40.0f;
    a.texture[i] = 4.0f, b.texture[i] = 8.0f;
    a.eye[i] = 6.0f, b.eye[i] = 2.0f;
  }
  a.clipCode = CLIP_RIGHT;
  a.fog = 1.0f, b.fog = 3.0f;
  for (int index = 0; index < 20; ++index) {
    SCOPED_TRACE(index);
    VertexRecord out{};
    out.front[1] = out.back[0] = out.back[1] = out.texture[0] = out.fog = out.eye[2] = -1.0f;
    __glClipInterpProcs[index](&out, &a, &b, 0.5f);
    const int color = index % 5;
    const bool fog = (index / 5) % 2 == 1;
    const bool texture = index >= 10;
    EXPECT_EQ(out.clip[3], 1.5f);
    EXPECT_EQ(out.invW, 1.0f / 1.5f);
    EXPECT_EQ(out.clipCode, CLIP_GENERATED);
    EXPECT_EQ(out.front[1], color == 2 || color == 4 ? 15.0f : -1.0f);
    EXPECT_EQ(out.front[0], color != 0 ? 15.0f : 0.0f);
    EXPECT_EQ(out.back[0], color >= 3 ? 35.0f : -1.0f);
    EXPECT_EQ(out.back[1], color == 4 ? 35.0f : -1.0f);
    // Without HAS_FOG on a, the eye z is blended in place of the fog value.
    EXPECT_EQ(out.eye[2], fog ? 4.0f : -1.0f);
    EXPECT_EQ(out.fog, -1.0f);
    EXPECT_EQ(out.texture[0], texture ? 6.0f : -1.0f);
    EXPECT_EQ(out.has, 0u);
    EXPECT_EQ(out.edgeFlag, 0);
  }
}

TEST_F(Clipping, PickerChoosesTheInterpolatorsFromTheState) {
  glShadeModel(GL_SMOOTH);
  glEnable(GL_LIGHTING);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
  record();
  EXPECT_EQ(ctx->assembly.polygonClipInterp, __glClipInterpProcs[4]);
  EXPECT_EQ(ctx->assembly.lineClipInterp, __glClipInterpProcs[2]);
  glShadeModel(GL_FLAT);
  record();
  EXPECT_EQ(ctx->assembly.polygonClipInterp, __glClipInterpProcs[0]);
  EXPECT_EQ(ctx->assembly.lineClipProc, __glClipCheckLineFlat);
  glDisable(GL_LIGHTING);
  glShadeModel(GL_SMOOTH);
  glEnable(GL_FOG);
  glHint(GL_FOG_HINT, GL_NICEST);  // fog per fragment
  record();
  EXPECT_EQ(ctx->assembly.polygonClipInterp, __glClipInterpProcs[7]);
  EXPECT_EQ(ctx->assembly.lineClipProc, __glClipCheckLine);
  glDisable(GL_FOG);
}

}  // namespace
}  // namespace immediate_test
