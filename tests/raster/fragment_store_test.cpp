// Single-fragment stores: the clip box, the tests in their order, the colour
// stores by draw buffer, and agreement with a one-fragment span.
#include <string>

#include "tests/raster/span_rig.h"
#include "vevuror/depth_buffer.h"

namespace {

using spanrig::SpanRig;
using namespace rasterkey;

// Per-pixel stencil and depth procedures over the rig's rows, following the
// same tables and compare rule the span stages use.
SpanRig* active;
// Window x carries the rig's bias, which has to come off before it can index the rows. The
// procedures below ignore y, since the rig keeps a single row of stencil and depth.
int column(int32_t x) { return x - rig::kBias; }
// The stored stencil value is itself the index into the table, and a non-zero entry means pass.
bool stencilTest(StencilBuffer* b, int32_t x, int32_t) { return b->testTable[active->stencil[column(x)]] != 0; }
// The three update procedures work alike: the old value looks up its replacement in the table for
// that outcome, so one table read stands for the whole stencil operation.
void stencilFail(StencilBuffer* b, int32_t x, int32_t) {
  active->stencil[column(x)] = b->failTable[active->stencil[column(x)]];
}
void stencilDepthFail(StencilBuffer* b, int32_t x, int32_t) {
  active->stencil[column(x)] = b->depthFailTable[active->stencil[column(x)]];
}
void stencilDepthPass(StencilBuffer* b, int32_t x, int32_t) {
  active->stencil[column(x)] = b->depthPassTable[active->stencil[column(x)]];
}
bool depthTest(DepthBuffer* b, int32_t x, int32_t, uint32_t z) {
  // The fragment's z is brought to the buffer's scale before comparing: 0x40000000 becomes 0x4000
  // for a 16-bit buffer with no bias. The stored depth is passed by address, not by value.
  return active->ctx()->depthCompare((z >> b->shift) + b->frameBias, &active->depth[column(x)]);
}

struct FragmentRig : SpanRig {
  explicit FragmentRig(bool doubleBuffered = false) : SpanRig(80, doubleBuffered) {
    // The procedures above are plain functions with no rig argument and find their rows through
    // this pointer. They work on the rig built last, so a test should use one rig at a time.
    active = this;
    StencilBuffer& s = ctx()->stencilBuffer;
    s.test = stencilTest, s.failOp = stencilFail, s.depthFailOp = stencilDepthFail, s.depthPassOp = stencilDepthPass;
    ctx()->depthBuffer.pixelTest = depthTest;
    ctx()->fragmentOps.alphaFunc = GL_GREATER;
    ctx()->fragmentOps.alphaRef = 0.5f;
    // The table is built from the function and reference, so it has to come after both are set.
    // With GL_GREATER and 0.5 the limit falls at 127.5 on the 0 to 255 scale.
    __glBuildAlphaTestTable(ctx());
  }
  // The fragment goes through whichever procedure the context holds at the moment, so a test has
  // to pick or install one before calling this.
  void store(int x, float alpha, uint32_t z) {
    Fragment f{rig::kBias + x, rig::kBias + kRow, z, {255.0f, 0.0f, 0.0f, alpha}};
    ctx()->fragmentStoreProc(ctx()->drawBuffer, &f);
  }
};

// Alpha is on the 0 to 255 scale; stencil and depth are the values already in the buffers when the
// fragment arrives.
struct Case {
  const char* name;
  uint32_t key;
  float alpha;
  uint8_t stencil;
  uint16_t depth;
};

class SingleFragment : public ::testing::TestWithParam<Case> {};

// The same state, the same stored values, stencil and depth from a single
// fragment as from a span of one.
TEST_P(SingleFragment, AgreesWithAOneFragmentSpan) {
  const Case c = GetParam();
  FragmentRig f;
  f.pickWith(c.key);
  const uint32_t z = 0x40000000u;
  // Two columns start out the same, one for each route, so neither result can disturb the other.
  f.stencil[3] = f.stencil[5] = c.stencil;
  f.depth[3] = f.depth[5] = c.depth;
  f.store(3, c.alpha, z);
  f.setSpan(5, 1);
  f.span().z = z;
  f.span().color[3] = c.alpha;
  f.run();
  // These checks show that the two routes agree, not which outcome is right; the span serves as
  // the reference.
  EXPECT_EQ(f.r.pixel(5, spanrig::SpanRig::kRow), f.r.pixel(3, spanrig::SpanRig::kRow));
  EXPECT_EQ(f.stencil[5], f.stencil[3]);
  EXPECT_EQ(f.depth[5], f.depth[3]);
}

// Alpha 127 and 128 straddle the limit of 127.5, and 1.0e6 lies far beyond the last table entry.
// The fragment's depth comes to 0x4000, between the stored 0x8000 that lets it pass and the 0x1000
// that rejects it.
INSTANTIATE_TEST_SUITE_P(
    States, SingleFragment,
    ::testing::Values(Case{"Plain", kRGBA, 0, 0, 0}, Case{"AlphaPasses", kRGBA | kAlphaTest, 128.0f, 0, 0},
                      Case{"AlphaFails", kRGBA | kAlphaTest, 127.0f, 0, 0},
                      Case{"AlphaAboveRange", kRGBA | kAlphaTest, 1.0e6f, 0, 0},
                      Case{"DepthPasses", kRGBA | kDepthValues, 0, 0, 0x8000},
                      Case{"DepthFails", kRGBA | kDepthValues, 0, 0, 0x1000},
                      Case{"StencilFails", kRGBA | kStencilTest | kDepthValues, 0, 1, 0x8000},
                      Case{"StencilPassesDepthFails", kRGBA | kStencilTest | kDepthValues, 0, 2, 0x1000},
                      Case{"StencilAndDepthPass", kRGBA | kStencilTest | kDepthValues, 0, 2, 0x8000},
                      Case{"StencilWithoutDepth", kRGBA | kStencilTest, 0, 4, 0},
                      Case{"AlphaStencilDepth", kRGBA | kAlphaTest | kStencilTest | kDepthValues, 200.0f, 2, 0x8000}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SingleFragment, TheClipBoxBoundsEveryTableEntry) {
  FragmentRig f;
  // Columns 2 to 9 are inside: the right bound is exclusive. Columns 1 and 10, used below, are the
  // nearest ones outside on either side.
  f.r.setClipBox(2, 0, 10, 3);
  for (int index = 0; index < 16; ++index) {
    // Table entries are installed directly, without the picker, so the colour store has to be set
    // by hand as well.
    f.ctx()->fragmentStoreProc = __glFragmentStoreTable[index];
    f.ctx()->colorStoreProc = f.r.front()->storeFragment;
    f.stencil[10] = 0;
    f.stencil[1] = 0;
    f.depth[10] = f.depth[1] = 0xFFFF;
    // Index function, alpha 255 and depth 0 against 0xFFFF are chosen so that those tests would
    // not reject the fragment themselves; it is the box that has to stop it.
    f.ctx()->fragmentOps.indexFunc = GL_ALWAYS;
    f.store(10, 255.0f, 0);
    f.store(1, 255.0f, 0);
    EXPECT_FALSE(f.written(10)) << index;
    EXPECT_FALSE(f.written(1)) << index;
    // The box must be tested before stencil and depth, since either could otherwise be changed
    // outside it.
    EXPECT_EQ(0, f.stencil[10]) << index;
    EXPECT_EQ(0xFFFF, f.depth[10]) << index;
  }
}

TEST(SingleFragment, PickerChoosesByKeyAndDrawBuffer) {
  FragmentRig f(true);
  RenderContext* ctx = f.ctx();
  f.pickWith(kRGBA | kAlphaTest | kStencilTest);
  EXPECT_EQ(&__glStoreFragmentAlphaStencil, ctx->fragmentStoreProc);
  EXPECT_EQ(f.r.front()->storeFragment, ctx->colorStoreProc);
  ctx->drawToBothBuffers = 1;
  f.pickWith(kRGBA | kDepthValues | kIndexTest);  // the index test counts only in colour-index mode
  EXPECT_EQ(&__glStoreFragmentDepth, ctx->fragmentStoreProc);
  EXPECT_EQ(&__glStoreColorFrontAndBack, ctx->colorStoreProc);
  f.depth[7] = 0xFFFF;
  // One call has to reach both colour buffers, each read back separately below.
  f.store(7, 255.0f, 0);
  EXPECT_TRUE(f.written(7, false));
  EXPECT_TRUE(f.written(7, true));
  // No draw buffer: depth is still written, colour is not.
  ctx->drawToBothBuffers = 0;
  ctx->colorWritesOff = 1;
  // The flags were changed directly in the context, so the procedures must be picked again. With
  // colour off the picker installs a real procedure that stores nothing, not a null pointer.
  f.pickWith(kRGBA | kDepthValues);
  EXPECT_EQ(&__glStoreColorNone, ctx->colorStoreProc);
  f.depth[9] = 0xFFFF;
  f.store(9, 255.0f, 0x40000000u);
  EXPECT_FALSE(f.written(9));
  EXPECT_EQ(0x4000, f.depth[9]);
}

}  // namespace

namespace {

// The drawable's own 16-bit depth and 8-bit stencil buffers with their
// validated procedures and tables: six single fragments and a span of the
// same six leave the same colour, stencil and depth.
TEST(SingleFragment, AgreesWithASpanOverTheDrawablesOwnBuffers) {
  // A width of 16 leaves room for the single fragments in columns 0 to 5 and the span in columns 8
  // to 13 of the same row.
  rig::Rig r(fixture::layoutModes(fixture::Layout::kARGB32, false, 16, 8), 16, 3);
  RenderContext* ctx = r.ctx();
  ctx->depth.function = GL_LESS;
  ctx->depth.writeEnable = GL_TRUE;
  __glPickDepthProcs(ctx);
  StencilAttribs& st = ctx->stencil;
  st.function = GL_EQUAL, st.reference = 1, st.valueMask = 0xFF, st.writeMask = 0xFF;
  st.fail = GL_INCR, st.depthFail = GL_INVERT, st.depthPass = GL_REPLACE;
  st.reference = 1;
  // The stencil state was written straight into the context, so the dirty bits are raised by hand
  // before validation derives the tables from it.
  ctx->dirtyAncillary |= dirty::kStencilFunc | dirty::kStencilOp;
  ctx->stencilBuffer.validate(ctx, &ctx->stencilBuffer);
  ctx->viewportInWindow = 1;
  ctx->drawBuffer = r.front();
  // The key must be in place before the three picks below, which choose their procedures from it.
  ctx->rasterKey = rasterkey::kRGBA | rasterkey::kStencilTest | rasterkey::kDepthValues;
  r.pick();
  __glPickFragmentStoreProcs(ctx);
  __glPickSpanProcs(ctx);

  const int row = 1;
  DepthBuffer& db = ctx->depthBuffer;
  // pixelsPerRow counts pixels, not bytes, so the cast to the element type comes before the row
  // offset is added.
  auto* depth = static_cast<uint16_t*>(db.head.base) + row * db.head.pixelsPerRow;
  auto* stencil = static_cast<uint8_t*>(ctx->stencilBuffer.head.base) + row * ctx->stencilBuffer.head.pixelsPerRow;
  // Reading down the columns: 0 passes both tests; 1 and 3 fail the stencil, whatever their depth;
  // 2 fails the depth test; 4 has equal depth, which GL_LESS rejects; 5 passes by a single step,
  // 0x4000 against 0x4001.
  const uint8_t stencils[6] = {1, 0, 1, 2, 1, 1};
  const uint16_t depths[6] = {0xFFFF, 0xFFFF, 0x1000, 0x1000, 0x4000, 0x4001};
  for (int i = 0; i < 6; ++i) {
    stencil[i] = stencil[8 + i] = stencils[i];
    depth[i] = depth[8 + i] = depths[i];
  }
  const uint32_t z = 0x40000000u;  // 0x4000 in the buffer
  for (int i = 0; i < 6; ++i) {
    Fragment f{rig::kBias + i, rig::kBias + row, z, {255.0f, 10.0f, 0.0f, 255.0f}};
    ctx->fragmentStoreProc(ctx->drawBuffer, &f);
  }
  SpanState& span = ctx->span;
  span.x = rig::kBias + 8, span.y = rig::kBias + row, span.length = 6, span.z = z;
  // With no z steps all six span fragments keep the depth used for the single ones.
  span.zStepX = span.zStep32 = 0;
  span.color[0] = 255.0f, span.color[1] = 10.0f, span.color[2] = 0.0f, span.color[3] = 255.0f;
  // The offset of 8 is added in 16-bit elements before the cast to a byte pointer, so it moves 16
  // bytes; the stencil offset below is 8 bytes.
  span.depthAddress = reinterpret_cast<uint8_t*>(depth + 8);
  span.stencilAddress = stencil + 8;
  span.currentColorBuffer = ctx->drawBuffer;
  ctx->spanPipeline.spanProc(ctx);
  const bool drawn[6] = {true, false, false, false, false, true};
  for (int i = 0; i < 6; ++i) {
    // The mask drops the top byte of the pixel, so colour bits alone decide whether it counts as
    // drawn.
    EXPECT_EQ(drawn[i], (r.pixel(i, row) & 0xFFFFFF) != 0) << i;
    EXPECT_EQ(r.pixel(i, row), r.pixel(8 + i, row)) << i;
    EXPECT_EQ(stencil[i], stencil[8 + i]) << i;
    EXPECT_EQ(depth[i], depth[8 + i]) << i;
  }
  EXPECT_EQ(1, stencil[0]);     // replaced by the reference
  EXPECT_EQ(1, stencil[1]);     // stencil failed: incremented
  EXPECT_EQ(0xFE, stencil[2]);  // depth failed: inverted
  EXPECT_EQ(0x4000, depth[5]);
}

}  // namespace
