/*
 * Builds the objects a projector consists of: a root null with body, lens, chassis and
 * accessories, unit nulls with copies of them for a stack, and a light and box for the picture.
 * BuildProjectorHierarchy works from the loaded state and passes a custom source on to
 * BuildCustomProjectorHierarchy; both end in FinishMachine, which copies the parts to the units
 * before it frees the root's own. FinishProjectorTree then adds the camera to the finished tree
 * and sets optics and brightness. Parts are moved out of an earlier tree where possible, which
 * leaves that tree incomplete. Lengths are in centimetres.
 */
#include "projector/projector_hierarchy.h"

#include <algorithm>
#include <numbers>
#include <vector>

#include "core/host_units.h"
#include "core/plugin_ids.h"
#include "core/polygon_meshes.h"
#include "frame/frame.h"
#include "geometry/casing_atlas.h"
#include "lens/lens_generator.h"
#include "optics/display_colours.h"
#include "optics/shift/stack_layout.h"
#include "projector/projector_params.h"
#include "projector/builders/model_placement.h"
#include "projector/projector_aim.h"
#include "projector/builders/projector_builders.h"
#include "projector/builders/projector_casing.h"
#include "projector/materials/projector_gobo.h"
#include "projector/materials/projector_materials.h"
#include "projector/materials/projector_pbr_materials.h"
#include "projector/projector_prefs.h"
#include "projector/projector_projection.h"
#include "projector/projector_switches.h"
#include "projector/stack_units.h"

namespace talvo {

using namespace cinema;

namespace {

constexpr Int32 kNullShapeNone = 14;

BaseObject* MakeNull(const char* name) {
  BaseObject* null = BaseObject::Alloc(kObjectNull);
  if (!null) return nullptr;
  null->SetName(name);
  null->GetDataInstance()->SetInt32(kNullDisplay, kNullShapeNone);
  return null;
}

BaseObject* MakeRoot(bool with_orientation) {
  BaseObject* root = MakeNull("BoxOrigin");
  if (!root) return nullptr;
  root->GetDataInstance()->SetFloat(kNullRadius, 10.0);
  if (with_orientation) root->GetDataInstance()->SetInt32(kNullOrientation, 1);
  return root;
}

PolygonObject* MeshObject(const HostMesh& mesh) {
  return BuildModelMeshObject(mesh.points, mesh.polygons, mesh.uvs);
}

// Removing first keeps the parent and the siblings from pointing at freed memory.
void Free(BaseObject*& op) {
  if (!op) return;
  op->Remove();
  BaseObject::Free(op);
}

// The custom frame "Chassis (Custom)" around a body of the size, 1.2 x the body and a 3 cm tube
// where its own sides are not set.
BaseObject* MakeCustomChassis(const BaseContainer* data, const Vector& body) {
  BaseObject* frame = BaseObject::Alloc(kFrameId);
  if (!frame) return nullptr;
  frame->SetName("Chassis (Custom)");
  BaseContainer* bc = frame->GetDataInstance();
  // A side of 0 or below counts as not set: a body 80 cm wide then gives a frame of 1.2 * 80 = 96
  // cm.
  bc->SetFloat(kFrameWidth, GetFloatOrDefault(data, kProjFrameWidth, 1.2 * body.x));
  bc->SetFloat(kFrameHeight, GetFloatOrDefault(data, kProjFrameHeight, 1.2 * body.y));
  bc->SetFloat(kFrameDepth, GetFloatOrDefault(data, kProjFrameDepth, 1.2 * body.z));
  bc->SetFloat(kFrameTube, GetFloatOrDefault(data, kProjFrameTube, 3));
  return frame;
}

LensRecord CustomLensRecord(const BaseContainer* data) {
  LensRecord r;
  const Vector body = CustomBodySize(*data);
  r.body_width = body.x;
  r.body_height = body.y;
  r.body_depth = body.z;
  r.mount_x = data->GetFloat(kProjLensMountX);
  r.mount_y = data->GetFloat(kProjLensMountY);
  r.lens_type = data->GetInt32(kProjLensType);
  // Sizes of 0 or below take the fallback, in centimetres. The mount, the type and the rotation
  // are read as they are, because 0 is a real value for them.
  r.diameter = GetFloatOrDefault(data, kProjLensDiameter, 10);
  r.l1 = GetFloatOrDefault(data, kProjLensL1, 5);
  r.l2 = GetFloatOrDefault(data, kProjLensL2, 20);
  r.l3 = GetFloatOrDefault(data, kProjLensL3, 15);
  r.rotation = data->GetFloat(kProjLensRotation);
  return r;
}

// Objects built for the root, which a stacked or inactive rig gives up again.
struct MachineParts {
  // Null means that the root holds no such part, either because it was not built or because only
  // the units' copies were taken over. Once inserted, a part belongs to the tree and these are
  // plain pointers to it.
  BaseObject* body = nullptr;
  BaseObject* lens = nullptr;
  BaseObject* chassis = nullptr;
  BaseObject* accessories = nullptr;
};

// Units and clones of a stacked rig; the root-level parts are then freed. An inactive
// projector loses its parts and clones too, keeping the root and the unit nulls.
struct StackPlan {
  bool stacked = false;
  std::vector<StackUnitFrame> frames;
};

StackPlan PlanStack(const BaseContainer* data, const ProjectorState* state) {
  const ProjectorFrameConfig config = ReadProjectorFrameConfig(data, state);
  // An absent flag counts as true, which GetBool alone would read as false.
  const bool fits = data->Contains(kProjRigFitsCircle) ? data->GetBool(kProjRigFitsCircle) : true;
  return {IsStackedRig(config),
          BuildStackUnitFrames(data, state, config, std::max(data->GetFloat(kProjImageWidth), 0.001), fits)};
}

// Objects of an earlier tree built from the same state: found by type and name among the
// root's children and the units' children, and taken out of that tree for the new one.
class EarlierTree {
 public:
  explicit EarlierTree(BaseObject* root) : root_(root) {}
  // Looks at two levels only: the root's children and, for a null that carries kProjUnitRow, that
  // null's children. The first match wins, and with no root the loop does not run.
  BaseObject* Find(const String& name, Int32 type) const {
    const auto matches = [&](BaseObject* o) { return o->GetType() == type && o->GetName() == name; };
    for (BaseObject* c = root_ ? root_->GetDown() : nullptr; c; c = c->GetNext()) {
      if (matches(c)) return c;
      if (c->GetType() == kObjectNull && c->GetDataInstance()->Contains(kProjUnitRow))
        for (BaseObject* u = c->GetDown(); u; u = u->GetNext())
          if (matches(u)) return u;
    }
    return nullptr;
  }
  // Removing the object leaves it to the caller, who has to insert or free it, and a second Take
  // cannot return it again.
  BaseObject* Take(const String& name, Int32 type) {
    BaseObject* o = Find(name, type);
    if (o) o->Remove();
    return o;
  }
  explicit operator bool() const { return root_ != nullptr; }

 private:
  BaseObject* root_;
};

// A part made from the state alone (meshes of the model, the accessories' null) comes from the
// earlier tree when it has it: the root object itself, or, for a stacked rig whose every unit
// holds the part's copy, only the copies (the root object is then not built at all).
struct PartReuse {
  EarlierTree& earlier;
  const StackPlan& plan;
  // Filled by Take and called later, while BuildStackUnits runs. The functions hold this and reach
  // the earlier tree, so the PartReuse and the EarlierTree must stay in place until FinishMachine
  // has returned.
  StackCopySources sources;

  // The earlier root object of the part, or null; *copies_only tells that the copies are taken.
  BaseObject* Take(int part, const char* name, Int32 type, bool* copies_only) {
    *copies_only = false;
    if (!earlier) return nullptr;
    if (!plan.stacked) return earlier.Take(name, type);
    // All or nothing: Find leaves the tree as it is, so when one unit's copy is missing nothing
    // has been taken and the part is built anew. A rig grown from two units to three goes this
    // way.
    for (const StackUnitFrame& f : plan.frames)
      if (!earlier.Find(StackCopyName(kStackCopyPrefixes[part], f.row, f.column), type)) return nullptr;
    *copies_only = true;
    sources[part] = [this, type](const String& copy) { return earlier.Take(copy, type); };
    return nullptr;
  }
};

// What the projections of a build share.
struct ProjectionContext {
  bool lens_mounted = false;
  bool custom = false;
  double fixed_x = 0, fixed_y = 0;  // the model's fixed shift
  double box_aspect = 1;
};

// A light and a box first under the target, as far as the projector emits, is active and the
// light budget allows. The light excludes the projector's body, lens and their copies.
void AddProjection(BaseObject* op, BaseObject* target, const ProjectionContext& c, const MachineParts& parts,
                   const std::vector<BaseObject*>& copies, double shift_x, double shift_y) {
  const BaseContainer* data = op->GetDataInstance();
  const bool allowed = LightBudgetAllows(data);
  // The light needs an emitting projector, the box only an active one, so an active projector that
  // does not emit gets its box without a light. The budget and a missing lens stop both.
  if (c.lens_mounted && ProjectorEmits(op) && allowed)
    if (BaseObject* light = MakeProjectionLight()) {
      light->InsertUnder(target);
      ConfigureLightExclusion(light, parts.body, parts.lens, copies);
    }
  if (c.lens_mounted && IsProjectorActive(op) && allowed)
    if (BaseObject* box = BaseObject::Alloc(kOpenBoxId)) {
      box->SetName(c.custom ? "Custom_OpenBox" : "Projection");
      const bool slide = data->Contains(kProjSlide) ? data->GetBool(kProjSlide) : true;
      ConfigureOpenBoxChild(box, GetFloatOrDefault(data, kProjThrowRatio, 1), c.box_aspect, shift_x + c.fixed_x,
                            shift_y + c.fixed_y, slide);
      if (slide) ApplySlideToBox(op, box, op->GetDocument());
      // InsertUnder puts a child in first place, so the box ends up ahead of the light.
      box->InsertUnder(target);
    }
}

void FinishMachine(BaseObject* op, BaseObject* root, MachineParts& parts, const StackPlan& plan,
                   const StackCopySources* sources, const ProjectionContext& projection) {
  StackUnitCopies copies;
  // The copies come from the root's parts or from sources, so this has to run before the parts are
  // freed below.
  BuildStackUnits(root, parts.body, parts.lens, plan.frames, &copies, parts.chassis, parts.accessories, sources);
  const bool stacked = plan.stacked;
  const bool active = IsProjectorActive(op);
  const BaseContainer* data = op->GetDataInstance();
  const common_drave::StackShiftFlags mode = common_drave::StackShiftMode(
      stacked, GetFloatOrDefault(data, kProjThrowRatio, 1),
      data->Contains(kProjStackLights) ? data->GetBool(kProjStackLights) : true);
  // In a stack the lights get no root parts to exclude, since those are freed below and an
  // exclusion would name objects that are gone.
  const MachineParts kept = stacked ? MachineParts{} : parts;  // a rig keeps only the units' copies
  // One projection under the root uses the shift from the parameters; projections per unit use the
  // shift worked out for that unit's place in the stack, so that their pictures can differ in
  // position.
  if (mode.single) AddProjection(op, root, projection, kept, copies.body_lens, data->GetFloat(kProjShiftH), data->GetFloat(kProjShiftV));
  if (mode.per_unit)
    for (const StackUnitRecord& unit : copies.units)
      AddProjection(op, unit.unit, projection, kept, copies.body_lens, unit.frame.shift_x, unit.frame.shift_y);
  if (stacked || !active) {
    Free(parts.body);
    Free(parts.lens);
    Free(parts.chassis);
    Free(parts.accessories);
  }
  if (!active) {
    for (auto* list : {&copies.body_lens, &copies.chassis_accessories})
      for (BaseObject*& clone : *list) Free(clone);
  }
}

}  // namespace

// Zero and negative values count as not set, as does null data. Use it only where 0 has no meaning
// of its own: a shift of 0 or -0.2 would turn into the fallback.
double GetFloatOrDefault(const BaseContainer* data, Int32 id, double fallback) {
  const double v = data ? data->GetFloat(id) : 0.0;
  return v > 0 ? v : fallback;
}

// Either the lens lock or an id other than 0 in the text parameter is enough. The custom build
// does not ask this and counts its lens as mounted.
bool ProjectorHasLens(const BaseContainer* data) {
  if (!data) return false;
  return data->GetBool(kProjLensLock) || GetProjectorIdTextParam(data) != 0;
}

void AddPhongTag(BaseObject* op, double degrees) {
  if (!op) return;
  BaseTag* tag = op->MakeTag(kTagPhong);
  if (!tag) return;
  tag->GetDataInstance()->SetBool(kPhongAngleLimit, true);
  tag->GetDataInstance()->SetFloat(kPhongAngle, degrees * std::numbers::pi / 180);
}

Vector DatabaseProjectionDirection(const ProjectorState& state) {
  return state.has_projection_direction ? state.projection_direction : Vector{0, 0, -1};
}

Vector DatabaseLensExitPoint(const ProjectorState& state) { return state.model_shift + state.lens_exit; }

namespace {

// A part taken from the earlier tree keeps its tags; a new one gets its material.
void DressPart(BaseDocument* doc, BaseObject* part, int32_t material_id, bool body, const Vector& tint) {
  if (part && material_id > 0)
    AttachMaterialTag(part, GetOrCreatePbrMaterial(doc, material_id, body, tint), String(), nullptr);
}

// What the parts of a database or fallback build share. Every part of a model is placed in the
// model's frame moved by the shift that brings the lens exit to the root's origin, where the
// beam starts.
struct ModelBuild {
  BaseObject* op;
  const BaseContainer* data;
  const ProjectorState* state;
  bool db;
  BaseObject* root;
  BaseDocument* doc;
  bool lens_mounted;
  bool emits;
  Vector base;
  Vector size;
  // The procedural casing stands on its front face; a cube and a custom frame on the body's centre.
  Vector front;
  Vector centre;
  PartReuse& reuse;
  // One flag per part in the order body, lens, chassis, accessories, the same indices that
  // PartReuse::Take uses for its prefixes and sources.
  bool copies_only[4] = {};
  MachineParts parts;
};

// Body: the model's mesh, the procedural casing, or a cube.
void BuildBody(ModelBuild& b) {
  const ProjectorState* state = b.state;
  MachineParts& parts = b.parts;
  if (b.db && (state->has_body_mesh || state->procedural_body))
    parts.body = b.reuse.Take(0, "Body", kObjectPolygon, &b.copies_only[0]);
  // Remembered before any building, because further down a non-null body no longer tells whether
  // it was taken or made, and a taken one must not be given its tags a second time.
  const bool body_taken = parts.body || b.copies_only[0];
  if (parts.body || b.copies_only[0]) {
    if (parts.body) parts.body->SetRelPos(state->has_body_mesh ? b.base : b.front);
  } else if (b.db && state->has_body_mesh) {
    if ((parts.body = MeshObject(state->body_mesh))) {
      parts.body->SetRelPos(b.base);
      AddPhongTag(parts.body, 80);
    }
  } else if (!b.db || state->procedural_body) {
    parts.body = MakeBodyMesh(b.size, b.front);
  }
  // The last resort, reached when the mesh could not be made or the model has none. A cube is
  // placed by its centre: with a depth of 110 cm it sits 55 cm along Z from the front.
  if (!parts.body && !b.copies_only[0] && (parts.body = BaseObject::Alloc(kObjectCube))) {
    parts.body->GetDataInstance()->SetVector(kCubeSize, b.size);
    parts.body->SetRelPos(b.centre);
  }
  if (!parts.body) return;
  parts.body->SetName("Body");
  parts.body->InsertUnder(b.root);
  if (b.db && !body_taken) {
    DressPart(b.doc, parts.body, state->body_material_id, true, state->body_colour);
    if (parts.body->GetType() == kObjectPolygon)
      ApplyMaterialZones(parts.body, b.doc, state->body_zones, b.emits, nullptr);
  }
}

// Lens: the procedural model's, the model's mesh, or a lens generator.
void BuildLens(ModelBuild& b) {
  if (!b.lens_mounted) return;
  const ProjectorState* state = b.state;
  BaseObject*& lens = b.parts.lens;
  bool lens_taken = false;
  // A lens generator is made anew in every build; only a lens made of a mesh is looked for in the
  // earlier tree.
  if (b.db && state->procedural_build_lens) {
    // On its mount on the casing's front face, turned by the casing's roll.
    lens = MakeLensGeneratorChild(state->procedural_model, state->procedural_model_pose,
                                  b.base + state->procedural_mount);
  } else {
    if (b.db && state->has_lens_mesh) {
      lens = b.reuse.Take(1, "Lens", kObjectPolygon, &b.copies_only[1]);
      lens_taken = lens || b.copies_only[1];
      if (!lens_taken && (lens = MeshObject(state->lens_mesh))) AddPhongTag(lens, 70);
    } else if ((lens = BaseObject::Alloc(kLensGeneratorId))) {
      const LensRecord r = b.db ? state->fallback_lens : CustomLensRecord(b.data);
      BaseContainer* bc = lens->GetDataInstance();
      bc->SetInt32(kLensType, r.lens_type);
      bc->SetFloat(kLensDiameter, r.diameter);
      // Lengths of 0 or below are raised to 0.001 cm, so the generator gets a positive length for
      // each section.
      bc->SetFloat(kLensLength1, std::max(r.l1, 0.001));
      bc->SetFloat(kLensLength2, std::max(r.l2, 0.001));
      bc->SetFloat(kLensLength3, std::max(r.l3, 0.001));
      // SetMl replaces the position along with the axes, so it has to come before the SetRelPos
      // below.
      lens->SetMl(LensFrameMatrix(0, Vector{}));
    }
    if (lens) {
      lens->SetName("Lens");
      lens->SetRelPos(b.base);
    }
  }
  if (lens) lens->InsertUnder(b.root);
  if (b.db && lens && !lens_taken) {
    DressPart(b.doc, lens, state->lens_material_id, false, Vector{1, 1, 1});
    if (lens->GetType() == kObjectPolygon)
      ApplyMaterialZones(lens, b.doc, state->lens_zones, b.emits,
                         b.emits ? LinkedLensOnMaterial(b.op, b.doc) : nullptr);
  }
}

// Chassis: the custom frame, or the database frame's mesh.
void BuildChassis(ModelBuild& b) {
  const ProjectorState* state = b.state;
  BaseObject*& chassis = b.parts.chassis;
  // The custom frame depends on parameters as well as on the state, so it is not taken from the
  // earlier tree. Its different name also keeps it from being mistaken for a Chassis mesh there.
  if (GetProjectorFrameChoice(b.data) == 1) {
    if ((chassis = MakeCustomChassis(b.data, b.size))) {
      chassis->SetRelPos(b.centre);
      chassis->InsertUnderLast(b.root);
    }
  } else if (b.db && state->has_frame_mesh && !state->frame_mesh.points.empty()) {
    // Three outcomes: the earlier mesh is taken with its tags; only the units' copies are taken
    // and nothing is built for the root; or a new mesh is made, named and dressed.
    if (!(chassis = b.reuse.Take(2, "Chassis", kObjectPolygon, &b.copies_only[2])) && !b.copies_only[2] &&
        (chassis = MeshObject(state->frame_mesh))) {
      chassis->SetName("Chassis");
      AddPhongTag(chassis, 80);
      DressPart(b.doc, chassis, state->frame_material_id, false, Vector{1, 1, 1});
    }
    if (chassis) {
      chassis->SetRelPos(b.base);
      chassis->InsertUnderLast(b.root);
    }
  }
}

// Accessories, then the optional chosen one, each that has a mesh.
void BuildAccessories(ModelBuild& b) {
  if (!b.db) return;
  const ProjectorState* state = b.state;
  BaseObject*& accessories = b.parts.accessories;
  std::vector<const ProjectorAccessory*> list;
  for (const ProjectorAccessory& a : state->accessories) list.push_back(&a);
  if (state->has_chosen_accessory) list.push_back(&state->chosen_accessory);
  if ((accessories = b.reuse.Take(3, "Accessories", kObjectNull, &b.copies_only[3]))) {
    accessories->SetRelPos(b.base);
    accessories->InsertUnderLast(b.root);
  }
  // The earlier null brings its meshes along, so building any would double them.
  if (accessories || b.copies_only[3]) list.clear();
  for (const ProjectorAccessory* a : list) {
    if (!a->has_mesh || a->mesh.points.empty()) continue;
    BaseObject* mesh = MeshObject(a->mesh);
    if (!mesh) continue;
    // The null is made with the first usable mesh, so a model without accessory meshes gets no
    // empty null.
    if (!accessories) {
      if (!(accessories = MakeNull("Accessories"))) {
        BaseObject::Free(mesh);
        break;
      }
      accessories->SetRelPos(b.base);
      accessories->InsertUnderLast(b.root);
    }
    mesh->SetName(a->name);
    AddPhongTag(mesh, 80);
    DressPart(b.doc, mesh, a->material_id, false, state->body_colour);
    mesh->InsertUnderLast(accessories);
  }
}

// The picture's box: the model's fixed shift and matrix, or the custom matrix.
ProjectionContext ModelProjection(const ModelBuild& b) {
  ProjectionContext projection;
  projection.lens_mounted = b.lens_mounted;
  if (b.db) {
    projection.fixed_x = b.state->fixed_shift_x;
    projection.fixed_y = b.state->fixed_shift_y;
    // Converted to double first, or 1080 / 1920 would be 0 in integers; the width counts as at
    // least 1, so that a width of 0 does not become the divisor.
    projection.box_aspect = double(b.state->matrix_height) / std::max(b.state->matrix_width, 1);
  } else {
    projection.box_aspect =
        CustomMatrixSide(*b.data, kProjCustomMatrixH) / double(CustomMatrixSide(*b.data, kProjCustomMatrixW));
  }
  return projection;
}

}  // namespace

BaseObject* BuildProjectorHierarchy(BaseObject* op, const ProjectorState* given, Vector* out_direction,
                                    Vector* out_exit, bool* out_exit_valid, BaseObject* earlier_root) {
  const BaseContainer* data = op ? op->GetDataInstance() : nullptr;
  if (!data) return nullptr;
  // Source 0 is the database. Any other source leaves out_exit and out_exit_valid untouched and
  // uses neither the given state nor the earlier tree.
  if (data->GetInt32(kProjSource) != 0) return BuildCustomProjectorHierarchy(op, out_direction);

  ProjectorState loaded;
  const ProjectorState* state = given;
  if (!state) {
    LoadProjectorState(data, &loaded);
    state = &loaded;
  }
  const bool db = state->loaded;
  BaseObject* root = MakeRoot(true);
  if (!root) return nullptr;
  if (out_direction) *out_direction = db ? DatabaseProjectionDirection(*state) : Vector{0, 0, -1};
  const bool lens_mounted = ProjectorHasLens(data);
  const StackPlan plan = PlanStack(data, state);
  // Without a loaded state the parts come from the custom fields, which may have changed since the
  // earlier tree, so nothing is reused.
  EarlierTree earlier(db ? earlier_root : nullptr);
  PartReuse reuse{earlier, plan, {}};
  const Vector base = db ? state->model_shift : Vector{};
  const Vector size = db ? state->body_size : CustomBodySize(*data);
  const Vector front = db ? base + state->body_box_origin : Vector{};
  ModelBuild b{op, data, state, db, root, op->GetDocument(), lens_mounted, lens_mounted && ProjectorEmits(op),
               base, size, front, front + Vector{0, 0, size.z / 2}, reuse, {}, {}};

  // The lens goes to the front of the children, and chassis and accessories go to the back, which
  // gives lens, body, chassis, accessories before units and projection objects are added.
  BuildBody(b);
  // Without a state the exit is the middle of the body's underside: a body of 80 x 40 x 110 cm
  // gives (0, -20, 55).
  if (out_exit)
    *out_exit = db ? DatabaseLensExitPoint(*state) : Vector{b.centre.x, b.centre.y - size.y / 2, b.centre.z};
  if (out_exit_valid) *out_exit_valid = true;
  BuildLens(b);
  BuildChassis(b);
  BuildAccessories(b);
  FinishMachine(op, root, b.parts, plan, &reuse.sources, ModelProjection(b));
  return root;
}

void FinishProjectorTree(BaseObject* op, BaseObject* root, BaseObject* earlier_root, const Vector& direction,
                         const ProjectorState* state, bool rendering, const GoboRequest* render_context) {
  const BaseContainer* data = op && root ? op->GetDataInstance() : nullptr;
  if (!data) return;
  const bool db = data->GetInt32(kProjSource) == 0 && state && state->loaded;
  const double fixed_x = db ? state->fixed_shift_x : 0, fixed_y = db ? state->fixed_shift_y : 0;
  const double sx = data->GetFloat(kProjShiftH) + fixed_x, sy = data->GetFloat(kProjShiftV) + fixed_y;

  // The earlier camera is moved over rather than made again, so it stays the same object; its
  // settings are renewed in either case. Only direct children of the earlier root are searched.
  BaseObject* camera = nullptr;
  for (BaseObject* c = earlier_root ? earlier_root->GetDown() : nullptr; c && !camera; c = c->GetNext())
    if (c->GetType() == kObjectCamera && c->GetName() == String("ProjectorCamera")) camera = c;
  if (camera) {
    camera->Remove();
  } else {
    camera = MakeProjectorCamera();
  }
  if (camera) {
    ConfigureProjectorCamera(camera, direction, ReadProjectionOptics(data, sx, sy));
    camera->InsertUnder(root);
  }

  const double brightness =
      rendering ? 1.0 : ProjectorBrightness(*data);
  const StackPlan plan = PlanStack(data, db ? state : nullptr);
  const common_drave::StackShiftFlags mode = common_drave::StackShiftMode(
      plan.stacked, GetFloatOrDefault(data, kProjThrowRatio, 1),
      data->Contains(kProjStackLights) ? data->GetBool(kProjStackLights) : true);
  // One request shared by all calls: the pointer that context_for returns holds its slot only
  // until the next call, so it must be used at once.
  GoboRequest slot_context;
  const auto context_for = [&](Int32 slot) -> const GoboRequest* {
    if (!render_context) return nullptr;
    slot_context = *render_context;
    slot_context.slot = slot;
    return &slot_context;
  };
  if (mode.single)
    UpdateProjectionChildren(root, direction, ReadProjectionOptics(data, sx, sy), brightness, context_for(0));
  if (!mode.per_unit) return;
  const bool map_cameras = GetProjectorPref1050() && !data->GetBool(kProjKeepsViewportLight);
  for (BaseObject* unit = root->GetDown(); unit; unit = unit->GetNext()) {
    const BaseContainer* u = unit->GetDataInstance();
    if (unit->GetType() != kObjectNull || !u->Contains(kProjUnitRow)) continue;
    const int32_t row = u->GetInt32(kProjUnitRow), column = u->GetInt32(kProjUnitColumn);
    // Units are matched by row and column, not by their place among the children. A unit without a
    // frame in the plan is skipped.
    const auto frame = std::find_if(plan.frames.begin(), plan.frames.end(),
                                    [&](const StackUnitFrame& f) { return f.row == row && f.column == column; });
    if (frame == plan.frames.end()) continue;
    const ProjectionOptics optics = ReadProjectionOptics(data, frame->shift_x + fixed_x, frame->shift_y + fixed_y);
    UpdateProjectionChildren(unit, direction, optics, brightness, context_for(StackUnitId(row, column)));
    if (!map_cameras) continue;
    BaseObject* map = BaseObject::Alloc(kObjectCamera);
    if (!map) continue;
    map->SetName("StackMapCamera");
    map->SetMl(DirectionMatrix(NormalizeVector(direction)));
    SetCameraIntrinsics(map, common_drave::ProjectorCameraIntrinsics(optics.throw_ratio, optics.aspect, optics.offset));
    map->GetDataInstance()->SetInt32(kProjStackUnitId, StackUnitId(row, column));
    map->SetNBit(kStackMapCameraNodeBit, true);
    map->InsertUnder(unit);
  }
}

BaseObject* BuildCustomProjectorHierarchy(BaseObject* op, Vector* out_direction) {
  const BaseContainer* data = op ? op->GetDataInstance() : nullptr;
  if (!data) return nullptr;
  BaseObject* root = MakeRoot(false);
  if (!root) return nullptr;
  const LensRecord record = CustomLensRecord(data);
  const LensPose placement = ResolveModelPlacementCm(record);
  if (out_direction) *out_direction = placement.exit_direction;
  // Moving the body by the negated exit point puts the exit on the root's origin: an exit at (10,
  // -5, 0) places the body at (-10, 5, 0).
  const Vector body_point = -placement.exit_point;
  const Vector size{record.body_width, record.body_height, record.body_depth};
  MachineParts parts;

  // Body: the casing mesh dressed with its casing material, or a cube.
  const common_drave::Mesh3D casing_mesh = common_drave::BuildCasingMesh({size.x / 100, size.y / 100, size.z / 100});
  if ((parts.body = MeshToPolygonObject(casing_mesh, 100))) {
    parts.body->SetRelPos(body_point);
    CustomCasing current = CustomCasingFromFields(*data);
    current.mount_x = placement.mount_x;
    current.mount_y = placement.mount_y;
    CustomCasing stored = current;
    // The copy is set back on failure, since a read that stops half way may have left mixed values
    // in it.
    if (!ReadCustomCasingParams(*data, &stored)) stored = current;
    BaseDocument* doc = op->GetDocument();
    BaseMaterial* mat = nullptr;
    // The stored casing is used only while its material name equals the one the present fields
    // give; an outdated one falls through to the plain display colour, as does a projector without
    // a document.
    if (doc && CustomCasingMaterialName(stored, stored.colour) == CustomCasingMaterialName(current, current.colour))
      mat = GetOrCreateCasingMaterial(doc, stored, stored.colour);
    if (mat) {
      AttachMaterialTag(parts.body, mat, String(), nullptr);
    } else {
      SetDisplayColour(parts.body, current.colour);
    }
  } else if ((parts.body = BaseObject::Alloc(kObjectCube))) {
    parts.body->GetDataInstance()->SetVector(kCubeSize, size);
    parts.body->SetRelPos(body_point + Vector{0, 0, size.z / 2});
  }
  if (parts.body) {
    parts.body->SetName("Body (Custom)");
    parts.body->InsertUnder(root);
  }

  if ((parts.lens = MakeLensGeneratorChild(record, placement, body_point))) {
    parts.lens->InsertUnder(root);
    ApplyLensGlassMaterials(parts.lens, op, op->GetDocument(), ProjectorEmits(op));
  }

  if (GetProjectorFrameChoice(data) == 1 && (parts.chassis = MakeCustomChassis(data, size))) {
    // The frame is placed by its centre, while the casing stands on its front face, hence the half
    // depth: 55 cm for a depth of 110.
    parts.chassis->SetRelPos(body_point + Vector{0, 0, size.z / 2});
    parts.chassis->InsertUnder(root);
  }

  ProjectionContext projection;
  projection.lens_mounted = true;
  projection.custom = true;
  projection.box_aspect =
      CustomMatrixSide(*data, kProjCustomMatrixH) / double(CustomMatrixSide(*data, kProjCustomMatrixW));
  FinishMachine(op, root, parts, PlanStack(data, nullptr), nullptr, projection);
  return root;
}

}  // namespace talvo
