// Single-fragment stores: the clip box and the tests the state enables, in a
// fixed order, before the colour store; the picker that chooses them; and the
// alpha- and index-test tables both the stores and the span stages read.
#include "raster/span_pipeline.h"
#include "raster/span_words.h"

namespace {

// Each flag compiles its test in or out, so a test that is off costs no branch per fragment. A
// fragment dropped by one test returns at once and reaches none of the later ones: an alpha
// failure leaves the stencil and depth procedures uncalled.
template <bool Alpha, bool Index, bool Stencil, bool Depth>
void storeFragment(ColorBuffer* buffer, const Fragment* f) {
  RenderContext* ctx = buffer->head.owner;
  const int32_t* box = ctx->windowClipBox;
  // The box is half open: with box[0] = 10 and box[2] = 14, x = 13 is stored and x = 14 is
  // dropped.
  if (f->x < box[0] || f->x >= box[2] || f->y < box[1] || f->y >= box[3]) return;
  if constexpr (Alpha) {
    const uint8_t* table = ctx->front->alphaTestTable;
    // Without a table the test cannot be answered, and the fragment is dropped rather than let
    // through.
    if (table == nullptr) return;
    // Alpha is scaled by the same alphaTestQuantise as the reference in __glBuildAlphaTestTable,
    // so the entry found was compared in the same units.
    if (!table[__glAlphaTestIndex(f->color[3] * ctx->alphaTestQuantise, ctx->alphaTestSize)]) return;
  }
  if constexpr (Index) {
    const uint8_t* table = ctx->front->indexTestTable;
    if (table == nullptr) return;
    if (!table[__glIndexTestIndex(f->color[0], __glIndexTestMask(ctx))]) return;
  }
  StencilBuffer* stencil = &ctx->stencilBuffer;
  if constexpr (Stencil) {
    if (!stencil->test(stencil, f->x, f->y)) {
      stencil->failOp(stencil, f->x, f->y);
      return;
    }
  }
  if constexpr (Depth) {
    DepthBuffer* depth = &ctx->depthBuffer;
    if (!depth->pixelTest(depth, f->x, f->y, f->z)) {
      if constexpr (Stencil) stencil->depthFailOp(stencil, f->x, f->y);
      return;
    }
  }
  // Reached with the depth test compiled out as well: a fragment that meets no depth test counts
  // as having passed it.
  if constexpr (Stencil) stencil->depthPassOp(stencil, f->x, f->y);
  ctx->colorStoreProc(buffer, f);
}

// Entry i: i < r, i == r, ... as the test function of the table asks; the
// comparisons are signed, so a negative reference passes nothing below it.
using TableTest = bool (*)(int32_t i, int32_t r);
// In the order of the GL constants from GL_NEVER to GL_ALWAYS, which are consecutive: GL_LEQUAL -
// GL_NEVER = 3 selects i <= r.
constexpr TableTest kTableTests[8] = {
    [](int32_t, int32_t) { return false; },          [](int32_t i, int32_t r) { return i < r; },
    [](int32_t i, int32_t r) { return i == r; },     [](int32_t i, int32_t r) { return i <= r; },
    [](int32_t i, int32_t r) { return i > r; },      [](int32_t i, int32_t r) { return i != r; },
    [](int32_t i, int32_t r) { return i >= r; },     [](int32_t, int32_t) { return true; },
};

// Builds the table in place, allocating it the first time; a table that
// could not be obtained stays null and is tried again at the next build.
void buildTable(RenderContext* ctx, uint8_t*& table, int32_t size, GLenum function, int32_t reference) {
  if (table == nullptr) table = static_cast<uint8_t*>(__glAlloc(ctx, static_cast<size_t>(size)));
  if (table == nullptr) return;
  const TableTest test = kTableTests[(function - GL_NEVER) & 7];
  // With size 4, GL_GREATER and reference 2 the entries become 0, 0, 0, 1.
  for (int32_t i = 0; i < size; ++i) table[i] = test(i, reference) ? 1 : 0;
}

// Integer part of a float reference, held where an int32 reaches.
int32_t referenceOf(float v) {
  // Written as a negated comparison so that NaN, which fails every ordering, also ends here and
  // never reaches the cast, where it would be undefined.
  if (!(v > -2147483648.0f)) return INT32_MIN;
  // 2147483648 is 2^31, one above INT32_MAX, which a float cannot hold exactly.
  if (!(v < 2147483648.0f)) return INT32_MAX;
  return static_cast<int32_t>(v);
}

}  // namespace

extern "C" {

void __glStoreFragment(ColorBuffer* b, const Fragment* f) { storeFragment<false, false, false, false>(b, f); }
void __glStoreFragmentAlpha(ColorBuffer* b, const Fragment* f) { storeFragment<true, false, false, false>(b, f); }
void __glStoreFragmentStencil(ColorBuffer* b, const Fragment* f) { storeFragment<false, false, true, false>(b, f); }
void __glStoreFragmentAlphaStencil(ColorBuffer* b, const Fragment* f) {
  storeFragment<true, false, true, false>(b, f);
}
void __glStoreFragmentDepth(ColorBuffer* b, const Fragment* f) { storeFragment<false, false, false, true>(b, f); }
void __glStoreFragmentAlphaDepth(ColorBuffer* b, const Fragment* f) { storeFragment<true, false, false, true>(b, f); }
void __glStoreFragmentStencilDepth(ColorBuffer* b, const Fragment* f) {
  storeFragment<false, false, true, true>(b, f);
}
void __glStoreFragmentAlphaStencilDepth(ColorBuffer* b, const Fragment* f) {
  storeFragment<true, false, true, true>(b, f);
}
void __glStoreFragmentIndex(ColorBuffer* b, const Fragment* f) { storeFragment<false, true, false, false>(b, f); }
void __glStoreFragmentIndexStencil(ColorBuffer* b, const Fragment* f) {
  storeFragment<false, true, true, false>(b, f);
}
void __glStoreFragmentIndexDepth(ColorBuffer* b, const Fragment* f) { storeFragment<false, true, false, true>(b, f); }
void __glStoreFragmentIndexStencilDepth(ColorBuffer* b, const Fragment* f) {
  storeFragment<false, true, true, true>(b, f);
}

// The tests have already run once in storeFragment, so the stencil operations are not repeated for
// the second buffer. The buffer passed in only leads to the context.
void __glStoreColorFrontAndBack(ColorBuffer* buffer, const Fragment* f) {
  RenderContext* ctx = buffer->head.owner;
  ctx->front->storeFragment(ctx->front, f);
  ctx->back->storeFragment(ctx->back, f);
}

// Only the colour is discarded: the tests before it still run, with their stencil operations.
void __glStoreColorNone(ColorBuffer*, const Fragment*) {}

// Index: alpha + 2 x stencil + 4 x depth + 8 x index test.
const FragmentStoreProc __glFragmentStoreTable[16] = {
    __glStoreFragment,             __glStoreFragmentAlpha,
    __glStoreFragmentStencil,      __glStoreFragmentAlphaStencil,
    __glStoreFragmentDepth,        __glStoreFragmentAlphaDepth,
    __glStoreFragmentStencilDepth, __glStoreFragmentAlphaStencilDepth,
    __glStoreFragmentIndex,        __glStoreFragmentIndex,
    __glStoreFragmentIndexStencil, __glStoreFragmentIndexStencil,
    __glStoreFragmentIndexDepth,   __glStoreFragmentIndexDepth,
    __glStoreFragmentIndexStencilDepth, __glStoreFragmentIndexStencilDepth,
};

void __glPickFragmentStoreProcs(RenderContext* ctx) {
  const uint32_t k = ctx->rasterKey;
  const bool rgba = ctx->modes.rgbaMode != 0;
  // The colour mode lets through either the alpha or the index bit, never both. RGBA with alpha
  // test and depth gives 1 + 4 = 5, __glStoreFragmentAlphaDepth.
  const int32_t index = ((rgba && (k & rasterkey::kAlphaTest)) ? 1 : 0) +
                        ((k & rasterkey::kStencilTest) ? 2 : 0) + ((k & rasterkey::kDepthValues) ? 4 : 0) +
                        ((!rgba && (k & rasterkey::kIndexTest)) ? 8 : 0);
  ctx->fragmentStoreProc = __glFragmentStoreTable[index];
  if (ctx->colorWritesOff) {
    ctx->colorStoreProc = __glStoreColorNone;
  } else if (ctx->drawToBothBuffers) {
    ctx->colorStoreProc = __glStoreColorFrontAndBack;
  } else {
    // The pointer is copied, so after a buffer pick changes storeFragment this picker must run
    // again; the front-and-back store reads it at each call instead.
    ctx->colorStoreProc = ctx->drawBuffer->storeFragment;
  }
}

void __glBuildAlphaTestTable(RenderContext* ctx) {
  ColorBuffer* front = &ctx->frontBuffer;
  const FragmentOpState& f = ctx->fragmentOps;
  // With alphaMaxf 255, alphaRef 0.5 and a quantise factor of 1, 127.5 truncates to 127, so
  // GL_GREATER passes from entry 128 on.
  const int32_t r = referenceOf(front->alphaMaxf * f.alphaRef * ctx->alphaTestQuantise);
  buildTable(ctx, front->alphaTestTable, ctx->alphaTestSize, f.alphaFunc, r);
}

void __glBuildIndexTestTable(RenderContext* ctx) {
  if (!ctx->modes.colorIndexMode) return;
  ColorBuffer* front = &ctx->frontBuffer;
  const FragmentOpState& f = ctx->fragmentOps;
  // One entry for each value up to the mask: a mask of 255 gives 256 entries.
  const int32_t size = static_cast<int32_t>(__glIndexTestMask(ctx)) + 1;
  // The reference is not masked: 300 against 256 entries passes every index under GL_LESS and none
  // under GL_EQUAL.
  buildTable(ctx, front->indexTestTable, size, f.indexFunc, referenceOf(f.indexRef));
}
}
