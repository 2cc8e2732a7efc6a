// The two neighbours of lot "L8" called directly, for the cases the lot cannot reach.
#include <functional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "module_fixture.h"
#include "parity/probes/projector_probe_lots.h"

namespace {

using nlohmann::json;

using L8NeighbourTest = ModuleTest;

// Returns the message instead of letting the exception out, so a table can compare texts. A run
// that does not throw gives "no error", which no expected text equals; an exception not derived
// from std::exception still escapes.
std::string ErrorOf(const std::function<json()>& run) {
  try {
    run();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no error";
}

// Every output key must be there even with nothing to sweep. The null database shows that "GridPg"
// never asks for one.
TEST_F(L8NeighbourTest, EmptySweepsGiveEmptyArrays) {
  const json grid = talvo::RunAmGadgetsLotL8("Grid", {{"spans", json::array()}, {"trs", json::array()}});
  EXPECT_EQ(grid, json::parse(R"({"graduation": [], "log_ticks": [], "texts": []})"));
  const json pg = talvo::DispatchGeneratorLotL8(
      "GridPg", {{"trs", json::array()}, {"spans", json::array()}, {"ratios", json::array()}, {"renames", json::array()}},
      nullptr);
  EXPECT_EQ(pg, json::parse(R"({"colours": [], "gauge": [], "mids": [], "log_ticks": [], "ratios": [], "renames": [],
                                "splits": []})"));
}

// Each case leaves out just the last entry its sweep reads: the second end of a span, the fourth
// number of a ratio, the fourth text of a rename.
TEST_F(L8NeighbourTest, ShortSweepElementsAreOutOfRangeErrors) {
  const json none = json::array();
  const struct {
    const char* name;
    std::function<json()> run;
  } cases[] = {
      {"grid span", [] { return talvo::RunAmGadgetsLotL8("Grid", {{"spans", {{1.0}}}, {"trs", json::array()}}); }},
      {"pg span",
       [&] {
         return talvo::DispatchGeneratorLotL8("GridPg", {{"trs", none}, {"spans", {{1.0}}}, {"ratios", none}, {"renames", none}},
                                              nullptr);
       }},
      {"pg ratio",
       [&] {
         return talvo::DispatchGeneratorLotL8(
             "GridPg", {{"trs", none}, {"spans", none}, {"ratios", {{16, 10, 1920}}}, {"renames", none}}, nullptr);
       }},
      {"pg rename",
       [&] {
         return talvo::DispatchGeneratorLotL8(
             "GridPg", {{"trs", none}, {"spans", none}, {"ratios", none}, {"renames", {{"a", "b", "c"}}}}, nullptr);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The exact exception type is what matters: at() on a short array throws out_of_range, while
    // operator[] on a constant array would read past its end unchecked.
    EXPECT_THROW(c.run(), json::out_of_range);
  }
}

// Each side must refuse the other's sweep by name, under its own prefix. The "ComposeAutoName"
// case gives both ids so that the database test is reached, and 3e9 is finite but beyond 32 bits,
// so the range check speaks and not the finite check.
TEST_F(L8NeighbourTest, RefusalsNameWhatIsMissing) {
  const struct {
    std::function<json()> run;
    const char* error;
  } cases[] = {
      {[] { return talvo::DispatchGeneratorLotL8("Grid", json::object(), nullptr); }, "generator: no L8 function Grid"},
      {[] { return talvo::RunAmGadgetsLotL8("GridPg", json::object()); }, "am_gadgets: no L8 function GridPg"},
      {[] { return talvo::RunAmGadgetsLotL8("FormatThrowRatio", {{"style", "Gauge"}, {"tr", 1.5}}); },
       "am_gadgets has no TR style Gauge"},
      {[] { return talvo::DispatchGeneratorLotL8("ComposeAutoName", {{"projector_id", 1}, {"lens_id", 0}}, nullptr); },
       "ComposeAutoName needs a database"},
      {[] { return talvo::DispatchGeneratorLotL8("DbScanPg", json::object(), nullptr); }, "DbScanPg needs a database"},
      {[] { return talvo::DispatchGeneratorLotL8("FormatImageRatio",
                                                 {{"ratio_h", 0}, {"ratio_v", 0}, {"matrix_h", 3e9}, {"matrix_v", 1}},
                                                 nullptr); },
       "\"matrix_h\" is outside the 32-bit integer range"},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.run), c.error);
}

TEST_F(L8NeighbourTest, CatalogueItemsTakeDefaultSeriesAndLumens) {
  const json out = talvo::DispatchGeneratorLotL8(
      "BuildBrandCatalogue", {{"items", {{{"ref", 5}, {"name", "Only"}}}}}, nullptr);
  EXPECT_EQ(out["item_refs"], json::array({5}));
  EXPECT_EQ(out["first_model"], 5);
  const json explicit_defaults = talvo::DispatchGeneratorLotL8(
      "BuildBrandCatalogue", {{"items", {{{"ref", 5}, {"name", "Only"}, {"series", ""}, {"lumens", 0}}}}}, nullptr);
  // Leaving out "series" and "lumens" must equal giving them as "" and 0. The whole outputs are
  // compared, so a default showing up in the groups would be caught as well.
  EXPECT_EQ(out, explicit_defaults);
}

}  // namespace
