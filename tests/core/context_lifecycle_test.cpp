// Creation, make current, lose current, resize, locking and destruction.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "core/perf_histogram.h"
#include "raster/buffer_binding.h"
#include "tests/support/child_process.h"
#include "tests/support/memory_drawable.h"

namespace {

using fixture::CountingHeap;
using fixture::MemoryDrawable;
using fixture::TestContext;

// Builds contexts on in-memory drawables and checks the live dispatch table, __glCurrentContext,
// the buffers and the heap as each context moves through its life. Tables are compared byte for
// byte, because the live table is a copy and its address says nothing about its contents. Tests
// that make a context current give it up again before they end, so that the global state is clear
// for the next one. The heap tests record a baseline of outstanding blocks and expect to come back
// to it, while the histogram tests run in a child process because they change the environment.
bool liveTableIs(const DispatchTable& table) { return std::memcmp(&__glDispatch, &table, sizeof(table)) == 0; }

TEST(ContextLifecycle, MakeCurrentInstallsTheImmediateTable) {
  MemoryDrawable drawable(fixture::rgbaModes(32), 32, 16);
  TestContext context(drawable);
  ASSERT_NE(context.get(), nullptr);
  ASSERT_TRUE(context.makeCurrent());
  EXPECT_EQ(__glCurrentContext, context.get());
  EXPECT_TRUE(liveTableIs(context->immediateDispatchCopy));
  EXPECT_EQ(std::memcmp(&context->immediateDispatchCopy, &__glImmediateDispatch, sizeof(DispatchTable)), 0);
  EXPECT_EQ(std::memcmp(&context->compileDispatchCopy, &__glCompileDispatch, sizeof(DispatchTable)), 0);
  // With no list open the active table is the live one itself, so an entry patched through this
  // pointer takes effect at once.
  EXPECT_EQ(context->activeDispatch, &__glDispatch);
  EXPECT_EQ(context->lifeFlags, kContextValidated | kContextInitialized);
  EXPECT_EQ(context->renderMode, static_cast<GLenum>(GL_RENDER));
  context.release();
  EXPECT_EQ(__glCurrentContext, nullptr);
  EXPECT_TRUE(liveTableIs(__glNoContextDispatch));
}

TEST(ContextLifecycle, ValidationSeesTheLiveTableAlreadyInstalled) {
  // The pickers patch the active table, so when validation runs at
  // make-current the live table and activeDispatch must already be in place.
  static DispatchTable* seenActive;
  // Static, like the pointer above, so that the validation hook can write to it without a capture.
  static bool liveWasImmediate;
  MemoryDrawable drawable(fixture::rgbaModes(16), 8, 8);
  TestContext context(drawable);
  ASSERT_TRUE(context.makeCurrent());  // installs the defaults
  context.release();
  // A wrong live table and a null active pointer are planted here; the hook can see the right ones
  // only if this make-current installs them before it validates.
  __glCopyDispatch(&__glNoContextDispatch, &__glDispatch);
  context->activeDispatch = nullptr;
  // Only the validated bit is cleared, so the context validates again but still counts as
  // initialized.
  context->lifeFlags &= ~kContextValidated;  // as before a first validation
  context->pick.validate = [](RenderContext* ctx) {
    seenActive = ctx->activeDispatch;
    liveWasImmediate = std::memcmp(&__glDispatch, &ctx->immediateDispatchCopy, sizeof(DispatchTable)) == 0;
  };
  ASSERT_TRUE(context.makeCurrent());
  EXPECT_EQ(seenActive, &__glDispatch);
  EXPECT_TRUE(liveWasImmediate);
  context.release();
}

TEST(ContextLifecycle, AContextWithAListOpenGetsTheCompileTable) {
  MemoryDrawable drawable(fixture::rgbaModes(32), 8, 8);
  TestContext context(drawable);
  ASSERT_TRUE(context.makeCurrent());
  context.release();
  context->lists.openList = 7;  // as glNewList leaves it
  ASSERT_TRUE(context.makeCurrent());
  EXPECT_TRUE(liveTableIs(context->compileDispatchCopy));
  // While a list is open, patches go to the saved table and leave the compile entries in the live
  // table alone.
  EXPECT_EQ(context->activeDispatch, &context->savedDispatch);
  context.release();
  // The list number was planted by hand and no list exists behind it, so it is cleared before the
  // context is destroyed.
  context->lists.openList = 0;
}

TEST(ContextLifecycle, LoseCurrentIsRefusedInsideBeginAndOutsideRenderMode) {
  MemoryDrawable drawable(fixture::rgbaModes(32), 8, 8);
  TestContext context(drawable);
  ASSERT_TRUE(context.makeCurrent());
  glBegin(GL_POINTS);
  EXPECT_FALSE(context.loseCurrent());
  EXPECT_EQ(__glCurrentContext, context.get());
  glEnd();
  const GLenum modes[] = {GL_SELECT, GL_FEEDBACK};
  for (GLenum mode : modes) {
    // Set directly rather than through glRenderMode, so the refusal depends on this field alone.
    context->renderMode = mode;
    EXPECT_FALSE(context.loseCurrent()) << mode;
    EXPECT_EQ(__glCurrentContext, context.get());
  }
  context->renderMode = GL_RENDER;
  EXPECT_TRUE(context.loseCurrent());
  EXPECT_EQ(__glCurrentContext, nullptr);
  // This test gives up the context with loseCurrent instead of release, so it puts the no-context
  // table in place itself.
  __glSetNoContextDispatch();
}

TEST(ContextLifecycle, LockNestingCallsTheDrawableOnlyAtTheOutermostLevel) {
  MemoryDrawable drawable(fixture::rgbaModes(32), 8, 8);
  drawable.enableFrontLocking();
  TestContext context(drawable);
  ASSERT_TRUE(context.makeCurrent());
  // Installed by hand after make-current so that locking goes to the front buffer whatever
  // procedures validation chose.
  context->lockProc = __glLockColorBuffer;
  context->unlockProc = __glUnlockColorBuffer;
  context->colorBufferToLock = &context->frontBuffer;
  // The outer pair goes through the context's procedure table and the inner pair calls the
  // functions directly. Both share lockCount, so only the first lock and the last unlock reach the
  // drawable.
  context->procs.lock(context.get());
  __glLockBuffers(context.get());
  EXPECT_EQ(drawable.frontCalls().lock, 1);
  __glUnlockBuffers(context.get());
  EXPECT_EQ(drawable.frontCalls().unlock, 0);
  context->procs.unlock(context.get());
  EXPECT_EQ(drawable.frontCalls().lock, 1);
  EXPECT_EQ(drawable.frontCalls().unlock, 1);
  EXPECT_EQ(context->lockCount, 0);
  context.release();
}

TEST(ContextLifecycle, WithoutLockProceduresTheCountNeverMoves) {
  MemoryDrawable drawable(fixture::rgbaModes(32), 8, 8);
  TestContext context(drawable);
  ASSERT_TRUE(context.makeCurrent());
  // With nothing to call, nesting is not tracked at all: two locks followed by one unlock still
  // leave the count at 0, not at 1.
  context->lockProc = nullptr;
  context->unlockProc = nullptr;
  __glLockBuffers(context.get());
  __glLockBuffers(context.get());
  EXPECT_EQ(context->lockCount, 0);
  __glUnlockBuffers(context.get());
  EXPECT_EQ(context->lockCount, 0);
  context.release();
}

TEST(ContextLifecycle, AFailedAllocationAtCreationReturnsNullAndLeaksNothing) {
  MemoryDrawable drawable(fixture::rgbaModes(32), 8, 8);
  CountingHeap& heap = CountingHeap::instance();
  const size_t baseline = heap.outstandingBlocks();
  int failures = 0;
  // Each pass makes a later allocation fail: the first, then the second, and so on. The first
  // creation that succeeds has fewer than n allocations, so every failure point has been tried and
  // the loop stops; 100 is only a bound against running on.
  for (int n = 1; n < 100; ++n) {
    heap.failAllocation(n);
    ContextImports imports = TestContext::imports(&drawable);
    RenderContext* ctx = __glCreateContext(&imports, &drawable.modes());
    // Disarmed before anything else allocates, so the failure can hit nothing outside the
    // creation.
    heap.failAllocation(0);
    if (ctx != nullptr) {
      ctx->procs.destroy(ctx);
      // The node made with the imports is freed by the test on both paths; it has to go before the
      // block count is compared with the baseline.
      operator delete(imports.contextNode);
      break;
    }
    ++failures;
    operator delete(imports.contextNode);
    EXPECT_EQ(heap.outstandingBlocks(), baseline) << "allocation " << n << " failed";
  }
  // Keeps the test from passing when no failure was injected: a creation that succeeded at once
  // would leave this count at 0.
  EXPECT_GE(failures, 8);
  EXPECT_EQ(heap.outstandingBlocks(), baseline);
}

TEST(ContextLifecycle, DestroyingAContextNeverMadeCurrentFreesTheRecordToo) {
  MemoryDrawable drawable(fixture::rgbaModes(32), 8, 8);
  CountingHeap& heap = CountingHeap::instance();
  const size_t baseline = heap.outstandingBlocks();
  {
    // The inner scope destroys the context before the final count is taken.
    TestContext context(drawable);
    ASSERT_NE(context.get(), nullptr);
    EXPECT_GT(heap.outstandingBlocks(), baseline);
  }
  EXPECT_EQ(heap.outstandingBlocks(), baseline);
}

TEST(ContextLifecycle, DestroyAfterUseLeavesOnlyTheDrawablesMemoryWhichItFrees) {
  CountingHeap& heap = CountingHeap::instance();
  const size_t baseline = heap.outstandingBlocks();
  {
    // The drawable lives in the outer scope so that the blocks still held after the context is
    // gone can be told apart from the context's own.
    MemoryDrawable drawable(fixture::rgbaModes(32, true, 16, 8, 16), 8, 8);
    {
      TestContext context(drawable);
      ASSERT_TRUE(context.makeCurrent());
      context.release();
      ASSERT_TRUE(context.makeCurrent());  // a later make-current sizes core-owned buffers
      EXPECT_NE(context->depthBuffer.head.base, nullptr);
      context.release();
    }
    EXPECT_GT(heap.outstandingBlocks(), baseline);  // depth, stencil, accumulation, mask
  }
  EXPECT_EQ(heap.outstandingBlocks(), baseline);
}

TEST(ContextLifecycle, ALaterMakeCurrentResizesTheBuffersToTheNewDrawable) {
  MemoryDrawable small(fixture::rgbaModes(32, false, 16), 8, 4);
  MemoryDrawable large(fixture::rgbaModes(32, false, 16), 24, 12);
  TestContext context(small);
  ASSERT_TRUE(context.makeCurrent());
  context.release();
  // The drawable is changed while the context is not current; the new sizes and pixel addresses
  // are taken up by the next make-current.
  context.bindTo(large);
  ASSERT_TRUE(context.makeCurrent());
  EXPECT_EQ(context->drawableWidth, 24);
  EXPECT_EQ(context->drawableHeight, 12);
  // The colour buffer points straight at the drawable's pixels, so its base must follow every
  // change of drawable.
  EXPECT_EQ(context->frontBuffer.head.base, large.frontPixels());
  EXPECT_EQ(context->depthBuffer.head.width, 24);
  EXPECT_EQ(context->depthBuffer.head.height, 12);
  context.release();
  // Going back checks that the sizes also shrink, from 24 columns to 8, and do not just grow to
  // the largest drawable seen.
  context.bindTo(small);
  ASSERT_TRUE(context.makeCurrent());
  EXPECT_EQ(context->frontBuffer.head.base, small.frontPixels());
  EXPECT_EQ(context->depthBuffer.head.width, 8);
  context.release();
}

TEST(ContextLifecycle, AChangeOfOrientationMarksAllDerivedStateDirty) {
  MemoryDrawable bottomUp(fixture::rgbaModes(32), 8, 8, false);
  MemoryDrawable topDown(fixture::rgbaModes(32), 8, 8, true);
  TestContext context(bottomUp);
  ASSERT_TRUE(context.makeCurrent());
  EXPECT_EQ(context->topDown, 0);
  EXPECT_EQ(context->rowStep, 1);
  context.release();
  // Cleared by hand so that the bits found after the next make-current were all set by it.
  context->dirtyGeneral = 0;
  context.bindTo(topDown);
  ASSERT_TRUE(context.makeCurrent());
  EXPECT_EQ(context->topDown, 1);
  // The row step changes sign with the orientation, so state derived from the old direction no
  // longer holds.
  EXPECT_EQ(context->rowStep, -1);
  EXPECT_EQ(context->dirtyGeneral, 0x3FFu);
  // The dirty bits have effect only once validation runs, so the next glBegin has to be a
  // validating one.
  EXPECT_EQ(__glBeginMode, kBeginValidate);
  context.release();
  context->dirtyGeneral = 0;
  ASSERT_TRUE(context.makeCurrent());  // same orientation again: only the depth bit
  EXPECT_EQ(context->dirtyGeneral, 0x80u);
  context.release();
}

TEST(ContextLifecycle, ColourScalesFollowTheFrontBuffer) {
  // Each scale is the largest value its component can hold: at 16 bits, 5, 6 and 5 bits give 31,
  // 63 and 31, and at 8 bits, 3, 3 and 2 bits give 7, 7 and 3. Those layouts leave no bits for
  // alpha, yet its scale is still 255.
  const struct {
    int bits;
    float red, green, blue, alpha;
  } cases[] = {{8, 7, 7, 3, 255}, {16, 31, 63, 31, 255}, {32, 255, 255, 255, 255}};
  for (const auto& c : cases) {
    MemoryDrawable drawable(fixture::rgbaModes(c.bits), 4, 4);
    TestContext context(drawable);
    ASSERT_TRUE(context.makeCurrent());
    EXPECT_EQ(context->colorScales[0], c.red) << c.bits;
    EXPECT_EQ(context->colorScales[1], c.green) << c.bits;
    EXPECT_EQ(context->colorScales[2], c.blue) << c.bits;
    EXPECT_EQ(context->colorScales[3], c.alpha) << c.bits;
    EXPECT_EQ(context->frontBuffer.oneOverGreen, 1.0f / c.green) << c.bits;
    context.release();
  }
}

TEST(ContextLifecycle, ImplementationLimitsAreSetAtCreation) {
  MemoryDrawable drawable(fixture::rgbaModes(32), 4, 4);
  // The context is not made current in this test, so the limits, caches and scratch memory checked
  // below all come from creation alone.
  TestContext context(drawable);
  const ImplementationLimits& l = context->limits;
  EXPECT_EQ(l.lights, 8);
  EXPECT_EQ(l.clipPlanes, 6);
  EXPECT_EQ(l.maxViewportWidth, 2048);
  EXPECT_EQ(l.windowBiasX, 6144);
  EXPECT_EQ(l.textureLevels, 11);
  EXPECT_EQ(l.nameStackDepth, 128);
  EXPECT_EQ(l.modelViewStackDepth, 32);
  EXPECT_EQ(l.projectionStackDepth, 2);
  EXPECT_EQ(l.textureStackDepth, 10);
  EXPECT_EQ(context->windowBiasXf, 6144.0f);
  EXPECT_EQ(context->codeCacheParams.triangleSlotBytes, 4096);
  EXPECT_NE(context->triangleCache.head, nullptr);
  EXPECT_NE(context->spanCache.head, nullptr);
  EXPECT_NE(context->ogScratch, nullptr);
}

bool fileExists(const char* name, off_t* size) {
  struct stat info;
  // On failure the size is left untouched, which lets a caller tell a missing file from an empty
  // one.
  if (lstat(name, &info) != 0) return false;
  *size = info.st_size;
  return true;
}

TEST(PerfHistogram, SettingGivesAHistogramAndAnEmptyHistOutAtDestruction) {
  const struct {
    const char* value;
    int buckets;
  } cases[] = {{"1", 500}, {"0", 500}, {"many", 500}, {"7", 7}, {"1000", 1000}, {"5000", 1000}, {"-3", 1000}};
  // Covers how the setting is read: 0, 1 and text that is no number give 500 buckets, 7 and 1000
  // are taken as they stand, and 5000 is cut to 1000. A negative value ends at the upper limit
  // too, not at the default.
  for (const auto& c : cases) {
    // Each check returns its own number, so the status in a failure message tells which one
    // failed.
    const int status = fixture::runInChild([&] {
      setenv("GL_PERF_HISTOGRAM", c.value, 1);
      MemoryDrawable drawable(fixture::rgbaModes(32), 4, 4);
      {
        // The scope ends the context before the file is looked for, since hist.out is expected
        // only once the context is destroyed.
        TestContext context(drawable);
        if (context->histogram == nullptr) return 1;
        if (context->histogram->bucketCount != c.buckets) return 2;
        if (context->histogram->latency > 10000) return 3;
      }
      // Starts at -1 so that a size of 0 can only have come from the file itself.
      off_t size = -1;
      if (!fileExists("hist.out", &size)) return 4;
      return size == 0 ? 0 : 5;
    });
    EXPECT_EQ(status, 0) << "GL_PERF_HISTOGRAM=" << c.value;
  }
}

TEST(PerfHistogram, WithoutTheSettingNoFileIsTouched) {
  const int status = fixture::runInChild([] {
    // The child inherits the environment of the test run, where the variable may be set.
    unsetenv("GL_PERF_HISTOGRAM");
    MemoryDrawable drawable(fixture::rgbaModes(32), 4, 4);
    {
      TestContext context(drawable);
      if (context->histogram != nullptr) return 1;
    }
    off_t size = 0;
    // Looked for after the context is destroyed, the point at which a histogram would have left
    // its file.
    return fileExists("hist.out", &size) ? 2 : 0;
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
