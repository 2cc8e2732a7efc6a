// Caches, nested generators, clones, undo, scene hooks and worker-thread evaluation: the
// host's side of a node's life as the application lives it.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include "cinema/document.h"
#include "cinema/hyperfile.h"
#include "cinema/memory.h"
#include "cinema/plugins.h"
#include "cinema/scene_file.h"
#include "cinema/threads.h"
#include "cinema_testing.h"

namespace cinema {
namespace {

constexpr Int32 kOuter = 990101;  // builds a null holding an Inner generator and a cube
constexpr Int32 kInner = 990102;  // builds a cube, counting its builds
// This hook is registered first but with the higher priority value, 3000 against 2000 for
// kHookEarly, so the order seen in the log can't be mistaken for registration order.
constexpr Int32 kHookLate = 990103;
constexpr Int32 kHookEarly = 990104;

// The offset goes in after the rotation because HPBToMatrix supplies the whole matrix. With the
// default hpb the result is a plain translation. The tests use it for local and world matrices
// alike.
Matrix Moved(Vector off, Vector hpb = {}) {
  Matrix m = HPBToMatrix(hpb);
  m.off = off;
  return m;
}

// Builds a cube; counts its builds and the threads it built on.
class Inner : public ObjectData {
 public:
  static NodeData* Alloc(GeListNode*) { return NewObjClear<Inner>(); }
  bool Init(GeListNode* node, bool) override {
    // Parameter 1 is the cube's x offset. The default of 10 is the {10, 0, 0} factor in the
    // expected world matrices below, so changing it here breaks those checks.
    static_cast<BaseList2D*>(node)->GetDataInstance()->SetFloat(1, 10.0);
    return true;
  }
  BaseObject* GetVirtualObjects(BaseObject* op, const HierarchyHelp* hh) override {
    // Counted before the cache check, while builds is counted after it, so the difference between
    // the two is how often the existing cache was handed back.
    ++calls;
    if (!op->CheckCache(hh)) return op->GetCache();
    ++builds;
    // Holds the thread of the latest build. It starts as true, so finding it false proves that a
    // build really ran on another thread.
    main_thread = GeIsMainThread();
    BaseObject* cube = BaseObject::Alloc(kObjectCube);
    cube->SetMl(Moved({op->GetDataInstance()->GetFloat(1), 0, 0}));
    return cube;
  }
  // Atomic because a worker thread may write these during a pass while the test reads them from
  // its own thread.
  std::atomic<Int32> calls{0}, builds{0};
  std::atomic<bool> main_thread{true};
};

// Builds a null with an Inner generator (moved by 100 in x) and a cube; on a rebuild the cube
// of the old cache is taken over, as a generator reuses a camera.
class Outer : public ObjectData {
 public:
  static NodeData* Alloc(GeListNode*) { return NewObjClear<Outer>(); }
  BaseObject* GetVirtualObjects(BaseObject* op, const HierarchyHelp* hh) override {
    // Returning the old cache leaves the Inner inside it untouched, so that generator keeps its
    // own cache and counters. Below this line a new Inner is made, and its counters start again at
    // zero.
    if (!op->CheckCache(hh)) return op->GetCache();
    ++builds;
    BaseObject* root = BaseObject::Alloc(kObjectNull);
    root->SetMl(Moved({0, 5, 0}));
    BaseObject* inner = BaseObject::Alloc(kInner);
    inner->SetName("inner");
    inner->SetMl(Moved({100, 0, 0}));
    inner->InsertUnderLast(root);
    // The old cache is still attached to op during a rebuild. The path down and then next finds
    // the cube because inner is inserted first and the cube last; swapping those insertions would
    // pick up the Inner instead. On the first build there is no cache and kept stays null.
    BaseObject* kept = op->GetCache() ? op->GetCache()->GetDown()->GetNext() : nullptr;
    if (!kept) {
      kept = BaseObject::Alloc(kObjectCube);
      kept->SetName("kept");
    }
    // For a cube taken over from the old cache this insertion is also the move into the new tree,
    // so the same object, with its name and identity, goes on living under the new root.
    kept->InsertUnderLast(root);
    return root;
  }
  Int32 builds = 0;
};

// Records its executions and draw and input calls into a shared log.
std::vector<std::string>* g_log = nullptr;

class Hook : public SceneHookData {
 public:
  explicit Hook(bool adds, std::string name) : adds_(adds), name_(std::move(name)) {}
  bool AddToExecution(BaseSceneHook* node, PriorityList* list) override {
    // A hook that adds nothing runs once, at its registered priority: the early hook is logged
    // with 2000.
    if (!adds_) return false;
    // Two entries mean two Execute calls in a pass, told apart by the priority argument. They
    // replace the registered priority, so the late hook is logged with 100 and 6000 and not with
    // 3000.
    list->Add(node, 100, 0);
    list->Add(node, 6000, 0);
    return true;
  }
  ExecutionResult Execute(BaseSceneHook*, BaseDocument*, Int32 priority, Int32) override {
    g_log->push_back(name_ + " execute " + std::to_string(priority));
    return ExecutionResult::Ok;
  }
  bool Draw(BaseSceneHook*, BaseDocument*, BaseDraw*, BaseDrawHelp*, BaseThread*, Int32 flags) override {
    g_log->push_back(name_ + " draw " + std::to_string(flags));
    return true;
  }
  bool MouseInput(BaseSceneHook*, BaseDocument*, BaseDraw*, EditorWindow*, const BaseContainer& msg) override {
    g_log->push_back(name_ + " mouse");
    // True consumes the input, and hooks further down the order are not asked. The default of -1
    // lets any message with a channel of 0 or above pass on.
    return msg.GetInt32(1) == consume_channel;
  }
  bool GetCursorInfo(BaseSceneHook*, BaseDocument*, BaseDraw*, Float, Float, BaseContainer& bc) override {
    // The container is written even when the hook declines with cursor 0, so a later hook
    // overwrites the value: early leaves 0, then late puts 13 there.
    bc.SetInt32(1, cursor);
    return cursor != 0;
  }
  Int32 consume_channel = -1;
  Int32 cursor = 0;

 private:
  bool adds_;
  std::string name_;
};

// A projector-like generator: node data kept beside the container (an aim target), copied by
// CopyTo, and Init defaults that a clone must not keep.
constexpr Int32 kAimed = 990105;
class Aimed : public ObjectData {
 public:
  static NodeData* Alloc(GeListNode*) { return NewObjClear<Aimed>(); }
  bool Init(GeListNode* node, bool) override {
    BaseContainer* bc = static_cast<BaseList2D*>(node)->GetDataInstance();
    // Both defaults differ from what the clone test sets later (0 and 1.7). If Init ran after the
    // copy, or the container were not copied, the clone would show 1 and 0.8.
    bc->SetInt32(5000, 1);
    bc->SetFloat(2008, 0.8);
    return true;
  }
  // Copies just the members kept outside the container. A member added to this class has to be
  // added here too, or clones will hold its default value. The cast relies on dest being an Aimed
  // as well.
  bool CopyTo(NodeData* dest, const GeListNode*, GeListNode*, Int32, AliasTrans*) const override {
    auto* d = static_cast<Aimed*>(dest);
    d->target = target;
    d->mode = mode;
    return true;
  }
  Vector target;
  Int32 mode = 0;
};

class NodeLifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ResetHost();
    // The hooks write through this global because their allocators are lambdas without captures
    // and can't be given the fixture's log.
    g_log = &log_;
    ASSERT_TRUE(RegisterObjectPlugin(kOuter, "Outer", kObjectGenerator, Outer::Alloc, "", nullptr, 0));
    ASSERT_TRUE(RegisterObjectPlugin(kInner, "Inner", kObjectGenerator, Inner::Alloc, "", nullptr, 0));
    ASSERT_TRUE(RegisterObjectPlugin(kAimed, "Aimed", 0, Aimed::Alloc, "", nullptr, 0));
    doc_ = BaseDocument::Alloc();
    ASSERT_NE(doc_, nullptr);
  }
  // The document goes first, while the plugin types its nodes came from are still registered. The
  // log pointer is cleared last, so a hook called during the teardown would still find a log.
  void TearDown() override {
    BaseDocument::Free(doc_);
    testing::ResetHost();
    g_log = nullptr;
  }
  BaseObject* AddOuter(Vector at) {
    BaseObject* op = BaseObject::Alloc(kOuter);
    // The heading of 0.5 makes the order of matrix products matter: with translations alone, a
    // cache placed by a wrongly ordered product would still pass.
    op->SetMg(Moved(at, {0.5, 0, 0}));
    doc_->InsertObject(op, nullptr, nullptr);
    return op;
  }
  // Needs a finished pass, since a null cache would be dereferenced. The result belongs to the
  // present cache, so ask again after the outer generator has rebuilt.
  static Inner* InnerOf(BaseObject* outer) {
    return outer->GetCache()->GetDown()->GetNodeData<Inner>();
  }
  std::vector<std::string> log_;
  BaseDocument* doc_ = nullptr;
};

// Compares the offset and the three axes with a tolerance, because the two sides are products
// computed along different routes and may differ in the last bits.
void ExpectNear(const Matrix& a, const Matrix& b) {
  for (auto [x, y] : {std::pair{a.off, b.off}, {a.v1, b.v1}, {a.v2, b.v2}, {a.v3, b.v3}})
    EXPECT_LT(Length(x - y), 1e-9);
}

TEST_F(NodeLifecycleTest, ACacheIsPlacedByItsGeneratorAndBelongsToItsDocument) {
  BaseObject* outer = AddOuter({10, 20, 30});
  ASSERT_TRUE(doc_->ExecutePasses(true, true, true));
  BaseObject* root = outer->GetCache();
  ASSERT_NE(root, nullptr);
  BaseObject* inner = root->GetDown();
  BaseObject* cube = inner->GetCache();
  ASSERT_NE(cube, nullptr);  // the generator inside the cache was built
  // The root of a cache has no parent in the hierarchy; GetCacheParent is the way back to the
  // generator. For inner, one level down, it also gives outer, while the cube built by inner
  // answers with inner.
  EXPECT_EQ(root->GetUp(), nullptr);
  EXPECT_EQ(root->GetCacheParent(), outer);
  EXPECT_EQ(inner->GetCacheParent(), outer);
  EXPECT_EQ(cube->GetCacheParent(), inner);
  for (BaseObject* op : {root, inner, cube}) EXPECT_EQ(op->GetDocument(), doc_);
  ExpectNear(root->GetMg(), outer->GetMg() * root->GetMl());
  // The three local moves add up to (110, 5, 0), as none of them rotates. The outer matrix then
  // turns that by its heading and shifts it by (10, 20, 30).
  ExpectNear(cube->GetMg(), outer->GetMg() * Moved({0, 5, 0}) * Moved({100, 0, 0}) * Moved({10, 0, 0}));
  // Out of the document's object list: not found by name or identifier, and one object listed.
  EXPECT_EQ(doc_->SearchObject("inner"), nullptr);
  EXPECT_EQ(doc_->FindNodeByGUID(inner->GetGUID()), nullptr);
  EXPECT_EQ(doc_->GetFirstObject(), outer);
  EXPECT_EQ(outer->GetDown(), nullptr);
  EXPECT_EQ(outer->GetNext(), nullptr);
  // A cache freed on its own leaves its generator without a cache.
  BaseObject::Free(root);
  EXPECT_EQ(outer->GetCache(), nullptr);
}

TEST_F(NodeLifecycleTest, AGeneratorInACacheBuildsOncePerChangeNotOncePerPass) {
  BaseObject* outer = AddOuter({0, 0, 0});
  auto* outer_data = outer->GetNodeData<Outer>();
  ASSERT_TRUE(doc_->ExecutePasses(true, true, true));
  Inner* inner = InnerOf(outer);
  BaseObject* inner_cache = outer->GetCache()->GetDown()->GetCache();
  EXPECT_EQ(inner->builds, 1);
  // One pass above and three here make the four calls expected below. The Inner has to be visited
  // even on passes where the outer generator just returns its cache.
  for (int pass = 0; pass < 3; ++pass) ASSERT_TRUE(doc_->ExecutePasses(true, true, true));
  EXPECT_EQ(outer_data->builds, 1);
  EXPECT_EQ(InnerOf(outer), inner);
  EXPECT_EQ(inner->calls, 4);  // asked on every pass ...
  EXPECT_EQ(inner->builds, 1);  // ... built once
  EXPECT_EQ(outer->GetCache()->GetDown()->GetCache(), inner_cache);

  // A change inside the cache must rebuild that inner generator alone: its count goes from 1 to 2
  // and the outer count stays at 1.
  outer->GetCache()->GetDown()->SetParameter(DescID(1), GeData(20.0));  // the inner generator changes
  ASSERT_TRUE(doc_->ExecutePasses(true, true, true));
  EXPECT_EQ(outer_data->builds, 1);
  EXPECT_EQ(inner->builds, 2);

  BaseObject* kept = outer->GetCache()->GetDown()->GetNext();
  // Outer doesn't read parameter 7. Setting a parameter is enough to make its cache out of date.
  outer->SetParameter(DescID(7), GeData(Int32(1)));  // the outer generator changes: a new inner one
  ASSERT_TRUE(doc_->ExecutePasses(true, true, true));
  EXPECT_EQ(outer_data->builds, 2);
  // Fetched afresh because the rebuild made a new Inner, whose count starts at 0. The inner and
  // inner_cache pointers from above belong to the replaced cache and must not be used from here
  // on.
  EXPECT_EQ(InnerOf(outer)->builds, 1);
  EXPECT_EQ(outer->GetCache()->GetDown()->GetNext(), kept);  // taken out of the old cache
  EXPECT_EQ(kept->GetName(), String("kept"));

  // Switching the generator off has to drop its cache, not merely stop it from being renewed.
  outer->SetDeformMode(false);
  ASSERT_TRUE(doc_->ExecutePasses(true, true, true));
  EXPECT_EQ(outer->GetCache(), nullptr);
}

TEST_F(NodeLifecycleTest, ACloneIsInitialisedThenCopiedWithItsNodeData) {
  BaseObject* op = BaseObject::Alloc(kAimed);
  doc_->InsertObject(op, nullptr, nullptr);
  op->GetDataInstance()->SetInt32(5000, 0);  // differs from the Init default
  op->GetDataInstance()->SetFloat(2008, 1.7);
  op->GetDataInstance()->SetInt32(1002, 7);
  op->GetNodeData<Aimed>()->target = {1, 2, 3};
  op->SetMl(Moved({4, 5, 6}));
  auto* uvw = UVWTag::Alloc(2);
  uvw->SetSlow(1, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  op->InsertTag(uvw);
  auto* sel = static_cast<SelectionTag*>(op->MakeTag(kTagPolygonSelection, uvw));
  sel->SetName("diapo");
  sel->GetBaseSelect()->SelectRange(3, 5);
  BaseObject* child = BaseObject::Alloc(kObjectNull);
  child->InsertUnder(op);
  op->GetDataInstance()->SetLink(9010, child);  // a link inside the cloned tree

  BaseObject* dup = op->GetClone();
  ASSERT_NE(dup, nullptr);
  EXPECT_EQ(dup->GetDataInstance()->GetInt32(5000), 0);
  EXPECT_EQ(dup->GetDataInstance()->GetFloat(2008), 1.7);
  EXPECT_EQ(dup->GetNodeData<Aimed>()->target, (Vector{1, 2, 3}));
  EXPECT_EQ(dup->GetMl(), op->GetMl());
  // A clone gets an identity of its own. Links hold identities, so a link into the cloned tree has
  // to be translated to the new ones, which the check on entry 9010 covers.
  EXPECT_NE(dup->GetGUID(), op->GetGUID());
  auto* uvw2 = static_cast<UVWTag*>(dup->GetTag(kTagUvw));
  ASSERT_NE(uvw2, nullptr);
  EXPECT_EQ(uvw2->GetSlow(1), uvw->GetSlow(1));
  auto* sel2 = static_cast<SelectionTag*>(dup->GetTag(kTagPolygonSelection));
  ASSERT_NE(sel2, nullptr);
  EXPECT_EQ(*sel2->GetBaseSelect(), *sel->GetBaseSelect());
  EXPECT_EQ(sel2->GetName(), String("diapo"));
  // The clone's link points to the clone's child, not to the source's.
  const BaseLink link = dup->GetDataInstance()->GetData(9010)->GetBaseLink();
  // Compares the raw identity because dup has not been inserted into a document in which the link
  // could be resolved.
  EXPECT_EQ(link.GetGuid(), dup->GetDown()->GetGUID());
  // The clone was not inserted, so the test still owns it and the document's teardown would not
  // free it.
  BaseObject::Free(dup);
}

TEST_F(NodeLifecycleTest, AMaterialCloneKeepsItsShaderTreeAndLinksToItsOwnShaders) {
  BaseMaterial* mat = BaseMaterial::Alloc(kMaterialStandard);
  doc_->InsertMaterial(mat);
  BaseShader* bitmap = BaseShader::Alloc(kShaderBitmap);
  bitmap->GetDataInstance()->SetFilename(1000, Filename("card.png"));
  BaseShader* colour = BaseShader::Alloc(kShaderColor);
  // The child is attached before the tree is given to the material, so inserting the top shader
  // has to make the owner and document known to the whole tree.
  colour->InsertUnder(bitmap);
  mat->InsertShader(bitmap);
  mat->GetDataInstance()->SetLink(8000, bitmap);
  EXPECT_EQ(bitmap->GetOwner(), mat);
  EXPECT_EQ(colour->GetOwner(), mat);
  EXPECT_EQ(colour->GetDocument(), doc_);
  EXPECT_EQ(mat->GetDataInstance()->GetLink(8000, doc_), bitmap);

  BaseMaterial* copy = mat->GetClone();
  ASSERT_NE(copy, nullptr);
  // The copy must be in doc_ before its link is looked up, because GetLink resolves against the
  // document it is given.
  doc_->InsertMaterial(copy, mat);
  BaseShader* b2 = copy->GetFirstShader();
  ASSERT_NE(b2, nullptr);
  ASSERT_NE(b2->GetDown(), nullptr);
  EXPECT_EQ(b2->GetDown()->GetType(), kShaderColor);
  EXPECT_EQ(b2->GetDataInstance()->GetFilename(1000), Filename("card.png"));
  EXPECT_EQ(copy->GetDataInstance()->GetLink(8000, doc_), b2);
  EXPECT_EQ(BaseShader::Alloc(123456789), nullptr);  // neither built in nor registered
}

TEST_F(NodeLifecycleTest, ADocumentCloneKeepsIdentitiesAndItsLinksResolveInTheClone) {
  BaseObject* op = BaseObject::Alloc(kAimed);
  doc_->InsertObject(op, nullptr, nullptr);
  op->GetNodeData<Aimed>()->mode = 3;
  BaseMaterial* mat = BaseMaterial::Alloc(kMaterialStandard);
  doc_->InsertMaterial(mat);
  op->GetDataInstance()->SetLink(9010, mat);
  doc_->GetDataInstance()->SetInt32(50050, 4);

  BaseDocument* copy = doc_->GetClone();
  ASSERT_NE(copy, nullptr);
  BaseObject* op2 = copy->GetFirstObject();
  ASSERT_NE(op2, nullptr);
  // Unlike a single object's clone, nodes in a cloned document keep their identities. The document
  // itself gets a new one, as checked below.
  EXPECT_EQ(op2->GetGUID(), op->GetGUID());
  EXPECT_EQ(op2->GetNodeData<Aimed>()->mode, 3);
  // The same identity now exists in two documents, so the document passed in decides which
  // material is found: copy gives its own material and not mat.
  EXPECT_EQ(op2->GetDataInstance()->GetLink(9010, copy), copy->GetFirstMaterial());
  EXPECT_NE(copy->GetFirstMaterial(), mat);
  EXPECT_EQ(copy->GetDataInstance()->GetInt32(50050), 4);
  EXPECT_NE(copy->GetGUID(), doc_->GetGUID());
  BaseDocument::Free(copy);
}

TEST_F(NodeLifecycleTest, UndoRestoresANodeAsItWasForEachType) {
  BaseObject* op = BaseObject::Alloc(kAimed);
  op->SetName("a");
  doc_->InsertObject(op, nullptr, nullptr);
  op->GetDataInstance()->SetFloat(2008, 1.2);
  op->GetNodeData<Aimed>()->target = {1, 1, 1};
  UInt64 phong_id = op->MakeTag(kTagPhong)->GetGUID();

  struct Step {
    Int32 type;
    // A parameter undo brings back name, container, node data and matrix but leaves a deleted tag
    // deleted. A full change brings the tag back too, with its old identity.
    bool restores_tags;
  } steps[] = {{kUndoChangeParameters, false}, {kUndoChange, true}};
  for (const Step& s : steps) {
    ASSERT_TRUE(doc_->StartUndo());
    // The state is recorded at this call, so it has to come before the edits; anything changed
    // earlier would be part of what gets restored.
    ASSERT_TRUE(doc_->AddUndo(s.type, op));
    ASSERT_TRUE(doc_->EndUndo());
    op->SetName("b");
    op->GetDataInstance()->SetFloat(2008, 2.5);
    op->GetNodeData<Aimed>()->target = {9, 9, 9};
    op->SetMl(Moved({7, 0, 0}));
    BaseTag* t = op->GetFirstTag();
    BaseTag::Free(t);
    ASSERT_TRUE(doc_->DoUndo());
    EXPECT_EQ(op->GetName(), String("a")) << s.type;
    EXPECT_EQ(op->GetDataInstance()->GetFloat(2008), 1.2) << s.type;
    EXPECT_EQ(op->GetNodeData<Aimed>()->target, (Vector{1, 1, 1})) << s.type;
    // The object has not been moved before the loop, so its recorded matrix is the default one.
    EXPECT_EQ(op->GetMl(), Matrix{}) << s.type;
    ASSERT_EQ(op->GetFirstTag() != nullptr, s.restores_tags) << s.type;
    if (s.restores_tags) {
      EXPECT_EQ(op->GetFirstTag()->GetGUID(), phong_id);
    }
    // The first step ends without a tag. The second needs one to delete and restore, so a new tag
    // is made and its identity replaces the old one in phong_id.
    if (!op->GetFirstTag()) phong_id = op->MakeTag(kTagPhong)->GetGUID();
  }

  // Bits and a new object.
  doc_->StartUndo();
  doc_->AddUndo(kUndoBits, op);
  op->SetBit(kBitActive);
  BaseObject* added = BaseObject::Alloc(kObjectCube);
  doc_->InsertObject(added, nullptr, op);
  // A new object is recorded after it has been inserted, the reverse of the bits record above,
  // which must precede the change. Undoing it takes the object out of the list again.
  doc_->AddUndo(kUndoNew, added);
  doc_->EndUndo();
  ASSERT_TRUE(doc_->DoUndo());
  EXPECT_FALSE(op->GetBit(kBitActive));
  EXPECT_EQ(op->GetNext(), nullptr);
  // The loop undid both of its own steps and the bracket above was just undone, so nothing is
  // left.
  EXPECT_FALSE(doc_->DoUndo());
  EXPECT_FALSE(doc_->AddUndo(kUndoChange, op));  // outside a bracket
}

TEST_F(NodeLifecycleTest, AnEscapedDragIsUndoneCompletely) {
  BaseObject* op = BaseObject::Alloc(kAimed);
  doc_->InsertObject(op, nullptr, nullptr);
  op->SetMg(Moved({1, 2, 3}, {0.1, 0.2, 0}));
  const Matrix start = op->GetMg();
  op->GetNodeData<Aimed>()->mode = 2;
  doc_->StartUndo();
  // One record before the loop covers all five moves, so a single undo returns to the start and
  // not to the previous step.
  doc_->AddUndo(kUndoChange, op);
  for (int step = 0; step < 5; ++step) {  // the drag moves the object and changes its aim
    op->SetMg(Moved({1.0 + step, 2, 3}));
    op->GetNodeData<Aimed>()->mode = 3;
    op->GetNodeData<Aimed>()->target = {Float(step), 0, 0};
    op->GetDataInstance()->SetFloat(2013, 0.1 * step);
  }
  doc_->EndUndo();
  doc_->DoUndo();  // escape
  // Exact equality is right here: the undo has to bring back the recorded state, not recompute a
  // matrix that is merely close.
  EXPECT_EQ(op->GetMg(), start);
  EXPECT_EQ(op->GetNodeData<Aimed>()->mode, 2);
  EXPECT_EQ(op->GetNodeData<Aimed>()->target, Vector{});
  // The drag created this entry, ending at 0.4. Restoring must remove it, which overwriting just
  // the entries known before would not do.
  EXPECT_FALSE(op->GetDataInstance()->Contains(2013));
}

TEST_F(NodeLifecycleTest, SceneHooksHaveOneInstancePerDocumentAndDecideTheirPriorities) {
  ASSERT_TRUE(RegisterSceneHookPlugin(kHookLate, "Late", 0, [](GeListNode*) -> NodeData* {
    return NewObjClear<Hook>(true, "late");
  }, 3000, 0));
  ASSERT_TRUE(RegisterSceneHookPlugin(kHookEarly, "Early", 0, [](GeListNode*) -> NodeData* {
    return NewObjClear<Hook>(false, "early");
  }, 2000, 0));
  BaseDocument* other = BaseDocument::Alloc();
  // doc_ was made in SetUp, before these registrations, and other after them. Both must have the
  // hook, each with its own instance.
  BaseSceneHook* a = doc_->FindSceneHook(kHookLate);
  BaseSceneHook* b = other->FindSceneHook(kHookLate);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(doc_->FindSceneHook(kHookLate), a);
  EXPECT_EQ(doc_->FindSceneHook(1), nullptr);
  Int32 count = 0;
  for (BaseSceneHook* h = other->GetFirstSceneHook(); h; h = h->GetNext()) ++count;
  EXPECT_EQ(count, 2);  // a document made after the registrations has both
  BaseDocument::Free(other);

  BaseObject* outer = AddOuter({0, 0, 0});
  ASSERT_TRUE(doc_->ExecutePasses(true, true, true));
  ASSERT_NE(outer->GetCache(), nullptr);
  // The execution list is sorted over all hooks, so the late hook's two entries lie on either side
  // of the early hook's 2000.
  EXPECT_EQ(log_, (std::vector<std::string>{"late execute 100", "early execute 2000", "late execute 6000"}));

  log_.clear();
  // Drawing goes by the registered priorities, 2000 before 3000, so early comes first although
  // late was the first to execute.
  EXPECT_TRUE(doc_->DrawSceneHooks(nullptr, nullptr, nullptr, 1));
  EXPECT_EQ(log_, (std::vector<std::string>{"early draw 1", "late draw 1"}));
  log_.clear();
  doc_->FindSceneHook(kHookEarly)->GetNodeData<Hook>()->consume_channel = 1;
  BaseContainer msg;
  // Entry 1 of the message equals the early hook's consume_channel, so the log holds no "late
  // mouse".
  msg.SetInt32(1, 1);
  EXPECT_TRUE(doc_->SceneHookMouseInput(nullptr, nullptr, msg));
  EXPECT_EQ(log_, (std::vector<std::string>{"early mouse"}));  // consumed by the first
  BaseContainer cursor;
  // Both hooks still have cursor 0 and decline, so the call reports that nobody answered.
  EXPECT_FALSE(doc_->SceneHookCursorInfo(nullptr, 0, 0, cursor));
  doc_->FindSceneHook(kHookLate)->GetNodeData<Hook>()->cursor = 13;
  EXPECT_TRUE(doc_->SceneHookCursorInfo(nullptr, 0, 0, cursor));
  EXPECT_EQ(cursor.GetInt32(1), 13);
}

TEST_F(NodeLifecycleTest, ASceneKeepsShaderTreesUvwAndSelections) {
  BaseMaterial* mat = BaseMaterial::Alloc(kMaterialStandard);
  mat->SetName("Slide");
  doc_->InsertMaterial(mat);
  BaseShader* bitmap = BaseShader::Alloc(kShaderBitmap);
  bitmap->GetDataInstance()->SetFilename(1000, Filename("slide.png"));
  BaseShader* colour = BaseShader::Alloc(kShaderColor);
  colour->GetDataInstance()->SetVector(1000, {0.2, 0.4, 0.6});
  colour->InsertUnder(bitmap);
  mat->InsertShader(bitmap);
  mat->GetDataInstance()->SetLink(8002, bitmap);
  PolygonObject* poly = PolygonObject::Alloc(4, 2);
  doc_->InsertObject(poly, nullptr, nullptr);
  auto* uvw = UVWTag::Alloc(2);
  // One third has no exact binary form, so the equality check after loading holds only if the text
  // keeps enough digits to give back the same value.
  uvw->SetSlow(0, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1.0 / 3.0, 1, 0}});
  poly->InsertTag(uvw);
  auto* sel = static_cast<SelectionTag*>(poly->MakeTag(kTagPolygonSelection, uvw));
  sel->SetName("diapo");
  sel->GetBaseSelect()->Select(1);
  sel->GetBaseSelect()->SelectRange(7, 9);
  BaseTag* texture = poly->MakeTag(kTagTexture, sel);
  texture->GetDataInstance()->SetLink(1010, mat);

  std::string text, error;
  ASSERT_TRUE(SaveDocumentToText(doc_, &text, &error)) << error;
  BaseDocument* back = LoadDocumentFromText(text, &error);
  ASSERT_NE(back, nullptr) << error;
  BaseMaterial* m2 = back->GetFirstMaterial();
  ASSERT_NE(m2, nullptr);
  BaseShader* b2 = m2->GetFirstShader();
  ASSERT_NE(b2, nullptr);
  EXPECT_EQ(b2->GetType(), kShaderBitmap);
  EXPECT_EQ(b2->GetGUID(), bitmap->GetGUID());
  EXPECT_EQ(m2->GetDataInstance()->GetLink(8002, back), b2);
  ASSERT_NE(b2->GetDown(), nullptr);
  EXPECT_EQ(b2->GetDown()->GetDataInstance()->GetVector(1000), (Vector{0.2, 0.4, 0.6}));
  auto* p2 = back->GetFirstObject();
  auto* uvw2 = dynamic_cast<UVWTag*>(p2->GetTag(kTagUvw));
  ASSERT_NE(uvw2, nullptr);
  EXPECT_EQ(uvw2->GetDataCount(), 2);
  EXPECT_EQ(uvw2->GetSlow(0), uvw->GetSlow(0));
  auto* sel2 = dynamic_cast<SelectionTag*>(p2->GetTag(kTagPolygonSelection));
  ASSERT_NE(sel2, nullptr);
  EXPECT_EQ(*sel2->GetBaseSelect(), *sel->GetBaseSelect());
  // 8 lies inside the stored range 7 to 9, while 2 falls in the gap between it and the single
  // index 1.
  EXPECT_TRUE(sel2->GetBaseSelect()->IsSelected(8));
  EXPECT_FALSE(sel2->GetBaseSelect()->IsSelected(2));
  EXPECT_EQ(p2->GetTag(kTagTexture)->GetDataInstance()->GetLink(1010, back), m2);
  std::string again;
  ASSERT_TRUE(SaveDocumentToText(back, &again, &error));
  // Saving the loaded scene must give the same text, which also catches written data that the
  // checks above don't look at but that is lost or changed on loading.
  EXPECT_EQ(again, text);
  BaseDocument::Free(back);

  // The first gives a single point where the entries written above have four; the second has a
  // range that ends before it starts. Either must fail the whole load and not just be skipped.
  for (const char* bad : {R"([{"type":5671,"uvw":[[0,0,0]]}])", R"([{"type":5673,"selection":[[5,2]]}])"}) {
    const std::string scene = std::string(R"({"format":"cinema.scene","version":1,"objects":[{"type":5140,"tags":)") +
                              bad + "}]}";
    EXPECT_EQ(LoadDocumentFromText(scene, &error), nullptr) << bad;
  }
  std::string deep = R"({"format":"cinema.scene","version":1,"objects":[)";
  for (int i = 0; i < 300; ++i) deep += R"({"type":5140,"children":[)";
  for (int i = 0; i < 300; ++i) deep += "]}";
  deep += "]}";
  EXPECT_EQ(LoadDocumentFromText(deep, &error), nullptr);
  EXPECT_NE(error.find("nested too deeply"), std::string::npos) << error;
}

// Nesting of any kind beyond the bound is refused with the reason before it is read (the
// readers recurse once per level); nesting within it loads.
TEST_F(NodeLifecycleTest, ScenesNestedBeyondTheBoundAreRefusedAndThoseWithinLoad) {
  const std::string head = R"({"format":"cinema.scene","version":1,"objects":)";
  // Repeats open and close the same number of times around one inner text. The size is reserved up
  // front because the longest cases have 100,000 levels.
  const auto nested = [](int levels, const std::string& open, const std::string& inner, const std::string& close) {
    std::string text;
    text.reserve(std::size_t(levels) * (open.size() + close.size()) + inner.size());
    for (int i = 0; i < levels; ++i) text += open;
    text += inner;
    for (int i = 0; i < levels; ++i) text += close;
    return text;
  };
  // This fragment leaves three braces open, so it has to be paired with the closing text "}}}".
  // Each level sits in entry 1 of the one around it.
  const std::string container = R"({"container":{"id":1,"entries":{"1":)";
  const std::string int_value = R"({"int32":7})";
  const auto object_with = [&](const std::string& parameters) {
    return head + R"([{"type":5140,"parameters":{"1":)" + parameters + "}}]}";
  };
  struct Case {
    const char* label;
    std::string scene;
    bool loads;
  };
  // The two child cases lie on either side of the bound. Each level opens a brace and a bracket,
  // and the scene adds two more: 200 levels have 402 open at the deepest point, 300 have 602. The
  // name with 5000 brackets would be refused if brackets inside a text were counted.
  const std::vector<Case> cases = {
      {"100,000 nested lists as the objects", head + nested(100000, "[", "", "]") + "}", false},
      {"10,000 nested containers", object_with(nested(10000, container, int_value, "}}}")), false},
      {"100,000 nested lists as a name", head + R"([{"type":5140,"name":)" + nested(100000, "[", "", "]") + "}]}",
       false},
      {"300 nested children", head + "[" + nested(300, R"({"type":5140,"children":[)", "", "]}") + "]}", false},
      {"a brace inside a text counts for nothing",
       head + R"([{"type":5140,"name":")" + std::string(5000, '[') + R"("}]})", true},
      {"200 nested children", head + "[" + nested(200, R"({"type":5140,"children":[)", "", "]}") + "]}", true},
      {"100 nested containers", object_with(nested(100, container, int_value, "}}}")), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string error;
    BaseDocument* doc = LoadDocumentFromText(c.scene, &error);
    EXPECT_EQ(doc != nullptr, c.loads) << error;
    if (!c.loads) {
      // Some of these scenes are wrong in other ways too, such as a list given as a name. The
      // exact message shows that the depth was judged before the content.
      EXPECT_EQ(error, "the scene is nested too deeply");
    }
    if (doc) BaseDocument::Free(doc);
  }
  // The nested containers are read whole.
  std::string error;
  BaseDocument* doc = LoadDocumentFromText(object_with(nested(100, container, int_value, "}}}")), &error);
  ASSERT_NE(doc, nullptr) << error;
  const BaseContainer* bc = doc->GetFirstObject()->GetDataInstance();
  // A hundred steps through entry 1 lead from the object's own container to the innermost one,
  // whose entry 1 is the number. A level lost in reading would end the walk with null.
  for (int i = 0; i < 100 && bc; ++i) bc = bc->GetContainerInstance(1);
  ASSERT_NE(bc, nullptr);
  EXPECT_EQ(bc->GetInt32(1), 7);
  BaseDocument::Free(doc);
}

TEST_F(NodeLifecycleTest, SelectionsKeepSortedDisjointRanges) {
  BaseSelect s;
  // 5 and 3 start apart, 4 joins them into 3 to 5, and 9 and 7 stay single because 8 and 6 are
  // missing.
  for (Int32 i : {5, 3, 4, 9, 7}) s.Select(i);
  EXPECT_EQ(s.GetRanges(), (std::vector<std::pair<Int32, Int32>>{{3, 5}, {7, 7}, {9, 9}}));
  // 6 to 8 touches 5 and 9 and covers 7, so all three ranges merge into one.
  s.SelectRange(6, 8);
  EXPECT_EQ(s.GetRanges(), (std::vector<std::pair<Int32, Int32>>{{3, 9}}));
  // Removing an index from the middle splits the range in two, leaving 3 + 3 = 6 selected. The
  // second attempt below returns false because nothing changes.
  EXPECT_TRUE(s.Deselect(6));
  EXPECT_EQ(s.GetRanges(), (std::vector<std::pair<Int32, Int32>>{{3, 5}, {7, 9}}));
  EXPECT_EQ(s.GetCount(), 6);
  EXPECT_FALSE(s.Deselect(6));
  EXPECT_FALSE(s.Select(-1));
}

TEST_F(NodeLifecycleTest, WorkerThreadPassesBuildOffTheMainThreadAsTheyDoOnIt) {
  std::vector<BaseObject*> outers;
  for (int i = 0; i < 12; ++i) outers.push_back(AddOuter({Float(i) * 10, 0, 0}));
  testing::SetWorkerThreads(true);
  ASSERT_TRUE(doc_->ExecutePasses(true, true, true));
  // The second pass checks that caches built on workers are recognised as up to date: the build
  // count must still be 1.
  ASSERT_TRUE(doc_->ExecutePasses(true, true, true));
  testing::SetWorkerThreads(false);
  for (BaseObject* outer : outers) {
    ASSERT_NE(outer->GetCache(), nullptr);
    Inner* inner = InnerOf(outer);
    EXPECT_EQ(inner->builds, 1);
    EXPECT_FALSE(inner->main_thread);
    BaseObject* cube = outer->GetCache()->GetDown()->GetCache();
    ExpectNear(cube->GetMg(), outer->GetMg() * Moved({0, 5, 0}) * Moved({100, 0, 0}) * Moved({10, 0, 0}));
  }
  // This pass runs with worker threads off again; a rebuild here would raise the count to 2.
  ASSERT_TRUE(doc_->ExecutePasses(true, true, true));
  EXPECT_EQ(InnerOf(outers[0])->builds, 1);  // the same caches serve the main-thread pass
}

}  // namespace
}  // namespace cinema
