/*
 * Checks the ordered path list that ProjectorDatabaseCandidates builds from a plug-in root and a
 * recorded source path. One scratch tree under the temp folder serves the calls, and the expected
 * list depends on whether TALVO_DEVELOPMENT_PATHS is defined.
 */
#include <filesystem>
#include <fstream>

#include "module_fixture.h"
#include "projector/projector_scenehook.h"

using namespace talvo;

namespace {

TEST(DatabaseCandidates, RootFirstThenTheDevelopmentFallbacksOfAnAbsoluteExistingSource) {
  // The process id keeps test processes running side by side out of each other's tree.
  const auto dir = std::filesystem::temp_directory_path() / ("talvo_cand_" + std::to_string(::getpid()));
  const auto source = dir / "a/b/c/d/repo/source/projector/projector_scenehook.cpp";
  std::filesystem::create_directories(source.parent_path());
  { std::ofstream(source) << "//"; }

  const auto with_root = ProjectorDatabaseCandidates("/plug", source);
  const auto without = ProjectorDatabaseCandidates({}, source);
  ASSERT_FALSE(with_root.empty());
  EXPECT_EQ(with_root[0], std::filesystem::path("/plug/modules/common_drave/data/db/projectors.db.enc"));
#if defined(TALVO_DEVELOPMENT_PATHS)
  ASSERT_EQ(with_root.size(), 3u);
  ASSERT_EQ(without.size(), 2u);  // an empty root: only the fallbacks
  EXPECT_EQ(without[0], dir / "a/b/common-drave-cpp/data/db/projectors.db");  // three levels above repo
  EXPECT_EQ(without[1], dir / "a/b/c/d/repo/modules/common_drave/data/db/projectors.db.enc");
#else
  EXPECT_EQ(with_root.size(), 1u);
  EXPECT_TRUE(without.empty());
#endif
  // A relative or vanished recorded path gives no fallback: it would resolve against the
  // host's working folder.
  EXPECT_TRUE(ProjectorDatabaseCandidates({}, "../source/projector/projector_scenehook.cpp").empty());
  // This path is absolute but was never created, so it tests the existence condition apart from
  // the relative one above.
  EXPECT_TRUE(ProjectorDatabaseCandidates({}, dir / "gone/source/projector/x.cpp").empty());
  std::filesystem::remove_all(dir);
}

}  // namespace
