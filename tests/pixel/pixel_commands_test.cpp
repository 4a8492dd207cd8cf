// The pixel state commands, their defaults, queries and failures.
#include <cmath>
#include <limits>

#include "tests/pixel/pixel_rig.h"

namespace {

using pixelrig::Rig;

// Runs on a drawable with a back buffer. Tests look at stored fields through state() and at what
// an application sees through the query helpers below.
class PixelCommands : public ::testing::Test {
 protected:
  PixelCommands() : rig(fixture::rgbaModes(32, true)) {}
  RenderContext* ctx() { return rig.ctx(); }
  const PixelState& state() { return rig.ctx()->pixel; }
  Rig rig;
};

// Through the public queries, as an application reads the state.
int32_t queryInt(RenderContext*, GLenum pname) {
  // The odd starting value makes a query that writes nothing fail its comparison. The context
  // parameter goes unused, since the gl calls act on the current context.
  GLint value = -12345;
  glGetIntegerv(pname, &value);
  return value;
}
float queryFloat(RenderContext*, GLenum pname) {
  GLfloat value = -12345.0f;
  glGetFloatv(pname, &value);
  return value;
}
uint8_t queryBool(RenderContext*, GLenum pname) {
  // 9 is neither GL_TRUE nor GL_FALSE, so an unwritten result shows here too.
  GLboolean value = 9;
  glGetBooleanv(pname, &value);
  return value;
}

TEST_F(PixelCommands, DefaultsAfterFirstMakeCurrent) {
  EXPECT_EQ(1.0f, queryFloat(ctx(), GL_RED_SCALE));
  EXPECT_EQ(1.0f, queryFloat(ctx(), GL_DEPTH_SCALE));
  EXPECT_EQ(0.0f, queryFloat(ctx(), GL_ALPHA_BIAS));
  EXPECT_EQ(1.0f, queryFloat(ctx(), GL_ZOOM_X));
  EXPECT_EQ(1.0f, queryFloat(ctx(), GL_ZOOM_Y));
  EXPECT_EQ(4, queryInt(ctx(), GL_PACK_ALIGNMENT));
  EXPECT_EQ(4, queryInt(ctx(), GL_UNPACK_ALIGNMENT));
  EXPECT_EQ(0, queryInt(ctx(), GL_UNPACK_ROW_LENGTH));
  EXPECT_EQ(GL_BACK, queryInt(ctx(), GL_READ_BUFFER));
  EXPECT_EQ(0, queryBool(ctx(), GL_MAP_COLOR));
  // Relies on the size names having consecutive values from I_TO_I to A_TO_A. A new map starts
  // with one entry, not with none.
  for (GLenum s = GL_PIXEL_MAP_I_TO_I_SIZE; s <= GL_PIXEL_MAP_A_TO_A_SIZE; ++s) EXPECT_EQ(1, queryInt(ctx(), s));
  GLuint v = 7;
  glGetPixelMapuiv(GL_PIXEL_MAP_I_TO_I, &v);
  EXPECT_EQ(0u, v);
  // Scale tables exist from the start; entry 255 is the channel maximum.
  ASSERT_NE(nullptr, ctx()->pixelCache.scaleRed);
  EXPECT_EQ(255.0f, ctx()->pixelCache.scaleRed[255]);
}

TEST(PixelCommandsSingle, ReadBufferDefaultsToFront) {
  Rig rig(fixture::rgbaModes(16, false));
  EXPECT_EQ(GLenum(GL_FRONT), rig.ctx()->pixel.readBuffer);
  // There is no back buffer to read here, and the refused request must leave the earlier choice in
  // place.
  glReadBuffer(GL_BACK);
  EXPECT_EQ(GLenum(GL_INVALID_OPERATION), rig.error());
  EXPECT_EQ(GLenum(GL_FRONT), rig.ctx()->pixel.readBuffer);
}

struct StoreCase {
  GLenum pname;
  float param;
  GLenum error;
  // After a refusal this is the value that was there before.
  int32_t expected;  // the queried value afterwards
};

TEST_F(PixelCommands, PixelStoreRoundsAndRefuses) {
  // The cases share one context and run in order: -0.6 rounds to -1, is refused and leaves the 8
  // of the case before it. Range checks see the rounded value, which is why -0.4 passes as 0 and
  // 3.6 as an alignment of 4. Floats too large for an integer saturate, and NaN counts as 0.
  const StoreCase cases[] = {
      {GL_UNPACK_SWAP_BYTES, 0.5f, GL_NO_ERROR, 1},
      {GL_UNPACK_SWAP_BYTES, -0.0f, GL_NO_ERROR, 0},
      {GL_UNPACK_ALIGNMENT, 3.6f, GL_NO_ERROR, 4},
      {GL_PACK_ALIGNMENT, 2.0f, GL_NO_ERROR, 2},
      {GL_PACK_ALIGNMENT, 3.0f, GL_INVALID_VALUE, 2},
      {GL_PACK_ROW_LENGTH, -0.4f, GL_NO_ERROR, 0},
      {GL_PACK_ROW_LENGTH, 7.5f, GL_NO_ERROR, 8},
      {GL_PACK_ROW_LENGTH, -0.6f, GL_INVALID_VALUE, 8},
      {GL_UNPACK_SKIP_ROWS, 1e30f, GL_NO_ERROR, INT32_MAX},
      {GL_UNPACK_SKIP_PIXELS, std::numeric_limits<float>::quiet_NaN(), GL_NO_ERROR, 0},
      {GL_UNPACK_SKIP_PIXELS, -1e30f, GL_INVALID_VALUE, 0},
  };
  for (const StoreCase& c : cases) {
    glPixelStoref(c.pname, c.param);
    EXPECT_EQ(c.error, rig.error()) << std::hex << c.pname << " " << c.param;
    const int32_t got = c.pname == GL_UNPACK_SWAP_BYTES ? queryBool(ctx(), c.pname) : queryInt(ctx(), c.pname);
    EXPECT_EQ(c.expected, got) << std::hex << c.pname << " " << c.param;
  }
  glPixelStorei(GL_PACK_ALIGNMENT, 3);
  EXPECT_EQ(GLenum(GL_INVALID_VALUE), rig.error());
  glPixelStorei(0x0CF6, 1);
  EXPECT_EQ(GLenum(GL_INVALID_ENUM), rig.error());
  // This is a pixel parameter but not a store mode, so the name itself is refused.
  glPixelStoref(GL_ZOOM_X, 1.0f);
  EXPECT_EQ(GLenum(GL_INVALID_ENUM), rig.error());
}

TEST_F(PixelCommands, EveryCommandMarksThePixelStateChanged) {
  const GLfloat one = 1.0f;
  // Lambdas without captures convert to plain function pointers. glPixelMapfv needs the address of
  // a local variable, so it is tested after the loop.
  void (*const commands[])() = {
      [] { glPixelStorei(GL_PACK_SKIP_ROWS, 1); }, [] { glPixelZoom(2, 2); },
      [] { glPixelTransferf(GL_RED_SCALE, 2); },   [] { glPixelTransferi(GL_INDEX_SHIFT, 1); },
      [] { glReadBuffer(GL_FRONT); },
  };
  for (auto command : commands) {
    // Both marks are reset before each command; otherwise those left by the first would satisfy
    // the checks for the rest.
    ctx()->dirtyGeneral = 0;
    __glBeginMode = kBeginOutside;
    command();
    EXPECT_EQ(0x10u, ctx()->dirtyGeneral & 0x10u);
    EXPECT_EQ(kBeginValidate, __glBeginMode);
  }
  ctx()->dirtyGeneral = 0;
  glPixelMapfv(GL_PIXEL_MAP_R_TO_R, 1, &one);
  EXPECT_EQ(0x10u, ctx()->dirtyGeneral & 0x10u);
}

TEST_F(PixelCommands, InsideBeginNothingChanges) {
  const GLfloat values[2] = {1.0f, 2.0f};
  __glBeginMode = kBeginInside;
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelZoom(2.0f, 2.0f);
  glPixelTransferf(GL_RED_SCALE, 3.0f);
  glPixelMapfv(GL_PIXEL_MAP_I_TO_I, 2, values);
  glReadBuffer(GL_FRONT);
  GLfloat out[2] = {5, 5};
  glGetPixelMapfv(GL_PIXEL_MAP_I_TO_I, out);
  // The mode is put back before the error is read, because glGetError is itself not allowed
  // between glBegin and glEnd. One error cannot tell which of the six calls raised it, so the
  // checks below look at what each call would have changed.
  __glBeginMode = kBeginOutside;
  EXPECT_EQ(GLenum(GL_INVALID_OPERATION), rig.error());
  EXPECT_EQ(4, state().pack.alignment);
  EXPECT_EQ(1.0f, state().zoomX);
  EXPECT_EQ(1.0f, state().redScale);
  EXPECT_EQ(1, state().maps[kMapIToI].size);
  EXPECT_EQ(GLenum(GL_BACK), state().readBuffer);
  EXPECT_EQ(5.0f, out[0]);
}

TEST_F(PixelCommands, ZoomIsRoundedToElevenFractionBits) {
  glPixelZoom(0.3f, -2.0f);
  // 0.3 * 2048 is 614.4, which rounds to 614.
  EXPECT_EQ(614.0f / 2048.0f, queryFloat(ctx(), GL_ZOOM_X));
  EXPECT_EQ(-2.0f, queryFloat(ctx(), GL_ZOOM_Y));
  glPixelZoom(-1.0f / 4096.0f, 1.0f / 4096.0f);  // halves go away from zero
  EXPECT_EQ(-1.0f / 2048.0f, state().zoomX);
  EXPECT_EQ(1.0f / 2048.0f, state().zoomY);
  // Beyond the integer range the zoom keeps its sign; NaN is no zoom at all.
  glPixelZoom(1e7f, -1e30f);
  // 1048576 is 2^31 / 2048, the limit of a 32-bit integer brought back to the scale of the zoom.
  EXPECT_EQ(1048576.0f, state().zoomX);
  EXPECT_EQ(-1048576.0f, state().zoomY);
  glPixelZoom(std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity());
  EXPECT_EQ(0.0f, state().zoomX);
  EXPECT_EQ(1048576.0f, state().zoomY);
  EXPECT_EQ(GLenum(GL_NO_ERROR), rig.error());
}

TEST_F(PixelCommands, PixelTransferStoresAndRefuses) {
  glPixelTransferi(GL_ZOOM_X, 2);
  EXPECT_EQ(GLenum(GL_INVALID_ENUM), rig.error());
  glPixelTransferf(GL_INDEX_SHIFT, -2.5f);
  // Halves go away from zero here as well, so -2.5 becomes -3.
  EXPECT_EQ(-3, queryInt(ctx(), GL_INDEX_SHIFT));
  glPixelTransferf(GL_INDEX_OFFSET, 1e20f);
  EXPECT_EQ(INT32_MAX, queryInt(ctx(), GL_INDEX_OFFSET));
  glPixelTransferi(GL_MAP_COLOR, 5);
  EXPECT_EQ(1, queryBool(ctx(), GL_MAP_COLOR));
  glPixelTransferf(GL_MAP_STENCIL, -0.0f);
  EXPECT_EQ(0, queryBool(ctx(), GL_MAP_STENCIL));
  const GLenum floats[] = {GL_RED_SCALE, GL_RED_BIAS,   GL_GREEN_SCALE, GL_GREEN_BIAS, GL_BLUE_SCALE,
                           GL_BLUE_BIAS, GL_ALPHA_SCALE, GL_ALPHA_BIAS, GL_DEPTH_SCALE, GL_DEPTH_BIAS};
  // The value changes with each parameter, so a setter or query that reached the wrong field would
  // show. Quarters and halves are exact in a float, which allows the test for equality.
  float value = 0.25f;
  for (GLenum pname : floats) {
    glPixelTransferf(pname, value);
    EXPECT_EQ(value, queryFloat(ctx(), pname)) << std::hex << pname;
    value += 0.5f;
  }
  EXPECT_EQ(GLenum(GL_NO_ERROR), rig.error());
}

struct ReadBufferCase {
  GLenum mode;
  GLenum error;
  GLenum resolved;
};

TEST_F(PixelCommands, ReadBufferTable) {
  // With two auxiliary buffers, GL_AUX1 is the last that exists and GL_AUX2 the first that is
  // refused.
  rig.ctx()->modes.auxBuffers = 2;
  // The right buffers and GL_AUX2 are valid names with no buffer behind them, hence
  // GL_INVALID_OPERATION; GL_FRONT_AND_BACK and GL_NONE are not accepted as names at all. The
  // order counts, because a refused case expects the buffer chosen by the last accepted one.
  const ReadBufferCase cases[] = {
      {GL_FRONT_LEFT, GL_NO_ERROR, GL_FRONT},         {GL_LEFT, GL_NO_ERROR, GL_FRONT},
      {GL_BACK_LEFT, GL_NO_ERROR, GL_BACK},           {GL_FRONT, GL_NO_ERROR, GL_FRONT},
      {GL_BACK, GL_NO_ERROR, GL_BACK},                {GL_FRONT_RIGHT, GL_INVALID_OPERATION, GL_BACK},
      {GL_RIGHT, GL_INVALID_OPERATION, GL_BACK},      {GL_BACK_RIGHT, GL_INVALID_OPERATION, GL_BACK},
      {GL_AUX1, GL_NO_ERROR, GL_AUX1},                {GL_AUX2, GL_INVALID_OPERATION, GL_AUX1},
      {GL_FRONT_AND_BACK, GL_INVALID_ENUM, GL_AUX1},  {GL_NONE, GL_INVALID_ENUM, GL_AUX1},
  };
  for (const ReadBufferCase& c : cases) {
    glReadBuffer(c.mode);
    EXPECT_EQ(c.error, rig.error()) << std::hex << c.mode;
    EXPECT_EQ(c.resolved, state().readBuffer) << std::hex << c.mode;
  }
  glReadBuffer(GL_LEFT);
  EXPECT_EQ(GLenum(GL_FRONT), state().readBuffer);
  // Both forms are kept: the resolved buffer, and the name as it was given, which the query has to
  // return.
  EXPECT_EQ(GLenum(GL_LEFT), state().readBufferGiven);
  EXPECT_EQ(GL_LEFT, queryInt(ctx(), GL_READ_BUFFER));
}

TEST_F(PixelCommands, PixelMapSizesAndConversions) {
  const GLfloat v[3] = {1, 2, 3};
  // Maps looked up by index need a power of two as their size, so 3 is refused, and so is 0. For
  // GL_PIXEL_MAP_R_TO_R a size of 0 is a reset to a single zero entry, as the end of this test
  // shows.
  glPixelMapfv(GL_PIXEL_MAP_I_TO_I, 3, v);
  EXPECT_EQ(GLenum(GL_INVALID_VALUE), rig.error());
  glPixelMapfv(GL_PIXEL_MAP_I_TO_I, 0, v);
  EXPECT_EQ(GLenum(GL_INVALID_VALUE), rig.error());
  glPixelMapfv(GL_PIXEL_MAP_I_TO_R, 3, v);
  EXPECT_EQ(GLenum(GL_INVALID_VALUE), rig.error());
  glPixelMapfv(GL_PIXEL_MAP_R_TO_R, -1, v);
  EXPECT_EQ(GLenum(GL_INVALID_VALUE), rig.error());
  glPixelMapfv(GL_PIXEL_MAP_A_TO_A + 1, 1, v);
  EXPECT_EQ(GLenum(GL_INVALID_ENUM), rig.error());
  EXPECT_EQ(1, state().maps[kMapIToI].size);

  const GLfloat rounding[2] = {2.5f, -2.5f};
  glPixelMapfv(GL_PIXEL_MAP_I_TO_I, 2, rounding);
  GLuint ui[2];
  glGetPixelMapuiv(GL_PIXEL_MAP_I_TO_I, ui);
  // Entries of this map are rounded to whole numbers and may be negative. -3 read as unsigned is
  // 0xFFFFFFFD, and the short query returns its low 16 bits, 0xFFFD.
  EXPECT_EQ(3u, ui[0]);
  EXPECT_EQ(static_cast<GLuint>(-3), ui[1]);
  GLushort us[2];
  glGetPixelMapusv(GL_PIXEL_MAP_I_TO_I, us);
  EXPECT_EQ(0xFFFD, us[1]);

  // Colour entries given as floats are held to the range 0 to 1, unlike the index entries above.
  const GLfloat clamped[2] = {-0.5f, 1.5f};
  glPixelMapfv(GL_PIXEL_MAP_I_TO_R, 2, clamped);
  GLfloat f[2];
  glGetPixelMapfv(GL_PIXEL_MAP_I_TO_R, f);
  EXPECT_EQ(0.0f, f[0]);
  EXPECT_EQ(1.0f, f[1]);
  glGetPixelMapuiv(GL_PIXEL_MAP_I_TO_R, ui);
  EXPECT_EQ(0u, ui[0]);
  // Read as unsigned, 1.0 comes out 2303 below the largest value, while the short query reaches
  // its full 65535.
  EXPECT_EQ(4294964992u, ui[1]);
  glGetPixelMapusv(GL_PIXEL_MAP_I_TO_R, us);
  EXPECT_EQ(65535, us[1]);

  // The unsigned forms scale by the reciprocal maxima; the largest unsigned
  // value lands above 1.0, and reads back saturated.
  const GLuint top[2] = {0, 0xFFFFFFFFu};
  glPixelMapuiv(GL_PIXEL_MAP_I_TO_G, 2, top);
  glGetPixelMapfv(GL_PIXEL_MAP_I_TO_G, f);
  EXPECT_GT(f[1], 1.0f);
  glGetPixelMapuiv(GL_PIXEL_MAP_I_TO_G, ui);
  EXPECT_EQ(0xFFFFFFFFu, ui[1]);
  const GLushort shorts[1] = {65535};
  glPixelMapusv(GL_PIXEL_MAP_B_TO_B, 1, shorts);
  glGetPixelMapfv(GL_PIXEL_MAP_B_TO_B, f);
  EXPECT_EQ(1.0f, f[0]);

  glPixelMapfv(GL_PIXEL_MAP_R_TO_R, 0, v);
  EXPECT_EQ(GLenum(GL_NO_ERROR), rig.error());
  EXPECT_EQ(1, queryInt(ctx(), GL_PIXEL_MAP_R_TO_R_SIZE));
  glGetPixelMapfv(GL_PIXEL_MAP_R_TO_R, f);
  EXPECT_EQ(0.0f, f[0]);
  glGetPixelMapfv(0x0C6F, f);
  EXPECT_EQ(GLenum(GL_INVALID_ENUM), rig.error());
}

// Sizes beyond the table limit are refused before anything is allocated:
// 0x40000001 entries of 4 bytes wrap to 4 bytes in 32-bit arithmetic.
TEST_F(PixelCommands, PixelMapSizeHasAnUpperBound) {
  // One entry more than the limit of 65536. The larger sizes in the loop claim more than this
  // vector holds, so they have to be refused before any value is read.
  std::vector<GLfloat> values(65537, 0.5f);
  auto& heap = fixture::CountingHeap::instance();
  const size_t before = heap.allocations();
  for (GLsizei size : {65537, 0x40000001, INT32_MAX}) {
    glPixelMapfv(GL_PIXEL_MAP_R_TO_R, size, values.data());
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), rig.error()) << size;
  }
  // 0x40000000 is a power of two, so the rule for index maps lets it through and the upper limit
  // has to stop it. Its byte size, 2^32, would be 0 in 32 bits, and with a null pointer there are
  // no values to read.
  glPixelMapuiv(GL_PIXEL_MAP_I_TO_I, 0x40000000, nullptr);
  EXPECT_EQ(GLenum(GL_INVALID_VALUE), rig.error());
  EXPECT_EQ(before, heap.allocations());
  EXPECT_EQ(1, state().maps[kMapRToR].size);
  glPixelMapfv(GL_PIXEL_MAP_R_TO_R, 65536, values.data());
  EXPECT_EQ(GLenum(GL_NO_ERROR), rig.error());
  EXPECT_EQ(65536, queryInt(ctx(), GL_PIXEL_MAP_R_TO_R_SIZE));
}

TEST_F(PixelCommands, FailedAllocationKeepsTheOldMap) {
  const GLfloat old[2] = {0.25f, 0.75f};
  glPixelMapfv(GL_PIXEL_MAP_G_TO_G, 2, old);
  const GLfloat fresh[4] = {1, 1, 1, 1};
  auto& heap = fixture::CountingHeap::instance();
  // A size of 0 allocates as well, for the single entry of the reset map, so it can fail in the
  // same way.
  for (GLsizei size : {4, 0}) {
    heap.failAllocation(1);
    glPixelMapfv(GL_PIXEL_MAP_G_TO_G, size, fresh);
    // Switched off at once, so that the calls that check the result are not hit by the forced
    // failure.
    heap.failAllocation(0);
    EXPECT_EQ(GLenum(GL_OUT_OF_MEMORY), rig.error());
    // The old entries can survive only if the new block is obtained before the old one is given
    // up.
    ASSERT_EQ(2, state().maps[kMapGToG].size);
    GLfloat f[2];
    glGetPixelMapfv(GL_PIXEL_MAP_G_TO_G, f);
    EXPECT_EQ(0.25f, f[0]);
    EXPECT_EQ(0.75f, f[1]);
  }
}

// A map that a failed reset left empty reads as 0 and is never indexed.
TEST_F(PixelCommands, EmptyMapReadsNothing) {
  PixelMap& m = ctx()->pixel.maps[kMapIToI];
  __glFree(ctx(), m.values);
  // The pointer has to be cleared after the free, or the reset and the teardown would meet a block
  // that is already gone. With no old values to keep, the failed reset ends at size 0, unlike a
  // failed glPixelMapfv over a live map.
  m.values = nullptr;
  auto& heap = fixture::CountingHeap::instance();
  heap.failAllocation(1);
  EXPECT_FALSE(__glResetPixelMap(ctx(), GL_PIXEL_MAP_I_TO_I));
  heap.failAllocation(0);
  EXPECT_EQ(0, m.size);
  EXPECT_EQ(nullptr, m.values);
  GLuint out = 1234;
  glGetPixelMapuiv(GL_PIXEL_MAP_I_TO_I, &out);
  // An empty map has nothing to write, so the caller's variable keeps its value.
  EXPECT_EQ(1234u, out);
  EXPECT_FALSE(__glResetPixelMap(ctx(), GL_PIXEL_MAP_A_TO_A + 1));
  EXPECT_EQ(GLenum(GL_INVALID_ENUM), rig.error());
}

TEST(PixelLifeCycle, DestroyReleasesMapsAndTables) {
  auto& heap = fixture::CountingHeap::instance();
  // Counted before the Rig exists and compared after its scope has closed, so whatever the context
  // itself allocated has to be returned too.
  const size_t before = heap.outstandingBlocks();
  {
    Rig rig(fixture::rgbaModes(16));
    const GLfloat v[4] = {0, 0.5f, 1, 1};
    glPixelMapfv(GL_PIXEL_MAP_I_TO_A, 4, v);
    PixelTransferCache* c = &rig.ctx()->pixelCache;
    // The tables are built directly, so that the teardown has all three kinds to free besides the
    // enlarged map.
    ASSERT_TRUE(__glBuildRGBATransferTables(rig.ctx(), c));
    ASSERT_TRUE(__glBuildIndexTransferTable(rig.ctx(), c));
    ASSERT_TRUE(__glBuildIndexToRGBATables(rig.ctx(), c));
  }
  EXPECT_EQ(before, heap.outstandingBlocks());
}

}  // namespace
