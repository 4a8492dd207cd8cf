// Matrix records: type classes and their transforms, the product rule,
// normalisation, inverse transpose, rotation and the in-place operations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "tests/geometry/geometry_fixture.h"

namespace {

using geometry_test::bitsOf;

// Exercises matrix records at two levels: directly, on records built by record() with a stated
// type class, and through the gl matrix calls, reading back the top of the model-view stack. The
// type class decides which transform procedures a record carries, so many tests check the class
// and the numbers together. The record tests take the class as the caller gives it and do not
// derive it from the elements. Matrices are column-major, with the translation in elements 12 to
// 14. Where a shortcut must match the full computation, results are compared bit by bit rather
// than within a tolerance.
MatrixRecord record(const float (&m)[16], int32_t type) {
  MatrixRecord r{};
  std::memcpy(r.m, m, sizeof r.m);
  r.type = type;
  __glPickTransformProcs(nullptr, &r);
  return r;
}

// m must hold the zeros and ones that type promises, or the typed and the general transform could
// disagree. Later tests use table positions, with 0 as general and 1 to 3 as affine, planar and
// scale-translate, so the order of the rows matters.
struct TypeCase {
  const char* name;
  int32_t type;
  float m[16];
};

// A non-trivial matrix of each type: every element the type leaves free is
// neither 0 nor 1.
const TypeCase kTypeCases[] = {
    {"general", MT_GENERAL, {1.5f, -0.25f, 0.75f, 0.125f, 2.0f, 3.0f, -1.0f, 0.5f, 0.3f, 0.7f, 1.1f, -0.2f, 4.0f, -5.0f, 6.0f, 1.25f}},
    {"affine", MT_AFFINE, {1.5f, -0.25f, 0.75f, 0, 2.0f, 3.0f, -1.0f, 0, 0.3f, 0.7f, 1.1f, 0, 4.0f, -5.0f, 6.0f, 1}},
    {"planar", MT_PLANAR, {1.5f, -0.25f, 0, 0, 2.0f, 3.0f, 0, 0, 0, 0, 1.1f, 0, 4.0f, -5.0f, 6.0f, 1}},
    {"scale-translate", MT_SCALE_TRANSLATE, {1.5f, 0, 0, 0, 0, 3.0f, 0, 0, 0, 0, -1.1f, 0, 4.0f, -5.0f, 6.0f, 1}},
    {"identity", MT_IDENTITY, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
    {"viewport-ortho", MT_VIEWPORT_ORTHO, {0.03125f, 0, 0, 0, 0, 0.0625f, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1}},
};

// w takes the values 1, 2 and -0.5, so the four-component transforms cannot pass by treating w as
// 1.
const float kPoints[][4] = {
    {0.5f, -2.0f, 3.0f, 1.0f}, {-7.25f, 0.1f, 0.3f, 2.0f}, {100.0f, 3.0e-3f, -9.0f, -0.5f}, {1, 1, 1, 1}};

TEST(MatrixTypes, EachTypeTransformsExactlyAsTheGeneralMatrix) {
  for (const TypeCase& c : kTypeCases) {
    const MatrixRecord typed = record(c.m, c.type);
    const MatrixRecord general = record(c.m, MT_GENERAL);
    for (const auto& p : kPoints) {
      float a[4], b[4];
      typed.xform2(a, p, &typed);
      general.xform2(b, p, &general);
      // Comparing bits also tells -0 from +0, which a float comparison would call equal.
      for (int i = 0; i < 4; ++i) EXPECT_EQ(bitsOf(a[i]), bitsOf(b[i])) << c.name << " 2-component " << i;
      typed.xform3(a, p, &typed);
      general.xform3(b, p, &general);
      for (int i = 0; i < 4; ++i) EXPECT_EQ(bitsOf(a[i]), bitsOf(b[i])) << c.name << " 3-component " << i;
      typed.xform4(a, p, &typed);
      general.xform4(b, p, &general);
      for (int i = 0; i < 4; ++i) EXPECT_EQ(bitsOf(a[i]), bitsOf(b[i])) << c.name << " 4-component " << i;
    }
  }
}

TEST(MatrixTypes, PickInstallsTheProceduresOfTheType) {
  // Indexed by the type value, so the order must follow the MT_ constants. The last three classes
  // share one procedure.
  const TransformProc expected3[] = {__glTransform3General,        __glTransform3Affine,
                                     __glTransform3Planar,         __glTransform3ScaleTranslate,
                                     __glTransform3ScaleTranslate, __glTransform3ScaleTranslate};
  for (const TypeCase& c : kTypeCases) {
    const MatrixRecord r = record(c.m, c.type);
    EXPECT_EQ(r.xform3, expected3[c.type]) << c.name;
  }
  MatrixRecord inverse = record(kTypeCases[0].m, MT_GENERAL);
  __glPickInverseTransformProcs(nullptr, &inverse);
  // For a general inverse even the three-component slot holds the four-component procedure.
  EXPECT_EQ(inverse.xform3, __glTransform4General);
  EXPECT_EQ(inverse.xform4, __glTransform4General);
  inverse.type = MT_PLANAR;
  // Changing the type does not change the installed procedures; they have to be picked again.
  __glPickInverseTransformProcs(nullptr, &inverse);
  EXPECT_EQ(inverse.xform3, __glTransform3Planar);
}

TEST(MatrixTypes, FourComponentsWithWOfTwoDoubleTheTranslation) {
  for (int i = 1; i <= 3; ++i) {
    const MatrixRecord m = record(kTypeCases[i].m, kTypeCases[i].type);
    // A zero point with w 2 isolates the translation: (4, -5, 6) must come out as (8, -10, 12),
    // with w passed through.
    const float p[4] = {0, 0, 0, 2.0f};
    float out[4];
    m.xform4(out, p, &m);
    EXPECT_EQ(out[0], 2 * m.m[12]) << kTypeCases[i].name;
    EXPECT_EQ(out[1], 2 * m.m[13]) << kTypeCases[i].name;
    EXPECT_EQ(out[2], 2 * m.m[14]) << kTypeCases[i].name;
    EXPECT_EQ(out[3], 2.0f) << kTypeCases[i].name;
  }
}

struct ProductCase {
  int32_t first, second, result;
};

TEST(MatrixProduct, TypeRule) {
  // In these cases the identity yields the other operand's type, and viewport-ortho survives only
  // beside an identity. Two viewport-ortho matrices give scale-translate; otherwise the more
  // general class wins.
  const ProductCase cases[] = {
      {MT_IDENTITY, MT_IDENTITY, MT_IDENTITY},
      {MT_IDENTITY, MT_VIEWPORT_ORTHO, MT_VIEWPORT_ORTHO},
      {MT_VIEWPORT_ORTHO, MT_IDENTITY, MT_VIEWPORT_ORTHO},
      {MT_VIEWPORT_ORTHO, MT_VIEWPORT_ORTHO, MT_SCALE_TRANSLATE},
      {MT_SCALE_TRANSLATE, MT_VIEWPORT_ORTHO, MT_SCALE_TRANSLATE},
      {MT_VIEWPORT_ORTHO, MT_SCALE_TRANSLATE, MT_SCALE_TRANSLATE},
      {MT_VIEWPORT_ORTHO, MT_PLANAR, MT_PLANAR},
      {MT_AFFINE, MT_PLANAR, MT_AFFINE},
      {MT_AFFINE, MT_GENERAL, MT_GENERAL},
      {MT_PLANAR, MT_AFFINE, MT_AFFINE},
      {MT_PLANAR, MT_IDENTITY, MT_PLANAR},
      {MT_GENERAL, MT_IDENTITY, MT_GENERAL},
      {MT_IDENTITY, MT_AFFINE, MT_AFFINE},
  };
  for (const ProductCase& c : cases) {
    MatrixRecord a{}, b{}, d{};
    a.type = c.first;
    b.type = c.second;
    // The two operands carry different sizes, so the result shows which one they came from. Each
    // height is its width plus 1, which lets the check below derive both from w.
    a.viewportWidth = 11;
    a.viewportHeight = 12;
    b.viewportWidth = 21;
    b.viewportHeight = 22;
    __glMatrixProductType(&d, &a, &b);
    EXPECT_EQ(d.type, c.result) << c.first << " then " << c.second;
    if (c.result == MT_VIEWPORT_ORTHO) {
      const int16_t w = c.first == MT_VIEWPORT_ORTHO ? 11 : 21;
      EXPECT_EQ(d.viewportWidth, w) << c.first << " then " << c.second;
      EXPECT_EQ(d.viewportHeight, w + 1) << c.first << " then " << c.second;
    }
  }
}

TEST(MatrixProduct, FirstIsAppliedFirstAndDestinationMayBeTheSecond) {
  // first translates x by 1, second scales x by 3: a point at 0 goes to 3.
  MatrixRecord first{}, second{};
  __glMakeIdentity(&first);
  __glMakeIdentity(&second);
  first.m[12] = 1.0f;
  second.m[0] = 3.0f;
  // The destination is also the second operand, so its elements must not be overwritten before
  // they have been read. The combined map is 3 * (x + 1), with a translation of 3; the opposite
  // order, 3 * x + 1, would leave 1.
  __glMultMatrix(&second, &first, &second);
  EXPECT_EQ(second.m[12], 3.0f);
  EXPECT_EQ(second.m[0], 3.0f);
}

TEST(Normalize, EdgeCases) {
  // Filled with 9 so that a call that leaves the output untouched is noticed.
  float out[3] = {9, 9, 9};
  const float zero[3] = {0, 0, 0};
  __glNormalize(out, zero);
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_EQ(out[2], 0.0f);
  const float nan[3] = {NAN, 0, 0};
  __glNormalize(out, nan);
  EXPECT_EQ(out[0], 0.0f);
  const float unit[3] = {0, 0, 1};
  __glNormalize(out, unit);
  EXPECT_EQ(bitsOf(out[2]), 0x3F800000u);
  const float v[3] = {3, 4, 0};
  __glNormalize(out, v);
  // The two-step estimate of 1/5 ends slightly low, so both components stay strictly below the
  // exact 0.6 and 0.8.
  EXPECT_LT(out[0], 0.6f);
  EXPECT_LT(out[1], 0.8f);
  EXPECT_NEAR(std::sqrt(out[0] * out[0] + out[1] * out[1]), 1.0, 5e-6);
}

TEST(Normalize, FollowsTheBitLevelEstimateAndTwoNewtonSteps) {
  // Against the same estimate written out independently, for lengths over
  // many binades; a plain 1/sqrt gives other last bits.
  const float values[][3] = {{3, 4, 0}, {1e-3f, 2e-3f, 0}, {123.0f, -45.0f, 6.0f}, {0.3f, 0.3f, 0.3f}};
  for (const auto& v : values) {
    const long double s = (long double)v[0] * v[0] + (long double)v[1] * v[1] + (long double)v[2] * v[2];
    const float sf = (float)s;
    // Subtracting half of the bit pattern halves and negates the exponent, which gives a first
    // estimate of 1/sqrt(s).
    const uint32_t yb = 0x5F375A00u - (bitsOf(sf) >> 1);
    float y0f;
    std::memcpy(&y0f, &yb, 4);
    const long double y0 = y0f, m = y0 * y0 * sf, t = 3 - m;
    // Both Newton steps in one expression. The first gives y1 = y0 * t / 2; putting that into y1 *
    // (3 - s * y1²) / 2 gives y0 * t * (12 - m * t²) / 16, and 0.0625 is that 1/16. Rounding to
    // float happens once, at the end.
    const float r = (float)(y0 * t * (12 - m * t * t) * 0.0625L);
    float out[3];
    __glNormalize(out, v);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(bitsOf(out[i]), bitsOf(v[i] * r));
  }
}

TEST(FloorLog2, Values) {
  // Zero has no logarithm and must give 0. The pair 1023 and 1024 checks the rounding down at a
  // power of two: 9 and 10.
  const uint32_t in[] = {0, 1, 2, 3, 4, 1023, 1024, 0x7FFFFFFFu};
  const uint32_t out[] = {0, 0, 1, 1, 2, 9, 10, 30};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(__glFloorLog2(in[i]), out[i]) << in[i];
}

// (M^-1)^T transposed times M is the identity.
void expectInverseTranspose(const MatrixRecord& m, const MatrixRecord& it, float tolerance) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      double sum = 0;
      // Multiplies column r of it by column c of m. Since it is already transposed, its column r
      // is row r of the inverse, so the sum is element (r, c) of the inverse times m.
      for (int k = 0; k < 4; ++k) sum += double(it.m[4 * r + k]) * m.m[4 * c + k];
      EXPECT_NEAR(sum, r == c ? 1.0 : 0.0, tolerance) << r << "," << c;
    }
}

TEST(InverseTranspose, GeneralAndAffineShortcut) {
  for (int i = 0; i <= 3; ++i) {
    const MatrixRecord m = record(kTypeCases[i].m, kTypeCases[i].type);
    MatrixRecord it{};
    __glInvertTransposeMatrix(&it, &m);
    EXPECT_EQ(it.type, m.type);
    SCOPED_TRACE(kTypeCases[i].name);
    expectInverseTranspose(m, it, 1e-5f);
  }
}

TEST(InverseTranspose, SingularLeavesTheElementsButTakesTheType) {
  float m[16] = {1, 2, 3, 4, 0, 0, 0, 0, 5, 6, 7, 8, 9, 1, 2, 1};  // zero column
  for (int32_t type : {MT_GENERAL, MT_AFFINE}) {
    // Makes the bottom row 0, 0, 0, 1 as the affine class requires; m[7] is 0 already. The edit
    // stays in m, so the general case has to come first.
    if (type == MT_AFFINE) m[3] = m[11] = 0, m[15] = 1;
    const MatrixRecord singular = record(m, type);
    MatrixRecord it{};
    // A different value in each element exposes any write, and the starting type differs from both
    // expected ones.
    for (int i = 0; i < 16; ++i) it.m[i] = 42.0f + i;
    it.type = MT_IDENTITY;
    __glInvertTransposeMatrix(&it, &singular);
    EXPECT_EQ(it.type, type);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(it.m[i], 42.0f + i);
  }
}

class MatrixOperations : public geometry_test::GeometryTest {};

TEST_F(MatrixOperations, RotationTypeAndZeroAxis) {
  // The axis need not have unit length, and one along z in either direction keeps the planar
  // class.
  glRotatef(30, 0, 0, -5);
  EXPECT_EQ(modelView()->matrix.type, MT_PLANAR);
  glLoadIdentity();
  // The x part is far too small to affect the rotation, yet it is not zero, and that alone makes
  // the result affine.
  glRotatef(30, 1e-30f, 0, 1);
  EXPECT_EQ(modelView()->matrix.type, MT_AFFINE);
  glLoadIdentity();
  glRotatef(60, 0, 0, 0);
  const MatrixRecord& m = modelView()->matrix;
  EXPECT_EQ(m.type, MT_PLANAR);
  const float a = 60.0f * 0.0174532924f;
  const float c = static_cast<float>(std::cos(static_cast<long double>(a)));
  // A zero axis cancels the terms that carry an axis component, which leaves the cosine on the
  // diagonal, z included. The angle is rounded to float radians before the cosine is taken, so
  // exact equality can be expected.
  EXPECT_EQ(m.m[0], c);
  EXPECT_EQ(m.m[5], c);
  EXPECT_EQ(m.m[10], c);
  EXPECT_EQ(m.m[15], 1.0f);
  EXPECT_EQ(m.m[1], 0.0f);
  EXPECT_EQ(m.m[4], 0.0f);
}

TEST_F(MatrixOperations, RotationAboutZTurnsXIntoY) {
  glRotatef(90, 0, 0, 1);
  const MatrixRecord& m = modelView()->matrix;
  const float p[3] = {1, 0, 0};
  float out[4];
  m.xform3(out, p, &m);
  EXPECT_NEAR(out[0], 0, 1e-7);
  EXPECT_NEAR(out[1], 1, 1e-7);
}

TEST_F(MatrixOperations, ScaleAndTranslateTypes) {
  glScalef(2, 3, 4);
  EXPECT_EQ(modelView()->matrix.type, MT_SCALE_TRANSLATE);
  glLoadIdentity();
  glTranslatef(1, 2, 3);
  EXPECT_EQ(modelView()->matrix.type, MT_SCALE_TRANSLATE);
  // The elements would fit a narrower class, but a loaded matrix counts as general, and scaling
  // keeps it so.
  const float general[16] = {1, 2, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  glLoadMatrixf(general);
  glScalef(2, 2, 2);
  EXPECT_EQ(modelView()->matrix.type, MT_GENERAL);
  glLoadIdentity();
  glRotatef(10, 1, 0, 0);
  glScalef(2, 2, 2);
  EXPECT_EQ(modelView()->matrix.type, MT_AFFINE);
  glTranslatef(1, 1, 1);
  EXPECT_EQ(modelView()->matrix.type, MT_AFFINE);
}

}  // namespace
