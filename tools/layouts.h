// The pixel layouts the demo and the benchmark draw into, one memory device
// context each, and how a 16-bit layout gets a display of its own mode: a
// 16-bit bitmap's pixel formats take the display's channel masks, so those
// layouts are drawn by a run of the program on a display of that mode.
#pragma once
#include <windows.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tools {

struct Layout {
  const char* name;
  int bits;
  DWORD compression;
  DWORD masks[3];
  const char* display;  // the display mode a run for this layout needs, or null
};

inline constexpr Layout kLayouts[] = {
    {"332", 8, BI_RGB, {0, 0, 0}, nullptr},
    {"555", 16, BI_RGB, {0, 0, 0}, "16:7c00:3e0:1f"},
    {"565", 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, "16:f800:7e0:1f"},
    {"888", 24, BI_RGB, {0, 0, 0}, nullptr},
    {"x888", 32, BI_RGB, {0, 0, 0}, nullptr},
};

// A memory device context holding a DIB section of one layout, with a
// context made current on it through a bitmap pixel format.
struct MemoryTarget {
  HDC dc = nullptr;
  HBITMAP section = nullptr;
  HGDIOBJ old = nullptr;
  HGLRC rc = nullptr;
  void* bits = nullptr;
  int format = 0;
  PIXELFORMATDESCRIPTOR chosen{};
};

struct BitmapInfoWithMasks {
  BITMAPINFOHEADER header;
  DWORD masks[256];
};

// Creates the section, selects it, chooses and sets a pixel format with the
// layout's colour bits and 16 depth bits, and makes a new context current.
// False (with what was made released by closeTarget) when any step fails.
inline bool openTarget(const Layout& layout, int width, int height, MemoryTarget* t) {
  t->dc = CreateCompatibleDC(nullptr);
  BitmapInfoWithMasks bi{};
  bi.header.biSize = sizeof(BITMAPINFOHEADER);
  bi.header.biWidth = width;
  bi.header.biHeight = height;
  bi.header.biPlanes = 1;
  bi.header.biBitCount = static_cast<WORD>(layout.bits);
  bi.header.biCompression = layout.compression;
  std::memcpy(bi.masks, layout.masks, sizeof layout.masks);
  t->section = CreateDIBSection(t->dc, reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS, &t->bits, nullptr, 0);
  if (t->section == nullptr || t->bits == nullptr) return false;
  t->old = SelectObject(t->dc, t->section);
  PIXELFORMATDESCRIPTOR request{};
  request.nSize = sizeof request;
  request.nVersion = 1;
  request.dwFlags = PFD_DRAW_TO_BITMAP | PFD_SUPPORT_OPENGL;
  request.iPixelType = PFD_TYPE_RGBA;
  request.cColorBits = static_cast<BYTE>(layout.bits);
  request.cDepthBits = 16;
  t->format = ChoosePixelFormat(t->dc, &request);
  return t->format != 0 && SetPixelFormat(t->dc, t->format, &request) &&
         DescribePixelFormat(t->dc, t->format, sizeof t->chosen, &t->chosen) > 0 &&
         (t->rc = wglCreateContext(t->dc)) != nullptr && wglMakeCurrent(t->dc, t->rc);
}

inline void closeTarget(MemoryTarget* t) {
  if (t->rc != nullptr) {
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(t->rc);
  }
  if (t->old != nullptr) SelectObject(t->dc, t->old);
  if (t->section != nullptr) DeleteObject(t->section);
  if (t->dc != nullptr) DeleteDC(t->dc);
  *t = MemoryTarget{};
}

// Runs this program again for one layout on a display of that layout's mode.
inline bool runOnDisplay(const Layout& layout, const char* program) {
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    setenv("VEVUROR_DISPLAY", layout.display, 1);
    execl("/proc/self/exe", program, "--layout", layout.name, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs `draw` for every layout (or only the one named by --layout NAME),
// each on a display it can be drawn on; returns the exit status.
template <typename Draw>
int forEachLayout(int argc, char** argv, Draw draw) {
  const char* only = argc == 3 && std::strcmp(argv[1], "--layout") == 0 ? argv[2] : nullptr;
  int failures = 0;
  for (const Layout& layout : kLayouts) {
    bool ok = true;
    if (only != nullptr) {
      if (std::strcmp(only, layout.name) == 0) ok = draw(layout);
    } else {
      ok = layout.display != nullptr ? runOnDisplay(layout, argv[0]) : draw(layout);
    }
    failures += ok ? 0 : 1;
  }
  return failures == 0 ? 0 : 1;
}

}  // namespace tools
