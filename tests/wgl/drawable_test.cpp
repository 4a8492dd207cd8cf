// Memory device contexts: the buffers a context draws into, the Drawable's
// life across make-current, release, DeleteDC and bitmap changes, and the
// make-current faults of the DIB back end.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/wgl/wgl_test_support.h"

namespace {

using namespace wgltest;

// These tests follow a context from pixel format to deletion on memory device contexts and read
// the library's own structures at each stage. Each test passes inChild a display and a lambda, and
// expects 0 back; a failed check ends the lambda early with another value. The usual order is a
// MemoryTarget, SetPixelFormat, wglCreateContext and wglMakeCurrent, then release and deletion.
// Several tests take live block counts before the target exists and compare them once it is gone,
// so whatever a context or Drawable leaves behind shows up as a difference.
constexpr DWORD k565[3] = {0xF800, 0x7E0, 0x1F};

// The buffer binding a current context sees: its front colour buffer is the
// section's memory with the section's pitch, and GL row y is the memory row
// the section's orientation puts it in.
int checkBinding(RenderContext* ctx, const MemoryTarget& target, bool topDown, int bytesPerPixel) {
  // The checks read the context's own copy of the buffer description, so they hold only while ctx
  // is current on the target's device context.
  const AncillaryBuffer& front = ctx->frontBuffer.head;
  CHECK(front.base == target.bits);
  // DIB rows are padded to a multiple of four bytes, so the pitch can exceed width times pixel
  // size. At 37 pixels, 16-bit rows hold 74 bytes but are 76 apart, and 24-bit rows hold 111 but
  // are 112 apart.
  CHECK(front.bytesPerRow == target.pitch);
  CHECK(front.width == target.width && front.height == target.height);
  CHECK(front.elementSize == bytesPerPixel);
  // The orientation is held twice, in the context and in its Drawable, and both copies must agree
  // with the section.
  CHECK(ctx->topDown == (topDown ? 1 : 0));
  CHECK(ctx->drawable->topDown == (topDown ? 1 : 0));
  // Row 0 of memory is GL's top row for a top-down section, its bottom row
  // for a bottom-up one.
  const int firstRowY = topDown ? target.height - 1 : 0;
  // With 23 rows, the start of memory is GL row 22 in a top-down section and GL row 0 in a
  // bottom-up one.
  CHECK(target.glRow(firstRowY, topDown) == target.bits);
  CHECK(ctx->drawableWidth == target.width && ctx->drawableHeight == target.height);
  return 0;
}

// One section layout and the display it is tested under. The masks pointer is null for the 24-bit
// and 32-bit cases; the 16-bit ones pass 5-6-5 masks that go with their 16-bit display.
struct SectionCase {
  int bits;
  bool topDown;
  const DWORD* masks;
  Display display;
};

// The 37 by 23 size is odd both ways, so a mixed-up width and height or a pitch computed without
// padding fails the binding check.
TEST(DibBackEnd, ContextsDrawIntoTheSelectedSection) {
  const SectionCase cases[] = {
      {16, true, k565, kDisplay16},
      {16, false, k565, kDisplay16},
      {32, true, nullptr, kDisplay32},
      {32, false, nullptr, kDisplay32},
      {24, false, nullptr, kDisplay32},
  };
  for (const SectionCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.bits) + (c.topDown ? " top-down" : " bottom-up"));
    EXPECT_EQ(inChild(c.display, [&] {
                MemoryTarget target(37, 23, c.bits, c.topDown, c.masks);
                const int format = bitmapFormat(c.bits);
                // bitmapFormat reports 0 when it has no format to offer, and the rest of the case
                // depends on a real one.
                CHECK(format != 0);
                CHECK(SetPixelFormat(target.dc, format, nullptr));
                HGLRC rc = wglCreateContext(target.dc);
                CHECK(rc != nullptr);
                CHECK(wglMakeCurrent(target.dc, rc));
                CHECK(wglGetCurrentContext() == rc && wglGetCurrentDC() == target.dc);
                RenderContext* ctx = contextOf(rc);
                // The current context is recorded on the window-system side and in GL's own
                // pointer; a make-current has to update both.
                CHECK(__glCurrentContext == ctx);
                // The bytes per pixel come from the case: 16 bits give 2, 24 give 3 and 32 give 4.
                if (int failed = checkBinding(ctx, target, c.topDown, c.bits / 8)) return failed;
                CHECK(glGetError() == GL_NO_ERROR);
                CHECK(!SwapBuffers(target.dc));  // memory device contexts are single-buffered
                CHECK(wglMakeCurrent(nullptr, nullptr));
                CHECK(wglDeleteContext(rc));
                return 0;
              }),
              0);
  }
}

// Everything a context on a memory device context leaves behind is gone once
// the context is deleted and the device context deleted.
TEST(DrawableLifetime, BlocksAndObjectsReturnToTheirCounts) {
  EXPECT_EQ(inChild(kDisplay32, [] {
              const size_t blocks = PlatformLiveGlobalBlocks();
              const size_t objects = PlatformLiveGdiObjects();
              {
                // The inner scope destroys the target before the counts are compared; without it
                // the device context and section would still be alive at that point.
                MemoryTarget target(16, 16, 32, false);
                CHECK(SetPixelFormat(target.dc, bitmapFormat(32), nullptr));
                HGLRC rc = wglCreateContext(target.dc);
                CHECK(wglMakeCurrent(target.dc, rc));
                CHECK(wglMakeCurrent(nullptr, nullptr));
                CHECK(wglDeleteContext(rc));
                CHECK(PlatformLiveGlobalBlocks() > blocks);  // the Drawable stays with its DC
              }
              // Equality is needed here, since a count below the baseline would mean that
              // something else's block had been freed.
              CHECK(PlatformLiveGlobalBlocks() == blocks);
              CHECK(PlatformLiveGdiObjects() == objects);
              return 0;
            }),
            0);
}

// Two contexts take turns on one device context: the release of the one must
// never free the Drawable the other is being bound to.
TEST(DrawableLifetime, TwoContextsAlternateOnOneDeviceContext) {
  EXPECT_EQ(inChild(kDisplay16, [] {
              const size_t blocks = PlatformLiveGlobalBlocks();
              MemoryTarget target(8, 8, 16, false, k565);
              CHECK(SetPixelFormat(target.dc, bitmapFormat(16), nullptr));
              HGLRC first = wglCreateContext(target.dc);
              HGLRC second = wglCreateContext(target.dc);
              CHECK(first != nullptr && second != nullptr);
              // The Drawable can be found before any make-current because SetPixelFormat has
              // already created it. Its address is the reference for every round below.
              Drawable* drawable = __wglFindDrawable(target.dc, nullptr);
              // No round releases in between, so after the first one each wglMakeCurrent both lets
              // go of one context and binds the other. That is the moment when the count could
              // touch zero and take the Drawable with it.
              for (int i = 0; i < 100; ++i) {
                HGLRC rc = i % 2 == 0 ? first : second;
                CHECK(wglMakeCurrent(target.dc, rc));
                CHECK(__wglFindDrawable(target.dc, nullptr) == drawable);
                // A switch that bound the new context without releasing the old one would leave 2
                // here.
                CHECK(drawable->currentCount == 1);
                RenderContext* ctx = contextOf(rc);
                if (int failed = checkBinding(ctx, target, false, 2)) return failed;
                // Each context writes its own mark where its buffer says GL
                // row i % 8 is, and it lands in the section.
                auto* row = static_cast<uint16_t*>(ctx->frontBuffer.head.base) +
                            (i % 8) * ctx->frontBuffer.head.bytesPerRow / 2;
                // In round 10 this is row 2, column 2: rows are 16 bytes, so the row starts 2 * 16
                // / 2 = 16 pixels in, and the mark is 0x100A. Marks differ in every round, so the
                // 0x1002 left there by round 2 cannot pass for it.
                row[i % 8] = static_cast<uint16_t>(0x1000 + i);
                CHECK(reinterpret_cast<uint16_t*>(target.glRow(i % 8, false))[i % 8] == 0x1000 + i);
              }
              CHECK(wglMakeCurrent(nullptr, nullptr));
              CHECK(drawable->currentCount == 0);
              CHECK(wglDeleteContext(first) && wglDeleteContext(second));
              // The target is released by hand because its destructor would run only after the
              // return, too late for the block count.
              target.release();
              CHECK(PlatformLiveGlobalBlocks() == blocks);
              return 0;
            }),
            0);
}

// The pixel format belongs to the device context, not to the context made current on it, so
// neither repeated releases nor deleting the context may clear it.
TEST(DrawableLifetime, ReleaseKeepsThePixelFormat) {
  EXPECT_EQ(inChild(kDisplay32, [] {
              const size_t blocks = PlatformLiveGlobalBlocks();
              MemoryTarget target(8, 8, 32, true);
              const int format = bitmapFormat(32);
              CHECK(SetPixelFormat(target.dc, format, nullptr));
              HGLRC rc = wglCreateContext(target.dc);
              for (int i = 0; i < 100; ++i) {
                CHECK(wglMakeCurrent(target.dc, rc));
                if (int failed = checkBinding(contextOf(rc), target, true, 4)) return failed;
                // Both ways of letting go are used in turn: even rounds pass no device context,
                // odd rounds pass the device context with a null context.
                CHECK(i % 2 == 0 ? wglMakeCurrent(nullptr, nullptr) : wglMakeCurrent(target.dc, nullptr));
                CHECK(wglGetCurrentContext() == nullptr);
                CHECK(__glCurrentContext == nullptr);
                CHECK(GetPixelFormat(target.dc) == format);
              }
              // A device context takes a pixel format once; asking for a different one fails, and
              // the check after the deletion shows that the first is still in place.
              CHECK(!SetPixelFormat(target.dc, format + 1, nullptr));
              CHECK(wglDeleteContext(rc));
              CHECK(GetPixelFormat(target.dc) == format);
              target.release();
              CHECK(PlatformLiveGlobalBlocks() == blocks);
              return 0;
            }),
            0);
}

// Here the context is released before the bitmap changes, so no current context holds the Drawable
// and it can go at once. The pixel format goes with it.
TEST(DrawableLifetime, AnotherBitmapEndsTheDrawable) {
  EXPECT_EQ(inChild(kDisplay32, [] {
              const size_t blocks = PlatformLiveGlobalBlocks();
              MemoryTarget target(8, 8, 32, false);
              CHECK(SetPixelFormat(target.dc, bitmapFormat(32), nullptr));
              HGLRC rc = wglCreateContext(target.dc);
              CHECK(wglMakeCurrent(target.dc, rc));
              CHECK(wglMakeCurrent(nullptr, nullptr));
              const size_t withDrawable = PlatformLiveGlobalBlocks();
              // Putting the original bitmap back takes the section out of the device context,
              // which is the event under test.
              SelectObject(target.dc, target.old);
              CHECK(PlatformLiveGlobalBlocks() < withDrawable);
              CHECK(GetPixelFormat(target.dc) == 0);
              CHECK(__wglFindDrawable(target.dc, nullptr) == nullptr);
              // The context outlives the Drawable it was once bound to, so deleting it must not
              // depend on that Drawable.
              CHECK(wglDeleteContext(rc));
              target.release();
              CHECK(PlatformLiveGlobalBlocks() == blocks);
              return 0;
            }),
            0);
}

// A device context deleted while a context is current on it: its Drawable
// lives until that context lets go.
TEST(DrawableLifetime, DeletedWhileCurrentGoesAtRelease) {
  EXPECT_EQ(inChild(kDisplay32, [] {
              const size_t blocks = PlatformLiveGlobalBlocks();
              MemoryTarget target(8, 8, 32, false);
              CHECK(SetPixelFormat(target.dc, bitmapFormat(32), nullptr));
              HGLRC rc = wglCreateContext(target.dc);
              CHECK(wglMakeCurrent(target.dc, rc));
              // The pointer is taken from the context's node beforehand, since the lookup by
              // device context finds nothing after DeleteDC. It may be read only until the release
              // below, which frees the Drawable.
              Drawable* drawable = nodeOf(rc)->drawable;
              HDC dc = target.dc;
              CHECK(DeleteDC(dc));
              CHECK(drawable->orphaned == 1);
              CHECK(__wglFindDrawable(dc, nullptr) == nullptr);
              CHECK(wglMakeCurrent(nullptr, nullptr));
              CHECK(wglDeleteContext(rc));
              // The device context is already deleted, so its handle is cleared and the bitmap, no
              // longer selected anywhere, is deleted directly instead of through target.release().
              target.dc = nullptr;
              DeleteObject(target.bitmap);
              CHECK(PlatformLiveGlobalBlocks() == blocks);
              return 0;
            }),
            0);
}

// Device-context events end Drawables under the process mutex from any
// thread, so a pixel format is looked up and its Drawable created under it too.
struct FormatCall {
  HDC dc;
  int format;
  // The starting thread polls this while the other one may be writing it, hence the atomic. The
  // plain result is read only after the thread has ended.
  std::atomic<bool> done;
  BOOL result;
};

DWORD WINAPI setFormatInThread(LPVOID parameter) {
  auto* call = static_cast<FormatCall*>(parameter);
  call->result = SetPixelFormat(call->dc, call->format, nullptr);
  // Set last, so a true value means that SetPixelFormat has returned and its result is stored.
  call->done = true;
  return 0;
}

// The test holds the mutex while a second thread sets a pixel format. That thread must be seen to
// wait, and no Drawable may be listed until the mutex is released.
TEST(DrawableLifetime, TheListChangesUnderTheMutex) {
  EXPECT_EQ(inChild(kDisplay32, [] {
              MemoryTarget target(8, 8, 32, false);
              FormatCall call{target.dc, bitmapFormat(32), {false}, FALSE};
              __wglLock();
              // The count is read after this thread has taken the mutex, so a later rise comes
              // from the new thread and not from the lock above.
              const unsigned waits = PlatformCallCount("WaitForSingleObject");
              HANDLE thread = CreateThread(nullptr, 0, setFormatInThread, &call, 0, nullptr);
              CHECK(thread != nullptr);
              while (PlatformCallCount("WaitForSingleObject") == waits && !call.done) std::this_thread::yield();
              // Both observations are stored and checked only after the unlock and the join. A
              // CHECK failing here would return with the mutex held and with call, which lives on
              // this stack, still in use by the thread.
              const bool waited = !call.done;
              const bool listedMeanwhile = __wglDrawableList != nullptr;
              __wglUnlock();
              CHECK(WaitForSingleObject(thread, INFINITE) == WAIT_OBJECT_0);
              CloseHandle(thread);
              CHECK(waited && !listedMeanwhile);
              CHECK(call.result && GetPixelFormat(target.dc) == call.format);

              // Reading the format has to take the mutex too, even with no other thread competing,
              // because it walks a list that events may change.
              const unsigned before = PlatformCallCount("WaitForSingleObject");
              CHECK(GetPixelFormat(target.dc) == call.format);
              CHECK(PlatformCallCount("WaitForSingleObject") > before);
              return 0;
            }),
            0);
}

// wglDeleteContext is called without a release before it, so it has to undo the binding itself:
// GL's pointer, the thread's context, the Drawable's count and the dispatch table.
TEST(DrawableLifetime, DeletingTheCurrentContextReleasesItFirst) {
  EXPECT_EQ(inChild(kDisplay32, [] {
              MemoryTarget target(8, 8, 32, false);
              CHECK(SetPixelFormat(target.dc, bitmapFormat(32), nullptr));
              HGLRC rc = wglCreateContext(target.dc);
              CHECK(wglMakeCurrent(target.dc, rc));
              Drawable* drawable = nodeOf(rc)->drawable;
              CHECK(wglDeleteContext(rc));
              CHECK(__glCurrentContext == nullptr);
              // A thread without a context holds the __wglNoContext marker here, whereas
              // __glCurrentContext becomes null.
              CHECK(__wglThreadContext() == __wglNoContext);
              // The device context still exists, so the Drawable outlives the context and its
              // count can be read.
              CHECK(drawable->currentCount == 0);
              CHECK(wglGetCurrentContext() == nullptr);
              CHECK(std::memcmp(&__glDispatch, &__glNoContextDispatch, sizeof(DispatchTable)) == 0);
              glBegin(GL_TRIANGLES);  // reaches the no-context procedures, not a freed context
              glEnd();
              return 0;
            }),
            0);
}

// A make-current that fails changes nothing: the old context stays current,
// the Drawable keeps its back end and nothing is written past a section.
struct MismatchCase {
  const char* what;
  int sectionBits;  // 0: the device context holds no DIB section
  // The line the back end is expected to log, naming both depths when they differ.
  const char* logLine;
};

// An 8 by 8 buffer at 32 bits takes 256 bytes, while a 16-bit section of that size has 128 and an
// 8-bit one 64. Binding such a section would let drawing run past its end, so the make-current has
// to be refused.
TEST(MakeCurrentFaults, TheSectionMustMatchThePixelFormat) {
  const MismatchCase cases[] = {
      {"16-bit section, 32-bit format", 16,
       "OGL ERR:__wglDIBInitDrawable: the DIB section has 16 bits per pixel, the pixel format 32."},
      {"8-bit section, 32-bit format", 8,
       "OGL ERR:__wglDIBInitDrawable: the DIB section has 8 bits per pixel, the pixel format 32."},
      {"no section", 0, "OGL ERR:__wglDIBInitDrawable: the selected bitmap is not a DIB section."},
  };
  for (const MismatchCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(inChild(kDisplay32, [&] {
                // A working context is made current first, so that the failed call has a binding
                // it could wrongly disturb.
                MemoryTarget good(8, 8, 32, false);
                CHECK(SetPixelFormat(good.dc, bitmapFormat(32), nullptr));
                HGLRC current = wglCreateContext(good.dc);
                CHECK(wglMakeCurrent(good.dc, current));

                // The case without a section still creates a 32-bit one, then swaps the original
                // bitmap back in, leaving a valid device context with no DIB section selected.
                MemoryTarget bad(8, 8, c.sectionBits == 0 ? 32 : c.sectionBits, false);
                if (c.sectionBits == 0) SelectObject(bad.dc, bad.old);
                // Setting the format succeeds despite the mismatch; section and format are
                // compared only when a context is made current.
                CHECK(SetPixelFormat(bad.dc, bitmapFormat(32), nullptr));
                HGLRC other = wglCreateContext(bad.dc);
                CHECK(other != nullptr);
                Drawable* drawable = __wglFindDrawable(bad.dc, nullptr);
                // This is a copy, not a reference, so that the byte comparison after the failure
                // can reveal a partly filled buffer set.
                const DrawableBuffers before = drawable->buffers;
                // Clearing the error first proves that the code read below was set by the failed
                // call.
                SetLastError(0);
                CHECK(!wglMakeCurrent(bad.dc, other));
                // The low part of the code is the same 1 that the log line shows in parentheses.
                CHECK(GetLastError() == (kErrorBase | 1));
                CHECK(logHas(c.logLine));
                CHECK(logHas("WGL Message:System Error: (1):wglMakeCurrent"));
                CHECK(std::memcmp(&before, &drawable->buffers, sizeof before) == 0);
                CHECK(drawable->currentCount == 0);
                CHECK(wglGetCurrentContext() == current);
                CHECK(__glCurrentContext == contextOf(current));
                // The refused context must not keep a half-made link to the Drawable, or deleting
                // it would release a binding that was never counted.
                CHECK(nodeOf(other)->drawable == nullptr && !nodeOf(other)->current);
                CHECK(wglDeleteContext(other));
                CHECK(wglDeleteContext(current));
                return 0;
              }),
              0);
  }
}

}  // namespace
