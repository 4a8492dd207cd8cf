// The pixel-format table, the list of the formats offered on this display, the
// four pixel-format operations and the framebuffer description of a format.
#include <cstring>

#include "wgl/wgl_records.h"

namespace {

// Builds the list of pixel formats this display can offer and answers the choose, describe, get
// and set calls from it. A constant table is copied into a writable one, each row is adjusted to
// the display, and pointers to the rows that remain form the list. Callers see positions in that
// list counted from 1, with 0 for failure or no format, so the list must be built before the calls
// are used, and rebuilding it on another display can change what a number means. The chosen number
// is kept in the Drawable of the device context and window.
constexpr DWORD kSingle = PFD_DRAW_TO_WINDOW | PFD_DRAW_TO_BITMAP | PFD_SUPPORT_GDI | PFD_SUPPORT_OPENGL |
                          PFD_GENERIC_FORMAT;  // 0x7C
constexpr DWORD kDouble = PFD_DOUBLEBUFFER | PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_GENERIC_FORMAT;  // 0x65
// A request with a flag outside this set is refused outright.
constexpr DWORD kChooseFlags = 0xC00007FF;
// Of the requested flags, these must all be present in a format; others are compared separately or
// ignored.
constexpr DWORD kRequiredFlags = PFD_DRAW_TO_WINDOW | PFD_DRAW_TO_BITMAP | PFD_SUPPORT_GDI | PFD_SUPPORT_OPENGL;

struct Channels {
  BYTE redBits, redShift, greenBits, greenShift, blueBits, blueShift;
};

// Only RGBA rows get an accumulation buffer, 64 bits as four channels of 16. Fields not set here,
// alpha among them, stay zero.
constexpr PIXELFORMATDESCRIPTOR entry(BYTE colorBits, BYTE type, DWORD flags, Channels c, BYTE depth) {
  PIXELFORMATDESCRIPTOR e{};
  e.nSize = sizeof(PIXELFORMATDESCRIPTOR);
  e.nVersion = 1;
  e.dwFlags = flags;
  e.iPixelType = type;
  e.cColorBits = colorBits;
  e.cRedBits = c.redBits, e.cRedShift = c.redShift;
  e.cGreenBits = c.greenBits, e.cGreenShift = c.greenShift;
  e.cBlueBits = c.blueBits, e.cBlueShift = c.blueShift;
  if (type == PFD_TYPE_RGBA) {
    e.cAccumBits = 64;
    e.cAccumRedBits = e.cAccumGreenBits = e.cAccumBlueBits = e.cAccumAlphaBits = 16;
  }
  e.cDepthBits = depth;
  e.cStencilBits = 8;
  e.iLayerType = PFD_MAIN_PLANE;
  return e;
}

// Stands for channels not known in advance: rows of 16 and 32 bits get theirs from the display's
// masks later. Colour-index rows of other depths keep the zeros.
constexpr Channels kNone{0, 0, 0, 0, 0, 0};
constexpr Channels k888{8, 16, 8, 8, 8, 0};
// Red is in the lowest bits here: the masks come to 0x07, 0x38 and 0xC0, while the 24-bit layout
// above has red on top at 0xFF0000.
constexpr Channels k332{3, 0, 3, 3, 2, 6};
constexpr Channels k111{1, 0, 1, 1, 1, 2};
constexpr BYTE RGBA = PFD_TYPE_RGBA;
constexpr BYTE CI = PFD_TYPE_COLORINDEX;

// Two rows per group: 32 depth bits, then 16.
#define TWO_ROWS(bits, type, flags, channels) entry(bits, type, flags, channels, 32), entry(bits, type, flags, channels, 16)
// Eighteen groups of two rows make 36. The order counts, because the chooser keeps the earlier of
// two equally good formats.
constexpr PIXELFORMATDESCRIPTOR kTable[36] = {
    TWO_ROWS(32, RGBA, kSingle, kNone), TWO_ROWS(32, RGBA, kDouble, kNone),
    TWO_ROWS(32, CI, kSingle, kNone),   TWO_ROWS(32, CI, kDouble, kNone),
    TWO_ROWS(24, RGBA, kSingle, k888),  TWO_ROWS(24, RGBA, kDouble, k888),
    TWO_ROWS(24, CI, kSingle, kNone),   TWO_ROWS(24, CI, kDouble, kNone),
    TWO_ROWS(16, RGBA, kSingle, kNone), TWO_ROWS(16, RGBA, kDouble, kNone),
    TWO_ROWS(16, CI, kSingle, kNone),   TWO_ROWS(16, CI, kDouble, kNone),
    TWO_ROWS(8, RGBA, kSingle, k332),   TWO_ROWS(8, RGBA, kDouble, k332),
    TWO_ROWS(8, CI, kSingle, kNone),    TWO_ROWS(8, CI, kDouble, kNone),
    TWO_ROWS(4, RGBA, kSingle, k111),   TWO_ROWS(4, CI, kSingle, kNone),
};
#undef TWO_ROWS

// Five bits at shift 10 give 31 << 10, which is 0x7C00.
int32_t maskOf(BYTE bits, BYTE shift) {
  return bits == 0 ? 0 : static_cast<int32_t>(((1u << bits) - 1) << shift);
}

bool isCandidate(const PIXELFORMATDESCRIPTOR& e, const PIXELFORMATDESCRIPTOR& q) {
  if (e.iPixelType != q.iPixelType || e.iLayerType != q.iLayerType) return false;
  // Extra abilities of the format do no harm; only a requested one that is absent rules it out.
  if ((e.dwFlags & (q.dwFlags & kRequiredFlags)) != (q.dwFlags & kRequiredFlags)) return false;
  // Buffering must match exactly unless the request says it does not care: a single-buffered
  // request does not get a double-buffered format.
  if (!(q.dwFlags & PFD_DOUBLEBUFFER_DONTCARE) && (e.dwFlags & PFD_DOUBLEBUFFER) != (q.dwFlags & PFD_DOUBLEBUFFER))
    return false;
  if (!(q.dwFlags & PFD_STEREO_DONTCARE) && (e.dwFlags & PFD_STEREO) != (q.dwFlags & PFD_STEREO)) return false;
  const bool rgba = q.iPixelType == PFD_TYPE_RGBA;
  if (rgba && q.cAlphaBits > 0 && e.cAlphaBits == 0) return false;
  if (rgba && q.cAccumBits > 0 && e.cAccumBits == 0) return false;
  if (q.cDepthBits > 0 && e.cDepthBits == 0) return false;
  if (q.cStencilBits > 0 && e.cStencilBits == 0) return false;
  if (q.cAuxBuffers > 0 && e.cAuxBuffers == 0) return false;
  return true;
}

// One improvement is enough, even if another field gets worse. For colour and depth, more is
// better until the request is met, then the smallest sufficient value wins: a depth request of 24
// keeps 32 over 16, while a request of 16 or 0 moves from 32 to 16.
bool replacesBest(const PIXELFORMATDESCRIPTOR& e, const PIXELFORMATDESCRIPTOR& b, const PIXELFORMATDESCRIPTOR& q) {
  const bool rgba = q.iPixelType == PFD_TYPE_RGBA;
  return (b.cColorBits < q.cColorBits && e.cColorBits > b.cColorBits) ||
         (e.cColorBits >= q.cColorBits && e.cColorBits < b.cColorBits) ||
         (rgba && q.cAlphaBits > 0 && e.cAlphaBits > b.cAlphaBits) ||
         (rgba && q.cAccumBits > 0 && e.cAccumBits > b.cAccumBits) ||
         (b.cDepthBits < q.cDepthBits && e.cDepthBits > b.cDepthBits) ||
         (e.cDepthBits >= q.cDepthBits && e.cDepthBits < b.cDepthBits) ||
         (q.cStencilBits > 0 && e.cStencilBits > b.cStencilBits) ||
         (q.cAuxBuffers > 0 && e.cAuxBuffers > b.cAuxBuffers);
}

// The two passes split the table by depth, so each row is adjusted once and listed at most once,
// and 36 pointers are enough.
void appendPass(int displayBits, DWORD red, DWORD green, DWORD blue, bool ofDisplayDepth) {
  for (PIXELFORMATDESCRIPTOR& e : __wglPixelFormatTable) {
    if ((e.cColorBits == displayBits) != ofDisplayDepth) continue;
    if (__wglAdjustPixelFormat(&e, displayBits, red, green, blue)) {
      __wglPixelFormats[__wglPixelFormatCount++] = &e;
    }
  }
}

}  // namespace

extern "C" {

PIXELFORMATDESCRIPTOR __wglPixelFormatTable[36];
// Points into the writable table, so a row's adjusted values are what callers see.
PIXELFORMATDESCRIPTOR* __wglPixelFormats[36];
int __wglPixelFormatCount = 0;

// For 0x7C00 the ten low zeros give the shift and the five ones after them the width. Only the
// lowest run of ones is counted.
void __wglMaskToBitsShift(DWORD mask, BYTE* bits, BYTE* shift) {
  *bits = 0;
  *shift = 0;
  // Without this, the search for the lowest set bit would never end.
  if (mask == 0) return;
  BYTE s = 0;
  while ((mask & 1) == 0) mask >>= 1, ++s;
  BYTE n = 0;
  while (mask & 1) mask >>= 1, ++n;
  *bits = n;
  *shift = s;
}

// Returns FALSE for a row that has nothing to draw to and must not be listed. The window flag has
// to be settled first, since the double-buffer test reads it.
BOOL __wglAdjustPixelFormat(PIXELFORMATDESCRIPTOR* e, int displayBits, DWORD red, DWORD green, DWORD blue) {
  if (e->cColorBits == displayBits) {
    e->dwFlags |= PFD_DRAW_TO_WINDOW;
  } else {
    e->dwFlags &= ~static_cast<DWORD>(PFD_DRAW_TO_WINDOW);
  }
  if (e->dwFlags & PFD_DOUBLEBUFFER) {
    // Double-buffered rows cannot draw to bitmaps, so one that does not match the display's depth
    // is dropped.
    e->dwFlags &= ~static_cast<DWORD>(PFD_DRAW_TO_BITMAP | PFD_SUPPORT_GDI);
    if (!(e->dwFlags & PFD_DRAW_TO_WINDOW)) return FALSE;
  } else {
    e->dwFlags |= PFD_DRAW_TO_BITMAP | PFD_SUPPORT_GDI;
  }
  // RGBA in 8 bits is reached through a palette, so the application is told that it needs one.
  if (e->iPixelType == PFD_TYPE_RGBA && e->cColorBits == 8) {
    e->dwFlags |= PFD_NEED_PALETTE;
  } else {
    e->dwFlags &= ~static_cast<DWORD>(PFD_NEED_PALETTE | PFD_NEED_SYSTEM_PALETTE);
  }
  if (e->cColorBits == 16 || e->cColorBits == 32) {
    __wglMaskToBitsShift(red, &e->cRedBits, &e->cRedShift);
    __wglMaskToBitsShift(green, &e->cGreenBits, &e->cGreenShift);
    __wglMaskToBitsShift(blue, &e->cBlueBits, &e->cBlueShift);
    e->cAlphaBits = 0;
    e->cAlphaShift = 0;
  }
  // This takes back the flag set at the top: a 16-bit colour-index row on a 16-bit display does
  // not draw to windows.
  if (displayBits > 8 && e->iPixelType == PFD_TYPE_COLORINDEX) {
    e->dwFlags &= ~static_cast<DWORD>(PFD_DRAW_TO_WINDOW);
  }
  return TRUE;
}

void __wglBuildPixelFormats() {
  // Adjusting changes rows in place, so each build starts from the constant table again.
  std::memcpy(__wglPixelFormatTable, kTable, sizeof kTable);
  __wglPixelFormatCount = 0;
  // If no display can be opened the depth stays 0 and matches no row. The 16 double-buffered rows
  // then drop out and 20 formats remain.
  int displayBits = 0;
  if (HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr); display != nullptr) {
    displayBits = GetDeviceCaps(display, BITSPIXEL);
    DeleteDC(display);
  }
  DWORD red = 0, green = 0, blue = 0;
  if (displayBits > 8) __wglGetDisplayMasks(&red, &green, &blue);
  // Formats of the display's own depth come first. On a 32-bit display they take numbers 1 to 8,
  // and the 16 single-buffered rows of other depths follow, 24 in all.
  appendPass(displayBits, red, green, blue, true);
  appendPass(displayBits, red, green, blue, false);
}

// The block is cleared first, so whatever is not set below is zero. Channel masks are derived from
// width and shift, and a channel of no width gets mask 0.
void __wglModeBlockFromDescriptor(const PIXELFORMATDESCRIPTOR* pfd, ModeBlock* m) {
  *m = ModeBlock{};
  m->rgbaMode = pfd->iPixelType == PFD_TYPE_RGBA;
  m->colorIndexMode = pfd->iPixelType == PFD_TYPE_COLORINDEX;
  m->doubleBuffered = (pfd->dwFlags & PFD_DOUBLEBUFFER) ? 1 : 0;
  m->stereo = (pfd->dwFlags & PFD_STEREO) ? 2 : 0;
  m->haveAccumBuffer = pfd->cAccumBits != 0;
  m->haveDepthBuffer = pfd->cDepthBits != 0;
  m->haveStencilBuffer = pfd->cStencilBits != 0;
  m->redBits = pfd->cRedBits;
  m->greenBits = pfd->cGreenBits;
  m->blueBits = pfd->cBlueBits;
  m->alphaBits = pfd->cAlphaBits;
  m->redMask = maskOf(pfd->cRedBits, pfd->cRedShift);
  m->greenMask = maskOf(pfd->cGreenBits, pfd->cGreenShift);
  m->blueMask = maskOf(pfd->cBlueBits, pfd->cBlueShift);
  m->alphaMask = maskOf(pfd->cAlphaBits, pfd->cAlphaShift);
  m->colorBits = pfd->cColorBits;
  m->accumRedBits = pfd->cAccumRedBits;
  m->accumGreenBits = pfd->cAccumGreenBits;
  m->accumBlueBits = pfd->cAccumBlueBits;
  m->accumAlphaBits = pfd->cAccumAlphaBits;
  m->depthBits = pfd->cDepthBits;
  m->stencilBits = pfd->cStencilBits;
  // Fixed at none, whatever the descriptor says.
  m->auxBuffers = 0;
}

int WINAPI __wglChoosePixelFormat(HDC, const PIXELFORMATDESCRIPTOR* q) {
  // A missing request is refused like a malformed one.
  if (q == nullptr) return 0;
  // Only the flags, pixel type and layer type are checked; the size and version fields are not
  // read.
  if ((q->dwFlags & ~kChooseFlags) != 0 || q->iPixelType > 1 || q->iLayerType > 1) return 0;
  // Starting from -1 makes the final addition return 0 when nothing fits, and the 1-based number
  // otherwise.
  int best = -1;
  for (int i = 0; i < __wglPixelFormatCount; ++i) {
    const PIXELFORMATDESCRIPTOR& e = *__wglPixelFormats[i];
    if (!isCandidate(e, *q)) continue;
    if (best < 0 || replacesBest(e, *__wglPixelFormats[best], *q)) best = i;
  }
  return best + 1;
}

int WINAPI __wglDescribePixelFormat(HDC, int index, UINT bytes, PIXELFORMATDESCRIPTOR* descriptor) {
  // Asking for the count comes before the index check, so any index will do with it.
  if (descriptor == nullptr) return __wglPixelFormatCount;
  if (index < 1 || index > __wglPixelFormatCount) return 0;
  // A caller with a shorter structure gets only the bytes it has room for, and the return value is
  // still the count.
  const UINT copied = bytes < sizeof(PIXELFORMATDESCRIPTOR) ? bytes : sizeof(PIXELFORMATDESCRIPTOR);
  std::memcpy(descriptor, __wglPixelFormats[index - 1], copied);
  return __wglPixelFormatCount;
}

int WINAPI __wglGetPixelFormat(HDC hdc) {
  // Only a pair that has a format has a Drawable worth keeping; asking about
  // one that has none needs no record. Device-context events end Drawables
  // from any thread under the mutex, so the list is read under it as well.
  const HWND hwnd = WindowFromDC(hdc);
  __wglLock();
  Drawable* drawable = __wglFindDrawable(hdc, hwnd);
  const int format = drawable != nullptr ? drawable->pixelFormat : 0;
  __wglUnlock();
  return format;
}

// The mutex covers both lookup and creation, so two threads cannot list the same pair twice.
BOOL WINAPI __wglSetPixelFormat(HDC hdc, int index, const PIXELFORMATDESCRIPTOR*) {
  const HWND hwnd = WindowFromDC(hdc);
  __wglLock();
  Drawable* drawable = __wglFindDrawable(hdc, hwnd);
  BOOL set = FALSE;
  // A format can be set only once per pair; a second call fails even with the same number.
  if ((drawable == nullptr || drawable->pixelFormat == 0) && index >= 1 && index <= __wglPixelFormatCount) {
    const DWORD flags = __wglPixelFormats[index - 1]->dwFlags;
    const DWORD type = GetObjectType(hdc);
    // A window's device context needs a format that draws to windows, a memory one a format that
    // draws to bitmaps; any other kind of object is refused.
    const bool accepted = (type == OBJ_DC && (flags & PFD_DRAW_TO_WINDOW)) ||
                          (type == OBJ_MEMDC && (flags & PFD_DRAW_TO_BITMAP));
    // Created only after the format is accepted, so a refused call leaves no record behind.
    if (accepted && drawable == nullptr) drawable = __wglCreateDrawable(hdc, hwnd);
    if (accepted && drawable != nullptr) {
      drawable->pixelFormat = index;
      set = TRUE;
    }
  }
  __wglUnlock();
  return set;
}
}
