// The slot list, the entry stubs and the three fixed dispatch tables.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <type_traits>

#include "vevuror/dispatch.h"

// Both callers pass the byte count from the slot list and expect the same number back. That is how
// they check that a procedure removes its own arguments from the stack, as a stdcall callee must.
extern "C" int testPoppedBytes(const void* procedure, int bytes);

// Pastes the number into the name, so NO_CONTEXT_PROC(12) declares __glNoContext12. The empty
// parameter list is enough because only the addresses are used here. The sizes listed below must
// match the cases of noContextProcFor.
#define NO_CONTEXT_PROC(bytes) extern "C" void __glNoContext##bytes();
NO_CONTEXT_PROC(0)
NO_CONTEXT_PROC(4)
NO_CONTEXT_PROC(8)
NO_CONTEXT_PROC(12)
NO_CONTEXT_PROC(16)
NO_CONTEXT_PROC(20)
NO_CONTEXT_PROC(24)
NO_CONTEXT_PROC(28)
NO_CONTEXT_PROC(32)
NO_CONTEXT_PROC(36)
NO_CONTEXT_PROC(40)
NO_CONTEXT_PROC(48)
NO_CONTEXT_PROC(56)

namespace {

// Views a table as an array of pointers so that a slot number can index it. This rests on the
// table holding nothing but pointer-sized entries in slot order.
const void* const* words(const DispatchTable& table) { return reinterpret_cast<const void* const*>(&table); }

// A size without a case yields nullptr, so a slot with, say, 44 argument bytes fails the
// comparison with its non-null table entry until a procedure and a case are added.
const void* noContextProcFor(int bytes) {
  switch (bytes) {
    case 0: return reinterpret_cast<const void*>(__glNoContext0);
    case 4: return reinterpret_cast<const void*>(__glNoContext4);
    case 8: return reinterpret_cast<const void*>(__glNoContext8);
    case 12: return reinterpret_cast<const void*>(__glNoContext12);
    case 16: return reinterpret_cast<const void*>(__glNoContext16);
    case 20: return reinterpret_cast<const void*>(__glNoContext20);
    case 24: return reinterpret_cast<const void*>(__glNoContext24);
    case 28: return reinterpret_cast<const void*>(__glNoContext28);
    case 32: return reinterpret_cast<const void*>(__glNoContext32);
    case 36: return reinterpret_cast<const void*>(__glNoContext36);
    case 40: return reinterpret_cast<const void*>(__glNoContext40);
    case 48: return reinterpret_cast<const void*>(__glNoContext48);
    case 56: return reinterpret_cast<const void*>(__glNoContext56);
    default: return nullptr;
  }
}

// Takes at most one name from a line: the first word that starts with gl and is directly followed
// by a parenthesis. A line "void glClear(GLbitfield mask);" gives glClear. A file that can't be
// opened records a failure and yields an empty set.
std::set<std::string> registryCommands(const char* file) {
  std::ifstream in(std::string(VEVUROR_REGISTRY_DIR) + "/" + file);
  EXPECT_TRUE(in.good()) << file;
  std::set<std::string> names;
  const std::regex prototype(R"(\b(gl\w+)\()");
  std::string line;
  while (std::getline(in, line)) {
    std::smatch m;
    if (!line.empty() && line[0] != '#' && std::regex_search(line, m, prototype)) names.insert(m[1]);
  }
  return names;
}

// Calls a command through its entry stub with every argument zero (null
// pointers included) and returns its result as an integer.
template <typename R, typename... A>
long long callWithZeros(R(APIENTRY* command)(A...)) {
  // A void result can't be cast, so it needs its own branch. It reports 0, which lets one loop
  // compare commands of both kinds with zero.
  if constexpr (std::is_void_v<R>) {
    command(A{}...);
    return 0;
  } else {
    return (long long)(command(A{}...));
  }
}

// One row per slot. The address serves the stack check, while callZeros hides the command's own
// signature behind a common one; its lambda captures nothing, so it converts to a plain function
// pointer.
struct Stub {
  const char* name;
  const void* address;
  long long (*callZeros)();
};

const Stub kStubs[] = {
#define GL_SLOT(slot, name, ret, params, args, bytes, exported) \
  {#name, reinterpret_cast<const void*>(&name), [] { return callWithZeros(&name); }},
#include "core/dispatch_slots.def"
#undef GL_SLOT
};

}  // namespace

TEST(SlotList, ExportedCommandsAreExactlyTheOpenGl11Commands) {
  const std::set<std::string> core = registryCommands("gl11-commands.txt");
  // Stops here if the registry didn't load in full, since the comparisons below would then say
  // nothing about the slot list.
  ASSERT_EQ(core.size(), 336u);
  std::set<std::string> exported, hidden, all;
  for (int slot = 0; slot < kDispatchSlots; ++slot) {
    all.insert(__glSlotNames[slot]);
    (__glSlotExported[slot] ? exported : hidden).insert(__glSlotNames[slot]);
  }
  // The set drops repeated names, so a smaller size means that two slots share one. With 336
  // exported and 22 hidden names the slots run from 0 to 357.
  EXPECT_EQ(all.size(), static_cast<size_t>(kDispatchSlots)) << "a command holds two slots";
  EXPECT_EQ(exported, core);
  EXPECT_EQ(hidden.size(), 22u);
  for (const std::string& name : registryCommands("gl11-ext-commands.txt")) EXPECT_TRUE(hidden.count(name)) << name;
}

TEST(SlotList, SlotOrderIsTheContract) {
  // Inserting or removing a slot moves the names behind it. One extra slot before 65, for example,
  // pushes glClear to 66 and breaks that anchor and the later ones.
  const struct {
    int slot;
    const char* name;
  } anchors[] = {{0, "glNewList"},        {7, "glBegin"},          {11, "glEnd"},
                 {65, "glClear"},         {123, "glGetError"},     {167, "glViewport"},
                 {168, "glArrayElementEXT"}, {183, "glArrayElement"}, {213, "glLockArraysQRV"},
                 {219, "glAddSwapHintRectWIN"}, {220, "glVertex2d"}, {357, "glRectsv"}};
  for (const auto& anchor : anchors) EXPECT_STREQ(__glSlotNames[anchor.slot], anchor.name);
  EXPECT_EQ(kSlot_glVertex3fv, 231);
  EXPECT_EQ(kSlot_glVertex4fv, 239);
}

TEST(NoContextTable, EachSlotHoldsTheProcedureOfItsArgumentSize) {
  const void* const* table = words(__glNoContextDispatch);
  for (int slot = 0; slot < kDispatchSlots; ++slot) {
    const int bytes = __glSlotArgumentBytes[slot];
    EXPECT_EQ(table[slot], noContextProcFor(bytes)) << __glSlotNames[slot] << " (" << bytes << " bytes)";
  }
  // Words 358 and 359 follow the last slot and must stay null.
  EXPECT_EQ(table[358], nullptr);
  EXPECT_EQ(table[359], nullptr);
}

TEST(NoContextTable, ProceduresPopExactlyTheirArguments) {
  const void* const* table = words(__glNoContextDispatch);
  for (int slot = 0; slot < kDispatchSlots; ++slot) {
    const int bytes = __glSlotArgumentBytes[slot];
    EXPECT_EQ(testPoppedBytes(table[slot], bytes), bytes) << __glSlotNames[slot];
  }
}

TEST(EntryStubs, WithoutAContextEveryCommandReturnsZeroAndPopsItsArguments) {
  // With a context current, the zero arguments and null pointers below could reach real commands,
  // so the test goes no further in that case.
  ASSERT_EQ(__glCurrentContext, nullptr);
  ASSERT_EQ(sizeof(kStubs) / sizeof(kStubs[0]), static_cast<size_t>(kDispatchSlots));
  for (int slot = 0; slot < kDispatchSlots; ++slot) {
    EXPECT_EQ(kStubs[slot].callZeros(), 0) << kStubs[slot].name;
    EXPECT_EQ(testPoppedBytes(kStubs[slot].address, __glSlotArgumentBytes[slot]), __glSlotArgumentBytes[slot])
        << kStubs[slot].name;
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_EQ(glIsList(1), GL_FALSE);
  EXPECT_EQ(glGetString(GL_VENDOR), nullptr);
}

TEST(EntryStubs, ForwardToTheLiveTable) {
  // Static, so the lambda can write it without a capture and still convert to the table's function
  // pointer type.
  static GLenum seen;
  DispatchTable saved;
  __glCopyDispatch(&__glDispatch, &saved);
  __glDispatch.glCullFace = [](GLenum mode) __attribute__((stdcall)) { seen = mode; };
  glCullFace(GL_FRONT);
  // Puts the saved table back so that the replaced entry doesn't stay in place for later tests.
  __glCopyDispatch(&saved, &__glDispatch);
  EXPECT_EQ(seen, static_cast<GLenum>(GL_FRONT));
}

TEST(FixedTables, SharedAndAtOnceSlotsAgree) {
  const DispatchTable* tables[] = {&__glNoContextDispatch, &__glImmediateDispatch, &__glCompileDispatch};
  for (const DispatchTable* table : tables) {
    const void* const* w = words(*table);
    EXPECT_EQ(w[kSlot_glArrayElementEXT], w[kSlot_glArrayElement]);
    EXPECT_EQ(w[kSlot_glDrawArraysEXT], w[kSlot_glDrawArrays]);
    EXPECT_EQ(w[kSlot_glGetPointervEXT], w[kSlot_glGetPointerv]);
    for (int slot = 0; slot < kDispatchSlots; ++slot) EXPECT_NE(w[slot], nullptr) << __glSlotNames[slot];
    EXPECT_EQ(w[358], nullptr);
    EXPECT_EQ(w[359], nullptr);
  }
  // Slots whose command runs at once even while a list is compiled, so both tables must hold the
  // same procedure. The 43 slots here and the 30 from 120 to 149 make the 73 checked at the end.
  const int atOnce[] = {0,   1,   4,   5,   56,  57,  58,  78,  79,  111, 112, 118, 169, 171, 172, 173,
                        174, 175, 176, 180, 181, 182, 184, 185, 188, 189, 190, 191, 192, 193, 194, 195,
                        203, 205, 206, 207, 211, 212, 213, 214, 215, 216, 219};
  const void* const* immediate = words(__glImmediateDispatch);
  const void* const* compile = words(__glCompileDispatch);
  int count = 0;
  for (int slot : atOnce) {
    EXPECT_EQ(compile[slot], immediate[slot]) << __glSlotNames[slot];
    ++count;
  }
  for (int slot = 120; slot <= 149; ++slot, ++count) EXPECT_EQ(compile[slot], immediate[slot]) << __glSlotNames[slot];
  EXPECT_EQ(count, 73);
}

TEST(FixedTables, CopyAndNoContextInstallCopyWholeTables) {
  DispatchTable copy;
  // The fill pattern makes bytes that the copy leaves unwritten show up in the comparison,
  // including those of the words after the last slot.
  std::memset(&copy, 0xAB, sizeof(copy));
  __glCopyDispatch(&__glImmediateDispatch, &copy);
  EXPECT_EQ(std::memcmp(&copy, &__glImmediateDispatch, sizeof(copy)), 0);
  __glSetNoContextDispatch();
  EXPECT_EQ(std::memcmp(&__glDispatch, &__glNoContextDispatch, sizeof(DispatchTable)), 0);
}

TEST(SharedLibrary, ExportsExactlyTheOpenGl11Commands) {
  const std::string command = std::string("nm -D --defined-only ") + VEVUROR_SHARED_LIBRARY;
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::set<std::string> symbols;
  char line[512];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    char address[64], kind[8], name[400];
    // Each width is one less than its buffer, leaving room for the terminator. Lines with fewer
    // than three fields are skipped.
    if (std::sscanf(line, "%63s %7s %399s", address, kind, name) == 3) symbols.insert(name);
  }
  ASSERT_EQ(pclose(pipe), 0);
  // The window-system exports are checked by the window-system tests.
  for (auto it = symbols.begin(); it != symbols.end();) {
    // rfind with position 0 can match only at the start, which makes it a prefix test.
    const bool windowSystem = it->rfind("wgl", 0) == 0 || *it == "ChoosePixelFormat" ||
                              *it == "DescribePixelFormat" || *it == "GetPixelFormat" ||
                              *it == "SetPixelFormat" || *it == "SwapBuffers";
    it = windowSystem ? symbols.erase(it) : std::next(it);
  }
  std::set<std::string> expected;
  for (int slot = 0; slot < kDispatchSlots; ++slot)
    if (__glSlotExported[slot]) expected.insert(__glSlotNames[slot]);
  // Comparing whole sets catches both a missing export and an extra one.
  EXPECT_EQ(symbols, expected);
}
