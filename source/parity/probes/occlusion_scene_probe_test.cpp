// The lot's scene probe on a saved lit scene: the beam is sampled in front of the lens and the
// meter reads the projector's light where nothing stands in its way.
#include <gtest/gtest.h>

#include <string>

#include "cinema/scene_file.h"
#include "lighting/lux_scene_fixture.h"
#include "parity/probes/projector_probe_lots.h"

namespace {

using nlohmann::json;

// Index of the sample (depth, row, column) in the occlusion arrays.
constexpr int Sample(int depth, int row, int column) { return (depth * 7 + row) * 5 + column; }
// These name the sample on the middle row of seven and the middle column of five, at two depths.
// Sample(7, 3, 2) is (7 * 7 + 3) * 5 + 2 = 262 and Sample(6, 3, 2) is 227, both inside the 315
// entries that nine depths give.
constexpr int kScreenDepth = 7, kMidDepth = 6, kCentreRow = 3, kCentreColumn = 2;
constexpr int kScreenCentreReading = 7 + kCentreRow;  // readings: d = 0.1 first, then d = 1

class OcclusionSceneProbeTest : public LuxSceneTest {
 protected:
  // The probe reads the scene from the saved file, not from doc_, so a test must add its
  // projectors and boxes before calling this. EXPECT_TRUE is used because the fatal ASSERT macros
  // need a function that returns void.
  json Probe() {
    const std::string path = ScratchFile("occlusion_scene_probe.scene.json");
    std::string error;
    EXPECT_TRUE(cinema::SaveDocument(doc_, cinema::Filename(path.c_str()), &error)) << error;
    json out;
    talvo::RunOcclusionSceneProbe(out, path);
    return out;
  }
};

TEST_F(OcclusionSceneProbeTest, TheScreenCentreIsClearAndLitAsTheLibraryComputes) {
  cinema::BaseObject* op = AddProjector("P", {0, 0, 0});
  const cinema::Vector centre = ImageCentre(op);
  const double reference = ReferenceLux({op}, centre);
  const json out = Probe();
  // The size checks are fatal because the indexing after them would otherwise read elements that
  // may not exist.
  ASSERT_EQ(out.at("projectors").size(), 1u);
  const json& p = out.at("projectors")[0];
  EXPECT_EQ(p.at("name"), "P");
  ASSERT_EQ(p.at("occluded_as_emitter").size(), 315u);
  ASSERT_EQ(p.at("occluded_no_emitter").size(), 315u);
  ASSERT_EQ(p.at("meter").size(), 14u);
  EXPECT_FALSE(p.at("occluded_as_emitter")[Sample(kScreenDepth, kCentreRow, kCentreColumn)]);
  EXPECT_FALSE(p.at("occluded_as_emitter")[Sample(kMidDepth, kCentreRow, kCentreColumn)]);
  const json& reading = p.at("meter")[kScreenCentreReading];
  // A positive reference keeps the next check meaningful, since its tolerance is relative and two
  // zero readings would also agree.
  EXPECT_GT(reference, 0);
  EXPECT_NEAR(reading.at("total").get<double>(), reference, 1e-9 * reference);
  ASSERT_EQ(reading.at("rows").size(), 1u);
  EXPECT_EQ(reading.at("rows")[0][0], "P");
}

TEST_F(OcclusionSceneProbeTest, ABoxHalfwayShadowsTheScreenCentreButNotTheNearerSample) {
  cinema::BaseObject* op = AddProjector("P", {0, 0, 0});
  const talvo::ProjectorLightInfo info = Light(op);
  // The box centre lies on the projector's v3 axis, at half the screen distance from its origin.
  AddBox(info.matrix.off + info.matrix.v3 * (info.screen_distance / 2), 20);
  const json out = Probe();
  ASSERT_EQ(out.at("projectors").size(), 1u);
  const json& p = out.at("projectors")[0];
  EXPECT_TRUE(p.at("occluded_as_emitter")[Sample(kScreenDepth, kCentreRow, kCentreColumn)]);
  EXPECT_TRUE(p.at("occluded_no_emitter")[Sample(kScreenDepth, kCentreRow, kCentreColumn)]);
  EXPECT_FALSE(p.at("occluded_as_emitter")[Sample(kMidDepth, kCentreRow, kCentreColumn)]);
  // The comparison is exact because a blocked projector should add nothing at all, not merely a
  // small amount.
  EXPECT_EQ(p.at("meter")[kScreenCentreReading].at("total").get<double>(), 0.0);
}

}  // namespace
