// The projector configuration window in the host, on the sample database: what it reads from
// the projectors, what Apply writes to them, the tab toggles and the checks of the values.
#include "config/projector_config_dialog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "cinema/description.h"
#include "cinema/dialogs.h"
#include "cinema/plugins.h"
#include "cinema/resource.h"
#include "cinema_testing.h"
#include "database/shared_database.h"
#include "optics/shift/lens_shift_limits.h"
#include "projector/projector_params.h"
#include "projector_state_fixture.h"
#include "projectordatabase/catalog_queries.h"

#if defined(TALVO_SAMPLE_DATABASE)

namespace talvo {
namespace {

using namespace cinema;

// Gives each test the plugin resources, the registered command and an active document, since the
// window takes its projectors from the active document's selection. Most tests make their own
// window on the stack and drive it through Command, setting a gadget first and then sending its
// id.
class QuickConfigTest : public ProjectorStateTest {
 protected:
  void SetUp() override {
    ProjectorStateTest::SetUp();
    ASSERT_TRUE(GeResource().Init(Filename(TALVO_PLUGIN_DIR)));
    // This also installs the opener behind the projector's Configure button. It runs again for
    // each test, and the Installed check in the registration keeps the opener from being installed
    // twice.
    ASSERT_TRUE(RegisterProjectorConfigCommand());
    InsertBaseDocument(doc_);
    SetActiveDocument(doc_);
  }
  // Projectors in the order they are made: the first selected one is the window's target.
  BaseObject* Append(BaseObject* op) {
    // The object is taken out before the search for the last one; otherwise it could be found as
    // the last object itself and be inserted after itself. In an empty document last stays null
    // and the object becomes the first.
    op->Remove();
    BaseObject* last = doc_->GetFirstObject();
    while (last && last->GetNext()) last = last->GetNext();
    doc_->InsertObject(op, nullptr, last);
    return op;
  }
  // The ratio is written straight into the container, past the window, so a test knows exactly
  // what the projector held before Apply.
  BaseObject* Database(const char* name, int model, int lens, double ratio) {
    BaseObject* op = NewProjector(model, lens);
    op->SetName(String(name));
    op->GetDataInstance()->SetFloat(kProjThrowRatio, ratio);
    return Append(op);
  }
  BaseObject* Custom(const char* name) {
    BaseObject* op = BaseObject::Alloc(kProjectorGeneratorId);
    op->SetName(String(name));
    // Source 1 marks a custom projector; the database projectors of these tests end with source 0
    // after Apply.
    op->GetDataInstance()->SetInt32(kProjSource, 1);
    doc_->InsertObject(op, nullptr, nullptr);
    return Append(op);
  }
  // The texts of the message dialogs shown since `from` of them.
  static std::vector<std::string> MessagesSince(std::size_t from) {
    const std::vector<std::string> all = cinema::testing::MessageDialogTexts();
    // The message list keeps growing, so callers note its size beforehand. The clamp makes a start
    // beyond the end give an empty result instead of an invalid range: with 2 texts and from 5,
    // both iterators stand at the end.
    return {all.begin() + std::ptrdiff_t(std::min(from, all.size())), all.end()};
  }
  void Select(const std::vector<BaseObject*>& ops) {
    // The null call empties the selection; the additive calls after it would otherwise extend the
    // old one.
    doc_->SetActiveObject(nullptr);
    for (BaseObject* op : ops) doc_->SetActiveObject(op, kSelectionAdd);
  }
  static void Open(ProjectorQuickConfigDialog& dlg) {
    // The target comes before the layout, in the same order as the command's RestoreLayout, so the
    // window opens with the panes of that projector.
    dlg.ResolveTarget();
    ASSERT_TRUE(dlg.Open(kDialogAsync, kConfigCommandId, kDialogDefaultPosition, kDialogDefaultPosition, 380, 360));
  }
  // The message is empty, so the handler has to take the new value from the gadget. A test that
  // changes a menu or field sets it before pressing.
  static void Press(ProjectorQuickConfigDialog& dlg, Int32 id) { dlg.Command(id, BaseContainer()); }
  // Action 1 carries the index of a series row and action 2 the id of a model, as the calls below
  // use them. With twice set, the click on a model also applies it.
  static void ClickList(ProjectorQuickConfigDialog& dlg, Int32 gadget, Int32 action, Int32 value, bool twice = false) {
    dlg.Command(gadget, AreaClickMessage(gadget, action, value, 0, 0, twice, false));
  }
  static std::string ApplyCaption(ProjectorQuickConfigDialog& dlg) {
    String text;
    // The base class is named because the dialog's own GetString, which takes a default, hides
    // this overload.
    dlg.GeDialog::GetString(kQcApply, text);
    return text.GetUtf8();
  }
};

// ---- Apply ----

TEST_F(QuickConfigTest, ApplyWritesTheChoicesToEverySelectedProjectorInOneUndoStepAndTellsEachItsPast) {
  // A and C change model (their lens stays, their ratio goes to the new window's low end); B
  // already has the model and keeps its ratio. A had a custom frame through the former flag.
  BaseObject* a = Database("A", 1, 3, 1.4);
  BaseObject* b = Database("B", 2, 3, 1.45);
  BaseObject* c = Database("C", 3, 3, 1.3);
  a->GetDataInstance()->SetBool(kProjLegacyFrame, true);
  Select({a, b, c});
  // These are copies, not references, so they still hold the old values after Apply and can be
  // compared with the containers after the undo.
  const BaseContainer before_a = *a->GetDataInstance(), before_b = *b->GetDataInstance(),
                      before_c = *c->GetDataInstance();
  const Int32 undo = doc_->GetUndoCount();
  ProjectorQuickConfigDialog dlg;
  Open(dlg);
  ASSERT_EQ(dlg.target, a);
  // The caption counts differences from the target A alone: its model goes from 1 to 2. That B has
  // model 2 already does not lower the count.
  ClickList(dlg, kQcModelList, 2, 2);
  dlg.SetInt32(kQcFrame, 1001);
  Press(dlg, kQcFrame);
  dlg.SetInt32(kQcAccessory, 0);
  EXPECT_EQ(ApplyCaption(dlg), "Apply (2)");  // the model and the frame
  Press(dlg, kQcApply);

  EXPECT_FALSE(dlg.IsOpen());
  // The expected ratio is asked of the database instead of being written as a number.
  // RelationFound makes sure that model 2 and lens 3 really belong together before the ratio is
  // used.
  const auto pick = common_drave::ResolveLensThrowRatio(*GetSharedProjectorDatabase(), 2, 3, 0);
  ASSERT_TRUE(pick.RelationFound);
  for (BaseObject* op : {a, b, c}) {
    SCOPED_TRACE(op->GetName().GetUtf8());
    const BaseContainer& bc = *op->GetDataInstance();
    EXPECT_EQ(bc.GetInt32(kProjSource), 0);
    EXPECT_EQ(bc.GetInt32(kProjModel), 2);
    EXPECT_EQ(bc.GetInt32(kProjLens), 3);
    EXPECT_EQ(bc.GetInt32(kProjFrameChoice), 1001);  // the projector keeps the chosen frame
    EXPECT_FALSE(bc.GetBool(kProjLegacyFrame));
    EXPECT_DOUBLE_EQ(bc.GetFloat(kProjThrowRatio), op == b ? 1.45 : pick.ThrowRatio);
  }
  // Three projectors were written but the count may rise by one only, and a single undo has to
  // bring back all three containers, including the former frame flag of A.
  ASSERT_EQ(doc_->GetUndoCount(), undo + 1);
  ASSERT_TRUE(doc_->DoUndo());
  EXPECT_EQ(*a->GetDataInstance(), before_a);
  EXPECT_EQ(*b->GetDataInstance(), before_b);
  EXPECT_EQ(*c->GetDataInstance(), before_c);
}

TEST_F(QuickConfigTest, ApplyIsEnabledForChangesOrForCopyingToOthers) {
  ProjectorQuickConfigDialog dlg;
  Open(dlg);
  EXPECT_FALSE(dlg.IsEnabled(kQcApply));  // no projector
  BaseObject* a = Custom("A");
  BaseObject* b = Custom("B");
  Select({a});
  // The selection changed without a change event, so the window is told to look for its target by
  // hand.
  dlg.ResolveTarget();
  EXPECT_EQ(dlg.target, a);
  EXPECT_EQ(ApplyCaption(dlg), "Apply");
  EXPECT_FALSE(dlg.IsEnabled(kQcApply));
  const Float width = dlg.GetReal(1112, 0);
  // Typing counts at once; typing the old value back takes it away again.
  dlg.SetFloat(1112, width + 5);
  Press(dlg, 1112);
  EXPECT_EQ(ApplyCaption(dlg), "Apply (1)");
  dlg.SetFloat(1112, width);
  Press(dlg, 1112);
  EXPECT_EQ(ApplyCaption(dlg), "Apply");
  // With a second projector selected Apply is of use without any edit, because it copies the
  // values of the target A to B.
  Select({a, b});
  dlg.ResolveTarget();
  EXPECT_TRUE(dlg.IsEnabled(kQcApply));
  // B is changed behind the window's back. Nothing is pending, yet Apply has to write the width of
  // A over the 12, so it must write all values and not just the changed ones.
  b->GetDataInstance()->SetFloat(kProjBodyWidth, 12);
  Press(dlg, kQcApply);
  EXPECT_DOUBLE_EQ(b->GetDataInstance()->GetFloat(kProjBodyWidth), width);
}

// Zero has two meanings. For brand and model it means that nothing is chosen, and the projector
// keeps what it has; for frame and accessory it is a real choice, none, and is written.
TEST_F(QuickConfigTest, ADatabaseChoiceOfZeroKeepsBrandAndModelButClearsFrameAndAccessory) {
  BaseObject* a = Database("A", 2, 3, 1.3);
  a->GetDataInstance()->SetInt32(kProjFrameChoice, 1001);
  a->GetDataInstance()->SetInt32(kProjBrandFilter, 1);
  Select({a});
  ProjectorQuickConfigDialog dlg;
  Open(dlg);
  // The model has a list and no value gadget, so its choice is set in the map directly.
  dlg.ints[kQcModel] = 0;
  dlg.SetInt32(kQcBrand, 0);
  dlg.SetInt32(kQcFrame, 0);
  Press(dlg, kQcApply);
  const BaseContainer& bc = *a->GetDataInstance();
  EXPECT_EQ(bc.GetInt32(kProjModel), 2);
  EXPECT_EQ(bc.GetInt32(kProjBrandFilter), 1);
  EXPECT_EQ(bc.GetInt32(kProjFrameChoice), 0);
  EXPECT_EQ(bc.GetInt32(kProjAccessoryChoice), 0);
}

TEST_F(QuickConfigTest, ChoosingABrandPicksItsBrightestModelAndShowsItsSeries) {
  BaseObject* a = Database("A", 5, 0, 1.3);
  Select({a});
  ProjectorQuickConfigDialog dlg;
  Open(dlg);
  dlg.SetInt32(kQcBrand, 1);
  Press(dlg, kQcBrand);
  EXPECT_EQ(dlg.ints[kQcModel], 4);  // Nova Pro 20, the brand's brightest
  // The group must be above 0 for two reasons: the index is cast to an unsigned type below, where
  // -1 would become a huge number, and the later click on row 0 has to change something.
  ASSERT_GT(dlg.catalogue.selected_group, 0);
  EXPECT_EQ(dlg.catalogue.groups[std::size_t(dlg.catalogue.selected_group)].label, "Nova Pro");
  // The frame menu follows the model: the brand's two frames after the fixed entries.
  std::vector<Int32> frames;
  for (const auto& [id, text] : dlg.GetChildren(kQcFrame)) frames.push_back(id);
  EXPECT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames[0], 0);
  EXPECT_EQ(frames[1], 1);
  // A click on a series row shows it; a double click on a model applies it and closes.
  ClickList(dlg, kQcSeriesList, 1, 0);
  EXPECT_EQ(dlg.catalogue.selected_group, 0);
  // The double click needs no Apply: model 3 is already on the projector when the window has
  // closed, although model 4 was the pending choice.
  ClickList(dlg, kQcModelList, 2, 3, true);
  EXPECT_FALSE(dlg.IsOpen());
  EXPECT_EQ(a->GetDataInstance()->GetInt32(kProjModel), 3);
}

TEST_F(QuickConfigTest, AFrameTheNewModelDoesNotOfferIsDropped) {
  BaseObject* a = Database("A", 1, 3, 1.3);
  a->GetDataInstance()->SetInt32(kProjFrameChoice, 1001);  // an Aurora frame
  Select({a});
  ProjectorQuickConfigDialog dlg;
  Open(dlg);
  EXPECT_EQ(dlg.GetInt(kQcFrame, -1), 1001);
  ClickList(dlg, kQcModelList, 2, 9);  // a Cirrus model
  // The pending choice and the entry shown in the menu are stored apart, so both are checked. A
  // menu left on 1001 would show a frame that the Cirrus model does not offer.
  EXPECT_EQ(dlg.ints[kQcFrame], 0);
  EXPECT_EQ(dlg.GetInt(kQcFrame, -1), 0);
}

TEST_F(QuickConfigTest, SwitchingToCustomKeepsTypedValuesAndTurnsTheLensWindowOff) {
  BaseObject* a = Database("A", 1, 3, 1.3);
  BaseObject* b = Custom("B");
  // Both projectors start with the lens window on, so a difference after Apply can only come from
  // what each was before: A changes from database to custom, B does not.
  a->GetDataInstance()->SetBool(kProjDrawLensWindow, true);
  b->GetDataInstance()->SetBool(kProjDrawLensWindow, true);
  Select({a, b});
  ProjectorQuickConfigDialog dlg;
  Open(dlg);
  ASSERT_FALSE(dlg.customMode);
  dlg.SetInt32(kQcType, 1);
  Press(dlg, kQcType);
  ASSERT_TRUE(dlg.customMode);
  // No command is sent for the width. The switch of type itself has to save it before the custom
  // pane goes, or the 44 would be lost on the way to Database and back.
  dlg.SetFloat(1112, 44);
  dlg.SetInt32(kQcType, 0);
  Press(dlg, kQcType);
  dlg.SetInt32(kQcType, 1);
  Press(dlg, kQcType);
  EXPECT_DOUBLE_EQ(dlg.GetReal(1112, 0), 44);
  Press(dlg, kQcApply);
  EXPECT_EQ(a->GetDataInstance()->GetInt32(kProjSource), 1);
  EXPECT_FALSE(a->GetDataInstance()->GetBool(kProjDrawLensWindow));  // it was a database projector
  EXPECT_TRUE(b->GetDataInstance()->GetBool(kProjDrawLensWindow));   // custom already
  EXPECT_DOUBLE_EQ(b->GetDataInstance()->GetFloat(kProjBodyWidth), 44);
}

// The window driven as a designer drives it, every step through its input: the Brand menu
// answered with the first brand, the Frame menu with that brand's first frame, the Type menu
// with Custom; then the body width typed into its field (scrolled into sight by the wheel),
// stepped by its arrow, and Apply pressed.
TEST_F(QuickConfigTest, TypeBrandFrameAndFieldsAreUsedThroughTheWindowsInput) {
  BaseObject* a = Database("A", 5, 0, 1.3);
  Select({a});
  ProjectorQuickConfigDialog dlg;
  Open(dlg);
  dlg.Update();
  // One clock runs through all the timelines of this test, and each event moves it on by 10, so
  // later input never carries an earlier time than a timeline already played.
  UInt32 t = 0;
  // Turns a gadget and an offset into a point of the input. A negative offset counts from the
  // right or bottom edge: with a field 80 wide, dx -4 gives its x plus 76.
  auto at = [&](Int32 id, Float dx, Float dy) -> std::pair<Float, Float> {
    GadgetRect r;
    EXPECT_TRUE(dlg.GetGadgetRect(id, &r)) << id;
    return {dlg.GetX() + r.x + (dx >= 0 ? dx : r.w + dx), dlg.GetY() + r.y + (dy >= 0 ? dy : r.h + dy)};
  };
  // A menu answered by the label of the entry chosen.
  auto menu = [&](std::string label) {
    InputEvent e{t += 10, InputEventType::Answer};
    e.answer = InputAnswer::Menu;
    e.text = std::move(label);
    return e;
  };
  // Menus are answered by text while the tests know ids, so the text is looked up among the
  // entries the menu holds now. An id that is missing fails the test here and not later as an
  // unexplained wrong choice.
  auto label = [&](Int32 combo, Int32 sub) {
    for (const auto& [id, text] : dlg.GetChildren(combo))
      if (id == sub) return text.GetUtf8();
    ADD_FAILURE() << "no entry " << sub << " in " << combo;
    return std::string();
  };
  auto press = [&](std::pair<Float, Float> p) {
    // A braced list is evaluated from left to right, so the release gets a time 10 later than the
    // press.
    return std::vector<InputEvent>{{t += 10, InputEventType::MouseDown, p.first, p.second},
                                   {t += 10, InputEventType::MouseUp, p.first, p.second}};
  };
  auto play = [&](std::vector<InputEvent> events) { PlayDialogInput(&dlg, InputTimeline{std::move(events)}); };
  // Joins two event lists. For a menu the answer stands first in the list, ahead of the click that
  // opens the menu.
  auto then = [](std::vector<InputEvent> a, const std::vector<InputEvent>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };

  play(then({menu(label(kQcBrand, 1))}, press(at(kQcBrand, 10, 5))));
  EXPECT_EQ(dlg.ints[kQcModel], 4);  // Nova Pro 20, the brand's brightest
  std::vector<Int32> frames;
  for (const auto& [id, text] : dlg.GetChildren(kQcFrame)) frames.push_back(id);
  ASSERT_EQ(frames.size(), 4u);
  play(then({menu(label(kQcFrame, frames[2]))}, press(at(kQcFrame, 10, 5))));
  EXPECT_EQ(dlg.ints[kQcFrame], frames[2]);
  // Entry 0 is a valid answer and has to replace the frame chosen before; code that takes id 0 for
  // no answer would leave the old frame in place.
  play(then({menu(label(kQcFrame, 0))}, press(at(kQcFrame, 10, 5))));  // the entry of id 0
  EXPECT_EQ(dlg.ints[kQcFrame], 0);
  play(then({menu(label(kQcFrame, frames[2]))}, press(at(kQcFrame, 10, 5))));

  play(then({menu("Custom")}, press(at(kQcType, 10, 5))));
  ASSERT_TRUE(dlg.customMode);
  // The body width's field, scrolled into sight by the wheel over the custom pane.
  GadgetRect scroll, field;
  ASSERT_TRUE(dlg.GetGadgetRect(kQcCustomScroll, &scroll));
  // The field's place is read again on each pass because the wheel moves it. With a group from 100
  // to 300 and a field from 350 to 365, the wheel turns by -1 until the field lies inside. The
  // limit of 30 ends the loop if the wheel moves nothing, and the assertion after it reports that.
  for (int i = 0; i < 30; ++i) {
    ASSERT_TRUE(dlg.GetGadgetRect(1112, &field));
    if (field.y >= scroll.y && field.y + field.h <= scroll.y + scroll.h) break;
    InputEvent wheel{t += 10, InputEventType::Wheel, Float(dlg.GetX() + scroll.x + 5),
                     Float(dlg.GetY() + scroll.y + scroll.h / 2)};
    wheel.wheel = field.y < scroll.y ? 1 : -1;
    play({wheel});
  }
  ASSERT_TRUE(field.y >= scroll.y && field.y + field.h <= scroll.y + scroll.h) << "the wheel brought it into sight";
  // The click puts the input into the field before the keys come. The result is exactly 44 only if
  // the typed digits replace the old width instead of joining it.
  std::vector<InputEvent> typing = press(at(1112, 8, field.h / 2.0));
  for (const char* key : {"4", "4"}) typing.push_back({t += 10, InputEventType::KeyDown, 0, 0, kInputChannelLeft, 0, key[0], key});
  typing.push_back({t += 10, InputEventType::KeyDown, 0, 0, kInputChannelLeft, 0, kKeyEnter});
  play(typing);
  EXPECT_DOUBLE_EQ(dlg.GetReal(1112, 0), 44);
  // The point lies 4 from the right edge and 3 below the top of the field.
  play(press(at(1112, -4, 3)));  // the upper arrow: a step of 1
  EXPECT_DOUBLE_EQ(dlg.GetReal(1112, 0), 45);
  // Searching backwards from position 0 tests only whether the caption starts with Apply; the
  // number of changes is not fixed here.
  EXPECT_EQ(ApplyCaption(dlg).rfind("Apply", 0), 0u);
  play(press(at(kQcApply, 10, 5)));
  EXPECT_FALSE(dlg.IsOpen());
  EXPECT_EQ(a->GetDataInstance()->GetInt32(kProjSource), 1);
  EXPECT_DOUBLE_EQ(a->GetDataInstance()->GetFloat(kProjBodyWidth), 45);
}

// ---- custom fields ----

struct FieldCase {
  Int32 gadget;
  Int32 param;
  double typed;     // into the gadget
  // Differs from typed only in the maximum shifts: 50 is above 10, so it is a percent and becomes
  // 0.5, and 120 becomes 1.2, while 0.8 stays a fraction. A negative maximum, -1, becomes 0.
  double written;   // to the parameter
  double stored;    // on the projector before opening
  // A stored 0 shows the default of its row, such as 1920 for gadget 1121. The maximum shift 1137
  // keeps its 0, and a stored 25 in 1136 shows as 0.25. The 0 given for 1147 is not used, since
  // the test expects -0.2 there.
  double shown;     // in the gadget after opening
};

// Every custom row: the value typed is written; the value stored is read back. 0 reads as the
// row's default, except for the maximum shifts, which are fractions (a percent above 10).
const FieldCase kFieldCases[] = {
    {1112, 5102, 31, 31, 41, 41},          {1113, 5103, 21, 21, 0, 20},
    {1114, 5104, 51, 51, 52, 52},          {1121, 5001, 3840, 3840, 0, 1920},
    {1122, 5002, 2160, 2160, 1200, 1200},  {1123, 5003, 9000, 9000, 7000, 7000},
    {1131, 5201, 2, 2, 1, 1},              {1132, 5202, 17, 17, 0, 16},
    {1133, 5203, 14, 14, 13, 13},          {1143, 5211, 30, 30, 12, 12},
    {1144, 5212, 12, 12, 0, 10},           {1145, 5213, 45, 45, -30, -30},
    {1134, 5204, 2, 2, -3, -3},            {1135, 5205, -1, -1, 0, 0},
    {1146, 5216, 0.1, 0.1, 0.2, 0.2},      {1147, 5217, -0.1, -0.1, -0.2, 0},
    {1136, 5206, 50, 0.5, 25, 0.25},       {1137, 5207, 0.8, 0.8, 0, 0},
    {1138, 5208, 120, 1.2, 0.3, 0.3},      {1139, 5209, -1, 0, 7, 7},
    {1140, 5004, 0.9, 0.9, 1.1, 1.1},      {1141, 5005, 2.1, 2.1, 0, 1.5},
    {1152, 5302, 37, 37, 38, 38},          {1153, 5303, 25, 25, 0, 24},
    {1154, 5304, 7, 7, 8, 8},              {1155, 5305, 2.5, 2.5, 3.5, 3.5},
};

TEST_F(QuickConfigTest, EveryCustomFieldIsWrittenToAndReadFromItsParameter) {
  // A row added to the custom field table without a case above fails here, so no field can go
  // untested unnoticed.
  ASSERT_EQ(std::size(kFieldCases) + 1, CustomFieldTable().size());  // and the frame switch below
  for (const FieldCase& c : kFieldCases) ASSERT_NE(FindCustomField(c.gadget), nullptr) << c.gadget;
  BaseObject* a = Custom("A");
  BaseContainer& bc = *a->GetDataInstance();
  for (const FieldCase& c : kFieldCases) {
    // The container is filled by the kind of the row, because whole numbers and floats have
    // separate setters and the window reads each row by its kind.
    if (FindCustomField(c.gadget)->kind == QuickFieldKind::Int)
      bc.SetInt32(c.param, Int32(c.stored));
    else
      bc.SetFloat(c.param, c.stored);
  }
  bc.SetFloat(5217, -0.2);  // read back below as itself; the table's 0 is checked on 5205
  bc.SetInt32(kProjFrameChoice, 1);
  Select({a});
  ProjectorQuickConfigDialog dlg;
  Open(dlg);
  ASSERT_TRUE(dlg.customMode);
  EXPECT_EQ(dlg.opticsType, 1);  // 90 degrees: no L3 row
  for (const FieldCase& c : kFieldCases) {
    SCOPED_TRACE(c.gadget);
    const double shown = c.gadget == 1147 ? -0.2 : c.shown;
    if (c.gadget == 1144) {
      // The value is still loaded although no gadget shows it: the stored 0 of L3 has become its
      // default 10 in the choices.
      EXPECT_DOUBLE_EQ(dlg.floats[c.gadget], shown);  // no gadget with this optics type
      continue;
    }
    EXPECT_DOUBLE_EQ(dlg.GetReal(c.gadget, -999), shown);
  }
  EXPECT_TRUE(dlg.GetBool(kQcEnableFrame, false));

  // With 180 degrees every row has its gadget.
  dlg.SetInt32(kQcOpticsType, 2);
  Press(dlg, kQcOpticsType);
  for (const FieldCase& c : kFieldCases) {
    // The optics type was set to 2 above, which is the typed value of its row, so the written
    // value is still checked in the last loop.
    if (c.gadget == kQcOpticsType) continue;
    if (FindCustomField(c.gadget)->kind == QuickFieldKind::Int)
      ASSERT_TRUE(dlg.SetInt32(c.gadget, Int32(c.typed))) << c.gadget;
    else
      ASSERT_TRUE(dlg.SetFloat(c.gadget, c.typed)) << c.gadget;
  }
  dlg.SetBool(kQcEnableFrame, false);
  Press(dlg, kQcApply);
  for (const FieldCase& c : kFieldCases) {
    SCOPED_TRACE(c.gadget);
    if (FindCustomField(c.gadget)->kind == QuickFieldKind::Int)
      EXPECT_EQ(bc.GetInt32(c.param), Int32(c.written));
    else
      EXPECT_DOUBLE_EQ(bc.GetFloat(c.param), c.written);
  }
  EXPECT_EQ(bc.GetInt32(kProjFrameChoice), 0);
}

TEST_F(QuickConfigTest, TheFrameSwitchWritesTheFrameChoiceAndClearsTheFormerFlag) {
  BaseObject* a = Custom("A");
  a->GetDataInstance()->SetBool(kProjLegacyFrame, true);
  Select({a});
  ProjectorQuickConfigDialog dlg;
  Open(dlg);
  EXPECT_TRUE(dlg.GetBool(kQcEnableFrame, false));  // the former flag is a custom frame
  // Nothing was edited, so the change from the former flag to frame choice 1 comes from writing
  // alone.
  Press(dlg, kQcApply);
  EXPECT_EQ(a->GetDataInstance()->GetInt32(kProjFrameChoice), 1);
  EXPECT_FALSE(a->GetDataInstance()->GetBool(kProjLegacyFrame));
}

TEST_F(QuickConfigTest, TheOpticsTypeShapesTheOpticsRowsButApplyWritesThemAll) {
  BaseObject* a = Custom("A");
  Select({a});
  ProjectorQuickConfigDialog dlg;
  Open(dlg);
  // A gadget has a rectangle only while its row exists, so the result tells which of the L2, L3
  // and rotation rows the pane holds.
  const auto rows = [&] {
    std::vector<bool> shown;
    for (Int32 id : {1143, 1144, 1145}) {
      GadgetRect r;
      shown.push_back(dlg.GetGadgetRect(id, &r));
    }
    return shown;
  };
  struct Case {
    Int32 type;
    std::vector<bool> rows;
  };
  // The order matters: type 2 comes last and leaves all three rows in place for the values typed
  // below.
  for (const Case& c : {Case{0, {false, false, false}}, Case{1, {true, false, true}}, Case{2, {true, true, true}}}) {
    SCOPED_TRACE(c.type);
    dlg.SetInt32(kQcOpticsType, c.type);
    Press(dlg, kQcOpticsType);
    EXPECT_EQ(rows(), c.rows);
  }
  dlg.SetFloat(1143, 21);
  dlg.SetFloat(1144, 22);
  dlg.SetFloat(1145, 23);
  // Type 0 takes away the three gadgets just filled. Their values have to move into the choices
  // first, and Apply then writes 21, 22 and 23 together with type 0.
  dlg.SetInt32(kQcOpticsType, 0);
  Press(dlg, kQcOpticsType);
  Press(dlg, kQcApply);
  const BaseContainer& bc = *a->GetDataInstance();
  EXPECT_DOUBLE_EQ(bc.GetFloat(kProjLensL2), 21);
  EXPECT_DOUBLE_EQ(bc.GetFloat(kProjLensL3), 22);
  EXPECT_DOUBLE_EQ(bc.GetFloat(kProjLensRotation), 23);
  EXPECT_EQ(bc.GetInt32(kProjLensType), 0);
}

// ---- checks of the values ----

TEST_F(QuickConfigTest, AValueTheProjectorCannotTakeIsNamedAndNothingIsWritten) {
  struct Case {
    Int32 gadget;
    double value;
    const char* message;
  };
  // Each value lies outside the range of its row, and the text must name the label, the group, the
  // limits and the value. Rows without an upper limit say at least instead of between.
  const Case cases[] = {
      {1112, -5, "\"Width (cm)\" (Projector body) must be at least 1; it is -5."},
      {1121, 0, "\"Resolution H (px)\" (Matrix) must be between 1 and 32768; it is 0."},
      {1122, 40000, "\"Resolution V (px)\" (Matrix) must be between 1 and 32768; it is 40000."},
      {1145, 270, "\"Rotation (deg)\" (Optics) must be between -180 and 180; it is 270."},
      {1140, 0, "\"Throw Ratio min\" (Optics) must be at least 0.01; it is 0."},
      {1153, -1, "\"Height (cm)\" (Frame) must be at least 0; it is -1."},
  };
  BaseObject* a = Custom("A");
  BaseObject* b = Custom("B");
  Select({a, b});
  const BaseContainer before_a = *a->GetDataInstance(), before_b = *b->GetDataInstance();
  const Int32 undo = doc_->GetUndoCount();
  ProjectorQuickConfigDialog dlg;
  Open(dlg);
  // The rotation row needs its gadget for the case of 270, and straight optics have none.
  dlg.SetInt32(kQcOpticsType, 1);
  Press(dlg, kQcOpticsType);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gadget);
    const std::size_t shown = cinema::testing::MessageDialogTexts().size();
    // The old value goes back at the end of each pass. The check names the first value that does
    // not fit, so a bad value left over could hide the next case.
    const Float old = dlg.GetReal(c.gadget, 0);
    if (FindCustomField(c.gadget)->kind == QuickFieldKind::Int)
      dlg.SetInt32(c.gadget, Int32(c.value));
    else
      dlg.SetFloat(c.gadget, c.value);
    Press(dlg, kQcApply);
    EXPECT_EQ(MessagesSince(shown),
              std::vector<std::string>{std::string("The projectors were not changed.\n\n") + c.message});
    EXPECT_TRUE(dlg.IsOpen());
    EXPECT_EQ(*a->GetDataInstance(), before_a);
    EXPECT_EQ(*b->GetDataInstance(), before_b);
    // No undo step may be left behind either: the check has to be finished before the first
    // projector is touched, or A could be written and B refused.
    EXPECT_EQ(doc_->GetUndoCount(), undo);
    dlg.SetFloat(c.gadget, old);
    if (FindCustomField(c.gadget)->kind == QuickFieldKind::Int) dlg.SetInt32(c.gadget, Int32(old));
  }
}

TEST_F(QuickConfigTest, ANumberThatIsNotFiniteIsNeverCopiedToOtherProjectors) {
  // The straight optics hide L2, so its value read from A is carried, not typed.
  BaseObject* a = Custom("A");
  BaseObject* b = Custom("B");
  // Not a number makes every comparison such as value < minimum false, so a range check written
  // that way lets it pass. It therefore needs a test and a message of its own, also when no gadget
  // shows the value.
  a->GetDataInstance()->SetFloat(kProjLensL2, std::numeric_limits<double>::quiet_NaN());
  a->GetDataInstance()->SetInt32(kProjLensType, 0);
  Select({a, b});
  const BaseContainer before_b = *b->GetDataInstance();
  ProjectorQuickConfigDialog dlg;
  Open(dlg);
  const std::size_t shown = cinema::testing::MessageDialogTexts().size();
  Press(dlg, kQcApply);
  EXPECT_EQ(MessagesSince(shown),
            std::vector<std::string>{"The projectors were not changed.\n\n\"L2 (cm)\" (Optics) is not a number."});
  EXPECT_EQ(*b->GetDataInstance(), before_b);
}

// ---- tab toggles ----

TEST_F(QuickConfigTest, TabTogglesAreReadSwitchedByTheEyesAndWritten) {
  BaseObject* a = Custom("A");
  BaseContainer& bc = *a->GetDataInstance();
  bc.SetInt32(kProjVisibilityMask, 0);  // none stored: every tab with a bit shows
  // Removing the entries differs from storing false: for an absent entry the default of the tab
  // decides, and the two defaults differ.
  bc.RemoveData(kProjShowCentreX);
  bc.RemoveData(kProjShowL3);
  Select({a});
  ProjectorQuickConfigDialog dlg;
  Open(dlg);
  for (const QuickConfigTab& t : TabTable()) {
    if (t.bit != 0) { EXPECT_TRUE(dlg.TabVisible(t.id)) << t.id; }
  }
  EXPECT_FALSE(dlg.TabVisible(1331));  // absent: hidden
  EXPECT_TRUE(dlg.TabVisible(1329));   // absent: shown
  // A click switches the tab over, so it goes only to the hidden ones; a click on a visible tab
  // would hide it and spoil the all visible state that the next steps need.
  for (Int32 id : {1328, 1330, 1331, 1332})
    if (!dlg.TabVisible(id)) dlg.EyeClicked(id);
  ASSERT_TRUE(dlg.AllTabsVisible());

  // One hidden tab is enough to close the eye of its group and the eye for all, while the Matrix
  // group stays open.
  dlg.EyeClicked(1302);
  EXPECT_FALSE(dlg.EyeState(kTabGroupBody));
  EXPECT_FALSE(dlg.EyeState(kTabShowAll));
  EXPECT_TRUE(dlg.EyeState(kTabGroupMatrix));
  EXPECT_EQ(ApplyCaption(dlg), "Apply (5)");  // the four eyes opened above and this one
  // A group that is partly hidden is shown whole by a click on its eye; 1301 and 1303 must not be
  // hidden by it.
  dlg.EyeClicked(kTabGroupBody);
  for (Int32 id : {1301, 1302, 1303}) EXPECT_TRUE(dlg.TabVisible(id));
  // Show all in custom mode switches the 27 custom tabs and not those of the database pane.
  dlg.tabs[kTabDisplay] = false;
  dlg.EyeClicked(kTabShowAll);
  for (const QuickConfigTab& t : TabTable()) EXPECT_EQ(dlg.TabVisible(t.id), !t.custom && t.id != kTabDisplay) << t.id;
  dlg.tabs[kTabDatabaseA] = true;
  Press(dlg, kQcApply);
  // The mask holds only the two database tabs: Display is off and the custom bits are cleared. The
  // specification tab and the optics tabs below have entries of their own outside the mask.
  EXPECT_EQ(bc.GetInt32(kProjVisibilityMask), 1 | 2);
  for (Int32 id : {kProjShowSpec}) EXPECT_TRUE(bc.GetBool(id));
  for (Int32 id : {kProjShowL2, kProjShowL3, kProjShowRotation, kProjShowCentreX, kProjShowCentreY})
    EXPECT_FALSE(bc.GetBool(id)) << id;
}

TEST_F(QuickConfigTest, ShowAllOfTheDatabasePaneLeavesTheCustomTabs) {
  BaseObject* a = Database("A", 1, 3, 1.3);
  // The mask shows three tabs of the database pane and one custom tab, 1302. The eye for all is
  // open although 1301 is hidden, because it looks at the tabs of the current pane.
  a->GetDataInstance()->SetInt32(kProjVisibilityMask, 1 | 2 | 4 | (1 << 5));
  Select({a});
  ProjectorQuickConfigDialog dlg;
  Open(dlg);
  ASSERT_TRUE(dlg.EyeState(kTabShowAll));
  dlg.EyeClicked(kTabShowAll);
  for (Int32 id : {kTabDatabaseA, kTabDatabaseB, kTabDisplay, kTabSpec}) EXPECT_FALSE(dlg.TabVisible(id)) << id;
  EXPECT_FALSE(dlg.TabVisible(1301));
  EXPECT_TRUE(dlg.TabVisible(1302));
  EXPECT_EQ(ApplyCaption(dlg), "Apply (4)");
}

TEST_F(QuickConfigTest, EveryTabHiddenStaysHiddenAfterApply) {
  BaseObject* a = Custom("A");
  Select({a});
  ProjectorQuickConfigDialog dlg;
  Open(dlg);
  for (const QuickConfigTab& t : TabTable()) dlg.tabs[t.id] = false;
  Press(dlg, kQcApply);
  const BaseContainer& bc = *a->GetDataInstance();
  // With every bit cleared the mask would be 0, which is read as nothing stored and shows all tabs
  // again. The marker keeps the value different from 0, so hidden stays hidden when it is read
  // back.
  EXPECT_EQ(bc.GetInt32(kProjVisibilityMask), kTabMaskHiddenMarker);
  std::map<Int32, bool> read;
  ReadTabsFromContainer(bc, read);
  for (const QuickConfigTab& t : TabTable()) EXPECT_FALSE(read[t.id]) << t.id;
}

TEST_F(QuickConfigTest, AnEyeClickedInTheWindowSwitchesItsTab) {
  BaseObject* a = Custom("A");
  Select({a});
  ProjectorQuickConfigDialog dlg;
  Open(dlg);
  dlg.Update();
  // Eyes get their gadget ids from a running number while the panes are built, so the right one is
  // found by its tab key and then asked for its id.
  const auto it = std::find_if(dlg.eyes.begin(), dlg.eyes.end(), [](const auto& e) { return e->key == 1305; });
  ASSERT_NE(it, dlg.eyes.end());
  GadgetRect r;
  ASSERT_TRUE(dlg.GetGadgetRect((*it)->GetId(), &r));
  const Float x = r.x + r.w / 2, y = r.y + r.h / 2;
  const bool before = dlg.TabVisible(1305);
  PlayDialogInput(&dlg, InputTimeline{{{0, InputEventType::MouseDown, x, y}, {10, InputEventType::MouseUp, x, y}}});
  EXPECT_EQ(dlg.TabVisible(1305), !before);
  EXPECT_EQ((*it)->visible, !before);  // repainted with its new state
}

// ---- closing, target and opening ----

TEST_F(QuickConfigTest, CloseAsksAboutPendingChangesAndPrintsThem) {
  BaseObject* a = Custom("A");
  Select({a});
  ProjectorQuickConfigDialog dlg;
  Open(dlg);
  const Float width = dlg.GetReal(1112, 0);
  // The width is typed without a command, so closing has to read the gadgets before it counts;
  // otherwise the window would close without a question.
  dlg.SetFloat(1112, 45);
  {
    cinema::testing::ConsoleCapture console;
    cinema::testing::ScriptQuestion(false);
    Press(dlg, kQcClose);
    EXPECT_TRUE(dlg.IsOpen());
    ASSERT_EQ(console.Lines().size(), 1u);
    char expected[128];
    // The line gives the old and the new value with six decimals. The old width is formatted from
    // the value read above, so the test does not depend on the default width.
    std::snprintf(expected, sizeof expected, "[VT] pending: flt:1112[%.6f|45.000000]", width);
    EXPECT_EQ(console.Lines()[0].text, expected);
    EXPECT_EQ(console.Lines()[0].line, 0);
  }
  dlg.EyeClicked(1304);
  dlg.SetInt32(1121, 800);
  // The pending changes are now the width, the tab and the resolution, which also tests the plural
  // in the question.
  cinema::testing::ScriptQuestion(true);
  Press(dlg, kQcClose);
  EXPECT_FALSE(dlg.IsOpen());
  EXPECT_EQ(cinema::testing::QuestionTexts(), (std::vector<std::string>{"Close without applying 1 change?",
                                                                "Close without applying 3 changes?"}));
  // The choices survive closing.
  const bool shown = dlg.TabVisible(1304);
  Open(dlg);
  EXPECT_EQ(dlg.TabVisible(1304), shown);
  // Three changes were pending before closing, but after opening again one is counted.
  EXPECT_EQ(ApplyCaption(dlg), "Apply (1)");
}

TEST_F(QuickConfigTest, AnotherSelectionDropsPendingChoicesAndAGoneTargetIsLetGo) {
  BaseObject* a = Custom("A");
  BaseObject* b = Database("B", 2, 3, 1.3);
  Select({a});
  ProjectorQuickConfigDialog dlg;
  Open(dlg);
  dlg.SetFloat(1112, 99);
  Select({b});
  // The change event alone must lead the window to the new selection; ResolveTarget is not called
  // here.
  EventAdd();
  EXPECT_EQ(dlg.target, b);
  EXPECT_FALSE(dlg.customMode);
  EXPECT_EQ(dlg.header.title.GetUtf8(), "B");
  EXPECT_EQ(dlg.header.badge.GetUtf8(), "Database");
  Select({a});
  EventAdd();
  // Returning to A loads its values afresh, so the 99 typed before the switch is gone.
  EXPECT_NE(dlg.GetReal(1112, 0), 99);
  // The target leaves the document without a change event: nothing uses it afterwards.
  a->Remove();
  // The object is freed while the window still has it as its target. The next use has to find out
  // that it is gone before reading from it, and then drop it.
  BaseObject::Free(a);
  doc_->SetActiveObject(nullptr);
  dlg.UpdateHeader();
  EXPECT_FALSE(dlg.header.hasTarget);
  EXPECT_EQ(dlg.target, nullptr);
  EXPECT_EQ(dlg.CountPendingChanges(), 0);
  // Without a target Apply has nothing to write and simply closes the window.
  Press(dlg, kQcApply);
  EXPECT_FALSE(dlg.IsOpen());
}

TEST_F(QuickConfigTest, TheCommandAndTheProjectorsButtonOpenTheOneWindow) {
  BaseObject* a = Custom("A");
  BaseObject* b = Custom("B");
  Select({a});
  CommandData* command = FindCommandPlugin(kConfigCommandId);
  ASSERT_NE(command, nullptr);
  ASSERT_TRUE(command->Execute(doc_));
  // This is the window shared by the whole process, unlike the local ones of the other tests.
  ProjectorQuickConfigDialog& dlg = GetQuickConfigDialog();
  ASSERT_TRUE(dlg.IsOpen());
  EXPECT_EQ(dlg.target, a);
  EXPECT_EQ(dlg.GetTitle().GetUtf8(), "Projector Configuration");
  EXPECT_EQ(OpenDialogs(), std::vector<GeDialog*>{&dlg});
  // A is still selected, yet the window has to go to B: the object whose button was pressed comes
  // before the selection. The press travels through the opener installed at registration.
  ASSERT_TRUE(PressDescriptionButton(b, kProjConfigure));
  EXPECT_EQ(dlg.target, b);
  EXPECT_EQ(OpenDialogs().size(), 1u);
  // The shared window outlives the test and would otherwise stay open for the ones that follow.
  dlg.Close();
}

// The custom pane is taller than its scroll group: the window as drawn shows a scroll bar down
// the group's right edge, its thumb at the top as long as the part in sight, so that the groups
// below the fold are not taken for missing.
TEST_F(QuickConfigTest, TheCustomPaneShowsAScrollBarForWhatLiesBelowTheFold) {
  Select({Custom("A")});
  ProjectorQuickConfigDialog dlg;
  Open(dlg);
  ASSERT_TRUE(dlg.customMode);
  GadgetRect scroll, pane;
  ASSERT_TRUE(dlg.GetGadgetRect(kQcCustomScroll, &scroll));
  ASSERT_TRUE(dlg.GetGadgetRect(kQcCustomGroup, &pane));
  // Without content below the fold there would be no need for a bar, and the checks below would
  // prove nothing.
  ASSERT_GT(pane.y + pane.h, scroll.y + scroll.h) << "content hidden below the group";
  BaseBitmap* picture = DrawDialog(&dlg);
  ASSERT_NE(picture, nullptr);
  const auto grey = [&](Int32 x, Int32 y) {
    Int32 r, g, b;
    picture->GetPixel(x, y, &r, &g, &b);
    return (r + g + b) / 3;
  };
  const Int32 x = scroll.x + scroll.w - 4;
  // The colour of the track is taken near the bottom, which the thumb does not reach while the
  // pane is scrolled to the top. Pixels that differ from it by more than 20 are counted as thumb.
  const Int32 track = grey(x, scroll.y + scroll.h - 2);
  Int32 thumb = 0;
  for (Int32 y = scroll.y; y < scroll.y + scroll.h; ++y)
    if (std::abs(grey(x, y) - track) > 20) ++thumb;
  EXPECT_GT(std::abs(grey(x, scroll.y + 1) - track), 20) << "the thumb at the top stands out from its track";
  // The thumb is to the track as the visible part is to the whole content. With a group 200 high
  // and content of 400 the share is 0.5, so about 0.5 * 198 = 99 pixels are expected, give or take
  // 2.
  const double visible = double(scroll.h) / (pane.y + pane.h - scroll.y);
  EXPECT_NEAR(thumb, visible * (scroll.h - 2), 2.0);
  // Every field of the pane keeps clear of the bar.
  EXPECT_LE(pane.x + pane.w, scroll.x + scroll.w - 8);
  BaseBitmap::Free(picture);
  dlg.Close();
}

// The SPECIFICATIONS card of every model of the database, with its own frame and without: each
// label and value lies whole inside its cell, no text box meets another, and no value is cut.
TEST_F(QuickConfigTest, SpecificationCellsNeverOverlapOrCutTheirTexts) {
  const auto db = GetSharedProjectorDatabase();
  ASSERT_NE(db, nullptr);
  ASSERT_FALSE(db->Projectors().empty());
  for (const auto& model : db->Projectors()) {
    for (Int32 frame : {0, 1001}) {
      SCOPED_TRACE(model.Label + (frame ? " with its frame" : ""));
      BaseObject* op = Database("A", model.IdProjector, 0, 1.5);
      op->GetDataInstance()->SetInt32(kProjFrameChoice, frame);
      Select({op});
      ProjectorQuickConfigDialog dlg;
      Open(dlg);
      dlg.Update();
      SpecCardArea& card = dlg.specCard;
      ASSERT_TRUE(card.hasModel);
      // The card is laid out in three columns of equal width.
      const Int32 column = card.GetWidth() / 3;
      struct Box {
        std::string text;
        Int32 x1, y1, x2, y2;  // x2, y2 exclusive
      };
      std::vector<Box> boxes;
      std::vector<std::string> values;
      // The texts come from the recorded drawing operations and not from pixels, so a value that
      // was shortened shows up as a different string.
      for (const AreaTextOp& t : card.GetDrawList().All<AreaTextOp>()) {
        if (t.y < 20) continue;  // the title band
        // The font has to be set before measuring, since width and height are those of the font
        // currently set.
        card.DrawSetFont(t.font);
        boxes.push_back({t.text, t.x, t.y, t.x + card.DrawGetTextWidth(String(t.text)), t.y + card.DrawGetFontHeight()});
        // Values are drawn in bold and labels are not, which is how the two are told apart here.
        if (t.font == kFontBold) values.push_back(t.text);
      }
      std::vector<std::string> expected;
      // Rows without a value are left out, because the comparison expects no bold text for them.
      for (const SpecSheetRow& row : card.rows)
        if (!row.value.IsEmpty()) expected.push_back(row.value.GetUtf8());
      EXPECT_EQ(values, expected) << "every value whole";
      for (const Box& b : boxes) {
        // Integer division finds the cell of a text. With columns of 120, a text at x 130 and y 62
        // gives x0 = 120 and y0 = 42 / 34 * 34 = 34; it must then end by x 236 and lie between y
        // 55 and y 88.
        const Int32 x0 = b.x1 / column * column, y0 = (b.y1 - 20) / 34 * 34;
        EXPECT_LE(b.x2, x0 + column - 4) << b.text << " ends inside its cell";
        EXPECT_GE(b.y1, y0 + 21) << b.text;
        EXPECT_LE(b.y2, y0 + 54) << b.text << " above the next cell's line";
      }
      for (std::size_t i = 0; i < boxes.size(); ++i)
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
          const Box &a = boxes[i], &b = boxes[j];
          // The right and lower edges are exclusive, so boxes that merely touch do not meet: if
          // one ends at x 50 and the next starts there, 50 < 50 is false.
          EXPECT_FALSE(a.x1 < b.x2 && b.x1 < a.x2 && a.y1 < b.y2 && b.y1 < a.y2) << a.text << " meets " << b.text;
        }
      // The window is closed before its projector is freed, and the projector leaves the document
      // so that the next pass starts without it.
      dlg.Close();
      op->Remove();
      BaseObject::Free(op);
    }
  }
}

TEST_F(QuickConfigTest, WithoutADatabaseTheMenusHoldOnlyTheirFixedEntries) {
  // The locations are emptied before the window opens, so the menus and the catalogue are filled
  // without a database. The projector still has model 2 stored, which must not produce a
  // specification card.
  common_drave::GetProjectorDatabaseRegistry().SetLocations({});
  BaseObject* a = Database("A", 2, 3, 1.3);
  Select({a});
  ProjectorQuickConfigDialog dlg;
  Open(dlg);
  EXPECT_TRUE(dlg.GetChildren(kQcBrand).empty());
  EXPECT_EQ(dlg.GetChildren(kQcFrame).size(), 2u);
  EXPECT_EQ(dlg.GetChildren(kQcAccessory).size(), 1u);
  EXPECT_TRUE(dlg.IsHidden(kQcAccessory));
  EXPECT_TRUE(dlg.catalogue.items.empty());
  EXPECT_FALSE(dlg.specCard.hasModel);
}

}  // namespace
}  // namespace talvo

#endif
