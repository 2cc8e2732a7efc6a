/*
 * Tests the relation queries, the geometry cache and the on-demand reads of ProjectorDatabase.
 * Relation order is checked on tables loaded from JSON, while most other database tests build a
 * fresh SQLite file in a scratch folder and load it first. The cache is tested both directly, with
 * builders that count their calls, and through the database, where a mesh comes from the stored
 * model file. The threaded tests hold their threads at a common start, join them, and only then
 * compare the pointers each one received.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "projectordatabase/database_test_support.h"
#include "projectordatabase/model3d_geometry_cache.h"
#include "projectordatabase/model3d_test_files.h"
#include "projectordatabase/projector_database.h"

namespace common_drave {
namespace {

namespace fs = std::filesystem;

// Row is deduced from the pointer list, and the callable picks the identifier, so one helper
// serves several row types.
template <typename Row, typename Id>
std::vector<int32_t> Ids(const std::vector<const Row*>& rows, Id id) {
  std::vector<int32_t> ids;
  for (const Row* row : rows) ids.push_back(id(*row));
  return ids;
}

std::vector<int32_t> LensIds(const std::vector<const LensRow*>& rows) {
  return Ids(rows, [](const LensRow& r) { return r.IdLens; });
}

// ---------------------------------------------------------------------------
// Relation queries.

TEST(RelationQueriesTest, LensesOfProjectorFollowPriorityThenTableOrder) {
  // The relations include a lens 99 and a projector 77 that have no row of their own, to show how
  // each direction treats a dangling reference.
  ProjectorDatabase db("");
  ASSERT_TRUE(db.LoadFromJson(R"({
    "projectors": [{"id_projector": 1}, {"id_projector": 2}, {"id_projector": 3}],
    "lenses": [{"id_lens": 10}, {"id_lens": 11}, {"id_lens": 12}, {"id_lens": 13}, {"id_lens": 14}],
    "relations": [
      {"id_projo": 1, "id_lens": 10, "priority_lenses_range": 2},
      {"id_projo": 1, "id_lens": 11, "priority_lenses_range": 0},
      {"id_projo": 1, "id_lens": 12, "priority_lenses_range": 1},
      {"id_projo": 1, "id_lens": 13, "priority_lenses_range": 0},
      {"id_projo": 2, "id_lens": 14, "priority_lenses_range": 5},
      {"id_projo": 2, "id_lens": 99, "priority_lenses_range": 0},
      {"id_projo": 2, "id_lens": 13, "priority_lenses_range": -3},
      {"id_projo": 2, "id_lens": 10, "priority_lenses_range": 5},
      {"id_projo": 77, "id_lens": 12}
    ]})"));
  // Lenses 11 and 13 tie at priority 0, and 11 comes first because its relation stands earlier.
  // Then follow 12 with 1 and 10 with 2.
  EXPECT_EQ(LensIds(db.LensesOfProjector(1)), (std::vector<int32_t>{11, 13, 12, 10}));
  // Signed priorities, equal ones in table order, and the missing lens 99 skipped.
  EXPECT_EQ(LensIds(db.LensesOfProjector(2)), (std::vector<int32_t>{13, 14, 10}));
  // Projector 3 exists but has no relation, and projector 4 does not exist; both give an empty
  // list.
  EXPECT_TRUE(db.LensesOfProjector(3).empty());
  EXPECT_TRUE(db.LensesOfProjector(4).empty());
  // The pointers are the table's rows.
  EXPECT_EQ(db.LensesOfProjector(1)[0], db.FindLens(11));

  auto projector_ids = [](const std::vector<const ProjectorRow*>& rows) {
    return Ids(rows, [](const ProjectorRow& r) { return r.IdProjector; });
  };
  // Lens 13 has priority 0 for projector 1 and -3 for projector 2, yet projector 1 comes first:
  // this direction follows table order.
  EXPECT_EQ(projector_ids(db.ProjectorsOfLens(13)), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(projector_ids(db.ProjectorsOfLens(10)), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(projector_ids(db.ProjectorsOfLens(12)), (std::vector<int32_t>{1}));  // projector 77 is missing
  EXPECT_EQ(projector_ids(db.ProjectorsOfLens(99)), (std::vector<int32_t>{2}));  // no such lens, yet related
  EXPECT_TRUE(db.ProjectorsOfLens(42).empty());
}

// Gives each test its own database file and an instance already loaded from it, so a test may
// delete or copy the file without affecting the others.
class FileDatabaseTest : public ::testing::Test {
 protected:
  // A fatal assertion here makes GoogleTest skip the test body, so tests can use db_ without
  // checking it.
  void SetUp() override {
    ASSERT_TRUE(folder_.ok());
    path_ = folder_ / "projectors.db";
    const std::string sql = testing::Fixtures({"base_tables.sql", "series.sql", "projectors_v1.sql",
                                               "lenses_v1.sql", "relations_v1.sql", "frames_v1.sql",
                                               "on_demand_reads.sql"});
    const std::string mesh = R"({"meshes": [{"vertices": [[0, 0, 0], [1, 0, 0], [0, 1, 0]], "faces": [[0, 1, 2]]}]})";
    // The four models cover a plain mesh, a model with a direction node and a non-ASCII label,
    // text that is not valid JSON, and a row with no file at all. An empty return string means
    // that the build succeeded.
    ASSERT_EQ(testing::BuildModel3DFile(path_, sql,
                                        {{"body_a", mesh, "json", "2024-03-01"},
                                         {"lens_10", "{\"nodes\": [{\"name\": \"Dir\"}], \"label\": \"\xC3\xA9\"}", "json",
                                          std::nullopt},
                                         {"broken", "{", "json", std::nullopt},
                                         {"bare", std::nullopt, std::nullopt, std::nullopt}}),
              "");
    // The file must be complete before this point, since Load reads the tables that the relation
    // queries work on.
    db_ = std::make_shared<ProjectorDatabase>(path_);
    ASSERT_TRUE(db_->Load());
  }

  // Members are destroyed in reverse order, so the fixture lets go of the database before the
  // folder that holds its file.
  testing::ScratchFolder folder_;
  fs::path path_;
  std::shared_ptr<ProjectorDatabase> db_;
};

TEST_F(FileDatabaseTest, AccessoryAndConflictListsKeepTableOrder) {
  // A generic lambda, because the three queries return different row types that share only the
  // IdAccessory field.
  auto accessory_ids = [](const auto& rows) {
    std::vector<int32_t> ids;
    for (const auto* row : rows) ids.push_back(row->IdAccessory);
    return ids;
  };
  // The load orders these tables by accessory; the queries keep that order.
  EXPECT_EQ(accessory_ids(db_->RelationAccessoriesOf(1, 10)), (std::vector<int32_t>{100, 103}));
  EXPECT_EQ(accessory_ids(db_->RelationAccessoriesOf(1, 11)), (std::vector<int32_t>{103}));
  // The pair 1/10 has accessories but 10/1 has none, which shows that the key depends on the order
  // of its parts.
  EXPECT_TRUE(db_->RelationAccessoriesOf(10, 1).empty());
  EXPECT_EQ(accessory_ids(db_->ProjectorAccessoriesOf(1)), (std::vector<int32_t>{100, 101}));
  EXPECT_EQ(accessory_ids(db_->ProjectorAccessoriesOf(2)), (std::vector<int32_t>{101}));
  EXPECT_TRUE(db_->ProjectorAccessoriesOf(3).empty());
  EXPECT_EQ(accessory_ids(db_->ConflictsOf(1, 10)), (std::vector<int32_t>{100, 103}));
  EXPECT_TRUE(db_->ConflictsOf(1, 11).empty());

  struct Case {
    int32_t projector, lens, accessory, type;
  };
  // Zero is expected in several ways: the pair has conflicts but not for accessory 101, the pair
  // 1/11 has none, the pair 9/9 is unknown, and 10/1 is a swapped pair.
  const Case cases[] = {{1, 10, 103, 2}, {1, 10, 100, 1}, {1, 10, 101, 0},  // others only
                        {1, 11, 103, 0}, {9, 9, 103, 0},  {10, 1, 103, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(db_->ConflictTypeOf(c.projector, c.lens, c.accessory), c.type)
        << c.projector << "/" << c.lens << "/" << c.accessory;
  }

  const auto slots = db_->Model3DMaterialsOf("body_a");
  ASSERT_EQ(slots.size(), 2u);
  EXPECT_EQ(slots[0]->SlotIndex, 0);
  EXPECT_EQ(slots[0]->SlotName, "Chassis");
  EXPECT_EQ(slots[1]->SlotIndex, 1);
  EXPECT_EQ(db_->Model3DMaterialsOf("body_b").size(), 1u);
  EXPECT_TRUE(db_->Model3DMaterialsOf("").empty());
  // Model names are matched exactly, including case.
  EXPECT_TRUE(db_->Model3DMaterialsOf("BODY_A").empty());
}

// ---------------------------------------------------------------------------
// Model geometry and its cache.

TEST_F(FileDatabaseTest, GeometryIsBuiltOnceAndKeptAlsoWhenItFails) {
  // The empty name gives null and, unlike other names that fail, leaves no entry in the cache.
  EXPECT_EQ(db_->GetModel3DGeometry(""), nullptr);
  EXPECT_TRUE(db_->GeometryCache()->meshes.empty());

  const Mesh3D* body = db_->GetModel3DGeometry("body_a");
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->vertices.size(), 3u);
  // The same address, not merely an equal mesh, shows that the second request was answered from
  // the cache.
  EXPECT_EQ(db_->GetModel3DGeometry("body_a"), body);

  const Mesh3D* lens = db_->GetModel3DGeometry("lens_10");
  ASSERT_NE(lens, nullptr);
  EXPECT_TRUE(lens->has_projection_direction);

  // Three ways to fail: unparsable text, a row without a file, and no row. Each name is asked
  // twice, so the second answer must come from the stored null.
  for (const char* name : {"broken", "bare", "missing"}) {
    EXPECT_EQ(db_->GetModel3DGeometry(name), nullptr) << name;
    EXPECT_EQ(db_->GetModel3DGeometry(name), nullptr) << name;
  }
  {
    std::lock_guard lock(db_->GeometryCache()->mutex);
    // Five entries: body_a, lens_10 and the three failed names. Failures take a place in the cache
    // just as meshes do.
    EXPECT_EQ(db_->GeometryCache()->meshes.size(), 5u);
    EXPECT_TRUE(db_->GeometryCache()->building.empty());
  }

  // A cached failure is not retried: the file may change, the answer does not.
  fs::remove(path_);
  // With the file gone, the first two answers can come only from the cache. "other" was never
  // asked before, so its read fails now.
  EXPECT_EQ(db_->GetModel3DGeometry("body_a"), body);
  EXPECT_EQ(db_->GetModel3DGeometry("missing"), nullptr);
  EXPECT_EQ(db_->GetModel3DGeometry("other"), nullptr);
}

TEST(GeometryCacheTest, FailedBuildIsCachedAndBuiltOnce) {
  Model3DGeometryCache cache;
  int builds = 0;
  // Returns a typed empty pointer, not nullptr, so that the lambda's return type is the unique_ptr
  // that a successful build would give.
  auto fail = [&] {
    ++builds;
    return std::unique_ptr<Mesh3D>();
  };
  EXPECT_EQ(FindOrBuildModel3DGeometry(cache, "m", fail), nullptr);
  EXPECT_EQ(FindOrBuildModel3DGeometry(cache, "m", fail), nullptr);
  EXPECT_EQ(builds, 1);
  // The entry exists and holds null. Its presence is what separates a failed build from a name
  // never requested.
  EXPECT_EQ(cache.meshes.count("m"), 1u);
}

TEST(GeometryCacheTest, ThrowingBuildLeavesNoEntryAndNoWaiterBehind) {
  Model3DGeometryCache cache;
  int builds = 0;
  // An exception is treated differently from a null result: it reaches the caller and nothing is
  // cached.
  EXPECT_THROW(FindOrBuildModel3DGeometry(cache, "m",
                                          [&]() -> std::unique_ptr<Mesh3D> {
                                            ++builds;
                                            throw std::runtime_error("no memory");
                                          }),
               std::runtime_error);
  EXPECT_TRUE(cache.meshes.empty());
  // A name left in building would look like a build still under way, and a later request could
  // wait for it without end.
  EXPECT_TRUE(cache.building.empty());
  const Mesh3D* mesh = FindOrBuildModel3DGeometry(cache, "m", [&] {
    ++builds;
    return std::make_unique<Mesh3D>();
  });
  EXPECT_NE(mesh, nullptr);
  // The second request ran its own builder, so a build that threw can be retried, whereas one that
  // returned null cannot.
  EXPECT_EQ(builds, 2);
}

// One build of "slow" is held open: a request for another name is served and
// built meanwhile (the lock is not held while building), and a second
// request for "slow" waits for the first build instead of starting its own.
TEST(GeometryCacheTest, BuildingOneNameBlocksNeitherTheCacheNorOtherNames) {
  Model3DGeometryCache cache;
  // Atomic because both builders for "slow" could run on different threads if the cache failed to
  // hold the second one back.
  std::atomic<int> slow_builds{0};
  // started reports that the first builder is running, and release lets it finish; together they
  // fix the order of events without relying on timing.
  std::promise<void> started, release;
  std::shared_future<void> released = release.get_future().share();

  auto slow = std::async(std::launch::async, [&] {
    return FindOrBuildModel3DGeometry(cache, "slow", [&] {
      ++slow_builds;
      started.set_value();
      released.wait();
      return std::make_unique<Mesh3D>();
    });
  });
  // Without this wait "other" might be requested before "slow" is being built, and the test would
  // pass without showing anything.
  started.get_future().wait();

  auto other = std::async(std::launch::async, [&] {
    return FindOrBuildModel3DGeometry(cache, "other", [] { return std::make_unique<Mesh3D>(); });
  });
  // A deadlock guard, not a speed check.
  ASSERT_EQ(other.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_NE(other.get(), nullptr);

  // This builder would count as a second slow build. It should never run, because the name is
  // already being built.
  auto waiter = std::async(std::launch::async, [&] {
    return FindOrBuildModel3DGeometry(cache, "slow", [&] {
      ++slow_builds;
      return std::make_unique<Mesh3D>();
    });
  });
  // The waiter cannot finish before the held build does; give it a chance to
  // queue up, then let the build finish.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  release.set_value();
  // Both futures are collected before the counter is read, so no builder can still be running when
  // it is checked.
  const Mesh3D* first = slow.get();
  EXPECT_EQ(waiter.get(), first);
  EXPECT_EQ(slow_builds.load(), 1);
}

// Sixteen threads ask at once for names shared between them and names of
// their own: every name is built exactly once and everyone gets its mesh.
TEST(GeometryCacheTest, ConcurrentFirstRequestsBuildEachNameOnce) {
  constexpr int kThreads = 16;
  std::mutex counts_mutex;
  std::map<std::string, int> builds;
  auto build_for = [&](const std::string& name) {
    // The name is captured by value so that the returned builder does not depend on the string
    // passed to build_for; the counters stay shared by reference.
    return [&, name] {
      {
        // Builders for different names run at the same time, so the shared map needs its own lock.
        std::lock_guard lock(counts_mutex);
        ++builds[name];
      }
      // Gives other threads a chance to ask for the same name while this build is counted but not
      // yet finished.
      std::this_thread::yield();
      if (name.starts_with("fail")) return std::unique_ptr<Mesh3D>();
      auto mesh = std::make_unique<Mesh3D>();
      mesh->slot_names.push_back(name);
      return mesh;
    };
  };

  // Each round starts from an empty cache, since only first requests can race; repeating it tries
  // more thread interleavings.
  for (int round = 0; round < 20; ++round) {
    Model3DGeometryCache fresh;
    builds.clear();
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    // Sized before the threads start, so each thread appends only to its own inner vector and the
    // outer one never moves.
    std::vector<std::vector<const Mesh3D*>> seen(kThreads);
    for (int t = 0; t < kThreads; ++t) {
      // t is captured by value because the loop goes on changing it while the thread runs.
      threads.emplace_back([&, t] {
        // Integer division pairs neighbours: threads 4 and 5 both ask for "pair2", while "own4"
        // and "own5" are each asked for once.
        const std::vector<std::string> names = {"shared", "fail_shared", "pair" + std::to_string(t / 2),
                                                "own" + std::to_string(t)};
        // Every thread counts itself in and then spins until all sixteen have arrived, so the
        // first requests come close together.
        ++ready;
        while (ready.load() < kThreads) std::this_thread::yield();
        for (const std::string& name : names) {
          seen[t].push_back(FindOrBuildModel3DGeometry(fresh, name, build_for(name)));
        }
      });
    }
    for (std::thread& thread : threads) thread.join();

    // Two names shared by all, 16 / 2 = 8 pair names and 16 own names make 26 distinct builds.
    ASSERT_EQ(builds.size(), 2u + kThreads / 2 + kThreads);
    for (const auto& [name, count] : builds) EXPECT_EQ(count, 1) << name;
    for (int t = 0; t < kThreads; ++t) {
      EXPECT_EQ(seen[t][0], seen[0][0]);
      // Fatal, because the next check dereferences the pointer.
      ASSERT_NE(seen[t][0], nullptr);
      EXPECT_EQ(seen[t][0]->slot_names.at(0), "shared");
      // The failed shared name gives null to every thread, whether it ran the build or waited for
      // it.
      EXPECT_EQ(seen[t][1], nullptr);
      // Flipping the lowest bit gives the partner thread: 4 and 5 map to each other, as do 0 and
      // 1.
      EXPECT_EQ(seen[t][2], seen[t ^ 1][2]);
      EXPECT_EQ(seen[t][3]->slot_names.at(0), "own" + std::to_string(t));
    }
    EXPECT_TRUE(fresh.building.empty());
  }
}

// The same through the database: concurrent first requests of models read
// from the file all see one cached mesh per name.
TEST_F(FileDatabaseTest, ConcurrentGeometryRequestsShareOneMeshPerName) {
  constexpr int kThreads = 16;
  const std::vector<std::string> names = {"body_a", "lens_10", "broken", "missing"};
  std::atomic<int> ready{0};
  std::vector<std::vector<const Mesh3D*>> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      ++ready;
      while (ready.load() < kThreads) std::this_thread::yield();
      for (std::size_t i = 0; i < names.size(); ++i) {
        // The start is rotated by thread number, so thread 0 begins with body_a and thread 1 with
        // lens_10. Different names are thus built at once while each name is still requested by
        // all threads.
        seen[t].push_back(db_->GetModel3DGeometry(names[(i + t) % names.size()]));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      // All threads have been joined, so this request reads the settled cache, and the same
      // rotation finds the name that was asked for at position i.
      EXPECT_EQ(seen[t][i], db_->GetModel3DGeometry(names[(i + t) % names.size()]));
    }
  }
  EXPECT_NE(db_->GetModel3DGeometry("body_a"), nullptr);
  EXPECT_EQ(db_->GetModel3DGeometry("broken"), nullptr);
  // The lock is taken after the last geometry request, and none follows while it is held.
  std::lock_guard lock(db_->GeometryCache()->mutex);
  // Four entries, one per name, although two of them hold null.
  EXPECT_EQ(db_->GeometryCache()->meshes.size(), names.size());
}

// ---------------------------------------------------------------------------
// On-demand reads.

TEST_F(FileDatabaseTest, ReadTextureNeedsImageData) {
  TextureBlob blob;
  ASSERT_TRUE(db_->ReadTexture(7, blob));
  EXPECT_EQ(blob.FileName, "grain.png");
  EXPECT_EQ(blob.MimeType, "image/png");
  // The data contains a zero byte before its end, so a read that stopped at a terminator would
  // come back short.
  EXPECT_EQ(blob.FileData, (std::vector<uint8_t>{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0xFF}));

  TextureBlob bare;
  // Only the image data is required: a texture whose name and type are empty still reads
  // successfully.
  ASSERT_TRUE(db_->ReadTexture(10, bare));
  EXPECT_TRUE(bare.FileName.empty());
  EXPECT_TRUE(bare.MimeType.empty());
  EXPECT_EQ(bare.FileData, (std::vector<uint8_t>{1}));

  // Recognisable values in all three fields, so a partial write before a failed return would show
  // up.
  const TextureBlob sentinel{"keep.png", "image/keep", {42}};
  // 0 and -5 are refused before the file is opened; the other ids get as far as the query and fail
  // on the row or its data.
  for (const int32_t id : {0, -5, 8, 9, 999}) {
    TextureBlob untouched = sentinel;
    EXPECT_FALSE(db_->ReadTexture(id, untouched)) << id;
    EXPECT_EQ(untouched.FileName, sentinel.FileName) << id;
    EXPECT_EQ(untouched.MimeType, sentinel.MimeType) << id;
    EXPECT_EQ(untouched.FileData, sentinel.FileData) << id;
  }
}

TEST_F(FileDatabaseTest, ReadModel3DFileGivesTheStoredTexts) {
  std::string file = "old", format = "old";
  ASSERT_TRUE(db_->ReadModel3DFile("body_a", file, format));
  EXPECT_EQ(format, "json");
  EXPECT_NE(file.find("\"meshes\""), std::string::npos);
  // The strings still hold the model read just before, so this also shows that a row without
  // content overwrites them with empty text.
  ASSERT_TRUE(db_->ReadModel3DFile("bare", file, format));
  EXPECT_TRUE(file.empty());
  EXPECT_TRUE(format.empty());

  file = "old";
  format = "old";
  // A missing row and an empty name both leave the outputs alone, unlike the bare row above.
  EXPECT_FALSE(db_->ReadModel3DFile("missing", file, format));
  EXPECT_FALSE(db_->ReadModel3DFile("", file, format));
  EXPECT_EQ(file, "old");
  EXPECT_EQ(format, "old");
}

TEST_F(FileDatabaseTest, ListingsAreOrderedAndMeasured) {
  // Sorted by name, not by insertion: the second letters a, o and r put bare, body_a and broken in
  // that order, ahead of lens_10.
  const std::vector<Model3DInfo> models = db_->ListModel3D();
  ASSERT_EQ(models.size(), 4u);
  EXPECT_EQ(models[0].Model3DName, "bare");
  EXPECT_TRUE(models[0].FileFormat.empty());
  EXPECT_EQ(models[0].ByteLength, 0);
  EXPECT_EQ(models[1].Model3DName, "body_a");
  EXPECT_EQ(models[1].CreatedAt, "2024-03-01");
  EXPECT_EQ(models[2].Model3DName, "broken");
  EXPECT_EQ(models[2].ByteLength, 1);
  EXPECT_EQ(models[3].Model3DName, "lens_10");
  EXPECT_TRUE(models[3].CreatedAt.empty());
  // LENGTH of a text counts characters: the two-byte "é" counts once.
  std::string file, format;
  ASSERT_TRUE(db_->ReadModel3DFile("lens_10", file, format));
  EXPECT_EQ(models[3].ByteLength, static_cast<int64_t>(file.size()) - 1);

  const std::vector<TextureInfo> textures = db_->ListTextures();
  std::vector<std::string> labels;
  for (const TextureInfo& t : textures) labels.push_back(t.Label);
  // The order follows the labels, not the ids: the first entry has id 11.
  EXPECT_EQ(labels, (std::vector<std::string>{"A first label", "Absent image", "Bare image", "Chassis grain",
                                              "Empty image"}));
  EXPECT_EQ(textures[0].IdTexture, 11);
  EXPECT_EQ(textures[0].MimeType, "image/jpeg");
  EXPECT_EQ(textures[0].ByteLength, 4);
  // An entry without image data is still listed, with length 0.
  EXPECT_EQ(textures[1].ByteLength, 0);
  EXPECT_TRUE(textures[2].FileName.empty());
  EXPECT_EQ(textures[3].ByteLength, 10);

  const std::vector<SchemaMetadataRow> notes = db_->ListSchemaMetadata();
  // Sorted by table and then by column, so HasQuadPixelDrive comes before Width within projectors.
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(notes[0].TableName, "projectors");
  EXPECT_EQ(notes[0].ColumnName, "HasQuadPixelDrive");
  EXPECT_EQ(notes[1].ColumnName, "Width");
  EXPECT_TRUE(notes[1].Description.empty());
  EXPECT_EQ(notes[2].TableName, "relations");
}

// Runs the same reads on a packed copy and on a plain copy, both in a folder with an accented name
// and the plain one with an accented file name as well.
TEST_F(FileDatabaseTest, ReadsWorkOnPackedDatabasesAndNonAsciiPaths) {
  const fs::path folder = folder_ / fs::path(u8"données");
  fs::create_directory(folder);
  const fs::path packed = folder / fs::path(u8"projecteurs.db.enc");
  ASSERT_EQ(testing::PackFile(path_, packed), "");
  const fs::path plain = folder / fs::path(u8"projecteurs é.db");
  fs::copy_file(path_, plain);

  for (const fs::path& path : {packed, plain}) {
    // Load is not called: these reads open the file themselves and do not need the tables in
    // memory.
    const ProjectorDatabase db(path);
    TextureBlob blob;
    EXPECT_TRUE(db.ReadTexture(7, blob)) << path;
    EXPECT_EQ(db.ListModel3D().size(), 4u) << path;
    EXPECT_EQ(db.ListTextures().size(), 5u) << path;
    EXPECT_EQ(db.ListSchemaMetadata().size(), 3u) << path;
    std::string file, format;
    EXPECT_TRUE(db.ReadModel3DFile("body_a", file, format)) << path;
    EXPECT_NE(db.GetModel3DGeometry("body_a"), nullptr) << path;
  }
}

TEST(OnDemandReadsTest, NothingWithoutAReadableFileOrTable) {
  testing::ScratchFolder folder;
  ASSERT_TRUE(folder.ok());
  const fs::path empty = folder / "no_tables.db";
  // This file opens as a valid database but lacks the tables, so the failure comes when the query
  // is prepared, not at the connection.
  ASSERT_EQ(testing::BuildSqliteFile(empty, "CREATE TABLE Other (a INTEGER);"), "");
  ProjectorDatabase from_json("ignored");
  // Loading from JSON succeeds without a database file, yet the on-demand reads still go to the
  // path given to the constructor and find nothing.
  ASSERT_TRUE(from_json.LoadFromJson("{}"));
  const ProjectorDatabase missing(folder / "missing.db");
  const ProjectorDatabase no_tables(empty);

  // The list type is spelled out because from_json is not const while the other two are, so the
  // element type could not be deduced from the addresses.
  for (const ProjectorDatabase* db : std::initializer_list<const ProjectorDatabase*>{&from_json, &missing, &no_tables}) {
    TextureBlob blob;
    std::string file, format;
    EXPECT_FALSE(db->ReadTexture(1, blob));
    EXPECT_FALSE(db->ReadModel3DFile("body_a", file, format));
    EXPECT_TRUE(db->ListModel3D().empty());
    EXPECT_TRUE(db->ListTextures().empty());
    EXPECT_TRUE(db->ListSchemaMetadata().empty());
    // Geometry rests on the same file reads, so it gives null here instead of throwing.
    EXPECT_EQ(db->GetModel3DGeometry("body_a"), nullptr);
  }
}

}  // namespace
}  // namespace common_drave
