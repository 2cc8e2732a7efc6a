// The five report tables of the sample scene and of a scene with a 2 x 3 database rig in a
// manager group, cell by cell, from the scene data that the snapshot builds.
#include <limits>
#include <string>
#include <vector>

#include "cinema/scene_file.h"
#include "projector/projector_params.h"
#include "projector_state_fixture.h"
#include "report/tables/report_tables.h"

using namespace cinema;
using namespace talvo;

namespace {

#if defined(TALVO_SAMPLE_DATABASE) && defined(TALVO_SAMPLE_SCENE)

const std::string kNb = "\u00a0";
const std::string kMinus = "\u2212";
const std::string kDash = "\u2014";
const std::string kPct0 = "0" + kNb + "%";

// Rows as kind, then the cells; a cell text ending in "!" carries the red flag.
using Rows = std::vector<std::pair<RbRowKind, std::vector<std::string>>>;

void ExpectTable(const RbTable& t, const Rows& rows) {
  ASSERT_EQ(t.rows.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(t.rows[i].kind, rows[i].first) << i;
    ASSERT_EQ(t.rows[i].cells.size(), rows[i].second.size()) << i;
    for (size_t j = 0; j < rows[i].second.size(); ++j) {
      std::string text = rows[i].second[j];
      const bool red = !text.empty() && text.back() == '!';
      if (red) text.pop_back();
      EXPECT_EQ(t.rows[i].cells[j].text, text) << i << "/" << j;
      EXPECT_EQ(t.rows[i].cells[j].red, red) << i << "/" << j;
    }
  }
}

class SceneTablesTest : public ProjectorStateTest {};

TEST_F(SceneTablesTest, TheSampleScene) {
  std::string error;
  BaseDocument* doc = LoadDocument(Filename(TALVO_SAMPLE_SCENE), &error);
  ASSERT_NE(doc, nullptr) << error;
  ASSERT_TRUE(doc->ExecutePasses(false, true, true));
  const std::unique_ptr<RbSceneData> data = BuildSceneData(doc);
  BaseDocument::Free(doc);
  const RbSceneData& s = *data;

  // Two custom projectors at their defaults (5000 lm, 1920 x 1080, no power figure, the custom
  // ratio window 0.80 to 1.50); Projector 02 is stacked two high (rows 2 of the default stack).
  const std::string window = "0,80\u20131,50:1";
  ExpectTable(BuildReportTable(RbTableKind::Inventory, s),
              {{RbRowKind::Ordinary, {"P1", "Custom projector", "5" + kNb + "000 lm", "1920\u00d71080", window, "unknown"}},
               {RbRowKind::Ordinary,
                {"P2", "Custom projector (rig of 2)", "2 \u00d7 5" + kNb + "000 lm", "1920\u00d71080", window, "unknown"}}});

  // P1 at (0, 250, -600) cm throwing 600 cm; P2 at the rig null's (400, 330, -270), tilted
  // asin(0.284088) = 16.5 degrees about X, throwing 281.6 cm: 270 / cos 16.5 = 281.6 onto the
  // screen. The two machines sit 20 cm above and below the centre along the tilted up axis:
  // y 330 -/+ 20 cos 16.5 = 310.8 / 349.2 and z -270 -/+ 20 sin 16.5 = -275.7 / -264.3. P2 at
  // ratio 0.8: 281.6 / 0.8 = 352 cm wide. Their shifts are 20 / 352 = 0.05682 widths, shown
  // with the vertical gain 2 x 1920 / 1080: 0.20202, cut to 20.20 %. Lux: P1 5000 lm / (4 x
  // 2.25 m) = 555.6, P2 2 x 5000 lm / (3.52 x 1.98 m) = 1434.8.
  ExpectTable(BuildReportTable(RbTableKind::Placement, s),
              {{RbRowKind::Ordinary, {"P1", kDash, "0 / 2,5 / " + kMinus + "6", "0 / 0 / 0", "6,0 m", kPct0, kPct0, "~556"}},
               {RbRowKind::Ordinary,
                {"P2", kDash, "+4 / 3,3 / " + kMinus + "2,7", "0 / " + kMinus + "16,5 / 0", "2,8 m", kPct0, kPct0,
                 "~1" + kNb + "435"}},
               {RbRowKind::Note,
                {"Rig 2 \u00d7 1 \u2014 2 machines, 0,40 m apart \u00b7 2 \u00d7 5" + kNb + "000 = 10" + kNb + "000 lm"}},
               {RbRowKind::Machine,
                {"P2" + kNb + "\u00b7" + kNb + "a", "", "+4 / 3,11 / " + kMinus + "2,76", "0 / " + kMinus + "16,5 / 0",
                 "", kPct0, "+20,2" + kNb + "%", ""}},
               {RbRowKind::Machine,
                {"P2" + kNb + "\u00b7" + kNb + "b", "", "+4 / 3,49 / " + kMinus + "2,64", "0 / " + kMinus + "16,5 / 0",
                 "", kPct0, kMinus + "20,2" + kNb + "%", ""}}});

  // No groups: one row; images 400 x 225 and 352 x 198 cm, area 9 + 6.97 = 16 m2; 555.6 to
  // 1434.8 lux.
  ExpectTable(BuildReportTable(RbTableKind::Surfaces, s),
              {{RbRowKind::Ordinary,
                {"Ungrouped", "P1, P2", "2 images, up to 4 \u00d7 2,25 m", "16 m\u00b2",
                 "556\u2013" "1" + kNb + "435 lux"}}});

  ExpectTable(BuildReportTable(RbTableKind::PowerBudget, s),
              {{RbRowKind::Ordinary, {"Projectors", "2 active of 2 (3 units)"}},
               // Neither custom projector has a published power: every figure is unknown.
               {RbRowKind::Ordinary, {"Total power", "\u2014 (2 without a published figure)"}},
               {RbRowKind::Ordinary, {"Current at 230 V", "\u2014"}},
               {RbRowKind::Ordinary, {"16 A circuits", "\u2014"}},
               {RbRowKind::Ordinary, {"Heat output", "\u2014"}},
               {RbRowKind::Ordinary, {"Per hour of operation", "\u2014"}}});

  const std::string lands = "lens shift \u2014 on the shared image";
  ExpectTable(BuildReportTable(RbTableKind::Rigs, s),
              {{RbRowKind::Note,
                {"P2 \u00b7 Custom projector (rig of 2) \u2014 Rig 2 \u00d7 1 \u2014 2 machines, 0,40 m apart \u00b7 2 "
                 "\u00d7 5" + kNb + "000 = 10" + kNb + "000 lm"}},
               {RbRowKind::Machine, {"P2", "a", "row 1", kMinus + "0,2 up m", kPct0, "+20,2" + kNb + "%", lands}},
               {RbRowKind::Machine, {"P2", "b", "row 2", "+0,2 up m", kPct0, kMinus + "20,2" + kNb + "%", lands}}});
}

TEST_F(SceneTablesTest, ADatabaseRigOfTwoByThreeInAGroup) {
  // A Nova 5K (5000 lm ISO, 495 W, 1920 x 1200, 0.48 m wide) stacked 2 x 3 in "Stage left",
  // inserted first, then a Fjord 9000 (9000 lm, 795 W) with a lens the database lacks, which
  // goes to the top: it is P1.
  BaseObject* rig = NewProjector(1, 3);
  BaseContainer* bc = rig->GetDataInstance();
  bc->SetBool(kProjStacking, true);
  bc->SetInt32(kProjStackRows, 2);
  bc->SetInt32(kProjStackColumns, 3);
  bc->SetString(kManagerGroup, "Stage left");
  NewProjector(6, 999);
  ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
  const std::unique_ptr<RbSceneData> data = BuildSceneData(doc_);
  const RbSceneData& s = *data;

  // Power: 795 + 6 x 495 = 3765 W. Ratio windows: the model's lenses together, Fjord 9000
  // 0.80 to 6.50 (lenses 6 to 10), Nova 5K 0.38 to 4.00 (lenses 1 to 5).
  ExpectTable(BuildReportTable(RbTableKind::Inventory, s),
              {{RbRowKind::Ordinary, {"P1", "Borealis Vision Fjord 9000", "9" + kNb + "000 lm", "1920\u00d71200",
                                      "0,80\u20136,50:1", "795 W"}},
               {RbRowKind::Ordinary,
                {"P2", "Aurora Lumen Nova 5K (rig of 6)", "6 \u00d7 5" + kNb + "000 lm", "1920\u00d71200",
                 "Aurora Zoom 1.20-1.50 \u00b7 0,38\u20134,00:1", "2" + kNb + "970 W"}}});

  // Machines 48 cm apart across (the body width) and 18 cm apart up; columns of the rig mirror
  // into X as the projector looks along -Z.
  const RbTable placement = BuildReportTable(RbTableKind::Placement, s);
  ASSERT_EQ(placement.rows.size(), 2u + 1u + 6u);
  EXPECT_EQ(placement.rows[0].cells[1].text, kDash);
  EXPECT_EQ(placement.rows[1].cells[1].text, "Stage left");
  EXPECT_EQ(placement.rows[1].cells[4].text, "5,0 m");
  EXPECT_EQ(placement.rows[2].cells[0].text, "Rig 2 \u00d7 3 \u2014 6 machines, 0,18 m apart, 0,48 m across \u00b7 6 \u00d7 5" +
                                                 kNb + "000 = 30" + kNb + "000 lm");
  const char* letters = "abcdef";
  for (int k = 0; k < 6; ++k) {
    const RbTableRow& row = placement.rows[3 + k];
    EXPECT_EQ(row.kind, RbRowKind::Machine);
    EXPECT_EQ(row.cells[0].text, "P2" + kNb + "\u00b7" + kNb + letters[k]);
    const std::string x = k % 3 == 0 ? "+0,48" : k % 3 == 1 ? "0" : kMinus + "0,48";
    const std::string y = k < 3 ? kMinus + "0,09" : "0,09";
    EXPECT_EQ(row.cells[2].text, x + " / " + y + " / 0") << k;
  }

  // Both keep a new projector's 500 cm. P1 at ratio 0.8 (no lens of its own to hold it):
  // 625 x 390.6 cm = 24.4 m2, 9000 lm / 24.41 m2 = 368.6 lux. P2's lens 3 holds the ratio to
  // 1.2: 416.7 x 260.4 cm = 10.9 m2, 6 x 5000 lm / 10.85 m2 = 2764.8 lux.
  ExpectTable(BuildReportTable(RbTableKind::Surfaces, s),
              {{RbRowKind::Ordinary, {"Ungrouped", "P1", "6,25 \u00d7 3,91 m", "24 m\u00b2", "~369 lux"}},
               {RbRowKind::Ordinary,
                {"Stage left", "P2", "4,17 \u00d7 2,6 m", "11 m\u00b2", "~2" + kNb + "765 lux"}}});

  // 3765 W: 16.37 A, ceil(3765 / 2944) = 2 circuits, 12 846 BTU/h, 3.765 kWh.
  ExpectTable(BuildReportTable(RbTableKind::PowerBudget, s),
              {{RbRowKind::Ordinary, {"Projectors", "2 active of 2 (7 units)"}},
               {RbRowKind::Ordinary, {"Total power", "3" + kNb + "765 W"}},
               {RbRowKind::Ordinary, {"Current at 230 V", "16,4 A"}},
               {RbRowKind::Ordinary, {"16 A circuits", "2 dedicated"}},
               {RbRowKind::Ordinary, {"Heat output", "~ 12" + kNb + "846 BTU/h"}},
               {RbRowKind::Ordinary, {"Per hour of operation", "~ 3,77 kWh"}}});

  const RbTable rigs = BuildReportTable(RbTableKind::Rigs, s);
  ASSERT_EQ(rigs.rows.size(), 7u);
  EXPECT_EQ(rigs.rows[0].cells[0].text, "P2 \u00b7 Aurora Lumen Nova 5K (rig of 6) \u2014 " + placement.rows[2].cells[0].text);
  const char* slots[] = {"row 1, col 1", "row 1, col 2", "row 1, col 3", "row 2, col 1", "row 2, col 2", "row 2, col 3"};
  const std::string offsets[] = {kMinus + "0,09 up, " + kMinus + "0,48 across m", kMinus + "0,09 up m",
                                 kMinus + "0,09 up, +0,48 across m",            "+0,09 up, " + kMinus + "0,48 across m",
                                 "+0,09 up m",                                  "+0,09 up, +0,48 across m"};
  for (int k = 0; k < 6; ++k) {
    const RbTableRow& row = rigs.rows[1 + k];
    EXPECT_EQ(row.cells[1].text, std::string(1, letters[k]));
    EXPECT_EQ(row.cells[2].text, slots[k]);
    EXPECT_EQ(row.cells[3].text, offsets[k]);
    EXPECT_EQ(row.cells[6].text, "lens shift \u2014 on the shared image");
    EXPECT_FALSE(row.cells[6].red);
  }
}

TEST_F(SceneTablesTest, BadInputGivesTheFallbacksAndNeverNaN) {
  // A model the database lacks, non-finite parameters, and (first) an empty scene.
  for (int k = 0; k < 5; ++k) {
    const RbTable t = BuildReportTable(static_cast<RbTableKind>(k), *BuildSceneData(doc_));
    EXPECT_TRUE(t.rows.empty()) << k;
    EXPECT_FALSE(t.emptyText.empty()) << k;
    EXPECT_FALSE(t.columns.empty()) << k;
  }
  BaseObject* lost = NewProjector(4242, 3);
  BaseObject* odd = NewProjector(1, 3);
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  BaseContainer* bc = odd->GetDataInstance();
  bc->SetFloat(kProjImageWidth, nan);
  bc->SetFloat(kProjImageHeight, inf);
  bc->SetFloat(kProjDistance, inf);
  bc->SetFloat(kProjIlluminance, nan);
  bc->SetFloat(kProjShiftH, nan);
  bc->SetVector(kProjLensPoint, {nan, inf, 0});
  const std::unique_ptr<RbSceneData> data = BuildSceneData(doc_);
  ASSERT_EQ(data->projectors.size(), 2u);
  const RbTable inventory = BuildReportTable(RbTableKind::Inventory, *data);
  // The lost model (P2, inserted first): no brand or model, unknown brightness and power.
  EXPECT_EQ(inventory.rows[1].cells[1].text, "");
  EXPECT_EQ(inventory.rows[1].cells[2].text, "unknown");
  EXPECT_EQ(inventory.rows[1].cells[3].text, kDash);
  EXPECT_EQ(inventory.rows[1].cells[5].text, "unknown");
  for (int k = 0; k < 5; ++k)
    for (const RbTableRow& row : BuildReportTable(static_cast<RbTableKind>(k), *data).rows)
      for (const RbTableCell& cell : row.cells) {
        EXPECT_EQ(cell.text.find("nan"), std::string::npos) << k << ": " << cell.text;
        EXPECT_EQ(cell.text.find("inf"), std::string::npos) << k << ": " << cell.text;
      }
  (void)lost;
}

#endif

}  // namespace
