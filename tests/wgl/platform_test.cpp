// The platform library itself: fault injection, handles, DIB sections and
// their guard page, and the rules of selecting and deleting GDI objects.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/wgl/wgl_test_support.h"

namespace {

using namespace wgltest;

// The count starts when the fault is armed, and the fault is used up once it fires: the second
// allocation fails and the third succeeds. A name the platform does not know is rejected, so a
// misspelt call cannot go unnoticed when the result is checked.
TEST(FaultInjection, TheNthCallFailsOnce) {
  EXPECT_EQ(fixture::runInChild([] {
              CHECK(PlatformFailCall("GlobalAlloc", 2));
              void* first = GlobalAlloc(GPTR, 8);
              void* second = GlobalAlloc(GPTR, 8);
              void* third = GlobalAlloc(GPTR, 8);
              CHECK(first != nullptr && second == nullptr && third != nullptr);
              GlobalFree(first);
              GlobalFree(third);
              CHECK(!PlatformFailCall("NoSuchCall", 1));
              CHECK(PlatformFailCall("CreateCompatibleDC", 1));
              CHECK(CreateCompatibleDC(nullptr) == nullptr);
              HDC dc = CreateCompatibleDC(nullptr);
              CHECK(dc != nullptr);
              CHECK(PlatformFailCall("DeleteDC", 1));
              // An injected failure happens instead of the deletion, so the device context is
              // still alive and the second call can delete it.
              CHECK(!DeleteDC(dc));
              CHECK(DeleteDC(dc));
              PlatformFailCall("TlsAlloc", 1);
              PlatformClearFaults();
              CHECK(TlsAlloc() != TLS_OUT_OF_INDEXES);
              return 0;
            }),
            0);
}

// The second context is created after the first is deleted, when a reused handle would be most
// likely. A stale handle therefore reports type 0 and cannot delete the newer object.
TEST(Gdi, HandlesAreNeverReusedAndObjectsAreCounted) {
  EXPECT_EQ(fixture::runInChild([] {
              const size_t objects = PlatformLiveGdiObjects();
              HDC first = CreateCompatibleDC(nullptr);
              CHECK(GetObjectType(first) == OBJ_MEMDC);
              CHECK(PlatformLiveGdiObjects() == objects + 1);
              CHECK(DeleteDC(first));
              CHECK(GetObjectType(first) == 0);
              HDC second = CreateCompatibleDC(nullptr);
              CHECK(second != first);
              CHECK(!DeleteDC(first));
              HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
              CHECK(GetObjectType(display) == OBJ_DC);
              CHECK(CreateDCA("PRINTER", nullptr, nullptr, nullptr) == nullptr);
              DeleteDC(display);
              DeleteDC(second);
              CHECK(PlatformLiveGdiObjects() == objects);
              return 0;
            }),
            0);
}

TEST(Gdi, DibSectionsDescribeThemselves) {
  EXPECT_EQ(fixture::runInChild([] {
              const DWORD masks[3] = {0xF800, 0x7E0, 0x1F};
              MemoryTarget topDown(5, 3, 16, true, masks);
              DIBSECTION ds{};
              CHECK(GetObjectA(topDown.bitmap, sizeof ds, &ds) == static_cast<int>(sizeof(DIBSECTION)));
              // The 84 bytes are 24 for BITMAP, 40 for the header, 12 for the masks and 4 each for
              // the section handle and the offset, which holds only with 4-byte pointers and
              // handles.
              CHECK(sizeof(DIBSECTION) == 84u);
              // A row of five 16-bit pixels takes 10 bytes and is padded to 12, so three rows take
              // 36. The top-down order shows only in the header's negative height, while bmHeight
              // stays positive.
              CHECK(ds.dsBm.bmWidth == 5 && ds.dsBm.bmHeight == 3 && ds.dsBm.bmWidthBytes == 12);
              CHECK(ds.dsBm.bmBitsPixel == 16 && ds.dsBm.bmBits == topDown.bits);
              CHECK(ds.dsBmih.biHeight == -3 && ds.dsBmih.biSizeImage == 36);
              CHECK(ds.dsBitfields[0] == 0xF800 && ds.dsBitfields[2] == 0x1F);
              CHECK(GetCurrentObject(topDown.dc, OBJ_BITMAP) == topDown.bitmap);
              BITMAP bm{};
              // The bitmap selected before the section is no DIB section, so even a larger buffer
              // receives only a BITMAP, and its bits pointer is null.
              CHECK(GetObjectA(topDown.old, sizeof ds, &ds) == static_cast<int>(sizeof(BITMAP)));
              CHECK(GetObjectA(topDown.old, sizeof bm, &bm) == static_cast<int>(sizeof(BITMAP)) && bm.bmBits == nullptr);
              // A selected bitmap is neither deleted nor selected elsewhere.
              CHECK(!DeleteObject(topDown.bitmap));
              HDC other = CreateCompatibleDC(nullptr);
              CHECK(SelectObject(other, topDown.bitmap) == nullptr);
              DeleteDC(other);
              BITMAPINFO bad{};
              bad.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 4, 4, 1, 24, BI_BITFIELDS, 0, 0, 0, 0, 0};
              // The pointer starts as a non-null value so that the check can tell that the failed
              // call cleared it. The call fails because colour masks do not go with 24-bit pixels.
              void* bits = reinterpret_cast<void*>(1);
              CHECK(CreateDIBSection(nullptr, &bad, DIB_RGB_COLORS, &bits, nullptr, 0) == nullptr && bits == nullptr);
              return 0;
            }),
            0);
}

// Only the address of this function is compared; it is never called.
int WINAPI answer() { return 42; }

TEST(Modules, LoadingByNameFromTheTable) {
  EXPECT_EQ(fixture::runInChild([] {
              CHECK(LoadLibraryA("OPENGL32.DLL") == nullptr);  // the file system is never searched
              const PlatformExport exports[] = {{"answer", answer}};
              PlatformRegisterModule("C:\\WINDOWS\\SYSTEM\\OPENGL32.DLL", exports, 1);
              HMODULE module = LoadLibraryA("opengl32.dll");
              CHECK(module != nullptr);
              // A module is matched by its file name alone, ignoring case and directory. Export
              // names, in contrast, are case-sensitive.
              CHECK(LoadLibraryA("D:\\elsewhere\\OpenGL32.dll") == module);
              CHECK(GetProcAddress(module, "answer") == answer);
              CHECK(GetProcAddress(module, "Answer") == nullptr);
              char name[16];
              // The 16-byte buffer holds 15 characters and the terminator, and the result counts
              // the characters without it.
              CHECK(GetModuleFileNameA(module, name, sizeof name) == 15);
              CHECK(std::strcmp(name, "C:\\WINDOWS\\SYST") == 0);  // cut to the buffer
              // Two successful loads allow two releases, and a third is refused.
              CHECK(FreeLibrary(module) && FreeLibrary(module));
              CHECK(!FreeLibrary(module));
              return 0;
            }),
            0);
}

// The byte after a section's last row is on a page that may not be touched.
int writeAt(int offsetPastEnd) {
  // The write happens in a child of its own so that a fault ends only that process. The parent
  // returns 0 for a normal exit, 128 plus the signal number for a fault, and -1 if waiting failed.
  const pid_t child = fork();
  if (child == 0) {
    MemoryTarget target(7, 5, 24, false);
    // Seven 24-bit pixels take 21 bytes, padded to a pitch of 24, so five rows end at byte 119.
    // Offset 0 writes that byte, which is row padding, and offset 1 writes byte 120.
    target.bits[target.pitch * target.height - 1 + offsetPastEnd] = 1;
    _exit(0);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(Gdi, WritingPastASectionFaults) {
  // This write must succeed, which shows that the failure expected next comes from the one extra
  // byte and not from the setup.
  EXPECT_EQ(writeAt(0), 0);  // the last byte of the last row
  EXPECT_NE(writeAt(1), 0);  // the first byte after it
}

}  // namespace
