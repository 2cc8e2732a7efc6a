#include "cinema/document.h"

#include "cinema/dialog.h"
#include "cinema/host_app.h"
#include "cinema/threads.h"

#include <algorithm>
#include <functional>
#include <new>
#include <thread>

#include "cinema/plugins.h"
#include "cinema/threads.h"
#include "cinema/view.h"
#include "host_state.h"
#include "node_walk.h"

namespace cinema {

struct BaseDocument::UndoEntry {
  Int32 type = 0;
  UInt64 guid = 0;                        // the recorded node, found again by its identifier
  std::unique_ptr<BaseList2D> snapshot;  // change types: the node as it was
  UInt32 bits = 0;                        // bits type
  std::unique_ptr<BaseContainer> settings;  // the document's settings, as they were
};

struct BaseDocument::UndoBracket {
  std::vector<UndoEntry> entries;
};

BaseDocument::BaseDocument() : guid_(internal::NewGuid()) {}

BaseDocument::~BaseDocument() = default;

void BaseDocument::EnsureViews() const {
  std::call_once(views_made_, [this] {
    auto* self = const_cast<BaseDocument*>(this);
    for (Int32 i = 0; i < kViewCount; ++i) views_.push_back(std::make_unique<BaseDraw>(self));
    for (Int32 i = 0; i < kViewCount; ++i) views_[std::size_t(i)]->SetStandardView(StandardView(i));
  });
}

BaseDraw* BaseDocument::GetActiveBaseDraw() const { return GetBaseDraw(active_view_.load()); }

BaseDraw* BaseDocument::GetBaseDraw(Int32 index) const {
  EnsureViews();
  return index >= 0 && index < Int32(views_.size()) ? views_[std::size_t(index)].get() : nullptr;
}

Int32 BaseDocument::GetBaseDrawCount() const {
  EnsureViews();
  return Int32(views_.size());
}

Int32 BaseDocument::GetActiveBaseDrawIndex() const { return active_view_.load(); }

void BaseDocument::SetActiveBaseDraw(Int32 index) {
  if (index >= 0 && index < GetBaseDrawCount()) active_view_ = index;
}

BaseDocument* BaseDocument::Alloc() {
  if (internal::State().ConsumeAllocationFailure()) return nullptr;
  auto* doc = new (std::nothrow) BaseDocument();
  if (doc) doc->EnsureSceneHooks();
  return doc;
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
  SetHDirtyInternal(kHDirtyHierarchy);
  SetChangedInternal();
}

void BaseDocument::InsertMaterial(BaseMaterial* mat, BaseMaterial* pred) {
  if (!mat) return;
  if (!GeIsMainThread()) ++internal::State().materials_off_main_thread;
  if (pred) {
    mat->InsertAfter(pred);
  } else {
    materials_.InsertFirst(mat);
  }
  SetHDirtyInternal(kHDirtyMaterials);
  SetChangedInternal();
}

namespace {

constexpr Int32 kHDirtyFlags[3] = {kHDirtyObjects, kHDirtyMaterials, kHDirtyHierarchy};

}  // namespace

UInt32 BaseDocument::GetHDirty(Int32 mask) const {
  UInt32 sum = 0;
  for (int i = 0; i < 3; ++i)
    if (mask & kHDirtyFlags[i]) sum += hdirty_[i].load(std::memory_order_relaxed);
  return sum;
}

void BaseDocument::SetHDirtyInternal(Int32 flag) {
  for (int i = 0; i < 3; ++i)
    if (flag & kHDirtyFlags[i]) hdirty_[i].fetch_add(1, std::memory_order_relaxed);
}

BaseMaterial* BaseDocument::SearchMaterialWalking(const String& name) const {
  for (BaseMaterial* m = GetFirstMaterial(); m; m = m->GetNext())
    if (m->GetName() == name) return m;
  return nullptr;
}

BaseObject* BaseDocument::SearchObject(const String& name) const {
  BaseObject* found = nullptr;
  internal::ForEachObject(GetFirstObject(), [&](BaseObject* op) {
    if (!found && op->GetName() == name) found = op;
  });
  return found;
}

BaseList2D* BaseDocument::FindNodeByGUIDWalking(UInt64 guid) const {
  BaseList2D* found = nullptr;
  auto match = [&](BaseList2D* n) {
    if (!found && n->GetGUID() == guid) found = n;
  };
  for (BaseObject* op = GetFirstObject(); op && !found; op = op->GetNext()) internal::ForEachNode(op, match);
  for (BaseMaterial* m = GetFirstMaterial(); m && !found; m = m->GetNext()) internal::ForEachNode(m, match);
  for (BaseSceneHook* h = GetFirstSceneHook(); h && !found; h = h->GetNext()) match(h);
  return found;
}

BaseList2D* BaseDocument::FindNodeByGUID(UInt64 guid) const {
  std::shared_lock lock(index_mutex_);
  auto it = guid_index_.find(guid);
  if (it == guid_index_.end()) return nullptr;
  // Nodes that share an identifier are rare: the walk says which comes first.
  return it->second.size() == 1 ? it->second.front() : FindNodeByGUIDWalking(guid);
}

Int32 BaseDocument::GetMaterialCount() const {
  std::shared_lock lock(index_mutex_);
  return material_count_;
}

UInt32 BaseDocument::GetMaterialListChanges() const {
  std::shared_lock lock(index_mutex_);
  return material_list_changes_;
}

BaseMaterial* BaseDocument::SearchMaterial(const String& name) const {
  std::shared_lock lock(index_mutex_);
  auto it = material_index_.find(name.GetUtf8());
  if (it == material_index_.end()) return nullptr;
  return it->second.size() == 1 ? static_cast<BaseMaterial*>(it->second.front()) : SearchMaterialWalking(name);
}

namespace {

// Removes the node from the key's entry; the number of entries removed.
template <class Key, class Nodes>
std::size_t Unlist(std::unordered_map<Key, Nodes>& index, const Key& key, BaseList2D* node) {
  auto it = index.find(key);
  if (it == index.end()) return 0;
  const std::size_t removed = it->second.erase(node);
  if (it->second.empty()) index.erase(it);
  return removed;
}

}  // namespace

std::size_t BaseDocument::IndexedNodes::erase(BaseList2D* node) {
  std::size_t removed = std::erase(more, node);
  if (first == node) {
    ++removed;
    if (more.empty()) {
      first = nullptr;
    } else {
      first = more.front();
      more.erase(more.begin());
    }
  }
  return removed;
}

void BaseDocument::IndexNodesInternal(BaseList2D* node, bool whole, bool add) {
  std::unique_lock lock(index_mutex_);
  auto one = [&](BaseList2D* n) {
    if (add) {
      guid_index_[n->GetGUID()].push_back(n);
    } else {
      Unlist(guid_index_, n->GetGUID(), n);
    }
  };
  whole ? internal::ForEachNode(node, one) : one(node);
  if (node->GetList() == &materials_ && !node->GetUpNode()) {
    ++material_list_changes_;
    if (add) {
      material_index_[node->GetName().GetUtf8()].push_back(node);
      ++material_count_;
    } else {
      material_count_ -= Int32(Unlist(material_index_, node->GetName().GetUtf8(), node));
    }
  }
}

void BaseDocument::IndexGuidChangedInternal(BaseList2D* node, UInt64 old_guid) {
  std::unique_lock lock(index_mutex_);
  Unlist(guid_index_, old_guid, node);
  guid_index_[node->GetGUID()].push_back(node);
}

void BaseDocument::IndexNameChangedInternal(BaseList2D* material, const String& old_name) {
  std::unique_lock lock(index_mutex_);
  if (material->GetList() != &materials_ || material->GetUpNode()) return;
  ++material_list_changes_;
  material_count_ -= Int32(Unlist(material_index_, old_name.GetUtf8(), material));
  material_index_[material->GetName().GetUtf8()].push_back(material);
  ++material_count_;
}

void BaseDocument::EnsureSceneHooks() {
  for (const PluginInfo& p : ListPlugins()) {
    if (p.kind != PluginKind::SceneHook) continue;
    bool present = false;
    for (BaseSceneHook* h = GetFirstSceneHook(); h && !present; h = h->GetNext()) present = h->GetType() == p.id;
    if (present) continue;
    if (BaseList2D* hook = internal::CreateNode(NodeKind::SceneHook, p.id, true)) scene_hooks_.InsertLast(hook);
  }
}

BaseSceneHook* BaseDocument::FindSceneHook(Int32 id) {
  auto find = [&]() -> BaseSceneHook* {
    for (BaseSceneHook* h = GetFirstSceneHook(); h; h = h->GetNext())
      if (h->GetType() == id) return h;
    return nullptr;
  };
  if (BaseSceneHook* h = find()) return h;
  if (!FindPlugin(id, PluginKind::SceneHook)) return nullptr;
  EnsureSceneHooks();  // registered after the document was made
  return find();
}

std::vector<std::pair<BaseSceneHook*, SceneHookData*>> BaseDocument::SceneHooksInOrder() {
  EnsureSceneHooks();
  std::vector<std::pair<Int32, std::pair<BaseSceneHook*, SceneHookData*>>> hooks;
  for (BaseSceneHook* h = GetFirstSceneHook(); h; h = h->GetNext()) {
    auto* data = h->GetNodeData<SceneHookData>();
    const auto info = FindPlugin(h->GetType(), PluginKind::SceneHook);
    if (data && info) hooks.push_back({info->priority, {h, data}});
  }
  std::stable_sort(hooks.begin(), hooks.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::pair<BaseSceneHook*, SceneHookData*>> out;
  for (auto& [priority, hook] : hooks) out.push_back(hook);
  return out;
}

bool BaseDocument::DrawSceneHooks(BaseDraw* bd, BaseDrawHelp* bh, BaseThread* bt, Int32 flags) {
  bool ok = true;
  for (auto [hook, data] : SceneHooksInOrder()) {
    if (bd) bd->BeginPassInternal(DrawPassKind::SceneHook, hook->GetGUID(), flags);
    ok = data->Draw(hook, this, bd, bh, bt, flags) && ok;
  }
  return ok;
}

bool BaseDocument::SceneHookMouseInput(BaseDraw* bd, EditorWindow* win, const BaseContainer& msg) {
  for (auto [hook, data] : SceneHooksInOrder())
    if (data->MouseInput(hook, this, bd, win, msg)) return true;
  return false;
}

bool BaseDocument::SceneHookKeyboardInput(BaseDraw* bd, EditorWindow* win, const BaseContainer& msg) {
  for (auto [hook, data] : SceneHooksInOrder())
    if (data->KeyboardInput(hook, this, bd, win, msg)) return true;
  return false;
}

bool BaseDocument::SceneHookCursorInfo(BaseDraw* bd, Float x, Float y, BaseContainer& bc) {
  for (auto [hook, data] : SceneHooksInOrder())
    if (data->GetCursorInfo(hook, this, bd, x, y, bc)) return true;
  return false;
}

BaseObject* BaseDocument::GetActiveObject() const {
  BaseObject* found = nullptr;
  internal::ForEachObject(GetFirstObject(), [&](BaseObject* op) {
    if (!found && op->GetBit(kBitActive)) found = op;
  });
  return found;
}

std::vector<BaseObject*> BaseDocument::GetActiveObjects() const {
  std::vector<BaseObject*> out;
  internal::ForEachObject(GetFirstObject(), [&](BaseObject* op) {
    if (op->GetBit(kBitActive)) out.push_back(op);
  });
  return out;
}

void BaseDocument::SetActiveObject(BaseObject* op, Int32 mode) {
  if (mode == kSelectionNew) internal::ForEachObject(GetFirstObject(), [](BaseObject* o) { o->DelBit(kBitActive); });
  if (op) op->SetBit(kBitActive);
}

BaseDocument* BaseDocument::GetClone() const {
  BaseDocument* copy = Alloc();
  if (!copy) return nullptr;
  copy->name_ = name_;
  copy->path_ = path_;
  copy->data_ = data_;
  bool ok = true;
  AliasTrans trans;  // identifiers are kept, so links need no translation
  BaseObject* last = nullptr;
  for (BaseObject* op = GetFirstObject(); op && ok; op = op->GetNext()) {
    BaseObject* c = op->GetClone(kCopyFlagsDocument, &trans);
    ok = c != nullptr;
    if (c) copy->InsertObject(c, nullptr, last);
    last = c;
  }
  BaseMaterial* last_mat = nullptr;
  for (BaseMaterial* m = GetFirstMaterial(); m && ok; m = m->GetNext()) {
    BaseMaterial* c = m->GetClone(kCopyFlagsDocument, &trans);
    ok = c != nullptr;
    if (c) copy->InsertMaterial(c, last_mat);
    last_mat = c;
  }
  copy->scene_hooks_.FreeAll();
  for (BaseSceneHook* h = GetFirstSceneHook(); h && ok; h = h->GetNext()) {
    BaseList2D* c = internal::SnapshotNode(*h, false);
    ok = c != nullptr;
    if (c) copy->scene_hooks_.InsertLast(c);
  }
  for (BaseList2D* vp = GetFirstVideoPost(); vp && ok; vp = vp->GetNext()) {
    BaseList2D* c = internal::SnapshotNode(*vp, false);
    ok = c != nullptr;
    if (c) copy->video_posts_.InsertLast(c);
  }
  if (!ok) BaseDocument::Free(copy);
  return copy;
}

bool BaseDocument::StartUndo() {
  if (undo_depth_++ == 0) open_undo_ = std::make_unique<UndoBracket>();
  return true;
}

bool BaseDocument::AddUndo(Int32 type, BaseList2D* node) {
  if (!open_undo_ || !node) return false;
  UndoEntry e;
  e.type = type;
  e.guid = node->GetGUID();
  switch (type) {
    case kUndoChange:
    case kUndoChangeParameters:
      e.snapshot.reset(internal::SnapshotNode(*node, type == kUndoChange));
      if (!e.snapshot) return false;
      break;
    case kUndoBits: e.bits = node->GetAllBits(); break;
    case kUndoNew: break;
    default: return false;
  }
  open_undo_->entries.push_back(std::move(e));
  return true;
}

bool BaseDocument::AddUndoSettings() {
  if (!open_undo_) return false;
  UndoEntry e;
  e.settings = std::make_unique<BaseContainer>(data_);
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

bool BaseDocument::AbandonUndo() {
  if (undo_depth_ != 1) return false;
  undo_depth_ = 0;
  open_undo_.reset();
  return true;
}

bool BaseDocument::DoUndo() {
  if (undo_.empty()) return false;
  std::unique_ptr<UndoBracket> bracket = std::move(undo_.back());
  undo_.pop_back();
  for (auto it = bracket->entries.rbegin(); it != bracket->entries.rend(); ++it) {
    if (it->settings) {
      data_ = *it->settings;
      continue;
    }
    BaseList2D* node = FindNodeByGUID(it->guid);
    if (!node) continue;  // gone since: nothing to restore
    switch (it->type) {
      case kUndoChange:
      case kUndoChangeParameters: node->RestoreFromInternal(*it->snapshot, it->type == kUndoChange); break;
      case kUndoBits: node->SetAllBits(it->bits); break;
      case kUndoNew: BaseList2D::Free(node); break;
    }
  }
  SetChangedInternal();
  return true;
}

// Generators inside caches are built in turn, down to this depth of nested caches.
constexpr int kMaxCacheDepth = 16;

// Builds the generator's cache, then the caches of the generators inside it. True when the
// cache or one inside it is new; a generator whose inner cache is new counts its own as changed.
static bool BuildGenerator(BaseObject* op, const HierarchyHelp& hh, int depth) {
  auto* od = op->GetNodeData<ObjectData>();
  if (!od || !(op->GetInfo() & kObjectGenerator)) return false;
  const UInt32 before = op->GetDirty(kDirtyCache);
  if (!op->GetDeformMode()) {
    op->SetCacheInternal(nullptr);
    return op->GetDirty(kDirtyCache) != before;
  }
  op->SetCacheInternal(od->GetVirtualObjects(op, &hh));
  op->TouchBuiltInternal();
  const bool own = op->GetDirty(kDirtyCache) != before;
  BaseObject* cache = op->GetCache();
  if (!cache || depth + 1 >= kMaxCacheDepth) return own;
  bool inner_changed = false;
  internal::ForEachObject(cache, [&](BaseObject* inner) {
    auto* inner_data = inner->GetNodeData<ObjectData>();
    if (!inner_data) return;
    inner_data->CheckDirty(inner, hh.GetDocument());
    if (BuildGenerator(inner, hh, depth + 1)) inner_changed = true;
  });
  if (inner_changed && !own) op->MarkCacheChangedInternal();
  return own || inner_changed;
}

// Runs fn(i) for i in [0, n): in parallel on worker threads when the host's worker threads
// are on, else in order. An exception that escapes fn is logged and counted.
static void ForEachIndex(std::size_t n, const std::function<void(std::size_t)>& fn) {
  const bool parallel = internal::WorkerThreadsOn() && n > 1;
  if (!parallel) {
    for (std::size_t i = 0; i < n; ++i) internal::RunGuarded([&] { fn(i); });
    return;
  }
  std::atomic<std::size_t> next{0};
  const std::size_t workers = std::min<std::size_t>(n, 4);
  std::vector<std::thread> threads;
  for (std::size_t w = 0; w < workers; ++w)
    threads.emplace_back([&] {
      for (std::size_t i; (i = next.fetch_add(1)) < n;) internal::RunGuarded([&] { fn(i); });
    });
  for (auto& t : threads) t.join();
}

bool BaseDocument::ExecutePasses(bool animation, bool expressions, bool caches, Int32 build_flags) {
  bool ok = false;
  internal::RunPass([&] { ok = RunPasses(expressions, caches, build_flags); });
  return ok;
}

bool BaseDocument::RunPasses(bool expressions, bool caches, Int32 build_flags) {
  PriorityList list;
  std::vector<BaseObject*> objects;
  internal::ForEachObject(GetFirstObject(), [&](BaseObject* op) { objects.push_back(op); });
  for (BaseObject* op : objects) {
    auto* od = op->GetNodeData<ObjectData>();
    if (!od) continue;
    od->CheckDirty(op, this);
    if (op->GetInfo() & kObjectCallAddExecution) od->AddToExecution(op, &list);
  }
  for (auto [hook, data] : SceneHooksInOrder()) {
    if (data->AddToExecution(hook, &list)) continue;
    const auto info = FindPlugin(hook->GetType(), PluginKind::SceneHook);
    list.Add(hook, info ? info->priority : 0, 0);
  }

  std::vector<PriorityList::Entry> entries = list.Entries();
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return a.priority < b.priority; });

  bool ok = true;
  auto run = [&](const PriorityList::Entry& e) {
    if (!expressions) return;
    auto* node = static_cast<BaseList2D*>(e.node);
    ExecutionResult r = ExecutionResult::Ok;
    if (node->GetKind() == NodeKind::SceneHook) {
      auto* hook = static_cast<BaseSceneHook*>(node);
      if (auto* sd = hook->GetNodeData<SceneHookData>()) r = sd->Execute(hook, this, e.priority, e.flags);
    } else if (node->GetKind() == NodeKind::Object) {
      auto* op = static_cast<BaseObject*>(node);
      if (auto* od = op->GetNodeData<ObjectData>()) r = od->Execute(op, this, e.priority, e.flags);
    }
    if (r != ExecutionResult::Ok) ok = false;
  };
  auto build = [&] {
    if (!caches) return;
    const HierarchyHelp hh(this, build_flags);
    std::vector<BaseObject*> generators;
    for (BaseObject* op : objects)
      if (op->GetNodeData<ObjectData>() && (op->GetInfo() & kObjectGenerator)) generators.push_back(op);
    ForEachIndex(generators.size(), [&](std::size_t i) { BuildGenerator(generators[i], hh, 0); });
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

namespace host {

Int32 EvaluateUntilSettled(BaseDocument* doc, Int32 rounds) {
  if (!doc) return 0;
  Int32 runs = 0;
  while (runs < rounds) {
    doc->ExecutePasses(true, true, true);
    ++runs;
    Int32 before = 0;
    {
      std::lock_guard lock(internal::State().mutex);
      before = internal::State().event_count;
    }
    RunMainThreadJobs();
    std::lock_guard lock(internal::State().mutex);
    if (internal::State().event_count == before) break;
  }
  return runs;
}

}  // namespace host

void EventAdd(Int32) {
  {
    std::lock_guard lock(internal::State().mutex);
    ++internal::State().event_count;
  }
  // Open dialogs hear of the change; a change made while they hear of one is not sent again.
  static thread_local bool delivering = false;
  if (delivering || !GeIsMainThread()) return;
  delivering = true;
  SendCoreMessage(kCoreMessageChange);
  delivering = false;
}

void StopAllThreads() {
  std::lock_guard lock(internal::State().mutex);
  ++internal::State().stop_all_threads;
}

void DrawViews(Int32 flags) {
  std::lock_guard lock(internal::State().mutex);
  internal::HostState& state = internal::State();
  state.draw_views.push_back(flags);
  if (state.fake_clock) state.fake_now += state.redraw_duration;
}

}  // namespace cinema
