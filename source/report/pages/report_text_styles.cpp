/*
 * Turns the host's tree of fonts into a flat list and looks up a text style's font in it. The
 * style table gives family and style names in lower case, and a search lower-cases the host's
 * names before it compares them for equality. The index a search returns counts into the list it
 * was given, so both must be kept together.
 */
#include "report/pages/report_text_styles.h"

#include <string>

#include "cinema/clip_map.h"
#include "records/ascii.h"

namespace talvo {

namespace {

const std::vector<std::string_view> kRegular = {"regular", "normal", "book", "standard"};
const std::vector<std::string_view> kBold = {"bold", "gras", "fett", "grassetto", "negrita", "negrito", "vet"};
const std::vector<std::string_view> kUiFamilies = {"segoe ui", "helvetica neue", "arial"};
const std::vector<std::string_view> kPaperFamilies = {"arial", "helvetica"};

std::string FontName(const cinema::BaseContainer& font, cinema::Int32 kind) {
  return common_drave::ToLowerAscii(cinema::GeClipMap::GetFontName(&font, kind).GetUtf8());
}

// A font found here is copied and not searched for further fonts. The root's own entries are read
// at depth 1, and a group met at depth 3 is not entered.
void Collect(const cinema::BaseContainer& group, int depth, std::vector<cinema::BaseContainer>& fonts) {
  for (const auto& [id, value] : group.Entries()) {
    const cinema::BaseContainer* child = value.GetContainer();
    if (!child) continue;
    if (cinema::GeClipMap::GetFontName(child, cinema::kFontNameFamily).IsPopulated())
      fonts.push_back(*child);
    else if (depth < 3)
      Collect(*child, depth + 1, fonts);
  }
}

}  // namespace

const std::array<RbTextStyleSpec, kRbTextStyleCount>& RbTextStyles() {
  // Entries stand in the order of RbTextStyle, whose values index this array.
  static const std::array<RbTextStyleSpec, kRbTextStyleCount> styles = {{
      {"Ui", {{kUiFamilies, kRegular}}, -1, 2548.83, 1.08, 0.25},
      {"UiSemibold",
       {{{"segoe ui", "helvetica neue"}, {"semibold", "demibold", "medium"}}, {kUiFamilies, kBold}},
       Ui,
       2611.13,
       1.08,
       0.25},
      {"UiBold", {{kUiFamilies, kBold}}, UiSemibold, 2723.49, 1.08, 0.25},
      {"Paper", {{kPaperFamilies, kRegular}}, -1, 2562.7, 0.91, 0.21},
      {"PaperBold", {{kPaperFamilies, kBold}}, Paper, 2723.1, 0.91, 0.21},
  }};
  return styles;
}

std::vector<cinema::BaseContainer> RbCollectFonts(const cinema::BaseContainer& tree) {
  std::vector<cinema::BaseContainer> fonts;
  Collect(tree, 1, fonts);
  return fonts;
}

int32_t RbFindFont(const std::vector<cinema::BaseContainer>& fonts, const RbFontSearch& search) {
  std::vector<std::string> families, styles;
  for (const cinema::BaseContainer& font : fonts) {
    families.push_back(FontName(font, cinema::kFontNameFamily));
    styles.push_back(FontName(font, cinema::kFontNameStyle));
  }
  // Family is the outer loop, so "segoe ui" with "vet" wins over "arial" with "bold".
  for (std::string_view family : search.families)
    for (std::string_view style : search.styles)
      for (std::size_t i = 0; i < fonts.size(); ++i)
        if (families[i] == family && styles[i] == style) return int32_t(i);
  return -1;
}

}  // namespace talvo
