/*
 * Exercises the host through its public calls: documents, objects and caches, scene files, timers,
 * console, dialogs and bitmaps. The tests share one fixture, which resets the host's global state
 * and registers a small generator plugin before a test body runs and resets again afterwards. That
 * generator logs the passes it sees, so evaluation tests can compare the order of execution and
 * the number of cache builds. Failures, the clock, the input state and thread identity are set
 * through the testing namespace rather than provoked for real. These settings are global to the
 * host, so a test that needs normal behaviour again midway has to clear them itself.
 */
#include "cinema/document.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "cinema/bitmap.h"
#include "cinema/console.h"
#include "cinema/dialogs.h"
#include "cinema/files.h"
#include "cinema/hyperfile.h"
#include "cinema/input.h"
#include "cinema/memory.h"
#include "cinema/plugins.h"
#include "cinema/scene_file.h"
#include "cinema/threads.h"
#include "cinema_testing.h"

namespace cinema {
namespace {

constexpr Int32 kTestGenerator = 990001;

// A generator that answers parameter 10 itself, stores a persisted value, counts its
// builds and executions, and builds a null as its cache.
class TestGenerator : public ObjectData {
 public:
  static NodeData* Alloc(GeListNode*) { return NewObjClear<TestGenerator>(); }
  bool Init(GeListNode* node, bool) override {
    static_cast<BaseList2D*>(node)->GetDataInstance()->SetFloat(1, 0.5);
    return true;
  }
  // Setting the Got flag is what marks the value as answered here. For other identifiers the
  // method returns true with value and flags untouched, and the host falls back to the node's
  // container: 1 gives the 0.5 stored by Init, 10 gives 1234.
  bool GetDParameter(const GeListNode*, const DescID& id, GeData& value, Int32& flags) const override {
    if (id.GetFirstId() != 10) return true;
    value = GeData(Int32(1234));
    flags |= kDescFlagsGetParamGot;
    return true;
  }
  // Read has to take the values back in this order, the Int32 first and then the bool. The &&
  // skips the bool once the first write has failed.
  bool Write(const GeListNode*, HyperFile* f) const override { return f->WriteInt32(saved) && f->WriteBool(flag); }
  // The level passed in is the one given at registration, 2 in SetUp, as the scene round trip
  // checks. At level 0 nothing is read and the members keep their defaults.
  bool Read(GeListNode*, HyperFile* f, Int32 level) override {
    read_level = level;
    if (level > 0) {
      f->ReadInt32(&saved);
      f->ReadBool(&flag);
    }
    return true;
  }
  bool CopyTo(NodeData* dest, const GeListNode*, GeListNode*, Int32, AliasTrans*) const override {
    static_cast<TestGenerator*>(dest)->saved = saved;
    return true;
  }
  // The two priorities lie on either side of 5000, the number GetVirtualObjects logs, so one pass
  // shows that the host runs 1000, then the cache build, then 5001.
  bool AddToExecution(BaseObject* op, PriorityList* list) override {
    list->Add(op, 1000, 0);
    list->Add(op, 5001, 0);
    return true;
  }
  ExecutionResult Execute(BaseObject*, BaseDocument*, Int32 priority, Int32) override {
    order.push_back(priority);
    return ExecutionResult::Ok;
  }
  // The call is logged before the cache check, so order also grows when the old cache is kept,
  // while builds counts real builds only. Returning the existing cache pointer is how an unchanged
  // object keeps its cache.
  BaseObject* GetVirtualObjects(BaseObject* op, const HierarchyHelp* hh) override {
    order.push_back(5000);
    if (!op->CheckCache(hh)) return op->GetCache();
    ++builds;
    // With 20 set, the cache is a generator of this kind itself (built in its turn by the host).
    return BaseObject::Alloc(op->GetDataInstance()->GetInt32(20) == 1 ? kTestGenerator : kObjectNull);
  }
  Int32 saved = 0;
  bool flag = false;
  // Stays at -1 until Read runs, which tells a node that was never loaded from one loaded at level
  // 0.
  Int32 read_level = -1;
  Int32 builds = 0;
  // Log of priorities in call order, with 5000 standing for a GetVirtualObjects call. It is never
  // cleared, so it has to be compared after the first pass.
  std::vector<Int32> order;
};

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reset has to come before the registration, because an identifier that is already taken
    // is refused and the assertion below would then fail from the second test on.
    testing::ResetHost();
    ASSERT_TRUE(RegisterObjectPlugin(kTestGenerator, "Test Generator", kObjectGenerator | kObjectCallAddExecution,
                                     TestGenerator::Alloc, "otest", nullptr, 2));
  }
  void TearDown() override { testing::ResetHost(); }
};

TEST_F(HostTest, ParametersGoThroughTheNodeDataFirst) {
  BaseObject* op = BaseObject::Alloc(kTestGenerator);
  ASSERT_NE(op, nullptr);
  GeData v;
  ASSERT_TRUE(op->GetParameter(DescID(1), v));
  EXPECT_EQ(v.GetFloat(), 0.5);  // written by Init
  ASSERT_TRUE(op->GetParameter(DescID(10), v));
  EXPECT_EQ(v.GetInt32(), 1234);  // answered by GetDParameter
  // A parameter nobody has set is not an error: the call succeeds and the value is of the empty
  // kind.
  ASSERT_TRUE(op->GetParameter(DescID(11), v));
  EXPECT_TRUE(v.IsNone());
  const UInt32 before = op->GetDirty(kDirtyData);
  EXPECT_TRUE(op->SetParameter(DescID(11), GeData(Int32(3))));
  EXPECT_GT(op->GetDirty(kDirtyData), before);
  EXPECT_EQ(op->GetDataInstance()->GetInt32(11), 3);
  BaseObject::Free(op);
}

TEST_F(HostTest, HierarchyAndGlobalMatricesForRandomTrees) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<Float> u(-2, 2);
  BaseDocument* doc = BaseDocument::Alloc();
  BaseObject* parent = BaseObject::Alloc(kObjectNull);
  BaseObject* child = BaseObject::Alloc(kObjectNull);
  doc->InsertObject(parent, nullptr, nullptr);
  child->InsertUnder(parent);
  EXPECT_EQ(child->GetUp(), parent);
  EXPECT_EQ(parent->GetDown(), child);
  EXPECT_EQ(child->GetDocument(), doc);
  // The parent is moved before the child in each round, so the child's global matrix has to be
  // worked out against the parent's new one. Offsets reach 100 per axis while the axes have length
  // one, hence the looser tolerance for the offset.
  for (int n = 0; n < 200; ++n) {
    Matrix pm = HPBToMatrix({u(rng), u(rng), u(rng)});
    pm.off = {u(rng) * 50, u(rng) * 50, u(rng) * 50};
    parent->SetMg(pm);
    Matrix cm = HPBToMatrix({u(rng), u(rng), u(rng)});
    cm.off = {u(rng) * 50, u(rng) * 50, u(rng) * 50};
    child->SetMg(cm);
    const Matrix got = child->GetMg();
    EXPECT_NEAR(Length(got.off - cm.off), 0, 1e-9);
    EXPECT_NEAR(Length(got.v1 - cm.v1), 0, 1e-12);
    EXPECT_NEAR(Length(got.v3 - cm.v3), 0, 1e-12);
  }
  // Once removed, the child no longer belongs to the document, so the test frees it on its own.
  // The parent is still inserted and goes with the document.
  child->Remove();
  EXPECT_EQ(parent->GetDown(), nullptr);
  EXPECT_EQ(child->GetDocument(), nullptr);
  BaseObject::Free(child);
  BaseDocument::Free(doc);
}

TEST_F(HostTest, EvaluationRunsPrioritiesAroundTheCacheBuildAndKeepsTheCache) {
  BaseDocument* doc = BaseDocument::Alloc();
  BaseObject* op = BaseObject::Alloc(kTestGenerator);
  doc->InsertObject(op, nullptr, nullptr);
  auto* data = op->GetNodeData<TestGenerator>();
  ASSERT_TRUE(doc->ExecutePasses(true, true, true));
  EXPECT_EQ(data->order, (std::vector<Int32>{1000, 5000, 5001}));
  BaseObject* cache = op->GetCache();
  ASSERT_NE(cache, nullptr);
  doc->ExecutePasses(true, true, true);
  EXPECT_EQ(op->GetCache(), cache);  // unchanged object keeps its cache
  // The pointer comparison alone could be fooled by a new cache at the same address; the build
  // count rules that out.
  EXPECT_EQ(data->builds, 1);
  // Writing a parameter raises the object's data counter, and that makes the next pass build the
  // cache a second time.
  op->SetParameter(DescID(1), GeData(0.75));
  doc->ExecutePasses(true, true, true);
  EXPECT_EQ(data->builds, 2);
  BaseDocument::Free(doc);
}

TEST_F(HostTest, TheCacheCounterMovesWhenTheCacheOrOneInsideItIsBuiltAnew) {
  BaseDocument* doc = BaseDocument::Alloc();
  BaseObject* op = BaseObject::Alloc(kTestGenerator);
  // Set before the first pass, so that the very first cache is already a generator with a cache of
  // its own.
  op->GetDataInstance()->SetInt32(20, 1);
  doc->InsertObject(op, nullptr, nullptr);
  ASSERT_TRUE(doc->ExecutePasses(true, true, true));
  BaseObject* inner = op->GetCache();
  ASSERT_NE(inner, nullptr);
  ASSERT_NE(inner->GetCache(), nullptr);  // the inner generator built its null
  const BaseObject* inner_cache = inner->GetCache();
  const UInt32 documents = doc->GetDirty();
  // One row is one pass. A move is judged by comparing the cache counter before and after, so the
  // rows depend on their order: the third shows that the rebuild of the second does not repeat
  // itself.
  struct Step {
    const char* what;
    bool inner_data;  // the inner generator marked changed before the pass
    bool outer_moves, inner_moves;
  };
  const Step steps[] = {
      {"nothing changed: both caches kept", false, false, false},
      {"the inner generator builds anew inside the kept cache", true, true, true},
      {"nothing changed again", false, false, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    // Both counters are read before the mark and the pass, so whatever either of them changes is
    // seen below.
    const UInt32 outer_before = op->GetDirty(kDirtyCache), inner_before = inner->GetDirty(kDirtyCache);
    if (s.inner_data) inner->SetDirty(kDirtyData);
    ASSERT_TRUE(doc->ExecutePasses(true, true, true));
    ASSERT_EQ(op->GetCache(), inner);  // the outer cache is the same object throughout
    EXPECT_EQ(op->GetDirty(kDirtyCache) != outer_before, s.outer_moves);
    EXPECT_EQ(inner->GetDirty(kDirtyCache) != inner_before, s.inner_moves);
  }
  EXPECT_NE(inner->GetCache(), inner_cache);
  // Building moves no counter of the document (only the marks above did).
  EXPECT_EQ(doc->GetDirty(), documents + 1);
  const UInt32 before = op->GetDirty(kDirtyCache);
  // Marking the outer generator replaces its whole cache. From here on inner is only an address to
  // compare with and must not be dereferenced.
  op->SetDirty(kDirtyData);
  ASSERT_TRUE(doc->ExecutePasses(true, true, true));
  EXPECT_NE(op->GetCache(), inner);
  EXPECT_NE(op->GetDirty(kDirtyCache), before);
  BaseDocument::Free(doc);
}

TEST_F(HostTest, LinksResolveOnlyInTheirDocument) {
  BaseDocument* doc = BaseDocument::Alloc();
  BaseDocument* other = BaseDocument::Alloc();
  BaseMaterial* mat = BaseMaterial::Alloc(kMaterialStandard);
  doc->InsertMaterial(mat);
  BaseContainer bc;
  bc.SetLink(9010, mat);
  EXPECT_EQ(bc.GetLink(9010, doc), mat);
  // The same stored link gives null when asked for in a document that does not hold the material.
  EXPECT_EQ(bc.GetLink(9010, other), nullptr);
  // The material is freed while still inserted and linked. The link then has to resolve to null
  // instead of a dangling pointer, and the document must no longer free the material itself.
  BaseMaterial::Free(mat);
  EXPECT_EQ(bc.GetLink(9010, doc), nullptr);
  BaseDocument::Free(doc);
  BaseDocument::Free(other);
}

TEST_F(HostTest, SceneSavedAndLoadedAgainGivesTheSameObjectsAndParameters) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<Float> u(-1e6, 1e6);
  BaseDocument* doc = BaseDocument::Alloc();
  BaseObject* gen = BaseObject::Alloc(kTestGenerator);
  gen->SetName("Projektor \xc3\xa9");
  gen->GetNodeData<TestGenerator>()->saved = 17;
  gen->GetNodeData<TestGenerator>()->flag = true;
  BaseContainer sub(1068537);
  sub.SetVector(1000, {u(rng), u(rng), u(rng)});
  // Sixty identifiers, ten for each of the six value types. Dividing by 3 gives floats without a
  // short decimal form, and 2^40 plus the identifier does not fit 32 bits, so rounding or
  // narrowing on the way through the text breaks the exact comparison below.
  for (Int32 id = 100; id < 160; ++id) {
    switch (id % 6) {
      case 0: gen->GetDataInstance()->SetFloat(id, u(rng) / 3.0); break;
      case 1: gen->GetDataInstance()->SetInt32(id, Int32(u(rng))); break;
      case 2: gen->GetDataInstance()->SetVector(id, {u(rng), u(rng), u(rng)}); break;
      case 3: gen->GetDataInstance()->SetString(id, "t" + std::to_string(id)); break;
      case 4: gen->GetDataInstance()->SetInt64(id, (Int64(1) << 40) + id); break;
      default: gen->GetDataInstance()->SetFilename(id, Filename("a/b.png")); break;
    }
  }
  gen->GetDataInstance()->SetContainer(1068537, sub);
  Matrix m = HPBToMatrix({0.3, -0.2, 0.1});
  m.off = {1.0 / 3.0, 2, 3};
  gen->SetMl(m);
  doc->InsertObject(gen, nullptr, nullptr);
  PolygonObject* poly = PolygonObject::Alloc(4, 1);
  poly->GetPointW()[1] = {1, 0, 0};
  poly->GetPointW()[2] = {1, 1, 0};
  // The last index is repeated on purpose: the four indices have to come back as 0, 1, 2, 2 and
  // not shortened to three.
  poly->GetPolygonW()[0] = {0, 1, 2, 2};
  poly->InsertUnder(gen);
  BaseTag* tag = poly->MakeTag(kTagPhong);
  tag->GetDataInstance()->SetFloat(1002, 0.7);
  BaseMaterial* mat = BaseMaterial::Alloc(kMaterialStandard);
  mat->SetName("Body");
  doc->InsertMaterial(mat);
  // The link sits on the polygon object, not on the generator, so the generator's two containers
  // can be compared as a whole below without involving pointers into different documents.
  poly->GetDataInstance()->SetLink(9010, mat);

  std::string text, error;
  ASSERT_TRUE(SaveDocumentToText(doc, &text, &error)) << error;
  BaseDocument* back = LoadDocumentFromText(text, &error);
  ASSERT_NE(back, nullptr) << error;
  BaseObject* g2 = back->GetFirstObject();
  ASSERT_NE(g2, nullptr);
  EXPECT_EQ(g2->GetType(), kTestGenerator);
  EXPECT_EQ(g2->GetName(), gen->GetName());
  EXPECT_EQ(g2->GetGUID(), gen->GetGUID());
  EXPECT_EQ(*g2->GetDataInstance(), *gen->GetDataInstance());
  EXPECT_EQ(g2->GetMl(), gen->GetMl());
  EXPECT_EQ(g2->GetNodeData<TestGenerator>()->saved, 17);
  EXPECT_TRUE(g2->GetNodeData<TestGenerator>()->flag);
  EXPECT_EQ(g2->GetNodeData<TestGenerator>()->read_level, 2);
  auto* p2 = dynamic_cast<PolygonObject*>(g2->GetDown());
  ASSERT_NE(p2, nullptr);
  EXPECT_EQ(p2->GetPointCount(), 4);
  EXPECT_EQ(p2->GetPolygonR()[0], (CPolygon{0, 1, 2, 2}));
  ASSERT_NE(p2->GetFirstTag(), nullptr);
  EXPECT_EQ(p2->GetFirstTag()->GetDataInstance()->GetFloat(1002), 0.7);
  // The loaded link has to lead to the material of the loaded document, not to the one in the
  // document that was saved.
  EXPECT_EQ(p2->GetDataInstance()->GetLink(9010, back), back->GetFirstMaterial());
  std::string again;
  ASSERT_TRUE(SaveDocumentToText(back, &again, &error));
  // Saving the loaded document must give the identical text. This also covers stored values that
  // are not compared one by one above, and it needs the writer's output order to be stable.
  EXPECT_EQ(again, text);
  BaseDocument::Free(back);
  BaseDocument::Free(doc);
}

TEST_F(HostTest, SceneFilesWithErrorsAreRefusedWithAReason) {
  // The numbers sit beyond their limits: 9999999999 exceeds the Int32 maximum 2147483647, and
  // 18446744073709551615 is 2^64 - 1, above the Int64 maximum 2^63 - 1. The polygon uses index 1
  // where the only point has index 0. 5.5e70 is a valid JSON number that fits no integer type, and
  // "1" is a string, so both fail as versions.
  struct Case {
    const char* text;
    const char* reason;
  } cases[] = {
      {"nope", "not a JSON scene"},
      {R"({"format":"other","version":1})", "\"format\" is not \"cinema.scene\""},
      {R"({"format":"cinema.scene","version":1,"objects":[{"type":123456789}]})", "unknown object type 123456789"},
      {R"({"format":"cinema.scene","version":1,"objects":[{"type":5140,"parameters":{"x":{"int32":1}}}]})",
       "bad parameter identifier \"x\""},
      {R"({"format":"cinema.scene","version":1,"objects":[{"type":5100,"points":[[0,0,0]],"polygons":[[0,0,0,1]]}]})",
       "a polygon index is out of range"},
      {R"({"format":"cinema.scene","version":1,"objects":[{"type":5140,"parameters":{"1":{"int32":9999999999}}}]})",
       "integer out of range"},
      {R"({"format":"cinema.scene","version":1,"objects":[{"type":5140,"parameters":{"1":{"int32":18446744073709551615}}}]})",
       "integer out of range"},
      {R"({"format":"cinema.scene","version":1,"objects":[{"type":5140,"parameters":{"1":{"int64":18446744073709551615}}}]})",
       "integer out of range"},
      {R"({"format":"cinema.scene","version":1,"objects":[{"type":5140,"bits":-1}]})", "integer out of range"},
      {R"({"format":"cinema.scene","version":5.5e70})", "unsupported \"version\""},
      {R"({"format":"cinema.scene","version":"1"})", "unsupported \"version\""},
  };
  for (const Case& c : cases) {
    // A fresh string for each case, so a reason left from the case before cannot satisfy the
    // search.
    std::string error;
    EXPECT_EQ(LoadDocumentFromText(c.text, &error), nullptr) << c.text;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

TEST_F(HostTest, AFailedSceneWriteKeepsThePreviousFile) {
  // The process number in the name keeps test processes that run at the same time out of each
  // other's directory.
  const auto dir = std::filesystem::temp_directory_path() / ("cinema_host_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const Filename path(dir / "a.scene.json");
  BaseDocument* doc = BaseDocument::Alloc();
  std::string error;
  ASSERT_TRUE(SaveDocument(doc, path, &error)) << error;
  const auto size = std::filesystem::file_size(path.GetPath());
  // The added object makes the scene's text longer, so an unchanged file size after the refused
  // save means that the earlier contents are still in place.
  doc->InsertObject(BaseObject::Alloc(kObjectNull), nullptr, nullptr);
  testing::SetFailures({.file_writes = true});
  EXPECT_FALSE(SaveDocument(doc, path, &error));
  EXPECT_EQ(std::filesystem::file_size(path.GetPath()), size);
  testing::SetFailures({});
  BaseDocument::Free(doc);
  std::filesystem::remove_all(dir);
}

TEST_F(HostTest, InjectedFailures) {
  // A countdown of 1 fails the next allocation only; the one after it succeeds without a reset.
  testing::SetFailures({.allocation_countdown = 1});
  EXPECT_EQ(BaseObject::Alloc(kObjectNull), nullptr);
  BaseObject* op = BaseObject::Alloc(kObjectNull);
  EXPECT_NE(op, nullptr);
  BaseObject::Free(op);

  testing::SetFailures({.all_allocations = true});
  EXPECT_FALSE(EnqueueMainThreadJob([] {}));
  EXPECT_EQ(NewMemClear(8), nullptr);
  EXPECT_FALSE(SetWorldPluginData(1, BaseContainer(), false));

  // Each call replaces the whole set of failures, so allocations work again here. Only the named
  // identifier is refused; 990003 registers, and its second registration fails because it is
  // taken, not because of an injected failure.
  testing::SetFailures({.registration_id = 990002});
  EXPECT_FALSE(RegisterObjectPlugin(990002, "x", 0, TestGenerator::Alloc, "", nullptr, 0));
  EXPECT_TRUE(RegisterObjectPlugin(990003, "y", 0, TestGenerator::Alloc, "", nullptr, 0));
  EXPECT_FALSE(RegisterObjectPlugin(990003, "again", 0, TestGenerator::Alloc, "", nullptr, 0));  // taken

  testing::SetFailures({.thread_creation = true});
  EXPECT_THROW(CreateThread([] {}), std::system_error);
  testing::SetFailures({});
  std::thread t = CreateThread([] {});
  // A std::thread that is still joinable when destroyed ends the program, so the join is required.
  t.join();
}

TEST_F(HostTest, JobsAndTimersRunOnThePumpWithTheFakeClock) {
  // This is 256 ms before the 32-bit clock wraps. The 500 ms timer may fire 50 ms early, at 450
  // ms: after 449 ms the clock has wrapped to 193 and the timer must wait, and one more
  // millisecond makes it due. A plain comparison of clock values would go wrong here.
  testing::UseFakeClock(0xFFFFFF00u);  // close to the wrap-around
  std::vector<std::string> ran;
  EXPECT_TRUE(EnqueueMainThreadJob([&] { ran.push_back("job"); }));
  const TimerHandle t = ScheduleTimer(0.5, [&] { ran.push_back("timer"); });
  ASSERT_NE(t, 0u);
  testing::PumpJobs();
  EXPECT_EQ(ran, (std::vector<std::string>{"job"}));
  testing::AdvanceClock(449);  // tolerance is max(10, 50) ms
  testing::PumpJobs();
  EXPECT_EQ(ran.size(), 1u);
  testing::AdvanceClock(1);
  testing::PumpJobs();
  EXPECT_EQ(ran, (std::vector<std::string>{"job", "timer"}));
  testing::AdvanceClock(1000);
  testing::PumpJobs();
  EXPECT_EQ(ran.size(), 2u);  // one-shot
  // The handle outlives the shot: a timer that has fired can be armed again until it is cancelled.
  EXPECT_TRUE(RearmTimer(t, 0.1));
  testing::AdvanceClock(100);
  testing::PumpJobs();
  EXPECT_EQ(ran.size(), 3u);
  // An exception from a job must not leave the pump. It is caught there and counted.
  EXPECT_TRUE(EnqueueMainThreadJob([] { throw std::runtime_error("boom"); }));
  testing::ConsoleCapture capture;
  testing::PumpJobs();
  EXPECT_EQ(testing::EscapedExceptionCount(), 1);
}

// A test can make redraws take time on the fake clock, as a heavy scene's do.
TEST_F(HostTest, RedrawsTakeTheDurationATestGivesThem) {
  testing::UseFakeClock(1000);
  DrawViews(kDrawViewsDrag);
  // Without a duration set, a redraw costs no time on the fake clock. The two redraws after it add
  // 150 ms each: 1000 + 2 * 150 = 1300.
  EXPECT_EQ(GeGetTimer(), 1000u);
  testing::SetRedrawDuration(150);
  DrawViews(kDrawViewsDrag);
  DrawViews(kDrawViewsRedraw);
  EXPECT_EQ(GeGetTimer(), 1300u);
  EXPECT_EQ(testing::DrawViewsCalls(), (std::vector<Int32>{kDrawViewsDrag, kDrawViewsDrag, kDrawViewsRedraw}));
  testing::ResetHost();
  // The clock staying at 0 through a redraw shows that the reset has also dropped the duration of
  // 150.
  testing::UseFakeClock(0);
  DrawViews(kDrawViewsDrag);
  EXPECT_EQ(GeGetTimer(), 0u);
}

// The bounding box of an object's own points, in local space; none for other objects.
TEST_F(HostTest, BoundingBoxesCoverTheObjectsOwnPoints) {
  PolygonObject* poly = PolygonObject::Alloc(3, 1);
  ASSERT_NE(poly, nullptr);
  const Vector points[3] = {{-10, 2, 5}, {30, 4, -5}, {0, -6, 1}};
  for (int i = 0; i < 3; ++i) poly->GetPointW()[i] = points[i];
  poly->SetRelPos({100, 100, 100});
  // Centre and half size per axis: x runs from -10 to 30, giving 10 and 20; y from -6 to 4, giving
  // -1 and 5; z from -5 to 5, giving 0 and 5. The object's position of 100 must not enter the
  // result.
  EXPECT_EQ(poly->GetMp(), (Vector{10, -1, 0}));
  EXPECT_EQ(poly->GetRad(), (Vector{20, 5, 5}));
  BaseObject* null = BaseObject::Alloc(kObjectNull);
  EXPECT_EQ(null->GetRad(), Vector{});
  EXPECT_EQ(null->GetMp(), Vector{});
  // With no points there is no minimum or maximum to start from, and the size has to be zero
  // rather than a leftover of the search.
  PolygonObject* empty = PolygonObject::Alloc(0, 0);
  EXPECT_EQ(empty->GetRad(), Vector{});
  BaseObject* p = poly;
  BaseObject::Free(p);
  BaseObject::Free(null);
  p = empty;
  BaseObject::Free(p);
}

TEST_F(HostTest, TimersCanBeRefusedFromATest) {
  testing::UseFakeClock(0);
  Int32 fired = 0;
  const TimerHandle t = ScheduleTimer(0.1, [&] { ++fired; });
  ASSERT_NE(t, 0u);
  testing::SetFailures({.timers = true});
  EXPECT_EQ(ScheduleTimer(0.1, [&] { ++fired; }), 0u);
  // A refused re-arm leaves the earlier deadline alone, so the timer still fires at 100 ms below,
  // not at 200.
  EXPECT_FALSE(RearmTimer(t, 0.2));
  testing::AdvanceClock(100);
  testing::PumpJobs();
  EXPECT_EQ(fired, 1);  // the armed timer still fires
  testing::SetFailures({});
  EXPECT_TRUE(RearmTimer(t, 0.1));
  CancelTimer(t);
  EXPECT_FALSE(RearmTimer(t, 0.1));  // released
}

TEST_F(HostTest, ATimerCallbackMayReArmOrCancelItsOwnTimer) {
  testing::UseFakeClock(0);
  auto alive = std::make_shared<int>(0);
  std::weak_ptr<int> watch = alive;
  Int32 fired = 0;
  TimerHandle self = 0;
  // self is captured by reference because the handle is known only after ScheduleTimer returns.
  // keep is a copy of the shared pointer, so the closure's lifetime can be observed from outside.
  self = ScheduleTimer(0.1, [&fired, &self, keep = alive] {
    ++*keep;  // the closure's own state stays valid while it runs
    if (++fired < 3) {
      EXPECT_TRUE(RearmTimer(self, 0.1));
    } else {
      // The timer cancels itself while its closure is running. The read of keep on the next line
      // works only if the closure is not destroyed until the call has returned.
      CancelTimer(self);
      EXPECT_EQ(*keep, 3);
    }
  });
  // From here the closure holds the only owner, so watch expires exactly when the closure is
  // destroyed.
  alive.reset();
  // Three rounds fire the timer; the other seven show that it stays silent after its own cancel.
  for (int i = 0; i < 10; ++i) {
    testing::AdvanceClock(100);
    testing::PumpJobs();
  }
  EXPECT_EQ(fired, 3);
  EXPECT_TRUE(watch.expired());  // released with the timer
  EXPECT_EQ(testing::EscapedExceptionCount(), 0);
}

TEST_F(HostTest, TheInputStateIsWhatTheTestSetsUntilTheReset) {
  EXPECT_EQ(GetInputState(), InputState{});
  const InputState held{true, kQualifierShift | kQualifierCtrl, 120, -4};
  testing::SetInputState(held);
  EXPECT_EQ(GetInputState(), held);
  InputState seen;
  // Read from a second thread to show that the state is shared and not kept per thread. The join
  // comes before seen is examined, so the two threads do not race on it.
  std::thread([&] { seen = GetInputState(); }).join();
  EXPECT_EQ(seen, held);
  testing::ResetHost();
  EXPECT_FALSE(GetInputState().left_button);
  EXPECT_EQ(GetInputState().qualifiers, 0);
}

TEST_F(HostTest, MessageDialogsRecordTextAndStyle) {
  testing::ConsoleCapture capture;
  MessageDialog(String("Plain"));
  MessageDialog(String("Styled"), 7);
  EXPECT_EQ(testing::MessageDialogCalls(),
            (std::vector<testing::MessageDialogCall>{{"Plain", kMessageDialogStyleDefault}, {"Styled", 7}}));
  EXPECT_EQ(testing::MessageDialogTexts(), (std::vector<std::string>{"Plain", "Styled"}));
  EXPECT_EQ(kMessageDialogStyleDefault, 48);
  testing::ResetHost();
  EXPECT_TRUE(testing::MessageDialogCalls().empty());
}

TEST_F(HostTest, StatusBarTextsAreRecordedInOrderUntilTheReset) {
  StatusSetText(String("Loaded /tmp/a.json"));
  // An empty text is recorded as an entry of its own, not skipped.
  StatusSetText(String());
  EXPECT_EQ(testing::StatusTexts(), (std::vector<std::string>{"Loaded /tmp/a.json", ""}));
  testing::ResetHost();
  EXPECT_TRUE(testing::StatusTexts().empty());
}

TEST_F(HostTest, ConsoleLinesCarryFileAndLine) {
  testing::ConsoleCapture capture;
  // The logging call has to stay on the line directly after this one. Anything put between them,
  // even a comment, makes the expected line number wrong.
  const int line = __LINE__ + 1;
  ApplicationOutput("Plugin path: @ (@)", Filename("/a/b"), 3);
  const auto lines = capture.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, "Plugin path: /a/b (3)");
  EXPECT_EQ(lines[0].line, line);
  EXPECT_NE(lines[0].file.find("document_test.cpp"), std::string::npos);
}

// What reaches the terminal: the file's name and line after a located line, the text alone
// after a line sent without a location.
TEST_F(HostTest, ConsolePrintsTheLocationOnlyWhereALineHasOne) {
  // A row pairs a line with the exact bytes printed. The directory is dropped from the path, and a
  // line with empty text and no location still prints its newline.
  struct Case {
    ConsoleLine line;
    std::string printed;
  };
  const Case cases[] = {
      {{"/src/a/projector.cpp", 42, "Plugin path: /p"}, "Plugin path: /p  [projector.cpp:42]\n"},
      {{std::string(), 0, "[VT] pending: 3"}, "[VT] pending: 3\n"},
      {{std::string(), 0, ""}, "\n"},
  };
  for (const Case& c : cases) {
    ::testing::internal::CaptureStdout();
    ConsoleOutput(c.line);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.printed) << c.line.text;
  }
}

TEST_F(HostTest, MainThreadQueryAndItsOverride) {
  EXPECT_TRUE(GeIsMainThread());
  bool other = true;
  std::thread([&] { other = GeIsMainThread(); }).join();
  EXPECT_FALSE(other);
  // The override wins over the real thread identity: the query now says no although the test still
  // runs on the main thread.
  testing::SetMainThreadOverride(false);
  EXPECT_FALSE(GeIsMainThread());
}

TEST_F(HostTest, AMaterialInsertedOffTheMainThreadIsRecorded) {
  BaseDocument* doc = BaseDocument::Alloc();
  doc->InsertMaterial(BaseMaterial::Alloc(kMaterialStandard));
  EXPECT_EQ(testing::MaterialsMadeOffTheMainThread(), 0);
  // Joining at once means the document is never used by two threads at the same time.
  std::thread([&] { doc->InsertMaterial(BaseMaterial::Alloc(kMaterialStandard)); }).join();
  EXPECT_EQ(testing::MaterialsMadeOffTheMainThread(), 1);
  // The record follows the override as well, so off-thread use can be simulated without a thread
  // and the count goes from 1 to 2.
  testing::SetMainThreadOverride(false);
  doc->InsertMaterial(BaseMaterial::Alloc(kMaterialStandard));
  EXPECT_EQ(testing::MaterialsMadeOffTheMainThread(), 2);
  BaseDocument::Free(doc);
  testing::ResetHost();
  EXPECT_EQ(testing::MaterialsMadeOffTheMainThread(), 0);
}

TEST_F(HostTest, BitmapWithAlphaSurvivesPng) {
  const auto path = std::filesystem::temp_directory_path() / ("cinema_bmp_" + std::to_string(::getpid()) + ".png");
  BaseBitmap* bmp = BaseBitmap::Alloc();
  // Width and height differ, so swapped axes would show up. The patterns stay within a byte: red
  // reaches 4 * 50 = 200, green 2 * 100 = 200 and alpha 4 * 60 = 240.
  ASSERT_EQ(bmp->Init(5, 3, 24), kImageOk);
  ASSERT_TRUE(bmp->AddAlphaChannel());
  for (Int32 y = 0; y < 3; ++y)
    for (Int32 x = 0; x < 5; ++x) {
      bmp->SetPixel(x, y, x * 50, y * 100, 7);
      bmp->SetAlphaPixel(x, y, x * 60);
    }
  ASSERT_EQ(bmp->Save(Filename(path)), kImageOk);
  BaseBitmap* back = BaseBitmap::Alloc();
  ASSERT_EQ(back->Init(Filename(path)), kImageOk);
  EXPECT_EQ(back->GetBw(), 5);
  EXPECT_EQ(back->GetBh(), 3);
  Int32 r, g, b;
  // Pixel (4, 2) was written as 4 * 50, 2 * 100 and 7; the alpha at (3, 1) below is 3 * 60 = 180.
  back->GetPixel(4, 2, &r, &g, &b);
  EXPECT_EQ(r, 200);
  EXPECT_EQ(g, 200);
  EXPECT_EQ(b, 7);
  EXPECT_EQ(back->GetAlphaPixel(3, 1), 180);
  testing::SetFailures({.file_writes = true});
  EXPECT_EQ(bmp->Save(Filename(path)), kImageFileError);
  testing::SetFailures({});
  EXPECT_EQ(back->Init(Filename("/nonexistent/x.png")), kImageNotExisting);
  BaseBitmap::Free(bmp);
  BaseBitmap::Free(back);
  std::filesystem::remove(path);
}

TEST_F(HostTest, WorldPreferencesByPluginIdentifier) {
  EXPECT_EQ(GetWorldPluginData(1070099), nullptr);
  BaseContainer bc;
  bc.SetFloat(1000, 0.3);
  ASSERT_TRUE(SetWorldPluginData(1070099, bc, false));
  ASSERT_NE(GetWorldPluginData(1070099), nullptr);
  EXPECT_EQ(GetWorldPluginData(1070099)->GetFloat(1000), 0.3);
  BaseContainer more;
  more.SetFloat(1001, 0.1);
  // With true as the last argument the new values are merged into the stored container, so 1000
  // survives. With false the container is replaced and 1000 is gone.
  SetWorldPluginData(1070099, more, true);
  EXPECT_EQ(GetWorldPluginData(1070099)->GetFloat(1000), 0.3);
  SetWorldPluginData(1070099, more, false);
  EXPECT_FALSE(GetWorldPluginData(1070099)->Contains(1000));
}

TEST_F(HostTest, HierarchyDirtyCountersGrowWithTheirKindOfChange) {
  BaseDocument* doc = BaseDocument::Alloc();
  BaseObject* op = BaseObject::Alloc(kObjectNull);
  doc->InsertObject(op, nullptr, nullptr);
  BaseMaterial* mat = BaseMaterial::Alloc(kMaterialStandard);
  doc->InsertMaterial(mat);
  // Inserting the object counts as a change of hierarchy and inserting the material as a change of
  // materials; neither touches the objects counter.
  EXPECT_EQ(doc->GetHDirty(kHDirtyHierarchy), 1u);
  EXPECT_EQ(doc->GetHDirty(kHDirtyMaterials), 1u);
  EXPECT_EQ(doc->GetHDirty(kHDirtyObjects), 0u);
  op->SetDirty(kDirtyData);
  mat->SetDirty(kDirtyData);
  // The result for a mask is the sum of the counters it selects. After the two marks these are
  // objects 1, materials 1 + 1 = 2 and hierarchy 1, so 42 gives 4, the total of all three, and an
  // empty mask gives 0.
  struct Case {
    Int32 mask;
    UInt32 count;
  } cases[] = {{kHDirtyObjects, 1}, {kHDirtyMaterials, 2}, {kHDirtyHierarchy, 1}, {42, 4}, {0, 0}};
  for (const Case& c : cases) EXPECT_EQ(doc->GetHDirty(c.mask), c.count) << c.mask;
  BaseDocument::Free(doc);
}

}  // namespace
}  // namespace cinema
