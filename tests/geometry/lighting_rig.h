// A current RGBA or colour-index context for the lighting tests, with the
// switches lighting reads and a GL 1.1 lighting equation in double precision
// to check lit colours against.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "geometry/lighting_links.h"
#include "tests/support/memory_drawable.h"

namespace rig {

// Puts a current context on a 16 by 16 drawable beside a plain double-precision model of lighting,
// so that a test can run one vertex through both. A test sets state with gl calls and the setters
// here, then calls validate(), which chooses the lighting procedure again, and then light(), which
// runs that procedure. The same setup, written as a RefScene, goes to referenceScaled(), which
// gives the expected colour in the context's colour scales. Nothing ties the two sides together,
// so the caller must give both the same lights, material and viewer.
class LightingContext {
 public:
  explicit LightingContext(const ModeBlock& modes) : drawable_(modes, 16, 16), ctx_(drawable_) {
    // A fatal ASSERT cannot be used in a constructor, so a failure is recorded here and the test
    // body still runs.
    EXPECT_TRUE(ctx_.makeCurrent());
  }
  ~LightingContext() { ctx_.release(); }

  RenderContext* operator->() const { return ctx_.get(); }
  RenderContext* get() const { return ctx_.get(); }

  // The pending error, cleared.
  GLenum error() {
    const GLenum e = ctx_->error;
    ctx_->error = GL_NO_ERROR;
    return e;
  }
  // bit is a mask, unlike the light number that enableLight() takes. The word is written directly,
  // so the colour procedure has to be picked again here and then run once, so that an enabled
  // colour material sees the current colour.
  void setEnabled(uint32_t bit, bool on) {
    if (on) {
      ctx_->enable.enables |= bit;
    } else {
      ctx_->enable.enables &= ~bit;
    }
    ctx_->dirtyGeneral |= 0x20;
    ctx_->pick.colorMaterial(ctx_.get());
    ctx_->currentColorProc(ctx_.get());
  }
  void enableLight(int i) {
    ctx_->enable.lightEnables |= 1u << i;
    ctx_->dirtyGeneral |= 0x20;
  }
  // The lighting part of validation, as the next glBegin runs it.
  void validate() {
    __glValidateLighting(ctx_.get());
    ctx_->pick.colorMaterial(ctx_.get());
    // Drops all the general dirty bits, including those that have nothing to do with lighting.
    ctx_->dirtyGeneral = 0;
    __glBeginMode = kBeginOutside;
  }
  void setColor(float r, float g, float b, float a) {
    float* c = __glCurrentColor(ctx_.get());
    c[0] = r;
    c[1] = g;
    c[2] = b;
    c[3] = a;
    ctx_->currentColorProc(ctx_.get());
  }
  void setModelView(const std::array<float, 16>& m) {
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(m.data());
  }
  // Lights one face of a vertex in eye space through the chosen procedure.
  std::array<float, 4> light(std::array<float, 4> eye, std::array<float, 3> normal, int face = 0) {
    VertexRecord v{};
    for (int i = 0; i < 4; ++i) v.eye[i] = eye[i];
    for (int i = 0; i < 3; ++i) v.normal[i] = normal[i];
    // color points at front for either face; the result is read from back when face is not 0.
    v.color = v.front;
    ctx_->lightVertex(ctx_.get(), face, &v);
    const float* c = face == 0 ? v.front : v.back;
    return {c[0], c[1], c[2], c[3]};
  }

 private:
  // Must stay above ctx_: members are built in declaration order, and ctx_ is constructed from
  // this drawable.
  fixture::MemoryDrawable drawable_;
  fixture::TestContext ctx_;
};

// The GL 1.1 lighting equation, in unit colours.
struct RefLight {
  std::array<double, 4> ambient{0, 0, 0, 1}, diffuse{0, 0, 0, 1}, specular{0, 0, 0, 1};
  std::array<double, 4> position{0, 0, 1, 0};  // eye space
  std::array<double, 3> spotDirection{0, 0, -1};
  double spotExponent = 0, spotCutoff = 180;
  double constant = 1, linear = 0, quadratic = 0;
};
struct RefMaterial {
  std::array<double, 4> ambient{0.2, 0.2, 0.2, 1}, diffuse{0.8, 0.8, 0.8, 1}, specular{0, 0, 0, 1},
      emission{0, 0, 0, 1};
  double shininess = 0;
};
struct RefScene {
  std::vector<RefLight> lights;
  RefMaterial material;
  std::array<double, 4> modelAmbient{0.2, 0.2, 0.2, 1};
  bool localViewer = false;
};

inline std::array<double, 3> unit(std::array<double, 3> v) {
  const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // A zero vector comes back unchanged, which avoids 0/0.
  if (l == 0) return v;
  return {v[0] / l, v[1] / l, v[2] / l};
}
inline double dot(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// RGB in unit colours, unclamped, and the alpha of the material's diffuse.
inline std::array<double, 4> referenceColor(const RefScene& s, std::array<double, 4> eye, std::array<double, 3> n) {
  const RefMaterial& m = s.material;
  std::array<double, 4> c{};
  for (int i = 0; i < 3; ++i) c[i] = m.emission[i] + m.ambient[i] * s.modelAmbient[i];
  // Divides by w, so a vertex at infinity cannot be checked against this function.
  const std::array<double, 3> v{eye[0] / eye[3], eye[1] / eye[3], eye[2] / eye[3]};
  for (const RefLight& l : s.lights) {
    std::array<double, 3> vp;
    double att = 1;
    if (l.position[3] == 0) {
      vp = {l.position[0], l.position[1], l.position[2]};
    } else {
      vp = {l.position[0] / l.position[3] - v[0], l.position[1] / l.position[3] - v[1],
            l.position[2] / l.position[3] - v[2]};
      const double d = std::sqrt(dot(vp, vp));
      const double denominator = l.constant + l.linear * d + l.quadratic * d * d;
      // A huge finite factor instead of infinity: times a zero term it stays 0, where infinity
      // would give NaN.
      att = denominator == 0 ? 1e300 : 1 / denominator;
    }
    vp = unit(vp);
    double spot = 1;
    if (l.spotCutoff != 180) {
      // vp points from vertex to light, hence the minus sign. With a 30 degree cutoff and a vertex
      // 5.7 degrees off the axis, r is 0.995, above cos 30 = 0.866, so the vertex is lit.
      const double r = -dot(vp, unit(l.spotDirection));
      spot = r < std::cos(l.spotCutoff * M_PI / 180) ? 0 : std::pow(std::max(r, 0.0), l.spotExponent);
    }
    std::array<double, 3> toEye = s.localViewer ? unit({-v[0], -v[1], -v[2]}) : std::array<double, 3>{0, 0, 1};
    const std::array<double, 3> h = unit({vp[0] + toEye[0], vp[1] + toEye[1], vp[2] + toEye[2]});
    const double nl = dot(n, vp);
    for (int i = 0; i < 3; ++i) {
      double term = m.ambient[i] * l.ambient[i];
      // A surface facing away loses its specular part too, whatever n.h is.
      if (nl > 0) {
        term += nl * m.diffuse[i] * l.diffuse[i];
        term += std::pow(std::max(dot(n, h), 0.0), m.shininess) * m.specular[i] * l.specular[i];
      }
      const double k = att * spot;
      c[i] += k == 0 ? 0 : k * term;
    }
  }
  c[3] = m.diffuse[3];
  return c;
}

// The reference in framebuffer units, clamped as lighting clamps.
inline std::array<double, 4> referenceScaled(const RefScene& s, std::array<double, 4> eye, std::array<double, 3> n,
                                             const float scales[4]) {
  std::array<double, 4> c = referenceColor(s, eye, n);
  for (int i = 0; i < 4; ++i) c[i] = std::clamp(c[i] * scales[i], 0.0, static_cast<double>(scales[i]));
  return c;
}

}  // namespace rig
