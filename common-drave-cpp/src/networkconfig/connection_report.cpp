/*
 * Runs one request against the update server and turns the outcome into text for the user. The
 * HTTP status picks the main message, a remark collects advice and any notice about the deployment
 * configuration, and both texts are redacted last.
 */
#include "networkconfig/connection_report.h"

#include "networkconfig/deployment_config.h"
#include "networkconfig/https_get.h"
#include "networkconfig/network_settings.h"
#include "networkconfig/url.h"

namespace common_drave {

ConnectionReport TestServerConnection(std::string_view probe_url) {
  ConnectionReport report;
  const std::string token = ResolveUpdateServerToken();
  // The body is accepted and thrown away, as only the outcome matters; at most 64 KiB is asked
  // for.
  const HttpsResult got = HttpsGet({std::string(probe_url), token.empty() ? "" : "Bearer " + token, 64 * 1024},
                                   [](std::string_view) { return true; });
  const std::string where = RedactUrl(probe_url);
  report.proxy_used = got.proxy;
  report.proxy_source = got.proxy_source;
  if (got.ca_source != "system") report.company_certificate = got.ca_bundle;

  std::string remark;
  if (got.status == 200 && got.error.empty()) {
    report.message = "Connected to the update server (HTTP 200).\n\n" + where;
  } else if (got.status == 401 || got.status == 403) {
    report.message = "The update server refused access (HTTP " + std::to_string(got.status) + ").\n\n" + where;
    remark = "Check the update token (\"token\" in talvo.json or TALVO_TOKEN).";
  } else if (got.status > 0) {
    report.message = "The update server answered HTTP " + std::to_string(got.status) + ".\n\n" + where;
    // An error text that already mentions HTTP would only repeat the message above.
    if (!got.error.empty() && got.status != 200 && got.error.find("HTTP") == std::string::npos) remark = got.error;
    // A 200 gets here only with an error set, so the remark has to explain why it was not a
    // success.
    if (got.status == 200) remark = got.error;
  } else {
    report.message = "Cannot reach the update server: " + got.error + ".\n\n" + where;
  }
  if (const std::string notice = DeploymentConfigNotice(ReadDeploymentConfig()); !notice.empty()) {
    if (!remark.empty()) remark += "\n";
    remark += notice;
  }
  // Redaction waits until the texts are complete, because error details and notices may carry URLs
  // of their own.
  report.remark = RedactUrlsInText(remark);
  report.message = RedactUrlsInText(report.message);
  return report;
}

}  // namespace common_drave
