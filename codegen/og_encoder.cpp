// The instruction encoder: one instruction node at a time into 32-bit x86
// machine code. Every instruction is first encoded whole into a staging record
// and checked (shape, prefix, code room, fix-up node); only then are its bytes
// written, so a refused instruction writes nothing.
#include <cstring>

#include "codegen/og_state.h"

namespace {

// Flags of a staged instruction, for the checks after a prefix.
constexpr uint8_t kImm32 = 0x01;   // carries a 32-bit immediate
constexpr uint8_t kBranch = 0x02;  // jump, call or ret
constexpr uint8_t kX87 = 0x04;
// Prefixes are emitted as instructions of their own, so Commit needs this flag and the next to
// remember what the following instruction must be checked against.
constexpr uint8_t kOpSize = 0x08;  // is the operand-size prefix
constexpr uint8_t kRep = 0x10;     // is the rep prefix
constexpr uint8_t kMovs = 0x20;    // is movsd

// One instruction being built, with what Commit needs to check and place it. Put8 and Put32 do no
// bounds check. The longest form staged here is opcode, ModRM, SIB, 32-bit displacement and 32-bit
// immediate: 1 + 1 + 1 + 4 + 4 = 11 of the 16 bytes. A build that fails halfway may leave bytes
// behind, but Encode then drops the whole record.
struct Stage {
  uint8_t bytes[16];
  int32_t length;
  uint8_t flags;
  int32_t fixupOffset;  // offset of the reserved field, -1 for none
  int32_t fixupWidth;   // 1 = 32-bit, 0 = 8-bit
  OgNode* fixupLabel;
};

void Init(Stage& s) {
  s.length = 0;
  s.flags = 0;
  s.fixupOffset = -1;
  s.fixupWidth = 0;
  s.fixupLabel = nullptr;
}

void Put8(Stage& s, uint32_t byte) { s.bytes[s.length++] = static_cast<uint8_t>(byte); }

// Copies the value in the host's byte order, which on x86 is the little-endian order that
// immediates and displacements need.
void Put32(Stage& s, uint32_t value) {
  std::memcpy(s.bytes + s.length, &value, 4);
  s.length += 4;
}

// Leaves room for a distance that is not known yet. The offset is taken before the length grows,
// so it names the first byte of the field, which Commit turns into an address in the code room.
void Reserve(Stage& s, OgNode* label, int32_t width) {
  s.fixupOffset = s.length;
  s.fixupWidth = width;
  s.fixupLabel = label;
  int32_t bytes = width == 1 ? 4 : 1;
  std::memset(s.bytes + s.length, 0, bytes);
  s.length += bytes;
}

// ---- Operand tests that also check the register number ----

bool IsR32(const OgNode* n) { return n != nullptr && n->kind == kOgReg32 && n->a.value >= 0 && n->a.value <= 7; }
// Numbers 4 to 7 are ah, ch, dh and bh, not the low bytes of esp, ebp, esi and edi.
bool IsR8(const OgNode* n) { return n != nullptr && n->kind == kOgReg8 && n->a.value >= 0 && n->a.value <= 7; }
// al, cl, dl, bl: the r8 operands that may stand for the r32 of their number.
bool IsLowR8(const OgNode* n) { return IsR8(n) && n->a.value <= 3; }
bool IsSt(const OgNode* n) { return n != nullptr && n->kind == kOgFpuReg && n->a.value >= 0 && n->a.value <= 7; }
bool IsImm(const OgNode* n) { return n != nullptr && n->kind == kOgImmediate; }
bool IsMem(const OgNode* n) { return n != nullptr && n->kind == kOgMemory; }
bool IsLabel(const OgNode* n) { return n != nullptr && n->kind == kOgLabel && (n->a.value == 0 || n->a.value == 1); }
// Memory nodes carry no operand size, so they pass both this test and IsRm8. A register as the
// other operand picks the width; with an immediate the access is 32 bits wide.
bool IsRm32(const OgNode* n) { return IsR32(n) || IsMem(n); }
bool IsRm8(const OgNode* n) { return IsR8(n) || IsMem(n); }
// An immediate that fits one byte of an 8-bit operand, signed or unsigned.
bool IsByteImm(const OgNode* n) { return IsImm(n) && n->a.value >= -128 && n->a.value <= 255; }
// The range for an immediate byte that the processor sign-extends; 200 is outside it although
// IsByteImm takes it.
bool IsSignedImm8(const OgNode* n) { return IsImm(n) && n->a.value >= -128 && n->a.value <= 127; }
int32_t Num(const OgNode* n) { return n->a.value; }

// -128 is left out although a signed byte could hold it, so [eax - 128] gets a 32-bit
// displacement.
bool Fits8(int64_t d) { return d >= -127 && d <= 127; }

// ModRM, SIB and displacement for reg field r and operand x.
bool StageModRM(Stage& s, int32_t r, const OgNode* x) {
  // r is a register number or an opcode extension; either has to fit the three-bit reg field.
  if (r < 0 || r > 7) return false;
  // A register operand is mod 11. The same number stands for eax or al here, so the opcode staged
  // before it has to settle the width.
  if (IsR32(x) || IsR8(x)) {
    Put8(s, 0xC0 | r << 3 | Num(x));
    return true;
  }
  if (!IsMem(x)) return false;
  const OgNode* disp = x->a.node;
  const OgNode* base = x->c.node;
  const OgNode* index = x->d.node;
  int32_t scale = x->b.value;
  if (disp != nullptr && !IsImm(disp)) return false;
  if (base != nullptr && !IsR32(base)) return false;
  // Index number 4 means "no index" in a SIB byte, so esp cannot be scaled.
  if (index != nullptr && (!IsR32(index) || Num(index) == 4)) return false;
  if (scale != 0 && scale != 1 && scale != 2 && scale != 4 && scale != 8) return false;
  if (disp == nullptr && base == nullptr && index == nullptr) return false;
  // An index alone is refused. [index x scale] has to come with an explicit zero displacement.
  if (index != nullptr && base == nullptr && disp == nullptr) return false;
  int32_t d = disp != nullptr ? disp->a.value : 0;
  if (base == nullptr && index == nullptr) {  // [d32]
    // mod 00 with r/m 5 is the absolute address form. That is why [ebp], whose number is 5, cannot
    // use mod 00 further down.
    Put8(s, r << 3 | 5);
    Put32(s, static_cast<uint32_t>(d));
    return true;
  }
  if (base == nullptr) {  // [index x scale + d32]
    Put8(s, r << 3 | 4);
    // Base 5 under mod 00 means no base and a d32 that must follow even when it is zero. With r =
    // 0, [ecx x 8 + 0x100] becomes 04 CD 00 01 00 00.
    Put8(s, __glOgScaleBits[scale] << 6 | Num(index) << 3 | 5);
    Put32(s, static_cast<uint32_t>(d));
    return true;
  }
  int32_t b = Num(base);
  if (index == nullptr && b != 4) {  // [base], [base + d8/d32]
    // This looks at the node and not at its value: [eax] needs no displacement, while [eax + 0]
    // with an explicit zero node keeps a d8 byte. With r = 0, [ebp] becomes 45 00.
    if (disp == nullptr && b != 5) {
      Put8(s, r << 3 | b);
    } else if (Fits8(d)) {  // [ebp] is [ebp + 0]
      Put8(s, 0x40 | r << 3 | b);
      Put8(s, static_cast<uint32_t>(d));
    } else {
      Put8(s, 0x80 | r << 3 | b);
      Put32(s, static_cast<uint32_t>(d));
    }
    return true;
  }
  // A SIB byte: base with index, or esp as base.
  int32_t mod = d == 0 && b != 5 ? 0x00 : Fits8(d) ? 0x40 : 0x80;
  // r/m 4 announces the SIB byte, which is why esp as a plain base needs one too; its index field
  // is then 4 for none, and with r = 0 [esp] becomes 04 24. With r = 2, [ebx + ecx x 4 + 16]
  // becomes 54 8B 10. Unlike above, a zero displacement is dropped by value, except with ebp as
  // base.
  Put8(s, mod | r << 3 | 4);
  Put8(s, __glOgScaleBits[scale] << 6 | (index != nullptr ? Num(index) : 4) << 3 | b);
  if (mod == 0x40) Put8(s, static_cast<uint32_t>(d));
  if (mod == 0x80) Put32(s, static_cast<uint32_t>(d));
  return true;
}

bool ValidByte(int32_t b) { return b >= 0 && b <= 0xFF; }

// The two-operand integer rule (r8 forms are the opcodes less 1).
bool StageAlu(Stage& s, int32_t g, int32_t r, int32_t m, int32_t e, const OgNode* x, const OgNode* y) {
  // The 8-bit opcodes are found by subtracting 1, so an opcode of 0 cannot be accepted here.
  if (!ValidByte(g) || !ValidByte(r) || !ValidByte(m) || g < 1 || r < 1 || m < 1) return false;
  if (IsImm(y)) {
    if (IsR8(x)) {
      if (!IsByteImm(y)) return false;
      Put8(s, g - 1);
      if (!StageModRM(s, e, x)) return false;
      // Only the low byte is kept, so -1 and 255 both give FF.
      Put8(s, static_cast<uint32_t>(y->a.value));
      return true;
    }
    if (!IsRm32(x)) return false;
    Put8(s, g);
    if (!StageModRM(s, e, x)) return false;
    // The immediate takes four bytes even for small values, so the length does not depend on the
    // constant: add ecx, 4 is 81 C1 04 00 00 00. The flag lets Commit refuse the instruction after
    // a 66 prefix.
    Put32(s, static_cast<uint32_t>(y->a.value));
    s.flags |= kImm32;
    return true;
  }
  // Register to register is handled here as well, with the source in the reg field: add eax, ecx
  // is 01 C8.
  if (IsR32(y)) {
    if (!IsRm32(x)) return false;
    Put8(s, m);
    return StageModRM(s, Num(y), x);
  }
  if (IsR8(y)) {
    if (!IsRm8(x)) return false;
    Put8(s, m - 1);
    return StageModRM(s, Num(y), x);
  }
  // Memory as the source needs a register destination to give the width; memory to memory falls
  // through to the refusal.
  if (IsMem(y)) {
    if (IsR32(x)) {
      Put8(s, r);
      return StageModRM(s, Num(x), y);
    }
    if (IsR8(x)) {
      Put8(s, r - 1);
      return StageModRM(s, Num(x), y);
    }
  }
  return false;
}

// The x87 rule: st(i) as two bytes b1, b2 + i (b1 < 0: no register form),
// memory as m and ModRM(e) (m < 0: no memory form).
bool StageFpu(Stage& s, int32_t b1, int32_t b2, int32_t m, int32_t e, const OgNode* op) {
  s.flags |= kX87;
  if (IsSt(op) && b1 >= 0) {
    // The stack register is added to the second byte: fmul st(2) is D8 CA.
    if (!ValidByte(b1) || !ValidByte(b2 + Num(op))) return false;
    Put8(s, b1);
    Put8(s, b2 + Num(op));
    return true;
  }
  if (IsMem(op) && m >= 0) {
    if (!ValidByte(m)) return false;
    Put8(s, m);
    return StageModRM(s, e, op);
  }
  return false;
}

// out is where the instruction will start and d is measured from there, but the processor counts
// from the instruction's end. So 2 is taken off for the short form and 6 for the long one. A je to
// a bound label 10 bytes back is 74 F4; one 200 bytes back is 0F 84 followed by -206.
bool StageJcc(Stage& s, int32_t c, OgNode* label, const uint8_t* out) {
  s.flags |= kBranch;
  if (c < 0x70 || c > 0x7F || !IsLabel(label)) return false;
  // The label is bound, so the size is chosen from the real distance and the label's own width
  // plays no part.
  if (label->c.address != nullptr) {
    int64_t d = __glOgDistance(label->c.address, out);
    if (d >= -126 && d <= 126) {
      Put8(s, c);
      Put8(s, static_cast<uint32_t>(d - 2));
    } else {
      Put8(s, 0x0F);
      Put8(s, c + 0x10);
      Put32(s, static_cast<uint32_t>(d - 6));
    }
    return true;
  }
  // The label is still unbound, so the size has to follow the width given when it was made. A
  // short label saves four bytes per jump, but __glOgPatchFixups refuses it when the target lies
  // more than 127 bytes past the field.
  if (label->a.value == 0) {
    Put8(s, c);
  } else {
    Put8(s, 0x0F);
    Put8(s, c + 0x10);
  }
  Reserve(s, label, label->a.value);
  return true;
}

bool StageJmp(Stage& s, OgNode* label, const uint8_t* out) {
  s.flags |= kBranch;
  if (!IsLabel(label)) return false;
  if (label->c.address != nullptr) {
    int64_t d = __glOgDistance(label->c.address, out);
    if (d >= -126 && d <= 126) {
      Put8(s, 0xEB);
      Put8(s, static_cast<uint32_t>(d - 2));
    } else {
      Put8(s, 0xE9);
      Put32(s, static_cast<uint32_t>(d - 5));
    }
    return true;
  }
  // An unbound jmp reserves 32 bits even for a short label, so that label's reach limits only its
  // conditional jumps.
  Put8(s, 0xE9);
  Reserve(s, label, 1);
  return true;
}

// A label gives a relative call, a register or memory operand an indirect call through the address
// held there. E8 has only the 32-bit form, so the length is 5 for near and far targets alike.
bool StageCall(Stage& s, OgNode* target, const uint8_t* out) {
  s.flags |= kBranch;
  if (IsLabel(target)) {
    Put8(s, 0xE8);
    if (target->c.address != nullptr)
      Put32(s, static_cast<uint32_t>(__glOgDistance(target->c.address, out) - 5));
    else
      Reserve(s, target, 1);
    return true;
  }
  if (!IsRm32(target)) return false;
  Put8(s, 0xFF);
  return StageModRM(s, 2, target);
}

// push, pop, inc, dec: r32 short form, else the long form /e, which also
// takes al, cl, dl and bl for the r32 of their number.
bool StageUnary(Stage& s, int32_t shortBase, int32_t longOpcode, int32_t e, const OgNode* op) {
  if (IsR32(op)) {
    Put8(s, shortBase + Num(op));
    return true;
  }
  // ah, ch, dh and bh are refused because their numbers 4 to 7 would name esp, ebp, esi and edi in
  // a 32-bit instruction.
  if (!IsMem(op) && !IsLowR8(op)) return false;
  Put8(s, longOpcode);
  return StageModRM(s, e, op);
}

bool StageMov(Stage& s, const OgNode* x, const OgNode* y) {
  if (IsImm(y)) {
    s.flags |= kImm32;
    if (IsR32(x)) {
      Put8(s, 0xB8 + Num(x));
      Put32(s, static_cast<uint32_t>(y->a.value));
      return true;
    }
    // With al, cl, dl or bl this is still the 32-bit move: mov al, 5 becomes C7 C0 05 00 00 00 and
    // sets all of eax.
    if (!IsMem(x) && !IsLowR8(x)) return false;
    Put8(s, 0xC7);
    if (!StageModRM(s, 0, x)) return false;
    Put32(s, static_cast<uint32_t>(y->a.value));
    return true;
  }
  // Tested before the store case, so register to register goes through 8B with the destination in
  // the reg field, the opposite of StageAlu.
  if (IsR32(x)) {
    if (!IsRm32(y)) return false;
    Put8(s, 0x8B);
    return StageModRM(s, Num(x), y);
  }
  if (IsR32(y)) {
    if (!IsMem(x)) return false;
    Put8(s, 0x89);
    return StageModRM(s, Num(y), x);
  }
  if (IsR8(x)) {
    if (!IsRm8(y)) return false;
    Put8(s, 0x8A);
    return StageModRM(s, Num(x), y);
  }
  if (IsR8(y)) {
    if (!IsMem(x)) return false;
    Put8(s, 0x88);
    return StageModRM(s, Num(y), x);
  }
  return false;
}

// base is a ModRM byte with mod 11 and the shift's extension already in place, so only the
// register is added: shl ecx, 3 is C1 E1 03. Counts above 31 are refused because the processor
// would cut them to five bits.
bool StageShift(Stage& s, int32_t base, const OgNode* x, const OgNode* count) {
  if (!IsR32(x) || !IsImm(count) || count->a.value < 0 || count->a.value > 31) return false;
  if (count->a.value == 0) return true;  // nothing to shift: no bytes
  Put8(s, 0xC1);
  Put8(s, base + Num(x));
  Put8(s, static_cast<uint32_t>(count->a.value));
  return true;
}

// test has no form with memory as the source, so a memory operand has to be x; as y it is refused.
bool StageTest(Stage& s, const OgNode* x, const OgNode* y) {
  if (IsImm(y)) {
    if (IsR8(x)) {
      if (!IsByteImm(y)) return false;
      Put8(s, 0xF6);
      if (!StageModRM(s, 0, x)) return false;
      Put8(s, static_cast<uint32_t>(y->a.value));
      return true;
    }
    if (!IsRm32(x)) return false;
    s.flags |= kImm32;
    Put8(s, 0xF7);
    if (!StageModRM(s, 0, x)) return false;
    Put32(s, static_cast<uint32_t>(y->a.value));
    return true;
  }
  if (IsR32(y) && IsRm32(x)) {
    Put8(s, 0x85);
    return StageModRM(s, Num(y), x);
  }
  if (IsR8(y) && IsRm8(x)) {
    Put8(s, 0x84);
    return StageModRM(s, Num(y), x);
  }
  return false;
}

// The operand count of each opcode's row: 0, 1, 2, or 3 = one operand and an
// ignored second operand that may only be none or st(0) (faddp, fmulp, fsubp,
// fsubrp: st(i), st(0)).
int32_t OperandCount(int32_t op) {
  // Opcodes that are not listed count as one-operand. A new two-operand opcode left out of this
  // switch would have its second operand refused.
  switch (op) {
    case kOgOpMov: case kOgOpLea: case kOgOpCmp: case kOgOpAdd: case kOgOpImul: case kOgOpSub:
    case kOgOpSbb: case kOgOpAnd: case kOgOpOr: case kOgOpXor: case kOgOpShl: case kOgOpShr:
    case kOgOpSar: case kOgOpTest:
      return 2;
    case kOgOpRet: case kOgOpInt3: case kOgOpOpSize16: case kOgOpRep: case kOgOpMovsd: case kOgOpNop:
    case kOgOpFldpi: case kOgOpFabs: case kOgOpRdtsc:
      return 0;
    case kOgOpFaddp: case kOgOpFmulp: case kOgOpFsubp: case kOgOpFsubrp:
      return 3;
    default:
      return 1;
  }
}

bool StageInstruction(Stage& s, const OgNode* ins, const uint8_t* out) {
  if (ins == nullptr || ins->kind != kOgInstruction) return false;
  int32_t op = ins->a.value;
  if (op < 0 || op >= kOgOpcodeCount) return false;
  OgNode* x = ins->b.node;
  OgNode* y = ins->c.node;
  // Only surplus operands are caught here. A missing one is refused later, because the operand
  // tests return false for null.
  switch (OperandCount(op)) {
    case 0:
      if (x != nullptr || y != nullptr) return false;
      break;
    case 1:
      if (y != nullptr) return false;
      break;
    case 3:
      if (y != nullptr && !(IsSt(y) && Num(y) == 0)) return false;
      break;
    default:
      break;
  }
  switch (op) {
    case kOgOpMov: return StageMov(s, x, y);
    case kOgOpLea:
      if (!IsR32(x) || !IsMem(y)) return false;
      Put8(s, 0x8D);
      return StageModRM(s, Num(x), y);
    case kOgOpPush:
      if (IsImm(x)) {
        s.flags |= kImm32;
        Put8(s, 0x68);
        Put32(s, static_cast<uint32_t>(x->a.value));
        return true;
      }
      return StageUnary(s, 0x50, 0xFF, 6, x);
    case kOgOpPop: return StageUnary(s, 0x58, 0x8F, 0, x);
    case kOgOpInc: return StageUnary(s, 0x40, 0xFF, 0, x);
    case kOgOpDec: return StageUnary(s, 0x48, 0xFF, 1, x);
    case kOgOpJa: return StageJcc(s, 0x77, x, out);
    case kOgOpJae: return StageJcc(s, 0x73, x, out);
    case kOgOpJb: return StageJcc(s, 0x72, x, out);
    case kOgOpJbe: return StageJcc(s, 0x76, x, out);
    case kOgOpJge: return StageJcc(s, 0x7D, x, out);
    case kOgOpJl: return StageJcc(s, 0x7C, x, out);
    case kOgOpJle: return StageJcc(s, 0x7E, x, out);
    case kOgOpJg: return StageJcc(s, 0x7F, x, out);
    case kOgOpJe: return StageJcc(s, 0x74, x, out);
    case kOgOpJne: return StageJcc(s, 0x75, x, out);
    case kOgOpJs: return StageJcc(s, 0x78, x, out);
    case kOgOpJns: return StageJcc(s, 0x79, x, out);
    case kOgOpCall: return StageCall(s, x, out);
    case kOgOpJmp: return StageJmp(s, x, out);
    case kOgOpJmpIndirect:
      s.flags |= kBranch;
      if (!IsRm32(x)) return false;
      Put8(s, 0xFF);
      return StageModRM(s, 4, x);
    case kOgOpRet:
      s.flags |= kBranch;
      Put8(s, 0xC3);
      return true;
    case kOgOpCmp:
      // The short form is tried first: cmp eax, 5 is 83 F8 05. It carries no 32-bit immediate, so
      // it may also follow a 66 prefix, where a larger constant would be refused.
      if (IsSignedImm8(y) && IsRm32(x)) {  // 83 /7 ib
        Put8(s, 0x83);
        if (!StageModRM(s, 7, x)) return false;
        Put8(s, static_cast<uint32_t>(y->a.value));
        return true;
      }
      return StageAlu(s, 0x81, 0x3B, 0x39, 7, x, y);
    case kOgOpAdd: return StageAlu(s, 0x81, 0x03, 0x01, 0, x, y);
    case kOgOpSub: return StageAlu(s, 0x81, 0x2B, 0x29, 5, x, y);
    case kOgOpSbb: return StageAlu(s, 0x81, 0x1B, 0x19, 3, x, y);
    case kOgOpAnd: return StageAlu(s, 0x81, 0x23, 0x21, 4, x, y);
    case kOgOpOr: return StageAlu(s, 0x81, 0x0B, 0x09, 1, x, y);
    case kOgOpXor:
      if (!IsR32(x)) return false;
      return StageAlu(s, 0x81, 0x33, 0x31, 6, x, y);
    case kOgOpImul:
      if (!IsR32(x)) return false;
      if (IsImm(y)) {
        s.flags |= kImm32;
        Put8(s, 0x69);
        // Multiplying by a constant uses the three-operand form with x as both source and
        // destination: imul ecx, 10 is 69 C9 0A 00 00 00.
        if (!StageModRM(s, Num(x), x)) return false;
        Put32(s, static_cast<uint32_t>(y->a.value));
        return true;
      }
      if (!IsRm32(y)) return false;
      Put8(s, 0x0F);
      Put8(s, 0xAF);
      return StageModRM(s, Num(x), y);
    case kOgOpShl: return StageShift(s, 0xE0, x, y);
    case kOgOpShr: return StageShift(s, 0xE8, x, y);
    case kOgOpSar: return StageShift(s, 0xF8, x, y);
    case kOgOpTest: return StageTest(s, x, y);
    case kOgOpInt3: Put8(s, 0xCC); return true;
    case kOgOpOpSize16: s.flags |= kOpSize; Put8(s, 0x66); return true;
    case kOgOpRep: s.flags |= kRep; Put8(s, 0xF3); return true;
    case kOgOpMovsd: s.flags |= kMovs; Put8(s, 0xA5); return true;
    case kOgOpNop: Put8(s, 0x90); return true;
    // In these rows -1 marks a form the instruction does not have. The memory opcode decides the
    // operand size, so fld and fld64 share the register form and differ only in D9 against DD: fld
    // [ebp + 8] is D9 45 08.
    case kOgOpFld: return StageFpu(s, 0xD9, 0xC0, 0xD9, 0, x);
    case kOgOpFild: return StageFpu(s, -1, 0, 0xDB, 0, x);
    case kOgOpFild64: return StageFpu(s, -1, 0, 0xDF, 5, x);
    case kOgOpFxch: return StageFpu(s, 0xD9, 0xC8, -1, 0, x);
    case kOgOpFst: return StageFpu(s, 0xDD, 0xD0, 0xD9, 2, x);
    case kOgOpFstp: return StageFpu(s, 0xDD, 0xD8, 0xD9, 3, x);
    case kOgOpFstp64: return StageFpu(s, 0xDD, 0xD8, 0xDD, 3, x);
    case kOgOpFistp: return StageFpu(s, -1, 0, 0xDB, 3, x);
    case kOgOpFist: return StageFpu(s, -1, 0, 0xDB, 2, x);
    case kOgOpFistp64: return StageFpu(s, -1, 0, 0xDF, 7, x);
    case kOgOpFmul: return StageFpu(s, 0xD8, 0xC8, 0xD8, 1, x);
    case kOgOpFmulp: return StageFpu(s, 0xDE, 0xC8, -1, 0, x);
    case kOgOpFadd: return StageFpu(s, 0xD8, 0xC0, 0xD8, 0, x);
    case kOgOpFaddp: return StageFpu(s, 0xDE, 0xC0, -1, 0, x);
    case kOgOpFsub: return StageFpu(s, 0xD8, 0xE0, 0xD8, 4, x);
    case kOgOpFdivr: return StageFpu(s, 0xD8, 0xF8, 0xD8, 7, x);
    case kOgOpFdiv: return StageFpu(s, 0xD8, 0xF0, 0xD8, 6, x);
    case kOgOpFldpi: s.flags |= kX87; Put8(s, 0xD9); Put8(s, 0xEB); return true;
    case kOgOpFabs: s.flags |= kX87; Put8(s, 0xD9); Put8(s, 0xE1); return true;
    case kOgOpFldcw: return StageFpu(s, -1, 0, 0xD9, 5, x);
    case kOgOpFnstcw: return StageFpu(s, -1, 0, 0xD9, 7, x);
    // Both forms pop the stack. DE E8 + i leaves st(i) - st(0) in st(i), while DE E0 + i leaves
    // st(0) - st(i).
    case kOgOpFsubp: return StageFpu(s, 0xDE, 0xE8, -1, 0, x);
    case kOgOpFsubrp: return StageFpu(s, 0xDE, 0xE0, -1, 0, x);
    case kOgOpFld64: return StageFpu(s, 0xD9, 0xC0, 0xDD, 0, x);
    case kOgOpFadd64: return StageFpu(s, 0xD8, 0xC0, 0xDC, 0, x);
    case kOgOpRdtsc: Put8(s, 0x0F); Put8(s, 0x31); return true;
    default: return false;
  }
}

uintptr_t Word(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// Checks a staged instruction against the prefix before it, the code room
// and the pool (for its fix-up node), then writes it. Returns the end of its
// bytes, or out when it was refused.
uint8_t* Commit(uint8_t* out, const Stage& s) {
  OgGeneration& g = __glOgGeneration;
  if (g.error != kOgErrorNone) return out;
  // A shift by zero ends here. It leaves the prefix state alone, so a prefix before it still
  // applies to the next instruction.
  if (s.length == 0) return out;
  // A prefix concerns only the instruction written directly at its end. When out is somewhere
  // else, the recorded prefix is ignored here and replaced or cleared below.
  if (g.prefixes != 0 && out == g.prefixEnd) {
    // After 66 a 32-bit immediate would be read as 16 bits and a jump, call
    // or ret would cut EIP to 16 bits; x87 and a second prefix are refused too.
    if ((g.prefixes & kOgPrefixOpSize) && (s.flags & (kImm32 | kBranch | kX87 | kOpSize | kRep))) {
      __glOgFail(kOgErrorUnsupported);
      return out;
    }
    // rep only before movsd (or before 66 movsd).
    if ((g.prefixes & kOgPrefixRep) && !(s.flags & (kMovs | kOpSize))) {
      __glOgFail(kOgErrorUnsupported);
      return out;
    }
  }
  // out is known to be at or before roomEnd when the subtraction is reached, so the unsigned
  // difference cannot wrap. Without a code room every instruction is refused with this same error.
  if (!g.roomSet || Word(out) < Word(g.roomStart) || Word(out) > Word(g.roomEnd) ||
      Word(g.roomEnd) - Word(out) < static_cast<uintptr_t>(s.length)) {
    __glOgFail(kOgErrorCodeRoomFull);
    return out;
  }
  // The fix-up node is taken last, so an instruction refused earlier costs no node and leaves the
  // label's list as it was.
  if (s.fixupOffset >= 0) {
    OgNode* label = s.fixupLabel;
    OgNode* fixup = __glOgNewNode(kOgLabel);
    // With the pool used up, fixup is the shared spare node and must not be linked into the list.
    if (g.error != kOgErrorNone) return out;
    fixup->a.value = s.fixupWidth;
    fixup->b.node = label->b.node;
    fixup->c.address = out + s.fixupOffset;
    // pendingLabels counts labels and not jumps, so it grows only with a label's first fix-up:
    // three jumps to one unbound label count once. The new fix-up then goes to the front of the
    // list.
    if (label->b.node == nullptr) ++g.pendingLabels;
    label->b.node = fixup;
  }
  // The reserved field is not written here; its bytes in the code room stay as they are until
  // __glOgPatchFixups fills them. Without a field both bounds are -1 and the loop copies every
  // byte.
  int32_t skipEnd = s.fixupOffset >= 0 ? s.fixupOffset + (s.fixupWidth == 1 ? 4 : 1) : -1;
  for (int32_t i = 0; i < s.length; ++i)
    if (i < s.fixupOffset || i >= skipEnd) out[i] = s.bytes[i];
  uint8_t* end = out + s.length;
  if (s.flags & (kOpSize | kRep)) {
    // Adjacent prefixes add up: F3 and then 66 set both bits, and a movsd after them passes both
    // checks above. The order 66, F3 has already been refused.
    uint8_t kept = out == g.prefixEnd ? g.prefixes : 0;
    g.prefixes = static_cast<uint8_t>(kept | (s.flags & kOpSize ? kOgPrefixOpSize : kOgPrefixRep));
    g.prefixEnd = end;
  } else {
    g.prefixes = 0;
    g.prefixEnd = nullptr;
  }
  return end;
}

// Stages with build and commits, or records the refusal.
template <typename Build>
uint8_t* Encode(uint8_t* out, Build build) {
  // After the first error every call returns out unchanged, so a caller can emit a whole routine
  // and ask for the error once at the end.
  if (__glOgGeneration.error != kOgErrorNone) return out;
  Stage s;
  Init(s);
  if (!build(s)) {
    __glOgFail(kOgErrorUnsupported);
    return out;
  }
  return Commit(out, s);
}

}  // namespace

extern "C" {

// Base-2 logarithm of the scale, rounded down. StageModRM lets through only 0, 1, 2, 4 and 8;
// scale 0 gives the same bits as 1.
const uint8_t __glOgScaleBits[9] = {0, 0, 1, 1, 2, 2, 2, 2, 3};

uint8_t* (*__glOgTexelSpanEmitter)(uint8_t* out, OgNode* instruction) = __glOgEmit;

// These public tests look at the kind alone. A node that passes can still be refused by the
// encoder for its register number.
bool __glOgIsReg32(const OgNode* node) { return node != nullptr && node->kind == kOgReg32; }
bool __glOgIsReg8(const OgNode* node) { return node != nullptr && node->kind == kOgReg8; }
bool __glOgIsReg(const OgNode* node) { return __glOgIsReg32(node) || __glOgIsReg8(node); }
bool __glOgIsImm(const OgNode* node) { return node != nullptr && node->kind == kOgImmediate; }
bool __glOgIsImm8(const OgNode* node) { return IsSignedImm8(node); }

// Getting out back does not prove a failure, since a shift by zero also writes nothing;
// __glOgError tells the two apart.
uint8_t* __glOgEmit(uint8_t* out, OgNode* instruction) {
  return Encode(out, [&](Stage& s) { return StageInstruction(s, instruction, out); });
}

// Writes only ModRM, SIB and displacement, so the opcode is up to the caller. To Commit it counts
// as an instruction without flags, and it ends a pending prefix.
uint8_t* __glOgEncodeModRM(uint8_t* out, int32_t reg, OgNode* operand) {
  return Encode(out, [&](Stage& s) { return StageModRM(s, reg, operand); });
}

uint8_t* __glOgEncodeAlu(uint8_t* out, int32_t groupOpcode, int32_t regFromRmOpcode, int32_t rmFromRegOpcode,
                         int32_t extension, OgNode* destination, OgNode* source) {
  return Encode(out, [&](Stage& s) {
    return StageAlu(s, groupOpcode, regFromRmOpcode, rmFromRegOpcode, extension, destination, source);
  });
}

uint8_t* __glOgEncodeJcc(uint8_t* out, int32_t shortOpcode, OgNode* label) {
  return Encode(out, [&](Stage& s) { return StageJcc(s, shortOpcode, label, out); });
}

uint8_t* __glOgEncodeJmp(uint8_t* out, OgNode* label) {
  return Encode(out, [&](Stage& s) { return StageJmp(s, label, out); });
}

uint8_t* __glOgEncodeFpu(uint8_t* out, int32_t registerByte1, int32_t registerByte2, int32_t memoryOpcode,
                         int32_t extension, OgNode* operand) {
  return Encode(out, [&](Stage& s) {
    // StageFpu's negative markers for a lacking form are not open to outside callers: all three
    // values must be real bytes, even the one the operand does not use.
    if (!ValidByte(registerByte1) || !ValidByte(registerByte2) || !ValidByte(memoryOpcode)) return false;
    return StageFpu(s, registerByte1, registerByte2, memoryOpcode, extension, operand);
  });
}

}  // extern "C"
