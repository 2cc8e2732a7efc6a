// A probe case's model meshes are outside input: any JSON text read as a mesh, and the same
// for each member of an object or array.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "parity/mesh_json.h"

namespace {

void ReadAs(const nlohmann::json& value) {
  try {
    common_drave::Mesh3D mesh;
    (void)common_drave::ReadMeshJson(value, &mesh);
  } catch (const std::exception&) {
    // Refused input fails its case only.
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
  if (value.is_discarded()) return 0;
  ReadAs(value);
  if (value.is_structured())
    for (const nlohmann::json& member : value) ReadAs(member);
  return 0;
}
