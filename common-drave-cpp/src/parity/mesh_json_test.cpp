/*
 * Runs ReadMeshJson on small hand-written JSON texts. The first test reads one example of each
 * accepted form and compares the mesh fields; the second expects an exception for each malformed
 * text.
 */
#include "parity/mesh_json.h"

#include <array>

#include <gtest/gtest.h>

namespace common_drave {
namespace {

using nlohmann::json;

TEST(MeshJson, ReadsPolygonMeshesProceduralRecordsAndNull) {
  Mesh3D none;
  EXPECT_FALSE(ReadMeshJson(nullptr, &none));

  // Holds a triangle and a quad, so both face sizes are covered. "box_origin" omits its rotation
  // to exercise the default of 0, and "direction" carries a rotation that the reader passes over.
  Mesh3D mesh;
  ASSERT_TRUE(ReadMeshJson(json::parse(R"({"vertices": [[0, 0, 0], [1, 0, 0], [1, 1, 0], [0, 1, 0]],
      "faces": [[0, 1, 2], [0, 1, 2, 3]], "box_origin": {"position": [0, 0, 0.5]},
      "direction": {"position": [0, 0, 1], "rotation_y": 2}})"), &mesh));
  EXPECT_EQ(mesh.vertices.size(), 4u);
  ASSERT_EQ(mesh.polygons.size(), 2u);
  EXPECT_EQ(mesh.polygons[0], (std::array<int32_t, 4>{0, 1, 2, -1}));
  EXPECT_EQ(mesh.polygons[1], (std::array<int32_t, 4>{0, 1, 2, 3}));
  EXPECT_TRUE(mesh.has_box_origin);
  EXPECT_EQ(mesh.box_origin_rotation_y, 0.0);
  EXPECT_TRUE(mesh.has_projection_direction);
  EXPECT_EQ(mesh.projection_direction_point.z, 1.0);

  // Members are optional one by one: vertices alone still make a mesh, with no polygons.
  Mesh3D without_faces;
  ASSERT_TRUE(ReadMeshJson(json::parse(R"({"vertices": [[1, 2, 3]]})"), &without_faces));
  EXPECT_EQ(without_faces.vertices.size(), 1u);
  EXPECT_TRUE(without_faces.polygons.empty());

  Mesh3D body;
  ASSERT_TRUE(ReadMeshJson(
      json::parse(R"({"procedural": {"kind": "projector", "body": {"width": 0.5, "height": 0.3, "depth": 0.6}}})"),
      &body));
  EXPECT_TRUE(body.procedural);
  EXPECT_EQ(body.procedural_preset.kind, 0);
  EXPECT_EQ(body.procedural_preset.body_width, 0.5);
  EXPECT_EQ(body.procedural_preset.lens_mount_offset_x, 0.0);

  Mesh3D lens;
  ASSERT_TRUE(ReadMeshJson(json::parse(R"({"procedural": {"kind": "lens",
      "lens": {"type": 1, "diameter": 0.1, "l1": 0.05, "l2": 0.2, "l3": 0.1, "rotationDeg": 90}}})"), &lens));
  EXPECT_EQ(lens.procedural_preset.kind, 1);
  EXPECT_EQ(lens.procedural_preset.lens_type, 1);
  EXPECT_EQ(lens.procedural_preset.lens_rotation_deg, 90.0);
}

TEST(MeshJson, RefusesMalformedMeshes) {
  // Parsing happens inside the expectation below, so each text has to be valid JSON; a typo would
  // throw from the parser and the case would pass without reaching the reader.
  const char* bad[] = {
      R"({"faces": [[0, 1]]})",                    // too few indices
      R"({"faces": [[0, 1, 2, 3, 4]]})",           // too many
      R"({"faces": [[0, "1", 2]]})",               // an index that is not a number
      R"({"vertices": [[0, 0]]})",                 // a short point
      R"({"procedural": {"kind": 3}})",            // a kind that is not a string
      R"({"procedural": {"kind": "projector"}})",  // no body
      R"({"box_origin": {}})",                     // an anchor without its position
  };
  for (const char* text : bad) {
    // A new mesh for each text, since a refused read may already have stored something.
    Mesh3D mesh;
    EXPECT_ANY_THROW(ReadMeshJson(json::parse(text), &mesh)) << text;
  }
}

}  // namespace
}  // namespace common_drave
