// The pixel-format list per display, choosing, describing, getting and setting
// formats, and the framebuffer description of a format.
#include <gtest/gtest.h>

#include <vector>

#include "tests/wgl/wgl_test_support.h"

namespace {

using namespace wgltest;

// Table entries (1-based) in list order.
std::vector<int> listedEntries() {
  // The list holds pointers into the table, so subtracting the table's start gives a position from
  // 0, and adding 1 gives the entry number. A pointer to element 24 is reported as entry 25.
  std::vector<int> entries;
  for (int i = 0; i < __wglPixelFormatCount; ++i)
    entries.push_back(static_cast<int>(__wglPixelFormats[i] - __wglPixelFormatTable) + 1);
  return entries;
}

// An entry number is a fixed place in the table, not the format index an application passes: on
// the 16-bit display, format 1 is entry 17. Attaching to a display changes the channels and flags,
// so entries are read inside the child.
const PIXELFORMATDESCRIPTOR& entry(int n) { return __wglPixelFormatTable[n - 1]; }

// Each pair is a channel's width and the position of its lowest bit, in the order red, green,
// blue.
bool channels(const PIXELFORMATDESCRIPTOR& e, int rb, int rs, int gb, int gs, int bb, int bs) {
  return e.cRedBits == rb && e.cRedShift == rs && e.cGreenBits == gb && e.cGreenShift == gs && e.cBlueBits == bb &&
         e.cBlueShift == bs;
}

TEST(PixelFormatList, EightBitDisplay) {
  EXPECT_EQ(inChild(kDisplay8, [] {
              // The eight entries 25 to 32 match the display's depth and come first. Only some
              // entries of the other groups follow: 3, 4, 7 and 8, for example, are left out.
              const std::vector<int> expected = {25, 26, 27, 28, 29, 30, 31, 32, 1,  2,  5,  6,
                                                 9,  10, 13, 14, 17, 18, 21, 22, 33, 34, 35, 36};
              CHECK(listedEntries() == expected);
              // 0xFC combines window, bitmap, GDI, OpenGL, generic format and palette needed. 0xE5
              // for entry 27 adds double buffering but drops bitmap and GDI.
              CHECK(entry(25).dwFlags == 0xFC);
              CHECK(entry(27).dwFlags == 0xE5);
              for (int n : {1, 2, 17, 18}) CHECK(channels(entry(n), 0, 0, 0, 0, 0, 0));
              // Entry 25 keeps a 3-3-2 layout, with red in bits 0 to 2, green in 3 to 5 and blue
              // in 6 and 7, although this display reports zero for its masks.
              CHECK(channels(entry(25), 3, 0, 3, 3, 2, 6));
              CHECK(DescribePixelFormat(nullptr, 1, 0, nullptr) == 24);
              return 0;
            }),
            0);
}

TEST(PixelFormatList, SixteenBitDisplayTakesTheSurfaceMasks) {
  EXPECT_EQ(inChild(kDisplay16, [] {
              const std::vector<int> entries = listedEntries();
              CHECK(entries.size() == 24u);
              CHECK((std::vector<int>(entries.begin(), entries.begin() + 8) ==
                     std::vector<int>{17, 18, 19, 20, 21, 22, 23, 24}));
              for (int n = 17; n <= 24; ++n) CHECK(channels(entry(n), 5, 11, 6, 5, 5, 0));
              // The surface's 5-6-5 layout also reaches entries outside the group that matches the
              // display. Mask 0xF800, for instance, gives 5 bits at shift 11.
              for (int n : {1, 2, 5, 6}) CHECK(channels(entry(n), 5, 11, 6, 5, 5, 0));
              for (int n : {3, 4, 7, 8}) {
                for (int listed : entries) CHECK(listed != n);
              }
              // 0x78 allows bitmaps but lacks the window flag. 0x61 is double-buffered and allows
              // neither target, yet entries 23 and 24 stay in the list because they belong to the
              // display's own group.
              CHECK(entry(21).dwFlags == 0x78 && entry(22).dwFlags == 0x78);
              CHECK(entry(23).dwFlags == 0x61 && entry(24).dwFlags == 0x61);
              return 0;
            }),
            0);
}

TEST(PixelFormatList, ThirtyTwoBitDisplay) {
  EXPECT_EQ(inChild(kDisplay32, [] {
              const std::vector<int> entries = listedEntries();
              CHECK(entries.size() == 24u);
              CHECK((std::vector<int>(entries.begin(), entries.begin() + 8) ==
                     std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
              // Entries 1 and 17 both show the display's layout, whichever of the two groups comes
              // first in the list.
              CHECK(channels(entry(1), 8, 16, 8, 8, 8, 0));
              CHECK(channels(entry(17), 8, 16, 8, 8, 8, 0));
              CHECK(entry(1).dwFlags == 0x7C);
              CHECK(entry(3).dwFlags == 0x65);
              CHECK(entry(5).dwFlags == 0x78);  // colour index: no window on a deep display
              CHECK(entry(9).dwFlags == 0x78);  // 24-bit: bitmaps only
              return 0;
            }),
            0);
}

TEST(PixelFormatList, FourBitDisplayListsTwenty) {
  EXPECT_EQ(inChild({4, 0, 0, 0}, [] {
              CHECK(__wglPixelFormatCount == 20);
              // Entry 33 opens the list here, whereas on the 8-bit display entries 33 to 36 close
              // it.
              CHECK(listedEntries()[0] == 33);
              return 0;
            }),
            0);
}

TEST(PixelFormatList, MissingMasksAndMissingSurfaceGiveTheDefaults) {
  EXPECT_EQ(inChild({16, 0, 0x7E0, 0x1F}, [] {
              // One missing mask discards all three. Green is reported as 0x7E0, six bits wide,
              // yet the result is the default 5-5-5 layout with red at shift 10.
              CHECK(channels(entry(17), 5, 10, 5, 5, 5, 0));
              return 0;
            }),
            0);
  EXPECT_EQ(fixture::runInChild([] {
              PlatformSetDisplay(640, 480, 32, 0xFF, 0xFF00, 0xFF0000);
              // The fault must be armed before the library attaches, so this child does its own
              // setup instead of using inChild. The display's masks are in reversed order, which
              // makes the default layout checked below distinguishable from the surface's.
              // Attaching still succeeds.
              PlatformFailCall("DCICreatePrimary", 1);
              HINSTANCE instance = nullptr;
              CHECK(PlatformAttachModule("VEVUROR.DLL", DllMain, &instance));
              CHECK(channels(entry(1), 8, 16, 8, 8, 8, 0));
              CHECK(logHas("OGL ERR:initDCIMan: DCICreatePrimary failed"));
              return 0;
            }),
            0);
}

// The rows below fill these fields by position, so their order matters. The expected value is an
// index into the display's list, not a table entry, and 0 means that no format fits.
struct ChooseCase {
  const char* what;
  DWORD flags;
  BYTE type;
  BYTE colorBits;
  BYTE alphaBits;
  BYTE depthBits;
  BYTE layer;
  int expected;
};

TEST(ChoosePixelFormat, RequestsOnASixteenBitDisplay) {
  constexpr DWORD window = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
  // A window request for 24 bits settles for the 16-bit format 4, entry 20, which is
  // double-buffered with 16 depth bits. Without a depth request, format 2 wins although format 1,
  // with 32 depth bits, is listed first. The bitmap request reaches past the display's eight
  // formats to format 9, entry 1. Colour index in a window fails because entries 21 to 24 lack the
  // window flag at this depth.
  constexpr ChooseCase cases[] = {
      {"alpha asked, none offered", window, PFD_TYPE_RGBA, 16, 8, 0, 0, 0},
      {"double-buffered 24 bits, 16 depth", window | PFD_DOUBLEBUFFER, PFD_TYPE_RGBA, 24, 0, 16, 0, 4},
      {"layer 0xFF", window, PFD_TYPE_RGBA, 16, 0, 0, 0xFF, 0},
      {"flag 0x800", window | 0x800, PFD_TYPE_RGBA, 16, 0, 0, 0, 0},
      {"no depth asked", window, PFD_TYPE_RGBA, 16, 0, 0, 0, 2},
      {"colour index in a window", PFD_DRAW_TO_WINDOW, PFD_TYPE_COLORINDEX, 8, 0, 0, 0, 0},
      {"bitmap 32 bits, 24 depth", PFD_DRAW_TO_BITMAP | PFD_SUPPORT_OPENGL, PFD_TYPE_RGBA, 32, 0, 24, 0, 9},
      {"pixel type 2", window, 2, 16, 0, 0, 0, 0},
  };
  EXPECT_EQ(inChild(kDisplay16, [&] {
              for (const ChooseCase& c : cases) {
                PIXELFORMATDESCRIPTOR q{};
                q.nSize = sizeof q;
                q.nVersion = 1;
                q.dwFlags = c.flags;
                q.iPixelType = c.type;
                q.cColorBits = c.colorBits;
                q.cAlphaBits = c.alphaBits;
                q.cDepthBits = c.depthBits;
                q.iLayerType = c.layer;
                const int got = ChoosePixelFormat(nullptr, &q);
                // All rows share one line of code, so the row's name is printed to tell which
                // request failed.
                if (got != c.expected) {
                  std::fprintf(stderr, "%s: %d, expected %d\n", c.what, got, c.expected);
                  return 1;
                }
              }
              CHECK(ChoosePixelFormat(nullptr, nullptr) == 0);
              return 0;
            }),
            0);
}

TEST(DescribePixelFormat, IndexAndSize) {
  EXPECT_EQ(inChild(kDisplay16, [] {
              PIXELFORMATDESCRIPTOR d;
              // Valid indices run from 1 to 24, so 0 and 25 fall just outside. With a null
              // descriptor and size 0 the call only returns the count.
              CHECK(DescribePixelFormat(nullptr, 0, 40, &d) == 0);
              CHECK(DescribePixelFormat(nullptr, 25, 40, &d) == 0);
              CHECK(DescribePixelFormat(nullptr, 5, 0, nullptr) == 24);
              // The fill pattern exposes how far the copy reaches. Four bytes cover just the two
              // 16-bit fields nSize and nVersion, so dwFlags keeps the pattern.
              std::memset(&d, 0xAB, sizeof d);
              CHECK(DescribePixelFormat(nullptr, 1, 4, &d) == 24);
              CHECK(d.nSize == 40 && d.nVersion == 1);
              CHECK(d.dwFlags == 0xABABABABu);  // only 4 bytes were copied
              CHECK(DescribePixelFormat(nullptr, 1, 100, &d) == 24);
              CHECK(std::memcmp(&d, &entry(17), 40) == 0);
              return 0;
            }),
            0);
}

TEST(SetPixelFormat, OncePerDeviceContextAndOnlyWhereItDraws) {
  EXPECT_EQ(inChild(kDisplay16, [] {
              MemoryTarget target(4, 4, 16, false);
              CHECK(GetPixelFormat(target.dc) == 0);
              // Refused attempts leave the device context without a format, so the later call with
              // format 1 can still succeed. Once a format is set, even setting the same one again
              // is refused.
              CHECK(!SetPixelFormat(target.dc, 3, nullptr));  // double-buffered: no bitmaps
              CHECK(!SetPixelFormat(target.dc, 0, nullptr));
              CHECK(!SetPixelFormat(target.dc, 25, nullptr));
              CHECK(SetPixelFormat(target.dc, 1, nullptr));
              CHECK(GetPixelFormat(target.dc) == 1);
              CHECK(!SetPixelFormat(target.dc, 1, nullptr));
              CHECK(!SetPixelFormat(target.dc, 2, nullptr));
              CHECK(GetPixelFormat(target.dc) == 1);
              HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
              CHECK(!SetPixelFormat(display, 9, nullptr));  // a bitmap-only format on a window DC
              CHECK(SetPixelFormat(display, 3, nullptr));
              DeleteDC(display);
              CHECK(!SetPixelFormat(reinterpret_cast<HDC>(0x4321), 1, nullptr));
              return 0;
            }),
            0);
}

TEST(ModeBlock, FromADescriptor) {
  EXPECT_EQ(inChild(kDisplay16, [] {
              ModeBlock m;
              __wglModeBlockFromDescriptor(&entry(17), &m);
              CHECK(m.rgbaMode == 1 && m.colorIndexMode == 0 && m.doubleBuffered == 0 && m.stereo == 0);
              CHECK(m.redBits == 5 && m.greenBits == 6 && m.blueBits == 5 && m.alphaBits == 0);
              // Each mask follows from width and shift: 5 bits at shift 11 give 0xF800, and 6 bits
              // at shift 5 give 0x7E0.
              CHECK(m.redMask == 0xF800 && m.greenMask == 0x7E0 && m.blueMask == 0x1F && m.alphaMask == 0);
              CHECK(m.colorBits == 16 && m.depthBits == 32 && m.stencilBits == 8 && m.auxBuffers == 0);
              CHECK(m.haveAccumBuffer && m.haveDepthBuffer && m.haveStencilBuffer);
              CHECK(m.accumRedBits == 16 && m.accumAlphaBits == 16);
              __wglModeBlockFromDescriptor(&entry(20), &m);
              CHECK(m.doubleBuffered == 1 && m.depthBits == 16);
              // The block is reused, so the RGBA and accumulation settings left from entry 20 must
              // be overwritten, not merely added to.
              __wglModeBlockFromDescriptor(&entry(21), &m);
              CHECK(m.colorIndexMode == 1 && m.rgbaMode == 0 && !m.haveAccumBuffer);
              return 0;
            }),
            0);
}

}  // namespace
