// Our GL header against the public registry.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include "tests/core/enum_table.h"

// An installed header of another implementation would lack this marker and the
// library's own tokens: the build must see ours.
static_assert(VEVUROR_GL_HEADER == 1);
// Two of the library's own tokens are checked at compile time, so a header that has the marker but
// other values stops the build before a test can run.
static_assert(GL_INDEX_TEST_QRV == 0x81B5 && GL_CULL_VERTEX_QRV == 0x81AA);

TEST(GlHeader, EveryRegistryEnumerantHasTheRegistryValue) {
  // An empty or cut-off table would let the loop below pass without comparing much, so more than
  // 550 rows are required first.
  ASSERT_GT(kRegistryEnumCount, 550);
  int mismatches = 0;
  for (int i = 0; i < kRegistryEnumCount; ++i) {
    const EnumRow& row = kRegistryEnums[i];
    if (row.registryValue != row.headerValue) {
      // ADD_FAILURE does not end the test, so one run lists each row that differs. std::hex stays
      // set on the message stream, so both values print in hexadecimal.
      ADD_FAILURE() << row.name << ": registry 0x" << std::hex << row.registryValue << ", header 0x"
                    << row.headerValue;
      ++mismatches;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// The expected values are written out by hand and run without a gap from 0x81A8 to 0x81BA, so a
// shifted or swapped token shows up here.
TEST(GlHeader, LibraryExtensionTokensHaveTheirValues) {
  const struct {
    unsigned value;
    unsigned expected;
  } tokens[] = {
      {GL_ARRAY_ELEMENT_LOCK_FIRST_QRV, 0x81A8},    {GL_ARRAY_ELEMENT_LOCK_COUNT_QRV, 0x81A9},
      {GL_CULL_VERTEX_QRV, 0x81AA},                 {GL_CULL_VERTEX_EYE_POSITION_QRV, 0x81AB},
      {GL_CULL_VERTEX_OBJECT_POSITION_QRV, 0x81AC}, {GL_IUI_V2F_QRV, 0x81AD},
      {GL_IUI_V3F_QRV, 0x81AE},                     {GL_IUI_N3F_V2F_QRV, 0x81AF},
      {GL_IUI_N3F_V3F_QRV, 0x81B0},                 {GL_T2F_IUI_V2F_QRV, 0x81B1},
      {GL_T2F_IUI_V3F_QRV, 0x81B2},                 {GL_T2F_IUI_N3F_V2F_QRV, 0x81B3},
      {GL_T2F_IUI_N3F_V3F_QRV, 0x81B4},             {GL_INDEX_TEST_QRV, 0x81B5},
      {GL_INDEX_TEST_FUNC_QRV, 0x81B6},             {GL_INDEX_TEST_REF_QRV, 0x81B7},
      {GL_INDEX_MATERIAL_QRV, 0x81B8},              {GL_INDEX_MATERIAL_PARAMETER_QRV, 0x81B9},
      {GL_INDEX_MATERIAL_FACE_QRV, 0x81BA},
  };
  for (const auto& token : tokens) EXPECT_EQ(token.value, token.expected);
}
