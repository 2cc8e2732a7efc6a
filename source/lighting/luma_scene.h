// The host side of the luma map's light model: the document's projectors as luma beams, its
// polygon objects as triangles in library metres (remembered per object between gatherings),
// and one depth map per projector, rebuilt only when its beam, the resolution or geometry
// inside the beam changed. The viewport overlay keeps one scene for its life; the video post
// makes a new one per frame. A scene's calls run on one thread at a time.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "cinema/document.h"
#include "cinema/object.h"
#include "optics/light/luma_beam.h"
#include "mathematics/matrix4x4.h"
#include "optics/light/projector_light_source.h"
#include "projector/projector_services.h"

namespace talvo {

// A polygon object outside every projector that the luma map is drawn on.
struct LumaReceiver {
  cinema::BaseObject* object = nullptr;
  cinema::Matrix globalMatrix;  // host cm, Y up
  uint64_t geometryHash = 0;
};

// The triangles of one polygon object, kept between gatherings.
struct GeometryEntry {
  uint64_t hash = 0;          // change hash at the last rebuild
  uint64_t geometryHash = 0;  // content only: no identity, no change counter
  const cinema::BaseObject* owner = nullptr;  // the projector whose beam ignores it
  common_drave::Vector3D boxMin, boxMax;      // library metres
  std::vector<common_drave::ReceiverTriangle> triangles;  // owner -1
  bool visited = false;
};

struct DepthMapEntry {
  uint64_t hash = 0;    // beam hash with the resolution
  uint64_t serial = 0;  // given at the last rebuild; never 0 after one
  common_drave::BeamDepthMap map;
  bool used = false;
};

struct ChangedBox {
  uint64_t geometryHash = 0;
  common_drave::Vector3D min, max;
};

struct DirtyBox {
  common_drave::Vector3D min, max;
};

class LumaScene {
 public:
  // Walks the document (null: nothing), rebuilding the triangles of every polygon object whose
  // change hash moved, dropping objects that are gone, and noting the boxes of geometry that
  // appeared, disappeared or changed. receivers (optional) is cleared and filled; every polygon
  // object folds its hash into sceneHash.
  void GatherGeometry(cinema::BaseDocument* doc, std::vector<LumaReceiver>* receivers, uint64_t& sceneHash);
  // Points beams.depthMaps into the cache, one map per beam keyed by projectorObjects[i], and
  // rebuilds the maps that are new, whose beam hash or resolution changed, that a dirty box
  // touches, or all while a forced rebuild is pending; the rebuilds run in the host's parallel
  // loop. A changed depthMapSerials[i] tells that map i was rebuilt. The maps stay valid until
  // the next update or Reset.
  void UpdateDepthMaps(common_drave::LumaBeamSet& beams, int32_t resolution);
  // Back to the starting state; serialCounter keeps counting.
  void Reset();
  void AddDirtyBox(const common_drave::Vector3D& min, const common_drave::Vector3D& max);

  std::vector<ChangedBox> removedBoxes, addedBoxes;  // within one gathering
  std::unordered_map<const cinema::BaseObject*, GeometryEntry> geometryCache;
  std::unordered_map<const cinema::BaseObject*, DepthMapEntry> depthMapCache;
  std::vector<cinema::BaseObject*> projectorObjects;  // one per beam, set before UpdateDepthMaps
  std::vector<uint64_t> depthMapSerials;              // one per beam
  uint64_t serialCounter = 1;
  std::vector<DirtyBox> dirtyBoxes;  // from a gathering to the next update
  bool forceRebuild = true;
  int32_t mapsRebuilt = 0;  // by the last update
  // Each map built keeps only the cells a lit point reads (BeamDepthMap::KeepLitCells), drawn
  // in a whole map of its thread that lives on for the next; its shadows stay the same.
  bool keepLitCellsOnly = false;

 private:
  void Walk(cinema::BaseObject* first, bool parentHidden, const cinema::BaseObject* owner, bool insideProjector,
            std::vector<LumaReceiver>* receivers, uint64_t& sceneHash);
  void Process(cinema::BaseObject* op, const cinema::BaseObject* owner, bool insideProjector,
               std::vector<LumaReceiver>* receivers, uint64_t& sceneHash);
};

// A projector's light as the calculation library's light source, with the inverse of its frame
// (identity and invertible false when the frame has none).
struct ConeLightSource {
  common_drave::ProjectorLightSource source;
  common_drave::Matrix4x4 inverse;
  bool invertible = false;
};
ConeLightSource LightSourceFromProjectorCone(const ProjectorLightInfo& info);

// Appends a beam and its projector for every projector, from first on (depth first), that gives
// its light. A projector whose frame cannot be inverted gets an invalid beam.
void CollectLumaBeams(cinema::BaseObject* first, common_drave::LumaBeamSet& beams,
                      std::vector<cinema::BaseObject*>& projectors);

}  // namespace talvo
