// Display lists through the public API: the arena, the compiled block, the
// recorded bytes of each family, playback through the live table, nesting,
// glCallLists, errors, allocation failures, commands run at once and sharing.
#include <gtest/gtest.h>

#include "core/state_commands.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "core/list_commands.h"
#include "tests/support/memory_drawable.h"
#include "vevuror/render_context.h"

namespace {

using fixture::CountingHeap;
using fixture::MemoryDrawable;
using fixture::TestContext;

// What the observing procedures saw.
struct Seen {
  // Names in call order. seeClipPlane adds two entries for one call, while seeTranslatef and
  // seeLoadName add none.
  std::vector<std::string> calls;
  std::vector<GLuint> names;
  float translateX = 0.0f;
  float color[3] = {};
  // Argument bytes of successive calls, run together without separators, so a test has to expect
  // them in exact call order.
  std::vector<uint8_t> bytes;
} seen;

// Without data only the call's name is kept, which suits observers whose arguments don't matter to
// a test.
void note(const char* call, const void* data = nullptr, size_t bytes = 0) {
  seen.calls.emplace_back(call);
  if (data != nullptr) {
    const auto* b = static_cast<const uint8_t*>(data);
    seen.bytes.insert(seen.bytes.end(), b, b + bytes);
  }
}

// Sums x instead of storing it, so a list that translates by 1 counts how often it ran.
void APIENTRY seeTranslatef(GLfloat x, GLfloat, GLfloat) { seen.translateX += x; }
void APIENTRY seeLoadName(GLuint name) { seen.names.push_back(name); }
void APIENTRY seeColor3fv(const GLfloat* v) {
  std::memcpy(seen.color, v, sizeof seen.color);
  note("Color3fv", v, 12);
}
// The length depends on pname: GL_SPOT_DIRECTION has three floats and adds 12 bytes, GL_AMBIENT
// has four and adds 16.
void APIENTRY seeLightfv(GLenum, GLenum pname, const GLfloat* v) {
  note("Lightfv", v, 4u * static_cast<uint32_t>(__glLightfvSize(pname)));
}
// Copies four doubles whatever the pname, so callers must pass one that takes a plane.
void APIENTRY seeTexGendv(GLenum, GLenum, const GLdouble* v) { note("TexGendv", v, 32); }
void APIENTRY seePixelMapusv(GLenum, GLsizei n, const GLushort* v) { note("PixelMapusv", v, 2u * n); }
// Turns the two counts into doubles so that one array holds the values in argument order. The
// recorded form differs: there the four doubles come first and the counts last.
void APIENTRY seeMapGrid2d(GLint un, GLdouble u1, GLdouble u2, GLint vn, GLdouble v1, GLdouble v2) {
  const double values[] = {double(un), u1, u2, double(vn), v1, v2};
  note("MapGrid2d", values, sizeof values);
}
// The 16-bit pattern is widened to 32 bits, so 0xABCD adds four bytes here although a list records
// it as two bytes and padding.
void APIENTRY seeLineStipple(GLint factor, GLushort pattern) {
  const uint32_t values[] = {uint32_t(factor), pattern};
  note("LineStipple", values, sizeof values);
}
void APIENTRY seeEnableClientState(GLenum) { note("EnableClientState"); }
void APIENTRY seeGetIntegerv(GLenum, GLint*) { note("GetIntegerv"); }
void APIENTRY seeEnable(GLenum) { note("Enable"); }
void APIENTRY seeClipPlane(GLenum plane, const GLdouble* e) {
  note("ClipPlane", e, 32);
  note("plane", &plane, 4);
}

// Needs a current context, because it also writes to that context's compile table. Tests that
// switch contexts call it again after each makeCurrent.
void installObservers() {
  __glDispatch.glTranslatef = seeTranslatef;
  __glDispatch.glLoadName = seeLoadName;
  __glDispatch.glColor3fv = seeColor3fv;
  __glDispatch.glLightfv = seeLightfv;
  __glDispatch.glTexGendv = seeTexGendv;
  __glDispatch.glPixelMapusv = seePixelMapusv;
  __glDispatch.glMapGrid2d = seeMapGrid2d;
  __glDispatch.glLineStipple = seeLineStipple;
  __glDispatch.glEnableClientState = seeEnableClientState;
  __glDispatch.glGetIntegerv = seeGetIntegerv;
  __glDispatch.glEnable = seeEnable;
  __glDispatch.glClipPlane = seeClipPlane;
  // Commands that run at once while compiling stand in the compile table.
  __glCurrentContext->compileDispatchCopy.glEnableClientState = seeEnableClientState;
  __glCurrentContext->compileDispatchCopy.glGetIntegerv = seeGetIntegerv;
}

// Gives each test its own drawable and context, with the observers installed over the live table.
// Tests compile through the public commands, then look either at the raw block or at what the
// observers saw during playback.
class DisplayListTest : public ::testing::Test {
 protected:
  DisplayListTest() : drawable_(fixture::rgbaModes(32), 16, 16), context_(drawable_) {}
  void SetUp() override {
    // seen is global and outlives a test, so it is cleared before the observers can write to it.
    seen = Seen{};
    ASSERT_TRUE(context_.makeCurrent());
    installObservers();
  }
  void TearDown() override { context_.release(); }
  RenderContext* ctx() { return context_.get(); }
  // Takes the error straight from the context and clears it. This also works between glBegin and
  // glEnd, where glGetError would itself be an error.
  GLenum error() {
    const GLenum e = ctx()->error;
    ctx()->error = GL_NO_ERROR;
    return e;
  }
  // Starts from -1 so that a query which writes nothing is noticed. It also expects no pending
  // error and clears one if found, so a test must fetch an expected error before calling this.
  GLint listValue(GLenum pname) {
    GLint v = -1;
    // The fixture observes glGetIntegerv through the live table; ask the
    // query procedure itself.
    __glImmGetIntegerv(pname, &v);
    EXPECT_EQ(error(), static_cast<GLenum>(GL_NO_ERROR));
    return v;
  }
  // The compiled block of a list (the list stays bound, so the block lives).
  const uint8_t* blockOf(GLuint name) {
    // The lookup adds a reference, which is given back at once; the returned block therefore lives
    // only as long as the list stays bound. Null means either an unknown name or a list without a
    // block.
    NameObject* o = __glNameTreeLookupRef(ctx(), ctx()->lists.listTree, name);
    if (o == nullptr) return nullptr;
    __glNameRelease(ctx(), o);
    return reinterpret_cast<DisplayList*>(o)->ops;
  }
  // Copies the pointer out of raw bytes instead of reading it through a cast. Procedures take four
  // bytes in a block, so they may stand at offsets such as 4 or 36.
  static ListPlayProc procAt(const uint8_t* block, size_t offset) {
    ListPlayProc p;
    std::memcpy(&p, block + offset, sizeof p);
    return p;
  }
  // The body runs between glNewList and glEndList, so its commands go through the compile table.
  // Reusing a name replaces the earlier list.
  void compile(GLuint name, const std::function<void()>& body, GLenum mode = GL_COMPILE) {
    glNewList(name, mode);
    body();
    glEndList();
  }

  // Must stay declared before context_, which is constructed from it and has to be destroyed
  // first.
  MemoryDrawable drawable_;
  TestContext context_;
};

TEST_F(DisplayListTest, ArenaServesEightByteUnitsAndLargeRequestsGetTheirOwnBlock) {
  ListArena* arena = __glNewArena(ctx());
  ASSERT_NE(arena, nullptr);
  uint8_t* base = arena->first->data;
  // Each request takes more than its own size: 16 and 17 bytes both use 24, and 24 bytes use 32.
  // The results start at 0, 24 and 48, and used ends at 24 + 24 + 32 = 80.
  EXPECT_EQ(static_cast<uint8_t*>(__glArenaAlloc(arena, 16)), base);
  EXPECT_EQ(static_cast<uint8_t*>(__glArenaAlloc(arena, 17)), base + 24);
  EXPECT_EQ(static_cast<uint8_t*>(__glArenaAlloc(arena, 24)), base + 48);
  EXPECT_EQ(arena->first->used, 80u);
  // Larger than an ordinary block of 0x40000 bytes, so it gets a block sized for it alone: 0x50000
  // plus 8. The small request after it then opens an ordinary block again.
  ASSERT_NE(__glArenaAlloc(arena, 0x50000), nullptr);
  EXPECT_EQ(arena->current->size, 0x50008u);
  ASSERT_NE(__glArenaAlloc(arena, 8), nullptr);
  EXPECT_EQ(arena->current->size, 0x40000u);
  // Rounding this size up would wrap past 32 bits to a tiny number, so the request must fail
  // instead of returning too little memory.
  EXPECT_EQ(__glArenaAlloc(arena, 0xFFFFFFFCu), nullptr);
  __glArenaFreeAll(arena);
  // Freeing everything keeps the first block and rewinds it, which is why the next request gets
  // the base address again.
  EXPECT_EQ(arena->current, arena->first);
  EXPECT_EQ(arena->first->blockNext, nullptr);
  EXPECT_EQ(static_cast<uint8_t*>(__glArenaAlloc(arena, 4)), base);
  __glDeleteArena(arena);
}

TEST_F(DisplayListTest, DoublesAreAlignedByPadRecordsAndTheBlockEndsWithTheMarker) {
  compile(1, [] {
    glColor3d(0.25, 0.5, 0.75);
    glVertex3d(1.0, 2.0, 3.0);
  });
  const uint8_t* block = blockOf(1);
  ASSERT_NE(block, nullptr);
  // Each record starts with a four-byte procedure, which would leave its doubles at an odd
  // multiple of four. With a pad at 0 and the player at 4, the color fills 8 to 32; the vertex
  // repeats this at 32, 36 and 40 to 64, where the end marker stands.
  EXPECT_EQ(procAt(block, 0), __glDlistPadOp);
  EXPECT_EQ(procAt(block, 4), __glPlayColor3dv);
  double color[3];
  std::memcpy(color, block + 8, sizeof color);
  EXPECT_EQ(color[2], 0.75);
  EXPECT_EQ(procAt(block, 32), __glDlistPadOp);
  EXPECT_EQ(procAt(block, 36), __glPlayVertex3dv);
  // Tests the address and not just the offset, so the block itself must start on an eight-byte
  // boundary too.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block + 40) % 8, 0u);
  EXPECT_EQ(procAt(block, 64), __glDlistEndOp);
}

template <typename... V>
std::vector<uint8_t> bytesOf(V... values) {
  // Appends the values left to right without gaps, then fills with zeros to a multiple of four, as
  // the recorder does. Three GLshort values give 6 bytes and 2 of padding.
  std::vector<uint8_t> out;
  (
      [&] {
        const auto* b = reinterpret_cast<const uint8_t*>(&values);
        out.insert(out.end(), b, b + sizeof(V));
      }(),
      ...);
  while (out.size() % 4 != 0) out.push_back(0);
  return out;
}

// One recording case: the call to make, the player expected in the block and the exact bytes
// expected after it.
struct Row {
  const char* name;
  std::function<void()> call;
  ListPlayProc player;
  std::vector<uint8_t> args;  // also the length the player skips
};

const GLfloat kSpot[3] = {0.0f, -1.0f, 0.5f};
const GLfloat kAmbient[4] = {0.1f, 0.2f, 0.3f, 1.0f};
const GLdouble kPlane[4] = {1.0, 2.0, 3.0, 4.0};
const GLushort kMap[5] = {1, 2, 3, 4, 5};
const GLshort kRect[4] = {1, 2, 3, 4};
const GLuint kTextures[2] = {7, 9};
const GLclampf kPriorities[2] = {0.5f, 1.0f};
// Read as GL_2_BYTES, each pair has its high byte first, so these are the names 1, 2 and 256.
const uint8_t kNames[6] = {0, 1, 0, 2, 1, 0};
const GLbyte kColor3b[3] = {1, 2, 3};

std::vector<Row> rows() {
  GLdouble identity[16] = {};
  // Index i * 5 steps along the diagonal of a 4 by 4 matrix: 0, 5, 10 and 15.
  for (int i = 0; i < 4; ++i) identity[i * 5] = 1.0;
  std::vector<uint8_t> matrix(reinterpret_cast<const uint8_t*>(identity),
                              reinterpret_cast<const uint8_t*>(identity) + 128);
  std::vector<uint8_t> map = bytesOf(GLenum(GL_PIXEL_MAP_I_TO_I), GLsizei(5));
  // Written low byte first, as the shorts lie in memory. Five entries make 10 bytes, and the two
  // zeros after them bring the data to a multiple of four.
  for (GLushort v : kMap) map.insert(map.end(), {uint8_t(v), uint8_t(v >> 8)});
  map.insert(map.end(), {0, 0});
  std::vector<uint8_t> callLists = bytesOf(GLsizei(3), GLenum(GL_2_BYTES));
  callLists.insert(callLists.end(), kNames, kNames + 6);
  callLists.insert(callLists.end(), {0, 0});
  // Scalar and vector forms share a player, so glColor3b and glColor3bv must record the same
  // bytes. ClipPlane and MapGrid2d put their doubles before the integers, which keeps the doubles
  // aligned behind a single pad. Fogf takes a pname that is invalid for it and is still recorded
  // without an error. The matrix row captures its array by value because the local is gone when
  // the row runs.
  return {
      {"Color3b", [] { glColor3b(1, 2, 3); }, __glPlayColor3bv, {1, 2, 3, 0}},
      {"Color3bv", [] { glColor3bv(kColor3b); }, __glPlayColor3bv, {1, 2, 3, 0}},
      {"Color3s", [] { glColor3s(1, 2, 3); }, __glPlayColor3sv, bytesOf(GLshort(1), GLshort(2), GLshort(3))},
      {"Normal3f", [] { glNormal3f(1, 2, 3); }, __glPlayNormal3fv, bytesOf(1.0f, 2.0f, 3.0f)},
      {"Vertex4d", [] { glVertex4d(1, 2, 3, 4); }, __glPlayVertex4dv, bytesOf(1.0, 2.0, 3.0, 4.0)},
      {"TexCoord1s", [] { glTexCoord1s(9); }, __glPlayTexCoord1sv, bytesOf(GLshort(9))},
      {"Indexub", [] { glIndexub(200); }, __glPlayIndexubv, bytesOf(GLubyte(200))},
      {"EdgeFlag", [] { glEdgeFlag(GL_TRUE); }, __glPlayEdgeFlagv, bytesOf(GLboolean(1))},
      {"Rectd", [] { glRectd(1, 2, 3, 4); }, __glPlayRectdv, bytesOf(1.0, 2.0, 3.0, 4.0)},
      {"Rectsv", [] { glRectsv(kRect, kRect + 2); }, __glPlayRectsv, bytesOf(GLshort(1), GLshort(2), GLshort(3), GLshort(4))},
      {"Lightfv spot", [] { glLightfv(GL_LIGHT1, GL_SPOT_DIRECTION, kSpot); }, __glPlayLightfv,
       bytesOf(GLenum(GL_LIGHT1), GLenum(GL_SPOT_DIRECTION), kSpot[0], kSpot[1], kSpot[2])},
      {"Lightfv ambient", [] { glLightfv(GL_LIGHT1, GL_AMBIENT, kAmbient); }, __glPlayLightfv,
       bytesOf(GLenum(GL_LIGHT1), GLenum(GL_AMBIENT), kAmbient[0], kAmbient[1], kAmbient[2], kAmbient[3])},
      {"Lightf", [] { glLightf(GL_LIGHT0, GL_SPOT_EXPONENT, 2.0f); }, __glPlayLightfv,
       bytesOf(GLenum(GL_LIGHT0), GLenum(GL_SPOT_EXPONENT), 2.0f)},
      {"TexGendv", [] { glTexGendv(GL_S, GL_EYE_PLANE, kPlane); }, __glPlayTexGendv,
       bytesOf(GLenum(GL_S), GLenum(GL_EYE_PLANE), 1.0, 2.0, 3.0, 4.0)},
      {"PixelMapusv", [] { glPixelMapusv(GL_PIXEL_MAP_I_TO_I, 5, kMap); }, __glPlayPixelMapusv, map},
      {"ClipPlane", [] { glClipPlane(GL_CLIP_PLANE2, kPlane); }, __glPlayClipPlane,
       bytesOf(1.0, 2.0, 3.0, 4.0, GLenum(GL_CLIP_PLANE2), GLuint(0))},
      {"LineStipple", [] { glLineStipple(3, 0xABCD); }, __glPlayLineStipple, bytesOf(GLint(3), GLushort(0xABCD))},
      {"ColorMask", [] { glColorMask(1, 0, 1, 0); }, __glPlayColorMask,
       bytesOf(GLboolean(1), GLboolean(0), GLboolean(1), GLboolean(0))},
      {"MapGrid2d", [] { glMapGrid2d(4, 0.0, 1.0, 5, 2.0, 3.0); }, __glPlayMapGrid2d,
       bytesOf(0.0, 1.0, 2.0, 3.0, GLint(4), GLint(5))},
      {"Fogf unchecked", [] { glFogf(GL_FOG_COLOR, 1.0f); }, __glPlayFogf, bytesOf(GLenum(GL_FOG_COLOR), 1.0f)},
      {"PrioritizeTextures", [] { glPrioritizeTextures(2, kTextures, kPriorities); }, __glPlayPrioritizeTextures,
       bytesOf(GLsizei(2), kTextures[0], kTextures[1], kPriorities[0], kPriorities[1])},
      {"CallLists", [] { glCallLists(3, GL_2_BYTES, kNames); }, __glPlayCallLists, callLists},
      {"LoadMatrixd", [identity] { glLoadMatrixd(identity); }, __glPlayLoadMatrixd, matrix},
      {"Enable", [] { glEnable(GL_LIGHTING); }, __glPlayEnable, bytesOf(GLenum(GL_LIGHTING))},
      {"PopMatrix", [] { glPopMatrix(); }, __glPlayPopMatrix, {}},
      {"ListBase", [] { glListBase(5); }, __glPlayListBase, bytesOf(GLuint(5))},
      {"Frustum", [] { glFrustum(1, 2, 3, 4, 5, 6); }, __glPlayFrustum, bytesOf(1.0, 2.0, 3.0, 4.0, 5.0, 6.0)},
      {"CopyTexSubImage2D", [] { glCopyTexSubImage2D(GL_TEXTURE_2D, 1, 2, 3, 4, 5, 6, 7); },
       __glPlayCopyTexSubImage2D, bytesOf(GLenum(GL_TEXTURE_2D), 1, 2, 3, 4, 5, 6, 7)},
      {"IndexMaterialQRV", [] { __glDispatch.glIndexMaterialQRV(GL_FRONT, GL_COLOR_INDEXES); }, __glPlayIndexMaterialQRV,
       bytesOf(GLenum(GL_FRONT), GLenum(GL_COLOR_INDEXES))},
  };
}

TEST_F(DisplayListTest, EachFamilyRecordsTheCommandsOwnBytesAndPlaysThemBackPastThem) {
  for (const Row& row : rows()) {
    SCOPED_TRACE(row.name);
    compile(1, row.call);
    ASSERT_EQ(error(), GL_NO_ERROR);
    const uint8_t* block = blockOf(1);
    ASSERT_NE(block, nullptr);
    // Records with doubles begin with a pad, so their player is at 4 and their arguments at 8. The
    // others have the player at 0 and the arguments at 4.
    size_t at = procAt(block, 0) == __glDlistPadOp ? 4 : 0;
    EXPECT_EQ(procAt(block, at), row.player);
    const uint8_t* args = block + at + 4;
    EXPECT_EQ(std::vector<uint8_t>(args, args + row.args.size()), row.args);
    // Finding the end marker right after the arguments proves the recorded length. For PopMatrix,
    // which has none, the marker directly follows the player.
    EXPECT_EQ(procAt(args, row.args.size()), __glDlistEndOp);
  }
}

TEST_F(DisplayListTest, PlaybackReachesTheLiveProcedureWithTheRecordedValues) {
  compile(3, [] {
    glLightfv(GL_LIGHT1, GL_SPOT_DIRECTION, kSpot);
    glTexGendv(GL_S, GL_OBJECT_PLANE, kPlane);
    glPixelMapusv(GL_PIXEL_MAP_I_TO_I, 5, kMap);
    glMapGrid2d(4, 0.0, 1.0, 5, 2.0, 3.0);
    glLineStipple(3, 0xABCD);
    glClipPlane(GL_CLIP_PLANE1, kPlane);
    glColor3f(0.25f, 0.5f, 0.75f);
  });
  // GL_COMPILE only records, so the observers must have seen nothing before the list is called.
  EXPECT_TRUE(seen.calls.empty());
  glCallList(3);
  EXPECT_EQ(seen.calls, (std::vector<std::string>{"Lightfv", "TexGendv", "PixelMapusv", "MapGrid2d", "LineStipple",
                                                  "ClipPlane", "plane", "Color3fv"}));
  // Follows the observers' layout, not the block's: grid counts as doubles in argument order and
  // the stipple pattern widened to 32 bits. The map's 10 bytes are added by hand because bytesOf
  // would pad them to 12.
  std::vector<uint8_t> expected = bytesOf(kSpot[0], kSpot[1], kSpot[2], 1.0, 2.0, 3.0, 4.0);
  for (GLushort v : kMap) expected.insert(expected.end(), {uint8_t(v), uint8_t(v >> 8)});
  for (auto b : bytesOf(4.0, 0.0, 1.0, 5.0, 2.0, 3.0, GLuint(3), GLuint(0xABCD), 1.0, 2.0, 3.0, 4.0,
                        GLenum(GL_CLIP_PLANE1), 0.25f, 0.5f, 0.75f))
    expected.push_back(b);
  EXPECT_EQ(seen.bytes, expected);
  EXPECT_EQ(seen.color[2], 0.75f);
}

TEST_F(DisplayListTest, CompileAndExecuteRunsEachOpAtOnceAndRecordsIt) {
  compile(4, [] { glColor3f(1, 0, 0); }, GL_COMPILE_AND_EXECUTE);
  // One call comes from executing while compiling and the second from playback.
  EXPECT_EQ(seen.calls.size(), 1u);
  glCallList(4);
  EXPECT_EQ(seen.calls.size(), 2u);
  // glEndList must bring back the live table as it was, observers included.
  EXPECT_EQ(__glDispatch.glColor3fv, seeColor3fv);
}

TEST_F(DisplayListTest, ASelfCallingListRunsSixtyFourLevelsEveryTime) {
  compile(1, [] {
    glTranslatef(1, 0, 0);
    glCallList(1);
  });
  glCallList(1);
  // Each level adds 1 before calling the list again, and the call beyond level 64 does nothing, so
  // the sum is the number of levels that ran.
  EXPECT_EQ(seen.translateX, 64.0f);
  glCallList(1);
  EXPECT_EQ(seen.translateX, 128.0f);
  // A nesting count that didn't return to zero would leave fewer levels for the next call.
  EXPECT_EQ(ctx()->lists.nesting, 0);
  compile(2, [] { glCallList(1); }, GL_COMPILE_AND_EXECUTE);
  // Executing the call while list 2 is being compiled also gets the full 64 levels: 128 + 64 =
  // 192.
  EXPECT_EQ(seen.translateX, 192.0f);
  glCallList(1);
  EXPECT_EQ(seen.translateX, 256.0f);
}

TEST_F(DisplayListTest, CallListsDecodesNamesAddsTheBaseAndRunsInBatches) {
  for (GLuint name : {3u, 11u, 12u, 266u})
    compile(name, [name] { glLoadName(name); });
  glListBase(10);
  glCallLists(3, GL_2_BYTES, kNames);
  // The base of 10 is added to the decoded names 1, 2 and 256.
  EXPECT_EQ(seen.names, (std::vector<GLuint>{11, 12, 266}));
  seen.names.clear();
  glListBase(1);
  // The fraction is dropped, so 2.7 becomes 2 and the base of 1 leads to list 3.
  const float f = 2.7f;
  glCallLists(1, GL_FLOAT, &f);
  EXPECT_EQ(seen.names, (std::vector<GLuint>{3}));
  seen.names.clear();
  glListBase(0);
  // A negative value, a NaN and one too large for a name must run none of the lists and raise no
  // error.
  const float none[] = {-5.0f, std::nanf(""), 1e20f};
  glCallLists(3, GL_FLOAT, none);
  EXPECT_TRUE(seen.names.empty());
  std::vector<GLuint> many(300, 3);
  glCallLists(300, GL_UNSIGNED_INT, many.data());
  EXPECT_EQ(seen.names.size(), 300u);
  EXPECT_EQ(error(), GL_NO_ERROR);
}

TEST_F(DisplayListTest, CommandErrorsAndRecordedErrors) {
  glNewList(0, GL_COMPILE);
  EXPECT_EQ(error(), GLenum(GL_INVALID_VALUE));
  glNewList(5, GL_COMPILE);
  // Refused because list 5 is still open, and list 5 must stay the open one, as the two queries
  // below confirm.
  glNewList(6, GL_COMPILE);
  EXPECT_EQ(error(), GLenum(GL_INVALID_OPERATION));
  EXPECT_EQ(listValue(GL_LIST_INDEX), 5);
  EXPECT_EQ(listValue(GL_LIST_MODE), GL_COMPILE);
  // List 5 is open here too, yet the error is GL_INVALID_ENUM, so the mode is checked before the
  // open list.
  glNewList(6, 0x1234);
  EXPECT_EQ(error(), GLenum(GL_INVALID_ENUM));
  // These calls have bad arguments but raise nothing while being recorded; errors appear only when
  // list 5 is played.
  glCallList(0);
  glLightf(GL_LIGHT0, GL_POSITION, 1.0f);
  glMaterialf(GL_FRONT, GL_SHININESS, 200.0f);
  EXPECT_EQ(error(), GLenum(GL_NO_ERROR));
  glEndList();
  EXPECT_EQ(listValue(GL_LIST_INDEX), 0);
  EXPECT_EQ(listValue(GL_LIST_MODE), 0);
  EXPECT_EQ(listValue(GL_MAX_LIST_NESTING), 64);
  glEndList();
  EXPECT_EQ(error(), GLenum(GL_INVALID_OPERATION));
  glCallList(5);
  EXPECT_EQ(error(), GLenum(GL_INVALID_ENUM));  // the first of three recorded errors
  glCallList(0);
  EXPECT_EQ(error(), GLenum(GL_INVALID_VALUE));
  glCallLists(-1, GL_INT, nullptr);
  EXPECT_EQ(error(), GLenum(GL_INVALID_VALUE));
  // The type is checked even when the count is zero.
  glCallLists(0, 0x1234, nullptr);
  EXPECT_EQ(error(), GLenum(GL_INVALID_ENUM));
  EXPECT_EQ(glGenLists(-1), 0u);
  EXPECT_EQ(error(), GLenum(GL_INVALID_VALUE));
  glDeleteLists(1, -1);
  EXPECT_EQ(error(), GLenum(GL_INVALID_VALUE));
  EXPECT_EQ(glGenLists(0), 0u);
  glListBase(7);
  // The error check inside listValue also shows that glGenLists(0) raised nothing.
  EXPECT_EQ(listValue(GL_LIST_BASE), 7);

  // The first value past the primitive modes. Compiling with execution raises the error at once,
  // and playing the list raises it again.
  compile(7, [] { glBegin(GL_POLYGON + 1); }, GL_COMPILE_AND_EXECUTE);
  EXPECT_EQ(error(), GLenum(GL_INVALID_ENUM));
  glCallList(7);
  EXPECT_EQ(error(), GLenum(GL_INVALID_ENUM));
}

TEST_F(DisplayListTest, ListCommandsAreRefusedInsideBeginEnd) {
  glBegin(GL_POINTS);
  glNewList(1, GL_COMPILE);
  EXPECT_EQ(error(), GLenum(GL_INVALID_OPERATION));
  EXPECT_EQ(glGenLists(1), 0u);
  EXPECT_EQ(error(), GLenum(GL_INVALID_OPERATION));
  EXPECT_EQ(glIsList(1), GL_FALSE);
  EXPECT_EQ(error(), GLenum(GL_INVALID_OPERATION));
  glListBase(3);
  EXPECT_EQ(error(), GLenum(GL_INVALID_OPERATION));
  // Closes the pair so that the context is released outside glBegin and glEnd.
  glEnd();
}

TEST_F(DisplayListTest, EmptyAndReservedListsAreLists) {
  // A new context has no names in use, so the reserved range starts at 1. Reserved names count as
  // lists before anything is compiled into them.
  const GLuint first = glGenLists(2);
  EXPECT_EQ(first, 1u);
  EXPECT_EQ(glIsList(2), GL_TRUE);
  compile(9, [] {});
  EXPECT_EQ(glIsList(9), GL_TRUE);
  glCallList(9);
  glCallList(2);
  EXPECT_EQ(error(), GLenum(GL_NO_ERROR));
  // Sixteen names reach the top of the 32-bit range; the other 84 would wrap to 0 through 83 and
  // take list 9 with them, so the deletion must stop at the top.
  glDeleteLists(0xFFFFFFF0u, 100);
  EXPECT_EQ(glIsList(9), GL_TRUE);
}

TEST_F(DisplayListTest, SizesThatWouldWrapRaiseOutOfMemoryAndRecordNothing) {
  static const GLint p[1] = {1};
  compile(1, [] {
    // 0x40000000 names of four bytes make 2^32 bytes, which wraps to 0 in 32 bits. The array holds
    // one element, so the size must be refused before any copying. glPrioritizeTextures reaches
    // the same total with 0x20000000 entries of 4 + 4 bytes.
    glCallLists(0x40000000, GL_INT, p);
    EXPECT_EQ(__glCurrentContext->error, GLenum(GL_OUT_OF_MEMORY));
    // Cleared after each check because a context keeps its first error until it is read, which
    // would hide the next one.
    __glCurrentContext->error = GL_NO_ERROR;
    glPixelMapfv(GL_PIXEL_MAP_I_TO_I, 0x40000000, reinterpret_cast<const GLfloat*>(p));
    EXPECT_EQ(__glCurrentContext->error, GLenum(GL_OUT_OF_MEMORY));
    __glCurrentContext->error = GL_NO_ERROR;
    glPrioritizeTextures(0x20000000, kTextures, kPriorities);
    EXPECT_EQ(__glCurrentContext->error, GLenum(GL_OUT_OF_MEMORY));
    __glCurrentContext->error = GL_NO_ERROR;
  });
  EXPECT_EQ(blockOf(1), nullptr);  // nothing recorded: a list without a block
  EXPECT_EQ(glIsList(1), GL_TRUE);
}

TEST_F(DisplayListTest, InjectedFailuresKeepThePreviousListAndLeakNothing) {
  // Arena creation: no list opened, dispatch untouched.
  CountingHeap::instance().failAllocation(1);
  glNewList(1, GL_COMPILE);
  EXPECT_EQ(error(), GLenum(GL_OUT_OF_MEMORY));
  EXPECT_EQ(listValue(GL_LIST_INDEX), 0);
  EXPECT_EQ(__glDispatch.glColor3fv, seeColor3fv);

  compile(1, [] { glColor3f(1, 0, 0); });
  // Counted with list 1 compiled, so a failed replacement and a successful one must both come back
  // to this number.
  const size_t baseline = CountingHeap::instance().outstandingBlocks();
  for (int k = 1; k <= 3; ++k) {
    SCOPED_TRACE(k);
    glNewList(1, GL_COMPILE);
    glLoadName(1);
    CountingHeap::instance().failAllocation(k);  // record, block, then the name's object slot
    glEndList();
    CountingHeap::instance().failAllocation(0);
    const GLenum e = error();
    seen.calls.clear();
    glCallList(1);
    // After a failure the old list must still play its color. If no allocation was hit, the new
    // list plays glLoadName instead, which adds nothing to calls.
    if (e == GL_OUT_OF_MEMORY) {
      EXPECT_EQ(seen.calls, (std::vector<std::string>{"Color3fv"}));
    }
    EXPECT_EQ(CountingHeap::instance().outstandingBlocks(), baseline);
  }
  // A name bound for the first time fails at its slot array.
  glNewList(40, GL_COMPILE);
  glLoadName(40);
  CountingHeap::instance().failAllocation(3);
  glEndList();
  CountingHeap::instance().failAllocation(0);
  EXPECT_EQ(error(), GLenum(GL_OUT_OF_MEMORY));
  // The failed binding must not leave the new name behind as a list.
  EXPECT_EQ(glIsList(40), GL_FALSE);
  EXPECT_EQ(CountingHeap::instance().outstandingBlocks(), baseline);

  // One op that needs a block of its own: dropped, recording goes on.
  static std::vector<GLfloat> big(0x10000, 1.0f);
  glNewList(1, GL_COMPILE);
  CountingHeap::instance().failAllocation(1);
  glPixelMapfv(GL_PIXEL_MAP_I_TO_I, 0x10000, big.data());
  CountingHeap::instance().failAllocation(0);
  EXPECT_EQ(error(), GLenum(GL_OUT_OF_MEMORY));
  glColor3f(0, 1, 0);
  glEndList();
  seen.calls.clear();
  glCallList(1);
  EXPECT_EQ(seen.calls, (std::vector<std::string>{"Color3fv"}));
  // Green tells the new list from the old red one, which would have made the same call.
  EXPECT_EQ(seen.color[1], 1.0f);
}

TEST_F(DisplayListTest, CommandsThatRunAtOnceNeverEnterTheList) {
  GLint value = 0;
  glNewList(1, GL_COMPILE);
  const GLuint names = glGenLists(2);
  glEnableClientState(GL_VERTEX_ARRAY);
  // Enabling an array through glEnable is client state too: it runs at once and reaches the
  // glEnableClientState observer, which explains the second entry expected below.
  glEnable(GL_VERTEX_ARRAY);
  glGetIntegerv(GL_LIST_INDEX, &value);
  // The only command here that is recorded, and so the only one seen at playback.
  glEnable(GL_FOG);
  glEndList();
  EXPECT_NE(names, 0u);
  EXPECT_EQ(seen.calls, (std::vector<std::string>{"EnableClientState", "EnableClientState", "GetIntegerv"}));
  seen.calls.clear();
  glCallList(1);
  EXPECT_EQ(seen.calls, (std::vector<std::string>{"Enable"}));
}

TEST(DisplayListSharing, ContextsOfAGroupSeeOneNameSpace) {
  seen = Seen{};
  const size_t before = CountingHeap::instance().outstandingBlocks();
  {
    MemoryDrawable drawableA(fixture::rgbaModes(32), 8, 8);
    MemoryDrawable drawableB(fixture::rgbaModes(32), 8, 8);
    // Allocated on the heap so that it can be destroyed while b is still in use.
    auto* a = new TestContext(drawableA);
    TestContext b(drawableB);
    EXPECT_TRUE(__glShareContext(b.get(), a->get()));
    EXPECT_EQ(b->lists.listTree, (*a)->lists.listTree);
    // Sharing a context with itself, or again with the same partner, succeeds without adding a
    // reference; the count stays at one for each of the two contexts.
    EXPECT_TRUE(__glShareContext(b.get(), b.get()));
    EXPECT_TRUE(__glShareContext(b.get(), a->get()));
    EXPECT_EQ((*a)->lists.listTree->refcount, 2);

    ASSERT_TRUE(a->makeCurrent());
    installObservers();
    glNewList(5, GL_COMPILE);
    glLoadName(5);
    glEndList();
    // Left open on purpose while a is released, so the other context can check that the list isn't
    // visible yet.
    glNewList(6, GL_COMPILE);
    glLoadName(6);
    a->release();

    ASSERT_TRUE(b.makeCurrent());
    installObservers();
    glCallList(5);
    EXPECT_EQ(seen.names, (std::vector<GLuint>{5}));
    glDeleteLists(5, 1);
    EXPECT_EQ(glIsList(5), GL_FALSE);
    // A name enters the shared tree only at glEndList, which a hasn't called for list 6.
    EXPECT_EQ(glIsList(6), GL_FALSE);
    b.release();

    ASSERT_TRUE(a->makeCurrent());
    installObservers();
    // The open list survived the release, and ending it now binds name 6.
    glEndList();
    // Recompiling frees the old list.
    const size_t withSix = CountingHeap::instance().outstandingBlocks();
    glNewList(6, GL_COMPILE);
    glLoadName(60);
    glEndList();
    EXPECT_EQ(CountingHeap::instance().outstandingBlocks(), withSix);
    a->release();
    // The tree must outlive a because b still holds a reference to it.
    a->destroy();
    delete a;

    ASSERT_TRUE(b.makeCurrent());
    installObservers();
    seen.names.clear();
    glCallList(6);
    // Sees 60 and not 6, so b plays the recompiled list even though the context that made it is
    // gone.
    EXPECT_EQ(seen.names, (std::vector<GLuint>{60}));
    b.release();
  }
  // The inner scope has ended, so both contexts and the shared tree must have returned their
  // memory by now.
  EXPECT_EQ(CountingHeap::instance().outstandingBlocks(), before);
}

}  // namespace
