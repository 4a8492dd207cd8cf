// Primitive assembly: what each mode hands the renderers, in which order, with
// which edge flags and provoking vertex, from the plain immediate vertices.
#include "tests/geometry/immediate_rig.h"

namespace immediate_test {
namespace {

using V = std::vector<int>;

class Assembly : public ImmediateTest {
 protected:
  void draw(GLenum mode, int count, const std::vector<int>& noEdge = {}) {
    glBegin(mode);
    for (int i = 0; i < count; ++i) {
      bool flag = true;
      for (int n : noEdge) flag = flag && n != i;
      glEdgeFlag(flag ? GL_TRUE : GL_FALSE);
      tagged(i);
    }
    glEnd();
  }
  std::vector<V> triangleTags() const {
    std::vector<V> out;
    for (const auto& t : recording().triangles) out.push_back(tags(t));
    return out;
  }
  std::vector<V> triangleFlags() const {
    std::vector<V> out;
    for (const auto& t : recording().triangles) out.push_back(flags(t));
    return out;
  }
};

struct ModeCase {
  const char* name;
  GLenum mode;
  int count;
  std::vector<V> triangles;
  std::vector<V> flags;
};

const ModeCase kModeCases[] = {
    {"triangles, the seventh vertex dropped", GL_TRIANGLES, 7, {{2, 0, 1}, {5, 3, 4}}, {{1, 1, 1}, {1, 1, 1}}},
    {"strip keeps the winding", GL_TRIANGLE_STRIP, 5, {{2, 0, 1}, {3, 2, 1}, {4, 2, 3}}, {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}},
    {"fan around record 0", GL_TRIANGLE_FAN, 4, {{2, 0, 1}, {3, 0, 2}}, {{1, 1, 1}, {1, 1, 1}}},
    {"quads, the diagonal interior", GL_QUADS, 9, {{3, 0, 1}, {3, 1, 2}, {7, 4, 5}, {7, 5, 6}},
     {{1, 1, 0}, {0, 1, 1}, {1, 1, 0}, {0, 1, 1}}},
    {"quad strip, two quads", GL_QUAD_STRIP, 7, {{2, 0, 1}, {2, 1, 3}, {4, 2, 3}, {4, 3, 5}},
     {{1, 1, 0}, {0, 1, 1}, {1, 1, 0}, {0, 1, 1}}},
    {"polygon fanned from its first vertex", GL_POLYGON, 5, {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}},
     {{1, 1, 0}, {0, 1, 0}, {0, 1, 1}}},
};

TEST_F(Assembly, EachModeHandsOverItsTrianglesInOrder) {
  for (const ModeCase& c : kModeCases) {
    SCOPED_TRACE(c.name);
    record();
    draw(c.mode, c.count);
    EXPECT_EQ(triangleTags(), c.triangles);
    EXPECT_EQ(triangleFlags(), c.flags);
  }
}

TEST_F(Assembly, TooFewVerticesDrawNothing) {
  const std::pair<GLenum, int> cases[] = {{GL_TRIANGLES, 2}, {GL_TRIANGLE_STRIP, 2}, {GL_TRIANGLE_FAN, 2},
                                          {GL_QUADS, 3},     {GL_QUAD_STRIP, 3},      {GL_POLYGON, 2},
                                          {GL_LINES, 1},     {GL_LINE_STRIP, 1},      {GL_LINE_LOOP, 1}};
  for (auto [mode, count] : cases) {
    record();
    draw(mode, count);
    EXPECT_TRUE(recording().triangles.empty()) << mode;
    EXPECT_TRUE(recording().lines.empty()) << mode;
    EXPECT_EQ(ctx->vertexProc, reinterpret_cast<VertexProc>(__glNop));
    EXPECT_EQ(ctx->endProc, __glEndDefault);
  }
}

TEST_F(Assembly, TrianglesAndQuadsKeepTheGivenEdgeFlags) {
  record();
  draw(GL_TRIANGLES, 3, {1});
  draw(GL_QUADS, 4, {0, 2});
  // (v2, v0, v1): v1's flag belongs to the edge v1-v2.
  EXPECT_EQ(triangleFlags(), (std::vector<V>{{1, 1, 0}, {1, 0, 0}, {0, 1, 0}}));
}

TEST_F(Assembly, ProvokingVertexIsTheOneThatCompletedThePrimitive) {
  record();
  draw(GL_TRIANGLE_STRIP, 4);
  draw(GL_QUADS, 4);
  draw(GL_POLYGON, 4);
  const auto& r = recording();
  ASSERT_EQ(r.triangles.size(), 6u);
  EXPECT_EQ(r.provokingAtCall[0], r.triangles[0][0].record);  // v2
  EXPECT_EQ(r.provokingAtCall[1], r.triangles[1][0].record);  // v3
  EXPECT_EQ(r.provokingAtCall[2], r.triangles[2][0].record);  // quad's d
  EXPECT_EQ(r.triangles[2][0].tag(), 3);
  EXPECT_EQ(r.provokingAtCall[4], r.triangles[4][0].record);  // polygon's first vertex
  EXPECT_EQ(r.triangles[4][0].tag(), 0);
}

TEST_F(Assembly, LongPolygonGoesOutInPiecesSharingItsFirstVertex) {
  record();
  draw(GL_POLYGON, 20);
  const auto& t = recording().triangles;
  // First piece v0..v14: 13 triangles; second v0, v14..v19: 5 triangles.
  ASSERT_EQ(t.size(), 18u);
  EXPECT_EQ(tags(t[0]), (V{0, 1, 2}));
  EXPECT_EQ(tags(t[12]), (V{0, 13, 14}));
  EXPECT_EQ(t[12][2].edgeFlag, 0);  // the piece's closing edge v14-v0 is interior
  EXPECT_EQ(tags(t[13]), (V{0, 14, 15}));
  EXPECT_EQ(t[13][0].edgeFlag, 0);  // v0-v14 is interior in the second piece
  EXPECT_EQ(t[13][1].edgeFlag, 1);  // v14-v15 is a real edge again
  EXPECT_EQ(tags(t[17]), (V{0, 18, 19}));
  EXPECT_EQ(t[17][2].edgeFlag, 1);  // the closing edge v19-v0
  // Copied records use their own colour.
  EXPECT_EQ(ctx->vertices.records[1].color, ctx->vertices.records[1].front);
}

TEST_F(Assembly, SixteenVertexPolygonEndsWithAThreeRecordPiece) {
  record();
  draw(GL_POLYGON, 16);
  const auto& t = recording().triangles;
  ASSERT_EQ(t.size(), 14u);
  EXPECT_EQ(tags(t[13]), (V{0, 14, 15}));
}

TEST_F(Assembly, LinesStripsAndLoops) {
  auto lineTags = [] {
    std::vector<V> out;
    for (const auto& l : recording().lines) out.push_back(tags(l));
    return out;
  };
  record();
  draw(GL_LINES, 5);
  EXPECT_EQ(lineTags(), (std::vector<V>{{0, 1}, {2, 3}}));
  recording().clear();
  draw(GL_LINE_STRIP, 4);
  EXPECT_EQ(lineTags(), (std::vector<V>{{0, 1}, {1, 2}, {2, 3}}));
  recording().clear();
  draw(GL_LINE_LOOP, 4);
  EXPECT_EQ(lineTags(), (std::vector<V>{{0, 1}, {1, 2}, {2, 3}, {3, 0}}));
  recording().clear();
  draw(GL_LINE_LOOP, 2);
  EXPECT_EQ(lineTags(), (std::vector<V>{{0, 1}, {1, 0}}));
}

TEST_F(Assembly, EverySegmentOfLinesRestartsTheStippleAStripDoesNot) {
  record();
  glBegin(GL_LINES);
  tagged(0);
  tagged(1);
  ctx->assemblyState.lineStippleStarted = 1;
  tagged(2);
  tagged(3);
  EXPECT_EQ(ctx->assemblyState.lineStippleStarted, 0);
  glEnd();
  glBegin(GL_LINE_STRIP);
  EXPECT_EQ(ctx->assemblyState.lineStippleStarted, 0);
  tagged(0);
  tagged(1);
  ctx->assemblyState.lineStippleStarted = 1;
  tagged(2);
  EXPECT_EQ(ctx->assemblyState.lineStippleStarted, 1);
  glEnd();
}

TEST_F(Assembly, TrianglesWhollyOutsideOnePlaneAreDroppedOthersClipped) {
  record();
  glBegin(GL_TRIANGLES);
  glVertex2f(2.0f, 0.0f);  // all beyond x = w
  glVertex2f(3.0f, 0.5f);
  glVertex2f(2.5f, -0.5f);
  glEnd();
  EXPECT_TRUE(recording().triangles.empty());
  glBegin(GL_QUADS);  // a quad beyond the top plane
  glVertex2f(0.0f, 2.0f);
  glVertex2f(1.0f, 2.0f);
  glVertex2f(1.0f, 3.0f);
  glVertex2f(0.0f, 3.0f);
  glEnd();
  EXPECT_TRUE(recording().triangles.empty());
  glBegin(GL_TRIANGLES);  // crossing x = w: clipped to a quadrilateral
  glVertex2f(0.0f, 0.0f);
  glVertex2f(2.0f, 0.0f);
  glVertex2f(0.0f, 0.5f);
  glEnd();
  EXPECT_EQ(recording().triangles.size(), 2u);
}

// Completion counted per record, to see what the pending procedures reach.
int& completions() {
  static int n = 0;
  return n;
}
void countingComplete(RenderContext*, VertexRecord* v, uint32_t needs) {
  ++completions();
  v->has |= needs;
}

TEST_F(Assembly, PendingVerticesAreCompletedOnceBeforeAChange) {
  record();
  ctx->derived.pendingNeeds = HAS_NORMAL;  // a bit nothing else completes here
  ctx->vertexProcs.completeProc2 = countingComplete;
  struct Case {
    GLenum mode;
    int count;
    int pending;
  };
  // After: 2 triangle vertices; a strip (kept two); a fan (centre, previous);
  // a quad strip after an odd vertex (three) and after an even one (two).
  const Case cases[] = {{GL_TRIANGLES, 2, 2}, {GL_TRIANGLE_STRIP, 3, 2}, {GL_TRIANGLE_FAN, 4, 2},
                        {GL_QUAD_STRIP, 3, 3}, {GL_QUAD_STRIP, 4, 2},    {GL_POLYGON, 5, 5},
                        {GL_LINE_STRIP, 3, 1}, {GL_POINTS, 3, 0}};
  for (const Case& c : cases) {
    glBegin(c.mode);
    for (int i = 0; i < c.count; ++i) tagged(i);
    completions() = 0;
    ctx->completePendingVertices(ctx);
    EXPECT_EQ(completions(), c.pending) << c.mode;
    completions() = 0;
    ctx->completePendingVertices(ctx);
    EXPECT_EQ(completions(), 0) << "completed twice, mode " << c.mode;
    glEnd();
  }
}

}  // namespace
}  // namespace immediate_test
