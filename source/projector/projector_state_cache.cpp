/*
 * Keeps one projector's database state and rebuilds it when something it was built from changes.
 * Resolve compares the container's choices and the database stamp with those of the last load,
 * fills a new record and swaps the pointer, so a caller holding the earlier one keeps it
 * unchanged; the shift zone is then derived again. A custom projector gets no state, and its zone
 * comes from its travel. Methods ending in Locked expect mutex_ to be held, because one thread
 * must not lock a std::mutex twice.
 */
#include "projector/projector_state_cache.h"

#include <algorithm>

#include "database/shared_database.h"
#include "optics/shift/image_circle_limits.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "projector/projector_state.h"

namespace talvo {

using namespace cinema;

namespace {

// Compares exactly, so the smallest change of colour counts. A NaN component is unequal even to
// itself and makes Resolve reload each time.
bool SameColour(const Vector& a, const Vector& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

const Vector kWhite{1, 1, 1};

// What limits a lens shift, copied so that the searches run without the lock.
struct ShiftLimits {
  common_drave::ImageCircle zone;
  std::vector<common_drave::Point2D> units;
};

}  // namespace

// Three points give the edges (0, 1), (1, 2), (2, 0). An empty polygon skips the loop, so there is
// no modulo by zero, but its scale is still 1; having no zone needs a default LensShiftZone
// instead.
LensShiftZone ZoneOfPolygon(std::vector<std::pair<double, double>> polygon, double aspect) {
  LensShiftZone zone;
  zone.polygon = std::move(polygon);
  const int32_t n = static_cast<int32_t>(zone.polygon.size());
  zone.edges.reserve(zone.polygon.size());
  for (int32_t i = 0; i < n; ++i) zone.edges.emplace_back(i, (i + 1) % n);
  zone.scale = 1;
  zone.aspect = aspect;
  return zone;
}

std::vector<std::pair<double, double>> CustomShiftOutline(const common_drave::ShiftTravel& travel) {
  std::vector<std::pair<double, double>> outline;
  for (const common_drave::Point2D& p : common_drave::CustomShiftZone(travel)) outline.emplace_back(p.x, p.y);
  return outline;
}

ProjectorStateCache::ProjectorStateCache() : state_(std::make_shared<const ProjectorState>()) {}

std::shared_ptr<const ProjectorState> ProjectorStateCache::Resolve(const BaseContainer* bc) {
  std::lock_guard lock(mutex_);
  if (!bc) {
    valid_ = false;
    return nullptr;
  }
  // A source other than 0 is custom. Clearing valid_ makes a switch back to the database reload
  // even when model and lens are as before.
  if (bc->GetInt32(kProjSource) != 0) {
    valid_ = false;
    RefreshCustomShiftZoneLocked(bc);
    return nullptr;
  }
  const int32_t model = bc->GetInt32(kProjModel);
  const int32_t lens = bc->GetInt32(kProjLens);
  const Vector colour = bc->GetVector(kProjColour, kWhite);
  const int32_t frame_choice = GetProjectorFrameChoice(bc);
  const int32_t accessory_choice = bc->GetInt32(kProjAccessoryChoice);

  // One file-time read: the database's own check of its file.
  const common_drave::ProjectorDatabaseRegistry::Acquired db = AcquireSharedProjectorDatabase();
  // Current keeps returning the last state after this failure, although the caller here gets null.
  if (!db.database || db.database->Path().empty()) {
    valid_ = false;
    return nullptr;
  }
  const std::filesystem::path& path = db.database->Path();

  const bool refresh = !valid_ || force_refresh_ || model != model_id_ || lens != lens_id_ ||
                       path.native() != database_path_.native() || !SameColour(colour, colour_) ||
                       frame_choice != frame_choice_ || accessory_choice != accessory_choice_ ||
                       (db.has_stamp && db.stamp != database_time_);
  if (refresh) {
    const int32_t previous = model_id_;
    auto fresh = std::make_shared<ProjectorState>();
    // The result is not tested: a failed load, such as model 0, is kept as a state with loaded
    // false, and later calls return it without trying again until an input changes.
    LoadProjectorStateFromDatabase(bc, fresh.get(), db.database.get());
    state_ = std::move(fresh);
    valid_ = true;
    force_refresh_ = false;
    model_id_ = model;
    lens_id_ = lens;
    database_path_ = path;
    if (db.has_stamp) database_time_ = db.stamp;
    colour_ = colour;
    frame_choice_ = frame_choice;
    accessory_choice_ = accessory_choice;
    // Reads state_, so it must follow the swap above.
    RefreshShiftZoneLocked();
    // The previous id was taken before model_id_ was overwritten; a lens change within one model
    // starts no prefetch. The lens passed is the state's, which can differ from a stored 0.
    if (model != previous && state_->loaded) PrefetchLensMeshesAsync(model, state_->lens_id);
  }
  return state_;
}

std::shared_ptr<const ProjectorState> ProjectorStateCache::Current() const {
  std::lock_guard lock(mutex_);
  return state_;
}

bool ProjectorStateCache::HoldsLoadedState() const {
  std::lock_guard lock(mutex_);
  return valid_ && state_ && state_->loaded;
}

bool ProjectorStateCache::RefreshPending() const {
  std::lock_guard lock(mutex_);
  return !valid_ || force_refresh_;
}

void ProjectorStateCache::Invalidate() {
  std::lock_guard lock(mutex_);
  valid_ = false;
}

// Leaves valid_ alone, unlike Invalidate, so HoldsLoadedState still answers for the present state
// until the next Resolve.
void ProjectorStateCache::ForceRefresh() {
  std::lock_guard lock(mutex_);
  force_refresh_ = true;
}

LensShiftZone ProjectorStateCache::ShiftZone() const {
  std::lock_guard lock(mutex_);
  return shift_zone_;
}

void ProjectorStateCache::RefreshShiftZoneFromState() {
  std::lock_guard lock(mutex_);
  RefreshShiftZoneLocked();
}

void ProjectorStateCache::RefreshCustomShiftZone(const BaseContainer* bc) {
  std::lock_guard lock(mutex_);
  RefreshCustomShiftZoneLocked(bc);
}

// Current takes the lock itself, so the polygons are worked out before the lock below; holding it
// around the whole method would deadlock.
void ProjectorStateCache::RefreshStackUnitPolygons(const BaseContainer* bc) {
  std::vector<common_drave::Point2D> polygons;
  if (bc) {
    const std::shared_ptr<const ProjectorState> current = Current();
    const ProjectorFrameConfig config = ReadProjectorFrameConfig(bc, current && current->loaded ? current.get() : nullptr);
    polygons = talvo::StackUnitPolygons(config, std::max(bc->GetFloat(kProjImageWidth), 0.001));
  }
  std::lock_guard lock(mutex_);
  stack_unit_polygons_ = std::move(polygons);
}

std::vector<common_drave::Point2D> ProjectorStateCache::StackUnitPolygons() const {
  std::lock_guard lock(mutex_);
  return stack_unit_polygons_;
}

// The limits are copied under the lock, but seed_shift_ is read outside it, which relies on its
// use on the main thread alone.
common_drave::Point2D ProjectorStateCache::ShiftFromImagePoint(double h, double v) const {
  ShiftLimits limits;
  {
    std::lock_guard lock(mutex_);
    limits = {ImageCircleOfShiftZone(shift_zone_), stack_unit_polygons_};
  }
  return common_drave::HoldShiftNearest(h, v, seed_shift_.x, seed_shift_.y, limits.zone, limits.units, true);
}

common_drave::Point2D ProjectorStateCache::ShiftAxisFromDrag(bool horizontal, double h, double v,
                                                             double value) const {
  ShiftLimits limits;
  {
    std::lock_guard lock(mutex_);
    limits = {ImageCircleOfShiftZone(shift_zone_), stack_unit_polygons_};
  }
  return common_drave::ClampShiftAxisFollow(horizontal, h, v, value, limits.zone, limits.units, true);
}

GaugeLayout ProjectorStateCache::Gauge() const {
  std::lock_guard lock(mutex_);
  return gauge_layout_;
}

void ProjectorStateCache::SetGauge(const GaugeLayout& layout) {
  std::lock_guard lock(mutex_);
  gauge_layout_ = layout;
}

void ProjectorStateCache::InvalidateGauge() {
  std::lock_guard lock(mutex_);
  gauge_layout_.valid = false;
}

DrawnDragState ProjectorStateCache::DrawnDrag() const {
  std::lock_guard lock(mutex_);
  return drawn_drag_;
}

void ProjectorStateCache::PublishDrawnDrag(const DrawnDragState& drawn) {
  std::lock_guard lock(mutex_);
  drawn_drag_ = drawn;
}

bool ProjectorStateCache::Valid() const {
  std::lock_guard lock(mutex_);
  return valid_;
}

bool ProjectorStateCache::RefreshForced() const {
  std::lock_guard lock(mutex_);
  return force_refresh_;
}

int64_t ProjectorStateCache::DatabaseTime() const {
  std::lock_guard lock(mutex_);
  return database_time_;
}

// Replaces the record and nothing else: the shift zone stays until RefreshShiftZoneFromState, and
// a pending refresh still replaces the state at the next Resolve.
void ProjectorStateCache::Install(std::shared_ptr<const ProjectorState> state) {
  std::lock_guard lock(mutex_);
  state_ = std::move(state);
}

void ProjectorStateCache::SetShiftZone(LensShiftZone zone) {
  std::lock_guard lock(mutex_);
  shift_zone_ = std::move(zone);
}

void ProjectorStateCache::SetShiftLimits(LensShiftZone zone, std::vector<common_drave::Point2D> unit_polygons) {
  std::lock_guard lock(mutex_);
  shift_zone_ = std::move(zone);
  stack_unit_polygons_ = std::move(unit_polygons);
}

// The reset comes first so that a state with fewer than three points leaves scale 0 and not the
// zone of the previous state.
void ProjectorStateCache::RefreshShiftZoneLocked() {
  shift_zone_ = {};
  if (state_ && state_->image_circle.size() >= 3) shift_zone_ = ZoneOfPolygon(state_->image_circle, state_->aspect);
}

// Edges and scale are compared too, since SetShiftZone and SetShiftLimits can install a zone with
// the same polygon but other values.
void ProjectorStateCache::RefreshCustomShiftZoneLocked(const BaseContainer* bc) {
  const common_drave::ShiftTravel travel = ReadCustomMatrixRecord(bc);
  std::vector<std::pair<double, double>> outline = CustomShiftOutline(travel);
  if (shift_zone_.polygon == outline && shift_zone_.edges.size() == outline.size() && shift_zone_.scale == 1 &&
      shift_zone_.aspect == travel.aspect)
    return;
  shift_zone_ = ZoneOfPolygon(std::move(outline), travel.aspect);
}

}  // namespace talvo
