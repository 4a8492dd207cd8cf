// Point transforms by matrix type, and the installers that store them into a
// matrix record. Each form reads only the elements its type leaves free; the
// sums are formed in extended precision and rounded once to single.
#include <cstring>

#include "vevuror/matrix.h"

namespace {

using Ext = long double;

// Multiplies points by column-major matrices, with one routine per matrix shape and input size,
// and stores the matching routines in each matrix record. Callers then transform through the
// record's pointers without testing the type again. The type must therefore describe the elements
// truthfully, and the pick must be repeated whenever it changes. Four-component routines hand over
// to the three-component ones when w is exactly 1. Inputs are read before the outputs that would
// overwrite them, so a point can be transformed in place.
constexpr uint32_t kOneBits = 0x3F800000u;

// Compares bits, so only exactly 1.0 takes the shortcut; a w one rounding step away goes through
// the full product.
inline bool wIsOne(const float* in) {
  uint32_t bits;
  std::memcpy(&bits, &in[3], sizeof bits);
  return bits == kOneBits;
}

// The arguments arrive as extended products, so the cast here is the single rounding of the whole
// sum.
inline float sum3(Ext a, Ext b, Ext c) { return static_cast<float>(a + b + c); }
inline float sum4(Ext a, Ext b, Ext c, Ext d) { return static_cast<float>(a + b + c + d); }

// The digit is the number of input components read. Missing ones count as z = 0 and w = 1, and
// four components are written in every case.
struct TransformRow {
  TransformProc xform2, xform3, xform4;
};

// Types 3, 4 and 5 share the scale-and-translate row.
constexpr TransformRow kTransformsByType[] = {
    {__glTransform2General, __glTransform3General, __glTransform4General},
    {__glTransform2Affine, __glTransform3Affine, __glTransform4Affine},
    {__glTransform2Planar, __glTransform3Planar, __glTransform4Planar},
    {__glTransform2ScaleTranslate, __glTransform3ScaleTranslate, __glTransform4ScaleTranslate},
    {__glTransform2ScaleTranslate, __glTransform3ScaleTranslate, __glTransform4ScaleTranslate},
    {__glTransform2ScaleTranslate, __glTransform3ScaleTranslate, __glTransform4ScaleTranslate},
};

// A general inverse transpose carries normals as four-component vectors.
constexpr TransformProc kInverseXform3ByType[] = {
    __glTransform4General,        __glTransform3Affine,         __glTransform3Planar,
    __glTransform3ScaleTranslate, __glTransform3ScaleTranslate, __glTransform3ScaleTranslate,
};

// An unknown type falls back to the general form, which reads every element and so is correct for
// any matrix, just slower.
inline int typeIndex(int32_t type) {
  return (type >= MT_GENERAL && type <= MT_VIEWPORT_ORTHO) ? type : MT_GENERAL;
}

}  // namespace

extern "C" {

// With z taken as 0 the third column drops out, and with w taken as 1 the fourth is added
// unscaled. Output w comes from the bottom row and need not be 1.
void __glTransform2General(float* out, const float* in, const MatrixRecord* mr) {
  const float* m = mr->m;
  const Ext x = in[0], y = in[1];
  for (int i = 0; i < 4; ++i) out[i] = sum3(x * m[i], y * m[4 + i], m[12 + i]);
}

void __glTransform3General(float* out, const float* in, const MatrixRecord* mr) {
  const float* m = mr->m;
  const Ext x = in[0], y = in[1], z = in[2];
  for (int i = 0; i < 4; ++i) out[i] = sum4(x * m[i], y * m[4 + i], z * m[8 + i], m[12 + i]);
}

// The shortcut gives the same mathematical result and saves the four multiplications by w.
void __glTransform4General(float* out, const float* in, const MatrixRecord* mr) {
  if (wIsOne(in)) {
    __glTransform3General(out, in, mr);
    return;
  }
  const float* m = mr->m;
  const Ext x = in[0], y = in[1], z = in[2], w = in[3];
  for (int i = 0; i < 4; ++i) out[i] = sum4(x * m[i], y * m[4 + i], z * m[8 + i], w * m[12 + i]);
}

// The affine bottom row is 0, 0, 0, 1, so the loop stops after three rows and w is written as a
// constant.
void __glTransform2Affine(float* out, const float* in, const MatrixRecord* mr) {
  const float* m = mr->m;
  const Ext x = in[0], y = in[1];
  for (int i = 0; i < 3; ++i) out[i] = sum3(x * m[i], y * m[4 + i], m[12 + i]);
  out[3] = 1.0f;
}

void __glTransform3Affine(float* out, const float* in, const MatrixRecord* mr) {
  const float* m = mr->m;
  const Ext x = in[0], y = in[1], z = in[2];
  for (int i = 0; i < 3; ++i) out[i] = sum4(x * m[i], y * m[4 + i], z * m[8 + i], m[12 + i]);
  out[3] = 1.0f;
}

void __glTransform4Affine(float* out, const float* in, const MatrixRecord* mr) {
  // Saved first because out may be the same array as in, and the three-component routine writes 1
  // to out[3]. The bottom row passes w through unchanged.
  const float w = in[3];
  if (wIsOne(in)) {
    __glTransform3Affine(out, in, mr);
  } else {
    const float* m = mr->m;
    const Ext x = in[0], y = in[1], z = in[2], we = w;
    for (int i = 0; i < 3; ++i) out[i] = sum4(x * m[i], y * m[4 + i], z * m[8 + i], we * m[12 + i]);
  }
  out[3] = w;
}

// Planar matrices mix x and y only with each other. With no z input, output z is just the
// translation m[14].
void __glTransform2Planar(float* out, const float* in, const MatrixRecord* mr) {
  const float* m = mr->m;
  const Ext x = in[0], y = in[1];
  out[0] = sum3(x * m[0], y * m[4], m[12]);
  out[1] = sum3(x * m[1], y * m[5], m[13]);
  out[2] = m[14];
  out[3] = 1.0f;
}

void __glTransform3Planar(float* out, const float* in, const MatrixRecord* mr) {
  const float* m = mr->m;
  const Ext x = in[0], y = in[1], z = in[2];
  out[0] = sum3(x * m[0], y * m[4], m[12]);
  out[1] = sum3(x * m[1], y * m[5], m[13]);
  out[2] = static_cast<float>(z * m[10] + m[14]);
  out[3] = 1.0f;
}

// Translation scales with w: for w = 2 and m[12] = 5 it adds 10 to x, and the output w remains 2.
void __glTransform4Planar(float* out, const float* in, const MatrixRecord* mr) {
  const float w = in[3];
  if (wIsOne(in)) {
    __glTransform3Planar(out, in, mr);
  } else {
    const float* m = mr->m;
    const Ext x = in[0], y = in[1], z = in[2], we = w;
    out[0] = sum3(x * m[0], y * m[4], we * m[12]);
    out[1] = sum3(x * m[1], y * m[5], we * m[13]);
    out[2] = static_cast<float>(z * m[10] + we * m[14]);
  }
  out[3] = w;
}

// Only the diagonal and the translation are read: x = 3 with m[0] = 2 and m[12] = 5 gives 11. The
// cast comes before the multiplication so that the product is not rounded to single first.
void __glTransform2ScaleTranslate(float* out, const float* in, const MatrixRecord* mr) {
  const float* m = mr->m;
  out[0] = static_cast<float>(static_cast<Ext>(in[0]) * m[0] + m[12]);
  out[1] = static_cast<float>(static_cast<Ext>(in[1]) * m[5] + m[13]);
  out[2] = m[14];
  out[3] = 1.0f;
}

void __glTransform3ScaleTranslate(float* out, const float* in, const MatrixRecord* mr) {
  const float* m = mr->m;
  out[0] = static_cast<float>(static_cast<Ext>(in[0]) * m[0] + m[12]);
  out[1] = static_cast<float>(static_cast<Ext>(in[1]) * m[5] + m[13]);
  out[2] = static_cast<float>(static_cast<Ext>(in[2]) * m[10] + m[14]);
  out[3] = 1.0f;
}

void __glTransform4ScaleTranslate(float* out, const float* in, const MatrixRecord* mr) {
  const float w = in[3];
  if (wIsOne(in)) {
    __glTransform3ScaleTranslate(out, in, mr);
  } else {
    const float* m = mr->m;
    const Ext we = w;
    out[0] = static_cast<float>(static_cast<Ext>(in[0]) * m[0] + we * m[12]);
    out[1] = static_cast<float>(static_cast<Ext>(in[1]) * m[5] + we * m[13]);
    out[2] = static_cast<float>(static_cast<Ext>(in[2]) * m[10] + we * m[14]);
  }
  out[3] = w;
}

// Selects by type alone without looking at the elements, so it belongs after every change of
// m->type.
void __glPickTransformProcs(RenderContext*, MatrixRecord* m) {
  const TransformRow& row = kTransformsByType[typeIndex(m->type)];
  m->xform2 = row.xform2;
  m->xform3 = row.xform3;
  m->xform4 = row.xform4;
}

// The inverse transpose of an affine matrix carries translation terms in its bottom row, so xform4
// takes the general form for every type. The xform3 forms can add the fourth column because the
// affine inversion zeroes it. For a general type xform3 reads in[3] too, so the caller must supply
// four components. xform2 is left as it was.
void __glPickInverseTransformProcs(RenderContext*, MatrixRecord* m) {
  m->xform4 = __glTransform4General;
  m->xform3 = kInverseXform3ByType[typeIndex(m->type)];
}
}
