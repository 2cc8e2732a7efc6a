// The "Custom Projector" object: its node data class, instance data, state record and the
// creation defaults of its parameters.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cinema/object.h"
#include "cinema/threads.h"
#include "geometry/custom_projector_preset.h"
#include "geometry/procedural_casing.h"
#include "mathematics/point2d.h"
#include "projector/builders/model_placement.h"
#include "projector/projector_build_memory.h"
#include "projector/projector_drag_state.h"
#include "projector/projector_params.h"
#include "projector/projector_state_cache.h"
#include "projector/viewport/gauge_layout.h"
#include "projector/viewport/projector_handles.h"
#include "projector/viewport/viewport_bitmaps.h"
#include "projectordatabase/frame_accessory_choices.h"
#include "projectordatabase/material_resolution.h"

namespace talvo {

struct ProjectorLightInfo;

// A mesh as host arrays: 3 doubles per point, 4 indices per polygon (a triangle repeats its
// third index), uvs (u, v, 0) only when the model has one per point.
struct HostMesh {
  std::vector<cinema::Vector> points;
  std::vector<int32_t> polygons;
  std::vector<cinema::Vector> uvs;
};

struct ProjectorAccessory {
  int32_t id = 0;
  std::string name;
  int32_t conflict = 0;  // 0 none, 1 shadowed
  int32_t material_id = 0;
  bool has_mesh = false;
  HostMesh mesh;
};

struct AccessoryCollision {
  int32_t id = 0;
  bool is_frame = false;
  std::string display_name;
};

// What the database says about the chosen model and lens; lengths in centimetres, host axes.
struct ProjectorState {
  bool loaded = false;
  bool relation_found = false;
  int32_t model_id = 0;
  int32_t lens_id = 0;
  int32_t body_material_id = 0;
  int32_t lens_material_id = 0;
  std::vector<common_drave::MaterialZone> body_zones;
  std::vector<common_drave::MaterialZone> lens_zones;
  cinema::Vector body_colour{1, 1, 1};
  int32_t matrix_width = 1920, matrix_height = 1080;
  int32_t image_ratio_h = 0, image_ratio_v = 0;
  bool quad_pixel_drive = false;
  cinema::Vector body_size{80, 40, 110};
  bool has_body_offset = false;
  cinema::Vector body_offset;
  bool has_model_origin = false;
  cinema::Vector model_origin;  // the body base: centre of the body's bottom face
  cinema::Vector base_pivot;    // bottom centre that the model turns about, known or not
  cinema::Vector model_shift;   // model frame to the root's: brings the lens exit to the origin
  bool has_body_mesh = false;
  HostMesh body_mesh;
  double lumens = 5000;
  double loss_wide = -1, loss_tele = -1;
  int32_t stack_max_without_frame = 0;
  double stack_height_without_frame = -1;  // metres
  bool frame_resolved = false;
  int32_t frame_id = 0;
  std::string frame_name;
  int32_t frame_type = 0, stack_max_table_mount = -1, stack_max_ceiling_mount = -1;
  double frame_stack_height = -1, frame_weight = -1;
  int32_t frame_conflict = 0, frame_material_id = 0;
  bool has_frame_mesh = false;
  HostMesh frame_mesh;
  cinema::Vector frame_size;
  std::vector<ProjectorAccessory> accessories;
  bool has_chosen_accessory = false;
  ProjectorAccessory chosen_accessory;
  std::vector<AccessoryCollision> collisions;
  double weight = -1, power = -1;
  double throw_ratio_min = 0.8, throw_ratio_max = 1.5;
  double shift_h_min = -1, shift_h_max = 1, shift_v_min = -1, shift_v_max = 1;
  std::string formula_lw_sw, formula_lt_sw, formula_lw_l, formula_lt_l;
  double fixed_shift_x = 0, fixed_shift_y = 0;
  bool has_lens_offset = false;
  cinema::Vector lens_offset;
  bool has_projection_direction = false;
  cinema::Vector projection_direction{0, 0, 1};
  bool has_lens_extent = false;
  double lens_diameter = 10, lens_length = 5;
  bool procedural_body = false, procedural_lens = false, procedural_pose = false;
  LensRecord procedural_model;
  LensPose procedural_model_pose;  // the casing pose values that follow the procedural model
  cinema::Vector procedural_body_position;
  bool procedural_build_lens = false;  // the procedural model builds its lens
  cinema::Vector procedural_mount;     // where the procedural casing frame's origin goes
  bool has_body_center = false;
  cinema::Vector body_center;      // centre of the body's bounding box
  cinema::Vector body_box_origin;  // centre of the body's front face
  cinema::Vector lens_exit{0, -20, 55};  // in the model's frame
  bool has_fallback_lens = true;
  LensRecord fallback_lens;
  bool has_lens_mesh = false;
  HostMesh lens_mesh;
  std::vector<std::pair<double, double>> image_circle;
  double aspect = 0.5625;

  // Copies a procedural casing (metres, library axes) into the procedural model and its
  // pose: lengths x 100, third point components x -100, third direction components negated.
  static void StorePlacementCm(ProjectorState& state, const common_drave::ProceduralDbCasing& casing);
};

// The aim data written with the scene (interaction mode, target, follow point, lens offset).
struct ProjectorInteractionState {
  int32_t mode = 0;
  cinema::Vector target;
  bool has_target = false;
  cinema::Vector follow;
  bool has_follow = false;
  cinema::Vector lens_offset;
};

// Writes the custom fields as parameters, lengths in centimetres (metres x 100); with rounding
// those values are rounded to 1e-6. A lens type other than 1 or 2 is written as 0.
void WriteCustomFieldsToParams(cinema::BaseContainer* bc, const common_drave::CustomProjectorFields& fields,
                               bool rounding);

// Registers the projector object ("Custom Projector").
bool RegisterProjectorGenerator();

}  // namespace talvo

namespace cinema {

class ProjectorGenerator : public ObjectData {
 public:
  static NodeData* Alloc(GeListNode* node);
  // Cancels the pending casing timer.
  ~ProjectorGenerator() override;

  bool Init(GeListNode* node, bool is_clone_init) override;
  bool Read(GeListNode* node, HyperFile* file, Int32 level) override;
  bool Write(const GeListNode* node, HyperFile* file) const override;
  bool CopyTo(NodeData* dest, const GeListNode* source, GeListNode* dest_node, Int32 flags,
              AliasTrans* translator) const override;
  bool AddToExecution(BaseObject* op, PriorityList* list) override;
  // The attribute page's buttons and edits, handle drags and document events.
  bool Message(GeListNode* node, Int32 type, void* data) override;
  void CheckDirty(BaseObject* op, const BaseDocument* doc) override;
  // The execution pass at the three registered priorities; always Ok.
  ExecutionResult Execute(BaseObject* op, BaseDocument* doc, Int32 priority, Int32 flags) override;
  // The cache when nothing changed; otherwise follows the object's motion with the aim and
  // builds a new tree turned onto the beam.
  BaseObject* GetVirtualObjects(BaseObject* op, const HierarchyHelp* hh) override;
  // Sets the object's rotation past its protection tag and remembers the orientation.
  void SetProjectorRotation(BaseObject* op, const Matrix& rotation);
  // The viewport drawing (projector_drawing.h).
  Int32 Draw(BaseObject* op, Int32 pass, BaseDraw* bd, BaseDrawHelp* bh) override;

  // The handles (projector_handles.cpp).
  Int32 DetectHandle(BaseObject* op, BaseDraw* bd, Int32 x, Int32 y, Int32 qualifier) override;
  bool MoveHandle(BaseObject* op, BaseObject* original, const Vector& mouse_pos, Int32 hit_id, Int32 qualifier,
                  BaseDraw* bd) override;
  Int32 GetHandleCount(const BaseObject* op) const override;
  void GetHandle(BaseObject* op, Int32 i, HandleInfo& info) override;
  void SetHandle(BaseObject* op, Int32 i, Vector p, const HandleInfo& info) override;
  // A click on a handle or its toolbar button begins its interaction; on the banking handle a
  // second click within 400 ms resets the rotation instead (true).
  bool ClickHandle(BaseObject* op, BaseContainer* bc, Int32 id);

  // The attribute page: which entries show, their lists and names, which are enabled, the
  // computed values and the edits of the gadgets and shifts.
  bool GetDDescription(const GeListNode* node, Description* description, Int32& flags) const override;
  bool GetDEnabling(const GeListNode* node, const DescID& id, const GeData& value, Int32 flags,
                    const BaseContainer* item_description) const override;
  bool GetDParameter(const GeListNode* node, const DescID& id, GeData& value, Int32& flags) const override;
  bool SetDParameter(GeListNode* node, const DescID& id, const GeData& value, Int32& flags) override;

  // The projector as a light source from its parameters, state and last build; false (info
  // untouched) without a container, or for a database projector without a lens.
  bool GetProjectorLightInfo(const BaseObject* op, talvo::ProjectorLightInfo* info) const;

  // Records the matrix of a build (the generator's build sets it).
  void RememberBuildMatrix(const Matrix& mg);

  // The state cache's refreshes and queries (projector_state_cache.h).
  std::shared_ptr<const talvo::ProjectorState> ResolveState(const BaseContainer* bc);
  std::shared_ptr<const talvo::ProjectorState> CurrentState() const;
  talvo::LensShiftZone CurrentShiftZone() const;
  void InvalidateState();
  void ForceStateRefresh();
  void RefreshShiftZoneFromState();
  void RefreshCustomShiftZone(const BaseContainer* bc);
  void RefreshStackUnitPolygons(const BaseContainer* bc);
  std::vector<common_drave::Point2D> CurrentStackUnitPolygons() const;
  common_drave::Point2D ShiftFromImagePoint(double h, double v) const;
  common_drave::Point2D ShiftAxisFromDrag(bool horizontal, double h, double v, double value) const;

  // ApplyRequestedScreenWidth with the distance from the lens to the aim target (0 without a
  // target): the lens is the follow point, else the object's matrix applied to the negated
  // lens offset.
  bool ApplyScreenWidthAtTargetDistance(BaseContainer* bc, double requested_width, const BaseObject* op);

  // Viewport bitmaps: the name band of the text at width x height pixels with the side margin
  // (none below 8 x 6 pixels), and the 8 x 8 dark panel tile. Any drawing thread may call them.
  talvo::NameBandBitmap GetNameBandBitmap(const String& text, Int32 width, Int32 height, Int32 inset);
  const BaseBitmap* GetPanelTileBitmap();

  // The instance's parts: the state cache (any thread), the persisted aim data, the memory of
  // the builds and the bookkeeping of the current handle or pad drag (main thread).
  talvo::ProjectorStateCache& StateCache() { return cache_; }
  const talvo::ProjectorStateCache& StateCache() const { return cache_; }
  talvo::ProjectorInteractionState& Aim() { return aim_; }
  const talvo::ProjectorInteractionState& Aim() const { return aim_; }
  talvo::ProjectorBuildMemory& BuildMemory() { return memory_; }
  const talvo::ProjectorBuildMemory& BuildMemory() const { return memory_; }
  talvo::ProjectorDragState& Drag() { return drag_; }
  const talvo::ProjectorDragState& Drag() const { return drag_; }
  talvo::ViewportBitmapCache& ViewportBitmaps() { return viewport_bitmaps_; }
  // Pixels per picture width of the display's lens-shift diagram, set while drawing.
  std::atomic<double>& HudScale() { return hud_scale_; }
  const std::atomic<double>& HudScale() const { return hud_scale_; }
  // The handle under the cursor at the last hover (-1 none); read while drawing.
  std::atomic<Int32>& HoverHandle() { return hover_handle_; }
  const std::atomic<Int32>& HoverHandle() const { return hover_handle_; }

 private:
  talvo::ProjectorStateCache cache_;
  talvo::ProjectorInteractionState aim_;
  talvo::ProjectorBuildMemory memory_;
  talvo::ProjectorDragState drag_;
  talvo::ViewportBitmapCache viewport_bitmaps_;
  std::atomic<double> hud_scale_{1.0};
  std::atomic<Int32> hover_handle_{-1};
};

}  // namespace cinema

namespace talvo {

// A fresh instance outside any object (self tests and probes).
std::unique_ptr<cinema::ProjectorGenerator, void (*)(cinema::ProjectorGenerator*)> NewProjectorGenerator();

// The distance from the lens (the follow point, else the object's matrix applied to the negated
// lens offset) to the aim target as 60014; nothing when locked, without target or closer than 0.001.
void UpdateTargetDistance(cinema::BaseObject* op, bool locked);
// The throw distance input of that distance (from 0.001 on), when there is a target.
void ApplyTargetDistance(cinema::BaseObject* op, cinema::BaseContainer* data);
// The optics after the distance d is applied: the lens mode 2001 decides whether the width
// (engine mode 1: 2003 and 2002) or the throw ratio 2008 follows; 60014 := d. Nothing when the
// library finds d below its minimum.
void ApplyThrowDistanceInput(cinema::BaseContainer* data, double d);

// Writes the saved aim state 1068537 of the object into the container.
void StoreAimContainer(const cinema::BaseObject* op, cinema::BaseContainer* bc);

}  // namespace talvo
