// The accumulation buffer: its record's set-up, the clear, and glAccum with
// its five operations over the clip box.
#pragma once
#include "vevuror/render_context.h"

extern "C" {
void __glInitAccumBuffer(AccumBuffer* buffer, RenderContext* ctx);
void __glClearAccumBuffer(AccumBuffer* buffer);
}
