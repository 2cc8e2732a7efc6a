// Nodes of a scene: list nodes, named nodes with parameters (BaseList2D), objects, polygon
// objects, tags, materials and scene hooks.
#pragma once

#include <bitset>
#include <vector>

#include "cinema/container.h"
#include "cinema/node_data.h"
#include "cinema/types.h"

namespace cinema {

class BaseDocument;

// Built-in node types.
enum : Int32 {
  kObjectPolygon = 5100,
  kObjectLight = 5102,
  kObjectCamera = 5103,
  kObjectNull = 5140,
  kObjectCube = 5159,
  kMaterialStandard = 5703,
  kTagPhong = 5612,
  kTagDisplay = 5613,
  kTagTexture = 5616,
  kTagProtection = 5629,
  kTagUvw = 5671,
  kTagPolygonSelection = 5673,
};

// Dirty flags: each has its own counter.
enum : Int32 {
  kDirtyMatrix = 2,
  kDirtyData = 4,
  kDirtySelect = 8,
  kDirtyCache = 16,
  kDirtyChildren = 32,
  kDirtyDescription = 64,
};

// Node bits (GetBit) and node bits of the second kind (GetNBit).
enum : Int32 {
  kBitActive = 2,
  kBitControlObject = 0x200,
};

// Node kinds, as registered.
enum class NodeKind : Int32 { Object, Tag, Material, Shader, VideoPost, SceneHook, PrefsPage };

// A node of a doubly linked tree. A parent owns its children.
class CINEMA_API GeListNode {
 public:
  GeListNode() = default;
  GeListNode(const GeListNode&) = delete;
  GeListNode& operator=(const GeListNode&) = delete;
  virtual ~GeListNode();

  GeListNode* GetUpNode() const { return up_; }
  GeListNode* GetDownNode() const { return down_; }
  GeListNode* GetNextNode() const { return next_; }
  GeListNode* GetPredNode() const { return pred_; }
  GeListNode* GetDownLastNode() const;

  // Each insert first removes the node from where it was.
  void InsertUnder(GeListNode* parent);      // as the first child
  void InsertUnderLast(GeListNode* parent);  // as the last child
  void InsertAfter(GeListNode* pred);
  void InsertBefore(GeListNode* next);
  void Remove();

  // The list that holds the node's top-level ancestor; null when it is in none.
  class NodeList* GetList() const;

 protected:
  friend class NodeList;
  GeListNode* up_ = nullptr;
  GeListNode* down_ = nullptr;
  GeListNode* next_ = nullptr;
  GeListNode* pred_ = nullptr;
  class NodeList* list_ = nullptr;  // set for top-level nodes of a list
};

// Head of a list of top-level nodes (a document's objects, materials or scene hooks).
class CINEMA_API NodeList {
 public:
  explicit NodeList(BaseDocument* doc) : doc_(doc) {}
  ~NodeList();  // frees every node of the list
  GeListNode* GetFirst() const { return first_; }
  GeListNode* GetLast() const;
  void InsertFirst(GeListNode* node);
  void InsertLast(GeListNode* node);
  BaseDocument* GetDocument() const { return doc_; }

 private:
  friend class GeListNode;
  GeListNode* first_ = nullptr;
  BaseDocument* doc_;
};

// A node with a type, a name, a parameter container, bits, dirty counters, a stable
// 64-bit identifier and (for plug-in types) its node data.
class CINEMA_API BaseList2D : public GeListNode {
 public:
  ~BaseList2D() override;

  // Allocates a node of a registered non-object plug-in type (shader, video post, preference
  // page, tag), runs its Init; null when the type is unknown or allocation fails.
  static BaseList2D* Alloc(Int32 type);
  static void Free(BaseList2D*& node);

  Int32 GetType() const { return type_; }
  bool IsInstanceOf(Int32 type) const { return type_ == type; }
  NodeKind GetKind() const { return kind_; }

  String GetName() const { return name_; }
  void SetName(const String& name) { name_ = name; }

  BaseContainer* GetDataInstance() { return &data_; }
  const BaseContainer* GetDataInstance() const { return &data_; }
  BaseContainer GetData() const { return data_; }
  // Replaces (or, with merge, merges into) the container and marks the data changed.
  void SetData(const BaseContainer& bc, bool merge = true);

  // Parameter access through the node data's GetDParameter / SetDParameter; unhandled
  // addresses read or write the container. SetParameter marks the data changed.
  bool GetParameter(const DescID& id, GeData& value, Int32 flags = kDescFlagsNone) const;
  bool SetParameter(const DescID& id, const GeData& value, Int32 flags = kDescFlagsNone);

  void SetDirty(Int32 flags);
  // Sum of the counters of the flags in the mask; each counter only grows.
  UInt32 GetDirty(Int32 mask) const;

  bool GetBit(Int32 mask) const { return (bits_ & UInt32(mask)) != 0; }
  void SetBit(Int32 mask) { bits_ |= UInt32(mask); }
  void DelBit(Int32 mask) { bits_ &= ~UInt32(mask); }
  UInt32 GetAllBits() const { return bits_; }
  void SetAllBits(UInt32 bits) { bits_ = bits; }
  bool GetNBit(Int32 bit) const;
  void SetNBit(Int32 bit, bool on);

  // Stable identifier: kept by scene files and whole-document clones, new for duplicates.
  UInt64 GetGUID() const { return guid_; }

  NodeData* GetNodeData() const { return node_data_; }
  template <class T>
  T* GetNodeData() const {
    return dynamic_cast<T*>(node_data_);
  }

  bool Message(Int32 type, void* data = nullptr);

  // The document that holds the node (objects, tags, materials, scene hooks); null when none.
  BaseDocument* GetDocument() const;

  // Typed navigation for nodes of the same kind.
  BaseList2D* GetNext() const { return static_cast<BaseList2D*>(next_); }
  BaseList2D* GetPred() const { return static_cast<BaseList2D*>(pred_); }

  // Internal to the host.
  void SetGUIDInternal(UInt64 guid) { guid_ = guid; }

 protected:
  BaseList2D(NodeKind kind, Int32 type);
  // Copies name, container, bits and (through CopyTo) the node data state.
  bool CopyBaseTo(BaseList2D* dest, Int32 flags) const;
  bool AttachNodeData(NodeData* data);

  friend class NodeFactory;
  NodeKind kind_;
  Int32 type_;
  String name_;
  BaseContainer data_;
  UInt64 guid_;
  UInt32 bits_ = 0;
  std::bitset<128> nbits_;
  UInt32 dirty_[7] = {};  // counters of dirty flags 1 << i
  NodeData* node_data_ = nullptr;
};

class BaseTag;

// An object of the scene: local matrix, children, tags and the generator cache.
class CINEMA_API BaseObject : public BaseList2D {
 public:
  ~BaseObject() override;

  // Built-in type or registered object plug-in; runs Init. Null for an unknown type or when
  // allocation fails.
  static BaseObject* Alloc(Int32 type);
  static void Free(BaseObject*& op);

  BaseObject* GetUp() const { return static_cast<BaseObject*>(up_); }
  BaseObject* GetDown() const { return static_cast<BaseObject*>(down_); }
  BaseObject* GetNext() const { return static_cast<BaseObject*>(next_); }
  BaseObject* GetPred() const { return static_cast<BaseObject*>(pred_); }

  Matrix GetMl() const { return ml_; }
  void SetMl(const Matrix& m);
  Matrix GetMg() const;
  void SetMg(const Matrix& m);
  // Global matrix of the parent (identity at the top level).
  Matrix GetUpMg() const;
  Vector GetRelPos() const { return ml_.off; }
  void SetRelPos(const Vector& p);
  // Heading, pitch, bank of the local matrix (rotation order 6).
  Vector GetRelRot() const;
  void SetRelRot(const Vector& hpb);

  // Generator cache built by the last evaluation; null when none.
  BaseObject* GetCache() const { return cache_; }
  BaseObject* GetDeformCache() const { return deform_cache_; }
  // Host side of evaluation: takes ownership of the new cache, frees the old one unless it
  // is the same object.
  void SetCacheInternal(BaseObject* cache);

  // The generator switch; a disabled generator builds no cache.
  bool GetDeformMode() const { return enabled_; }
  void SetDeformMode(bool on) { enabled_ = on; }

  // Data or matrix changed since the last build of the cache (CheckCache answers true as well
  // when there is no cache yet).
  bool IsDirty(Int32 flags) const;
  bool CheckCache(const HierarchyHelp* hh) const;
  void TouchBuiltInternal();

  BaseTag* GetFirstTag() const;
  BaseTag* GetTag(Int32 type, Int32 nr = 0) const;
  // Allocates a tag of the type and inserts it after pred (first when null); null on failure.
  BaseTag* MakeTag(Int32 type, BaseTag* pred = nullptr);
  void InsertTag(BaseTag* tag, BaseTag* pred = nullptr);

  // Duplicate with children and tags (new identifiers); null on allocation failure.
  BaseObject* GetClone(Int32 flags = 0) const;

  // Info flags the type was registered with (0 for built-in types but polygon objects).
  Int32 GetInfo() const;

 protected:
  BaseObject(Int32 type);
  friend class NodeFactory;
  Matrix ml_;
  BaseObject* cache_ = nullptr;
  BaseObject* deform_cache_ = nullptr;
  NodeList tags_{nullptr};
  bool enabled_ = true;
  UInt32 built_data_ = 0;
  UInt32 built_matrix_ = 0;
};

struct CPolygon {
  Int32 a = 0, b = 0, c = 0, d = 0;  // a triangle has d == c
  friend bool operator==(const CPolygon&, const CPolygon&) = default;
};

class CINEMA_API PolygonObject : public BaseObject {
 public:
  static PolygonObject* Alloc(Int32 point_count, Int32 polygon_count);

  Int32 GetPointCount() const { return Int32(points_.size()); }
  Int32 GetPolygonCount() const { return Int32(polygons_.size()); }
  const Vector* GetPointR() const { return points_.data(); }
  Vector* GetPointW() { return points_.data(); }
  const CPolygon* GetPolygonR() const { return polygons_.data(); }
  CPolygon* GetPolygonW() { return polygons_.data(); }
  // Resizes both arrays (new entries zero); false when the storage cannot be allocated.
  bool ResizeObject(Int32 point_count, Int32 polygon_count);

 protected:
  PolygonObject();
  friend class NodeFactory;
  std::vector<Vector> points_;
  std::vector<CPolygon> polygons_;
};

class CINEMA_API BaseTag : public BaseList2D {
 public:
  static BaseTag* Alloc(Int32 type);
  static void Free(BaseTag*& tag);
  BaseTag* GetNext() const { return static_cast<BaseTag*>(next_); }
  BaseTag* GetPred() const { return static_cast<BaseTag*>(pred_); }
  BaseObject* GetObject() const { return object_; }
  BaseTag* GetClone(Int32 flags = 0) const;
  void SetObjectInternal(BaseObject* op) { object_ = op; }

 protected:
  explicit BaseTag(Int32 type);
  friend class NodeFactory;
  BaseObject* object_ = nullptr;
};

// Channels of the standard material: 0 colour, 1 luminance, 2 and 3 further channels. The
// switch of channel n is the boolean parameter kMaterialChannelState + n (off when absent).
inline constexpr Int32 kMaterialChannelState = 7000;

class CINEMA_API BaseMaterial : public BaseList2D {
 public:
  static BaseMaterial* Alloc(Int32 type);
  static void Free(BaseMaterial*& mat);
  BaseMaterial* GetNext() const { return static_cast<BaseMaterial*>(next_); }
  BaseMaterial* GetClone(Int32 flags = 0) const;

  void SetChannelState(Int32 channel, bool on) { data_.SetBool(kMaterialChannelState + channel, on); }
  bool GetChannelState(Int32 channel) const { return data_.GetBool(kMaterialChannelState + channel); }

 protected:
  explicit BaseMaterial(Int32 type);
  friend class NodeFactory;
};

// A scene hook's node in one document.
class CINEMA_API BaseSceneHook : public BaseList2D {
 protected:
  explicit BaseSceneHook(Int32 type);
  friend class NodeFactory;
};

// What a generator is told when it builds its cache.
class CINEMA_API HierarchyHelp {
 public:
  HierarchyHelp(BaseDocument* doc, Int32 build_flags) : doc_(doc), build_flags_(build_flags) {}
  BaseDocument* GetDocument() const { return doc_; }
  // Bits 2 and 4 mean the document is being rendered.
  Int32 GetBuildFlags() const { return build_flags_; }

 private:
  BaseDocument* doc_;
  Int32 build_flags_;
};

// Execution entries collected from AddToExecution, run in ascending priority.
class CINEMA_API PriorityList {
 public:
  bool Add(GeListNode* node, Int32 priority, Int32 flags);
  struct Entry {
    GeListNode* node;
    Int32 priority;
    Int32 flags;
  };
  const std::vector<Entry>& Entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
};

// Generator cache building runs at this priority, between the execution entries.
inline constexpr Int32 kExecutionPriorityGenerators = 5000;

// Registration info flags of object plug-ins.
enum : Int32 {
  kObjectGenerator = 4,
  kObjectCallAddExecution = 0x8000,
  kPluginHideInMenus = 0x20000000,
};

// Marks a node data instance as used by a node (host internal).
class CINEMA_API AliasTrans {};

}  // namespace cinema
