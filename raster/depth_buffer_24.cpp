// The 24-bit depth buffer's frame counter. Each stored word carries the frame
// it was written in, in its top byte; a clear moves the counter, so every word
// of an earlier frame compares as farther than anything of the current one and
// reads as the clear depth. Only a band of 1/128 of the buffer is rewritten per
// clear: over the 128 frames of one run of the counter the bands cover every
// pixel, so when the counter restarts in the other direction no word older
// than the previous run is left.
//
// A run counting down (frame bytes 0x7F .. 0x00) keeps smaller values nearer;
// a run counting up (0x80 .. 0xFF) keeps larger values nearer. The mirrored
// flag (values stored as 1 - depth) lets both directions serve both kinds of
// depth function; the tests apply the function to the stored form.
#include "raster/depth_buffer_forms.h"

namespace {

constexpr uint32_t kDirtyDepth = 0x80;
constexpr uint32_t kFrameBits = 0xFF000000u;

// The function that applies to values stored as 1 - depth.
GLenum mirrorFunction(GLenum f) {
  switch (f) {
    case GL_LESS: return GL_GREATER;
    case GL_LEQUAL: return GL_GEQUAL;
    case GL_GREATER: return GL_LESS;
    case GL_GEQUAL: return GL_LEQUAL;
    default: return f;
  }
}

bool countingUp(const DepthBuffer* buffer) { return buffer->step == kDepthStepUp; }

// The depth that a word of an earlier frame stands for: beyond the far plane
// while larger stored values are farther, before the near plane otherwise.
double representedDepth(const DepthBuffer* buffer) {
  return countingUp(buffer) == (buffer->mirrored != 0) ? 1.0 : 0.0;
}

// The next frame of the run is a sentinel on which the counter restarts.
bool restartDue(const DepthBuffer* buffer) {
  const uint32_t next = buffer->frameBias + buffer->step;
  return countingUp(buffer) ? next == 0 : next == kDepthFullClearBias;
}

void afterMirrorChange(RenderContext* ctx) {
  __glApplyDepthRange(ctx);
  __glBeginMode = kBeginValidate;
  ctx->dirtyGeneral |= kDirtyDepth;
}

DepthDrawableState* sharedState(const DepthBuffer* buffer) {
  const SharedBuffer* shared = buffer->head.shared;
  return shared != nullptr ? static_cast<DepthDrawableState*>(shared->coreData) : nullptr;
}

}  // namespace

bool __glDepthLoadShared(DepthBuffer* buffer) {
  const DepthDrawableState* state = sharedState(buffer);
  // A block written by a record of another form describes other words.
  if (state == nullptr || state->shift != buffer->shift || state->scale == 0) return false;
  const uint8_t wasMirrored = buffer->mirrored;
  buffer->depthMax = state->depthMax;
  buffer->scale = state->scale;
  buffer->frameBias = state->frameBias;
  buffer->valueMask = state->valueMask;
  buffer->step = state->step;
  buffer->fullClear = state->fullClear;
  buffer->mirrored = state->mirrored;
  return wasMirrored != buffer->mirrored;
}

void __glDepthSaveShared(DepthBuffer* buffer) {
  DepthDrawableState* state = sharedState(buffer);
  if (state == nullptr) return;
  state->depthMax = buffer->depthMax;
  state->scale = buffer->scale;
  state->frameBias = buffer->frameBias;
  state->shift = buffer->shift;
  state->valueMask = buffer->valueMask;
  state->step = buffer->step;
  state->fullClear = buffer->fullClear;
  state->mirrored = buffer->mirrored;
}

void __glDepthSyncIn(DepthBuffer* buffer) {
  if (__glDepthLoadShared(buffer)) afterMirrorChange(buffer->head.owner);
}

bool __glDepthAmortiseAllowed(const DepthBuffer* buffer, const RenderContext* ctx) {
  const GLenum f = ctx->depth.function;
  const double clear = ctx->depth.clearValue;
  double wanted;
  if ((f == GL_LESS || f == GL_LEQUAL) && clear == 1.0) {
    wanted = 1.0;
  } else if ((f == GL_GREATER || f == GL_GEQUAL) && clear == 0.0) {
    wanted = 0.0;
  } else {
    return false;
  }
  // Old words keep standing for the depth of the run they were cleared in; a
  // restart chooses the direction from the function, so one that is due fits.
  return representedDepth(buffer) == wanted || restartDue(buffer);
}

extern "C" {

void __glDepthRestartBias(DepthBuffer* buffer) {
  RenderContext* ctx = buffer->head.owner;
  if (ctx == nullptr) return;
  const GLenum f = ctx->depth.function;
  bool changed = false;
  if (buffer->step != 0) {
    if (buffer->step == kDepthStepDown && buffer->frameBias == kDepthFullClearBias) {
      buffer->frameBias = 0x80000000u;
      buffer->step = kDepthStepUp;
      buffer->mirrored = f == GL_LESS || f == GL_LEQUAL;
      changed = true;
    } else if (buffer->step == kDepthStepUp && buffer->frameBias == 0) {
      buffer->frameBias = 0x7F000000u;
      buffer->step = kDepthStepDown;
      buffer->mirrored = f == GL_GREATER || f == GL_GEQUAL;
      changed = true;
    }
  }
  // Worked out on every call, so that a new depth function applies at once
  // and not only from the next restart on.
  buffer->effectiveFunction = buffer->mirrored ? mirrorFunction(f) : f;
  if (changed) {
    __glDepthSaveShared(buffer);
    afterMirrorChange(ctx);
  }
}

uint32_t __glDepthClearValue(DepthBuffer* buffer) {
  __glDepthRestartBias(buffer);
  const RenderContext* ctx = buffer->head.owner;
  const double depth = ctx != nullptr ? ctx->depth.clearValue : 1.0;
  const double scaled = static_cast<double>(buffer->scale) * (buffer->mirrored ? 1.0 - depth : depth);
  const auto v = static_cast<uint32_t>(scaled);
  return (v >> buffer->shift) + buffer->frameBias;
}

// The stored value without the frame byte, as depth (not 1 - depth): what the
// 16- and 32-bit fetches return, so that readers divide by scale >> shift
// whatever the form.
uint32_t __glFetchDepth24(DepthBuffer* buffer, int32_t x, int32_t y) {
  const auto* word = static_cast<const uint32_t*>(__glDepthWord(&buffer->head, x, y));
  const uint32_t far = buffer->scale >> buffer->shift;
  if (word == nullptr) return 0;
  if ((*word & kFrameBits) != buffer->frameBias) return representedDepth(buffer) == 1.0 ? far : 0;
  const uint32_t value = *word & buffer->valueMask;
  return buffer->mirrored ? far - value : value;
}
}

void __glClearDepthBuffer24(DepthBuffer* buffer, const DepthClearBox& box) {
  RenderContext* ctx = buffer->head.owner;
  AncillaryBuffer* head = &buffer->head;
  __glDepthSyncIn(buffer);
  const bool wholeBuffer = box.x0 == 0 && box.y0 == 0 && box.x1 == head->width && box.y1 == head->height;
  if (!wholeBuffer) {
    // Moving the frame counter would clear the pixels outside the box as
    // well: rewrite the box in the current frame instead.
    __glDepthFillBox(head, box, __glDepthClearValue(buffer));
  } else if (buffer->fullClear || !__glDepthAmortiseAllowed(buffer, ctx)) {
    buffer->frameBias = kDepthFullClearBias;
    const uint32_t v = __glDepthClearValue(buffer);
    buffer->fullClear = 0;
    __glDepthFillBox(head, box, v);
  } else {
    buffer->frameBias += buffer->step;
    const uint32_t v = __glDepthClearValue(buffer);
    // Band k of the 128 covers pixels [k n / 128, (k + 1) n / 128) of the
    // buffer in row order: the bands of one run leave no pixel out, whatever
    // the buffer's size.
    const uint32_t k = (buffer->frameBias >> 24) & 0x7F;
    const int32_t w = box.x1 - box.x0;
    const uint64_t n = static_cast<uint64_t>(w) * static_cast<uint32_t>(box.y1 - box.y0);
    auto first = static_cast<int64_t>((k * n) >> 7);
    const auto end = static_cast<int64_t>(((k + 1) * n) >> 7);
    while (first < end) {
      const auto y = static_cast<int32_t>(first / w);
      const auto x = static_cast<int32_t>(first % w);
      const int32_t count = static_cast<int32_t>(end - first < w - x ? end - first : w - x);
      __glDepthFillRun(head, box.x0 + x, box.y0 + y, count, v);
      first += count;
    }
  }
  __glDepthSaveShared(buffer);
}
