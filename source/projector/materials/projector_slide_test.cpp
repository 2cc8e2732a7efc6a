// The projector's slide material: its mode from the light budget, the shader that feeds it,
// the card push and the card's layout upgrade, and writes that leave unchanged values alone.
#include "projector/materials/projector_slide.h"

#include "cinema/files.h"
#include "module_fixture.h"
#include "projector/conditional_setters.h"
#include "projector/projector_description.h"
#include "projector/projector_params.h"
#include "projector/materials/projector_pbr_materials.h"
#include "shader/texture_shaders.h"

using namespace cinema;
using namespace talvo;

namespace {

// The tests share one projector and look its slide material up through GetOrCreateSlideMaterial on
// each call, so Linked() and a stored material pointer are expected to speak of the same material.
// Shaders are compared by GUID, since a slot holds a link and not a pointer.
class SlideTest : public ProjectorObjectTest {
 protected:
  // The base set-up comes first because op_ is named here. The name matters: the card push test
  // expects it in the material's name and on the card.
  void SetUp() override {
    ProjectorObjectTest::SetUp();
    ASSERT_TRUE(RegisterTestPatternShader());
    op_->SetName("Projector 01");
  }
  // The switch is stored as a float, 1.0 or 0.0. Each test that depends on the mode sets it itself
  // before its first update.
  static void SetMapCameras(bool on) {
    BaseContainer prefs;
    prefs.SetFloat(1050, on ? 1.0 : 0.0);
    ASSERT_TRUE(SetWorldPluginData(kPrefsPageId, prefs, true));
  }
  BaseMaterial* Material() { return GetOrCreateSlideMaterial(op_, doc_); }
  // A slot without data gives 0, so a comparison with 0 means that nothing is linked there.
  UInt64 Linked(Int32 slot) {
    const GeData* d = Material()->GetDataInstance()->GetData(slot);
    return d ? d->GetBaseLink().GetGuid() : 0;
  }
  // Walks the material's own shader list, linked or not, so a shader left behind by an earlier
  // update is counted too.
  static Int32 ShaderCount(const BaseMaterial* mat, Int32 type) {
    Int32 n = 0;
    for (BaseShader* s = mat->GetFirstShader(); s; s = s->GetNext()) n += s->GetType() == type;
    return n;
  }
  static BaseShader* First(const BaseMaterial* mat, Int32 type) {
    for (BaseShader* s = mat->GetFirstShader(); s; s = s->GetNext())
      if (s->GetType() == type) return s;
    return nullptr;
  }
};

// Self-lit only with the map cameras on and the projector outside the light budget.
TEST_F(SlideTest, TheLightBudgetDecidesSlideLitOrLightMode) {
  struct Case {
    bool map_cameras, keeps_light, lit;
  };
  // The rows cover all four combinations and run on one projector, so going from the first row to
  // the second also takes the material from slide-lit back to light mode.
  for (const Case c : {Case{true, false, true}, Case{true, true, false}, Case{false, false, false},
                       Case{false, true, false}}) {
    SetMapCameras(c.map_cameras);
    bc_->SetBool(kProjKeepsViewportLight, c.keeps_light);
    bc_->SetFloat(kProjBrightness, 0.7);
    BaseMaterial* mat = Material();
    UpdateSlideMaterial(op_, mat);
    const UInt64 card = First(mat, kTestPatternShaderId)->GetGUID();
    EXPECT_EQ(mat->GetChannelState(1), c.lit) << c.map_cameras << c.keeps_light;
    EXPECT_EQ(mat->GetChannelState(2), !c.lit);
    EXPECT_FALSE(mat->GetChannelState(0));
    EXPECT_FALSE(mat->GetChannelState(3));
    EXPECT_EQ(Linked(c.lit ? kSlideLitTexture : kSlideLightTexture), card);
    // The slot of the other mode has to be empty: the card is moved between 8002 and 8003, not
    // linked in both.
    EXPECT_EQ(Linked(c.lit ? kSlideLightTexture : kSlideLitTexture), 0u);
    if (c.lit) {
      const BaseContainer* m = mat->GetDataInstance();
      EXPECT_EQ(m->GetInt32(kSlidePreviewSize), 11);
      EXPECT_EQ(m->GetInt32(kSlideLitMode), 3);
      // The extra parentheses keep the preprocessor from splitting the braces at their commas into
      // further macro arguments.
      EXPECT_EQ(m->GetVector(kSlideLitColour), (Vector{1, 1, 1}));
      EXPECT_DOUBLE_EQ(m->GetFloat(kSlideLitTextured), 1.0);
      EXPECT_DOUBLE_EQ(m->GetFloat(kSlideLitBrightness), 0.7);
    }
  }
}

TEST_F(SlideTest, TheSlideShowsTheCardAnImageFileOrTheManagerColour) {
  // With the map cameras off the material stays in light mode, so the link checks below can all
  // read slot 8003.
  SetMapCameras(false);
  BaseMaterial* mat = Material();
  // Read before the first update: the card already exists once the material has been made.
  const UInt64 card = First(mat, kTestPatternShaderId)->GetGUID();
  UpdateSlideMaterial(op_, mat);
  EXPECT_EQ(Linked(kSlideLightTexture), card);
  // A file: one "Slide image" shader, kept for the next file.
  bc_->SetFilename(kProjSlideFile, Filename("a.png"));
  UpdateSlideMaterial(op_, mat);
  BaseShader* image = First(mat, kShaderBitmap);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetName(), String("Slide image"));
  EXPECT_EQ(Linked(kSlideLightTexture), image->GetGUID());
  bc_->SetFilename(kProjSlideFile, Filename("b.png"));
  UpdateSlideMaterial(op_, mat);
  // The count rules out a second bitmap shader for b.png, and the pointer taken at a.png then
  // shows that the existing one was given the new file.
  EXPECT_EQ(ShaderCount(mat, kShaderBitmap), 1);
  EXPECT_EQ(image->GetDataInstance()->GetFilename(kSlideImageFile), Filename("b.png"));
  // Hidden: the flat manager colour; shown again, the image without a new shader.
  bc_->SetBool(kManagerSlide, false);
  bc_->SetVector(kManagerColour, {0.2, 0.4, 0.6});
  UpdateSlideMaterial(op_, mat);
  BaseShader* flat = First(mat, kShaderColor);
  ASSERT_NE(flat, nullptr);
  EXPECT_EQ(flat->GetName(), String("Slide colour"));
  EXPECT_EQ(flat->GetDataInstance()->GetVector(kSlideColourValue), (Vector{0.2, 0.4, 0.6}));
  EXPECT_EQ(flat->GetDataInstance()->GetFloat(kSlideColourBrightness), 1.0);
  EXPECT_EQ(Linked(kSlideLightTexture), flat->GetGUID());
  bc_->SetBool(kManagerSlide, true);
  UpdateSlideMaterial(op_, mat);
  // The bitmap shader stayed in the material while the flat colour was linked, so showing the
  // slide again only changes the link. Both counts therefore stay at 1.
  EXPECT_EQ(Linked(kSlideLightTexture), image->GetGUID());
  EXPECT_EQ(ShaderCount(mat, kShaderBitmap), 1);
  EXPECT_EQ(ShaderCount(mat, kShaderColor), 1);
  // No file: the card again.
  bc_->SetFilename(kProjSlideFile, Filename());
  UpdateSlideMaterial(op_, mat);
  EXPECT_EQ(Linked(kSlideLightTexture), card);
  // Off the main thread nothing changes.
  bc_->SetBool(kManagerSlide, false);
  // The slide was hidden just before, so an update that ran would link the flat colour; finding
  // the card still linked shows that it returned early. The override is lifted before the check
  // because Linked() may itself need the main thread.
  cinema::testing::SetMainThreadOverride(false);
  UpdateSlideMaterial(op_, mat);
  cinema::testing::SetMainThreadOverride(std::nullopt);
  EXPECT_EQ(Linked(kSlideLightTexture), card);
}

TEST_F(SlideTest, TheCardPushGivesTheCardTheProjectorsNameResolutionAndColour) {
  SetMapCameras(false);
  // The custom matrix is the source here, and its extreme height of 1 has to reach the card as it
  // is, as does the width of 3840.
  bc_->SetInt32(kProjSource, 1);
  bc_->SetInt32(kProjCustomMatrixW, 3840);
  bc_->SetInt32(kProjCustomMatrixH, 1);
  bc_->SetVector(kProjColour, {0.5, 0.25, 1});
  // Neither a record nor a document is given, so the push has to take the object's own document.
  // The later pushes pass doc_ and have to reach the same material.
  PushCardSettings(nullptr, op_, nullptr);
  BaseMaterial* mat = Material();
  EXPECT_EQ(mat->GetName(), String("Diapositive_Projector 01"));
  BaseShader* card = First(mat, kTestPatternShaderId);
  ASSERT_NE(card, nullptr);
  // This points at the card's live container, so the checks after the rename read the new values
  // through it without fetching it again.
  const BaseContainer* c = card->GetDataInstance();
  EXPECT_EQ(c->GetString(kCardName), String("Projector 01"));
  EXPECT_EQ(c->GetInt32(kCardDisplayWidth), 3840);
  EXPECT_EQ(c->GetInt32(kCardDisplayHeight), 1);
  EXPECT_EQ(c->GetInt32(kCardRatioWidth), 0);
  EXPECT_EQ(c->GetInt32(kCardPixelScale), 1);
  EXPECT_EQ(c->GetVector(kCardBackground), (Vector{0.5, 0.25, 1}));
  EXPECT_EQ(c->GetInt32(kCardLayoutVersion), kCardLayoutCurrent);
  // A second push with nothing changed writes nothing; a rename renames the material too.
  const UInt32 dirty = card->GetDirty(kDirtyData);
  PushCardSettings(nullptr, op_, doc_);
  EXPECT_EQ(card->GetDirty(kDirtyData), dirty);
  op_->SetName("Hall Left");
  PushCardSettings(nullptr, op_, doc_);
  EXPECT_EQ(mat->GetName(), String("Diapositive_Hall Left"));
  EXPECT_EQ(c->GetString(kCardName), String("Hall Left"));
  EXPECT_GT(card->GetDirty(kDirtyData), dirty);
}

// The cases need no projector: a model already in the name or an empty model gives an empty text,
// and a null container gives empty parts.
TEST(CardTexts, TheModelKeyIsEmptyWhenTheNameHoldsIt) {
  EXPECT_EQ(ComposeFileNameText("Projector 01 Model X", "Model X"), String());
  EXPECT_EQ(ComposeFileNameText("Projector 01", "Model X"), String("Model X"));
  EXPECT_EQ(ComposeFileNameText("Projector 01", ""), String());
  EXPECT_EQ(ProjectorLabelParts(nullptr).model, "");
}

TEST_F(SlideTest, OldCardLayoutsAreUpgradedOnce) {
  const BaseContainer defaults = GetTestCardDefaults();
  // A row pairs the stored name position, legacy size and lens position with the expected outcome.
  // Only the name at 0.08, 0.04 counts as the old place, and only that place together with a
  // legacy size of 0.12 leaves the name height unwritten.
  struct Case {
    double name_x, name_y, legacy;
    bool at_old_place, lens_default;
    double name_height;  // expected; -1: not written
  };
  // 1130 x 0.63 x 1920 / 1080
  const double h = 0.2 * 0.63 * 1920 / 1080, h12 = 0.12 * 0.63 * 1920 / 1080;
  for (const Case c : {Case{0.3, 0.5, 0.2, false, true, h}, Case{0.08, 0.04, 0.2, true, false, h},
                       Case{0.08, 0.04, 0.12, true, true, -1}, Case{0.3, 0.5, 0.12, false, false, h12},
                       Case{0.3, 0.5, 3.0, false, false, 1.0}}) {
    // The card is in no material, so the test owns it and frees it at the end of the round. The
    // checks are EXPECTs, which carry on after a failure and so still reach that call.
    BaseShader* card = BaseShader::Alloc(kTestPatternShaderId);
    BaseContainer* bc = card->GetDataInstance();
    // Without a stored version the card counts as an old one. The name height is removed as well,
    // so that Contains() can tell a height written by the upgrade from one that was there already.
    bc->RemoveData(kCardLayoutVersion);
    bc->RemoveData(kCardNameHeight);
    bc->SetFloat(kCardNameX, c.name_x);
    bc->SetFloat(kCardNameY, c.name_y);
    bc->SetFloat(kCardLegacyNameSize, c.legacy);
    bc->SetInt32(kCardDisplayWidth, 1920);
    bc->SetInt32(kCardDisplayHeight, 1080);
    bc->SetFloat(kCardLensX, c.lens_default ? 0.96 : 0.5);
    bc->SetFloat(kCardLensY, 0.06);
    bc->SetFloat(kCardLensSize, 0.05);
    UpgradeCardLayout(card);
    EXPECT_EQ(bc->GetInt32(kCardLayoutVersion), 2);
    // Copied from the card defaults (kept as they were where the defaults have no value).
    const auto same = [&](Int32 id, double before) {
      const GeData* b = defaults.GetData(id);
      return b ? *bc->GetData(id) == *b : bc->GetFloat(id) == before;
    };
    if (c.at_old_place) {
      EXPECT_TRUE(same(kCardNameX, c.name_x) && same(kCardNameY, c.name_y)) << c.name_x;
    } else {
      EXPECT_EQ(bc->GetFloat(kCardNameX), c.name_x);
    }
    if (c.name_height < 0) {
      EXPECT_FALSE(bc->Contains(kCardNameHeight));
    } else {
      EXPECT_NEAR(bc->GetFloat(kCardNameHeight), c.name_height, 1e-12) << c.legacy;
    }
    if (c.lens_default) {
      EXPECT_TRUE(same(kCardLensX, 0.96) && same(kCardLensY, 0.06) && same(kCardLensSize, 0.05));
    } else {
      EXPECT_EQ(bc->GetFloat(kCardLensX), 0.5);
    }
    // Version 2 is never upgraded again.
    bc->SetFloat(kCardNameX, 0.08);
    bc->SetFloat(kCardNameY, 0.04);
    bc->SetFloat(kCardNameHeight, 0.9);
    UpgradeCardLayout(card);
    EXPECT_EQ(bc->GetFloat(kCardNameHeight), 0.9);
    BaseShader::Free(card);
  }
}

TEST_F(SlideTest, ConditionalWritesLeaveUnchangedValuesAlone) {
  struct Case {
    double stored, given;
    bool written, written_by_the_run;
  };
  // A difference of exactly 1e-6 is written by the setter, not by the run (more than 1e-6).
  for (const Case c : {Case{1.0, 1.0, false, false}, Case{1.0, 1.0 + 5e-7, false, false},
                       Case{0.0, 1e-6, true, false}, Case{1.0, 1.1, true, true}}) {
    bc_->SetFloat(7777, c.stored);
    // Taken after the direct write to the container, so only what the setter does can move the
    // count.
    UInt32 dirty = op_->GetDirty(kDirtyData);
    EXPECT_EQ(SetFloatIfChanged(op_, 7777, c.given), c.written) << c.given;
    EXPECT_EQ(op_->GetDirty(kDirtyData) != dirty, c.written);
    // The setter may have stored the given value, so the old one is put back; otherwise the run
    // would compare the value with itself.
    bc_->SetFloat(7777, c.stored);
    ChangedParameters run{op_};
    run.SetFloat(7777, c.given);
    EXPECT_EQ(run.changed, c.written_by_the_run) << c.given;
  }
  bc_->SetInt32(7778, 3);
  EXPECT_FALSE(SetIntIfChanged(op_, 7778, 3));
  EXPECT_TRUE(SetIntIfChanged(op_, 7778, 4));
  EXPECT_TRUE(SetIntIfChanged(op_, 7779, 0));  // a missing value is written
  ChangedParameters run{op_};
  run.SetData(7780, GeData(String("a")));
  EXPECT_TRUE(run.changed);
  // The flag is cleared by hand so that the next check reflects the second write alone.
  run.changed = false;
  run.SetData(7780, GeData(String("a")));
  EXPECT_FALSE(run.changed);
}

}  // namespace
