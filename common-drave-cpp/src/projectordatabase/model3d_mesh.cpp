#include "projectordatabase/model3d_mesh.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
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

// The vertex index first + element, when the element is an int32 and the sum
// lies in [0, vertex_count); the sum is formed in 64 bits.
std::optional<int32_t> Corner(int64_t first, const Json* element, std::size_t vertex_count) {
  const std::optional<int32_t> offset = lenient_json::Int32TowardZero(Number(element, 0.0));
  if (!offset) return std::nullopt;
  const int64_t k = first + *offset;
  if (k < 0 || k >= static_cast<int64_t>(vertex_count)) return std::nullopt;
  return static_cast<int32_t>(k);
}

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

// Appends every part's vertices, scaled and moved by its transform, up to the
// vertex limit; gives each part's first vertex index, -1 for a part that
// added none.
std::vector<int64_t> ReadVertices(const Json* parts, Mesh3D& mesh) {
  std::vector<int64_t> first;
  if (parts == nullptr) return first;
  first.assign(parts->size(), -1);

  std::size_t total = 0;
  for (const Json& part : *parts) {
    if (const Json* vertices = ArrayOf(&part, "vertices")) total += vertices->size();
  }
  mesh.vertices.reserve(std::min(total, kModel3DMaxVertices));

  for (std::size_t i = 0; i < parts->size(); ++i) {
    const Json& part = (*parts)[i];
    const Json* vertices = ArrayOf(&part, "vertices");
    if (vertices == nullptr) continue;
    const Json* transform = MemberOf(&part, "transform");
    const Vector3D s = ReadXyz(MemberOf(transform, "scale"), 1.0);
    const Vector3D p = ReadXyz(MemberOf(transform, "position"), 0.0);
    const double sx = std::fabs(s.x), sy = std::fabs(s.y), sz = std::fabs(s.z);
    for (const Json& v : *vertices) {
      if (mesh.vertices.size() >= kModel3DMaxVertices) return first;
      if (first[i] < 0) first[i] = static_cast<int64_t>(mesh.vertices.size());
      mesh.vertices.push_back(
          {Component(v, 0) * sx - p.z, Component(v, 1) * sy + p.y, Component(v, 2) * sz + p.x});
    }
  }
  return first;
}

// Gathers texture coordinates part after part until there is one per
// vertex; any other count drops them all.
void ReadUvs(const Json* parts, Mesh3D& mesh) {
  const std::size_t count = mesh.vertices.size();
  mesh.uvs.reserve(count);
  if (parts != nullptr) {
    for (const Json& part : *parts) {
      if (mesh.uvs.size() >= count) break;
      const Json* uvs = ArrayOf(&part, "uvs");
      if (uvs == nullptr) continue;
      for (const Json& uv : *uvs) {
        if (mesh.uvs.size() >= count) break;
        mesh.uvs.emplace_back(Component(uv, 0), Component(uv, 1));
      }
    }
  }
  if (mesh.uvs.size() != count) mesh.uvs = {};
}

void ReadFaces(const Json* parts, const std::vector<int64_t>& first, Mesh3D& mesh) {
  if (parts == nullptr) return;
  const std::size_t vertex_count = mesh.vertices.size();

  std::size_t total = 0;
  for (std::size_t i = 0; i < parts->size(); ++i) {
    if (const Json* faces = ArrayOf(&(*parts)[i], "faces"); faces != nullptr && first[i] >= 0) {
      total += faces->size();
    }
  }
  mesh.polygons.reserve(std::min(total, kModel3DMaxPolygons));

  for (std::size_t i = 0; i < parts->size(); ++i) {
    const Json& part = (*parts)[i];
    const Json* faces = ArrayOf(&part, "faces");
    const int64_t f = first[i];
    if (faces == nullptr || f < 0) continue;
    const Json* face_materials = ArrayOf(&part, "face_materials");
    for (std::size_t j = 0; j < faces->size(); ++j) {
      const Json& face = (*faces)[j];
      const auto k0 = Corner(f, Element(face, 0), vertex_count);
      const auto k1 = Corner(f, Element(face, 1), vertex_count);
      const auto k2 = Corner(f, Element(face, 2), vertex_count);
      if (!k0 || !k1 || !k2) continue;
      int32_t k3 = -1;
      if (const Json* fourth = Element(face, 3); fourth != nullptr && !fourth->is_null()) {
        k3 = Corner(f, fourth, vertex_count).value_or(-1);
      }
      mesh.polygons.push_back({*k0, *k1, *k2, k3});
      if (face_materials != nullptr) {
        mesh.polygon_slots.resize(mesh.polygons.size() - 1, -1);
        mesh.polygon_slots.push_back(lenient_json::Int32(Element(*face_materials, j), -1));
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
  const Json doc = lenient_json::Parse(document);
  if (doc.is_discarded()) return nullptr;

  auto mesh = std::make_unique<Mesh3D>();
  if (const Json* format = Member(doc, "format");
      format != nullptr && format->is_string() && format->get_ref<const std::string&>() == kProceduralFormat) {
    if (!ParseProceduralPreset(document, mesh->procedural_preset, nullptr)) return nullptr;
    mesh->procedural = true;
    return mesh;
  }

  ReadMaterials(doc, *mesh);
  const Json* parts = ArrayOf(&doc, "meshes");
  const std::vector<int64_t> first = ReadVertices(parts, *mesh);
  ReadUvs(parts, *mesh);
  ReadFaces(parts, first, *mesh);
  ReadNodes(doc, *mesh);

  if (mesh->vertices.empty() && !mesh->has_box_origin && !mesh->has_projection_direction) return nullptr;
  return mesh;
}

// The model's document, or nothing when the file does not open or the model
// has no non-empty json or procedural document.
std::optional<std::string> ReadDocument(const ProjectorDatabase& database, const std::string& name) {
  const sqlite::Connection db(database.OpenConnection());
  if (!db) return std::nullopt;
  const sqlite::Statement statement = sqlite::Prepare(
      db.get(),
      "SELECT ModelFile FROM Model3D WHERE Model3DName=? AND FileFormat IN ('json','procedural') LIMIT 1");
  if (!statement) return std::nullopt;
  sqlite3_bind_text(statement.get(), 1, name.c_str(), -1, SQLITE_TRANSIENT);
  if (sqlite3_step(statement.get()) != SQLITE_ROW) return std::nullopt;
  const unsigned char* text = sqlite3_column_text(statement.get(), 0);
  const int bytes = sqlite3_column_bytes(statement.get(), 0);
  if (text == nullptr || bytes <= 0) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(bytes));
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
    const std::optional<std::string> document = ReadDocument(database, model3d_name);
    if (!document) return nullptr;
    return MeshFromDocument(*document);
  } catch (const std::exception&) {
    return nullptr;
  }
}

}  // namespace common_drave
