// VertexRecord: one vertex in processing. The context keeps one for the
// raster position, which the pixel commands place and depth their images by.
#pragma once
#include <cstddef>
#include <cstdint>

struct RenderContext;
struct VertexRecord;

using VertexCompleteProc = void (*)(RenderContext* ctx, VertexRecord* v, uint32_t needs);

struct VertexRecord {
  float obj[4];
  float normal[4];
  float clip[4];
  uint32_t clipCode;
  uint32_t has;
  VertexCompleteProc complete;
  float* color;  // the colour in use; the record's own front at rest
  float window[3];
  float invW;
  float eye[4];
  float texture[4];
  float rhoQ;
  uint8_t edgeFlag;
  float fog;
  float front[4];
  float back[4];
};
static_assert(offsetof(VertexRecord, window) == 64);
static_assert(offsetof(VertexRecord, front) == 124);
static_assert(offsetof(VertexRecord, back) - offsetof(VertexRecord, front) == 16);
