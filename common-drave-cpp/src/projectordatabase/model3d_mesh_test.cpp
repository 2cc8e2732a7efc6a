/*
 * Feeds model documents to Model3DMeshFromDocument and ReadModel3DMesh and checks the meshes that
 * come back. The first tests pin exact values for transforms, corners, slots, uvs, anchors,
 * presets and limits. Later ones run the same text through the reference reader and require
 * identical bits, over fixed documents, number spellings, seed files and random documents. The
 * last group builds a small database file for each test and reads models from it by name. Part and
 * Meshes assemble the JSON, and many documents carry a node named Dir so that the result is a mesh
 * even without vertices.
 */
#include "projectordatabase/model3d_mesh.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "projectordatabase/database_test_support.h"
#include "projectordatabase/model3d_mesh_reference_testing.h"
#include "projectordatabase/model3d_test_files.h"
#include "projectordatabase/projector_database.h"

namespace common_drave {
namespace {

using Polygon = std::array<int32_t, 4>;

// A part with n vertices (i, 0, 0) for i = 0..n-1 and the given extra members.
std::string Part(int n, const std::string& members = "") {
  // The members are pasted in as raw JSON. With n = 0 the array is present but empty, so the part
  // has no first vertex and its faces are skipped.
  std::string vertices;
  for (int i = 0; i < n; ++i) vertices += (i ? "," : "") + std::string("[") + std::to_string(i) + ",0,0]";
  return "{\"vertices\": [" + vertices + "]" + (members.empty() ? "" : ", " + members) + "}";
}

// Members given here belong to the document root, such as "nodes" or "materials", while those
// given to Part belong to one part.
std::string Meshes(const std::vector<std::string>& parts, const std::string& members = "") {
  std::string list;
  for (std::size_t i = 0; i < parts.size(); ++i) list += (i ? "," : "") + parts[i];
  return "{\"meshes\": [" + list + "]" + (members.empty() ? "" : ", " + members) + "}";
}

std::unique_ptr<Mesh3D> Build(const std::string& document) { return Model3DMeshFromDocument(document); }

TEST(Model3DMeshTest, PartTransformScalesEachAxisAndMovesAcrossAxes) {
  struct Case {
    const char* transform;
    Vector3D expected;
  };
  // In the first case x is 1 * 2 - 3 = -1, y is 1 * |-2| + 2 = 4 and z is 1 * 1 + 1 = 2. The fifth
  // gives x = 0.5 + 1 = 1.5. A position written as an array has no x, y or z members and reads as
  // zeros.
  const Case cases[] = {
      {R"("transform": {"position": {"x": 1, "y": 2, "z": 3}, "scale": {"x": 2, "y": -2, "z": 1}})", {-1, 4, 2}},
      {R"("transform": {})", {1, 1, 1}},
      {"", {1, 1, 1}},
      {R"("transform": {"scale": {"x": "3", "y": null, "z": true}})", {3, 1, 1}},
      {R"("transform": {"scale": {"x": -0.5}, "position": {"z": -1}})", {1.5, 1, 1}},
      {R"("transform": {"position": [1, 2, 3]})", {1, 1, 1}},
  };
  for (const Case& c : cases) {
    const std::string members = c.transform;
    const auto mesh = Build(R"({"meshes": [{"vertices": [[1, 1, 1]])" +
                            (members.empty() ? "" : ", " + members) + "}]}");
    ASSERT_NE(mesh, nullptr) << c.transform;
    ASSERT_EQ(mesh->vertices.size(), 1u);
    EXPECT_EQ(mesh->vertices[0], c.expected) << c.transform;
  }
}

TEST(Model3DMeshTest, VertexComponentsReadLeniently) {
  // Each element gives one vertex whatever its type, because dropping one would shift the indices
  // that faces use. Here "2.5m" reads as 2.5, true as 1, and a fourth component is ignored.
  const auto mesh = Build(R"({"meshes": [{"vertices": [[1, 2], "x", [true, "2.5m", null], [], 7, [1, 2, 3, 4]]}]})");
  ASSERT_NE(mesh, nullptr);
  const std::vector<Vector3D> expected = {{1, 2, 0}, {0, 0, 0}, {1, 2.5, 0}, {0, 0, 0}, {0, 0, 0}, {1, 2, 3}};
  ASSERT_EQ(mesh->vertices.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(mesh->vertices[i], expected[i]) << i;
}

TEST(Model3DMeshTest, FacesIndexFromTheirPartAndSkipOutOfRangeCorners) {
  struct Case {
    const char* name;
    std::string document;
    std::vector<Polygon> polygons;
  };
  // Corners count from the part's first vertex but are limited by the whole mesh, so 7 in a first
  // part of 4 is valid once a second part of 4 follows. Values outside int32 must not wrap:
  // 4294967296 would become 0 and turn a bad face into a plausible one. A bad corner among the
  // first three drops the face, while a bad fourth leaves a triangle.
  const Case cases[] = {
      {"parts offset their faces",
       Meshes({Part(3, R"("faces": [[0, 1, 2]])"), Part(3, R"("faces": [[0, 1, 2]])")}),
       {{0, 1, 2, -1}, {3, 4, 5, -1}}},
      {"null fourth corner", Meshes({Part(4, R"("faces": [[0, 1, 2, null]])")}), {{0, 1, 2, -1}}},
      {"fourth corner out of range", Meshes({Part(4, R"("faces": [[0, 1, 2, 9]])")}), {{0, 1, 2, -1}}},
      {"quad", Meshes({Part(4, R"("faces": [[0, 1, 2, 3, 0]])")}), {{0, 1, 2, 3}}},
      {"corner out of range", Meshes({Part(4, R"("faces": [[0, 1, 7], [-1, 0, 1]])")}), {}},
      {"corner reaches into the next part",
       Meshes({Part(4, R"("faces": [[0, 1, 7]])"), Part(4)}), {{0, 1, 7, -1}}},
      {"missing corners read as 0", Meshes({Part(4, R"("faces": [[1, 2], "x"])")}), {{1, 2, 0, -1}, {0, 0, 0, -1}}},
      {"lenient corner values", Meshes({Part(4, R"("faces": [["1", 2.9, true, "3"]])")}), {{1, 2, 1, 3}}},
      {"corner beyond int32 does not wrap", Meshes({Part(4, R"("faces": [[4294967296, 1, 2], [1, 2, 3, 4294967296]])")}),
       {{1, 2, 3, -1}}},
      {"part offset plus corner beyond int32",
       Meshes({Part(4), Part(4, R"("faces": [[2147483647, 0, 1], [-2147483648, 0, 1], [0, 1, 2, 2147483647]])")}),
       {{4, 5, 6, -1}}},
      {"huge and non-finite corners", Meshes({Part(4, R"("faces": [[1e300, 0, 1], ["inf", 0, 1], ["nan", 0, 1], [0, 1, 2, "1e999"]])")}),
       {{0, 1, 2, -1}}},
      {"part without vertices has no faces",
       Meshes({R"({"faces": [[0, 1, 2]]})", Part(3)}), {}},
      {"faces not an array", Meshes({Part(3, R"("faces": {"0": [0, 1, 2]})")}), {}},
  };
  for (const Case& c : cases) {
    const auto mesh = Build(c.document);
    ASSERT_NE(mesh, nullptr) << c.name;
    EXPECT_EQ(mesh->polygons, c.polygons) << c.name;
    EXPECT_TRUE(mesh->polygon_slots.empty()) << c.name;
  }
}

TEST(Model3DMeshTest, FaceMaterialsGiveOneSlotPerPolygon) {
  struct Case {
    const char* name;
    std::string document;
    std::vector<int32_t> slots;
  };
  // Materials are looked up by face position: the first case skips face 1 for its corner 9, so
  // face 2 asks for material 2, which is missing, and gets -1. Once one part gives slots, polygons
  // of parts without them get -1, whether they come before or after. Among the lenient values,
  // 4294967298 must give -1 and not wrap to 2, while -5 is kept and 7.9 becomes 7.
  const Case cases[] = {
      {"a skipped face leaves its slot behind",
       Meshes({Part(4, R"("faces": [[0, 1, 2], [0, 1, 9], [1, 2, 3]], "face_materials": [2])")}), {2, -1}},
      {"a later part without face materials",
       Meshes({Part(3, R"("faces": [[0, 1, 2]], "face_materials": [5])"), Part(3, R"("faces": [[0, 1, 2], [2, 1, 0]])")}),
       {5, -1, -1}},
      {"an earlier part without face materials",
       Meshes({Part(3, R"("faces": [[0, 1, 2]])"), Part(3, R"("faces": [[0, 1, 2]], "face_materials": [4])")}),
       {-1, 4}},
      {"no part has face materials", Meshes({Part(3, R"("faces": [[0, 1, 2]])")}), {}},
      {"lenient and out-of-range slots",
       Meshes({Part(3, R"("faces": [[0,1,2],[0,1,2],[0,1,2],[0,1,2],[0,1,2],[0,1,2]], "face_materials": [null, "3", 1e10, 4294967298, -5, 7.9])")}),
       {-1, 3, -1, -1, -5, 7}},
      {"face materials not an array",
       Meshes({Part(3, R"("faces": [[0, 1, 2]], "face_materials": 3)")}), {}},
  };
  for (const Case& c : cases) {
    const auto mesh = Build(c.document);
    ASSERT_NE(mesh, nullptr) << c.name;
    EXPECT_EQ(mesh->polygon_slots, c.slots) << c.name;
  }
}

TEST(Model3DMeshTest, MaterialsNameSlotsByIndex) {
  struct Case {
    const char* materials;
    std::vector<std::string> names;
  };
  // The list position plays no part: index 3 alone makes four names, three of them empty. The last
  // name for an index wins, 0.9 is cut to 0 and a text index "2" counts. 4294967299 would wrap to
  // 3 if cast, so it must be ignored.
  const Case cases[] = {
      {R"([{"index": 3, "name": "LensOn"}])", {"", "", "", "LensOn"}},
      {R"([{"index": 4096, "name": "x"}, {"index": -1, "name": "y"}, {"name": "z"}])", {}},
      {R"([{"index": 4294967299, "name": "wrapped"}, {"index": 1e300, "name": "huge"}])", {}},
      {R"([{"index": 1, "name": "a"}, {"index": 1, "name": "b"}, {"index": 0.9, "name": "c"}])", {"c", "b"}},
      {R"([{"index": "2", "name": "text index"}, {"index": 0, "name": 5}, 7, null])", {"", "", "text index"}},
      {R"({"index": 0, "name": "not an array"})", {}},
  };
  for (const Case& c : cases) {
    const auto mesh = Build(Meshes({Part(1)}, std::string("\"materials\": ") + c.materials));
    ASSERT_NE(mesh, nullptr) << c.materials;
    EXPECT_EQ(mesh->slot_names, c.names) << c.materials;
  }
  // The limit itself is still a valid index, so 4095 gives 4096 names, while 4096 above is
  // refused.
  const auto widest = Build(Meshes({Part(1)}, R"("materials": [{"index": 4095, "name": "last"}])"));
  ASSERT_EQ(widest->slot_names.size(), 4096u);
  EXPECT_EQ(widest->slot_names.back(), "last");
}

TEST(Model3DMeshTest, TextureCoordinatesAreKeptOnlyOnePerVertex) {
  const std::string uv4 = R"("uvs": [[0, 0], [1, 0], [1, 1], [0, 1]])";
  const std::string uv8 = R"("uvs": [[0, 0], [1, 0], [1, 1], [0, 1], [2, 0], [2, 1], [3, 0], [3, 1]])";
  struct Case {
    const char* name;
    std::string document;
    std::size_t count;
  };
  // The count runs over the whole mesh. Four coordinates for eight vertices are dropped, yet a
  // first part without any is made good by eight in the second, whose first four then go to the
  // first part's vertices.
  const Case cases[] = {
      {"first part only", Meshes({Part(4, uv4), Part(4)}), 0},
      {"every part", Meshes({Part(4, uv4), Part(4, uv4)}), 8},
      {"extra coordinates are cut", Meshes({Part(2, uv4)}), 2},
      {"a later part fills in", Meshes({Part(4), Part(4, uv8)}), 8},
      {"too few", Meshes({Part(5, uv4)}), 0},
      {"not an array", Meshes({Part(1, R"("uvs": {"0": [0, 0]})")}), 0},
  };
  for (const Case& c : cases) {
    const auto mesh = Build(c.document);
    ASSERT_NE(mesh, nullptr) << c.name;
    EXPECT_EQ(mesh->uvs.size(), c.count) << c.name;
  }
  // An element that is no array still takes its place as (0, 0); otherwise the count would fall to
  // 2 and all coordinates would be dropped.
  const auto mesh = Build(Meshes({Part(3, R"("uvs": [[0.25, "0.5"], "x", [1]])")}));
  const std::vector<std::pair<double, double>> expected = {{0.25, 0.5}, {0, 0}, {1, 0}};
  EXPECT_EQ(mesh->uvs, expected);
}

TEST(Model3DMeshTest, NodesSetTheAnchorsOnce) {
  {
    // No vertices are needed, as the anchor alone makes the mesh. Of the rotation only y is kept,
    // so the 9 in x has no effect.
    const auto mesh = Build(R"({"nodes": [{"name": "BoxOrigin",
        "transform": {"position": {"x": 1, "y": 2, "z": 3}, "rotation": {"x": 9, "y": 90}}}]})");
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(mesh->vertices.empty());
    EXPECT_TRUE(mesh->has_box_origin);
    EXPECT_EQ(mesh->box_origin, (Vector3D{1, 2, 3}));  // no axis change
    EXPECT_EQ(mesh->box_origin_rotation_y, 90.0);
    EXPECT_FALSE(mesh->has_projection_direction);
  }
  {
    // Names match by exact case, so "dir" is passed over. Dir and Direction_Projection share one
    // anchor, and the first of either wins. A BoxOrigin without a transform also counts as the
    // first, at zero, and shuts out the one at x = 4.
    const auto mesh = Build(R"({"nodes": [{"name": 5}, {"name": "dir"},
        {"name": "Dir", "transform": {"position": {"x": 1}}},
        {"name": "Direction_Projection", "transform": {"position": {"x": 2}}},
        {"name": "BoxOrigin"}, {"name": "BoxOrigin", "transform": {"position": {"x": 4}}}]})");
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(mesh->has_projection_direction);
    EXPECT_EQ(mesh->projection_direction_point, (Vector3D{1, 0, 0}));
    EXPECT_TRUE(mesh->has_box_origin);
    EXPECT_EQ(mesh->box_origin, (Vector3D{0, 0, 0}));
    EXPECT_EQ(mesh->box_origin_rotation_y, 0.0);
  }
  {
    // The same two names in the other order show that neither outranks the other.
    const auto mesh = Build(R"({"nodes": [{"name": "Direction_Projection", "transform": {"position": {"z": -1}}},
        {"name": "Dir", "transform": {"position": {"z": 5}}}]})");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->projection_direction_point, (Vector3D{0, 0, -1}));
  }
}

TEST(Model3DMeshTest, ProceduralPresetDocuments) {
  const std::string body = R"({"format": "talvo.procedural3d", "version": 1, "units": "m",
      "kind": "projector", "body": {"width": 0.5, "height": 0.3, "depth": 0.7}})";
  const auto mesh = Build(body);
  ASSERT_NE(mesh, nullptr);
  EXPECT_TRUE(mesh->procedural);
  EXPECT_TRUE(mesh->vertices.empty());
  EXPECT_EQ(mesh->procedural_preset.body_width, 0.5);
  EXPECT_EQ(mesh->procedural_preset.body_depth, 0.7);

  // A refused preset gives nothing, even with mesh members.
  EXPECT_EQ(Build(R"({"format": "talvo.procedural3d", "kind": "teapot", "meshes": [{"vertices": [[0, 0, 0]]}]})"),
            nullptr);
  // Any other format is a mesh document.
  for (const char* format : {"\"talvo.procedural3d \"", "\"mesh\"", "5", "null"}) {
    // The trailing space in one of these is enough to make it another format, as the whole text
    // must match.
    const auto other = Build(std::string("{\"format\": ") + format + R"(, "meshes": [{"vertices": [[0, 0, 0]]}]})");
    ASSERT_NE(other, nullptr) << format;
    EXPECT_FALSE(other->procedural) << format;
    EXPECT_EQ(other->vertices.size(), 1u) << format;
  }
}

// The documents fail for different reasons: text that does not parse, including one with a
// comment, a root or "meshes" of the wrong type, or nothing that counts as geometry. The bare
// 1e999 overflows a double and fails the whole parse, whereas the quoted "1e999" in the face test
// costs only its corner.
TEST(Model3DMeshTest, DocumentsWithoutGeometryGiveNothing) {
  for (const char* document :
       {"", "{", "{} x", "// c\n{\"meshes\": [{\"vertices\": [[0,0,0]]}]}", "[[0, 0, 0]]", "null", "42", "{}",
        R"({"meshes": [{"faces": [[0, 1, 2]]}], "materials": [{"index": 0, "name": "a"}]})",
        R"({"meshes": {"vertices": [[0, 0, 0]]}})", R"({"meshes": [{"vertices": [[1e999, 0, 0]]}]})",
        R"({"nodes": [{"name": "Origin"}]})"}) {
    EXPECT_EQ(Build(document), nullptr) << document;
  }
}

TEST(Model3DMeshTest, DeepNestingNeverCrashes) {
  // Code that recurses once per level, in parsing or in freeing a tree, could run out of stack at
  // this depth.
  const std::size_t depth = 100000;
  const std::string nested = std::string(depth, '[') + std::string(depth, ']');
  EXPECT_EQ(Build(std::string(depth, '[')), nullptr);
  // This text is well formed; it gives null because a root array has no "meshes" or "nodes"
  // members.
  EXPECT_EQ(Build(nested), nullptr);
  // The nested array stands as the first vertex, read as (0, 0, 0), before [1, 2, 3], which makes
  // two. As "nodes" it holds no node with a name.
  const auto mesh = Build(R"({"meshes": [{"vertices": [)" + nested + R"(, [1, 2, 3]], "faces": [)" + nested +
                          R"(]}], "nodes": )" + nested + "}");
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->vertices.size(), 2u);
  EXPECT_EQ(mesh->polygons.size(), 1u);  // the nested face reads as (0, 0, 0)
}

// The limit tests use scalar elements, which read as (0, 0, 0), to keep the
// parsed document small.
TEST(Model3DMeshTest, VertexLimitStopsEveryLaterPart) {
  std::string document = R"({"meshes": [{"vertices": [)";
  document.reserve(2 * kModel3DMaxVertices + 200);
  // The <= writes one vertex more than the limit. The second part's vertex comes after the cut, so
  // that part has no first index and its face is dropped as well, leaving one polygon.
  for (std::size_t i = 0; i <= kModel3DMaxVertices; ++i) document += i ? ",0" : "0";
  document += R"(], "faces": [[0, 1, 2]]}, {"vertices": [[1, 1, 1]], "faces": [[0, 0, 0]]}]})";
  const auto mesh = Build(document);
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->vertices.size(), kModel3DMaxVertices);
  EXPECT_EQ(mesh->polygons, (std::vector<Polygon>{{0, 1, 2, -1}}));
}

TEST(Model3DMeshTest, PolygonLimitStopsFaces) {
  std::string document = R"({"meshes": [{"vertices": [[0,0,0]], "faces": [)";
  document.reserve(2 * kModel3DMaxPolygons + 200);
  // Each 0 reads as the face (0, 0, 0), valid since the part has one vertex. Vertices of both
  // parts are read before any face, so two remain although the polygon limit is reached within the
  // first part.
  for (std::size_t i = 0; i <= kModel3DMaxPolygons; ++i) document += i ? ",0" : "0";
  document += R"(], "face_materials": [1]}, {"vertices": [[1, 1, 1]], "faces": [[0, 0, 0]]}]})";
  const auto mesh = Build(document);
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->vertices.size(), 2u);
  EXPECT_EQ(mesh->polygons.size(), kModel3DMaxPolygons);
  // The single material goes to polygon 0; lookups past its end give -1 up to the limit.
  ASSERT_EQ(mesh->polygon_slots.size(), kModel3DMaxPolygons);
  EXPECT_EQ(mesh->polygon_slots[0], 1);
  EXPECT_EQ(mesh->polygon_slots.back(), -1);
}

// Whatever the document, the mesh keeps the record's invariants: every
// corner below the vertex count, uvs one per vertex or none, slots one per
// polygon or none.
TEST(Model3DMeshTest, RandomDocumentsKeepTheMeshInvariants) {
  // A fixed seed with plain % gives the same documents on each run and platform, because the
  // standard fixes the output of mt19937 but not that of its distributions.
  std::mt19937 random(7);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const char* const odd_numbers[] = {"-1", "4294967296", "2147483647", "-2147483648", "1e300", "null",
                                     "\"2\"", "true", "[]", "{}", "0.5", "-0.5"};
  auto index = [&]() -> std::string {
    // The 12 is the length of odd_numbers and must follow it. Ordinary indices run from -2 to 9,
    // on both sides of the valid range for a part of up to 5 vertices.
    if (pick(5) == 0) return odd_numbers[pick(12)];
    return std::to_string(pick(12) - 2);
  };
  for (int round = 0; round < 2000; ++round) {
    std::vector<std::string> parts;
    const int part_count = pick(4);
    for (int p = 0; p < part_count; ++p) {
      std::string faces, slots, uvs;
      const int face_count = pick(6);
      for (int f = 0; f < face_count; ++f) {
        const int corners = 2 + pick(4);
        std::string face;
        for (int k = 0; k < corners; ++k) face += (k ? "," : "") + index();
        faces += (f ? "," : "") + ("[" + face + "]");
        // About half the faces add no entry, so the list is often shorter than the faces and its
        // missing end reads as -1.
        if (pick(2)) slots += (slots.empty() ? "" : ",") + index();
      }
      const int uv_count = pick(6);
      for (int u = 0; u < uv_count; ++u) uvs += (u ? "," : "") + std::string("[0.5, 0.5]");
      std::string members = "\"faces\": [" + faces + "], \"uvs\": [" + uvs + "]";
      if (pick(2)) members += ", \"face_materials\": [" + slots + "]";
      parts.push_back(Part(pick(6), members));
    }
    // The Dir node makes a mesh certain even with no parts, so the null check below can be strict.
    const std::string document = Meshes(parts, R"("nodes": [{"name": "Dir"}])");
    const auto mesh = Build(document);
    ASSERT_NE(mesh, nullptr) << document;
    const auto n = static_cast<int32_t>(mesh->vertices.size());
    for (const Polygon& polygon : mesh->polygons) {
      for (int k = 0; k < 3; ++k) {
        ASSERT_GE(polygon[k], 0) << document;
        ASSERT_LT(polygon[k], n) << document;
      }
      ASSERT_TRUE(polygon[3] == -1 || (polygon[3] >= 0 && polygon[3] < n)) << document;
    }
    ASSERT_TRUE(mesh->uvs.empty() || mesh->uvs.size() == mesh->vertices.size()) << document;
    ASSERT_TRUE(mesh->polygon_slots.empty() || mesh->polygon_slots.size() == mesh->polygons.size()) << document;
  }
}

// An ASSERT leaves only the function it stands in, so callers wrap this in ASSERT_NO_FATAL_FAILURE
// to stop at the first document that differs. A document that both readers refuse passes too.
void ExpectSameAsReference(const std::string& document) {
  const auto got = Model3DMeshFromDocument(document);
  const auto want = test_model3d::Model3DMeshFromDocumentReference(document);
  ASSERT_TRUE(test_model3d::SameMesh(got.get(), want.get())) << document;
}

// Documents whose parts' big arrays the streaming reader takes out of the
// tree: repeated keys (the last one counts), arrays of other types, parts
// that are no objects, "meshes" elsewhere than at the root, elements of
// every kind.
TEST(Model3DMeshTest, StreamedArraysReadAsTheTreeReadsThem) {
  // A repeated key replaces the earlier value even with another type: "vertices": 5 after an array
  // leaves the part without vertices, and the Dir node there keeps the result from being null, so
  // real meshes are compared. "faces" before "vertices" matters because corners cannot be checked
  // until the vertices of all parts are counted.
  const char* const documents[] = {
      R"({"meshes": [{"vertices": [[1, 2, 3]], "vertices": [[4, 5, 6], [7, 8, 9]]}]})",
      R"({"meshes": [{"vertices": [[1, 2, 3]], "vertices": 5}], "nodes": [{"name": "Dir"}]})",
      R"({"meshes": [{"vertices": [[1, 2, 3]]}], "meshes": [{"vertices": [[4, 5, 6]]}]})",
      R"({"meshes": [{"vertices": [[1, 2, 3]]}], "meshes": {"vertices": [[4, 5, 6]]}, "nodes": [{"name": "Dir"}]})",
      R"({"meshes": [7, [1, 2], {"vertices": [[1, 2, 3], [4, 5, 6]], "faces": [[0, 1, 0]]}]})",
      R"({"meshes": [{"vertices": {"0": [1, 2, 3]}}], "nodes": [{"name": "BoxOrigin"}]})",
      R"({"x": {"meshes": [{"vertices": [[1, 2, 3]]}]}, "nodes": [{"name": "Dir"}]})",
      R"([{"meshes": [{"vertices": [[1, 2, 3]]}]}])",
      R"({"meshes": [{"vertices": [[1, [2], {"a": 3}], 4, "5", null, true, {"x": 1}, [[1, 2, 3]]]}]})",
      R"({"meshes": [{"vertices": [[0,0,0],[1,0,0],[0,1,0]], "faces": [[0,1,2,null],[0,1,2,[]],[0,1,{}],2,[0,1,2,3]],
          "face_materials": [1, "2", null], "face_materials": [3]}]})",
      R"({"meshes": [{"faces": [[0, 1, 2]], "vertices": [[0,0,0],[1,0,0],[0,1,0]], "transform": {"scale": {"x": 2}},
          "uvs": [[0, 1], [1, 0]], "uvs": [[0, 1], [1, 0], [0.5, "0.5"]]}]})",
      R"({"meshes": [{"vertices": [[0,0,0]], "uvs": [[0, 1], [1, 0]]}, {"vertices": [[1,1,1]], "uvs": [[0.25, 0.75]]}]})",
      R"({"meshes": [{"vertices": [[0,0,0]]}, {"vertices": [[1,1,1]], "faces": [[-1, 0, 0], [0, 0, 0]]}]})",
      R"({"meshes": [{"vertices": [[0,0,0]]}], "meshes": [{"vertices": [[0,0,0]]})",
      R"({"format": "talvo.procedural3d", "version": 1, "kind": "lens", "lens": {"diameter": 0.2},
          "meshes": [{"vertices": [[0,0,0]]}]})",
  };
  for (const char* document : documents) ASSERT_NO_FATAL_FAILURE(ExpectSameAsReference(document));
}

// Numbers of every spelling in the big arrays, read straight from the text,
// give the tree reader's doubles bit for bit (the -0 of an integer is 0,
// long mantissas and large exponents round as strtod rounds), and malformed
// arrays fail as the tree reader fails: each spelling in a vertex, a uv, a
// face and a face material.
TEST(Model3DMeshTest, BigArrayNumbersAndMalformedArraysReadAsTheTreeReadsThem) {
  // 9007199254740993 is 2^53 + 1, which a double cannot hold and rounds to 9007199254740992. The
  // long integers lie around the ends of the signed and unsigned 64-bit ranges. 1e400 overflows
  // and refuses the document, while 0e400 is 0 and 1e-400 falls to 0.
  const char* const numbers[] = {
      "0", "-0", "-0.0", "0.0", "-0e5", "0e400", "1", "-1", "0.1", "-0.30000000000000004", "1.5e3", "1.5E+3",
      "25e-1", "123456789012345678", "1234567890123456789", "12345678901234567890", "-9223372036854775808",
      "-9223372036854775809", "18446744073709551615", "18446744073709551616", "123456789012345678901234567890",
      "9007199254740993", "9007199254740993.0", "0.1000000000000000055511151231257827", "2.2250738585072014e-308",
      "4.9e-324", "1e-400", "1e308", "1.7976931348623157e308", "1e400", "-1e400", "1e22", "1e23", "3.0e-22",
      "123.456e-20", "0.000001", "2147483647.9", "-2147483648.9", "2147483648", "-2147483649", "1e-7",
      // Not numbers of the grammar: the document fails.
      "01", "-", "1.", ".5", "+1", "1e", "1e+", "0x10", "1.5x", "--1", "NaN", "Infinity"};
  for (const char* n : numbers) {
    const std::string x = n;
    // Uvs are stored as read, so they show the sign of a zero. In the first vertex, -0.0 - 0.0
    // keeps x at -0.0, but -0.0 + 0.0 turns z into 0.0. Faces and face materials cut the number to
    // an int32, where the values around 2147483647 count.
    const std::string documents[] = {
        R"({"meshes": [{"vertices": [[)" + x + ", 1, " + x + "], [" + x + R"(,0,0]], "nodes": []}]})",
        R"({"meshes": [{"vertices": [[0,0,0]], "uvs": [[)" + x + ", " + x + "]]}]}",
        R"({"meshes": [{"vertices": [[0,0,0],[1,0,0],[0,1,0]], "faces": [[0, 1, )" + x + "], [" + x + ", 1, 2, " + x +
            "]]}]}",
        R"({"meshes": [{"vertices": [[0,0,0],[1,0,0],[0,1,0]], "faces": [[0, 1, 2]], "face_materials": [)" + x +
            "]}]}",
    };
    for (const std::string& document : documents) ASSERT_NO_FATAL_FAILURE(ExpectSameAsReference(document));
  }
  // Not all of these are malformed: extra spaces, tabs and line breaks are legal JSON, and so are
  // escaped keys, which must be unescaped before they are compared. A vertical tab is not JSON
  // white space. Errors late in the text, such as a trailing x or the word tru, must refuse the
  // document although the arrays before them are complete.
  const char* const malformed[] = {
      R"({"meshes": [{"vertices": [[0,0,0],]}]})",
      R"({"meshes": [{"vertices": [[0,0,0],,[1,1,1]]}]})",
      R"({"meshes": [{"vertices": [[0,0,0,]]}]})",
      R"({"meshes": [{"vertices": [[0 0 0]]}]})",
      R"({"meshes": [{"vertices": [[0,0,0] [1,1,1]]}]})",
      R"({"meshes": [{"vertices": [[0,0,0]})",
      R"({"meshes": [{"vertices": [[0,0,0])",
      R"({"meshes": [{"vertices": [ [ 0 , 0 , 0 ] , [1,1,1] , [] , [2] ]}], "nodes": [{"name": "Dir"}]})",
      "{\"meshes\": [{\"vertices\":\t[\r\n[0,\n0,0]\n]}]}",
      "{\"meshes\": [{\"vertices\": [[0,\v0,0]]}]}",
      R"({"meshes": [{"vertices": [[0,0,0]], "faces": [[0,0,0]]}]} x)",
      R"({"meshes": [{"vertices": [[0,0,0]], "faces": [[0,0,0]]}]}, )",
      R"({"meshes": [{"vertices": [[0,0,0]], "name": "a\"b"}], "nodes": [{"name": "Dir\u0041"}]})",
      R"({"meshes": [{"vert\u0069ces": [[0,0,0]]}], "nodes": [{"name": "Dir"}]})",
      R"({"mesh\u0065s": [{"vertices": [[0,0,0]]}], "nodes": [{"name": "Dir"}]})",
      R"({"meshes": [{"vertices": [[0,0,0]], "x": "unterminated}]})",
      R"({"meshes": [{"vertices": [[0,0,0]]}], "nodes": [{"name": "BoxOrigin", "transform": tru}]})",
      R"({"meshes": [{"vertices": [[1e400, 0, 0]]}], "nodes": [{"name": "Dir"}]})",
  };
  for (const char* document : malformed) ASSERT_NO_FATAL_FAILURE(ExpectSameAsReference(document));
}

// The fuzz target's seed documents, and random documents with repeated,
// reordered and odd members.
TEST(Model3DMeshTest, SeedAndRandomDocumentsReadAsTheTreeReadsThem) {
  // The build must define this macro. A missing folder makes directory_iterator throw and an empty
  // one fails the count below, so the test cannot pass without reading a seed.
  const std::filesystem::path seeds = TALVO_MODEL3D_SEEDS_DIR;
  int seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(seeds)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    ASSERT_NO_FATAL_FAILURE(ExpectSameAsReference(text.str())) << entry.path();
    ++seen;
  }
  EXPECT_GT(seen, 0);

  std::mt19937 random(106);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  // The 20 and 6 passed to pick below are the lengths of values and keys and must follow them.
  const char* const values[] = {"-1", "0", "1", "2", "4294967296", "2147483647", "1e300", "null", "\"2\"", "true",
                                "[]", "{}", "0.5", "[1, 2, 3]", "[0.5, 0.25]", "[0, 1, 2]", "[0, 1, 2, 3]",
                                "[0, 1, 2, null]", "[[1], 2]", "{\"x\": 1}"};
  const char* const keys[] = {"vertices", "uvs", "faces", "face_materials", "transform", "name"};
  auto array = [&]() {
    std::string text = "[";
    const int count = pick(6);
    for (int k = 0; k < count; ++k) text += (k ? "," : "") + std::string(values[pick(20)]);
    return text + "]";
  };
  for (int round = 0; round < 3000; ++round) {
    std::string parts;
    const int part_count = pick(4);
    for (int p = 0; p < part_count; ++p) {
      std::string members;
      const int member_count = pick(7);
      for (int m = 0; m < member_count; ++m) {
        const char* key = keys[pick(6)];
        // Keys are drawn with repeats, so a part can hold the same key several times, and about
        // one value in six is drawn from the mixed list instead of built as an array.
        std::string value = pick(6) ? array() : values[pick(20)];
        // Replaces the random value, so that transforms do move vertices: x becomes 2x - 0.5, and
        // y stays, since a scale of -1 counts as 1.
        if (std::string(key) == "transform") value = R"({"scale": {"x": 2, "y": -1}, "position": {"z": 0.5}})";
        members += (m ? ", \"" : "\"") + std::string(key) + "\": " + value;
      }
      parts += (p ? "," : "") + (pick(8) ? "{" + members + "}" : std::string(values[pick(20)]));
    }
    std::string document = "{\"meshes\": [" + parts + "]";
    if (pick(4) == 0) document += ", \"meshes\": [" + parts + "]";
    if (pick(3) == 0) document += R"(, "nodes": [{"name": "Dir"}])";
    if (pick(3) == 0) document += R"(, "materials": [{"index": 1, "name": "Lens"}])";
    // About one document in twenty lacks its closing brace, and both readers must refuse it.
    document += pick(20) ? "}" : "";
    ASSERT_NO_FATAL_FAILURE(ExpectSameAsReference(document));
  }
}

// ---------------------------------------------------------------------------
// Reading the document from the database file.

class Model3DFileTest : public ::testing::Test {
 protected:
  // Runs before each test, so each one gets a newly built file. The build helper returns a text
  // that is empty on success, and comparing it with "" prints the error on failure.
  void SetUp() override {
    ASSERT_TRUE(folder_.ok());
    path_ = folder_ / "models.db";
    ASSERT_EQ(testing::BuildModel3DFile(path_, "", Rows()), "");
  }

  // Besides the readable rows there are formats other than the exact json or procedural, a null
  // and an empty document, and JSON that is cut off. The name with a quote would break a query
  // that pastes names into its SQL text.
  static std::vector<testing::Model3DFileRow> Rows() {
    const std::string mesh = R"({"meshes": [{"vertices": [[0, 0, 0], [1, 0, 0], [0, 1, 0]], "faces": [[0, 1, 2]]}]})";
    return {
        {"body_json", mesh, "json", "2024-01-01"},
        {"lens_procedural",
         R"({"format": "talvo.procedural3d", "version": 1, "kind": "lens", "lens": {"diameter": 0.2}})",
         "procedural", std::nullopt},
        {"body_obj", mesh, "obj", std::nullopt},
        {"body_upper", mesh, "JSON", std::nullopt},
        {"body_null", std::nullopt, "json", std::nullopt},
        {"body_empty", "", "json", std::nullopt},
        {"body_bad", "{\"meshes\": [", "json", std::nullopt},
        {"it's quoted", mesh, "json", std::nullopt},
    };
  }

  testing::ScratchFolder folder_;
  std::filesystem::path path_;
};

TEST_F(Model3DFileTest, ReadsJsonAndProceduralDocumentsByName) {
  const ProjectorDatabase db(path_);
  const auto mesh = ReadModel3DMesh(db, "body_json");
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->vertices.size(), 3u);
  EXPECT_EQ(mesh->polygons.size(), 1u);
  const auto lens = ReadModel3DMesh(db, "lens_procedural");
  ASSERT_NE(lens, nullptr);
  EXPECT_TRUE(lens->procedural);
  EXPECT_EQ(lens->procedural_preset.kind, 1);
  EXPECT_EQ(lens->procedural_preset.lens_diameter, 0.2);
  EXPECT_NE(ReadModel3DMesh(db, "it's quoted"), nullptr);
  // Each call reads the file again and gives a new mesh.
  EXPECT_NE(ReadModel3DMesh(db, "body_json"), nullptr);
}

TEST_F(Model3DFileTest, NoDocumentGivesNothing) {
  const ProjectorDatabase db(path_);
  // The upper-case JSON row holds a good mesh, so its null shows that the format is matched by
  // exact case. The last two names match no row.
  for (const char* name : {"body_obj", "body_upper", "body_null", "body_empty", "body_bad", "missing", ""}) {
    EXPECT_EQ(ReadModel3DMesh(db, name), nullptr) << name;
  }
  EXPECT_EQ(ReadModel3DMesh(ProjectorDatabase(folder_ / "absent.db"), "body_json"), nullptr);
  // The content comes from JSON text, so there is no database file for the reader to open through
  // its own connection.
  ProjectorDatabase from_json("ignored");
  ASSERT_TRUE(from_json.LoadFromJson("{}"));
  EXPECT_EQ(ReadModel3DMesh(from_json, "body_json"), nullptr);

  // A valid database without the Model3D table must also give null.
  const auto no_table = folder_ / "no_table.db";
  ASSERT_EQ(testing::BuildSqliteFile(no_table, "CREATE TABLE Brands (IdBrand INTEGER);"), "");
  EXPECT_EQ(ReadModel3DMesh(ProjectorDatabase(no_table), "body_json"), nullptr);
}

TEST_F(Model3DFileTest, ReadsPackedDatabasesAndNonAsciiPaths) {
  // The packed copy is read through the same call, with no unpacking by the caller.
  const auto packed = folder_ / "projectors.db.enc";
  ASSERT_EQ(testing::PackFile(path_, packed), "");
  EXPECT_NE(ReadModel3DMesh(ProjectorDatabase(packed), "body_json"), nullptr);

  // The accented folder name must survive the path's conversion on its way to the database
  // library.
  const auto folder = folder_ / std::filesystem::path(u8"modèles été");
  std::filesystem::create_directory(folder);
  const auto wide = folder / std::filesystem::path(u8"projecteurs.db");
  std::filesystem::copy_file(path_, wide);
  EXPECT_NE(ReadModel3DMesh(ProjectorDatabase(wide), "body_json"), nullptr);
}

}  // namespace
}  // namespace common_drave
