/*
 * Gives a test its own database, built from SQL fixtures, written to disk with its model documents
 * and then loaded from that file. The constructor does the work in that order, and a failing step
 * is recorded as a test failure. The models range from usable boxes to a procedural document, an
 * empty mesh list and text that is not JSON, so tests can cover both good and bad geometry.
 */
#pragma once

// Test helper: the catalog fixture database (testdata/catalog.sql) with its
// model documents, loaded from a file in a private scratch folder.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "projectordatabase/database_test_support.h"
#include "projectordatabase/model3d_test_files.h"
#include "projectordatabase/projector_database.h"

namespace common_drave::testing {

// A box spanning (0, 0, 0) to (w, h, d) as a document of one part with two faces.
inline std::string BoxDocument(double w, double h, double d) {
  const auto n = [](double v) { return std::to_string(v); };
  // The four corners are numbered 0 to 3, and the two triangles share the edge from 1 to 2. Corner
  // 3 alone carries the depth, so without it the bounds would be flat.
  return "{\"meshes\": [{\"vertices\": [[0, 0, 0], [" + n(w) + ", 0, 0], [0, " + n(h) + ", 0], [" + n(w) + ", " +
         n(h) + ", " + n(d) + "]], \"faces\": [[0, 1, 2], [1, 3, 2]]}]}";
}

class CatalogDatabase {
 public:
  CatalogDatabase() {
    // EXPECT is used because GoogleTest's ASSERT macros return from the function, which a
    // constructor does not allow.
    EXPECT_TRUE(folder_.ok());
    const auto path = folder_ / "catalog.db";
    const std::string sql = Fixtures({"base_tables.sql", "series.sql", "projectors_v1.sql", "lenses_v1.sql",
                                      "relations_v1.sql", "frames_v1.sql", "catalog.sql"});
    const std::string procedural =
        R"({"format": "talvo.procedural3d", "version": 1, "kind": "lens", "lens": {"diameter": 0.2}})";
    EXPECT_EQ(BuildModel3DFile(path, sql,
                               {{"rig_model", BoxDocument(2.0, 1.0, 0.5), "json", std::nullopt},
                                {"cap_model", BoxDocument(0.1, 0.1, 0.02), "json", std::nullopt},
                                {"frame_proc", procedural, "procedural", std::nullopt},
                                {"frame_broken", "{", "json", std::nullopt},
                                {"frame_empty", R"({"meshes": []})", "json", std::nullopt},
                                {"lens_a", BoxDocument(0.2, 0.2, 0.3), "json", std::nullopt},
                                {"lens_b", BoxDocument(0.2, 0.2, 0.4), "json", std::nullopt},
                                {"lens_c", BoxDocument(0.3, 0.3, 0.5), "json", std::nullopt},
                                {"lens_broken", "not json", "json", std::nullopt}}),
              "");
    db_ = std::make_shared<ProjectorDatabase>(path);
    EXPECT_TRUE(db_->Load());
  }

  const ProjectorDatabase& db() const { return *db_; }
  const std::shared_ptr<ProjectorDatabase>& shared() const { return db_; }

 private:
  // Declared before the database, so it is destroyed after the fixture's own reference to it.
  ScratchFolder folder_;
  std::shared_ptr<ProjectorDatabase> db_;
};

}  // namespace common_drave::testing
