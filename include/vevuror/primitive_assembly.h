// Primitive assembly and clipping: the procedure types of the hand-offs from
// assembled primitives to the clippers, and the records assembly keeps
// between vertices.
#pragma once
#include <cstdint>

#include "vevuror/vertex_record.h"

struct RenderContext;

// (context, v0, v1, v2, OR of the three clip codes)
using ClipTriangleProc = void (*)(RenderContext* ctx, VertexRecord* v0, VertexRecord* v1, VertexRecord* v2,
                                  uint32_t orCode);
// (context, first of `count` contiguous records)
using PolygonProc = void (*)(RenderContext* ctx, VertexRecord* first, int32_t count);
// (context, a, b): a segment that may need clipping.
using LineClipProc = void (*)(RenderContext* ctx, VertexRecord* a, VertexRecord* b);
// out := b + t (a - b) for the attributes the state uses; a is the vertex
// outside the plane, b the one inside.
using ClipInterpProc = void (*)(VertexRecord* out, const VertexRecord* a, const VertexRecord* b, float t);
// (context, x1, y1, x2, y2)
using RectProc = void (*)(RenderContext* ctx, float x1, float y1, float x2, float y2);

// Procedure slots of assembly and clipping; the defaults and the shade and
// clip-interpolation pickers fill them.
struct AssemblyProcs {
  ClipTriangleProc clipTriangleProc;
  PolygonProc polygonProc;
  LineClipProc lineClipProc;
  ClipInterpProc polygonClipInterp;
  ClipInterpProc lineClipInterp;
  RectProc rectProc;
};

// What an open primitive keeps between its vertices.
struct AssemblyState {
  VertexRecord* previousVertices[3];  // most recent first
  VertexRecord* clipScratchCursor;    // next free clip scratch record
  uint8_t lineStippleStarted;         // 0: the next segment restarts the stipple
};

// Most vertex pointers a single polygon clip pass can output, and the most
// records a polygon piece hands to the clipper.
constexpr int kClipPassVertices = 36;
constexpr int kClipPolygonInput = 16;
