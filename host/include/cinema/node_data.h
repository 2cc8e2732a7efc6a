// Plug-in base classes: the node data behind every plug-in node, and its kinds.
// A slot that a plug-in does not override keeps the host's default behaviour.
#pragma once

#include "cinema/container.h"
#include "cinema/types.h"

namespace cinema {

class AliasTrans;
class BaseBitmap;
class BaseDocument;
class BaseDraw;
class BaseDrawHelp;
class BaseThread;
class EditorWindow;
class BaseList2D;
class BaseObject;
class BaseSceneHook;
class BaseShader;
class BaseTag;
class Description;
class GeListNode;
class HierarchyHelp;
struct HandleInfo;
class HyperFile;
class PriorityList;

// Node messages.
enum : Int32 {
  kMsgUpdate = 5,
  kMsgDescriptionCommand = 18,       // data: DescriptionCommand, a description button was pressed
  kMsgDescriptionPostSetParameter = 19,
  kMsgMenuPrepare = 22,  // data: BaseDocument*, the document a new object from the menu goes into
  kMsgHandleDragEnd = 32,         // a handle drag of the view ended (also after Escape's undo)
  kMsgHandleDragStart = 1021543,  // a handle drag of the view starts, before its first move
};

struct DescriptionCommand {
  DescID id;
};

// Execution results of Execute.
enum class ExecutionResult : Int32 { Ok = 0, UserBreak = 1, OutOfMemory = 2 };

class CINEMA_API BaseData {
 public:
  virtual ~BaseData() = default;
};

class CINEMA_API NodeData : public BaseData {
 public:
  virtual bool Init(GeListNode* node, bool is_clone_init) { return true; }
  virtual void Free(GeListNode* node) {}
  // The plug-in's own block of the scene file, after its parameter container. The level
  // is the disk level the block was written with (0 for a file that has none).
  virtual bool Read(GeListNode* node, HyperFile* file, Int32 level) { return true; }
  virtual bool Write(const GeListNode* node, HyperFile* file) const { return true; }
  virtual bool CopyTo(NodeData* dest, const GeListNode* source, GeListNode* dest_node, Int32 flags,
                      AliasTrans* translator) const {
    return true;
  }
  virtual bool Message(GeListNode* node, Int32 type, void* data) { return true; }
  virtual bool GetDDescription(const GeListNode* node, Description* description, Int32& flags) const {
    return true;
  }
  // Return true with kDescFlagsGetParamGot in flags to answer a read instead of the container.
  virtual bool GetDParameter(const GeListNode* node, const DescID& id, GeData& value, Int32& flags) const {
    return true;
  }
  // Return true with kDescFlagsSetParamSet in flags when the write was handled (the host then
  // does not store the value itself).
  virtual bool SetDParameter(GeListNode* node, const DescID& id, const GeData& value, Int32& flags) {
    return true;
  }
  virtual bool GetDEnabling(const GeListNode* node, const DescID& id, const GeData& value, Int32 flags,
                            const BaseContainer* item_description) const {
    return true;
  }
};

// Object plug-ins (generators among them).
class CINEMA_API ObjectData : public NodeData {
 public:
  // Builds the generator's cache; return the previous cache (GetCache) to keep it.
  virtual BaseObject* GetVirtualObjects(BaseObject* op, const HierarchyHelp* hh) { return nullptr; }
  virtual void CheckDirty(BaseObject* op, const BaseDocument* doc) {}
  // Called when the object was registered with kObjectCallAddExecution.
  virtual bool AddToExecution(BaseObject* op, PriorityList* list) { return false; }
  virtual ExecutionResult Execute(BaseObject* op, BaseDocument* doc, Int32 priority, Int32 flags) {
    return ExecutionResult::Ok;
  }
  // Viewport drawing of a pass (kDrawPassObject, kDrawPassHandles): kDrawResultOk, or
  // kDrawResultSkip when nothing was drawn. The host's default draws nothing.
  virtual Int32 Draw(BaseObject* op, Int32 pass, BaseDraw* bd, BaseDrawHelp* bh) { return 2; }
  // Handles, in this order of slots. DetectHandle answers the handle under the mouse at
  // (x, y) or -1 (the qualifier holds kQualifierMouseHit on a click); the host's default
  // is the first handle whose projected position is in range (BaseDraw::PointInRange).
  // MoveHandle follows a drag (mouse_pos: the mouse in screen pixels; original: a copy of
  // the object from the start of the drag, or null); the host's default moves the handle
  // to HandleInfo::CalculateNewPosition through SetHandle.
  virtual Int32 DetectHandle(BaseObject* op, BaseDraw* bd, Int32 x, Int32 y, Int32 qualifier);
  virtual bool MoveHandle(BaseObject* op, BaseObject* original, const Vector& mouse_pos, Int32 hit_id,
                          Int32 qualifier, BaseDraw* bd);
  virtual Int32 GetHandleCount(const BaseObject* op) const { return 0; }
  virtual void GetHandle(BaseObject* op, Int32 i, HandleInfo& info) {}
  virtual void SetHandle(BaseObject* op, Int32 i, Vector p, const HandleInfo& info) {}
};

// Tag plug-ins.
class CINEMA_API TagData : public NodeData {};

// What a shader is prepared for: the document rendered (null for a shader of no document) and
// whether colours are linear (the document's linear workflow).
struct InitRenderStruct {
  const BaseDocument* doc = nullptr;
  bool linear_workflow = false;
};

// Results of InitRender.
enum : Int32 { kInitRenderOk = 0, kInitRenderOutOfMemory = -100, kInitRenderFailed = -102 };

// One sample of a shader: the texture coordinates p (u, v; v = 0 at the top of the picture) and
// the footprint d of the sample in the same units (the width and height of the UV area that
// the sample stands for). The caller's thread index tells concurrent callers apart.
struct ChannelData {
  Vector p;
  Vector d;
  Int32 thread_index = 0;
};

// Shader plug-ins. InitRender prepares the shader (on one thread); Output is then called on
// the renderer's threads at the same time, until FreeRender. The viewport image: GetGLImageSize
// gives the size of the viewport texture for an edge of 2^exponent pixels (no_scale: keep the
// shader's own size when it fits), InitGLImage fills a bitmap of that size.
class CINEMA_API ShaderData : public NodeData {
 public:
  virtual Int32 InitRender(BaseShader* sh, const InitRenderStruct& irs) { return kInitRenderOk; }
  virtual void FreeRender(BaseShader* sh) {}
  virtual Vector Output(BaseShader* sh, ChannelData* cd) { return Vector{}; }
  virtual bool GetGLImageSize(BaseShader* sh, Int32 exponent, bool no_scale, Int32* width, Int32* height) {
    return false;
  }
  virtual bool InitGLImage(BaseShader* sh, BaseDocument* doc, BaseBitmap* bmp, bool linear) { return false; }
};

// Video post effects (video_post.h): the renderer runs every enabled video post of the
// document's render data after the frame. GetRenderInfo answers kVideoPostInfoKeepFragments
// to have the fragments of every pixel kept for Execute; RenderEngineCheck refuses engines
// the effect cannot run with. Execute answers 0, or kRenderResultOutOfMemory (1).
struct VideoPostStruct;
class CINEMA_API VideoPostData : public NodeData {
 public:
  virtual Int32 GetRenderInfo(BaseList2D* node) { return 0; }
  virtual Int32 Execute(BaseList2D* node, VideoPostStruct* vps) { return 0; }
  virtual bool RenderEngineCheck(const BaseList2D* node, Int32 engine) const { return true; }
};

// Scene hooks: one instance per document, created with the document. The hook's
// AddToExecution decides when it executes; a hook whose AddToExecution adds nothing (answers
// false) executes once at its registered priority. Draw and input run for the document's
// views on the user-interface thread, in ascending registered priority; the first hook that
// consumes an input event ends it.
class CINEMA_API SceneHookData : public NodeData {
 public:
  virtual bool AddToExecution(BaseSceneHook* node, PriorityList* list) { return false; }
  virtual ExecutionResult Execute(BaseSceneHook* node, BaseDocument* doc, Int32 priority, Int32 flags) {
    return ExecutionResult::Ok;
  }
  virtual bool Draw(BaseSceneHook* node, BaseDocument* doc, BaseDraw* bd, BaseDrawHelp* bh, BaseThread* bt,
                    Int32 flags) {
    return true;
  }
  // msg: the host's mouse-input container (channel, value, qualifier, x, y, double click).
  virtual bool MouseInput(BaseSceneHook* node, BaseDocument* doc, BaseDraw* bd, EditorWindow* win,
                          const BaseContainer& msg) {
    return false;
  }
  virtual bool KeyboardInput(BaseSceneHook* node, BaseDocument* doc, BaseDraw* bd, EditorWindow* win,
                             const BaseContainer& msg) {
    return false;
  }
  // Sets the cursor (key 1 of bc) for the pointer at (x, y); true when it set one.
  virtual bool GetCursorInfo(BaseSceneHook* node, BaseDocument* doc, BaseDraw* bd, Float x, Float y,
                             BaseContainer& bc) {
    return false;
  }
};

// A page of the host's preferences dialog, editing a world preferences container.
class CINEMA_API PrefsDialogObject : public NodeData {
 public:
  virtual bool InitValues(GeListNode* node, const DescID& id, Description* description) { return true; }
};

// Command states of CommandData::GetState: available, and available and shown as active.
enum : Int32 { kCommandStateEnabled = 0x40000000, kCommandStateEnabledChecked = 0x7FFFFFFF };

// Commands (menu entries); the host keeps the registered instance.
class CINEMA_API CommandData : public BaseData {
 public:
  virtual bool Execute(BaseDocument* doc) { return true; }
  virtual Int32 GetState(BaseDocument* doc) { return kCommandStateEnabled; }
  virtual bool RestoreLayout(void* secret) { return true; }
};

// Interactive tools; the host keeps the registered instance. While a tool is the active one
// (SetActiveToolId) the views hand it their clicks (after the scene hooks), ask it for the
// cursor on every hover and let it draw after the scene hooks; data is the tool's settings
// container in the document (GetToolData).
class CINEMA_API ToolData : public BaseData {
 public:
  virtual bool InitTool(BaseDocument* doc) { return true; }
  virtual void FreeTool(BaseDocument* doc) {}
  virtual bool MouseInput(BaseDocument* doc, BaseContainer& data, BaseDraw* bd, EditorWindow* win,
                          const BaseContainer& msg) {
    return false;
  }
  // flags: 0 for the tool's pass after the scene; answers the draw requests (0 none).
  virtual Int32 Draw(BaseDocument* doc, BaseContainer& data, BaseDraw* bd, BaseDrawHelp* bh, BaseThread* bt,
                     Int32 flags) {
    return 0;
  }
  // Sets the cursor (key 1 of bc) for the pointer at (x, y).
  virtual bool GetCursorInfo(BaseDocument* doc, BaseContainer& data, BaseDraw* bd, Float x, Float y,
                             BaseContainer& bc) {
    return true;
  }
  // Fills the settings of a document's first use of the tool.
  virtual void InitDefaultSettings(BaseDocument* doc, BaseContainer& data) {}
};

// A tool whose settings page is a description resource.
class CINEMA_API DescriptionToolData : public ToolData {
 public:
  virtual const char* GetResourceSymbol() const { return ""; }
  virtual Int32 GetToolPluginId() const { return 0; }
};

// Registered class of a custom data type: the host creates, copies, compares and stores the
// type's values through it (GeData, containers, scene files). A value the host holds is freed
// as FreeData frees it: its destructor, then its host memory.
class CINEMA_API CustomDataTypeClass : public BaseData {
 public:
  virtual Int32 GetId() const = 0;
  // A value with the type's defaults, in host memory; null when it cannot be allocated.
  virtual CustomDataType* AllocData() const = 0;
  virtual void FreeData(CustomDataType* data) const = 0;
  // False when either is null.
  virtual bool CopyData(const CustomDataType* source, CustomDataType* destination) const = 0;
  // 0 when equal (or either is null), else -1 or 1.
  virtual Int32 Compare(const CustomDataType* a, const CustomDataType* b) const = 0;
  virtual bool WriteData(const CustomDataType* data, HyperFile* file) const = 0;
  // level: the disk level the value was stored with.
  virtual bool ReadData(CustomDataType* data, HyperFile* file, Int32 level) const = 0;
  virtual const char* GetResourceSym() const = 0;
};

class CDialog;

// Registered class of a custom interface (the attribute-manager gadget of a data type).
class CINEMA_API CustomGuiData : public BaseData {
 public:
  virtual Int32 GetId() const = 0;
  // A new interface for a description entry's settings: its host handle (iCustomGui::Get),
  // null when it cannot be made.
  virtual CDialog* Alloc(const BaseContainer& settings) = 0;
  // Frees an interface made by Alloc: its handle and the interface object.
  virtual void Free(CDialog* dialog, void* object) = 0;
  virtual const char* GetResourceSym() const = 0;
  // The data types the interface edits: a table and its length.
  virtual Int32 GetResourceDataType(const Int32*& table) const = 0;
};

}  // namespace cinema
