// The Throw Ratio Scale gadget's value: the current ratio, the scale and one band per lens
// window. The scene file keeps the ratio alone; the projector refills the rest.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "cinema/container.h"
#include "cinema/node_data.h"

namespace talvo {

inline constexpr int32_t kTrScaleMaxBands = 24;
inline constexpr size_t kTrScaleLensNameBytes = 64;  // zero-terminated

struct TrScaleBand {
  double window_min = 0;
  double window_max = 0;
  double red = 0, green = 0, blue = 0;
  int32_t kind = 0;  // 1 for the band of the current lens

  friend bool operator==(const TrScaleBand&, const TrScaleBand&) = default;
};

class TrScaleData : public cinema::CustomDataType {
 public:
  double ratio = 1.0;
  double scale_min = 0.5;
  double scale_max = 2.0;
  int32_t editable = 0;
  int32_t band_count = 0;  // at most kTrScaleMaxBands
  std::array<TrScaleBand, kTrScaleMaxBands> bands{};
  std::string lens_name;  // at most kTrScaleLensNameBytes - 1 bytes

  // Cuts the name to fit its 64-byte field, never inside a UTF-8 character.
  void SetLensName(const std::string& name);

  cinema::Int32 GetTypeId() const override;
  std::unique_ptr<cinema::CustomDataType> Clone() const override;
  bool Equals(const cinema::CustomDataType& other) const override;
  bool Write(cinema::HyperFile& file) const override;
  bool Read(cinema::HyperFile& file, cinema::Int32 level) override;
};

}  // namespace talvo
