#include "lighting/lux_probe.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "cinema/bitmap.h"
#include "cinema_testing.h"
#include "lighting/lux_scene_fixture.h"

using namespace cinema;
using namespace talvo;

namespace {

class LuxProbeTest : public LuxSceneTest {
 protected:
  // Projectors side by side (10 cm apart, in their image plane's axes) around the first one.
  std::vector<BaseObject*> AddProjectors(int count) {
    std::vector<BaseObject*> out{AddProjector("Projector 1", {0, 0, 0})};
    const ProjectorLightInfo info = Light(out[0]);
    for (int i = 1; i < count; ++i) {
      const Vector at = info.matrix.v1 * (10.0 * (i % 4) / Length(info.matrix.v1)) +
                        info.matrix.v2 * (10.0 * (i / 4) / Length(info.matrix.v2));
      out.push_back(AddProjector("Projector " + std::to_string(i + 1), at));
    }
    Evaluate();
    return out;
  }
  std::vector<std::string> Names(const LuxProbeState& s) {
    std::vector<std::string> out;
    for (const LuxReading& r : s.GetReadings()) out.push_back(r.name.GetUtf8());
    return out;
  }
  LuxProbeState probe_;
};

TEST_F(LuxProbeTest, OneProjectorSquareOnGivesItsFluxOverTheImageArea) {
  BaseObject* p = AddProjector("Projector 1", {0, 0, 0});
  const ProjectorLightInfo info = Light(p);
  const Vector centre = ImageCentre(p);
  AddScreen(centre, info, 1000);
  ProbeLuxAtPoint(probe_, doc_, centre, true, nullptr);
  // 6000 lm over 2 m x 1.125 m.
  const double hand = kLumens / (kWidth / 100 * (kWidth / 100 * 1080.0 / 1920.0));
  EXPECT_NEAR(hand, 2666.6667, 1e-3);
  EXPECT_NEAR(probe_.GetTotal(), hand, 1e-6 * hand);
  ASSERT_EQ(probe_.GetReadings().size(), 1u);
  const LuxReading& r = probe_.GetReadings()[0];
  EXPECT_EQ(r.name.GetUtf8(), "Projector 1");
  EXPECT_NEAR(r.distance, info.screen_distance, 1e-6);
  EXPECT_NEAR(r.distance, kWidth * kRatio, 1e-6);
  EXPECT_NEAR(r.pixel_size, kWidth * 10 / 1920, 1e-9);  // 2000 mm over 1920 columns
}

TEST_F(LuxProbeTest, SeveralProjectorsAddUpAsTheCalculationLibrarySays) {
  for (int count : {1, 2, 16}) {
    SCOPED_TRACE(count);
    cinema::testing::ResetHost();
    SetUp();
    const std::vector<BaseObject*> projectors = AddProjectors(count);
    const Vector centre = ImageCentre(projectors[0]);
    AddScreen(centre, Light(projectors[0]), 1000);
    LuxProbeState probe;
    ProbeLuxAtPoint(probe, doc_, centre, true, nullptr);
    const double reference = ReferenceLux(projectors, centre);
    EXPECT_GT(reference, 0);
    EXPECT_NEAR(probe.GetTotal(), reference, 1e-9 * reference);
    ASSERT_EQ(probe.GetReadings().size(), std::size_t(count));
    for (std::size_t i = 1; i < probe.GetReadings().size(); ++i)
      EXPECT_GE(probe.GetReadings()[i - 1].lux, probe.GetReadings()[i].lux);
  }
}

TEST_F(LuxProbeTest, ABoxBetweenAProjectorAndThePointRemovesExactlyThatProjector) {
  BaseObject* a = AddProjector("Projector A", {0, 0, 0});
  const ProjectorLightInfo info = Light(a);
  BaseObject* b = AddProjector("Projector B", info.matrix.v1 * (60 / Length(info.matrix.v1)));
  const Vector centre = ImageCentre(a);
  AddScreen(centre, info, 1000);
  ProbeLuxAtPoint(probe_, doc_, centre, true, nullptr);
  ASSERT_EQ(probe_.GetReadings().size(), 2u);

  AddBox((Light(a).matrix.off + centre) * 0.5, 10);
  ProbeLuxAtPoint(probe_, doc_, centre, true, nullptr);
  EXPECT_EQ(Names(probe_), std::vector<std::string>{"Projector B"});
  EXPECT_NEAR(probe_.GetTotal(), ReferenceLux({b}, centre), 1e-9 * probe_.GetTotal());
  // Without the occlusion check the box changes nothing.
  ProbeLuxAtPoint(probe_, doc_, centre, false, nullptr);
  EXPECT_EQ(probe_.GetReadings().size(), 2u);
}

TEST_F(LuxProbeTest, AProjectorsOwnGeometryNeverShadowsItButAGateDoesOutsideItsSlide) {
  BaseObject* a = AddProjector("Projector A", {0, 0, 0});
  const Vector centre = ImageCentre(a);
  AddScreen(centre, Light(a), 1000);
  const Vector lens = Light(a).matrix.off;
  // Its generated body and lens cut a segment from behind it, unless it is the emitter.
  const Vector behind = lens - Light(a).matrix.v3 * 200;
  EXPECT_TRUE(probe_.SegmentBlocked(doc_, behind, centre, nullptr, nullptr));
  EXPECT_FALSE(probe_.SegmentBlocked(doc_, behind, centre, nullptr, a));
  // An accessory in the projector's hierarchy, right in its beam.
  PolygonObject* accessory = AddBox(lens + (centre - lens) * 0.2, 20, a);
  ASSERT_NE(a->GetCache(), nullptr);  // the body, lens and the rest of its cache
  ProbeLuxAtPoint(probe_, doc_, centre, true, nullptr);
  EXPECT_EQ(Names(probe_), std::vector<std::string>{"Projector A"});
  // The same box blocks another projector's beam.
  EXPECT_TRUE(probe_.SegmentBlocked(doc_, lens, centre, nullptr, nullptr));

  // A gate: its slide face lets the light through, the rest of it shadows its own projector.
  BaseTag* tag = accessory->MakeTag(kTagPolygonSelection);
  tag->SetName("diapo");
  BaseSelect* slide = static_cast<SelectionTag*>(tag)->GetBaseSelect();
  struct Case {
    bool select_all;
    std::size_t readings;
  };
  for (const Case& c : {Case{true, 1}, Case{false, 0}}) {
    slide->DeselectAll();
    if (c.select_all) slide->SelectRange(0, 5);
    ProbeLuxAtPoint(probe_, doc_, centre, true, nullptr);
    EXPECT_EQ(probe_.GetReadings().size(), c.readings) << c.select_all;
  }
}

TEST_F(LuxProbeTest, VisibilityModesAndTheControlBitDecideWhatOccludes) {
  BaseObject* a = AddProjector("Projector A", {0, 0, 0});
  const Vector centre = ImageCentre(a);
  const Vector lens = Light(a).matrix.off;
  BaseObject* group = BaseObject::Alloc(kObjectNull);
  doc_->InsertObject(group, nullptr, nullptr);
  PolygonObject* box = AddBox((lens + centre) * 0.5, 10, group);
  struct Case {
    Int32 group_mode, box_mode;
    bool control;
    bool blocked;
  };
  for (const Case c : {Case{kModeUndef, kModeUndef, false, true}, Case{kModeOff, kModeUndef, false, false},
                       Case{kModeOff, kModeOn, false, true}, Case{kModeOn, kModeOff, false, false},
                       Case{kModeUndef, kModeUndef, true, false}}) {
    group->SetEditorMode(c.group_mode);
    box->SetEditorMode(c.box_mode);
    if (c.control) box->SetBit(kBitControlObject); else box->DelBit(kBitControlObject);
    EXPECT_EQ(probe_.SegmentBlocked(doc_, lens, centre, nullptr, nullptr), c.blocked)
        << c.group_mode << " " << c.box_mode << " " << c.control;
  }
  // The skip object and everything under it never occlude.
  box->SetEditorMode(kModeUndef);
  box->DelBit(kBitControlObject);
  EXPECT_FALSE(probe_.SegmentBlocked(doc_, lens, centre, group, nullptr));
}

TEST_F(LuxProbeTest, AHiddenGeneratorsCacheIsLeftOutButItsChildrenAreTested) {
  BaseObject* a = AddProjector("Projector A", {0, 0, 0});
  const Vector centre = ImageCentre(a);
  const Vector lens = Light(a).matrix.off;
  BaseObject* other = AddProjector("Projector B", lens + (centre - lens) * 0.5);  // its body in A's beam
  ASSERT_NE(other->GetCache(), nullptr);
  EXPECT_TRUE(probe_.SegmentBlocked(doc_, lens, centre, nullptr, a));
  other->SetEditorMode(kModeOff);
  EXPECT_FALSE(probe_.SegmentBlocked(doc_, lens, centre, nullptr, a));
  PolygonObject* child = AddBox((lens + centre) * 0.5, 10, other);
  child->SetEditorMode(kModeOn);
  EXPECT_TRUE(probe_.SegmentBlocked(doc_, lens, centre, nullptr, a));
}

TEST_F(LuxProbeTest, APointOutsideEveryBeamReadsNothing) {
  BaseObject* a = AddProjector("Projector A", {0, 0, 0});
  const ProjectorLightInfo info = Light(a);
  const Vector beside = ImageCentre(a) + info.matrix.v1 * (3 * kWidth / Length(info.matrix.v1));
  const Vector behind = info.matrix.off - info.matrix.v3 * 100;
  for (const Vector& p : {beside, behind}) {
    ProbeLuxAtPoint(probe_, doc_, p, true, nullptr);
    EXPECT_EQ(probe_.GetTotal(), 0);
    EXPECT_TRUE(probe_.GetReadings().empty());
  }
  ASSERT_TRUE(probe_.BuildReadingTexts());
  EXPECT_EQ(probe_.GetDisplayLines(), std::vector<String>{"No projector lights this point"});
}

TEST_F(LuxProbeTest, BadInputGivesAReadingOrNone) {
  BaseObject* dark = AddProjector("Dark", {0, 0, 0}, 0);
  const Vector centre = ImageCentre(dark);
  // Zero lumens: the projector still lights the point, with 0 lux.
  ProbeLuxAtPoint(probe_, doc_, centre, true, nullptr);
  ASSERT_EQ(probe_.GetReadings().size(), 1u);
  EXPECT_EQ(probe_.GetReadings()[0].lux, 0);
  // Non-finite points: nothing lit, nothing thrown.
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  for (const Vector& p : {Vector{nan, 0, 0}, Vector{0, inf, 0}, Vector{0, 0, -inf}}) {
    ProbeLuxAtPoint(probe_, doc_, p, true, nullptr);
    EXPECT_TRUE(probe_.GetReadings().empty());
    EXPECT_FALSE(probe_.SegmentBlocked(doc_, p, centre, nullptr, nullptr));
    EXPECT_FALSE(probe_.RayHit(doc_, p, {0, 0, 1}, false, nullptr).hit);
  }
  // Two points closer than the minimum segment never block; no document measures nothing.
  EXPECT_FALSE(probe_.SegmentBlocked(doc_, centre, centre + Vector{1e-7, 0, 0}, nullptr, nullptr));
  ProbeLuxAtPoint(probe_, doc_, centre, true, nullptr);
  ProbeLuxAtPoint(probe_, nullptr, {1e9, 0, 0}, true, nullptr);
  EXPECT_EQ(probe_.GetReadings().size(), 1u);
}

TEST_F(LuxProbeTest, ASingularLightFrameSkipsThatProjectorWithOneConsoleLine) {
  BaseObject* good = AddProjector("Good", {0, 0, 0});
  const Vector centre = ImageCentre(good);
  BaseObject* flat = AddProjector("Flat", {0, 0, 0});
  Matrix m = flat->GetMg();
  m.v1 = {0, 0, 0};  // no width: the light's frame cannot be inverted
  flat->SetMg(m);
  Evaluate();
  cinema::testing::ConsoleCapture console;
  for (int i = 0; i < 2; ++i) ProbeLuxAtPoint(probe_, doc_, centre, true, nullptr);
  EXPECT_EQ(Names(probe_), std::vector<std::string>{"Good"});
  int lines = 0;
  for (const ConsoleLine& l : console.Lines())
    lines += l.text == "[Projector] lux probe: Flat skipped, its light frame is singular";
  EXPECT_EQ(lines, 1);
}

TEST_F(LuxProbeTest, TextsFollowTheShowFlagsAndChangeOnlyWithTheReadings) {
  const std::vector<BaseObject*> two = AddProjectors(2);
  const Vector centre = ImageCentre(two[0]);
  ProbeLuxAtPoint(probe_, doc_, centre, true, nullptr);
  ASSERT_EQ(probe_.GetReadings().size(), 2u);
  struct Case {
    bool lux, distance, pixel;
    std::size_t lines;
    std::string first;
  };
  char total[64], line[96];
  std::snprintf(total, sizeof total, "Total: %.1f lux (2 projectors)", probe_.GetTotal());
  const LuxReading& r = probe_.GetReadings()[0];
  std::snprintf(line, sizeof line, "%.1f lux | %.2f m | %.2f mm/px", r.lux, r.distance / 100, r.pixel_size);
  for (const Case& c : {Case{true, false, false, 3, total}, Case{false, true, true, 2, ""},
                       Case{true, true, true, 3, total}, Case{false, false, false, 0, ""}}) {
    probe_.SetShowFlags(c.lux, c.distance, c.pixel);
    ASSERT_TRUE(probe_.BuildReadingTexts());
    ASSERT_EQ(probe_.GetDisplayLines().size(), c.lines);
    if (!c.first.empty()) { EXPECT_EQ(probe_.GetDisplayLines()[0].GetUtf8(), c.first); }
    if (c.lux && c.distance && c.pixel) { EXPECT_EQ(probe_.GetDisplayLines()[1].GetUtf8(), line); }
  }
  // Measuring the unchanged scene again leaves the texts clean.
  probe_.SetShowFlags(true, true, true);
  BaseDraw* bd = doc_->GetActiveBaseDraw();
  probe_.DrawReadingPanel(bd, centre, nullptr);
  EXPECT_FALSE(probe_.TextsDirty());
  ProbeLuxAtPoint(probe_, doc_, centre, true, nullptr);
  EXPECT_FALSE(probe_.TextsDirty());
  // Panel metrics from the clip map's text metrics: three lines.
  GeClipMap* map = GeClipMap::Alloc();
  ASSERT_EQ(map->Init(1, 1, 32), kImageOk);
  const Int32 height = std::max<Int32>(map->GetTextHeight(), 10);
  EXPECT_EQ(probe_.GetPanelHeight(), 2 * (height + 2) + height + 12);
  EXPECT_EQ(probe_.GetPanelWidth(), map->GetTextWidth(line) + 18);
  GeClipMap::Free(map);
}

TEST_F(LuxProbeTest, ColliderCacheHoldsOneColliderPerObjectTheDocumentStillTests) {
  std::vector<PolygonObject*> boxes;
  for (int i = 0; i < 600; ++i) boxes.push_back(AddBox({1000.0 + 20 * i, 0, 0}, 5));
  // More than any fixed bound: every collider stays, none is built twice.
  for (PolygonObject* box : boxes) ASSERT_NE(probe_.ColliderFor(box), nullptr);
  EXPECT_EQ(probe_.GetColliderCount(), 600u);
  GeRayCollider* first = probe_.ColliderFor(boxes[0]);
  for (PolygonObject* box : boxes) ASSERT_NE(probe_.ColliderFor(box), nullptr);
  EXPECT_EQ(probe_.ColliderFor(boxes[0]), first);
  EXPECT_EQ(probe_.GetColliderCount(), 600u);
  // A ray along the row meets them all; afterwards 100 leave the document and 100 are hidden:
  // the next walk frees their colliders.
  EXPECT_TRUE(probe_.RayHit(doc_, {0, 0, 0}, {1, 0, 0}, false, nullptr).hit);
  EXPECT_EQ(probe_.GetColliderCount(), 600u);
  for (int i = 0; i < 100; ++i) {
    BaseObject* gone = boxes[std::size_t(i)];
    gone->Remove();
    BaseObject::Free(gone);
  }
  for (int i = 100; i < 200; ++i) boxes[std::size_t(i)]->SetEditorMode(kModeOff);
  EXPECT_TRUE(probe_.RayHit(doc_, {0, 0, 0}, {1, 0, 0}, false, nullptr).hit);
  EXPECT_EQ(probe_.GetColliderCount(), 400u);
  // A new document empties the cache.
  BaseDocument* other = BaseDocument::Alloc();
  probe_.RayHit(other, {0, 0, 0}, {1, 0, 0}, false, nullptr);
  EXPECT_EQ(probe_.GetColliderCount(), 0u);
  BaseDocument::Free(other);
}

TEST_F(LuxProbeTest, ASegmentIsBlockedExactlyWhenTheNearestHitOfItsRayLiesWithinIt) {
  // A crowd of boxes, some inside others and some under a projector (its own parts never
  // shadow it), a slanted wall, and segments at random through them, asked within one pass so
  // that the objects that cut one segment are tried first for the next; a third of them end
  // on the wall, which their ray meets just past their end. The answer must be the nearest
  // hit's: a hit along the segment's ray nearer than the segment's end.
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> at(-500.0, 500.0), size(5.0, 80.0), unit(0.0, 1.0);
  BaseObject* emitter = AddProjector("Emitter", {0, 0, -900});
  for (int i = 0; i < 150; ++i) AddBox({at(rng), at(rng), at(rng)}, size(rng));
  for (int i = 0; i < 10; ++i) AddBox({at(rng), at(rng), -900}, size(rng), emitter);
  PolygonObject* wall = PolygonObject::Alloc(4, 1);
  const Vector corners[4] = {{-600, -600, -600}, {600, -600, -600}, {600, 600, 600}, {-600, 600, 600}};
  std::copy(std::begin(corners), std::end(corners), wall->GetPointW());
  wall->GetPolygonW()[0] = {0, 1, 2, 3};
  doc_->InsertObject(wall, nullptr, nullptr);
  Evaluate();
  int blocked = 0, open = 0;
  const LuxProbeState::OccluderPass pass(probe_);
  for (int k = 0; k < 600; ++k) {
    const Vector from{at(rng), at(rng), at(rng)};
    const double u = unit(rng), v = unit(rng);
    const Vector on_wall = corners[0] + (corners[1] - corners[0]) * u + (corners[3] - corners[0]) * v;
    const Vector to = k % 3 == 1 ? on_wall : Vector{at(rng), at(rng), at(rng)};
    const BaseObject* source = k % 3 == 0 ? emitter : nullptr;
    const LuxSegment s = LuxOcclusionSegment(from, to);
    ASSERT_TRUE(s.valid);
    ProbeHit nearest;
    probe_.WalkOccluders(doc_->GetFirstObject(), false, true, nullptr, source, false, s.origin, s.direction, &nearest);
    const bool expected = nearest.hit && nearest.distance < s.max_hit_distance;
    EXPECT_EQ(probe_.SegmentBlocked(doc_, from, to, nullptr, source), expected) << "segment " << k;
    (expected ? blocked : open) += 1;
  }
  // Both answers were met many times.
  EXPECT_GT(blocked, 50);
  EXPECT_GT(open, 50);
}

TEST_F(LuxProbeTest, APassOverADocumentWithoutOccludersBlocksNothing) {
  // Within a pass the kept list is searched through its box tree, which an empty list never gets.
  const LuxProbeState::OccluderPass pass(probe_);
  EXPECT_FALSE(probe_.SegmentBlocked(doc_, {0, 0, 0}, {0, 0, 1000}, nullptr, nullptr));
  EXPECT_FALSE(probe_.SegmentBlocked(doc_, {0, 0, 0}, {0, 0, 1000}, nullptr, nullptr));
  EXPECT_FALSE(probe_.RayHit(doc_, {0, 0, 0}, {0, 0, 1}, true, nullptr).hit);
}

TEST_F(LuxProbeTest, ASegmentLooksOnlyAtTheObjectsItsBoundsCanMeet) {
  BaseObject* a = AddProjector("Projector A", {0, 0, 0});
  const ProjectorLightInfo info = Light(a);
  const Vector centre = ImageCentre(a);
  AddScreen(centre, info, 1000);
  // 600 boxes far beside the beam, more than the cache's bound, and one box on the beam's axis.
  for (int i = 0; i < 600; ++i) AddBox({5000.0 + 20 * i, 0, 0}, 5);
  AddBox((info.matrix.off + centre) * 0.5, 10);
  Evaluate();
  for (int k = 0; k < 3; ++k) {
    ProbeLuxAtPoint(probe_, doc_, centre, true, nullptr);
    EXPECT_TRUE(probe_.GetReadings().empty());  // the box shadows the only projector
    // The cache holds the objects the segment's bounds met: the box and, at the segment's
    // end, the screen; none of the 600 (nor, when it is the emitter, the projector's own parts).
    EXPECT_LE(probe_.GetColliderCount(), 2u);
  }
  // The same answers without a kept occluder list: the segment alone, and a ray to the box.
  EXPECT_TRUE(probe_.SegmentBlocked(doc_, info.matrix.off, centre, nullptr, a));
  const ProbeHit hit = probe_.RayHit(doc_, info.matrix.off, info.matrix.v3 * (1 / Length(info.matrix.v3)), false, a);
  ASSERT_TRUE(hit.hit);
  // The box's near face: half its side (5) to half its diagonal before the segment's middle.
  const double middle = Length(centre - info.matrix.off) / 2;
  EXPECT_LE(hit.distance, middle - 5 + 1e-3);
  EXPECT_GE(hit.distance, middle - 5 * std::sqrt(3.0) - 1e-3);
  EXPECT_LE(probe_.GetColliderCount(), 3u);
}

}  // namespace
