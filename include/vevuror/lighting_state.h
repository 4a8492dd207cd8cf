// The lighting and fog groups of a context and the records lighting derives
// from them at validation.
//
// Light colours, the light-model ambient, the material emission and the fog
// colour are held multiplied by the front colour buffer's channel maxima
// (framebuffer units); material ambient, diffuse and specular stay in unit
// scale, so that every light-times-material product lands in framebuffer
// units. The lighting procedures read only the derived records.
#pragma once
#include <GL/gl.h>
#include <cstdint>

struct RenderContext;
struct VertexRecord;

constexpr int kMaxLights = 8;
constexpr int kSpecTableEntries = 256;

struct LightSource {
  float ambient[4];
  float diffuse[4];
  float specular[4];
  float position[4];       // as given, object coordinates
  float eyePosition[4];    // position under the modelview matrix in force then
  float spotDirection[4];  // eye-space direction (x, y, z, 0)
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
  float linearScale;  // 1 / (end - start), kept while the mode is GL_LINEAR
  float index;
};

// Powers x^n sampled from the cosine whose n-th power is 0.0007 up to 1.
struct SpecTable {
  int32_t refCount;
  float threshold;
  float scale;
  float shininess;
  float values[kSpecTableEntries];
};

struct SpecTableEntry {
  float shininess;
  SpecTable* table;
};

// One block: the header, then `capacity` entries sorted by shininess.
struct SpecTableCache {
  int32_t count;
  int32_t capacity;
};

inline SpecTableEntry* __glSpecTableEntries(SpecTableCache* cache) {
  return reinterpret_cast<SpecTableEntry*>(cache + 1);
}

struct MaterialDerived {
  float sceneColor[3];
  float shininess;
  const float* specValues;
  float specThreshold;
  float specScale;
  SpecTable* specTable;
  float diffuseAlpha;
  float diffuseMinusAmbientIndex;
  float specularMinusAmbientIndex;
  const float* indexOffsetSource;
};

struct LightDerived {
  float ambientProduct[3];
  float diffuseProduct[3];
  float specularProduct[3];
  float backAmbientProduct[3];
  float backDiffuseProduct[3];
  float backSpecularProduct[3];
  LightSource* light;
  float constantAttenuation;
  float linearAttenuation;
  float quadraticAttenuation;
  float spotExponent;
  float eyePosition[4];
  float spotDirection[3];
  float spotCutoffCos;
  float invConstantAttenuation;
  uint8_t isSpot;
  float halfVector[3];
  float direction[3];
  float specularLuminance;
  float diffuseLuminance;
  LightDerived* next;
  const float* spotValues;
  float spotThreshold;
  float spotScale;
  SpecTable* spotTable;
  uint8_t needsGeneral;
};

// (context, face 0 front / 1 back, vertex)
using LightVertexProc = void (*)(RenderContext* ctx, int32_t face, VertexRecord* vertex);
// Writes the current colour into the tracked component of one face.
using ColorMaterialProc = void (*)(RenderContext* ctx, MaterialState* material, MaterialDerived* derived);


extern "C" {
// Defaults of the lighting, material, light, fog and colour-material state
// (unit scale: the colour rescaling of the make-current brings the stored
// colours to the buffer's scales).
void __glSetLightingDefaults(RenderContext* ctx);
// Multiplies every stored scaled colour by ratio (new scale / old scale).
void __glRescaleLightingColors(RenderContext* ctx, const float ratio[4]);
// Releases every specular table the context holds and the cache.
void __glFreeLightingState(RenderContext* ctx);

void __glInitSpecTableCache(RenderContext* ctx);
void __glFreeSpecTableCache(RenderContext* ctx);
SpecTable* __glGetSpecTable(RenderContext* ctx, float n);
void __glReleaseSpecTable(RenderContext* ctx, SpecTable* table);
SpecTable* __glFindSpecTable(SpecTableCache* cache, float n, int32_t* index);

void __glValidateLighting(RenderContext* ctx);
void __glValidateLightSources(RenderContext* ctx);
void __glValidateMaterialProducts(RenderContext* ctx, uint32_t frontChanges, uint32_t backChanges);
void __glPickLightingProcs(RenderContext* ctx);
void __glPickColorMaterialProcs(RenderContext* ctx);

void __glScaleCurrentColor(RenderContext* ctx);
void __glApplyColorMaterialOne(RenderContext* ctx);
void __glApplyColorMaterialBoth(RenderContext* ctx);
void __glColorMaterialEmission(RenderContext* ctx, MaterialState* material, MaterialDerived* derived);
void __glColorMaterialAmbient(RenderContext* ctx, MaterialState* material, MaterialDerived* derived);
void __glColorMaterialDiffuse(RenderContext* ctx, MaterialState* material, MaterialDerived* derived);
void __glColorMaterialSpecular(RenderContext* ctx, MaterialState* material, MaterialDerived* derived);
void __glColorMaterialAmbientAndDiffuse(RenderContext* ctx, MaterialState* material, MaterialDerived* derived);

void __glLightRGBAFast(RenderContext* ctx, int32_t face, VertexRecord* vertex);
void __glLightRGBAGeneral(RenderContext* ctx, int32_t face, VertexRecord* vertex);
void __glLightCIFast(RenderContext* ctx, int32_t face, VertexRecord* vertex);
void __glLightCIFastExtra(RenderContext* ctx, int32_t face, VertexRecord* vertex);
void __glLightCIGeneral(RenderContext* ctx, int32_t face, VertexRecord* vertex);
void __glVertexFogRGBA(RenderContext* ctx, int32_t face, VertexRecord* vertex);
void __glVertexFogCI(RenderContext* ctx, int32_t face, VertexRecord* vertex);
void __glLightFogRGBA(RenderContext* ctx, int32_t face, VertexRecord* vertex);
void __glLightFogCI(RenderContext* ctx, int32_t face, VertexRecord* vertex);
void __glHomogeneousDiff(float out[3], const float p[4], const float q[4]);

int32_t __glFogfvSize(GLenum pname);
int32_t __glFogivSize(GLenum pname);
int32_t __glLightfvSize(GLenum pname);
int32_t __glLightivSize(GLenum pname);
int32_t __glLightModelfvSize(GLenum pname);
int32_t __glLightModelivSize(GLenum pname);
int32_t __glMaterialfvSize(GLenum pname);
int32_t __glMaterialivSize(GLenum pname);
GLenum __glCheckMaterialArgs(GLenum face, GLenum pname, float first);
uint32_t __glStoreMaterialf(RenderContext* ctx, MaterialState* material, GLenum pname, const GLfloat* values);
uint32_t __glStoreMateriali(RenderContext* ctx, MaterialState* material, GLenum pname, const GLint* values);

// Answers a pname of the generic state queries when it is lighting, fog or
// colour-material state: returns the value count, 0 for any other pname.

void APIENTRY __glImmFogf(GLenum pname, GLfloat param);
void APIENTRY __glImmFogfv(GLenum pname, const GLfloat* params);
void APIENTRY __glImmFogi(GLenum pname, GLint param);
void APIENTRY __glImmFogiv(GLenum pname, const GLint* params);
void APIENTRY __glImmLightf(GLenum light, GLenum pname, GLfloat param);
void APIENTRY __glImmLightfv(GLenum light, GLenum pname, const GLfloat* params);
void APIENTRY __glImmLighti(GLenum light, GLenum pname, GLint param);
void APIENTRY __glImmLightiv(GLenum light, GLenum pname, const GLint* params);
void APIENTRY __glImmLightModelf(GLenum pname, GLfloat param);
void APIENTRY __glImmLightModelfv(GLenum pname, const GLfloat* params);
void APIENTRY __glImmLightModeli(GLenum pname, GLint param);
void APIENTRY __glImmLightModeliv(GLenum pname, const GLint* params);
void APIENTRY __glImmMaterialf(GLenum face, GLenum pname, GLfloat param);
void APIENTRY __glImmMaterialfv(GLenum face, GLenum pname, const GLfloat* params);
void APIENTRY __glImmMateriali(GLenum face, GLenum pname, GLint param);
void APIENTRY __glImmMaterialiv(GLenum face, GLenum pname, const GLint* params);
void APIENTRY __glImmColorMaterial(GLenum face, GLenum mode);
void APIENTRY __glImmIndexMaterialQRV(GLenum face, GLenum mode);
void APIENTRY __glImmGetLightfv(GLenum light, GLenum pname, GLfloat* params);
void APIENTRY __glImmGetLightiv(GLenum light, GLenum pname, GLint* params);
void APIENTRY __glImmGetMaterialfv(GLenum face, GLenum pname, GLfloat* params);
void APIENTRY __glImmGetMaterialiv(GLenum face, GLenum pname, GLint* params);
}
