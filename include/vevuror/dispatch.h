// The DispatchTable type and the process-wide dispatch words.
#pragma once
#include <GL/gl.h>
#include <cstdint>

constexpr int kDispatchSlots = 358;
constexpr int kDispatchWords = 360;  // two spare words, zero in every table

// One typed procedure word per command slot, in slot order, then the spare
// words. A table is always copied whole.
struct DispatchTable {
#define GL_SLOT(slot, name, ret, params, args, bytes, exported) ret(APIENTRY* name) params;
#include "core/dispatch_slots.def"
#undef GL_SLOT
  void* spare[2];
};
static_assert(sizeof(DispatchTable) == kDispatchWords * sizeof(void*));

// Slot numbers by command name: kSlot_glBegin == 7.
enum DispatchSlot : int {
#define GL_SLOT(slot, name, ret, params, args, bytes, exported) kSlot_##name = slot,
#include "core/dispatch_slots.def"
#undef GL_SLOT
};

struct RenderContext;

extern "C" {
extern DispatchTable __glDispatch;
extern RenderContext* __glCurrentContext;
extern uint32_t __glBeginMode;

extern const DispatchTable __glNoContextDispatch;
extern const DispatchTable __glImmediateDispatch;
extern const DispatchTable __glCompileDispatch;

// Command names by slot, for the hand-over to another library's entry points.
extern const char* const __glSlotNames[kDispatchSlots];
extern const uint8_t __glSlotArgumentBytes[kDispatchSlots];
extern const uint8_t __glSlotExported[kDispatchSlots];

void __glSetNoContextDispatch();
void __glCopyDispatch(const DispatchTable* source, DispatchTable* destination);
void __glSetError(GLenum code);

void APIENTRY __glImmBegin(GLenum mode);
void APIENTRY __glImmEnd();
void APIENTRY __glImmFinish();
void APIENTRY __glImmFlush();

// The shared empty procedure; it stands in slots of many signatures, which is
// sound because it is cdecl (the caller pops) and reads nothing.
void __glNop();
void __glEndDefault(RenderContext* ctx);
}

// Begin-mode values.
constexpr uint32_t kBeginOutside = 0;
constexpr uint32_t kBeginInside = 1;
constexpr uint32_t kBeginValidate = 2;

// Address of a slot's word inside a table, by slot number.
inline void** __glSlotWord(DispatchTable* table, int slot) {
  return reinterpret_cast<void**>(table) + slot;
}
