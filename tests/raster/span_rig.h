// A raster rig prepared for driving spans: an ARGB drawable, depth and
// stencil memory the stages address through SpanState, small stencil tables,
// and helpers that set a span up and run the picked pipeline.
#pragma once
#include <vector>

#include "raster/span_pipeline.h"
#include "tests/raster/raster_rig.h"

namespace spanrig {

using fixture::Layout;

inline bool lessWrite16(uint32_t z, void* word) {
  auto* w = static_cast<uint16_t*>(word);
  if (z >= *w) return false;
  *w = static_cast<uint16_t>(z);
  return true;
}
inline bool greaterWrite16(uint32_t z, void* word) {
  auto* w = static_cast<uint16_t*>(word);
  if (z <= *w) return false;
  *w = static_cast<uint16_t>(z);
  return true;
}
inline bool alwaysWrite16(uint32_t z, void* word) {
  *static_cast<uint16_t*>(word) = static_cast<uint16_t>(z);
  return true;
}

struct SpanRig {
  rig::Rig r;
  static constexpr int kRow = 1;
  std::vector<uint16_t> depth;     // one row of 16-bit depth, as the stages address it
  std::vector<uint8_t> stencil;    // one row of stencil bytes
  uint8_t test[256], fail[256], depthFail[256], depthPass[256];

  explicit SpanRig(int width = 80, bool doubleBuffered = false)
      : r(fixture::layoutModes(Layout::kARGB32, doubleBuffered), width, 3), depth(width + 2200), stencil(width + 2200) {
    RenderContext* c = ctx();
    c->viewportInWindow = 1;
    c->drawBuffer = r.front();
    DepthBuffer& d = c->depthBuffer;
    d.head.elementSize = 2;
    d.shift = 16;
    d.frameBias = 0;
    d.depthMax = 0xFFFF0000u;
    d.effectiveFunction = GL_LESS;
    c->depthCompare = lessWrite16;
    // Stencil: pass when the value is even; fail adds 1, depth fail adds 2,
    // depth pass adds 3 (mod 256).
    for (int v = 0; v < 256; ++v) {
      test[v] = (v & 1) == 0;
      fail[v] = static_cast<uint8_t>(v + 1);
      depthFail[v] = static_cast<uint8_t>(v + 2);
      depthPass[v] = static_cast<uint8_t>(v + 3);
    }
    StencilBuffer& s = c->stencilBuffer;
    s.testTable = test, s.failTable = fail, s.depthFailTable = depthFail, s.depthPassTable = depthPass;
  }
  ~SpanRig() {
    StencilBuffer& s = ctx()->stencilBuffer;
    s.testTable = s.failTable = s.depthFailTable = s.depthPassTable = nullptr;
  }
  RenderContext* ctx() const { return r.ctx(); }
  SpanState& span() const { return ctx()->span; }

  // A flat span of `length` fragments from column x of the test row.
  void setSpan(int x, int length, float red = 255.0f) {
    SpanState& s = span();
    s.x = rig::kBias + x;
    s.y = rig::kBias + kRow;
    s.length = length;
    s.color[0] = red, s.color[1] = 0.0f, s.color[2] = 0.0f, s.color[3] = 255.0f;
    for (float& d : s.colorStepX) d = 0.0f;
    s.z = 0;
    s.zStepX = s.zStep32 = 0;
    s.depthAddress = reinterpret_cast<uint8_t*>(depth.data() + x);
    s.stencilAddress = stencil.data() + x;
    s.currentColorBuffer = ctx()->drawBuffer;
  }
  // Runs the pickers with the key bits given, then the span procedure.
  void pickWith(uint32_t key) {
    ctx()->rasterKey = key;
    r.pick();
    __glPickFragmentStoreProcs(ctx());
    __glPickSpanProcs(ctx());
  }
  void run() { ctx()->spanPipeline.spanProc(ctx()); }
  bool written(int x, bool back = false) const { return (r.pixel(x, kRow, back) & 0xFFFFFF) != 0; }
  bool alive(int i) const { return (span().maskWords[i >> 5] << (i & 31) & 0x80000000u) != 0; }
};

}  // namespace spanrig
