// The Sonde: a probe object left in the scene that shows its mesh and, in the active view, the
// illuminance the projectors cast on its position.
#pragma once

#include "cinema/object.h"
#include "lighting/lux_probe.h"

namespace talvo {

// Parameters of the Sonde (bools).
enum : cinema::Int32 {
  kSondeShowMesh = 2001,
  kSondeAlwaysShowReading = 2002,
  kSondeOcclusion = 2003,
  kSondeShowPixelSize = 2005,
  kSondeShowLux = 2006,
  kSondeShowDistance = 2007,
};

bool RegisterSondeGenerator();

}  // namespace talvo

namespace cinema {

class SondeGenerator : public ObjectData {
 public:
  static NodeData* Alloc(GeListNode* node);
  bool Init(GeListNode* node, bool is_clone_init) override;
  bool Message(GeListNode* node, Int32 type, void* data) override;
  Int32 Draw(BaseObject* op, Int32 pass, BaseDraw* bd, BaseDrawHelp* bh) override;
  BaseObject* GetVirtualObjects(BaseObject* op, const HierarchyHelp* hh) override;

  const talvo::LuxProbeState& GetProbe() const { return probe_; }

 private:
  talvo::LuxProbeState probe_;
};

}  // namespace cinema
