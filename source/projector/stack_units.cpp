/*
 * Lays out the units of a stacked rig and builds their objects. BuildStackUnitFrames turns the
 * frame configuration, the lens shift zone and the shifts in the container into one frame per
 * unit. BuildStackUnits then makes a null for each frame and fills it with reused or cloned parts.
 * Reuse works by name, so the naming function is shared by both sides.
 */
#include "projector/stack_units.h"

#include <algorithm>
#include <string>

#include "optics/shift/image_circle_limits.h"
#include "optics/shift/stack_layout.h"

namespace talvo {

using namespace cinema;

namespace {

// Spacings are passed on unconverted, so the unit offsets come out in the length unit of the
// configuration, which must also be that of the image width.
common_drave::StackGeometry GeometryOf(const ProjectorFrameConfig& config) {
  common_drave::StackGeometry g;
  g.enabled = config.enabled;
  g.units = std::max(config.first_count, 1);
  g.units_cross = std::max(config.second_count, 1);
  g.pitch = config.first_spacing;
  g.cross_pitch = config.second_spacing;
  return g;
}

// The dot keeps units apart: row 1, column 12 gives "1.12" and row 11, column 2 gives "11.2",
// where bare digits would give "112" for both.
String UnitSuffix(int32_t row, int32_t column) { return std::to_string(row) + "." + std::to_string(column); }

}  // namespace

String StackCopyName(const char* prefix, int32_t row, int32_t column) {
  return String(prefix) + UnitSuffix(row, column);
}

// The product is taken in 64 bits so that two large counts cannot overflow. Counts of 0 and 3 act
// as 1 and 3, which is a stack; 1 and 1 is not.
bool IsStackedRig(const ProjectorFrameConfig& config) {
  return config.enabled && int64_t(std::max(config.first_count, 1)) * std::max(config.second_count, 1) > 1;
}

// Row 1, column 2 gives 33 + 64 + 2 = 99. A column of 64 in row 0 would give 97, the identifier of
// row 1, column 0.
int32_t StackUnitId(int32_t row, int32_t column) { return 33 + 64 * row + column; }

std::vector<StackUnitFrame> BuildStackUnitFrames(const BaseContainer* data, const ProjectorState* state,
                                                 const ProjectorFrameConfig& config, double image_width,
                                                 bool fits_image_circle) {
  std::vector<StackUnitFrame> frames;
  if (!data || !IsStackedRig(config)) return frames;
  const LensShiftZone zone = ReadLensShiftZone(data, state);
  common_drave::ImageCircle circle;
  for (const auto& [x, y] : zone.polygon) circle.points.push_back({x, y});
  circle.matrix_width = zone.scale;
  circle.aspect = zone.aspect;
  // The same geometry feeds both the shifts and the offsets, so each unit's shift belongs to the
  // place where it stands.
  const common_drave::StackGeometry g = GeometryOf(config);
  const auto units = common_drave::StackUnitShifts(g, image_width, data->GetFloat(kProjShiftH),
                                                   data->GetFloat(kProjShiftV), circle, fits_image_circle);
  frames.reserve(units.size());
  for (const common_drave::StackUnitShift& u : units) {
    const common_drave::Point2D offset = common_drave::StackUnitOffset(g, u.row, u.col);
    // Filled by position, so the order must follow the fields of StackUnitFrame; two swapped
    // doubles would still compile.
    frames.push_back({u.row, u.col, Vector{offset.x, offset.y, 0}, u.shift_h, u.shift_v, u.resid_h, u.resid_v});
  }
  return frames;
}

void BuildStackUnits(BaseObject* root, BaseObject* body, BaseObject* lens, std::span<const StackUnitFrame> frames,
                     StackUnitCopies* copies, BaseObject* chassis, BaseObject* accessories,
                     const StackCopySources* reuse) {
  if (!copies) return;
  copies->units.clear();
  if (!root) return;
  // Body, lens, chassis, accessories: this order is shared by the lists below, the name prefixes
  // and the reuse sources, and the part index ties them together.
  BaseObject* const objects[4] = {body, lens, chassis, accessories};
  std::vector<BaseObject*>* const lists[4] = {&copies->body_lens, &copies->body_lens, &copies->chassis_accessories,
                                              &copies->chassis_accessories};
  for (const StackUnitFrame& frame : frames) {
    BaseObject* unit = BaseObject::Alloc(kObjectNull);
    // A failed allocation drops this unit only, so the records can be fewer than the frames; each
    // record therefore carries its own frame.
    if (!unit) continue;
    const String suffix = UnitSuffix(frame.row, frame.column);
    unit->SetName(String("Stack Unit ") + suffix);
    BaseContainer* bc = unit->GetDataInstance();
    bc->SetInt32(kNullDisplay, 14);
    unit->SetRelPos(frame.position);
    bc->SetInt32(kProjUnitRow, frame.row);
    bc->SetInt32(kProjUnitColumn, frame.column);
    unit->InsertUnderLast(root);
    for (int part = 0; part < 4; ++part) {
      const String name = StackCopyName(kStackCopyPrefixes[part], frame.row, frame.column);
      // An empty std::function would throw when called, so a part without a source counts as
      // having none.
      const StackCopySource* source = reuse && (*reuse)[part] ? &(*reuse)[part] : nullptr;
      BaseObject* copy = source ? (*source)(name) : nullptr;
      // Cloning is the fallback when the source gives nothing. Only a clone gets its name and
      // position here; a reused copy is inserted as it comes.
      if (!copy && objects[part]) {
        if (!(copy = objects[part]->GetClone(0))) continue;
        copy->SetName(name);
        copy->SetRelPos(objects[part]->GetRelPos());
      }
      if (!copy) continue;
      copy->InsertUnderLast(unit);
      // The lists hold plain pointers to objects that now hang in the tree under the root.
      lists[part]->push_back(copy);
    }
    copies->units.push_back({unit, frame});
  }
}

}  // namespace talvo
