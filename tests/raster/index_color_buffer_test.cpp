// Colour-index buffers of 4, 8, 16, 24 and 32 bits: stores with rounding,
// dithering, logic operations and index masks, fetches and read spans, span
// stores, and each clear, all read back from the drawable's memory.
#include <cmath>
#include <cstring>

#include "raster/index_color_buffer.h"
#include "tests/raster/ancillary_rig.h"

namespace {

using ancillary::kBias;
using ancillary::Rig;

// Each test builds an IndexRig, lets pick choose the buffer's procedures for a raster key, then
// runs them and compares raw pixels with values worked out separately. State that bears on the
// choice, such as the key, index mask, logic operation and draw buffer mode, is set before pick,
// while the clear index and clip box may follow it, up to the clear. Tests count in drawable
// pixels, and kBias is added where a fragment, fetch or span takes window coordinates.
constexpr uint32_t kDither = 0x40;
constexpr uint32_t kLogicOp = 0x80;
constexpr uint32_t kWindowClipped = 0x400000;
// Indexed by row y & 3, then column x & 3. Each value from 0 to 15 occurs once, so an index with
// fraction n/16 goes up on exactly n pixels of a 4 by 4 block.
constexpr uint8_t kMatrix[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

struct IndexRig : Rig {
  explicit IndexRig(int bits, int w = 9, int h = 6) : Rig(fixture::indexModes(bits), w, h) {}
  ColorBuffer* front() { return &ctx()->frontBuffer; }
  void pick(uint32_t key = 0) {
    ctx()->rasterKey = key;
    front()->pick(ctx(), front());
  }
  // Runs the picked store, so rounding, dithering, masks and bounds all apply. Coordinates are
  // signed: -1 becomes kBias - 1, just outside the buffer.
  void store(int x, int y, float index) {
    const Fragment f{kBias + x, kBias + y, 0, {index, 0.0f, 0.0f, 0.0f}};
    front()->storeFragment(front(), &f);
  }
  uint32_t at(int x, int y) { return drawable.frontPixel(x, y); }
  // Writes raw memory, past any index mask or logic operation. It copies the low bytes of v, which
  // relies on little-endian order; at 24 bits a full four-byte write would spill into the next
  // pixel.
  void put(int x, int y, uint32_t v) {
    std::memcpy(drawable.frontPixels() + y * drawable.pitch() + x * drawable.bytesPerPixel(), &v,
                drawable.bytesPerPixel());
  }
  void fill(uint32_t v) {
    for (int y = 0; y < drawable.height(); ++y)
      for (int x = 0; x < drawable.width(); ++x) put(x, y, v);
  }
  void clear() { front()->clear(front()); }
};

struct FormatCase {
  int bits;
  int elementSize;
  uint32_t maximum;
};

TEST(IndexColorBuffer, InitialisationFollowsTheIndexBits) {
  const FormatCase cases[] = {{4, 1, 15}, {8, 1, 255}, {16, 2, 0xFFFF}, {24, 3, 0xFFFFFF}, {32, 4, 0xFFFFFFFFu}};
  for (const FormatCase& c : cases) {
    IndexRig rig(c.bits);
    rig.pick();
    ColorBuffer* b = rig.front();
    EXPECT_EQ(static_cast<uint32_t>(b->redMax), c.maximum) << c.bits;
    EXPECT_EQ(b->writeMask, c.maximum) << c.bits;
    EXPECT_EQ(b->keepMask, 0u) << c.bits;
    EXPECT_EQ(b->head.elementSize, c.elementSize) << c.bits;
    EXPECT_EQ(b->redMaxf, 1.0f);
    EXPECT_EQ(b->alphaMaxf, 1.0f);
    EXPECT_EQ(b->spanStore, __glStoreSpanIndex);
    // Whatever is stored reads back through the fetch of the same size.
    const float index = static_cast<float>(c.maximum & 0x00ABCDEFu);
    // The constant stays below 2^24, so a float holds it exactly and equality is a fair test: 15
    // at 4 bits, 239 at 8, 52719 at 16.
    rig.store(3, 2, index);
    float out[4] = {};
    b->fetchPixel(b, kBias + 3, kBias + 2, out);
    EXPECT_EQ(out[0], index) << c.bits << "-bit";
    EXPECT_EQ(rig.at(3, 2), static_cast<uint32_t>(index)) << c.bits << "-bit";
    EXPECT_EQ(rig.at(4, 2), 0u) << c.bits << "-bit: the neighbour changed";
  }
}

// The expected pixel is (result & writeMask) | (before & ~writeMask), with the logic operation
// applied first. For the 24-bit GL_OR case, 0x123456 | 0x0F0F0F is 0x1F3F5F; the mask takes only
// 0x3F00 from it, giving 0x0F3F0F.
struct StoreCase {
  int bits;
  float index;
  int x, y;
  uint32_t key;
  uint32_t writeMask;
  GLenum logicOp;
  uint32_t before;
  uint32_t after;
};

TEST(IndexColorBuffer, StoreRoundsOrDithersThenAppliesLogicOpAndMasks) {
  const StoreCase cases[] = {
      {8, 5.4f, 0, 0, 0, 0xFF, GL_COPY, 0, 5},
      {8, 5.5f, 0, 0, 0, 0xFF, GL_COPY, 0, 6},
      // Dither offsets (2B + 1) / 32: B = 0 gives 5.53, B = 15 gives 6.47.
      {8, 5.5f, 0, 0, kDither, 0xFF, GL_COPY, 0, 5},
      {8, 5.5f, 0, 3, kDither, 0xFF, GL_COPY, 0, 6},
      {8, 0x37, 1, 1, 0, 0x0F, GL_COPY, 0xA0, 0xA7},
      {8, 0xFF, 1, 1, kLogicOp, 0xFF, GL_XOR, 0x0F, 0xF0},
      {8, 0x0C, 1, 1, kLogicOp, 0xFF, GL_AND, 0x0A, 0x08},
      {8, 0x0C, 1, 1, kLogicOp, 0x0F, GL_SET, 0x30, 0x3F},
      {8, 0x0C, 1, 1, 0, 0xFF, GL_SET, 0x30, 0x0C},  // logic op disabled in the key
      {4, 9.0f, 2, 0, 0, 0x0F, GL_COPY, 0, 9},
      {4, 31.0f, 2, 0, 0, 0x0F, GL_COPY, 0, 15},  // bits beyond the index are never written
      {4, 6.0f, 2, 0, kLogicOp, 0x0F, GL_INVERT, 3, 12},
      {16, 1000.49f, 2, 1, 0, 0xFFFF, GL_COPY, 0xFFFF, 1000},
      {16, 0x1234, 2, 1, 0, 0x00FF, GL_COPY, 0xABCD, 0xAB34},
      {24, 0x123456, 2, 1, 0, 0xFFFFFF, GL_COPY, 0, 0x123456},
      {24, 0x123456, 2, 1, kLogicOp, 0x00FF00, GL_OR, 0x0F0F0F, 0x0F3F0F},
      {32, 70000.0f, 2, 1, 0, 0xFFFFFFFFu, GL_COPY, 0xDEADBEEFu, 70000},
      {32, 3.0e9f, 2, 1, 0, 0xFFFFFFFFu, GL_COPY, 0, 3000000000u},
  };
  for (const StoreCase& c : cases) {
    IndexRig rig(c.bits);
    rig.ctx()->fragmentOps.indexWriteMask = c.writeMask;
    rig.ctx()->fragmentOps.logicOp = c.logicOp;
    // The mask and logic operation are already in place here, since pick may choose procedures by
    // them.
    rig.pick(c.key);
    rig.put(c.x, c.y, c.before);
    rig.store(c.x, c.y, c.index);
    EXPECT_EQ(rig.at(c.x, c.y), c.after) << c.bits << "-bit index " << c.index << " key " << std::hex << c.key
                                         << " mask " << c.writeMask << " op " << c.logicOp;
  }
}

TEST(IndexColorBuffer, NoDrawBufferAndPixelsOutsideTheBufferChangeNothing) {
  IndexRig rig(8);
  rig.ctx()->fragmentOps.drawBufferMode = GL_NONE;
  rig.pick();
  rig.fill(0x42);
  rig.store(1, 1, 7.0f);
  rig.ctx()->fragmentOps.clearIndex = 9.0f;
  rig.clear();
  // The same unmasked 8-bit buffer gets __glClearIndex8 when it has a draw buffer, so GL_NONE
  // alone turns the choice to the general clear.
  EXPECT_EQ(rig.front()->clear, __glClearIndexColorBuffer);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 9; ++x) EXPECT_EQ(rig.at(x, y), 0x42u);
  rig.ctx()->fragmentOps.drawBufferMode = GL_FRONT;
  // With writes enabled again, only the bounds check can explain the pixels staying at 0x42.
  rig.pick();
  rig.store(9, 0, 7.0f);   // one past the row
  rig.store(-1, 1, 7.0f);  // before it
  EXPECT_EQ(rig.at(0, 1), 0x42u);
  EXPECT_EQ(rig.at(8, 0), 0x42u);
}

TEST(IndexColorBuffer, SpanStoresAndReadSpanUnderOneLock) {
  IndexRig rig(8, 40, 2);
  rig.drawable.enableFrontLocking();
  rig.ctx()->lockProc = __glLockColorBuffer;
  rig.ctx()->unlockProc = __glUnlockColorBuffer;
  rig.ctx()->colorBufferToLock = rig.front();
  rig.pick();
  float colors[40][4] = {};
  // The highest bit of a word is its first pixel: 0xA0000000 sets bits 31 and 29, pixels 0 and 2,
  // and bit 30 of the second word is pixel 32 + 1.
  uint32_t masks[2] = {0xA0000000u, 0x40000000u};  // pixels 0, 2 and 33
  for (int i = 0; i < 40; ++i) colors[i][0] = static_cast<float>(i + 1);
  SpanState& span = rig.ctx()->span;
  span.x = kBias + 0;
  span.y = kBias + 1;
  span.length = 40;
  span.fragmentColors = colors;
  span.maskWords = masks;
  span.currentColorBuffer = rig.front();
  // Counted from here, because setup may already have locked the buffer.
  const int locks = rig.drawable.frontCalls().lock;
  EXPECT_EQ(rig.front()->maskedSpanStore(rig.ctx()), 0);
  EXPECT_EQ(rig.drawable.frontCalls().lock, locks + 1);
  for (int x = 0; x < 40; ++x) EXPECT_EQ(rig.at(x, 1), x == 0 || x == 2 || x == 33 ? x + 1u : 0u) << x;
  span.y = kBias;
  // The masks are still set, but spanStore ignores them and writes all 37 pixels; the last three
  // must stay 0.
  span.length = 37;
  EXPECT_EQ(rig.front()->spanStore(rig.ctx()), 0);
  for (int x = 0; x < 40; ++x) EXPECT_EQ(rig.at(x, 0), x < 37 ? x + 1u : 0u) << x;
  float out[5][4] = {};
  rig.front()->readSpan(rig.front(), kBias + 30, kBias, out, 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(out[i][0], 31.0f + i) << i;
  // One lock each for the masked store, the plain store and the read.
  EXPECT_EQ(rig.drawable.frontCalls().lock, locks + 3);
  EXPECT_EQ(rig.drawable.frontCalls().unlock, rig.drawable.frontCalls().lock);
  EXPECT_EQ(rig.ctx()->lockCount, 0);
}

// ---- Clears.

TEST(IndexColorClear, PlainByteClearKeepsTheIntegerPartWithinTheClipBox) {
  IndexRig rig(8);
  rig.pick();
  EXPECT_EQ(rig.front()->clear, __glClearIndex8);
  rig.fill(0x11);
  // The clear truncates to 7, where a store of 7.75 without dithering would round to 8.
  rig.ctx()->fragmentOps.clearIndex = 7.75f;
  rig.setClipBox(1, 2, 8, 5);
  rig.clear();
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 9; ++x)
      EXPECT_EQ(rig.at(x, y), x >= 1 && x < 8 && y >= 2 && y < 5 ? 7u : 0x11u) << x << "," << y;
}

// Adds the matrix offset, centred on zero, and rounds. For 100.375, B = 9 gives 100.469 and so
// 100, while B = 10 gives 100.531 and so 101. The phase comes from the drawable position, so it
// does not restart at the clip box.
float ditheredClear(float index, int x, int y) {
  return std::nearbyint(index + (kMatrix[y & 3][x & 3] + 0.5f) / 16.0f - 0.5f);
}

TEST(IndexColorClear, DitheredByteClearGivesEachPixelItsMatrixPhase) {
  for (int bits : {8, 4}) {
    // The left edges cover all four matrix phases, and the widths of 23, 21, 21, 19 and 17 leave a
    // remainder after whole groups of four.
    for (int x0 : {0, 1, 2, 3, 5}) {
      IndexRig rig(bits, 23, 6);
      rig.pick(kDither);
      EXPECT_EQ(rig.front()->clear, __glClearIndex8Dither);
      rig.fill(0xEE);
      const float index = bits == 8 ? 100.375f : 15.9375f;  // the 4-bit one wraps past 15
      rig.ctx()->fragmentOps.clearIndex = index;
      rig.setClipBox(x0, 1, 23 - (x0 & 1), 5);
      rig.clear();
      const uint32_t maximum = (1u << bits) - 1;
      for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 23; ++x) {
          const bool inside = x >= x0 && x < 23 - (x0 & 1) && y >= 1 && y < 5;
          // At 4 bits 15.9375 gives 15 for B = 0 and 16, masked to 0, for the rest. Inside the box
          // the whole byte is replaced, so the high half of 0xEE does not survive.
          const uint32_t want = inside ? static_cast<uint32_t>(ditheredClear(index, x, y)) & maximum : 0xEE;
          ASSERT_EQ(rig.at(x, y), want) << bits << "-bit, x0 " << x0 << ", pixel " << x << "," << y;
        }
      // The per-pixel dithered store of the clear index agrees.
      IndexRig single(bits, 4, 4);
      single.pick(kDither);
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
          single.store(x, y, index);
          EXPECT_EQ(single.at(x, y), static_cast<uint32_t>(ditheredClear(index, x, y)) & maximum) << x << "," << y;
        }
    }
  }
}

TEST(IndexColorClear, MaskedAndWideIndexClearsUseTheGeneralClear) {
  {
    IndexRig rig(8);
    rig.ctx()->fragmentOps.indexWriteMask = 0x0F;
    rig.pick();
    EXPECT_EQ(rig.front()->clear, __glClearIndexColorBuffer);
    rig.fill(0xA3);
    rig.ctx()->fragmentOps.clearIndex = 5.5f;  // integer part 5, as the byte clear gives
    rig.clear();
    // The low half comes from 5 and the high half from 0xA3; rounding 5.5 up would give 0xA6.
    EXPECT_EQ(rig.at(0, 0), 0xA5u);
    EXPECT_EQ(rig.at(8, 5), 0xA5u);
  }
  {
    IndexRig rig(16);
    rig.pick(kDither);
    EXPECT_EQ(rig.front()->clear, __glClearIndexColorBuffer);
    rig.ctx()->fragmentOps.clearIndex = 300.5f;
    rig.setClipBox(0, 0, 4, 4);
    rig.clear();
    // 300.5 + (2B + 1) / 32 reaches 301 from B = 8 on: 300.97 for B = 7, 301.03 for B = 8.
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x)
        EXPECT_EQ(rig.at(x, y), 300u + (kMatrix[y][x] >= 8 ? 1u : 0u)) << x << "," << y;
    EXPECT_EQ(rig.at(4, 0), 0u);
    rig.pick();
    rig.clear();
    EXPECT_EQ(rig.at(3, 3), 300u);
  }
}

TEST(IndexColorClear, WindowClippedClearTouchesOnlyTheVisibleRectangles) {
  IndexRig rig(8);
  rig.drawable.enableFrontLocking();
  rig.ctx()->lockProc = __glLockColorBuffer;
  rig.ctx()->unlockProc = __glUnlockColorBuffer;
  rig.ctx()->colorBufferToLock = rig.front();
  // Right and bottom edges are exclusive: the second rectangle covers x 5 to 6 and y 1 to 3.
  VisibleRect rects[] = {{0, 0, 2, 2}, {5, 1, 7, 4}};
  rig.drawable.buffers().visibleRects = rects;
  rig.drawable.buffers().visibleRectCount = 2;
  rig.pick(kWindowClipped);
  rig.ctx()->fragmentOps.clearIndex = 3.0f;
  const int locks = rig.drawable.frontCalls().lock;
  rig.clear();
  EXPECT_EQ(rig.drawable.frontCalls().lock, locks + 1) << "one lock for the whole clear";
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 9; ++x) {
      const bool visible = (x < 2 && y < 2) || (x >= 5 && x < 7 && y >= 1 && y < 4);
      EXPECT_EQ(rig.at(x, y), visible ? 3u : 0u) << x << "," << y;
    }
  // The rectangles are declared after the rig and so destroyed before it; a zero count keeps its
  // teardown from walking a dead array.
  rig.drawable.buffers().visibleRectCount = 0;
}

}  // namespace
