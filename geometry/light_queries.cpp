// glGetLight and glGetMaterial, and the lighting, fog and colour-material
// values of the generic state queries.
#include "geometry/light_math.h"
#include "geometry/lighting_links.h"

using namespace lighting;

namespace {

// Answers light and material queries in float and integer form. Each entry point instantiates a
// template that checks the call and picks the record; an answer function then fills an Answer with
// the values, their count and a colour flag, and the writer given as template argument converts
// them to the caller's type. The caller's array is written only after the checks have passed, so a
// refused query leaves params untouched. The glBegin test comes first, so there the error is
// GL_INVALID_OPERATION even when an enum is wrong too.
bool refusedInsideBegin() {
  if (__glBeginMode != kBeginInside) return false;
  __glSetError(GL_INVALID_OPERATION);
  return true;
}

// A queried value: unit-range colours take the colour rule in the integer
// forms, everything else is rounded.
struct Answer {
  // Only the first count entries are set; the rest stay indeterminate, so a writer must stop at
  // count.
  float values[4];
  int32_t count;
  bool color;
};

// Returns false for a pname that is not a light parameter and leaves *a unset, so the caller must
// not read it then. The three colours are stored in channel scales and are brought back to unit
// range first: with oneOverRed at 1/255, a stored red of 255 is reported as 1.0.
bool lightAnswer(RenderContext* ctx, const LightSource& l, GLenum pname, Answer* a) {
  auto put = [a](const float* v, int32_t n, bool color) {
    for (int32_t i = 0; i < n; ++i) a->values[i] = v[i];
    a->count = n;
    a->color = color;
  };
  float unscaled[4];
  switch (pname) {
    case GL_AMBIENT:
      unscaleColor(ctx, unscaled, l.ambient);
      put(unscaled, 4, true);
      return true;
    case GL_DIFFUSE:
      unscaleColor(ctx, unscaled, l.diffuse);
      put(unscaled, 4, true);
      return true;
    case GL_SPECULAR:
      unscaleColor(ctx, unscaled, l.specular);
      put(unscaled, 4, true);
      return true;
    case GL_POSITION:
      // The position is reported in eye coordinates, as GL specifies, not as it was passed to
      // glLight.
      put(l.eyePosition, 4, false);
      return true;
    case GL_SPOT_DIRECTION:
      put(l.spotDirection, 3, false);
      return true;
    case GL_SPOT_EXPONENT:
      put(&l.spotExponent, 1, false);
      return true;
    case GL_SPOT_CUTOFF:
      put(&l.spotCutoff, 1, false);
      return true;
    case GL_CONSTANT_ATTENUATION:
      put(&l.constantAttenuation, 1, false);
      return true;
    case GL_LINEAR_ATTENUATION:
      put(&l.linearAttenuation, 1, false);
      return true;
    case GL_QUADRATIC_ATTENUATION:
      put(&l.quadraticAttenuation, 1, false);
      return true;
    default:
      return false;
  }
}

// Ambient, diffuse and specular are stored in unit range and go out as they are; emission alone is
// kept in channel scales and has to be unscaled.
bool materialAnswer(RenderContext* ctx, const MaterialState& m, GLenum pname, Answer* a) {
  auto put = [a](const float* v, int32_t n, bool color) {
    for (int32_t i = 0; i < n; ++i) a->values[i] = v[i];
    a->count = n;
    a->color = color;
  };
  switch (pname) {
    case GL_AMBIENT:
      put(m.ambient, 4, true);
      return true;
    case GL_DIFFUSE:
      put(m.diffuse, 4, true);
      return true;
    case GL_SPECULAR:
      put(m.specular, 4, true);
      return true;
    case GL_EMISSION: {
      float unscaled[4];
      unscaleColor(ctx, unscaled, m.emission);
      put(unscaled, 4, true);
      return true;
    }
    case GL_SHININESS:
      put(&m.shininess, 1, false);
      return true;
    case GL_COLOR_INDEXES: {
      // The indexes are separate fields, so they are gathered in the order GL returns them. They
      // are not colours: an index of 1.0 reads as integer 1.
      const float indexes[3] = {m.ambientIndex, m.diffuseIndex, m.specularIndex};
      put(indexes, 3, false);
      return true;
    }
    case GL_INDEX_OFFSET:
      put(&m.indexOffset, 1, false);
      return true;
    case GL_INDEX_SHIFT:
      put(&m.indexShift, 1, false);
      return true;
    default:
      return false;
  }
}

void writeFloats(const Answer& a, GLfloat* params) {
  for (int32_t i = 0; i < a.count; ++i) params[i] = a.values[i];
}

// A colour of 1.0 becomes floor(4294964992 * 0.5) = 2147482496, while a plain value of 2.5 becomes
// 3 and -2.5 becomes -3.
void writeInts(const Answer& a, GLint* params) {
  for (int32_t i = 0; i < a.count; ++i) params[i] = a.color ? colorToInt(a.values[i]) : roundToInt(a.values[i]);
}

template <typename T, void (*Write)(const Answer&, T*)>
void getLight(GLenum light, GLenum pname, T* params) {
  RenderContext* ctx = __glCurrentContext;
  if (refusedInsideBegin()) return;
  // Unsigned arithmetic: an enum below GL_LIGHT0 wraps to a huge index. The range tests must stay
  // ahead of lightAnswer in the condition, because its argument indexes the light array.
  const uint32_t i = light - GL_LIGHT0;
  Answer a;
  if (light < GL_LIGHT0 || i >= static_cast<uint32_t>(ctx->limits.lights) ||
      !lightAnswer(ctx, ctx->lights[i], pname, &a)) {
    return __glSetError(GL_INVALID_ENUM);
  }
  Write(a, params);
}

template <typename T, void (*Write)(const Answer&, T*)>
void getMaterial(GLenum face, GLenum pname, T* params) {
  RenderContext* ctx = __glCurrentContext;
  if (refusedInsideBegin()) return;
  // GL_FRONT_AND_BACK is refused as well, since a query can report only one face.
  if (face != GL_FRONT && face != GL_BACK) return __glSetError(GL_INVALID_ENUM);
  const MaterialState& m = face == GL_FRONT ? ctx->lighting.front : ctx->lighting.back;
  Answer a;
  if (!materialAnswer(ctx, m, pname, &a)) return __glSetError(GL_INVALID_ENUM);
  Write(a, params);
}

}  // namespace

extern "C" {

void APIENTRY __glImmGetLightfv(GLenum light, GLenum pname, GLfloat* params) {
  getLight<GLfloat, writeFloats>(light, pname, params);
}

void APIENTRY __glImmGetLightiv(GLenum light, GLenum pname, GLint* params) {
  getLight<GLint, writeInts>(light, pname, params);
}

void APIENTRY __glImmGetMaterialfv(GLenum face, GLenum pname, GLfloat* params) {
  getMaterial<GLfloat, writeFloats>(face, pname, params);
}

void APIENTRY __glImmGetMaterialiv(GLenum face, GLenum pname, GLint* params) {
  getMaterial<GLint, writeInts>(face, pname, params);
}

}
