/* Control of the platform library: what tests and the GL library's loader set
   and read that a real system would decide itself. Plain cdecl calls. */
#ifndef VEVUROR_PLATFORM_H
#define VEVUROR_PLATFORM_H

#include "windows.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The simulated display: size, bits per pixel (4, 8, 16, 24 or 32) and the
   channel masks its primary surface reports (zero masks are allowed). */
void PlatformSetDisplay(int width, int height, int bitsPerPixel, DWORD redMask, DWORD greenMask, DWORD blueMask);
/* The operating system GetVersionExA reports: VER_PLATFORM_WIN32_NT (the
   default) or VER_PLATFORM_WIN32_WINDOWS. */
void PlatformSetPlatformId(DWORD platformId);

/* Fault injection: the nth call from now (1 = the next) of the named function
   fails as that function fails; 0 disarms. Unknown names are refused (0). */
int PlatformFailCall(const char* function, int nth);
void PlatformClearFaults(void);
/* Calls of the named function so far. */
unsigned PlatformCallCount(const char* function);

/* Accounting for leak checks. */
size_t PlatformLiveGlobalBlocks(void);
size_t PlatformLiveGdiObjects(void);

/* Loading. A module attached here is the loaded library: the platform calls
   its entry with process attach now (the result is returned), with thread
   attach and detach for each thread CreateThread runs, and with process
   detach when it is detached. A refused attach leaves nothing registered. */
BOOL PlatformAttachModule(LPCSTR fileName, DLLENTRYPROC entry, HINSTANCE* instance);
void PlatformDetachModule(HINSTANCE instance);

/* Modules LoadLibraryA can find: a name (matched without regard to case and
   to any directory), and the procedures GetProcAddress gives. */
typedef struct PlatformExport {
  const char* name;
  FARPROC procedure;
} PlatformExport;
void PlatformRegisterModule(LPCSTR name, const PlatformExport* exports, int count);

/* Device-context events the GL library follows. */
#define PLATFORM_DC_DELETED 1
#define PLATFORM_DC_BITMAP_CHANGED 2
typedef void (*PlatformDcObserver)(HDC hdc, int event);
void PlatformObserveDeviceContexts(PlatformDcObserver observer);

#ifdef __cplusplus
}
#endif

#endif
