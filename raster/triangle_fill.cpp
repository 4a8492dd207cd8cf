// The generic triangle fill: attribute gradients from the signed area, two
// edges walked down the rows in 1.31 fixed point, and one call of the span
// procedure per row span.
//
// Disabled attributes get zero steps at set-up, so the row walk steps every
// interpolant without asking the state which ones are in use.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "raster/triangle_procs.h"

namespace {

// Turns a triangle already sorted by y into row spans. The fill first puts the x and y gradients
// into the context's span state, then splits the triangle at the middle vertex into an upper and a
// lower trapezoid. For each, the left edge must be set before the attributes, whose row steps
// depend on its whole-pixel step, and both edges before the walk. Edge and span state live in the
// context and carry over between the two walks, so the long edge is set up once. The flat-fog
// variant swaps in fogged corner colours and passes the triangle on to another fill.
constexpr float kFraction = 2147483648.0f;  // 2^31
// Multiplies in place of 1 / g where the depth step g is zero, giving a very long distance instead
// of a division by zero.
constexpr double kNearlyInfiniteDistance = 99999.99999999999;

// Whole-pixel values of edges and slopes stay well inside int32, so that the
// row walk cannot overflow; a slope this steep only ever reaches one row.
constexpr float kIntegerLimit = 1073741824.0f;  // 2^30

// The comparisons are negated so that NaN fails the first one and comes back as 0. Without the
// limits the cast would be undefined for large values. In range it cuts toward zero: -3.7 gives
// -3.
int32_t saturate(float v) {
  if (!(v > -kIntegerLimit)) return v != v ? 0 : -static_cast<int32_t>(kIntegerLimit);
  if (!(v < kIntegerLimit)) return static_cast<int32_t>(kIntegerLimit);
  return static_cast<int32_t>(v);
}

int64_t truncate64(double v) {
  // Just under 2^63, about 9.22e18, so the casts below stay in range.
  constexpr double kLimit = 9.0e18;
  if (v != v) return 0;
  if (v <= -kLimit) return static_cast<int64_t>(-kLimit);
  if (v >= kLimit) return static_cast<int64_t>(kLimit);
  return static_cast<int64_t>(v);
}

// Depth steps wrap modulo 2^32 like the 32-bit depth they are added to: a
// sliver's step of more than 2^31 still lands on the right value, where a
// plain int32 conversion would give 0x80000000.
int32_t wrapToInt32(double v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(truncate64(v)))); }

// Depth start values lie in [0, 2^32); rounding just outside is clamped.
uint32_t clampDepth(double v) {
  const int64_t t = truncate64(v);
  // The cut toward zero comes first, so -0.5 is already 0 here and -1.5 is clamped as -1.
  if (t < 0) return 0;
  if (t > 0xFFFFFFFFll) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(t);
}

bool isNegative(float f) { return f < 0.0f; }  // -0 counts as rising

// Works on integers, not pointers, because an address may lie outside its buffer while clipped
// rows or columns are being stepped over. A negative count wraps round to a subtraction.
uint8_t* addBytes(uint8_t* p, int64_t bytes) {
  return reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(p) + static_cast<uintptr_t>(bytes));
}

// The address of (x, y) in a buffer, biased window coordinates.
uint8_t* bufferAddress(const RenderContext* ctx, const AncillaryBuffer& b, int32_t x, int32_t y) {
  // Taking off the bias gives buffer coordinates. The arithmetic is 64-bit and signed, since a
  // start left of or above the buffer gives negative values.
  const int64_t row = static_cast<int64_t>(y) - ctx->limits.windowBiasY;
  const int64_t column = static_cast<int64_t>(x) - ctx->limits.windowBiasX;
  return addBytes(static_cast<uint8_t*>(b.base), (row * b.pixelsPerRow + column) * b.elementSize);
}

// The byte distance to the next row, shifted by xStep elements. With 640 pixels per row, 4-byte
// elements and xStep -3 it is (640 - 3) * 4 = 2548.
int32_t rowStepBytes(int32_t xStep, const AncillaryBuffer& b) {
  return static_cast<int32_t>(static_cast<uint32_t>((static_cast<int64_t>(xStep) + b.pixelsPerRow) * b.elementSize));
}

void setupEdge(int32_t& xOut, int32_t& fracOut, int32_t& step, int32_t& carryStep, int32_t& fracStep, float x,
               float slope) {
  // floor, not trunc: for the positive biased coordinates of a normal
  // viewport they agree, and a viewport origin far below the window bias
  // must still leave the fraction in [0, 2^31).
  const float whole = std::floor(x);
  int32_t X = saturate(whole);
  float part = (x - whole) * kFraction;
  if (!(part >= 0.0f)) part = 0.0f;
  uint32_t f = static_cast<uint32_t>(part < 4294967040.0f ? part : 4294967040.0f);
  // A tiny negative x such as -1e-10 has floor -1, and the difference rounds up to exactly 1. That
  // sets bit 31, which moves into the whole part: X becomes 0 with fraction 0.
  if (f & 0x80000000u) ++X;
  xOut = X;
  fracOut = static_cast<int32_t>(f & 0x7FFFFFFFu);

  const int32_t S = saturate(slope);
  step = S;
  // Also true for NaN and infinity. The fraction step is then 0, because the difference from the
  // saturated S could be too large for the cast.
  const bool steep = !(std::fabs(slope) < kIntegerLimit);
  if (isNegative(slope)) {
    carryStep = S - 1;
    fracStep = steep ? 0 : -static_cast<int32_t>((static_cast<float>(S) - slope) * kFraction);
  } else {
    carryStep = S + 1;
    fracStep = steep ? 0 : static_cast<int32_t>((slope - static_cast<float>(S)) * kFraction);
  }
}

// One row step of an edge; true when the fraction carried.
bool stepEdge(int32_t& x, int32_t& frac, int32_t step, int32_t carryStep, int32_t fracStep) {
  // Bit 31 signals both kinds of carry. Rising, 0.9 + 0.25 passes 1 and leaves 0.15. Falling, 0.1
  // - 0.25 drops below 0 and the mask turns it into 0.85, which the carry step's extra -1 makes up
  // for. The sum is unsigned so that it cannot overflow.
  const uint32_t sum = static_cast<uint32_t>(frac) + static_cast<uint32_t>(fracStep);
  const bool carry = (sum & 0x80000000u) != 0;
  frac = static_cast<int32_t>(sum & 0x7FFFFFFFu);
  x = static_cast<int32_t>(static_cast<uint32_t>(x) + static_cast<uint32_t>(carry ? carryStep : step));
  return carry;
}

// The fragment values SpanState holds for the first fragment of a span.
struct SpanStart {
  // These are the values advanceStart changes. A value added to one must also go into copyStart,
  // or a clipped row would shift the rows after it.
  int32_t x;
  uint32_t z;
  float color[4];
  float texture[4];
  float fog;
  float offsetZ;
  // Fragments to the right, possibly fractional, until the offset depth reaches the limit it is
  // heading for.
  float offsetLeaveDistance;
  uint8_t* depthAddress;
  uint8_t* stencilAddress;
};

// Copies the first-fragment values either way between SpanState and a saved
// SpanStart; both have fields of these names.
template <typename To, typename From>
void copyStart(To& to, const From& from) {
  to.x = from.x;
  to.z = from.z;
  // The size comes from the destination, so the arrays on both sides must be equally long.
  std::memcpy(to.color, from.color, sizeof to.color);
  std::memcpy(to.texture, from.texture, sizeof to.texture);
  to.fog = from.fog;
  to.offsetZ = from.offsetZ;
  to.offsetLeaveDistance = from.offsetLeaveDistance;
  to.depthAddress = from.depthAddress;
  to.stencilAddress = from.stencilAddress;
}

SpanStart saveStart(const SpanState& s) {
  SpanStart v;
  copyStart(v, s);
  return v;
}

void restoreStart(SpanState& s, const SpanStart& v) { copyStart(s, v); }

// Moves the span's first fragment n fragments to the right.
void advanceStart(RenderContext* ctx, int32_t n) {
  SpanState& s = ctx->span;
  const float fn = static_cast<float>(n);
  for (int i = 0; i < 4; ++i) s.color[i] += fn * s.colorStepX[i];
  for (int i = 0; i < 4; ++i) s.texture[i] += fn * s.textureStepX[i];
  s.fog += fn * s.fogStepX;
  // Unsigned, so the product and the sum wrap modulo 2^32 just as n single steps would.
  s.z += static_cast<uint32_t>(n) * static_cast<uint32_t>(s.zStepX);
  s.offsetZ += fn * std::trunc(s.zStepXf);
  // The offset depth moves by the truncated step, so the distance shrinks by trunc(g) / g per
  // fragment: for g = 2.5 by 2 / 2.5 = 0.8. The test avoids 0 / 0.
  if (s.zStepXf != 0.0f) s.offsetLeaveDistance -= fn * std::trunc(s.zStepXf) / s.zStepXf;
  s.depthAddress = addBytes(s.depthAddress, static_cast<int64_t>(n) * ctx->depthBuffer.head.elementSize);
  s.stencilAddress = addBytes(s.stencilAddress, static_cast<int64_t>(n) * ctx->stencilBuffer.head.elementSize);
  s.x += n;
}

// A row whose span leaves the clip box or is longer than the span arrays:
// the part inside the box, in pieces the mask words and fragment colours can
// hold. The row's start values are put back for the row walk afterwards.
void emitClippedRow(RenderContext* ctx, int32_t left, int32_t x0, int32_t x1) {
  SpanState& s = ctx->span;
  const SpanStart saved = saveStart(s);
  // The start values belong to column left even when that lies outside the box, so x begins there
  // and advanceStart brings everything to x0 together.
  s.x = left;
  if (x0 != left) advanceStart(ctx, x0 - left);
  for (int32_t x = x0; x < x1;) {
    const int32_t n = x1 - x < kMaxSpanLength ? x1 - x : kMaxSpanLength;
    s.length = n;
    // The next piece, and in emitRow the next row, steps on from whatever the span procedure
    // leaves in the start values.
    ctx->spanPipeline.spanProc(ctx);
    x += n;
    if (x < x1) advanceStart(ctx, n);
  }
  restoreStart(s, saved);
}

void emitRow(RenderContext* ctx, int32_t y, int32_t left, int32_t right) {
  const int32_t* box = ctx->windowClipBox;
  // The box includes its left and top limits and excludes its right and bottom ones, like the span
  // [left, right).
  const int32_t x0 = left > box[0] ? left : box[0];
  const int32_t x1 = right < box[2] ? right : box[2];
  // Also catches edges that meet or cross within a row, so the span procedure never gets a length
  // below 1.
  if (x1 <= x0) return;
  SpanState& s = ctx->span;
  s.y = y;
  if (x0 == left && x1 == right && right - left <= kMaxSpanLength) {
    s.x = left;
    s.length = right - left;
    ctx->spanPipeline.spanProc(ctx);
    return;
  }
  emitClippedRow(ctx, left, x0, x1);
}

struct Gradients {
  // Solves the plane through the three corners by Cramer's rule, which needs a nonzero area. With
  // min (0, -4), mid (2, -2) and max (0, 0) the area is 8; values 8, 6 and 0 there give dx = (-16
  // + 24) / 8 = 1 and dy = (0 - 16) / 8 = -2.
  float p0, p1, p2, p3;  // the four products of the differences with 1 / area
  void of(float aMin, float aMid, float aMax, float& dx, float& dy) const {
    const float a0 = aMin - aMax;
    const float a1 = aMid - aMax;
    dx = p0 * a0 - p1 * a1;
    dy = p2 * a1 - p3 * a0;
  }
};

// Gradients and start value must both come from here, since the two sources are different
// quantities.
float fogValue(const RenderContext* ctx, const VertexRecord* v) {
  return ctx->hints.fog == GL_NICEST ? v->eye[2] : v->fog;
}

bool finite(float v) { return std::isfinite(v); }

}  // namespace

extern "C" {

// The buffer addresses follow the left edge, so their byte steps are set here too, one for a plain
// row and one for a row where the fraction carries.
void __glSetupLeftEdge(RenderContext* ctx, float x, float slope) {
  EdgeWalker& e = ctx->edgeWalker;
  setupEdge(e.leftX, e.leftFrac, e.leftXStep, e.leftXStepCarry, e.leftFracStep, x, slope);
  SpanState& s = ctx->span;
  const uint32_t key = ctx->rasterKey;
  if (key & rasterkey::kStencilTest) {
    s.stencilRowStep = rowStepBytes(e.leftXStep, ctx->stencilBuffer.head);
    s.stencilRowStepCarry = rowStepBytes(e.leftXStepCarry, ctx->stencilBuffer.head);
  } else {
    // The row walk adds these steps unconditionally, so they must be zero when the buffer is
    // unused.
    s.stencilRowStep = s.stencilRowStepCarry = 0;
  }
  if (key & rasterkey::kDepthValues) {
    s.depthRowStep = rowStepBytes(e.leftXStep, ctx->depthBuffer.head);
    s.depthRowStepCarry = rowStepBytes(e.leftXStepCarry, ctx->depthBuffer.head);
  } else {
    s.depthRowStep = s.depthRowStepCarry = 0;
  }
}

// No attribute or address follows this edge; it just ends the span.
void __glSetupRightEdge(EdgeWalker* e, float x, float slope) {
  setupEdge(e->rightX, e->rightFrac, e->rightXStep, e->rightXStepCarry, e->rightFracStep, x, slope);
}

// Needs the depth gradients in place. Keeps the unclamped offset depth as a float in the span
// state and returns it clamped as the integer start depth.
uint32_t __glSetupPolygonOffset(RenderContext* ctx, VertexRecord* v, float dx, float dy) {
  SpanState& s = ctx->span;
  const float g = s.zStepXf;
  // The offset grows with the steeper of the two slopes: gradients 3 and -5 with factor 1 add 5.
  const float steepest = std::fmax(std::fabs(g), std::fabs(s.zGradientYf));
  const float z0 = v->window[2] + s.zGradientYf * dy + g * dx + ctx->polygon.offsetFactor * steepest +
                   ctx->polygon.offsetUnits * kPolygonOffsetUnit;
  s.offsetZ = z0;
  const uint32_t depthMax = ctx->depthBuffer.depthMax;
  // With depth falling to the right, a span can start above the maximum and end below 0, so the
  // two clamp values change places.
  if (s.zStepX < 0) {
    s.offsetClampStart = depthMax;
    s.offsetClampEnd = 0;
  } else {
    s.offsetClampStart = 0;
    s.offsetClampEnd = depthMax;
  }
  const float maxf = static_cast<float>(depthMax);
  if (g > 0.0f) {
    // With maxf 65535, z0 65035 and g 2.5 the depth leaves the range after 500 / 2.5 = 200
    // fragments. Crossing the whole range takes 26214, so a larger leave distance means the start
    // has not entered it yet.
    s.offsetLeaveDistance = (maxf - z0) / g;
    s.offsetRangeDistance = maxf / g;
  } else if (g < 0.0f) {
    s.offsetLeaveDistance = -z0 / g;
    s.offsetRangeDistance = -maxf / g;
  } else {
    // The sign still counts: a start above the maximum gives a negative distance.
    s.offsetLeaveDistance = static_cast<float>((maxf - z0) * kNearlyInfiniteDistance);
    s.offsetRangeDistance = static_cast<float>(maxf * kNearlyInfiniteDistance);
  }
  return clampDepth(z0);
}

// Here dx and dy lead from vertex v to the first sample, so the start values are exact for that
// sample and not for the edge itself.
void __glSetupTrapezoidAttributes(RenderContext* ctx, VertexRecord* v, const float* color, float fog, float dx,
                                  float dy) {
  SpanState& s = ctx->span;
  const EdgeWalker& e = ctx->edgeWalker;
  const uint32_t key = ctx->rasterKey;
  const float S = static_cast<float>(e.leftXStep);
  const bool carryRight = e.leftXStepCarry > e.leftXStep;
  // One row down also moves S pixels sideways, or one more on a carry. For slope -1.25, stepX 2
  // and gradientY 3, a plain row adds 3 - 2 = 1 and a carry row 3 - 4 = -1.
  auto setup = [&](float value, float stepX, float gradientY, float& start, float& rowStep, float& rowStepCarry) {
    start = value + dy * gradientY + dx * stepX;
    rowStep = gradientY + S * stepX;
    rowStepCarry = carryRight ? rowStep + stepX : rowStep - stepX;
  };
  if (key & rasterkey::kInterpolatedColor) {
    const int n = (key & rasterkey::kRGBA) ? 4 : 1;
    for (int i = 0; i < n; ++i) {
      setup(color[i], s.colorStepX[i], s.colorGradientY[i], s.color[i], s.colorRowStep[i], s.colorRowStepCarry[i]);
    }
  }
  if (key & rasterkey::kTexture) {
    // The order must match the gradient slots filled in __glFillTriangle, which also sets rhoQ
    // beforehand.
    const float values[4] = {v->texture[0], v->texture[1], v->texture[3], v->rhoQ};
    for (int i = 0; i < 4; ++i) {
      setup(values[i], s.textureStepX[i], s.textureGradientY[i], s.texture[i], s.textureRowStep[i],
            s.textureRowStepCarry[i]);
    }
  }
  if (key & rasterkey::kFragmentFog) setup(fog, s.fogStepX, s.fogGradientY, s.fog, s.fogRowStep, s.fogRowStepCarry);
  if (key & rasterkey::kDepthTest) {
    const double sum = static_cast<double>(S * s.zStepXf + s.zGradientYf);
    const double sumCarry = carryRight ? sum + s.zStepXf : sum - s.zStepXf;
    s.zRowStep = wrapToInt32(sum);
    s.zRowStepCarry = wrapToInt32(sumCarry);
    if (key & rasterkey::kPolygonOffset) {
      s.z = __glSetupPolygonOffset(ctx, v, dx, dy);
      // The offset depth is a float and needs the steps unwrapped.
      const double rowStep = static_cast<double>(truncate64(sum));
      const double rowStepCarry = static_cast<double>(truncate64(sumCarry));
      const double g = s.zStepXf;
      if (g != 0.0) {
        // A start that is deeper by rowStep has rowStep / g fewer fragments left: for g = 2 and a
        // row step of 6, three fewer.
        s.offsetLeaveRowStepCarry = static_cast<float>(-rowStepCarry / g);
        s.offsetLeaveRowStep = static_cast<float>(-rowStep / g);
      } else {
        s.offsetLeaveRowStepCarry = static_cast<float>(-rowStepCarry * kNearlyInfiniteDistance);
        s.offsetLeaveRowStep = static_cast<float>(-rowStep * kNearlyInfiniteDistance);
      }
    } else {
      s.z = clampDepth(static_cast<double>(dy * s.zGradientYf + dx * s.zStepXf + v->window[2]));
      s.offsetLeaveRowStep = s.offsetLeaveRowStepCarry = 0.0f;
    }
  }
}

// Draws rows y0 up to but not including y1. Edges and start values must already stand at row y0;
// afterwards they stand at the row where the walk stopped.
void __glFillTrapezoid(RenderContext* ctx, int32_t y0, int32_t y1) {
  EdgeWalker e = ctx->edgeWalker;
  SpanState& s = ctx->span;
  const uint32_t key = ctx->rasterKey;
  if (key & rasterkey::kStencilTest) s.stencilAddress = bufferAddress(ctx, ctx->stencilBuffer.head, e.leftX, y0);
  if (key & rasterkey::kDepthValues) s.depthAddress = bufferAddress(ctx, ctx->depthBuffer.head, e.leftX, y0);
  s.currentColorBuffer = ctx->drawBuffer;
  const bool offset = (key & rasterkey::kPolygonOffset) != 0;
  // The offset depth is a float: it takes the integer row steps unwrapped.
  const float sum = static_cast<float>(e.leftXStep) * s.zStepXf + s.zGradientYf;
  const bool carryRight = e.leftXStepCarry > e.leftXStep;
  // Truncated like the integer depth steps, so that both depths move by the same amount per row.
  const float offsetStep = offset ? std::trunc(sum) : 0.0f;
  const float offsetStepCarry = offset ? std::trunc(carryRight ? sum + s.zStepXf : sum - s.zStepXf) : 0.0f;
  const int32_t clipY0 = ctx->windowClipBox[1];
  const int32_t clipY1 = ctx->windowClipBox[3];
  // Rows below the clip box are never drawn; the walk stops there.
  const int32_t end = y1 < clipY1 ? y1 : (y0 > clipY1 ? y0 : clipY1);
  int32_t y = y0;
  for (; y < end; ++y) {
    // Rows above the box are not drawn but still stepped, since the values at the first visible
    // row are reached by adding row steps.
    if (y >= clipY0) emitRow(ctx, y, e.leftX, e.rightX);
    stepEdge(e.rightX, e.rightFrac, e.rightXStep, e.rightXStepCarry, e.rightFracStep);
    // The left edge's carry picks the step set, because the start values belong to its pixel.
    // Mixing the sets would put them one pixel off.
    if (stepEdge(e.leftX, e.leftFrac, e.leftXStep, e.leftXStepCarry, e.leftFracStep)) {
      for (int i = 0; i < 4; ++i) s.color[i] += s.colorRowStepCarry[i];
      for (int i = 0; i < 4; ++i) s.texture[i] += s.textureRowStepCarry[i];
      s.fog += s.fogRowStepCarry;
      s.z += static_cast<uint32_t>(s.zRowStepCarry);
      s.offsetZ += offsetStepCarry;
      s.offsetLeaveDistance += s.offsetLeaveRowStepCarry;
      s.depthAddress = addBytes(s.depthAddress, s.depthRowStepCarry);
      s.stencilAddress = addBytes(s.stencilAddress, s.stencilRowStepCarry);
    } else {
      for (int i = 0; i < 4; ++i) s.color[i] += s.colorRowStep[i];
      for (int i = 0; i < 4; ++i) s.texture[i] += s.textureRowStep[i];
      s.fog += s.fogRowStep;
      s.z += static_cast<uint32_t>(s.zRowStep);
      s.offsetZ += offsetStep;
      s.offsetLeaveDistance += s.offsetLeaveRowStep;
      s.depthAddress = addBytes(s.depthAddress, s.depthRowStep);
      s.stencilAddress = addBytes(s.stencilAddress, s.stencilRowStep);
    }
  }
  // Written back so that the long edge continues into the second trapezoid.
  ctx->edgeWalker = e;
}

void __glFillTriangle(RenderContext* ctx, VertexRecord* min, VertexRecord* mid, VertexRecord* max,
                      GLboolean leftIsLong) {
  const TriangleSetup& t = ctx->triangleSetup;
  // Returns before anything is changed. One NaN or infinity would spread through the gradients to
  // the whole triangle.
  if (!finite(t.area) || !finite(t.dxMinMax) || !finite(t.dxMidMax) || !finite(t.dyMinMax) ||
      !finite(t.dyMidMax) || !finite(min->window[0]) || !finite(min->window[1])) {
    return;
  }
  SpanState& s = ctx->span;
  const uint32_t key = ctx->rasterKey;
  const float inv = 1.0f / t.area;
  const Gradients g{t.dyMidMax * inv, t.dyMinMax * inv, t.dxMinMax * inv, t.dxMidMax * inv};

  // Colour.
  std::memset(s.colorStepX, 0, sizeof s.colorStepX);
  std::memset(s.colorGradientY, 0, sizeof s.colorGradientY);
  std::memset(s.colorRowStep, 0, sizeof s.colorRowStep);
  std::memset(s.colorRowStepCarry, 0, sizeof s.colorRowStepCarry);
  const int channels = (key & rasterkey::kRGBA) ? 4 : 1;
  if (key & rasterkey::kInterpolatedColor) {
    for (int i = 0; i < channels; ++i) {
      g.of(min->color[i], mid->color[i], max->color[i], s.colorStepX[i], s.colorGradientY[i]);
    }
  } else {
    // A flat colour is set once here. Its row steps stay zero and __glSetupTrapezoidAttributes
    // skips it, so it holds for both trapezoids.
    const VertexRecord* pv = ctx->provokingVertex != nullptr ? ctx->provokingVertex : max;
    std::memset(s.color, 0, sizeof s.color);
    for (int i = 0; i < channels; ++i) s.color[i] = pv->color[i];
  }

  // Texture: s, t, q, then rho * q from the steps just found.
  std::memset(s.textureStepX, 0, sizeof s.textureStepX);
  std::memset(s.textureGradientY, 0, sizeof s.textureGradientY);
  std::memset(s.textureRowStep, 0, sizeof s.textureRowStep);
  std::memset(s.textureRowStepCarry, 0, sizeof s.textureRowStepCarry);
  if (key & rasterkey::kTexture) {
    const int component[3] = {0, 1, 3};
    for (int i = 0; i < 3; ++i) {
      const int c = component[i];
      g.of(min->texture[c], mid->texture[c], max->texture[c], s.textureStepX[i], s.textureGradientY[i]);
    }
    const PolygonRhoProc rho = ctx->primitives.polygonRhoProc;
    for (VertexRecord* v : {min, mid, max}) {
      const float q = v->texture[3];
      // The product with q is what gets interpolated. It is stored in the vertex because the
      // attribute set-up reads it again for the start value.
      v->rhoQ = rho != nullptr ? rho(ctx, &t, v->texture[0], v->texture[1], q) * q : 0.0f;
    }
    g.of(min->rhoQ, mid->rhoQ, max->rhoQ, s.textureStepX[3], s.textureGradientY[3]);
  }

  // Depth.
  s.zStepXf = s.zGradientYf = 0.0f;
  s.zStepX = s.zStep32 = s.zRowStep = s.zRowStepCarry = 0;
  s.offsetLeaveRowStep = s.offsetLeaveRowStepCarry = 0.0f;
  if (key & rasterkey::kDepthTest) {
    g.of(min->window[2], mid->window[2], max->window[2], s.zStepXf, s.zGradientYf);
    s.zStepX = wrapToInt32(s.zStepXf);
    // The depth change over 32 fragments, shifted as unsigned so that it wraps modulo 2^32.
    s.zStep32 = static_cast<int32_t>(static_cast<uint32_t>(s.zStepX) << 5);
  }

  // Fog.
  s.fogStepX = s.fogGradientY = s.fogRowStep = s.fogRowStepCarry = 0.0f;
  if (key & rasterkey::kFragmentFog) {
    g.of(fogValue(ctx, min), fogValue(ctx, mid), fogValue(ctx, max), s.fogStepX, s.fogGradientY);
  }

  // Row r is sampled at y = r + 1. A triangle from y 10.3 to 12.0 has rows 10 and 11, sampled at
  // 11 and 12, so a line exactly on the lower end is drawn and one on the upper end is not.
  const int32_t yMin = saturate(std::floor(min->window[1]));
  const int32_t yMid = saturate(std::floor(mid->window[1]));
  const int32_t yMax = saturate(std::floor(max->window[1]));
  if (yMin == yMax) return;  // no sample line crosses the triangle

  // Comes after the last early return, so the lock is always paired with the unlock at the end.
  __glLockBuffers(ctx);
  EdgeWalker* e = &ctx->edgeWalker;
  const float k = t.dxMinMax / t.dyMinMax;
  const float dy0 = static_cast<float>(yMin + 1) - min->window[1];
  const float x = min->window[0] + k * dy0;
  if (leftIsLong) {
    __glSetupLeftEdge(ctx, x, k);
    // Columns are sampled at x + 1 as well: an edge at 5.4 gives leftX 5 and a first sample at 6.
    __glSetupTrapezoidAttributes(ctx, min, min->color, fogValue(ctx, min),
                                 static_cast<float>(e->leftX + 1) - min->window[0], dy0);
    // Unequal rows also guarantee a nonzero y difference for the division below.
    if (yMid != yMin) {
      const float k1 = (min->window[0] - mid->window[0]) / (min->window[1] - mid->window[1]);
      __glSetupRightEdge(e, min->window[0] + k1 * dy0, k1);
      __glFillTrapezoid(ctx, yMin, yMid);
    }
    if (yMax != yMid) {
      const float k2 = t.dxMidMax / t.dyMidMax;
      // Just the right edge restarts at mid; the left edge and the attributes run on from the
      // first walk.
      __glSetupRightEdge(e, mid->window[0] + k2 * (static_cast<float>(yMid + 1) - mid->window[1]), k2);
      __glFillTrapezoid(ctx, yMid, yMax);
    }
  } else {
    __glSetupRightEdge(e, x, k);
    if (yMid != yMin) {
      const float k1 = (min->window[0] - mid->window[0]) / (min->window[1] - mid->window[1]);
      __glSetupLeftEdge(ctx, min->window[0] + k1 * dy0, k1);
      __glSetupTrapezoidAttributes(ctx, min, min->color, fogValue(ctx, min),
                                   static_cast<float>(e->leftX + 1) - min->window[0], dy0);
      __glFillTrapezoid(ctx, yMin, yMid);
    }
    if (yMax != yMid) {
      const float dy1 = static_cast<float>(yMid + 1) - mid->window[1];
      const float k2 = t.dxMidMax / t.dyMidMax;
      // The left edge bends at mid, so edge, attributes and row steps are all set afresh from that
      // vertex.
      __glSetupLeftEdge(ctx, mid->window[0] + k2 * dy1, k2);
      __glSetupTrapezoidAttributes(ctx, mid, mid->color, fogValue(ctx, mid),
                                   static_cast<float>(e->leftX + 1) - mid->window[0], dy1);
      __glFillTrapezoid(ctx, yMid, yMax);
    }
  }
  __glUnlockBuffers(ctx);
}

void __glFillTriangleFlatFog(RenderContext* ctx, VertexRecord* min, VertexRecord* mid, VertexRecord* max,
                             GLboolean leftIsLong) {
  VertexRecord* const pv = ctx->provokingVertex != nullptr ? ctx->provokingVertex : max;
  // Taken before the colour pointers change, as pv may be one of the three corners.
  const float* const base = pv->color;
  float fogged[3][4];
  VertexRecord* const v[3] = {min, mid, max};
  float* saved[3];
  for (int i = 0; i < 3; ++i) ctx->primitives.fogBlendProc(ctx, fogged[i], base, v[i]->fog);
  for (int i = 0; i < 3; ++i) {
    saved[i] = v[i]->color;
    v[i]->color = fogged[i];
  }
  ctx->primitives.savedFillProc(ctx, min, mid, max, leftIsLong);
  // The fogged colours live on this stack frame, so the vertices must not keep pointing at them.
  for (int i = 0; i < 3; ++i) v[i]->color = saved[i];
}

// Takes the same arguments as the fills above and leaves buffers and context untouched.
void __glNullTriangle(RenderContext*, VertexRecord*, VertexRecord*, VertexRecord*, GLboolean) {}

}
