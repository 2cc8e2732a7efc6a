// Basic value types of the host: numbers, vectors, matrices, strings and file names.
#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#if defined(__GNUC__)
#define CINEMA_API __attribute__((visibility("default")))
#else
#define CINEMA_API
#endif

namespace cinema {

using Int32 = std::int32_t;
using UInt32 = std::uint32_t;
using Int64 = std::int64_t;
using UInt64 = std::uint64_t;
using Float = double;

struct Vector {
  Float x = 0, y = 0, z = 0;

  friend constexpr Vector operator+(Vector a, Vector b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
  friend constexpr Vector operator-(Vector a, Vector b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
  friend constexpr Vector operator-(Vector a) { return {-a.x, -a.y, -a.z}; }
  friend constexpr Vector operator*(Vector a, Float s) { return {a.x * s, a.y * s, a.z * s}; }
  friend constexpr Vector operator*(Float s, Vector a) { return a * s; }
  friend constexpr bool operator==(Vector a, Vector b) = default;
};

constexpr Float Dot(Vector a, Vector b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr Vector Cross(Vector a, Vector b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline Float Length(Vector a) { return std::sqrt(Dot(a, a)); }

// An affine transform: the columns v1, v2, v3 are the X, Y and Z axes, off the position.
// A * B applies B first.
struct Matrix {
  Vector off{0, 0, 0};
  Vector v1{1, 0, 0};
  Vector v2{0, 1, 0};
  Vector v3{0, 0, 1};

  friend constexpr bool operator==(const Matrix&, const Matrix&) = default;
};

// Point transform (rotation and scale, then translation).
constexpr Vector operator*(const Matrix& m, Vector p) {
  return m.off + m.v1 * p.x + m.v2 * p.y + m.v3 * p.z;
}
constexpr Vector TransformDirection(const Matrix& m, Vector d) { return m.v1 * d.x + m.v2 * d.y + m.v3 * d.z; }
constexpr Matrix operator*(const Matrix& a, const Matrix& b) {
  return {a * b.off, TransformDirection(a, b.v1), TransformDirection(a, b.v2), TransformDirection(a, b.v3)};
}
// General inverse; a singular matrix gives the zero matrix.
CINEMA_API Matrix Inverse(const Matrix& m);

// Rotation matrix from heading, pitch and bank (radians) in the host's rotation order 6
// (heading about Y, then pitch about X, then bank about Z), and back.
CINEMA_API Matrix HPBToMatrix(Vector hpb);
CINEMA_API Vector MatrixToHPB(const Matrix& m);

// String encodings of GetCStringCopy.
enum class StringEncoding : Int32 { Ascii = 0, Utf8 = 4 };

// The host's text: Unicode, held as UTF-8.
class CINEMA_API String {
 public:
  String() = default;
  String(const char* utf8) : text_(utf8 ? utf8 : "") {}
  String(std::string utf8) : text_(std::move(utf8)) {}
  String(std::string_view utf8) : text_(utf8) {}

  const std::string& GetUtf8() const { return text_; }
  // Sets the text from UTF-8 bytes; false, leaving the text empty, when they are not
  // well-formed UTF-8 (a stray or missing continuation byte, an overlong form, a surrogate, a
  // value above U+10FFFF).
  bool SetUtf8(std::string_view utf8);
  static bool IsUtf8(std::string_view bytes);
  bool IsEmpty() const { return text_.empty(); }
  bool IsPopulated() const { return !text_.empty(); }
  // Zero-terminated copy in the encoding, allocated with the host allocator (free with
  // DeleteMem); null when it cannot be allocated. ASCII replaces non-ASCII characters by '?'.
  char* GetCStringCopy(StringEncoding encoding = StringEncoding::Utf8) const;
  // The host's hash of the text (FNV-1a 64 over its UTF-8 bytes, basis 0xcbf29ce484222325);
  // equal texts hash equal in every process.
  UInt64 GetHashCode() const;

  friend bool operator==(const String&, const String&) = default;
  friend String operator+(const String& a, const String& b) { return String(a.text_ + b.text_); }

 private:
  std::string text_;
};

// Modes of Filename::FileSelect.
enum class FileSelectMode : Int32 { Load = 0, Save = 1 };

// A file-system path. Both '/' and '\\' separate folders in text handed to the host.
class CINEMA_API Filename {
 public:
  Filename() = default;
  Filename(const char* utf8) : Filename(String(utf8)) {}
  Filename(const String& utf8);
  Filename(std::filesystem::path path) : path_(std::move(path)) {}

  const std::filesystem::path& GetPath() const { return path_; }
  String GetString() const { return String(path_.generic_string()); }
  bool IsPopulated() const { return !path_.empty(); }
  Filename GetDirectory() const { return Filename(path_.parent_path()); }
  Filename GetFile() const { return Filename(path_.filename()); }
  String GetSuffix() const;
  void SetSuffix(const String& suffix);
  // Replaces the file part, keeping the folder.
  void SetFile(const Filename& file) { path_.replace_filename(file.path_); }

  // The host's modal file selection dialog for any file type, opened on this name. On a
  // choice the name becomes the chosen file (with a forced suffix added when it lacks it) and
  // true is returned; cancelling returns false and leaves the name. Headless, the answers
  // come from testing::ScriptFileSelect.
  bool FileSelect(FileSelectMode mode, const String& title, const String& forced_suffix = String());

  friend Filename operator+(const Filename& dir, const Filename& leaf) { return Filename(dir.path_ / leaf.path_); }
  friend bool operator==(const Filename&, const Filename&) = default;

 private:
  std::filesystem::path path_;
};

}  // namespace cinema
