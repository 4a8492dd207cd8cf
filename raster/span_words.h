// Mask-word helpers shared by the span stages: bit 31 of word 0 is the first
// fragment of the span, 1 means alive.
#pragma once
#include <bit>

#include "vevuror/render_context.h"

// Mask words that cover n fragments.
inline int32_t __glSpanWords(int32_t n) { return (n + 31) >> 5; }

inline bool __glSpanAlive(const uint32_t* words, int32_t i) {
  return (words[i >> 5] << (i & 31) & 0x80000000u) != 0;
}

// The bits of mask word `word` that stand for fragments of an n-fragment span.
inline uint32_t __glSpanWordBits(int32_t n, int32_t word) {
  const int32_t left = n - (word << 5);
  return left >= 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> left);
}

// Live fragments among the first n.
inline int32_t __glSpanAliveCount(const uint32_t* words, int32_t n) {
  int32_t alive = 0;
  const int32_t count = __glSpanWords(n);
  for (int32_t w = 0; w < count; ++w) alive += std::popcount(words[w] & __glSpanWordBits(n, w));
  return alive;
}

// Mask words for n fragments of which the first `dead` are dead.
inline void __glSpanMaskFrom(uint32_t* words, int32_t n, int32_t dead) {
  const int32_t count = __glSpanWords(n);
  for (int32_t w = 0; w < count; ++w) {
    const int32_t first = dead - (w << 5);
    words[w] = first <= 0 ? 0xFFFFFFFFu : first >= 32 ? 0u : 0xFFFFFFFFu >> first;
  }
}

// The stipple pattern of the span's row with bit 31 at its first fragment.
// Positions are reduced modulo 32 as unsigned values so that spans left of
// the window bias still pick a row and a rotation inside the pattern.
inline uint32_t __glStippleWord(const RenderContext* ctx) {
  const SpanState& span = ctx->span;
  int32_t row = span.y;
  if (ctx->topDown) row = ctx->drawableHeight + ctx->limits.windowBiasY - span.y - 1;
  const uint32_t word = ctx->spanPipeline.stipple[static_cast<uint32_t>(row) & 31];
  return std::rotl(word, static_cast<int>(static_cast<uint32_t>(span.x) & 31));
}

// Alpha-test table index: the quantised alpha truncated toward zero and held
// inside [0, size), so that alphas beyond the buffer's range read the end
// entries rather than memory outside the table. NaN reads entry 0.
inline int32_t __glAlphaTestIndex(float value, int32_t size) {
  if (!(value > 0.0f)) return 0;
  if (value >= static_cast<float>(size)) return size - 1;
  return static_cast<int32_t>(value);
}

// The index-test table covers the buffer's index bits, at most 16 of them.
constexpr int32_t kIndexTestMaxBits = 16;
inline uint32_t __glIndexTestMask(const RenderContext* ctx) {
  int32_t bits = ctx->modes.colorBits;
  if (bits < 0) bits = 0;
  if (bits > kIndexTestMaxBits) bits = kIndexTestMaxBits;
  return (1u << bits) - 1;
}

// Index-test table index: the index truncated toward zero and wrapped into
// the buffer's index bits, as the index stores wrap what they write; values
// no integer holds read entry 0.
inline uint32_t __glIndexTestIndex(float index, uint32_t mask) {
  if (!(index > -2147483648.0f && index < 2147483648.0f)) return 0;
  return static_cast<uint32_t>(static_cast<int32_t>(index)) & mask;
}

// The plain form of a testing stage: test(i) decides fragment i (and does its
// side effects); every mask word is written from scratch, the result says
// whether anything failed and the all-rejected flag is set when nothing passed.
template <typename Test>
inline uint8_t __glPlainSpanTest(RenderContext* ctx, Test test) {
  SpanState& span = ctx->span;
  const int32_t n = span.length;
  int32_t failed = 0;
  for (int32_t base = 0; base < n; base += 32) {
    uint32_t word = 0xFFFFFFFFu;
    const int32_t end = n - base < 32 ? n : base + 32;
    uint32_t bit = 0x80000000u;
    for (int32_t i = base; i < end; ++i, bit >>= 1) {
      if (!test(i)) {
        word &= ~bit;
        ++failed;
      }
    }
    span.maskWords[base >> 5] = word;
  }
  if (failed == 0) return 0;
  if (failed == n) span.allRejected = 1;
  return 1;
}

