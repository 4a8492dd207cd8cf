// The span picker: assembles the plain and masked stage lists from the
// RasterKey. Without an alpha or index test the stencil and depth tests come
// before shading, so that hidden fragments are never shaded, textured or
// fogged.
#include "raster/span_pipeline.h"

namespace {

struct ListBuilder {
  SpanPipeline& p;
  int32_t count = 0;
  void add(SpanStage plain, SpanStage masked) {
    p.stages[count] = plain;
    p.maskedStages[count] = masked;
    ++count;
  }
};

// Never runs: the window clip stage is first and so is never reached masked.
uint8_t unreachableMaskedClip(RenderContext*) { return 0; }

// False when the depth function can pass nothing, which empties the span
// procedure.
bool addStencilAndDepth(RenderContext* ctx, ListBuilder& list) {
  const uint32_t k = ctx->rasterKey;
  const bool offset = (k & rasterkey::kPolygonOffset) != 0;
  if (k & rasterkey::kStencilTest) {
    list.add(__glStencilTestSpan, __glStencilTestSpanMasked);
    if (!(k & rasterkey::kDepthValues)) {
      list.add(__glStencilPassSpan, __glStencilPassSpanMasked);
    } else if (offset) {
      list.add(__glDepthStencilTestSpanOffset, __glDepthStencilTestSpanOffsetMasked);
    } else {
      list.add(__glDepthStencilTestSpan, __glDepthStencilTestSpanMasked);
    }
    return true;
  }
  if (k & rasterkey::kDepthValues) {
    if (ctx->depthBuffer.effectiveFunction == GL_NEVER) {
      ctx->spanPipeline.spanProc = reinterpret_cast<void (*)(RenderContext*)>(__glNop);
      return false;
    }
    if (offset) {
      list.add(__glDepthTestSpanOffset, __glDepthTestSpanOffsetMasked);
    } else {
      list.add(__glDepthTestSpan, __glDepthTestSpanMasked);
    }
  }
  return true;
}

constexpr SpanStage kShadeStages[4] = {__glFlatSpanCI, __glShadeSpanCI, __glFlatSpanRGBA, __glShadeSpanRGBA};

}  // namespace

extern "C" {

void __glPickSpanProcs(RenderContext* ctx) {
  const uint32_t k = ctx->rasterKey;
  SpanPipeline& p = ctx->spanPipeline;
  ListBuilder list{p};
  const bool lateTests = (k & (rasterkey::kAlphaTest | rasterkey::kIndexTest)) != 0;

  if (!ctx->viewportInWindow) list.add(__glClipSpan, unreachableMaskedClip);
  if (k & rasterkey::kPolygonStipple) list.add(__glStippleSpan, __glStippleSpanMasked);
  if (!lateTests && !addStencilAndDepth(ctx, list)) return;

  const SpanStage shade = kShadeStages[((k & rasterkey::kRGBA) ? 2 : 0) + ((k & rasterkey::kInterpolatedColor) ? 1 : 0)];
  list.add(shade, shade);

  const SpanStageSources& sources = ctx->spanStageSources;
  if (k & rasterkey::kTexture) {
    SpanStage plain = __glTextureSpan, masked = __glTextureSpanMasked;
    if (sources.pickTextureStages != nullptr) sources.pickTextureStages(ctx, &plain, &masked);
    list.add(plain, masked);
  }
  if (k & rasterkey::kFragmentFog) {
    const SpanStage* fog = ctx->hints.fog == GL_NICEST ? sources.fogPerPixel : sources.fog;
    if (fog[0] != nullptr && fog[1] != nullptr) list.add(fog[0], fog[1]);
  }
  if (lateTests) {
    if (k & rasterkey::kAlphaTest) {
      list.add(__glAlphaTestSpan, __glAlphaTestSpanMasked);
    } else {
      list.add(__glIndexTestSpan, __glIndexTestSpanMasked);
    }
    if (!addStencilAndDepth(ctx, list)) return;
  }

  const bool both = ctx->drawToBothBuffers != 0;
  if (both) p.splitIndex = list.count;
  const ColorBuffer* draw = ctx->drawBuffer;
  list.add(draw->spanStore, draw->maskedSpanStore);
  p.stageCount = list.count;
  if (both) {
    p.spanProc = __glProcessSpanFrontAndBack;
  } else {
    p.splitIndex = p.stageCount;
    p.spanProc = __glProcessSpan;
  }
}
}
