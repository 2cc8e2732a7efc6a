// The Info Sheet gadget's value: which model, lens and frame the sheet describes.
#pragma once

#include <cstdint>
#include <memory>

#include "cinema/container.h"
#include "cinema/node_data.h"

namespace talvo {

class InfoSheetData : public cinema::CustomDataType {
 public:
  int32_t model_id = 0;
  int32_t lens_id = 0;
  int32_t frame_id = 0;  // the frame's accessory id, -1 for the custom frame, 0 for none

  cinema::Int32 GetTypeId() const override;
  std::unique_ptr<cinema::CustomDataType> Clone() const override;
  bool Equals(const cinema::CustomDataType& other) const override;
  bool Write(cinema::HyperFile& file) const override;
  bool Read(cinema::HyperFile& file, cinema::Int32 level) override;
};

class InfoSheetDataClass : public cinema::CustomDataTypeClass {
 public:
  cinema::Int32 GetId() const override;
  std::unique_ptr<cinema::CustomDataType> AllocData() const override;
};

}  // namespace talvo
