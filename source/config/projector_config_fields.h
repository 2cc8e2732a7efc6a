// The configuration window's field tables: the database rows, the 27 rows of a custom
// projector with their labels, defaults and the eye (tab) of each, the 31 tab toggles with
// where the projector keeps them, and the four groups of custom tabs.
#pragma once

#include <cstdint>
#include <map>
#include <span>

#include "cinema/container.h"

namespace talvo {

// Kinds of a field row.
enum class QuickFieldKind : int32_t { String = 0, Int = 1, Float = 2, Bool = 3 };

struct QuickConfigField {
  QuickFieldKind kind = QuickFieldKind::Int;
  cinema::Int32 gadget = 0;
  cinema::Int32 param = 0;
  double defaultFloat = 0;
  cinema::Int32 defaultInt = 0;
  bool defaultBool = false;
  const char* defaultText = "";
  const char* label = "";  // the row's text; empty for rows without one of their own
  cinema::Int32 tab = 0;   // the eye of the row; 0 for none
};

// Gadgets and choice keys.
enum : cinema::Int32 {
  kQcType = 1000,
  kQcCustomScroll = 1002,
  kQcCustomGroup = 1003,
  kQcHeader = 1004,
  kQcSpecCard = 1005,
  kQcModelList = 1006,
  kQcShowAllEye = 1007,
  kQcDatabaseGroup = 1008,
  kQcSeriesList = 1009,
  kQcBrand = 1010,
  kQcModel = 1011,
  kQcListsGroup = 1012,
  kQcBrandText = 1013,
  kQcTypeGroup = 1014,
  kQcPanesGroup = 1015,
  kQcFrameGroup = 1016,
  kQcFrame = 1017,
  kQcAccessory = 1018,
  kQcAccessoryText = 1019,
  kQcOpticsType = 1131,
  kQcEnableFrame = 1151,
  kQcApply = 1200,
  kQcClose = 1201,
  kQcFirstEye = 6000,
};

// Tab ids and keys of the eyes.
enum : cinema::Int32 {
  kTabDatabaseA = 1020,
  kTabDatabaseB = 1021,
  kTabDisplay = 1022,
  kTabSpec = 1023,
  kTabOpticsType = 1307,
  kTabEnableFrame = 1318,
  kTabGroupBody = 2001,
  kTabGroupMatrix = 2002,
  kTabGroupOptics = 2003,
  kTabGroupFrame = 2004,
  kTabShowAll = 2020,
};

std::span<const QuickConfigField> DatabaseFieldTable();
std::span<const QuickConfigField> CustomFieldTable();
const QuickConfigField* FindCustomField(cinema::Int32 gadget);

// One tab toggle: its bit of the visibility mask 5011, or (bit 0) the bool parameter that
// holds it and its value when the projector has none.
struct QuickConfigTab {
  cinema::Int32 id = 0;
  cinema::Int32 bit = 0;
  cinema::Int32 param = 0;
  bool absentDefault = true;
  bool custom = false;  // relevant in custom mode, else in database mode
};
std::span<const QuickConfigTab> TabTable();

struct QuickConfigTabGroup {
  cinema::Int32 key = 0;
  const char* title = "";
  std::span<const cinema::Int32> members;
  bool custom = true;
};
std::span<const QuickConfigTabGroup> TabGroups();
const QuickConfigTabGroup* FindTabGroup(cinema::Int32 key);

// Set in a written mask that would otherwise be 0 (every tab with a bit hidden), which
// readers take for "all visible"; it stands for no tab.
inline constexpr cinema::Int32 kTabMaskHiddenMarker = 1 << 30;

// The four maximum-shift gadgets, which hold fractions of half the picture.
bool IsShiftFractionGadget(cinema::Int32 gadget);
// Whether the optics row of the gadget is shown for the optics type (L2 and rotation unless
// straight, L3 for 180 degrees only; every other row always).
bool OpticsRowExists(cinema::Int32 gadget, cinema::Int32 opticsType);

// The tab toggles as the projector holds them: every toggle of the table is set.
void ReadTabsFromContainer(const cinema::BaseContainer& bc, std::map<cinema::Int32, bool>& tabs);
// Writes the mask (the bits of the toggles present and on) and the six bools (a missing
// toggle counts as on).
void WriteTabsToContainer(const std::map<cinema::Int32, bool>& tabs, cinema::BaseContainer& bc);

}  // namespace talvo
