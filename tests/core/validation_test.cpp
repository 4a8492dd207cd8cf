// Validation: the RasterKey and need masks computed from the state, the
// pickers run only under their dirty bits, the draw-buffer choice, and the
// viewport-in-window byte kept fresh.
#include <algorithm>
#include <string>
#include <vector>

#include "tests/core/state_test_support.h"

namespace {

using statetest::CurrentContext;

// Validates as the next drawing command would.
uint32_t validatedKey(RenderContext* ctx) {
  // Called directly through the context, so validation runs whether or not a command left it
  // pending. What it recomputes still depends on the dirty bits.
  ctx->pick.callValidate(ctx);
  // Clears the pending mark so that the next step of a test starts outside glBegin with no
  // validation due.
  __glBeginMode = kBeginOutside;
  return ctx->rasterKey;
}

TEST(RasterKey, DefaultsGiveRgbaSmoothAndDitherOnlyBelowThreeBytes) {
  CurrentContext c32(fixture::rgbaModes(32));
  ASSERT_TRUE(c32.ok());
  // Read without validating first: make-current has already computed the key.
  EXPECT_EQ(c32->rasterKey, 0x20003u);  // RGBA, smooth; no dither on 32-bit pixels
  c32.context().release();
  CurrentContext c16(fixture::rgbaModes(16));
  ASSERT_TRUE(c16.ok());
  // Differs from the 32-bit key only by 0x40, the dither bit. The index format below keeps that
  // bit and loses 0x1, the RGBA bit.
  EXPECT_EQ(c16->rasterKey, 0x20043u);
  CurrentContext ci(fixture::indexModes(8));
  ASSERT_TRUE(ci.ok());
  EXPECT_EQ(ci->rasterKey, 0x20042u);
}

// A state change and the RasterKey bits it adds to a 32-bit RGBA context
// with depth and stencil buffers, flat shaded.
struct KeyCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table can't capture anything and act on
  // whichever context is current.
  void (*change)();
  // Combined with 0x1, the key of a flat shaded RGBA context. Zero means that the change must
  // leave the key alone.
  uint32_t bits;
};

TEST(RasterKey, EachStateSetsItsBits) {
  // Several rows check that a state counts only together with another: offset needs the depth test
  // and a nonzero factor or units, where -0.0 is zero too. Vertex fog adds 0x2, one of the two
  // bits that smooth shading sets, since the fogged colour varies along a primitive even when
  // shading is flat. A partial colour mask and GL_NONE share 0x800.
  const KeyCase cases[] = {
      {"Smooth", [] { glShadeModel(GL_SMOOTH); }, 0x20002},
      {"DepthTest", [] { glEnable(GL_DEPTH_TEST); }, 0x4004},
      {"Offset", [] { glEnable(GL_DEPTH_TEST); glEnable(GL_POLYGON_OFFSET_FILL); glPolygonOffset(1, 0); }, 0x104004},
      {"OffsetZero", [] { glEnable(GL_DEPTH_TEST); glEnable(GL_POLYGON_OFFSET_FILL); glPolygonOffset(0, 0); }, 0x4004},
      {"OffsetMinusZero", [] { glEnable(GL_DEPTH_TEST); glEnable(GL_POLYGON_OFFSET_FILL); glPolygonOffset(-0.0f, -0.0f); }, 0x4004},
      {"OffsetWithoutDepth", [] { glEnable(GL_POLYGON_OFFSET_FILL); glPolygonOffset(1, 1); }, 0},
      {"Stencil", [] { glEnable(GL_STENCIL_TEST); }, 0x20},
      {"Blend", [] { glEnable(GL_BLEND); }, 0x100},
      {"LogicOpWinsOverBlend", [] { glEnable(GL_BLEND); glEnable(GL_COLOR_LOGIC_OP); }, 0x80},
      {"IndexLogicOpIgnoredInRgba", [] { glEnable(GL_INDEX_LOGIC_OP); }, 0},
      {"AlphaTest", [] { glEnable(GL_ALPHA_TEST); }, 0x200},
      {"RedMask", [] { glColorMask(0, 1, 1, 1); }, 0x800},
      {"AlphaMaskWithoutAlphaBits", [] { glColorMask(1, 1, 1, 0); }, 0},
      {"NoDrawBuffer", [] { glDrawBuffer(GL_NONE); }, 0x800},
      {"TwoSidedNeedsLighting", [] { glEnable(GL_LIGHTING); }, 0},
      {"VertexFog", [] { glEnable(GL_FOG); }, 0x2002},
      {"FragmentFog", [] { glEnable(GL_FOG); glHint(GL_FOG_HINT, GL_NICEST); }, 0x1000},
      {"Cull", [] { glEnable(GL_CULL_FACE); }, 0x10000},
      {"LineStipple", [] { glEnable(GL_LINE_STIPPLE); }, 0x8000},
      {"PolygonStipple", [] { glEnable(GL_POLYGON_STIPPLE); }, 0x10},
      {"IndexTestIgnoredInRgba", [] { glEnable(GL_INDEX_TEST_QRV); }, 0},
  };
  for (const KeyCase& k : cases) {
    SCOPED_TRACE(k.name);
    // A new context for each row, so that no enabled state carries over into the next.
    CurrentContext c(fixture::rgbaModes(32, false, 16, 8));
    ASSERT_TRUE(c.ok());
    glShadeModel(GL_FLAT);
    k.change();
    // Without this a command that failed would look like a correct result in the rows that expect
    // no bits.
    EXPECT_EQ(c->error, static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(validatedKey(c.get()), 0x1u | k.bits);
  }
}

TEST(RasterKey, BuffersTheFormatLacksSetNoBits) {
  // No depth or stencil bits are requested, so enabling both tests must leave just the RGBA bit.
  CurrentContext c(fixture::rgbaModes(32));
  ASSERT_TRUE(c.ok());
  glShadeModel(GL_FLAT);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_STENCIL_TEST);
  EXPECT_EQ(validatedKey(c.get()), 0x1u);
}

TEST(RasterKey, ColourIndexFormatsUseTheIndexStates) {
  CurrentContext c(fixture::indexModes(8));
  ASSERT_TRUE(c.ok());
  glShadeModel(GL_FLAT);
  // Dither is on by default and would add 0x40 to both keys below.
  glDisable(GL_DITHER);
  glEnable(GL_BLEND);
  glEnable(GL_ALPHA_TEST);
  // Blending and the alpha test apply to RGBA only, so the key stays empty.
  EXPECT_EQ(validatedKey(c.get()), 0u);
  glEnable(GL_INDEX_LOGIC_OP);
  glEnable(GL_INDEX_TEST_QRV);
  glIndexMask(0x7F);
  // 0x80 is the logic operation and 0x800 the write mask, as in the RGBA table, because 0x7F
  // leaves out the top one of eight index bits. The remaining 0x200000 is the index test.
  EXPECT_EQ(validatedKey(c.get()), 0x200880u);
}

TEST(RasterKey, ScreenWindowsAreClippedOnlyWhenDrawingTheFront) {
  fixture::MemoryDrawable drawable(fixture::rgbaModes(32, true), 8, 8);
  // An ownership update procedure is what makes this drawable count as a clipped window here. It
  // does nothing, and it is installed before make-current so that the first key already takes it
  // into account.
  drawable.buffers().ownershipMask.update = [](SharedBuffer*, DrawableBuffers*) {};
  fixture::TestContext context(drawable);
  ASSERT_TRUE(context.makeCurrent());
  EXPECT_EQ(context->rasterKey & 0x400000u, 0u);  // GL_BACK
  glDrawBuffer(GL_FRONT);
  EXPECT_EQ(validatedKey(context.get()) & 0x400000u, 0x400000u);
  glDrawBuffer(GL_FRONT_AND_BACK);
  EXPECT_EQ(validatedKey(context.get()) & 0x400000u, 0x400000u);
  // A bare TestContext is used here without the CurrentContext wrapper, whose destructor would do
  // the release.
  context.release();
}

TEST(NeedMasks, FollowLightingFogAndShading) {
  CurrentContext c(fixture::rgbaModes(32));
  ASSERT_TRUE(c.ok());
  validatedKey(c.get());
  EXPECT_EQ(c->derived.commonNeeds, 0u);
  EXPECT_EQ(c->derived.frontNeeds, HAS_FRONT);  // smooth shading carries colours
  EXPECT_EQ(c->derived.backNeeds, HAS_FRONT);
  EXPECT_EQ(c->derived.pendingNeeds, HAS_FRONT);

  // With flat shading and no lighting no colour has to be carried per vertex, so the masks become
  // empty.
  glShadeModel(GL_FLAT);
  validatedKey(c.get());
  EXPECT_EQ(c->derived.frontNeeds, 0u);
  EXPECT_EQ(c->derived.pendingNeeds, 0u);

  glEnable(GL_LIGHTING);
  validatedKey(c.get());
  EXPECT_EQ(c->derived.frontNeeds, HAS_NORMAL | HAS_FRONT);
  // A positional light adds eye coordinates only while it is enabled.
  c->lights[2].eyePosition[3] = 1.0f;
  // Light 0 keeps its default direction with w = 0, so enabling it adds no need. Light 2 was made
  // positional above but has no effect until it is enabled.
  glEnable(GL_LIGHT0);
  validatedKey(c.get());
  EXPECT_EQ(c->derived.frontNeeds, HAS_NORMAL | HAS_FRONT);
  glEnable(GL_LIGHT2);
  validatedKey(c.get());
  EXPECT_EQ(c->derived.frontNeeds, HAS_NORMAL | HAS_EYE | HAS_FRONT);
  c->lighting.twoSided = 1;
  // The field write above marks nothing dirty. Enabling lighting again, though it is already on,
  // marks the state so that the next validation sees the two-sided flag.
  glEnable(GL_LIGHTING);
  validatedKey(c.get());
  EXPECT_EQ(c->derived.backNeeds, HAS_NORMAL | HAS_EYE | HAS_BACK);
  EXPECT_EQ(c->rasterKey & 0x400u, 0x400u);

  glDisable(GL_LIGHTING);
  glEnable(GL_FOG);
  validatedKey(c.get());
  // Vertex fog needs the eye coordinates and a fog value at each vertex. With GL_NICEST below fog
  // moves to the fragments, so HAS_FOG goes and HAS_EYE stays.
  EXPECT_EQ(c->derived.commonNeeds, HAS_EYE | HAS_FOG);
  EXPECT_EQ(c->derived.frontNeeds, HAS_EYE | HAS_FOG | HAS_FRONT);
  glHint(GL_FOG_HINT, GL_NICEST);
  validatedKey(c.get());
  EXPECT_EQ(c->derived.commonNeeds, HAS_EYE);
  glDisable(GL_FOG);
  // A user clip plane is tested in eye space, so it asks for eye coordinates even with fog off.
  glEnable(GL_CLIP_PLANE3);
  validatedKey(c.get());
  EXPECT_EQ(c->derived.commonNeeds, HAS_EYE);
}

// Picker spies: each records its name when it runs.
std::vector<std::string>* gRuns;

// The name is a template argument so that each picker gets a function of its own with the plain
// signature the procedure tables expect.
template <const char* kName>
void spy(RenderContext*) {
  gRuns->push_back(kName);
}

// Named arrays with static storage, because a string literal can't be a template argument.
constexpr char kTexture[] = "texture", kDrawBuffer[] = "drawBuffer", kFragmentStore[] = "fragmentStore",
               kBlend[] = "blend", kFog[] = "fog", kShade[] = "shade", kDepth[] = "depth", kVertex[] = "vertex",
               kSpan[] = "span", kTriangle[] = "triangle", kPoint[] = "point", kLine[] = "line",
               kPixel[] = "pixel", kArrays[] = "arrays", kVertexArrays[] = "vertexArrays",
               kVcache[] = "vcache", kStipple[] = "stipple", kAlpha[] = "alphaTable";

class PickerSpies : public ::testing::Test {
 protected:
  // Runs after the member context has become current, so the spies replace procedures that are
  // already installed and make-current's own picking isn't recorded. gRuns must be set before any
  // spy is called.
  void SetUp() override {
    ASSERT_TRUE(c.ok());
    gRuns = &runs;
    PickProcs& p = c->pick;
    p.texture = spy<kTexture>;
    p.drawBuffer = spy<kDrawBuffer>;
    p.fragmentStore = spy<kFragmentStore>;
    p.blend = spy<kBlend>;
    p.fog = spy<kFog>;
    p.shade = spy<kShade>;
    p.depth = spy<kDepth>;
    p.vertex = spy<kVertex>;
    p.span = spy<kSpan>;
    p.triangle = spy<kTriangle>;
    p.point = spy<kPoint>;
    p.line = spy<kLine>;
    p.pixel = spy<kPixel>;
    p.vertexArrays = spy<kVertexArrays>;
    c->validation.pickArrayProcs = spy<kArrays>;
    c->validation.pickVcacheProcs = spy<kVcache>;
    c->validation.convertPolygonStipple = spy<kStipple>;
    c->validation.buildAlphaTestTable = spy<kAlpha>;
  }
  std::vector<std::string> validate() {
    // Cleared first, so the result lists just the pickers of this validation.
    runs.clear();
    validatedKey(c.get());
    return runs;
  }
  CurrentContext c{fixture::rgbaModes(32)};
  std::vector<std::string> runs;
};

using Runs = std::vector<std::string>;

TEST_F(PickerSpies, AGeneralChangeRunsEveryPickerInOrder) {
  glEnable(GL_BLEND);
  // A general change skips the depth picker, the stipple conversion and the alpha table, which
  // wait for dirty bits of their own. The order matters too, since the vectors are compared
  // element by element.
  EXPECT_EQ(validate(), (Runs{"arrays", "texture", "drawBuffer", "fragmentStore", "blend", "fog", "shade",
                              "vertex", "span", "triangle", "point", "line", "pixel", "vertexArrays", "vcache"}));
  EXPECT_EQ(c->dirtyGeneral, 0u);
  EXPECT_EQ(c->dirtyAncillary, 0u);
}

TEST_F(PickerSpies, OnlyThePickersAChangeDirtiedRun) {
  glLineWidth(2);
  // The vertex cache picker comes last in each of these runs, whichever narrow bit was set.
  EXPECT_EQ(validate(), (Runs{"line", "vcache"}));
  glPointSize(2);
  EXPECT_EQ(validate(), (Runs{"point", "vcache"}));
  glCullFace(GL_FRONT);
  EXPECT_EQ(validate(), (Runs{"vertex", "span", "triangle", "vcache"}));
  // The line picker reads the depth function too: GL_NEVER empties the line
  // span procedure, and a later function must bring it back.
  glDepthFunc(GL_GREATER);
  EXPECT_EQ(validate(), (Runs{"depth", "vertex", "span", "triangle", "line", "vcache"}));
  // Sets the bit and the pending mode by hand, as a stipple command would leave them.
  c->dirtyGeneral |= dirty::kPolygonStipple;
  __glBeginMode = kBeginValidate;
  EXPECT_EQ(validate(), (Runs{"stipple", "vcache"}));
  glAlphaFunc(GL_LESS, 0.5f);
  const Runs alpha = validate();
  // Looks only for the table builder among the pickers that ran; their order isn't checked here.
  EXPECT_NE(std::find(alpha.begin(), alpha.end(), "alphaTable"), alpha.end());
}

TEST_F(PickerSpies, AnArrayOnlyChangeRunsTheArrayPickerAndKeepsTheKey) {
  glEnable(GL_CULL_FACE);
  // Uses up the marks left by enabling culling, so that the array change below is the only one
  // pending.
  validate();
  const uint32_t key = c->rasterKey;
  glEnableClientState(GL_VERTEX_ARRAY);
  c->rasterKey = 0xDEAD;  // would be recomputed by anything but the early exit
  EXPECT_EQ(validate(), (Runs{"arrays"}));
  EXPECT_EQ(c->rasterKey, 0xDEADu);
  // Puts the real key back before the context is released.
  c->rasterKey = key;
}

TEST(DrawBufferPicker, ChoosesTheBufferAndItsLocking) {
  fixture::MemoryDrawable drawable(fixture::rgbaModes(32, true), 8, 8);
  // Done before make-current, so that the context sees a front buffer that needs locking from the
  // start.
  drawable.enableFrontLocking();
  fixture::TestContext context(drawable);
  ASSERT_TRUE(context.makeCurrent());
  RenderContext* ctx = context.get();
  EXPECT_EQ(ctx->drawBuffer, ctx->back);
  EXPECT_EQ(ctx->lockProc, nullptr);  // memory back buffer: no locking
  glDrawBuffer(GL_FRONT);
  validatedKey(ctx);
  EXPECT_EQ(ctx->drawBuffer, ctx->front);
  EXPECT_EQ(ctx->colorBufferToLock, ctx->front);
  EXPECT_NE(ctx->lockProc, nullptr);
  glDrawBuffer(GL_FRONT_AND_BACK);
  validatedKey(ctx);
  EXPECT_EQ(ctx->drawBuffer, ctx->back);
  EXPECT_EQ(ctx->drawToBothBuffers, 1);
  // When both buffers are drawn no single colour buffer is named for locking, yet the lock
  // procedure must still be there because the front is one of them.
  EXPECT_EQ(ctx->colorBufferToLock, nullptr);
  EXPECT_NE(ctx->lockProc, nullptr);
  glDrawBuffer(GL_NONE);
  validatedKey(ctx);
  EXPECT_EQ(ctx->colorWritesOff, 1);
  EXPECT_EQ(ctx->drawBuffer, ctx->back);  // a buffer stays, nothing is written to it
  EXPECT_EQ(ctx->rasterKey & rasterkey::kWriteMask, rasterkey::kWriteMask);
  glDrawBuffer(GL_BACK);
  validatedKey(ctx);
  // Both flags must be reset by the picker, or an earlier GL_NONE or GL_FRONT_AND_BACK would still
  // affect drawing.
  EXPECT_EQ(ctx->colorWritesOff, 0);
  EXPECT_EQ(ctx->drawToBothBuffers, 0);
  context.release();
}

TEST(DrawBufferPicker, FrontAndBackOnASingleBufferDrawsTheFrontOnly) {
  CurrentContext c(fixture::rgbaModes(32));
  ASSERT_TRUE(c.ok());
  glDrawBuffer(GL_FRONT_AND_BACK);
  validatedKey(c.get());
  // There is no back buffer to pair with, so the front is chosen and the flag for drawing twice
  // stays off.
  EXPECT_EQ(c->drawBuffer, c->front);
  EXPECT_EQ(c->drawToBothBuffers, 0);
}

// A clip box procedure standing in for the scissor code: the whole drawable.
void wholeDrawableClipBox(RenderContext* ctx) {
  const int32_t bx = ctx->limits.windowBiasX;
  const int32_t by = ctx->limits.windowBiasY;
  // The box is in biased window coordinates. Its upper bounds are bias plus size, so a viewport as
  // large as the drawable ends exactly on them.
  ctx->windowClipBox[0] = bx;
  ctx->windowClipBox[1] = by;
  ctx->windowClipBox[2] = bx + ctx->drawable->front.width;
  ctx->windowClipBox[3] = by + ctx->drawable->front.height;
}

TEST(ViewportInWindow, IsRecomputedAtEveryMakeCurrentAndResize) {
  fixture::MemoryDrawable large(fixture::rgbaModes(32), 32, 32);
  fixture::MemoryDrawable small(fixture::rgbaModes(32), 8, 8);
  fixture::TestContext context(large);
  context->updateWindowClipBox = wholeDrawableClipBox;
  ASSERT_TRUE(context.makeCurrent());
  RenderContext* ctx = context.get();
  // Installed again so that the checks below use it, whatever make-current left in the slot.
  ctx->updateWindowClipBox = wholeDrawableClipBox;
  ctx->viewportState.viewport[2] = 32;
  ctx->viewportState.viewport[3] = 32;
  __glCheckViewportInWindow(ctx);
  // A 32 by 32 viewport in a 32 by 32 window touches each edge and still counts as inside.
  EXPECT_EQ(ctx->viewportInWindow, 1);

  // Onto a smaller drawable: the old byte would let spans run off its memory.
  context.release();
  context.bindTo(small);
  ASSERT_TRUE(context.makeCurrent());
  EXPECT_EQ(ctx->viewportInWindow, 0);
  // The new drawable must also leave a full validation pending, since the procedures were picked
  // for the old one.
  EXPECT_EQ(__glBeginMode, kBeginValidate);
  EXPECT_NE(ctx->dirtyGeneral & dirty::kGeneral, 0u);

  // Growing back through a resize notification sets it again.
  ctx->viewportState.viewport[2] = ctx->viewportState.viewport[3] = 16;
  // The drawable changes size before the notification, because the clip box procedure reads its
  // dimensions.
  small.resize(16, 16);
  ctx->procs.notifyResize(ctx, 16, 16);
  EXPECT_EQ(ctx->viewportInWindow, 1);
  small.resize(15, 16);
  ctx->procs.notifyResize(ctx, 15, 16);
  // One pixel is enough: a 16 wide viewport no longer fits a width of 15.
  EXPECT_EQ(ctx->viewportInWindow, 0);
  context.release();
}

TEST(ViewportInWindow, AHugeViewportNeverWrapsInside) {
  CurrentContext c(fixture::rgbaModes(32));
  ASSERT_TRUE(c.ok());
  c->windowClipBox[0] = c->windowClipBox[1] = 6144;
  c->windowClipBox[2] = c->windowClipBox[3] = 6144 + 8;
  c->viewportState.viewport[0] = 0;
  c->viewportState.viewport[1] = 0;
  // Added to the bias of 6144 in 32 bits, this width would wrap to a negative right edge, which
  // would compare as less than 6152 and pass as inside.
  c->viewportState.viewport[2] = INT32_MAX;
  c->viewportState.viewport[3] = 4;
  __glCheckViewportInWindow(c.get());
  EXPECT_EQ(c->viewportInWindow, 0);
  // The right edge is now 6144 + 8 = 6152, equal to the clip box, and equality counts as inside.
  c->viewportState.viewport[2] = 8;
  __glCheckViewportInWindow(c.get());
  EXPECT_EQ(c->viewportInWindow, 1);
}

}  // namespace
