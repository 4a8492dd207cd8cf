// A current context on a small memory drawable for the geometry tests.
#pragma once
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "geometry/geometry_procs.h"
#include "tests/support/memory_drawable.h"

namespace geometry_test {

inline uint32_t bitsOf(float f) {
  uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

// Until the validation's matrix picker is wired, pick push, pop and load
// identity by the matrix mode the way it does, so that the stacks can be
// driven through the GL commands.
inline void pickMatrixProcsForTests(RenderContext* ctx) {
  MatrixProcs& m = ctx->matrixProcs;
  switch (ctx->transformMode.matrixMode) {
    case GL_PROJECTION:
      m.pushMatrix = __glPushProjectionMatrix;
      m.popMatrix = __glPopProjectionMatrix;
      m.loadIdentity = __glLoadIdentityProjection;
      break;
    case GL_TEXTURE:
      m.pushMatrix = __glPushTextureMatrix;
      m.popMatrix = __glPopTextureMatrix;
      m.loadIdentity = __glLoadIdentityTexture;
      break;
    default:
      m.pushMatrix = __glPushModelViewMatrix;
      m.popMatrix = __glPopModelViewMatrix;
      m.loadIdentity = __glLoadIdentityModelView;
      break;
  }
}

class GeometryTest : public ::testing::Test {
 protected:
  explicit GeometryTest(int width = 64, int height = 48, bool topDown = false)
      : drawable(fixture::rgbaModes(32), width, height, topDown), context(drawable) {}

  void SetUp() override {
    ASSERT_TRUE(context.makeCurrent());
    ctx = context.get();
    if (ctx->pick.matrix == reinterpret_cast<ContextProc>(__glNop)) ctx->pick.matrix = pickMatrixProcsForTests;
    takeError();
  }
  void TearDown() override {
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

  fixture::MemoryDrawable drawable;
  fixture::TestContext context;
  RenderContext* ctx = nullptr;
};

}  // namespace geometry_test
