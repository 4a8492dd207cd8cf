// The shared power tables: their values, sharing by exponent, eviction, and
// allocation failures that must neither crash nor leak.
#include <cmath>

#include "tests/geometry/lighting_rig.h"

namespace {

class SpecTables : public ::testing::Test {
 protected:
  rig::LightingContext ctx{fixture::rgbaModes(32)};
  SpecTableCache* cache() const { return ctx->specularTableCache; }
};

TEST_F(SpecTables, Values) {
  SpecTable* zero = __glGetSpecTable(ctx.get(), 0.0f);
  ASSERT_NE(zero, nullptr);
  EXPECT_EQ(zero->threshold, 0.0f);
  EXPECT_EQ(zero->scale, 255.0f);
  for (float v : zero->values) EXPECT_EQ(v, 1.0f);
  SpecTable* high = __glGetSpecTable(ctx.get(), 128.0f);
  ASSERT_NE(high, nullptr);
  EXPECT_NEAR(high->threshold, std::pow(0.0007, 1.0 / 128), 1e-6);
  EXPECT_NEAR(high->values[0], 0.0007, 1e-6);
  EXPECT_NEAR(high->values[255], 1.0, 1e-5);
  EXPECT_EQ(high->shininess, 128.0f);
  __glReleaseSpecTable(ctx.get(), zero);
  __glReleaseSpecTable(ctx.get(), high);
}

TEST_F(SpecTables, SharedByExponent) {
  const int32_t before = cache()->count;
  SpecTable* a = __glGetSpecTable(ctx.get(), 7.5f);
  SpecTable* b = __glGetSpecTable(ctx.get(), 7.5f);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->refCount, 3);
  EXPECT_EQ(cache()->count, before + 1);
  int32_t index = -1;
  EXPECT_EQ(__glFindSpecTable(cache(), 7.5f, &index), a);
  const SpecTableEntry* e = __glSpecTableEntries(cache());
  for (int32_t i = 1; i < cache()->count; ++i) EXPECT_LT(e[i - 1].shininess, e[i].shininess);
  __glReleaseSpecTable(ctx.get(), a);
  __glReleaseSpecTable(ctx.get(), b);
  EXPECT_EQ(a->refCount, 1);  // the cache keeps it
}

TEST_F(SpecTables, EvictsTheLowestUnusedPastThirtyTwo) {
  std::vector<SpecTable*> held;
  while (cache()->count < 32) held.push_back(__glGetSpecTable(ctx.get(), 50.0f + static_cast<float>(held.size())));
  // The lowest exponent this test holds is left to the cache alone; tables
  // the materials hold stay in use and are never evicted.
  const float lowest = held[0]->shininess;
  int32_t index;
  SpecTable* lowestTable = __glFindSpecTable(cache(), lowest, &index);
  ASSERT_EQ(lowestTable, held[0]);
  __glReleaseSpecTable(ctx.get(), held[0]);
  held[0] = nullptr;
  ASSERT_EQ(lowestTable->refCount, 1);
  SpecTable* extra = __glGetSpecTable(ctx.get(), 120.0f);
  held.push_back(extra);
  EXPECT_EQ(cache()->count, 32);
  EXPECT_EQ(__glFindSpecTable(cache(), lowest, &index), nullptr);
  // Every table in use: the cache grows past 32.
  held.push_back(__glGetSpecTable(ctx.get(), 121.0f));
  EXPECT_GE(cache()->count, 33);
  for (SpecTable* t : held)
    if (t != nullptr) __glReleaseSpecTable(ctx.get(), t);
}

TEST_F(SpecTables, AllocationFailuresLeaveTheCacheSound) {
  fixture::CountingHeap& heap = fixture::CountingHeap::instance();
  const int32_t count = cache()->count;
  heap.failAllocation(1);
  EXPECT_EQ(__glGetSpecTable(ctx.get(), 9.0f), nullptr);
  heap.failAllocation(0);
  EXPECT_EQ(cache()->count, count);
  // Fill the cache to its capacity, then fail the growth.
  std::vector<SpecTable*> held;
  while (cache()->count < cache()->capacity) held.push_back(__glGetSpecTable(ctx.get(), 10.0f + held.size()));
  const size_t blocks = heap.outstandingBlocks();
  heap.failAllocation(2);  // the table succeeds, the growth fails
  EXPECT_EQ(__glGetSpecTable(ctx.get(), 99.0f), nullptr);
  heap.failAllocation(0);
  EXPECT_EQ(heap.outstandingBlocks(), blocks);
  for (SpecTable* t : held) __glReleaseSpecTable(ctx.get(), t);
}

TEST_F(SpecTables, LightingSurvivesATableThatCouldNotBeMade) {
  glLightfv(GL_LIGHT0, GL_POSITION, std::array<float, 4>{0, 0, 1, 0}.data());
  ctx.enableLight(0);
  ctx.setEnabled(kEnableLighting, true);
  fixture::CountingHeap::instance().failAllocation(1);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 33.0f);
  fixture::CountingHeap::instance().failAllocation(0);
  EXPECT_EQ(ctx->frontMaterialDerived.specTable, nullptr);
  ctx.validate();
  const auto lit = ctx.light({0, 0, -5, 1}, {0, 0, 1});
  EXPECT_GT(lit[0], 0.0f);
  // The next validation makes the table.
  ctx->dirtyGeneral |= 0x20;
  ctx.validate();
  ASSERT_NE(ctx->frontMaterialDerived.specTable, nullptr);
  EXPECT_EQ(ctx->frontMaterialDerived.shininess, 33.0f);
}

// Spot tables that lights hold are released with the context.
TEST(SpecTableLifetime, DestroyingAContextFreesEveryTable) {
  fixture::CountingHeap& heap = fixture::CountingHeap::instance();
  const size_t baseline = heap.outstandingBlocks();
  {
    rig::LightingContext ctx(fixture::rgbaModes(32));
    for (int i = 0; i < 3; ++i) {
      glLightf(GL_LIGHT0 + i, GL_SPOT_CUTOFF, 30);
      glLightf(GL_LIGHT0 + i, GL_SPOT_EXPONENT, 2.0f + i);
      ctx.enableLight(i);
    }
    glMaterialf(GL_FRONT, GL_SHININESS, 20);
    ctx.setEnabled(kEnableLighting, true);
    ctx.validate();
    EXPECT_NE(ctx->lightDerived[2].spotTable, nullptr);
  }
  EXPECT_EQ(heap.outstandingBlocks(), baseline);
}

}  // namespace
