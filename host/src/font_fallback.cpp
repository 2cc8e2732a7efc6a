#include "font_fallback.h"

#include <cairo-ft.h>
#include <fontconfig/fcfreetype.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <unordered_map>

namespace cinema::internal {

namespace {

// Whether the scaled font has a glyph for the character, found as cairo finds the glyphs it
// draws; a font that is not FreeType's is taken to have them all.
bool HasGlyph(cairo_scaled_font_t* font, FcChar32 code_point) {
  if (cairo_scaled_font_get_type(font) != CAIRO_FONT_TYPE_FT) return true;
  FT_Face face = cairo_ft_scaled_font_lock_face(font);
  if (!face) return true;
  const bool has = FcFreeTypeCharIndex(face, code_point) != 0;
  cairo_ft_scaled_font_unlock_face(font);
  return has;
}

// What draws each character of the host fonts, and the fallback faces by font file, face index
// and boldness. Faces are kept for the life of the process.
class FallbackFaces {
 public:
  ~FallbackFaces() {
    for (auto& [key, face] : by_font_) cairo_font_face_destroy(face);
  }

  // The characters of the host font of the family and weight: null for the host font itself
  // (it has the character, or no installed font does), else the fallback face.
  using Characters = std::unordered_map<FcChar32, cairo_font_face_t*>;
  Characters& Of(const char* family, bool bold) { return by_host_font_[{family, bold}]; }

  cairo_font_face_t* For(Characters& chars, cairo_scaled_font_t* host, FcChar32 code_point, const char* family,
                         bool bold) {
    if (auto it = chars.find(code_point); it != chars.end()) return it->second;
    return chars[code_point] = HasGlyph(host, code_point) ? nullptr : Find(code_point, family, bold);
  }

  std::mutex mutex;

 private:
  // The first font of fontconfig's sorted match for the request that has the character.
  cairo_font_face_t* Find(FcChar32 code_point, const char* family, bool bold) {
    FcPattern* request = FcPatternCreate();
    FcCharSet* wanted = FcCharSetCreate();
    FcCharSetAddChar(wanted, code_point);
    FcPatternAddString(request, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(request, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(request, FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddCharSet(request, FC_CHARSET, wanted);
    FcCharSetDestroy(wanted);
    FcConfigSubstitute(nullptr, request, FcMatchPattern);
    FcDefaultSubstitute(request);
    FcResult result;
    FcFontSet* sorted = FcFontSort(nullptr, request, FcFalse, nullptr, &result);
    cairo_font_face_t* face = nullptr;
    for (int i = 0; sorted && i < sorted->nfont && !face; ++i) {
      FcCharSet* has = nullptr;
      if (FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &has) == FcResultMatch && FcCharSetHasChar(has, code_point))
        face = FaceOf(request, sorted->fonts[i], bold);
    }
    if (sorted) FcFontSetDestroy(sorted);
    FcPatternDestroy(request);
    return face;
  }

  cairo_font_face_t* FaceOf(FcPattern* request, FcPattern* font, bool bold) {
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) return nullptr;
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    const auto key = std::make_tuple(std::string(reinterpret_cast<const char*>(file)), index, bold);
    if (auto it = by_font_.find(key); it != by_font_.end()) return it->second;
    FcPattern* prepared = FcFontRenderPrepare(nullptr, request, font);
    if (!prepared) return nullptr;
    cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(prepared);
    FcPatternDestroy(prepared);
    if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS) {
      cairo_font_face_destroy(face);
      return nullptr;
    }
    return by_font_[key] = face;
  }

  std::map<std::pair<std::string, bool>, Characters> by_host_font_;
  std::map<std::tuple<std::string, int, bool>, cairo_font_face_t*> by_font_;
};

FallbackFaces& Faces() {
  static FallbackFaces faces;
  return faces;
}

}  // namespace

std::vector<FontRun> SplitByFont(cairo_t* cr, std::string_view text, const char* family, bool bold) {
  // Every text font has the printable ASCII characters (and no font draws the control ones).
  if (std::all_of(text.begin(), text.end(), [](char c) { return (unsigned char)c < 0x80; })) return {{text, nullptr}};
  std::vector<FontRun> runs;
  cairo_scaled_font_t* host = cairo_get_scaled_font(cr);
  FallbackFaces& faces = Faces();
  std::lock_guard lock(faces.mutex);
  FallbackFaces::Characters& chars = faces.Of(family, bold);
  for (std::size_t byte = 0; byte < text.size();) {
    FcChar32 code_point = 0;
    const int length = FcUtf8ToUcs4(reinterpret_cast<const FcChar8*>(text.data() + byte), &code_point,
                                    int(std::min<std::size_t>(text.size() - byte, 4)));
    if (length <= 0) return {{text, nullptr}};
    cairo_font_face_t* face = code_point < 0x80 ? nullptr : faces.For(chars, host, code_point, family, bold);
    const std::string_view part = text.substr(byte, std::size_t(length));
    if (!runs.empty() && runs.back().face == face)
      runs.back().text = std::string_view(runs.back().text.data(), runs.back().text.size() + part.size());
    else
      runs.push_back({part, face});
    byte += part.size();
  }
  return runs;
}

}  // namespace cinema::internal
