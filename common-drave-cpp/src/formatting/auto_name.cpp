/*
 * Builds a projector's automatic name from its labels and carries later changes into a name the
 * user has edited. The parts are joined into one string, and a remembered string is split again to
 * find which parts to exchange. The remember string of one rename is the remembered argument of
 * the next.
 */
#include "formatting/auto_name.h"

namespace common_drave {
namespace {

// Returns a reference to one of its arguments, which must outlive its use.
const std::string& FirstNonEmpty(const std::string& a, const std::string& b, const std::string& fallback) {
  return !a.empty() ? a : !b.empty() ? b : fallback;
}

}  // namespace

std::string AutoName::Full() const {
  if (lens.empty()) return head;
  std::string full = head;
  full += kAutoNameSeparator;
  full += lens;
  return full;
}

AutoName MakeAutoName(const std::string& brand_label, const std::string& projector_label,
                      const std::string& projector_ref, bool has_lens, const std::string& lens_label,
                      const std::string& lens_ref) {
  static const std::string kProjector = "Projector";
  static const std::string kLens = "Lens";
  AutoName name;
  name.model = FirstNonEmpty(projector_label, projector_ref, kProjector);
  name.head = brand_label.empty() ? name.model : brand_label + " " + name.model;
  // The fallback keeps lens non-empty whenever there is a lens; an empty one means no lens.
  if (has_lens) name.lens = FirstNonEmpty(lens_label, lens_ref, kLens);
  return name;
}

AutoName SplitAutoName(std::string_view name) {
  AutoName parts;
  // The first separator is looked for in the whole name before the ASCII one, wherever each
  // stands.
  for (const std::string_view separator : {kAutoNameSeparator, kAutoNameAsciiSeparator}) {
    const std::size_t at = name.find(separator);
    if (at == std::string_view::npos) continue;
    parts.head = name.substr(0, at);
    parts.lens = name.substr(at + separator.size());
    return parts;
  }
  parts.head = name;
  return parts;
}

std::string ReplaceAllOccurrences(std::string_view text, std::string_view from, std::string_view to) {
  // An empty pattern would match at the same place forever.
  if (from.empty()) return std::string(text);
  std::string result;
  result.reserve(text.size());
  std::size_t pos = 0;
  for (std::size_t at = text.find(from); at != std::string_view::npos; at = text.find(from, pos)) {
    result.append(text, pos, at - pos);
    result.append(to);
    // Continues after the match in the source text, so inserted text is never searched: "A" to
    // "AA" ends.
    pos = at + from.size();
  }
  result.append(text, pos);
  return result;
}

AutoRenameResult RenameWithAutoName(const std::string& current, const std::string& remembered,
                                    const AutoName& fresh) {
  AutoRenameResult result;
  if (fresh.head.empty()) return result;
  result.valid = true;
  result.remember = fresh.Full();
  if (remembered.empty() || remembered == current) {
    result.name = result.remember;
    return result;
  }

  // The user has edited the name: exchange only the automatic parts in it.
  result.name = current;
  const AutoName old = SplitAutoName(remembered);
  // With old parts "Acme X1" and "L1" and fresh ones "Acme X2" and "L2", "Left Acme X1 L1" becomes
  // "Left Acme X1 L2" here and "Left Acme X2 L2" below.
  if (!fresh.lens.empty() && !old.lens.empty() && fresh.lens != old.lens) {
    result.name = ReplaceAllOccurrences(result.name, old.lens, fresh.lens);
  }
  if ((!old.lens.empty() || fresh.lens.empty()) && old.head != fresh.head) {
    result.name = ReplaceAllOccurrences(result.name, old.head, fresh.head);
  }
  // Without a fresh lens the old lens text stays in the name; remembering it lets a lens chosen
  // later replace it.
  if (fresh.lens.empty() && !old.lens.empty()) result.remember = remembered;
  return result;
}

}  // namespace common_drave
