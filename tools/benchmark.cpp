// The benchmark: immediate-mode triangles through the public API into a
// memory device context of every pixel layout; one line per workload with
// triangles per second and pixels per second. Later work measures its speed
// against these lines.
#include <windows.h>
#include <GL/gl.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "layouts.h"

namespace {

constexpr int kWidth = 256;
constexpr int kHeight = 256;

using tools::Layout;

struct Workload {
  const char* name;
  float size;  // legs of the right triangle, in pixels
  bool depth;
  bool lit;
  int triangles;
};

// A 64x64 triangle covers 64 x 64 / 2 pixels; a 4-pixel one has legs of 2.83.
constexpr Workload kWorkloads[] = {
    {"large smooth", 64.0f, false, false, 20000},       {"large smooth depth", 64.0f, true, false, 20000},
    {"small smooth", 2.8284271f, false, false, 400000}, {"small smooth depth", 2.8284271f, true, false, 400000},
    {"large lit depth", 64.0f, true, true, 20000},      {"small lit depth", 2.8284271f, true, true, 400000},
};

void loadIdentity() { glLoadIdentity(); }


void run(const Workload& w, const char* layout) {
  glMatrixMode(GL_PROJECTION);
  loadIdentity();
  glOrtho(0.0, kWidth, 0.0, kHeight, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  loadIdentity();
  glShadeModel(GL_SMOOTH);
  if (w.depth) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);  // every fragment is tested and written
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  if (w.lit) {
    const GLfloat position[4] = {0.3f, 0.5f, 1.0f, 0.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
  } else {
    glDisable(GL_LIGHTING);
  }
  const int columns = static_cast<int>((kWidth - 1) / w.size);
  const int rows = static_cast<int>((kHeight - 1) / w.size);
  const auto start = std::chrono::steady_clock::now();
  glBegin(GL_TRIANGLES);
  for (int i = 0; i < w.triangles; ++i) {
    const float x = static_cast<float>(i % columns) * w.size;
    const float y = static_cast<float>((i / columns) % rows) * w.size;
    const float z = static_cast<float>(i % 7) * 0.1f - 0.3f;
    if (w.lit) {
      glNormal3f(0.0f, 0.0f, 1.0f);
    } else {
      glColor3f(1.0f, 0.2f, 0.2f);
    }
    glVertex3f(x, y, z);
    if (w.lit) {
      glNormal3f(0.6f, 0.0f, 0.8f);
    } else {
      glColor3f(0.2f, 1.0f, 0.2f);
    }
    glVertex3f(x + w.size, y, z);
    if (w.lit) {
      glNormal3f(0.0f, 0.6f, 0.8f);
    } else {
      glColor3f(0.2f, 0.2f, 1.0f);
    }
    glVertex3f(x, y + w.size, z);
  }
  glEnd();
  glFinish();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double pixels = static_cast<double>(w.triangles) * w.size * w.size * 0.5;
  std::printf("%-5s %-20s %10.0f triangles/s %12.0f pixels/s\n", layout, w.name, w.triangles / seconds,
              pixels / seconds);
}

bool benchLayout(const Layout& layout) {
  tools::MemoryTarget target;
  const bool ok = tools::openTarget(layout, kWidth, kHeight, &target);
  if (ok) {
    glViewport(0, 0, kWidth, kHeight);
    for (const Workload& w : kWorkloads) run(w, layout.name);
  } else {
    std::fprintf(stderr, "benchmark: no context for the %s layout\n", layout.name);
  }
  tools::closeTarget(&target);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 1) std::printf("immediate mode, %dx%d memory device context\n", kWidth, kHeight);
  return tools::forEachLayout(argc, argv, benchLayout);
}
