// The document's lookups by identifier and by material name, and its material count (an index
// kept with the document), against the walks of the node trees they replace: the same node for
// every identifier and name, and the same count, after each kind of edit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "cinema/document.h"
#include "cinema/memory.h"
#include "cinema/plugins.h"
#include "cinema/scene_file.h"
#include "cinema_testing.h"
#include "node_walk.h"

namespace cinema {
namespace {

constexpr Int32 kCacheGenerator = 990051;

// Builds, when its data changed, a cache of a null with a tag and a child, the child keeping the
// identifier that parameter 1 holds (as a copy of a document node would).
class CacheGenerator : public ObjectData {
 public:
  static NodeData* Alloc(GeListNode*) { return NewObjClear<CacheGenerator>(); }
  BaseObject* GetVirtualObjects(BaseObject* op, const HierarchyHelp* hh) override {
    // While the cache still holds, the same tree is handed back. A test that wants new cache nodes
    // has to mark the generator dirty first.
    if (!op->CheckCache(hh)) return op->GetCache();
    BaseObject* root = BaseObject::Alloc(kObjectNull);
    root->MakeTag(kTagPhong);
    BaseObject* child = BaseObject::Alloc(kObjectCube);
    // A parameter of 0, or one never set, leaves the child the identifier it was allocated with.
    if (const Int64 guid = op->GetDataInstance()->GetInt64(1)) child->SetGUIDInternal(UInt64(guid));
    child->InsertUnder(root);
    return root;
  }
};

// Every node that the document's trees or its caches hold, and the detached trees the test keeps.
std::vector<BaseList2D*> NodesOf(BaseDocument* doc, const std::vector<BaseList2D*>& detached) {
  std::vector<BaseList2D*> out;
  // A std::function, so that the lambda can call itself: a cache met on an object is walked in
  // turn, and so is the cache of a generator inside that cache.
  std::function<void(BaseList2D*)> add = [&](BaseList2D* n) {
    internal::ForEachNode(n, [&](BaseList2D* m) {
      out.push_back(m);
      if (m->GetKind() == NodeKind::Object)
        if (BaseObject* cache = static_cast<BaseObject*>(m)->GetCache()) add(cache);
    });
  };
  for (BaseObject* op = doc->GetFirstObject(); op; op = op->GetNext()) add(op);
  for (BaseMaterial* m = doc->GetFirstMaterial(); m; m = m->GetNext()) add(m);
  for (BaseSceneHook* h = doc->GetFirstSceneHook(); h; h = h->GetNext()) add(h);
  // Detached trees are asked about too: an index entry left behind by a removal then shows as a
  // difference from the walk.
  for (BaseList2D* n : detached) add(n);
  return out;
}

// The index answers as the walk for every identifier and name of the nodes, and for the extra ones.
void ExpectIndexAsWalk(BaseDocument* doc, const std::vector<BaseList2D*>& detached = {},
                       const std::vector<UInt64>& extra_guids = {}) {
  // extra_guids carries identifiers that can't be read from a node any more, such as those of
  // freed ones. The sets ask for each shared identifier or name once; "absent" is a name no test
  // gives, so the answer for a miss is compared as well.
  std::set<UInt64> guids(extra_guids.begin(), extra_guids.end());
  std::set<std::string> names{"", "absent"};
  for (BaseList2D* n : NodesOf(doc, detached)) {
    guids.insert(n->GetGUID());
    names.insert(n->GetName().GetUtf8());
  }
  // A failed ASSERT returns from this helper only. A caller that must stop has to look at
  // HasFatalFailure() itself.
  for (UInt64 g : guids) ASSERT_EQ(doc->FindNodeByGUID(g), doc->FindNodeByGUIDWalking(g)) << "identifier " << g;
  for (const std::string& s : names)
    ASSERT_EQ(doc->SearchMaterial(String(s)), doc->SearchMaterialWalking(String(s))) << "name \"" << s << "\"";
  // Follows the top-level list alone, so a material inserted under another one is not expected in
  // the count.
  Int32 walked = 0;
  for (BaseMaterial* m = doc->GetFirstMaterial(); m; m = m->GetNext()) ++walked;
  ASSERT_EQ(doc->GetMaterialCount(), walked);
}

// Gives each test a freshly reset host with the cache generator registered, and an empty document.
// A tree that a test takes out of the document and keeps goes into detached_, from where TearDown
// deletes it.
class NodeIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ResetHost();
    ASSERT_TRUE(RegisterObjectPlugin(kCacheGenerator, "Cache Generator", kObjectGenerator, CacheGenerator::Alloc,
                                     "ocache", nullptr, 0));
    doc_ = BaseDocument::Alloc();
    ASSERT_NE(doc_, nullptr);
  }
  void TearDown() override {
    // The document frees what it still holds, so a tree that went back into it must have left
    // detached_ before this point. The host is reset last, after the nodes are gone.
    for (BaseList2D* n : detached_) delete n;
    BaseDocument::Free(doc_);
    testing::ResetHost();
  }

  // A null with a tag (owning a shader), a child cube and a material with a shader tree.
  BaseObject* AddTree(const char* name) {
    BaseObject* op = BaseObject::Alloc(kObjectNull);
    op->SetName(name);
    BaseTag* tag = op->MakeTag(kTagTexture);
    tag->InsertShader(BaseShader::Alloc(kShaderColor));
    BaseObject::Alloc(kObjectCube)->InsertUnder(op);
    // The object goes after the last one, so trees stand in the order of the calls: after
    // AddTree("A") and AddTree("B") the first object is A and the last is B. An empty document has
    // no last object to name, hence the null.
    doc_->InsertObject(op, nullptr, doc_->GetFirstObject() ? LastObject() : nullptr);
    BaseMaterial* mat = BaseMaterial::Alloc(kMaterialStandard);
    mat->SetName(name);
    BaseShader* s = BaseShader::Alloc(kShaderBitmap);
    mat->InsertShader(s);
    BaseShader::Alloc(kShaderColor)->InsertUnder(s);
    doc_->InsertMaterial(mat);
    return op;
  }
  BaseObject* LastObject() const { return static_cast<BaseObject*>(doc_->ObjectListInternal().GetLast()); }

  BaseDocument* doc_ = nullptr;
  std::vector<BaseList2D*> detached_;
};

// An edit of the document; it keeps the trees it takes out in `detached` and names identifiers
// that left the document in `gone`.
struct EditCase {
  // Also becomes the test's name through CaseName, so the part before any parenthesis must differ
  // from case to case even after punctuation is turned into underscores.
  const char* what;
  // The third argument reaches ExpectIndexAsWalk as extra_guids. It may also name living nodes
  // that the walk does not reach, such as those in a cache. An ASSERT that fails in here ends the
  // edit, not the test.
  std::function<void(BaseDocument*, std::vector<BaseList2D*>& detached, std::vector<UInt64>& gone)> edit;
};

class NodeIndexCases : public NodeIndexTest, public ::testing::WithParamInterface<EditCase> {};

// Every case starts from the same document: objects A and B, each with a cube below it and a
// texture tag owning a shader, and two materials, each with a shader that has a child shader.
TEST_P(NodeIndexCases, TheIndexAnswersAsTheWalk) {
  AddTree("A");
  AddTree("B");
  ExpectIndexAsWalk(doc_);  // the index is built here, before the edit
  std::vector<UInt64> extra;
  GetParam().edit(doc_, detached_, extra);
  ExpectIndexAsWalk(doc_, detached_, extra);
}

// Free functions, because the lambdas of the table below are not members of the fixture and can't
// call its LastObject().
BaseObject* First(BaseDocument* doc) { return doc->GetFirstObject(); }
BaseObject* LastObjectOf(BaseDocument* doc) { return static_cast<BaseObject*>(doc->ObjectListInternal().GetLast()); }

const EditCase kEditCases[] = {
    {"an object inserted under another",
     [](BaseDocument* doc, auto&, auto&) {
       BaseObject* op = BaseObject::Alloc(kObjectCube);
       op->MakeTag(kTagPhong);
       doc->InsertObject(op, First(doc), nullptr);
     }},
    {"a child removed and kept",
     [](BaseDocument* doc, auto& detached, auto&) {
       BaseObject* child = First(doc)->GetDown();
       // Remove() unlinks the child without freeing it, so it must be kept in detached for the
       // comparison and for TearDown.
       child->Remove();
       detached.push_back(child);
     }},
    {"a tag freed",
     [](BaseDocument* doc, auto&, auto& extra) {
       BaseTag* tag = First(doc)->GetFirstTag();
       // Both identifiers are read before the free, since neither node can be asked for its own
       // afterwards.
       extra.push_back(tag->GetGUID());
       extra.push_back(tag->GetFirstShader()->GetGUID());
       BaseTag::Free(tag);
     }},
    {"a shader child moved to another material",
     [](BaseDocument* doc, auto&, auto&) {
       BaseShader* child = doc->GetFirstMaterial()->GetFirstShader()->GetDown();
       // The shader is still linked under its old parent here: the move is this one call, with no
       // Remove() before it.
       child->InsertUnder(doc->GetFirstMaterial()->GetNext()->GetFirstShader());
     }},
    {"a material renamed to the name of another",
     [](BaseDocument* doc, auto&, auto&) { doc->GetFirstMaterial()->SetName("A"); }},
    {"a material renamed away",
     [](BaseDocument* doc, auto&, auto&) { doc->GetFirstMaterial()->SetName("C"); }},
    {"materials reordered",
     [](BaseDocument* doc, auto&, auto&) {
       BaseMaterial* first = doc->GetFirstMaterial();
       // With two materials this swaps them. No name or identifier changes, only the order of the
       // list.
       first->InsertAfter(first->GetNext());
     }},
    {"a material freed",
     [](BaseDocument* doc, auto&, auto& extra) {
       BaseMaterial* m = doc->GetFirstMaterial();
       extra.push_back(m->GetGUID());
       BaseMaterial::Free(m);
     }},
    {"an identifier given to a second node (the first in tree order wins)",
     [](BaseDocument* doc, auto&, auto&) {
       // Makes two pairs of duplicates: a material shares the identifier of A's cube, and B's tag
       // that of object A. Objects come before materials in tree order, and A before B, so the
       // cube and object A are the nodes to be found.
       doc->GetFirstMaterial()->SetGUIDInternal(First(doc)->GetDown()->GetGUID());
       LastObjectOf(doc)->GetFirstTag()->SetGUIDInternal(First(doc)->GetGUID());
     }},
    {"a copy keeping the identifiers inserted first",
     [](BaseDocument* doc, auto&, auto&) {
       // The copy of B has the same identifiers as the original and now stands before it, so
       // lookups that gave the original's nodes have to give the copy's.
       doc->InsertObject(LastObjectOf(doc)->GetClone(kCopyFlagsDocument), nullptr, nullptr);
     }},
    {"a copy with new identifiers inserted last",
     [](BaseDocument* doc, auto&, auto&) {
       doc->InsertObject(First(doc)->GetClone(), nullptr, LastObjectOf(doc));
       doc->InsertMaterial(doc->GetFirstMaterial()->GetClone());
     }},
    {"a detached tree edited, then inserted",
     [](BaseDocument* doc, auto&, auto&) {
       BaseObject* op = First(doc);
       op->Remove();
       // This and the next edit happen while the tree is outside the document. InsertObject then
       // has to bring the subtree in as it has become: the cube known as 4242, and a null after
       // it.
       op->GetDown()->SetGUIDInternal(4242);
       BaseObject::Alloc(kObjectNull)->InsertUnderLast(op);
       doc->InsertObject(op, LastObjectOf(doc), nullptr);
     }},
    {"an undo of a whole object (its tags and shaders made again)",
     [](BaseDocument* doc, auto&, auto& extra) {
       BaseObject* op = First(doc);
       doc->StartUndo();
       // The state to return to is recorded before the edits; the tag is freed and the name
       // changed only after the step is closed.
       doc->AddUndo(kUndoChange, op);
       doc->EndUndo();
       extra.push_back(op->GetFirstTag()->GetGUID());
       BaseTag* tag = op->GetFirstTag();
       BaseTag::Free(tag);
       op->SetName("renamed");
       ASSERT_EQ(doc->FindNodeByGUID(extra.back()), nullptr);
       doc->DoUndo();
       // Compared with null and not with `tag`, which was freed: the undo makes another tag that
       // carries the old identifier.
       ASSERT_NE(doc->FindNodeByGUID(extra.back()), nullptr);
     }},
    {"an undo of a material's parameters and name",
     [](BaseDocument* doc, auto&, auto&) {
       BaseMaterial* m = doc->GetFirstMaterial();
       doc->StartUndo();
       doc->AddUndo(kUndoChangeParameters, m);
       doc->EndUndo();
       m->SetName("D");
       ASSERT_EQ(doc->SearchMaterial(String("D")), m);
       doc->DoUndo();
       // The name lookup has to follow the undo as it followed the rename: "D" is found before it
       // and gone after it.
       ASSERT_EQ(doc->SearchMaterial(String("D")), nullptr);
     }},
    {"an undo of an insert",
     [](BaseDocument* doc, auto&, auto& extra) {
       BaseMaterial* m = BaseMaterial::Alloc(kMaterialStandard);
       m->SetName("E");
       doc->StartUndo();
       doc->InsertMaterial(m);
       // kUndoNew is recorded after the insertion, unlike the change kinds above, which are
       // recorded before their edit. From DoUndo on, m is no longer touched; its identifier stands
       // for it in the comparison.
       doc->AddUndo(kUndoNew, m);
       doc->EndUndo();
       extra.push_back(m->GetGUID());
       ASSERT_EQ(doc->FindNodeByGUID(extra.back()), m);
       doc->DoUndo();
     }},
    {"caches built and rebuilt by evaluation (one keeping a document node's identifier)",
     [](BaseDocument* doc, auto&, auto& extra) {
       BaseObject* gen = BaseObject::Alloc(kCacheGenerator);
       doc->InsertObject(gen, nullptr, nullptr);
       doc->ExecutePasses(false, true, true);
       ASSERT_NE(gen->GetCache(), nullptr);
       // Read now, because the second evaluation below replaces this cache and its nodes.
       extra.push_back(gen->GetCache()->GetGUID());
       extra.push_back(gen->GetCache()->GetDown()->GetGUID());
       ASSERT_EQ(doc->FindNodeByGUID(extra.back()), nullptr);  // caches are not looked into
       // The next cache's cube will carry object B's identifier, and its generator stands before B
       // in the document. The lookup must still give B.
       gen->GetDataInstance()->SetInt64(1, Int64(LastObjectOf(doc)->GetGUID()));
       gen->SetDirty(kDirtyData);
       doc->ExecutePasses(false, true, true);
       extra.push_back(gen->GetCache()->GetGUID());
     }},
    {"a cache taken into the document",
     [](BaseDocument* doc, auto&, auto&) {
       BaseObject* gen = BaseObject::Alloc(kCacheGenerator);
       doc->InsertObject(gen, nullptr, nullptr);
       doc->ExecutePasses(false, true, true);
       ASSERT_NE(doc->FindNodeByGUID(gen->GetGUID()), nullptr);
       BaseObject* cache = gen->GetCache();
       // Takes the tree out of its generator. Once inserted it is an ordinary object, so the same
       // node that lookups passed over as a cache must now be found.
       cache->Remove();
       doc->InsertObject(cache, nullptr, nullptr);
       ASSERT_EQ(doc->FindNodeByGUID(cache->GetGUID()), cache);
     }},
    {"nodes where the walk does not look (a material's child, a scene hook's shader, a video post)",
     [](BaseDocument* doc, auto&, auto& extra) {
       BaseMaterial* m = BaseMaterial::Alloc(kMaterialStandard);
       m->SetName("under a material");
       m->InsertUnder(doc->GetFirstMaterial());
       // Named in extra so that it is asked for whether or not NodesOf reaches the node.
       extra.push_back(m->GetGUID());
       BaseTag* t = BaseTag::Alloc(kTagPhong);
       t->InsertUnder(First(doc)->GetFirstTag());
       extra.push_back(t->GetGUID());
       if (BaseSceneHook* h = doc->GetFirstSceneHook()) {
         BaseShader* s = BaseShader::Alloc(kShaderColor);
         h->InsertShader(s);
         extra.push_back(s->GetGUID());
       }
     }},
    {"every object freed",
     [](BaseDocument* doc, auto&, auto& extra) {
       // The loop ends because each Free() takes the object out of the list, which makes the next
       // one first.
       while (BaseObject* op = First(doc)) {
         extra.push_back(op->GetGUID());
         BaseObject::Free(op);
       }
     }},
};

std::string CaseName(const ::testing::TestParamInfo<EditCase>& info) {
  std::string s;
  // gtest accepts only letters, digits and underscores in a name. "a copy (x)" is read up to the
  // parenthesis as "a_copy_", and the loop below drops the last underscore. The cast is needed
  // because isalnum is undefined for a negative char.
  for (const char* c = info.param.what; *c && *c != '('; ++c) s += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  while (!s.empty() && s.back() == '_') s.pop_back();
  return s;
}

INSTANTIATE_TEST_SUITE_P(Edits, NodeIndexCases, ::testing::ValuesIn(kEditCases), CaseName);

TEST_F(NodeIndexTest, ACloneAndALoadedSceneAnswerForTheirOwnNodes) {
  AddTree("A");
  AddTree("A");  // two materials of one name: the first of the list wins
  BaseDocument* copy = doc_->GetClone();
  ASSERT_NE(copy, nullptr);
  ExpectIndexAsWalk(copy);
  // Holds whether or not the copy keeps identifiers: an answer may be null or a node of the copy,
  // but a pointer into doc_ would mean the two documents share entries.
  for (BaseList2D* n : NodesOf(doc_, {})) EXPECT_NE(copy->FindNodeByGUID(n->GetGUID()), n);
  EXPECT_EQ(copy->SearchMaterial(String("A")), copy->GetFirstMaterial());

  std::string text, error;
  ASSERT_TRUE(SaveDocumentToText(doc_, &text, &error)) << error;
  BaseDocument* loaded = LoadDocumentFromText(text, &error);
  ASSERT_NE(loaded, nullptr) << error;
  ExpectIndexAsWalk(loaded);
  // Identifiers survive saving and loading, so the original's identifier finds the loaded
  // document's own material.
  EXPECT_EQ(loaded->FindNodeByGUID(doc_->GetFirstMaterial()->GetGUID()), loaded->GetFirstMaterial());
  BaseDocument::Free(loaded);
  BaseDocument::Free(copy);
}

TEST_F(NodeIndexTest, ALinkInALoadedSceneFindsItsMaterialAmongDuplicatedIdentifiers) {
  // One scene for both kinds of duplicate: identifier e1 is on the tag and on the first material,
  // the tag's parameter 1010 links to e1, and both materials are called M.
  const std::string text = R"({"format": "cinema.scene", "version": 1, "objects": [
      {"type": 5100, "name": "Screen", "guid": "00000000000000c1",
       "tags": [{"type": 5616, "guid": "00000000000000e1", "parameters": {"1010": {"link": "00000000000000e1"}}}]}],
    "materials": [{"type": 5703, "name": "M", "guid": "00000000000000e1"},
                  {"type": 5703, "name": "M", "guid": "00000000000000e2"}]})";
  std::string error;
  BaseDocument* doc = LoadDocumentFromText(text, &error);
  ASSERT_NE(doc, nullptr) << error;
  ExpectIndexAsWalk(doc);
  BaseTag* tag = doc->GetFirstObject()->GetFirstTag();
  EXPECT_EQ(tag->GetDataInstance()->GetLink(1010, doc), tag);  // the tag comes first in tree order
  EXPECT_EQ(doc->SearchMaterial(String("M")), doc->GetFirstMaterial());
  BaseDocument::Free(doc);
}

// Whether the node belongs to a generator's cache (an object of one, or its tag or shader).
bool InCache(const BaseList2D* n) {
  // Climbs from a shader to its owner and from a tag to its object until an object can tell
  // whether it has a cache parent. Anything else that is met, such as a material, is in no cache.
  while (n) {
    if (n->GetKind() == NodeKind::Object) return static_cast<const BaseObject*>(n)->GetCacheParent() != nullptr;
    if (n->GetKind() == NodeKind::Tag) {
      n = static_cast<const BaseTag*>(n)->GetObject();
    } else if (n->GetKind() == NodeKind::Shader) {
      n = static_cast<const BaseShader*>(n)->GetOwner();
    } else {
      return false;
    }
  }
  // Reached when the climb runs out, as for a detached tag that has no object.
  return false;
}

// Random edits of every kind the index hears of, each followed by the comparison with the walk.
TEST_F(NodeIndexTest, RandomEditsKeepTheIndexAsTheWalk) {
  // The seed fixes the engine's numbers, but how a distribution maps them is left to the standard
  // library, so a failing step is sure to come back only with the same library.
  std::mt19937 rng(20240607);
  // Gives 0 to n - 1, so n must not be 0: n - 1 would wrap round. The object, material and
  // detached lists are tested for being empty before a pick.
  auto pick = [&](std::size_t n) { return std::size_t(std::uniform_int_distribution<std::size_t>(0, n - 1)(rng)); };
  const char* names[] = {"A", "B", "C", ""};
  AddTree("A");
  std::vector<UInt64> gone;
  for (int step = 0; step < 600; ++step) {
    // Gathered anew at each step, since the step before may have freed or moved any of these
    // nodes.
    std::vector<BaseList2D*> nodes = NodesOf(doc_, detached_);
    std::erase_if(nodes, InCache);  // evaluation owns those
    std::vector<BaseObject*> objects;
    std::vector<BaseMaterial*> materials;
    for (BaseList2D* n : nodes) {
      if (n->GetKind() == NodeKind::Object) objects.push_back(static_cast<BaseObject*>(n));
      if (n->GetKind() == NodeKind::Material) materials.push_back(static_cast<BaseMaterial*>(n));
    }
    BaseList2D* any = nodes[pick(nodes.size())];
    // Compares the node, not just its identifier. After case 5 two nodes can share one, and then
    // only the first in tree order passes; the other is treated as outside the document.
    const auto in_doc = [&](BaseList2D* n) { return doc_->FindNodeByGUIDWalking(n->GetGUID()) == n; };
    // A detached tree's root that is moved somewhere is no longer a root.
    const auto moved = [&](BaseList2D* n) { std::erase(detached_, n); };
    // The bound is the number of cases, 0 to 13, and has to grow with them.
    switch (pick(14)) {
      case 0: AddTree(names[pick(4)]); break;
      case 1:
        // A root already in detached_ fails in_doc, so it is not listed a second time and later
        // deleted twice.
        if (any->GetKind() != NodeKind::SceneHook && in_doc(any)) {
          any->Remove();
          detached_.push_back(any);
        }
        break;
      case 2:
        if (any->GetKind() != NodeKind::SceneHook && any->GetKind() != NodeKind::Material &&
            std::find(detached_.begin(), detached_.end(), any) == detached_.end() && in_doc(any)) {
          // The identifiers of the whole subtree are taken before it is freed, so that later
          // comparisons can ask for them.
          internal::ForEachNode(any, [&](BaseList2D* n) { gone.push_back(n->GetGUID()); });
          // Keeps the latest 64, which bounds the work of each comparison: with 70 held, the first
          // 6 go.
          if (gone.size() > 64) gone.erase(gone.begin(), gone.end() - 64);
          BaseList2D::Free(any);
        }
        break;
      case 3:
        if (!detached_.empty()) {
          const std::size_t k = pick(detached_.size());
          BaseList2D* n = detached_[k];
          // Leaves the list before it changes hands, as the document or the delete below takes it
          // over.
          detached_.erase(detached_.begin() + std::ptrdiff_t(k));
          if (n->GetKind() == NodeKind::Object && !objects.empty() && pick(2)) {
            BaseObject* parent = objects[pick(objects.size())];
            // The list of objects includes those in detached trees, even n and its children.
            // in_doc turns them down as parents, so n never ends up below itself.
            if (in_doc(parent)) n->InsertUnderLast(parent);
            else doc_->InsertObject(static_cast<BaseObject*>(n), nullptr, nullptr);
          } else if (n->GetKind() == NodeKind::Object) {
            doc_->InsertObject(static_cast<BaseObject*>(n), nullptr, nullptr);
          } else if (n->GetKind() == NodeKind::Material) {
            doc_->InsertMaterial(static_cast<BaseMaterial*>(n), materials.empty() ? nullptr : materials[pick(materials.size())]);
          } else {
            delete n;
          }
        }
        break;
      case 4:
        if (!materials.empty()) materials[pick(materials.size())]->SetName(names[pick(4)]);
        break;
      // May well pick the same node twice, which changes nothing; otherwise it makes a duplicate,
      // inside the document or across a detached tree.
      case 5: any->SetGUIDInternal(nodes[pick(nodes.size())]->GetGUID()); break;
      case 6:
        if (!objects.empty()) {
          BaseObject* op = objects[pick(objects.size())];
          // Half of the copies keep their identifiers and so bring duplicates into the document.
          doc_->InsertObject(op->GetClone(pick(2) ? kCopyFlagsDocument : 0), nullptr, nullptr);
        }
        break;
      case 7:
        if (!objects.empty()) {
          BaseObject* op = objects[pick(objects.size())];
          if (in_doc(op)) {
            doc_->StartUndo();
            // The edits after it are the same for both kinds of undo: a tag freed, a tag made and
            // a new name.
            doc_->AddUndo(pick(2) ? kUndoChange : kUndoChangeParameters, op);
            doc_->EndUndo();
            if (BaseTag* t = op->GetFirstTag()) BaseTag::Free(t);
            op->MakeTag(kTagPhong);
            op->SetName(names[pick(4)]);
          }
        }
        break;
      // There may be nothing to undo yet, or the object recorded by case 7 may have been moved or
      // removed since.
      case 8: doc_->DoUndo(); break;
      case 9: {
        BaseObject* gen = BaseObject::Alloc(kCacheGenerator);
        // The identifier is only stored here; a cache child takes it when case 10 evaluates the
        // document.
        if (!objects.empty()) gen->GetDataInstance()->SetInt64(1, Int64(objects[pick(objects.size())]->GetGUID()));
        doc_->InsertObject(gen, nullptr, nullptr);
        break;
      }
      case 10:
        // Marked dirty so that generators build new caches instead of handing back the ones they
        // have.
        for (BaseObject* op : objects) op->SetDirty(kDirtyData);
        doc_->ExecutePasses(false, true, true);
        break;
      case 11:
        if (!materials.empty() && in_doc(materials.front())) {
          BaseMaterial* m = BaseMaterial::Alloc(kMaterialStandard);
          m->SetName(names[pick(4)]);
          doc_->StartUndo();
          doc_->InsertMaterial(m, materials[pick(materials.size())]);
          doc_->AddUndo(kUndoNew, m);
          doc_->EndUndo();
        }
        break;
      case 12:
        if (any->GetKind() == NodeKind::Shader && !objects.empty()) {
          BaseObject* op = objects[pick(objects.size())];
          if (BaseTag* t = op->GetFirstTag()) {
            // Taken off the list first: once the tag owns the shader, TearDown must not delete it
            // too.
            moved(any);
            t->InsertShader(static_cast<BaseShader*>(any));
          }
        }
        break;
      case 13:
        if (objects.size() > 1) {
          BaseObject* a = objects[pick(objects.size())];
          BaseObject* b = objects[pick(objects.size())];
          bool b_under_a = false;
          // Starts at b itself, so picking the same object twice counts as well. Moving a next to
          // or under one of its own descendants would tie the tree into a loop.
          for (BaseObject* up = b; up; up = up->GetUp()) b_under_a |= up == a;
          if (!b_under_a) {
            moved(a);
            pick(2) ? a->InsertAfter(b) : a->InsertUnder(b);
          }
        }
        break;
    }
    ExpectIndexAsWalk(doc_, detached_, gone);
    // The failed ASSERT left only the helper, so the loop is stopped here, with the step's number,
    // rather than comparing a broken index up to 600 times.
    if (HasFatalFailure()) {
      ADD_FAILURE() << "after step " << step;
      return;
    }
  }
}

}  // namespace
}  // namespace cinema
