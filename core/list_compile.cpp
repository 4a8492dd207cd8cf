// The recorders of the compile table: each turns a call into one ListOp with
// the command's own argument bytes and appends it to the list under
// construction. The families are templates; core/list_commands.def says which
// command belongs to which family, with its opcode and playback procedure.
#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>

#include "core/list_commands.h"
#include "core/list_layout.h"
#include "vevuror/render_context.h"

namespace {

// Records GL calls as ops of the list being built. A recorder works out the size of its arguments,
// gets an op from allocOp, copies the values in and hands the op with its playback procedure to
// __glDlistAppendOp. Arguments it rejects go to one of the __glDlistRecord error calls instead,
// and a failed allocation ends the recorder with nothing appended. The byte layout written here is
// shared with the __glPlay procedures, which find the values by offset and work out the record's
// length again, so a change to one side needs the same change on the other.
RenderContext* current() { return __glCurrentContext; }

// An op of `bytes` argument bytes (computed without wrapping): null after
// GL_OUT_OF_MEMORY, also for a size no op can hold.
ListOp* allocOp(RenderContext* ctx, uint64_t bytes, int opcode, bool align8) {
  // The allocator takes a 32-bit size, so a larger request is clamped instead of cut down:
  // 4294967300 bytes would otherwise become 4, and the copies that follow would run past the op.
  ListOp* op = __glDlistAllocOp(ctx, bytes > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(bytes));
  if (op == nullptr) return nullptr;
  op->opcode = static_cast<int16_t>(opcode);
  op->align8 = align8 ? 1 : 0;
  // The rounding bytes carry no value; keep them defined.
  if (bytes >= 4) std::memset(op->args() + bytes - 4, 0, 4);
  return op;
}

// The argument types alone fix the layout. For (GLenum, GLdouble) the double goes to offset 0 and
// the enum to offset 8, 12 bytes in all with align8 set. Playback derives its offsets from the
// type of the dispatch slot, so both signatures must agree.
template <int Opcode, ListPlayProc Player, typename... A>
void recordValues(A... a) {
  using L = list_layout::ValueLayout<A...>;
  RenderContext* ctx = current();
  ListOp* op = allocOp(ctx, L::bytes, Opcode, L::align8);
  if (op == nullptr) return;
  // A command without arguments has an empty pack, which leaves p and i unused.
  [[maybe_unused]] uint8_t* p = op->args();
  [[maybe_unused]] size_t i = 0;
  ((std::memcpy(p + L::offsets[i++], &a, sizeof(A))), ...);
  __glDlistAppendOp(ctx, op, Player);
}

// N counts elements, not bytes. Three GLubytes round up to one 4-byte word, which allocOp has
// already zeroed, so the spare byte is defined.
template <int Opcode, ListPlayProc Player, typename T, int N>
void recordVector(const T* v) {
  RenderContext* ctx = current();
  ListOp* op = allocOp(ctx, list_layout::roundUp4(N * sizeof(T)), Opcode, std::is_same_v<T, GLdouble>);
  if (op == nullptr) return;
  std::memcpy(op->args(), v, N * sizeof(T));
  __glDlistAppendOp(ctx, op, Player);
}

// The corners lie back to back, v1 first, because playback finds the second one at v + 2. Four
// GLshorts take 8 bytes, four GLdoubles 32.
template <int Opcode, ListPlayProc Player, typename T>
void recordRectv(const T* v1, const T* v2) {
  RenderContext* ctx = current();
  ListOp* op = allocOp(ctx, list_layout::roundUp4(4 * sizeof(T)), Opcode, std::is_same_v<T, GLdouble>);
  if (op == nullptr) return;
  std::memcpy(op->args(), v1, 2 * sizeof(T));
  std::memcpy(op->args() + 2 * sizeof(T), v2, 2 * sizeof(T));
  __glDlistAppendOp(ctx, op, Player);
}

// Leading enumerant words, then a pointer to the values.
template <typename T, typename... A>
struct ParamCall {
  static constexpr size_t kLead = sizeof...(A) - 1;
  uint32_t words[sizeof...(A)] = {};
  const T* values = nullptr;
  // Walks the arguments in order: the pointer goes to values, anything else becomes the next word.
  // The client's data is not copied here, so the object is of use only during the call.
  explicit ParamCall(A... a) {
    size_t i = 0;
    (
        [&] {
          if constexpr (std::is_pointer_v<A>) {
            values = a;
          } else {
            words[i++] = static_cast<uint32_t>(a);
          }
        }(),
        ...);
  }
  // The pname is the last word before the values: words[1] for (face, pname, params), words[0] for
  // (pname, params).
  GLenum pname() const { return words[kLead - 1]; }
};

// A negative n means the count function does not know the pname. The size is not rounded up here,
// so sizeof(T) has to be a multiple of 4. Two lead words and four floats make 8 + 16 = 24 bytes.
template <int Opcode, ListPlayProc Player, typename T, typename C>
void recordParamCall(RenderContext* ctx, const C& call, GLint n) {
  if (n < 0) return __glDlistRecordInvalidEnum(ctx);
  const uint32_t lead = C::kLead * 4;
  ListOp* op = allocOp(ctx, lead + uint64_t(n) * sizeof(T), Opcode, std::is_same_v<T, GLdouble>);
  if (op == nullptr) return;
  std::memcpy(op->args(), call.words, lead);
  std::memcpy(op->args() + lead, call.values, static_cast<size_t>(n) * sizeof(T));
  __glDlistAppendOp(ctx, op, Player);
}

template <int Opcode, ListPlayProc Player, typename T, auto Count, typename... A>
void recordParamv(A... a) {
  const ParamCall<T, A...> call(a...);
  recordParamCall<Opcode, Player, T>(current(), call, Count(call.pname()));
}

// Checks face, pname and first value before sizing the op. The first value is read even for a bad
// pname, so the pointer must lead to at least one element.
template <int Opcode, ListPlayProc Player, typename T, auto Count, typename... A>
void recordMaterialv(A... a) {
  RenderContext* ctx = current();
  const ParamCall<T, A...> call(a...);
  const GLenum code = __glCheckMaterialArgs(call.words[0], call.pname(), static_cast<GLfloat>(call.values[0]));
  if (code != 0) return __glDlistRecordError(ctx, code);
  const GLint n = Count(call.pname());
  // The content bit is set only for a pname with a known count; a negative n falls through to
  // recordParamCall, which records the invalid enum.
  if (n >= 0) ctx->lists.contentBits |= kListContentMaterial;
  recordParamCall<Opcode, Player, T>(ctx, call, n);
}

template <typename Tuple, size_t... I>
constexpr auto leadOf(const Tuple& t, std::index_sequence<I...>) {
  return std::make_tuple(std::get<I>(t)...);
}

// A scalar parameter command: recorded by its vector form when the pname
// takes exactly one value.
template <auto Vector, auto Count, typename... A>
void recordParam1(A... a) {
  constexpr size_t kLast = sizeof...(A) - 1;
  const auto all = std::make_tuple(a...);
  // The pname is the argument just before the value. One that takes four values, such as a colour,
  // is refused here, since the vector form would read past the single local below.
  if (Count(static_cast<GLenum>(std::get<kLast - 1>(all))) != 1) return __glDlistRecordInvalidEnum(current());
  const auto value = std::get<kLast>(all);
  // Passing the address of a local works because the vector recorder copies the value before it
  // returns.
  std::apply([&](auto... lead) { Vector(lead..., &value); }, leadOf(all, std::make_index_sequence<kLast>{}));
}

// Layout: map, mapsize, then the values, padded to a word. Three GLushorts give 6 bytes, rounded
// to 8, so the op has 16. The size check must come first, as the cast to unsigned would turn -1
// into a huge count.
template <int Opcode, ListPlayProc Player, typename T>
void recordPixelMap(GLenum map, GLsizei mapsize, const T* values) {
  RenderContext* ctx = current();
  if (mapsize < 0) return __glDlistRecordInvalidValue(ctx);
  const uint64_t valueBytes = uint64_t(static_cast<uint32_t>(mapsize)) * sizeof(T);
  ListOp* op = allocOp(ctx, 8 + list_layout::roundUp4(valueBytes), Opcode, false);
  if (op == nullptr) return;
  std::memcpy(op->args(), &map, 4);
  std::memcpy(op->args() + 4, &mapsize, 4);
  std::memcpy(op->args() + 8, values, static_cast<size_t>(valueBytes));
  __glDlistAppendOp(ctx, op, Player);
}
}  // namespace

extern "C" {

// The .def file is a list of macro calls; here the RECORD_ macros become the exported entry
// points, while the PLAY_ macros below expand to nothing.
#define RECORD_VALUES(Name, params, args, opcode, Player) \
  void APIENTRY __glCompile##Name params { recordValues<opcode, __glPlay##Player> args; }
#define RECORD_VECTOR(Name, params, args, opcode, Player, T, N) \
  void APIENTRY __glCompile##Name params { recordVector<opcode, __glPlay##Player, T, N> args; }
#define RECORD_RECTV(Name, params, args, opcode, Player, T) \
  void APIENTRY __glCompile##Name params { recordRectv<opcode, __glPlay##Player, T> args; }
#define RECORD_PARAMV(Name, params, args, opcode, Player, T, Count) \
  void APIENTRY __glCompile##Name params { recordParamv<opcode, __glPlay##Player, T, Count> args; }
#define RECORD_MATERIALV(Name, params, args, opcode, Player, T, Count) \
  void APIENTRY __glCompile##Name params { recordMaterialv<opcode, __glPlay##Player, T, Count> args; }
#define RECORD_PARAM1(Name, params, args, Vector, Count) \
  void APIENTRY __glCompile##Name params { recordParam1<__glCompile##Vector, Count> args; }
#define RECORD_SPECIAL(Name, params)
#define PLAY_VALUES(Name, opcode)
#define PLAY_VECTOR(Name, opcode, T, N)
#define PLAY_RECTV(Name, opcode, T)
#define PLAY_PARAMV(Name, opcode, T, Lead, Count)
#define PLAY_SPECIAL(Name, opcode)
#define PLAY_ALIAS(opcode, Name)
#define PLAY_NOP(opcode)
#include "core/list_commands.def"

void APIENTRY __glCompileClipPlane(GLenum plane, const GLdouble* equation) {
  // The equation's doubles come first, on the 8-byte boundary.
  RenderContext* ctx = current();
  // 32 bytes of equation, 4 of plane and 4 of padding, the word that allocOp zeroes.
  ListOp* op = allocOp(ctx, 40, 76, true);
  if (op == nullptr) return;
  std::memcpy(op->args(), equation, 32);
  std::memcpy(op->args() + 32, &plane, 4);
  __glDlistAppendOp(ctx, op, __glPlayClipPlane);
}


void APIENTRY __glCompilePixelMapfv(GLenum map, GLsizei mapsize, const GLfloat* values) {
  recordPixelMap<166, __glPlayPixelMapfv>(map, mapsize, values);
}
void APIENTRY __glCompilePixelMapuiv(GLenum map, GLsizei mapsize, const GLuint* values) {
  recordPixelMap<167, __glPlayPixelMapuiv>(map, mapsize, values);
}
void APIENTRY __glCompilePixelMapusv(GLenum map, GLsizei mapsize, const GLushort* values) {
  recordPixelMap<168, __glPlayPixelMapusv>(map, mapsize, values);
}

void APIENTRY __glCompilePrioritizeTextures(GLsizei n, const GLuint* textures, const GLclampf* priorities) {
  RenderContext* ctx = current();
  if (n < 0) return __glDlistRecordInvalidValue(ctx);
  // Bytes of one array. The arithmetic is 64-bit, so that 4 + 2 * each cannot wrap for a large n;
  // n = 3 gives 4 + 24 = 28 bytes.
  const uint64_t each = uint64_t(static_cast<uint32_t>(n)) * 4;
  ListOp* op = allocOp(ctx, 4 + 2 * each, 206, false);
  if (op == nullptr) return;
  std::memcpy(op->args(), &n, 4);
  std::memcpy(op->args() + 4, textures, static_cast<size_t>(each));
  std::memcpy(op->args() + 4 + each, priorities, static_cast<size_t>(each));
  __glDlistAppendOp(ctx, op, __glPlayPrioritizeTextures);
}

// The client-array capabilities take effect at once, as glEnableClientState
// and glDisableClientState; every other capability is recorded unchecked.
void APIENTRY __glCompileEnable(GLenum cap) {
  RenderContext* ctx = current();
  // The range test relies on the client-array enumerants being consecutive. The call goes through
  // the active dispatch and leaves no op in the list.
  if (cap >= GL_VERTEX_ARRAY && cap <= GL_EDGE_FLAG_ARRAY) return ctx->activeDispatch->glEnableClientState(cap);
  recordValues<138, __glPlayEnable>(cap);
}

void APIENTRY __glCompileDisable(GLenum cap) {
  RenderContext* ctx = current();
  if (cap >= GL_VERTEX_ARRAY && cap <= GL_EDGE_FLAG_ARRAY) return ctx->activeDispatch->glDisableClientState(cap);
  recordValues<137, __glPlayDisable>(cap);
}

void APIENTRY __glCompilePolygonStipple(const GLubyte* mask) {
  // Packed as the immediate command packs it: 32 rows of 4 bytes under the
  // unpack modes the context can have so far (the initial ones).
  RenderContext* ctx = current();
  ListOp* op = allocOp(ctx, 128, 101, false);
  if (op == nullptr) return;
  std::memcpy(op->args(), mask, 128);
  __glDlistAppendOp(ctx, op, __glPlayPolygonStipple);
}
}
