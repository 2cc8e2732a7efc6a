#include "ui/am_gadget_calc_block.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cinema/input.h"
#include "optics/throw_rules.h"

namespace cinema {

using talvo::CalcBlockData;

namespace {

constexpr double kUnitsPerMetre = 100.0;

Int32 Size(const std::string& s) { return Int32(std::min<std::size_t>(s.size(), 0x7FFFFFFF)); }

std::string Printf(const char* format, double value) {
  char buffer[64];
  const int n = std::snprintf(buffer, sizeof buffer, format, value);
  if (n < 0) return {};
  if (std::size_t(n) < sizeof buffer) return buffer;
  std::string out(std::size_t(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), format, value);
  out.resize(std::size_t(n));
  return out;
}

}  // namespace

double FloorCalcBlockInput(Int32 kind, double value) {
  const Int32 k = kind >= kCalcBlockWidth && kind <= kCalcBlockIlluminance ? kind : kCalcBlockDistance;
  return common_drave::ClampByKind(k, value, kUnitsPerMetre);
}

Int32 CompareCalcBlockData(const CalcBlockData* a, const CalcBlockData* b) {
  if (!a || !b) return 0;
  if (a->mode != b->mode) return a->mode < b->mode ? -1 : 1;
  const double CalcBlockData::*fields[] = {
      &CalcBlockData::width,        &CalcBlockData::distance_needed,       &CalcBlockData::pixel_size,
      &CalcBlockData::illuminance,  &CalcBlockData::width_wanted,          &CalcBlockData::pixel_size_requested,
      &CalcBlockData::illuminance_requested, &CalcBlockData::distance,     &CalcBlockData::height};
  for (const auto field : fields) {
    const double x = a->*field, y = b->*field;
    if (!(x == y)) return y > x ? -1 : 1;
  }
  return 0;
}

Int32 CalcBlockShownMode(const CalcBlockData& data) { return data.mode >= 1 && data.mode <= 4 ? data.mode : 1; }

std::array<Int32, 5> CalcBlockRowKinds(Int32 mode) {
  switch (mode) {
    case 2: return {kCalcBlockDistance, kCalcBlockWidth, kCalcBlockHeight, kCalcBlockPixelSize, kCalcBlockIlluminance};
    case 3: return {kCalcBlockPixelSize, kCalcBlockDistance, kCalcBlockWidth, kCalcBlockHeight, kCalcBlockIlluminance};
    case 4: return {kCalcBlockIlluminance, kCalcBlockDistance, kCalcBlockWidth, kCalcBlockHeight, kCalcBlockPixelSize};
    default: return {kCalcBlockWidth, kCalcBlockHeight, kCalcBlockDistance, kCalcBlockPixelSize, kCalcBlockIlluminance};
  }
}

double CalcBlockSceneValue(const CalcBlockData& data, Int32 kind) {
  switch (kind) {
    case kCalcBlockWidth: return data.width;
    case kCalcBlockDistance: return data.distance;
    case kCalcBlockPixelSize: return data.pixel_size;
    case kCalcBlockIlluminance: return data.illuminance;
    default: return data.height;
  }
}

double CalcBlockRequestValue(const CalcBlockData& data, Int32 kind) {
  switch (kind) {
    case kCalcBlockWidth: return data.width_wanted;
    case kCalcBlockPixelSize: return data.pixel_size_requested;
    case kCalcBlockIlluminance: return data.illuminance_requested;
    default: return data.distance;
  }
}

void StoreCalcBlockRequest(CalcBlockData* data, Int32 kind, double value) {
  switch (kind) {
    case kCalcBlockWidth: data->width_wanted = value; break;
    case kCalcBlockPixelSize: data->pixel_size_requested = value; break;
    case kCalcBlockIlluminance: data->illuminance_requested = value; break;
    default: data->distance = value; break;
  }
}

std::string FormatCalcBlockValue(Int32 kind, double value) {
  if (kind == kCalcBlockPixelSize) return Printf("%.2f mm", value);
  if (kind == kCalcBlockIlluminance) return Printf("%.0f lux", value);
  return Printf("%.2f m", value / 100.0);
}

std::string CalcBlockEditText(const CalcBlockData& data) {
  switch (CalcBlockShownMode(data)) {
    case 2: return Printf("%.2f", data.distance / 100.0);
    case 3: return Printf("%.3f", data.pixel_size_requested);
    case 4: return Printf("%.0f", data.illuminance_requested);
    default: return Printf("%.2f", data.width_wanted / 100.0);
  }
}

void CalcBlockEditor::Begin(Int32 editKind, const std::string& start) {
  editing = true;
  kind = editKind;
  text = start;
  anchor = 0;
  caret = Size(text);
  caretVisible = true;
  hadFocus = false;
  blinkCount = 0;
  caretX.clear();
}

void CalcBlockEditor::End() {
  editing = false;
  kind = -1;
  hadFocus = false;
  text.clear();
  caretX.clear();
  caret = anchor = 0;
}

void CalcBlockEditor::ReplaceSelection(const std::string& s) {
  caret = std::clamp(caret, 0, Size(text));
  anchor = std::clamp(anchor, 0, Size(text));
  const Int32 start = std::min(caret, anchor), end = std::max(caret, anchor);
  text.replace(std::size_t(start), std::size_t(end - start), s);
  caret = anchor = start + Size(s);
}

CalcBlockKey CalcBlockEditKey(CalcBlockEditor& e, Int32 key, Int32 qualifier, const std::string& typed) {
  const Int32 length = Size(e.text);
  e.caret = std::clamp(e.caret, 0, length);
  e.anchor = std::clamp(e.anchor, 0, length);
  const bool shift = (qualifier & kQualifierShift) != 0;
  const bool selection = e.caret != e.anchor;
  e.caretVisible = true;
  switch (key) {
    case kKeyEnter: return CalcBlockKey::Commit;
    case kKeyEscape: return CalcBlockKey::Cancel;
    case kKeyBackspace:
      if (selection) {
        e.ReplaceSelection({});
      } else if (e.caret > 0) {
        e.text.erase(std::size_t(e.caret - 1), 1);
        e.caret = e.anchor = e.caret - 1;
      }
      return CalcBlockKey::Handled;
    case kKeyDelete:
      if (selection) {
        e.ReplaceSelection({});
      } else if (e.caret < length) {
        e.text.erase(std::size_t(e.caret), 1);
      }
      return CalcBlockKey::Handled;
    case kKeyLeft:
    case kKeyRight:
    case kKeyHome:
    case kKeyEnd:
      e.caret = key == kKeyLeft    ? std::max(e.caret - 1, 0)
                : key == kKeyRight ? std::min(e.caret + 1, length)
                : key == kKeyHome  ? 0
                                   : length;
      if (!shift) e.anchor = e.caret;
      return CalcBlockKey::Handled;
    default: break;
  }
  if ((qualifier & kQualifierCtrl) && (key == 'A' || key == 'a')) {
    e.anchor = 0;
    e.caret = length;
    return CalcBlockKey::Handled;
  }
  if (typed.empty()) return CalcBlockKey::Handled;
  const char c = typed[0];
  const bool has_separator = e.text.find_first_of(".,") != std::string::npos;
  const bool accepted = (c >= '0' && c <= '9') || ((c == '.' || c == ',') && !has_separator) ||
                        (c == '-' && std::min(e.caret, e.anchor) == 0 && e.text.find('-') == std::string::npos);
  if (accepted) e.ReplaceSelection(std::string(1, c));
  return CalcBlockKey::Handled;
}

}  // namespace cinema
