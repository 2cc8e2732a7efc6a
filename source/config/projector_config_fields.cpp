/*
 * Static tables describe the rows and visibility toggles of the configuration window, and two
 * functions move the toggles between a map and a projector's container. Each custom row names its
 * toggle by tab id; the tab table tells whether that toggle lives in a bit of the shared mask or
 * in a bool parameter of its own, and the groups gather the same ids under four titles. The custom
 * rows, the custom tabs and the group members therefore have to list the same 27 ids.
 */
#include "config/projector_config_fields.h"

#include <algorithm>
#include <array>

#include "projector/projector_params.h"

namespace talvo {

using cinema::Int32;

namespace {

// The argument order differs from FloatRow and BoolRow: the gadget comes first and the tab last.
// The ids are all Int32, so swapping two of them still compiles. Database rows leave out the label
// and the tab and so have no eye.
constexpr QuickConfigField IntRow(Int32 gadget, Int32 param, Int32 def, const char* label = "", Int32 tab = 0) {
  QuickConfigField f;
  f.kind = QuickFieldKind::Int, f.gadget = gadget, f.param = param, f.defaultInt = def, f.label = label, f.tab = tab;
  return f;
}

constexpr QuickConfigField FloatRow(Int32 tab, const char* label, Int32 gadget, double def, Int32 param) {
  QuickConfigField f;
  f.kind = QuickFieldKind::Float, f.gadget = gadget, f.param = param, f.defaultFloat = def, f.label = label, f.tab = tab;
  return f;
}

constexpr QuickConfigField BoolRow(Int32 tab, const char* label, Int32 gadget, bool def, Int32 param) {
  QuickConfigField f;
  f.kind = QuickFieldKind::Bool, f.gadget = gadget, f.param = param, f.defaultBool = def, f.label = label, f.tab = tab;
  return f;
}

constexpr std::array kDatabaseFields{
    IntRow(kQcBrand, kProjBrandFilter, 0),
    IntRow(kQcModel, kProjModel, 0),
    IntRow(kQcFrame, kProjFrameChoice, 0),
    IntRow(kQcAccessory, kProjAccessoryChoice, 0),
};

constexpr std::array kCustomFields{
    FloatRow(1301, "Width (cm)", 1112, 30.0, kProjBodyWidth),
    FloatRow(1302, "Height (cm)", 1113, 20.0, kProjBodyHeight),
    FloatRow(1303, "Depth (cm)", 1114, 50.0, kProjBodyDepth),
    IntRow(1121, kProjCustomMatrixW, 1920, "Resolution H (px)", 1304),
    IntRow(1122, kProjCustomMatrixH, 1080, "Resolution V (px)", 1305),
    FloatRow(1306, "Brightness (lm)", 1123, 5000.0, kProjCustomLumens),
    IntRow(kQcOpticsType, kProjLensType, 0, "Type", kTabOpticsType),
    FloatRow(1308, "Diameter (cm)", 1132, 16.0, kProjLensDiameter),
    FloatRow(1309, "L1 (cm)", 1133, 15.0, kProjLensL1),
    FloatRow(1328, "L2 (cm)", 1143, 10.0, kProjLensL2),
    FloatRow(1329, "L3 (cm)", 1144, 10.0, kProjLensL3),
    FloatRow(1330, "Rotation (deg)", 1145, 0.0, kProjLensRotation),
    FloatRow(1310, "Offset X from Center (cm)", 1134, 0.0, kProjLensMountX),
    FloatRow(1311, "Offset Y from Center (cm)", 1135, 0.0, kProjLensMountY),
    FloatRow(1331, "Optical Centre X", 1146, 0.0, kProjOpticalCentreX),
    FloatRow(1332, "Optical Centre Y", 1147, 0.0, kProjOpticalCentreY),
    FloatRow(1312, "Max Shift Up (1 = half height)", 1136, 1.0, kProjShiftUp),
    FloatRow(1313, "Max Shift Down (1 = half height)", 1137, 1.0, kProjShiftDown),
    FloatRow(1314, "Max Shift Left (1 = half width)", 1138, 0.5, kProjShiftLeft),
    FloatRow(1315, "Max Shift Right (1 = half width)", 1139, 0.5, kProjShiftRight),
    FloatRow(1316, "Throw Ratio min", 1140, 0.8, kProjCustomRatioMin),
    FloatRow(1317, "Throw Ratio max", 1141, 1.5, kProjCustomRatioMax),
    BoolRow(kTabEnableFrame, "Enable frame", kQcEnableFrame, false, kProjLegacyFrame),
    FloatRow(1319, "Width (cm)", 1152, 36.0, kProjFrameWidth),
    FloatRow(1320, "Height (cm)", 1153, 24.0, kProjFrameHeight),
    FloatRow(1321, "Depth (cm)", 1154, 6.0, kProjFrameDepth),
    FloatRow(1322, "Diameter (cm)", 1155, 3.0, kProjFrameTube),
};
// One row for each custom tab: the 22 consecutive ids from 1301 and the five from 1328. A new row
// also needs a tab entry and a place in a group.
static_assert(kCustomFields.size() == 27);

constexpr std::array<QuickConfigTab, 31> MakeTabTable() {
  std::array<QuickConfigTab, 31> t{};
  t[0] = {kTabDatabaseA, 1, 0, true, false};
  t[1] = {kTabDatabaseB, 2, 0, true, false};
  t[2] = {kTabDisplay, 4, 0, true, false};
  t[3] = {kTabSpec, 0, kProjShowSpec, true, false};
  // Ids 1301 to 1322 take the mask bits 4 to 25 in order, so 1303 (i = 2) gets 1 << 6 = 64. Stored
  // masks depend on this pairing: an id inserted in the middle would change what saved projectors
  // show.
  for (Int32 i = 0; i < 22; ++i) t[4 + i] = {1301 + i, Int32(1) << (4 + i), 0, true, true};
  t[26] = {1328, 0, kProjShowL2, true, true};
  t[27] = {1329, 0, kProjShowL3, true, true};
  t[28] = {1330, 0, kProjShowRotation, true, true};
  // The optical centre rows stay hidden in a projector that has no stored switch for them, unlike
  // the other toggles with a parameter.
  t[29] = {1331, 0, kProjShowCentreX, false, true};
  t[30] = {1332, 0, kProjShowCentreY, false, true};
  return t;
}
constexpr std::array kTabs = MakeTabTable();

constexpr Int32 kBodyTabs[] = {1301, 1302, 1303};
constexpr Int32 kMatrixTabs[] = {1304, 1305, 1306};
constexpr Int32 kOpticsTabs[] = {1307, 1308, 1309, 1310, 1311, 1312, 1313, 1314,
                                 1315, 1316, 1317, 1328, 1329, 1330, 1331, 1332};
constexpr Int32 kFrameTabs[] = {1318, 1319, 1320, 1321, 1322};

const std::array<QuickConfigTabGroup, 4> kTabGroups{{
    {kTabGroupBody, "Projector body", kBodyTabs, true},
    {kTabGroupMatrix, "Matrix", kMatrixTabs, true},
    {kTabGroupOptics, "Optics", kOpticsTabs, true},
    {kTabGroupFrame, "Frame", kFrameTabs, true},
}};

}  // namespace

std::span<const QuickConfigField> DatabaseFieldTable() { return kDatabaseFields; }
std::span<const QuickConfigField> CustomFieldTable() { return kCustomFields; }

const QuickConfigField* FindCustomField(Int32 gadget) {
  for (const QuickConfigField& f : kCustomFields)
    if (f.gadget == gadget) return &f;
  return nullptr;
}

std::span<const QuickConfigTab> TabTable() { return kTabs; }
std::span<const QuickConfigTabGroup> TabGroups() { return kTabGroups; }

const QuickConfigTabGroup* FindTabGroup(Int32 key) {
  for (const QuickConfigTabGroup& g : kTabGroups)
    if (g.key == key) return &g;
  return nullptr;
}

bool IsShiftFractionGadget(Int32 gadget) { return gadget >= 1136 && gadget <= 1139; }

bool OpticsRowExists(Int32 gadget, Int32 opticsType) {
  // Type 0 is straight and 2 is the 180 degree type; any other type has L2 and rotation (1143,
  // 1145) but no L3 (1144).
  if (gadget == 1143 || gadget == 1145) return opticsType != 0;
  if (gadget == 1144) return opticsType == 2;
  return true;
}

void ReadTabsFromContainer(const cinema::BaseContainer& bc, std::map<Int32, bool>& tabs) {
  Int32 mask = bc.GetInt32(kProjVisibilityMask);
  // A stored 0 shows every tab with a bit. A mask with all of them hidden arrives as
  // kTabMaskHiddenMarker instead, which is nonzero and matches no tab.
  if (mask == 0) mask = 0x7fffffff;
  for (const QuickConfigTab& t : kTabs) {
    if (t.bit != 0)
      tabs[t.id] = (mask & t.bit) != 0;
    else
      tabs[t.id] = bc.Contains(t.param) ? bc.GetBool(t.param) : t.absentDefault;
  }
}

// The mask is built from nothing, so bits of an earlier mask that belong to no tab are not carried
// over. With only 1301 and 1303 on among the tabs with a bit, it becomes 16 + 64 = 80.
void WriteTabsToContainer(const std::map<Int32, bool>& tabs, cinema::BaseContainer& bc) {
  Int32 mask = 0;
  for (const QuickConfigTab& t : kTabs) {
    const auto it = tabs.find(t.id);
    if (t.bit != 0) {
      // A toggle missing from the map counts as off here but as on in the bool branch, so a
      // partial map hides the mask tabs it leaves out.
      if (it != tabs.end() && it->second) mask |= t.bit;
    } else {
      bc.SetBool(t.param, it == tabs.end() || it->second);
    }
  }
  bc.SetInt32(kProjVisibilityMask, mask != 0 ? mask : kTabMaskHiddenMarker);
}

}  // namespace talvo
