// Camera mapping: map cameras under the projectors follow their cameras, and every object in
// a map camera's view carries a camera-projection texture tag with the projector's material.
// Kept in step incrementally, led by hashes, on the main thread.
#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "cinema/document.h"

namespace cinema {
class ProjectorSceneHook;
}

namespace talvo {

struct MapCameraRecord {
  uint64_t entryHash = 0;
  uint64_t materialHash = 0;
  std::unordered_set<cinema::BaseObject*> inside;
  std::unordered_set<cinema::BaseObject*> leaving;
  int32_t stablePasses = 0;
};

struct ReceiverRecord {
  uint64_t stateHash = 0;
  std::array<cinema::Vector, 8> corners;
};

struct MapCameraEntry {
  cinema::BaseObject* projector = nullptr;
  cinema::BaseObject* mapCamera = nullptr;
  cinema::BaseMaterial* material = nullptr;
  double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  double aspect = 16.0 / 9.0;
  bool mapped = false;
  std::array<std::array<double, 4>, 5> planes{};
  uint64_t entryHash = 0;
  uint64_t materialHash = 0;
  cinema::BaseTag* templateTag = nullptr;
  MapCameraRecord* record = nullptr;
};

// What a projector's entries were made from; while it all stays the entries are taken again.
struct ProjectorEntriesRecord {
  struct Watched {
    cinema::BaseObject* object = nullptr;
    cinema::UInt32 data = 0, matrix = 0;
    friend bool operator==(const Watched&, const Watched&) = default;
  };
  cinema::UInt64 guid = 0;
  const cinema::BaseObject* cache = nullptr;
  cinema::UInt32 cacheChanges = 0, data = 0;
  cinema::Matrix mg;
  double aspect = 0;
  std::vector<Watched> children, sources;  // the projector's children, the stack's cameras
  const cinema::BaseObject* projector = nullptr;
  std::vector<MapCameraEntry> entries;
};

// What the map-camera pass keeps between passes (owned by the scene hook).
struct MapCameraState {
  std::vector<MapCameraEntry> entries;
  std::vector<cinema::BaseObject*> sceneObjects;
  std::vector<cinema::BaseObject*> receivers;
  std::unordered_map<cinema::BaseObject*, ReceiverRecord> receiverRecords;
  std::unordered_map<cinema::BaseObject*, MapCameraRecord> cameraRecords;
  std::vector<cinema::BaseObject*> changedReceivers;
  std::unordered_set<cinema::BaseObject*> dirtyReceivers;
  std::vector<cinema::BaseObject*> dirtyReceiverList;
  // In the order of the projectors; a projector not where it was makes its entries again.
  std::vector<ProjectorEntriesRecord> projectorRecords;

  void Clear() {
    receiverRecords.clear();
    cameraRecords.clear();
    projectorRecords.clear();
  }
};

// One pass; true when it changed the scene or some camera still has leaving receivers.
bool SyncMapCamerasAndProjectionTags(cinema::ProjectorSceneHook* hook, cinema::BaseDocument* doc);
// Removes every marked map camera and marked texture tag from the chain on; counts them.
void RemoveMapCamerasAndTags(cinema::BaseObject* first, int32_t& count);

// Stores the module's mark 1067157 = 1 and sets node bits 78 and 63.
void MarkMapObject(cinema::BaseList2D* node);
// Five planes (nx, ny, nz, d) of the view cone through the window of tangents.
std::array<std::array<double, 4>, 5> BuildFrustumPlanes(const cinema::Vector& p, const cinema::Vector& x,
                                                        const cinema::Vector& y, const cinema::Vector& z, double x0,
                                                        double x1, double y0, double y1);
std::array<cinema::Vector, 8> ComputeReceiverCorners(cinema::BaseObject* op);
uint64_t ComputeReceiverStateHash(const cinema::BaseObject* op);

}  // namespace talvo
