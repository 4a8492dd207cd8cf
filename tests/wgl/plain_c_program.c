/* A plain C program that renders the way a Windows program does: a memory
   device context holding a DIB section, a pixel format, a context, a clear and
   a triangle, then the section's bits are read. */
#include <windows.h>
#include <GL/gl.h>

#include <stdio.h>
#include <string.h>

#define WIDTH 64
#define HEIGHT 48

static int failures = 0;

static void check(int ok, const char* what) {
  if (!ok) {
    fprintf(stderr, "plain C program: %s\n", what);
    ++failures;
  }
}

/* The pixel at GL window (x, y) of a bottom-up 32-bit section. */
static DWORD pixelAt(const unsigned char* bits, int x, int y) {
  DWORD value;
  memcpy(&value, bits + y * WIDTH * 4 + x * 4, 4);
  return value & 0xFFFFFF;
}

int main(void) {
  BITMAPINFO info;
  PIXELFORMATDESCRIPTOR request;
  PIXELFORMATDESCRIPTOR chosen;
  void* bits = NULL;
  HDC dc;
  HBITMAP section;
  HGDIOBJ old;
  HGLRC rc;
  int format;

  dc = CreateCompatibleDC(NULL);
  check(dc != NULL, "CreateCompatibleDC");
  memset(&info, 0, sizeof info);
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = WIDTH;
  info.bmiHeader.biHeight = HEIGHT;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, NULL, 0);
  check(section != NULL && bits != NULL, "CreateDIBSection");
  old = SelectObject(dc, section);
  check(old != NULL, "SelectObject");

  memset(&request, 0, sizeof request);
  request.nSize = sizeof request;
  request.nVersion = 1;
  request.dwFlags = PFD_DRAW_TO_BITMAP | PFD_SUPPORT_OPENGL;
  request.iPixelType = PFD_TYPE_RGBA;
  request.cColorBits = 32;
  request.cDepthBits = 16;
  format = ChoosePixelFormat(dc, &request);
  check(format > 0, "ChoosePixelFormat");
  check(DescribePixelFormat(dc, format, sizeof chosen, &chosen) > 0, "DescribePixelFormat");
  check(chosen.cColorBits == 32 && (chosen.dwFlags & PFD_DRAW_TO_BITMAP), "the chosen format draws to bitmaps");
  check(SetPixelFormat(dc, format, &request), "SetPixelFormat");
  check(GetPixelFormat(dc) == format, "GetPixelFormat");

  rc = wglCreateContext(dc);
  check(rc != NULL, "wglCreateContext");
  check(wglMakeCurrent(dc, rc), "wglMakeCurrent");
  check(wglGetCurrentContext() == rc && wglGetCurrentDC() == dc, "the current context and DC");

  glViewport(0, 0, WIDTH, HEIGHT);
  glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0.0, WIDTH, 0.0, HEIGHT, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glColor3f(1.0f, 0.0f, 0.0f);
  glBegin(GL_TRIANGLES);
  glVertex2f(8.0f, 4.0f);
  glVertex2f(56.0f, 4.0f);
  glVertex2f(8.0f, 44.0f);
  glEnd();
  glFinish();
  check(glGetError() == GL_NO_ERROR, "glGetError");

  /* Blue where the triangle is not, red inside it (rows counted from the
     bottom, as the section is bottom-up). */
  check(pixelAt(bits, WIDTH - 2, HEIGHT - 2) == 0x0000FF, "the clear colour at the top right");
  check(pixelAt(bits, 12, 8) == 0xFF0000, "the triangle's colour near its right angle");
  check(pixelAt(bits, 2, 2) == 0x0000FF, "the clear colour at the bottom left");

  check(wglMakeCurrent(NULL, NULL), "releasing the context");
  check(wglGetCurrentContext() == NULL, "no context after the release");
  check(wglDeleteContext(rc), "wglDeleteContext");
  SelectObject(dc, old);
  check(DeleteObject(section), "DeleteObject");
  check(DeleteDC(dc), "DeleteDC");

  if (failures == 0) printf("plain C program: all checks passed\n");
  return failures == 0 ? 0 : 1;
}
