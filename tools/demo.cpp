// The demo: creates a context exactly as a Windows program does (a memory
// device context holding a DIB section, a pixel format, wglCreateContext,
// wglMakeCurrent), draws a frame and writes the section's pixels to demo.ppm.
#include <windows.h>
#include <GL/gl.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr int kWidth = 256;
constexpr int kHeight = 256;

// The section is bottom-up: its first row is GL's bottom row, the image's last.
bool writeImage(const unsigned char* bits, const char* name) {
  FILE* file = std::fopen(name, "wb");
  if (file == nullptr) return false;
  std::fprintf(file, "P6\n%d %d\n255\n", kWidth, kHeight);
  for (int y = kHeight - 1; y >= 0; --y) {
    for (int x = 0; x < kWidth; ++x) {
      const unsigned char* p = bits + (y * kWidth + x) * 4;
      const unsigned char rgb[3] = {p[2], p[1], p[0]};
      std::fwrite(rgb, 1, 3, file);
    }
  }
  return std::fclose(file) == 0;
}

}  // namespace

int main() {
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = kWidth;
  info.bmiHeader.biHeight = kHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, section);

  PIXELFORMATDESCRIPTOR request{};
  request.nSize = sizeof request;
  request.nVersion = 1;
  request.dwFlags = PFD_DRAW_TO_BITMAP | PFD_SUPPORT_OPENGL;
  request.iPixelType = PFD_TYPE_RGBA;
  request.cColorBits = 32;
  request.cDepthBits = 16;
  const int format = ChoosePixelFormat(dc, &request);
  if (format == 0 || !SetPixelFormat(dc, format, &request)) {
    std::fprintf(stderr, "demo: no pixel format for a 32-bit memory device context\n");
    return 1;
  }
  HGLRC rc = wglCreateContext(dc);
  if (rc == nullptr || !wglMakeCurrent(dc, rc)) {
    std::fprintf(stderr, "demo: could not create a context (error 0x%lx)\n", GetLastError());
    return 1;
  }
  PIXELFORMATDESCRIPTOR chosen{};
  DescribePixelFormat(dc, format, sizeof chosen, &chosen);
  std::printf("context %p current on a %dx%d memory DC, pixel format %d (%d colour bits, %d depth bits)\n",
              static_cast<void*>(rc), kWidth, kHeight, format, chosen.cColorBits, chosen.cDepthBits);

  glViewport(0, 0, kWidth, kHeight);
  glClearColor(0.1f, 0.2f, 0.4f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glBegin(GL_TRIANGLES);
  glColor3f(1.0f, 0.0f, 0.0f);
  glVertex2f(-0.8f, -0.8f);
  glColor3f(0.0f, 1.0f, 0.0f);
  glVertex2f(0.8f, -0.8f);
  glColor3f(0.0f, 0.0f, 1.0f);
  glVertex2f(0.0f, 0.8f);
  glEnd();
  glFinish();
  std::printf("glGetError after a frame: 0x%x\n", glGetError());
  if (writeImage(static_cast<unsigned char*>(bits), "demo.ppm")) std::printf("wrote demo.ppm\n");

  wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(rc);
  SelectObject(dc, old);
  DeleteObject(section);
  DeleteDC(dc);
  return 0;
}
