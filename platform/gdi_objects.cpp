// Memory device contexts and DIB sections. Section pixels end exactly where a
// page that may not be touched begins, so a write past the last row faults at
// once instead of corrupting a neighbour.
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include "platform/gdi_internal.h"

namespace {

constexpr int kDibSectionBytes = sizeof(DIBSECTION);

BitmapObject* bitmapOf(HGDIOBJ handle) { return __platformFind<BitmapObject>(handle, ObjectKind::Bitmap); }
DeviceContextObject* memoryDCOf(HDC handle) {
  return __platformFind<DeviceContextObject>(handle, ObjectKind::MemoryDC);
}
bool isDeviceContext(HDC handle) {
  PlatformObject* object = __platformFindObject(reinterpret_cast<uintptr_t>(handle));
  return object != nullptr && (object->kind == ObjectKind::DisplayDC || object->kind == ObjectKind::MemoryDC);
}

// Checks the header before sizes are computed from it. The limits keep that arithmetic within 32
// bits: the largest section, 16384 x 16384 at 32 bits, has a pitch of 65536 and takes 1 GiB. They
// also rule out a height that could not be negated.
bool validSectionHeader(const BITMAPINFOHEADER& h) {
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 || h.biPlanes != 1) return false;
  if (h.biWidth > 16384 || h.biHeight > 16384 || h.biHeight < -16384) return false;
  switch (h.biBitCount) {
    case 1:
    case 4:
    case 8:
    case 24: return h.biCompression == BI_RGB;
    case 16:
    case 32: return h.biCompression == BI_RGB || h.biCompression == BI_BITFIELDS;
    default: return false;
  }
}

void defaultBitfields(BitmapObject* b, const BITMAPINFO* info) {
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biCompression == BI_BITFIELDS) {
    DWORD masks[3];
    // The masks follow the header, at byte 40 for a plain BITMAPINFOHEADER. Copying them as bytes
    // puts no demand on their alignment.
    std::memcpy(masks, reinterpret_cast<const char*>(info) + h.biSize, sizeof(masks));
    for (int i = 0; i < 3; ++i) b->bitfields[i] = masks[i];
  } else if (h.biBitCount == 16) {
    b->bitfields[0] = 0x7C00, b->bitfields[1] = 0x3E0, b->bitfields[2] = 0x1F;
  } else if (h.biBitCount == 32) {
    b->bitfields[0] = 0xFF0000, b->bitfields[1] = 0xFF00, b->bitfields[2] = 0xFF;
  }
}

void freeBitmap(BitmapObject* b) {
  // Unmaps from the start of the mapping, not from bmBits, which usually lies further in.
  if (b->mapping != nullptr) munmap(b->mapping, b->mappingBytes);
  delete b;
}

}  // namespace

HBITMAP __platformStockBitmap() {
  // The 1 x 1 monochrome bitmap every new memory device context holds.
  static HBITMAP stock = [] {
    // Made once and shared by the memory contexts. It is left out of the live object count, so
    // leak checks do not see it.
    auto* b = new BitmapObject;
    b->kind = ObjectKind::Bitmap;
    b->stock = true;
    b->bitmap = BITMAP{0, 1, 1, 2, 1, 1, nullptr};
    return reinterpret_cast<HBITMAP>(__platformAddObject(b));
  }();
  return stock;
}

extern "C" {

HDC WINAPI CreateCompatibleDC(HDC hdc) {
  // A null hdc is allowed; a handle that is given must name a device context, though nothing is
  // copied from it.
  if (__platformFails(kCall_CreateCompatibleDC) || (hdc != nullptr && !isDeviceContext(hdc))) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  auto* dc = new DeviceContextObject;
  dc->kind = ObjectKind::MemoryDC;
  dc->selected = __platformStockBitmap();
  __platformGdiCreated();
  return reinterpret_cast<HDC>(__platformAddObject(dc));
}

BOOL WINAPI DeleteDC(HDC hdc) {
  if (__platformFails(kCall_DeleteDC) || !isDeviceContext(hdc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The observer hears of it while the handle is still valid.
  __platformNotifyDeviceContext(hdc, PLATFORM_DC_DELETED);
  // Taken only after the observer has returned, so this function does not hold the lock while
  // foreign code runs.
  std::lock_guard<std::recursive_mutex> guard(__platformGdiLock());
  auto* dc = static_cast<DeviceContextObject*>(__platformRemoveObject(reinterpret_cast<uintptr_t>(hdc)));
  // Another thread may have deleted the context since the check above; only the one that removes
  // the handle goes on to free the record.
  if (dc == nullptr) return FALSE;
  // Frees the bitmap for selection elsewhere or for DeleteObject; it is not deleted along with the
  // context.
  if (BitmapObject* b = bitmapOf(dc->selected); b != nullptr && !b->stock) b->selectedInto = nullptr;
  delete dc;
  __platformGdiDeleted();
  return TRUE;
}

HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                                DWORD offset) {
  // Cleared before the checks, so a failed call leaves null here rather than an old pointer.
  if (bits != nullptr) *bits = nullptr;
  if (__platformFails(kCall_CreateDIBSection) || info == nullptr || !validSectionHeader(info->bmiHeader) ||
      (hdc != nullptr && !isDeviceContext(hdc)) || section != nullptr || offset != 0 ||
      (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const BITMAPINFOHEADER& h = info->bmiHeader;
  const LONG rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  // Rows are padded to four bytes: 3 pixels at 24 bits are 72 bits, (72 + 31) / 32 is 3, and the
  // pitch is 12 bytes.
  const LONG pitch = ((h.biBitCount * h.biWidth + 31) / 32) * 4;
  const size_t imageBytes = static_cast<size_t>(pitch) * static_cast<size_t>(rows);
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  // With 4096-byte pages, a 10 x 10 image at 32 bits needs 400 bytes: pixelPages is 4096, the
  // mapping is 8192 with the guard page, and the pixels start 3696 bytes in.
  const size_t pixelPages = (imageBytes + page - 1) / page * page;
  const size_t mappingBytes = pixelPages + page;
  void* mapping = mmap(nullptr, mappingBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  unsigned char* base = static_cast<unsigned char*>(mapping);
  mprotect(base + pixelPages, page, PROT_NONE);

  auto* b = new BitmapObject;
  b->kind = ObjectKind::Bitmap;
  b->dibSection = true;
  b->mapping = mapping;
  b->mappingBytes = mappingBytes;
  // Moves the unused bytes in front of the image so that its last byte touches the guard page. The
  // start is not page-aligned but stays a multiple of four, as imageBytes is one.
  void* pixels = base + (pixelPages - imageBytes);
  // The height here is positive, while the header copied below keeps the sign of biHeight and so
  // still tells a top-down image from a bottom-up one.
  b->bitmap = BITMAP{0, h.biWidth, rows, pitch, 1, h.biBitCount, pixels};
  b->header = h;
  // The copy holds just the basic header, so a larger size given by the caller must not survive in
  // it.
  b->header.biSize = sizeof(BITMAPINFOHEADER);
  b->header.biSizeImage = static_cast<DWORD>(imageBytes);
  defaultBitfields(b, info);
  __platformGdiCreated();
  if (bits != nullptr) *bits = pixels;
  return reinterpret_cast<HBITMAP>(__platformAddObject(b));
}

HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ object) {
  if (__platformFails(kCall_SelectObject)) return nullptr;
  HBITMAP previous = nullptr;
  {
    std::lock_guard<std::recursive_mutex> guard(__platformGdiLock());
    DeviceContextObject* dc = memoryDCOf(hdc);
    BitmapObject* b = bitmapOf(object);
    // The stock bitmap is exempt because many contexts hold it at once. Selecting a bitmap again
    // into the context that already has it also passes.
    if (dc == nullptr || b == nullptr || (!b->stock && b->selectedInto != nullptr && b->selectedInto != hdc)) {
      // A bitmap is selected into one device context at a time.
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    previous = dc->selected;
    // Nothing changes, so the observer is not told.
    if (previous == object) return previous;
    // Both ends of the link change together under the lock: the old bitmap forgets the context,
    // and the new one records it, which DeleteObject relies on.
    if (BitmapObject* old = bitmapOf(previous); old != nullptr && !old->stock) old->selectedInto = nullptr;
    if (!b->stock) b->selectedInto = hdc;
    dc->selected = static_cast<HBITMAP>(object);
  }
  // Sent after the inner scope has released its lock and once the new bitmap is in place, so an
  // observer that asks for the current object gets the new one.
  __platformNotifyDeviceContext(hdc, PLATFORM_DC_BITMAP_CHANGED);
  return previous;
}

BOOL WINAPI DeleteObject(HGDIOBJ object) {
  if (__platformFails(kCall_DeleteObject)) return FALSE;
  std::lock_guard<std::recursive_mutex> guard(__platformGdiLock());
  BitmapObject* b = bitmapOf(object);
  if (b == nullptr || b->selectedInto != nullptr) {
    // A bitmap still selected into a device context is not deleted: the
    // context may still draw into it.
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Reports success but keeps the bitmap, since memory contexts still refer to it.
  if (b->stock) return TRUE;
  // The handle goes first, so that no later lookup can find a record already freed.
  __platformRemoveObject(reinterpret_cast<uintptr_t>(object));
  freeBitmap(b);
  __platformGdiDeleted();
  return TRUE;
}

int WINAPI GetObjectA(HGDIOBJ object, int bytes, LPVOID buffer) {
  std::lock_guard<std::recursive_mutex> guard(__platformGdiLock());
  BitmapObject* b = bitmapOf(object);
  if (__platformFails(kCall_GetObjectA) || b == nullptr || bytes < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // On 32-bit x86 a DIBSECTION is 84 bytes and a BITMAP 24. For a section, a buffer of 84 or more
  // gets the full record, 24 to 83 only the BITMAP part, and less fails. A null buffer asks for
  // the full size.
  const int full = b->dibSection ? kDibSectionBytes : static_cast<int>(sizeof(BITMAP));
  if (buffer == nullptr) return full;
  if (b->dibSection && bytes >= kDibSectionBytes) {
    // dshSection and dsOffset stay zero, as CreateDIBSection accepts no file mapping.
    DIBSECTION ds{};
    ds.dsBm = b->bitmap;
    ds.dsBmih = b->header;
    for (int i = 0; i < 3; ++i) ds.dsBitfields[i] = b->bitfields[i];
    std::memcpy(buffer, &ds, sizeof(ds));
    return kDibSectionBytes;
  }
  if (bytes >= static_cast<int>(sizeof(BITMAP))) {
    std::memcpy(buffer, &b->bitmap, sizeof(BITMAP));
    return sizeof(BITMAP);
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return 0;
}

DWORD WINAPI GetObjectType(HGDIOBJ object) {
  PlatformObject* o = __platformFindObject(reinterpret_cast<uintptr_t>(object));
  if (__platformFails(kCall_GetObjectType) || o == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  switch (o->kind) {
    case ObjectKind::DisplayDC: return OBJ_DC;
    case ObjectKind::MemoryDC: return OBJ_MEMDC;
    case ObjectKind::Bitmap: return OBJ_BITMAP;
    // Files share the handle table, so a handle can be found and still not be a GDI object.
    default: SetLastError(ERROR_INVALID_HANDLE); return 0;
  }
}

HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type) {
  std::lock_guard<std::recursive_mutex> guard(__platformGdiLock());
  if (__platformFails(kCall_GetCurrentObject) || !isDeviceContext(hdc) || type != OBJ_BITMAP) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  DeviceContextObject* dc = memoryDCOf(hdc);
  // A display context has no bitmap of its own and answers with the stock one.
  return dc != nullptr ? static_cast<HGDIOBJ>(dc->selected) : static_cast<HGDIOBJ>(__platformStockBitmap());
}
}
