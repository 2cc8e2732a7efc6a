// The units of a stacked rig in the projector's generated hierarchy: their frames from the
// stack layout and the lens shifts, and the unit nulls with their copies of the body, lens,
// chassis and accessories.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "cinema/object.h"
#include "projector/projector_state.h"

namespace talvo {

// One unit of the rig, in the order of the stack layout; position relative to the root (cm).
struct StackUnitFrame {
  int32_t row = 0;
  int32_t column = 0;
  cinema::Vector position;
  double shift_x = 0, shift_y = 0;
  double residual_x = 0, residual_y = 0;  // carried from the layout
};

struct StackUnitRecord {
  cinema::BaseObject* unit = nullptr;
  StackUnitFrame frame;
};

// Enabled and more than one unit (each count floored at 1).
bool IsStackedRig(const ProjectorFrameConfig& config);

// The identifier of a unit for the map cameras; unique while columns stay below 64, which the
// stack counts read within 1 to kProjectorStackCountMax guarantee.
int32_t StackUnitId(int32_t row, int32_t column);

// Empty without a container or unless the rig is stacked. The image width in centimetres.
std::vector<StackUnitFrame> BuildStackUnitFrames(const cinema::BaseContainer* data, const ProjectorState* state,
                                                 const ProjectorFrameConfig& config, double image_width,
                                                 bool fits_image_circle);

// Copies made by BuildStackUnits, so that the builder can take them out again.
struct StackUnitCopies {
  std::vector<cinema::BaseObject*> body_lens;
  std::vector<cinema::BaseObject*> chassis_accessories;
  std::vector<StackUnitRecord> units;
};

// Gives the copy of that name from an earlier tree of the same state, or null.
using StackCopySource = std::function<cinema::BaseObject*(const cinema::String& name)>;
// Per part (body, lens, chassis, accessories): where its copies come from before cloning.
using StackCopySources = std::array<StackCopySource, 4>;

// One null "Stack Unit R.C" per frame, last under the root, holding copies of each given
// object (body, lens, chassis, accessories: any may be null): taken from the part's source when
// it has one that gives the copy, else cloned. Clears the copies first.
void BuildStackUnits(cinema::BaseObject* root, cinema::BaseObject* body, cinema::BaseObject* lens,
                     std::span<const StackUnitFrame> frames, StackUnitCopies* copies, cinema::BaseObject* chassis,
                     cinema::BaseObject* accessories, const StackCopySources* sources = nullptr);

// The name of a part's copy in a unit: the prefix ("Stack Body " ...) followed by row.column.
cinema::String StackCopyName(const char* prefix, int32_t row, int32_t column);
inline constexpr const char* kStackCopyPrefixes[4] = {"Stack Body ", "Stack Lens ", "Stack Chassis ",
                                                      "Stack Accessories "};

}  // namespace talvo
