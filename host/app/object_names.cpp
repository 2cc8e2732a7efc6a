/*
 * Turns typed text into an object of the document, or into a list of likely names for a message.
 * Update appends name and GUID pairs to names_ and nothing removes them, so an earlier name still
 * leads to its object. Find and Suggestions look the stored GUIDs up again at each call instead of
 * keeping object pointers. A new name enters names_ only through Update, so that has to run after
 * names change.
 */
#include "object_names.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>

#include "cinema/object.h"

namespace cinema::app {

namespace {

// The document's objects in tree order (each, then its children, then the next); not caches.
void ForEachObject(BaseObject* op, const std::function<void(BaseObject*)>& visit) {
  for (; op; op = op->GetNext()) {
    visit(op);
    ForEachObject(op->GetDown(), visit);
  }
}

std::string Lower(std::string text) {
  // The cast matters: std::tolower is undefined for a negative char, which bytes of UTF-8 text can
  // be.
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Letters to insert, delete or replace to turn a into b.
std::size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // One row serves for the whole table: row[j] is the cost of turning the first i bytes of a
    // into the first j of b. The diagonal keeps the previous row's left neighbour, which the loop
    // has already overwritten.
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// How far the name is from what was typed: 0 for the same letters in another case, then the
// letters to change; -1 when it is too far to have been meant. A name that holds the text (or
// that the text holds) is close.
int Closeness(const std::string& typed, const std::string& name) {
  const std::string t = Lower(typed), n = Lower(name);
  // An empty string is found in every string, so without this test it would count as close to
  // everything.
  if (t.empty() || n.empty()) return -1;
  const std::size_t distance = EditDistance(t, n);
  // Containment has no limit on distance: "cam" gives 3 for "Camera". Otherwise the limit is 2,
  // growing once the shorter text reaches 12 bytes, where it is 3.
  if (n.find(t) != std::string::npos || t.find(n) != std::string::npos) return int(distance);
  return distance <= std::max<std::size_t>(2, std::min(t.size(), n.size()) / 4) ? int(distance) : -1;
}

// 1 to 16 hex digits, optionally after "0x".
bool ParseId(const std::string& text, UInt64* id) {
  std::string digits = text.starts_with("0x") || text.starts_with("0X") ? text.substr(2) : text;
  // Sixteen hex digits fill 64 bits exactly, so the sum below cannot overflow; "0x1f" gives 1 * 16
  // + 15 = 31.
  if (digits.empty() || digits.size() > 16) return false;
  UInt64 value = 0;
  for (const char c : digits) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    value = value * 16 + UInt64(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10);
  }
  *id = value;
  return true;
}

}  // namespace

std::string ObjectIdText(UInt64 guid) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(guid));
  return buf;
}

ObjectNames::ObjectNames(BaseDocument* doc) : doc_(doc) { Update(); }

void ObjectNames::Update() {
  if (!doc_) return;
  ForEachObject(doc_->GetFirstObject(), [this](BaseObject* op) {
    const std::pair<std::string, UInt64> entry{op->GetName().GetUtf8(), op->GetGUID()};
    // The whole pair is compared, so two objects sharing a name each get an entry.
    if (std::find(names_.begin(), names_.end(), entry) == names_.end()) names_.push_back(entry);
  });
}

BaseObject* ObjectNames::Find(const std::string& text) const {
  if (!doc_) return nullptr;
  if (BaseObject* op = doc_->SearchObject(String(text))) return op;
  // Runs backwards so the latest entry wins; one whose GUID no longer yields an object is passed
  // over.
  for (auto it = names_.rbegin(); it != names_.rend(); ++it)
    if (it->first == text)
      if (auto* op = dynamic_cast<BaseObject*>(doc_->FindNodeByGUID(it->second))) return op;
  // Ids come last, so an object named "cafe" is found by name before the text is read as hex.
  UInt64 id = 0;
  if (!ParseId(text, &id)) return nullptr;
  BaseObject* found = nullptr;
  ForEachObject(doc_->GetFirstObject(), [&](BaseObject* op) {
    // The walk cannot be stopped early, so the test on found keeps the first match.
    if (!found && op->GetGUID() == id) found = op;
  });
  return found;
}

std::string ObjectNames::Suggestions(const std::string& text) const {
  const auto listed = [](BaseObject* op, const std::string& name) {
    std::string item = "\"" + name + "\"";
    if (op->GetName().GetUtf8() != name) item += " (now \"" + op->GetName().GetUtf8() + "\")";
    return item + " (id " + ObjectIdText(op->GetGUID()) + ")";
  };
  std::vector<std::pair<int, std::string>> near;  // closeness and the item, the closest first
  std::vector<std::string> close, all;
  for (const auto& [name, guid] : names_) {
    auto* op = doc_ ? dynamic_cast<BaseObject*>(doc_->FindNodeByGUID(guid)) : nullptr;
    if (!op) continue;
    if (const int closeness = Closeness(text, name); closeness >= 0) near.emplace_back(closeness, listed(op, name));
    // Only current names go here, so a renamed object is not listed again under its old one.
    if (op->GetName().GetUtf8() == name) all.push_back(listed(op, name));
  }
  // Stable, so equally close names stay in the order they were recorded.
  std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& item : near) close.push_back(item.second);
  const std::vector<std::string>& shown = close.empty() ? all : close;
  constexpr std::size_t kMost = 12;
  std::string list;
  for (std::size_t i = 0; i < shown.size() && i < kMost; ++i) list += (i ? ", " : "") + shown[i];
  // With 15 matches, 12 are listed, followed by "and 3 more".
  if (shown.size() > kMost) list += " and " + std::to_string(shown.size() - kMost) + " more (--tree lists them)";
  if (shown.empty()) return "the scene has no objects";
  return (close.empty() ? "the scene's objects: " : "did you mean ") + list;
}

}  // namespace cinema::app
