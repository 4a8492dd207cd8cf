// The lighting and fog groups of a context. Light colours, the light-model
// ambient, the material emission and the fog colour are held multiplied by
// the front colour buffer's channel maxima; material ambient, diffuse and
// specular stay in unit scale.
#pragma once
#include <GL/gl.h>
#include <cstdint>

struct LightSource {
  float ambient[4];
  float diffuse[4];
  float specular[4];
  float position[4];     // as given, object coordinates
  float eyePosition[4];  // position under the modelview matrix in force then
  float spotDirection[4];
  float spotExponent;
  float spotCutoff;
  float constantAttenuation;
  float linearAttenuation;
  float quadraticAttenuation;
};

struct MaterialState {
  float ambient[4];
  float diffuse[4];
  float specular[4];
  float emission[4];
  float shininess;
  float ambientIndex;
  float specularIndex;
  float diffuseIndex;
  float indexOffset;
  float indexShift;
};

struct LightingAttribs {
  GLenum colorMaterialFace;
  GLenum colorMaterialMode;
  GLenum indexMaterialFace;
  GLenum indexMaterialMode;
  GLenum shadeModel;
  float lightModelAmbient[4];
  uint8_t localViewer;
  uint8_t twoSided;
  MaterialState front;
  MaterialState back;
};

struct FogAttribs {
  GLenum mode;
  float color[4];
  float density;
  float start;
  float end;
  float linearScale;
  float index;
};
