// The report tables' number style, shared labels, the inventory and the power budget.
#include "report/tables/report_table.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "report/tables/report_inventory_table.h"
#include "report/tables/report_power_budget_table.h"

using namespace talvo;
using cinema::RbProjectorInfo;
using cinema::RbSceneData;

namespace {

// These are std::string objects so that expressions such as "1" + kNb + "000" concatenate; two
// bare literals could not be added.
const std::string kNb = "\u00a0";    // no-break space
const std::string kMinus = "\u2212";  // minus sign

// Reduces a table to its texts for one whole-table comparison. Row kinds are dropped, so a test
// that cares about them has to look at the rows itself. Every cell passing through is also checked
// to be not red and free of "nan", which makes this helper unfit for tables that are expected to
// mark a cell.
std::vector<std::vector<std::string>> Cells(const RbTable& t) {
  std::vector<std::vector<std::string>> out;
  for (const RbTableRow& r : t.rows) {
    std::vector<std::string> row;
    for (const RbTableCell& c : r.cells) {
      row.push_back(c.text);
      EXPECT_FALSE(c.red);
      EXPECT_EQ(c.text.find("nan"), std::string::npos);
    }
    out.push_back(row);
  }
  return out;
}

TEST(ReportTableTest, TheNumberStyle) {
  struct Case {
    double value;
    int decimals;
    std::string text;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The cases cover the edges of grouping and rounding. 999 gets no separator and 1000 gets one;
  // -0.004 rounds to zero and must lose its minus; NaN prints as zero; 1e20 has 21 digits, more
  // than a 64-bit integer holds, and still has to come out in seven groups.
  const Case cases[] = {
      {999, 0, "999"},
      {1000, 0, "1" + kNb + "000"},
      {1234.5, 1, "1" + kNb + "234,5"},
      {-1234.5, 2, kMinus + "1" + kNb + "234,50"},
      {-0.004, 2, "0,00"},
      {72000, 0, "72" + kNb + "000"},
      {-2.5, 1, kMinus + "2,5"},
      {1234567.891, 2, "1" + kNb + "234" + kNb + "567,89"},
      {nan, 1, "0,0"},
      {1e20, 0, "100" + kNb + "000" + kNb + "000" + kNb + "000" + kNb + "000" + kNb + "000" + kNb + "000"},
  };
  for (const Case& c : cases) EXPECT_EQ(RbNumber(c.value, c.decimals), c.text) << c.value;

  // "100" has no comma and must keep its zeros, while "7,0" loses the zero and then the comma left
  // at the end.
  for (const auto& [in, out] : std::vector<std::pair<std::string, std::string>>{
           {"100", "100"}, {"0,50", "0,5"}, {"7,0", "7"}, {"0,0", "0"}, {"10,50", "10,5"}, {"3,00", "3"}})
    EXPECT_EQ(RbTrimZeros(in), out) << in;

  // Both signs disappear when the printed text is zero, as for 0.3 and -0.3 with no decimals.
  // -2.25 is exactly representable in binary, so its expected 2,3 pins ties to round away from
  // zero, not to the even digit.
  const Case signed_cases[] = {{0.04, 1, "0"},  {0.05, 1, "+0,1"}, {3, 2, "+3"},          {-0.3, 0, "0"},
                               {0.3, 0, "0"},   {0, 1, "0"},       {-2.25, 1, kMinus + "2,3"}, {1500, 0, "+1" + kNb + "500"}};
  for (const Case& c : signed_cases) EXPECT_EQ(RbSigned(c.value, c.decimals), c.text) << c.value;

  EXPECT_EQ(RbMetres(1250, 1), "12,5 m");
  EXPECT_EQ(RbMetres(400, 2), "4,00 m");
  // The percent text is made with two decimals and then trimmed, so 12,50 becomes 12,5. RbMetres
  // above does not trim, which is why 400 cm stays 4,00 m.
  EXPECT_EQ(RbPercent(12.5), "+12,5" + kNb + "%");
  EXPECT_EQ(RbPercent(0), "0" + kNb + "%");
  EXPECT_EQ(RbSignedTriple(12.5, -3, 0), "+12,5 / " + kMinus + "3 / 0");
}

// Builds a rows by columns rig with its units listed row by row. That order puts the first and
// last unit in opposite corners, which RbRigNote relies on when it derives the pitches.
RbProjectorInfo Rig(int rows, int columns, double lumens, double row_pitch, double column_pitch) {
  RbProjectorInfo p;
  p.brand = "Brand";
  p.model = "Model";
  p.lumens = lumens;
  p.rigRows = rows;
  p.rigColumns = columns;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      cinema::RbRigUnit u;
      u.index = int32_t(p.units.size());
      u.row = r;
      u.column = c;
      // Offsets are centred on the rig: three columns at 80 cm give -80, 0 and 80. Vertically the
      // first row is the highest, so two rows at 125 cm give 62.5 and then -62.5.
      u.offsetH = (c - (columns - 1) / 2.0) * column_pitch;
      u.offsetV = ((rows - 1) / 2.0 - r) * row_pitch;
      p.units.push_back(u);
    }
  return p;
}

TEST(ReportTableTest, ModelLabelsAndRigNotes) {
  const RbProjectorInfo rig = Rig(2, 3, 12000, 125, 80);
  EXPECT_EQ(RbModelLabel(rig), "Brand Model (rig of 6)");
  // The pitches come back out of the offsets: 125 / 1 = 125 cm between rows and 160 / 2 = 80 cm
  // between columns. The lumen part is 6 × 12000 = 72000.
  EXPECT_EQ(RbRigNote(rig), "Rig 2 \u00d7 3 \u2014 6 machines, 1,25 m apart, 0,80 m across \u00b7 6 \u00d7 12" + kNb +
                                "000 = 72" + kNb + "000 lm");
  // One row leaves out "apart", and lumens of -1 leave out the whole lumen part.
  EXPECT_EQ(RbRigNote(Rig(1, 2, -1, 0, 90)), "Rig 1 \u00d7 2 \u2014 2 machines, 0,90 m across");
  RbProjectorInfo bare;
  EXPECT_EQ(RbModelLabel(bare), "");
  bare.rigRows = 3;
  // With brand and model both empty the rig suffix stands alone, including its leading space.
  EXPECT_EQ(RbModelLabel(bare), " (rig of 3)");
  // The counts say three rows but there are no units to measure, so the pitch falls back to zero.
  EXPECT_EQ(RbRigNote(bare), "Rig 3 \u00d7 1 \u2014 3 machines, 0,00 m apart");
  bare.model = "Custom projector";
  // A row count of 0 is raised to 1, so the label has no rig suffix.
  bare.rigRows = 0;
  EXPECT_EQ(RbModelLabel(bare), "Custom projector");
}

TEST(ReportTableTest, RowKindsAndExpandability) {
  RbTable t;
  AddNote(t, "note");
  AddMachineRow(t, {{"m"}});
  // A note does not stand in for an ordinary row; the table becomes expandable only once AddRow
  // has run.
  EXPECT_FALSE(IsExpandableTable(t));
  AddRow(t, {{"o"}});
  EXPECT_TRUE(IsExpandableTable(t));
  EXPECT_EQ(t.rows[0].kind, RbRowKind::Note);
  EXPECT_EQ(t.rows[0].cells.size(), 1u);
}

// Fills the fields that the inventory and budget cases vary. A power of -1 stands for an unknown
// figure, whereas 0 is a known one.
RbProjectorInfo Projector(const char* id, bool custom, double lumens, double power, int w, int h) {
  RbProjectorInfo p;
  p.id = id;
  p.custom = custom;
  p.model = custom ? "Custom projector" : "";
  p.lumens = lumens;
  p.power = power;
  p.resolutionWidth = w;
  p.resolutionHeight = h;
  return p;
}

TEST(ReportTableTest, InventoryCellByCell) {
  // An empty scene still yields the headings and the empty text, only without rows.
  const RbTable none = BuildInventoryTable(RbSceneData{});
  EXPECT_EQ(none.columns, (std::vector<std::string>{"ID", "Model", "Brightness", "Resolution", "Lens", "Power"}));
  EXPECT_TRUE(none.rows.empty());
  EXPECT_TRUE(none.columnWeights.empty());
  EXPECT_EQ(none.emptyText, "No projector in the scene.");

  RbSceneData scene;
  scene.projectors.push_back(Projector("P1", true, 5000, -1, 1920, 1080));
  // Brightness is shown per machine, as 4 × 10 000 lm, but power for the whole rig: 4 × 800 = 3200
  // W.
  RbProjectorInfo rig = Rig(2, 2, 10000, 100, 100);
  rig.id = "P2";
  rig.power = 800;
  rig.resolutionWidth = 1920;
  rig.resolutionHeight = 1200;
  rig.lens = "Zoom";
  // A range that starts below 1 is expected with two decimals at both ends, so 1.2 prints as 1,20.
  // The ranges further down that start at 1 or 2 get one decimal.
  rig.throwRatioMin = 0.99;
  rig.throwRatioMax = 1.2;
  scene.projectors.push_back(rig);
  // A height of 0 makes the whole resolution a dash even though the width is set. Equal ratios
  // collapse to the single value 0,80:1, shown without a lens name.
  RbProjectorInfo fixed = Projector("P3", false, -1, -1, 1920, 0);  // model missing from the database
  fixed.throwRatioMin = fixed.throwRatioMax = 0.8;
  scene.projectors.push_back(fixed);
  // 1.0 and 1.004 differ but print alike with one decimal, so a single 1,0:1 is expected.
  // Brightness 0 counts as unknown here, while power 0 prints as 0 W.
  RbProjectorInfo near = Projector("P4", false, 0, 0, 0, 0);
  near.lens = "Tele";
  near.throwRatioMin = 1.0;
  near.throwRatioMax = 1.004;
  scene.projectors.push_back(near);
  // A NaN brightness has to read as unknown; Cells would also catch it leaking into the text.
  RbProjectorInfo wide = Projector("P5", false, std::numeric_limits<double>::quiet_NaN(), 500, 3840, 2160);
  wide.lens = "Wide";
  wide.throwRatioMin = 2;
  wide.throwRatioMax = 4;
  scene.projectors.push_back(wide);
  // Neither a lens name nor a throw ratio is set, so the lens cell is a dash.
  RbProjectorInfo no_lens = Projector("P6", false, 6000, 570, 1920, 1080);
  no_lens.brand = "Borealis";
  no_lens.model = "Fjord";
  scene.projectors.push_back(no_lens);

  const std::vector<std::vector<std::string>> expected = {
      {"P1", "Custom projector", "5" + kNb + "000 lm", "1920\u00d71080", "\u2014", "unknown"},
      {"P2", "Brand Model (rig of 4)", "4 \u00d7 10" + kNb + "000 lm", "1920\u00d71200",
       "Zoom \u00b7 0,99\u20131,20:1", "3" + kNb + "200 W"},
      {"P3", "", "unknown", "\u2014", "0,80:1", "unknown"},
      {"P4", "", "unknown", "\u2014", "Tele \u00b7 1,0:1", "0 W"},
      {"P5", "", "unknown", "3840\u00d72160", "Wide \u00b7 2,0\u20134,0:1", "500 W"},
      {"P6", "Borealis Fjord", "6" + kNb + "000 lm", "1920\u00d71080", "\u2014", "570 W"},
  };
  EXPECT_EQ(Cells(BuildInventoryTable(scene)), expected);
}

TEST(ReportTableTest, PowerBudgetCellByCell) {
  const RbTable none = BuildPowerBudgetTable(RbSceneData{});
  EXPECT_EQ(none.columns, (std::vector<std::string>{"Item", "Value"}));
  EXPECT_TRUE(none.rows.empty());
  EXPECT_EQ(none.emptyText, "No projector in the scene.");

  RbSceneData scene;
  // The 5000 W must not reach any figure, since only active projectors are summed.
  RbProjectorInfo off = Projector("P1", false, 1, 5000, 1, 1);
  off.active = false;
  // Two columns make two machines, so the load is 2 × 800 + 1200 = 2800 W. That gives 2800 / 230 =
  // 12.17 A, 2800 × 3.412 = 9553.6 BTU/h and 3 units from 2 active projectors.
  RbProjectorInfo rig = Projector("P2", false, 1, 800, 1, 1);
  rig.rigColumns = 2;
  scene.projectors = {off, rig, Projector("P3", false, 1, 1200, 1, 1)};
  const std::vector<std::vector<std::string>> expected = {
      {"Projectors", "2 active of 3 (3 units)"},
      {"Total power", "2" + kNb + "800 W"},
      {"Current at 230 V", "12,2 A"},
      {"16 A circuits", "1 dedicated"},
      {"Heat output", "~ 9" + kNb + "554 BTU/h"},
      {"Per hour of operation", "~ 2,80 kWh"},
  };
  EXPECT_EQ(Cells(BuildPowerBudgetTable(scene)), expected);

  // With everything switched off the load is a known zero, so zeros are expected here and not
  // dashes. The unit count disappears as well.
  for (RbProjectorInfo& p : scene.projectors) p.active = false;
  EXPECT_EQ(Cells(BuildPowerBudgetTable(scene)),
            (std::vector<std::vector<std::string>>{{"Projectors", "0 active of 3"},
                                                   {"Total power", "0 W"},
                                                   {"Current at 230 V", "0,0 A"},
                                                   {"16 A circuits", "0 dedicated"},
                                                   {"Heat output", "~ 0 BTU/h"},
                                                   {"Per hour of operation", "~ 0,00 kWh"}}));

  struct Case {
    double power;
    const char* circuits;
  };
  // The two loads sit on either side of the one-circuit limit: 2944 W still fits, and one watt
  // more needs a second circuit. The text is read from row 3, so the test depends on the order of
  // the budget rows.
  for (const Case c : {Case{2944, "1 dedicated"}, Case{2945, "2 dedicated"}}) {
    RbSceneData one;
    one.projectors = {Projector("P1", false, 1, c.power, 1, 1)};
    EXPECT_EQ(BuildPowerBudgetTable(one).rows[3].cells[1].text, c.circuits) << c.power;
  }
}

// What the budget does not know it does not claim: with no active projector's power known,
// every figure is a dash (not 0 W, 0,0 A, 0 circuits); a load of known figures says how many
// projectors it leaves out.
TEST(ReportTableTest, PowerBudgetShowsUnknownPowerAsUnknown) {
  const std::string dash = "\u2014";
  RbSceneData customs;
  // Two custom projectors and a database model with no published figure (power -1).
  customs.projectors = {Projector("P1", true, 5000, -1, 1, 1), Projector("P2", true, 5000, -1, 1, 1),
                        Projector("P3", false, 5000, -1, 1, 1)};
  // Only the total row says how many projectors lack a figure; the rows derived from it are bare
  // dashes.
  EXPECT_EQ(Cells(BuildPowerBudgetTable(customs)),
            (std::vector<std::vector<std::string>>{{"Projectors", "3 active of 3"},
                                                   {"Total power", dash + " (3 without a published figure)"},
                                                   {"Current at 230 V", dash},
                                                   {"16 A circuits", dash},
                                                   {"Heat output", dash},
                                                   {"Per hour of operation", dash}}));

  // One 1 200 W machine known, two left out: 1200 / 230 = 5.217 A; ceil(1200 / 2944) = 1;
  // 1200 x 3.412 = 4 094.4 BTU/h; 1.20 kWh.
  RbSceneData partly = customs;
  partly.projectors.push_back(Projector("P4", false, 5000, 1200, 1, 1));
  // P3 also has no power figure, but being inactive it is not among the projectors left out, so
  // the count stays at 2.
  partly.projectors[2].active = false;  // switched off: counted nowhere but in the total
  EXPECT_EQ(Cells(BuildPowerBudgetTable(partly)),
            (std::vector<std::vector<std::string>>{{"Projectors", "3 active of 4"},
                                                   {"Total power", "1" + kNb + "200 W (2 without a published figure)"},
                                                   {"Current at 230 V", "5,2 A (2 left out)"},
                                                   {"16 A circuits", "1 dedicated (2 left out)"},
                                                   {"Heat output", "~ 4" + kNb + "094 BTU/h (2 left out)"},
                                                   {"Per hour of operation", "~ 1,20 kWh (2 left out)"}}));
}

}  // namespace
