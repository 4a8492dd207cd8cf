// Validation: the pickers bring the derived state up to date with the state,
// each only when the dirty bits say that what it reads has changed.
#include "raster/buffer_binding.h"
#include "vevuror/float_tests.h"
#include "vevuror/render_context.h"

namespace {

// Fills the validation slots that have nothing to pick, so that __glValidate can call every slot
// without a null test.
void keepChoice(RenderContext*) {}
GLboolean noPrivateCullParameter(RenderContext*, GLenum, const GLfloat*) { return GL_FALSE; }

bool on(const RenderContext* ctx, uint32_t bit) { return (ctx->enable.enables & bit) != 0; }

// Logic op wins over blending: with both enabled in RGBA mode only kLogicOp is set, so no path has
// to combine the two.
uint32_t colorKeyBits(const RenderContext* ctx) {
  using namespace rasterkey;
  const FragmentOpState& f = ctx->fragmentOps;
  uint32_t key;
  if (ctx->modes.colorIndexMode) {
    key = on(ctx, kEnableIndexLogicOp) ? kLogicOp : 0;
    // A mask that covers every index bit of the buffer counts as no mask and keeps the unmasked
    // paths available.
    if (f.indexWriteMask != __glMaskOfBits(ctx->modes.colorBits)) key |= kWriteMask;
    if (on(ctx, kEnableIndexTest)) key |= kIndexTest;
  } else {
    key = kRGBA;
    if (on(ctx, kEnableColorLogicOp)) {
      key |= kLogicOp;
    } else if (on(ctx, kEnableBlend)) {
      key |= kBlend;
    }
    if (on(ctx, kEnableAlphaTest)) key |= kAlphaTest;
    // The alpha mask matters only if the buffer stores alpha: mask (1, 1, 1, 0) sets kWriteMask
    // with alpha bits and leaves it clear without them.
    if (!f.colorMask[0] || !f.colorMask[1] || !f.colorMask[2] || (!f.colorMask[3] && ctx->modes.alphaBits != 0)) {
      key |= kWriteMask;
    }
  }
  // No draw buffer holds back every channel: the masked paths, which write
  // nothing through the empty masks, are the only ones that may run.
  if (f.drawBufferMode == GL_NONE) key |= kWriteMask;
  return key;
}

}  // namespace

extern "C" {

// Goes through the pick slot instead of calling __glValidate, so a replaced validate procedure is
// honoured.
void __glCallValidate(RenderContext* ctx) { ctx->pick.validate(ctx); }

// Reads the derived texture fields as well as plain state, which is why __glValidate runs the
// texture picker before it when general state has changed.
uint32_t __glComputeRasterKey(const RenderContext* ctx) {
  using namespace rasterkey;
  uint32_t key = colorKeyBits(ctx);
  if (ctx->derived.texturing) {
    key |= kTexture;
    if (ctx->derived.noMipmaps) key |= kNoMipmaps;
    if (ctx->hints.perspectiveCorrection != GL_FASTEST) key |= kPerspective;
  }
  if (ctx->lighting.shadeModel == GL_SMOOTH) key |= kSmooth | kInterpolatedColor;
  // Without a depth buffer the enable is ignored. Polygon offset is decided inside this test, so
  // it cannot appear in a key that has no depth test.
  if (on(ctx, kEnableDepthTest) && ctx->modes.haveDepthBuffer) {
    key |= kDepthTest | kDepthValues;
    const bool offset = !__glFloatIsZero(ctx->polygon.offsetFactor) || !__glFloatIsZero(ctx->polygon.offsetUnits);
    if (on(ctx, kEnablePolygonOffsetFill) && offset) key |= kPolygonOffset;
  }
  if (on(ctx, kEnableCullFace)) key |= kCull;
  if (on(ctx, kEnableDither) && ctx->frontBuffer.head.elementSize < 3) key |= kDither;
  if (on(ctx, kEnablePolygonStipple)) key |= kPolygonStipple;
  if (on(ctx, kEnableLineStipple)) key |= kLineStipple;
  if (on(ctx, kEnableStencilTest) && ctx->modes.haveStencilBuffer) key |= kStencilTest;
  // Only lighting yields a separate back colour, so twoSided is ignored while lighting is off.
  if (on(ctx, kEnableLighting) && ctx->lighting.twoSided) key |= kTwoSided;
  if (on(ctx, kEnableFog)) {
    // Texturing with GL_MODULATE gives fragment fog even under GL_FASTEST, since fog mixed into
    // the vertex colour would then be modulated too. Untextured or GL_ADD drawing uses vertex fog
    // unless the hint is GL_NICEST. Vertex fog varies along a primitive, so it asks for
    // interpolated colour even with flat shading.
    const bool perFragment = (ctx->derived.texturing && ctx->derived.textureEnvMode != GL_ADD) ||
                             ctx->hints.fog == GL_NICEST;
    key |= perFragment ? kFragmentFog : (kVertexFog | kInterpolatedColor);
  }
  const GLenum draw = ctx->fragmentOps.drawBufferMode;
  const DrawableBuffers* drawable = ctx->drawable;
  if ((draw == GL_FRONT || draw == GL_FRONT_AND_BACK) && drawable != nullptr &&
      drawable->ownershipMask.update != nullptr) {
    key |= kWindowClipped;
  }
  return key;
}

// Works out which vertex attributes have to be completed, for both faces and for vertices still
// pending. It tests rasterKey, so the key must be computed first.
void __glComputeNeeds(RenderContext* ctx) {
  uint32_t common = 0;
  if (ctx->derived.texturing) {
    // Texture-coordinate generation adds its own needs once it exists.
    common = HAS_TEXTURE;
    if (ctx->rasterKey & rasterkey::kPerspective) common |= HAS_TEX_DIVIDED;
  }
  uint32_t light = 0;
  if (on(ctx, kEnableLighting)) {
    light = HAS_NORMAL;
    // A local viewer settles the question without a scan. Otherwise the loop stops at the first
    // enabled light whose eye position has a nonzero w, a positional light; directional lights
    // alone need no eye coordinates.
    bool eye = ctx->lighting.localViewer != 0;
    for (int32_t i = 0; !eye && i < ctx->limits.lights && ctx->lights != nullptr; ++i) {
      eye = (ctx->enable.lightEnables & (1u << i)) != 0 && !__glFloatIsZero(ctx->lights[i].eyePosition[3]);
    }
    if (eye) light |= HAS_EYE;
  }
  if (on(ctx, kEnableFog)) {
    common |= HAS_EYE;
    // The hint is tested, not kFragmentFog, so fog moved to fragments by texturing still asks for
    // HAS_FOG.
    if (ctx->hints.fog != GL_NICEST) common |= HAS_FOG;
  }
  if (ctx->enable.clipPlaneEnables != 0) common |= HAS_EYE;

  DerivedState& d = ctx->derived;
  d.commonNeeds = common;
  d.frontNeeds = d.backNeeds = common | light;
  // Flat, unlit drawing without vertex fog skips this block, so neither face asks for a colour.
  if (on(ctx, kEnableLighting) || (ctx->rasterKey & (rasterkey::kSmooth | rasterkey::kVertexFog))) {
    d.frontNeeds |= HAS_FRONT;
    d.backNeeds |= ctx->lighting.twoSided ? HAS_BACK : HAS_FRONT;
  }
  // Flat shading without the vertex cache leaves nothing to complete early, hence 0. Otherwise
  // pending vertices get what either face needs, less HAS_TEXTURE.
  d.pendingNeeds = ctx->lighting.shadeModel == GL_SMOOTH || d.vertexCacheOn
                       ? (d.frontNeeds | d.backNeeds) & ~HAS_TEXTURE
                       : 0;
}

void __glPickDrawBufferProcs(RenderContext* ctx) {
  // Both flags are cleared first because the cases below only ever set them.
  ctx->drawToBothBuffers = 0;
  ctx->colorWritesOff = 0;
  switch (ctx->fragmentOps.drawBufferMode) {
    case GL_FRONT:
      ctx->drawBuffer = ctx->front;
      break;
    case GL_BACK:
      ctx->drawBuffer = ctx->back;
      break;
    case GL_FRONT_AND_BACK:
      // A single-buffered context has just the front buffer to write, so GL_FRONT_AND_BACK becomes
      // plain front drawing there.
      if (ctx->modes.doubleBuffered) {
        ctx->drawBuffer = ctx->back;
        ctx->drawToBothBuffers = 1;
      } else {
        ctx->drawBuffer = ctx->front;
      }
      break;
    default:
      // GL_NONE (and buffers this drawable never has): the old buffer stays
      // so that no consumer meets a null buffer, and nothing is written to it.
      ctx->colorWritesOff = 1;
      break;
  }
  // Covers a selected buffer that is null, and GL_NONE before any buffer was chosen.
  if (ctx->drawBuffer == nullptr) ctx->drawBuffer = ctx->front;

  auto hasLock = [](const ColorBuffer* b) {
    return b != nullptr && b->head.shared != nullptr && b->head.shared->lock != nullptr;
  };
  // One lock among the two buffers is enough to need the pair procedures. They take both buffers,
  // so colorBufferToLock is left null.
  if (ctx->drawToBothBuffers && (hasLock(ctx->front) || hasLock(ctx->back))) {
    ctx->lockProc = __glLockBothColorBuffers;
    ctx->unlockProc = __glUnlockBothColorBuffers;
    ctx->colorBufferToLock = nullptr;
  } else if (hasLock(ctx->drawBuffer)) {
    ctx->colorBufferToLock = ctx->drawBuffer;
    ctx->lockProc = __glLockColorBuffer;
    ctx->unlockProc = __glUnlockColorBuffer;
  } else {
    ctx->colorBufferToLock = nullptr;
    ctx->lockProc = nullptr;
    ctx->unlockProc = nullptr;
  }
}

void __glInstallValidationProcs(RenderContext* ctx) {
  ctx->pick.drawBuffer = __glPickDrawBufferProcs;
  ValidationProcs& v = ctx->validation;
  v.pickArrayProcs = keepChoice;
  v.validateLighting = __glValidateLighting;
  v.buildAlphaTestTable = keepChoice;
  v.buildIndexTestTable = keepChoice;
  v.convertPolygonStipple = keepChoice;
  // __glInstallAssemblyProcs writes this slot as well, so the installer that runs last decides
  // which picker __glValidate calls.
  v.pickVcacheProcs = keepChoice;
  v.cullParameterPrivate = noPrivateCullParameter;
}

void __glValidate(RenderContext* ctx) {
  const PickProcs& p = ctx->pick;
  const ValidationProcs& v = ctx->validation;
  // The dirty bits are copied on entry and cleared at the end, so a bit that a picker sets during
  // the pass neither triggers more work in it nor survives it.
  const uint32_t g = ctx->dirtyGeneral;
  const uint32_t a = ctx->dirtyAncillary;
  auto any = [g](uint32_t bits) { return (g & bits) != 0; };

  if (any(dirty::kGeneral | dirty::kVertexArrays)) {
    v.pickArrayProcs(ctx);
    // When array state is the only change, the raster key and the other pickers are unaffected and
    // the pass ends here. Any ancillary bit forces the full pass.
    if (g == dirty::kVertexArrays && a == 0) {
      ctx->dirtyGeneral = 0;
      return;
    }
  }
  const bool general = any(dirty::kGeneral | dirty::kLighting);
  if (general) p.texture(ctx);
  // Recomputed on every full pass, whatever the bits, because pickers below read it;
  // __glComputeNeeds does so at once.
  ctx->rasterKey = __glComputeRasterKey(ctx);
  if (general) {
    __glComputeNeeds(ctx);
    if (ctx->front != nullptr && ctx->front->pick != nullptr) ctx->front->pick(ctx, ctx->front);
    if (ctx->modes.doubleBuffered && ctx->back != nullptr && ctx->back->pick != nullptr) {
      ctx->back->pick(ctx, ctx->back);
    }
    if (ctx->modes.haveStencilBuffer) ctx->stencilBuffer.validate(ctx, &ctx->stencilBuffer);
    p.drawBuffer(ctx);
    p.fragmentStore(ctx);
    p.matrix(ctx);
    v.validateLighting(ctx);
    p.colorMaterial(ctx);
    p.texGen(ctx);
    p.blend(ctx);
    p.fog(ctx);
    p.clipInterp(ctx);
    p.shade(ctx);
    p.bitmap(ctx);
    // Ancillary bits are looked at only inside this block, so whoever sets kAlphaTest or
    // kIndexTest must also set kGeneral or kLighting; otherwise the bit is cleared without a
    // rebuild.
    if (a & dirty::kAlphaTest) v.buildAlphaTestTable(ctx);
    if (a & dirty::kIndexTest) v.buildIndexTestTable(ctx);
    // The span pickers below read the byte against the fresh clip box.
    __glRefreshViewportInWindow(ctx);
  }
  if (any(dirty::kPolygonStipple)) v.convertPolygonStipple(ctx);
  if (any(dirty::kDepth)) p.depth(ctx);
  // A change of kPolygon alone repicks vertex, span and triangle procedures but leaves points,
  // lines and pixels as they are.
  if (any(dirty::kGeneral | dirty::kPolygon | dirty::kLighting | dirty::kDepth)) {
    p.vertex(ctx);
    p.span(ctx);
    p.triangle(ctx);
  }
  if (any(dirty::kGeneral | dirty::kPoint | dirty::kLighting)) p.point(ctx);
  if (any(dirty::kGeneral | dirty::kLine | dirty::kLighting | dirty::kDepth)) p.line(ctx);
  if (any(dirty::kGeneral | dirty::kPixel | dirty::kLighting)) p.pixel(ctx);
  if (general) p.vertexArrays(ctx);
  v.pickVcacheProcs(ctx);
  ctx->dirtyAncillary = 0;
  ctx->dirtyGeneral = 0;
}
}
