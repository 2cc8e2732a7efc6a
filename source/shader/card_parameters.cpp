/*
 * Carries card settings between a record and a container through one table of rows, each tying an
 * id and a value type to an accessor for a field. Writing walks a view of that table sorted by id,
 * reading walks the table itself, and both switch on the row's type to cast the accessor's untyped
 * pointer. The table and the view are built on first use and then stay unchanged, which keeps
 * pointers into them valid. A new setting of an existing type therefore needs a row, not a change
 * to either direction.
 */
#include "shader/card_parameters.h"

#include <algorithm>
#include <vector>

namespace talvo {

using common_drave::mire::CardColour;
using common_drave::mire::CardSettings;
using cinema::BaseContainer;
using cinema::Int32;
using cinema::Vector;

namespace {

// A lambda without captures converts to the plain function pointer a row holds. The void pointer
// loses the field's type, so the compiler cannot check a row: its type must agree with the field,
// int32_t for Integer, double for Number, bool for Boolean, CardColour for Colour, std::string for
// Text and FileName.
#define CARD_FIELD(expr) [](CardSettings& s) -> void* { return &s.expr; }

using T = CardParameterType;

std::vector<CardParameter> BuildCardParameters() {
  // The res and ratio labels have rows for show, position and size but none for text or alpha, so
  // those fields do not travel through a container and have the record's defaults when read back.
  std::vector<CardParameter> rows = {
      {1077, "disp_w", T::Integer, CARD_FIELD(disp_w)},
      {1078, "disp_h", T::Integer, CARD_FIELD(disp_h)},
      {1085, "ratio_w", T::Integer, CARD_FIELD(ratio_w)},
      {1086, "ratio_h", T::Integer, CARD_FIELD(ratio_h)},
      {1087, "pixel_scale", T::Integer, CARD_FIELD(pixel_scale)},
      {1021, "line_width", T::Number, CARD_FIELD(line_width)},
      {1100, "grid_step", T::Integer, CARD_FIELD(grid_step)},
      {1107, "circle_skip", T::Integer, CARD_FIELD(circle_skip)},
      {1101, "arrow_height", T::Integer, CARD_FIELD(arrow_height)},
      {1106, "arrow_border", T::Number, CARD_FIELD(arrow_border)},
      {1030, "show_frame", T::Boolean, CARD_FIELD(show_frame)},
      {1102, "show_axes", T::Boolean, CARD_FIELD(show_axes)},
      {1103, "show_axis_arrows", T::Boolean, CARD_FIELD(show_axis_arrows)},
      {1020, "show_grid", T::Boolean, CARD_FIELD(show_grid)},
      {1104, "show_grid_arrows", T::Boolean, CARD_FIELD(show_grid_arrows)},
      {1031, "show_diagonals", T::Boolean, CARD_FIELD(show_diagonals)},
      {1105, "show_diag_arrows", T::Boolean, CARD_FIELD(show_diag_arrows)},
      {1033, "show_circles", T::Boolean, CARD_FIELD(show_circles)},
      {1010, "monochrome", T::Boolean, CARD_FIELD(monochrome)},
      {1011, "invert", T::Boolean, CARD_FIELD(invert)},
      {1012, "bg", T::Colour, CARD_FIELD(bg)},
      {1110, "frame", T::Colour, CARD_FIELD(frame)},
      {1111, "axes", T::Colour, CARD_FIELD(axes)},
      {1014, "grid", T::Colour, CARD_FIELD(grid)},
      {1112, "arrow_fill", T::Colour, CARD_FIELD(arrow_fill)},
      {1113, "arrow_border_color", T::Colour, CARD_FIELD(arrow_border_color)},
      {1114, "grid_arrow_fill", T::Colour, CARD_FIELD(grid_arrow_fill)},
      {1115, "diag", T::Colour, CARD_FIELD(diag)},
      {1189, "tint", T::Boolean, CARD_FIELD(tint)},
      {1171, "text_color", T::Colour, CARD_FIELD(text_color)},
      {1172, "text_alpha", T::Number, CARD_FIELD(text_alpha)},
      {1173, "text_border", T::Number, CARD_FIELD(text_border)},
      {1174, "text_border_color", T::Colour, CARD_FIELD(text_border_color)},
      {1192, "text_scale", T::Number, CARD_FIELD(text_scale)},
      {1072, "show_name", T::Boolean, CARD_FIELD(name.show)},
      {1073, "name", T::Text, CARD_FIELD(name.text)},
      {1074, "name_x", T::Number, CARD_FIELD(name.x)},
      {1075, "name_y", T::Number, CARD_FIELD(name.y)},
      {1188, "name_height", T::Number, CARD_FIELD(name.size)},
      {1187, "name_alpha", T::Number, CARD_FIELD(name.alpha)},
      {1180, "show_model", T::Boolean, CARD_FIELD(model.show)},
      {1181, "model", T::Text, CARD_FIELD(model.text)},
      {1182, "model_x", T::Number, CARD_FIELD(model.x)},
      {1183, "model_y", T::Number, CARD_FIELD(model.y)},
      {1184, "model_size", T::Number, CARD_FIELD(model.size)},
      {1185, "model_alpha", T::Number, CARD_FIELD(model.alpha)},
      {1120, "show_lens", T::Boolean, CARD_FIELD(lens.show)},
      {1121, "lens", T::Text, CARD_FIELD(lens.text)},
      {1122, "lens_x", T::Number, CARD_FIELD(lens.x)},
      {1123, "lens_y", T::Number, CARD_FIELD(lens.y)},
      {1140, "lens_size", T::Number, CARD_FIELD(lens.size)},
      {1186, "lens_alpha", T::Number, CARD_FIELD(lens.alpha)},
      {1076, "show_res", T::Boolean, CARD_FIELD(res.show)},
      {1079, "res_x", T::Number, CARD_FIELD(res.x)},
      {1080, "res_y", T::Number, CARD_FIELD(res.y)},
      {1150, "res_size", T::Number, CARD_FIELD(res.size)},
      {1081, "show_ratio", T::Boolean, CARD_FIELD(ratio.show)},
      {1082, "ratio_x", T::Number, CARD_FIELD(ratio.x)},
      {1083, "ratio_y", T::Number, CARD_FIELD(ratio.y)},
      {1160, "ratio_size", T::Number, CARD_FIELD(ratio.size)},
      {1116, "", T::Colour, CARD_FIELD(circle[0])},
      {1117, "", T::Colour, CARD_FIELD(circle[1])},
      {1118, "", T::Colour, CARD_FIELD(circle[2])},
  };
  // Slot k's fields lie 10 k after the first slot's; one table per slot kind.
  static void* (*const text_fields[3][6])(CardSettings&) = {
      {CARD_FIELD(custom_texts[0].show), CARD_FIELD(custom_texts[0].text), CARD_FIELD(custom_texts[0].x),
       CARD_FIELD(custom_texts[0].y), CARD_FIELD(custom_texts[0].size), CARD_FIELD(custom_texts[0].alpha)},
      {CARD_FIELD(custom_texts[1].show), CARD_FIELD(custom_texts[1].text), CARD_FIELD(custom_texts[1].x),
       CARD_FIELD(custom_texts[1].y), CARD_FIELD(custom_texts[1].size), CARD_FIELD(custom_texts[1].alpha)},
      {CARD_FIELD(custom_texts[2].show), CARD_FIELD(custom_texts[2].text), CARD_FIELD(custom_texts[2].x),
       CARD_FIELD(custom_texts[2].y), CARD_FIELD(custom_texts[2].size), CARD_FIELD(custom_texts[2].alpha)}};
  // Same column order as the text slots, with the file in the place of the text, so that
  // slot_types fits both tables.
  static void* (*const image_fields[3][6])(CardSettings&) = {
      {CARD_FIELD(images[0].show), CARD_FIELD(images[0].file), CARD_FIELD(images[0].x), CARD_FIELD(images[0].y),
       CARD_FIELD(images[0].size), CARD_FIELD(images[0].alpha)},
      {CARD_FIELD(images[1].show), CARD_FIELD(images[1].file), CARD_FIELD(images[1].x), CARD_FIELD(images[1].y),
       CARD_FIELD(images[1].size), CARD_FIELD(images[1].alpha)},
      {CARD_FIELD(images[2].show), CARD_FIELD(images[2].file), CARD_FIELD(images[2].x), CARD_FIELD(images[2].y),
       CARD_FIELD(images[2].size), CARD_FIELD(images[2].alpha)}};
  // Types of the six columns above. Reordering a column there without doing so here would make the
  // casts in reading and writing treat a field as another type.
  const T slot_types[6] = {T::Boolean, T::Text, T::Number, T::Number, T::Number, T::Number};
  // With k = 2 and f = 3 the id is 1200 + 20 + 3 = 1223, the y of the third text. A slot uses the
  // first six of its ten ids.
  for (Int32 k = 0; k < 3; ++k)
    for (Int32 f = 0; f < 6; ++f) rows.push_back({1200 + 10 * k + f, "", slot_types[f], text_fields[k][f]});
  // Column 1 becomes a FileName, as in id 1250 + 10 + 1 = 1261 for the second image's file. The
  // field is still a std::string; the type changes how the container stores it.
  for (Int32 k = 0; k < 3; ++k)
    for (Int32 f = 0; f < 6; ++f)
      rows.push_back({1250 + 10 * k + f, "", f == 1 ? T::FileName : slot_types[f], image_fields[k][f]});
  return rows;
}

#undef CARD_FIELD

Vector ToVector(const CardColour& c) { return {c[0], c[1], c[2]}; }

}  // namespace

// The local static is initialised once even when several threads call first, and is not resized
// afterwards, so a caller may keep the span.
std::span<const CardParameter> CardParameters() {
  static const std::vector<CardParameter> rows = BuildCardParameters();
  return rows;
}

namespace {

// The parameters in the order of their ids (those of one id in the table's order).
const std::vector<const CardParameter*>& CardParametersById() {
  // The table starts with ids 1077, 1078 and 1085; this view starts with 1010, 1011 and 1012.
  static const std::vector<const CardParameter*> rows = [] {
    std::vector<const CardParameter*> r;
    // The loop variable must stay a reference: the addresses taken are those of the static table's
    // rows, which outlive this lambda.
    for (const CardParameter& p : CardParameters()) r.push_back(&p);
    std::stable_sort(r.begin(), r.end(), [](const CardParameter* a, const CardParameter* b) { return a->id < b->id; });
    return r;
  }();
  return rows;
}

}  // namespace

// Written in the order of the ids into a container of their own (each value appended), then
// merged in one pass, instead of a sorted insert for each.
void WriteCardSettings(const CardSettings& settings, BaseContainer& bc) {
  CardSettings s = settings;  // the field accessors take a writable record
  BaseContainer values;
  for (const CardParameter* p : CardParametersById()) {
    void* f = p->field(s);
    // A type added to the enum needs a case here and in CardSettingsOf, or its rows are passed
    // over in silence.
    switch (p->type) {
      case T::Integer: values.SetInt32(p->id, *static_cast<int32_t*>(f)); break;
      case T::Number: values.SetFloat(p->id, *static_cast<double*>(f)); break;
      case T::Boolean: values.SetBool(p->id, *static_cast<bool*>(f)); break;
      case T::Colour: values.SetVector(p->id, ToVector(*static_cast<CardColour*>(f))); break;
      case T::Text: values.SetString(p->id, cinema::String(*static_cast<std::string*>(f))); break;
      // The record holds the path as a plain string, but the container gets a Filename, so reading
      // must use GetFilename for these rows.
      case T::FileName:
        values.SetFilename(p->id, cinema::Filename(cinema::String(*static_cast<std::string*>(f))));
        break;
    }
  }
  // Ids without a row are not in values, so the merge brings nothing for them.
  bc.MergeContainer(values);
}

// Starts from a default record and overwrites the fields whose ids are present. A container
// holding just 1077 = 1920 gives disp_w 1920 and the defaults for the rest.
CardSettings CardSettingsOf(const BaseContainer& bc) {
  CardSettings s;
  for (const CardParameter& p : CardParameters()) {
    // Without this test a missing id would read as zero, false or empty and replace the record's
    // own default.
    if (!bc.GetData(p.id)) continue;
    void* f = p.field(s);
    switch (p.type) {
      case T::Integer: *static_cast<int32_t*>(f) = bc.GetInt32(p.id); break;
      case T::Number: *static_cast<double*>(f) = bc.GetFloat(p.id); break;
      case T::Boolean: *static_cast<bool*>(f) = bc.GetBool(p.id); break;
      case T::Colour: {
        const Vector v = bc.GetVector(p.id);
        *static_cast<CardColour*>(f) = {v.x, v.y, v.z};
        break;
      }
      case T::Text: *static_cast<std::string*>(f) = bc.GetString(p.id).GetUtf8(); break;
      case T::FileName: *static_cast<std::string*>(f) = bc.GetFilename(p.id).GetPath().string(); break;
    }
  }
  return s;
}

}  // namespace talvo
