/*
 * Checks the collider against three stacked layers whose hits can be worked out by hand: which
 * polygons a ray meets and in what order, when Init rebuilds, and which polygons are skipped. Each
 * test gets a fresh object and collider from the fixture, calls Init, and then reads the hits or
 * the build count.
 */
#include "cinema/ray_collider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "cinema/object.h"
#include "cinema_testing.h"

namespace cinema {
namespace {

// Two parallel unit quads at z = 1 and z = 3, and a triangle at z = 5.
PolygonObject* Layers() {
  PolygonObject* op = PolygonObject::Alloc(11, 3);
  Vector* p = op->GetPointW();
  for (int layer = 0; layer < 2; ++layer) {
    const double z = 1 + 2 * layer;
    p[layer * 4 + 0] = {-1, -1, z};
    p[layer * 4 + 1] = {1, -1, z};
    p[layer * 4 + 2] = {1, 1, z};
    p[layer * 4 + 3] = {-1, 1, z};
    op->GetPolygonW()[layer] = {layer * 4, layer * 4 + 1, layer * 4 + 2, layer * 4 + 3};
  }
  p[8] = {-1, -1, 5};
  p[9] = {1, -1, 5};
  p[10] = {0, 1, 5};
  op->GetPolygonW()[2] = {8, 9, 10, 10};
  return op;
}

class RayColliderTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::ResetHost(); }
  void TearDown() override {
    GeRayCollider::Free(collider_);
    BaseObject* op = op_;
    BaseObject::Free(op);
    testing::ResetHost();
  }
  PolygonObject* op_ = Layers();
  GeRayCollider* collider_ = GeRayCollider::Alloc();
};

TEST_F(RayColliderTest, EveryCrossingInOrderWithItsPolygonOrOnlyTheNearest) {
  ASSERT_TRUE(collider_->Init(op_));
  // This ray passes through the diagonal shared by both triangles of each quad, so a count of 3
  // also shows that a quad is reported once.
  ASSERT_TRUE(collider_->Intersect({0, 0, 0}, {0, 0, 1}, 100));
  ASSERT_EQ(collider_->GetIntersectionCount(), 3);
  for (Int32 i = 0; i < 3; ++i) {
    GeRayColResult r;
    ASSERT_TRUE(collider_->GetIntersection(i, &r));
    EXPECT_EQ(r.face_id, i);
    EXPECT_NEAR(r.distance, 1 + 2 * i, 1e-5);
    EXPECT_NEAR(r.hitpos.z, 1 + 2 * i, 1e-5);
  }
  struct Case {
    Vector origin, direction;
    Float length;
    bool nearest_only;
    Int32 count, first_face;
  };
  // Length 2 ends between the quads at 1 and 3; the ray from z = 6 looks back and so meets polygon
  // 2 first. The -1 is never compared, as those cases expect no hit.
  for (const Case& c : {Case{{0, 0, 0}, {0, 0, 1}, 2, false, 1, 0}, Case{{0, 0, 2}, {0, 0, 1}, 100, true, 1, 1},
                       Case{{0, 0, 6}, {0, 0, -1}, 100, false, 3, 2}, Case{{5, 0, 0}, {0, 0, 1}, 100, false, 0, -1},
                       Case{{0, 0, 0}, {0, 0, 1}, 0, false, 0, -1}}) {
    EXPECT_EQ(collider_->Intersect(c.origin, c.direction, c.length, c.nearest_only), c.count > 0);
    EXPECT_EQ(collider_->GetIntersectionCount(), c.count);
    GeRayColResult r;
    EXPECT_EQ(collider_->GetNearestIntersection(&r), c.count > 0);
    if (c.count > 0) { EXPECT_EQ(r.face_id, c.first_face); }
  }
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(collider_->Intersect({nan, 0, 0}, {0, 0, 1}, 100));
  // Beyond the 1.844e18 that Embree takes in single precision: no hit instead of its assertion.
  EXPECT_FALSE(collider_->Intersect({0, 0, 1e30}, {0, 0, -1}, 1e31));
  EXPECT_FALSE(collider_->Intersect({0, 0, 0}, {0, 0, 1e30}, 100));
}

TEST_F(RayColliderTest, RebuildsOnlyWhenThePolygonsChanged) {
  ASSERT_TRUE(collider_->Init(op_));
  ASSERT_TRUE(collider_->Init(op_));
  EXPECT_EQ(collider_->GetBuildCount(), 1);
  // Editing a point in place keeps the addresses and counts in the signature, so SetDirty has to
  // announce the change.
  op_->GetPointW()[0].z = 1.5;
  op_->SetDirty(kDirtyData);
  ASSERT_TRUE(collider_->Init(op_));
  EXPECT_EQ(collider_->GetBuildCount(), 2);
  ASSERT_TRUE(op_->ResizeObject(11, 2));  // the triangle is gone
  ASSERT_TRUE(collider_->Init(op_));
  EXPECT_EQ(collider_->GetBuildCount(), 3);
  // The ray starts beyond both quads, so only the removed triangle at z = 5 could have been hit.
  EXPECT_TRUE(collider_->Intersect({0, 0, 4}, {0, 0, 1}, 100) == false);
  ASSERT_TRUE(collider_->Init(op_, true));
  EXPECT_EQ(collider_->GetBuildCount(), 4);
  EXPECT_FALSE(collider_->Init(nullptr));
}

TEST_F(RayColliderTest, PolygonsOutsideThePointsAreLeftOut) {
  // Three of the four indices are valid, but with 11 points 99 is out of range and drops the whole
  // quad.
  op_->GetPolygonW()[0] = {0, 1, 2, 99};
  op_->GetPolygonW()[1] = {-1, 5, 6, 7};
  ASSERT_TRUE(collider_->Init(op_));
  ASSERT_TRUE(collider_->Intersect({0, 0, 0}, {0, 0, 1}, 100));
  EXPECT_EQ(collider_->GetIntersectionCount(), 1);
  GeRayColResult r;
  ASSERT_TRUE(collider_->GetNearestIntersection(&r));
  // The triangle is the only one in the scene, yet it is reported under its index in the object.
  EXPECT_EQ(r.face_id, 2);
}

}  // namespace
}  // namespace cinema
