// A current context on a memory drawable for the pixel tests, span records
// with stages called one by one, and memory that faults outside its bytes.
#pragma once
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <limits>
#include <cstring>
#include <vector>

#include "pixel/pixel_commands.h"
#include "pixel/pixel_stages.h"
#include "pixel/pixel_tables.h"
#include "tests/support/memory_drawable.h"
#include "vevuror/pixel_span.h"

namespace pixelrig {

constexpr int kBias = 6144;

class Rig {
 public:
  explicit Rig(const ModeBlock& modes, int width = 64, int height = 64, bool topDown = false)
      : drawable(modes, width, height, topDown), context(drawable) {
    EXPECT_TRUE(context.makeCurrent());
    RenderContext* c = ctx();
    // The pixel epsilon of the window bias 6144, should the defaults not
    // have set it.
    if (c->windowEpsilon == 0.0f) {
      c->windowEpsilon = 1.0f / 2048.0f;
      c->halfMinusEpsilon = 0.5f - c->windowEpsilon;
    }
    // The drawable's size reaches the context with the first viewport.
    if (c->drawableWidth == 0) {
      c->drawableWidth = width;
      c->drawableHeight = height;
    }
    setClipBox(0, 0, width, height);
    __glBeginMode = kBeginOutside;
  }
  ~Rig() { context.release(); }

  RenderContext* ctx() const { return context.get(); }
  void setClipBox(int x0, int y0, int x1, int y1) {
    int32_t* box = ctx()->windowClipBox;
    box[0] = kBias + x0, box[1] = kBias + y0, box[2] = kBias + x1, box[3] = kBias + y1;
  }
  GLenum error() {
    const GLenum e = ctx()->error;
    ctx()->error = GL_NO_ERROR;
    return e;
  }

  fixture::MemoryDrawable drawable;
  fixture::TestContext context;
};

// A working-format record of `width` pixels for calling stages directly.
inline PixelSpanInfo rowInfo(int32_t width, GLenum srcFormat, GLenum srcType, GLenum dstFormat, GLenum dstType) {
  PixelSpanInfo info{};
  info.width = width;
  info.height = 1;
  info.src.format = srcFormat;
  info.src.type = srcType;
  info.src.elementBytes = __glBytesPerElement(srcType);
  info.src.components = __glElementsPerGroup(srcFormat, srcType);
  info.src.groupBytes = info.src.elementBytes * info.src.components;
  info.dst.format = dstFormat;
  info.dst.type = dstType;
  info.dst.elementBytes = __glBytesPerElement(dstType);
  info.dst.components = __glElementsPerGroup(dstFormat, dstType);
  info.dst.groupBytes = info.dst.elementBytes * info.dst.components;
  info.framebufferScale = 1;
  return info;
}

inline uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }

// `bytes` usable bytes that end right at an inaccessible page (and, with
// atStart, start right after one): any access outside them faults.
class GuardedBytes {
 public:
  explicit GuardedBytes(size_t bytes, bool atStart = false) : size_(bytes) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t body = (bytes + page - 1) / page * page;
    total_ = body + 2 * page;
    map_ = static_cast<uint8_t*>(mmap(nullptr, total_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    mprotect(map_ + page, body, PROT_READ | PROT_WRITE);
    data_ = atStart ? map_ + page : map_ + page + body - bytes;
    std::memset(map_ + page, 0, body);
  }
  ~GuardedBytes() { munmap(map_, total_); }
  GuardedBytes(const GuardedBytes&) = delete;
  GuardedBytes& operator=(const GuardedBytes&) = delete;
  uint8_t* data() { return data_; }
  size_t size() const { return size_; }

 private:
  uint8_t* map_;
  uint8_t* data_;
  size_t size_;
  size_t total_;
};

}  // namespace pixelrig
