// Documents: the object tree, materials, scene hooks, the active object, undo and
// evaluation; the host's list of open documents; refresh requests.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "cinema/object.h"

namespace cinema {

// Undo types of AddUndo. Undo restores a recorded node in place, as it was: its node data
// through the node's CopyTo.
enum : Int32 {
  kUndoChange = 40,            // the node as a whole: parameters, matrix, node data, tags, shaders
  kUndoChangeParameters = 42,  // the node's parameters and node data (not its tags and shaders)
  kUndoNew = 44,               // a node that was inserted: undo removes and frees it
  kUndoBits = 48,              // the node's bits
};

// Selection modes of SetActiveObject.
enum : Int32 { kSelectionNew = 0, kSelectionAdd = 1 };

// Hierarchy dirty flags of BaseDocument::GetHDirty.
enum : Int32 {
  kHDirtyObjects = 2,     // an object of the document changed (its SetDirty)
  kHDirtyMaterials = 8,   // a material was inserted or changed
  kHDirtyHierarchy = 32,  // an object was inserted into the document
};

// Views of every document.
inline constexpr Int32 kViewCount = 4;

class CINEMA_API BaseDocument {
 public:
  // Null when allocation fails.
  static BaseDocument* Alloc();
  static void Free(BaseDocument*& doc);
  ~BaseDocument();

  String GetDocumentName() const { return name_; }
  void SetDocumentName(const String& name) { name_ = name; }
  Filename GetDocumentPath() const { return path_; }
  void SetDocumentPath(const Filename& path) { path_ = path; }
  BaseContainer* GetDataInstance() { return &data_; }
  const BaseContainer* GetDataInstance() const { return &data_; }
  UInt64 GetGUID() const { return guid_; }

  BaseObject* GetFirstObject() const { return static_cast<BaseObject*>(objects_.GetFirst()); }
  // Inserts at the top level (no parent and no predecessor: first) or under / after them.
  void InsertObject(BaseObject* op, BaseObject* parent, BaseObject* pred);
  BaseMaterial* GetFirstMaterial() const { return static_cast<BaseMaterial*>(materials_.GetFirst()); }
  void InsertMaterial(BaseMaterial* mat, BaseMaterial* pred = nullptr);
  // The first material of the list with the name; null when none.
  BaseMaterial* SearchMaterial(const String& name) const;
  // Number of materials in the document's list (kept by the lookup index, not walked).
  Int32 GetMaterialCount() const;
  // Grows whenever a material enters or leaves the list or a material of the list is renamed:
  // what SearchMaterial can find changed.
  UInt32 GetMaterialListChanges() const;
  BaseObject* SearchObject(const String& name) const;
  // The node of the document (object, tag, material, shader, scene hook; not the objects of
  // caches) with the identifier, the first in tree order when several share it; null when none.
  BaseList2D* FindNodeByGUID(UInt64 guid) const;
  // The same answers as FindNodeByGUID and SearchMaterial, by walking the node trees (the
  // lookups themselves go through an index kept with the document).
  BaseList2D* FindNodeByGUIDWalking(UInt64 guid) const;
  BaseMaterial* SearchMaterialWalking(const String& name) const;

  // The document's node of a registered scene hook (the document has one of each registered
  // scene hook); null when no scene hook of that identifier is registered.
  BaseSceneHook* FindSceneHook(Int32 id);
  BaseSceneHook* GetFirstSceneHook() const { return static_cast<BaseSceneHook*>(scene_hooks_.GetFirst()); }
  // The video posts of the active render data, in the order the renderer runs them; inserting
  // hands the node (from BaseList2D::Alloc of a video post type) to the document, last.
  BaseList2D* GetFirstVideoPost() const { return static_cast<BaseList2D*>(video_posts_.GetFirst()); }
  void InsertVideoPostLast(BaseList2D* vp) { video_posts_.InsertLast(vp); }

  // The scene hooks' draw and input calls for a view of the document, in ascending
  // registered priority (with a view, each hook's draw starts a pass of the view's draw
  // list). Draw answers false when a hook failed; the input calls answer true
  // when a hook consumed the event (the later hooks are not asked).
  bool DrawSceneHooks(BaseDraw* bd, BaseDrawHelp* bh, BaseThread* bt, Int32 flags);
  bool SceneHookMouseInput(BaseDraw* bd, EditorWindow* win, const BaseContainer& msg);
  bool SceneHookKeyboardInput(BaseDraw* bd, EditorWindow* win, const BaseContainer& msg);
  bool SceneHookCursorInfo(BaseDraw* bd, Float x, Float y, BaseContainer& bc);

  // The document's views: kViewCount of them (perspective, top, right, front), made on first
  // use; the perspective view is active at first. GetBaseDraw answers null outside
  // 0..GetBaseDrawCount() - 1.
  BaseDraw* GetActiveBaseDraw() const;
  BaseDraw* GetBaseDraw(Int32 index) const;
  Int32 GetBaseDrawCount() const;
  Int32 GetActiveBaseDrawIndex() const;
  void SetActiveBaseDraw(Int32 index);

  // A copy of the whole document: objects (with tags and shaders), materials, scene hooks and
  // settings, every node keeping its identifier; null on allocation failure. Caches are not
  // copied: the copy builds its own when it is evaluated.
  BaseDocument* GetClone() const;

  BaseObject* GetActiveObject() const;
  void SetActiveObject(BaseObject* op, Int32 mode = kSelectionNew);
  std::vector<BaseObject*> GetActiveObjects() const;

  // Undo: a bracket collects entries; DoUndo reverts the last closed bracket.
  bool StartUndo();
  bool AddUndo(Int32 type, BaseList2D* node);
  // Records the document's own settings container (its active render settings among them).
  bool AddUndoSettings();
  bool EndUndo();
  // Closes the outermost open bracket without recording it (its entries are dropped).
  bool AbandonUndo();
  bool DoUndo();
  Int32 GetUndoCount() const { return Int32(undo_.size()); }

  // Evaluates the document: the execution entries of the objects and scene hooks in
  // priority order, with the generators' cache building at kExecutionPriorityGenerators.
  // Every generator builds (its GetVirtualObjects is asked) on every pass; a generator
  // inside a cache is built in turn, as a generator of the document. With the host's worker
  // threads switched on (testing), the pass runs off the main thread and the generators
  // build in parallel.
  bool ExecutePasses(bool animation, bool expressions, bool caches, Int32 build_flags = 0);

  // Change counter of the document, bumped by every SetDirty of one of its nodes.
  UInt32 GetDirty() const { return dirty_.load(std::memory_order_relaxed); }
  void SetChangedInternal() { dirty_.fetch_add(1, std::memory_order_relaxed); }
  // Marks the document as changed (a value it stores outside its nodes was edited).
  void SetChanged() { SetChangedInternal(); }
  // Sum of the hierarchy counters of the flags in the mask; each counter only grows.
  UInt32 GetHDirty(Int32 mask) const;
  void SetHDirtyInternal(Int32 flag);

  // The lookup index, told by the node trees of their changes: the node (with whole, also what
  // the walk reaches through it: its shaders, tags and children) entered or left the trees;
  // a node of the trees got another identifier; a material of the list another name.
  void IndexNodesInternal(BaseList2D* node, bool whole, bool add);
  void IndexGuidChangedInternal(BaseList2D* node, UInt64 old_guid);
  void IndexNameChangedInternal(BaseList2D* material, const String& old_name);

  NodeList& ObjectListInternal() { return objects_; }
  NodeList& MaterialListInternal() { return materials_; }
  NodeList& SceneHookListInternal() { return scene_hooks_; }

 private:
  BaseDocument();
  struct UndoEntry;
  struct UndoBracket;
  // Creates the node of every registered scene hook that the document does not have yet.
  void EnsureSceneHooks();
  // The scene hooks with their node data, in ascending registered priority.
  std::vector<std::pair<BaseSceneHook*, SceneHookData*>> SceneHooksInOrder();
  bool RunPasses(bool expressions, bool caches, Int32 build_flags);
  void EnsureViews() const;
  String name_;
  Filename path_;
  BaseContainer data_;
  UInt64 guid_;
  // What the walks of FindNodeByGUIDWalking and SearchMaterialWalking reach, by identifier and
  // by material name (several nodes when they share one). Declared before the node lists, which
  // report to it while they are destroyed.
  mutable std::shared_mutex index_mutex_;
  // The nodes of one key, in the order they were indexed: nearly always one, held without an
  // allocation of its own.
  struct IndexedNodes {
    BaseList2D* first = nullptr;
    std::vector<BaseList2D*> more;
    std::size_t size() const { return first ? 1 + more.size() : 0; }
    bool empty() const { return !first; }
    BaseList2D* front() const { return first; }
    void push_back(BaseList2D* node) {
      if (first) {
        more.push_back(node);
      } else {
        first = node;
      }
    }
    // Removes the node wherever it is listed; how many times it was.
    std::size_t erase(BaseList2D* node);
  };
  std::unordered_map<UInt64, IndexedNodes> guid_index_;
  std::unordered_map<std::string, IndexedNodes> material_index_;
  Int32 material_count_ = 0;
  UInt32 material_list_changes_ = 0;
  NodeList objects_{this};
  NodeList materials_{this};
  NodeList scene_hooks_{this};
  NodeList video_posts_{this};
  std::vector<std::unique_ptr<UndoBracket>> undo_;
  std::unique_ptr<UndoBracket> open_undo_;
  Int32 undo_depth_ = 0;
  std::atomic<UInt32> dirty_{0};
  std::atomic<UInt32> hdirty_[3] = {0, 0, 0};  // kHDirtyObjects, kHDirtyMaterials, kHDirtyHierarchy
  mutable std::once_flag views_made_;
  mutable std::vector<std::unique_ptr<BaseDraw>> views_;
  std::atomic<Int32> active_view_{0};
};

// The host's open documents. Inserting hands the document to the host.
CINEMA_API void InsertBaseDocument(BaseDocument* doc);
CINEMA_API BaseDocument* GetActiveDocument();
CINEMA_API void SetActiveDocument(BaseDocument* doc);
CINEMA_API BaseDocument* GetFirstDocument();
CINEMA_API std::vector<BaseDocument*> ListDocuments();
// Removes the document from the list and frees it.
CINEMA_API void KillDocument(BaseDocument* doc);

// Refresh requests; the host records them. Redraw flags of DrawViews: 1026 a redraw, 1282 a
// redraw during a drag.
enum : Int32 { kDrawViewsRedraw = 1026, kDrawViewsDrag = 1282 };
CINEMA_API void EventAdd(Int32 flags = 0);
CINEMA_API void DrawViews(Int32 flags);
// Draw flags: 0x400 draws without a thread of its own, 0x2 the active view only.
enum : Int32 { kDrawViewsActiveOnlyNoThread = 0x402 };
// Stops the host's running editor threads (recorded).
CINEMA_API void StopAllThreads();

}  // namespace cinema
