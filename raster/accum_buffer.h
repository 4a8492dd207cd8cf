// The accumulation buffer: its record's set-up, the clear, and glAccum with
// its five operations over the clip box.
#pragma once
#include "vevuror/dispatch.h"
#include "vevuror/render_context.h"

extern "C" {
void __glInitAccumBuffer(AccumBuffer* buffer, RenderContext* ctx);
void __glClearAccumBuffer(AccumBuffer* buffer);
void APIENTRY __glImmAccum(GLenum op, GLfloat value);
void __glAccumAccum(AccumBuffer* buffer, float value);
void __glAccumLoad(AccumBuffer* buffer, float value);
void __glAccumReturn(AccumBuffer* buffer, float value);
void __glAccumMult(AccumBuffer* buffer, float value);
void __glAccumAdd(AccumBuffer* buffer, float value);
}
