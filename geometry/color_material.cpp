// Colour material and the scaled current colour: what runs after every change
// of the current RGBA colour, chosen from the colour-material, lighting and
// colour-mode state.
#include <cstring>

#include "geometry/light_math.h"
#include "geometry/lighting_links.h"

using namespace lighting;

namespace {

// Gives currentColorProc a callable value when a colour change needs no further work.
const ContextProc kNop = reinterpret_cast<ContextProc>(__glNop);

using Product = float (LightDerived::*)[3];


// The face is recognised by address, so derived must point into the context itself; a pointer to a
// copy would count as the back face.
bool isFront(const RenderContext* ctx, const MaterialDerived* derived) {
  return derived == &ctx->frontMaterialDerived;
}

template <float (LightSource::*Color)[4]>
void setProducts(RenderContext* ctx, const MaterialDerived* derived, Product front, Product back, const float* c) {
  const Product p = isFront(ctx, derived) ? front : back;
  for (LightDerived* l = ctx->enabledLights; l != nullptr; l = l->next) {
    const float* light = l->light->*Color;
    for (int i = 0; i < 3; ++i) (l->*p)[i] = c[i] * light[i];
  }
}

// Depends on both ambient and emission, so a change of either has to call it. Emission is stored
// scaled and ambient unscaled, so the terms share a unit only if lightModelAmbient carries the
// channel scale.
void setSceneColor(const RenderContext* ctx, const MaterialState* m, MaterialDerived* d) {
  const float* a = ctx->lighting.lightModelAmbient;
  for (int i = 0; i < 3; ++i) {
    d->sceneColor[i] = static_cast<float>(static_cast<double>(a[i]) * m->ambient[i] + m->emission[i]);
  }
}

// Clamps before scaling, so an alpha of 1.5 ends up as exactly the alpha scale.
void setDiffuseAlpha(const RenderContext* ctx, MaterialDerived* d, float alpha) {
  const float a = isNegative(alpha) ? 0.0f : (alpha > 1.0f ? 1.0f : alpha);
  d->diffuseAlpha = ctx->colorScales[3] * a;
}

void applyBoth(RenderContext* ctx) {
  ctx->colorMaterialProc(ctx, &ctx->lighting.front, &ctx->frontMaterialDerived);
  ctx->colorMaterialProc(ctx, &ctx->lighting.back, &ctx->backMaterialDerived);
}

// Uses the two pointers that __glPickColorMaterialProcs sets for a single face; they are null when
// both faces are tracked.
void applyOne(RenderContext* ctx) { ctx->colorMaterialProc(ctx, ctx->colorMaterialMaterial, ctx->colorMaterialDerived); }

template <void (*Apply)(RenderContext*)>
void applyColorMaterial(RenderContext* ctx) {
  // Vertices already given in the primitive keep the material they had.
  __glCompletePendingBeforeMaterialChange(ctx);
  Apply(ctx);
  // With lighting on, colours come from the materials just updated, so the scaled current colour
  // is refreshed only when lighting is off.
  if (!__glLightingEnabled(ctx)) __glScaleCurrentColor(ctx);
}

struct ModeProc {
  GLenum mode;
  ColorMaterialProc proc;
};
constexpr ModeProc kModeProcs[] = {
    {GL_EMISSION, __glColorMaterialEmission},
    {GL_AMBIENT, __glColorMaterialAmbient},
    {GL_DIFFUSE, __glColorMaterialDiffuse},
    {GL_SPECULAR, __glColorMaterialSpecular},
    {GL_AMBIENT_AND_DIFFUSE, __glColorMaterialAmbientAndDiffuse},
};

}  // namespace

extern "C" {

// Clamps and scales in one step: with a scale of 255, 0.5 gives 127.5, while 1.0 and above give
// the scale itself without a multiplication.
void __glScaleCurrentColor(RenderContext* ctx) {
  const float* c = __glCurrentColor(ctx);
  float* out = __glScaledColor(ctx);
  for (int i = 0; i < 4; ++i) {
    const float scale = ctx->colorScales[i];
    out[i] = notPositiveBits(c[i]) ? 0.0f : (c[i] >= 1.0f ? scale : c[i] * scale);
  }
}

void __glApplyColorMaterialOne(RenderContext* ctx) { applyColorMaterial<applyOne>(ctx); }

void __glApplyColorMaterialBoth(RenderContext* ctx) { applyColorMaterial<applyBoth>(ctx); }

// Emission is scaled as it is stored and involves no light, so the scene colour is all that has to
// follow.
void __glColorMaterialEmission(RenderContext* ctx, MaterialState* m, MaterialDerived* d) {
  scaleColor(ctx, m->emission, __glCurrentColor(ctx));
  setSceneColor(ctx, m, d);
}

// Ambient enters both the scene colour and every light's ambient product, so both are rebuilt. The
// material keeps the current colour unscaled and unclamped.
void __glColorMaterialAmbient(RenderContext* ctx, MaterialState* m, MaterialDerived* d) {
  const float* c = __glCurrentColor(ctx);
  std::memcpy(m->ambient, c, sizeof(m->ambient));
  setSceneColor(ctx, m, d);
  setProducts<&LightSource::ambient>(ctx, d, &LightDerived::ambientProduct, &LightDerived::backAmbientProduct, c);
}

// Diffuse is the one component whose alpha is carried on, so diffuseAlpha must change together
// with the products.
void __glColorMaterialDiffuse(RenderContext* ctx, MaterialState* m, MaterialDerived* d) {
  const float* c = __glCurrentColor(ctx);
  std::memcpy(m->diffuse, c, sizeof(m->diffuse));
  setDiffuseAlpha(ctx, d, c[3]);
  setProducts<&LightSource::diffuse>(ctx, d, &LightDerived::diffuseProduct, &LightDerived::backDiffuseProduct, c);
}

void __glColorMaterialSpecular(RenderContext* ctx, MaterialState* m, MaterialDerived* d) {
  const float* c = __glCurrentColor(ctx);
  std::memcpy(m->specular, c, sizeof(m->specular));
  setProducts<&LightSource::specular>(ctx, d, &LightDerived::specularProduct, &LightDerived::backSpecularProduct,
                                      c);
}

void __glColorMaterialAmbientAndDiffuse(RenderContext* ctx, MaterialState* m, MaterialDerived* d) {
  __glColorMaterialAmbient(ctx, m, d);
  __glColorMaterialDiffuse(ctx, m, d);
}

void __glPickColorMaterialProcs(RenderContext* ctx) {
  // Colour material has no effect in colour-index mode, so the face pointers and colorMaterialProc
  // simply keep their old values.
  if (ctx->modes.colorIndexMode) {
    ctx->currentColorProc = kNop;
    return;
  }
  if (!__glColorMaterialEnabled(ctx)) {
    // Lit colours come from the materials, so without colour material a new current colour matters
    // only when lighting is off.
    ctx->currentColorProc = __glLightingEnabled(ctx) ? kNop : __glScaleCurrentColor;
    return;
  }
  LightingAttribs& l = ctx->lighting;
  switch (l.colorMaterialFace) {
    case GL_FRONT:
      ctx->colorMaterialMaterial = &l.front;
      ctx->colorMaterialDerived = &ctx->frontMaterialDerived;
      ctx->currentColorProc = __glApplyColorMaterialOne;
      break;
    case GL_BACK:
      ctx->colorMaterialMaterial = &l.back;
      ctx->colorMaterialDerived = &ctx->backMaterialDerived;
      ctx->currentColorProc = __glApplyColorMaterialOne;
      break;
    default:
      // applyBoth names the two materials itself, so the single-face pointers are cleared rather
      // than left at an earlier face.
      ctx->colorMaterialMaterial = nullptr;
      ctx->colorMaterialDerived = nullptr;
      ctx->currentColorProc = __glApplyColorMaterialBoth;
      break;
  }
  // A mode missing from the table leaves the previous colorMaterialProc in place.
  for (const ModeProc& m : kModeProcs) {
    if (m.mode == l.colorMaterialMode) ctx->colorMaterialProc = m.proc;
  }
}
}
