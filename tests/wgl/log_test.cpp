// The log and the allocator: line forms, bounds, where the log may be
// written, and the swap-hint block.
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/wgl/wgl_test_support.h"

namespace {

using namespace wgltest;

// The child never attaches the library, so the log has to work on its own. The first write
// replaces the file left over from before and later writes append to it, which the comparison of
// the whole text proves.
TEST(Log, LineFormsAndErrorCodes) {
  EXPECT_EQ(fixture::runInChild([] {
              { std::ofstream("OGL_ERR") << "left over from before\n"; }
              __wglSystemError("wglMakeCurrent", 26);
              CHECK(GetLastError() == (kErrorBase | 26));
              __wglLogError("something broke");
              __wglLogMessage("a message");
              // The code is printed as a signed number, so 0xC0000000 appears as -1073741824. Its
              // two set bits are already set in kErrorBase, so combining them leaves the last
              // error equal to kErrorBase.
              __wglSystemError("wglCopyContext not supported", 0xC0000000);
              CHECK(GetLastError() == kErrorBase);
              CHECK(logText() ==
                    "WGL Message:System Error: (26):wglMakeCurrent\n"
                    "OGL ERR:something broke\n"
                    "WGL Message:a message\n"
                    "WGL Message:System Error: (-1073741824):wglCopyContext not supported\n");
              return 0;
            }),
            0);
}

TEST(Log, LongLinesAreCutAndKeepTheirNewline) {
  EXPECT_EQ(fixture::runInChild([] {
              const std::string text(1000, 'x');
              __wglLogError(text.c_str());
              __wglSystemError(text.c_str(), 3);
              __wglLogErrorf("%s and more", text.c_str());
              const std::string log = logText();
              // A line takes at most 255 bytes, newline included: 8 bytes of prefix, 246 of the
              // 1000 letters and the newline.
              const std::string cut = "OGL ERR:" + std::string(255 - 9, 'x') + "\n";
              CHECK(log.substr(0, 255) == cut);
              // The system and formatted forms obey the same limit, so their newlines fall at
              // offsets 509 and 764. Cutting the text does not disturb the last error, which still
              // carries code 3.
              CHECK(log.size() == 3 * 255u);
              CHECK(log[2 * 255 - 1] == '\n' && log[3 * 255 - 1] == '\n');
              CHECK(GetLastError() == (kErrorBase | 3));
              return 0;
            }),
            0);
}

// The current directory may hold a symbolic link under the log's name; the
// log never writes (or truncates) through it.
TEST(Log, NeverFollowsASymbolicLink) {
  EXPECT_EQ(fixture::runInChild([] {
              { std::ofstream("precious") << "keep me\n"; }
              // The inner block has closed and flushed the stream by now, so the link points at a
              // file whose contents are known.
              CHECK(symlink("precious", "OGL_ERR") == 0);
              __wglSystemError("wglMakeCurrent", 26);
              CHECK(GetLastError() == (kErrorBase | 26));
              __wglLogError("second");
              std::ifstream in("precious");
              std::stringstream text;
              text << in.rdbuf();
              CHECK(text.str() == "keep me\n");
              // The refused open leaves no usable handle, yet the system error above still had to
              // set the last error.
              CHECK(__wglLogFile == INVALID_HANDLE_VALUE);
              return 0;
            }),
            0);
}

// The histogram file is written at a context's destruction into the current
// directory, under the same rule.
TEST(Log, TheHistogramNeverFollowsASymbolicLink) {
  EXPECT_EQ(inChild(kDisplay32, [] {
              { std::ofstream("precious") << "keep me\n"; }
              CHECK(symlink("precious", "hist.out") == 0);
              setenv("GL_PERF_HISTOGRAM", "10", 1);
              MemoryTarget target(8, 8, 32, false);
              CHECK(SetPixelFormat(target.dc, bitmapFormat(32), nullptr));
              HGLRC rc = wglCreateContext(target.dc);
              // Checking the histogram here keeps the test from passing merely because the context
              // had nothing to write.
              CHECK(rc != nullptr && contextOf(rc)->histogram != nullptr);
              CHECK(wglDeleteContext(rc));
              std::ifstream in("precious");
              std::stringstream text;
              text << in.rdbuf();
              CHECK(text.str() == "keep me\n");
              return 0;
            }),
            0);
}

// The injected failure hits one CreateFileA call only, so a second attempt would succeed and
// create the file. An unchanged call count and a missing file together show that the first failure
// is remembered.
TEST(Log, AFailedOpenIsNotRetried) {
  EXPECT_EQ(fixture::runInChild([] {
              PlatformFailCall("CreateFileA", 1);
              __wglLogError("lost");
              const unsigned opens = PlatformCallCount("CreateFileA");
              __wglSystemError("wglGetProcAddress", 2);
              CHECK(GetLastError() == (kErrorBase | 2));
              CHECK(PlatformCallCount("CreateFileA") == opens);
              CHECK(access("OGL_ERR", F_OK) != 0);
              return 0;
            }),
            0);
}

TEST(Memory, ReallocateAndAllocateArrays) {
  EXPECT_EQ(fixture::runInChild([] {
              const size_t blocks = PlatformLiveGlobalBlocks();
              CHECK(__wglRealloc(nullptr, 0) == nullptr);
              CHECK(__wglAlloc(0) == nullptr);
              CHECK(__wglCalloc(0, 4) == nullptr && __wglCalloc(4, 0) == nullptr);
              // In 32 bits the product 0x100010000 becomes 0x10000, a size that could be allocated
              // but is far too small for the array, so null is required instead.
              CHECK(__wglCalloc(0x10000, 0x10001) == nullptr);  // the product wraps
              auto* block = static_cast<unsigned char*>(__wglAlloc(10));
              // The values run from 1 to 10, never zero, so copied bytes can be told from the
              // zeroed tail after growth.
              for (int i = 0; i < 10; ++i) block[i] = static_cast<unsigned char>(i + 1);
              auto* grown = static_cast<unsigned char*>(__wglRealloc(block, 20));
              CHECK(grown != nullptr);
              for (int i = 0; i < 10; ++i) CHECK(grown[i] == i + 1);
              for (int i = 10; i < 20; ++i) CHECK(grown[i] == 0);
              PlatformFailCall("GlobalAlloc", 1);
              CHECK(__wglRealloc(grown, 40) == nullptr);
              CHECK(grown[9] == 10);  // the old block stays valid
              // A size of zero frees the block and returns null, the same result as the failed
              // growth above. The caller must know which it asked for, since only after a failure
              // is the old pointer still valid. The block count below confirms the release.
              CHECK(__wglRealloc(grown, 0) == nullptr);
              CHECK(PlatformLiveGlobalBlocks() == blocks);
              return 0;
            }),
            0);
}

TEST(SwapHints, RectanglesFromTheTopAndGrowth) {
  EXPECT_EQ(inChild(kDisplay32, [] {
              MemoryTarget target(8, 100, 32, false);
              CHECK(SetPixelFormat(target.dc, bitmapFormat(32), nullptr));
              HGLRC rc = wglCreateContext(target.dc);
              CHECK(wglMakeCurrent(target.dc, rc));
              Drawable* drawable = __wglFindDrawable(target.dc, nullptr);
              CHECK(drawable->height == 100);
              // The size is that of RGNDATA, 36 bytes with padding, plus room for four 16-byte
              // rectangles: 36 + 64 = 100.
              CHECK(GlobalSize(drawable->swapHints) == 100);
              // The arguments are x, y, width and height with y counted from the bottom, while the
              // stored rectangle counts from the top. With height 100, the top is 100 - 20 - 40 =
              // 40 and the bottom is 100 - 20 = 80.
              __wglAddSwapHintRect(&drawable->buffers, 10, 20, 30, 40);
              const RECT* rects = reinterpret_cast<const RECT*>(drawable->swapHints->Buffer);
              CHECK(rects[0].left == 10 && rects[0].top == 40 && rects[0].right == 40 && rects[0].bottom == 80);
              CHECK(drawable->swapHints->rdh.nRgnSize == 16);
              // The fifth rectangle exceeds the first capacity and makes the block grow to eight,
              // 36 + 128 = 164 bytes. Identical rectangles are not merged, and each is stored as
              // top 95, bottom 100.
              for (int i = 0; i < 4; ++i) __wglAddSwapHintRect(&drawable->buffers, 0, 0, 5, 5);
              CHECK(drawable->hintCapacity == 8);
              CHECK(GlobalSize(drawable->swapHints) == 164);
              const RGNDATAHEADER& h = drawable->swapHints->rdh;
              CHECK(h.nCount == 5 && h.nRgnSize == 80);
              CHECK(h.rcBound.left == 0 && h.rcBound.top == 40 && h.rcBound.right == 40 && h.rcBound.bottom == 100);
              // Growth may have moved the block, so the pointer taken before it must not be used
              // again.
              rects = reinterpret_cast<const RECT*>(drawable->swapHints->Buffer);
              CHECK(rects[0].top == 40 && rects[4].bottom == 100);

              // A hint that finds no room is not stored, but the bound still
              // covers it.
              for (int i = 0; i < 3; ++i) __wglAddSwapHintRect(&drawable->buffers, 0, 0, 5, 5);
              PlatformFailCall("GlobalAlloc", 1);
              // The list is full and growth fails, so the count stays at 8. The bound still widens
              // to 60 + 10 = 70, which also shows that hints are not clipped to the 8-pixel width
              // of the target.
              __wglAddSwapHintRect(&drawable->buffers, 60, 0, 10, 10);
              CHECK(drawable->hintCapacity == 8 && drawable->swapHints->rdh.nCount == 8);
              CHECK(drawable->swapHints->rdh.rcBound.right == 70 && drawable->swapHints->rdh.rcBound.bottom == 100);
              CHECK(wglMakeCurrent(nullptr, nullptr));
              CHECK(wglDeleteContext(rc));
              return 0;
            }),
            0);
}

}  // namespace
