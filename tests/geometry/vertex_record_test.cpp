// Vertex records: clip codes and projection, the vertex picker, and the
// completion procedure's exact use of the need mask.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/geometry/geometry_fixture.h"

namespace {

using geometry_test::bitsOf;

class Vertices : public geometry_test::GeometryTest {
 protected:
  // The record starts zeroed, so its has mask claims nothing and a test sees just the bits the
  // call under test adds.
  VertexRecord vertex(float x, float y, float z, float w) {
    VertexRecord v{};
    v.clip[0] = x;
    v.clip[1] = y;
    v.clip[2] = z;
    v.clip[3] = w;
    v.color = v.front;
    return v;
  }
};

struct ClipCase {
  float clip[4];
  uint32_t code;
};

// A coordinate is inside when -w <= c <= w, bounds included. For (0, 3, -3, 2), 3 > 2 sets top and
// -3 < -2 sets near. With w = -1, zero is both above w and below -w, so all six bits are set.
TEST_F(Vertices, ClipCodes) {
  const ClipCase cases[] = {
      {{1, 0, 0, 1}, 0},
      {{-1, -1, -1, 1}, 0},
      {{1.5f, 0, 0, 1}, CLIP_RIGHT},
      {{-2, 0, 0, 1}, CLIP_LEFT},
      {{0, 3, -3, 2}, CLIP_TOP | CLIP_NEAR},
      {{0, -0.5f, 0.75f, 0.5f}, CLIP_FAR},
      {{0, 0, 0, -1}, CLIP_LEFT | CLIP_RIGHT | CLIP_BOTTOM | CLIP_TOP | CLIP_NEAR | CLIP_FAR},
      {{0.5f, 0, 0, -0.0f}, CLIP_RIGHT},  // -0 takes the compare path: 0 is inside
  };
  for (const ClipCase& c : cases) {
    VertexRecord v = vertex(c.clip[0], c.clip[1], c.clip[2], c.clip[3]);
    EXPECT_EQ(__glClipCodeProject(ctx, &v), c.code) << c.clip[0] << " " << c.clip[3];
    // HAS_CLIP is set for rejected vertices as well as for accepted ones.
    EXPECT_TRUE(v.has & HAS_CLIP);
  }
}

TEST_F(Vertices, WindowCoordinatesFollowTheBiasAndHalfRule) {
  // Half sizes are 32 and 24. Clip x 0.5 gives 16 + 6176.5 = 6192.5, and clip y -0.25 gives -6 +
  // 6168.5 = 6162.5.
  glViewport(0, 0, 64, 48);
  const float* t = ctx->viewportState.viewportTransform;
  VertexRecord v = vertex(0.5f, -0.25f, 0.5f, 1.0f);
  ASSERT_EQ(__glClipCodeProject(ctx, &v), 0u);
  EXPECT_EQ(bitsOf(v.invW), 0x3F800000u);
  EXPECT_EQ(v.window[0], 0.5f * 32 + (6144 + 0.5f + 32));
  EXPECT_EQ(v.window[1], -0.25f * 24 + (6144 + 0.5f + 24));
  EXPECT_EQ(v.window[2], 0.5f * t[4] + t[5]);
  // The pixel whose biased index is (X, Y) has its centre at (X + 1, Y + 1):
  // the lower-left corner of the viewport is clip (-1, -1).
  VertexRecord corner = vertex(-2, -2, 0, 2);
  // Here w is 2, so the divide matters: -2 x 0.5 = -1, and -32 + 6176.5 = 6144.5.
  ASSERT_EQ(__glClipCodeProject(ctx, &corner), 0u);
  EXPECT_EQ(corner.invW, 0.5f);
  EXPECT_EQ(corner.window[0], 6144.5f);
  EXPECT_EQ(corner.window[1], 6144.5f);
}

// A two-coordinate vertex has z = 0 and w = 1. The shortcut fits while the combined matrix keeps
// clip w at 1 and sends that plane to one depth within -1 to 1. The choice is checked straight
// after each matrix command, with no validation between.
TEST_F(Vertices, TwoCoordinateShortcutIsPickedForPlanarCombinedMatrices) {
  glMatrixMode(GL_PROJECTION);
  glOrtho(0, 64, 0, 48, -1, 1);
  EXPECT_EQ(ctx->vertexProcs.clipCodeProc2, __glClipCodeProjectNoDivide);
  EXPECT_EQ(ctx->vertexProcs.clipCodeProc3, __glClipCodeProject);
  // The plane now lands at clip z = -2, outside the depth range, so the general procedure is
  // needed.
  glTranslatef(0, 0, 2);
  EXPECT_EQ(ctx->vertexProcs.clipCodeProc2, __glClipCodeProject);
  glLoadIdentity();
  // A depth of exactly -1 is on the near plane, which counts as inside, so the shortcut returns.
  glTranslatef(0, 0, -1);
  EXPECT_EQ(ctx->vertexProcs.clipCodeProc2, __glClipCodeProjectNoDivide);
  glMatrixMode(GL_MODELVIEW);
  // Turning about x makes depth vary with y, so one depth no longer serves the whole plane.
  glRotatef(30, 1, 0, 0);
  EXPECT_EQ(ctx->vertexProcs.clipCodeProc2, __glClipCodeProject);
}

TEST_F(Vertices, NoDivideProjectionAgreesWithTheGeneralOne) {
  glMatrixMode(GL_PROJECTION);
  glOrtho(0, 64, 0, 48, -1, 1);
  const MatrixRecord& c = modelView()->combined;
  const float obj[2] = {13.0f, 7.0f};
  VertexRecord a = vertex(0, 0, 0, 0), b = vertex(0, 0, 0, 0);
  c.xform2(a.clip, obj, &c);
  // Both records start from the same clip coordinates, so a difference in the window values can
  // come only from the projection procedures.
  std::memcpy(b.clip, a.clip, sizeof a.clip);
  ASSERT_EQ(__glClipCodeProjectNoDivide(ctx, &a), 0u);
  ASSERT_EQ(__glClipCodeProject(ctx, &b), 0u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(a.window[i], b.window[i]) << i;
  // The projection maps 64 units onto 64 pixels, so object x passes through with just the 6144.5
  // offset added.
  EXPECT_EQ(a.window[0], 13.0f + 6144.5f);
  EXPECT_EQ(a.window[1], 7.0f + 6144.5f);
}

// Spies for the attribute procedures of other stages.
int fogCalls, texGenCalls, frontCalls, backCalls;
// 0.25 is exact in a float, so its arrival in the fog field can be compared for equality.
float spyFog(RenderContext*, VertexRecord*) {
  ++fogCalls;
  return 0.25f;
}
void spyTexGen(RenderContext*, VertexRecord*) { ++texGenCalls; }
void spyLight(RenderContext*, int face, VertexRecord*) { ++(face == 0 ? frontCalls : backCalls); }

class Completion : public Vertices {
 protected:
  // The base set-up must run first because it provides the context changed here. The counters are
  // globals and would otherwise carry over from an earlier test.
  void SetUp() override {
    Vertices::SetUp();
    fogCalls = texGenCalls = frontCalls = backCalls = 0;
    ctx->vertexAttributeProcs = VertexAttributeProcs{spyFog, spyTexGen};
    ctx->lightVertex = spyLight;
  }
  VertexRecord objectVertex(float x, float y, float z) {
    VertexRecord v = vertex(0, 0, 0, 1);
    v.obj[0] = x;
    v.obj[1] = y;
    v.obj[2] = z;
    v.obj[3] = 1;
    v.normal[2] = 1.0f;
    return v;
  }
};

struct NeedsCase {
  uint32_t needs;
  int fog, texGen, front, back;
};

// Each mask runs on a fresh record. Eye and normal needs call none of the spies, and
// HAS_TEX_DIVIDED beside HAS_FRONT does not start texture generation.
TEST_F(Completion, ComputesExactlyWhatTheMaskAsks) {
  const NeedsCase cases[] = {
      {HAS_FOG, 1, 0, 0, 0},
      {HAS_TEXTURE, 0, 1, 0, 0},
      {HAS_FRONT, 0, 0, 1, 0},
      {HAS_BACK, 0, 0, 0, 1},
      {HAS_FRONT | HAS_BACK | HAS_FOG, 1, 0, 1, 1},
      {HAS_EYE | HAS_NORMAL, 0, 0, 0, 0},
      {HAS_FRONT | HAS_TEX_DIVIDED, 0, 0, 1, 0},
  };
  // The translation takes object (1, 1, 1) to eye (2, 3, 4), which differs from the zeroed field.
  glTranslatef(1, 2, 3);
  for (const NeedsCase& c : cases) {
    fogCalls = texGenCalls = frontCalls = backCalls = 0;
    VertexRecord v = objectVertex(1, 1, 1);
    const VertexRecord before = v;
    __glCompleteVertex3(ctx, &v, c.needs);
    EXPECT_EQ(fogCalls, c.fog) << c.needs;
    EXPECT_EQ(texGenCalls, c.texGen) << c.needs;
    EXPECT_EQ(frontCalls, c.front) << c.needs;
    EXPECT_EQ(backCalls, c.back) << c.needs;
    // The final mask must equal the request: an extra bit would make later stages trust a field
    // that was not computed.
    EXPECT_EQ(v.has, c.needs) << c.needs;
    if (c.needs & HAS_EYE) {
      EXPECT_EQ(v.eye[0], 2.0f);
      EXPECT_EQ(v.eye[2], 4.0f);
    } else {
      EXPECT_EQ(std::memcmp(v.eye, before.eye, sizeof v.eye), 0) << c.needs;
    }
    if (!(c.needs & HAS_NORMAL)) {
      EXPECT_EQ(std::memcmp(v.normal, before.normal, sizeof v.normal), 0) << c.needs;
    }
    if (c.needs & HAS_FOG) {
      EXPECT_EQ(v.fog, 0.25f);
    }
  }
}

// Completion skips whatever the has mask already covers. The first call runs fog, texture
// generation and front lighting once each, so the total stays 3 and the copy stays byte-identical.
TEST_F(Completion, SecondCompletionRunsNothing) {
  VertexRecord v = objectVertex(1, 2, 3);
  const uint32_t needs = HAS_EYE | HAS_FOG | HAS_FRONT | HAS_TEXTURE;
  __glCompleteVertex3(ctx, &v, needs);
  VertexRecord again = v;
  __glCompleteVertex3(ctx, &again, needs);
  EXPECT_EQ(fogCalls + texGenCalls + frontCalls, 3);
  EXPECT_EQ(std::memcmp(&v, &again, sizeof v), 0);
}

// The values 9 and 7 are leftovers to overwrite. The two-coordinate form sets z to 0 and w to 1;
// the three-coordinate form keeps z = 9 and sets only w.
TEST_F(Completion, CoordinateCountFillsTheMissingObjectComponents) {
  VertexRecord v = objectVertex(1, 2, 9);
  v.obj[3] = 7;
  __glCompleteVertex2(ctx, &v, HAS_TEXTURE);
  EXPECT_EQ(v.obj[2], 0.0f);
  EXPECT_EQ(v.obj[3], 1.0f);
  VertexRecord w = objectVertex(1, 2, 9);
  w.obj[3] = 7;
  __glCompleteVertex3(ctx, &w, HAS_TEXTURE);
  EXPECT_EQ(w.obj[2], 9.0f);
  EXPECT_EQ(w.obj[3], 1.0f);
}

TEST_F(Completion, NormalsThroughAGeneralModelviewMatchAFreshTransform) {
  // A general modelview gives a general inverse transpose, whose transform
  // reads all four input words after writing the first outputs.
  const float m[16] = {2, 0.5f, 0, 0.1f, 0, 3, 0.25f, 0, 0.5f, 0, 1, 0.2f, 1, 2, 3, 1};
  glLoadMatrixf(m);
  VertexRecord v = objectVertex(0.5f, -1, 2);
  v.normal[0] = 0.6f;
  v.normal[1] = 0.0f;
  v.normal[2] = 0.8f;
  __glCompleteVertex3(ctx, &v, HAS_NORMAL);
  const MatrixRecord& it = modelView()->inverseTranspose;
  ASSERT_EQ(it.type, MT_GENERAL);
  // The fourth word makes the normal a plane through the vertex: -(n . p) = -(0.3 + 0 + 1.6) =
  // -1.9. It matters once the inverse transpose has a full fourth row or column.
  const float in[4] = {0.6f, 0.0f, 0.8f, -(0.6f * 0.5f + 0.0f * -1.0f + 0.8f * 2.0f)};
  float expected[4];
  __glTransform4General(expected, in, &it);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(bitsOf(v.normal[i]), bitsOf(expected[i])) << i;
  // Using the normal must leave the inverse current, not marked stale.
  EXPECT_EQ(modelView()->inverseStale, 0);
}

TEST_F(Completion, NormalizeOnUsesTheNormalizeProcedure) {
  // The inverse transpose of a scale by 2 halves the normal, so (0, 0, 1) becomes (0, 0, 0.5)
  // before normalising.
  glScalef(2, 2, 2);
  glEnable(GL_NORMALIZE);
  __glPickVertexProcs(ctx);  // as validation does
  VertexRecord v = objectVertex(0, 0, 0);
  __glCompleteVertex3(ctx, &v, HAS_NORMAL);
  const float half[3] = {0, 0, 0.5f};
  float expected[3];
  __glNormalize(expected, half);
  // The reference comes from __glNormalize itself because its result is only close to 1.0, within
  // 5e-6.
  EXPECT_EQ(bitsOf(v.normal[2]), bitsOf(expected[2]));
  EXPECT_NEAR(v.normal[2], 1.0f, 5e-6);
  glDisable(GL_NORMALIZE);
  __glPickVertexProcs(ctx);
  VertexRecord u = objectVertex(0, 0, 0);
  __glCompleteVertex3(ctx, &u, HAS_NORMAL);
  EXPECT_EQ(u.normal[2], 0.5f);
}

TEST_F(Completion, UserClipPlaneCompletesEyeCoordinates) {
  // With no needs the picker installs a no-op completion, so HAS_EYE is requested to get a real
  // one.
  ctx->derived.frontNeeds = HAS_EYE;
  // Bit 1 enables GL_CLIP_PLANE1, matching the expected code CLIP_USER0 << 1.
  ctx->enable.clipPlaneEnables = 0x2;
  const double plane[4] = {1, 0, 0, 0};  // keep x >= 0
  glClipPlane(GL_CLIP_PLANE1, plane);
  __glPickVertexProcs(ctx);
  ASSERT_EQ(ctx->vertexProcs.clipCodeProc3, __glClipCodeUser3);
  ASSERT_EQ(ctx->vertexProcs.completeProc3, __glCompleteVertex3);
  VertexRecord v = objectVertex(-0.5f, 0, 0);
  // A vertex command would store the completion procedure in the record; this record is built by
  // hand, so it is set here.
  v.complete = ctx->vertexProcs.completeProc3;
  modelView()->combined.xform3(v.clip, v.obj, &modelView()->combined);
  // x = -0.5 is within the view volume but fails x >= 0, so the user plane's bit stands alone. The
  // test needs eye coordinates, hence HAS_EYE afterwards.
  EXPECT_EQ(ctx->vertexProcs.clipCodeProc3(ctx, &v), CLIP_USER0 << 1);
  EXPECT_TRUE(v.has & HAS_EYE);
  VertexRecord inside = objectVertex(0.5f, 0, 0);
  inside.complete = ctx->vertexProcs.completeProc3;
  modelView()->combined.xform3(inside.clip, inside.obj, &modelView()->combined);
  EXPECT_EQ(ctx->vertexProcs.clipCodeProc3(ctx, &inside), 0u);
  EXPECT_EQ(inside.window[0], 0.5f * 32 + 6144.5f + 32);
}

// State builds up from step to step, and the picker is rerun after each change because the fields
// are written directly. Lighting captures the normal in place of the colour, and texturing adds
// the texture coordinate.
TEST_F(Vertices, PickerChoosesCompletionAndCapture) {
  ctx->derived.frontNeeds = 0;
  __glPickVertexProcs(ctx);
  EXPECT_EQ(ctx->vertexProcs.completeProc4, reinterpret_cast<VertexCompleteProc>(__glNop));
  ctx->derived.frontNeeds = HAS_FRONT;
  __glPickVertexProcs(ctx);
  EXPECT_EQ(ctx->vertexProcs.completeProc2, __glCompleteVertex2);
  EXPECT_EQ(ctx->vertexProcs.captureProc, __glCaptureColor);
  ctx->enable.enables |= kEnableLighting;
  __glPickVertexProcs(ctx);
  EXPECT_EQ(ctx->vertexProcs.captureProc, __glCaptureNormal);
  ctx->derived.texturing = 1;
  __glPickVertexProcs(ctx);
  EXPECT_EQ(ctx->vertexProcs.captureProc, __glCaptureNormalTexCoord);
  ctx->enable.enables &= ~kEnableLighting;
  __glPickVertexProcs(ctx);
  EXPECT_EQ(ctx->vertexProcs.captureProc, __glCaptureColorTexCoord);
  ctx->enable.textureEnables |= kEnableTexGenT;
  // coord[1] is the T coordinate enabled above. Sphere mapping needs the normal even without
  // lighting, while the unlit colour is still wanted, so everything is captured.
  ctx->texGenState.coord[1].mode = GL_SPHERE_MAP;
  __glPickVertexProcs(ctx);
  EXPECT_EQ(ctx->vertexProcs.captureProc, __glCaptureAllRGBA);
  ctx->derived.texturing = 0;
  // Feedback must keep the full capture although texturing has just been turned off.
  ctx->renderMode = GL_FEEDBACK;
  __glPickVertexProcs(ctx);
  EXPECT_EQ(ctx->vertexProcs.captureProc, __glCaptureAllRGBA);
  ctx->renderMode = GL_RENDER;
}

int capturedBy;
void spyVertexProc(RenderContext*, VertexRecord*) { ++capturedBy; }

TEST_F(Vertices, CaptureCopiesTheCurrentAttributesThenHandsOn) {
  ctx->vertexProc = spyVertexProc;
  capturedBy = 0;
  const float color[4] = {10, 20, 30, 40};
  // Capture reads the scaled colour, not currentColor, so the record receives values already in
  // colour-buffer scale.
  std::memcpy(ctx->current.scaledColor, color, sizeof color);
  ctx->current.currentNormal[0] = 0.5f;
  ctx->current.currentTexCoord[3] = 2.0f;
  VertexRecord v{};
  __glCaptureColor(ctx, &v);
  EXPECT_EQ(v.front[3], 40.0f);
  // The colour-only capture leaves the normal and texture fields at their zeroed values.
  EXPECT_EQ(v.normal[0], 0.0f);
  EXPECT_EQ(v.texture[3], 0.0f);
  __glCaptureAllRGBA(ctx, &v);
  EXPECT_EQ(v.normal[0], 0.5f);
  EXPECT_EQ(v.normal[2], 1.0f);
  EXPECT_EQ(v.texture[3], 2.0f);
  // Each of the two captures must hand the vertex on once.
  EXPECT_EQ(capturedBy, 2);
}

TEST_F(Vertices, RecordsAimTheirColourAtTheirOwnFront) {
  // The loop takes references because a copied record's colour pointer would still aim at the
  // original's front array.
  for (VertexRecord& v : ctx->vertices.records) EXPECT_EQ(v.color, v.front);
  EXPECT_EQ(ctx->vertices.nextVertex, &ctx->vertices.records[0]);
  const int scratch = 2 * ctx->limits.clipPlanes + 12;
  for (int i = 0; i < scratch; ++i) {
    VertexRecord& v = ctx->matrixStacks.clipScratchVertices[i];
    EXPECT_EQ(v.color, v.front);
    // Scratch vertices need the four-coordinate completion: the two- and three-coordinate forms
    // would replace their object w with 1.
    EXPECT_EQ(v.complete, __glCompleteVertex4);
  }
}

}  // namespace
