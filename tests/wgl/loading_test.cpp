// Loading the shared library as a program does: the platform is configured,
// then dlopen runs process attach through the library's loader hooks.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <windows.h>
#include <vevuror_platform.h>

#include <cstdio>
#include <set>
#include <string>

#include "tests/support/child_process.h"

namespace {

// The tests open the shared library at run time and compare its exported names with a fixed list,
// or load it in a child and watch what its attach does. Display settings, injected failures and
// call counts must be in place before dlopen, because the attach runs inside that call. Entry
// points are then looked up by name and driven through a context's whole life. CHECK prints the
// failed condition and returns 1 from the enclosing lambda, so it fits only in functions that
// return a number.
#define CHECK(condition)                                                                      \
  do {                                                                                        \
    if (!(condition)) {                                                                       \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);    \
      return 1;                                                                               \
    }                                                                                         \
  } while (0)

// A missing symbol comes back as a null pointer, so callers have to check the result before
// calling it. The caller supplies the full function type, which nothing here can verify.
template <typename F>
F resolve(void* library, const char* name) {
  return reinterpret_cast<F>(dlsym(library, name));
}

// Runs nm on the library's dynamic table and gathers the names it defines. If the command cannot
// be started the set is empty, so callers need at least one check that a name is present.
std::set<std::string> definedSymbols(const char* path) {
  std::set<std::string> symbols;
  const std::string command = std::string("nm -D --defined-only ") + path;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return symbols;
  char line[512];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    char address[64], kind[8], name[400];
    // A line such as "0000000000001a40 T wglMakeCurrent" yields its third field. Lines with fewer
    // than three fields are skipped, and each width is one below its buffer to leave room for the
    // terminator.
    if (std::sscanf(line, "%63s %7s %399s", address, kind, name) == 3) symbols.insert(name);
  }
  pclose(pipe);
  return symbols;
}

TEST(Loading, WindowSystemExports) {
  const std::set<std::string> expected = {
      "ChoosePixelFormat",       "DescribePixelFormat",      "GetPixelFormat",         "SetPixelFormat",
      "SwapBuffers",             "wglChoosePixelFormat",     "wglCopyContext",         "wglCreateContext",
      "wglCreateLayerContext",   "wglDeleteContext",         "wglDescribeLayerPlane",  "wglDescribePixelFormat",
      "wglGetCurrentContext",    "wglGetCurrentDC",          "wglGetDefaultProcAddress", "wglGetLayerPaletteEntries",
      "wglGetPixelFormat",       "wglGetProcAddress",        "wglMakeCurrent",         "wglRealizeLayerPalette",
      "wglSetLayerPaletteEntries", "wglSetPixelFormat",      "wglShareLists",          "wglSwapBuffers",
      "wglSwapLayerBuffers",
  };
  std::set<std::string> windowSystem;
  for (const std::string& name : definedSymbols(VEVUROR_SHARED_LIBRARY)) {
    // Only names that begin with gl are left out; wgl names start with w and stay. An internal
    // helper exported by accident, say one starting with __gl, also stays and breaks the
    // comparison.
    if (name.rfind("gl", 0) != 0) windowSystem.insert(name);
  }
  // Comparing whole sets catches both a missing entry point and an extra one.
  EXPECT_EQ(windowSystem, expected);
  // The platform's GDI leaves the pixel-format names to the GL library.
  const std::set<std::string> platform = definedSymbols(VEVUROR_PLATFORM_LIBRARY);
  for (const char* name : {"ChoosePixelFormat", "DescribePixelFormat", "GetPixelFormat", "SetPixelFormat",
                           "SwapBuffers"})
    EXPECT_EQ(platform.count(name), 0u) << name;
  // This also shows that the platform's symbols were really read; with an empty set the absence
  // checks above would pass for nothing.
  EXPECT_EQ(platform.count("CreateDIBSection"), 1u);
}

// Covers one full cycle: load, describe formats, draw-ready context, teardown and unload, with the
// counts compared before the library goes.
TEST(Loading, ProcessAttachAtLoadAndDetachAtUnload) {
  EXPECT_EQ(fixture::runInChild([] {
              PlatformSetDisplay(800, 600, 16, 0xF800, 0x7E0, 0x1F);
              const unsigned versionCalls = PlatformCallCount("GetVersionExA");
              void* library = dlopen(VEVUROR_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
              CHECK(library != nullptr);
              // Exactly one more version query shows that the attach ran during dlopen, and ran
              // once.
              CHECK(PlatformCallCount("GetVersionExA") == versionCalls + 1);
              auto describe = resolve<int(WINAPI*)(HDC, int, UINT, PIXELFORMATDESCRIPTOR*)>(library, "DescribePixelFormat");
              auto setFormat = resolve<BOOL(WINAPI*)(HDC, int, const PIXELFORMATDESCRIPTOR*)>(library, "SetPixelFormat");
              auto create = resolve<HGLRC(WINAPI*)(HDC)>(library, "wglCreateContext");
              auto makeCurrent = resolve<BOOL(WINAPI*)(HDC, HGLRC)>(library, "wglMakeCurrent");
              auto remove = resolve<BOOL(WINAPI*)(HGLRC)>(library, "wglDeleteContext");
              auto getError = resolve<unsigned(WINAPI*)()>(library, "glGetError");
              CHECK(describe && setFormat && create && makeCurrent && remove && getError);
              // Without a descriptor to fill, the call still returns the number of formats.
              CHECK(describe(nullptr, 1, 0, nullptr) == 24);
              PIXELFORMATDESCRIPTOR first{};
              CHECK(describe(nullptr, 1, sizeof first, &first) == 24);
              // The first format follows the display set before loading: the red mask 0xF800 is
              // five bits starting at bit 11, and the green mask 0x7E0 is six bits.
              CHECK(first.cColorBits == 16 && first.cRedBits == 5 && first.cGreenBits == 6 && first.cRedShift == 11);

              // The baselines are taken after loading, so what the library allocates for itself at
              // attach does not count as a leak.
              const size_t blocks = PlatformLiveGlobalBlocks();
              const size_t objects = PlatformLiveGdiObjects();
              HDC dc = CreateCompatibleDC(nullptr);
              BITMAPINFO info{};
              // The negative height makes the section top-down. With BI_RGB no mask table follows
              // the header, so a plain BITMAPINFO is large enough.
              info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 16, -16, 1, 16, BI_RGB, 0, 0, 0, 0, 0};
              void* bits = nullptr;
              HBITMAP section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
              HGDIOBJ old = SelectObject(dc, section);
              // The section has to be selected before this call, since a later change of bitmap
              // would end the Drawable and drop the format.
              CHECK(setFormat(dc, 1, nullptr));
              HGLRC rc = create(dc);
              CHECK(rc != nullptr);
              CHECK(makeCurrent(dc, rc));
              CHECK(getError() == 0);
              CHECK(makeCurrent(nullptr, nullptr));
              CHECK(remove(rc));
              // The section is taken out of the device context first, because a bitmap that is
              // still selected cannot be deleted.
              SelectObject(dc, old);
              DeleteObject(section);
              DeleteDC(dc);
              CHECK(PlatformLiveGlobalBlocks() == blocks);
              CHECK(PlatformLiveGdiObjects() == objects);

              // After unloading, device-context events no longer reach the
              // library's code.
              CHECK(dlclose(library) == 0);
              // Deleting this device context raises such an event. A callback left registered
              // could jump into unmapped code and bring the child down.
              HDC later = CreateCompatibleDC(nullptr);
              CHECK(DeleteDC(later));
              return 0;
            }),
            0);
}

TEST(Loading, AFailedVersionQueryRefusesTheAttach) {
  EXPECT_EQ(fixture::runInChild([] {
              PlatformFailCall("GetVersionExA", 1);
              // Creating the mutex belongs to the set-up after the version query, so an unchanged
              // count shows that the attach stopped early.
              const unsigned mutexes = PlatformCallCount("CreateMutexA");
              void* library = dlopen(VEVUROR_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
              // The library still loads, since a loader hook has no way to make dlopen fail.
              CHECK(library != nullptr);
              CHECK(PlatformCallCount("CreateMutexA") == mutexes);  // nothing of the set-up ran
              return 0;
            }),
            0);
}

// Loading succeeds here too, so the failure can be seen only in the last error and in the log.
TEST(Loading, AFailedMutexIsReported) {
  EXPECT_EQ(fixture::runInChild([] {
              PlatformFailCall("CreateMutexA", 1);
              void* library = dlopen(VEVUROR_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
              CHECK(library != nullptr);
              // The low byte holds 23, making the whole code 0xE03D3D17; the log line gives the
              // same number in decimal.
              CHECK(GetLastError() == (0xE03D3D00 | 23));
              FILE* log = std::fopen("OGL_ERR", "r");
              CHECK(log != nullptr);
              char line[256] = {};
              CHECK(std::fgets(line, sizeof line, log) != nullptr);
              std::fclose(log);
              // The message must be the first line of the log, and fgets keeps the newline, so it
              // is part of the comparison.
              CHECK(std::string(line) == "WGL Message:System Error: (23):OGL Initialization\n");
              return 0;
            }),
            0);
}

}  // namespace
