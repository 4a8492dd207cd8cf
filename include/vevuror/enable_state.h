// The capability words of a context (enable attribute group) and the
// cull-vertex position.
#pragma once
#include <cstdint>

// Bits of the enable word.
constexpr uint32_t kEnableFog = 0x20;
constexpr uint32_t kEnableLighting = 0x40;
constexpr uint32_t kEnableScissorTest = 0x4000;
constexpr uint32_t kEnableNormalize = 0x10000;

// Bits of the texture enable word.
constexpr uint32_t kEnableTextureGenS = 0x4;
constexpr uint32_t kEnableTextureGenT = 0x8;

struct EnableState {
  uint32_t enables;
  uint32_t textureEnables;
  uint32_t lightEnables;
  uint32_t clipPlaneEnables;    // bit i: GL_CLIP_PLANE0 + i
  uint16_t map1Enables;
  uint16_t map2Enables;
  uint8_t cullVertexObjectSet;  // 1 when the object-space position was set last
  float cullVertexEyePosition[4];
  float cullVertexObjectPosition[4];
};
