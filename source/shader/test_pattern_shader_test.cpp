// The Test Pattern shader in the host: its card settings and their defaults, the derived
// layout, the viewport texture size, samples through the render calls and from the card,
// baked regions, the viewport image and a render of a card on a quad.
#include "shader/test_pattern_shader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>
#include <vector>

#include "cinema/bitmap.h"
#include "cinema/document.h"
#include "cinema/host_app.h"
#include "cinema/render.h"
#include "cinema_testing.h"
#include "core/plugin_ids.h"
#include "mire/card_picture.h"
#include "mire/card_test_images.h"
#include "module_fixture.h"
#include "shader/card_cache.h"
#include "shader/card_parameters.h"
#include "shader/texture_shaders.h"

namespace talvo {
namespace {

using namespace cinema;
using common_drave::mire::CardLayout;

// Each test gets a new Test Pattern shader and an empty card cache, so no card drawn by one test
// can serve another. The Projector DB Texture shader is registered too, because the tests use it
// as the shader of another type that the services must refuse. The fixture owns shader_; bc_
// points at that shader's container and is valid only as long as the shader is.
class TestPatternShaderTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    // Set before any card is drawn; the test of prepared cards reads its label font from res/fonts
    // below the same folder.
    host::SetPluginFolder(Filename(TALVO_PLUGIN_DIR));
    ClearCardCache();
    ASSERT_TRUE(RegisterTestPatternShader());
    ASSERT_TRUE(RegisterProjectorTextureShader());
    shader_ = BaseShader::Alloc(kTestPatternShaderId);
    ASSERT_NE(shader_, nullptr);
    bc_ = shader_->GetDataInstance();
  }
  void TearDown() override {
    BaseShader::Free(shader_);
    ClearCardCache();
    ModuleTest::TearDown();
  }
  // A small card: quicker to draw, the same layers.
  void Small() {
    // 320 by 180 keeps the 16:9 shape of the default 1920 by 1080 with a thirty-sixth of its
    // pixels. Tests that call this write the numbers 320 and 180 out again in their bitmap sizes
    // and coordinates, so they have to change together.
    bc_->SetInt32(1077, 320);
    bc_->SetInt32(1078, 180);
  }
  BaseShader* shader_ = nullptr;
  BaseContainer* bc_ = nullptr;
};

// Compares a new shader's container with a table of single parameters, then with the numbered
// slots, and last sends all the settings through reading and writing. A changed default,
// identifier or table order therefore has to be changed here as well.
TEST_F(TestPatternShaderTest, ANewShaderHoldsTheCardDefaults) {
  // Booleans are stored as integers; the row's type tells them apart.
  constexpr auto kBoolean = DataType(-1);
  // Which value field counts depends on type: number for integers, floats and booleans, colour for
  // vectors, text for strings. The other fields are fillers that the loop does not read.
  struct Row {
    const char* key;
    Int32 id;
    DataType type;
    double number;  // integers, numbers and booleans
    Vector colour;
    const char* text;
  };
  const Vector kNo{};
  const Row rows[] = {
      {"disp_w", 1077, DataType::Int32, 1920, kNo, nullptr},
      {"disp_h", 1078, DataType::Int32, 1080, kNo, nullptr},
      {"ratio_w", 1085, DataType::Int32, 0, kNo, nullptr},
      {"ratio_h", 1086, DataType::Int32, 0, kNo, nullptr},
      {"pixel_scale", 1087, DataType::Int32, 1, kNo, nullptr},
      {"line_width", 1021, DataType::Float, 1.0, kNo, nullptr},
      {"grid_step", 1100, DataType::Int32, 100, kNo, nullptr},
      {"circle_skip", 1107, DataType::Int32, 1, kNo, nullptr},
      {"arrow_height", 1101, DataType::Int32, 60, kNo, nullptr},
      {"arrow_border", 1106, DataType::Float, 1.0, kNo, nullptr},
      {"show_frame", 1030, kBoolean, 1, kNo, nullptr},
      {"show_axes", 1102, kBoolean, 1, kNo, nullptr},
      {"show_axis_arrows", 1103, kBoolean, 1, kNo, nullptr},
      {"show_grid", 1020, kBoolean, 1, kNo, nullptr},
      {"show_grid_arrows", 1104, kBoolean, 1, kNo, nullptr},
      {"show_diagonals", 1031, kBoolean, 1, kNo, nullptr},
      {"show_diag_arrows", 1105, kBoolean, 1, kNo, nullptr},
      {"show_circles", 1033, kBoolean, 1, kNo, nullptr},
      {"monochrome", 1010, kBoolean, 0, kNo, nullptr},
      {"invert", 1011, kBoolean, 0, kNo, nullptr},
      {"bg", 1012, DataType::Vector, 0, {0.25, 0.25, 0.25}, nullptr},
      {"frame", 1110, DataType::Vector, 0, {1, 0, 1}, nullptr},
      {"axes", 1111, DataType::Vector, 0, {1, 0, 1}, nullptr},
      {"grid", 1014, DataType::Vector, 0, {1, 1, 1}, nullptr},
      {"arrow_fill", 1112, DataType::Vector, 0, {0, 0, 1}, nullptr},
      {"arrow_border_color", 1113, DataType::Vector, 0, {1, 1, 1}, nullptr},
      {"grid_arrow_fill", 1114, DataType::Vector, 0, {1, 0, 1}, nullptr},
      {"diag", 1115, DataType::Vector, 0, {0, 0, 1}, nullptr},
      {"tint", 1189, kBoolean, 1, kNo, nullptr},
      {"text_color", 1171, DataType::Vector, 0, {1, 1, 1}, nullptr},
      {"text_alpha", 1172, DataType::Float, 1.0, kNo, nullptr},
      {"text_border", 1173, DataType::Float, 2.0, kNo, nullptr},
      {"text_border_color", 1174, DataType::Vector, 0, {0, 0, 0}, nullptr},
      {"text_scale", 1192, DataType::Float, 0.7, kNo, nullptr},
      {"show_name", 1072, kBoolean, 1, kNo, nullptr},
      {"name", 1073, DataType::String, 0, kNo, "Projector 01"},
      {"name_x", 1074, DataType::Float, 0.5, kNo, nullptr},
      {"name_y", 1075, DataType::Float, 0.5, kNo, nullptr},
      {"name_height", 1188, DataType::Float, 0.7, kNo, nullptr},
      {"name_alpha", 1187, DataType::Float, 1.0, kNo, nullptr},
      {"show_model", 1180, kBoolean, 1, kNo, nullptr},
      {"model", 1181, DataType::String, 0, kNo, ""},
      {"model_x", 1182, DataType::Float, 0.5, kNo, nullptr},
      {"model_y", 1183, DataType::Float, 0.5, kNo, nullptr},
      {"model_size", 1184, DataType::Float, 0.08, kNo, nullptr},
      {"model_alpha", 1185, DataType::Float, 0.5, kNo, nullptr},
      {"show_lens", 1120, kBoolean, 1, kNo, nullptr},
      {"lens", 1121, DataType::String, 0, kNo, ""},
      {"lens_x", 1122, DataType::Float, 0.5, kNo, nullptr},
      {"lens_y", 1123, DataType::Float, 0.96, kNo, nullptr},
      {"lens_size", 1140, DataType::Float, 0.035, kNo, nullptr},
      {"lens_alpha", 1186, DataType::Float, 0.6, kNo, nullptr},
      {"show_res", 1076, kBoolean, 1, kNo, nullptr},
      {"res_x", 1079, DataType::Float, 0.04, kNo, nullptr},
      {"res_y", 1080, DataType::Float, 0.96, kNo, nullptr},
      {"res_size", 1150, DataType::Float, 0.05, kNo, nullptr},
      {"show_ratio", 1081, kBoolean, 1, kNo, nullptr},
      {"ratio_x", 1082, DataType::Float, 0.96, kNo, nullptr},
      {"ratio_y", 1083, DataType::Float, 0.95, kNo, nullptr},
      {"ratio_size", 1160, DataType::Float, 0.05, kNo, nullptr},
  };
  ASSERT_EQ(std::size(rows), 60u);
  const auto params = CardParameters();
  // Checked before the loop, which indexes params with the row number. The table may be longer,
  // since the slots checked further down are parameters too.
  ASSERT_GE(params.size(), 60u);
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    SCOPED_TRACE(r.key);
    EXPECT_STREQ(params[i].key, r.key);  // the table's order
    EXPECT_EQ(params[i].id, r.id);
    // Presence is checked apart from the value: a getter gives a default for an absent entry, so a
    // missing "monochrome" would otherwise pass as false.
    ASSERT_NE(bc_->GetData(r.id), nullptr);
    EXPECT_EQ(bc_->GetType(r.id), Int32(r.type == kBoolean ? DataType::Int32 : r.type));
    // Booleans are finished here, because their marker is no real type and would land in the
    // default case of the switch, which fails the test.
    if (r.type == kBoolean) {
      EXPECT_EQ(bc_->GetBool(r.id), r.number != 0);
      continue;
    }
    switch (r.type) {
      case DataType::Int32: EXPECT_EQ(bc_->GetInt32(r.id), Int32(r.number)); break;
      case DataType::Float: EXPECT_DOUBLE_EQ(bc_->GetFloat(r.id), r.number); break;
      case DataType::Vector: EXPECT_EQ(bc_->GetVector(r.id), r.colour); break;
      case DataType::String: EXPECT_EQ(bc_->GetString(r.id).GetUtf8(), r.text); break;
      default: ADD_FAILURE();
    }
  }
  // The lists: circle colours, custom text slots and image slots.
  EXPECT_EQ(bc_->GetVector(1116), (Vector{1, 0, 0}));
  EXPECT_EQ(bc_->GetVector(1117), (Vector{0, 1, 0}));
  EXPECT_EQ(bc_->GetVector(1118), (Vector{0, 0, 1}));
  // Slots lie ten identifiers apart, texts from 1200 and images from 1250. For k = 2 the text's
  // height position is 1223 with 0.90, and the image's is 1273 with 0.82.
  for (Int32 k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_TRUE(bc_->GetBool(1200 + 10 * k));
    EXPECT_EQ(bc_->GetString(1201 + 10 * k).GetUtf8(), "");
    EXPECT_DOUBLE_EQ(bc_->GetFloat(1202 + 10 * k), 0.04);
    // Compared with EXPECT_EQ and not with a tolerance: heights computed as 0.78 plus steps of
    // 0.06 could miss these decimals in the last bit.
    const double heights[] = {0.78, 0.84, 0.90};  // exactly these decimals
    EXPECT_EQ(bc_->GetFloat(1203 + 10 * k), heights[k]);
    EXPECT_DOUBLE_EQ(bc_->GetFloat(1204 + 10 * k), 0.035);
    EXPECT_DOUBLE_EQ(bc_->GetFloat(1205 + 10 * k), 1.0);
    EXPECT_TRUE(bc_->GetBool(1250 + 10 * k));
    EXPECT_TRUE(bc_->GetFilename(1251 + 10 * k).GetPath().empty());
    EXPECT_DOUBLE_EQ(bc_->GetFloat(1252 + 10 * k), k == 0 ? 0.04 : 0.96);
    EXPECT_DOUBLE_EQ(bc_->GetFloat(1253 + 10 * k), k == 2 ? 0.82 : 0.06);
    EXPECT_DOUBLE_EQ(bc_->GetFloat(1254 + 10 * k), 0.12);
    EXPECT_DOUBLE_EQ(bc_->GetFloat(1255 + 10 * k), 1.0);
  }
  // Every parameter lies within the card's range, and reads back as written.
  for (const CardParameter& p : params) EXPECT_TRUE(p.id >= 900 && p.id <= 1300) << p.id;
  common_drave::mire::CardSettings read;
  ASSERT_TRUE(ReadTestPatternSettings(shader_, read));
  // Written afresh from the settings just read, so a value that is altered on the way in or out
  // differs from the one in the shader's container.
  BaseContainer again;
  WriteCardSettings(read, again);
  for (const CardParameter& p : params) EXPECT_EQ(*again.GetData(p.id), *bc_->GetData(p.id)) << p.id;
}

// Changes a few parameters and follows them into the derived layout. With a pixel scale of 2, the
// grid step of 50 becomes 100 and the default arrow height of 60 becomes 120, while the card's
// size stays as it was.
TEST_F(TestPatternShaderTest, CardParamsGiveTheDerivedLayoutOfTheShadersSettings) {
  bc_->SetInt32(1087, 2);
  bc_->SetFloat(1021, 0.1);
  bc_->SetInt32(1100, 50);
  bc_->SetBool(1103, false);
  bc_->SetVector(1118, Vector{0.5, 0.25, 0.125});
  CardLayout l;
  ASSERT_TRUE(CardParams(shader_, l));
  EXPECT_EQ(l.width, 1920);
  EXPECT_EQ(l.height, 1080);
  // Twice 0.1 would be 0.2; the layout does not go that low and gives 0.5.
  EXPECT_DOUBLE_EQ(l.line_width, 0.5);
  EXPECT_DOUBLE_EQ(l.grid_step, 100);
  EXPECT_DOUBLE_EQ(l.arrow_height, 120);
  // The zero is the third switch, the axis arrows turned off through 1103; the other seven keep
  // their default of on.
  EXPECT_EQ(l.shows, (std::array<uint8_t, 8>{1, 1, 0, 1, 1, 1, 1, 1}));
  // Index 10 is the third circle colour, parameter 1118: the eight single colours from background
  // to diagonals take 0 to 7, and the circles follow from 8.
  EXPECT_EQ(l.colours[10], (common_drave::mire::CardColour{0.5, 0.25, 0.125}));
  BaseShader* other = BaseShader::Alloc(kProjectorTextureShaderId);
  EXPECT_FALSE(CardParams(other, l));
  EXPECT_FALSE(CardParams(nullptr, l));
  BaseShader::Free(other);
}

// Runs through the size rules with and without an owning material. For 1920 by 1080 and exponent
// 10 the long side becomes 1024 and the short one 1080 * 1024 / 1920 = 576; a size of 0 by -4
// counts as 1 by 1 and so comes out as a square.
TEST_F(TestPatternShaderTest, BakeSizeScalesTheDisplaySizeToTheEdge) {
  struct Case {
    Int32 w, h, exponent;
    bool no_scale;
    Int32 preview;  // the owning material's preview size; -1: no material
    Int32 out_w, out_h;
  };
  const Case cases[] = {
      {1920, 1080, 12, false, -1, 4096, 2304}, {1920, 1080, 10, false, -1, 1024, 576},
      {1920, 1080, 0, false, -1, 4096, 2304},  {1920, 1080, 15, false, -1, 4096, 2304},  // outside 1..14
      {1920, 1080, 1, false, -1, 2, 1},        {1920, 1080, 12, true, -1, 1920, 1080},   // fits: unscaled
      {1920, 1080, 10, true, -1, 1024, 576},   {1080, 1920, 11, false, -1, 1152, 2048},
      {0, -4, 5, false, -1, 32, 32},           {16384, 1, 14, false, -1, 16384, 1},
      {1920, 1080, 12, false, 10, 1024, 576},  // the material's preview size wins
      {1920, 1080, 12, false, 1, 1920, 1080},  // its value 1: no scaling when the card fits
      {1920, 1080, 10, false, 1, 1024, 576},
      {1920, 1080, 10, false, 5, 1024, 576},   {1920, 1080, 10, false, 0, 1024, 576},  // ignored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " e" << c.exponent << " preview " << c.preview);
    BaseShader* sh = BaseShader::Alloc(kTestPatternShaderId);
    sh->GetDataInstance()->SetInt32(1077, c.w);
    sh->GetDataInstance()->SetInt32(1078, c.h);
    BaseMaterial* mat = nullptr;
    // A preview size of 0 still makes a material, to show that this value leaves the exponent in
    // force; -1 is the one that tests a shader on its own.
    if (c.preview >= 0) {
      mat = BaseMaterial::Alloc(kMaterialStandard);
      mat->GetDataInstance()->SetInt32(kMaterialPreviewSize, c.preview);
      mat->InsertShader(sh);
    }
    Int32 w = 0, h = 0;
    ASSERT_TRUE(CardBakeSize(sh, c.exponent, c.no_scale, &w, &h));
    EXPECT_EQ(w, c.out_w);
    EXPECT_EQ(h, c.out_h);
    // InsertShader hands the shader over to the material, which frees it along with itself.
    // Freeing it here as well would free it twice.
    if (mat) BaseMaterial::Free(mat);
    else BaseShader::Free(sh);
  }
  BaseShader* other = BaseShader::Alloc(kProjectorTextureShaderId);
  Int32 w = 0, h = 0;
  EXPECT_FALSE(CardBakeSize(other, 12, false, &w, &h));
  BaseShader::Free(other);
}

TEST_F(TestPatternShaderTest, SamplesThroughTheRenderCallsAgreeWithTheCardWithinOneStep) {
  // The uneven steps of 37.3 and 41.7 make the points fall at changing places within the pixels,
  // and the filters run from a bare point to a width of 17 pixels, so sharp and blurred levels
  // both take part.
  std::vector<CardPoint> points;
  for (double y = 0.5; y < 1080; y += 37.3)
    for (double x = 0.25; x < 1920; x += 41.7)
      for (double filter : {0.0, 1.0, 3.0, 17.0}) points.push_back({x, y, filter});
  std::vector<std::array<double, 3>> direct, output;
  ASSERT_TRUE(CardSamples(shader_, points, false, direct));
  ASSERT_TRUE(CardSamples(shader_, points, true, output));
  ASSERT_EQ(direct.size(), points.size());
  ASSERT_EQ(output.size(), points.size());
  // One step of 1 / 255 is allowed because the output way goes to linear colour and back, while
  // the direct way does not.
  for (std::size_t i = 0; i < points.size(); ++i)
    for (int c = 0; c < 3; ++c) ASSERT_NEAR(output[i][c], direct[i][c], 1.0 / 255) << points[i].x << "," << points[i].y;
  // The centre of a background pixel is the background colour.
  ASSERT_TRUE(CardSamples(shader_, std::vector<CardPoint>{{1010.5, 20.5, 1.0}}, true, output));
  // The default background of 0.25 is 63.75 on the byte scale and is stored in the picture as 64,
  // so 64 / 255 is expected and not 0.25 itself.
  EXPECT_NEAR(output[0][0], 64 / 255.0, 0.5 / 255);
  BaseShader* other = BaseShader::Alloc(kProjectorTextureShaderId);
  EXPECT_FALSE(CardSamples(other, points, true, output));
  BaseShader::Free(other);
}

// The card is drawn when first sampled, keeping the levels the footprints asked for, and drawn
// again when a finer footprint comes: every sample, from threads sampling at once, footprints
// coarse to fine, is the whole card's sample bit for bit.
TEST_F(TestPatternShaderTest, SamplesThroughTheRenderCallsAreTheWholeCardsAsFootprintsGrowFiner) {
  Small();
  common_drave::mire::CardSettings settings;
  ASSERT_TRUE(ReadTestPatternSettings(shader_, settings));
  // The reference holds all its levels from the start. It stays alive through the shared pointer
  // when the cache is cleared below.
  const auto whole = PrepareCard(settings);
  ASSERT_EQ(whole->FirstLevel(), 0u);
  ClearCardCache();  // the shader draws its own
  InitRenderStruct irs;
  // Without the linear workflow Output returns the sampled floats unchanged, and only then can
  // they be compared bit for bit.
  irs.linear_workflow = false;
  ASSERT_EQ(shader_->InitRender(irs), kInitRenderOk);
  // The order matters: starting at 40 pixels makes the first card a coarse one, and the narrower
  // filters then force finer cards to be drawn while other threads may still be reading the
  // earlier one.
  const double filters[] = {40.0, 9.0, 3.5, 1.5, 0.0};  // card pixels, coarse to fine
  std::atomic<int> wrong{0};
  auto sample = [&](int seed) {
    for (double filter : filters)
      for (int i = 0; i < 400; ++i) {
        // The seed shifts the sequence so that the threads take different points, and fmod keeps
        // them on the 320 by 180 card.
        const double x = std::fmod(17.3 * (i + seed * 101), 320.0), y = std::fmod(7.9 * (i + seed * 37), 180.0);
        ChannelData cd;
        cd.p = {x / 320, y / 180, 0};
        cd.d = {filter / 320, filter / 180, 0};
        const Vector c = shader_->Sample(&cd);
        const std::array<float, 3> want = whole->Sample(x, y, filter);
        // The threads only count mismatches in an atomic; the count is judged on the main thread
        // after all of them have joined.
        if (float(c.x) != want[0] || float(c.y) != want[1] || float(c.z) != want[2]) ++wrong;
      }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) threads.emplace_back(sample, t);
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  // The filters begin at 40 again, but this time the coarse footprints are read from the finest
  // card, which has to give the same values as the card that started at a coarser level.
  sample(9);  // the finest card now serves every footprint
  EXPECT_EQ(wrong.load(), 0);
  shader_->FreeRender();
  ChannelData cd;
  cd.p = {0.5, 0.5, 0};
  EXPECT_EQ(shader_->Sample(&cd), Vector{}) << "black after FreeRender";
}

// Cards that differ only in their labels share their drawn layers; every card prepared, one
// after another with labels, layers or images changed, is the card drawn alone.
TEST_F(TestPatternShaderTest, PreparedCardsAreTheCardsDrawnAloneWhatEverTheyShare) {
  // The font is loaded here independently, because the comparison picture is drawn directly and
  // does not go through PrepareCard.
  std::ifstream in(std::filesystem::path(TALVO_PLUGIN_DIR) / "res" / "fonts" / "DejaVuSans.ttf", std::ios::binary);
  const std::vector<uint8_t> font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(font.empty());
  common_drave::mire::CardSettings s;
  s.disp_w = 320;
  s.disp_h = 180;
  s.name.text = "Projector 0001";
  const std::filesystem::path image = std::filesystem::path(::testing::TempDir()) / "card_slot.png";
  {
    BaseBitmap* b = BaseBitmap::Alloc();
    ASSERT_EQ(b->Init(8, 8, 24), kImageOk);
    // The products reach at most 210 and 175, so they fit a byte, and they give all 64 pixels
    // different colours.
    for (Int32 y = 0; y < 8; ++y)
      for (Int32 x = 0; x < 8; ++x) b->SetPixel(x, y, 30 * x, 200, 25 * y);
    ASSERT_EQ(b->Save(Filename(image)), kImageOk);
    BaseBitmap::Free(b);
  }
  struct Step {
    const char* what;
    std::function<void(common_drave::mire::CardSettings&)> change;
  };
  // The changes add up in s: each step keeps what the earlier ones did. Going back to the first
  // name therefore happens on the recoloured grid, and a card or layer reused for its name alone
  // would show the wrong colour.
  const Step steps[] = {
      {"first", [](auto&) {}},
      {"another name", [](auto& c) { c.name.text = "Projector 0002"; }},
      {"a lens text", [](auto& c) { c.lens.text = "Lens 1.5"; }},
      {"the grid's colour", [](auto& c) { c.grid = {0.2, 0.9, 0.3}; }},
      {"the first name again", [](auto& c) { c.name.text = "Projector 0001"; }},
      {"no circles", [](auto& c) { c.show_circles = false; }},
      {"a picture in a slot", [&](auto& c) {
         c.images[0].show = true;
         c.images[0].file = image.string();
         c.images[0].size = 0.3;
       }},
      {"a label moved", [](auto& c) { c.name.x = 0.2; }},
  };
  for (const Step& step : steps) {
    step.change(s);
    // The cache is left filled between the steps on purpose. Clearing it here would draw each card
    // from nothing and leave the sharing untested.
    const auto card = PrepareCard(s);
    std::array<common_drave::mire::CardImage, common_drave::mire::kCardSlots> images;
    for (std::size_t k = 0; k < images.size(); ++k)
      if (s.images[k].show && !s.images[k].file.empty()) {
        std::ifstream png(s.images[k].file, std::ios::binary);
        // Slots that are hidden or have no file keep their empty image, so up to the picture step
        // the comparison card is drawn without any.
        images[k] = common_drave::mire::DecodeCardImage(
            std::vector<uint8_t>((std::istreambuf_iterator<char>(png)), std::istreambuf_iterator<char>()));
        ASSERT_FALSE(images[k].Empty());
      }
    const common_drave::mire::CardPicture alone = common_drave::mire::RenderCardPicture(s, font, images);
    ASSERT_EQ(card->Picture().width, alone.width) << step.what;
    EXPECT_TRUE(card->Picture().rgba == alone.rgba) << step.what;
  }
  std::filesystem::remove(image);
}

// The bitmap's pixels as bytes, RGB.
std::vector<Int32> Pixels(const BaseBitmap& bmp) {
  std::vector<Int32> out;
  for (Int32 y = 0; y < bmp.GetBh(); ++y)
    for (Int32 x = 0; x < bmp.GetBw(); ++x) {
      Int32 r, g, b;
      bmp.GetPixel(x, y, &r, &g, &b);
      out.insert(out.end(), {r, g, b});
    }
  return out;
}

// The largest difference between the bitmap and the card's own picture over the card pixels
// [x0, x0 + bitmap width) x [y0, y0 + bitmap height).
Int32 DifferenceToCard(const BaseBitmap& bmp, const BaseShader* shader, Int32 x0, Int32 y0) {
  common_drave::mire::CardSettings s;
  EXPECT_TRUE(ReadTestPatternSettings(shader, s));
  const auto card = PrepareCard(s);
  const auto& p = card->Picture();
  Int32 worst = 0;
  for (Int32 y = 0; y < bmp.GetBh(); ++y)
    for (Int32 x = 0; x < bmp.GetBw(); ++x) {
      Int32 c[3];
      bmp.GetPixel(x, y, &c[0], &c[1], &c[2]);
      // Four bytes to a pixel, rows one after another: with a card 320 wide, the first pixel of
      // the region at (160, 45) is read from byte (45 * 320 + 160) * 4 = 58240.
      const uint8_t* q = &p.rgba[(std::size_t(y0 + y) * std::size_t(p.width) + std::size_t(x0 + x)) * 4];
      for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(c[k] - q[k]));
    }
  return worst;
}

// Bakes the whole card and then a part of it, both at one bitmap pixel per card pixel, so the
// result can be held against the card's own bytes. One step of difference is allowed for the way
// through linear colour.
TEST_F(TestPatternShaderTest, BakedRegionsAreTheCardsPixelsThere) {
  Small();
  BaseBitmap* bmp = BaseBitmap::Alloc();
  ASSERT_EQ(bmp->Init(320, 180), kImageOk);
  ASSERT_TRUE(TestPatternBakeRegion(shader_, bmp, 0, 0, 1, 1));
  EXPECT_LE(DifferenceToCard(*bmp, shader_, 0, 0), 1);
  ASSERT_EQ(bmp->Init(80, 90), kImageOk);
  // On the small card, u from 0.5 to 0.75 covers columns 160 to 239 and v from 0.25 to 0.75 covers
  // rows 45 to 134, which is just the 80 by 90 of the bitmap.
  ASSERT_TRUE(TestPatternBakeRegion(shader_, bmp, 0.5, 0.25, 0.75, 0.75));
  EXPECT_LE(DifferenceToCard(*bmp, shader_, 160, 45), 1);
  // Failures: another shader, no bitmap, an empty bitmap.
  BaseShader* other = BaseShader::Alloc(kProjectorTextureShaderId);
  EXPECT_FALSE(TestPatternBakeRegion(other, bmp, 0, 0, 1, 1));
  BaseShader::Free(other);
  EXPECT_FALSE(TestPatternBakeRegion(shader_, nullptr, 0, 0, 1, 1));
  // A bitmap that was allocated but not given a size by Init stands for the empty one.
  BaseBitmap* empty = BaseBitmap::Alloc();
  EXPECT_FALSE(TestPatternBakeRegion(shader_, empty, 0, 0, 1, 1));
  BaseBitmap::Free(empty);
  BaseBitmap::Free(bmp);
}

TEST_F(TestPatternShaderTest, TheViewportImageIsTheWholeCardInEitherEncoding) {
  Small();
  BaseBitmap* bmp = BaseBitmap::Alloc();
  // At the card's full size the fit is 1, so the image comes from the whole card and not from one
  // drawn small, and it can be compared pixel by pixel.
  ASSERT_EQ(bmp->Init(320, 180), kImageOk);
  ASSERT_TRUE(TestPatternInitGLImage(shader_, bmp, true));
  EXPECT_LE(DifferenceToCard(*bmp, shader_, 0, 0), 1);
  const std::vector<Int32> linear = Pixels(*bmp);
  ASSERT_TRUE(TestPatternInitGLImage(shader_, bmp, false));
  // No difference is allowed here: without the linear way the card's values are only scaled to
  // bytes, whereas the linear encoding above may be off by one.
  EXPECT_EQ(DifferenceToCard(*bmp, shader_, 0, 0), 0);
  const std::vector<Int32> plain = Pixels(*bmp);
  for (std::size_t i = 0; i < plain.size(); ++i) ASSERT_LE(std::abs(plain[i] - linear[i]), 1);
  BaseShader* other = BaseShader::Alloc(kProjectorTextureShaderId);
  EXPECT_FALSE(TestPatternInitGLImage(other, bmp, true));
  BaseShader::Free(other);
  BaseBitmap* empty = BaseBitmap::Alloc();
  EXPECT_FALSE(TestPatternInitGLImage(shader_, empty, true));
  BaseBitmap::Free(empty);
  BaseBitmap::Free(bmp);
}

// Puts four files in turn into the first image slot. An unreadable file must not fail the viewport
// image: the call still succeeds, the card looks as it does without a picture, and the console
// gets one line naming the file.
TEST_F(TestPatternShaderTest, ImageSlotsShowTheirPicturesAndADamagedOneShowsNothing) {
  Small();
  // The process number in the folder's name keeps test runs going on at the same time out of each
  // other's files.
  const auto dir = std::filesystem::temp_directory_path() / ("card_images_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto write = [&](const char* name, const std::vector<uint8_t>& bytes) {
    std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return (dir / name).string();
  };
  const std::string good = write("good.png", common_drave::testing::kSmallPng);
  std::vector<uint8_t> damaged = common_drave::testing::kSmallPng;
  // Only the first 50 bytes are kept, so the file begins like a proper picture but breaks off.
  damaged.resize(50);
  const std::string bad = write("bad.png", damaged);
  const std::string huge = write("huge.png", common_drave::testing::kHugePngHeader);

  BaseBitmap* plain = BaseBitmap::Alloc();
  ASSERT_EQ(plain->Init(320, 180), kImageOk);
  ASSERT_TRUE(TestPatternInitGLImage(shader_, plain, false));
  // Taken before any file is set; each case below is judged by whether its pixels differ from
  // these.
  const std::vector<Int32> without = Pixels(*plain);
  BaseBitmap::Free(plain);

  struct Case {
    std::string file;
    bool shown;
  };
  for (const Case& c : {Case{good, true}, Case{bad, false}, Case{huge, false}, Case{(dir / "missing.png").string(), false}}) {
    SCOPED_TRACE(c.file);
    // Without this a card or picture kept from an earlier case could be used again, and the
    // message expected for a file might not be printed anew.
    ClearCardCache();
    // 1251 is the file of the first image slot. Its switch, 1250, is on by default, so setting the
    // file is enough to show it.
    bc_->SetFilename(1251, Filename(String(c.file)));
    // Opened before the image is drawn, since the message about an unreadable file appears during
    // the drawing.
    cinema::testing::ConsoleCapture console;
    BaseBitmap* bmp = BaseBitmap::Alloc();
    ASSERT_EQ(bmp->Init(320, 180), kImageOk);
    ASSERT_TRUE(TestPatternInitGLImage(shader_, bmp, false));
    EXPECT_EQ(Pixels(*bmp) != without, c.shown);
    const auto lines = console.Lines();
    if (c.shown) {
      EXPECT_TRUE(lines.empty());
    } else {
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(lines[0].text, "[Projector] cannot read card image " + c.file);
    }
    BaseBitmap::Free(bmp);
  }
  std::filesystem::remove_all(dir);
}

// Builds a whole scene and renders it, so the card passes through material, texture tag and
// texture coordinates before it is compared with its own picture.
TEST_F(TestPatternShaderTest, TheRendererShowsTheCardOnAQuadPixelForPixel) {
  Small();
  BaseDocument* doc = BaseDocument::Alloc();
  BaseObject* camera = BaseObject::Alloc(kObjectCamera);
  Matrix m;
  // The quad is 320 by 180 and the camera stands 320 in front of it, so that with the camera's
  // default lens it just fills the 320 by 180 picture. Another distance would rescale the card and
  // the pixels would no longer match.
  m.off = {0, 0, -320};
  camera->SetMg(m);
  doc->InsertObject(camera, nullptr, nullptr);
  PolygonObject* quad = PolygonObject::Alloc(4, 1);
  Vector* p = quad->GetPointW();
  p[0] = {-160, 90, 0}, p[1] = {160, 90, 0}, p[2] = {160, -90, 0}, p[3] = {-160, -90, 0};
  quad->GetPolygonW()[0] = {0, 1, 2, 3};
  UVWTag* uvw = UVWTag::Alloc(1);
  // The corners follow the points: the upper left at (-160, 90) gets (0, 0) and the lower right
  // gets (1, 1), so v grows downwards like the card's rows.
  uvw->SetSlow(0, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  quad->InsertTag(uvw);
  BaseMaterial* mat = BaseMaterial::Alloc(kMaterialStandard);
  mat->SetChannelState(0, false);
  mat->SetChannelState(1, true);
  // A clone goes into the material, which takes ownership of it. Inserting shader_ itself would
  // have it freed with the document and again in TearDown. The clone also carries the small size
  // set above.
  BaseShader* card = shader_->GetClone();
  mat->InsertShader(card);
  mat->GetDataInstance()->SetLink(8002, card);
  doc->InsertMaterial(mat);
  BaseTag* tag = quad->MakeTag(kTagTexture);
  tag->GetDataInstance()->SetLink(1010, mat);
  doc->InsertObject(quad, nullptr, nullptr);
  BaseContainer settings;
  settings.SetInt32(kRenderSettingsXResolution, 320);
  settings.SetInt32(kRenderSettingsYResolution, 180);
  BaseBitmap* bmp = BaseBitmap::Alloc();
  ASSERT_EQ(RenderDocument(doc, settings, nullptr, nullptr, bmp, 3, nullptr), kRenderResultOk);
  EXPECT_LE(DifferenceToCard(*bmp, shader_, 0, 0), 1);
  BaseBitmap::Free(bmp);
  // The camera, the quad with its tags and the material with its shader were all inserted into the
  // document and are freed with it; the bitmap was not, so it is freed apart.
  BaseDocument::Free(doc);
}

}  // namespace
}  // namespace talvo
