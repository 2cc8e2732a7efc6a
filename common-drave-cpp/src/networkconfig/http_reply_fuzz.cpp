// libFuzzer target: the update client's reading of an answer's head, without a connection. The
// input is a flags byte (bit 0: a Location header, bit 1: a Content-Length header) and then
// "current address\nstatus\nLocation\nContent-Length\nthe proxy's answer to a tunnel request".
// The head gives exactly one action; a redirect resolves to an address that a relative Location
// keeps on the current origin; the proxy's status is the number after "HTTP/x ".
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "networkconfig/http_reply.h"
#include "networkconfig/url.h"

namespace {

using common_drave::ReplyHead;

void Check(bool condition) {
  if (!condition) std::abort();
}

std::string_view NextLine(std::string_view& text) {
  const std::size_t end = text.find('\n');
  const std::string_view line = text.substr(0, end);
  text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  return line;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The action a Content-Length gives a 200 answer, worked out digit by digit.
ReplyHead::Action LengthAction(std::string_view length, uint64_t max_bytes) {
  std::size_t digits = 0;
  while (digits < length.size() && IsDigit(length[digits])) ++digits;
  std::string_view number = length.substr(0, digits);
  while (number.size() > 1 && number.front() == '0') number.remove_prefix(1);
  constexpr std::string_view kLargest = "18446744073709551615";
  const bool beyond_64_bits =
      number.size() > kLargest.size() || (number.size() == kLargest.size() && number > kLargest);
  if (digits > 0 && beyond_64_bits) return ReplyHead::Action::kTooLarge;
  if (digits == 0 || digits != length.size()) return ReplyHead::Action::kBadLength;
  uint64_t n = 0;
  for (const char c : number) n = n * 10 + uint64_t(c - '0');
  return n > max_bytes ? ReplyHead::Action::kTooLarge : ReplyHead::Action::kBody;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t flags = data[0];
  std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string_view address = NextLine(input);
  const std::string_view status_text = NextLine(input);
  const std::string_view location_text = NextLine(input);
  const std::string_view length_text = NextLine(input);
  const std::string_view proxy_answer = input;

  int status = 0;
  std::from_chars(status_text.data(), status_text.data() + status_text.size(), status);
  const std::optional<std::string_view> location =
      flags & 1 ? std::optional<std::string_view>(location_text) : std::nullopt;
  const std::optional<std::string_view> length =
      flags & 2 ? std::optional<std::string_view>(length_text) : std::nullopt;
  constexpr uint64_t kMaxBytes = 64 * 1024;

  const ReplyHead head = common_drave::ReadReplyHead(status, location, length, kMaxBytes);
  if (status >= 300 && status < 400 && location) {
    Check(head.action == ReplyHead::Action::kRedirect && head.location == *location);
  } else if (status != 200) {
    Check(head.action == ReplyHead::Action::kRefused);
  } else if (!length) {
    Check(head.action == ReplyHead::Action::kBody);
  } else {
    Check(head.action == LengthAction(*length, kMaxBytes));
  }
  if (head.action != ReplyHead::Action::kRedirect) Check(head.location.empty());

  const common_drave::Result<common_drave::ParsedUrl> address_url = common_drave::ParseUrl(address);
  if (location && address_url) {
    const common_drave::ParsedUrl& current = address_url.value();
    const std::string next = common_drave::ResolveLocation(current, *location);
    const common_drave::Result<common_drave::ParsedUrl> next_url = common_drave::ParseUrl(next);
    const bool parsed = next_url.ok();
    const common_drave::ParsedUrl url = next_url.value_or({});
    if (location->find("://") != std::string_view::npos) {
      Check(next == *location);
    } else if (location->starts_with("//")) {
      if (parsed) Check(url.scheme == current.scheme);
    } else {
      // A relative Location never leaves the current origin.
      Check(parsed && url.scheme == current.scheme && url.host == current.host && url.port == current.port);
    }
    (void)common_drave::RedactUrl(next);
  }

  const int proxy_status = common_drave::ProxyAnswerStatus(proxy_answer);
  const std::size_t space = proxy_answer.find(' ');
  if (!proxy_answer.starts_with("HTTP/") || space == std::string_view::npos) {
    Check(proxy_status == 0);
  } else {
    int expected = 0;
    std::from_chars(proxy_answer.data() + space + 1, proxy_answer.data() + proxy_answer.size(), expected);
    Check(proxy_status == expected);
  }
  return 0;
}
