// A lit scene for the lux probe: custom projectors looking at one screen, with helpers for
// boxes, the reference lux of the calculation library and the view.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cinema/object.h"
#include "cinema/render.h"
#include "cinema/view.h"
#include "core/plugin_ids.h"
#include "lighting/lux_meter_tool.h"
#include "lighting/sonde_generator.h"
#include "module_fixture.h"
#include "optics/light/projector_light_source.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "projector/projector_services.h"

// A render thread that asks to stop from its nth question on.
class StopAfter : public cinema::BaseThread {
 public:
  explicit StopAfter(int n) : n_(n) {}
  bool TestBreak() override { return ++asked_ >= n_; }
  int asked_ = 0;

 private:
  int n_;
};

class LuxSceneTest : public ModuleTest {
 protected:
  static constexpr double kWidth = 200;     // image width, cm
  static constexpr double kRatio = 1.5;     // throw ratio: the screen 300 cm from the lens
  static constexpr double kLumens = 6000;

  void SetUp() override {
    ModuleTest::SetUp();
    ASSERT_TRUE(talvo::RegisterAmGadgets());
    ASSERT_TRUE(talvo::RegisterProjectorGenerator());
    ASSERT_TRUE(talvo::RegisterSondeGenerator());
    ASSERT_TRUE(talvo::RegisterLuxMeterTool());
    doc_ = cinema::BaseDocument::Alloc();
    cinema::InsertBaseDocument(doc_);
    cinema::SetActiveDocument(doc_);
  }

  // A custom projector at the position (default orientation), evaluated.
  cinema::BaseObject* AddProjector(const std::string& name, const cinema::Vector& position,
                                   double lumens = kLumens) {
    using namespace talvo;
    cinema::BaseObject* op = cinema::BaseObject::Alloc(kProjectorGeneratorId);
    op->SetName(name);
    cinema::BaseContainer* bc = op->GetDataInstance();
    bc->SetInt32(kProjSource, 1);
    bc->SetBool(kProjKeepsViewportLight, true);
    bc->SetFloat(kProjImageWidth, kWidth);
    bc->SetFloat(kProjThrowRatio, kRatio);
    // The ratio mode keeps the throw distance and derives the width from it: the distance
    // is the one of this image (kWidth x kRatio), not the 500 cm of a new projector.
    bc->SetFloat(kProjDistance, kWidth * kRatio);
    bc->SetFloat(kProjRequestedWidth, kWidth);
    bc->SetFloat(kProjCustomLumens, lumens);
    bc->SetInt32(kProjCustomMatrixW, 1920);
    bc->SetInt32(kProjCustomMatrixH, 1080);
    bc->SetFloat(kProjShiftH, 0);
    bc->SetFloat(kProjShiftV, 0);
    bc->SetInt32(kProjOpticsResolutionW, 1920);
    doc_->InsertObject(op, nullptr, nullptr);
    op->SetRelPos(position);
    Evaluate();
    return op;
  }

  void TearDown() override {
    std::error_code ec;
    if (!scratch_.empty()) std::filesystem::remove_all(scratch_, ec);
    ModuleTest::TearDown();
  }

  // A file of the name in a folder of this test's own, removed after it: tests run in parallel
  // processes that share the temporary folder.
  std::string ScratchFile(const std::string& name) {
    if (scratch_.empty()) {
      std::string pattern = ::testing::TempDir() + "lux-scene-XXXXXX";
      if (::mkdtemp(pattern.data())) scratch_ = pattern;
    }
    return scratch_ + "/" + name;
  }

  void Evaluate() { ASSERT_TRUE(doc_->ExecutePasses(false, true, true)); }

  talvo::ProjectorLightInfo Light(cinema::BaseObject* op) {
    talvo::ProjectorLightInfo info;
    EXPECT_TRUE(talvo::QueryProjectorLight(op, &info));
    return info;
  }

  // The centre of the projector's image on its screen plane.
  cinema::Vector ImageCentre(cinema::BaseObject* op) {
    const talvo::ProjectorLightInfo info = Light(op);
    return info.matrix.off + info.matrix.v3 * info.screen_distance;
  }

  // A box (six quads, outward) of the size centred at the point, in the document or under parent.
  cinema::PolygonObject* AddBox(const cinema::Vector& centre, double size, cinema::BaseObject* parent = nullptr) {
    using cinema::Vector;
    cinema::PolygonObject* box = cinema::PolygonObject::Alloc(8, 6);
    const double h = size / 2;
    for (int i = 0; i < 8; ++i) box->GetPointW()[i] = {(i & 1) ? h : -h, (i & 2) ? h : -h, (i & 4) ? h : -h};
    const cinema::CPolygon faces[6] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (int i = 0; i < 6; ++i) box->GetPolygonW()[i] = faces[i];
    box->SetName("Box");
    doc_->InsertObject(box, parent, nullptr);
    cinema::Matrix m;
    m.off = centre;
    box->SetMg(m);
    return box;
  }

  // A flat screen through the point, facing along the normal, side long.
  cinema::PolygonObject* AddScreen(const cinema::Vector& centre, const talvo::ProjectorLightInfo& facing,
                                   double side) {
    cinema::PolygonObject* screen = cinema::PolygonObject::Alloc(4, 1);
    const double h = side / 2;
    const cinema::Vector u = facing.matrix.v1 * (1.0 / cinema::Length(facing.matrix.v1));
    const cinema::Vector v = facing.matrix.v2 * (1.0 / cinema::Length(facing.matrix.v2));
    cinema::Vector* p = screen->GetPointW();
    p[0] = centre - u * h - v * h;
    p[1] = centre + u * h - v * h;
    p[2] = centre + u * h + v * h;
    p[3] = centre - u * h + v * h;
    screen->GetPolygonW()[0] = {0, 1, 2, 3};
    screen->SetName("Screen");
    doc_->InsertObject(screen, nullptr, nullptr);
    return screen;
  }

  // The calculation library's total at the point for the projectors, without occlusion.
  double ReferenceLux(const std::vector<cinema::BaseObject*>& projectors, const cinema::Vector& point) {
    std::vector<common_drave::ProjectorLightSource> sources;
    for (cinema::BaseObject* op : projectors) sources.push_back(talvo::MakeProjectorLightSource(Light(op), ""));
    return common_drave::GatherIlluminanceAtPoint(sources, {point.x / 100, point.z / 100, point.y / 100}, {}).total;
  }

  // The perspective view looking at the point from the side of the projectors.
  cinema::BaseDraw* ViewOf(const cinema::Vector& look_at, const cinema::Vector& from) {
    cinema::BaseDraw* bd = doc_->GetActiveBaseDraw();
    bd->SetFrame(640, 480);
    cinema::Matrix m;
    m.off = from;
    m.v3 = (look_at - from) * (1.0 / cinema::Length(look_at - from));
    m.v1 = cinema::Cross({0, 1, 0}, m.v3);
    m.v1 = m.v1 * (1.0 / cinema::Length(m.v1));
    m.v2 = cinema::Cross(m.v3, m.v1);
    bd->GetEditorCamera()->SetMg(m);
    return bd;
  }

  cinema::BaseDocument* doc_ = nullptr;
  std::string scratch_;
};
