// The Calculation Block gadget's value: the optics mode and the figures of the calculation.
// The scene file keeps the mode and the first four figures; the projector refills the rest
// whenever it refreshes its parameters.
#pragma once

#include <cstdint>
#include <memory>

#include "cinema/container.h"
#include "cinema/node_data.h"

namespace talvo {

class CalcBlockData : public cinema::CustomDataType {
 public:
  int32_t mode = 1;               // the optics mode 2001 (1 width, 2 distance, 3 pixel size, 4 lux)
  double width = 0;               // image width (cm)
  double distance_needed = 0;     // cm, the distance the wanted width needs
  double pixel_size = 0;          // mm
  double illuminance = 0;         // lux
  double width_wanted = 0;        // cm
  double pixel_size_requested = 0;
  double illuminance_requested = 0;
  double distance = 0;            // throw distance (cm)
  double height = 0;              // image height (cm)

  cinema::Int32 GetTypeId() const override;
  std::unique_ptr<cinema::CustomDataType> Clone() const override;
  bool Equals(const cinema::CustomDataType& other) const override;
  bool Write(cinema::HyperFile& file) const override;
  bool Read(cinema::HyperFile& file, cinema::Int32 level) override;
};

}  // namespace talvo
