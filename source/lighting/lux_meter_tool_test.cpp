/*
 * Exercises the Lux Meter and the Sonde it drops in a scene with one projector and a screen at its
 * image centre. Tests either play a timed input sequence through the view or call the tool's
 * handlers directly, then look at the tool's hover state, the document and the recorded draw
 * lists. Expected illuminance comes from ReferenceLux or from a fresh probe at the same point.
 * Sonde readings are compared after Evaluate and DrawView, in that order.
 */
#include "lighting/lux_meter_tool.h"

#include "cinema/plugins.h"
#include "cinema/tools.h"
#include "cinema/view_drawing.h"
#include "cinema/view_input.h"
#include "cinema_testing.h"
#include "lighting/lux_scene_fixture.h"

using namespace cinema;
using namespace talvo;

namespace {

// Holds the scene that the tests start from: a lit projector, a screen across its beam, a view of
// the centre and the active tool. The pointers refer to objects of the document and the plugin
// registry, and the fixture does not free them.
class LuxMeterTest : public LuxSceneTest {
 protected:
  void SetUp() override {
    LuxSceneTest::SetUp();
    projector_ = AddProjector("Projector 1", {0, 0, 0});
    info_ = Light(projector_);
    centre_ = ImageCentre(projector_);
    screen_ = AddScreen(centre_, info_, 1000);
    // Seen from behind and above the projector.
    bd_ = ViewOf(centre_, info_.matrix.off - info_.matrix.v3 * 200 + Vector{0, 80, 0});
    // The tool has to be active for played input and view draws to reach it.
    SetActiveToolId(doc_, kLuxMeterToolId);
    tool_ = static_cast<LuxMeterTool*>(FindToolPlugin(kLuxMeterToolId));
    ASSERT_NE(tool_, nullptr);
  }
  // Takes a projected point as it comes from WS and uses its x and y as the pixel; the depth in z
  // is ignored.
  InputEvent Event(InputEventType type, const Vector& at, UInt32 t) {
    InputEvent e;
    e.time = t;
    e.type = type;
    e.x = at.x;
    e.y = at.y;
    return e;
  }
  // Walks the top level of the document without descending into children, which is where the tool
  // inserts its Sondes.
  std::vector<BaseObject*> Sondes() {
    std::vector<BaseObject*> out;
    for (BaseObject* op = doc_->GetFirstObject(); op; op = op->GetNext())
      if (op->GetType() == kSondeId) out.push_back(op);
    return out;
  }
  std::vector<std::string> Texts(const DrawList& list) {
    std::vector<std::string> out;
    for (const TextOp& t : list.All<TextOp>()) out.push_back(t.text);
    return out;
  }
  BaseObject* projector_ = nullptr;
  ProjectorLightInfo info_;
  Vector centre_;
  PolygonObject* screen_ = nullptr;
  BaseDraw* bd_ = nullptr;
  LuxMeterTool* tool_ = nullptr;
};

TEST_F(LuxMeterTest, AScriptedClickDropsOneSondeAtThePickedPointAsOneUndoStep) {
  const Vector pixel = bd_->WS(centre_);
  // A positive depth means the point lies in front of the camera, so the pixel can be clicked.
  ASSERT_GT(pixel.z, 0);
  const Int32 undo = doc_->GetUndoCount();
  // The move comes first so that the hover reading exists as well as the click's Sonde; the two
  // are compared below.
  InputTimeline timeline{{Event(InputEventType::MouseMove, pixel, 10), Event(InputEventType::MouseDown, pixel, 20),
                          Event(InputEventType::MouseUp, pixel, 30)}};
  const ViewInput input = PlayViewInput(doc_, bd_, timeline);
  EXPECT_EQ(input.GetCursor(), 4);
  ASSERT_TRUE(tool_->IsHovering());
  const double hover_total = tool_->GetProbe().GetTotal();
  // The tolerance is relative to the reading, so it holds whatever the projector's brightness.
  EXPECT_NEAR(hover_total, ReferenceLux({projector_}, centre_), 1e-6 * hover_total);

  const std::vector<BaseObject*> sondes = Sondes();
  ASSERT_EQ(sondes.size(), 1u);
  BaseObject* sonde = sondes[0];
  EXPECT_EQ(doc_->GetFirstObject(), sonde);
  EXPECT_EQ(doc_->GetActiveObject(), sonde);
  // The click and the hover pick the same pixel, so the Sonde must sit on the hover point almost
  // exactly, while the distance to the image centre may differ by the pixel's rounding.
  EXPECT_LT(Length(sonde->GetMg().off - tool_->GetHoverPoint()), 1e-9);
  EXPECT_LT(Length(sonde->GetMg().off - centre_), 0.5);  // on the screen, where the cursor is
  EXPECT_EQ(doc_->GetUndoCount(), undo + 1);

  // Its reading, drawn in the active view, is the probe's at that point (its own mesh skipped).
  Evaluate();
  DrawView(doc_, bd_);
  const LuxProbeState& reading = sonde->GetNodeData<SondeGenerator>()->GetProbe();
  LuxProbeState probe;
  // Passing the Sonde leaves its own mesh out of the measurement, as the object's own reading
  // does, which allows the totals to be compared for exact equality.
  ProbeLuxAtPoint(probe, doc_, sonde->GetMg().off, true, sonde);
  ASSERT_EQ(reading.GetReadings().size(), 1u);
  EXPECT_EQ(reading.GetTotal(), probe.GetTotal());
  EXPECT_NEAR(reading.GetTotal(), hover_total, 1e-6 * hover_total);

  ASSERT_TRUE(doc_->DoUndo());
  EXPECT_TRUE(Sondes().empty());
}

// The reading must follow the scene without the Sonde itself being touched: the projector moves,
// and evaluating and drawing once more has to bring the new value.
TEST_F(LuxMeterTest, MovingAProjectorUpdatesTheSondesReadingAtTheNextRedraw) {
  BaseObject* sonde = BaseObject::Alloc(kSondeId);
  doc_->InsertObject(sonde, nullptr, nullptr);
  sonde->SetRelPos(centre_);
  doc_->SetActiveObject(sonde);
  Evaluate();
  DrawView(doc_, bd_);
  // A reference to the node's own probe, so later draws show through it; the first total is copied
  // into before for that reason.
  const LuxProbeState& reading = sonde->GetNodeData<SondeGenerator>()->GetProbe();
  const double before = reading.GetTotal();
  ASSERT_GT(before, 0);
  // Backing the projector off by half its throw spreads its light over 1.5 x 1.5 the area.
  projector_->SetRelPos(projector_->GetRelPos() - info_.matrix.v3 * (info_.screen_distance * 0.5));
  Evaluate();
  DrawView(doc_, bd_);
  EXPECT_NEAR(reading.GetTotal(), ReferenceLux({projector_}, centre_), 1e-9 * before);
  // Illuminance falls with the lit area, 1.5 x 1.5 = 2.25, so a reading of 900 lux would become
  // 400.
  EXPECT_NEAR(reading.GetTotal(), before / 2.25, 1e-6 * before);
}

// Redraws are counted per cursor move. The first step off the surface still needs one to clear the
// old cross, and the second needs none because nothing was shown before it.
TEST_F(LuxMeterTest, HoverRedrawsWhileOnASurfaceAndOnceMoreWhenItLeaves) {
  const Vector on = bd_->WS(centre_);
  const Vector off = bd_->WS(centre_ + Vector{0, 900, 0});  // the sky above the screen
  BaseContainer settings;
  BaseContainer bc;
  struct Step {
    Vector at;
    bool hovering;
    std::size_t redraws;
  };
  for (const Step s : {Step{on, true, 1}, Step{on, true, 1}, Step{off, false, 1}, Step{off, false, 0}}) {
    // The recorded calls accumulate across steps, so each step compares with the count just before
    // it.
    const std::size_t before = cinema::testing::DrawViewsCalls().size();
    ASSERT_TRUE(tool_->GetCursorInfo(doc_, settings, bd_, s.at.x, s.at.y, bc));
    EXPECT_EQ(bc.GetInt32(kResultCursor), 4);
    EXPECT_EQ(tool_->IsHovering(), s.hovering);
    EXPECT_EQ(cinema::testing::DrawViewsCalls().size() - before, s.redraws);
  }
}

TEST_F(LuxMeterTest, TheToolDrawsTheCrossAndTheReadingItsSettingsAsk) {
  const Vector on = bd_->WS(centre_);
  BaseContainer bc;
  // This is the document's own container for the tool, so changes made to it below reach the next
  // Draw.
  BaseContainer* settings = GetToolData(doc_, kLuxMeterToolId);
  ASSERT_NE(settings, nullptr);
  EXPECT_TRUE(settings->GetBool(kLuxMeterShowPixelSize));
  // A single hover supplies the reading for all the cases; they change settings and redraw without
  // measuring again.
  ASSERT_TRUE(tool_->GetCursorInfo(doc_, *settings, bd_, on.x, on.y, bc));
  const LuxReading r = tool_->GetProbe().GetReadings().at(0);
  char full[96], lux[32];
  // Distances are held in centimetres, hence the division by 100 for metres: 250 prints as 2.50 m.
  std::snprintf(full, sizeof full, "%.1f lux | %.2f m | %.2f mm/px", r.lux, r.distance / 100, r.pixel_size);
  std::snprintf(lux, sizeof lux, "%.1f lux", r.lux);
  struct Case {
    bool lux, distance, pixel;
    std::vector<std::string> texts;
  };
  // The three cases cover the joined text, one part without separators, and no text at all when
  // every part is off.
  for (const Case& c : {Case{true, true, true, {full}}, Case{true, false, false, {lux}},
                        Case{false, false, false, {}}}) {
    settings->SetBool(kLuxMeterShowLux, c.lux);
    settings->SetBool(kLuxMeterShowDistance, c.distance);
    settings->SetBool(kLuxMeterShowPixelSize, c.pixel);
    const DrawList& list = DrawView(doc_, bd_);
    EXPECT_EQ(Texts(list), c.texts);
    EXPECT_GE(list.All<LineOp>().size(), 3u);  // the cross, whatever the panel shows
  }
}

// Covers the ways in which input must leave the document without a Sonde, including broken
// geometry that the picking has to survive.
TEST_F(LuxMeterTest, ClicksOnNothingOrADegeneratePolygonAddNoSonde) {
  // A polygon with indices beyond its points and a zero-area one, right under the cursor.
  PolygonObject* broken = PolygonObject::Alloc(3, 2);
  Vector* p = broken->GetPointW();
  p[0] = centre_ - info_.matrix.v3 * 50;
  p[1] = p[0];
  p[2] = p[0];
  // Points 0, 1 and 2 coincide, so this polygon has no area; the next one names points 7, -3 and 9
  // of a mesh whose valid indices are 0 to 2.
  broken->GetPolygonW()[0] = {0, 1, 2, 2};
  broken->GetPolygonW()[1] = {0, 7, -3, 9};
  doc_->InsertObject(broken, nullptr, nullptr);
  // With the screen visible the pick would hit it and the broken mesh would prove nothing.
  screen_->SetEditorMode(kModeOff);
  const Vector pixel = bd_->WS(centre_);
  InputTimeline timeline{{Event(InputEventType::MouseMove, pixel, 10), Event(InputEventType::MouseDown, pixel, 20),
                          Event(InputEventType::MouseUp, pixel, 30),
                          Event(InputEventType::MouseDown, {2, 2, 0}, 40), Event(InputEventType::MouseUp, {2, 2, 0}, 50)}};
  // (The screen is hidden: nothing else is under the pixel.)
  PlayViewInput(doc_, bd_, timeline);
  EXPECT_FALSE(tool_->IsHovering());
  EXPECT_TRUE(Sondes().empty());
  // A right click or a failed allocation adds none either.
  BaseContainer settings;
  InputEvent right = Event(InputEventType::MouseDown, pixel, 0);
  right.button = kInputChannelRight;
  EXPECT_TRUE(tool_->MouseInput(doc_, settings, bd_, nullptr, MakeInputMessage(right)));
  // The screen returns so that the pick succeeds and the click gets as far as allocating the
  // Sonde; a miss would return true before that.
  screen_->SetEditorMode(kModeOn);
  cinema::testing::Failures failures;
  // A countdown of 1 makes the next allocation fail, which MouseInput reports with false and
  // without having changed the document.
  failures.allocation_countdown = 1;
  cinema::testing::SetFailures(failures);
  EXPECT_FALSE(tool_->MouseInput(doc_, settings, bd_, nullptr, MakeInputMessage(Event(InputEventType::MouseDown, pixel, 0))));
  EXPECT_TRUE(Sondes().empty());
}

}  // namespace
