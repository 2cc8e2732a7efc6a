// The report's sample scene: four projectors (two rigs of two machines) and seven cameras.
#include "report/scene/report_sample_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace talvo;
using cinema::RbVec3;

namespace {

TEST(ReportSampleDataTest, SceneFactsAndCameraChoices) {
  const cinema::RbSceneData scene = BuildSampleSceneData();
  // Leaves the name itself open, but asks for at least one character before the four of the
  // extension.
  EXPECT_TRUE(scene.documentName.size() > 4 && scene.documentName.ends_with(".c4d")) << scene.documentName;
  EXPECT_EQ(scene.databaseLabel, "2026.09");
  const std::vector<cinema::RbCameraChoice> cameras = {
      {"top", "Camera: top view", "Top view", 0, 0},
      {"view", "Camera: current viewport", "Viewport", 0, 0},
      {"cam:audience", "Camera: audience view", "Audience view", 0, 0},
      {"proj:design1", "Camera: from P1", "From P1", 3840, 2400},
      {"proj:design2", "Camera: from P2", "From P2", 3840, 2400},
      {"proj:design3", "Camera: from P3", "From P3", 3840, 2400},
      {"proj:design4", "Camera: from P4", "From P4", 1920, 1200},
  };
  // Compares order too: the three general choices first, then one for each projector in table
  // order.
  EXPECT_EQ(scene.cameras, cameras);
  ASSERT_EQ(scene.projectors.size(), 4u);
  for (const cinema::RbProjectorInfo& p : scene.projectors) {
    // Ties the two lists together by key. Each projector must have a camera choice, whose size is
    // the projector's own resolution.
    const cinema::RbCameraChoice* own = scene.FindCamera(p.key);
    ASSERT_NE(own, nullptr) << p.key;
    EXPECT_EQ(own->width, p.resolutionWidth);
    EXPECT_EQ(own->height, p.resolutionHeight);
  }
  // A second and third build must equal the first, which shows that no call leaves anything behind
  // for the next.
  EXPECT_EQ(BuildSampleSceneData().cameras, scene.cameras);
  EXPECT_EQ(BuildSampleSceneData().projectors, scene.projectors);
}

TEST(ReportSampleDataTest, Projectors) {
  struct Row {
    const char* model;
    double lumens;
    int32_t width, height;
    double ratioMin, ratioMax, power;
    RbVec3 position;
    double tilt, distance, imageWidth, imageHeight, lux;
    const char* group;
    int32_t rows, columns;
    double shiftH, shiftV;
    bool fits, circleKnown;
    size_t units;
  };
  // The expected values are written out again instead of being read from the builder's table, so
  // an accidental edit there fails here; a deliberate one has to be made in both places. Exact
  // comparison of the doubles works because the builder copies its literals without arithmetic.
  const Row rows[] = {
      {"PX-30K Laser", 30000, 3840, 2400, 2.9, 4.2, 1150, {-600, 300, 4200}, 4.1, 4200, 1300, 810, 192, "S1 left", 2,
       1, 12, 18.5, true, true, 2},
      {"PX-30K Laser", 30000, 3840, 2400, 2.9, 4.2, 1150, {600, 300, 4200}, 4.1, 4200, 1300, 810, 192, "S1 right", 1,
       2, -12, 18.5, false, true, 2},
      {"PX-20K Laser", 20000, 3840, 2400, 4.2, 7.0, 850, {1800, 300, 3800}, 11.7, 3860, 800, 500, 178, "S2", 1, 1, 0,
       0, true, false, 0},
      {"PX-12K Laser", 12000, 1920, 1200, 0.75, 0.95, 480, {0, 850, 900}, -90, 850, 1000, 625, 200, "S3", 1, 1, 0, 0,
       true, false, 0},
  };
  // Binding a reference to a member of the returned temporary keeps the whole record alive until
  // the end of the test. That would not hold if the list came through a function returning a
  // reference.
  const std::vector<cinema::RbProjectorInfo>& projectors = BuildSampleSceneData().projectors;
  ASSERT_EQ(projectors.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    const cinema::RbProjectorInfo& p = projectors[i];
    const Row& r = rows[i];
    const std::string n = std::to_string(i + 1);
    SCOPED_TRACE("P" + n);
    EXPECT_EQ(p.id, "P" + n);
    EXPECT_EQ(p.name, "Projector P" + n);
    EXPECT_EQ(p.key, "proj:design" + n);
    // The builder never sets custom, brand, lens, active or emits, so these checks pin the
    // record's defaults.
    EXPECT_FALSE(p.custom);
    EXPECT_EQ(p.brand, "");
    EXPECT_EQ(p.lens, "");
    EXPECT_EQ(p.model, r.model);
    EXPECT_EQ(p.lumens, r.lumens);
    EXPECT_EQ(p.resolutionWidth, r.width);
    EXPECT_EQ(p.resolutionHeight, r.height);
    EXPECT_EQ(p.throwRatioMin, r.ratioMin);
    EXPECT_EQ(p.throwRatioMax, r.ratioMax);
    EXPECT_EQ(p.power, r.power);
    EXPECT_EQ(p.position, r.position);
    EXPECT_TRUE(p.hasAim);
    EXPECT_EQ(p.tilt, r.tilt);
    EXPECT_EQ(p.rotation, (RbVec3{0, r.tilt, 0}));
    EXPECT_EQ(p.distance, r.distance);
    EXPECT_EQ(p.imageWidth, r.imageWidth);
    EXPECT_EQ(p.imageHeight, r.imageHeight);
    EXPECT_EQ(p.lux, r.lux);
    EXPECT_EQ(p.group, r.group);
    EXPECT_TRUE(p.active);
    EXPECT_TRUE(p.emits);
    EXPECT_EQ(p.rigRows, r.rows);
    EXPECT_EQ(p.rigColumns, r.columns);
    EXPECT_EQ(p.rigShiftH, r.shiftH);
    EXPECT_EQ(p.rigShiftV, r.shiftV);
    EXPECT_EQ(p.rigFitsImageCircle, r.fits);
    EXPECT_EQ(p.imageCircleKnown, r.circleKnown);
    // A projector that is not a rig has 1 row and 1 column but an empty list, not a list of one.
    // The cell count below is therefore checked only when there are machines: 2 x 1 for P1 and 1 x
    // 2 for P2.
    EXPECT_EQ(p.units.size(), r.units);
    // A rig holds one machine per cell.
    if (!p.units.empty()) { EXPECT_EQ(p.units.size(), size_t(p.rigRows * p.rigColumns)); }
  }
}

TEST(ReportSampleDataTest, RigMachines) {
  // One expected machine. The projector field is a position in the scene's list counted from 0, so
  // 1 means P2.
  struct Row {
    size_t projector;
    int32_t index, row, column;
    double offsetH, offsetV, shiftH, shiftV;
    bool outOfRange;
    double miss;
    bool overshootH;
  };
  // P1 stacks its machines, so they differ in row, vertical offset and vertical shift. P2 puts
  // them side by side, so they differ in column, horizontal offset and horizontal shift. Only P2's
  // first machine is out of range.
  const Row rows[] = {
      {0, 0, 0, 0, 0, -21, 12, 23.66, false, 0, false},
      {0, 1, 1, 0, 0, 21, 12, 13.33, false, 0, false},
      {1, 0, 0, 0, -45, 0, -15, 18.5, true, 25.5, true},
      {1, 1, 0, 1, 45, 0, -5.07, 18.5, false, 0, false},
  };
  const cinema::RbSceneData scene = BuildSampleSceneData();
  for (const Row& r : rows) {
    const cinema::RbProjectorInfo& p = scene.projectors[r.projector];
    // Guards the access below, which uses the machine's index as its place in the list; the check
    // of u.index then confirms that the two agree.
    ASSERT_LT(size_t(r.index), p.units.size());
    const cinema::RbRigUnit& u = p.units[size_t(r.index)];
    SCOPED_TRACE(p.id + " machine " + std::to_string(r.index));
    EXPECT_EQ(u.index, r.index);
    EXPECT_EQ(u.row, r.row);
    EXPECT_EQ(u.column, r.column);
    EXPECT_EQ(u.offsetH, r.offsetH);
    EXPECT_EQ(u.offsetV, r.offsetV);
    // The builder gives machines offsets but no position, so it stays at the origin even though
    // the projector itself stands elsewhere.
    EXPECT_EQ(u.position, (RbVec3{0, 0, 0}));
    EXPECT_EQ(u.shiftH, r.shiftH);
    EXPECT_EQ(u.shiftV, r.shiftV);
    EXPECT_EQ(u.outOfRange, r.outOfRange);
    EXPECT_EQ(u.missDistance, r.miss);
    // Both machines of a rig point the same way as their projector.
    EXPECT_EQ(u.rotation, p.rotation);
    EXPECT_EQ(u.overshootH, r.overshootH);
    EXPECT_FALSE(u.overshootV);
  }
}

}  // namespace
