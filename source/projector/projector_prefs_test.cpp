#include "projector/projector_prefs.h"

#include <cmath>

#include "cinema/dialogs.h"
#include "cinema/files.h"
#include "cinema/plugins.h"
#include "core/plugin_ids.h"
#include "module_fixture.h"
#include "projector/projector_switches.h"

using namespace cinema;
using namespace talvo;

namespace {

class PrefsTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    ASSERT_TRUE(RegisterProjectorPrefs());
    page_ = BaseList2D::Alloc(kPrefsPageId);
    ASSERT_NE(page_, nullptr);
  }
  void TearDown() override {
    BaseList2D::Free(page_);
    ModuleTest::TearDown();
  }
  void Stored(Int32 id, double v) { GetWorldPluginData(kPrefsPageId)->SetFloat(id, v); }
  double Raw(Int32 id) { return GetWorldPluginData(kPrefsPageId)->GetFloat(id); }
  BaseList2D* page_ = nullptr;
};

TEST_F(PrefsTest, EveryRowIsPresentWithItsDefaultAfterTheFirstStart) {
  const BaseContainer* bc = GetWorldPluginData(kPrefsPageId);
  ASSERT_NE(bc, nullptr);
  for (const auto* table : {&ProjectorPrefTable(), &ProjectorPrefTable2()})
    for (const ProjectorPrefRow& row : *table) {
      EXPECT_EQ(bc->GetType(row.id), Int32(DataType::Float)) << row.id;
      EXPECT_EQ(GetProjectorPref(row.id), row.default_value) << row.id;
    }
  EXPECT_EQ(bc->GetFloat(kPrefKnotCount), 2.0);
  EXPECT_EQ(ProjectorPrefTable().size(), 21u);
}

TEST_F(PrefsTest, ReadsAreClampedToTheRow) {
  struct Case {
    Int32 id;
    double stored;
    double read;
  } cases[] = {
      {1051, 250, 100}, {1051, -3, 0},     {1010, 5, 12},   {1010, 100, 64},      {1062, 0.1, 0.25},
      {1022, 0.05, 0.1}, {1023, -7, -1},   {1183, 2, 1},    {1000, NAN, 1},       {1182, -1, 0.01},
      {1012, 0.35, 0.35},
  };
  for (const Case& c : cases) {
    Stored(c.id, c.stored);
    EXPECT_EQ(GetProjectorPref(c.id), c.read) << c.id << " " << c.stored;
    EXPECT_TRUE(std::isnan(c.stored) || Raw(c.id) == c.stored);  // corrected only when written again
  }
  EXPECT_EQ(GetProjectorPref(4711), 0.0);  // in neither table
  SetProjectorPref(4711, 3);
  EXPECT_FALSE(GetWorldPluginData(kPrefsPageId)->Contains(4711));
}

TEST_F(PrefsTest, IntegerAndSwitchGetters) {
  struct Case {
    double stored;
    int32_t read;
  } cases[] = {{250, 100}, {2.4, 2}, {2.6, 3}, {0.49, 0}};
  for (const Case& c : cases) {
    Stored(1051, c.stored);
    EXPECT_EQ(GetProjectorPref1051(), c.read) << c.stored;
  }
  Stored(1090, 0.5);
  EXPECT_TRUE(GetProjectorPref1090());
  Stored(1090, 0.49);
  EXPECT_FALSE(GetProjectorPref1090());
}

TEST_F(PrefsTest, TypedValuesOnThePage) {
  struct Case {
    Int32 id;
    GeData typed;
    double stored;
  } cases[] = {
      {1012, GeData(35.0), 0.35},   // a real of maximum 1 takes a percentage
      {1062, GeData(35.0), 4.0},    // maximum 4: clamped
      {1012, GeData(1.0), 1.0},     // exactly 1 is not a percentage
      {1090, GeData(Int32(7)), 1},  // a switch stores its truth
      {1090, GeData(Int32(0)), 0},
      {1010, GeData(30.0), 30},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(page_->SetParameter(DescID(c.id), c.typed));
    EXPECT_EQ(Raw(c.id), c.stored) << c.id;
  }
  Stored(1051, 2.6);
  GeData v;
  ASSERT_TRUE(page_->GetParameter(DescID(1051), v));
  EXPECT_EQ(v.GetType(), Int32(DataType::Int32));
  EXPECT_EQ(v.GetInt32(), 3);
  Stored(1030, 0.7);
  ASSERT_TRUE(page_->GetParameter(DescID(1030), v));
  EXPECT_EQ(v.GetInt32(), 1);
  ASSERT_TRUE(page_->GetParameter(DescID(1012), v));
  EXPECT_EQ(v.GetType(), Int32(DataType::Float));
}

TEST_F(PrefsTest, WritingTheGaugeOrientationResetsThePanelPlace) {
  SetGaugePanelPlace(0.3, 0.4);
  double x = 0, y = 0;
  EXPECT_TRUE(GetGaugePanelPlace(&x, &y));
  EXPECT_EQ(x, 0.3);
  page_->SetParameter(DescID(1020), GeData(Int32(1)));
  EXPECT_EQ(Raw(1023), -1);
  EXPECT_EQ(Raw(1024), -1);
  EXPECT_FALSE(GetGaugePanelPlace(&x, &y));
}

TEST_F(PrefsTest, APlaceWithANegativeSideIsStoredButReportsNoPlace) {
  SetGaugePanelPlace(0.2, -0.5);
  EXPECT_EQ(Raw(1023), 0.2);
  EXPECT_EQ(Raw(1024), -0.5);
  double x = 9, y = 9;
  EXPECT_FALSE(GetGaugePanelPlace(&x, &y));
  EXPECT_EQ(x, 9);
  SetGaugePanelPlace(-0.1, 0.5);
  EXPECT_EQ(Raw(1024), -1);
}

TEST_F(PrefsTest, RoundingSettersAndTheResetButton) {
  SetGaugeSize(0.5234, 7.6);
  EXPECT_DOUBLE_EQ(Raw(1022), 0.524);
  EXPECT_EQ(Raw(1021), 8);
  SetProjectorPrefs1060To1062(0.12345, 0.9996, 3.3333);
  EXPECT_DOUBLE_EQ(Raw(1060), 0.123);
  EXPECT_DOUBLE_EQ(Raw(1061), 1.0);
  EXPECT_DOUBLE_EQ(Raw(1062), 3.333);
  SetProjectorPrefs1070To1072(0.5, 0.5, 9);
  EXPECT_EQ(Raw(1072), 4);
  SetGaugePanelPlace(0.5, 0.5);
  DescriptionCommand reset{DescID(kPrefResetPanelPlaces)};
  EXPECT_TRUE(page_->Message(kMsgDescriptionCommand, &reset));
  for (Int32 id : {1060, 1061, 1062, 1070, 1071, 1072, 1022, 1021, 1023, 1024})
    EXPECT_DOUBLE_EQ(Raw(id), FindProjectorPrefRow(id)->default_value) << id;
}

TEST_F(PrefsTest, DragNormalisation) {
  const DragArea area{10, 20, 110, 20};
  EXPECT_EQ(NormalizeDragX(area, 35), 0.25);
  EXPECT_EQ(NormalizeDragX(area, -50), 0.0);
  EXPECT_EQ(NormalizeDragX(area, 500), 1.0);
  EXPECT_EQ(NormalizeDragY(area, 20), 0.0);  // empty span
}

TEST_F(PrefsTest, GradientKnots) {
  BaseContainer* bc = GetWorldPluginData(kPrefsPageId);
  // One knot is ignored: the default gradient is used.
  bc->SetFloat(kPrefKnotCount, 1);
  Gradient g = BuildPrefsGradient();
  ASSERT_EQ(g.GetKnotCount(), 2);
  EXPECT_EQ(g.GetKnot(0).brightness, 0.27);
  EXPECT_EQ(g.GetKnot(1).pos, 0.66);
  EXPECT_EQ(g.Settings().GetInt32(1002), 1);

  Gradient many;
  for (int i = 0; i < 17; ++i) many.InsertKnot({{1, 1, 1}, i / 16.0, i / 16.0, 0.5, i, 1});
  const Int32 changes = GetLumaGradientChangeCount();
  EXPECT_TRUE(page_->SetParameter(DescID(kPrefLumaGradient), GeData(many)));
  EXPECT_EQ(GetLumaGradientChangeCount(), changes + 1);
  EXPECT_EQ(bc->GetFloat(kPrefKnotCount), 16);
  EXPECT_FALSE(bc->Contains(kPrefFirstKnot + 4 * 16));
  Gradient loaded;
  ASSERT_TRUE(LoadGradientFromPrefs(bc, &loaded));
  EXPECT_EQ(loaded.GetKnotCount(), 16);
  EXPECT_EQ(loaded.GetKnot(15).brightness, 15 / 16.0);

  double values[5];
  ASSERT_TRUE(SampleLumaGradient(nullptr, values, 5));
  for (int i = 0; i < 4; ++i) EXPECT_LE(values[i], values[i + 1]);  // a rising linear ramp
  EXPECT_NEAR(values[2], 0.5, 1e-9);
  EXPECT_FALSE(SampleLumaGradient(nullptr, values, 1));
  EXPECT_FALSE(SampleLumaGradient(nullptr, nullptr, 5));

  std::vector<double> out;
  ASSERT_TRUE(SampleGradientKnots({{0, 0, 0.5, 1}, {1, 1, 0.5, 1}}, {0, 0.25, 2}, &out));
  EXPECT_EQ(out, (std::vector<double>{0, 0.25, 1}));
  EXPECT_FALSE(SampleGradientKnots({{0, 0, 0.5, 1}}, {0.5}, &out));
}

TEST_F(PrefsTest, NetworkSettingsAndTheConnectionTest) {
  EXPECT_TRUE(page_->SetParameter(DescID(kPrefProxy), GeData(String("http://ann:s3cret@proxy.local:3128"))));
  std::string proxy;
  GetNetworkPreferences(&proxy, nullptr);
  EXPECT_EQ(proxy, "http://ann:s3cret@proxy.local:3128");
  // The stored preference and what the page shows hold no credentials.
  EXPECT_EQ(StringToStdString(GetWorldPluginData(kPrefsPageId)->GetString(kPrefProxy)), "http://proxy.local:3128");
  GeData shown_value;
  EXPECT_TRUE(page_->GetParameter(DescID(kPrefProxy), shown_value));
  EXPECT_EQ(StringToStdString(shown_value.GetString()), "http://proxy.local:3128");

  ConnectionReport direct;
  direct.message = "Connected.";
  EXPECT_EQ(ConnectionTestText(direct), "Connected.\n\nProxy: direct");
  ConnectionReport full{"Connected.", "http://ann:s3cret@proxy.local:3128", "preferences", "/etc/ca.pem", "Slow."};
  EXPECT_EQ(ConnectionTestText(full),
            "Connected.\n\nProxy: http://ann:***@proxy.local:3128 (preferences)\nCompany certificate: /etc/ca.pem\nSlow.");
  ConnectionReport none_source;
  none_source.message = "x";
  none_source.proxy_used = "proxy:8080";
  none_source.proxy_source = "none";
  EXPECT_EQ(ConnectionTestText(none_source), "x\n\nProxy: proxy:8080");
  EXPECT_EQ(MaskProxyCredentials("bob@host:1"), "bob:***@host:1");
  std::string credentials;
  EXPECT_EQ(ProxyWithoutCredentials("bob:pw@host:1", &credentials), "host:1");
  EXPECT_EQ(credentials, "bob:pw");
  EXPECT_EQ(ProxyWithoutCredentials("http://host:1", &credentials), "http://host:1");
  EXPECT_EQ(credentials, "");

  cinema::testing::ConsoleCapture capture;
  DescriptionCommand test{DescID(kPrefTestConnection)};
  EXPECT_TRUE(page_->Message(kMsgDescriptionCommand, &test));
  const auto shown = cinema::testing::MessageDialogTexts();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].find("s3cret"), std::string::npos);
  EXPECT_NE(shown[0].find("Proxy: http://ann:***@proxy.local:3128"), std::string::npos);

  // A proxy typed without credentials drops the session's ones.
  EXPECT_TRUE(page_->SetParameter(DescID(kPrefProxy), GeData(String("http://other.local:8080"))));
  GetNetworkPreferences(&proxy, nullptr);
  EXPECT_EQ(proxy, "http://other.local:8080");
}

TEST_F(PrefsTest, WithoutAWorldContainerGettersGiveTheDefaultsAndSettersDoNothing) {
  BaseList2D::Free(page_);
  cinema::testing::ResetHost();
  cinema::testing::SetFailures({.all_allocations = true});
  EXPECT_EQ(EnsureProjectorPrefsContainer(), nullptr);
  EXPECT_EQ(GetProjectorPref(1010), 28);
  EXPECT_TRUE(GetProjectorPref1090());
  SetProjectorPref(1010, 40);
  EXPECT_EQ(GetWorldPluginData(kPrefsPageId), nullptr);
  EXPECT_TRUE(GetProjectorPref1180().GetPath().empty());
  cinema::ProjectorPrefsDialog page;
  EXPECT_FALSE(page.InitValues(nullptr, DescID(), nullptr));
  cinema::testing::SetFailures({});
}

}  // namespace
