// The host's attribute manager with the module's gadgets: one tri-state per gadget over the
// selected projectors, values reported by a gadget written to every selected projector, and
// the page picture with the interfaces where the manager placed them.
#include <algorithm>
#include <cmath>

#include "cinema/attribute_manager.h"
#include "cinema/bitmap.h"
#include "cinema/custom_gui.h"
#include "cinema/description.h"
#include "cinema/dialog.h"
#include "cinema/document.h"
#include "cinema/object.h"
#include "cinema/resource.h"
#include "cinema/scene_file.h"
#include "core/calc_block_data.h"
#include "core/info_sheet_data.h"
#include "core/tr_scale_data.h"
#include "module_fixture.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "projectordatabase/database_registry.h"
#include "ui/am_gadget_base.h"

namespace {

using namespace cinema;
using talvo::CalcBlockData;

class AttributeManagerTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    common_drave::GetProjectorDatabaseRegistry().SetLocations({TALVO_SAMPLE_DATABASE});
    ASSERT_TRUE(talvo::RegisterAmGadgets());
    ASSERT_TRUE(talvo::RegisterProjectorGenerator());
    ASSERT_TRUE(GeResource().Init(Filename(TALVO_PLUGIN_DIR)));
    doc_ = BaseDocument::Alloc();
    InsertBaseDocument(doc_);
    SetActiveDocument(doc_);
  }
  void TearDown() override {
    BaseDocument::Free(doc_);
    common_drave::GetProjectorDatabaseRegistry().SetLocations({});
    ModuleTest::TearDown();
  }
  // A database projector of the model with its optics in the mode, set as a user sets them,
  // evaluated.
  BaseObject* Projector(Int32 model, Int32 optics_mode) {
    BaseObject* op = BaseObject::Alloc(talvo::kProjectorGeneratorId);
    doc_->InsertObject(op, nullptr, nullptr);
    EXPECT_TRUE(EditParameterAsUser(op, DescID(talvo::kProjSource), GeData(Int32(0))));
    EXPECT_TRUE(EditParameterAsUser(op, DescID(talvo::kProjModel), GeData(model)));
    EXPECT_TRUE(EditParameterAsUser(op, DescID(talvo::kProjOpticsMode), GeData(optics_mode)));
    doc_->ExecutePasses(true, true, true);
    return op;
  }
  BaseDocument* doc_ = nullptr;
};

TEST_F(AttributeManagerTest, EachGadgetGetsOneTriStateOverTheSelection) {
  BaseObject* a = Projector(3, 2);
  BaseObject* b = Projector(3, 2);
  BaseObject* c = Projector(1, 2);
  struct Case {
    std::vector<BaseObject*> selection;
    bool sheet_mixed;
  } cases[] = {{{a}, false}, {{a, b}, false}, {{a, c}, true}, {{c, a, b}, true}};
  for (const Case& k : cases) {
    AttributeManager manager;
    ASSERT_TRUE(manager.Show(k.selection));
    for (Int32 id : {talvo::kProjInfoSheet, talvo::kProjCalcBlock}) {
      iCustomGui* gui = manager.FindGadget(id);
      ASSERT_NE(gui, nullptr) << id;
      // The tri-state the manager would build itself, merged over the selection.
      TriState<GeData> expected;
      for (BaseObject* op : k.selection) {
        GeData v;
        op->GetParameter(DescID(id), v);
        expected.Add(v);
      }
      const TriState<GeData> got = gui->GetData();
      EXPECT_EQ(got.GetState(), expected.GetState()) << id << " " << k.selection.size();
      EXPECT_EQ(got.GetValue(), expected.GetValue()) << id;
    }
    EXPECT_EQ(manager.FindGadget(talvo::kProjInfoSheet)->GetData().IsTri(), k.sheet_mixed);
    // The model's name in the datasheet texts (6011) is one value or differs, as the sheet does.
    const auto model = std::find_if(manager.Rows().begin(), manager.Rows().end(),
                                    [](const AttributeRow& r) { return r.id.GetFirstId() == 6011; });
    ASSERT_NE(model, manager.Rows().end());
    EXPECT_EQ(model->value == "<<Multiple Values>>", k.sheet_mixed) << model->value;
  }
}

// A projector's three gadget values survive a copy of its document and a scene save and load
// (the stored fields of each).
TEST_F(AttributeManagerTest, AProjectorsGadgetValuesSurviveACopyAndASaveAndLoad) {
  BaseObject* op = Projector(3, 2);
  EXPECT_TRUE(EditParameterAsUser(op, DescID(talvo::kProjFrameChoice), GeData(Int32(1001))));
  doc_->ExecutePasses(true, true, true);
  const BaseContainer& bc = *op->GetDataInstance();
  const auto* sheet =
      static_cast<const talvo::InfoSheetData*>(bc.GetCustomDataType(talvo::kProjInfoSheet, 1070179));
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->model, 3);
  EXPECT_EQ(sheet->frame, 1);
  const auto* block = static_cast<const CalcBlockData*>(bc.GetCustomDataType(talvo::kProjCalcBlock, 1069936));
  ASSERT_NE(block, nullptr);

  BaseDocument* copy = doc_->GetClone();
  ASSERT_NE(copy, nullptr);
  const BaseContainer& copied = *copy->GetFirstObject()->GetDataInstance();
  for (Int32 id : {talvo::kProjInfoSheet, talvo::kProjCalcBlock, talvo::kProjTrScale}) {
    ASSERT_TRUE(copied.GetData(id) && bc.GetData(id)) << id;
    EXPECT_EQ(*copied.GetData(id), *bc.GetData(id)) << id;
  }
  BaseDocument::Free(copy);

  std::string text, error;
  ASSERT_TRUE(SaveDocumentToText(doc_, &text, &error)) << error;
  BaseDocument* loaded = LoadDocumentFromText(text, &error);
  ASSERT_NE(loaded, nullptr) << error;
  const BaseContainer& back = *loaded->GetFirstObject()->GetDataInstance();
  const auto* sheet2 = static_cast<const talvo::InfoSheetData*>(back.GetCustomDataType(talvo::kProjInfoSheet, 1070179));
  const auto* block2 = static_cast<const CalcBlockData*>(back.GetCustomDataType(talvo::kProjCalcBlock, 1069936));
  ASSERT_TRUE(sheet2 && block2);
  EXPECT_EQ(std::tie(sheet2->model, sheet2->lens, sheet2->frame), std::tie(sheet->model, sheet->lens, sheet->frame));
  EXPECT_EQ(std::tie(block2->mode, block2->width, block2->distance_needed, block2->pixel_size, block2->illuminance),
            std::tie(block->mode, block->width, block->distance_needed, block->pixel_size, block->illuminance));
  const auto* scale = static_cast<const talvo::TrScaleData*>(back.GetCustomDataType(talvo::kProjTrScale, 1070177));
  ASSERT_NE(scale, nullptr);
  EXPECT_EQ(scale->ratio,
            static_cast<const talvo::TrScaleData*>(bc.GetCustomDataType(talvo::kProjTrScale, 1070177))->ratio);
  BaseDocument::Free(loaded);
}

// A gadget's action message carries the edited value: the manager writes it to every selected
// object, each as an undoable parameter edit, and hands the gadgets the new values.
TEST_F(AttributeManagerTest, AReportedValueIsWrittenToEverySelectedObject) {
  BaseObject* a = Projector(3, 2);
  BaseObject* b = Projector(3, 2);
  AttributeManager manager;
  ASSERT_TRUE(manager.Show({a, b}));
  iCustomGui* gui = manager.FindGadget(talvo::kProjCalcBlock);
  ASSERT_NE(gui, nullptr);
  CalcBlockData edit = *static_cast<const CalcBlockData*>(
      gui->GetData().GetValue().GetCustomDataType(am_gadgets::kCalcBlockGadget.dataTypeId));
  edit.mode = 4;  // illuminance
  edit.illuminance_requested = 777;  // the request, as the block sends it
  BaseContainer msg(kMessageAction);
  msg.SetInt32(kActionId, 1000);
  msg.SetData(kActionValue, GeData(edit));
  msg.SetBool(kActionDragging, false);
  EXPECT_TRUE(gui->SendParentMessage(msg));
  EXPECT_EQ(manager.ValuesWritten(), 2);
  for (BaseObject* op : {a, b}) {
    EXPECT_EQ(op->GetDataInstance()->GetInt32(talvo::kProjOpticsMode), 4);
    EXPECT_EQ(op->GetDataInstance()->GetFloat(talvo::kProjIlluminance), 777);
  }
  EXPECT_TRUE(doc_->DoUndo());  // one edit a step: the last one, on b
  EXPECT_EQ(b->GetDataInstance()->GetInt32(talvo::kProjOpticsMode), 2);
  EXPECT_EQ(a->GetDataInstance()->GetInt32(talvo::kProjOpticsMode), 4);
  BaseContainer other(FourCC("xxxx"));
  EXPECT_FALSE(gui->SendParentMessage(other));  // not the manager's
  BaseContainer no_value(kMessageAction);
  EXPECT_FALSE(gui->SendParentMessage(no_value));
}

// The page picture: the Info Sheet drawn where the manager placed it, its header band in the
// gadget's own colour.
TEST_F(AttributeManagerTest, ThePagePictureShowsEachInterfaceInPlace) {
  BaseObject* a = Projector(3, 2);
  AttributeManager manager(480);
  manager.SetTabs({"Optics", "Spec"});
  ASSERT_TRUE(manager.Show({a}));
  const auto& rows = manager.Rows();
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.front().label, "Optics");
  EXPECT_TRUE(std::none_of(rows.begin(), rows.end(), [](const AttributeRow& r) { return r.label == "Display"; }));
  BaseBitmap* page = manager.Draw();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->GetBw(), 480);
  GadgetRect sheet, block;
  ASSERT_TRUE(manager.GetGadgetPlace(talvo::kProjInfoSheet, &sheet));
  ASSERT_TRUE(manager.GetGadgetPlace(talvo::kProjCalcBlock, &block));
  EXPECT_LT(block.y, sheet.y);  // Optics comes before Spec
  EXPECT_EQ(block.h, 192);
  EXPECT_EQ(sheet.h, manager.FindGadget(talvo::kProjInfoSheet)->CustomGuiHeight());
  EXPECT_LE(sheet.y + sheet.h, page->GetBh());
  am_gadgets::GadgetPalette p;
  am_gadgets::VtDrawnArea::ReadPalette(&p);
  const auto pixel = [page](Int32 x, Int32 y) {
    Int32 r = 0, g = 0, b = 0;
    page->GetPixel(x, y, &r, &g, &b);
    return Vector(r, g, b);
  };
  const auto near = [](const Vector& got, const Vector& colour) {
    return std::abs(got.x - colour.x * 255) <= 1 && std::abs(got.y - colour.y * 255) <= 1 &&
           std::abs(got.z - colour.z * 255) <= 1;
  };
  EXPECT_TRUE(near(pixel(sheet.x + sheet.w - 3, sheet.y + 2), p.tint9));  // the header band
  EXPECT_TRUE(near(pixel(sheet.x + sheet.w - 3, sheet.y + 43), am_gadgets::GadgetAccent(p)));  // its rule
  EXPECT_TRUE(near(pixel(sheet.x + sheet.w - 3, sheet.y + 50), p.tint5));  // the first caption band
  BaseBitmap::Free(page);
}

}  // namespace
