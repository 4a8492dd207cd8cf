// The stencil buffer: the test table under every function with value masks,
// every operation with the write mask folded in, stores, clears, and the
// rebuilding of the tables under the dirty bits.
#include "tests/raster/ancillary_rig.h"

namespace {

using ancillary::kBias;
using ancillary::Rig;

// A 6 by 4 buffer with 8 stencil bits. put and at reach its memory directly with unbiased
// coordinates and a row length of 6, so the checks do not depend on the store and fetch procedures
// under test; changing the width means changing both.
struct StencilRig : Rig {
  StencilRig() : Rig(fixture::rgbaModes(32, false, 16, 8), 6, 4) {}
  StencilAttribs& state() { return ctx()->stencil; }
  // Raises the given dirty bits on top of those already set, validates, then clears them all, so
  // that each call shows the effect of its own bits.
  void validate(uint32_t dirty = kDirtyStencilFunc | kDirtyStencilOp) {
    ctx()->dirtyAncillary |= dirty;
    stencil()->validate(ctx(), stencil());
    ctx()->dirtyAncillary = 0;
  }
  void put(int x, int y, uint8_t v) { static_cast<uint8_t*>(stencil()->head.base)[y * 6 + x] = v; }
  uint8_t at(int x, int y) { return static_cast<uint8_t*>(stencil()->head.base)[y * 6 + x]; }
  bool test(int x, int y) { return stencil()->test(stencil(), kBias + x, kBias + y); }
};

// The reference is the left operand: GL_LESS passes when (reference & mask) < (stored & mask).
// Stored 0x16 under mask 0x0F is 6, and 5 < 6 passes.
struct TestCase {
  GLenum function;
  int reference;
  int valueMask;
  uint8_t stored;
  bool passes;
};

TEST(StencilTest, EveryFunctionComparesReferenceWithMaskedValue) {
  const TestCase cases[] = {
      {GL_NEVER, 0, 0xFF, 0, false},     {GL_ALWAYS, 0, 0xFF, 200, true},
      {GL_LESS, 5, 0x0F, 0x16, true},    {GL_LESS, 5, 0x0F, 0x15, false},  {GL_LESS, 5, 0x0F, 0x14, false},
      {GL_LEQUAL, 5, 0x0F, 0x15, true},  {GL_LEQUAL, 5, 0x0F, 0x14, false},
      {GL_EQUAL, 5, 0x0F, 0xF5, true},   {GL_EQUAL, 5, 0x0F, 0xF6, false},
      {GL_NOTEQUAL, 5, 0x0F, 0xF5, false}, {GL_NOTEQUAL, 5, 0x0F, 0x04, true},
      {GL_GREATER, 5, 0x0F, 0x34, true}, {GL_GREATER, 5, 0x0F, 0x05, false},
      {GL_GEQUAL, 5, 0x0F, 0x05, true},  {GL_GEQUAL, 5, 0x0F, 0x06, false},
      // The reference is masked too: 0x25 & 0x0F = 5.
      {GL_EQUAL, 0x25, 0x0F, 0x05, true}, {GL_LESS, 0x25, 0xF0, 0x25, false}, {GL_LESS, 0x25, 0xF0, 0x35, true},
  };
  StencilRig rig;
  for (const TestCase& c : cases) {
    rig.state().function = c.function;
    rig.state().reference = static_cast<int16_t>(c.reference);
    rig.state().valueMask = static_cast<int16_t>(c.valueMask);
    rig.validate(kDirtyStencilFunc);
    // The stored byte keeps its bits outside the value mask, so cases such as 0xF5 against 5 fail
    // if the mask is not applied to the stored side.
    rig.put(2, 1, c.stored);
    EXPECT_EQ(rig.test(2, 1), c.passes) << std::hex << c.function << " ref " << c.reference << " mask "
                                        << c.valueMask << " stored " << int(c.stored);
    EXPECT_EQ(rig.at(2, 1), c.stored) << "a test changed the value";
  }
}

// The expected byte is (before & ~writeMask) | (result & writeMask). GL_INCR under 0x0F on 0x1F
// computes 0x20, of which only the low 0 is written, giving 0x10. GL_INCR and GL_DECR saturate at
// 0xFF and 0 instead of wrapping.
struct OpCase {
  GLenum operation;
  int writeMask;
  uint8_t before;
  uint8_t after;
};

TEST(StencilTest, EveryOperationThroughEachOfTheThreeTables) {
  const OpCase cases[] = {
      {GL_KEEP, 0xFF, 0x35, 0x35},    {GL_ZERO, 0xFF, 0x35, 0x00},    {GL_ZERO, 0x0F, 0x35, 0x30},
      {GL_REPLACE, 0xFF, 0x35, 0x47}, {GL_REPLACE, 0xF0, 0x35, 0x45}, {GL_INCR, 0xFF, 0x35, 0x36},
      {GL_INCR, 0xFF, 0xFF, 0xFF},    {GL_DECR, 0xFF, 0x35, 0x34},    {GL_DECR, 0xFF, 0x00, 0x00},
      {GL_INVERT, 0xFF, 0x35, 0xCA},  {GL_INVERT, 0x0F, 0x35, 0x3A},  {GL_INCR, 0x0F, 0x1F, 0x10},
      {GL_KEEP, 0x00, 0x35, 0x35},
  };
  StencilRig rig;
  // GL_REPLACE writes this value. Under mask 0xF0 it turns 0x35 into 0x45: the high digit comes
  // from the reference, the low one from the buffer.
  rig.state().reference = 0x47;
  for (const OpCase& c : cases) {
    for (int which = 0; which < 3; ++which) {
      // The operation under test in one slot, the others do something else.
      GLenum ops[3] = {GL_INVERT, GL_INVERT, GL_INVERT};
      // The fillers must differ from the operation under test, or a procedure that used the wrong
      // table would go unnoticed.
      if (c.operation == GL_INVERT) ops[0] = ops[1] = ops[2] = GL_ZERO;
      ops[which] = c.operation;
      rig.state().fail = ops[0], rig.state().depthFail = ops[1], rig.state().depthPass = ops[2];
      rig.state().writeMask = static_cast<int16_t>(c.writeMask);
      rig.validate(kDirtyStencilOp);
      rig.put(4, 3, c.before);
      StencilPixelProc proc = which == 0   ? rig.stencil()->failOp
                              : which == 1 ? rig.stencil()->depthFailOp
                                           : rig.stencil()->depthPassOp;
      proc(rig.stencil(), kBias + 4, kBias + 3);
      EXPECT_EQ(rig.at(4, 3), c.after) << std::hex << c.operation << " in slot " << which << " mask "
                                       << c.writeMask << " on " << int(c.before);
      EXPECT_EQ(rig.at(3, 3), 0) << "a neighbour changed";
    }
  }
}

TEST(StencilTest, TablesChangeOnlyWhenValidationFindsTheStencilDirty) {
  StencilRig rig;
  rig.state().function = GL_EQUAL;
  rig.state().reference = 3;
  rig.validate();
  rig.put(0, 0, 3);
  EXPECT_TRUE(rig.test(0, 0));
  rig.state().reference = 4;
  // With no dirty bit the old table stays in use, so the stored 3 still equals the reference of
  // the last build although the state now says 4.
  rig.validate(0);  // another part of the state changed
  EXPECT_TRUE(rig.test(0, 0));
  rig.validate(kDirtyStencilOp);  // either bit rebuilds all four tables
  EXPECT_FALSE(rig.test(0, 0));
  rig.state().depthPass = GL_INCR;
  // The crosswise check: the function bit must also bring in the new depth pass operation, which
  // then turns 3 into 4.
  rig.validate(kDirtyStencilFunc);
  rig.stencil()->depthPassOp(rig.stencil(), kBias, kBias);
  EXPECT_EQ(rig.at(0, 0), 4);
}

TEST(StencilTest, StoreHonoursTheWriteMaskAndFetchReadsTheByte) {
  StencilRig rig;
  rig.put(1, 2, 0xA5);
  rig.state().writeMask = 0x0F;
  // No validation follows the change of the write mask, so the store has to read it from the state
  // at the time of the call. (0xA5 & 0xF0) | (0x3C & 0x0F) = 0xAC.
  rig.stencil()->store(rig.stencil(), kBias + 1, kBias + 2, 0x3C);
  EXPECT_EQ(rig.stencil()->fetch(rig.stencil(), kBias + 1, kBias + 2), 0xACu);
  // Outside the buffer nothing is touched and nothing passes.
  rig.stencil()->store(rig.stencil(), kBias + 6, kBias + 2, 0x3C);
  EXPECT_FALSE(rig.test(-1, 0));
  // Column 6 of row 2 is byte 18, which is also column 0 of row 3. A store without a bounds check
  // on x would land here.
  EXPECT_EQ(rig.at(0, 3), 0);
}

TEST(StencilClear, WholeBytesOrUnderTheWriteMaskInsideTheClipBox) {
  StencilRig rig;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) rig.put(x, y, 0x5A);
  rig.state().clearValue = 0xC3;
  // The box is half open: columns 1 to 4 and rows 1 to 2 are cleared.
  rig.setClipBox(1, 1, 5, 3);
  rig.stencil()->clear(rig.stencil());
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      const bool inside = x >= 1 && x < 5 && y >= 1 && y < 3;
      EXPECT_EQ(rig.at(x, y), inside ? 0xC3 : 0x5A) << x << "," << y;
    }
  rig.state().writeMask = 0xF0;
  rig.state().clearValue = 0x17;
  rig.setClipBox(0, 0, 6, 4);
  rig.stencil()->clear(rig.stencil());
  // This pixel still held 0x5A, so 0x0A is kept and 0x10 comes from the clear value.
  EXPECT_EQ(rig.at(0, 0), 0x1A);  // low four bits kept
  // This one was set to 0xC3 by the first clear, so 0x03 is kept under the same 0x10.
  EXPECT_EQ(rig.at(2, 2), 0x13);
  // Left and right are both 2, so the box holds no column. With the full write mask a clear that
  // ignored this would leave 0x17.
  rig.setClipBox(2, 2, 2, 4);  // empty
  rig.state().writeMask = 0xFF;
  rig.stencil()->clear(rig.stencil());
  EXPECT_EQ(rig.at(2, 2), 0x13);
}

TEST(StencilLifecycle, TablesAreFreedWithTheContextAndAFailedAllocationRetries) {
  fixture::CountingHeap& heap = fixture::CountingHeap::instance();
  // Counted before the rig exists and compared after its scope has ended, so whatever the context
  // allocates has to be released by its destruction.
  const size_t before = heap.outstandingBlocks();
  {
    StencilRig rig;
    EXPECT_NE(rig.stencil()->testTable, nullptr) << "make-current's validation builds the tables";
    // Drop them, as a context that could not build them would be.
    __glFreeStencilBuffer(&rig.stencil()->head, rig.ctx());
    heap.failAllocation(1);
    // The tables are built with the heap failing. The null pointer, the failing test and the
    // pending validation checked below are the three effects a failed build must have.
    rig.validate();
    heap.failAllocation(0);
    EXPECT_EQ(rig.stencil()->testTable, nullptr);
    EXPECT_FALSE(rig.test(0, 0)) << "a test without tables passed";
    EXPECT_EQ(__glBeginMode, kBeginValidate) << "the rebuild was not left pending";
    // rig.validate left the dirty bits at 0, so this rebuild cannot rely on them; that the tables
    // are absent has to be enough.
    rig.stencil()->validate(rig.ctx(), rig.stencil());
    EXPECT_TRUE(rig.test(0, 0));
  }
  EXPECT_EQ(heap.outstandingBlocks(), before);
}

}  // namespace
