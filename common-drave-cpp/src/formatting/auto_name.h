#pragma once

// Automatic object names made of a model part and a lens part, and the
// rename that follows a model or lens change while keeping the words a user
// has added around the automatic parts.

#include <string>
#include <string_view>

namespace common_drave {

// " – ": blank, U+2013 EN DASH, blank.
inline constexpr std::string_view kAutoNameSeparator = " \u2013 ";
// Also accepted when a name is split.
inline constexpr std::string_view kAutoNameAsciiSeparator = " - ";

struct AutoName {
  std::string head;   // brand and model
  std::string model;  // the model part alone
  std::string lens;   // empty when there is no lens part

  // head, followed by the separator and the lens when there is one.
  std::string Full() const;
};

struct AutoRenameResult {
  std::string name;      // the new object name
  std::string remember;  // the automatic text to store for the next rename
  bool valid = false;    // false: keep the present name; name and remember unset
};

// model = projector label, else its ref, else "Projector"; head = brand label
// + " " + model, or model alone without a brand; with has_lens, lens = lens
// label, else its ref, else "Lens".
AutoName MakeAutoName(const std::string& brand_label, const std::string& projector_label,
                      const std::string& projector_ref, bool has_lens, const std::string& lens_label,
                      const std::string& lens_ref);

// Head and lens at the first " – ", failing that at the first " - "; the whole
// name as head when neither occurs. The model part stays empty.
AutoName SplitAutoName(std::string_view name);

// Every occurrence of from, left to right; inserted text is not searched
// again. An empty from leaves the text unchanged.
std::string ReplaceAllOccurrences(std::string_view text, std::string_view from, std::string_view to);

// The name to give after a model or lens change. current is the present
// name, remembered the automatic text stored at the last rename (may be
// empty), fresh the new automatic name. Not valid when fresh has no head.
AutoRenameResult RenameWithAutoName(const std::string& current, const std::string& remembered,
                                    const AutoName& fresh);

}  // namespace common_drave
