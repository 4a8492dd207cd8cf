// Validation: the dirty words state commands mark, the RasterKey bits, the
// vertex need bits, and the procedures validation calls besides the pickers.
#pragma once
#include "vevuror/vertex_record.h"
#include <GL/gl.h>
#include <cstdint>

struct RenderContext;

// General dirty word.
namespace dirty {
constexpr uint32_t kGeneral = 0x1;
constexpr uint32_t kLine = 0x2;
constexpr uint32_t kPolygon = 0x4;
constexpr uint32_t kPoint = 0x8;
constexpr uint32_t kPixel = 0x10;
constexpr uint32_t kLighting = 0x20;
constexpr uint32_t kPolygonStipple = 0x40;
constexpr uint32_t kDepth = 0x80;
constexpr uint32_t kScissor = 0x100;
constexpr uint32_t kVertexArrays = 0x200;
constexpr uint32_t kAll = 0x3FF;
// Ancillary dirty word.
constexpr uint32_t kAlphaTest = 0x1;
constexpr uint32_t kStencilFunc = 0x2;
constexpr uint32_t kStencilOp = 0x4;
constexpr uint32_t kIndexTest = 0x8;
constexpr uint32_t kAncillaryAll = 0xFFFFFFFF;
}  // namespace dirty

namespace rasterkey {
constexpr uint32_t kRGBA = 0x1;
constexpr uint32_t kInterpolatedColor = 0x2;
constexpr uint32_t kDepthValues = 0x4;
constexpr uint32_t kTexture = 0x8;
constexpr uint32_t kPolygonStipple = 0x10;
constexpr uint32_t kStencilTest = 0x20;
constexpr uint32_t kDither = 0x40;
constexpr uint32_t kLogicOp = 0x80;
constexpr uint32_t kBlend = 0x100;
constexpr uint32_t kAlphaTest = 0x200;
constexpr uint32_t kTwoSided = 0x400;
// Some colour is held back: a write mask, or no draw buffer at all.
constexpr uint32_t kWriteMask = 0x800;
constexpr uint32_t kFragmentFog = 0x1000;
constexpr uint32_t kVertexFog = 0x2000;
constexpr uint32_t kDepthTest = 0x4000;
constexpr uint32_t kLineStipple = 0x8000;
constexpr uint32_t kCull = 0x10000;
constexpr uint32_t kSmooth = 0x20000;
constexpr uint32_t kPolygonOffset = 0x100000;
constexpr uint32_t kIndexTest = 0x200000;
constexpr uint32_t kWindowClipped = 0x400000;
constexpr uint32_t kNoMipmaps = 0x800000;
constexpr uint32_t kPerspective = 0x1000000;
}  // namespace rasterkey


// Procedures validation runs that are not pickers. Each subsystem installs
// its own when it exists; until then the slot keeps what was chosen before.
struct ValidationProcs {
  void (*pickArrayProcs)(RenderContext* ctx);
  void (*validateLighting)(RenderContext* ctx);
  void (*buildAlphaTestTable)(RenderContext* ctx);
  void (*buildIndexTestTable)(RenderContext* ctx);
  void (*convertPolygonStipple)(RenderContext* ctx);
  void (*pickVcacheProcs)(RenderContext* ctx);
  // The array pipeline's private tuning parameters: true when it took the pname.
  GLboolean (*cullParameterPrivate)(RenderContext* ctx, GLenum pname, const GLfloat* params);
};

// What validation derives besides procedures.
struct DerivedState {
  uint32_t commonNeeds;
  uint32_t frontNeeds;
  uint32_t backNeeds;
  uint32_t pendingNeeds;
  uint8_t texturing;          // a complete texture is in use
  uint8_t noMipmaps;          // its minification filter reads one level
  uint8_t vertexCacheOn;      // the vertex batch cache collects vertices
  GLenum textureEnvMode;      // the environment of the texture in use
};

extern "C" {
uint32_t __glComputeRasterKey(const RenderContext* ctx);
void __glComputeNeeds(RenderContext* ctx);
void __glPickDrawBufferProcs(RenderContext* ctx);
void __glInstallValidationProcs(RenderContext* ctx);
}
