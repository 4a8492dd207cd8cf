// The encoder against the system assembler: every opcode in every shape of its
// row, every register as destination and source, st(0) to st(7), and every
// addressing shape, written once as our nodes and once as Intel-syntax text for
// `as --32`, assembled in one run. Bytes must be equal; rows where `as` takes
// an accumulator form, and the rows where al, cl, dl or bl stand for their r32,
// compare objdump's decoding of both instead.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "tests/codegen/og_test_support.h"

using namespace ogtest;

namespace {

// Indexed by the hardware register number, so kR32Names[n] in the text and r32(n) in the node mean
// the same register.
const char* const kR32Names[8] = {"eax", "ecx", "edx", "ebx", "esp", "ebp", "esi", "edi"};
// Numbers 4 to 7 are the high bytes ah, ch, dh and bh, not parts of esp to edi.
const char* const kR8Names[8] = {"al", "cl", "dl", "bl", "ah", "ch", "dh", "bh"};

// Writes a sign and a hex magnitude: -128 becomes "-0x80" and 4096 becomes "0x1000". The 64-bit
// parameter leaves room to negate the lowest 32-bit value, which would overflow in an int32_t.
std::string Num(int64_t v) {
  char b[32];
  if (v < 0)
    std::snprintf(b, sizeof b, "-0x%llx", static_cast<unsigned long long>(-v));
  else
    std::snprintf(b, sizeof b, "0x%llx", static_cast<unsigned long long>(v));
  return b;
}

// A memory operand: [base + index x scale + disp], parts by register number,
// -1 for none.
struct Mem {
  // Kept apart from disp because no displacement and a displacement of 0 are different inputs to
  // the encoder: a mov to eax from [ebx] is 8B 03, and from [ebx + 0] it is 8B 43 00.
  bool hasDisp;
  int32_t disp;
  int base;
  int index;
  // 0 is passed to the encoder unchanged and written as *1 in the text, so such a shape checks
  // that both mean the same.
  int scale;

  // Builds its memory node anew on each call, so it belongs inside the row's lambda, which Add
  // runs after room.Begin(). A null pointer stands for each missing part.
  OgNode* Node() const {
    return __glOgMem(hasDisp ? imm(disp) : nullptr, base >= 0 ? r32(base) : nullptr,
                     index >= 0 ? r32(index) : nullptr, scale);
  }
  bool AbsoluteOnly() const { return base < 0 && index < 0; }
  std::string Text(const char* size) const {
    std::string s = size;
    // The cast prints a lone address unsigned: 0xFFFFFF80 comes out as "[0xffffff80]", where the
    // signed value would read "[-0x80]".
    if (AbsoluteOnly()) return s + "[" + Num(static_cast<uint32_t>(disp)) + "]";
    s += "[";
    bool first = true;
    if (base >= 0) {
      s += kR32Names[base];
      first = false;
    }
    if (index >= 0) {
      if (!first) s += "+";
      // The scale is written even when it is 1, so that `as` keeps the register as an index.
      // {true, 16, -1, 1, 0} becomes "[ecx*1+0x10]"; a bare [ecx+0x10] would be read as a base.
      s += std::string(kR32Names[index]) + "*" + std::to_string(scale == 0 ? 1 : scale);
      first = false;
    }
    if (hasDisp) {
      // A negative number brings its own sign, which gives "[ebx-0x80]" and not "[ebx+-0x80]".
      if (disp < 0)
        s += Num(disp);
      else
        s += "+" + Num(disp);
    }
    return s + "]";
  }
  // The pseudo-prefix that makes `as` choose our displacement size.
  std::string Prefix() const {
    // Without a base the displacement takes four bytes in any case, and without a displacement
    // there is no size to ask for.
    if (!hasDisp || base < 0) return "";
    // -128 fits a signed byte and `as` would use one, but our encoder writes it in four bytes.
    if (disp == -128) return "{disp32} ";
    // `as` would drop a zero displacement, while our encoder keeps it as a byte for a plain base.
    // With esp as base or with an index ours drops it too, except for ebp, where both must write
    // the byte.
    if (disp == 0 && index < 0 && base != 4) return "{disp8} ";
    return "";
  }
};

// Comes to 2028 shapes: 3 bare addresses, 64 with a base, 112 with a scaled index, 1 index with
// scale 0, and 1848 with base and index. BuildTable runs mov, lea, add and fld through them, and
// other memory forms through the small set.
std::vector<Mem> FullMemorySet() {
  std::vector<Mem> set;
  // 0xFFFFFF80 is -128 when read as signed and would fit a byte, yet an address without a base
  // must still take four.
  for (int32_t a : {0x1000, 0x12345678, static_cast<int32_t>(0xFFFFFF80u)}) set.push_back({true, a, -1, -1, 0});
  // The values lie on both sides of the one-byte limit: 127 and -127 take one byte, 128 and -128
  // take four. 0 is the one that may vanish from the encoding.
  const int32_t baseDisps[] = {0, 127, -127, -128, 128, 0x12345678, -0x12345678};
  for (int b = 0; b < 8; ++b) {
    set.push_back({false, 0, b, -1, 0});
    for (int32_t d : baseDisps) set.push_back({true, d, b, -1, 0});
  }
  for (int i = 0; i < 8; ++i) {
    // Index number 4 means "no index" in the SIB byte, so esp cannot be an index.
    if (i == 4) continue;
    for (int s : {1, 2, 4, 8})
      for (int32_t d : {0, 127, -128, 0x12345678}) set.push_back({true, d, -1, i, s});
  }
  set.push_back({true, 16, -1, 1, 0});
  for (int b = 0; b < 8; ++b)
    for (int i = 0; i < 8; ++i) {
      if (i == 4) continue;
      for (int s : {1, 2, 4, 8}) {
        set.push_back({false, 0, b, i, s});
        for (int32_t d : baseDisps) set.push_back({true, d, b, i, s});
      }
      set.push_back({false, 0, b, i, 0});
    }
  return set;
}

// Comes to 95 shapes: 1 bare address, 32 with a base, 2 with an index and 60 with both. It keeps
// the special cases of addressing while holding down the number of rows per opcode.
std::vector<Mem> SmallMemorySet() {
  std::vector<Mem> set;
  set.push_back({true, 0x12345678, -1, -1, 0});
  for (int b = 0; b < 8; ++b) {
    set.push_back({false, 0, b, -1, 0});
    for (int32_t d : {0, -128, 0x100}) set.push_back({true, d, b, -1, 0});
  }
  for (int i : {1, 7}) set.push_back({true, 0x40, -1, i, 4});
  // esp needs a SIB byte, ebp cannot go without a displacement, and eax is an ordinary base.
  for (int b : {4, 5, 0})
    for (int i : {1, 7})
      for (int s : {1, 8}) {
        set.push_back({false, 0, b, i, s});
        for (int32_t d : {0, 127, -128, 0x12345678}) set.push_back({true, d, b, i, s});
      }
  return set;
}

struct Row {
  std::string text;  // for as; may hold several lines
  Bytes ours;
  // When true, objdump's decoding of both sides is compared, for rows where the same instruction
  // may have two different encodings.
  bool byText;
};

// BuildTable fills it, and the test reads it back to write one assembler source. A row's position
// in rows_ is also its label number there.
class Table {
 public:
  // Adds a row: emit writes the row's instructions from out and returns the
  // end; every opcode it uses is listed for the coverage check.
  void Add(const std::string& text, const std::function<uint8_t*(uint8_t*)>& emit, bool byText,
           std::initializer_list<int> opcodes) {
    // The longest row, 300 nops and a six-byte jump, needs 306 bytes.
    Room room(1024);
    // Begin comes before emit because emit builds the row's nodes as well as writing their bytes.
    room.Begin();
    uint8_t* end = emit(room.start());
    int32_t error = __glOgError();
    int32_t finished = __glOgFinish();
    // A refused row fails the test but is not stored, so the remaining rows still run and their
    // numbering has no gap. Its opcodes are not marked as covered by it either.
    if (error != kOgErrorNone || finished != 1) {
      ADD_FAILURE() << "our encoder refused: " << text << " (error " << error << ")";
      return;
    }
    rows_.push_back({text, Bytes(room.start(), end), byText});
    for (int op : opcodes) covered_.insert(op);
  }
  // One instruction node built by make.
  void One(const std::string& text, const std::function<OgNode*()>& make, bool byText, int opcode) {
    // make is called inside the emit lambda, so its nodes are built after Add has begun the room.
    // Capturing it by reference works because Add calls emit before it returns.
    Add(text, [&](uint8_t* out) { return __glOgEmit(out, make()); }, byText, {opcode});
  }
  // `offset K` with K a symbol defined at the end, so that `as` encodes the
  // immediate in 32 bits.
  std::string K(int32_t value) {
    // The name is made from the value, so equal constants share one symbol and none is defined
    // twice: -5 becomes IV_FFFFFFFB in each row that uses it.
    char name[32];
    std::snprintf(name, sizeof name, "IV_%08X", static_cast<uint32_t>(value));
    constants_[name] = static_cast<uint32_t>(value);
    return std::string("offset ") + name;
  }
  const std::vector<Row>& rows() const { return rows_; }
  const std::set<int>& covered() const { return covered_; }
  const std::map<std::string, uint32_t>& constants() const { return constants_; }

 private:
  std::vector<Row> rows_;
  std::set<int> covered_;
  std::map<std::string, uint32_t> constants_;
};

// Each nop is one byte, so this puts a label an exact distance away. A count of 0 returns out
// unchanged.
uint8_t* Nops(uint8_t* out, int count) {
  for (int i = 0; i < count; ++i) out = __glOgEmit(out, __glOgInstr1(kOgOpNop, nullptr));
  return out;
}

struct AluOp {
  int opcode;
  const char* name;
};
// xor is tested apart from these, because its rows have neither byte registers nor a memory
// destination.
const AluOp kAluOps[] = {{kOgOpCmp, "cmp"}, {kOgOpAdd, "add"}, {kOgOpSub, "sub"},
                         {kOgOpSbb, "sbb"}, {kOgOpAnd, "and"}, {kOgOpOr, "or"}};

struct FpuOp {
  int opcode;
  const char* stText;   // text of the st(i) form, %d for i; null when none
  const char* memText;  // mnemonic and size of the memory form; null when none
};
// The 64-bit entries repeat the st(i) text of their 32-bit partners: the size matters only in
// memory, so fstp and fstp64 must give equal bytes for a register.
const FpuOp kFpuOps[] = {
    {kOgOpFld, "fld st(%d)", "fld dword ptr "},       {kOgOpFild, nullptr, "fild dword ptr "},
    {kOgOpFild64, nullptr, "fild qword ptr "},        {kOgOpFxch, "fxch st(%d)", nullptr},
    {kOgOpFst, "fst st(%d)", "fst dword ptr "},       {kOgOpFstp, "fstp st(%d)", "fstp dword ptr "},
    {kOgOpFstp64, "fstp st(%d)", "fstp qword ptr "},  {kOgOpFistp, nullptr, "fistp dword ptr "},
    {kOgOpFist, nullptr, "fist dword ptr "},          {kOgOpFistp64, nullptr, "fistp qword ptr "},
    {kOgOpFmul, "fmul st, st(%d)", "fmul dword ptr "}, {kOgOpFmulp, "fmulp st(%d), st", nullptr},
    {kOgOpFadd, "fadd st, st(%d)", "fadd dword ptr "}, {kOgOpFaddp, "faddp st(%d), st", nullptr},
    {kOgOpFsub, "fsub st, st(%d)", "fsub dword ptr "}, {kOgOpFdivr, "fdivr st, st(%d)", "fdivr dword ptr "},
    {kOgOpFdiv, "fdiv st, st(%d)", "fdiv dword ptr "}, {kOgOpFldcw, nullptr, "fldcw word ptr "},
    {kOgOpFnstcw, nullptr, "fnstcw word ptr "},       {kOgOpFsubp, "fsubp st(%d), st", nullptr},
    {kOgOpFsubrp, "fsubrp st(%d), st", nullptr},      {kOgOpFld64, "fld st(%d)", "fld qword ptr "},
    {kOgOpFadd64, "fadd st, st(%d)", "fadd qword ptr "},
};

struct JumpOp {
  int opcode;
  const char* name;
};
const JumpOp kJumps[] = {{kOgOpJa, "ja"},   {kOgOpJae, "jae"}, {kOgOpJb, "jb"},  {kOgOpJbe, "jbe"},
                         {kOgOpJge, "jge"}, {kOgOpJl, "jl"},   {kOgOpJle, "jle"}, {kOgOpJg, "jg"},
                         {kOgOpJe, "je"},   {kOgOpJne, "jne"}, {kOgOpJs, "js"},  {kOgOpJns, "jns"},
                         {kOgOpJmp, "jmp"}, {kOgOpCall, "call"}};

// Register forms loop over the registers in full. Most memory forms take one rotating register per
// shape instead, which avoids eight rows for each shape and still brings every register round.
void BuildTable(Table& t) {
  const std::vector<Mem> full = FullMemorySet();
  const std::vector<Mem> small = SmallMemorySet();
  // mov and push write even the small values in 32 bits: push 7 is 68 07 00 00 00, not the short
  // form. Passing the values through K makes `as` do the same.
  const int32_t imm32s[] = {0, 5, -1, 127, -128, 128, 200, 0x12345678, static_cast<int32_t>(0x80000000u)};
  int rotate = 0;
  // Gives 0 to 7 in turn, and the count runs on through the whole function. Adding a call shifts
  // the registers of later rows, so whether a memory row is compared by text is worked out from r.
  auto next = [&] { return rotate++ & 7; };

  // ---- mov ----
  for (int r = 0; r < 8; ++r)
    for (int32_t v : imm32s)
      t.One("mov " + std::string(kR32Names[r]) + ", " + t.K(v), [=] { return __glOgMov(r32(r), imm(v)); }, false,
            kOgOpMov);
  // 0x1FF does not fit a byte, so it shows that the full 32-bit value is kept.
  for (int r = 0; r < 4; ++r)  // al, cl, dl, bl stand for their r32
    for (int32_t v : {5, -1, 0x1FF})
      t.One("mov " + std::string(kR32Names[r]) + ", " + t.K(v), [=] { return __glOgMov(r8(r), imm(v)); }, true,
            kOgOpMov);
  // The immediate follows the displacement, and its four different bytes would reveal a wrong
  // place or byte order.
  for (const Mem& m : full)
    t.One(m.Prefix() + "mov " + m.Text("dword ptr ") + ", " + t.K(0x01020304),
          [=] { return __glOgMov(m.Node(), imm(0x01020304)); }, false, kOgOpMov);
  for (int d = 0; d < 8; ++d)
    for (int s = 0; s < 8; ++s) {
      // {load} makes `as` use the opcode whose destination is the reg field, 8B or 8A, as our
      // encoder does. By default it would pick the other direction.
      t.One(std::string("{load} mov ") + kR32Names[d] + ", " + kR32Names[s], [=] { return __glOgMov(r32(d), r32(s)); },
            false, kOgOpMov);
      t.One(std::string("{load} mov ") + kR8Names[d] + ", " + kR8Names[s], [=] { return __glOgMov(r8(d), r8(s)); },
            false, kOgOpMov);
    }
  for (const Mem& m : full) {
    int r = next();
    // For eax or al with a bare address `as` uses a form without ModRM, while ours writes the
    // general 8B 05. rotate is still 0 here, so the first shape, 0x1000, gets eax and is compared
    // by text; the next two addresses get ecx and edx.
    bool acc = r == 0 && m.AbsoluteOnly();
    t.One(m.Prefix() + "mov " + kR32Names[r] + ", " + m.Text("dword ptr "), [=] { return __glOgMov(r32(r), m.Node()); },
          acc, kOgOpMov);
    t.One(m.Prefix() + "mov " + m.Text("dword ptr ") + ", " + kR32Names[r], [=] { return __glOgMov(m.Node(), r32(r)); },
          acc, kOgOpMov);
    t.One(m.Prefix() + "mov " + kR8Names[r] + ", " + m.Text("byte ptr "), [=] { return __glOgMov(r8(r), m.Node()); },
          acc, kOgOpMov);
    t.One(m.Prefix() + "mov " + m.Text("byte ptr ") + ", " + kR8Names[r], [=] { return __glOgMov(m.Node(), r8(r)); },
          acc, kOgOpMov);
  }

  // ---- lea ----
  for (const Mem& m : full) {
    int r = next();
    // lea only computes the address, so its operand carries no size word.
    t.One(m.Prefix() + "lea " + kR32Names[r] + ", " + m.Text(""), [=] { return __glOgLea(r32(r), m.Node()); }, false,
          kOgOpLea);
  }

  // ---- push, pop, inc, dec ----
  for (int32_t v : imm32s) t.One("push " + t.K(v), [=] { return __glOgPush(imm(v)); }, false, kOgOpPush);
  struct Unary {
    int opcode;
    const char* name;
  };
  for (Unary u : {Unary{kOgOpPush, "push"}, Unary{kOgOpPop, "pop"}, Unary{kOgOpInc, "inc"}, Unary{kOgOpDec, "dec"}}) {
    for (int r = 0; r < 8; ++r)
      t.One(std::string(u.name) + " " + kR32Names[r], [=] { return __glOgInstr1(u.opcode, r32(r)); }, false,
            u.opcode);
    // inc dl gives FF C2, the two-byte form of inc edx, where `as` writes a single byte, so only
    // the decoding can agree.
    for (int r = 0; r < 4; ++r)
      t.One(std::string(u.name) + " " + kR32Names[r], [=] { return __glOgInstr1(u.opcode, r8(r)); }, true,
            u.opcode);
    for (const Mem& m : small)
      t.One(m.Prefix() + u.name + " " + m.Text("dword ptr "), [=] { return __glOgInstr1(u.opcode, m.Node()); },
            false, u.opcode);
  }

  // ---- indirect call and jmp, ret ----
  for (int r = 0; r < 8; ++r) {
    t.One(std::string("call ") + kR32Names[r], [=] { return __glOgCall(r32(r)); }, false, kOgOpCall);
    // An indirect jmp has its own opcode, apart from the jump to a label, while call uses
    // kOgOpCall for labels, registers and memory alike.
    t.One(std::string("jmp ") + kR32Names[r], [=] { return __glOgJmpIndirect(r32(r)); }, false, kOgOpJmpIndirect);
  }
  for (const Mem& m : small) {
    t.One(m.Prefix() + "call " + m.Text("dword ptr "), [=] { return __glOgCall(m.Node()); }, false, kOgOpCall);
    t.One(m.Prefix() + "jmp " + m.Text("dword ptr "), [=] { return __glOgJmpIndirect(m.Node()); }, false,
          kOgOpJmpIndirect);
  }
  t.One("ret", [] { return __glOgRet(); }, false, kOgOpRet);

  // ---- the integer rule: cmp, add, sub, sbb, and, or ----
  const int32_t aluImms[] = {5, -5, 127, -128, 128, 200, -129, 0x12345678};
  // The same byte can be read as signed or unsigned, so the list runs from -128 to 255.
  const int32_t byteImms[] = {5, -5, 127, -128, 200, 255};
  for (AluOp a : kAluOps) {
    std::string n = a.name;
    // Of these six, only cmp gets a shortened immediate from our encoder. cmp ecx, 5 is therefore
    // written with a literal that `as` can put in one byte, while add ecx, 5 goes through K and
    // gets four.
    auto immText = [&](int32_t v) {
      return a.opcode == kOgOpCmp && v >= -128 && v <= 127 ? std::to_string(v) : t.K(v);
    };
    for (int r = 0; r < 8; ++r) {
      // For eax `as` has a form without ModRM, 3D for cmp, where ours writes 81 F8 for cmp eax,
      // 200. Those rows are compared by text.
      for (int32_t v : aluImms)
        t.One(n + " " + kR32Names[r] + ", " + immText(v), [=] { return __glOgInstr(a.opcode, r32(r), imm(v)); },
              r == 0, a.opcode);
      for (int32_t v : byteImms)
        t.One(n + " " + kR8Names[r] + ", " + std::to_string(v), [=] { return __glOgInstr(a.opcode, r8(r), imm(v)); },
              r == 0, a.opcode);
      for (int s = 0; s < 8; ++s) {
        // There is no {load} here, unlike mov: our encoder puts the source in the reg field, which
        // is also the default of `as`. sub cl, bh is 28 F9.
        t.One(n + " " + kR32Names[r] + ", " + kR32Names[s], [=] { return __glOgInstr(a.opcode, r32(r), r32(s)); },
              false, a.opcode);
        t.One(n + " " + kR8Names[r] + ", " + kR8Names[s], [=] { return __glOgInstr(a.opcode, r8(r), r8(s)); }, false,
              a.opcode);
      }
    }
    // add alone runs through the full set, 7 rows for each of 2028 shapes or 14196 rows; the other
    // five make 665 each.
    const std::vector<Mem>& set = a.opcode == kOgOpAdd ? full : small;
    for (const Mem& m : set) {
      int r = next();
      // eax with a bare address needs no text comparison here, since these instructions have no
      // short form for it.
      for (int32_t v : {5, -128, 0x12345678})
        t.One(m.Prefix() + n + " " + m.Text("dword ptr ") + ", " + immText(v),
              [=] { return __glOgInstr(a.opcode, m.Node(), imm(v)); }, false, a.opcode);
      t.One(m.Prefix() + n + " " + m.Text("dword ptr ") + ", " + kR32Names[r],
            [=] { return __glOgInstr(a.opcode, m.Node(), r32(r)); }, false, a.opcode);
      t.One(m.Prefix() + n + " " + m.Text("byte ptr ") + ", " + kR8Names[r],
            [=] { return __glOgInstr(a.opcode, m.Node(), r8(r)); }, false, a.opcode);
      t.One(m.Prefix() + n + " " + kR32Names[r] + ", " + m.Text("dword ptr "),
            [=] { return __glOgInstr(a.opcode, r32(r), m.Node()); }, false, a.opcode);
      t.One(m.Prefix() + n + " " + kR8Names[r] + ", " + m.Text("byte ptr "),
            [=] { return __glOgInstr(a.opcode, r8(r), m.Node()); }, false, a.opcode);
    }
  }

  // ---- xor ----
  for (int r = 0; r < 8; ++r) {
    // Each immediate goes through K, because our xor writes 32 bits for small values too.
    for (int32_t v : aluImms)
      t.One("xor " + std::string(kR32Names[r]) + ", " + t.K(v), [=] { return __glOgXor(r32(r), imm(v)); }, r == 0,
            kOgOpXor);
    for (int s = 0; s < 8; ++s)
      t.One(std::string("xor ") + kR32Names[r] + ", " + kR32Names[s], [=] { return __glOgXor(r32(r), r32(s)); }, false,
            kOgOpXor);
  }
  for (const Mem& m : small) {
    int r = next();
    t.One(m.Prefix() + "xor " + kR32Names[r] + ", " + m.Text("dword ptr "), [=] { return __glOgXor(r32(r), m.Node()); },
          false, kOgOpXor);
  }

  // ---- imul ----
  for (int r = 0; r < 8; ++r) {
    // The node's destination is also the first source, so the text names the register twice. K
    // keeps `as` from using a one-byte immediate for 12 and -1.
    for (int32_t v : {12, -1, 0x12345678})
      t.One(std::string("imul ") + kR32Names[r] + ", " + kR32Names[r] + ", " + t.K(v),
            [=] { return __glOgImul(r32(r), imm(v)); }, false, kOgOpImul);
    for (int s = 0; s < 8; ++s)
      t.One(std::string("imul ") + kR32Names[r] + ", " + kR32Names[s], [=] { return __glOgImul(r32(r), r32(s)); },
            false, kOgOpImul);
  }
  for (const Mem& m : small) {
    int r = next();
    t.One(m.Prefix() + "imul " + kR32Names[r] + ", " + m.Text("dword ptr "),
          [=] { return __glOgImul(r32(r), m.Node()); }, false, kOgOpImul);
  }

  // ---- shifts ----
  struct Shift {
    int opcode;
    const char* name;
  };
  // K hides the count from `as`, which has a shorter form for a plain 1; ours writes a count byte.
  // 0 is left out because the encoder writes nothing for it.
  for (Shift sh : {Shift{kOgOpShl, "shl"}, Shift{kOgOpShr, "shr"}, Shift{kOgOpSar, "sar"}})
    for (int r = 0; r < 8; ++r)
      for (int32_t c : {1, 5, 16, 31})
        t.One(std::string(sh.name) + " " + kR32Names[r] + ", " + t.K(c),
              [=] { return __glOgInstr(sh.opcode, r32(r), imm(c)); }, false, sh.opcode);

  // ---- test ----
  for (int r = 0; r < 8; ++r) {
    // test has no form with a sign-extended byte, so a 32-bit register takes four immediate bytes
    // even for 5.
    for (int32_t v : {5, -1, 0x12345678})
      t.One(std::string("test ") + kR32Names[r] + ", " + t.K(v), [=] { return __glOgTest(r32(r), imm(v)); }, r == 0,
            kOgOpTest);
    for (int32_t v : byteImms)
      t.One(std::string("test ") + kR8Names[r] + ", " + std::to_string(v), [=] { return __glOgTest(r8(r), imm(v)); },
            r == 0, kOgOpTest);
    for (int s = 0; s < 8; ++s) {
      t.One(std::string("test ") + kR32Names[r] + ", " + kR32Names[s], [=] { return __glOgTest(r32(r), r32(s)); },
            false, kOgOpTest);
      t.One(std::string("test ") + kR8Names[r] + ", " + kR8Names[s], [=] { return __glOgTest(r8(r), r8(s)); }, false,
            kOgOpTest);
    }
  }
  for (const Mem& m : small) {
    int r = next();
    t.One(m.Prefix() + "test " + m.Text("dword ptr ") + ", " + t.K(0x55),
          [=] { return __glOgTest(m.Node(), imm(0x55)); }, false, kOgOpTest);
    t.One(m.Prefix() + "test " + m.Text("dword ptr ") + ", " + kR32Names[r],
          [=] { return __glOgTest(m.Node(), r32(r)); }, false, kOgOpTest);
    t.One(m.Prefix() + "test " + m.Text("byte ptr ") + ", " + kR8Names[r], [=] { return __glOgTest(m.Node(), r8(r)); },
          false, kOgOpTest);
  }

  // ---- no-operand instructions and the prefixes ----
  t.One("int3", [] { return __glOgInstr1(kOgOpInt3, nullptr); }, false, kOgOpInt3);
  // Without operands this is the string move, not the SSE instruction of the same name.
  t.One("movsd", [] { return __glOgInstr1(kOgOpMovsd, nullptr); }, false, kOgOpMovsd);
  t.One("nop", [] { return __glOgInstr1(kOgOpNop, nullptr); }, false, kOgOpNop);
  t.One("fldpi", [] { return __glOgInstr1(kOgOpFldpi, nullptr); }, false, kOgOpFldpi);
  t.One("fabs", [] { return __glOgInstr1(kOgOpFabs, nullptr); }, false, kOgOpFabs);
  t.One("rdtsc", [] { return __glOgInstr1(kOgOpRdtsc, nullptr); }, false, kOgOpRdtsc);
  // The prefix is a node of its own, emitted first. The node after it still names 32-bit
  // registers, which the processor then reads as 16-bit. make is captured by value because the
  // returned lambda outlives this call.
  auto prefixed = [](const std::function<OgNode*()>& make) {
    return [make](uint8_t* out) { return __glOgEmit(__glOgEmit(out, __glOgOpSize16()), make()); };
  };
  const char* const r16[8] = {"ax", "cx", "dx", "bx", "sp", "bp", "si", "di"};
  for (int d = 0; d < 8; ++d) {
    // Pairs each register with a different one: 4 with 7, 5 with 0.
    int s = (d + 3) & 7;
    t.Add(std::string("{load} mov ") + r16[d] + ", " + r16[s], prefixed([=] { return __glOgMov(r32(d), r32(s)); }),
          false, {kOgOpOpSize16, kOgOpMov});
    t.Add(std::string("add ") + r16[d] + ", " + r16[s], prefixed([=] { return __glOgAdd(r32(d), r32(s)); }), false,
          {kOgOpOpSize16, kOgOpAdd});
    // The prefix cuts a full immediate field to two bytes, so the immediates used with it here, -3
    // and the shift count, are ones that take a single byte.
    t.Add(std::string("cmp ") + r16[d] + ", -3", prefixed([=] { return __glOgCmp(r32(d), imm(-3)); }), false,
          {kOgOpOpSize16, kOgOpCmp});
    t.Add(std::string("shl ") + r16[d] + ", " + t.K(3), prefixed([=] { return __glOgShl(r32(d), imm(3)); }), false,
          {kOgOpOpSize16, kOgOpShl});
    t.Add(std::string("inc ") + r16[d], prefixed([=] { return __glOgInc(r32(d)); }), false, {kOgOpOpSize16, kOgOpInc});
    t.Add(std::string("push ") + r16[d], prefixed([=] { return __glOgPush(r32(d)); }), false,
          {kOgOpOpSize16, kOgOpPush});
  }
  for (const Mem& m : small) {
    int r = next();
    bool acc = r == 0 && m.AbsoluteOnly();
    t.Add(m.Prefix() + "mov " + r16[r] + ", " + m.Text("word ptr "), prefixed([=] { return __glOgMov(r32(r), m.Node()); }),
          acc, {kOgOpOpSize16, kOgOpMov});
    t.Add(m.Prefix() + "mov " + m.Text("word ptr ") + ", " + r16[r], prefixed([=] { return __glOgMov(m.Node(), r32(r)); }),
          acc, {kOgOpOpSize16, kOgOpMov});
  }
  t.Add("movsw", prefixed([] { return __glOgInstr1(kOgOpMovsd, nullptr); }), false, {kOgOpOpSize16, kOgOpMovsd});
  t.Add("rep movsd", [](uint8_t* out) {
    return __glOgEmit(__glOgEmit(out, __glOgInstr1(kOgOpRep, nullptr)), __glOgInstr1(kOgOpMovsd, nullptr));
  }, false, {kOgOpRep, kOgOpMovsd});
  t.Add("rep movsw", [](uint8_t* out) {
    // The processor takes these two prefixes in either order, so the bytes may differ while the
    // decoding agrees.
    out = __glOgEmit(out, __glOgInstr1(kOgOpRep, nullptr));
    out = __glOgEmit(out, __glOgOpSize16());
    return __glOgEmit(out, __glOgInstr1(kOgOpMovsd, nullptr));
  }, true, {kOgOpRep, kOgOpOpSize16, kOgOpMovsd});  // as puts 66 first

  // ---- x87 ----
  for (const FpuOp& f : kFpuOps) {
    if (f.stText != nullptr)
      for (int i = 0; i < 8; ++i) {
        char text[64];
        std::snprintf(text, sizeof text, f.stText, i);
        // The popping arithmetic forms take st(0) as an explicit second operand; the others get
        // null there.
        bool twoOperands = f.opcode == kOgOpFaddp || f.opcode == kOgOpFmulp || f.opcode == kOgOpFsubp ||
                           f.opcode == kOgOpFsubrp;
        t.One(text, [=] { return __glOgInstr(f.opcode, st(i), twoOperands ? st(0) : nullptr); }, false, f.opcode);
      }
    if (f.memText != nullptr) {
      const std::vector<Mem>& set = f.opcode == kOgOpFld ? full : small;
      for (const Mem& m : set)
        t.One(m.Prefix() + f.memText + m.Text(""), [=] { return __glOgInstr1(f.opcode, m.Node()); }, false, f.opcode);
    }
  }

  // ---- jumps and calls to labels ----
  int labels = 0;
  for (const JumpOp& j : kJumps) {
    // Backward to a bound label K bytes before the jump.
    for (int k : {0, 1, 100, 124, 125, 126, 127, 128, 300}) {
      // The table is assembled as one source, so the counter runs on across opcodes: a repeated
      // label name would be an error.
      std::string l = "Lb" + std::to_string(labels++);
      t.Add(l + ":\n.fill " + std::to_string(k) + ",1,0x90\n" + j.name + " " + l,
            [=](uint8_t* out) {
              OgNode* label = __glOgNewShortLabel();
              // Bound before the jump is emitted, so the distance is known and the encoder can
              // choose the size itself.
              __glOgBindLabel(label, out);
              out = Nops(out, k);
              return __glOgEmit(out, __glOgInstr1(j.opcode, label));
            },
            false, {j.opcode, kOgOpNop});
    }
    // Forward, through a short and a long label, bound K bytes past the jump.
    for (int width : {0, 1})
      for (int k : {0, 1, 100, 127, 128, 300}) {
        // Before the target is known, only a conditional jump to a short label gets a one-byte
        // field. jmp and call reserve four bytes for both kinds of label.
        bool conditional = j.opcode != kOgOpJmp && j.opcode != kOgOpCall;
        if (conditional && width == 0 && k > 127) continue;  // beyond rel8: refused (see the label tests)
        std::string l = "Lf" + std::to_string(labels++);
        // `as` would shorten these jumps when the target is near. The prefix holds them at four
        // bytes where ours has reserved four; call has no short form and needs no prefix.
        std::string prefix = (j.opcode == kOgOpJmp || (conditional && width == 1)) ? "{disp32} " : "";
        t.Add(prefix + j.name + " " + l + "\n.fill " + std::to_string(k) + ",1,0x90\n" + l + ":",
              [=](uint8_t* out) {
                OgNode* label = width == 1 ? __glOgNewLabel() : __glOgNewShortLabel();
                out = __glOgEmit(out, __glOgInstr1(j.opcode, label));
                out = Nops(out, k);
                // Binding comes after the nops because it fills in the field that the jump left
                // open, from the position given here.
                __glOgBindLabel(label, out);
                return out;
              },
              false, {j.opcode, kOgOpNop});
      }
  }
}

// ---- running binutils ----

bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

// A file that cannot be opened gives an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// objdump's lines ("  offset:<tab>bytes<tab>instruction"): offset ->
// instruction text with single spaces. The operand size that a register
// operand fixes is dropped: objdump names it for the ModRM forms and not for
// the accumulator forms.
std::map<uint32_t, std::string> Disassembly(const std::string& path) {
  std::map<uint32_t, std::string> lines;
  std::istringstream in(ReadFile(path));
  std::string line;
  while (std::getline(in, line)) {
    // A heading such as "00000000 <r0>:" has no tab after its colon and is skipped here.
    size_t colon = line.find(":\t");
    if (colon == std::string::npos) continue;
    size_t tab = line.find('\t', colon + 2);
    if (tab == std::string::npos) continue;
    std::string offset = line.substr(0, colon);
    size_t first = offset.find_first_not_of(' ');
    if (first == std::string::npos || offset.find_first_not_of("0123456789abcdef", first) != std::string::npos) continue;
    std::string text;
    // Runs of blanks become one, so objdump's column padding cannot cause a difference.
    for (char c : line.substr(tab + 1)) {
      if (c == ' ' || c == '\t') {
        if (!text.empty() && text.back() != ' ') text += ' ';
      } else {
        text += c;
      }
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    // DWORD must go before WORD, since "WORD PTR " is also the tail of "DWORD PTR " and would
    // leave a stray D. "mov DWORD PTR ds:0x1000,eax" becomes "mov ds:0x1000,eax".
    for (const char* size : {"BYTE PTR ", "DWORD PTR ", "WORD PTR "})
      for (size_t at; (at = text.find(size)) != std::string::npos;) text.erase(at, std::strlen(size));
    lines[static_cast<uint32_t>(std::stoul(offset.substr(first), nullptr, 16))] = text;
  }
  return lines;
}

// Joins the instructions that start in [from, to) with "; ". A range without any gives an empty
// string.
std::string TextOf(const std::map<uint32_t, std::string>& lines, uint32_t from, uint32_t to) {
  std::string s;
  for (auto it = lines.lower_bound(from); it != lines.end() && it->first < to; ++it) s += (s.empty() ? "" : "; ") + it->second;
  return s;
}

TEST(OgAsTable, EveryOpcodeShapeRegisterAndAddressingMatchesAs) {
  ASSERT_TRUE(Shell("as --version >/dev/null 2>&1")) << "`as` (binutils) is required: run scripts/setup.sh";
  ASSERT_TRUE(Shell("objdump --version >/dev/null 2>&1")) << "`objdump` (binutils) is required";

  Table table;
  BuildTable(table);
  const std::vector<Row>& rows = table.rows();
  // Guards against a table that has quietly shrunk; the memory rows of add alone exceed this
  // floor.
  ASSERT_GT(rows.size(), 10000u);
  // A new opcode fails here until BuildTable has an accepted row for it.
  for (int op = 0; op < kOgOpcodeCount; ++op) EXPECT_TRUE(table.covered().count(op)) << "opcode " << op << " not covered";

  const char* base = std::getenv("VEVUROR_BINARY_DIR");
  std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/og_as_table_XXXXXX";
  // mkdtemp overwrites the X's in place, so it needs a writable, terminated buffer.
  std::vector<char> dirName(pattern.begin(), pattern.end());
  dirName.push_back('\0');
  ASSERT_NE(mkdtemp(dirName.data()), nullptr);
  const std::string dir = dirName.data();

  {
    // The inner block closes the file, and so flushes it, before `as` reads it.
    std::ofstream s(dir + "/ref.s");
    s << ".intel_syntax noprefix\n.text\n";
    // Label r<i> marks the first byte of row i and also the end of the row before it.
    for (size_t i = 0; i < rows.size(); ++i) s << "r" << i << ":\n" << rows[i].text << "\n";
    s << "rEnd:\n";
    for (const auto& [name, value] : table.constants()) s << name << " = " << value << "\n";
  }
  ASSERT_TRUE(Shell("as --32 -o " + dir + "/ref.o " + dir + "/ref.s 2>" + dir + "/as.err"))
      << ReadFile(dir + "/as.err").substr(0, 4000);
  ASSERT_TRUE(Shell("nm -n " + dir + "/ref.o >" + dir + "/ref.nm"));
  // A raw copy of .text makes file offsets equal to the symbol values that nm prints.
  ASSERT_TRUE(Shell("objcopy -O binary -j .text " + dir + "/ref.o " + dir + "/ref.bin"));
  // An x86 instruction has at most 15 bytes, so a width of 16 keeps each on one line, as
  // Disassembly needs.
  ASSERT_TRUE(Shell("objdump -d -M intel --insn-width=16 " + dir + "/ref.o >" + dir + "/ref.dis"));

  // Row offsets from the symbol table.
  std::vector<int64_t> start(rows.size() + 1, -1);
  {
    std::istringstream in(ReadFile(dir + "/ref.nm"));
    std::string value, type, name;
    while (in >> value >> type >> name) {
      // nm also lists the Lb, Lf and IV_ names, which match neither test and are passed over.
      if (name == "rEnd") start[rows.size()] = std::stoll(value, nullptr, 16);
      else if (name.size() > 1 && name[0] == 'r' && std::isdigit(static_cast<unsigned char>(name[1])))
        start[std::stoul(name.substr(1))] = std::stoll(value, nullptr, 16);
    }
  }
  const std::string ref = ReadFile(dir + "/ref.bin");

  // Our bytes of the text rows, decoded as a flat binary.
  std::vector<uint32_t> ourStart;
  {
    std::ofstream out(dir + "/ours.bin", std::ios::binary);
    uint32_t at = 0;
    for (const Row& row : rows) {
      // Recorded for byte rows too, so that ourStart[i] belongs to rows[i].
      ourStart.push_back(at);
      if (!row.byText) continue;
      out.write(reinterpret_cast<const char*>(row.ours.data()), static_cast<std::streamsize>(row.ours.size()));
      at += static_cast<uint32_t>(row.ours.size());
    }
  }
  // A flat binary names no code section and no machine, hence -D and -m i386. The text rows hold
  // no jumps, whose printed targets would depend on their place in the file.
  ASSERT_TRUE(Shell("objdump -D -b binary -m i386 -M intel --insn-width=16 " + dir + "/ours.bin >" + dir +
                  "/ours.dis"));
  const auto refText = Disassembly(dir + "/ref.dis");
  const auto ourText = Disassembly(dir + "/ours.dis");

  int mismatches = 0, byBytes = 0, byText = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    // -1 remains where a label was not found; stopping here keeps the iterators below inside ref.
    ASSERT_GE(start[i], 0) << "row " << i;
    ASSERT_GE(start[i + 1], start[i]);
    Bytes expect(ref.begin() + start[i], ref.begin() + start[i + 1]);
    if (!row.byText) {
      ++byBytes;
      // The count goes up only on a difference. The first 30 are printed, later ones just counted.
      if (expect != row.ours && ++mismatches <= 30)
        ADD_FAILURE() << row.text << "\n  as:   " << Hex(expect) << "\n  ours: " << Hex(row.ours);
    } else {
      ++byText;
      std::string want = TextOf(refText, static_cast<uint32_t>(start[i]), static_cast<uint32_t>(start[i + 1]));
      std::string got = TextOf(ourText, ourStart[i], ourStart[i] + static_cast<uint32_t>(row.ours.size()));
      // An empty decoding fails as well, since two empty texts would otherwise pass as equal.
      if ((want != got || want.empty()) && ++mismatches <= 30)
        ADD_FAILURE() << row.text << "\n  as:   " << want << " (" << Hex(expect) << ")\n  ours: " << got << " ("
                      << Hex(row.ours) << ")";
    }
  }
  EXPECT_EQ(mismatches, 0);
  std::printf("%zu rows: %d compared by bytes, %d by objdump text\n", rows.size(), byBytes, byText);
  // The directory also stays behind when an ASSERT above returns early.
  if (mismatches == 0) std::filesystem::remove_all(dir);
  else std::printf("files kept in %s\n", dir.c_str());
}

}  // namespace
