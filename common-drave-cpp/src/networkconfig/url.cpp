/*
 * Splits an http or https address into its parts, and masks passwords and queries in addresses
 * meant for display. Parsing cuts the text from the outside in: scheme, then authority and target,
 * then user info, host and port. Redaction does its own simpler split rather than calling the
 * parser, so it also works on text that ParseUrl would reject.
 */
#include "networkconfig/url.h"

#include <cctype>
#include <charconv>

#include "records/ascii.h"

namespace common_drave {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A malformed escape is kept as it stands: "%41" becomes "A", while "%4" and "%zz" pass through
// unchanged.
std::string PercentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = HexValue(text[i + 1]);
      const int low = HexValue(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

Status Fail(std::string message) { return Status::Error(std::move(message)); }

}  // namespace

Result<ParsedUrl> ParseUrl(std::string_view text, std::string_view default_scheme) {
  ParsedUrl out;
  std::string_view rest = text;
  const std::size_t scheme_end = rest.find("://");
  if (scheme_end != std::string_view::npos) {
    out.scheme = ToLowerAscii(std::string(rest.substr(0, scheme_end)));
    rest.remove_prefix(scheme_end + 3);
  } else if (!default_scheme.empty()) {
    out.scheme = ToLowerAscii(std::string(default_scheme));
  } else {
    return Fail("the address has no scheme");
  }
  if (out.scheme == "https") {
    // The scheme's default port, kept unless the authority names another.
    out.port = 443;
  } else if (out.scheme == "http") {
    out.port = 80;
  } else {
    return Fail("unsupported scheme \"" + out.scheme + "\"");
  }
  const std::size_t authority_end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, authority_end);
  std::string_view target =
      authority_end == std::string_view::npos ? std::string_view() : rest.substr(authority_end);
  const std::size_t fragment = target.find('#');
  if (fragment != std::string_view::npos) target = target.substr(0, fragment);
  // The target always begins with a slash: an empty one becomes "/", and "?q=1" becomes "/?q=1".
  out.target = target.empty() || target[0] != '/' ? "/" + std::string(target) : std::string(target);

  // The last '@' ends the user info, so an unescaped one inside a password stays there: "u:p@q@h"
  // has password "p@q" and host "h".
  const std::size_t at = authority.rfind('@');
  if (at != std::string_view::npos) {
    const std::string_view user_info = authority.substr(0, at);
    const std::size_t colon = user_info.find(':');
    // Decoding follows the split at the colon, so an escaped colon (%3A) in the user name does not
    // end it. Without a colon, substr takes the whole user info.
    out.user = PercentDecode(user_info.substr(0, colon));
    if (colon != std::string_view::npos) out.password = PercentDecode(user_info.substr(colon + 1));
    authority.remove_prefix(at + 1);
  }
  std::string_view port_text;
  if (!authority.empty() && authority[0] == '[') {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return Fail("unclosed IPv6 address");
    // The brackets are dropped here, so code that writes this host back into an address has to add
    // them again.
    out.host = std::string(authority.substr(1, close - 1));
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after[0] != ':') return Fail("unexpected text after the host");
      port_text = after.substr(1);
    }
  } else {
    // Splitting at the last colon leaves any earlier one in the host, where the character check
    // below rejects it: "a:b:80" gives host "a:b" and fails.
    const std::size_t colon = authority.rfind(':');
    out.host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) port_text = authority.substr(colon + 1);
  }
  if (out.host.empty()) return Fail("the address has no host");
  // A host goes into request lines and headers as it is: no space, control character or bracket,
  // and a colon only inside the brackets of an IPv6 literal.
  const bool bracketed = authority[0] == '[';
  for (const char c : out.host) {
    // Without the unsigned cast, bytes from 0x80 up would be negative where char is signed and
    // fail the test for control characters.
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7f || c == '[' || c == ']' || (c == ':' && !bracketed))
      return Fail("invalid host \"" + EscapeControlCharacters(out.host) + "\"");
  }
  // An empty port, as in "host:", keeps the default.
  if (!port_text.empty()) {
    int port = 0;
    const auto [end, ec] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
    // The end check refuses trailing text such as "80a"; the range check refuses 0, negative
    // numbers and 70000.
    if (ec != std::errc() || end != port_text.data() + port_text.size() || port < 1 || port > 65535)
      return Fail("invalid port \"" + std::string(port_text) + "\"");
    out.port = port;
  }
  out.host = ToLowerAscii(std::move(out.host));
  return out;
}

std::string RedactUrl(std::string_view text) {
  std::string out;
  const std::size_t scheme_end = text.find("://");
  const std::size_t start = scheme_end == std::string_view::npos ? 0 : scheme_end + 3;
  const std::size_t authority_end = text.find_first_of("/?#", start);
  const std::string_view authority = text.substr(start, authority_end == std::string_view::npos
                                                            ? std::string_view::npos
                                                            : authority_end - start);
  out += text.substr(0, start);
  const std::size_t at = authority.rfind('@');
  if (at != std::string_view::npos) {
    const std::string_view user_info = authority.substr(0, at);
    out += user_info.substr(0, user_info.find(':'));
    out += ":***";
    out += authority.substr(at);
  } else {
    out += authority;
  }
  if (authority_end != std::string_view::npos) {
    std::string_view rest = text.substr(authority_end);
    const std::size_t query = rest.find('?');
    out += rest.substr(0, query);
    if (query != std::string_view::npos) out += "?***";
  }
  return out;
}

std::string RedactUrlsInText(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t mark = text.find("://", i);
    if (mark == std::string_view::npos) break;
    std::size_t begin = mark;
    // Walks back over the characters a scheme may contain, but not past i, so text already copied
    // is not emitted again.
    while (begin > i && (std::isalnum(static_cast<unsigned char>(text[begin - 1])) || text[begin - 1] == '+' ||
                         text[begin - 1] == '-' || text[begin - 1] == '.'))
      --begin;
    std::size_t end = mark + 3;
    // An address ends at white space, a quote, ')' or '>', so the punctuation around it in a
    // message survives.
    while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])) && text[end] != '"' &&
           text[end] != '\'' && text[end] != ')' && text[end] != '>')
      ++end;
    out += text.substr(i, begin - i);
    out += RedactUrl(text.substr(begin, end - begin));
    // end is at least three past the mark, so every round moves forward.
    i = end;
  }
  // Copies what follows the last address, or the whole text when there was none.
  out += text.substr(i);
  return out;
}

}  // namespace common_drave
