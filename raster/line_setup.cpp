// Line set-up: which pixels a segment covers (the diamond-exit rule for
// aliased lines, pixel centres within half a pixel of the segment's ends for
// antialiased ones), how to step from one pixel to the next in 1.31 fixed
// point along the minor axis, and the start values and per-pixel steps of
// the interpolants. The pixels then run through the line stages as one span
// ordered from the first vertex to the second.
#include "raster/line_setup.h"

#include <cmath>
#include <cstring>

#include "raster/line_stages.h"

namespace {

constexpr float kFraction = 2147483648.0f;  // 2^31
// Pixel positions and counts stay well inside int32 so that no pixel walk
// can overflow, whatever the viewport.
constexpr float kIntegerLimit = 1073741824.0f;  // 2^30

int32_t saturate(float v) {
  if (!(v > -kIntegerLimit)) return v != v ? 0 : -static_cast<int32_t>(kIntegerLimit);
  if (!(v < kIntegerLimit)) return static_cast<int32_t>(kIntegerLimit);
  return static_cast<int32_t>(v);
}

// Fractions and slopes times 2^31; a slope of exactly +-1 wraps to
// 0x80000000, which carries (or borrows) at every step as it must.
int32_t fixedStep(float slope) {
  const double v = static_cast<double>(slope) * 2147483648.0;
  if (!(v > -4294967296.0 && v < 4294967296.0)) return 0;
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(v)));
}

// Depth values lie in [0, 2^32); rounding just outside is held at the ends.
uint32_t clampDepth(double v) {
  if (!(v > 0.0)) return 0;
  if (v >= 4294967295.0) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(v);
}

// Depth steps wrap modulo 2^32 like the 32-bit depth they are added to.
int32_t wrapDepthStep(double v) {
  if (!(v > -9.0e18 && v < 9.0e18)) return 0;
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(v))));
}

bool finite(float v) { return std::isfinite(v); }

// The major axis (0 x, 1 y) and the direction of travel along it.
struct Axes {
  int major;
  int dir;
};

// Lines at exactly 45 degrees are y-major in every direction; false for a
// line of zero length.
bool classify(float dx, float dy, Axes* out) {
  if (dx > 0.0f) {
    if (std::fabs(dy) < dx) {
      *out = {0, 1};
    } else {
      *out = {1, dy > 0.0f ? 1 : -1};
    }
  } else if (dy > 0.0f) {
    *out = -dx > dy ? Axes{0, -1} : Axes{1, 1};
  } else if (dy > dx) {
    *out = {0, -1};
  } else {
    if (dy == dx && dx == 0.0f) return false;
    *out = {1, -1};
  }
  return true;
}

// The steps of the pixel walk: one pixel along the major axis, and on a
// carry one more across it, toward the second vertex.
void setSteps(LineState& l, const Axes& axes, float dx, float dy) {
  l.yMajor = axes.major;
  if (axes.major == 0) {
    l.stepX = l.stepXCarry = axes.dir;
    l.stepY = 0;
    l.stepYCarry = dy > 0.0f ? 1 : -1;
  } else {
    l.stepY = l.stepYCarry = axes.dir;
    l.stepX = 0;
    l.stepXCarry = dx > 0.0f ? 1 : -1;
  }
}

// The first pixel's minor position from the minor coordinate s on its centre
// line: the pixel and the fraction within it. floor rather than trunc keeps
// the fraction in [0, 1) for a viewport placed left of or below the bias.
void setMinorStart(LineState& l, float s, float slope) {
  const float whole = std::floor(s);
  float part = (s - whole) * kFraction;
  if (!(part >= 0.0f)) part = 0.0f;
  const int32_t frac = part < 2147483520.0f ? static_cast<int32_t>(part) : 0x7FFFFF80;
  int32_t& minor = l.yMajor ? l.startX : l.startY;
  minor = saturate(whole);
  l.minorFrac = frac;
  l.minorFracStep = fixedStep(slope);
}

float fogValue(const RenderContext* ctx, const VertexRecord* v) {
  return ctx->hints.fog == GL_NICEST ? v->eye[2] : v->fog;
}

void restartStipple(RenderContext* ctx) {
  if (!(ctx->rasterKey & rasterkey::kLineStipple)) return;
  if (ctx->assemblyState.lineStippleStarted) return;
  ctx->lineState.stippleBit = 0;
  ctx->lineState.stippleRepeatCount = 0;
  ctx->assemblyState.lineStippleStarted = 1;
}

// Start values and per-pixel steps of every interpolant the state uses; the
// others get zero steps so that no stage meets a stale value. `steppedDepth`
// starts the depth from the truncated step, as antialiased lines do.
void setupAttributes(RenderContext* ctx, const VertexRecord* a, const VertexRecord* b, bool steppedDepth) {
  const LineState& l = ctx->lineState;
  SpanState& s = ctx->span;
  const uint32_t key = ctx->rasterKey;
  const float inv = 1.0f / l.majorLength;
  const float d = l.firstPixelDistance;

  s.zStepX = s.zStep32 = 0;
  s.z = 0;
  if (key & rasterkey::kDepthTest) {
    const float dz = (b->window[2] - a->window[2]) * inv;
    s.zStepX = wrapDepthStep(dz);
    s.zStep32 = static_cast<int32_t>(static_cast<uint32_t>(s.zStepX) << 5);
    const double start = steppedDepth ? static_cast<double>(a->window[2]) + static_cast<double>(s.zStepX) * d
                                      : static_cast<double>(a->window[2] + d * dz);
    s.z = clampDepth(start);
  }

  s.fogStepX = 0.0f;
  s.fog = 0.0f;
  if (key & rasterkey::kFragmentFog) {
    const float f0 = fogValue(ctx, a);
    ctx->lineState.lineFogStart = f0;
    s.fogStepX = (fogValue(ctx, b) - f0) * inv;
    s.fog = f0 + d * s.fogStepX;
  }

  std::memset(s.textureStepX, 0, sizeof s.textureStepX);
  std::memset(s.texture, 0, sizeof s.texture);
  if (key & rasterkey::kTexture) {
    const LineRhoProc rho = ctx->primitives.lineRhoProc;
    const float rhoQ0 = rho != nullptr ? rho(ctx, a->texture[0], a->texture[1], a->texture[3]) * a->texture[3] : 0.0f;
    const float rhoQ1 = rho != nullptr ? rho(ctx, b->texture[0], b->texture[1], b->texture[3]) * b->texture[3] : 0.0f;
    const float v0[4] = {a->texture[0], a->texture[1], a->texture[3], rhoQ0};
    const float v1[4] = {b->texture[0], b->texture[1], b->texture[3], rhoQ1};
    for (int i = 0; i < 4; ++i) {
      s.textureStepX[i] = (v1[i] - v0[i]) * inv;
      s.texture[i] = v0[i] + d * s.textureStepX[i];
    }
  }

  // The colour starts at the first vertex's own value: the first pixel of a
  // smooth line takes it exactly. A flat line takes its second vertex's.
  std::memset(s.colorStepX, 0, sizeof s.colorStepX);
  std::memset(s.color, 0, sizeof s.color);
  const int channels = (key & rasterkey::kRGBA) ? 4 : 1;
  if (key & rasterkey::kInterpolatedColor) {
    for (int i = 0; i < channels; ++i) {
      s.color[i] = a->color[i];
      s.colorStepX[i] = (b->color[i] - a->color[i]) * inv;
    }
  } else {
    for (int i = 0; i < channels; ++i) s.color[i] = b->color[i];
  }
}

// Hands the line's pixels to the line span procedure in runs the span arrays
// hold. The start of each further run is stepped exactly as the stages step
// their values, and the line's start is put back afterwards.
void drawLinePixels(RenderContext* ctx) {
  LineState& l = ctx->lineState;
  SpanState& s = ctx->span;
  if (l.pixelCount <= kMaxSpanLength) {
    s.length = l.pixelCount;
    ctx->linePipeline.lineSpanProc(ctx);
    return;
  }
  const LineState savedLine = l;
  const SpanState savedSpan = s;
  for (int32_t left = l.pixelCount; left > 0;) {
    const int32_t n = left < kMaxSpanLength ? left : kMaxSpanLength;
    s.length = n;
    ctx->linePipeline.lineSpanProc(ctx);
    left -= n;
    if (left == 0) break;
    LineWalk walk(l);
    for (int32_t i = 0; i < n; ++i) {
      const bool carry = walk.step();
      l.alongDistance += carry ? l.alongStepCarry : l.alongStep;
      l.perpDistance += carry ? l.perpStepCarry : l.perpStep;
      for (int c = 0; c < 4; ++c) {
        s.color[c] += s.colorStepX[c];
        s.texture[c] += s.textureStepX[c];
      }
      s.fog += s.fogStepX;
    }
    l.startX = walk.x;
    l.startY = walk.y;
    l.minorFrac = static_cast<int32_t>(walk.frac);
    s.z += static_cast<uint32_t>(n >> 5) * static_cast<uint32_t>(s.zStep32);
  }
  // Only the stipple counters carry on past the line.
  const int32_t bit = l.stippleBit, count = l.stippleRepeatCount;
  l = savedLine;
  l.stippleBit = bit;
  l.stippleRepeatCount = count;
  const int32_t length = s.length;
  s = savedSpan;
  s.length = length;
}

}  // namespace

extern "C" {

void __glSetupAliasedLine(RenderContext* ctx, VertexRecord* a, VertexRecord* b) {
  LineState& l = ctx->lineState;
  l.lineVertex0 = a;
  l.lineVertex1 = b;
  l.widthCount = ctx->line.aliasedWidth;
  l.pixelCount = 0;
  l.majorLength = 0.0f;
  const float p0[2] = {a->window[0], a->window[1]};
  const float p1[2] = {b->window[0], b->window[1]};
  if (!finite(p0[0]) || !finite(p0[1]) || !finite(p1[0]) || !finite(p1[1])) return;
  const float dx = p1[0] - p0[0], dy = p1[1] - p0[1];
  Axes axes;
  if (!classify(dx, dy, &axes)) return;
  const int M = axes.major, N = 1 - M, dir = axes.dir;
  setSteps(l, axes, dx, dy);

  // Each vertex: the nearest integer r (ties to even), the pixel r - 1 that
  // holds it, and its offset from that pixel's centre.
  float f0[2], f1[2];
  int32_t pixel0 = 0, pixel1 = 0;
  for (int i = 0; i < 2; ++i) {
    const float r0 = std::nearbyint(p0[i]), r1 = std::nearbyint(p1[i]);
    f0[i] = p0[i] - r0;
    f1[i] = p1[i] - r1;
    if (i == M) {
      pixel0 = saturate(r0) - 1;
      pixel1 = saturate(r1) - 1;
    }
  }
  // A pixel is covered when the line leaves its diamond: the first vertex's
  // pixel is skipped when the vertex lies outside the diamond on the side the
  // line moves away to, and the second vertex's pixel is drawn only when the
  // vertex lies outside its diamond beyond it.
  const float fdir = static_cast<float>(dir);
  const int32_t first = pixel0 + (std::fabs(f0[N]) + fdir * f0[M] > 0.5f ? dir : 0);
  const int32_t end = pixel1 + (std::fabs(f1[N]) + fdir * f1[M] > 0.5f ? dir : 0);
  const int32_t count = dir > 0 ? end - first : first - end;
  if (count <= 0) return;

  const float dMajor = p1[M] - p0[M];
  const float dMinor = p1[N] - p0[N];
  l.pixelCount = count;
  l.majorLength = std::fabs(dMajor);
  l.firstPixelDistance = fdir * (static_cast<float>(first) + 1.0f - p0[M]);
  const float slope = dMinor / l.majorLength;  // minor change per pixel along the travel
  const float s = p0[N] + slope * l.firstPixelDistance - static_cast<float>(l.widthCount) * 0.5f;
  (M == 0 ? l.startX : l.startY) = first;
  setMinorStart(l, s, slope);
}

void __glRenderAliasedLine(RenderContext* ctx, VertexRecord* a, VertexRecord* b) {
  __glSetupAliasedLine(ctx, a, b);
  LineState& l = ctx->lineState;
  if (l.pixelCount == 0) return;
  setupAttributes(ctx, a, b, false);
  restartStipple(ctx);
  __glLockBuffers(ctx);
  drawLinePixels(ctx);
  __glUnlockBuffers(ctx);
}

void __glRenderLineFog(RenderContext* ctx, VertexRecord* a, VertexRecord* b) {
  float fogged[2][4] = {};
  const FogBlendProc blend = ctx->primitives.fogBlendProc;
  blend(ctx, fogged[0], b->color, a->fog);
  blend(ctx, fogged[1], b->color, b->fog);
  float* const savedA = a->color;
  float* const savedB = b->color;
  a->color = fogged[0];
  b->color = fogged[1];
  ctx->primitives.lineProcInner(ctx, a, b);
  a->color = savedA;
  b->color = savedB;
}

void __glSetupAntiAliasLine(RenderContext* ctx, VertexRecord* a, VertexRecord* b) {
  LineState& l = ctx->lineState;
  l.lineVertex0 = a;
  l.lineVertex1 = b;
  l.majorLength = 0.0f;
  l.pixelCount = 0;
  // Pixel X spans [X, X + 1) here, its centre at X + 0.5.
  const float p0[2] = {a->window[0] - 0.5f, a->window[1] - 0.5f};
  const float p1[2] = {b->window[0] - 0.5f, b->window[1] - 0.5f};
  if (!finite(p0[0]) || !finite(p0[1]) || !finite(p1[0]) || !finite(p1[1])) return;
  const float dx = p1[0] - p0[0], dy = p1[1] - p0[1];
  l.lineLength = std::sqrt(dx * dx + dy * dy);
  if (dx == 0.0f && dy == 0.0f) return;
  l.dirX = dx / l.lineLength;
  l.dirY = dy / l.lineLength;
  l.normalX = -l.dirY;
  l.normalY = l.dirX;
  Axes axes;
  if (!classify(dx, dy, &axes)) return;
  const int M = axes.major, N = 1 - M, dir = axes.dir;
  setSteps(l, axes, dx, dy);

  const float dMajor = p1[M] - p0[M];
  const float dMinor = p1[N] - p0[N];
  const float length = std::fabs(dMajor);
  const float D = l.lineLength * ctx->line.smoothWidth / length;  // the width across the minor axis
  const float rows = std::ceil(D);
  l.pixelCount = saturate(std::ceil(length)) + 1;
  l.widthCount = saturate(rows) + 1;
  l.majorLength = length;
  const float whole = std::trunc(p0[M]);
  const float H = static_cast<float>(dir) * (whole + 0.5f - p0[M]);
  l.firstPixelDistance = H;
  const float slope = dMinor / length;
  const float s = p0[N] + H * slope - rows * 0.5f;
  (M == 0 ? l.startX : l.startY) = saturate(whole);
  setMinorStart(l, s, slope);
  const float sx = static_cast<float>(l.stepX), sy = static_cast<float>(l.stepY);
  const float cx = static_cast<float>(l.stepXCarry), cy = static_cast<float>(l.stepYCarry);
  l.alongStep = sx * l.dirX + sy * l.dirY;
  l.perpStep = sx * l.normalX + sy * l.normalY;
  l.alongStepCarry = cx * l.dirX + cy * l.dirY;
  l.perpStepCarry = cx * l.normalX + cy * l.normalY;
}

void __glRenderAntiAliasLine(RenderContext* ctx, VertexRecord* a, VertexRecord* b) {
  __glSetupAntiAliasLine(ctx, a, b);
  LineState& l = ctx->lineState;
  if (l.majorLength == 0.0f) return;
  setupAttributes(ctx, a, b, true);
  restartStipple(ctx);
  const bool stipple = (ctx->rasterKey & rasterkey::kLineStipple) != 0;
  const int32_t repeat = ctx->line.stippleRepeat;
  if (stipple) {
    l.invStippleRepeat = 1.0f / static_cast<float>(repeat);
    l.stipplePosition = static_cast<float>(l.stippleBit * repeat + l.stippleRepeatCount) - 0.5f;
  }

  // Along and perpendicular distances of the first pixel's centre from the
  // first vertex.
  const float x0 = a->window[0] - 0.5f, y0 = a->window[1] - 0.5f;
  const float dX = static_cast<float>(l.startX) + 0.5f - x0;
  const float dY = static_cast<float>(l.startY) + 0.5f - y0;
  float A = dX * l.dirX + dY * l.dirY;
  float P = dX * l.normalX + dY * l.normalY;
  LineWalk walk(l);
  const int32_t rows = l.widthCount;
  __glLockBuffers(ctx);
  for (int32_t row = 0; row < rows; ++row) {
    // Each row starts at its first pixel centre more than half a pixel past
    // the first vertex. A step moves A by at least 1/sqrt(2) and the rows'
    // starts lie within the width of the first vertex, so both moves are
    // short; the bound only matters for values no line produces.
    const int32_t bound = rows + 8;
    for (int32_t guard = 0; A > -0.5f && guard < bound; ++guard) {
      const bool carry = walk.unstep();
      A -= carry ? l.alongStepCarry : l.alongStep;
      P -= carry ? l.perpStepCarry : l.perpStep;
    }
    for (int32_t guard = 0; A <= -0.5f && guard < bound; ++guard) {
      const bool carry = walk.step();
      A += carry ? l.alongStepCarry : l.alongStep;
      P += carry ? l.perpStepCarry : l.perpStep;
    }
    l.alongDistance = A;
    l.perpDistance = P;
    l.startX = walk.x;
    l.startY = walk.y;
    l.minorFrac = static_cast<int32_t>(walk.frac);
    drawLinePixels(ctx);
    if (l.yMajor) {
      walk.x += 1;
      A += l.dirX;
      P += l.normalX;
    } else {
      walk.y += 1;
      A += l.dirY;
      P += l.normalY;
    }
  }
  __glUnlockBuffers(ctx);

  if (stipple) {
    const int64_t total = static_cast<int64_t>(l.stippleBit) * repeat + l.stippleRepeatCount +
                          saturate(std::ceil(l.lineLength));
    l.stippleBit = static_cast<int32_t>((total / repeat) % 16);
    l.stippleRepeatCount = static_cast<int32_t>(total % repeat);
  }
}
}
