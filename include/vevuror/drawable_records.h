// Records the window-system layer and the GL core share: the imports a new
// context receives, the framebuffer description, and the drawable's buffers.
// Their field order is fixed: both sides fill and read the same words.
#pragma once
#include <cstddef>
#include <cstdint>

struct RenderContext;
struct DrawableBuffers;
struct SharedBuffer;

// The nine words the window-system layer hands a new context.
struct ContextImports {
  void* (*alloc)(RenderContext* ctx, size_t bytes);                     // zero-filled
  void* (*calloc)(RenderContext* ctx, size_t count, size_t size);       // zero-filled
  void* (*realloc)(RenderContext* ctx, void* block, size_t bytes);      // grows zero-filled
  void (*free)(RenderContext* ctx, void* block);
  void (*warning)(RenderContext* ctx, const char* text);
  void (*fatal)(RenderContext* ctx, const char* text);
  DrawableBuffers* (*getDrawableBuffers)(RenderContext* ctx);
  void (*getDrawableSize)(RenderContext* ctx, int32_t* width, int32_t* height);
  void* contextNode;  // the window-system layer's own record
};
static_assert(sizeof(ContextImports) == 9 * 4);

// The framebuffer description derived from a pixel format.
struct ModeBlock {
  uint8_t rgbaMode;
  uint8_t colorIndexMode;
  uint8_t doubleBuffered;
  uint8_t stereo;
  uint8_t haveAccumBuffer;
  uint8_t haveDepthBuffer;
  uint8_t haveStencilBuffer;
  int32_t redBits, greenBits, blueBits, alphaBits;
  int32_t redMask, greenMask, blueMask, alphaMask;
  int32_t colorBits;  // index bits in colour-index mode
  int32_t accumRedBits, accumGreenBits, accumBlueBits, accumAlphaBits;
  int32_t depthBits;
  int32_t stencilBits;
  int32_t auxBuffers;
};
static_assert(offsetof(ModeBlock, redBits) == 8);
static_assert(sizeof(ModeBlock) == 8 + 16 * 4);

// The memory descriptor of one buffer of a drawable, shared by every context
// bound to it.
using SharedBufferProc = void (*)(SharedBuffer* buffer, DrawableBuffers* drawable);
struct SharedBuffer {
  int32_t width;
  int32_t height;
  int32_t bits;
  void* base;
  int32_t allocatedBytes;
  int32_t elementSize;
  int32_t bytesPerRow;
  SharedBufferProc update;
  SharedBufferProc lock;
  SharedBufferProc unlock;
  uintptr_t backEndWord;
  void* backEndData;
  SharedBufferProc free;
  void* coreData;
};
static_assert(sizeof(SharedBuffer) == 14 * 4);

// A rectangle in window coordinates, right and bottom exclusive.
struct VisibleRect {
  int32_t left, top, right, bottom;
};

// The part of a drawable handed to the GL core.
struct DrawableBuffers {
  ModeBlock* modes;
  int32_t boundWidth;
  int32_t boundHeight;
  int32_t topDown;     // row 0 of memory is the top row on screen
  int32_t spareWord;   // read at make-current, written back at lose-current
  SharedBuffer front;
  SharedBuffer back;
  SharedBuffer accum;
  SharedBuffer depth;
  SharedBuffer stencil;
  int32_t reserved;
  SharedBuffer ownershipMask;
  int32_t visibleRectCount;
  VisibleRect* visibleRects;
  void* (*alloc)(size_t bytes);
  void* (*calloc)(size_t count, size_t size);
  void* (*realloc)(void* block, size_t bytes);
  void (*free)(void* block);
  void (*addSwapHint)(DrawableBuffers* drawable, int32_t x, int32_t y, int32_t width, int32_t height);
  void (*setClip)(DrawableBuffers* drawable, int32_t x, int32_t y, int32_t width, int32_t height);
  void* drawable;  // the window-system layer's Drawable
  void (*coreFreeHook)(DrawableBuffers* drawable);
};
static_assert(offsetof(DrawableBuffers, front) == 20);
static_assert(offsetof(DrawableBuffers, ownershipMask) == 20 + 5 * 56 + 4);

// The common head of every software buffer record.
struct AncillaryBuffer {
  RenderContext* owner;
  int32_t width;
  int32_t height;
  int32_t bits;
  void* base;
  int32_t allocatedBytes;
  int32_t elementSize;
  int32_t elementShift;
  int32_t pixelsPerRow;
  int32_t bytesPerRow;
  void (*bind)(AncillaryBuffer* buffer, SharedBuffer* shared, RenderContext* ctx);
  void (*detach)(AncillaryBuffer* buffer, RenderContext* ctx);
  void (*resize)(AncillaryBuffer* buffer, int32_t width, int32_t height);
  void (*free)(AncillaryBuffer* buffer, RenderContext* ctx);
  SharedBuffer* shared;
};
static_assert(sizeof(AncillaryBuffer) == 15 * 4);
