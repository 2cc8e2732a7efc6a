#include "lighting/luma_scene.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>

#include "cinema_testing.h"
#include "lighting/lux_scene_fixture.h"
#include "optics/light/luma_beam.h"

using namespace cinema;
using namespace talvo;
using common_drave::BeamDepthMap;
using common_drave::LumaBeamSet;

namespace {

common_drave::Vector3D Metres(const Vector& p) { return {p.x / 100, p.z / 100, p.y / 100}; }
Vector Unit(const Vector& v) { return v * (1.0 / Length(v)); }

class LumaSceneTest : public LuxSceneTest {
 protected:
  uint64_t Gather() {
    uint64_t h = 0;
    scene_.GatherGeometry(doc_, &receivers_, h);
    return h;
  }
  // Beams of the document, then their depth maps.
  void Update(int32_t resolution = 64) {
    beams_ = {};
    projectors_.clear();
    CollectLumaBeams(doc_->GetFirstObject(), beams_, projectors_);
    scene_.projectorObjects = projectors_;
    scene_.UpdateDepthMaps(beams_, resolution);
  }
  void GatherAndUpdate(int32_t resolution = 64) {
    Evaluate();
    Gather();
    Update(resolution);
  }
  double LuxAt(const Vector& p) const { return common_drave::SumBeamLux(beams_, Metres(p)); }
  // The lux of the one projector at the point, without shadows.
  double Unshadowed(BaseObject* op, const Vector& p) {
    double lux = 0;
    IlluminanceAtPointCm(Light(op), p, &lux, nullptr);
    return lux;
  }
  std::size_t Triangles(const BaseObject* op) const {
    auto it = scene_.geometryCache.find(op);
    return it == scene_.geometryCache.end() ? 0 : it->second.triangles.size();
  }
  bool IsReceiver(const BaseObject* op) const {
    return std::any_of(receivers_.begin(), receivers_.end(), [&](const LumaReceiver& r) { return r.object == op; });
  }
  // A quad grid of the size (cm) in the XZ plane at the point: cells x cells quads.
  PolygonObject* AddGrid(const Vector& at, double size, int cells, BaseObject* parent = nullptr) {
    PolygonObject* grid = PolygonObject::Alloc((cells + 1) * (cells + 1), cells * cells);
    for (int r = 0; r <= cells; ++r)
      for (int c = 0; c <= cells; ++c)
        grid->GetPointW()[r * (cells + 1) + c] = {size * c / cells - size / 2, 0, size * r / cells - size / 2};
    for (int r = 0; r < cells; ++r)
      for (int c = 0; c < cells; ++c) {
        const Int32 a = r * (cells + 1) + c;
        grid->GetPolygonW()[r * cells + c] = {a, a + 1, a + cells + 2, a + cells + 1};
      }
    doc_->InsertObject(grid, parent, nullptr);
    Matrix m;
    m.off = at;
    grid->SetMg(m);
    return grid;
  }
  void MarkSlide(BaseObject* op, bool all_polygons) {
    BaseTag* tag = op->MakeTag(kTagPolygonSelection);
    ASSERT_NE(tag, nullptr);
    tag->SetName("diapo");
    if (all_polygons) static_cast<SelectionTag*>(tag)->GetBaseSelect()->SelectRange(0, 5);
  }

  LumaScene scene_;
  LumaBeamSet beams_;
  std::vector<BaseObject*> projectors_;
  std::vector<LumaReceiver> receivers_;
};

// The beams light every point as the calculation library lights it, lens shift included.
TEST_F(LumaSceneTest, BeamsLightAsTheLibrarySays) {
  BaseObject* a = AddProjector("A", {0, 0, 0});
  const ProjectorLightInfo info = Light(a);
  BaseObject* b = AddProjector("B", Unit(info.matrix.v1) * 60);
  b->GetDataInstance()->SetFloat(kProjShiftH, 0.2);
  b->GetDataInstance()->SetFloat(kProjShiftV, -0.1);
  Evaluate();
  ASSERT_NE(Light(b).shift_x, 0.0);
  Update();
  ASSERT_EQ(projectors_, std::vector<BaseObject*>({b, a}));  // each inserted at the top
  const Vector centre = ImageCentre(a), u = Unit(info.matrix.v1), v = Unit(info.matrix.v2);
  int both = 0;
  for (double fu = -0.9; fu <= 0.9; fu += 0.1) {
    for (double fv = -0.9; fv <= 0.9; fv += 0.15) {
      const Vector p = centre + u * (fu * 150) + v * (fv * 80);
      const double la = Unshadowed(a, p), lb = Unshadowed(b, p);
      EXPECT_NEAR(LuxAt(p), ReferenceLux({a, b}, p), 1e-9 * (la + lb)) << fu << " " << fv;
      EXPECT_NEAR(LuxAt(p), la + lb, 1e-9 * (la + lb));
      both += la > 0 && lb > 0;
    }
  }
  EXPECT_GT(both, 20);
  // A switched-off or disabled projector gives no beam.
  b->SetDeformMode(false);
  Update();
  EXPECT_EQ(projectors_, std::vector<BaseObject*>({a}));
}

// Depth maps are rebuilt exactly for the beams that a change concerns, which their serials
// show one by one.
TEST_F(LumaSceneTest, DepthMapsRebuildOnlyWhereTheChangeIs) {
  BaseObject* a = AddProjector("A", {0, 0, 0});
  const ProjectorLightInfo info = Light(a);
  const Vector u = Unit(info.matrix.v1), v = Unit(info.matrix.v2), w = Unit(info.matrix.v3);
  BaseObject* b = AddProjector("B", u * 400);  // the beams do not meet before the screen
  AddScreen(ImageCentre(a) + u * 200, info, 1200);
  PolygonObject* box = AddBox(w * -200, 20);  // behind both lenses
  const Vector outside = w * -200, in_a = w * 150, in_b = u * 400 + w * 150;
  int32_t resolution = 64;
  GatherAndUpdate(resolution);
  ASSERT_EQ(projectors_, std::vector<BaseObject*>({b, a}));
  EXPECT_EQ(scene_.mapsRebuilt, 2);

  struct Step {
    std::string what;
    std::function<void()> change;
    std::set<std::string> rebuilt;
  };
  const auto move_box = [&](const Vector& to) {
    return [&, to] {
      Matrix m;
      m.off = to;
      box->SetMg(m);
    };
  };
  const Step steps[] = {
      {"nothing", [] {}, {}},
      {"box moved outside every beam", move_box(outside + u * 50 + v * 30), {}},
      {"box into A's beam", move_box(in_a), {"A"}},
      {"box from A's beam into B's", move_box(in_b), {"A", "B"}},
      {"box out again", move_box(outside), {"B"}},
      {"resolution", [&] { resolution = 32; }, {"A", "B"}},
      {"B moved", [&] { b->SetRelPos(u * 400 + v * 10); }, {"B"}},
      {"B's lens shift", [&] { b->GetDataInstance()->SetFloat(kProjShiftV, 0.1); b->SetDirty(kDirtyData); }, {"B"}},
      {"box deleted and made again alike",
       [&] {
         box->Remove();
         BaseObject* freed = box;
         BaseObject::Free(freed);
         box = AddBox(outside, 20);
       },
       {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const std::vector<uint64_t> before = scene_.depthMapSerials;
    step.change();
    GatherAndUpdate(resolution);
    ASSERT_EQ(scene_.depthMapSerials.size(), 2u);
    std::set<std::string> rebuilt;
    for (std::size_t i = 0; i < 2; ++i) {
      if (scene_.depthMapSerials[i] != before[i]) rebuilt.insert(projectors_[i]->GetName().GetUtf8());
      EXPECT_NE(scene_.depthMapSerials[i], 0u);
    }
    EXPECT_EQ(rebuilt, step.rebuilt);
    EXPECT_EQ(scene_.mapsRebuilt, int32_t(step.rebuilt.size()));
    EXPECT_TRUE(scene_.dirtyBoxes.empty());
  }

  // A projector that loses its beam drops its map; back, it is rebuilt under a new serial.
  const uint64_t serial_b = scene_.depthMapSerials[0], serial_a = scene_.depthMapSerials[1];
  b->GetDataInstance()->SetBool(kManagerLamp, false);
  b->SetDirty(kDirtyData);
  GatherAndUpdate(resolution);
  ASSERT_EQ(projectors_, std::vector<BaseObject*>({a}));
  EXPECT_EQ(scene_.depthMapSerials, std::vector<uint64_t>({serial_a}));
  EXPECT_EQ(scene_.depthMapCache.count(b), 0u);
  b->GetDataInstance()->SetBool(kManagerLamp, true);
  b->SetDirty(kDirtyData);
  GatherAndUpdate(resolution);
  ASSERT_EQ(projectors_, std::vector<BaseObject*>({b, a}));
  EXPECT_GT(scene_.depthMapSerials[0], serial_b);
  EXPECT_EQ(scene_.depthMapSerials[1], serial_a);

  // Reset forces every map again, with serials that keep counting.
  scene_.Reset();
  GatherAndUpdate(resolution);
  EXPECT_EQ(scene_.mapsRebuilt, 2);
  EXPECT_GT(scene_.depthMapSerials[1], serial_b);
}

// A depth map holds exactly the bodies in its beam: one beside the window (within the map's
// wider grid) changes no cell, one just inside the window's edge shadows the screen behind it,
// one behind a nearer body changes nothing either; and whatever the crowd, the map is the one
// that drawing every occluder the beam may touch gives.
TEST_F(LumaSceneTest, OnlyBodiesInsideTheBeamChangeItsMap) {
  const int32_t n = 128;
  struct Setup {
    BaseObject* a = nullptr;
    common_drave::LumaBeam beam;
    common_drave::Matrix4x4 toWorld;
  };
  const auto start = [&] {
    cinema::testing::ResetHost();
    SetUp();
    scene_.Reset();
    Setup st;
    st.a = AddProjector("A", {0, 0, 0});
    AddScreen(ImageCentre(st.a), Light(st.a), 2000);
    return st;
  };
  // The host point (cm) of the beam's source-frame point x, y at depth t (metres).
  const auto at = [](const Setup& st, double x, double y, double t) {
    const common_drave::Vector3D w = st.toWorld.TransformPoint({x, y, -t});
    return Vector{100 * w.x, 100 * w.z, 100 * w.y};
  };
  // The map drawn the plain way: every occluder the beam may touch, not the projector's own.
  const auto plainMap = [&](const Setup& st) {
    BeamDepthMap map;
    EXPECT_TRUE(map.Reset(n));
    for (const auto& [object, entry] : scene_.geometryCache)
      if (entry.owner != st.a && st.beam.MayTouchBox(entry.boxMin, entry.boxMax))
        map.RasteriseTriangles(st.beam, entry.triangles.data(), entry.triangles.size(), -1);
    return map.depths;
  };
  const auto mapOf = [&](const Setup& st) { return scene_.depthMapCache.at(st.a).map.depths; };
  const auto build = [&](Setup& st) {
    scene_.forceRebuild = true;
    GatherAndUpdate(n);
    ASSERT_EQ(projectors_, std::vector<BaseObject*>({st.a}));
    st.beam = beams_.beams[0];
    st.toWorld = st.beam.worldToSource.Inverse().value();
  };

  struct Case {
    const char* what;
    double across;  // the box's centre across the window: 0.5 on its right edge (x = t spreadW / 2)
    bool hidden;    // behind a nearer box that covers it
    bool changes;
  };
  // At t = 2 m the box (10 cm) spans across +-0.05 / (2 spreadW); with the sample projector's
  // spread the window edge moves by 2.5 cm over the box's depth: 0.62 keeps every corner out
  // of the window and inside the map (edge 0.625); 0.47 keeps most of it inside.
  const Case cases[] = {
      {"beside the window, inside the map's margin", 0.62, false, false},
      {"just inside the window's edge", 0.47, false, true},
      {"behind a nearer body", 0.0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Setup st = start();
    build(st);
    const double t = 2.0, across = c.across * t * st.beam.spreadW, up = t * st.beam.shiftY;
    ASSERT_GT(t * st.beam.spreadW, 0.5);  // the box is small beside the window
    if (c.hidden) AddBox(at(st, across + t * st.beam.shiftX, up, 1.0), 40);  // 40 cm at 1 m: covers it
    build(st);
    const std::vector<float> before = mapOf(st);
    PolygonObject* box = AddBox(at(st, across + t * st.beam.shiftX, up, t), 10);
    build(st);
    const auto entry = scene_.geometryCache.find(box);
    ASSERT_NE(entry, scene_.geometryCache.end());
    EXPECT_EQ(st.beam.MayTouchBox(entry->second.boxMin, entry->second.boxMax), c.across < 0.5);
    EXPECT_EQ(mapOf(st) == before, !c.changes);
    EXPECT_EQ(mapOf(st), plainMap(st));
    // The screen behind the box's centre, on the ray from the lens.
    const Vector behind = at(st, (across + t * st.beam.shiftX) * 2.5, up * 2.5, 2.5 * t);
    if (c.across < 0.5 && !c.hidden) {
      EXPECT_GT(Unshadowed(st.a, behind), 0.0);
      EXPECT_EQ(LuxAt(behind), 0.0);
    }
  }

  // A crowd of 20 boxes in and around the beam, 0.5 to 4.5 m away, and 60 small ones at 2 m
  // that reach into it across its right edge by 0 to 2 cm at their centre's depth: the map is
  // the plain one. A search for the bodies that falls a few centimetres short of the beam's
  // edge loses some of the latter.
  Setup st = start();
  build(st);
  std::mt19937_64 rng(108);
  std::uniform_real_distribution<double> unit(-1.0, 1.0), depth(0.5, 4.5), size(5, 40), small(5, 10), reach(0.0, 0.02);
  for (int i = 0; i < 20; ++i) {
    const double t = depth(rng);
    const Vector centre = at(st, t * (st.beam.shiftX + 0.8 * unit(rng) * st.beam.spreadW),
                             t * (st.beam.shiftY + 0.8 * unit(rng) * st.beam.spreadH), t);
    AddBox(centre, size(rng));
  }
  for (int i = 0; i < 60; ++i) {
    const double t = 2.0, side = small(rng), in = reach(rng);
    const double x = t * (st.beam.shiftX + st.beam.spreadW / 2) + side / 200 - in;
    AddBox(at(st, x, t * (st.beam.shiftY + 0.9 * unit(rng) * st.beam.spreadH / 2), t), side);
  }
  build(st);
  int inside = 0;
  for (const auto& [object, entry] : scene_.geometryCache)
    inside += st.beam.MayTouchBox(entry.boxMin, entry.boxMax);
  EXPECT_GT(inside, 60);  // all that reach in, and some of the others
  EXPECT_LT(inside, 80);
  EXPECT_EQ(mapOf(st), plainMap(st));
}

// A projector's own geometry never shadows its own beam unless it is a gate; a gate's slide
// face shadows no beam.
TEST_F(LumaSceneTest, OwnGeometryAndGatesInTheDepthMaps) {
  struct Case {
    std::string what;
    int parent;  // 0 none, 1 A, 2 B
    int slide;   // 0 none, 1 a "diapo" selection of every polygon, 2 an empty one
    bool a_shadowed;
  };
  const Case cases[] = {
      {"free box", 0, 0, true},
      {"A's own box", 1, 0, false},
      {"B's box", 2, 0, true},
      {"A's gate, all slide face", 1, 1, false},
      {"A's gate, no slide face", 1, 2, true},
      {"B's gate, no slide face", 2, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cinema::testing::ResetHost();
    SetUp();
    scene_.Reset();
    BaseObject* a = AddProjector("A", {0, 0, 0});
    const ProjectorLightInfo info = Light(a);
    const Vector u = Unit(info.matrix.v1);
    BaseObject* b = AddProjector("B", u * 60);
    const Vector p = ImageCentre(a) + u * 30;
    AddScreen(ImageCentre(a), info, 1000);
    // On the way from A's lens to the point, clear of B's.
    BaseObject* parents[] = {nullptr, a, b};
    PolygonObject* box = AddBox(info.matrix.off + (p - info.matrix.off) * 0.4, 10, parents[c.parent]);
    if (c.slide) MarkSlide(box, c.slide == 1);
    GatherAndUpdate(128);
    const double la = Unshadowed(a, p), lb = Unshadowed(b, p);
    ASSERT_GT(la, 0);
    ASSERT_GT(lb, 0);
    EXPECT_NEAR(LuxAt(p), c.a_shadowed ? lb : la + lb, 1e-9 * (la + lb));
    EXPECT_EQ(IsReceiver(box), c.parent == 0);
  }
}

// Which objects the walk turns into triangles, and how many.
TEST_F(LumaSceneTest, WalkTakesVisiblePolygonObjects) {
  BaseObject* hidden_group = BaseObject::Alloc(kObjectNull);
  hidden_group->SetEditorMode(kModeOff);
  doc_->InsertObject(hidden_group, nullptr, nullptr);
  PolygonObject* inherits = AddBox({0, 0, 0}, 10, hidden_group);  // mode 2: hidden with its parent
  PolygonObject* shown = AddBox({0, 0, 0}, 10, hidden_group);
  shown->SetEditorMode(kModeOn);
  BaseObject* sonde = BaseObject::Alloc(kSondeId);
  doc_->InsertObject(sonde, nullptr, nullptr);
  PolygonObject* in_sonde = AddBox({0, 0, 0}, 10, sonde);
  PolygonObject* control = AddBox({0, 0, 0}, 10);
  control->SetBit(kBitControlObject);
  PolygonObject* mixed = PolygonObject::Alloc(4, 4);
  for (int i = 0; i < 4; ++i) mixed->GetPointW()[i] = {double(i & 1), double(i >> 1), 0};
  mixed->GetPolygonW()[0] = {0, 1, 2, 2};   // a triangle
  mixed->GetPolygonW()[1] = {0, 1, 3, 2};   // a quad
  mixed->GetPolygonW()[2] = {0, 1, 9, 2};   // an index past the points: skipped
  mixed->GetPolygonW()[3] = {0, -1, 2, 3};  // a negative index: skipped
  doc_->InsertObject(mixed, nullptr, nullptr);
  PolygonObject* empty = PolygonObject::Alloc(0, 0);
  doc_->InsertObject(empty, nullptr, nullptr);
  Evaluate();
  const uint64_t first = Gather();
  struct Expect {
    const char* what;
    const BaseObject* op;
    std::size_t triangles;
  };
  const Expect expects[] = {{"inherits a hidden parent", inherits, 0}, {"shown under a hidden parent", shown, 12},
                            {"under a Sonde", in_sonde, 0},            {"control object", control, 0},
                            {"triangle, quad and bad indices", mixed, 3}, {"no polygons", empty, 0}};
  for (const Expect& e : expects) {
    EXPECT_EQ(Triangles(e.op), e.triangles) << e.what;
    EXPECT_EQ(IsReceiver(e.op), e.triangles > 0) << e.what;
  }
  // Unchanged, the scene hash is the same at every gathering; any edit moves it.
  EXPECT_EQ(Gather(), first);
  mixed->GetPointW()[0] = {0.5, 0, 0};
  mixed->SetDirty(kDirtyData);
  EXPECT_NE(Gather(), first);
  // Without a document everything is dropped and its box becomes dirty.
  scene_.dirtyBoxes.clear();
  uint64_t h = 0;
  scene_.GatherGeometry(nullptr, &receivers_, h);
  EXPECT_TRUE(scene_.geometryCache.empty());
  EXPECT_TRUE(receivers_.empty());
  EXPECT_EQ(scene_.dirtyBoxes.size(), 2u);  // shown and mixed
}

// A receiver of half a million triangles: its content hash reads at most 31 points, so an edit
// of another point is seen through the change counter only; its triangles shadow the beam.
TEST_F(LumaSceneTest, LargeReceiverIsHashedBySamplesAndShadows) {
  BaseObject* a = AddProjector("A", {0, 0, 0});
  const ProjectorLightInfo info = Light(a);
  const Vector w = Unit(info.matrix.v3);
  AddScreen(ImageCentre(a), info, 1000);
  const int cells = 500;
  PolygonObject* grid = AddGrid(w * 100 + Vector{0, 1000, 0}, 50, cells);  // above the beam
  GatherAndUpdate(128);
  EXPECT_EQ(Triangles(grid), 2u * cells * cells);
  const uint64_t hash = scene_.geometryCache.at(grid).geometryHash;
  const uint64_t serial = scene_.depthMapSerials[0];
  // A point between the samples (every 15687th of 251001) moved without telling the host: nothing changes.
  grid->GetPointW()[7] = grid->GetPointW()[7] + Vector{0, 1, 0};
  GatherAndUpdate(128);
  EXPECT_EQ(scene_.geometryCache.at(grid).geometryHash, hash);
  EXPECT_EQ(scene_.depthMapSerials[0], serial);
  // Moved into the beam, with the host told: rebuilt, and the centre of the image is dark.
  Matrix m;
  m.off = w * 100;
  m.v2 = w;  // the grid faces the projector
  m.v3 = Vector{0, 1, 0} * -1;
  grid->SetMg(m);
  GatherAndUpdate(128);
  EXPECT_NE(scene_.depthMapSerials[0], serial);
  EXPECT_EQ(LuxAt(ImageCentre(a)), 0.0);
  EXPECT_GT(LuxAt(ImageCentre(a) + Unit(info.matrix.v1) * 80), 0.0);
}

// When the host's parallel loop cannot run (its job allocation fails), the maps are built in
// turn on the calling thread, the same as in parallel (18 beams, claimed one at a time).
TEST_F(LumaSceneTest, FailedParallelLoopBuildsTheSameMapsInTurn) {
  BaseObject* a = AddProjector("A", {0, 0, 0});
  const ProjectorLightInfo info = Light(a);
  for (int i = 1; i < 18; ++i)
    AddProjector(std::string("P").append(std::to_string(i)), Unit(info.matrix.v1) * (10.0 * i));
  AddScreen(ImageCentre(a), info, 1000);
  AddBox(ImageCentre(a) * 0.5, 30);
  GatherAndUpdate(96);
  ASSERT_EQ(scene_.mapsRebuilt, 18);
  std::vector<std::vector<float>> parallel;
  for (const BeamDepthMap* map : beams_.depthMaps) parallel.push_back(map->depths);

  LumaScene sequential;
  uint64_t h = 0;
  sequential.GatherGeometry(doc_, nullptr, h);
  sequential.projectorObjects = projectors_;
  cinema::testing::Failures f;
  f.all_allocations = true;
  cinema::testing::SetFailures(f);
  sequential.UpdateDepthMaps(beams_, 96);
  cinema::testing::SetFailures({});
  EXPECT_EQ(sequential.mapsRebuilt, 18);
  for (std::size_t i = 0; i < 18; ++i) EXPECT_EQ(beams_.depthMaps[i]->depths, parallel[i]) << i;
  const float nearest = *std::min_element(parallel.back().begin(), parallel.back().end());
  EXPECT_LT(nearest, float(kWidth * kRatio / 100));  // the box is drawn
}

// Maps that keep only the cells a lit point reads shadow every point as the whole maps do, and
// a body moved shows in the next update's shadows.
TEST_F(LumaSceneTest, KeptLitCellsShadowAsWholeMapsAndFollowAMovedBody) {
  BaseObject* a = AddProjector("A", {0, 0, 0});
  const ProjectorLightInfo info = Light(a);
  const Vector u = Unit(info.matrix.v1), v = Unit(info.matrix.v2);
  for (int i = 1; i < 6; ++i) AddProjector(std::string("P").append(std::to_string(i)), u * (15.0 * i));
  AddScreen(ImageCentre(a), info, 1000);
  const Vector centre = ImageCentre(a);
  PolygonObject* box = AddBox(centre * 0.5, 30);
  LumaScene kept;
  kept.keepLitCellsOnly = true;
  LumaBeamSet keptBeams;
  const auto updateBoth = [&] {
    GatherAndUpdate(96);
    uint64_t h = 0;
    kept.GatherGeometry(doc_, nullptr, h);
    kept.projectorObjects = projectors_;
    keptBeams.beams = beams_.beams;
    kept.UpdateDepthMaps(keptBeams, 96);
  };
  // Points over the screen, a grid across the images and beyond their edges.
  std::vector<Vector> points;
  for (double fu = -1.1; fu <= 1.1; fu += 0.05)
    for (double fv = -1.1; fv <= 1.1; fv += 0.1) points.push_back(centre + u * (fu * 150) + v * (fv * 85));
  const auto compare = [&](const char* when) {
    SCOPED_TRACE(when);
    EXPECT_EQ(keptBeams.depthMaps.size(), 6u);
    for (const BeamDepthMap* map : keptBeams.depthMaps) {
      EXPECT_NE(map, nullptr);
      if (!map) continue;
      EXPECT_FALSE(map->HoldsEveryCell());
      EXPECT_LT(map->depths.size(), 96u * 96u);
    }
    int dark = 0;
    for (const Vector& p : points) {
      const double whole = LuxAt(p), lit = common_drave::SumBeamLux(keptBeams, Metres(p));
      EXPECT_EQ(lit, whole) << p.x << " " << p.y << " " << p.z;
      double unshadowed = 0;
      for (BaseObject* op : projectors_) unshadowed += Unshadowed(op, p);
      dark += whole < 0.999 * unshadowed;  // some beam shadowed
    }
    return dark;
  };
  updateBoth();
  // The box, halfway and 30 cm wide, darkens the middle of the screen for A's beam.
  EXPECT_LT(LuxAt(centre), Unshadowed(a, centre) * 5.5);
  const int darkBefore = compare("box in the beams");
  EXPECT_GT(darkBefore, 0);
  // Moved out of every beam: the next update lights the middle again, in both scenes.
  Matrix m = box->GetMg();
  m.off = centre * 0.5 + v * 400;
  box->SetMg(m);
  updateBoth();
  EXPECT_GT(common_drave::SumBeamLux(keptBeams, Metres(centre)), Unshadowed(a, centre) * 5.5);
  EXPECT_EQ(compare("box moved away"), 0);
}

// A projector listed twice gets one map, not two rebuilds of the same map at once.
TEST_F(LumaSceneTest, ProjectorListedTwiceGetsOneMap) {
  BaseObject* a = AddProjector("A", {0, 0, 0});
  AddScreen(ImageCentre(a), Light(a), 1000);
  Evaluate();
  Gather();
  Update();
  beams_.beams.push_back(beams_.beams[0]);
  scene_.projectorObjects = {a, a};
  scene_.forceRebuild = true;
  scene_.UpdateDepthMaps(beams_, 64);
  EXPECT_EQ(scene_.mapsRebuilt, 1);
  EXPECT_NE(beams_.depthMaps[0], nullptr);
  EXPECT_EQ(beams_.depthMaps[1], nullptr);
}

// A light record whose frame cannot be inverted (axes of no length) gives an invalid beam
// instead of an exception on the drawing or render thread.
TEST_F(LumaSceneTest, SingularLightFrameGivesAnInvalidBeam) {
  BaseObject* a = AddProjector("A", {0, 0, 0});
  ProjectorLightInfo info = Light(a);
  const ConeLightSource good = LightSourceFromProjectorCone(info);
  EXPECT_TRUE(good.invertible);
  EXPECT_TRUE(common_drave::MakeLumaBeam(good.source).valid);
  info.matrix.v1 = info.matrix.v2 = info.matrix.v3 = Vector{0, 0, 0};
  const ConeLightSource flat = LightSourceFromProjectorCone(info);
  EXPECT_FALSE(flat.invertible);
  const common_drave::LumaBeam beam = common_drave::MakeLumaBeam(flat.source);
  EXPECT_FALSE(beam.valid);
  EXPECT_EQ(common_drave::SumBeamLux({{beam}, {}}, Metres(ImageCentre(a))), 0.0);
}

}  // namespace
