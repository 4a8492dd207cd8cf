// The stencil buffer: the stencil state turned into one test table and three
// operation tables with the write mask folded in, the per-pixel procedures
// over them, and the clear.
#include <cstring>

#include "raster/buffer_binding.h"
#include "vevuror/render_context.h"

namespace {

// Stored values are bytes, whatever the pixel format claims beyond 8 bits.
int32_t tableSize(const RenderContext* ctx) {
  // The result is both the entry count of each table and one more than the largest value an
  // increment can reach. With 4 stencil bits it is 16, from 8 bits up it is 256, and a negative
  // bit count is treated as 0 and gives 1.
  const int32_t bits = ctx->modes.stencilBits;
  return bits >= 8 ? 256 : 1 << (bits < 0 ? 0 : bits);
}

// Takes window coordinates that still carry the window bias. The unsigned subtraction turns a
// position left of or above the buffer into a huge number, so one comparison per axis rejects both
// sides. Callers must handle the null result, which also covers a buffer without storage.
uint8_t* stencilByte(StencilBuffer* buffer, int32_t x, int32_t y) {
  const AncillaryBuffer& head = buffer->head;
  const RenderContext* ctx = head.owner;
  const uint32_t dx = static_cast<uint32_t>(x - ctx->limits.windowBiasX);
  const uint32_t dy = static_cast<uint32_t>(y - ctx->limits.windowBiasY);
  if (head.base == nullptr || dx >= static_cast<uint32_t>(head.width) || dy >= static_cast<uint32_t>(head.height))
    return nullptr;
  // Rows are pixelsPerRow bytes apart, one byte per pixel, while the bounds check above uses
  // width.
  return static_cast<uint8_t*>(head.base) + dy * head.pixelsPerRow + dx;
}

// The reference is the left operand: GL_LESS with reference 2 passes a stored 3 and fails a stored
// 2. GL_ALWAYS takes the default branch.
bool testPasses(GLenum function, int32_t reference, int32_t value) {
  switch (function) {
    case GL_NEVER: return false;
    case GL_LESS: return reference < value;
    case GL_EQUAL: return reference == value;
    case GL_LEQUAL: return reference <= value;
    case GL_GREATER: return reference > value;
    case GL_NOTEQUAL: return reference != value;
    case GL_GEQUAL: return reference >= value;
    default: return true;
  }
}

// Increment and decrement saturate at n - 1 and 0 instead of wrapping. The result may lie outside
// a byte, as ~v is negative here, so the caller has to mask and narrow it.
int32_t operationResult(GLenum operation, int32_t v, int32_t reference, int32_t n) {
  switch (operation) {
    case GL_ZERO: return 0;
    case GL_REPLACE: return reference;
    case GL_INCR: return v == n - 1 ? v : v + 1;
    case GL_DECR: return v == 0 ? 0 : v - 1;
    case GL_INVERT: return ~v;
    default: return v;  // GL_KEEP
  }
}

// Pixels outside the buffer and tables that were not allocated both leave the stored value alone.
void applyTable(StencilBuffer* buffer, const uint8_t* table, int32_t x, int32_t y) {
  uint8_t* p = stencilByte(buffer, x, y);
  if (p != nullptr && table != nullptr) *p = table[*p];
}

}  // namespace

extern "C" {

void __glInitStencilBuffer(StencilBuffer* buffer, RenderContext*) {
  __glInitAncillaryBuffer(&buffer->head);
  buffer->head.elementSize = 1;
  buffer->head.bits = 8;
  buffer->head.free = __glFreeStencilBuffer;
  buffer->validate = __glValidateStencilBuffer;
  buffer->store = __glStoreStencil;
  buffer->fetch = __glFetchStencil;
  buffer->test = __glTestStencil;
  buffer->failOp = __glStencilOpFail;
  buffer->depthFailOp = __glStencilOpDepthFail;
  buffer->depthPassOp = __glStencilOpDepthPass;
  buffer->clear = __glClearStencilBuffer;
}

void __glFreeStencilBuffer(AncillaryBuffer* head, RenderContext* ctx) {
  // The cast relies on head sitting at the very start of StencilBuffer.
  auto* buffer = reinterpret_cast<StencilBuffer*>(head);
  // The four tables are one block, starting with the test table.
  if (buffer->testTable != nullptr) __glFree(ctx, buffer->testTable);
  // The other three pointers point into the block just freed. Null pointers also make the next
  // validation build the tables again.
  buffer->testTable = buffer->failTable = buffer->depthFailTable = buffer->depthPassTable = nullptr;
}

// One rebuild serves both dirty bits, refilling all four tables together. The buffer parameter is
// unused because the tables are those of ctx->stencilBuffer.
void __glValidateStencilBuffer(RenderContext* ctx, StencilBuffer*) {
  // Tables that could not be allocated are tried again at every validation.
  if ((ctx->dirtyAncillary & (kDirtyStencilFunc | kDirtyStencilOp)) != 0 || ctx->stencilBuffer.testTable == nullptr)
    __glBuildStencilTables(ctx);
}

void __glBuildStencilTables(RenderContext* ctx) {
  StencilBuffer* buffer = &ctx->stencilBuffer;
  const int32_t n = tableSize(ctx);
  // An existing block is kept and refilled in place, so a state change costs no allocation.
  if (buffer->testTable == nullptr) {
    auto* block = static_cast<uint8_t*>(__glAlloc(ctx, 4 * static_cast<size_t>(n)));
    if (block == nullptr) {
      // Without tables every stencil test fails and no operation changes a
      // value; the next command validates and tries again.
      __glBeginMode = kBeginValidate;
      return;
    }
    // With n = 256 the block is 1024 bytes and the tables start at 0, 256, 512 and 768. Only this
    // first pointer may be freed.
    buffer->testTable = block;
    buffer->failTable = block + n;
    buffer->depthFailTable = block + 2 * n;
    buffer->depthPassTable = block + 3 * n;
  }
  const StencilAttribs& s = ctx->stencil;
  const int32_t valueMask = s.valueMask & 0xFF;
  // Both sides of the comparison are masked. With valueMask 0x0F, reference 0x12 becomes 2 and
  // matches a stored 0x32 under GL_EQUAL.
  const int32_t reference = s.reference & valueMask;
  for (int32_t v = 0; v < n; ++v) buffer->testTable[v] = testPasses(s.function, reference, v & valueMask) ? 1 : 0;
  // The operations get the unmasked reference, since valueMask affects only the comparison.
  __glBuildStencilOpTable(ctx, buffer->failTable, s.fail, s.reference, s.writeMask);
  __glBuildStencilOpTable(ctx, buffer->depthFailTable, s.depthFail, s.reference, s.writeMask);
  __glBuildStencilOpTable(ctx, buffer->depthPassTable, s.depthPass, s.reference, s.writeMask);
}

void __glBuildStencilOpTable(RenderContext* ctx, uint8_t* table, GLenum operation, int32_t reference,
                             int32_t writeMask) {
  const int32_t n = tableSize(ctx);
  for (int32_t v = 0; v < n; ++v) {
    const int32_t d = operationResult(operation, v, reference, n);
    // Bits outside writeMask keep their stored value. For GL_INVERT with v = 0xA5 and writeMask
    // 0x0F, d supplies 0x0A and v supplies 0xA0, giving 0xAA.
    table[v] = static_cast<uint8_t>((v & ~writeMask) | (d & writeMask));
  }
}

void __glStoreStencil(StencilBuffer* buffer, int32_t x, int32_t y, uint32_t value) {
  uint8_t* p = stencilByte(buffer, x, y);
  if (p == nullptr) return;
  const uint32_t mask = static_cast<uint32_t>(buffer->head.owner->stencil.writeMask);
  *p = static_cast<uint8_t>((*p & ~mask) | (value & mask));
}

uint32_t __glFetchStencil(StencilBuffer* buffer, int32_t x, int32_t y) {
  const uint8_t* p = stencilByte(buffer, x, y);
  return p != nullptr ? *p : 0;
}

bool __glTestStencil(StencilBuffer* buffer, int32_t x, int32_t y) {
  const uint8_t* p = stencilByte(buffer, x, y);
  if (p == nullptr || buffer->testTable == nullptr) return false;
  // The table was built with the same mask, so masking the index here selects an entry with the
  // same answer.
  return buffer->testTable[*p & buffer->head.owner->stencil.valueMask & 0xFF] != 0;
}

void __glStencilOpFail(StencilBuffer* buffer, int32_t x, int32_t y) { applyTable(buffer, buffer->failTable, x, y); }
void __glStencilOpDepthFail(StencilBuffer* buffer, int32_t x, int32_t y) {
  applyTable(buffer, buffer->depthFailTable, x, y);
}
void __glStencilOpDepthPass(StencilBuffer* buffer, int32_t x, int32_t y) {
  applyTable(buffer, buffer->depthPassTable, x, y);
}

void __glClearStencilBuffer(StencilBuffer* buffer) {
  const RenderContext* ctx = buffer->head.owner;
  const AncillaryBuffer& head = buffer->head;
  if (ctx == nullptr || head.base == nullptr) return;
  const int32_t* clip = ctx->windowClipBox;
  // The clip box carries the window bias, so it is moved to buffer coordinates and then cut to the
  // buffer's size. x1 and y1 are exclusive.
  int32_t x0 = clip[0] - ctx->limits.windowBiasX, y0 = clip[1] - ctx->limits.windowBiasY;
  int32_t x1 = clip[2] - ctx->limits.windowBiasX, y1 = clip[3] - ctx->limits.windowBiasY;
  x0 = x0 < 0 ? 0 : x0;
  y0 = y0 < 0 ? 0 : y0;
  x1 = x1 > head.width ? head.width : x1;
  y1 = y1 > head.height ? head.height : y1;
  // An empty intersection must stop here, because a negative width would become a huge size_t in
  // memset.
  if (x1 <= x0 || y1 <= y0) return;
  const int32_t mask = ctx->stencil.writeMask & 0xFF;
  const auto value = static_cast<uint8_t>(ctx->stencil.clearValue);
  // True when the mask covers exactly the buffer's stencil bits, such as 0xFF with 8 bits, so no
  // stored bits need merging and rows can be filled directly.
  const bool whole = mask + 1 == tableSize(ctx);
  for (int32_t y = y0; y < y1; ++y) {
    uint8_t* row = static_cast<uint8_t*>(head.base) + y * head.pixelsPerRow + x0;
    if (whole) {
      std::memset(row, value, static_cast<size_t>(x1 - x0));
      continue;
    }
    // With clear value 0x3C, mask 0x0F and a stored 0xA5, the result is 0x0C | 0xA0 = 0xAC.
    for (int32_t x = 0; x < x1 - x0; ++x) row[x] = static_cast<uint8_t>((value & mask) | (row[x] & ~mask));
  }
}
}
