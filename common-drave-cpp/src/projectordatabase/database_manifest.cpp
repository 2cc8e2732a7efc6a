/*
 * Reads the key=value manifest beside a database file and checks the file against it.
 * VerifyDatabaseAgainstManifest drives the whole path: the manifest text is read and parsed, then
 * the file's size is compared, then its SHA-256. Parsing fills a copy and hands it over at the
 * end, so a failure leaves the caller's record as it was. Digests are compared as lower-case
 * hexadecimal text.
 */
#include "projectordatabase/database_manifest.h"

#include <openssl/evp.h>

#include <cstdio>
#include <memory>
#include <new>
#include <system_error>

#include "records/ascii.h"
#include "records/decimal_text.h"

namespace common_drave {
namespace {

// unique_ptr skips its deleter for a null pointer, so a failed open does not reach fclose.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File OpenForReading(const std::filesystem::path& path) {
#ifdef _WIN32
  // Paths hold wide characters on Windows, so the wide open keeps names outside the ANSI code page
  // intact.
  return File(_wfopen(path.c_str(), L"rb"));
#else
  return File(std::fopen(path.c_str(), "rb"));
#endif
}

// The two failures stay apart because the parser reports them with different messages.
enum class Conversion { kOk, kNoNumber, kOutOfRange };

// An unsigned decimal count: blank space, an optional sign, digits up to the
// first other character. Negative counts and counts beyond 64 bits are refused.
Conversion ParseByteCount(std::string_view text, uint64_t& value) {
  std::size_t pos = 0;
  const std::optional<LeadingDecimal> count = ScanLeadingDecimal(text, pos);
  if (!count) return Conversion::kNoNumber;
  // "-0" passes as 0, while "-1" is out of range rather than not a number.
  if (count->overflow || (count->negative && count->magnitude != 0)) return Conversion::kOutOfRange;
  value = count->magnitude;
  return Conversion::kOk;
}

}  // namespace

// This is a plain text search, not a line parser: in "myversion=7" the key "version" yields "7".
// No space may stand between the key and the equals sign.
std::optional<std::string> FindManifestValue(std::string_view text, std::string_view key) {
  std::string needle(key);
  needle += '=';
  if (text.size() < needle.size()) return std::nullopt;
  const std::size_t found = text.find(needle);
  if (found == std::string_view::npos) return std::nullopt;
  std::string_view value = text.substr(found + needle.size());
  // Without a line feed, find gives npos and the rest of the text is taken. In a CRLF file the
  // carriage return is still here and goes with the trailing blanks.
  value = value.substr(0, value.find('\n'));
  while (!value.empty() && IsCSpace(value.front())) value.remove_prefix(1);
  while (!value.empty() && IsCSpace(value.back())) value.remove_suffix(1);
  return std::string(value);
}

Status ParseDatabaseManifest(std::string_view text, DatabaseManifest& manifest) {
  const std::optional<std::string> version = FindManifestValue(text, "version");
  const std::optional<std::string> sha256 = FindManifestValue(text, "sha256");
  const std::optional<std::string> size_bytes = FindManifestValue(text, "size_bytes");
  const std::optional<std::string> encrypted = FindManifestValue(text, "encrypted");
  if (!version || !sha256 || !size_bytes || !encrypted) {
    return Status::Error("manifest is missing required keys");
  }

  // Starting from the caller's record is what lets absent optional keys keep their earlier values.
  DatabaseManifest read = manifest;
  switch (ParseByteCount(*size_bytes, read.size_bytes)) {
    case Conversion::kOk:
      break;
    case Conversion::kNoNumber:
      return Status::Error("manifest size_bytes is not a number");
    case Conversion::kOutOfRange:
      return Status::Error("manifest size_bytes is out of range");
  }
  read.version = *version;
  read.sha256 = ToLowerAscii(*sha256);
  read.encrypted = *encrypted == "1" || ToLowerAscii(*encrypted) == "true";
  // A missing schema is parsed as empty text, so an earlier schema value does not survive.
  read.schema = ParseSchemaVersion(FindManifestValue(text, "schema").value_or(""));
  if (const std::optional<std::string> payload_hash = FindManifestValue(text, "payload_hash")) {
    read.payload_hash = ToLowerAscii(*payload_hash);
  }
  if (const std::optional<std::string> payload_bytes = FindManifestValue(text, "payload_bytes")) {
    // Unlike size_bytes, a bad optional count becomes 0 and does not fail the parse.
    if (ParseByteCount(*payload_bytes, read.payload_bytes) != Conversion::kOk) {
      read.payload_bytes = 0;
    }
  }
  manifest = std::move(read);
  return {};
}

Status ReadDatabaseManifest(const std::filesystem::path& manifest_path, DatabaseManifest& manifest) {
  const File file = OpenForReading(manifest_path);
  if (!file) return Status::Error("unable to open manifest file");
  std::string text;
  char block[4096];
  std::size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, file.get())) > 0) text.append(block, got);
  // fread returns 0 both at the end and on an error, so the error flag has to tell them apart.
  if (std::ferror(file.get())) return Status::Error("unable to open manifest file");
  return ParseDatabaseManifest(text, manifest);
}

Status VerifyDatabaseAgainstManifest(const std::filesystem::path& manifest_path,
                                     const std::filesystem::path& database_path) {
  DatabaseManifest manifest;
  if (Status read = ReadDatabaseManifest(manifest_path, manifest); !read) return read;
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(database_path, ec);
  if (ec) return Status::Error("unable to read database file size");
  // The cheap size test comes first and spares hashing a file that cannot match.
  if (size != manifest.size_bytes) return Status::Error("database size mismatch");
  const std::string digest = ToLowerAscii(Sha256FileHex(database_path));
  // An empty digest means that hashing failed; without this test it would equal an empty sha256
  // value in the manifest.
  if (digest.empty() || digest != manifest.sha256) return Status::Error("database hash mismatch");
  return {};
}

Sha256Digest Sha256(std::span<const uint8_t> bytes) {
  Sha256Digest digest{};
  // Fails only when OpenSSL cannot allocate its context.
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), nullptr, EVP_sha256(), nullptr) != 1) {
    throw std::bad_alloc();
  }
  return digest;
}

std::string DigestToHex(const Sha256Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(digest.size() * 2);
  for (const uint8_t byte : digest) {
    // The byte 0xab gives 'a' from its high half, then 'b' from its low half.
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0x0f];
  }
  return hex;
}

// Hashes in blocks, so memory use does not grow with the file. Read and OpenSSL failures give an
// empty string too.
std::string Sha256FileHex(const std::filesystem::path& path) {
  const File file = OpenForReading(path);
  if (!file) return {};
  const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                         &EVP_MD_CTX_free);
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) return {};
  uint8_t block[4096];
  std::size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, file.get())) > 0) {
    if (EVP_DigestUpdate(context.get(), block, got) != 1) return {};
  }
  if (std::ferror(file.get())) return {};
  Sha256Digest digest{};
  if (EVP_DigestFinal_ex(context.get(), digest.data(), nullptr) != 1) return {};
  return DigestToHex(digest);
}

}  // namespace common_drave
