// The value counts of the fog, light, light-model and material pnames and the
// material argument check, as list recording needs them. They are weak: the
// lighting state commands define the same procedures, and theirs take over.
#include "core/list_commands.h"

// Answers how many values a lighting or fog pname takes, and whether the arguments of a material
// call are valid. A count of -1 stands for an unknown pname, which the recorders turn into an
// invalid-enum record. The same counts give playback the length of a parameter record, so
// recording and playback must see the same answers. The integer forms forward to the float forms
// to keep the two in step.
#define VEVUROR_WEAK __attribute__((weak))

extern "C" {

VEVUROR_WEAK GLint __glFogfvSize(GLenum pname) {
  switch (pname) {
    case GL_FOG_INDEX:
    case GL_FOG_DENSITY:
    case GL_FOG_START:
    case GL_FOG_END:
    case GL_FOG_MODE: return 1;
    case GL_FOG_COLOR: return 4;
    default: return -1;
  }
}
VEVUROR_WEAK GLint __glFogivSize(GLenum pname) { return __glFogfvSize(pname); }

VEVUROR_WEAK GLint __glLightfvSize(GLenum pname) {
  switch (pname) {
    case GL_AMBIENT:
    case GL_DIFFUSE:
    case GL_SPECULAR:
    case GL_POSITION: return 4;
    case GL_SPOT_DIRECTION: return 3;
    case GL_SPOT_EXPONENT:
    case GL_SPOT_CUTOFF:
    case GL_CONSTANT_ATTENUATION:
    case GL_LINEAR_ATTENUATION:
    case GL_QUADRATIC_ATTENUATION: return 1;
    default: return -1;
  }
}
VEVUROR_WEAK GLint __glLightivSize(GLenum pname) { return __glLightfvSize(pname); }

VEVUROR_WEAK GLint __glLightModelfvSize(GLenum pname) {
  switch (pname) {
    case GL_LIGHT_MODEL_LOCAL_VIEWER:
    case GL_LIGHT_MODEL_TWO_SIDE: return 1;
    case GL_LIGHT_MODEL_AMBIENT: return 4;
    default: return -1;
  }
}
VEVUROR_WEAK GLint __glLightModelivSize(GLenum pname) { return __glLightModelfvSize(pname); }

// The count covers the whole pname, not each face: GL_AMBIENT_AND_DIFFUSE takes one set of 4
// values for both properties, and GL_COLOR_INDEXES takes 3 indexes.
VEVUROR_WEAK GLint __glMaterialfvSize(GLenum pname) {
  switch (pname) {
    case GL_AMBIENT:
    case GL_DIFFUSE:
    case GL_SPECULAR:
    case GL_EMISSION:
    case GL_AMBIENT_AND_DIFFUSE: return 4;
    case GL_SHININESS: return 1;
    case GL_COLOR_INDEXES: return 3;
    default: return -1;
  }
}
VEVUROR_WEAK GLint __glMaterialivSize(GLenum pname) { return __glMaterialfvSize(pname); }

// Returns 0 or the GL error to record. The face is tested before the pname, and the value matters
// for GL_SHININESS alone, where 0 and 128 themselves are allowed and 128.5 gives GL_INVALID_VALUE.
// Passing this check does not promise a count: GL_INDEX_SHIFT gets 0 here but -1 from
// __glMaterialfvSize.
VEVUROR_WEAK GLenum __glCheckMaterialArgs(GLenum face, GLenum pname, GLfloat firstValue) {
  if (face != GL_FRONT && face != GL_BACK && face != GL_FRONT_AND_BACK) return GL_INVALID_ENUM;
  switch (pname) {
    case GL_AMBIENT:
    case GL_DIFFUSE:
    case GL_SPECULAR:
    case GL_EMISSION:
    case GL_AMBIENT_AND_DIFFUSE:
    case GL_COLOR_INDEXES:
    case GL_INDEX_SHIFT:
    case GL_INDEX_OFFSET: return 0;
    case GL_SHININESS: return (firstValue < 0.0f || firstValue > 128.0f) ? GL_INVALID_VALUE : 0;
    default: return GL_INVALID_ENUM;
  }
}
}
