// Capabilities switched on and off and tested, the client arrays switched,
// the polygon offset and the cull-vertex position.
#include <type_traits>

#include "core/state_commands.h"
#include "core/state_marks.h"

namespace {

// Resolves a GL capability name to the context word and bit that hold it and to the derived state
// that depends on it, then stores the bit and redoes that state. Switching, testing and
// __glIsCapability share lookUp, so they accept the same names. setCapability writes the bit
// before it runs the effect, so the hooks it calls find the new state in the context. Client
// arrays leave setCapability through the live dispatch table, and setClientState keeps them in two
// parallel masks. The polygon offset and cull-vertex commands store their values directly in the
// context and mark it dirty.
RenderContext* current() { return __glCurrentContext; }

// What a change of one capability has to redo, besides storing its bit.
enum class Effect : uint8_t {
  kGeneral,       // begin mode 2, G 0x1
  kLineOnly,      // begin mode 2, G 0x2
  kPolygonOnly,   // begin mode 2, G 0x4
  kCullFace,      // nothing when unchanged, else begin mode 2, G 0x4
  kLighting,      // begin mode 2, G 0x20, then colour material
  kColorMaterial, // colour material only
  kDepthTest,     // G 0x80 and G 0x1
  kScissorTest,   // G 0x100, clip box and scissor, then G 0x1
  kOffsetPoint,   // G 0x8 and G 0x1
  kOffsetLine,    // G 0x2 and G 0x1
  kOffsetFill,    // G 0x4 and G 0x1
  kLightOnly,     // begin mode 2, G 0x20
};

// Selects the context field that readWord and writeBit work on. A new value needs a case in both
// switches.
enum class Word : uint8_t { kEnables, kTexture, kLights, kClipPlanes, kMap1, kMap2, kClientArray };

struct Capability {
  Word word;
  // A mask within the word, except for kClientArray, where it is an index into kClientArrays:
  // GL_LIGHT3 gives 1 << 3 = 8, but GL_COLOR_ARRAY gives plain 2.
  uint32_t bit;
  Effect effect;
};

struct CapabilityEntry {
  GLenum cap;
  Capability what;
};

// Searched from the top by lookUp for names outside its fixed ranges. Row order has no effect as
// long as each cap appears once.
constexpr CapabilityEntry kCapabilities[] = {
    {GL_ALPHA_TEST, {Word::kEnables, kEnableAlphaTest, Effect::kGeneral}},
    {GL_BLEND, {Word::kEnables, kEnableBlend, Effect::kGeneral}},
    {GL_INDEX_LOGIC_OP, {Word::kEnables, kEnableIndexLogicOp, Effect::kGeneral}},
    {GL_DITHER, {Word::kEnables, kEnableDither, Effect::kGeneral}},
    {GL_DEPTH_TEST, {Word::kEnables, kEnableDepthTest, Effect::kDepthTest}},
    {GL_FOG, {Word::kEnables, kEnableFog, Effect::kGeneral}},
    {GL_LIGHTING, {Word::kEnables, kEnableLighting, Effect::kLighting}},
    {GL_COLOR_MATERIAL, {Word::kEnables, kEnableColorMaterial, Effect::kColorMaterial}},
    {GL_LINE_STIPPLE, {Word::kEnables, kEnableLineStipple, Effect::kLineOnly}},
    {GL_LINE_SMOOTH, {Word::kEnables, kEnableLineSmooth, Effect::kGeneral}},
    {GL_POINT_SMOOTH, {Word::kEnables, kEnablePointSmooth, Effect::kGeneral}},
    {GL_POLYGON_SMOOTH, {Word::kEnables, kEnablePolygonSmooth, Effect::kGeneral}},
    {GL_CULL_FACE, {Word::kEnables, kEnableCullFace, Effect::kCullFace}},
    {GL_POLYGON_STIPPLE, {Word::kEnables, kEnablePolygonStipple, Effect::kPolygonOnly}},
    {GL_SCISSOR_TEST, {Word::kEnables, kEnableScissorTest, Effect::kScissorTest}},
    {GL_STENCIL_TEST, {Word::kEnables, kEnableStencilTest, Effect::kGeneral}},
    {GL_NORMALIZE, {Word::kEnables, kEnableNormalize, Effect::kGeneral}},
    {GL_AUTO_NORMAL, {Word::kEnables, kEnableAutoNormal, Effect::kGeneral}},
    {GL_POLYGON_OFFSET_POINT, {Word::kEnables, kEnablePolygonOffsetPoint, Effect::kOffsetPoint}},
    {GL_POLYGON_OFFSET_LINE, {Word::kEnables, kEnablePolygonOffsetLine, Effect::kOffsetLine}},
    {GL_POLYGON_OFFSET_FILL, {Word::kEnables, kEnablePolygonOffsetFill, Effect::kOffsetFill}},
    {GL_COLOR_LOGIC_OP, {Word::kEnables, kEnableColorLogicOp, Effect::kGeneral}},
    {GL_INDEX_MATERIAL_QRV, {Word::kEnables, kEnableIndexMaterial, Effect::kGeneral}},
    {GL_INDEX_TEST_QRV, {Word::kEnables, kEnableIndexTest, Effect::kGeneral}},
    {GL_CULL_VERTEX_QRV, {Word::kEnables, kEnableCullVertex, Effect::kGeneral}},
    {GL_TEXTURE_1D, {Word::kTexture, kEnableTexture1D, Effect::kGeneral}},
    {GL_TEXTURE_2D, {Word::kTexture, kEnableTexture2D, Effect::kGeneral}},
    {GL_TEXTURE_GEN_S, {Word::kTexture, kEnableTexGenS, Effect::kGeneral}},
    {GL_TEXTURE_GEN_T, {Word::kTexture, kEnableTexGenT, Effect::kGeneral}},
    {GL_TEXTURE_GEN_R, {Word::kTexture, kEnableTexGenR, Effect::kGeneral}},
    {GL_TEXTURE_GEN_Q, {Word::kTexture, kEnableTexGenQ, Effect::kGeneral}},
};

// The client arrays: their group in the array enable mask, their enable bit.
struct ClientArray {
  // The six groups do not overlap and together fill all 32 bits, so clearing one array leaves the
  // others alone.
  uint32_t maskGroup;
  uint32_t bit;
};
// Indexed by the enumerant minus GL_VERTEX_ARRAY, so rows must stay in enumerant order:
// GL_COLOR_ARRAY, 0x8076 - 0x8074 = 2, picks {0xFF000, 0x2}.
constexpr ClientArray kClientArrays[] = {
    {0xFF, 0x20},        // GL_VERTEX_ARRAY
    {0xF00, 0x1},        // GL_NORMAL_ARRAY
    {0xFF000, 0x2},      // GL_COLOR_ARRAY
    {0xF0000000, 0x8},   // GL_INDEX_ARRAY
    {0x7F00000, 0x4},    // GL_TEXTURE_COORD_ARRAY
    {0x8000000, 0x10},   // GL_EDGE_FLAG_ARRAY
};

// The capability a cap names; false for one that is not a capability.
bool lookUp(GLenum cap, Capability* out) {
  // The light, plane and map ranges are fixed by their enumerants.
  if (cap >= GL_LIGHT0 && cap < GL_LIGHT0 + 8) {
    *out = {Word::kLights, 1u << (cap - GL_LIGHT0), Effect::kLightOnly};
    return true;
  }
  if (cap >= GL_CLIP_PLANE0 && cap < GL_CLIP_PLANE0 + 6) {
    *out = {Word::kClipPlanes, 1u << (cap - GL_CLIP_PLANE0), Effect::kGeneral};
    return true;
  }
  // Nine consecutive enumerants, so GL_MAP1_VERTEX_4 lands on bit 8 and the word needs more than a
  // byte.
  if (cap >= GL_MAP1_COLOR_4 && cap <= GL_MAP1_VERTEX_4) {
    *out = {Word::kMap1, 1u << (cap - GL_MAP1_COLOR_4), Effect::kGeneral};
    return true;
  }
  if (cap >= GL_MAP2_COLOR_4 && cap <= GL_MAP2_VERTEX_4) {
    *out = {Word::kMap2, 1u << (cap - GL_MAP2_COLOR_4), Effect::kGeneral};
    return true;
  }
  // Stores the array's index rather than a mask, so callers must branch on kClientArray before
  // they use the bit.
  if (cap >= GL_VERTEX_ARRAY && cap <= GL_EDGE_FLAG_ARRAY) {
    *out = {Word::kClientArray, cap - GL_VERTEX_ARRAY, Effect::kGeneral};
    return true;
  }
  for (const CapabilityEntry& e : kCapabilities) {
    if (e.cap == cap) {
      *out = e.what;
      return true;
    }
  }
  // *out is left unwritten here, so a caller may read it only after a true result.
  return false;
}

uint32_t readWord(const RenderContext* ctx, Word word) {
  const EnableAttribs& e = ctx->enable;
  switch (word) {
    case Word::kEnables:
      return e.enables;
    case Word::kTexture:
      return e.textureEnables;
    case Word::kLights:
      return e.lightEnables;
    case Word::kClipPlanes:
      return e.clipPlaneEnables;
    case Word::kMap1:
      return e.map1Enables;
    case Word::kMap2:
      return e.map2Enables;
    case Word::kClientArray:
      return ctx->arrayEnables.enableMask;
  }
  return 0;
}

// Sets or clears one mask in the chosen word and leaves the dirty marks to the caller.
void writeBit(RenderContext* ctx, Word word, uint32_t bit, bool set) {
  EnableAttribs& e = ctx->enable;
  // Generic because the fields may differ in type: the arithmetic runs on the 32-bit mask and the
  // result is cast back to the field's own type.
  auto apply = [bit, set](auto& w) {
    using W = std::remove_reference_t<decltype(w)>;
    w = static_cast<W>(set ? (w | bit) : (w & ~bit));
  };
  switch (word) {
    case Word::kEnables:
      return apply(e.enables);
    case Word::kTexture:
      return apply(e.textureEnables);
    case Word::kLights:
      return apply(e.lightEnables);
    case Word::kClipPlanes:
      return apply(e.clipPlaneEnables);
    case Word::kMap1:
      return apply(e.map1Enables);
    case Word::kMap2:
      return apply(e.map2Enables);
    // Arrays need a mask group and an enable bit changed together, which setClientState does.
    case Word::kClientArray:
      return;
  }
}

// Picks the colour material procedure again for the present enables. With applyColor it then runs
// the current colour procedure, which has to come after the pick.
void colorMaterialChanged(RenderContext* ctx, bool applyColor) {
  ctx->pick.colorMaterial(ctx);
  if (applyColor) ctx->currentColorProc(ctx);
}

void scissorChanged(RenderContext* ctx) {
  // Set directly in the general dirty word; setCapability calls __glMarkDirty separately once the
  // hooks have run.
  ctx->dirtyGeneral |= dirty::kScissor;
  // Both hooks are optional, so each is tested before the call.
  if (ctx->updateWindowClipBox != nullptr) ctx->updateWindowClipBox(ctx);
  if (ctx->scissorChanged != nullptr) ctx->scissorChanged(ctx);
  __glCheckViewportInWindow(ctx);
}

// Shared body of enable and disable. A refused call or an unknown cap returns before anything is
// stored.
void setCapability(GLenum cap, bool enable) {
  RenderContext* ctx = current();
  if (__glRefusedInsideBegin()) return;
  Capability c;
  if (!lookUp(cap, &c)) return __glSetError(GL_INVALID_ENUM);
  // Must precede the bit test below, since an array's bit field is an index.
  if (c.word == Word::kClientArray) {
    // The client-state commands take the arrays, through the live table.
    if (enable) {
      __glDispatch.glEnableClientState(cap);
    } else {
      __glDispatch.glDisableClientState(cap);
    }
    return;
  }
  const bool was = (readWord(ctx, c.word) & c.bit) != 0;
  if (c.effect == Effect::kCullFace && was == enable) return;
  // Only a repeated enable is skipped; a disable goes through the clip box and scissor work even
  // when the test was already off.
  if (c.effect == Effect::kScissorTest && enable && was) return;
  // Stored before the switch because the effects take only the context and must find the new value
  // there.
  writeBit(ctx, c.word, c.bit, enable);
  switch (c.effect) {
    case Effect::kGeneral:
      return __glMarkDirty(ctx, dirty::kGeneral);
    case Effect::kLineOnly:
      return __glMarkDirty(ctx, dirty::kLine);
    case Effect::kPolygonOnly:
    case Effect::kCullFace:
      return __glMarkDirty(ctx, dirty::kPolygon);
    case Effect::kLighting:
      __glMarkDirty(ctx, dirty::kLighting);
      // Passes true for both directions, so switching lighting off also runs the colour procedure.
      return colorMaterialChanged(ctx, true);
    case Effect::kColorMaterial:
      // The current colour is applied only when colour material is switched on; switching it off
      // just repeats the pick.
      return colorMaterialChanged(ctx, enable);
    case Effect::kDepthTest:
      return __glMarkDirty(ctx, dirty::kDepth | dirty::kGeneral);
    case Effect::kScissorTest:
      scissorChanged(ctx);
      return __glMarkDirty(ctx, dirty::kGeneral);
    case Effect::kOffsetPoint:
      return __glMarkDirty(ctx, dirty::kPoint | dirty::kGeneral);
    case Effect::kOffsetLine:
      return __glMarkDirty(ctx, dirty::kLine | dirty::kGeneral);
    case Effect::kOffsetFill:
      return __glMarkDirty(ctx, dirty::kPolygon | dirty::kGeneral);
    case Effect::kLightOnly:
      return __glMarkDirty(ctx, dirty::kLighting);
  }
}

// Updates both array masks and marks the vertex arrays dirty, even when the array already had the
// requested state.
void setClientState(GLenum array, bool enable) {
  RenderContext* ctx = current();
  if (__glRefusedInsideBegin()) return;
  // This range check also guards the table index below: only the six array enumerants get past it.
  if (array < GL_VERTEX_ARRAY || array > GL_EDGE_FLAG_ARRAY) return __glSetError(GL_INVALID_ENUM);
  const ClientArray& a = kClientArrays[array - GL_VERTEX_ARRAY];
  ArrayEnableState& s = ctx->arrayEnables;
  if (enable) {
    s.enableMask |= a.maskGroup;
    s.enableBits |= a.bit;
  } else {
    s.enableMask &= ~a.maskGroup;
    s.enableBits &= ~a.bit;
  }
  __glMarkDirty(ctx, dirty::kVertexArrays);
}

}  // namespace

extern "C" {

// Answers from the lookup alone: it needs no current context and records no error for an unknown
// name.
bool __glIsCapability(GLenum cap) {
  Capability c;
  return lookUp(cap, &c);
}

void APIENTRY __glImmEnable(GLenum cap) { setCapability(cap, true); }
void APIENTRY __glImmDisable(GLenum cap) { setCapability(cap, false); }

// GL_FALSE can mean disabled, refused or unknown; only the unknown name sets an error in this
// function.
GLboolean APIENTRY __glImmIsEnabled(GLenum cap) {
  RenderContext* ctx = current();
  if (__glRefusedInsideBegin()) return GL_FALSE;
  Capability c;
  if (!lookUp(cap, &c)) {
    __glSetError(GL_INVALID_ENUM);
    return GL_FALSE;
  }
  if (c.word == Word::kClientArray) {
    // Here the bit field indexes the table, and any set bit of the array's group counts as
    // enabled.
    return (ctx->arrayEnables.enableMask & kClientArrays[c.bit].maskGroup) != 0 ? GL_TRUE : GL_FALSE;
  }
  return (readWord(ctx, c.word) & c.bit) != 0 ? GL_TRUE : GL_FALSE;
}

void APIENTRY __glImmEnableClientState(GLenum array) { setClientState(array, true); }
void APIENTRY __glImmDisableClientState(GLenum array) { setClientState(array, false); }

void APIENTRY __glImmPolygonOffset(GLfloat factor, GLfloat units) {
  RenderContext* ctx = current();
  if (__glRefusedInsideBegin()) return;
  ctx->polygon.offsetFactor = factor;
  ctx->polygon.offsetUnits = units;
  __glMarkDirty(ctx, dirty::kPolygon);
}

// Reads four floats from params for the two known names and remembers which of the two positions
// was given last.
void APIENTRY __glImmCullParameterfvQRV(GLenum pname, GLfloat* params) {
  RenderContext* ctx = current();
  if (__glRefusedInsideBegin()) return;
  CullVertexState& c = ctx->cullVertex;
  float* to;
  switch (pname) {
    case GL_CULL_VERTEX_EYE_POSITION_QRV:
      to = c.eyePosition;
      // An eye position cancels an earlier object position, whose stored values stay but are no
      // longer flagged as set.
      c.objectPositionSet = 0;
      break;
    case GL_CULL_VERTEX_OBJECT_POSITION_QRV:
      to = c.objectPosition;
      c.objectPositionSet = 1;
      break;
    default:
      // Other names go to the private hook first, and the enum error is raised only if it returns
      // false. Nothing is copied or marked dirty on this path.
      if (!ctx->validation.cullParameterPrivate(ctx, pname, params)) __glSetError(GL_INVALID_ENUM);
      return;
  }
  for (int i = 0; i < 4; ++i) to[i] = params[i];
  __glMarkDirty(ctx, dirty::kGeneral);
}

void APIENTRY __glImmCullParameterdvQRV(GLenum pname, GLdouble* params) {
  // Checked before params is read, because only these two names are known to carry four values.
  // Names for the private hook are therefore accepted only by the float version.
  if (pname != GL_CULL_VERTEX_EYE_POSITION_QRV && pname != GL_CULL_VERTEX_OBJECT_POSITION_QRV) {
    return __glSetError(GL_INVALID_ENUM);
  }
  GLfloat v[4];
  for (int i = 0; i < 4; ++i) v[i] = static_cast<GLfloat>(params[i]);
  // The float version does the begin test, the store and the dirty mark.
  __glImmCullParameterfvQRV(pname, v);
}
}
