// The stencil buffer record: one byte per pixel and the whole stencil state
// folded into four lookup tables, so that a test or an operation is one load.
// The span stages read the tables directly.
#pragma once
#include <GL/gl.h>
#include <cstddef>
#include <cstdint>

#include "vevuror/drawable_records.h"

struct RenderContext;
struct StencilBuffer;

using StencilPixelProc = void (*)(StencilBuffer* buffer, int32_t x, int32_t y);

struct StencilBuffer {
  AncillaryBuffer head;
  uint8_t* testTable;       // entry v: 1 when a stored v passes the test
  uint8_t* failTable;       // new value when the stencil test fails
  uint8_t* depthFailTable;  // the stencil test passes, the depth test fails
  uint8_t* depthPassTable;  // both pass, or the depth test is off
  void (*validate)(RenderContext* ctx, StencilBuffer* buffer);
  void (*store)(StencilBuffer* buffer, int32_t x, int32_t y, uint32_t value);
  uint32_t (*fetch)(StencilBuffer* buffer, int32_t x, int32_t y);
  bool (*test)(StencilBuffer* buffer, int32_t x, int32_t y);
  StencilPixelProc failOp;
  StencilPixelProc depthFailOp;
  StencilPixelProc depthPassOp;
  void (*clear)(StencilBuffer* buffer);
};
static_assert(offsetof(StencilBuffer, testTable) == 60);
static_assert(offsetof(StencilBuffer, depthPassTable) == 72);
static_assert(sizeof(StencilBuffer) == 108);

// Ancillary dirty bits the stencil state commands set.
constexpr uint32_t kDirtyStencilFunc = 0x2;
constexpr uint32_t kDirtyStencilOp = 0x4;

extern "C" {
void __glInitStencilBuffer(StencilBuffer* buffer, RenderContext* ctx);
void __glFreeStencilBuffer(AncillaryBuffer* buffer, RenderContext* ctx);
void __glValidateStencilBuffer(RenderContext* ctx, StencilBuffer* buffer);
void __glBuildStencilTables(RenderContext* ctx);
void __glBuildStencilOpTable(RenderContext* ctx, uint8_t* table, GLenum operation, int32_t reference,
                             int32_t writeMask);
void __glStoreStencil(StencilBuffer* buffer, int32_t x, int32_t y, uint32_t value);
uint32_t __glFetchStencil(StencilBuffer* buffer, int32_t x, int32_t y);
bool __glTestStencil(StencilBuffer* buffer, int32_t x, int32_t y);
void __glStencilOpFail(StencilBuffer* buffer, int32_t x, int32_t y);
void __glStencilOpDepthFail(StencilBuffer* buffer, int32_t x, int32_t y);
void __glStencilOpDepthPass(StencilBuffer* buffer, int32_t x, int32_t y);
void __glClearStencilBuffer(StencilBuffer* buffer);
}
