// The immediate procedures of the transform commands and the per-vertex
// procedures of the geometry pipeline.
#pragma once
#include <GL/gl.h>

#include "vevuror/render_context.h"

extern "C" {
// None of the __glImm procedures takes a context, so an implementation has to find the current one
// itself, and APIENTRY gives them the calling convention of GL's own entry points. The per-vertex
// procedures below use the default convention instead, so a pointer of one kind must not be stored
// as the other.
void APIENTRY __glImmMatrixMode(GLenum mode);
void APIENTRY __glImmLoadIdentity();
void APIENTRY __glImmPushMatrix();
void APIENTRY __glImmPopMatrix();
// m points at sixteen values in GL's column-major order, so the translation sits in m[12] to
// m[14].
void APIENTRY __glImmLoadMatrixf(const GLfloat* m);
void APIENTRY __glImmLoadMatrixd(const GLdouble* m);
void APIENTRY __glImmMultMatrixf(const GLfloat* m);
void APIENTRY __glImmMultMatrixd(const GLdouble* m);
void APIENTRY __glImmRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z);
void APIENTRY __glImmRotated(GLdouble angle, GLdouble x, GLdouble y, GLdouble z);
void APIENTRY __glImmScalef(GLfloat x, GLfloat y, GLfloat z);
void APIENTRY __glImmScaled(GLdouble x, GLdouble y, GLdouble z);
void APIENTRY __glImmTranslatef(GLfloat x, GLfloat y, GLfloat z);
void APIENTRY __glImmTranslated(GLdouble x, GLdouble y, GLdouble z);
void APIENTRY __glImmFrustum(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear,
                             GLdouble zFar);
void APIENTRY __glImmOrtho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear,
                           GLdouble zFar);
void APIENTRY __glImmViewport(GLint x, GLint y, GLsizei width, GLsizei height);
void APIENTRY __glImmDepthRange(GLclampd zNear, GLclampd zFar);
void APIENTRY __glImmScissor(GLint x, GLint y, GLsizei width, GLsizei height);
// equation has four coefficients. GL moves the plane to eye space with the modelview in force at
// the call, so a later matrix change leaves it where it is.
void APIENTRY __glImmClipPlane(GLenum plane, const GLdouble* equation);

// Clip-code procedures.
uint32_t __glClipCodeProject(RenderContext* ctx, VertexRecord* v);
// The clip-code procedures share one signature, so a single function-pointer type can hold
// whichever is chosen; a changed parameter must be changed in all of them.
uint32_t __glClipCodeProjectNoDivide(RenderContext* ctx, VertexRecord* v);
uint32_t __glClipCodeUser2(RenderContext* ctx, VertexRecord* v);
uint32_t __glClipCodeUser3(RenderContext* ctx, VertexRecord* v);
uint32_t __glClipCodeUser(RenderContext* ctx, VertexRecord* v);

// Completion procedures.
void __glCompleteVertex2(RenderContext* ctx, VertexRecord* v, uint32_t needs);
void __glCompleteVertex3(RenderContext* ctx, VertexRecord* v, uint32_t needs);
void __glCompleteVertex4(RenderContext* ctx, VertexRecord* v, uint32_t needs);
// Only normal is written; transformed is the source. It takes no context, so it does not fit the
// pointer type of the completion procedures above.
void __glCopyNormal(float* normal, const float* transformed);

// Attribute-capture procedures.
void __glCaptureNormal(RenderContext* ctx, VertexRecord* v);
void __glCaptureColor(RenderContext* ctx, VertexRecord* v);
void __glCaptureIndex(RenderContext* ctx, VertexRecord* v);
void __glCaptureTexCoord(RenderContext* ctx, VertexRecord* v);
void __glCaptureNormalTexCoord(RenderContext* ctx, VertexRecord* v);
void __glCaptureColorTexCoord(RenderContext* ctx, VertexRecord* v);
void __glCaptureIndexTexCoord(RenderContext* ctx, VertexRecord* v);
void __glCaptureAllRGBA(RenderContext* ctx, VertexRecord* v);
void __glCaptureAllCI(RenderContext* ctx, VertexRecord* v);

void __glPickVertexProcs(RenderContext* ctx);
// Aims every immediate record's colour at its own front colour.
void __glInitVertexRecords(RenderContext* ctx);
}
