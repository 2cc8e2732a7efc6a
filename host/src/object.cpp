#include "cinema/object.h"

#include <algorithm>

#include "cinema/document.h"
#include "cinema/memory.h"
#include "cinema/plugins.h"
#include "host_state.h"

namespace cinema {

// ---- GeListNode

GeListNode::~GeListNode() {
  GeListNode* child = down_;
  while (child) {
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

void GeListNode::Remove() {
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

void GeListNode::InsertUnder(GeListNode* parent) {
  if (!parent || parent == this) return;
  Remove();
  up_ = parent;
  next_ = parent->down_;
  if (next_) next_->pred_ = this;
  parent->down_ = this;
}

void GeListNode::InsertUnderLast(GeListNode* parent) {
  if (!parent || parent == this) return;
  GeListNode* last = parent->GetDownLastNode();
  if (!last) {
    InsertUnder(parent);
  } else {
    InsertAfter(last);
  }
}

void GeListNode::InsertAfter(GeListNode* pred) {
  if (!pred || pred == this) return;
  Remove();
  up_ = pred->up_;
  list_ = pred->list_;
  pred_ = pred;
  next_ = pred->next_;
  if (next_) next_->pred_ = this;
  pred->next_ = this;
}

void GeListNode::InsertBefore(GeListNode* next) {
  if (!next || next == this) return;
  Remove();
  up_ = next->up_;
  list_ = next->list_;
  next_ = next;
  pred_ = next->pred_;
  if (pred_) {
    pred_->next_ = this;
  } else if (up_) {
    up_->down_ = this;
  } else if (list_) {
    list_->first_ = this;
  }
  next->pred_ = this;
}

NodeList* GeListNode::GetList() const {
  const GeListNode* n = this;
  while (n->up_) n = n->up_;
  return n->list_;
}

NodeList::~NodeList() {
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
}

void NodeList::InsertLast(GeListNode* node) {
  if (!node) return;
  GeListNode* last = GetLast();
  if (!last) {
    InsertFirst(node);
  } else {
    node->InsertAfter(last);
  }
}

// ---- node creation

// Creates nodes of every kind with their node data, for Alloc, clones and scene files.
class NodeFactory {
 public:
  static BaseList2D* New(NodeKind kind, Int32 type) {
    if (internal::State().ConsumeAllocationFailure()) return nullptr;
    switch (kind) {
      case NodeKind::Object:
        return type == kObjectPolygon ? static_cast<BaseObject*>(new PolygonObject()) : new BaseObject(type);
      case NodeKind::Tag: return new BaseTag(type);
      case NodeKind::Material: return new BaseMaterial(type);
      case NodeKind::SceneHook: return new BaseSceneHook(type);
      default: return new BaseList2D(kind, type);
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
    DataAllocator alloc = kind == NodeKind::Material ? nullptr : FindAllocator(type, PluginKindOf(kind));
    if (!alloc && !builtin_ok) return nullptr;
    BaseList2D* node = New(kind, type);
    if (!node) return nullptr;
    if (alloc && !node->AttachNodeData(alloc(node))) {
      delete node;
      return nullptr;
    }
    return node;
  }

  static BaseList2D* CreateInitialised(NodeKind kind, Int32 type, bool builtin_ok) {
    BaseList2D* node = Create(kind, type, builtin_ok);
    if (node && node->GetNodeData() && !node->GetNodeData()->Init(node, false)) {
      delete node;
      return nullptr;
    }
    return node;
  }

  // A node of the source's kind and type with its name, container, bits and node data state;
  // null when it cannot be made.
  template <class T>
  static T* CloneBase(const T& source, Int32 flags) {
    auto* copy = static_cast<T*>(Create(source.kind_, source.type_, true));
    if (copy && !source.CopyBaseTo(copy, flags)) {
      delete copy;
      return nullptr;
    }
    return copy;
  }
};

// Takes the node out of its list and frees it.
template <class T>
static void FreeNode(T*& node) {
  if (!node) return;
  node->Remove();
  delete node;
  node = nullptr;
}

static bool IsBuiltinObjectType(Int32 type) {
  switch (type) {
    case kObjectPolygon: case kObjectLight: case kObjectCamera: case 5104: case 5105: case 5106: case 5121:
    case 5122: case kObjectNull: case kObjectCube: case 1036751:
      return true;
    default: return false;
  }
}

// ---- BaseList2D

BaseList2D::BaseList2D(NodeKind kind, Int32 type) : kind_(kind), type_(type), guid_(internal::NewGuid()) {}

BaseList2D::~BaseList2D() {
  if (node_data_) {
    node_data_->Free(this);
    DeleteObj(node_data_);
  }
}

bool BaseList2D::AttachNodeData(NodeData* data) {
  node_data_ = data;
  return data != nullptr;
}

BaseList2D* BaseList2D::Alloc(Int32 type) {
  for (NodeKind kind : {NodeKind::Shader, NodeKind::VideoPost, NodeKind::PrefsPage, NodeKind::Tag}) {
    if (FindAllocator(type, NodeFactory::PluginKindOf(kind))) return NodeFactory::CreateInitialised(kind, type, false);
  }
  return nullptr;
}

void BaseList2D::Free(BaseList2D*& node) { FreeNode(node); }

void BaseList2D::SetData(const BaseContainer& bc, bool merge) {
  if (merge) {
    data_.MergeContainer(bc);
  } else {
    const Int32 id = data_.GetId();
    data_ = bc;
    data_.SetId(id);
  }
  SetDirty(kDirtyData);
}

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
  for (int i = 0; i < 7; ++i)
    if (flags & (1 << i)) ++dirty_[i];
  if (BaseDocument* doc = GetDocument()) doc->SetChangedInternal();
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

bool BaseList2D::Message(Int32 type, void* data) { return node_data_ ? node_data_->Message(this, type, data) : true; }

BaseDocument* BaseList2D::GetDocument() const {
  if (kind_ == NodeKind::Tag) {
    const BaseObject* op = static_cast<const BaseTag*>(this)->GetObject();
    return op ? op->GetDocument() : nullptr;
  }
  NodeList* list = GetList();
  return list ? list->GetDocument() : nullptr;
}

bool BaseList2D::CopyBaseTo(BaseList2D* dest, Int32 flags) const {
  dest->name_ = name_;
  dest->data_ = data_;
  dest->bits_ = bits_;
  dest->nbits_ = nbits_;
  if (dest->node_data_ && !dest->node_data_->Init(dest, true)) return false;
  if (node_data_ && dest->node_data_) return node_data_->CopyTo(dest->node_data_, this, dest, flags, nullptr);
  return true;
}

// ---- BaseObject

BaseObject::BaseObject(Int32 type) : BaseList2D(NodeKind::Object, type) {}

BaseObject::~BaseObject() {
  delete cache_;
  delete deform_cache_;
}

BaseObject* BaseObject::Alloc(Int32 type) {
  return static_cast<BaseObject*>(NodeFactory::CreateInitialised(NodeKind::Object, type, IsBuiltinObjectType(type)));
}

void BaseObject::Free(BaseObject*& op) { FreeNode(op); }

void BaseObject::SetMl(const Matrix& m) {
  ml_ = m;
  SetDirty(kDirtyMatrix);
}

Matrix BaseObject::GetUpMg() const { return GetUp() ? GetUp()->GetMg() : Matrix{}; }

Matrix BaseObject::GetMg() const { return GetUpMg() * ml_; }

void BaseObject::SetMg(const Matrix& m) { SetMl(Inverse(GetUpMg()) * m); }

void BaseObject::SetRelPos(const Vector& p) {
  ml_.off = p;
  SetDirty(kDirtyMatrix);
}

Vector BaseObject::GetRelRot() const { return MatrixToHPB(ml_); }

void BaseObject::SetRelRot(const Vector& hpb) {
  const Float sx = Length(ml_.v1), sy = Length(ml_.v2), sz = Length(ml_.v3);
  Matrix r = HPBToMatrix(hpb);
  r.off = ml_.off;
  r.v1 = r.v1 * (sx > 0 ? sx : 1);
  r.v2 = r.v2 * (sy > 0 ? sy : 1);
  r.v3 = r.v3 * (sz > 0 ? sz : 1);
  SetMl(r);
}

void BaseObject::SetCacheInternal(BaseObject* cache) {
  if (cache != cache_) {
    delete cache_;
    cache_ = cache;
  }
  if (cache_) cache_->Remove();
}

bool BaseObject::IsDirty(Int32 flags) const {
  if ((flags & kDirtyData) && GetDirty(kDirtyData) != built_data_) return true;
  if ((flags & kDirtyMatrix) && GetDirty(kDirtyMatrix) != built_matrix_) return true;
  return false;
}

bool BaseObject::CheckCache(const HierarchyHelp*) const { return !cache_ || IsDirty(kDirtyData); }

void BaseObject::TouchBuiltInternal() {
  built_data_ = GetDirty(kDirtyData);
  built_matrix_ = GetDirty(kDirtyMatrix);
}

BaseTag* BaseObject::GetFirstTag() const { return static_cast<BaseTag*>(tags_.GetFirst()); }

BaseTag* BaseObject::GetTag(Int32 type, Int32 nr) const {
  for (BaseTag* t = GetFirstTag(); t; t = t->GetNext())
    if (t->GetType() == type && nr-- == 0) return t;
  return nullptr;
}

void BaseObject::InsertTag(BaseTag* tag, BaseTag* pred) {
  if (!tag) return;
  tag->SetObjectInternal(this);
  if (pred && pred != tag && pred->GetObject() == this) {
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

BaseObject* BaseObject::GetClone(Int32 flags) const {
  BaseObject* copy = NodeFactory::CloneBase(*this, flags);
  if (!copy) return nullptr;
  copy->ml_ = ml_;
  copy->enabled_ = enabled_;
  if (auto* src = dynamic_cast<const PolygonObject*>(this)) {
    auto* dst = static_cast<PolygonObject*>(copy);
    if (!dst->ResizeObject(src->GetPointCount(), src->GetPolygonCount())) {
      delete copy;
      return nullptr;
    }
    std::copy(src->GetPointR(), src->GetPointR() + src->GetPointCount(), dst->GetPointW());
    std::copy(src->GetPolygonR(), src->GetPolygonR() + src->GetPolygonCount(), dst->GetPolygonW());
  }
  BaseTag* last_tag = nullptr;
  for (BaseTag* t = GetFirstTag(); t; t = t->GetNext()) {
    BaseTag* tc = t->GetClone(flags);
    if (!tc) {
      delete copy;
      return nullptr;
    }
    copy->InsertTag(tc, last_tag);
    last_tag = tc;
  }
  for (BaseObject* child = GetDown(); child; child = child->GetNext()) {
    BaseObject* cc = child->GetClone(flags);
    if (!cc) {
      delete copy;
      return nullptr;
    }
    cc->InsertUnderLast(copy);
  }
  return copy;
}

Int32 BaseObject::GetInfo() const {
  if (auto info = FindPlugin(type_, PluginKind::Object)) return info->info;
  return 0;
}

// ---- PolygonObject

PolygonObject::PolygonObject() : BaseObject(kObjectPolygon) {}

PolygonObject* PolygonObject::Alloc(Int32 point_count, Int32 polygon_count) {
  BaseObject* op = BaseObject::Alloc(kObjectPolygon);
  if (op && !static_cast<PolygonObject*>(op)->ResizeObject(point_count, polygon_count)) BaseObject::Free(op);
  return static_cast<PolygonObject*>(op);
}

bool PolygonObject::ResizeObject(Int32 point_count, Int32 polygon_count) {
  if (point_count < 0 || polygon_count < 0) return false;
  if (internal::State().ConsumeAllocationFailure()) return false;
  points_.resize(std::size_t(point_count));
  polygons_.resize(std::size_t(polygon_count));
  SetDirty(kDirtyData);
  return true;
}

// ---- tags, materials, scene hooks

BaseTag::BaseTag(Int32 type) : BaseList2D(NodeKind::Tag, type) {}

BaseTag* BaseTag::Alloc(Int32 type) {
  return static_cast<BaseTag*>(NodeFactory::CreateInitialised(NodeKind::Tag, type, true));
}

void BaseTag::Free(BaseTag*& tag) { FreeNode(tag); }

BaseTag* BaseTag::GetClone(Int32 flags) const { return NodeFactory::CloneBase(*this, flags); }

BaseMaterial::BaseMaterial(Int32 type) : BaseList2D(NodeKind::Material, type) {}

BaseMaterial* BaseMaterial::Alloc(Int32 type) {
  return static_cast<BaseMaterial*>(NodeFactory::CreateInitialised(NodeKind::Material, type, true));
}

void BaseMaterial::Free(BaseMaterial*& mat) { FreeNode(mat); }

BaseMaterial* BaseMaterial::GetClone(Int32 flags) const { return NodeFactory::CloneBase(*this, flags); }

BaseSceneHook::BaseSceneHook(Int32 type) : BaseList2D(NodeKind::SceneHook, type) {}

bool PriorityList::Add(GeListNode* node, Int32 priority, Int32 flags) {
  if (!node) return false;
  entries_.push_back({node, priority, flags});
  return true;
}

}  // namespace cinema

// Host-internal creation of nodes by kind, for documents and scene files.
namespace cinema::internal {
BaseList2D* CreateNode(NodeKind kind, Int32 type, bool initialise) {
  const bool builtin = kind != NodeKind::Object || IsBuiltinObjectType(type);
  return initialise ? NodeFactory::CreateInitialised(kind, type, builtin) : NodeFactory::Create(kind, type, builtin);
}
}  // namespace cinema::internal
