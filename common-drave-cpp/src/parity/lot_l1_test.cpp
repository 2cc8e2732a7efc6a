/*
 * Checks the JSON forms of throw windows and relations. Random windows must survive writing to
 * text and reading back, an empty object must give a row with its default members, and the list
 * reader must take arrays, objects and null but raise for other values.
 */
#include "parity/lot_l1.h"

#include <random>
#include <stdexcept>

#include <gtest/gtest.h>

namespace common_drave {
namespace {

using nlohmann::json;

TEST(LotL1, WindowsReadBackEqualAfterWriting) {
  std::mt19937_64 rng(17);
  std::uniform_real_distribution<double> u(-10.0, 10.0);
  std::uniform_int_distribution<int32_t> id(INT32_MIN, INT32_MAX);
  for (int i = 0; i < 1000; ++i) {
    LensThrowWindow w;
    w.lens_id = id(rng);
    w.tr_min = u(rng);
    w.tr_max = u(rng);
    w.fit = id(rng);
    // The two remainders run through all four flag pairs: 0 sets both, 1 neither, 2 only the
    // first, 3 only the second.
    w.is_default = i % 2 == 0;
    w.commercial_min = u(rng);
    w.commercial_max = u(rng);
    w.formula_min = u(rng);
    w.formula_max = u(rng);
    w.has_formulas = i % 3 == 0;
    // The trip goes through text, so the exact comparisons below also need each printed double to
    // read back as the same value.
    const LensThrowWindow back = LensThrowWindowFromJson(json::parse(LensThrowWindowToJson(w).dump()));
    EXPECT_EQ(back.lens_id, w.lens_id);
    EXPECT_EQ(back.tr_min, w.tr_min);
    EXPECT_EQ(back.tr_max, w.tr_max);
    EXPECT_EQ(back.fit, w.fit);
    EXPECT_EQ(back.is_default, w.is_default);
    EXPECT_EQ(back.commercial_min, w.commercial_min);
    EXPECT_EQ(back.commercial_max, w.commercial_max);
    EXPECT_EQ(back.formula_min, w.formula_min);
    EXPECT_EQ(back.formula_max, w.formula_max);
    EXPECT_EQ(back.has_formulas, w.has_formulas);
  }
}

TEST(LotL1, AnEmptyRelationIsAFreshRow) {
  const RelationRow r = RelationRowFromJson(json::object());
  EXPECT_EQ(r.IdProjector, 0);
  EXPECT_EQ(r.IdLens, 0);
  EXPECT_TRUE(r.FormulaRatioLWSW.empty() && r.FormulaRatioLTL.empty());
  EXPECT_FALSE(r.IsDefault);
  EXPECT_TRUE(r.ImageCirclePoints.empty());
  // An absent loss reads as -1.0, which stays distinct from a loss of zero.
  EXPECT_EQ(r.LuminosityLossW, -1.0);
  EXPECT_EQ(r.LuminosityLossT, -1.0);
}

TEST(LotL1, ListsReadArraysObjectsAndNull) {
  EXPECT_TRUE(LensThrowWindowsFromJson(nullptr).empty());
  const auto from_object = LensThrowWindowsFromJson(json::parse(R"({"b": {"lens_id": 2}, "a": {"lens_id": 1}})"));
  ASSERT_EQ(from_object.size(), 2u);
  // The library keeps object members sorted by key, so "a" comes first although the text gives it
  // second.
  EXPECT_EQ(from_object[0].lens_id, 1);
  EXPECT_THROW(LensThrowWindowsFromJson(json(3)), json::type_error);
  EXPECT_THROW(LensThrowWindowFromJson(json::parse(R"({"is_default": 1})")), json::type_error);
}

}  // namespace
}  // namespace common_drave
