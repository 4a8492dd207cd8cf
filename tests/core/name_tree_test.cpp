// The name-range tree: reservation, binding windows and merges, deletion,
// lookups, allocation failures and a long random run against a plain model.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <vector>

#include "tests/support/memory_drawable.h"
#include "vevuror/display_list.h"

namespace {

using fixture::CountingHeap;
using fixture::MemoryDrawable;
using fixture::TestContext;

// A copy of one range that outlives changes to the tree, so two states can be compared by value.
// Both bounds belong to the range; array tells whether it holds an object array or is only
// reserved.
struct RangeDump {
  GLuint first, last;
  bool array;
  bool operator==(const RangeDump&) const = default;
};

// Lists the ranges in the order in which the tree links them. Only bounds and array presence are
// copied, so two equal dumps say nothing about which objects are bound.
std::vector<RangeDump> dump(NameTree* tree) {
  std::vector<RangeDump> out;
  for (NameRange* r = __glNameTreeFirstRange(tree); r != nullptr; r = __glNameTreeNextRange(tree, r))
    out.push_back({r->first, r->last, r->objects != nullptr});
  return out;
}

// Lets a failed comparison print readable ranges: a reserved range shows as [1,91] and one with an
// object array as [92,107,a].
std::ostream& operator<<(std::ostream& os, const RangeDump& r) {
  return os << "[" << r.first << "," << r.last << (r.array ? ",a]" : "]");
}

// Checks the 2-3 shape, the keys and the parent links; returns the height.
int checkNode(void* node, NameTreeBranch* parent, int height, GLuint* maxOut) {
  // Nodes carry no type here: the height left to descend decides the cast. At 0 the node is a
  // range, above that a branch, so a wrong tree depth would make this read the wrong type.
  if (height == 0) {
    auto* r = static_cast<NameRange*>(node);
    EXPECT_EQ(r->parent, parent);
    EXPECT_LE(r->first, r->last);
    *maxOut = r->last;
    return 0;
  }
  auto* b = static_cast<NameTreeBranch*>(node);
  EXPECT_EQ(b->parent, parent);
  EXPECT_NE(b->child[0], nullptr);
  EXPECT_NE(b->child[1], nullptr);
  // A branch has two or three children. key0 and key1 must be the largest names below the first
  // two; the third has no key, and the largest name of the last child goes up through maxOut for
  // the parent's own key check.
  GLuint maxes[3] = {};
  for (int i = 0; i < 3 && b->child[i] != nullptr; ++i) checkNode(b->child[i], b, height - 1, &maxes[i]);
  EXPECT_EQ(b->key0, maxes[0]);
  EXPECT_EQ(b->key1, maxes[1]);
  *maxOut = b->child[2] != nullptr ? maxes[2] : maxes[1];
  return height;
}

// Checks the branches from the root down and then walks the ranges, which must rise without
// overlapping. Neighbours may touch, as [1,91] and [92,107] do, so only first greater than the
// previous last is asked for.
void checkShape(NameTree* tree) {
  if (tree->root == nullptr) return;
  GLuint max = 0;
  checkNode(tree->root, nullptr, tree->depth, &max);
  GLuint previous = 0;
  bool firstRange = true;
  for (NameRange* r = __glNameTreeFirstRange(tree); r != nullptr; r = __glNameTreeNextRange(tree, r)) {
    if (!firstRange) {
      EXPECT_GT(r->first, previous);
    }
    previous = r->last;
    firstRange = false;
  }
}

// Counts its releases instead of freeing memory. The head must stay the first member, because
// freeObject casts the NameObject pointer back to the whole object. The count starts at 0, so the
// tree's reference is the first one.
struct CountedObject {
  NameObject head{0, freeObject};
  int* freed;
  static void freeObject(RenderContext*, NameObject* o) { *reinterpret_cast<CountedObject*>(o)->freed += 1; }
};

// Gives each test a current context and an empty tree. The drawable is declared before the context
// that is built on it, so it is also destroyed after it.
class NameTreeTest : public ::testing::Test {
 protected:
  NameTreeTest() : drawable_(fixture::rgbaModes(32), 8, 8), context_(drawable_) {}
  void SetUp() override {
    ASSERT_TRUE(context_.makeCurrent());
    tree_ = __glNameTreeNew(ctx(), 1);
    ASSERT_NE(tree_, nullptr);
  }
  void TearDown() override {
    // The tree is freed while the context is still current, since freeing may release bound
    // objects through that context.
    __glNameTreeFree(ctx(), tree_);
    context_.release();
  }
  RenderContext* ctx() { return context_.get(); }
  // The fixture owns the objects, so one that the tree has released can still be inspected. They
  // are held by pointer, so their addresses stay the same when the vector grows.
  CountedObject* object() {
    objects_.push_back(std::make_unique<CountedObject>());
    objects_.back()->freed = &freed_;
    return objects_.back().get();
  }
  // Reads the error and clears it, so the next check sees only what happened after this one.
  GLenum error() {
    GLenum e = ctx()->error;
    ctx()->error = GL_NO_ERROR;
    return e;
  }

  MemoryDrawable drawable_;
  TestContext context_;
  NameTree* tree_ = nullptr;
  std::vector<std::unique_ptr<CountedObject>> objects_;
  int freed_ = 0;
};

// Five names give 1 to 5 and three more give 6 to 8, which extend the same range instead of
// starting a second one. Once all eight are deleted, numbering starts at 1 again.
TEST_F(NameTreeTest, ReservationsGrowTheRangeAndReuseFreedNames) {
  EXPECT_EQ(__glNameTreeAllocRange(ctx(), tree_, 5), 1u);
  EXPECT_EQ(__glNameTreeAllocRange(ctx(), tree_, 3), 6u);
  EXPECT_EQ(dump(tree_), (std::vector<RangeDump>{{1, 8, false}}));
  __glNameTreeDeleteRange(ctx(), tree_, 1, 8);
  EXPECT_EQ(__glNameTreeAllocRange(ctx(), tree_, 2), 1u);
}

TEST_F(NameTreeTest, DeletedNamesAreReservedAgainFromTheLowestGap) {
  EXPECT_EQ(__glNameTreeAllocRange(ctx(), tree_, 3), 1u);
  EXPECT_EQ(__glNameTreeAllocRange(ctx(), tree_, 2), 4u);
  __glNameTreeDeleteRange(ctx(), tree_, 1, 3);
  // Only [4,5] is left and 1 to 3 are free. The two names are taken from the top of that gap, 2
  // and 3, so they join the range above and leave [2,5].
  EXPECT_EQ(__glNameTreeAllocRange(ctx(), tree_, 2), 2u);
  EXPECT_EQ(dump(tree_), (std::vector<RangeDump>{{2, 5, false}}));
}

// One reservation, the names bound in it and the ranges that must result. The reservation starts
// at 1, so last is also the number of names to reserve.
struct WindowCase {
  GLuint first, last;
  std::vector<GLuint> binds;
  std::vector<RangeDump> expected;
};

class NameTreeWindow : public NameTreeTest, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(NameTreeWindow, BindingCarvesASixteenNameWindow) {
  const WindowCase& c = GetParam();
  ASSERT_EQ(__glNameTreeAllocRange(ctx(), tree_, static_cast<GLsizei>(c.last)), 1u);
  for (GLuint name : c.binds) ASSERT_TRUE(__glNameTreeInsert(ctx(), tree_, name, &object()->head));
  EXPECT_EQ(dump(tree_), c.expected);
  for (GLuint name : c.binds) {
    NameObject* o = __glNameTreeLookupRef(ctx(), tree_, name);
    ASSERT_NE(o, nullptr);
    // The tree holds one reference and the lookup added the other. The release below drops the
    // lookup's, leaving the tree as the only holder.
    EXPECT_EQ(o->refcount, 2);
    __glNameRelease(ctx(), o);
  }
  checkShape(tree_);
}

// Binding 100 gives an array over 92 to 107, eight names below it and seven above. For 5 the
// window starts at 1 and still spans sixteen names; for 995 it is cut at 1000. With only 120 names
// the thirteen left above 107 join the window, and binding 1 and 20 in forty names ends in one
// array.
INSTANTIATE_TEST_SUITE_P(
    Cases, NameTreeWindow,
    ::testing::Values(WindowCase{1, 1000, {100}, {{1, 91, false}, {92, 107, true}, {108, 1000, false}}},
                      WindowCase{1, 1000, {5}, {{1, 16, true}, {17, 1000, false}}},
                      WindowCase{1, 1000, {995}, {{1, 986, false}, {987, 1000, true}}},
                      WindowCase{1, 120, {100}, {{1, 91, false}, {92, 120, true}}},
                      WindowCase{1, 40, {1, 20}, {{1, 40, true}}}));

TEST_F(NameTreeTest, DeletionSplitsShrinksAndRemoves) {
  __glNameTreeAllocRange(ctx(), tree_, 10);
  // Names 3 and 4 lie inside the range, so it splits in two.
  __glNameTreeDeleteRange(ctx(), tree_, 3, 2);
  EXPECT_EQ(dump(tree_), (std::vector<RangeDump>{{1, 2, false}, {5, 10, false}}));
  // Nothing between 20 and 24 is in use, so this must change nothing. The next deletion spans the
  // gap at 3 and 4 and still removes both ranges.
  __glNameTreeDeleteRange(ctx(), tree_, 20, 5);
  EXPECT_EQ(dump(tree_).size(), 2u);
  __glNameTreeDeleteRange(ctx(), tree_, 1, 10);
  EXPECT_TRUE(dump(tree_).empty());
}

TEST_F(NameTreeTest, DeletionNearTheLastNameDoesNotWrap) {
  // Binding null puts a name in use without an object, and the name need not have been reserved
  // before.
  ASSERT_TRUE(__glNameTreeInsert(ctx(), tree_, 5, nullptr));
  ASSERT_TRUE(__glNameTreeInsert(ctx(), tree_, 0xFFFFFFF0u, nullptr));
  ASSERT_TRUE(__glNameTreeInsert(ctx(), tree_, 0xFFFFFFFFu, nullptr));
  // In 32 bits the start plus 100 would wrap round to 84. The deletion has to end at the last name
  // instead: it removes both high names and leaves 5 alone.
  __glNameTreeDeleteRange(ctx(), tree_, 0xFFFFFFF0u, 100);
  EXPECT_EQ(dump(tree_), (std::vector<RangeDump>{{5, 5, false}}));
}

TEST_F(NameTreeTest, ReservationPastTheLastNameFailsWithoutError) {
  ASSERT_TRUE(__glNameTreeInsert(ctx(), tree_, 0xFFFFFFFEu, nullptr));
  // Names below the first range take the request first.
  EXPECT_EQ(__glNameTreeAllocRange(ctx(), tree_, 0x7FFFFFFF), 0xFFFFFFFEu - 0x7FFFFFFFu);
  // The first request took 0x7FFFFFFF to 0xFFFFFFFD, just below the bound name. That leaves 1 to
  // 0x7FFFFFFE, one name too few, and a single name at the top, so the result is 0 and no error is
  // raised.
  EXPECT_EQ(__glNameTreeAllocRange(ctx(), tree_, 0x7FFFFFFF), 0u);
  EXPECT_EQ(error(), GL_NO_ERROR);
}

// The tree holds the only reference to each object. Replacing the first one therefore frees it at
// once, and deleting the name frees the second.
TEST_F(NameTreeTest, RebindingReleasesThePreviousObject) {
  CountedObject* a = object();
  ASSERT_TRUE(__glNameTreeInsert(ctx(), tree_, 7, &a->head));
  ASSERT_TRUE(__glNameTreeInsert(ctx(), tree_, 7, &object()->head));
  EXPECT_EQ(freed_, 1);
  __glNameTreeDeleteRange(ctx(), tree_, 1, 100);
  EXPECT_EQ(freed_, 2);
}

TEST(NameTreeLookupList, DecodesEveryTypeAndRefusesBadFloats) {
  MemoryDrawable drawable(fixture::rgbaModes(32), 8, 8);
  TestContext context(drawable);
  ASSERT_TRUE(context.makeCurrent());
  NameTree* tree = __glNameTreeNew(context.get(), 0);
  NameObject* bound[300];
  DisplayList* lists[300];
  // Name 0 is not bound, so index 0 of both arrays is left unset and must not be read.
  for (GLuint name = 1; name < 300; ++name) {
    lists[name] = __glDlistNewList(context.get(), 0, 0);
    bound[name] = &lists[name]->head;
    ASSERT_TRUE(__glNameTreeInsert(context.get(), tree, name, bound[name]));
  }
  NameObject* out[4];
  // Looks up n names and drops the references again: only identities matter.
  const auto lookup = [&](GLsizei n, GLenum type, GLuint base, const void* data) {
    __glNameTreeLookupList(context.get(), tree, n, type, base, data, out);
    __glNameReleaseList(context.get(), n, out);
  };
  // The first byte is the high one: 1 * 256 + 2 = 258.
  const uint8_t twoBytes[] = {0x01, 0x02};
  lookup(1, GL_2_BYTES, 0, twoBytes);
  EXPECT_EQ(out[0], bound[258]);
  // 2.7 is cut to 2 and base 1 makes it name 3. The negative value, the NaN and the one too large
  // for a name must each give the empty list.
  const float floats[] = {2.7f, -5.0f, __builtin_nanf(""), 1e20f};
  lookup(1, GL_FLOAT, 1, floats);
  EXPECT_EQ(out[0], bound[3]);
  lookup(4, GL_FLOAT, 0, floats);
  for (int i = 1; i < 4; ++i) EXPECT_EQ(out[i], &__glEmptyList.head) << i;
  // The byte is read as signed and added to the base: 10 - 1 = 9.
  const int8_t bytes[] = {-1};
  lookup(1, GL_BYTE, 10, bytes);
  EXPECT_EQ(out[0], bound[9]);
  // Three bytes, high one first: 0 * 65536 + 1 * 256 + 43 = 299, the last bound name.
  const uint8_t three[] = {0, 1, 0x2B};
  lookup(1, GL_3_BYTES, 0, three);
  EXPECT_EQ(out[0], bound[299]);
  const int32_t unused = 5000;
  // An unused name gives the shared empty list. Its count must be the same after the lookup and
  // release, or repeated lookups would make it drift.
  const int emptyBefore = __glEmptyList.head.refcount;
  lookup(1, GL_INT, 0, &unused);
  EXPECT_EQ(out[0], &__glEmptyList.head);
  EXPECT_EQ(__glEmptyList.head.refcount, emptyBefore);
  // Unlike the list lookup, the single lookup reports an unused name as null.
  EXPECT_EQ(__glNameTreeLookupRef(context.get(), tree, 5000), nullptr);
  __glNameTreeFree(context.get(), tree);
  context.release();
}

// Every allocation of a sequence of changes is failed in turn: each change
// either completes or raises GL_OUT_OF_MEMORY and leaves the tree as it was.
TEST_F(NameTreeTest, AFailedAllocationCompletesTheChangeOrChangesNothing) {
  CountedObject* keep[8];
  for (auto*& o : keep) o = object();
  // Runs one step of a fixed sequence and tells whether it succeeded. Deletions return nothing and
  // report true, so their failure can be seen only in the context's error.
  const auto run = [&](NameTree* tree, int step) -> bool {
    switch (step) {
      case 0: return __glNameTreeAllocRange(ctx(), tree, 5) != 0;
      case 1: return __glNameTreeInsert(ctx(), tree, 3, &keep[0]->head);
      case 2: return __glNameTreeInsert(ctx(), tree, 100, &keep[1]->head);
      case 3: return __glNameTreeAllocRange(ctx(), tree, 1000) != 0;
      case 4: return __glNameTreeInsert(ctx(), tree, 500, &keep[2]->head);
      case 5: return __glNameTreeInsert(ctx(), tree, 101, &keep[3]->head);
      case 6: __glNameTreeDeleteRange(ctx(), tree, 2, 1); return true;
      case 7: __glNameTreeDeleteRange(ctx(), tree, 400, 50); return true;
      case 8: __glNameTreeDeleteRange(ctx(), tree, 495, 3); return true;
      case 9: return __glNameTreeInsert(ctx(), tree, 20, nullptr);
      default: __glNameTreeDeleteRange(ctx(), tree, 1, 2000); return true;
    }
  };
  constexpr int kSteps = 11;
  // Each k fails a different allocation on a fresh tree.
  for (int k = 1; k < 60; ++k) {
    NameTree* tree = __glNameTreeNew(ctx(), 1);
    ASSERT_NE(tree, nullptr);
    // Drain the reserves so that the refills are exercised too.
    while (tree->branchReserveCount > 0) __glFree(ctx(), tree->branchReserve[--tree->branchReserveCount]);
    while (tree->rangeReserveCount > 0) __glFree(ctx(), tree->rangeReserve[--tree->rangeReserveCount]);
    // Armed only after the tree is built and its reserves are drained, so the count starts with
    // the first step.
    CountingHeap::instance().failAllocation(k);
    for (int step = 0; step < kSteps; ++step) {
      const auto before = dump(tree);
      const bool ok = run(tree, step);
      const GLenum e = error();
      if (e == GL_OUT_OF_MEMORY) {
        EXPECT_EQ(dump(tree), before) << "k " << k << " step " << step;
        // Steps 6, 7, 8 and 10 are the deletions, which return true even when they fail. The other
        // steps must report false along with the error.
        EXPECT_TRUE(step == 6 || step == 7 || step == 8 || step == 10 || !ok);
        // Only one allocation fails per round, so repeating the same step must now succeed and the
        // later steps find the state they expect.
        ASSERT_TRUE(run(tree, step));
        ASSERT_EQ(error(), GL_NO_ERROR);
      } else {
        EXPECT_EQ(e, GL_NO_ERROR);
        EXPECT_TRUE(ok);
      }
      checkShape(tree);
    }
    // Disarmed before the cleanup and the next tree, because a large k may not have been reached
    // by the steps.
    CountingHeap::instance().failAllocation(0);
    EXPECT_TRUE(dump(tree).empty());
    __glNameTreeFree(ctx(), tree);
    // The same objects are bound again in the next round, so they start it with a count of zero.
    for (auto* o : keep) o->head.refcount = 0;
  }
}

// used holds the names in use and bound the object last given to a name. The fixed seed makes a
// failing run repeatable.
TEST_F(NameTreeTest, RandomChangesAgreeWithASetOfNames) {
  std::mt19937 random(1234);
  std::set<GLuint> used;
  std::map<GLuint, CountedObject*> bound;
  constexpr GLuint kNames = 3000;
  for (int i = 0; i < 100000; ++i) {
    const int what = static_cast<int>(random() % 3);
    if (what == 0) {
      const auto n = static_cast<GLsizei>(1 + random() % 20);
      const GLuint first = __glNameTreeAllocRange(ctx(), tree_, n);
      ASSERT_NE(first, 0u);
      // Inserting into the model fails for a name already in use, so this also proves that a
      // reservation hands out only free names.
      for (GLuint k = first; k < first + static_cast<GLuint>(n); ++k) ASSERT_TRUE(used.insert(k).second) << k;
    } else if (what == 1) {
      const GLuint name = 1 + random() % kNames;
      // About a quarter of the bindings pass null, which leaves the name in use but without an
      // object.
      CountedObject* o = random() % 4 == 0 ? nullptr : object();
      ASSERT_TRUE(__glNameTreeInsert(ctx(), tree_, name, o != nullptr ? &o->head : nullptr));
      used.insert(name);
      // Binding nothing unbinds what the name had.
      if (o != nullptr) {
        bound[name] = o;
      } else {
        bound.erase(name);
      }
    } else {
      // The deleted span may reach names that are unused or lie past kNames, up to 3039. Erasing
      // those from the model does nothing, and the tree must agree.
      const GLuint first = 1 + random() % kNames;
      const auto n = static_cast<GLsizei>(1 + random() % 40);
      __glNameTreeDeleteRange(ctx(), tree_, first, n);
      for (GLuint k = first; k < first + static_cast<GLuint>(n); ++k) {
        used.erase(k);
        bound.erase(k);
      }
    }
    // The full comparison walks the whole tree, so it runs once in 500 changes and after the last
    // one.
    if (i % 500 == 0 || i == 99999) {
      checkShape(tree_);
      std::set<GLuint> inTree;
      for (const RangeDump& r : dump(tree_))
        for (GLuint k = r.first; k <= r.last; ++k) inTree.insert(k);
      ASSERT_EQ(inTree, used) << "after " << i;
      for (const auto& [name, o] : bound) {
        NameObject* found = __glNameTreeLookupRef(ctx(), tree_, name);
        // Compares the object itself, not just its presence, so a binding that moved to another
        // name while ranges split or merged would show.
        ASSERT_EQ(found, &o->head) << name;
        __glNameRelease(ctx(), found);
      }
    }
  }
  EXPECT_EQ(error(), GL_NO_ERROR);
}

}  // namespace
