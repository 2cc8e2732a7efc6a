#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "networkconfig/url.h"

namespace common_drave {

// "host:port", the host in brackets when it holds a colon (an IPv6 literal).
std::string HostPort(const ParsedUrl& url);

// What the HTTPS client does with the head of an answer.
struct ReplyHead {
  enum class Action {
    kRedirect,   // a 3xx with a Location: follow `location`
    kRefused,    // any other status than 200: no body is read
    kTooLarge,   // a Content-Length beyond the request's limit (or beyond 64 bits)
    kBadLength,  // a Content-Length that is no number
    kBody,       // read the body
  };
  Action action = Action::kRefused;
  std::string location;  // kRedirect: the Location value
};

// The status with the answer's first Location and Content-Length values (nullopt: no such header).
ReplyHead ReadReplyHead(int status, std::optional<std::string_view> location,
                        std::optional<std::string_view> content_length, uint64_t max_bytes);

// The next address of a redirect, relative to the current one: a Location holding "://" as it
// is, "//host/..." with the current scheme, "/path" on the current origin, anything else beside
// the current path.
std::string ResolveLocation(const ParsedUrl& current, std::string_view location);

// The status of a proxy's answer to a tunnel request ("HTTP/1.x NNN reason"); 0 when the answer
// does not start so.
int ProxyAnswerStatus(std::string_view answer);

}  // namespace common_drave
