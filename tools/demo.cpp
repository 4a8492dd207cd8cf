// The demo: creates a context on a memory drawable, makes it current and
// reports what the library answers.
#include <GL/gl.h>

#include <cstdio>

#include "tests/support/memory_drawable.h"

int main() {
  __glSetNoContextDispatch();
  fixture::MemoryDrawable drawable(fixture::rgbaModes(32, false, 16), 256, 256);
  fixture::TestContext context(drawable);
  if (context.get() == nullptr || !context.makeCurrent()) {
    std::fprintf(stderr, "demo: could not create a context\n");
    return 1;
  }
  std::printf("context current on a %dx%d %d-bit memory drawable\n", drawable.width(), drawable.height(),
              drawable.modes().colorBits);
  glBegin(GL_TRIANGLES);
  glEnd();
  std::printf("glGetError after an empty primitive: 0x%x\n", glGetError());
  context.release();
  return 0;
}
