// Labels: short and long forms, forward references and their fix-ups, the
// rel8 range, binding once, presets and run addresses.
#include "tests/codegen/og_test_support.h"

using namespace ogtest;

namespace {

uint8_t* Nops(uint8_t* out, int count) {
  for (int i = 0; i < count; ++i) out = __glOgEmit(out, __glOgInstr1(kOgOpNop, nullptr));
  return out;
}

int32_t Rel32(const uint8_t* field) {
  int32_t v;
  std::memcpy(&v, field, 4);
  return v;
}

TEST(OgLabels, ShortBack126LongBack127) {
  Room room(512);
  room.Begin();
  OgNode* label = __glOgNewLabel();
  __glOgBindLabel(label, room.start());
  uint8_t* out = Nops(room.start(), 126);
  uint8_t* jump = out;
  out = __glOgEmit(out, __glOgJl(label));
  EXPECT_EQ(Hex(Bytes(jump, out)), "7C 80");
  OgNode* back = __glOgNewShortLabel();
  __glOgBindLabel(back, out);
  out = Nops(out, 127);
  jump = out;
  out = __glOgEmit(out, __glOgJmp(back));
  EXPECT_EQ(out - jump, 5);
  EXPECT_EQ(jump[0], 0xE9);
  EXPECT_EQ(Rel32(jump + 1), -127 - 5);
  jump = out;
  out = __glOgEmit(out, __glOgJg(back));
  EXPECT_EQ(out - jump, 6);
  EXPECT_EQ(Hex(Bytes(jump, jump + 2)), "0F 8F");
  EXPECT_EQ(Rel32(jump + 2), -(127 + 5) - 6);
  EXPECT_EQ(__glOgFinish(), 1);
}

TEST(OgLabels, ShortForward127Gets7F) {
  Room room(512);
  room.Begin();
  OgNode* label = __glOgNewShortLabel();
  uint8_t* out = __glOgEmit(room.start(), __glOgJbe(label));
  ASSERT_EQ(out, room.start() + 2);
  out = Nops(out, 127);
  __glOgBindLabel(label, out);
  EXPECT_EQ(Hex(Bytes(room.start(), room.start() + 2)), "76 7F");
  EXPECT_EQ(label->c.address, out);
  EXPECT_EQ(__glOgFinish(), 1);
}

TEST(OgLabels, ShortForward128Fails) {
  Room room(512);
  room.Begin();
  OgNode* label = __glOgNewShortLabel();
  uint8_t* out = __glOgEmit(room.start(), __glOgJae(label));
  out = Nops(out, 128);
  __glOgBindLabel(label, out);
  EXPECT_EQ(__glOgError(), kOgErrorRel8Range);
  EXPECT_EQ(room.start()[1], Room::kFill);  // the field is not written
  EXPECT_EQ(__glOgFinish(), 0);
}

TEST(OgLabels, ShortFieldBoundBeforeItFails) {
  Room room(64);
  room.Begin();
  uint8_t* out = Nops(room.start(), 4);
  OgNode* label = __glOgNewShortLabel();
  __glOgEmit(out, __glOgJe(label));
  __glOgBindLabel(label, room.start());
  EXPECT_EQ(__glOgError(), kOgErrorRel8Range);
}

TEST(OgLabels, LongForward) {
  Room room(512);
  room.Begin();
  OgNode* label = __glOgNewLabel();
  uint8_t* out = __glOgEmit(room.start(), __glOgJe(label));
  ASSERT_EQ(out, room.start() + 6);
  out = Nops(out, 300);
  __glOgBindLabel(label, out);
  EXPECT_EQ(Hex(Bytes(room.start(), room.start() + 2)), "0F 84");
  EXPECT_EQ(Rel32(room.start() + 2), 300);
  EXPECT_EQ(__glOgFinish(), 1);
}

TEST(OgLabels, ReferencesAfterBindingAreEncodedAtOnce) {
  Room room(64);
  room.Begin();
  OgNode* label = __glOgNewLabel();
  uint8_t* out = Nops(room.start(), 3);
  __glOgBindLabel(label, out);
  out = Nops(out, 2);
  OgNode* je = __glOgJe(label);
  OgNode* call = __glOgCall(label);
  OgNode* cursor = __glOgNodeCursor;
  uint8_t* at = out;
  out = __glOgEmit(out, je);
  out = __glOgEmit(out, call);
  EXPECT_EQ(__glOgNodeCursor, cursor);  // no fix-ups
  EXPECT_EQ(label->b.node, nullptr);
  // je back 2 bytes: 74 FC; call is always rel32: back 4 bytes from its start.
  EXPECT_EQ(Hex(Bytes(at, out)), "74 FC E8 F7 FF FF FF");
  EXPECT_EQ(__glOgFinish(), 1);
}

TEST(OgLabels, BindTwiceFails) {
  Room room(64);
  room.Begin();
  OgNode* label = __glOgNewShortLabel();
  uint8_t* out = __glOgEmit(room.start(), __glOgJne(label));
  __glOgBindLabel(label, out);
  EXPECT_EQ(__glOgError(), kOgErrorNone);
  EXPECT_EQ(room.start()[1], 0x00);
  __glOgBindLabel(label, out + 3);
  EXPECT_EQ(__glOgError(), kOgErrorBoundTwice);
  EXPECT_EQ(room.start()[1], 0x00);  // the second bind patches nothing
  EXPECT_EQ(__glOgFinish(), 0);
}

TEST(OgLabels, NeverBoundFails) {
  Room room(64);
  room.Begin();
  OgNode* bound = __glOgNewLabel();
  OgNode* unbound = __glOgNewLabel();
  uint8_t* out = __glOgEmit(room.start(), __glOgJmp(bound));
  out = __glOgEmit(out, __glOgCall(unbound));
  __glOgBindLabel(bound, out);
  EXPECT_EQ(__glOgError(), kOgErrorNone);
  EXPECT_EQ(__glOgFinish(), 0);
  EXPECT_EQ(__glOgError(), kOgErrorNeverBound);
}

int PresetTarget(int v) { return v + 1; }

TEST(OgLabels, PresetCallCountsFromTheRunAddress) {
  // Written in one buffer, run from another address: the preset's rel32 is
  // taken from the run address; in-room references are the same in both.
  Room room(64);
  Room run(64);
  __glOgReset();
  __glOgSetCodeRoom(room.start(), room.end(), run.start());
  OgNode* preset = __glOgNewLabel();
  preset->d.text = "PresetTarget";
  const uint8_t* target = reinterpret_cast<const uint8_t*>(&PresetTarget);
  __glOgBindLabel(preset, target);
  OgNode* inner = __glOgNewLabel();
  uint8_t* out = Nops(room.start(), 3);
  uint8_t* call = out;
  out = __glOgEmit(out, __glOgCall(preset));
  out = __glOgEmit(out, __glOgJmp(inner));
  out = __glOgEmit(out, __glOgJmp(preset));
  __glOgBindLabel(inner, out);
  EXPECT_EQ(__glOgFinish(), 1);
  EXPECT_EQ(call[0], 0xE8);
  EXPECT_EQ(static_cast<uint32_t>(Rel32(call + 1)),
            static_cast<uint32_t>(reinterpret_cast<uintptr_t>(target) - reinterpret_cast<uintptr_t>(run.start() + 8)));
  EXPECT_EQ(Rel32(call + 6), 5);  // jmp inner: over the following 5-byte jmp
  EXPECT_EQ(call[10], 0xE9);
  EXPECT_EQ(static_cast<uint32_t>(Rel32(call + 11)),
            static_cast<uint32_t>(reinterpret_cast<uintptr_t>(target) - reinterpret_cast<uintptr_t>(run.start() + 18)));
  EXPECT_EQ(__glOgRunAddress(room.start()), run.start());
  EXPECT_EQ(__glOgRunAddress(room.start() + 10), run.start() + 10);
  EXPECT_EQ(__glOgRunAddress(room.end()), run.start() + 64);
  EXPECT_EQ(__glOgRunAddress(run.start()), run.start());  // outside the room: unchanged
}

TEST(OgLabels, PatchFixupsChecksTheWholeList) {
  Room room(512);
  room.Begin();
  OgNode* label = __glOgNewShortLabel();
  uint8_t* out = __glOgEmit(room.start(), __glOgJmp(label));  // rel32
  out = __glOgEmit(out, __glOgJns(label));                    // rel8
  out = Nops(out, 200);
  // The rel8 field is out of range: the rel32 field is not written either.
  __glOgBindLabel(label, out);
  EXPECT_EQ(__glOgError(), kOgErrorRel8Range);
  for (int i = 1; i < 5; ++i) EXPECT_EQ(room.start()[i], Room::kFill);
  EXPECT_EQ(room.start()[6], Room::kFill);
}

TEST(OgLabels, PatchFixupsRefusesFieldsOutsideTheRoom) {
  Room room(64);
  room.Begin();
  OgNode* fixup = __glOgNewNode(kOgLabel);
  fixup->a.value = 1;
  fixup->b.node = nullptr;
  fixup->c.address = room.end() - 2;  // its four bytes would pass the end
  __glOgPatchFixups(fixup, room.start());
  EXPECT_EQ(__glOgError(), kOgErrorUnsupported);
  EXPECT_TRUE(room.Untouched());
}

TEST(OgLabels, JsHasNoBuilderButEncodes) {
  Room room(64);
  room.Begin();
  OgNode* label = __glOgNewLabel();
  uint8_t* out = __glOgEmit(room.start(), __glOgInstr1(kOgOpJs, label));
  __glOgBindLabel(label, out);
  EXPECT_EQ(Hex(Bytes(room.start(), out)), "0F 88 00 00 00 00");
  out = __glOgEmit(out, __glOgInstr1(kOgOpJs, label));
  EXPECT_EQ(Hex(Bytes(room.start() + 6, out)), "78 FE");
}

}  // namespace
