// The 256-entry lookup tables of unsigned-byte images. Each builder allocates
// its whole set before it changes anything; it returns false, leaving the
// set's valid byte 0, when the memory cannot be had. No table path may run on
// a set whose builder failed.
#pragma once
#include "vevuror/pixel_state.h"

struct RenderContext;

extern "C" {
bool __glBuildPixelScaleTables(RenderContext* ctx);
bool __glBuildRGBATransferTables(RenderContext* ctx, PixelTransferCache* cache);
bool __glBuildIndexTransferTable(RenderContext* ctx, PixelTransferCache* cache);
bool __glBuildIndexToRGBATables(RenderContext* ctx, PixelTransferCache* cache);
}
