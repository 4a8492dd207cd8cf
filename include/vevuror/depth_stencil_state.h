// The GL state the depth, stencil and colour-index buffers read. The state
// commands write it; the buffer records turn it into procedures and tables
// when validation runs.
#pragma once
#include <GL/gl.h>
#include <cstdint>

struct DepthTestState {
  GLenum function;        // GL_NEVER .. GL_ALWAYS, as the application set it
  GLboolean writeEnable;  // glDepthMask, stored unchanged
  double clearValue;      // 0 .. 1
};

// Values are kept in 16 bits, already limited to the stencil bits.
struct StencilTestState {
  GLenum function;
  int16_t clearValue;
  int16_t reference;
  int16_t valueMask;
  int16_t writeMask;
  GLenum fail;
  GLenum depthFail;
  GLenum depthPass;
};

// What the colour-index stores and clears read besides the RasterKey.
struct IndexColorState {
  GLenum logicOp;            // GL_CLEAR .. GL_SET
  float clearIndex;          // four fraction bits, wrapped into the index range
  uint32_t indexWriteMask;   // already limited to the index bits
  GLenum drawBufferMode;     // 0 (GL_NONE), GL_FRONT, GL_BACK, GL_FRONT_AND_BACK
};
