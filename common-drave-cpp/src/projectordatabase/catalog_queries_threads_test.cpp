#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "projectordatabase/catalog_queries.h"
#include "projectordatabase/catalog_test_support.h"

namespace common_drave {
namespace {

// Warm-ups of every lens of projector 1 on their own threads, while other
// threads read the same models: each name ends with one cache entry, and
// every reader got that entry's mesh.
TEST(WarmLensModelsThreads, ConcurrentWarmUpsAndReadersShareOneMeshPerModel) {
  testing::CatalogDatabase fixture;
  std::shared_ptr<const ProjectorDatabase> db = fixture.shared();
  const std::vector<std::string> names = LensModelNamesOfProjector(*db, 1, 0);

  const std::vector<int32_t> left_out = {0, 10, 11, 12, 14, 15, 0, 10};
  std::vector<int32_t> warmed(left_out.size(), 0);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < left_out.size(); ++i) {
    threads.emplace_back([db, &warmed, &left_out, i] { warmed[i] = WarmLensModels(*db, 1, left_out[i]); });
  }
  std::vector<std::map<std::string, const Mesh3D*>> seen(4);
  for (auto& mine : seen) {
    threads.emplace_back([&db, &names, &mine] {
      for (int round = 0; round < 3; ++round) {
        for (auto it = names.rbegin(); it != names.rend(); ++it) mine[*it] = db->GetModel3DGeometry(*it);
      }
    });
  }
  for (std::thread& t : threads) t.join();

  const auto& cache = *db->GeometryCache();
  EXPECT_EQ(cache.meshes.size(), names.size());
  EXPECT_TRUE(cache.building.empty());
  for (const std::string& name : names) {
    const Mesh3D* mesh = db->GetModel3DGeometry(name);
    EXPECT_EQ(mesh == nullptr, name == "lens_broken") << name;
    for (const auto& mine : seen) EXPECT_EQ(mine.at(name), mesh) << name;
  }
  // Meshes per warm-up: lens_broken gives none; lenses 10 and 12 share a
  // model, so leaving out either still warms it.
  EXPECT_EQ(warmed, (std::vector<int32_t>{3, 3, 2, 3, 3, 2, 3, 3}));
}

TEST(WarmLensModelsThreads, AStopRequestedBeforehandWarmsNothing) {
  testing::CatalogDatabase fixture;
  std::stop_source stop;
  stop.request_stop();
  EXPECT_EQ(WarmLensModels(*fixture.shared(), 1, 0, stop.get_token()), 0);
  EXPECT_TRUE(fixture.shared()->GeometryCache()->meshes.empty());
}

}  // namespace
}  // namespace common_drave
