/*
 * Builds a Mesh3D from a model document held as one parsed tree, and compares two such meshes. A
 * procedural document ends early with its preset. A mesh document goes through materials,
 * vertices, uvs, faces and nodes in turn, all writing into the same mesh; the vertex step returns
 * each part's first vertex index, which the face step needs. Missing or mistyped members fall back
 * to defaults, while text that does not parse gives null. SameMesh compares two results, numbers
 * by their bytes.
 */
#pragma once

// The 3D model document reader as first written (the whole document parsed
// into one tree), kept as the oracle of the streaming reader, and a field by
// field comparison of two meshes.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/procedural_preset_format.h"
#include "projectordatabase/lenient_json.h"
#include "projectordatabase/model3d_mesh.h"

namespace common_drave::test_model3d {

using lenient_json::Element;
using lenient_json::Json;
using lenient_json::Member;
using lenient_json::Number;

inline constexpr std::string_view kProceduralFormat = "talvo.procedural3d";

// Passes null through, so lookups chain without checks: a node with no "transform" gives null for
// "position" and then for each coordinate.
inline const Json* MemberOf(const Json* object, const char* key) {
  return object == nullptr ? nullptr : Member(*object, key);
}

// The member when it is an array, else null.
inline const Json* ArrayOf(const Json* object, const char* key) {
  const Json* value = MemberOf(object, key);
  return value != nullptr && value->is_array() ? value : nullptr;
}

inline Vector3D ReadXyz(const Json* object, double fallback) {
  return {Number(MemberOf(object, "x"), fallback), Number(MemberOf(object, "y"), fallback),
          Number(MemberOf(object, "z"), fallback)};
}

// Component k of an [a, b, c] element; a missing one, or an element that is
// no array, reads as 0.
inline double Component(const Json& element, std::size_t k) { return Number(Element(element, k), 0.0); }

// The vertex index first + element, when the element is an int32 and the sum
// lies in [0, vertex_count); the sum is formed in 64 bits.
inline std::optional<int32_t> Corner(int64_t first, const Json* element, std::size_t vertex_count) {
  // A missing element reads as 0, the part's first vertex, so the face [1, 2] becomes (1, 2, 0). A
  // number that does not fit an int32 gives no corner.
  const std::optional<int32_t> offset = lenient_json::Int32TowardZero(Number(element, 0.0));
  if (!offset) return std::nullopt;
  // The range is that of the whole mesh, not of the part: with first = 4, an offset of -1 names
  // vertex 3 of the part before. An offset of 2147483647 sums to 2147483651, which an int32 could
  // not hold.
  const int64_t k = first + *offset;
  if (k < 0 || k >= static_cast<int64_t>(vertex_count)) return std::nullopt;
  return static_cast<int32_t>(k);
}

// Fills slot names by the material's own index, not by its place in the list. Gaps hold empty
// names, and a repeated index keeps the last name.
inline void ReadMaterials(const Json& doc, Mesh3D& mesh) {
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
inline std::vector<int64_t> ReadVertices(const Json* parts, Mesh3D& mesh) {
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
    // The sign of a scale is dropped, so a negative scale does not mirror the part. The position
    // moves across axes: with scale (2, -2, 1) and position (1, 2, 3), vertex (1, 1, 1) becomes (2
    // - 3, 2 + 2, 1 + 1) = (-1, 4, 2).
    const double sx = std::fabs(s.x), sy = std::fabs(s.y), sz = std::fabs(s.z);
    for (const Json& v : *vertices) {
      // Returning here leaves -1 for the parts not reached, and ReadFaces then skips their faces.
      if (mesh.vertices.size() >= kModel3DMaxVertices) return first;
      // Set with the first vertex added, not before the loop, so an empty "vertices" array keeps
      // -1.
      if (first[i] < 0) first[i] = static_cast<int64_t>(mesh.vertices.size());
      mesh.vertices.push_back(
          {Component(v, 0) * sx - p.z, Component(v, 1) * sy + p.y, Component(v, 2) * sz + p.x});
    }
  }
  return first;
}

// Gathers texture coordinates part after part until there is one per
// vertex; any other count drops them all.
inline void ReadUvs(const Json* parts, Mesh3D& mesh) {
  const std::size_t count = mesh.vertices.size();
  mesh.uvs.reserve(count);
  if (parts != nullptr) {
    for (const Json& part : *parts) {
      // Coordinates are matched to vertices by running position, not by part: when a part has no
      // uvs, the next part's coordinates move up to its vertices.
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

// Needs the vertices of all parts in place, because a corner is checked against the final vertex
// count and may name a vertex of a later part.
inline void ReadFaces(const Json* parts, const std::vector<int64_t>& first, Mesh3D& mesh) {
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
      // Null is tested before Corner is called, which would read it as 0 and turn the triangle
      // into a quad.
      if (const Json* fourth = Element(face, 3); fourth != nullptr && !fourth->is_null()) {
        k3 = Corner(f, fourth, vertex_count).value_or(-1);
      }
      mesh.polygons.push_back({*k0, *k1, *k2, k3});
      if (face_materials != nullptr) {
        // Earlier polygons without a slot get -1 first, so the new slot lands at its polygon's
        // index. The material is looked up by face index j, not by polygon: if face 1 is skipped,
        // face 2 still takes material 2.
        mesh.polygon_slots.resize(mesh.polygons.size() - 1, -1);
        mesh.polygon_slots.push_back(lenient_json::Int32(Element(*face_materials, j), -1));
      }
      if (mesh.polygons.size() >= kModel3DMaxPolygons) {
        // Pads here too, since this return skips the padding after the loop.
        if (!mesh.polygon_slots.empty()) mesh.polygon_slots.resize(mesh.polygons.size(), -1);
        return;
      }
    }
  }
  if (!mesh.polygon_slots.empty()) mesh.polygon_slots.resize(mesh.polygons.size(), -1);
}

inline void ReadNodes(const Json& doc, Mesh3D& mesh) {
  const Json* nodes = ArrayOf(&doc, "nodes");
  if (nodes == nullptr) return;
  for (const Json& node : *nodes) {
    const Json* name = Member(node, "name");
    if (name == nullptr || !name->is_string()) continue;
    const std::string& text = name->get_ref<const std::string&>();
    const Json* transform = Member(node, "transform");
    // The flag is set even when the node has no transform, so the first BoxOrigin wins with zeros
    // and later ones are ignored.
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

inline std::unique_ptr<Mesh3D> MeshFromDocumentReference(std::string_view document) {
  const Json doc = lenient_json::Parse(document);
  if (doc.is_discarded()) return nullptr;

  auto mesh = std::make_unique<Mesh3D>();
  if (const Json* format = Member(doc, "format");
      format != nullptr && format->is_string() && format->get_ref<const std::string&>() == kProceduralFormat) {
    // The preset is parsed from the text again, not from the tree, and a refusal gives null
    // without trying the "meshes" member.
    Result<ProceduralPreset> preset = ParseProceduralPreset(document);
    if (!preset) return nullptr;
    mesh->procedural_preset = std::move(preset).value();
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


inline std::unique_ptr<Mesh3D> Model3DMeshFromDocumentReference(std::string_view document) noexcept {
  try {
    // Exceptions such as std::bad_alloc become null; letting one out of a noexcept function would
    // end the program.
    return MeshFromDocumentReference(document);
  } catch (const std::exception&) {
    return nullptr;
  }
}

template <typename T>
bool SameBits(const std::vector<T>& a, const std::vector<T>& b) {
  // Bytes are compared, so 0.0 and -0.0 differ and identical NaN patterns match, unlike with ==.
  // The empty test keeps memcmp from being given a null pointer.
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

inline bool SameBits(const Vector3D& a, const Vector3D& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Equal meshes, numbers bit for bit; both null counts as equal.
inline bool SameMesh(const Mesh3D* a, const Mesh3D* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return SameBits(a->vertices, b->vertices) && SameBits(a->uvs, b->uvs) && SameBits(a->polygons, b->polygons) &&
         SameBits(a->polygon_slots, b->polygon_slots) && a->slot_names == b->slot_names &&
         a->has_box_origin == b->has_box_origin && SameBits(a->box_origin, b->box_origin) &&
         std::memcmp(&a->box_origin_rotation_y, &b->box_origin_rotation_y, sizeof(double)) == 0 &&
         a->has_projection_direction == b->has_projection_direction &&
         SameBits(a->projection_direction_point, b->projection_direction_point) && a->procedural == b->procedural && a->procedural_preset == b->procedural_preset;
}

}  // namespace common_drave::test_model3d
