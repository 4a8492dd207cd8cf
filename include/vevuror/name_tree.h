// NameTree: the used names of one GL name space (display lists, texture
// objects) as disjoint ranges of consecutive names, the leaves of a 2-3 tree
// ordered by name. A range may carry one object pointer per name.
#pragma once
#include <GL/gl.h>
#include <cstdint>

struct RenderContext;

// Every object kept in a NameTree starts with these two words.
struct NameObject {
  int32_t refcount;
  void (*freeProc)(RenderContext* ctx, NameObject* object);
};

struct NameSpaceType {
  int32_t type;  // 0 display lists, 1 texture objects
  NameObject* defaultObject;
  void (*release)(RenderContext* ctx, NameObject* object);
};

struct NameTreeBranch {
  NameTreeBranch* parent;  // null for the root
  GLuint key0;             // highest name under child 0
  GLuint key1;             // highest name under child 1
  void* child[3];          // child[2] null in a two-child branch
};

struct NameRange {
  NameTreeBranch* parent;  // null when the range is the root
  GLuint first;
  GLuint last;  // inclusive
  NameObject** objects;  // null, or last - first + 1 slots
  const NameSpaceType* type;
};

constexpr int kNameTreeBranchReserve = 16;
constexpr int kNameTreeRangeReserve = 3;

struct NameTree {
  void* root;     // null, a NameRange (depth 0) or a NameTreeBranch
  int32_t depth;  // branch levels above the ranges
  int32_t refcount;
  const NameSpaceType* type;
  int32_t branchReserveCount;
  int32_t rangeReserveCount;
  NameTreeBranch* branchReserve[kNameTreeBranchReserve];
  NameRange* rangeReserve[kNameTreeRangeReserve];
};

extern "C" {
extern const NameSpaceType __glNameSpaceTypes[2];

NameTree* __glNameTreeNew(RenderContext* ctx, int32_t nameType);
void __glNameTreeFree(RenderContext* ctx, NameTree* tree);
bool __glNameTreeInsert(RenderContext* ctx, NameTree* tree, GLuint name, NameObject* object);
NameObject* __glNameTreeLookupRef(RenderContext* ctx, NameTree* tree, GLuint name);
void __glNameTreeLookupList(RenderContext* ctx, NameTree* tree, GLsizei n, GLenum type, GLuint base,
                            const void* elements, NameObject** out);
void __glNameRelease(RenderContext* ctx, NameObject* object);
void __glNameReleaseList(RenderContext* ctx, GLsizei n, NameObject** objects);
GLuint __glNameTreeAllocRange(RenderContext* ctx, NameTree* tree, GLsizei n);
void __glNameTreeGenNames(RenderContext* ctx, NameTree* tree, GLsizei n, GLuint* names);
void __glNameTreeDeleteRange(RenderContext* ctx, NameTree* tree, GLuint first, GLsizei n);
bool __glNameTreeContains(RenderContext* ctx, NameTree* tree, GLuint name);

// Walking the ranges in name order (also what the tests' dumps use).
NameRange* __glNameTreeFirstRange(NameTree* tree);
NameRange* __glNameTreeNextRange(NameTree* tree, NameRange* range);
NameRange* __glNameTreePrevRange(NameTree* tree, NameRange* range);
NameRange* __glNameTreeFindRange(NameTree* tree, GLuint name, bool exact);
bool __glNameTreeRefillPools(RenderContext* ctx, NameTree* tree);
}
