// Error recording: only the first error since the last glGetError is kept.
#include <cstdio>
#include <cstdlib>

#include "vevuror/render_context.h"

extern "C" void __glSetError(GLenum code) {
  // Looked up at every error so that a debugger session can set it late.
  if (std::getenv("GLERRORABORT") != nullptr) {
    std::fputs("__glSetError(): GLERRORABORT set, aborting.\n", stderr);
    std::abort();
  }
  RenderContext* ctx = __glCurrentContext;
  if (ctx != nullptr && ctx->error == GL_NO_ERROR) ctx->error = code;
}
