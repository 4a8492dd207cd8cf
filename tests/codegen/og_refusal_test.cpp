// Refusals: every shape outside the rows returns out unchanged with its error,
// writes nothing (canary bytes around the room stay intact) and stops the
// generation; the code room and the node pool are bounded.
#include <functional>

#include "tests/codegen/og_test_support.h"

using namespace ogtest;

namespace {

struct Refusal {
  const char* name;
  std::function<OgNode*()> make;
};

OgNode* M() { return mem(ebx(), 4); }
OgNode* Bad32() {  // a 32-bit register node with no register number 0-7
  OgNode* n = __glOgNewNode(kOgReg32);
  n->a.value = 9;
  return n;
}
OgNode* BadSt() {
  OgNode* n = __glOgNewNode(kOgFpuReg);
  n->a.value = 8;
  return n;
}
OgNode* WideLabel() {
  OgNode* l = __glOgNewLabel();
  l->a.value = 2;
  return l;
}

const Refusal kUnsupported[] = {
    // Opcodes and nodes.
    {"opcode 65", [] { return __glOgInstr(65, eax(), ebx()); }},
    {"opcode -1", [] { return __glOgInstr(-1, eax(), ebx()); }},
    {"opcode 1000", [] { return __glOgInstr1(1000, nullptr); }},
    {"no node", [] { return static_cast<OgNode*>(nullptr); }},
    {"not an instruction", [] { return imm(5); }},
    // mov.
    {"mov m, m", [] { return __glOgMov(M(), M()); }},
    {"mov imm, eax", [] { return __glOgMov(imm(1), eax()); }},
    {"mov eax, cl", [] { return __glOgMov(eax(), cl()); }},
    {"mov cl, eax", [] { return __glOgMov(cl(), eax()); }},
    {"mov m, st(0)", [] { return __glOgMov(M(), st(0)); }},
    {"mov st(1), eax", [] { return __glOgMov(st(1), eax()); }},
    {"mov eax, none", [] { return __glOgMov(eax(), nullptr); }},
    {"mov none, eax", [] { return __glOgMov(nullptr, eax()); }},
    {"mov eax, label", [] { return __glOgMov(eax(), __glOgNewLabel()); }},
    {"mov ah, 5", [] { return __glOgMov(ah(), imm(5)); }},
    {"mov bh, 5", [] { return __glOgMov(bh(), imm(5)); }},
    {"mov r32(9), eax", [] { return __glOgMov(Bad32(), eax()); }},
    {"mov eax, r32(9)", [] { return __glOgMov(eax(), Bad32()); }},
    // push, pop, inc, dec: ah, ch, dh, bh do not stand for esp, ebp, esi, edi.
    {"inc ah", [] { return __glOgInc(ah()); }},
    {"push ah", [] { return __glOgPush(ah()); }},
    {"pop ch", [] { return __glOgPop(ch()); }},
    {"inc dh", [] { return __glOgInc(dh()); }},
    {"dec bh", [] { return __glOgDec(bh()); }},
    {"push st(0)", [] { return __glOgPush(st(0)); }},
    {"pop 5", [] { return __glOgPop(imm(5)); }},
    {"inc 5", [] { return __glOgInc(imm(5)); }},
    {"push none", [] { return __glOgPush(nullptr); }},
    {"push eax, ebx", [] { return __glOgInstr(kOgOpPush, eax(), ebx()); }},
    // lea.
    {"lea eax, ebx", [] { return __glOgLea(eax(), ebx()); }},
    {"lea m, eax", [] { return __glOgLea(M(), eax()); }},
    {"lea cl, m", [] { return __glOgLea(cl(), M()); }},
    {"lea eax, 5", [] { return __glOgLea(eax(), imm(5)); }},
    // The integer rule.
    {"add m, m", [] { return __glOgAdd(M(), M()); }},
    {"add 5, eax", [] { return __glOgAdd(imm(5), eax()); }},
    {"add eax, cl", [] { return __glOgAdd(eax(), cl()); }},
    {"sub cl, eax", [] { return __glOgSub(cl(), eax()); }},
    {"and m, st(0)", [] { return __glOgAnd(M(), st(0)); }},
    {"or eax, st(1)", [] { return __glOgOr(eax(), st(1)); }},
    {"cmp 5, 5", [] { return __glOgCmp(imm(5), imm(5)); }},
    {"cmp m, m", [] { return __glOgCmp(M(), M()); }},
    {"cmp cl, 256", [] { return __glOgCmp(cl(), imm(256)); }},
    {"cmp cl, -129", [] { return __glOgCmp(cl(), imm(-129)); }},
    {"add cl, 1000", [] { return __glOgAdd(cl(), imm(1000)); }},
    {"sbb eax, cl", [] { return __glOgInstr(kOgOpSbb, eax(), cl()); }},
    // xor, imul, shifts.
    {"xor m, eax", [] { return __glOgXor(M(), eax()); }},
    {"xor cl, dl", [] { return __glOgXor(cl(), dl()); }},
    {"xor eax, cl", [] { return __glOgXor(eax(), cl()); }},
    {"imul m, eax", [] { return __glOgImul(M(), eax()); }},
    {"imul cl, 3", [] { return __glOgImul(cl(), imm(3)); }},
    {"imul eax, cl", [] { return __glOgImul(eax(), cl()); }},
    {"imul 3, eax", [] { return __glOgImul(imm(3), eax()); }},
    {"shl m, 3", [] { return __glOgShl(M(), imm(3)); }},
    {"shl cl, 3", [] { return __glOgShl(cl(), imm(3)); }},
    {"shl eax, ecx", [] { return __glOgShl(eax(), ecx()); }},
    {"shl eax, 32", [] { return __glOgShl(eax(), imm(32)); }},
    {"shr eax, -1", [] { return __glOgShr(eax(), imm(-1)); }},
    {"sar eax, 100", [] { return __glOgSar(eax(), imm(100)); }},
    {"shl m, 0", [] { return __glOgShl(M(), imm(0)); }},
    // test.
    {"test eax, m", [] { return __glOgTest(eax(), M()); }},
    {"test eax, cl", [] { return __glOgTest(eax(), cl()); }},
    {"test cl, eax", [] { return __glOgTest(cl(), eax()); }},
    {"test 5, eax", [] { return __glOgTest(imm(5), eax()); }},
    {"test cl, 300", [] { return __glOgTest(cl(), imm(300)); }},
    // x87: integer registers and immediates.
    {"fld eax", [] { return __glOgFld(eax()); }},
    {"fadd ecx", [] { return __glOgFadd(ecx()); }},
    {"fld 5", [] { return __glOgFld(imm(5)); }},
    {"fxch eax", [] { return __glOgFxch(eax()); }},
    {"fstp cl", [] { return __glOgFstp(cl()); }},
    {"fld st(8)", [] { return __glOgFld(BadSt()); }},
    // x87: st(i) where the row has no register form.
    {"fild st(1)", [] { return __glOgFild(st(1)); }},
    {"fild qword st(1)", [] { return __glOgFild64(st(1)); }},
    {"fistp dword st(0)", [] { return __glOgInstr1(kOgOpFistp, st(0)); }},
    {"fist st(0)", [] { return __glOgFist(st(0)); }},
    {"fistp qword st(0)", [] { return __glOgFistp64(st(0)); }},
    {"fldcw st(0)", [] { return __glOgFldcw(st(0)); }},
    {"fnstcw st(0)", [] { return __glOgFnstcw(st(0)); }},
    // x87: memory for the register-only rows.
    {"fxch m", [] { return __glOgFxch(M()); }},
    {"faddp m", [] { return __glOgFaddp(M(), st(0)); }},
    {"fmulp m", [] { return __glOgInstr(kOgOpFmulp, M(), st(0)); }},
    {"fsubp m", [] { return __glOgFsubp(M(), st(0)); }},
    {"fsubrp m", [] { return __glOgFsubrp(M(), st(0)); }},
    // Operands outside the operand count of the row.
    {"faddp st(1), st(1)", [] { return __glOgFaddp(st(1), st(1)); }},
    {"faddp st(1), eax", [] { return __glOgFaddp(st(1), eax()); }},
    {"fld st(1), st(0)", [] { return __glOgInstr(kOgOpFld, st(1), st(0)); }},
    {"ret eax", [] { return __glOgInstr1(kOgOpRet, eax()); }},
    {"nop 5", [] { return __glOgInstr1(kOgOpNop, imm(5)); }},
    {"int3 eax, eax", [] { return __glOgInstr(kOgOpInt3, nullptr, eax()); }},
    {"fldpi st(1)", [] { return __glOgInstr1(kOgOpFldpi, st(1)); }},
    // Jumps and calls.
    {"je eax", [] { return __glOgJe(eax()); }},
    {"jne 5", [] { return __glOgJne(imm(5)); }},
    {"jmp eax (label row)", [] { return __glOgJmp(eax()); }},
    {"jmp m (label row)", [] { return __glOgJmp(M()); }},
    {"jmp none", [] { return __glOgJmp(nullptr); }},
    {"jmp indirect label", [] { return __glOgJmpIndirect(__glOgNewLabel()); }},
    {"jmp indirect cl", [] { return __glOgJmpIndirect(cl()); }},
    {"call 5", [] { return __glOgCall(imm(5)); }},
    {"call cl", [] { return __glOgCall(cl()); }},
    {"call st(0)", [] { return __glOgCall(st(0)); }},
    {"je label of width 2", [] { return __glOgJe(WideLabel()); }},
    {"je label, eax", [] { return __glOgInstr(kOgOpJe, __glOgNewLabel(), eax()); }},
    // Memory operands.
    {"no part", [] { return __glOgMov(eax(), __glOgMem(nullptr, nullptr, nullptr, 0)); }},
    {"register displacement", [] { return __glOgMov(eax(), __glOgMem(ecx(), ebx(), nullptr, 0)); }},
    {"memory displacement", [] { return __glOgMov(eax(), __glOgMem(M(), ebx(), nullptr, 0)); }},
    {"r8 base", [] { return __glOgMov(eax(), __glOgMem(imm(4), bl(), nullptr, 0)); }},
    {"st base", [] { return __glOgMov(eax(), __glOgMem(imm(4), st(0), nullptr, 0)); }},
    {"immediate base", [] { return __glOgMov(eax(), __glOgMem(nullptr, imm(4), nullptr, 0)); }},
    {"r8 index", [] { return __glOgMov(eax(), __glOgMem(nullptr, ebx(), cl(), 4)); }},
    {"esp index", [] { return __glOgMov(eax(), __glOgMem(nullptr, ebx(), esp(), 4)); }},
    {"index without base or displacement", [] { return __glOgMov(eax(), __glOgMem(nullptr, nullptr, ecx(), 4)); }},
    {"scale 3", [] { return __glOgMov(eax(), __glOgMem(nullptr, ebx(), ecx(), 3)); }},
    {"scale 16", [] { return __glOgMov(eax(), __glOgMem(nullptr, ebx(), ecx(), 16)); }},
    {"scale -1", [] { return __glOgMov(eax(), __glOgMem(nullptr, ebx(), ecx(), -1)); }},
    {"bad base number", [] { return __glOgMov(eax(), __glOgMem(nullptr, Bad32(), nullptr, 0)); }},
    {"bad memory in x87", [] { return __glOgFld(__glOgMem(nullptr, nullptr, ecx(), 2)); }},
};

// Checks one refusal at the start of a room: out comes back, the error is
// recorded, nothing is written, and nothing is written after it either.
void ExpectRefused(const char* name, const std::function<OgNode*()>& make, int32_t error) {
  SCOPED_TRACE(name);
  Room room(64);
  room.Begin();
  OgNode* ins = make();
  EXPECT_EQ(__glOgEmit(room.start(), ins), room.start());
  EXPECT_EQ(__glOgError(), error);
  EXPECT_TRUE(room.Untouched());
  EXPECT_EQ(__glOgEmit(room.start(), __glOgRet()), room.start());
  EXPECT_EQ(__glOgError(), error);  // the first error is kept
  EXPECT_TRUE(room.Untouched());
  EXPECT_EQ(__glOgFinish(), 0);
}

TEST(OgRefusal, UnsupportedShapes) {
  for (const Refusal& r : kUnsupported) ExpectRefused(r.name, r.make, kOgErrorUnsupported);
}

// After the operand-size prefix: 32-bit immediates, jumps, calls, ret, x87
// and a second prefix.
const Refusal kAfterOpSize[] = {
    {"mov eax, 5", [] { return __glOgMov(eax(), imm(5)); }},
    {"mov dl, 5", [] { return __glOgMov(dl(), imm(5)); }},
    {"mov m, 7", [] { return __glOgMov(M(), imm(7)); }},
    {"push 5", [] { return __glOgPush(imm(5)); }},
    {"add eax, 0x1000", [] { return __glOgAdd(eax(), imm(0x1000)); }},
    {"cmp eax, 1000", [] { return __glOgCmp(eax(), imm(1000)); }},
    {"imul eax, 3", [] { return __glOgImul(eax(), imm(3)); }},
    {"test eax, 5", [] { return __glOgTest(eax(), imm(5)); }},
    {"jmp unbound", [] { return __glOgJmp(__glOgNewLabel()); }},
    {"je unbound", [] { return __glOgJe(__glOgNewShortLabel()); }},
    {"call unbound", [] { return __glOgCall(__glOgNewLabel()); }},
    {"call eax", [] { return __glOgCall(eax()); }},
    {"jmp [m]", [] { return __glOgJmpIndirect(M()); }},
    {"ret", [] { return __glOgRet(); }},
    {"fld st(1)", [] { return __glOgFld(st(1)); }},
    {"fld [m]", [] { return __glOgFld(M()); }},
    {"fnstcw [m]", [] { return __glOgFnstcw(M()); }},
    {"fldpi", [] { return __glOgInstr1(kOgOpFldpi, nullptr); }},
    {"66 again", [] { return __glOgOpSize16(); }},
    {"rep", [] { return __glOgInstr1(kOgOpRep, nullptr); }},
};

TEST(OgRefusal, AfterOperandSizePrefix) {
  for (const Refusal& r : kAfterOpSize) {
    SCOPED_TRACE(r.name);
    Room room(64);
    room.Begin();
    uint8_t* out = __glOgEmit(room.start(), __glOgOpSize16());
    ASSERT_EQ(out, room.start() + 1);
    OgNode* ins = r.make();
    OgNode* cursor = __glOgNodeCursor;
    EXPECT_EQ(__glOgEmit(out, ins), out);
    EXPECT_EQ(__glOgError(), kOgErrorUnsupported);
    EXPECT_EQ(__glOgNodeCursor, cursor);  // no fix-up queued
    for (uint8_t* p = out; p < room.end(); ++p) EXPECT_EQ(*p, Room::kFill);
    EXPECT_TRUE(room.CanariesIntact());
  }
}

TEST(OgRefusal, AfterOperandSizePrefixAllowed) {
  Room room(64);
  room.Begin();
  uint8_t* out = room.start();
  for (OgNode* ins : {__glOgMov(ecx(), eax()), __glOgCmp(eax(), imm(5)), __glOgShl(edx(), imm(3)), __glOgPush(eax()),
                      __glOgMov(eax(), M()), __glOgInstr1(kOgOpMovsd, nullptr), __glOgTest(al(), imm(1))}) {
    out = __glOgEmit(out, __glOgOpSize16());
    out = __glOgEmit(out, ins);
  }
  EXPECT_EQ(__glOgError(), kOgErrorNone);
  EXPECT_EQ(Hex(Bytes(room.start(), out)), "66 8B C8 66 83 F8 05 66 C1 E2 03 66 50 66 8B 43 04 66 A5 66 F6 C0 01");
  // The prefix binds only the instruction right after it.
  out = __glOgEmit(out, __glOgOpSize16());
  out = __glOgEmit(out, __glOgMov(ecx(), eax()));
  out = __glOgEmit(out, __glOgMov(eax(), imm(5)));
  EXPECT_EQ(__glOgFinish(), 1);
}

TEST(OgRefusal, AfterRepPrefix) {
  for (const Refusal& r : {Refusal{"mov eax, ebx", [] { return __glOgMov(eax(), ebx()); }},
                           Refusal{"ret", [] { return __glOgRet(); }}, Refusal{"nop", [] { return __glOgInstr1(kOgOpNop, nullptr); }}}) {
    SCOPED_TRACE(r.name);
    Room room(64);
    room.Begin();
    uint8_t* out = __glOgEmit(room.start(), __glOgInstr1(kOgOpRep, nullptr));
    EXPECT_EQ(__glOgEmit(out, r.make()), out);
    EXPECT_EQ(__glOgError(), kOgErrorUnsupported);
    EXPECT_EQ(room.start()[1], Room::kFill);
  }
}

TEST(OgRefusal, ExactFitAndOneByteShort) {
  {
    Room room(5);
    room.Begin();
    EXPECT_EQ(__glOgEmit(room.start(), __glOgMov(eax(), imm(5))), room.end());
    EXPECT_EQ(__glOgError(), kOgErrorNone);
    EXPECT_TRUE(room.CanariesIntact());
    EXPECT_EQ(__glOgFinish(), 1);
  }
  {
    Room room(4);
    room.Begin();
    EXPECT_EQ(__glOgEmit(room.start(), __glOgMov(eax(), imm(5))), room.start());
    EXPECT_EQ(__glOgError(), kOgErrorCodeRoomFull);
    EXPECT_TRUE(room.Untouched());
    EXPECT_EQ(__glOgFinish(), 0);
  }
  {
    // The last instruction of a long routine does not spill past the end.
    Room room(64);
    room.Begin();
    uint8_t* out = room.start();
    for (int i = 0; i < 12; ++i) out = __glOgEmit(out, __glOgMov(eax(), imm(i)));
    EXPECT_EQ(out, room.start() + 60);
    EXPECT_EQ(__glOgEmit(out, __glOgMov(eax(), mem(ebx(), 0x1000))), out);
    EXPECT_EQ(__glOgError(), kOgErrorCodeRoomFull);
    for (uint8_t* p = out; p < room.end(); ++p) EXPECT_EQ(*p, Room::kFill);
    EXPECT_TRUE(room.CanariesIntact());
  }
}

TEST(OgRefusal, ForwardJumpThatDoesNotFitQueuesNothing) {
  Room room(4);
  room.Begin();
  OgNode* label = __glOgNewLabel();
  OgNode* jmp = __glOgJmp(label);
  OgNode* cursor = __glOgNodeCursor;
  EXPECT_EQ(__glOgEmit(room.start(), jmp), room.start());
  EXPECT_EQ(__glOgError(), kOgErrorCodeRoomFull);
  EXPECT_EQ(__glOgNodeCursor, cursor);
  EXPECT_EQ(label->b.node, nullptr);
  EXPECT_TRUE(room.Untouched());
}

TEST(OgRefusal, NothingWrittenBeforeTheRoomIsSet) {
  Room room(64);
  __glOgReset();
  EXPECT_EQ(__glOgEmit(room.start(), __glOgRet()), room.start());
  EXPECT_EQ(__glOgError(), kOgErrorCodeRoomFull);
  EXPECT_TRUE(room.Untouched());
  // A new generation starts clean; an out outside the room is refused too.
  room.Begin();
  EXPECT_EQ(__glOgError(), kOgErrorNone);
  EXPECT_EQ(__glOgEmit(room.start() - 1, __glOgRet()), room.start() - 1);
  EXPECT_EQ(__glOgError(), kOgErrorCodeRoomFull);
  EXPECT_TRUE(room.Untouched());
  // A room that ends before it starts is no room.
  __glOgReset();
  __glOgSetCodeRoom(room.end(), room.start(), room.end());
  EXPECT_EQ(__glOgError(), kOgErrorCodeRoomFull);
  EXPECT_EQ(__glOgEmit(room.start(), __glOgRet()), room.start());
  EXPECT_TRUE(room.Untouched());
}

TEST(OgRefusal, NodePool) {
  Room room(64);
  room.Begin();
  for (int i = 0; i < kOgNodePoolSize; ++i) {
    OgNode* n = __glOgImm(i);
    ASSERT_EQ(n, &__glOgNodePool[i]);
  }
  EXPECT_EQ(__glOgError(), kOgErrorNone);
  OgNode* spare = __glOgImm(4001);
  EXPECT_TRUE(spare < &__glOgNodePool[0] || spare >= &__glOgNodePool[kOgNodePoolSize]);
  EXPECT_EQ(__glOgError(), kOgErrorNodePoolFull);
  EXPECT_EQ(__glOgNodeCursor, &__glOgNodePool[kOgNodePoolSize]);
  // Every constructor now gives the spare; nothing is written from it.
  OgNode* label = __glOgNewLabel();
  OgNode* ins = __glOgInstr(kOgOpMov, __glOgMem(imm(1), eax(), nullptr, 0), label);
  EXPECT_EQ(__glOgEmit(room.start(), ins), room.start());
  EXPECT_EQ(__glOgEmit(room.start(), __glOgJmp(label)), room.start());
  __glOgBindLabel(label, room.start());
  __glOgPatchFixups(label, room.start());
  EXPECT_TRUE(room.Untouched());
  EXPECT_EQ(__glOgError(), kOgErrorNodePoolFull);
  EXPECT_EQ(__glOgFinish(), 0);
  // The next generation has the whole pool again.
  room.Begin();
  EXPECT_EQ(__glOgNewNode(kOgImmediate), &__glOgNodePool[0]);
  EXPECT_EQ(__glOgError(), kOgErrorNone);
}

TEST(OgRefusal, FixupsCountAsNodes) {
  // 3,997 nodes, a label, a jmp and its fix-up: 4,000, the largest allowed.
  {
    Room room(64);
    room.Begin();
    for (int i = 0; i < kOgNodePoolSize - 3; ++i) __glOgImm(i);
    OgNode* label = __glOgNewLabel();
    uint8_t* out = __glOgEmit(room.start(), __glOgJmp(label));
    EXPECT_EQ(out, room.start() + 5);
    EXPECT_EQ(__glOgNodeCursor, &__glOgNodePool[kOgNodePoolSize]);
    __glOgBindLabel(label, out);
    EXPECT_EQ(__glOgFinish(), 1);
    EXPECT_EQ(Hex(Bytes(room.start(), out)), "E9 00 00 00 00");
  }
  // One node more: the fix-up does not fit and the jmp writes nothing.
  {
    Room room(64);
    room.Begin();
    for (int i = 0; i < kOgNodePoolSize - 2; ++i) __glOgImm(i);
    OgNode* label = __glOgNewLabel();
    EXPECT_EQ(__glOgEmit(room.start(), __glOgJmp(label)), room.start());
    EXPECT_EQ(__glOgError(), kOgErrorNodePoolFull);
    EXPECT_TRUE(room.Untouched());
  }
}

TEST(OgRefusal, LabelErrors) {
  {  // bound twice
    Room room(64);
    room.Begin();
    OgNode* label = __glOgNewLabel();
    __glOgBindLabel(label, room.start());
    EXPECT_EQ(__glOgError(), kOgErrorNone);
    __glOgBindLabel(label, room.start() + 4);
    EXPECT_EQ(__glOgError(), kOgErrorBoundTwice);
    EXPECT_EQ(label->c.address, room.start());
    EXPECT_EQ(__glOgFinish(), 0);
  }
  {  // referenced, never bound
    Room room(64);
    room.Begin();
    OgNode* label = __glOgNewShortLabel();
    __glOgEmit(room.start(), __glOgJe(label));
    EXPECT_EQ(__glOgError(), kOgErrorNone);
    EXPECT_EQ(__glOgFinish(), 0);
    EXPECT_EQ(__glOgError(), kOgErrorNeverBound);
  }
  {  // an unreferenced label need not be bound
    Room room(64);
    room.Begin();
    __glOgNewLabel();
    EXPECT_EQ(__glOgFinish(), 1);
  }
  {  // binding to no address, binding a non-label
    Room room(64);
    room.Begin();
    __glOgBindLabel(__glOgNewLabel(), nullptr);
    EXPECT_EQ(__glOgError(), kOgErrorUnsupported);
    room.Begin();
    __glOgBindLabel(eax(), room.start());
    EXPECT_EQ(__glOgError(), kOgErrorUnsupported);
  }
  {  // after an error, binding patches nothing
    Room room(64);
    room.Begin();
    OgNode* label = __glOgNewLabel();
    uint8_t* out = __glOgEmit(room.start(), __glOgJmp(label));
    __glOgEmit(out, __glOgMov(M(), M()));
    __glOgBindLabel(label, out);
    for (int i = 1; i < 5; ++i) EXPECT_EQ(room.start()[i], Room::kFill);
    EXPECT_EQ(__glOgError(), kOgErrorUnsupported);
  }
}

}  // namespace
