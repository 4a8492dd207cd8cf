// Context handles: creation, deletion, the make-current error matrix, threads,
// sharing, SwapBuffers, wglGetProcAddress and the unsupported entries.
#include <gtest/gtest.h>

#include <thread>

#include "tests/wgl/wgl_test_support.h"

namespace {

using namespace wgltest;

// Drives the wgl entry points on memory device contexts, with platform calls that can be told to
// fail and a count of live global blocks. Each test runs its body in a child, so handle numbers,
// thread slots and the log start afresh, and the parent expects the body to return 0. A refusal is
// judged by the return value, the last error, where small numbers are or'ed into kErrorBase, and
// the log text. The thread tests pass one structure both ways and read it after the thread has
// ended.
constexpr DWORD kCoreFailureCode = kErrorBase;  // 0xC0000000 | base

// A memory device context with a 32-bit DIB section and a bitmap format.
struct Target : MemoryTarget {
  // Format 0 asks for the bitmap format of 32-bit pixels; another number is taken as given, which
  // lets a test pick a format that differs. The base class is built first, so dc exists by the
  // time the format is set.
  explicit Target(int format = 0) : MemoryTarget(8, 8, 32, false) {
    SetPixelFormat(dc, format != 0 ? format : bitmapFormat(32), nullptr);
  }
};

// For silent refusals. Masking off the low byte turns any numbered library error back into
// kErrorBase, so base | 2 and base | 26 are both caught, while a code left by the platform itself
// is let through. The caller takes the log text before the call.
bool reportedNothing(const std::string& logBefore) {
  return logText() == logBefore && (GetLastError() & 0xFFFFFF00) != kErrorBase;
}

TEST(CreateContext, HandlesAndFailures) {
  EXPECT_EQ(inChild(kDisplay32, [] {
              // This device context has no pixel format set, which creation refuses with error 9.
              MemoryTarget bare(8, 8, 32, false);
              CHECK(wglCreateContext(bare.dc) == nullptr);
              CHECK(GetLastError() == (kErrorBase | 9));
              CHECK(logHas("WGL Message:System Error: (9):wglCreateContex"));

              Target target;
              // Counted with the target already set up, so the blocks compared at the end are
              // those of the contexts.
              const size_t blocks = PlatformLiveGlobalBlocks();
              HGLRC first = wglCreateContext(target.dc);
              // Handles are small numbers counted from 1, not addresses; a fresh child makes the
              // first one predictable.
              CHECK(first == reinterpret_cast<HGLRC>(1));

              PlatformFailCall("GlobalAlloc", 1);  // the node
              CHECK(wglCreateContext(target.dc) == nullptr);
              CHECK(GetLastError() == (kErrorBase | 5));
              CHECK(logHas("WGL Message:System Error: (5):wglCreateContext"));

              // The first context is alive here and part of this count. The failing attempt gets
              // past two GlobalAlloc calls before the third fails, and what it took has to be
              // given back.
              const size_t beforeFailure = PlatformLiveGlobalBlocks();
              PlatformFailCall("GlobalAlloc", 3);  // the core's context record
              CHECK(wglCreateContext(target.dc) == nullptr);
              // A failure inside the core carries the bare base code with no number. The log
              // prints it as a signed value: 0xC0000000 reads as -1073741824.
              CHECK(GetLastError() == kCoreFailureCode);
              CHECK(logHas("WGL Message:System Error: (-1073741824):wglCreateContext"));
              CHECK(PlatformLiveGlobalBlocks() == beforeFailure);

              HGLRC next = wglCreateContext(target.dc);
              // The attempt whose node could not be allocated used up no number, while the one
              // that failed in the core did: 1, then 2 lost, then 3.
              CHECK(next == reinterpret_cast<HGLRC>(3));  // the failed attempt used 2
              CHECK(wglDeleteContext(first) && wglDeleteContext(next));
              CHECK(PlatformLiveGlobalBlocks() == blocks);

              CHECK(!wglDeleteContext(nullptr));
              CHECK(GetLastError() == (kErrorBase | 2));
              CHECK(logHas("WGL Message:System Error: (2):wglDeleteContext"));
              CHECK(!wglDeleteContext(first));  // deleted handles are invalid
              return 0;
            }),
            0);
}

// Goes through the refusals in turn with one context that is not current anywhere, then shows that
// the same context can still be bound and moved.
TEST(MakeCurrent, ErrorMatrix) {
  EXPECT_EQ(inChild(kDisplay32, [] {
              Target target;
              // Needs a valid format other than the usual one: 2 if the bitmap format is 1,
              // otherwise 1. The comparison of the two formats below makes sure that they do
              // differ.
              Target otherFormat(bitmapFormat(32) == 1 ? 2 : 1);
              MemoryTarget bare(8, 8, 32, false);
              HGLRC rc = wglCreateContext(target.dc);
              CHECK(rc != nullptr);
              CHECK(GetPixelFormat(otherFormat.dc) != GetPixelFormat(target.dc));

              CHECK(!wglMakeCurrent(target.dc, reinterpret_cast<HGLRC>(0x77)));
              CHECK(GetLastError() == (kErrorBase | 2));
              CHECK(logHas("WGL Message:System Error: (2):wglMakeCurrent"));

              // A missing or unknown device context is refused without a log entry or a library
              // error. The last error is cleared first, as it still holds the code from the bad
              // handle above.
              std::string before = logText();
              SetLastError(0);
              CHECK(!wglMakeCurrent(nullptr, rc));
              CHECK(reportedNothing(before));
              CHECK(!wglMakeCurrent(reinterpret_cast<HDC>(0x5555), rc));
              CHECK(reportedNothing(before));

              // Makes the next GetCurrentObject call fail, so that a valid device context and
              // handle still end in error 1.
              PlatformFailCall("GetCurrentObject", 1);
              CHECK(!wglMakeCurrent(target.dc, rc));
              CHECK(GetLastError() == (kErrorBase | 1));
              CHECK(logHas("WGL Message:System Error: (1):wglMakeCurrent"));

              // A context can be bound just where the pixel format matches its own. A device
              // context without any format gives the same error 26 here, although creation reports
              // that case as 9.
              CHECK(!wglMakeCurrent(otherFormat.dc, rc));
              CHECK(GetLastError() == (kErrorBase | 26));
              CHECK(logHas("WGL Message:System Error: (26):wglMakeCurrent"));
              SetLastError(0);
              CHECK(!wglMakeCurrent(bare.dc, rc));
              CHECK(GetLastError() == (kErrorBase | 26));

              // A display device context has no window on this platform.
              HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
              SetLastError(0);
              CHECK(!wglMakeCurrent(display, rc));
              CHECK(GetLastError() == (kErrorBase | 1));
              DeleteDC(display);

              // None of the refusals above may have left the context current.
              CHECK(wglGetCurrentContext() == nullptr);
              CHECK(wglMakeCurrent(target.dc, rc));
              CHECK(wglMakeCurrent(target.dc, rc));  // already current: nothing to do
              // The same context moves to another device context of its format.
              Target second;
              CHECK(wglMakeCurrent(second.dc, rc));
              CHECK(wglGetCurrentDC() == second.dc);
              // The counts belong to the drawables. Moving the context takes the first from 1 to 0
              // and the second from 0 to 1, so a move is a release and a bind and not a second
              // bind.
              CHECK(__wglFindDrawable(target.dc, nullptr)->currentCount == 0);
              CHECK(__wglFindDrawable(second.dc, nullptr)->currentCount == 1);
              CHECK(wglMakeCurrent(nullptr, nullptr));
              CHECK(wglDeleteContext(rc));
              return 0;
            }),
            0);
}

TEST(MakeCurrent, ReleasingWithoutAContext) {
  EXPECT_EQ(inChild(kDisplay32, [] {
              Target target;
              // A null context means release and succeeds even with nothing current, whether or
              // not a device context comes with it.
              CHECK(wglMakeCurrent(nullptr, nullptr));
              CHECK(wglMakeCurrent(target.dc, nullptr));
              // The dispatch table is held by value and compared whole. After a release it must
              // equal the no-context table again, or GL calls would still reach the released
              // context's procedures.
              CHECK(std::memcmp(&__glDispatch, &__glNoContextDispatch, sizeof(DispatchTable)) == 0);
              HGLRC rc = wglCreateContext(target.dc);
              CHECK(wglMakeCurrent(target.dc, rc));
              CHECK(std::memcmp(&__glDispatch, &__glNoContextDispatch, sizeof(DispatchTable)) != 0);
              CHECK(wglMakeCurrent(nullptr, nullptr));
              CHECK(std::memcmp(&__glDispatch, &__glNoContextDispatch, sizeof(DispatchTable)) == 0);
              // A release clears the current flag and sets the owner to 0xFFFFFFFF, which stands
              // for no thread, but the bound flag stays set once the context has been bound to a
              // drawable.
              CHECK(!nodeOf(rc)->current && nodeOf(rc)->ownerThread == 0xFFFFFFFFu && nodeOf(rc)->bound);
              CHECK(wglDeleteContext(rc));
              return 0;
            }),
            0);
}

// A context that refuses to lose current (inside glBegin) keeps the thread's
// binding: neither a release nor a switch goes through.
TEST(MakeCurrent, RefusedReleaseChangesNothing) {
  EXPECT_EQ(inChild(kDisplay32, [] {
              Target target;
              HGLRC first = wglCreateContext(target.dc);
              HGLRC second = wglCreateContext(target.dc);
              CHECK(wglMakeCurrent(target.dc, first));
              // GL allows few calls between glBegin and glEnd, and the context declines to lose
              // current until glEnd.
              glBegin(GL_POINTS);
              CHECK(!wglMakeCurrent(nullptr, nullptr));
              // A switch has to release the first context before it takes the second, so the
              // refusal must come before anything about the second changes.
              CHECK(!wglMakeCurrent(target.dc, second));
              CHECK(wglGetCurrentContext() == first);
              // The drawable's count is still 1: the two refused calls neither dropped the binding
              // nor counted it again.
              CHECK(nodeOf(first)->drawable->currentCount == 1);
              CHECK(!nodeOf(second)->current);
              glEnd();
              // The refusals are the window-system layer's affair and leave no GL error in the
              // context.
              CHECK(glGetError() == GL_NO_ERROR);
              CHECK(wglMakeCurrent(target.dc, second));
              // The second context is deleted while current in this thread, which is allowed; no
              // release is needed first.
              CHECK(wglDeleteContext(second));
              CHECK(wglDeleteContext(first));
              return 0;
            }),
            0);
}

// rc and dc are set by the starting thread, the rest is filled in by the new one. The starter
// waits for the thread to end before it reads them.
struct ThreadResult {
  HGLRC rc;
  HDC dc;
  RenderContext* slot;
  BOOL made;
  DWORD error;
  HGLRC currentSeen;
  DWORD id;
};

// Keeps this order: the slot is read before any wgl call, since a first call may set the thread up
// and hide whether the attach notice did. The last error is taken straight after the call it
// belongs to.
DWORD WINAPI tryContextInThread(LPVOID parameter) {
  auto* r = static_cast<ThreadResult*>(parameter);
  r->id = GetCurrentThreadId();
  r->slot = __wglThreadContext();
  r->currentSeen = wglGetCurrentContext();
  SetLastError(0);
  r->made = wglMakeCurrent(r->dc, r->rc);
  r->error = GetLastError();
  // An arbitrary value that the starter checks, to see that the exit code comes through.
  return 7;
}

TEST(Threads, AttachAndContextsOwnedElsewhere) {
  EXPECT_EQ(inChild(kDisplay32, [] {
              Target target;
              HGLRC rc = wglCreateContext(target.dc);
              CHECK(wglMakeCurrent(target.dc, rc));
              // made starts as TRUE and error as 0, so the checks for a refusal cannot pass on
              // values the thread did not write.
              ThreadResult result{rc, target.dc, nullptr, TRUE, 0, nullptr, 0};
              DWORD id = 0;
              HANDLE thread = CreateThread(nullptr, 0, tryContextInThread, &result, 0, &id);
              CHECK(thread != nullptr);
              CHECK(WaitForSingleObject(thread, INFINITE) == WAIT_OBJECT_0);
              CHECK(id != 0 && id == result.id && id != GetCurrentThreadId());
              DWORD code = 0;
              CHECK(GetExitCodeThread(thread, &code) && code == 7);
              CloseHandle(thread);
              CHECK(result.slot == __wglNoContext);  // thread attach reached the library
              CHECK(result.currentSeen == nullptr);
              CHECK(!result.made);
              CHECK(result.error == (kErrorBase | 25));
              CHECK(logHas("WGL Message:System Error: (25):wglMakeCurrent"));
              // The other thread's refused attempt must leave this thread's binding alone.
              CHECK(wglGetCurrentContext() == rc);

              // A thread the library was not told of sets itself up on first use.
              RenderContext* before = reinterpret_cast<RenderContext*>(1);
              RenderContext* after = nullptr;
              // Started through the C++ library and not CreateThread, which is the case of a
              // thread without an attach notice. Its slot is null, meaning not set up, as opposed
              // to __wglNoContext, meaning set up with nothing current. A release is enough to go
              // from one to the other.
              std::thread unknown([&] {
                before = __wglThreadContext();
                wglMakeCurrent(nullptr, nullptr);
                after = __wglThreadContext();
              });
              unknown.join();
              // before was given the value 1 at first, so null here proves that the thread did
              // read its slot.
              CHECK(before == nullptr && after == __wglNoContext);

              CHECK(wglMakeCurrent(nullptr, nullptr));
              CHECK(wglDeleteContext(rc));
              return 0;
            }),
            0);
}

// On Windows 95 the slot is the context TLS slot, addressed in the thread
// block directly.
TEST(Threads, OnWindows95TheSlotIsATlsSlot) {
  EXPECT_EQ(fixture::runInChild([] {
              // Has to come before the attach, because the module takes its Windows 95 path
              // according to the platform it finds when it is loaded.
              PlatformSetPlatformId(VER_PLATFORM_WIN32_WINDOWS);
              // The masks describe 16-bit pixels with 5 red, 6 green and 5 blue bits.
              PlatformSetDisplay(640, 480, 16, 0xF800, 0x7E0, 0x1F);
              HINSTANCE instance = nullptr;
              CHECK(PlatformAttachModule("VEVUROR.DLL", DllMain, &instance));
              CHECK(__wglOnWin95);
              // TLS slots are four bytes each and begin at 0x88 in the thread block, so index 3,
              // for example, lies at 12 + 0x88 = 0x94.
              CHECK(__wglTlsContextOffset == 4 * __wglTlsContextIndex + 0x88);
              CHECK(TlsGetValue(__wglTlsContextIndex) == __wglNoContext);
              MemoryTarget target(8, 8, 16, false);
              CHECK(SetPixelFormat(target.dc, bitmapFormat(16), nullptr));
              HGLRC rc = wglCreateContext(target.dc);
              CHECK(wglMakeCurrent(target.dc, rc));
              // The slot holds the context itself and not its handle.
              CHECK(TlsGetValue(__wglTlsContextIndex) == contextOf(rc));
              CHECK(wglGetCurrentContext() == rc);
              CHECK(wglDeleteContext(rc));
              // Deleting the current context puts the no-context value back, so the slot does not
              // keep a pointer to a destroyed context.
              CHECK(TlsGetValue(__wglTlsContextIndex) == __wglNoContext);
              return 0;
            }),
            0);
}

// Passes the BOOL out as the thread's exit code, so no result structure is needed.
DWORD WINAPI deleteInThread(LPVOID parameter) {
  return static_cast<DWORD>(wglDeleteContext(static_cast<HGLRC>(parameter)));
}

TEST(Threads, AContextCurrentElsewhereIsNotDeleted) {
  EXPECT_EQ(inChild(kDisplay32, [] {
              Target target;
              HGLRC rc = wglCreateContext(target.dc);
              CHECK(wglMakeCurrent(target.dc, rc));
              HANDLE thread = CreateThread(nullptr, 0, deleteInThread, rc, 0, nullptr);
              WaitForSingleObject(thread, INFINITE);
              // Starts at 1, so that a failure to fetch the exit code is not taken for the refusal
              // expected here.
              DWORD deleted = 1;
              GetExitCodeThread(thread, &deleted);
              CloseHandle(thread);
              CHECK(deleted == FALSE);
              CHECK(nodeOf(rc) != nullptr && wglGetCurrentContext() == rc);
              // The owning thread may delete the context while it is current, which the other
              // thread was refused a moment ago.
              CHECK(wglDeleteContext(rc));
              return 0;
            }),
            0);
}

// A thread that is still waiting for the process mutex when the context it
// asked for becomes current elsewhere must find that out once it holds the
// mutex: a context is never current in two threads.
struct RacingCall {
  // Not every entry uses this as a device context: deletion ignores it, and sharing carries its
  // first context handle in it.
  HDC dc;
  HGLRC rc;
  // The starters preset this to TRUE, so a refusal has to be written by the thread.
  BOOL result;
  DWORD error;
};

DWORD WINAPI makeCurrentInThread(LPVOID parameter) {
  auto* call = static_cast<RacingCall*>(parameter);
  call->result = wglMakeCurrent(call->dc, call->rc);
  // Taken before the release that follows, which could replace the thread's last error.
  call->error = GetLastError();
  // Leave nothing current behind, whatever happened.
  wglMakeCurrent(nullptr, nullptr);
  return 0;
}

DWORD WINAPI deleteContextInThread(LPVOID parameter) {
  auto* call = static_cast<RacingCall*>(parameter);
  call->result = wglDeleteContext(call->rc);
  call->error = GetLastError();
  return 0;
}

// Holds the process mutex, starts `entry` in a thread and lets it run up to
// its wait for the mutex; then runs `meanwhile` and lets the thread go on.
int whileAThreadWaitsForTheMutex(LPTHREAD_START_ROUTINE entry, RacingCall* call, const std::function<int()>& meanwhile) {
  // Held by the calling thread until meanwhile has run. meanwhile may itself enter functions that
  // take the mutex, since a Windows mutex can be taken again by the thread that owns it.
  __wglLock();
  // Must be read before the thread starts. If the thread reached its wait first, the count would
  // already include it and the loop below would wait for a change that has happened.
  const unsigned waits = PlatformCallCount("WaitForSingleObject");
  HANDLE thread = CreateThread(nullptr, 0, entry, call, 0, nullptr);
  CHECK(thread != nullptr);
  while (PlatformCallCount("WaitForSingleObject") == waits) std::this_thread::yield();
  // The result is kept and handed back at the end, not checked here: leaving early would keep the
  // mutex and strand the thread at its wait.
  const int failed = meanwhile();
  __wglUnlock();
  CHECK(WaitForSingleObject(thread, INFINITE) == WAIT_OBJECT_0);
  CloseHandle(thread);
  return failed;
}

TEST(Threads, TheOwnerIsCheckedUnderTheMutex) {
  EXPECT_EQ(inChild(kDisplay32, [] {
              Target target;
              Target other;
              HGLRC rc = wglCreateContext(target.dc);
              RacingCall call{other.dc, rc, TRUE, 0};
              CHECK(whileAThreadWaitsForTheMutex(makeCurrentInThread, &call, [&] {
                      // The context has no owner when the thread asks for it and gains one while
                      // the thread waits, so an ownership check made before the wait would give
                      // the wrong answer.
                      CHECK(wglMakeCurrent(target.dc, rc));
                      return 0;
                    }) == 0);
              CHECK(!call.result);
              CHECK(call.error == (kErrorBase | 25));
              CHECK(wglGetCurrentContext() == rc && nodeOf(rc)->ownerThread == GetCurrentThreadId());
              // The loser's drawable has no context counted on it, so the refused call left
              // nothing half bound.
              CHECK(__wglFindDrawable(other.dc, nullptr)->currentCount == 0);

              // Nor is a context deleted that became current elsewhere while
              // the deleting thread waited.
              CHECK(wglMakeCurrent(nullptr, nullptr));
              // The context is free again before the second round, so the deleting thread also
              // starts from a state in which its request would be granted.
              call = RacingCall{nullptr, rc, TRUE, 0};
              CHECK(whileAThreadWaitsForTheMutex(deleteContextInThread, &call, [&] {
                      CHECK(wglMakeCurrent(target.dc, rc));
                      return 0;
                    }) == 0);
              CHECK(!call.result);
              CHECK(nodeOf(rc) != nullptr && wglGetCurrentContext() == rc);
              CHECK(wglMakeCurrent(nullptr, nullptr));
              CHECK(wglDeleteContext(rc));
              return 0;
            }),
            0);
}

DWORD WINAPI shareListsInThread(LPVOID parameter) {
  auto* call = static_cast<RacingCall*>(parameter);
  // Unpacks the first handle from the dc field; the order matters, as the two handles have
  // different error numbers.
  call->result = wglShareLists(reinterpret_cast<HGLRC>(call->dc), call->rc);
  call->error = GetLastError();
  return 0;
}

// A context deleted while a sharing thread waits for the mutex is an invalid
// handle to it once it holds the mutex.
TEST(Threads, SharingLooksUpUnderTheMutex) {
  EXPECT_EQ(inChild(kDisplay32, [] {
              Target target;
              HGLRC first = wglCreateContext(target.dc);
              HGLRC second = wglCreateContext(target.dc);
              RacingCall call{reinterpret_cast<HDC>(first), second, TRUE, 0};
              CHECK(whileAThreadWaitsForTheMutex(shareListsInThread, &call, [&] {
                      // Both handles are valid when the thread starts. The second disappears
                      // during the wait, so a node pointer looked up before the wait would be
                      // stale.
                      CHECK(wglDeleteContext(second));
                      return 0;
                    }) == 0);
              CHECK(!call.result);
              // Error 33 names the second handle as invalid; 32 is used for the first and 34 for a
              // refusal by the core.
              CHECK(call.error == (kErrorBase | 33));
              CHECK(wglDeleteContext(first));
              return 0;
            }),
            0);
}

// Sharing records which context's share procedure ran with which argument.
RenderContext* sharedBy = nullptr;
RenderContext* sharedWith = nullptr;
// What recordShare answers; GL_FALSE plays a core that refuses. The change is made in the child
// and so does not reach other tests.
GLboolean shareResult = GL_TRUE;
GLboolean recordShare(RenderContext* ctx, RenderContext* other) {
  sharedBy = ctx;
  sharedWith = other;
  return shareResult;
}

TEST(ShareLists, TheSecondContextAdoptsTheFirstsLists) {
  EXPECT_EQ(inChild(kDisplay32, [] {
              Target target;
              HGLRC first = wglCreateContext(target.dc);
              HGLRC second = wglCreateContext(target.dc);
              // Both contexts get the recording procedure, so whichever of the two is called shows
              // up in sharedBy.
              contextOf(first)->procs.shareLists = recordShare;
              contextOf(second)->procs.shareLists = recordShare;
              CHECK(wglShareLists(first, second));
              // The order turns round on the way down: wglShareLists(first, second) calls the
              // second context's procedure with the first as argument, because the second is the
              // one that gives up its lists.
              CHECK(sharedBy == contextOf(second) && sharedWith == contextOf(first));

              sharedBy = nullptr;
              // Sharing a context with itself succeeds without reaching the core; sharedBy was
              // cleared just before to show it.
              CHECK(wglShareLists(first, first));
              CHECK(sharedBy == nullptr);

              CHECK(!wglShareLists(reinterpret_cast<HGLRC>(99), second));
              CHECK(GetLastError() == (kErrorBase | 32));
              CHECK(logHas("WGL Message:System Error: (32):DrvShareLists"));
              CHECK(!wglShareLists(first, nullptr));
              CHECK(GetLastError() == (kErrorBase | 33));
              shareResult = GL_FALSE;
              CHECK(!wglShareLists(first, second));
              CHECK(GetLastError() == (kErrorBase | 34));
              CHECK(logHas("WGL Message:System Error: (34):DrvShareLists"));
              // The mutex was released on the refusal: another creation goes through.
              HGLRC third = wglCreateContext(target.dc);
              CHECK(third != nullptr);
              CHECK(wglDeleteContext(first) && wglDeleteContext(second) && wglDeleteContext(third));
              return 0;
            }),
            0);
}

TEST(GetProcAddress, TheTwentyFourExtensionProcedures) {
  // Pairs a name with the address it must resolve to. The procedures have different signatures, so
  // they are compared as plain pointers.
  struct Named {
    const char* name;
    void* procedure;
  };
  const Named names[] = {
      {"glArrayElementEXT", reinterpret_cast<void*>(glArrayElementEXT)},
      {"glDrawArraysEXT", reinterpret_cast<void*>(glDrawArraysEXT)},
      {"glVertexPointerEXT", reinterpret_cast<void*>(glVertexPointerEXT)},
      {"glNormalPointerEXT", reinterpret_cast<void*>(glNormalPointerEXT)},
      {"glColorPointerEXT", reinterpret_cast<void*>(glColorPointerEXT)},
      {"glIndexPointerEXT", reinterpret_cast<void*>(glIndexPointerEXT)},
      {"glTexCoordPointerEXT", reinterpret_cast<void*>(glTexCoordPointerEXT)},
      {"glEdgeFlagPointerEXT", reinterpret_cast<void*>(glEdgeFlagPointerEXT)},
      {"glGetPointervEXT", reinterpret_cast<void*>(glGetPointervEXT)},
      {"glColorSubTableEXT", reinterpret_cast<void*>(glColorSubTableEXT)},
      {"glColorTableEXT", reinterpret_cast<void*>(glColorTableEXT)},
      {"glCopyColorTableEXT", reinterpret_cast<void*>(glCopyColorTableEXT)},
      {"glGetColorTableEXT", reinterpret_cast<void*>(glGetColorTableEXT)},
      {"glGetColorTableParameterfvEXT", reinterpret_cast<void*>(glGetColorTableParameterfvEXT)},
      {"glGetColorTableParameterivEXT", reinterpret_cast<void*>(glGetColorTableParameterivEXT)},
      {"glLockArraysQRV", reinterpret_cast<void*>(glLockArraysQRV)},
      {"glUnlockArraysQRV", reinterpret_cast<void*>(glUnlockArraysQRV)},
      {"glCullParameterdvQRV", reinterpret_cast<void*>(glCullParameterdvQRV)},
      {"glCullParameterfvQRV", reinterpret_cast<void*>(glCullParameterfvQRV)},
      {"glIndexFuncQRV", reinterpret_cast<void*>(glIndexFuncQRV)},
      {"glIndexMaterialQRV", reinterpret_cast<void*>(glIndexMaterialQRV)},
      {"glAddSwapHintRectWIN", reinterpret_cast<void*>(glAddSwapHintRectWIN)},
      {"wglLockBuffers", reinterpret_cast<void*>(wglLockBuffers)},
      {"wglUnlockBuffers", reinterpret_cast<void*>(wglUnlockBuffers)},
  };
  EXPECT_EQ(inChild(kDisplay32, [&] {
              // Without a current context even a known name gives null, with error 2; the same
              // name resolves once a context is current.
              CHECK(wglGetProcAddress("glLockArraysQRV") == nullptr);
              CHECK(GetLastError() == (kErrorBase | 2));
              CHECK(logHas("WGL Message:System Error: (2):wglGetProcAddress"));
              Target target;
              HGLRC rc = wglCreateContext(target.dc);
              CHECK(wglMakeCurrent(target.dc, rc));
              for (const Named& n : names) {
                if (reinterpret_cast<void*>(wglGetProcAddress(n.name)) != n.procedure) {
                  // Prints the name that failed, which the return value of 1 would not tell.
                  std::fprintf(stderr, "%s\n", n.name);
                  return 1;
                }
              }
              // With a context current, an unknown name gives null and logs nothing. Names are
              // case-sensitive, and a core function such as glBegin does not count as an extension
              // procedure.
              const std::string before = logText();
              CHECK(wglGetProcAddress("gllockarraysqrv") == nullptr);
              CHECK(wglGetProcAddress("glBegin") == nullptr);
              CHECK(wglGetProcAddress(nullptr) == nullptr);
              CHECK(logText() == before);
              // Locking and unlocking succeed on a live handle; a null or unknown one gives error
              // 2 under the name of the entry called.
              CHECK(wglLockBuffers(rc) && wglUnlockBuffers(rc));
              CHECK(!wglLockBuffers(nullptr));
              CHECK(GetLastError() == (kErrorBase | 2));
              CHECK(logHas("WGL Message:System Error: (2):wglLockBuffers"));
              CHECK(!wglUnlockBuffers(reinterpret_cast<HGLRC>(42)));
              CHECK(logHas("WGL Message:System Error: (2):wglUnlockBuffers"));
              CHECK(wglDeleteContext(rc));
              return 0;
            }),
            0);
}

TEST(Unsupported, EachEntryFailsAndLogs) {
  EXPECT_EQ(inChild(kDisplay32, [] {
              DWORD entries[4] = {};
              // Turns the different ways to fail into one answer: FALSE from the BOOL entries,
              // null from those that return a handle or procedure, 0 entries from the palette
              // calls.
              const std::function<bool()> calls[] = {
                  [] { return !wglCopyContext(nullptr, nullptr, 0); },
                  [] { return wglCreateLayerContext(nullptr, 1) == nullptr; },
                  [] { return !wglDescribeLayerPlane(nullptr, 1, 1, 0, nullptr); },
                  [] { return wglGetDefaultProcAddress("glBegin") == nullptr; },
                  [&] { return wglGetLayerPaletteEntries(nullptr, 1, 0, 4, entries) == 0; },
                  [] { return !wglRealizeLayerPalette(nullptr, 1, TRUE); },
                  [&] { return wglSetLayerPaletteEntries(nullptr, 1, 0, 4, entries) == 0; },
                  [] { return !wglSwapLayerBuffers(nullptr, 1); },
              };
              // Paired with calls by index, so both lists must keep the same order and length. The
              // text is matched letter for letter, capitals included, and a change of spelling in
              // the log needs the same change here.
              const char* messages[] = {
                  "wglCopyContext not supported",           "wglCreateLayerContext not supported",
                  "wglDescribeLayerPlane not supported",    "wglGetDefaultProcAddress not supported",
                  "wglGetLayerPaletteEntries not supported", "wglRealizeLayerPalette not supported",
                  "wglSetlayerPaletteEntries not supported", "wglSwapLayerBuffers not supported",
              };
              for (int i = 0; i < 8; ++i) {
                // The entries all report the same code, so without clearing it the value from one
                // would satisfy the check for the next.
                SetLastError(0);
                CHECK(calls[i]());
                CHECK(GetLastError() == kErrorBase);
                CHECK(logHas(std::string("WGL Message:System Error: (-1073741824):") + messages[i]));
              }
              return 0;
            }),
            0);
}

// Both refusals are plain FALSE returns: first for a device context on which no context has been
// bound, then for one that has a context but no back buffer.
TEST(SwapBuffers, NothingToPresentOnMemoryDeviceContexts) {
  EXPECT_EQ(inChild(kDisplay32, [] {
              Target target;
              CHECK(!SwapBuffers(target.dc));  // no context ever bound
              HGLRC rc = wglCreateContext(target.dc);
              CHECK(wglMakeCurrent(target.dc, rc));
              // Taken after the context is bound, so the comparison covers the refused swap alone.
              const std::string before = logText();
              CHECK(!SwapBuffers(target.dc));  // single-buffered
              CHECK(logText() == before);
              CHECK(wglDeleteContext(rc));
              return 0;
            }),
            0);
}

}  // namespace
