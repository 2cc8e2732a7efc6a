/*
 * Keeps named text settings in one process-wide map, created on first use, with a mutex held
 * around each access.
 */
#include "cinema/config_vars.h"

#include <map>
#include <mutex>

namespace cinema {
namespace {

struct ConfigVariables {
  std::mutex mutex;
  // The transparent comparison lets find take a string_view without building a string.
  std::map<std::string, std::string, std::less<>> values;
};

ConfigVariables& Variables() {
  static ConfigVariables variables;
  return variables;
}

}  // namespace

void SetConfigVariable(std::string_view name, std::string_view value) {
  ConfigVariables& v = Variables();
  std::lock_guard lock(v.mutex);
  v.values.insert_or_assign(std::string(name), std::string(value));
}

// Returns a copy, which stays valid after later changes; nullopt means unset, unlike an empty
// value.
std::optional<std::string> GetConfigVariable(std::string_view name) {
  ConfigVariables& v = Variables();
  std::lock_guard lock(v.mutex);
  const auto it = v.values.find(name);
  if (it == v.values.end()) return std::nullopt;
  return it->second;
}

void ClearConfigVariables() {
  ConfigVariables& v = Variables();
  std::lock_guard lock(v.mutex);
  v.values.clear();
}

}  // namespace cinema
