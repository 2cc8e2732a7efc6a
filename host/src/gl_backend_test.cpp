// The OpenGL backend: pictures of known draw lists checked for numbers, and a drawn view
// written for review.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/osmesa.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "cinema/clip_map.h"
#include "cinema/gl_backend.h"
#include "cinema/view_drawing.h"
#include "cinema_testing.h"
#include "gl_picture_textures.h"
#include "view_test_plugins.h"

namespace cinema {
namespace {

struct Rgb {
  Int32 r, g, b;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};
std::ostream& operator<<(std::ostream& os, const Rgb& c) { return os << "(" << c.r << ", " << c.g << ", " << c.b << ")"; }

Rgb Pixel(const BaseBitmap* bmp, Int32 x, Int32 y) {
  Rgb c{};
  bmp->GetPixel(x, y, &c.r, &c.g, &c.b);
  return c;
}

constexpr Rgb kBackground{76, 76, 82};  // the viewport's (0.3, 0.3, 0.32)
constexpr Rgb kRed{255, 0, 0}, kBlue{0, 0, 255};

struct BitmapHolder {
  BitmapHolder() : bmp(BaseBitmap::Alloc()) {}
  ~BitmapHolder() { BaseBitmap::Free(bmp); }
  BaseBitmap* bmp;
};

// A 200 x 150 view from the origin along +Z.
DrawList ListOfView(Int32 projection = kProjectionPerspective) {
  DrawList list;
  list.view.width = 200;
  list.view.height = 150;
  list.view.projection = projection;
  return list;
}

// A flat square through the world points under the screen corners (x0, y0) - (x1, y1) at
// the depth, in one colour.
PolygonOp SquareAt(const ViewProjection& v, Float x0, Float y0, Float x1, Float y1, Float depth, Vector colour) {
  return PolygonOp{{v.SW({x0, y0, depth}), v.SW({x1, y0, depth}), v.SW({x1, y1, depth}), v.SW({x0, y1, depth})},
                   {colour, colour, colour, colour}};
}

TEST(GlBackend, SquareLandsOnItsScreenCorners) {
  for (Int32 projection : {kProjectionPerspective, kProjectionParallel}) {
    DrawList list = ListOfView(projection);
    list.ops = {PassOp{}, SquareAt(list.view, 50, 40, 150, 110, 800, {1, 0, 0})};
    BitmapHolder out;
    ASSERT_TRUE(RenderDrawList(list, out.bmp));
    ASSERT_EQ(out.bmp->GetBw(), 200);
    ASSERT_EQ(out.bmp->GetBh(), 150);
    // Inside within a pixel of each corner, outside two pixels beyond it.
    EXPECT_EQ(Pixel(out.bmp, 51, 41), kRed) << projection;
    EXPECT_EQ(Pixel(out.bmp, 149, 41), kRed) << projection;
    EXPECT_EQ(Pixel(out.bmp, 149, 109), kRed) << projection;
    EXPECT_EQ(Pixel(out.bmp, 51, 109), kRed) << projection;
    EXPECT_EQ(Pixel(out.bmp, 48, 38), kBackground) << projection;
    EXPECT_EQ(Pixel(out.bmp, 152, 112), kBackground) << projection;
    EXPECT_EQ(Pixel(out.bmp, 100, 37), kBackground) << projection;
  }
}

// A near blue square in front of a far red one: depth decides, whatever the order, until the
// list switches the depth test off.
TEST(GlBackend, DepthHidesAFarSquareBehindANearOne) {
  struct Case {
    bool near_first;
    bool depth_test;
    Rgb centre;
  } cases[] = {{true, true, kBlue}, {false, true, kBlue}, {true, false, kRed}};
  for (const Case& c : cases) {
    DrawList list = ListOfView();
    const PolygonOp near = SquareAt(list.view, 80, 60, 120, 90, 300, {0, 0, 1});
    const PolygonOp far = SquareAt(list.view, 20, 20, 180, 130, 900, {1, 0, 0});
    list.ops = {PassOp{}};
    if (c.near_first) list.ops.insert(list.ops.end(), {near, DepthTestOp{c.depth_test}, far});
    else list.ops.insert(list.ops.end(), {far, near});
    BitmapHolder out;
    ASSERT_TRUE(RenderDrawList(list, out.bmp));
    EXPECT_EQ(Pixel(out.bmp, 100, 75), c.centre) << c.near_first << c.depth_test;
    EXPECT_EQ(Pixel(out.bmp, 30, 30), kRed);
  }
}

// A polygon drawn nearer by a depth offset shows over a face a little in front of it, also far
// from the camera in a scene that reaches behind it (the near plane then comes from the far
// end), while a face well in front still hides it.
TEST(GlBackend, DepthOffsetDrawsNearerFarFromTheCamera) {
  struct Case {
    Float gap;  // how far the face lies in front of the offset square, at depth 2000
    Rgb centre;
  } cases[] = {{2, kBlue}, {200, kRed}};
  for (const Case& c : cases) {
    DrawList list = ListOfView();
    const ViewProjection& v = list.view;
    MeshOp behind;  // a floor from behind the camera to the far end
    behind.triangles = {{-5000, -3000, -500}, {5000, -3000, -500}, {0, -3000, 4000}};
    MeshOp face;
    face.colour = {1, 0, 0};
    face.triangles = {v.SW({0, 0, 2000 - c.gap}), v.SW({199, 0, 2000 - c.gap}), v.SW({0, 149, 2000 - c.gap})};
    list.ops = {behind, face, PassOp{}, MatrixOp{DrawSpace::Matrix, Matrix(), 0, 6},
                SquareAt(v, 20, 20, 60, 60, 2000, {0, 0, 1})};
    BitmapHolder out;
    ASSERT_TRUE(RenderDrawList(list, out.bmp));
    EXPECT_EQ(Pixel(out.bmp, 25, 25), c.centre) << c.gap;
  }
}

// What a pass draws in screen pixels stays over what a later pass draws in the scene.
TEST(GlBackend, ScreenDrawingOfAnEarlyPassStaysOverLaterSceneDrawing) {
  DrawList list = ListOfView();
  const ViewProjection& v = list.view;
  list.ops = {PassOp{},
              MatrixOp{DrawSpace::Screen, Matrix(), 0, 0},
              PolygonOp{{{10, 10, 0}, {60, 10, 0}, {60, 60, 0}, {10, 60, 0}}, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}}},
              PassOp{DrawPassKind::SceneHook, 7, 1},
              SquareAt(v, 0, 0, 199, 149, 500, {1, 0, 0})};
  BitmapHolder out;
  ASSERT_TRUE(RenderDrawList(list, out.bmp));
  EXPECT_EQ(Pixel(out.bmp, 30, 30), kBlue);
  EXPECT_EQ(Pixel(out.bmp, 100, 100), kRed);
}

// A scene mesh facing the camera is lit fully; screen lines, handles, text and bitmaps draw
// over it; transparency blends.
TEST(GlBackend, MeshesShadeAndScreenDrawingCoversThem) {
  DrawList list = ListOfView();
  const ViewProjection& v = list.view;
  MeshOp mesh;
  mesh.triangles = {v.SW({0, 0, 500}), v.SW({199, 0, 500}), v.SW({199, 149, 500}),
                    v.SW({0, 0, 500}), v.SW({199, 149, 500}), v.SW({0, 149, 500})};
  BitmapHolder tile;
  ASSERT_EQ(tile.bmp->Init(2, 2, 32), kImageOk);
  for (Int32 y = 0; y < 2; ++y)
    for (Int32 x = 0; x < 2; ++x) tile.bmp->SetPixel(x, y, 0, 255, 0);
  list.ops = {mesh,
              PassOp{},
              MatrixOp{DrawSpace::Screen, Matrix{}, 0, 0},
              PenOp{{1, 1, 0}},
              Line2DOp{{10, 20, 0}, {60, 20, 0}},
              HandleOp{{100, 100, 0}, kHandleBig},
              BitmapOp{tile.bmp, 150, 10, 20, 20},
              TransparencyOp{-128},
              PolygonOp{{Vector{10, 100, 0}, Vector{40, 100, 0}, Vector{40, 130, 0}, Vector{10, 130, 0}},
                        std::vector<Vector>(4, Vector{0, 0, 0})}};
  BitmapHolder out;
  ASSERT_TRUE(RenderDrawList(list, out.bmp));
  EXPECT_EQ(Pixel(out.bmp, 100, 50), (Rgb{153, 153, 153}));  // 0.6 grey, facing the headlight
  EXPECT_EQ(Pixel(out.bmp, 30, 20), (Rgb{255, 255, 0}));
  EXPECT_EQ(Pixel(out.bmp, 103, 97), (Rgb{255, 255, 0}));
  EXPECT_EQ(Pixel(out.bmp, 160, 20), (Rgb{0, 255, 0}));
  const Rgb half = Pixel(out.bmp, 25, 115);  // black over grey at half opacity
  EXPECT_NEAR(half.r, 76, 2);
}

// A mesh of many points, each drawn where it lies: 25 x 18 squares of 5 pixels with their
// edges, each its own four corners (1,800 points, a mesh of loose quads), with 3 pixels between
// them, and the same squares as one grid of shared corners (26 x 19 = 494 points); a point given
// another's place would fill a gap or leave a square's middle bare. A square's middle, 2.5
// pixels inside its edges, shows the face (0.6 grey, facing the headlight, as above); a gap's
// middle pixel (from 8i + 7 to 8i + 8, between the edges on 8i + 6 and 8i + 9) the background.
TEST(GlBackend, AMeshOfManyPointsDrawsEachWhereItLies) {
  for (const bool loose : {true, false}) {
    SCOPED_TRACE(loose ? "loose squares" : "shared corners");
    DrawList list = ListOfView();
    const ViewProjection& v = list.view;
    MeshOp mesh;
    auto at = [&](Float x, Float y) { return v.SW({x, y, 500}); };
    for (int j = 0; j < 18; ++j)
      for (int i = 0; i < 25; ++i) {
        // Loose: the square from 8i + 1 to 8i + 6; shared: the whole cell, 8i to 8i + 8.
        const Float x0 = 8.0 * i + (loose ? 1 : 0), x1 = loose ? x0 + 5 : x0 + 8;
        const Float y0 = 8.0 * j + (loose ? 1 : 0), y1 = loose ? y0 + 5 : y0 + 8;
        const Vector a = at(x0, y0), b = at(x1, y0), c = at(x1, y1), d = at(x0, y1);
        mesh.triangles.insert(mesh.triangles.end(), {a, b, c, a, c, d});
        mesh.edges.insert(mesh.edges.end(), {a, b, b, c, c, d, d, a});
      }
    list.ops = {mesh};
    BitmapHolder out;
    ASSERT_TRUE(RenderDrawList(list, out.bmp));
    for (int j = 0; j < 18; ++j)
      for (int i = 0; i < 25; ++i) {
        ASSERT_EQ(Pixel(out.bmp, 8 * i + 3, 8 * j + 3), (Rgb{153, 153, 153})) << "square " << i << ", " << j;
        if (loose && 8 * i + 7 < 200 && 8 * j + 7 < 150) {
          ASSERT_EQ(Pixel(out.bmp, 8 * i + 7, 8 * j + 7), kBackground) << "gap after " << i << ", " << j;
        }
      }
  }
}

// A camera projection's picture covers its pieces of the mesh (here a flat red piece over the
// left half), while drawing that comes later on the face itself (a blue square on the right
// half's edge and one inside the red piece) still shows over both.
TEST(GlBackend, ProjectedPiecesCoverTheirFacesAndLaterDrawingOnTheFaceShowsOverThem) {
  DrawList list = ListOfView();
  const ViewProjection& v = list.view;
  MeshOp mesh;
  mesh.triangles = {v.SW({0, 0, 500}), v.SW({199, 0, 500}), v.SW({199, 149, 500}),
                    v.SW({0, 0, 500}), v.SW({199, 149, 500}), v.SW({0, 149, 500})};
  MeshProjection red;
  red.colour = {1, 0, 0};
  red.lit = false;
  red.triangles = {v.SW({0, 0, 500}), v.SW({100, 0, 500}), v.SW({100, 149, 500}),
                   v.SW({0, 0, 500}), v.SW({100, 149, 500}), v.SW({0, 149, 500})};
  red.coords.assign(red.triangles.size(), Vector{0.5, 0.5, 1});
  mesh.projections = {red};
  list.ops = {mesh, PassOp{}, SquareAt(v, 20, 60, 40, 80, 500, {0, 0, 1}), SquareAt(v, 150, 60, 170, 80, 500, {0, 0, 1})};
  BitmapHolder out;
  ASSERT_TRUE(RenderDrawList(list, out.bmp));
  EXPECT_EQ(Pixel(out.bmp, 60, 30), kRed) << "the projected piece";
  EXPECT_EQ(Pixel(out.bmp, 150, 30), (Rgb{153, 153, 153})) << "the face beside it";
  EXPECT_EQ(Pixel(out.bmp, 30, 70), kBlue) << "drawn on the face inside the piece";
  EXPECT_EQ(Pixel(out.bmp, 160, 70), kBlue) << "drawn on the face beside it";
}

// A mesh drawn again under its revision keeps its vertex buffer, yet what the drawing reads
// beside the points shows: the mesh's colour, a projection's colour, and the camera. The base:
// the full-frame face at depth 500 (grey 0.6, facing the headlight: 153) with a red unlit
// projection over its left half.
TEST(GlBackend, AMeshKeptByItsRevisionShowsItsNewLookAndCamera) {
  struct Case {
    const char* name;
    void (*change)(DrawList&, MeshOp&);
    Int32 x, y;
    Rgb expected;
  };
  const Case cases[] = {
      {"mesh colour", [](DrawList&, MeshOp& m) { m.colour = {0, 0, 1}; }, 150, 30, kBlue},
      {"projection colour", [](DrawList&, MeshOp& m) { m.projections[0].colour = {0, 1, 0}; }, 60, 30, Rgb{0, 255, 0}},
      // Moved back 400: the face at depth 900 covers the middle 500 / 900 of the frame, x from
      // 99.5 - 99.5 * 500 / 900 = 44.2 to 154.8; (130, 75) lies on its grey right half. A depth
      // range kept from depth 500 (far 500 * 1.05 + 1 = 526) would clip it away.
      {"camera moved back", [](DrawList& l, MeshOp&) { l.view.camera.off = {0, 0, -400}; }, 130, 75, Rgb{153, 153, 153}},
      {"camera moved back, outside the face", [](DrawList& l, MeshOp&) { l.view.camera.off = {0, 0, -400}; }, 20, 75,
       kBackground},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrawList list = ListOfView();
    const ViewProjection v = list.view;
    MeshOp mesh;
    mesh.triangles = {v.SW({0, 0, 500}), v.SW({199, 0, 500}), v.SW({199, 149, 500}),
                      v.SW({0, 0, 500}), v.SW({199, 149, 500}), v.SW({0, 149, 500})};
    mesh.edges = {v.SW({0, 0, 500}), v.SW({199, 0, 500})};
    MeshProjection red;
    red.colour = {1, 0, 0};
    red.lit = false;
    red.triangles = {v.SW({0, 0, 500}), v.SW({100, 0, 500}), v.SW({100, 149, 500}),
                     v.SW({0, 0, 500}), v.SW({100, 149, 500}), v.SW({0, 149, 500})};
    red.coords.assign(red.triangles.size(), Vector{0.5, 0.5, 1});
    mesh.projections = {red};
    mesh.revision = NewMeshRevision();
    list.ops = {mesh};
    BitmapHolder out;
    ASSERT_TRUE(RenderDrawList(list, out.bmp));
    EXPECT_EQ(Pixel(out.bmp, 60, 30), kRed);
    EXPECT_EQ(Pixel(out.bmp, 150, 30), (Rgb{153, 153, 153}));
    c.change(list, std::get<MeshOp>(list.ops[0]));
    ASSERT_TRUE(RenderDrawList(list, out.bmp));
    EXPECT_EQ(Pixel(out.bmp, c.x, c.y), c.expected);
  }
}

// A mesh's vertex buffer filled ahead of the drawing (as a view fills those of its meshes that
// show no picture while its pictures are made) draws as the drawing fills it, and a look changed
// since (under the same revision) still shows: the full-frame face at depth 500, grey 0.6 facing
// the headlight (153), then blue.
TEST(GlBackend, AMeshBufferFilledAheadDrawsAsTheDrawingFillsIt) {
  DrawList list = ListOfView();
  const ViewProjection v = list.view;
  MeshOp mesh;
  mesh.triangles = {v.SW({0, 0, 500}), v.SW({199, 0, 500}), v.SW({199, 149, 500}),
                    v.SW({0, 0, 500}), v.SW({199, 149, 500}), v.SW({0, 149, 500})};
  mesh.edges = {v.SW({0, 0, 500}), v.SW({199, 0, 500})};
  mesh.revision = NewMeshRevision();
  internal::MakeMeshBuffers({&mesh}, v);
  list.ops = {mesh};
  BitmapHolder out;
  ASSERT_TRUE(RenderDrawList(list, out.bmp));
  EXPECT_EQ(Pixel(out.bmp, 150, 30), (Rgb{153, 153, 153}));
  EXPECT_EQ(Pixel(out.bmp, 60, 100), (Rgb{153, 153, 153}));

  std::get<MeshOp>(list.ops[0]).colour = {0, 0, 1};
  ASSERT_TRUE(RenderDrawList(list, out.bmp));
  EXPECT_EQ(Pixel(out.bmp, 150, 30), kBlue) << "filled ahead in grey, drawn in blue";
  mesh.colour = {1, 0, 0};
  internal::MakeMeshBuffers({&mesh}, v);
  std::get<MeshOp>(list.ops[0]).colour = {1, 0, 0};
  ASSERT_TRUE(RenderDrawList(list, out.bmp));
  EXPECT_EQ(Pixel(out.bmp, 150, 30), kRed) << "filled ahead anew in red";
}

// A translucent fill drawn on a scene face (as a projector draws its screen on the wall it
// lies on) shows evenly over the whole face, however the face is seen and triangulated: no
// stripes where the face's own depth would win.
TEST(GlBackend, TranslucentFillLyingOnAFaceShowsEvenlyOverIt) {
  BitmapHolder fill;
  ASSERT_EQ(fill.bmp->Init(4, 4, 32), kImageOk);
  for (Int32 y = 0; y < 4; ++y)
    for (Int32 x = 0; x < 4; ++x) fill.bmp->SetPixel(x, y, 255, 255, 255), fill.bmp->SetAlphaPixel(x, y, 77);
  struct Case {
    Int32 projection;
    Float heading;  // how far the wall turns away from the camera
  } cases[] = {{kProjectionPerspective, 0}, {kProjectionPerspective, 0.9}, {kProjectionPerspective, 1.3},
               {kProjectionParallel, 1.1}};
  for (const Case& c : cases) {
    DrawList list = ListOfView(c.projection);
    list.view.width = 320, list.view.height = 240;
    list.view.parallel_scale = 2.5;
    // A wall 600 wide and 400 high, 900 in front of the camera, turned about its vertical axis.
    Matrix wall = HPBToMatrix({c.heading, 0, 0});
    wall.off = {0, 0, 900};
    const Vector corners[4] = {wall * Vector{-300, -200, 0}, wall * Vector{300, -200, 0}, wall * Vector{300, 200, 0},
                               wall * Vector{-300, 200, 0}};
    MeshOp mesh;
    mesh.triangles = {corners[0], corners[1], corners[2], corners[0], corners[2], corners[3]};
    // The fill in a frame of its own (as a lens frame), its quad split along the other diagonal.
    Matrix frame = HPBToMatrix({0.4, 0.2, 0.1});
    frame.off = {-50, 30, 200};
    const Matrix to_frame = Inverse(frame);
    TextureOp quad;
    quad.bitmap = fill.bmp;
    for (int k : {1, 2, 3, 0}) quad.points.push_back(to_frame * (wall * (Vector{k == 1 || k == 2 ? 250.0 : -250.0,
                                                                                  k >= 2 ? 150.0 : -150.0, 0})));
    quad.colours.assign(4, Vector{1, 1, 1});
    quad.normals.assign(4, Vector{0, 0, 1});
    quad.uvs = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    quad.alpha_mode = kDrawAlphaBitmapTinted;
    list.ops = {mesh, PassOp{}, MatrixOp{DrawSpace::Matrix, frame, 0, 0}, quad};
    BitmapHolder out;
    ASSERT_TRUE(RenderDrawList(list, out.bmp));
    // Over the fill's inner part: one colour (the face's flat shade, lightened by the fill).
    Int32 lo = 255, hi = 0, count = 0;
    const ViewProjection& v = list.view;
    for (Float a = -0.9; a <= 0.9; a += 0.05)
      for (Float b = -0.9; b <= 0.9; b += 0.05) {
        const Vector s = v.WS(wall * Vector{250 * a, 150 * b, 0});
        const Rgb px = Pixel(out.bmp, Int32(s.x), Int32(s.y));
        lo = std::min(lo, px.r), hi = std::max(hi, px.r), ++count;
      }
    const Vector outside = v.WS(wall * Vector{280, 0, 0});
    const Rgb face = Pixel(out.bmp, Int32(outside.x), Int32(outside.y));
    EXPECT_LE(hi - lo, 2) << "projection " << c.projection << " heading " << c.heading << ": " << count << " samples";
    EXPECT_GT(lo, face.r + 20) << "the fill lightens the face, heading " << c.heading;
  }
}

// The text lands in the box a clip map measures for it at the view's text size.
TEST(GlBackend, TextDrawsInThePenColourWithinItsMeasuredBox) {
  GeClipMap* measure = GeClipMap::Alloc();
  measure->SetFontSize(kViewTextSize);
  const Int32 w = measure->GetTextWidth("Lux 120"), h = measure->GetTextHeight();
  GeClipMap::Free(measure);
  DrawList list = ListOfView();
  list.ops = {PassOp{}, PenOp{{1, 1, 1}}, TextOp{"Lux 120", 20, 30}};
  BitmapHolder out;
  ASSERT_TRUE(RenderDrawList(list, out.bmp));
  Int32 lit = 0, outside = 0, brightest = 0;
  for (Int32 y = 0; y < 150; ++y) {
    for (Int32 x = 0; x < 200; ++x) {
      const Rgb c = Pixel(out.bmp, x, y);
      if (c == kBackground) continue;
      brightest = std::max(brightest, c.r);
      (x >= 20 && x <= 20 + w && y >= 30 && y <= 30 + h ? lit : outside)++;
    }
  }
  EXPECT_EQ(brightest, 255);
  EXPECT_GT(lit, 20);
  EXPECT_EQ(outside, 0);
}

// A shared picture of one colour (no-op deleter: the caller keeps the bitmap).
std::shared_ptr<const BaseBitmap> PictureOf(BaseBitmap* bmp, Int32 w, Int32 h, const Rgb& c) {
  EXPECT_EQ(bmp->Init(w, h, 24), kImageOk);
  for (Int32 y = 0; y < h; ++y)
    for (Int32 x = 0; x < w; ++x) bmp->SetPixel(x, y, c.r, c.g, c.b);
  return std::shared_ptr<const BaseBitmap>(bmp, [](const BaseBitmap*) {});
}

// A list over the whole 200 x 150 view: a mesh with the picture through its UVW coordinates on
// the left half and as a camera projection on the right half, a textured quad and a text.
DrawList PictureList(const std::shared_ptr<const BaseBitmap>& picture, const BaseBitmap* quad) {
  DrawList list = ListOfView();
  const ViewProjection& v = list.view;
  MeshOp mesh;
  mesh.triangles = {v.SW({0, 0, 500}), v.SW({100, 0, 500}), v.SW({100, 149, 500}),
                    v.SW({0, 0, 500}), v.SW({100, 149, 500}), v.SW({0, 149, 500}),
                    v.SW({100, 0, 500}), v.SW({199, 0, 500}), v.SW({199, 149, 500})};
  mesh.uvs = {{0, 0, 0}, {2, 0, 0}, {2, 3, 0}, {0, 0, 0}, {2, 3, 0}, {0, 3, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
  mesh.image = picture;
  MeshProjection projection;
  projection.image = picture;
  projection.triangles = {v.SW({100, 0, 500}), v.SW({199, 0, 500}), v.SW({199, 149, 500})};
  projection.coords = {{0, 0, 1}, {0.5, 0, 0.5}, {1.5, 1.5, 1.5}};
  mesh.projections = {projection};
  const Vector white{1, 1, 1}, n{0, 0, -1};
  list.ops = {mesh, PassOp{}, MatrixOp{DrawSpace::Screen, Matrix{}, 0, 0},
              TextureOp{quad, {{20, 20, 0}, {80, 20, 0}, {80, 60, 0}, {20, 60, 0}}, {white, white, white, white},
                        {n, n, n, n}, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, 0, 0},
              PenOp{{1, 1, 0}}, TextOp{"Lux 120", 120, 100}};
  return list;
}

bool SamePixels(const BaseBitmap* a, const BaseBitmap* b) {
  return a->GetBw() == b->GetBw() && a->GetBh() == b->GetBh() && a->RgbInternal() == b->RgbInternal();
}

// Drawings one after the other each give the picture a drawing of their own would: the same
// list again after other lists (another size, a parallel view, another picture) gives the same
// pixels, and a picture whose pixels changed shows the new pixels, also at the same address.
TEST(GlBackend, EachDrawingGivesThePictureItWouldAlone) {
  BitmapHolder tile, quad, first, again, other;
  const std::shared_ptr<const BaseBitmap> green = PictureOf(tile.bmp, 16, 8, {0, 200, 0});
  PictureOf(quad.bmp, 4, 4, {0, 0, 255});
  const DrawList list = PictureList(green, quad.bmp);
  ASSERT_TRUE(RenderDrawList(list, first.bmp));
  EXPECT_EQ(Pixel(first.bmp, 50, 100), (Rgb{0, 200, 0}));
  EXPECT_EQ(Pixel(first.bmp, 190, 10), (Rgb{0, 200, 0}));
  DrawList parallel = PictureList(green, quad.bmp);
  parallel.view.width = 320;
  parallel.view.projection = kProjectionParallel;
  parallel.ops.push_back(DepthTestOp{false});
  parallel.ops.push_back(SquareAt(parallel.view, 0, 0, 50, 50, 100, {1, 0, 0}));
  ASSERT_TRUE(RenderDrawList(parallel, other.bmp));
  BaseBitmap* red_bmp = BaseBitmap::Alloc();
  const std::shared_ptr<const BaseBitmap> red = PictureOf(red_bmp, 8, 8, {255, 0, 0});
  ASSERT_TRUE(RenderDrawList(PictureList(red, quad.bmp), other.bmp));
  BaseBitmap::Free(red_bmp);
  // A copy, which has no kept picture: drawn from the kept textures and buffers.
  ASSERT_TRUE(RenderDrawList(DrawList(list), again.bmp));
  EXPECT_TRUE(SamePixels(first.bmp, again.bmp));

  // New pixels in the same bitmap, shared anew; and a new quad bitmap in the same place.
  const std::shared_ptr<const BaseBitmap> blue = PictureOf(tile.bmp, 16, 8, {0, 0, 200});
  PictureOf(quad.bmp, 4, 4, {255, 255, 255});
  ASSERT_TRUE(RenderDrawList(PictureList(blue, quad.bmp), again.bmp));
  EXPECT_EQ(Pixel(again.bmp, 50, 100), (Rgb{0, 0, 200}));
  EXPECT_EQ(Pixel(again.bmp, 190, 10), (Rgb{0, 0, 200}));
  EXPECT_EQ(Pixel(again.bmp, 50, 40), (Rgb{255, 255, 255}));
}

// A picture's texture made ahead of the drawing (as a view makes them while its other pictures
// are drawn) draws as the one the drawing makes itself; a new picture at the same address, made
// ahead in turn, shows its own pixels. The picture: a 512 x 256 checker of 3 x 3 squares of red
// and blue, shown some 100 pixels wide, so that the drawing reads its texture's finer levels.
TEST(GlBackend, APictureTextureMadeAheadDrawsAsTheDrawingMakesIt) {
  BitmapHolder made_by_drawing, made_ahead, quad, first, second, third;
  auto checker = [](BaseBitmap* bmp) {
    EXPECT_EQ(bmp->Init(512, 256, 24), kImageOk);
    for (Int32 y = 0; y < 256; ++y)
      for (Int32 x = 0; x < 512; ++x) bmp->SetPixel(x, y, (x / 3 + y / 3) % 2 ? 255 : 0, 0, (x / 3 + y / 3) % 2 ? 0 : 255);
    return std::shared_ptr<const BaseBitmap>(bmp, [](const BaseBitmap*) {});
  };
  PictureOf(quad.bmp, 4, 4, {0, 0, 255});
  ASSERT_TRUE(RenderDrawList(PictureList(checker(made_by_drawing.bmp), quad.bmp), first.bmp));
  const std::shared_ptr<const BaseBitmap> ahead = checker(made_ahead.bmp);
  internal::MakePictureTextures({{ahead, true, true}, {nullptr}}, ListOfView().view);
  ASSERT_TRUE(RenderDrawList(PictureList(ahead, quad.bmp), second.bmp));
  EXPECT_TRUE(SamePixels(first.bmp, second.bmp));

  const std::shared_ptr<const BaseBitmap> green = PictureOf(made_ahead.bmp, 16, 8, {0, 200, 0});
  internal::MakePictureTextures({{green, true, true}}, ListOfView().view);
  ASSERT_TRUE(RenderDrawList(PictureList(green, quad.bmp), third.bmp));
  EXPECT_EQ(Pixel(third.bmp, 50, 100), (Rgb{0, 200, 0})) << "through the UVW coordinates";
  EXPECT_EQ(Pixel(third.bmp, 190, 10), (Rgb{0, 200, 0})) << "as a camera projection";
}

// A mipmap level made from the one above it, by hand: one channel of a single row or of 2 x 2
// texels (the others 0), the levels' texels at (i + 1/2) / size of the level above.
TEST(GlBackend, AMipLevelSamplesTheLevelAboveAtItsTexelsCentres) {
  struct Case {
    const char* name;
    Int32 width, height;
    std::vector<int> red;  // the level above, row by row
    std::vector<int> expected;
  };
  const Case cases[] = {
      // Even sides average two texels each way, each half rounded up: the row (0 + 1 + 1) / 2 =
      // 1 and (0 + 0 + 1) / 2 = 0, then between the rows (1 + 0 + 1) / 2 = 1 (a box average,
      // 0.25, would round to 0).
      {"2 x 2", 2, 2, {0, 1, 0, 0}, {1}},
      // 3 -> 1: the centre 0.5 * 3 = 1.5 lies on texel 1's centre, which it takes whole.
      {"3 x 1", 3, 1, {10, 20, 30}, {20}},
      // 5 -> 2: 0.25 * 5 * 256 - 128 = 192: texel 0 and 1 at 192/256,
      // (0 * 64 + 100 * 192 + 128) >> 8 = 19328 >> 8 = 75; 0.75 * 5 * 256 - 128 = 832 = 3 * 256
      // + 64: texels 3 and 4 at 64/256, (200 * 192 + 40 * 64 + 128) >> 8 = 41088 >> 8 = 160.
      {"5 x 1", 5, 1, {0, 100, 7, 200, 40}, {75, 160}},
      // 1 x 3 -> 1 x 1: a column as a row.
      {"1 x 3", 1, 3, {10, 20, 30}, {20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<unsigned char> rgba(c.red.size() * 4, 0), next;
    for (std::size_t i = 0; i < c.red.size(); ++i) rgba[i * 4] = static_cast<unsigned char>(c.red[i]);
    internal::NextMipLevel(rgba.data(), c.width, c.height, next);
    ASSERT_EQ(next.size(), c.expected.size() * 4);
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(int(next[i * 4]), c.expected[i]) << "texel " << i;
      EXPECT_EQ(int(next[i * 4 + 1]) + int(next[i * 4 + 2]) + int(next[i * 4 + 3]), 0);
    }
  }
}

// The levels made for a mipmapped texture are those OpenGL's own generation makes, read back
// level by level, for textures of random texels: the sizes of the pictures a view makes (from 32
// x 18 to 2048 x 1152, whose levels reach odd sides) and odd and thin ones, where a level's
// texels sample the level above between its texels' centres (513 and 1025 wide: halfway
// between two 256ths).
TEST(GlBackend, MipLevelsAreThoseOpenGLGeneratesItself) {
  OSMesaContext context = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
  ASSERT_NE(context, nullptr);
  static unsigned char frame[4 * 4 * 4];
  ASSERT_TRUE(OSMesaMakeCurrent(context, frame, GL_UNSIGNED_BYTE, 4, 4));
  std::mt19937 random(7);
  const std::pair<Int32, Int32> sizes[] = {{32, 18},  {256, 144}, {2048, 1152}, {17, 9},  {5, 3}, {7, 7},
                                           {3, 1},    {1, 5},     {513, 3},     {1025, 2}, {3, 513}, {1, 1}};
  for (const auto& [width, height] : sizes) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    std::vector<unsigned char> level(std::size_t(width) * std::size_t(height) * 4), ours, theirs;
    for (unsigned char& v : level) v = static_cast<unsigned char>(random() & 255);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, level.data());
    Int32 w = width, h = height, levels = 0;
    for (GLint n = 1; w > 1 || h > 1; ++n, ++levels) {
      internal::NextMipLevel(level.data(), w, h, ours);
      w = std::max<Int32>(1, w / 2), h = std::max<Int32>(1, h / 2);
      GLint gl_w = 0, gl_h = 0;
      glGetTexLevelParameteriv(GL_TEXTURE_2D, n, GL_TEXTURE_WIDTH, &gl_w);
      glGetTexLevelParameteriv(GL_TEXTURE_2D, n, GL_TEXTURE_HEIGHT, &gl_h);
      ASSERT_EQ(std::pair(gl_w, gl_h), std::pair(w, h)) << "level " << n;
      theirs.assign(ours.size(), 0);
      glGetTexImage(GL_TEXTURE_2D, n, GL_RGBA, GL_UNSIGNED_BYTE, theirs.data());
      std::size_t differ = 0;
      for (std::size_t i = 0; i < ours.size(); ++i) differ += ours[i] != theirs[i];
      EXPECT_EQ(differ, 0u) << "level " << n << " of " << w << " x " << h;
      level.swap(ours);  // the next level from this one (the same bytes as OpenGL's when none differ)
    }
    EXPECT_GE(levels, width == 1 && height == 1 ? 0 : 1);
    glDeleteTextures(1, &name);
  }
  OSMesaMakeCurrent(nullptr, nullptr, GL_UNSIGNED_BYTE, 0, 0);
  OSMesaDestroyContext(context);
}

// A list drawn again is answered from the picture it kept, until one of its records changes,
// also where only what a record points to changed (a bitmap's pixels in place, a mesh's picture
// shared anew at the same address): each change shows in the next picture. The base: a red
// square over (50, 40) - (150, 110) at depth 800; a mesh at depth 500 over the top right
// corner (x from 160, y to 30) showing a 4 x 4 picture of (0, 200, 0) through its UVW
// coordinates (lit, facing the headlight: its own colour); on the screen, a textured quad of a
// blue 4 x 4 bitmap over (10, 10) - (40, 40), a screen bitmap of white over (160, 100) - (190,
// 130) and "Lux 120" in yellow at (60, 120).
TEST(GlBackend, AListDrawnAgainShowsEachChangeOfItsRecordsInTheNextPicture) {
  struct Case {
    const char* name;
    void (*change)(DrawList&, BaseBitmap* quad, BaseBitmap* screen, BaseBitmap* tile);
    Int32 x, y;
    Rgb before, after;
  };
  static constexpr Rgb kGreen{0, 255, 0}, kWhite{255, 255, 255};
  const Case cases[] = {
      {"nothing", [](DrawList&, BaseBitmap*, BaseBitmap*, BaseBitmap*) {}, 100, 75, kRed, kRed},
      {"the square's colour",
       [](DrawList& l, BaseBitmap*, BaseBitmap*, BaseBitmap*) {
         std::get<PolygonOp>(l.ops[1]).colours = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
       },
       100, 75, kRed, kGreen},
      {"the quad's bitmap, its pixels changed in place",
       [](DrawList&, BaseBitmap* quad, BaseBitmap*, BaseBitmap*) { PictureOf(quad, 4, 4, kWhite); }, 25, 25, kBlue,
       kWhite},
      {"the screen bitmap, its pixels changed in place",
       [](DrawList&, BaseBitmap*, BaseBitmap* screen, BaseBitmap*) { PictureOf(screen, 4, 4, kRed); }, 175, 115,
       kWhite, kRed},
      {"the mesh's picture, new pixels shared anew at the same address",
       [](DrawList& l, BaseBitmap*, BaseBitmap*, BaseBitmap* tile) {
         std::get<MeshOp>(l.ops[0]).image = PictureOf(tile, 4, 4, {0, 0, 200});
       },
       180, 15, (Rgb{0, 200, 0}), (Rgb{0, 0, 200})},
      {"the text gone", [](DrawList& l, BaseBitmap*, BaseBitmap*, BaseBitmap*) { std::get<TextOp>(l.ops.back()).text = ""; },
       -1, -1, kBackground, kBackground},
      // 200 pixels per unit at depth 1: at depth 800 a pixel spans 4 units, so the camera moved
      // 200 to the right moves the square 50 pixels left, (0, 40) - (100, 110).
      {"the camera moved", [](DrawList& l, BaseBitmap*, BaseBitmap*, BaseBitmap*) { l.view.camera.off.x = 200; }, 125,
       75, kRed, kBackground},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BitmapHolder quad, screen, tile, out;
    PictureOf(quad.bmp, 4, 4, kBlue);
    PictureOf(screen.bmp, 4, 4, kWhite);
    DrawList list = ListOfView();
    const ViewProjection v = list.view;
    MeshOp mesh;
    mesh.triangles = {v.SW({160, 0, 500}), v.SW({199, 0, 500}), v.SW({199, 30, 500}),
                      v.SW({160, 0, 500}), v.SW({199, 30, 500}), v.SW({160, 30, 500})};
    mesh.uvs = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    mesh.image = PictureOf(tile.bmp, 4, 4, {0, 200, 0});
    mesh.revision = NewMeshRevision();
    const Vector white{1, 1, 1}, n{0, 0, -1};
    list.ops = {mesh,
                SquareAt(v, 50, 40, 150, 110, 800, {1, 0, 0}),  // in the state every drawing starts with
                PassOp{},
                MatrixOp{DrawSpace::Screen, Matrix{}, 0, 0},
                TextureOp{quad.bmp, {{10, 10, 0}, {40, 10, 0}, {40, 40, 0}, {10, 40, 0}}, {white, white, white, white},
                          {n, n, n, n}, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, 0, 0},
                BitmapOp{screen.bmp, 160, 100, 30, 30},
                PenOp{{1, 1, 0}},
                TextOp{"Lux 120", 60, 120}};
    // The pixels of the text's box (at most 80 x 20 pixels from its top left) not the background.
    auto text_lit = [](const BaseBitmap* bmp) {
      Int32 lit = 0;
      for (Int32 y = 120; y < 140; ++y)
        for (Int32 x = 60; x < 140; ++x) lit += Pixel(bmp, x, y) != kBackground;
      return lit;
    };
    for (int frame = 0; frame < 2; ++frame) {
      ASSERT_TRUE(RenderDrawList(list, out.bmp));
      if (c.x >= 0) {
        EXPECT_EQ(Pixel(out.bmp, c.x, c.y), c.before) << "frame " << frame;
      }
      EXPECT_GT(text_lit(out.bmp), 20) << "frame " << frame;
    }
    c.change(list, quad.bmp, screen.bmp, tile.bmp);
    ASSERT_TRUE(RenderDrawList(list, out.bmp));
    if (c.x >= 0) {
      EXPECT_EQ(Pixel(out.bmp, c.x, c.y), c.after);
    }
    if (std::get<TextOp>(list.ops.back()).text.empty()) {
      EXPECT_EQ(text_lit(out.bmp), 0);
    }
    // A copy of the list starts without the kept picture: drawn afresh, it gives the same pixels.
    BitmapHolder fresh;
    ASSERT_TRUE(RenderDrawList(DrawList(list), fresh.bmp));
    EXPECT_TRUE(SamePixels(out.bmp, fresh.bmp));
  }
}

// A drawn view of a small scene, written for review: a polygon sheet from a generator's
// cache, and the painter's drawing and handle.
TEST(GlBackend, DrawnViewPicture) {
  testing::ResetHost();
  view_test::RegisterViewTestPlugins();
  BaseDocument* doc = BaseDocument::Alloc();
  InsertBaseDocument(doc);
  BaseObject* sheet = BaseObject::Alloc(view_test::kSheet);
  doc->InsertObject(sheet, nullptr, nullptr);
  BaseObject* painter = BaseObject::Alloc(view_test::kPainter);
  Matrix m = HPBToMatrix({0.3, 0, 0});
  m.off = {-40, -20, -60};
  m.v1 = m.v1 * 4;
  m.v2 = m.v2 * 4;
  painter->SetMl(m);
  doc->InsertObject(painter, nullptr, nullptr);
  doc->SetActiveObject(painter);
  ASSERT_TRUE(doc->ExecutePasses(false, true, true));
  BaseDraw* bd = doc->GetActiveBaseDraw();
  bd->SetFrame(320, 240);
  Vector min, max;
  ASSERT_TRUE(GetSceneBounds(doc, &min, &max));
  bd->FrameBox(min, max);
  BitmapHolder out;
  ASSERT_TRUE(RenderView(doc, bd, out.bmp));
  // The sheet's centre is grey, lit by the headlight.
  const Vector centre = bd->WS({0, 0, 0});
  const Rgb grey = Pixel(out.bmp, Int32(centre.x + 0.5), Int32(centre.y + 0.5));
  EXPECT_GT(grey.r, 77);
  EXPECT_EQ(grey.r, grey.g);
  const std::filesystem::path dir = TALVO_TEST_PICTURES_DIR;
  std::filesystem::create_directories(dir);
  EXPECT_EQ(out.bmp->Save(Filename(dir / "host_view.png")), kImageOk);
  testing::ResetHost();
}

}  // namespace
}  // namespace cinema
