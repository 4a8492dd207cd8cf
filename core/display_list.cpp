// Display lists: opening and closing a list, appending recorded ops, assembling
// them into one flat block, running blocks under the nesting limit, the list
// commands and the sharing of list names between contexts.
#include "vevuror/display_list.h"

#include <cstring>

#include "core/list_commands.h"
#include "vevuror/render_context.h"

namespace {

// Records GL commands into lists and plays them back. glNewList puts the compile table into the
// live dispatch; recorders then take ops from an arena and __glDlistAppendOp chains them, running
// them at once in GL_COMPILE_AND_EXECUTE. glEndList flattens the chain into one block of procedure
// words and arguments, stores it under its name and restores the saved table. Playback walks the
// block, with each player returning the address of the next word. Lists, name trees and share
// groups are reference counted, which lets contexts share them.
RenderContext* current() { return __glCurrentContext; }

// The largest argument block one op may carry: well inside the 32 bits in
// which header, rounding and block sizes are computed.
constexpr uint64_t kMaxOpArgBytes = 0x7FFF0000u;

void installDispatch(const DispatchTable* source) { __glCopyDispatch(source, &__glDispatch); }

// For ops without arguments, such as recorded errors. opcode must be at least kListSpecialBase,
// since the table is indexed by the difference.
void recordSpecial(RenderContext* ctx, int opcode) {
  ListOp* op = __glDlistAllocOp(ctx, 0);
  if (op == nullptr) return;
  op->opcode = static_cast<int16_t>(opcode);
  __glDlistAppendOp(ctx, op, __glListSpecialOpTable[opcode - kListSpecialBase]);
}

// Element bytes of the glCallLists types, by type - GL_BYTE.
constexpr int32_t kCallListsElementBytes[10] = {1, 1, 2, 2, 4, 4, 4, 2, 3, 4};

// GL_BYTE to GL_4_BYTES are ten consecutive values, so GL_3_BYTES (0x1408) picks entry 8, which is
// 3. Other types give -1, which callers must test before they multiply.
int32_t callListsElementBytes(GLenum type) {
  return (type >= GL_BYTE && type <= GL_4_BYTES) ? kCallListsElementBytes[type - GL_BYTE] : -1;
}

// 5 becomes 8 and 8 stays 8. The 64-bit type keeps a large count times its element size from
// wrapping.
uint64_t roundUp4(uint64_t bytes) { return (bytes + 3) & ~uint64_t{3}; }

// Empties the arena but keeps it for the next list. The ops live in it, so head and tail must be
// cleared too or they would dangle.
void discardConstruction(RenderContext* ctx) {
  ListState& lists = ctx->lists;
  if (lists.arena != nullptr) ctx->arenaProcs.freeAll(lists.arena);
  lists.head = nullptr;
  lists.tail = nullptr;
}

// Common exit of a failed assembly: the recording is dropped, no list stays open and the error is
// raised. The null result lets callers return it directly.
DisplayList* assemblyFailed(RenderContext* ctx, DisplayList* list) {
  if (list != nullptr) list->head.freeProc(ctx, &list->head);
  discardConstruction(ctx);
  ctx->lists.openList = 0;
  __glSetError(GL_OUT_OF_MEMORY);
  return nullptr;
}

// Must find the same player that the recorder handed to __glDlistAppendOp, or a command would act
// differently while compiling and when played back.
ListPlayProc playProcOf(const ListState& lists, const ListOp* op) {
  return op->opcode < kListSpecialBase ? lists.opTable[op->opcode]
                                       : lists.specialOpTable[op->opcode - kListSpecialBase];
}

// The block is laid out in 4-byte words, so a procedure pointer must be 4 bytes wide.
void writeWord(uint8_t* at, ListPlayProc proc) { std::memcpy(at, &proc, sizeof proc); }

}  // namespace

extern "C" {

// A static list whose free and execute procedures do nothing, so it can be called and released
// like any other without reaching the heap.
DisplayList __glEmptyList = {{1, __glDlistNopFree}, __glDlistNopExecute, nullptr, 0, {{nullptr, nullptr}}};

// ---- life cycle ----

void __glInstallListProcs(RenderContext* ctx) {
  ListState& lists = ctx->lists;
  lists.optimizeProc = __glDlistOptimize;
  lists.assembleProc = __glDlistAssemble;
  lists.opTable = __glListOpTable;
  lists.specialOpTable = __glListSpecialOpTable;
  ctx->arenaProcs = ListArenaProcs{__glNewArena, __glDeleteArena, __glArenaAlloc, __glArenaFreeAll};
}

ListShareGroup* __glDlistNewShareGroup(RenderContext* ctx) {
  auto* group = static_cast<ListShareGroup*>(ctx->lists.listAlloc(ctx, sizeof(ListShareGroup)));
  if (group == nullptr) {
    __glSetError(GL_OUT_OF_MEMORY);
    return nullptr;
  }
  // The creator holds the first reference; __glFreeListState gives it up.
  group->refcount = 1;
  return group;
}

void __glDlistFreeShareGroup(RenderContext* ctx, ListShareGroup* group) { ctx->lists.listFree(ctx, group); }

bool __glInitListState(RenderContext* ctx) {
  ListState& lists = ctx->lists;
  lists.nesting = 0;
  lists.openList = 0;
  // Set before the share group is made, because __glDlistNewShareGroup allocates through
  // listAlloc.
  lists.listAlloc = ctx->imports.alloc;
  lists.listFree = ctx->imports.free;
  // A group or name tree that is already there is kept, along with the references it holds.
  if (lists.shareGroup == nullptr) {
    lists.shareGroup = __glDlistNewShareGroup(ctx);
    if (lists.shareGroup == nullptr) return false;
  }
  if (lists.listTree == nullptr) {
    lists.listTree = __glNameTreeNew(ctx, 0);
    if (lists.listTree == nullptr) return false;
  }
  return true;
}

// Drops this context's references; whichever context lets go last frees the tree and the group.
// Clearing the pointers makes a second call do nothing.
void __glFreeListState(RenderContext* ctx) {
  ListState& lists = ctx->lists;
  if (lists.listTree != nullptr && --lists.listTree->refcount == 0) __glNameTreeFree(ctx, lists.listTree);
  if (lists.shareGroup != nullptr && --lists.shareGroup->refcount == 0) __glDlistFreeShareGroup(ctx, lists.shareGroup);
  lists.listTree = nullptr;
  lists.shareGroup = nullptr;
}

bool __glShareListState(RenderContext* target, RenderContext* source) {
  ListState& to = target->lists;
  const ListState& from = source->lists;
  // Already one group (a context shared with itself, or a second request):
  // releasing the target's side first would free what it then adopts.
  if (to.shareGroup == from.shareGroup && to.listTree == from.listTree) return true;
  // Checked before the release, so a refused request leaves the target with its own lists.
  if (from.shareGroup == nullptr || from.listTree == nullptr) return false;
  __glFreeListState(target);
  to.shareGroup = from.shareGroup;
  to.listTree = from.listTree;
  to.shareGroup->refcount += 1;
  to.listTree->refcount += 1;
  return true;
}

// ---- recording services ----

ListOp* __glDlistAllocOp(RenderContext* ctx, uint32_t argBytes) {
  ListArena* arena = ctx->lists.arena;
  // An oversized request fails like an exhausted arena, before adding the header could wrap.
  // Nothing here clears the arguments, so the recorder has to write all of them.
  void* memory = argBytes <= kMaxOpArgBytes ? ctx->arenaProcs.alloc(arena, sizeof(ListOp) + argBytes) : nullptr;
  if (memory == nullptr) {
    __glSetError(GL_OUT_OF_MEMORY);
    return nullptr;
  }
  auto* op = static_cast<ListOp*>(memory);
  op->next = nullptr;
  op->cleanup = nullptr;
  op->argBytes = static_cast<int32_t>(argBytes);
  op->opcode = 0;
  op->align8 = 0;
  op->unused = 0;
  return op;
}

// The arguments must be complete before this call, since the op may run right here. playProc's
// result is ignored, as no next op exists yet.
void __glDlistAppendOp(RenderContext* ctx, ListOp* op, ListPlayProc playProc) {
  ListState& lists = ctx->lists;
  if (lists.listMode == GL_COMPILE_AND_EXECUTE) {
    // The command must act as if called directly, so the saved table goes live for the run. The
    // compile table has to come back afterwards, or later calls would not be recorded.
    installDispatch(&ctx->savedDispatch);
    ctx->activeDispatch = &__glDispatch;
    playProc(reinterpret_cast<const uint32_t*>(op->args()));
    // What the command changed in the live table (batch-cache patches) stays.
    __glCopyDispatch(&__glDispatch, &ctx->savedDispatch);
    installDispatch(&ctx->compileDispatchCopy);
    ctx->activeDispatch = &ctx->savedDispatch;
    // This run was the application's call: a list call in it that met the
    // nesting limit must not silence the next one.
    lists.nesting = 0;
  }
  if (lists.tail != nullptr) {
    lists.tail->next = op;
  } else {
    lists.head = op;
  }
  lists.tail = op;
}

// Nothing to do: an op's memory belongs to the arena and goes with it.
void __glDlistFreeOp(RenderContext*, ListOp*) {}

void __glDlistRecordInvalidValue(RenderContext* ctx) { recordSpecial(ctx, 1010); }
void __glDlistRecordInvalidEnum(RenderContext* ctx) { recordSpecial(ctx, 1011); }
void __glDlistRecordInvalidOperation(RenderContext* ctx) { recordSpecial(ctx, 1012); }
void __glDlistRecordTableTooLarge(RenderContext* ctx) { recordSpecial(ctx, 1015); }

// Turns an error met while compiling into an op, so that it belongs to the list's execution. Other
// codes record nothing.
void __glDlistRecordError(RenderContext* ctx, GLenum code) {
  switch (code) {
    case GL_INVALID_ENUM: return __glDlistRecordInvalidEnum(ctx);
    case GL_INVALID_VALUE: return __glDlistRecordInvalidValue(ctx);
    case GL_INVALID_OPERATION: return __glDlistRecordInvalidOperation(ctx);
    case GL_TABLE_TOO_LARGE: return __glDlistRecordTableTooLarge(ctx);
    default: return;
  }
}

// ---- assembly ----

// Material runs are merged by the material-run optimiser; until it is built
// the chain is assembled as recorded.
void __glDlistOptimize(RenderContext*, ListState*) {}

// The record ends in a variable array of cleanups, with room for at least one. A blockBytes of 0
// gives a list without a block that executes as a no-op. A failure returns null and raises no
// error here; that is left to the caller.
DisplayList* __glDlistNewList(RenderContext* ctx, uint32_t blockBytes, int32_t entryCount) {
  const size_t recordBytes =
      offsetof(DisplayList, cleanups) + sizeof(ListCleanup) * static_cast<size_t>(entryCount > 0 ? entryCount : 1);
  auto* list = static_cast<DisplayList*>(ctx->lists.listAlloc(ctx, recordBytes));
  if (list == nullptr) return nullptr;
  list->head.refcount = 1;
  list->head.freeProc = __glDlistFreeList;
  list->executeProc = blockBytes != 0 ? __glDlistExecute : __glDlistNopExecute;
  list->ops = nullptr;
  list->cleanupCount = entryCount;
  if (blockBytes != 0) {
    list->ops = static_cast<uint8_t*>(ctx->lists.listAlloc(ctx, blockBytes));
    if (list->ops == nullptr) {
      ctx->lists.listFree(ctx, list);
      return nullptr;
    }
    // The block counts as one more entry: two cleanups give 3, and __glDlistFreeList takes the 1
    // off again.
    list->cleanupCount = entryCount + 1;
  }
  return list;
}

// Two passes: the first adds up the size, the second writes the block. Both must apply the same
// padding rule, or the writes would run past the allocation.
DisplayList* __glDlistAssemble(RenderContext* ctx, ListState* rec) {
  // An empty list still gets a record, so its name exists and can be called.
  if (rec->head == nullptr) {
    DisplayList* empty = __glDlistNewList(ctx, 0, 0);
    return empty != nullptr ? empty : assemblyFailed(ctx, nullptr);
  }
  uint64_t size = 0;
  int32_t entries = 0;
  for (const ListOp* op = rec->head; op != nullptr; op = op->next) {
    // An align8 op needs its arguments at a multiple of 8, so its procedure word must sit at 4
    // modulo 8. At offset 0 a pad word goes first: procedure at 4, arguments at 8.
    if (op->align8 && size % 8 != 4) size += 4;
    size += 4 + static_cast<uint32_t>(op->argBytes);
    if (op->cleanup != nullptr) entries += 1;
  }
  // Room for the end marker: a list holding one glCallList takes 4 + 4 + 4 = 12 bytes.
  size += 4;
  // The sum is kept in 64 bits so that a total too large for the 32-bit block size is caught here
  // instead of wrapping.
  if (size > UINT32_MAX) return assemblyFailed(ctx, nullptr);
  DisplayList* list = __glDlistNewList(ctx, static_cast<uint32_t>(size), entries);
  if (list == nullptr) return assemblyFailed(ctx, nullptr);

  uint8_t* block = list->ops;
  uint32_t offset = 0;
  int32_t entry = 0;
  for (ListOp* op = rec->head; op != nullptr; op = op->next) {
    if (op->align8 && offset % 8 != 4) {
      writeWord(block + offset, __glDlistPadOp);
      offset += 4;
    }
    writeWord(block + offset, playProcOf(*rec, op));
    uint8_t* args = block + offset + 4;
    // The cleanup gets the address of the copied arguments, because the arena's copy is discarded
    // at glEndList.
    if (op->cleanup != nullptr) list->cleanups[entry++] = ListCleanup{op->cleanup, args};
    std::memcpy(args, op->args(), static_cast<uint32_t>(op->argBytes));
    offset += 4 + static_cast<uint32_t>(op->argBytes);
  }
  writeWord(block + offset, __glDlistEndOp);
  return list;
}

void __glDlistFreeList(RenderContext* ctx, NameObject* object) {
  // The cast relies on head being the first member of DisplayList.
  auto* list = reinterpret_cast<DisplayList*>(object);
  const int32_t entries = list->cleanupCount - (list->ops != nullptr ? 1 : 0);
  // Cleanups run before the block is freed, as their arguments lie inside it.
  for (int32_t i = 0; i < entries; ++i) list->cleanups[i].proc(ctx, list->cleanups[i].args);
  if (list->ops != nullptr) ctx->lists.listFree(ctx, list->ops);
  ctx->lists.listFree(ctx, list);
}

void __glDlistNopFree(RenderContext*, NameObject*) {}
void __glDlistNopExecute(RenderContext*, DisplayList*) {}

void __glDlistRelease(RenderContext* ctx, NameObject* list) {
  if (--list->refcount == 0) list->freeProc(ctx, list);
}

// ---- execution ----

const uint32_t* __glDlistPadOp(const uint32_t* args) { return args; }
const uint32_t* __glDlistEndOp(const uint32_t*) { return nullptr; }

// The block must end with the __glDlistEndOp word, the sole way out of the loop.
void __glDlistRunOps(const uint8_t* block) {
  const uint8_t* p = block;
  for (;;) {
    ListPlayProc proc;
    std::memcpy(&proc, p, sizeof proc);
    // The end marker is recognised, never called.
    if (proc == __glDlistEndOp) return;
    // The player returns the address just past its own arguments. A wrong length would make
    // argument data be taken for a procedure.
    p = reinterpret_cast<const uint8_t*>(proc(reinterpret_cast<const uint32_t*>(p + 4)));
  }
}

void __glDlistExecute(RenderContext*, DisplayList* list) { __glDlistRunOps(list->ops); }

void __glDlistCallList(GLuint name) {
  RenderContext* ctx = current();
  ListState& lists = ctx->lists;
  if (lists.nesting >= kMaxListNesting) {
    // The count jumps to 128 and falls by one per level as the callers unwind, so further list
    // calls stay suppressed while it is at or above the limit. The outermost command sets it back
    // to 0.
    lists.nesting = 128;
    return;
  }
  // The lookup's reference keeps the list alive while it runs, even if its name is deleted or
  // redefined meanwhile. A name without a list is ignored.
  NameObject* object = __glNameTreeLookupRef(ctx, lists.listTree, name);
  if (object == nullptr) return;
  auto* list = reinterpret_cast<DisplayList*>(object);
  lists.nesting += 1;
  list->executeProc(ctx, list);
  lists.nesting -= 1;
  __glNameRelease(ctx, object);
}

void __glDlistCallLists(GLsizei n, GLenum type, const void* data) {
  RenderContext* ctx = current();
  ListState& lists = ctx->lists;
  const int32_t elementBytes = callListsElementBytes(type);
  if (elementBytes < 0) return;
  if (lists.nesting >= kMaxListNesting) {
    lists.nesting = 128;
    return;
  }
  lists.nesting += 1;
  const auto* elements = static_cast<const uint8_t*>(data);
  // Names are resolved in batches of up to 256 on the stack: 600 names run as 256, 256 and 88.
  NameObject* batch[256];
  while (n > 0) {
    const GLsizei count = n < 256 ? n : 256;
    // The entries are used without a null test, so the lookup must fill all of them. A whole batch
    // is resolved before its first list runs.
    __glNameTreeLookupList(ctx, lists.listTree, count, type, lists.listBase, elements, batch);
    for (GLsizei i = 0; i < count; ++i) {
      auto* list = reinterpret_cast<DisplayList*>(batch[i]);
      list->executeProc(ctx, list);
    }
    __glNameReleaseList(ctx, count, batch);
    elements += static_cast<size_t>(count) * static_cast<size_t>(elementBytes);
    n -= count;
  }
  lists.nesting -= 1;
}

// ---- commands ----

void APIENTRY __glImmNewList(GLuint list, GLenum mode) {
  RenderContext* ctx = current();
  ListState& lists = ctx->lists;
  if (__glBeginMode == kBeginInside) return __glSetError(GL_INVALID_OPERATION);
  if (mode != GL_COMPILE && mode != GL_COMPILE_AND_EXECUTE) return __glSetError(GL_INVALID_ENUM);
  if (lists.openList != 0) return __glSetError(GL_INVALID_OPERATION);
  if (list == 0) return __glSetError(GL_INVALID_VALUE);
  // The arena is made for the first list and reused by later ones; __glDestroyContext frees it.
  if (lists.arena == nullptr) {
    lists.arena = ctx->arenaProcs.create(ctx);
    if (lists.arena == nullptr) return __glSetError(GL_OUT_OF_MEMORY);
  }
  // Must be saved before the compile table overwrites it: glEndList restores this copy, and
  // activeDispatch directs the pickers to it meanwhile.
  __glCopyDispatch(&__glDispatch, &ctx->savedDispatch);
  installDispatch(&ctx->compileDispatchCopy);
  ctx->activeDispatch = &ctx->savedDispatch;
  lists.openList = list;
  lists.listMode = mode;
  lists.contentBits = 0;
  lists.head = nullptr;
  lists.tail = nullptr;
}

void APIENTRY __glImmEndList() {
  RenderContext* ctx = current();
  ListState& lists = ctx->lists;
  // In plain GL_COMPILE a recorded glBegin does not change __glBeginMode, so kBeginInside here
  // means that a primitive is really open.
  if (__glBeginMode == kBeginInside || lists.openList == 0) return __glSetError(GL_INVALID_OPERATION);
  // Taken first, because a failed assembly clears openList.
  const GLuint name = lists.openList;
  lists.optimizeProc(ctx, &lists);
  DisplayList* list = lists.assembleProc(ctx, &lists);
  discardConstruction(ctx);
  // On failure the new list goes and the name keeps the list it had.
  if (list != nullptr && !__glNameTreeInsert(ctx, lists.listTree, name, &list->head)) {
    list->head.freeProc(ctx, &list->head);
  }
  // Runs after a failure too, so recording ends whatever became of the list.
  installDispatch(&ctx->savedDispatch);
  ctx->activeDispatch = &__glDispatch;
  lists.openList = 0;
}

void APIENTRY __glImmCallList(GLuint list) {
  // GL allows this command between glBegin and glEnd, hence no test of __glBeginMode.
  if (list == 0) return __glSetError(GL_INVALID_VALUE);
  __glDlistCallList(list);
  current()->lists.nesting = 0;
}

void APIENTRY __glImmCallLists(GLsizei n, GLenum type, const void* lists) {
  if (n < 0) return __glSetError(GL_INVALID_VALUE);
  // __glDlistCallLists would skip a bad type without an error, so it is reported here, even when n
  // is 0.
  if (type < GL_BYTE || type > GL_4_BYTES) return __glSetError(GL_INVALID_ENUM);
  __glDlistCallLists(n, type, lists);
  current()->lists.nesting = 0;
}

GLuint APIENTRY __glImmGenLists(GLsizei range) {
  RenderContext* ctx = current();
  if (__glBeginMode == kBeginInside) {
    __glSetError(GL_INVALID_OPERATION);
    return 0;
  }
  if (range < 0) {
    __glSetError(GL_INVALID_VALUE);
    return 0;
  }
  // An empty range returns 0 without raising an error.
  if (range == 0) return 0;
  return __glNameTreeAllocRange(ctx, ctx->lists.listTree, range);
}

void APIENTRY __glImmDeleteLists(GLuint list, GLsizei range) {
  RenderContext* ctx = current();
  if (__glBeginMode == kBeginInside) return __glSetError(GL_INVALID_OPERATION);
  if (range < 0) return __glSetError(GL_INVALID_VALUE);
  if (range == 0) return;
  __glNameTreeDeleteRange(ctx, ctx->lists.listTree, list, range);
}

GLboolean APIENTRY __glImmIsList(GLuint list) {
  RenderContext* ctx = current();
  if (__glBeginMode == kBeginInside) {
    __glSetError(GL_INVALID_OPERATION);
    return GL_FALSE;
  }
  return __glNameTreeContains(ctx, ctx->lists.listTree, list) ? GL_TRUE : GL_FALSE;
}

void APIENTRY __glImmListBase(GLuint base) {
  if (__glBeginMode == kBeginInside) return __glSetError(GL_INVALID_OPERATION);
  current()->lists.listBase = base;
}

// ---- recorders and players of the list calls and of glBegin ----

void APIENTRY __glCompileCallList(GLuint list) {
  RenderContext* ctx = current();
  if (list == 0) return __glDlistRecordInvalidEnum(ctx);
  ListOp* op = __glDlistAllocOp(ctx, 4);
  if (op == nullptr) return;
  op->opcode = 0;
  std::memcpy(op->args(), &list, 4);
  __glDlistAppendOp(ctx, op, __glPlayCallList);
}

void APIENTRY __glCompileCallLists(GLsizei n, GLenum type, const void* lists) {
  RenderContext* ctx = current();
  if (n < 0) return __glDlistRecordInvalidValue(ctx);
  const int32_t elementBytes = callListsElementBytes(type);
  // A bad type is let through when n is 0, as there are no names to measure; the op then holds
  // just n and type.
  if (n > 0 && elementBytes < 0) return __glDlistRecordInvalidEnum(ctx);
  // The names follow n and type, padded to whole words: five GL_BYTE names take 8 bytes, so the op
  // has 16 bytes of arguments.
  const uint64_t bytes = n > 0 ? roundUp4(uint64_t(n) * uint32_t(elementBytes)) : 0;
  // A count whose copy cannot be held in an op is refused outright.
  ListOp* op = __glDlistAllocOp(ctx, bytes + 8 > kMaxOpArgBytes ? UINT32_MAX : static_cast<uint32_t>(bytes + 8));
  if (op == nullptr) return;
  op->opcode = 1;
  std::memcpy(op->args(), &n, 4);
  std::memcpy(op->args() + 4, &type, 4);
  if (n > 0) {
    // Clears the last word before the copy so that padding bytes are defined: with five byte
    // names, offsets 12 to 15 are zeroed and the copy then fills 8 to 12.
    std::memset(op->args() + 8 + bytes - 4, 0, 4);
    std::memcpy(op->args() + 8, lists, static_cast<size_t>(n) * static_cast<uint32_t>(elementBytes));
  }
  __glDlistAppendOp(ctx, op, __glPlayCallLists);
}

const uint32_t* __glPlayCallList(const uint32_t* args) {
  __glDlistCallList(args[0]);
  return args + 1;
}

const uint32_t* __glPlayCallLists(const uint32_t* args) {
  const auto n = static_cast<GLsizei>(args[0]);
  const GLenum type = args[1];
  __glDlistCallLists(n, type, args + 2);
  // Must repeat the recorder's rounding exactly to land on the next op: five byte names give 8
  // bytes, so the result is args + 4.
  const int32_t elementBytes = callListsElementBytes(type);
  const uint64_t bytes = n > 0 && elementBytes > 0 ? roundUp4(uint64_t(n) * uint32_t(elementBytes)) : 0;
  return args + 2 + bytes / 4;
}

void APIENTRY __glCompileBegin(GLenum mode) {
  // Opcodes 1000..1009 by primitive mode.
  static constexpr int16_t kBeginOpcode[kPrimitiveModes] = {1003, 1002, 1000, 1001, 1007,
                                                             1005, 1006, 1009, 1008, 1004};
  RenderContext* ctx = current();
  ListOp* op = __glDlistAllocOp(ctx, 0);
  if (op == nullptr) return;
  // An invalid mode is recorded as 1011, the opcode __glDlistRecordInvalidEnum uses, and not
  // refused at once. GL_TRIANGLES, mode 4, becomes 1007.
  op->opcode = mode > GL_POLYGON ? 1011 : kBeginOpcode[mode];
  __glDlistAppendOp(ctx, op, __glListSpecialOpTable[op->opcode - kListSpecialBase]);
}

}
