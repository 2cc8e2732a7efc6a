// The gobo bake: its viewport cache with quick bakes while editing and the flush
// that brings the full bake, its render cache and its files.
#include "projector/materials/projector_gobo.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "cinema/files.h"
#include "cinema/host_app.h"
#include "core/plugin_ids.h"
#include "module_fixture.h"
#include "picture_files.h"
#include "projector/projector_generator.h"
#include "shader/card_cache.h"
#include "shader/texture_ram_disk.h"
#include "shader/texture_shaders.h"

using namespace cinema;
using namespace talvo;
using common_drave::mire::GoboSquare;

namespace {

// A projector in the active document and a small Test Pattern card; the edges of the bakes are
// read back from the files they wrote.
class GoboTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    ASSERT_TRUE(RegisterProjectorGenerator());
    cinema::testing::UseFakeClock(1000);
    ResetGoboCaches();
    ClearCardCache();
    ASSERT_TRUE(RegisterTestPatternShader());
    doc_ = BaseDocument::Alloc();
    InsertBaseDocument(doc_);
    SetActiveDocument(doc_);
    op_ = BaseObject::Alloc(kProjectorGeneratorId);
    doc_->InsertObject(op_, nullptr, nullptr);
    card_ = BaseShader::Alloc(kTestPatternShaderId);
    ASSERT_NE(card_, nullptr);
    card_->GetDataInstance()->SetInt32(1077, 64);
    card_->GetDataInstance()->SetInt32(1078, 36);
  }
  void TearDown() override {
    BaseShader::Free(card_);
    ResetGoboCaches();
    ClearCardCache();
    ReleaseTextureRamDisk();
    cinema::testing::UseRealClock();
    ModuleTest::TearDown();
  }
  GoboRequest Request(Int32 mode = 1, Int32 slot = 0) const { return {op_, doc_, slot, 1920, mode}; }
  // A file not seen before is a new bake: its edge is recorded.
  bool Bake(Int32 edge, GoboRequest request, String* path = nullptr, GoboSquare window = {0, 0, 0.5}) {
    String p;
    const bool ok = RenderGoboTexture(request, card_, 0.5625, window, edge, &p);
    if (ok && seen_.insert(p.GetUtf8()).second) edges_.push_back(SquareEdgeOfPicture(p.GetUtf8()));
    if (path) *path = p;
    return ok;
  }
  bool Bake(Int32 edge) { return Bake(edge, Request()); }
  void Edit() { card_->GetDataInstance()->SetFloat(1021, card_->GetDataInstance()->GetFloat(1021) + 0.25); }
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
  std::set<std::string> seen_;
};

TEST_F(GoboTest, EditsBakeAQuarterEdgeNeverBelow256AndAnUnchangedCardIsReused) {
  struct Case {
    Int32 requested, quick;
  };
  for (const Case c : {Case{256, 256}, Case{1024, 256}, Case{4096, 1024}, Case{1100, 275}}) {
    ResetGoboCaches();
    edges_.clear();
    seen_.clear();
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
  for (int i = 0; i < 130; ++i) ASSERT_TRUE(Bake(256, Request(kGoboModeRender), &paths[i], {0.001 * i, 0, 0.5}));
  EXPECT_EQ(edges_.size(), 130u);
  EXPECT_FALSE(std::filesystem::exists(paths[0].GetUtf8()));
  EXPECT_FALSE(std::filesystem::exists(paths[1].GetUtf8()));
  String found;
  ASSERT_TRUE(Bake(256, Request(kGoboModeRender), &found, {0.002, 0, 0.5}));  // still kept
  EXPECT_EQ(found, paths[2]);
  EXPECT_EQ(edges_.size(), 130u);
  ASSERT_TRUE(Bake(256, Request(kGoboModeRender), &found, {0.0, 0, 0.5}));  // forgotten: baked again
  EXPECT_EQ(edges_.size(), 131u);
  // The entry found last was made the most recent: it outlives the next one added.
  ASSERT_TRUE(Bake(256, Request(kGoboModeRender), &found, {0.9, 0, 0.5}));
  EXPECT_TRUE(std::filesystem::exists(paths[2].GetUtf8()));
  EXPECT_FALSE(std::filesystem::exists(paths[3].GetUtf8()));
}

TEST_F(GoboTest, FailuresLeaveTheCacheAsItWas) {
  String first;
  ASSERT_TRUE(Bake(512, Request(), &first));
  Edit();
  // A shader that is not a test card cannot be baked.
  BaseShader* other = BaseShader::Alloc(kShaderColor);
  String none;
  EXPECT_FALSE(RenderGoboTexture(Request(), other, 0.5625, {0, 0, 0.5}, 512, &none));
  BaseShader::Free(other);
  cinema::testing::Failures f;
  f.file_writes = true;
  cinema::testing::SetFailures(f);
  EXPECT_FALSE(Bake(512));
  cinema::testing::SetFailures({});
  EXPECT_TRUE(std::filesystem::is_regular_file(first.GetUtf8()));
  String again;
  ASSERT_TRUE(Bake(512, Request(), &again));  // the entry was kept: an edit bakes quick
  EXPECT_EQ(edges_, (std::vector<Int32>{512, 256}));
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
