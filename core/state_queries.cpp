// The generic state queries: one collector gathers a pname's values in the
// kind they are held in, one converter turns them into the kind asked for.
// glGetError, glGetString and glGetPointerv sit beside them.
#include <algorithm>
#include <array>
#include <iterator>
#include <cmath>

#include "core/state_commands.h"
#include "core/state_marks.h"
#include "vevuror/float_tests.h"

namespace {

// The longest answer is a 4x4 matrix. The helpers below copy without checking the length, so a
// query with more than 16 values needs this raised first.
constexpr int kMaxValues = 16;

// One answer on its way from collector to converter. kind tells which union member was written,
// and only that member may be read back. All three arrays start at the same address, so a single
// pointer can stand for whichever is in use.
struct Collected {
  int32_t kind;
  int32_t count;
  union {
    float f[kMaxValues];
    int32_t i[kMaxValues];
    uint8_t b[kMaxValues];
  };
};

using Collector = void (*)(const RenderContext* c, Collected* v);

// Pairs a pname with the function that gathers its values. It holds only plain data, which lets
// the whole table be built and sorted at compile time.
struct Query {
  GLenum pname;
  Collector collect;
};

// kind must be one of the float kinds (kGetFloat, kGetColor or kGetScaledColor), since the values
// go into the f member.
void floats(Collected* v, int32_t kind, std::initializer_list<float> values) {
  v->kind = kind;
  v->count = static_cast<int32_t>(values.size());
  std::copy(values.begin(), values.end(), v->f);
}
// For state that already lies in an array, such as a matrix or the current colour; values must
// point to at least count floats.
void floatArray(Collected* v, int32_t kind, const float* values, int32_t count) {
  v->kind = kind;
  v->count = count;
  std::copy(values, values + count, v->f);
}
void ints(Collected* v, std::initializer_list<int32_t> values) {
  v->kind = kGetInteger;
  v->count = static_cast<int32_t>(values.size());
  std::copy(values.begin(), values.end(), v->i);
}
// Stores one byte per value. The converter steps through b by bytes, so flags written into i would
// be misread.
void bools(Collected* v, std::initializer_list<uint8_t> values) {
  v->kind = kGetBoolean;
  v->count = static_cast<int32_t>(values.size());
  std::copy(values.begin(), values.end(), v->b);
}
void intArray(Collected* v, const int32_t* values, int32_t count) {
  v->kind = kGetInteger;
  v->count = count;
  std::copy(values, values + count, v->i);
}
// Enum values are reported as integers. The short name keeps the table rows readable, and the cast
// avoids a narrowing error inside the braced lists.
int32_t e(GLenum value) { return static_cast<int32_t>(value); }
// Entries in use, the bottom one included.
int32_t stackDepth(const MatrixStackEntry* base, const MatrixStackEntry* top) {
  // top points at the entry in use, not past it, so top equal to base gives 1 and top three
  // entries above base gives 4.
  return static_cast<int32_t>(top - base) + 1;
}

// The collector body is taken as variadic arguments because braces do not shield commas from the
// preprocessor: {a, b} would otherwise split into two arguments. The lambda captures nothing, so
// it converts to the plain function pointer that Query holds. The cast of c to void quiets the
// unused warning in rows that read no context, such as GL_STEREO.
#define Q(pname, ...) Query{pname, [](const RenderContext* c, Collected* v) { (void)c; __VA_ARGS__; }}

// The front buffer's reciprocal channel scales, which bring scaled colours
// back to the unit range.
void reciprocals(const RenderContext* c, float out[4]) {
  // The scales always come from the front buffer, whichever buffer is selected for drawing.
  const ColorBuffer& f = c->frontBuffer;
  out[0] = f.oneOverRed;
  out[1] = f.oneOverGreen;
  out[2] = f.oneOverBlue;
  out[3] = f.oneOverAlpha;
}

// Brings a colour back to the unit range while it is being collected, so it leaves as kGetColor
// and is not scaled again later. With a red scale of 255, a stored 51 becomes 51 * (1/255), about
// 0.2. GL_FOG_COLOR takes the other route: it is collected as it is stored and marked
// kGetScaledColor.
void unscaled(const RenderContext* c, const float* scaled, Collected* v) {
  float r[4];
  reciprocals(c, r);
  floats(v, kGetColor, {scaled[0] * r[0], scaled[1] * r[1], scaled[2] * r[2], scaled[3] * r[3]});
}

// One row per pname, in any order, since the lookup uses the sorted copy below. Do not add a pname
// that __glIsCapability accepts: __glGetValues answers those first and would never reach the row.
// The kind chosen decides how glGetIntegerv reads the value: kGetFloat rounds, while kGetColor
// spreads over the integer range. Matrix stack depths count the bottom entry, so they start at 1,
// but the attribute and name stack depths are plain pointer differences and read 0 when top equals
// base. Double state is narrowed to float here.
constexpr Query kQueries[] = {
    // The current values the next vertex takes.
    Q(GL_CURRENT_COLOR, floatArray(v, kGetColor, c->current.currentColor, 4)),
    Q(GL_CURRENT_INDEX, floats(v, kGetFloat, {c->current.currentIndex})),
    Q(GL_CURRENT_NORMAL, floatArray(v, kGetColor, c->current.currentNormal, 3)),
    Q(GL_CURRENT_TEXTURE_COORDS, floatArray(v, kGetFloat, c->current.currentTexCoord, 4)),
    Q(GL_EDGE_FLAG, bools(v, {c->current.currentEdgeFlag})),
    // Raster and fragment state.
    Q(GL_POINT_SIZE, floats(v, kGetFloat, {c->point.requestedSize})),
    Q(GL_POINT_SIZE_RANGE, floats(v, kGetFloat, {c->limits.pointSizeMin, c->limits.pointSizeMax})),
    Q(GL_POINT_SIZE_GRANULARITY, floats(v, kGetFloat, {c->limits.pointSizeGranularity})),
    Q(GL_LINE_WIDTH, floats(v, kGetFloat, {c->line.requestedWidth})),
    Q(GL_LINE_WIDTH_RANGE, floats(v, kGetFloat, {c->limits.lineWidthMin, c->limits.lineWidthMax})),
    Q(GL_LINE_WIDTH_GRANULARITY, floats(v, kGetFloat, {c->limits.lineWidthGranularity})),
    Q(GL_LINE_STIPPLE_PATTERN, ints(v, {static_cast<int32_t>(c->line.stipple)})),
    Q(GL_LINE_STIPPLE_REPEAT, ints(v, {c->line.stippleRepeat})),
    Q(GL_POLYGON_MODE, ints(v, {e(c->polygon.frontMode), e(c->polygon.backMode)})),
    Q(GL_CULL_FACE_MODE, ints(v, {e(c->polygon.cullFace)})),
    Q(GL_FRONT_FACE, ints(v, {e(c->polygon.frontFace)})),
    Q(GL_SHADE_MODEL, ints(v, {e(c->lighting.shadeModel)})),
    Q(GL_COLOR_MATERIAL_FACE, ints(v, {e(c->lighting.colorMaterialFace)})),
    Q(GL_COLOR_MATERIAL_PARAMETER, ints(v, {e(c->lighting.colorMaterialMode)})),
    Q(GL_POLYGON_OFFSET_FACTOR, floats(v, kGetFloat, {c->polygon.offsetFactor})),
    Q(GL_POLYGON_OFFSET_UNITS, floats(v, kGetFloat, {c->polygon.offsetUnits})),
    Q(GL_LIGHT_MODEL_LOCAL_VIEWER, bools(v, {c->lighting.localViewer})),
    Q(GL_LIGHT_MODEL_TWO_SIDE, bools(v, {c->lighting.twoSided})),
    Q(GL_LIGHT_MODEL_AMBIENT, unscaled(c, c->lighting.lightModelAmbient, v)),
    Q(GL_FOG_INDEX, floats(v, kGetFloat, {c->fog.index})),
    Q(GL_FOG_DENSITY, floats(v, kGetFloat, {c->fog.density})),
    Q(GL_FOG_START, floats(v, kGetFloat, {c->fog.start})),
    Q(GL_FOG_END, floats(v, kGetFloat, {c->fog.end})),
    Q(GL_FOG_MODE, ints(v, {e(c->fog.mode)})),
    Q(GL_FOG_COLOR, floatArray(v, kGetScaledColor, c->fog.color, 4)),
    Q(GL_DEPTH_WRITEMASK, bools(v, {c->depth.writeEnable})),
    Q(GL_DEPTH_CLEAR_VALUE, floats(v, kGetColor, {static_cast<float>(c->depth.clearValue)})),
    Q(GL_DEPTH_FUNC, ints(v, {e(c->depth.function)})),
    Q(GL_ACCUM_CLEAR_VALUE, floatArray(v, kGetColor, c->accum.clearColor, 4)),
    Q(GL_COLOR_CLEAR_VALUE, floatArray(v, kGetColor, c->fragmentOps.clearColor, 4)),
    Q(GL_STENCIL_CLEAR_VALUE, ints(v, {c->stencil.clearValue})),
    Q(GL_STENCIL_VALUE_MASK, ints(v, {c->stencil.valueMask})),
    Q(GL_STENCIL_REF, ints(v, {c->stencil.reference})),
    Q(GL_STENCIL_WRITEMASK, ints(v, {c->stencil.writeMask})),
    Q(GL_STENCIL_FUNC, ints(v, {e(c->stencil.function)})),
    Q(GL_STENCIL_FAIL, ints(v, {e(c->stencil.fail)})),
    Q(GL_STENCIL_PASS_DEPTH_FAIL, ints(v, {e(c->stencil.depthFail)})),
    Q(GL_STENCIL_PASS_DEPTH_PASS, ints(v, {e(c->stencil.depthPass)})),
    Q(GL_ALPHA_TEST_FUNC, ints(v, {e(c->fragmentOps.alphaFunc)})),
    Q(GL_ALPHA_TEST_REF, floats(v, kGetFloat, {c->fragmentOps.alphaRef})),
    Q(GL_BLEND_SRC, ints(v, {e(c->fragmentOps.blendSrc)})),
    Q(GL_BLEND_DST, ints(v, {e(c->fragmentOps.blendDst)})),
    Q(GL_LOGIC_OP_MODE, ints(v, {e(c->fragmentOps.logicOp)})),
    Q(GL_INDEX_CLEAR_VALUE, floats(v, kGetFloat, {c->fragmentOps.clearIndex})),
    Q(GL_INDEX_WRITEMASK, ints(v, {static_cast<int32_t>(c->fragmentOps.indexWriteMask)})),
    Q(GL_COLOR_WRITEMASK, bools(v, {c->fragmentOps.colorMask[0], c->fragmentOps.colorMask[1],
                                    c->fragmentOps.colorMask[2], c->fragmentOps.colorMask[3]})),
    Q(GL_DRAW_BUFFER, ints(v, {e(c->fragmentOps.drawBufferRequested)})),
    Q(GL_PERSPECTIVE_CORRECTION_HINT, ints(v, {e(c->hints.perspectiveCorrection)})),
    Q(GL_POINT_SMOOTH_HINT, ints(v, {e(c->hints.pointSmooth)})),
    Q(GL_LINE_SMOOTH_HINT, ints(v, {e(c->hints.lineSmooth)})),
    Q(GL_POLYGON_SMOOTH_HINT, ints(v, {e(c->hints.polygonSmooth)})),
    Q(GL_FOG_HINT, ints(v, {e(c->hints.fog)})),
    Q(GL_INDEX_TEST_FUNC_QRV, ints(v, {e(c->fragmentOps.indexFunc)})),
    Q(GL_INDEX_TEST_REF_QRV, floats(v, kGetFloat, {c->fragmentOps.indexRef})),
    Q(GL_INDEX_MATERIAL_PARAMETER_QRV, ints(v, {e(c->lighting.indexMaterialMode)})),
    Q(GL_INDEX_MATERIAL_FACE_QRV, ints(v, {e(c->lighting.indexMaterialFace)})),
    Q(GL_CULL_VERTEX_EYE_POSITION_QRV, floatArray(v, kGetFloat, c->cullVertex.eyePosition, 4)),
    Q(GL_CULL_VERTEX_OBJECT_POSITION_QRV, floatArray(v, kGetFloat, c->cullVertex.objectPosition, 4)),
    // Viewport, stacks, lists, render mode, names.
    Q(GL_VIEWPORT, intArray(v, c->viewportState.viewport, 4)),
    Q(GL_SCISSOR_BOX, intArray(v, c->scissor.scissorBox, 4)),
    Q(GL_DEPTH_RANGE, floats(v, kGetColor, {static_cast<float>(c->viewportState.depthRange[0]),
                                            static_cast<float>(c->viewportState.depthRange[1])})),
    Q(GL_MATRIX_MODE, ints(v, {e(c->transformMode.matrixMode)})),
    Q(GL_MODELVIEW_STACK_DEPTH, ints(v, {stackDepth(c->matrixStacks.modelViewStack, c->matrixStacks.modelViewTop)})),
    Q(GL_PROJECTION_STACK_DEPTH,
      ints(v, {stackDepth(c->matrixStacks.projectionStack, c->matrixStacks.projectionTop)})),
    Q(GL_TEXTURE_STACK_DEPTH, ints(v, {stackDepth(c->matrixStacks.textureStack, c->matrixStacks.textureTop)})),
    Q(GL_MODELVIEW_MATRIX, floatArray(v, kGetFloat, c->matrixStacks.modelViewTop->matrix.m, 16)),
    Q(GL_PROJECTION_MATRIX, floatArray(v, kGetFloat, c->matrixStacks.projectionTop->matrix.m, 16)),
    Q(GL_TEXTURE_MATRIX, floatArray(v, kGetFloat, c->matrixStacks.textureTop->matrix.m, 16)),
    Q(GL_ATTRIB_STACK_DEPTH, ints(v, {static_cast<int32_t>(c->attribStackTop - c->attribStackBase)})),
    Q(GL_CLIENT_ATTRIB_STACK_DEPTH,
      ints(v, {static_cast<int32_t>(c->clientAttribStackTop - c->clientAttribStackBase)})),
    Q(GL_LIST_BASE, ints(v, {static_cast<int32_t>(c->lists.listBase)})),
    // No mode while no list is open.
    Q(GL_LIST_MODE, ints(v, {c->lists.openList != 0 ? e(c->lists.listMode) : 0})),
    Q(GL_LIST_INDEX, ints(v, {static_cast<int32_t>(c->lists.openList)})),
    Q(GL_MAX_LIST_NESTING, ints(v, {kMaxListNesting})),
    Q(GL_RENDER_MODE, ints(v, {e(c->renderMode)})),
    Q(GL_NAME_STACK_DEPTH, ints(v, {static_cast<int32_t>(c->nameStackTop - c->nameStackBase)})),
    // Pixel store, transfer, zoom and maps.
    Q(GL_READ_BUFFER, ints(v, {e(c->pixel.readBufferGiven)})),
    Q(GL_UNPACK_SWAP_BYTES, bools(v, {c->pixel.unpack.swapBytes})),
    Q(GL_UNPACK_LSB_FIRST, bools(v, {c->pixel.unpack.lsbFirst})),
    Q(GL_PACK_SWAP_BYTES, bools(v, {c->pixel.pack.swapBytes})),
    Q(GL_PACK_LSB_FIRST, bools(v, {c->pixel.pack.lsbFirst})),
    Q(GL_UNPACK_ROW_LENGTH, ints(v, {c->pixel.unpack.rowLength})),
    Q(GL_UNPACK_SKIP_ROWS, ints(v, {c->pixel.unpack.skipRows})),
    Q(GL_UNPACK_SKIP_PIXELS, ints(v, {c->pixel.unpack.skipPixels})),
    Q(GL_UNPACK_ALIGNMENT, ints(v, {c->pixel.unpack.alignment})),
    Q(GL_PACK_ROW_LENGTH, ints(v, {c->pixel.pack.rowLength})),
    Q(GL_PACK_SKIP_ROWS, ints(v, {c->pixel.pack.skipRows})),
    Q(GL_PACK_SKIP_PIXELS, ints(v, {c->pixel.pack.skipPixels})),
    Q(GL_PACK_ALIGNMENT, ints(v, {c->pixel.pack.alignment})),
    Q(GL_MAP_COLOR, bools(v, {c->pixel.mapColor})),
    Q(GL_MAP_STENCIL, bools(v, {c->pixel.mapStencil})),
    Q(GL_INDEX_SHIFT, ints(v, {c->pixel.indexShift})),
    Q(GL_INDEX_OFFSET, ints(v, {c->pixel.indexOffset})),
    Q(GL_RED_SCALE, floats(v, kGetFloat, {c->pixel.redScale})),
    Q(GL_RED_BIAS, floats(v, kGetFloat, {c->pixel.redBias})),
    Q(GL_GREEN_SCALE, floats(v, kGetFloat, {c->pixel.greenScale})),
    Q(GL_GREEN_BIAS, floats(v, kGetFloat, {c->pixel.greenBias})),
    Q(GL_BLUE_SCALE, floats(v, kGetFloat, {c->pixel.blueScale})),
    Q(GL_BLUE_BIAS, floats(v, kGetFloat, {c->pixel.blueBias})),
    Q(GL_ALPHA_SCALE, floats(v, kGetFloat, {c->pixel.alphaScale})),
    Q(GL_ALPHA_BIAS, floats(v, kGetFloat, {c->pixel.alphaBias})),
    Q(GL_DEPTH_SCALE, floats(v, kGetFloat, {c->pixel.depthScale})),
    Q(GL_DEPTH_BIAS, floats(v, kGetFloat, {c->pixel.depthBias})),
    Q(GL_ZOOM_X, floats(v, kGetFloat, {c->pixel.zoomX})),
    Q(GL_ZOOM_Y, floats(v, kGetFloat, {c->pixel.zoomY})),
    Q(GL_PIXEL_MAP_I_TO_I_SIZE, ints(v, {c->pixel.maps[0].size})),
    Q(GL_PIXEL_MAP_S_TO_S_SIZE, ints(v, {c->pixel.maps[1].size})),
    Q(GL_PIXEL_MAP_I_TO_R_SIZE, ints(v, {c->pixel.maps[2].size})),
    Q(GL_PIXEL_MAP_I_TO_G_SIZE, ints(v, {c->pixel.maps[3].size})),
    Q(GL_PIXEL_MAP_I_TO_B_SIZE, ints(v, {c->pixel.maps[4].size})),
    Q(GL_PIXEL_MAP_I_TO_A_SIZE, ints(v, {c->pixel.maps[5].size})),
    Q(GL_PIXEL_MAP_R_TO_R_SIZE, ints(v, {c->pixel.maps[6].size})),
    Q(GL_PIXEL_MAP_G_TO_G_SIZE, ints(v, {c->pixel.maps[7].size})),
    Q(GL_PIXEL_MAP_B_TO_B_SIZE, ints(v, {c->pixel.maps[8].size})),
    Q(GL_PIXEL_MAP_A_TO_A_SIZE, ints(v, {c->pixel.maps[9].size})),
    // The framebuffer description and the limits.
    Q(GL_INDEX_MODE, bools(v, {c->modes.colorIndexMode})),
    Q(GL_RGBA_MODE, bools(v, {c->modes.rgbaMode})),
    Q(GL_DOUBLEBUFFER, bools(v, {c->modes.doubleBuffered})),
    Q(GL_STEREO, bools(v, {GL_FALSE})),
    Q(GL_AUX_BUFFERS, ints(v, {c->modes.auxBuffers})),
    Q(GL_INDEX_BITS, ints(v, {c->modes.colorBits})),
    Q(GL_RED_BITS, ints(v, {c->modes.redBits})),
    Q(GL_GREEN_BITS, ints(v, {c->modes.greenBits})),
    Q(GL_BLUE_BITS, ints(v, {c->modes.blueBits})),
    Q(GL_ALPHA_BITS, ints(v, {c->modes.alphaBits})),
    Q(GL_DEPTH_BITS, ints(v, {c->modes.depthBits})),
    Q(GL_STENCIL_BITS, ints(v, {c->modes.stencilBits})),
    Q(GL_ACCUM_RED_BITS, ints(v, {c->modes.accumRedBits})),
    Q(GL_ACCUM_GREEN_BITS, ints(v, {c->modes.accumGreenBits})),
    Q(GL_ACCUM_BLUE_BITS, ints(v, {c->modes.accumBlueBits})),
    Q(GL_ACCUM_ALPHA_BITS, ints(v, {c->modes.accumAlphaBits})),
    Q(GL_SUBPIXEL_BITS, ints(v, {c->limits.subpixelBits})),
    Q(GL_MAX_LIGHTS, ints(v, {c->limits.lights})),
    Q(GL_MAX_CLIP_PLANES, ints(v, {c->limits.clipPlanes})),
    Q(GL_MAX_PIXEL_MAP_TABLE, ints(v, {c->limits.maxPixelMapTable})),
    Q(GL_MAX_ATTRIB_STACK_DEPTH, ints(v, {c->limits.attribStackDepth})),
    Q(GL_MAX_CLIENT_ATTRIB_STACK_DEPTH, ints(v, {c->limits.clientAttribStackDepth})),
    Q(GL_MAX_MODELVIEW_STACK_DEPTH, ints(v, {c->limits.modelViewStackDepth})),
    Q(GL_MAX_PROJECTION_STACK_DEPTH, ints(v, {c->limits.projectionStackDepth})),
    Q(GL_MAX_TEXTURE_STACK_DEPTH, ints(v, {c->limits.textureStackDepth})),
    Q(GL_MAX_TEXTURE_SIZE, ints(v, {c->limits.maxTextureSize})),
    Q(GL_MAX_NAME_STACK_DEPTH, ints(v, {c->limits.nameStackDepth})),
    Q(GL_MAX_EVAL_ORDER, ints(v, {c->limits.maxEvalOrder})),
    Q(GL_MAX_VIEWPORT_DIMS, ints(v, {c->limits.maxViewportWidth, c->limits.maxViewportHeight})),
};
#undef Q

// Sorts a copy of the table at compile time, so the binary search in findCollector costs no setup
// at run time and rows can stay grouped by subject above.
constexpr auto kSortedQueries = [] {
  std::array<Query, std::size(kQueries)> sorted{};
  std::copy(std::begin(kQueries), std::end(kQueries), sorted.begin());
  std::sort(sorted.begin(), sorted.end(), [](const Query& a, const Query& b) { return a.pname < b.pname; });
  return sorted;
}();

// Sorting puts equal pnames next to each other, so comparing each entry with the one before it
// finds every duplicate.
constexpr bool uniquePnames() {
  for (size_t i = 1; i < kSortedQueries.size(); ++i) {
    if (kSortedQueries[i - 1].pname == kSortedQueries[i].pname) return false;
  }
  return true;
}
// Without this, a duplicated row would compile and findCollector would return just one of the two,
// with nothing to show that the other is dead.
static_assert(uniquePnames(), "a pname is answered twice");

// Returns null for a pname that has no row, which __glGetValues turns into GL_INVALID_ENUM.
Collector findCollector(GLenum pname) {
  const auto* end = kSortedQueries.data() + kSortedQueries.size();
  // Finds the first entry whose pname is not less than the one asked for. This relies on
  // kSortedQueries being in ascending order.
  const auto* it = std::lower_bound(kSortedQueries.data(), end, pname,
                                    [](const Query& q, GLenum p) { return q.pname < p; });
  // The search also stops at the next larger pname, or at the end when all are smaller, so a hit
  // must be checked for equality, and for the end before it is read.
  return it != end && it->pname == pname ? it->collect : nullptr;
}

// Floats read as integers round half away from zero; the sum is narrowed to
// float before truncation, so 0.49999997 reads as 1.
int32_t roundedInteger(float v) {
  // The half is added away from zero and the truncation then cuts back: 2.5 becomes 3.0 and reads
  // 3, -2.5 becomes -3.0 and reads -3, and -0.4 becomes -0.9 and reads 0.
  const float sum = __glFloatNegative(v) ? v - 0.5f : v + 0.5f;
  // A sum outside the integer range, such as 3e9, or a NaN comes back as INT_MIN.
  return __glTruncateToInt(sum);
}

// Values of the colour range cover the whole integer range.
int32_t colorInteger(const RenderContext* ctx, long double v) {
  // The product is formed in long double and narrowed to double only once, just before the floor,
  // so no float rounding creeps in at the top of the range.
  const long double product = v * static_cast<long double>(ctx->colorConstants[4]) * ctx->half;
  // Floor rounds downward on both sides of zero: a product of -0.5 gives -1, where truncation
  // alone would give 0. After the floor the value is whole, so the truncation only converts the
  // type and catches values out of range.
  return __glTruncateToInt(std::floor(static_cast<double>(product)));
}

// Serves the float, double and integer requests. integers is true only for T = GLint and switches
// the float kinds from a plain cast to rounding or colour mapping. source must hold values in the
// form that kind names.
template <typename T>
void convertNumbers(const RenderContext* ctx, int32_t kind, const void* source, T* out, int32_t count,
                    bool integers) {
  // Three views of the same storage; the switch below reads only through the one that matches
  // kind.
  const auto* f = static_cast<const float*>(source);
  const auto* i = static_cast<const int32_t*>(source);
  const auto* b = static_cast<const uint8_t*>(source);
  float r[4];
  reciprocals(ctx, r);
  // A scaled colour has exactly four channels, and r has just four entries to match them. Whatever
  // count the caller gives, four values are read from source and four are written to out.
  if (kind == kGetScaledColor) count = 4;
  for (int32_t n = 0; n < count; ++n) {
    // There is no default case: __glConvertGetValues has already turned away kinds outside the
    // enum.
    switch (kind) {
      case kGetFloat:
        // A line width of 1.5 is written as 1.5 for a float request and as 2 for an integer one.
        out[n] = integers ? static_cast<T>(roundedInteger(f[n])) : static_cast<T>(f[n]);
        break;
      case kGetInteger:
        // Integers beyond 2^24 may lose their low bits when read as float: 16777217 becomes
        // 16777216. A double holds each int32_t exactly.
        out[n] = static_cast<T>(i[n]);
        break;
      case kGetBoolean:
        // The stored byte is passed on as a number, so GL_TRUE reads as 1 or 1.0.
        out[n] = static_cast<T>(b[n]);
        break;
      case kGetColor:
        out[n] = integers ? static_cast<T>(colorInteger(ctx, f[n])) : static_cast<T>(f[n]);
        break;
      case kGetScaledColor:
        // The channel scale has to come off before the colour mapping, which expects a unit-range
        // value. The integer path multiplies in long double to keep precision up to the final
        // floor.
        out[n] = integers ? static_cast<T>(colorInteger(ctx, static_cast<long double>(f[n]) * r[n]))
                          : static_cast<T>(f[n] * r[n]);
        break;
    }
  }
}

// Any nonzero value reads as GL_TRUE, with no rounding first: a float of 0.25 gives GL_TRUE here
// although glGetIntegerv would report it as 0.
void convertBooleans(int32_t kind, const void* source, GLboolean* out, int32_t count) {
  const auto* f = static_cast<const float*>(source);
  const auto* i = static_cast<const int32_t*>(source);
  const auto* b = static_cast<const uint8_t*>(source);
  for (int32_t n = 0; n < count; ++n) {
    switch (kind) {
      case kGetFloat:
      case kGetColor:
      case kGetScaledColor:
        // Scaled colours are tested as stored, without the reciprocals, because a finite nonzero
        // scale does not change whether a channel is zero.
        out[n] = __glFloatIsZero(f[n]) ? GL_FALSE : GL_TRUE;
        break;
      case kGetInteger:
        out[n] = i[n] != 0 ? GL_TRUE : GL_FALSE;
        break;
      case kGetBoolean:
        // Flags are reduced to exactly GL_TRUE or GL_FALSE, while the numeric requests pass the
        // stored byte through.
        out[n] = b[n] != 0 ? GL_TRUE : GL_FALSE;
        break;
    }
  }
}

}  // namespace

extern "C" {

// Picks the output type from requested and leaves the arithmetic to the two helpers above.
// destination must point to an array of the matching GL type, since the void pointer is cast
// without a check.
void __glConvertGetValues(RenderContext* ctx, int32_t sourceKind, const void* source, int32_t requested,
                          void* destination, int32_t count) {
  // An unknown source kind returns with destination untouched and raises no error. An unknown
  // requested value ends the same way by falling out of the switch.
  if (sourceKind < kGetFloat || sourceKind > kGetScaledColor) return;
  switch (requested) {
    case kRequestFloat:
      return convertNumbers(ctx, sourceKind, source, static_cast<GLfloat*>(destination), count, false);
    case kRequestDouble:
      return convertNumbers(ctx, sourceKind, source, static_cast<GLdouble*>(destination), count, false);
    case kRequestInteger:
      // The only call that passes true, turning on rounding and colour mapping for the float
      // kinds.
      return convertNumbers(ctx, sourceKind, source, static_cast<GLint*>(destination), count, true);
    case kRequestBoolean:
      return convertBooleans(sourceKind, source, static_cast<GLboolean*>(destination), count);
  }
}

// Common path of the four typed queries: refuse inside glBegin, gather the values in their own
// kind, then convert them into params. On either error params is left as it was.
void __glGetValues(GLenum pname, void* params, int32_t requested) {
  RenderContext* ctx = __glCurrentContext;
  // Comes before the lookup, so even an unknown pname raises GL_INVALID_OPERATION between glBegin
  // and glEnd, not GL_INVALID_ENUM.
  if (__glRefusedInsideBegin()) return;
  Collected values{};
  // Capabilities go first because each of them is also a valid pname. Asking __glImmIsEnabled
  // keeps glGet and glIsEnabled in agreement without a second list of flags.
  if (__glIsCapability(pname)) {
    values.kind = kGetBoolean;
    values.count = 1;
    values.b[0] = __glImmIsEnabled(pname);
  } else if (Collector collect = findCollector(pname)) {
    collect(ctx, &values);
  } else {
    // Returns before the conversion, so the zeroed values are not copied out for an unknown pname.
    return __glSetError(GL_INVALID_ENUM);
  }
  // values.f only supplies the address of the union. For integers and booleans the converter casts
  // it back to the right type according to values.kind.
  __glConvertGetValues(ctx, values.kind, values.f, requested, params, values.count);
}

void APIENTRY __glImmGetBooleanv(GLenum pname, GLboolean* params) { __glGetValues(pname, params, kRequestBoolean); }
void APIENTRY __glImmGetIntegerv(GLenum pname, GLint* params) { __glGetValues(pname, params, kRequestInteger); }
void APIENTRY __glImmGetFloatv(GLenum pname, GLfloat* params) { __glGetValues(pname, params, kRequestFloat); }
void APIENTRY __glImmGetDoublev(GLenum pname, GLdouble* params) { __glGetValues(pname, params, kRequestDouble); }

// Fetches and clears the context's single error slot. Between glBegin and glEnd it returns
// GL_NO_ERROR while raising GL_INVALID_OPERATION itself, so that result does not mean nothing went
// wrong.
GLenum APIENTRY __glImmGetError() {
  if (__glRefusedInsideBegin()) return GL_NO_ERROR;
  RenderContext* ctx = __glCurrentContext;
  const GLenum error = ctx->error;
  // Has to follow the copy into error, or the caller would always be told GL_NO_ERROR.
  ctx->error = GL_NO_ERROR;
  return error;
}

// Returns the context's own string without copying it, so the caller must not modify or free it.
// Null means the call was refused or the name is unknown, with an error raised in both cases.
const GLubyte* APIENTRY __glImmGetString(GLenum name) {
  if (__glRefusedInsideBegin()) return nullptr;
  const RenderContext* ctx = __glCurrentContext;
  const char* s;
  switch (name) {
    case GL_VENDOR:
      s = ctx->vendor;
      break;
    case GL_RENDERER:
      s = ctx->renderer;
      break;
    case GL_VERSION:
      s = ctx->version;
      break;
    case GL_EXTENSIONS:
      s = ctx->extensions;
      break;
    default:
      // Leaving here also keeps s from being read uninitialised below.
      __glSetError(GL_INVALID_ENUM);
      return nullptr;
  }
  // GL declares these strings as unsigned bytes; the cast changes only the pointer type, not the
  // characters.
  return reinterpret_cast<const GLubyte*>(s);
}

void APIENTRY __glImmGetPointerv(GLenum, void**) {
  if (__glRefusedInsideBegin()) return;
  // The feedback, selection and client-array pointers are answered by the
  // modules that hold them once they exist; nothing else is a pointer.
  __glSetError(GL_INVALID_ENUM);
}
}
