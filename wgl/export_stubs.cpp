// The exported WGL and GDI pixel-format names: each goes through one slot of
// a procedure table, which holds the library's own implementations.
#include "wgl/wgl_records.h"

extern "C" {
// Forwards every exported name through a slot in one of two writable tables, one for pixel formats
// and buffer swaps, the other for contexts and layers. The stubs check nothing and change nothing:
// arguments, results and failures pass straight through. Five operations are exported twice, under
// a GDI name and a wgl name, and both names read the same slot. Since each call reads its slot
// anew, a changed slot takes effect from the next call.
BOOL WINAPI __wglCopyContext(HGLRC, HGLRC, UINT);
HGLRC WINAPI __wglCreateLayerContext(HDC, int);
BOOL WINAPI __wglDescribeLayerPlane(HDC, int, int, UINT, void*);
PROC WINAPI __wglGetDefaultProcAddress(LPCSTR);
int WINAPI __wglGetLayerPaletteEntries(HDC, int, int, int, DWORD*);
BOOL WINAPI __wglRealizeLayerPalette(HDC, int, BOOL);
int WINAPI __wglSetLayerPaletteEntries(HDC, int, int, int, const DWORD*);
BOOL WINAPI __wglSwapLayerBuffers(HDC, UINT);
}

// The order of the members matters, because the table below is filled by position.
struct GdiProcs {
  int(WINAPI* choosePixelFormat)(HDC, const PIXELFORMATDESCRIPTOR*);
  int(WINAPI* describePixelFormat)(HDC, int, UINT, PIXELFORMATDESCRIPTOR*);
  int(WINAPI* getPixelFormat)(HDC);
  BOOL(WINAPI* setPixelFormat)(HDC, int, const PIXELFORMATDESCRIPTOR*);
  BOOL(WINAPI* swapBuffers)(HDC);
};

// Slots count from 0 and are filled by position, so a member added or moved here needs the same
// change in the initializer.
struct WglProcs {
  HGLRC(WINAPI* createContext)(HDC);
  BOOL(WINAPI* deleteContext)(HGLRC);
  HGLRC(WINAPI* getCurrentContext)();
  HDC(WINAPI* getCurrentDC)();
  PROC(WINAPI* getProcAddress)(LPCSTR);
  BOOL(WINAPI* makeCurrent)(HDC, HGLRC);
  BOOL(WINAPI* shareLists)(HGLRC, HGLRC);
  // Slots 7 to 10, the font display-list entries, are filled when font lists
  // are built; until then their names are not exported.
  void* useFontBitmapsA;
  void* useFontBitmapsW;
  void* useFontOutlinesA;
  void* useFontOutlinesW;
  BOOL(WINAPI* copyContext)(HGLRC, HGLRC, UINT);
  HGLRC(WINAPI* createLayerContext)(HDC, int);
  BOOL(WINAPI* describeLayerPlane)(HDC, int, int, UINT, void*);
  PROC(WINAPI* getDefaultProcAddress)(LPCSTR);
  int(WINAPI* getLayerPaletteEntries)(HDC, int, int, int, DWORD*);
  BOOL(WINAPI* realizeLayerPalette)(HDC, int, BOOL);
  int(WINAPI* setLayerPaletteEntries)(HDC, int, int, int, const DWORD*);
  BOOL(WINAPI* swapLayerBuffers)(HDC, UINT);
};
// Seven context entries, four font entries and eight more make 19 slots, 76 bytes in all. The
// check also stops a build whose pointers are not 4 bytes wide.
static_assert(sizeof(WglProcs) == 19 * 4);

extern "C" {

// Both tables hold only function addresses and nulls, so they are filled before any constructor
// runs, including the one that attaches the library at load.
GdiProcs __wglGdiProcs = {__wglChoosePixelFormat, __wglDescribePixelFormat, __wglGetPixelFormat,
                          __wglSetPixelFormat, __wglSwapBuffers};

// The four nulls are the font slots, and they must stay in place: dropping one would shift every
// later procedure into a slot of another type.
WglProcs __wglProcs = {
    __wglCreateContext,     __wglDeleteContext,         __wglGetCurrentContext,     __wglGetCurrentDC,
    __wglGetProcAddress,    __wglMakeCurrent,           DrvShareLists,              nullptr,
    nullptr,                nullptr,                    nullptr,                    __wglCopyContext,
    __wglCreateLayerContext, __wglDescribeLayerPlane,   __wglGetDefaultProcAddress, __wglGetLayerPaletteEntries,
    __wglRealizeLayerPalette, __wglSetLayerPaletteEntries, __wglSwapLayerBuffers,
};

}  // extern "C"

// C linkage keeps the names unmangled, and the visibility attribute exports them even when the
// build hides symbols by default.
#define EXPORT extern "C" __attribute__((visibility("default")))

EXPORT int WINAPI ChoosePixelFormat(HDC hdc, const PIXELFORMATDESCRIPTOR* request) {
  return __wglGdiProcs.choosePixelFormat(hdc, request);
}
// With a null descriptor the library's own procedure returns the number of formats, whatever the
// index.
EXPORT int WINAPI DescribePixelFormat(HDC hdc, int index, UINT bytes, LPPIXELFORMATDESCRIPTOR descriptor) {
  return __wglGdiProcs.describePixelFormat(hdc, index, bytes, descriptor);
}
EXPORT int WINAPI GetPixelFormat(HDC hdc) { return __wglGdiProcs.getPixelFormat(hdc); }
// The descriptor is handed on, but the library's own procedure ignores it and goes by the index
// alone.
EXPORT BOOL WINAPI SetPixelFormat(HDC hdc, int index, const PIXELFORMATDESCRIPTOR* descriptor) {
  return __wglGdiProcs.setPixelFormat(hdc, index, descriptor);
}
EXPORT BOOL WINAPI SwapBuffers(HDC hdc) { return __wglGdiProcs.swapBuffers(hdc); }

// From here on come the wgl twins of the five GDI names; they share the slots, so the two sets
// cannot drift apart.
EXPORT int WINAPI wglChoosePixelFormat(HDC hdc, const PIXELFORMATDESCRIPTOR* request) {
  return __wglGdiProcs.choosePixelFormat(hdc, request);
}
EXPORT int WINAPI wglDescribePixelFormat(HDC hdc, int index, UINT bytes, LPPIXELFORMATDESCRIPTOR descriptor) {
  return __wglGdiProcs.describePixelFormat(hdc, index, bytes, descriptor);
}
// The result is 0 when the pair has no Drawable or no format yet.
EXPORT int WINAPI wglGetPixelFormat(HDC hdc) { return __wglGdiProcs.getPixelFormat(hdc); }
EXPORT BOOL WINAPI wglSetPixelFormat(HDC hdc, int index, const PIXELFORMATDESCRIPTOR* descriptor) {
  return __wglGdiProcs.setPixelFormat(hdc, index, descriptor);
}
EXPORT BOOL WINAPI wglSwapBuffers(HDC hdc) { return __wglGdiProcs.swapBuffers(hdc); }

EXPORT HGLRC WINAPI wglCreateContext(HDC hdc) { return __wglProcs.createContext(hdc); }
EXPORT BOOL WINAPI wglDeleteContext(HGLRC context) { return __wglProcs.deleteContext(context); }
EXPORT HGLRC WINAPI wglGetCurrentContext(void) { return __wglProcs.getCurrentContext(); }
EXPORT HDC WINAPI wglGetCurrentDC(void) { return __wglProcs.getCurrentDC(); }
// This lookup and the default one further down have slots of their own, so replacing one leaves
// the other as it was.
EXPORT PROC WINAPI wglGetProcAddress(LPCSTR name) { return __wglProcs.getProcAddress(name); }
EXPORT BOOL WINAPI wglMakeCurrent(HDC hdc, HGLRC context) { return __wglProcs.makeCurrent(hdc, context); }
// This slot holds the Drv procedure itself, where the others around it hold __wgl ones.
EXPORT BOOL WINAPI wglShareLists(HGLRC first, HGLRC second) { return __wglProcs.shareLists(first, second); }
EXPORT BOOL WINAPI wglCopyContext(HGLRC source, HGLRC destination, UINT mask) {
  return __wglProcs.copyContext(source, destination, mask);
}
EXPORT HGLRC WINAPI wglCreateLayerContext(HDC hdc, int layer) { return __wglProcs.createLayerContext(hdc, layer); }
// The descriptor is an untyped pointer here, so the compiler cannot check what callers pass.
EXPORT BOOL WINAPI wglDescribeLayerPlane(HDC hdc, int format, int layer, UINT bytes, void* descriptor) {
  return __wglProcs.describeLayerPlane(hdc, format, layer, bytes, descriptor);
}
EXPORT PROC WINAPI wglGetDefaultProcAddress(LPCSTR name) { return __wglProcs.getDefaultProcAddress(name); }
EXPORT int WINAPI wglGetLayerPaletteEntries(HDC hdc, int layer, int start, int count, DWORD* entries) {
  return __wglProcs.getLayerPaletteEntries(hdc, layer, start, count, entries);
}
EXPORT BOOL WINAPI wglRealizeLayerPalette(HDC hdc, int layer, BOOL realize) {
  return __wglProcs.realizeLayerPalette(hdc, layer, realize);
}
EXPORT int WINAPI wglSetLayerPaletteEntries(HDC hdc, int layer, int start, int count, const DWORD* entries) {
  return __wglProcs.setLayerPaletteEntries(hdc, layer, start, count, entries);
}
// Separate from the plain swap: the planes argument goes to its own procedure, not to the
// swapBuffers slot.
EXPORT BOOL WINAPI wglSwapLayerBuffers(HDC hdc, UINT planes) { return __wglProcs.swapLayerBuffers(hdc, planes); }
