// Font fallback for the host's text: characters the selected font lacks are drawn by the first
// installed font that has them, as a desktop's text drawing does.
#pragma once

#include <cairo.h>

#include <string_view>
#include <vector>

namespace cinema::internal {

// A stretch of text and the face that draws it; a null face is the context's own font.
struct FontRun {
  std::string_view text;
  cairo_font_face_t* face = nullptr;
};

// Splits the text, to be set in the context's current font (of the family, bold or not), into
// runs. A character the font lacks goes to the first font in fontconfig's sorted match for the
// family, weight and that character which has it; one no installed font has stays with the
// current font (and draws as its missing-glyph box), as does ASCII. Text the font covers, and
// text that is not well-formed UTF-8, give one run with a null face. Faces live as long as the process; lookups
// are cached per character and faces per font file.
std::vector<FontRun> SplitByFont(cairo_t* cr, std::string_view text, const char* family, bool bold);

}  // namespace cinema::internal
