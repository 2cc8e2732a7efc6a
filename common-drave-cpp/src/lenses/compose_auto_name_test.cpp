/*
 * Checks the composed head, model and lens part against a small JSON database that holds complete
 * rows and rows with gaps. One table of projector and lens ids runs through ComposeAutoName, and a
 * last check covers the joined text.
 */
#include "lenses/compose_auto_name.h"

#include <gtest/gtest.h>

#include "projectordatabase/projector_database.h"

namespace common_drave {
namespace {

// Projector 12 names a brand that has no row, 13 has neither label nor ref, and -4 is listed
// although ComposeAutoName must refuse it by its id before the lookup.
constexpr const char* kDatabase = R"({
  "brands": [{"id_brand": 1, "label": "Acme"}, {"id_brand": 2, "label": ""}],
  "projectors": [
    {"id_projector": 10, "id_brand": 1, "label": "M1", "ref": "R1"},
    {"id_projector": 11, "id_brand": 1, "ref": "R2"},
    {"id_projector": 12, "id_brand": 9, "label": "Orphan"},
    {"id_projector": 13, "id_brand": 2},
    {"id_projector": -4, "id_brand": 1, "label": "Negative"}
  ],
  "lenses": [
    {"id_lens": 5, "label": "LW", "ref": "LR5"},
    {"id_lens": 6, "ref": "LR6"},
    {"id_lens": 7}
  ]
})";

TEST(ComposeAutoName, NamesFromTheDatabaseRows) {
  ProjectorDatabase db("");
  ASSERT_TRUE(db.LoadFromJson(kDatabase));
  struct Case {
    int32_t projector;
    int32_t lens;
    const char* head;
    const char* model;
    const char* lens_part;
  };
  // Lenses 5, 6 and 7 step through the fallback: the label LW, then the ref LR6, then the word
  // Lens.
  const Case cases[] = {
      {10, 5, "Acme M1", "M1", "LW"},
      {10, 6, "Acme M1", "M1", "LR6"},
      {10, 7, "Acme M1", "M1", "Lens"},
      {10, 0, "Acme M1", "M1", ""},
      {10, 99, "Acme M1", "M1", ""},   // no such lens: no lens part
      {10, -5, "Acme M1", "M1", ""},
      {11, 5, "Acme R2", "R2", "LW"},
      {12, 5, "Orphan", "Orphan", "LW"},  // missing brand row
      {13, 0, "Projector", "Projector", ""},  // brand without label
      {0, 5, "", "", ""},
      {99, 5, "", "", ""},
      {-4, 5, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.projector << "/" << c.lens);
    const AutoName n = ComposeAutoName(db, c.projector, c.lens);
    EXPECT_EQ(n.head, c.head);
    EXPECT_EQ(n.model, c.model);
    EXPECT_EQ(n.lens, c.lens_part);
  }
  EXPECT_EQ(ComposeAutoName(db, 10, 5).Full(), "Acme M1 – LW");
}

}  // namespace
}  // namespace common_drave
