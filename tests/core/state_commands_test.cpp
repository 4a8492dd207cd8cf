// The raster, fragment and enable state commands: what they store, the
// clamps, the errors in their order and the marks they leave.
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "tests/core/state_test_support.h"

namespace {

using statetest::CurrentContext;
using statetest::expectMarks;
using statetest::Marks;

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The bytes of the whole GL state region, padding included.
std::vector<uint8_t> stateBytes(const RenderContext* ctx) {
  // The region runs from point up to, but not including, renderMode. It depends on the member
  // order of the context: a member moved outside these two is no longer compared.
  const auto* first = reinterpret_cast<const uint8_t*>(&ctx->point);
  const auto* last = reinterpret_cast<const uint8_t*>(&ctx->renderMode);
  return std::vector<uint8_t>(first, last);
}

// Needed where == is too weak: it calls -0.0 and 0.0 equal and a NaN unequal to itself.
bool sameBits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

// One command and the marks it must leave.
struct MarkCase {
  // The name appears in the trace of a failure. The marks are two bit masks and a flag, and they
  // must match exactly, so a bit too many fails as well as one missing.
  const char* name;
  std::function<void()> command;
  Marks marks;
};

// The cases run in order on one context and their state adds up. Marks are cleared before each, so
// only the bits of that command are seen. Some depend on the chosen value: polygon mode fill gives
// 0x4, line adds 0x2 for 0x6 and point adds 0x8 for 0xC.
TEST(StateCommands, EachCommandMarksExactlyItsDirtyBits) {
  const MarkCase cases[] = {
      {"AlphaFunc", [] { glAlphaFunc(GL_LESS, 0.5f); }, {0x1, 0x1, true}},
      {"BlendFunc", [] { glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); }, {0x1, 0, true}},
      {"ClearAccum", [] { glClearAccum(0, 0, 0, 0); }, {0x1, 0, true}},
      {"ClearColor", [] { glClearColor(0.5f, 0, 0, 0); }, {0, 0, false}},
      {"ClearDepth", [] { glClearDepth(0.5); }, {0x1, 0, true}},
      {"ClearIndex", [] { glClearIndex(3); }, {0, 0, false}},
      {"ClearStencil", [] { glClearStencil(1); }, {0x1, 0, true}},
      {"ColorMask", [] { glColorMask(1, 0, 1, 0); }, {0x1, 0, true}},
      {"CullFace", [] { glCullFace(GL_FRONT); }, {0x4, 0, true}},
      {"DepthFunc", [] { glDepthFunc(GL_EQUAL); }, {0x80, 0, true}},
      {"DepthMask", [] { glDepthMask(GL_FALSE); }, {0x80, 0, true}},
      {"DrawBuffer", [] { glDrawBuffer(GL_FRONT); }, {0x1, 0, true}},
      {"FrontFace", [] { glFrontFace(GL_CW); }, {0x4, 0, true}},
      {"PerspectiveHint", [] { glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST); }, {0x1, 0, true}},
      {"PointHint", [] { glHint(GL_POINT_SMOOTH_HINT, GL_NICEST); }, {0x8, 0, true}},
      {"LineHint", [] { glHint(GL_LINE_SMOOTH_HINT, GL_NICEST); }, {0x2, 0, true}},
      {"PolygonHint", [] { glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST); }, {0x4, 0, true}},
      {"FogHint", [] { glHint(GL_FOG_HINT, GL_NICEST); }, {0x1, 0, true}},
      {"IndexFunc", [] { glIndexFuncQRV(GL_LESS, 2.0f); }, {0x1, 0x8, true}},
      {"IndexMask", [] { glIndexMask(1); }, {0x1, 0, true}},
      {"LineStipple", [] { glLineStipple(2, 0xF0F0); }, {0x2, 0, true}},
      {"LineWidth", [] { glLineWidth(2); }, {0x2, 0, true}},
      {"LogicOp", [] { glLogicOp(GL_XOR); }, {0x1, 0, true}},
      {"PointSize", [] { glPointSize(2); }, {0x8, 0, true}},
      {"PolygonModeFill", [] { glPolygonMode(GL_FRONT, GL_FILL); }, {0x4, 0, true}},
      {"PolygonModeLine", [] { glPolygonMode(GL_FRONT, GL_LINE); }, {0x6, 0, true}},
      {"PolygonModePoint", [] { glPolygonMode(GL_BACK, GL_POINT); }, {0xC, 0, true}},
      {"ShadeModel", [] { glShadeModel(GL_FLAT); }, {0x1, 0, true}},
      {"StencilFunc", [] { glStencilFunc(GL_LESS, 1, 1); }, {0x1, 0x2, true}},
      {"StencilMask", [] { glStencilMask(1); }, {0x1, 0x2, true}},
      {"StencilOp", [] { glStencilOp(GL_KEEP, GL_INCR, GL_DECR); }, {0x1, 0x4, true}},
      {"PolygonOffset", [] { glPolygonOffset(1, 1); }, {0x4, 0, true}},
      {"EnableDepthTest", [] { glEnable(GL_DEPTH_TEST); }, {0x81, 0, true}},
      {"EnableOffsetFill", [] { glEnable(GL_POLYGON_OFFSET_FILL); }, {0x5, 0, true}},
      {"EnableOffsetLine", [] { glEnable(GL_POLYGON_OFFSET_LINE); }, {0x3, 0, true}},
      {"EnableOffsetPoint", [] { glEnable(GL_POLYGON_OFFSET_POINT); }, {0x9, 0, true}},
      {"EnableLight3", [] { glEnable(GL_LIGHT3); }, {0x20, 0, true}},
      {"EnableLighting", [] { glEnable(GL_LIGHTING); }, {0x20, 0, true}},
      {"EnableLineStipple", [] { glEnable(GL_LINE_STIPPLE); }, {0x2, 0, true}},
      {"EnablePolygonStipple", [] { glEnable(GL_POLYGON_STIPPLE); }, {0x4, 0, true}},
      {"EnableCullFace", [] { glEnable(GL_CULL_FACE); }, {0x4, 0, true}},
      {"EnableScissor", [] { glEnable(GL_SCISSOR_TEST); }, {0x101, 0, true}},
      {"EnableBlend", [] { glEnable(GL_BLEND); }, {0x1, 0, true}},
      {"EnableTexture2D", [] { glEnable(GL_TEXTURE_2D); }, {0x1, 0, true}},
      {"EnableClipPlane", [] { glEnable(GL_CLIP_PLANE5); }, {0x1, 0, true}},
      {"EnableMap", [] { glEnable(GL_MAP1_VERTEX_3); }, {0x1, 0, true}},
      {"EnableColorMaterial", [] { glEnable(GL_COLOR_MATERIAL); }, {0, 0, false}},
      {"EnableVertexArray", [] { glEnable(GL_VERTEX_ARRAY); }, {0x200, 0, true}},
      {"EnableClientState", [] { glEnableClientState(GL_COLOR_ARRAY); }, {0x200, 0, true}},
      {"CullParameter", [] {
         // The position is handed over as an array, so this case needs a local variable and a body
         // of its own.
         GLfloat p[4] = {1, 2, 3, 4};
         glCullParameterfvQRV(GL_CULL_VERTEX_EYE_POSITION_QRV, p);
       }, {0x1, 0, true}},
  };
  // The format has eight stencil bits, so the stencil commands have values to store.
  CurrentContext c(fixture::rgbaModes(32, false, 16, 8));
  ASSERT_TRUE(c.ok());
  for (const MarkCase& mc : cases) {
    // Adds the case name to each failure below, which otherwise would show only the shared line.
    SCOPED_TRACE(mc.name);
    c.clearMarks();
    mc.command();
    EXPECT_EQ(c->error, static_cast<GLenum>(GL_NO_ERROR));
    expectMarks(c, mc.marks);
  }
}

// Each command has valid arguments that would change state outside a primitive, so the error and
// the unchanged bytes can come only from the begin mode.
TEST(StateCommands, BetweenBeginAndEndEveryCommandRefusesAndStoresNothing) {
  CurrentContext c(fixture::rgbaModes(32));
  ASSERT_TRUE(c.ok());
  const std::function<void()> commands[] = {
      [] { glAlphaFunc(GL_LESS, 0.5f); },   [] { glBlendFunc(GL_ONE, GL_ONE); },
      [] { glClearColor(1, 1, 1, 1); },     [] { glClearIndex(1); },
      [] { glCullFace(GL_FRONT); },         [] { glDrawBuffer(GL_FRONT); },
      [] { glLineWidth(3); },               [] { glPointSize(3); },
      [] { glPolygonMode(GL_FRONT, GL_LINE); }, [] { glEnable(GL_BLEND); },
      [] { glDisable(GL_DITHER); },         [] { glEnableClientState(GL_VERTEX_ARRAY); },
      [] { glPolygonOffset(1, 1); },        [] { glStencilOp(GL_ZERO, GL_ZERO, GL_ZERO); },
  };
  // Taken once before the loop: the comparison after it covers the commands together, while the
  // error is checked for each one.
  const std::vector<uint8_t> before = stateBytes(c.get());
  for (const auto& command : commands) {
    // Mode and error are set again for each command, so none can pass on what the one before it
    // left behind.
    __glBeginMode = kBeginInside;
    c->error = GL_NO_ERROR;
    command();
    EXPECT_EQ(c->error, static_cast<GLenum>(GL_INVALID_OPERATION));
  }
  __glBeginMode = kBeginInside;
  c->error = GL_NO_ERROR;
  // Dithering is on by default, so GL_FALSE here shows that the query was refused and not that it
  // read the state.
  EXPECT_EQ(glIsEnabled(GL_DITHER), GL_FALSE);
  EXPECT_EQ(c->error, static_cast<GLenum>(GL_INVALID_OPERATION));
  // The begin mode lives outside the context object, so it must be put back or the code that runs
  // next would still seem to be inside a primitive.
  __glBeginMode = kBeginOutside;
  EXPECT_EQ(before, stateBytes(c.get()));
  // The array enables and the dirty word are checked by name, next to the byte comparison.
  EXPECT_EQ(c->arrayEnables.enableMask, 0u);
  EXPECT_EQ(c->dirtyGeneral, 0u);
}

// One rejected call and the error it must raise.
struct ErrorCase {
  // The error is part of the case because an unknown enum, a bad number and a buffer the format
  // lacks each raise a different one.
  const char* name;
  std::function<void()> command;
  GLenum error;
};

// Many values lie just outside a valid run, such as GL_NEVER - 1, GL_SET + 1 or the ninth light,
// to catch a bound that is off by one. Others are real enums in the wrong place: GL_SET is a logic
// operation but no stencil operation. A NaN width is refused like zero, which a plain test for
// width <= 0 would let through.
TEST(StateCommands, RefusedArgumentsRaiseTheirErrorAndStoreNothing) {
  const ErrorCase cases[] = {
      {"AlphaFuncBelowNever", [] { glAlphaFunc(GL_NEVER - 1, 0); }, GL_INVALID_ENUM},
      {"AlphaFuncAboveAlways", [] { glAlphaFunc(GL_ALWAYS + 1, 0); }, GL_INVALID_ENUM},
      {"BlendSrcColorAsSource", [] { glBlendFunc(GL_SRC_COLOR, GL_ONE); }, GL_INVALID_ENUM},
      {"BlendSaturateAsDestination", [] { glBlendFunc(GL_ONE, GL_SRC_ALPHA_SATURATE); }, GL_INVALID_ENUM},
      {"CullFaceNone", [] { glCullFace(GL_NONE); }, GL_INVALID_ENUM},
      {"DepthFunc", [] { glDepthFunc(0x1234); }, GL_INVALID_ENUM},
      {"FrontFace", [] { glFrontFace(GL_FRONT); }, GL_INVALID_ENUM},
      {"HintModeFirst", [] { glHint(GL_FOG_HINT, 0x1234); }, GL_INVALID_ENUM},
      {"HintTarget", [] { glHint(0x1234, GL_NICEST); }, GL_INVALID_ENUM},
      {"IndexFunc", [] { glIndexFuncQRV(0x1234, 0); }, GL_INVALID_ENUM},
      {"LineWidthZero", [] { glLineWidth(0.0f); }, GL_INVALID_VALUE},
      {"LineWidthMinusZero", [] { glLineWidth(-0.0f); }, GL_INVALID_VALUE},
      {"LineWidthNegative", [] { glLineWidth(-1.0f); }, GL_INVALID_VALUE},
      {"LineWidthNaN", [] { glLineWidth(std::numeric_limits<float>::quiet_NaN()); }, GL_INVALID_VALUE},
      {"PointSizeNaN", [] { glPointSize(std::numeric_limits<float>::quiet_NaN()); }, GL_INVALID_VALUE},
      {"PointSizeZero", [] { glPointSize(0.0f); }, GL_INVALID_VALUE},
      {"LogicOp", [] { glLogicOp(GL_SET + 1); }, GL_INVALID_ENUM},
      {"ShadeModel", [] { glShadeModel(GL_FLAT + 2); }, GL_INVALID_ENUM},
      {"StencilFunc", [] { glStencilFunc(0x1234, 0, 0); }, GL_INVALID_ENUM},
      {"StencilOpSecond", [] { glStencilOp(GL_KEEP, 0x1234, 0x5678); }, GL_INVALID_ENUM},
      {"StencilOpThird", [] { glStencilOp(GL_KEEP, GL_KEEP, GL_SET); }, GL_INVALID_ENUM},
      {"DrawBufferRight", [] { glDrawBuffer(GL_FRONT_RIGHT); }, GL_INVALID_OPERATION},
      {"DrawBufferAux", [] { glDrawBuffer(GL_AUX0); }, GL_INVALID_OPERATION},
      {"DrawBufferUnknown", [] { glDrawBuffer(0x1234); }, GL_INVALID_ENUM},
      {"EnableLight8", [] { glEnable(GL_LIGHT0 + 8); }, GL_INVALID_ENUM},
      {"EnableClipPlane6", [] { glEnable(GL_CLIP_PLANE0 + 6); }, GL_INVALID_ENUM},
      {"DisableUnknown", [] { glDisable(0x1234); }, GL_INVALID_ENUM},
      {"ClientStateUnknown", [] { glEnableClientState(GL_VERTEX_ARRAY - 1); }, GL_INVALID_ENUM},
      {"CullParameterUnknown", [] {
         GLfloat p[4] = {};
         glCullParameterfvQRV(0x1234, p);
       }, GL_INVALID_ENUM},
      {"CullParameterDoubleUnknown", [] {
         // The double form has to refuse an unknown name as well, not only the float form above.
         GLdouble p[4] = {};
         glCullParameterdvQRV(0x1234, p);
       }, GL_INVALID_ENUM},
  };
  CurrentContext c(fixture::rgbaModes(32, false, 16, 8));
  ASSERT_TRUE(c.ok());
  for (const ErrorCase& ec : cases) {
    SCOPED_TRACE(ec.name);
    c.clearMarks();
    // A fresh snapshot for each case, so a stored value is blamed on the command that stored it.
    const std::vector<uint8_t> before = stateBytes(c.get());
    ec.command();
    EXPECT_EQ(c->error, ec.error);
    EXPECT_EQ(before, stateBytes(c.get()));
    // A refused command must leave no work for the next draw, and the begin mode must still be
    // outside.
    EXPECT_EQ(c->dirtyGeneral, 0u);
    EXPECT_EQ(__glBeginMode, kBeginOutside);
  }
}

// The order of the checks can be seen from outside: the mode is tested first, then its bit is
// marked, then the face is tested.
TEST(StateCommands, PolygonModeMarksItsModeBeforeTheFaceIsTested) {
  CurrentContext c(fixture::rgbaModes(32));
  ASSERT_TRUE(c.ok());
  glPolygonMode(0x1234, GL_LINE);
  EXPECT_EQ(c->error, static_cast<GLenum>(GL_INVALID_ENUM));
  // The bad face leaves the line bit 0x2 behind although no mode was stored. The polygon bit 0x4,
  // which an accepted call also marks, is missing.
  expectMarks(c, {0x2, 0, true});
  EXPECT_EQ(c->polygon.frontMode, static_cast<GLenum>(GL_FILL));
  c.clearMarks();
  glPolygonMode(GL_FRONT, 0x1234);
  EXPECT_EQ(c->error, static_cast<GLenum>(GL_INVALID_ENUM));
  // A bad mode is refused before anything is marked, so here no bit is left.
  expectMarks(c, {0, 0, false});
  // The error of the call above may still be set, so only the stored modes are checked here.
  glPolygonMode(GL_FRONT_AND_BACK, GL_POINT);
  EXPECT_EQ(c->polygon.frontMode, static_cast<GLenum>(GL_POINT));
  EXPECT_EQ(c->polygon.backMode, static_cast<GLenum>(GL_POINT));
}

TEST(StateCommands, ColourAndDepthClearValuesAreClamped) {
  CurrentContext c(fixture::rgbaModes(32));
  ASSERT_TRUE(c.ok());
  glClearColor(-0.5f, 2.0f, 0.25f, 1.0f);
  // Points into the context, so it also shows what the later glClearColor call stores.
  const float* cc = c->fragmentOps.clearColor;
  EXPECT_EQ(cc[0], 0.0f);
  EXPECT_EQ(cc[1], 1.0f);
  EXPECT_EQ(cc[2], 0.25f);
  EXPECT_EQ(cc[3], 1.0f);
  // A NaN of either sign becomes 0 and infinity becomes 1, so the stored colour stays within 0 to
  // 1 for the code that converts it.
  glClearColor(-0.0f, kNaN, -kNaN, kInf);
  EXPECT_TRUE(sameBits(cc[0], -0.0f));  // the sign test lets -0.0 through
  EXPECT_EQ(cc[1], 0.0f);
  EXPECT_EQ(cc[2], 0.0f);
  EXPECT_EQ(cc[3], 1.0f);

  // The accumulation clear colour is signed and is clamped to -1 to 1: -3 becomes -1, while -0.5
  // is kept.
  glClearAccum(-3, 3, 0.5f, -0.5f);
  const float* ac = c->accum.clearColor;
  EXPECT_EQ(ac[0], -1.0f);
  EXPECT_EQ(ac[1], 1.0f);
  EXPECT_EQ(ac[2], 0.5f);
  EXPECT_EQ(ac[3], -0.5f);
  // NaN becomes 0 here too, although the lower bound is -1.
  glClearAccum(kNaN, -kInf, 0, 0);
  EXPECT_EQ(ac[0], 0.0f);
  EXPECT_EQ(ac[1], -1.0f);

  // The clear depth is clamped to 0 to 1, and a NaN ends up at 0.
  glClearDepth(1.5);
  EXPECT_EQ(c->depth.clearValue, 1.0);
  glClearDepth(-2);
  EXPECT_EQ(c->depth.clearValue, 0.0);
  glClearDepth(std::nan(""));
  EXPECT_EQ(c->depth.clearValue, 0.0);

  // The alpha reference is clamped to 0 to 1. The index reference below is not, since it is
  // compared with colour indices, which go beyond 1.
  glAlphaFunc(GL_GREATER, 1.5f);
  EXPECT_EQ(c->fragmentOps.alphaRef, 1.0f);
  glAlphaFunc(GL_GREATER, -0.25f);
  EXPECT_EQ(c->fragmentOps.alphaRef, 0.0f);
  glIndexFuncQRV(GL_LESS, 7.75f);
  EXPECT_EQ(c->fragmentOps.indexRef, 7.75f);  // stored unchanged
}

TEST(StateCommands, StencilValuesAreMaskedToTheStencilBits) {
  CurrentContext c(fixture::rgbaModes(32, false, 16, 8));
  ASSERT_TRUE(c.ok());
  // The reference is clamped and the mask is cut. With eight bits 300 becomes 255, where cutting
  // would give 44, and the mask 0x1FF keeps its low bits, 0xFF.
  glStencilFunc(GL_LESS, 300, 0x1FF);
  EXPECT_EQ(c->stencil.reference, 255);
  EXPECT_EQ(c->stencil.valueMask, 0xFF);
  // A negative reference is clamped to 0; cutting -5 to eight bits would give 251.
  glStencilFunc(GL_LESS, -5, 0xF0);
  EXPECT_EQ(c->stencil.reference, 0);
  EXPECT_EQ(c->stencil.valueMask, 0xF0);
  glStencilMask(0x3AB);
  EXPECT_EQ(c->stencil.writeMask, 0xAB);
  // The clear value is cut, not clamped like the reference: 0x1FE gives 0xFE, where a clamp would
  // give 0xFF.
  glClearStencil(0x1FE);
  EXPECT_EQ(c->stencil.clearValue, 0xFE);
  // Three different operations, so a swap between the stencil fail, depth fail and depth pass
  // slots would show.
  glStencilOp(GL_ZERO, GL_INVERT, GL_REPLACE);
  EXPECT_EQ(c->stencil.fail, static_cast<GLenum>(GL_ZERO));
  EXPECT_EQ(c->stencil.depthFail, static_cast<GLenum>(GL_INVERT));
  EXPECT_EQ(c->stencil.depthPass, static_cast<GLenum>(GL_REPLACE));

  // The new context becomes the current one, so the call below goes to it and not to c. Without
  // stencil bits the largest value is 0, so both the reference and the mask end up 0.
  CurrentContext none(fixture::rgbaModes(32));
  ASSERT_TRUE(none.ok());
  glStencilFunc(GL_LESS, 300, 0x1FF);
  EXPECT_EQ(none->stencil.reference, 0);
  EXPECT_EQ(none->stencil.valueMask, 0);
}

TEST(StateCommands, ClearIndexKeepsFourFractionBitsWithinTheIndexRange) {
  CurrentContext c(fixture::indexModes(4));
  ASSERT_TRUE(c.ok());
  // Four index bits give 0 to 15 and the value wraps instead of being clamped: 17.5 is 280
  // sixteenths, the low eight bits of that are 24, and 24 / 16 = 1.5.
  glClearIndex(17.5f);
  EXPECT_EQ(c->fragmentOps.clearIndex, 1.5f);
  glClearIndex(3.03125f);  // below a sixteenth is dropped
  EXPECT_EQ(c->fragmentOps.clearIndex, 3.0f);
  // Only the four index bits are kept: 0x1F3 & 0xF = 3.
  glIndexMask(0x1F3);
  EXPECT_EQ(c->fragmentOps.indexWriteMask, 3u);
  glClearIndex(kNaN);  // no undefined conversion: some value in range
  EXPECT_GE(c->fragmentOps.clearIndex, 0.0f);
  EXPECT_LT(c->fragmentOps.clearIndex, 16.0f);

  // With 32 index bits the mask must be all ones. Building it as 1 << 32 would be undefined, so
  // this width is tested on its own.
  CurrentContext wide(fixture::indexModes(32));
  ASSERT_TRUE(wide.ok());
  EXPECT_EQ(wide->fragmentOps.indexWriteMask, 0xFFFFFFFFu);
  glIndexMask(0xDEADBEEF);
  EXPECT_EQ(wide->fragmentOps.indexWriteMask, 0xDEADBEEFu);
  // Within range and a whole number of sixteenths, so it is stored exactly.
  glClearIndex(100.25f);
  EXPECT_EQ(wide->fragmentOps.clearIndex, 100.25f);
}

// A requested width and its three stored forms.
struct WidthCase {
  // requested is kept as given, aliased is a whole number from 1 to 10 and smooth is a multiple of
  // an eighth from 0.5 to 10.
  float requested;
  int32_t aliased;
  float smooth;
};

TEST(StateCommands, LineWidthAndPointSizeKeepRequestedAliasedAndSmoothForms) {
  // 2.3 gives 2 and, as 18 eighths, 2.25. 2.5 shows that a half rounds up to 3. 0.2 is raised to
  // the lower limits 1 and 0.5, while 50 and infinity are cut to 10; infinity also checks that no
  // out-of-range conversion to an integer slips in.
  const WidthCase cases[] = {
      {2.3f, 2, 2.25f}, {0.2f, 1, 0.5f}, {1.0f, 1, 1.0f},   {2.5f, 3, 2.5f},
      {9.9f, 10, 9.875f}, {50.0f, 10, 10.0f}, {kInf, 10, 10.0f}, {0.5f, 1, 0.5f},
  };
  CurrentContext c(fixture::rgbaModes(32));
  ASSERT_TRUE(c.ok());
  for (const WidthCase& w : cases) {
    SCOPED_TRACE(w.requested);
    // Lines and points go through the same table because both must follow the same limits and
    // steps.
    glLineWidth(w.requested);
    glPointSize(w.requested);
    EXPECT_EQ(c->error, static_cast<GLenum>(GL_NO_ERROR));
    // The value as requested is stored before rounding and clamping, even when it is infinite.
    EXPECT_EQ(c->line.requestedWidth, w.requested);
    EXPECT_EQ(c->line.aliasedWidth, w.aliased);
    EXPECT_EQ(c->line.smoothWidth, w.smooth);
    EXPECT_EQ(c->point.requestedSize, w.requested);
    EXPECT_EQ(c->point.aliasedSize, w.aliased);
    EXPECT_EQ(c->point.smoothSize, w.smooth);
  }
}

TEST(StateCommands, LineStippleRepeatIsClampedAndPatternKept) {
  CurrentContext c(fixture::rgbaModes(32));
  ASSERT_TRUE(c.ok());
  // The repeat is clamped to 1 to 256, so 0 and -7 both become 1 and 1000 becomes 256. The pattern
  // is stored as it is.
  glLineStipple(0, 0xAAAA);
  EXPECT_EQ(c->line.stippleRepeat, 1);
  EXPECT_EQ(c->line.stipple, 0xAAAA);
  glLineStipple(1000, 0x1234);
  EXPECT_EQ(c->line.stippleRepeat, 256);
  glLineStipple(-7, 0x1234);
  EXPECT_EQ(c->line.stippleRepeat, 1);
  glLineStipple(77, 0x1234);
  EXPECT_EQ(c->line.stippleRepeat, 77);
}

// A GLboolean other than 0 or 1 is not turned into GL_TRUE. Code that reads these fields has to
// test for nonzero and must not compare with GL_TRUE.
TEST(StateCommands, ColorMaskBytesAreStoredUnchanged) {
  CurrentContext c(fixture::rgbaModes(32));
  ASSERT_TRUE(c.ok());
  glColorMask(2, 0, 1, 0);
  const GLboolean* m = c->fragmentOps.colorMask;
  EXPECT_EQ(m[0], 2);
  EXPECT_EQ(m[1], 0);
  EXPECT_EQ(m[2], 1);
  EXPECT_EQ(m[3], 0);
  glDepthMask(7);
  EXPECT_EQ(c->depth.writeEnable, 7);
}

// drawBufferRequested keeps the enum as the caller gave it, while drawBufferMode holds what it
// means for this format. A change to one must keep the other in step.
TEST(StateCommands, DrawBufferResolvesByTheFormat) {
  CurrentContext single(fixture::rgbaModes(32));
  ASSERT_TRUE(single.ok());
  // There is no back buffer, so the call fails and both fields still hold GL_FRONT.
  glDrawBuffer(GL_BACK);
  EXPECT_EQ(single->error, static_cast<GLenum>(GL_INVALID_OPERATION));
  EXPECT_EQ(single->fragmentOps.drawBufferMode, static_cast<GLenum>(GL_FRONT));
  EXPECT_EQ(single->fragmentOps.drawBufferRequested, static_cast<GLenum>(GL_FRONT));
  // Naming both buffers is accepted when one of them exists: the mode is narrowed to GL_FRONT and
  // the request is kept.
  glDrawBuffer(GL_FRONT_AND_BACK);
  EXPECT_EQ(single->fragmentOps.drawBufferMode, static_cast<GLenum>(GL_FRONT));
  EXPECT_EQ(single->fragmentOps.drawBufferRequested, static_cast<GLenum>(GL_FRONT_AND_BACK));
  glDrawBuffer(GL_LEFT);
  EXPECT_EQ(single->fragmentOps.drawBufferMode, static_cast<GLenum>(GL_FRONT));
  glDrawBuffer(GL_NONE);
  EXPECT_EQ(single->fragmentOps.drawBufferMode, static_cast<GLenum>(GL_NONE));
  EXPECT_EQ(single->fragmentOps.drawBufferRequested, static_cast<GLenum>(GL_NONE));

  // This format has a back buffer, so GL_BACK_LEFT is accepted and reduced to GL_BACK, and
  // GL_FRONT_AND_BACK is no longer narrowed.
  CurrentContext twin(fixture::rgbaModes(16, true));
  ASSERT_TRUE(twin.ok());
  glDrawBuffer(GL_BACK_LEFT);
  EXPECT_EQ(twin->fragmentOps.drawBufferMode, static_cast<GLenum>(GL_BACK));
  EXPECT_EQ(twin->fragmentOps.drawBufferRequested, static_cast<GLenum>(GL_BACK_LEFT));
  glDrawBuffer(GL_FRONT_AND_BACK);
  EXPECT_EQ(twin->fragmentOps.drawBufferMode, static_cast<GLenum>(GL_FRONT_AND_BACK));
  glDrawBuffer(GL_FRONT_LEFT);
  EXPECT_EQ(twin->fragmentOps.drawBufferMode, static_cast<GLenum>(GL_FRONT));
  for (GLenum aux = GL_AUX0; aux <= GL_AUX3; ++aux) {
    // Cleared each time, because GL keeps the first error and a later buffer would otherwise pass
    // on the error of an earlier one. The names are valid enums, so the error is
    // GL_INVALID_OPERATION.
    twin->error = GL_NO_ERROR;
    glDrawBuffer(aux);
    EXPECT_EQ(twin->error, static_cast<GLenum>(GL_INVALID_OPERATION));
  }
}

TEST(Enables, CullFaceAndScissorChangeNothingWhenAlreadyInThatState) {
  CurrentContext c(fixture::rgbaModes(32));
  ASSERT_TRUE(c.ok());
  // The first enable is a real change and leaves marks. They are cleared, so the second call is
  // measured alone.
  glEnable(GL_CULL_FACE);
  c.clearMarks();
  glEnable(GL_CULL_FACE);
  expectMarks(c, {0, 0, false});
  glDisable(GL_CULL_FACE);
  expectMarks(c, {0x4, 0, true});
  c.clearMarks();
  glDisable(GL_CULL_FACE);
  expectMarks(c, {0, 0, false});

  glEnable(GL_SCISSOR_TEST);
  c.clearMarks();
  glEnable(GL_SCISSOR_TEST);
  expectMarks(c, {0, 0, false});
  glDisable(GL_SCISSOR_TEST);
  // A real change of the scissor test marks two bits, 0x1 and 0x100, where face culling marks only
  // 0x4.
  expectMarks(c, {0x101, 0, true});
  c.clearMarks();
  glDisable(GL_SCISSOR_TEST);  // the clip box is recomputed every time
  expectMarks(c, {0x101, 0, true});
}

TEST(Enables, ColorMaterialRunsThePickerAndAppliesTheColourOnlyWhenEnabled) {
  // The hooks below are plain function pointers, so their lambdas cannot capture and the counters
  // have to be static.
  static int picks;
  static int applies;
  CurrentContext c(fixture::rgbaModes(32));
  ASSERT_TRUE(c.ok());
  // Static values outlive the test, so they are reset in case it runs again in the same process.
  picks = applies = 0;
  // Replaced only after the context is current, so calls made while it was being set up are not
  // counted.
  c->pick.colorMaterial = [](RenderContext*) { ++picks; };
  c->currentColorProc = [](RenderContext*) { ++applies; };
  glEnable(GL_COLOR_MATERIAL);
  EXPECT_EQ(picks, 1);
  EXPECT_EQ(applies, 1);
  // Disabling runs the picker again but does not apply the current colour, so the second counter
  // stays at 1.
  glDisable(GL_COLOR_MATERIAL);
  EXPECT_EQ(picks, 2);
  EXPECT_EQ(applies, 1);
  expectMarks(c, {0, 0, false});
  // Lighting was already off, yet disabling it runs both hooks, so there is no early return as
  // there is for face culling.
  glDisable(GL_LIGHTING);
  EXPECT_EQ(picks, 3);
  EXPECT_EQ(applies, 2);
}

TEST(Enables, EveryCapabilityReadsBackThroughIsEnabled) {
  CurrentContext c(fixture::rgbaModes(32));
  ASSERT_TRUE(c.ok());
  // Each capability here starts disabled. GL_DITHER starts enabled, so it is left out of the list
  // and checked by itself below.
  std::vector<GLenum> caps = {GL_ALPHA_TEST, GL_BLEND, GL_INDEX_LOGIC_OP, GL_DEPTH_TEST, GL_FOG, GL_LIGHTING,
                              GL_COLOR_MATERIAL, GL_LINE_STIPPLE, GL_LINE_SMOOTH, GL_POINT_SMOOTH,
                              GL_POLYGON_SMOOTH, GL_CULL_FACE, GL_POLYGON_STIPPLE, GL_SCISSOR_TEST,
                              GL_STENCIL_TEST, GL_NORMALIZE, GL_AUTO_NORMAL, GL_POLYGON_OFFSET_POINT,
                              GL_POLYGON_OFFSET_LINE, GL_POLYGON_OFFSET_FILL, GL_COLOR_LOGIC_OP,
                              GL_INDEX_MATERIAL_QRV, GL_INDEX_TEST_QRV, GL_CULL_VERTEX_QRV, GL_TEXTURE_1D,
                              GL_TEXTURE_2D, GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R,
                              GL_TEXTURE_GEN_Q};
  for (GLenum i = 0; i < 8; ++i) caps.push_back(GL_LIGHT0 + i);
  for (GLenum i = 0; i < 6; ++i) caps.push_back(GL_CLIP_PLANE0 + i);
  // The map and array enums are consecutive, so a loop from the first to the last covers them
  // without naming each one.
  for (GLenum m = GL_MAP1_COLOR_4; m <= GL_MAP1_VERTEX_4; ++m) caps.push_back(m);
  for (GLenum m = GL_MAP2_COLOR_4; m <= GL_MAP2_VERTEX_4; ++m) caps.push_back(m);
  for (GLenum a = GL_VERTEX_ARRAY; a <= GL_EDGE_FLAG_ARRAY; ++a) caps.push_back(a);
  EXPECT_EQ(glIsEnabled(GL_DITHER), GL_TRUE);
  for (GLenum cap : caps) {
    SCOPED_TRACE(cap);
    // Checked before enabling too, so a capability that shares its bit with an earlier one, or
    // starts enabled, would be noticed.
    EXPECT_EQ(glIsEnabled(cap), GL_FALSE);
    glEnable(cap);
    EXPECT_EQ(glIsEnabled(cap), GL_TRUE);
    glDisable(cap);
    EXPECT_EQ(glIsEnabled(cap), GL_FALSE);
    EXPECT_EQ(c->error, static_cast<GLenum>(GL_NO_ERROR));
  }
  // An unknown capability reads as GL_FALSE, so only the error tells it apart from one that is
  // disabled.
  EXPECT_EQ(glIsEnabled(0x1234), GL_FALSE);
  EXPECT_EQ(c->error, static_cast<GLenum>(GL_INVALID_ENUM));
}

TEST(Enables, WordsAndBitsFollowTheirLayout) {
  CurrentContext c(fixture::rgbaModes(32));
  ASSERT_TRUE(c.ok());
  // The bit is the distance from the first enum of its group: GL_MAP2_VERTEX_3 lies 7 after
  // GL_MAP2_COLOR_4, so it sets 1 << 7 = 0x80. Lights and clip planes count from their own first
  // enum in the same way.
  glEnable(GL_MAP2_VERTEX_3);
  EXPECT_EQ(c->enable.map2Enables, 0x80);
  glEnable(GL_LIGHT7);
  EXPECT_EQ(c->enable.lightEnables, 0x80u);
  glEnable(GL_CLIP_PLANE2);
  EXPECT_EQ(c->enable.clipPlaneEnables, 0x4u);
  glEnable(GL_TEXTURE_GEN_Q);
  EXPECT_EQ(c->enable.textureEnables, 0x20u);
  glEnable(GL_CULL_VERTEX_QRV);
  // Two bits are set: dithering, which is on from the start, and vertex culling, just enabled. The
  // capabilities enabled above keep their bits in words of their own and do not show here.
  EXPECT_EQ(c->enable.enables, 0x1000008u);

  // An array has a group of bits in enableMask and a single bit in enableBits. The vertex array
  // owns 0xFF in the first and 0x20 in the second.
  glEnable(GL_VERTEX_ARRAY);
  EXPECT_EQ(c->arrayEnables.enableMask, 0xFFu);
  EXPECT_EQ(c->arrayEnables.enableBits, 0x20u);
  glEnableClientState(GL_INDEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  // The index and texture coordinate arrays together add 0xF7F00000 to the mask and 0xC to the
  // bits, next to those of the vertex array.
  EXPECT_EQ(c->arrayEnables.enableMask, 0xF7F000FFu);
  EXPECT_EQ(c->arrayEnables.enableBits, 0x2Cu);
  glDisableClientState(GL_VERTEX_ARRAY);
  // Disabling must take away only the array's own group: 0xF7F000FF without 0xFF leaves
  // 0xF7F00000, and 0x2C without 0x20 leaves 0xC.
  EXPECT_EQ(c->arrayEnables.enableMask, 0xF7F00000u);
  EXPECT_EQ(c->arrayEnables.enableBits, 0xCu);
}

TEST(Enables, CullParametersStoreThePositionSetLast) {
  static int privateCalls;
  CurrentContext c(fixture::rgbaModes(32));
  ASSERT_TRUE(c.ok());
  GLfloat eye[4] = {1, 2, 3, 4};
  glCullParameterfvQRV(GL_CULL_VERTEX_EYE_POSITION_QRV, eye);
  // Setting the eye position leaves the flag at 0, and setting the object position below turns it
  // to 1. The flag is what tells which of the two was set last.
  EXPECT_EQ(c->cullVertex.objectPositionSet, 0);
  EXPECT_EQ(c->cullVertex.eyePosition[3], 4.0f);
  GLdouble object[4] = {5, 6, 7, 8};
  glCullParameterdvQRV(GL_CULL_VERTEX_OBJECT_POSITION_QRV, object);
  EXPECT_EQ(c->cullVertex.objectPositionSet, 1);
  // The double form converts its values, since the context stores the position as floats.
  EXPECT_EQ(c->cullVertex.objectPosition[0], 5.0f);
  // The other position is not cleared, so a reader must go by the flag and not by the contents.
  EXPECT_EQ(c->cullVertex.eyePosition[0], 1.0f);

  // A pname only the array pipeline knows goes on to it from the float form.
  privateCalls = 0;
  // The hook's result decides what follows: GL_TRUE means it took the name and no error is raised.
  // Only 0x9000 is accepted here.
  c->validation.cullParameterPrivate = [](RenderContext*, GLenum pname, const GLfloat*) -> GLboolean {
    ++privateCalls;
    return pname == 0x9000 ? GL_TRUE : GL_FALSE;
  };
  c.clearMarks();
  glCullParameterfvQRV(0x9000, eye);
  EXPECT_EQ(privateCalls, 1);
  EXPECT_EQ(c->error, static_cast<GLenum>(GL_NO_ERROR));
  // A name taken by the hook leaves no marks from the command itself.
  expectMarks(c, {0, 0, false});
  GLdouble d[4] = {};
  // The double form does not ask the hook: the count stays at 1 and the same name that passed as
  // floats is now an unknown enum.
  glCullParameterdvQRV(0x9000, d);
  EXPECT_EQ(privateCalls, 1);
  EXPECT_EQ(c->error, static_cast<GLenum>(GL_INVALID_ENUM));
}

}  // namespace
