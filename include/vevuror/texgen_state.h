// Texture-coordinate generation state, per coordinate S, T, R, Q.
#pragma once
#include <GL/gl.h>

struct TexGenCoord {
  GLenum mode;
  float eyePlane[4];
  float objectPlane[4];
};

struct TexGenState {
  TexGenCoord coord[4];
};
