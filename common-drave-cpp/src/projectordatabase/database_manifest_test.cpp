/*
 * Tests manifest parsing, hashing and the check of a database file against its manifest. The
 * parsing tests work on text in memory and go through tables of cases, many of them at the edge of
 * what is accepted. The file tests share a fixture that makes a scratch folder for one test and
 * removes it afterwards. Expected digests come from fixed SHA-256 vectors where possible; the
 * other file tests rely on Hex, which those vectors cover.
 */
#include "projectordatabase/database_manifest.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <random>

namespace common_drave {
namespace {

// The SHA-256 of zero bytes, shared by the in-memory, file and verify tests.
constexpr const char* kEmptySha256 = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

std::string Hex(std::span<const uint8_t> bytes) { return DigestToHex(Sha256(bytes)); }
std::string Hex(std::string_view text) {
  // The braces build a span over the text's bytes, which selects the other overload.
  return Hex({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

// Pins down the loose search: a key may match inside a longer word or after another equals sign.
// Spaces inside a value stay, while those around it go.
TEST(FindManifestValue, TakesTheFirstOccurrenceAnywhere) {
  struct Case {
    const char* text;
    const char* key;
    // An empty optional means the key is not found, which differs from a key with an empty value.
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"version=1.2.3\nsha256=ab\n", "version", "1.2.3"},
      {"version=1.2.3\r\nsha256=ab\r\n", "version", "1.2.3"},
      {"version=1.2.3\r\nsha256=ab\r\n", "sha256", "ab"},
      {"myversion=7\nversion=2.0\n", "version", "7"},
      {"a=version=3\n", "version", "3"},
      {"version=\n", "version", ""},
      {"version=", "version", ""},
      {"version=  \t\v\f \n", "version", ""},
      {"schema= \t 1.7  beta \r\n", "schema", "1.7  beta"},
      {"size_bytes=42", "size_bytes", "42"},
      {"version = 1\n", "version", std::nullopt},
      {"Version=1\n", "version", std::nullopt},
      {"versio", "version", std::nullopt},
      {"", "version", std::nullopt},
      {"sha256=ab\n", "version", std::nullopt},
      {"x=1\n=2\n", "", "1"},
  };
  for (const Case& c : cases) {
    // The quoted text in the message makes stray blanks visible when a case fails.
    EXPECT_EQ(FindManifestValue(c.text, c.key), c.expected) << '"' << c.text << "\" " << c.key;
  }
}

// The required keys plus a schema. The digest mixes upper and lower case so that the conversion to
// lower case shows.
constexpr const char* kManifest =
    "version=2024.3.1\n"
    "sha256=ABCDEF0123456789abcdef0123456789ABCDEF0123456789abcdef0123456789\n"
    "size_bytes=123456\n"
    "encrypted=0\n"
    "schema=1.10\n";

// Adds the optional keys to the shared text, so that no field is left at its default unnoticed,
// apart from the encrypted flag.
TEST(ParseDatabaseManifest, ReadsEveryKey) {
  DatabaseManifest manifest;
  const Status parsed =
      ParseDatabaseManifest(std::string(kManifest) + "payload_hash=FFee00\npayload_bytes=77\n", manifest);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed.message(), "");
  EXPECT_EQ(manifest.version, "2024.3.1");
  EXPECT_EQ(manifest.sha256, "abcdef0123456789abcdef0123456789abcdef0123456789abcdef0123456789");
  EXPECT_EQ(manifest.size_bytes, 123456u);
  EXPECT_FALSE(manifest.encrypted);
  // The minor part is the integer ten, not a decimal fraction, so "1.10" differs from "1.1".
  EXPECT_EQ(manifest.schema, (SchemaVersion{1, 10}));
  EXPECT_EQ(manifest.payload_hash, "ffee00");
  EXPECT_EQ(manifest.payload_bytes, 77u);
}

// Parses the same values in reverse key order, with CRLF ends and a line that has no key, and
// expects an equal record.
TEST(ParseDatabaseManifest, CarriageReturnsAndOrderDoNotMatter) {
  DatabaseManifest lf, crlf;
  ASSERT_TRUE(ParseDatabaseManifest(kManifest, lf));
  ASSERT_TRUE(ParseDatabaseManifest(
      "comment line\r\nschema=1.10\r\nencrypted=0\r\nsize_bytes=123456\r\n"
      "sha256=ABCDEF0123456789abcdef0123456789ABCDEF0123456789abcdef0123456789\r\nversion=2024.3.1\r\n",
      crlf));
  EXPECT_EQ(crlf, lf);
}

// Separates three cases for optional keys: an absent key keeps the old value, an empty
// payload_hash clears it, and an unreadable payload_bytes becomes 0.
TEST(ParseDatabaseManifest, OptionalKeysKeepEarlierValuesWhenAbsent) {
  DatabaseManifest manifest;
  manifest.payload_hash = "kept";
  manifest.payload_bytes = 99;
  // A value unlike the default, so that the reset to the default can be seen.
  manifest.schema = {4, 4};
  ASSERT_TRUE(ParseDatabaseManifest("version=1\nsha256=00\nsize_bytes=1\nencrypted=1\n", manifest));
  EXPECT_EQ(manifest.payload_hash, "kept");
  EXPECT_EQ(manifest.payload_bytes, 99u);
  EXPECT_EQ(manifest.schema, SchemaVersion{});  // schema is always set

  // Reuses the record that still holds "kept" and 99, so both changes must come from this parse.
  ASSERT_TRUE(ParseDatabaseManifest(
      "version=1\nsha256=00\nsize_bytes=1\nencrypted=1\npayload_hash=\npayload_bytes=abc\n", manifest));
  EXPECT_EQ(manifest.payload_hash, "");
  EXPECT_EQ(manifest.payload_bytes, 0u);
}

// Runs one table for each kind of field value, changing one key while the required ones stay
// valid.
TEST(ParseDatabaseManifest, ReadsFieldValues) {
  const std::string required = "version=v\nsha256=00\nsize_bytes=5\n";
  struct EncryptedCase {
    const char* value;
    bool expected;
  };
  // Blanks are stripped before the comparison, so " 1\r" counts as true. The whole value must
  // match, so "01" and "truee" do not.
  const EncryptedCase encrypted[] = {{"1", true},      {"TRUE", true}, {"True", true},  {"true", true},
                                     {" 1\r", true},   {"0", false},   {"yes", false},  {"2", false},
                                     {"", false},      {"01", false},  {"truee", false}};
  for (const EncryptedCase& c : encrypted) {
    DatabaseManifest manifest;
    // Starts from the opposite value, so a parser that left the flag alone would fail.
    manifest.encrypted = !c.expected;
    ASSERT_TRUE(ParseDatabaseManifest(required + "encrypted=" + c.value + "\n", manifest));
    EXPECT_EQ(manifest.encrypted, c.expected) << '"' << c.value << '"';
  }

  struct SchemaCase {
    const char* line;
    SchemaVersion expected;
  };
  // Version text that is absent, incomplete, below 1.0 or negative in its minor part falls back to
  // 1.0.
  const SchemaCase schemas[] = {{"", {1, 0}},          {"schema=2\n", {1, 0}}, {"schema=0.5\n", {1, 0}},
                                {"schema=1.-1\n", {1, 0}}, {"schema=1.7\n", {1, 7}}, {"schema=3.0\n", {3, 0}},
                                {"schema=\n", {1, 0}}};
  for (const SchemaCase& c : schemas) {
    DatabaseManifest manifest;
    // A version that no case expects, so a skipped assignment would show.
    manifest.schema = {9, 9};
    ASSERT_TRUE(ParseDatabaseManifest(required + "encrypted=0\n" + c.line, manifest));
    EXPECT_EQ(manifest.schema, c.expected) << '"' << c.line << '"';
  }

  struct CountCase {
    const char* value;
    std::optional<uint64_t> expected;  // none: the count does not convert
  };
  // Reading stops at the first character that is not a digit: "1,000" gives 1 and "0x10" gives 0.
  // The largest accepted count is 18446744073709551615, and one more overflows 64 bits.
  const CountCase counts[] = {{"12abc", 12},
                              {"  +12", 12},
                              {"0", 0},
                              {"-0", 0},
                              {"007", 7},
                              {"18446744073709551615", UINT64_MAX},
                              {"18446744073709551616", std::nullopt},
                              {"99999999999999999999999", std::nullopt},
                              {"-1", std::nullopt},
                              {"abc", std::nullopt},
                              {"", std::nullopt},
                              {"+", std::nullopt},
                              {"1,000", 1},
                              {"0x10", 0}};
  for (const CountCase& c : counts) {
    DatabaseManifest manifest;
    // Both counts get the same text. When it does not convert, size_bytes makes the whole parse
    // fail.
    const bool read = ParseDatabaseManifest(
        std::string("version=v\nsha256=00\nencrypted=0\nsize_bytes=") + c.value + "\npayload_bytes=" + c.value + "\n",
        manifest).ok();
    EXPECT_EQ(read, c.expected.has_value()) << '"' << c.value << '"';
    if (c.expected) {
      EXPECT_EQ(manifest.size_bytes, *c.expected) << '"' << c.value << '"';
      EXPECT_EQ(manifest.payload_bytes, *c.expected) << '"' << c.value << '"';
    }
    // Now size_bytes is valid, so the same bad text in payload_bytes must leave the parse
    // successful with a count of 0.
    ASSERT_TRUE(ParseDatabaseManifest(required + "encrypted=0\npayload_bytes=" + c.value + "\n", manifest));
    EXPECT_EQ(manifest.payload_bytes, c.expected.value_or(0)) << '"' << c.value << '"';
  }
}

// Covers each required key missing in turn, keys without an equals sign, and size counts that do
// not convert.
TEST(ParseDatabaseManifest, FailuresLeaveTheRecordAlone) {
  DatabaseManifest earlier;
  // Values that differ from the defaults, so both a reset and a partial write would be noticed.
  earlier.version = "earlier";
  earlier.size_bytes = 3;
  earlier.payload_bytes = 4;
  struct Case {
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"", "manifest is missing required keys"},
      {"sha256=00\nsize_bytes=1\nencrypted=0\n", "manifest is missing required keys"},
      {"version=1\nsize_bytes=1\nencrypted=0\n", "manifest is missing required keys"},
      {"version=1\nsha256=00\nencrypted=0\n", "manifest is missing required keys"},
      {"version=1\nsha256=00\nsize_bytes=1\n", "manifest is missing required keys"},
      {"version 1\nsha256 00\nsize_bytes 1\nencrypted 0\n", "manifest is missing required keys"},
      {"version=1\nsha256=00\nsize_bytes=many\nencrypted=0\npayload_bytes=5\n",
       "manifest size_bytes is not a number"},
      {"version=1\nsha256=00\nsize_bytes=\nencrypted=0\n", "manifest size_bytes is not a number"},
      {"version=1\nsha256=00\nsize_bytes=18446744073709551616\nencrypted=0\n",
       "manifest size_bytes is out of range"},
      {"version=1\nsha256=00\nsize_bytes=-4\nencrypted=0\n", "manifest size_bytes is out of range"},
  };
  for (const Case& c : cases) {
    DatabaseManifest manifest = earlier;
    const Status parsed = ParseDatabaseManifest(c.text, manifest);
    EXPECT_FALSE(parsed) << c.text;
    EXPECT_EQ(parsed.message(), c.message) << c.text;
    EXPECT_EQ(manifest, earlier) << c.text;
    // A second try into the same record must fail too, so the first left nothing behind that makes
    // it pass.
    EXPECT_FALSE(ParseDatabaseManifest(c.text, manifest));
  }
}

// The empty text, a short one, one of 56 bytes whose padding needs a second 64-byte block, and a
// long one that spans many blocks.
TEST(Sha256, MatchesTheStandardVectors) {
  EXPECT_EQ(Hex(""), kEmptySha256);
  EXPECT_EQ(Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  EXPECT_EQ(Hex(std::string(1000000, 'a')),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

// The chosen bytes have a zero in the high half, the low half or both, where a dropped leading
// zero would show.
TEST(DigestToHex, WritesHighHalfFirstInLowerCase) {
  Sha256Digest digest{};
  digest[0] = 0x00;
  digest[1] = 0x0f;
  digest[2] = 0xf0;
  digest[3] = 0xab;
  digest[31] = 0x9c;
  // Four bytes give the first 8 digits, the 27 zero bytes between give 54, and the last byte gives
  // 2, for 64 in total.
  EXPECT_EQ(DigestToHex(digest), "000ff0ab" + std::string(54, '0') + "9c");
}

// Holds a new scratch folder for one test, so fixed file names in different tests cannot clash.
class ManifestFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string folder = (std::filesystem::temp_directory_path() / "database_manifest_XXXXXX").string();
    // mkdtemp replaces the trailing X characters in the string's own buffer, so the folder's name
    // is known only after this call.
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    folder_ = folder;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::filesystem::path Write(const std::filesystem::path& name, std::string_view bytes) {
    const std::filesystem::path path = folder_ / name;
    // The stream is a temporary, closed at the end of the statement, so the bytes are written
    // before the path is returned. Binary mode keeps line ends unchanged.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // Writes to one fixed name, so a later call in the same test replaces the earlier manifest.
  std::filesystem::path Manifest(std::string_view sha256, uint64_t size) {
    return Write("projectors.manifest", "version=1.0.0\nsha256=" + std::string(sha256) +
                                            "\nsize_bytes=" + std::to_string(size) + "\nencrypted=0\n");
  }

  std::filesystem::path folder_;
};

TEST_F(ManifestFilesTest, Sha256FileHexReadsTheWholeFile) {
  // A fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::mt19937 random(3);
  // The sizes lie on both sides of the reader's 4096-byte block: one byte less, exact, one more,
  // then several blocks.
  for (const std::size_t size : {0, 1, 4095, 4096, 4097, 8192, 100000}) {
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    EXPECT_EQ(Sha256FileHex(Write("data.bin", bytes)), Hex(bytes)) << size;
  }
  EXPECT_EQ(Sha256FileHex(Write("empty.bin", "")), kEmptySha256);
  EXPECT_EQ(Sha256FileHex(folder_ / "missing.bin"), "");
  EXPECT_EQ(Sha256FileHex(folder_), "");  // a folder opens on Linux but cannot be read
}

TEST_F(ManifestFilesTest, ReadDatabaseManifestReadsTheFile) {
  DatabaseManifest manifest;
  // The accented name checks that the path reaches the system without being narrowed wrongly.
  const Status read = ReadDatabaseManifest(Write(u8"donn\u00e9es.manifest", kManifest), manifest);
  ASSERT_TRUE(read) << read.message();
  DatabaseManifest parsed;
  ASSERT_TRUE(ParseDatabaseManifest(kManifest, parsed));
  EXPECT_EQ(manifest, parsed);

  // A missing file fails at the open. On Linux the folder opens and fails at the read, yet gives
  // the same message.
  for (const std::filesystem::path& path : {folder_ / "missing.manifest", folder_}) {
    DatabaseManifest untouched = parsed;
    const Status failed = ReadDatabaseManifest(path, untouched);
    EXPECT_FALSE(failed) << path;
    EXPECT_EQ(failed.message(), "unable to open manifest file") << path;
    EXPECT_EQ(untouched, parsed);
  }
  // A file that reads well but lacks keys must report the parser's message, not the one for
  // opening.
  const Status short_read = ReadDatabaseManifest(Write("short.manifest", "version=1\n"), manifest);
  EXPECT_FALSE(short_read);
  EXPECT_EQ(short_read.message(), "manifest is missing required keys");
}

TEST_F(ManifestFilesTest, VerifyChecksSizeAndDigest) {
  // More than one read block long, so the digest depends on reading past the first block.
  const std::string bytes = "SQLite format 3" + std::string(5000, 'x');
  const std::filesystem::path database = Write("projectors.db", bytes);
  const std::string digest = Hex(bytes);
  std::string upper = digest;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string other = digest;
  // Changes one digit to another valid one, so the digest differs in value but not in length.
  other[10] = other[10] == '0' ? '1' : '0';

  struct Case {
    const char* name;
    std::string sha256;
    uint64_t size;
    const char* message;  // null: verifies
  };
  // The wrong size comes with the right digest, and the wrong digests with the right size, so each
  // message is tied to its own check.
  const Case cases[] = {
      {"match", digest, bytes.size(), nullptr},
      {"upper-case digest", upper, bytes.size(), nullptr},
      {"wrong size", digest, bytes.size() + 1, "database size mismatch"},
      {"wrong digest", other, bytes.size(), "database hash mismatch"},
      {"short digest", digest.substr(0, 63), bytes.size(), "database hash mismatch"},
      {"empty digest", "", bytes.size(), "database hash mismatch"},
  };
  for (const Case& c : cases) {
    const std::filesystem::path manifest = Manifest(c.sha256, c.size);
    const Status verified = VerifyDatabaseAgainstManifest(manifest, database);
    EXPECT_EQ(verified.ok(), c.message == nullptr) << c.name;
    EXPECT_EQ(verified.message(), c.message ? c.message : "") << c.name;
  }

  // Failures before the comparison: no manifest, no database, and a manifest without the required
  // keys.
  const struct {
    std::filesystem::path manifest;
    std::filesystem::path database;
    const char* message;
  } failures[] = {
      {folder_ / "none.manifest", database, "unable to open manifest file"},
      {Manifest(digest, bytes.size()), folder_ / "none.db", "unable to read database file size"},
      {Write("bad.manifest", "sha256=00\n"), database, "manifest is missing required keys"},
  };
  for (const auto& f : failures) {
    const Status verified = VerifyDatabaseAgainstManifest(f.manifest, f.database);
    EXPECT_FALSE(verified) << f.message;
    EXPECT_EQ(verified.message(), f.message);
  }
}

// An empty file is a valid match and must not be confused with the empty string that marks a
// failed hash.
TEST_F(ManifestFilesTest, AnEmptyDatabaseHasTheDigestOfZeroBytes) {
  const std::filesystem::path database = Write("empty.db", "");
  EXPECT_TRUE(VerifyDatabaseAgainstManifest(Manifest(kEmptySha256, 0), database));
}

}  // namespace
}  // namespace common_drave
