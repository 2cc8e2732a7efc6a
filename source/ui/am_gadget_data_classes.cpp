// The data classes of the three gadget values: how the host allocates, copies, compares and
// stores them.
#include "ui/am_gadget_data_classes.h"

#include <algorithm>
#include <string_view>

#include "cinema/hyperfile.h"
#include "core/calc_block_data.h"
#include "core/info_sheet_data.h"
#include "core/tr_scale_data.h"
#include "ui/am_gadget_base.h"

namespace cinema::am_gadgets {

using talvo::CalcBlockData;
using talvo::InfoSheetData;
using talvo::TrScaleData;

namespace {

// -1 when a is the smaller, 1 when it is the larger, 0 when equal.
template <class T>
Int32 Order(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

class InfoSheetDataClass : public GadgetDataClass<InfoSheetData, kInfoSheetGadget> {
 public:
  // The first field that differs decides.
  Int32 Compare(const CustomDataType* a, const CustomDataType* b) const override {
    if (!a || !b) return 0;
    const auto& x = *static_cast<const InfoSheetData*>(a);
    const auto& y = *static_cast<const InfoSheetData*>(b);
    if (Int32 o = Order(x.model, y.model)) return o;
    if (Int32 o = Order(x.lens, y.lens)) return o;
    return Order(x.frame, y.frame);
  }
  // The record's own stored form (info_sheet_data.h): the frame from level 1 on.
  bool WriteData(const CustomDataType* data, HyperFile* file) const override {
    return data && file && static_cast<const InfoSheetData*>(data)->Write(*file);
  }
  bool ReadData(CustomDataType* data, HyperFile* file, Int32 level) const override {
    return data && file && static_cast<InfoSheetData*>(data)->Read(*file, level);
  }
};

class CalcBlockDataClass : public GadgetDataClass<CalcBlockData, kCalcBlockGadget> {
 public:
  // The modes, then the nine numbers in field order: at the first pair that is not equal (NaN
  // never is), -1 when b's is the greater.
  Int32 Compare(const CustomDataType* a, const CustomDataType* b) const override {
    if (!a || !b) return 0;
    const auto& x = *static_cast<const CalcBlockData*>(a);
    const auto& y = *static_cast<const CalcBlockData*>(b);
    if (x.mode != y.mode) return x.mode < y.mode ? -1 : 1;
    const double CalcBlockData::*numbers[] = {
        &CalcBlockData::width,         &CalcBlockData::distance_needed,      &CalcBlockData::pixel_size,
        &CalcBlockData::illuminance,   &CalcBlockData::width_wanted,         &CalcBlockData::pixel_size_requested,
        &CalcBlockData::illuminance_requested, &CalcBlockData::distance, &CalcBlockData::height};
    for (const auto field : numbers)
      if (!(x.*field == y.*field)) return y.*field > x.*field ? -1 : 1;
    return 0;
  }
  // The record's own stored form (calc_block_data.h): the mode and the four scene values.
  bool WriteData(const CustomDataType* data, HyperFile* file) const override {
    return data && file && static_cast<const CalcBlockData*>(data)->Write(*file);
  }
  bool ReadData(CustomDataType* data, HyperFile* file, Int32 level) const override {
    return data && file && static_cast<CalcBlockData*>(data)->Read(*file, level);
  }
};

class TrScaleDataClass : public GadgetDataClass<TrScaleData, kTrScaleGadget> {
 public:
  // 0 when everything in use is equal; otherwise -1 when b's ratio is the greater, else 1.
  Int32 Compare(const CustomDataType* a, const CustomDataType* b) const override {
    if (!a || !b) return 0;
    const auto& x = *static_cast<const TrScaleData*>(a);
    const auto& y = *static_cast<const TrScaleData*>(b);
    bool same = x.ratio == y.ratio && x.scale_min == y.scale_min && x.scale_max == y.scale_max &&
                x.editable == y.editable && x.band_count == y.band_count &&
                NameOf(x) == NameOf(y);
    const Int32 bands = std::clamp(x.band_count, 0, talvo::kTrScaleMaxBands);
    for (Int32 i = 0; same && i < bands; ++i) same = x.bands[size_t(i)] == y.bands[size_t(i)];
    if (same) return 0;
    return y.ratio > x.ratio ? -1 : 1;
  }
  // The record's own stored form (tr_scale_data.h): the ratio alone.
  bool WriteData(const CustomDataType* data, HyperFile* file) const override {
    return data && file && static_cast<const TrScaleData*>(data)->Write(*file);
  }
  bool ReadData(CustomDataType* data, HyperFile* file, Int32 level) const override {
    return data && file && static_cast<TrScaleData*>(data)->Read(*file, level);
  }

 private:
  // The lens name up to its first zero byte.
  static std::string_view NameOf(const TrScaleData& d) {
    const std::string_view name(d.lens_name);
    return name.substr(0, name.find('\0'));
  }
};

}  // namespace

CustomDataTypeClass* NewInfoSheetDataClass() { return NewDataClass<InfoSheetDataClass>(); }
CustomDataTypeClass* NewCalcBlockDataClass() { return NewDataClass<CalcBlockDataClass>(); }
CustomDataTypeClass* NewTrScaleDataClass() { return NewDataClass<TrScaleDataClass>(); }

}  // namespace cinema::am_gadgets
