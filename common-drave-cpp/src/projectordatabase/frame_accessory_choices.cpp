/*
 * Turns the accessory relations of one projector and lens into menu entries, a compatibility
 * record and frame details. CollectAccessoryCandidates reads the relations and copies labels,
 * frame status and conflict into plain candidates. MakeAccessoryChoices and
 * ResolveCompatFromCandidates then decide from those candidates alone, without the database. The
 * Fill functions go back to the database for material and mesh data once an entry has been
 * accepted. No state is kept between calls, except in the LensClashWatch that the caller owns.
 */
#include "projectordatabase/frame_accessory_choices.h"

#include <algorithm>
#include <cmath>

#include "geometry/mesh3d.h"
#include "optics/shift/stack_layout.h"
#include "projectordatabase/material_resolution.h"

namespace common_drave {
namespace {

// Returns one of its arguments by reference, so both must outlive the result; the callers here
// copy it at once.
const std::string& LabelOrRef(const std::string& label, const std::string& ref) {
  return label.empty() ? ref : label;
}

// The frame flag is part of the key: a frame's id looked up as a hand accessory gives null. With
// duplicates the first match wins. The pointer goes into the caller's vector and holds only while
// that is unchanged.
const AccessoryCandidate* FindCandidate(const std::vector<AccessoryCandidate>& candidates, int32_t id,
                                        bool is_frame) {
  for (const AccessoryCandidate& c : candidates) {
    if (c.IdAccessory == id && c.IsFrame == is_frame) return &c;
  }
  return nullptr;
}

// Material and model fields stay at their defaults here; FillCompatAccessoryModel sets them later.
CompatAccessory CompatFrom(const AccessoryCandidate& c) {
  CompatAccessory entry;
  entry.IdAccessory = c.IdAccessory;
  entry.Name = LabelOrRef(c.Label, c.Ref);
  entry.ConflictType = c.ConflictType;
  return entry;
}

// A mesh that can be measured and drawn: built, not procedural, with vertices.
const Mesh3D* SolidModel(const ProjectorDatabase& db, const std::string& name) {
  const Mesh3D* mesh = db.GetModel3DGeometry(name);
  return mesh != nullptr && !mesh->procedural && !mesh->vertices.empty() ? mesh : nullptr;
}

}  // namespace

// The views point at string literals, so they stay valid after the return. The leading space lets
// the text be appended directly to a display label.
std::string_view ConflictLabelSuffix(int32_t conflict_type) {
  switch (conflict_type) {
    case kConflictShadow: return " -- shadowed by the lens";
    case kConflictBody: return " -- collides with the lens";
    default: return {};
  }
}

// A stored choice wins over the flag: 1007 with the flag set stays 1007, while 0 with the flag set
// becomes 1.
int32_t ResolveStackFrameChoice(int32_t stored_choice, bool legacy_custom_frame) {
  if (stored_choice != 0) return stored_choice;
  return legacy_custom_frame ? 1 : 0;
}

bool IsAutomaticTypeLabel(std::string_view type_label) {
  // The whole label must match: "Cap" and "CAP" pass, "caps" and "cap " fail here on their length.
  if (type_label.size() != 3) return false;
  std::string lower(type_label);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower == "cap";
}

// An accessory whose type has no row is not automatic, so it stays among those offered by hand.
bool IsAutomaticAccessoryType(const ProjectorDatabase& db, const AccessoryRow& accessory) {
  const LookupRow* type = db.FindAccessoryType(accessory.IdAccessoryType);
  return type != nullptr && IsAutomaticTypeLabel(type->Label);
}

bool AccessoryConflictBlocks(int32_t conflict_type) { return conflict_type == kConflictBody; }

std::vector<AccessoryCandidate> CollectAccessoryCandidates(const ProjectorDatabase& db, int32_t id_projector,
                                                           int32_t id_lens) {
  std::vector<AccessoryCandidate> candidates;
  if (id_projector <= 0) return candidates;
  for (const ProjectorAccessoryRow* link : db.ProjectorAccessoriesOf(id_projector)) {
    const AccessoryRow* accessory = db.FindAccessory(link->IdAccessory);
    if (accessory == nullptr) continue;
    // Added only after the accessory was found, so no empty candidate is left behind. The
    // reference is used only within this pass, since the next emplace_back may move the elements.
    AccessoryCandidate& c = candidates.emplace_back();
    c.IdAccessory = accessory->IdAccessory;
    c.Label = accessory->Label;
    c.Ref = accessory->Ref;
    if (const LookupRow* type = db.FindAccessoryType(accessory->IdAccessoryType)) c.TypeLabel = type->Label;
    // The frame row alone decides what counts as a frame; a missing frame type only leaves its
    // label empty.
    if (const AccessoryFrameRow* frame = db.FindAccessoryFrame(accessory->IdAccessory)) {
      c.IsFrame = true;
      if (const LookupRow* frame_type = db.FindFrameType(frame->IdFrameType)) c.FrameTypeLabel = frame_type->Label;
    }
    c.ConflictType = id_lens > 0 ? db.ConflictTypeOf(id_projector, id_lens, accessory->IdAccessory) : kConflictNone;
  }
  return candidates;
}

std::vector<FrameAccessoryChoice> MakeAccessoryChoices(const std::vector<AccessoryCandidate>& candidates,
                                                       bool frames) {
  std::vector<FrameAccessoryChoice> choices;
  for (const AccessoryCandidate& c : candidates) {
    if (c.IsFrame != frames) continue;
    // Applies to the accessory list only: a frame whose accessory type reads "cap" is still listed
    // among the frames.
    if (!frames && IsAutomaticTypeLabel(c.TypeLabel)) continue;
    FrameAccessoryChoice& choice = choices.emplace_back();
    choice.IdAccessory = c.IdAccessory;
    choice.ChoiceCode = FrameChoiceFromFrameId(c.IdAccessory);
    choice.IsFrame = frames;
    choice.Name = LabelOrRef(c.Label, c.Ref);
    if (choice.Name.empty()) choice.Name = frames ? "Frame" : "Accessory";
    choice.TypeText = frames ? c.FrameTypeLabel : c.TypeLabel;
    // A frame "Rig" of type "Truss" shows as "Rig (Truss)", an accessory "Rig" of that type as
    // "Truss - Rig"; without a type the name stands alone.
    if (choice.TypeText.empty()) {
      choice.DisplayLabel = choice.Name;
    } else if (frames) {
      choice.DisplayLabel = choice.Name + " (" + choice.TypeText + ")";
    } else {
      choice.DisplayLabel = choice.TypeText + " - " + choice.Name;
    }
    // Added before the sort, so the suffix takes part in the order.
    choice.DisplayLabel += ConflictLabelSuffix(c.ConflictType);
    choice.ConflictType = c.ConflictType;
    choice.Collides = c.ConflictType == kConflictBody;
  }
  // std::string compares its bytes as unsigned values, a prefix first.
  std::sort(choices.begin(), choices.end(),
            [](const FrameAccessoryChoice& a, const FrameAccessoryChoice& b) { return a.DisplayLabel < b.DisplayLabel; });
  return choices;
}

std::vector<FrameAccessoryChoice> ListAccessoryChoices(const ProjectorDatabase& db, int32_t id_projector,
                                                       int32_t id_lens, bool frames) {
  return MakeAccessoryChoices(CollectAccessoryCandidates(db, id_projector, id_lens), frames);
}

std::vector<FrameAccessoryChoice> ListAddableAccessories(const std::vector<AccessoryCandidate>& candidates,
                                                         const std::vector<int32_t>& hand_ids) {
  std::vector<FrameAccessoryChoice> choices = MakeAccessoryChoices(candidates, false);
  // Shadowed accessories stay addable; only collisions and ids already added are removed.
  std::erase_if(choices, [&](const FrameAccessoryChoice& c) {
    return c.Collides || std::find(hand_ids.begin(), hand_ids.end(), c.IdAccessory) != hand_ids.end();
  });
  return choices;
}

FrameAccessoryCompat ResolveCompatFromCandidates(const std::vector<AccessoryCandidate>& candidates,
                                                 int32_t frame_choice, const std::vector<int32_t>& hand_ids) {
  FrameAccessoryCompat record;
  record.FrameChoice = frame_choice;
  record.IsCustomFrame = frame_choice == 1;

  // A choice that yields no positive id, or names a frame the projector does not accept, leaves
  // the default record with Found false.
  if (const int32_t frame_id = FrameIdFromFrameChoice(frame_choice); frame_id > 0) {
    if (const AccessoryCandidate* c = FindCandidate(candidates, frame_id, true)) {
      record.Frame.Found = true;
      record.Frame.IdAccessory = frame_id;
      record.Frame.Name = LabelOrRef(c->Label, c->Ref);
      record.Frame.ConflictType = c->ConflictType;
    }
  }

  for (const AccessoryCandidate& c : candidates) {
    // A colliding cap is dropped without an entry in Clashes. Caps are not checked for duplicates,
    // so one listed twice by the projector appears twice.
    if (!c.IsFrame && IsAutomaticTypeLabel(c.TypeLabel) && c.ConflictType != kConflictBody) {
      record.AutomaticAccessories.push_back(CompatFrom(c));
    }
  }

  std::vector<int32_t> taken;
  for (const int32_t id : hand_ids) {
    // Keeps the first of repeated ids in the order given: with 5 accepted and 9 not a candidate,
    // {5, 0, 9, 5} gives {5}.
    if (id <= 0 || std::find(taken.begin(), taken.end(), id) != taken.end()) continue;
    const AccessoryCandidate* c = FindCandidate(candidates, id, false);
    if (c == nullptr || IsAutomaticTypeLabel(c->TypeLabel)) continue;
    record.HandAccessories.push_back(CompatFrom(*c));
    taken.push_back(id);
  }

  // Clashing entries are reported here but also remain in Frame and HandAccessories, so a caller
  // must remove them itself.
  if (record.Frame.Found && record.Frame.ConflictType == kConflictBody) {
    record.Clashes.push_back({record.Frame.IdAccessory, true, record.Frame.Name});
  }
  for (const CompatAccessory& hand : record.HandAccessories) {
    if (hand.ConflictType == kConflictBody) record.Clashes.push_back({hand.IdAccessory, false, hand.Name});
  }
  return record;
}

FrameAccessoryCompat BuildFrameAccessoryCompat(const ProjectorDatabase& db, int32_t id_projector, int32_t id_lens,
                                               int32_t frame_choice, const std::vector<int32_t>& hand_ids) {
  FrameAccessoryCompat record =
      ResolveCompatFromCandidates(CollectAccessoryCandidates(db, id_projector, id_lens), frame_choice, hand_ids);
  // Filling is limited to a found frame because the lookup needs its IdAccessory.
  if (record.Frame.Found) FillFrameDetails(db, record.Frame);
  for (CompatAccessory& entry : record.AutomaticAccessories) FillCompatAccessoryModel(db, entry);
  for (CompatAccessory& entry : record.HandAccessories) FillCompatAccessoryModel(db, entry);
  return record;
}

// Expects IdAccessory to be set, and keeps the Found, Name and ConflictType already resolved.
void FillFrameDetails(const ProjectorDatabase& db, FrameDetails& frame) {
  const AccessoryRow* accessory = db.FindAccessory(frame.IdAccessory);
  const AccessoryFrameRow* frame_row = db.FindAccessoryFrame(frame.IdAccessory);
  if (accessory == nullptr || frame_row == nullptr) {
    // The reset clears Found too, so a caller sees the frame as not chosen.
    frame = FrameDetails{};
    return;
  }
  frame.IdFrameType = frame_row->IdFrameType;
  frame.StackMaxTableMount = frame_row->StackMaxTableMount;
  frame.StackMaxCeilingMount = frame_row->StackMaxCeilingMount;
  frame.StackHeight = frame_row->StackHeight;
  frame.Weight = accessory->Weight;
  frame.IdPbrMaterial = ResolveEntityMaterial(db, *accessory).material_id;
  frame.Model3DName = accessory->Model3DName;
  if (frame.Model3DName.empty()) return;

  const Mesh3D* mesh = SolidModel(db, frame.Model3DName);
  if (mesh == nullptr) return;
  const MeshBounds bounds = MeshPointsBounds(*mesh);
  frame.HasExtents = bounds.valid;
  // The size is the span between the bounds: x from -0.4 to 0.6 gives 1.0, wherever the model's
  // origin lies.
  frame.SizeX = std::abs(bounds.maximum.x - bounds.minimum.x);
  frame.SizeY = std::abs(bounds.maximum.y - bounds.minimum.y);
  frame.SizeZ = std::abs(bounds.maximum.z - bounds.minimum.z);
  // Separate from the extents, since a mesh can have vertices to measure but no polygons.
  frame.HasPolygons = !mesh->polygons.empty();
}

void FillCompatAccessoryModel(const ProjectorDatabase& db, CompatAccessory& entry) {
  const AccessoryRow* accessory = db.FindAccessory(entry.IdAccessory);
  if (accessory == nullptr) return;
  entry.IdPbrMaterial = ResolveEntityMaterial(db, *accessory).material_id;
  entry.Model3DName = accessory->Model3DName;
  if (!entry.Model3DName.empty()) entry.HasGeometry = SolidModel(db, entry.Model3DName) != nullptr;
}

// Goes through the same resolving step as a chosen frame, with no hand accessories. A frame that
// collides with the lens is still found and carries its ConflictType.
FrameDetails DescribeFrameAccessoryForSheet(const ProjectorDatabase& db, int32_t id_projector, int32_t id_lens,
                                            int32_t id_frame_accessory) {
  if (id_frame_accessory <= 0) return {};
  FrameDetails frame = ResolveCompatFromCandidates(CollectAccessoryCandidates(db, id_projector, id_lens),
                                                   FrameChoiceFromFrameId(id_frame_accessory), {})
                           .Frame;
  if (frame.Found) FillFrameDetails(db, frame);
  return frame;
}

bool WatchLensForClashingAccessories(LensClashWatch& watch, int32_t id_projector, int32_t id_lens,
                                     bool any_clashing) {
  if (id_projector == watch.IdProjector && id_lens == watch.IdLens) return false;
  // Must be worked out before the watch is overwritten below. From (4, 10), a call with (4, 12)
  // counts as a lens change, one with (5, 12) does not. Lens 0 counts as known; only a negative
  // one does not.
  const bool lens_changed_from_known = id_projector == watch.IdProjector && watch.IdLens >= 0;
  // Stored even when the result is false, so a change is reported at most once and the next call
  // compares with this pair.
  watch = {id_projector, id_lens};
  return lens_changed_from_known && any_clashing;
}

}  // namespace common_drave
