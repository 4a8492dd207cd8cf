// A current context on a memory drawable for the immediate-mode tests, with
// recorders that stand in for the triangle and line renderers when a test
// looks at what primitive assembly and the clippers hand over.
#pragma once
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/assembly_procs.h"
#include "geometry/geometry_procs.h"
#include "raster/triangle_procs.h"
#include "tests/support/memory_drawable.h"

namespace immediate_test {

// A vertex as a renderer received it, copied at the call.
struct Seen {
  float obj[4];
  float window[3];
  float clip[4];
  float texture[4];
  float front[4];
  uint32_t clipCode;
  uint32_t has;
  uint8_t edgeFlag;
  const VertexRecord* record;
  // The vertex's tag: its object x times 32 (tests give small whole tags).
  int tag() const { return static_cast<int>(std::lround(obj[0] * 32.0f)); }
};

inline Seen seen(const VertexRecord* v) {
  Seen s{};
  std::copy(v->obj, v->obj + 4, s.obj);
  std::copy(v->window, v->window + 3, s.window);
  std::copy(v->clip, v->clip + 4, s.clip);
  std::copy(v->texture, v->texture + 4, s.texture);
  std::copy(v->front, v->front + 4, s.front);
  s.clipCode = v->clipCode;
  s.has = v->has;
  s.edgeFlag = v->edgeFlag;
  s.record = v;
  return s;
}

struct Recording {
  std::vector<std::vector<Seen>> triangles;
  std::vector<std::vector<Seen>> lines;
  const VertexRecord* provoking = nullptr;
  std::vector<const VertexRecord*> provokingAtCall;
  void clear() { *this = Recording{}; }
};

inline Recording& recording() {
  static Recording r;
  return r;
}

inline void recordTriangle(RenderContext* ctx, VertexRecord* a, VertexRecord* b, VertexRecord* c) {
  recording().triangles.push_back({seen(a), seen(b), seen(c)});
  recording().provokingAtCall.push_back(ctx->provokingVertex);
}
inline void recordLine(RenderContext*, VertexRecord* a, VertexRecord* b) {
  recording().lines.push_back({seen(a), seen(b)});
}

// Tags of a recorded primitive's vertices in hand-off order.
inline std::vector<int> tags(const std::vector<Seen>& p) {
  std::vector<int> t;
  for (const Seen& s : p) t.push_back(s.tag());
  return t;
}
inline std::vector<int> flags(const std::vector<Seen>& p) {
  std::vector<int> f;
  for (const Seen& s : p) f.push_back(s.edgeFlag);
  return f;
}

class ImmediateTest : public ::testing::Test {
 protected:
  explicit ImmediateTest(int width = 32, int height = 32, int depthBits = 0)
      : drawable(fixture::rgbaModes(32, false, depthBits), width, height), context(drawable) {}

  void SetUp() override {
    ASSERT_TRUE(context.makeCurrent());
    ctx = context.get();
    ctx->error = GL_NO_ERROR;
    recording().clear();
  }
  void TearDown() override {
    if (__glBeginMode == kBeginInside) glEnd();
    context.release();
  }
  GLenum takeError() {
    const GLenum e = ctx->error;
    ctx->error = GL_NO_ERROR;
    return e;
  }
  // Validates now, then puts the recorders in the renderers' place; they
  // stay until the next state change validates again.
  void record() {
    glBegin(GL_POINTS);
    glEnd();
    ASSERT_EQ(__glBeginMode, kBeginOutside);
    ctx->primitives.triangleProc = recordTriangle;
    ctx->primitives.lineProc = recordLine;
    recording().clear();
  }
  // A vertex tagged t (object x = t / 32) at y, inside the default view.
  static void tagged(int t, float y = 0.0f) { glVertex2f(static_cast<float>(t) / 32.0f, y); }

  // Red, green and blue of the pixel at GL window (x, y).
  int red(int x, int y) const { return (drawable.frontPixel(x, y) >> 16) & 0xFF; }
  int green(int x, int y) const { return (drawable.frontPixel(x, y) >> 8) & 0xFF; }
  int blue(int x, int y) const { return drawable.frontPixel(x, y) & 0xFF; }
  uint32_t rgb(int x, int y) const { return drawable.frontPixel(x, y) & 0xFFFFFF; }

  fixture::MemoryDrawable drawable;
  fixture::TestContext context;
  RenderContext* ctx = nullptr;
};

}  // namespace immediate_test
