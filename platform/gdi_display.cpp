// The simulated display: its device context, capabilities and the DCI
// provider with its primary surface.
#include <strings.h>

#include <cstdio>
#include <cstdlib>

#include <atomic>

#include "platform/gdi_internal.h"

namespace {

// The machine the platform simulates can be given a display mode before any
// library loads, as a user would set the display's colour depth:
// VEVUROR_DISPLAY="bits" or "bits:redmask:greenmask:bluemask" (hexadecimal).
DisplaySettings displayFromEnvironment() {
  // Starts from the DisplaySettings defaults, 1024 x 768 at 32 bits, which stand when the variable
  // is unset, does not parse or names another depth.
  DisplaySettings d;
  const char* value = std::getenv("VEVUROR_DISPLAY");
  if (value == nullptr) return d;
  int bits = 0;
  unsigned r = 0, g = 0, b = 0;
  const int fields = std::sscanf(value, "%d:%x:%x:%x", &bits, &r, &g, &b);
  if (fields < 1 || (bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)) return d;
  d.bitsPerPixel = bits;
  // Masks count only when all three are given: "16:f800" parses two fields and gets the same 5-5-5
  // masks as plain "16". Depths 24 and 32 keep the default masks.
  if (fields == 4) {
    d.masks[0] = r, d.masks[1] = g, d.masks[2] = b;
  } else if (bits == 16) {
    d.masks[0] = 0x7C00, d.masks[1] = 0x03E0, d.masks[2] = 0x001F;
  } else if (bits <= 8) {
    d.masks[0] = d.masks[1] = d.masks[2] = 0;
  }
  return d;
}

// Read from the environment once, during static initialization; afterwards it is read and changed
// under the GDI lock.
DisplaySettings display = displayFromEnvironment();
DCISURFACEINFO primarySurface;
std::atomic<size_t> liveGdiObjects{0};
std::atomic<PlatformDcObserver> observer{nullptr};

}  // namespace

DisplaySettings __platformDisplay() {
  // The copy is made under the lock, so size, depth and masks come from the same
  // PlatformSetDisplay call.
  std::lock_guard<std::recursive_mutex> guard(__platformGdiLock());
  return display;
}

void __platformGdiCreated() { liveGdiObjects.fetch_add(1); }
void __platformGdiDeleted() { liveGdiObjects.fetch_sub(1); }

void __platformNotifyDeviceContext(HDC hdc, int event) {
  // Loaded once, so the pointer tested is the pointer called even if another thread replaces the
  // observer in between.
  PlatformDcObserver watch = observer.load();
  if (watch != nullptr) watch(hdc, event);
}

extern "C" {

void PlatformSetDisplay(int width, int height, int bitsPerPixel, DWORD redMask, DWORD greenMask, DWORD blueMask) {
  std::lock_guard<std::recursive_mutex> guard(__platformGdiLock());
  display.width = width;
  display.height = height;
  display.bitsPerPixel = bitsPerPixel;
  display.masks[0] = redMask;
  display.masks[1] = greenMask;
  display.masks[2] = blueMask;
}

size_t PlatformLiveGdiObjects(void) { return liveGdiObjects.load(); }

void PlatformObserveDeviceContexts(PlatformDcObserver watch) { observer.store(watch); }

HDC WINAPI CreateDCA(LPCSTR driver, LPCSTR, LPCSTR, const void*) {
  // The fault check stands first so that the call is counted even when its arguments are refused.
  if (__platformFails(kCall_CreateDCA) || driver == nullptr || strcasecmp(driver, "DISPLAY") != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* dc = new DeviceContextObject;
  dc->kind = ObjectKind::DisplayDC;
  __platformGdiCreated();
  return reinterpret_cast<HDC>(__platformAddObject(dc));
}

int WINAPI GetDeviceCaps(HDC hdc, int index) {
  PlatformObject* object = __platformFindObject(reinterpret_cast<uintptr_t>(hdc));
  // A memory context is accepted too and answers with the display's values, not those of its
  // selected bitmap.
  if (__platformFails(kCall_GetDeviceCaps) || object == nullptr ||
      (object->kind != ObjectKind::DisplayDC && object->kind != ObjectKind::MemoryDC)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  const DisplaySettings d = __platformDisplay();
  switch (index) {
    case HORZRES: return d.width;
    case VERTRES: return d.height;
    case BITSPIXEL: return d.bitsPerPixel;
    case PLANES: return 1;
    default: return 0;
  }
}

HWND WINAPI WindowFromDC(HDC) { return nullptr; }

HDC WINAPI DCIOpenProvider(void) {
  if (__platformFails(kCall_DCIOpenProvider)) return nullptr;
  auto* dc = new DeviceContextObject;
  dc->kind = ObjectKind::DisplayDC;
  __platformGdiCreated();
  return reinterpret_cast<HDC>(__platformAddObject(dc));
}

int WINAPI DCICreatePrimary(HDC provider, LPDCISURFACEINFO* surface) {
  // A context from CreateDCA serves as provider as well, since both calls make a DisplayDC.
  auto* dc = __platformFind<DeviceContextObject>(provider, ObjectKind::DisplayDC);
  if (__platformFails(kCall_DCICreatePrimary) || dc == nullptr || surface == nullptr) return DCI_FAIL_GENERIC;
  const DisplaySettings d = __platformDisplay();
  std::lock_guard<std::recursive_mutex> guard(__platformGdiLock());
  // The one static record is cleared and refilled on each call, so a pointer handed out earlier
  // shows the new values too.
  primarySurface = DCISURFACEINFO{};
  primarySurface.dwSize = sizeof(DCISURFACEINFO);
  primarySurface.dwCompression = d.bitsPerPixel == 16 || d.bitsPerPixel == 32 ? BI_BITFIELDS : BI_RGB;
  for (int i = 0; i < 3; ++i) primarySurface.dwMask[i] = d.masks[i];
  primarySurface.dwWidth = static_cast<DWORD>(d.width);
  primarySurface.dwHeight = static_cast<DWORD>(d.height);
  // Bytes per row, rounded up to a multiple of four: 1023 pixels at 24 bits are 24552 bits or 3069
  // bytes, and (24552 + 31) / 32 * 4 gives 3072.
  primarySurface.lStride = ((d.bitsPerPixel * d.width + 31) / 32) * 4;
  primarySurface.dwBitCount = static_cast<DWORD>(d.bitsPerPixel);
  *surface = &primarySurface;
  return DCI_OK;
}
}
