// libFuzzer target: a CA bundle as a company or a user may name it. The input is written to a
// private folder and read through the bundle reader, which must give back exactly its bytes;
// the bytes then go into a fresh certificate store, as a connection loads them. A bundle that
// is refused says why; one that is taken leaves no error behind in the TLS library.
#include <openssl/err.h>
#include <openssl/x509_vfy.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "networkconfig/ca_bundle.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

const std::filesystem::path& InputPath() {
  static const std::filesystem::path path = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "ca_bundle_fuzz_XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    return std::filesystem::path(pattern) / "bundle.pem";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  {
    std::ofstream out(InputPath(), std::ios::binary | std::ios::trunc);
    out.write(input.data(), std::streamsize(input.size()));
  }
  const common_drave::Result<std::string> read = common_drave::ReadCaBundleFile(InputPath().string());
  Check(read.ok());
  const std::string& bytes = read.value();
  Check(bytes == input);

  X509_STORE* store = X509_STORE_new();
  Check(store != nullptr);
  const common_drave::Status added = common_drave::AddCaBundleToStore(store, bytes);
  Check(added.ok() == added.message().empty());
  Check(ERR_peek_error() == 0);
  X509_STORE_free(store);
  return 0;
}
