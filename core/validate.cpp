// Validation: the pickers bring the derived state up to date with the state.
#include "vevuror/render_context.h"

extern "C" {

void __glCallValidate(RenderContext* ctx) { ctx->pick.validate(ctx); }

void __glValidate(RenderContext* ctx) {
  if (ctx->dirtyGeneral == 0 && ctx->dirtyAncillary == 0) return;
  PickProcs& p = ctx->pick;
  const ContextProc order[] = {p.blend,      p.colorMaterial, p.texture,       p.texGen, p.fog,
                               p.matrix,     p.point,         p.line,          p.triangle,
                               p.bitmap,     p.pixel,         p.shade,         p.clipInterp,
                               p.drawBuffer, p.fragmentStore, p.span,          p.vertex,
                               p.vertexArrays, p.depth};
  for (ContextProc picker : order) picker(ctx);
  ctx->dirtyGeneral = 0;
  ctx->dirtyAncillary = 0;
}
}
