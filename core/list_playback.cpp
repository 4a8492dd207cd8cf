// The playback procedures: each replays its record through the live table,
// in its command's slot, and returns the address of the next record. The op
// tables turn opcodes into these procedures once, at assembly.
#include <cstring>
#include <tuple>
#include <utility>

#include "core/list_commands.h"
#include "core/list_layout.h"
#include "vevuror/render_context.h"

namespace {

// Replays recorded ops: a procedure receives a pointer to the op's argument words, calls the
// command through __glDispatch and returns the address just past those words. Nothing stores a
// length for it, so each family computes the size again from argument types, a fixed count or a
// count word in the record, and must arrive at what the recorder allocated; otherwise the next
// record would be read from the wrong place. The command list is expanded twice, first into the
// procedures and then into the table that maps opcodes to them.
const uint32_t* advance(const uint32_t* args, uint64_t bytes) {
  return reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(args) + bytes);
}

// Left undefined, so that a slot whose type is not a plain APIENTRY function pointer fails to
// compile.
template <typename Fn>
struct Replay;

// Takes the slot's function type apart to get its argument types, and with them the same
// ValueLayout that recordValues used.
template <typename R, typename... A>
struct Replay<R(APIENTRY*)(A...)> {
  using Layout = list_layout::ValueLayout<A...>;
  template <size_t... I>
  static const uint32_t* values(R(APIENTRY* fn)(A...), const uint32_t* args, std::index_sequence<I...>) {
    [[maybe_unused]] const auto* p = reinterpret_cast<const uint8_t*>(args);
    // Arguments are passed in the command's own order, though doubles may lie first in the record.
    // For (GLenum, GLdouble) the enum is loaded from offset 8 and the double from offset 0. load
    // copies bytes, so narrow values need no alignment.
    fn(list_layout::load<A>(p + Layout::offsets[I])...);
    return advance(args, Layout::bytes);
  }
};

template <typename Fn>
const uint32_t* playValues(Fn fn, const uint32_t* args) {
  return Replay<Fn>::values(fn, args, std::make_index_sequence<Replay<Fn>::Layout::kCount>{});
}

// The command gets a pointer straight into the record, valid for the length of the call. This is
// why double vectors are recorded with align8.
template <typename T, int N, typename Fn>
const uint32_t* playVector(Fn fn, const uint32_t* args) {
  fn(reinterpret_cast<const T*>(args));
  return advance(args, list_layout::roundUp4(N * sizeof(T)));
}

template <typename T, typename Fn>
const uint32_t* playRectv(Fn fn, const uint32_t* args) {
  const auto* v = reinterpret_cast<const T*>(args);
  fn(v, v + 2);
  return advance(args, list_layout::roundUp4(4 * sizeof(T)));
}

// Lead is the number of enumerant words, and the last of them is the pname that Count needs. For
// Lead 2 and a pname of four floats the values start at args + 2 and the next record at args + 6.
template <typename T, int Lead, auto Count, typename Fn>
const uint32_t* playParamv(Fn fn, const uint32_t* args) {
  const GLint n = Count(args[Lead - 1]);
  const auto* values = reinterpret_cast<const T*>(args + Lead);
  if constexpr (Lead == 1) {
    fn(args[0], values);
  } else {
    fn(args[0], args[1], values);
  }
  // An unknown pname, with its count of -1, advances past the lead words alone.
  return advance(args + Lead, uint64_t(n > 0 ? n : 0) * sizeof(T));
}

// The primitive is implied by the opcode, so the record has no argument words and args comes back
// unchanged.
const uint32_t* playBegin(GLenum mode, const uint32_t* args) {
  __glDispatch.glBegin(mode);
  return args;
}

// Raises the recorded error when the list is played; such a record has no arguments to skip.
const uint32_t* raise(GLenum code, const uint32_t* args) {
  __glSetError(code);
  return args;
}

}  // namespace

extern "C" {

// The RECORD_ macros stay defined as empty for the second expansion in opTable, whereas the PLAY_
// macros are undefined after this one because they get new bodies there.
#define RECORD_VALUES(Name, params, args, opcode, Player)
#define RECORD_VECTOR(Name, params, args, opcode, Player, T, N)
#define RECORD_RECTV(Name, params, args, opcode, Player, T)
#define RECORD_PARAMV(Name, params, args, opcode, Player, T, Count)
#define RECORD_MATERIALV(Name, params, args, opcode, Player, T, Count)
#define RECORD_PARAM1(Name, params, args, Vector, Count)
#define RECORD_SPECIAL(Name, params)
// The slot is read from __glDispatch at each playback, so a change to the table takes effect for
// lists already recorded.
#define PLAY_VALUES(Name, opcode) \
  const uint32_t* __glPlay##Name(const uint32_t* args) { return playValues(__glDispatch.gl##Name, args); }
#define PLAY_VECTOR(Name, opcode, T, N) \
  const uint32_t* __glPlay##Name(const uint32_t* args) { return playVector<T, N>(__glDispatch.gl##Name, args); }
#define PLAY_RECTV(Name, opcode, T) \
  const uint32_t* __glPlay##Name(const uint32_t* args) { return playRectv<T>(__glDispatch.gl##Name, args); }
#define PLAY_PARAMV(Name, opcode, T, Lead, Count)                   \
  const uint32_t* __glPlay##Name(const uint32_t* args) {             \
    return playParamv<T, Lead, Count>(__glDispatch.gl##Name, args); \
  }
#define PLAY_SPECIAL(Name, opcode)
#define PLAY_ALIAS(opcode, Name)
// The opcode is pasted into the procedure's name, so the list must give it as a literal number.
// The procedure skips no words.
#define PLAY_NOP(opcode) \
  const uint32_t* __glPlayNop##opcode(const uint32_t* args) { return args; }
#include "core/list_commands.def"
#undef PLAY_VALUES
#undef PLAY_VECTOR
#undef PLAY_RECTV
#undef PLAY_PARAMV
#undef PLAY_SPECIAL
#undef PLAY_ALIAS
#undef PLAY_NOP

// Mirrors the recorder's order: the four doubles fill words 0 to 7, the plane is word 8 and word 9
// is padding.
const uint32_t* __glPlayClipPlane(const uint32_t* args) {
  __glDispatch.glClipPlane(args[8], reinterpret_cast<const GLdouble*>(args));
  return args + 10;
}

const uint32_t* __glPlayPixelMapfv(const uint32_t* args) {
  const auto mapsize = static_cast<GLsizei>(args[1]);
  __glDispatch.glPixelMapfv(args[0], mapsize, reinterpret_cast<const GLfloat*>(args + 2));
  return args + 2 + static_cast<uint32_t>(mapsize);
}

const uint32_t* __glPlayPixelMapuiv(const uint32_t* args) {
  const auto mapsize = static_cast<GLsizei>(args[1]);
  __glDispatch.glPixelMapuiv(args[0], mapsize, args + 2);
  return args + 2 + static_cast<uint32_t>(mapsize);
}

// Two values share a word, so the length is rounded up: 3 entries take 6 bytes and advance by 8,
// after the two header words.
const uint32_t* __glPlayPixelMapusv(const uint32_t* args) {
  const auto mapsize = static_cast<GLsizei>(args[1]);
  __glDispatch.glPixelMapusv(args[0], mapsize, reinterpret_cast<const GLushort*>(args + 2));
  return advance(args + 2, list_layout::roundUp4(2 * uint64_t(static_cast<uint32_t>(mapsize))));
}

// Word 0 is n, followed by n names and n priorities. For n = 3 the priorities start at word 4 and
// the next record at word 7.
const uint32_t* __glPlayPrioritizeTextures(const uint32_t* args) {
  const auto n = static_cast<GLsizei>(args[0]);
  __glDispatch.glPrioritizeTextures(n, args + 1, reinterpret_cast<const GLclampf*>(args + 1 + n));
  return args + 1 + 2 * static_cast<uint32_t>(n);
}

const uint32_t* __glPlayEnable(const uint32_t* args) {
  __glDispatch.glEnable(args[0]);
  return args + 1;
}

const uint32_t* __glPlayDisable(const uint32_t* args) {
  __glDispatch.glDisable(args[0]);
  return args + 1;
}

// The recorded stipple is already packed, as the immediate command packs a
// client stipple under the unpack modes in force so far.
const uint32_t* __glPlayPolygonStipple(const uint32_t* args) {
  // The 128 recorded bytes are 32 words, hence the step below.
  __glDispatch.glPolygonStipple(reinterpret_cast<const GLubyte*>(args));
  return args + 32;
}

const uint32_t* __glPlayBeginLineLoop(const uint32_t* args) { return playBegin(GL_LINE_LOOP, args); }
const uint32_t* __glPlayBeginLineStrip(const uint32_t* args) { return playBegin(GL_LINE_STRIP, args); }
const uint32_t* __glPlayBeginLines(const uint32_t* args) { return playBegin(GL_LINES, args); }
const uint32_t* __glPlayBeginPoints(const uint32_t* args) { return playBegin(GL_POINTS, args); }
const uint32_t* __glPlayBeginPolygon(const uint32_t* args) { return playBegin(GL_POLYGON, args); }
const uint32_t* __glPlayBeginTriangleStrip(const uint32_t* args) { return playBegin(GL_TRIANGLE_STRIP, args); }
const uint32_t* __glPlayBeginTriangleFan(const uint32_t* args) { return playBegin(GL_TRIANGLE_FAN, args); }
const uint32_t* __glPlayBeginTriangles(const uint32_t* args) { return playBegin(GL_TRIANGLES, args); }
const uint32_t* __glPlayBeginQuadStrip(const uint32_t* args) { return playBegin(GL_QUAD_STRIP, args); }
const uint32_t* __glPlayBeginQuads(const uint32_t* args) { return playBegin(GL_QUADS, args); }
const uint32_t* __glPlayInvalidValue(const uint32_t* args) { return raise(GL_INVALID_VALUE, args); }
const uint32_t* __glPlayInvalidEnum(const uint32_t* args) { return raise(GL_INVALID_ENUM, args); }
const uint32_t* __glPlayInvalidOperation(const uint32_t* args) { return raise(GL_INVALID_OPERATION, args); }
// Raises the same error as the procedure above, but is a procedure of its own for its separate
// slot in the special table.
const uint32_t* __glPlayInvalidOperationAlt(const uint32_t* args) { return raise(GL_INVALID_OPERATION, args); }
const uint32_t* __glPlayTableTooLarge(const uint32_t* args) { return raise(GL_TABLE_TOO_LARGE, args); }

}  // extern "C"

namespace {

// Starts with all entries null and fills those the command list names. Two entries for one opcode
// would not be reported: the later assignment would win.
constexpr std::array<ListPlayProc, kListOpcodes> opTable() {
  std::array<ListPlayProc, kListOpcodes> t{};
// An alias, further down, stores an existing procedure under a second opcode, so both opcodes must
// have the same record layout.
#define PLAY_VALUES(Name, opcode) t[opcode] = __glPlay##Name;
#define PLAY_VECTOR(Name, opcode, T, N) t[opcode] = __glPlay##Name;
#define PLAY_RECTV(Name, opcode, T) t[opcode] = __glPlay##Name;
#define PLAY_PARAMV(Name, opcode, T, Lead, Count) t[opcode] = __glPlay##Name;
#define PLAY_SPECIAL(Name, opcode) t[opcode] = __glPlay##Name;
#define PLAY_ALIAS(opcode, Name) t[opcode] = __glPlay##Name;
#define PLAY_NOP(opcode) t[opcode] = __glPlayNop##opcode;
#include "core/list_commands.def"
  return t;
}

// Built at compile time, so the exported table copied from it is ready before any dynamic
// initialisation runs.
constexpr std::array<ListPlayProc, kListOpcodes> kOpTable = opTable();

}  // namespace

extern "C" {

// Opcodes with no entry (3, and the data-carrying ones of commands whose
// recorders come with their subsystems) are never recorded.
const ListPlayProc __glListOpTable[kListOpcodes] = {
#define ENTRY(i) kOpTable[i]
#define ROW(b) ENTRY(b), ENTRY(b + 1), ENTRY(b + 2), ENTRY(b + 3), ENTRY(b + 4), ENTRY(b + 5), ENTRY(b + 6), \
               ENTRY(b + 7), ENTRY(b + 8), ENTRY(b + 9)
    ROW(0),   ROW(10),  ROW(20),  ROW(30),  ROW(40),  ROW(50),  ROW(60),  ROW(70),  ROW(80),  ROW(90),  ROW(100),
    ROW(110), ROW(120), ROW(130), ROW(140), ROW(150), ROW(160), ROW(170), ROW(180), ROW(190), ROW(200),
#undef ROW
#undef ENTRY
};

// Opcodes 1000..1015: glBegin per primitive, the errors, the material block
// (produced only by the material-run optimiser, which installs its player).
const ListPlayProc __glListSpecialOpTable[kListSpecialOpcodes] = {
    __glPlayBeginLineLoop,     __glPlayBeginLineStrip,    __glPlayBeginLines,         __glPlayBeginPoints,
    __glPlayBeginPolygon,      __glPlayBeginTriangleStrip, __glPlayBeginTriangleFan,  __glPlayBeginTriangles,
    __glPlayBeginQuadStrip,    __glPlayBeginQuads,        __glPlayInvalidValue,       __glPlayInvalidEnum,
    __glPlayInvalidOperation,  __glPlayInvalidOperationAlt, nullptr,                  __glPlayTableTooLarge,
};
}
