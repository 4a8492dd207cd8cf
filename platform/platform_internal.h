// What the parts of the platform library share: fault injection, the handle
// table and the records behind handles.
#pragma once
#include <cstdint>
#include <mutex>

#include "windows.h"
#include "vevuror_platform.h"

enum PlatformCallId : int {
#define PLATFORM_CALL(name) kCall_##name,
#include "platform/platform_calls.def"
#undef PLATFORM_CALL
  kPlatformCallCount
};

// Counts the call and tells whether it is to fail now.
bool __platformFails(PlatformCallId call);

// Kinds of objects behind handles.
enum class ObjectKind : uint8_t { Mutex, Thread, File, Module, DisplayDC, MemoryDC, Bitmap };

struct PlatformObject {
  ObjectKind kind;
  virtual ~PlatformObject() = default;
};

// Handles are never reused: each new object gets the next value.
uintptr_t __platformAddObject(PlatformObject* object);
// The object of a handle when it is of one of the kinds, else null. The table
// lock is held only during the look-up.
PlatformObject* __platformFindObject(uintptr_t handle);
PlatformObject* __platformRemoveObject(uintptr_t handle);

template <typename T>
T* __platformFind(const void* handle, ObjectKind kind) {
  PlatformObject* object = __platformFindObject(reinterpret_cast<uintptr_t>(handle));
  return object != nullptr && object->kind == kind ? static_cast<T*>(object) : nullptr;
}

// The lock GDI and module state is changed under.
std::recursive_mutex& __platformGdiLock();

// The modules attached as the loaded library, for thread attach and detach.
void __platformNotifyThread(DWORD reason);
// The thread block's platform id decides where TLS slots live in it.
DWORD __platformId();
