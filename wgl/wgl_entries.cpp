// The WGL entries beyond context life: sharing display lists, SwapBuffers,
// the extension procedures, the drawable lock extension and the entries that
// are not supported.
#include <cstring>

#include "wgl/wgl_records.h"

namespace {

// The one code that the unsupported entries report, passed on by notSupported; the other failures
// here use small numbers of their own.
constexpr DWORD kNotSupported = 0xC0000000;

// One row of the look-up table: the exact, case-sensitive name a program asks for and the address
// it gets back.
struct ExtensionProc {
  const char* name;
  PROC procedure;
};

// Erases a function's signature so that procedures with different parameters fit in one table. The
// caller must cast the result back to the real signature before calling it.
template <typename F>
PROC procOf(F* procedure) {
  return reinterpret_cast<PROC>(reinterpret_cast<void*>(procedure));
}

// The bound must equal the number of rows. An extra row would not compile, but a bound of 25 with
// 24 rows would leave a last entry with a null name, which the strcmp in __wglGetProcAddress would
// then read.
const ExtensionProc kExtensionProcs[24] = {
    {"glArrayElementEXT", procOf(glArrayElementEXT)},
    {"glDrawArraysEXT", procOf(glDrawArraysEXT)},
    {"glVertexPointerEXT", procOf(glVertexPointerEXT)},
    {"glNormalPointerEXT", procOf(glNormalPointerEXT)},
    {"glColorPointerEXT", procOf(glColorPointerEXT)},
    {"glIndexPointerEXT", procOf(glIndexPointerEXT)},
    {"glTexCoordPointerEXT", procOf(glTexCoordPointerEXT)},
    {"glEdgeFlagPointerEXT", procOf(glEdgeFlagPointerEXT)},
    {"glGetPointervEXT", procOf(glGetPointervEXT)},
    {"glColorSubTableEXT", procOf(glColorSubTableEXT)},
    {"glColorTableEXT", procOf(glColorTableEXT)},
    {"glCopyColorTableEXT", procOf(glCopyColorTableEXT)},
    {"glGetColorTableEXT", procOf(glGetColorTableEXT)},
    {"glGetColorTableParameterfvEXT", procOf(glGetColorTableParameterfvEXT)},
    {"glGetColorTableParameterivEXT", procOf(glGetColorTableParameterivEXT)},
    {"glLockArraysQRV", procOf(glLockArraysQRV)},
    {"glUnlockArraysQRV", procOf(glUnlockArraysQRV)},
    {"glCullParameterdvQRV", procOf(glCullParameterdvQRV)},
    {"glCullParameterfvQRV", procOf(glCullParameterfvQRV)},
    {"glIndexFuncQRV", procOf(glIndexFuncQRV)},
    {"glIndexMaterialQRV", procOf(glIndexMaterialQRV)},
    {"glAddSwapHintRectWIN", procOf(glAddSwapHintRectWIN)},
    {"wglLockBuffers", procOf(wglLockBuffers)},
    {"wglUnlockBuffers", procOf(wglUnlockBuffers)},
};

// Finds the context to swap for by window rather than by device context handle, so a second device
// context of the same window finds the same node. The first match in list order wins; nullptr
// means that no bound context with a drawable has that window.
ContextNode* swapTarget(HDC hdc) {
  const HWND hwnd = WindowFromDC(hdc);
  for (ContextNode* node = __wglContextList.next; node != nullptr; node = node->next) {
    if (node->bound && node->hwnd == hwnd && node->drawable != nullptr) return node;
  }
  return nullptr;
}

// Reports the message and yields FALSE, which is 0, so entries returning int can pass it on as a
// zero count. Entries returning a handle or pointer drop it and return nullptr themselves.
BOOL notSupported(const char* message) {
  __wglSystemError(message, kNotSupported);
  return FALSE;
}

}  // namespace

extern "C" {

// Codes 32, 33 and 34 tell the failures apart: first handle unknown, second handle unknown,
// sharing refused. Each path releases the mutex before it reports or returns.
BOOL WINAPI DrvShareLists(HGLRC first, HGLRC second) {
  // Both nodes are looked up under the mutex: a context deleted by another
  // thread meanwhile is an invalid handle, not a freed record.
  __wglLock();
  ContextNode* source = __wglFindContextNode(first);
  if (source == nullptr) {
    __wglUnlock();
    __wglSystemError("DrvShareLists", 32);
    return FALSE;
  }
  ContextNode* adopter = __wglFindContextNode(second);
  if (adopter == nullptr) {
    __wglUnlock();
    __wglSystemError("DrvShareLists", 33);
    return FALSE;
  }
  // A context shares with itself already.
  if (source == adopter) {
    __wglUnlock();
    return TRUE;
  }
  // The second context gives up its own display-list space and adopts the
  // first's, as WGL programs expect: the first keeps its lists.
  const GLboolean shared = adopter->ctx->procs.shareLists(adopter->ctx, source->ctx);
  __wglUnlock();
  if (!shared) {
    __wglSystemError("DrvShareLists", 34);
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI __wglSwapBuffers(HDC hdc) {
  ContextNode* node = swapTarget(hdc);
  if (node == nullptr || !node->modeBlock->doubleBuffered) return FALSE;
  // Flushing comes before the swap so that commands still pending are drawn into the frame about
  // to be shown.
  node->ctx->procs.flush(node->ctx);
  return node->drawable->swap(node->drawable);
}

PROC WINAPI __wglGetProcAddress(LPCSTR name) {
  RenderContext* slot = __wglThreadContext();
  // A thread without a current context may show up as null or as the __wglNoContext placeholder,
  // so both are tested.
  if (slot == nullptr || slot == __wglNoContext) {
    __wglSystemError("wglGetProcAddress", 2);
    return nullptr;
  }
  if (name == nullptr) return nullptr;
  for (const ExtensionProc& e : kExtensionProcs) {
    if (std::strcmp(e.name, name) == 0) return e.procedure;
  }
  // An unknown name, like a null one, gives nullptr without reporting an error; only the lack of a
  // current context is reported.
  return nullptr;
}

// Works on the context named by the handle, with no check that it is current on the calling
// thread. Programs can also get this entry by name through kExtensionProcs.
BOOL WINAPI wglLockBuffers(HGLRC handle) {
  ContextNode* node = __wglFindContextNode(handle);
  if (node == nullptr) {
    __wglSystemError("wglLockBuffers", 2);
    return FALSE;
  }
  node->ctx->procs.lock(node->ctx);
  return TRUE;
}

BOOL WINAPI wglUnlockBuffers(HGLRC handle) {
  ContextNode* node = __wglFindContextNode(handle);
  if (node == nullptr) {
    __wglSystemError("wglUnlockBuffers", 2);
    return FALSE;
  }
  node->ctx->procs.unlock(node->ctx);
  return TRUE;
}

BOOL WINAPI __wglCopyContext(HGLRC, HGLRC, UINT) { return notSupported("wglCopyContext not supported"); }
HGLRC WINAPI __wglCreateLayerContext(HDC, int) {
  notSupported("wglCreateLayerContext not supported");
  return nullptr;
}
BOOL WINAPI __wglDescribeLayerPlane(HDC, int, int, UINT, void*) {
  return notSupported("wglDescribeLayerPlane not supported");
}
PROC WINAPI __wglGetDefaultProcAddress(LPCSTR) {
  notSupported("wglGetDefaultProcAddress not supported");
  return nullptr;
}
int WINAPI __wglGetLayerPaletteEntries(HDC, int, int, int, DWORD*) {
  return notSupported("wglGetLayerPaletteEntries not supported");
}
BOOL WINAPI __wglRealizeLayerPalette(HDC, int, BOOL) { return notSupported("wglRealizeLayerPalette not supported"); }
int WINAPI __wglSetLayerPaletteEntries(HDC, int, int, int, const DWORD*) {
  return notSupported("wglSetlayerPaletteEntries not supported");
}
BOOL WINAPI __wglSwapLayerBuffers(HDC, UINT) { return notSupported("wglSwapLayerBuffers not supported"); }
}
