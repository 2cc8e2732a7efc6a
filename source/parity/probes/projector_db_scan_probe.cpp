/*
 * Builds projector states from a database for a broad set of lens, frame and accessory choices and
 * records the results as JSON, so that two scans can be compared. The scan collects choice codes
 * once per projector, then applies them to each of its lenses and to lens 0. Each combination gets
 * a fresh container, which is read once by the full loader and once by the summary reader, and
 * both states go through the same serializer. Meshes are reduced to counts and digests. One
 * counter of combinations runs through the whole scan.
 */
#include <stdexcept>
#include <vector>

#include "optics/shift/stack_layout.h"
#include "parity/probes/projector_accessory_probes.h"
#include "projector/projector_params.h"
#include "projector/projector_state.h"
#include "projector/stacking_notices.h"
#include "projectordatabase/frame_accessory_choices.h"
#include "scenehook/projector_scenehook.h"

namespace talvo {

using common_drave::ProjectorDatabase;
using nlohmann::json;

namespace {

// Accessory id of the scan's choice that no projector offers.
constexpr int32_t kUnofferedAccessoryId = 987654;

std::vector<double> PointsOf(const HostMesh& mesh) {
  std::vector<double> xyz;
  xyz.reserve(mesh.points.size() * 3);
  for (const cinema::Vector& p : mesh.points) xyz.insert(xyz.end(), {p.x, p.y, p.z});
  return xyz;
}

// Polygons are stored as four indices each in one flat list, hence the division by 4 for the face
// count.
void AddMeshSummary(const HostMesh& mesh, json& out) {
  out["np"] = mesh.points.size();
  out["nf"] = mesh.polygons.size() / 4;
  out["nuv"] = mesh.uvs.size();
  out["psum"] = MeshPointDigest(PointsOf(mesh));
  out["fsum"] = MeshPolygonDigest(mesh.polygons);
}

// Writes a single accessory, despite the name; the caller builds the array.
json AccessoryListToJson(const ProjectorAccessory& a) {
  json out(json::value_t::object);
  out["id"] = a.id;
  out["label"] = a.name;
  out["conflict"] = a.conflict;
  out["mat"] = a.material_id;
  out["has_mesh"] = a.has_mesh;
  AddMeshSummary(a.mesh, out);
  return out;
}

// The index sum is kept in a double, so large zones cannot overflow a 32-bit integer. Being a
// plain sum, it does not notice a change in the order of the indices.
json AccessorySlotsToJson(const std::vector<common_drave::MaterialZone>& zones) {
  json out = json::array();
  for (const common_drave::MaterialZone& z : zones) {
    double sum = 0.0;
    for (const int32_t i : z.polygon_indices) sum += i;
    out.push_back({{"slot", z.slot_index},
                   {"rest", z.base_material_id},
                   {"on", z.lit_material_id},
                   {"n", z.polygon_indices.size()},
                   {"sum", sum},
                   {"now_rest", z.MaterialFor(false)},
                   {"now_lit", z.MaterialFor(true)}});
  }
  return out;
}

// Serves both the full and the summary state, so their entries share one layout and can be
// compared key by key. Only detail adds the body and lens materials and zones.
json AccessoryChoicesToJson(const cinema::BaseContainer* bc, const ProjectorState& s, bool detail) {
  json frame(json::value_t::object);
  frame["has"] = s.frame_resolved;
  frame["id"] = s.frame_id;
  frame["label"] = s.frame_name;
  frame["type"] = s.frame_type;
  frame["max_table"] = s.stack_max_table_mount;
  frame["max_ceiling"] = s.stack_max_ceiling_mount;
  frame["pitch_m"] = s.frame_stack_height;
  frame["weight"] = s.frame_weight;
  frame["conflict"] = s.frame_conflict;
  frame["mat"] = s.frame_material_id;
  frame["has_mesh"] = s.has_frame_mesh;
  frame["w"] = s.frame_size.x;
  frame["h"] = s.frame_size.y;
  frame["d"] = s.frame_size.z;
  AddMeshSummary(s.frame_mesh, frame);

  json out(json::value_t::object);
  out["valid"] = s.loaded;
  out["lens"] = s.lens_id;
  out["frame"] = std::move(frame);
  json caps = json::array();
  for (const ProjectorAccessory& cap : s.accessories) caps.push_back(AccessoryListToJson(cap));
  out["caps"] = std::move(caps);
  out["has_hand"] = s.has_chosen_accessory;
  out["hand"] = AccessoryListToJson(s.chosen_accessory);
  json clashing = json::array();
  for (const AccessoryCollision& c : ListActiveAccessoryChoices(bc, &s))
    clashing.push_back({{"is_frame", c.is_frame}, {"label", c.display_name}});
  out["clashing"] = std::move(clashing);
  // The choice is resolved from the container, not from the state, and is 0 without a container.
  out["stack_frame_choice"] =
      bc ? common_drave::ResolveStackFrameChoice(bc->GetInt32(kProjFrameChoice), bc->GetBool(kProjLegacyFrame)) : 0;
  if (detail) {
    out["body_mat"] = s.body_material_id;
    out["lens_mat"] = s.lens_material_id;
    out["body_zones"] = AccessorySlotsToJson(s.body_zones);
    out["lens_zones"] = AccessorySlotsToJson(s.lens_zones);
    int32_t lens_on = 0;
    // Takes the first lens zone with a positive lit material; "lens_on" stays 0 when there is
    // none.
    for (const common_drave::MaterialZone& z : s.lens_zones) {
      if (z.lit_material_id > 0) {
        lens_on = z.lit_material_id;
        break;
      }
    }
    out["lens_on"] = lens_on;
  }
  return out;
}

// Holds references only, so the database, the array and the counter must outlive it. The array is
// new for each lens, while the counter is shared by all of them.
struct BuildContext {
  const ProjectorDatabase& db;
  int32_t projector = 0;
  int32_t lens = 0;
  json& builds;
  int64_t& combos;
};

void FrameChoiceToJson(BuildContext& ctx, int32_t frame, int32_t hand, bool legacy, bool detail) {
  cinema::BaseContainer bc;
  bc.SetInt32(kProjSource, 0);
  bc.SetInt32(kProjModel, ctx.projector);
  bc.SetInt32(kProjLens, ctx.lens);
  bc.SetInt32(kProjFrameChoice, frame);
  bc.SetInt32(kProjAccessoryChoice, hand);
  bc.SetBool(kProjLegacyFrame, legacy);
  ProjectorState build;
  // Without a positive model id the loader is skipped and the default state is written, yet the
  // combination still counts.
  if (bc.GetInt32(kProjModel) > 0) LoadProjectorStateFromDatabase(&bc, &build, &ctx.db);
  // A second, separate state keeps values set by the full loader out of the summary result.
  ProjectorState stack;
  ReadProjectorDbSummary(&bc, &stack, &ctx.db);
  ctx.builds.push_back({{"frame_choice", frame},
                        {"hand_choice", hand},
                        {"legacy", legacy},
                        {"build", AccessoryChoicesToJson(&bc, build, detail)},
                        {"stack", AccessoryChoicesToJson(&bc, stack, false)}});
  ++ctx.combos;
}

json ChoiceObjects(const ProjectorDatabase& db, int32_t projector, int32_t lens, bool frames) {
  json out = json::array();
  for (AccessoryChoiceEntry& e : ListAccessoryChoiceEntries(db, projector, lens, frames)) out.push_back(std::move(e.object));
  return out;
}

}  // namespace

// The weights cycle with periods 7, 11 and 13, so moving a point usually changes the sum. Points
// (1, 2, 3) and (4, 5, 6) give 6 + 2 * 15 = 36. Values after the last full triple are ignored.
// Regrouping the additions could change the rounding and break exact comparison.
double MeshPointDigest(const std::vector<double>& xyz) {
  double s = 0.0;
  for (size_t i = 0; i < xyz.size() / 3; ++i) {
    double t = static_cast<double>(i % 7 + 1) * xyz[3 * i] + static_cast<double>(i % 11 + 1) * xyz[3 * i + 1];
    t = t + static_cast<double>(i % 13 + 1) * xyz[3 * i + 2];
    s = s + t;
  }
  return s;
}

// The factors 1, 3, 5 and 7 make the corner order count, and the outer weight makes the polygon
// order count. The polygon (0, 1, 2, 3) gives 34; the same one again has weight 2 and brings the
// total to 102.
double MeshPolygonDigest(const std::vector<int32_t>& abcd) {
  double s = 0.0;
  for (size_t i = 0; i < abcd.size() / 4; ++i) {
    // Wrapping 32-bit arithmetic, done unsigned to stay defined.
    const uint32_t v = static_cast<uint32_t>(abcd[4 * i]) + 3u * static_cast<uint32_t>(abcd[4 * i + 1]) +
                       5u * static_cast<uint32_t>(abcd[4 * i + 2]) + 7u * static_cast<uint32_t>(abcd[4 * i + 3]);
    s = s + static_cast<double>(static_cast<int32_t>(v)) * static_cast<double>(i % 5 + 1);
  }
  return s;
}

// The local shared pointer keeps the database alive while the other overload works on a plain
// reference.
json DbScanProbe() {
  const std::shared_ptr<const ProjectorDatabase> db = GetSharedProjectorDatabase();
  if (!db) throw std::runtime_error("no shared database");
  return DbScanProbe(*db);
}

json DbScanProbe(const ProjectorDatabase& db) {
  json models = json::array();
  int64_t combos = 0;
  for (const common_drave::ProjectorRow& row : db.Projectors()) {
    const int32_t p = row.IdProjector;
    // Lens 0 is scanned first, so a projector without lenses still yields one entry.
    std::vector<int32_t> lenses{0};
    for (const common_drave::LensRow* lens : db.LensesOfProjector(p)) lenses.push_back(lens->IdLens);
    std::vector<int32_t> frame_codes{0, 1};
    // The codes come from the menus for lens 0 and are reused for every lens, so a lens may also
    // be tried with choices its own menu lacks.
    for (const AccessoryChoiceEntry& e : ListAccessoryChoiceEntries(db, p, 0, true)) frame_codes.push_back(e.code);
    std::vector<int32_t> hand_codes{0};
    for (const AccessoryChoiceEntry& e : ListAccessoryChoiceEntries(db, p, 0, false)) hand_codes.push_back(e.code);
    for (const common_drave::ProjectorAccessoryRow* link : db.ProjectorAccessoriesOf(p)) {
      const common_drave::AccessoryRow* a = db.FindAccessory(link->IdAccessory);
      // Automatic accessories are tried both as frame and as hand choice; links without an
      // accessory row are skipped.
      if (!a || !common_drave::IsAutomaticAccessoryType(db, *a)) continue;
      frame_codes.push_back(common_drave::FrameChoiceFromFrameId(a->IdAccessory));
      hand_codes.push_back(common_drave::FrameChoiceFromFrameId(a->IdAccessory));
    }
    // Three entries mean that something follows the fixed codes 0 and 1. That first real frame
    // code is also tried as a hand choice.
    if (frame_codes.size() >= 3) hand_codes.push_back(frame_codes[2]);
    frame_codes.push_back(common_drave::FrameChoiceFromFrameId(kUnofferedAccessoryId));
    hand_codes.push_back(common_drave::FrameChoiceFromFrameId(kUnofferedAccessoryId));

    json lens_objects = json::array();
    for (const int32_t l : lenses) {
      json builds = json::array();
      BuildContext ctx{db, p, l, builds, combos};
      FrameChoiceToJson(ctx, 0, 0, false, true);
      FrameChoiceToJson(ctx, 0, 0, true, false);
      // Both loops start at 1 because the pair (0, 0) is covered by the two calls above. With one
      // menu frame, one menu accessory and no automatic ones, both lists hold four codes, which
      // gives 2 + 3 + 3 + 1 = 9 builds per lens.
      for (size_t i = 1; i < frame_codes.size(); ++i) FrameChoiceToJson(ctx, frame_codes[i], 0, false, false);
      for (size_t i = 1; i < hand_codes.size(); ++i) FrameChoiceToJson(ctx, 0, hand_codes[i], false, false);
      // The unoffered code is in both lists by now, so these sizes ensure that index 2 and index 1
      // hold other codes than that one.
      if (frame_codes.size() >= 4 && hand_codes.size() >= 3)
        FrameChoiceToJson(ctx, frame_codes[2], hand_codes[1], false, false);
      json lens_object(json::value_t::object);
      lens_object["lens"] = l;
      // Unlike the choice codes, these menus are listed for the lens itself.
      lens_object["frame_list"] = ChoiceObjects(db, p, l, true);
      lens_object["hand_list"] = ChoiceObjects(db, p, l, false);
      // ctx refers to this array, so it may be moved out only after the last build has been added.
      lens_object["builds"] = std::move(builds);
      lens_objects.push_back(std::move(lens_object));
    }
    models.push_back({{"projector", p}, {"lenses", std::move(lens_objects)}});
  }
  return {{"models", std::move(models)}, {"combos", combos}};
}

}  // namespace talvo
