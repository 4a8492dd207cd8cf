// Helpers of the window-system tests: every scenario runs in a forked child in
// a temporary directory, configures the platform, attaches the library as its
// loader does and reports the first failed check by its line.
#pragma once
#include <windows.h>
#include <vevuror_platform.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "tests/support/child_process.h"
#include "wgl/wgl_records.h"

#define CHECK(condition)                                                        \
  do {                                                                          \
    if (!(condition)) {                                                         \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      return 1;                                                                 \
    }                                                                           \
  } while (0)

namespace wgltest {

constexpr DWORD kErrorBase = 0xE03D3D00;

struct Display {
  int bits;
  DWORD red, green, blue;
};
constexpr Display kDisplay8{8, 0, 0, 0};
constexpr Display kDisplay16{16, 0xF800, 0x7E0, 0x1F};
constexpr Display kDisplay32{32, 0xFF0000, 0xFF00, 0xFF};

// Runs body in a child after attaching the library to a display; 0 = passed.
inline int inChild(const Display& display, const std::function<int()>& body) {
  return fixture::runInChild([&] {
    PlatformSetDisplay(1024, 768, display.bits, display.red, display.green, display.blue);
    HINSTANCE instance = nullptr;
    if (!PlatformAttachModule("C:\\WINDOWS\\SYSTEM\\VEVUROR.DLL", DllMain, &instance)) return 90;
    return body();
  });
}

// The log's contents so far.
inline std::string logText() {
  std::ifstream in("OGL_ERR");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline bool logHas(const std::string& line) { return logText().find(line + "\n") != std::string::npos; }

// A memory device context holding a DIB section.
struct MemoryTarget {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  unsigned char* bits = nullptr;
  int width = 0;
  int height = 0;
  int pitch = 0;

  MemoryTarget(int w, int h, int bitCount, bool topDown, const DWORD* masks = nullptr) : width(w), height(h) {
    dc = CreateCompatibleDC(nullptr);
    struct {
      BITMAPINFOHEADER header;
      DWORD masks[3];
    } info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = w;
    info.header.biHeight = topDown ? -h : h;
    info.header.biPlanes = 1;
    info.header.biBitCount = static_cast<WORD>(bitCount);
    info.header.biCompression = masks != nullptr ? BI_BITFIELDS : BI_RGB;
    if (masks != nullptr) std::memcpy(info.masks, masks, sizeof info.masks);
    void* pixels = nullptr;
    bitmap = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &pixels, nullptr, 0);
    bits = static_cast<unsigned char*>(pixels);
    pitch = ((bitCount * w + 31) / 32) * 4;
    old = SelectObject(dc, bitmap);
  }
  ~MemoryTarget() { release(); }
  void release() {
    if (dc == nullptr) return;
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    dc = nullptr;
  }
  // The memory row that holds GL row y (counted from the bottom).
  unsigned char* glRow(int y, bool topDown) const { return bits + (topDown ? height - 1 - y : y) * pitch; }
};

// The first listed format that is single-buffered, draws to bitmaps and has
// the colour bits asked for.
inline int bitmapFormat(int colorBits) {
  PIXELFORMATDESCRIPTOR request{};
  request.nSize = sizeof request;
  request.nVersion = 1;
  request.dwFlags = PFD_DRAW_TO_BITMAP | PFD_SUPPORT_OPENGL;
  request.iPixelType = PFD_TYPE_RGBA;
  request.cColorBits = static_cast<BYTE>(colorBits);
  request.cDepthBits = 16;
  const int format = ChoosePixelFormat(nullptr, &request);
  PIXELFORMATDESCRIPTOR chosen{};
  DescribePixelFormat(nullptr, format, sizeof chosen, &chosen);
  return chosen.cColorBits == colorBits ? format : 0;
}

inline ContextNode* nodeOf(HGLRC handle) { return __wglFindContextNode(handle); }
inline RenderContext* contextOf(HGLRC handle) { return __wglFindContextNode(handle)->ctx; }

}  // namespace wgltest
