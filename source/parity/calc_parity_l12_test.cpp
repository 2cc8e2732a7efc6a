/*
 * Checks the case dispatcher, the database cache and the probes, mostly on one small database
 * written out below, so that expected values can be traced by hand to its rows. Database tests
 * first load that document through the cache and then work on the pointer it returns, which stays
 * valid only until another document is loaded. Where a sample database is configured at build
 * time, a second fixture points the registry at it and runs the full scan, checking counts and
 * relations between fields instead of fixed values.
 */
#include "parity/calc_parity_l12.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "module_fixture.h"
#include "parity/calc_parity_l12_probes.h"
#include "parity/probes/projector_probe_lots.h"
#include "projectordatabase/database_registry.h"
#include "scenehook/projector_scenehook.h"

using nlohmann::json;

namespace {

// Two brands with projectors and one without; projector 1 has two lenses (10 the default),
// projector 2 none, projector 3 one lens with a zero window; lens 12 belongs to projector 3 only.
const char* const kDatabase = R"({
  "brands": [{"id_brand": 1, "label": "Zeta"}, {"id_brand": 2, "label": "Alpha"}, {"id_brand": 3, "label": "Empty"}],
  "chip_technologies": [{"id_chip_technology": 1, "label": "DLP"}],
  "lamp_types": [{"id_lamp_type": 1, "label": "Laser"}],
  "projectors": [
    {"id_projector": 1, "id_brand": 1, "label": "Z-Beam", "ref": "ZB-1", "matrix_h": 1920, "matrix_v": 1200,
     "chip_technology": "1", "lamp_type": "1", "lumens_normal_ansi": 7000, "has_quad_pixel_drive": true},
    {"id_projector": 2, "id_brand": 2, "label": "A-Lone", "matrix_h": 1280, "matrix_v": 800,
     "chip_technology": "x", "lamp_type": ""},
    {"id_projector": 3, "id_brand": 2, "label": "A-Two"}],
  "lenses": [{"id_lens": 12, "ref": "L-12"}, {"id_lens": 10, "ref": "L-10", "label": "Wide"},
             {"id_lens": 11, "ref": "L-11"}],
  "relations": [
    {"id_projo": 1, "id_lens": 11, "commercial_ratio_min": 2.0, "commercial_ratio_max": 1.2, "priority_lenses_range": 2},
    {"id_projo": 1, "id_lens": 10, "commercial_ratio_min": 0.8, "commercial_ratio_max": 1.1, "is_default": true,
     "priority_lenses_range": 1},
    {"id_projo": 3, "id_lens": 12}]})";

// The input is taken by value, so the caller's object stays without the database. A different
// document can be passed to force a reload or a load error.
json WithDatabase(json input, const char* database = kDatabase) {
  input["database"] = json::parse(database);
  return input;
}

// Turns the outcome into text, so that refusals can be compared in a table. A call that succeeds
// gives "no error", which fails any comparison with an expected message.
std::string ErrorOf(const std::string& function, const json& input) {
  try {
    talvo::HandleCaseSetL12(function, input);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no error";
}

using CaseSetL12Test = ModuleTest;

TEST_F(CaseSetL12Test, RefusalsNameTheCaseOrTheDatabase) {
  struct Case {
    const char* function;
    json input;
    const char* error;
  };
  // The same unknown name appears with and without a database, because the database is looked up
  // before the name is rejected. An array input counts as carrying none. The id 4e9 lies above
  // 2147483647, the largest 32-bit integer, and must be refused rather than wrapped.
  const Case cases[] = {
      {"BrandsForMenu", json::object(), "BrandsForMenu: the case carries no database"},
      {"Nope", json::object(), "Nope: the case carries no database"},
      {"Nope", json::array(), "Nope: the case carries no database"},
      {"Nope", WithDatabase(json::object()), "unknown or Blender-only function: Nope"},
      {"InfoTab", WithDatabase(json::object()), "unknown or Blender-only function: InfoTab"},
      {"BrandsForMenu", WithDatabase(json::object(), "\"text\""), "database: not a JSON object"},
      {"DefaultLensForProjector", WithDatabase({{"id_projector", 4e9}}),
       "\"id_projector\" is outside the 32-bit integer range"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.function, c.input), c.error) << c.function << " " << c.input;
}

TEST_F(CaseSetL12Test, TheDispatchersRefuseUnknownNamesAndDatabaseCasesWithoutOne) {
  const json input = {{"id_projector", 1}};
  // Takes the dispatcher as a parameter so that both can be tried alike, with no database each
  // time. Only runtime_error is caught; any other exception type would fail the test.
  const auto error = [&](auto run, const char* name) -> std::string {
    try {
      run(name, input, nullptr);
    } catch (const std::runtime_error& e) {
      return e.what();
    }
    return "no error";
  };
  for (const char* name : {"Brands", "Pick", "InfoTab", "SpecCard"}) {
    EXPECT_EQ(error(talvo::DispatchGeneratorLotL12, name), std::string("generator: L12 ") + name + " needs a database");
  }
  // The two dispatchers do not know the same names: ParseId succeeds only through the gadgets one
  // and SpecParseId only through the generator. The generator's message for a name it lacks is the
  // same as for a missing database.
  EXPECT_EQ(error(talvo::DispatchGeneratorLotL12, "ParseId"), "generator: L12 ParseId needs a database");
  EXPECT_EQ(error(talvo::RunAmGadgetsLotL12, "SpecParseId"), "am_gadgets: no L12 function SpecParseId");
  // Without a database the sheet is the empty one, not an error.
  const json sheet = talvo::RunAmGadgetsLotL12("InfoSheet", input, nullptr);
  EXPECT_EQ(sheet["sections"], json::array());
  EXPECT_EQ(sheet["empty_reason"], "No model selected.");
}

TEST_F(CaseSetL12Test, CasesWithTheSameDocumentShareOneDatabaseAndAFailedLoadKeepsIt) {
  const common_drave::ProjectorDatabase* first = talvo::LoadCaseDatabase(WithDatabase(json::object()));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Projectors().size(), 3u);
  // Another spacing and key order of the same document.
  json same = json::parse(kDatabase);
  // The replacement is equal in content to the first brand, so the compact text comes out the same
  // and the cache must hit.
  same["brands"][0] = json::parse(R"({ "label" : "Zeta",   "id_brand" : 1 })");
  // Comparing addresses proves reuse; equal contents would also pass after a reload. The extra id
  // in the input must play no part, as only the document is compared.
  EXPECT_EQ(talvo::LoadCaseDatabase({{"database", same}, {"id_projector", 2}}), first);

  const json other = WithDatabase(json::object(), R"({"projectors": [{"id_projector": 5}]})");
  // From here the first pointer is no longer valid, so the checks below use only the second.
  const common_drave::ProjectorDatabase* second = talvo::LoadCaseDatabase(other);
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(second->Projectors().size(), 1u);
  EXPECT_EQ(second->Projectors()[0].IdProjector, 5);

  // An array is valid JSON but not a loadable document, so the failure comes from the loader and
  // not from the parser.
  EXPECT_THROW(talvo::LoadCaseDatabase(WithDatabase(json::object(), "[]")), std::runtime_error);
  // The same address again shows that the failed load replaced neither the database nor its
  // remembered text.
  EXPECT_EQ(talvo::LoadCaseDatabase(other), second);
  EXPECT_EQ(second->Projectors().size(), 1u);
  EXPECT_EQ(talvo::LoadCaseDatabase(json::object()), nullptr);
  // A bare string that happens to read "database" is not an object, so it carries no document.
  EXPECT_EQ(talvo::LoadCaseDatabase(json("database")), nullptr);
}

TEST_F(CaseSetL12Test, PicksReportTheRelationTheyFound) {
  const common_drave::ProjectorDatabase& db = *talvo::LoadCaseDatabase(WithDatabase(json::object()));
  struct Case {
    int32_t projector, lens;
    bool has_projector, has_relation;
    int32_t lens_after;
    double throw_ratio, tr_after;
  };
  // In the first row the stored pair is 2.0 and 1.2, and the pick takes the lower bound, 1.2. In
  // the second, lens 0 asks for the default, which is lens 10 with lower bound 0.8. In the last
  // two no relation is found: the reported ratio is 0.0, while the ratio after the pick stays at
  // the 1.234 it started with.
  const Case cases[] = {
      {1, 11, true, true, 11, 1.2, 1.2},          // the pair's window, reversed in the file
      {1, 0, true, true, 10, 0.8, 0.8},           // the default relation
      {2, 12, true, false, 12, 0.0, 1.234},       // no relation: lens and ratio as they were
      {999999, 7, false, false, 7, 0.0, 1.234},   // unknown model
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.projector << "/" << c.lens);
    const json pick = talvo::ProbeProjectorPick(db, c.projector, c.lens);
    EXPECT_EQ(pick["has_projector"], c.has_projector);
    EXPECT_EQ(pick["has_relation"], c.has_relation);
    EXPECT_EQ(pick["lens_id"], c.lens_after);
    EXPECT_DOUBLE_EQ(pick["throw_ratio"].get<double>(), c.throw_ratio);
    EXPECT_DOUBLE_EQ(pick["tr_after"].get<double>(), c.tr_after);
    // Ties the two fields together instead of fixing either: the frame counts as reset exactly
    // when the choice after the pick is below 1001.
    EXPECT_EQ(pick["reset_frame"], pick["frame_after"].get<int32_t>() < 1001);
    // Pins the number of fields, so one added to or dropped from the pick is noticed here.
    EXPECT_EQ(pick.size(), 9u);
  }
}

TEST_F(CaseSetL12Test, SpecSheetsFlattenTheInformationTab) {
  const common_drave::ProjectorDatabase& db = *talvo::LoadCaseDatabase(WithDatabase(json::object()));
  // Lens 11 has no label in the document, so the lens name expected below is its reference,
  // "L-11".
  const json quad = talvo::ProbeSpecSheet(db, 1, 11, true, 0);
  EXPECT_EQ(quad["has_projector"], true);
  EXPECT_EQ(quad["brand"], "Zeta");
  EXPECT_EQ(quad["model"], "Z-Beam");
  EXPECT_EQ(quad["ref"], "ZB-1");
  EXPECT_EQ(quad["chip_technology"], "DLP");
  EXPECT_EQ(quad["has_quad_pixel_drive"], true);
  // Quad pixels double each side of the 1920 x 1200 matrix, giving 3840 x 2400. The numbers have
  // passed through the tab's text and back, so this also exercises the matrix reader.
  EXPECT_EQ((std::vector<int>{quad["matrix_h"], quad["matrix_v"], quad["xpr_matrix_h"], quad["xpr_matrix_v"]}),
            (std::vector<int>{1920, 1200, 3840, 2400}));
  EXPECT_EQ(quad["has_lens"], true);
  EXPECT_EQ(quad["lens_name"], "L-11");
  EXPECT_EQ(quad["info_tab"].size(), 24u);
  EXPECT_EQ(quad["card"]["found"], true);

  // Projector 2 has no relations and quad pixels are off, so the matrix text holds one pair only
  // and the XPR fields stay 0.
  const json plain = talvo::ProbeSpecSheet(db, 2, 0, false, 0);
  EXPECT_EQ(plain["has_quad_pixel_drive"], false);
  EXPECT_EQ((std::vector<int>{plain["matrix_h"], plain["matrix_v"], plain["xpr_matrix_h"], plain["xpr_matrix_v"]}),
            (std::vector<int>{1280, 800, 0, 0}));
  EXPECT_EQ(plain["has_lens"], false);
  EXPECT_EQ(plain["lens_name"], "");

  // An unknown model still gets a full tab of 24 entries, whose texts must flatten to empty
  // strings and zeros. That is why the absence of a model has to be read from has_projector or
  // from the card.
  const json unknown = talvo::ProbeSpecSheet(db, 999999, 0, false, 0);
  EXPECT_EQ(unknown["has_projector"], false);
  EXPECT_EQ(unknown["card"]["found"], false);
  EXPECT_EQ(unknown["info_tab"].size(), 24u);
  for (const char* key : {"brand", "model", "ref", "chip_technology", "lamp_type", "chassis_color", "lens_mounting",
                          "lens_name", "lens_type"}) {
    EXPECT_EQ(unknown[key], "") << key;
  }
  for (const char* key : {"matrix_h", "matrix_v", "xpr_matrix_h", "xpr_matrix_v"}) EXPECT_EQ(unknown[key], 0) << key;
  EXPECT_EQ(unknown["has_lens"], false);
}

TEST_F(CaseSetL12Test, ScanEntriesFollowTheRelationsAndTheLensOrder) {
  const common_drave::ProjectorDatabase& db = *talvo::LoadCaseDatabase(WithDatabase(json::object()));
  struct Case {
    int32_t projector;
    json catalog;
    std::vector<int32_t> window_lenses;
    std::vector<int32_t> pick_lenses;  // the picks' requested lenses
    size_t sheets;
    json fk;
  };
  // Without accessories the sheet count is the number of related lenses plus two: 4, 2 and 3. The
  // foreign keys read 1 from the text "1", and 0 from "x", from an empty text and from columns
  // that projector 3 leaves out.
  const Case cases[] = {
      // Lenses 10 and 11 by priority; 12, first in lens order, is not related.
      {1, json::array({10, 0.8}), {10, 11}, {0, 10, 11, 12}, 4, json::array({1, 1, 1, 1})},
      // No relations: only the lens-0 pick and that of the first lens row, two sheets.
      {2, json::array({0, 0.0}), {}, {0, 12}, 2, json::array({0, 0, 0, 0})},
      // Lens 12 is related, so the first unrelated lens in lens order is 10.
      {3, json::array({12, 0.0}), {12}, {0, 12, 10}, 3, json::array({0, 0, 0, 0})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.projector);
    const json entry = talvo::DbScanModelEntry(db, *db.FindProjector(c.projector));
    EXPECT_EQ(entry["catalog"], c.catalog);
    EXPECT_EQ(entry["fk"], c.fk);
    std::vector<int32_t> windows;
    for (const json& w : entry["windows"]) windows.push_back(w[0]);
    EXPECT_EQ(windows, c.window_lenses);
    ASSERT_EQ(entry["picks"].size(), c.pick_lenses.size());
    for (size_t i = 0; i < c.pick_lenses.size(); ++i) {
      // Each pick is compared with a fresh probe for the expected lens, which checks the order of
      // the picks as well as their content.
      EXPECT_EQ(entry["picks"][i], talvo::ProbeProjectorPick(db, c.projector, c.pick_lenses[i])) << i;
    }
    EXPECT_EQ(entry["sheets"].size(), c.sheets);
  }
  // Projector 1's window of the reversed pair, and its lumens from the ANSI value.
  const json p1 = talvo::DbScanModelEntry(db, *db.FindProjector(1));
  // Index 1 is lens 11, second by priority. The stored bounds keep their order, 2.0 then 1.2,
  // while the computed window is sorted.
  EXPECT_EQ(p1["windows"][1], json::parse(R"([11, 2.0, 1.2, {"hi": 2.0, "lo": 1.2}])"));
  EXPECT_EQ(p1["lumens"], 7000.0);
  EXPECT_EQ(p1["report_lumens"], 7000.0);
  // The sheets with a related lens run with quad pixels on, the others off.
  EXPECT_EQ(p1["sheets"][1]["xpr_matrix_h"], 3840);
  EXPECT_EQ(p1["sheets"][1]["sheet"]["sections"][0]["cells"][2][0], "ENHANCED RESOLUTION");
  EXPECT_EQ(p1["sheets"][0]["sheet"]["sections"][0]["cells"][2][0], "NATIVE RESOLUTION");
  EXPECT_EQ(p1["sheets"][3]["sheet"]["sections"][0]["cells"][2][0], "NATIVE RESOLUTION");
}

// Lens 0 comes first and is unrelated, so the search ends there without a pick and lens 6 is never
// reached. That leaves the lens-0 pick alone; going on to lens 6 would make two.
TEST_F(CaseSetL12Test, AFirstUnrelatedLensBelowIdOneAddsNoPick) {
  const common_drave::ProjectorDatabase& db = *talvo::LoadCaseDatabase(WithDatabase(
      json::object(), R"({"projectors": [{"id_projector": 4}], "lenses": [{"id_lens": 0}, {"id_lens": 6}]})"));
  const json entry = talvo::DbScanModelEntry(db, db.Projectors()[0]);
  EXPECT_EQ(entry["picks"].size(), 1u);
  EXPECT_EQ(entry["windows"], json::array());
}

TEST_F(CaseSetL12Test, InfoTabTextReadsTheDashAsEmpty) {
  const json tab = {{"6010", "-"}, {"6011", "Z"}, {"6012", ""}};
  EXPECT_EQ(talvo::InfoTabText(tab, 6010), "");
  EXPECT_EQ(talvo::InfoTabText(tab, 6011), "Z");
  EXPECT_EQ(talvo::InfoTabText(tab, 6012), "");
  // A missing parameter must throw and not read as empty, which would look the same as a dash.
  EXPECT_THROW(talvo::InfoTabText(tab, 6020), json::out_of_range);
}

#if defined(TALVO_SAMPLE_DATABASE)

std::string FileBytes(const std::filesystem::path& path) {
  // Binary mode keeps line-ending translation from altering the bytes that are compared.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class CaseSetL12SharedTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    // Set after the base fixture is ready and cleared before it is torn down, so that the sample
    // path does not carry over into later tests.
    common_drave::GetProjectorDatabaseRegistry().SetLocations({TALVO_SAMPLE_DATABASE});
  }
  void TearDown() override {
    common_drave::GetProjectorDatabaseRegistry().SetLocations({});
    ModuleTest::TearDown();
  }
};

TEST_F(CaseSetL12SharedTest, TheScanCoversEveryModelAndLeavesTheSharedFileAsItWas) {
  const std::string before = FileBytes(TALVO_SAMPLE_DATABASE);
  // Guards the comparison below: an unreadable file would give empty text both times and pass as
  // unchanged.
  ASSERT_FALSE(before.empty());
  // The scan never looks at its input, so a null one is enough.
  const json scan = talvo::HandleCaseSetL12("DbScan", nullptr);
  // A case with its own database runs as well, to show that loading one does not write to the
  // shared file either.
  talvo::HandleCaseSetL12("SpecSheetOf", WithDatabase({{"id_projector", 1}}));
  EXPECT_EQ(FileBytes(TALVO_SAMPLE_DATABASE), before);

  const auto db = talvo::GetSharedProjectorDatabase();
  ASSERT_NE(db, nullptr);
  ASSERT_EQ(scan["models"].size(), db->Projectors().size());
  EXPECT_EQ(scan["brands"], talvo::DispatchGeneratorLotL12("Brands", json::object(), db.get()));
  for (size_t i = 0; i < db->Projectors().size(); ++i) {
    const common_drave::ProjectorRow& row = db->Projectors()[i];
    const json& model = scan["models"][i];
    SCOPED_TRACE(row.IdProjector);
    EXPECT_EQ(model["id"], row.IdProjector);
    // The generator's and the library's lumens must agree for each row of the sample data.
    EXPECT_EQ(model["lumens"], model["report_lumens"]);
    const size_t lenses = db->LensesOfProjector(row.IdProjector).size();
    // The scan skips a lens without a relation row, so equal counts mean that none was skipped.
    EXPECT_EQ(model["windows"].size(), lenses);
    // The lens-0 pick, one per related lens, and at most one unrelated lens.
    EXPECT_GE(model["picks"].size(), 1 + lenses);
    EXPECT_LE(model["picks"].size(), 2 + lenses);
    // Lens 0, one per related lens with quad pixels on, the custom frame, one per accessory.
    EXPECT_EQ(model["sheets"].size(), 2 + lenses + db->ProjectorAccessoriesOf(row.IdProjector).size());
    // Each sheet must find its model, whatever the lens or frame, since the ids come from the rows
    // themselves.
    for (const json& sheet : model["sheets"]) EXPECT_EQ(sheet["has_projector"], true);
  }
  const json& unknown = scan["unknown_model"];
  ASSERT_EQ(unknown.size(), 2u);
  EXPECT_EQ(unknown[0]["has_projector"], false);
  EXPECT_EQ(unknown[0]["card"]["found"], false);
  EXPECT_EQ(unknown[1]["has_projector"], false);
  EXPECT_EQ(unknown[1]["has_relation"], false);
}

TEST_F(CaseSetL12SharedTest, TheScanNeedsTheSharedDatabase) {
  // Replaces the sample location set by the fixture with a path that cannot be opened, so the
  // shared database is absent.
  common_drave::GetProjectorDatabaseRegistry().SetLocations({"/nonexistent/projectors.db"});
  EXPECT_EQ(ErrorOf("DbScan", json::object()), "the shared database is not loaded");
}

#endif

}  // namespace
