// The window-system layer's records and the procedures its parts share.
#pragma once
#include <windows.h>
#include <vevuror_platform.h>

#include "vevuror/render_context.h"

struct Drawable;
using DrawableProc = void (*)(Drawable* drawable);
using DrawableIntProc = int (*)(Drawable* drawable);

// What the library draws into: one per device context and window pair.
struct Drawable {
  Drawable* prev;
  Drawable* next;
  HDC hdc;
  HWND hwnd;
  RECT rect;
  int32_t width;
  int32_t height;
  int32_t pixelFormat;
  RGNDATA* swapHints;
  int32_t hintCapacity;
  RECT clipRect;
  int32_t clipChanged;
  DrawableProc destroy;
  DrawableIntProc refresh;
  DrawableIntProc swap;
  DrawableBuffers buffers;
  int32_t currentCount;
  // Its device context was deleted, another bitmap was selected into it or its
  // window was destroyed: no look-up finds it, and it goes when the last
  // context current on it is released.
  int32_t orphaned;
};

// The record behind a context handle.
struct ContextNode {
  ContextNode* prev;
  ContextNode* next;
  RenderContext* ctx;
  ModeBlock* modeBlock;
  uint8_t current;
  DWORD ownerThread;
  uint8_t bound;
  uint8_t resizePending;
  uint32_t handle;
  HWND hwnd;
  HDC hdc;
  PIXELFORMATDESCRIPTOR pfd;
  int32_t pixelFormat;
  Drawable* drawable;
};

// What a back end found behind a device context, checked before anything of
// the Drawable is changed.
struct BackEndView {
  int32_t width;
  int32_t height;
  void* bits;
  int32_t pitch;
  int32_t topDown;
  int32_t elementSize;
};

// A back end: probe reads and checks the device context's memory for a
// framebuffer description (logging what is wrong); install then sets up the
// Drawable from what the probe found and cannot fail.
struct BackEnd {
  BOOL (*probe)(Drawable* drawable, const ModeBlock* modes, BackEndView* view);
  void (*install)(Drawable* drawable, const BackEndView* view);
};

extern "C" {
// Memory.
void* __wglAlloc(size_t bytes);
void* __wglCalloc(size_t count, size_t size);
void* __wglRealloc(void* block, size_t bytes);
void __wglFree(void* block);

// Log and errors.
extern HANDLE __wglLogFile;
void __wglOpenLog();
void __wglLogMessage(const char* text);
void __wglLogError(const char* text);
void __wglLogErrorf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void __wglSystemError(const char* label, DWORD code);

// Pixel formats.
extern PIXELFORMATDESCRIPTOR __wglPixelFormatTable[36];
extern PIXELFORMATDESCRIPTOR* __wglPixelFormats[36];
extern int __wglPixelFormatCount;
void __wglBuildPixelFormats();
BOOL __wglAdjustPixelFormat(PIXELFORMATDESCRIPTOR* entry, int displayBits, DWORD redMask, DWORD greenMask,
                            DWORD blueMask);
void __wglMaskToBitsShift(DWORD mask, BYTE* bits, BYTE* shift);
void __wglModeBlockFromDescriptor(const PIXELFORMATDESCRIPTOR* pfd, ModeBlock* modes);
int WINAPI __wglChoosePixelFormat(HDC hdc, const PIXELFORMATDESCRIPTOR* request);
int WINAPI __wglDescribePixelFormat(HDC hdc, int index, UINT bytes, PIXELFORMATDESCRIPTOR* descriptor);
int WINAPI __wglGetPixelFormat(HDC hdc);
BOOL WINAPI __wglSetPixelFormat(HDC hdc, int index, const PIXELFORMATDESCRIPTOR* descriptor);

// Drawables.
extern Drawable* __wglDrawableList;
extern const ContextImports __wglImportsTemplate;
extern ContextImports __wglImports;
Drawable* __wglCreateDrawable(HDC hdc, HWND hwnd);
Drawable* __wglFindDrawable(HDC hdc, HWND hwnd);
void __wglInstallDrawableProcs(Drawable* drawable);
void __wglDestroyDrawable(Drawable* drawable);
void __wglOrphanDrawable(Drawable* drawable);
void __wglDeviceContextEvent(HDC hdc, int event);
void __wglUpdateWindowRect(Drawable* drawable);
void __wglResizeDrawable(ContextNode* node);
void __wglAddSwapHintRect(DrawableBuffers* buffers, int32_t x, int32_t y, int32_t width, int32_t height);
void __wglSetClipRect(DrawableBuffers* buffers, int32_t x, int32_t y, int32_t width, int32_t height);

// Back ends: [0] a device context without window, [1] with one.
extern const BackEnd __wglBackEnds[2];
BOOL __wglDIBProbe(Drawable* drawable, const ModeBlock* modes, BackEndView* view);
void __wglDIBInitDrawable(Drawable* drawable, const BackEndView* view);
void initDCIMan();
void __wglGetDisplayMasks(DWORD* red, DWORD* green, DWORD* blue);
extern HDC __wglDCIProvider;
extern DCISURFACEINFO* __wglDCIPrimary;

// Contexts.
extern HANDLE __wglMutex;
extern ContextNode __wglContextList;  // the sentinel
extern RenderContext* __wglNoContext;
extern uint32_t __wglNextHandle;
BOOL __wglCreateMutex();
void __wglLock();
void __wglUnlock();
void __wglInitLists();
ContextNode* __wglFindContextNode(HGLRC handle);
RenderContext* __wglThreadContext();
void __wglSetThreadContext(RenderContext* ctx);
void __wglSelectThreadSlot(BOOL onWin95, DWORD tlsIndex);

HGLRC WINAPI __wglCreateContext(HDC hdc);
BOOL WINAPI __wglDeleteContext(HGLRC handle);
BOOL WINAPI __wglMakeCurrent(HDC hdc, HGLRC handle);
HGLRC WINAPI __wglGetCurrentContext();
HDC WINAPI __wglGetCurrentDC();
BOOL WINAPI DrvShareLists(HGLRC first, HGLRC second);
BOOL WINAPI __wglSwapBuffers(HDC hdc);
PROC WINAPI __wglGetProcAddress(LPCSTR name);
BOOL WINAPI wglLockBuffers(HGLRC handle);
BOOL WINAPI wglUnlockBuffers(HGLRC handle);

// Process and thread set-up.
extern HINSTANCE __wglInstance;
extern BOOL __wglOnWin95;
extern DWORD __wglTlsContextIndex;
extern DWORD __wglTlsHookIndex;
extern DWORD __wglTlsContextOffset;
extern BOOL __wglListsInitialized;
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);
BOOL __wglCheckVersion();
BOOL __wglProcessAttach();
BOOL __wglInitProcessState();
BOOL __wglThreadAttach(DWORD threadId);
BOOL __wglThreadDetach();
void __wglFreeSystemGL();
}
