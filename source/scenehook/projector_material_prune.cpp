#include "scenehook/projector_material_prune.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "cinema/threads.h"
#include "config/projector_builder.h"
#include "core/plugin_ids.h"
#include "database/shared_database.h"
#include "optics/display_colours.h"
#include "projector/builders/projector_casing.h"
#include "projector/projector_generator.h"
#include "projector/materials/projector_materials.h"
#include "projector/projector_params.h"
#include "projector/projector_state.h"
#include "projectordatabase/material_resolution.h"
#include "scenehook/projector_scenehook.h"

namespace talvo {

using namespace cinema;

namespace {

const Vector kWhite{1, 1, 1};

// The tinted name of the labelled material row, when there is one.
void AddMaterialName(const common_drave::ProjectorDatabase& db, int32_t id, const Vector& tint,
                     std::vector<std::string>* names) {
  if (const common_drave::PbrMaterialRow* row = common_drave::FindLabelledPbrMaterial(db, id))
    names->push_back(MaterialNameWithTint(String(row->Label), tint).GetUtf8());
}

void AddDatabaseProjectorNames(BaseObject* op, const BaseContainer& data, const common_drave::ProjectorDatabase& db,
                               std::vector<std::string>* names) {
  const int32_t model = data.GetInt32(kProjModel);
  const common_drave::MaterialPlan plan =
      common_drave::ResolveProjectorMaterialPlan(db, model, data.GetInt32(kProjLens), false);
  // Tinted as the projector's state tints its body: the chassis colour brightened.
  const Vector c = data.GetVector(kProjColour, kWhite);
  const common_drave::Colour body = common_drave::BrightenChassisColour({c.x, c.y, c.z});
  const Vector body_tint{body.r, body.g, body.b};
  if (plan.projector_found) {
    AddMaterialName(db, plan.entity.material_id, body_tint, names);
    MaterialNamesOfModel(db, plan.entity.model_name, names);
  }
  if (plan.lens_found) {
    AddMaterialName(db, plan.lens.material_id, kWhite, names);
    MaterialNamesOfModel(db, plan.lens.model_name, names);
  }
  // The chassis wears its frame's material untinted; the other accessories are tinted as the
  // body is, and so named.
  const auto add_accessory = [&](int32_t id, const Vector& tint) {
    if (const common_drave::AccessoryRow* row = db.FindAccessory(id))
      AddMaterialName(db, common_drave::ResolveEntityMaterial(db, *row).material_id, tint, names);
  };
  const int32_t frame_choice = GetProjectorFrameChoice(&data);
  if (frame_choice > 1000) add_accessory(frame_choice - 1000, kWhite);
  for (const common_drave::ProjectorAccessoryRow* row : db.ProjectorAccessoriesOf(model))
    if (!db.FindAccessoryFrame(row->IdAccessory)) add_accessory(row->IdAccessory, body_tint);
  auto* gen = op->GetNodeData<cinema::ProjectorGenerator>();
  const std::shared_ptr<const ProjectorState> state = gen ? gen->ResolveState(&data) : nullptr;
  if (!state || !state->loaded) return;
  for (const auto* zones : {&state->body_zones, &state->lens_zones})
    for (const common_drave::MaterialZone& zone : *zones) {
      AddMaterialName(db, zone.base_material_id, kWhite, names);
      AddMaterialName(db, zone.lit_material_id, kWhite, names);
    }
}

// The names one object needs (a builder's casing, a custom projector's casing, a database
// projector's body, lens, frame, accessories and zones).
void AddNeededNamesOf(BaseObject* op, const common_drave::ProjectorDatabase* db, std::vector<std::string>* names) {
  const BaseContainer* data = op->GetDataInstance();
  if (op->GetType() == kProjectorBuilderId) {
    String name;
    if (ProjectorBuilderCasingName(op, &name)) names->push_back(name.GetUtf8());
  } else if (op->GetType() == kProjectorGeneratorId && data) {
    if (data->GetInt32(kProjSource) != 0) {
      const CustomCasing casing = CustomCasingFromFields(*data);
      names->push_back(CustomCasingMaterialName(casing, casing.colour).GetUtf8());
    } else if (db) {
      AddDatabaseProjectorNames(op, *data, *db, names);
    }
  }
}

// What a projector's names were made from: they hold while its data, its state (held, so
// that no later state takes its address) and the database stay the same.
struct NeededNamesKey {
  UInt64 guid = 0;
  UInt32 data_dirty = 0;
  std::shared_ptr<const ProjectorState> state;
  const void* db = nullptr;
  int64_t db_stamp = 0;
  bool operator==(const NeededNamesKey& o) const {
    return guid == o.guid && data_dirty == o.data_dirty && state.get() == o.state.get() && db == o.db &&
           db_stamp == o.db_stamp;
  }
};

struct NeededNamesEntry {
  NeededNamesKey key;
  std::vector<std::string> names;
};

using NeededNamesMap = std::unordered_map<const BaseObject*, NeededNamesEntry>;

// Main thread only (the prune runs nowhere else): the names of each projector at the last
// prune, replaced by every pass, so that it holds only the projectors of the last document.
NeededNamesMap& NeededNamesMemo() {
  static NeededNamesMap memo;
  return memo;
}

// A database projector's key; false for other objects (a custom casing's name is quick to make)
// and while the state is about to refresh (what it needs is then read through a new resolution).
bool NeededNamesKeyOf(BaseObject* op, const void* db, int64_t db_stamp, NeededNamesKey* key) {
  const BaseContainer* data = op->GetDataInstance();
  auto* gen = op->GetType() == kProjectorGeneratorId ? op->GetNodeData<cinema::ProjectorGenerator>() : nullptr;
  if (!gen || !data || data->GetInt32(kProjSource) != 0 || gen->StateCache().RefreshPending()) return false;
  *key = {op->GetGUID(), op->GetDirty(kDirtyData), gen->StateCache().Current(), db, db_stamp};
  return key->state != nullptr;
}

// CollectNeededMaterialNames through the memo: a projector whose key held gives its names again.
void CollectNeededNamesMemoised(BaseObject* first, const common_drave::ProjectorDatabase* db, int64_t db_stamp,
                                NeededNamesMap& previous, NeededNamesMap& next, std::vector<std::string>* names) {
  for (BaseObject* op = first; op; op = op->GetNext()) {
    NeededNamesKey key;
    auto it = NeededNamesKeyOf(op, db, db_stamp, &key) ? previous.find(op) : previous.end();
    if (it != previous.end() && it->second.key == key) {
      names->insert(names->end(), it->second.names.begin(), it->second.names.end());
      next[op] = std::move(it->second);
    } else {
      NeededNamesEntry entry;
      AddNeededNamesOf(op, db, &entry.names);
      names->insert(names->end(), entry.names.begin(), entry.names.end());
      // Keyed by the state the names read, which the resolution may have refreshed.
      if (NeededNamesKeyOf(op, db, db_stamp, &entry.key)) next[op] = std::move(entry);
    }
    CollectNeededNamesMemoised(op->GetDown(), db, db_stamp, previous, next, names);
  }
}

void CollectInUse(BaseObject* first, std::set<const BaseMaterial*>* used) {
  for (BaseObject* op = first; op; op = op->GetNext()) {
    const BaseDocument* doc = op->GetDocument();
    for (BaseTag* tag = op->GetFirstTag(); tag; tag = tag->GetNext())
      if (tag->GetType() == kTagTexture)
        if (const auto* m = dynamic_cast<const BaseMaterial*>(tag->GetDataInstance()->GetLink(kTexTagMaterial, doc)))
          used->insert(m);
    CollectInUse(op->GetDown(), used);
    CollectInUse(op->GetDeformCache(), used);
    CollectInUse(op->GetCache(), used);
  }
}

// What the last prune read, folded: the document and its material list, the database, and for each
// projector its identity, data changes and (database projectors) state, in the order of the walk.
// A builder's casing name, or a state about to refresh, is not folded: the fold then never holds.
struct PruneInputs {
  uint64_t fold = 0;
  bool foldable = true;
};

void FoldPruneInputs(const BaseObject* first, PruneInputs* in) {
  const auto fold = [in](uint64_t v) { in->fold = (in->fold ^ v) * 0x100000001b3ull; };
  for (const BaseObject* op = first; op && in->foldable; op = op->GetNext()) {
    if (op->GetType() == kProjectorBuilderId) {
      in->foldable = false;
      return;
    }
    if (op->GetType() == kProjectorGeneratorId) {
      const BaseContainer* data = op->GetDataInstance();
      fold(op->GetGUID());
      fold(op->GetDirty(kDirtyData));
      if (data && data->GetInt32(kProjSource) == 0) {
        const auto* gen = op->GetNodeData<cinema::ProjectorGenerator>();
        if (!gen || gen->StateCache().RefreshPending()) {
          in->foldable = false;
          return;
        }
        fold(reinterpret_cast<uintptr_t>(gen->StateCache().Current().get()));
      }
    }
    FoldPruneInputs(op->GetDown(), in);
  }
}

PruneInputs PruneInputsOf(BaseDocument* doc, const void* db, int64_t db_stamp) {
  PruneInputs in{0x14650fb0739d0383ull, true};
  const auto fold = [&in](uint64_t v) { in.fold = (in.fold ^ v) * 0x100000001b3ull; };
  fold(doc->GetGUID());
  fold(doc->GetMaterialListChanges());
  fold(doc->GetHDirty(kHDirtyMaterials));
  fold(reinterpret_cast<uintptr_t>(db));
  fold(uint64_t(db_stamp));
  FoldPruneInputs(doc->GetFirstObject(), &in);
  return in;
}

// The last prune that found nothing to remove, by what it read (main thread only). While the
// memo of needed names holds the states it read, no later state takes their addresses.
struct CleanPrune {
  bool valid = false;
  uint64_t fold = 0;
};

CleanPrune& LastCleanPrune() {
  static CleanPrune last;
  return last;
}

}  // namespace

void MaterialNamesOfModel(const common_drave::ProjectorDatabase& db, const std::string& model,
                          std::vector<std::string>* names) {
  if (model.empty() || !names) return;
  for (const common_drave::Model3DMaterialRow* row : db.Model3DMaterialsOf(model)) {
    AddMaterialName(db, row->IdPbrMaterial, kWhite, names);
    AddMaterialName(db, row->IdPbrMaterialOn, kWhite, names);
  }
}

void CollectNeededMaterialNames(BaseObject* first, const common_drave::ProjectorDatabase* db,
                                std::vector<std::string>* names) {
  if (!names) return;
  for (BaseObject* op = first; op; op = op->GetNext()) {
    AddNeededNamesOf(op, db, names);
    CollectNeededMaterialNames(op->GetDown(), db, names);
  }
}

std::set<const BaseMaterial*> CollectMaterialsInUse(BaseObject* first) {
  std::set<const BaseMaterial*> used;
  CollectInUse(first, &used);
  return used;
}

bool SyncMarkedFrameAccessoryObjects(BaseDocument* doc) { return PruneUnusedProjectorMaterials(doc); }

bool PruneUnusedProjectorMaterials(BaseDocument* doc) {
  if (!doc || !GeIsMainThread()) return false;
  const common_drave::ProjectorDatabaseRegistry::Acquired acquired = AcquireSharedProjectorDatabase();
  const std::shared_ptr<const common_drave::ProjectorDatabase>& db = acquired.database;
  const int64_t db_stamp = acquired.has_stamp ? acquired.stamp : 0;
  // Nothing the last clean prune read changed: there is still nothing to remove.
  CleanPrune& last = LastCleanPrune();
  if (last.valid) {
    const PruneInputs in = PruneInputsOf(doc, db.get(), db_stamp);
    if (in.foldable && in.fold == last.fold) return true;
  }
  last.valid = false;
  std::vector<std::string> needed;
  {
    NeededNamesMap& memo = NeededNamesMemo();
    NeededNamesMap next;
    CollectNeededNamesMemoised(doc->GetFirstObject(), db.get(), db_stamp, memo, next, &needed);
    memo = std::move(next);
  }
  if (db)
    for (const common_drave::Model3DMaterialRow& row : db->Model3DMaterials()) {
      AddMaterialName(*db, row.IdPbrMaterial, kWhite, &needed);
      AddMaterialName(*db, row.IdPbrMaterialOn, kWhite, &needed);
    }
  const std::unordered_set<std::string> needed_set(needed.begin(), needed.end());
  std::vector<BaseMaterial*> candidates;
  for (BaseMaterial* m = doc->GetFirstMaterial(); m; m = m->GetNext()) {
    const BaseContainer* data = m->GetDataInstance();
    const Int32 marker = data->GetInt32(kMatProjectorMarker);
    if ((marker == 1 || marker == 2) && !needed_set.count(m->GetName().GetUtf8()))
      candidates.push_back(m);
    else if (marker == 3 && !dynamic_cast<BaseObject*>(data->GetLink(kMatProjectorLink, doc)))
      candidates.push_back(m);
  }
  if (candidates.empty()) {
    const PruneInputs in = PruneInputsOf(doc, db.get(), db_stamp);
    last = {in.foldable, in.fold};
    return true;
  }
  const std::set<const BaseMaterial*> used = CollectMaterialsInUse(doc->GetFirstObject());
  bool all = true;
  for (BaseMaterial* m : candidates) {
    if (used.count(m)) {
      all = false;
      continue;
    }
    m->Remove();
    BaseMaterial::Free(m);
  }
  return all;
}

}  // namespace talvo
