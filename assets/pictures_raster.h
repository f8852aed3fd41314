// A small floating-point painter for the generated pictures: shapes are signed distance
// functions turned into anti-aliased coverage masks, textures are shader functions sampled on a
// grid, and everything is composited in linear-ish 0..1 RGB before being quantised once.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace pictures {

constexpr float kPi = 3.14159265358979f;

struct Rgb {
  float r = 0, g = 0, b = 0;
};

inline Rgb RgbU8(int r, int g, int b) {
  return {r / 255.0f, g / 255.0f, b / 255.0f};
}
inline Rgb operator+(Rgb a, Rgb b) {
  return {a.r + b.r, a.g + b.g, a.b + b.b};
}
inline Rgb operator*(Rgb a, float k) {
  return {a.r * k, a.g * k, a.b * k};
}
inline Rgb operator*(Rgb a, Rgb b) {
  return {a.r * b.r, a.g * b.g, a.b * b.b};
}
inline Rgb Mix(Rgb a, Rgb b, float t) {
  return a * (1 - t) + b * t;
}

inline float Clamp01(float v) {
  return v < 0 ? 0 : (v > 1 ? 1 : v);
}
inline float Smooth(float e0, float e1, float x) {
  float t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}
inline float Lerp(float a, float b, float t) {
  return a + (b - a) * t;
}

// Colour ramp through evenly spaced stops.
inline Rgb Ramp(const std::vector<Rgb>& stops, float t) {
  t = Clamp01(t) * (stops.size() - 1);
  size_t i = std::min(static_cast<size_t>(t), stops.size() - 2);
  return Mix(stops[i], stops[i + 1], t - i);
}

struct Image {
  int w = 0, h = 0;
  std::vector<Rgb> px;
  Image() = default;
  Image(int w_, int h_, Rgb fill = {}) : w(w_), h(h_), px(static_cast<size_t>(w_) * h_, fill) {}
  Rgb& at(int x, int y) { return px[static_cast<size_t>(y) * w + x]; }
  const Rgb& at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
};

// Coverage (0..1) per pixel.
struct Mask {
  int w = 0, h = 0;
  std::vector<float> a;
  Mask() = default;
  Mask(int w_, int h_, float fill = 0) : w(w_), h(h_), a(static_cast<size_t>(w_) * h_, fill) {}
  float& at(int x, int y) { return a[static_cast<size_t>(y) * w + x]; }
  float at(int x, int y) const { return a[static_cast<size_t>(y) * w + x]; }
  float get(int x, int y) const {
    return (x < 0 || y < 0 || x >= w || y >= h) ? 0.0f : a[static_cast<size_t>(y) * w + x];
  }
};

// ---- noise: integer hashing, so results never depend on a library's generator ----

inline uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
  h ^= h >> 16;
  h *= 0x7feb352du;
  h ^= h >> 15;
  h *= 0x846ca68bu;
  h ^= h >> 16;
  return h;
}
inline float Hash01(int x, int y, uint32_t seed) {
  return (Hash(static_cast<uint32_t>(x), static_cast<uint32_t>(y), seed) >> 8) / 16777216.0f;
}

inline int Wrap(int v, int period) {
  if (period <= 0) return v;
  v %= period;
  return v < 0 ? v + period : v;
}

// Value noise on an integer lattice; with periods > 0 the lattice wraps, so the noise tiles.
inline float ValueNoise(float x, float y, uint32_t seed, int px = 0, int py = 0) {
  float fx = std::floor(x), fy = std::floor(y);
  int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  float tx = x - fx, ty = y - fy;
  tx = tx * tx * (3 - 2 * tx);
  ty = ty * ty * (3 - 2 * ty);
  float v00 = Hash01(Wrap(ix, px), Wrap(iy, py), seed);
  float v10 = Hash01(Wrap(ix + 1, px), Wrap(iy, py), seed);
  float v01 = Hash01(Wrap(ix, px), Wrap(iy + 1, py), seed);
  float v11 = Hash01(Wrap(ix + 1, px), Wrap(iy + 1, py), seed);
  return Lerp(Lerp(v00, v10, tx), Lerp(v01, v11, tx), ty);
}

// Fractal sum of octaves, 0..1. Periods double with the frequency, so tiling survives.
inline float Fbm(float x, float y, uint32_t seed, int octaves, int px = 0, int py = 0) {
  float sum = 0, amp = 0.5f, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += amp * ValueNoise(x, y, seed + o * 101u, px, py);
    norm += amp;
    amp *= 0.5f;
    x *= 2;
    y *= 2;
    px *= 2;
    py *= 2;
  }
  return sum / norm;
}

// Small deterministic generator for scattering things.
class Rng {
 public:
  explicit Rng(uint32_t seed) : s_(seed * 2654435761u + 12345u) {}
  uint32_t Next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return s_;
  }
  float Uniform(float lo, float hi) { return lo + (hi - lo) * ((Next() >> 8) / 16777216.0f); }

 private:
  uint32_t s_;
};

// ---- signed distance functions (negative inside) ----

inline float SdCircle(float x, float y, float cx, float cy, float r) {
  return std::hypot(x - cx, y - cy) - r;
}
inline float SdBox(float x, float y, float x0, float y0, float x1, float y1, float radius = 0) {
  float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  float hx = (x1 - x0) / 2 - radius, hy = (y1 - y0) / 2 - radius;
  float dx = std::fabs(x - cx) - hx, dy = std::fabs(y - cy) - hy;
  float outside = std::hypot(std::max(dx, 0.0f), std::max(dy, 0.0f));
  return outside + std::min(std::max(dx, dy), 0.0f) - radius;
}
inline float SdSegment(float x, float y, float ax, float ay, float bx, float by, float r) {
  float pax = x - ax, pay = y - ay, bax = bx - ax, bay = by - ay;
  float t = Clamp01((pax * bax + pay * bay) / (bax * bax + bay * bay));
  return std::hypot(pax - bax * t, pay - bay * t) - r;
}
// Convex or concave polygon, exact distance with even-odd sign.
inline float SdPolygon(float x, float y, const std::vector<float>& xy) {
  size_t n = xy.size() / 2;
  float d = 1e9f;
  bool inside = false;
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    float xi = xy[2 * i], yi = xy[2 * i + 1], xj = xy[2 * j], yj = xy[2 * j + 1];
    float ex = xj - xi, ey = yj - yi, wx = x - xi, wy = y - yi;
    float t = Clamp01((wx * ex + wy * ey) / (ex * ex + ey * ey));
    d = std::min(d, std::hypot(wx - ex * t, wy - ey * t));
    if (((yi > y) != (yj > y)) && (x < (xj - xi) * (y - yi) / (yj - yi) + xi)) inside = !inside;
  }
  return inside ? -d : d;
}

// ---- masks ----

template <class Sdf>
Mask SdfMask(int w, int h, Sdf sdf) {
  Mask m(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) m.at(x, y) = Clamp01(0.5f - sdf(x + 0.5f, y + 0.5f));
  return m;
}

inline Mask Union(const Mask& a, const Mask& b) {
  Mask m = a;
  for (size_t i = 0; i < m.a.size(); ++i) m.a[i] = std::max(a.a[i], b.a[i]);
  return m;
}
inline Mask Subtract(const Mask& a, const Mask& b) {
  Mask m = a;
  for (size_t i = 0; i < m.a.size(); ++i) m.a[i] = a.a[i] * (1 - b.a[i]);
  return m;
}
inline Mask Shifted(const Mask& src, int dx, int dy) {
  Mask m(src.w, src.h);
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x) m.at(x, y) = src.get(x - dx, y - dy);
  return m;
}

// Three box passes each way approximate a Gaussian of the given radius.
inline Mask Blurred(const Mask& src, int radius) {
  Mask m = src;
  if (radius <= 0) return m;
  std::vector<float> line;
  for (int pass = 0; pass < 3; ++pass) {
    for (int axis = 0; axis < 2; ++axis) {
      int n = axis == 0 ? m.w : m.h, lines = axis == 0 ? m.h : m.w;
      line.resize(n);
      for (int l = 0; l < lines; ++l) {
        auto idx = [&](int i) {
          return axis == 0 ? static_cast<size_t>(l) * m.w + i : static_cast<size_t>(i) * m.w + l;
        };
        double sum = 0;
        for (int i = -radius; i <= radius; ++i) sum += (i >= 0 && i < n) ? m.a[idx(i)] : 0;
        for (int i = 0; i < n; ++i) {
          line[i] = static_cast<float>(sum / (2 * radius + 1));
          int out = i - radius, in = i + radius + 1;
          if (out >= 0) sum -= m.a[idx(out)];
          if (in < n) sum += m.a[idx(in)];
        }
        for (int i = 0; i < n; ++i) m.a[idx(i)] = line[i];
      }
    }
  }
  return m;
}

// Grows a mask by a disc of the given radius. Small radii (outlines) weigh the disc's rim for a
// smooth edge; large ones, used on supersampled icons only, take the max over rows of runs,
// which costs radius rather than radius squared per pixel.
inline Mask Dilated(const Mask& src, float radius) {
  Mask m(src.w, src.h);
  int r = static_cast<int>(std::ceil(radius));
  if (radius > 6) {
    // run: the max over [x - k, x + k] of each row, grown one step per k; each row offset dy
    // takes the run whose length fits the disc there.
    Mask run = src, next(src.w, src.h);
    for (int k = 0; k <= r; ++k) {
      if (k > 0) {
        for (int y = 0; y < src.h; ++y)
          for (int x = 0; x < src.w; ++x)
            next.at(x, y) = std::max({run.at(x, y), run.get(x - 1, y), run.get(x + 1, y)});
        std::swap(run, next);
      }
      for (int dy = -r; dy <= r; ++dy) {
        float span = (radius + 0.5f) * (radius + 0.5f) - static_cast<float>(dy * dy);
        if (span < 0 || std::min(r, static_cast<int>(std::sqrt(span))) != k) continue;
        for (int y = 0; y < m.h; ++y)
          for (int x = 0; x < m.w; ++x) m.at(x, y) = std::max(m.at(x, y), run.get(x, y + dy));
      }
    }
    return m;
  }
  std::vector<std::pair<int, int>> offs;
  std::vector<float> weight;
  for (int dy = -r; dy <= r; ++dy)
    for (int dx = -r; dx <= r; ++dx) {
      float d = std::hypot(static_cast<float>(dx), static_cast<float>(dy));
      if (d <= radius + 0.5f) {
        offs.push_back({dx, dy});
        weight.push_back(Clamp01(radius + 0.5f - d));
      }
    }
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x) {
      float v = 0;
      for (size_t k = 0; k < offs.size() && v < 1; ++k)
        v = std::max(v, weight[k] * src.get(x + offs[k].first, y + offs[k].second));
      m.at(x, y) = v;
    }
  return m;
}

// ---- painting ----

// Fills every pixel from shader(x, y), averaging ss x ss samples per pixel.
template <class Shader>
void Shade(Image& img, Shader shader, int ss = 1) {
  for (int y = 0; y < img.h; ++y)
    for (int x = 0; x < img.w; ++x) {
      Rgb acc;
      for (int j = 0; j < ss; ++j)
        for (int i = 0; i < ss; ++i) acc = acc + shader(x + (i + 0.5f) / ss, y + (j + 0.5f) / ss);
      img.at(x, y) = acc * (1.0f / (ss * ss));
    }
}

// Paints shader(x, y, under) through the mask, offset by (ox, oy).
template <class Shader>
void PaintWith(Image& img, const Mask& m, Shader shader, float opacity = 1, int ox = 0,
               int oy = 0) {
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x) {
      float a = m.at(x, y) * opacity;
      int tx = x + ox, ty = y + oy;
      if (a <= 0 || tx < 0 || ty < 0 || tx >= img.w || ty >= img.h) continue;
      Rgb& d = img.at(tx, ty);
      d = Mix(d, shader(tx + 0.5f, ty + 0.5f, d), a);
    }
}

inline void Paint(Image& img, const Mask& m, Rgb c, float opacity = 1, int ox = 0, int oy = 0) {
  PaintWith(
      img, m, [c](float, float, Rgb) { return c; }, opacity, ox, oy);
}

// Multiplies the picture by a factor field (shadows, vignettes, light).
template <class Factor>
void Modulate(Image& img, Factor f) {
  for (int y = 0; y < img.h; ++y)
    for (int x = 0; x < img.w; ++x) img.at(x, y) = img.at(x, y) * f(x + 0.5f, y + 0.5f);
}

// Rewrites every pixel from f(x, y, under).
template <class F>
void Apply(Image& img, F f) {
  for (int y = 0; y < img.h; ++y)
    for (int x = 0; x < img.w; ++x) img.at(x, y) = f(x + 0.5f, y + 0.5f, img.at(x, y));
}

// Adds light through a mask (glows).
inline void AddGlow(Image& img, const Mask& m, Rgb c, float strength = 1) {
  for (int y = 0; y < m.h && y < img.h; ++y)
    for (int x = 0; x < m.w && x < img.w; ++x)
      img.at(x, y) = img.at(x, y) + c * (m.at(x, y) * strength);
}

// Shades a raised shape: its sdf gives coverage, and the slope of a bevel of the given width
// lights the edges from the upper left. base(x, y) gives the flat colour.
template <class Sdf, class Base>
void Relief(Image& img, Sdf sdf, float bevel, Base base, float strength = 0.55f, int x0 = 0,
            int y0 = 0, int x1 = -1, int y1 = -1) {
  if (x1 < 0) x1 = img.w;
  if (y1 < 0) y1 = img.h;
  const float lx = -0.6f, ly = -0.8f;
  for (int y = std::max(0, y0); y < std::min(img.h, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(img.w, x1); ++x) {
      float fx = x + 0.5f, fy = y + 0.5f;
      float d = sdf(fx, fy);
      float cover = Clamp01(0.5f - d);
      if (cover <= 0) continue;
      float light = 1;
      if (-d < bevel) {
        const float e = 0.35f;
        float gx = (sdf(fx + e, fy) - sdf(fx - e, fy)) / (2 * e);
        float gy = (sdf(fx, fy + e) - sdf(fx, fy - e)) / (2 * e);
        // Outward normal is the gradient; a face tilted towards the light is brighter.
        float slope = 1 - Clamp01(-d / bevel);
        light += strength * slope * (-(gx * lx + gy * ly)) * 1.2f;
      }
      Rgb c = base(fx, fy) * std::max(0.0f, light);
      img.at(x, y) = Mix(img.at(x, y), c, cover);
    }
}

// Copies a mask into a larger one at (ox, oy), taking the max.
inline void Stamp(Mask& dst, const Mask& src, int ox, int oy, float k = 1) {
  for (int y = 0; y < src.h; ++y)
    for (int x = 0; x < src.w; ++x) {
      int tx = x + ox, ty = y + oy;
      if (tx < 0 || ty < 0 || tx >= dst.w || ty >= dst.h) continue;
      dst.at(tx, ty) = std::max(dst.at(tx, ty), src.at(x, y) * k);
    }
}

}  // namespace pictures
