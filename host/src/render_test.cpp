// The renderer on a small fixed scene: a floor, a screen, a square spot light with shadows,
// an occluder in the beam, a slide and a camera, checked by numbers read from the pictures.
#include "cinema/render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "cinema/bitmap.h"
#include "cinema/document.h"
#include "cinema/in_exclude.h"
#include "cinema/scene_file.h"
#include "cinema/threads.h"
#include "cinema_testing.h"
#include "claiming_png.h"

namespace cinema {
namespace {

constexpr Int32 kW = 160, kH = 90;
// Screen: the plane z = 500 facing -Z, x in [-300, 300], y in [0, 400].
constexpr Float kScreenZ = 500;
// Spot light at (0, 200, 0) along +Z; the beam's half-angle tangents.
constexpr Float kLightY = 200, kTanH = 0.25, kAspect = 0.5625;
// Occluder: a cube of side 20 centred at (30, 210, 250).
const Vector kOccluder{30, 210, 250};
// Camera at (0, 350, -300) looking along +Z, shifted down so that the screen plane's
// picture centre is (0, 200): 36 mm focal length and aperture.
const Vector kCameraPos{0, 350, -300};
constexpr Float kFilmOffsetY = -(350.0 - 200.0) / 800.0 / kAspect;

Matrix At(Vector p) {
  Matrix m;
  m.off = p;
  return m;
}

PolygonObject* Quad(const String& name, Vector a, Vector b, Vector c, Vector d) {
  PolygonObject* q = PolygonObject::Alloc(4, 1);
  q->SetName(name);
  Vector* p = q->GetPointW();
  p[0] = a, p[1] = b, p[2] = c, p[3] = d;
  q->GetPolygonW()[0] = {0, 1, 2, 3};
  return q;
}

// Where a world point on the camera's side appears in the picture (pixel units, x right,
// y down), through the fixture camera.
Vector Pixel(Vector p) {
  const Vector d = p - kCameraPos;
  const Float k = 1.0;  // aperture / focal length
  const Float sx = d.x / d.z / k + 0.5;
  const Float sy = 0.5 + kFilmOffsetY - d.y / d.z / (k * kAspect);
  return {sx * kW, sy * kH, 0};
}

Int32 Luma(const BaseBitmap& bmp, Int32 x, Int32 y) {
  Int32 r, g, b;
  bmp.GetPixel(x, y, &r, &g, &b);
  return r + g + b;
}

Vector Rgb(const BaseBitmap& bmp, Int32 x, Int32 y) {
  Int32 r, g, b;
  bmp.GetPixel(x, y, &r, &g, &b);
  return {Float(r), Float(g), Float(b)};
}

class BreakAfter : public C4DThread {
 public:
  explicit BreakAfter(int polls) : polls_(polls) {}
  bool TestDBreak() override { return ++count_ > polls_; }
  int count_ = 0;

 private:
  int polls_;
};

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ResetHost();
    doc_ = BaseDocument::Alloc();
    ASSERT_TRUE(doc_);
    dir_ = std::filesystem::temp_directory_path() / ("render_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);

    floor_ = Quad("Floor", {-1000, 0, -1000}, {-1000, 0, 1000}, {1000, 0, 1000}, {1000, 0, -1000});
    screen_ = Quad("Screen", {-300, 0, kScreenZ}, {-300, 400, kScreenZ}, {300, 400, kScreenZ}, {300, 0, kScreenZ});
    occluder_ = BaseObject::Alloc(kObjectCube);
    occluder_->SetName("Occluder");
    occluder_->GetDataInstance()->SetVector(kCubeSize, {20, 20, 20});
    occluder_->SetMl(At(kOccluder));

    light_ = BaseObject::Alloc(kObjectLight);
    light_->SetName("Spot");
    BaseContainer& l = *light_->GetDataInstance();
    l.SetInt32(90002, 2);  // square spot
    l.SetInt32(90003, 2);  // shadows
    l.SetFloat(90001, 1.0);
    l.SetVector(90000, {1, 1, 1});
    l.SetFloat(90010, 2 * std::atan(kTanH));
    l.SetFloat(90011, 2 * std::atan(kTanH));
    l.SetFloat(90022, kAspect);
    light_->SetMl(At({0, kLightY, 0}));

    camera_ = BaseObject::Alloc(kObjectCamera);
    camera_->SetName("Camera");
    BaseContainer& c = *camera_->GetDataInstance();
    c.SetFloat(500, 36);
    c.SetFloat(1006, 36);
    c.SetFloat(1118, 0);
    c.SetFloat(1119, kFilmOffsetY);
    camera_->SetMl(At(kCameraPos));

    for (BaseObject* op : {static_cast<BaseObject*>(floor_), static_cast<BaseObject*>(screen_), occluder_, light_,
                           camera_})
      doc_->InsertObject(op, nullptr, nullptr);
    settings_.SetInt32(kRenderSettingsXResolution, kW);
    settings_.SetInt32(kRenderSettingsYResolution, kH);
    bmp_ = BaseBitmap::Alloc();
  }

  void TearDown() override {
    BaseBitmap::Free(bmp_);
    BaseDocument::Free(doc_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    testing::ResetHost();
  }

  // A picture file of w x h pixels: colour left of the middle column, colour right of it.
  Filename Picture(const char* name, Vector left, Vector right, Int32 w = 16, Int32 h = 16) {
    BaseBitmap* b = BaseBitmap::Alloc();
    EXPECT_EQ(b->Init(w, h, 24), kImageOk);
    for (Int32 y = 0; y < h; ++y)
      for (Int32 x = 0; x < w; ++x) {
        const Vector c = x < w / 2 ? left : right;
        b->SetPixel(x, y, Int32(c.x * 255), Int32(c.y * 255), Int32(c.z * 255));
      }
    const Filename f(dir_ / name);
    EXPECT_EQ(b->Save(f), kImageOk);
    BaseBitmap::Free(b);
    return f;
  }

  // A standard material whose channel (0 colour, 2 transparency) shows the picture through
  // a bitmap shader linked in shader_link.
  BaseMaterial* BitmapMaterial(const char* name, Int32 channel, Int32 shader_link, const Filename& file) {
    BaseMaterial* mat = BaseMaterial::Alloc(kMaterialStandard);
    mat->SetName(name);
    mat->SetChannelState(channel, true);
    BaseShader* sh = BaseShader::Alloc(kShaderBitmap);
    sh->GetDataInstance()->SetFilename(1000, file);
    mat->InsertShader(sh);
    mat->GetDataInstance()->SetLink(shader_link, sh);
    doc_->InsertMaterial(mat);
    return mat;
  }

  // Texture tag with UVW projection and its UVW tag mapping the quad's corners a, b, c, d to
  // (0, 1), (0, 0), (1, 0), (1, 1).
  static void Texture(BaseObject* op, BaseMaterial* mat, const char* restriction = nullptr) {
    BaseTag* tag = op->MakeTag(kTagTexture);
    tag->GetDataInstance()->SetLink(1010, mat);
    tag->GetDataInstance()->SetInt32(1004, 6);
    if (restriction) tag->GetDataInstance()->SetString(1006, restriction);
    if (!op->GetTag(kTagUvw)) {
      UVWTag* uvw = UVWTag::Alloc(static_cast<PolygonObject*>(op)->GetPolygonCount());
      for (Int32 i = 0; i < uvw->GetDataCount(); ++i) uvw->SetSlow(i, {{0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
      op->InsertTag(uvw);
    }
  }

  // The slide: a quad at z = 20 wider than the beam, transparent red on its left half and
  // green on its right half, restricted to the selection "diapo".
  void AddSlide() {
    PolygonObject* slide = Quad("Slide", {-6, 196, 20}, {-6, 204, 20}, {6, 204, 20}, {6, 196, 20});
    auto* sel = static_cast<SelectionTag*>(slide->MakeTag(kTagPolygonSelection));
    sel->SetName("diapo");
    sel->GetBaseSelect()->Select(0);
    Texture(slide, BitmapMaterial("Slide", 2, 8003, Picture("slide.png", {1, 0, 0}, {0, 1, 0})), "diapo");
    doc_->InsertObject(slide, nullptr, nullptr);
  }

  Int32 Render(BaseThread* thread = nullptr, VolumeData* volume = nullptr) {
    return RenderDocument(doc_, settings_, nullptr, nullptr, bmp_, 3, thread, volume);
  }

  BaseDocument* doc_ = nullptr;
  PolygonObject* floor_ = nullptr;
  PolygonObject* screen_ = nullptr;
  BaseObject* occluder_ = nullptr;
  BaseObject* light_ = nullptr;
  BaseObject* camera_ = nullptr;
  BaseContainer settings_;
  BaseBitmap* bmp_ = nullptr;
  std::filesystem::path dir_;
};

TEST_F(RenderTest, LitRectangleCornersLieWhereTheConePutsThem) {
  ASSERT_EQ(Render(), kRenderResultOk);
  ASSERT_EQ(bmp_->GetBw(), kW);
  ASSERT_EQ(bmp_->GetBh(), kH);
  // The beam's rectangle on the screen plane, in pixels.
  const Float d = kScreenZ;
  const Vector top_left = Pixel({-kTanH * d, kLightY + kTanH * kAspect * d, d});
  const Vector bottom_right = Pixel({kTanH * d, kLightY - kTanH * kAspect * d, d});
  // The lit pixels' bounds (a pixel is lit when brighter than half the lit level).
  Int32 left = kW, right = -1, top = kH, bottom = -1;
  for (Int32 y = 0; y < kH; ++y)
    for (Int32 x = 0; x < kW; ++x)
      if (Luma(*bmp_, x, y) > 300) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  EXPECT_NEAR(left, top_left.x, 2);
  EXPECT_NEAR(right + 1, bottom_right.x, 2);
  EXPECT_NEAR(top, top_left.y, 2);
  EXPECT_NEAR(bottom + 1, bottom_right.y, 2);
  // A rectangle, not an ellipse: the pixels just inside its corners are lit, just outside not.
  for (auto [x, y] : {std::pair{left + 1, top + 1}, {right - 1, top + 1}, {left + 1, bottom - 1}, {right - 1, bottom - 1}})
    EXPECT_GT(Luma(*bmp_, x, y), 300) << x << ", " << y;
  for (auto [x, y] : {std::pair{left - 2, top - 2}, {right + 2, top - 2}, {left - 2, bottom + 2}, {right + 2, bottom + 2}})
    EXPECT_EQ(Luma(*bmp_, x, y), 0) << x << ", " << y;
  const RenderStatistics stats = GetLastRenderStatistics();
  EXPECT_EQ(stats.triangles, 2u + 2u + 12u);
  EXPECT_GE(stats.rays, std::uint64_t(kW) * kH);
  EXPECT_GE(stats.threads, 1);
}

// An opaque frame close to the light, its opening inside the cone: the beam leaves through
// the opening alone, so the lit rectangle is the opening's, seen from the light.
TEST_F(RenderTest, AnOpeningJustBeforeTheLightFramesTheBeam) {
  constexpr Float kGateZ = 0.5, kHalfW = 0.1, kHalfH = 0.05, kOuter = 1.0;
  PolygonObject* gate = PolygonObject::Alloc(8, 4);
  gate->SetName("Gate");
  Vector* p = gate->GetPointW();
  const Float inner[2] = {kHalfW, kHalfH};
  for (int i = 0; i < 4; ++i) {
    const Float sx = i == 0 || i == 3 ? -1 : 1, sy = i < 2 ? -1 : 1;
    p[i] = {sx * inner[0], kLightY + sy * inner[1], kGateZ};
    p[i + 4] = {sx * kOuter, kLightY + sy * kOuter, kGateZ};
  }
  for (Int32 i = 0; i < 4; ++i) gate->GetPolygonW()[i] = {i, i + 4, (i + 1) % 4 + 4, (i + 1) % 4};
  doc_->InsertObject(gate, nullptr, nullptr);
  occluder_->Remove();  // lit in the beam, it would show below the rectangle
  BaseObject::Free(occluder_);
  ASSERT_EQ(Render(), kRenderResultOk);
  const Float s = kScreenZ / kGateZ;
  const Vector top_left = Pixel({-kHalfW * s, kLightY + kHalfH * s, kScreenZ});
  const Vector bottom_right = Pixel({kHalfW * s, kLightY - kHalfH * s, kScreenZ});
  Int32 left = kW, right = -1, top = kH, bottom = -1;
  for (Int32 y = 0; y < kH; ++y)
    for (Int32 x = 0; x < kW; ++x)
      if (Luma(*bmp_, x, y) > 300) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  EXPECT_NEAR(left, top_left.x, 1);
  EXPECT_NEAR(right + 1, bottom_right.x, 1);
  EXPECT_NEAR(top, top_left.y, 1);
  EXPECT_NEAR(bottom + 1, bottom_right.y, 1);
}

TEST_F(RenderTest, OccluderCastsItsShadowOnTheScreen) {
  VolumeData volume;
  ASSERT_EQ(Render(nullptr, &volume), kRenderResultOk);
  // The occluder's centre seen from the light, on the screen plane.
  const Float s = kScreenZ / kOccluder.z;
  const Vector shadow = Pixel({kOccluder.x * s, kLightY + (kOccluder.y - kLightY) * s, kScreenZ});
  const Int32 x = Int32(shadow.x), y = Int32(shadow.y);
  const RenderFragment* f = volume.GetFragments(x, y);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->op, screen_);  // the screen, not the occluder itself
  EXPECT_EQ(Luma(*bmp_, x, y), 0);
  // Mirrored about the beam's axis the screen is lit; without shadows the spot is lit too.
  EXPECT_GT(Luma(*bmp_, Int32(2 * Pixel({0, 0, kScreenZ}).x) - x, y), 300);
  light_->GetDataInstance()->SetInt32(90003, 0);
  ASSERT_EQ(Render(), kRenderResultOk);
  EXPECT_GT(Luma(*bmp_, x, y), 300);
}

TEST_F(RenderTest, SlideInTheBeamTintsTheLitArea) {
  AddSlide();
  ASSERT_EQ(Render(), kRenderResultOk);
  std::filesystem::create_directories(TALVO_TEST_PICTURES_DIR);
  EXPECT_EQ(bmp_->Save(Filename(std::filesystem::path(TALVO_TEST_PICTURES_DIR) / "render_slide.png")), kImageOk);
  // The slide's left half (red) lights the rectangle's left part, its right half (green) the
  // right part; the shadow of the occluder stays.
  const Vector centre = Pixel({0, kLightY, kScreenZ});
  const Vector left = Rgb(*bmp_, Int32(centre.x) - 15, Int32(centre.y) + 5);
  const Vector right = Rgb(*bmp_, Int32(centre.x) + 6, Int32(centre.y) + 5);
  EXPECT_GT(left.x, 150);
  EXPECT_LT(left.y + left.z, 20);
  EXPECT_GT(right.y, 150);
  EXPECT_LT(right.x + right.z, 20);
}

// A generator's texture tags dress its cache, as a projection box's slide tag dresses the box's
// mesh: restricted to the mesh's own selection, the slide tints the beam; a parent's tag passes
// to its children the same way.
TEST_F(RenderTest, TextureTagsOfAGeneratorOrParentDressItsCacheAndChildren) {
  const Vector centre = Pixel({0, kLightY, kScreenZ});
  for (const bool as_child : {false, true}) {
    AddSlide();
    BaseObject* slide = doc_->SearchObject("Slide");
    BaseTag* tag = slide->GetFirstTag();
    while (tag && tag->GetType() != kTagTexture) tag = tag->GetNext();
    ASSERT_TRUE(tag);
    const GeData material = *tag->GetDataInstance()->GetData(1010);
    BaseTag::Free(tag);
    slide->Remove();
    BaseObject* holder = BaseObject::Alloc(kObjectNull);
    holder->SetName("Holder");
    BaseTag* moved = holder->MakeTag(kTagTexture);
    moved->GetDataInstance()->SetData(1010, material);
    moved->GetDataInstance()->SetInt32(1004, 6);
    moved->GetDataInstance()->SetString(1006, "diapo");
    if (as_child) {
      slide->InsertUnder(holder);
    } else {
      holder->SetCacheInternal(slide);
    }
    doc_->InsertObject(holder, nullptr, nullptr);
    ASSERT_EQ(Render(), kRenderResultOk);
    const Vector left = Rgb(*bmp_, Int32(centre.x) - 15, Int32(centre.y) + 5);
    EXPECT_GT(left.x, 150) << as_child;
    EXPECT_LT(left.y + left.z, 20) << as_child;
    holder->Remove();
    BaseObject::Free(holder);
    BaseMaterial* mat = doc_->SearchMaterial("Slide");
    mat->Remove();
    BaseMaterial::Free(mat);
  }
}

TEST_F(RenderTest, OpaquePartsOfASlideBlockTheBeam) {
  AddSlide();
  // A black right half lets nothing through.
  BaseMaterial* mat = doc_->SearchMaterial("Slide");
  mat->GetFirstShader()->GetDataInstance()->SetFilename(1000, Picture("half.png", {1, 1, 1}, {0, 0, 0}));
  ASSERT_EQ(Render(), kRenderResultOk);
  const Vector centre = Pixel({0, kLightY, kScreenZ});
  EXPECT_GT(Luma(*bmp_, Int32(centre.x) - 15, Int32(centre.y) + 5), 450);
  EXPECT_EQ(Luma(*bmp_, Int32(centre.x) + 15, Int32(centre.y) + 5), 0);
}

TEST_F(RenderTest, ColourChannelBitmapShowsThroughTheUVs) {
  Texture(screen_, BitmapMaterial("Picture", 0, 8000, Picture("colour.png", {0, 0, 1}, {1, 1, 0})));
  light_->GetDataInstance()->SetInt32(90002, 0);  // an omni light lights all of the screen
  light_->GetDataInstance()->SetInt32(90003, 0);
  ASSERT_EQ(Render(), kRenderResultOk);
  const Vector left = Rgb(*bmp_, Int32(Pixel({-150, 300, kScreenZ}).x), Int32(Pixel({-150, 300, kScreenZ}).y));
  const Vector right = Rgb(*bmp_, Int32(Pixel({150, 300, kScreenZ}).x), Int32(Pixel({150, 300, kScreenZ}).y));
  EXPECT_GT(left.z, 100);
  EXPECT_EQ(left.x + left.y, 0);
  EXPECT_GT(right.x, 100);
  EXPECT_GT(right.y, 100);
  EXPECT_EQ(right.z, 0);
}

// A picture that cannot be loaded is left out with a console line; the render goes on.
TEST_F(RenderTest, ATextureThatCannotBeLoadedIsLeftOutAndTheRenderGoesOn) {
  const Filename claim(dir_ / "claim.png");
  std::ofstream(claim.GetPath(), std::ios::binary) << testing::ClaimingPng(16384, 16384);
  const Filename missing(dir_ / "missing.png");
  Texture(screen_, BitmapMaterial("Claim", 0, 8000, claim));
  Texture(floor_, BitmapMaterial("Missing", 0, 8000, missing));
  testing::ConsoleCapture console;
  ASSERT_EQ(Render(), kRenderResultOk);
  const std::vector<std::string> lines = console.Texts();
  const auto said = [&lines](const std::string& part) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
  };
  EXPECT_TRUE(said("Render: the texture " + claim.GetPath().string() +
                   " is left out (the file is damaged or claims more pixels than it holds)"))
      << ::testing::PrintToString(lines);
  EXPECT_TRUE(said("Render: the texture " + missing.GetPath().string() + " is left out (no such file)"))
      << ::testing::PrintToString(lines);
}

// Cameras whose rays Embree would refuse (and abort on): the picture is left empty with one
// line saying why, and the render answers as usual. A light beyond its reach lights nothing.
TEST_F(RenderTest, ACameraItCannotTraceGivesAnEmptyPictureAndOneLine) {
  struct Case {
    const char* what;
    Float focal, aperture;
    Vector position;
    Float film_offset_x;
  };
  const Float nan = std::numeric_limits<Float>::quiet_NaN();
  for (const Case& c : {Case{"tiny focal length", 5e-324, 36, kCameraPos, 0},
                        Case{"huge sensor", 36, 1e308, kCameraPos, 0},
                        Case{"far position", 36, 36, {0, 0, 1e30}, 0},
                        Case{"position not a number", 36, 36, {nan, 0, 0}, 0},
                        Case{"huge film offset", 36, 36, kCameraPos, 1e308}}) {
    BaseContainer* k = camera_->GetDataInstance();
    k->SetFloat(500, c.focal);
    k->SetFloat(1006, c.aperture);
    k->SetFloat(1118, c.film_offset_x);
    camera_->SetMl(At(c.position));
    testing::ConsoleCapture console;
    ASSERT_EQ(Render(), kRenderResultOk) << c.what;
    const std::vector<std::string> lines = console.Texts();
    ASSERT_EQ(lines.size(), 1u) << c.what << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0].rfind("Render: the camera cannot be traced (position (", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("); the picture is left empty"), std::string::npos) << lines[0];
    Int32 lit = 0;
    for (Int32 y = 0; y < kH; ++y)
      for (Int32 x = 0; x < kW; ++x) lit += Luma(*bmp_, x, y) > 0;
    EXPECT_EQ(lit, 0) << c.what;
  }
  BaseContainer* k = camera_->GetDataInstance();
  k->SetFloat(500, 36);
  k->SetFloat(1006, 36);
  k->SetFloat(1118, 0);
  camera_->SetMl(At(kCameraPos));
  light_->SetMl(At({0, kLightY, -1e30}));  // along its axis to the screen, beyond the rays' reach
  testing::ConsoleCapture console;
  ASSERT_EQ(Render(), kRenderResultOk);
  EXPECT_TRUE(console.Texts().empty());
  // The screen's middle, lit by the spot where it stood, gets no light from so far.
  const Vector middle = Pixel({0, kLightY, kScreenZ});
  EXPECT_EQ(Luma(*bmp_, Int32(middle.x), Int32(middle.y)), 0);
}

TEST_F(RenderTest, StopRequestAnswersUserBreak) {
  BreakAfter at_once(0);
  EXPECT_EQ(Render(&at_once), kRenderResultUserBreak);
  BreakAfter after_one_tile(1);
  settings_.SetInt32(kRenderSettingsXResolution, 640);
  settings_.SetInt32(kRenderSettingsYResolution, 360);
  EXPECT_EQ(Render(&after_one_tile), kRenderResultUserBreak);
  EXPECT_EQ(after_one_tile.count_, 2);
  BreakAfter never(1 << 30);
  EXPECT_EQ(Render(&never), kRenderResultOk);
}

TEST_F(RenderTest, TwoCamerasGiveDifferentPictures) {
  BaseObject* side = BaseObject::Alloc(kObjectCamera);
  side->SetName("Side");
  Matrix m = HPBToMatrix({0.4, 0, 0});
  m.off = {-500, 250, -200};
  side->SetMl(m);
  doc_->InsertObject(side, nullptr, nullptr);
  SetRenderCamera(doc_, camera_);
  ASSERT_EQ(Render(), kRenderResultOk);
  BaseBitmap* first = bmp_->GetClone();
  SetRenderCamera(doc_, side);
  EXPECT_EQ(GetRenderCamera(doc_), side);
  ASSERT_EQ(Render(), kRenderResultOk);
  Int32 differing = 0;
  for (Int32 y = 0; y < kH; ++y)
    for (Int32 x = 0; x < kW; ++x) differing += Luma(*first, x, y) != Luma(*bmp_, x, y);
  EXPECT_GT(differing, kW * kH / 10);
  BaseBitmap::Free(first);
}

TEST_F(RenderTest, FragmentsKeepPositionNormalAndObjectPerPixel) {
  VolumeData volume;
  ASSERT_EQ(Render(nullptr, &volume), kRenderResultOk);
  EXPECT_EQ(volume.x1, 0);
  EXPECT_EQ(volume.y1, 0);
  EXPECT_EQ(volume.x2, kW - 1);
  EXPECT_EQ(volume.y2, kH - 1);
  const Vector at = Pixel({-100, 300, kScreenZ});
  const RenderFragment* f = volume.GetFragments(Int32(at.x), Int32(at.y));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->op, screen_);
  EXPECT_NEAR(f->p.z, kScreenZ, 1e-3);
  EXPECT_NEAR(f->p.x, -100, 6);
  EXPECT_NEAR(f->p.y, 300, 6);
  EXPECT_NEAR(f->n.z, -1, 1e-9);
  EXPECT_EQ(f->weight, 65535);
  EXPECT_EQ(f->next, nullptr);
  EXPECT_EQ(volume.GetFragments(2, 2), nullptr);  // sky: nothing hit
  EXPECT_EQ(volume.GetFragments(kW, 0), nullptr);  // outside the region
  const Vector floor = Pixel({-600, 0, 1000});
  ASSERT_TRUE(volume.GetFragments(Int32(floor.x), Int32(floor.y)));
  EXPECT_EQ(volume.GetFragments(Int32(floor.x), Int32(floor.y))->op, floor_);
}

TEST_F(RenderTest, GeometryInsideAGeneratorCacheIsRenderedWhereItsGeneratorPlacesIt) {
  BaseObject* screen = screen_;
  BaseObject::Free(screen);
  screen_ = nullptr;
  BaseObject* generator = BaseObject::Alloc(kObjectNull);
  generator->SetMl(At({0, 0, kScreenZ}));
  PolygonObject* wall = Quad("Wall", {-300, 0, 0}, {-300, 400, 0}, {300, 400, 0}, {300, 0, 0});
  generator->SetCacheInternal(wall);
  doc_->InsertObject(generator, nullptr, nullptr);
  EXPECT_EQ(SearchObjectDeep(doc_, "Wall"), wall);
  VolumeData volume;
  ASSERT_EQ(Render(nullptr, &volume), kRenderResultOk);
  const Vector centre = Pixel({-50, kLightY, kScreenZ});
  const RenderFragment* f = volume.GetFragments(Int32(centre.x), Int32(centre.y));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->op, wall);
  EXPECT_NEAR(f->p.z, kScreenZ, 1e-3);
  EXPECT_GT(Luma(*bmp_, Int32(centre.x), Int32(centre.y)), 300);
}

// The light and the occluder live in a generator's cache, as a projector's light and body do;
// the light's exclusion list names the occluder by its identifier.
TEST_F(RenderTest, ObjectsOnALightsExclusionListNeitherCastNorTakeItsLight) {
  occluder_->Remove();
  light_->Remove();
  BaseObject* generator = BaseObject::Alloc(kObjectNull);
  generator->SetCacheInternal(light_);
  occluder_->InsertAfter(light_);
  doc_->InsertObject(generator, nullptr, nullptr);
  const Float s = kScreenZ / kOccluder.z;
  const Vector shadow = Pixel({kOccluder.x * s, kLightY + (kOccluder.y - kLightY) * s, kScreenZ});
  const Vector face = Pixel(kOccluder - Vector{0, 0, 10});
  InExcludeData list;
  ASSERT_TRUE(list.InsertObject(occluder_, 15));
  light_->GetDataInstance()->SetData(100000, GeData(list));
  struct Case {
    Int32 mode;
    bool shadowed;
  };
  for (const Case c : {Case{0, true}, Case{1, false}}) {
    light_->GetDataInstance()->SetInt32(100001, c.mode);
    ASSERT_EQ(Render(), kRenderResultOk);
    EXPECT_EQ(Luma(*bmp_, Int32(shadow.x), Int32(shadow.y)) == 0, c.shadowed) << c.mode;
    // The occluder's face towards the light is lit only when the light is not excluded from it.
    EXPECT_EQ(Luma(*bmp_, Int32(face.x), Int32(face.y)) > 100, c.shadowed) << c.mode;
  }
}

// Render visibility: the occluder and the light in a generator's cache, as a projector's box
// and light are. An undefined mode follows the parent or the generator, on at the top.
TEST_F(RenderTest, ObjectsHiddenFromRendersNeitherShowNorLight) {
  occluder_->Remove();
  light_->Remove();
  BaseObject* generator = BaseObject::Alloc(kObjectNull);
  generator->SetCacheInternal(light_);
  occluder_->InsertAfter(light_);
  doc_->InsertObject(generator, nullptr, nullptr);
  // A spot turned away from the scene keeps the default light (from the camera) off.
  BaseObject* away = light_->GetClone();
  away->SetMl(HPBToMatrix({M_PI, 0, 0}));
  doc_->InsertObject(away, nullptr, nullptr);
  const Float s = kScreenZ / kOccluder.z;
  const Vector shadow = Pixel({kOccluder.x * s, kLightY + (kOccluder.y - kLightY) * s, kScreenZ});
  const Vector beside = Pixel({-kOccluder.x * s, kLightY + (kOccluder.y - kLightY) * s, kScreenZ});
  struct Case {
    Int32 generator, light, occluder;
    bool lit, shadowed;
  };
  for (const Case c : {Case{kModeUndef, kModeUndef, kModeUndef, true, true},
                       Case{kModeUndef, kModeOff, kModeUndef, false, false},
                       Case{kModeUndef, kModeUndef, kModeOff, true, false},
                       Case{kModeOff, kModeUndef, kModeUndef, false, false},
                       Case{kModeOff, kModeOn, kModeUndef, true, false},
                       Case{kModeOn, kModeUndef, kModeUndef, true, true}}) {
    generator->SetRenderMode(c.generator);
    light_->SetRenderMode(c.light);
    occluder_->SetRenderMode(c.occluder);
    ASSERT_EQ(Render(), kRenderResultOk);
    EXPECT_EQ(Luma(*bmp_, Int32(beside.x), Int32(beside.y)) > 300, c.lit) << c.generator << c.light << c.occluder;
    EXPECT_EQ(c.lit && Luma(*bmp_, Int32(shadow.x), Int32(shadow.y)) == 0, c.shadowed)
        << c.generator << c.light << c.occluder;
  }
}

// The active render settings and the objects' visibility stay in scene files and clones.
TEST_F(RenderTest, RenderSettingsAndVisibilityStayInScenesAndClones) {
  EXPECT_EQ(GetActiveRenderSettings(doc_).GetInt32(kRenderSettingsEngine, -1), -1);
  BaseContainer rs;
  rs.SetInt32(kRenderSettingsEngine, kRenderEngineRedshift);
  SetActiveRenderSettings(doc_, rs);
  light_->SetRenderMode(kModeOff);
  occluder_->SetEditorMode(kModeOn);
  std::string text, error;
  ASSERT_TRUE(SaveDocumentToText(doc_, &text, &error)) << error;
  BaseDocument* loaded = LoadDocumentFromText(text, &error);
  ASSERT_TRUE(loaded) << error;
  BaseDocument* clone = loaded->GetClone();
  ASSERT_TRUE(clone);
  for (BaseDocument* d : {loaded, clone}) {
    EXPECT_EQ(GetActiveRenderSettings(d).GetInt32(kRenderSettingsEngine), kRenderEngineRedshift);
    EXPECT_EQ(d->SearchObject("Spot")->GetRenderMode(), kModeOff);
    EXPECT_EQ(d->SearchObject("Spot")->GetEditorMode(), kModeUndef);
    EXPECT_EQ(d->SearchObject("Occluder")->GetEditorMode(), kModeOn);
  }
  BaseDocument::Free(clone);
  BaseDocument::Free(loaded);
  const std::string bad = std::string(text).replace(text.find("\"render_mode\": 1"), 16, "\"render_mode\": 7");
  EXPECT_EQ(LoadDocumentFromText(bad, &error), nullptr);
  EXPECT_NE(error.find("render_mode"), std::string::npos) << error;
}

// A camera inside a projector's body sees out past its near clipping distance.
TEST_F(RenderTest, NearClippingHidesWhatLiesBeforeIt) {
  const Vector at = Pixel(kOccluder - Vector{0, 0, 10});
  struct Case {
    Int32 on;
    Float distance;
    bool occluder_seen;
  };
  for (const Case c : {Case{0, 600, true}, Case{1, 500, true}, Case{1, 600, false}}) {
    camera_->GetDataInstance()->SetInt32(1123, c.on);
    camera_->GetDataInstance()->SetFloat(1122, c.distance);
    VolumeData volume;
    ASSERT_EQ(Render(nullptr, &volume), kRenderResultOk);
    const RenderFragment* f = volume.GetFragments(Int32(at.x), Int32(at.y));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->op == occluder_, c.occluder_seen) << c.on << " " << c.distance;
  }
}

// A luminous standard material: its luminance channel alone, a plain colour or a picture.
BaseMaterial* LuminousMaterial(BaseDocument* doc, const char* name, Vector colour, const Filename* picture = nullptr) {
  BaseMaterial* mat = BaseMaterial::Alloc(kMaterialStandard);
  mat->SetName(name);
  mat->SetChannelState(1, true);
  mat->GetDataInstance()->SetVector(2300, colour);
  if (picture) {
    BaseShader* sh = BaseShader::Alloc(kShaderBitmap);
    sh->GetDataInstance()->SetFilename(1000, *picture);
    mat->InsertShader(sh);
    mat->GetDataInstance()->SetLink(8002, sh);
  }
  doc->InsertMaterial(mat);
  return mat;
}

BaseTag* LastTag(BaseObject* op) {
  BaseTag* tag = op->GetFirstTag();
  while (tag && tag->GetNext()) tag = tag->GetNext();
  return tag;
}

// The luminance channel's brightness scales its picture as it scales its colour; a textured
// body material (2303 set) glows with its picture at its own value 2302 instead.
TEST_F(RenderTest, TheLuminanceValueScalesTheChannelsPicture) {
  light_->GetDataInstance()->SetFloat(90001, 0.0);  // luminance alone shows
  const Filename white = Picture("white.png", {1, 1, 1}, {1, 1, 1});
  struct Case {
    const char* what;
    std::optional<Float> brightness, textured_value;
    Float seen;
  } cases[] = {
      {"no value", std::nullopt, std::nullopt, 1.0},
      {"value 0.5", 0.5, std::nullopt, 0.5},
      {"value 0", 0.0, std::nullopt, 0.0},
      {"textured body", 0.0, 0.3, 0.3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    while (BaseTag* old = screen_->GetTag(kTagTexture)) {
      old->Remove();
      BaseTag::Free(old);
    }
    BaseMaterial* mat = LuminousMaterial(doc_, c.what, {1, 1, 1}, &white);
    if (c.brightness) mat->GetDataInstance()->SetFloat(2301, *c.brightness);
    if (c.textured_value) {
      mat->GetDataInstance()->SetInt32(2303, 1);
      mat->GetDataInstance()->SetFloat(2302, *c.textured_value);
    }
    Texture(screen_, mat);
    ASSERT_EQ(Render(), kRenderResultOk);
    const Vector at = Pixel({0, 200, kScreenZ});
    const Vector rgb = Rgb(*bmp_, Int32(at.x), Int32(at.y)) * (1.0 / 255.0);
    EXPECT_NEAR(rgb.x, c.seen, 0.01);
    EXPECT_NEAR(rgb.y, c.seen, 0.01);
    EXPECT_NEAR(rgb.z, c.seen, 0.01);
  }
}

// The screen in a plain grey of its own, and a camera at (0, 200, 0) projecting a picture of
// four quadrants (red, green; blue, yellow) onto it at aspect 2: along +Z the picture covers
// x in [-250, 250] and y in [75, 325] of the screen, which reaches beyond it on all sides.
class CameraProjectionRenderTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    SetRenderCamera(doc_, camera_);
    light_->GetDataInstance()->SetFloat(90001, 0.0);  // luminance alone shows
    BaseBitmap* b = BaseBitmap::Alloc();
    ASSERT_EQ(b->Init(16, 16, 24), kImageOk);
    for (Int32 y = 0; y < 16; ++y)
      for (Int32 x = 0; x < 16; ++x) {
        const Vector c = kQuadrants[(y < 8 ? 0 : 2) + (x < 8 ? 0 : 1)];
        b->SetPixel(x, y, Int32(c.x * 255), Int32(c.y * 255), Int32(c.z * 255));
      }
    const Filename card(dir_ / "quadrants.png");
    ASSERT_EQ(b->Save(card), kImageOk);
    BaseBitmap::Free(b);
    Texture(screen_, LuminousMaterial(doc_, "Own", kOwn));
    map_ = BaseObject::Alloc(kObjectCamera);
    map_->SetName("Map");
    map_->GetDataInstance()->SetFloat(500, 36);
    map_->GetDataInstance()->SetFloat(1006, 36);
    map_->SetMl(At({0, 200, 0}));
    doc_->InsertObject(map_, nullptr, nullptr);
    BaseTag* tag = screen_->MakeTag(kTagTexture, LastTag(screen_));
    tag->GetDataInstance()->SetInt32(1004, 8);
    tag->GetDataInstance()->SetLink(1010, LuminousMaterial(doc_, "Card", {1, 1, 1}, &card));
    tag->GetDataInstance()->SetLink(1017, map_);
    tag->GetDataInstance()->SetFloat(1018, 2.0);
  }

  // The colour rendered where the screen point shows, 0..1.
  Vector ColourAt(Float x, Float y) const {
    const Vector px = Pixel({x, y, kScreenZ});
    return Rgb(*bmp_, Int32(px.x), Int32(px.y)) * (1.0 / 255.0);
  }

  static constexpr Vector kQuadrants[4] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}};
  static constexpr Vector kOwn{0.3, 0.3, 0.3};
  BaseObject* map_ = nullptr;
};

struct ProjectedPoint {
  Float x, y;
  Vector colour;
};

void ExpectColours(const std::vector<ProjectedPoint>& points, const std::function<Vector(Float, Float)>& at,
                   const char* what) {
  for (const ProjectedPoint& p : points) {
    const Vector c = at(p.x, p.y);
    EXPECT_NEAR(c.x, p.colour.x, 0.02) << what << " at " << p.x << ", " << p.y;
    EXPECT_NEAR(c.y, p.colour.y, 0.02) << what << " at " << p.x << ", " << p.y;
    EXPECT_NEAR(c.z, p.colour.z, 0.02) << what << " at " << p.x << ", " << p.y;
  }
}

// The picture covers what the camera sees, each quadrant where the camera puts it (its film
// offset included); elsewhere, and all over when the camera looks away, the screen's own
// material shows.
TEST_F(CameraProjectionRenderTest, PictureCoversOnlyWhatItsCameraSees) {
  const Vector red = kQuadrants[0], green = kQuadrants[1], blue = kQuadrants[2], yellow = kQuadrants[3];
  struct Case {
    const char* what;
    Float film_offset_x;
    bool facing_away;
    std::vector<ProjectedPoint> points;
  };
  const Case cases[] = {
      {"ahead",
       0,
       false,
       {{-125, 262.5, red}, {125, 262.5, green}, {-125, 137.5, blue}, {125, 137.5, yellow},
        {-280, 200, kOwn}, {280, 200, kOwn}, {0, 40, kOwn}, {0, 360, kOwn}}},
      // Looking right by a fifth of the picture: its left edge moves to x = -150.
      {"film offset", 0.2, false, {{-200, 262.5, kOwn}, {-125, 262.5, red}, {280, 262.5, green}, {280, 137.5, yellow}}},
      // The screen lies behind the camera: nothing is projected, though the mirrored
      // coordinates of its points fall inside the picture.
      {"behind", 0, true, {{-125, 262.5, kOwn}, {125, 262.5, kOwn}, {-125, 137.5, kOwn}, {125, 137.5, kOwn}}},
  };
  for (const Case& c : cases) {
    map_->GetDataInstance()->SetFloat(1118, c.film_offset_x);
    Matrix m = c.facing_away ? HPBToMatrix({M_PI, 0, 0}) : Matrix{};
    m.off = {0, 200, 0};
    map_->SetMl(m);
    ASSERT_EQ(Render(), kRenderResultOk);
    ExpectColours(c.points, [this](Float x, Float y) { return ColourAt(x, y); }, c.what);
  }
}

// A tag after the projection covers the whole screen again, the projection's view included.
TEST_F(CameraProjectionRenderTest, ALaterUvwTagStillCoversAll) {
  BaseTag* tag = screen_->MakeTag(kTagTexture, LastTag(screen_));
  tag->GetDataInstance()->SetLink(1010, LuminousMaterial(doc_, "White", {1, 1, 1}));
  tag->GetDataInstance()->SetInt32(1004, 6);
  ASSERT_EQ(Render(), kRenderResultOk);
  const Vector white{1, 1, 1};
  ExpectColours({{-125, 262.5, white}, {125, 137.5, white}, {-280, 200, white}, {0, 40, white}},
                [this](Float x, Float y) { return ColourAt(x, y); }, "later tag");
}

// Many camera projections over one screen, overlapping, of several sizes and aspects, one
// looking away: each point of the screen shows the last projection whose picture holds it,
// else the screen's own material. Pixels whose point lies within rounding of a picture's edge
// are left out.
TEST_F(RenderTest, EachPointShowsTheLastOfManyProjectionsWhosePictureHoldsIt) {
  light_->GetDataInstance()->SetFloat(90001, 0.0);  // luminance alone shows
  const Vector own{0.3, 0.3, 0.3};
  Texture(screen_, LuminousMaterial(doc_, "Own", own));
  struct Projector {
    Vector position;
    Float half_w, half_h;  // of its picture on the screen
    Vector colour;
    bool away;
  };
  std::vector<Projector> projectors;
  std::mt19937 rng(7);
  std::uniform_real_distribution<Float> x(-300, 300), y(0, 400), d(100, 450);
  for (int i = 0; i < 24; ++i) {
    Projector p;
    p.position = {x(rng), y(rng), kScreenZ - d(rng)};
    const Float focal = 36.0 + 6.0 * (i % 5), aspect = 1.0 + 0.25 * (i % 4);
    p.half_w = 0.5 * (kScreenZ - p.position.z) * 36.0 / focal;
    p.half_h = p.half_w / aspect;
    p.colour = {(i + 1) / 25.0, ((i * 7) % 25) / 25.0, ((i * 13) % 25) / 25.0};
    p.away = i == 5;
    BaseObject* camera = BaseObject::Alloc(kObjectCamera);
    camera->GetDataInstance()->SetFloat(500, focal);
    camera->GetDataInstance()->SetFloat(1006, 36);
    Matrix m = p.away ? HPBToMatrix({M_PI, 0, 0}) : Matrix{};
    m.off = p.position;
    camera->SetMl(m);
    doc_->InsertObject(camera, nullptr, nullptr);
    BaseTag* tag = screen_->MakeTag(kTagTexture, LastTag(screen_));
    tag->GetDataInstance()->SetInt32(1004, 8);
    tag->GetDataInstance()->SetLink(1010, LuminousMaterial(doc_, "Projected", p.colour));
    tag->GetDataInstance()->SetLink(1017, camera);
    tag->GetDataInstance()->SetFloat(1018, aspect);
    projectors.push_back(p);
  }
  SetRenderCamera(doc_, camera_);
  settings_.SetInt32(kRenderSettingsXResolution, 320);
  settings_.SetInt32(kRenderSettingsYResolution, 180);
  VolumeData volume;
  ASSERT_EQ(Render(nullptr, &volume), kRenderResultOk);
  int checked = 0, projected = 0;
  for (Int32 py = 0; py < 180; ++py)
    for (Int32 px = 0; px < 320; ++px) {
      const RenderFragment* f = volume.GetFragments(px, py);
      if (!f || f->op != screen_) continue;
      Vector want = own;
      bool on_edge = false;
      for (const Projector& p : projectors) {
        if (p.away) continue;
        const Float ex = std::abs(f->p.x - p.position.x) - p.half_w, ey = std::abs(f->p.y - p.position.y) - p.half_h;
        if ((std::abs(ex) < 0.05 && ey < 0.05) || (std::abs(ey) < 0.05 && ex < 0.05)) on_edge = true;
        if (ex < 0 && ey < 0) want = p.colour;
      }
      if (on_edge) continue;
      const Vector got = Rgb(*bmp_, px, py);
      ASSERT_NEAR(got.x, want.x * 255, 0.51) << px << ", " << py;
      ASSERT_NEAR(got.y, want.y * 255, 0.51) << px << ", " << py;
      ASSERT_NEAR(got.z, want.z * 255, 0.51) << px << ", " << py;
      ++checked;
      if (!(want == own)) ++projected;
    }
  EXPECT_GT(checked, 30000);
  EXPECT_GT(projected, 10000);
}

TEST_F(RenderTest, SizeFromSettingsAndFailuresAsResults) {
  settings_.SetInt32(kRenderSettingsXResolution, 33);
  settings_.SetInt32(kRenderSettingsYResolution, 17);
  ASSERT_EQ(Render(), kRenderResultOk);
  EXPECT_EQ(bmp_->GetBw(), 33);
  EXPECT_EQ(bmp_->GetBh(), 17);
  // An injected result comes back once, after the injected time on the fake clock.
  testing::UseFakeClock(1000);
  testing::InjectRenderResult(3, 250);
  EXPECT_EQ(Render(), 3);
  EXPECT_EQ(GeGetTimer(), 1250u);
  EXPECT_EQ(Render(), kRenderResultOk);
  // A picture too large for a bitmap is refused.
  settings_.SetInt32(kRenderSettingsXResolution, kMaxBitmapSide + 1);
  EXPECT_EQ(Render(), kRenderResultOutOfMemory);
  EXPECT_EQ(RenderDocument(nullptr, settings_, nullptr, nullptr, bmp_, 3, nullptr), kRenderResultOutOfMemory);
}

TEST_F(RenderTest, SceneReadBackFromItsFileRendersTheSamePicture) {
  AddSlide();
  ASSERT_EQ(Render(), kRenderResultOk);
  BaseBitmap* before = bmp_->GetClone();
  std::string json, error;
  ASSERT_TRUE(SaveDocumentToText(doc_, &json, &error)) << error;
  BaseDocument* loaded = LoadDocumentFromText(json, &error);
  ASSERT_TRUE(loaded) << error;
  ASSERT_EQ(RenderDocument(loaded, settings_, nullptr, nullptr, bmp_, 3, nullptr), kRenderResultOk);
  for (Int32 y = 0; y < kH; ++y)
    for (Int32 x = 0; x < kW; ++x) ASSERT_EQ(Luma(*before, x, y), Luma(*bmp_, x, y)) << x << ", " << y;
  BaseDocument::Free(loaded);
  BaseBitmap::Free(before);
}

}  // namespace
}  // namespace cinema
