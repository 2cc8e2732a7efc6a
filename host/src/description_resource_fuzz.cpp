// Description resources from arbitrary bytes: the reader never crashes, reports an error
// for every failed read, and what it keeps of a clean read has unique identifiers inside
// groups that exist.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>

#include "cinema/description_resource.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace cinema;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  DescriptionResource res;
  std::vector<ResourceError> errors;
  const bool ok = ParseDescriptionResource(text, "fuzz.desc", &res, &errors);
  if (ok != errors.empty() || errors.size() > kMaxDescriptionErrors + 1) std::abort();
  if (!ok) return 0;
  std::set<Int32> groups{0}, ids;
  for (const DescEntry& e : res.entries) {
    if (!ids.insert(e.id.GetFirstId()).second) std::abort();
    if (!groups.count(e.settings.GetInt32(kDescParentGroup))) std::abort();
    if (e.settings.GetInt32(kDescDataType) == kDescTypeGroup) groups.insert(e.id.GetFirstId());
  }
  for (const ResourceInclude& inc : res.includes)
    if (inc.position > res.entries.size() || !groups.count(inc.group)) std::abort();
  return 0;
}
