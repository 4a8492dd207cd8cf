// glBegin/glEnd, glFinish/glFlush and error recording.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <utility>

#include "tests/support/memory_drawable.h"

namespace {

// Drives glBegin, glEnd, glFinish and glFlush on a small in-memory drawable and checks
// __glBeginMode and the context's error field after the calls. The fixture makes a context current
// for its tests, which starts the mode at kBeginValidate; a glBegin moves it to kBeginInside and
// the matching glEnd to kBeginOutside. Several tests plant counting procedures in the context to
// see which calls get through. The last two tests do without the fixture, since one needs no
// current context and the other ends its process.
class BeginEnd : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(context.makeCurrent()); }
  void TearDown() override {
    // A test may finish with its primitive open, as the finish and flush test does, so it is
    // closed before the release.
    if (__glBeginMode == kBeginInside) glEnd();
    context.release();
  }
  // The pending error, cleared as glGetError clears it.
  GLenum takeError() {
    // Read from the field because glGetError is itself an invalid operation between glBegin and
    // glEnd, where some tests call this.
    const GLenum error = context->error;
    context->error = GL_NO_ERROR;
    return error;
  }

  // Declared before the context so that it is destroyed after it.
  fixture::MemoryDrawable drawable{fixture::rgbaModes(32), 16, 16};
  fixture::TestContext context{drawable};
};

TEST_F(BeginEnd, BeginValidatesThenOpensThePrimitive) {
  EXPECT_EQ(__glBeginMode, kBeginValidate);
  glBegin(GL_TRIANGLES);
  EXPECT_EQ(__glBeginMode, kBeginInside);
  glEnd();
  EXPECT_EQ(__glBeginMode, kBeginOutside);
  EXPECT_EQ(takeError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(BeginEnd, ModeAbovePolygonIsAnInvalidEnumAndOpensNothing) {
  // The first value past the range, then two that would be negative as signed integers and so pass
  // a signed upper-bound check.
  const GLenum modes[] = {GL_POLYGON + 1, 0x80000000u, 0xFFFFFFFFu};
  for (GLenum mode : modes) {
    glBegin(mode);
    EXPECT_EQ(takeError(), static_cast<GLenum>(GL_INVALID_ENUM)) << mode;
    // The first pass starts from kBeginValidate, so even a rejected glBegin uses up the pending
    // validation.
    EXPECT_EQ(__glBeginMode, kBeginOutside);
  }
}

int openedByMode[kPrimitiveModes];

// A plain procedure pointer carries no state, so the mode is compiled into a separate function for
// each table slot.
template <int Mode>
void countBegin(RenderContext*) {
  ++openedByMode[Mode];
}

template <int... Modes>
constexpr auto countingBeginProcs(std::integer_sequence<int, Modes...>) {
  return std::array<ContextProc, kPrimitiveModes>{countBegin<Modes>...};
}

TEST_F(BeginEnd, EachModeReachesTheBeginProcedureIndexedByItsValue) {
  const auto procs = countingBeginProcs(std::make_integer_sequence<int, kPrimitiveModes>{});
  for (int mode = 0; mode < kPrimitiveModes; ++mode) {
    context->beginProcs[mode] = procs[mode];
    openedByMode[mode] = 0;
  }
  for (int mode = 0; mode < kPrimitiveModes; ++mode) {
    glBegin(static_cast<GLenum>(mode));
    glEnd();
    // All counters are checked after each mode: after mode 2, slots 0 to 2 hold 1 and the rest 0,
    // so a call sent to a wrong slot shows at once.
    for (int other = 0; other < kPrimitiveModes; ++other)
      EXPECT_EQ(openedByMode[other], other <= mode ? 1 : 0) << "after mode " << mode;
  }
}

TEST_F(BeginEnd, BeginInsideBeginIsAnInvalidOperationAndThePrimitiveStaysOpen) {
  glBegin(GL_LINES);
  glBegin(GL_POINTS);
  EXPECT_EQ(takeError(), static_cast<GLenum>(GL_INVALID_OPERATION));
  EXPECT_EQ(__glBeginMode, kBeginInside);
  glEnd();
  EXPECT_EQ(takeError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(BeginEnd, EndOutsideBeginIsAnInvalidOperationAlsoWithValidationPending) {
  ASSERT_EQ(__glBeginMode, kBeginValidate);
  glEnd();
  EXPECT_EQ(takeError(), static_cast<GLenum>(GL_INVALID_OPERATION));
  // The refused glEnd must not use up the validation that the next glBegin still owes.
  EXPECT_EQ(__glBeginMode, kBeginValidate);
  glBegin(GL_POINTS);
  glEnd();
  glEnd();
  EXPECT_EQ(takeError(), static_cast<GLenum>(GL_INVALID_OPERATION));
  EXPECT_EQ(__glBeginMode, kBeginOutside);
}

TEST_F(BeginEnd, FinishAndFlushInsideBeginAreInvalidAndThePrimitiveContinues) {
  static int finishes = 0;
  static int flushes = 0;
  // The lambdas capture nothing, which lets them convert to plain procedure pointers; the counters
  // are static for that reason.
  context->finishProc = [](RenderContext*) { ++finishes; };
  context->flushProc = [](RenderContext*) { ++flushes; };
  glFinish();
  glFlush();
  EXPECT_EQ(finishes, 1);
  EXPECT_EQ(flushes, 1);
  glBegin(GL_TRIANGLES);
  glFinish();
  EXPECT_EQ(takeError(), static_cast<GLenum>(GL_INVALID_OPERATION));
  glFlush();
  EXPECT_EQ(takeError(), static_cast<GLenum>(GL_INVALID_OPERATION));
  EXPECT_EQ(__glBeginMode, kBeginInside);
  EXPECT_EQ(finishes, 1);
  EXPECT_EQ(flushes, 1);
}

TEST_F(BeginEnd, OnlyTheFirstOfTwoErrorsIsKept) {
  glEnd();
  // Would record GL_INVALID_ENUM, but the GL_INVALID_OPERATION from glEnd is still pending and
  // wins.
  glBegin(GL_POLYGON + 1);
  EXPECT_EQ(takeError(), static_cast<GLenum>(GL_INVALID_OPERATION));
  EXPECT_EQ(takeError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(BeginEnd, EndDefaultIgnoresLaterVertices) {
  // Cleared first so that the values checked below can only come from __glEndDefault.
  context->vertexProc = nullptr;
  context->endProc = nullptr;
  __glEndDefault(context.get());
  EXPECT_EQ(context->vertexProc, reinterpret_cast<VertexProc>(__glNop));
  EXPECT_EQ(context->endProc, __glEndDefault);
}

TEST(ErrorRecording, WithoutAContextAnErrorIsDropped) {
  ASSERT_EQ(__glCurrentContext, nullptr);
  __glSetError(GL_INVALID_VALUE);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(ErrorRecordingDeathTest, GlErrorAbortEndsTheProcessWithItsMessage) {
  // This style runs the test binary again for the child instead of carrying on from a bare fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  fixture::MemoryDrawable drawable(fixture::rgbaModes(32), 8, 8);
  // The context and the environment variable are set up inside the statement, so they exist in the
  // child alone.
  EXPECT_DEATH(
      {
        fixture::TestContext context(drawable);
        context.makeCurrent();
        setenv("GLERRORABORT", "", 1);  // present, even empty, is enough
        glEnd();
      },
      "__glSetError\\(\\): GLERRORABORT set, aborting\\.");
}

}  // namespace
