// The demo: renders a lit, depth-tested, smooth-shaded torus seen by a
// perspective camera, partly outside the view, into a memory device context
// of every pixel layout, exactly as a Windows program does (a DIB section, a
// pixel format, wglCreateContext, wglMakeCurrent), writes each image as a PNG
// file into the current directory and prints how long each frame took.
#include <windows.h>
#include <GL/gl.h>
#include <png.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "layouts.h"


namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr float kPi = 3.14159265f;

using tools::Layout;

void loadIdentity() { glLoadIdentity(); }


// One channel of a pixel, widened to 8 bits.
unsigned channel(DWORD pixel, DWORD mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  const DWORD top = mask >> shift;
  return static_cast<unsigned>(((pixel & mask) >> shift) * 255u / top);
}

// The section is bottom-up: its first row is GL's bottom row, the image's last.
bool writePng(const char* name, const unsigned char* bits, int bytesPerPixel, int pitch, const DWORD* masks) {
  FILE* file = std::fopen(name, "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(kWidth * 3);
  for (int y = kHeight - 1; y >= 0; --y) {
    const unsigned char* p = bits + y * pitch;
    for (int x = 0; x < kWidth; ++x) {
      DWORD pixel = 0;
      std::memcpy(&pixel, p + x * bytesPerPixel, bytesPerPixel);
      for (int c = 0; c < 3; ++c) row[x * 3 + c] = static_cast<png_byte>(channel(pixel, masks[c]));
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

// The colour and depth buffers cleared, then a smooth gradient at the far
// plane behind everything; with GL_LEQUAL it passes against the cleared depth.
void drawBackground() {
  glClearColor(0.05f, 0.05f, 0.15f, 1.0f);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  loadIdentity();
  glMatrixMode(GL_MODELVIEW);
  loadIdentity();
  glDisable(GL_LIGHTING);
  glDepthFunc(GL_LEQUAL);
  glBegin(GL_QUADS);
  glColor3f(0.05f, 0.05f, 0.15f);
  glVertex3f(-1.0f, -1.0f, 1.0f);
  glVertex3f(1.0f, -1.0f, 1.0f);
  glColor3f(0.25f, 0.35f, 0.6f);
  glVertex3f(1.0f, 1.0f, 1.0f);
  glVertex3f(-1.0f, 1.0f, 1.0f);
  glEnd();
  glDepthFunc(GL_LESS);
}

// A torus of quad strips around the z axis, normals from its tube centre.
void drawTorus(float major, float minor, int rings, int sides) {
  for (int i = 0; i < rings; ++i) {
    glBegin(GL_QUAD_STRIP);
    for (int j = 0; j <= sides; ++j) {
      for (int k = 1; k >= 0; --k) {
        const float u = (static_cast<float>(i + k) / rings) * 2.0f * kPi;
        const float v = (static_cast<float>(j) / sides) * 2.0f * kPi;
        const float cu = std::cos(u), su = std::sin(u), cv = std::cos(v), sv = std::sin(v);
        glNormal3f(cv * cu, cv * su, sv);
        glVertex3f((major + minor * cv) * cu, (major + minor * cv) * su, minor * sv);
      }
    }
    glEnd();
  }
}

void drawScene(float angle) {
  drawBackground();
  glMatrixMode(GL_PROJECTION);
  loadIdentity();
  glFrustum(-0.8, 0.8, -0.6, 0.6, 1.5, 20.0);
  glMatrixMode(GL_MODELVIEW);
  loadIdentity();
  const GLfloat lightPosition[4] = {4.0f, 5.0f, 6.0f, 0.0f};
  glLightfv(GL_LIGHT0, GL_POSITION, lightPosition);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glEnable(GL_NORMALIZE);
  glShadeModel(GL_SMOOTH);
  // Shifted right so that part of the torus lies outside the view.
  glTranslatef(1.1f, -0.2f, -6.0f);
  glRotatef(angle, 1.0f, 0.3f, 0.0f);
  const GLfloat gold[4] = {0.85f, 0.6f, 0.15f, 1.0f};
  const GLfloat white[4] = {0.9f, 0.9f, 0.9f, 1.0f};
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, gold);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, white);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 40.0f);
  drawTorus(1.6f, 0.6f, 36, 24);
  // A second, red torus through the first, reaching towards the camera.
  glRotatef(90.0f, 1.0f, 0.0f, 0.0f);
  glTranslatef(1.6f, 0.0f, 0.0f);
  const GLfloat red[4] = {0.8f, 0.15f, 0.1f, 1.0f};
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, red);
  drawTorus(1.6f, 0.45f, 36, 20);
  glFinish();
}

bool renderLayout(const Layout& layout) {
  tools::MemoryTarget target;
  bool ok = tools::openTarget(layout, kWidth, kHeight, &target);
  const PIXELFORMATDESCRIPTOR& chosen = target.chosen;
  const int format = target.format;
  void* bits = target.bits;
  const int channelBits = chosen.cRedBits + chosen.cGreenBits + chosen.cBlueBits;
  if (!ok) {
    std::fprintf(stderr, "demo: no context for the %s layout (error 0x%lx)\n", layout.name, GetLastError());
  } else if (channelBits > layout.bits) {
    // The pixel format offered for this depth does not fit its pixels: the
    // display's mode does not suit this layout.
    std::fprintf(stderr, "demo: pixel format %d describes %d-%d-%d channels in %d-bit %s pixels\n", format,
                 chosen.cRedBits, chosen.cGreenBits, chosen.cBlueBits, layout.bits, layout.name);
    ok = false;
  } else {
    glViewport(0, 0, kWidth, kHeight);
    glEnable(GL_DEPTH_TEST);
    const auto start = std::chrono::steady_clock::now();
    drawScene(30.0f);
    const auto end = std::chrono::steady_clock::now();
    const double ms = std::chrono::duration<double, std::milli>(end - start).count();
    // The pixel format's channels say where each colour lies in a pixel.
    const DWORD masks[3] = {((1u << chosen.cRedBits) - 1) << chosen.cRedShift,
                            ((1u << chosen.cGreenBits) - 1) << chosen.cGreenShift,
                            ((1u << chosen.cBlueBits) - 1) << chosen.cBlueShift};
    const DWORD sectionMasks[3] = {layout.masks[0], layout.masks[1], layout.masks[2]};
    const DWORD* use = layout.compression == BI_BITFIELDS ? sectionMasks : masks;
    const int bytesPerPixel = layout.bits / 8;
    const int pitch = ((layout.bits * kWidth + 31) / 32) * 4;
    char name[64];
    std::snprintf(name, sizeof name, "demo-%s.png", layout.name);
    const GLenum error = glGetError();
    ok = writePng(name, static_cast<unsigned char*>(bits), bytesPerPixel, pitch, use) && error == GL_NO_ERROR;
    std::printf("%-5s pixel format %2d (%2d colour bits, %2d depth bits): frame %.2f ms, error 0x%x, %s %s\n",
                layout.name, format, chosen.cColorBits, chosen.cDepthBits, ms, error, ok ? "wrote" : "FAILED",
                name);
  }
  tools::closeTarget(&target);
  return ok;
}

}  // namespace

int main(int argc, char** argv) { return tools::forEachLayout(argc, argv, renderLayout); }
