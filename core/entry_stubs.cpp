// The entry stubs: each forwards its arguments unchanged to its slot of the
// live table and returns that procedure's result. A stub tests nothing; the
// procedure in the slot decides what the command does.
#include "vevuror/dispatch.h"

#define VEVUROR_STUB_VISIBILITY_1 __attribute__((visibility("default")))
#define VEVUROR_STUB_VISIBILITY_0 __attribute__((visibility("hidden")))

#define GL_SLOT(slot, name, ret, params, args, bytes, exported) \
  extern "C" VEVUROR_STUB_VISIBILITY_##exported ret APIENTRY name params { return __glDispatch.name args; }
#include "core/dispatch_slots.def"
#undef GL_SLOT
