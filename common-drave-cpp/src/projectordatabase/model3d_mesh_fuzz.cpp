// Reads arbitrary bytes as a 3D model document. Whatever comes back keeps the
// mesh record's invariants: corners below the vertex count (the fourth may be
// -1), one uv per vertex or none, one slot per polygon or none, the limits
// held, and a procedural mesh without geometry; and the streaming reader
// gives what the whole-tree reader gives, bit for bit.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "projectordatabase/model3d_mesh.h"
#include "projectordatabase/model3d_mesh_reference_testing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace common_drave;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto mesh = Model3DMeshFromDocument(text);
  const auto reference = test_model3d::Model3DMeshFromDocumentReference(text);
  if (!test_model3d::SameMesh(mesh.get(), reference.get())) std::abort();
  if (!mesh) return 0;

  const auto n = static_cast<int64_t>(mesh->vertices.size());
  if (mesh->vertices.size() > kModel3DMaxVertices || mesh->polygons.size() > kModel3DMaxPolygons) std::abort();
  for (const auto& polygon : mesh->polygons) {
    for (int k = 0; k < 3; ++k) {
      if (polygon[k] < 0 || polygon[k] >= n) std::abort();
    }
    if (polygon[3] != -1 && (polygon[3] < 0 || polygon[3] >= n)) std::abort();
  }
  if (!mesh->uvs.empty() && mesh->uvs.size() != mesh->vertices.size()) std::abort();
  if (!mesh->polygon_slots.empty() && mesh->polygon_slots.size() != mesh->polygons.size()) std::abort();
  if (mesh->slot_names.size() > static_cast<std::size_t>(kModel3DMaxSlotIndex) + 1) std::abort();
  if (mesh->procedural && (n != 0 || !mesh->polygons.empty())) std::abort();
  if (!mesh->procedural && n == 0 && !mesh->has_box_origin && !mesh->has_projection_direction) std::abort();
  return 0;
}
