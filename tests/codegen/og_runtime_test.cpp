// Generated routines run: written into an mmap'd page while it is writable
// and called once it is executable, or written through one view of a memfd and
// called through a second, executable view. No mapping of the process is ever
// writable and executable at once.
#include <sys/mman.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <numeric>
#include <sstream>

#include "tests/codegen/og_test_support.h"

using namespace ogtest;

namespace {

constexpr size_t kPage = 4096;

// The lines of /proc/self/maps whose permissions are rwx.
std::string WritableExecutableMappings() {
  std::ifstream maps("/proc/self/maps");
  std::string line, found;
  while (std::getline(maps, line)) {
    std::istringstream fields(line);
    std::string range, perms;
    fields >> range >> perms;
    if (perms.size() >= 3 && perms[0] == 'r' && perms[1] == 'w' && perms[2] == 'x') found += line + "\n";
  }
  return found;
}

int32_t Abs(const void* p) { return static_cast<int32_t>(reinterpret_cast<uintptr_t>(p)); }

// Code written in place: the page is read-write while the routine is
// generated and read-execute when it runs.
class InPlace {
 public:
  InPlace() {
    page_ = static_cast<uint8_t*>(mmap(nullptr, kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    EXPECT_NE(page_, MAP_FAILED);
  }
  ~InPlace() { munmap(page_, kPage); }
  // Generates with emit (which returns the end) and gives the entry to run.
  void* Build(const std::function<uint8_t*(uint8_t*)>& emit) {
    __glOgReset();
    __glOgSetCodeRoom(page_, page_ + kPage, page_);
    emit(page_);
    EXPECT_EQ(__glOgFinish(), 1) << "error " << __glOgError();
    EXPECT_EQ(mprotect(page_, kPage, PROT_READ | PROT_EXEC), 0);
    EXPECT_EQ(WritableExecutableMappings(), "");
    return __glOgRunAddress(page_);
  }

 private:
  uint8_t* page_;
};

// Code written through a read-write view of a memfd and run through a
// read-execute view of the same pages.
class TwoViews {
 public:
  TwoViews() {
    fd_ = memfd_create("og_runtime", 0);
    EXPECT_GE(fd_, 0);
    EXPECT_EQ(ftruncate(fd_, kPage), 0);
    write_ = static_cast<uint8_t*>(mmap(nullptr, kPage, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0));
    run_ = static_cast<uint8_t*>(mmap(nullptr, kPage, PROT_READ | PROT_EXEC, MAP_SHARED, fd_, 0));
    EXPECT_NE(write_, MAP_FAILED);
    EXPECT_NE(run_, MAP_FAILED);
  }
  ~TwoViews() {
    munmap(write_, kPage);
    munmap(run_, kPage);
    close(fd_);
  }
  void* Build(const std::function<uint8_t*(uint8_t*)>& emit) {
    __glOgReset();
    __glOgSetCodeRoom(write_, write_ + kPage, run_);
    emit(write_);
    EXPECT_EQ(__glOgFinish(), 1) << "error " << __glOgError();
    EXPECT_EQ(WritableExecutableMappings(), "");
    return __glOgRunAddress(write_);
  }
  uint8_t* run() const { return run_; }

 private:
  int fd_;
  uint8_t* write_;
  uint8_t* run_;
};

// The argument at [esp + 4 + 4 x n] of a cdecl routine.
OgNode* Arg(int n) { return mem(esp(), 4 + 4 * n); }

using SumFn = int (*)(const int*, int);

uint8_t* EmitSum(uint8_t* out) {
  OgNode* done = __glOgNewShortLabel();
  OgNode* loop = __glOgNewShortLabel();
  out = __glOgEmit(out, __glOgMov(edx(), Arg(0)));
  out = __glOgEmit(out, __glOgMov(ecx(), Arg(1)));
  out = __glOgEmit(out, __glOgXor(eax(), eax()));
  out = __glOgEmit(out, __glOgTest(ecx(), ecx()));
  out = __glOgEmit(out, __glOgJe(done));
  __glOgBindLabel(loop, out);
  out = __glOgEmit(out, __glOgDec(ecx()));
  out = __glOgEmit(out, __glOgAdd(eax(), __glOgMem(nullptr, edx(), ecx(), 4)));
  out = __glOgEmit(out, __glOgTest(ecx(), ecx()));
  uint8_t* back = out;
  out = __glOgEmit(out, __glOgJne(loop));
  EXPECT_EQ(out - back, 2);  // a short backward jump
  EXPECT_EQ(back[0], 0x75);
  __glOgBindLabel(done, out);
  return __glOgEmit(out, __glOgRet());
}

TEST(OgRuntime, ArraySum) {
  InPlace code;
  auto sum = reinterpret_cast<SumFn>(code.Build(EmitSum));
  std::vector<int> values(1000);
  for (int i = 0; i < 1000; ++i) values[i] = (i * 7919) % 1000 - 400;
  for (int n : {0, 1, 2, 10, 1000})
    EXPECT_EQ(sum(values.data(), n), std::accumulate(values.begin(), values.begin() + n, 0)) << n;
}

using IntFn = int (*)(int);

TEST(OgRuntime, ForwardLongJumpsOver200Nops) {
  InPlace code;
  auto f = reinterpret_cast<IntFn>(code.Build([](uint8_t* out) {
    OgNode* skip = __glOgNewLabel();
    OgNode* end = __glOgNewShortLabel();  // jmp is rel32 forward whatever the label
    out = __glOgEmit(out, __glOgMov(eax(), imm(1)));
    out = __glOgEmit(out, __glOgCmp(Arg(0), imm(0)));
    uint8_t* je = out;
    out = __glOgEmit(out, __glOgJe(skip));
    EXPECT_EQ(out - je, 6);
    out = __glOgEmit(out, __glOgMov(eax(), imm(2)));
    uint8_t* jmp = out;
    out = __glOgEmit(out, __glOgJmp(end));
    EXPECT_EQ(out - jmp, 5);
    for (int i = 0; i < 200; ++i) out = __glOgEmit(out, __glOgInstr1(kOgOpNop, nullptr));
    out = __glOgEmit(out, __glOgMov(eax(), imm(3)));
    __glOgBindLabel(end, out);
    out = __glOgEmit(out, __glOgRet());
    __glOgBindLabel(skip, out);
    out = __glOgEmit(out, __glOgAdd(eax(), imm(10)));
    return __glOgEmit(out, __glOgRet());
  }));
  EXPECT_EQ(f(0), 11);  // je over everything
  EXPECT_EQ(f(5), 2);   // jmp over the nops and mov eax, 3
}

// 1.5 x 2^36: adding it to a value leaves the value in 16.16 fixed point in
// the low 32 bits of the double.
double gFixedPointBias = 1.5 * 68719476736.0;
double gFixedPointCell;

TEST(OgRuntime, X87FixedPoint) {
  InPlace code;
  auto f = reinterpret_cast<int (*)(float)>(code.Build([](uint8_t* out) {
    out = __glOgEmit(out, __glOgFld(Arg(0)));
    out = __glOgEmit(out, __glOgFadd64(absolute(Abs(&gFixedPointBias))));
    out = __glOgEmit(out, __glOgFstp64(absolute(Abs(&gFixedPointCell))));
    out = __glOgEmit(out, __glOgMov(eax(), absolute(Abs(&gFixedPointCell))));
    return __glOgEmit(out, __glOgRet());
  }));
  EXPECT_EQ(f(3.25f), 0x34000);
  EXPECT_EQ(f(-1.5f), -0x18000);
  EXPECT_EQ(f(0.0f), 0);
  EXPECT_EQ(f(1.0f / 65536.0f), 1);
  EXPECT_EQ(f(1000.5f), 1000 * 65536 + 32768);
}

struct ControlWordBlock {
  uint16_t saved;       // 0: fnstcw
  uint16_t truncating;  // 2: loaded with fldcw
  float value;          // 4
  int32_t truncated;    // 8: fistp under truncation
  int32_t rounded;      // 12: fistp after the saved word is loaded back
  uint16_t after;       // 16: fnstcw at the end
};

TEST(OgRuntime, FnstcwFldcwRoundTrip) {
  InPlace code;
  auto f = reinterpret_cast<void (*)(ControlWordBlock*)>(code.Build([](uint8_t* out) {
    out = __glOgEmit(out, __glOgMov(ecx(), Arg(0)));
    out = __glOgEmit(out, __glOgFnstcw(mem(ecx())));
    out = __glOgEmit(out, __glOgFldcw(mem(ecx(), 2)));
    out = __glOgEmit(out, __glOgFld(mem(ecx(), 4)));
    out = __glOgEmit(out, __glOgInstr1(kOgOpFistp, mem(ecx(), 8)));
    out = __glOgEmit(out, __glOgFldcw(mem(ecx())));
    out = __glOgEmit(out, __glOgFld(mem(ecx(), 4)));
    out = __glOgEmit(out, __glOgInstr1(kOgOpFistp, mem(ecx(), 12)));
    out = __glOgEmit(out, __glOgFnstcw(mem(ecx(), 16)));
    return __glOgEmit(out, __glOgRet());
  }));
  for (float v : {2.7f, -2.7f, 5.5f}) {
    ControlWordBlock block{};
    block.truncating = 0x0F7F;  // round toward zero, all exceptions masked
    block.value = v;
    f(&block);
    EXPECT_EQ(block.saved & 0x0C00, 0);  // the process rounds to nearest
    EXPECT_EQ(block.after, block.saved);
    EXPECT_EQ(block.truncated, static_cast<int32_t>(v));
    EXPECT_EQ(block.rounded, v == 2.7f ? 3 : v == -2.7f ? -3 : 6);
  }
}

TEST(OgRuntime, MovCxAxKeepsTheUpperHalf) {
  InPlace code;
  auto f = reinterpret_cast<uint32_t (*)(uint32_t, uint32_t)>(code.Build([](uint8_t* out) {
    out = __glOgEmit(out, __glOgMov(eax(), Arg(0)));
    out = __glOgEmit(out, __glOgMov(ecx(), Arg(1)));
    out = __glOgEmit(out, __glOgOpSize16());
    out = __glOgEmit(out, __glOgMov(ecx(), eax()));
    out = __glOgEmit(out, __glOgMov(eax(), ecx()));
    return __glOgEmit(out, __glOgRet());
  }));
  EXPECT_EQ(f(0x1234ABCDu, 0xFFFF0000u), 0xFFFFABCDu);
  EXPECT_EQ(f(0x00000001u, 0x87654321u), 0x87650001u);
}

int gCalls;
int Callee(int v) {
  ++gCalls;
  return v * 3 + 1;
}

// int f(int x) { return Callee(x) + 100; } through a preset label, with the
// stack 16-byte aligned at the call.
uint8_t* EmitCallPreset(uint8_t* out) {
  OgNode* callee = __glOgNewLabel();
  callee->d.text = "Callee";
  __glOgBindLabel(callee, reinterpret_cast<const void*>(&Callee));
  out = __glOgEmit(out, __glOgMov(eax(), Arg(0)));
  out = __glOgEmit(out, __glOgSub(esp(), imm(8)));
  out = __glOgEmit(out, __glOgPush(eax()));
  uint8_t* call = out;
  out = __glOgEmit(out, __glOgCall(callee));
  EXPECT_EQ(call[0], 0xE8);
  out = __glOgEmit(out, __glOgAdd(esp(), imm(12)));
  out = __glOgEmit(out, __glOgAdd(eax(), imm(100)));
  return __glOgEmit(out, __glOgRet());
}

TEST(OgRuntime, PresetCallInPlace) {
  InPlace code;
  auto f = reinterpret_cast<IntFn>(code.Build(EmitCallPreset));
  gCalls = 0;
  EXPECT_EQ(f(5), 116);
  EXPECT_EQ(f(-7), 80);
  EXPECT_EQ(gCalls, 2);
}

TEST(OgRuntime, PresetCallThroughASecondView) {
  TwoViews code;
  void* entry = code.Build(EmitCallPreset);
  EXPECT_EQ(entry, code.run());
  auto f = reinterpret_cast<IntFn>(entry);
  gCalls = 0;
  EXPECT_EQ(f(5), 116);
  EXPECT_EQ(f(1000), 3101);
  EXPECT_EQ(gCalls, 2);
  // The in-room loop and branches work through the second view too.
  TwoViews sumCode;
  auto sum = reinterpret_cast<SumFn>(sumCode.Build(EmitSum));
  const int values[] = {1, 2, 3, 4, 5};
  EXPECT_EQ(sum(values, 5), 15);
}

}  // namespace
