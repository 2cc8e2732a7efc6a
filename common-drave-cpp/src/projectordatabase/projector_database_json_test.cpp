/*
 * Feeds JSON texts to LoadFromJson and checks the resulting rows, lookups, status and path. Most
 * tests go through the Load helper, which builds a new database for each text, so no case sees
 * rows from another. The first tests cover whole documents and the key of each field; table-driven
 * ones then pin how numbers, texts and booleans are converted. The last ones cover skipped
 * elements, default rows, repeated loads on one object and extreme nesting.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "projectordatabase/projector_database.h"

namespace common_drave {
namespace {

// A fresh database loaded from the text; the error text of the load in `error`.
std::unique_ptr<ProjectorDatabase> Load(const std::string& text, bool* ok = nullptr,
                                        std::string* error = nullptr) {
  // The path is a placeholder that is never opened; starting with a non-empty one lets the tests
  // see that the load empties it.
  auto db = std::make_unique<ProjectorDatabase>("/nowhere/projectors.db");
  const common_drave::Status loaded = db->LoadFromJson(text);
  // The database is returned even after a failed load, so callers can inspect the state it was
  // left in.
  if (ok) *ok = loaded.ok();
  if (error) *error = loaded.message();
  return db;
}

// Checks the ten tables that LoadFromJson can fill; the others have no JSON member.
void ExpectEmptyTables(const ProjectorDatabase& db) {
  EXPECT_TRUE(db.Brands().empty());
  EXPECT_TRUE(db.Series().empty());
  EXPECT_TRUE(db.ChassisColors().empty());
  EXPECT_TRUE(db.LensMountings().empty());
  EXPECT_TRUE(db.ChipTechnologies().empty());
  EXPECT_TRUE(db.LampTypes().empty());
  EXPECT_TRUE(db.LensTypes().empty());
  EXPECT_TRUE(db.Projectors().empty());
  EXPECT_TRUE(db.Lenses().empty());
  EXPECT_TRUE(db.Relations().empty());
}

// An object without members is a valid catalogue: each table is optional, so the load succeeds
// with nothing in it.
TEST(ProjectorDatabaseJsonTest, EmptyObjectLoadsWithEmptyTablesAndNoPath) {
  bool ok = false;
  // Starts with other text so that the comparison below proves the helper replaced it.
  std::string error = "untouched";
  const auto db = Load("{}", &ok, &error);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(db->IsLoaded());
  EXPECT_EQ(db->Status(), ProjectorDatabase::kStatusOk);
  EXPECT_TRUE(db->Path().empty());
  EXPECT_EQ(error, "");
  // Schema 1.0 comes from Reset, as the JSON reader takes no version from the document.
  EXPECT_EQ(db->Schema().major, 1);
  EXPECT_EQ(db->Schema().minor, 0);
  ExpectEmptyTables(*db);
}

// Covers valid JSON of the wrong kind as well as texts that do not parse: an unclosed brace,
// trailing characters, a comment, a number too large for a double and a trailing comma.
TEST(ProjectorDatabaseJsonTest, TextThatIsNotOneJsonObjectFails) {
  for (const char* text : {"[]", "42", "\"text\"", "null", "", "{", "{\"brands\": []} x",
                           "// note\n{}", "{\"a\": 1e999}", "{\"a\": 1,}"}) {
    // Starts as true, so the false expected below must come from the load.
    bool ok = true;
    std::string error;
    const auto db = Load(text, &ok, &error);
    EXPECT_FALSE(ok) << text;
    EXPECT_EQ(error, "not a JSON object") << text;
    EXPECT_EQ(db->Status(), ProjectorDatabase::kStatusCannotOpen) << text;
    EXPECT_FALSE(db->IsLoaded()) << text;
    EXPECT_TRUE(db->Path().empty()) << text;
    ExpectEmptyTables(*db);
  }
  // Straight through the member, without the helper.
  ProjectorDatabase db("");
  const common_drave::Status loaded = db.LoadFromJson("[]");
  // Status converts to bool in a condition, true meaning success, which the repeated-load test
  // also relies on.
  EXPECT_FALSE(loaded);
  EXPECT_EQ(loaded.message(), "not a JSON object");
}

TEST(ProjectorDatabaseJsonTest, EveryTableReadsItsOwnKeys) {
  // Neighbouring fields get different values, such as 1920 and 1080 for the matrix, so that two
  // swapped keys show up. The two 99s sit under keys the reader must ignore, and "accessories" is
  // a table it does not read.
  const auto db = Load(R"({
    "brands": [{"id_brand": 1, "label": "Acme"}],
    "series": [{"id_serie": 5, "id_brand": 1, "label": "Beam"}],
    "chassis_colors": [{"id_chassis_color": 2, "label": "Black"}],
    "lens_mountings": [{"id_lens_mounting": 3, "label": "Bayonet"}],
    "chip_technologies": [{"id_chip_technology": 4, "label": "DLP"}],
    "lamp_types": [{"id_lamp_type": 6, "label": "Laser"}],
    "lens_types": [{"id_lens_type": 7, "label": "Zoom"}],
    "projectors": [{"id_projector": 10, "id_brand": 1, "label": "Beam 200", "ref": "B-200",
      "matrix_h": 1920, "matrix_v": 1080, "width": 0.5, "height": 0.2, "depth": 0.6,
      "model_name": "body_a", "stack_max": 3, "hauteur_stack_sf": 0.25, "chip_technology": 4,
      "chip_size_d": 0.67, "chip_size_l": 0.8, "lamp_type": "6", "lumens_normal_iso": 7000,
      "lumens_normal_ansi": 6800, "lumens_eco_iso": 5000, "lumens_eco_ansi": 4900,
      "image_ratio_h": 16, "image_ratio_v": 9, "weight": 22.5, "power_normal_220": 900,
      "power_eco_220": 600, "has_quad_pixel_drive": 1, "id_pbr_material": 3, "refresh_rate": 120,
      "contrast_ratio": 20000, "v_inclination": 5.5, "h_inclination": 360,
      "power_strike_220": 1100, "id_chassis_color": 2, "id_lens_mounting": 3, "id_serie": 5}],
    "lenses": [{"id_lens": 20, "ref": "L-1", "label": "Zoom 1", "model_name": "lens_a",
      "brand": 1, "id_brand": 99, "weight": 2.5, "id_pbr_material": 4, "id_lens_type": 7,
      "min_f_value": 1.8, "max_f_value": 2.4}],
    "relations": [{"id_projo": 10, "id_projector": 99, "id_lens": 20,
      "commercial_ratio_min": 1.2, "commercial_ratio_max": 2.4,
      "formula_ratio_lw_sw": "a", "formula_ratio_lt_sw": "b", "formula_ratio_lw_l": "c",
      "formula_ratio_lt_l": "d", "is_default": true, "center_lens_x": 0.1, "center_lens_y": -0.2,
      "priority_lenses_range": 2, "luminosity_loss_w": 0.05, "luminosity_loss_t": 0.1,
      "image_circle_polygon": "[{\"x\": 1, \"y\": 2}]"}],
    "accessories": [{"id_accessory": 1}]
  })");
  ASSERT_TRUE(db->IsLoaded());
  // Stops the test here on a missing row, since the next line dereferences the result.
  ASSERT_NE(db->FindBrand(1), nullptr);
  EXPECT_EQ(db->FindBrand(1)->Label, "Acme");
  ASSERT_NE(db->FindSeries(5), nullptr);
  EXPECT_EQ(db->FindSeries(5)->IdBrand, 1);
  EXPECT_EQ(db->FindSeries(5)->Label, "Beam");
  EXPECT_EQ(db->FindChassisColor(2)->Label, "Black");
  EXPECT_EQ(db->FindLensMounting(3)->Label, "Bayonet");
  EXPECT_EQ(db->FindChipTechnology(4)->Label, "DLP");
  EXPECT_EQ(db->FindLampType(6)->Label, "Laser");
  EXPECT_EQ(db->FindLensType(7)->Label, "Zoom");

  // Points into the database's own projector vector, so it stays usable only while `db` lives and
  // is not loaded again.
  const ProjectorRow* p = db->FindProjector(10);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->IdBrand, 1);
  EXPECT_EQ(p->Label, "Beam 200");
  EXPECT_EQ(p->Ref, "B-200");
  EXPECT_EQ(p->MatrixH, 1920);
  EXPECT_EQ(p->MatrixV, 1080);
  // An exact comparison without tolerance: the parsed decimal has to be the same double as the
  // literal.
  EXPECT_EQ(p->Width, 0.5);
  EXPECT_EQ(p->Height, 0.2);
  EXPECT_EQ(p->Depth, 0.6);
  EXPECT_EQ(p->Model3DName, "body_a");
  EXPECT_EQ(p->StackMaxWNF, 3);
  EXPECT_EQ(p->StackHeightWNF, 0.25);
  // The document gives the number 4 here and the text "6" for the lamp type; both arrive as text.
  EXPECT_EQ(p->IdChipTechnology, "4");
  EXPECT_EQ(p->ChipSizeD, 0.67);
  EXPECT_EQ(p->ChipSizeL, 0.8);
  EXPECT_EQ(p->IdLampType, "6");
  EXPECT_EQ(p->LumensNormalISO, 7000.0);
  EXPECT_EQ(p->LumensNormalANSI, 6800.0);
  EXPECT_EQ(p->LumensEcoISO, 5000.0);
  EXPECT_EQ(p->LumensEcoANSI, 4900.0);
  EXPECT_EQ(p->ImageRatioH, 16.0);
  EXPECT_EQ(p->ImageRatioV, 9.0);
  EXPECT_EQ(p->Weight, 22.5);
  EXPECT_EQ(p->PowerNormal220, 900.0);
  EXPECT_EQ(p->PowerEco220, 600.0);
  // Given as the number 1 in the document, while the relation's `is_default` below is a JSON true;
  // both forms are accepted.
  EXPECT_TRUE(p->HasQuadPixelDrive);
  EXPECT_EQ(p->IdPbrMaterial, 3);
  EXPECT_EQ(p->RefreshRate, 120.0);
  EXPECT_EQ(p->ContrastRatio, 20000);
  EXPECT_EQ(p->VInclination, 5.5);
  EXPECT_EQ(p->HInclination, 360.0);
  EXPECT_EQ(p->PowerStrike220, 1100.0);
  EXPECT_EQ(p->IdChassisColor, 2);
  EXPECT_EQ(p->IdLensMounting, 3);
  EXPECT_EQ(p->IdSerie, 5);
  EXPECT_EQ(db->Projectors().size(), 1u);

  const LensRow* l = db->FindLens(20);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->Ref, "L-1");
  EXPECT_EQ(l->Label, "Zoom 1");
  EXPECT_EQ(l->Model3DName, "lens_a");
  EXPECT_EQ(l->IdBrand, 1);  // "brand", not "id_brand"
  EXPECT_EQ(l->Weight, 2.5);
  EXPECT_EQ(l->IdPbrMaterial, 4);
  EXPECT_EQ(l->IdLensType, 7);
  EXPECT_EQ(l->MinFValue, 1.8);
  EXPECT_EQ(l->MaxFValue, 2.4);
  // No JSON key feeds this field, so it shows the row type's default.
  EXPECT_EQ(l->LuminosityLoss, 0.0);

  const RelationRow* r = db->FindRelation(10, 20);  // "id_projo", not "id_projector"
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->CommercialRatioMin, 1.2);
  EXPECT_EQ(r->CommercialRatioMax, 2.4);
  EXPECT_EQ(r->FormulaRatioLWSW, "a");
  EXPECT_EQ(r->FormulaRatioLTSW, "b");
  EXPECT_EQ(r->FormulaRatioLWL, "c");
  EXPECT_EQ(r->FormulaRatioLTL, "d");
  EXPECT_TRUE(r->IsDefault);
  EXPECT_EQ(r->CenterLensX, 0.1);
  EXPECT_EQ(r->CenterLensY, -0.2);
  EXPECT_EQ(r->PriorityLensesRange, 2);
  EXPECT_EQ(r->LuminosityLossW, 0.05);
  EXPECT_EQ(r->LuminosityLossT, 0.1);
  // The document does contain "image_circle_polygon", but FillRelation does not read it, so both
  // the text and the points stay empty.
  EXPECT_TRUE(r->ImageCirclePolygon.empty());
  EXPECT_TRUE(r->ImageCirclePoints.empty());
  // Compares addresses: both lookups must lead to the same row in the relation table, not to equal
  // copies.
  EXPECT_EQ(db->FindDefaultRelation(10), r);

  EXPECT_TRUE(db->Accessories().empty());
  EXPECT_TRUE(db->PbrMaterials().empty());
}

// One projector whose member "key" holds the JSON value `json` (none for an empty text).
std::unique_ptr<ProjectorDatabase> LoadProjector(const std::string& key, const std::string& json) {
  // For example, key "width" with json "true" gives {"projectors": [{"width": true}]}.
  const std::string member = json.empty() ? "" : "\"" + key + "\": " + json;
  return Load("{\"projectors\": [{" + member + "}]}");
}

TEST(ProjectorDatabaseJsonTest, ProjectorValuesFollowTheLenientReaders) {
  struct Case {
    const char* key;
    const char* json;
    double expected;
  };
  // The two defaults tell the outcomes apart. A null weight gives the default -1, but false gives
  // 0, because it was converted. Texts are read by their leading number after optional blanks, so
  // " 3.5kg" gives 3.5, and "abc" gives 0 rather than a default.
  const Case doubles[] = {
      {"width", "\"1.25 m\"", 1.25}, {"width", "\"abc\"", 0.0},  {"width", "true", 1.0},
      {"width", "null", 0.0},        {"width", "", 0.0},          {"width", "{}", 0.0},
      {"width", "[2]", 0.0},         {"weight", "null", -1.0},    {"weight", "", -1.0},
      {"weight", "\" 3.5kg\"", 3.5}, {"weight", "false", 0.0},    {"lumens_eco_ansi", "\"\"", 0.0},
  };
  for (const Case& c : doubles) {
    const auto db = LoadProjector(c.key, c.json);
    ASSERT_EQ(db->Projectors().size(), 1u);
    const ProjectorRow& p = db->Projectors()[0];
    // Keys other than "width" and "weight" fall through to LumensEcoANSI, so a case with a new key
    // needs its own branch here.
    const double got = std::string(c.key) == "width" ? p.Width
                       : std::string(c.key) == "weight" ? p.Weight
                                                        : p.LumensEcoANSI;
    EXPECT_EQ(got, c.expected) << c.key << " " << c.json;
  }
}

TEST(ProjectorDatabaseJsonTest, IntegerFieldsAreRangeCheckedBeforeTruncation) {
  struct Case {
    const char* json;
    int32_t contrast;  // N-1 reader: out of range gives -1
    int32_t matrix;    // N reader: out of range gives 0
  };
  // Fractions are cut toward zero, so -7.9 gives -7. The int32 limits themselves are accepted and
  // the next integer on either side gives the default. Infinity and NaN can only arrive as texts,
  // and they give the default as well.
  const Case cases[] = {
      {"1500.9", 1500, 1500},
      {"-7.9", -7, -7},
      {"null", -1, 0},
      {"", -1, 0},
      {"2147483647", 2147483647, 2147483647},
      {"-2147483648", INT32_MIN, INT32_MIN},
      {"2147483648", -1, 0},
      {"-2147483649", -1, 0},
      {"1e300", -1, 0},
      {"-1e300", -1, 0},
      {"9223372036854775807", -1, 0},
      {"18446744073709551615", -1, 0},
      {"\"4294967297\"", -1, 0},
      {"\"1e999\"", -1, 0},
      {"\"-1e999\"", -1, 0},
      {"\"inf\"", -1, 0},
      {"\"nan\"", -1, 0},
      {"\"1080p\"", 1080, 1080},
      {"true", 1, 1},
  };
  for (const Case& c : cases) {
    const std::string value = c.json;
    // The same value goes under both keys, so each case is read once with default -1 and once with
    // default 0.
    const auto db = Load("{\"projectors\": [{" +
                         (value.empty() ? std::string() : "\"contrast_ratio\": " + value + ", \"matrix_h\": " + value) +
                         "}]}");
    ASSERT_EQ(db->Projectors().size(), 1u) << c.json;
    EXPECT_EQ(db->Projectors()[0].ContrastRatio, c.contrast) << c.json;
    EXPECT_EQ(db->Projectors()[0].MatrixH, c.matrix) << c.json;
  }
  // An identifier beyond int32 is no identifier rather than a different one.
  const auto db = Load(R"({"projectors": [{"id_projector": 4294967297}]})");
  // 4294967297 is 2^32 + 1, so keeping only its low 32 bits would give 1. The lookup of 1 below
  // proves that no such wrapping happens.
  EXPECT_EQ(db->Projectors()[0].IdProjector, 0);
  EXPECT_EQ(db->FindProjector(1), nullptr);
}

TEST(ProjectorDatabaseJsonTest, TextFieldsWriteNumbersAsIntegers) {
  struct Case {
    const char* json;
    const char* ref;
  };
  // The fraction is dropped before writing, so 12.7 becomes "12" and -0.2 becomes "0" without a
  // minus sign. 1e20 is beyond a 64-bit integer and is still written in full, without an exponent.
  // Booleans, null, objects and arrays give no text.
  const Case cases[] = {{"12.7", "12"},    {"-3.9", "-3"}, {"true", ""},     {"null", ""},
                        {"42", "42"},      {"\"X-1\"", "X-1"}, {"{}", ""},   {"[]", ""},
                        {"-0.2", "0"},     {"1e20", "100000000000000000000"}};
  for (const Case& c : cases) {
    const auto db = Load(std::string("{\"lenses\": [{\"ref\": ") + c.json + "}]}");
    ASSERT_EQ(db->Lenses().size(), 1u) << c.json;
    EXPECT_EQ(db->Lenses()[0].Ref, c.ref) << c.json;
  }
}

TEST(ProjectorDatabaseJsonTest, BooleanFieldsReadNumbersAndTexts) {
  struct Case {
    const char* json;
    bool is_default;
  };
  // Any non-zero number is true, even 0.1, which shows that the value is not cut to an integer
  // first. Texts are read as numbers: "abc" counts as 0 and is false, while "nan" is not equal to
  // 0 and is true.
  const Case cases[] = {{"\"0\"", false}, {"\"2\"", true}, {"1", true},     {"0", false},
                        {"0.0", false},   {"0.1", true},   {"\"abc\"", false}, {"null", false},
                        {"[1]", false},   {"{}", false},   {"true", true},   {"\"nan\"", true}};
  for (const Case& c : cases) {
    const auto db = Load(std::string("{\"relations\": [{\"is_default\": ") + c.json + "}]}");
    ASSERT_EQ(db->Relations().size(), 1u) << c.json;
    EXPECT_EQ(db->Relations()[0].IsDefault, c.is_default) << c.json;
  }
}

TEST(ProjectorDatabaseJsonTest, RowsKeepArrayOrderAndOtherElementsAreSkipped) {
  const auto db = Load(R"({
    "projectors": [{"id_projector": 7, "label": "first"}, 3, "x", null, [1],
                   {"id_projector": 7, "label": "second"}, {}],
    "lenses": {"id_lens": 1},
    "relations": null,
    "brands": "Acme",
    "series": [{"ID_SERIE": 4, "Label": "case differs"}]
  })");
  ASSERT_TRUE(db->IsLoaded());
  // Seven elements, four of which are not objects, leave three rows; the empty object counts as a
  // row.
  ASSERT_EQ(db->Projectors().size(), 3u);
  EXPECT_EQ(db->Projectors()[0].Label, "first");
  EXPECT_EQ(db->Projectors()[1].Label, "second");
  EXPECT_EQ(db->Projectors()[2].IdProjector, 0);
  EXPECT_EQ(db->FindProjector(7)->Label, "second");  // the later row of a shared key
  // Neither a single object, a null nor a text is treated as a one-row table, and none of them
  // fails the load.
  EXPECT_TRUE(db->Lenses().empty());
  EXPECT_TRUE(db->Relations().empty());
  EXPECT_TRUE(db->Brands().empty());
  ASSERT_EQ(db->Series().size(), 1u);
  // Keys are case-sensitive, so the row exists but none of its fields were found.
  EXPECT_EQ(db->Series()[0].IdSerie, 0);
  EXPECT_TRUE(db->Series()[0].Label.empty());
}

// Keeps two sets of defaults in step: the ones passed to the JSON readers and the ones the row
// types declare. A change to one of them alone fails here for the fields compared.
TEST(ProjectorDatabaseJsonTest, EmptyRowObjectsGiveDefaultRows) {
  const auto db = Load(R"({"projectors": [{}], "lenses": [{}], "relations": [{}]})");
  // `at` throws on an empty table, which fails the test instead of reading past the end.
  const ProjectorRow p = db->Projectors().at(0);
  const ProjectorRow defaults;
  EXPECT_EQ(p.ContrastRatio, defaults.ContrastRatio);
  EXPECT_EQ(p.StackHeightWNF, defaults.StackHeightWNF);
  EXPECT_EQ(p.LumensNormalISO, defaults.LumensNormalISO);
  EXPECT_EQ(p.Weight, defaults.Weight);
  EXPECT_EQ(p.ImageRatioH, defaults.ImageRatioH);
  EXPECT_EQ(p.IdChipTechnology, defaults.IdChipTechnology);
  EXPECT_EQ(db->Lenses().at(0).Weight, LensRow{}.Weight);
  EXPECT_EQ(db->Relations().at(0).LuminosityLossW, RelationRow{}.LuminosityLossW);
  EXPECT_EQ(db->Relations().at(0).PriorityLensesRange, 0);
}

TEST(ProjectorDatabaseJsonTest, LoadingAgainResetsTheTablesButKeepsTheCache) {
  ProjectorDatabase db("/nowhere/projectors.db");
  // Holding a shared pointer keeps the first cache alive, so a new cache could not take its
  // address and pass the last check.
  const auto cache = db.GeometryCache();
  ASSERT_TRUE(db.LoadFromJson(R"({"brands": [{"id_brand": 1}], "projectors": [{"id_projector": 3}]})"));
  // This document has no "projectors" member, so projector 3 can disappear only through the reset,
  // not by being overwritten.
  ASSERT_TRUE(db.LoadFromJson(R"({"brands": [{"id_brand": 2}]})"));
  EXPECT_EQ(db.Brands().size(), 1u);
  EXPECT_EQ(db.FindBrand(1), nullptr);
  EXPECT_NE(db.FindBrand(2), nullptr);
  EXPECT_TRUE(db.Projectors().empty());
  EXPECT_EQ(db.FindProjector(3), nullptr);

  // A failed load also drops the earlier rows and index entries; brand 2 from the load before must
  // be gone.
  EXPECT_FALSE(db.LoadFromJson("[]"));
  EXPECT_FALSE(db.IsLoaded());
  EXPECT_TRUE(db.Brands().empty());
  EXPECT_EQ(db.FindBrand(2), nullptr);
  EXPECT_EQ(db.GeometryCache(), cache);
}

// A reader that recursed once per bracket could exhaust the stack at this depth.
TEST(ProjectorDatabaseJsonTest, DeepNestingNeverCrashes) {
  const std::size_t depth = 100000;
  bool ok = true;
  // Unclosed brackets: the text ends before the value does. The balanced text after it must fail
  // too, having no object at the top.
  Load(std::string(depth, '['), &ok);
  EXPECT_FALSE(ok);
  Load(std::string(depth, '[') + std::string(depth, ']'), &ok);
  EXPECT_FALSE(ok);
  // Nested values inside a table are skipped elements or ignored members.
  const std::string nested = std::string(depth, '[') + std::string(depth, ']');
  // The nested value appears twice: as an array element, which is skipped for not being an object,
  // and as a label, which gives an empty text. Depth inside a table is therefore no reason to fail
  // the load.
  const auto db = Load("{\"projectors\": [" + nested + ", {\"label\": " + nested + "}]}", &ok);
  EXPECT_TRUE(ok);
  ASSERT_EQ(db->Projectors().size(), 1u);
  EXPECT_TRUE(db->Projectors()[0].Label.empty());
}

}  // namespace
}  // namespace common_drave
