// Immediate procedures of the raster, fragment and enable state commands and
// of the state queries.
#pragma once
#include "vevuror/dispatch.h"

extern "C" {
void APIENTRY __glImmAlphaFunc(GLenum func, GLfloat ref);
void APIENTRY __glImmBlendFunc(GLenum sfactor, GLenum dfactor);
void APIENTRY __glImmClearAccum(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha);
void APIENTRY __glImmClearColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha);
void APIENTRY __glImmClearDepth(GLdouble depth);
void APIENTRY __glImmClearIndex(GLfloat c);
void APIENTRY __glImmClearStencil(GLint s);
void APIENTRY __glImmColorMask(GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha);
void APIENTRY __glImmCullFace(GLenum mode);
void APIENTRY __glImmDepthFunc(GLenum func);
void APIENTRY __glImmDepthMask(GLboolean flag);
void APIENTRY __glImmDrawBuffer(GLenum mode);
void APIENTRY __glImmFrontFace(GLenum mode);
void APIENTRY __glImmHint(GLenum target, GLenum mode);
void APIENTRY __glImmIndexFuncQRV(GLenum func, GLclampf ref);
void APIENTRY __glImmIndexMask(GLuint mask);
void APIENTRY __glImmLineStipple(GLint factor, GLushort pattern);
void APIENTRY __glImmLineWidth(GLfloat width);
void APIENTRY __glImmLogicOp(GLenum opcode);
void APIENTRY __glImmPointSize(GLfloat size);
void APIENTRY __glImmPolygonMode(GLenum face, GLenum mode);
void APIENTRY __glImmPolygonStipple(const GLubyte* mask);
void APIENTRY __glImmShadeModel(GLenum mode);
void APIENTRY __glImmStencilFunc(GLenum func, GLint ref, GLuint mask);
void APIENTRY __glImmStencilMask(GLuint mask);
void APIENTRY __glImmStencilOp(GLenum fail, GLenum zfail, GLenum zpass);

void APIENTRY __glImmEnable(GLenum cap);
void APIENTRY __glImmDisable(GLenum cap);
// Also called by __glGetValues, which answers every pname that __glIsCapability accepts with this
// result.
GLboolean APIENTRY __glImmIsEnabled(GLenum cap);
void APIENTRY __glImmEnableClientState(GLenum array);
void APIENTRY __glImmDisableClientState(GLenum array);
void APIENTRY __glImmPolygonOffset(GLfloat factor, GLfloat units);
void APIENTRY __glImmCullParameterfvQRV(GLenum pname, GLfloat* params);
void APIENTRY __glImmCullParameterdvQRV(GLenum pname, GLdouble* params);

void APIENTRY __glImmGetBooleanv(GLenum pname, GLboolean* params);
void APIENTRY __glImmGetIntegerv(GLenum pname, GLint* params);
void APIENTRY __glImmGetFloatv(GLenum pname, GLfloat* params);
void APIENTRY __glImmGetDoublev(GLenum pname, GLdouble* params);
// Reading the error also clears it, so a second call in a row returns GL_NO_ERROR unless something
// failed in between.
GLenum APIENTRY __glImmGetError();
const GLubyte* APIENTRY __glImmGetString(GLenum name);
void APIENTRY __glImmGetPointerv(GLenum pname, void** params);
}

// The kinds a queried value is collected in, and the kinds asked for.
enum GetValueKind : int32_t {
  // Read as an integer, a value of this kind is rounded to the nearest whole number.
  kGetFloat = 0,
  kGetInteger = 1,
  // Held as one byte per value, unlike the four-byte floats and integers.
  kGetBoolean = 2,
  // Read as an integer, a value of this kind is stretched over the integer range instead of
  // rounded. Normals and depth values use it as well as colours.
  kGetColor = 3,
  // Like kGetColor, but still multiplied by the front buffer's channel scales; the numeric
  // conversions divide them out and write four values.
  kGetScaledColor = 4,
};
// Numbered apart from GetValueKind: 1 means float here but integer there. Both travel as plain
// int32_t, so the compiler will not catch a swapped argument.
enum GetRequestKind : int32_t {
  kRequestFloat = 1,
  kRequestDouble = 2,
  kRequestInteger = 3,
  kRequestBoolean = 4,
};

struct RenderContext;
extern "C" {
bool __glIsCapability(GLenum cap);
void __glGetValues(GLenum pname, void* params, int32_t requested);
// The destination must have room for count values of the requested type.
void __glConvertGetValues(RenderContext* ctx, int32_t sourceKind, const void* source, int32_t requested,
                          void* destination, int32_t count);
}
