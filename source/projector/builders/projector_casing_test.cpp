/*
 * Checks the casing from its fields to its finished material: the exact text of the name, the
 * defaults and mount limits, the stored copy, and the shaders in the material. The name tests need
 * no host fixture. The others work on the container of a newly allocated projector, which the
 * fixture makes and frees around each test. Failures and a false thread state are switched on only
 * around the calls that need them.
 */
#include "projector/builders/projector_casing.h"

#include "config/projector_config_dialog_command.h"
#include "core/plugin_ids.h"
#include "module_fixture.h"
#include "projector/projector_generator.h"
#include "projector/materials/projector_materials.h"
#include "shader/texture_shaders.h"

using namespace cinema;
using namespace talvo;

namespace {

// The material is found by this text, so the tests compare it whole.
TEST(CustomCasingMaterialName, SizesLensAndMountWithOneDecimalThenUnbrandedAndTheTint) {
  CustomCasing c;
  c.mount_y = -5;
  c.branded = false;
  // The casing's own colour is white here, and a white tint adds no suffix.
  EXPECT_EQ(CustomCasingMaterialName(c, c.colour).GetUtf8(),
            "Custom Casing 80.0x40.0x110.0 lens 10.0 at 0.0,-5.0 unbranded");
  c.branded = true;
  // 81.25 is an exact tie in binary and rounds to the even digit, 81.2; 12.34 is cut to 12.3.
  c.width = 81.25;
  c.lens_diameter = 12.34;
  // A tint of 0.5 is 127.5 of 255, rounded up to 128, which is 80 in hexadecimal.
  EXPECT_EQ(CustomCasingMaterialName(c, {0.5, 0.5, 0.5}).GetUtf8(),
            "Custom Casing 81.2x40.0x110.0 lens 12.3 at 0.0,-5.0 #808080");
  // A huge side is written whole.
  c.width = 1e300;
  const std::string long_name = CustomCasingMaterialName(c, {1, 1, 1}).GetUtf8();
  // The width alone has 301 digits before its decimal point, more than the fixed buffer takes. The
  // search for the later fields shows that the end of the name was not cut off.
  EXPECT_GT(long_name.size(), 300u);
  EXPECT_NE(long_name.find("x40.0x110.0 lens 12.3 at 0.0,-5.0"), std::string::npos);
}

// Names made one after another, each from its own fields: the same casing again, one that
// differs only in its tint, its brand, one side or the sign of a zero, and the first once more.
TEST(CustomCasingMaterialName, EachOfASequenceOfCasingsIsNamedFromItsOwnFields) {
  // Naming keeps the last result of the thread, so the order of these cases matters: a repeat may
  // use the kept name, and each change after it must not.
  const CustomCasing plain;  // 80 x 40 x 110 cm, lens 10 cm at (0, 0), branded
  CustomCasing unbranded = plain;
  unbranded.branded = false;
  CustomCasing wider = plain;
  // The change must be large enough to show at one decimal, or both casings would rightly have the
  // same name.
  wider.width = 80.06;  // one decimal: 80.1
  CustomCasing negative_zero = plain;
  // Compares equal to 0 and differs only in its sign bit, so a comparison by value would hand back
  // the name of the case before it.
  negative_zero.mount_x = -0.0;  // printed "-0.0"
  const std::string base = "Custom Casing 80.0x40.0x110.0 lens 10.0 at 0.0,0.0";
  struct Case {
    const CustomCasing* casing;
    Vector tint;
    std::string name;
  };
  const Case cases[] = {
      {&plain, {1, 1, 1}, base},
      {&plain, {1, 1, 1}, base},
      {&plain, {1, 0, 0}, base + " #FF0000"},  // 1 x 255 = 255, 0 x 255 = 0
      {&plain, {1, 1, 1}, base},
      {&negative_zero, {1, 1, 1}, "Custom Casing 80.0x40.0x110.0 lens 10.0 at -0.0,0.0"},  // equal to 0, not the same
      {&unbranded, {1, 1, 1}, base + " unbranded"},
      {&wider, {1, 1, 1}, "Custom Casing 80.1x40.0x110.0 lens 10.0 at 0.0,0.0"},
      {&plain, {1, 1, 1}, base},
  };
  // All in one thread and in the order listed, or the kept name would not be put to the test.
  for (const Case& c : cases) EXPECT_EQ(CustomCasingMaterialName(*c.casing, c.tint).GetUtf8(), c.name);
}

class CustomCasingTest : public ModuleTest {
 protected:
  // The generator type is registered before the allocation, which needs it; the data then holds a
  // new projector's defaults.
  void SetUp() override {
    ModuleTest::SetUp();
    ASSERT_TRUE(RegisterProjectorGenerator());
    op_ = BaseObject::Alloc(kProjectorGeneratorId);
    ASSERT_NE(op_, nullptr);
  }
  // The object is freed before the base fixture takes its own state down, the reverse of the
  // set-up.
  void TearDown() override {
    BaseObject::Free(op_);
    ModuleTest::TearDown();
  }
  // A reference into the object, so changes made through it are what the next call reads; it must
  // not outlive the object.
  BaseContainer& Data() { return *op_->GetDataInstance(); }
  BaseObject* op_ = nullptr;
};

TEST_F(CustomCasingTest, TheFieldsOfANewProjectorGiveABrandedCasingInTheBrightenedColour) {
  const CustomCasing c = CustomCasingFromFields(Data());
  EXPECT_EQ(c.width, 80);
  EXPECT_EQ(c.height, 40);
  EXPECT_EQ(c.depth, 110);
  // 16 is the diameter a new projector carries. The fallback of 10 applies only when the field is
  // not positive.
  EXPECT_EQ(c.lens_diameter, 16);
  EXPECT_NEAR(c.mount_x, 0, 1e-12);
  EXPECT_NEAR(c.mount_y, 0, 1e-12);
  EXPECT_TRUE(c.branded);
  EXPECT_NEAR(c.colour.x, 0.5, 1e-12);  // 90/255 grey raised to 0.5
  EXPECT_NEAR(c.colour.z, 0.5, 1e-12);
}

// The mount may move until the lens's edge meets the body's edge. For a 100 x 50 face and a 20 cm
// lens that is 50 - 10 = 40 sideways and 25 - 10 = 15 up or down, so -50 becomes -15, 70 becomes
// 40 and 10 stays.
TEST_F(CustomCasingTest, MissingSizesTakeTheDefaultsAndTheMountStaysOnTheFrontFace) {
  struct Case {
    double width, height, depth, diameter, mount_x, mount_y;
    // Filled in member order: three sides, the two mount values, then the diameter.
    CustomCasing want;
  } cases[] = {
      {0, -1, 0, 0, 0, 0, {80, 40, 110, 0, 0, 10}},
      {100, 50, 120, 20, 0, -50, {100, 50, 120, 0, -15, 20}},
      {100, 50, 120, 20, 70, 10, {100, 50, 120, 40, 10, 20}},
  };
  for (const Case& k : cases) {
    Data().SetFloat(kProjBodyWidth, k.width);
    Data().SetFloat(kProjBodyHeight, k.height);
    Data().SetFloat(kProjBodyDepth, k.depth);
    Data().SetFloat(kProjLensDiameter, k.diameter);
    Data().SetFloat(kProjLensMountX, k.mount_x);
    Data().SetFloat(kProjLensMountY, k.mount_y);
    const CustomCasing c = CustomCasingFromFields(Data());
    EXPECT_EQ(c.width, k.want.width);
    EXPECT_EQ(c.height, k.want.height);
    EXPECT_EQ(c.depth, k.want.depth);
    EXPECT_EQ(c.lens_diameter, k.want.lens_diameter);
    EXPECT_NEAR(c.mount_x, k.want.mount_x, 1e-9) << k.mount_x;
    EXPECT_NEAR(c.mount_y, k.want.mount_y, 1e-9) << k.mount_y;
  }
  // Fields that are absent count as not positive, so an empty container gives the full default
  // body.
  EXPECT_EQ(CustomBodySize(BaseContainer()), (Vector{80, 40, 110}));
  // Without a projector colour the casing is white.
  Data().RemoveData(kProjColour);
  // The white default passes through the brightening unchanged.
  EXPECT_EQ(CustomCasingFromFields(Data()).colour, (Vector{1, 1, 1}));
}

TEST_F(CustomCasingTest, TheRecordedCasingReadsBackAsWritten) {
  CustomCasing out;
  // The stored switch is off in a new projector, so the read is refused although the projector has
  // its body fields.
  EXPECT_FALSE(ReadCustomCasingParams(Data(), &out));  // nothing recorded yet
  CustomCasing c{90, 45, 100, 3, -4, 12, true, {0.2, 0.4, 0.6}};
  WriteCustomCasingParams(&Data(), c);
  EXPECT_TRUE(Data().GetBool(kProjCasingStored));
  // Set to the opposite of what was written: the flag is not stored, so it must still be false
  // after the read.
  out.branded = false;
  ASSERT_TRUE(ReadCustomCasingParams(Data(), &out));
  EXPECT_EQ(out.width, 90);
  EXPECT_EQ(out.height, 45);
  EXPECT_EQ(out.depth, 100);
  EXPECT_EQ(out.mount_x, 3);
  EXPECT_EQ(out.mount_y, -4);
  EXPECT_EQ(out.lens_diameter, 12);
  EXPECT_EQ(out.colour, (Vector{0.2, 0.4, 0.6}));
  EXPECT_FALSE(out.branded);  // left as the caller set it
  Data().RemoveData(kProjCasingColour);
  ASSERT_TRUE(ReadCustomCasingParams(Data(), &out));
  // A record without its colour is still accepted, with white in its place.
  EXPECT_EQ(out.colour, (Vector{1, 1, 1}));
  // Refused: switched off, or a side that is not positive.
  Data().SetBool(kProjCasingStored, false);
  EXPECT_FALSE(ReadCustomCasingParams(Data(), &out));
  Data().SetBool(kProjCasingStored, true);
  // The switch is on again, so only the height of 0 can be the reason for this refusal.
  Data().SetVector(kProjCasingSize, {90, 0, 100});
  EXPECT_FALSE(ReadCustomCasingParams(Data(), &out));
  EXPECT_FALSE(ReadCustomCasingParams(Data(), nullptr));
}

TEST_F(CustomCasingTest, TheCasingMaterialIsFoundByNameAndMadeOnlyOnTheMainThread) {
  BaseDocument* doc = BaseDocument::Alloc();
  const CustomCasing c = CustomCasingFromFields(Data());
  EXPECT_EQ(GetOrCreateCasingMaterial(nullptr, c, c.colour), nullptr);
  cinema::testing::SetMainThreadOverride(false);
  // Nothing of the name exists yet and a worker thread may not create it, so callers have to cope
  // with null here.
  EXPECT_EQ(GetOrCreateCasingMaterial(doc, c, c.colour), nullptr);
  cinema::testing::SetMainThreadOverride(std::nullopt);
  // Refuses the first allocation, the material itself; the check below shows that the document is
  // left without any material.
  cinema::testing::SetFailures({.allocation_countdown = 1});
  EXPECT_EQ(GetOrCreateCasingMaterial(doc, c, c.colour), nullptr);
  cinema::testing::SetFailures({});
  EXPECT_EQ(doc->GetFirstMaterial(), nullptr);

  BaseMaterial* made = GetOrCreateCasingMaterial(doc, c, c.colour);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetName(), CustomCasingMaterialName(c, c.colour));
  EXPECT_EQ(doc->GetFirstMaterial(), made);
  cinema::testing::SetMainThreadOverride(false);
  // The same call that gave null off the main thread now succeeds, because the search finds the
  // material before creation is tried.
  EXPECT_EQ(GetOrCreateCasingMaterial(doc, c, c.colour), made);
  cinema::testing::SetMainThreadOverride(std::nullopt);
  // Another tint is another material, inserted first.
  BaseMaterial* white = GetOrCreateCasingMaterial(doc, c, {1, 1, 1});
  ASSERT_NE(white, nullptr);
  EXPECT_NE(white, made);
  EXPECT_EQ(doc->GetFirstMaterial(), white);
  EXPECT_EQ(white->GetNext(), made);
  BaseDocument::Free(doc);
}

// The expected numbers are the casing's centimetres times 0.01. The assertion on null leaves only
// this helper, so callers that go on to use the shader check it themselves.
void ExpectCasingTexture(const BaseShader* shader, const CustomCasing& c, const Vector& tint) {
  ASSERT_NE(shader, nullptr);
  EXPECT_EQ(shader->GetType(), kProjectorTextureShaderId);
  const BaseContainer& bc = *shader->GetDataInstance();
  EXPECT_DOUBLE_EQ(bc.GetFloat(1003), c.width * 0.01);
  EXPECT_DOUBLE_EQ(bc.GetFloat(1004), c.height * 0.01);
  EXPECT_DOUBLE_EQ(bc.GetFloat(1005), c.depth * 0.01);
  EXPECT_DOUBLE_EQ(bc.GetFloat(1006), c.mount_x * 0.01);
  EXPECT_DOUBLE_EQ(bc.GetFloat(1007), c.mount_y * 0.01);
  EXPECT_DOUBLE_EQ(bc.GetFloat(1008), c.lens_diameter * 0.01);
  EXPECT_EQ(bc.GetBool(1009), !c.branded);
  // The host stores a switch as an integer, so the type asked for here is Int32.
  EXPECT_EQ(bc.GetType(1009), Int32(DataType::Int32));
  EXPECT_EQ(bc.GetVector(1002), tint);
  EXPECT_EQ(bc.GetVector(1001), (Vector{1, 1, 1}));
}

TEST_F(CustomCasingTest, TheCasingTextureCarriesTheCasingInMetres) {
  ASSERT_TRUE(RegisterProjectorTextureShader());
  // Unbranded, so the lettering switch must be on, and with a colour unlike the tint, which shows
  // that the shader takes the tint and not the casing's colour.
  const CustomCasing c{90, 45, 100, 3, -4, 12, false, {0.2, 0.4, 0.6}};
  BaseShader* shader = MakeCasingTextureShader(c, {0.5, 1, 1});
  ExpectCasingTexture(shader, c, {0.5, 1, 1});
  // The shader was never put into a material, so the test still owns it.
  BaseShader::Free(shader);
  cinema::testing::SetFailures({.all_allocations = true});
  // The shader type is registered at this point, so null can only come from the refused
  // allocation.
  EXPECT_EQ(MakeCasingTextureShader(c, c.colour), nullptr);
}

TEST_F(CustomCasingTest, AMadeCasingMaterialTexturesItsColourAndLuminance) {
  ASSERT_TRUE(RegisterProjectorTextureShader());
  BaseDocument* doc = BaseDocument::Alloc();
  const CustomCasing c = CustomCasingFromFields(Data());
  BaseMaterial* mat = GetOrCreateCasingMaterial(doc, c, c.colour);
  ASSERT_NE(mat, nullptr);
  const BaseContainer& bc = *mat->GetDataInstance();
  auto* colour = static_cast<BaseShader*>(bc.GetLink(kMatColourTexture, doc));
  auto* luminance = static_cast<BaseShader*>(bc.GetLink(kMatLuminanceTexture, doc));
  ASSERT_NE(colour, nullptr);
  ASSERT_NE(luminance, nullptr);
  // Two separate shaders with equal settings, one for each channel.
  EXPECT_NE(colour, luminance);
  EXPECT_EQ(mat->GetFirstShader(), colour);  // both in the material's own shader list
  // The colour shader comes first and luminance directly behind it, the order in which they are
  // inserted.
  EXPECT_EQ(colour->GetNext(), luminance);
  EXPECT_EQ(luminance->GetNext(), nullptr);
  ExpectCasingTexture(colour, c, c.colour);
  ExpectCasingTexture(luminance, c, c.colour);
  BaseDocument::Free(doc);
}

// A missing shader does not cost the projector its material: it is made with the colour channel
// on, and the texture links are left out altogether rather than set to null.
TEST_F(CustomCasingTest, WithoutTheTextureShaderTheMaterialIsMadeUntextured) {
  BaseDocument* doc = BaseDocument::Alloc();  // the shader plug-in is not registered
  const CustomCasing c = CustomCasingFromFields(Data());
  BaseMaterial* mat = GetOrCreateCasingMaterial(doc, c, c.colour);
  ASSERT_NE(mat, nullptr);
  EXPECT_EQ(mat->GetFirstShader(), nullptr);
  EXPECT_FALSE(mat->GetDataInstance()->Contains(kMatColourTexture));
  EXPECT_FALSE(mat->GetDataInstance()->Contains(kMatLuminanceTexture));
  EXPECT_TRUE(mat->GetChannelState(kChannelColour));
  EXPECT_EQ(mat->GetDataInstance()->GetInt32(2303), 1);
  BaseDocument::Free(doc);
}

}  // namespace
