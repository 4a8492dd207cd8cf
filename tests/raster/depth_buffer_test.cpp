// Depth buffers of every form: creation, each test function around a stored
// value, the write mask, exact clear words, the clip box, and for the 24-bit
// form long runs of clears and draws checked against a plain buffer.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "tests/raster/ancillary_rig.h"
#include "tests/support/child_process.h"

namespace {

using ancillary::kBias;
using ancillary::Rig;

// Depth in the buffer's stored units, 0 (near) .. far.
uint32_t farValue(const DepthBuffer* d) { return d->scale >> d->shift; }
// The z the viewport transform hands the buffer for stored-unit depth q.
uint32_t fragmentZ(const DepthBuffer* d, uint32_t q) { return (d->mirrored ? farValue(d) - q : q) << d->shift; }

// The GL rule in plain stored units, with z the incoming depth and s the stored one. Mirroring
// plays no part here, so the result can judge both orientations of the buffer. GL_ALWAYS is
// handled by the default case.
bool passes(GLenum f, uint32_t z, uint32_t s) {
  switch (f) {
    case GL_NEVER: return false;
    case GL_LESS: return z < s;
    case GL_EQUAL: return z == s;
    case GL_LEQUAL: return z <= s;
    case GL_GREATER: return z > s;
    case GL_NOTEQUAL: return z != s;
    case GL_GEQUAL: return z >= s;
    default: return true;
  }
}

// The arguments are long, so formats must use %ld or %lx whatever the type of the value passed.
// Unused trailing arguments are ignored, and text beyond the 200-byte buffer is cut off.
std::string format(const char* fmt, long a, long b = 0, long c = 0, long d = 0) {
  char text[200];
  std::snprintf(text, sizeof text, fmt, a, b, c, d);
  return text;
}

// Reads the word as it lies in memory, with unbiased coordinates. Unlike fetch it leaves in the
// frame bits that the 24-bit form keeps in the top byte. Two-byte elements are widened to 32 bits.
uint32_t rawWord(const DepthBuffer* d, int x, int y) {
  const auto* base = static_cast<const uint8_t*>(d->head.base);
  const uint8_t* p = base + (y * d->head.pixelsPerRow + x) * d->head.elementSize;
  if (d->head.elementSize == 2) return *reinterpret_cast<const uint16_t*>(p);
  return *reinterpret_cast<const uint32_t*>(p);
}

// Runs a check that returns an empty string on success in a child process
// with GLFORCEZBITS set (or unset for a null value).
int inChild(const char* forced, std::string (*check)()) {
  // The environment change ends with the child, so one case cannot influence the next. Just the
  // exit status comes back, which is why the error text is printed to stderr in the child.
  return fixture::runInChild([&] {
    if (forced != nullptr) {
      setenv("GLFORCEZBITS", forced, 1);
    } else {
      unsetenv("GLFORCEZBITS");
    }
    const std::string error = check();
    if (!error.empty()) std::fprintf(stderr, "%s\n", error.c_str());
    return error.empty() ? 0 : 1;
  });
}

// ---- Creation.

struct FormCase {
  const char* forced;
  // Depth bits the pixel format asks for; a forced value overrides them.
  int formatBits;
  int elementSize;
  // Bits of depth proper, which can be fewer than the element has: the 24-bit form lives in 4-byte
  // elements.
  int bits;
  // What a depth of 1.0 becomes before the shift. In the 24-bit form 0x7FC00000 >> 7 = 0xFF8000,
  // which leaves the top byte free for the frame.
  uint32_t scale;
  int shift;
  uint32_t valueMask;
  // Change of the frame counter per clear; 0 for the forms whose clears write plain depths.
  uint32_t step;
};

const FormCase kForms[] = {
    {nullptr, 16, 2, 16, 0xFFFF0000u, 16, 0xFFFFu, 0},
    {nullptr, 32, 4, 32, 0x7FC00000u, 0, 0xFFFFFFFFu, 0},
    {"24", 32, 4, 24, 0x7FC00000u, 7, 0xFFFFFFu, kDepthStepUp},  // the first validation restarted it
    {"17", 16, 4, 24, 0x7FC00000u, 7, 0xFFFFFFu, kDepthStepUp},
    {"16", 32, 2, 16, 0xFFFF0000u, 16, 0xFFFFu, 0},
    {"32", 16, 4, 32, 0x7FC00000u, 0, 0xFFFFFFFFu, 0},
};

TEST(DepthBufferForms, FormFollowsFormatBitsOrTheForcedBits) {
  for (const FormCase& c : kForms) {
    // inChild takes a plain function pointer, so the lambda cannot capture anything. The case
    // reaches it through this static, which has to be set before the child starts.
    static const FormCase* current;
    current = &c;
    const int status = inChild(c.forced, [] {
      const FormCase& f = *current;
      Rig rig(fixture::rgbaModes(32, false, f.formatBits), 4, 3);
      const DepthBuffer* d = rig.depth();
      if (d->head.elementSize != f.elementSize || d->head.bits != f.bits || d->scale != f.scale ||
          d->shift != f.shift || d->valueMask != f.valueMask || d->step != f.step)
        return format("form of %ld bits: element %ld bits %ld shift %ld", f.formatBits, d->head.elementSize,
                      d->head.bits, d->shift);
      // Polygon offset clamps to what the buffer stores: the far plane.
      if (d->depthMax != f.scale) return std::string("depth maximum is not the far plane");
      if (d->polygonOffsetUnit != 16777216.0f) return std::string("polygon-offset unit");
      if (d->head.base == nullptr || rig.drawable.buffers().depth.bits != f.bits)
        return std::string("no memory after the resize");
      return std::string();
    });
    EXPECT_EQ(status, 0) << "forced " << (c.forced ? c.forced : "(unset)") << ", format " << c.formatBits;
  }
}

// Without a buffer there is no memory, yet the scale must not stay 0, or depths computed from it
// would collapse to a single value.
TEST(DepthBufferForms, NoDepthBufferStillGivesTheViewportAScale) {
  Rig rig(fixture::rgbaModes(32), 2, 2);
  EXPECT_EQ(rig.depth()->scale, 0x7FFFFF80u);
  EXPECT_EQ(rig.depth()->head.base, nullptr);
}

// ---- Tests around a stored value, with and without writes.

std::string checkFunctions(Rig& rig) {
  DepthBuffer* d = rig.depth();
  const uint32_t stored = 1000;
  const int x = kBias + 1, y = kBias + 2;
  // The eight function constants are consecutive, so the loop runs through them from GL_NEVER to
  // GL_ALWAYS.
  for (GLenum f = GL_NEVER; f <= GL_ALWAYS; ++f) {
    for (bool write : {true, false}) {
      for (int delta : {-1, 0, 1}) {
        // Puts the pixel back to the known depth, since a passing case with writes on has replaced
        // it.
        rig.setDepthMask(true);
        rig.validateDepth();
        d->store(d, x, y, fragmentZ(d, stored));
        if (d->fetch(d, x, y) != stored) return format("store of %ld reads %ld", stored, d->fetch(d, x, y));
        rig.setDepthFunc(f);
        rig.setDepthMask(write);
        rig.validateDepth();
        // The tables hold eight functions with writes, then eight without, then the same sixteen
        // for elements wider than 16 bits. GL_LEQUAL without writes on 32 bits is 3 + 8 + 16 = 27.
        // The index starts from effectiveFunction and not from f, because mirrored depths reverse
        // the order of the comparison.
        const int32_t index = static_cast<int32_t>(d->effectiveFunction - GL_NEVER) + (write ? 0 : 8) +
                              (d->head.bits > 16 ? 16 : 0);
        if (d->pixelTest != __glDepthPixelTestTable[index] || rig.ctx()->depthCompare != __glDepthCompareTable[index])
          return format("function %lx: procedures not of entry %ld", f, index);
        // A delta of -1 is converted to unsigned and the sum wraps, which still gives 999.
        const uint32_t q = stored + delta;
        const bool pass = d->pixelTest(d, x, y, fragmentZ(d, q));
        if (pass != passes(f, q, stored)) return format("function %lx, depth %+ld: pass %ld", f, delta, pass);
        const uint32_t expected = pass && write ? q : stored;
        if (d->fetch(d, x, y) != expected)
          return format("function %lx, depth %+ld, write %ld: reads %ld", f, delta, write, d->fetch(d, x, y));
      }
    }
  }
  // Leaves the usual state behind. The mirrored test clears right after this call, and a clear
  // with depth writes off would change nothing.
  rig.setDepthFunc(GL_LESS);
  rig.setDepthMask(true);
  return std::string();
}

TEST(DepthBufferTests, EveryFunctionAroundTheStoredValue16And32) {
  for (int bits : {16, 32}) {
    Rig rig(fixture::rgbaModes(32, false, bits), 4, 4);
    EXPECT_EQ(checkFunctions(rig), "") << bits << "-bit";
  }
}

// Runs the same checks in both orientations. The rig starts mirrored and counting up; two clears
// then bring it to the downward, unmirrored run, and the checks are repeated there.
TEST(DepthBufferTests, EveryFunctionAroundTheStoredValue24MirroredAndNot) {
  EXPECT_EQ(inChild("24", [] {
              Rig rig(fixture::rgbaModes(32, false, 32), 4, 4);
              if (!rig.depth()->mirrored) return std::string("a run counting up with GL_LESS is mirrored");
              std::string error = checkFunctions(rig);
              if (!error.empty()) return "mirrored: " + error;
              rig.clearDepth();  // full clear
              rig.clearDepth();  // restarts counting down, unmirrored
              if (rig.depth()->mirrored || rig.depth()->step != kDepthStepDown)
                return std::string("no restart downwards");
              error = checkFunctions(rig);
              return error.empty() ? error : "unmirrored: " + error;
            }),
            0);
}

// Calls the compare procedures straight from the table, following the index rule of
// checkFunctions: 27 and 19 are GL_LEQUAL on 32-bit words without and with writes, 8 and 7 are
// GL_NEVER without and GL_ALWAYS with writes on 16-bit words.
TEST(DepthBufferTests, CompareTableEntriesStoreOnlyWithWrites) {
  uint32_t word = 50;
  // GL_LEQUAL, writes disabled, 32-bit words.
  EXPECT_EQ(__glDepthCompareTable[27], __glDepthCompareLEqual32NoWrite);
  EXPECT_TRUE(__glDepthCompareTable[27](50, &word));
  EXPECT_EQ(word, 50u);
  EXPECT_TRUE(__glDepthCompareTable[19](40, &word));
  EXPECT_EQ(word, 40u);
  uint16_t half = 7;
  EXPECT_FALSE(__glDepthCompareTable[8](0, &half));  // NEVER serves both entries
  EXPECT_TRUE(__glDepthCompareTable[7](0x1234, &half));
  EXPECT_EQ(half, 0x1234);
}

// ---- Clears.

struct ClearCase {
  int bits;
  double depth;
  uint32_t word;
};

TEST(DepthBufferClear, ClearWordsFollowTheScale) {
  // The expected word is scale x depth, truncated and then shifted. For 16 bits at 0.5, 0xFFFF0000
  // halves to 0x7FFF8000 and the shift by 16 drops the fraction, leaving 0x7FFF.
  const ClearCase cases[] = {{16, 0.5, 0x7FFF}, {16, 1.0, 0xFFFF}, {16, 0.0, 0},
                             {32, 0.5, 0x3FE00000u}, {32, 1.0, 0x7FC00000u}, {32, 0.25, 0x1FF00000u}};
  for (const ClearCase& c : cases) {
    Rig rig(fixture::rgbaModes(32, false, c.bits), 5, 3);
    rig.ctx()->depth.clearValue = c.depth;
    rig.clearDepth();
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) EXPECT_EQ(rawWord(rig.depth(), x, y), c.word) << c.bits << " " << c.depth;
  }
}

TEST(DepthBufferClear, ClearWordOf24BitsCarriesTheFrame) {
  EXPECT_EQ(inChild("24", [] {
              Rig rig(fixture::rgbaModes(32, false, 32), 3, 2);
              DepthBuffer* d = rig.depth();
              // Half of 0x7FC00000 shifted right by 7 is 0x7FC000. That is also half of the far
              // value 0xFF8000, so a mirrored buffer holds the same word and the check need not
              // know the orientation.
              rig.ctx()->depth.clearValue = 0.5;
              for (int i = 0; i < 3; ++i) {
                rig.clearDepth();  // never amortised: every clear rewrites the box
                for (int y = 0; y < 2; ++y)
                  for (int x = 0; x < 3; ++x)
                    if (rawWord(d, x, y) != 0x7FC000u + d->frameBias || d->fetch(d, kBias + x, kBias + y) != 0x7FC000u)
                      return format("clear %ld: word %lx with frame %lx", i, rawWord(d, x, y), d->frameBias);
              }
              return std::string();
            }),
            0);
}

// The buffer is first filled with 0, so the refused clear and the confined clear, both to 1.0,
// would each leave a visible trace where they should not write.
TEST(DepthBufferClear, DisabledWritesAndTheClipBoxConfineTheClear) {
  for (int bits : {16, 32}) {
    Rig rig(fixture::rgbaModes(32, false, bits), 6, 5);
    DepthBuffer* d = rig.depth();
    rig.ctx()->depth.clearValue = 0.0;
    rig.clearDepth();
    rig.setDepthMask(false);
    rig.ctx()->depth.clearValue = 1.0;
    rig.clearDepth();
    EXPECT_EQ(rawWord(d, 3, 3), 0u) << "a clear with depth writes off changed the buffer";
    rig.setDepthMask(true);
    // Corners with exclusive upper bounds: columns 1 to 3 and rows 2 to 3. The clear depth is
    // still 1.0 from the step before, hence the far value inside.
    rig.setClipBox(1, 2, 4, 4);
    rig.clearDepth();
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 6; ++x) {
        const bool inside = x >= 1 && x < 4 && y >= 2 && y < 4;
        EXPECT_EQ(d->fetch(d, kBias + x, kBias + y), inside ? farValue(d) : 0u) << x << "," << y;
      }
  }
}

TEST(DepthBufferClear, FragmentsAtTheDepthMaximumKeepTheFrameByte) {
  EXPECT_EQ(inChild("24", [] {
              Rig rig(fixture::rgbaModes(32, false, 32), 2, 2);
              DepthBuffer* d = rig.depth();
              rig.clearDepth();
              rig.setDepthFunc(GL_ALWAYS);
              rig.validateDepth();
              // The largest z a fragment can have becomes 0xFF8000 after the shift by 7. GL_ALWAYS
              // makes sure it is written, and the top byte must still equal the current frame.
              d->pixelTest(d, kBias, kBias, d->depthMax);
              if ((rawWord(d, 0, 0) & 0xFF000000u) != d->frameBias) return std::string("frame byte overrun");
              return std::string();
            }),
            0);
}

// ---- Long runs against a plain buffer.

// A plain depth buffer in stored units and the GL rules applied to it.
struct Reference {
  int w, h;
  // Row by row without padding, indexed y * w + x.
  std::vector<uint32_t> depth;
};

// Applies the same random clears and draws to the real buffer and to the reference, comparing
// every test result and, after each frame, every pixel. Returns the first difference as text, or
// an empty string. The same seed repeats the same sequence, so a failure can be reproduced from
// its arguments.
std::string runSequence(int bits, int w, int h, unsigned seed, int clears) {
  Rig rig(fixture::rgbaModes(32, false, bits), w, h);
  DepthBuffer* d = rig.depth();
  const uint32_t far = farValue(d);
  Reference ref{w, h, std::vector<uint32_t>(static_cast<size_t>(w) * h, 0)};
  std::mt19937 rng(seed);
  // Gives 0 to n - 1, so n must be at least 1. The box code below respects that: x0 is at most w,
  // so w - x0 + 1 is never 0.
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const GLenum near[] = {GL_LESS, GL_LEQUAL};
  const GLenum farther[] = {GL_GREATER, GL_GEQUAL};
  const GLenum others[] = {GL_ALWAYS, GL_NOTEQUAL, GL_EQUAL, GL_NEVER};
  // These fractions of the scale are whole numbers in all three forms and stay whole after the
  // shift, so neither truncation nor mirroring can move them by one.
  const double exact[] = {0.25, 0.5, 0.75};

  rig.clearDepth();
  // The reference starts at the far value because the first clear runs with the default clear
  // depth of 1.0.
  for (uint32_t& v : ref.depth) v = far;
  GLenum f = GL_LESS;
  for (int frame = 0; frame < clears; ++frame) {
    // Now and then the application changes the test and the clear depth.
    if (pick(300) == 0) {
      // Four in ten changes pair a nearer-wins function with a clear to 1.0, four in ten a
      // farther-wins function with a clear to 0.0. The remaining two keep the function and move
      // just the clear depth.
      const int family = pick(10);
      if (family < 4) {
        f = near[pick(2)];
        rig.ctx()->depth.clearValue = 1.0;
      } else if (family < 8) {
        f = farther[pick(2)];
        rig.ctx()->depth.clearValue = 0.0;
      } else {
        rig.ctx()->depth.clearValue = exact[pick(3)];
      }
      rig.setDepthFunc(f);
    }
    const bool writes = pick(20) != 0;
    rig.setDepthMask(writes);
    // Most clears cover the drawable; some are scissored, some empty.
    int x0 = 0, y0 = 0, x1 = w, y1 = h;
    if (pick(8) == 0) {
      // x0 may equal w and x1 may equal x0, so empty boxes occur, including ones at the very edge.
      x0 = pick(w + 1), x1 = x0 + pick(w - x0 + 1);
      y0 = pick(h + 1), y1 = y0 + pick(h - y0 + 1);
    }
    rig.setClipBox(x0, y0, x1, y1);
    rig.clearDepth();
    const double clearDepth = rig.ctx()->depth.clearValue;
    if (writes) {
      // Same arithmetic as the clear words above: truncate scale x depth, then shift. It is
      // skipped when depth writes are off, because such a clear leaves the buffer as it was.
      const auto cleared = static_cast<uint32_t>(static_cast<double>(d->scale) * clearDepth) >> d->shift;
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) ref.depth[y * w + x] = cleared;
    }
    // A draw of fragments of assorted depths with the current test, now and
    // then under another function than the clear was made for.
    const GLenum drawFunction = pick(8) == 0 ? others[pick(4)] : f;
    rig.setDepthFunc(drawFunction);
    rig.setDepthMask(pick(10) != 0);
    rig.validateDepth();
    // A stretch without draws longer than a run of the frame counter leaves
    // the pixels to the bands alone; a word they missed shows when drawing
    // starts again.
    const int density = frame < 100 ? 2 : frame < 400 ? 0 : frame < 450 ? 1 : 2;
    const int fragments = density == 0 ? 0 : density == 1 ? 1 + pick(3) : 1 + pick(2 * w * h);
    for (int i = 0; i < fragments; ++i) {
      const int x = pick(w), y = pick(h);
      // Never the clear depth itself: a word of an earlier frame stands for
      // a depth just beyond it.
      const uint32_t q = 1 + static_cast<uint32_t>(rng() % (far - 1));
      uint32_t& r = ref.depth[y * w + x];
      const bool expected = passes(drawFunction, q, r);
      const bool got = d->pixelTest(d, kBias + x, kBias + y, fragmentZ(d, q));
      if (got != expected) return format("frame %ld, pixel %ld,%ld: test gave %ld", frame, x, y, got);
      // The reference follows the context's own write flag, so a fragment that passes with writes
      // off leaves it unchanged.
      if (expected && rig.ctx()->depth.writeEnable) r = q;
    }
    // The draw may have used another function; the next clear has to be made under f again.
    rig.setDepthFunc(f);
    // Compares through fetch and not by raw words, since an amortised clear may leave old words in
    // place that merely stand for the new depth.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (d->fetch(d, kBias + x, kBias + y) != ref.depth[y * w + x])
          return format("frame %ld, pixel %ld,%ld reads %ld", frame, x, y, d->fetch(d, kBias + x, kBias + y)) +
                 format(" instead of %ld", ref.depth[y * w + x]);
  }
  return std::string();
}

struct Size {
  int w, h;
};
// Sizes on both sides of the 128 clears in a run of the counter, from a single pixel to 130
// columns, with 128 rows as the exact fit.
const Size kSizes[] = {{1, 1}, {3, 5}, {7, 13}, {50, 50}, {11, 128}, {130, 3}, {129, 1}};

TEST(DepthBufferSequence, PlainFormsMatchThePlainRules) {
  for (const Size& s : {Size{3, 5}, Size{50, 50}})
    for (int bits : {16, 32}) {
      EXPECT_EQ(runSequence(bits, s.w, s.h, 7, 60), "") << bits << "-bit " << s.w << "x" << s.h;
    }
}

TEST(DepthBufferSequence, AmortisedClearsMatchPlainClearsOverHundredsOfFrames) {
  for (const Size& s : kSizes) {
    static Size current;
    current = s;
    // The format asks for 32 bits and the forced value turns that into the 24-bit form. Adding the
    // width to the seed gives sizes of different width their own sequences.
    EXPECT_EQ(inChild("24", [] { return runSequence(32, current.w, current.h, 1234 + current.w, 700); }), 0)
        << s.w << "x" << s.h;
  }
}

TEST(DepthBufferSequence, BandsAloneSweepTheBufferInEveryRun) {
  // With no draws at all, after two whole runs of the counter every pixel
  // must have been rewritten in the run that just ended.
  for (const Size& s : kSizes) {
    static Size current;
    current = s;
    EXPECT_EQ(inChild("24",
                      [] {
                        Rig rig(fixture::rgbaModes(32, false, 32), current.w, current.h);
                        DepthBuffer* d = rig.depth();
                        rig.clearDepth();
                        // 389 clears, enough to go through several restarts, so runs in both
                        // directions are examined.
                        for (int frame = 0; frame < 3 * 128 + 5; ++frame) {
                          // Read before the clear, because a change of step across it is the sign
                          // that the counter restarted.
                          const uint32_t runStep = d->step;
                          rig.clearDepth();
                          if (d->step != runStep) {
                            // A restart: nothing may predate the run that ended.
                            const uint32_t endedLow = runStep == kDepthStepUp ? 0x80000000u : 0x00000000u;
                            for (int y = 0; y < current.h; ++y)
                              for (int x = 0; x < current.w; ++x) {
                                // Bit 31 tells which direction of run a word comes from: set for
                                // runs counting up, clear for runs counting down.
                                const uint32_t frameBits = rawWord(d, x, y) & 0x80000000u;
                                // A word is accepted if it belongs to the run that just ended or
                                // already carries the new frame. After an upward run, a word with
                                // bit 31 clear and a top byte other than frameBias is a leftover
                                // from before that run.
                                if (frameBits != endedLow && (rawWord(d, x, y) & 0xFF000000u) != d->frameBias)
                                  return format("frame %ld: pixel %ld,%ld of word %lx", frame, x, y, rawWord(d, x, y));
                              }
                          }
                        }
                        return std::string();
                      }),
              0)
        << s.w << "x" << s.h;
  }
}

// ---- Sharing one drawable.

TEST(DepthBufferSharing, SecondContextBindingEarlyFindsTheDrawableState) {
  EXPECT_EQ(inChild("24", [] {
              Rig rig(fixture::rgbaModes(32, false, 32), 4, 4);
              DepthBuffer* a = rig.depth();
              for (int i = 0; i < 5; ++i) rig.clearDepth();
              fixture::TestContext second(rig.drawable);
              ancillary::setGLDefaults(second.get());
              // The first context has not lost current.
              if (!second.makeCurrent()) return std::string("make-current refused");
              DepthBuffer* b = &second->depthBuffer;
              // Both contexts work on the same words, so they must agree on scale, shift, frame,
              // direction and mirroring; a difference in any of them would make one misread what
              // the other wrote.
              if (b->scale != a->scale || b->shift != a->shift || b->frameBias != a->frameBias ||
                  b->step != a->step || b->mirrored != a->mirrored)
                return format("second context loaded scale %lx bias %lx", b->scale, b->frameBias);
              Rig::setClipBox(second.get(), 0, 0, 4, 4);
              // A fragment against a pixel the first context cleared.
              Rig::validateDepth(second.get());
              // Stored depth 1000 is far nearer than the cleared 0xFF8000, so GL_LESS has to pass
              // if the second context reads the frame correctly.
              if (!b->pixelTest(b, kBias + 2, kBias + 2, fragmentZ(b, 1000)))
                return std::string("fragment failed against the cleared depth");
              // The first clears on; the second follows at its next validation.
              rig.clearDepth();
              // Raised by hand so that the validation below takes up the depth state again and
              // with it the frame the first context has moved on to.
              second->dirtyGeneral |= ancillary::kDirtyDepth;
              Rig::validateDepth(second.get());
              if (b->frameBias != a->frameBias) return std::string("second context kept a stale frame");
              second.release();
              return std::string();
            }),
            0);
}

TEST(DepthBufferSharing, ContextBoundAfterTheFirstLostCurrentContinuesItsCounter) {
  EXPECT_EQ(inChild("24", [] {
              Rig rig(fixture::rgbaModes(32, false, 32), 5, 3);
              for (int i = 0; i < 7; ++i) rig.clearDepth();
              // Copied before the release, to have the counter as the first context left it. Seven
              // clears are well short of a run of 128, so no restart is due.
              const uint32_t bias = rig.depth()->frameBias, step = rig.depth()->step;
              rig.context.release();
              fixture::TestContext second(rig.drawable);
              ancillary::setGLDefaults(second.get());
              if (!second.makeCurrent()) return std::string("make-current refused");
              DepthBuffer* b = &second->depthBuffer;
              Rig::setClipBox(second.get(), 0, 0, 5, 3);
              Rig::validateDepth(second.get());
              // fullClear has to be off as well: a pending full clear would rewrite the buffer
              // where the counter should just move on.
              if (b->frameBias != bias || b->step != step || b->fullClear)
                return format("second context starts at frame %lx, not %lx", b->frameBias, bias);
              b->clear(b);
              // One clear moves the frame by exactly one step. The sum is unsigned, so it also
              // holds for a step that counts down.
              if (b->frameBias != bias + step) return std::string("the counter did not go on");
              second.release();
              return std::string();
            }),
            0);
}

TEST(DepthBufferSharing, DrawableDestructionReleasesTheSharedBlock) {
  fixture::CountingHeap& heap = fixture::CountingHeap::instance();
  const size_t before = heap.outstandingBlocks();
  {
    Rig rig(fixture::rgbaModes(32, false, 32, 8), 8, 8);
    rig.clearDepth();
    // Shows that a shared block existed at all; without it, equal block counts at the end would
    // prove nothing.
    EXPECT_NE(rig.drawable.buffers().depth.coreData, nullptr);
  }
  // Compared after the inner scope has destroyed the rig and its drawable, when the count must be
  // back where it began.
  EXPECT_EQ(heap.outstandingBlocks(), before);
}

}  // namespace
