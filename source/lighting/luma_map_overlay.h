// The luma map drawn over the receivers in the document's active view, with its legend.
// Its settings are those of the document's Luma Map video post; its light model and scene
// caches are the video post's (luma_scene.h), its cells those of luma_cells.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cinema/document.h"
#include "cinema/types.h"
#include "core/installed_call.h"
#include "lighting/luma_cells.h"
#include "lighting/luma_map_videopost.h"
#include "lighting/luma_scene.h"
#include "lighting/lux_meter_tool.h"
#include "optics/colour.h"
#include "optics/light/luma_beam.h"

namespace cinema {

class BaseDocument;
class BaseDraw;
class BaseObject;

// What the overlay keeps between drawings of the active view. A fresh state is zero
// everywhere; ResetLumaOverlay drops every cache but keeps the notice and the counters.
struct LumaOverlayState {
  // The coloured cells with the tile cache they came from, whether the map is coarser than
  // asked (partial) and whether the budget notice was printed (never cleared).
  talvo::LumaCellMap cells;
  BaseDocument* document = nullptr;  // the document last served
  uint64_t sceneHash = 0;            // of everything the map depends on, at the last rebuild
  double rangeLow = 0, rangeHigh = 0;  // lux at the gradient's two ends
  bool legendShown = false;            // the legend was drawn in the last update
  bool linearColour = false;           // the document works in linear colour
  std::vector<BaseObject*> projectorObjects;  // projector of each beam, in beam order
  talvo::LumaScene scene;
  common_drave::LumaBeamSet beams;
  double gatherMs = 0, mapsMs = 0, sampleMs = 0, drawMs = 0;
  int32_t beamCount = 0, mapsRebuiltCount = 0, cellCount = 0, sampleCount = 0, receiverCount = 0, tileCount = 0,
          measuredCount = 0, rebuildCount = 0;
};

// Draws the luma map and its legend in the view when the view's switch 1072 is on and the
// document has an active Luma Map video post, rebuilding the map when the scene hash moved;
// otherwise the state is reset. Nothing without a document or view.
void UpdateLumaMapOverlay(LumaOverlayState& state, BaseDocument* doc, BaseDraw* bd);
void ResetLumaOverlay(LumaOverlayState& state);
bool IsLumaMapOverlayShown(BaseDocument* doc, BaseDraw* bd);
// 2 on the corner grip, 1 inside the box, 0 outside (view pixels).
int32_t HitTestLumaLegend(const LumaOverlayState& state, BaseDraw* bd, int32_t px, int32_t py);
talvo::OverlayPanelLayout LayoutLumaLegend(BaseDraw* bd, const talvo::OverlayPanelPlacement& placement);

// The legend's placement: the preferences 1070 (x), 1071 (y) and 1072 (size).
talvo::OverlayPanelPlacement LumaLegendPlacement();
// The range from the cells (auto range: their brightest corner) and every corner's colour.
void ColourLumaCells(LumaOverlayState& state, const talvo::LumaMapSettings& settings);
// The colour as the view shows it: with linear colour each channel to the power 2.2.
common_drave::Colour ToViewColour(const LumaOverlayState& state, const common_drave::Colour& colour);
void DrawLumaCells(const LumaOverlayState& state, BaseDraw* bd, double opacity);
void DrawLumaLegend(const LumaOverlayState& state, BaseDraw* bd, const talvo::LumaMapSettings& settings);
String FormatLuxLabel(double lux);
// The label's text as a standard string, through the host string.
std::string FormatLux(double lux);

// The statistics line of the state's last update (without line feed), with the walk time of
// that update.
std::string FormatLumaStatsLine(const LumaOverlayState& state, double walkMs);
// Appends the line and a line feed to the file in one write; false when the file cannot be
// opened (no folder is made, a symbolic link is not followed) or not wholly written.
bool AppendLumaStatsLine(const std::string& path, const std::string& line);
// The file named by TALVO_LUMA_STATS_FILE, read once per process; empty when unset.
const std::string& LumaStatsFilePath();

}  // namespace cinema

namespace talvo {

// The projectors linked with the document's scene hook, in the hook's order: the overlay's
// candidates. Installed by the scene hook; none without it.
InstalledCall<std::vector<cinema::BaseObject*>(cinema::BaseDocument*)>& LinkedProjectorsSource();

}  // namespace talvo
