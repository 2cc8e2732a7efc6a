#pragma once

#include <openssl/x509_vfy.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace common_drave {

// The largest CA bundle that is read (a system bundle holds a few hundred kilobytes).
inline constexpr std::size_t kMaxCaBundleBytes = std::size_t(8) << 20;

// Reads a CA bundle file whole: a regular file of at most kMaxCaBundleBytes. A named pipe, a
// device or a folder is refused at once, never waited on. false with the reason in *error.
bool ReadCaBundleFile(const std::string& path, std::string* bytes, std::string* error);

// Adds the PEM certificates and revocation lists of the bundle to the store; false with the
// reason in *error when the bundle holds none or cannot be read as PEM.
bool AddCaBundleToStore(X509_STORE* store, std::string_view pem, std::string* error);

}  // namespace common_drave
