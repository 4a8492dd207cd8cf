// The vertex picker: clip-code, completion and capture procedures chosen from
// the combined matrix, the user clip planes, the need masks and the state.
#include <cstring>

#include "geometry/geometry_procs.h"
#include "vevuror/render_context.h"

namespace {

const VertexProc kNoCapture = reinterpret_cast<VertexProc>(__glNop);
const VertexCompleteProc kNoCompletion = reinterpret_cast<VertexCompleteProc>(__glNop);

// Capture index: 1 normal, 2 colour, 4 texture coordinates; 0 and 3 cannot
// occur (without lighting the colour is always captured).
constexpr int kCaptureNormal = 1;
constexpr int kCaptureColor = 2;
constexpr int kCaptureTexCoord = 4;

const VertexProc kCaptureRGBA[8] = {
    kNoCapture,         __glCaptureNormal,         __glCaptureColor,         kNoCapture,
    __glCaptureTexCoord, __glCaptureNormalTexCoord, __glCaptureColorTexCoord, __glCaptureAllRGBA,
};
const VertexProc kCaptureCI[8] = {
    kNoCapture,         __glCaptureNormal,         __glCaptureIndex,         kNoCapture,
    __glCaptureTexCoord, __glCaptureNormalTexCoord, __glCaptureIndexTexCoord, __glCaptureAllCI,
};

// Element 14 of the combined matrix (its z translation) in [-1, 1], on the
// bit pattern.
bool zTranslationInUnitRange(float z) {
  uint32_t bits;
  std::memcpy(&bits, &z, sizeof bits);
  return (bits & 0x80000000u) ? bits <= 0xBF800000u : bits <= 0x3F800000u;
}

bool sphereMapped(const RenderContext* ctx) {
  const uint32_t texEnables = ctx->enable.textureEnables;
  const TexGenCoord* c = ctx->texGenState.coord;
  return ((texEnables & kEnableTexGenS) && c[0].mode == GL_SPHERE_MAP) ||
         ((texEnables & kEnableTexGenT) && c[1].mode == GL_SPHERE_MAP);
}

int captureIndex(const RenderContext* ctx) {
  int index = (ctx->enable.enables & kEnableLighting) ? kCaptureNormal : kCaptureColor;
  if (ctx->derived.texturing) {
    index |= kCaptureTexCoord;
    if (sphereMapped(ctx)) index |= kCaptureNormal;
  }
  return index;
}

}  // namespace

extern "C" {

void __glPickVertexProcs(RenderContext* ctx) {
  VertexProcs& p = ctx->vertexProcs;
  if (ctx->enable.clipPlaneEnables != 0) {
    p.clipCodeProc2 = __glClipCodeUser2;
    p.clipCodeProc3 = __glClipCodeUser3;
    p.clipCodeProc4 = __glClipCodeUser;
  } else {
    const MatrixRecord& combined = ctx->matrixStacks.modelViewTop->combined;
    p.clipCodeProc3 = __glClipCodeProject;
    p.clipCodeProc4 = __glClipCodeProject;
    // w stays 1 and clip z is the z translation: no division, and the z test
    // is settled once here.
    p.clipCodeProc2 = (combined.type >= MT_PLANAR && zTranslationInUnitRange(combined.m[14]))
                          ? __glClipCodeProjectNoDivide
                          : __glClipCodeProject;
  }

  p.finishNormal = (ctx->enable.enables & kEnableNormalize) ? ctx->matrixProcs.normalize : __glCopyNormal;
  if (ctx->derived.frontNeeds == 0) {
    p.completeProc2 = p.completeProc3 = p.completeProc4 = kNoCompletion;
  } else {
    p.completeProc2 = __glCompleteVertex2;
    p.completeProc3 = __glCompleteVertex3;
    p.completeProc4 = __glCompleteVertex4;
  }

  const bool colorIndex = ctx->modes.colorIndexMode != 0;
  if (ctx->renderMode == GL_FEEDBACK) {
    p.captureProc = colorIndex ? __glCaptureAllCI : __glCaptureAllRGBA;
  } else {
    p.captureProc = (colorIndex ? kCaptureCI : kCaptureRGBA)[captureIndex(ctx)];
  }
}

void __glInitVertexRecords(RenderContext* ctx) {
  VertexRecords& r = ctx->vertices;
  r.nextVertex = &r.records[0];
  for (VertexRecord& v : r.records) v.color = v.front;
  ctx->vertexProcs.finishNormal = __glCopyNormal;
}
}
