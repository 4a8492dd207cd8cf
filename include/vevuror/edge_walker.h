// The triangle fill's edge walker and set-up block, and the procedure types of
// the primitive renderers. Generated triangle routines and the antialiased
// fill read these records by offset, so their layout is pinned below.
#pragma once
#include <GL/gl.h>
#include <cstddef>
#include <cstdint>

struct Fragment;
struct RenderContext;
struct VertexRecord;

// Left and right edges: an integer x and a 31-bit fraction each. A row step
// adds the fraction step; bit 31 set afterwards is the carry (or borrow) and
// x then takes the carry step instead of the plain one.
struct EdgeWalker {
  int32_t leftXStep;
  int32_t leftXStepCarry;
  int32_t leftFracStep;
  int32_t leftX;
  int32_t leftFrac;
  int32_t rightXStep;
  int32_t rightXStepCarry;
  int32_t rightFracStep;
  int32_t rightX;
  int32_t rightFrac;
};
static_assert(sizeof(EdgeWalker) == 40);
static_assert(offsetof(EdgeWalker, rightXStep) == 20);

// The sorted triangle's differences (min, mid, max by ascending window y).
struct TriangleSetup {
  float area;
  float dxMinMax;
  float dxMidMax;
  float dyMinMax;
  float dyMidMax;
};
static_assert(sizeof(TriangleSetup) == 20);

// Orientation and culling bytes the triangle picker writes.
struct FaceState {
  uint8_t faceTable[2];  // orientation index -> face (0 front, 1 back)
  uint8_t faceMode[2];   // per face: 0 points, 1 lines, 2 fill
  uint8_t cullFaceIndex; // 0 cull front, 1 cull back, 2 none
};

using TriangleProc = void (*)(RenderContext* ctx, VertexRecord* a, VertexRecord* b, VertexRecord* c);
// (min, mid, max, left edge is the long one)
using TriangleFillProc = void (*)(RenderContext* ctx, VertexRecord* min, VertexRecord* mid, VertexRecord* max,
                                  GLboolean leftIsLong);
using PointRenderProc = void (*)(RenderContext* ctx, VertexRecord* v);
using LineRenderProc = void (*)(RenderContext* ctx, VertexRecord* a, VertexRecord* b);
// (output colour, input colour, fog factor)
using FogBlendProc = void (*)(RenderContext* ctx, float* out, const float* in, float factor);
// Fogs one fragment record's colour in place from its eye z.
using FogFragmentProc = void (*)(RenderContext* ctx, Fragment* fragment, float eyeZ);
// (set-up block, s, t, q) -> level-of-detail rho of that vertex
using PolygonRhoProc = float (*)(RenderContext* ctx, const TriangleSetup* setup, float s, float t, float q);
// (s, t, q) of a line's vertex -> its level-of-detail rho
using LineRhoProc = float (*)(RenderContext* ctx, float s, float t, float q);

// The renderer slots the point, line and triangle pickers fill.
struct PrimitiveProcs {
  TriangleProc triangleProc;
  TriangleFillProc fillProc;
  TriangleFillProc savedFillProc;  // what the flat-fog wrapper calls
  PointRenderProc pointVertexProc;
  PointRenderProc pointProc;
  PointRenderProc pointProcInner;  // what the point fog wrapper calls
  PointRenderProc lineStripVertexProc;
  PointRenderProc linesSecondVertexProc;
  LineRenderProc lineProc;
  LineRenderProc lineProcInner;  // what the line fog wrapper calls
  FogBlendProc fogBlendProc;
  PolygonRhoProc polygonRhoProc;
  FogFragmentProc fogProc;  // single fragments of points and pixel rectangles
  LineRhoProc lineRhoProc;  // null: textured lines sample with rho 0
};

// Array-pipeline flag: the pickers install renderers that draw nothing.
constexpr uint32_t AP_NULL_PRIMITIVES = 0x100;
