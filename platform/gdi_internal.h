// The GDI records behind device-context and bitmap handles.
#pragma once
#include "platform/platform_internal.h"

struct BitmapObject : PlatformObject {
  bool dibSection = false;
  bool stock = false;
  BITMAP bitmap{};
  BITMAPINFOHEADER header{};
  DWORD bitfields[3]{};
  void* mapping = nullptr;  // whole pages: the pixels, then a guard page
  size_t mappingBytes = 0;
  HDC selectedInto = nullptr;
};

struct DeviceContextObject : PlatformObject {
  HBITMAP selected = nullptr;  // memory device contexts only
};

struct DisplaySettings {
  int width = 1024;
  int height = 768;
  int bitsPerPixel = 32;
  DWORD masks[3] = {0xFF0000, 0xFF00, 0xFF};
};

DisplaySettings __platformDisplay();
HBITMAP __platformStockBitmap();
void __platformGdiCreated();
void __platformGdiDeleted();
void __platformNotifyDeviceContext(HDC hdc, int event);
