/*
 * Implements matrix inversion, the conversion between heading, pitch, bank angles and matrices,
 * and the UTF-8 handling of String and Filename. String takes outside bytes through SetUtf8, which
 * lets IsUtf8 decide.
 */
#include "cinema/types.h"

#include <cstring>

#include "cinema/memory.h"

namespace cinema {

Matrix Inverse(const Matrix& m) {
  const Vector a = m.v1, b = m.v2, c = m.v3;
  const Vector r0 = Cross(b, c), r1 = Cross(c, a), r2 = Cross(a, b);
  const Float det = Dot(a, r0);
  // A matrix that can't be inverted gives all zeros, axes included, instead of infinities.
  if (det == 0 || !std::isfinite(det)) return Matrix{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  const Float inv = 1.0 / det;
  // Rows of the inverse rotation are r0, r1, r2 scaled; store them as columns.
  Matrix out;
  out.v1 = Vector{r0.x, r1.x, r2.x} * inv;
  out.v2 = Vector{r0.y, r1.y, r2.y} * inv;
  out.v3 = Vector{r0.z, r1.z, r2.z} * inv;
  // Needs the finished axes: the inverse offset is the old one turned by the inverse rotation and
  // negated.
  out.off = -TransformDirection(out, m.off);
  return out;
}

Matrix HPBToMatrix(Vector hpb) {
  const Float ch = std::cos(hpb.x), sh = std::sin(hpb.x);
  const Float cp = std::cos(hpb.y), sp = std::sin(hpb.y);
  const Float cb = std::cos(hpb.z), sb = std::sin(hpb.z);
  const Matrix ry{{0, 0, 0}, {ch, 0, -sh}, {0, 1, 0}, {sh, 0, ch}};
  const Matrix rx{{0, 0, 0}, {1, 0, 0}, {0, cp, -sp}, {0, sp, cp}};
  const Matrix rz{{0, 0, 0}, {cb, sb, 0}, {-sb, cb, 0}, {0, 0, 1}};
  // Bank is applied to a vector first, then pitch, then heading; MatrixToHPB depends on this
  // order.
  return ry * rx * rz;
}

static Vector Normalized(Vector v) {
  const Float len = Length(v);
  return len > 0 ? v * (1.0 / len) : v;
}

Vector MatrixToHPB(const Matrix& m) {
  const Vector v1 = Normalized(m.v1), v2 = Normalized(m.v2), v3 = Normalized(m.v3);
  const Float cp = std::sqrt(v3.x * v3.x + v3.z * v3.z);
  const Float p = std::atan2(v3.y, cp);
  // At a pitch of a quarter turn up or down, heading and bank turn about the same axis, so bank is
  // set to 0 and heading takes the whole turn from v1.
  if (cp < 1e-9) return {std::atan2(-v1.z, v1.x), p, 0};
  return {std::atan2(v3.x, v3.z), p, std::atan2(v1.y, v2.y)};
}

UInt64 String::GetHashCode() const {
  UInt64 h = 0xcbf29ce484222325ull;
  for (unsigned char c : text_) h = (h ^ c) * 0x100000001b3ull;
  return h;
}

char* String::GetCStringCopy(StringEncoding encoding) const {
  char* copy = static_cast<char*>(NewMemClear(text_.size() + 1));
  if (!copy) return nullptr;
  if (encoding == StringEncoding::Utf8) {
    std::memcpy(copy, text_.data(), text_.size());
    return copy;
  }
  std::size_t n = 0;
  for (std::size_t i = 0; i < text_.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text_[i]);
    // Continuation bytes add nothing, so the bytes C3 A9 21 become "?!" and the result never
    // outgrows the buffer.
    if (c < 0x80) {
      copy[n++] = char(c);
    } else if ((c & 0xC0) != 0x80) {
      copy[n++] = '?';  // one mark per non-ASCII character
    }
  }
  copy[n] = 0;
  return copy;
}

bool String::IsUtf8(std::string_view bytes) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned char c = b[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    const std::size_t len = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (len == 0 || i + len > n) return false;
    // Keeps the lead byte's payload bits. For E2 82 AC, cp goes from 0x2 to 0x82 to 0x20AC.
    UInt32 cp = c & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) {
      if ((b[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (b[i + k] & 0x3F);
    }
    // Refuses overlong forms, surrogates and values past U+10FFFF: E0 80 AF decodes to 0x2F, which
    // is below 0x800.
    if ((len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += len;
  }
  return true;
}

bool String::SetUtf8(std::string_view utf8) {
  if (!IsUtf8(utf8)) {
    // Bad input empties the string; the former text is not kept.
    text_.clear();
    return false;
  }
  text_.assign(utf8);
  return true;
}

Filename::Filename(const String& utf8) {
  std::string text = utf8.GetUtf8();
  for (char& c : text)
    if (c == '\\') c = '/';
  // Going through u8string makes the path read the bytes as UTF-8, whatever the platform's narrow
  // encoding.
  path_ = std::filesystem::path(std::u8string(text.begin(), text.end()));
}

String Filename::GetSuffix() const {
  std::string ext = path_.extension().string();
  if (!ext.empty() && ext.front() == '.') ext.erase(0, 1);
  return String(ext);
}

void Filename::SetSuffix(const String& suffix) { path_.replace_extension(suffix.GetUtf8()); }

}  // namespace cinema
