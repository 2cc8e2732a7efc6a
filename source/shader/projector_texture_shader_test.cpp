// The Projector DB Texture shader: the casing picture of its casing parameters, and its
// colour and tint.
#include "shader/projector_texture_shader.h"

#include <gtest/gtest.h>

#include "cinema/render.h"
#include "core/plugin_ids.h"
#include "module_fixture.h"
#include "shader/texture_shaders.h"

namespace talvo {
namespace {

using namespace cinema;

// The casing values sit in a container of their own, so that a test can hand them to the picture
// functions directly or copy them into a shader's parameters.
class ProjectorTextureShaderTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    ASSERT_TRUE(RegisterProjectorTextureShader());
    casing_.SetFloat(1003, 0.8);
    casing_.SetFloat(1004, 0.4);
    casing_.SetFloat(1005, 1.1);
    casing_.SetFloat(1006, 0.1);
    casing_.SetFloat(1007, -0.05);
    casing_.SetFloat(1008, 0.12);
  }
  BaseContainer casing_;
};

TEST_F(ProjectorTextureShaderTest, TheCasingPictureComesOutAsRgbRowsWithItsLongSide) {
  std::vector<uint8_t> rgb;
  Int32 w = 0, h = 0;
  ASSERT_TRUE(GetProjectorTextureRgb(casing_, rgb, w, h));
  EXPECT_EQ(std::max(w, h), 2048);
  ASSERT_EQ(rgb.size(), std::size_t(w) * h * 3);
  const common_drave::ByteImage grey = ProjectorCasingPicture(casing_);
  ASSERT_EQ(grey.width, w);
  // A stride of 997 pixels samples the picture thinly but over its whole area; red and blue both
  // have to repeat the grey byte.
  for (std::size_t i = 0; i < grey.pixels.size(); i += 997) {
    ASSERT_EQ(rgb[i * 3], grey.pixels[i]);
    ASSERT_EQ(rgb[i * 3 + 2], grey.pixels[i]);
  }
  // Unbranded: no lettering, another picture of the same size.
  casing_.SetBool(1009, true);
  std::vector<uint8_t> plain;
  ASSERT_TRUE(GetProjectorTextureRgb(casing_, plain, w, h));
  EXPECT_EQ(plain.size(), rgb.size());
  EXPECT_NE(plain, rgb);
  // No casing: no picture.
  BaseContainer none;
  EXPECT_FALSE(GetProjectorTextureRgb(none, rgb, w, h));
  // Parameter 1004 at zero is enough to leave no casing, though 1003 and 1005 to 1008 still hold
  // their values.
  casing_.SetFloat(1004, 0);
  EXPECT_FALSE(GetProjectorTextureRgb(casing_, rgb, w, h));
}

TEST_F(ProjectorTextureShaderTest, OutputIsThePictureTimesColourAndTint) {
  BaseShader* sh = BaseShader::Alloc(kProjectorTextureShaderId);
  ASSERT_NE(sh, nullptr);
  BaseContainer* bc = sh->GetDataInstance();
  bc->SetVector(1001, Vector{0.5, 1, 1});
  bc->SetVector(1002, Vector{1, 0.5, 1});
  InitRenderStruct irs;
  ASSERT_EQ(sh->InitRender(irs), kInitRenderOk);
  ChannelData cd;
  cd.p = {0.3, 0.7, 0};
  EXPECT_EQ(sh->Sample(&cd), (Vector{0.5, 0.5, 1}));  // no texture: the colours alone
  sh->FreeRender();
  // The casing is added between FreeRender and the next InitRender, so the second InitRender has
  // to pick up the new parameters.
  for (Int32 id = 1003; id <= 1008; ++id) bc->SetData(id, *casing_.GetData(id));
  ASSERT_EQ(sh->InitRender(irs), kInitRenderOk);
  const common_drave::ByteImage grey = ProjectorCasingPicture(*bc);
  for (auto [x, y] : {std::pair{10, 10}, std::pair{grey.width / 3, grey.height / 2}, std::pair{grey.width - 5, 7}}) {
    // The half pixel puts the sample on the pixel's centre, where the picture's own byte is
    // expected: in a picture 2048 wide, x = 10 gives u = 10.5 / 2048. A grey byte of 255 then
    // comes out as (0.5, 0.5, 1), the product of the two vectors set above.
    cd.p = {(x + 0.5) / grey.width, (y + 0.5) / grey.height, 0};
    const double g = grey.pixels[std::size_t(y) * grey.width + x] / 255.0;
    const Vector c = sh->Sample(&cd);
    EXPECT_NEAR(c.x, g * 0.5, 1e-6);
    EXPECT_NEAR(c.y, g * 0.5, 1e-6);
    EXPECT_NEAR(c.z, g, 1e-6);
  }
  sh->FreeRender();
  BaseShader::Free(sh);
}

}  // namespace
}  // namespace talvo
