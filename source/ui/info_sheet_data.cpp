/*
 * Stores, compares and copies the three ids of an info sheet value, and allocates new values for
 * the host under the same type id that each value reports.
 */
#include "ui/info_sheet_data.h"

#include "cinema/hyperfile.h"
#include "main/plugin_ids.h"

namespace talvo {

cinema::Int32 InfoSheetData::GetTypeId() const { return kInfoSheetDataId; }

std::unique_ptr<cinema::CustomDataType> InfoSheetData::Clone() const { return std::make_unique<InfoSheetData>(*this); }

bool InfoSheetData::Equals(const cinema::CustomDataType& other) const {
  const auto* o = dynamic_cast<const InfoSheetData*>(&other);
  return o && o->model_id == model_id && o->lens_id == lens_id && o->frame_id == frame_id;
}

bool InfoSheetData::Write(cinema::HyperFile& file) const {
  return file.WriteInt32(model_id) && file.WriteInt32(lens_id) && file.WriteInt32(frame_id);
}

// The order must match Write, since the stored values carry no field names. A failure stops the
// chain, leaving the later ids as they were.
bool InfoSheetData::Read(cinema::HyperFile& file, cinema::Int32) {
  return file.ReadInt32(&model_id) && file.ReadInt32(&lens_id) && file.ReadInt32(&frame_id);
}

cinema::Int32 InfoSheetDataClass::GetId() const { return kInfoSheetDataId; }

std::unique_ptr<cinema::CustomDataType> InfoSheetDataClass::AllocData() const {
  return std::make_unique<InfoSheetData>();
}

}  // namespace talvo
