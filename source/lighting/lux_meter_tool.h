// The Lux Meter tool: hovering a surface measures the illuminance there and draws the cross
// and the reading panel; a left click drops a Sonde at the point. Beside it the drag loop with
// which the viewport's overlay panels are moved and resized.
#pragma once

#include <functional>

#include "cinema/input.h"
#include "cinema/node_data.h"
#include "lighting/lux_probe.h"

namespace talvo {

// Tool settings (bools, on when absent).
enum : cinema::Int32 { kLuxMeterShowLux = 1002, kLuxMeterShowDistance = 1003, kLuxMeterShowPixelSize = 1004 };

// Where an overlay panel sits: x and y normalised over its allowed positions, and its scale.
struct OverlayPanelPlacement {
  double x = 0, y = 1, size = 1;
  friend bool operator==(const OverlayPanelPlacement&, const OverlayPanelPlacement&) = default;
};

// A panel's pixels in a view for one placement.
struct OverlayPanelLayout {
  bool valid = false;
  double minX = 0, maxX = 0;  // range of the left edge
  double minY = 0, maxY = 0;  // range of the top edge
  double x = 0, y = 0;        // top left
  double width = 0, height = 0;
};

using GetPanelPlacement = std::function<OverlayPanelPlacement()>;
using SetPanelPlacement = std::function<void(const OverlayPanelPlacement&)>;
using LayoutPanel = std::function<OverlayPanelLayout(const OverlayPanelPlacement&)>;

// Runs the mouse drag that moves the panel (or, with resize, scales it from its corner grip)
// until the button is released; a cancelled drag puts the start placement back. False when
// something is missing or the start layout is unusable.
bool DragOverlayPanel(cinema::BaseDraw* bd, cinema::EditorWindow* win, const cinema::BaseContainer& msg, bool resize,
                      const GetPanelPlacement& get, const SetPanelPlacement& set, const LayoutPanel& layout);

bool RegisterLuxMeterTool();

}  // namespace talvo

namespace cinema {

class LuxMeterTool : public DescriptionToolData {
 public:
  bool MouseInput(BaseDocument* doc, BaseContainer& data, BaseDraw* bd, EditorWindow* win,
                  const BaseContainer& msg) override;
  Int32 Draw(BaseDocument* doc, BaseContainer& data, BaseDraw* bd, BaseDrawHelp* bh, BaseThread* bt,
             Int32 flags) override;
  bool GetCursorInfo(BaseDocument* doc, BaseContainer& data, BaseDraw* bd, Float x, Float y,
                     BaseContainer& bc) override;
  const char* GetResourceSymbol() const override { return "toolluxmeter"; }
  void InitDefaultSettings(BaseDocument* doc, BaseContainer& data) override;
  Int32 GetToolPluginId() const override;

  bool IsHovering() const { return hovering_; }
  const Vector& GetHoverPoint() const { return hover_point_; }
  const talvo::LuxProbeState& GetProbe() const { return probe_; }

 private:
  talvo::LuxProbeState probe_;
  bool hovering_ = false;
  Vector hover_point_;
};

}  // namespace cinema
