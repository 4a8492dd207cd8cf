// Attribute capture: the current attributes the state needs, copied into a
// plain immediate-mode vertex before the primitive takes it.
#include <cstring>

#include "geometry/geometry_procs.h"
#include "vevuror/render_context.h"

namespace {

// Copies current attributes into a vertex record, then passes the record to ctx->vertexProc, the
// state the open primitive is in. The entry points differ only in which attributes they copy; one
// they leave out keeps whatever the reused record held before. The copies come first because the
// primitive may draw or clip with the record before the call returns. v->has is left as it was.
inline void copyNormal(const RenderContext* ctx, VertexRecord* v) {
  // The normal travels with the word after it, four words in all.
  std::memcpy(v->normal, ctx->current.currentNormal, 4 * sizeof(float));
}
// The source is scaledColor, not the currentColor array that glColor writes.
inline void copyColor(const RenderContext* ctx, VertexRecord* v) {
  std::memcpy(v->front, ctx->current.scaledColor, 4 * sizeof(float));
}
// A colour index shares front[0] with the red component; front[1] to front[3] keep their old
// contents.
inline void copyIndex(const RenderContext* ctx, VertexRecord* v) { v->front[0] = ctx->current.currentIndex; }
inline void copyTexCoord(const RenderContext* ctx, VertexRecord* v) {
  std::memcpy(v->texture, ctx->current.currentTexCoord, 4 * sizeof(float));
}

}  // namespace

extern "C" {

void __glCaptureNormal(RenderContext* ctx, VertexRecord* v) {
  copyNormal(ctx, v);
  ctx->vertexProc(ctx, v);
}

void __glCaptureColor(RenderContext* ctx, VertexRecord* v) {
  copyColor(ctx, v);
  ctx->vertexProc(ctx, v);
}

void __glCaptureIndex(RenderContext* ctx, VertexRecord* v) {
  copyIndex(ctx, v);
  ctx->vertexProc(ctx, v);
}

void __glCaptureTexCoord(RenderContext* ctx, VertexRecord* v) {
  copyTexCoord(ctx, v);
  ctx->vertexProc(ctx, v);
}

void __glCaptureNormalTexCoord(RenderContext* ctx, VertexRecord* v) {
  copyNormal(ctx, v);
  copyTexCoord(ctx, v);
  ctx->vertexProc(ctx, v);
}

void __glCaptureColorTexCoord(RenderContext* ctx, VertexRecord* v) {
  copyColor(ctx, v);
  copyTexCoord(ctx, v);
  ctx->vertexProc(ctx, v);
}

void __glCaptureIndexTexCoord(RenderContext* ctx, VertexRecord* v) {
  copyIndex(ctx, v);
  copyTexCoord(ctx, v);
  ctx->vertexProc(ctx, v);
}

void __glCaptureAllRGBA(RenderContext* ctx, VertexRecord* v) {
  copyNormal(ctx, v);
  copyColor(ctx, v);
  copyTexCoord(ctx, v);
  ctx->vertexProc(ctx, v);
}

// The index counterpart of __glCaptureAllRGBA, since front holds either a colour or an index.
void __glCaptureAllCI(RenderContext* ctx, VertexRecord* v) {
  copyNormal(ctx, v);
  copyIndex(ctx, v);
  copyTexCoord(ctx, v);
  ctx->vertexProc(ctx, v);
}
}
