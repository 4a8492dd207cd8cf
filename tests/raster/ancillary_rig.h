// A context current on a memory drawable with the GL defaults of the depth,
// stencil and colour-index state, its buffers sized to the drawable, and the
// depth picker run the way validation runs it.
#pragma once
#include <gtest/gtest.h>

#include "raster/buffer_binding.h"
#include "tests/support/memory_drawable.h"

namespace ancillary {

constexpr int32_t kBias = 6144;
constexpr uint32_t kDirtyDepth = 0x80;

inline void setGLDefaults(RenderContext* c) {
  c->depth = DepthAttribs{GL_LESS, GL_TRUE, 1.0};
  const auto all = static_cast<int16_t>(c->modes.stencilBits >= 8 ? 0xFF : (1 << c->modes.stencilBits) - 1);
  c->stencil = StencilAttribs{GL_ALWAYS, 0, 0, all, all, GL_KEEP, GL_KEEP, GL_KEEP};
  c->dirtyAncillary = 0xFFFFFFFFu;
}
// Needs the colour buffers, which the first make-current builds.
inline void setIndexDefaults(RenderContext* c) {
  c->fragmentOps.logicOp = GL_COPY;
  c->fragmentOps.clearIndex = 0.0f;
  c->fragmentOps.indexWriteMask = static_cast<uint32_t>(c->frontBuffer.redMax);
  c->fragmentOps.drawBufferMode = GL_FRONT;
}

struct Rig {
  fixture::MemoryDrawable drawable;
  fixture::TestContext context;

  Rig(const ModeBlock& modes, int width, int height) : drawable(modes, width, height), context(drawable) {
    // The defaults are in place before the first make-current validates.
    setGLDefaults(ctx());
    EXPECT_TRUE(context.makeCurrent());
    // What the viewport's change procedure does at the first make-current.
    __glResizeBuffersToDrawable(ctx());
    setIndexDefaults(ctx());
    setClipBox(0, 0, width, height);
  }
  ~Rig() { context.release(); }

  RenderContext* ctx() const { return context.get(); }
  DepthBuffer* depth() const { return &context.get()->depthBuffer; }
  StencilBuffer* stencil() const { return &context.get()->stencilBuffer; }

  void setClipBox(int x0, int y0, int x1, int y1) { setClipBox(ctx(), x0, y0, x1, y1); }
  static void setClipBox(RenderContext* c, int x0, int y0, int x1, int y1) {
    int32_t* box = c->windowClipBox;
    box[0] = kBias + x0, box[1] = kBias + y0, box[2] = kBias + x1, box[3] = kBias + y1;
  }
  // The depth part of validation: the picker runs when its dirty bit is set.
  void validateDepth() { validateDepth(ctx()); }
  static void validateDepth(RenderContext* c) {
    if ((c->dirtyGeneral & kDirtyDepth) == 0) return;
    c->pick.depth(c);
    c->dirtyGeneral &= ~kDirtyDepth;
  }
  void setDepthFunc(GLenum f) {
    ctx()->depth.function = f;
    ctx()->dirtyGeneral |= kDirtyDepth;
  }
  void setDepthMask(bool on) {
    ctx()->depth.writeEnable = on ? GL_TRUE : GL_FALSE;
    ctx()->dirtyGeneral |= kDirtyDepth;
  }
  void clearDepth() {
    validateDepth();
    depth()->clear(depth());
  }
};

}  // namespace ancillary
