// glPixelStore, glPixelZoom, glPixelTransfer and glReadBuffer.
#include "pixel/pixel_commands.h"
#include "pixel/pixel_internal.h"

using namespace pixel;

namespace {

// Checks and stores the pixel store modes, zoom, transfer parameters and read buffer. Each command
// refuses to run inside glBegin, validates its arguments, writes the fields and ends with
// markPixelStateChanged, so that validation runs before the new values are used. Error paths
// return before that mark and before any field is written. The float and integer forms of a
// command share one implementation.
RenderContext* current() { return __glCurrentContext; }

bool isFlagPname(GLenum pname) {
  return pname == GL_UNPACK_SWAP_BYTES || pname == GL_UNPACK_LSB_FIRST || pname == GL_PACK_SWAP_BYTES ||
         pname == GL_PACK_LSB_FIRST;
}
bool isCountPname(GLenum pname) {
  return (pname >= GL_UNPACK_ROW_LENGTH && pname <= GL_UNPACK_ALIGNMENT) ||
         (pname >= GL_PACK_ROW_LENGTH && pname <= GL_PACK_ALIGNMENT);
}

// The float that stands for an integer zoom step count n, n x e.
float roundToEpsilon(float factor, float epsilon) {
  // Counts the steps in double, then rounds. With an epsilon of 0.25, a factor of 1.1 is 4.4 steps
  // and becomes 1.0. A factor under half a step, or NaN, becomes 0, which the clipper treats as
  // nothing to draw.
  const double n = static_cast<double>(factor) / static_cast<double>(epsilon);
  return static_cast<float>(static_cast<double>(roundToInt32(n)) * static_cast<double>(epsilon));
}

}  // namespace

extern "C" {

void APIENTRY __glImmPixelStorei(GLenum pname, GLint param) {
  RenderContext* ctx = current();
  if (insideBegin()) return;
  PixelState& p = ctx->pixel;
  // The pack names lie above all unpack names. An unknown name also picks a side here, but the
  // switch rejects it before anything is stored.
  const bool pack = pname >= GL_PACK_SWAP_BYTES;
  PixelStoreModes& m = pack ? p.pack : p.unpack;
  switch (pname) {
    case GL_UNPACK_SWAP_BYTES:
    case GL_PACK_SWAP_BYTES:
      m.swapBytes = param != 0;
      break;
    case GL_UNPACK_LSB_FIRST:
    case GL_PACK_LSB_FIRST:
      m.lsbFirst = param != 0;
      break;
    case GL_UNPACK_ROW_LENGTH:
    case GL_UNPACK_SKIP_ROWS:
    case GL_UNPACK_SKIP_PIXELS:
    case GL_PACK_ROW_LENGTH:
    case GL_PACK_SKIP_ROWS:
    case GL_PACK_SKIP_PIXELS: {
      if (param < 0) return __glSetError(GL_INVALID_VALUE);
      // The three names are consecutive in the order of fields: GL_PACK_SKIP_PIXELS minus
      // GL_PACK_ROW_LENGTH is 2, which selects skipPixels.
      const GLenum which = pname - (pack ? GL_PACK_ROW_LENGTH : GL_UNPACK_ROW_LENGTH);
      int32_t* const fields[] = {&m.rowLength, &m.skipRows, &m.skipPixels};
      *fields[which] = param;
      break;
    }
    case GL_UNPACK_ALIGNMENT:
    case GL_PACK_ALIGNMENT:
      if (param != 1 && param != 2 && param != 4 && param != 8) return __glSetError(GL_INVALID_VALUE);
      m.alignment = param;
      break;
    default:
      return __glSetError(GL_INVALID_ENUM);
  }
  markPixelStateChanged(ctx);
}

void APIENTRY __glImmPixelStoref(GLenum pname, GLfloat param) {
  GLint value;
  // Flags are tested against zero before any rounding, as 0.25 means true but would round to 0.
  if (isFlagPname(pname)) {
    value = param != 0.0f ? 1 : 0;
  } else if (isCountPname(pname)) {
    value = roundToInt32(param);
  } else {
    // Names that are neither flags nor counts come here only to reach the GL_INVALID_ENUM of the
    // integer form.
    value = truncToInt32(param);
  }
  __glImmPixelStorei(pname, value);
}

void APIENTRY __glImmPixelZoom(GLfloat xfactor, GLfloat yfactor) {
  RenderContext* ctx = current();
  if (insideBegin()) return;
  const float e = ctx->windowEpsilon;
  ctx->pixel.zoomX = roundToEpsilon(xfactor, e);
  ctx->pixel.zoomY = roundToEpsilon(yfactor, e);
  markPixelStateChanged(ctx);
}

void APIENTRY __glImmPixelTransferf(GLenum pname, GLfloat param) {
  RenderContext* ctx = current();
  if (insideBegin()) return;
  PixelState& p = ctx->pixel;
  switch (pname) {
    case GL_MAP_COLOR: p.mapColor = param != 0.0f; break;
    case GL_MAP_STENCIL: p.mapStencil = param != 0.0f; break;
    // Shift and offset are integers, so a float is rounded to nearest: -1.5 becomes -2.
    case GL_INDEX_SHIFT: p.indexShift = roundToInt32(param); break;
    case GL_INDEX_OFFSET: p.indexOffset = roundToInt32(param); break;
    case GL_RED_SCALE: p.redScale = param; break;
    case GL_RED_BIAS: p.redBias = param; break;
    case GL_GREEN_SCALE: p.greenScale = param; break;
    case GL_GREEN_BIAS: p.greenBias = param; break;
    case GL_BLUE_SCALE: p.blueScale = param; break;
    case GL_BLUE_BIAS: p.blueBias = param; break;
    case GL_ALPHA_SCALE: p.alphaScale = param; break;
    case GL_ALPHA_BIAS: p.alphaBias = param; break;
    case GL_DEPTH_SCALE: p.depthScale = param; break;
    case GL_DEPTH_BIAS: p.depthBias = param; break;
    default: return __glSetError(GL_INVALID_ENUM);
  }
  markPixelStateChanged(ctx);
}

void APIENTRY __glImmPixelTransferi(GLenum pname, GLint param) {
  __glImmPixelTransferf(pname, static_cast<GLfloat>(param));
}

// Reduces the many buffer names to the one that is read, and keeps the given name beside it for
// the state query.
void APIENTRY __glImmReadBuffer(GLenum mode) {
  RenderContext* ctx = current();
  if (insideBegin()) return;
  GLenum resolved;
  switch (mode) {
    case GL_FRONT_LEFT:
    case GL_FRONT:
    case GL_LEFT:
      resolved = GL_FRONT;
      break;
    case GL_BACK_LEFT:
    case GL_BACK:
      // Without a back buffer the name is valid but the request is not, hence GL_INVALID_OPERATION
      // and not GL_INVALID_ENUM.
      if (!ctx->modes.doubleBuffered) return __glSetError(GL_INVALID_OPERATION);
      resolved = GL_BACK;
      break;
    case GL_FRONT_RIGHT:
    case GL_BACK_RIGHT:
    case GL_RIGHT:
      return __glSetError(GL_INVALID_OPERATION);
    case GL_AUX0:
    case GL_AUX1:
    case GL_AUX2:
    case GL_AUX3:
      // With 2 auxiliary buffers, GL_AUX1 gives 1 and passes, while GL_AUX2 gives 2 and is
      // refused.
      if (static_cast<int32_t>(mode - GL_AUX0) >= ctx->modes.auxBuffers) return __glSetError(GL_INVALID_OPERATION);
      resolved = mode;
      break;
    default:
      return __glSetError(GL_INVALID_ENUM);
  }
  ctx->pixel.readBuffer = resolved;
  ctx->pixel.readBufferGiven = mode;
  markPixelStateChanged(ctx);
}
}
