// The Luma Map video post: after a frame it measures the projectors' illuminance at every
// visible surface point of every pixel and blends the gradient colour of that illuminance over
// the pixel. Its parameters are also the settings of the viewport's luma map.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "cinema/document.h"
#include "cinema/gradient.h"
#include "cinema/memory.h"
#include "cinema/node_data.h"
#include "cinema/video_post.h"
#include "geometry/colour.h"
#include "optics/light/luma_beam.h"

namespace talvo {

// Parameters of the video post.
enum : cinema::Int32 {
  kLumaColours = 2001,  // host gradient
  kLumaOpacity = 2002,
  kLumaShowUnlit = 2003,
  kLumaShowLegend = 2004,
  kLumaAutoRange = 2010,
  kLumaMinLux = 2011,
  kLumaMaxLux = 2012,
  kLumaOcclusion = 2021,
  kLumaCellSize = 2022,
  kLumaEdgeRefinement = 2023,
};

inline constexpr cinema::Int32 kLumaRenderEngineRefused = 300001061;

struct LumaMapSettings {
  double opacity = 0.8;
  bool showUnlit = false;
  bool showLegend = true;
  bool autoRange = true;
  double minLux = 0.0;
  double maxLux = 1000.0;
  double cellSize = 10.0;
  int32_t edgeRefinement = 2;
  bool occlusion = true;
  std::vector<common_drave::Colour> colours;  // the gradient at 256 evenly spaced positions
  uint32_t changeCounter = 0;
};

// One measuring point: library metres (Z up), its weight (256 = a whole pixel) and the pixel's
// index within the band (column + row * width).
struct LumaPoint {
  double x = 0.0, y = 0.0, z = 0.0;
  float weight = 0.0f;
  int32_t pixel = 0;
};

// (lux, weight) of one fragment, as AccumulateRampColour takes it.
using LumaFragmentSample = common_drave::RampSample;

class LumaMapVideoPost : public cinema::VideoPostData {
 public:
  static cinema::NodeData* Alloc(cinema::GeListNode*) { return cinema::NewObjClear<LumaMapVideoPost>(); }
  bool Init(cinema::GeListNode* node, bool is_clone_init) override;
  bool GetDEnabling(const cinema::GeListNode* node, const cinema::DescID& id, const cinema::GeData& value,
                    cinema::Int32 flags, const cinema::BaseContainer* item_description) const override;
  cinema::Int32 GetRenderInfo(cinema::BaseList2D*) override { return cinema::kVideoPostInfoKeepFragments; }
  cinema::Int32 Execute(cinema::BaseList2D* node, cinema::VideoPostStruct* vps) override;
  bool RenderEngineCheck(const cinema::BaseList2D*, cinema::Int32 engine) const override {
    return engine != kLumaRenderEngineRefused;
  }
};

bool RegisterLumaMapVideoPost();

// The settings of the video post node (defaults first); false when node or document is
// missing, the video post is switched off, it has no container or its gradient cannot be
// rendered (the colours are then mid grey).
bool ReadLumaMapSettings(const cinema::BaseList2D* node, const cinema::BaseDocument* doc, LumaMapSettings& out);
// The settings of the first Luma Map video post of the document's render data.
bool FindLumaMapSettings(const cinema::BaseDocument* doc, LumaMapSettings& out);
common_drave::Colour SampleLumaSettingsColour(const LumaMapSettings& settings, double t);
// 256 colours of the gradient at i / 255 (mid grey, and false, when data is no gradient or
// cannot be prepared).
bool RenderGradientColours(const cinema::CustomDataType* data, const cinema::BaseDocument* doc,
                           std::vector<common_drave::Colour>& out);
void FillDefaultLumaGradient(cinema::Gradient& gradient);
// The lux of every point (0 for a point without weight), measured in parallel tasks; false
// when the render's thread asks to stop.
bool ComputePointLux(std::span<const LumaPoint> points, const common_drave::LumaBeamSet& beams,
                     const cinema::VideoPostStruct* vps, std::vector<double>& lux);

}  // namespace talvo
