#include "attribute_view.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>

#include "cinema/description.h"
#include "cinema/node_data.h"
#include "cinema/object.h"

namespace cinema {

namespace {

Int32 EntryType(const BaseContainer& settings) { return settings.GetInt32(kDescDataType); }

bool IsCycle(const BaseContainer& settings) { return settings.GetData(kDescCycle) != nullptr; }

std::optional<double> ParseNumber(const std::string& text) {
  double v = 0;
  const char* end = text.data() + text.size();
  const auto [p, ec] = std::from_chars(text.data(), end, v);
  if (ec != std::errc() || p != end) return std::nullopt;
  return v;
}

std::optional<Int32> ParseInt(const std::string& text) {
  Int32 v = 0;
  const char* end = text.data() + text.size();
  const auto [p, ec] = std::from_chars(text.data(), end, v);
  if (ec != std::errc() || p != end) return std::nullopt;
  return v;
}

std::optional<Int32> ParseBool(const std::string& text) {
  if (text == "on" || text == "true" || text == "1") return 1;
  if (text == "off" || text == "false" || text == "0") return 0;
  return std::nullopt;
}

// The key of a cycle choice given by its key or its label.
std::optional<Int32> ParseCycle(const BaseContainer& settings, const std::string& text) {
  const BaseContainer* list = settings.GetData(kDescCycle)->GetContainer();
  if (const std::optional<Int32> key = ParseInt(text)) {
    if (list && list->GetData(*key)) return key;
    return std::nullopt;
  }
  if (list)
    for (const auto& [key, label] : list->Entries())
      if (label.GetString().GetUtf8() == text) return key;
  return std::nullopt;
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

std::string ValueOf(const BaseContainer& settings, const GeData& v) {
  char buf[64];
  if (IsCycle(settings)) {
    const BaseContainer* list = settings.GetData(kDescCycle)->GetContainer();
    const GeData* label = list ? list->GetData(v.GetInt32()) : nullptr;
    return label ? label->GetString().GetUtf8() : std::to_string(v.GetInt32());
  }
  const Int32 type = EntryType(settings);
  if (type == kDescTypeBool) return v.GetInt32() ? "on" : "off";
  switch (DataType(v.GetType())) {
    case DataType::None: return "-";
    case DataType::Int32: return std::to_string(v.GetInt32());
    case DataType::Int64: return std::to_string(v.GetInt64());
    case DataType::Float: {
      std::snprintf(buf, sizeof buf, "%.6g", v.GetFloat());
      const GeData* unit = settings.GetData(kDescUnit);
      return unit ? std::string(buf) + " " + unit->GetString().GetUtf8() : std::string(buf);
    }
    case DataType::Vector: {
      const Vector p = v.GetVector();
      std::snprintf(buf, sizeof buf, "(%.6g, %.6g, %.6g)", p.x, p.y, p.z);
      return buf;
    }
    case DataType::String: return Quoted(v.GetString().GetUtf8());
    case DataType::Filename: return Quoted(v.GetFilename().GetString().GetUtf8());
    case DataType::Link: return "(link)";
    default: return "(gadget)";
  }
}

std::string Label(const BaseContainer& settings) {
  const GeData* name = settings.GetData(kDescName);
  return name ? name->GetString().GetUtf8() : std::string();
}

}  // namespace

bool ApplyAttributeEdit(BaseDocument* doc, const AttributeEdit& edit, std::string* error) {
  const auto fail = [error, &edit](const std::string& why) {
    if (error) *error = "--set " + edit.object + " " + edit.assignment + ": " + why;
    return false;
  };
  BaseObject* op = doc ? doc->SearchObject(String(edit.object)) : nullptr;
  if (!op) return fail("no object of that name");
  const size_t eq = edit.assignment.find('=');
  const std::optional<Int32> id = eq == std::string::npos ? std::nullopt : ParseInt(edit.assignment.substr(0, eq));
  if (!id) return fail("needs ID=VALUE with a numeric id");
  const std::string text = edit.assignment.substr(eq + 1);
  const std::string name = "parameter " + std::to_string(*id);
  Description description;
  if (!BuildNodeDescription(op, &description)) return fail("the object has no description");
  const BaseContainer* settings = description.GetSettings(DescID(*id));
  if (!settings) return fail(name + " is not a parameter of this object");
  GeData value;
  const Int32 type = EntryType(*settings);
  if (IsCycle(*settings)) {
    const std::optional<Int32> key = ParseCycle(*settings, text);
    if (!key) return fail(name + " takes one of its choices (key or label), not \"" + text + "\"");
    value = GeData(*key);
  } else if (type == kDescTypeBool) {
    const std::optional<Int32> b = ParseBool(text);
    if (!b) return fail(name + " takes on or off, not \"" + text + "\"");
    value = GeData(*b);
  } else if (type == Int32(DataType::Int32)) {
    const std::optional<Int32> i = ParseInt(text);
    if (!i) return fail(name + " takes a whole number, not \"" + text + "\"");
    value = GeData(*i);
  } else if (type == Int32(DataType::Float)) {
    const std::optional<double> f = ParseNumber(text);
    if (!f) return fail(name + " takes a number, not \"" + text + "\"");
    if (!std::isfinite(*f)) return fail(name + " takes a finite number, not \"" + text + "\"");
    value = GeData(*f);
  } else if (type == Int32(DataType::String)) {
    value = GeData(String(text));
  } else {
    return fail(name + " cannot be set from the command line");
  }
  if (!EditParameterAsUser(op, DescID(*id), value)) return fail(name + " was refused by the object");
  return true;
}

bool PrintAttributePage(BaseDocument* doc, const std::string& object, std::FILE* out) {
  BaseObject* op = doc ? doc->SearchObject(String(object)) : nullptr;
  if (!op) return false;
  Description description;
  if (!BuildNodeDescription(op, &description)) return false;
  NodeData* data = op->GetNodeData();
  std::fprintf(out, "Attributes of \"%s\":\n", object.c_str());
  std::map<Int32, int> depth_of;      // group id -> depth of its entries
  std::map<Int32, bool> hidden_group;  // group id -> hidden (itself or an enclosing one)
  for (const DescEntry& e : description.Entries()) {
    const Int32 id = e.id.GetFirstId();
    const Int32 parent = e.settings.GetInt32(kDescParentGroup);
    const int depth = parent ? depth_of[parent] : 0;
    const bool hidden = e.settings.GetBool(kDescHide) || (parent && hidden_group[parent]);
    if (EntryType(e.settings) == kDescTypeGroup) {
      depth_of[id] = depth + 1;
      hidden_group[id] = hidden;
    }
    if (hidden) continue;
    const Int32 type = EntryType(e.settings);
    const std::string label = Label(e.settings);
    std::string line;
    if (type == kDescTypeGroup) {
      if (label.empty()) continue;  // a layout group without a title
      line = "[" + label + "]";
    } else if (type == kDescTypeSeparator) {
      line = "----";
    } else if (type == kDescTypeButton) {
      line = "<" + label + ">";
    } else if (type == kDescTypeStaticText) {
      line = label;
    } else {
      GeData value;
      op->GetParameter(e.id, value);
      line = label + ": " + ValueOf(e.settings, value);
      if (data && !data->GetDEnabling(op, e.id, value, 0, &e.settings)) line += " (disabled)";
    }
    std::fprintf(out, "%*s%s\n", depth * 2 + 2, "", line.c_str());
  }
  return true;
}

}  // namespace cinema
