// The immediate per-vertex commands, the colour conversions, primitive
// assembly, clipping and the pickers that choose among them.
#pragma once
#include <GL/gl.h>
#include <cstdint>

#include "vevuror/render_context.h"

extern "C" {
// Each entry of the .def file becomes one prototype. params brings its own parentheses, so an
// entry (Foo, (int x)) would declare __glImmFoo(int x). The macro is undefined afterwards so that
// another include can expand the same list differently.
#define VERTEX_COMMAND(name, params) void APIENTRY __glImm##name params;
#include "geometry/vertex_commands.def"
#undef VERTEX_COMMAND

// Colour conversions between GL values and colours in the context's channel
// scales; (context, out, in), four components each.
void __glColorScaleFloat(RenderContext* ctx, GLfloat* out, const GLfloat* in);
// Clamps after scaling, to [0, scale]: with a scale of 255, 0.5 gives 127.5 and 2.0 gives 255.
// Negative values and NaN give 0.
void __glColorScaleClampFloat(RenderContext* ctx, GLfloat* out, const GLfloat* in);
// Clamps to [0, 1] and applies no channel scale, so the result still has to be scaled before it is
// used as a buffer colour.
void __glColorClampUnit(RenderContext* ctx, GLfloat* out, const GLfloat* in);
// Normalises each integer and scales it without a clamp, so an out-of-range result is passed on.
void __glColorFromIntScale(RenderContext* ctx, GLfloat* out, const GLint* in);
void __glColorFromIntScaleClamp(RenderContext* ctx, GLfloat* out, const GLint* in);
void __glColorFromIntClampUnit(RenderContext* ctx, GLfloat* out, const GLint* in);
// Multiplies by the reciprocals kept in the front buffer, which must match colorScales for a value
// to survive the round trip.
void __glColorUnscaleFloat(RenderContext* ctx, GLfloat* out, const GLfloat* in);
// Rounds down with floor, so negative values move away from zero. The product is taken in double,
// and a result outside the GLint range, or NaN, gives INT32_MIN.
void __glColorUnscaleInt(RenderContext* ctx, GLint* out, const GLfloat* in);
// Expects values that are already scaled and only limits them: with a scale of 255, 300 gives 255
// and -3 gives 0.
void __glColorClampScaled(RenderContext* ctx, GLfloat* out, const GLfloat* in);

// glRect's default renderer: a quad through the exported entry points.
void __glDrawRect(RenderContext* ctx, float x1, float y1, float x2, float y2);

// Begin and end procedures.
void __glBeginPoints(RenderContext* ctx);
void __glEndPoints(RenderContext* ctx);
void __glBeginLines(RenderContext* ctx);
void __glBeginLineLoop(RenderContext* ctx);
void __glBeginLineStrip(RenderContext* ctx);
void __glBeginTriangles(RenderContext* ctx);
void __glBeginTriangleStrip(RenderContext* ctx);
void __glBeginTriangleFan(RenderContext* ctx);
void __glBeginQuads(RenderContext* ctx);
void __glBeginQuadStrip(RenderContext* ctx);
void __glBeginPolygon(RenderContext* ctx);
void __glEndPolygon(RenderContext* ctx);
// GL closes a line loop with a segment from the last vertex to the first, so ending one takes more
// than ending a strip.
void __glEndLineLoop(RenderContext* ctx);

// Next-vertex procedures of the state machines.
void __glTrianglesFirstVertex(RenderContext* ctx, VertexRecord* v);
void __glTrianglesSecondVertex(RenderContext* ctx, VertexRecord* v);
void __glTrianglesThirdVertex(RenderContext* ctx, VertexRecord* v);
void __glTriangleStripFirstVertex(RenderContext* ctx, VertexRecord* v);
void __glTriangleStripSecondVertex(RenderContext* ctx, VertexRecord* v);
// From the third vertex on, each vertex of a strip completes a triangle. GL reverses the order of
// every second one, 0 1 2 and then 2 1 3, so that all face the same way.
void __glTriangleStripVertexA(RenderContext* ctx, VertexRecord* v);
void __glTriangleStripVertexB(RenderContext* ctx, VertexRecord* v);
void __glTriangleFanFirstVertex(RenderContext* ctx, VertexRecord* v);
void __glTriangleFanSecondVertex(RenderContext* ctx, VertexRecord* v);
void __glTriangleFanVertex(RenderContext* ctx, VertexRecord* v);
void __glQuadsFirstVertex(RenderContext* ctx, VertexRecord* v);
void __glQuadsSecondVertex(RenderContext* ctx, VertexRecord* v);
void __glQuadsThirdVertex(RenderContext* ctx, VertexRecord* v);
void __glQuadsFourthVertex(RenderContext* ctx, VertexRecord* v);
void __glQuadStripFirstVertex(RenderContext* ctx, VertexRecord* v);
void __glQuadStripSecondVertex(RenderContext* ctx, VertexRecord* v);
// Quad strips advance by pairs: vertices 0 to 3 form a quad in the order 0 1 3 2, and a leftover
// odd vertex draws nothing.
void __glQuadStripOddVertex(RenderContext* ctx, VertexRecord* v);
void __glQuadStripEvenVertex(RenderContext* ctx, VertexRecord* v);
void __glPolygonVertex(RenderContext* ctx, VertexRecord* v);
void __glLinesFirstVertex(RenderContext* ctx, VertexRecord* v);
void __glLinesSecondVertex(RenderContext* ctx, VertexRecord* v);
void __glLineStripFirstVertex(RenderContext* ctx, VertexRecord* v);
void __glLineStripVertex(RenderContext* ctx, VertexRecord* v);
void __glLineStripVertexComplete(RenderContext* ctx, VertexRecord* v);
void __glLineLoopFirstVertex(RenderContext* ctx, VertexRecord* v);
void __glLineLoopSecondVertex(RenderContext* ctx, VertexRecord* v);

// Completion of the vertices an open primitive still holds.
void __glCompletePendingVertices(RenderContext* ctx);
// These forms have the signature of ctx->completePendingVertices, whose installed default is
// __glCompletePendingVertices.
void __glCompletePendingFirstAndPrevious(RenderContext* ctx);
void __glCompletePendingPrevious(RenderContext* ctx);
void __glCompletePendingTwo(RenderContext* ctx);
void __glCompletePendingThree(RenderContext* ctx);
void __glCompletePendingQuadStrip(RenderContext* ctx);

// Polygon and line clipping.
void __glClipCheckPolygon(RenderContext* ctx, VertexRecord* first, int32_t count);
void __glClipTriangle(RenderContext* ctx, VertexRecord* v0, VertexRecord* v1, VertexRecord* v2, uint32_t orCode);
void __glClipPolygon(RenderContext* ctx, VertexRecord** vertices, int32_t count, uint32_t orCode);
// Cutting a convex polygon by one plane can add a vertex: a triangle that loses one corner becomes
// a quad, so out needs room for count + 1 records.
int32_t __glClipToUserPlane(RenderContext* ctx, VertexRecord** in, int32_t count, VertexRecord** out,
                            const float* plane);
int32_t __glClipToFrustumPlane(RenderContext* ctx, VertexRecord** in, int32_t count, VertexRecord** out,
                               const float* plane);
void __glClipLine(RenderContext* ctx, VertexRecord* a, VertexRecord* b);
void __glClipCheckLine(RenderContext* ctx, VertexRecord* a, VertexRecord* b);
void __glClipCheckLineFlat(RenderContext* ctx, VertexRecord* a, VertexRecord* b);

// Clip interpolators, indexed by colour part + 5 x fog + 10 x texture.
void __glClipInterpPosition(VertexRecord* out, const VertexRecord* a, const VertexRecord* b, float t);
// Smooth one-sided RGBA with texture and no fog is 2 + 10 = 12; two-sided RGBA with both fog and
// texture is 4 + 5 + 10 = 19.
extern const ClipInterpProc __glClipInterpProcs[20];

// Pickers and the installer of this unit's defaults.
void __glPickShadeProcs(RenderContext* ctx);
// Reads rasterKey and derived.texturing, so it must follow both in validation. Flat shading
// selects no colour part, and lines get a one-sided part even when polygons get two.
void __glPickClipInterpProcs(RenderContext* ctx);
void __glPickVcacheProcs(RenderContext* ctx);
// Resets vertexProc and endProc too, so it must not run while a primitive is open.
void __glInstallAssemblyProcs(RenderContext* ctx);
}
