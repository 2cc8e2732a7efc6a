/*
 * Feeds texts in the description format to ParseDescriptionResource and checks both what it keeps
 * and what it reports. One long valid text covers entries, groups, choices, options and includes,
 * then a table of short broken texts pins the line and wording of the single error each must give.
 * The broken texts go through ErrorsOf, which also checks that the return value agrees with the
 * error list. The remaining tests cover several errors in one text, the cap on their number, and
 * which resource names are accepted. The text is passed in directly, and "t.desc" is the label
 * that errors carry.
 */
#include "cinema/description_resource.h"

#include <gtest/gtest.h>

#include <string>

namespace cinema {
namespace {

// Success must mean an empty error list and failure at least one error. This uses EXPECT because
// the ASSERT macros return without a value and so cannot stand in a function that returns one.
std::vector<ResourceError> ErrorsOf(std::string_view text) {
  DescriptionResource res;
  std::vector<ResourceError> errors;
  const bool ok = ParseDescriptionResource(text, "t.desc", &res, &errors);
  EXPECT_EQ(ok, errors.empty());
  return errors;
}

// Group i opens on line i, so the line of a depth error equals the depth that was refused.
// Nested(2) gives two opening lines with ids 1 and 2, then two lines with }. The ids start at 1
// because the reader rejects 0.
std::string Nested(int depth) {
  std::string text;
  for (int i = 1; i <= depth; ++i) text += "group " + std::to_string(i) + " \"G\" {\n";
  for (int i = 1; i <= depth; ++i) text += "}\n";
  return text;
}

TEST(DescriptionResource, ReadsEntriesGroupsCyclesOptionsAndIncludes) {
  const char* text = R"(# a comment line
float 2002 "Image width" short "Width" unit cm min 0 max 10000 step 0.5 default 500  # trailing comment
group 2000 "Optics" columns 2 scaleh {
  cycle 2001 "Mode" default 2 {
    1 "Screen width"
    2 "Throw \"ratio\""
  }
  bool 4007 "Lock" default on guiset 1000 300000219 guiset 1001 300000218 animate 0
  include "Xother" offset 41000
  data 2015 "Block" datatype 1069936 gui 1070178
}
colour 4010 "Colour" default 0.5 0.25 1
cycle 1001 "Brand" hidden
separator 5800
)";
  DescriptionResource res;
  std::vector<ResourceError> errors;
  ASSERT_TRUE(ParseDescriptionResource(text, "t.desc", &res, &errors));
  EXPECT_TRUE(errors.empty());
  ASSERT_EQ(res.entries.size(), 8u);
  std::vector<Int32> ids;
  for (const DescEntry& e : res.entries) ids.push_back(e.id.GetFirstId());
  // Entries keep the order of the text, with a group or cycle ahead of what its block holds. The
  // choices of cycle 2001 and the include line make no entries of their own.
  EXPECT_EQ(ids, (std::vector<Int32>{2002, 2000, 2001, 4007, 2015, 4010, 1001, 5800}));

  const BaseContainer& width = res.entries[0].settings;
  EXPECT_EQ(width.GetInt32(kDescDataType), Int32(DataType::Float));
  EXPECT_EQ(width.GetString(kDescName), String("Image width"));
  EXPECT_EQ(width.GetString(kDescShortName), String("Width"));
  EXPECT_EQ(width.GetString(kDescUnit), String("cm"));
  EXPECT_EQ(width.GetFloat(kDescMin), 0.0);
  EXPECT_EQ(width.GetFloat(kDescMax), 10000.0);
  EXPECT_EQ(width.GetFloat(kDescStep), 0.5);
  EXPECT_EQ(width.GetFloat(kDescDefault), 500.0);
  // The fallback of -1 tells a stored 0, the parent of a top-level entry, from a missing value.
  EXPECT_EQ(width.GetInt32(kDescParentGroup, -1), 0);

  const BaseContainer& optics = res.entries[1].settings;
  EXPECT_EQ(optics.GetInt32(kDescDataType), kDescTypeGroup);
  EXPECT_EQ(optics.GetInt32(kDescColumns), 2);
  EXPECT_TRUE(optics.GetBool(kDescScaleH));

  const BaseContainer& mode = res.entries[2].settings;
  EXPECT_EQ(mode.GetInt32(kDescDataType), Int32(DataType::Int32));
  EXPECT_EQ(mode.GetInt32(kDescParentGroup), 2000);
  EXPECT_EQ(mode.GetInt32(kDescDefault), 2);
  const BaseContainer choices = mode.GetContainer(kDescCycle);
  // Each choice is stored under its own number as key, so the text of choice 2 is read with
  // GetString(2), here with its escaped quotes resolved.
  EXPECT_EQ(choices.Entries().size(), 2u);
  EXPECT_EQ(choices.GetString(2), String("Throw \"ratio\""));

  const BaseContainer& lock = res.entries[3].settings;
  EXPECT_EQ(lock.GetInt32(kDescDataType), kDescTypeBool);
  EXPECT_TRUE(lock.GetBool(kDescDefault));
  // A guiset pair is written straight into the entry's settings: the first number is the key, the
  // second the value.
  EXPECT_EQ(lock.GetInt32(1000), 300000219);
  EXPECT_EQ(lock.GetInt32(1001), 300000218);
  EXPECT_EQ(lock.GetInt32(kDescAnimate, -1), kDescAnimateOff);

  // For a data entry the type comes from the datatype option, not from the word that starts the
  // line.
  EXPECT_EQ(res.entries[4].settings.GetInt32(kDescDataType), 1069936);
  EXPECT_EQ(res.entries[4].settings.GetInt32(kDescCustomGui), 1070178);
  EXPECT_EQ(res.entries[5].settings.GetVector(kDescDefault), (Vector{0.5, 0.25, 1}));
  EXPECT_TRUE(res.entries[6].settings.GetBool(kDescHide));
  EXPECT_TRUE(res.entries[6].settings.Contains(kDescCycle));  // a cycle whose list is filled later
  // A separator without a text has no name key at all, rather than an empty name.
  EXPECT_FALSE(res.entries[7].settings.Contains(kDescName));

  ASSERT_EQ(res.includes.size(), 1u);
  EXPECT_EQ(res.includes[0].name, "Xother");
  EXPECT_EQ(res.includes[0].offset, 41000);
  EXPECT_EQ(res.includes[0].group, 2000);
  // The position is the number of entries read before the include: 2002, 2000, 2001 and 4007 make
  // 4, which is also the index of 2015.
  EXPECT_EQ(res.includes[0].position, 4u);  // before 2015
  EXPECT_EQ(res.includes[0].line, 9);
}

TEST(DescriptionResource, ReportsEachErrorWithItsLine) {
  struct Case {
    std::string text;
    Int32 line;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"widget 10 \"A\"", 1, "unknown type \"widget\""},
      {"\"A\" 10", 1, "a line starts with its entry type"},
      {"float 10 \"A\"\nfloat 11 \"B\"\nfloat 10 \"C\"", 3, "duplicate id 10 (first on line 1)"},
      {"float 10 \"A\" min abc", 1, "bad number \"abc\" for option min"},
      {"int 10 \"A\" max 1.5", 1, "bad integer \"1.5\" for option max"},
      {"float 10 \"A\" default 1e999", 1, "default needs a number"},
      {"float 0 \"A\"", 1, "bad id \"0\""},
      {"float 99999999999 \"A\"", 1, "bad id \"99999999999\""},
      {"float \"A\"", 1, "float needs an id"},
      {"group 10 \"G\" {\n  float 11 \"A\"", 1, "group 10 opened here is not closed by }"},
      {"float 10 \"A\"\n}", 2, "} without an open group"},
      {"group 10 \"G\" {\n} float 11", 2, "} must stand alone on its line"},
      {"group 10 \"G\" { float 11\n}", 1, "{ must end its line"},
      {"float 10 \"A\" {\n}", 1, "only groups and cycles open a block with {"},
      {"group 10 \"G\"", 1, "group needs { at the end of its line"},
      {"float 10 \"A", 1, "text not closed by \""},
      {"float 10 \"A\\q\"", 1, "unknown escape \\q in a text"},
      {"float 10 \"A\" colour 3", 1, "unknown option \"colour\""},
      {"string 10 \"A\" min 0", 1, "option min does not apply to string"},
      {"group 10 \"G\" default 1 {\n}", 1, "option default does not apply to group"},
      {"float 10 \"A\" hidden hidden", 1, "option hidden given twice"},
      {"float 10 \"A\" min", 1, "option min needs a number"},
      {"float 10 \"A\" min 5 max 1", 1, "min above max"},
      {"float 10 \"A\" step 0", 1, "step must be above 0"},
      {"float 10 \"A\" max 5 default 7", 1, "default outside min..max"},
      {"float 10 \"A\" unit furlong", 1, "unknown unit \"furlong\""},
      {"bool 10 \"A\" default yes", 1, "default needs on or off"},
      {"vector 10 \"A\" default 1 2", 1, "default needs three numbers"},
      {"string 10 \"A\" default x", 1, "default needs a text in quotes"},
      {"bool 10 \"A\" animate 2", 1, "option animate out of range: 2"},
      {"float 10 \"A\" guiset 5 1", 1, "guiset key 5 is below 1000"},
      {"data 10 \"A\"", 1, "data needs datatype N"},
      {"data 10 \"A\" datatype 0", 1, "option datatype out of range: 0"},
      {"cycle 10 \"C\" {\n  1 \"a\"\n  1 \"b\"\n}", 3, "duplicate choice key 1"},
      {"cycle 10 \"C\" {\n  x \"a\"\n}", 2, "bad choice key \"x\""},
      {"cycle 10 \"C\" {\n  1\n}", 2, "choice 1 needs a text"},
      {"include \"../secret\"", 1, "bad resource name \"../secret\""},
      {"include \"other\" offset", 1, "include takes only \"offset N\" after its name"},
      {Nested(17), 17, "groups nested deeper than 16"},
      {std::string(kMaxDescriptionResourceBytes + 1, ' '), 0, "file larger than 1048576 bytes"},
  };
  for (const Case& c : cases) {
    const auto errors = ErrorsOf(c.text);
    // The count is asserted because the checks below read errors[0]. The text is cut to 80
    // characters so that a failure of the oversized case does not print a megabyte of spaces.
    ASSERT_EQ(errors.size(), 1u) << c.text.substr(0, 80) << "\n first: "
                                 << (errors.empty() ? "" : FormatResourceError(errors[0]));
    EXPECT_EQ(errors[0].file, "t.desc");
    EXPECT_EQ(errors[0].line, c.line) << c.reason;
    EXPECT_EQ(errors[0].reason, c.reason);
  }
  // The deepest nesting allowed must pass, so that together with the case of 17 above the limit is
  // fixed from both sides.
  EXPECT_TRUE(ErrorsOf(Nested(16)).empty());
}

TEST(DescriptionResource, ReportsEveryErrorOfAFileUpToALimit) {
  const auto errors = ErrorsOf("float 10 \"A\"\nwidget 11\nfloat 10 \"B\"\ngroup 12 \"G\" {\n");
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(FormatResourceError(errors[0]), "t.desc:2: unknown type \"widget\"");
  EXPECT_EQ(FormatResourceError(errors[1]), "t.desc:3: duplicate id 10 (first on line 1)");
  EXPECT_EQ(FormatResourceError(errors[2]), "t.desc:4: group 12 opened here is not closed by }");

  std::string many;
  for (int i = 0; i < 80; ++i) many += "widget\n";
  const auto capped = ErrorsOf(many);
  // 80 bad lines exceed the limit, so the list holds kMaxDescriptionErrors errors plus one closing
  // notice. The fuzz target relies on the same upper bound.
  ASSERT_EQ(capped.size(), kMaxDescriptionErrors + 1);
  EXPECT_EQ(capped.back().reason, "too many errors; reading stopped");
}

TEST(DescriptionResource, ResourceNamesStayInsideTheirFolder) {
  for (const char* ok : {"projector", "Xtestpattern", "lens_generator", "a1"}) EXPECT_TRUE(IsDescriptionResourceName(ok));
  for (const char* bad : {"", "../x", "a/b", "a.desc", "a b", "C:x"}) EXPECT_FALSE(IsDescriptionResourceName(bad)) << bad;
  // Only the length is wrong here, as the letter itself is allowed.
  EXPECT_FALSE(IsDescriptionResourceName(std::string(65, 'a')));
}

}  // namespace
}  // namespace cinema
