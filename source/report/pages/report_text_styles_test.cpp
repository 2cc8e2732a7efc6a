// The search of the host's font list for the editor's text styles.
#include "report/pages/report_text_styles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cinema/clip_map.h"

namespace talvo {
namespace {

cinema::BaseContainer Font(const char* family, const char* style) {
  cinema::BaseContainer font;
  font.SetString(cinema::kFontDescFamily, family);
  font.SetString(cinema::kFontDescStyle, style);
  return font;
}

std::string Name(const cinema::BaseContainer& font) {
  return font.GetString(cinema::kFontDescFamily).GetUtf8() + "/" + font.GetString(cinema::kFontDescStyle).GetUtf8();
}

// The entries of level3 are read at depth 3, so "Deep" is found, while level4 is a group met at
// that depth and stays closed, which leaves out "Too Deep".
TEST(ReportTextStylesTest, FontsAreCollectedInTreeOrderDownToThreeLevels) {
  cinema::BaseContainer level3;
  level3.SetContainer(0, Font("Deep", "Regular"));
  cinema::BaseContainer level4;
  level4.SetContainer(0, Font("Too Deep", "Regular"));
  level3.SetContainer(1, level4);
  cinema::BaseContainer level2;
  level2.SetContainer(0, Font("Arial", "Bold"));
  level2.SetContainer(1, level3);
  cinema::BaseContainer tree;
  tree.SetContainer(0, Font("Segoe UI", "Regular"));
  tree.SetContainer(1, level2);
  // An entry that holds no container is passed over without ending the walk.
  tree.SetString(2, "not a container");
  tree.SetContainer(3, Font("Arial", "Regular"));

  std::vector<std::string> names;
  for (const cinema::BaseContainer& font : RbCollectFonts(tree)) names.push_back(Name(font));
  // The walk is depth first: both fonts under entry 1 come before the font at entry 3.
  EXPECT_EQ(names, (std::vector<std::string>{"Segoe UI/Regular", "Arial/Bold", "Deep/Regular", "Arial/Regular"}));
}

TEST(ReportTextStylesTest, FamiliesComeBeforeStyleNamesAndNamesIgnoreCase) {
  const std::vector<cinema::BaseContainer> fonts = {
      Font("Arial", "Regular"),     Font("Helvetica Neue", "Medium"), Font("SEGOE UI", "Bold"),
      Font("Segoe UI", "Semibold"), Font("Arial", "Negrita"),
  };
  const auto& styles = RbTextStyles();
  struct Case {
    int style, search, found;
  };
  // The number found is the position in fonts above. PaperBold gives 4 because Arial has no "Bold"
  // here, and the search goes on through the bold names until "negrita" matches.
  const Case cases[] = {
      {Ui, 0, 0},          // no Segoe or Helvetica Neue regular: Arial
      {UiSemibold, 0, 3},  // Segoe UI before Helvetica Neue, although "medium" comes later in the list
      {UiSemibold, 1, 2},  // the bold list: "SEGOE UI" "Bold"
      {UiBold, 0, 2},     {Paper, 0, 0}, {PaperBold, 0, 4},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RbFindFont(fonts, styles[c.style].searches[c.search]), c.found) << c.style << " " << c.search;
  // "Book" is an accepted regular style, but the family is in none of the lists, and both names
  // must match the same font.
  EXPECT_EQ(RbFindFont({Font("DejaVu Sans", "Book")}, styles[Ui].searches[0]), -1);
  EXPECT_EQ(RbFindFont({}, styles[Paper].searches[0]), -1);
}

}  // namespace
}  // namespace talvo
