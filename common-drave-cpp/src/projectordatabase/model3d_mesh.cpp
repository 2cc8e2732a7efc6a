#include "projectordatabase/model3d_mesh.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "geometry/procedural_preset_format.h"
#include "projectordatabase/lenient_json.h"
#include "projectordatabase/projector_database.h"
#include "projectordatabase/sqlite_handles.h"

namespace common_drave {
namespace {

using lenient_json::Element;
using lenient_json::Json;
using lenient_json::Member;
using lenient_json::Number;

constexpr std::string_view kProceduralFormat = "talvo.procedural3d";

const Json* MemberOf(const Json* object, const char* key) {
  return object == nullptr ? nullptr : Member(*object, key);
}

// The member when it is an array, else null.
const Json* ArrayOf(const Json* object, const char* key) {
  const Json* value = MemberOf(object, key);
  return value != nullptr && value->is_array() ? value : nullptr;
}

Vector3D ReadXyz(const Json* object, double fallback) {
  return {Number(MemberOf(object, "x"), fallback), Number(MemberOf(object, "y"), fallback),
          Number(MemberOf(object, "z"), fallback)};
}

// Component k of an [a, b, c] element; a missing one, or an element that is
// no array, reads as 0.
double Component(const Json& element, std::size_t k) { return Number(Element(element, k), 0.0); }

void ReadMaterials(const Json& doc, Mesh3D& mesh) {
  const Json* materials = ArrayOf(&doc, "materials");
  if (materials == nullptr) return;
  for (const Json& material : *materials) {
    const int32_t index = lenient_json::Int32Of(material, "index", -1);
    const Json* name = Member(material, "name");
    if (index < 0 || index > kModel3DMaxSlotIndex || name == nullptr || !name->is_string()) continue;
    const auto slot = static_cast<std::size_t>(index);
    if (mesh.slot_names.size() <= slot) mesh.slot_names.resize(slot + 1);
    mesh.slot_names[slot] = name->get<std::string>();
  }
}

// The big arrays of the document's parts, "vertices", "uvs", "faces" and
// "face_materials", taken out of the tree while it is parsed: each element
// is read as the tree reader reads it and kept in a compact record, and the
// tree keeps the arrays empty. A repeated key replaces what an earlier one
// gave, as it replaces the earlier value in the tree.
struct FaceCorners {
  int32_t offset[4] = {0, 0, 0, 0};
  bool valid[4] = {false, false, false, false};  // the offset is an int32
  bool has_fourth = false;                       // a fourth element that is not null
};

struct StreamedPart {
  std::vector<Vector3D> vertices;  // untransformed components
  std::vector<std::pair<double, double>> uvs;
  std::vector<FaceCorners> faces;
  std::vector<int32_t> face_materials;
};

enum class PartArray { kNone, kVertices, kUvs, kFaces, kFaceMaterials };

// A part's array named again starts empty: the later list of a repeated key wins.
void ClearPartArray(StreamedPart& part, PartArray array) {
  switch (array) {
    case PartArray::kVertices:
      part.vertices = {};
      break;
    case PartArray::kUvs:
      part.uvs = {};
      break;
    case PartArray::kFaces:
      part.faces = {};
      break;
    case PartArray::kFaceMaterials:
      part.face_materials = {};
      break;
    case PartArray::kNone:
      break;
  }
}

PartArray PartArrayNamed(const std::string& key) {
  if (key == "vertices") return PartArray::kVertices;
  if (key == "uvs") return PartArray::kUvs;
  if (key == "faces") return PartArray::kFaces;
  if (key == "face_materials") return PartArray::kFaceMaterials;
  return PartArray::kNone;
}

FaceCorners CornersOf(const Json& face) {
  FaceCorners corners;
  for (std::size_t k = 0; k < 4; ++k) {
    const Json* element = Element(face, k);
    if (k == 3) {
      corners.has_fourth = element != nullptr && !element->is_null();
      if (!corners.has_fourth) break;
    }
    if (const std::optional<int32_t> offset = lenient_json::Int32TowardZero(Number(element, 0.0))) {
      corners.offset[k] = *offset;
      corners.valid[k] = true;
    }
  }
  return corners;
}

// The parse callback: follows the path of containers and takes the elements
// of root "meshes" [i] <array> out of the tree.
class PartArrayStream {
 public:
  std::vector<StreamedPart> parts;

  bool operator()(int depth, nlohmann::json::parse_event_t event, Json& parsed) {
    using Event = nlohmann::json::parse_event_t;
    switch (event) {
      case Event::object_start:
      case Event::array_start:
        OpenChild();
        path_.push_back({event == Event::object_start, {}, 0});
        return true;
      case Event::key:
        if (static_cast<std::size_t>(depth) == path_.size()) Key(parsed.get_ref<const std::string&>());
        return true;
      case Event::object_end:
      case Event::array_end: {
        path_.pop_back();
        return !(InPartArray() && Take(parsed));
      }
      case Event::value:
        OpenChild();
        return !(InPartArray() && Take(parsed));
    }
    return true;
  }

 private:
  struct Container {
    bool is_object;
    std::string key;         // the key of the value being read, in an object
    std::size_t children;    // values begun so far
  };

  // A value begins inside the innermost container.
  void OpenChild() {
    if (path_.empty()) return;
    ++path_.back().children;
    if (path_.size() == 2 && InMeshes() && parts.size() < path_[1].children) parts.resize(path_[1].children);
  }

  void Key(const std::string& key) {
    Container& c = path_.back();
    if (!c.is_object) return;
    c.key = key;
    if (path_.size() == 1 && key == "meshes") parts.clear();
    if (path_.size() == 3 && InMeshes() && path_[2].is_object) {
      ClearPartArray(parts[path_[1].children - 1], PartArrayNamed(key));
    }
  }

  // The root is an object whose "meshes" array is open.
  bool InMeshes() const {
    return path_.size() >= 2 && path_[0].is_object && path_[0].key == "meshes" && !path_[1].is_object;
  }

  // The value just completed is an element of one of a part's big arrays.
  bool InPartArray() const {
    return path_.size() == 4 && InMeshes() && path_[2].is_object && !path_[3].is_object &&
           PartArrayNamed(path_[2].key) != PartArray::kNone;
  }

  // Keeps the element in its compact form; true: the tree drops it.
  bool Take(const Json& element) {
    StreamedPart& part = parts[path_[1].children - 1];
    switch (PartArrayNamed(path_[2].key)) {
      case PartArray::kVertices:
        part.vertices.push_back({Component(element, 0), Component(element, 1), Component(element, 2)});
        return true;
      case PartArray::kUvs:
        part.uvs.emplace_back(Component(element, 0), Component(element, 1));
        return true;
      case PartArray::kFaces:
        part.faces.push_back(CornersOf(element));
        return true;
      case PartArray::kFaceMaterials:
        part.face_materials.push_back(lenient_json::Int32(&element, -1));
        return true;
      case PartArray::kNone:
        return false;
    }
    return false;
  }

  std::vector<Container> path_;
};

// The quick reader of the parts' big arrays: walks the document's structure
// as the parse callback follows it and reads the elements of the common
// forms (an array of numbers; a number in "face_materials") straight from the
// text, as the tree reader reads them. It gives the document with those
// arrays emptied, which the tree reader then parses for the rest, and the
// streamed parts; it declines (false) whatever it cannot read that way (an
// element of another form, a number it cannot round as strtod does, an
// escaped key where keys count), and the tree reader then reads the whole
// document. Emptying an array whose elements are valid leaves a document that
// is valid exactly when the original is, and the tree the same.
class QuickPartArrays {
 public:
  QuickPartArrays(std::string_view text) : text_(text) {}

  bool Read(std::string& rest, std::vector<StreamedPart>& parts) {
    const char* const begin = text_.data();
    const char* const end = begin + text_.size();
    const char* p = begin;
    const char* kept = begin;  // the text up to here is copied into `rest` or cut
    while (p < end) {
      const char c = *p;
      switch (c) {
        case ' ':
        case '\t':
        case '\n':
        case '\r':
        case ':':
          ++p;
          break;
        case ',':
          if (!path_.empty() && path_.back().is_object) path_.back().expect_key = true;
          ++p;
          break;
        case '{':
        case '[':
          OpenChild();
          if (c == '[' && AtPartArray()) {
            const char* close = ReadPartArray(p + 1, end);
            if (close == nullptr) return false;
            rest.append(kept, p + 1);
            kept = close;
            p = close + 1;
            break;
          }
          path_.push_back({c == '{', c == '{', PartArray::kNone, false, 0});
          ++p;
          break;
        case '}':
        case ']':
          if (!path_.empty()) path_.pop_back();
          ++p;
          break;
        case '"': {
          const char* q = p + 1;
          bool escaped = false;
          while (q < end && *q != '"') {
            if (*q == '\\') {
              escaped = true;
              ++q;
            }
            ++q;
          }
          if (q >= end) return false;
          if (!path_.empty() && path_.back().is_object && path_.back().expect_key) {
            if (!Key(std::string_view(p + 1, static_cast<std::size_t>(q - p - 1)), escaped)) return false;
          } else {
            OpenChild();
          }
          p = q + 1;
          break;
        }
        default:
          // A number or a literal.
          OpenChild();
          while (p < end && !IsDelimiter(*p)) ++p;
          break;
      }
    }
    if (kept == begin) return true;  // nothing cut: `rest` stays empty and the text is read as it is
    rest.append(kept, end);
    parts = std::move(parts_);
    cut_ = true;
    return true;
  }

  // Whether Read cut any array (else the original text is the rest).
  bool cut() const { return cut_; }
  std::vector<StreamedPart>& parts() { return parts_; }

 private:
  struct Container {
    bool is_object;
    bool expect_key;         // in an object: the next string is a key
    PartArray part_key;      // the key being read when it names a big array
    bool meshes_key;         // the key being read is "meshes"
    std::size_t children;    // values begun so far
  };

  static bool IsDelimiter(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',' || c == ']' || c == '}' || c == ':' ||
           c == '[' || c == '{' || c == '"';
  }

  void OpenChild() {
    if (path_.empty()) return;
    Container& top = path_.back();
    ++top.children;
    if (top.is_object) top.expect_key = false;
    if (path_.size() == 2 && InMeshes() && parts_.size() < path_[1].children) parts_.resize(path_[1].children);
  }

  bool InMeshes() const {
    return path_.size() >= 2 && path_[0].is_object && path_[0].meshes_key && !path_[1].is_object;
  }

  // A '[' here opens one of a part's big arrays.
  bool AtPartArray() const {
    return path_.size() == 3 && InMeshes() && path_[2].is_object && path_[2].part_key != PartArray::kNone;
  }

  // A key of the innermost object: "meshes" of the root clears the parts, a
  // big array's name in a part empties that array, as the parse callback does.
  bool Key(std::string_view key, bool escaped) {
    Container& c = path_.back();
    c.expect_key = false;
    if (path_.size() != 1 && path_.size() != 3) return true;
    if (escaped) return false;  // its unescaped text could be a name that counts
    if (path_.size() == 1) {
      c.meshes_key = key == "meshes";
      if (c.meshes_key) parts_.clear();
      return true;
    }
    c.part_key = PartArrayNamed(std::string(key));
    if (InMeshes()) {
      ClearPartArray(parts_[path_[1].children - 1], c.part_key);
    }
    return true;
  }

  static const char* SkipBlanks(const char* p, const char* end) {
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')) ++p;
    return p;
  }

  // One JSON number from p, as the tree reader's parser turns it into a value
  // and Number() into a double; null when p holds no number of the grammar or
  // one that is read only through strtod's overflow and underflow rules.
  static const char* ReadNumber(const char* p, const char* end, double& value) {
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* const start = p;
    const bool negative = p < end && *p == '-';
    if (negative) ++p;
    if (p >= end || *p < '0' || *p > '9') return nullptr;
    uint64_t mantissa = 0;
    int digits = 0;      // significant digits in the mantissa
    int exponent = 0;    // of ten, applied to the mantissa
    bool exact = true;   // the mantissa holds every significant digit
    auto digit = [&](char d, bool fraction) {
      if (digits == 0 && d == '0') {
        if (fraction) --exponent;
        return;
      }
      if (digits < 19) {
        mantissa = mantissa * 10 + static_cast<uint64_t>(d - '0');
        ++digits;
        if (fraction) --exponent;
      } else {
        exact = false;
      }
    };
    if (*p == '0') {
      ++p;
    } else {
      while (p < end && *p >= '0' && *p <= '9') digit(*p++, false);
    }
    bool integer = true;
    if (p < end && *p == '.') {
      integer = false;
      ++p;
      if (p >= end || *p < '0' || *p > '9') return nullptr;
      while (p < end && *p >= '0' && *p <= '9') digit(*p++, true);
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
      integer = false;
      ++p;
      bool minus = false;
      if (p < end && (*p == '+' || *p == '-')) minus = *p++ == '-';
      if (p >= end || *p < '0' || *p > '9') return nullptr;
      int e = 0;
      while (p < end && *p >= '0' && *p <= '9') {
        if (e < 100000) e = e * 10 + (*p - '0');
        ++p;
      }
      exponent += minus ? -e : e;
    }
    if (p < end && !IsDelimiter(*p)) return nullptr;
    if (integer && exact) {
      // An int64 or uint64 converted to double; the -0 of an integer is 0.
      const double magnitude = static_cast<double>(mantissa);
      value = negative && mantissa != 0 ? -magnitude : magnitude;
      return p;
    }
    if (exact && mantissa <= (uint64_t{1} << 53) && exponent >= -22 && exponent <= 22) {
      // Both operands exact: one correctly rounded operation, as strtod rounds.
      const double m = static_cast<double>(mantissa);
      const double magnitude = exponent < 0 ? m / kPowers[-exponent] : m * kPowers[exponent];
      value = negative ? -magnitude : magnitude;
      return p;
    }
    double parsed = 0;
    const std::from_chars_result r = std::from_chars(start, p, parsed);
    if (r.ec != std::errc() || r.ptr != p || !std::isfinite(parsed)) return nullptr;
    if (parsed == 0 && mantissa != 0) return nullptr;  // an underflow
    value = integer && parsed == 0 ? 0.0 : parsed;
    return p;
  }

  // The elements of a big array from just after its '[' to its ']', whose
  // place it gives; null when an element is not of a quick form.
  const char* ReadPartArray(const char* p, const char* end) {
    const PartArray kind = path_[2].part_key;
    StreamedPart& part = parts_[path_[1].children - 1];
    p = SkipBlanks(p, end);
    if (p < end && *p == ']') return p;
    while (true) {
      if (kind == PartArray::kFaceMaterials) {
        double v = 0;
        p = ReadNumber(p, end, v);
        if (p == nullptr) return nullptr;
        part.face_materials.push_back(TowardZero(v).value_or(-1));
      } else {
        if (p >= end || *p != '[') return nullptr;
        double v[4] = {0, 0, 0, 0};
        int count = 0;
        p = SkipBlanks(p + 1, end);
        if (p < end && *p != ']') {
          while (true) {
            double x = 0;
            p = ReadNumber(p, end, x);
            if (p == nullptr) return nullptr;
            if (count < 4) v[count] = x;
            ++count;
            p = SkipBlanks(p, end);
            if (p < end && *p == ',') {
              p = SkipBlanks(p + 1, end);
              continue;
            }
            break;
          }
        }
        if (p >= end || *p != ']') return nullptr;
        ++p;
        switch (kind) {
          case PartArray::kVertices:
            part.vertices.push_back({v[0], v[1], v[2]});
            break;
          case PartArray::kUvs:
            part.uvs.emplace_back(v[0], v[1]);
            break;
          case PartArray::kFaces: {
            FaceCorners corners;
            corners.has_fourth = count >= 4;
            for (int k = 0; k < (corners.has_fourth ? 4 : 3); ++k) {
              if (const std::optional<int32_t> offset = TowardZero(v[k])) {
                corners.offset[k] = *offset;
                corners.valid[k] = true;
              }
            }
            part.faces.push_back(corners);
            break;
          }
          default:
            return nullptr;
        }
      }
      p = SkipBlanks(p, end);
      if (p < end && *p == ',') {
        p = SkipBlanks(p + 1, end);
        continue;
      }
      return p < end && *p == ']' ? p : nullptr;
    }
  }

  // lenient_json::Int32TowardZero, inline in the element loop.
  static std::optional<int32_t> TowardZero(double value) {
    if (!(value > -2147483649.0 && value < 2147483648.0)) return std::nullopt;
    return static_cast<int32_t>(value);
  }

  std::string_view text_;
  std::vector<Container> path_;
  std::vector<StreamedPart> parts_;
  bool cut_ = false;
};

// Appends every part's vertices, scaled and moved by its transform, up to the
// vertex limit; gives each part's first vertex index, -1 for a part that
// added none.
std::vector<int64_t> ReadVertices(const Json* parts, std::vector<StreamedPart>& streamed, Mesh3D& mesh) {
  std::vector<int64_t> first;
  if (parts == nullptr) return first;
  first.assign(parts->size(), -1);

  std::size_t total = 0, with_vertices = 0, only = 0;
  for (std::size_t i = 0; i < parts->size(); ++i) {
    if (ArrayOf(&(*parts)[i], "vertices") != nullptr) {
      total += streamed[i].vertices.size();
      ++with_vertices;
      only = i;
    }
  }
  if (with_vertices == 1 && total <= kModel3DMaxVertices) {
    // One part: its list moved into the mesh rather than copied.
    std::vector<Vector3D> vertices = std::move(streamed[only].vertices);
    const Json* transform = MemberOf(&(*parts)[only], "transform");
    const Vector3D s = ReadXyz(MemberOf(transform, "scale"), 1.0);
    const Vector3D p = ReadXyz(MemberOf(transform, "position"), 0.0);
    const double sx = std::fabs(s.x), sy = std::fabs(s.y), sz = std::fabs(s.z);
    for (Vector3D& v : vertices) v = {v.x * sx - p.z, v.y * sy + p.y, v.z * sz + p.x};
    if (!vertices.empty()) first[only] = 0;
    mesh.vertices = std::move(vertices);
    for (StreamedPart& part : streamed) part.vertices = {};
    return first;
  }
  mesh.vertices.reserve(std::min(total, kModel3DMaxVertices));

  for (std::size_t i = 0; i < parts->size(); ++i) {
    const Json& part = (*parts)[i];
    std::vector<Vector3D> vertices = std::move(streamed[i].vertices);
    if (ArrayOf(&part, "vertices") == nullptr) continue;
    const Json* transform = MemberOf(&part, "transform");
    const Vector3D s = ReadXyz(MemberOf(transform, "scale"), 1.0);
    const Vector3D p = ReadXyz(MemberOf(transform, "position"), 0.0);
    const double sx = std::fabs(s.x), sy = std::fabs(s.y), sz = std::fabs(s.z);
    for (const Vector3D& v : vertices) {
      if (mesh.vertices.size() >= kModel3DMaxVertices) return first;
      if (first[i] < 0) first[i] = static_cast<int64_t>(mesh.vertices.size());
      mesh.vertices.push_back({v.x * sx - p.z, v.y * sy + p.y, v.z * sz + p.x});
    }
  }
  return first;
}

// Gathers texture coordinates part after part until there is one per
// vertex; any other count drops them all.
void ReadUvs(const Json* parts, std::vector<StreamedPart>& streamed, Mesh3D& mesh) {
  const std::size_t count = mesh.vertices.size();
  if (parts != nullptr) {
    // The first part's list when it holds enough: moved into the mesh rather than copied.
    for (std::size_t i = 0; i < parts->size(); ++i) {
      if (ArrayOf(&(*parts)[i], "uvs") == nullptr) continue;
      if (streamed[i].uvs.size() >= count) {
        mesh.uvs = std::move(streamed[i].uvs);
        mesh.uvs.resize(count);
        return;
      }
      break;
    }
  }
  mesh.uvs.reserve(count);
  if (parts != nullptr) {
    for (std::size_t i = 0; i < parts->size(); ++i) {
      if (mesh.uvs.size() >= count) break;
      const std::vector<std::pair<double, double>> uvs = std::move(streamed[i].uvs);
      if (ArrayOf(&(*parts)[i], "uvs") == nullptr) continue;
      for (const auto& uv : uvs) {
        if (mesh.uvs.size() >= count) break;
        mesh.uvs.push_back(uv);
      }
    }
  }
  if (mesh.uvs.size() != count) mesh.uvs = {};
}

// The vertex index first + offset, when the offset is an int32 and the sum
// lies in [0, vertex_count); the sum is formed in 64 bits.
std::optional<int32_t> Corner(int64_t first, const FaceCorners& face, std::size_t k, std::size_t vertex_count) {
  if (!face.valid[k]) return std::nullopt;
  const int64_t index = first + face.offset[k];
  if (index < 0 || index >= static_cast<int64_t>(vertex_count)) return std::nullopt;
  return static_cast<int32_t>(index);
}

void ReadFaces(const Json* parts, const std::vector<int64_t>& first, std::vector<StreamedPart>& streamed,
               Mesh3D& mesh) {
  if (parts == nullptr) return;
  const std::size_t vertex_count = mesh.vertices.size();

  std::size_t total = 0;
  for (std::size_t i = 0; i < parts->size(); ++i) {
    if (ArrayOf(&(*parts)[i], "faces") != nullptr && first[i] >= 0) total += streamed[i].faces.size();
  }
  mesh.polygons.reserve(std::min(total, kModel3DMaxPolygons));

  for (std::size_t i = 0; i < parts->size(); ++i) {
    const Json& part = (*parts)[i];
    const std::vector<FaceCorners> faces = std::move(streamed[i].faces);
    const std::vector<int32_t> face_materials = std::move(streamed[i].face_materials);
    const int64_t f = first[i];
    if (ArrayOf(&part, "faces") == nullptr || f < 0) continue;
    const bool has_face_materials = ArrayOf(&part, "face_materials") != nullptr;
    for (std::size_t j = 0; j < faces.size(); ++j) {
      const FaceCorners& face = faces[j];
      const auto k0 = Corner(f, face, 0, vertex_count);
      const auto k1 = Corner(f, face, 1, vertex_count);
      const auto k2 = Corner(f, face, 2, vertex_count);
      if (!k0 || !k1 || !k2) continue;
      const int32_t k3 = face.has_fourth ? Corner(f, face, 3, vertex_count).value_or(-1) : -1;
      mesh.polygons.push_back({*k0, *k1, *k2, k3});
      if (has_face_materials) {
        mesh.polygon_slots.resize(mesh.polygons.size() - 1, -1);
        mesh.polygon_slots.push_back(j < face_materials.size() ? face_materials[j] : -1);
      }
      if (mesh.polygons.size() >= kModel3DMaxPolygons) {
        if (!mesh.polygon_slots.empty()) mesh.polygon_slots.resize(mesh.polygons.size(), -1);
        return;
      }
    }
  }
  if (!mesh.polygon_slots.empty()) mesh.polygon_slots.resize(mesh.polygons.size(), -1);
}

void ReadNodes(const Json& doc, Mesh3D& mesh) {
  const Json* nodes = ArrayOf(&doc, "nodes");
  if (nodes == nullptr) return;
  for (const Json& node : *nodes) {
    const Json* name = Member(node, "name");
    if (name == nullptr || !name->is_string()) continue;
    const std::string& text = name->get_ref<const std::string&>();
    const Json* transform = Member(node, "transform");
    if (!mesh.has_box_origin && text == "BoxOrigin") {
      mesh.box_origin = ReadXyz(MemberOf(transform, "position"), 0.0);
      mesh.box_origin_rotation_y = Number(MemberOf(MemberOf(transform, "rotation"), "y"), 0.0);
      mesh.has_box_origin = true;
    } else if (!mesh.has_projection_direction && (text == "Dir" || text == "Direction_Projection")) {
      mesh.projection_direction_point = ReadXyz(MemberOf(transform, "position"), 0.0);
      mesh.has_projection_direction = true;
    }
    if (mesh.has_box_origin && mesh.has_projection_direction) return;
  }
}

std::unique_ptr<Mesh3D> MeshFromDocument(std::string_view document) {
  // As lenient_json::Parse, the parts' big arrays streamed out of the tree:
  // read quickly where they can be, else through the parse callback.
  PartArrayStream stream;
  std::string rest;
  QuickPartArrays quick(document);
  const bool quick_read = quick.Read(rest, stream.parts) && quick.cut();
  const std::string_view text = quick_read ? std::string_view(rest) : document;
  std::vector<StreamedPart> quick_parts;
  if (quick_read) quick_parts = std::move(stream.parts);
  const Json doc = Json::parse(
      text.begin(), text.end(),
      [&stream](int depth, nlohmann::json::parse_event_t event, Json& parsed) { return stream(depth, event, parsed); },
      /*allow_exceptions=*/false, /*ignore_comments=*/false);
  if (doc.is_discarded()) return nullptr;
  if (quick_read) stream.parts = std::move(quick_parts);

  auto mesh = std::make_unique<Mesh3D>();
  if (const Json* format = Member(doc, "format");
      format != nullptr && format->is_string() && format->get_ref<const std::string&>() == kProceduralFormat) {
    Result<ProceduralPreset> preset = ParseProceduralPreset(document);
    if (!preset) return nullptr;
    mesh->procedural_preset = std::move(preset).value();
    mesh->procedural = true;
    return mesh;
  }

  ReadMaterials(doc, *mesh);
  const Json* parts = ArrayOf(&doc, "meshes");
  if (parts != nullptr) stream.parts.resize(parts->size());
  const std::vector<int64_t> first = ReadVertices(parts, stream.parts, *mesh);
  ReadUvs(parts, stream.parts, *mesh);
  ReadFaces(parts, first, stream.parts, *mesh);
  ReadNodes(doc, *mesh);

  if (mesh->vertices.empty() && !mesh->has_box_origin && !mesh->has_projection_direction) return nullptr;
  return mesh;
}

// The mesh of the model's document, read in place from the statement's
// row; null when the file does not open or the model has no non-empty json or
// procedural document.
std::unique_ptr<Mesh3D> ReadMesh(const ProjectorDatabase& database, const std::string& name) {
  const sqlite::Connection db(database.OpenConnection());
  if (!db) return nullptr;
  const sqlite::Statement statement = sqlite::Prepare(
      db.get(),
      "SELECT ModelFile FROM Model3D WHERE Model3DName=? AND FileFormat IN ('json','procedural') LIMIT 1");
  if (!statement) return nullptr;
  sqlite3_bind_text(statement.get(), 1, name.c_str(), -1, SQLITE_TRANSIENT);
  if (sqlite3_step(statement.get()) != SQLITE_ROW) return nullptr;
  const unsigned char* text = sqlite3_column_text(statement.get(), 0);
  const int bytes = sqlite3_column_bytes(statement.get(), 0);
  if (text == nullptr || bytes <= 0) return nullptr;
  return MeshFromDocument(std::string_view(reinterpret_cast<const char*>(text), static_cast<std::size_t>(bytes)));
}

}  // namespace

std::unique_ptr<Mesh3D> Model3DMeshFromDocument(std::string_view document) noexcept {
  // A document too large for memory fails like any other unreadable model.
  try {
    return MeshFromDocument(document);
  } catch (const std::exception&) {
    return nullptr;
  }
}

std::unique_ptr<Mesh3D> ReadModel3DMesh(const ProjectorDatabase& database,
                                        const std::string& model3d_name) noexcept {
  try {
    return ReadMesh(database, model3d_name);
  } catch (const std::exception&) {
    return nullptr;
  }
}

}  // namespace common_drave
