// The loader's part, in the shared library only: at load the library is
// attached to the platform, which calls its entry with process attach (and,
// from then on, thread attach and detach); at unload with process detach.
#include "wgl/wgl_records.h"

namespace {

HINSTANCE instance = nullptr;

__attribute__((constructor)) void attachAtLoad() {
  PlatformAttachModule("C:\\WINDOWS\\SYSTEM\\VEVUROR.DLL", DllMain, &instance);
}

__attribute__((destructor)) void detachAtUnload() {
  if (instance != nullptr) PlatformDetachModule(instance);
  instance = nullptr;
}

}  // namespace
