// Nodes of a scene: list nodes, named nodes with parameters (BaseList2D), objects, polygon
// objects, tags, materials and scene hooks.
#pragma once

#include <bitset>
#include <memory>
#include <vector>

#include "cinema/container.h"
#include "cinema/node_data.h"
#include "cinema/types.h"

namespace cinema {

class BaseDocument;
namespace render {
struct Texture;
}

// Built-in node types.
enum : Int32 {
  kObjectPolygon = 5100,
  kObjectLight = 5102,
  kObjectCamera = 5103,
  kObjectNull = 5140,
  kObjectCube = 5159,
  kMaterialStandard = 5703,
  kShaderColor = 5832,
  kShaderBitmap = 5833,
  kTagPhong = 5612,
  kTagDisplay = 5613,
  kTagTexture = 5616,
  kTagProtection = 5629,
  kTagUvw = 5671,
  kTagPolygonSelection = 5673,
};

// Parameters of built-in nodes.
enum : Int32 {
  // material: texture preview size: 0 default, 1 no scaling, 6 to 14 an edge of 2^value pixels
  kMaterialPreviewSize = 500,
  kCubeSize = 1100,          // cube: size vector
  kPhongAngleLimit = 1001,   // Phong tag: smooth only up to the angle
  kPhongAngle = 1002,        // Phong tag: the angle, radians
  kPhongUseEdgeBreaks = 1003,
  kNullDisplay = 1000,       // null: display shape
  kNullRadius = 1001,        // null: radius
  kNullOrientation = 1003,   // null: orientation plane
  kProtectionPositionLock = 1000,  // protection tag: position locked
  kProtectionScaleLock = 1001,     // protection tag: scale locked
  kProtectionRotationLock = 1002,  // protection tag: rotation locked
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

// An object's display colour: shown by the viewport instead of its material's colour while
// the mode is kObjectDisplayColourOn.
enum : Int32 { kObjectDisplayColourMode = 907, kObjectDisplayColour = 908 };
enum : Int32 { kObjectDisplayColourOff = 0, kObjectDisplayColourOn = 2 };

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

  // The list that holds the node's top-level ancestor; null when it is in none (a node in
  // a generator's cache answers the list of the generator).
  class NodeList* GetList() const;

 protected:
  friend class NodeList;
  // A node held outside any list (a generator's cache) is told when it leaves its holder.
  virtual void ReleaseHeld(GeListNode* held) {}
  // The top-level ancestor: climbs parents, and from a cache root to its generator.
  const GeListNode* GetTopHolder() const;
  // The generator that holds the cache this node belongs to; null outside caches.
  GeListNode* GetCacheHolder() const;
  // The document whose lookups (FindNodeByGUID) reach this node, as its walk does: through
  // the object, material and scene hook lists, an object's children and tags, a node's shaders,
  // a shader's children; never into caches. whole tells whether they reach on through the node
  // (not from a scene hook of the list). Null when none.
  BaseDocument* GetIndexingDocument(bool* whole) const;
  // Adds the node (with what the lookups reach through it) to that document's index, or takes
  // it out.
  void IndexTree(bool add);

  GeListNode* up_ = nullptr;
  GeListNode* down_ = nullptr;
  GeListNode* next_ = nullptr;
  GeListNode* pred_ = nullptr;
  class NodeList* list_ = nullptr;  // set for top-level nodes of a list
  GeListNode* holder_ = nullptr;    // set for the root of a generator's cache: the generator
};

class BaseList2D;

// Head of a list of top-level nodes: a document's objects, materials or scene hooks, or the
// tags or shaders of a node (their owner).
class CINEMA_API NodeList {
 public:
  explicit NodeList(BaseDocument* doc) : doc_(doc) {}
  explicit NodeList(BaseList2D* owner) : owner_(owner) {}
  NodeList(const NodeList&) = delete;
  NodeList& operator=(const NodeList&) = delete;
  ~NodeList();  // frees every node of the list
  GeListNode* GetFirst() const { return first_; }
  GeListNode* GetLast() const;
  void InsertFirst(GeListNode* node);
  void InsertLast(GeListNode* node);
  void FreeAll();
  // The document of the list, or of its owner.
  BaseDocument* GetDocument() const;
  BaseList2D* GetOwner() const { return owner_; }

 private:
  friend class GeListNode;
  GeListNode* first_ = nullptr;
  BaseDocument* doc_ = nullptr;
  BaseList2D* owner_ = nullptr;
};

class BaseShader;

// Visibility modes of objects.
enum : Int32 { kModeOn = 0, kModeOff = 1, kModeUndef = 2 };

// Clone flags.
enum : Int32 {
  kCopyFlagsNoHierarchy = 4,  // without children
  kCopyFlagsNoTags = 8,       // without tags
  kCopyFlagsDocument = 1024,  // part of a whole-document copy: nodes keep their identifiers
};

// Translates links during a clone: every cloned node is recorded under the identifier of
// its source, and links to a cloned node are redirected to its copy.
class CINEMA_API AliasTrans {
 public:
  void Record(UInt64 source, UInt64 copy) { map_.emplace_back(source, copy); }
  // The copy's identifier of a source identifier; the same identifier when it was not cloned.
  UInt64 Translate(UInt64 source) const;
  // Redirects the links of the node's container (sub-containers included).
  void TranslateLinks(BaseList2D* node) const;

 private:
  std::vector<std::pair<UInt64, UInt64>> map_;
};

// A node with a type, a name, a parameter container, bits, dirty counters, a stable
// 64-bit identifier, the shaders it owns and (for plug-in types) its node data.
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
  void SetName(const String& name);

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

  // Stable identifier: kept by scene files, whole-document clones and undo, new for duplicates.
  UInt64 GetGUID() const { return guid_; }

  NodeData* GetNodeData() const { return node_data_; }
  template <class T>
  T* GetNodeData() const {
    return dynamic_cast<T*>(node_data_);
  }

  bool Message(Int32 type, void* data = nullptr);

  // The document that holds the node (objects, also inside caches, tags, materials, shaders,
  // scene hooks); null when none.
  BaseDocument* GetDocument() const;

  // Typed navigation for nodes of the same kind.
  BaseList2D* GetNext() const { return static_cast<BaseList2D*>(next_); }
  BaseList2D* GetPred() const { return static_cast<BaseList2D*>(pred_); }

  // The shaders the node owns (a material's channel shaders); each shader can own child
  // shaders. Inserting hands the shader to the node: after pred, or first when null.
  BaseShader* GetFirstShader() const;
  void InsertShader(BaseShader* shader, BaseShader* pred = nullptr);

  // Internal to the host.
  void SetGUIDInternal(UInt64 guid);
  // Makes this node as the source was, in place (its pointer, identifier and place in the
  // tree stay): name, container, bits, the kind's own data and, through CopyTo, the node
  // data; with whole, also the tags and shaders. Used by undo.
  bool RestoreFromInternal(const BaseList2D& source, bool whole);

 protected:
  BaseList2D(NodeKind kind, Int32 type);
  virtual bool AttachNodeData(NodeData* data);
  // The data a built-in kind keeps beside its container (points, UVW coordinates, a
  // selection); copied by clones and undo. The destination is of the same type.
  virtual bool CopyKindDataTo(BaseList2D* dest) const { return true; }
  // Copies name, container, bits, the kind's data, the shaders (cloned, identifiers recorded
  // in the translator) and, through CopyTo, the node data into a node of the same type that
  // its Init has prepared.
  bool CopyBaseTo(BaseList2D* dest, Int32 flags, AliasTrans* trans) const;
  bool CloneShadersTo(BaseList2D* dest, Int32 flags, AliasTrans* trans) const;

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
  NodeList shaders_{this};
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
  // Global matrix; an object inside a cache is placed by its generator.
  Matrix GetMg() const;
  void SetMg(const Matrix& m);
  // Global matrix of the parent (of the generator for a cache root; identity at the top level).
  Matrix GetUpMg() const;
  Vector GetRelPos() const { return ml_.off; }
  void SetRelPos(const Vector& p);
  // Heading, pitch, bank of the local matrix (rotation order 6).
  Vector GetRelRot() const;
  void SetRelRot(const Vector& hpb);

  // Generator cache built by the last evaluation; null when none. The cache is a tree of its
  // own whose root is held by the generator: its objects have the generator's document and
  // are placed by the generator's matrix, but they are not in the document's object list.
  BaseObject* GetCache() const { return cache_; }
  BaseObject* GetDeformCache() const { return deform_cache_; }
  // For an object inside a cache: the generator whose cache holds it; null otherwise.
  BaseObject* GetCacheParent() const;
  // Host side of evaluation: takes ownership of the new cache (taking it out of wherever it
  // was) and frees the old one unless it is the same object. A new cache moves the object's
  // cache counter (GetDirty(kDirtyCache)), as does a generator inside it building anew
  // (MarkCacheChangedInternal); the document's counters do not move.
  void SetCacheInternal(BaseObject* cache);
  void MarkCacheChangedInternal() { ++dirty_[4]; }
  void SetDeformCacheInternal(BaseObject* cache);

  // The generator switch; a disabled generator builds no cache.
  bool GetDeformMode() const { return enabled_; }
  void SetDeformMode(bool on) { enabled_ = on; }

  // Visibility in the editor's views and in renders (kModeOn, kModeOff, or kModeUndef: as
  // the parent, or the generator for an object of a cache; on at the top).
  Int32 GetEditorMode() const { return editor_mode_; }
  void SetEditorMode(Int32 mode) { editor_mode_ = mode; }
  Int32 GetRenderMode() const { return render_mode_; }
  void SetRenderMode(Int32 mode) { render_mode_ = mode; }

  // Bounding box in the object's own space: centre and half extents. A polygon object's box
  // holds its points, a cube's its size; a generator's holds the polygons and cubes of its cache
  // (the deform cache first); other objects have a zero box at their origin.
  Vector GetMp() const;
  Vector GetRad() const;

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

  // Duplicate with children and tags (new identifiers unless kCopyFlagsDocument; links among
  // the cloned nodes point to the copies); null on allocation failure. The cache is not
  // copied: the copy builds its own.
  BaseObject* GetClone(Int32 flags = 0, AliasTrans* trans = nullptr) const;

  // Info flags the type was registered with (0 for built-in types but polygon objects).
  Int32 GetInfo() const;

 protected:
  BaseObject(Int32 type);
  friend class NodeFactory;
  friend class BaseList2D;
  void ReleaseHeld(GeListNode* held) override;
  bool CopyKindDataTo(BaseList2D* dest) const override;
  BaseObject* CloneTree(Int32 flags, AliasTrans& trans) const;
  Matrix ml_;
  BaseObject* cache_ = nullptr;
  BaseObject* deform_cache_ = nullptr;
  NodeList tags_{this};
  bool enabled_ = true;
  Int32 editor_mode_ = 2;
  Int32 render_mode_ = 2;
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
  bool CopyKindDataTo(BaseList2D* dest) const override;
  std::vector<Vector> points_;
  std::vector<CPolygon> polygons_;
};

class CINEMA_API BaseTag : public BaseList2D {
 public:
  static BaseTag* Alloc(Int32 type);
  static void Free(BaseTag*& tag);
  BaseTag* GetNext() const { return static_cast<BaseTag*>(next_); }
  BaseTag* GetPred() const { return static_cast<BaseTag*>(pred_); }
  // The object whose tag list holds the tag; null when it is in none.
  BaseObject* GetObject() const;
  BaseTag* GetClone(Int32 flags = 0, AliasTrans* trans = nullptr) const;

 protected:
  explicit BaseTag(Int32 type);
  friend class NodeFactory;
};

// The four texture coordinates of one polygon's corners.
struct UVWStruct {
  Vector a, b, c, d;
  friend bool operator==(const UVWStruct&, const UVWStruct&) = default;
};

// UVW tag (5671): one UVWStruct per polygon.
class CINEMA_API UVWTag : public BaseTag {
 public:
  // A tag with the count of (zero) entries; null when it cannot be allocated.
  static UVWTag* Alloc(Int32 count);
  Int32 GetDataCount() const { return Int32(uvw_.size()); }
  // Out-of-range indices read zero and are not written.
  UVWStruct GetSlow(Int32 i) const;
  void SetSlow(Int32 i, const UVWStruct& uvw);
  bool Resize(Int32 count);

 protected:
  UVWTag();
  friend class NodeFactory;
  bool CopyKindDataTo(BaseList2D* dest) const override;
  std::vector<UVWStruct> uvw_;
};

// A set of element indices (the polygons of a polygon selection), kept as sorted ranges.
class CINEMA_API BaseSelect {
 public:
  bool Select(Int32 i);
  bool SelectRange(Int32 first, Int32 last);  // both inclusive
  bool Deselect(Int32 i);
  void DeselectAll() { ranges_.clear(); }
  bool IsSelected(Int32 i) const;
  Int32 GetCount() const;
  // Inclusive ranges in ascending order.
  const std::vector<std::pair<Int32, Int32>>& GetRanges() const { return ranges_; }
  friend bool operator==(const BaseSelect&, const BaseSelect&) = default;

 private:
  std::vector<std::pair<Int32, Int32>> ranges_;
};

// Polygon selection tag (5673): its name names the selection.
class CINEMA_API SelectionTag : public BaseTag {
 public:
  BaseSelect* GetBaseSelect() { return &select_; }
  const BaseSelect* GetBaseSelect() const { return &select_; }

 protected:
  SelectionTag();
  friend class NodeFactory;
  bool CopyKindDataTo(BaseList2D* dest) const override;
  BaseSelect select_;
};

// Channels of the standard material: 0 colour, 1 luminance, 2 and 3 further channels. The
// switch of channel n is the boolean parameter kMaterialChannelState + n (off when absent).
inline constexpr Int32 kMaterialChannelState = 7000;

class CINEMA_API BaseMaterial : public BaseList2D {
 public:
  static BaseMaterial* Alloc(Int32 type);
  static void Free(BaseMaterial*& mat);
  BaseMaterial* GetNext() const { return static_cast<BaseMaterial*>(next_); }
  // A copy with its shader tree (links to its own shaders point to the copies).
  BaseMaterial* GetClone(Int32 flags = 0, AliasTrans* trans = nullptr) const;

  void SetChannelState(Int32 channel, bool on) { data_.SetBool(kMaterialChannelState + channel, on); }
  bool GetChannelState(Int32 channel) const { return data_.GetBool(kMaterialChannelState + channel); }

 protected:
  explicit BaseMaterial(Int32 type);
  friend class NodeFactory;
};

// A shader: owned by a node (a material) or by a parent shader, whose children it can hold.
class CINEMA_API BaseShader : public BaseList2D {
 public:
  // Built-in colour (5832) and bitmap (5833) shaders, or a registered shader plug-in (its
  // Init runs); null for an unknown type or when allocation fails.
  static BaseShader* Alloc(Int32 type);
  static void Free(BaseShader*& shader);
  BaseShader* GetNext() const { return static_cast<BaseShader*>(next_); }
  BaseShader* GetDown() const { return static_cast<BaseShader*>(down_); }
  BaseShader* GetUp() const { return static_cast<BaseShader*>(up_); }
  // The node whose shader list holds the shader or its top ancestor; null when none.
  BaseList2D* GetOwner() const;
  BaseShader* GetClone(Int32 flags = 0, AliasTrans* trans = nullptr) const;

  // The render calls: a plug-in shader's (ShaderData); the colour shader gives its colour
  // times its brightness, the bitmap shader its picture (read by InitRender, a relative file
  // beside the document; bilinear, repeating; white without a picture). Sample may run on many
  // threads between InitRender and FreeRender.
  Int32 InitRender(const InitRenderStruct& irs);
  Vector Sample(ChannelData* cd);
  void FreeRender();
  // The viewport texture: its size for an edge of 2^exponent, the preview size of the material
  // that owns the shader (kMaterialPreviewSize) taking precedence, and its pixels. false for a
  // shader without a viewport image.
  bool GetGLImageSize(Int32 exponent, bool no_scale, Int32* width, Int32* height);
  bool InitGLImage(BaseDocument* doc, BaseBitmap* bmp, bool linear);

 protected:
  explicit BaseShader(Int32 type);
  // Keeps the plug-in's shader data at hand: Sample runs for every pixel of a render.
  bool AttachNodeData(NodeData* data) override;
  friend class NodeFactory;

 private:
  ShaderData* shader_data_ = nullptr;
  std::shared_ptr<const render::Texture> picture_;  // of a bitmap shader between its render calls
};

// A scene hook's node in one document.
class CINEMA_API BaseSceneHook : public BaseList2D {
 public:
  BaseSceneHook* GetNext() const { return static_cast<BaseSceneHook*>(next_); }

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

}  // namespace cinema
