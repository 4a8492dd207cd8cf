// Helpers of the assembler tests: a code room with canary bytes around it,
// register nodes by name and short constructors.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "vevuror/og_assembler.h"

namespace ogtest {

inline OgNode* eax() { return __glOgReg(kOgEax); }
inline OgNode* ebx() { return __glOgReg(kOgEbx); }
inline OgNode* ecx() { return __glOgReg(kOgEcx); }
inline OgNode* edx() { return __glOgReg(kOgEdx); }
inline OgNode* esp() { return __glOgReg(kOgEsp); }
inline OgNode* ebp() { return __glOgReg(kOgEbp); }
inline OgNode* esi() { return __glOgReg(kOgEsi); }
inline OgNode* edi() { return __glOgReg(kOgEdi); }
inline OgNode* al() { return __glOgReg(kOgAl); }
inline OgNode* cl() { return __glOgReg(kOgCl); }
inline OgNode* dl() { return __glOgReg(kOgDl); }
inline OgNode* bl() { return __glOgReg(kOgBl); }
inline OgNode* ah() { return __glOgReg(kOgAh); }
inline OgNode* ch() { return __glOgReg(kOgCh); }
inline OgNode* dh() { return __glOgReg(kOgDh); }
inline OgNode* bh() { return __glOgReg(kOgBh); }
inline OgNode* st(int i) { return __glOgSt(i); }

// The r32 node of x86 register number n (0 eax, 1 ecx, 2 edx, 3 ebx, ...).
inline OgNode* r32(int n) {
  static const OgRegisterIndex kByNumber[8] = {kOgEax, kOgEcx, kOgEdx, kOgEbx, kOgEsp, kOgEbp, kOgEsi, kOgEdi};
  return __glOgReg(kByNumber[n]);
}
// The r8 node of x86 register number n (0 al, 1 cl, 2 dl, 3 bl, 4 ah, ...).
inline OgNode* r8(int n) { return __glOgReg(static_cast<OgRegisterIndex>(kOgAl + n)); }

inline OgNode* imm(int32_t v) { return __glOgImm(v); }
// [base + d], with a displacement node.
inline OgNode* mem(OgNode* base, int32_t d) { return __glOgMem(imm(d), base, nullptr, 0); }
// [base], without a displacement node.
inline OgNode* mem(OgNode* base) { return __glOgMem(nullptr, base, nullptr, 0); }
inline OgNode* absolute(int32_t address) { return __glOgMem(imm(address), nullptr, nullptr, 0); }

using Bytes = std::vector<uint8_t>;

inline std::string Hex(const Bytes& bytes) {
  std::string s;
  char b[4];
  for (uint8_t v : bytes) {
    std::snprintf(b, sizeof b, "%02X ", v);
    s += b;
  }
  if (!s.empty()) s.pop_back();
  return s;
}

// A code room of size bytes inside a buffer that has kGuard canary bytes on
// each side; the room is pre-filled with kFill.
class Room {
 public:
  static constexpr int kGuard = 32;
  static constexpr uint8_t kCanary = 0xA5;
  static constexpr uint8_t kFill = 0xCC;

  explicit Room(int size = 512) : size_(size), buffer_(size + 2 * kGuard, kCanary) {
    std::memset(start(), kFill, size);
  }
  uint8_t* start() { return buffer_.data() + kGuard; }
  uint8_t* end() { return start() + size_; }
  int size() const { return size_; }

  // __glOgReset and this room as the code room, run where it is written.
  void Begin() {
    __glOgReset();
    __glOgSetCodeRoom(start(), end(), start());
  }
  bool CanariesIntact() const {
    for (int i = 0; i < kGuard; ++i)
      if (buffer_[i] != kCanary || buffer_[kGuard + size_ + i] != kCanary) return false;
    return true;
  }
  bool Untouched() const {
    for (int i = 0; i < size_; ++i)
      if (buffer_[kGuard + i] != kFill) return false;
    return CanariesIntact();
  }
  Bytes Written(const uint8_t* from, const uint8_t* to) const { return Bytes(from, to); }

 private:
  int size_;
  std::vector<uint8_t> buffer_;
};

// Encodes one instruction node (built after the generation starts) in a fresh
// generation and gives its bytes; fails the test on any error.
template <typename Build>
Bytes EncodeOne(Build build) {
  Room room(64);
  room.Begin();
  OgNode* ins = build();
  uint8_t* end = __glOgEmit(room.start(), ins);
  EXPECT_EQ(__glOgError(), kOgErrorNone);
  return Bytes(room.start(), end);
}

}  // namespace ogtest
