// The matrix picker: push, pop and load identity act on the stack of the
// matrix mode, chosen once at validation rather than tested per command.
#include "vevuror/render_context.h"

namespace {

struct StackProcs {
  GLenum mode;
  void (*push)(RenderContext*);
  void (*pop)(RenderContext*);
  void (*loadIdentity)(RenderContext*);
};

constexpr StackProcs kStackProcs[] = {
    {GL_MODELVIEW, __glPushModelViewMatrix, __glPopModelViewMatrix, __glLoadIdentityModelView},
    {GL_PROJECTION, __glPushProjectionMatrix, __glPopProjectionMatrix, __glLoadIdentityProjection},
    {GL_TEXTURE, __glPushTextureMatrix, __glPopTextureMatrix, __glLoadIdentityTexture},
};

}  // namespace

extern "C" void __glPickMatrixProcs(RenderContext* ctx) {
  for (const StackProcs& s : kStackProcs) {
    if (s.mode != ctx->transformMode.matrixMode) continue;
    MatrixProcs& m = ctx->matrixProcs;
    m.pushMatrix = s.push;
    m.popMatrix = s.pop;
    m.loadIdentity = s.loadIdentity;
  }
  ctx->pick.objectEyePosition(ctx, ctx->matrixStacks.modelViewTop);
}
