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
