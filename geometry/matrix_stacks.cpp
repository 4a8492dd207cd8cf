// The three matrix stacks, the combined modelview-projection matrix that
// takes object coordinates straight to clip coordinates, the lazily computed
// inverse transpose, and the object-space cull-vertex eye position.
#include <cstring>

#include "geometry/geometry_procs.h"
#include "vevuror/render_context.h"

namespace {

// Keeps the modelview, projection and texture stacks, plus everything derived from their top
// entries. Load and in-place commands go through a table indexed by matrix mode. After changing a
// matrix each handler picks its transform procedures and, except for texture, rebuilds the
// combined matrix and refreshes what depends on it. The top modelview entry is kept combined with
// the top projection matrix, while deeper entries may lag. Serial numbers reveal the lag when an
// entry is popped. Inverses are only marked stale on a change, and the object-space eye position
// waits for them. Matrix and pick procedures must be installed before any of this runs.
MatrixStacks& stacks(RenderContext* ctx) { return ctx->matrixStacks; }

// Row-vector order: the modelview is applied first, then the projection. The installed
// __glMultMatrix writes only the sixteen elements, so the type and procedures of combined stay out
// of date until refresh runs.
void recomputeCombined(RenderContext* ctx, MatrixStackEntry* e, const MatrixStackEntry* p) {
  ctx->matrixProcs.multMatrix(&e->combined, &e->matrix, &p->matrix);
}

void refresh(RenderContext* ctx) {
  ctx->pick.combinedMatrix(ctx, &stacks(ctx).modelViewTop->combined);
}

void eye(RenderContext* ctx) { ctx->pick.objectEyePosition(ctx, stacks(ctx).modelViewTop); }

// A new serial for the top projection matrix, so that modelview entries made
// with the old one are known to be out of date.
void newProjectionSerial(RenderContext* ctx) {
  MatrixStacks& s = stacks(ctx);
  const uint32_t next = s.projectionSerial + 1;
  // Unsigned wrap-around gives 0, a value old modelview entries may still carry, so all serials
  // are renumbered instead. The renumbering gives the top projection entry a usable serial as
  // well.
  if (next == 0) {
    __glRenumberProjectionSerials(ctx);
    return;
  }
  s.projectionSerial = next;
  s.projectionTop->projectionSerial = next;
}

// After the projection matrix changed: the top modelview entry follows it.
void projectionChanged(RenderContext* ctx) {
  MatrixStacks& s = stacks(ctx);
  ctx->pick.transform(ctx, &s.projectionTop->matrix);
  // The new serial must exist before it is copied to the modelview entry below. Deeper modelview
  // entries keep the old number and so are recombined when popped. The eye position is not
  // recomputed, since it depends on the modelview alone.
  newProjectionSerial(ctx);
  MatrixStackEntry* e = s.modelViewTop;
  e->projectionSerial = s.projectionTop->projectionSerial;
  recomputeCombined(ctx, e, s.projectionTop);
  refresh(ctx);
}

// Load and in-place operation per matrix mode.
void loadModelView(RenderContext* ctx, const MatrixRecord* m) {
  // The inverse is only marked stale here, so a run of loads costs no inversions. The transform
  // pick follows the copy because it selects by the type just copied.
  MatrixStacks& s = stacks(ctx);
  MatrixStackEntry* e = s.modelViewTop;
  ctx->matrixProcs.copyMatrix(&e->matrix, m);
  e->inverseStale = 1;
  ctx->pick.transform(ctx, &e->matrix);
  e->projectionSerial = s.projectionTop->projectionSerial;
  recomputeCombined(ctx, e, s.projectionTop);
  refresh(ctx);
  eye(ctx);
}

// Relies on the top entry's combined matrix already matching the current projection, which the
// projection handlers and the modelview pop maintain. The serial therefore needs no update. The
// operation runs twice with the same argument, so it must not alter that argument.
void operateModelView(RenderContext* ctx, const void* argument, MatrixOperation op) {
  MatrixStackEntry* e = stacks(ctx).modelViewTop;
  op(ctx, &e->matrix, argument);
  e->inverseStale = 1;
  ctx->pick.transform(ctx, &e->matrix);
  // Applied first to the modelview, the operation is applied first to the
  // combined matrix too, which saves a full product.
  op(ctx, &e->combined, argument);
  refresh(ctx);
  eye(ctx);
}

// The top projection matrix has to be final before projectionChanged runs, as that function reads
// it to pick procedures and to rebuild the combined matrix.
void loadProjection(RenderContext* ctx, const MatrixRecord* m) {
  ctx->matrixProcs.copyMatrix(&stacks(ctx).projectionTop->matrix, m);
  projectionChanged(ctx);
}

void operateProjection(RenderContext* ctx, const void* argument, MatrixOperation op) {
  op(ctx, &stacks(ctx).projectionTop->matrix, argument);
  projectionChanged(ctx);
}

// Texture matrices take no part in the combined matrix, so there is no serial to advance and
// nothing to refresh beyond the matrix's own procedures.
void loadTexture(RenderContext* ctx, const MatrixRecord* m) {
  MatrixRecord* t = &stacks(ctx).textureTop->matrix;
  ctx->matrixProcs.copyMatrix(t, m);
  ctx->pick.transform(ctx, t);
}

void operateTexture(RenderContext* ctx, const void* argument, MatrixOperation op) {
  MatrixRecord* t = &stacks(ctx).textureTop->matrix;
  op(ctx, t, argument);
  ctx->pick.transform(ctx, t);
}

// One row per matrix mode. operate takes the operation as a parameter, so scale, translate and
// general products share the same follow-up work for a mode.
struct ModeOperations {
  void (*load)(RenderContext* ctx, const MatrixRecord* m);
  void (*operate)(RenderContext* ctx, const void* argument, MatrixOperation op);
};

// Indexed by matrix mode - GL_MODELVIEW.
constexpr ModeOperations kModeOperations[] = {
    {loadModelView, operateModelView},
    {loadProjection, operateProjection},
    {loadTexture, operateTexture},
};

// GL_MODELVIEW, GL_PROJECTION and GL_TEXTURE are consecutive, giving indexes 0, 1 and 2. There is
// no range check, so matrixMode must already hold one of the three.
const ModeOperations& modeOperations(RenderContext* ctx) {
  return kModeOperations[ctx->transformMode.matrixMode - GL_MODELVIEW];
}

// Sets only the matrix itself. The inverse and combined fields are left alone because projection
// and texture entries make no use of them here.
void initIdentityEntry(RenderContext* ctx, MatrixStackEntry* e) {
  ctx->matrixProcs.makeIdentity(&e->matrix);
  ctx->pick.transform(ctx, &e->matrix);
}

}  // namespace

extern "C" {

void __glLoadCurrentMatrix(RenderContext* ctx, const MatrixRecord* m) { modeOperations(ctx).load(ctx, m); }

// argument is passed on untyped and must have the layout the operation expects: three floats for
// __glApplyScale, a MatrixRecord for __glMultMatrixAndType.
void __glMultCurrentMatrix(RenderContext* ctx, const void* argument, MatrixOperation operation) {
  modeOperations(ctx).operate(ctx, argument, operation);
}

// A pushed level is a whole copy, procedures included: the level above may
// never have been used, and a zero-filled record has no transform procedures.
void __glPushModelViewMatrix(RenderContext* ctx) {
  MatrixStacks& s = stacks(ctx);
  MatrixStackEntry* e = s.modelViewTop;
  // With a depth of 32 the last entry is index 31, so 31 pushes succeed and the next reports
  // overflow with the stack unchanged.
  if (e >= s.modelViewStack + ctx->limits.modelViewStackDepth - 1) {
    __glSetError(GL_STACK_OVERFLOW);
    return;
  }
  e[1] = e[0];
  // Nothing is refreshed, because the new top equals the old one and everything derived from it
  // still holds.
  s.modelViewTop = e + 1;
}

void __glPopModelViewMatrix(RenderContext* ctx) {
  MatrixStacks& s = stacks(ctx);
  if (s.modelViewTop <= s.modelViewStack) {
    __glSetError(GL_STACK_UNDERFLOW);
    return;
  }
  MatrixStackEntry* e = --s.modelViewTop;
  // The projection may have changed while this entry was covered. For example, an entry combined
  // under serial 7 is rebuilt if the projection top now carries 9, and its stored product is
  // reused if it still carries 7.
  if (e->projectionSerial != s.projectionTop->projectionSerial) {
    e->projectionSerial = s.projectionTop->projectionSerial;
    recomputeCombined(ctx, e, s.projectionTop);
  }
  // Needed even when the product was reused, since the procedures in effect were chosen for the
  // entry just popped.
  refresh(ctx);
  eye(ctx);
}

void __glLoadIdentityModelView(RenderContext* ctx) {
  MatrixStacks& s = stacks(ctx);
  MatrixStackEntry* e = s.modelViewTop;
  ctx->matrixProcs.makeIdentity(&e->matrix);
  ctx->matrixProcs.makeIdentity(&e->inverseTranspose);
  // The inverse transpose of identity is identity, so it is written directly and marked current.
  // The later eye computation can then use it at once instead of waiting for an inversion.
  e->inverseStale = 0;
  ctx->pick.transform(ctx, &e->matrix);
  ctx->pick.inverseTransform(ctx, &e->inverseTranspose);
  e->projectionSerial = s.projectionTop->projectionSerial;
  recomputeCombined(ctx, e, s.projectionTop);
  refresh(ctx);
  eye(ctx);
}

void __glPushProjectionMatrix(RenderContext* ctx) {
  MatrixStacks& s = stacks(ctx);
  MatrixStackEntry* p = s.projectionTop;
  if (p >= s.projectionStack + ctx->limits.projectionStackDepth - 1) {
    __glSetError(GL_STACK_OVERFLOW);
    return;
  }
  p[1].matrix = p[0].matrix;
  // The copy holds the same matrix, so it shares the serial. A push followed directly by a pop
  // thus leaves the modelview entry matching and costs no product.
  p[1].projectionSerial = p[0].projectionSerial;
  s.projectionTop = p + 1;
}

void __glPopProjectionMatrix(RenderContext* ctx) {
  MatrixStacks& s = stacks(ctx);
  if (s.projectionTop <= s.projectionStack) {
    __glSetError(GL_STACK_UNDERFLOW);
    return;
  }
  MatrixStackEntry* p = --s.projectionTop;
  MatrixStackEntry* e = s.modelViewTop;
  // The serials differ when the projection was changed above this level. Only the top modelview
  // entry is repaired here; deeper ones are checked by their own pop.
  if (p->projectionSerial != e->projectionSerial) {
    e->projectionSerial = p->projectionSerial;
    recomputeCombined(ctx, e, p);
  }
  refresh(ctx);
}

void __glLoadIdentityProjection(RenderContext* ctx) {
  ctx->matrixProcs.makeIdentity(&stacks(ctx).projectionTop->matrix);
  projectionChanged(ctx);
}

void __glPushTextureMatrix(RenderContext* ctx) {
  MatrixStacks& s = stacks(ctx);
  MatrixStackEntry* t = s.textureTop;
  if (t >= s.textureStack + ctx->limits.textureStackDepth - 1) {
    __glSetError(GL_STACK_OVERFLOW);
    return;
  }
  // The whole record is copied, transform procedures included, so the new level is usable without
  // another pick.
  t[1].matrix = t[0].matrix;
  s.textureTop = t + 1;
}

void __glPopTextureMatrix(RenderContext* ctx) {
  MatrixStacks& s = stacks(ctx);
  if (s.textureTop <= s.textureStack) {
    __glSetError(GL_STACK_UNDERFLOW);
    return;
  }
  // The uncovered entry kept its procedures from when it was last changed, so no pick is needed.
  --s.textureTop;
}

void __glLoadIdentityTexture(RenderContext* ctx) {
  MatrixRecord* t = &stacks(ctx).textureTop->matrix;
  ctx->matrixProcs.makeIdentity(t);
  ctx->pick.transform(ctx, t);
}

// Brings a stale entry up to date. The flag must be cleared before the eye position is requested,
// because __glComputeObjectEyePosition returns early on a stale inverse.
void __glComputeModelViewInverse(RenderContext* ctx, MatrixStackEntry* e) {
  ctx->matrixProcs.invertTransposeMatrix(&e->inverseTranspose, &e->matrix);
  ctx->pick.inverseTransform(ctx, &e->inverseTranspose);
  e->inverseStale = 0;
  ctx->pick.objectEyePosition(ctx, e);
}

// Derives the type of the product from its two factors, since the multiplication itself does not
// track it. The type must be set before the transform pick, which selects by it. The vertex
// procedures are picked last, once the combined matrix is complete.
void __glUpdateCombinedMatrix(RenderContext* ctx, MatrixRecord* combined) {
  MatrixStacks& s = stacks(ctx);
  __glMatrixProductType(combined, &s.modelViewTop->matrix, &s.projectionTop->matrix);
  ctx->pick.transform(ctx, combined);
  __glPickVertexProcs(ctx);
}

void __glComputeObjectEyePosition(RenderContext* ctx, MatrixStackEntry* e) {
  float* out = stacks(ctx).objectEyePosition;
  const CullVertexState& cv = ctx->cullVertex;
  // An explicitly set object-space position wins over the eye-space one and needs no inverse, so
  // this test comes before the stale check.
  if (cv.objectPositionSet) {
    std::memcpy(out, cv.objectPosition, 4 * sizeof(float));
    return;
  }
  // The inverse computation calls back once it has run.
  if (e->inverseStale) return;
  // inverseTranspose is what the inversion stores, so transposing it yields the plain inverse.
  // __glTransposeMatrix leaves the type field alone, and the picks that follow use whatever type
  // the two destination records hold.
  __glTransposeMatrix(&e->transpose, &e->matrix);
  __glTransposeMatrix(&e->inverse, &e->inverseTranspose);
  ctx->pick.transform(ctx, &e->transpose);
  ctx->pick.transform(ctx, &e->inverse);
  const float* p = cv.eyePosition;
  uint32_t wBits;
  std::memcpy(&wBits, &p[3], sizeof wBits);
  // Masking off the sign bit makes -0 count as zero too. A nonzero w means a position, which the
  // full inverse carries back with its translation.
  if ((wBits & 0x7FFFFFFFu) != 0) {
    e->inverse.xform4(out, p, &e->inverse);
  } else {
    // A direction goes back to object space through the inverse as well,
    // with its translation left out.
    const float direction[4] = {p[0], p[1], p[2], 0.0f};
    e->inverse.xform4(out, direction, &e->inverse);
    // A general inverse can produce a nonzero w even from a direction, so it is forced back to 0.
    // With a modelview that only translates by -5 in z, the direction (0, 0, 1, 0) comes back
    // unchanged.
    out[3] = 0.0f;
  }
}

// Restarts the numbering after the serial counter wraps. Modelview entries get 0 and projection
// entries 1 to n, so no modelview entry matches and each is recombined when it next surfaces. With
// n = 4 the counter becomes 5 and the next change takes 6.
void __glRenumberProjectionSerials(RenderContext* ctx) {
  MatrixStacks& s = stacks(ctx);
  for (int i = 0; i < ctx->limits.modelViewStackDepth; ++i) s.modelViewStack[i].projectionSerial = 0;
  const int n = ctx->limits.projectionStackDepth;
  for (int i = 0; i < n; ++i) s.projectionStack[i].projectionSerial = static_cast<uint32_t>(i + 1);
  s.projectionSerial = static_cast<uint32_t>(n + 1);
}

// Returns false when the allocation fails. The array holds four plane coefficients per clip plane
// and is released by __glFreeTransform.
bool __glInitClipPlanes(RenderContext* ctx) {
  ctx->transformMode.eyeClipPlanes =
      static_cast<float(*)[4]>(__glCalloc(ctx, ctx->limits.clipPlanes, 4 * sizeof(float)));
  return ctx->transformMode.eyeClipPlanes != nullptr;
}

void __glInitTransform(RenderContext* ctx) {
  MatrixStacks& s = stacks(ctx);
  const ImplementationLimits& lim = ctx->limits;
  // Two records per clip plane plus a fixed extra: with 6 planes, 12 plus kClipScratchExtra.
  const int scratch = 2 * lim.clipPlanes + kClipScratchExtra;
  s.modelViewStack =
      static_cast<MatrixStackEntry*>(__glCalloc(ctx, lim.modelViewStackDepth, sizeof(MatrixStackEntry)));
  s.projectionStack =
      static_cast<MatrixStackEntry*>(__glCalloc(ctx, lim.projectionStackDepth, sizeof(MatrixStackEntry)));
  s.textureStack = static_cast<MatrixStackEntry*>(__glCalloc(ctx, lim.textureStackDepth, sizeof(MatrixStackEntry)));
  s.clipScratchVertices = static_cast<VertexRecord*>(__glCalloc(ctx, scratch, sizeof(VertexRecord)));
  // The four results are tested together, and blocks that did succeed stay in the context, where
  // __glFreeTransform can release them.
  if (s.modelViewStack == nullptr || s.projectionStack == nullptr || s.textureStack == nullptr ||
      s.clipScratchVertices == nullptr) {
    // A context cannot transform a single vertex without its stacks.
    ctx->imports.fatal(ctx, "out of memory for the matrix stacks");
    return;
  }

  ctx->transformMode.matrixMode = GL_MODELVIEW;
  __glSetDepthRange(ctx, 0.0, 1.0);

  // Matrix, inverse transpose and combined all start as identity, and the serials of both stacks
  // start at the same zero, so the first entry is consistent without a product or an inversion.
  s.modelViewTop = s.modelViewStack;
  MatrixStackEntry* e = s.modelViewTop;
  ctx->matrixProcs.makeIdentity(&e->matrix);
  ctx->matrixProcs.makeIdentity(&e->inverseTranspose);
  ctx->matrixProcs.makeIdentity(&e->combined);
  ctx->pick.transform(ctx, &e->matrix);
  ctx->pick.inverseTransform(ctx, &e->inverseTranspose);
  ctx->pick.transform(ctx, &e->combined);

  s.projectionTop = s.projectionStack;
  initIdentityEntry(ctx, s.projectionTop);
  // Has to wait until both tops are set, since updating the combined matrix reads the modelview
  // and projection types.
  refresh(ctx);

  CullVertexState& cv = ctx->cullVertex;
  // A w of 0 makes the default eye a direction along +z instead of a point. The flag is cleared
  // before eye runs so that the object-space value is derived from the modelview.
  const float towardViewer[4] = {0.0f, 0.0f, 1.0f, 0.0f};
  std::memcpy(cv.eyePosition, towardViewer, sizeof towardViewer);
  std::memcpy(cv.objectPosition, towardViewer, sizeof towardViewer);
  cv.objectPositionSet = 0;
  eye(ctx);

  s.textureTop = s.textureStack;
  initIdentityEntry(ctx, s.textureTop);

  for (int i = 0; i < scratch; ++i) {
    VertexRecord& v = s.clipScratchVertices[i];
    v.complete = __glCompleteVertex4;
    v.color = v.front;
  }
  // Only z is written; the initial GL normal is (0, 0, 1).
  ctx->current.currentNormal[2] = 1.0f;
}

// Also fits a partly initialised context, since null blocks are skipped. Clearing the pointers
// afterwards, tops included, leaves nothing dangling and makes a second call do nothing.
void __glFreeTransform(RenderContext* ctx) {
  MatrixStacks& s = stacks(ctx);
  void* blocks[] = {ctx->transformMode.eyeClipPlanes, s.modelViewStack, s.projectionStack, s.textureStack,
                    s.clipScratchVertices};
  for (void* block : blocks)
    if (block != nullptr) __glFree(ctx, block);
  ctx->transformMode.eyeClipPlanes = nullptr;
  s.modelViewStack = s.modelViewTop = nullptr;
  s.projectionStack = s.projectionTop = nullptr;
  s.textureStack = s.textureTop = nullptr;
  s.clipScratchVertices = nullptr;
}

// Fills the table that the stack code calls through. __glInitTransform already uses makeIdentity,
// so the pointers must be in place before it. The modelview versions of push, pop and load
// identity match the initial matrix mode, and __glPickMatrixProcs replaces them by mode.
void __glInstallMatrixProcs(RenderContext* ctx) {
  MatrixProcs& m = ctx->matrixProcs;
  m.copyMatrix = __glCopyMatrix;
  m.invertTransposeMatrix = __glInvertTransposeMatrix;
  m.makeIdentity = __glMakeIdentity;
  m.multMatrix = __glMultMatrix;
  m.normalize = __glNormalize;
  m.pushMatrix = __glPushModelViewMatrix;
  m.popMatrix = __glPopModelViewMatrix;
  m.loadIdentity = __glLoadIdentityModelView;
  m.computeInverse = __glComputeModelViewInverse;
}
}
