// The transform state of a context: viewport, depth range, matrix mode, user
// clip planes, scissor box, the matrix stacks and the matrix procedure words.
#pragma once
#include <GL/gl.h>
#include <cstdint>

#include "vevuror/matrix.h"
#include "vevuror/vertex_record.h"

struct RenderContext;

// Saved and restored as one block by the viewport attribute group.
struct ViewportState {
  int32_t viewport[4];          // x, y, width, height (width and height clamped)
  double depthRange[2];         // near, far, clamped to [0, 1]
  float viewportTransform[6];   // x scale, x offset, y scale, y offset, z scale, z offset
};

// Matrix mode and the user clip planes.
struct TransformModeState {
  GLenum matrixMode;
  float (*eyeClipPlanes)[4];    // one plane per possible clip plane, eye space
};

struct ScissorState {
  int32_t scissorBox[4];        // x, y, width, height of the last glScissor
};

using MatrixEntryProc = void (*)(RenderContext* ctx, MatrixStackEntry* entry);

// Matrix procedure words; the defaults hold the procedures of the matrix
// code, and push, pop and load identity follow the matrix mode.
struct MatrixProcs {
  void (*copyMatrix)(MatrixRecord* dst, const MatrixRecord* src);
  void (*invertTransposeMatrix)(MatrixRecord* dst, const MatrixRecord* src);
  void (*makeIdentity)(MatrixRecord* m);
  void (*multMatrix)(MatrixRecord* dst, const MatrixRecord* first, const MatrixRecord* second);
  void (*normalize)(float* dst, const float* src);
  void (*pushMatrix)(RenderContext* ctx);
  void (*popMatrix)(RenderContext* ctx);
  void (*loadIdentity)(RenderContext* ctx);
  MatrixEntryProc computeInverse;
};

struct MatrixStacks {
  MatrixStackEntry* modelViewStack;
  MatrixStackEntry* modelViewTop;
  MatrixStackEntry* projectionStack;
  MatrixStackEntry* projectionTop;
  uint32_t projectionSerial;    // the last serial handed to a projection matrix
  MatrixStackEntry* textureStack;
  MatrixStackEntry* textureTop;
  VertexRecord* clipScratchVertices;
  float objectEyePosition[4];   // the cull-vertex eye position in object space
  float viewportDrawableHeight; // drawable height when the viewport last changed
};

constexpr int kClipScratchExtra = 12;

extern "C" {
// Stacks and the combined matrix.
bool __glInitClipPlanes(RenderContext* ctx);
void __glInitTransform(RenderContext* ctx);
void __glFreeTransform(RenderContext* ctx);
void __glLoadCurrentMatrix(RenderContext* ctx, const MatrixRecord* m);
void __glMultCurrentMatrix(RenderContext* ctx, const void* argument, MatrixOperation operation);
void __glPushModelViewMatrix(RenderContext* ctx);
void __glPopModelViewMatrix(RenderContext* ctx);
void __glLoadIdentityModelView(RenderContext* ctx);
void __glPushProjectionMatrix(RenderContext* ctx);
void __glPopProjectionMatrix(RenderContext* ctx);
void __glLoadIdentityProjection(RenderContext* ctx);
void __glPushTextureMatrix(RenderContext* ctx);
void __glPopTextureMatrix(RenderContext* ctx);
void __glLoadIdentityTexture(RenderContext* ctx);
void __glPickMatrixProcs(RenderContext* ctx);
void __glComputeModelViewInverse(RenderContext* ctx, MatrixStackEntry* entry);
void __glUpdateCombinedMatrix(RenderContext* ctx, MatrixRecord* combined);
void __glComputeObjectEyePosition(RenderContext* ctx, MatrixStackEntry* entry);
void __glRenumberProjectionSerials(RenderContext* ctx);

// Viewport, depth range, scissor and the clip box.
void __glUpdateViewportTransform(RenderContext* ctx);
void __glSetDepthRange(RenderContext* ctx, double zNear, double zFar);
void __glApplyDepthRange(RenderContext* ctx);
void __glUpdateWindowClipBox(RenderContext* ctx);
void __glViewportChanged(RenderContext* ctx);
void __glScissorChanged(RenderContext* ctx);

// The installers of the matrix procedure words and of the transform defaults.
void __glInstallMatrixProcs(RenderContext* ctx);
}
