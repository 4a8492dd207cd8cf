// The depth buffer record: 16-bit words, 32-bit words, or 24-bit values in
// 32-bit words whose top byte counts frames so that most clears need not
// rewrite the buffer. Generated code and the span stages read its fields.
#pragma once
#include <GL/gl.h>
#include <cstddef>
#include <cstdint>

#include "vevuror/drawable_records.h"

struct RenderContext;
struct DepthBuffer;

// (z already shifted and biased, the stored word) -> passed; stores z on a
// pass unless the variant has writes disabled.
using DepthCompareProc = bool (*)(uint32_t z, void* word);
// (record, biased window x, y, scaled z) -> passed.
using DepthPixelTestProc = bool (*)(DepthBuffer* buffer, int32_t x, int32_t y, uint32_t z);

struct DepthBuffer {
  AncillaryBuffer head;
  uint32_t depthMax;    // the largest z the buffer stores: the far plane
  uint32_t scale;       // z of the far plane
  uint32_t frameBias;   // added to every stored value; top byte counts frames
  int32_t shift;        // stored value = (z >> shift) + frame bias
  uint32_t valueMask;   // the bits of a stored word that hold depth
  uint32_t step;        // added to the frame bias at each amortised clear
  uint8_t fullClear;    // the next clear rewrites the whole clip box
  uint8_t amortiseAllowed;
  uint8_t mirrored;     // stored values are 1 - depth
  GLenum effectiveFunction;  // the function the tests apply to stored values
  float polygonOffsetUnit;
  void (*pick)(RenderContext* ctx, DepthBuffer* buffer, int32_t index);
  DepthPixelTestProc pixelTest;
  void (*clear)(DepthBuffer* buffer);
  DepthPixelTestProc store;  // the ALWAYS test: stores unconditionally
  uint32_t (*fetch)(DepthBuffer* buffer, int32_t x, int32_t y);
};
static_assert(offsetof(DepthBuffer, depthMax) == 60);
static_assert(offsetof(DepthBuffer, fullClear) == 84);
static_assert(offsetof(DepthBuffer, effectiveFunction) == 88);
static_assert(offsetof(DepthBuffer, pick) == 96);
static_assert(sizeof(DepthBuffer) == 116);

// The depth state every context bound to one drawable shares, kept in the
// depth SharedBuffer's core-data block.
struct DepthDrawableState {
  uint32_t depthMax;
  uint32_t scale;
  uint32_t frameBias;
  int32_t shift;
  uint32_t valueMask;
  uint32_t step;
  uint8_t fullClear;
  uint8_t mirrored;
};
static_assert(sizeof(DepthDrawableState) == 28);

// Frame-bias steps and the bias a full clear starts from.
constexpr uint32_t kDepthStepDown = 0xFF000000u;
constexpr uint32_t kDepthStepUp = 0x01000000u;
constexpr uint32_t kDepthFullClearBias = 0xFF000000u;

extern "C" {
extern const DepthCompareProc __glDepthCompareTable[32];
extern const DepthPixelTestProc __glDepthPixelTestTable[32];

void __glInitDepthBuffer(DepthBuffer* buffer, RenderContext* ctx);
void __glInitDepthBuffer16(DepthBuffer* buffer, RenderContext* ctx);
void __glInitDepthBuffer24(DepthBuffer* buffer, RenderContext* ctx);
void __glInitDepthBuffer32(DepthBuffer* buffer, RenderContext* ctx);

void __glBindDepthBuffer(AncillaryBuffer* buffer, SharedBuffer* shared, RenderContext* ctx);
void __glDetachDepthBuffer(AncillaryBuffer* buffer, RenderContext* ctx);
void __glResizeDepthBuffer(AncillaryBuffer* buffer, int32_t width, int32_t height);
// The depth SharedBuffer's free procedure: the memory and the shared block.
void __glFreeDepthSharedBuffer(SharedBuffer* shared, DrawableBuffers* drawable);

void __glDepthRestartBias(DepthBuffer* buffer);
uint32_t __glDepthClearValue(DepthBuffer* buffer);
void __glPickDepthPixelTest(RenderContext* ctx, DepthBuffer* buffer, int32_t index);
void __glClearDepthBuffer(DepthBuffer* buffer);
// The validation picker: restart, table index, pick, compare procedure.
void __glPickDepthProcs(RenderContext* ctx);

uint32_t __glFetchDepth16(DepthBuffer* buffer, int32_t x, int32_t y);
uint32_t __glFetchDepth24(DepthBuffer* buffer, int32_t x, int32_t y);
uint32_t __glFetchDepth32(DepthBuffer* buffer, int32_t x, int32_t y);

#define VEVUROR_DEPTH_PROCS(Name)                                                           \
  bool __glDepthCompare##Name##16(uint32_t z, void* word);                                  \
  bool __glDepthCompare##Name##16NoWrite(uint32_t z, void* word);                           \
  bool __glDepthCompare##Name##32(uint32_t z, void* word);                                  \
  bool __glDepthCompare##Name##32NoWrite(uint32_t z, void* word);                           \
  bool __glDepthTestPixel##Name##16(DepthBuffer* buffer, int32_t x, int32_t y, uint32_t z); \
  bool __glDepthTestPixel##Name##16NoWrite(DepthBuffer* buffer, int32_t x, int32_t y, uint32_t z); \
  bool __glDepthTestPixel##Name##32(DepthBuffer* buffer, int32_t x, int32_t y, uint32_t z); \
  bool __glDepthTestPixel##Name##32NoWrite(DepthBuffer* buffer, int32_t x, int32_t y, uint32_t z);
VEVUROR_DEPTH_PROCS(Less)
VEVUROR_DEPTH_PROCS(Equal)
VEVUROR_DEPTH_PROCS(LEqual)
VEVUROR_DEPTH_PROCS(Greater)
VEVUROR_DEPTH_PROCS(NotEqual)
VEVUROR_DEPTH_PROCS(GEqual)
VEVUROR_DEPTH_PROCS(Always)
#undef VEVUROR_DEPTH_PROCS
bool __glDepthCompareNever16(uint32_t z, void* word);
bool __glDepthCompareNever32(uint32_t z, void* word);
bool __glDepthTestPixelNever16(DepthBuffer* buffer, int32_t x, int32_t y, uint32_t z);
bool __glDepthTestPixelNever32(DepthBuffer* buffer, int32_t x, int32_t y, uint32_t z);
}
