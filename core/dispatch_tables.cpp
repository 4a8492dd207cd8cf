// The three fixed dispatch tables, the live table and the words that say which
// context is current and whether validation is pending.
#include <cstddef>
#include <cstring>

#include "core/immediate_procs.h"

extern "C" {
DispatchTable __glDispatch;
RenderContext* __glCurrentContext;
uint32_t __glBeginMode;
}

// Every slot's no-context procedure, typed as its command: the thirteen
// assembly procedures, one per argument size, under a name per slot.
#define GL_SLOT(slot, name, ret, params, args, bytes, exported) \
  extern "C" ret APIENTRY __glNoContext_##name params __asm__("__glNoContext" #bytes);
#include "core/dispatch_slots.def"
#undef GL_SLOT

namespace {

// The argument bytes of a stdcall procedure type, as the callee pops them.
template <typename T>
constexpr int argumentBytes = 0;
template <typename R, typename... A>
constexpr int argumentBytes<R(APIENTRY*)(A...)> = (0 + ... + ((sizeof(A) + 3) & ~3u));

#define GL_SLOT(slot, name, ret, params, args, bytes, exported)                        \
  static_assert(argumentBytes<decltype(DispatchTable::name)> == bytes,                 \
                #name " argument bytes disagree with its prototype");                  \
  static_assert(offsetof(DispatchTable, name) == slot * sizeof(void*), #name " slot");
#include "core/dispatch_slots.def"
#undef GL_SLOT

constexpr DispatchTable noContextTable() {
  return DispatchTable{
#define GL_SLOT(slot, name, ret, params, args, bytes, exported) __glNoContext_##name,
#include "core/dispatch_slots.def"
#undef GL_SLOT
      {nullptr, nullptr}};
}

// The EXT and GL 1.1 forms of these commands are one procedure in every table.
constexpr void shareExtensionForms(DispatchTable& t) {
  t.glArrayElementEXT = t.glArrayElement;
  t.glDrawArraysEXT = t.glDrawArrays;
  t.glGetPointervEXT = t.glGetPointerv;
}

constexpr DispatchTable immediateTable() {
  DispatchTable t = noContextTable();
#define IMMEDIATE(command, procedure) t.command = procedure;
#include "core/immediate_procs.def"
#undef IMMEDIATE
  shareExtensionForms(t);
  return t;
}

constexpr DispatchTable compileTable() {
  DispatchTable t = noContextTable();
  const DispatchTable immediate = immediateTable();
#define AT_ONCE(command) t.command = immediate.command;
#include "core/compile_at_once.def"
#undef AT_ONCE
#define COMPILE(command, procedure) t.command = procedure;
#include "core/compile_procs.def"
#undef COMPILE
  shareExtensionForms(t);
  return t;
}

}  // namespace

extern "C" {
constinit const DispatchTable __glNoContextDispatch = noContextTable();
constinit const DispatchTable __glImmediateDispatch = immediateTable();
constinit const DispatchTable __glCompileDispatch = compileTable();

const char* const __glSlotNames[kDispatchSlots] = {
#define GL_SLOT(slot, name, ret, params, args, bytes, exported) #name,
#include "core/dispatch_slots.def"
#undef GL_SLOT
};

const uint8_t __glSlotArgumentBytes[kDispatchSlots] = {
#define GL_SLOT(slot, name, ret, params, args, bytes, exported) bytes,
#include "core/dispatch_slots.def"
#undef GL_SLOT
};

const uint8_t __glSlotExported[kDispatchSlots] = {
#define GL_SLOT(slot, name, ret, params, args, bytes, exported) exported,
#include "core/dispatch_slots.def"
#undef GL_SLOT
};

void __glCopyDispatch(const DispatchTable* source, DispatchTable* destination) {
  std::memcpy(destination, source, sizeof(DispatchTable));
}

void __glSetNoContextDispatch() { __glCopyDispatch(&__glNoContextDispatch, &__glDispatch); }
}
