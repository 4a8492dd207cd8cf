// The back end of memory device contexts: the GL draws straight into the bits
// of the DIB section selected into the device context. Also the process-wide
// DCI state, from which the display's channel masks are read.
#include <cstring>

#include "wgl/wgl_records.h"

namespace {

// Bytes per pixel by colour bits; 0 where the GL has no pixel layout.
int32_t elementSizeOf(int32_t colorBits) {
  switch (colorBits) {
    case 8: return 1;
    case 16: return 2;
    case 24: return 3;
    case 32: return 4;
    default: return 0;
  }
}

void dibDestroy(Drawable*) {}
int dibSyncPalette(Drawable*) { return TRUE; }
int dibSwapBuffers(Drawable*) { return TRUE; }
void dibUpdateBuffer(SharedBuffer*, DrawableBuffers*) {}

void describeColor(SharedBuffer& shared, const ModeBlock* modes, int32_t elementSize) {
  shared.bits = modes->colorBits;
  shared.elementSize = elementSize;
  shared.update = dibUpdateBuffer;
  shared.lock = nullptr;
  shared.unlock = nullptr;
}

}  // namespace

extern "C" {

HDC __wglDCIProvider = nullptr;
DCISURFACEINFO* __wglDCIPrimary = nullptr;

const BackEnd __wglBackEnds[2] = {
    {__wglDIBProbe, __wglDIBInitDrawable},
    // Windows are drawn through the display's primary surface, which this
    // platform does not offer: a pair with a window has no back end.
    {nullptr, nullptr},
};

BOOL __wglDIBProbe(Drawable* drawable, const ModeBlock* modes, BackEndView* view) {
  HGDIOBJ bitmap = GetCurrentObject(drawable->hdc, OBJ_BITMAP);
  if (bitmap == nullptr) {
    __wglLogError("__wglDIBInitDrawable: GetCurrentObject(OBJ_BITMAP) failed.");
    return FALSE;
  }
  DIBSECTION section{};
  const int got = GetObjectA(bitmap, sizeof(DIBSECTION), &section);
  if (got == 0) {
    __wglLogError("__wglDIBInitDrawable: GetObject(DIBSECTION) failed.");
    return FALSE;
  }
  // The GL writes rows of the pixel format's depth into these bits: anything
  // but a DIB section of exactly that depth would be written past or misread.
  if (got != static_cast<int>(sizeof(DIBSECTION)) || section.dsBm.bmBits == nullptr) {
    __wglLogError("__wglDIBInitDrawable: the selected bitmap is not a DIB section.");
    return FALSE;
  }
  const int32_t elementSize = elementSizeOf(modes->colorBits);
  if (elementSize == 0) {
    __wglLogErrorf("__wglDIBInitDrawable: no pixel layout for %d colour bits.", static_cast<int>(modes->colorBits));
    return FALSE;
  }
  if (section.dsBm.bmBitsPixel != modes->colorBits) {
    __wglLogErrorf("__wglDIBInitDrawable: the DIB section has %d bits per pixel, the pixel format %d.",
                   static_cast<int>(section.dsBm.bmBitsPixel), static_cast<int>(modes->colorBits));
    return FALSE;
  }
  if (section.dsBm.bmWidth <= 0 || section.dsBm.bmHeight <= 0 ||
      section.dsBm.bmWidthBytes < section.dsBm.bmWidth * elementSize) {
    __wglLogError("__wglDIBInitDrawable: the DIB section's rows are too short.");
    return FALSE;
  }
  view->width = section.dsBm.bmWidth;
  view->height = section.dsBm.bmHeight;
  view->bits = section.dsBm.bmBits;
  view->pitch = section.dsBm.bmWidthBytes;
  view->topDown = section.dsBmih.biHeight < 0 ? 1 : 0;
  view->elementSize = elementSize;
  return TRUE;
}

void __wglDIBInitDrawable(Drawable* drawable, const BackEndView* view) {
  drawable->destroy = dibDestroy;
  drawable->refresh = dibSyncPalette;
  drawable->swap = dibSwapBuffers;
  DrawableBuffers& b = drawable->buffers;
  describeColor(b.front, b.modes, view->elementSize);
  describeColor(b.back, b.modes, view->elementSize);
  b.ownershipMask.bits = 1;
  b.ownershipMask.elementSize = 1;
  b.ownershipMask.update = nullptr;
  b.ownershipMask.lock = nullptr;
  b.ownershipMask.unlock = nullptr;
  drawable->width = view->width;
  drawable->height = view->height;
  b.front.width = view->width;
  b.front.height = view->height;
  b.front.base = view->bits;
  b.front.bytesPerRow = view->pitch;
  b.topDown = view->topDown;
  b.visibleRectCount = 0;
}

void initDCIMan() {
  if (__wglDCIProvider == nullptr) {
    __wglDCIProvider = DCIOpenProvider();
    if (__wglDCIProvider == nullptr) __wglLogError("initDCIMan: DCIOpenProvider failed");
  }
  if (__wglDCIProvider != nullptr && __wglDCIPrimary == nullptr) {
    if (DCICreatePrimary(__wglDCIProvider, &__wglDCIPrimary) != DCI_OK) {
      __wglDCIPrimary = nullptr;
      __wglLogError("initDCIMan: DCICreatePrimary failed");
    }
  }
}

void __wglGetDisplayMasks(DWORD* red, DWORD* green, DWORD* blue) {
  initDCIMan();
  // Without a primary surface the display's depth stands for its bit count and
  // the masks are unknown, so the defaults of that depth apply.
  DWORD bitCount = 0;
  DWORD masks[3] = {0, 0, 0};
  if (__wglDCIPrimary != nullptr) {
    bitCount = __wglDCIPrimary->dwBitCount;
    std::memcpy(masks, __wglDCIPrimary->dwMask, sizeof masks);
  } else if (HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr); display != nullptr) {
    bitCount = static_cast<DWORD>(GetDeviceCaps(display, BITSPIXEL));
    DeleteDC(display);
  }
  const bool anyZero = masks[0] == 0 || masks[1] == 0 || masks[2] == 0;
  if (bitCount == 16) {
    if (anyZero) masks[0] = 0x7C00, masks[1] = 0x3E0, masks[2] = 0x1F;
  } else if (bitCount == 32) {
    if (anyZero) masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
  } else {
    masks[0] = masks[1] = masks[2] = 0;
  }
  *red = masks[0];
  *green = masks[1];
  *blue = masks[2];
}
}
