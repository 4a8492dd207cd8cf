// The fast-path picker. No specialised span path is built yet, so it takes
// a state only to switch triangle drawing off for measurement.
#include <cstdlib>

#include "raster/triangle_procs.h"

extern "C" {

void __glNullRenderTriangle(RenderContext*, VertexRecord*, VertexRecord*, VertexRecord*) {}

uint32_t __glPickFastSpanProcs(RenderContext* ctx) {
  // Looked up at every validation, so a change takes effect at the next one.
  if (std::getenv("__GL_NULL_TRIANGLE_RENDER") != nullptr) {
    ctx->primitives.triangleProc = __glNullRenderTriangle;
    return 1;
  }
  return 0;
}

}
