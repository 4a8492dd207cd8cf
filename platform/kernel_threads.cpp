// Threads, the thread block with its TLS slots, the last-error code, mutexes
// and the operating-system version.
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstring>

#include "platform/platform_internal.h"

namespace {

// Provides threads, thread-local slots, last-error codes and mutexes on top of pthreads and the
// C++ library. Waitable objects are records in the shared handle table, and WaitForSingleObject
// and CloseHandle choose their path by the record's kind. A new thread publishes its id, tells the
// attached modules, runs the caller's routine and tells the modules again. TLS indices are claimed
// for the whole process, while the values sit in each thread's own block at an offset that depends
// on the platform id.
constexpr int kTlsSlots = 64;
constexpr size_t kThreadBlockBytes = 4096;
constexpr size_t kTlsArrayWin95 = 0x88;
// Either array must fit the block with all its slots: 0xE10 is 3600, and 64 slots of 4 bytes end
// at 3856, below 4096.
constexpr size_t kTlsArrayNt = 0xE10;

struct alignas(16) ThreadBlock {
  unsigned char bytes[kThreadBlockBytes];
};
// Thread-local storage starts zero-filled, so a slot reads as null in a thread that has not set
// it.
thread_local ThreadBlock threadBlock;
thread_local DWORD lastError;

std::atomic<DWORD> platformId{VER_PLATFORM_WIN32_NT};
std::atomic<bool> tlsInUse[kTlsSlots];

void** tlsSlot(DWORD index) {
  const size_t base = platformId.load() == VER_PLATFORM_WIN32_WINDOWS ? kTlsArrayWin95 : kTlsArrayNt;
  // Slots are 4 bytes apart, the size of a 32-bit pointer. Index 3 lies at 0xE1C in the NT layout
  // and at 0x94 in the Windows 95 one.
  return reinterpret_cast<void**>(threadBlock.bytes + base + 4 * index);
}

struct MutexObject : PlatformObject {
  std::recursive_mutex mutex;
  // Guards owner and depth, which repeat what the recursive mutex knows but cannot be asked.
  // ReleaseMutex needs them because unlocking a mutex the caller does not hold is undefined.
  std::mutex stateLock;
  DWORD owner = 0;
  int depth = 0;
};

struct ThreadObject : PlatformObject {
  pthread_t thread{};
  LPTHREAD_START_ROUTINE start = nullptr;
  LPVOID parameter = nullptr;
  DWORD exitCode = 0x103;  // still active
  // A pthread may be joined only once, so later waits and CloseHandle consult this first.
  bool joined = false;
  std::mutex idLock;
  std::condition_variable idKnown;
  // Zero until the new thread has stored its id; CreateThread waits on that.
  DWORD id = 0;
};

void* threadMain(void* argument) {
  auto* thread = static_cast<ThreadObject*>(argument);
  {
    std::lock_guard<std::mutex> guard(thread->idLock);
    // Only the new thread can ask for its own id, so it is stored here, before any module or
    // caller code runs.
    thread->id = GetCurrentThreadId();
  }
  thread->idKnown.notify_all();
  __platformNotifyThread(DLL_THREAD_ATTACH);
  const DWORD code = thread->start(thread->parameter);
  __platformNotifyThread(DLL_THREAD_DETACH);
  // Readers look at this only after pthread_join, which makes the write visible to them without a
  // lock.
  thread->exitCode = code;
  return nullptr;
}

}  // namespace

DWORD __platformId() { return platformId.load(); }

extern "C" {

void WINAPI SetLastError(DWORD code) { lastError = code; }
DWORD WINAPI GetLastError(void) { return lastError; }

DWORD WINAPI GetCurrentThreadId(void) { return static_cast<DWORD>(syscall(SYS_gettid)); }
HANDLE WINAPI GetCurrentThread(void) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2)); }
// Code that reads slots straight from the block sees the same values as TlsGetValue in this
// thread.
void* WINAPI NtCurrentTeb(void) { return threadBlock.bytes; }

DWORD WINAPI TlsAlloc(void) {
  if (__platformFails(kCall_TlsAlloc)) return TLS_OUT_OF_INDEXES;
  for (DWORD i = 0; i < kTlsSlots; ++i) {
    bool expected = false;
    // Testing and claiming are one atomic step, so two threads cannot receive the same index.
    if (tlsInUse[i].compare_exchange_strong(expected, true)) return i;
  }
  return TLS_OUT_OF_INDEXES;
}

LPVOID WINAPI TlsGetValue(DWORD index) {
  if (__platformFails(kCall_TlsGetValue) || index >= kTlsSlots || !tlsInUse[index].load()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A stored null is a valid value; clearing the error lets the caller tell it from a failure.
  SetLastError(ERROR_SUCCESS);
  return *tlsSlot(index);
}

BOOL WINAPI TlsSetValue(DWORD index, LPVOID value) {
  if (__platformFails(kCall_TlsSetValue) || index >= kTlsSlots || !tlsInUse[index].load()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *tlsSlot(index) = value;
  return TRUE;
}

BOOL WINAPI TlsFree(DWORD index) {
  // The exchange tests and releases the index at once, so of two threads freeing it only one
  // succeeds.
  if (__platformFails(kCall_TlsFree) || index >= kTlsSlots || !tlsInUse[index].exchange(false)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCSTR name) {
  if (__platformFails(kCall_CreateMutexA) || name != nullptr) {
    // Named mutexes would be shared between processes; none are offered.
    SetLastError(name != nullptr ? ERROR_INVALID_PARAMETER : ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto* mutex = new MutexObject;
  mutex->kind = ObjectKind::Mutex;
  if (initialOwner) {
    // The object has no handle yet, so this lock cannot block and the owner fields need no
    // stateLock.
    mutex->mutex.lock();
    mutex->owner = GetCurrentThreadId();
    mutex->depth = 1;
  }
  return reinterpret_cast<HANDLE>(__platformAddObject(mutex));
}

BOOL WINAPI ReleaseMutex(HANDLE handle) {
  auto* mutex = __platformFind<MutexObject>(handle, ObjectKind::Mutex);
  if (__platformFails(kCall_ReleaseMutex) || mutex == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  {
    std::lock_guard<std::mutex> guard(mutex->stateLock);
    if (mutex->owner != GetCurrentThreadId() || mutex->depth == 0) {
      SetLastError(ERROR_NOT_OWNER);
      return FALSE;
    }
    // After two waits by the owner the depth is 2: the first release leaves 1 and keeps the owner,
    // the second clears it. This comes before the unlock, since otherwise a waiter could store its
    // id and have it wiped here.
    if (--mutex->depth == 0) mutex->owner = 0;
  }
  mutex->mutex.unlock();
  return TRUE;
}

DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  PlatformObject* object = __platformFindObject(reinterpret_cast<uintptr_t>(handle));
  if (__platformFails(kCall_WaitForSingleObject) || object == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  if (object->kind == ObjectKind::Mutex) {
    auto* mutex = static_cast<MutexObject*>(object);
    if (milliseconds == INFINITE) {
      // Taken before stateLock, because a waiter blocked here while holding stateLock would keep
      // the owner from releasing.
      mutex->mutex.lock();
    } else if (!mutex->mutex.try_lock()) {
      // Only waits without a time-out are offered; any other time-out polls once.
      return WAIT_TIMEOUT;
    }
    std::lock_guard<std::mutex> guard(mutex->stateLock);
    mutex->owner = GetCurrentThreadId();
    ++mutex->depth;
    return WAIT_OBJECT_0;
  }
  if (object->kind == ObjectKind::Thread) {
    auto* thread = static_cast<ThreadObject*>(object);
    if (!thread->joined) {
      // Only an INFINITE wait joins. A shorter one on an unjoined thread reports a time-out
      // without testing whether the thread has ended.
      if (milliseconds != INFINITE) return WAIT_TIMEOUT;
      pthread_join(thread->thread, nullptr);
      thread->joined = true;
    }
    return WAIT_OBJECT_0;
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return WAIT_FAILED;
}

HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                           DWORD flags, LPDWORD threadId) {
  // No creation flags are offered, so a request to start suspended is refused.
  if (__platformFails(kCall_CreateThread) || start == nullptr || flags != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* thread = new ThreadObject;
  thread->kind = ObjectKind::Thread;
  thread->start = start;
  thread->parameter = parameter;
  // The record must be complete by now, as the new thread may read it before this call returns.
  if (pthread_create(&thread->thread, nullptr, threadMain, thread) != 0) {
    delete thread;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (threadId != nullptr) {
    std::unique_lock<std::mutex> guard(thread->idLock);
    // The predicate covers a thread that stored its id before the wait began, whose notification
    // would otherwise be missed.
    thread->idKnown.wait(guard, [thread] { return thread->id != 0; });
    *threadId = thread->id;
  }
  return reinterpret_cast<HANDLE>(__platformAddObject(thread));
}

BOOL WINAPI GetExitCodeThread(HANDLE handle, LPDWORD exitCode) {
  // The real code is given only after a wait has joined the thread; until then the answer is
  // 0x103, even if the routine has returned.
  auto* thread = __platformFind<ThreadObject>(handle, ObjectKind::Thread);
  if (__platformFails(kCall_GetExitCodeThread) || thread == nullptr || exitCode == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *exitCode = thread->joined ? thread->exitCode : 0x103;
  return TRUE;
}

BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA info) {
  if (__platformFails(kCall_GetVersionExA) || info == nullptr ||
      info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const DWORD id = platformId.load();
  // The size field comes first and is kept; everything after it is cleared, which leaves the
  // service-pack text empty.
  std::memset(reinterpret_cast<char*>(info) + sizeof(DWORD), 0, sizeof(OSVERSIONINFOA) - sizeof(DWORD));
  info->dwPlatformId = id;
  info->dwMajorVersion = 4;
  info->dwMinorVersion = 0;
  // Both systems report version 4.0 and differ in platform id and build.
  info->dwBuildNumber = id == VER_PLATFORM_WIN32_WINDOWS ? 950 : 1381;
  return TRUE;
}

// This also moves the TLS array within every thread's block, so values stored under the other
// layout are no longer found.
void PlatformSetPlatformId(DWORD id) { platformId.store(id); }
}

// Closing handles of the kernel's kinds.
extern "C" BOOL WINAPI CloseHandle(HANDLE handle) {
  PlatformObject* object = __platformFindObject(reinterpret_cast<uintptr_t>(handle));
  if (__platformFails(kCall_CloseHandle) || object == nullptr ||
      (object->kind != ObjectKind::Mutex && object->kind != ObjectKind::Thread && object->kind != ObjectKind::File)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (object->kind == ObjectKind::Thread) {
    auto* thread = static_cast<ThreadObject*>(object);
    // Nobody can join the thread once its handle is gone; detaching lets the system reclaim it
    // when it ends.
    if (!thread->joined) pthread_detach(thread->thread);
    // A detached thread still reads its record; it is kept (a few bytes).
    __platformRemoveObject(reinterpret_cast<uintptr_t>(handle));
    if (thread->joined) delete thread;
    return TRUE;
  }
  // The handle leaves the table before the object is deleted, so new look-ups cannot return freed
  // memory.
  __platformRemoveObject(reinterpret_cast<uintptr_t>(handle));
  delete object;  // files close in their destructor
  return TRUE;
}
