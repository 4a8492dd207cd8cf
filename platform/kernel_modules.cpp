// Modules: the loaded library (attached by its loader, told of threads) and
// the modules LoadLibraryA finds by name in a table. The file system is never
// searched.
#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/platform_internal.h"

namespace {

// Keeps module records behind handles in two groups: modules attached with an entry procedure, and
// named export tables. PlatformAttachModule lists a handle once its entry accepts process attach,
// __platformNotifyThread then passes thread events to it, and PlatformDetachModule undoes this.
// PlatformRegisterModule fills the table that LoadLibraryA searches, and the handle found there
// serves GetProcAddress, GetModuleFileNameA and FreeLibrary. Both lists live in one shared state
// that is read and changed under the GDI lock.
struct ModuleObject : PlatformObject {
  std::string fileName;
  std::vector<PlatformExport> exports;
  DLLENTRYPROC entry = nullptr;  // attached library only
  // Starts at 1 for an attached module and at 0 for a registered one, which counts its
  // LoadLibraryA calls less its FreeLibrary calls.
  int references = 0;
  // Set for registered modules only, so that LoadLibraryA can return it from the record; an
  // attached module's handle is kept in the attached list instead.
  uintptr_t handle = 0;
};

struct ModuleState {
  std::vector<ModuleObject*> registered;  // LoadLibraryA's table
  std::vector<uintptr_t> attached;        // told of threads, in attach order
};

// Allocated once and not destroyed, so the lists stay usable while other static objects are being
// torn down.
ModuleState& modules() {
  static ModuleState* state = new ModuleState;
  return *state;
}

// Both separators count: "C:\dir/a.dll" gives "a.dll", and a path that ends in a separator gives
// an empty string.
const char* baseName(const char* path) {
  const char* base = path;
  for (const char* p = path; *p != '\0'; ++p) {
    if (*p == '\\' || *p == '/') base = p + 1;
  }
  return base;
}

}  // namespace

void __platformNotifyThread(DWORD reason) {
  std::vector<std::pair<uintptr_t, DLLENTRYPROC>> entries;
  {
    // The entries are copied under the lock and called afterwards, so an entry procedure that
    // attaches or detaches a module cannot invalidate this loop.
    std::lock_guard<std::recursive_mutex> guard(__platformGdiLock());
    for (uintptr_t handle : modules().attached) {
      auto* module = __platformFind<ModuleObject>(reinterpret_cast<void*>(handle), ObjectKind::Module);
      if (module != nullptr) entries.emplace_back(handle, module->entry);
    }
  }
  for (auto& [handle, entry] : entries) entry(reinterpret_cast<HINSTANCE>(handle), reason, nullptr);
}

extern "C" {

BOOL PlatformAttachModule(LPCSTR fileName, DLLENTRYPROC entry, HINSTANCE* instance) {
  auto* module = new ModuleObject;
  module->kind = ObjectKind::Module;
  module->fileName = fileName != nullptr ? fileName : "";
  module->entry = entry;
  module->references = 1;
  const uintptr_t handle = __platformAddObject(module);
  if (instance != nullptr) *instance = reinterpret_cast<HINSTANCE>(handle);
  // The instance is stored before this call, so the entry procedure can already use it. The handle
  // is listed only after success, so thread events do not reach a module that has not finished
  // process attach.
  const BOOL attached = entry(reinterpret_cast<HINSTANCE>(handle), DLL_PROCESS_ATTACH, nullptr);
  if (!attached) {
    __platformRemoveObject(handle);
    delete module;
    if (instance != nullptr) *instance = nullptr;
    return FALSE;
  }
  std::lock_guard<std::recursive_mutex> guard(__platformGdiLock());
  modules().attached.push_back(handle);
  return TRUE;
}

void PlatformDetachModule(HINSTANCE instance) {
  const auto handle = reinterpret_cast<uintptr_t>(instance);
  auto* module = __platformFind<ModuleObject>(instance, ObjectKind::Module);
  // Registered modules have no entry procedure and are left alone.
  if (module == nullptr || module->entry == nullptr) return;
  {
    std::lock_guard<std::recursive_mutex> guard(__platformGdiLock());
    auto& attached = modules().attached;
    for (auto it = attached.begin(); it != attached.end(); ++it) {
      if (*it == handle) {
        attached.erase(it);
        break;
      }
    }
  }
  // Runs after the handle has left the list but while it still resolves, so the entry procedure
  // can look up its own module.
  module->entry(instance, DLL_PROCESS_DETACH, nullptr);
  __platformRemoveObject(handle);
  delete module;
}

void PlatformRegisterModule(LPCSTR name, const PlatformExport* exports, int count) {
  auto* module = new ModuleObject;
  module->kind = ObjectKind::Module;
  module->fileName = name != nullptr ? name : "";
  for (int i = 0; i < count; ++i) module->exports.push_back(exports[i]);
  module->handle = __platformAddObject(module);
  std::lock_guard<std::recursive_mutex> guard(__platformGdiLock());
  modules().registered.push_back(module);
}

HMODULE WINAPI LoadLibraryA(LPCSTR name) {
  if (__platformFails(kCall_LoadLibraryA) || name == nullptr) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  std::lock_guard<std::recursive_mutex> guard(__platformGdiLock());
  for (ModuleObject* module : modules().registered) {
    // Directories and case are ignored, so "C:\x\FOO.DLL" finds "foo.dll". No extension is added,
    // and the first registered match wins.
    if (strcasecmp(baseName(module->fileName.c_str()), baseName(name)) == 0) {
      ++module->references;
      return reinterpret_cast<HMODULE>(module->handle);
    }
  }
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

FARPROC WINAPI GetProcAddress(HMODULE handle, LPCSTR name) {
  auto* module = __platformFind<ModuleObject>(handle, ObjectKind::Module);
  if (__platformFails(kCall_GetProcAddress) || module == nullptr || name == nullptr) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  for (const PlatformExport& e : module->exports) {
    if (std::strcmp(e.name, name) == 0) return e.procedure;
  }
  SetLastError(ERROR_PROC_NOT_FOUND);
  return nullptr;
}

BOOL WINAPI FreeLibrary(HMODULE handle) {
  auto* module = __platformFind<ModuleObject>(handle, ObjectKind::Module);
  if (__platformFails(kCall_FreeLibrary) || module == nullptr || module->references == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::recursive_mutex> guard(__platformGdiLock());
  // Reaching 0 does not remove the record: the handle stays valid and a later LoadLibraryA returns
  // the same one.
  --module->references;
  return TRUE;
}

DWORD WINAPI GetModuleFileNameA(HMODULE handle, LPSTR name, DWORD size) {
  auto* module = __platformFind<ModuleObject>(handle, ObjectKind::Module);
  if (__platformFails(kCall_GetModuleFileNameA) || module == nullptr || name == nullptr || size == 0) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  const size_t length = module->fileName.size();
  // A long name is cut to leave room for the terminator: 11 characters into a size of 8 copies 7,
  // and 7 is returned without an error being set.
  const size_t copied = length < size ? length : size - 1;
  std::memcpy(name, module->fileName.data(), copied);
  name[copied] = '\0';
  return static_cast<DWORD>(copied);
}
}
