// The texture state over a context's life: creation, the GL defaults,
// binding and releasing objects, sharing the texture names, destruction.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/memory_drawable.h"
#include "vevuror/render_context.h"
#include "vevuror/texture_state.h"

namespace {

using fixture::CountingHeap;
using fixture::MemoryDrawable;
using fixture::TestContext;

// Exercises a context's texture state through its internal functions, over a counting heap that
// shows whether the blocks taken came back. A typical test builds a memory drawable and a
// TestContext on it, makes the context current and reads ctx->texture directly: params hold a
// target's live values, boundRecords and boundObjects what is bound there. takeError reads and
// clears the context's error, so a check sees just what happened since the one before. All
// contexts share one heap instance, so a test that arms a failure disarms it right after the call
// under test.
GLenum takeError(RenderContext* ctx) {
  const GLenum e = ctx->error;
  ctx->error = GL_NO_ERROR;
  return e;
}

// Gives the bound object of a target level images, a native copy and a colour
// table, as image definition and table loading would.
void fillBoundObject(RenderContext* ctx, int32_t target) {
  // target is an index from 0 to 3, not a GL enum. The blocks belong to whatever object is bound
  // now and stay with it when the target is rebound. The pointers are overwritten without a
  // release, so fill an object once at most or the first set shows up as outstanding blocks.
  TextureRecord* r = ctx->texture.boundRecords[target];
  r->levels[0].image = static_cast<uint8_t*>(__glAlloc(ctx, 64));
  r->levels[0].nativeImage = static_cast<uint8_t*>(__glAlloc(ctx, 32));
  // Level 3 is filled as well as level 0, so freeing that stopped at the first level would leave a
  // block outstanding.
  r->levels[3].image = static_cast<uint8_t*>(__glAlloc(ctx, 16));
  r->colorTable.data = static_cast<uint8_t*>(__glAlloc(ctx, 1024));
}

// Reads the state as creation leaves it. The context is not made current here, so none of these
// values can come from the first make-current.
TEST(TextureState, CreationSetsTheLimitsAndBindsFourDefaultObjects) {
  MemoryDrawable drawable(fixture::rgbaModes(32), 8, 8);
  TestContext context(drawable);
  ASSERT_NE(context.get(), nullptr);
  RenderContext* ctx = context.get();
  const TextureState& t = ctx->texture;

  EXPECT_EQ(ctx->limits.textureTargets, 4);
  EXPECT_EQ(ctx->limits.textureEnvironments, 1);
  EXPECT_EQ(ctx->limits.maxTextureSize, 1024);
  EXPECT_EQ(t.initObject, __glInitTextureObject);
  ASSERT_NE(t.params, nullptr);
  ASSERT_NE(t.envs, nullptr);
  ASSERT_NE(t.tree, nullptr);
  EXPECT_EQ(t.tree->refcount, 1);
  EXPECT_EQ(t.tree->type->type, 1);
  EXPECT_EQ(t.tree->type->defaultObject, nullptr);
  EXPECT_EQ(t.tree->type->release, __glReleaseTextureObject);
  EXPECT_EQ(ctx->currentTexture, nullptr);

  // Value-initialised, so everything but the internal format is zero. The comparison below covers
  // the whole structure, and a stray pointer or size in a fresh level fails it too.
  TextureLevel undefined{};
  undefined.internalFormat = 1;
  // Indices 0 and 1 are the 1D and 2D targets, 2 and 3 their proxies; the proxies' colour tables
  // carry 0 as target.
  const GLenum tableTargets[4] = {GL_TEXTURE_1D, GL_TEXTURE_2D, 0, 0};
  for (int32_t i = 0; i < 4; ++i) {
    const TextureObject& o = t.defaultObjects[i];
    EXPECT_EQ(t.boundObjects[i], &o) << i;
    EXPECT_EQ(t.boundRecords[i], &o.record) << i;
    // This is the binding's reference. A named object has two while it is bound, the name tree's
    // and the binding's.
    EXPECT_EQ(o.refCount, 1) << i;
    EXPECT_EQ(o.free, __glFreeTextureObject) << i;
    EXPECT_EQ(o.targetIndex, i);
    EXPECT_EQ(o.resident, 0);
    const TextureRecord& r = o.record;
    EXPECT_EQ(r.context, ctx);
    EXPECT_EQ(r.name, 0u);
    EXPECT_EQ(r.priority, 1.0f);
    EXPECT_EQ(r.wrapS, static_cast<GLenum>(GL_REPEAT));
    EXPECT_EQ(r.wrapT, static_cast<GLenum>(GL_REPEAT));
    EXPECT_EQ(r.minFilter, static_cast<GLenum>(GL_NEAREST_MIPMAP_LINEAR));
    EXPECT_EQ(r.magFilter, static_cast<GLenum>(GL_LINEAR));
    // Even indices are one-dimensional, odd ones two-dimensional: the 1D proxy at 2 gives 1, the
    // 2D proxy at 3 gives 2.
    EXPECT_EQ(r.dimension, i % 2 == 0 ? 1 : 2) << i;
    EXPECT_EQ(r.colorTable.target, tableTargets[i]) << i;
    EXPECT_EQ(r.colorTable.internalFormat, static_cast<GLenum>(GL_RGBA));
    EXPECT_EQ(r.colorTable.data, nullptr);
    EXPECT_EQ(r.textureProc, nullptr);
    ASSERT_NE(r.levels, nullptr);
    // A 1024 texel limit needs levels 0 to 10, since 1024 is 2 to the 10th, hence eleven levels.
    for (int k = 0; k < 11; ++k)
      EXPECT_EQ(std::memcmp(&r.levels[k], &undefined, sizeof undefined), 0) << "target " << i << " level " << k;
  }
}

// Checks the defaults again through the live parameters once the context is current, together with
// the environment, the coordinate generation planes and the answers of glGet.
TEST(TextureState, TheDefaultsGiveTheGlParameters) {
  MemoryDrawable drawable(fixture::rgbaModes(32), 8, 8);
  TestContext context(drawable);
  ASSERT_TRUE(context.makeCurrent());
  RenderContext* ctx = context.get();
  const TextureState& t = ctx->texture;

  EXPECT_EQ(ctx->current.currentTexCoord[3], 1.0f);
  EXPECT_EQ(t.envs[0].mode, static_cast<GLenum>(GL_MODULATE));
  for (float c : t.envs[0].color) EXPECT_EQ(c, 0.0f);
  for (int32_t i = 0; i < 4; ++i) {
    const TextureParams& p = t.params[i];
    EXPECT_EQ(p.wrapS, static_cast<GLenum>(GL_REPEAT)) << i;
    EXPECT_EQ(p.wrapT, static_cast<GLenum>(GL_REPEAT)) << i;
    EXPECT_EQ(p.minFilter, static_cast<GLenum>(GL_NEAREST_MIPMAP_LINEAR)) << i;
    EXPECT_EQ(p.magFilter, static_cast<GLenum>(GL_LINEAR)) << i;
    for (float c : p.borderColor) EXPECT_EQ(c, 0.0f);
    EXPECT_EQ(p.bound.name, 0u);
    EXPECT_EQ(p.bound.priority, 1.0f);
    // The parameters and the bound record agree at the start. Later a change to the live
    // parameters reaches the record when the object is unbound.
    const TextureRecord& r = *t.boundRecords[i];
    EXPECT_EQ(r.context, ctx);
    EXPECT_EQ(r.wrapS, p.wrapS);
    EXPECT_EQ(r.minFilter, p.minFilter);
    EXPECT_EQ(r.magFilter, p.magFilter);
    EXPECT_EQ(r.dimension, i % 2 == 0 ? 1 : 2);
    for (int k = 0; k < 11; ++k) EXPECT_EQ(r.levels[k].internalFormat, 1u);
  }
  const TexGenCoord* g = ctx->texGenState.coord;
  for (int k = 0; k < 4; ++k) EXPECT_EQ(g[k].mode, static_cast<GLenum>(GL_EYE_LINEAR)) << k;
  // GL's initial planes are (1,0,0,0) for S, (0,1,0,0) for T and zero for R and Q. The four-float
  // arrays all have the same size, so sizeof s serves for each comparison. The bytes are compared,
  // so a negative zero would not pass.
  const float s[4] = {1, 0, 0, 0}, tPlane[4] = {0, 1, 0, 0}, zero[4] = {};
  EXPECT_EQ(std::memcmp(g[0].eyePlane, s, sizeof s), 0);
  EXPECT_EQ(std::memcmp(g[0].objectPlane, s, sizeof s), 0);
  EXPECT_EQ(std::memcmp(g[1].eyePlane, tPlane, sizeof s), 0);
  EXPECT_EQ(std::memcmp(g[1].objectPlane, tPlane, sizeof s), 0);
  EXPECT_EQ(std::memcmp(g[2].eyePlane, zero, sizeof s), 0);
  EXPECT_EQ(std::memcmp(g[3].objectPlane, zero, sizeof s), 0);

  // Both results start at 0, which a query that writes nothing would leave in place. The queries
  // go through the current context, one reason this test makes it current.
  GLint size = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
  EXPECT_EQ(size, 1024);
  GLfloat sizef = 0;
  glGetFloatv(GL_MAX_TEXTURE_SIZE, &sizef);
  EXPECT_EQ(sizef, 1024.0f);
  EXPECT_EQ(takeError(ctx), static_cast<GLenum>(GL_NO_ERROR));
  context.release();
}

// The lookups accept different targets. Parameters, priority and object exist for 1D and 2D alone,
// while the record lookup also answers for the two proxies; a target outside its set gives null.
TEST(TextureState, LookupsAnswerOnlyForTheirTargets) {
  MemoryDrawable drawable(fixture::rgbaModes(32), 8, 8);
  TestContext context(drawable);
  ASSERT_TRUE(context.makeCurrent());
  RenderContext* ctx = context.get();
  TextureState& t = ctx->texture;
  EXPECT_EQ(__glLookupTexParams(ctx, GL_TEXTURE_1D), &t.params[0]);
  EXPECT_EQ(__glLookupTexParams(ctx, GL_TEXTURE_2D), &t.params[1]);
  EXPECT_EQ(__glLookupTexParams(ctx, GL_PROXY_TEXTURE_2D), nullptr);
  EXPECT_EQ(__glLookupTexParams(ctx, GL_TEXTURE_ENV), nullptr);
  EXPECT_EQ(__glLookupTexPriority(ctx, GL_TEXTURE_2D), &t.params[1].bound);
  EXPECT_EQ(__glLookupTexPriority(ctx, GL_PROXY_TEXTURE_1D), nullptr);
  EXPECT_EQ(__glLookupTexture(ctx, GL_TEXTURE_1D), t.boundRecords[0]);
  EXPECT_EQ(__glLookupTexture(ctx, GL_TEXTURE_2D), t.boundRecords[1]);
  EXPECT_EQ(__glLookupTexture(ctx, GL_PROXY_TEXTURE_1D), t.boundRecords[2]);
  EXPECT_EQ(__glLookupTexture(ctx, GL_PROXY_TEXTURE_2D), t.boundRecords[3]);
  EXPECT_EQ(__glLookupTexture(ctx, GL_TEXTURE_ENV), nullptr);
  EXPECT_EQ(__glLookupTexObject(ctx, GL_TEXTURE_2D), t.boundObjects[1]);
  EXPECT_EQ(__glLookupTexObject(ctx, GL_PROXY_TEXTURE_2D), nullptr);

  // A binding must show through all the lookups. The record and object pointers change to those of
  // name 4, while the parameter slot stays where it is and takes on the new object's values.
  __glBindTextureObject(ctx, kTexture2D, 4);
  EXPECT_EQ(__glLookupTexture(ctx, GL_TEXTURE_2D)->name, 4u);
  EXPECT_EQ(__glLookupTexObject(ctx, GL_TEXTURE_2D)->record.name, 4u);
  EXPECT_EQ(__glLookupTexPriority(ctx, GL_TEXTURE_2D)->name, 4u);
  EXPECT_EQ(__glLookupTexPriority(ctx, GL_TEXTURE_2D)->priority, 1.0f);
  context.release();
}

TEST(TextureState, BindingCountsReferencesAndExchangesTheParameters) {
  MemoryDrawable drawable(fixture::rgbaModes(32), 8, 8);
  TestContext context(drawable);
  ASSERT_TRUE(context.makeCurrent());
  RenderContext* ctx = context.get();
  TextureState& t = ctx->texture;
  CountingHeap& heap = CountingHeap::instance();
  // Taken before any name is used, so the last comparison also covers what the name tree allocated
  // for names 7 and 9.
  const size_t before = heap.outstandingBlocks();

  __glBindTextureObject(ctx, kTexture2D, 7);
  EXPECT_EQ(takeError(ctx), static_cast<GLenum>(GL_NO_ERROR));
  TextureObject* seven = t.boundObjects[1];
  ASSERT_NE(seven, &t.defaultObjects[1]);
  // One reference is held by the name tree and one by the binding.
  EXPECT_EQ(seven->refCount, 2);
  EXPECT_EQ(seven->targetIndex, 1);
  EXPECT_EQ(seven->free, __glFreeTextureObject);
  EXPECT_EQ(seven->record.dimension, 2);
  EXPECT_EQ(seven->record.colorTable.target, static_cast<GLenum>(GL_TEXTURE_2D));
  EXPECT_EQ(t.params[1].bound.name, 7u);
  EXPECT_TRUE(__glNameTreeContains(ctx, t.tree, 7));

  // Binding what is bound changes no count.
  __glBindTextureObject(ctx, kTexture2D, 7);
  EXPECT_EQ(seven->refCount, 2);

  // The live parameters go back into the record when it is unbound, and come
  // out of it when it is bound again.
  t.params[1].wrapS = GL_CLAMP;
  // 0.5 and 0.25 are exact in a float, so the values can be compared for equality after going
  // through the record and back.
  t.params[1].borderColor[2] = 0.5f;
  t.params[1].bound.priority = 0.25f;
  __glBindTextureObject(ctx, kTexture2D, 0);
  // The binding's reference is gone and the tree's remains, which keeps the object and its saved
  // parameters alive.
  EXPECT_EQ(seven->refCount, 1);
  EXPECT_EQ(seven->record.wrapS, static_cast<GLenum>(GL_CLAMP));
  EXPECT_EQ(seven->record.borderColor[2], 0.5f);
  EXPECT_EQ(seven->record.priority, 0.25f);
  EXPECT_EQ(t.boundObjects[1], &t.defaultObjects[1]);
  EXPECT_EQ(t.params[1].wrapS, static_cast<GLenum>(GL_REPEAT));
  EXPECT_EQ(t.params[1].bound.name, 0u);
  // The default object is back with a single reference, so going away from it and returning piles
  // up none.
  EXPECT_EQ(t.defaultObjects[1].refCount, 1);
  __glBindTextureObject(ctx, kTexture2D, 7);
  EXPECT_EQ(t.params[1].wrapS, static_cast<GLenum>(GL_CLAMP));
  EXPECT_EQ(t.params[1].bound.priority, 0.25f);
  EXPECT_EQ(seven->refCount, 2);

  // A 2D object cannot be bound to the 1D target.
  __glBindTextureObject(ctx, kTexture1D, 7);
  EXPECT_EQ(takeError(ctx), static_cast<GLenum>(GL_INVALID_OPERATION));
  // A refused binding must leave no reference behind. A count of 3 here would keep the object
  // alive after its name is deleted and its binding replaced.
  EXPECT_EQ(seven->refCount, 2);
  EXPECT_EQ(t.boundObjects[0], &t.defaultObjects[0]);
  EXPECT_EQ(t.params[0].bound.name, 0u);

  // Deleting the name while it is bound leaves the binding's reference; the
  // rebinding frees the object with its images and colour table.
  fillBoundObject(ctx, kTexture2D);
  // The count goes from 2 to 1 and the name leaves the tree at once, though the object lives on
  // through its binding.
  __glNameTreeDeleteRange(ctx, t.tree, 7, 1);
  EXPECT_EQ(seven->refCount, 1);
  EXPECT_FALSE(__glNameTreeContains(ctx, t.tree, 7));
  // The last reference goes here and the object is freed, so seven must not be used from this
  // point on.
  __glBindTextureObject(ctx, kTexture2D, 0);

  // An unbound object is freed by the deletion itself.
  __glBindTextureObject(ctx, kTexture1D, 9);
  fillBoundObject(ctx, kTexture1D);
  __glBindTextureObject(ctx, kTexture1D, 0);
  // Shows that the blocks of object 9 are still live while it is unbound, so that the equality
  // below can be credited to the deletion.
  EXPECT_GT(heap.outstandingBlocks(), before);
  __glNameTreeDeleteRange(ctx, t.tree, 9, 1);
  EXPECT_EQ(heap.outstandingBlocks(), before);
  EXPECT_EQ(takeError(ctx), static_cast<GLenum>(GL_NO_ERROR));
  context.release();
}

TEST(TextureState, AnObjectThatCannotBeMadeLeavesTheBindingAsItWas) {
  MemoryDrawable drawable(fixture::rgbaModes(32), 8, 8);
  TestContext context(drawable);
  ASSERT_TRUE(context.makeCurrent());
  RenderContext* ctx = context.get();
  TextureState& t = ctx->texture;
  CountingHeap& heap = CountingHeap::instance();
  __glBindTextureObject(ctx, kTexture2D, 3);
  TextureObject* three = t.boundObjects[1];
  // Counted with object 3 already made and bound, so any block left by a failed attempt at name 5
  // stands out.
  const size_t before = heap.outstandingBlocks();
  for (int n = 1; n <= 2; ++n) {  // the object, then its levels
    // With n = 2 the object itself has already been allocated when its levels fail, so the failing
    // path has to give that block back.
    heap.failAllocation(n);
    __glBindTextureObject(ctx, kTexture2D, 5);
    // Disarmed even if the call made fewer than n allocations; a failure still pending would
    // strike some later, unrelated allocation.
    heap.failAllocation(0);
    EXPECT_EQ(takeError(ctx), static_cast<GLenum>(GL_OUT_OF_MEMORY)) << n;
    EXPECT_EQ(t.boundObjects[1], three);
    EXPECT_EQ(t.params[1].bound.name, 3u);
    // The failed attempt must neither drop the old binding's reference nor add to it: the tree and
    // the binding still hold one each.
    EXPECT_EQ(three->refCount, 2);
    EXPECT_EQ(heap.outstandingBlocks(), before) << n;
  }
  context.release();
}

TEST(TextureState, AnObjectTheTreeCannotTakeIsBoundAndFreedWhenUnbound) {
  MemoryDrawable drawable(fixture::rgbaModes(32), 8, 8);
  TestContext context(drawable);
  ASSERT_TRUE(context.makeCurrent());
  RenderContext* ctx = context.get();
  TextureState& t = ctx->texture;
  CountingHeap& heap = CountingHeap::instance();
  const size_t before = heap.outstandingBlocks();
  // Allocation 3 is the tree's slot array for the name.
  heap.failAllocation(3);
  __glBindTextureObject(ctx, kTexture1D, 12);
  heap.failAllocation(0);
  // The failure is reported even though the binding goes through, so an out-of-memory error does
  // not by itself mean that the old object is still bound.
  EXPECT_EQ(takeError(ctx), static_cast<GLenum>(GL_OUT_OF_MEMORY));
  ASSERT_NE(t.boundObjects[0], &t.defaultObjects[0]);
  // The usual count after a first binding is 2. The tree did not take this object, so only the
  // binding holds it, and unbinding brings the count to 0.
  EXPECT_EQ(t.boundObjects[0]->refCount, 1);
  EXPECT_EQ(t.params[0].bound.name, 12u);
  // The lookup finds nothing and so hands out no reference that would have to be released.
  EXPECT_EQ(__glNameTreeLookupRef(ctx, t.tree, 12), nullptr);
  __glBindTextureObject(ctx, kTexture1D, 0);
  EXPECT_EQ(heap.outstandingBlocks(), before);
  context.release();
}

TEST(TextureState, SharingCountsReferencesOnTheTreeAndTheLastContextFreesIt) {
  CountingHeap& heap = CountingHeap::instance();
  // Taken before either context exists; the inner block ends before the final comparison, so
  // contexts, drawables and the shared tree must all be gone by then.
  const size_t baseline = heap.outstandingBlocks();
  {
    MemoryDrawable drawableA(fixture::rgbaModes(32), 8, 8);
    MemoryDrawable drawableB(fixture::rgbaModes(32), 8, 8);
    // Created with new so that it can be destroyed before b, which leaves b as the last user of
    // the shared tree.
    auto* a = new TestContext(drawableA);
    TestContext b(drawableB);

    // b first binds an object of its own names; the share gives them up.
    ASSERT_TRUE(b.makeCurrent());
    __glBindTextureObject(b.get(), kTexture2D, 9);
    TextureObject* own = b->texture.boundObjects[1];
    fillBoundObject(b.get(), kTexture2D);
    b.release();

    // The first argument adopts the names of the second: b drops its own tree and takes a's.
    // Neither context is current at this point.
    EXPECT_TRUE(__glShareContext(b.get(), a->get()));
    NameTree* tree = (*a)->texture.tree;
    EXPECT_EQ(b->texture.tree, tree);
    EXPECT_EQ(tree->refcount, 2);
    // Sharing with itself, or again with a context whose tree it already has, succeeds without
    // counting, so the tree keeps its two references.
    EXPECT_TRUE(__glShareContext(b.get(), b.get()));
    EXPECT_TRUE(__glShareContext(b.get(), a->get()));
    EXPECT_EQ(tree->refcount, 2);
    // b's old tree is gone; only its binding keeps object 9.
    EXPECT_EQ(own->refCount, 1);

    ASSERT_TRUE(a->makeCurrent());
    __glBindTextureObject(a->get(), kTexture2D, 3);
    TextureObject* three = (*a)->texture.boundObjects[1];
    fillBoundObject(a->get(), kTexture2D);
    EXPECT_EQ(three->refCount, 2);
    a->release();

    ASSERT_TRUE(b.makeCurrent());
    const size_t withOwn = heap.outstandingBlocks();
    __glBindTextureObject(b.get(), kTexture2D, 3);
    EXPECT_EQ(b->texture.boundObjects[1], three);
    // The three references are the tree's, a's binding and b's binding.
    EXPECT_EQ(three->refCount, 3);
    EXPECT_LT(heap.outstandingBlocks(), withOwn);  // object 9 and its images went
    b.release();

    // Destroying a takes away its binding, so object 3 goes from 3 to 2, and its use of the tree,
    // which goes from 2 to 1.
    delete a;
    EXPECT_EQ(b->texture.tree, tree);
    EXPECT_EQ(tree->refcount, 1);
    EXPECT_EQ(three->refCount, 2);  // the tree's and b's binding
    ASSERT_TRUE(b.makeCurrent());
    NameObject* found = __glNameTreeLookupRef(b.get(), tree, 3);
    EXPECT_EQ(found, __glTexNameObject(three));
    // The lookup took a reference of its own, raising the count from 2 to 3; without this release
    // object 3 would outlive the tree and the last binding.
    __glReleaseTextureObject(b.get(), found);
    EXPECT_EQ(three->refCount, 2);
    b.release();
  }
  EXPECT_EQ(heap.outstandingBlocks(), baseline);
}

// Leaves objects in different states for the destructor: defaults with images, named objects still
// bound, and one held by the tree alone. Nothing is deleted by name beforehand.
TEST(TextureState, DestructionFreesEveryObjectImageAndArray) {
  CountingHeap& heap = CountingHeap::instance();
  const size_t baseline = heap.outstandingBlocks();
  {
    MemoryDrawable drawable(fixture::rgbaModes(32), 8, 8);
    TestContext context(drawable);
    ASSERT_TRUE(context.makeCurrent());
    RenderContext* ctx = context.get();
    fillBoundObject(ctx, kTexture1D);  // the default objects' images too
    fillBoundObject(ctx, kProxyTexture2D);
    __glBindTextureObject(ctx, kTexture1D, 1);
    fillBoundObject(ctx, kTexture1D);
    __glBindTextureObject(ctx, kTexture2D, 2);
    fillBoundObject(ctx, kTexture2D);
    __glBindTextureObject(ctx, kTexture2D, 40);  // 2 stays, held by the tree
    fillBoundObject(ctx, kTexture2D);
    EXPECT_EQ(takeError(ctx), static_cast<GLenum>(GL_NO_ERROR));
    context.release();
  }
  EXPECT_EQ(heap.outstandingBlocks(), baseline);
}

// Runs the texture state's set-up and tear-down alone on an existing context, failing one
// allocation after another.
TEST(TextureState, EveryAllocationOfTheTextureStateIsChecked) {
  MemoryDrawable drawable(fixture::rgbaModes(32), 8, 8);
  TestContext context(drawable);
  RenderContext* ctx = context.get();
  CountingHeap& heap = CountingHeap::instance();
  // Creation has already built a state; it is freed first so that the set-up below starts from
  // nothing and the baseline excludes it.
  __glFreeTextureState(ctx);
  const size_t baseline = heap.outstandingBlocks();

  // allocations() is a running total, so the difference over one successful set-up is the number
  // of allocations to fail in turn.
  const size_t start = heap.allocations();
  ASSERT_TRUE(__glInitTextureState(ctx));
  const auto needed = static_cast<int>(heap.allocations() - start);
  EXPECT_GE(needed, 10);  // five arrays, the tree and four level arrays at least
  __glFreeTextureState(ctx);
  EXPECT_EQ(heap.outstandingBlocks(), baseline);

  int failures = 0;
  for (int n = 1; n <= needed; ++n) {
    heap.failAllocation(n);
    const bool made = __glInitTextureState(ctx);
    heap.failAllocation(0);
    if (made) {
      // Only a node reserve the tree refills again may fail unnoticed: the
      // state must then be whole.
      const NameTree* tree = ctx->texture.tree;
      ASSERT_NE(tree, nullptr) << n;
      EXPECT_EQ(tree->branchReserveCount, kNameTreeBranchReserve) << n;
      EXPECT_EQ(tree->rangeReserveCount, kNameTreeRangeReserve) << n;
      for (int i = 0; i < 4; ++i) EXPECT_NE(ctx->texture.defaultObjects[i].record.levels, nullptr) << n;
    } else {
      ++failures;
    }
    // Runs after failed set-ups as well, so freeing has to accept a state that was built only in
    // part or not at all. The null pointers checked below let the next round start afresh.
    __glFreeTextureState(ctx);
    EXPECT_EQ(heap.outstandingBlocks(), baseline) << "allocation " << n;
    EXPECT_EQ(ctx->texture.tree, nullptr);
    EXPECT_EQ(ctx->texture.defaultObjects, nullptr);
  }
  // Five arrays, the tree, its reserves once the tree has them, four level arrays.
  EXPECT_EQ(failures, needed - (kNameTreeBranchReserve + kNameTreeRangeReserve));
  ASSERT_TRUE(__glInitTextureState(ctx));  // the context is destroyed with it
}

// Does the same for the whole of context creation: one successful run counts the allocations, then
// each is failed in turn.
TEST(TextureState, AFailedAllocationAtAnyStepOfCreationLeavesNothing) {
  MemoryDrawable drawable(fixture::rgbaModes(32), 8, 8);
  CountingHeap& heap = CountingHeap::instance();
  const size_t baseline = heap.outstandingBlocks();

  ContextImports imports = TestContext::imports(&drawable);
  const size_t start = heap.allocations();
  RenderContext* made = __glCreateContext(&imports, &drawable.modes());
  ASSERT_NE(made, nullptr);
  const auto total = static_cast<int>(heap.allocations() - start);
  made->procs.destroy(made);
  // The node hung on the imports is not freed by destroying the context; the test deletes it
  // itself, after the context is gone.
  operator delete(imports.contextNode);
  EXPECT_EQ(heap.outstandingBlocks(), baseline);

  int failures = 0;
  for (int n = 1; n <= total; ++n) {
    heap.failAllocation(n);
    // Built anew for each attempt, because the node of the previous imports has been deleted.
    ContextImports each = TestContext::imports(&drawable);
    RenderContext* ctx = __glCreateContext(&each, &drawable.modes());
    heap.failAllocation(0);
    if (ctx == nullptr) {
      ++failures;
    } else {
      // Some failures are tolerated and still yield a context. It must then be destroyed whole,
      // with no block left over.
      ctx->procs.destroy(ctx);
    }
    operator delete(each.contextNode);
    EXPECT_EQ(heap.outstandingBlocks(), baseline) << "allocation " << n << (ctx ? " (made)" : " (failed)");
  }
  // The texture state alone has ten checked allocations, the rest of the
  // context at least eight.
  EXPECT_GE(failures, 18);
}

}  // namespace
