// Primitive assembly: the vertex-procedure state machines that turn the plain
// vertices between glBegin and glEnd into points, segments and triangles.
// Each procedure installs its successor in vertexProc and decides where the
// next vertex goes; the records a primitive still needs stay in place.
#include <cstring>

#include "geometry/assembly_procs.h"

namespace {

const VertexProc kNopVertex = reinterpret_cast<VertexProc>(__glNop);
const ContextProc kNopContext = reinterpret_cast<ContextProc>(__glNop);

inline VertexRecord* records(RenderContext* ctx) { return ctx->vertices.records; }
inline VertexRecord*& nextVertex(RenderContext* ctx) { return ctx->vertices.nextVertex; }
inline VertexRecord** previous(RenderContext* ctx) { return ctx->assemblyState.previousVertices; }
inline uint8_t currentFlag(const RenderContext* ctx) { return ctx->current.currentEdgeFlag; }

inline void completeIfMissing(RenderContext* ctx, VertexRecord* v, uint32_t needs) {
  if (needs & ~v->has) v->complete(ctx, v, needs);
}
inline void completePending(RenderContext* ctx, VertexRecord* v) {
  completeIfMissing(ctx, v, ctx->derived.pendingNeeds);
}

// Three vertices in hand-off order, the newest first: drawn at once, dropped
// when all lie outside one plane, clipped otherwise.
inline void handOffTriangle(RenderContext* ctx, VertexRecord* v0, VertexRecord* v1, VertexRecord* v2) {
  ctx->assemblyState.lineStippleStarted = 0;
  ctx->provokingVertex = v0;
  const uint32_t orCode = v0->clipCode | v1->clipCode | v2->clipCode;
  if (orCode == 0) {
    ctx->primitives.triangleProc(ctx, v0, v1, v2);
  } else if ((v0->clipCode & v1->clipCode & v2->clipCode & CLIP_MASK) == 0) {
    ctx->assembly.clipTriangleProc(ctx, v0, v1, v2, orCode);
  }
}

// A quadrilateral a, b, c, d in GL order, drawn as (d, a, b) and (d, b, c)
// with the diagonal b-d flagged interior in both.
inline void handOffQuad(RenderContext* ctx, VertexRecord* a, VertexRecord* b, VertexRecord* c, VertexRecord* d) {
  ctx->provokingVertex = d;
  ctx->assemblyState.lineStippleStarted = 0;
  const uint32_t orCode = a->clipCode | b->clipCode | c->clipCode | d->clipCode;
  if (orCode == 0) {
    const uint8_t bFlag = b->edgeFlag;
    b->edgeFlag = 0;
    ctx->primitives.triangleProc(ctx, d, a, b);
    b->edgeFlag = bFlag;
    d->edgeFlag = 0;
    ctx->primitives.triangleProc(ctx, d, b, c);
  } else if ((a->clipCode & b->clipCode & c->clipCode & d->clipCode & CLIP_MASK) == 0) {
    VertexRecord* polygon[4] = {a, b, c, d};
    __glClipPolygon(ctx, polygon, 4, orCode);
  }
}

inline void begin(RenderContext* ctx, VertexProc first) {
  nextVertex(ctx) = records(ctx);
  ctx->vertexProc = first;
  ctx->completePendingVertices = __glCompletePendingVertices;
}

inline void endPrimitive(RenderContext* ctx) {
  ctx->vertexProc = kNopVertex;
  ctx->endProc = __glEndDefault;
}

}  // namespace

extern "C" {

// Points: the point picker's vertex procedure takes every vertex.
void __glBeginPoints(RenderContext* ctx) {
  nextVertex(ctx) = records(ctx);
  ctx->vertexProc = ctx->primitives.pointVertexProc;
  ctx->endProc = __glEndPoints;
  ctx->completePendingVertices = kNopContext;
}

void __glEndPoints(RenderContext* ctx) { endPrimitive(ctx); }

// Takes a vertex of a primitive that is not complete yet, with the edge flag
// in force, and moves to the state that waits for the next one.
inline void collectVertex(RenderContext* ctx, VertexRecord* v, VertexProc next) {
  v->edgeFlag = currentFlag(ctx);
  nextVertex(ctx) = v + 1;
  ctx->vertexProc = next;
}

// GL_TRIANGLES: records 0, 1, 2.
void __glBeginTriangles(RenderContext* ctx) { begin(ctx, __glTrianglesFirstVertex); }

void __glTrianglesFirstVertex(RenderContext* ctx, VertexRecord* v) { collectVertex(ctx, v, __glTrianglesSecondVertex); }

void __glTrianglesSecondVertex(RenderContext* ctx, VertexRecord* v) { collectVertex(ctx, v, __glTrianglesThirdVertex); }

void __glTrianglesThirdVertex(RenderContext* ctx, VertexRecord* v) {
  v->edgeFlag = currentFlag(ctx);
  VertexRecord* r = records(ctx);
  nextVertex(ctx) = r;
  ctx->vertexProc = __glTrianglesFirstVertex;
  handOffTriangle(ctx, v, &r[0], &r[1]);
}

// Keeps a vertex a strip or fan needs later in one of the previous-vertex
// slots, and moves the primitive to its next state.
inline void keepVertex(RenderContext* ctx, VertexRecord* v, int slot, VertexProc next) {
  v->edgeFlag = 1;
  previous(ctx)[slot] = v;
  nextVertex(ctx) = v + 1;
  ctx->vertexProc = next;
}

// GL_TRIANGLE_STRIP: three records in rotation; A and B alternate so that
// every triangle keeps the winding of the first.
void __glBeginTriangleStrip(RenderContext* ctx) { begin(ctx, __glTriangleStripFirstVertex); }

void __glTriangleStripFirstVertex(RenderContext* ctx, VertexRecord* v) {
  keepVertex(ctx, v, 1, __glTriangleStripSecondVertex);
}

void __glTriangleStripSecondVertex(RenderContext* ctx, VertexRecord* v) {
  keepVertex(ctx, v, 0, __glTriangleStripVertexA);
  ctx->completePendingVertices = __glCompletePendingTwo;
}

void __glTriangleStripVertexA(RenderContext* ctx, VertexRecord* v) {
  v->edgeFlag = 1;
  VertexRecord** p = previous(ctx);
  VertexRecord* newer = p[0];
  VertexRecord* older = p[1];
  nextVertex(ctx) = older;
  p[0] = v;
  p[1] = newer;
  ctx->vertexProc = __glTriangleStripVertexB;
  handOffTriangle(ctx, v, older, newer);
}

void __glTriangleStripVertexB(RenderContext* ctx, VertexRecord* v) {
  v->edgeFlag = 1;
  VertexRecord** p = previous(ctx);
  VertexRecord* newer = p[0];
  VertexRecord* older = p[1];
  nextVertex(ctx) = older;
  p[0] = v;
  p[1] = newer;
  ctx->vertexProc = __glTriangleStripVertexA;
  handOffTriangle(ctx, v, newer, older);
}

// GL_TRIANGLE_FAN: the centre stays in record 0.
void __glBeginTriangleFan(RenderContext* ctx) { begin(ctx, __glTriangleFanFirstVertex); }

void __glTriangleFanFirstVertex(RenderContext* ctx, VertexRecord* v) {
  v->edgeFlag = 1;
  nextVertex(ctx) = v + 1;
  ctx->vertexProc = __glTriangleFanSecondVertex;
}

void __glTriangleFanSecondVertex(RenderContext* ctx, VertexRecord* v) {
  keepVertex(ctx, v, 0, __glTriangleFanVertex);
  ctx->completePendingVertices = __glCompletePendingFirstAndPrevious;
}

void __glTriangleFanVertex(RenderContext* ctx, VertexRecord* v) {
  v->edgeFlag = 1;
  VertexRecord* prev = previous(ctx)[0];
  nextVertex(ctx) = prev;
  previous(ctx)[0] = v;
  handOffTriangle(ctx, v, records(ctx), prev);
}

// GL_QUADS: records 0 to 3.
void __glBeginQuads(RenderContext* ctx) { begin(ctx, __glQuadsFirstVertex); }

void __glQuadsFirstVertex(RenderContext* ctx, VertexRecord* v) { collectVertex(ctx, v, __glQuadsSecondVertex); }

void __glQuadsSecondVertex(RenderContext* ctx, VertexRecord* v) { collectVertex(ctx, v, __glQuadsThirdVertex); }

void __glQuadsThirdVertex(RenderContext* ctx, VertexRecord* v) { collectVertex(ctx, v, __glQuadsFourthVertex); }

void __glQuadsFourthVertex(RenderContext* ctx, VertexRecord* v) {
  v->edgeFlag = currentFlag(ctx);
  VertexRecord* r = records(ctx);
  nextVertex(ctx) = r;
  ctx->vertexProc = __glQuadsFirstVertex;
  handOffQuad(ctx, &r[0], &r[1], &r[2], v);
}

// GL_QUAD_STRIP: the record pairs (0, 1) and (2, 3) alternate.
void __glBeginQuadStrip(RenderContext* ctx) { begin(ctx, __glQuadStripFirstVertex); }

void __glQuadStripFirstVertex(RenderContext* ctx, VertexRecord* v) {
  keepVertex(ctx, v, 2, __glQuadStripSecondVertex);
}

void __glQuadStripSecondVertex(RenderContext* ctx, VertexRecord* v) {
  keepVertex(ctx, v, 1, __glQuadStripOddVertex);
}

void __glQuadStripOddVertex(RenderContext* ctx, VertexRecord* v) {
  keepVertex(ctx, v, 0, __glQuadStripEvenVertex);
  ctx->completePendingVertices = __glCompletePendingThree;
}

void __glQuadStripEvenVertex(RenderContext* ctx, VertexRecord* v3) {
  v3->edgeFlag = 1;
  VertexRecord** p = previous(ctx);
  VertexRecord* v0 = p[2];
  VertexRecord* v1 = p[1];
  VertexRecord* v2 = p[0];
  ctx->provokingVertex = v3;
  ctx->assemblyState.lineStippleStarted = 0;
  nextVertex(ctx) = v0;
  p[1] = v3;
  p[2] = v2;
  ctx->vertexProc = __glQuadStripOddVertex;
  ctx->completePendingVertices = __glCompletePendingQuadStrip;
  const uint32_t orCode = v0->clipCode | v1->clipCode | v2->clipCode | v3->clipCode;
  if (orCode == 0) {
    v1->edgeFlag = 0;
    ctx->primitives.triangleProc(ctx, v2, v0, v1);
    v2->edgeFlag = 0;
    v1->edgeFlag = 1;
    ctx->primitives.triangleProc(ctx, v2, v1, v3);
    v2->edgeFlag = 1;
  } else if ((v0->clipCode & v1->clipCode & v2->clipCode & v3->clipCode & CLIP_MASK) == 0) {
    VertexRecord* polygon[4] = {v0, v1, v3, v2};
    __glClipPolygon(ctx, polygon, 4, orCode);
  }
}

// GL_POLYGON: up to 16 records; a longer polygon goes out in pieces of 15
// that share its first vertex, the edges between pieces flagged interior.
void __glBeginPolygon(RenderContext* ctx) {
  ctx->assemblyState.lineStippleStarted = 0;
  ctx->endProc = __glEndPolygon;
  begin(ctx, __glPolygonVertex);
}

void __glPolygonVertex(RenderContext* ctx, VertexRecord* v) {
  v->edgeFlag = currentFlag(ctx);
  VertexRecord* r = records(ctx);
  if (v != &r[kImmediateVertexRecords - 1]) {
    nextVertex(ctx) = v + 1;
    return;
  }
  VertexRecord* closing = &r[kImmediateVertexRecords - 2];
  const uint8_t flag = closing->edgeFlag;
  closing->edgeFlag = 0;
  ctx->assembly.polygonProc(ctx, r, kImmediateVertexRecords - 1);
  closing->edgeFlag = flag;
  std::memcpy(&r[1], closing, sizeof(VertexRecord));
  std::memcpy(&r[2], v, sizeof(VertexRecord));
  // A copied record keeps using its own colour, not the one it came from.
  r[1].color = r[1].front;
  r[2].color = r[2].front;
  nextVertex(ctx) = &r[3];
  r[0].edgeFlag = 0;
}

void __glEndPolygon(RenderContext* ctx) {
  VertexRecord* r = records(ctx);
  const int32_t count = static_cast<int32_t>(nextVertex(ctx) - r);
  if (count >= 3) ctx->assembly.polygonProc(ctx, r, count);
  endPrimitive(ctx);
}

// GL_LINES: records 0 and 1; every segment restarts the stipple.
void __glBeginLines(RenderContext* ctx) { begin(ctx, __glLinesFirstVertex); }

void __glLinesFirstVertex(RenderContext* ctx, VertexRecord* v) {
  nextVertex(ctx) = v + 1;
  ctx->vertexProc = ctx->primitives.linesSecondVertexProc;
}

void __glLinesSecondVertex(RenderContext* ctx, VertexRecord* v) {
  VertexRecord* first = v - 1;
  ctx->assemblyState.lineStippleStarted = 0;
  nextVertex(ctx) = first;
  ctx->vertexProc = __glLinesFirstVertex;
  ctx->assembly.lineClipProc(ctx, first, v);
}

// GL_LINE_STRIP: records 0 and 1 alternate; the stipple runs on across the
// strip's segments.
void __glBeginLineStrip(RenderContext* ctx) {
  ctx->assemblyState.lineStippleStarted = 0;
  begin(ctx, __glLineStripFirstVertex);
}

void __glLineStripFirstVertex(RenderContext* ctx, VertexRecord* v) {
  previous(ctx)[0] = v;
  nextVertex(ctx) = v + 1;
  ctx->vertexProc = ctx->primitives.lineStripVertexProc;
  ctx->completePendingVertices = __glCompletePendingPrevious;
  const uint32_t needs = ctx->derived.frontNeeds;
  if (needs != 0) completeIfMissing(ctx, v, needs);
}

void __glLineStripVertexComplete(RenderContext* ctx, VertexRecord* v) {
  VertexRecord* prev = previous(ctx)[0];
  nextVertex(ctx) = prev;
  previous(ctx)[0] = v;
  const uint32_t orCode = prev->clipCode | v->clipCode;
  if (orCode == 0) {
    completeIfMissing(ctx, v, ctx->derived.frontNeeds);
    ctx->primitives.lineProc(ctx, prev, v);
  } else if ((prev->clipCode & v->clipCode & CLIP_MASK) == 0) {
    __glClipLine(ctx, prev, v);
  }
}

void __glLineStripVertex(RenderContext* ctx, VertexRecord* v) {
  VertexRecord* prev = previous(ctx)[0];
  nextVertex(ctx) = prev;
  previous(ctx)[0] = v;
  if ((prev->clipCode | v->clipCode) == 0) {
    ctx->primitives.lineProc(ctx, prev, v);
  } else {
    ctx->assembly.lineClipProc(ctx, prev, v);
  }
}

// GL_LINE_LOOP: record 0 holds the first vertex until glEnd closes the loop;
// records 1 and 2 alternate.
void __glBeginLineLoop(RenderContext* ctx) {
  ctx->assemblyState.lineStippleStarted = 0;
  ctx->endProc = __glEndLineLoop;
  begin(ctx, __glLineLoopFirstVertex);
}

void __glLineLoopFirstVertex(RenderContext* ctx, VertexRecord* v) {
  nextVertex(ctx) = v + 1;
  ctx->vertexProc = __glLineLoopSecondVertex;
}

void __glLineLoopSecondVertex(RenderContext* ctx, VertexRecord* v) {
  previous(ctx)[0] = v;
  nextVertex(ctx) = v + 1;
  ctx->vertexProc = ctx->primitives.lineStripVertexProc;
  ctx->completePendingVertices = __glCompletePendingFirstAndPrevious;
  ctx->assembly.lineClipProc(ctx, records(ctx), v);
}

void __glEndLineLoop(RenderContext* ctx) {
  if (ctx->vertexProc != __glLineLoopFirstVertex && ctx->vertexProc != __glLineLoopSecondVertex) {
    ctx->assembly.lineClipProc(ctx, previous(ctx)[0], records(ctx));
  }
  endPrimitive(ctx);
}

// Completion of the vertices the open primitive holds, before a material
// change they must not see.
void __glCompletePendingVertices(RenderContext* ctx) {
  for (VertexRecord* v = records(ctx); v < nextVertex(ctx); ++v) completePending(ctx, v);
}

void __glCompletePendingFirstAndPrevious(RenderContext* ctx) {
  completePending(ctx, records(ctx));
  completePending(ctx, previous(ctx)[0]);
}

void __glCompletePendingPrevious(RenderContext* ctx) { completePending(ctx, previous(ctx)[0]); }

void __glCompletePendingTwo(RenderContext* ctx) {
  completePending(ctx, previous(ctx)[0]);
  completePending(ctx, previous(ctx)[1]);
}

void __glCompletePendingThree(RenderContext* ctx) {
  for (int i = 0; i < 3; ++i) completePending(ctx, previous(ctx)[i]);
}

void __glCompletePendingQuadStrip(RenderContext* ctx) {
  completePending(ctx, previous(ctx)[1]);
  completePending(ctx, previous(ctx)[2]);
}
}
