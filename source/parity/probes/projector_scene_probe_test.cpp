// The scene replay of the projection-geometry lot on saved scenes: what it reports of each
// top-level projector, the lit area, and that the user's document is active again afterwards.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <stdexcept>
#include <string>

#include "cinema/scene_file.h"
#include "lighting/lux_scene_fixture.h"
#include "parity/probes/projector_probe_lots.h"
#include "projector/projector_generator.h"

namespace {

using nlohmann::json;

class ProjectorSceneProbeTest : public LuxSceneTest {
 protected:
  std::string Save(const char* name) {
    const std::string path = ScratchFile(name);
    std::string error;
    EXPECT_TRUE(cinema::SaveDocument(doc_, cinema::Filename(path.c_str()), &error)) << error;
    return path;
  }
  json Probe() {
    json out;
    talvo::RunProjectorSceneProbe(out, Save("projector_scene_probe.scene.json"));
    return out;
  }
};

TEST_F(ProjectorSceneProbeTest, AnEmittingProjectorGetsItsGridMeterAndLitScreen) {
  cinema::BaseObject* op = AddProjector("P", {0, 0, 0});
  const talvo::ProjectorLightInfo info = Light(op);
  const double image_area = kWidth * kWidth * 1080.0 / 1920.0 / 1e4;  // m², at the screen
  AddScreen(ImageCentre(op), info, 2000);  // much larger than the image
  const json out = Probe();
  ASSERT_EQ(out.at("projectors").size(), 1u);
  const json& p = out.at("projectors")[0];
  EXPECT_EQ(p.at("name"), "P");
  ASSERT_EQ(p.at("probes").size(), 140u);
  ASSERT_EQ(p.at("meter").size(), 6u);
  // Grid order: depth outermost, then column, then row; the screen is depth 2, the centre (3, 2).
  const json& centre = p.at("probes")[(2 * 7 + 3) * 5 + 2];
  EXPECT_TRUE(centre[0].get<bool>());
  EXPECT_NEAR(centre[1].get<double>(), ReferenceLux({op}, ImageCentre(op)), 1e-9 * centre[1].get<double>());
  EXPECT_NEAR(centre[2].get<double>(), info.screen_distance, 1e-9);
  EXPECT_DOUBLE_EQ(centre[3].get<double>(), centre[1].get<double>());  // the engine agrees
  // Columns at +-0.6 of the image width lie outside it.
  EXPECT_FALSE(p.at("probes")[(2 * 7 + 0) * 5 + 2][0].get<bool>());
  for (int k = 0; k < 6; ++k) {
    const json& reading = p.at("meter")[k];
    EXPECT_EQ(reading.at("occlusion").get<bool>(), k % 2 == 1);
    ASSERT_EQ(reading.at("rows").size(), 1u);
    EXPECT_EQ(reading.at("rows")[0][0], "P");
    EXPECT_GT(reading.at("rows")[0][3].get<double>(), 0.0);  // pixel size, mm
  }
  EXPECT_NEAR(out.at("lit_area").at("area").get<double>(), image_area * 1.0, 1e-6);
  EXPECT_FALSE(out.at("lit_area").at("approximate").get<bool>());
  EXPECT_EQ(p.at("draw").at("apexes"), json::array());
  EXPECT_NEAR(p.at("draw").at("d_scr").get<double>(), kWidth * kRatio, 1e-9);
}

TEST_F(ProjectorSceneProbeTest, TheGridFollowsAShiftedImage) {
  cinema::BaseObject* op = AddProjector("P", {0, 0, 0});
  // Inside the custom projector's default travel (right 0.5 x 0.5 = 0.25 image widths, down
  // 1.0 x 0.5625 x 0.5 = 0.28125): 0.15 / 0.25 + 0.1 / 0.28125 = 0.96 <= 1, so every build
  // keeps the pair (0.3 would be held to 0.25, and the pair then scaled down by 1.36).
  op->GetDataInstance()->SetFloat(talvo::kProjShiftH, 0.15);
  op->GetDataInstance()->SetFloat(talvo::kProjShiftV, -0.1);
  op->SetDirty(cinema::kDirtyData);
  Evaluate();
  const talvo::ProjectorLightInfo info = Light(op);
  ASSERT_NEAR(info.shift_x, 0.15, 1e-12);
  ASSERT_NEAR(info.shift_y, -0.1, 1e-12);
  const json out = Probe();
  const json& probes = out.at("projectors")[0].at("probes");
  // Every lit point of the screen depth lies in the shifted image: columns -0.45 to 0.45 and
  // rows -0.4 to 0.4 around its centre, the edges at +-0.6 outside.
  for (int u = 0; u < 7; ++u)
    for (int v = 0; v < 5; ++v)
      EXPECT_EQ(probes[(2 * 7 + u) * 5 + v][0].get<bool>(), u > 0 && u < 6 && v > 0 && v < 4) << u << ", " << v;
  // The centre probe reads what the library gives at the shifted image's centre.
  const json& centre = probes[(2 * 7 + 3) * 5 + 2];
  double lux = 0, distance = 0;
  const cinema::Vector image_centre = info.matrix.off + info.matrix.v3 * info.screen_distance +
                                      info.matrix.v1 * (info.shift_x * info.image_width) +
                                      info.matrix.v2 * (info.shift_y * info.image_width);
  ASSERT_TRUE(talvo::IlluminanceAtPointCm(info, image_centre, &lux, &distance));
  EXPECT_NEAR(centre[1].get<double>(), lux, 1e-9 * lux);
  EXPECT_NEAR(centre[2].get<double>(), distance, 1e-9);
}

TEST_F(ProjectorSceneProbeTest, ABoxBeforeTheScreenShadowsPartOfTheLitArea) {
  cinema::BaseObject* op = AddProjector("P", {0, 0, 0});
  const talvo::ProjectorLightInfo info = Light(op);
  AddScreen(ImageCentre(op), info, 2000);
  const json open = Probe();
  AddBox(info.matrix.off + info.matrix.v3 * (info.screen_distance / 2), 40);
  const json shadowed = Probe();
  const double lit = shadowed.at("lit_area").at("area").get<double>();
  EXPECT_LT(lit, open.at("lit_area").at("area").get<double>() * 0.9);
  EXPECT_GT(lit, 0.0);
  // The meter's centre reading: clear without the occlusion test, dark with it.
  const json& meter = shadowed.at("projectors")[0].at("meter");
  EXPECT_GT(meter[2].at("total").get<double>(), 0.0);
  EXPECT_EQ(meter[3].at("total").get<double>(), 0.0);
}

TEST_F(ProjectorSceneProbeTest, OnlyTopLevelProjectorsAndNoGridWithoutLight) {
  AddProjector("Lit", {0, 0, 0});
  cinema::BaseObject* off = AddProjector("Off", {500, 0, 0});
  off->GetDataInstance()->SetInt32(talvo::kManagerActive, 0);
  cinema::BaseObject* group = cinema::BaseObject::Alloc(cinema::kObjectNull);
  doc_->InsertObject(group, nullptr, nullptr);
  cinema::BaseObject* child = AddProjector("Child", {0, 500, 0});
  child->Remove();
  doc_->InsertObject(child, group, nullptr);
  Evaluate();
  const json out = Probe();
  const json& projectors = out.at("projectors");
  ASSERT_EQ(projectors.size(), 2u);
  EXPECT_EQ(projectors[0].at("name"), "Off");  // the list order: the newest object first
  EXPECT_TRUE(projectors[0].at("cone").is_null());
  EXPECT_FALSE(projectors[0].contains("probes"));
  EXPECT_FALSE(projectors[0].contains("meter"));
  EXPECT_TRUE(projectors[0].contains("draw"));
  EXPECT_EQ(projectors[1].at("name"), "Lit");
  EXPECT_EQ(projectors[1].at("probes").size(), 140u);
}

TEST_F(ProjectorSceneProbeTest, TheUsersDocumentIsActiveAgainOnEveryPath) {
  AddProjector("P", {0, 0, 0});
  const std::string path = Save("projector_scene_probe_active.scene.json");
  const std::string damaged = ScratchFile("projector_scene_probe_damaged.scene.json");
  std::ofstream(damaged) << "{\"format\": \"cinema.scene\", \"objects\": [";
  // The user works in a document that is not the first of the list.
  cinema::BaseDocument* user = cinema::BaseDocument::Alloc();
  cinema::InsertBaseDocument(user);
  cinema::SetActiveDocument(user);
  const std::size_t open = cinema::ListDocuments().size();
  for (const auto& run : {+[](json& out, const std::string& p) { talvo::RunProjectorSceneProbe(out, p); },
                          +[](json& out, const std::string& p) { talvo::RunOcclusionSceneProbe(out, p); }}) {
    json out;
    run(out, path);
    EXPECT_EQ(cinema::GetActiveDocument(), user);
    EXPECT_EQ(cinema::ListDocuments().size(), open);
    for (const std::string& bad : {damaged, ScratchFile("projector_scene_probe_none.scene.json")}) {
      try {
        run(out, bad);
        ADD_FAILURE() << bad;
      } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "cannot load " + bad);
      }
      EXPECT_EQ(cinema::GetActiveDocument(), user);
      EXPECT_EQ(cinema::ListDocuments().size(), open);
    }
  }
}

TEST_F(ProjectorSceneProbeTest, AStackedRigReportsOneConePerUnit) {
  struct Case {
    int rows, columns;
    bool unit_cones;
    std::size_t units;
  } cases[] = {{1, 1, true, 0}, {2, 1, true, 2}, {3, 3, true, 9}, {2, 2, false, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.rows << " x " << c.columns);
    cinema::BaseObject* op = AddProjector("Rig", {0, 0, 0});
    cinema::BaseContainer* bc = op->GetDataInstance();
    bc->SetBool(talvo::kProjStacking, true);
    bc->SetInt32(talvo::kProjStackRows, c.rows);
    bc->SetInt32(talvo::kProjStackColumns, c.columns);
    bc->SetBool(talvo::kProjStackCones, c.unit_cones);  // the viewport's choice; the report lists every unit
    Evaluate();
    const json draw = talvo::DrawGeometryToJson(*op->GetNodeData<cinema::ProjectorGenerator>(), op, bc);
    const json& apexes = draw.at("apexes");
    ASSERT_EQ(apexes.size(), c.units);
    if (c.units >= 2) { EXPECT_NE(apexes[0].at("apex"), apexes[1].at("apex")); }  // each unit its own lens
    for (const json& unit : apexes) {
      ASSERT_EQ(unit.at("c").size(), 4u);
      // Each unit's shift lays its picture on the shared one: its cone ends on the image's corners.
      for (const json& corner : unit.at("c")) {
        bool found = false;
        for (const json& f : draw.at("far"))
          found = found || (std::abs(corner[0].get<double>() - f[0].get<double>()) < 1e-6 &&
                            std::abs(corner[1].get<double>() - f[1].get<double>()) < 1e-6 &&
                            std::abs(corner[2].get<double>() - f[2].get<double>()) < 1e-6);
        EXPECT_TRUE(found) << corner;
      }
    }
    ASSERT_EQ(draw.at("markers_width").size(), 2u);
    ASSERT_EQ(draw.at("markers_l").size(), 2u);
    op->Remove();
    cinema::BaseObject::Free(op);
  }
}

}  // namespace
