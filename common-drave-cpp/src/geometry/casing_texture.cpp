/*
 * Renders the six casing faces into one greyscale atlas picture. RenderCasingTexture fixes the
 * pixel size and scales, fills the image with white, then builds one CasingFacePainter per face
 * and runs that face's design before the next painter moves the shared clip. Each design starts
 * with PaintFaceBorder, whose returned inset positions much of what follows, and places the rest
 * mainly by fractions of the face size, with caps in centimetres. PaintVentGrille's result is
 * ignored throughout, so a grille without room is simply left out.
 */
#include "geometry/casing_texture.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "geometry/vector_font.h"

namespace common_drave {
namespace {

// The back face: a status box, two grilles and a screw.
void PaintCasingBack(CasingFacePainter& p) {
  const double w = p.face_width, h = p.face_height;
  const double d0 = PaintFaceBorder(p);
  // On an 80 by 40 face d0 is 1.4, so the box is 4 wide and spans 73.6 to 77.6 across and 2.4 to
  // 6.4 down.
  const double g = d0 + 1.0, e = std::min(4.0, 0.16 * h), i = w - d0 - 1.0;
  FaceRoundedRect(p, i - e, g, i, g + e, 1.0, 0.0);  // status box
  PaintVentGrille(p, 0.08 * w, 0.2 * h, 0.56 * w, 0.82 * h);
  // Starts at least 0.8 below the status box. At h = 40 the 0.2 * h term wins (8 against 7.2); on
  // an 80 by 20 face the box does (5.7 against 4).
  PaintVentGrille(p, 0.62 * w, std::max(d0 + 1.8 + e, 0.2 * h), 0.92 * w, 0.82 * h);
  FaceScrewMark(p, 0.59 * w, 0.9 * h, std::min(0.03 * h, 0.45));
}

}  // namespace

void PaintCasingFront(CasingFacePainter& p, double mount_x, double mount_y, double lens_diameter) {
  const double w = p.face_width, h = p.face_height, L = lens_diameter;
  const double d0 = PaintFaceBorder(p);
  const double g = d0 + 1.2;
  if (L <= 0.0) {
    PaintVentGrille(p, g, 0.16 * h, w - g, 0.84 * h);
    return;
  }
  // Face Y grows downwards while mount_y grows upwards, hence the minus sign.
  const double cx = w / 2.0 + mount_x, cy = h / 2.0 - mount_y;
  const double r = 0.675 * L + 0.8;
  const double o = d0 + 0.4;
  // The plate is cut at the border inset, so an offset lens can leave it off-centre or, at 1 cm or
  // less, drop it. With L = 10 centred on an 80 by 40 face, r is 7.55 and the plate spans 32.45 to
  // 47.55.
  const double x0 = std::max(o, cx - r), x1 = std::min(w - o, cx + r);
  if (x1 - x0 > 1.0) {
    const double y0 = std::max(o, cy - r), y1 = std::min(h - o, cy + r);
    if (y1 - y0 > 1.0) {
      FaceRoundedRect(p, x0, y0, x1, y1, 2.0, std::min(1.0, 0.08 * r));
      const double v = std::clamp(0.05 * r, 0.2, 0.45), u = v + 0.5;
      // Corner screws need a plate wider and taller than six times their inset; r = 7.55 gives u =
      // 0.8775, so more than 5.265.
      if (x1 - x0 > 6.0 * u && y1 - y0 > 6.0 * u) {
        FaceScrewMark(p, x0 + u, y0 + u, v);
        FaceScrewMark(p, x0 + u, y1 - u, v);
        FaceScrewMark(p, x1 - u, y0 + u, v);
        FaceScrewMark(p, x1 - u, y1 - u, v);
      }
    }
  }
  // The rings do not depend on the plate being drawn; only the face clip cuts them.
  CanvasRing(p.canvas, p.PixelX(cx), p.PixelY(cy), (0.56 * L + 0.3) * p.s, 2.0 * p.line_scale);
  CanvasRing(p.canvas, p.PixelX(cx), p.PixelY(cy), (0.52 * L + 0.1) * p.s, p.line_scale);
  // These use the uncut lens extent. When the lens nears a border, the rectangle gets too narrow
  // or crossed and PaintVentGrille draws nothing.
  PaintVentGrille(p, g, 0.16 * h, std::min(w - g, cx - r - 1.2), 0.84 * h);
  PaintVentGrille(p, std::max(g, cx + r + 1.2), 0.16 * h, w - g, 0.84 * h);
}

void PaintCasingVentSide(CasingFacePainter& p) {
  const double w = p.face_width, h = p.face_height;
  const double d0 = PaintFaceBorder(p);
  FaceLine(p, 0.07 * w, d0, 0.07 * w, h - d0, 1.0);
  FaceLine(p, d0, 0.86 * h, w - d0, 0.86 * h, 1.0);
  PaintVentGrille(p, 0.14 * w, 0.14 * h, 0.92 * w, 0.76 * h);
  const double r = std::min(0.03 * h, 0.45);
  // Screw columns sit midway between the line at 0.07 w and the grille at 0.14 w, and right of the
  // grille's end at 0.92 w.
  for (double x : {0.105 * w, 0.955 * w}) {
    for (double y : {0.2 * h, 0.78 * h}) FaceScrewMark(p, x, y, r);
  }
}

void PaintCasingConnectorSide(CasingFacePainter& p) {
  const double w = p.face_width, h = p.face_height;
  const double d0 = PaintFaceBorder(p);
  FaceLine(p, 0.93 * w, d0, 0.93 * w, h - d0, 1.0);
  FaceLine(p, d0, 0.86 * h, w - d0, 0.86 * h, 1.0);
  FaceRoundedRect(p, 0.1 * w, 0.18 * h, 0.88 * w, 0.8 * h, 2.0, 0.3);  // panel
  const double P = 0.62 * h, y0 = 0.18 * h, x0 = 0.1 * w, x1 = 0.88 * w;

  // A square of nine round sockets.
  const double r = std::min(0.28 * (x1 - x0), 0.9 * P);
  const double qx = x0 + 0.05 * P, qy = y0 + (P - r) / 2.0;
  FaceRoundedRect(p, qx, qy, qx + r, qy + r, 1.0, 0.0);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      // Centres at 0.2, 0.5 and 0.8 with radius 0.1 leave a gap of 0.1 * r between sockets and at
      // the frame.
      CanvasRing(p.canvas, p.PixelX(qx + (0.2 + 0.3 * i) * r), p.PixelY(qy + (0.2 + 0.3 * j) * r), 0.1 * r * p.s,
                 p.line_scale);
    }
  }

  // A row of ports.
  const double a = 0.04 * (x1 - x0);
  const double E = x1 - a, S = qx + r + a;
  // One port per 3.2 cm, from 1 to 8. The 110 by 40 face has 55.4 cm free, so 17 is cut to 8, each
  // about 6.9 cm wide before the 0.3 insets.
  const int count = static_cast<int>(std::clamp(std::floor((E - S) / 3.2), 1.0, 8.0));
  for (int i = 0; i < count; ++i) {
    CanvasRoundedRect(p.canvas, p.PixelX(S + i * (E - S) / count + 0.3), p.PixelY(y0 + 0.12 * P),
                      p.PixelX(S + (i + 1) * (E - S) / count - 0.3), p.PixelY(y0 + 0.42 * P), 0.15 * p.s,
                      p.line_scale);
  }

  // The power socket with a grille beside it.
  const double X = E - std::min(0.2 * (x1 - x0), 4.0);
  FaceRoundedRect(p, X, y0 + 0.58 * P, E, y0 + 0.9 * P, 2.0, 0.2);
  PaintVentGrille(p, S, y0 + 0.56 * P, X - a, y0 + 0.92 * P);

  const double k = std::min(0.02 * w, 1.2);
  for (double x : {x0 - k, x1 + k}) {
    FaceScrewMark(p, x, y0 + 0.6, std::min(0.03 * h, 0.45));
    FaceScrewMark(p, x, 0.8 * h - 0.6, std::min(0.03 * h, 0.45));
  }
}

void PaintCasingTop(CasingFacePainter& p, bool lettering) {
  const double w = p.face_width, h = p.face_height;
  const double d0 = PaintFaceBorder(p);
  for (double y : {0.16 * h, 0.84 * h, 0.84 * h + 0.4}) FaceLine(p, d0, y, w - d0, y, 1.0);

  const double T = LogoTextWidth();
  // The last term bounds the frame height, 2.25 * q, to 0.42 * h; the others bound its width to
  // half the face and 24 cm.
  const double E = std::min({w / 2.0, 24.0, (h / 2.0) * T / 2.25});
  // Centimetres per glyph unit, making the text 84% of the frame's width.
  const double q = 0.84 * E / T;
  FaceRoundedRect(p, w / 2.0 - E / 2.0, h / 2.0 - 1.125 * q, w / 2.0 + E / 2.0, h / 2.0 + 1.125 * q, 1.0, 0.2 * q);
  if (lettering) {
    // Mirrored left to right: the first character lands at the right.
    const double width = std::max(1.0, 0.13 * q * p.s);
    double x = -T / 2.0;
    for (char c : std::string_view(kCasingLettering)) {
      const VectorGlyphRecord& glyph = VectorGlyph(c);
      for (const auto& stroke : glyph.strokes) {
        // Starts at 1 to join each point to its predecessor; a stroke with fewer than two points
        // draws nothing.
        for (std::size_t k = 1; k < stroke.size(); ++k) {
          const auto [ax, ay] = stroke[k - 1];
          const auto [bx, by] = stroke[k];
          CanvasLine(p.canvas, p.PixelX(w / 2.0 - (x + ax) * q), p.PixelY(h / 2.0 - (ay - 0.675) * q),
                     p.PixelX(w / 2.0 - (x + bx) * q), p.PixelY(h / 2.0 - (by - 0.675) * q), width);
        }
      }
      x += glyph.advance + kLetteringSpacing;
    }
  }
  for (int i = 0; i < 3; ++i) {  // indicator bars
    CanvasRoundedRect(p.canvas, p.PixelX(0.08 * w + 1.6 * i), p.PixelY(0.95 * h - 0.5),
                      p.PixelX(0.08 * w + 1.6 * i + 0.9), p.PixelY(0.95 * h), 0.0, p.line_scale);
  }
}

void PaintCasingBottom(CasingFacePainter& p) {
  const double w = p.face_width, h = p.face_height;
  const double d0 = PaintFaceBorder(p);
  const double f = std::min(0.06 * std::min(w, h), 2.2);
  // Puts each foot's outer ring 0.8 inside the inner border.
  const double e = f + d0 + 0.8;
  for (double x : {e, w - e}) {
    for (double y : {e, h - e}) {  // feet
      const double px = p.PixelX(x), py = p.PixelY(y);
      CanvasRing(p.canvas, px, py, f * p.s, 2.0 * p.line_scale);
      CanvasRing(p.canvas, px, py, 0.6 * f * p.s, p.line_scale);
      CanvasRing(p.canvas, px, py, 0.2 * f * p.s, p.line_scale);
    }
  }
  const double r = std::min(0.03 * w, 1.5);
  for (double x : {0.27 * w, 0.73 * w}) {
    CanvasRoundedRect(p.canvas, p.PixelX(x - r), p.PixelY(0.14 * h), p.PixelX(x + r), p.PixelY(0.86 * h),
                      0.4 * p.s, p.line_scale);
  }
  CanvasRoundedRect(p.canvas, p.PixelX(0.38 * w), p.PixelY(0.36 * h), p.PixelX(0.62 * w), p.PixelY(0.64 * h),
                    0.4 * p.s, p.line_scale);  // label
  for (double x : {0.4 * w, 0.6 * w}) {
    for (double y : {0.3 * h, 0.7 * h}) FaceScrewMark(p, x, y, std::min(0.02 * w, 0.45));
  }
  PaintVentGrille(p, 0.36 * w, 0.72 * h, 0.64 * w, 0.84 * h);
}

ByteImage RenderCasingTexture(const BodyPreset& body, double lens_diameter, int32_t long_side, bool lettering) {
  const CasingSize size{body.width, body.height, body.depth};
  if (!IsValidCasingSize(size) || long_side < 16) return {};
  CasingPicture picture;
  picture.atlas = CasingAtlasLayout(size);
  const double aw = picture.atlas.width, ah = picture.atlas.height;
  const double k = std::min(long_side / std::max(aw, ah), 40.0);
  const double width = std::max(1.0, std::round(aw * k)), height = std::max(1.0, std::round(ah * k));
  // Checked in double, before the casts to int32_t, so a large product cannot overflow.
  if (width * height > double(kMaxImagePixels)) return {};
  ByteImage& image = picture.canvas.image;
  image.width = static_cast<int32_t>(width);
  image.height = static_cast<int32_t>(height);
  // The white fill is required because strokes only ever lower a pixel.
  image.pixels.assign(static_cast<std::size_t>(image.width) * image.height, 255);
  // Recomputed from the rounded size so that the atlas fills the picture exactly; sx and sy may
  // then differ a little.
  picture.sx = width / aw;
  picture.sy = height / ah;
  picture.s = std::min(picture.sx, picture.sy);
  // Strokes are one unit up to 2048 pixels and double at 4096, by the size reached after the 40
  // pixel cap.
  picture.line_scale = std::max(1.0, std::max(width, height) / 2048.0);

  const double diameter = std::isfinite(lens_diameter) ? lens_diameter : 0.0;
  {
    CasingFacePainter front(picture, kCasingFront);
    // Body lengths are in metres, the face designs in centimetres.
    PaintCasingFront(front, body.lens_offset_x * 100.0, body.lens_offset_y * 100.0, diameter * 100.0);
  }
  {
    CasingFacePainter back(picture, kCasingBack);
    PaintCasingBack(back);
  }
  {
    CasingFacePainter side(picture, kCasingRight);
    PaintCasingVentSide(side);
  }
  {
    CasingFacePainter side(picture, kCasingLeft);
    PaintCasingConnectorSide(side);
  }
  {
    CasingFacePainter top(picture, kCasingTop);
    PaintCasingTop(top, lettering);
  }
  {
    CasingFacePainter bottom(picture, kCasingBottom);
    PaintCasingBottom(bottom);
  }
  // A member of a local is not moved implicitly, so without std::move the pixels would be copied.
  return std::move(picture.canvas.image);
}

}  // namespace common_drave
