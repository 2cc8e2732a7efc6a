#include "lenses/projector_lenses.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace common_drave {
namespace {

// Projector 1 has five relations; projector 2 one; lens 19 has no lens row.
constexpr const char* kDocument = R"({
  "projectors": [{"id_projo": 1, "label": "P1"}, {"id_projo": 2, "label": "P2"}],
  "lenses": [
    {"id_lens": 10, "label": "Zoom B"},
    {"id_lens": 11, "label": "Zoom A"},
    {"id_lens": 12, "ref": "FIX-1"},
    {"id_lens": 13, "label": "Zoom A"},
    {"id_lens": 14},
    {"id_lens": 15, "label": "\u00e9cran"}
  ],
  "relations": [
    {"id_projo": 1, "id_lens": 10, "commercial_ratio_min": 1.2, "commercial_ratio_max": 2.0,
     "priority_lenses_range": 0, "formula_ratio_lw_sw": "1,5"},
    {"id_projo": 1, "id_lens": 11, "commercial_ratio_min": 0.0, "commercial_ratio_max": 0.0,
     "priority_lenses_range": 0},
    {"id_projo": 2, "id_lens": 12, "commercial_ratio_min": 0.3, "commercial_ratio_max": 0.4},
    {"id_projo": 1, "id_lens": 12, "commercial_ratio_min": 0.8, "commercial_ratio_max": 1.1,
     "priority_lenses_range": 1, "is_default": true},
    {"id_projo": 1, "id_lens": 13, "commercial_ratio_min": 1.2, "commercial_ratio_max": 1.8,
     "priority_lenses_range": 0},
    {"id_projo": 1, "id_lens": 19, "commercial_ratio_min": 3.0, "commercial_ratio_max": 4.0},
    {"id_projo": 1, "id_lens": 14, "commercial_ratio_min": -1, "commercial_ratio_max": 5.0,
     "priority_lenses_range": 0},
    {"id_projo": 1, "id_lens": 15, "commercial_ratio_min": 0.0, "commercial_ratio_max": 0.0,
     "priority_lenses_range": 0}
  ]
})";

class ProjectorLensesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(db_.LoadFromJson(kDocument)); }

  std::vector<int32_t> Ids(const std::vector<const LensRow*>& lenses) const {
    std::vector<int32_t> ids;
    for (const LensRow* l : lenses) ids.push_back(l->IdLens);
    return ids;
  }

  ProjectorDatabase db_{""};
};

TEST_F(ProjectorLensesTest, RelationsOfProjectorInTableOrder) {
  const std::vector<RelationRow> relations = RelationsOfProjector(db_, 1);
  std::vector<int32_t> lenses;
  for (const RelationRow& r : relations) lenses.push_back(r.IdLens);
  EXPECT_EQ(lenses, (std::vector<int32_t>{10, 11, 12, 13, 19, 14, 15}));
  EXPECT_EQ(relations[0].FormulaRatioLWSW, "1,5");  // formulas are kept
  EXPECT_TRUE(RelationsOfProjector(db_, 0).empty());
  EXPECT_TRUE(RelationsOfProjector(db_, -1).empty());
  EXPECT_TRUE(RelationsOfProjector(db_, 7).empty());
}

TEST_F(ProjectorLensesTest, ProjectorLensWindows) {
  const std::vector<LensThrowWindow> windows =
      CollectProjectorLensWindows(db_, 1, OpticsMode::SW, 3.0, 0.0, 1920, 1080);
  std::vector<int32_t> ids;
  for (const LensThrowWindow& w : windows) ids.push_back(w.lens_id);
  EXPECT_EQ(ids, (std::vector<int32_t>{14, 11, 15, 10, 13, 19, 12}));
  EXPECT_DOUBLE_EQ(windows[3].tr_min, 1.5);  // the wide formula of lens 10
  EXPECT_TRUE(CollectProjectorLensWindows(db_, 0, OpticsMode::SW, 3.0, 0.0, 1920, 1080).empty());
}

TEST_F(ProjectorLensesTest, MenuOrder) {
  // Priority 0: ranged lenses by minimum, maximum, label (13 "Zoom A" 1.2-1.8
  // before 10 1.2-2.0); then unranged by label ("Lens" of 14 with a negative
  // minimum, "Zoom A" of 11, the UTF-8 label of 15 after ASCII); priority 1 last.
  EXPECT_EQ(Ids(SortedLensesOfProjector(db_, 1, false)), (std::vector<int32_t>{13, 10, 14, 11, 15, 12}));
  EXPECT_TRUE(SortedLensesOfProjector(db_, 5, false).empty());
}

TEST_F(ProjectorLensesTest, RangeOrderOfTheRelationList) {
  // Priority, then minimum, then maximum; no labels, so equal keys keep the
  // relation list's order.
  EXPECT_EQ(Ids(SortedLensesOfProjector(db_, 1, true)), (std::vector<int32_t>{14, 11, 15, 13, 10, 12}));
}

TEST_F(ProjectorLensesTest, LensesWithoutRelationSortAsPriorityZero) {
  std::vector<const LensRow*> lenses = {db_.FindLens(12), db_.FindLens(10), db_.FindLens(11)};
  // For projector 2 only lens 12 has a relation (0.3 to 0.4, priority 0).
  SortLensesForMenu(db_, 2, lenses, false);
  EXPECT_EQ(Ids(lenses), (std::vector<int32_t>{12, 11, 10}));
  SortLensesForMenu(db_, 2, lenses, true);
  EXPECT_EQ(Ids(lenses), (std::vector<int32_t>{11, 10, 12}));
}

}  // namespace
}  // namespace common_drave
