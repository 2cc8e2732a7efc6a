#include "cinema/document.h"

#include <algorithm>
#include <functional>

#include "cinema/plugins.h"
#include "host_state.h"

namespace cinema {

namespace internal {
BaseList2D* CreateNode(NodeKind kind, Int32 type, bool initialise);
}

struct BaseDocument::UndoEntry {
  Int32 type = 0;
  BaseList2D* node = nullptr;
  // change: the state before
  String name;
  BaseContainer data;
  Matrix ml;
  UInt32 bits = 0;
  // delete: where the node was
  GeListNode* parent = nullptr;
  GeListNode* pred = nullptr;
  NodeList* list = nullptr;
};

struct BaseDocument::UndoBracket {
  std::vector<UndoEntry> entries;
};

BaseDocument::BaseDocument() : guid_(internal::NewGuid()) {}

BaseDocument::~BaseDocument() {
  // Nodes that a delete entry took out of the tree belong to the undo buffer.
  auto free_detached = [](UndoBracket& b) {
    for (auto& e : b.entries)
      if (e.type == kUndoDelete && e.node && !e.node->GetList()) delete e.node;
  };
  for (auto& b : undo_) free_detached(*b);
  if (open_undo_) free_detached(*open_undo_);
}

BaseDocument* BaseDocument::Alloc() {
  if (internal::State().ConsumeAllocationFailure()) return nullptr;
  return new BaseDocument();
}

void BaseDocument::Free(BaseDocument*& doc) {
  if (!doc) return;
  auto& state = internal::State();
  {
    std::lock_guard lock(state.mutex);
    auto& docs = state.documents;
    docs.erase(std::remove(docs.begin(), docs.end(), doc), docs.end());
    if (state.active_document == doc) state.active_document = docs.empty() ? nullptr : docs.front();
  }
  delete doc;
  doc = nullptr;
}

void BaseDocument::InsertObject(BaseObject* op, BaseObject* parent, BaseObject* pred) {
  if (!op) return;
  if (pred) {
    op->InsertAfter(pred);
  } else if (parent) {
    op->InsertUnder(parent);
  } else {
    objects_.InsertFirst(op);
  }
  SetChangedInternal();
}

void BaseDocument::InsertMaterial(BaseMaterial* mat, BaseMaterial* pred) {
  if (!mat) return;
  if (pred) {
    mat->InsertAfter(pred);
  } else {
    materials_.InsertFirst(mat);
  }
  SetChangedInternal();
}

static void WalkObjects(BaseObject* op, const std::function<void(BaseObject*)>& fn) {
  for (; op; op = op->GetNext()) {
    fn(op);
    WalkObjects(op->GetDown(), fn);
  }
}

BaseMaterial* BaseDocument::SearchMaterial(const String& name) const {
  for (BaseMaterial* m = GetFirstMaterial(); m; m = m->GetNext())
    if (m->GetName() == name) return m;
  return nullptr;
}

BaseObject* BaseDocument::SearchObject(const String& name) const {
  BaseObject* found = nullptr;
  WalkObjects(GetFirstObject(), [&](BaseObject* op) {
    if (!found && op->GetName() == name) found = op;
  });
  return found;
}

BaseList2D* BaseDocument::FindNodeByGUID(UInt64 guid) const {
  BaseList2D* found = nullptr;
  WalkObjects(GetFirstObject(), [&](BaseObject* op) {
    if (found) return;
    if (op->GetGUID() == guid) found = op;
    for (BaseTag* t = op->GetFirstTag(); t && !found; t = t->GetNext())
      if (t->GetGUID() == guid) found = t;
  });
  for (BaseMaterial* m = GetFirstMaterial(); m && !found; m = m->GetNext())
    if (m->GetGUID() == guid) found = m;
  for (auto* h = GetFirstSceneHook(); h && !found; h = static_cast<BaseSceneHook*>(h->GetNext()))
    if (h->GetGUID() == guid) found = h;
  return found;
}

BaseSceneHook* BaseDocument::FindSceneHook(Int32 id) {
  for (auto* h = GetFirstSceneHook(); h; h = static_cast<BaseSceneHook*>(h->GetNext()))
    if (h->GetType() == id) return h;
  if (!FindAllocator(id, PluginKind::SceneHook)) return nullptr;
  auto* hook = static_cast<BaseSceneHook*>(internal::CreateNode(NodeKind::SceneHook, id, true));
  if (hook) scene_hooks_.InsertLast(hook);
  return hook;
}

BaseObject* BaseDocument::GetActiveObject() const {
  BaseObject* found = nullptr;
  WalkObjects(GetFirstObject(), [&](BaseObject* op) {
    if (!found && op->GetBit(kBitActive)) found = op;
  });
  return found;
}

std::vector<BaseObject*> BaseDocument::GetActiveObjects() const {
  std::vector<BaseObject*> out;
  WalkObjects(GetFirstObject(), [&](BaseObject* op) {
    if (op->GetBit(kBitActive)) out.push_back(op);
  });
  return out;
}

void BaseDocument::SetActiveObject(BaseObject* op, Int32 mode) {
  if (mode == kSelectionNew) WalkObjects(GetFirstObject(), [](BaseObject* o) { o->DelBit(kBitActive); });
  if (op) op->SetBit(kBitActive);
}

bool BaseDocument::StartUndo() {
  if (undo_depth_++ == 0) open_undo_ = std::make_unique<UndoBracket>();
  return true;
}

bool BaseDocument::AddUndo(Int32 type, BaseList2D* node) {
  if (!open_undo_ || !node) return false;
  UndoEntry e;
  e.type = type;
  e.node = node;
  switch (type) {
    case kUndoChange:
      e.name = node->GetName();
      e.data = *node->GetDataInstance();
      e.bits = node->GetAllBits();
      if (auto* op = dynamic_cast<BaseObject*>(node)) e.ml = op->GetMl();
      break;
    case kUndoBits: e.bits = node->GetAllBits(); break;
    case kUndoDelete:
      e.parent = node->GetUpNode();
      e.pred = node->GetPredNode();
      e.list = e.parent ? nullptr : node->GetList();
      break;
    case kUndoNew: break;
    default: return false;
  }
  open_undo_->entries.push_back(std::move(e));
  return true;
}

bool BaseDocument::EndUndo() {
  if (undo_depth_ == 0) return false;
  if (--undo_depth_ == 0) {
    if (!open_undo_->entries.empty()) undo_.push_back(std::move(open_undo_));
    open_undo_.reset();
  }
  return true;
}

bool BaseDocument::DoUndo() {
  if (undo_.empty()) return false;
  std::unique_ptr<UndoBracket> bracket = std::move(undo_.back());
  undo_.pop_back();
  for (auto it = bracket->entries.rbegin(); it != bracket->entries.rend(); ++it) {
    UndoEntry& e = *it;
    switch (e.type) {
      case kUndoChange:
        e.node->SetName(e.name);
        *e.node->GetDataInstance() = e.data;
        e.node->SetAllBits(e.bits);
        if (auto* op = dynamic_cast<BaseObject*>(e.node)) op->SetMl(e.ml);
        e.node->SetDirty(kDirtyData);
        break;
      case kUndoBits: e.node->SetAllBits(e.bits); break;
      case kUndoNew: {
        BaseList2D* node = e.node;
        BaseList2D::Free(node);
        break;
      }
      case kUndoDelete:
        if (e.pred) {
          e.node->InsertAfter(e.pred);
        } else if (e.parent) {
          e.node->InsertUnder(e.parent);
        } else if (e.list) {
          e.list->InsertFirst(e.node);
        }
        e.node = nullptr;  // back in the tree
        break;
    }
  }
  SetChangedInternal();
  return true;
}

bool BaseDocument::ExecutePasses(bool animation, bool expressions, bool caches, Int32 build_flags) {
  PriorityList list;
  std::vector<BaseObject*> objects;
  WalkObjects(GetFirstObject(), [&](BaseObject* op) { objects.push_back(op); });
  for (BaseObject* op : objects) {
    auto* od = op->GetNodeData<ObjectData>();
    if (!od) continue;
    od->CheckDirty(op, this);
    if (op->GetInfo() & kObjectCallAddExecution) od->AddToExecution(op, &list);
  }
  for (const PluginInfo& p : ListPlugins())
    if (p.kind == PluginKind::SceneHook)
      if (BaseSceneHook* hook = FindSceneHook(p.id)) list.Add(hook, p.priority, 0);

  std::vector<PriorityList::Entry> entries = list.Entries();
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return a.priority < b.priority; });

  bool ok = true;
  auto run = [&](const PriorityList::Entry& e) {
    if (!expressions) return;
    auto* node = static_cast<BaseList2D*>(e.node);
    ExecutionResult r = ExecutionResult::Ok;
    if (auto* hook = dynamic_cast<BaseSceneHook*>(node)) {
      if (auto* sd = hook->GetNodeData<SceneHookData>()) r = sd->Execute(hook, this, e.priority, e.flags);
    } else if (auto* op = dynamic_cast<BaseObject*>(node)) {
      if (auto* od = op->GetNodeData<ObjectData>()) r = od->Execute(op, this, e.priority, e.flags);
    }
    if (r != ExecutionResult::Ok) ok = false;
  };
  auto build = [&] {
    if (!caches) return;
    HierarchyHelp hh(this, build_flags);
    for (BaseObject* op : objects) {
      auto* od = op->GetNodeData<ObjectData>();
      if (!od || !(op->GetInfo() & kObjectGenerator)) continue;
      if (!op->GetDeformMode()) {
        op->SetCacheInternal(nullptr);
        continue;
      }
      op->SetCacheInternal(od->GetVirtualObjects(op, &hh));
      op->TouchBuiltInternal();
    }
  };
  bool built = false;
  for (const auto& e : entries) {
    if (!built && e.priority > kExecutionPriorityGenerators) {
      build();
      built = true;
    }
    run(e);
  }
  if (!built) build();
  return ok;
}

// ---- the host's documents

void InsertBaseDocument(BaseDocument* doc) {
  if (!doc) return;
  auto& state = internal::State();
  std::lock_guard lock(state.mutex);
  if (std::find(state.documents.begin(), state.documents.end(), doc) == state.documents.end())
    state.documents.push_back(doc);
  if (!state.active_document) state.active_document = doc;
}

BaseDocument* GetActiveDocument() {
  std::lock_guard lock(internal::State().mutex);
  return internal::State().active_document;
}

void SetActiveDocument(BaseDocument* doc) {
  auto& state = internal::State();
  std::lock_guard lock(state.mutex);
  if (doc && std::find(state.documents.begin(), state.documents.end(), doc) == state.documents.end())
    state.documents.push_back(doc);
  state.active_document = doc;
}

BaseDocument* GetFirstDocument() {
  std::lock_guard lock(internal::State().mutex);
  return internal::State().documents.empty() ? nullptr : internal::State().documents.front();
}

std::vector<BaseDocument*> ListDocuments() {
  std::lock_guard lock(internal::State().mutex);
  return internal::State().documents;
}

void KillDocument(BaseDocument* doc) { BaseDocument::Free(doc); }

void EventAdd(Int32) {
  std::lock_guard lock(internal::State().mutex);
  ++internal::State().event_count;
}

void DrawViews(Int32 flags) {
  std::lock_guard lock(internal::State().mutex);
  internal::State().draw_views.push_back(flags);
}

}  // namespace cinema
