// The placement, rigs and surfaces tables cell by cell, and the dispatch by table kind.
#include "report/tables/report_tables.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "report/tables/report_inventory_table.h"
#include "report/tables/report_placement_table.h"
#include "report/tables/report_power_budget_table.h"
#include "report/tables/report_rigs_table.h"
#include "report/tables/report_surfaces_table.h"

using namespace talvo;
using cinema::RbProjectorInfo;
using cinema::RbRigUnit;
using cinema::RbSceneData;

namespace {

const std::string kNb = "\u00a0";
const std::string kMinus = "\u2212";
const std::string kDash = "\u2014";

// The expected side of a cell. Leaving out the second value means not red, so the tables below
// spell out only the cells that must be marked.
struct Cell {
  std::string text;
  bool red = false;
};

// Compares kind, text and red mark of each cell. The size checks are ASSERTs because the indexing
// after them would otherwise run past the shorter list; they leave only this helper, and the
// calling test goes on.
void ExpectRows(const RbTable& t, const std::vector<std::pair<RbRowKind, std::vector<Cell>>>& rows) {
  ASSERT_EQ(t.rows.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(t.rows[i].kind, rows[i].first) << i;
    ASSERT_EQ(t.rows[i].cells.size(), rows[i].second.size()) << i;
    for (size_t j = 0; j < rows[i].second.size(); ++j) {
      EXPECT_EQ(t.rows[i].cells[j].text, rows[i].second[j].text) << i << "/" << j;
      EXPECT_EQ(t.rows[i].cells[j].red, rows[i].second[j].red) << i << "/" << j;
    }
  }
}

// Sizes are in centimetres, so 400 by 225 is an image of 4 × 2,25 m. No units are added and the
// rig counts keep their defaults, which the tables treat as a single machine.
RbProjectorInfo Single(const char* id, const char* group, double w, double h, double lux) {
  RbProjectorInfo p;
  p.id = id;
  p.group = group;
  p.imageWidth = w;
  p.imageHeight = h;
  p.lux = lux;
  return p;
}

// A rig of rows x 1 machines at 45 cm pitch, 20 000 lm each.
RbProjectorInfo VerticalRig(const char* id, int rows) {
  RbProjectorInfo p;
  p.id = id;
  p.brand = "Aurora";
  p.model = "N20";
  p.lumens = 20000;
  p.rigRows = rows;
  p.imageCircleKnown = true;
  p.imageWidth = 400;
  for (int r = 0; r < rows; ++r) {
    RbRigUnit u;
    u.index = r;
    u.row = r;
    // Offsets are centred with the first row on top: two rows give 22.5 and -22.5, three give 45,
    // 0 and -45. The shift grows by 10 per row, so each machine's expected row can be told from
    // the others.
    u.offsetV = ((rows - 1) / 2.0 - r) * 45;
    u.position = {150, 300 - 45.0 * r, -1000};
    u.shiftV = 10.0 * r;
    p.units.push_back(u);
  }
  return p;
}

TEST(ReportTablesTest, PlacementCellByCell) {
  const RbTable none = BuildPlacementTable(RbSceneData{});
  EXPECT_EQ(none.columns.size(), 8u);
  // The weights are compared exactly, one for each of the eight columns.
  EXPECT_EQ(none.columnWeights, (std::vector<double>{9.5, 9.5, 20, 20, 10, 10.5, 10.5, 10}));
  EXPECT_TRUE(none.rows.empty());
  EXPECT_EQ(none.emptyText, "No projector in the scene.");

  RbSceneData scene;
  RbProjectorInfo a = Single("P1", "Facade", 400, 225, 1250.4);
  // Centimetres become metres, and only the first coordinate takes a plus sign: 150, -250 and 1000
  // print as +1,5, −2,5 and 10. The rotation below does sign each of its angles.
  a.position = {150, -250, 1000};
  a.rotation = {12.5, -3, 0};
  a.distance = 1250;
  a.rigShiftH = 12.5;
  RbProjectorInfo b = Single("P2", "", 0, 0, 500);
  // 4 cm is 0.04 m, which rounds to 0 and so shows no plus.
  b.position = {4, 0, 0};
  // The illuminance cell says "off" for an inactive projector and "lamp off" for an active one
  // that does not emit; the stored 500 must not show in either case.
  b.active = false;
  RbProjectorInfo c = Single("P3", "Tower", 0, 0, 500);
  c.emits = false;
  // A distance that is not a number must print as a dash, and the infinite illuminance must stay
  // hidden behind "lamp off".
  c.distance = std::numeric_limits<double>::quiet_NaN();
  c.lux = std::numeric_limits<double>::infinity();
  RbProjectorInfo rig = VerticalRig("P4", 2);
  // Only the vertical overshoot is flagged, so only the vertical shift cell of machine b turns red
  // and its horizontal one stays plain.
  rig.units[1].overshootV = true;
  rig.units[1].outOfRange = true;
  // For an emitting projector a NaN illuminance is expected to print as ~0.
  rig.lux = std::numeric_limits<double>::quiet_NaN();
  scene.projectors = {a, b, c, rig};
  const std::string zero_pct = "0" + kNb + "%";
  // The rig adds a note and one row per machine after its ordinary row. The machine rows leave
  // group, distance and illuminance empty, and their heights come from the units: 300 and 255 cm
  // print as 3 and 2,55.
  ExpectRows(BuildPlacementTable(scene),
             {{RbRowKind::Ordinary,
               {{"P1"}, {"Facade"}, {"+1,5 / " + kMinus + "2,5 / 10"}, {"+12,5 / " + kMinus + "3 / 0"}, {"12,5 m"},
                {"+12,5" + kNb + "%"}, {zero_pct}, {"~1" + kNb + "250"}}},
              {RbRowKind::Ordinary, {{"P2"}, {kDash}, {"0 / 0 / 0"}, {"0 / 0 / 0"}, {kDash}, {zero_pct}, {zero_pct}, {"off"}}},
              {RbRowKind::Ordinary,
               {{"P3"}, {"Tower"}, {"0 / 0 / 0"}, {"0 / 0 / 0"}, {kDash}, {zero_pct}, {zero_pct}, {"lamp off"}}},
              {RbRowKind::Ordinary, {{"P4"}, {kDash}, {"0 / 0 / 0"}, {"0 / 0 / 0"}, {kDash}, {zero_pct}, {zero_pct}, {"~0"}}},
              {RbRowKind::Note,
               {{"Rig 2 \u00d7 1 \u2014 2 machines, 0,45 m apart \u00b7 2 \u00d7 20" + kNb + "000 = 40" + kNb + "000 lm"}}},
              {RbRowKind::Machine,
               {{"P4" + kNb + "\u00b7" + kNb + "a"}, {""}, {"+1,5 / 3 / " + kMinus + "10"}, {"0 / 0 / 0"}, {""},
                {zero_pct}, {zero_pct}, {""}}},
              {RbRowKind::Machine,
               {{"P4" + kNb + "\u00b7" + kNb + "b"}, {""}, {"+1,5 / 2,55 / " + kMinus + "10"}, {"0 / 0 / 0"}, {""},
                {zero_pct}, {"+10" + kNb + "%", true}, {""}}}});
  // P4 supplies both kinds of row that expanding needs, ordinary and machine.
  EXPECT_TRUE(IsExpandableTable(BuildPlacementTable(scene)));
}

TEST(ReportTablesTest, RigsCellByCell) {
  RbSceneData singles;
  singles.projectors = {Single("P1", "", 1, 1, 1)};
  RbProjectorInfo one_unit = VerticalRig("P2", 2);
  one_unit.units.resize(1);  // counts say 2, the list holds one: not a rig here
  singles.projectors.push_back(one_unit);
  const RbTable none = BuildRigsTable(singles);
  EXPECT_EQ(none.columns, (std::vector<std::string>{"Rig", "Unit", "Slot", "Offset", "Shift H", "Shift V", "How it lands"}));
  EXPECT_EQ(none.columnWeights, (std::vector<double>{8, 8, 16, 11, 11, 11, 35}));
  EXPECT_TRUE(none.rows.empty());
  EXPECT_EQ(none.emptyText, "No rig in the scene: every projector is a single machine.");

  RbProjectorInfo rig = VerticalRig("P3", 3);
  // The third machine misses the image. The overshoot marks its shift cell, and the range flag
  // changes the landing text, where 12.04 prints as 12 cm.
  rig.units[2].outOfRange = true;
  rig.units[2].overshootV = true;
  rig.units[2].missDistance = 12.04;
  // This flag adds the closing note about the frame, which takes its 4,00 m from the image width
  // of 400 cm.
  rig.rigFitsImageCircle = false;
  RbProjectorInfo blind = VerticalRig("P4", 2);
  // Without a known image circle each machine gets the same red explanation instead of a landing
  // text, yet the shift cells stay unmarked because no overshoot is set.
  blind.imageCircleKnown = false;
  // Removes the lumen part from the heading note of this rig.
  blind.lumens = -1;
  RbSceneData scene;
  scene.projectors = {rig, blind};
  const std::string pct0 = "0" + kNb + "%";
  const std::string lands = "lens shift \u2014 on the shared image";
  const std::string blind_text =
      "no image circle for this model \u2014 this is what the slot demands, not what the lens reaches";
  const RbTable t = BuildRigsTable(scene);
  // The middle machine of three has offset 0 and shows a dash. For two machines 22.5 cm is 0.225
  // m, which prints as 0,23.
  ExpectRows(t, {{RbRowKind::Note,
                  {{"P3 \u00b7 Aurora N20 (rig of 3) \u2014 Rig 3 \u00d7 1 \u2014 3 machines, 0,45 m apart \u00b7 3 "
                    "\u00d7 20" + kNb + "000 = 60" + kNb + "000 lm"}}},
                 {RbRowKind::Machine, {{"P3"}, {"a"}, {"row 1"}, {"+0,45 up m"}, {pct0}, {pct0}, {lands}}},
                 {RbRowKind::Machine, {{"P3"}, {"b"}, {"row 2"}, {kDash}, {pct0}, {"+10" + kNb + "%"}, {lands}}},
                 {RbRowKind::Machine,
                  {{"P3"}, {"c"}, {"row 3"}, {kMinus + "0,45 up m"}, {pct0}, {"+20" + kNb + "%", true},
                   {"shift runs out \u2014 this one lands 12 cm off the shared image", true}}},
                 {RbRowKind::Note,
                  {{"The lens cannot span this frame at 4,00 m of image: no single shift puts every machine on the "
                    "same rectangle, and the machines stay parallel, so their pictures land apart. Tighten the "
                    "frame, or change the lens."}}},
                 {RbRowKind::Note, {{"P4 \u00b7 Aurora N20 (rig of 2) \u2014 Rig 2 \u00d7 1 \u2014 2 machines, 0,45 m apart"}}},
                 {RbRowKind::Machine, {{"P4"}, {"a"}, {"row 1"}, {"+0,23 up m"}, {pct0}, {pct0}, {blind_text, true}}},
                 {RbRowKind::Machine,
                  {{"P4"}, {"b"}, {"row 2"}, {kMinus + "0,23 up m"}, {pct0}, {"+10" + kNb + "%"}, {blind_text, true}}}});
  // This table holds only notes and machine rows, so it has no ordinary row to expand.
  EXPECT_FALSE(IsExpandableTable(t));
}

TEST(ReportTablesTest, SlotsAndUnitLetters) {
  RbProjectorInfo p;
  RbRigUnit u;
  // Row and column count from 0 but print from 1, so this unit is row 2, col 3.
  u.row = 1;
  u.column = 2;
  struct Case {
    int rows, columns;
    const char* slot;
  };
  // A direction is named only when the rig has at least two machines along it. The unit keeps row
  // 1 and column 2 throughout, so the changes in the text come from the rig's counts alone.
  for (const Case c : {Case{2, 3, "row 2, col 3"}, Case{2, 1, "row 2"}, Case{1, 3, "col 3"}, Case{1, 1, "\u2014"}}) {
    p.rigRows = c.rows;
    p.rigColumns = c.columns;
    EXPECT_EQ(RbSlotText(u, p), c.slot) << c.rows << "x" << c.columns;
  }
  // Letters end at index 25; from there the number is the index plus 1, so 26 gives 27.
  for (const auto& [index, letter] :
       std::vector<std::pair<int, std::string>>{{0, "a"}, {1, "b"}, {25, "z"}, {26, "27"}, {29, "30"}})
    EXPECT_EQ(RbUnitLetter(index), letter);
}

TEST(ReportTablesTest, SurfacesCellByCell) {
  const RbTable none = BuildSurfacesTable(RbSceneData{});
  EXPECT_EQ(none.columns, (std::vector<std::string>{"Surface", "Projectors", "Images", "Area", "Illuminance"}));
  EXPECT_TRUE(none.rows.empty());
  EXPECT_EQ(none.emptyText, "No projector in the scene.");

  RbSceneData scene;
  RbProjectorInfo dark = Single("P5", "C", 300, 200, 700);
  // A projector that does not emit still counts for image and area; only its illuminance is
  // ignored, so surface C shows 6 m² and "off" in spite of the stored 700.
  dark.emits = false;
  // The groups are interleaved and out of alphabetical order on purpose of the check: rows must
  // follow first appearance, B, A, Ungrouped, C, while P1 and P3 still share one row.
  scene.projectors = {Single("P1", "B", 400, 225, 850.2), Single("P2", "A", 0, 0, 0), Single("P3", "B", 400, 250, 850.6),
                      Single("P4", "", 2000, 1000, 620),  Single("P6", "", 100, 50, 1150), dark};
  const std::string sq = " m\u00b2";
  // Surface B sums 4 × 2.25 + 4 × 2.5 = 19 m², and its readings lie 0.4 lux apart, so they merge
  // into ~850. The ungrouped area is 200 + 0.5 = 200.5 m², a tie that rounds up to 201.
  ExpectRows(BuildSurfacesTable(scene),
             {{RbRowKind::Ordinary, {{"B"}, {"P1, P3"}, {"2 images, up to 4 \u00d7 2,25 m"}, {"19" + sq}, {"~850 lux"}}},
              {RbRowKind::Ordinary, {{"A"}, {"P2"}, {kDash}, {kDash}, {"off"}}},
              {RbRowKind::Ordinary,
               {{"Ungrouped"}, {"P4, P6"}, {"2 images, up to 20 \u00d7 10 m"}, {"201" + sq}, {"620\u20131" + kNb + "150 lux"}}},
              {RbRowKind::Ordinary, {{"C"}, {"P5"}, {"3 \u00d7 2 m"}, {"6" + sq}, {"off"}}}});
  RbSceneData close;
  // A gap of 1 lux is no longer below 0.5, so both ends are printed.
  close.projectors = {Single("P1", "S", 1, 1, 850), Single("P2", "S", 1, 1, 851)};
  EXPECT_EQ(BuildSurfacesTable(close).rows[0].cells[4].text, "850\u2013851 lux");
}

TEST(ReportTablesTest, EachKindBuildsItsTable) {
  RbSceneData scene;
  // A rig is used so that the rigs table has rows to compare as well.
  scene.projectors = {VerticalRig("P1", 2)};
  struct Case {
    int32_t kind;
    RbTable expected;
  };
  // Kinds 7 and -1 match no case and must fall back to the inventory. The tables differ in their
  // headings, so the whole-table comparison notices a wrong dispatch.
  for (const Case& c : {Case{0, BuildInventoryTable(scene)}, Case{1, BuildPlacementTable(scene)},
                        Case{2, BuildSurfacesTable(scene)}, Case{3, BuildPowerBudgetTable(scene)},
                        Case{4, BuildRigsTable(scene)}, Case{7, BuildInventoryTable(scene)},
                        Case{-1, BuildInventoryTable(scene)}})
    EXPECT_EQ(BuildReportTable(static_cast<RbTableKind>(c.kind), scene), c.expected) << c.kind;
}

}  // namespace
