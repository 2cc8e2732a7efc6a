/*
 * Copies, compares and stores the calculation block's value. Write and Read handle the same five
 * fields in the same order, and the calls pass no names, so a field added to one has to be added
 * to the other at the same place.
 */
#include "core/calc_block_data.h"

#include "cinema/hyperfile.h"
#include "core/plugin_ids.h"

namespace talvo {

cinema::Int32 CalcBlockData::GetTypeId() const { return kCalcBlockDataId; }

std::unique_ptr<cinema::CustomDataType> CalcBlockData::Clone() const { return std::make_unique<CalcBlockData>(*this); }

// All ten fields count, including the five that are not saved; a value of another type is unequal.
bool CalcBlockData::Equals(const cinema::CustomDataType& other) const {
  const auto* o = dynamic_cast<const CalcBlockData*>(&other);
  return o && o->mode == mode && o->width == width && o->distance_needed == distance_needed &&
         o->pixel_size == pixel_size && o->illuminance == illuminance && o->width_wanted == width_wanted &&
         o->pixel_size_requested == pixel_size_requested && o->illuminance_requested == illuminance_requested &&
         o->distance == distance && o->height == height;
}

bool CalcBlockData::Write(cinema::HyperFile& file) const {
  return file.WriteInt32(mode) && file.WriteFloat(width) && file.WriteFloat(distance_needed) &&
         file.WriteFloat(pixel_size) && file.WriteFloat(illuminance);
}

bool CalcBlockData::Read(cinema::HyperFile& file, cinema::Int32 level) {
  if (level < 0) return true;
  const bool read_mode = file.ReadInt32(&mode);
  // A mode the block has no tab for is read as the width mode.
  if (read_mode && (mode < 1 || mode > 4)) mode = 1;
  // Reading stops at the first failure and leaves the fields already read changed.
  return read_mode && file.ReadFloat(&width) && file.ReadFloat(&distance_needed) && file.ReadFloat(&pixel_size) &&
         file.ReadFloat(&illuminance);
}

}  // namespace talvo
