// Context handles and their nodes, the process mutex, the per-thread current
// context slot, and creating, deleting and making contexts current.
#include <cstring>

#include "wgl/wgl_records.h"

namespace {

constexpr DWORD kCoreFailure = 0xC0000000;
constexpr DWORD kNotOwned = 0xFFFFFFFF;
constexpr size_t kNtSlotOffset = 0xBF0;

RenderContext __wglDummyContext;

RenderContext** ntSlot() {
  return reinterpret_cast<RenderContext**>(static_cast<char*>(NtCurrentTeb()) + kNtSlotOffset);
}
RenderContext** win95Slot() {
  return reinterpret_cast<RenderContext**>(static_cast<char*>(NtCurrentTeb()) + __wglTlsContextOffset);
}
RenderContext** (*threadSlot)() = ntSlot;

ContextNode* nodeOf(RenderContext* ctx) { return static_cast<ContextNode*>(ctx->imports.contextNode); }

bool hasCurrentContext(RenderContext* slot) { return slot != nullptr && slot != __wglNoContext; }

void setUpThreadIfNeeded() {
  if (__wglThreadContext() == nullptr) __wglThreadAttach(GetCurrentThreadId());
}

void linkNode(ContextNode* node) {
  node->prev = &__wglContextList;
  node->next = __wglContextList.next;
  if (node->next != nullptr) node->next->prev = node;
  __wglContextList.next = node;
}

void unlinkNode(ContextNode* node) {
  node->prev->next = node->next;
  if (node->next != nullptr) node->next->prev = node->prev;
  node->prev = node->next = nullptr;
}

BOOL createGLContext(ContextNode* node) {
  node->modeBlock = static_cast<ModeBlock*>(__wglAlloc(sizeof(ModeBlock)));
  if (node->modeBlock == nullptr) return FALSE;
  __wglModeBlockFromDescriptor(&node->pfd, node->modeBlock);
  __wglImports.contextNode = node;
  node->ctx = __glCreateContext(&__wglImports, node->modeBlock);
  if (node->ctx != nullptr) return TRUE;
  __wglFree(node->modeBlock);
  node->modeBlock = nullptr;
  return FALSE;
}

// The bookkeeping of a context that has lost current: its Drawable's count
// drops and the thread has no context. The Drawable is handed back, not
// destroyed: the caller destroys it once nothing it is about to do needs it.
Drawable* forgetCurrent(ContextNode* node) {
  Drawable* drawable = node->drawable;
  if (drawable != nullptr) --drawable->currentCount;
  node->drawable = nullptr;
  node->current = 0;
  node->hwnd = nullptr;
  node->hdc = nullptr;
  node->ownerThread = kNotOwned;
  __wglSetThreadContext(__wglNoContext);
  return drawable;
}

void destroyIfDone(Drawable* drawable) {
  if (drawable != nullptr && drawable->orphaned && drawable->currentCount == 0) __wglDestroyDrawable(drawable);
}

// Releases the calling thread's context. FALSE (and nothing changed) when the
// context refuses to lose current.
BOOL releaseThreadContext(Drawable** released) {
  *released = nullptr;
  RenderContext* current = __wglThreadContext();
  if (!hasCurrentContext(current)) return TRUE;
  if (!current->procs.loseCurrent(current)) return FALSE;
  *released = forgetCurrent(nodeOf(current));
  return TRUE;
}

}  // namespace

extern "C" {

HANDLE __wglMutex = nullptr;
ContextNode __wglContextList;
RenderContext* __wglNoContext = nullptr;
uint32_t __wglNextHandle = 1;

BOOL __wglCreateMutex() {
  __wglMutex = CreateMutexA(nullptr, FALSE, nullptr);
  return __wglMutex != nullptr;
}

void __wglLock() {
  if (__wglMutex != nullptr) WaitForSingleObject(__wglMutex, INFINITE);
}

void __wglUnlock() {
  if (__wglMutex != nullptr) ReleaseMutex(__wglMutex);
}

void __wglInitLists() {
  __wglContextList = ContextNode{};
  __wglContextList.ownerThread = kNotOwned;
  __wglDummyContext.imports.contextNode = &__wglContextList;
  __wglNoContext = &__wglDummyContext;
}

void __wglSelectThreadSlot(BOOL onWin95, DWORD tlsIndex) {
  __wglTlsContextOffset = onWin95 ? 4 * tlsIndex + 0x88 : 0;
  threadSlot = onWin95 ? win95Slot : ntSlot;
}

RenderContext* __wglThreadContext() { return *threadSlot(); }
void __wglSetThreadContext(RenderContext* ctx) { *threadSlot() = ctx; }

ContextNode* __wglFindContextNode(HGLRC handle) {
  const auto value = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle));
  if (value == 0) return nullptr;
  for (ContextNode* node = __wglContextList.next; node != nullptr; node = node->next) {
    if (node->handle == value) return node;
  }
  return nullptr;
}

HGLRC WINAPI __wglCreateContext(HDC hdc) {
  const int format = __wglGetPixelFormat(hdc);
  setUpThreadIfNeeded();
  if (format == 0) {
    __wglSystemError("wglCreateContex", 9);
    return nullptr;
  }
  auto* node = static_cast<ContextNode*>(__wglAlloc(sizeof(ContextNode)));
  if (node == nullptr) {
    __wglSystemError("wglCreateContext", 5);
    return nullptr;
  }
  if (__wglDescribePixelFormat(hdc, format, sizeof(PIXELFORMATDESCRIPTOR), &node->pfd) == 0) {
    __wglFree(node);
    __wglSystemError("wglCreateContext", 17);
    return nullptr;
  }
  __wglLock();
  node->current = 0;
  node->ownerThread = kNotOwned;
  node->pixelFormat = format;
  node->bound = 0;
  node->resizePending = 1;
  node->handle = __wglNextHandle++;
  if (!createGLContext(node)) {
    __wglFree(node);
    __wglSystemError("wglCreateContext", kCoreFailure);
    __wglUnlock();
    return nullptr;
  }
  linkNode(node);
  const uint32_t handle = node->handle;
  __wglUnlock();
  return reinterpret_cast<HGLRC>(static_cast<uintptr_t>(handle));
}

BOOL WINAPI __wglDeleteContext(HGLRC handle) {
  // The node is looked up and its owner checked under the mutex: another
  // thread may make it current, or delete it, up to the moment this one holds
  // the mutex.
  __wglLock();
  ContextNode* node = __wglFindContextNode(handle);
  if (node == nullptr) {
    __wglUnlock();
    __wglSystemError("wglDeleteContext", 2);
    return FALSE;
  }
  const DWORD self = GetCurrentThreadId();
  if (node->current && node->ownerThread != self) {
    __wglUnlock();
    return FALSE;
  }
  Drawable* released = nullptr;
  if (node->current) {
    // The context is the calling thread's: it is released before it goes, so
    // that neither the live tables nor its Drawable's count outlive it. A
    // context that refuses to lose current (inside glBegin, in feedback) is
    // torn off all the same: it is about to cease to exist.
    RenderContext* ctx = node->ctx;
    if (!ctx->procs.loseCurrent(ctx) && __glCurrentContext == ctx) __glCurrentContext = nullptr;
    released = forgetCurrent(node);
    __glSetNoContextDispatch();
  }
  destroyIfDone(released);
  if (!node->ctx->procs.destroy(node->ctx)) {
    __wglSystemError("wglDeleteContext", kCoreFailure);
    __wglUnlock();
    return FALSE;
  }
  unlinkNode(node);
  __wglUnlock();
  __wglFree(node->modeBlock);
  __wglFree(node);
  return TRUE;
}

BOOL WINAPI __wglMakeCurrent(HDC hdc, HGLRC handle) {
  setUpThreadIfNeeded();
  RenderContext* current = __wglThreadContext();
  ContextNode* node = __wglFindContextNode(handle);

  if (handle == nullptr) {
    // Releasing: the device context plays no part.
    __wglLock();
    Drawable* released = nullptr;
    if (!releaseThreadContext(&released)) {
      __wglUnlock();
      return FALSE;
    }
    __glSetNoContextDispatch();
    destroyIfDone(released);
    __wglUnlock();
    return TRUE;
  }
  if (node != nullptr && node->hdc == hdc && node->ctx == current) return TRUE;

  HWND hwnd = nullptr;
  HGDIOBJ bitmap = nullptr;
  const DWORD type = GetObjectType(hdc);
  if (type == OBJ_DC) {
    hwnd = WindowFromDC(hdc);
  } else if (type == OBJ_MEMDC) {
    bitmap = GetCurrentObject(hdc, OBJ_BITMAP);
  } else {
    return FALSE;
  }
  if (node == nullptr) {
    __wglSystemError("wglMakeCurrent", 2);
    return FALSE;
  }
  if (hwnd == nullptr && bitmap == nullptr) {
    __wglSystemError("wglMakeCurrent", 1);
    return FALSE;
  }
  // From here on the node, its owner and the Drawable are read under the
  // mutex: another thread may make the context current, delete it or end the
  // Drawable up to the moment this one holds the mutex.
  __wglLock();
  node = __wglFindContextNode(handle);
  if (node == nullptr) {
    __wglUnlock();
    __wglSystemError("wglMakeCurrent", 2);
    return FALSE;
  }
  if (node->current && node->ownerThread != GetCurrentThreadId()) {
    __wglUnlock();
    __wglSystemError("wglMakeCurrent", 25);
    return FALSE;
  }
  // Nothing is changed before every check has passed: a failed call leaves
  // the Drawable, its back end and the current context as they were.
  Drawable* drawable = __wglFindDrawable(hdc, hwnd);
  if (drawable == nullptr || drawable->pixelFormat != node->pixelFormat) {
    __wglUnlock();
    __wglSystemError("wglMakeCurrent", 26);
    return FALSE;
  }
  const BackEnd& backEnd = __wglBackEnds[hwnd != nullptr ? 1 : 0];
  BackEndView view{};
  if (backEnd.probe == nullptr || !backEnd.probe(drawable, node->modeBlock, &view)) {
    __wglUnlock();
    __wglSystemError("wglMakeCurrent", 1);
    return FALSE;
  }
  Drawable* released = nullptr;
  if (!releaseThreadContext(&released)) {
    __wglUnlock();
    return FALSE;
  }
  *drawable->buffers.modes = *node->modeBlock;
  __wglInstallDrawableProcs(drawable);
  backEnd.install(drawable, &view);

  // The new Drawable's count rises before the released one is looked at, so a
  // context switch on one device context never frees the Drawable it binds.
  ++drawable->currentCount;
  node->drawable = drawable;
  if (!node->ctx->procs.makeCurrent(node->ctx)) {
    --drawable->currentCount;
    node->drawable = nullptr;
    if (__glCurrentContext == node->ctx) __glCurrentContext = nullptr;
    __glSetNoContextDispatch();
    destroyIfDone(released);
    __wglUnlock();
    return FALSE;
  }
  __wglSetThreadContext(node->ctx);
  node->current = 1;
  node->ownerThread = GetCurrentThreadId();
  node->hwnd = hwnd;
  node->hdc = hdc;
  node->bound = 1;
  destroyIfDone(released);
  __wglUnlock();

  if (node->resizePending) __wglResizeDrawable(node);
  return TRUE;
}

HGLRC WINAPI __wglGetCurrentContext() {
  RenderContext* slot = __wglThreadContext();
  if (slot == nullptr) return nullptr;
  return reinterpret_cast<HGLRC>(static_cast<uintptr_t>(nodeOf(slot)->handle));
}

HDC WINAPI __wglGetCurrentDC() {
  RenderContext* slot = __wglThreadContext();
  if (slot == nullptr) return nullptr;
  return nodeOf(slot)->hdc;
}
}
