/*
 * Works out how a stack of units is framed, spaced and loaded, and turns positions within it into
 * lens-shift offsets. ResolveStack settles the frame, pitch and cross pitch; the geometry
 * functions take unit counts and pitches from a StackGeometry and place rows and columns about the
 * middle of the stack. Offsets become shifts through division by d with the sign of y reversed, a
 * convention that StackUnitShiftOffset and ShiftAfterRigMove must share. No function keeps state
 * between calls.
 */
#include "optics/shift/stack_layout.h"

#include <algorithm>
#include <cmath>

namespace common_drave {
namespace {

// The larger of a and b; a value that is not a number never wins.
double Larger(double a, double b) { return a > b ? a : b; }

// x floored at 0, with not-a-number counting as 0.
double FloorZero(double x) { return x > 0.0 ? x : 0.0; }

// Returns 64 bits so that the product of two large counts cannot overflow.
std::int64_t AtLeastOne(std::int32_t n) { return n > 1 ? n : 1; }

}  // namespace

// Frame ids are stored above 1000, leaving lower choices for special meanings such as 1 for a
// custom frame: id 7 becomes 1007 and reads back as 7. Ids of 0 or less do not survive the round
// trip, as they read back as 0.
FrameChoice FrameChoiceFromFrameId(std::int32_t frame_id) {
  return static_cast<FrameChoice>(static_cast<std::int64_t>(frame_id) + 1000);
}

std::int32_t FrameIdFromFrameChoice(FrameChoice choice) { return choice > 1000 ? choice - 1000 : 0; }

bool FrameChoiceMatches(FrameChoice choice, std::int32_t frame_id) {
  // Without the test for a positive id, an id of 0 would match any choice up to 1000.
  return frame_id > 0 && frame_id == FrameIdFromFrameChoice(choice);
}

StackFrameKind StackFrameKindFor(FrameChoice choice, std::int32_t db_frame_id, bool has_database) {
  if (choice == 1) return StackFrameKind::CUSTOM;
  if (has_database && FrameChoiceMatches(choice, db_frame_id)) return StackFrameKind::DB;
  return StackFrameKind::NONE;
}

// Pitch sources are tried so that later ones override earlier ones: the datasheet first, then a
// frame. The typed pitch and the body height count only if neither set a source. The value m is
// the smallest pitch and width accepted.
StackLayout ResolveStack(const StackInput& in, double m) {
  StackLayout out;
  const bool database_projector = in.has_database && !in.is_custom;
  const StackFrameKind kind = in.frame_choice < 0
                                  ? in.frame_kind
                                  : StackFrameKindFor(in.frame_choice, in.db_frame_id, database_projector);

  if (database_projector) {
    out.model_max = in.datasheet_max;
    if (in.datasheet_pitch_m > 0.0) {
      out.pitch = in.datasheet_pitch_m;
      out.pitch_source = PitchSource::DATASHEET;
    }
  }
  if (kind == StackFrameKind::CUSTOM) {
    out.has_frame = true;
    out.frame_is_custom = true;
    // Choosing a frame discards the datasheet maximum, here and in the database branch.
    out.model_max = 0;
    // A custom frame lower than m leaves the datasheet pitch, if there is one, in force.
    if (in.custom_frame_h_m >= m) {
      out.pitch = in.custom_frame_h_m;
      out.pitch_source = PitchSource::CUSTOM_FRAME;
    }
  } else if (kind == StackFrameKind::DB && database_projector) {
    out.has_frame = true;
    out.frame_max_table = in.db_frame_max_table;
    out.frame_max_ceiling = in.db_frame_max_ceiling;
    out.model_max = 0;
    if (in.db_frame_pitch_m > 0.0) {
      out.pitch = in.db_frame_pitch_m;
      out.pitch_source = PitchSource::FRAME;
    }
  }

  out.enabled = in.enabled;
  // A disabled stack still reports its frame and pitch, but the unit counts, cross pitch and
  // lumens factor keep their defaults.
  if (!out.enabled) return out;

  out.units = std::max(1, in.units);
  out.units_cross = std::max(1, in.units_cross);

  const bool mesh_frame = out.has_frame && !out.frame_is_custom && in.db_frame_has_mesh;
  if (out.pitch_source == PitchSource::BODY_HEIGHT) {
    const double typed = FloorZero(in.typed_pitch_m);
    if (typed >= m) {
      out.pitch = typed;
      out.pitch_source = PitchSource::TYPED;
    } else {
      out.pitch = Larger(FloorZero(in.body_h_m), m);
    }
    // A meshed frame taller than the chosen pitch raises it, so units do not overlap its height;
    // the pitch source stays as set above.
    if (mesh_frame && in.db_frame_h_m > m) out.pitch = Larger(out.pitch, in.db_frame_h_m);
  }

  const double w = Larger(FloorZero(in.body_w_m), m);
  if (out.frame_is_custom) {
    out.cross_pitch_min_m = Larger(in.custom_frame_w_m, w);
  } else if (mesh_frame && in.db_frame_w_m > m) {
    out.cross_pitch_min_m = Larger(in.db_frame_w_m, w);
  } else {
    out.cross_pitch_min_m = w;
  }
  // The gap is added to the minimum, and a negative or NaN gap counts as 0: a body of 0.5 in a
  // frame of 0.6 with a gap of 0.1 gives 0.7.
  out.cross_pitch = FloorZero(in.extra_gap_cross_m) + out.cross_pitch_min_m;
  out.lumens_factor = static_cast<double>(static_cast<std::int64_t>(out.units) * out.units_cross);
  return out;
}

// An enabled stack of one unit is not stacked; counts below 1 are taken as 1, so 3 by 0 counts as
// 3 units.
bool IsStacked(const StackGeometry& g) {
  return g.enabled && AtLeastOne(g.units) * AtLeastOne(g.units_cross) > 1;
}

std::int64_t MachineCount(const StackGeometry& g) {
  return IsStacked(g) ? AtLeastOne(g.units) * AtLeastOne(g.units_cross) : 1;
}

// Two machines of 10000 lumens at 15% loss give 20000 for the rig and 17000 on screen. Loss is
// held to 0 to 100, and a figure that is not positive counts as unpublished and leaves its total
// at the default.
RigLoadFigures RigLoad(double unit_lumens, double unit_weight, double unit_power, double loss_pct,
                       std::int32_t machines) {
  RigLoadFigures r;
  r.machines = machines > 1 ? machines : 1;
  r.loss_percent = loss_pct > 0.0 ? std::min(loss_pct, 100.0) : 0.0;
  r.lumens_published = unit_lumens > 0.0;
  if (r.lumens_published) {
    r.rig_lumens = r.machines * unit_lumens;
    if (!(r.rig_lumens > 0.0)) {
      r.on_screen_lumens = 0.0;
    } else if (loss_pct > 0.0) {
      r.on_screen_lumens = r.rig_lumens * (1.0 - r.loss_percent / 100.0);
    } else {
      r.on_screen_lumens = r.rig_lumens;
    }
  }
  r.has_weight = unit_weight > 0.0;
  r.has_power = unit_power > 0.0;
  r.load_published = r.has_weight || r.has_power;
  if (r.has_weight) r.weight_kg = r.machines * unit_weight;
  if (r.has_power) r.power_w = r.machines * unit_power;
  return r;
}

bool RigNodeEmits(bool stacked, double throw_ratio) { return !stacked && throw_ratio > 0.0; }

StackShiftFlags StackShiftMode(bool stacked, double throw_ratio, bool per_unit_option) {
  // The per-unit option needs a real stack, and then the first flag is off even with a positive
  // throw ratio.
  if (stacked && per_unit_option) return {false, true};
  return {throw_ratio > 0.0, false};
}

Point2D StackOriginFromAnchor(const StackGeometry& g) {
  if (!IsStacked(g)) return {};
  // Height of the middle of the stack above row 0: four units at a pitch of 0.4 give 1.5 * 0.4 =
  // 0.6.
  return {0.0, (static_cast<double>(g.units) - 1.0) / 2.0 * g.pitch};
}

Point2D StackLegacyAppliedOrigin(const StackGeometry& g, StackAnchor anchor) {
  if (!IsStacked(g)) return {};
  double k = 0.0;
  if (anchor == StackAnchor::MIDDLE) {
    // Integer division picks a whole row, so the middle of four units is row 2, not 1.5. The
    // columns below do likewise: four give 2 - 1.5 = 0.5 of a cross pitch, three give 0.
    k = g.units / 2;
  } else if (anchor == StackAnchor::TOP) {
    k = static_cast<double>(g.units) - 1.0;
  }
  const double columns = (g.units_cross / 2) - (static_cast<double>(g.units_cross) - 1.0) * 0.5;
  return {columns * g.cross_pitch, k * g.pitch};
}

// Rows and columns count from 0 and offsets are measured from the centre, so two columns lie at
// -0.5 and +0.5 of the cross pitch.
Point2D StackUnitOffset(const StackGeometry& g, std::int32_t row, std::int32_t column) {
  const double h = g.units_cross < 2 ? 0.0 : (static_cast<double>(g.units_cross) - 1.0) / 2.0;
  const double v = g.units < 2 ? 0.0 : (static_cast<double>(g.units) - 1.0) / 2.0;
  return {(column - h) * g.cross_pitch, (row - v) * g.pitch};
}

Point2D StackUnitShiftOffset(const StackGeometry& g, double d, std::int32_t row, std::int32_t column) {
  if (d <= 1e-6) return {};
  const Point2D o = StackUnitOffset(g, row, column);
  return {o.x / d, -o.y / d};
}

// Lists the corner units only, since offsets grow linearly with row and column and the extremes
// lie there. The vector is cleared even when nothing is added.
void RigProbeOffsets(const StackGeometry& g, double d, std::vector<Point2D>& offsets) {
  offsets.clear();
  if (!IsStacked(g) || !(d > 1e-6)) return;
  const std::int32_t last_row = g.units < 2 ? 0 : g.units - 1;
  const std::int32_t last_column = g.units_cross < 2 ? 0 : g.units_cross - 1;
  for (std::int32_t r : {0, last_row}) {
    for (std::int32_t c : {0, last_column}) {
      offsets.push_back(StackUnitShiftOffset(g, d, r, c));
      // With a single column both passes would give the same unit, so the second is skipped; the
      // row loop does the same. A 3 by 1 stack yields two offsets, a 2 by 2 stack four.
      if (last_column == 0) break;
    }
    if (last_row == 0) break;
  }
}

Point2D RigCentringShift(std::span<const Point2D> offsets) {
  if (offsets.empty()) return {};
  double sx = 0.0;
  double sy = 0.0;
  for (const Point2D& o : offsets) {
    sx += o.x;
    sy += o.y;
  }
  const double n = static_cast<double>(offsets.size());
  // The negated mean brings the average offset to zero: (0.1, 0.2) and (0.3, 0.2) give (-0.2,
  // -0.2).
  return {-sx / n, -sy / n};
}

Point2D ShiftAfterRigMove(double h, double v, Point2D move, double d) {
  // Raising the rig by 0.5 at d = 2 lowers v by 0.25, which keeps the picture where it was. If d
  // is not positive the shift is returned unchanged.
  if (d > 0.0) return {h + move.x / d, v - move.y / d};
  return {h, v};
}

// Keeps the ratio of frame to body on each side: 0.6 around a body of 0.5 becomes 1.2 around a
// body of 1.0. An unset side starts at 1.2 times the old body, and a side whose old body is not
// positive is left alone, as it has no ratio.
void RefitCustomFrame(const Triple& old_body, const Triple& new_body, Triple& frame, double floor) {
  for (std::size_t i = 0; i < 3; ++i) {
    const double o = old_body[i];
    if (!(o > 0.0)) continue;
    const double side = frame[i] > 0.0 ? frame[i] : 1.2 * o;
    frame[i] = Larger(side / o * new_body[i], floor);
  }
}

Triple ScaleTriple(const Triple& t, double factor) {
  return {t[0] * factor, t[1] * factor, t[2] * factor};
}

}  // namespace common_drave
