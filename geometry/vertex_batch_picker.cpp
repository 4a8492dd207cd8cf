// The batch-cache picker, the last step of validation. Without the batch
// cache, glBegin, glEnd and the vector glVertex forms of the table in use are
// the plain immediate procedures, whatever an earlier state had put there.
#include "geometry/assembly_procs.h"

extern "C" {

void __glPickVcacheProcs(RenderContext* ctx) {
  DispatchTable* t = ctx->activeDispatch;
  if (t == nullptr) return;
  t->glBegin = __glImmBegin;
  t->glEnd = __glImmEnd;
  t->glVertex2fv = __glImmVertex2fv;
  t->glVertex3fv = __glImmVertex3fv;
  t->glVertex4fv = __glImmVertex4fv;
}
}
