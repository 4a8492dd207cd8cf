// Conversions between GL colour values and colours held in the context's
// channel scales, shared by the state commands, queries, array converters and
// the accumulation return.
#include <cmath>

#include "geometry/assembly_procs.h"
#include "geometry/normalized_values.h"

using namespace normalized;

namespace {

// [0, top]; zero, -0, negative values and NaN give 0.
inline float clampTo(float v, float top) {
  if (notPositive(v) || std::isnan(v)) return 0.0f;
  return v > top ? top : v;
}

inline void reciprocalScales(const RenderContext* ctx, float* r) {
  const ColorBuffer& f = ctx->frontBuffer;
  r[0] = f.oneOverRed;
  r[1] = f.oneOverGreen;
  r[2] = f.oneOverBlue;
  r[3] = f.oneOverAlpha;
}

// Truncation as the processor converts: values outside the integer range and
// NaN give the integer indefinite value rather than undefined behaviour.
inline GLint truncateToInt(double v) {
  if (!(v > -2147483649.0 && v < 2147483648.0)) return INT32_MIN;
  return static_cast<GLint>(v);
}

}  // namespace

extern "C" {

void __glColorScaleFloat(RenderContext* ctx, GLfloat* out, const GLfloat* in) {
  for (int i = 0; i < 4; ++i) out[i] = in[i] * ctx->colorScales[i];
}

void __glColorScaleClampFloat(RenderContext* ctx, GLfloat* out, const GLfloat* in) {
  for (int i = 0; i < 4; ++i) out[i] = clampTo(in[i] * ctx->colorScales[i], ctx->colorScales[i]);
}

void __glColorClampUnit(RenderContext*, GLfloat* out, const GLfloat* in) {
  for (int i = 0; i < 4; ++i) out[i] = clampTo(in[i], 1.0f);
}

void __glColorFromIntScale(RenderContext* ctx, GLfloat* out, const GLint* in) {
  for (int i = 0; i < 4; ++i) out[i] = fromInt(ctx, in[i]) * ctx->colorScales[i];
}

void __glColorFromIntScaleClamp(RenderContext* ctx, GLfloat* out, const GLint* in) {
  for (int i = 0; i < 4; ++i) out[i] = clampTo(fromInt(ctx, in[i]) * ctx->colorScales[i], ctx->colorScales[i]);
}

void __glColorFromIntClampUnit(RenderContext* ctx, GLfloat* out, const GLint* in) {
  for (int i = 0; i < 4; ++i) out[i] = clampTo(fromInt(ctx, in[i]), 1.0f);
}

void __glColorUnscaleFloat(RenderContext* ctx, GLfloat* out, const GLfloat* in) {
  float r[4];
  reciprocalScales(ctx, r);
  for (int i = 0; i < 4; ++i) out[i] = in[i] * r[i];
}

void __glColorUnscaleInt(RenderContext* ctx, GLint* out, const GLfloat* in) {
  float r[4];
  reciprocalScales(ctx, r);
  const double maximum = ctx->colorConstants[kIntMaximum];
  for (int i = 0; i < 4; ++i) {
    const float unit = in[i] * r[i];
    out[i] = truncateToInt(std::floor(static_cast<double>(unit) * maximum * 0.5));
  }
}

void __glColorClampScaled(RenderContext* ctx, GLfloat* out, const GLfloat* in) {
  for (int i = 0; i < 4; ++i) out[i] = clampTo(in[i], ctx->colorScales[i]);
}
}
