// Binding of buffer records to a drawable's shared buffers: resizes, shared
// depth/stencil/accumulation memory, failed allocations, ownership, locking
// and swap hints.
#include "tests/raster/raster_rig.h"

namespace {

using fixture::CountingHeap;
using fixture::Layout;
using fixture::layoutModes;

// Checks how a context's buffer records stay in step with memory that belongs to the drawable and
// may be shared by several contexts. A resize updates the shared buffers and then the records that
// copy their address and dimensions, so most tests resize and compare the two. A counting heap
// injects failed allocations and detects writes past a block. The remaining tests cover pixel
// ownership, nested locking and swap hints, with the lock and update counts read from the
// drawable.
struct Records {
  AncillaryBuffer* depth;
  AncillaryBuffer* stencil;
  AncillaryBuffer* accum;
};

// These point into the context itself, so they show its state after any later resize.
Records recordsOf(RenderContext* ctx) {
  return {&ctx->depthBuffer.head, &ctx->stencilBuffer.head, &ctx->accumBuffer.head};
}

// All four fields must agree: a stale address or an oversized height would send later writes
// outside the block.
void expectSameMemory(const AncillaryBuffer* record, const SharedBuffer& shared) {
  EXPECT_EQ(shared.base, record->base);
  EXPECT_EQ(shared.width, record->width);
  EXPECT_EQ(shared.height, record->height);
  EXPECT_EQ(shared.bytesPerRow, record->bytesPerRow);
}

// The danger is a context that skips rebinding because the drawable already has the new size. The
// first context's resize moves the memory, so the second must still refresh its own records
// although nothing is left to allocate.
TEST(SharedBuffers, SecondContextFollowsAResizeByTheFirst) {
  fixture::MemoryDrawable drawable(layoutModes(Layout::k565, false, 16, 8, 16), 16, 12);
  fixture::TestContext a(drawable);
  fixture::TestContext b(drawable);
  ASSERT_TRUE(a.makeCurrent());
  __glResizeBuffersToDrawable(a.get());
  ASSERT_TRUE(b.makeCurrent());  // a stays bound to the drawable as well
  __glResizeBuffersToDrawable(b.get());
  DrawableBuffers& shared = drawable.buffers();
  ASSERT_NE(nullptr, shared.depth.base);
  EXPECT_EQ(a->depthBuffer.head.base, b->depthBuffer.head.base);
  const void* oldDepth = shared.depth.base;

  drawable.resize(40, 30);
  __glNotifyResize(a.get(), 40, 30);  // grows, and so moves, the shared memory
  ASSERT_NE(oldDepth, shared.depth.base);
  __glNotifyResize(b.get(), 40, 30);  // the size is already bound

  for (RenderContext* ctx : {a.get(), b.get()}) {
    const Records r = recordsOf(ctx);
    expectSameMemory(r.depth, shared.depth);
    expectSameMemory(r.stencil, shared.stencil);
    expectSameMemory(r.accum, shared.accum);
  }
  // Every byte the second context believes it has is real memory.
  std::memset(b->depthBuffer.head.base, 0x33, b->depthBuffer.head.bytesPerRow * b->depthBuffer.head.height);
  EXPECT_TRUE(CountingHeap::blockIntact(shared.depth.base));
  b.release();
  a.release();
}

TEST(SharedBuffers, UnchangedSizeAllocatesNothingSmallerKeepsTheBlockGrowingReallocates) {
  rig::Rig r(layoutModes(Layout::kXRGB32, false, 16), 20, 10);
  DrawableBuffers& shared = r.drawable.buffers();
  const void* block = shared.depth.base;
  const int32_t bytes = shared.depth.allocatedBytes;
  EXPECT_EQ(2, shared.depth.elementSize);  // 16-bit depth words
  // 20 pixels of 2 bytes make a 40-byte row, and 10 rows make 400.
  EXPECT_EQ(400, bytes);
  const size_t allocations = CountingHeap::instance().allocations();
  __glResizeBuffers(r.ctx(), 20, 10);
  EXPECT_EQ(allocations, CountingHeap::instance().allocations());

  // 8 x 4 needs just 64 bytes, so the 400-byte block is kept while the record's width and row size
  // shrink.
  __glResizeBuffers(r.ctx(), 8, 4);
  EXPECT_EQ(block, shared.depth.base);
  EXPECT_EQ(bytes, shared.depth.allocatedBytes);
  EXPECT_EQ(8, r.ctx()->depthBuffer.head.width);
  EXPECT_EQ(16, r.ctx()->depthBuffer.head.bytesPerRow);

  __glResizeBuffers(r.ctx(), 30, 10);
  // 30 x 2 x 10 = 600 exceeds the 400 bytes held and forces a new block.
  EXPECT_EQ(600, shared.depth.allocatedBytes);
  EXPECT_EQ(shared.depth.base, r.ctx()->depthBuffer.head.base);
}

// A size of zero is never treated as unchanged, so two identical calls give two updates.
TEST(SharedBuffers, ResizeToZeroAlwaysRunsTheResizeProcedures) {
  rig::Rig r(layoutModes(Layout::k565), 8, 8);
  const int before = r.drawable.frontCalls().update;
  __glResizeBuffers(r.ctx(), 0, 0);
  __glResizeBuffers(r.ctx(), 0, 0);
  EXPECT_EQ(before + 2, r.drawable.frontCalls().update);
}

// After a failure the record must report zero size, since drawing that trusted the requested size
// would run past the memory really held.
TEST(SharedBuffers, FailedAllocationLeavesTheBufferEmptyAndHarmless) {
  rig::Rig r(layoutModes(Layout::k565, true, 16), 8, 8, false,
             [](fixture::MemoryDrawable& d) { d.makeBackCoreOwned(); });
  RenderContext* ctx = r.ctx();
  ASSERT_NE(nullptr, ctx->backBuffer.head.base);
  r.drawable.resize(64, 64);
  // The clip box is widened to the new size so that clipping does not hide the draws below.
  r.setClipBox(0, 0, 64, 64);
  CountingHeap::instance().failAllocation(1);  // the back buffer's reallocation
  __glResizeBuffers(ctx, 64, 64);
  // Turned off at once so that later allocations succeed.
  CountingHeap::instance().failAllocation(0);

  const AncillaryBuffer& back = ctx->backBuffer.head;
  EXPECT_EQ(0, back.width);
  EXPECT_EQ(0, back.height);
  EXPECT_EQ(0, r.drawable.buffers().back.width);
  // Drawing into the empty buffer writes nothing anywhere.
  r.pick();
  // (40, 40) lies inside the clip box, so clipping does not stop this store.
  r.store(r.back(), 40, 40, 31, 63, 31);
  ctx->fragmentOps.clearColor[0] = 1.0f;
  r.back()->clear(r.back());
  ctx->span.x = rig::kBias;
  ctx->span.y = rig::kBias + 50;
  ctx->span.length = 64;
  ctx->span.currentColorBuffer = r.back();
  r.back()->spanStore(ctx);
  // Starting from ones shows that the fetch really writes zero and does not just leave the array
  // alone.
  float out[4] = {1, 1, 1, 1};
  r.back()->fetchPixel(r.back(), rig::kBias + 50, rig::kBias + 50, out);
  EXPECT_EQ(0.0f, out[0]);
  EXPECT_TRUE(CountingHeap::blockIntact(back.base));

  // The next resize tries again, even at the same size.
  __glResizeBuffers(ctx, 64, 64);
  // The reference still names the context's record, so it shows the retried size.
  EXPECT_EQ(64, back.width);
  EXPECT_EQ(64, back.height);
  // 64 x 64 pixels of 2 bytes need 8192 bytes.
  EXPECT_GE(r.drawable.buffers().back.allocatedBytes, 64 * 64 * 2);
}

TEST(SharedBuffers, FailedFirstAllocationOfDepthLeavesItEmpty) {
  // A drawable met for the first time: its depth memory comes from the
  // make-current's resize. Fail each allocation of that make-current in turn
  // until the depth memory's is the one that fails.
  fixture::MemoryDrawable first(layoutModes(Layout::k565, false, 16), 8, 8);
  // A first make-current on another drawable gets the context's own initial setup done, so the
  // failures counted below fall on the new drawable's allocations.
  fixture::TestContext context(first);
  ASSERT_TRUE(context.makeCurrent());
  context.release();
  bool seen = false;
  for (int n = 1; n <= 4 && !seen; ++n) {
    fixture::MemoryDrawable drawable(layoutModes(Layout::k565, false, 16), 8, 8);
    context.bindTo(drawable);
    CountingHeap::instance().failAllocation(n);
    ASSERT_TRUE(context.makeCurrent());
    CountingHeap::instance().failAllocation(0);
    const AncillaryBuffer& depth = context->depthBuffer.head;
    // A null base tells that this round's failure hit the depth memory; other rounds just release
    // the context and go on.
    if (depth.base == nullptr) {
      seen = true;
      EXPECT_EQ(0, depth.width);
      // The bound size stays zero, so the retry at the same 8 x 8 is not mistaken for an unchanged
      // size.
      EXPECT_EQ(0, drawable.buffers().boundWidth);
      __glResizeBuffersToDrawable(context.get());
      EXPECT_NE(nullptr, depth.base);
      EXPECT_EQ(8, depth.width);
    }
    // The drawable dies at the end of each round, so the context has to let go of it first.
    context.release();
  }
  // Guards against passing without the depth failure ever having occurred.
  EXPECT_TRUE(seen);
}

TEST(SharedBuffers, CoreOwned24BitBufferIsAllocatedWithTheRowsItIsAddressedBy) {
  rig::Rig r(layoutModes(Layout::kRGB24, true), 5, 3, false,
             [](fixture::MemoryDrawable& d) { d.makeBackCoreOwned(); });
  const AncillaryBuffer& back = r.ctx()->backBuffer.head;
  EXPECT_EQ(3, back.elementSize);
  // Five pixels of 3 bytes are 15, rounded up to a multiple of 4. Allocation and addressing must
  // both use 16, or the last row would run past the block.
  EXPECT_EQ(16, back.bytesPerRow);
  EXPECT_EQ(16, __glRowBytes24(&back));
  EXPECT_GE(back.allocatedBytes, 16 * 3);
  r.ctx()->fragmentOps.clearColor[0] = 1.0f;
  r.ctx()->fragmentOps.clearColor[2] = 1.0f;
  r.pick();
  r.back()->clear(r.back());
  float out[4];
  // The last pixel of the last row starts at byte 2 x 16 + 4 x 3 = 44, where a wrong row size
  // would show.
  r.back()->fetchPixel(r.back(), rig::kBias + 4, rig::kBias + 2, out);
  EXPECT_EQ(255.0f, out[0]);
  EXPECT_EQ(0.0f, out[1]);
  EXPECT_EQ(255.0f, out[2]);
  EXPECT_TRUE(CountingHeap::blockIntact(back.base));
}

// Rectangles include their left and top edges but exclude right and bottom: {2, 1, 5, 3} owns x 2
// to 4 and y 1 to 2. Points outside the 20 x 6 drawable must be reported as not owned.
TEST(Ownership, MaskBitsFollowTheVisibleRectangles) {
  rig::Rig r(layoutModes(Layout::k565), 20, 6, false, [](fixture::MemoryDrawable& d) {
    d.setVisibleRects({{2, 1, 5, 3}, {9, 0, 17, 1}});
  });
  struct Probe {
    int x, y;
    bool owned;
  } const probes[] = {{2, 1, true},  {4, 2, true},  {5, 1, false}, {1, 1, false}, {4, 3, false},
                      {9, 0, true},  {16, 0, true}, {17, 0, false}, {8, 0, false}, {-1, 0, false},
                      {25, 0, false}, {3, 40, false}};
  for (const Probe& p : probes)
    EXPECT_EQ(p.owned, __glPixelOwned(r.ctx(), rig::kBias + p.x, rig::kBias + p.y)) << p.x << "," << p.y;
}

// Installs the lock procedures by hand on a drawable that requires front locking, and prepares a
// span across a whole 40-pixel row.
class Locking : public ::testing::Test {
 protected:
  rig::Rig r{layoutModes(Layout::k565), 40, 4, false, [](fixture::MemoryDrawable& d) { d.enableFrontLocking(); }};
  void SetUp() override {
    RenderContext* ctx = r.ctx();
    ctx->lockProc = __glLockColorBuffer;
    ctx->unlockProc = __glUnlockColorBuffer;
    ctx->colorBufferToLock = r.front();
    for (int i = 0; i < 40; ++i) ctx->spanColors[i][0] = 3.0f;
    ctx->span.x = rig::kBias;
    ctx->span.y = rig::kBias + 1;
    ctx->span.length = 40;
  }
};

// Locks nest through a count, and just the outermost one reaches the drawable. The span and the
// clear take one each; the pair inside the explicit lock shares a third.
TEST_F(Locking, OncePerOutermostAccess) {
  RenderContext* ctx = r.ctx();
  __glStoreSpanRGBA(ctx);  // each fragment store nests inside the span's lock
  EXPECT_EQ(1, r.drawable.frontCalls().lock);
  EXPECT_EQ(1, r.drawable.frontCalls().unlock);
  __glClearRGBAColorBuffer(r.front());
  EXPECT_EQ(2, r.drawable.frontCalls().lock);
  ctx->procs.lock(ctx);  // as wglLockBuffers does
  __glStoreSpanRGBA(ctx);
  r.front()->clear(r.front());
  ctx->procs.unlock(ctx);
  EXPECT_EQ(3, r.drawable.frontCalls().lock);
  EXPECT_EQ(3, r.drawable.frontCalls().unlock);
  // A count left above zero would make the next access skip its real lock.
  EXPECT_EQ(0, ctx->lockCount);
}

// Locking may supply a new address, so the record has to match the shared base afterwards.
TEST_F(Locking, BothBuffersLockRefreshesTheAddress) {
  RenderContext* ctx = r.ctx();
  ctx->lockProc = __glLockBothColorBuffers;
  ctx->unlockProc = __glUnlockBothColorBuffers;
  __glStoreSpanRGBA(ctx);
  EXPECT_EQ(1, r.drawable.frontCalls().lock);
  EXPECT_EQ(1, r.drawable.frontCalls().unlock);
  EXPECT_EQ(nullptr, ctx->colorBufferToLock);
  EXPECT_EQ(r.drawable.buffers().front.base, r.front()->head.base);
}

TEST(MemoryDrawableLocking, NeverLocks) {
  rig::Rig r(layoutModes(Layout::k332), 8, 8);
  // A drawable that does not ask for locking leaves the procedure null, so drawing code must allow
  // for that.
  EXPECT_EQ(nullptr, r.ctx()->lockProc);
  r.store(r.front(), 1, 1, 7, 7, 3);
  r.front()->clear(r.front());
  EXPECT_EQ(0, r.ctx()->lockCount);
  EXPECT_EQ(0, r.drawable.frontCalls().lock);
}

TEST(SwapHint, PassedOnForDoubleBufferedIgnoredForSingle) {
  {
    rig::Rig single(layoutModes(Layout::k565), 8, 8);
    __glDispatch.glAddSwapHintRectWIN(1, 2, 3, 4);
    // A single-buffered drawable drops the hint silently, without raising an error.
    EXPECT_TRUE(single.drawable.swapHints().empty());
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), single.ctx()->error);
  }
  rig::Rig twin(layoutModes(Layout::k565, true), 8, 8);
  __glDispatch.glAddSwapHintRectWIN(1, 2, 3, 4);
  ASSERT_EQ(1u, twin.drawable.swapHints().size());
  const VisibleRect h = twin.drawable.swapHints()[0];
  EXPECT_EQ(1, h.left);
  EXPECT_EQ(2, h.top);
  // The call takes a width and height but the hint stores edges: 1 + 3 = 4 and 2 + 4 = 6.
  EXPECT_EQ(4, h.right);
  EXPECT_EQ(6, h.bottom);
  __glBeginMode = kBeginInside;
  __glDispatch.glAddSwapHintRectWIN(0, 0, 1, 1);
  // The begin mode is global, so it must be restored before other tests issue GL calls.
  __glBeginMode = kBeginOutside;
  EXPECT_EQ(1u, twin.drawable.swapHints().size());
  EXPECT_EQ(static_cast<GLenum>(GL_INVALID_OPERATION), twin.ctx()->error);
}

}  // namespace
