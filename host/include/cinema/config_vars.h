// The host's configuration variables: named texts set for the whole application by an
// installation or a user (the headless host takes them from "--config NAME=VALUE"), read by
// modules. Any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cinema/types.h"

namespace cinema {

// Sets the variable, replacing an earlier value.
CINEMA_API void SetConfigVariable(std::string_view name, std::string_view value);

// The variable's value; nullopt while it is not set.
CINEMA_API std::optional<std::string> GetConfigVariable(std::string_view name);

// Removes every variable.
CINEMA_API void ClearConfigVariables();

}  // namespace cinema
