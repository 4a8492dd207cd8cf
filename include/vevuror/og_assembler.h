// The run-time x86 assembler of the code generator: operand, instruction and
// label nodes, the builders that make one instruction node each, labels with
// their fix-ups, and the encoder that turns one instruction node at a time into
// 32-bit machine code.
//
// One generation: __glOgReset, __glOgSetCodeRoom, then build one instruction
// node and hand it at once to __glOgEmit, which returns the address past its
// bytes; bind each label where the code reaches it; finally __glOgFinish. The
// assembler refuses rather than writing wrong bytes: the first refusal is kept
// as __glOgError, nothing more is written after it, and __glOgFinish then
// returns 0 (the generator empties its cache entry and the caller takes the
// generic path).
#pragma once
#include <cstdint>

// Node kinds (2 and 5 are not used).
enum OgNodeKind : int32_t {
  kOgImmediate = 0,
  kOgReg8 = 1,
  kOgReg32 = 3,
  kOgFpuReg = 4,
  kOgMemory = 6,
  kOgInstruction = 7,
  kOgLabel = 8,  // also a fix-up
};

struct OgNode;

// One field of a node; which member holds depends on the kind (see OgNode).
union OgField {
  int32_t value;
  OgNode* node;
  uint8_t* address;
  const char* text;
};

// An immediate, register, memory operand, instruction, label or fix-up.
//   kind 0 immediate:   a.value = signed 32-bit value
//   kind 1, 3 register: a.value = register number (x86 encoding)
//   kind 4 st(i):       a.value = i
//   kind 6 memory:      a.node = displacement immediate or none, b.value =
//                       scale (0, 1, 2, 4, 8), c.node = base r32 or none,
//                       d.node = index r32 or none
//   kind 7 instruction: a.value = OgOpcode, b.node = first operand (the
//                       destination; the target of a jump or call), c.node =
//                       second operand (the source) or none
//   kind 8 label:       a.value = forward-reference width of conditional jumps
//                       (1 = 32-bit, 0 = 8-bit), b.node = pending fix-ups, most
//                       recent first, c.address = bound address (none while
//                       unbound), d.text = name or none
//   kind 8 fix-up:      a.value = field width (1 = 32-bit, 0 = 8-bit), b.node =
//                       next fix-up of the same label, c.address = the field
struct OgNode {
  int32_t kind;
  OgField a, b, c, d;
};
static_assert(sizeof(OgNode) == 5 * 4, "OgNode is five 32-bit words");

// The 65 instruction codes.
enum OgOpcode : int32_t {
  kOgOpMov = 0,
  kOgOpLea = 1,
  kOgOpPush = 2,
  kOgOpPop = 3,
  kOgOpInc = 4,
  kOgOpDec = 5,
  kOgOpJa = 6,
  kOgOpJae = 7,
  kOgOpJb = 8,
  kOgOpJbe = 9,
  kOgOpJge = 10,
  kOgOpJl = 11,
  kOgOpJle = 12,
  kOgOpJg = 13,
  kOgOpJe = 14,
  kOgOpJne = 15,
  kOgOpJs = 16,
  kOgOpJns = 17,
  kOgOpCall = 18,
  kOgOpJmp = 19,
  kOgOpJmpIndirect = 20,
  kOgOpRet = 21,
  kOgOpCmp = 22,
  kOgOpAdd = 23,
  kOgOpImul = 24,
  kOgOpSub = 25,
  kOgOpSbb = 26,
  kOgOpAnd = 27,
  kOgOpOr = 28,
  kOgOpXor = 29,
  kOgOpShl = 30,
  kOgOpShr = 31,
  kOgOpSar = 32,
  kOgOpTest = 33,
  kOgOpInt3 = 34,
  kOgOpOpSize16 = 35,
  kOgOpRep = 36,
  kOgOpMovsd = 37,
  kOgOpNop = 38,
  kOgOpFld = 39,
  kOgOpFild = 40,
  kOgOpFild64 = 41,
  kOgOpFxch = 42,
  kOgOpFst = 43,
  kOgOpFstp = 44,
  kOgOpFstp64 = 45,
  kOgOpFistp = 46,
  kOgOpFist = 47,
  kOgOpFistp64 = 48,
  kOgOpFmul = 49,
  kOgOpFmulp = 50,
  kOgOpFadd = 51,
  kOgOpFaddp = 52,
  kOgOpFsub = 53,
  kOgOpFdivr = 54,
  kOgOpFdiv = 55,
  kOgOpFldpi = 56,
  kOgOpFabs = 57,
  kOgOpFldcw = 58,
  kOgOpFnstcw = 59,
  kOgOpFsubp = 60,
  kOgOpFsubrp = 61,
  kOgOpFld64 = 62,
  kOgOpFadd64 = 63,
  kOgOpRdtsc = 64,
  kOgOpcodeCount = 65,
};

// The errors of a generation; __glOgError gives the first.
enum OgError : int32_t {
  kOgErrorNone = 0,
  kOgErrorUnsupported = 1,    // opcode outside 0-64 or an operand shape outside its row
  kOgErrorRel8Range = 2,      // an 8-bit fix-up beyond 0..127
  kOgErrorBoundTwice = 3,     // __glOgBindLabel on a bound label
  kOgErrorNeverBound = 4,     // a referenced label not bound at __glOgFinish
  kOgErrorCodeRoomFull = 5,   // an instruction that does not fit the code room whole
  kOgErrorNodePoolFull = 6,   // node 4,001 of a generation
};

constexpr int32_t kOgNodePoolSize = 4000;

// Indices of __glOgRegisterNodes.
enum OgRegisterIndex : int32_t {
  kOgEax = 0, kOgEbx, kOgEcx, kOgEdx, kOgEsp, kOgEbp, kOgEsi, kOgEdi,
  kOgAl, kOgCl, kOgDl, kOgBl, kOgAh, kOgCh, kOgDh, kOgBh,
  kOgSt0, kOgSt1, kOgSt2, kOgSt3, kOgSt4, kOgSt5, kOgSt6, kOgSt7,
  kOgRegisterNodeCount,
};

extern "C" {

// ---- Pool and operands ----

extern OgNode __glOgNodePool[kOgNodePoolSize];
extern OgNode* __glOgNodeCursor;
// eax, ebx, ecx, edx, esp, ebp, esi, edi; al, cl, dl, bl, ah, ch, dh, bh;
// st(0) to st(7). Register numbers are written by the first __glOgReset.
extern OgNode __glOgRegisterNodes[kOgRegisterNodeCount];

// Starts a generation: the pool's cursor back to its first node, no error, no
// code room (nothing is written until __glOgSetCodeRoom), no pending labels.
void __glOgReset();
// The node at the cursor with its kind written; past the 4,000th node of a
// generation the generation fails and a spare node outside the pool is given.
OgNode* __glOgNewNode(int32_t kind);
OgNode* __glOgImm(int32_t value);
OgNode* __glOgMem(OgNode* displacement, OgNode* base, OgNode* index, int32_t scale);
OgNode* __glOgNewLabel();       // conditional forward references rel32
OgNode* __glOgNewShortLabel();  // conditional forward references rel8

// ---- Instructions ----

OgNode* __glOgInstr(int32_t opcode, OgNode* first, OgNode* second);
OgNode* __glOgInstr1(int32_t opcode, OgNode* operand);  // second operand none

OgNode* __glOgMov(OgNode* dst, OgNode* src);
OgNode* __glOgLea(OgNode* dst, OgNode* src);
OgNode* __glOgPush(OgNode* op);
OgNode* __glOgPop(OgNode* op);
OgNode* __glOgInc(OgNode* op);
OgNode* __glOgDec(OgNode* op);
OgNode* __glOgJa(OgNode* label);
OgNode* __glOgJae(OgNode* label);
OgNode* __glOgJb(OgNode* label);
OgNode* __glOgJbe(OgNode* label);
OgNode* __glOgJge(OgNode* label);
OgNode* __glOgJl(OgNode* label);
OgNode* __glOgJle(OgNode* label);
OgNode* __glOgJg(OgNode* label);
OgNode* __glOgJe(OgNode* label);
OgNode* __glOgJne(OgNode* label);
OgNode* __glOgJns(OgNode* label);
OgNode* __glOgCall(OgNode* target);
OgNode* __glOgJmp(OgNode* label);
OgNode* __glOgJmpIndirect(OgNode* op);
OgNode* __glOgRet();
OgNode* __glOgCmp(OgNode* a, OgNode* b);
OgNode* __glOgAdd(OgNode* dst, OgNode* src);
OgNode* __glOgImul(OgNode* dst, OgNode* src);
OgNode* __glOgSub(OgNode* dst, OgNode* src);
OgNode* __glOgAnd(OgNode* dst, OgNode* src);
OgNode* __glOgOr(OgNode* dst, OgNode* src);
OgNode* __glOgXor(OgNode* dst, OgNode* src);
OgNode* __glOgShl(OgNode* dst, OgNode* count);
OgNode* __glOgShr(OgNode* dst, OgNode* count);
OgNode* __glOgSar(OgNode* dst, OgNode* count);
OgNode* __glOgTest(OgNode* a, OgNode* b);
OgNode* __glOgOpSize16();
OgNode* __glOgFld(OgNode* op);
OgNode* __glOgFild(OgNode* op);
OgNode* __glOgFild64(OgNode* op);
OgNode* __glOgFxch(OgNode* op);
OgNode* __glOgFst(OgNode* op);
OgNode* __glOgFstp(OgNode* op);
OgNode* __glOgFstp64(OgNode* op);
OgNode* __glOgFist(OgNode* op);
OgNode* __glOgFistp64(OgNode* op);
OgNode* __glOgFmul(OgNode* op);
OgNode* __glOgFadd(OgNode* op);
OgNode* __glOgFsub(OgNode* op);
OgNode* __glOgFdivr(OgNode* op);
OgNode* __glOgFdiv(OgNode* op);
OgNode* __glOgFadd64(OgNode* op);
OgNode* __glOgFaddp(OgNode* op, OgNode* ignored);
OgNode* __glOgFsubp(OgNode* op, OgNode* ignored);
OgNode* __glOgFsubrp(OgNode* op, OgNode* ignored);
OgNode* __glOgFld64(OgNode* op);
OgNode* __glOgFnstcw(OgNode* op);
OgNode* __glOgFldcw(OgNode* op);

// ---- Labels ----

// Binds an unbound label to address (a write address inside the code room, or,
// for a preset bound before its first reference, a procedure outside it) and
// patches its queued fix-ups. A bound label is refused.
void __glOgBindLabel(OgNode* label, const void* address);
// Writes every fix-up of list for a label bound at address: rel32 fields get
// T - field - 4, rel8 fields T - field - 1, which must lie in 0..127. The whole
// list is checked before a byte is written.
void __glOgPatchFixups(OgNode* list, const void* address);

// ---- Generation ----

// The code room of this generation: bytes are written only inside
// [start, end); runStart is where start runs (start itself when the memory's
// protection is switched around generation, the executable view when the code
// is written through a second mapping).
void __glOgSetCodeRoom(uint8_t* start, uint8_t* end, uint8_t* runStart);
// The run address of an address of the code room (other addresses unchanged).
uint8_t* __glOgRunAddress(uint8_t* address);
// The generation's first error, 0 when none.
int32_t __glOgError();
// 1 when the generation has no error and every referenced label is bound;
// else 0 (and a referenced label left unbound becomes the error).
int32_t __glOgFinish();

// ---- Encoder ----

// Encodes instruction at out and returns the end of its bytes; a refused
// instruction writes nothing and returns out. Bytes of a displacement that
// waits for a fix-up are skipped, not written.
uint8_t* __glOgEmit(uint8_t* out, OgNode* instruction);
// The encoder the texel span generator emits through (__glOgEmit).
extern uint8_t* (*__glOgTexelSpanEmitter)(uint8_t* out, OgNode* instruction);

bool __glOgIsReg32(const OgNode* node);
bool __glOgIsReg8(const OgNode* node);
bool __glOgIsReg(const OgNode* node);
bool __glOgIsImm(const OgNode* node);
bool __glOgIsImm8(const OgNode* node);

// The encoding procedures, each checked and written whole like __glOgEmit.
uint8_t* __glOgEncodeModRM(uint8_t* out, int32_t reg, OgNode* operand);
uint8_t* __glOgEncodeAlu(uint8_t* out, int32_t groupOpcode, int32_t regFromRmOpcode,
                         int32_t rmFromRegOpcode, int32_t extension, OgNode* destination,
                         OgNode* source);
uint8_t* __glOgEncodeJcc(uint8_t* out, int32_t shortOpcode, OgNode* label);
uint8_t* __glOgEncodeJmp(uint8_t* out, OgNode* label);
uint8_t* __glOgEncodeFpu(uint8_t* out, int32_t registerByte1, int32_t registerByte2,
                         int32_t memoryOpcode, int32_t extension, OgNode* operand);

// Scale factor 0 to 8 -> SIB scale bits (0, 0, 1, 1, 2, 2, 2, 2, 3).
extern const uint8_t __glOgScaleBits[9];
}

// The register nodes by name.
inline OgNode* __glOgReg(OgRegisterIndex index) { return &__glOgRegisterNodes[index]; }
inline OgNode* __glOgSt(int32_t i) { return &__glOgRegisterNodes[kOgSt0 + (i & 7)]; }
