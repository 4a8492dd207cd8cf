// State of the current generation, shared by the assembler's front end
// (og_nodes.cpp) and its encoder (og_encoder.cpp). Process-wide and unlocked:
// one generation runs at a time.
#pragma once
#include <cstdint>

#include "vevuror/og_assembler.h"

// Prefix bits of OgGeneration::prefixes.
constexpr uint8_t kOgPrefixOpSize = 0x1;  // 66 stands right before prefixEnd
constexpr uint8_t kOgPrefixRep = 0x2;     // F3 stands right before prefixEnd

struct OgGeneration {
  int32_t error;           // the first error, kOgErrorNone while none
  int32_t pendingLabels;   // labels referenced while unbound and not bound since
  uint8_t roomSet;         // __glOgSetCodeRoom was called with a usable room
  uint8_t prefixes;        // prefixes that the next instruction at prefixEnd follows
  uint8_t* roomStart;
  uint8_t* roomEnd;
  uint8_t* runStart;
  uint8_t* prefixEnd;
};

extern "C" {
extern OgGeneration __glOgGeneration;

// Records err as the generation's error unless one is recorded already.
void __glOgFail(int32_t err);

// Whether address lies in the code room, its end included (a label may be
// bound just past the last instruction).
bool __glOgInRoom(const uint8_t* address);

// The distance in bytes from the instruction or field at the write address
// from to the label bound at target, as the processor sees it: both in the
// room (one view), or target outside it (a preset) and from at its run address.
int64_t __glOgDistance(const uint8_t* target, const uint8_t* from);
}
