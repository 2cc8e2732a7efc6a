#include "networkconfig/url.h"

#include <gtest/gtest.h>

namespace common_drave {
namespace {

TEST(ParseUrl, ReadsEachPart) {
  struct Case {
    const char* text;
    const char* scheme;
    const char* user;
    const char* password;
    const char* host;
    int port;
    const char* target;
  };
  const Case cases[] = {
      {"https://updates.example.com", "https", "", "", "updates.example.com", 443, "/"},
      {"HTTPS://Updates.Example.com:8443/api/x?y=1#frag", "https", "", "", "updates.example.com", 8443, "/api/x?y=1"},
      {"http://ann:s%40cret@proxy.local:3128", "http", "ann", "s@cret", "proxy.local", 3128, "/"},
      {"http://[::1]:8080/p", "http", "", "", "::1", 8080, "/p"},
      {"https://bob@host?q", "https", "bob", "", "host", 443, "/?q"},
  };
  for (const Case& c : cases) {
    const Result<ParsedUrl> parsed = ParseUrl(c.text);
    ASSERT_TRUE(parsed) << c.text;
    const ParsedUrl& url = parsed.value();
    EXPECT_EQ(url.scheme, c.scheme) << c.text;
    EXPECT_EQ(url.user, c.user) << c.text;
    EXPECT_EQ(url.password, c.password) << c.text;
    EXPECT_EQ(url.host, c.host) << c.text;
    EXPECT_EQ(url.port, c.port) << c.text;
    EXPECT_EQ(url.target, c.target) << c.text;
  }
  const Result<ParsedUrl> url = ParseUrl("proxy.local:3128", "http");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->host, "proxy.local");
  EXPECT_EQ(url->port, 3128);
}

// A host would go into the request line, the Host header and a proxy's CONNECT request as it is.
TEST(ParseUrl, RefusesAHostThatNoRequestCouldCarry) {
  for (const char* text : {"https://a:b:443/", "https://ho st/", "https://host\r\nX-Injected: 1/", "https://ho\tst",
                           "https://a]b:1/", "https://[a[b]/", "https://\x7fhost/", "https://[::1]:1]/"}) {
    const Result<ParsedUrl> url = ParseUrl(text);
    EXPECT_FALSE(url) << text;
    EXPECT_FALSE(url.message().empty()) << text;
  }
}

TEST(ParseUrl, RefusesWhatIsNoUsableAddress) {
  for (const char* text : {"", "updates.example.com", "ftp://host/", "https://", "https://host:0/", "https://host:65536",
                           "https://host:12ab", "https://[::1/", "https://user@:80/"}) {
    const Result<ParsedUrl> url = ParseUrl(text);
    EXPECT_FALSE(url) << text;
    EXPECT_FALSE(url.message().empty()) << text;
  }
}

TEST(RedactUrl, MasksPasswordsAndQueriesOnly) {
  EXPECT_EQ(RedactUrl("http://ann:s3cret@proxy.local:3128"), "http://ann:***@proxy.local:3128");
  EXPECT_EQ(RedactUrl("ann:s3cret@proxy.local:3128"), "ann:***@proxy.local:3128");
  EXPECT_EQ(RedactUrl("https://tok3n@host/path"), "https://tok3n:***@host/path");
  EXPECT_EQ(RedactUrl("https://host/a/b?token=abc"), "https://host/a/b?***");
  EXPECT_EQ(RedactUrl("https://host:8443/a/b"), "https://host:8443/a/b");
  EXPECT_EQ(RedactUrl("proxy:8080"), "proxy:8080");
  EXPECT_EQ(RedactUrlsInText("failed via http://a:pw@p:1 and https://h/x?k=v."),
            "failed via http://a:***@p:1 and https://h/x?***");
}

}  // namespace
}  // namespace common_drave
