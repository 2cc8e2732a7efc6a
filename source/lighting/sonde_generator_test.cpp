/*
 * Checks the Sonde in a scene with one projector, a screen at the image centre and the Sonde on
 * that centre. Evaluate builds the Sonde's mesh cache, while drawing a view makes it take a
 * reading, so a test has to draw before it looks at Probe(). Selection, the switches and the
 * objects in the beam are then varied to see what the panel and the probe report.
 */
#include "lighting/sonde_generator.h"

#include "cinema/view_drawing.h"
#include "lighting/lux_scene_fixture.h"
#include "projector/projector_messages.h"

using namespace cinema;
using namespace talvo;

namespace {

class SondeTest : public LuxSceneTest {
 protected:
  void SetUp() override {
    LuxSceneTest::SetUp();
    projector_ = AddProjector("Projector 1", {0, 0, 0});
    centre_ = ImageCentre(projector_);
    AddScreen(centre_, Light(projector_), 1000);
    sonde_ = BaseObject::Alloc(kSondeId);
    ASSERT_NE(sonde_, nullptr);
    doc_->InsertObject(sonde_, nullptr, nullptr);
    sonde_->SetRelPos(centre_);
    Evaluate();
    bd_ = ViewOf(centre_, Light(projector_).matrix.off + Vector{0, 100, 0});
  }
  const LuxProbeState& Probe() const { return sonde_->GetNodeData<SondeGenerator>()->GetProbe(); }
  // Draws the view anew on each call, which also refreshes the probe when the Sonde shows its
  // reading, then counts the text operations recorded for the Sonde's object pass.
  std::size_t PanelTexts(BaseDraw* bd) {
    const DrawList& list = DrawView(doc_, bd);
    std::size_t n = 0;
    for (const DrawOp& op : list.PassOps(sonde_->GetGUID(), kDrawPassObject)) n += std::holds_alternative<TextOp>(op);
    return n;
  }
  BaseObject* projector_ = nullptr;
  BaseObject* sonde_ = nullptr;
  Vector centre_;
  BaseDraw* bd_ = nullptr;
};

TEST_F(SondeTest, ANewSondeShowsItsMeshAndWhileSelectedAFullReading) {
  const BaseContainer& bc = *sonde_->GetDataInstance();
  for (Int32 id : {kSondeShowMesh, kSondeOcclusion, kSondeShowLux, kSondeShowDistance, kSondeShowPixelSize})
    EXPECT_TRUE(bc.GetBool(id)) << id;
  EXPECT_FALSE(bc.GetBool(kSondeAlwaysShowReading));
  const BaseObject* mesh = sonde_->GetCache();
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->GetType(), kObjectPolygon);
  EXPECT_EQ(static_cast<const PolygonObject*>(mesh)->GetPointCount(), 257);
  EXPECT_EQ(static_cast<const PolygonObject*>(mesh)->GetPolygonCount(), 264);
  // GetRad is half the bounding box, so the half width may reach 15 * 0.75 = 11.25 cm; the tiny
  // term allows for rounding.
  EXPECT_LE(mesh->GetRad().x, 15.0 * 0.75 + 1e-9);
  std::vector<Int32> tags;
  for (const BaseTag* t = mesh->GetFirstTag(); t; t = t->GetNext()) tags.push_back(t->GetType());
  EXPECT_EQ(tags.front(), kTagDisplay);  // each tag inserted at the front: the last one first
  EXPECT_EQ(mesh->GetTag(kTagPhong)->GetDataInstance()->GetFloat(kPhongAngle), 0.6981317007977318);

  EXPECT_EQ(PanelTexts(bd_), 0u);  // not selected
  doc_->SetActiveObject(sonde_);
  EXPECT_EQ(PanelTexts(bd_), 1u);
  ASSERT_EQ(Probe().GetDisplayLines().size(), 1u);
  EXPECT_NE(Probe().GetDisplayLines()[0].GetUtf8().find(" mm/px"), std::string::npos);
  // Only in the document's active view.
  EXPECT_EQ(PanelTexts(doc_->GetBaseDraw(1)), 0u);
  // Deselected it shows its reading only with 2002 on.
  doc_->SetActiveObject(nullptr);
  sonde_->GetDataInstance()->SetBool(kSondeAlwaysShowReading, true);
  EXPECT_EQ(PanelTexts(bd_), 1u);
}

TEST_F(SondeTest, WithoutItsMeshItIsANullAndStillReads) {
  sonde_->GetDataInstance()->SetBool(kSondeShowMesh, false);
  // The switch was written straight into the container, so the object is marked dirty for Evaluate
  // to rebuild its cache.
  sonde_->SetDirty(kDirtyData);
  Evaluate();
  ASSERT_NE(sonde_->GetCache(), nullptr);
  EXPECT_EQ(sonde_->GetCache()->GetType(), kObjectNull);
  doc_->SetActiveObject(sonde_);
  EXPECT_EQ(PanelTexts(bd_), 1u);
  EXPECT_GT(Probe().GetTotal(), 0);
}

TEST_F(SondeTest, BehindAnOccluderItReadsNothingUnlessItsCheckIsOff) {
  const Vector lens = Light(projector_).matrix.off;
  // The box sits midway between the lens and the Sonde, across the line that the occlusion test
  // follows.
  AddBox((lens + centre_) * 0.5, 20);
  doc_->SetActiveObject(sonde_);
  struct Case {
    bool check;
    std::string line;
  };
  char lit[96];
  // The box stays for both cases and only the switch changes. An empty line stands for a lit
  // point, whose text is built from the reading below.
  for (const Case& c : {Case{true, "No projector lights this point"}, Case{false, ""}}) {
    sonde_->GetDataInstance()->SetBool(kSondeOcclusion, c.check);
    DrawView(doc_, bd_);
    ASSERT_EQ(Probe().GetDisplayLines().size(), 1u);
    if (!c.line.empty()) {
      EXPECT_EQ(Probe().GetDisplayLines()[0].GetUtf8(), c.line);
    } else {
      const LuxReading& r = Probe().GetReadings().at(0);
      // The distance is held in centimetres and shown in metres, so 250 would read 2.50 m. The
      // text comes from the probe's own values, so this checks the formatting and not the light
      // calculation.
      std::snprintf(lit, sizeof lit, "%.1f lux | %.2f m | %.2f mm/px", r.lux, r.distance / 100, r.pixel_size);
      EXPECT_EQ(Probe().GetDisplayLines()[0].GetUtf8(), lit);
    }
  }
}

TEST_F(SondeTest, ItsOwnMeshInTheBeamNeverShadowsIt) {
  // The Sonde halfway along the beam: its 15 cm mesh lies across the segment to its position.
  sonde_->SetRelPos((Light(projector_).matrix.off + centre_) * 0.5);
  Evaluate();
  doc_->SetActiveObject(sonde_);
  DrawView(doc_, bd_);
  ASSERT_EQ(Probe().GetReadings().size(), 1u);
  LuxProbeState probe;
  // The counter-check: 30 cm further along the beam lies beyond the 15 cm mesh, and with nullptr
  // no object is exempt from the occlusion test. The mesh must block this point, which shows that
  // the reading above came from the exemption and not from a mesh that blocks nothing.
  const Vector behind = sonde_->GetMg().off + Light(projector_).matrix.v3 * 30;
  ProbeLuxAtPoint(probe, doc_, behind, true, nullptr);
  EXPECT_TRUE(probe.GetReadings().empty());  // the mesh does shadow what lies behind it
}

TEST_F(SondeTest, ALoadedSondeWithoutTheShowSwitchesShowsAllThree) {
  BaseContainer* bc = sonde_->GetDataInstance();
  for (Int32 id : {kSondeShowLux, kSondeShowDistance, kSondeShowPixelSize}) bc->RemoveData(id);
  // A stored false, to show that the load event fills in missing switches without resetting those
  // present.
  bc->SetBool(kSondeShowMesh, false);
  DocumentEventRecord record{};
  record.type = kDocumentEventLoaded;
  sonde_->Message(kMsgDocumentEvent, &record);
  for (Int32 id : {kSondeShowLux, kSondeShowDistance, kSondeShowPixelSize}) EXPECT_TRUE(bc->GetBool(id)) << id;
  EXPECT_FALSE(bc->GetBool(kSondeShowMesh));
}

}  // namespace
