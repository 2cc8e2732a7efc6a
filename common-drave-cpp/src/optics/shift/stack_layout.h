#pragma once

// Stack (rig) layout: pitches and limits of a rig of identical projectors,
// the stored frame-choice code, machine counts, rig load figures and the
// offsets and shift changes of the rig's units.
//
// Lengths may be in any one unit per call; the routines only compare and
// divide them. Shifts are in picture widths (see lens_shift_limits.h).

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "mathematics/point2d.h"

namespace common_drave {

struct ImageCircle;

// Stored frame choice: 0 no frame, 1 custom frame, 1000 + id a database
// frame accessory, negative no stored choice.
using FrameChoice = std::int32_t;

enum class StackFrameKind : std::int32_t { NONE = 0, CUSTOM = 1, DB = 2 };

enum class PitchSource : std::int32_t {
  DATASHEET = 0,
  TYPED = 1,
  BODY_HEIGHT = 2,
  FRAME = 3,
  CUSTOM_FRAME = 4,
};

// Where a legacy rig is anchored.
enum class StackAnchor : std::int32_t { BOTTOM = 0, MIDDLE = 1, TOP = 2 };

// Largest machine count for which per-unit lists are built. Counts are
// typed by the user; callers clamp them before building a rig.
inline constexpr std::int64_t kMaxStackMachines = 4096;

struct StackInput {
  bool enabled = false;
  std::int32_t units = 1;
  std::int32_t units_cross = 1;
  bool is_custom = false;
  bool has_database = false;
  double datasheet_pitch_m = 0.0;
  std::int32_t datasheet_max = 0;
  StackFrameKind frame_kind = StackFrameKind::NONE;  // used when frame_choice < 0
  double custom_frame_w_m = 0.0;
  double custom_frame_h_m = 0.0;
  double db_frame_pitch_m = 0.0;
  bool db_frame_has_mesh = false;
  double db_frame_w_m = 0.0;
  double db_frame_h_m = 0.0;
  std::int32_t db_frame_max_table = -1;
  std::int32_t db_frame_max_ceiling = -1;
  double typed_pitch_m = 0.0;
  double body_h_m = 0.0;
  double body_w_m = 0.0;
  double extra_gap_cross_m = 0.0;
  FrameChoice frame_choice = 0;
  std::int32_t db_frame_id = 0;
};

// The rig shape: `units` rows spaced by `pitch`, `units_cross` columns
// spaced by `cross_pitch`.
struct StackGeometry {
  bool enabled = false;
  std::int32_t units = 1;
  std::int32_t units_cross = 1;
  double pitch = 0.0;
  double cross_pitch = 0.0;

  // True when the circle is no limit, the rig is not stacked, or some shift
  // keeps every corner unit's picture inside the circle (image_circle_limits.cpp).
  bool FitsImageCircle(double picture_width, const ImageCircle& circle) const;
};

// The geometry followed by the resolved limits and sources.
struct StackLayout : StackGeometry {
  double cross_pitch_min_m = 0.0;
  PitchSource pitch_source = PitchSource::BODY_HEIGHT;
  std::int32_t model_max = 0;
  std::int32_t frame_max_table = -1;
  std::int32_t frame_max_ceiling = -1;
  bool has_frame = false;
  bool frame_is_custom = false;
  double lumens_factor = 1.0;
};

struct RigLoadFigures {
  std::int32_t machines = 1;
  bool lumens_published = false;
  double rig_lumens = 0.0;
  double loss_percent = 0.0;
  double on_screen_lumens = 0.0;
  bool has_weight = false;
  bool has_power = false;
  bool load_published = false;
  double weight_kg = 0.0;
  double power_w = 0.0;
};

// Whether the lens-shift dependent parts are built once for the projector
// (`single`) or once per stack unit (`per_unit`).
struct StackShiftFlags {
  bool single = false;
  bool per_unit = false;
};

// Box sizes (width, height, depth) and other triples.
using Triple = std::array<double, 3>;

FrameChoice FrameChoiceFromFrameId(std::int32_t frame_id);
std::int32_t FrameIdFromFrameChoice(FrameChoice choice);
bool FrameChoiceMatches(FrameChoice choice, std::int32_t frame_id);
StackFrameKind StackFrameKindFor(FrameChoice choice, std::int32_t db_frame_id, bool has_database);

StackLayout ResolveStack(const StackInput& input, double minimum_size);

bool IsStacked(const StackGeometry& g);
// max(1, units) x max(1, units_cross) when stacked, else 1; never overflows.
std::int64_t MachineCount(const StackGeometry& g);

RigLoadFigures RigLoad(double unit_lumens, double unit_weight, double unit_power, double loss_pct,
                       std::int32_t machines);

bool RigNodeEmits(bool stacked, double throw_ratio);
StackShiftFlags StackShiftMode(bool stacked, double throw_ratio, bool per_unit_option);

Point2D StackOriginFromAnchor(const StackGeometry& g);
Point2D StackLegacyAppliedOrigin(const StackGeometry& g, StackAnchor anchor);
// Offset of unit (row, column) from the stack centre; row 0 is the lowest.
Point2D StackUnitOffset(const StackGeometry& g, std::int32_t row, std::int32_t column);
Point2D StackUnitShiftOffset(const StackGeometry& g, double picture_width, std::int32_t row,
                             std::int32_t column);
// Shift offsets of the corner units, rows outer and columns inner.
void RigProbeOffsets(const StackGeometry& g, double picture_width, std::vector<Point2D>& offsets);
Point2D RigCentringShift(std::span<const Point2D> offsets);
Point2D ShiftAfterRigMove(double h, double v, Point2D move, double picture_width);

void RefitCustomFrame(const Triple& old_body, const Triple& new_body, Triple& frame, double floor);
Triple ScaleTriple(const Triple& t, double factor);

}  // namespace common_drave
