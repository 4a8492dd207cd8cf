// VertexRecord: one vertex in processing, whatever its source. Generated code
// reads its fields at fixed offsets and calls `complete` as a cdecl function,
// so the layout below is pinned by the assertions that follow it.
#pragma once
#include <cstddef>
#include <cstdint>

struct RenderContext;
struct VertexRecord;

// Computes the attributes of `needs` the record lacks and marks them present.
using VertexCompleteProc = void (*)(RenderContext* ctx, VertexRecord* v, uint32_t needs);
// Computes the clip code (and window coordinates when it is 0).
using ClipCodeProc = uint32_t (*)(RenderContext* ctx, VertexRecord* v);
// Capture procedures and the primitive's next-vertex procedure.
using VertexProc = void (*)(RenderContext* ctx, VertexRecord* v);

struct VertexRecord {
  float obj[4];
  float normal[4];  // x, y, z, then the plane term d
  float clip[4];
  uint32_t clipCode;
  uint32_t has;
  VertexCompleteProc complete;
  float* color;     // the colour in use; the record's own front at rest
  float window[3];
  float invW;
  float eye[4];
  float texture[4];
  float rhoQ;
  uint8_t edgeFlag;
  float fog;
  float front[4];
  float back[4];
  // Records are 160 bytes: the vertex cache is sized and carried records are
  // copied in units of 160. The tail is copied with the record and never read.
  uint8_t tail[4];
};
static_assert(offsetof(VertexRecord, obj) == 0);
static_assert(offsetof(VertexRecord, normal) == 16);
static_assert(offsetof(VertexRecord, clip) == 32);
static_assert(offsetof(VertexRecord, clipCode) == 48);
static_assert(offsetof(VertexRecord, has) == 52);
static_assert(offsetof(VertexRecord, complete) == 56);
static_assert(offsetof(VertexRecord, color) == 60);
static_assert(offsetof(VertexRecord, window) == 64);
static_assert(offsetof(VertexRecord, invW) == 76);
static_assert(offsetof(VertexRecord, eye) == 80);
static_assert(offsetof(VertexRecord, texture) == 96);
static_assert(offsetof(VertexRecord, rhoQ) == 112);
static_assert(offsetof(VertexRecord, edgeFlag) == 116);
static_assert(offsetof(VertexRecord, fog) == 120);
static_assert(offsetof(VertexRecord, front) == 124);
static_assert(offsetof(VertexRecord, back) == 140);
static_assert(offsetof(VertexRecord, back) - offsetof(VertexRecord, front) == 16);
static_assert(offsetof(VertexRecord, tail) == 156);
static_assert(sizeof(VertexRecord) == 160);
static_assert(alignof(VertexRecord) == 4);

// `has` bits: derived attributes already present.
constexpr uint32_t HAS_FRONT = 0x1;
constexpr uint32_t HAS_BACK = 0x2;
constexpr uint32_t HAS_TEXTURE = 0x4;
constexpr uint32_t HAS_NORMAL = 0x8;
constexpr uint32_t HAS_EYE = 0x10;
constexpr uint32_t HAS_CLIP = 0x20;
constexpr uint32_t HAS_FOG = 0x40;
constexpr uint32_t HAS_TEX_DIVIDED = 0x200;

// `clipCode` bits.
constexpr uint32_t CLIP_LEFT = 0x1;
constexpr uint32_t CLIP_RIGHT = 0x2;
constexpr uint32_t CLIP_BOTTOM = 0x4;
constexpr uint32_t CLIP_TOP = 0x8;
constexpr uint32_t CLIP_NEAR = 0x10;
constexpr uint32_t CLIP_FAR = 0x20;
constexpr uint32_t CLIP_USER0 = 0x40;  // << plane index, 0 to 5
constexpr uint32_t CLIP_CULLED = 0x1000;
constexpr uint32_t CLIP_GENERATED = 0xFFF;
constexpr uint32_t CLIP_MASK = 0xFFF;

constexpr int kImmediateVertexRecords = 16;

// The per-vertex procedure slots chosen at validation.
struct VertexProcs {
  ClipCodeProc clipCodeProc2;
  ClipCodeProc clipCodeProc3;
  ClipCodeProc clipCodeProc4;
  VertexCompleteProc completeProc2;
  VertexCompleteProc completeProc3;
  VertexCompleteProc completeProc4;
  VertexProc captureProc;
  // Writes the transformed normal into the vertex: normalised or as it is,
  // chosen with GL_NORMALIZE at validation.
  void (*finishNormal)(float* normal, const float* transformed);
};

// The procedures completion calls for the attributes other stages compute.
struct VertexAttributeProcs {
  float (*vertexFogProc)(RenderContext* ctx, VertexRecord* v);
  VertexProc texGenVertex;
};

// The records of immediate-mode primitives.
struct VertexRecords {
  VertexRecord* nextVertex;
  VertexRecord records[kImmediateVertexRecords];
};

