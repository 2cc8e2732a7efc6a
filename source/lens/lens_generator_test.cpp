// The lens meshes a thread keeps: given again for the same inputs, built anew for others.
#include "lens/lens_generator.h"

#include <gtest/gtest.h>

#include <limits>

using namespace talvo;

namespace {

common_drave::LensShape StraightLens() {
  common_drave::LensShape shape;
  shape.type = 0;
  shape.diameter = 0.12;
  shape.l1 = 0.1;
  shape.l2 = 0.25;
  shape.l3 = 0.09;
  return shape;
}

TEST(KeptLensMesh, TheSameInputsGiveTheKeptMeshAndItIsTheMeshBuiltFromThem) {
  const auto first = KeptProceduralLensMesh(StraightLens(), 24, 1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(KeptProceduralLensMesh(StraightLens(), 24, 1), first);
  const auto fresh = common_drave::BuildProceduralLensMesh(StraightLens(), 24, 1);
  ASSERT_TRUE(fresh.ok());
  EXPECT_EQ(first->mesh.vertices, fresh.value().mesh.vertices);
  EXPECT_EQ(first->mesh.polygons, fresh.value().mesh.polygons);
  EXPECT_EQ(first->glass_first_face, fresh.value().glass_first_face);
}

TEST(KeptLensMesh, AnyChangedInputGivesAMeshOfItsOwn) {
  const auto base = KeptProceduralLensMesh(StraightLens(), 24, 1);
  ASSERT_NE(base, nullptr);
  common_drave::LensShape longer = StraightLens();
  longer.l2 = 0.3;
  const auto other = KeptProceduralLensMesh(longer, 24, 1);
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other, base);
  EXPECT_EQ(other->mesh.vertices, common_drave::BuildProceduralLensMesh(longer, 24, 1).value().mesh.vertices);
  // Twice the radial segments: a different polygon count, not the kept mesh of 24.
  const auto finer = KeptProceduralLensMesh(StraightLens(), 48, 1);
  ASSERT_NE(finer, nullptr);
  EXPECT_NE(finer->mesh.polygons.size(), base->mesh.polygons.size());
  // More distinct inputs than are kept, then the first again: still the mesh of its inputs.
  for (int radial = 5; radial < 20; ++radial) ASSERT_NE(KeptProceduralLensMesh(StraightLens(), radial, 1), nullptr);
  EXPECT_EQ(KeptProceduralLensMesh(StraightLens(), 24, 1)->mesh.vertices, base->mesh.vertices);
}

TEST(KeptLensMesh, ALensThatCannotBeBuiltGivesNothingAndIsNotKept) {
  common_drave::LensShape bad = StraightLens();
  bad.diameter = 0;  // "lens diameter must be > 0"
  EXPECT_EQ(KeptProceduralLensMesh(bad, 24, 1), nullptr);
  bad.diameter = 0.12;
  bad.l1 = std::numeric_limits<double>::quiet_NaN();  // a straight lens's L1 must be > 0
  EXPECT_EQ(KeptProceduralLensMesh(bad, 24, 1), nullptr);
  EXPECT_EQ(KeptProceduralLensMesh(bad, 24, 1), nullptr);
}

}  // namespace
