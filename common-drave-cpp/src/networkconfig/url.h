#pragma once

#include <string>
#include <string_view>

#include "records/status.h"

namespace common_drave {

// The parts of an absolute URL "scheme://[user[:password]@]host[:port][/target]".
struct ParsedUrl {
  std::string scheme;    // lower case
  std::string user;      // percent-decoded
  std::string password;  // percent-decoded
  std::string host;      // without brackets for an IPv6 literal
  int port = 0;          // the scheme's default when the URL names none
  std::string target;    // path and query, "/" at least
};

// The parts, or a message for a text that is not such a URL. A text without
// "://" is read with `default_scheme`.
Result<ParsedUrl> ParseUrl(std::string_view text, std::string_view default_scheme = {});

// The URL with its password and its query masked ("user:***@", "?***"), for
// every text that a user or a log sees.
std::string RedactUrl(std::string_view text);

// Replaces every URL-like word of a message with its redacted form.
std::string RedactUrlsInText(std::string_view text);

}  // namespace common_drave
