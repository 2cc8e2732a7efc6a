/*
 * Turns typed ID=VALUE text into parameter edits, prints an object's attribute rows as indented
 * text, and saves the attribute page of a selection as a picture. Each of these operations has two
 * forms: the one taking names looks the objects up in the document and hands them to the one that
 * does the work. An edit takes its type from the object's description, which picks the parser; the
 * parsers return no value for text that does not fit, and the edit turns that into a message.
 * Drawing a page also changes the document's selection.
 */
#include "attribute_view.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>

#include "cinema/attribute_manager.h"
#include "cinema/bitmap.h"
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
  // The whole text must be consumed: "12abc" stops at "a" and is refused, as are empty text and a
  // leading space or "+".
  if (ec != std::errc() || p != end) return std::nullopt;
  return v;
}

std::optional<Int32> ParseInt(const std::string& text) {
  Int32 v = 0;
  const char* end = text.data() + text.size();
  const auto [p, ec] = std::from_chars(text.data(), end, v);
  // "1.5" stops at the point and is refused rather than cut to 1; a number too large for the type
  // is refused too.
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
  // Callers must have checked IsCycle first, as the entry is dereferenced here without a test.
  const BaseContainer* list = settings.GetData(kDescCycle)->GetContainer();
  // Text that reads as a whole number counts as a key only, so "3" never falls through to a choice
  // labelled "3".
  if (const std::optional<Int32> key = ParseInt(text)) {
    if (list && list->GetData(*key)) return key;
    return std::nullopt;
  }
  // Labels must match exactly, case included; the first match wins.
  if (list)
    for (const auto& [key, label] : list->Entries())
      if (label.GetString().GetUtf8() == text) return key;
  return std::nullopt;
}

// The choices of a cycle as the refusal lists them: key "label", ...
std::string ChoicesOf(const BaseContainer& settings) {
  const BaseContainer* list = settings.GetData(kDescCycle)->GetContainer();
  std::string text;
  if (list)
    for (const auto& [key, label] : list->Entries())
      text += (text.empty() ? "" : ", ") + std::to_string(key) + " \"" + label.GetString().GetUtf8() + "\"";
  return text.empty() ? "none" : text;
}

}  // namespace

bool ApplyAttributeEdit(BaseDocument* doc, const AttributeEdit& edit, std::string* error) {
  // A null document and an unknown name both arrive as a null object and get the same message.
  return ApplyAttributeEdit(doc ? doc->SearchObject(String(edit.object)) : nullptr, edit, error);
}

bool ApplyAttributeEdit(BaseObject* op, const AttributeEdit& edit, std::string* error) {
  // Returns false so that each refusal is a single return statement; a null error just drops the
  // message.
  const auto fail = [error, &edit](const std::string& why) {
    if (error) *error = "--set " + edit.object + " " + edit.assignment + ": " + why;
    return false;
  };
  if (!op) return fail("no object of that name");
  const size_t eq = edit.assignment.find('=');
  // Only the first "=" splits: "1000=a=b" gives id 1000 and the value "a=b". Without any "=" the
  // id stays empty, so the substr below never runs with npos.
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
  // Tested before the plain types, because the whole-number branch would accept a key that is not
  // among the choices.
  if (IsCycle(*settings)) {
    const std::optional<Int32> key = ParseCycle(*settings, text);
    if (!key)
      return fail(name + " takes one of its choices (key or label), not \"" + text + "\"; its choices: " +
                  ChoicesOf(*settings));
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
    // The parser accepts "inf" and "nan" as numbers, so they are turned away here.
    if (!std::isfinite(*f)) return fail(name + " takes a finite number, not \"" + text + "\"");
    value = GeData(*f);
  } else if (type == Int32(DataType::String)) {
    // The text is taken as it stands, so "ID=" gives an empty string here, while the number
    // branches refuse it.
    value = GeData(String(text));
  } else {
    return fail(name + " cannot be set from the command line");
  }
  std::string refusal;
  // No earlier step sets a parameter, so every refusal above leaves the object's values as they
  // were.
  if (!EditParameterAsUser(op, DescID(*id), value, &refusal)) return fail(name + " was refused: " + refusal);
  return true;
}

bool PrintAttributePage(BaseDocument* doc, const std::string& object, std::FILE* out) {
  return PrintAttributePage(doc ? doc->SearchObject(String(object)) : nullptr, object, out);
}

bool PrintAttributePage(BaseObject* op, const std::string& object, std::FILE* out) {
  std::vector<AttributeRow> rows;
  // The rows are gathered before anything is written, so a failure prints no heading.
  if (!ListAttributeRows(op, &rows)) return false;
  std::fprintf(out, "Attributes of \"%s\":\n", object.c_str());
  for (const AttributeRow& row : rows) {
    std::string line;
    if (row.type == kDescTypeGroup) {
      line = "[" + row.label + "]";
    } else if (row.type == kDescTypeSeparator) {
      line = "----";
    } else if (row.type == kDescTypeButton) {
      line = "<" + row.label + "> [" + std::to_string(row.id.GetFirstId()) + "]";
    } else if (row.type == kDescTypeStaticText) {
      line = row.label;
    } else {
      // The id beside the label is what --set takes.
      line = row.label + " [" + std::to_string(row.id.GetFirstId()) + "]: " + row.value +
             (row.enabled ? "" : " (disabled)");
    }
    // Pads an empty string to indent the line: depth 0 gives 2 spaces, depth 2 gives 6.
    std::fprintf(out, "%*s%s\n", int(row.depth) * 2 + 2, "", line.c_str());
  }
  return true;
}

bool DrawAttributePage(BaseDocument* doc, const std::vector<std::string>& objects,
                       const std::vector<std::string>& tabs, const std::string& out, std::string* error) {
  // All names are resolved before anything is selected, so one missing object leaves the selection
  // as it was. Unlike in the edits, error must not be null.
  std::vector<BaseObject*> found;
  for (const std::string& name : objects) {
    BaseObject* op = doc ? doc->SearchObject(String(name)) : nullptr;
    if (!op) {
      *error = "--attributes-png: no object \"" + name + "\"";
      return false;
    }
    found.push_back(op);
  }
  return DrawAttributePage(doc, found, tabs, out, error);
}

bool DrawAttributePage(BaseDocument* doc, const std::vector<BaseObject*>& objects,
                       const std::vector<std::string>& tabs, const std::string& out, std::string* error) {
  std::vector<BaseObject*> selection;
  for (BaseObject* op : objects) {
    // The first object starts a new selection and the later ones join it; the document keeps this
    // selection afterwards.
    doc->SetActiveObject(op, selection.empty() ? kSelectionNew : kSelectionAdd);
    selection.push_back(op);
  }
  AttributeManager manager;
  manager.SetTabs(tabs);
  if (!manager.Show(selection)) {
    *error = "--attributes-png: no attribute page";
    return false;
  }
  BaseBitmap* picture = manager.Draw();
  const bool saved = picture && picture->Save(Filename(String(out))) == kImageOk;
  if (saved) {
    std::printf("Attribute page: %s (%dx%d)\n", out.c_str(), int(picture->GetBw()), int(picture->GetBh()));
  } else {
    *error = "--attributes-png: cannot write " + out;
  }
  // Reached whether or not the save worked, and only after the message has read the picture's
  // size.
  BaseBitmap::Free(picture);
  return saved;
}

}  // namespace cinema
