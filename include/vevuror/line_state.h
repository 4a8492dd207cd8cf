// The line rasteriser's records: LineState, which says which pixels a line
// covers and how to step from one to the next, and the line stage lists the
// line picker assembles. The line stages read both; only the stipple
// counters carry over from one line to the next.
#pragma once
#include <cstdint>

#include "vevuror/span_state.h"

struct RenderContext;
struct VertexRecord;

// The line stage lists hold the stipple, clip, test, shading, fog, coverage
// and store stages of one state.
constexpr int kMaxLineStages = 16;

struct LineState {
  int32_t stippleBit;          // current line-stipple pattern bit, 0 .. 15
  int32_t stippleRepeatCount;  // pixels already drawn with that bit
  int32_t yMajor;              // 0 x-major, 1 y-major
  int32_t pixelCount;          // pixels along the major axis
  float firstPixelDistance;    // first vertex to the first pixel's centre line, along the major axis
  float majorLength;           // extent along the major axis (0: nothing to draw)
  int32_t startX, startY;      // first pixel, biased window coordinates
  int32_t stepX, stepXCarry;   // x change per pixel without and with a carry
  int32_t stepY, stepYCarry;
  int32_t minorFrac;           // minor fraction in units of 2^-31
  int32_t minorFracStep;       // signed slope times 2^31
  float lineFogStart;
  int32_t widthCount;          // parallel pixel rows
  VertexRecord* lineVertex0;
  VertexRecord* lineVertex1;
  // Antialiased lines only.
  float lineLength;
  float dirX, dirY;
  float normalX, normalY;
  float alongStep, alongStepCarry;
  float perpStep, perpStepCarry;
  float alongDistance, perpDistance;  // of the current row's first pixel
  float stipplePosition;
  float invStippleRepeat;
};

using LineContinuation = void (*)(RenderContext* ctx);

struct LinePipeline {
  SpanStage stages[kMaxLineStages];
  SpanStage maskedStages[kMaxLineStages];
  int32_t leadCount;   // stages the line span procedure runs once per line
  int32_t splitIndex;  // where the per-row or per-buffer repetition starts
  int32_t stageCount;
  void (*lineSpanProc)(RenderContext* ctx);
  LineContinuation continuation[2];        // after the lead stages: plain, masked
  LineContinuation bufferContinuation[2];  // after a wide line's row: plain, masked
};
