#include "config/projector_config_areas.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "cinema/bitmap.h"
#include "cinema/dialog.h"
#include "cinema_testing.h"
#include "config_areas_picture.h"
#include "lenses/brand_catalogue.h"
#include "projectordatabase/projector_database.h"
#include "ui/drawn_text.h"

namespace cinema {
namespace {

using demo_pictures::AreasDialog;
using demo_pictures::kCardId;
using demo_pictures::kEyeIds;
using demo_pictures::kHeaderId;
const Vector kBg(20 / 255.0, 24 / 255.0, 38 / 255.0), kFg(233 / 255.0, 233 / 255.0, 237 / 255.0);
const Vector kAccent(0.498, 0.525, 0.784);

Vector Mix(Float m) { return kFg * m + kBg * (1 - m); }

void ExpectNear(const Vector& a, const Vector& b, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, 1e-9) << what;
  EXPECT_NEAR(a.y, b.y, 1e-9) << what;
  EXPECT_NEAR(a.z, b.z, 1e-9) << what;
}

const AreaTextOp* FindText(const AreaDrawList& list, const std::string& text) {
  for (const AreaDrawOp& op : list.ops)
    if (const auto* t = std::get_if<AreaTextOp>(&op); t && t->text == text) return t;
  return nullptr;
}

common_drave::BrandCatalogueItem Item(int32_t ref, std::string name, std::string series, double lumens) {
  return {ref, std::move(name), std::move(series), lumens};
}

class ConfigAreasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ResetHost();
    demo_pictures::PrepareAreas(dlg);
    catalogue = common_drave::BuildBrandCatalogue({Item(11, "Aurora 5", "Aurora", 5000), Item(12, "Aurora 7", "Aurora", 7000),
                                                    Item(21, "Borealis 6", "Borealis", 6000), Item(31, "Solo", "", 8000)});
  }
  void TearDown() override {
    dlg.Close();
    testing::ResetHost();
  }
  void Open() { ASSERT_TRUE(demo_pictures::OpenAreas(dlg)); }
  // Plays events at the gadget's coordinates.
  void Play(Int32 gadget, std::vector<InputEvent> events) {
    GadgetRect rect;
    ASSERT_TRUE(dlg.GetGadgetRect(gadget, &rect));
    for (InputEvent& e : events) e.x += rect.x, e.y += rect.y;
    PlayDialogInput(&dlg, InputTimeline{events});
  }
  void Paint(GeUserArea& area) {
    area.Redraw();
    dlg.Update();
  }

  AreasDialog dlg;
  common_drave::BrandCatalogue catalogue;
};

using T = InputEventType;

TEST_F(ConfigAreasTest, HeaderShowsBadgesFromTheRightAndTheTitleInTheSpaceLeft) {
  Open();
  const String title("Projector with a long name in the rig above the stage, left of the truss, hung from the "
                     "second bar behind the proscenium, facing the cyclorama");
  struct Case {
    const char* what;
    bool target;
    const char* badge;
    Int32 count;
    std::vector<std::string> badges;  // from the right
  };
  const std::vector<Case> cases = {
      {"two selected", true, "Database", 2, {"Database", "2 selected"}},
      {"one selected", true, "Custom", 1, {"Custom"}},
      {"no badge", true, "", 3, {"3 selected"}},
  };
  ConfigHeaderArea& h = dlg.header;
  for (const Case& c : cases) {
    h.SetTexts(title, String(c.badge), c.count, c.target);
    EXPECT_TRUE(h.IsRedrawPending()) << c.what;
    dlg.Update();
    const AreaDrawList& list = h.GetDrawList();
    const auto texts = list.All<AreaTextOp>();
    ASSERT_EQ(texts.size(), c.badges.size() + 1) << c.what;
    h.DrawSetFont(kFontStandard);
    Int32 right = h.GetWidth() - 10;
    for (std::size_t i = 0; i < c.badges.size(); ++i) {
      const Int32 tw = MeasureTextWidth(&h, c.badges[i]);
      EXPECT_EQ(texts[i].text, c.badges[i]) << c.what;
      EXPECT_EQ(texts[i].x, right - tw - 7) << c.what;
      right = right - tw - 14 - 6;
    }
    const AreaTextOp& shown = texts.back();
    EXPECT_EQ(shown.font, kFontBold);
    EXPECT_EQ(shown.x, 34);
    ExpectNear(shown.colour, kFg, c.what);
    ASSERT_GT(shown.text.size(), 3u);
    EXPECT_EQ(shown.text.substr(shown.text.size() - 3), "...") << c.what;
    h.DrawSetFont(kFontBold);
    EXPECT_LE(MeasureTextWidth(&h, shown.text), right - 42) << c.what;
    // The glyph is in the accent while there is a target.
    ExpectNear(list.All<AreaLineOp>()[Int32(h.GetHeight())].colour, kAccent, c.what);
  }
  EXPECT_EQ(dlg.header.GetDrawList().All<AreaRectOp>().size(), 2u * 1);  // one badge: two rectangles

  h.SetTexts(String(), String("Database"), 0, false);
  dlg.Update();
  const auto texts = h.GetDrawList().All<AreaTextOp>();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "No projector selected");
  EXPECT_EQ(texts[0].x, 34);
  ExpectNear(texts[0].colour, Mix(0.62), "no target");
}

TEST_F(ConfigAreasTest, HeaderBackgroundIsAGradientOverAnAccentLine) {
  Open();
  dlg.header.SetTexts(String("P1"), String(), 1, true);
  dlg.Update();
  const ConfigHeaderArea& h = dlg.header;
  const Int32 height = h.GetHeight();
  ASSERT_GE(height, 40);
  const auto lines = h.GetDrawList().All<AreaLineOp>();
  ASSERT_GE(lines.size(), std::size_t(height));
  const Vector top = Mix(0.07);
  ExpectNear(lines[0].colour, top, "top row");
  ExpectNear(lines[std::size_t(height - 2)].colour, kBg, "last gradient row");
  const Float f = Float(height / 2) / (height - 2);
  ExpectNear(lines[std::size_t(height / 2)].colour, top * (1 - f) + kBg * f, "middle row");
  EXPECT_EQ(lines[std::size_t(height - 1)], (AreaLineOp{0, height - 1, h.GetWidth() - 1, height - 1,
                                                         kBg * 0.45 + kAccent * 0.55}));
}

TEST_F(ConfigAreasTest, EyesShowTheirToggleAndSwitchItOnALeftClick) {
  dlg.tabs[1302] = false;
  Open();
  const Int32 cx = 10, cy = 8;  // the eyes are 20 x 16
  // Open: both lids and the pupil; hidden: one lower arc, 2 pixels below the open lower lid.
  EyeArea& open = dlg.eyes[0];
  EyeArea& hidden = dlg.eyes[2];
  ASSERT_EQ(open.GetWidth(), 20);
  ASSERT_EQ(open.GetHeight(), 16);
  EXPECT_TRUE(open.visible);
  EXPECT_FALSE(hidden.visible);
  const auto openLines = open.GetDrawList().All<AreaLineOp>();
  ASSERT_EQ(openLines.size(), 8u);
  ExpectNear(openLines[0].colour, Mix(0.78), "open lid");
  EXPECT_EQ(openLines[4], (AreaLineOp{cx - 6, cy, cx - 3, cy + 2, Mix(0.78)}));
  EXPECT_EQ(openLines[5].y2, cy + 3);  // the lower lid's lowest point
  const auto pupil = open.GetDrawList().All<AreaRectOp>();
  ASSERT_EQ(pupil.size(), 3u);  // background and the two bars of the pupil
  EXPECT_EQ(pupil[1], (AreaRectOp{cx - 2, cy - 1, cx + 2, cy + 1, Mix(0.94)}));
  EXPECT_EQ(pupil[2], (AreaRectOp{cx - 1, cy - 2, cx + 1, cy + 2, Mix(0.94)}));
  const auto closed = hidden.GetDrawList().All<AreaLineOp>();
  ASSERT_EQ(closed.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(closed[i].y1, openLines[4 + i].y1 + 2) << i;
    EXPECT_EQ(closed[i].y2, openLines[4 + i].y2 + 2) << i;
    ExpectNear(closed[i].colour, Mix(0.32), "closed lid");
  }

  // Left clicks switch; a right click and a release do nothing.
  Play(kEyeIds + 2, {{0, T::MouseDown, 10, 8}, {10, T::MouseUp, 10, 8}, {20, T::MouseDown, 10, 8, kInputChannelRight}});
  EXPECT_EQ(dlg.clicked, (std::vector<Int32>{1302}));
  Paint(hidden);
  EXPECT_TRUE(hidden.visible);
  EXPECT_EQ(hidden.GetDrawList().All<AreaLineOp>().size(), 8u);

  // An eye without a dialog shows itself open and leaves clicks to the host.
  EyeArea loose;
  loose.key = 1302;
  BaseContainer click = MakeInputMessage({0, T::MouseDown, 5, 5});
  EXPECT_FALSE(loose.InputEvent(click));
  loose.Paint();
  EXPECT_TRUE(loose.visible);
  Int32 w = 0, h = 0;
  EXPECT_TRUE(loose.GetMinSize(w, h));
  EXPECT_EQ(std::pair(w, h), std::pair(20, 16));
}

TEST_F(ConfigAreasTest, CardHeightFollowsItsRowsInThreeColumns) {
  SpecCardArea& card = dlg.card;
  Int32 w = 0, h = 0;
  ASSERT_TRUE(card.GetMinSize(w, h));
  EXPECT_EQ(std::pair(w, h), std::pair(320, 158));
  struct Case {
    std::size_t rows;
    bool changed;
    Int32 height;
  };
  for (const Case& c : {Case{14, true, 192}, Case{13, false, 192}, Case{12, true, 158}, Case{0, false, 158},
                        Case{16, true, 226}}) {
    std::vector<SpecSheetRow> rows(c.rows, SpecSheetRow{String("L"), String("v")});
    if (c.rows > 1) rows[1].value = String();
    EXPECT_EQ(card.SetRows(rows, true), c.changed) << c.rows;
    ASSERT_TRUE(card.GetMinSize(w, h));
    EXPECT_EQ(h, c.height) << c.rows;
    EXPECT_EQ(card.missingCount, c.rows > 1 ? 1 : 0) << c.rows;
  }
}

TEST_F(ConfigAreasTest, CardShowsTheCellsOfTheRowsAndCountsTheMissingValues) {
  Open();
  SpecCardArea& card = dlg.card;
  std::vector<SpecSheetRow> rows;
  for (const char* label : {"RESOLUTION", "RATIO", "CHIP", "LUMENS (ISO / ANSI)", "WEIGHT"})
    rows.push_back({String(label), String(std::string(label) == "WEIGHT" ? "" : "1920 x 1200 and a long tail")});
  card.SetRows(rows, true);
  dlg.Update();
  const AreaDrawList& list = card.GetDrawList();
  const Int32 w = card.GetWidth(), c = w / 3;
  card.DrawSetFont(kFontStandard);
  const AreaTextOp* title = FindText(list, "SPECIFICATIONS");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->x, 12);
  ExpectNear(title->background, Mix(0.05), "title band");
  const AreaTextOp* missing = FindText(list, "1 N.C");
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(missing->x + MeasureTextWidth(&card, "1 N.C"), w - 12);
  ExpectNear(missing->colour, Mix(0.38), "missing count");
  // WEIGHT is the fifth cell: second card row, middle column.
  const AreaTextOp* weight = FindText(list, "WEIGHT");
  ASSERT_NE(weight, nullptr);
  EXPECT_EQ(std::pair(weight->x, weight->y), std::pair(c + 10, 34 + 25));
  const AreaTextOp* nc = FindText(list, "N.C");
  ASSERT_NE(nc, nullptr);
  // A value stands below its label: the label's top 25 and the font's height, 38 at least.
  const Int32 valueTop = std::max(38, 25 + card.DrawGetFontHeight());
  EXPECT_EQ(std::pair(nc->x, nc->y), std::pair(c + 10, 34 + valueTop));
  EXPECT_EQ(nc->font, kFontStandard);
  // Values are bold, shortened to their cell.
  const auto texts = list.All<AreaTextOp>();
  const auto value = std::find_if(texts.begin(), texts.end(), [](const AreaTextOp& t) { return t.font == kFontBold; });
  ASSERT_NE(value, texts.end());
  EXPECT_EQ(std::pair(value->x, value->y), std::pair(10, valueTop));
  card.DrawSetFont(kFontBold);
  EXPECT_LE(MeasureTextWidth(&card, value->text), c - 18);
  ExpectNear(value->colour, Mix(0.94), "value");
  // Each cell draws its left and top grid line.
  const auto lines = list.All<AreaLineOp>();
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[8], (AreaLineOp{c, 54, c, 87, Mix(0.13)}));
  EXPECT_EQ(lines[9], (AreaLineOp{0, 54, w - 1, 54, Mix(0.13)}));

  for (bool hasModel : {false, true}) {
    card.SetRows(hasModel ? std::vector<SpecSheetRow>{} : rows, hasModel);
    dlg.Update();
    const auto shown = card.GetDrawList().Texts();
    EXPECT_EQ(shown, (std::vector<std::string>{"SPECIFICATIONS", "No model selected"})) << hasModel;
  }
}

TEST_F(ConfigAreasTest, SeriesListPaintsEveryGroupAndReportsClickedRows) {
  catalogue.selected_group = 2;
  dlg.series.catalogue = &catalogue;
  Open();
  SeriesListArea& s = dlg.series;
  const AreaDrawList& list = s.GetDrawList();
  // Groups: All, Solo, Aurora, Borealis, each with its item count; the header counts the families
  // made from a series, Aurora and Borealis: 2 ("All" and the single model Solo are none).
  EXPECT_EQ(list.Texts(),
            (std::vector<std::string>{"4", "All", "1", "Solo", "2", "Aurora", "1", "Borealis", "SERIES", "2"}));
  const Int32 row = s.SetupFont();
  const Int32 header = std::max(s.EmUnits(20), s.textHeight + s.EmUnits(6));
  ASSERT_EQ(s.zones.size(), 4u);
  for (Int32 i = 0; i < 4; ++i)
    EXPECT_EQ(s.zones[std::size_t(i)], (ClickZone{0, header + i * row, s.GetWidth(), header + (i + 1) * row, 1, i, 0}));
  const AreaTextOp* nova = FindText(list, "Aurora");
  ASSERT_NE(nova, nullptr);
  EXPECT_EQ(nova->background, s.palette.selection);  // the selected group
  const auto lines = list.All<AreaLineOp>();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), (AreaLineOp{s.GetWidth() - 1, 0, s.GetWidth() - 1, s.GetHeight() - 1, s.palette.hairline}));

  Play(kSeriesListGadget, {{0, T::MouseDown, 20, Float(header + 3 * row + 2)}, {10, T::MouseUp, 20, Float(header + 3 * row + 2)},
                           {20, T::DoubleClick, 20, Float(header + row + 1)}});
  ASSERT_EQ(dlg.messages.size(), 2u);
  EXPECT_EQ(dlg.ids, (std::vector<Int32>{kSeriesListGadget, kSeriesListGadget}));
  EXPECT_EQ(dlg.messages[0].GetInt32(kClickAction), kPickSeriesRow);
  EXPECT_EQ(dlg.messages[0].GetInt32(kClickValue), 3);
  EXPECT_FALSE(dlg.messages[0].GetBool(kClickDouble));
  EXPECT_EQ(dlg.messages[1].GetInt32(kClickValue), 1);
  EXPECT_TRUE(dlg.messages[1].GetBool(kClickDouble));
}

TEST_F(ConfigAreasTest, SeriesListScrollsTheRowAskedForIntoView) {
  std::vector<common_drave::BrandCatalogueItem> items;
  for (int32_t i = 0; i < 40; ++i) items.push_back(Item(100 + i, "M" + std::to_string(i), "S" + std::to_string(i), 1000 + i));
  catalogue = common_drave::BuildBrandCatalogue(items);
  ASSERT_EQ(catalogue.groups.size(), 41u);
  dlg.series.catalogue = &catalogue;
  Open();
  SeriesListArea& s = dlg.series;
  const Int32 row = s.SetupFont(), h = s.GetHeight();
  const Int32 header = std::max(s.EmUnits(20), s.textHeight + s.EmUnits(6));
  ASSERT_LT(h, header + 41 * row);
  EXPECT_EQ(s.scrollY, 0);
  struct Case {
    Int32 row, scrollY;
  };
  // Down to the last row (its bottom at the area's bottom), up to a row above the view, a row in
  // view keeps the scroll.
  for (const Case& c : {Case{40, header + 41 * row - h}, Case{3, 3 * row}, Case{4, 3 * row}}) {
    s.scrollToRow = c.row;
    Paint(s);
    EXPECT_EQ(s.scrollY, c.scrollY) << c.row;
    EXPECT_EQ(s.scrollToRow, -1);
    const auto& zones = s.zones;
    EXPECT_TRUE(std::any_of(zones.begin(), zones.end(), [&](const ClickZone& z) {
      return z.value == c.row && z.y2 - z.y1 == row && z.y1 >= header && z.y2 <= h;
    })) << c.row;
  }
  // The scroll bar takes its room from the rows.
  EXPECT_EQ(s.zones.front().x2, s.GetWidth() - s.scrollBarInset - 12);
}

TEST_F(ConfigAreasTest, ModelListShowsTheSelectedGroupsModelsOrWhyThereAreNone) {
  catalogue.selected_group = 2;  // Aurora
  catalogue.selected_model = 11;
  dlg.models.catalogue = &catalogue;
  Open();
  ModelListArea& m = dlg.models;
  EXPECT_EQ(m.GetDrawList().Texts(), (std::vector<std::string>{"Aurora 7", "Aurora 5", "MODEL", "2"}));
  EXPECT_EQ(FindText(m.GetDrawList(), "Aurora 5")->background, m.palette.selection);
  ASSERT_EQ(m.zones.size(), 2u);
  EXPECT_EQ(m.zones[1].action, kPickModelRow);
  EXPECT_EQ(m.zones[1].value, 11);
  Play(kModelListGadget, {{0, T::DoubleClick, 30, Float(m.zones[0].y1 + 2)}});
  ASSERT_EQ(dlg.messages.size(), 1u);
  EXPECT_EQ(dlg.ids[0], kModelListGadget);
  EXPECT_EQ(dlg.messages[0].GetInt32(kClickAction), kPickModelRow);
  EXPECT_EQ(dlg.messages[0].GetInt32(kClickValue), 12);
  EXPECT_TRUE(dlg.messages[0].GetBool(kClickDouble));

  // A selected model id of 0 selects no row.
  catalogue.selected_model = 0;
  Paint(m);
  for (const AreaTextOp& t : m.GetDrawList().All<AreaTextOp>()) EXPECT_NE(t.background, m.palette.selection) << t.text;

  common_drave::BrandCatalogue emptyGroup = catalogue;
  emptyGroup.groups[2].items.clear();
  common_drave::BrandCatalogue noModels;
  struct Case {
    common_drave::BrandCatalogue* catalogue;
    const char* text;
  };
  for (const Case& c : {Case{&emptyGroup, "No model in this group."}, Case{&noModels, "No model in this brand."},
                        Case{nullptr, "No model in this brand."}}) {
    m.catalogue = c.catalogue;
    Paint(m);
    EXPECT_EQ(m.GetDrawList().Texts(), (std::vector<std::string>{c.text, "MODEL", "0"}));
    EXPECT_TRUE(m.zones.empty());
    const AreaTextOp* t = FindText(m.GetDrawList(), c.text);
    m.SetupFont();
    EXPECT_EQ(t->x, (m.GetWidth() - MeasureTextWidth(&m, c.text)) / 2);
    ExpectNear(t->colour, m.palette.textDim, c.text);
  }
  // Without a catalogue the lists take no input.
  dlg.series.catalogue = nullptr;
  EXPECT_FALSE(m.InputEvent(MakeInputMessage({0, T::MouseDown, 30, 40})));
  EXPECT_FALSE(dlg.series.InputEvent(MakeInputMessage({0, T::MouseDown, 30, 40})));
}

TEST_F(ConfigAreasTest, ListsAskForRoomForTheirRows) {
  SeriesListArea& s = dlg.series;
  ModelListArea& m = dlg.models;
  Int32 w = 0, h = 0;
  ASSERT_TRUE(s.GetMinSize(w, h));
  EXPECT_EQ(w, s.EmUnits(150));
  EXPECT_EQ(h, s.ListMinHeight(0));
  ASSERT_TRUE(m.GetMinSize(w, h));
  EXPECT_EQ(w, m.EmUnits(170));
  s.catalogue = m.catalogue = &catalogue;
  catalogue.selected_group = 0;  // All: the four models
  ASSERT_TRUE(s.GetMinSize(w, h));
  EXPECT_EQ(h, s.ListMinHeight(4));
  ASSERT_TRUE(m.GetMinSize(w, h));
  EXPECT_EQ(h, m.ListMinHeight(4));
  EXPECT_GT(m.ListMinHeight(4), m.ListMinHeight(3));
}

// ---- Specification rows ----------------------------------------------------------------------

std::map<std::string, std::string> RowMap(const std::vector<SpecSheetRow>& rows) {
  std::map<std::string, std::string> m;
  for (const SpecSheetRow& r : rows) m[r.label.GetUtf8()] = r.value.GetUtf8();
  return m;
}

TEST(BuildSpecSheetRows, TwelveRowsWithTheDatabasesValuesAndGapsForWhatItLacks) {
  common_drave::ProjectorDatabase db("/nowhere/projectors.db");
  ASSERT_TRUE(db.LoadFromJson(R"({"chip_technologies": [{"id_chip_technology": 3, "label": "3LCD"}],
    "projectors": [
      {"id_projector": 10, "matrix_h": 1920, "matrix_v": 1200, "image_ratio_h": 16, "image_ratio_v": 10,
       "chip_technology": "3", "lumens_normal_iso": 3000, "lumens_normal_ansi": 2800,
       "lumens_eco_iso": -1, "lumens_eco_ansi": 2100, "contrast_ratio": 2500000, "weight": 12.34,
       "power_normal_220": 420, "refresh_rate": 120, "stack_max": 2, "v_inclination": 360,
       "width": 0.512, "height": 0.2, "depth": 0.6449},
      {"id_projector": 11, "matrix_h": 1920, "matrix_v": 0, "lumens_normal_iso": 3000}]})"));
  std::vector<SpecSheetRow> rows;
  ASSERT_TRUE(BuildSpecSheetRows(&db, 10, 0, &rows));
  std::vector<std::string> labels;
  for (const SpecSheetRow& r : rows) labels.push_back(r.label.GetUtf8());
  EXPECT_EQ(labels, (std::vector<std::string>{"RESOLUTION", "RATIO", "CHIP", "LUMENS (ISO / ANSI)", "ECO (ISO / ANSI)",
                                              "CONTRAST", "WEIGHT", "POWER", "REFRESH", "MAX STACK", "TILT",
                                              "SIZE (CM)"}));
  EXPECT_EQ(RowMap(rows), (std::map<std::string, std::string>{{"RESOLUTION", "1920 x 1200"},
                                                                 {"RATIO", "1.60:1"},
                                                                 {"CHIP", "3LCD"},
                                                                 {"LUMENS (ISO / ANSI)", "3000 / 2800 lm"},
                                                                 {"ECO (ISO / ANSI)", "N.C / 2100"},
                                                                 {"CONTRAST", "2500000:1"},
                                                                 {"WEIGHT", "12.3 kg"},
                                                                 {"POWER", "420 W"},
                                                                 {"REFRESH", "120 Hz"},
                                                                 {"MAX STACK", "2"},
                                                                 {"TILT", "360 deg"},
                                                                 {"SIZE (CM)", "51 x 20 x 64"}}));

  // A model the database knows little of: only the ISO figure, without the unit.
  ASSERT_TRUE(BuildSpecSheetRows(&db, 11, 0, &rows));
  ASSERT_EQ(rows.size(), 12u);
  const auto sparse = RowMap(rows);
  EXPECT_EQ(sparse.at("LUMENS (ISO / ANSI)"), "3000 / N.C");
  for (const char* empty : {"RESOLUTION", "RATIO", "CHIP", "ECO (ISO / ANSI)", "CONTRAST", "WEIGHT", "POWER",
                            "REFRESH", "MAX STACK", "TILT", "SIZE (CM)"})
    EXPECT_EQ(sparse.at(empty), "") << empty;

  // No database, no model, an unknown model: no rows.
  for (auto [database, model] : {std::pair{static_cast<const common_drave::ProjectorDatabase*>(nullptr), 10},
                                 std::pair{static_cast<const common_drave::ProjectorDatabase*>(&db), 0},
                                 std::pair{static_cast<const common_drave::ProjectorDatabase*>(&db), 99}}) {
    rows.assign(3, SpecSheetRow{});
    EXPECT_FALSE(BuildSpecSheetRows(database, model, 0, &rows)) << model;
    EXPECT_TRUE(rows.empty()) << model;
  }
}

TEST(BuildSpecSheetRows, FrameRowsFollowTheFrameChoice) {
  common_drave::ProjectorDatabase db(TALVO_SAMPLE_DATABASE);
  ASSERT_TRUE(db.Load());
  struct Case {
    Int32 model, choice;
    std::vector<std::pair<std::string, std::string>> frameRows;
  };
  // Projector 1 lists frames 1 (table 2, ceiling 2) and 2; projector 5 frame 4 (no table figure).
  const std::vector<Case> cases = {
      {1, 1001, {{"FRAME", "AL-RF1"}, {"STACK WITH FRAME (TABLE / CEILING)", "2 / 2"}}},
      {5, 1004, {{"FRAME", "BV-CC2"}, {"STACK WITH FRAME (TABLE / CEILING)", "N.C / 1"}}},
      {1, 1, {{"FRAME", "Custom Frame"}}},
      {1, 1005, {}},  // not a frame of this projector
      {1, 0, {}},
      {1, 1000, {}},
  };
  for (const Case& c : cases) {
    std::vector<SpecSheetRow> rows;
    ASSERT_TRUE(BuildSpecSheetRows(&db, c.model, c.choice, &rows)) << c.choice;
    ASSERT_EQ(rows.size(), 12 + c.frameRows.size()) << c.choice;
    for (std::size_t i = 0; i < c.frameRows.size(); ++i) {
      EXPECT_EQ(rows[12 + i].label.GetUtf8(), c.frameRows[i].first) << c.choice;
      EXPECT_EQ(rows[12 + i].value.GetUtf8(), c.frameRows[i].second) << c.choice;
    }
  }
}

// The areas as the dialog shows them for a model of the sample database.
TEST_F(ConfigAreasTest, PictureOfTheAreasWithASampleModel) {
  common_drave::ProjectorDatabase db(TALVO_SAMPLE_DATABASE);
  ASSERT_TRUE(db.Load());
  std::string error;
  BaseBitmap* picture = demo_pictures::DrawAreasWithASampleModel(dlg, catalogue, db, &error);
  ASSERT_NE(picture, nullptr) << error;
  std::filesystem::create_directories(TALVO_TEST_PICTURES_DIR);
  ASSERT_EQ(picture->Save(Filename(std::filesystem::path(TALVO_TEST_PICTURES_DIR) / "config_areas.png")), kImageOk);
  // The header's accent line and the card's title band, read back from the picture.
  GadgetRect header, card;
  ASSERT_TRUE(dlg.GetGadgetRect(kHeaderId, &header));
  ASSERT_TRUE(dlg.GetGadgetRect(kCardId, &card));
  const auto expectPixel = [&](Int32 x, Int32 y, const Vector& colour, const char* what) {
    Int32 r, g, b;
    picture->GetPixel(x, y, &r, &g, &b);
    EXPECT_NEAR(r, colour.x * 255, 1.5) << what;
    EXPECT_NEAR(g, colour.y * 255, 1.5) << what;
    EXPECT_NEAR(b, colour.z * 255, 1.5) << what;
  };
  expectPixel(header.x + 3, header.y + header.h - 1, kBg * 0.45 + kAccent * 0.55, "header accent line");
  expectPixel(card.x + card.w - 3, card.y + 2, Mix(0.05), "card title band");
  expectPixel(card.x + 3, card.y + card.h - 3, kBg, "card background");
  BaseBitmap::Free(picture);
  EXPECT_EQ(dlg.card.rowCount, 5);  // twelve rows and two frame rows
  EXPECT_EQ(card.h, 192);
}

}  // namespace
}  // namespace cinema
