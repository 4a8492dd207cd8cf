// MatrixRecord: a 4x4 float matrix with the type class that says which of its
// elements are free, and the point-transform procedures chosen by that type.
// MatrixStackEntry: one level of a matrix stack.
#pragma once
#include <cstddef>
#include <cstdint>

struct RenderContext;
struct MatrixRecord;

// out receives x, y, z, w; in holds 2, 3 or 4 floats. out and in are distinct.
using TransformProc = void (*)(float* out, const float* in, const MatrixRecord* m);

// Type classes, each a promise about which elements are zero or one. The
// order matters: a product takes the lower type of its factors.
enum MatrixType : int32_t {
  MT_GENERAL = 0,
  MT_AFFINE = 1,             // bottom row (0, 0, 0, 1)
  MT_PLANAR = 2,             // affine, m[2], m[6], m[8], m[9] zero
  MT_SCALE_TRANSLATE = 3,    // diagonal, translation, m[15] = 1
  MT_IDENTITY = 4,
  MT_VIEWPORT_ORTHO = 5,     // scale-translate made by glOrtho onto the viewport
};

struct MatrixRecord {
  float m[16];  // column-major: row r, column c is m[4c + r]
  int32_t type;
  int16_t viewportWidth;   // only for MT_VIEWPORT_ORTHO
  int16_t viewportHeight;
  TransformProc xform2;
  TransformProc xform3;
  TransformProc xform4;
};
static_assert(offsetof(MatrixRecord, m) == 0);
static_assert(offsetof(MatrixRecord, type) == 64);
static_assert(offsetof(MatrixRecord, viewportWidth) == 68);
static_assert(offsetof(MatrixRecord, viewportHeight) == 70);
static_assert(offsetof(MatrixRecord, xform2) == 72);
static_assert(offsetof(MatrixRecord, xform3) == 76);
static_assert(offsetof(MatrixRecord, xform4) == 80);
static_assert(sizeof(MatrixRecord) == 84);

struct MatrixStackEntry {
  MatrixRecord matrix;
  MatrixRecord inverseTranspose;  // valid while inverseStale is 0
  MatrixRecord combined;          // matrix followed by the projection of projectionSerial
  MatrixRecord inverse;           // transpose of inverseTranspose
  MatrixRecord transpose;
  uint32_t projectionSerial;
  uint8_t inverseStale;
};
static_assert(offsetof(MatrixStackEntry, inverseTranspose) == 84);
static_assert(offsetof(MatrixStackEntry, combined) == 2 * 84);
static_assert(offsetof(MatrixStackEntry, inverse) == 3 * 84);
static_assert(offsetof(MatrixStackEntry, transpose) == 4 * 84);
static_assert(offsetof(MatrixStackEntry, projectionSerial) == 5 * 84);
static_assert(offsetof(MatrixStackEntry, inverseStale) == 5 * 84 + 4);

// An in-place operation on a matrix, applied alike to a current matrix and
// to the combined matrix it feeds.
using MatrixOperation = void (*)(RenderContext* ctx, MatrixRecord* m, const void* argument);

extern "C" {
// Point transforms by type.
void __glTransform2General(float* out, const float* in, const MatrixRecord* m);
void __glTransform3General(float* out, const float* in, const MatrixRecord* m);
void __glTransform4General(float* out, const float* in, const MatrixRecord* m);
void __glTransform2Affine(float* out, const float* in, const MatrixRecord* m);
void __glTransform3Affine(float* out, const float* in, const MatrixRecord* m);
void __glTransform4Affine(float* out, const float* in, const MatrixRecord* m);
void __glTransform2Planar(float* out, const float* in, const MatrixRecord* m);
void __glTransform3Planar(float* out, const float* in, const MatrixRecord* m);
void __glTransform4Planar(float* out, const float* in, const MatrixRecord* m);
void __glTransform2ScaleTranslate(float* out, const float* in, const MatrixRecord* m);
void __glTransform3ScaleTranslate(float* out, const float* in, const MatrixRecord* m);
void __glTransform4ScaleTranslate(float* out, const float* in, const MatrixRecord* m);

void __glPickTransformProcs(RenderContext* ctx, MatrixRecord* m);
void __glPickInverseTransformProcs(RenderContext* ctx, MatrixRecord* m);

// Utilities; none allocates or reports an error.
void __glCopyMatrix(MatrixRecord* dst, const MatrixRecord* src);
void __glMakeIdentity(MatrixRecord* m);
void __glMultMatrix(MatrixRecord* dst, const MatrixRecord* first, const MatrixRecord* second);
void __glMatrixProductType(MatrixRecord* dst, const MatrixRecord* first, const MatrixRecord* second);
void __glNormalize(float* dst, const float* src);
void __glInvertTransposeMatrix(MatrixRecord* dst, const MatrixRecord* src);
void __glTransposeMatrix(MatrixRecord* dst, const MatrixRecord* src);
uint32_t __glFloorLog2(uint32_t n);

// In-place operations (argument: three floats, or a MatrixRecord).
void __glApplyScale(RenderContext* ctx, MatrixRecord* m, const void* xyz);
void __glApplyTranslate(RenderContext* ctx, MatrixRecord* m, const void* xyz);
void __glMultMatrixAndType(RenderContext* ctx, MatrixRecord* dst, const void* first);
void __glRotate(RenderContext* ctx, float angle, float x, float y, float z);
void __glScale(RenderContext* ctx, float x, float y, float z);
void __glTranslate(RenderContext* ctx, float x, float y, float z);
}
