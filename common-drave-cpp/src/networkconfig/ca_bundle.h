#pragma once

#include <openssl/x509_vfy.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "records/status.h"

namespace common_drave {

// The largest CA bundle that is read (a system bundle holds a few hundred kilobytes).
inline constexpr std::size_t kMaxCaBundleBytes = std::size_t(8) << 20;

// Reads a CA bundle file whole: a regular file of at most kMaxCaBundleBytes. A named pipe, a
// device or a folder is refused at once, never waited on. The bytes, or the reason.
Result<std::string> ReadCaBundleFile(const std::string& path);

// Adds the PEM certificates and revocation lists of the bundle to the store; fails with the
// reason when the bundle holds none or cannot be read as PEM.
Status AddCaBundleToStore(X509_STORE* store, std::string_view pem);

}  // namespace common_drave
