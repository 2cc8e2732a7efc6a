// The gobo bake: its sizes, its viewport cache with quick bakes while editing and the flush
// that brings the full bake, its render cache and its files.
#include "projector/projector_gobo.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "cinema/files.h"
#include "cinema/host_app.h"
#include "module_fixture.h"
#include "shader/texture_ram_disk.h"
#include "shader/texture_shaders.h"

using namespace cinema;
using namespace talvo;

namespace {

TEST(GoboSize, EdgesAndWindows) {
  struct Edge {
    double side;
    Int32 card;
    bool render;
    Int32 edge;
  };
  for (const Edge c : {Edge{0.5, 1920, false, 960}, Edge{0.001, 1920, false, 256}, Edge{2, 1920, false, 2048},
                       Edge{2, 1920, true, 3840}, Edge{5, 1920, true, 8192}, Edge{20, 8, false, 320},
                       Edge{-1, 1920, false, 256}})
    EXPECT_EQ(GoboEdge(c.side, c.card, c.render), c.edge) << c.side << " " << c.card;
  for (const double aspect : {0.0, -2.0, 1.0}) {
    const GoboUvRect r = GoboWindow({0.6, 0.1, 0.2}, aspect);
    EXPECT_DOUBLE_EQ(r.umin, 0.1);
    EXPECT_DOUBLE_EQ(r.vmin, 0.2);
    EXPECT_DOUBLE_EQ(r.umax, 0.7);
    EXPECT_DOUBLE_EQ(r.vmax, 0.8) << aspect;
  }
  EXPECT_DOUBLE_EQ(GoboWindow({0.6, 0.1, 0.2}, 0.5).vmax, 1.4);
}

// A projector in the active document and a card (any shader holds the settings); the bake
// records the edges it was asked for.
class GoboTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    ASSERT_TRUE(RegisterProjectorGenerator());
    cinema::testing::UseFakeClock(1000);
    ResetGoboCaches();
    SetGoboBakeRegion([this](BaseShader*, BaseBitmap* bmp, const GoboUvRect&) {
      edges_.push_back(bmp->GetBw());
      return bmp->GetBw() == bmp->GetBh();
    });
    doc_ = BaseDocument::Alloc();
    InsertBaseDocument(doc_);
    SetActiveDocument(doc_);
    op_ = BaseObject::Alloc(kProjectorGeneratorId);
    doc_->InsertObject(op_, nullptr, nullptr);
    card_ = BaseShader::Alloc(kShaderColor);
    card_->GetDataInstance()->SetInt32(1073, 1);
  }
  void TearDown() override {
    BaseShader::Free(card_);
    ResetGoboCaches();
    ReleaseTextureRamDisk();
    cinema::testing::UseRealClock();
    ModuleTest::TearDown();
  }
  GoboRequest Request(Int32 mode = 1, Int32 slot = 0) const { return {op_, doc_, slot, 1920, mode}; }
  bool Bake(Int32 edge, GoboRequest request, String* path = nullptr, GoboWindowValues window = {0.5, 0, 0}) {
    String p;
    const bool ok = RenderGoboTexture(request, card_, 0.5625, window, edge, &p);
    if (path) *path = p;
    return ok;
  }
  bool Bake(Int32 edge) { return Bake(edge, Request()); }
  void Edit() { card_->GetDataInstance()->SetInt32(1073, card_->GetDataInstance()->GetInt32(1073) + 1); }
  // Advances the clock in steps of 5 ms, running due timers; the time the projector was marked.
  UInt32 RunUntilMarked(UInt32 from, UInt32 limit) {
    const UInt32 before = op_->GetDirty(kDirtyCache);
    for (UInt32 t = from; t < limit; t += 5) {
      cinema::testing::AdvanceClock(5);
      cinema::testing::PumpJobs();
      if (op_->GetDirty(kDirtyCache) != before) return t + 5;
    }
    return 0;
  }
  BaseDocument* doc_ = nullptr;
  BaseObject* op_ = nullptr;
  BaseShader* card_ = nullptr;
  std::vector<Int32> edges_;
};

TEST_F(GoboTest, EditsBakeAQuarterEdgeNeverBelow256AndAnUnchangedCardIsReused) {
  struct Case {
    Int32 requested, quick;
  };
  for (const Case c : {Case{256, 256}, Case{1024, 256}, Case{4096, 1024}, Case{1100, 275}}) {
    ResetGoboCaches();
    SetGoboBakeRegion([this](BaseShader*, BaseBitmap* bmp, const GoboUvRect&) {
      edges_.push_back(bmp->GetBw());
      return true;
    });
    edges_.clear();
    ASSERT_TRUE(Bake(c.requested));
    ASSERT_TRUE(Bake(c.requested));  // the same card: no bake
    Edit();
    cinema::testing::AdvanceClock(1000);
    ASSERT_TRUE(Bake(c.requested));
    EXPECT_EQ(edges_, (std::vector<Int32>{c.requested, c.quick})) << c.requested;
  }
}

TEST_F(GoboTest, TwoEditsApartGiveTwoQuickBakesAndOneFullBakeAfterTheEditingPauses) {
  ASSERT_TRUE(Bake(1024));
  Edit();
  ASSERT_TRUE(Bake(1024));  // at 1000: quick
  cinema::testing::AdvanceClock(300);
  Edit();
  ASSERT_TRUE(Bake(1024));  // at 1300: quick again
  ASSERT_TRUE(Bake(1024));  // nothing new: the quick bake serves while editing goes on
  EXPECT_EQ(edges_, (std::vector<Int32>{1024, 256, 256}));
  // The flush first fires 500 ms after the first quick bake, finds the editing too recent and
  // waits until 515 ms after the last one (within the timer's tolerance), then asks for the
  // full bake.
  const UInt32 marked = RunUntilMarked(1300, 3000);
  EXPECT_GE(marked, 1300u + 500u);
  EXPECT_LE(marked, 1300u + 515u + 35u);
  ASSERT_TRUE(Bake(1024));
  EXPECT_EQ(edges_, (std::vector<Int32>{1024, 256, 256, 1024}));
  ASSERT_TRUE(Bake(1024));
  EXPECT_EQ(edges_.size(), 4u);
}

// A flush timer that cannot be armed is armed again by the next quick bake.
TEST_F(GoboTest, AFlushThatCouldNotBeArmedIsArmedByTheNextQuickBake) {
  ASSERT_TRUE(Bake(1024));
  cinema::testing::Failures f;
  f.timers = true;
  cinema::testing::SetFailures(f);
  Edit();
  ASSERT_TRUE(Bake(1024));
  EXPECT_EQ(RunUntilMarked(1000, 2500), 0u);
  cinema::testing::SetFailures({});
  Edit();
  ASSERT_TRUE(Bake(1024));
  EXPECT_NE(RunUntilMarked(2500, 4000), 0u);
  EXPECT_EQ(edges_, (std::vector<Int32>{1024, 256, 256}));
}

TEST_F(GoboTest, FilesAreNamedByModeObjectSlotAndCounter) {
  String view, unit, render;
  ASSERT_TRUE(Bake(256, Request(1, 0), &view));
  ASSERT_TRUE(Bake(256, Request(1, 97), &unit));
  ASSERT_TRUE(Bake(256, Request(kGoboModeRender), &render));
  const auto name = [](const String& p) { return std::filesystem::path(p.GetUtf8()).filename().string(); };
  char id[24];
  std::snprintf(id, sizeof id, "%016llx", static_cast<unsigned long long>(op_->GetGUID()));
  EXPECT_EQ(name(view), "gobo_" + std::string(id) + "_0_view_1.tif");
  EXPECT_EQ(name(unit), "gobo_" + std::string(id) + "_97_view_2.tif");
  EXPECT_EQ(name(render), "gobo_render_3.png");
  for (const String& p : {view, unit, render}) EXPECT_TRUE(std::filesystem::is_regular_file(p.GetUtf8()));
  // A rebake of the slot replaces its file.
  Edit();
  String again;
  ASSERT_TRUE(Bake(256, Request(1, 0), &again));
  EXPECT_FALSE(std::filesystem::exists(view.GetUtf8()));
  EXPECT_TRUE(std::filesystem::is_regular_file(again.GetUtf8()));
}

TEST_F(GoboTest, TheRenderCacheKeepsTheLast128Gobos) {
  std::vector<String> paths(130);
  for (int i = 0; i < 130; ++i) ASSERT_TRUE(Bake(256, Request(kGoboModeRender), &paths[i], {0.5, 0.001 * i, 0}));
  EXPECT_EQ(edges_.size(), 130u);
  EXPECT_FALSE(std::filesystem::exists(paths[0].GetUtf8()));
  EXPECT_FALSE(std::filesystem::exists(paths[1].GetUtf8()));
  String found;
  ASSERT_TRUE(Bake(256, Request(kGoboModeRender), &found, {0.5, 0.002, 0}));  // still kept
  EXPECT_EQ(found, paths[2]);
  EXPECT_EQ(edges_.size(), 130u);
  ASSERT_TRUE(Bake(256, Request(kGoboModeRender), &found, {0.5, 0.0, 0}));  // forgotten: baked again
  EXPECT_EQ(edges_.size(), 131u);
  // The entry found last was made the most recent: it outlives the next one added.
  ASSERT_TRUE(Bake(256, Request(kGoboModeRender), &found, {0.5, 0.9, 0}));
  EXPECT_TRUE(std::filesystem::exists(paths[2].GetUtf8()));
  EXPECT_FALSE(std::filesystem::exists(paths[3].GetUtf8()));
}

TEST_F(GoboTest, FailuresLeaveTheCacheAsItWas) {
  String first;
  ASSERT_TRUE(Bake(512, Request(), &first));
  Edit();
  SetGoboBakeRegion([](BaseShader*, BaseBitmap*, const GoboUvRect&) { return false; });
  EXPECT_FALSE(Bake(512));
  cinema::testing::Failures f;
  f.file_writes = true;
  cinema::testing::SetFailures(f);
  SetGoboBakeRegion([](BaseShader*, BaseBitmap*, const GoboUvRect&) { return true; });
  EXPECT_FALSE(Bake(512));
  cinema::testing::SetFailures({});
  EXPECT_TRUE(std::filesystem::is_regular_file(first.GetUtf8()));
  EXPECT_FALSE(RenderGoboTexture(Request(), nullptr, 1, {}, 512, &first));
  EXPECT_FALSE(RenderGoboTexture({}, card_, 1, {}, 512, &first));
}

// Old "gobo_" files of the start-up folder go at the first bake of the process; other files
// and folders stay.
TEST_F(GoboTest, TheFirstBakeClearsOldGoboFilesOfTheStartupFolder) {
  const std::filesystem::path startup = std::filesystem::temp_directory_path() / "gobo_test_startup";
  std::filesystem::remove_all(startup);
  std::filesystem::create_directories(startup / "talvo_gobo" / "gobo_folder");
  for (const char* f : {"gobo_old.tif", "gobo_render_9.png", "keep.png", "xgobo_.png"})
    std::ofstream(startup / "talvo_gobo" / f) << "x";
  host::SetStartupWriteFolder(Filename(startup));
  ASSERT_TRUE(Bake(256));
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(startup / "talvo_gobo")) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"gobo_folder", "keep.png", "xgobo_.png"}));
  std::filesystem::remove_all(startup);
}

}  // namespace
