// The generic triangle entries: sort by window y, decide the face, cull,
// choose the colours, complete the vertices, then fill (or, in the point and
// line polygon modes, hand the vertices or edges to those renderers).
#include <cstring>

#include "raster/triangle_procs.h"

namespace {

bool signClear(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return (u >> 31) == 0;
}

struct Sorted {
  VertexRecord* min;
  VertexRecord* mid;
  VertexRecord* max;
  bool odd;
};

// Ascending window y, with the parity of the permutation. The values are
// compared as numbers, not as bit patterns: a viewport placed far left or
// below the window leaves biased coordinates negative, and negative floats
// order backwards as patterns.
Sorted sortByY(VertexRecord* a, VertexRecord* b, VertexRecord* c) {
  const float ya = a->window[1], yb = b->window[1], yc = c->window[1];
  if (yb > ya) {
    if (yc > yb) return {a, b, c, false};
    if (yc > ya) return {a, c, b, true};
    return {c, a, b, false};
  }
  if (yc > yb) {
    if (yc > ya) return {b, a, c, true};
    return {b, c, a, false};
  }
  return {c, b, a, true};
}

enum class Entry { kGeneral, kFlat, kSmooth };

float* faceColor(VertexRecord* v, int face) { return face ? v->back : v->front; }

void completeFor(RenderContext* ctx, VertexRecord* v, uint32_t needs) {
  if ((needs & ~v->has) != 0) v->complete(ctx, v, needs);
}

template <Entry kEntry>
void renderTriangle(RenderContext* ctx, VertexRecord* a, VertexRecord* b, VertexRecord* c) {
  const Sorted s = sortByY(a, b, c);
  TriangleSetup setup;
  setup.dxMinMax = s.min->window[0] - s.max->window[0];
  setup.dxMidMax = s.mid->window[0] - s.max->window[0];
  setup.dyMinMax = s.min->window[1] - s.max->window[1];
  setup.dyMidMax = s.mid->window[1] - s.max->window[1];
  setup.area = setup.dxMinMax * setup.dyMidMax - setup.dyMinMax * setup.dxMidMax;
  const bool zeroArea = setup.area == 0.0f;
  if (kEntry != Entry::kGeneral && zeroArea) return;

  const FaceState& faces = ctx->face;
  const bool leftIsLong = signClear(setup.area);
  const int face = faces.faceTable[(leftIsLong ? 1 : 0) ^ (s.odd ? 1 : 0)];
  if (face == faces.cullFaceIndex) return;
  ctx->triangleSetup = setup;

  const DerivedState& d = ctx->derived;
  const bool twoSided = (ctx->rasterKey & rasterkey::kTwoSided) != 0;
  const uint32_t faceNeeds = twoSided && face ? d.backNeeds : d.frontNeeds;
  const int colorFace = twoSided ? face : 0;
  // Primitive assembly names the provoking vertex before every hand-off; a
  // triangle handed over without one takes its last vertex's colour, as a
  // separate triangle does.
  VertexRecord* pv = ctx->provokingVertex != nullptr ? ctx->provokingVertex : c;

  const bool perVertex =
      kEntry == Entry::kSmooth || (kEntry == Entry::kGeneral && (ctx->rasterKey & rasterkey::kSmooth) != 0);
  uint32_t needs = d.commonNeeds;
  if (perVertex) {
    s.min->color = faceColor(s.min, colorFace);
    s.mid->color = faceColor(s.mid, colorFace);
    s.max->color = faceColor(s.max, colorFace);
    needs |= faceNeeds;
  } else {
    pv->color = faceColor(pv, colorFace);
    const uint32_t colorNeeds = faceNeeds & (HAS_FRONT | HAS_BACK | HAS_NORMAL | HAS_EYE);
    completeFor(ctx, pv, colorNeeds);
    if (kEntry == Entry::kGeneral) a->color = b->color = c->color = pv->color;
  }
  completeFor(ctx, s.min, needs);
  completeFor(ctx, s.mid, needs);
  completeFor(ctx, s.max, needs);

  if (kEntry != Entry::kGeneral) {
    ctx->primitives.fillProc(ctx, s.min, s.mid, s.max, leftIsLong);
  } else {
    const PrimitiveProcs& p = ctx->primitives;
    switch (faces.faceMode[face]) {
      case 0:
        if (a->edgeFlag) p.pointProc(ctx, a);
        if (b->edgeFlag) p.pointProc(ctx, b);
        if (c->edgeFlag) p.pointProc(ctx, c);
        break;
      case 1:
        if (a->edgeFlag) p.lineProc(ctx, a, b);
        if (b->edgeFlag) p.lineProc(ctx, b, c);
        if (c->edgeFlag) p.lineProc(ctx, c, a);
        break;
      case 2:
        if (!zeroArea) p.fillProc(ctx, s.min, s.mid, s.max, leftIsLong);
        break;
      default:
        break;
    }
  }
  s.min->color = s.min->front;
  s.mid->color = s.mid->front;
  s.max->color = s.max->front;
  pv->color = pv->front;
}

}  // namespace

extern "C" {

void __glRenderTriangle(RenderContext* ctx, VertexRecord* a, VertexRecord* b, VertexRecord* c) {
  renderTriangle<Entry::kGeneral>(ctx, a, b, c);
}

void __glRenderTriangleFlat(RenderContext* ctx, VertexRecord* a, VertexRecord* b, VertexRecord* c) {
  renderTriangle<Entry::kFlat>(ctx, a, b, c);
}

void __glRenderTriangleSmooth(RenderContext* ctx, VertexRecord* a, VertexRecord* b, VertexRecord* c) {
  renderTriangle<Entry::kSmooth>(ctx, a, b, c);
}

}
