/*
 * Works on text and numbers already received, with no connection of its own. ReadReplyHead sorts
 * an answer by status and length and hands on a Location unresolved; ResolveLocation then turns
 * that into an address, with HostPort giving the origin. ProxyAnswerStatus stands apart and reads
 * a proxy's raw answer.
 */
#include "networkconfig/http_reply.h"

#include <charconv>
#include <system_error>

namespace common_drave {

// Without brackets the port would run into the address: ::1 and 443 give [::1]:443.
std::string HostPort(const ParsedUrl& url) {
  const bool ipv6 = url.host.find(':') != std::string::npos;
  return (ipv6 ? "[" + url.host + "]" : url.host) + ":" + std::to_string(url.port);
}

ReplyHead ReadReplyHead(int status, std::optional<std::string_view> location,
                        std::optional<std::string_view> content_length, uint64_t max_bytes) {
  ReplyHead head;
  if (status >= 300 && status < 400 && location) {
    head.action = ReplyHead::Action::kRedirect;
    head.location = std::string(*location);
    return head;
  }
  if (status != 200) return head;
  head.action = ReplyHead::Action::kBody;
  if (content_length) {
    const std::string_view length = *content_length;
    uint64_t n = 0;
    // Parsing stops at the first character that is no digit, so "12a" yields 12 but is not whole.
    // Overflow counts as too large whatever follows the digits.
    const auto [end, ec] = std::from_chars(length.data(), length.data() + length.size(), n);
    const bool whole = ec == std::errc() && end == length.data() + length.size();
    if (ec == std::errc::result_out_of_range || (whole && n > max_bytes)) {
      head.action = ReplyHead::Action::kTooLarge;
    } else if (!whole) {
      head.action = ReplyHead::Action::kBadLength;
    }
  }
  return head;
}

std::string ResolveLocation(const ParsedUrl& current, std::string_view location) {
  if (location.find("://") != std::string_view::npos) return std::string(location);
  const std::string origin = current.scheme + "://" + HostPort(current);
  if (location.starts_with("//")) return current.scheme + ":" + std::string(location);
  if (location.starts_with("/")) return origin + std::string(location);
  // The query is cut first, as a slash in it would pass for the last folder: "/a/b?x=/c" with "d"
  // gives "/a/d".
  std::string path = current.target.substr(0, current.target.find('?'));
  path = path.substr(0, path.rfind('/') + 1);
  return origin + path + std::string(location);
}

int ProxyAnswerStatus(std::string_view answer) {
  const std::size_t space = answer.find(' ');
  // Stays 0 when no number follows the space; "HTTP/1.1 200 OK" gives 200.
  int status = 0;
  if (answer.starts_with("HTTP/") && space != std::string_view::npos)
    std::from_chars(answer.data() + space + 1, answer.data() + answer.size(), status);
  return status;
}

}  // namespace common_drave
