// Lit vertex colours against the GL 1.1 lighting equation in double
// precision, within one framebuffer unit: directional, positional and spot
// lights, attenuation, local viewer, two-sided lighting, colour material and
// colour-index lighting; and the choice of lighting procedure.
#include <cfloat>

#include "tests/geometry/lighting_rig.h"

namespace {

using rig::RefLight;
using rig::RefScene;
using F3 = std::array<float, 3>;
using F4 = std::array<float, 4>;

// Sets up a scene through gl calls, lights single vertices with the procedure the context has
// chosen, and compares the result with an independent computation. In the RGBA tests a RefScene
// feeds both sides: apply() turns it into context state and ends in validation, and expectLit()
// lights a vertex and evaluates the reference for it. The colour-index tests do the same with a
// fixed light and their own small equation. Tests that change state after the setup usually
// validate again before lighting, because that is where the procedure is chosen. Several tests
// also compare the installed procedure pointers, so a correct colour reached by an unexpected path
// still fails.
std::array<float, 4> f4(const std::array<double, 4>& d) {
  return {static_cast<float>(d[0]), static_cast<float>(d[1]), static_cast<float>(d[2]), static_cast<float>(d[3])};
}

// Gives light i the reference light's state through glLight.
void applyLight(int i, const RefLight& l) {
  const GLenum light = GL_LIGHT0 + i;
  glLightfv(light, GL_AMBIENT, f4(l.ambient).data());
  glLightfv(light, GL_DIFFUSE, f4(l.diffuse).data());
  glLightfv(light, GL_SPECULAR, f4(l.specular).data());
  // glLight transforms the position and the spot direction by the current model-view matrix, while
  // RefLight holds eye space. The two agree only while that matrix is the identity.
  glLightfv(light, GL_POSITION, f4(l.position).data());
  const F3 d{static_cast<float>(l.spotDirection[0]), static_cast<float>(l.spotDirection[1]),
             static_cast<float>(l.spotDirection[2])};
  glLightfv(light, GL_SPOT_DIRECTION, d.data());
  glLightf(light, GL_SPOT_EXPONENT, static_cast<float>(l.spotExponent));
  glLightf(light, GL_SPOT_CUTOFF, static_cast<float>(l.spotCutoff));
  glLightf(light, GL_CONSTANT_ATTENUATION, static_cast<float>(l.constant));
  glLightf(light, GL_LINEAR_ATTENUATION, static_cast<float>(l.linear));
  glLightf(light, GL_QUADRATIC_ATTENUATION, static_cast<float>(l.quadratic));
}

void applyMaterial(GLenum face, const rig::RefMaterial& m) {
  glMaterialfv(face, GL_AMBIENT, f4(m.ambient).data());
  glMaterialfv(face, GL_DIFFUSE, f4(m.diffuse).data());
  glMaterialfv(face, GL_SPECULAR, f4(m.specular).data());
  glMaterialfv(face, GL_EMISSION, f4(m.emission).data());
  glMaterialf(face, GL_SHININESS, static_cast<float>(m.shininess));
}

class Lighting : public ::testing::Test {
 protected:
  rig::LightingContext ctx{fixture::rgbaModes(32)};

  // Light i of the scene becomes GL_LIGHT0 + i. Lights are switched on but not off, so applying a
  // shorter scene later in the same test would leave the extra lights burning.
  void apply(const RefScene& s, GLenum face = GL_FRONT_AND_BACK) {
    for (size_t i = 0; i < s.lights.size(); ++i) {
      applyLight(static_cast<int>(i), s.lights[i]);
      ctx.enableLight(static_cast<int>(i));
    }
    applyMaterial(face, s.material);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, f4(s.modelAmbient).data());
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, s.localViewer);
    ctx.setEnabled(kEnableLighting, true);
    ctx.validate();
  }

  // The reference knows nothing of faces, so for the back face its normal is negated here, while
  // the context gets the original normal and the face number. Normal (0, 0, 1) with face 1 is
  // compared with the reference for (0, 0, -1).
  void expectLit(const RefScene& s, F4 eye, F3 normal, int face = 0) {
    const std::array<double, 3> n{normal[0] * (face ? -1.0 : 1.0), normal[1] * (face ? -1.0 : 1.0),
                                  normal[2] * (face ? -1.0 : 1.0)};
    const auto want = rig::referenceScaled(s, {eye[0], eye[1], eye[2], eye[3]}, n, ctx->colorScales);
    const auto got = ctx.light(eye, normal, face);
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(got[i], want[i], 1.0) << "component " << i << " eye (" << eye[0] << ", " << eye[1] << ", "
                                        << eye[2] << ")";
    }
  }
};

// Ambient and diffuse differ from channel to channel, so that swapped channels show up as a wrong
// colour.
RefLight whiteLight(std::array<double, 4> position) {
  RefLight l;
  l.ambient = {0.1, 0.05, 0.0, 1};
  l.diffuse = {0.9, 0.7, 0.5, 1};
  l.specular = {1, 1, 1, 1};
  l.position = position;
  return l;
}

// Diffuse is the one material colour with an alpha other than 1, so a lit alpha of 0.75 of full
// scale shows that it came from diffuse.
RefScene shinyScene(std::vector<RefLight> lights) {
  RefScene s;
  s.lights = std::move(lights);
  s.material.ambient = {0.3, 0.2, 0.1, 1};
  s.material.diffuse = {0.6, 0.5, 0.4, 0.75};
  s.material.specular = {0.4, 0.4, 0.4, 1};
  s.material.emission = {0.05, 0, 0.1, 1};
  s.material.shininess = 4;
  return s;
}

// All of unit length, for example 0.48² + 0.6² + 0.64² = 1, because the reference uses the normal
// as given. The last one faces away from lights in front, which leaves just the ambient part.
const F3 kNormals[] = {{0, 0, 1}, {0.6f, 0, 0.8f}, {0, -0.8f, 0.6f}, {-0.48f, 0.6f, 0.64f}, {0, 0, -1}};
const F4 kEyes[] = {{0, 0, -5, 1}, {1, 2, -3, 1}, {-2, 0.5f, -8, 1}, {0.5f, 0.5f, -1, 1}};

TEST_F(Lighting, DirectionalLightTakesTheFastPath) {
  // With w at 0, no spot cone and a viewer at infinity, the light direction and the half vector
  // are the same for all vertices.
  const RefScene s = shinyScene({whiteLight({1, 2, 3, 0})});
  apply(s);
  EXPECT_EQ(ctx->lightVertex, __glLightRGBAFast);
  EXPECT_EQ(ctx->lightDerived[0].needsGeneral, 0);
  for (const F3& n : kNormals) expectLit(s, {0, 0, -5, 1}, n);
}

TEST_F(Lighting, PositionalLightsWithAttenuation) {
  RefLight near = whiteLight({2, 3, 4, 1});
  // For the eye point (0, 0, -5) the vector to this light is (2, 3, 9), so d is 9.70 and the
  // factor is 1 / (1 + 0.97 + 1.88), about 0.26.
  near.linear = 0.1;
  near.quadratic = 0.02;
  RefLight far = whiteLight({-10, 4, 2, 1});
  // A constant below 1 amplifies: the factor is 1 / 0.5 = 2.
  far.constant = 0.5;
  far.diffuse = {0.3, 0.6, 0.9, 1};
  const RefScene s = shinyScene({near, far, whiteLight({0, 1, 1, 0})});
  apply(s);
  EXPECT_EQ(ctx->lightVertex, __glLightRGBAGeneral);
  for (const F4& eye : kEyes) {
    for (const F3& n : kNormals) expectLit(s, eye, n);
  }
}

// A light position with w other than 1 names the same point: attenuation
// and direction use the true distance.
TEST_F(Lighting, PositionalLightWithWOtherThanOne) {
  // The same point as (2, 3, 4). The second light, with a negative w, stands at (-2, 2, 2).
  RefLight l = whiteLight({4, 6, 8, 2});
  l.linear = 0.2;
  l.quadratic = 0.05;
  RefLight negative = whiteLight({1, -1, -1, -0.5});
  negative.constant = 2;
  const RefScene s = shinyScene({l, negative});
  apply(s);
  for (const F4& eye : kEyes) {
    for (const F3& n : kNormals) expectLit(s, eye, n);
  }
  // The vertex has a w of its own here; it is the point (1, 2, -3).
  expectLit(s, {2, 4, -6, 2}, {0, 0, 1});
}

TEST_F(Lighting, ConstantAttenuationAloneHalvesWithTwo) {
  RefLight l = whiteLight({0, 0, 10, 1});
  l.constant = 2;
  // Without a highlight the sum is easy to follow. Red is 0.05 + 0.3 * 0.2 = 0.11 from the scene,
  // plus half of 0.3 * 0.1 + 0.6 * 0.9 = 0.57, so 0.395 of full scale.
  l.specular = {0, 0, 0, 1};
  const RefScene s = shinyScene({l});
  apply(s);
  expectLit(s, {0, 0, 0, 1}, {0, 0, 1});
}

// A zero constant term after a non-zero one must not keep the old
// reciprocal: the unbounded attenuation saturates every lit channel.
TEST_F(Lighting, ZeroConstantAttenuationIsNotStale) {
  RefLight l = whiteLight({0, 0, 10, 1});
  l.constant = 2;
  RefScene s = shinyScene({l});
  apply(s);
  const F4 halved = ctx.light({0, 0, 0, 1}, {0, 0, 1});
  // The vertex faces the light, so each colour channel has a positive term to blow up; blue, which
  // has no light ambient, still gets 0.4 * 0.5 + 0.4 = 0.6. With the constant at 2, red is only
  // about 0.6 of full scale, so the first result is not clamped and the two can be told apart.
  glLightf(GL_LIGHT0, GL_CONSTANT_ATTENUATION, 0);
  ctx.validate();
  const F4 unbounded = ctx.light({0, 0, 0, 1}, {0, 0, 1});
  EXPECT_LT(halved[0], 255.0f);
  EXPECT_EQ(unbounded[0], 255.0f);
  EXPECT_EQ(unbounded[1], 255.0f);
  EXPECT_EQ(unbounded[2], 255.0f);
  s.lights[0].constant = 0;
  expectLit(s, {0, 0, 0, 1}, {0, 0, 1});
}

TEST_F(Lighting, SpotLightInsideAndOutsideItsCone) {
  // The light sits at the eye and shines down -z, so a vertex's angle from the axis can be read
  // from its coordinates: (0.5, 0, -5) is 5.7 degrees off, (1, 1, -4) 19.5 degrees, and (5, 0, -5)
  // 45 degrees, beyond the cutoff of 30.
  RefLight spot = whiteLight({0, 0, 0, 1});
  spot.ambient = {0.3, 0.3, 0.3, 1};
  spot.spotDirection = {0, 0, -1};
  spot.spotCutoff = 30;
  spot.spotExponent = 1;
  const RefScene s = shinyScene({spot});
  apply(s);
  EXPECT_EQ(ctx->lightVertex, __glLightRGBAGeneral);
  EXPECT_EQ(ctx->lightDerived[0].isSpot, 1);
  expectLit(s, {0.5f, 0, -5, 1}, {0, 0, 1});
  expectLit(s, {1, 1, -4, 1}, {0.6f, 0, 0.8f});
  // Outside the cone not even the light's ambient part arrives.
  const F4 outside = ctx.light({5, 0, -5, 1}, {0, 0, 1});
  const auto* m = &ctx->frontMaterialDerived;
  EXPECT_FLOAT_EQ(outside[0], m->sceneColor[0]);
  EXPECT_FLOAT_EQ(outside[2], m->sceneColor[2]);
  expectLit(s, {5, 0, -5, 1}, {0, 0, 1});
}

TEST_F(Lighting, SpotCutoffNinetyWithoutFalloff) {
  RefLight spot = whiteLight({0, 0, 0, 1});
  // The exponent stays 0, so the spot factor is a plain step: 1 inside the half space the light
  // faces, 0 behind it. The vertex (3, 0, -1) has a cosine of 0.32 and is lit; (0, 0, 3) has -1
  // and is not.
  spot.spotCutoff = 90;
  const RefScene s = shinyScene({spot});
  apply(s);
  // The cosine of a rounded half pi need not be exactly zero, hence the tolerance.
  EXPECT_NEAR(ctx->lightDerived[0].spotCutoffCos, 0.0f, 1e-7);
  expectLit(s, {3, 0, -1, 1}, {0, 0, 1});
  expectLit(s, {0, 0, 3, 1}, {0, 0, -1});
}

TEST_F(Lighting, LocalViewer) {
  // With a local viewer the half vector depends on the vertex even for the directional light, so
  // both kinds of light are covered.
  RefScene s = shinyScene({whiteLight({1, 1, 1, 0}), whiteLight({3, -2, 1, 1})});
  s.localViewer = true;
  apply(s);
  EXPECT_EQ(ctx->lightVertex, __glLightRGBAGeneral);
  for (const F4& eye : kEyes) {
    for (const F3& n : kNormals) expectLit(s, eye, n);
  }
}

TEST_F(Lighting, TwoSidedWithFrontAndBackMaterials) {
  RefScene front = shinyScene({whiteLight({1, 2, 3, 0}), whiteLight({0, 0, 4, 1})});
  // Copied before the material changes, so both scenes share the same lights. The differing
  // alphas, 0.75 and 0.5, also tell the faces apart.
  RefScene back = front;
  back.material.ambient = {0.1, 0.4, 0.1, 1};
  back.material.diffuse = {0.2, 0.9, 0.3, 0.5};
  back.material.emission = {0, 0.2, 0, 1};
  back.material.specular = {0.2, 0.1, 0.3, 1};
  back.material.shininess = 2;
  apply(front, GL_FRONT);
  applyMaterial(GL_BACK, back.material);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
  // Two-sided lighting was set after apply() had validated, so validation has to run again.
  ctx.validate();
  for (const F3& n : kNormals) {
    expectLit(front, {0, 0, -5, 1}, n, 0);
    expectLit(back, {0, 0, -5, 1}, n, 1);
  }
}

TEST_F(Lighting, VertexAtInfinityTakesTheGeneralComputation) {
  const RefScene s = shinyScene({whiteLight({0, 0, 1, 0})});
  apply(s);
  // Set by hand after apply(), because a single directional light selects the fast procedure. Both
  // calls below therefore run the general one; fast is the result for a finite vertex, whose light
  // direction is also (0, 0, 1) once normalised. The reference is of no use here, since it divides
  // by the eye w of 0.
  ctx->lightVertex = __glLightRGBAGeneral;
  // Light direction (0, 0, 1) minus the vertex direction (0, 0, -1).
  const F4 c = ctx.light({0, 0, -1, 0}, {0, 0, 1});
  const F4 fast = ctx.light({0, 0, -1, 1}, {0, 0, 1});
  EXPECT_NEAR(c[0], fast[0], 1.0f);
}

TEST_F(Lighting, ClampsAndDiffuseAlpha) {
  RefScene s = shinyScene({whiteLight({0, 0, 1, 0})});
  // Red starts above full scale. Green sums to -1 + 0.04 + 0.01 + 0.35 + 0.4 = -0.2, so it must be
  // clamped at 0 although light falls on it.
  s.material.emission = {2, -1, 0, 1};
  s.material.diffuse[3] = 1.5;
  apply(s);
  const F4 c = ctx.light({0, 0, -5, 1}, {0, 0, 1});
  EXPECT_EQ(c[0], ctx->colorScales[0]);
  EXPECT_EQ(c[1], 0.0f);
  EXPECT_EQ(c[3], ctx->colorScales[3]);
  glMaterialfv(GL_FRONT, GL_DIFFUSE, std::array<float, 4>{0.5f, 0.5f, 0.5f, -0.5f}.data());
  // No validate() in between: a material change has to reach the next lit vertex by itself.
  EXPECT_EQ(ctx.light({0, 0, -5, 1}, {0, 0, 1})[3], 0.0f);
}

// With GL_COLOR_MATERIAL the tracked component takes the current colour at
// once, for the face named only.
TEST_F(Lighting, ColourMaterialInEachMode) {
  const GLenum modes[] = {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_EMISSION, GL_AMBIENT_AND_DIFFUSE};
  const RefScene base = shinyScene({whiteLight({1, 2, 3, 0}), whiteLight({0, 1, 4, 1})});
  const std::array<double, 4> color{0.9, 0.3, 0.6, 0.4};
  for (GLenum mode : modes) {
    // Resets both materials on each round, since the previous one left the current colour in the
    // front material.
    apply(base);
    glColorMaterial(GL_FRONT, mode);
    ctx.setEnabled(kEnableColorMaterial, true);
    ctx.setColor(0.9f, 0.3f, 0.6f, 0.4f);
    RefScene want = base;
    rig::RefMaterial& m = want.material;
    if (mode == GL_AMBIENT || mode == GL_AMBIENT_AND_DIFFUSE) m.ambient = color;
    if (mode == GL_DIFFUSE || mode == GL_AMBIENT_AND_DIFFUSE) m.diffuse = color;
    if (mode == GL_SPECULAR) m.specular = color;
    if (mode == GL_EMISSION) m.emission = color;
    SCOPED_TRACE(mode);
    for (const F3& n : kNormals) {
      expectLit(want, {0, 0, -5, 1}, n, 0);
      // The back face keeps the base material. light() passes the face straight to the procedure,
      // so two-sided lighting need not be on.
      expectLit(base, {0, 0, -5, 1}, n, 1);
    }
    // glMaterial on the tracked component gives way to the current colour.
    glMaterialfv(GL_FRONT, mode, f4(base.material.diffuse).data());
    expectLit(want, {0, 0, -5, 1}, {0, 0, 1}, 0);
    // Switched off before the next round, or the tracked component would override the material
    // that apply() sets.
    ctx.setEnabled(kEnableColorMaterial, false);
  }
}

TEST_F(Lighting, ColourMaterialCompletesPendingVerticesFirst) {
  // Static because the hook is a plain function pointer, so its lambda cannot capture; cleared
  // below in case the test is repeated in one process.
  static int completions;
  completions = 0;
  apply(shinyScene({whiteLight({0, 0, 1, 0})}));
  ctx.setEnabled(kEnableColorMaterial, true);
  // A pending need together with the inside-begin mode makes the state changes below complete the
  // waiting vertices first. Shininess is not a tracked component, yet setting it still applies the
  // colour again, which accounts for the third call.
  ctx->derived.pendingNeeds = 0x1;
  ctx->completePendingVertices = [](RenderContext*) { ++completions; };
  __glBeginMode = kBeginInside;
  ctx.setColor(1, 0, 0, 1);
  glMaterialfv(GL_FRONT, GL_SHININESS, std::array<float, 1>{3}.data());
  __glBeginMode = kBeginOutside;
  EXPECT_EQ(completions, 3);  // the colour, the material, and the colour again
}

TEST_F(Lighting, ScaledCurrentColourWithoutLighting) {
  ctx.setEnabled(kEnableLighting, false);
  ctx.validate();
  EXPECT_EQ(ctx->currentColorProc, __glScaleCurrentColor);
  // Covers both clamps and plain scaling: 2 goes to full scale, -1 to 0, and 0.5 and 0.25 are just
  // multiplied.
  ctx.setColor(2, 0.5f, -1, 0.25f);
  const float* s = __glScaledColor(ctx.get());
  EXPECT_EQ(s[0], ctx->colorScales[0]);
  EXPECT_EQ(s[1], 0.5f * ctx->colorScales[1]);
  EXPECT_EQ(s[2], 0.0f);
  EXPECT_EQ(s[3], 0.25f * ctx->colorScales[3]);
  ctx.setEnabled(kEnableLighting, true);
  // setEnabled() picks the procedure again by itself, so this holds without a validate().
  EXPECT_EQ(reinterpret_cast<void*>(ctx->currentColorProc), reinterpret_cast<void*>(__glNop));
}

TEST_F(Lighting, PerVertexFogWrapsLighting) {
  apply(shinyScene({whiteLight({0, 0, 1, 0})}));
  glFogfv(GL_FOG_COLOR, std::array<float, 4>{0, 1, 0, 1}.data());
  // Written before validate(), which reads it and then installs the fog procedure around the fast
  // lighting one.
  ctx->rasterKey = 0x2000 | 0x20000;
  ctx.validate();
  EXPECT_EQ(ctx->lightVertex, __glLightFogRGBA);
  EXPECT_EQ(ctx->lightVertexInner, __glLightRGBAFast);
  EXPECT_EQ(ctx->lightVertexPlain, __glLightRGBAFast);
  VertexRecord v{};
  v.normal[2] = 1;
  v.eye[3] = 1;
  v.fog = 0.25f;
  // Lights the record once without fog to get the colour to blend. The wrapper then lights the
  // same record again, so this first result is not fogged twice.
  __glLightRGBAFast(ctx.get(), 0, &v);
  const F4 lit{v.front[0], v.front[1], v.front[2], v.front[3]};
  ctx->lightVertex(ctx.get(), 0, &v);
  EXPECT_NEAR(v.front[0], 0.25f * lit[0], 1e-3);
  // With a fog factor of 0.25, three quarters of the green fog colour is added: 0.75 * 255 =
  // 191.25. Alpha is left as lighting made it.
  EXPECT_NEAR(v.front[1], 0.25f * lit[1] + 0.75f * 255.0f, 1e-3);
  EXPECT_EQ(v.front[3], lit[3]);
  ctx.setEnabled(kEnableLighting, false);
  ctx.validate();
  EXPECT_EQ(ctx->lightVertex, __glVertexFogRGBA);
  ctx->renderMode = GL_FEEDBACK;
  ctx.validate();
  EXPECT_EQ(reinterpret_cast<void*>(ctx->lightVertex), reinterpret_cast<void*>(__glNop));
  // Put back before the fixture releases the context.
  ctx->renderMode = GL_RENDER;
}

TEST(HomogeneousDiff, BringsFiniteWsToOne) {
  float out[3];
  const float vertex[4] = {2, 4, 6, 2};
  const float light[4] = {-3, 0, 3, -1};
  // The vertex is the point (1, 2, 3) and the light (3, 0, -3), so light minus vertex is (2, -2,
  // -6).
  __glHomogeneousDiff(out, vertex, light);
  EXPECT_EQ(out[0], 2.0f);
  EXPECT_EQ(out[1], -2.0f);
  EXPECT_EQ(out[2], -6.0f);
  const float direction[4] = {0, 1, 0, 0};
  __glHomogeneousDiff(out, vertex, direction);
  // Against a finite vertex, a light with w 0 gives its own direction; the vertex's y of 2 is not
  // subtracted.
  EXPECT_EQ(out[1], 1.0f);
  const float infinite[4] = {1, 0, 0, 0};
  __glHomogeneousDiff(out, infinite, light);
  // For a vertex at infinity the finite light's position drops out, leaving the negated vertex
  // direction: -1, not 3 - 1.
  EXPECT_EQ(out[0], -1.0f);
}

// Colour-index lighting.
class IndexLighting : public ::testing::Test {
 protected:
  rig::LightingContext ctx{fixture::indexModes(8)};

  // Ambient, diffuse and specular indexes are 16, 32 and 48, so the result tells how far each term
  // has moved the index.
  void setUpLight() {
    glLightfv(GL_LIGHT0, GL_POSITION, std::array<float, 4>{0, 0, 1, 0}.data());
    glLightfv(GL_LIGHT0, GL_DIFFUSE, std::array<float, 4>{0.5f, 0.5f, 0.5f, 1}.data());
    glLightfv(GL_LIGHT0, GL_SPECULAR, std::array<float, 4>{0.2f, 0.2f, 0.2f, 1}.data());
    glMaterialfv(GL_FRONT_AND_BACK, GL_COLOR_INDEXES, std::array<float, 3>{16, 32, 48}.data());
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 4);
    ctx.enableLight(0);
    ctx.setEnabled(kEnableLighting, true);
    ctx.validate();
  }
  // The GL 1.1 colour-index equation for one directional light.
  double reference(F3 n) const {
    // The light colours are grey and the weights add up to 1, so the luminance equals the channel
    // value.
    const double lum = 0.3 + 0.59 + 0.11;
    const double sl = 0.2 * lum * ctx->colorScales[0];
    const double dl = 0.5 * lum * ctx->colorScales[0];
    const double nl = std::max(0.0, double(n[2]));
    const std::array<double, 3> h = rig::unit({0, 0, 2});
    const double nh = n[0] * h[0] + n[1] * h[1] + n[2] * h[2];
    const double s = std::min(1.0, nl > 0 ? std::pow(std::max(nh, 0.0), 4) * sl : 0.0);
    const double d = nl * dl;
    // With a scale of 1 and the normal (0, 0, 1), s is 0.2 and d is 0.5, giving 16 + 0.5 * 0.8 *
    // 16 + 0.2 * 32 = 28.8.
    return std::min(48.0, 16 + d * (1 - s) * (32 - 16) + s * (48 - 16));
  }
};

TEST_F(IndexLighting, FastPathAgainstTheEquation) {
  setUpLight();
  EXPECT_EQ(ctx->lightVertex, __glLightCIFast);
  for (const F3& n : kNormals) {
    const double want = reference(n);
    EXPECT_NEAR(ctx.light({0, 0, -5, 1}, n)[0], want, 1.0) << n[0] << " " << n[1] << " " << n[2];
  }
}

TEST_F(IndexLighting, SpecularSumAtOneGivesTheSpecularIndex) {
  setUpLight();
  // The specular sum is clamped to 1, which also cancels the diffuse term through (1 - s): 16 + 0
  // + 32 = 48.
  glLightfv(GL_LIGHT0, GL_SPECULAR, std::array<float, 4>{4, 4, 4, 1}.data());
  ctx.validate();
  EXPECT_EQ(ctx.light({0, 0, -5, 1}, {0, 0, 1})[0], 48.0f);
}

TEST_F(IndexLighting, OffsetAndShift) {
  setUpLight();
  // With three equal indexes lighting yields 3.5 whatever the angle, so the rest of the result is
  // shift and offset alone: 3.5 * 2 + 16 = 23.
  glMaterialfv(GL_FRONT_AND_BACK, GL_COLOR_INDEXES, std::array<float, 3>{3.5f, 3.5f, 3.5f}.data());
  glMateriali(GL_FRONT, GL_INDEX_SHIFT, 1);
  glMateriali(GL_FRONT, GL_INDEX_OFFSET, 16);
  ctx.validate();
  EXPECT_EQ(ctx->lightVertex, __glLightCIFastExtra);
  EXPECT_EQ(ctx.light({0, 0, -5, 1}, {0, 0, 1})[0], 23.0f);
  // Shift counts past the word are bounded, not undefined.
  glMateriali(GL_FRONT, GL_INDEX_SHIFT, 40);
  // A shift of 40 acts as 31, a factor of 2147483648, and the result is not masked to the index
  // range.
  EXPECT_EQ(ctx.light({0, 0, -5, 1}, {0, 0, 1})[0], 16.0f + 3.5f * 2147483648.0f);
  glMateriali(GL_FRONT, GL_INDEX_SHIFT, -40);
  // Shifted this far down, 3.5 is too small to change 16 in a float.
  EXPECT_EQ(ctx.light({0, 0, -5, 1}, {0, 0, 1})[0], 16.0f);
  // Index material takes the offset from the current index.
  *__glCurrentIndex(ctx.get()) = 7;
  glMateriali(GL_FRONT, GL_INDEX_SHIFT, 0);
  ctx.setEnabled(kEnableIndexMaterial, true);
  ctx.validate();
  // The current index 7 replaces the offset of 16: 3.5 + 7 = 10.5.
  EXPECT_EQ(ctx.light({0, 0, -5, 1}, {0, 0, 1})[0], 10.5f);
}

TEST_F(IndexLighting, GeneralPathAndFog) {
  setUpLight();
  // Positional, but on the z axis with the vertex and without attenuation, so its direction is
  // exactly (0, 0, 1) and the directional reference still applies.
  glLightfv(GL_LIGHT0, GL_POSITION, std::array<float, 4>{0, 0, 100, 1}.data());
  ctx.validate();
  EXPECT_EQ(ctx->lightVertex, __glLightCIGeneral);
  EXPECT_NEAR(ctx.light({0, 0, -5, 1}, {0, 0, 1})[0], reference({0, 0, 1}), 1.0);
  glFogi(GL_FOG_INDEX, 300);
  // The fog index is masked to the 8 index bits: 300 - 256 = 44.
  EXPECT_EQ(ctx->fog.index, 44.0f);
  VertexRecord v{};
  v.front[0] = 250;
  v.fog = 0.5f;
  __glVertexFogCI(ctx.get(), 0, &v);
  // Fog adds (1 - 0.5) * 44 = 22. From 250 that makes 272, which is clamped to 255 rather than
  // wrapped; from 10 it makes 32.
  EXPECT_EQ(v.front[0], 255.0f);
  v.front[0] = 10;
  __glVertexFogCI(ctx.get(), 0, &v);
  EXPECT_EQ(v.front[0], 32.0f);
}

TEST_F(IndexLighting, ColourMaterialIsIgnored) {
  setUpLight();
  ctx.setEnabled(kEnableColorMaterial, true);
  EXPECT_EQ(reinterpret_cast<void*>(ctx->currentColorProc), reinterpret_cast<void*>(__glNop));
}

}  // namespace
