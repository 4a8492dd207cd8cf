// Display lists: the records of a list under construction (ListOp, from the
// context's ListArena), of a compiled list (DisplayList, one flat block of
// {procedure, arguments} records) and the display-list area of a context.
#pragma once
#include <GL/gl.h>
#include <cstddef>
#include <cstdint>

#include "vevuror/name_tree.h"

struct RenderContext;
struct ListOp;
struct DisplayList;

// A playback procedure takes its record's arguments and returns the address
// of the next record.
using ListPlayProc = const uint32_t* (*)(const uint32_t* args);
using ListCleanupProc = void (*)(RenderContext* ctx, void* args);

// One recorded command of the list under construction.
struct ListOp {
  ListOp* next;
  ListCleanupProc cleanup;
  int32_t argBytes;  // a multiple of 4
  int16_t opcode;    // below 1000: the op table; 1000..1015: the special table
  uint8_t align8;    // arguments must start on an 8-byte boundary of the block
  uint8_t unused;
  // The arguments follow the header, 8-byte aligned.
  uint8_t* args() { return reinterpret_cast<uint8_t*>(this + 1); }
};
static_assert(sizeof(ListOp) == 16 && sizeof(ListOp) % 8 == 0);

struct ListCleanup {
  ListCleanupProc proc;
  void* args;
};

struct DisplayList {
  NameObject head;  // refcount, freeProc
  void (*executeProc)(RenderContext* ctx, DisplayList* list);
  uint8_t* ops;  // the compiled block; null without operations
  int32_t cleanupCount;
  ListCleanup cleanups[1];  // as many as the list needs
};
static_assert(offsetof(DisplayList, head) == 0);

struct ListShareGroup {
  int32_t refcount;
};

struct ArenaBlock {
  uint32_t size;
  uint32_t used;
  uint8_t* data;
  ArenaBlock* blockNext;
};

struct ListArena {
  RenderContext* owner;
  ArenaBlock* first;
  ArenaBlock* current;
};

constexpr uint32_t kArenaBlockBytes = 0x40000;

// The four arena procedure words of a context.
struct ListArenaProcs {
  ListArena* (*create)(RenderContext* ctx);
  void (*destroy)(ListArena* arena);
  void* (*alloc)(ListArena* arena, uint32_t bytes);
  void (*freeAll)(ListArena* arena);
};

// Opcode tables: 210 plain opcodes, 16 special ones from 1000.
constexpr int kListOpcodes = 210;
constexpr int kListSpecialBase = 1000;
constexpr int kListSpecialOpcodes = 16;
constexpr int kMaxListNesting = 64;
constexpr uint32_t kListContentMaterial = 0x100;

struct ListState {
  ListShareGroup* shareGroup;
  NameTree* listTree;
  void (*optimizeProc)(RenderContext* ctx, ListState* rec);
  DisplayList* (*assembleProc)(RenderContext* ctx, ListState* rec);
  const ListPlayProc* opTable;
  const ListPlayProc* specialOpTable;
  int32_t nesting;
  GLenum listMode;
  GLuint openList;  // the name of the list being compiled, 0 when none
  uint32_t contentBits;
  ListOp* head;
  ListOp* tail;
  ListArena* arena;
  void* (*listAlloc)(RenderContext* ctx, size_t bytes);
  void (*listFree)(RenderContext* ctx, void* block);
  GLuint listBase;  // glListBase
};

extern "C" {
extern DisplayList __glEmptyList;
extern const ListPlayProc __glListOpTable[kListOpcodes];
extern const ListPlayProc __glListSpecialOpTable[kListSpecialOpcodes];

// Life cycle.
bool __glInitListState(RenderContext* ctx);
void __glFreeListState(RenderContext* ctx);
bool __glShareListState(RenderContext* target, RenderContext* source);
ListShareGroup* __glDlistNewShareGroup(RenderContext* ctx);
void __glDlistFreeShareGroup(RenderContext* ctx, ListShareGroup* group);
void __glInstallListProcs(RenderContext* ctx);

// Arena.
ListArena* __glNewArena(RenderContext* ctx);
ArenaBlock* __glArenaNewBlock(RenderContext* ctx, uint32_t size);
void* __glArenaAlloc(ListArena* arena, uint32_t bytes);
void __glArenaFreeAll(ListArena* arena);
void __glArenaFreeBlock(RenderContext* ctx, ArenaBlock* block);
void __glDeleteArena(ListArena* arena);

// Recording services.
ListOp* __glDlistAllocOp(RenderContext* ctx, uint32_t argBytes);
void __glDlistAppendOp(RenderContext* ctx, ListOp* op, ListPlayProc playProc);
void __glDlistFreeOp(RenderContext* ctx, ListOp* op);
void __glDlistRecordInvalidValue(RenderContext* ctx);
void __glDlistRecordInvalidEnum(RenderContext* ctx);
void __glDlistRecordInvalidOperation(RenderContext* ctx);
void __glDlistRecordTableTooLarge(RenderContext* ctx);
void __glDlistRecordError(RenderContext* ctx, GLenum code);

// List machinery.
void __glDlistOptimize(RenderContext* ctx, ListState* rec);
DisplayList* __glDlistAssemble(RenderContext* ctx, ListState* rec);
DisplayList* __glDlistNewList(RenderContext* ctx, uint32_t blockBytes, int32_t entryCount);
void __glDlistFreeList(RenderContext* ctx, NameObject* list);
void __glDlistExecute(RenderContext* ctx, DisplayList* list);
void __glDlistRunOps(const uint8_t* block);
const uint32_t* __glDlistPadOp(const uint32_t* args);
const uint32_t* __glDlistEndOp(const uint32_t* args);
void __glDlistNopFree(RenderContext* ctx, NameObject* list);
void __glDlistNopExecute(RenderContext* ctx, DisplayList* list);
void __glDlistRelease(RenderContext* ctx, NameObject* list);
void __glDlistCallList(GLuint name);
void __glDlistCallLists(GLsizei n, GLenum type, const void* lists);

// The list pnames of glGet: true (and `count` values written as integers)
// for GL_LIST_BASE, GL_LIST_INDEX, GL_LIST_MODE and GL_MAX_LIST_NESTING.
}
