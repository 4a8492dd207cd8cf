/* The Win32 subset this library, its tests and its tools are written against:
   types, constants and the kernel, GDI, DCI and WGL calls they use, declared for
   32-bit x86 with the stdcall convention. Usable from C and C++. The kernel and
   GDI calls are implemented by the platform library; the WGL calls and the five
   pixel-format calls by the GL library. */
#ifndef VEVUROR_WINDOWS_H
#define VEVUROR_WINDOWS_H

#include <stddef.h>
#include <stdint.h>

#ifndef WINAPI
/* With stdcall the called function removes its arguments from the stack, so prototype, definition
   and function pointer type must agree; a mismatch leaves the stack pointer wrong after the call. */
#define WINAPI __attribute__((stdcall))
#endif
#ifndef APIENTRY
#define APIENTRY __attribute__((stdcall))
#endif
#ifndef CALLBACK
#define CALLBACK __attribute__((stdcall))
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef int BOOL;
typedef unsigned char BYTE;
typedef unsigned short WORD;
/* Four bytes on 32-bit x86, but eight where long is 64 bits, as on 64-bit Linux. The record
   layouts below depend on the 32-bit size. */
typedef unsigned long DWORD;
typedef long LONG;
typedef unsigned long ULONG;
typedef unsigned int UINT;
typedef int INT;
typedef char CHAR;
typedef CHAR* LPSTR;
typedef const CHAR* LPCSTR;
/* Two bytes, unlike the four-byte wchar_t usual on Linux, so an L"" literal is not an LPCWSTR
   there. */
typedef unsigned short WCHAR;
typedef const WCHAR* LPCWSTR;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef DWORD* LPDWORD;
typedef size_t SIZE_T;
typedef uintptr_t ULONG_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;

typedef void* HANDLE;
typedef HANDLE HGLOBAL;
/* Pointers to distinct undefined structs, so that the compiler refuses an HDC where an HBITMAP is
   wanted. They are handle numbers and must not be dereferenced. */
typedef struct HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;
typedef struct HDC__* HDC;
typedef struct HWND__* HWND;
typedef struct HGLRC__* HGLRC;
/* Being void*, it takes the other handle types without a cast; in C++ the way back needs one. */
typedef void* HGDIOBJ;
typedef struct HBITMAP__* HBITMAP;
typedef struct HPALETTE__* HPALETTE;

/* A placeholder signature: cast to the procedure's real type before calling, or the arguments will
   not match. */
typedef int(WINAPI* FARPROC)(void);
typedef int(WINAPI* PROC)(void);

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

/* Kernel. */

typedef struct _SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

typedef struct _OSVERSIONINFOA {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  CHAR szCSDVersion[128];
} OSVERSIONINFOA, *LPOSVERSIONINFOA;

typedef DWORD(WINAPI* LPTHREAD_START_ROUTINE)(LPVOID parameter);
typedef BOOL(WINAPI* DLLENTRYPROC)(HINSTANCE instance, DWORD reason, LPVOID reserved);

/* The failure result of CreateFileA. It is not null, so a null test misses it, while the calls
   that create GDI objects do fail with null. */
#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)
/* Has the same bits as WAIT_FAILED; this one is a timeout passed in, the other a result. */
#define INFINITE 0xFFFFFFFFUL
#define WAIT_OBJECT_0 0x0UL
#define WAIT_TIMEOUT 0x102UL
#define WAIT_FAILED 0xFFFFFFFFUL
#define TLS_OUT_OF_INDEXES 0xFFFFFFFFUL

#define GMEM_FIXED 0x0000
#define GMEM_ZEROINIT 0x0040
/* GMEM_FIXED is zero, so GPTR equals GMEM_ZEROINIT, and fixed memory cannot be tested for with a
   bit mask. */
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

#define GENERIC_READ 0x80000000UL
#define GENERIC_WRITE 0x40000000UL
/* Dispositions are values, not flags: CREATE_NEW | CREATE_ALWAYS would be 3, which is
   OPEN_EXISTING. */
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define FILE_ATTRIBUTE_NORMAL 0x80
/* On this platform the flag means: never follow a symbolic link in the last
   component of the name; such an open fails. */
#define FILE_FLAG_OPEN_REPARSE_POINT 0x00200000

/* Detach is zero and attach is one, so the numbers do not follow the order in which a module sees
   them. */
#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2

#define ERROR_SUCCESS 0
#define ERROR_INVALID_FUNCTION 1
#define ERROR_FILE_NOT_FOUND 2
#define ERROR_ACCESS_DENIED 5
#define ERROR_INVALID_HANDLE 6
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_INVALID_PARAMETER 87
#define ERROR_MOD_NOT_FOUND 126
#define ERROR_PROC_NOT_FOUND 127
#define ERROR_NOT_OWNER 288
/* What CreateFileA reports when the system answers ELOOP, as it does for a symbolic link refused
   under FILE_FLAG_OPEN_REPARSE_POINT. */
#define ERROR_CANT_RESOLVE_FILENAME 1921

HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes);
SIZE_T WINAPI GlobalSize(HGLOBAL block);
HGLOBAL WINAPI GlobalFree(HGLOBAL block);

void WINAPI SetLastError(DWORD code);
DWORD WINAPI GetLastError(void);

HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCSTR name);
BOOL WINAPI ReleaseMutex(HANDLE mutex);
DWORD WINAPI WaitForSingleObject(HANDLE object, DWORD milliseconds);
BOOL WINAPI CloseHandle(HANDLE object);

DWORD WINAPI GetCurrentThreadId(void);
HANDLE WINAPI GetCurrentThread(void);
HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackBytes, LPTHREAD_START_ROUTINE start,
                           LPVOID parameter, DWORD flags, LPDWORD threadId);
BOOL WINAPI GetExitCodeThread(HANDLE thread, LPDWORD exitCode);

DWORD WINAPI TlsAlloc(void);
LPVOID WINAPI TlsGetValue(DWORD index);
BOOL WINAPI TlsSetValue(DWORD index, LPVOID value);
BOOL WINAPI TlsFree(DWORD index);
/* The calling thread's environment block: 4096 zero-filled bytes per thread.
   The TLS slots live in it (at 0x88 + 4 x index on Windows 95, at
   0xE10 + 4 x index on Windows NT); the word at 0xBF0 is free for the GL. */
void* WINAPI NtCurrentTeb(void);

BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA info);

/* The share mode, security attributes and template file are accepted but have no effect. */
HANDLE WINAPI CreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES attributes,
                          DWORD disposition, DWORD flags, HANDLE templateFile);
/* When written is not null it is set on failure too, to the bytes that went out before the error.
   The overlapped argument is ignored. */
BOOL WINAPI WriteFile(HANDLE file, LPCVOID data, DWORD bytes, LPDWORD written, LPVOID overlapped);

void WINAPI OutputDebugStringA(LPCSTR text);

HMODULE WINAPI LoadLibraryA(LPCSTR name);
FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name);
BOOL WINAPI FreeLibrary(HMODULE module);
DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR name, DWORD size);

/* GDI. */

typedef struct tagRECT {
  /* By GDI convention right and bottom lie just outside the rectangle, so the width is right -
     left. */
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
} RECT, *LPRECT;

typedef struct _RGNDATAHEADER {
  DWORD dwSize;
  DWORD iType;
  DWORD nCount;
  DWORD nRgnSize;
  RECT rcBound;
} RGNDATAHEADER;

typedef struct _RGNDATA {
  RGNDATAHEADER rdh;
  /* The first byte of a variable-length tail. The rectangles start here, after a 32-byte header:
     three of them take 48 bytes, so allocate for the count rather than by sizeof. */
  char Buffer[1];
} RGNDATA;

#define RDH_RECTANGLES 1

typedef struct tagRGBQUAD {
  /* Blue comes first, so the four bytes read as a little-endian DWORD give 0x00RRGGBB, which
     agrees with the default 32-bit masks. */
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
} RGBQUAD;

typedef struct tagBITMAPINFOHEADER {
  /* Also locates what follows the header, such as the channel masks. CreateDIBSection refuses a
     value below 40. */
  DWORD biSize;
  LONG biWidth;
  /* Positive for a bottom-up image, negative for a top-down one; -480 means 480 rows with the top
     row first in memory. Zero is refused. */
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  /* CreateDIBSection ignores the caller's value and stores the size it computed. */
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
} BITMAPINFOHEADER;

typedef struct tagBITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  /* Only the first entry is declared. With BI_BITFIELDS three DWORD masks stand here instead, so
     the caller must supply 40 + 12 = 52 bytes, more than the 44 of sizeof(BITMAPINFO). */
  RGBQUAD bmiColors[1];
} BITMAPINFO;

typedef struct tagBITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  /* Bytes from one row to the next, padding included: a multiple of four for a DIB section, two
     for the stock bitmap. Step through rows with this and not with the width. */
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  /* Null for the stock bitmap, which has no pixel memory. */
  LPVOID bmBits;
} BITMAP;

typedef struct tagDIBSECTION {
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;
  /* Red, green, blue. Zero for 1, 4, 8 and 24 bits. */
  DWORD dsBitfields[3];
  HANDLE dshSection;
  DWORD dsOffset;
} DIBSECTION;

typedef struct tagPIXELFORMATDESCRIPTOR {
  WORD nSize;
  WORD nVersion;
  DWORD dwFlags;
  BYTE iPixelType;
  BYTE cColorBits;
  /* Bits give the channel's width and shift the position of its lowest bit: a red mask of 0x7C00
     is 5 bits with shift 10. */
  BYTE cRedBits;
  BYTE cRedShift;
  BYTE cGreenBits;
  BYTE cGreenShift;
  BYTE cBlueBits;
  BYTE cBlueShift;
  BYTE cAlphaBits;
  BYTE cAlphaShift;
  BYTE cAccumBits;
  BYTE cAccumRedBits;
  BYTE cAccumGreenBits;
  BYTE cAccumBlueBits;
  BYTE cAccumAlphaBits;
  BYTE cDepthBits;
  BYTE cStencilBits;
  BYTE cAuxBuffers;
  BYTE iLayerType;
  BYTE bReserved;
  DWORD dwLayerMask;
  DWORD dwVisibleMask;
  DWORD dwDamageMask;
} PIXELFORMATDESCRIPTOR, *LPPIXELFORMATDESCRIPTOR;

#define BI_RGB 0
/* Accepted by CreateDIBSection for 16 and 32 bits only. */
#define BI_BITFIELDS 3
#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1

#define OBJ_PEN 1
#define OBJ_BRUSH 2
/* GetObjectType gives this for display contexts and OBJ_MEMDC for memory ones, so a test for a
   device context must accept both. */
#define OBJ_DC 3
#define OBJ_PAL 5
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_MEMDC 10

/* GetDeviceCaps knows these four indices and answers 0 for others without setting an error. */
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14

#define PFD_TYPE_RGBA 0
#define PFD_TYPE_COLORINDEX 1
#define PFD_MAIN_PLANE 0
#define PFD_OVERLAY_PLANE 1
/* Stored in the BYTE iLayerType this becomes 255, which does not compare equal to -1 without a
   cast. */
#define PFD_UNDERLAY_PLANE (-1)
#define PFD_DOUBLEBUFFER 0x00000001
#define PFD_STEREO 0x00000002
#define PFD_DRAW_TO_WINDOW 0x00000004
#define PFD_DRAW_TO_BITMAP 0x00000008
#define PFD_SUPPORT_GDI 0x00000010
#define PFD_SUPPORT_OPENGL 0x00000020
#define PFD_GENERIC_FORMAT 0x00000040
#define PFD_NEED_PALETTE 0x00000080
#define PFD_NEED_SYSTEM_PALETTE 0x00000100
#define PFD_GENERIC_ACCELERATED 0x00001000
#define PFD_DOUBLEBUFFER_DONTCARE 0x40000000
#define PFD_STEREO_DONTCARE 0x80000000

HDC WINAPI CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR output, const void* initData);
HDC WINAPI CreateCompatibleDC(HDC hdc);
BOOL WINAPI DeleteDC(HDC hdc);
int WINAPI GetDeviceCaps(HDC hdc, int index);
/* The pixels belong to the bitmap: the pointer stored in bits is dead once DeleteObject succeeds. */
HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                                DWORD offset);
/* Returns the bitmap held before. Keep it and select it back, because DeleteObject refuses a
   section that is still selected; deleting the context releases it too. */
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ object);
BOOL WINAPI DeleteObject(HGDIOBJ object);
int WINAPI GetObjectA(HGDIOBJ object, int bytes, LPVOID buffer);
DWORD WINAPI GetObjectType(HGDIOBJ object);
HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type);
/* There are no windows on this platform: every device context answers NULL. */
HWND WINAPI WindowFromDC(HDC hdc);

/* DCI: the display's primary surface. */

typedef struct _DCISURFACEINFO {
  DWORD dwSize;
  DWORD dwDCICaps;
  DWORD dwCompression;
  DWORD dwMask[3]; /* red, green, blue */
  DWORD dwWidth;
  DWORD dwHeight;
  LONG lStride;
  DWORD dwBitCount;
  ULONG_PTR dwOffSurface;
  WORD wSelSurface;
  WORD wReserved;
} DCISURFACEINFO, *LPDCISURFACEINFO;

/* Success is zero, so compare with DCI_OK instead of testing the result like a BOOL. */
#define DCI_OK 0
#define DCI_FAIL_GENERIC (-1)

HDC WINAPI DCIOpenProvider(void);
/* The record belongs to the platform. The caller must not free it, and should copy what it needs
   to keep. */
int WINAPI DCICreatePrimary(HDC provider, LPDCISURFACEINFO* surface);

/* The pixel-format calls, implemented by the GL library. */
int WINAPI ChoosePixelFormat(HDC hdc, const PIXELFORMATDESCRIPTOR* request);
int WINAPI DescribePixelFormat(HDC hdc, int index, UINT bytes, LPPIXELFORMATDESCRIPTOR descriptor);
int WINAPI GetPixelFormat(HDC hdc);
BOOL WINAPI SetPixelFormat(HDC hdc, int index, const PIXELFORMATDESCRIPTOR* descriptor);
BOOL WINAPI SwapBuffers(HDC hdc);

/* WGL, implemented by the GL library. */
HGLRC WINAPI wglCreateContext(HDC hdc);
BOOL WINAPI wglDeleteContext(HGLRC context);
HGLRC WINAPI wglGetCurrentContext(void);
HDC WINAPI wglGetCurrentDC(void);
PROC WINAPI wglGetProcAddress(LPCSTR name);
BOOL WINAPI wglMakeCurrent(HDC hdc, HGLRC context);
BOOL WINAPI wglShareLists(HGLRC first, HGLRC second);
BOOL WINAPI wglCopyContext(HGLRC source, HGLRC destination, UINT mask);
HGLRC WINAPI wglCreateLayerContext(HDC hdc, int layer);
BOOL WINAPI wglDescribeLayerPlane(HDC hdc, int format, int layer, UINT bytes, void* descriptor);
PROC WINAPI wglGetDefaultProcAddress(LPCSTR name);
int WINAPI wglGetLayerPaletteEntries(HDC hdc, int layer, int start, int count, DWORD* entries);
BOOL WINAPI wglRealizeLayerPalette(HDC hdc, int layer, BOOL realize);
int WINAPI wglSetLayerPaletteEntries(HDC hdc, int layer, int start, int count, const DWORD* entries);
BOOL WINAPI wglSwapLayerBuffers(HDC hdc, UINT planes);
int WINAPI wglChoosePixelFormat(HDC hdc, const PIXELFORMATDESCRIPTOR* request);
int WINAPI wglDescribePixelFormat(HDC hdc, int index, UINT bytes, LPPIXELFORMATDESCRIPTOR descriptor);
int WINAPI wglGetPixelFormat(HDC hdc);
BOOL WINAPI wglSetPixelFormat(HDC hdc, int index, const PIXELFORMATDESCRIPTOR* descriptor);
BOOL WINAPI wglSwapBuffers(HDC hdc);

#ifdef __cplusplus
}
#endif

#endif
