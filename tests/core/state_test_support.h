// A current context on a memory drawable, with the validation marks cleared
// so that a test sees exactly what one command marks.
#pragma once
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <memory>

#include "tests/support/memory_drawable.h"

namespace statetest {

class CurrentContext {
 public:
  explicit CurrentContext(const ModeBlock& modes, int width = 16, int height = 8, bool topDown = false)
      : drawable_(modes, width, height, topDown), context_(drawable_) {
    ok_ = context_.makeCurrent();
    clearMarks();
  }
  ~CurrentContext() {
    if (ok_) context_.release();
  }
  bool ok() const { return ok_; }
  RenderContext* operator->() const { return context_.get(); }
  RenderContext* get() const { return context_.get(); }
  fixture::MemoryDrawable& drawable() { return drawable_; }
  fixture::TestContext& context() { return context_; }

  void clearMarks() {
    __glBeginMode = kBeginOutside;
    context_->dirtyGeneral = 0;
    context_->dirtyAncillary = 0;
    context_->error = GL_NO_ERROR;
  }

 private:
  fixture::MemoryDrawable drawable_;
  fixture::TestContext context_;
  bool ok_ = false;
};

// Expected marks of one command.
struct Marks {
  uint32_t general;
  uint32_t ancillary;
  bool pending;  // __glBeginMode left at 2
};

inline void expectMarks(const CurrentContext& c, const Marks& m) {
  EXPECT_EQ(c->dirtyGeneral, m.general);
  EXPECT_EQ(c->dirtyAncillary, m.ancillary);
  EXPECT_EQ(__glBeginMode, m.pending ? kBeginValidate : kBeginOutside);
}

}  // namespace statetest
