// The immediate per-vertex commands: glVertex fills a record, transforms it
// and hands it to the open primitive; the attribute commands only change the
// current values the next vertices take.
#include <cstring>

#include "geometry/assembly_procs.h"
#include "geometry/normalized_values.h"

using namespace normalized;

namespace {

// Turns the typed immediate-mode calls into floats and either stores them as current values or
// builds a vertex from them. The scalar, integer and double vertex forms convert their arguments
// and go through the active dispatch table to the float vector form of the same size. That form
// fills the record at nextVertex, transforms it, computes its clip code and calls the capture
// procedure, so attributes must be set before the vertex that is to use them. The state is shared
// through the current context, which is read again on each call.
inline RenderContext* current() { return __glCurrentContext; }

// Normalised values by component type, for glColor and glNormal3.
inline float norm(const RenderContext* ctx, GLbyte c) { return fromByte(ctx, c); }
// Overload resolution on the GL component type picks the conversion, which lets one macro body
// below serve every type. The context is passed because the conversions take it as an argument.
inline float norm(const RenderContext* ctx, GLubyte c) { return fromUbyte(ctx, c); }
inline float norm(const RenderContext* ctx, GLshort c) { return fromShort(ctx, c); }
inline float norm(const RenderContext* ctx, GLushort c) { return fromUshort(ctx, c); }
inline float norm(const RenderContext* ctx, GLint c) { return fromInt(ctx, c); }
inline float norm(const RenderContext* ctx, GLuint c) { return fromUint(ctx, c); }
// Float and double components go through a conversion of their own too, so the macros need no
// special case for them.
inline float norm(const RenderContext* ctx, GLfloat c) { return fromFloat(ctx, c); }
inline float norm(const RenderContext* ctx, GLdouble c) { return fromDouble(ctx, c); }

// Plain values (coordinates, texture coordinates, indexes): nearest float.
template <typename T>
inline float plain(T c) {
  // A GLint beyond 24 significant bits loses its low bits: 16777217 becomes 16777216.0f.
  return static_cast<float>(c);
}

// The plain vertex procedure for n coordinates: fill, transform, clip code,
// then capture, which hands the record to the primitive.
template <int N>
inline void plainVertex(const GLfloat* p) {
  RenderContext* ctx = current();
  // The record is taken but nextVertex is not advanced here; the primitive's vertex procedure
  // decides where the next vertex goes. After endPrimitive that procedure is a no-op, so
  // nextVertex stays where it is and a further vertex overwrites the same record.
  VertexRecord* v = ctx->vertices.nextVertex;
  const VertexProcs& procs = ctx->vertexProcs;
  // Read from the top of the stack for each vertex, so a change of the top matrix needs no notice
  // here.
  const MatrixRecord& combined = ctx->matrixStacks.modelViewTop->combined;
  // Records are reused within a primitive, so the bits of the previous vertex must go. A stale bit
  // would make completeIfMissing skip work and draw with the old vertex's data.
  v->has = 0;
  v->obj[0] = p[0];
  v->obj[1] = p[1];
  // N is a constant, so p[2] and p[3] are read only when the caller's array has them; the
  // two-coordinate form gets an array of two floats.
  v->obj[2] = N >= 3 ? p[2] : 0.0f;
  // Absent coordinates default to z = 0 and w = 1: glVertex2s(3, 4) arrives here as {3.0, 4.0} and
  // is stored as (3, 4, 0, 1).
  v->obj[3] = N == 4 ? p[3] : 1.0f;
  if constexpr (N == 2) {
    // The completion, transform and clip-code procedures must all be the ones for the same
    // coordinate count. Completion is only recorded here; it runs later, when a drawing or
    // clipping step finds attributes missing from v->has.
    v->complete = procs.completeProc2;
    combined.xform2(v->clip, v->obj, &combined);
    // The transform comes first so that v->clip belongs to this vertex when the clip-code
    // procedure gets the record.
    v->clipCode = procs.clipCodeProc2(ctx, v);
  } else if constexpr (N == 3) {
    v->complete = procs.completeProc3;
    combined.xform3(v->clip, v->obj, &combined);
    v->clipCode = procs.clipCodeProc3(ctx, v);
  } else {
    v->complete = procs.completeProc4;
    combined.xform4(v->clip, v->obj, &combined);
    v->clipCode = procs.clipCodeProc4(ctx, v);
  }
  // This has to be the last step, because capture leads on to the primitive, which may draw at
  // once. The third vertex of a triangle, for instance, has its clip code tested, is handed off
  // and sends nextVertex back to record 0, all within this call.
  procs.captureProc(ctx, v);
}

// Calling through the table instead of plainVertex means that whatever is installed as glVertex2fv
// also receives the scalar, integer and double forms. The array lives only for the duration of the
// call, so the procedure must read it before returning.
inline void vertex2(float x, float y) {
  const GLfloat v[2] = {x, y};
  current()->activeDispatch->glVertex2fv(v);
}
inline void vertex3(float x, float y, float z) {
  const GLfloat v[3] = {x, y, z};
  current()->activeDispatch->glVertex3fv(v);
}
inline void vertex4(float x, float y, float z, float w) {
  const GLfloat v[4] = {x, y, z, w};
  current()->activeDispatch->glVertex4fv(v);
}

// All four components are stored before currentColorProc runs, so the procedure sees a whole
// colour and not a mix of old and new. Code that writes currentColor by another route has to make
// the same call.
inline void setColor(RenderContext* ctx, float r, float g, float b, float a) {
  float* c = ctx->current.currentColor;
  c[0] = r;
  c[1] = g;
  c[2] = b;
  c[3] = a;
  ctx->currentColorProc(ctx);
}

// All four components are written every time, so a shorter form cannot leave r or q from an
// earlier call; the callers pass 0 for a missing t or r and 1 for a missing q.
inline void setTexCoord(float s, float t, float r, float q) {
  float* c = current()->current.currentTexCoord;
  c[0] = s;
  c[1] = t;
  c[2] = r;
  c[3] = q;
}

// Only three words are written, although capture copies four; the fourth keeps its value. The
// normal is stored as given, without being brought to unit length.
inline void setNormal(RenderContext* ctx, float x, float y, float z) {
  float* n = ctx->current.currentNormal;
  n[0] = x;
  n[1] = y;
  n[2] = z;
}

}  // namespace

extern "C" {

// These three are the end of the route and are what __glPickVcacheProcs puts in the table. They
// must not call vertex2, vertex3 or vertex4, which would come back here through the table without
// end.
void APIENTRY __glImmVertex2fv(const GLfloat* v) { plainVertex<2>(v); }
void APIENTRY __glImmVertex3fv(const GLfloat* v) { plainVertex<3>(v); }
void APIENTRY __glImmVertex4fv(const GLfloat* v) { plainVertex<4>(v); }

// The suffix is pasted into the function name and T is the argument type, so each use defines the
// 2, 3 and 4 coordinate functions for one type.
#define VERTEX_FORMS(suffix, T)                                                                          \
  void APIENTRY __glImmVertex2##suffix(T x, T y) { vertex2(plain(x), plain(y)); }                        \
  void APIENTRY __glImmVertex3##suffix(T x, T y, T z) { vertex3(plain(x), plain(y), plain(z)); }         \
  void APIENTRY __glImmVertex4##suffix(T x, T y, T z, T w) {                                             \
    vertex4(plain(x), plain(y), plain(z), plain(w));                                                     \
  }
// There is no float use of this macro, because the float vector forms are the functions defined
// directly above.
#define VERTEX_VECTOR_FORMS(suffix, T)                                                                   \
  void APIENTRY __glImmVertex2##suffix##v(const T* v) { vertex2(plain(v[0]), plain(v[1])); }             \
  void APIENTRY __glImmVertex3##suffix##v(const T* v) { vertex3(plain(v[0]), plain(v[1]), plain(v[2])); } \
  void APIENTRY __glImmVertex4##suffix##v(const T* v) {                                                  \
    vertex4(plain(v[0]), plain(v[1]), plain(v[2]), plain(v[3]));                                         \
  }
VERTEX_FORMS(d, GLdouble)
VERTEX_FORMS(f, GLfloat)
VERTEX_FORMS(i, GLint)
VERTEX_FORMS(s, GLshort)
VERTEX_VECTOR_FORMS(d, GLdouble)
VERTEX_VECTOR_FORMS(i, GLint)
VERTEX_VECTOR_FORMS(s, GLshort)
#undef VERTEX_FORMS
#undef VERTEX_VECTOR_FORMS

#define TEXCOORD_FORMS(suffix, T)                                                                           \
  void APIENTRY __glImmTexCoord1##suffix(T s) { setTexCoord(plain(s), 0.0f, 0.0f, 1.0f); }                  \
  void APIENTRY __glImmTexCoord2##suffix(T s, T t) { setTexCoord(plain(s), plain(t), 0.0f, 1.0f); }         \
  void APIENTRY __glImmTexCoord3##suffix(T s, T t, T r) { setTexCoord(plain(s), plain(t), plain(r), 1.0f); } \
  void APIENTRY __glImmTexCoord4##suffix(T s, T t, T r, T q) {                                              \
    setTexCoord(plain(s), plain(t), plain(r), plain(q));                                                    \
  }                                                                                                         \
  void APIENTRY __glImmTexCoord1##suffix##v(const T* v) { setTexCoord(plain(v[0]), 0.0f, 0.0f, 1.0f); }     \
  void APIENTRY __glImmTexCoord2##suffix##v(const T* v) { setTexCoord(plain(v[0]), plain(v[1]), 0.0f, 1.0f); } \
  void APIENTRY __glImmTexCoord3##suffix##v(const T* v) {                                                   \
    setTexCoord(plain(v[0]), plain(v[1]), plain(v[2]), 1.0f);                                               \
  }                                                                                                         \
  void APIENTRY __glImmTexCoord4##suffix##v(const T* v) {                                                   \
    setTexCoord(plain(v[0]), plain(v[1]), plain(v[2]), plain(v[3]));                                        \
  }
TEXCOORD_FORMS(d, GLdouble)
TEXCOORD_FORMS(f, GLfloat)
TEXCOORD_FORMS(i, GLint)
TEXCOORD_FORMS(s, GLshort)
#undef TEXCOORD_FORMS

#define NORMAL_FORMS(suffix, T)                                                                      \
  void APIENTRY __glImmNormal3##suffix(T x, T y, T z) {                                              \
    RenderContext* ctx = current();                                                                  \
    setNormal(ctx, norm(ctx, x), norm(ctx, y), norm(ctx, z));                                        \
  }                                                                                                  \
  void APIENTRY __glImmNormal3##suffix##v(const T* v) {                                              \
    RenderContext* ctx = current();                                                                  \
    setNormal(ctx, norm(ctx, v[0]), norm(ctx, v[1]), norm(ctx, v[2]));                              \
  }
NORMAL_FORMS(b, GLbyte)
NORMAL_FORMS(d, GLdouble)
NORMAL_FORMS(f, GLfloat)
NORMAL_FORMS(i, GLint)
NORMAL_FORMS(s, GLshort)
#undef NORMAL_FORMS

#define COLOR_FORMS(suffix, T)                                                                         \
  void APIENTRY __glImmColor3##suffix(T r, T g, T b) {                                                 \
    RenderContext* ctx = current();                                                                    \
    setColor(ctx, norm(ctx, r), norm(ctx, g), norm(ctx, b), ctx->one);                                 \
  }                                                                                                    \
  void APIENTRY __glImmColor4##suffix(T r, T g, T b, T a) {                                            \
    RenderContext* ctx = current();                                                                    \
    setColor(ctx, norm(ctx, r), norm(ctx, g), norm(ctx, b), norm(ctx, a));                             \
  }                                                                                                    \
  void APIENTRY __glImmColor3##suffix##v(const T* v) {                                                 \
    RenderContext* ctx = current();                                                                    \
    setColor(ctx, norm(ctx, v[0]), norm(ctx, v[1]), norm(ctx, v[2]), ctx->one);                        \
  }                                                                                                    \
  void APIENTRY __glImmColor4##suffix##v(const T* v) {                                                 \
    RenderContext* ctx = current();                                                                    \
    setColor(ctx, norm(ctx, v[0]), norm(ctx, v[1]), norm(ctx, v[2]), norm(ctx, v[3]));                 \
  }
COLOR_FORMS(b, GLbyte)
COLOR_FORMS(d, GLdouble)
COLOR_FORMS(f, GLfloat)
COLOR_FORMS(i, GLint)
COLOR_FORMS(s, GLshort)
COLOR_FORMS(ub, GLubyte)
COLOR_FORMS(ui, GLuint)
COLOR_FORMS(us, GLushort)
#undef COLOR_FORMS

#define INDEX_FORMS(suffix, T)                                                                       \
  void APIENTRY __glImmIndex##suffix(T c) { current()->current.currentIndex = plain(c); }            \
  void APIENTRY __glImmIndex##suffix##v(const T* c) { current()->current.currentIndex = plain(*c); }
INDEX_FORMS(d, GLdouble)
INDEX_FORMS(f, GLfloat)
INDEX_FORMS(i, GLint)
INDEX_FORMS(s, GLshort)
INDEX_FORMS(ub, GLubyte)
#undef INDEX_FORMS

void APIENTRY __glImmEdgeFlag(GLboolean flag) { current()->current.currentEdgeFlag = flag; }
// The flag is read now, and it affects only vertices still to come, since a record takes its own
// copy on arrival. Separate triangles, quads and polygons take that copy; strips and fans set
// their flags to 1 regardless.
void APIENTRY __glImmEdgeFlagv(const GLboolean* flag) { current()->current.currentEdgeFlag = *flag; }
}
