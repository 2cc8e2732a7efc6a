// The projector-object probes of lots L2, L13 and L14 inside the host: what a case changes of
// the process (the lens-loss preference, the relation rows the object reads) is undone whatever
// the case does, bad input fails its case only, and the gauge replay over a database.
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cinema/files.h"
#include "module_fixture.h"
#include "parity/calc_parity.h"
#include "parity/probes/projector_gauge_probes.h"
#include "parity/probes/projector_probe_lots.h"
#include "parity/probes/projector_probes.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "projector/projector_prefs.h"
#include "projector/projector_state.h"
#include "projectordatabase/database_registry.h"

#if defined(TALVO_SAMPLE_DATABASE)

namespace {

using nlohmann::json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr int kSampleModel = 1;  // a sample model with relations

// A complete context that the tests change one key at a time. The only relation belongs to the
// model and lens named below it, and its ratios are deliberately given in reverse, 2.0 before 1.2.
json Context(bool lens_loss) {
  return {{"relations",
           {{{"IdProjector", 7}, {"IdLens", 3}, {"CommercialRatioMin", 2.0}, {"CommercialRatioMax", 1.2},
             {"LuminosityLossW", 5}, {"LuminosityLossT", 15}}}},
          {"id_projector", 7},
          {"db_mode", true},
          {"has_db_data", true},
          {"built_lens_id", 3},
          {"selected_lens_id", 3},
          {"lumens", 10000.0},
          {"lens_locked", false},
          {"use_formula_range", false},
          {"custom_tr_min", 0.0},
          {"custom_tr_max", 0.0},
          {"matrix_h", 1920},
          {"matrix_v", 1200},
          {"lens_loss_preference", lens_loss}};
}

// The throw ratio of 1.6 is the middle of the context's 1.2 to 2.0 range, so a loss between 5 and
// 15 percent comes out as 10 whichever end carries which loss.
json Inputs() {
  return {{"mode", "SW"},        {"sw_m", 4.0},      {"sw_request_m", 4.0},  {"l_m", 6.0},
          {"pixel_mm", 2.0},     {"lux", 300.0},     {"throw_ratio", 1.6},   {"scene_dist_m", 0.0},
          {"target_drag", false}};
}

// Keeps the row order, so comparing two of these lists also compares the order of the relations.
std::vector<int32_t> LensIds(const std::vector<common_drave::RelationRow>& rows) {
  std::vector<int32_t> ids;
  for (const auto& r : rows) ids.push_back(r.IdLens);
  return ids;
}

// Points the shared registry at the sample database and registers both plugins for each test, then
// takes the database away again so that no test sees what another one loaded.
class ProjectorProbeTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    common_drave::GetProjectorDatabaseRegistry().SetLocations({TALVO_SAMPLE_DATABASE});
    // A failed ASSERT in SetUp keeps the test body from running, so no test goes on with a plugin
    // that is not registered.
    ASSERT_TRUE(talvo::RegisterAmGadgets());
    ASSERT_TRUE(talvo::RegisterProjectorGenerator());
  }
  void TearDown() override {
    // Simulated failures are switched off before anything else is cleaned up, since a test may
    // have stopped at an assertion while they were on.
    cinema::testing::SetFailures({});
    common_drave::GetProjectorDatabaseRegistry().SetLocations({});
    ModuleTest::TearDown();
  }
};

// Runs one case that throws, one that is refused and one that passes, and after each compares
// preferences and relations with what was there before. A failed allocation follows as the fourth
// way out.
TEST_F(ProjectorProbeTest, OverridesAreUndoneWhetherTheCaseRaisesFailsOrPasses) {
  cinema::BaseContainer prefs(talvo::kPrefsPageId);
  // The preference is stored as off while the contexts ask for it on, so an override left behind
  // would show. The second value must survive as well, because the whole container is compared.
  prefs.SetFloat(1170, 0.0);
  prefs.SetFloat(1182, 0.3);
  ASSERT_TRUE(cinema::SetWorldPluginData(talvo::kPrefsPageId, prefs, false));
  const std::vector<int32_t> database_lenses = LensIds(talvo::LensRelationsOfModel(kSampleModel));
  // With an empty list the comparisons below could not tell restored relations from lost ones.
  ASSERT_FALSE(database_lenses.empty());

  struct Case {
    const char* what;
    const char* function;
    json input;
    const char* error;  // null: the case returns
  };
  // The first input lacks "throw_dist_m" and throws on reading it. The second asks for a width of
  // 0, which is answered with "applied" false and no exception.
  const Case cases[] = {
      {"raises inside the frame", "ClampScreenWidthToThrow", {{"context", Context(true)}, {"requested_sw_m", 4.0}},
       "key 'throw_dist_m' not found"},
      {"routine refuses", "ApplyScreenWidthInput",
       {{"context", Context(true)}, {"current_sw_m", 4.0}, {"current_tr", 1.5}, {"scene_dist_m", 6.0},
        {"requested_sw_m", 0.0}},
       nullptr},
      {"passes", "RecalculateOptics", {{"context", Context(true)}, {"inputs", Inputs()}}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.error) {
      try {
        talvo::DispatchGeneratorLotL2(c.function, c.input);
        // Recorded as a failure without stopping, so the checks after the case still run even when
        // the expected error did not come.
        ADD_FAILURE() << "no error";
      } catch (const std::exception& e) {
        EXPECT_THAT(e.what(), HasSubstr(c.error));
      }
    } else {
      const json out = talvo::DispatchGeneratorLotL2(c.function, c.input);
      if (std::string(c.function) == "ApplyScreenWidthInput") {
        EXPECT_EQ(out["applied"], false);
      } else {
        // The loss is applied during the case although the stored preference is off.
        EXPECT_DOUBLE_EQ(out["lens_loss_percent"], 10.0);
      }
    }
    // Read anew after each case, since a case may have replaced the stored container and an
    // earlier pointer need not be valid any more.
    const cinema::BaseContainer* after = cinema::GetWorldPluginData(talvo::kPrefsPageId);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(*after, prefs);
    EXPECT_FALSE(talvo::GetProjectorPref1170());
    // The override gave model 7 and lens 3 only, so the sample model's own lenses come back only
    // if the database is being read again.
    EXPECT_EQ(LensIds(talvo::LensRelationsOfModel(kSampleModel)), database_lenses);
  }

  // A scratch projector that cannot be made fails the case after the overrides were set.
  cinema::testing::SetFailures({.all_allocations = true});
  // EXPECT_THROW looks at the type alone, so the inner handler compares the message and throws
  // again to let the outer check see the exception.
  EXPECT_THROW(
      {
        try {
          talvo::DispatchGeneratorLotL2("RecalculateOptics", {{"context", Context(true)}, {"inputs", Inputs()}});
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "cannot allocate a projector");
          throw;
        }
      },
      std::runtime_error);
  // Switched off before the checks, so that they run without simulated failures.
  cinema::testing::SetFailures({});
  EXPECT_EQ(*cinema::GetWorldPluginData(talvo::kPrefsPageId), prefs);
  EXPECT_EQ(LensIds(talvo::LensRelationsOfModel(kSampleModel)), database_lenses);
}

// Shows which relation row the context takes for the built lens: the first whose projector and
// lens ids both match. A row that is no object is passed over, and without a match the range stays
// at 0.8 to 1.5.
TEST(ProbeContext, BuiltLensRelationGivesTheLoadedStateItsRange) {
  const json one = {{"IdProjector", 7}, {"IdLens", 3}, {"CommercialRatioMin", 2.0}, {"CommercialRatioMax", 1.2},
                    {"FormulaRatioLWSW", "1,1*SW"}, {"LuminosityLossW", 4}, {"LuminosityLossT", 8}};
  // This row has ids only; its absent ratios read as zero and the range is expected at 0.01 for
  // both ends, not at 0.
  const json zeros = {{"IdProjector", 7}, {"IdLens", 3}};
  const json second = {{"IdProjector", 7}, {"IdLens", 3}, {"CommercialRatioMin", 3.0}, {"CommercialRatioMax", 4.0}};
  const json other_model = {{"IdProjector", 8}, {"IdLens", 3}, {"CommercialRatioMin", 3.0}};
  struct Case {
    const char* what;
    json relations;
    double lo, hi;
    bool lens_loaded;
  };
  const Case cases[] = {
      {"ratios given in reverse order", {one}, 1.2, 2.0, true},
      {"ratios of zero", {zeros}, 0.01, 0.01, true},
      {"the first of two rows with the same ids", {one, second}, 1.2, 2.0, true},
      {"no relation", json::array(), 0.8, 1.5, false},
      {"only another model's row", {other_model}, 0.8, 1.5, false},
      {"a row that is not an object, then the built lens's", {json(5), one}, 1.2, 2.0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    json context = Context(false);
    // Each case starts from a new context and a new probe, so a range or formula set by one case
    // cannot satisfy the next.
    context["relations"] = c.relations;
    talvo::ProbeProjector probe;
    talvo::ApplyProbeContext(context, &probe);
    // The count includes rows that do not match and even the one that is not an object: [5, row]
    // gives two relations.
    EXPECT_EQ(probe.relations.size(), c.relations.size());
    // The state counts as loaded even without a matching relation; relation_found alone tells
    // whether the lens was there.
    EXPECT_TRUE(probe.state.loaded);
    EXPECT_EQ(probe.state.matrix_height, 1200);
    EXPECT_DOUBLE_EQ(probe.state.throw_ratio_min, c.lo);
    EXPECT_DOUBLE_EQ(probe.state.throw_ratio_max, c.hi);
    EXPECT_EQ(probe.state.relation_found, c.lens_loaded);
    // A low end of 1.2 marks the cases where the first row was taken, the only row with a formula.
    // Both sides of the comparison come from the same literal, so the exact test on a double
    // holds.
    EXPECT_EQ(probe.state.formula_lw_sw, c.lens_loaded && c.lo == 1.2 ? "1,1*SW" : "");
  }
}

// With "db_mode" off, the matrix and lumens must arrive as object parameters and the state must
// stay unloaded.
TEST(ProbeContext, CustomProjectorsTakeMatrixAndLumensAsParameters) {
  json context = Context(false);
  context["db_mode"] = false;
  context.erase("built_lens_id");  // never read for a custom projector
  context["pixel_scale"] = 1;
  talvo::ProbeProjector probe;
  talvo::ApplyProbeContext(context, &probe);
  EXPECT_FALSE(probe.state.loaded);
  EXPECT_EQ(probe.container.GetInt32(talvo::kProjSource), 1);
  EXPECT_EQ(probe.container.GetInt32(talvo::kProjCustomMatrixW), 1920);
  EXPECT_EQ(probe.container.GetInt32(talvo::kProjCustomMatrixH), 1200);
  EXPECT_DOUBLE_EQ(probe.container.GetFloat(talvo::kProjCustomLumens), 10000);
  EXPECT_FALSE(probe.container.GetBool(talvo::kProjQuadPixel));

  // The quad-pixel refusal comes before anything is written.
  context["pixel_scale"] = 2;
  talvo::ProbeProjector refused;
  EXPECT_THROW(talvo::ApplyProbeContext(context, &refused), std::runtime_error);
  // An empty container shows that the refused call wrote no parameter at all, not merely that it
  // failed.
  EXPECT_TRUE(refused.container.IsEmpty());
}

// A missing count and a negative one both give an empty text, while 0 is a real count and gives
// "0".
TEST(ProbeInputs, PreviousLensCountIsTextOnlyWhenNotNegative) {
  const std::pair<json, std::string> counts[] = {{json(), ""}, {json(-1), ""}, {json(0), "0"}, {json(3), "3"}};
  for (const auto& [count, text] : counts) {
    json inputs = Inputs();
    // JSON null in the table stands for leaving the key out, so the default inputs are used
    // unchanged.
    if (!count.is_null()) inputs["previous_lens_count"] = count;
    talvo::ProbeProjector probe;
    talvo::ApplyProbeInputs(inputs, &probe);
    EXPECT_EQ(probe.container.GetString(talvo::kProjLensCover).GetUtf8(), text) << count.dump();
    // An absent string parameter also reads as empty, so this second check is what proves that the
    // empty text was written.
    EXPECT_TRUE(probe.container.Contains(talvo::kProjLensCover));
  }
}

// Putting back "nothing stored" is not an exact return: the entry was null before the case and is
// an empty container afterwards. The preference still reads as off.
TEST_F(ProjectorProbeTest, WithoutStoredPreferencesAnEmptyContainerIsLeft) {
  ASSERT_EQ(cinema::GetWorldPluginData(talvo::kPrefsPageId), nullptr);
  talvo::DispatchGeneratorLotL2("RecalculateOptics", {{"context", Context(true)}, {"inputs", Inputs()}});
  const cinema::BaseContainer* after = cinema::GetWorldPluginData(talvo::kPrefsPageId);
  ASSERT_NE(after, nullptr);
  EXPECT_TRUE(after->IsEmpty());
  EXPECT_FALSE(talvo::GetProjectorPref1170());
}

// The override belongs to one thread. Lens 999 stands out from the sample model's lenses, so each
// list shows whether it came from the override or from the database.
TEST_F(ProjectorProbeTest, RelationOverrideHoldsOnlyOnTheThreadThatSetIt) {
  common_drave::RelationRow probe;
  probe.IdProjector = kSampleModel;
  probe.IdLens = 999;
  talvo::SetLensRelationsOverride(std::vector{probe});
  std::vector<int32_t> elsewhere;
  // The thread is joined before the next statement, so its write to the captured list is finished
  // when the checks read it.
  std::thread([&] { elsewhere = LensIds(talvo::LensRelationsOfModel(kSampleModel)); }).join();
  EXPECT_THAT(LensIds(talvo::LensRelationsOfModel(kSampleModel)), ElementsAre(999));
  // This check is needed beside the next one, because an empty list would also pass as not being
  // the override.
  EXPECT_FALSE(elsewhere.empty());
  EXPECT_THAT(elsewhere, ::testing::Not(ElementsAre(999)));

  // A probe on another thread installs and removes its own list meanwhile: this thread's
  // stays.
  std::thread([&] {
    common_drave::RelationRow other = probe;
    other.IdLens = 555;
    talvo::SetLensRelationsOverride(std::vector{other});
    elsewhere = LensIds(talvo::LensRelationsOfModel(kSampleModel));
    // Removing the override here must clear only this thread's list; the check after the join
    // finds 999 still in place on the main thread.
    talvo::SetLensRelationsOverride(std::nullopt);
  }).join();
  EXPECT_THAT(elsewhere, ElementsAre(555));
  EXPECT_THAT(LensIds(talvo::LensRelationsOfModel(kSampleModel)), ElementsAre(999));
  // The list stays with the thread until removed, and the tests share this one, so later tests
  // would otherwise read lens 999.
  talvo::SetLensRelationsOverride(std::nullopt);
}

// Each run holds a bad case followed by a good one: the bad one must report its exact error and
// the good one must still be answered.
TEST_F(ProjectorProbeTest, BadInputFailsItsCaseAndTheRunGoesOn) {
  // JSON text has no way to write infinity or NaN, so these inputs are built in memory and not
  // parsed.
  const double inf = std::numeric_limits<double>::infinity();
  json bad_inputs = Inputs();
  bad_inputs["sw_m"] = inf;
  json bad_relation = Context(false);
  // The bad number sits inside a relation row, so the message names the row's own field and not
  // "relations".
  bad_relation["relations"][0]["CommercialRatioMin"] = -inf;
  json custom = Context(false);
  custom["db_mode"] = false;
  struct Case {
    const char* lot;
    const char* function;
    json input;
    const char* error;
  };
  const Case cases[] = {
      {"L2", "RecalculateOptics", {{"context", Context(false)}, {"inputs", bad_inputs}}, "\"sw_m\" is not a finite number"},
      {"L2", "RecalculateOptics", {{"context", bad_relation}, {"inputs", Inputs()}},
       "\"CommercialRatioMin\" is not a finite number"},
      {"L2", "RecalculateOptics", {{"inputs", Inputs()}}, "[json.exception.out_of_range.403] key 'context' not found"},
      {"L2", "RecalculateOptics", {{"context", Context(false)}}, "[json.exception.out_of_range.403] key 'inputs' not found"},
      {"L2", "RecalculateOptics", {{"context", Context(false)}, {"inputs", json::array()}},
       "[json.exception.type_error.304] cannot use at() with array"},
      {"L13", "ScreenDistance", {{"floor_m", 0.00001}, {"tr", std::nan("")}, {"sw_m", 4.0}, {"measured_m", 0.0}},
       "\"tr\" is not a finite number"},
      {"L13", "ThrowRatioToReselectLens", {{"context", custom}, {"inputs", Inputs()}, {"scene_dist_m", inf}},
       "\"scene_dist_m\" is not a finite number"},
      {"L14", "GaugeLensPick", {{"current_lens_id", 1}, {"current_tr", inf}, {"window", json::object()}},
       "\"current_tr\" is not a finite number"},
      {"L14", "GaugeBarSpan", {{"window", {{"tr_max", -inf}}}}, "\"tr_max\" is not a finite number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lot) + " " + c.function + ": " + c.error);
    json document = {{"cases",
                      {{{"name", "bad"}, {"function", c.function}, {"input", c.input}},
                       {{"name", "good"}, {"function", "RecalculateOptics"},
                        {"input", {{"context", Context(false)}, {"inputs", Inputs()}}}}}}};
    // RecalculateOptics serves as the good case for L2 and L13. L14 gets one of its own functions
    // instead, as the second case must not fail there for an unknown name.
    if (std::string(c.lot) == "L14") document["cases"][1] = {{"name", "good"}, {"function", "CoverageState"},
                                                             {"input", {{"cover_count", 1}}}, {"expected", "One"}};
    const json r = talvo::RunParityLot(c.lot, document, "in");
    // Both results must be there before they are indexed; a run that stopped at the bad case would
    // give only one.
    ASSERT_EQ(r["cases"].size(), 2u);
    EXPECT_EQ(r["cases"][0]["error"], c.error);
    EXPECT_FALSE(r["cases"][1].contains("error")) << r["cases"][1].dump();
  }
}

// An unknown function name is the quickest way to see who answered, because the error text differs
// for each lot. The cases have no "input" and the name is still what is reported.
TEST_F(ProjectorProbeTest, TheLotsAnswerWithTheirOwnHandlers) {
  const std::pair<const char*, const char*> lots[] = {{"L2", "unknown or Blender-only function: Nothing"},
                                                      {"L13", "generator: no L13 function Nothing"},
                                                      {"L14", "generator: no L14 function Nothing"}};
  for (const auto& [lot, error] : lots) {
    const json r = talvo::RunParityLot(lot, json::parse(R"({"cases": [{"name": "x", "function": "Nothing"}]})"), "in");
    EXPECT_EQ(r["cases"][0]["error"], error) << lot;
  }
  // Called directly there is no lot run to turn the exception into a result, so it reaches the
  // caller.
  EXPECT_THROW(talvo::RunAmGadgetsLotL13("Nothing", json::object()), std::runtime_error);
}

// A database of three projectors: one with two default relations, one without relations, and
// one whose matrix is missing.
const std::string kScanDatabase = R"(
CREATE TABLE Brands (IdBrand INTEGER PRIMARY KEY, Label TEXT);
CREATE TABLE Series (IdSerie INTEGER PRIMARY KEY, IdBrand INTEGER, Label TEXT);
CREATE TABLE Projectors (IdProjector INTEGER PRIMARY KEY, IdBrand INTEGER, Label TEXT, Ref TEXT, MatrixH INTEGER,
  MatrixV INTEGER, Width REAL, Height REAL, Depth REAL, Model3DName TEXT, StackMaxWNF INTEGER, IdChipTechnology TEXT,
  ChipSizeD REAL, IdLampType TEXT, LumensNormalISO REAL, LumensNormalANSI REAL, LumensEcoISO REAL, LumensEcoANSI REAL,
  ImageRatioH REAL, ImageRatioV REAL, Weight REAL, PowerNormal220 REAL, PowerEco220 REAL, HasQuadPixelDrive INTEGER,
  IdPbrMaterial INTEGER, RefreshRate REAL, ContrastRatio INTEGER, VInclination REAL, HInclination REAL,
  PowerStrike220 REAL, ChipSizeL REAL, StackHeightWNF REAL, IdChassisColor INTEGER, IdLensMounting INTEGER,
  IdSerie INTEGER);
CREATE TABLE Lenses (IdLens INTEGER PRIMARY KEY, Ref TEXT, Label TEXT, Model3DName TEXT, IdBrand INTEGER, Weight REAL,
  IdPbrMaterial INTEGER, IdLensType INTEGER, MinFValue REAL, MaxFValue REAL);
CREATE TABLE Relations (IdProjector INTEGER NOT NULL, IdLens INTEGER NOT NULL, CommercialRatioMin REAL,
  CommercialRatioMax REAL, FormulaRatioLWSW TEXT, FormulaRatioLTSW TEXT, FormulaRatioLWL TEXT, FormulaRatioLTL TEXT,
  ImageCirclePolygon TEXT, IsDefault INTEGER NOT NULL DEFAULT 0, CenterLensX REAL, CenterLensY REAL,
  PriorityLensesRange INTEGER NOT NULL DEFAULT 0, LuminosityLossW REAL, LuminosityLossT REAL,
  PRIMARY KEY (IdProjector, IdLens));
CREATE TABLE Accessories (IdAccessory INTEGER PRIMARY KEY, Label TEXT, Ref TEXT, IdAccessoryType INTEGER,
  IdBrand INTEGER, Model3DName TEXT, IdPbrMaterial INTEGER, Weight REAL);
PRAGMA user_version = 1010;
INSERT INTO Brands VALUES (1, 'Aurora Lumen');
INSERT INTO Projectors (IdProjector, IdBrand, Label, Ref, MatrixH, MatrixV, LumensNormalISO)
  VALUES (1, 1, 'One', 'P-1', 1920, 1200, 9000), (2, 1, 'Two', 'P-2', 1920, 1080, 9000),
  (3, 1, 'Three', 'P-3', 0, -5, 9000);
INSERT INTO Lenses (IdLens, Ref, Label, IdBrand) VALUES (5, 'L-5', 'Wide', 1), (6, 'L-6', 'Standard', 1),
  (7, 'L-7', 'Long', 1);
INSERT INTO Relations VALUES (1, 5, 1.2, 2.0, NULL, NULL, NULL, NULL, NULL, 1, 0, 0, 0, -1, -1);
INSERT INTO Relations VALUES (1, 6, 0.6, 1.0, NULL, NULL, NULL, NULL, NULL, 1, 0, 0, 0, -1, -1);
INSERT INTO Relations VALUES (3, 5, 1.5, 1.5, NULL, NULL, NULL, NULL, NULL, 0, 0, 0, 0, -1, -1);
)";

// The scan database, with extra statements run after it.
std::unique_ptr<common_drave::ProjectorDatabase> ScanDatabase(const std::string& extra) {
  // mkdtemp replaces the six X characters in place, so the path is kept in a string that can be
  // written and is read back from it afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / "talvo_probe_test_XXXXXX").string();
  if (!mkdtemp(pattern.data())) return nullptr;
  const std::filesystem::path file = std::filesystem::path(pattern) / "scan.db";
  sqlite3* sql = nullptr;
  int built = sqlite3_open(file.string().c_str(), &sql);
  if (built == SQLITE_OK) built = sqlite3_exec(sql, (kScanDatabase + extra).c_str(), nullptr, nullptr, nullptr);
  // sqlite3_open can hand out a handle even when it fails, so the handle is closed in every case;
  // closing a null handle does nothing.
  sqlite3_close(sql);
  auto db = std::make_unique<common_drave::ProjectorDatabase>(file);
  // Load is tried only on a database whose statements all ran, so an SQL error gives a null result
  // instead of a half-filled database.
  const bool loaded = built == SQLITE_OK && db->Load();
  // The directory is removed whether loading worked or not, before the caller uses the database,
  // so no test has to clean up.
  std::filesystem::remove_all(pattern);
  return loaded ? std::move(db) : nullptr;
}

TEST_F(ProjectorProbeTest, GaugeReplayReplaysEveryRelationRowAndADamagedOneFailsTheCase) {
  // A ratio that is no number cannot be replayed: the case fails instead of leaving the row out.
  const auto damaged =
      ScanDatabase("INSERT INTO Relations VALUES (1, 7, 1e999, 4.0, NULL, NULL, NULL, NULL, NULL, 0, 0, 0, 0, -1, -1);");
  // The damaged row must load without complaint: SQLite reads 1e999 as infinity, and the failure
  // expected next has to come from the replay.
  ASSERT_NE(damaged, nullptr);
  EXPECT_THROW(talvo::RunGaugeDbScan(*damaged), std::exception);

  const auto db = ScanDatabase("");
  ASSERT_NE(db, nullptr);
  const json report = talvo::RunGaugeDbScan(*db);
  EXPECT_EQ(report.size(), 1u);  // the models and nothing else
  const json& models = report["models"];
  ASSERT_EQ(models.size(), 3u);
  // Model 1 has lenses 5 and 6, model 2 none and model 3 only lens 5, so the three counts cover
  // several, no and one window.
  EXPECT_EQ(models[0]["relations"], 2);
  EXPECT_EQ(models[1]["relations"], 0);
  EXPECT_EQ(models[2]["relations"], 1);
  // The number of recalculations does not grow with the relations: model 3, with one relation, has
  // 24 as well.
  ASSERT_EQ(models[0]["recalcs"].size(), 24u);
  // The last default relation gives the lens; a locked lens stays.
  for (const json& r : models[0]["recalcs"]) {
    // Only the rows whose first input is true are held to lens 6, the later of the two default
    // relations 5 and 6.
    if (r["in"][0] == true) {
      EXPECT_EQ(r["lens"], 6) << r.dump();
    }
  }
  EXPECT_EQ(models[0]["sets"][0]["windows"].size(), 2u);
  EXPECT_EQ(models[0]["sets"][0]["order"].size(), 2u);
  // Two windows: every probe ratio laid out with a slot per window inside the track, the
  // probe's position on the track.
  const json& first = models[0]["sets"][0];
  // Without this the loop below would pass on an empty list without checking anything.
  ASSERT_FALSE(first["layouts"].empty());
  for (const json& layout : first["layouts"]) {
    SCOPED_TRACE(layout.dump());
    EXPECT_EQ(layout["valid"], true);
    ASSERT_EQ(layout["slots"].size(), 2u);
    const json& track = layout["track"];
    const double pos = layout["pos"];
    EXPECT_LT(layout["g"][0].get<double>(), layout["g"][1].get<double>());
    for (const json& slot : layout["slots"]) {
      ASSERT_EQ(slot.size(), 7u);
      // Entries 3 and 5 of a slot are held against entries 0 and 2 of the track, the two ends of
      // the same axis. The small margin allows for rounding in the layout.
      EXPECT_GE(slot[3].get<double>(), track[0].get<double>() - 1e-6);
      EXPECT_LE(slot[5].get<double>(), track[2].get<double>() + 1e-6);
    }
    // The longer side of the track decides the axis: a track of 0, 0, 300, 20 is 300 by 20, so the
    // position must lie between 0 and 300, the entries 0 and 2.
    const bool along_x = track[2].get<double>() - track[0].get<double>() > track[3].get<double>() - track[1].get<double>();
    const double lo = along_x ? track[0].get<double>() : track[1].get<double>();
    const double hi = along_x ? track[2].get<double>() : track[3].get<double>();
    EXPECT_GE(pos, lo - 1e-6);
    EXPECT_LE(pos, hi + 1e-6);
  }

  // Without relations: no window, one probe ratio and a scale around it.
  const json& bare = models[1];
  EXPECT_EQ(bare["relations"], 0);
  EXPECT_EQ(bare["recalcs"], json::array());
  // Without bands the scale runs from half the ratio to twice the ratio: 1.5 gives 0.75 and 3.0.
  const json empty_scale = json::parse(R"({"tr": 1.5, "bands": [], "axis_min": 0.75, "axis_max": 3.0})");
  ASSERT_EQ(bare["sets"].size(), 4u);
  for (const json& set : bare["sets"]) {
    EXPECT_EQ(set["windows"], json::array());
    EXPECT_EQ(set["picks"], json::array());
    // One probe ratio gives one row, and both scales of that row are the same when there is no
    // window to fit.
    EXPECT_EQ(set["scales"], json::array({json::array({empty_scale, empty_scale})}));
    ASSERT_EQ(set["layouts"].size(), 1u);
    EXPECT_EQ(set["layouts"][0]["tr"], 1.5);
    // The layout is still reported for the single ratio, marked as not valid and with no slots, so
    // the entry is not simply left out.
    EXPECT_EQ(set["layouts"][0]["valid"], false);
    EXPECT_EQ(set["layouts"][0]["slots"], json::array());
  }
  EXPECT_EQ(models[1]["sets"][2]["mode"], "L");

  // One single-value window: no bar order; the missing matrix reads as 1 x 1.
  EXPECT_EQ(models[2]["sets"][0]["order"], json::array());
  EXPECT_EQ(models[2]["recalcs"].size(), 24u);
}

// The replay can be built as a tree or written out directly, and the two must agree to the last
// character, including when the text starts deeper inside another document.
TEST_F(ProjectorProbeTest, GaugeReplayWrittenAsItIsMadeIsTheTreesDump) {
  const auto db = ScanDatabase("");
  ASSERT_NE(db, nullptr);
  // The reference uses two spaces a level, leaves non-ASCII characters as they are and replaces
  // broken UTF-8 instead of throwing, so the writer has to follow the same choices.
  const std::string tree = talvo::RunGaugeDbScan(*db).dump(2, ' ', false, json::error_handler_t::replace);
  // At the top and three levels down, where the result file holds a case's output: each line
  // after the first indented by six more spaces.
  std::string nested;
  for (const char c : tree) {
    nested.push_back(c);
    // The spaces go after each line break, so the first line stays as it is: it would follow a key
    // on a line that is already indented.
    if (c == '\n') nested.append(6, ' ');
  }
  for (const auto& [depth, expected] : {std::pair{0, tree}, std::pair{3, nested}}) {
    std::string text;
    common_drave::JsonTextWriter writer(text, depth);
    talvo::WriteGaugeDbScan(*db, writer);
    EXPECT_TRUE(writer.Complete());
    EXPECT_EQ(text, expected) << "depth " << depth;
  }

  // The lot's streamed form answers the replay alone.
  common_drave::JsonTreeBuilder other;
  // False means that the function was not answered here, and the next check shows that the builder
  // was left without a finished value.
  EXPECT_FALSE(talvo::StreamGeneratorLotL14("CoverageState", json{{"cover_count", 1}}, other));
  EXPECT_FALSE(other.Complete());
}

// Forty more models (ids 10 to 49) with two or three lenses each, their ranges moving with the
// id, so that the replay runs longer than the few models each worker may make ahead.
const std::string kManyModels = R"(
WITH RECURSIVE n(i) AS (SELECT 10 UNION ALL SELECT i + 1 FROM n WHERE i < 49)
INSERT INTO Projectors (IdProjector, IdBrand, Label, Ref, MatrixH, MatrixV, LumensNormalISO)
  SELECT i, 1, 'M' || i, 'R' || i, 1920 + i, 1080, 9000 FROM n;
WITH RECURSIVE n(i) AS (SELECT 10 UNION ALL SELECT i + 1 FROM n WHERE i < 49)
INSERT INTO Relations SELECT i, 5, 0.5 + i * 0.01, 1.0 + i * 0.02, NULL, NULL, NULL, NULL, NULL, i % 2, 0, 0, 0, -1, -1
  FROM n;
WITH RECURSIVE n(i) AS (SELECT 10 UNION ALL SELECT i + 1 FROM n WHERE i < 49)
INSERT INTO Relations SELECT i, 6, 1.5, 1.5 + i * 0.05, NULL, NULL, NULL, NULL, NULL, 0, 0, 0, i % 3, -1, -1 FROM n;
WITH RECURSIVE n(i) AS (SELECT 10 UNION ALL SELECT i + 1 FROM n WHERE i < 49)
INSERT INTO Relations SELECT i, 7, 3.0, 7.0, NULL, NULL, NULL, NULL, NULL, 1, 0, 0, 0, -1, -1 FROM n WHERE i % 4 = 0;
)";

// The replay's text with the given number of workers; a failure's message in error.
std::string GaugeReplayText(const common_drave::ProjectorDatabase& db, int32_t workers, std::string* error = nullptr,
                            std::size_t drain_chunk = 0) {
  // The writer fills the first string. With a drain set, finished pieces move to the second one,
  // so the full text is always the drained part followed by what is still in the first.
  std::string text, drained;
  common_drave::JsonTextWriter writer(text, 3);
  // A chunk size of 0 sets no drain, and the whole text then stays in the writer's string.
  if (drain_chunk) writer.SetDrain([&](std::string_view chunk) { drained.append(chunk); }, drain_chunk);
  try {
    talvo::WriteGaugeDbScan(db, writer, workers);
    EXPECT_TRUE(writer.Complete());
  } catch (const std::exception& e) {
    // Without a place for the message the exception goes on and fails the test. With one it is
    // kept, and the text written up to that point is still returned, which the failing-model test
    // needs.
    if (!error) throw;
    *error = e.what();
  }
  return drained + text;
}

// The number of workers may change the speed but not one character of the output, nor the order of
// the models.
TEST_F(ProjectorProbeTest, GaugeReplayOnWorkersIsTheTextOfOneWorker) {
  const auto db = ScanDatabase(kManyModels);
  ASSERT_NE(db, nullptr);
  // Three models of the base script and the forty added ones; fewer would mean that the extra
  // statements had not all taken effect.
  ASSERT_EQ(db->Projectors().size(), 43u);
  // The preference the replay turns off is put back afterwards.
  cinema::BaseContainer prefs(talvo::kPrefsPageId);
  // Stored as on here, the opposite of what the replay works with, so forgetting to put it back
  // would show in the last check.
  prefs.SetFloat(1170, 1.0);
  ASSERT_TRUE(cinema::SetWorldPluginData(talvo::kPrefsPageId, prefs, false));

  const std::string one = GaugeReplayText(*db, 1);
  // Makes sure that the text is long enough for the comparisons to mean something.
  ASSERT_GT(std::count(one.begin(), one.end(), '\n'), 10000);
  // Four workers or eight share 43 models unevenly, which brings out mistakes in joining the
  // pieces; 0 must be accepted too and give the same text.
  for (const int32_t workers : {2, 3, 4, 8, 0}) {
    EXPECT_EQ(GaugeReplayText(*db, workers), one) << workers << " workers";
  }
  // Handed over in pieces while it is made: the same text.
  for (const std::size_t chunk : {1, 4096, 1 << 20}) EXPECT_EQ(GaugeReplayText(*db, 4, nullptr, chunk), one) << chunk;
  // The tree made on four workers is the tree of one.
  common_drave::JsonTreeBuilder one_tree, four_trees;
  talvo::WriteGaugeDbScan(*db, one_tree, 1);
  talvo::WriteGaugeDbScan(*db, four_trees, 4);
  // Workers may also feed a tree builder, and the merge must then keep the model order as it does
  // for text.
  EXPECT_EQ(four_trees.Tree(), one_tree.Tree());
  EXPECT_EQ(four_trees.Tree()["models"].size(), 43u);
  EXPECT_EQ(*cinema::GetWorldPluginData(talvo::kPrefsPageId), prefs);
}

// Two models are damaged so that several workers can meet a failure in the same run; the earlier
// model in the order must win, whichever worker fails first.
TEST_F(ProjectorProbeTest, GaugeReplayOnWorkersStopsAtTheFirstFailingModel) {
  // Models 30 and 40 hold a ratio that is no number: the run fails at model 30, the models
  // before it written whole and none after it.
  const auto db = ScanDatabase(kManyModels +
                               "INSERT INTO Relations VALUES (30, 8, 1e999, 4.0, NULL, NULL, NULL, NULL, NULL, 0, 0, 0, "
                               "0, -1, -1);"
                               "INSERT INTO Relations VALUES (40, 8, 1e999, 4.0, NULL, NULL, NULL, NULL, NULL, 0, 0, 0, "
                               "0, -1, -1);");
  ASSERT_NE(db, nullptr);
  cinema::BaseContainer prefs(talvo::kPrefsPageId);
  prefs.SetFloat(1170, 1.0);
  ASSERT_TRUE(cinema::SetWorldPluginData(talvo::kPrefsPageId, prefs, false));

  std::string one_error;
  // The single-worker run sets both references, the message and the partial text, which is
  // returned in spite of the error.
  const std::string one = GaugeReplayText(*db, 1, &one_error);
  ASSERT_FALSE(one_error.empty());
  EXPECT_NE(one.find("\"id\": 30,"), std::string::npos);  // one worker starts the failing model
  for (const int32_t workers : {2, 4, 8}) {
    SCOPED_TRACE(std::to_string(workers) + " workers");
    std::string error;
    const std::string text = GaugeReplayText(*db, workers, &error);
    EXPECT_EQ(error, one_error);
    // The texts are not equal, since one worker has already begun model 30 when it fails. With
    // several workers the text must be an exact beginning of the longer one.
    EXPECT_TRUE(one.starts_with(text));
    EXPECT_NE(text.find("\"id\": 29,"), std::string::npos);
    EXPECT_EQ(text.find("\"id\": 30,"), std::string::npos);
    // Model 31 is undamaged and may already have been made by another worker, but it must not
    // appear after a failure at model 30.
    EXPECT_EQ(text.find("\"id\": 31,"), std::string::npos);
    // The text ends with model 29's closing brace, five levels down at two spaces each.
    EXPECT_TRUE(text.ends_with("\n" + std::string(10, ' ') + "}")) << text.substr(text.size() - std::min<std::size_t>(text.size(), 40));
    // The stored preference has to come back after a failed run just as after a complete one.
    EXPECT_EQ(*cinema::GetWorldPluginData(talvo::kPrefsPageId), prefs);
  }
}

// Both ways into the replay, the returned tree and the streamed form, take the database from the
// shared registry and must refuse with the same message when it is empty.
TEST_F(ProjectorProbeTest, GaugeReplayNeedsTheSharedDatabase) {
  // Takes away the sample database that SetUp has just put in place.
  common_drave::GetProjectorDatabaseRegistry().SetLocations({});
  try {
    talvo::DispatchGeneratorLotL14("DbScan", json::object());
    // Reached only if nothing was thrown; an exception of another type is not caught here and
    // fails the test by itself.
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "the shared database is not loaded");
  }
  common_drave::JsonTreeBuilder tree;
  try {
    talvo::StreamGeneratorLotL14("DbScan", json::object(), tree);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "the shared database is not loaded");
  }
  // The refusal must come without a finished value in the builder, so a failed replay cannot be
  // taken for an empty one.
  EXPECT_FALSE(tree.Complete());
}

}  // namespace

#endif
