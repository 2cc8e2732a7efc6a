/*
 * Checks the catalog queries against expected results in three settings: plain values built inside
 * a test, a small fixture database, and a database that was never loaded. The rule tests call the
 * sort, unknown-value, extents, throw-window and lumens functions directly, while the fixture
 * tests run lookups whose results depend on rows in several tables. The same projectors, lenses
 * and accessories recur from test to test, so changing one fixture row can alter the expectations
 * of several tests. Lists are compared in order, because the order is part of the result. The
 * warm-up tests count the entries of the geometry cache and therefore need it to start empty.
 */
#include "projectordatabase/catalog_queries.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "projectordatabase/catalog_test_support.h"

namespace common_drave {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Ids tell entries with equal names apart, so comparing them shows whether a sort kept the input
// order of ties.
std::vector<int32_t> EntryIds(const std::vector<CatalogEntry>& entries) {
  std::vector<int32_t> ids;
  for (const CatalogEntry& e : entries) ids.push_back(e.Id);
  return ids;
}

std::vector<std::string> EntryNames(const std::vector<CatalogEntry>& entries) {
  std::vector<std::string> names;
  for (const CatalogEntry& e : entries) names.push_back(e.Name);
  return names;
}

// The empty name is a prefix of the others and comes first, then "B" (0x42), "a", "ab" and the
// three "b" entries in input order 1, 4, 7. The accented name starts with byte 0xC3, which is 195
// unsigned and so sorts last; compared as a signed char it would be negative and land before "B".
TEST(CatalogRules, SortIsStableByUnsignedBytes) {
  const std::vector<CatalogEntry> entries = {{1, "b"}, {2, "\xC3\x89toile"}, {3, "B"}, {4, "b"},
                                             {5, "ab"},  {6, "a"},           {7, "b"}, {8, ""}};
  const auto sorted = SortCatalogEntriesByName(entries);
  EXPECT_THAT(EntryIds(sorted), ElementsAre(8, 3, 6, 5, 1, 4, 7, 2));
}

TEST(CatalogRules, UnknownSpecValues) {
  struct Case {
    double value;
    bool zero_too, unknown;
  };
  // Negative zero equals zero, so it is unknown when zero_too is set. The value 1e-300 stays
  // known, which rules out a tolerance around zero. NaN fails both the "below 0" and the "equals
  // 0" comparison and so counts as known.
  for (const Case& c : {Case{-1, false, true}, Case{0, false, false}, Case{0, true, true}, Case{-0.0, true, true},
                        Case{kNaN, true, false}, Case{kNaN, false, false}, Case{3, true, false},
                        Case{-kInf, false, true}, Case{kInf, true, false}, Case{1e-300, true, false}}) {
    EXPECT_EQ(IsUnknownSpec(c.value, c.zero_too), c.unknown) << c.value << " " << c.zero_too;
    // The replacement 7.0 occurs in no case as an input, so getting it back proves that the value
    // was replaced.
    const double expected = c.unknown ? 7.0 : c.value;
    const double got = SpecValue(c.value, 7.0, c.zero_too);
    // NaN compares unequal to itself, so EXPECT_EQ would fail even when SpecValue hands the NaN
    // through as required.
    if (std::isnan(expected)) {
      EXPECT_TRUE(std::isnan(got));
    } else {
      EXPECT_EQ(got, expected) << c.value << " " << c.zero_too;
    }
  }
}

TEST(CatalogRules, ModelExtentsOfVertices) {
  Mesh3D mesh = MakeMesh3D();
  // A mesh without vertices has no bounds: Valid stays false and both corners stay at zero. Zero
  // corners alone do not tell this apart from a real point at the origin, so callers have to test
  // Valid.
  ModelExtents none = ComputeModelExtents(mesh);
  EXPECT_FALSE(none.Valid);
  EXPECT_EQ(none.Min.x, 0.0);
  EXPECT_EQ(none.Max.z, 0.0);

  // A single vertex is both corners at once. Bounds that started from zero instead of the first
  // vertex would give a minimum of (0, 0, 0) here.
  mesh.vertices = {{1, 2, 3}};
  ModelExtents one = ComputeModelExtents(mesh);
  EXPECT_TRUE(one.Valid);
  EXPECT_EQ(one.Min, (Vector3D{1, 2, 3}));
  EXPECT_EQ(one.Max, (Vector3D{1, 2, 3}));

  // Polygons play no part; a NaN after the first vertex changes nothing.
  mesh.vertices = {{1, 2, 3}, {-1, 5, 3}, {kNaN, kNaN, kNaN}, {4, -2, 0.5}};
  mesh.polygons = {{0, 1, 2, -1}};
  ModelExtents many = ComputeModelExtents(mesh);
  // The axes are bounded independently, so a corner need not be a vertex: the minimum takes x = -1
  // from the second vertex and y = -2 and z = 0.5 from the fourth.
  EXPECT_EQ(many.Min, (Vector3D{-1, -2, 0.5}));
  EXPECT_EQ(many.Max, (Vector3D{4, 5, 3}));
}

// Over random vertex clouds the extents contain every vertex and touch the
// cloud on each side.
TEST(CatalogRules, ModelExtentsBoundTheVertices) {
  // The fixed seed makes the generator repeat its sequence on each run, so a failing cloud can be
  // reproduced.
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> coordinate(-50.0, 50.0);
  // The count starts at 1 because an empty cloud would give invalid extents and fail the ASSERT
  // below.
  std::uniform_int_distribution<int> count(1, 40);
  for (int trial = 0; trial < 500; ++trial) {
    Mesh3D mesh = MakeMesh3D();
    const int n = count(rng);
    for (int i = 0; i < n; ++i) mesh.vertices.push_back({coordinate(rng), coordinate(rng), coordinate(rng)});
    const ModelExtents e = ComputeModelExtents(mesh);
    ASSERT_TRUE(e.Valid);
    // One flag for each of the six sides of the box. Containment alone would also accept a box
    // that is too large; requiring a vertex on each side forces the tight one.
    bool touches[6] = {};
    for (const Vector3D& v : mesh.vertices) {
      EXPECT_TRUE(e.Min.x <= v.x && v.x <= e.Max.x && e.Min.y <= v.y && v.y <= e.Max.y && e.Min.z <= v.z &&
                  v.z <= e.Max.z);
      // Exact comparison is intended: a bound has to be the coordinate of some vertex, not a value
      // that was rounded or padded.
      touches[0] |= v.x == e.Min.x;
      touches[1] |= v.x == e.Max.x;
      touches[2] |= v.y == e.Min.y;
      touches[3] |= v.y == e.Max.y;
      touches[4] |= v.z == e.Min.z;
      touches[5] |= v.z == e.Max.z;
    }
    for (bool t : touches) EXPECT_TRUE(t);
  }
}

// GoogleTest creates a new fixture object for each TEST_F, so models cached by one test do not
// show up in the cache counts of another.
class CatalogQueryTest : public ::testing::Test {
 protected:
  testing::CatalogDatabase fixture_;
  // Members are initialized in declaration order, so fixture_ has to stay above this reference,
  // which is bound from it. Being const, it limits the tests to the const interface of the
  // database.
  const ProjectorDatabase& db_ = fixture_.db();
};

TEST_F(CatalogQueryTest, ProjectorsOfABrandSortedByName) {
  const auto all = ProjectorCycle(db_, 0);
  // The two projectors named "Arc" keep their Ref order (A-1, then A-2).
  EXPECT_THAT(EntryIds(all), ElementsAre(4, 2, 1, 5, 3, 7, 6));
  EXPECT_THAT(EntryNames(all), ElementsAre("Arc", "Arc", "Beam 200", "Ghost", "Projector", "R-7", "Zen"));
  // A negative brand id means "no brand filter", just as 0 does.
  EXPECT_THAT(EntryIds(ProjectorCycle(db_, -1)), ElementsAre(4, 2, 1, 5, 3, 7, 6));
  // The filter keeps the order of the full list: 4, 1, 3 is that list without the projectors of
  // other brands.
  EXPECT_THAT(EntryIds(ProjectorCycle(db_, 1)), ElementsAre(4, 1, 3));
  EXPECT_THAT(ProjectorCycle(db_, 3), IsEmpty());
  // The filter compares the brand id stored on the projector and needs no brand row, so brand 99
  // still finds projector 5 although it is missing from the brand list.
  EXPECT_THAT(EntryIds(ProjectorCycle(db_, 99)), ElementsAre(5));
}

TEST_F(CatalogQueryTest, BrandsThatHaveProjectors) {
  // Borealis has no projector; projector 5's brand 99 has no row.
  std::vector<int32_t> table_order;
  for (const LookupRow* row : BrandsWithProjectors(db_)) table_order.push_back(row->Id);
  EXPECT_THAT(table_order, ElementsAre(1, 2, 4, 5));
  // Comparing pointers shows that the result refers to the database's own rows and not to copies,
  // so the pointers must not be used after the database is gone.
  EXPECT_EQ(BrandsWithProjectors(db_)[0], db_.FindBrand(1));
  const auto brands = Brands(db_);
  EXPECT_THAT(EntryIds(brands), ElementsAre(1, 2, 4, 5));
  // Byte order puts upper case before lower case, hence "Zephyr Optics" before "aurora", and the
  // accented name comes last.
  EXPECT_THAT(EntryNames(brands), ElementsAre("Aurora Lumen", "Zephyr Optics", "aurora", "\xC3\x89toile"));
}

// This fallback goes further than the one in ResolveLensThrowRatio. For projector 3, which has no
// default relation, it still gives the first lens, 10, whereas ResolveLensThrowRatio asked for the
// unrelated lens 11 keeps 11 and finds no relation. Without any lens the result is 0.
TEST_F(CatalogQueryTest, DefaultLens) {
  struct Case {
    int32_t projector, lens;
  };
  // 1: its default relation; 2: the default relation's lens 78 has no row, so
  // the first lens by priority; 3: no default, first lens; 4, 0, 42: no lenses.
  for (const Case& c : {Case{1, 11}, Case{2, 10}, Case{3, 10}, Case{4, 0}, Case{0, 0}, Case{42, 0}}) {
    EXPECT_EQ(db_.DefaultLensOfProjector(c.projector), c.lens) << c.projector;
  }
}

TEST_F(CatalogQueryTest, LensAndThrowRatioOnAModelChange) {
  struct Case {
    int32_t projector, lens;
    double ratio;
    bool projector_found, relation_found;
    int32_t id_lens;
    double tr;
  };
  // The relation is looked up for the requested lens first, then the projector's default relation
  // is tried, and the lens of the relation that was found replaces the request. For (1, 99) that
  // gives lens 11 and the low end of its window, 0.8. Without a relation the requested lens is
  // returned unchanged with ratio 0.0, a value no found relation can give because its window
  // starts at 0.01 or above.
  const Case cases[] = {
      {1, 10, 0, true, true, 10, 1.2},        // window (2.0, 1.2) sorted
      {1, 10, 5, true, true, 10, 2.0},        // clamped to hi
      {1, 10, 1.5, true, true, 10, 1.5},      // inside
      {1, 10, 0.3, true, true, 10, 1.2},      // raised to lo
      {1, 10, -1, true, true, 10, 1.2},       // not > 0: lo
      {1, 10, kNaN, true, true, 10, 1.2},     // not > 0: lo
      {1, 10, kInf, true, true, 10, 2.0},     // clamped to hi
      {1, 12, 0, true, true, 12, 0.01},       // (0, 0)
      {1, 12, 3, true, true, 12, 0.01},       // hi raised to lo
      {1, 13, 0, true, true, 13, 0.01},       // no values
      {1, 14, 9, true, true, 14, 1.5},        // a single value
      {1, 15, 0, true, true, 15, 3.0},        // the infinite side is missing: the finite side
      {1, 15, 9, true, true, 15, 3.0},        // ... is the whole window
      {1, 0, 0, true, true, 11, 0.8},         // no lens asked: the default relation
      {1, 99, 0, true, true, 11, 0.8},        // no relation: the default relation's lens
      {1, 77, 0, true, true, 77, 1.0},        // a relation whose lens has no row still counts
      {3, 11, 2, true, false, 11, 0.0},       // no relation and no default: nothing
      {4, 0, 2, true, false, 0, 0.0},         // a projector without relations
      {42, 10, 2, false, false, 10, 0.0},     // no such projector
      {0, -3, 0, false, false, -3, 0.0},
  };
  // Guards the two lens 15 cases: if the stored minimum were not really infinite, they would pass
  // or fail on an ordinary pair and say nothing about a missing side.
  ASSERT_TRUE(std::isinf(db_.FindRelation(1, 15)->CommercialRatioMin));
  for (const Case& c : cases) {
    // Adds the case to the message of any check that fails below, since the checks share the same
    // source lines for the whole table.
    SCOPED_TRACE(::testing::Message() << c.projector << "/" << c.lens << " " << c.ratio);
    const LensThrowRatioPick pick = ResolveLensThrowRatio(db_, c.projector, c.lens, c.ratio);
    EXPECT_EQ(pick.ProjectorFound, c.projector_found);
    EXPECT_EQ(pick.RelationFound, c.relation_found);
    EXPECT_EQ(pick.IdLens, c.id_lens);
    EXPECT_DOUBLE_EQ(pick.ThrowRatio, c.tr);
    // The reset flags are expected even when no projector or relation was found, so they cannot
    // serve as a sign of success.
    EXPECT_TRUE(pick.ResetFrame);
    EXPECT_TRUE(pick.ResetAccessory);
    EXPECT_TRUE(pick.QuadPixelOff);
  }
}

TEST_F(CatalogQueryTest, InfoRecordResolvesLabels) {
  const ProjectorInfo info = GetProjectorInfo(db_, 1, 10, false);
  EXPECT_TRUE(info.Found);
  EXPECT_EQ(info.IdProjector, 1);
  EXPECT_EQ(info.BrandLabel, "Aurora Lumen");
  EXPECT_EQ(info.SeriesLabel, "Alpha");
  EXPECT_EQ(info.Label, "Beam 200");
  EXPECT_EQ(info.Ref, "B-200");
  EXPECT_EQ(info.DisplayName, "Beam 200");
  EXPECT_EQ(info.Model3DName, "body_a");
  EXPECT_EQ(info.ChipTechnologyLabel, "DLP");
  EXPECT_EQ(info.LampTypeLabel, "Lamp");
  EXPECT_EQ(info.ChassisColorLabel, "White");
  EXPECT_EQ(info.LensMountingLabel, "Interchangeable");
  EXPECT_DOUBLE_EQ(info.ImageRatioH, 16);
  EXPECT_DOUBLE_EQ(info.ChipSizeD, 0.67);
  EXPECT_DOUBLE_EQ(info.ChipSizeL, 0.8);
  EXPECT_DOUBLE_EQ(info.RefreshRate, 120);
  EXPECT_EQ(info.ContrastRatio, 20000);
  EXPECT_DOUBLE_EQ(info.LumensEcoANSI, 3400);
  EXPECT_DOUBLE_EQ(info.Depth, 0.6);
  EXPECT_DOUBLE_EQ(info.Weight, 22.5);
  EXPECT_DOUBLE_EQ(info.PowerStrike220, 1100);
  EXPECT_DOUBLE_EQ(info.HInclination, 360);
  EXPECT_EQ(info.StackMaxWNF, 3);
  EXPECT_DOUBLE_EQ(info.StackHeightWNF, 0.25);

  EXPECT_TRUE(info.LensFound);
  EXPECT_EQ(info.IdLens, 10);
  EXPECT_EQ(info.LensDisplayName, "Zoom 10");
  EXPECT_EQ(info.LensRef, "LX-10");
  EXPECT_EQ(info.LensModel3DName, "lens_a");
  EXPECT_EQ(info.LensTypeLabel, "Zoom");
  EXPECT_DOUBLE_EQ(info.MinFValue, 1.8);
  EXPECT_DOUBLE_EQ(info.MaxFValue, 2.4);
  EXPECT_DOUBLE_EQ(info.LensWeight, 3.5);
  EXPECT_TRUE(info.RelationFound);
  // The relation stores the pair as (2.0, 1.2); the record shows it sorted. The window below
  // equals it because both sides are finite and above the 0.01 floor.
  EXPECT_DOUBLE_EQ(info.CommercialRatioMin, 1.2);
  EXPECT_DOUBLE_EQ(info.CommercialRatioMax, 2.0);
  EXPECT_DOUBLE_EQ(info.ThrowRatioMin, 1.2);
  EXPECT_DOUBLE_EQ(info.ThrowRatioMax, 2.0);
  EXPECT_DOUBLE_EQ(info.LuminosityLossW, 0.05);
  EXPECT_DOUBLE_EQ(info.LuminosityLossT, 0.07);

  // Labels whose rows are missing stay empty: chip "x1" and lamp
  // "99999999999" are no ids, series, colour and mounting 7 have no rows.
  const ProjectorInfo zen = GetProjectorInfo(db_, 6, 0, false);
  EXPECT_EQ(zen.BrandLabel, "\xC3\x89toile");
  EXPECT_EQ(zen.ChipTechnologyLabel, "");
  EXPECT_EQ(zen.LampTypeLabel, "");
  EXPECT_EQ(zen.SeriesLabel, "");
  EXPECT_EQ(zen.ChassisColorLabel, "");
  EXPECT_EQ(zen.LensMountingLabel, "");
  EXPECT_EQ(GetProjectorInfo(db_, 7, 0, false).DisplayName, "R-7");
  // A brand id without a row leaves the label empty instead of failing the whole record.
  EXPECT_EQ(GetProjectorInfo(db_, 5, 0, false).BrandLabel, "");

  // This lens shows its Ref as display name, the fallback for a missing Label. Its commercial pair
  // is (0, 0), so both ends of the window rise to 0.01.
  const ProjectorInfo lens_name = GetProjectorInfo(db_, 1, 12, false);
  EXPECT_EQ(lens_name.LensDisplayName, "LX-12");
  EXPECT_DOUBLE_EQ(lens_name.ThrowRatioMin, 0.01);
  EXPECT_DOUBLE_EQ(lens_name.ThrowRatioMax, 0.01);
  // (9e999, 3.0): the window agrees with the commercial minimum it shows.
  const ProjectorInfo infinite = GetProjectorInfo(db_, 1, 15, false);
  EXPECT_DOUBLE_EQ(infinite.CommercialRatioMin, 3.0);
  EXPECT_DOUBLE_EQ(infinite.ThrowRatioMin, 3.0);
  EXPECT_DOUBLE_EQ(infinite.ThrowRatioMax, 3.0);
}

TEST_F(CatalogQueryTest, InfoRecordMissingPartsKeepDefaults) {
  // The defaults differ by field: -1 marks a measure the database does not give, published lumens
  // use 0 for "none", and the throw window starts at 0.01 so that it is never zero.
  const ProjectorInfo defaults = MakeProjectorInfo();
  EXPECT_FALSE(defaults.Found);
  EXPECT_DOUBLE_EQ(defaults.ThrowRatioMin, 0.01);
  EXPECT_DOUBLE_EQ(defaults.ThrowRatioMax, 0.01);
  EXPECT_EQ(defaults.ContrastRatio, -1);
  EXPECT_EQ(defaults.LumensNormalISO, -1.0);
  EXPECT_EQ(defaults.PublishedLumens, 0.0);

  // A missing projector: the ids are set, nothing else, the lens is not looked at.
  const ProjectorInfo none = GetProjectorInfo(db_, 42, 10, true);
  EXPECT_FALSE(none.Found);
  // The requested ids are returned even on failure, so a filled id does not mean that a row
  // exists; Found and LensFound tell that.
  EXPECT_EQ(none.IdProjector, 42);
  EXPECT_EQ(none.IdLens, 10);
  EXPECT_FALSE(none.LensFound);
  EXPECT_FALSE(none.RelationFound);
  EXPECT_EQ(none.LensLabel, "");

  // Lens 0: no lens, no relation, the window stays at 0.01.
  const ProjectorInfo no_lens = GetProjectorInfo(db_, 1, 0, false);
  EXPECT_TRUE(no_lens.Found);
  EXPECT_FALSE(no_lens.LensFound);
  EXPECT_FALSE(no_lens.RelationFound);
  EXPECT_DOUBLE_EQ(no_lens.ThrowRatioMin, 0.01);
  EXPECT_DOUBLE_EQ(no_lens.ThrowRatioMax, 0.01);
  EXPECT_EQ(no_lens.LensWeight, -1.0);

  // Lens 77 has no row, but the pair's relation is still read.
  const ProjectorInfo ghost_lens = GetProjectorInfo(db_, 1, 77, false);
  // The lens row and the relation are looked up separately, so either can be present without the
  // other, and code reading lens fields has to check LensFound rather than RelationFound.
  EXPECT_FALSE(ghost_lens.LensFound);
  EXPECT_TRUE(ghost_lens.RelationFound);
  EXPECT_DOUBLE_EQ(ghost_lens.ThrowRatioMax, 2.0);
  // Lens 13 exists without relation to projector 2.
  const ProjectorInfo unrelated = GetProjectorInfo(db_, 2, 13, false);
  // The lens is found by its id alone. LensFound therefore does not mean that the lens fits the
  // projector; RelationFound does.
  EXPECT_TRUE(unrelated.LensFound);
  EXPECT_FALSE(unrelated.RelationFound);
  EXPECT_EQ(unrelated.CommercialRatioMin, 0.0);
}

TEST_F(CatalogQueryTest, QuadPixelMatricesAndPublishedLumens) {
  struct Case {
    int32_t projector;
    bool flag;
    int32_t quad_h, quad_v, effective_h, effective_v;
    bool active;
    double lumens;
  };
  // The quad-pixel matrix doubles both sides, 1920 x 1080 to 3840 x 2160, and is reported even
  // while the flag is off. The mode is active when the projector has the drive and the flag is
  // set. The effective matrix follows it only if a quad matrix exists, so projector 2 is active
  // and yet keeps its native 3840 x 0.
  const Case cases[] = {
      {1, false, 3840, 2160, 1920, 1080, false, 5000},  // ISO 5000
      {1, true, 3840, 2160, 3840, 2160, true, 5000},
      {2, true, 0, 0, 3840, 0, true, 4800},  // MatrixV 0: native matrix; ISO -1, ANSI 4800
      {3, true, 0, 0, 1920, 1200, false, 0},  // no quad-pixel drive; no lumens
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.projector << " " << c.flag);
    const ProjectorInfo info = GetProjectorInfo(db_, c.projector, 0, c.flag);
    EXPECT_EQ(info.QuadPixelMatrixH, c.quad_h);
    EXPECT_EQ(info.QuadPixelMatrixV, c.quad_v);
    EXPECT_EQ(info.EffectiveMatrixH, c.effective_h);
    EXPECT_EQ(info.EffectiveMatrixV, c.effective_v);
    EXPECT_EQ(info.QuadPixelActive, c.active);
    EXPECT_DOUBLE_EQ(info.PublishedLumens, c.lumens);
  }
}

TEST_F(CatalogQueryTest, AccessoriesOfProjectorAndLens) {
  const auto with_lens = ListAccessoriesForProjectorLens(db_, 1, 10);
  // The projector's 18 rows (206 twice; 300 and 216, without accessory row, kept), then the pair's two.
  ASSERT_EQ(with_lens.size(), 20u);
  EXPECT_EQ(with_lens[0].IdAccessory, 200);
  EXPECT_FALSE(with_lens[0].FromRelation);
  EXPECT_EQ(with_lens[0].ConflictType, 2);
  EXPECT_EQ(with_lens[6].IdAccessory, 206);
  EXPECT_EQ(with_lens[6].ConflictType, 1);
  EXPECT_EQ(with_lens[7].IdAccessory, 206);
  EXPECT_EQ(with_lens[18].IdAccessory, 206);
  EXPECT_TRUE(with_lens[18].FromRelation);
  // Accessory 206 has conflict 1 in the projector's own rows but 0 here, since rows taken from the
  // relation carry no conflict. A caller that merges repeats has to decide which of the two to
  // keep.
  EXPECT_EQ(with_lens[18].ConflictType, 0);
  EXPECT_EQ(with_lens[19].IdAccessory, 220);
  EXPECT_TRUE(with_lens[19].FromRelation);

  const auto no_lens = ListAccessoriesForProjectorLens(db_, 1, 0);
  ASSERT_EQ(no_lens.size(), 18u);
  for (const AccessoryEntry& e : no_lens) {
    EXPECT_FALSE(e.FromRelation);
    // Conflicts belong to a lens, so without one they are reported as 0: accessory 200, which had
    // conflict 2 with lens 10, has none here.
    EXPECT_EQ(e.ConflictType, 0);
  }
  EXPECT_THAT(ListAccessoriesForProjectorLens(db_, 0, 10), IsEmpty());
  EXPECT_THAT(ListAccessoriesForProjectorLens(db_, -1, 10), IsEmpty());
  EXPECT_THAT(ListAccessoriesForProjectorLens(db_, 42, 10), IsEmpty());
}

TEST_F(CatalogQueryTest, FrameRowsOfAProjector) {
  std::vector<int32_t> ids;
  for (const FrameRowPair& pair : FramesOfProjector(db_, 1)) {
    // ASSERT is needed because both pointers are dereferenced right after.
    ASSERT_NE(pair.Accessory, nullptr);
    ASSERT_NE(pair.Frame, nullptr);
    EXPECT_EQ(pair.Accessory->IdAccessory, pair.Frame->IdAccessory);
    ids.push_back(pair.Accessory->IdAccessory);
  }
  // 216 has a frame row but no accessory row.
  EXPECT_THAT(ids, ElementsAre(200, 201, 202, 213, 214, 215));
  EXPECT_THAT(FramesOfProjector(db_, 0), IsEmpty());

  const FrameRowPair rig = FrameOf(db_, 1, 200);
  // The pair points at the same rows that the database's own lookups return, so no copy is
  // involved and the database has to outlive the pair.
  EXPECT_EQ(rig.Accessory, db_.FindAccessory(200));
  EXPECT_EQ(rig.Frame, db_.FindAccessoryFrame(200));
  struct Case {
    int32_t projector, accessory;
  };
  // A frame not listed for the projector, an accessory that is no frame, a
  // frame row without accessory row, ids 0 and below.
  for (const Case& c : {Case{1, 211}, Case{1, 206}, Case{1, 216}, Case{2, 200}, Case{0, 200}, Case{1, 0},
                        Case{-1, -1}}) {
    const FrameRowPair pair = FrameOf(db_, c.projector, c.accessory);
    // Both pointers have to be null together. For accessory 206 the accessory row exists and for
    // 216 the frame row does, yet neither half may leak out alone.
    EXPECT_EQ(pair.Accessory, nullptr) << c.projector << "/" << c.accessory;
    EXPECT_EQ(pair.Frame, nullptr) << c.projector << "/" << c.accessory;
  }
}

TEST_F(CatalogQueryTest, ModelExtentsFromTheCache) {
  const ModelExtents rig = ModelExtentsByName(db_, "rig_model");
  ASSERT_TRUE(rig.Valid);
  // The sizes are compared with a tolerance because they are differences of floating-point
  // coordinates.
  EXPECT_NEAR(std::abs(rig.Max.x - rig.Min.x), 2.0, 1e-9);
  EXPECT_NEAR(std::abs(rig.Max.y - rig.Min.y), 1.0, 1e-9);
  EXPECT_NEAR(std::abs(rig.Max.z - rig.Min.z), 0.5, 1e-9);
  // An empty name, a name without a mesh and a model without vertices give the same result, so the
  // caller learns that there are no extents but not why.
  for (const char* name : {"", "frame_proc", "frame_broken", "frame_empty", "no_such_model"}) {
    const ModelExtents e = ModelExtentsByName(db_, name);
    EXPECT_FALSE(e.Valid) << name;
    EXPECT_EQ(e.Max.x, 0.0) << name;
  }
}

TEST_F(CatalogQueryTest, LensModelNamesInLensOrderWithoutRepeats) {
  // Lens order by priority: 11, 10, 12 (lens_a again), 13 (no model), 14, 15; 77 has no row.
  EXPECT_THAT(LensModelNamesOfProjector(db_, 1, 0), ElementsAre("lens_b", "lens_a", "lens_broken", "lens_c"));
  // Leaving out lens 11 drops "lens_b", since no other lens of this projector uses that model.
  EXPECT_THAT(LensModelNamesOfProjector(db_, 1, 11), ElementsAre("lens_a", "lens_broken", "lens_c"));
  // Leaving out lens 10 still warms its model through lens 12.
  EXPECT_THAT(LensModelNamesOfProjector(db_, 1, 10), ElementsAre("lens_b", "lens_a", "lens_broken", "lens_c"));
  EXPECT_THAT(LensModelNamesOfProjector(db_, 4, 0), IsEmpty());
  EXPECT_THAT(LensModelNamesOfProjector(db_, 0, 0), IsEmpty());
  EXPECT_THAT(LensModelNamesOfProjector(db_, -1, 0), IsEmpty());
}

TEST_F(CatalogQueryTest, WarmingBuildsEachModelOnceAndCountsMeshes) {
  // Three names are tried, "lens_a", "lens_broken" and "lens_c", and two of them give a mesh.
  EXPECT_EQ(WarmLensModels(db_, 1, 11), 2);  // lens_broken gives no mesh
  const auto& cache = *db_.GeometryCache();
  // The cache holds three entries although two meshes were built: the failed model is recorded
  // too, so the size counts attempts, not usable meshes.
  EXPECT_EQ(cache.meshes.size(), 3u);
  const Mesh3D* lens_a = db_.GetModel3DGeometry("lens_a");
  ASSERT_NE(lens_a, nullptr);
  // The count covers names that give a mesh, whether built now or found in the cache: "lens_b",
  // "lens_a" and "lens_c".
  EXPECT_EQ(WarmLensModels(db_, 1, 0), 3);  // lens_b is new; the others come from the cache
  EXPECT_EQ(cache.meshes.size(), 4u);
  // The mesh has to keep its address while the cache grows from 3 to 4 entries, because callers
  // hold the raw pointer. A container that moves its elements on insertion would break this.
  EXPECT_EQ(db_.GetModel3DGeometry("lens_a"), lens_a);
  EXPECT_EQ(WarmLensModels(db_, 42, 0), 0);
}

TEST_F(CatalogQueryTest, WarmingStopsWhenAsked) {
  std::stop_source stop;
  // The stop is requested before the call, so the token has to be checked ahead of the first model
  // as well; a check after each build would leave one entry in the cache.
  stop.request_stop();
  EXPECT_EQ(WarmLensModels(db_, 1, 0, stop.get_token()), 0);
  EXPECT_TRUE(db_.GeometryCache()->meshes.empty());
}

TEST(CatalogEmptyDatabase, EveryQueryGivesAClearEmptyResult) {
  ProjectorDatabase db("/nowhere/projectors.db");  // never loaded: empty tables, no file
  EXPECT_THAT(ProjectorCycle(db, 0), IsEmpty());
  EXPECT_THAT(Brands(db), IsEmpty());
  EXPECT_EQ(db.DefaultLensOfProjector(1), 0);
  const LensThrowRatioPick pick = ResolveLensThrowRatio(db, 1, 5, 2.0);
  EXPECT_FALSE(pick.ProjectorFound);
  // The requested lens comes back unchanged even though nothing was found, the same as for an
  // unknown projector in a loaded database.
  EXPECT_EQ(pick.IdLens, 5);
  EXPECT_FALSE(GetProjectorInfo(db, 1, 5, true).Found);
  EXPECT_THAT(ListAccessoriesForProjectorLens(db, 1, 5), IsEmpty());
  EXPECT_THAT(FramesOfProjector(db, 1), IsEmpty());
  EXPECT_EQ(FrameOf(db, 1, 200).Accessory, nullptr);
  EXPECT_FALSE(ModelExtentsByName(db, "lens_a").Valid);  // no file to read from
  // With no relations there are no model names to build, so the result is 0.
  EXPECT_EQ(WarmLensModels(db, 1, 0), 0);
}

}  // namespace
}  // namespace common_drave

namespace common_drave {
namespace {

TEST(CommercialThrowWindow, OrdersTheSidesFloorsTheLowOneAndSkipsInfiniteSides) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  const double nan = std::nan("");
  struct Case {
    double a, b, lo, hi;
  };
  // A side that is not finite is replaced by the other one, whatever its sign: (1.5, -inf) gives
  // 1.5 to 1.5, whereas treating -inf as a small number would give 0.01. With no finite side both
  // ends are 0.01. The floor comes after sorting, so (0.005, -3) becomes 0.01 to 0.01 and the high
  // end cannot fall below the low one.
  for (const Case c : {Case{1.2, 2.0, 1.2, 2.0}, Case{2.0, 1.2, 1.2, 2.0}, Case{0, 0, 0.01, 0.01},
                       Case{-1, 0.5, 0.01, 0.5}, Case{0.005, -3, 0.01, 0.01}, Case{inf, 3.0, 3.0, 3.0},
                       Case{1.5, -inf, 1.5, 1.5}, Case{nan, 2.0, 2.0, 2.0}, Case{inf, nan, 0.01, 0.01}}) {
    const RatioWindow w = CommercialThrowWindow(c.a, c.b);
    // Exact comparison works because the ends are picked from the inputs or the floor, not
    // calculated.
    EXPECT_EQ(w.lo, c.lo) << c.a << " " << c.b;
    EXPECT_EQ(w.hi, c.hi) << c.a << " " << c.b;
  }
}

TEST(PublishedLumens, IsoThenAnsiAboveZeroAndNeverTheEcoValues) {
  struct Case {
    double iso, ansi, eco_iso, eco_ansi, lumens;
  };
  // An ISO value of 0 counts as missing, so (0, 3000) gives 3000. The eco values of 9000 in that
  // case, and of 800 and 700 in the last one, would show up in the result if they were used as a
  // fallback or a maximum.
  for (const Case c : {Case{-1, -1, -1, -1, 0}, Case{-1, 3500, -1, -1, 3500}, Case{0, 3000, 9000, 9000, 3000},
                       Case{5200, 5000, -1, -1, 5200}, Case{0, 0, 800, 700, 0}}) {
    ProjectorRow row;
    row.LumensNormalISO = c.iso, row.LumensNormalANSI = c.ansi;
    row.LumensEcoISO = c.eco_iso, row.LumensEcoANSI = c.eco_ansi;
    EXPECT_EQ(PublishedLumens(row), c.lumens) << c.iso << " " << c.ansi;
  }
}

}  // namespace
}  // namespace common_drave
