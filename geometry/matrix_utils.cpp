// Matrix utilities: copy, identity, product and its type, normalisation,
// inverse transpose, transpose, floor log2, and the in-place operations the
// matrix commands apply to a current matrix.
#include <cmath>
#include <cstring>

#include "vevuror/render_context.h"

namespace {

using Ext = long double;

// Supplies the arithmetic beneath the matrix stacks: products, inverse transposes, and the scale,
// translate and rotate commands. Elements are column-major, and a type tag travels beside them,
// with lower values meaning a more general shape. Each operation must leave a tag no more special
// than the elements really are, because transforms are later chosen from it. The commands wrap
// their arguments and go through __glMultCurrentMatrix, which applies the operation to the current
// matrix and does the follow-up work. Intermediate sums use extended precision and are rounded
// when stored.
constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

inline uint32_t bitsOf(float f) {
  uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

inline float floatOf(uint32_t b) {
  float f;
  std::memcpy(&f, &b, sizeof f);
  return f;
}

// Shifts out of consideration the sign bit, so +0 and -0 both pass.
inline bool isZeroBits(float f) { return (bitsOf(f) & 0x7FFFFFFFu) == 0; }

// Element of row r, column c.
inline float at(const float* m, int r, int c) { return m[4 * c + r]; }

// A 2x2 minor, rounded to single as it is formed.
inline float minor2(float a, float b, float c, float d) {
  // Both products are held in extended precision until the subtraction, which limits the loss when
  // they nearly cancel.
  return static_cast<float>(static_cast<Ext>(a) * d - static_cast<Ext>(b) * c);
}

// Cofactor of element (r, c) of a 4x4 matrix: the 3x3 determinant left when
// row r and column c are removed, signed, with 2x2 minors and the 3x3 value
// rounded to single.
float cofactor4(const float* m, int r, int c) {
  // Collects the three remaining indexes in ascending order: for r = 1, rows becomes 0, 2, 3. The
  // lambda below then addresses the reduced matrix as a plain 3x3.
  int rows[3], cols[3];
  for (int i = 0, k = 0; i < 4; ++i)
    if (i != r) rows[k++] = i;
  for (int i = 0, k = 0; i < 4; ++i)
    if (i != c) cols[k++] = i;
  auto e = [&](int i, int j) { return at(m, rows[i], cols[j]); };
  // Minors of the lower two rows, leaving out column 0, 1 and 2 in turn, for the expansion along
  // the first row.
  const float m0 = minor2(e(1, 1), e(1, 2), e(2, 1), e(2, 2));
  const float m1 = minor2(e(1, 0), e(1, 2), e(2, 0), e(2, 2));
  const float m2 = minor2(e(1, 0), e(1, 1), e(2, 0), e(2, 1));
  const float det3 =
      static_cast<float>(static_cast<Ext>(e(0, 0)) * m0 - static_cast<Ext>(e(0, 1)) * m1 +
                         static_cast<Ext>(e(0, 2)) * m2);
  return ((r + c) & 1) ? -det3 : det3;
}

// All cofactors and the determinant are computed before anything is stored, so dst may be src.
void invertTransposeGeneral(MatrixRecord* dst, const MatrixRecord* src) {
  const float* m = src->m;
  float cof[16];  // cof[4c + r]: cofactor of (r, c)
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) cof[4 * c + r] = cofactor4(m, r, c);
  Ext det = 0;
  // Expansion along row 0; cof[4 * c] is the cofactor of element (0, c).
  for (int c = 0; c < 4; ++c) det += static_cast<Ext>(at(m, 0, c)) * cof[4 * c];
  // A singular matrix has no inverse, so the elements of dst keep their previous values.
  if (det == 0) return;
  const Ext d = 1 / det;
  // The inverse is the transposed cofactor matrix over det; its transpose
  // puts cofactor (r, c) back at (r, c).
  for (int i = 0; i < 16; ++i) dst->m[i] = static_cast<float>(cof[i] * d);
}

// Requires a bottom row of 0, 0, 0, 1, which leaves only the upper-left 3x3 block to invert. The
// translation is handled separately afterwards.
void invertTransposeAffine(MatrixRecord* dst, const MatrixRecord* src) {
  const float* m = src->m;
  auto a = [&](int r, int c) { return at(m, r, c); };
  // Cofactors of the upper-left block; the first stays in extended precision,
  // the other two of the first row are rounded to single.
  const Ext c00 = static_cast<Ext>(a(1, 1)) * a(2, 2) - static_cast<Ext>(a(1, 2)) * a(2, 1);
  // The cofactor's minus sign is folded into the argument order, giving a12 * a20 - a10 * a22, so
  // the determinant below is a plain sum.
  const float c01 = minor2(a(1, 2), a(1, 0), a(2, 2), a(2, 0));
  const float c02 = minor2(a(1, 0), a(1, 1), a(2, 0), a(2, 1));
  const Ext det = a(0, 0) * c00 + a(0, 1) * static_cast<Ext>(c01) + a(0, 2) * static_cast<Ext>(c02);
  if (det == 0) return;
  const Ext d = 1 / det;
  Ext cof[3][3];
  cof[0][0] = c00;
  cof[0][1] = c01;
  cof[0][2] = c02;
  cof[1][0] = static_cast<Ext>(a(0, 2)) * a(2, 1) - static_cast<Ext>(a(0, 1)) * a(2, 2);
  cof[1][1] = static_cast<Ext>(a(0, 0)) * a(2, 2) - static_cast<Ext>(a(0, 2)) * a(2, 0);
  cof[1][2] = static_cast<Ext>(a(0, 1)) * a(2, 0) - static_cast<Ext>(a(0, 0)) * a(2, 1);
  cof[2][0] = static_cast<Ext>(a(0, 1)) * a(1, 2) - static_cast<Ext>(a(0, 2)) * a(1, 1);
  cof[2][1] = static_cast<Ext>(a(0, 2)) * a(1, 0) - static_cast<Ext>(a(0, 0)) * a(1, 2);
  cof[2][2] = static_cast<Ext>(a(0, 0)) * a(1, 1) - static_cast<Ext>(a(0, 1)) * a(1, 0);
  float* o = dst->m;
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) o[4 * c + r] = static_cast<float>(cof[r][c] * d);
  // The inverse's translation is minus the inverted block times the old translation, and
  // transposing moves it into the bottom row. With a scale of 2 and a translation of 6 in x, o[0]
  // is 0.5 and o[3] is -3. The block must be stored first, as these sums read it.
  const Ext t0 = m[12], t1 = m[13], t2 = m[14];
  for (int k = 0; k < 3; ++k)
    o[4 * k + 3] = static_cast<float>(-(t0 * o[4 * k] + t1 * o[4 * k + 1] + t2 * o[4 * k + 2]));
  o[12] = 0.0f;
  o[13] = 0.0f;
  o[14] = 0.0f;
  o[15] = 1.0f;
}

}  // namespace

extern "C" {

// The transform procedures of dst are not copied, so the callers in the stack code pick them again
// afterwards.
void __glCopyMatrix(MatrixRecord* dst, const MatrixRecord* src) {
  std::memcpy(dst->m, src->m, sizeof dst->m);
  dst->type = src->type;
}

void __glMakeIdentity(MatrixRecord* m) {
  std::memcpy(m->m, kIdentity, sizeof m->m);
  m->type = MT_IDENTITY;
}

void __glMultMatrix(MatrixRecord* dst, const MatrixRecord* first, const MatrixRecord* second) {
  // The second factor is read whole first, so that dst may be second.
  float s[16];
  std::memcpy(s, second->m, sizeof s);
  const float* f = first->m;
  for (int i = 0; i < 4; ++i) {
    // One column of first is loaded before the same column of dst is written, so dst may also be
    // first. The type is not touched here; __glMatrixProductType handles it.
    const Ext f0 = f[4 * i], f1 = f[4 * i + 1], f2 = f[4 * i + 2], f3 = f[4 * i + 3];
    for (int j = 0; j < 4; ++j)
      dst->m[4 * i + j] = static_cast<float>(f0 * s[j] + f1 * s[4 + j] + f2 * s[8 + j] + f3 * s[12 + j]);
  }
}

// The product is usually as general as the more general factor: planar with affine gives affine.
// Only the type and, where it survives, the viewport size are written. Both types are read at the
// start, so dst may be either factor.
void __glMatrixProductType(MatrixRecord* dst, const MatrixRecord* first, const MatrixRecord* second) {
  const int32_t a = first->type;
  const int32_t b = second->type;
  int32_t result;
  switch (a) {
    case MT_GENERAL:
      result = MT_GENERAL;
      break;
    case MT_AFFINE:
      result = b == MT_GENERAL ? MT_GENERAL : MT_AFFINE;
      break;
    case MT_PLANAR:
      // Lower values are more general, so a general or affine second factor wins and anything else
      // stays planar.
      result = b < MT_PLANAR ? b : MT_PLANAR;
      break;
    case MT_SCALE_TRANSLATE:
      result = b < MT_SCALE_TRANSLATE ? b : MT_SCALE_TRANSLATE;
      break;
    case MT_IDENTITY:
      // Identity changes nothing, so the second type is kept whole, together with the viewport
      // size that belongs to MT_VIEWPORT_ORTHO.
      result = b;
      if (b == MT_VIEWPORT_ORTHO) {
        dst->viewportWidth = second->viewportWidth;
        dst->viewportHeight = second->viewportHeight;
      }
      break;
    default:  // MT_VIEWPORT_ORTHO
      if (b == MT_IDENTITY) {
        result = MT_VIEWPORT_ORTHO;
        dst->viewportWidth = first->viewportWidth;
        dst->viewportHeight = first->viewportHeight;
      } else {
        // The viewport type survives only a product with identity. Two viewport matrices
        // multiplied give plain scale-and-translate.
        result = b < MT_SCALE_TRANSLATE ? b : MT_SCALE_TRANSLATE;
      }
      break;
  }
  dst->type = result;
}

void __glNormalize(float* dst, const float* src) {
  // Copied first so that dst may be src, as in __glRotate.
  const float x = src[0], y = src[1], z = src[2];
  const Ext s = static_cast<Ext>(x) * x + static_cast<Ext>(y) * y + static_cast<Ext>(z) * z;
  // Written as a negated test so that a NaN sum is caught along with the zero vector; both give a
  // zero result.
  if (!(s > 0)) {
    dst[0] = dst[1] = dst[2] = 0.0f;
    return;
  }
  const float sf = static_cast<float>(s);
  const uint32_t sbits = bitsOf(sf);
  // A squared length that rounds to exactly 1 returns the input unchanged, avoiding the small
  // error of the approximation.
  if (sbits == 0x3F800000u) {
    dst[0] = x;
    dst[1] = y;
    dst[2] = z;
    return;
  }
  // Reciprocal square root from the bit pattern, then two Newton steps
  // folded into one expression.
  const Ext y0 = floatOf(0x5F375A00u - (sbits >> 1));
  // One Newton step gives y0 * t / 2, and putting that into a second step gives y0 * t * (12 - m *
  // t * t) / 16. Check with sf = 4 and a perfect y0 of 0.5: m = 1, t = 2, and r = 0.5 * 2 * 8 / 16
  // = 0.5.
  const Ext m = y0 * y0 * sf;
  const Ext t = 3 - m;
  const float r = static_cast<float>(y0 * t * (12 - m * t * t) * 0.0625L);
  dst[0] = x * r;
  dst[1] = y * r;
  dst[2] = z * r;
}

void __glInvertTransposeMatrix(MatrixRecord* dst, const MatrixRecord* src) {
  // The tag records the source's shape, not that of the inverse transpose, whose bottom row may be
  // nonzero. __glPickInverseTransformProcs allows for this. It is set even when a zero determinant
  // leaves the elements alone.
  dst->type = src->type;
  if (src->type == MT_GENERAL) {
    invertTransposeGeneral(dst, src);
  } else {
    invertTransposeAffine(dst, src);
  }
}

// Goes through a temporary so that dst may be src. The type is left alone, although a transposed
// affine matrix no longer has the affine shape.
void __glTransposeMatrix(MatrixRecord* dst, const MatrixRecord* src) {
  float t[16];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) t[4 * r + c] = src->m[4 * c + r];
  std::memcpy(dst->m, t, sizeof t);
}

// For 10 the loop stops at b = 4, because 10 >> 4 is 0, and returns 3. Zero returns 0, the same as
// 1. The bound on b prevents a shift by 32, which is undefined.
uint32_t __glFloorLog2(uint32_t n) {
  uint32_t b = 1;
  while (b < 32 && (n >> b) != 0) ++b;
  return b - 1;
}

// Scales the first three columns, which makes the scale act before the existing matrix. The
// translation column is therefore unaffected.
void __glApplyScale(RenderContext*, MatrixRecord* mr, const void* xyz) {
  const float* v = static_cast<const float*>(xyz);
  float* m = mr->m;
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 4; ++r) m[4 * c + r] *= v[c];
  // Types at least as general as scale-and-translate already cover a scaled matrix and are kept.
  if (mr->type == MT_IDENTITY || mr->type == MT_VIEWPORT_ORTHO) mr->type = MT_SCALE_TRANSLATE;
}

void __glApplyTranslate(RenderContext*, MatrixRecord* mr, const void* xyz) {
  const float* v = static_cast<const float*>(xyz);
  const Ext x = v[0], y = v[1], z = v[2];
  float* m = mr->m;
  // The new fourth column is the old matrix applied to (x, y, z, 1). All four rows are updated
  // because a general matrix may have a nonzero bottom row. Each row reads only its own elements,
  // so updating in place is correct.
  for (int i = 0; i < 4; ++i) m[12 + i] = static_cast<float>(m[12 + i] + x * m[i] + y * m[4 + i] + z * m[8 + i]);
  if (mr->type > MT_SCALE_TRANSLATE) mr->type = MT_SCALE_TRANSLATE;
}

// The argument is applied before the existing contents of dst, which is both second factor and
// result. The type can be worked out after the product because the multiplication leaves both tags
// intact.
void __glMultMatrixAndType(RenderContext* ctx, MatrixRecord* dst, const void* firstArgument) {
  const MatrixRecord* first = static_cast<const MatrixRecord*>(firstArgument);
  ctx->matrixProcs.multMatrix(dst, first, dst);
  __glMatrixProductType(dst, first, dst);
}

void __glRotate(RenderContext* ctx, float angle, float x, float y, float z) {
  float axis[3] = {x, y, z};
  ctx->matrixProcs.normalize(axis, axis);
  // Degrees to radians, rounded to single before the extended sine and cosine are taken.
  const float a = angle * 0.0174532924f;
  const Ext c = std::cos(static_cast<Ext>(a));
  const Ext s = std::sin(static_cast<Ext>(a));
  const Ext t = 1 - c;
  const Ext ax = axis[0], ay = axis[1], az = axis[2];
  MatrixRecord r{};
  // Provides the zero fourth column and bottom row; the assignments below fill the 3x3 block. For
  // 90 degrees about z, m[1] is 1 and m[4] is -1, turning +x into +y.
  std::memcpy(r.m, kIdentity, sizeof r.m);
  r.m[0] = static_cast<float>(ax * ax + (1 - ax * ax) * c);
  r.m[5] = static_cast<float>(ay * ay + (1 - ay * ay) * c);
  r.m[10] = static_cast<float>(az * az + (1 - az * az) * c);
  r.m[1] = static_cast<float>(t * ax * ay + s * az);
  r.m[4] = static_cast<float>(t * ax * ay - s * az);
  r.m[2] = static_cast<float>(t * ax * az - s * ay);
  r.m[8] = static_cast<float>(t * ax * az + s * ay);
  r.m[6] = static_cast<float>(t * ay * az + s * ax);
  r.m[9] = static_cast<float>(t * ay * az - s * ax);
  // A rotation about z leaves z apart from x and y, which is the planar shape. The test uses the
  // arguments as given, and -0 counts as zero.
  r.type = (isZeroBits(x) && isZeroBits(y)) ? MT_PLANAR : MT_AFFINE;
  __glMultCurrentMatrix(ctx, &r, __glMultMatrixAndType);
}

void __glScale(RenderContext* ctx, float x, float y, float z) {
  // The array lives only for this call, which suffices because the operation is applied before
  // __glMultCurrentMatrix returns.
  const float v[3] = {x, y, z};
  __glMultCurrentMatrix(ctx, v, __glApplyScale);
}

void __glTranslate(RenderContext* ctx, float x, float y, float z) {
  const float v[3] = {x, y, z};
  __glMultCurrentMatrix(ctx, v, __glApplyTranslate);
}
}
