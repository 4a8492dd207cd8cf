// The pixel-state answers of the generic state queries.
#include "pixel/pixel_commands.h"
#include "pixel/pixel_internal.h"

namespace {

// Answers a state query by writing one value and its kind and returning how many values were
// written. __glGetPixelValues picks the field, and the three small helpers store it as an integer,
// float or boolean. The caller must read kind before value, since the width differs: four bytes
// for integers and floats, one for booleans.
int32_t answerInt(int32_t* kind, void* value, int32_t v) {
  *kind = kPixelValueInteger;
  // Copied bytewise, so value need not be aligned for its type.
  pixel::store(value, v);
  return 1;
}
int32_t answerFloat(int32_t* kind, void* value, float v) {
  *kind = kPixelValueFloat;
  pixel::store(value, v);
  return 1;
}
// Only the first byte of value is written; the rest keeps what it held.
int32_t answerBool(int32_t* kind, void* value, uint8_t v) {
  *kind = kPixelValueBoolean;
  *static_cast<uint8_t*>(value) = v;
  return 1;
}

}  // namespace

// Returns 0 for a name that is not pixel state and leaves kind and value untouched, so the caller
// can tell that nothing was answered.
extern "C" int32_t __glGetPixelValues(const RenderContext* ctx, GLenum pname, int32_t* kind, void* value) {
  const PixelState& p = ctx->pixel;
  // The size names are consecutive and in the order of the maps array, so the difference is the
  // index: GL_PIXEL_MAP_I_TO_I_SIZE reads maps[0].
  if (pname >= GL_PIXEL_MAP_I_TO_I_SIZE && pname <= GL_PIXEL_MAP_A_TO_A_SIZE) {
    return answerInt(kind, value, p.maps[pname - GL_PIXEL_MAP_I_TO_I_SIZE].size);
  }
  switch (pname) {
    // Gives the name the caller passed, not the buffer it resolved to: after GL_LEFT is set, the
    // answer is GL_LEFT although reads use GL_FRONT.
    case GL_READ_BUFFER: return answerInt(kind, value, static_cast<int32_t>(p.readBufferGiven));
    case GL_UNPACK_SWAP_BYTES: return answerBool(kind, value, p.unpack.swapBytes);
    case GL_UNPACK_LSB_FIRST: return answerBool(kind, value, p.unpack.lsbFirst);
    case GL_PACK_SWAP_BYTES: return answerBool(kind, value, p.pack.swapBytes);
    case GL_PACK_LSB_FIRST: return answerBool(kind, value, p.pack.lsbFirst);
    case GL_UNPACK_ROW_LENGTH: return answerInt(kind, value, p.unpack.rowLength);
    case GL_UNPACK_SKIP_ROWS: return answerInt(kind, value, p.unpack.skipRows);
    case GL_UNPACK_SKIP_PIXELS: return answerInt(kind, value, p.unpack.skipPixels);
    case GL_UNPACK_ALIGNMENT: return answerInt(kind, value, p.unpack.alignment);
    case GL_PACK_ROW_LENGTH: return answerInt(kind, value, p.pack.rowLength);
    case GL_PACK_SKIP_ROWS: return answerInt(kind, value, p.pack.skipRows);
    case GL_PACK_SKIP_PIXELS: return answerInt(kind, value, p.pack.skipPixels);
    case GL_PACK_ALIGNMENT: return answerInt(kind, value, p.pack.alignment);
    case GL_MAP_COLOR: return answerBool(kind, value, p.mapColor);
    case GL_MAP_STENCIL: return answerBool(kind, value, p.mapStencil);
    case GL_INDEX_SHIFT: return answerInt(kind, value, p.indexShift);
    case GL_INDEX_OFFSET: return answerInt(kind, value, p.indexOffset);
    case GL_RED_SCALE: return answerFloat(kind, value, p.redScale);
    case GL_RED_BIAS: return answerFloat(kind, value, p.redBias);
    case GL_GREEN_SCALE: return answerFloat(kind, value, p.greenScale);
    case GL_GREEN_BIAS: return answerFloat(kind, value, p.greenBias);
    case GL_BLUE_SCALE: return answerFloat(kind, value, p.blueScale);
    case GL_BLUE_BIAS: return answerFloat(kind, value, p.blueBias);
    case GL_ALPHA_SCALE: return answerFloat(kind, value, p.alphaScale);
    case GL_ALPHA_BIAS: return answerFloat(kind, value, p.alphaBias);
    case GL_DEPTH_SCALE: return answerFloat(kind, value, p.depthScale);
    case GL_DEPTH_BIAS: return answerFloat(kind, value, p.depthBias);
    case GL_ZOOM_X: return answerFloat(kind, value, p.zoomX);
    case GL_ZOOM_Y: return answerFloat(kind, value, p.zoomY);
    default: return 0;
  }
}
