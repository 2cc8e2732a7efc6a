// The report's snapshot of a scene: the document's name, the database version, one record per
// projector and the cameras a frame may look through. Built at set moments; it never follows
// the scene by itself. Lengths in centimetres (host axes, Y up), angles in degrees.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cinema/document.h"
#include "cinema/object.h"
namespace common_drave {
class ProjectorDatabase;
}

namespace cinema {

struct RbVec3 {
  double x = 0, y = 0, z = 0;
  bool operator==(const RbVec3&) const = default;
};

struct RbCameraChoice {
  std::string key;  // "top", "view", "cam:" + 16 hex digits or "proj:" + 16 hex digits
  std::string label;
  std::string shortLabel;
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const RbCameraChoice&) const = default;
};

struct RbRigUnit {
  int32_t index = 0;
  int32_t row = 0;
  int32_t column = 0;
  double offsetH = 0;
  double offsetV = 0;
  RbVec3 position;
  double shiftH = 0;  // percent
  double shiftV = 0;
  bool outOfRange = false;
  double missDistance = 0;
  RbVec3 rotation;  // H, P, B
  bool overshootH = false;
  bool overshootV = false;
  bool operator==(const RbRigUnit&) const = default;
};

struct RbProjectorInfo {
  std::string id;   // "P1", "P2", ...
  std::string name;
  std::string key;  // "proj:" + 16 hex digits
  bool custom = false;
  std::string brand;
  std::string model;
  std::string lens;
  double lumens = -1;  // -1: no value
  int32_t rigRows = 1;
  int32_t rigColumns = 1;
  int32_t resolutionWidth = 0;
  int32_t resolutionHeight = 0;
  double throwRatioMin = 0;
  double throwRatioMax = 0;
  double power = -1;  // watts; -1: no value
  RbVec3 position;
  bool hasAim = false;
  double tilt = 0;
  RbVec3 rotation;  // H, P, B in (-180, 180]
  double distance = 0;
  double imageWidth = 0;
  double imageHeight = 0;
  double lux = 0;
  std::string group;
  bool active = true;
  bool emits = true;
  double rigShiftH = 0;
  double rigShiftV = 0;
  std::vector<RbRigUnit> units;
  bool rigFitsImageCircle = true;
  bool imageCircleKnown = false;
  bool operator==(const RbProjectorInfo&) const = default;
};

struct RbSceneData {
  std::string documentName;
  std::string databaseLabel;
  std::vector<RbProjectorInfo> projectors;
  std::vector<RbCameraChoice> cameras;

  // The first camera choice with the key; null when none.
  const RbCameraChoice* FindCamera(const std::string& key) const {
    for (const RbCameraChoice& choice : cameras)
      if (choice.key == key) return &choice;
    return nullptr;
  }
};

}  // namespace cinema

namespace talvo {

// The snapshot of the document; a null document gives empty texts and lists.
std::unique_ptr<cinema::RbSceneData> BuildSceneData(cinema::BaseDocument* doc);
// The record of one projector at its 0-based place in the scene's projector list.
cinema::RbProjectorInfo MakeProjectorInfo(cinema::BaseObject* op, int32_t index,
                                          const common_drave::ProjectorDatabase* db);
// Every camera object of the hierarchy from first (an object, its children, then its next
// sibling), appended in that order.
void CollectCameras(cinema::BaseObject* first, std::vector<cinema::BaseObject*>* list);
// The value as 16 lower-case hexadecimal digits.
std::string Hex16(uint64_t value);
// An angle in degrees moved into (-180, 180].
double WrapDegrees180(double degrees);

}  // namespace talvo
