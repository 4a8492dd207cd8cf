// The depth buffer records of all three forms: creation, the test procedures
// and their tables, binding to the drawable, resize, fetch, pick and clear.
#include <cstdlib>

#include "raster/buffer_binding.h"
#include "raster/depth_buffer_forms.h"

namespace {

// Both bits are raised on every bind, together with kBeginValidate, so that state derived from the
// previous drawable is validated again.
constexpr uint32_t kDirtyDepth = 0x80;
constexpr uint32_t kDirtyScissor = 0x100;

// The incoming depth is on the left and the stored one on the right, both unsigned: GL_LESS passes
// when the new value is smaller. GL_ALWAYS matches no branch and reaches the final return.
template <GLenum F>
constexpr bool passes(uint32_t z, uint32_t s) {
  if constexpr (F == GL_NEVER) return false;
  if constexpr (F == GL_LESS) return z < s;
  if constexpr (F == GL_EQUAL) return z == s;
  if constexpr (F == GL_LEQUAL) return z <= s;
  if constexpr (F == GL_GREATER) return z > s;
  if constexpr (F == GL_NOTEQUAL) return z != s;
  if constexpr (F == GL_GEQUAL) return z >= s;
  return true;
}

// The comparison uses all 32 bits of z but the store narrows it to Word, so z must already be in
// stored form. Against 16-bit words an unshifted z such as 0x12345 could never equal the 0x2345 it
// would leave behind.
template <typename Word, GLenum F, bool Write>
inline bool compare(uint32_t z, void* word) {
  Word* w = static_cast<Word*>(word);
  const bool pass = passes<F>(z, *w);
  if constexpr (Write) {
    if (pass) *w = static_cast<Word>(z);
  }
  return pass;
}

template <typename Word, GLenum F, bool Write>
inline bool testPixel(DepthBuffer* buffer, int32_t x, int32_t y, uint32_t z) {
  void* word = __glDepthWord(&buffer->head, x, y);
  // A fragment beyond the memory the buffer obtained has nothing to pass.
  if (word == nullptr) return false;
  // Shift first, then add the bias, because the bias is in units of the stored word. The result is
  // both compared and written, so stored words carry the bias of the frame that wrote them.
  return compare<Word, F, Write>((z >> buffer->shift) + buffer->frameBias, word);
}

// Sets what the three forms share. It has to run before a form's own assignments, since the 24-bit
// form replaces the frameBias, step and fullClear given here.
void initForm(DepthBuffer* buffer, int32_t elementSize, int32_t bits, uint32_t scale, int32_t shift,
              uint32_t valueMask) {
  // This installs the generic bind, detach and resize and an element size of 1, so it must come
  // before the depth versions below.
  __glInitAncillaryBuffer(&buffer->head);
  buffer->head.bind = __glBindDepthBuffer;
  buffer->head.detach = __glDetachDepthBuffer;
  buffer->head.resize = __glResizeDepthBuffer;
  buffer->head.elementSize = elementSize;
  buffer->head.elementShift = __glElementShift(elementSize);
  buffer->head.bits = bits;
  // Fragments are clamped to what the buffer can hold: beyond the far plane a
  // 24-bit value would run into the frame counter.
  buffer->depthMax = scale;
  buffer->scale = scale;
  buffer->frameBias = 0;
  buffer->shift = shift;
  buffer->valueMask = valueMask;
  // A step of zero marks a form without amortised clears: the pick, the sync and the clear all
  // branch on it.
  buffer->step = 0;
  buffer->fullClear = 1;
  buffer->amortiseAllowed = 0;
  buffer->mirrored = 0;
  buffer->effectiveFunction = GL_LESS;
  buffer->polygonOffsetUnit = 16777216.0f;
  buffer->pick = __glPickDepthPixelTest;
  buffer->clear = __glClearDepthBuffer;
}

}  // namespace

extern "C" {

// Each use defines eight procedures: two word sizes, with and without writing, for a bare word or
// a buffer position. The Compare kind applies no shift or bias, so its caller passes z in stored
// form; the TestPixel kind converts z and checks the position itself.
#define VEVUROR_DEPTH_DEFINE(Name, F)                                                                 \
  bool __glDepthCompare##Name##16(uint32_t z, void* w) { return compare<uint16_t, F, true>(z, w); }   \
  bool __glDepthCompare##Name##16NoWrite(uint32_t z, void* w) { return compare<uint16_t, F, false>(z, w); } \
  bool __glDepthCompare##Name##32(uint32_t z, void* w) { return compare<uint32_t, F, true>(z, w); }   \
  bool __glDepthCompare##Name##32NoWrite(uint32_t z, void* w) { return compare<uint32_t, F, false>(z, w); } \
  bool __glDepthTestPixel##Name##16(DepthBuffer* b, int32_t x, int32_t y, uint32_t z) {               \
    return testPixel<uint16_t, F, true>(b, x, y, z);                                                  \
  }                                                                                                   \
  bool __glDepthTestPixel##Name##16NoWrite(DepthBuffer* b, int32_t x, int32_t y, uint32_t z) {        \
    return testPixel<uint16_t, F, false>(b, x, y, z);                                                 \
  }                                                                                                   \
  bool __glDepthTestPixel##Name##32(DepthBuffer* b, int32_t x, int32_t y, uint32_t z) {               \
    return testPixel<uint32_t, F, true>(b, x, y, z);                                                  \
  }                                                                                                   \
  bool __glDepthTestPixel##Name##32NoWrite(DepthBuffer* b, int32_t x, int32_t y, uint32_t z) {        \
    return testPixel<uint32_t, F, false>(b, x, y, z);                                                 \
  }
VEVUROR_DEPTH_DEFINE(Less, GL_LESS)
VEVUROR_DEPTH_DEFINE(Equal, GL_EQUAL)
VEVUROR_DEPTH_DEFINE(LEqual, GL_LEQUAL)
VEVUROR_DEPTH_DEFINE(Greater, GL_GREATER)
VEVUROR_DEPTH_DEFINE(NotEqual, GL_NOTEQUAL)
VEVUROR_DEPTH_DEFINE(GEqual, GL_GEQUAL)
VEVUROR_DEPTH_DEFINE(Always, GL_ALWAYS)
#undef VEVUROR_DEPTH_DEFINE

bool __glDepthCompareNever16(uint32_t, void*) { return false; }
bool __glDepthCompareNever32(uint32_t, void*) { return false; }
// Never writes nothing, so one procedure per word size serves both the writing and the NoWrite
// rows of the tables.
bool __glDepthTestPixelNever16(DepthBuffer*, int32_t, int32_t, uint32_t) { return false; }
bool __glDepthTestPixelNever32(DepthBuffer*, int32_t, int32_t, uint32_t) { return false; }

// Index: (function - GL_NEVER) + 8 with writes disabled + 16 for 32-bit words.
#define VEVUROR_DEPTH_ROW(Kind, Size, Suffix)                                                       \
  __glDepth##Kind##Never##Size, __glDepth##Kind##Less##Size##Suffix, __glDepth##Kind##Equal##Size##Suffix, \
      __glDepth##Kind##LEqual##Size##Suffix, __glDepth##Kind##Greater##Size##Suffix,                  \
      __glDepth##Kind##NotEqual##Size##Suffix, __glDepth##Kind##GEqual##Size##Suffix,                 \
      __glDepth##Kind##Always##Size##Suffix
// Each row follows the numeric order of the GL enums from GL_NEVER to GL_ALWAYS. Both tables must
// keep the same layout, because __glPickDepthProcs uses one index for both.
const DepthCompareProc __glDepthCompareTable[32] = {
    VEVUROR_DEPTH_ROW(Compare, 16, ), VEVUROR_DEPTH_ROW(Compare, 16, NoWrite),
    VEVUROR_DEPTH_ROW(Compare, 32, ), VEVUROR_DEPTH_ROW(Compare, 32, NoWrite)};
const DepthPixelTestProc __glDepthPixelTestTable[32] = {
    VEVUROR_DEPTH_ROW(TestPixel, 16, ), VEVUROR_DEPTH_ROW(TestPixel, 16, NoWrite),
    VEVUROR_DEPTH_ROW(TestPixel, 32, ), VEVUROR_DEPTH_ROW(TestPixel, 32, NoWrite)};
#undef VEVUROR_DEPTH_ROW

// GLFORCEZBITS, when set, overrides the pixel format's depth size, and text that is not a number
// reads as 0 and so selects the 16-bit form. Sizes are rounded up to a form: 20 bits gets the
// 24-bit one.
void __glInitDepthBuffer(DepthBuffer* buffer, RenderContext* ctx) {
  int32_t bits = ctx->modes.depthBits;
  if (const char* forced = std::getenv("GLFORCEZBITS")) bits = static_cast<int32_t>(std::strtol(forced, nullptr, 10));
  if (bits <= 16) {
    __glInitDepthBuffer16(buffer, ctx);
  } else if (bits <= 24) {
    __glInitDepthBuffer24(buffer, ctx);
  } else {
    __glInitDepthBuffer32(buffer, ctx);
  }
}

// The shift of 16 brings the largest depth, 0xFFFF0000, to 0xFFFF, exactly the range of the word.
void __glInitDepthBuffer16(DepthBuffer* buffer, RenderContext*) {
  initForm(buffer, 2, 16, 0xFFFF0000u, 16, 0xFFFFu);
  // An unconditional store is the always-passing test with writes, so it gets the same conversion
  // and position check as a tested fragment.
  buffer->store = __glDepthTestPixelAlways16;
  buffer->fetch = __glFetchDepth16;
}

// The largest depth, 0x7FC00000, becomes 0xFF8000 after the shift by 7. That stays below 1 << 24
// and leaves the top byte of the word to the frame bias.
void __glInitDepthBuffer24(DepthBuffer* buffer, RenderContext*) {
  initForm(buffer, 4, 24, 0x7FC00000u, 7, 0xFFFFFFu);
  buffer->frameBias = kDepthFullClearBias;
  buffer->step = kDepthStepDown;
  buffer->fullClear = 0;
  buffer->store = __glDepthTestPixelAlways32;
  buffer->fetch = __glFetchDepth24;
}

void __glInitDepthBuffer32(DepthBuffer* buffer, RenderContext*) {
  initForm(buffer, 4, 32, 0x7FC00000u, 0, 0xFFFFFFFFu);
  buffer->store = __glDepthTestPixelAlways32;
  buffer->fetch = __glFetchDepth32;
}

// Joins the record to the drawable's depth state. The first bind creates that state from this
// record and later binds load it, so contexts sharing a drawable agree on it. If the allocation
// fails, coreData stays null and the record keeps its own values.
void __glBindDepthBuffer(AncillaryBuffer* head, SharedBuffer* shared, RenderContext* ctx) {
  // The cast depends on head being the first member of DepthBuffer.
  auto* buffer = reinterpret_cast<DepthBuffer*>(head);
  __glBindSharedBuffer(head, shared, ctx);
  if (shared->coreData != nullptr) {
    __glDepthLoadShared(buffer);
  } else if (void* block = ctx->drawable->calloc(1, sizeof(DepthDrawableState))) {
    // Filled at once, so that a context binding before this one detaches
    // finds the drawable's state rather than zeros.
    shared->coreData = block;
    __glDepthSaveShared(buffer);
  }
  // The generic free procedure would release the pixels but leave coreData allocated.
  shared->free = __glFreeDepthSharedBuffer;
  __glBeginMode = kBeginValidate;
  ctx->dirtyGeneral |= kDirtyDepth | kDirtyScissor;
}

void __glDetachDepthBuffer(AncillaryBuffer* head, RenderContext* ctx) {
  // A null owner means the record is already detached; saving again could overwrite state that
  // another context has stored since.
  if (head->owner == nullptr) return;
  __glDetachBuffer(head, ctx);
  __glDepthSaveShared(reinterpret_cast<DepthBuffer*>(head));
}

void __glResizeDepthBuffer(AncillaryBuffer* head, int32_t width, int32_t height) {
  __glResizeAncillaryBuffer(head, width, height);
  auto* buffer = reinterpret_cast<DepthBuffer*>(head);
  // Resizing can move the memory or change the row length, so old words no longer belong to their
  // pixels and the next clear must not rely on them.
  buffer->fullClear = 1;
  __glDepthSaveShared(buffer);
  // The generic resize may have just installed __glFreeSharedBufferMemory, so the depth version is
  // put back.
  if (head->shared != nullptr) head->shared->free = __glFreeDepthSharedBuffer;
}

// Both pointers end up null, so a repeated call frees nothing and a later bind allocates fresh
// state.
void __glFreeDepthSharedBuffer(SharedBuffer* shared, DrawableBuffers* drawable) {
  __glFreeSharedBufferMemory(shared, drawable);
  if (shared->coreData != nullptr) drawable->free(shared->coreData);
  shared->coreData = nullptr;
}

// Returns the stored word as it is, or 0 outside the buffer, which a caller cannot tell from a
// stored 0.
uint32_t __glFetchDepth16(DepthBuffer* buffer, int32_t x, int32_t y) {
  const auto* word = static_cast<const uint16_t*>(__glDepthWord(&buffer->head, x, y));
  return word != nullptr ? *word : 0;
}

uint32_t __glFetchDepth32(DepthBuffer* buffer, int32_t x, int32_t y) {
  const auto* word = static_cast<const uint32_t*>(__glDepthWord(&buffer->head, x, y));
  return word != nullptr ? *word : 0;
}

void __glPickDepthPixelTest(RenderContext* ctx, DepthBuffer* buffer, int32_t index) {
  buffer->amortiseAllowed = buffer->step != 0 && __glDepthAmortiseAllowed(buffer, ctx) ? 1 : 0;
  buffer->pixelTest = __glDepthPixelTestTable[index];
}

// Runs at validation to choose the depth procedures. The sync and the bias restart come before
// effectiveFunction is read, so the index reflects what they leave there. Without a depth buffer
// the context's function is used directly, and depthCompare is still set.
void __glPickDepthProcs(RenderContext* ctx) {
  DepthBuffer* buffer = &ctx->depthBuffer;
  const bool present = ctx->modes.haveDepthBuffer != 0;
  if (present) {
    if (buffer->step != 0) __glDepthSyncIn(buffer);
    __glDepthRestartBias(buffer);
  } else {
    buffer->effectiveFunction = ctx->depth.function;
  }
  // GL_LEQUAL with writes disabled on a 24-bit buffer gives 3 + 8 + 16 = 27. The 24-bit form
  // shares the 32-bit rows because its words are four bytes wide.
  const int32_t index = static_cast<int32_t>((buffer->effectiveFunction - GL_NEVER) & 7) +
                        (ctx->depth.writeEnable ? 0 : 8) + (buffer->head.bits > 16 ? 16 : 0);
  if (present) buffer->pick(ctx, buffer, index);
  ctx->depthCompare = __glDepthCompareTable[index];
}

void __glClearDepthBuffer(DepthBuffer* buffer) {
  RenderContext* ctx = buffer->head.owner;
  // A detached record has no context to take the box from, and in OpenGL the depth mask also
  // applies to clears.
  if (ctx == nullptr || !ctx->depth.writeEnable) return;
  const DepthClearBox box = __glDepthClearBox(ctx, &buffer->head);
  if (box.empty()) return;
  // The amortised form handles the box itself; the others rewrite every word in it.
  if (buffer->step != 0) {
    __glClearDepthBuffer24(buffer, box);
    return;
  }
  __glDepthFillBox(&buffer->head, box, __glDepthClearValue(buffer));
}
}

// Coordinates are relative to the buffer and not checked, so the caller must clip them. With 100
// pixels per row and 2-byte elements, (5, 2) starts at byte (2 * 100 + 5) * 2 = 410. Any element
// size other than 2 is written as 32-bit words.
void __glDepthFillRun(AncillaryBuffer* head, int32_t x, int32_t y, int32_t count, uint32_t value) {
  uint8_t* row = static_cast<uint8_t*>(head->base) + (y * head->pixelsPerRow + x) * head->elementSize;
  if (head->elementSize == 2) {
    auto* p = reinterpret_cast<uint16_t*>(row);
    for (int32_t i = 0; i < count; ++i) p[i] = static_cast<uint16_t>(value);
  } else {
    auto* p = reinterpret_cast<uint32_t*>(row);
    for (int32_t i = 0; i < count; ++i) p[i] = value;
  }
}

// The box is half-open: x0 = 2 and x1 = 6 fill columns 2 to 5. Filling row by row leaves pixels
// beside the box and any row padding untouched.
void __glDepthFillBox(AncillaryBuffer* head, const DepthClearBox& box, uint32_t value) {
  for (int32_t y = box.y0; y < box.y1; ++y) __glDepthFillRun(head, box.x0, y, box.x1 - box.x0, value);
}
