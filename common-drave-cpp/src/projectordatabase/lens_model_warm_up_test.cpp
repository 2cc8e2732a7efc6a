#include "projectordatabase/lens_model_warm_up.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "projectordatabase/catalog_queries.h"
#include "projectordatabase/catalog_test_support.h"

namespace common_drave {
namespace {

// Warm-up threads for every lens of projector 1, started while other threads
// read the same models: each name ends with one cache entry, and every reader
// got that entry's mesh.
TEST(LensModelWarmUps, ConcurrentWarmUpsAndReadersShareOneMeshPerModel) {
  testing::CatalogDatabase fixture;
  std::shared_ptr<const ProjectorDatabase> db = fixture.shared();
  const std::vector<std::string> names = LensModelNamesOfProjector(*db, 1, 0);

  LensModelWarmUps warm_ups;
  for (const int32_t left_out : {0, 10, 11, 12, 14, 15, 0, 10}) EXPECT_TRUE(warm_ups.Start(db, 1, left_out));

  std::vector<std::map<std::string, const Mesh3D*>> seen(4);
  std::vector<std::thread> readers;
  for (auto& mine : seen) {
    readers.emplace_back([&db, &names, &mine] {
      for (int round = 0; round < 3; ++round) {
        for (auto it = names.rbegin(); it != names.rend(); ++it) mine[*it] = db->GetModel3DGeometry(*it);
      }
    });
  }
  for (std::thread& t : readers) t.join();
  warm_ups.Wait();
  EXPECT_EQ(warm_ups.Running(), 0);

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
  EXPECT_EQ(warm_ups.ModelsWarmed(), 3 + 3 + 2 + 3 + 3 + 2 + 3 + 3);
}

// The warm-up keeps its own reference: the database outlives the caller's.
TEST(LensModelWarmUps, ThreadHoldsTheDatabase) {
  auto fixture = std::make_unique<testing::CatalogDatabase>();
  std::shared_ptr<const ProjectorDatabase> db = fixture->shared();
  std::weak_ptr<const ProjectorDatabase> watch = db;
  LensModelWarmUps warm_ups;
  ASSERT_TRUE(warm_ups.Start(std::move(db), 1, 0));
  warm_ups.Wait();
  EXPECT_EQ(warm_ups.ModelsWarmed(), 3);
  fixture.reset();
  EXPECT_TRUE(watch.expired());  // released by the ended thread
}

TEST(LensModelWarmUps, StopRefusesLaterStartsAndEndsTheThreads) {
  testing::CatalogDatabase fixture;
  LensModelWarmUps warm_ups;
  EXPECT_FALSE(warm_ups.Start(nullptr, 1, 0));
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(warm_ups.Start(fixture.shared(), 1, 0));
  warm_ups.StopAndWait();
  EXPECT_EQ(warm_ups.Running(), 0);
  EXPECT_LE(warm_ups.ModelsWarmed(), 4 * 3);
  EXPECT_FALSE(warm_ups.Start(fixture.shared(), 1, 0));
  warm_ups.StopAndWait();  // a second stop is harmless
}

// The owner may go first: its destructor stops and waits.
TEST(LensModelWarmUps, DestructionWaitsForRunningThreads) {
  testing::CatalogDatabase fixture;
  std::weak_ptr<const ProjectorDatabase> watch = fixture.shared();
  {
    LensModelWarmUps warm_ups;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(warm_ups.Start(fixture.shared(), 1, 0));
  }
  EXPECT_EQ(watch.use_count(), 1);  // only the fixture's reference is left
}

}  // namespace
}  // namespace common_drave
