// Triangles through the triangle procedure into a memory drawable.
//
// The span stages are not part of the library yet, so the rig's span
// procedure stands in for them: it shades from SpanState's colour and step,
// counts every write per pixel and records the depth values and depth
// addresses it is given, then hands the span to the colour buffer's span
// store. installSpanProcedure() is the one place to switch to the real span
// pipeline once it exists.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "raster/triangle_procs.h"
#include "tests/raster/raster_rig.h"

namespace tri {

using rig::kBias;

// What the span procedure saw, per pixel of the drawable (window x, buffer row).
struct SpanLog {
  int width = 0, height = 0;
  std::vector<int> writes;
  std::vector<uint32_t> z;
  std::vector<uintptr_t> depthAddress;
  int spans = 0;
  int longestSpan = 0;
  int outside = 0;  // fragments outside the drawable
  void reset(int w, int h) {
    width = w, height = h;
    writes.assign(static_cast<size_t>(w) * h, 0);
    z.assign(writes.size(), 0);
    depthAddress.assign(writes.size(), 0);
    spans = longestSpan = outside = 0;
  }
  int at(int x, int y) const { return writes[static_cast<size_t>(y) * width + x]; }
  uint32_t zAt(int x, int y) const { return z[static_cast<size_t>(y) * width + x]; }
};

inline SpanLog& log() {
  static SpanLog l;
  return l;
}

inline void testSpanProc(RenderContext* ctx) {
  SpanState& s = ctx->span;
  SpanLog& l = log();
  ++l.spans;
  if (s.length > l.longestSpan) l.longestSpan = s.length;
  for (int i = 0; i < s.length; ++i) {
    for (int k = 0; k < 4; ++k) s.fragmentColors[i][k] = s.color[k] + static_cast<float>(i) * s.colorStepX[k];
    const int x = s.x - kBias + i, y = s.y - kBias;
    if (x < 0 || y < 0 || x >= l.width || y >= l.height) {
      ++l.outside;
      continue;
    }
    const size_t p = static_cast<size_t>(y) * l.width + x;
    ++l.writes[p];
    l.z[p] = s.z + static_cast<uint32_t>(i) * static_cast<uint32_t>(s.zStepX);
    l.depthAddress[p] = reinterpret_cast<uintptr_t>(s.depthAddress) +
                        static_cast<uintptr_t>(i * ctx->depthBuffer.head.elementSize);
  }
  if (l.outside == 0 && s.length <= kMaxSpanLength) s.currentColorBuffer->spanStore(ctx);
}

inline void installSpanProcedure(RenderContext* ctx) { ctx->spanPipeline.spanProc = testSpanProc; }

// A vertex as the vertex procedures leave it; x and y in GL window
// coordinates (pixel centres at .5), z scaled.
struct Vertex : VertexRecord {
  Vertex(float x, float y, float z = 0.0f, float r = 0, float g = 0, float b = 0, float a = 0) : VertexRecord{} {
    window[0] = x + 0.5f + kBias;
    window[1] = y + 0.5f + kBias;
    window[2] = z;
    front[0] = r, front[1] = g, front[2] = b, front[3] = a;
    color = front;
    has = HAS_FRONT | HAS_BACK;
    edgeFlag = 1;
    complete = countCompletion;
  }
  static int& completions() {
    static int n = 0;
    return n;
  }
  static void countCompletion(RenderContext*, VertexRecord* v, uint32_t needs) {
    ++completions();
    v->has |= needs;
  }
};

struct TriangleRig : rig::Rig {
  TriangleRig(const ModeBlock& modes, int width, int height, bool topDown = false)
      : rig::Rig(modes, width, height, topDown) {
    RenderContext* c = ctx();
    c->drawBuffer = &c->frontBuffer;
    c->rasterKey = rasterkey::kRGBA;
    c->polygon.frontMode = c->polygon.backMode = GL_FILL;
    c->polygon.cullFace = GL_BACK;
    c->polygon.frontFace = GL_CCW;
    c->renderMode = GL_RENDER;
    c->pipelineFlags = 0;
    c->derived.commonNeeds = c->derived.frontNeeds = c->derived.backNeeds = 0;
    log().reset(width, height);
  }
  // Validation's part: the triangle picker, then the span procedure.
  void pick() {
    rig::Rig::pick();
    __glPickTriangleProcs(ctx());
    installSpanProcedure(ctx());
  }
  void draw(VertexRecord* a, VertexRecord* b, VertexRecord* c) {
    ctx()->provokingVertex = c;
    ctx()->primitives.triangleProc(ctx(), a, b, c);
  }
  void draw(Vertex a, Vertex b, Vertex c) { draw(&a, &b, &c); }
};

// The inclusion rule evaluated exactly: a pixel centre on the left edge or
// the lowest y is out, on the right edge or the highest y is in.
struct Point {
  double x, y;
};
inline bool covers(Point a, Point b, Point c, double cx, double cy) {
  Point v[3] = {a, b, c};
  if (v[1].y < v[0].y) std::swap(v[0], v[1]);
  if (v[2].y < v[1].y) std::swap(v[1], v[2]);
  if (v[1].y < v[0].y) std::swap(v[0], v[1]);
  if (!(v[0].y < cy && cy <= v[2].y)) return false;
  auto edgeX = [cy](Point p, Point q) { return p.x + (cy - p.y) * (q.x - p.x) / (q.y - p.y); };
  const double longX = edgeX(v[0], v[2]);
  const double shortX = cy <= v[1].y ? edgeX(v[0], v[1]) : edgeX(v[1], v[2]);
  const double area = (v[0].x - v[2].x) * (v[1].y - v[2].y) - (v[0].y - v[2].y) * (v[1].x - v[2].x);
  if (area == 0) return false;
  const double left = area > 0 ? longX : shortX, right = area > 0 ? shortX : longX;
  return left < cx && cx <= right;
}

}  // namespace tri
