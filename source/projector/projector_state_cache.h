// The database state of one projector instance and what follows from it: the shift zone, the
// rig's unit polygons, the scale's layout as last drawn and the drawn part of the drag. Drawing
// and evaluation threads read it while the main thread refreshes: every field is guarded by the
// cache's lock, and the state is replaced whole, never changed in place.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "cinema/container.h"
#include "cinema/object.h"
#include "optics/shift/lens_shift_limits.h"
#include "mathematics/point2d.h"
#include "projector/projector_drag_state.h"
#include "projector/viewport/gauge_layout.h"

namespace talvo {

struct ProjectorState;

// The region that the lens shift may reach, in image units: a closed polygon with edges
// (i, (i + 1) mod n); scale 0 means no zone.
struct LensShiftZone {
  std::vector<std::pair<double, double>> polygon;
  std::vector<std::pair<int32_t, int32_t>> edges;
  double scale = 0;
  double aspect = 0.5625;
};

// The zone of a closed polygon, scale 1.
LensShiftZone ZoneOfPolygon(std::vector<std::pair<double, double>> polygon, double aspect);
// The outline of a custom projector's shift travel.
std::vector<std::pair<double, double>> CustomShiftOutline(const common_drave::ShiftTravel& travel);

class ProjectorStateCache {
 public:
  ProjectorStateCache();

  // The database state of the parameter container, refreshed only when the model, lens,
  // colour, frame or accessory choice, or the database file changed; null for a custom
  // projector, without a container or without a database. A custom projector's shift zone
  // follows its travel. Any thread may call it; the returned state never changes.
  std::shared_ptr<const ProjectorState> Resolve(const cinema::BaseContainer* bc);
  // The state of the last refresh (a default state before the first).
  std::shared_ptr<const ProjectorState> Current() const;
  // Whether the last refresh holds a loaded state.
  bool HoldsLoadedState() const;
  // Whether the next Resolve refreshes whatever the container holds (never resolved, invalidated
  // or forced).
  bool RefreshPending() const;
  // The next Resolve refreshes.
  void Invalidate();
  void ForceRefresh();

  LensShiftZone ShiftZone() const;
  // The shift zone from the current state's image circle (at least three points).
  void RefreshShiftZoneFromState();
  // The shift zone of the custom travel; unchanged when it already is that zone.
  void RefreshCustomShiftZone(const cinema::BaseContainer* bc);
  // The stack-unit polygons of the container's rig at its image width (2002, at least
  // 0.001 cm), with the current state when it is loaded; cleared without a container.
  void RefreshStackUnitPolygons(const cinema::BaseContainer* bc);
  std::vector<common_drave::Point2D> StackUnitPolygons() const;

  // Lens shifts (x = h, y = v, picture widths) that keep every unit's picture inside the shift
  // zone, at display precision unless that would leave the zone; without a zone (scale 0)
  // nothing is limited.
  // The allowed pair nearest to (h, v); the seed shift when no pair is allowed.
  common_drave::Point2D ShiftFromImagePoint(double h, double v) const;
  // (h, v) with the edited axis moved to `value` as far as the zone allows; where `value` is
  // allowed only nearer 0 on the other axis, that axis gives way toward 0, and beyond the
  // zone's reach the edited axis stops at its edge with the other at 0.
  common_drave::Point2D ShiftAxisFromDrag(bool horizontal, double h, double v, double value) const;
  // The seed shift of ShiftFromImagePoint: the last allowed pair, which the shift-pad drag
  // keeps (its start shift); the unshifted picture until then. Main thread only.
  common_drave::Point2D SeedShift() const { return seed_shift_; }
  void SetSeedShift(const common_drave::Point2D& shift) { seed_shift_ = shift; }

  // The throw-ratio scale as last drawn in the active view; the handles hit-test and drag it.
  GaugeLayout Gauge() const;
  void SetGauge(const GaugeLayout& layout);
  void InvalidateGauge();
  // The drag's fields that drawing reads.
  DrawnDragState DrawnDrag() const;
  void PublishDrawnDrag(const DrawnDragState& drawn);

  // Probes and tests: the cache's bookkeeping, a state installed as if resolved, and the
  // limits of the shift set directly.
  bool Valid() const;
  bool RefreshForced() const;
  int64_t DatabaseTime() const;
  void Install(std::shared_ptr<const ProjectorState> state);
  void SetShiftZone(LensShiftZone zone);
  void SetShiftLimits(LensShiftZone zone, std::vector<common_drave::Point2D> unit_polygons);

 private:
  // With mutex_ held.
  void RefreshShiftZoneLocked();
  void RefreshCustomShiftZoneLocked(const cinema::BaseContainer* bc);

  mutable std::mutex mutex_;
  bool valid_ = false;
  bool force_refresh_ = true;
  int32_t model_id_ = 0;
  int32_t lens_id_ = 0;
  std::filesystem::path database_path_;
  int64_t database_time_ = 0;
  cinema::Vector colour_{1, 1, 1};
  int32_t frame_choice_ = 0;
  int32_t accessory_choice_ = 0;
  std::shared_ptr<const ProjectorState> state_;
  LensShiftZone shift_zone_;
  // The shift offsets (picture widths) of the rig's corner units, which hold every unit's
  // picture when the zone is convex; empty for a single projector.
  std::vector<common_drave::Point2D> stack_unit_polygons_;
  GaugeLayout gauge_layout_;
  DrawnDragState drawn_drag_;
  common_drave::Point2D seed_shift_;
};

}  // namespace talvo
