// The raster and fragment state groups of a context: point, line, polygon,
// polygon stipple, depth, accumulation clear, stencil, the enables, the
// colour-buffer settings, the hints and the cull-vertex position. Each group
// is one record so that the attribute stack saves and restores it whole.
#pragma once
#include <GL/gl.h>
#include <cstdint>

struct PointAttribs {
  float requestedSize;
  float smoothSize;   // rounded to the granularity within the size range
  int32_t aliasedSize;
};

struct LineAttribs {
  float requestedWidth;
  float smoothWidth;
  int32_t aliasedWidth;
  uint16_t stipple;
  int16_t stippleRepeat;  // 1 .. 256
};

struct PolygonAttribs {
  GLenum frontMode;
  GLenum backMode;
  GLenum cullFace;
  GLenum frontFace;
  float offsetFactor;
  float offsetUnits;
};

struct StippleAttribs {
  uint8_t stipple[128];  // 32 rows of 4 bytes, in the client image's row order
};

struct DepthAttribs {
  GLenum function;
  GLboolean writeEnable;
  double clearValue;
};

struct AccumAttribs {
  float clearColor[4];
};

struct StencilAttribs {
  GLenum function;
  int16_t clearValue;
  int16_t reference;
  int16_t valueMask;
  int16_t writeMask;
  GLenum fail;
  GLenum depthFail;
  GLenum depthPass;
};

// Bits of the enable word.
constexpr uint32_t kEnableAlphaTest = 0x1;
constexpr uint32_t kEnableBlend = 0x2;
constexpr uint32_t kEnableIndexLogicOp = 0x4;
constexpr uint32_t kEnableDither = 0x8;
constexpr uint32_t kEnableDepthTest = 0x10;
constexpr uint32_t kEnableFog = 0x20;
constexpr uint32_t kEnableLighting = 0x40;
constexpr uint32_t kEnableColorMaterial = 0x80;
constexpr uint32_t kEnableLineStipple = 0x100;
constexpr uint32_t kEnableLineSmooth = 0x200;
constexpr uint32_t kEnablePointSmooth = 0x400;
constexpr uint32_t kEnablePolygonSmooth = 0x800;
constexpr uint32_t kEnableCullFace = 0x1000;
constexpr uint32_t kEnablePolygonStipple = 0x2000;
constexpr uint32_t kEnableScissorTest = 0x4000;
constexpr uint32_t kEnableStencilTest = 0x8000;
constexpr uint32_t kEnableNormalize = 0x10000;
constexpr uint32_t kEnableAutoNormal = 0x20000;
constexpr uint32_t kEnablePolygonOffsetPoint = 0x40000;
constexpr uint32_t kEnablePolygonOffsetLine = 0x80000;
constexpr uint32_t kEnablePolygonOffsetFill = 0x100000;
constexpr uint32_t kEnableColorLogicOp = 0x200000;
constexpr uint32_t kEnableIndexMaterial = 0x400000;
constexpr uint32_t kEnableIndexTest = 0x800000;
constexpr uint32_t kEnableCullVertex = 0x1000000;

// Bits of the texture enable word.
constexpr uint32_t kEnableTexture1D = 0x1;
constexpr uint32_t kEnableTexture2D = 0x2;
constexpr uint32_t kEnableTexGenS = 0x4;
constexpr uint32_t kEnableTexGenT = 0x8;
constexpr uint32_t kEnableTexGenR = 0x10;
constexpr uint32_t kEnableTexGenQ = 0x20;

struct EnableAttribs {
  uint32_t enables;
  uint32_t textureEnables;
  uint32_t lightEnables;      // bit i: GL_LIGHT0 + i
  uint32_t clipPlaneEnables;  // bit i: GL_CLIP_PLANE0 + i
  uint16_t map1Enables;       // bit (target - GL_MAP1_COLOR_4)
  uint16_t map2Enables;       // bit (target - GL_MAP2_COLOR_4)
};

// The colour-buffer settings the fragment operations and colour stores read.
struct FragmentOpState {
  GLenum alphaFunc;
  float alphaRef;  // 0 .. 1
  GLenum blendSrc;
  GLenum blendDst;
  GLenum indexFunc;
  float indexRef;
  GLenum logicOp;
  float clearColor[4];  // 0 .. 1
  float clearIndex;     // four fraction bits, wrapped into the index range
  uint32_t indexWriteMask;
  GLboolean colorMask[4];  // red, green, blue, alpha, as given
  // The buffer in effect: 0 (GL_NONE: no colour is written anywhere),
  // GL_FRONT, GL_BACK, GL_FRONT_AND_BACK or GL_AUXi.
  GLenum drawBufferMode;
  GLenum drawBufferRequested;
};

struct HintAttribs {
  GLenum perspectiveCorrection;
  GLenum pointSmooth;
  GLenum lineSmooth;
  GLenum polygonSmooth;
  GLenum fog;
};

// Where the cull-vertex test looks from: the position set last decides.
struct CullVertexState {
  uint8_t objectPositionSet;  // 0: eye position set last, 1: object position
  float eyePosition[4];
  float objectPosition[4];
};

// The client arrays switched on: the groups of the array format word that
// are enabled, and one bit per array.
struct ArrayEnableState {
  uint32_t enableMask;
  uint32_t enableBits;
};
