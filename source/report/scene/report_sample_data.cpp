/*
 * Builds a fixed scene record from a table of four projectors and a few literals. One pass over
 * the table fills each projector and adds a camera choice with the same key, after three general
 * choices. The first two projectors are then turned into rigs of two machines, which has to follow
 * the pass because the machines copy their projector's rotation. Each call fills a new record from
 * constants, so callers share no state.
 */
#include "report/scene/report_sample_data.h"

#include <array>
#include <string>

namespace talvo {
namespace {

// One row of kProjectors. The rows are initialised by position, so a field moved here silently
// shifts values of the same type in every row.
struct SampleProjector {
  const char* model;
  double lumens;
  int32_t width, height;
  double ratioMin, ratioMax;
  double power;
  cinema::RbVec3 position;
  double tilt, distance, imageWidth, imageHeight, lux;
  const char* group;
};

// Distance, image size and lux are stored and not computed, so keep them consistent by hand.
// Distance over image width should stay within the throw ratio range: 4200 / 1300 is about 3.23,
// between 2.9 and 4.2.
constexpr std::array<SampleProjector, 4> kProjectors{{
    {"PX-30K Laser", 30000, 3840, 2400, 2.9, 4.2, 1150, {-600, 300, 4200}, 4.1, 4200, 1300, 810, 192, "S1 left"},
    {"PX-30K Laser", 30000, 3840, 2400, 2.9, 4.2, 1150, {600, 300, 4200}, 4.1, 4200, 1300, 810, 192, "S1 right"},
    {"PX-20K Laser", 20000, 3840, 2400, 4.2, 7.0, 850, {1800, 300, 3800}, 11.7, 3860, 800, 500, 178, "S2"},
    {"PX-12K Laser", 12000, 1920, 1200, 0.75, 0.95, 480, {0, 850, 900}, -90, 850, 1000, 625, 200, "S3"},
}};

// Takes the rotation from the projector, so call it only after that is set. Position and the
// out-of-range fields keep their defaults.
cinema::RbRigUnit Unit(const cinema::RbProjectorInfo& projector, int32_t index, int32_t row, int32_t column,
                       double offsetH, double offsetV, double shiftH, double shiftV) {
  cinema::RbRigUnit unit;
  unit.index = index;
  unit.row = row;
  unit.column = column;
  unit.offsetH = offsetH;
  unit.offsetV = offsetV;
  unit.shiftH = shiftH;
  unit.shiftV = shiftV;
  unit.rotation = projector.rotation;
  return unit;
}

}  // namespace

cinema::RbSceneData BuildSampleSceneData() {
  cinema::RbSceneData scene;
  scene.documentName = "Sample installation.c4d";
  scene.databaseLabel = "2026.09";
  scene.cameras.push_back({"top", "Camera: top view", "Top view", 0, 0});
  scene.cameras.push_back({"view", "Camera: current viewport", "Viewport", 0, 0});
  scene.cameras.push_back({"cam:audience", "Camera: audience view", "Audience view", 0, 0});

  for (size_t i = 0; i < kProjectors.size(); ++i) {
    const SampleProjector& row = kProjectors[i];
    const std::string position = std::to_string(i + 1);
    cinema::RbProjectorInfo p;
    p.id = "P" + position;
    p.name = "Projector " + p.id;
    p.key = "proj:design" + position;
    p.model = row.model;
    p.lumens = row.lumens;
    p.resolutionWidth = row.width;
    p.resolutionHeight = row.height;
    p.throwRatioMin = row.ratioMin;
    p.throwRatioMax = row.ratioMax;
    p.power = row.power;
    p.position = row.position;
    p.hasAim = true;
    p.tilt = row.tilt;
    p.rotation = {0, row.tilt, 0};
    p.distance = row.distance;
    p.imageWidth = row.imageWidth;
    p.imageHeight = row.imageHeight;
    p.lux = row.lux;
    p.group = row.group;
    scene.projectors.push_back(p);
    // Reuses the projector's key so that FindCamera finds its lens view, and carries the panel's
    // resolution; the three general choices have 0 x 0.
    scene.cameras.push_back({p.key, "Camera: from " + p.id, "From " + p.id, p.resolutionWidth, p.resolutionHeight});
  }

  // References into the vector are taken only now that it has stopped growing; another push_back
  // could reallocate it and leave them dangling.
  cinema::RbProjectorInfo& p1 = scene.projectors[0];
  p1.rigRows = 2;
  p1.rigColumns = 1;
  p1.rigShiftH = 12;
  p1.rigShiftV = 18.5;
  p1.imageCircleKnown = true;
  p1.units = {Unit(p1, 0, 0, 0, 0, -21, 12, 23.66), Unit(p1, 1, 1, 0, 0, 21, 12, 13.33)};

  cinema::RbProjectorInfo& p2 = scene.projectors[1];
  p2.rigRows = 1;
  p2.rigColumns = 2;
  p2.rigShiftH = -12;
  p2.rigShiftV = 18.5;
  // The second rig is the failing example: only its first machine is out of range, missing by 25.5
  // through horizontal overshoot.
  p2.rigFitsImageCircle = false;
  p2.imageCircleKnown = true;
  p2.units = {Unit(p2, 0, 0, 0, -45, 0, -15, 18.5), Unit(p2, 1, 0, 1, 45, 0, -5.07, 18.5)};
  p2.units[0].outOfRange = true;
  p2.units[0].missDistance = 25.5;
  p2.units[0].overshootH = true;
  return scene;
}

}  // namespace talvo
