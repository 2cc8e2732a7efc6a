#pragma once

#include <string>
#include <string_view>

namespace common_drave {

// What a connection test found, in words for the user. No field holds a
// credential: proxy passwords are masked and the token never appears.
struct ConnectionReport {
  std::string message;
  std::string proxy_used;           // empty: direct
  std::string proxy_source;         // "none" or empty: none
  std::string company_certificate;  // empty: none
  std::string remark;               // empty: none
};

// Fetches `probe_url` (a document the update server serves) with the
// configured proxy, CA bundle and token, and says what happened.
ConnectionReport TestServerConnection(std::string_view probe_url);

}  // namespace common_drave
