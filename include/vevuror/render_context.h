// RenderContext: one OpenGL rendering context, allocated zero-filled in one
// piece and never moved. Its regions stand in a fixed order; each subsystem
// fills in the region it owns. Generated code addresses fields by offsetof, so
// the record may grow inside a region without breaking it.
#pragma once
#include <GL/gl.h>
#include <cstdint>

#include "vevuror/accum_buffer.h"
#include "vevuror/blend_state.h"
#include "vevuror/color_buffer.h"
#include "vevuror/depth_buffer.h"
#include "vevuror/dispatch.h"
#include "vevuror/display_list.h"
#include "vevuror/drawable_records.h"
#include "vevuror/lighting_state.h"
#include "vevuror/line_state.h"
#include "vevuror/edge_walker.h"
#include "vevuror/span_state.h"
#include "vevuror/gl_state.h"
#include "vevuror/validation.h"
#include "vevuror/current_values.h"
#include "vevuror/matrix.h"
#include "vevuror/texgen_state.h"
#include "vevuror/transform_state.h"
#include "vevuror/vertex_record.h"
#include "vevuror/stencil_buffer.h"
#include "vevuror/pixel_state.h"
#include "vevuror/primitive_assembly.h"
#include "vevuror/texture_state.h"

struct RenderContext;
struct PerfHistogram;
struct OgCacheEntry;
struct OgLayoutMap;

using ContextProc = void (*)(RenderContext* ctx);

// The procedures a context offers the window-system layer.
struct ContextProcs {
  GLboolean (*destroy)(RenderContext* ctx);
  GLboolean (*loseCurrent)(RenderContext* ctx);
  GLboolean (*makeCurrent)(RenderContext* ctx);
  GLboolean (*shareLists)(RenderContext* ctx, RenderContext* other);
  GLboolean (*copy)(RenderContext* destination, RenderContext* source, GLuint mask);
  void (*flush)(RenderContext* ctx);
  void (*notifyResize)(RenderContext* ctx, int32_t width, int32_t height);
  void (*lock)(RenderContext* ctx);
  void (*unlock)(RenderContext* ctx);
};
static_assert(sizeof(ContextProcs) == 9 * 4);

// Life-cycle flag bits.
constexpr uint32_t kContextValidated = 0x1;    // a make-current has run validation
constexpr uint32_t kContextInitialized = 0x2;  // the first make-current has completed

// The number of GL primitive modes, GL_POINTS .. GL_POLYGON.
constexpr int kPrimitiveModes = 10;

// Implementation limits, fixed at creation.
struct ImplementationLimits {
  int32_t lights;
  int32_t clipPlanes;
  int32_t textureTargets;
  int32_t textureEnvironments;
  int32_t maxViewportWidth;
  int32_t maxViewportHeight;
  int32_t windowBiasX;
  int32_t windowBiasY;
  int32_t textureLevels;
  int32_t maxTextureLevels;
  int32_t maxTextureSize;
  int32_t subpixelBits;
  float pointSizeMin, pointSizeMax, pointSizeGranularity;
  float lineWidthMin, lineWidthMax, lineWidthGranularity;
  int32_t maxEvalOrder;
  int32_t maxPixelMapTable;
  int32_t attribStackDepth;
  int32_t clientAttribStackDepth;
  int32_t nameStackDepth;
  int32_t modelViewStackDepth;
  int32_t projectionStackDepth;
  int32_t textureStackDepth;
};

// The 25 picker words; validation runs them in this order under the dirty bits.
struct PickProcs {
  ContextProc callValidate;
  ContextProc blend;
  ContextProc colorMaterial;
  ContextProc texture;
  ContextProc texGen;
  ContextProc fog;
  ContextProc matrix;
  ContextProc point;
  ContextProc line;
  ContextProc triangle;
  ContextProc bitmap;
  ContextProc pixel;
  ContextProc shade;
  ContextProc clipInterp;
  ContextProc drawBuffer;
  ContextProc fragmentStore;
  ContextProc span;
  ContextProc vertex;
  ContextProc vertexArrays;
  void (*transform)(RenderContext* ctx, MatrixRecord* m);
  void (*inverseTransform)(RenderContext* ctx, MatrixRecord* m);
  void (*combinedMatrix)(RenderContext* ctx, MatrixRecord* combined);
  void (*objectEyePosition)(RenderContext* ctx, MatrixStackEntry* entry);
  ContextProc depth;
  ContextProc validate;
};
static_assert(sizeof(PickProcs) == 25 * 4);

// One per-context code cache of generated routines.
struct OgCache {
  OgCacheEntry* entries;
  OgCacheEntry* head;
  uint8_t* code;        // where the code slots are written
  uint8_t* codeRun;     // the same slots as the processor runs them
  int32_t codeBytes;
  int32_t count;
  int32_t slotBytes;
};

struct CodeCacheParams {
  int32_t triangleEntries;
  int32_t triangleSlotBytes;
  int32_t scratchBytes;
  int32_t spanEntries;
  int32_t spanSlotBytes;
};

struct RenderContext {
  // 1. What the window-system layer gave the context.
  ContextImports imports;
  // 2. What the window-system layer calls.
  ContextProcs procs;
  // 3. Life-cycle flags.
  uint32_t lifeFlags;

  // 4. The GL state vector, grouped as the attribute stacks save it.
  CurrentValues current;
  PointAttribs point;
  LineAttribs line;
  PolygonAttribs polygon;
  StippleAttribs polygonStipple;
  PixelState pixel;
  LightingAttribs lighting;
  FogAttribs fog;
  DepthAttribs depth;
  AccumAttribs accum;
  StencilAttribs stencil;
  ViewportState viewportState;
  TransformModeState transformMode;
  EnableAttribs enable;
  CullVertexState cullVertex;
  FragmentOpState fragmentOps;
  HintAttribs hints;
  TexGenState texGenState;
  ScissorState scissor;

  // 5. Render mode and the pending error.
  GLenum renderMode;
  GLenum error;

  // 6. The framebuffer description the context was created for.
  ModeBlock modes;

  // 7. Constants and the identification strings.
  float half;
  float one;
  float colorConstants[6];
  const char* vendor;
  const char* renderer;
  const char* version;
  const char* extensions;

  // 8. Implementation limits and the values derived from them.
  ImplementationLimits limits;
  float windowBiasXf;
  float windowBiasYf;
  float windowEpsilon;
  float halfMinusEpsilon;
  float colorScales[4];  // the channel scales stored colours are held in
  int32_t drawableWidth;
  int32_t drawableHeight;
  int32_t alphaTestSize;
  float alphaTestQuantise;

  // 9. Unsigned byte to float.
  float ubyteToFloat[256];

  // 10. Orientation.
  uint8_t topDown;
  int32_t rowStep;

  // 11. Code-cache parameters.
  CodeCacheParams codeCacheParams;

  // 12. Feedback, name stack and selection.
  uint32_t* nameStackBase;
  uint32_t* nameStackTop;
  uint8_t nameStackOverflow;

  // 13. Display lists.
  ListState lists;

  // 14. Vertex arrays.
  ArrayEnableState arrayEnables;
  uint32_t pipelineFlags;  // AP_NULL_PRIMITIVES and the array pipeline's flags

  // 15. The dispatch fields.
  DispatchTable* activeDispatch;
  DispatchTable compileDispatchCopy;
  DispatchTable immediateDispatchCopy;
  DispatchTable savedDispatch;

  // 16. Dirty words.
  uint32_t dirtyAncillary;
  uint32_t dirtyGeneral;

  // 17. Colour buffers chosen by the pickers.
  ColorBuffer* drawBuffer;
  ColorBuffer* readBuffer;
  ColorBuffer* colorBufferToLock;
  uint8_t drawToBothBuffers;
  uint8_t colorWritesOff;  // no draw buffer: fragments change no colour

  // 18. Flush and finish; drawable lock and unlock (null until validation).
  ContextProc flushProc;
  ContextProc finishProc;
  ContextProc lockProc;
  ContextProc unlockProc;

  // 19. Pickers.
  PickProcs pick;

  // 20. Procedure slots filled by the defaults, the pickers and state commands.
  MatrixProcs matrixProcs;
  VertexProcs vertexProcs;
  VertexAttributeProcs vertexAttributeProcs;
  VertexProc vertexProc;  // the current primitive's vertex procedure
  ContextProc beginProcs[kPrimitiveModes];
  ContextProc endProc;
  ColorMaterialProc colorMaterialProc;  // writes the current colour into a material
  ContextProc currentColorProc;  // runs after every change of the current colour
  LightVertexProc lightVertex;       // called by vertex completion
  LightVertexProc lightVertexInner;  // the lighting the fog wrappers call
  LightVertexProc lightVertexPlain;  // lighting without fog, for the raster position
  MaterialState* colorMaterialMaterial;  // null for both faces
  MaterialDerived* colorMaterialDerived;
  ContextProc perModuleFreeHook;
  ContextProc scissorChanged;
  ContextProc viewportChanged;
  ContextProc updateWindowClipBox;
  // Completes the vertices already given in an open primitive before a state
  // change they must not see; set by primitive assembly.
  ContextProc completePendingVertices;
  AssemblyProcs assembly;
  SpanPipeline spanPipeline;
  SpanStageSources spanStageSources;
  LinePipeline linePipeline;
  FragmentStoreProc fragmentStoreProc;  // tests, then the colour store
  FragmentStoreProc colorStoreProc;
  TextureProc textureProc;
  ListArenaProcs arenaProcs;
  PrimitiveProcs primitives;
  BlendProcs blendProcs;
  ValidationProcs validation;
  DepthCompareProc depthCompare;  // the span and line stages' depth test

  // 21. Attribute stacks.
  void** attribStackBase;
  void** attribStackTop;
  void** clientAttribStackBase;
  void** clientAttribStackTop;

  // 22. Vertex records.
  VertexRecords vertices;
  VertexRecord* provokingVertex;  // whose colour a flat primitive takes
  AssemblyState assemblyState;

  // 23. Need masks, per-light records, texture state, evaluator scratch,
  // matrix stacks.
  DerivedState derived;
  LightSource* lights;
  LightDerived* lightDerived;
  SpecTableCache* specularTableCache;
  LightDerived* enabledLights;
  MaterialDerived frontMaterialDerived;
  MaterialDerived backMaterialDerived;
  TextureState texture;
  TextureRecord* currentTexture;  // chosen at validation; null when nothing is textured
  MatrixStacks matrixStacks;

  // 24. The clip box and the viewport-in-window byte.
  int32_t windowClipBox[4];
  uint8_t viewportInWindow;

  // 25. Span state and the RasterKey.
  float (*spanColors)[4];
  float (*spanDestColors)[4];
  uint32_t* spanMasks;
  uint32_t rasterKey;
  SpanState span;
  LineState lineState;
  PixelTransferCache pixelCache;
  EdgeWalker edgeWalker;
  TriangleSetup triangleSetup;
  FaceState face;

  // 26. Drawable lock nesting.
  int32_t lockCount;

  // 27. Buffer records.
  ColorBuffer* front;
  ColorBuffer* back;
  ColorBuffer frontBuffer;
  ColorBuffer backBuffer;
  StencilBuffer stencilBuffer;
  DepthBuffer depthBuffer;
  AccumBuffer accumBuffer;
  AncillaryBuffer ownershipMask;

  // 28. The drawable, the vertex batch cache, the generated-code caches.
  DrawableBuffers* drawable;
  OgCache triangleCache;
  OgCache spanCache;
  uint8_t* ogScratch;
  OgLayoutMap* ogLayoutMap;

  // 29. Histogram and the drawable binding word.
  PerfHistogram* histogram;
  int32_t drawableBinding;
};

extern "C" {
RenderContext* __glCreateContext(const ContextImports* imports, const ModeBlock* modes);
bool __glInitContext(RenderContext* ctx);
GLboolean __glMakeCurrent(RenderContext* ctx);
GLboolean __glLoseCurrent(RenderContext* ctx);
GLboolean __glShareContext(RenderContext* ctx, RenderContext* other);
GLboolean __glCopyContextState(RenderContext* destination, RenderContext* source, GLuint mask);
void __glContextFlush(RenderContext* ctx);
void __glNotifyResize(RenderContext* ctx, int32_t width, int32_t height);
void __glLockBuffers(RenderContext* ctx);
void __glUnlockBuffers(RenderContext* ctx);
GLboolean __glContextDestroy(RenderContext* ctx);
GLboolean __glDestroyContextAndRecord(RenderContext* ctx);
void __glDestroyContext(RenderContext* ctx);
void __glCreateBuffers(RenderContext* ctx);
void __glInstallDefaultProcs(RenderContext* ctx);
void __glSetDefaultState(RenderContext* ctx);
void __glUpdateColorScales(RenderContext* ctx);
void __glCheckViewportInWindow(RenderContext* ctx);
// The clip box from the drawable's present size, then the byte from it.
void __glRefreshViewportInWindow(RenderContext* ctx);
void __glCallValidate(RenderContext* ctx);
void __glValidate(RenderContext* ctx);
}

// Allocation through the context's imports.
inline void* __glAlloc(RenderContext* ctx, size_t bytes) { return ctx->imports.alloc(ctx, bytes); }
inline void* __glCalloc(RenderContext* ctx, size_t count, size_t size) {
  return ctx->imports.calloc(ctx, count, size);
}
inline void __glFree(RenderContext* ctx, void* block) { ctx->imports.free(ctx, block); }
