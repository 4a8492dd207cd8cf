// The assembler's front end: the node pool, the register nodes, the operand
// and instruction constructors, the builders, labels and fix-ups, the code room
// and the generation's error.
#include <cstring>

#include "codegen/og_state.h"

namespace {

// Given by the constructors once the pool is used up; never part of the pool.
OgNode gSpareNode;

// Set in the static data, cleared by the first __glOgReset of the process.
uint8_t gRegistersUnwritten = 1;

// Register numbers of __glOgRegisterNodes, in its order.
constexpr int32_t kRegisterNumbers[kOgRegisterNodeCount] = {
    0, 3, 1, 2, 4, 5, 6, 7,  // eax, ebx, ecx, edx, esp, ebp, esi, edi
    0, 1, 2, 3, 4, 5, 6, 7,  // al, cl, dl, bl, ah, ch, dh, bh
    0, 1, 2, 3, 4, 5, 6, 7,  // st(0) to st(7)
};

// Addresses are compared as integers because C++ gives no defined order to pointers into different
// objects.
uintptr_t Word(const void* p) { return reinterpret_cast<uintptr_t>(p); }

}  // namespace

extern "C" {

OgNode __glOgNodePool[kOgNodePoolSize];
// The next free node. Nodes are handed out in order and given back only all together, by
// __glOgReset.
OgNode* __glOgNodeCursor = __glOgNodePool;

#define OG_REG(kind) {kind, {0}, {0}, {0}, {0}}
// Only the kinds are set here. The numbers stay 0 until the first __glOgReset, and before it every
// register node would encode as register 0 of its kind.
OgNode __glOgRegisterNodes[kOgRegisterNodeCount] = {
    OG_REG(kOgReg32), OG_REG(kOgReg32), OG_REG(kOgReg32), OG_REG(kOgReg32),
    OG_REG(kOgReg32), OG_REG(kOgReg32), OG_REG(kOgReg32), OG_REG(kOgReg32),
    OG_REG(kOgReg8),  OG_REG(kOgReg8),  OG_REG(kOgReg8),  OG_REG(kOgReg8),
    OG_REG(kOgReg8),  OG_REG(kOgReg8),  OG_REG(kOgReg8),  OG_REG(kOgReg8),
    OG_REG(kOgFpuReg), OG_REG(kOgFpuReg), OG_REG(kOgFpuReg), OG_REG(kOgFpuReg),
    OG_REG(kOgFpuReg), OG_REG(kOgFpuReg), OG_REG(kOgFpuReg), OG_REG(kOgFpuReg),
};
#undef OG_REG

// The one record of the routine being generated, shared by the encoder, the labels and the code
// room. Two routines therefore cannot be generated at the same time.
OgGeneration __glOgGeneration;

void __glOgFail(int32_t err) {
  // The first error is kept, so the caller sees the cause and not a later consequence.
  if (__glOgGeneration.error == kOgErrorNone) __glOgGeneration.error = err;
}

bool __glOgInRoom(const uint8_t* address) {
  const OgGeneration& g = __glOgGeneration;
  // roomEnd itself counts as inside, because a label may be bound just past the last byte written.
  return g.roomSet && Word(address) >= Word(g.roomStart) && Word(address) <= Word(g.roomEnd);
}

// Distance from a place in the code to a target, as it will be when the code runs. Inside the room
// both addresses belong to the write view and their difference holds for either view. For a target
// outside, from is first moved to the run view: with the room at 0x1000, its run view at 0x9000
// and from at 0x1010, a target at 0xA000 is 0xFF0 away.
int64_t __glOgDistance(const uint8_t* target, const uint8_t* from) {
  const OgGeneration& g = __glOgGeneration;
  uintptr_t source = Word(from);
  if (!__glOgInRoom(target) && g.roomSet) source = source - Word(g.roomStart) + Word(g.runStart);
  return static_cast<int64_t>(Word(target)) - static_cast<int64_t>(source);
}

// ---- Pool and operands ----

void __glOgReset() {
  // Every node handed out before becomes free for reuse, so no operand, label or instruction may
  // be kept across this call. Register nodes live outside the pool and stay valid.
  __glOgNodeCursor = __glOgNodePool;
  if (gRegistersUnwritten) {
    for (int32_t i = 0; i < kOgRegisterNodeCount; ++i) __glOgRegisterNodes[i].a.value = kRegisterNumbers[i];
    gRegistersUnwritten = 0;
  }
  // This also forgets the code room, so __glOgSetCodeRoom has to be called after the reset and
  // before anything is emitted.
  std::memset(&__glOgGeneration, 0, sizeof(__glOgGeneration));
}

// Never returns null. Only the kind is set; the other fields may still hold data of an earlier
// routine, so each constructor has to fill the ones its kind uses.
OgNode* __glOgNewNode(int32_t kind) {
  OgNode* node = __glOgNodeCursor;
  if (Word(node) < Word(__glOgNodePool) || Word(node) >= Word(__glOgNodePool + kOgNodePoolSize)) {
    __glOgFail(kOgErrorNodePoolFull);
    // From here on the constructors hand out the same node and overwrite each other's data.
    // Nothing is encoded from it, because the recorded error stops Encode.
    node = &gSpareNode;
  } else {
    __glOgNodeCursor = node + 1;
  }
  node->kind = kind;
  return node;
}

OgNode* __glOgImm(int32_t value) {
  OgNode* node = __glOgNewNode(kOgImmediate);
  node->a.value = value;
  return node;
}

// A null displacement, base or index means that part is absent. Nothing is checked here; a bad
// combination is refused by StageModRM when an instruction uses the node.
OgNode* __glOgMem(OgNode* displacement, OgNode* base, OgNode* index, int32_t scale) {
  OgNode* node = __glOgNewNode(kOgMemory);
  node->a.node = displacement;
  node->b.value = scale;
  node->c.node = base;
  node->d.node = index;
  return node;
}

// For a label, a is the width of its forward jumps, b the list of waiting fix-ups and c the bound
// address. b and c must be cleared, since a reused node would otherwise look bound or carry old
// fix-ups.
static OgNode* NewLabel(int32_t width) {
  OgNode* node = __glOgNewNode(kOgLabel);
  node->a.value = width;
  node->b.node = nullptr;
  node->c.address = nullptr;
  node->d.text = nullptr;
  return node;
}

OgNode* __glOgNewLabel() { return NewLabel(1); }
// Meant for conditional jumps to a place shortly ahead; they take 2 bytes instead of 6.
OgNode* __glOgNewShortLabel() { return NewLabel(0); }

// ---- Instructions ----

OgNode* __glOgInstr(int32_t opcode, OgNode* first, OgNode* second) {
  OgNode* node = __glOgNewNode(kOgInstruction);
  // Operands are linked, not copied, so a label bound or changed before the instruction is emitted
  // is seen in its new state.
  node->a.value = opcode;
  node->b.node = first;
  node->c.node = second;
  return node;
}

OgNode* __glOgInstr1(int32_t opcode, OgNode* operand) { return __glOgInstr(opcode, operand, nullptr); }

OgNode* __glOgMov(OgNode* dst, OgNode* src) { return __glOgInstr(kOgOpMov, dst, src); }
OgNode* __glOgLea(OgNode* dst, OgNode* src) { return __glOgInstr(kOgOpLea, dst, src); }
OgNode* __glOgPush(OgNode* op) { return __glOgInstr1(kOgOpPush, op); }
OgNode* __glOgPop(OgNode* op) { return __glOgInstr1(kOgOpPop, op); }
OgNode* __glOgInc(OgNode* op) { return __glOgInstr1(kOgOpInc, op); }
OgNode* __glOgDec(OgNode* op) { return __glOgInstr1(kOgOpDec, op); }
OgNode* __glOgJa(OgNode* label) { return __glOgInstr1(kOgOpJa, label); }
OgNode* __glOgJae(OgNode* label) { return __glOgInstr1(kOgOpJae, label); }
OgNode* __glOgJb(OgNode* label) { return __glOgInstr1(kOgOpJb, label); }
OgNode* __glOgJbe(OgNode* label) { return __glOgInstr1(kOgOpJbe, label); }
OgNode* __glOgJge(OgNode* label) { return __glOgInstr1(kOgOpJge, label); }
OgNode* __glOgJl(OgNode* label) { return __glOgInstr1(kOgOpJl, label); }
OgNode* __glOgJle(OgNode* label) { return __glOgInstr1(kOgOpJle, label); }
OgNode* __glOgJg(OgNode* label) { return __glOgInstr1(kOgOpJg, label); }
OgNode* __glOgJe(OgNode* label) { return __glOgInstr1(kOgOpJe, label); }
OgNode* __glOgJne(OgNode* label) { return __glOgInstr1(kOgOpJne, label); }
OgNode* __glOgJns(OgNode* label) { return __glOgInstr1(kOgOpJns, label); }
OgNode* __glOgCall(OgNode* target) { return __glOgInstr1(kOgOpCall, target); }
OgNode* __glOgJmp(OgNode* label) { return __glOgInstr1(kOgOpJmp, label); }
OgNode* __glOgJmpIndirect(OgNode* op) { return __glOgInstr1(kOgOpJmpIndirect, op); }
// Instructions without operands must have both links null, or StageInstruction refuses them.
OgNode* __glOgRet() { return __glOgInstr1(kOgOpRet, nullptr); }
OgNode* __glOgCmp(OgNode* a, OgNode* b) { return __glOgInstr(kOgOpCmp, a, b); }
OgNode* __glOgAdd(OgNode* dst, OgNode* src) { return __glOgInstr(kOgOpAdd, dst, src); }
OgNode* __glOgImul(OgNode* dst, OgNode* src) { return __glOgInstr(kOgOpImul, dst, src); }
OgNode* __glOgSub(OgNode* dst, OgNode* src) { return __glOgInstr(kOgOpSub, dst, src); }
OgNode* __glOgAnd(OgNode* dst, OgNode* src) { return __glOgInstr(kOgOpAnd, dst, src); }
OgNode* __glOgOr(OgNode* dst, OgNode* src) { return __glOgInstr(kOgOpOr, dst, src); }
OgNode* __glOgXor(OgNode* dst, OgNode* src) { return __glOgInstr(kOgOpXor, dst, src); }
OgNode* __glOgShl(OgNode* dst, OgNode* count) { return __glOgInstr(kOgOpShl, dst, count); }
OgNode* __glOgShr(OgNode* dst, OgNode* count) { return __glOgInstr(kOgOpShr, dst, count); }
OgNode* __glOgSar(OgNode* dst, OgNode* count) { return __glOgInstr(kOgOpSar, dst, count); }
OgNode* __glOgTest(OgNode* a, OgNode* b) { return __glOgInstr(kOgOpTest, a, b); }
OgNode* __glOgOpSize16() { return __glOgInstr1(kOgOpOpSize16, nullptr); }
OgNode* __glOgFld(OgNode* op) { return __glOgInstr1(kOgOpFld, op); }
OgNode* __glOgFild(OgNode* op) { return __glOgInstr1(kOgOpFild, op); }
OgNode* __glOgFild64(OgNode* op) { return __glOgInstr1(kOgOpFild64, op); }
OgNode* __glOgFxch(OgNode* op) { return __glOgInstr1(kOgOpFxch, op); }
OgNode* __glOgFst(OgNode* op) { return __glOgInstr1(kOgOpFst, op); }
OgNode* __glOgFstp(OgNode* op) { return __glOgInstr1(kOgOpFstp, op); }
OgNode* __glOgFstp64(OgNode* op) { return __glOgInstr1(kOgOpFstp64, op); }
OgNode* __glOgFist(OgNode* op) { return __glOgInstr1(kOgOpFist, op); }
OgNode* __glOgFistp64(OgNode* op) { return __glOgInstr1(kOgOpFistp64, op); }
OgNode* __glOgFmul(OgNode* op) { return __glOgInstr1(kOgOpFmul, op); }
OgNode* __glOgFadd(OgNode* op) { return __glOgInstr1(kOgOpFadd, op); }
OgNode* __glOgFsub(OgNode* op) { return __glOgInstr1(kOgOpFsub, op); }
OgNode* __glOgFdivr(OgNode* op) { return __glOgInstr1(kOgOpFdivr, op); }
OgNode* __glOgFdiv(OgNode* op) { return __glOgInstr1(kOgOpFdiv, op); }
OgNode* __glOgFadd64(OgNode* op) { return __glOgInstr1(kOgOpFadd64, op); }
// The second operand is written down only for readability: it may be null or st(0), and it adds no
// byte.
OgNode* __glOgFaddp(OgNode* op, OgNode* ignored) { return __glOgInstr(kOgOpFaddp, op, ignored); }
OgNode* __glOgFsubp(OgNode* op, OgNode* ignored) { return __glOgInstr(kOgOpFsubp, op, ignored); }
OgNode* __glOgFsubrp(OgNode* op, OgNode* ignored) { return __glOgInstr(kOgOpFsubrp, op, ignored); }
OgNode* __glOgFld64(OgNode* op) { return __glOgInstr1(kOgOpFld64, op); }
OgNode* __glOgFnstcw(OgNode* op) { return __glOgInstr1(kOgOpFnstcw, op); }
OgNode* __glOgFldcw(OgNode* op) { return __glOgInstr1(kOgOpFldcw, op); }

// ---- Labels ----

void __glOgPatchFixups(OgNode* list, const void* address) {
  // The list is left linked and pendingLabels is not touched; __glOgBindLabel does that
  // accounting.
  if (__glOgGeneration.error != kOgErrorNone) return;
  const uint8_t* target = static_cast<const uint8_t*>(address);
  // Check the whole list before a byte is written. A list has at most one
  // fix-up per pool node; a longer walk is a broken (cyclic) list.
  int32_t count = 0;
  for (OgNode* f = list; f != nullptr; f = f->b.node) {
    int32_t bytes = f->a.value == 1 ? 4 : 1;
    // The second address is one past the field, so a field that ends exactly at roomEnd is
    // accepted.
    if (++count > kOgNodePoolSize || f->kind != kOgLabel || (f->a.value != 0 && f->a.value != 1) ||
        !__glOgInRoom(f->c.address) || !__glOgInRoom(f->c.address + bytes)) {
      __glOgFail(kOgErrorUnsupported);
      return;
    }
    if (f->a.value == 0) {
      // The jump counts from the end of its one-byte field, hence the 1. A field at offset 1 with
      // the target at 20 gives 18. A negative result is refused, as short fix-ups only reach
      // forward.
      int64_t rel = __glOgDistance(target, f->c.address) - 1;
      if (rel < 0 || rel > 127) {
        __glOgFail(kOgErrorRel8Range);
        return;
      }
    }
  }
  for (OgNode* f = list; f != nullptr; f = f->b.node) {
    if (f->a.value == 1) {
      // Here the field is four bytes long: a jmp at 0x10 has its field at 0x11, and a target at
      // 0x40 gives 0x40 - 0x11 - 4 = 0x2B. memcpy is used because the field need not be aligned.
      uint32_t rel = static_cast<uint32_t>(__glOgDistance(target, f->c.address) - 4);
      std::memcpy(f->c.address, &rel, 4);
    } else {
      f->c.address[0] = static_cast<uint8_t>(__glOgDistance(target, f->c.address) - 1);
    }
  }
}

// Gives the label its address and fills in the jumps already waiting for it. Jumps emitted later
// find the address set and encode the distance directly. The address is one in the write view for
// code of this routine, or an outside address such as a function to call.
void __glOgBindLabel(OgNode* label, const void* address) {
  if (__glOgGeneration.error != kOgErrorNone) return;
  if (label == nullptr || label->kind != kOgLabel || (label->a.value != 0 && label->a.value != 1) ||
      address == nullptr) {
    __glOgFail(kOgErrorUnsupported);
    return;
  }
  if (label->c.address != nullptr) {
    __glOgFail(kOgErrorBoundTwice);
    return;
  }
  // Patching comes first, so a label whose fix-ups were refused stays unbound and still counts as
  // pending.
  __glOgPatchFixups(label->b.node, address);
  if (__glOgGeneration.error != kOgErrorNone) return;
  label->c.address = static_cast<uint8_t*>(const_cast<void*>(address));
  // Only a label with waiting fix-ups was ever counted, so one bound before its first use must not
  // lower the count.
  if (label->b.node != nullptr) --__glOgGeneration.pendingLabels;
}

// ---- Generation ----

void __glOgSetCodeRoom(uint8_t* start, uint8_t* end, uint8_t* runStart) {
  OgGeneration& g = __glOgGeneration;
  // A prefix recorded in the former room must not be matched against code in the new one.
  g.prefixes = 0;
  g.prefixEnd = nullptr;
  // An empty room with start equal to end is accepted; the first instruction then fails for lack
  // of room.
  if (start == nullptr || end == nullptr || runStart == nullptr || Word(end) < Word(start)) {
    g.roomSet = 0;
    g.roomStart = g.roomEnd = g.runStart = nullptr;
    __glOgFail(kOgErrorCodeRoomFull);
    return;
  }
  g.roomSet = 1;
  g.roomStart = start;
  g.roomEnd = end;
  g.runStart = runStart;
}

// Turns a write address into the address to call or store as a pointer: offset 0x20 in the room
// becomes runStart + 0x20. Addresses outside the room come back unchanged.
uint8_t* __glOgRunAddress(uint8_t* address) {
  const OgGeneration& g = __glOgGeneration;
  if (!__glOgInRoom(address)) return address;
  return g.runStart + (address - g.roomStart);
}

int32_t __glOgError() { return __glOgGeneration.error; }

// To be called after the last instruction and label, since a jump still waiting for its label has
// an unfilled field. Labels that no jump used are not counted. Returns 1 when the routine is
// complete, and 0 after any error.
int32_t __glOgFinish() {
  if (__glOgGeneration.error == kOgErrorNone && __glOgGeneration.pendingLabels != 0)
    __glOgFail(kOgErrorNeverBound);
  return __glOgGeneration.error == kOgErrorNone ? 1 : 0;
}

}  // extern "C"
