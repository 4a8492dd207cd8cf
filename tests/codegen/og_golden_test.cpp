// Golden bytes: the edge cases of the assembler's two Parts and the mended
// encodings, byte for byte.
#include "tests/codegen/og_test_support.h"

using namespace ogtest;

namespace {

// Gives [ebx + 4], used twice below to form a memory-to-memory pair.
OgNode* M() { return mem(ebx(), 4); }

// The lambda delays building the node until EncodeOne calls it. Both sides are turned into hex
// text so that a failure shows readable bytes, and the variable arguments carry the commas of the
// byte list.
#define EXPECT_BYTES(build, ...) EXPECT_EQ(Hex(EncodeOne([&] { return build; })), Hex(Bytes{__VA_ARGS__}))

TEST(OgNodes, ResetRewindsThePool) {
  __glOgReset();
  __glOgImm(1);
  __glOgImm(2);
  __glOgReset();
  // Two nodes were taken before the reset, so getting slot 0 again shows that the cursor went back
  // to the start.
  EXPECT_EQ(__glOgNewNode(kOgImmediate), &__glOgNodePool[0]);
  EXPECT_EQ(__glOgNodeCursor, &__glOgNodePool[1]);
}

TEST(OgNodes, RegisterNumbers) {
  __glOgReset();
  // The second pass runs after another reset, to show that register nodes keep their numbers and
  // kinds when the pool is rewound.
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(eax()->a.value, 0);
    EXPECT_EQ(ecx()->a.value, 1);
    EXPECT_EQ(edx()->a.value, 2);
    EXPECT_EQ(ebx()->a.value, 3);
    EXPECT_EQ(esp()->a.value, 4);
    EXPECT_EQ(ebp()->a.value, 5);
    EXPECT_EQ(esi()->a.value, 6);
    EXPECT_EQ(edi()->a.value, 7);
    const OgNode* r8s[] = {al(), cl(), dl(), bl(), ah(), ch(), dh(), bh()};
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(r8s[i]->a.value, i);
      EXPECT_EQ(r8s[i]->kind, kOgReg8);
      EXPECT_EQ(st(i)->a.value, i);
      EXPECT_EQ(st(i)->kind, kOgFpuReg);
      EXPECT_EQ(r32(i)->kind, kOgReg32);
      EXPECT_EQ(r32(i)->a.value, i);
    }
    __glOgReset();  // a second reset changes nothing
  }
}

TEST(OgNodes, Constructors) {
  __glOgReset();
  OgNode* i = __glOgImm(-7);
  EXPECT_EQ(i->kind, kOgImmediate);
  EXPECT_EQ(i->a.value, -7);
  // The fields of a memory node are a for the displacement, b for the scale, c for the base and d
  // for the index.
  OgNode* m = __glOgMem(i, ebx(), ecx(), 4);
  EXPECT_EQ(m->kind, kOgMemory);
  EXPECT_EQ(m->a.node, i);
  EXPECT_EQ(m->b.value, 4);
  // This compares pointers, so ebx() must return the same node each time; code that tests operands
  // by address depends on it.
  EXPECT_EQ(m->c.node, ebx());
  EXPECT_EQ(m->d.node, ecx());
  OgNode* l = __glOgNewLabel();
  EXPECT_EQ(l->kind, kOgLabel);
  // In a label, a is 1 for the long kind and 0 for the short kind, and the other fields start
  // empty.
  EXPECT_EQ(l->a.value, 1);
  EXPECT_EQ(l->b.node, nullptr);
  EXPECT_EQ(l->c.address, nullptr);
  EXPECT_EQ(l->d.text, nullptr);
  EXPECT_EQ(__glOgNewShortLabel()->a.value, 0);
  // The first constructor writes the second operand as none, whatever an
  // earlier generation left in the node.
  __glOgReset();
  __glOgInstr(kOgOpMov, eax(), ebx());
  __glOgReset();
  OgNode* ins = __glOgInstr1(kOgOpPush, eax());
  EXPECT_EQ(ins->kind, kOgInstruction);
  EXPECT_EQ(ins->a.value, kOgOpPush);
  EXPECT_EQ(ins->b.node, eax());
  EXPECT_EQ(ins->c.node, nullptr);
  OgNode* f = __glOgFaddp(st(2), st(0));
  EXPECT_EQ(f->a.value, kOgOpFaddp);
  EXPECT_EQ(f->c.node, st(0));
  EXPECT_EQ(__glOgTexelSpanEmitter, &__glOgEmit);
}

TEST(OgGolden, MovForms) {
  EXPECT_BYTES(__glOgMov(eax(), imm(5)), 0xB8, 0x05, 0x00, 0x00, 0x00);
  // The order is opcode, ModRM, SIB, displacement, immediate. esp as base forces the SIB byte 24,
  // and 8 fits one displacement byte.
  EXPECT_BYTES(__glOgMov(mem(esp(), 8), imm(1)), 0xC7, 0x44, 0x24, 0x08, 0x01, 0x00, 0x00, 0x00);
  // C5 is 11 000 101 in binary: al, number 0, in the reg field and ch, number 5, in r/m.
  EXPECT_BYTES(__glOgMov(al(), ch()), 0x8A, 0xC5);
}

TEST(OgGolden, CmpAndAdd) {
  EXPECT_BYTES(__glOgCmp(eax(), imm(5)), 0x83, 0xF8, 0x05);
  // 200 is above 127, so a sign-extended byte would change its value; opcode 81 carries it in four
  // bytes instead.
  EXPECT_BYTES(__glOgCmp(eax(), imm(200)), 0x81, 0xF8, 0xC8, 0x00, 0x00, 0x00);
  EXPECT_BYTES(__glOgAdd(ebx(), imm(300)), 0x81, 0xC3, 0x2C, 0x01, 0x00, 0x00);
  // cmp r8 with a small immediate: 80 /7 ib.
  EXPECT_BYTES(__glOgCmp(al(), imm(5)), 0x80, 0xF8, 0x05);
  EXPECT_BYTES(__glOgCmp(mem(ebx(), 4), imm(-1)), 0x83, 0x7B, 0x04, 0xFF);
}

TEST(OgGolden, FpuForms) {
  // 5F is 01 011 111: a one-byte displacement, /3 for fstp, and edi as base.
  EXPECT_BYTES(__glOgFstp(mem(edi(), 4)), 0xD9, 0x5F, 0x04);
  EXPECT_BYTES(__glOgFistp64(mem(esp(), 16)), 0xDF, 0x7C, 0x24, 0x10);
  EXPECT_BYTES(__glOgFld(st(3)), 0xD9, 0xC3);
  EXPECT_BYTES(__glOgFild64(mem(esp(), 0)), 0xDF, 0x2C, 0x24);
  // The register forms add the stack number to the last opcode byte: E8 + 3 is EB.
  EXPECT_BYTES(__glOgFsubp(st(3), st(0)), 0xDE, 0xEB);
}

TEST(OgGolden, Displacements) {
  EXPECT_BYTES(__glOgMov(eax(), mem(ebx())), 0x8B, 0x03);
  // An explicit 0 keeps its byte, unlike the missing displacement above, so the two operands
  // differ in length.
  EXPECT_BYTES(__glOgMov(eax(), mem(ebx(), 0)), 0x8B, 0x43, 0x00);
  // One-byte displacements end at -127; -128 takes four bytes although a signed byte could hold
  // it.
  EXPECT_BYTES(__glOgMov(eax(), mem(ebx(), -128)), 0x8B, 0x83, 0x80, 0xFF, 0xFF, 0xFF);
  EXPECT_BYTES(__glOgMov(eax(), mem(ebx(), -127)), 0x8B, 0x43, 0x81);
  EXPECT_BYTES(__glOgMov(eax(), mem(ebx(), 127)), 0x8B, 0x43, 0x7F);
  EXPECT_BYTES(__glOgMov(eax(), mem(ebx(), 128)), 0x8B, 0x83, 0x80, 0x00, 0x00, 0x00);
  // 8E is 10 001 110: scale 4, index ecx, base esi.
  EXPECT_BYTES(__glOgMov(eax(), __glOgMem(imm(8), esi(), ecx(), 4)), 0x8B, 0x44, 0x8E, 0x08);
  // Without a base the SIB form needs a four-byte displacement, whatever its value.
  EXPECT_BYTES(__glOgMov(eax(), __glOgMem(imm(0x1000), nullptr, ecx(), 4)), 0x8B, 0x04, 0x8D, 0x00, 0x10, 0x00,
               0x00);
  EXPECT_BYTES(__glOgMov(eax(), absolute(0x1000)), 0x8B, 0x05, 0x00, 0x10, 0x00, 0x00);
}

TEST(OgGolden, EspAndEbpBases) {
  // r/m number 4 announces a SIB byte, so esp needs one; 24 means base esp and no index.
  EXPECT_BYTES(__glOgMov(eax(), mem(esp())), 0x8B, 0x04, 0x24);
  // Without a displacement, r/m number 5 would mean an absolute address, so ebp gets a zero byte.
  EXPECT_BYTES(__glOgMov(eax(), mem(ebp())), 0x8B, 0x45, 0x00);
  EXPECT_BYTES(__glOgMov(eax(), __glOgMem(nullptr, ebp(), ecx(), 4)), 0x8B, 0x44, 0x8D, 0x00);
  EXPECT_BYTES(__glOgMov(eax(), __glOgMem(imm(0), ebp(), ecx(), 4)), 0x8B, 0x44, 0x8D, 0x00);
  // With esp an explicit 0 is dropped, where ebx keeps it.
  EXPECT_BYTES(__glOgMov(eax(), mem(esp(), 0)), 0x8B, 0x04, 0x24);
  EXPECT_BYTES(__glOgMov(eax(), mem(esp(), 127)), 0x8B, 0x44, 0x24, 0x7F);
  EXPECT_BYTES(__glOgMov(eax(), mem(esp(), -128)), 0x8B, 0x84, 0x24, 0x80, 0xFF, 0xFF, 0xFF);
  // esp may be the base but not the index, and ebp may be either: 6C is scale 2, index ebp, base
  // esp.
  EXPECT_BYTES(__glOgMov(eax(), __glOgMem(nullptr, esp(), ebp(), 2)), 0x8B, 0x04, 0x6C);
}

TEST(OgGolden, OtherEdgeCases) {
  // ebp appears in both register fields of ED, as source and destination, and 12 still takes four
  // bytes.
  EXPECT_BYTES(__glOgImul(ebp(), imm(12)), 0x69, 0xED, 0x0C, 0x00, 0x00, 0x00);
  EXPECT_BYTES(__glOgSub(cl(), bh()), 0x28, 0xF9);
  // A byte register stands for its 32-bit one here: FF C2 is inc edx.
  EXPECT_BYTES(__glOgInc(dl()), 0xFF, 0xC2);
  EXPECT_BYTES(__glOgTest(dl(), imm(128)), 0xF6, 0xC2, 0x80);
  EXPECT_BYTES(__glOgPush(imm(7)), 0x68, 0x07, 0x00, 0x00, 0x00);
  EXPECT_BYTES(__glOgShl(eax(), imm(4)), 0xC1, 0xE0, 0x04);
}

// Calls the steps beneath __glOgEmit directly, appending to one buffer, and then checks that each
// refuses a wrong operand.
TEST(OgGolden, EncodingProcedures) {
  Room room(64);
  room.Begin();
  uint8_t* out = room.start();
  out = __glOgEncodeModRM(out, 2, mem(esp(), 8));                       // /2 [esp + 8]
  out = __glOgEncodeAlu(out, 0x81, 0x03, 0x01, 0, ebx(), imm(300));     // add ebx, 300
  // The opcodes passed are for 32-bit operands; for byte registers the encoder writes the one
  // below, 28 for 29.
  out = __glOgEncodeAlu(out, 0x81, 0x2B, 0x29, 5, cl(), bh());          // sub cl, bh
  out = __glOgEncodeFpu(out, 0xD9, 0xC0, 0xD9, 0, st(3));               // fld st(3)
  out = __glOgEncodeFpu(out, 0xD9, 0xC0, 0xD9, 3, mem(edi(), 4));       // fstp [edi + 4]
  OgNode* label = __glOgNewShortLabel();
  __glOgBindLabel(label, room.start());
  // The je starts at byte 16 and ends at 18, so its field is -18, or EE. The jmp ends at 20 and
  // holds -20, or EC.
  out = __glOgEncodeJcc(out, 0x74, label);                             // je back
  out = __glOgEncodeJmp(out, label);                                   // jmp back
  EXPECT_EQ(Hex(Bytes(room.start(), out)),
            "54 24 08 81 C3 2C 01 00 00 28 F9 D9 C3 D9 5F 04 74 EE EB EC");
  EXPECT_EQ(__glOgFinish(), 1);
  // They refuse like __glOgEmit.
  uint8_t* at = out;
  // A refused call returns the pointer it was given, so out does not move.
  EXPECT_EQ(__glOgEncodeJcc(out, 0x0F, label), at);
  EXPECT_EQ(__glOgError(), kOgErrorUnsupported);
  // Each refusal gets its own Begin, so the error checked after it comes from that call.
  room.Begin();
  EXPECT_EQ(__glOgEncodeAlu(room.start(), 0x81, 0x03, 0x01, 0, M(), M()), room.start());
  EXPECT_EQ(__glOgError(), kOgErrorUnsupported);
  room.Begin();
  EXPECT_EQ(__glOgEncodeModRM(room.start(), 0, imm(3)), room.start());
  EXPECT_EQ(__glOgError(), kOgErrorUnsupported);
  room.Begin();
  EXPECT_EQ(__glOgEncodeFpu(room.start(), 0xD9, 0xC0, 0xD9, 0, eax()), room.start());
  EXPECT_EQ(__glOgError(), kOgErrorUnsupported);
  // The refused calls were aimed at the start of the room, so the unchanged bytes show that they
  // wrote nothing.
  EXPECT_EQ(Hex(Bytes(room.start(), out)), "54 24 08 81 C3 2C 01 00 00 28 F9 D9 C3 D9 5F 04 74 EE EB EC");
  EXPECT_TRUE(room.CanariesIntact());
}

TEST(OgGolden, OperandTests) {
  __glOgReset();
  EXPECT_TRUE(__glOgIsReg32(eax()));
  EXPECT_FALSE(__glOgIsReg32(al()));
  EXPECT_TRUE(__glOgIsReg8(bh()));
  EXPECT_TRUE(__glOgIsReg(cl()));
  EXPECT_TRUE(__glOgIsReg(edi()));
  EXPECT_FALSE(__glOgIsReg(st(0)));
  EXPECT_TRUE(__glOgIsImm(imm(1000)));
  EXPECT_TRUE(__glOgIsImm8(imm(-128)));
  EXPECT_TRUE(__glOgIsImm8(imm(127)));
  EXPECT_FALSE(__glOgIsImm8(imm(128)));
  EXPECT_FALSE(__glOgIsImm8(imm(-129)));
  EXPECT_FALSE(__glOgIsImm(nullptr));
  // Indexed by the scale itself: 4 gives 2 and 8 gives 3. 0 counts as 1, and the other entries
  // hold the next lower power's bits, as 3 does with 1.
  const uint8_t expect[9] = {0, 0, 1, 1, 2, 2, 2, 2, 3};
  for (int s = 0; s <= 8; ++s) EXPECT_EQ(__glOgScaleBits[s], expect[s]);
}

TEST(OgGolden, ShiftByZeroWritesNothing) {
  Room room(16);
  room.Begin();
  // The pointer stays put here without an error, so a caller cannot take an unmoved pointer alone
  // as a refusal.
  EXPECT_EQ(__glOgEmit(room.start(), __glOgShl(eax(), imm(0))), room.start());
  EXPECT_EQ(__glOgError(), kOgErrorNone);
  EXPECT_TRUE(room.Untouched());
}

TEST(OgGolden, OperandSizePrefix) {
  Room room(16);
  room.Begin();
  uint8_t* out = __glOgEmit(room.start(), __glOgOpSize16());
  // The mov is encoded as for 32-bit registers; only the 66 before it makes it 16-bit.
  out = __glOgEmit(out, __glOgMov(ecx(), eax()));
  EXPECT_EQ(Hex(Bytes(room.start(), out)), "66 8B C8");
  out = __glOgEmit(out, __glOgOpSize16());
  out = __glOgEmit(out, __glOgMov(eax(), absolute(0x1000)));
  EXPECT_EQ(Hex(Bytes(room.start(), out)), "66 8B C8 66 8B 05 00 10 00 00");
  EXPECT_EQ(__glOgFinish(), 1);
}

TEST(OgGolden, ShortLabelJeJmpCall) {
  // je, jmp and call to one unbound short label, bound 17 bytes after the je.
  Room room(64);
  room.Begin();
  OgNode* label = __glOgNewShortLabel();
  uint8_t* out = __glOgEmit(room.start(), __glOgJe(label));
  EXPECT_EQ(out - room.start(), 2);
  out = __glOgEmit(out, __glOgJmp(label));
  EXPECT_EQ(out - room.start(), 7);
  out = __glOgEmit(out, __glOgCall(label));
  EXPECT_EQ(out - room.start(), 12);
  // The reserved fields are skipped, not written.
  EXPECT_EQ(room.start()[1], Room::kFill);
  EXPECT_EQ(room.start()[3], Room::kFill);
  // Each field counts from its own end: 17 - 2 = 0F, 17 - 7 = 0A and 17 - 12 = 05.
  __glOgBindLabel(label, room.start() + 17);
  EXPECT_EQ(Hex(Bytes(room.start(), out)), "74 0F E9 0A 00 00 00 E8 05 00 00 00");
  EXPECT_EQ(__glOgFinish(), 1);
}

TEST(OgGolden, ShortLabelTwoJmpsOneJcc) {
  Room room(64);
  room.Begin();
  OgNode* label = __glOgNewShortLabel();
  uint8_t* out = __glOgEmit(room.start(), __glOgJmp(label));  // field at 1
  out = __glOgEmit(out, __glOgJmp(label));                    // field at 6
  out = __glOgEmit(out, __glOgJne(label));                    // field at 11
  EXPECT_EQ(out - room.start(), 12);
  uint8_t* target = room.start() + 40;
  // One label resolves fields of both widths, so the width belongs to each jump. The second jmp
  // ends at 10 and holds 40 - 10 = 30, or 1E.
  __glOgBindLabel(label, target);
  EXPECT_EQ(Hex(Bytes(room.start(), out)), "E9 23 00 00 00 E9 1E 00 00 00 75 1C");
  EXPECT_EQ(0x23, 40 - 1 - 4);
  EXPECT_EQ(0x1C, 40 - 11 - 1);
}

TEST(OgGolden, UnboundReservations) {
  Room room(64);
  room.Begin();
  OgNode* shortLabel = __glOgNewShortLabel();
  OgNode* longLabel = __glOgNewLabel();
  uint8_t* out = __glOgEmit(room.start(), __glOgJa(shortLabel));
  EXPECT_EQ(out - room.start(), 2);
  EXPECT_EQ(room.start()[0], 0x77);
  uint8_t* at = out;
  out = __glOgEmit(out, __glOgJa(longLabel));
  // A long label gives the conditional jump its six-byte form, 0F 87 and four bytes, where the
  // short one took two.
  EXPECT_EQ(out - at, 6);
  EXPECT_EQ(at[0], 0x0F);
  EXPECT_EQ(at[1], 0x87);
  for (int i = 2; i < 6; ++i) EXPECT_EQ(at[i], Room::kFill);
  at = out;
  out = __glOgEmit(out, __glOgJmp(shortLabel));
  EXPECT_EQ(out - at, 5);
  at = out;
  out = __glOgEmit(out, __glOgCall(shortLabel));
  EXPECT_EQ(out - at, 5);
  // Both labels are bound before __glOgFinish, which is expected to return 1 once no jump is left
  // open.
  __glOgBindLabel(shortLabel, out);
  __glOgBindLabel(longLabel, out);
  EXPECT_EQ(__glOgFinish(), 1);
}

TEST(OgGolden, BackwardJumps) {
  // 126 bytes back: the two-byte form with 0x80; 127 back: the long form.
  for (int op : {kOgOpJmp, kOgOpJe, kOgOpJns}) {
    Room room(512);
    room.Begin();
    OgNode* label = __glOgNewShortLabel();
    __glOgBindLabel(label, room.start());
    uint8_t* out = room.start();
    for (int i = 0; i < 126; ++i) out = __glOgEmit(out, __glOgInstr1(kOgOpNop, nullptr));
    uint8_t* jump = out;
    out = __glOgEmit(out, __glOgInstr1(op, label));
    // The field counts from the end of the two-byte jump: 126 + 2 = 128 back, which is 80.
    Bytes expect = op == kOgOpJmp ? Bytes{0xEB, 0x80} : Bytes{static_cast<uint8_t>(op == kOgOpJe ? 0x74 : 0x79), 0x80};
    EXPECT_EQ(Hex(Bytes(jump, out)), Hex(expect));
    OgNode* label2 = __glOgNewShortLabel();
    __glOgBindLabel(label2, out);
    // One nop more makes it 129 back, too far for a byte. The conditional form is six bytes long,
    // so its field is -(127 + 6) = -133, or 7B FF FF FF.
    for (int i = 0; i < 127; ++i) out = __glOgEmit(out, __glOgInstr1(kOgOpNop, nullptr));
    jump = out;
    out = __glOgEmit(out, __glOgInstr1(op, label2));
    if (op == kOgOpJmp)
      EXPECT_EQ(Hex(Bytes(jump, out)), "E9 7C FF FF FF");  // -127 - 5
    else
      EXPECT_EQ(Hex(Bytes(jump, out)), op == kOgOpJe ? "0F 84 7B FF FF FF" : "0F 89 7B FF FF FF");
    EXPECT_EQ(__glOgFinish(), 1);
  }
}

TEST(OgGolden, PresetCall) {
  Room room(64);
  room.Begin();
  OgNode* label = __glOgNewLabel();
  static uint8_t elsewhere[16];  // outside the room
  uint8_t* preset = elsewhere + 8;
  __glOgBindLabel(label, preset);
  OgNode* call = __glOgCall(label);
  // A queued fix-up would take a node from the pool, so an unmoved cursor shows that the bound
  // label was resolved at once.
  OgNode* cursor = __glOgNodeCursor;
  uint8_t* out = __glOgEmit(room.start() + 3, call);
  EXPECT_EQ(__glOgNodeCursor, cursor);  // no fix-up queued
  EXPECT_EQ(label->b.node, nullptr);
  // The call starts at 3 and is five bytes long, so its displacement counts from byte 8.
  int32_t rel = static_cast<int32_t>(preset - (room.start() + 8));
  uint8_t expect[5] = {0xE8};
  std::memcpy(expect + 1, &rel, 4);
  EXPECT_EQ(Hex(Bytes(room.start() + 3, out)), Hex(Bytes(expect, expect + 5)));
  EXPECT_EQ(__glOgFinish(), 1);
}

}  // namespace
