// The database update's download body and staged install, from the remote manifest on: the
// body as the server sends it (in pieces, maybe broken off or longer than its manifest gives)
// under a manifest made to match it or read from the input. An install puts exactly the body
// and the manifest in place; anything else leaves the installed files byte for byte as they
// were, and no staged file stays behind.
//
// Input: a flags byte, then the body; with flag 1 the manifest's text comes first, ended by a
// NUL byte. Flag 2 breaks the body off after what was delivered, flag 4 cuts it into pieces of
// the sizes of the next bytes, flags 8-128 give the minor schema of a made manifest.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "networkconfig/database_sync_client.h"
#include "networkconfig/https_get.h"
#include "projectordatabase/database_manifest.h"

namespace {

namespace fs = std::filesystem;

void Check(bool condition) {
  if (!condition) std::abort();
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(text.data(), std::streamsize(text.size()));
}

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

constexpr std::string_view kInstalledDatabase = "the installed database";
constexpr std::string_view kInstalledManifest =
    "version=1.0.0\nsha256=0000000000000000000000000000000000000000000000000000000000000000\n"
    "size_bytes=22\nencrypted=0\nschema=1.10\n";

struct Folder {
  fs::path root, database, manifest;
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "database_install_fuzz.XXXXXX").string();
    Check(::mkdtemp(pattern.data()) != nullptr);
    root = pattern;
    database = root / "projectors.db.enc";
    manifest = root / "projectors.manifest";
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace common_drave;
  static Folder folder;
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string manifest_text;
  if (flags & 1) {
    const std::size_t end = rest.find('\0');
    if (end == std::string_view::npos) return 0;
    manifest_text = std::string(rest.substr(0, end));
    rest.remove_prefix(end + 1);
  }
  std::string_view pieces;
  if (flags & 4) {  // the first half of the rest sizes the pieces of the second
    pieces = rest.substr(0, rest.size() / 2);
    rest.remove_prefix(pieces.size());
  }
  const std::string_view body = rest;
  if (!(flags & 1)) {
    const Sha256Digest digest = Sha256(std::span(reinterpret_cast<const uint8_t*>(body.data()), body.size()));
    manifest_text = "version=2.0.0\nsha256=" + DigestToHex(digest) + "\nsize_bytes=" + std::to_string(body.size()) +
                    "\nencrypted=0\nschema=1." + std::to_string(flags >> 3) + "\n";
  }
  DatabaseManifest m;
  if (!ParseDatabaseManifest(manifest_text, m).ok()) return 0;

  WriteAll(folder.database, kInstalledDatabase);
  WriteAll(folder.manifest, kInstalledManifest);
  const std::set<std::string> before = Names(folder.root);
  // As HttpsGet delivers a body: never more than the manifest's size, in pieces.
  const auto download = [&](const BodySink& sink) {
    HttpsResult got;
    got.status = 200;
    std::size_t at = 0, piece = 0;
    while (at < body.size()) {
      std::size_t n = body.size() - at;
      if (!pieces.empty()) n = std::min<std::size_t>(n, std::size_t(uint8_t(pieces[piece++ % pieces.size()])) + 1);
      if (got.bytes + n > m.size_bytes) {
        got.too_large = true;
        got.error = "the body is larger than " + std::to_string(m.size_bytes) + " bytes";
        return got;
      }
      if (!sink(body.substr(at, n))) {
        got.error = "cannot write the body";
        return got;
      }
      got.bytes += n;
      at += n;
    }
    if (flags & 2) {
      got.status = kHttpReadFailed;
      got.error = "the connection broke off";
    }
    return got;
  };
  const DatabaseUpdateResult result =
      InstallDatabaseDownload(folder.database, folder.manifest, m, manifest_text, 200, download);
  Check(result.status.ok() == result.status.message().empty());
  if (result.status) {
    Check(ReadAll(folder.database) == body);
    Check(ReadAll(folder.manifest) == manifest_text);
    Check(result.version == m.version);
  } else {
    Check(ReadAll(folder.database) == kInstalledDatabase);
    Check(ReadAll(folder.manifest) == kInstalledManifest);
  }
  Check(Names(folder.root) == before);
  return 0;
}
