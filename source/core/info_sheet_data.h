// The Info Sheet gadget's value: which model, lens and frame the sheet describes. Its data
// class (am_gadgets) copies and compares it; the scene file keeps its stored form.
#pragma once

#include <cstdint>

#include "cinema/container.h"
#include "core/plugin_ids.h"

namespace talvo {

class InfoSheetData : public cinema::CustomDataType {
 public:
  int32_t model = 0;  // the database model; 0 or less: not a database model
  int32_t lens = 0;   // the database lens; 0 for none
  int32_t frame = 0;  // the frame's accessory id, -1 for the custom frame, 0 for none

  cinema::Int32 GetTypeId() const override { return kInfoSheetDataId; }
  // The three fields as 32-bit integers, stopping at the first failed write.
  bool Write(cinema::HyperFile& file) const override;
  // Nothing at a level below 0; the frame from level 1 on. Stops at the first failed read,
  // fields not read keep their values.
  bool Read(cinema::HyperFile& file, cinema::Int32 level) override;
};

}  // namespace talvo
