#include "pictures_art.h"

#include <cmath>

namespace pictures {

std::vector<uint8_t> ToRgb8(const Image& img) {
  std::vector<uint8_t> out(static_cast<size_t>(img.w) * img.h * 3);
  for (int y = 0; y < img.h; ++y)
    for (int x = 0; x < img.w; ++x) {
      const Rgb& c = img.at(x, y);
      float d = Hash01(x, y, 77) - 0.5f;
      float v[3] = {c.r, c.g, c.b};
      for (int k = 0; k < 3; ++k) {
        float q = std::floor(Clamp01(v[k]) * 255.0f + 0.5f + d * 0.7f);
        out[(static_cast<size_t>(y) * img.w + x) * 3 + k] =
            static_cast<uint8_t>(std::min(255.0f, std::max(0.0f, q)));
      }
    }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Title tile: seigaiha waves in indigo. Scales of radius 32 repeat every 64 across and every 32
// down, so 128 x 96 holds whole periods and the tile wraps without a seam.

Image TitleTile() {
  const int kW = 128, kH = 96;
  const float R = 32, kRow = R / 2;
  const Rgb deep = RgbU8(12, 14, 38), body = RgbU8(20, 24, 60), line = RgbU8(38, 47, 100);
  const Rgb tint = RgbU8(34, 22, 66);
  Image img(kW, kH);
  Shade(
      img,
      [&](float x, float y) {
        int jmax = static_cast<int>(std::floor((y + R) / kRow));
        int jmin = static_cast<int>(std::ceil((y - R) / kRow));
        for (int j = jmax; j >= jmin; --j) {
          float cy = j * kRow;
          float off = (j & 1) ? R : 0;
          float i = std::round((x - off) / (2 * R));
          float cx = i * 2 * R + off;
          float d = std::hypot(x - cx, y - cy);
          if (d >= R) continue;
          float r = d / R;
          // Rings: four lines plus a solid eye, the outermost line a touch heavier.
          const float spacing = R / 4.5f;
          float rings = d / spacing;
          float distPx = std::fabs(rings - std::round(rings)) * spacing;
          float halfW = r > 0.9f ? 1.5f : 1.0f;
          float onLine = 1 - Smooth(halfW - 0.5f, halfW + 0.5f, distPx);
          if (r < 0.12f) onLine = 0.85f;
          // Every other scale leans to violet; the choice repeats with the tile.
          int col = Wrap(static_cast<int>(i), 2), row = Wrap(j, 6);
          float pick = Hash01(col, row, 9);
          Rgb base = Mix(body, tint, pick > 0.6f ? 0.6f : 0.0f);
          // Shade towards the rim, where the scale in front casts a soft shadow.
          base = Mix(base, deep, Smooth(0.55f, 1.0f, r) * 0.55f);
          float grain = Fbm(x / 8, y / 8, 3, 3, kW / 8, kH / 8);
          Rgb c = Mix(base, line, onLine * (0.75f + 0.25f * (1 - r)));
          return c * (0.92f + 0.16f * grain);
        }
        return deep;
      },
      4);
  return img;
}

// ---------------------------------------------------------------------------------------------
// Shared pieces of metalwork.

namespace {

const Rgb kIron = RgbU8(46, 46, 52);
const Rgb kBrass = RgbU8(206, 160, 70);

// Light from the upper left, towards the viewer.
constexpr float kLx = -0.45f, kLy = -0.6f, kLz = 0.66f;

Rgb IronAt(float x, float y) {
  float n = Fbm(x / 23, y / 23, 41, 4);
  float rust = Smooth(0.58f, 0.75f, Fbm(x / 40, y / 40, 43, 3));
  Rgb c = kIron * (0.8f + 0.4f * n);
  return Mix(c, RgbU8(82, 48, 30), rust * 0.45f);
}

// A soft shadow under a shape, darkening what is already painted.
template <class Sdf>
void CastShadow(Image& img, Sdf sdf, float dx, float dy, float softness, float strength) {
  Modulate(img, [&](float x, float y) {
    float d = sdf(x - dx, y - dy);
    return 1 - strength * (1 - Smooth(-softness, softness, d));
  });
}

// A domed stud with a specular highlight.
void Stud(Image& img, float cx, float cy, float r, Rgb metal) {
  int x0 = static_cast<int>(cx - r - 6), x1 = static_cast<int>(cx + r + 8);
  int y0 = static_cast<int>(cy - r - 6), y1 = static_cast<int>(cy + r + 8);
  for (int y = std::max(0, y0); y < std::min(img.h, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(img.w, x1); ++x) {
      float fx = x + 0.5f, fy = y + 0.5f;
      // Shadow first, offset down and right.
      float sd = std::hypot(fx - cx - r * 0.25f, fy - cy - r * 0.35f) - r;
      img.at(x, y) = img.at(x, y) * (1 - 0.55f * (1 - Smooth(-2.0f, 3.0f, sd)));
      Rgb acc;
      float cover = 0;
      for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
          float sx = x + (i + 0.5f) / 3, sy = y + (j + 0.5f) / 3;
          float nx = (sx - cx) / r, ny = (sy - cy) / r;
          float rr = nx * nx + ny * ny;
          if (rr >= 1) continue;
          float nz = std::sqrt(1 - rr);
          float diffuse = std::max(0.0f, nx * kLx + ny * kLy + nz * kLz);
          // Reflection of the light about the normal, against the view (0, 0, 1).
          float rz = 2 * diffuse * nz - kLz;
          float specular = std::pow(std::max(0.0f, rz), 24.0f);
          float rim = Smooth(0.75f, 1.0f, std::sqrt(rr));
          Rgb c = metal * (0.25f + 0.95f * diffuse) * (1 - 0.35f * rim) +
                  Rgb{1, 0.96f, 0.85f} * specular;
          acc = acc + c;
          cover += 1;
        }
      if (cover > 0) img.at(x, y) = Mix(img.at(x, y), acc * (1 / cover), cover / 9);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Closed gate: two leaves of dark planks, iron bands with brass studs, hinge straps at the outer
// edges and pull rings. Each quarter is a finished panel, since the four slide in on their own.

Image Doors() {
  const int kW = 640, kH = 480;
  Image img(kW, kH);

  // Planks, 40 wide, each with its own tone and grain.
  Shade(
      img,
      [](float x, float y) {
        int p = static_cast<int>(x / 40);
        float u = x - p * 40;
        float tone = Hash01(p, 0, 5);
        float warp = Fbm(x / 30, y / 140, 11 + p, 4);
        float grain = 0.5f + 0.5f * std::sin((x + warp * 38) * 1.3f + p * 2.1f);
        grain = std::pow(grain, 3.0f);
        float blotch = Fbm(x / 60, y / 60, 17, 3);
        Rgb dark = RgbU8(40, 20, 12), mid = RgbU8(96, 50, 28);
        Rgb c = Mix(dark, mid, 0.35f + 0.35f * tone + 0.25f * blotch);
        c = Mix(c, RgbU8(30, 14, 8), grain * 0.45f);
        // Grooves between planks, lit on the left lip.
        float groove = 1 - Smooth(0.0f, 2.2f, std::min(u, 40 - u));
        c = c * (1 - 0.65f * groove);
        if (u > 1.5f && u < 3.5f) c = c * 1.18f;
        return c;
      },
      2);

  // Horizontal iron bands. The middle pair meets at y 240, one per quarter.
  struct Band {
    float y0, y1;
  };
  const Band bands[] = {{40, 68}, {206, 238}, {242, 274}, {412, 440}};
  for (const Band& b : bands) {
    auto sdf = [&](float x, float y) { return SdBox(x, y, -10, b.y0, kW + 10, b.y1, 2); };
    CastShadow(img, sdf, 2, 5, 4, 0.6f);
    Relief(img, sdf, 3.5f, IronAt, 0.7f);
  }

  // Meeting stiles: an iron strip down each leaf's inner edge.
  for (int leaf = 0; leaf < 2; ++leaf) {
    float x0 = leaf == 0 ? 286 : 322, x1 = leaf == 0 ? 318 : 354;
    auto sdf = [=](float x, float y) { return SdBox(x, y, x0, -10, x1, kH + 10, 2); };
    CastShadow(img, sdf, 3, 0, 4, 0.55f);
    Relief(img, sdf, 3.5f, IronAt, 0.7f);
  }

  // Hinge straps from the outer edges along the top and bottom bands, with a forked tip.
  for (int leaf = 0; leaf < 2; ++leaf)
    for (float cy : {54.0f, 426.0f}) {
      auto sdf = [=](float x, float y) {
        float lx = leaf == 0 ? x : kW - x;
        float body = SdBox(lx, y, -20, cy - 22, 120, cy + 22, 4);
        float tipA = SdCircle(lx, y, 120, cy - 12, 16);
        float tipB = SdCircle(lx, y, 120, cy + 12, 16);
        float notch = SdCircle(lx, y, 142, cy, 10);
        return std::max(std::min(body, std::min(tipA, tipB)), -notch);
      };
      CastShadow(img, sdf, 3, 5, 5, 0.6f);
      Relief(
          img, sdf, 4.0f, [](float x, float y) { return IronAt(x, y) * 0.85f; }, 0.8f);
      // Brass edging just inside the outline.
      Apply(img, [&](float x, float y, Rgb under) {
        float d = sdf(x, y);
        float e = (1 - Smooth(0.5f, 1.3f, std::fabs(d + 3.5f))) * (d < 0 ? 1.0f : 0.0f);
        return Mix(under, kBrass * 0.7f, e * 0.8f);
      });
      for (float sx : {24.0f, 64.0f, 104.0f}) {
        float x = leaf == 0 ? sx : kW - sx;
        Stud(img, x, cy - 11, 5, kBrass);
        Stud(img, x, cy + 11, 5, kBrass);
      }
    }

  // Studs along the bands on the wood side, and down the meeting stiles.
  for (const Band& b : bands) {
    float cy = (b.y0 + b.y1) / 2;
    for (int i = 0; i < 16; ++i) {
      float x = 20 + 40 * i;
      if ((cy < 100 || cy > 400) && (x < 150 || x > kW - 150)) continue;
      if (x > 280 && x < 360) continue;
      Stud(img, x, cy, 7, kBrass);
    }
  }
  for (float y = 20; y < kH; y += 40) {
    if (std::fabs(y - 54) < 20 || std::fabs(y - 426) < 20) continue;
    Stud(img, 302, y, 5.5f, kBrass);
    Stud(img, 338, y, 5.5f, kBrass);
  }
  for (const Band& b : bands) {
    float cy = (b.y0 + b.y1) / 2;
    Stud(img, 302, cy, 6, kBrass);
    Stud(img, 338, cy, 6, kBrass);
  }

  // Pull rings on rosettes in the upper quarters.
  for (int leaf = 0; leaf < 2; ++leaf) {
    float cx = leaf == 0 ? 250 : 390, cy = 140;
    auto plate = [=](float x, float y) {
      float a = std::atan2(y - cy, x - cx);
      return std::hypot(x - cx, y - cy) - (22 + 3 * std::cos(8 * a));
    };
    CastShadow(img, plate, 3, 5, 4, 0.6f);
    Relief(
        img, plate, 5, [](float, float) { return kBrass * 0.55f; }, 0.9f);
    Stud(img, cx, cy, 9, kBrass);
    auto ring = [=](float x, float y) {
      return std::fabs(std::hypot(x - cx, y - (cy + 32)) - 27) - 4.0f;
    };
    CastShadow(img, ring, 4, 7, 5, 0.65f);
    Relief(
        img, ring, 4.5f,
        [](float x, float y) { return kBrass * (0.6f + 0.15f * Fbm(x / 9, y / 9, 51, 3)); }, 1.0f);
  }

  // The seams: a dark gap between the leaves and a fine one between the middle bands.
  Modulate(img, [](float x, float y) {
    float v = 1 - 0.9f * (1 - Smooth(0.5f, 2.0f, std::fabs(x - 320)));
    float h = 1 - 0.85f * (1 - Smooth(0.5f, 2.0f, std::fabs(y - 240)));
    return v * h;
  });

  // Lantern light from above the middle, and a heavy vignette.
  Modulate(img, [](float x, float y) {
    float dx = (x - 320) / 420, dy = (y - 170) / 380;
    float light = 1.25f - 0.75f * std::sqrt(dx * dx + dy * dy);
    float edge = Smooth(0.0f, 40.0f, std::min(std::min(x, 640 - x), std::min(y, 480 - y)));
    return std::max(0.15f, light) * (0.6f + 0.4f * edge);
  });
  return img;
}

// ---------------------------------------------------------------------------------------------
// Text effects.

namespace {

// A canvas-sized mask with the text's ink centred on (cx, cy).
Mask Centered(const Mask& ink, int w, int h, float cx, float cy) {
  Mask m(w, h);
  Stamp(m, ink, static_cast<int>(std::lround(cx - ink.w / 2.0f)),
        static_cast<int>(std::lround(cy - ink.h / 2.0f)));
  return m;
}

// Metallic gold running from pale at top to deep at the bottom of [top, bottom].
Rgb GoldAt(float y, float top, float bottom) {
  float t = Clamp01((y - top) / (bottom - top));
  static const std::vector<Rgb> stops = {RgbU8(255, 246, 196), RgbU8(250, 210, 96),
                                         RgbU8(214, 150, 40), RgbU8(250, 206, 90),
                                         RgbU8(150, 92, 20)};
  return Ramp(stops, t);
}

// Ink bounds in y, for gradients that follow the text.
void InkRows(const Mask& m, float* top, float* bottom) {
  int t = m.h, b = -1;
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x)
      if (m.at(x, y) > 0.1f) {
        t = std::min(t, y);
        b = std::max(b, y);
      }
  *top = static_cast<float>(t);
  *bottom = static_cast<float>(std::max(b, t + 1));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Plaque: a lacquered frame with gold trim around a board carrying the difficulty in gold. The
// door's own wood shows around it, so it reads as hung on the gate.

Image Plaque(Fonts& fonts, const Image& doors, const std::string& text, PlaqueStyle style) {
  const int kW = 311, kH = 173, kX = 159, kY = 285;
  Image img(kW, kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) img.at(x, y) = doors.at(kX + x, kY + y);

  const float fx0 = 10, fy0 = 8, fx1 = kW - 10, fy1 = kH - 10;
  auto outer = [=](float x, float y) { return SdBox(x, y, fx0, fy0, fx1, fy1, 6); };
  auto board = [=](float x, float y) {
    return SdBox(x, y, fx0 + 20, fy0 + 20, fx1 - 20, fy1 - 20, 3);
  };
  CastShadow(img, outer, 5, 8, 8, 0.7f);

  const bool crimson = style == PlaqueStyle::kCrimson;
  const Rgb frame = crimson ? RgbU8(26, 14, 14) : RgbU8(22, 18, 24);
  Relief(
      img, outer, 6,
      [&](float x, float y) { return frame * (0.85f + 0.3f * Fbm(x / 12, y / 40, 61, 3)); }, 1.0f);
  // Gold beads around the frame's outer and inner edges.
  Apply(img, [&](float x, float y, Rgb under) {
    float d = outer(x, y);
    float e = 1 - Smooth(0.6f, 1.6f, std::fabs(d + 4.0f));
    float i = 1 - Smooth(0.6f, 1.6f, std::fabs(board(x, y) - 5.0f));
    float g = std::max(e, i);
    return Mix(under, GoldAt(y, fy0, fy1) * 0.9f, g);
  });
  // Corner fittings.
  const float corners[4][2] = {{fx0, fy0}, {fx1, fy0}, {fx0, fy1}, {fx1, fy1}};
  for (auto& c : corners) {
    float cx = c[0], cy = c[1];
    auto fit = [=](float x, float y) {
      float lx = std::fabs(x - cx), ly = std::fabs(y - cy);
      float arm = std::min(SdBox(lx, ly, -30, -30, 26, 9, 2), SdBox(lx, ly, -30, -30, 9, 26, 2));
      return std::max(arm, outer(x, y));
    };
    Relief(
        img, fit, 2.5f, [&](float, float y) { return GoldAt(y, cy - 26, cy + 26) * 0.8f; }, 0.9f);
    Stud(img, cx + (cx < kW / 2 ? 5 : -5), cy + (cy < kH / 2 ? 5 : -5), 3.2f, kBrass);
  }

  // The board: deep indigo, or oxblood with smouldering embers for the harder set.
  Relief(
      img, board, 5,
      [&](float x, float y) {
        float n = Fbm(x / 18, y / 60, crimson ? 71 : 73, 4);
        if (!crimson) return Mix(RgbU8(14, 18, 46), RgbU8(34, 40, 92), n);
        float ember = Smooth(0.55f, 0.8f, Fbm(x / 26, y / 14, 75, 4)) * Clamp01((y - 40) / 110);
        return Mix(Mix(RgbU8(50, 8, 8), RgbU8(110, 20, 14), n), RgbU8(240, 110, 30), ember * 0.35f);
      },
      -0.6f);

  // Two characters, bold, in gold with a dark outline, a cast shadow and a faint glow.
  Mask ink = fonts.Text(text, 104, 10);
  ink = Dilated(ink, 1.5f);
  Mask m = Centered(ink, kW, kH, kW / 2.0f, kH / 2.0f - 1);
  float top, bottom;
  InkRows(m, &top, &bottom);
  Mask outline = Dilated(m, 3);
  Paint(img, Blurred(outline, 3), RgbU8(0, 0, 0), 0.7f, 3, 4);
  if (crimson) AddGlow(img, Blurred(outline, 6), RgbU8(255, 80, 20), 0.5f);
  Paint(img, outline, RgbU8(20, 10, 4));
  PaintWith(img, m, [&](float, float y, Rgb) { return GoldAt(y, top, bottom); });
  return img;
}

// ---------------------------------------------------------------------------------------------
// Game over: a sumi brush stroke across a smouldering dark red, "無念" looming behind, embers.

Image GameOver(Fonts& fonts) {
  const int kW = 640, kH = 480;
  Image img(kW, kH);
  Shade(img, [](float x, float y) {
    float dx = (x - 320) / 380, dy = (y - 240) / 300;
    float glow = Clamp01(1 - std::sqrt(dx * dx + dy * dy));
    float smoke = Fbm(x / 90, y / 70, 81, 5);
    Rgb c = Mix(RgbU8(4, 3, 5), RgbU8(44, 26, 30), glow * (0.5f + 0.7f * smoke));
    return c + RgbU8(60, 8, 6) * (Smooth(0.5f, 0.8f, smoke) * glow);
  });

  // Looming characters, very dim.
  Mask regret = Centered(fonts.Text("無念", 250, 30), kW, kH, kW / 2.0f, 236);
  Paint(img, Blurred(regret, 2), RgbU8(0, 0, 0), 0.6f);

  // A blood-red brush stroke: ragged edges, a tapering tail and dry-brush streaks.
  Mask stroke = SdfMask(kW, kH, [](float x, float y) {
    // The bristles make the start ragged too, not only the edges.
    float t = (x - 24 + (Fbm(x / 40, y / 7, 89, 3) - 0.5f) * 26) / 592;
    if (t < 0 || t > 1) return 50.0f;
    float centre = 232 + 10 * std::sin(t * 3.1f) - 8 * t;
    // A round press where the brush lands, then a long thinning drag.
    const float kPress = 0.07f;
    float landing = t < kPress ? std::sqrt(1 - (kPress - t) * (kPress - t) / (kPress * kPress)) : 1;
    float drag = std::pow(1 - Smooth(0.55f, 1.0f, t), 0.7f);
    float half = 72 * landing * (0.25f + 0.75f * drag) * (1 - 0.2f * t);
    if (t > 0.97f) half *= (1 - t) / 0.03f;
    float rag = (Fbm(x / 9, y / 30, 83, 3) - 0.5f) * 18;
    return std::fabs(y - centre) - half - rag;
  });
  Apply(img, [&](float x, float y, Rgb under) {
    float a = stroke.at(static_cast<int>(x), static_cast<int>(y));
    float streak = Fbm(x / 240, y / 1.8f, 85, 3);
    float dry = Smooth(0.3f, 0.8f, (x - 300) / 300) * Smooth(0.42f, 0.6f, streak);
    a *= 1 - 0.92f * dry;
    float body = Fbm(x / 40, y / 5, 87, 4);
    Rgb ink = Mix(RgbU8(70, 4, 8), RgbU8(170, 14, 16), body);
    return Mix(under, ink, a * 0.96f);
  });

  // Embers drifting up.
  Mask embers(kW, kH);
  Rng rng(404);
  for (int i = 0; i < 90; ++i) {
    float ex = rng.Uniform(0, kW), ey = rng.Uniform(0, kH), er = rng.Uniform(0.6f, 2.2f);
    float k = rng.Uniform(0.3f, 1.0f);
    Mask dot = SdfMask(9, 9, [&](float x, float y) {
      return SdCircle(x, y, 4.5f + (ex - std::floor(ex)), 4.5f + (ey - std::floor(ey)), er);
    });
    Stamp(embers, dot, static_cast<int>(ex) - 4, static_cast<int>(ey) - 4, k);
  }
  AddGlow(img, Blurred(embers, 3), RgbU8(255, 90, 20), 1.6f);
  AddGlow(img, embers, RgbU8(255, 190, 110), 0.9f);

  // The words.
  Mask title = Centered(Dilated(fonts.Text("ゲームオーバー", 78, 2), 1.5f), kW, kH, kW / 2.0f, 222);
  float top, bottom;
  InkRows(title, &top, &bottom);
  Mask rim = Dilated(title, 3.5f);
  Paint(img, Blurred(rim, 3), RgbU8(0, 0, 0), 0.85f, 4, 6);
  Paint(img, rim, RgbU8(16, 4, 6));
  PaintWith(img, title, [&](float, float y, Rgb) {
    float t = Clamp01((y - top) / (bottom - top));
    return Ramp({RgbU8(255, 255, 255), RgbU8(236, 230, 232), RgbU8(160, 150, 156)}, t);
  });

  Mask sub = Centered(fonts.Text("GAME OVER", 30, 14), kW, kH, kW / 2.0f, 300);
  Paint(img, Blurred(Dilated(sub, 2), 2), RgbU8(0, 0, 0), 0.9f);
  Paint(img, sub, RgbU8(230, 200, 196));

  Modulate(img, [](float x, float y) {
    float dx = (x - 320) / 400, dy = (y - 240) / 330;
    return 1 - 0.55f * Smooth(0.5f, 1.1f, std::sqrt(dx * dx + dy * dy));
  });
  return img;
}

// ---------------------------------------------------------------------------------------------
// All clear: a rising-sun burst of rays, a crown, confetti and sparkles around gold lettering.

namespace {

void Crown(Image& img, float cx, float cy, float s) {
  // Band and five points, in crown space (s = scale).
  auto crown = [=](float x, float y) {
    float u = (x - cx) / s, v = (y - cy) / s;
    std::vector<float> poly = {-60, 30, -66, -22, -36, 4,  -18, -34, 0,
                               -6,  18, -34, 36,  4,   66, -22, 60,  30};
    float d = SdPolygon(u, v, poly);
    d = std::min(d, SdBox(u, v, -62, 26, 62, 44, 3));
    return d * s;
  };
  CastShadow(img, crown, 4, 7, 6, 0.55f);
  Paint(img, SdfMask(img.w, img.h, [&](float x, float y) { return crown(x, y) - 2.5f; }),
        RgbU8(110, 40, 6));
  Relief(
      img, crown, 4, [=](float, float y) { return GoldAt(y, cy - 70 * s, cy + 44 * s) * 0.92f; },
      0.9f);
  const float tips[][2] = {{-66, -22}, {-18, -34}, {18, -34}, {66, -22}, {0, -6}};
  for (auto& t : tips) Stud(img, cx + t[0] * s, cy + (t[1] - 4) * s, 7.5f * s, RgbU8(250, 200, 70));
  Stud(img, cx, cy + 35 * s, 7 * s, RgbU8(230, 30, 40));
  Stud(img, cx - 36 * s, cy + 35 * s, 5 * s, RgbU8(40, 120, 230));
  Stud(img, cx + 36 * s, cy + 35 * s, 5 * s, RgbU8(40, 120, 230));
}

// A four-pointed twinkle.
void Sparkle(Image& img, float cx, float cy, float r, float k) {
  Mask m = SdfMask(static_cast<int>(2 * r + 8), static_cast<int>(2 * r + 8), [&](float x, float y) {
    float u = std::fabs(x - (r + 4)), v = std::fabs(y - (r + 4));
    // Concave star: a point is inside when sqrt(u) + sqrt(v) < sqrt(r).
    float q = std::sqrt(u / r) + std::sqrt(v / r);
    return (q - 1) * r * 0.5f;
  });
  Mask glow = Blurred(m, 2);
  int ox = static_cast<int>(cx - r - 4), oy = static_cast<int>(cy - r - 4);
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x) {
      int tx = x + ox, ty = y + oy;
      if (tx < 0 || ty < 0 || tx >= img.w || ty >= img.h) continue;
      img.at(tx, ty) = img.at(tx, ty) + RgbU8(255, 250, 220) * ((m.at(x, y) + glow.at(x, y)) * k);
    }
}

}  // namespace

Image AllClear(Fonts& fonts) {
  const int kW = 640, kH = 480;
  const float cx = 320, cy = 150;
  Image img(kW, kH);
  Shade(
      img,
      [&](float x, float y) {
        float dx = x - cx, dy = y - cy;
        float r = std::sqrt(dx * dx + dy * dy);
        float a = std::atan2(dy, dx);
        float ray = std::sin(a * 16 + 0.3f) > 0 ? 1.0f : 0.0f;
        float fall = Clamp01(r / 520);
        Rgb warm = Ramp(
            {RgbU8(255, 250, 214), RgbU8(255, 196, 60), RgbU8(236, 110, 20), RgbU8(150, 36, 16)},
            fall);
        Rgb cool = Ramp(
            {RgbU8(255, 236, 170), RgbU8(246, 156, 40), RgbU8(200, 70, 14), RgbU8(110, 20, 12)},
            fall);
        return Mix(cool, warm, ray);
      },
      3);
  // Soft halo at the heart of the burst.
  Modulate(img, [&](float x, float y) {
    float r = std::hypot(x - cx, y - cy);
    return 1 + 0.5f * (1 - Smooth(0, 140, r));
  });

  // Confetti: small tumbling rectangles in festive colours.
  Rng rng(2024);
  const Rgb colours[] = {RgbU8(230, 40, 60), RgbU8(255, 255, 255), RgbU8(40, 150, 240),
                         RgbU8(60, 200, 90), RgbU8(255, 220, 40),  RgbU8(200, 60, 200)};
  for (int i = 0; i < 120; ++i) {
    float px = rng.Uniform(0, kW), py = rng.Uniform(0, kH);
    float ang = rng.Uniform(0, kPi), w = rng.Uniform(3, 6), h = rng.Uniform(6, 12);
    Rgb c = colours[rng.Next() % 6];
    float ca = std::cos(ang), sa = std::sin(ang);
    auto piece = [=](float x, float y) {
      float u = (x - px) * ca + (y - py) * sa, v = -(x - px) * sa + (y - py) * ca;
      return SdBox(u, v, -w / 2, -h / 2, w / 2, h / 2);
    };
    int x0 = static_cast<int>(px - 10), y0 = static_cast<int>(py - 10);
    Relief(
        img, piece, 2, [=](float, float) { return c; }, 0.5f, x0, y0, x0 + 21, y0 + 21);
  }

  Crown(img, cx, 112, 1.0f);

  // The title: gold with a dark red outline and a white outer rim.
  Mask title =
      Centered(Dilated(fonts.Text("全ステージクリア！", 64, 0), 1.5f), kW, kH, kW / 2.0f, 240);
  float top, bottom;
  InkRows(title, &top, &bottom);
  Mask inner = Dilated(title, 3.5f);
  Mask outer = Dilated(inner, 3.0f);
  Paint(img, Blurred(outer, 3), RgbU8(60, 10, 0), 0.7f, 4, 6);
  Paint(img, outer, RgbU8(120, 16, 8));
  Paint(img, inner, RgbU8(255, 252, 236));
  PaintWith(img, title, [&](float, float y, Rgb) { return GoldAt(y, top, bottom); });

  Mask sub =
      Centered(Dilated(fonts.Text("あなたこそ真の見極王！", 34, 1), 0.8f), kW, kH, kW / 2.0f, 330);
  Mask subRim = Dilated(sub, 3.0f);
  Paint(img, Blurred(subRim, 2), RgbU8(60, 10, 0), 0.6f, 3, 4);
  Paint(img, subRim, RgbU8(120, 24, 10));
  Paint(img, sub, RgbU8(255, 255, 255));

  Mask eng = Centered(fonts.Text("ALL STAGES CLEAR", 22, 8), kW, kH, kW / 2.0f, 392);
  Paint(img, Dilated(eng, 2.5f), RgbU8(110, 24, 10), 0.85f);
  Paint(img, eng, RgbU8(255, 236, 170));

  // Sparkles last, so they twinkle over everything.
  const float sparkles[][3] = {{118, 96, 16}, {520, 80, 20}, {560, 210, 12}, {80, 250, 11},
                               {210, 60, 9},  {430, 56, 10}, {600, 340, 14}, {40, 390, 13},
                               {250, 430, 9}, {470, 440, 12}};
  for (auto& sp : sparkles) Sparkle(img, sp[0], sp[1], sp[2], 1.0f);

  Modulate(img, [](float x, float y) {
    float dx = (x - 320) / 420, dy = (y - 220) / 330;
    return 1 - 0.35f * Smooth(0.6f, 1.2f, std::sqrt(dx * dx + dy * dy));
  });
  return img;
}

// ---------------------------------------------------------------------------------------------
// Icon: the kanji "見" in aqua on an indigo badge with a gold rim, a magnifier over its corner.
// Drawn four times larger than asked and averaged down.

namespace {

// A transparent layer: premultiplied colour plus coverage.
struct Layer {
  Image colour;
  Mask alpha;
  Layer(int n) : colour(n, n), alpha(n, n) {}
  template <class Shader>
  void Over(const Mask& m, Shader shader, float opacity = 1) {
    for (int y = 0; y < m.h; ++y)
      for (int x = 0; x < m.w; ++x) {
        float a = m.at(x, y) * opacity;
        if (a <= 0) continue;
        colour.at(x, y) = colour.at(x, y) * (1 - a) + shader(x + 0.5f, y + 0.5f) * a;
        alpha.at(x, y) = alpha.at(x, y) * (1 - a) + a;
      }
  }
};

}  // namespace

std::vector<uint8_t> Icon(Fonts& fonts, int size) {
  const int kScale = 4, n = size * kScale;
  const float N = static_cast<float>(n);
  Layer layer(n);

  auto badge = [=](float x, float y) {
    return SdBox(x, y, 0.02f * N, 0.02f * N, 0.98f * N, 0.98f * N, 0.2f * N);
  };
  layer.Over(
      Blurred(SdfMask(n, n, [&](float x, float y) { return badge(x, y - 0.02f * N); }),
              static_cast<int>(0.02f * N)),
      [](float, float) { return Rgb{}; }, 0.5f);
  layer.Over(SdfMask(n, n, badge), [=](float, float y) {
    return Ramp({RgbU8(44, 52, 130), RgbU8(20, 24, 70), RgbU8(10, 12, 36)}, y / N);
  });
  // Gold rim.
  layer.Over(
      SdfMask(n, n,
              [&](float x, float y) { return std::fabs(badge(x, y) + 0.035f * N) - 0.022f * N; }),
      [=](float, float y) { return GoldAt(y, 0, N); });

  // The kanji, with a dark outline so it stays legible where the lens crosses it.
  Mask glyph = fonts.Text("見", static_cast<int>(0.78f * N));
  // Small sizes get bolder strokes, as hinting would, so the counters stay open but the lines show.
  glyph = Dilated(glyph, std::max(0.006f * N, 0.3f * kScale));
  Mask kanji = Centered(glyph, n, n, 0.47f * N, 0.47f * N);
  float top, bottom;
  InkRows(kanji, &top, &bottom);
  layer.Over(
      Blurred(Dilated(kanji, 0.03f * N), static_cast<int>(0.015f * N)),
      [](float, float) { return RgbU8(0, 0, 20); }, 0.8f);
  layer.Over(kanji, [=](float, float y) {
    return Mix(RgbU8(220, 255, 255), RgbU8(0, 230, 240), Clamp01((y - top) / (bottom - top)));
  });

  // Magnifier at the lower right: handle, glass and ring.
  const float cx = 0.68f * N, cy = 0.68f * N, r = 0.19f * N;
  layer.Over(SdfMask(n, n,
                     [&](float x, float y) {
                       return SdSegment(x, y, cx + 0.7f * r, cy + 0.7f * r, 0.92f * N, 0.92f * N,
                                        0.055f * N);
                     }),
             [=](float x, float y) {
               float t = Clamp01(((x - y) / N) * 6 + 0.5f);
               return Mix(RgbU8(150, 40, 30), RgbU8(70, 14, 10), t);
             });
  layer.Over(
      SdfMask(n, n, [&](float x, float y) { return SdCircle(x, y, cx, cy, r); }),
      [=](float x, float y) {
        float t = Clamp01(((x - cx) + (y - cy)) / (2 * r) + 0.5f);
        return Mix(RgbU8(200, 255, 255), RgbU8(60, 160, 200), t);
      },
      0.35f);
  layer.Over(
      SdfMask(n, n,
              [&](float x, float y) { return std::fabs(SdCircle(x, y, cx, cy, r)) - 0.04f * N; }),
      [=](float x, float y) { return GoldAt(y + (x - cx) * 0.3f, cy - r, cy + r); });
  // Glint on the glass.
  layer.Over(
      SdfMask(n, n,
              [&](float x, float y) {
                return std::max(std::fabs(SdCircle(x, y, cx, cy, r * 0.62f)) - 0.018f * N,
                                (x - cx) + (y - cy) + 0.2f * r);
              }),
      [](float, float) { return RgbU8(255, 255, 255); }, 0.8f);

  // Average down to the asked size and undo the premultiplication.
  std::vector<uint8_t> out(static_cast<size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      Rgb c;
      float a = 0;
      for (int j = 0; j < kScale; ++j)
        for (int i = 0; i < kScale; ++i) {
          c = c + layer.colour.at(x * kScale + i, y * kScale + j);
          a += layer.alpha.at(x * kScale + i, y * kScale + j);
        }
      const float k = 1.0f / (kScale * kScale);
      c = c * k;
      a *= k;
      uint8_t* p = &out[(static_cast<size_t>(y) * size + x) * 4];
      float un = a > 0 ? 1 / a : 0;
      p[0] = static_cast<uint8_t>(std::lround(Clamp01(c.r * un) * 255));
      p[1] = static_cast<uint8_t>(std::lround(Clamp01(c.g * un) * 255));
      p[2] = static_cast<uint8_t>(std::lround(Clamp01(c.b * un) * 255));
      p[3] = static_cast<uint8_t>(std::lround(Clamp01(a) * 255));
    }
  return out;
}

}  // namespace pictures
