// The initial lighting, material, light, fog and colour-material state, and
// the rescaling of the stored scaled colours when the buffer's channel
// maxima change.
#include <cstring>
#include <initializer_list>

#include "geometry/light_math.h"
#include "geometry/lighting_links.h"

namespace {

// Puts a context's lighting state at its starting values and later carries the stored colours over
// to new channel maxima. The defaults fill both the values a program can set and the derived
// records, whose tables are marked as not yet built. They read limits.lights and
// modes.colorIndexMode and write through the lights and lightDerived arrays, so these must be in
// place first. Rescaling multiplies in place and then requests validation, because derived
// products still hold the old scales.
constexpr uint32_t kDirtyLighting = 0x20;

void set4(float* to, float a, float b, float c, float d) {
  to[0] = a;
  to[1] = b;
  to[2] = c;
  to[3] = d;
}

// Each ratio is the new maximum over the old one: going from 255 to 31, a stored 127.5 becomes
// 127.5 * 31 / 255 = 15.5.
void rescale(float* color, const float ratio[4]) {
  for (int i = 0; i < 4; ++i) color[i] *= ratio[i];
}

}  // namespace

extern "C" {

void __glSetLightingDefaults(RenderContext* ctx) {
  LightingAttribs& l = ctx->lighting;
  l.colorMaterialFace = GL_FRONT_AND_BACK;
  l.colorMaterialMode = GL_AMBIENT_AND_DIFFUSE;
  l.indexMaterialFace = GL_FRONT_AND_BACK;
  l.indexMaterialMode = GL_INDEX_OFFSET;
  l.shadeModel = GL_SMOOTH;
  // Written in unit range, which agrees with scaled storage while the channel scales are 1.
  set4(l.lightModelAmbient, 0.2f, 0.2f, 0.2f, 1.0f);
  l.localViewer = 0;
  l.twoSided = 0;

  MaterialState& m = l.front;
  set4(m.ambient, 0.2f, 0.2f, 0.2f, 1.0f);
  set4(m.diffuse, 0.8f, 0.8f, 0.8f, 1.0f);
  set4(m.specular, 0.0f, 0.0f, 0.0f, 1.0f);
  set4(m.emission, 0.0f, 0.0f, 0.0f, 1.0f);
  m.shininess = 0.0f;
  m.ambientIndex = 0.0f;
  m.diffuseIndex = 1.0f;
  m.specularIndex = 1.0f;
  m.indexOffset = 0.0f;
  m.indexShift = 0.0f;
  // Copies the finished front material, so a front default set below this line would not reach the
  // back.
  l.back = l.front;

  for (MaterialDerived* d : {&ctx->frontMaterialDerived, &ctx->backMaterialDerived}) {
    d->shininess = -1.0f;  // the first validation builds a table
    d->specTable = nullptr;
    d->specValues = nullptr;
  }

  for (int32_t i = 0; i < ctx->limits.lights; ++i) {
    LightSource& s = ctx->lights[i];
    // GL gives only light 0 a white diffuse and specular colour; the others start black.
    const float on = i == 0 ? 1.0f : 0.0f;
    set4(s.ambient, 0.0f, 0.0f, 0.0f, 1.0f);
    set4(s.diffuse, on, on, on, 1.0f);
    set4(s.specular, on, on, on, 1.0f);
    // With w = 0 this is a direction, a light at infinity along +z.
    set4(s.position, 0.0f, 0.0f, 1.0f, 0.0f);
    set4(s.eyePosition, 0.0f, 0.0f, 1.0f, 0.0f);
    set4(s.spotDirection, 0.0f, 0.0f, -1.0f, 0.0f);
    s.spotExponent = 0.0f;
    // 180 is GL's special cutoff for a light without a cone.
    s.spotCutoff = 180.0f;
    s.constantAttenuation = 1.0f;
    s.linearAttenuation = 0.0f;
    s.quadraticAttenuation = 0.0f;

    LightDerived& d = ctx->lightDerived[i];
    // Differs from the light's own exponent of 0, matching the null spot table below.
    d.spotExponent = -1.0f;
    set4(d.eyePosition, 0.0f, 0.0f, 1.0f, 0.0f);
    d.spotDirection[0] = 0.0f;
    d.spotDirection[1] = 0.0f;
    d.spotDirection[2] = -1.0f;
    d.spotValues = nullptr;
    d.spotTable = nullptr;
  }
  ctx->enabledLights = nullptr;

  FogAttribs& f = ctx->fog;
  f.mode = GL_EXP;
  f.density = 1.0f;
  f.start = 0.0f;
  f.end = 1.0f;
  f.linearScale = 0.0f;
  set4(f.color, 0.0f, 0.0f, 0.0f, 0.0f);
  f.index = 0.0f;

  // The current colour, held in the scales in effect; a later change of the
  // colour buffer's maxima rescales it with the other stored colours.
  CurrentValues& k = ctx->current;
  set4(k.currentColor, 1.0f, 1.0f, 1.0f, 1.0f);
  if (ctx->modes.colorIndexMode) {
    // In index mode the first component carries the current index, 1, and the others are unused
    // zeros.
    set4(k.scaledColor, 1.0f, 0.0f, 0.0f, 0.0f);
  } else {
    set4(k.scaledColor, 1.0f, 1.0f, 1.0f, 1.0f);
  }
  k.currentIndex = 1.0f;

  // A call made before real procedures are picked lands in a no-op instead of a null pointer.
  ctx->lightVertex = reinterpret_cast<LightVertexProc>(__glNop);
  ctx->lightVertexInner = reinterpret_cast<LightVertexProc>(__glNop);
  ctx->lightVertexPlain = reinterpret_cast<LightVertexProc>(__glNop);
}

void __glRescaleLightingColors(RenderContext* ctx, const float ratio[4]) {
  LightingAttribs& l = ctx->lighting;
  rescale(l.lightModelAmbient, ratio);
  // Of the material colours only emission is stored scaled; the others stay in unit range and must
  // not be multiplied.
  rescale(l.front.emission, ratio);
  rescale(l.back.emission, ratio);
  rescale(ctx->fog.color, ratio);
  // In index mode this array holds an index, to which channel ratios do not apply.
  if (!ctx->modes.colorIndexMode) rescale(__glScaledColor(ctx), ratio);
  if (ctx->lights != nullptr) {
    for (int32_t i = 0; i < ctx->limits.lights; ++i) {
      rescale(ctx->lights[i].ambient, ratio);
      rescale(ctx->lights[i].diffuse, ratio);
      rescale(ctx->lights[i].specular, ratio);
    }
  }
  // The products, scene colours and diffuse alphas were made in the old
  // scales.
  ctx->dirtyGeneral |= kDirtyLighting;
  // This overwrites the begin mode, so the function must not run between glBegin and glEnd.
  __glBeginMode = kBeginValidate;
}
}
