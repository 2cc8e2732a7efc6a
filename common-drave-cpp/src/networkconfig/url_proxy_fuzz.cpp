// libFuzzer target: the address texts the update client reads from users, files and the
// environment. The input is "address\nproxy text\nNO_PROXY list": the address is parsed with and
// without a default scheme, redacted and parsed again; the proxy text goes through the
// preferences into the proxy choice and is parsed as a connection parses it; the list is matched
// against the parsed host.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "networkconfig/network_settings.h"
#include "networkconfig/url.h"

namespace {

using common_drave::ParsedUrl;

void Check(bool condition) {
  if (!condition) std::abort();
}

std::string_view NextLine(std::string_view& text) {
  const std::size_t end = text.find('\n');
  const std::string_view line = text.substr(0, end);
  text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  return line;
}

bool HasUpperCase(std::string_view text) {
  for (const char c : text)
    if (c >= 'A' && c <= 'Z') return true;
  return false;
}

std::string_view PathOf(std::string_view target) { return target.substr(0, target.find('?')); }

// What ParseUrl promises of a text it accepts, and what the redacted form keeps of it.
void CheckAddress(std::string_view text, std::string_view default_scheme) {
  const common_drave::Result<ParsedUrl> parsed = common_drave::ParseUrl(text, default_scheme);
  if (!parsed) {
    Check(!parsed.message().empty());
    return;
  }
  const ParsedUrl& url = parsed.value();
  Check(url.scheme == "http" || url.scheme == "https");
  Check(!url.host.empty() && !HasUpperCase(url.host));
  Check(url.port >= 1 && url.port <= 65535);
  Check(url.target.starts_with('/') && url.target.find('#') == std::string::npos);

  const std::string redacted = common_drave::RedactUrl(text);
  const common_drave::Result<ParsedUrl> reparsed = common_drave::ParseUrl(redacted, default_scheme);
  Check(reparsed.ok());
  const ParsedUrl& again = reparsed.value();
  Check(again.scheme == url.scheme && again.host == url.host && again.port == url.port && again.user == url.user);
  const std::size_t start = text.find("://") == std::string_view::npos ? 0 : text.find("://") + 3;
  const std::string_view authority = text.substr(start, text.find_first_of("/?#", start) - start);
  Check(again.password == (authority.find('@') == std::string_view::npos ? "" : "***"));
  Check(PathOf(again.target) == PathOf(url.target));
  if (url.target.find('?') != std::string::npos) Check(again.target.ends_with("?***"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string_view address = NextLine(input);
  const std::string_view proxy_text = NextLine(input);
  const std::string_view no_proxy = input;

  CheckAddress(address, {});
  CheckAddress(address, "http");
  const std::string message = "failed via " + std::string(address) + " (" + std::string(proxy_text) + ")";
  const std::string redacted_message = common_drave::RedactUrlsInText(message);
  if (message.find("://") == std::string::npos) Check(redacted_message == message);

  // The proxy text as the preferences hold it, chosen for the host and read as a connection reads it.
  common_drave::ApplyNetworkPreferences(std::string(proxy_text), "");
  const common_drave::Result<ParsedUrl> url = common_drave::ParseUrl(address, "https");
  const std::string host = url ? url->host : "updates.example.com";
  const common_drave::ProxyChoice choice = common_drave::ResolveProxy(host, common_drave::DeploymentConfig{});
  if (choice.source == "preferences") {
    Check(!choice.proxy.empty() && proxy_text.find(choice.proxy) != std::string_view::npos);
    CheckAddress(choice.proxy, "http");
  }

  (void)common_drave::NoProxyMatches(no_proxy, host);
  Check(common_drave::NoProxyMatches(std::string(no_proxy) + ",*", host));
  const bool plain_host = !host.empty() && host.front() != '.' && host.find(',') == std::string::npos &&
                          host.find_first_of(" \t\r\n") == std::string::npos;
  if (plain_host) {
    Check(common_drave::NoProxyMatches(std::string(no_proxy) + ", " + host, host));
    Check(common_drave::NoProxyMatches("." + host, "sub." + host));
  }
  return 0;
}
