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

// Value kinds of the collected query values, as the generic queries number them.
enum PixelValueKind : int32_t { kPixelValueFloat = 0, kPixelValueInteger = 1, kPixelValueBoolean = 2 };
// Answers a pixel-state pname of glGet: writes its one value (a 32-bit float
// or integer, or a byte for a boolean) to `value`, its kind to `kind`, and
// returns the count 1; returns 0 and writes nothing for any other pname.
int32_t __glGetPixelValues(const RenderContext* ctx, GLenum pname, int32_t* kind, void* value);
}
