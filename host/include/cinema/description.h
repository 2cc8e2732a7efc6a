// Descriptions: the parameter layout of a node type. A description is an ordered set of
// entries, each addressed by its DescID and carrying a settings container; entries are kept
// in layout order (a group is followed by its entries). Resources are loaded from the
// module's resource folder, "res/description/<name>.desc" (see res/README.md).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "cinema/container.h"

namespace cinema {

class BaseList2D;

// Keys of an entry's settings container.
enum : Int32 {
  kDescName = 1,
  kDescShortName = 2,
  kDescAnimate = 10,     // kDescAnimateOff or kDescAnimateOn
  kDescHide = 15,        // bool
  kDescCustomGui = 21,   // identifier of the custom interface
  kDescColumns = 22,     // columns of a group
  kDescScaleH = 30,      // bool: the entry takes the width it is given
  kDescDataType = 101,   // DataType, a kDescType... kind or a custom data type identifier
  kDescCycle = 102,      // sub-container: key -> text of each choice of a cycle
  kDescParentGroup = 103,  // identifier of the enclosing group; 0 at the top
  kDescDefault = 104,    // value of a new node, of the entry's value type
  kDescMin = 105,        // numeric entries, of the entry's value type
  kDescMax = 106,
  kDescStep = 107,
  kDescUnit = 108,       // string: "cm", "mm", "m", "deg", "rad", "%", "lux", "lm", "px", "kg", "W"
  // Settings of the custom interface start here (for example its icons).
  kDescCustomGuiSettings = 1000,
};

enum : Int32 { kDescAnimateOff = 0, kDescAnimateOn = 1 };

// Entry kinds that are not value types of the container (kDescDataType).
enum : Int32 {
  kDescTypeBool = 400,    // an Int32 value shown as a switch
  kDescTypeColour = 401,  // a Vector value shown as a colour
  kDescTypeGroup = 402,
  kDescTypeButton = 403,  // a command: pressing it sends kMsgDescriptionCommand
  kDescTypeStaticText = 404,
  kDescTypeSeparator = 405,
};

struct DescEntry {
  DescID id;
  BaseContainer settings;
};

class CINEMA_API Description {
 public:
  // Loads the resource registered for the type, replacing what the description held. False
  // when no resource is registered for the type or its module has no resource folder, the
  // file is missing, or it is damaged (then a console line tells why, with file and line).
  bool LoadDescription(Int32 type);
  Int32 GetLoadedType() const { return type_; }

  // Settings of an entry; null when absent.
  const BaseContainer* GetSettings(const DescID& id) const;
  BaseContainer* GetSettingsWritable(const DescID& id);

  // Adds an entry at the end of a group (an empty DescID or 0: the top) or replaces the
  // settings of an existing one; an entry that changes group moves with its own entries.
  // False for an empty id, a group that is absent or no group, or a group inside the entry.
  bool SetEntry(const DescID& id, const BaseContainer& settings, const DescID& group);

  // Entries in layout order.
  const std::vector<DescEntry>& Entries() const { return entries_; }
  void Clear();

 private:
  std::size_t Find(const DescID& id) const;  // entries_.size() when absent
  // Whether the group is the ancestor or lies inside it.
  bool IsInside(Int32 group, Int32 ancestor) const;
  // One past the last entry inside entry i.
  std::size_t SubtreeEnd(std::size_t i) const;

  Int32 type_ = 0;
  std::vector<DescEntry> entries_;
};

// Settings of a new entry of a data type (a DataType, a kDescType... kind or a custom data
// type): the type, the animation mode (off for groups, buttons, texts and separators) and,
// for a custom data type, the first registered custom interface that edits it.
CINEMA_API BaseContainer GetCustomDataTypeDefault(Int32 type);

// The node's description as the attribute manager builds it: the node data's GetDDescription,
// then the registered resource when GetDDescription did not load one (kDescFlagsDescLoaded).
// False when GetDDescription fails or no description can be loaded.
CINEMA_API bool BuildNodeDescription(const BaseList2D* node, Description* description);

// Data of the message the attribute manager sends after the user set a parameter
// (kMsgDescriptionPostSetParameter).
struct DescriptionPostSetValue {
  const DescID* descid = nullptr;
};

// A parameter edit as the user makes it in the attribute manager: a number is kept inside the
// min and max of the node's description entry (a whole number entry's and a real one's), an
// entry the node disables (GetDEnabling) takes nothing; then an undo step of the node's
// parameters (in its document), SetParameter, then kMsgDescriptionPostSetParameter with the
// identifier. False when the entry is disabled or the node refuses the value (no message is
// sent then), with the reason in `refusal` when given. Values set through SetParameter by
// code keep no range.
CINEMA_API bool EditParameterAsUser(BaseList2D* node, const DescID& id, const GeData& value,
                                    std::string* refusal = nullptr);

// A button press in the attribute manager: kMsgDescriptionCommand with the button's
// identifier; the node's answer.
CINEMA_API bool PressDescriptionButton(BaseList2D* node, Int32 id);

}  // namespace cinema
