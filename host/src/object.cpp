/*
 * Implements the host's scene nodes: the linked trees and lists they live in, their creation,
 * copying and freeing, and what objects, tags, materials and shaders add. Allocation and cloning
 * go through NodeFactory, which picks the C++ class, attaches plug-in node data and runs Init
 * before a copy is filled by CopyBaseTo. Every link change goes through Remove and the insert
 * methods, which keep the document's node index in step. Copying records old and new identifiers
 * in an AliasTrans, so links are rewritten only once the whole copy exists. Change counters raised
 * by SetDirty tell an object whether its cache is out of date.
 */
#include "cinema/object.h"

#include <algorithm>
#include <new>
#include <unordered_map>

#include "cinema/document.h"
#include "cinema/memory.h"
#include "cinema/plugins.h"
#include "host_state.h"
#include "render_scene.h"
#include "node_walk.h"

namespace cinema {

// ---- GeListNode

GeListNode::~GeListNode() {
  // Children belong to their parent and die with it. The destructor does not unlink the node
  // itself, so a node still in a tree or list must go through Remove first, as FreeNode does.
  GeListNode* child = down_;
  while (child) {
    // The sibling pointer must be read before the delete, since the child's memory is gone
    // afterwards.
    GeListNode* next = child->next_;
    child->up_ = nullptr;
    delete child;
    child = next;
  }
}

GeListNode* GeListNode::GetDownLastNode() const {
  GeListNode* n = down_;
  while (n && n->next_) n = n->next_;
  return n;
}

// Leaves the node detached with its own children still under it. On a node that is already
// detached it changes nothing, so the insert methods can call it unconditionally.
void GeListNode::Remove() {
  // The index entries must go first: the document is found through the very links that are cleared
  // below.
  IndexTree(false);
  if (holder_) {
    // holder_ is cleared before the call, so the holder gets a node that no longer points back to
    // it, and it only has to empty the slot that held the node.
    GeListNode* holder = holder_;
    holder_ = nullptr;
    holder->ReleaseHeld(this);
  }
  // Exactly one place can point at this node from the front: the previous sibling, else the
  // parent's first-child pointer, else the list's first pointer.
  if (pred_) {
    pred_->next_ = next_;
  } else if (up_) {
    up_->down_ = next_;
  } else if (list_ && list_->first_ == this) {
    list_->first_ = next_;
  }
  if (next_) next_->pred_ = pred_;
  up_ = next_ = pred_ = nullptr;
  list_ = nullptr;
}

// Makes the node the first child. list_ stays null for children; only top-level nodes carry it,
// and GetList climbs to the top to read it.
void GeListNode::InsertUnder(GeListNode* parent) {
  if (!parent || parent == this) return;
  Remove();
  up_ = parent;
  // Read after Remove, because the node may itself have been the parent's first child and would
  // otherwise become its own sibling.
  next_ = parent->down_;
  if (next_) next_->pred_ = this;
  parent->down_ = this;
  IndexTree(true);
}

void GeListNode::InsertUnderLast(GeListNode* parent) {
  if (!parent || parent == this) return;
  GeListNode* last = parent->GetDownLastNode();
  // With no children yet, first and last place are the same. If this node is already the last
  // child, nothing needs to move.
  if (!last) {
    InsertUnder(parent);
  } else if (last != this) {
    InsertAfter(last);
  }
}

// Takes over the parent and list of pred, so it works both among children and at the top of a
// list. A null pred or the node itself leaves everything as it was.
void GeListNode::InsertAfter(GeListNode* pred) {
  if (!pred || pred == this) return;
  Remove();
  up_ = pred->up_;
  list_ = pred->list_;
  pred_ = pred;
  // pred's next link is read after Remove. With A, B, C and B inserted after A, Remove first makes
  // A point to C, so B ends up between them again; read earlier, B would point to itself.
  next_ = pred->next_;
  if (next_) next_->pred_ = this;
  pred->next_ = this;
  IndexTree(true);
}

void GeListNode::InsertBefore(GeListNode* next) {
  if (!next || next == this) return;
  Remove();
  up_ = next->up_;
  list_ = next->list_;
  next_ = next;
  pred_ = next->pred_;
  // Without a previous sibling the node becomes the first one, so the parent's or the list's first
  // pointer has to be moved to it.
  if (pred_) {
    pred_->next_ = this;
  } else if (up_) {
    up_->down_ = this;
  } else if (list_) {
    list_->first_ = this;
  }
  next->pred_ = this;
  IndexTree(true);
}

// Climbs parents, then steps from a cache to the object that holds it, and repeats. A node inside
// a cache therefore reaches the list, and so the document, of the generator it came from.
const GeListNode* GeListNode::GetTopHolder() const {
  const GeListNode* n = this;
  for (;;) {
    while (n->up_) n = n->up_;
    if (!n->holder_) return n;
    n = n->holder_;
  }
}

NodeList* GeListNode::GetList() const { return GetTopHolder()->list_; }

// Finds the document whose index should contain this node, or null. whole is set to tell whether
// the nodes below it are indexed too. It follows the same paths as ForEachNode, so what is added
// on insertion matches what is taken out on removal.
BaseDocument* GeListNode::GetIndexingDocument(bool* whole) const {
  *whole = true;
  if (up_) {
    bool through = false;
    BaseDocument* doc = up_->GetIndexingDocument(&through);
    const auto* parent = static_cast<const BaseList2D*>(up_);
    const bool walked = parent->GetKind() == NodeKind::Object || parent->GetKind() == NodeKind::Shader;
    // A child is indexed only if its parent is indexed as a whole and is of a kind whose children
    // ForEachNode visits.
    return through && walked ? doc : nullptr;
  }
  // Caches are kept out of the index, and a node in no list has no document.
  if (holder_ || !list_) return nullptr;
  if (BaseDocument* doc = list_->doc_) {
    if (list_ == &doc->ObjectListInternal() || list_ == &doc->MaterialListInternal()) return doc;
    *whole = false;
    // Scene hooks are indexed alone, with whole false, so their shaders and children are not.
    // Other lists of the document are not indexed at all.
    return list_ == &doc->SceneHookListInternal() ? doc : nullptr;
  }
  // A list without a document belongs to a node, such as an object's tags or a node's shaders, so
  // the answer depends on that owner.
  if (!list_->owner_) return nullptr;
  bool through = false;
  BaseDocument* doc = list_->owner_->GetIndexingDocument(&through);
  return through ? doc : nullptr;
}

// Must run while the node is linked: before the links are cut on removal and after they are set on
// insertion. Otherwise no document is found and the index stays unchanged.
void GeListNode::IndexTree(bool add) {
  bool whole = false;
  BaseDocument* doc = GetIndexingDocument(&whole);
  if (auto* node = doc ? dynamic_cast<BaseList2D*>(this) : nullptr) doc->IndexNodesInternal(node, whole, add);
}

// Unlike GetTopHolder this stops at the first holder, so for a cache within a cache it gives the
// inner generator. It gives null for nodes outside a cache.
GeListNode* GeListNode::GetCacheHolder() const {
  const GeListNode* n = this;
  while (n->up_) n = n->up_;
  return n->holder_;
}

NodeList::~NodeList() { FreeAll(); }

void NodeList::FreeAll() {
  // Remove advances first_ to the next node, which is what ends the loop, and it also takes the
  // node out of the document's index before it is freed.
  while (first_) {
    GeListNode* n = first_;
    n->Remove();
    delete n;
  }
}

GeListNode* NodeList::GetLast() const {
  GeListNode* n = first_;
  while (n && n->next_) n = n->next_;
  return n;
}

void NodeList::InsertFirst(GeListNode* node) {
  if (!node) return;
  node->Remove();
  node->list_ = this;
  node->next_ = first_;
  if (first_) first_->pred_ = node;
  first_ = node;
  node->IndexTree(true);
}

void NodeList::InsertLast(GeListNode* node) {
  if (!node) return;
  GeListNode* last = GetLast();
  if (!last) {
    InsertFirst(node);
  } else if (last != node) {
    node->InsertAfter(last);
  }
}

BaseDocument* NodeList::GetDocument() const {
  // A list either belongs to a document directly or hangs on a node, in which case the search goes
  // on from that node's own list.
  if (doc_) return doc_;
  return owner_ ? owner_->GetDocument() : nullptr;
}

// ---- link translation

UInt64 AliasTrans::Translate(UInt64 source) const {
  for (const auto& [from, to] : map_)
    if (from == source) return to;
  // An identifier that was not recorded belongs to a node outside the copy, so a link to it stays
  // as it is.
  return source;
}

static void TranslateContainer(BaseContainer& bc, const std::unordered_map<UInt64, UInt64>& map) {
  // The ids are collected first because the second loop writes to the container, which must not
  // happen while its entries are being iterated.
  std::vector<Int32> ids;
  for (const auto& [id, value] : bc.Entries()) {
    const Int32 t = value.GetType();
    if (t == Int32(DataType::Link) || t == Int32(DataType::Container)) ids.push_back(id);
  }
  for (Int32 id : ids) {
    GeData* d = bc.GetDataWritable(id);
    if (d->GetType() == Int32(DataType::Link)) {
      auto it = map.find(d->GetBaseLink().GetGuid());
      if (it != map.end()) *d = GeData(BaseLink(it->second));
    } else if (BaseContainer* sub = bc.GetContainerInstance(id)) {
      // Links may sit at any depth of nested containers, so the sub-container is changed in place
      // by the same steps.
      TranslateContainer(*sub, map);
    }
  }
}

void AliasTrans::TranslateLinks(BaseList2D* node) const {
  if (!node || map_.empty()) return;
  // A hash map replaces the linear search of Translate, since every link of every node is looked
  // up. Pairs that map to themselves are dropped, so a copy that kept its identifiers ends here
  // without a walk.
  std::unordered_map<UInt64, UInt64> map;
  for (const auto& [from, to] : map_)
    if (from != to) map.emplace(from, to);
  if (map.empty()) return;
  internal::ForEachNode(node, [&](BaseList2D* n) { TranslateContainer(*n->GetDataInstance(), map); });
}

// ---- node creation

// Creates nodes of every kind with their node data, for Alloc, clones, undo and scene files.
class NodeFactory {
 public:
  // The class chosen here is what later casts rely on: a polygon object, UVW tag or selection tag
  // type must yield its own class, or the static_casts in the Alloc and copy methods would be
  // invalid.
  static BaseList2D* New(NodeKind kind, Int32 type) {
    // A failure requested through the host state is used up here and looks to the caller just like
    // running out of memory.
    if (internal::State().ConsumeAllocationFailure()) return nullptr;
    switch (kind) {
      case NodeKind::Object:
        return type == kObjectPolygon ? static_cast<BaseObject*>(new (std::nothrow) PolygonObject())
                                      : new (std::nothrow) BaseObject(type);
      case NodeKind::Tag:
        if (type == kTagUvw) return new (std::nothrow) UVWTag();
        if (type == kTagPolygonSelection) return new (std::nothrow) SelectionTag();
        return new (std::nothrow) BaseTag(type);
      case NodeKind::Material: return new (std::nothrow) BaseMaterial(type);
      case NodeKind::Shader: return new (std::nothrow) BaseShader(type);
      case NodeKind::SceneHook: return new (std::nothrow) BaseSceneHook(type);
      default: return new (std::nothrow) BaseList2D(kind, type);
    }
  }

  static PluginKind PluginKindOf(NodeKind kind) {
    switch (kind) {
      case NodeKind::Object: return PluginKind::Object;
      case NodeKind::Tag: return PluginKind::Tag;
      case NodeKind::Shader: return PluginKind::Shader;
      case NodeKind::VideoPost: return PluginKind::VideoPost;
      case NodeKind::SceneHook: return PluginKind::SceneHook;
      case NodeKind::PrefsPage: return PluginKind::PrefsPage;
      case NodeKind::Material: break;
    }
    return PluginKind::Object;
  }

  // A node with its node data (when the type is a plug-in type), not initialised.
  static BaseList2D* Create(NodeKind kind, Int32 type, bool builtin_ok) {
    // Materials are never looked up among the plug-ins, because PluginKind has no entry for them
    // in the mapping above.
    DataAllocator alloc = kind == NodeKind::Material ? nullptr : FindAllocator(type, PluginKindOf(kind));
    // With builtin_ok a type without a plug-in still gives a plain node without node data;
    // otherwise an unknown type is refused.
    if (!alloc && !builtin_ok) return nullptr;
    BaseList2D* node = New(kind, type);
    if (!node) return nullptr;
    // A null result from the allocator fails the attach, and the node is freed with node_data_
    // still null, so its destructor does not call Free on node data.
    if (alloc && !node->AttachNodeData(alloc(node))) {
      delete node;
      return nullptr;
    }
    return node;
  }

  static BaseList2D* CreateInitialised(NodeKind kind, Int32 type, bool builtin_ok, bool is_clone = false) {
    BaseList2D* node = Create(kind, type, builtin_ok);
    // When Init fails, deleting the node still calls the node data's Free, so a plug-in's Free has
    // to cope with a half-finished Init.
    if (node && node->GetNodeData() && !node->GetNodeData()->Init(node, is_clone)) {
      delete node;
      return nullptr;
    }
    return node;
  }

  // A node of the source's kind and type, initialised as a new node and then made a copy of
  // the source (name, container, bits, kind data, shaders, node data); null when it cannot
  // be made.
  template <class T>
  static T* CloneBase(const T& source, Int32 flags, AliasTrans& trans) {
    // Plug-in-less types are accepted here, so a node whose plug-in is not registered can still be
    // copied with its container and kind data.
    auto* copy = static_cast<T*>(CreateInitialised(source.kind_, source.type_, true, true));
    if (copy && !source.CopyBaseTo(copy, flags, &trans)) {
      delete copy;
      return nullptr;
    }
    return copy;
  }

  // Public clone: with the caller's translator the caller translates the links once the
  // whole copy exists; without one the links of this copy are translated here.
  template <class T, class Fn>
  static T* Clone(AliasTrans* trans, Fn&& make) {
    AliasTrans local;
    T* copy = make(trans ? *trans : local);
    // Links can point forward to nodes copied later, so they are translated only after make has
    // finished and every pair is recorded.
    if (copy && !trans) local.TranslateLinks(copy);
    return copy;
  }

  static bool IsBuiltinObjectType(Int32 type) {
    switch (type) {
      case kObjectPolygon: case kObjectLight: case kObjectCamera: case 5104: case 5105: case 5106: case 5121:
      case 5122: case kObjectNull: case kObjectCube: case 1036751:
        return true;
      default: return false;
    }
  }

  static bool IsBuiltinShaderType(Int32 type) { return type == kShaderColor || type == kShaderBitmap; }

  // For tags, materials and the remaining kinds every type is accepted, with or without a plug-in;
  // only objects and shaders are checked against fixed lists.
  static bool IsBuiltin(NodeKind kind, Int32 type) {
    if (kind == NodeKind::Object) return IsBuiltinObjectType(type);
    if (kind == NodeKind::Shader) return IsBuiltinShaderType(type);
    return true;
  }

  // A copy of the node alone (no children, tags only when asked) that keeps its identifier.
  static BaseList2D* Snapshot(const BaseList2D& node, bool with_tags) {
    AliasTrans trans;
    // The document flag makes CopyBaseTo carry over the identifiers. Source and copy then have the
    // same ones, so no link translation is needed afterwards.
    const Int32 flags = kCopyFlagsDocument | kCopyFlagsNoHierarchy | (with_tags ? 0 : kCopyFlagsNoTags);
    if (node.kind_ == NodeKind::Object) return static_cast<const BaseObject&>(node).CloneTree(flags, trans);
    return CloneBase(node, flags, trans);
  }
};

// Takes the node out of its list and frees it.
template <class T>
static void FreeNode(T*& node) {
  if (!node) return;
  // Needed before the delete, as the destructor leaves neighbours, holder and index untouched. The
  // caller's pointer is then cleared through the reference.
  node->Remove();
  delete node;
  node = nullptr;
}

// ---- BaseList2D

BaseList2D::BaseList2D(NodeKind kind, Int32 type) : kind_(kind), type_(type), guid_(internal::NewGuid()) {}

BaseList2D::~BaseList2D() {
  if (node_data_) {
    // This runs in the base destructor, after the derived part is destroyed: for an object, tags
    // and caches are already gone, while the container and shaders still exist.
    node_data_->Free(this);
    DeleteObj(node_data_);
  }
}

bool BaseList2D::AttachNodeData(NodeData* data) {
  node_data_ = data;
  return data != nullptr;
}

BaseList2D* BaseList2D::Alloc(Int32 type) {
  // The kinds are tried in this order and the first with a plug-in of that type wins. Objects are
  // not among them; they are made by BaseObject::Alloc.
  for (NodeKind kind : {NodeKind::Shader, NodeKind::VideoPost, NodeKind::PrefsPage, NodeKind::Tag}) {
    if (FindAllocator(type, NodeFactory::PluginKindOf(kind))) return NodeFactory::CreateInitialised(kind, type, false);
  }
  return nullptr;
}

void BaseList2D::Free(BaseList2D*& node) { FreeNode(node); }

void BaseList2D::SetName(const String& name) {
  if (name_ == name) return;
  const String old = name_;
  name_ = name;
  // Only the document's material list is looked up by name.
  BaseDocument* doc = !up_ && list_ && !list_->GetOwner() ? list_->GetDocument() : nullptr;
  // The old name is passed along because the index entry is still filed under it.
  if (doc && list_ == &doc->MaterialListInternal()) doc->IndexNameChangedInternal(this, old);
}

void BaseList2D::SetGUIDInternal(UInt64 guid) {
  if (guid_ == guid) return;
  const UInt64 old = guid_;
  guid_ = guid;
  bool whole = false;
  // Only an indexed node has an entry to move from the old identifier to the new one; a detached
  // copy just takes the number.
  if (BaseDocument* doc = GetIndexingDocument(&whole)) doc->IndexGuidChangedInternal(this, old);
}

void BaseList2D::SetData(const BaseContainer& bc, bool merge) {
  if (merge) {
    data_.MergeContainer(bc);
  } else {
    // The container's own id is kept, so replacing the data does not change what the container is
    // identified by.
    const Int32 id = data_.GetId();
    data_ = bc;
    data_.SetId(id);
  }
  SetDirty(kDirtyData);
}

// The node data is asked first and may refuse (false) or supply the value and set the Got flag.
// Otherwise the id levels are followed through nested containers. A missing entry still returns
// true, with an empty value.
bool BaseList2D::GetParameter(const DescID& id, GeData& value, Int32 flags) const {
  Int32 f = flags;
  if (node_data_ && !node_data_->GetDParameter(this, id, value, f)) return false;
  if (f & kDescFlagsGetParamGot) return true;
  if (id.GetDepth() == 0) return false;
  const BaseContainer* bc = &data_;
  for (Int32 i = 0; i + 1 < id.GetDepth() && bc; ++i) bc = bc->GetContainerInstance(id[i].id);
  const GeData* d = bc ? bc->GetData(id[id.GetDepth() - 1].id) : nullptr;
  value = d ? *d : GeData();
  return true;
}

bool BaseList2D::SetParameter(const DescID& id, const GeData& value, Int32 flags) {
  Int32 f = flags;
  if (node_data_ && !node_data_->SetDParameter(this, id, value, f)) return false;
  if (!(f & kDescFlagsSetParamSet)) {
    if (id.GetDepth() == 0) return false;
    BaseContainer* bc = &data_;
    for (Int32 i = 0; i + 1 < id.GetDepth(); ++i) {
      BaseContainer* sub = bc->GetContainerInstance(id[i].id);
      if (!sub) {
        // Missing levels are created on the way. For the path 1000, 5 in an empty container, a
        // sub-container 1000 is stored first and the value is then set as entry 5 inside it.
        bc->SetContainer(id[i].id, BaseContainer(id[i].id));
        sub = bc->GetContainerInstance(id[i].id);
      }
      bc = sub;
    }
    bc->SetData(id[id.GetDepth() - 1].id, value);
  }
  SetDirty(kDirtyData);
  return true;
}

void BaseList2D::SetDirty(Int32 flags) {
  // Each of the seven flag bits has its own counter; flags of 5 raise counters 0 and 2. Counters
  // are not reset here, so users remember a sum and compare it later.
  for (int i = 0; i < 7; ++i)
    if (flags & (1 << i)) ++dirty_[i];
  // A detached node only counts its own changes; in a document, the change is reported there too.
  if (BaseDocument* doc = GetDocument()) {
    if (kind_ == NodeKind::Object) doc->SetHDirtyInternal(kHDirtyObjects);
    if (kind_ == NodeKind::Material) doc->SetHDirtyInternal(kHDirtyMaterials);
    doc->SetChangedInternal();
  }
}

UInt32 BaseList2D::GetDirty(Int32 mask) const {
  UInt32 sum = 0;
  for (int i = 0; i < 7; ++i)
    if (mask & (1 << i)) sum += dirty_[i];
  return sum;
}

bool BaseList2D::GetNBit(Int32 bit) const { return bit >= 0 && bit < 128 && nbits_.test(std::size_t(bit)); }

void BaseList2D::SetNBit(Int32 bit, bool on) {
  if (bit >= 0 && bit < 128) nbits_.set(std::size_t(bit), on);
}

// An update message tells that the node's data was changed in place (points edited through
// GetPointW and the like), which counts as a data change, as in the application.
bool BaseList2D::Message(Int32 type, void* data) {
  if (type == kMsgUpdate) SetDirty(kDirtyData);
  return node_data_ ? node_data_->Message(this, type, data) : true;
}

BaseDocument* BaseList2D::GetDocument() const {
  NodeList* list = GetList();
  return list ? list->GetDocument() : nullptr;
}

BaseShader* BaseList2D::GetFirstShader() const { return static_cast<BaseShader*>(shaders_.GetFirst()); }

void BaseList2D::InsertShader(BaseShader* shader, BaseShader* pred) {
  if (!shader || shader == pred) return;
  // pred counts only if it is a top-level shader of this node. With any other pred, or none, the
  // shader goes to the front.
  if (pred && pred->GetList() == &shaders_ && !pred->GetUp()) {
    shader->InsertAfter(pred);
  } else {
    shaders_.InsertFirst(shader);
  }
}

bool BaseList2D::CloneShadersTo(BaseList2D* dest, Int32 flags, AliasTrans* trans) const {
  BaseShader* last = nullptr;
  for (BaseShader* s = GetFirstShader(); s; s = s->GetNext()) {
    // The no-hierarchy flag concerns the copied node's own children, so it is cleared here and the
    // attached shaders keep their child shaders.
    BaseShader* copy = s->GetClone(flags & ~kCopyFlagsNoHierarchy, trans);
    if (!copy) return false;
    dest->InsertShader(copy, last);
    last = copy;
  }
  return true;
}

bool BaseList2D::CopyBaseTo(BaseList2D* dest, Int32 flags, AliasTrans* trans) const {
  dest->SetName(name_);
  dest->data_ = data_;
  dest->bits_ = bits_;
  dest->nbits_ = nbits_;
  // The identifier is settled before the pair is recorded; the other way round, links would be
  // translated to a number the copy no longer has.
  if (flags & kCopyFlagsDocument) dest->SetGUIDInternal(guid_);
  if (trans) trans->Record(guid_, dest->guid_);
  if (!CopyKindDataTo(dest)) return false;
  if (!CloneShadersTo(dest, flags, trans)) return false;
  // The plug-in copies last, when the container, kind data and shaders of the copy are already in
  // place.
  if (node_data_ && dest->node_data_) return node_data_->CopyTo(dest->node_data_, this, dest, flags, trans);
  return true;
}

// Puts the state of a copy back into this existing node, which keeps its own identifier and place
// in the tree. Kind and type must match, since the kind data is copied by static_cast. A false
// from a later step can leave the node partly restored.
bool BaseList2D::RestoreFromInternal(const BaseList2D& source, bool whole) {
  if (source.kind_ != kind_ || source.type_ != type_) return false;
  SetName(source.name_);
  data_ = source.data_;
  bits_ = source.bits_;
  nbits_ = source.nbits_;
  if (!source.CopyKindDataTo(this)) return false;
  if (whole) {
    AliasTrans trans;
    // The old shaders go before the clones come in, because the clones carry over the source's
    // identifiers and both sets would otherwise be indexed together.
    shaders_.FreeAll();
    if (!source.CloneShadersTo(this, kCopyFlagsDocument, &trans)) return false;
    if (kind_ == NodeKind::Object) {
      auto* op = static_cast<BaseObject*>(this);
      op->tags_.FreeAll();
      BaseTag* last = nullptr;
      for (BaseTag* t = static_cast<const BaseObject&>(source).GetFirstTag(); t; t = t->GetNext()) {
        BaseTag* copy = t->GetClone(kCopyFlagsDocument, &trans);
        if (!copy) return false;
        op->InsertTag(copy, last);
        last = copy;
      }
    }
  }
  if (source.node_data_ && node_data_ &&
      !source.node_data_->CopyTo(node_data_, &source, this, kCopyFlagsDocument, nullptr))
    return false;
  SetDirty(kDirtyData | kDirtyMatrix);
  return true;
}

// ---- BaseObject

BaseObject::BaseObject(Int32 type) : BaseList2D(NodeKind::Object, type) {}

namespace {

// Frees a cache with the objects placed beside it (they have no parent to free them).
void DeleteCacheChain(BaseObject* first) {
  while (first) {
    BaseObject* next = first->GetNext();
    delete first;
    first = next;
  }
}

}  // namespace

BaseObject::~BaseObject() {
  // Caches are not children, so the base destructor would not free them.
  DeleteCacheChain(cache_);
  DeleteCacheChain(deform_cache_);
}

BaseObject* BaseObject::Alloc(Int32 type) {
  // Object types that are neither built in nor registered as a plug-in give null.
  return static_cast<BaseObject*>(
      NodeFactory::CreateInitialised(NodeKind::Object, type, NodeFactory::IsBuiltinObjectType(type)));
}

void BaseObject::Free(BaseObject*& op) { FreeNode(op); }

void BaseObject::SetMl(const Matrix& m) {
  ml_ = m;
  SetDirty(kDirtyMatrix);
}

// A cache has no parent but is placed relative to the object that holds it, so the holder's matrix
// stands in. A top-level object outside a cache gets the identity.
Matrix BaseObject::GetUpMg() const {
  if (GetUp()) return GetUp()->GetMg();
  if (holder_) return static_cast<const BaseObject*>(holder_)->GetMg();
  return Matrix{};
}

Matrix BaseObject::GetMg() const { return GetUpMg() * ml_; }

// Solves GetMg for the local matrix. With an unrotated, unscaled parent at x = 100, a global x of
// 150 gives a local x of 50.
void BaseObject::SetMg(const Matrix& m) { SetMl(Inverse(GetUpMg()) * m); }

void BaseObject::SetRelPos(const Vector& p) {
  ml_.off = p;
  SetDirty(kDirtyMatrix);
}

Vector BaseObject::GetRelRot() const { return MatrixToHPB(ml_); }

void BaseObject::SetRelRot(const Vector& hpb) {
  // Scale is stored as the lengths of the axis vectors, so it is measured before the rotation
  // replaces them and multiplied back in. An axis of length 2 stays 2 long; one of length 0
  // becomes 1.
  const Float sx = Length(ml_.v1), sy = Length(ml_.v2), sz = Length(ml_.v3);
  Matrix r = HPBToMatrix(hpb);
  r.off = ml_.off;
  r.v1 = r.v1 * (sx > 0 ? sx : 1);
  r.v2 = r.v2 * (sy > 0 ? sy : 1);
  r.v3 = r.v3 * (sz > 0 ? sz : 1);
  SetMl(r);
}

BaseObject* BaseObject::GetCacheParent() const { return static_cast<BaseObject*>(GetCacheHolder()); }

// Called by Remove when a cache is taken away, so the slot does not keep pointing at a node that
// now belongs to someone else or is about to be freed.
void BaseObject::ReleaseHeld(GeListNode* held) {
  if (cache_ == held) cache_ = nullptr;
  if (deform_cache_ == held) deform_cache_ = nullptr;
}

// Takes ownership of the new cache and frees the old one with its siblings. Passing the current
// cache returns early; otherwise it would be freed right after being stored.
void BaseObject::SetCacheInternal(BaseObject* cache) {
  if (cache == cache_) return;
  MarkCacheChangedInternal();
  BaseObject* old = cache_;
  cache_ = nullptr;
  if (cache) {
    // Detaching comes before the old cache is freed, so the new one may even be taken from inside
    // the old tree, or from this object's other cache slot.
    cache->Remove();
    cache->holder_ = this;
    cache_ = cache;
  }
  if (old) {
    old->holder_ = nullptr;
    DeleteCacheChain(old);
  }
}

void BaseObject::SetDeformCacheInternal(BaseObject* cache) {
  if (cache == deform_cache_) return;
  MarkCacheChangedInternal();
  BaseObject* old = deform_cache_;
  deform_cache_ = nullptr;
  if (cache) {
    cache->Remove();
    cache->holder_ = this;
    deform_cache_ = cache;
  }
  if (old) {
    old->holder_ = nullptr;
    DeleteCacheChain(old);
  }
}

bool BaseObject::IsDirty(Int32 flags) const {
  // Compares the counters with those saved by TouchBuiltInternal. Any SetDirty for the bit since
  // then makes them differ.
  if ((flags & kDirtyData) && GetDirty(kDirtyData) != built_data_) return true;
  if ((flags & kDirtyMatrix) && GetDirty(kDirtyMatrix) != built_matrix_) return true;
  return false;
}

// True means the cache has to be built. A moved object alone does not cause it, since only the
// data counter is checked.
bool BaseObject::CheckCache(const HierarchyHelp*) const { return !cache_ || IsDirty(kDirtyData); }

void BaseObject::TouchBuiltInternal() {
  built_data_ = GetDirty(kDirtyData);
  built_matrix_ = GetDirty(kDirtyMatrix);
}

BaseTag* BaseObject::GetFirstTag() const { return static_cast<BaseTag*>(tags_.GetFirst()); }

BaseTag* BaseObject::GetTag(Int32 type, Int32 nr) const {
  // nr counts only tags of the wanted type, from 0: among tags A, B, A, asking for A with nr 1
  // gives the third.
  for (BaseTag* t = GetFirstTag(); t; t = t->GetNext())
    if (t->GetType() == type && nr-- == 0) return t;
  return nullptr;
}

void BaseObject::InsertTag(BaseTag* tag, BaseTag* pred) {
  if (!tag || tag == pred) return;
  // A pred that sits on another object is ignored and the tag goes to the front of this object's
  // list.
  if (pred && pred->GetObject() == this) {
    tag->InsertAfter(pred);
  } else {
    tags_.InsertFirst(tag);
  }
}

BaseTag* BaseObject::MakeTag(Int32 type, BaseTag* pred) {
  BaseTag* tag = BaseTag::Alloc(type);
  if (tag) InsertTag(tag, pred);
  return tag;
}

// The caches are left out on purpose of the copy's own build: the copy starts without one, so
// CheckCache reports true for it.
bool BaseObject::CopyKindDataTo(BaseList2D* dest) const {
  auto* d = static_cast<BaseObject*>(dest);
  d->ml_ = ml_;
  d->enabled_ = enabled_;
  d->editor_mode_ = editor_mode_;
  d->render_mode_ = render_mode_;
  return true;
}

namespace {

struct Box {
  // The limits start inverted, so the first point sets both ends. any tells an empty box from a
  // real one.
  Vector min{1e300, 1e300, 1e300}, max{-1e300, -1e300, -1e300};
  bool any = false;
  void Add(const Vector& p) {
    min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
    max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
    any = true;
  }
};

Vector CubeHalfSize(const BaseObject& cube) {
  return cube.GetDataInstance()->GetVector(kCubeSize, Vector{200, 200, 200}) * 0.5;
}

// The points of a cache tree's polygon objects and cubes (generators inside it by their own caches),
// taken into the space `to`.
void AddCachePoints(const BaseObject* first, const Matrix& to, Box* box) {
  for (const BaseObject* c = first; c; c = c->GetNext()) {
    // The deform cache wins over the plain cache, and either one replaces the object's own
    // geometry; its children are still walked below.
    if (const BaseObject* shown = c->GetDeformCache() ? c->GetDeformCache() : c->GetCache()) {
      AddCachePoints(shown, to, box);
    } else if (c->GetType() == kObjectPolygon) {
      const auto* poly = static_cast<const PolygonObject*>(c);
      const Matrix m = to * poly->GetMg();
      for (Int32 i = 0; i < poly->GetPointCount(); ++i) box->Add(m * poly->GetPointR()[i]);
    } else if (c->GetType() == kObjectCube) {
      const Matrix m = to * c->GetMg();
      const Vector h = CubeHalfSize(*c);
      // The bits of k choose the signs of a corner: k = 5 has bits 0 and 2 set and gives +x, -y,
      // +z. All eight are needed, as the matrix may rotate the cube.
      for (Int32 k = 0; k < 8; ++k) box->Add(m * Vector{k & 1 ? h.x : -h.x, k & 2 ? h.y : -h.y, k & 4 ? h.z : -h.z});
    }
    AddCachePoints(c->GetDown(), to, box);
  }
}

Box ObjectBox(const BaseObject& op) {
  Box box;
  if (const BaseObject* shown = op.GetDeformCache() ? op.GetDeformCache() : op.GetCache()) {
    // Cache points come out in global space through GetMg, so the inverse brings them back into
    // the object's own space, the same one its direct points are in.
    AddCachePoints(shown, Inverse(op.GetMg()), &box);
  } else if (op.GetType() == kObjectPolygon) {
    const auto& poly = static_cast<const PolygonObject&>(op);
    for (Int32 i = 0; i < poly.GetPointCount(); ++i) box.Add(poly.GetPointR()[i]);
  } else if (op.GetType() == kObjectCube) {
    const Vector half = CubeHalfSize(op);
    // In the cube's own space the box is aligned to the axes, so two opposite corners are enough.
    // The default size of 200 gives -100 to 100.
    box.Add(-half);
    box.Add(half);
  }
  return box;
}

}  // namespace

Vector BaseObject::GetMp() const {
  const Box box = ObjectBox(*this);
  // The centre of the box: points from x = 0 to 10 give 5, and GetRad gives the half size, also 5.
  // Without points both return zero.
  return box.any ? (box.min + box.max) * 0.5 : Vector{};
}

Vector BaseObject::GetRad() const {
  const Box box = ObjectBox(*this);
  return box.any ? (box.max - box.min) * 0.5 : Vector{};
}

BaseObject* BaseObject::CloneTree(Int32 flags, AliasTrans& trans) const {
  BaseObject* copy = NodeFactory::CloneBase(*this, flags, trans);
  if (!copy) return nullptr;
  if (!(flags & kCopyFlagsNoTags)) {
    BaseTag* last_tag = nullptr;
    for (BaseTag* t = GetFirstTag(); t; t = t->GetNext()) {
      // The shared translator collects the pairs of the whole tree, so links between any two
      // copied nodes can be rewritten later.
      BaseTag* tc = t->GetClone(flags, &trans);
      if (!tc) {
        // Tags and children already attached go with the copy, so nothing else has to be freed.
        delete copy;
        return nullptr;
      }
      copy->InsertTag(tc, last_tag);
      last_tag = tc;
    }
  }
  if (!(flags & kCopyFlagsNoHierarchy)) {
    for (BaseObject* child = GetDown(); child; child = child->GetNext()) {
      BaseObject* cc = child->CloneTree(flags, trans);
      if (!cc) {
        delete copy;
        return nullptr;
      }
      // Adding at the end keeps the children in their original order, as last_tag does for the
      // tags.
      cc->InsertUnderLast(copy);
    }
  }
  return copy;
}

BaseObject* BaseObject::GetClone(Int32 flags, AliasTrans* trans) const {
  return NodeFactory::Clone<BaseObject>(trans, [&](AliasTrans& t) { return CloneTree(flags, t); });
}

Int32 BaseObject::GetInfo() const {
  if (auto info = FindPlugin(type_, PluginKind::Object)) return info->info;
  return 0;
}

// ---- PolygonObject

PolygonObject::PolygonObject() : BaseObject(kObjectPolygon) {}

PolygonObject* PolygonObject::Alloc(Int32 point_count, Int32 polygon_count) {
  BaseObject* op = BaseObject::Alloc(kObjectPolygon);
  // Free sets op to null, so a failed resize makes the return below give null as well.
  if (op && !static_cast<PolygonObject*>(op)->ResizeObject(point_count, polygon_count)) BaseObject::Free(op);
  return static_cast<PolygonObject*>(op);
}

// Existing points and polygons up to the new counts are kept. Negative counts are refused before
// anything changes, and success counts as a data change.
bool PolygonObject::ResizeObject(Int32 point_count, Int32 polygon_count) {
  if (point_count < 0 || polygon_count < 0) return false;
  if (internal::State().ConsumeAllocationFailure()) return false;
  try {
    points_.resize(std::size_t(point_count));
    polygons_.resize(std::size_t(polygon_count));
  } catch (const std::bad_alloc&) {
    return false;
  }
  SetDirty(kDirtyData);
  return true;
}

bool PolygonObject::CopyKindDataTo(BaseList2D* dest) const {
  BaseObject::CopyKindDataTo(dest);
  auto* d = static_cast<PolygonObject*>(dest);
  try {
    d->points_ = points_;
    d->polygons_ = polygons_;
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// ---- tags

BaseTag::BaseTag(Int32 type) : BaseList2D(NodeKind::Tag, type) {}

BaseTag* BaseTag::Alloc(Int32 type) {
  return static_cast<BaseTag*>(NodeFactory::CreateInitialised(NodeKind::Tag, type, true));
}

void BaseTag::Free(BaseTag*& tag) { FreeNode(tag); }

// A tag in no list, or in a list without an owner, has no object.
BaseObject* BaseTag::GetObject() const { return list_ ? static_cast<BaseObject*>(list_->GetOwner()) : nullptr; }

BaseTag* BaseTag::GetClone(Int32 flags, AliasTrans* trans) const {
  return NodeFactory::Clone<BaseTag>(trans, [&](AliasTrans& t) { return NodeFactory::CloneBase(*this, flags, t); });
}

UVWTag::UVWTag() : BaseTag(kTagUvw) {}

UVWTag* UVWTag::Alloc(Int32 count) {
  auto* tag = static_cast<UVWTag*>(BaseTag::Alloc(kTagUvw));
  if (tag && !tag->Resize(count)) {
    // Free takes a reference to a BaseTag pointer, which a UVWTag pointer cannot bind to, hence
    // the extra variable.
    BaseTag* t = tag;
    BaseTag::Free(t);
    return nullptr;
  }
  return tag;
}

// An index out of range reads as a default UVWStruct, and SetSlow ignores it.
UVWStruct UVWTag::GetSlow(Int32 i) const { return i >= 0 && i < GetDataCount() ? uvw_[std::size_t(i)] : UVWStruct{}; }

void UVWTag::SetSlow(Int32 i, const UVWStruct& uvw) {
  if (i >= 0 && i < GetDataCount()) uvw_[std::size_t(i)] = uvw;
}

bool UVWTag::Resize(Int32 count) {
  if (count < 0 || internal::State().ConsumeAllocationFailure()) return false;
  try {
    uvw_.resize(std::size_t(count));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool UVWTag::CopyKindDataTo(BaseList2D* dest) const {
  try {
    static_cast<UVWTag*>(dest)->uvw_ = uvw_;
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool BaseSelect::Select(Int32 i) { return SelectRange(i, i); }

// ranges_ stays sorted, without overlaps or touching neighbours, which the binary searches rely
// on. With 0-2 and 5-6 selected, adding 3-4 joins everything into 0-6. Sums use 64 bits so that
// adding 1 to the largest Int32 does not overflow.
bool BaseSelect::SelectRange(Int32 first, Int32 last) {
  if (first < 0 || last < first) return false;
  // Merge with every range that overlaps or touches [first, last].
  auto it = std::lower_bound(ranges_.begin(), ranges_.end(), first,
                             [](const auto& r, Int32 v) { return Int64(r.second) + 1 < v; });
  auto end = it;
  while (end != ranges_.end() && Int64(end->first) <= Int64(last) + 1) {
    first = std::min(first, end->first);
    last = std::max(last, end->second);
    ++end;
  }
  // The merged ranges are replaced by one that covers them all; if none matched, the erase is
  // empty and the new range lands at its sorted place.
  it = ranges_.erase(it, end);
  ranges_.insert(it, {first, last});
  return true;
}

bool BaseSelect::Deselect(Int32 i) {
  for (auto it = ranges_.begin(); it != ranges_.end(); ++it) {
    if (i < it->first || i > it->second) continue;
    const auto [a, b] = *it;
    it = ranges_.erase(it);
    // The upper part goes in first and the lower part before it, which keeps the order. Removing 5
    // from 2-8 leaves 2-4 and 6-8; at an end of the range only one part remains.
    if (i < b) it = ranges_.insert(it, {i + 1, b});
    if (a < i) ranges_.insert(it, {a, i - 1});
    return true;
  }
  return false;
}

bool BaseSelect::IsSelected(Int32 i) const {
  // Finds the first range that ends at or after i; as the ranges are sorted, no other can contain
  // it.
  auto it = std::lower_bound(ranges_.begin(), ranges_.end(), i, [](const auto& r, Int32 v) { return r.second < v; });
  return it != ranges_.end() && it->first <= i;
}

Int32 BaseSelect::GetCount() const {
  Int64 n = 0;
  for (const auto& [a, b] : ranges_) n += Int64(b) - a + 1;
  // Both ends of a range count, so 0-2 and 5-5 give 4. The sum is capped at the largest Int32.
  return Int32(std::min<Int64>(n, 0x7fffffff));
}

SelectionTag::SelectionTag() : BaseTag(kTagPolygonSelection) {}

bool SelectionTag::CopyKindDataTo(BaseList2D* dest) const {
  static_cast<SelectionTag*>(dest)->select_ = select_;
  return true;
}

// ---- materials, shaders, scene hooks

BaseMaterial::BaseMaterial(Int32 type) : BaseList2D(NodeKind::Material, type) {}

BaseMaterial* BaseMaterial::Alloc(Int32 type) {
  return static_cast<BaseMaterial*>(NodeFactory::CreateInitialised(NodeKind::Material, type, true));
}

void BaseMaterial::Free(BaseMaterial*& mat) { FreeNode(mat); }

BaseMaterial* BaseMaterial::GetClone(Int32 flags, AliasTrans* trans) const {
  return NodeFactory::Clone<BaseMaterial>(trans,
                                          [&](AliasTrans& t) { return NodeFactory::CloneBase(*this, flags, t); });
}

BaseShader::BaseShader(Int32 type) : BaseList2D(NodeKind::Shader, type) {}

BaseShader* BaseShader::Alloc(Int32 type) {
  return static_cast<BaseShader*>(
      NodeFactory::CreateInitialised(NodeKind::Shader, type, NodeFactory::IsBuiltinShaderType(type)));
}

void BaseShader::Free(BaseShader*& shader) { FreeNode(shader); }

BaseList2D* BaseShader::GetOwner() const {
  // GetList climbs to the topmost shader, so a child shader reports the same owner as the shader
  // it sits under.
  NodeList* list = GetList();
  return list ? list->GetOwner() : nullptr;
}

bool BaseShader::AttachNodeData(NodeData* data) {
  // A second, typed pointer to the same node data, null if it is not shader data. The base class
  // keeps the ownership and frees it.
  shader_data_ = dynamic_cast<ShaderData*>(data);
  return BaseList2D::AttachNodeData(data);
}

// Plug-in shaders prepare themselves. Of the built-in ones only the bitmap shader has something to
// load, which FreeRender drops again.
Int32 BaseShader::InitRender(const InitRenderStruct& irs) {
  if (shader_data_) return shader_data_->InitRender(this, irs);
  // A picture that cannot be loaded is left out (LoadTextureFile says so); the render goes on.
  if (GetType() == kShaderBitmap)
    picture_ = render::LoadTextureFile(render::TexturePath(data_.GetFilename(render::kBitmapShaderFile), irs.doc));
  return kInitRenderOk;
}

Vector BaseShader::Sample(ChannelData* cd) {
  if (!cd) return {};
  // Plug-in output comes first, then the built-in types. A bitmap without a loaded picture gives
  // white, and a type with no code here gives zero.
  if (shader_data_) return shader_data_->Output(this, cd);
  if (GetType() == kShaderColor)
    return data_.GetVector(render::kColorShaderColor, {1, 1, 1}) * data_.GetFloat(render::kColorShaderBrightness, 1.0);
  if (GetType() == kShaderBitmap) return picture_ ? picture_->Sample(cd->p.x, cd->p.y) : Vector{1, 1, 1};
  return {};
}

void BaseShader::FreeRender() {
  if (shader_data_) shader_data_->FreeRender(this);
  picture_.reset();
}

bool BaseShader::GetGLImageSize(Int32 exponent, bool no_scale, Int32* width, Int32* height) {
  auto* data = shader_data_;
  if (!data || !width || !height) return false;
  // The owning material's preview setting overrides the caller: 6 to 14 replaces the exponent, 1
  // turns scaling off, and other values leave the arguments alone.
  if (const BaseList2D* owner = GetOwner(); owner && owner->GetKind() == NodeKind::Material) {
    const Int32 preview = owner->GetDataInstance()->GetInt32(kMaterialPreviewSize);
    if (preview >= 6 && preview <= 14) exponent = preview;
    else if (preview == 1) no_scale = true;
  }
  return data->GetGLImageSize(this, exponent, no_scale, width, height);
}

bool BaseShader::InitGLImage(BaseDocument* doc, BaseBitmap* bmp, bool linear) {
  return shader_data_ && bmp && shader_data_->InitGLImage(this, doc, bmp, linear);
}

// The shader with its children (unless flags say no hierarchy).
static BaseShader* CloneShaderTree(const BaseShader& shader, Int32 flags, AliasTrans& trans);

BaseShader* BaseShader::GetClone(Int32 flags, AliasTrans* trans) const {
  return NodeFactory::Clone<BaseShader>(trans, [&](AliasTrans& t) { return CloneShaderTree(*this, flags, t); });
}

static BaseShader* CloneShaderTree(const BaseShader& shader, Int32 flags, AliasTrans& trans) {
  BaseShader* copy = NodeFactory::CloneBase(shader, flags, trans);
  // A failed base copy returns null here too, before the children are touched.
  if (!copy || (flags & kCopyFlagsNoHierarchy)) return copy;
  for (BaseShader* child = shader.GetDown(); child; child = child->GetNext()) {
    BaseShader* cc = CloneShaderTree(*child, flags, trans);
    if (!cc) {
      delete copy;
      return nullptr;
    }
    cc->InsertUnderLast(copy);
  }
  return copy;
}

BaseSceneHook::BaseSceneHook(Int32 type) : BaseList2D(NodeKind::SceneHook, type) {}

// Entries are kept in the order they are added; nothing is sorted by priority here.
bool PriorityList::Add(GeListNode* node, Int32 priority, Int32 flags) {
  if (!node) return false;
  entries_.push_back({node, priority, flags});
  return true;
}

}  // namespace cinema

// Host-internal creation of nodes by kind, for documents, undo and scene files.
namespace cinema::internal {

BaseList2D* CreateNode(NodeKind kind, Int32 type, bool initialise) {
  const bool builtin = NodeFactory::IsBuiltin(kind, type);
  // With initialise false the node data is attached but its Init has not run, which leaves that to
  // the caller.
  return initialise ? NodeFactory::CreateInitialised(kind, type, builtin) : NodeFactory::Create(kind, type, builtin);
}

BaseList2D* SnapshotNode(const BaseList2D& node, bool with_tags) { return NodeFactory::Snapshot(node, with_tags); }

}  // namespace cinema::internal
