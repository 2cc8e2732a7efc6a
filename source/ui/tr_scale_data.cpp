/*
 * Gives a scale setting what the host needs to copy, compare and store it as custom data. Write
 * and Read walk the same fields in the same order with no tags between them, so a field added to
 * one must be added to the other at the same place.
 */
#include "ui/tr_scale_data.h"

#include <algorithm>

#include "cinema/hyperfile.h"
#include "main/plugin_ids.h"

namespace talvo {

void TrScaleData::SetLensName(const std::string& name) { lens_name = name.substr(0, kTrScaleLensNameBytes - 1); }

cinema::Int32 TrScaleData::GetTypeId() const { return kTrScaleDataId; }

std::unique_ptr<cinema::CustomDataType> TrScaleData::Clone() const { return std::make_unique<TrScaleData>(*this); }

bool TrScaleData::Equals(const cinema::CustomDataType& other) const {
  // An object of another type makes the cast null and compares as unequal.
  const auto* o = dynamic_cast<const TrScaleData*>(&other);
  return o && o->ratio == ratio && o->scale_min == scale_min && o->scale_max == scale_max &&
         o->editable == editable && o->band_count == band_count && o->bands == bands && o->lens_name == lens_name;
}

bool TrScaleData::Write(cinema::HyperFile& file) const {
  bool ok = file.WriteFloat(ratio) && file.WriteFloat(scale_min) && file.WriteFloat(scale_max) &&
            file.WriteInt32(editable) && file.WriteInt32(band_count);
  // Each slot is stored, also those past band_count, so the record's layout does not depend on the
  // count.
  for (const TrScaleBand& b : bands)
    ok = ok && file.WriteFloat(b.window_min) && file.WriteFloat(b.window_max) && file.WriteFloat(b.red) &&
         file.WriteFloat(b.green) && file.WriteFloat(b.blue) && file.WriteInt32(b.kind);
  return ok && file.WriteString(cinema::String(lens_name));
}

bool TrScaleData::Read(cinema::HyperFile& file, cinema::Int32) {
  bool ok = file.ReadFloat(&ratio) && file.ReadFloat(&scale_min) && file.ReadFloat(&scale_max) &&
            file.ReadInt32(&editable) && file.ReadInt32(&band_count);
  // A stored count of -1 becomes 0, and one above the maximum becomes the maximum.
  band_count = std::clamp(band_count, 0, kTrScaleMaxBands);
  for (TrScaleBand& b : bands)
    ok = ok && file.ReadFloat(&b.window_min) && file.ReadFloat(&b.window_max) && file.ReadFloat(&b.red) &&
         file.ReadFloat(&b.green) && file.ReadFloat(&b.blue) && file.ReadInt32(&b.kind);
  cinema::String name;
  ok = ok && file.ReadString(&name);
  if (ok) SetLensName(name.GetUtf8());
  return ok;
}

}  // namespace talvo
