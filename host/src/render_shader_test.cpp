// The renderer samples plug-in shaders: prepared once per render, sampled on the render
// threads with the pixel's texture coordinates and footprint, freed after the render.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <unistd.h>
#include <mutex>

#include "cinema/bitmap.h"
#include "cinema/document.h"
#include "cinema/memory.h"
#include "cinema/plugins.h"
#include "cinema/render.h"
#include "cinema_testing.h"

namespace cinema {
namespace {

// Checks the renderer's use of plug-in shaders end to end, then the built-in colour and bitmap
// shaders on their own. The fixture fills the picture with one textured quad, and its material
// samples a test shader that returns its texture coordinates as a colour, so each pixel tells
// where it was sampled. The shader records its calls in a global that the fixture resets before
// each test and the tests read after the render. The last test has no fixture and calls the
// shaders directly, in the order InitRender, Sample, FreeRender.
constexpr Int32 kUvShader = 990301;
constexpr Int32 kW = 64, kH = 32;

// Output runs on several render threads at once, so the counters are atomic and the footprint, a
// whole vector, is written under the mutex. fail_init is set before a render starts and only read
// during it.
struct Calls {
  std::atomic<int> init{0}, free{0}, samples{0};
  std::mutex mutex;
  Vector footprint;
  bool fail_init = false;
};
Calls g_calls;

// Gives (u, v, 1 - u): where a sample lies in the texture; its InitRender can be made to fail.
class UvShader : public ShaderData {
 public:
  static NodeData* Alloc(GeListNode*) { return NewObjClear<UvShader>(); }
  Int32 InitRender(BaseShader*, const InitRenderStruct& irs) override {
    ++g_calls.init;
    EXPECT_FALSE(irs.linear_workflow);
    EXPECT_NE(irs.doc, nullptr);
    // Kept per instance so that Output can catch a sample taken before InitRender, after a failed
    // one or after FreeRender.
    ready_ = !g_calls.fail_init;
    return ready_ ? kInitRenderOk : kInitRenderFailed;
  }
  void FreeRender(BaseShader*) override {
    ++g_calls.free;
    ready_ = false;
  }
  Vector Output(BaseShader*, ChannelData* cd) override {
    EXPECT_TRUE(ready_);
    ++g_calls.samples;
    {
      std::lock_guard lock(g_calls.mutex);
      // The last sample to arrive wins. That is enough here because the quad is parallel to the
      // picture, which gives every pixel the same footprint.
      g_calls.footprint = cd->d;
    }
    return {cd->p.x, cd->p.y, 1 - cd->p.x};
  }

 private:
  bool ready_ = false;
};

class RenderShaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ResetHost();
    g_calls.init = g_calls.free = g_calls.samples = 0;
    g_calls.fail_init = false;
    ASSERT_TRUE(RegisterShaderPlugin(kUvShader, "UV", 0, UvShader::Alloc, "", nullptr, 0));
    doc_ = BaseDocument::Alloc();
    // A camera at the origin looking along +Z sees the quad at depth kW exactly filling the
    // picture (aperture = focal length: the picture is as wide as it is deep).
    BaseObject* camera = BaseObject::Alloc(kObjectCamera);
    doc_->InsertObject(camera, nullptr, nullptr);
    PolygonObject* quad = PolygonObject::Alloc(4, 1);
    Vector* p = quad->GetPointW();
    // Corners run top left, top right, bottom right, bottom left. At depth 64 the view is 64 wide
    // and 32 high, so one pixel covers one world unit.
    p[0] = {-kW / 2.0, kH / 2.0, kW}, p[1] = {kW / 2.0, kH / 2.0, kW}, p[2] = {kW / 2.0, -kH / 2.0, kW},
    p[3] = {-kW / 2.0, -kH / 2.0, kW};
    quad->GetPolygonW()[0] = {0, 1, 2, 3};
    UVWTag* uvw = UVWTag::Alloc(1);
    // v = 0 goes to the top edge, as in picture rows, so pixel (x, y) samples u = (x + 0.5) / 64,
    // v = (y + 0.5) / 32.
    uvw->SetSlow(0, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    quad->InsertTag(uvw);
    BaseMaterial* mat = BaseMaterial::Alloc(kMaterialStandard);
    // With colour off and luminance on, the shader's value reaches the pixel without any lighting.
    mat->SetChannelState(0, false);
    mat->SetChannelState(1, true);
    BaseShader* sh = BaseShader::Alloc(kUvShader);
    ASSERT_NE(sh, nullptr);
    mat->InsertShader(sh);
    mat->GetDataInstance()->SetLink(8002, sh);
    doc_->InsertMaterial(mat);
    BaseTag* tag = quad->MakeTag(kTagTexture);
    tag->GetDataInstance()->SetLink(1010, mat);
    tag->GetDataInstance()->SetInt32(1004, 6);
    doc_->InsertObject(quad, nullptr, nullptr);
    settings_.SetInt32(kRenderSettingsXResolution, kW);
    settings_.SetInt32(kRenderSettingsYResolution, kH);
    bmp_ = BaseBitmap::Alloc();
  }
  void TearDown() override {
    BaseBitmap::Free(bmp_);
    BaseDocument::Free(doc_);
    testing::ResetHost();
  }
  BaseDocument* doc_ = nullptr;
  BaseContainer settings_;
  BaseBitmap* bmp_ = nullptr;
};

TEST_F(RenderShaderTest, EachPixelSamplesTheShaderAtItsTextureCoordinatesAndFootprint) {
  ASSERT_EQ(RenderDocument(doc_, settings_, nullptr, nullptr, bmp_, 3, nullptr), kRenderResultOk);
  EXPECT_EQ(g_calls.init, 1);
  EXPECT_EQ(g_calls.free, 1);
  // Exactly one sample per pixel: 64 * 32 = 2048.
  EXPECT_EQ(g_calls.samples, kW * kH);
  EXPECT_NEAR(g_calls.footprint.x, 1.0 / kW, 1e-4);  // one pixel of the picture
  EXPECT_NEAR(g_calls.footprint.y, 1.0 / kH, 1e-4);
  for (Int32 y = 0; y < kH; ++y)
    for (Int32 x = 0; x < kW; ++x) {
      Int32 r, g, b;
      bmp_->GetPixel(x, y, &r, &g, &b);
      // The tolerance of one level leaves room for rounding to 8 bits; column 63, for example,
      // expects 63.5 / 64 * 255 = 253.0.
      ASSERT_NEAR(r, (x + 0.5) / kW * 255, 1.0) << x << "," << y;
      ASSERT_NEAR(g, (y + 0.5) / kH * 255, 1.0) << x << "," << y;
      ASSERT_NEAR(b, 255 - (x + 0.5) / kW * 255, 1.0) << x << "," << y;
    }
}

TEST_F(RenderShaderTest, AShaderThatFailsToPrepareIsLeftOutAndFreed) {
  g_calls.fail_init = true;
  ASSERT_EQ(RenderDocument(doc_, settings_, nullptr, nullptr, bmp_, 3, nullptr), kRenderResultOk);
  EXPECT_EQ(g_calls.init, 1);
  // FreeRender is expected even after a failed InitRender, so a shader must cope with being freed
  // when it never became ready.
  EXPECT_EQ(g_calls.free, 1);
  EXPECT_EQ(g_calls.samples, 0);
  Int32 r, g, b;
  bmp_->GetPixel(kW / 2, kH / 2, &r, &g, &b);
  // Had the shader been sampled, red here would be about 32.5 / 64 * 255 = 129.
  EXPECT_EQ(r, 255);  // the channel's colour alone
}

TEST_F(RenderShaderTest, TheTransparencyChannelFiltersThroughTheShader) {
  // The quad becomes a slide: no colour of its own, its transparency from the shader, a
  // luminous white wall behind it.
  BaseMaterial* mat = doc_->GetFirstMaterial();
  mat->SetChannelState(1, false);
  mat->SetChannelState(2, true);
  // The same shader instance moves from the luminance link to the transparency link, so only the
  // transparency channel can reach it.
  mat->GetDataInstance()->SetLink(8003, mat->GetFirstShader());
  mat->GetDataInstance()->RemoveData(8002);
  PolygonObject* wall = PolygonObject::Alloc(4, 1);
  Vector* p = wall->GetPointW();
  // At depth 128 the view spans 128 by 64, so a wall reaching 100 units each way fills the
  // background of every pixel.
  p[0] = {-100, 100, 2 * kW}, p[1] = {100, 100, 2 * kW}, p[2] = {100, -100, 2 * kW}, p[3] = {-100, -100, 2 * kW};
  wall->GetPolygonW()[0] = {0, 1, 2, 3};
  BaseMaterial* lit = BaseMaterial::Alloc(kMaterialStandard);
  lit->SetChannelState(0, false);
  lit->SetChannelState(1, true);
  doc_->InsertMaterial(lit);
  BaseTag* tag = wall->MakeTag(kTagTexture);
  tag->GetDataInstance()->SetLink(1010, lit);
  doc_->InsertObject(wall, nullptr, nullptr);
  ASSERT_EQ(RenderDocument(doc_, settings_, nullptr, nullptr, bmp_, 3, nullptr), kRenderResultOk);
  for (Int32 x : {3, 20, 50}) {
    Int32 r, g, b;
    bmp_->GetPixel(x, 8, &r, &g, &b);
    // White light times the shader's value leaves that value: column 3 expects red 3.5 / 64 * 255
    // = 13.9.
    EXPECT_NEAR(r, (x + 0.5) / kW * 255, 1.0);
    EXPECT_NEAR(g, 8.5 / kH * 255, 1.0);
  }
}

TEST(BuiltinShaderTest, ColourAndBitmapShadersSampleTheirColourAndPicture) {
  testing::ResetHost();
  BaseShader* colour = BaseShader::Alloc(kShaderColor);
  colour->GetDataInstance()->SetVector(1000, Vector{1, 0.5, 0.25});
  colour->GetDataInstance()->SetFloat(1001, 0.5);
  InitRenderStruct irs;
  ASSERT_EQ(colour->InitRender(irs), kInitRenderOk);
  ChannelData cd;
  cd.p = {0.3, 0.6, 0};
  // Colour times brightness, whatever the coordinates; these halves are exact in binary, so
  // equality is a fair test.
  EXPECT_EQ(colour->Sample(&cd), (Vector{0.5, 0.25, 0.125}));
  colour->FreeRender();
  BaseShader::Free(colour);

  // A 2 x 2 picture beside a document, named relative to it.
  const auto dir = std::filesystem::temp_directory_path() / ("builtin_shader_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  BaseBitmap* b = BaseBitmap::Alloc();
  ASSERT_EQ(b->Init(2, 2, 24), kImageOk);
  b->SetPixel(0, 0, 255, 0, 0);
  b->SetPixel(1, 0, 0, 255, 0);
  b->SetPixel(0, 1, 0, 0, 255);
  b->SetPixel(1, 1, 255, 255, 255);
  ASSERT_EQ(b->Save(Filename(dir / "p.png")), kImageOk);
  BaseBitmap::Free(b);
  BaseDocument* doc = BaseDocument::Alloc();
  doc->SetDocumentPath(Filename(dir));
  BaseShader* bitmap = BaseShader::Alloc(kShaderBitmap);
  bitmap->GetDataInstance()->SetFilename(1000, Filename("p.png"));
  irs.doc = doc;
  ASSERT_EQ(bitmap->InitRender(irs), kInitRenderOk);
  // In a 2 x 2 picture the pixel centres lie at 0.25 and 0.75, where bilinear filtering returns
  // one pixel unmixed. The last case wraps: (1.75, -0.25) becomes (0.75, 0.75), the white pixel.
  const struct {
    double u, v;
    Vector c;
  } cases[] = {{0.25, 0.25, {1, 0, 0}}, {0.75, 0.25, {0, 1, 0}}, {0.25, 0.75, {0, 0, 1}}, {1.75, -0.25, {1, 1, 1}}};
  for (const auto& k : cases) {
    cd.p = {k.u, k.v, 0};
    EXPECT_EQ(bitmap->Sample(&cd), k.c) << k.u << "," << k.v;
  }
  bitmap->FreeRender();
  // The name changes only after FreeRender, and a new InitRender picks it up. A missing file is no
  // failure: preparation still succeeds and the shader gives white.
  bitmap->GetDataInstance()->SetFilename(1000, Filename("missing.png"));
  ASSERT_EQ(bitmap->InitRender(irs), kInitRenderOk);
  EXPECT_EQ(bitmap->Sample(&cd), (Vector{1, 1, 1}));
  bitmap->FreeRender();
  BaseShader::Free(bitmap);
  BaseDocument::Free(doc);
  std::filesystem::remove_all(dir);
  testing::ResetHost();
}

}  // namespace
}  // namespace cinema
