// The display-list commands, recorders and playback procedures.
#pragma once
#include <GL/gl.h>
#include <cstdint>

#include "vevuror/display_list.h"

#ifndef GL_TABLE_TOO_LARGE
// Declares the display-list interface: the immediate list commands, a recorder and a player for
// the rows of list_commands.def, and the helpers that size and check parameters. The .def file is
// expanded once with macros that keep only the name and, for recorders, the parameter list, so a
// command added there is declared here without further edits. The macros are undefined afterwards
// so that another includer can give the same rows a different meaning.
#define GL_TABLE_TOO_LARGE 0x8031
#endif

extern "C" {
// Immediate list commands (they also stand in the compile table).
void APIENTRY __glImmNewList(GLuint list, GLenum mode);
void APIENTRY __glImmEndList();
void APIENTRY __glImmCallList(GLuint list);
// The pointer is untyped: n and type alone tell how many names there are and how wide each one is.
void APIENTRY __glImmCallLists(GLsizei n, GLenum type, const void* lists);
GLuint APIENTRY __glImmGenLists(GLsizei range);
void APIENTRY __glImmDeleteLists(GLuint list, GLsizei range);
GLboolean APIENTRY __glImmIsList(GLuint list);
void APIENTRY __glImmListBase(GLuint base);

// Recorders.
#define RECORD_DECLARE(Name, params) void APIENTRY __glCompile##Name params;
// The RECORD macros must accept every column of their row, although a declaration uses only the
// first two.
#define RECORD_VALUES(Name, params, args, opcode, Player) RECORD_DECLARE(Name, params)
#define RECORD_VECTOR(Name, params, args, opcode, Player, T, N) RECORD_DECLARE(Name, params)
#define RECORD_RECTV(Name, params, args, opcode, Player, T) RECORD_DECLARE(Name, params)
#define RECORD_PARAMV(Name, params, args, opcode, Player, T, Count) RECORD_DECLARE(Name, params)
#define RECORD_MATERIALV(Name, params, args, opcode, Player, T, Count) RECORD_DECLARE(Name, params)
#define RECORD_PARAM1(Name, params, args, Vector, Count) RECORD_DECLARE(Name, params)
#define RECORD_SPECIAL(Name, params) RECORD_DECLARE(Name, params)
// All players share this signature, so one function pointer type can hold any of them.
#define PLAY_DECLARE(Name) const uint32_t* __glPlay##Name(const uint32_t* args);
#define PLAY_VALUES(Name, opcode) PLAY_DECLARE(Name)
#define PLAY_VECTOR(Name, opcode, T, N) PLAY_DECLARE(Name)
#define PLAY_RECTV(Name, opcode, T) PLAY_DECLARE(Name)
#define PLAY_PARAMV(Name, opcode, T, Lead, Count) PLAY_DECLARE(Name)
#define PLAY_SPECIAL(Name, opcode) PLAY_DECLARE(Name)
// Expands to nothing: an alias row ties an opcode to a player name and introduces no new function.
#define PLAY_ALIAS(opcode, Name)
// The name is pasted from the opcode as written in the row, so a row with 7 would declare
// __glPlayNop7.
#define PLAY_NOP(opcode) PLAY_DECLARE(Nop##opcode)
#include "core/list_commands.def"
#undef RECORD_DECLARE
#undef RECORD_VALUES
#undef RECORD_VECTOR
#undef RECORD_RECTV
#undef RECORD_PARAMV
#undef RECORD_MATERIALV
#undef RECORD_PARAM1
#undef RECORD_SPECIAL
#undef PLAY_DECLARE
#undef PLAY_VALUES
#undef PLAY_VECTOR
#undef PLAY_RECTV
#undef PLAY_PARAMV
#undef PLAY_SPECIAL
#undef PLAY_ALIAS
#undef PLAY_NOP

// Players of glBegin per primitive and of the error opcodes.
const uint32_t* __glPlayBeginLineLoop(const uint32_t* args);
const uint32_t* __glPlayBeginLineStrip(const uint32_t* args);
const uint32_t* __glPlayBeginLines(const uint32_t* args);
const uint32_t* __glPlayBeginPoints(const uint32_t* args);
const uint32_t* __glPlayBeginPolygon(const uint32_t* args);
const uint32_t* __glPlayBeginTriangleStrip(const uint32_t* args);
const uint32_t* __glPlayBeginTriangleFan(const uint32_t* args);
const uint32_t* __glPlayBeginTriangles(const uint32_t* args);
const uint32_t* __glPlayBeginQuadStrip(const uint32_t* args);
const uint32_t* __glPlayBeginQuads(const uint32_t* args);
const uint32_t* __glPlayInvalidValue(const uint32_t* args);
const uint32_t* __glPlayInvalidEnum(const uint32_t* args);
const uint32_t* __glPlayInvalidOperation(const uint32_t* args);
const uint32_t* __glPlayInvalidOperationAlt(const uint32_t* args);
const uint32_t* __glPlayTableTooLarge(const uint32_t* args);

// Parameter counts of the variable-length parameter commands: the number of
// values a pname takes, -1 for a pname the command does not know.
GLint __glFogfvSize(GLenum pname);
// Test for -1 before using a result as a length.
GLint __glFogivSize(GLenum pname);
GLint __glLightfvSize(GLenum pname);
GLint __glLightivSize(GLenum pname);
GLint __glLightModelfvSize(GLenum pname);
GLint __glLightModelivSize(GLenum pname);
GLint __glMaterialfvSize(GLenum pname);
GLint __glMaterialivSize(GLenum pname);
GLint __glTexParameterfvSize(GLenum pname);
GLint __glTexParameterivSize(GLenum pname);
GLint __glTexEnvfvSize(GLenum pname);
GLint __glTexEnvivSize(GLenum pname);
// The result counts values, not bytes: four values take 32 bytes as GLdouble but 16 as GLfloat or
// GLint.
GLint __glTexGendvSize(GLenum pname);
GLint __glTexGenfvSize(GLenum pname);
GLint __glTexGenivSize(GLenum pname);
// 0, or the error a glMaterial call with these arguments raises.
GLenum __glCheckMaterialArgs(GLenum face, GLenum pname, GLfloat firstValue);
}
