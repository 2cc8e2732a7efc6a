/*
 * Holds the stored form and comparison of a calculation block's value: a mode and nine doubles.
 * Write and Read both handle the mode first and then pass the doubles through EachDouble, so the
 * two sides share one field order.
 */
#include "ui/calc_block_data.h"

#include "cinema/hyperfile.h"
#include "main/plugin_ids.h"

namespace talvo {

namespace {

// Stops at the first field for which f returns false. The auto& takes a const object from Write
// and a mutable one from Read.
template <typename F>
bool EachDouble(F&& f, auto& d) {
  return f(d.width) && f(d.distance_needed) && f(d.pixel_size) && f(d.illuminance) && f(d.width_wanted) &&
         f(d.pixel_size_requested) && f(d.illuminance_requested) && f(d.distance) && f(d.height);
}

}  // namespace

cinema::Int32 CalcBlockData::GetTypeId() const { return kCalcBlockDataId; }

std::unique_ptr<cinema::CustomDataType> CalcBlockData::Clone() const { return std::make_unique<CalcBlockData>(*this); }

bool CalcBlockData::Equals(const cinema::CustomDataType& other) const {
  const auto* o = dynamic_cast<const CalcBlockData*>(&other);
  return o && o->mode == mode && o->width == width && o->distance_needed == distance_needed &&
         o->pixel_size == pixel_size && o->illuminance == illuminance && o->width_wanted == width_wanted &&
         o->pixel_size_requested == pixel_size_requested && o->illuminance_requested == illuminance_requested &&
         o->distance == distance && o->height == height;
}

bool CalcBlockData::Write(cinema::HyperFile& file) const {
  return file.WriteInt32(mode) && EachDouble([&file](double v) { return file.WriteFloat(v); }, *this);
}

// When a value fails to read, the fields after it keep what they held.
bool CalcBlockData::Read(cinema::HyperFile& file, cinema::Int32) {
  return file.ReadInt32(&mode) && EachDouble([&file](double& v) { return file.ReadFloat(&v); }, *this);
}

}  // namespace talvo
