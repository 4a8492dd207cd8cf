// glFog, glLight, glLightModel, glMaterial, glColorMaterial and
// glIndexMaterialQRV through the public API: their tests and stores, read
// back through glGetLight, glGetMaterial and the lighting query values.
#include <cmath>

#include "tests/geometry/lighting_rig.h"

namespace {

// Gives each test its own context and small readers over the public getters. The readers fill
// their buffers with -7 first, so an element the getter leaves alone stays recognisable: a
// three-value parameter compares equal to {a, b, c, -7}, and a refused query returns all -7.
class LightCommands : public ::testing::Test {
 protected:
  rig::LightingContext ctx{fixture::rgbaModes(32)};

  std::array<float, 4> lightv(GLenum pname, GLenum light = GL_LIGHT0) {
    std::array<float, 4> v{-7, -7, -7, -7};
    glGetLightfv(light, pname, v.data());
    return v;
  }
  std::array<GLint, 4> lightiv(GLenum pname, GLenum light = GL_LIGHT0) {
    std::array<GLint, 4> v{-7, -7, -7, -7};
    glGetLightiv(light, pname, v.data());
    return v;
  }
  std::array<float, 4> materialv(GLenum face, GLenum pname) {
    std::array<float, 4> v{-7, -7, -7, -7};
    glGetMaterialfv(face, pname, v.data());
    return v;
  }
  GLint intValue(GLenum pname) {
    GLint v = -7;
    glGetIntegerv(pname, &v);
    return v;
  }
  std::array<float, 4> floatValues(GLenum pname) {
    std::array<float, 4> v{-7, -7, -7, -7};
    glGetFloatv(pname, v.data());
    return v;
  }
};

using F4 = std::array<float, 4>;

// Only GL_LIGHT0 starts with a white diffuse colour; the other light read here, GL_LIGHT1, starts
// black with alpha 1.
TEST_F(LightCommands, DefaultsReadBack) {
  EXPECT_EQ(lightv(GL_DIFFUSE), (F4{1, 1, 1, 1}));
  EXPECT_EQ(lightv(GL_DIFFUSE, GL_LIGHT1), (F4{0, 0, 0, 1}));
  EXPECT_EQ(lightv(GL_POSITION), (F4{0, 0, 1, 0}));
  EXPECT_EQ(lightv(GL_SPOT_CUTOFF)[0], 180.0f);
  // Integer reads of a colour map 1.0 to the top of the GLint range. The expected value is exact
  // and lies 1152 below 2^31, so a change in the order or precision of the conversion shows up
  // here.
  EXPECT_EQ(lightiv(GL_DIFFUSE)[0], 2147482496);
  EXPECT_EQ(materialv(GL_BACK, GL_DIFFUSE), (F4{0.8f, 0.8f, 0.8f, 1}));
  EXPECT_EQ(materialv(GL_FRONT, GL_COLOR_INDEXES), (F4{0, 1, 1, -7}));
  EXPECT_EQ(intValue(GL_COLOR_MATERIAL_FACE), GL_FRONT_AND_BACK);
  EXPECT_EQ(intValue(GL_COLOR_MATERIAL_PARAMETER), GL_AMBIENT_AND_DIFFUSE);
  EXPECT_EQ(intValue(GL_FOG_MODE), GL_EXP);
  EXPECT_NEAR(floatValues(GL_LIGHT_MODEL_AMBIENT)[0], 0.2f, 1e-6);
  EXPECT_EQ(ctx.error(), GL_NO_ERROR);
}

TEST_F(LightCommands, FogStoresAndTests) {
  // Fog colours are clamped before they are scaled by 255: 2 becomes 1 and is stored as 255, -1
  // becomes 0, and 0.5 is stored as 127.5.
  glFogfv(GL_FOG_COLOR, std::array<float, 4>{2, -1, 0.5f, 1}.data());
  // Stored in framebuffer units, read back in the unit range.
  const std::array<float, 4> color = floatValues(GL_FOG_COLOR);
  EXPECT_EQ(color[0], 1.0f);
  EXPECT_EQ(color[1], 0.0f);
  EXPECT_EQ(color[2], 0.5f);
  EXPECT_EQ(ctx->fog.color[0], 255.0f);
  EXPECT_EQ(ctx->fog.color[2], 127.5f);

  // The colour needs four values, so the single-value form refuses the name itself rather than the
  // value.
  glFogf(GL_FOG_COLOR, 1.0f);
  EXPECT_EQ(ctx.error(), GL_INVALID_ENUM);
  glFogf(GL_FOG_DENSITY, -0.5f);
  EXPECT_EQ(ctx.error(), GL_INVALID_VALUE);
  // Negative zero is not less than zero, so it passes the range test, and the sign bit checked
  // below shows that it is stored as given.
  glFogf(GL_FOG_DENSITY, -0.0f);
  EXPECT_EQ(ctx.error(), GL_NO_ERROR);
  EXPECT_TRUE(std::signbit(ctx->fog.density));
  glFogi(GL_FOG_DENSITY, -1);
  EXPECT_EQ(ctx.error(), GL_INVALID_VALUE);
  // The fraction is cut off, not rounded: rounding up would give GL_LINEAR + 1, which is refused
  // as an enum a few lines below.
  glFogf(GL_FOG_MODE, static_cast<float>(GL_LINEAR) + 0.75f);
  EXPECT_EQ(ctx.error(), GL_NO_ERROR);
  EXPECT_EQ(ctx->fog.mode, static_cast<GLenum>(GL_LINEAR));
  glFogi(GL_FOG_MODE, GL_LINEAR + 1);
  EXPECT_EQ(ctx.error(), GL_INVALID_ENUM);
  glFogi(GL_FOG_INDEX, 300);
  EXPECT_EQ(ctx->fog.index, 300.0f);  // 32 colour bits keep every bit
}

TEST_F(LightCommands, LinearFogScaleFollowsTheLinearMode) {
  glFogi(GL_FOG_MODE, GL_LINEAR);
  // The scale is 1 / (end - start). With start and end both 5 that would divide by zero, and 0 is
  // stored instead; 0 and 4 then give 0.25.
  glFogf(GL_FOG_START, 5);
  glFogf(GL_FOG_END, 5);
  EXPECT_EQ(ctx->fog.linearScale, 0.0f);
  glFogf(GL_FOG_START, 0);
  glFogf(GL_FOG_END, 4);
  EXPECT_EQ(ctx->fog.linearScale, 0.25f);
  glFogi(GL_FOG_MODE, GL_EXP);
  // Outside linear mode a new end leaves the scale at its old 0.25. Selecting GL_LINEAR again must
  // therefore recompute it from the stored range, 1 / (8 - 0) = 0.125.
  glFogf(GL_FOG_END, 8);
  EXPECT_EQ(ctx->fog.linearScale, 0.25f);
  glFogi(GL_FOG_MODE, GL_LINEAR);
  EXPECT_EQ(ctx->fog.linearScale, 0.125f);
}

TEST_F(LightCommands, LightArgumentTests) {
  struct Case {
    GLenum light, pname;
    float value;
    GLenum error;
  };
  // The cutoff takes 0 to 90 and the single value 180, so 91 fails although it is smaller than
  // 180. The exponent takes 0 to 128 inclusive. NAN compares false with everything, so a range
  // test written as "below 0 or above 128" would let it through; the row requires a refusal.
  const Case cases[] = {
      {GL_LIGHT0 + 8, GL_SPOT_EXPONENT, 1, GL_INVALID_ENUM},
      {GL_LIGHT0, GL_AMBIENT, 1, GL_INVALID_ENUM},
      {GL_LIGHT0, GL_SPOT_CUTOFF, 180, GL_NO_ERROR},
      {GL_LIGHT0, GL_SPOT_CUTOFF, 90, GL_NO_ERROR},
      {GL_LIGHT0, GL_SPOT_CUTOFF, 91, GL_INVALID_VALUE},
      {GL_LIGHT0, GL_SPOT_CUTOFF, -1, GL_INVALID_VALUE},
      {GL_LIGHT0, GL_SPOT_EXPONENT, 128, GL_NO_ERROR},
      {GL_LIGHT0, GL_SPOT_EXPONENT, 128.5f, GL_INVALID_VALUE},
      {GL_LIGHT0, GL_SPOT_EXPONENT, NAN, GL_INVALID_VALUE},
      {GL_LIGHT0, GL_LINEAR_ATTENUATION, -0.0f, GL_NO_ERROR},
      {GL_LIGHT0, GL_QUADRATIC_ATTENUATION, -2, GL_INVALID_VALUE},
  };
  // Each row relies on error() clearing what it returns; otherwise the first accepted row would
  // still report the error of the row before it.
  for (const Case& c : cases) {
    glLightf(c.light, c.pname, c.value);
    EXPECT_EQ(ctx.error(), c.error) << std::hex << c.pname << " " << c.value;
  }
  glLighti(GL_LIGHT0, GL_SPOT_EXPONENT, 129);
  EXPECT_EQ(ctx.error(), GL_INVALID_VALUE);
  glLighti(GL_LIGHT0, GL_SPOT_CUTOFF, 180);
  EXPECT_EQ(ctx.error(), GL_NO_ERROR);
  // Integer reads of the cutoff round to nearest: 45.5 gives 46 here and 45.4 gives 45 below.
  glLightfv(GL_LIGHT0, GL_SPOT_CUTOFF, std::array<float, 1>{45.5f}.data());
  EXPECT_EQ(lightiv(GL_SPOT_CUTOFF)[0], 46);
  glLightf(GL_LIGHT0, GL_SPOT_CUTOFF, 45.4f);
  EXPECT_EQ(lightiv(GL_SPOT_CUTOFF)[0], 45);
  // The null buffer is never written, because the light name must be refused before anything is
  // stored.
  glGetLightfv(GL_LIGHT0 + 8, GL_AMBIENT, nullptr);
  EXPECT_EQ(ctx.error(), GL_INVALID_ENUM);
}

TEST_F(LightCommands, StateCommandsRefuseInsideBeginAndMarkLighting) {
  // Cleared so that the checks below can show that neither the refused commands nor glMaterial set
  // a dirty bit.
  ctx->dirtyGeneral = 0;
  // Set directly instead of through glBegin, which keeps validation and drawing out of the test.
  // It has to be put back before the getters are used again, since they refuse in this mode too.
  __glBeginMode = kBeginInside;
  glLightf(GL_LIGHT0, GL_SPOT_EXPONENT, 3);
  EXPECT_EQ(ctx.error(), GL_INVALID_OPERATION);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
  EXPECT_EQ(ctx.error(), GL_INVALID_OPERATION);
  glColorMaterial(GL_FRONT, GL_DIFFUSE);
  EXPECT_EQ(ctx.error(), GL_INVALID_OPERATION);
  glGetLightfv(GL_LIGHT0, GL_AMBIENT, nullptr);
  EXPECT_EQ(ctx.error(), GL_INVALID_OPERATION);
  // glMaterial is accepted between glBegin and glEnd.
  glMaterialfv(GL_FRONT, GL_DIFFUSE, std::array<float, 4>{0.1f, 0.2f, 0.3f, 0.4f}.data());
  EXPECT_EQ(ctx.error(), GL_NO_ERROR);
  // A material change between glBegin and glEnd must not move the mode to kBeginValidate, or the
  // open primitive would no longer count as open.
  EXPECT_EQ(__glBeginMode, kBeginInside);
  __glBeginMode = kBeginOutside;
  EXPECT_EQ(materialv(GL_FRONT, GL_DIFFUSE), (F4{0.1f, 0.2f, 0.3f, 0.4f}));
  EXPECT_EQ(materialv(GL_BACK, GL_DIFFUSE), (F4{0.8f, 0.8f, 0.8f, 1}));
  EXPECT_EQ(ctx->dirtyGeneral, 0u);
  EXPECT_EQ(lightv(GL_SPOT_EXPONENT)[0], 0.0f);

  glLightf(GL_LIGHT0, GL_SPOT_EXPONENT, 3);
  // Outside the pair, an accepted store does both things the refused calls did not: it sets the
  // lighting bit 0x20 and requests validation through __glBeginMode.
  EXPECT_EQ(ctx->dirtyGeneral, 0x20u);
  EXPECT_EQ(__glBeginMode, kBeginValidate);
}

TEST_F(LightCommands, PositionIsTransformedByTheModelviewOfTheMoment) {
  // Matrices are column-major, so the last four numbers are the translation (1, 2, 3), which takes
  // the point (1, 1, 1, 1) to (2, 3, 4, 1).
  ctx.setModelView({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1});
  glLightfv(GL_LIGHT0, GL_POSITION, std::array<float, 4>{1, 1, 1, 1}.data());
  // The position is kept as given next to the transformed one. The getter returns the transformed
  // value, which the identity matrix loaded next must not change.
  EXPECT_EQ(ctx->lights[0].position[0], 1.0f);
  ctx.setModelView({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  EXPECT_EQ(lightv(GL_POSITION), (F4{2, 3, 4, 1}));
  EXPECT_EQ(lightiv(GL_POSITION), (std::array<GLint, 4>{2, 3, 4, 1}));
}

// A direction moves with the modelview's upper 3x3, not as a plane; a later
// GL_POSITION leaves it alone.
TEST_F(LightCommands, SpotDirectionFollowsTheModelviewAsADirection) {
  // Doubling x takes (1, 1, 0) to (2, 1, 0), and the translation (5, 6, 7) has no effect.
  // Transformed as a plane, x would be halved instead.
  ctx.setModelView({2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1});
  glLightfv(GL_LIGHT0, GL_SPOT_DIRECTION, std::array<float, 3>{1, 1, 0}.data());
  EXPECT_EQ(lightv(GL_SPOT_DIRECTION), (F4{2, 1, 0, -7}));
  glLightfv(GL_LIGHT0, GL_POSITION, std::array<float, 4>{9, 9, 9, 1}.data());
  EXPECT_EQ(lightv(GL_SPOT_DIRECTION), (F4{2, 1, 0, -7}));
  // The derived copy is normalised, here by the length sqrt(2 * 2 + 1 * 1), while the getter
  // returns the unnormalised direction.
  const float* d = ctx->lightDerived[0].spotDirection;
  EXPECT_NEAR(d[0], 2 / std::sqrt(5.0), 1e-6);
  EXPECT_NEAR(d[1], 1 / std::sqrt(5.0), 1e-6);
  EXPECT_EQ(d[2], 0.0f);
}

TEST_F(LightCommands, ColoursAreStoredScaled) {
  // Unlike the fog colour, light colours keep values outside 0 to 1: 2 is stored as 2 * 255 = 510
  // and -1 reads back as -1.
  glLightfv(GL_LIGHT2, GL_SPECULAR, std::array<float, 4>{0.5f, 2, -1, 1}.data());
  EXPECT_EQ(ctx->lights[2].specular[0], 127.5f);
  EXPECT_EQ(ctx->lights[2].specular[1], 510.0f);  // not clamped
  EXPECT_EQ(lightv(GL_SPECULAR, GL_LIGHT2), (F4{0.5f, 2, -1, 1}));
  // Integer colours map the largest GLint to 1 and the smallest to -1 before the scaling by 255.
  glLightiv(GL_LIGHT2, GL_AMBIENT, std::array<GLint, 4>{2147483647, 0, -2147483647 - 1, 0}.data());
  EXPECT_NEAR(ctx->lights[2].ambient[0], 255.0, 1e-3);
  EXPECT_NEAR(ctx->lights[2].ambient[2], -255.0, 1e-3);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, std::array<float, 4>{0.4f, 0.6f, 0.8f, 1}.data());
  EXPECT_EQ(ctx->lighting.lightModelAmbient[1], 0.6f * 255.0f);
  // Emission is stored scaled, 0.25 * 255 = 63.75, whereas the material's ambient colour checked
  // below stays in the unit range. Code that reads the material fields directly has to respect
  // this difference.
  glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, std::array<float, 4>{0.25f, 0, 0, 1}.data());
  EXPECT_EQ(ctx->lighting.back.emission[0], 63.75f);
  EXPECT_EQ(materialv(GL_BACK, GL_EMISSION)[0], 0.25f);
  glMaterialiv(GL_FRONT, GL_AMBIENT, std::array<GLint, 4>{2147483647, 0, 0, 0}.data());
  EXPECT_NEAR(ctx->lighting.front.ambient[0], 1.0, 1e-6);  // unscaled
}

TEST_F(LightCommands, LightModelFlags) {
  glLightModelf(GL_LIGHT_MODEL_LOCAL_VIEWER, -0.0f);
  EXPECT_EQ(intValue(GL_LIGHT_MODEL_LOCAL_VIEWER), 0);
  // The flag is a comparison with zero, not a conversion to an integer, which would turn 1e-30
  // into 0; negative zero still counts as off.
  glLightModelf(GL_LIGHT_MODEL_TWO_SIDE, 1e-30f);
  EXPECT_EQ(intValue(GL_LIGHT_MODEL_TWO_SIDE), 1);
  glLightModelf(GL_LIGHT_MODEL_AMBIENT, 1);
  EXPECT_EQ(ctx.error(), GL_INVALID_ENUM);
}

TEST_F(LightCommands, MaterialArgumentTests) {
  // The index offset is accepted by the single-value integer form but refused by the float form;
  // the getter still returns it as a float.
  glMaterialf(GL_FRONT, GL_INDEX_OFFSET, 1);
  EXPECT_EQ(ctx.error(), GL_INVALID_ENUM);
  glMateriali(GL_FRONT, GL_INDEX_OFFSET, 1);
  EXPECT_EQ(ctx.error(), GL_NO_ERROR);
  EXPECT_EQ(materialv(GL_FRONT, GL_INDEX_OFFSET)[0], 1.0f);
  glMaterialfv(GL_FRONT, GL_SHININESS, std::array<float, 1>{129}.data());
  EXPECT_EQ(ctx.error(), GL_INVALID_VALUE);
  glMaterialfv(GL_FRONT, GL_SHININESS, std::array<float, 1>{128}.data());
  EXPECT_EQ(ctx.error(), GL_NO_ERROR);
  glMaterialf(GL_BACK, GL_SHININESS, -0.0f);
  EXPECT_EQ(ctx.error(), GL_NO_ERROR);
  // One array fills three separate fields, in the order ambient, diffuse, specular.
  glMaterialfv(GL_FRONT, GL_COLOR_INDEXES, std::array<float, 3>{1, 2, 3}.data());
  EXPECT_EQ(ctx->lighting.front.ambientIndex, 1.0f);
  EXPECT_EQ(ctx->lighting.front.diffuseIndex, 2.0f);
  EXPECT_EQ(ctx->lighting.front.specularIndex, 3.0f);
  EXPECT_EQ(materialv(GL_FRONT, GL_COLOR_INDEXES), (F4{1, 2, 3, -7}));
  std::array<GLint, 3> indexes{};
  glGetMaterialiv(GL_FRONT, GL_COLOR_INDEXES, indexes.data());
  EXPECT_EQ(indexes, (std::array<GLint, 3>{1, 2, 3}));
  glMaterialfv(GL_FRONT_AND_BACK + 1, GL_DIFFUSE, std::array<float, 4>{}.data());
  EXPECT_EQ(ctx.error(), GL_INVALID_ENUM);
  // Queries name exactly one face and one parameter, so the combined names that setters accept are
  // errors here, raised before the null buffer is touched.
  glGetMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, nullptr);
  EXPECT_EQ(ctx.error(), GL_INVALID_ENUM);
  glGetMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, nullptr);
  EXPECT_EQ(ctx.error(), GL_INVALID_ENUM);
}

TEST_F(LightCommands, ColourAndIndexMaterialModes) {
  // Shininess is not a colour and cannot track the current colour; the accepted call that follows
  // replaces both the face and the parameter.
  glColorMaterial(GL_FRONT, GL_SHININESS);
  EXPECT_EQ(ctx.error(), GL_INVALID_ENUM);
  glColorMaterial(GL_FRONT, GL_SPECULAR);
  EXPECT_EQ(intValue(GL_COLOR_MATERIAL_FACE), GL_FRONT);
  EXPECT_EQ(intValue(GL_COLOR_MATERIAL_PARAMETER), GL_SPECULAR);
  glIndexMaterialQRV(GL_FRONT, GL_INDEX_SHIFT);
  EXPECT_EQ(ctx.error(), GL_INVALID_ENUM);
  glIndexMaterialQRV(GL_BACK, GL_INDEX_OFFSET);
  EXPECT_EQ(ctx.error(), GL_NO_ERROR);
  EXPECT_EQ(intValue(GL_INDEX_MATERIAL_FACE_QRV), GL_BACK);
}

// Each count is the number of array elements a parameter name takes in that command, and -1 marks
// a name the command does not accept.
TEST(LightParameterCounts, Tables) {
  EXPECT_EQ(__glFogfvSize(GL_FOG_COLOR), 4);
  EXPECT_EQ(__glFogivSize(GL_FOG_MODE), 1);
  EXPECT_EQ(__glLightfvSize(GL_SPOT_DIRECTION), 3);
  EXPECT_EQ(__glLightivSize(GL_POSITION), 4);
  EXPECT_EQ(__glLightModelfvSize(GL_LIGHT_MODEL_AMBIENT), 4);
  EXPECT_EQ(__glMaterialfvSize(GL_COLOR_INDEXES), 3);
  EXPECT_EQ(__glMaterialfvSize(GL_INDEX_OFFSET), -1);
  EXPECT_EQ(__glMaterialivSize(GL_SHININESS), 1);
  EXPECT_EQ(__glLightfvSize(GL_SHININESS), -1);
}

// A change of the buffer's channel maxima rescales every stored scaled
// colour, and lighting is validated again.
TEST(LightColorScales, RescaledWhenTheMaximaChange) {
  fixture::MemoryDrawable wide(fixture::rgbaModes(32), 8, 8);
  rig::LightingContext ctx(fixture::rgbaModes(32));
  glFogfv(GL_FOG_COLOR, std::array<float, 4>{0.5f, 0.5f, 0.5f, 0.5f}.data());
  glLightfv(GL_LIGHT0, GL_AMBIENT, std::array<float, 4>{0.5f, 0.5f, 0.5f, 1}.data());
  ctx->dirtyGeneral = 0;
  // Only the red maximum changes, so stored reds go from 0.5 * 255 = 127.5 to 0.5 * 31 = 15.5
  // while green stays at 127.5. The stored values depend on these maxima, so they must be rescaled
  // together with colorScales.
  ctx->frontBuffer.redMaxf = 31.0f;
  __glUpdateColorScales(ctx.get());
  EXPECT_EQ(ctx->colorScales[0], 31.0f);
  EXPECT_FLOAT_EQ(ctx->fog.color[0], 15.5f);
  EXPECT_FLOAT_EQ(ctx->lights[0].ambient[0], 15.5f);
  EXPECT_FLOAT_EQ(ctx->lights[0].ambient[1], 127.5f);
  EXPECT_FLOAT_EQ(ctx->lighting.lightModelAmbient[0], 0.2f * 31.0f);
  EXPECT_FLOAT_EQ(__glScaledColor(ctx.get())[0], 31.0f);
  EXPECT_EQ(ctx->dirtyGeneral & 0x20, 0x20u);
}

}  // namespace
