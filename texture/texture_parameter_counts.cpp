// How many values each texture parameter, environment and coordinate
// generation pname takes; display-list recording and playback size their
// records by it.
#include "core/list_commands.h"

extern "C" {

GLint __glTexParameterfvSize(GLenum pname) {
  switch (pname) {
    case GL_TEXTURE_MAG_FILTER:
    case GL_TEXTURE_MIN_FILTER:
    case GL_TEXTURE_WRAP_S:
    case GL_TEXTURE_WRAP_T:
    case GL_TEXTURE_PRIORITY: return 1;
    case GL_TEXTURE_BORDER_COLOR: return 4;
    default: return -1;
  }
}
GLint __glTexParameterivSize(GLenum pname) { return __glTexParameterfvSize(pname); }

GLint __glTexEnvfvSize(GLenum pname) {
  switch (pname) {
    case GL_TEXTURE_ENV_MODE: return 1;
    case GL_TEXTURE_ENV_COLOR: return 4;
    default: return -1;
  }
}
GLint __glTexEnvivSize(GLenum pname) { return __glTexEnvfvSize(pname); }

GLint __glTexGendvSize(GLenum pname) {
  switch (pname) {
    case GL_TEXTURE_GEN_MODE: return 1;
    case GL_OBJECT_PLANE:
    case GL_EYE_PLANE: return 4;
    default: return -1;
  }
}
GLint __glTexGenfvSize(GLenum pname) { return __glTexGendvSize(pname); }
GLint __glTexGenivSize(GLenum pname) { return __glTexGendvSize(pname); }
}
