// The library's entry for the loader: process attach and detach, and the
// set-up of each thread.
#include "wgl/wgl_records.h"

namespace {

constexpr DWORD kInitializationMutex = 23;

}  // namespace

extern "C" {

HINSTANCE __wglInstance = nullptr;
BOOL __wglOnWin95 = FALSE;
HMODULE __wglSystemGL = nullptr;
DWORD __wglTlsContextIndex = TLS_OUT_OF_INDEXES;
DWORD __wglTlsHookIndex = TLS_OUT_OF_INDEXES;
DWORD __wglTlsContextOffset = 0;
BOOL __wglListsInitialized = FALSE;

BOOL __wglCheckVersion() {
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExA(&info)) return FALSE;
  __wglOnWin95 = info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
  return TRUE;
}

BOOL __wglInitProcessState() {
  __wglLock();
  if (!__wglListsInitialized) {
    __wglInitLists();
    __wglListsInitialized = TRUE;
  }
  __glSetNoContextDispatch();
  __wglBuildPixelFormats();
  __wglUnlock();
  return TRUE;
}

BOOL __wglProcessAttach() {
  if (!__wglCreateMutex()) {
    __wglSystemError("OGL Initialization", kInitializationMutex);
    return FALSE;
  }
  __wglTlsContextIndex = TlsAlloc();
  __wglTlsHookIndex = TlsAlloc();
  if (__wglTlsContextIndex == TLS_OUT_OF_INDEXES || __wglTlsHookIndex == TLS_OUT_OF_INDEXES) {
    __wglLogError("__wglProcessAttach: TlsAlloc failed");
    return FALSE;
  }
  __wglSelectThreadSlot(__wglOnWin95, __wglTlsContextIndex);
  // Device contexts are deleted and re-selected behind the library's back;
  // the platform tells it, so memory Drawables end with their bitmaps.
  PlatformObserveDeviceContexts(__wglDeviceContextEvent);
  return __wglInitProcessState();
}

BOOL __wglThreadAttach(DWORD) {
  __wglSetThreadContext(__wglNoContext);
  // The window hook that follows destruction, moves and palette changes of
  // windows has nothing to watch on this platform, which has no windows; the
  // hook slot stays empty.
  return TRUE;
}

BOOL __wglThreadDetach() {
  if (__wglTlsHookIndex != TLS_OUT_OF_INDEXES && TlsGetValue(__wglTlsHookIndex) != nullptr) {
    TlsSetValue(__wglTlsHookIndex, nullptr);
  }
  return TRUE;
}

void __wglFreeSystemGL() {
  if (__wglSystemGL != nullptr) FreeLibrary(__wglSystemGL);
  __wglSystemGL = nullptr;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  __wglInstance = instance;
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      if (!__wglCheckVersion()) return FALSE;
      if (!__wglProcessAttach()) return FALSE;
      return __wglThreadAttach(GetCurrentThreadId());
    case DLL_THREAD_ATTACH:
      return __wglThreadAttach(GetCurrentThreadId());
    case DLL_THREAD_DETACH:
      return __wglThreadDetach();
    case DLL_PROCESS_DETACH:
      __wglFreeSystemGL();
      // The library's code is about to go: the platform must not call into it.
      PlatformObserveDeviceContexts(nullptr);
      return __wglThreadDetach();
    default:
      return FALSE;
  }
}
}
