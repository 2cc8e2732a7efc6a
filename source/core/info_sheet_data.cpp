/*
 * Stores the sheet's fields by position, so both methods must keep the same order.
 */
#include "core/info_sheet_data.h"

#include "cinema/hyperfile.h"

namespace talvo {

bool InfoSheetData::Write(cinema::HyperFile& file) const {
  return file.WriteInt32(model) && file.WriteInt32(lens) && file.WriteInt32(frame);
}

bool InfoSheetData::Read(cinema::HyperFile& file, cinema::Int32 level) {
  if (level < 0) return true;
  // If lens fails, model is already overwritten.
  if (!file.ReadInt32(&model) || !file.ReadInt32(&lens)) return false;
  return level < 1 || file.ReadInt32(&frame);
}

}  // namespace talvo
