/*
 * Fills a Mesh3D from one parsed JSON value. A value with a "procedural" member takes the preset
 * path and returns, so polygon members beside it are not read. Any other non-null value is read
 * part by part: vertices, faces, then the two anchors. Results go straight into the caller's mesh:
 * points and faces are appended to what it already holds, and a reader that throws leaves the
 * parts read before it in place.
 */
#include "parity/mesh_json.h"

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "parity/parity_json.h"

namespace common_drave {

using nlohmann::json;

namespace {

// The fallback covers an absent key only; a key present with null or a string still raises the
// library's type error.
double NumberOr(const json& object, const char* key, double fallback) {
  return object.contains(key) ? object.at(key).get<double>() : fallback;
}

void ReadProcedural(const json& record, Mesh3D* mesh) {
  ProceduralPreset& p = mesh->procedural_preset;
  mesh->procedural = true;
  if (record.at("kind").get<std::string>() == "projector") {
    const json& body = record.at("body");
    p.kind = 0;
    p.body_width = body.at("width").get<double>();
    p.body_height = body.at("height").get<double>();
    p.body_depth = body.at("depth").get<double>();
    p.lens_mount_offset_x = NumberOr(body, "offsetX", 0.0);
    p.lens_mount_offset_y = NumberOr(body, "offsetY", 0.0);
    return;
  }
  const json& lens = record.at("lens");
  p.kind = 1;
  p.lens_type = Int32Member(lens, "type");
  p.lens_diameter = lens.at("diameter").get<double>();
  p.lens_l1 = lens.at("l1").get<double>();
  p.lens_l2 = lens.at("l2").get<double>();
  p.lens_l3 = lens.at("l3").get<double>();
  p.lens_rotation_deg = NumberOr(lens, "rotationDeg", 0.0);
}

}  // namespace

bool ReadMeshJson(const json& value, Mesh3D* mesh) {
  if (value.is_null()) return false;
  if (value.contains("procedural")) {
    ReadProcedural(value.at("procedural"), mesh);
    return true;
  }
  if (value.contains("vertices"))
    for (const json& p : value.at("vertices").get<std::vector<json>>()) mesh->vertices.push_back(DravePointFromJson(p));
  if (value.contains("faces")) {
    for (const json& face : value.at("faces").get<std::vector<json>>()) {
      const std::vector<json> indices = face.get<std::vector<json>>();
      if (indices.size() < 3 || indices.size() > 4) throw std::runtime_error("a face holds 3 or 4 indices");
      // The size check above keeps the copy inside these four slots. Slots left over stay -1, so
      // [0, 1, 2] is stored as {0, 1, 2, -1}.
      std::array<int32_t, 4> f{-1, -1, -1, -1};
      for (size_t i = 0; i < indices.size(); ++i) f[i] = Int32FromJson(indices[i], "faces");
      mesh->polygons.push_back(f);
    }
  }
  if (value.contains("box_origin")) {
    const json& anchor = value.at("box_origin");
    mesh->has_box_origin = true;
    mesh->box_origin = DravePointFromJson(anchor.at("position"));
    mesh->box_origin_rotation_y = NumberOr(anchor, "rotation_y", 0.0);
  }
  if (value.contains("direction")) {
    const json& anchor = value.at("direction");
    mesh->has_projection_direction = true;
    // Only the position is taken from this anchor; a "rotation_y" beside it is ignored.
    mesh->projection_direction_point = DravePointFromJson(anchor.at("position"));
  }
  return true;
}

}  // namespace common_drave
