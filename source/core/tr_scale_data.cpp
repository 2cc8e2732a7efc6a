/*
 * Compares the scale's range, bands and lens name as well as its ratio, but stores only the ratio,
 * so reading leaves the other fields as they were.
 */
#include "core/tr_scale_data.h"

#include <algorithm>

#include "cinema/hyperfile.h"
#include "core/plugin_ids.h"

namespace talvo {

void TrScaleData::SetLensName(const std::string& name) {
  // Backs up over UTF-8 continuation bytes: with a limit of 4, "abcé" (5 bytes) would split the
  // last letter, so n drops to 3 and "abc" remains.
  std::size_t n = std::min(name.size(), kTrScaleLensNameBytes - 1);
  // Cut before a character that would not fit whole.
  if (n < name.size())
    while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;
  lens_name = name.substr(0, n);
}

cinema::Int32 TrScaleData::GetTypeId() const { return kTrScaleDataId; }

std::unique_ptr<cinema::CustomDataType> TrScaleData::Clone() const { return std::make_unique<TrScaleData>(*this); }

bool TrScaleData::Equals(const cinema::CustomDataType& other) const {
  // A value of another type casts to null and so compares unequal.
  const auto* o = dynamic_cast<const TrScaleData*>(&other);
  return o && o->ratio == ratio && o->scale_min == scale_min && o->scale_max == scale_max &&
         o->editable == editable && o->band_count == band_count && o->bands == bands && o->lens_name == lens_name;
}

bool TrScaleData::Write(cinema::HyperFile& file) const { return file.WriteFloat(ratio); }

bool TrScaleData::Read(cinema::HyperFile& file, cinema::Int32 level) {
  return level < 0 || file.ReadFloat(&ratio);
}

}  // namespace talvo
