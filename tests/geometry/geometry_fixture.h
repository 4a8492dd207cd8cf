// A current context on a small memory drawable for the geometry tests.
#pragma once
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "geometry/geometry_procs.h"
#include "tests/support/memory_drawable.h"

namespace geometry_test {

// Copies the bytes rather than casting the pointer, which would break aliasing rules; comparing
// bits tells -0.0f from 0.0f, which == takes as equal.
inline uint32_t bitsOf(float f) {
  uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

class GeometryTest : public ::testing::Test {
 protected:
  explicit GeometryTest(int width = 64, int height = 48, bool topDown = false)
      : drawable(fixture::rgbaModes(32), width, height, topDown), context(drawable) {}

  // When the assertion fails, gtest skips the test body but still runs TearDown.
  void SetUp() override {
    ASSERT_TRUE(context.makeCurrent());
    ctx = context.get();
    takeError();
  }
  void TearDown() override {
    // A test that stops between glBegin and glEnd is closed here, before its context is released.
    if (__glBeginMode == kBeginInside) glEnd();
    context.release();
  }
  GLenum takeError() {
    const GLenum error = ctx->error;
    ctx->error = GL_NO_ERROR;
    return error;
  }
  MatrixStackEntry* modelView() const { return ctx->matrixStacks.modelViewTop; }
  MatrixStackEntry* projection() const { return ctx->matrixStacks.projectionTop; }
  MatrixStackEntry* texture() const { return ctx->matrixStacks.textureTop; }

  // Declared before context, which is built on it and so must be destroyed first.
  fixture::MemoryDrawable drawable;
  fixture::TestContext context;
  RenderContext* ctx = nullptr;
};

}  // namespace geometry_test
