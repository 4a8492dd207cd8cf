// The pixel state commands, their queries, and the pixel state's life cycle.
#pragma once
#include "vevuror/dispatch.h"

struct RenderContext;

extern "C" {
void APIENTRY __glImmPixelStoref(GLenum pname, GLfloat param);
void APIENTRY __glImmPixelStorei(GLenum pname, GLint param);
void APIENTRY __glImmPixelZoom(GLfloat xfactor, GLfloat yfactor);
void APIENTRY __glImmPixelTransferf(GLenum pname, GLfloat param);
void APIENTRY __glImmPixelTransferi(GLenum pname, GLint param);
void APIENTRY __glImmPixelMapfv(GLenum map, GLsizei mapsize, const GLfloat* values);
void APIENTRY __glImmPixelMapuiv(GLenum map, GLsizei mapsize, const GLuint* values);
void APIENTRY __glImmPixelMapusv(GLenum map, GLsizei mapsize, const GLushort* values);
void APIENTRY __glImmReadBuffer(GLenum mode);
void APIENTRY __glImmGetPixelMapfv(GLenum map, GLfloat* values);
void APIENTRY __glImmGetPixelMapuiv(GLenum map, GLuint* values);
void APIENTRY __glImmGetPixelMapusv(GLenum map, GLushort* values);

void __glInitPixelState(RenderContext* ctx);
// False when the one-entry array cannot be allocated (the map is then empty)
// or the name is not a map's (GL_INVALID_ENUM).
bool __glResetPixelMap(RenderContext* ctx, GLenum map);
void __glFreePixelState(RenderContext* ctx);

// The pixel part of validation: the read colour buffer, the transfer-active
// flags, the constant colour, and the valid bytes of the cached tables.
void __glPickPixelProcs(RenderContext* ctx);

}
