// The defaults a first make-current leaves, the identification strings and
// the conversions of the state queries, read through the public API.
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "core/state_commands.h"
#include "tests/core/state_test_support.h"

namespace {

using statetest::CurrentContext;

// Each test makes a context current on a memory drawable, drives it through public GL calls and
// compares what the queries return with the expected state. The three small readers below convert
// one pname to integer, float or boolean; their arrays start at zero and have room for sixteen
// values, the size of a matrix, and only the first is returned. State the queries don't expose, or
// expose only after conversion, is read straight from the context. Tests that imitate glBegin do
// so by setting __glBeginMode, and must set it back before they read the error.
GLint getInteger(GLenum pname) {
  GLint v[16] = {};
  glGetIntegerv(pname, v);
  return v[0];
}
GLfloat getFloat(GLenum pname) {
  GLfloat v[16] = {};
  glGetFloatv(pname, v);
  return v[0];
}
GLboolean getBoolean(GLenum pname) {
  GLboolean v[16] = {};
  glGetBooleanv(pname, v);
  return v[0];
}

// Largest float used for a full-range colour, 2^32 - 2304; colorConstants[4] must hold the same
// value. A component of 1.0 reads back as half of it, 2147482496, which still fits a GLint, while
// half of 2^32 would not.
constexpr double kColorMax = 4294964992.0;

// One pname and the integer it must read back as right after creation.
struct IntegerDefault {
  GLenum pname;
  GLint value;
};

TEST(Defaults, IntegerStateStartsAtTheGlDefaults) {
  // Some rows depend on the format chosen below: the stencil masks read 0xFF because there are 8
  // stencil bits, the draw buffer is GL_FRONT because there is a single buffer, and the index
  // write mask is 0 because the format is RGBA.
  const IntegerDefault cases[] = {
      {GL_CULL_FACE_MODE, GL_BACK},
      {GL_FRONT_FACE, GL_CCW},
      {GL_SHADE_MODEL, GL_SMOOTH},
      {GL_COLOR_MATERIAL_FACE, GL_FRONT_AND_BACK},
      {GL_COLOR_MATERIAL_PARAMETER, GL_AMBIENT_AND_DIFFUSE},
      {GL_INDEX_MATERIAL_FACE_QRV, GL_FRONT_AND_BACK},
      {GL_INDEX_MATERIAL_PARAMETER_QRV, GL_INDEX_OFFSET},
      {GL_LINE_STIPPLE_PATTERN, 0xFFFF},
      {GL_LINE_STIPPLE_REPEAT, 1},
      {GL_FOG_MODE, GL_EXP},
      {GL_DEPTH_FUNC, GL_LESS},
      {GL_STENCIL_FUNC, GL_ALWAYS},
      {GL_STENCIL_REF, 0},
      {GL_STENCIL_VALUE_MASK, 0xFF},
      {GL_STENCIL_WRITEMASK, 0xFF},
      {GL_STENCIL_FAIL, GL_KEEP},
      {GL_STENCIL_PASS_DEPTH_FAIL, GL_KEEP},
      {GL_STENCIL_PASS_DEPTH_PASS, GL_KEEP},
      {GL_STENCIL_CLEAR_VALUE, 0},
      {GL_ALPHA_TEST_FUNC, GL_ALWAYS},
      {GL_BLEND_SRC, GL_ONE},
      {GL_BLEND_DST, GL_ZERO},
      {GL_INDEX_TEST_FUNC_QRV, GL_ALWAYS},
      {GL_LOGIC_OP_MODE, GL_COPY},
      {GL_INDEX_WRITEMASK, 0},
      {GL_PERSPECTIVE_CORRECTION_HINT, GL_DONT_CARE},
      {GL_POINT_SMOOTH_HINT, GL_DONT_CARE},
      {GL_LINE_SMOOTH_HINT, GL_DONT_CARE},
      {GL_POLYGON_SMOOTH_HINT, GL_DONT_CARE},
      {GL_FOG_HINT, GL_DONT_CARE},
      {GL_RENDER_MODE, GL_RENDER},
      {GL_NAME_STACK_DEPTH, 0},
      {GL_ATTRIB_STACK_DEPTH, 0},
      {GL_CLIENT_ATTRIB_STACK_DEPTH, 0},
      {GL_DRAW_BUFFER, GL_FRONT},
      {GL_MAX_LIST_NESTING, 64},
      {GL_MAX_LIGHTS, 8},
      {GL_MAX_CLIP_PLANES, 6},
      {GL_MAX_ATTRIB_STACK_DEPTH, 16},
      {GL_MAX_MODELVIEW_STACK_DEPTH, 32},
      {GL_MAX_PROJECTION_STACK_DEPTH, 2},
      {GL_MAX_TEXTURE_STACK_DEPTH, 10},
      {GL_MAX_NAME_STACK_DEPTH, 128},
      {GL_MAX_EVAL_ORDER, 30},
      {GL_MAX_PIXEL_MAP_TABLE, 65536},
      {GL_SUBPIXEL_BITS, 3},
      {GL_STENCIL_BITS, 8},
      {GL_DEPTH_BITS, 16},
      {GL_RED_BITS, 8},
      {GL_AUX_BUFFERS, 0},
  };
  // The last two arguments are the depth and stencil bits that GL_DEPTH_BITS and GL_STENCIL_BITS
  // must report.
  CurrentContext c(fixture::rgbaModes(32, false, 16, 8));
  ASSERT_TRUE(c.ok());
  for (const IntegerDefault& d : cases) {
    SCOPED_TRACE(d.pname);
    EXPECT_EQ(getInteger(d.pname), d.value);
  }
  // A rejected pname writes nothing and getInteger would then return its initial 0, so rows that
  // expect 0 could pass by accident. The error field catches that.
  EXPECT_EQ(c->error, static_cast<GLenum>(GL_NO_ERROR));
  // Queries with two results need their own array, because getInteger drops everything after the
  // first value.
  GLint dims[2];
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
  EXPECT_EQ(dims[0], 2048);
  EXPECT_EQ(dims[1], 2048);
  GLint modes[2];
  glGetIntegerv(GL_POLYGON_MODE, modes);
  EXPECT_EQ(modes[0], GL_FILL);
  EXPECT_EQ(modes[1], GL_FILL);
}

TEST(Defaults, FloatAndBooleanStateStartsAtTheGlDefaults) {
  // Double buffered this time, so the initial draw buffer is GL_BACK instead of GL_FRONT.
  CurrentContext c(fixture::rgbaModes(32, true));
  ASSERT_TRUE(c.ok());
  EXPECT_EQ(getFloat(GL_POINT_SIZE), 1.0f);
  EXPECT_EQ(getFloat(GL_LINE_WIDTH), 1.0f);
  EXPECT_EQ(getFloat(GL_FOG_DENSITY), 1.0f);
  EXPECT_EQ(getFloat(GL_FOG_START), 0.0f);
  EXPECT_EQ(getFloat(GL_FOG_END), 1.0f);
  EXPECT_EQ(getFloat(GL_FOG_INDEX), 0.0f);
  EXPECT_EQ(getFloat(GL_DEPTH_CLEAR_VALUE), 1.0f);
  EXPECT_EQ(getFloat(GL_ALPHA_TEST_REF), 0.0f);
  EXPECT_EQ(getFloat(GL_INDEX_CLEAR_VALUE), 0.0f);
  EXPECT_EQ(getInteger(GL_DRAW_BUFFER), GL_BACK);
  EXPECT_EQ(getBoolean(GL_DEPTH_WRITEMASK), GL_TRUE);
  EXPECT_EQ(getBoolean(GL_DOUBLEBUFFER), GL_TRUE);
  EXPECT_EQ(getBoolean(GL_RGBA_MODE), GL_TRUE);
  EXPECT_EQ(getBoolean(GL_INDEX_MODE), GL_FALSE);
  EXPECT_EQ(getBoolean(GL_STEREO), GL_FALSE);
  EXPECT_EQ(getBoolean(GL_LIGHT_MODEL_TWO_SIDE), GL_FALSE);
  EXPECT_EQ(getBoolean(GL_DITHER), GL_TRUE);
  EXPECT_EQ(getBoolean(GL_BLEND), GL_FALSE);
  EXPECT_EQ(getBoolean(GL_STENCIL_VALUE_MASK), GL_FALSE);  // no stencil bits: mask 0
  GLboolean mask[4];
  glGetBooleanv(GL_COLOR_WRITEMASK, mask);
  for (GLboolean m : mask) EXPECT_EQ(m, GL_TRUE);
  GLfloat range[2];
  glGetFloatv(GL_LINE_WIDTH_RANGE, range);
  EXPECT_EQ(range[0], 0.5f);
  EXPECT_EQ(range[1], 10.0f);
  EXPECT_EQ(getFloat(GL_POINT_SIZE_GRANULARITY), 0.125f);
  GLfloat ambient[4];
  glGetFloatv(GL_LIGHT_MODEL_AMBIENT, ambient);  // scaled in, unscaled out
  EXPECT_NEAR(ambient[0], 0.2f, 1e-6f);
  EXPECT_NEAR(ambient[2], 0.2f, 1e-6f);
  EXPECT_EQ(ambient[3], 1.0f);
  // Filled with 9 so that the zeros checked below must have been written by the query.
  GLfloat fog[4] = {9, 9, 9, 9};
  glGetFloatv(GL_FOG_COLOR, fog);
  for (GLfloat f : fog) EXPECT_EQ(f, 0.0f);
}

TEST(Defaults, LightsAndMaterialsStartAtTheGlDefaults) {
  CurrentContext c(fixture::rgbaModes(32));
  ASSERT_TRUE(c.ok());
  const float red = c->frontBuffer.redMaxf;
  // Asserted rather than expected, since the scaled light values below are all worked out from
  // this maximum.
  ASSERT_EQ(red, 255.0f);
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    const LightSource& l = c->lights[i];
    // Only light 0 starts with white diffuse and specular colours; the other seven start black.
    // Alpha is 1 for each light, hence 255 in framebuffer units.
    const float on = i == 0 ? red : 0.0f;
    EXPECT_EQ(l.diffuse[0], on);  // scaled to the buffer
    EXPECT_EQ(l.specular[2], on);
    EXPECT_EQ(l.diffuse[3], 255.0f);
    EXPECT_EQ(l.ambient[0], 0.0f);
    EXPECT_EQ(l.position[2], 1.0f);
    EXPECT_EQ(l.spotDirection[2], -1.0f);
    EXPECT_EQ(l.spotCutoff, 180.0f);
    EXPECT_EQ(l.constantAttenuation, 1.0f);
  }
  const MaterialState& front = c->lighting.front;
  // Ambient, diffuse and specular are held unscaled in the material, unlike the emission, which is
  // already multiplied by the buffer maximum.
  EXPECT_EQ(front.ambient[0], 0.2f);
  EXPECT_EQ(front.diffuse[1], 0.8f);
  EXPECT_EQ(front.specular[3], 1.0f);
  EXPECT_EQ(front.emission[3], 255.0f);  // scaled: alpha 1 in framebuffer units
  EXPECT_EQ(front.diffuseIndex, 1.0f);
  // Compares bytes, not float values, so the two faces must match exactly, padding included.
  EXPECT_EQ(std::memcmp(&front, &c->lighting.back, sizeof(MaterialState)), 0);
  for (int i = 0; i < 128; ++i) EXPECT_EQ(c->polygonStipple.stipple[i], 0xFF);
}

TEST(Defaults, RasterPositionStartsValidAndEdgeFlagsStartOn) {
  CurrentContext c(fixture::rgbaModes(32), 16, 8, true);
  ASSERT_TRUE(c.ok());
  // Must stay a reference: rasterPos.color is a pointer into this same structure, and in a copy it
  // would still point at the context's own front colour, so the pointer comparison below would
  // fail.
  const CurrentValues& k = c->current;
  EXPECT_EQ(k.currentEdgeFlag, GL_TRUE);
  EXPECT_EQ(k.rasterPosValid, GL_TRUE);
  // Window coordinates are held with a bias, so window x 0 is stored as 6144.5 and not as 0.
  EXPECT_EQ(k.rasterPos.window[0], 6144.5f);
  // Held top-down: window y 0 lies one drawable height (8) above the bias.
  EXPECT_EQ(k.rasterPos.window[1], 6144.5f + 8.0f - c->windowEpsilon);
  EXPECT_EQ(k.rasterPos.clip[3], 1.0f);
  EXPECT_EQ(k.rasterPos.texture[3], 1.0f);
  EXPECT_EQ(k.rasterPos.color, k.rasterPos.front);
  EXPECT_EQ(k.rasterPos.front[1], 1.0f);
}

TEST(Defaults, ColourIndexFormatsStartWithTheFullIndexMask) {
  CurrentContext c(fixture::indexModes(8));
  ASSERT_TRUE(c.ok());
  // All eight index bits are writable: 2^8 - 1 = 255. The RGBA context above reads 0 for the same
  // pname.
  EXPECT_EQ(getInteger(GL_INDEX_WRITEMASK), 255);
  EXPECT_EQ(getBoolean(GL_INDEX_MODE), GL_TRUE);
  EXPECT_EQ(getInteger(GL_INDEX_BITS), 8);
}

TEST(Defaults, ConstantsAndTables) {
  CurrentContext c(fixture::rgbaModes(16));
  ASSERT_TRUE(c.ok());
  // The constants come in pairs, a maximum followed by its reciprocal. Reciprocals are compared by
  // bit pattern so that a difference in the last bit can't hide behind a rounded decimal.
  EXPECT_EQ(c->colorConstants[0], 255.0f);
  EXPECT_EQ(std::bit_cast<uint32_t>(c->colorConstants[1]), 0x3B808081u);
  EXPECT_EQ(c->colorConstants[2], 65535.0f);
  EXPECT_EQ(std::bit_cast<uint32_t>(c->colorConstants[3]), 0x37800080u);
  EXPECT_EQ(std::bit_cast<uint32_t>(c->colorConstants[4]), 0x4F7FFFF7u);
  EXPECT_EQ(c->colorConstants[4], 4294964992.0f);
  EXPECT_EQ(std::bit_cast<uint32_t>(c->colorConstants[5]), 0x2F800005u);
  EXPECT_EQ(c->ubyteToFloat[0], 0.0f);
  // Table entries are the byte times the rounded reciprocal. The expected value multiplies in the
  // same way, because dividing by 255 could differ in the last bit.
  EXPECT_EQ(c->ubyteToFloat[255], 255.0f * std::bit_cast<float>(0x3B808081u));
  EXPECT_EQ(c->ubyteToFloat[51], 51.0f * std::bit_cast<float>(0x3B808081u));
  // 2^-11, exactly the spacing of floats between 4096 and 8192. Subtracting it from a biased
  // window coordinate such as 6152.5 therefore moves it by one representable step.
  EXPECT_EQ(c->windowEpsilon, 0.00048828125f);
  EXPECT_EQ(c->halfMinusEpsilon, 0.5f - 0.00048828125f);
  EXPECT_EQ(c->alphaTestSize, 256);
  // 16-bit pixels have 5 red and 6 green bits here, so the maxima are 31 and 63.
  EXPECT_EQ(c->frontBuffer.oneOverRed, 1.0f / 31.0f);
  EXPECT_EQ(c->frontBuffer.oneOverGreen, 1.0f / 63.0f);
  // The factor takes an alpha in framebuffer units to the range 0 to 255, which matches the 256
  // entries of the alpha test table.
  EXPECT_EQ(c->alphaTestQuantise, 255.0f / c->frontBuffer.alphaMaxf);
}

TEST(IdentificationStrings, AreTheSystemsOwn) {
  CurrentContext c(fixture::rgbaModes(32));
  ASSERT_TRUE(c.ok());
  // Use this only for names that are accepted: building a std::string from a null pointer is
  // undefined, so the failing calls below test the raw result instead.
  auto str = [](GLenum name) { return std::string(reinterpret_cast<const char*>(glGetString(name))); };
  EXPECT_EQ(str(GL_VENDOR), "QRV");
  EXPECT_EQ(str(GL_RENDERER), "Zorva");
  EXPECT_EQ(str(GL_VERSION), "1.1 Zorva Beta 2");
  // The comparison is exact, including the order of the names and the space that ends the list.
  EXPECT_EQ(str(GL_EXTENSIONS),
            "GL_EXT_abgr GL_EXT_bgra GL_EXT_packed_pixels GL_EXT_paletted_texture GL_EXT_vertex_array "
            "GL_QRV_compiled_vertex_array GL_QRV_cull_vertex GL_QRV_index_array_formats GL_QRV_index_func "
            "GL_QRV_index_material GL_QRV_index_texture GL_WIN_swap_hint ");
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_EQ(glGetString(0x1234), nullptr);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM));
  __glBeginMode = kBeginInside;
  EXPECT_EQ(glGetString(GL_VENDOR), nullptr);
  // Restored before the error is read, because glGetError inside glBegin/glEnd would answer 0 and
  // leave the error pending.
  __glBeginMode = kBeginOutside;
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_OPERATION));
}

TEST(Queries, IntegerReadsOfFloatsRoundHalfAwayFromZeroAfterNarrowing) {
  CurrentContext c(fixture::rgbaModes(32));
  ASSERT_TRUE(c.ok());
  // Half is added away from zero, the sum is narrowed to float, and then the fraction is dropped.
  // So 2.4 gives 2.9 and reads 2, while 0.49999997 + 0.5 lies halfway between two floats, narrows
  // to 1.0 and reads 1. The value 1e10 doesn't fit a GLint and must read as INT_MIN.
  const struct {
    float value;
    GLint expected;
  } cases[] = {{2.5f, 3},  {2.4f, 2},  {-2.5f, -3}, {-2.4f, -2},       {0.49999997f, 1},
               {-0.0f, 0}, {0.0f, 0},  {-0.49999997f, -1}, {1e10f, INT_MIN}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.value);
    // Fog start serves as the carrier because it accepts negative values, which glPointSize would
    // reject.
    glFogf(GL_FOG_START, k.value);
    EXPECT_EQ(getInteger(GL_FOG_START), k.expected);
  }
  glPointSize(2.5f);
  EXPECT_EQ(getInteger(GL_POINT_SIZE), 3);
}

TEST(Queries, ColourRangeValuesCoverTheIntegerRange) {
  CurrentContext c(fixture::rgbaModes(32));
  ASSERT_TRUE(c.ok());
  glClearColor(1.0f, 0.5f, 0.0f, 0.25f);
  GLint v[4];
  glGetIntegerv(GL_COLOR_CLEAR_VALUE, v);
  EXPECT_EQ(v[0], 2147482496);
  // A component c becomes floor(c * kColorMax / 2), so 0.5 gives a quarter of kColorMax,
  // 1073741248.
  EXPECT_EQ(v[1], static_cast<GLint>(kColorMax * 0.25));
  EXPECT_EQ(v[2], 0);
  EXPECT_EQ(v[3], static_cast<GLint>(kColorMax * 0.125));
  // The accumulation clear colour may be negative, which makes it the way to test the lower half
  // of the range.
  glClearAccum(-1.0f, -0.5f, 1e-9f, -1e-9f);
  glGetIntegerv(GL_ACCUM_CLEAR_VALUE, v);
  EXPECT_EQ(v[0], -2147482496);
  EXPECT_EQ(v[1], -static_cast<GLint>(kColorMax * 0.25));
  // 1e-9 * 2147482496 is about 2.147, so the positive value floors to 2 and the negative one to
  // -3.
  EXPECT_EQ(v[2], 2);   // floor, not rounding
  EXPECT_EQ(v[3], -3);
  // Depth is mapped like a colour and not rounded like a point size, so 1.0 doesn't read as 1.
  EXPECT_EQ(getInteger(GL_DEPTH_CLEAR_VALUE), 2147482496);
  GLdouble d[4];
  glGetDoublev(GL_COLOR_CLEAR_VALUE, d);
  EXPECT_EQ(d[1], 0.5);
}

TEST(Queries, ScaledColoursComeBackUnscaled) {
  CurrentContext c(fixture::rgbaModes(32));
  ASSERT_TRUE(c.ok());
  // The fog colour is held in framebuffer units: scaled in, unscaled out.
  const GLfloat given[4] = {0.2f, 0.4f, 0.6f, 0.8f};
  glFogfv(GL_FOG_COLOR, given);
  EXPECT_NEAR(c->fog.color[1], 0.4f * 255.0f, 1e-4f);
  GLfloat f[4];
  glGetFloatv(GL_FOG_COLOR, f);
  EXPECT_NEAR(f[0], 0.2f, 1e-6f);
  EXPECT_NEAR(f[3], 0.8f, 1e-6f);
  const GLfloat white[4] = {1.0f, 0.0f, 0.0f, 0.0f};
  glFogfv(GL_FOG_COLOR, white);
  GLint i[4];
  glGetIntegerv(GL_FOG_COLOR, i);
  // The stored 255 is multiplied by a rounded reciprocal and the product can miss 1 by a tiny
  // amount, which matters at this magnitude. The expected value repeats that calculation in long
  // double instead of using 2147482496.
  EXPECT_EQ(i[0], static_cast<GLint>(std::floor(255.0L * c->frontBuffer.oneOverRed * kColorMax * 0.5L)));
  EXPECT_EQ(i[1], 0);
  GLboolean b[4];
  glGetBooleanv(GL_FOG_COLOR, b);
  EXPECT_EQ(b[0], GL_TRUE);
  EXPECT_EQ(b[1], GL_FALSE);
}

TEST(Queries, BooleansAndTheirNumbers) {
  CurrentContext c(fixture::rgbaModes(32));
  ASSERT_TRUE(c.ok());
  // The 2 shows which reads normalise: integer and float queries return the stored number, while a
  // boolean query turns it into 1.
  glColorMask(2, 0, 1, 0);
  GLint i[4];
  glGetIntegerv(GL_COLOR_WRITEMASK, i);
  EXPECT_EQ(i[0], 2);
  EXPECT_EQ(i[2], 1);
  GLboolean b[4];
  glGetBooleanv(GL_COLOR_WRITEMASK, b);
  EXPECT_EQ(b[0], 1);
  EXPECT_EQ(b[1], 0);
  EXPECT_EQ(b[2], 1);
  GLfloat f[4];
  glGetFloatv(GL_COLOR_WRITEMASK, f);
  EXPECT_EQ(f[0], 2.0f);
  // Written straight into the context so that only the conversion is tested. Negative zero counts
  // as false, and 1e-30 counts as true although an integer read would round it to 0.
  c->fog.density = -0.0f;
  EXPECT_EQ(getBoolean(GL_FOG_DENSITY), GL_FALSE);
  c->fog.density = 1e-30f;
  EXPECT_EQ(getBoolean(GL_FOG_DENSITY), GL_TRUE);
  EXPECT_EQ(getBoolean(GL_CULL_FACE_MODE), GL_TRUE);
  EXPECT_EQ(getFloat(GL_CULL_FACE_MODE), static_cast<float>(GL_BACK));
  glStencilFunc(GL_LESS, 0, 0);
  EXPECT_EQ(getBoolean(GL_STENCIL_FUNC), GL_TRUE);
  EXPECT_EQ(getInteger(GL_DITHER), 1);
  EXPECT_EQ(getFloat(GL_DITHER), 1.0f);
}

TEST(Queries, SixteenBitValuesExtendAsTheirSign) {
  // No depth buffer and 16 stencil bits, so that the full 16-bit mask has its top bit in use.
  CurrentContext c(fixture::rgbaModes(32, false, 0, 16));
  ASSERT_TRUE(c.ok());
  glStencilMask(0xFFFF);
  // The stencil mask is extended as a signed value, so 0xFFFF becomes -1. The stipple pattern
  // below is extended as unsigned, so 0x8001 stays 32769.
  EXPECT_EQ(getInteger(GL_STENCIL_WRITEMASK), -1);
  glLineStipple(3, 0x8001);
  EXPECT_EQ(getInteger(GL_LINE_STIPPLE_PATTERN), 0x8001);
  EXPECT_EQ(getInteger(GL_LINE_STIPPLE_REPEAT), 3);
}

TEST(Queries, ErrorsWriteNothing) {
  CurrentContext c(fixture::rgbaModes(32));
  ASSERT_TRUE(c.ok());
  // Sevens mark the array, so any write by a failing query shows.
  GLint v[4] = {7, 7, 7, 7};
  glGetIntegerv(0x1234, v);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM));
  EXPECT_EQ(v[0], 7);
  __glBeginMode = kBeginInside;
  glGetIntegerv(GL_CULL_FACE_MODE, v);
  EXPECT_EQ(v[0], 7);
  // glGetError inside glBegin/glEnd answers 0 and leaves its own error pending.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  __glBeginMode = kBeginOutside;
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_OPERATION));
  // Reading the error cleared it, so the second call finds nothing pending.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  // Points at a known object so that a write by the rejected query would change it.
  void* p = &v;
  glGetPointerv(0x1234, &p);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM));
  EXPECT_EQ(p, static_cast<void*>(&v));
}

TEST(Queries, ConverterWritesOnlyKnownKindsAndFourScaledComponents) {
  CurrentContext c(fixture::rgbaModes(32));
  ASSERT_TRUE(c.ok());
  // Framebuffer units for a format whose maximum is 255: 255 must come out as 1.0 and is true as a
  // boolean.
  const float source[4] = {255.0f, 0.0f, 127.5f, 255.0f};
  GLfloat out[4] = {-1, -1, -1, -1};
  // The count passed is 1, yet four floats are written, so a caller's buffer needs room for four
  // whatever count it gives.
  __glConvertGetValues(c.get(), 4, source, 1, out, 1);  // scaled colour: always four
  EXPECT_EQ(out[0], 1.0f);
  EXPECT_EQ(out[3], 1.0f);
  GLboolean b[4] = {9, 9, 9, 9};
  __glConvertGetValues(c.get(), 4, source, 4, b, 2);  // but count booleans
  EXPECT_EQ(b[0], 1);
  EXPECT_EQ(b[1], 0);
  EXPECT_EQ(b[2], 9);
  GLint i[1] = {5};
  // Source kind 5 isn't one the converter knows, so the destination keeps its 5.
  __glConvertGetValues(c.get(), 5, source, 3, i, 1);
  EXPECT_EQ(i[0], 5);
}

}  // namespace

namespace {

using statetest::CurrentContext;

TEST(Queries, CurrentValuesReadBackThroughTheGenericQueries) {
  CurrentContext c(fixture::rgbaModes(32));
  ASSERT_TRUE(c.ok());
  // The alpha of -1 shows that the current colour is kept unclamped and reads back as a negative
  // integer.
  glColor4f(1.0f, 0.5f, 0.0f, -1.0f);
  GLint i[4] = {};
  glGetIntegerv(GL_CURRENT_COLOR, i);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_EQ(i[0], static_cast<GLint>(kColorMax * 0.5));
  EXPECT_EQ(i[1], static_cast<GLint>(kColorMax * 0.25));
  EXPECT_EQ(i[2], 0);
  EXPECT_EQ(i[3], -static_cast<GLint>(kColorMax * 0.5));
  GLfloat f[4] = {};
  glGetFloatv(GL_CURRENT_COLOR, f);
  EXPECT_EQ(f[1], 0.5f);
  glIndexf(2.5f);
  // An index isn't a colour component: 2.5 is rounded to 3 instead of being spread over the
  // integer range.
  EXPECT_EQ(getInteger(GL_CURRENT_INDEX), 3);
  glNormal3f(0.0f, -1.0f, 0.5f);
  glGetFloatv(GL_CURRENT_NORMAL, f);
  EXPECT_EQ(f[1], -1.0f);
  EXPECT_EQ(f[2], 0.5f);
  glGetIntegerv(GL_CURRENT_NORMAL, i);
  // Normals use the colour mapping when read as integers, so -1.0 gives -2147482496.
  EXPECT_EQ(i[1], -static_cast<GLint>(kColorMax * 0.5));
  glTexCoord4f(0.25f, 2.0f, -3.0f, 1.0f);
  glGetFloatv(GL_CURRENT_TEXTURE_COORDS, f);
  EXPECT_EQ(f[0], 0.25f);
  EXPECT_EQ(f[2], -3.0f);
  EXPECT_EQ(getBoolean(GL_EDGE_FLAG), GL_TRUE);
  glEdgeFlag(GL_FALSE);
  EXPECT_EQ(getBoolean(GL_EDGE_FLAG), GL_FALSE);
  // Covers all reads since the check above, so a query that was refused can't pass on values left
  // over in the arrays.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
