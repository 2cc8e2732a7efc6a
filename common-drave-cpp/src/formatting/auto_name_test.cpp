/*
 * Checks the automatic names from the single parts up to the rename built on them. Most tests walk
 * a table of literal inputs and expected texts, and each loop prints a text of its case on
 * failure. The last test has no table: it feeds each rename result back as the next input, so the
 * name and the remembered text are checked as a pair that must stay in step over many changes.
 */
#include "formatting/auto_name.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace common_drave {
namespace {

TEST(AutoName, SeparatorIsBlankEnDashBlank) {
  // The bytes are spelled out so that this check does not depend on how a dash typed in the source
  // is encoded: E2 80 93 is U+2013 in UTF-8, and three bytes with two blanks give the size 5.
  EXPECT_EQ(kAutoNameSeparator, "\x20\xE2\x80\x93\x20");
  EXPECT_EQ(kAutoNameSeparator.size(), 5u);
  EXPECT_EQ((AutoName{"B M1", "M1", "LW"}.Full()), "B M1 – LW");
  EXPECT_EQ((AutoName{"B M1", "M1", ""}.Full()), "B M1");
}

TEST(MakeAutoName, LabelsRefsAndPlaceholders) {
  struct Case {
    const char* brand;
    const char* label;
    const char* ref;
    bool has_lens;
    const char* lens_label;
    const char* lens_ref;
    const char* head;
    const char* model;
    const char* lens;
    const char* full;
  };
  // The first row passes a lens label with has_lens false, and the label must not reach the name.
  // In the fourth row both labels are empty, so R1 and LR stand in for them.
  const Case cases[] = {
      {"B", "", "", false, "LW", "", "B Projector", "Projector", "", "B Projector"},
      {"", "M1", "R1", true, "", "", "M1", "M1", "Lens", "M1 – Lens"},
      {"B", "M1", "R1", true, "LW", "LR", "B M1", "M1", "LW", "B M1 – LW"},
      {"B", "", "R1", true, "", "LR", "B R1", "R1", "LR", "B R1 – LR"},
      {"", "", "", false, "", "", "Projector", "Projector", "", "Projector"},
      {"Bé", "Modèle", "", true, "Zoom ±", "", "Bé Modèle", "Modèle", "Zoom ±", "Bé Modèle – Zoom ±"},
  };
  for (const Case& c : cases) {
    const AutoName n = MakeAutoName(c.brand, c.label, c.ref, c.has_lens, c.lens_label, c.lens_ref);
    EXPECT_EQ(n.head, c.head) << c.full;
    EXPECT_EQ(n.model, c.model) << c.full;
    EXPECT_EQ(n.lens, c.lens) << c.full;
    EXPECT_EQ(n.Full(), c.full);
  }
}

TEST(SplitAutoName, EnDashFirstThenHyphen) {
  struct Case {
    const char* name;
    const char* head;
    const char* lens;
  };
  // Only the first separator cuts, so "A – B – C" keeps "B – C" together as the lens. A dash
  // without its blanks is part of the name, and "A – " gives the same empty lens as a name with no
  // separator.
  const Case cases[] = {
      {"A – B – C", "A", "B – C"},
      {"A - B", "A", "B"},
      {"A–B", "A–B", ""},
      {"A-B", "A-B", ""},
      {"A - B – C", "A - B", "C"},  // the en dash wins wherever it stands
      {" – L", "", "L"},
      {"A – ", "A", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    const AutoName n = SplitAutoName(c.name);
    EXPECT_EQ(n.head, c.head) << c.name;
    EXPECT_EQ(n.model, "") << c.name;
    EXPECT_EQ(n.lens, c.lens) << c.name;
  }
}

TEST(ReplaceAllOccurrences, LeftToRightWithoutRescanning) {
  struct Case {
    const char* text;
    const char* from;
    const char* to;
    const char* expected;
  };
  // In "aaa" the pair at 0 is taken and the search goes on at 2, where a single "a" is left, hence
  // "ba". Turning "a" into "aa" would never end if inserted text were searched again.
  const Case cases[] = {
      {"aa", "a", "aa", "aaaa"},      {"aaa", "aa", "b", "ba"},   {"abcabc", "bc", "", "aa"},
      {"abc", "", "x", "abc"},        {"abc", "abcd", "x", "abc"}, {"", "a", "b", ""},
      {"LW and LW", "LW", "LT", "LT and LT"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReplaceAllOccurrences(c.text, c.from, c.to), c.expected) << c.text << " " << c.from;
  }
}

TEST(RenameWithAutoName, FollowsTheAutomaticPartsOfTheName) {
  struct Case {
    const char* current;
    const char* remembered;
    AutoName fresh;
    const char* name;
    const char* remember;
  };
  // The remembered text decides between two paths. Equal to the present name, or empty, it yields
  // the whole fresh name; otherwise only the remembered parts found in the name are exchanged, so
  // "Left " and " (2)" survive.
  const Case cases[] = {
      // Untouched automatic name: the fresh full name.
      {"B M1 – LW", "B M1 – LW", {"B M2", "M2", "LT"}, "B M2 – LT", "B M2 – LT"},
      {"Anything", "", {"B M2", "M2", "LT"}, "B M2 – LT", "B M2 – LT"},
      {"B M1", "B M1", {"B M2", "M2", ""}, "B M2", "B M2"},
      // Edited name: head and lens exchanged in place.
      {"Left B M1 – LW", "B M1 – LW", {"B M2", "M2", "LT"}, "Left B M2 – LT", "B M2 – LT"},
      {"B M1 – LW (2)", "B M1 – LW", {"B M1", "M1", "LT"}, "B M1 – LT (2)", "B M1 – LT"},
      // No lens part remembered, one fresh: the edited name stays.
      {"Stage B M1", "B M1", {"B M2", "M2", "LT"}, "Stage B M1", "B M2 – LT"},
      // The fresh name loses its lens: the stored text keeps the old lens part.
      {"Stage B M1 – LW", "B M1 – LW", {"B M2", "M2", ""}, "Stage B M2 – LW", "B M1 – LW"},
      // Neither has a lens part.
      {"Stage B M1", "B M1", {"B M2", "M2", ""}, "Stage B M2", "B M2"},
      // A remembered text written with a hyphen splits as well.
      {"Top B M1 - LW", "B M1 - LW", {"B M2", "M2", "LT"}, "Top B M2 - LT", "B M2 – LT"},
      // Every occurrence is exchanged.
      {"LW B M1 LW", "B M1 – LW", {"B M1", "M1", "LT"}, "LT B M1 LT", "B M1 – LT"},
      // Nothing of the remembered text left in the name: unchanged.
      {"My projector", "B M1 – LW", {"B M2", "M2", "LT"}, "My projector", "B M2 – LT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current);
    const AutoRenameResult r = RenameWithAutoName(c.current, c.remembered, c.fresh);
    // Checked first and fatally, since name and remember are unset in a result that is not valid.
    ASSERT_TRUE(r.valid);
    EXPECT_EQ(r.name, c.name);
    EXPECT_EQ(r.remember, c.remember);
  }
}

TEST(RenameWithAutoName, EmptyFreshHeadKeepsTheName) {
  EXPECT_FALSE(RenameWithAutoName("B M1 – LW", "B M1 – LW", AutoName{}).valid);
  // A model and a lens do not make up for the missing head, even where nothing is remembered and
  // the fresh name would otherwise be taken whole.
  EXPECT_FALSE(RenameWithAutoName("x", "", AutoName{"", "M", "LT"}).valid);
}

// An untouched name always follows the fresh name, and its remembered text
// is what the next rename recognises as untouched.
TEST(RenameWithAutoName, UntouchedNamesFollowEveryChange) {
  std::mt19937 rng(17);
  const char* brands[] = {"", "B", "Acme"};
  // Two models contain a separator themselves. "B Zoom – X – LW" would split into "B Zoom" and "X
  // – LW", so an untouched name has to be followed as a whole and not by its parts.
  const char* models[] = {"", "M1", "M - 2", "Zoom – X"};
  const char* lenses[] = {"", "LW", "LT"};
  // Both start empty, so the first round also covers an object that has no stored text yet.
  std::string name;
  std::string remembered;
  for (int i = 0; i < 500; ++i) {
    const bool has_lens = rng() % 2 == 0;
    // The ref "R" replaces an empty model label, so the fresh head is never empty and each rename
    // must be valid. Expected values come from fresh itself and do not depend on the order in
    // which the arguments draw their numbers.
    const AutoName fresh =
        MakeAutoName(brands[rng() % 3], models[rng() % 4], "R", has_lens, lenses[rng() % 3], "LR");
    const AutoRenameResult r = RenameWithAutoName(name, remembered, fresh);
    ASSERT_TRUE(r.valid);
    ASSERT_EQ(r.name, fresh.Full());
    ASSERT_EQ(r.remember, fresh.Full());
    name = r.name;
    remembered = r.remember;
  }
}

}  // namespace
}  // namespace common_drave
