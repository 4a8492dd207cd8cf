// glFog, glLight, glLightModel, glMaterial, glColorMaterial and
// glIndexMaterialQRV: argument tests, the stores into the lighting and fog
// groups, and the value counts the display-list code asks for.
#include <cstring>

#include "geometry/light_math.h"
#include "geometry/lighting_links.h"

using namespace lighting;

namespace {

constexpr uint32_t kDirtyGeneral = 0x1;
// The same bit is tested by __glValidateLighting in light_derived.cpp, so both constants must keep
// one value.
constexpr uint32_t kDirtyLighting = 0x20;

// These bits travel from the store procedures to __glValidateMaterialProducts, which tests them as
// plain numbers: 0x9 there is ambient with emission, 7 is ambient, diffuse and specular.
// Renumbering one means changing those masks too.
constexpr uint32_t kChangeAmbient = 0x1;
constexpr uint32_t kChangeDiffuse = 0x2;
constexpr uint32_t kChangeSpecular = 0x4;
constexpr uint32_t kChangeEmission = 0x8;
constexpr uint32_t kChangeShininess = 0x10;
constexpr uint32_t kChangeIndexes = 0x20;

// Call this only after refusedInsideBegin has returned false, because it overwrites __glBeginMode
// and would otherwise wipe out kBeginInside in the middle of a primitive.
void mark(RenderContext* ctx, uint32_t bits) {
  ctx->dirtyGeneral |= bits;
  __glBeginMode = kBeginValidate;
}

// Records the error itself, so a caller that gets true just returns with its state untouched. The
// material procedures do not call it, since GL allows glMaterial between glBegin and glEnd.
bool refusedInsideBegin() {
  if (__glBeginMode != kBeginInside) return false;
  __glSetError(GL_INVALID_OPERATION);
  return true;
}

bool isFace(GLenum face) { return face == GL_FRONT || face == GL_BACK || face == GL_FRONT_AND_BACK; }

// Upper bounds compare the bits of positive floats as signed integers, so a
// positive NaN lies above every bound.
bool aboveBits(float v, float bound) {
  // 128.0f is 0x43000000 and 128.5f is 0x43008000, so the integer order matches the float order. A
  // negative float has its top bit set and becomes a negative integer, which never lies above a
  // positive bound; that is why the callers test isNegative as well.
  return static_cast<int32_t>(bits(v)) > static_cast<int32_t>(bits(bound));
}

// With start 10 and end 60 the scale is 1 / 50 = 0.02. Equal ends give 0 in place of a division by
// zero. In other modes the scale may go stale; selecting GL_LINEAR later runs this again after the
// mode is stored.
void updateLinearFogScale(FogAttribs& fog) {
  if (fog.mode != GL_LINEAR) return;
  fog.linearScale = fog.start == fog.end ? 0.0f : 1.0f / (fog.end - fog.start);
}

LightSource* lightOf(RenderContext* ctx, GLenum light) {
  // The subtraction is unsigned, so a name below GL_LIGHT0 would wrap to a huge index; with eight
  // lights GL_LIGHT0 + 7 is the last name accepted. Callers turn null into GL_INVALID_ENUM.
  const uint32_t i = light - GL_LIGHT0;
  if (light < GL_LIGHT0 || i >= static_cast<uint32_t>(ctx->limits.lights)) return nullptr;
  return &ctx->lights[i];
}

// The spot direction moves with the modelview's upper 3x3 as a direction
// does, so a later GL_POSITION leaves it as it is.
void storeSpotDirection(RenderContext* ctx, LightSource* light, const float* d) {
  float eye[3];
  transformDirection3(eye, d, __glModelViewMatrix(ctx));
  light->spotDirection[0] = eye[0];
  light->spotDirection[1] = eye[1];
  light->spotDirection[2] = eye[2];
  light->spotDirection[3] = 0.0f;
  // light must point into ctx->lights, since its offset there picks the matching derived record.
  // The unit-length direction is written here and not by __glValidateLightSources, which leaves it
  // alone; light->spotDirection keeps the transformed vector before normalising.
  LightDerived& derived = ctx->lightDerived[light - ctx->lights];
  normalize3(derived.spotDirection, eye);
}

// Stores a light parameter whose values have passed their tests.
void storeLight(RenderContext* ctx, LightSource* light, GLenum pname, const float* v) {
  switch (pname) {
    case GL_POSITION:
      std::memcpy(light->position, v, sizeof(light->position));
      // The eye position is fixed with the modelview of this moment, so later matrix changes do
      // not move the light until GL_POSITION is given again.
      transformPoint4(light->eyePosition, light->position, __glModelViewMatrix(ctx));
      break;
    case GL_SPOT_DIRECTION:
      storeSpotDirection(ctx, light, v);
      break;
    case GL_SPOT_EXPONENT:
      light->spotExponent = v[0];
      break;
    case GL_SPOT_CUTOFF:
      light->spotCutoff = v[0];
      break;
    case GL_CONSTANT_ATTENUATION:
      light->constantAttenuation = v[0];
      break;
    case GL_LINEAR_ATTENUATION:
      light->linearAttenuation = v[0];
      break;
    case GL_QUADRATIC_ATTENUATION:
      light->quadraticAttenuation = v[0];
      break;
    default:
      break;
  }
}

// Null means the name is not a colour, and the callers use that to choose between scaling four
// components and storeLight.
float* lightColor(LightSource* light, GLenum pname) {
  switch (pname) {
    case GL_AMBIENT:
      return light->ambient;
    case GL_DIFFUSE:
      return light->diffuse;
    case GL_SPECULAR:
      return light->specular;
    default:
      return nullptr;
  }
}

template <typename T, typename Store>
void material(GLenum face, GLenum pname, const T* params, Store store) {
  RenderContext* ctx = __glCurrentContext;
  // Only the first value needs testing, as GL_SHININESS is the one name with a range. An integer
  // from 0 to 128 converts to float exactly, so both forms share the test. It comes before pending
  // vertices are completed, so a refused call stores nothing but the error.
  const GLenum error = __glCheckMaterialArgs(face, pname, static_cast<float>(params[0]));
  if (error != 0) return __glSetError(error);
  // Vertices already given in the primitive keep the material they had.
  __glCompletePendingBeforeMaterialChange(ctx);
  // A mask left at zero tells __glValidateMaterialProducts that this face did not change.
  // GL_FRONT_AND_BACK passes both tests below and stores twice.
  uint32_t front = 0;
  uint32_t back = 0;
  if (face != GL_FRONT) back = store(ctx, &ctx->lighting.back, pname, params);
  if (face != GL_BACK) front = store(ctx, &ctx->lighting.front, pname, params);
  // The derived values are brought up to date at once instead of through a dirty bit, so that a
  // change between glBegin and glEnd reaches the next vertex.
  __glValidateMaterialProducts(ctx, front, back);
  // With colour material on, GL lets the current colour rule the tracked parameter, so the colour
  // procedure has to run after the store.
  if (__glColorMaterialEnabled(ctx)) ctx->currentColorProc(ctx);
}

}  // namespace

extern "C" {

int32_t __glFogfvSize(GLenum pname) {
  switch (pname) {
    case GL_FOG_INDEX:
    case GL_FOG_DENSITY:
    case GL_FOG_START:
    case GL_FOG_END:
    case GL_FOG_MODE:
      return 1;
    case GL_FOG_COLOR:
      return 4;
    default:
      return -1;
  }
}
int32_t __glFogivSize(GLenum pname) { return __glFogfvSize(pname); }

int32_t __glLightfvSize(GLenum pname) {
  switch (pname) {
    case GL_AMBIENT:
    case GL_DIFFUSE:
    case GL_SPECULAR:
    case GL_POSITION:
      return 4;
    case GL_SPOT_DIRECTION:
      return 3;
    case GL_SPOT_EXPONENT:
    case GL_SPOT_CUTOFF:
    case GL_CONSTANT_ATTENUATION:
    case GL_LINEAR_ATTENUATION:
    case GL_QUADRATIC_ATTENUATION:
      return 1;
    default:
      return -1;
  }
}
int32_t __glLightivSize(GLenum pname) { return __glLightfvSize(pname); }

int32_t __glLightModelfvSize(GLenum pname) {
  switch (pname) {
    case GL_LIGHT_MODEL_LOCAL_VIEWER:
    case GL_LIGHT_MODEL_TWO_SIDE:
      return 1;
    case GL_LIGHT_MODEL_AMBIENT:
      return 4;
    default:
      return -1;
  }
}
int32_t __glLightModelivSize(GLenum pname) { return __glLightModelfvSize(pname); }

int32_t __glMaterialfvSize(GLenum pname) {
  switch (pname) {
    case GL_AMBIENT:
    case GL_DIFFUSE:
    case GL_SPECULAR:
    case GL_EMISSION:
    case GL_AMBIENT_AND_DIFFUSE:
      return 4;
    case GL_SHININESS:
      return 1;
    case GL_COLOR_INDEXES:
      return 3;
    default:
      return -1;
  }
}
int32_t __glMaterialivSize(GLenum pname) { return __glMaterialfvSize(pname); }

// Fog.

void APIENTRY __glImmFogfv(GLenum pname, const GLfloat* params) {
  RenderContext* ctx = __glCurrentContext;
  if (refusedInsideBegin()) return;
  FogAttribs& fog = ctx->fog;
  const float v = params[0];
  switch (pname) {
    case GL_FOG_INDEX:
      // The fraction is dropped before the mask: with a mask of 255, 300.7 becomes 300 and then
      // 44.
      fog.index = static_cast<float>(static_cast<uint32_t>(truncate(v)) & maskOfBits(ctx->modes.colorBits));
      break;
    case GL_FOG_DENSITY:
      if (isNegative(v)) return __glSetError(GL_INVALID_VALUE);
      fog.density = v;
      break;
    case GL_FOG_START:
      fog.start = v;
      break;
    case GL_FOG_END:
      fog.end = v;
      break;
    case GL_FOG_MODE: {
      const GLenum mode = static_cast<GLenum>(truncate(v));
      if (mode != GL_EXP && mode != GL_EXP2 && mode != GL_LINEAR) return __glSetError(GL_INVALID_ENUM);
      fog.mode = mode;
      break;
    }
    case GL_FOG_COLOR:
      scaleClampColor(ctx, fog.color, params);
      break;
    default:
      return __glSetError(GL_INVALID_ENUM);
  }
  // Runs after each accepted store, since mode, start and end all feed the scale. The error
  // returns above skip both this and the dirty mark.
  updateLinearFogScale(fog);
  mark(ctx, kDirtyGeneral);
}

void APIENTRY __glImmFogiv(GLenum pname, const GLint* params) {
  RenderContext* ctx = __glCurrentContext;
  if (refusedInsideBegin()) return;
  FogAttribs& fog = ctx->fog;
  const GLint v = params[0];
  switch (pname) {
    case GL_FOG_INDEX:
      // A negative index wraps through the unsigned conversion: with a mask of 255, -1 is stored
      // as 255.
      fog.index = static_cast<float>(static_cast<uint32_t>(v) & maskOfBits(ctx->modes.colorBits));
      break;
    case GL_FOG_DENSITY:
      if (v < 0) return __glSetError(GL_INVALID_VALUE);
      fog.density = static_cast<float>(v);
      break;
    case GL_FOG_START:
      fog.start = static_cast<float>(v);
      break;
    case GL_FOG_END:
      fog.end = static_cast<float>(v);
      break;
    case GL_FOG_MODE: {
      const GLenum mode = static_cast<GLenum>(v);
      if (mode != GL_EXP && mode != GL_EXP2 && mode != GL_LINEAR) return __glSetError(GL_INVALID_ENUM);
      fog.mode = mode;
      break;
    }
    case GL_FOG_COLOR:
      scaleClampIntColor(ctx, fog.color, params);
      break;
    default:
      return __glSetError(GL_INVALID_ENUM);
  }
  updateLinearFogScale(fog);
  mark(ctx, kDirtyGeneral);
}

void APIENTRY __glImmFogf(GLenum pname, GLfloat param) {
  // The range runs from GL_FOG_INDEX to GL_FOG_MODE, the names with one value. GL_FOG_COLOR lies
  // just past it and must stay out, because the vector form would read four floats from the
  // address of a single one.
  if (pname < GL_FOG_INDEX || pname > GL_FOG_MODE) return __glSetError(GL_INVALID_ENUM);
  __glImmFogfv(pname, &param);
}

void APIENTRY __glImmFogi(GLenum pname, GLint param) {
  if (pname < GL_FOG_INDEX || pname > GL_FOG_MODE) return __glSetError(GL_INVALID_ENUM);
  __glImmFogiv(pname, &param);
}

// Lights.

void APIENTRY __glImmLightfv(GLenum light, GLenum pname, const GLfloat* params) {
  RenderContext* ctx = __glCurrentContext;
  if (refusedInsideBegin()) return;
  LightSource* l = lightOf(ctx, light);
  // The ten light names are consecutive enums, so two comparisons cover them and the switches
  // below need no error case.
  if (l == nullptr || pname < GL_AMBIENT || pname > GL_QUADRATIC_ATTENUATION) return __glSetError(GL_INVALID_ENUM);
  const float v = params[0];
  switch (pname) {
    case GL_SPOT_EXPONENT:
      if (isNegative(v) || aboveBits(v, 128.0f)) return __glSetError(GL_INVALID_VALUE);
      break;
    case GL_SPOT_CUTOFF:
      // A cutoff is 0 to 90 or exactly 180, the value that makes __glValidateLightSources treat
      // the light as no spot: 90 passes, 91 and 179 fail.
      if (bits(v) != bits(180.0f) && (isNegative(v) || aboveBits(v, 90.0f))) return __glSetError(GL_INVALID_VALUE);
      break;
    case GL_CONSTANT_ATTENUATION:
    case GL_LINEAR_ATTENUATION:
    case GL_QUADRATIC_ATTENUATION:
      if (isNegative(v)) return __glSetError(GL_INVALID_VALUE);
      break;
    default:
      break;
  }
  if (float* color = lightColor(l, pname)) {
    scaleColor(ctx, color, params);
  } else {
    storeLight(ctx, l, pname, params);
  }
  mark(ctx, kDirtyLighting);
}

void APIENTRY __glImmLightiv(GLenum light, GLenum pname, const GLint* params) {
  RenderContext* ctx = __glCurrentContext;
  if (refusedInsideBegin()) return;
  LightSource* l = lightOf(ctx, light);
  if (l == nullptr || pname < GL_AMBIENT || pname > GL_QUADRATIC_ATTENUATION) return __glSetError(GL_INVALID_ENUM);
  const GLint v = params[0];
  switch (pname) {
    case GL_SPOT_EXPONENT:
      if (v < 0 || v > 128) return __glSetError(GL_INVALID_VALUE);
      break;
    case GL_SPOT_CUTOFF:
      if (v != 180 && (v < 0 || v > 90)) return __glSetError(GL_INVALID_VALUE);
      break;
    case GL_CONSTANT_ATTENUATION:
    case GL_LINEAR_ATTENUATION:
    case GL_QUADRATIC_ATTENUATION:
      if (v < 0) return __glSetError(GL_INVALID_VALUE);
      break;
    default:
      break;
  }
  if (float* color = lightColor(l, pname)) {
    scaleIntColor(ctx, color, params);
  } else {
    float f[4] = {};
    // Copies just as many integers as the name has, three for GL_SPOT_DIRECTION, so the caller's
    // array is not overrun; the rest of f stays zero.
    for (int i = 0; i < __glLightivSize(pname); ++i) f[i] = static_cast<float>(params[i]);
    storeLight(ctx, l, pname, f);
  }
  mark(ctx, kDirtyLighting);
}

void APIENTRY __glImmLightf(GLenum light, GLenum pname, GLfloat param) {
  // The names below GL_SPOT_EXPONENT need three or four values and are refused, since param
  // supplies one.
  if (pname < GL_SPOT_EXPONENT || pname > GL_QUADRATIC_ATTENUATION) return __glSetError(GL_INVALID_ENUM);
  __glImmLightfv(light, pname, &param);
}

void APIENTRY __glImmLighti(GLenum light, GLenum pname, GLint param) {
  if (pname < GL_SPOT_EXPONENT || pname > GL_QUADRATIC_ATTENUATION) return __glSetError(GL_INVALID_ENUM);
  __glImmLightiv(light, pname, &param);
}

// Light model.

void APIENTRY __glImmLightModelfv(GLenum pname, const GLfloat* params) {
  RenderContext* ctx = __glCurrentContext;
  if (refusedInsideBegin()) return;
  LightingAttribs& l = ctx->lighting;
  switch (pname) {
    case GL_LIGHT_MODEL_LOCAL_VIEWER:
      l.localViewer = isZero(params[0]) ? 0 : 1;
      break;
    case GL_LIGHT_MODEL_TWO_SIDE:
      l.twoSided = isZero(params[0]) ? 0 : 1;
      break;
    case GL_LIGHT_MODEL_AMBIENT:
      scaleColor(ctx, l.lightModelAmbient, params);
      break;
    default:
      return __glSetError(GL_INVALID_ENUM);
  }
  // localViewer helps decide needsGeneral and the ambient colour feeds sceneColor, so the lighting
  // bit makes the next __glValidateLighting rebuild both.
  mark(ctx, kDirtyLighting);
}

void APIENTRY __glImmLightModeliv(GLenum pname, const GLint* params) {
  RenderContext* ctx = __glCurrentContext;
  if (refusedInsideBegin()) return;
  LightingAttribs& l = ctx->lighting;
  switch (pname) {
    case GL_LIGHT_MODEL_LOCAL_VIEWER:
      l.localViewer = params[0] != 0 ? 1 : 0;
      break;
    case GL_LIGHT_MODEL_TWO_SIDE:
      l.twoSided = params[0] != 0 ? 1 : 0;
      break;
    case GL_LIGHT_MODEL_AMBIENT:
      scaleIntColor(ctx, l.lightModelAmbient, params);
      break;
    default:
      return __glSetError(GL_INVALID_ENUM);
  }
  mark(ctx, kDirtyLighting);
}

void APIENTRY __glImmLightModelf(GLenum pname, GLfloat param) {
  if (pname != GL_LIGHT_MODEL_LOCAL_VIEWER && pname != GL_LIGHT_MODEL_TWO_SIDE) return __glSetError(GL_INVALID_ENUM);
  __glImmLightModelfv(pname, &param);
}

void APIENTRY __glImmLightModeli(GLenum pname, GLint param) {
  if (pname != GL_LIGHT_MODEL_LOCAL_VIEWER && pname != GL_LIGHT_MODEL_TWO_SIDE) return __glSetError(GL_INVALID_ENUM);
  __glImmLightModeliv(pname, &param);
}

// Materials.

GLenum __glCheckMaterialArgs(GLenum face, GLenum pname, float first) {
  if (!isFace(face)) return GL_INVALID_ENUM;
  switch (pname) {
    case GL_AMBIENT:
    case GL_DIFFUSE:
    case GL_SPECULAR:
    case GL_EMISSION:
    case GL_AMBIENT_AND_DIFFUSE:
    case GL_COLOR_INDEXES:
    case GL_INDEX_SHIFT:
    case GL_INDEX_OFFSET:
      return 0;
    case GL_SHININESS:
      return isNegative(first) || aboveBits(first, 128.0f) ? GL_INVALID_VALUE : 0;
    default:
      return GL_INVALID_ENUM;
  }
}

uint32_t __glStoreMaterialf(RenderContext* ctx, MaterialState* m, GLenum pname, const GLfloat* v) {
  switch (pname) {
    case GL_AMBIENT:
      // Ambient, diffuse and specular stay unscaled, while emission below goes through scaleColor
      // as the light colours do. Derived products multiply a material colour by a light colour, so
      // the scale enters each product once; emission is added to such a product and needs the
      // scale of its own.
      std::memcpy(m->ambient, v, sizeof(m->ambient));
      return kChangeAmbient;
    case GL_DIFFUSE:
      std::memcpy(m->diffuse, v, sizeof(m->diffuse));
      return kChangeDiffuse;
    case GL_SPECULAR:
      std::memcpy(m->specular, v, sizeof(m->specular));
      return kChangeSpecular;
    case GL_EMISSION:
      scaleColor(ctx, m->emission, v);
      return kChangeEmission;
    case GL_SHININESS:
      m->shininess = v[0];
      return kChangeShininess;
    case GL_AMBIENT_AND_DIFFUSE:
      std::memcpy(m->ambient, v, sizeof(m->ambient));
      std::memcpy(m->diffuse, v, sizeof(m->diffuse));
      return kChangeAmbient | kChangeDiffuse;
    case GL_COLOR_INDEXES:
      // The order is ambient, diffuse, specular; the derived record keeps the last two as
      // differences from the first, so a change to any of them is reported under one bit.
      m->ambientIndex = v[0];
      m->diffuseIndex = v[1];
      m->specularIndex = v[2];
      return kChangeIndexes;
    case GL_INDEX_OFFSET:
      m->indexOffset = v[0];
      return kChangeIndexes;
    case GL_INDEX_SHIFT:
      m->indexShift = v[0];
      return kChangeIndexes;
    default:
      return 0;
  }
}

uint32_t __glStoreMateriali(RenderContext* ctx, MaterialState* m, GLenum pname, const GLint* v) {
  // Only colour components go through fromInt. Shininess and the index values below are plain
  // numbers and are converted by a cast, so 64 stays 64.
  auto unit = [](float* out, const GLint* in) {
    for (int i = 0; i < 4; ++i) out[i] = fromInt(in[i]);
  };
  switch (pname) {
    case GL_AMBIENT:
      unit(m->ambient, v);
      return kChangeAmbient;
    case GL_DIFFUSE:
      unit(m->diffuse, v);
      return kChangeDiffuse;
    case GL_SPECULAR:
      unit(m->specular, v);
      return kChangeSpecular;
    case GL_EMISSION:
      scaleIntColor(ctx, m->emission, v);
      return kChangeEmission;
    case GL_SHININESS:
      m->shininess = static_cast<float>(v[0]);
      return kChangeShininess;
    case GL_AMBIENT_AND_DIFFUSE:
      unit(m->ambient, v);
      unit(m->diffuse, v);
      return kChangeAmbient | kChangeDiffuse;
    case GL_COLOR_INDEXES:
      m->ambientIndex = static_cast<float>(v[0]);
      m->diffuseIndex = static_cast<float>(v[1]);
      m->specularIndex = static_cast<float>(v[2]);
      return kChangeIndexes;
    case GL_INDEX_OFFSET:
      m->indexOffset = static_cast<float>(v[0]);
      return kChangeIndexes;
    case GL_INDEX_SHIFT:
      m->indexShift = static_cast<float>(v[0]);
      return kChangeIndexes;
    default:
      return 0;
  }
}

void APIENTRY __glImmMaterialfv(GLenum face, GLenum pname, const GLfloat* params) {
  material(face, pname, params, __glStoreMaterialf);
}

void APIENTRY __glImmMaterialiv(GLenum face, GLenum pname, const GLint* params) {
  material(face, pname, params, __glStoreMateriali);
}

void APIENTRY __glImmMaterialf(GLenum face, GLenum pname, GLfloat param) {
  // GL_SHININESS has a single value; letting GL_AMBIENT through would make the store read four
  // floats from one.
  if (pname != GL_SHININESS) return __glSetError(GL_INVALID_ENUM);
  __glImmMaterialfv(face, pname, &param);
}

void APIENTRY __glImmMateriali(GLenum face, GLenum pname, GLint param) {
  if (pname != GL_SHININESS && pname != GL_INDEX_SHIFT && pname != GL_INDEX_OFFSET) {
    return __glSetError(GL_INVALID_ENUM);
  }
  __glImmMaterialiv(face, pname, &param);
}

// Colour and index material.

void APIENTRY __glImmColorMaterial(GLenum face, GLenum mode) {
  RenderContext* ctx = __glCurrentContext;
  if (refusedInsideBegin()) return;
  if (!isFace(face)) return __glSetError(GL_INVALID_ENUM);
  switch (mode) {
    case GL_AMBIENT:
    case GL_DIFFUSE:
    case GL_SPECULAR:
    case GL_EMISSION:
    case GL_AMBIENT_AND_DIFFUSE:
      break;
    default:
      return __glSetError(GL_INVALID_ENUM);
  }
  ctx->lighting.colorMaterialFace = face;
  ctx->lighting.colorMaterialMode = mode;
  if (__glColorMaterialEnabled(ctx)) {
    // The pick runs first, with the new face and mode already in place, and currentColorProc is
    // read from ctx only after it. With colour material off the two values are just stored.
    ctx->pick.colorMaterial(ctx);
    ctx->currentColorProc(ctx);
  }
}

void APIENTRY __glImmIndexMaterialQRV(GLenum face, GLenum mode) {
  RenderContext* ctx = __glCurrentContext;
  if (refusedInsideBegin()) return;
  if (!isFace(face) || mode != GL_INDEX_OFFSET) return __glSetError(GL_INVALID_ENUM);
  ctx->lighting.indexMaterialFace = face;
  ctx->lighting.indexMaterialMode = mode;
}
}
