// The name-range tree: used names as disjoint ranges, leaves of a 2-3 tree.
// Structural changes first make sure the node reserves are full, so that once
// a change has begun it never fails half way.
#include "vevuror/name_tree.h"

#include <cstring>

#include "vevuror/display_list.h"
#include "vevuror/render_context.h"
#include "vevuror/texture_state.h"

namespace {

// Keeps the names in use as ranges and finds, reserves, binds and deletes them. A range either has
// no object array, which means its names are merely reserved, or has one slot per name. Branches
// hold the largest name below their first two children, so a change of a range's last name must be
// carried upwards while a change of its first name need not be. Changes that add nodes call
// ensureReserves first, then link or unlink ranges and merge neighbours where allowed. Lookups
// hand out counted references, which __glNameRelease gives back.
constexpr uint64_t kLastName = 0xFFFFFFFFu;
// Each merge copies an object array, so the limit bounds that work. Ranges without objects merge
// at any length.
constexpr GLuint kMergeSpan = 1024;  // longest range an object-carrying merge makes

// Reads the parent of a branch or a range without knowing which it is, so the parent pointer must
// remain the first member of both types.
NameTreeBranch*& parentOf(void* node) { return *static_cast<NameTreeBranch**>(node); }

// Follows the last child down to a range and reads the largest name there, without using the
// stored keys. It therefore gives the right answer while keys higher up are still out of date. A
// branch with a single child, which exists for a moment during removal, is handled too.
GLuint subtreeMax(void* node, int height) {
  while (height > 0) {
    auto* b = static_cast<NameTreeBranch*>(node);
    node = b->child[2] != nullptr ? b->child[2] : (b->child[1] != nullptr ? b->child[1] : b->child[0]);
    --height;
  }
  return static_cast<NameRange*>(node)->last;
}

// Children are packed from index 0 without gaps, so the last non-null one gives the count.
int childCount(const NameTreeBranch* b) {
  return b->child[2] != nullptr ? 3 : (b->child[1] != nullptr ? 2 : (b->child[0] != nullptr ? 1 : 0));
}

int childIndex(const NameTreeBranch* b, const void* node) {
  for (int i = 0; i < 3; ++i)
    if (b->child[i] == node) return i;
  return -1;
}

// b stands at `height` (its children at height - 1).
void recomputeKeys(NameTreeBranch* b, int height) {
  b->key0 = subtreeMax(b->child[0], height - 1);
  // With one child key1 repeats key0. Otherwise the keys are the largest names under children 0
  // and 1; the third child needs none.
  b->key1 = b->child[1] != nullptr ? subtreeMax(b->child[1], height - 1) : b->key0;
}

// Goes all the way to the root, since the last name of a subtree can be a key several levels up.
// The height grows with each step because subtreeMax must know how far down the ranges are.
void propagateKeys(NameTreeBranch* b, int height) {
  while (b != nullptr) {
    recomputeKeys(b, height);
    b = b->parent;
    ++height;
  }
}

// Must follow each change of last on a linked range; without it searches would take the wrong
// child. A range that is itself the root has no keys to update.
void rangeLastChanged(NameRange* r) {
  if (r->parent != nullptr) propagateKeys(r->parent, 1);
}

// Tries the heap first and uses the reserve only when that fails. After a successful
// ensureReserves the callers therefore use the result without a null test.
NameTreeBranch* newBranch(RenderContext* ctx, NameTree* tree) {
  auto* b = static_cast<NameTreeBranch*>(__glAlloc(ctx, sizeof(NameTreeBranch)));
  if (b == nullptr && tree->branchReserveCount > 0) {
    b = tree->branchReserve[--tree->branchReserveCount];
  }
  // Clears the children and the parent; addChild relies on the null children, and heap or reserve
  // memory comes with no such promise.
  if (b != nullptr) std::memset(b, 0, sizeof *b);
  return b;
}

// The range takes over the objects array, which must hold last - first + 1 slots, or be null for
// names that are only reserved.
NameRange* newRange(RenderContext* ctx, NameTree* tree, GLuint first, GLuint last, NameObject** objects) {
  auto* r = static_cast<NameRange*>(__glAlloc(ctx, sizeof(NameRange)));
  if (r == nullptr && tree->rangeReserveCount > 0) {
    r = tree->rangeReserve[--tree->rangeReserveCount];
  }
  if (r == nullptr) return nullptr;
  r->parent = nullptr;
  r->first = first;
  r->last = last;
  r->objects = objects;
  r->type = tree->type;
  return r;
}

NameObject** allocObjects(RenderContext* ctx, const NameTree* tree, uint32_t count) {
  auto** objects = static_cast<NameObject**>(__glCalloc(ctx, count, sizeof(NameObject*)));
  if (objects == nullptr) return nullptr;
  // Names in an object-carrying range that have no object of their own refer to the default
  // object, which is null for textures.
  for (uint32_t i = 0; i < count; ++i) objects[i] = tree->type->defaultObject;
  return objects;
}

// The slot is reset before the release call, so it no longer refers to the object while that is
// being released. The default object is shared and is not released.
void releaseSlot(RenderContext* ctx, const NameTree* tree, NameObject*& slot) {
  NameObject* object = slot;
  slot = tree->type->defaultObject;
  if (object != nullptr && object != tree->type->defaultObject) tree->type->release(ctx, object);
}

// Releases the objects as well as the memory. The range must be unlinked already, or its whole
// tree be on the way out.
void freeRange(RenderContext* ctx, NameTree* tree, NameRange* r) {
  if (r->objects != nullptr) {
    const uint32_t count = r->last - r->first + 1;
    for (uint32_t i = 0; i < count; ++i) releaseSlot(ctx, tree, r->objects[i]);
    __glFree(ctx, r->objects);
  }
  __glFree(ctx, r);
}

bool ensureReserves(RenderContext* ctx, NameTree* tree) {
  if (__glNameTreeRefillPools(ctx, tree)) return true;
  __glSetError(GL_OUT_OF_MEMORY);
  return false;
}

// Puts `node` (height - 1) among the children of b (height), splitting b when
// it already has three.
void addChild(RenderContext* ctx, NameTree* tree, NameTreeBranch* b, int height, void* node) {
  // Room for the three present children and the new one, collected in ascending order of their
  // largest names.
  void* kids[4];
  int n = 0;
  // Compared with subtreeMax of each child instead of the stored keys, which may be stale after a
  // split one level below.
  const GLuint key = subtreeMax(node, height - 1);
  bool placed = false;
  for (int i = 0; i < 3 && b->child[i] != nullptr; ++i) {
    if (!placed && key < subtreeMax(b->child[i], height - 1)) {
      kids[n++] = node;
      placed = true;
    }
    kids[n++] = b->child[i];
  }
  if (!placed) kids[n++] = node;
  if (n <= 3) {
    for (int i = 0; i < 3; ++i) b->child[i] = i < n ? kids[i] : nullptr;
    parentOf(node) = b;
    propagateKeys(b, height);
    return;
  }
  // Four children are shared out two and two: b keeps the lower pair and the new branch gets the
  // upper pair. With largest names 10, 20, 30 and 40, b ends at 20 and upper at 40.
  NameTreeBranch* upper = newBranch(ctx, tree);
  b->child[0] = kids[0];
  b->child[1] = kids[1];
  b->child[2] = nullptr;
  upper->child[0] = kids[2];
  upper->child[1] = kids[3];
  // Both pairs are reparented, because the new node may have landed in either half and the others
  // may have moved.
  for (int i = 0; i < 2; ++i) parentOf(b->child[i]) = b;
  for (int i = 0; i < 2; ++i) parentOf(upper->child[i]) = upper;
  recomputeKeys(b, height);
  recomputeKeys(upper, height);
  // The root itself was split. A new root above both halves is the one way the tree grows in
  // depth, so all ranges stay at the same height.
  if (b->parent == nullptr) {
    NameTreeBranch* root = newBranch(ctx, tree);
    root->child[0] = b;
    root->child[1] = upper;
    b->parent = root;
    upper->parent = root;
    recomputeKeys(root, height + 1);
    tree->root = root;
    tree->depth += 1;
    return;
  }
  // The upper half now needs a place in the parent, which may split in turn; each level can use up
  // one branch.
  addChild(ctx, tree, b->parent, height + 1, upper);
}

// Closes the gap by shifting later children down. The node must be a child of b, and its own
// parent pointer is left alone. Keys are the caller's to update.
void removeChild(NameTreeBranch* b, const void* node) {
  const int at = childIndex(b, node);
  for (int i = at; i < 2; ++i) b->child[i] = b->child[i + 1];
  b->child[2] = nullptr;
}

// Adds a range that overlaps none in the tree. One range alone is the root with depth 0; a second
// one creates the first branch; after that the range goes into the lowest branch that its last
// name leads to.
void linkRange(RenderContext* ctx, NameTree* tree, NameRange* r) {
  if (tree->root == nullptr) {
    tree->root = r;
    tree->depth = 0;
    r->parent = nullptr;
    return;
  }
  if (tree->depth == 0) {
    auto* only = static_cast<NameRange*>(tree->root);
    NameTreeBranch* root = newBranch(ctx, tree);
    const bool before = r->last < only->last;
    root->child[0] = before ? r : only;
    root->child[1] = before ? only : r;
    r->parent = root;
    only->parent = root;
    recomputeKeys(root, 1);
    tree->root = root;
    tree->depth = 1;
    return;
  }
  auto* b = static_cast<NameTreeBranch*>(tree->root);
  // Stops at height 1, the branch whose children are ranges. A name beyond both keys goes to the
  // last child present, so a new largest name also finds a place.
  for (int h = tree->depth; h > 1; --h) {
    void* next;
    if (b->key0 >= r->last) {
      next = b->child[0];
    } else if (b->key1 < r->last) {
      next = b->child[2] != nullptr ? b->child[2] : b->child[1];
    } else {
      next = b->child[1];
    }
    b = static_cast<NameTreeBranch*>(next);
  }
  addChild(ctx, tree, b, 1, r);
}

// Never allocates: a branch left with one child borrows from a three-child
// sibling or gives its child to a two-child one.
void unlinkRange(RenderContext* ctx, NameTree* tree, NameRange* r) {
  if (tree->root == r) {
    tree->root = nullptr;
    tree->depth = 0;
    return;
  }
  NameTreeBranch* p = r->parent;
  int height = 1;
  removeChild(p, r);
  r->parent = nullptr;
  for (;;) {
    if (childCount(p) >= 2) {
      propagateKeys(p, height);
      return;
    }
    void* only = p->child[0];
    NameTreeBranch* g = p->parent;
    if (g == nullptr) {
      // The root has one child left, so that child becomes the root and the tree loses a level. At
      // depth 1 the child is a range, which is why its parent is cleared through parentOf.
      tree->root = only;
      parentOf(only) = nullptr;
      tree->depth -= 1;
      __glFree(ctx, p);
      return;
    }
    const int at = childIndex(g, p);
    // Takes the left neighbour where there is one, otherwise the right one. Every branch below the
    // root has a sibling, as its parent has at least two children.
    auto* sibling = static_cast<NameTreeBranch*>(at > 0 ? g->child[at - 1] : g->child[1]);
    if (childCount(sibling) == 3) {
      if (at > 0) {
        // The left sibling's largest child comes before p's remaining child, so the latter moves
        // to index 1 first.
        p->child[1] = only;
        p->child[0] = sibling->child[2];
      } else {
        // From the right sibling the smallest child is borrowed, and it follows p's own.
        p->child[1] = sibling->child[0];
        removeChild(sibling, sibling->child[0]);
      }
      sibling->child[2] = nullptr;
      parentOf(p->child[0]) = p;
      parentOf(p->child[1]) = p;
      // The sibling gave up a child, so its keys are redone before those of p and its ancestors.
      recomputeKeys(sibling, height);
      propagateKeys(p, height);
      return;
    }
    removeChild(g, p);
    __glFree(ctx, p);
    // The sibling has two children and becomes full with this one, so addChild cannot split here
    // and needs no new branch.
    addChild(ctx, tree, sibling, height, only);
    // The parent has lost p and may now be short itself, so the same test is repeated one level
    // up.
    p = g;
    height += 1;
  }
}

// Both ranges must have objects or both must lack them. With objects the merged range may hold at
// most 1024 names: 1..1024 gives a difference of 1023 and passes, 1..1025 does not.
bool mergeAllowed(const NameRange* earlier, const NameRange* later) {
  if (earlier->objects == nullptr && later->objects == nullptr) return true;
  return earlier->objects != nullptr && later->objects != nullptr && later->last - earlier->first < kMergeSpan;
}

// The later neighbour n joins r.
bool absorbNext(RenderContext* ctx, NameTree* tree, NameRange* r, NameRange* n) {
  if (r->objects != nullptr) {
    const uint32_t own = r->last - r->first + 1;
    const uint32_t theirs = n->last - n->first + 1;
    auto** merged =
        static_cast<NameObject**>(ctx->imports.realloc(ctx, r->objects, (own + theirs) * sizeof(NameObject*)));
    // A failed realloc leaves the old array valid, so both ranges simply stay as they are.
    // Adjacent unmerged ranges are still a correct tree.
    if (merged == nullptr) return false;
    // The pointers move with their references, so no count changes, and the old array is freed
    // without releasing its objects.
    std::memcpy(merged + own, n->objects, theirs * sizeof(NameObject*));
    __glFree(ctx, n->objects);
    r->objects = merged;
    n->objects = nullptr;
  }
  // n has to leave the tree before r takes over its last name; otherwise two linked ranges would
  // have the same largest name.
  unlinkRange(ctx, tree, n);
  r->last = n->last;
  rangeLastChanged(r);
  __glFree(ctx, n);
  return true;
}

// The earlier neighbour p joins r.
bool absorbPrev(RenderContext* ctx, NameTree* tree, NameRange* p, NameRange* r) {
  if (r->objects != nullptr) {
    const uint32_t theirs = p->last - p->first + 1;
    const uint32_t own = r->last - r->first + 1;
    // The earlier range's array is the one that grows, since its slots come first in the result;
    // those of r are appended.
    auto** merged =
        static_cast<NameObject**>(ctx->imports.realloc(ctx, p->objects, (own + theirs) * sizeof(NameObject*)));
    if (merged == nullptr) return false;
    std::memcpy(merged + theirs, r->objects, own * sizeof(NameObject*));
    __glFree(ctx, r->objects);
    r->objects = merged;
    p->objects = nullptr;
  }
  unlinkRange(ctx, tree, p);
  // Only the first name changes, and the keys hold last names, so nothing has to be carried
  // upwards.
  r->first = p->first;
  __glFree(ctx, p);
  return true;
}

void mergeNeighbors(RenderContext* ctx, NameTree* tree, NameRange* r) {
  NameRange* n = __glNameTreeNextRange(tree, r);
  // The sum is 64-bit so that a range ending at 0xFFFFFFFF does not wrap and appear to touch name
  // 0. The result of the merge is ignored because it is optional.
  if (n != nullptr && uint64_t{r->last} + 1 == n->first && mergeAllowed(r, n)) absorbNext(ctx, tree, r, n);
  NameRange* p = __glNameTreePrevRange(tree, r);
  if (p != nullptr && uint64_t{p->last} + 1 == r->first && mergeAllowed(p, r)) absorbPrev(ctx, tree, p, r);
}

// Frees the children before the branch that holds their pointers. No rebalancing is done, so this
// suits only the removal of the whole tree.
void freeNodes(RenderContext* ctx, NameTree* tree, void* node, int height) {
  if (height == 0) {
    freeRange(ctx, tree, static_cast<NameRange*>(node));
    return;
  }
  auto* b = static_cast<NameTreeBranch*>(node);
  for (int i = 2; i >= 0; --i)
    if (b->child[i] != nullptr) freeNodes(ctx, tree, b->child[i], height - 1);
  __glFree(ctx, b);
}

// Element decoders of glCallLists-style name arrays, by type - GL_BYTE; false
// when the element names no list at all.
using NameDecoder = bool (*)(const uint8_t* e, GLsizei i, GLuint base, GLuint* name);

// Elements are sign-extended and added to the base modulo 2^32: a GLbyte of -1 with base 10 gives
// name 9. memcpy allows the client's array to be unaligned.
template <typename T>
bool decodeInteger(const uint8_t* e, GLsizei i, GLuint base, GLuint* name) {
  T v;
  std::memcpy(&v, e + sizeof(T) * i, sizeof(T));
  *name = base + static_cast<GLuint>(static_cast<int32_t>(v));
  return true;
}

// The first byte is the most significant, whatever the machine's byte order: the bytes 1 and 2
// give 258, to which the base is added.
template <int Bytes>
bool decodeBigEndian(const uint8_t* e, GLsizei i, GLuint base, GLuint* name) {
  const uint8_t* b = e + Bytes * i;
  GLuint v = 0;
  for (int k = 0; k < Bytes; ++k) v = v << 8 | b[k];
  *name = base + v;
  return true;
}

bool decodeFloat(const uint8_t* e, GLsizei i, GLuint base, GLuint* name) {
  float v;
  std::memcpy(&v, e + 4 * i, 4);
  // The addition is done in float and the result cut off towards zero, so 2.7 with base 10 gives
  // name 12.
  const float sum = v + static_cast<float>(base);
  // A sum below 0, beyond the 32-bit names or not a number names no list.
  if (!(sum >= 0.0f && sum < 4294967296.0f)) return false;
  *name = static_cast<GLuint>(sum);
  return true;
}

// The order must follow the enumerants from GL_BYTE to GL_4_BYTES, because type - GL_BYTE is the
// index.
constexpr NameDecoder kDecoders[10] = {
    decodeInteger<int8_t>,   decodeInteger<uint8_t>,  decodeInteger<int16_t>, decodeInteger<uint16_t>,
    decodeInteger<int32_t>,  decodeInteger<uint32_t>, decodeFloat,            decodeBigEndian<2>,
    decodeBigEndian<3>,      decodeBigEndian<4>,
};

}  // namespace

extern "C" {

// Indexed by the nameType given to __glNameTreeNew. An entry holds the default object and the
// procedure that releases a slot's object.
const NameSpaceType __glNameSpaceTypes[2] = {
    {0, &__glEmptyList.head, __glDlistRelease},
    // Texture objects: no default object.
    {1, nullptr, __glReleaseTextureObject},
};

NameTree* __glNameTreeNew(RenderContext* ctx, int32_t nameType) {
  auto* tree = static_cast<NameTree*>(__glAlloc(ctx, sizeof(NameTree)));
  if (tree == nullptr) {
    __glSetError(GL_OUT_OF_MEMORY);
    return nullptr;
  }
  std::memset(tree, 0, sizeof *tree);
  tree->refcount = 1;
  tree->type = &__glNameSpaceTypes[nameType];
  // A failure here is tolerated: the tree is usable, and ensureReserves tries again before the
  // first change that needs nodes.
  __glNameTreeRefillPools(ctx, tree);
  return tree;
}

// Tops both reserves up to their full size. When memory runs out, nodes already gained are kept
// and counted, so a later call continues from there.
bool __glNameTreeRefillPools(RenderContext* ctx, NameTree* tree) {
  while (tree->branchReserveCount < kNameTreeBranchReserve) {
    auto* b = static_cast<NameTreeBranch*>(__glAlloc(ctx, sizeof(NameTreeBranch)));
    if (b == nullptr) return false;
    tree->branchReserve[tree->branchReserveCount++] = b;
  }
  while (tree->rangeReserveCount < kNameTreeRangeReserve) {
    auto* r = static_cast<NameRange*>(__glAlloc(ctx, sizeof(NameRange)));
    if (r == nullptr) return false;
    tree->rangeReserve[tree->rangeReserveCount++] = r;
  }
  return true;
}

// Frees everything at once without looking at refcount, so the caller must know that no one else
// uses the tree.
void __glNameTreeFree(RenderContext* ctx, NameTree* tree) {
  for (int i = 0; i < tree->branchReserveCount; ++i) __glFree(ctx, tree->branchReserve[i]);
  for (int i = 0; i < tree->rangeReserveCount; ++i) __glFree(ctx, tree->rangeReserve[i]);
  if (tree->root != nullptr) freeNodes(ctx, tree, tree->root, tree->depth);
  __glFree(ctx, tree);
}

// With exact set, the result is the range that contains the name. Without it, a name in a gap
// gives the next range above, which __glNameTreeDeleteRange uses as its starting point. Null means
// that no range fits.
NameRange* __glNameTreeFindRange(NameTree* tree, GLuint name, bool exact) {
  void* node = tree->root;
  if (node == nullptr) return nullptr;
  for (int h = tree->depth; h > 0; --h) {
    auto* b = static_cast<NameTreeBranch*>(node);
    // The two comparisons add up to the child index. With keys 10 and 20, name 15 gives child 1
    // and name 25 gives child 2, which is null in a two-child branch: no range reaches that far.
    node = b->child[(b->key0 < name) + (b->key1 < name)];
    if (node == nullptr) return nullptr;
  }
  auto* r = static_cast<NameRange*>(node);
  if (r->last < name || (exact && name < r->first)) return nullptr;
  return r;
}

NameRange* __glNameTreeFirstRange(NameTree* tree) {
  void* node = tree->root;
  if (node == nullptr) return nullptr;
  for (int h = tree->depth; h > 0; --h) node = static_cast<NameTreeBranch*>(node)->child[0];
  return static_cast<NameRange*>(node);
}

// Climbs until there is a child to the right, counting levels, then goes down the same number of
// levels along first children. The range must still be linked.
NameRange* __glNameTreeNextRange(NameTree*, NameRange* range) {
  void* node = range;
  int height = 0;
  for (NameTreeBranch* p = parentOf(node); p != nullptr; p = parentOf(node)) {
    const int at = childIndex(p, node);
    if (at < 2 && p->child[at + 1] != nullptr) {
      node = p->child[at + 1];
      for (; height > 0; --height) node = static_cast<NameTreeBranch*>(node)->child[0];
      return static_cast<NameRange*>(node);
    }
    node = p;
    ++height;
  }
  return nullptr;
}

NameRange* __glNameTreePrevRange(NameTree*, NameRange* range) {
  void* node = range;
  int height = 0;
  for (NameTreeBranch* p = parentOf(node); p != nullptr; p = parentOf(node)) {
    const int at = childIndex(p, node);
    if (at > 0) {
      node = p->child[at - 1];
      for (; height > 0; --height) {
        auto* b = static_cast<NameTreeBranch*>(node);
        // The last child present, since a branch may have two or three.
        node = b->child[childCount(b) - 1];
      }
      return static_cast<NameRange*>(node);
    }
    node = p;
    ++height;
  }
  return nullptr;
}

// Marks a name as used and, with an object, binds it. A null object on a used name resets its slot
// to the default if there is one. The tree takes over the object's first reference by setting
// refcount to 1.
bool __glNameTreeInsert(RenderContext* ctx, NameTree* tree, GLuint name, NameObject* object) {
  NameRange* r = __glNameTreeFindRange(tree, name, true);
  if (r != nullptr && r->objects != nullptr) {
    NameObject*& slot = r->objects[name - r->first];
    releaseSlot(ctx, tree, slot);
    if (object != nullptr) {
      slot = object;
      object->refcount = 1;
    }
    return true;
  }
  if (r != nullptr && object == nullptr) return true;
  // From here on nodes are needed; the reserves make sure that newRange and newBranch cannot fail
  // once the tree is being changed.
  if (!ensureReserves(ctx, tree)) return false;

  if (r == nullptr) {
    NameObject** objects = nullptr;
    if (object != nullptr) {
      objects = allocObjects(ctx, tree, 1);
      if (objects == nullptr) {
        __glSetError(GL_OUT_OF_MEMORY);
        return false;
      }
      objects[0] = object;
      object->refcount = 1;
    }
    NameRange* fresh = newRange(ctx, tree, name, name, objects);
    linkRange(ctx, tree, fresh);
    mergeNeighbors(ctx, tree, fresh);
    return true;
  }

  // A window of 16 names around the name gets the object array.
  const GLuint first = r->first;
  const GLuint last = r->last;
  // Starts 8 names below, or at the range's start. The test on name < 8 keeps the subtraction from
  // wrapping.
  GLuint b = (name < 8 || name - 8 < first) ? first : name - 8;
  GLuint e = (uint64_t{b} + 15 > kLastName || b + 15 > last) ? last : b + 15;
  // A remainder of fewer than 16 names is taken into the window instead of becoming a tiny range.
  // In 1..1000, name 20 first gives 12..27 and then 1..27, while name 100 gives 92..107 and leaves
  // 1..91 and 108..1000.
  if (b - first < 16) b = first;
  if (last - e < 16) e = last;

  // The array comes first, so that its failure leaves the tree as it was.
  NameObject** objects = allocObjects(ctx, tree, e - b + 1);
  if (objects == nullptr) {
    __glSetError(GL_OUT_OF_MEMORY);
    return false;
  }
  objects[name - b] = object;
  object->refcount = 1;
  if (b == first && e == last) {
    r->objects = objects;
    mergeNeighbors(ctx, tree, r);
    return true;
  }
  if (b > first && e < last) {
    NameRange* upper = newRange(ctx, tree, e + 1, last, nullptr);
    // r must shrink before upper is linked, because both would otherwise end at the same last name
    // and have no defined order.
    r->last = b - 1;
    rangeLastChanged(r);
    linkRange(ctx, tree, upper);
  } else if (b > first) {
    r->last = b - 1;
    rangeLastChanged(r);
  } else {
    r->first = e + 1;
  }
  NameRange* window = newRange(ctx, tree, b, e, objects);
  linkRange(ctx, tree, window);
  // Neighbours cut from the same reserved range have no objects and stay apart; an adjacent range
  // with objects may join the window.
  mergeNeighbors(ctx, tree, window);
  return true;
}

// Reserves count consecutive unused names and returns the first, or 0 if none could be reserved.
// It tries the space below the first range, then the gaps in ascending order, then the space after
// the last range. A neighbour without objects is stretched where possible, which saves a node.
GLuint __glNameTreeAllocRange(RenderContext* ctx, NameTree* tree, GLsizei count) {
  if (count < 1) return 0;
  const GLuint n = static_cast<GLuint>(count);
  if (!ensureReserves(ctx, tree)) return 0;
  if (tree->root == nullptr) {
    linkRange(ctx, tree, newRange(ctx, tree, 1, n, nullptr));
    return 1;
  }
  NameRange* f = __glNameTreeFirstRange(tree);
  // Name 0 is not given out, so there are f->first - 1 names below: with f->first = 5, up to 4
  // fit.
  if (n < f->first) {
    if (f->objects == nullptr) {
      f->first -= n;
      return f->first;
    }
    linkRange(ctx, tree, newRange(ctx, tree, 1, n, nullptr));
    return 1;
  }
  NameRange* p = f;
  for (NameRange* q = __glNameTreeNextRange(tree, p); q != nullptr; p = q, q = __glNameTreeNextRange(tree, p)) {
    const GLuint gap = q->first - p->last - 1;
    if (gap < n) continue;
    const GLuint start = p->last + 1;
    if (p->objects == nullptr) {
      p->last += n;
      rangeLastChanged(p);
      // The gap was filled exactly, so the two ranges now touch. Neither has objects, so this
      // merge needs no memory.
      if (p->last + 1 == q->first && q->objects == nullptr) absorbNext(ctx, tree, p, q);
      return start;
    }
    if (q->objects == nullptr) {
      // The names are taken from the top of the gap here, so the result is the new first name of q
      // and not start.
      q->first -= n;
      return q->first;
    }
    linkRange(ctx, tree, newRange(ctx, tree, start, start + n - 1, nullptr));
    return start;
  }
  // Too few names are left above the last range. The 64-bit sum keeps the test from wrapping.
  if (uint64_t{p->last} + n > kLastName) return 0;
  const GLuint start = p->last + 1;
  if (p->objects == nullptr) {
    p->last += n;
    rangeLastChanged(p);
  } else {
    linkRange(ctx, tree, newRange(ctx, tree, start, start + n - 1, nullptr));
  }
  return start;
}

// On failure, or for n below 1, the array is left untouched.
void __glNameTreeGenNames(RenderContext* ctx, NameTree* tree, GLsizei n, GLuint* names) {
  if (names == nullptr) return;
  const GLuint first = __glNameTreeAllocRange(ctx, tree, n);
  if (first == 0) return;
  for (GLsizei i = 0; i < n; ++i) names[i] = first + static_cast<GLuint>(i);
}

void __glNameTreeDeleteRange(RenderContext* ctx, NameTree* tree, GLuint first, GLsizei count) {
  if (count < 1) return;
  // The range ends at the last name at most; it never wraps to the low names.
  const uint64_t end = uint64_t{first} + static_cast<uint32_t>(count) - 1;
  const GLuint last = end > kLastName ? static_cast<GLuint>(kLastName) : static_cast<GLuint>(end);
  NameRange* r = __glNameTreeFindRange(tree, first, false);
  while (r != nullptr && r->first <= last) {
    const GLuint i = first > r->first ? first : r->first;
    const GLuint e = last < r->last ? last : r->last;
    // The deleted names lie strictly inside this range, so it splits and no other range is
    // affected. Deleting 15..17 from 10..20 leaves 10..14 and 18..20.
    if (i > r->first && e < r->last) {
      // A split needs nodes: have them all before anything is released.
      if (!ensureReserves(ctx, tree)) return;
      NameObject** upperObjects = nullptr;
      if (r->objects != nullptr) {
        const uint32_t upperCount = r->last - e;
        upperObjects = static_cast<NameObject**>(__glCalloc(ctx, upperCount, sizeof(NameObject*)));
        if (upperObjects == nullptr) {
          __glSetError(GL_OUT_OF_MEMORY);
          return;
        }
        // The upper part's pointers change owner together with their references; only the deleted
        // slots are released below.
        std::memcpy(upperObjects, r->objects + (e + 1 - r->first), upperCount * sizeof(NameObject*));
        for (GLuint k = i; k <= e; ++k) releaseSlot(ctx, tree, r->objects[k - r->first]);
        void* smaller = ctx->imports.realloc(ctx, r->objects, (i - r->first) * sizeof(NameObject*));
        // A failed shrink leaves the larger block in place, which still holds the slots that are
        // kept.
        if (smaller != nullptr) r->objects = static_cast<NameObject**>(smaller);
      }
      NameRange* upper = newRange(ctx, tree, e + 1, r->last, upperObjects);
      r->last = i - 1;
      rangeLastChanged(r);
      linkRange(ctx, tree, upper);
      return;
    }
    if (r->objects != nullptr) {
      // The counter is 64-bit because e can be 0xFFFFFFFF, where a 32-bit k <= e would never
      // become false.
      for (uint64_t k = i; k <= e; ++k) releaseSlot(ctx, tree, r->objects[k - r->first]);
    }
    // Fetched before r is unlinked and freed. Unlinking rearranges branches but leaves the other
    // ranges where they are, so next stays valid.
    NameRange* next = __glNameTreeNextRange(tree, r);
    if (i == r->first && e == r->last) {
      unlinkRange(ctx, tree, r);
      freeRange(ctx, tree, r);
    } else if (i == r->first) {
      if (r->objects != nullptr) {
        const uint32_t keep = r->last - e;
        // The kept slots move to the front, as slot 0 must belong to the new first name. Source
        // and destination can overlap, hence memmove.
        std::memmove(r->objects, r->objects + (e + 1 - r->first), keep * sizeof(NameObject*));
        void* smaller = ctx->imports.realloc(ctx, r->objects, keep * sizeof(NameObject*));
        if (smaller != nullptr) r->objects = static_cast<NameObject**>(smaller);
      }
      r->first = e + 1;
    } else {
      if (r->objects != nullptr) {
        void* smaller = ctx->imports.realloc(ctx, r->objects, (i - r->first) * sizeof(NameObject*));
        if (smaller != nullptr) r->objects = static_cast<NameObject**>(smaller);
      }
      r->last = i - 1;
      rangeLastChanged(r);
    }
    r = next;
  }
}

bool __glNameTreeContains(RenderContext*, NameTree* tree, GLuint name) {
  return __glNameTreeFindRange(tree, name, true) != nullptr;
}

// Null for an unused name, a name that is only reserved, or an empty slot. Otherwise the caller
// holds a reference that it must give back through __glNameRelease.
NameObject* __glNameTreeLookupRef(RenderContext*, NameTree* tree, GLuint name) {
  NameRange* r = __glNameTreeFindRange(tree, name, true);
  if (r == nullptr || r->objects == nullptr) return nullptr;
  NameObject* object = r->objects[name - r->first];
  if (object == nullptr) return nullptr;
  object->refcount += 1;
  return object;
}

// Resolves a whole array of names. An element without an object gets the default object, counted
// like the others, or null if the type has none. With an invalid type nothing is written to out.
void __glNameTreeLookupList(RenderContext*, NameTree* tree, GLsizei n, GLenum type, GLuint base,
                            const void* elements, NameObject** out) {
  if (type < GL_BYTE || type > GL_4_BYTES) return;
  const auto* e = static_cast<const uint8_t*>(elements);
  const NameDecoder decode = kDecoders[type - GL_BYTE];
  NameObject* const fallback = tree->type->defaultObject;
  NameRange* last = nullptr;
  for (GLsizei i = 0; i < n; ++i) {
    GLuint name = 0;
    NameObject* object = fallback;
    if (decode(e, i, base, &name)) {
      // Names in one call tend to be close together, so the last range found is tried before a new
      // search. A failed search keeps the earlier range.
      if (last == nullptr || name < last->first || name > last->last) {
        NameRange* found = __glNameTreeFindRange(tree, name, true);
        if (found != nullptr) last = found;
        if (found != nullptr && found->objects != nullptr) object = found->objects[name - found->first];
      } else if (last->objects != nullptr) {
        object = last->objects[name - last->first];
      }
    }
    if (object != nullptr) object->refcount += 1;
    out[i] = object;
  }
}

void __glNameRelease(RenderContext* ctx, NameObject* object) {
  // The object's own freeProc runs when the last reference goes, so the caller must not touch the
  // object after this call.
  if (--object->refcount == 0) object->freeProc(ctx, object);
}

// The counterpart of __glNameTreeLookupList: gives back one reference per entry and skips the null
// ones.
void __glNameReleaseList(RenderContext* ctx, GLsizei n, NameObject** objects) {
  for (GLsizei i = 0; i < n; ++i)
    if (objects[i] != nullptr) __glNameRelease(ctx, objects[i]);
}
}
