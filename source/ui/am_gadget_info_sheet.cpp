/*
 * Builds the datasheet of one projector as captioned sections of label and value cells, then
 * either paints it or returns it as JSON. On the gadget's path, the stored model, lens and frame
 * go into Rebuild, which adds the live inputs (preference, throw ratio, quad pixel) and calls
 * FillInfoSheet, and DrawMsg later paints what that left in the area. The JSON path sets the same
 * area fields from its arguments and calls the same FillInfoSheet, so both outputs share one set
 * of cell texts. An empty String is the common mark for "no value" and becomes "N.C" only when it
 * is drawn or joined with a known part. An empty section list selects the view that shows
 * emptyReason.
 */
#include "ui/am_gadget_info_sheet.h"

#include <cmath>
#include <cstdio>

#include "cinema/document.h"
#include "cinema/object.h"
#include "core/info_sheet_data.h"
#include "core/plugin_ids.h"
#include "database/shared_database.h"
#include "optics/lens/lens_throw_window.h"
#include "formatting/number_format.h"
#include "projector/projector_params.h"
#include "projector/projector_prefs.h"
#include "projector/projector_switches.h"
#include "projectordatabase/catalog_queries.h"
#include "projectordatabase/frame_accessory_choices.h"
#include "projectordatabase/projector_database.h"

namespace cinema {

using common_drave::ProjectorDatabase;

namespace {

constexpr const char* kNoModel = "No model selected.";
constexpr const char* kNotFromDatabase = "No model selected -- this projector is not from the database.";
constexpr const char* kNoDatabase = "The projector database is not loaded.";
// Stands both for one unknown part inside a joined text and, in DrawMsg, for a whole cell whose
// value is empty.
constexpr const char* kNotApplicable = "N.C";

// The band fills rows 0 to 42 and the rule is row 43, so the first caption starts at 44.
constexpr Int32 kHeaderHeight = 44;    // the header band and its rule
constexpr Int32 kCaptionHeight = 19;   // a section's caption band
// Has to hold both lines of a cell: DrawMsg puts the label 4 and the value 17 below the row's top.
constexpr Int32 kCellHeight = 38;      // one row of two cells
constexpr Int32 kEmptyHeight = 90;     // the mixed and the empty views
constexpr Int32 kBottomMargin = 6;
constexpr Int32 kMinWidth = 320;

// printf of one number, as long as the text needs.
std::string Format(const char* format, double value) {
  // The first call only measures. The buffer then gets one byte more for the terminating zero,
  // which the resize drops again, so 1e300 with "%.0f" keeps all its 301 digits. The format must
  // take exactly one double.
  const int n = std::snprintf(nullptr, 0, format, value);
  if (n <= 0) return {};
  std::string out(std::size_t(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), format, value);
  out.resize(std::size_t(n));
  return out;
}

// "N.C" for a part without value.
std::string PartOrUnknown(const String& part) { return part.IsPopulated() ? part.GetUtf8() : kNotApplicable; }

// Without any known part the result is empty, suffix included, so the cell counts as having no
// value. With at least one, the unknown ones are spelled out: an empty part, "300" and "250" with
// " W" give "N.C / 300 / 250 W".
String Joined(const std::vector<String>& parts, const char* suffix) {
  bool any = false;
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    any = any || parts[i].IsPopulated();
    out += (i ? " / " : "") + PartOrUnknown(parts[i]);
  }
  return any ? HostStringFromUtf8(out + suffix) : String();
}

// The label; else the 3D model name.
const std::string& LabelOr(const std::string& label, const std::string& model3d) {
  // Returns a reference to one of its arguments, so both strings must outlive the use of the
  // result.
  return label.empty() ? model3d : label;
}

// The throw-ratio window text of the relation's commercial pair, three decimals.
String ThrowRatioText(const common_drave::ProjectorInfo& info) {
  // The maximum is required and the minimum optional: 1.2 and 2.4 give "1.200 - 2.400", while 1.5
  // and 1.5, or an unknown minimum with 1.5, give "1.500" alone.
  if (!info.RelationFound || !(info.CommercialRatioMax > 0)) return {};
  const std::string high = common_drave::FormatDecimal(info.CommercialRatioMax, common_drave::kNumberStyleField, 2, false);
  if (info.CommercialRatioMin > 0 && info.CommercialRatioMin != info.CommercialRatioMax)
    return HostStringFromUtf8(
        common_drave::FormatDecimal(info.CommercialRatioMin, common_drave::kNumberStyleField, 2, false) + " - " + high);
  return HostStringFromUtf8(high);
}

// Each selected projector of the model and lens, in the document's order of the selection;
// false from f stops the walk.
template <class F>
void ForEachSelectedProjector(Int32 model, Int32 lens, bool multiple, F&& f) {
  // The early return means f is not called at all, so the scans built on this walk keep their
  // starting values as the neutral answer.
  BaseDocument* doc = GetActiveDocument();
  if (!doc || multiple || model <= 0) return;
  for (BaseObject* op : doc->GetActiveObjects()) {
    const BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
    // The type is checked before the parameters are read, because the ids below have their meaning
    // only in a projector's container.
    if (!bc || op->GetType() != talvo::kProjectorGeneratorId) continue;
    if (bc->GetInt32(talvo::kProjModel) != model || bc->GetInt32(talvo::kProjLens) != lens) continue;
    if (!f(*bc)) return;
  }
}

}  // namespace

// Text that is not valid UTF-8 also ends up as an empty String and so reads as "no value".
String HostStringFromUtf8(const std::string& text) {
  String s;
  if (!text.empty()) s.SetUtf8(text);
  return s;
}

// Zero counts as unknown here, unlike in NumberText: a count of 0 gives an empty String and not
// "0".
String IntText(Int32 value, const char* suffix) {
  return value > 0 ? HostStringFromUtf8(std::to_string(value) + suffix) : String();
}

String IntPairText(Int32 a, Int32 b) { return Joined({IntText(a, ""), IntText(b, "")}, ""); }

// Zero is a real measure and is printed; a negative number means unknown. NaN fails the comparison
// as well and gives an empty String.
String NumberText(double value, const char* format) {
  return value >= 0 ? HostStringFromUtf8(Format(format, value)) : String();
}

String NumberPairText(double a, double b, const char* format) {
  return Joined({NumberText(a, format), NumberText(b, format)}, "");
}

// A ratio that cannot be reduced comes back with a side of 0 or less and gives an empty String. A
// 1920 by 1200 matrix without a stated ratio gives "16/10".
String InfoSheetRatio(double ratio_h, double ratio_v, Int32 matrix_h, Int32 matrix_v) {
  const common_drave::ImageRatio r = common_drave::ReduceImageRatio(ratio_h, ratio_v, matrix_h, matrix_v, true);
  if (r.width <= 0 || r.height <= 0) return {};
  return HostStringFromUtf8(std::to_string(r.width) + "/" + std::to_string(r.height));
}

std::pair<double, bool> ScanLiveThrowRatio(Int32 model, Int32 lens, bool multiple) {
  double ratio = 0.0;
  bool several = false;
  ForEachSelectedProjector(model, lens, multiple, [&](const BaseContainer& bc) {
    const double next = bc.GetFloat(talvo::kProjThrowRatio);
    // The test for a positive ratio skips the first projector, which has nothing to be compared
    // with. Each later one is compared with the one before it: 1.5 then 1.5000001 is within the
    // tolerance and reports 1.5000001 as one ratio, while 1.5 then 1.8 sets several.
    if (ratio > 0 && std::abs(next - ratio) > 1e-6) several = true;
    ratio = next;
    return true;
  });
  return {ratio, several};
}

bool ScanQuadPixel(Int32 model, Int32 lens, bool multiple) {
  // Starts false so that a selection without a matching projector does not count as quad pixel.
  bool all = false;
  ForEachSelectedProjector(model, lens, multiple, [&](const BaseContainer& bc) {
    all = bc.GetBool(talvo::kProjQuadPixel);
    // The first projector without quad pixel settles the answer, so returning false ends the walk
    // there.
    return all;
  });
  return all;
}

// Expects the sections and header texts to be cleared already, since it appends sections and
// leaves the frame texts alone when there is no frame to show; Rebuild and InfoSheet both clear
// them first. For an unknown model it sets only emptyReason and adds no section, which is what
// brings up the empty view.
void FillInfoSheet(InfoSheetArea* area, const ProjectorDatabase& db) {
  InfoSheetArea& a = *area;
  const common_drave::ProjectorInfo info = common_drave::GetProjectorInfo(db, a.model, a.lens, a.quadPixel);
  if (!info.Found) {
    a.emptyReason = HostStringFromUtf8("Model " + std::to_string(a.model) + " is not in this database.");
    return;
  }
  const std::string& name = LabelOr(info.Label, info.Model3DName);
  a.title = HostStringFromUtf8(name.empty() ? "Reference " + std::to_string(a.model) : name);
  // The dash appears only between two known names: brand "A" with series "S" gives "A - S", brand
  // "A" alone gives "A".
  if (!info.BrandLabel.empty() && !info.SeriesLabel.empty()) {
    a.subtitle = HostStringFromUtf8(info.BrandLabel + " - " + info.SeriesLabel);
  } else {
    a.subtitle = HostStringFromUtf8(info.BrandLabel.empty() ? info.SeriesLabel : info.BrandLabel);
  }

  common_drave::FrameDetails frame;
  // A positive frame is an accessory to look up, -1 is a custom frame that has a name but no
  // database row, and 0 is no frame. If the lookup fails, the frame texts stay empty and the
  // header is drawn without its right half.
  if (a.frame > 0) {
    frame = common_drave::DescribeFrameAccessoryForSheet(db, a.model, 0, a.frame);
    const common_drave::AccessoryRow* accessory = frame.Found ? db.FindAccessory(frame.IdAccessory) : nullptr;
    if (accessory) {
      a.frameLabel = String("Frame");
      a.frameRef = HostStringFromUtf8(accessory->Ref.empty() ? accessory->Label : accessory->Ref);
    }
  } else if (a.frame == -1) {
    a.frameLabel = String("Frame");
    a.frameRef = String("Custom Frame");
  }

  const auto text = [](const std::string& s) { return HostStringFromUtf8(s); };
  // Only the resolution cell follows this flag. With quad pixel active a 1920 x 1080 projector
  // shows its effective 3840 x 2160 under the "ENHANCED" label, while the image ratio below is
  // still taken from the native matrix.
  const bool enhanced = info.QuadPixelActive;
  String resolution;
  if (info.EffectiveMatrixH >= 1 && info.EffectiveMatrixV >= 1)
    resolution = text(std::to_string(info.EffectiveMatrixH) + " x " + std::to_string(info.EffectiveMatrixV));
  // The order of these push_back calls is the order of the sections on screen and in the JSON.
  a.sections.push_back({String("IMAGING"),
                        {{String("CHIP TECHNOLOGY"), text(info.ChipTechnologyLabel)},
                         {String("LAMP TYPE"), text(info.LampTypeLabel)},
                         {String(enhanced ? "ENHANCED RESOLUTION" : "NATIVE RESOLUTION"), resolution},
                         {String("IMAGE RATIO"),
                          InfoSheetRatio(info.ImageRatioH, info.ImageRatioV, info.MatrixH, info.MatrixV)},
                         {String("CHIP SIZE"), NumberText(info.ChipSizeD, "%.2f in")},
                         {String("REFRESH RATE"), NumberText(info.RefreshRate, "%.0f Hz")},
                         {String("CONTRAST"), IntText(info.ContrastRatio, ":1")},
                         {String("QUAD PIXEL DRIVE"), String(info.HasQuadPixelDrive ? "Yes" : "No")}}});
  a.sections.push_back(
      {String("LUMINOSITY"),
       {{String("CENTER LUMENS"), String()},
        {String("NORMAL (ISO / ANSI)"), NumberPairText(info.LumensNormalISO, info.LumensNormalANSI, "%.0f")},
        {String("ECO (ISO / ANSI)"), NumberPairText(info.LumensEcoISO, info.LumensEcoANSI, "%.0f")}}});

  // A part the database does not know reads "N.C" rather than "-1.000".
  String dimensions;
  // One measure above zero is enough to show the cell: 0.5, -1 and 0.3 give "0.500 x N.C x 0.300
  // m". With none above zero the text stays empty and the whole cell is without value.
  if (info.Width > 0 || info.Height > 0 || info.Depth > 0) {
    const auto part = [](double v) { return v >= 0 ? Format("%.3f", v) : std::string(kNotApplicable); };
    dimensions = text(part(info.Width) + " x " + part(info.Height) + " x " + part(info.Depth) + " m");
  }
  InfoSheetSection physical{
      String("PHYSICAL AND ELECTRICAL"),
      {{String("DIMENSIONS (W x H x D)"), dimensions},
       {String("WEIGHT"), NumberText(info.Weight, "%.1f kg")},
       {String("CHASSIS COLOUR"), text(info.ChassisColorLabel)},
       {String("LENS MOUNTING"), text(info.LensMountingLabel)},
       {String("POWER (STRIKE / NORMAL / ECO)"),
        Joined({NumberText(info.PowerStrike220, "%.0f"), NumberText(info.PowerNormal220, "%.0f"),
                NumberText(info.PowerEco220, "%.0f")},
               " W")},
       {String("MAX TILT (V / H)"), NumberPairText(info.VInclination, info.HInclination, "%.0f deg")},
       {String("STACK MAX WITH NO FRAME"), IntText(info.StackMaxWNF, "")}}};
  // The eighth cell fills the free half of the fourth row, so a frame does not change the height
  // of this section.
  if (frame.Found)
    physical.cells.push_back(
        {String("WITH FRAME (TABLE / CEILING)"), IntPairText(frame.StackMaxTableMount, frame.StackMaxCeilingMount)});
  a.sections.push_back(std::move(physical));

  InfoSheetSection lens{String("LENS"), {}};
  if (info.LensFound) {
    lens.cells = {{String("MODEL"), text(LabelOr(info.LensLabel, info.LensModel3DName))},
                  {String("REFERENCE"), text(info.LensRef)},
                  {String("TYPE"), text(info.LensTypeLabel)},
                  {String("F-VALUE"), NumberPairText(info.MinFValue, info.MaxFValue, "%.1f")}};
    if (a.lossShown) {
      // Equal known losses are written once, "12.5 %". The test for w >= 0 sends two unknown
      // losses, which are also equal, to the pair text.
      const double w = info.LuminosityLossW, t = info.LuminosityLossT;
      lens.cells.push_back({String("LIGHT LOSS (WIDE / TELE)"),
                            w >= 0 && w == t ? NumberText(w, "%.1f %%") : NumberPairText(w, t, "%.1f %%")});
      String at_throw;
      // Differing ratios in the selection come first, because liveThrowRatio then holds just the
      // last of them. With no live ratio the value stays empty.
      if (a.liveSeveral) {
        at_throw = String("Multiple");
      } else if (info.RelationFound && a.liveThrowRatio > 0) {
        at_throw = NumberText(common_drave::LuminosityLossAtThrowRatio(a.liveThrowRatio, info.CommercialRatioMin,
                                                                        info.CommercialRatioMax, w, t),
                              "%.1f %%");
      }
      lens.cells.push_back({String("AT CURRENT THROW"), at_throw});
    }
    lens.cells.push_back({String("THROW RATIO"), ThrowRatioText(info)});
  } else {
    // Without a lens the section keeps two cells without value, so the sheet still has all four
    // sections.
    lens.cells = {{String("MODEL"), String()}, {String("REFERENCE"), String()}};
  }
  a.sections.push_back(std::move(lens));
}

InfoSheetArea::InfoSheetArea() : emptyReason(kNoModel) {}

// Must stay in step with DrawMsg, which advances by the same constants and rounds an odd cell
// count up to a full row. Sections of 8, 3, 7 and 7 cells take 4, 2, 4 and 4 rows: 44 + 171 + 95 +
// 171 + 171 + 6 = 658.
Int32 InfoSheetArea::ContentHeight() const {
  if (multiple || sections.empty()) return kEmptyHeight;
  Int32 h = kHeaderHeight;
  for (const InfoSheetSection& s : sections) h += kCaptionHeight + kCellHeight * ((Int32(s.cells.size()) + 1) / 2);
  return h + kBottomMargin;
}

bool InfoSheetArea::GetMinSize(Int32& w, Int32& h) {
  w = kMinWidth;
  h = ContentHeight();
  return true;
}

bool InfoSheetArea::SetSheetData(Int32 model_id, Int32 lens_id, Int32 frame_id, bool mixed) {
  model = model_id, lens = lens_id, frame = frame_id, multiple = mixed;
  const Int32 before = ContentHeight();
  Rebuild();
  const bool changed = ContentHeight() != before;
  if (changed) LayoutChanged();
  Redraw();
  return changed;
}

void InfoSheetArea::Rebuild() {
  sections.clear();
  title = subtitle = frameLabel = frameRef = String();
  emptyReason = String(kNoModel);
  // The live inputs are stored before any of the returns below, because InfoSheetGui::CoreMessage
  // compares them with fresh scans. If an empty view left old values here, later change messages
  // could keep finding a difference and rebuild again.
  lossShown = talvo::GetProjectorPref1170();
  std::tie(liveThrowRatio, liveSeveral) = ScanLiveThrowRatio(model, lens, multiple);
  quadPixel = ScanQuadPixel(model, lens, multiple);
  if (multiple) return;
  if (model <= 0) {
    emptyReason = String(kNotFromDatabase);
    return;
  }
  // The local shared_ptr keeps the database alive while FillInfoSheet reads it; the area itself
  // keeps only finished texts.
  const std::shared_ptr<const ProjectorDatabase> db = talvo::GetSharedProjectorDatabase();
  if (!db) {
    emptyReason = String(kNoDatabase);
    return;
  }
  FillInfoSheet(this, *db);
}

void InfoSheetArea::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
  OffScreenOn();
  am_gadgets::GadgetPalette p;
  ReadPalette(&p);
  // Everything is repainted from the area's full size; the update rectangle passed in is not used.
  // Rectangle corners are inclusive, hence the w - 1 and h - 1.
  const Int32 w = GetWidth(), h = GetHeight(), half = w / 2;
  if (w > 0 && h > 0) {
    DrawSetPen(p.background);
    DrawRectangle(0, 0, w - 1, h - 1);
  }
  // Sets font and colours even when the text is empty, so the font it was given stays current for
  // whatever measures text next.
  const auto text = [this](Int32 font, const Vector& colour, const Vector& background, const String& s, Int32 x,
                           Int32 y) {
    DrawSetFont(font);
    DrawSetTextCol(colour, background);
    if (s.IsPopulated()) DrawText(s, x, y);
  };
  // Same order of cases as in ContentHeight: mixed first, then empty, then the sheet.
  if (multiple) {
    text(kFontBold, p.tint60, p.background, String("Multiple projectors selected"), 12, 20);
    text(kFontStandard, p.tint38, p.background,
         String("They are different models, so there is no one datasheet to show."), 12, 42);
    return;
  }
  if (sections.empty()) {
    text(kFontStandard, p.tint38, p.background, emptyReason, 12, 18);
    return;
  }
  if (w > 0) {
    DrawSetPen(p.tint9);
    DrawRectangle(0, 0, w - 1, kHeaderHeight - 2);
    DrawSetPen(am_gadgets::GadgetAccent(p));
    DrawRectangle(0, kHeaderHeight - 1, w - 1, kHeaderHeight - 1);
  }
  const bool framed = frameLabel.IsPopulated();
  // Widths left for the header texts. With a frame, the left text runs from 12 to 6 before the
  // middle and the right one from 6 after the middle to 12 before the edge; without a frame, one
  // text has the full width less 12 on each side.
  const Int32 left = framed ? half - 18 : w - 24, right = w - half - 18;
  DrawSetFont(kFontBold);  // the font that elides the header's first line
  text(kFontBold, p.tint95, p.tint9, ElideString(title, left), 12, 6);
  if (framed) text(kFontBold, p.tint95, p.tint9, ElideString(frameLabel, right), half + 6, 6);
  // ElideString is evaluated as an argument, before text() sets its font. Without this line the
  // subtitle would be measured in the bold font left by the title.
  DrawSetFont(kFontStandard);
  text(kFontStandard, p.tint60, p.tint9, ElideString(subtitle, left), 12, 23);
  if (framed) text(kFontStandard, p.tint60, p.tint9, ElideString(frameRef, right), half + 6, 23);

  Int32 top = kHeaderHeight;
  for (const InfoSheetSection& s : sections) {
    DrawSetPen(p.tint5);
    DrawRectangle(0, top, w - 1, top + kCaptionHeight - 1);
    DrawSetFont(kFontStandard);
    text(kFontStandard, p.tint60, p.tint5, s.caption, 12, top + (kCaptionHeight - DrawGetFontHeight()) / 2);
    for (std::size_t i = 0; i < s.cells.size(); ++i) {
      // Cells fill row by row, left then right: index 3 is column 1 of row 1, which in the first
      // section starts at 44 + 19 + 38 = 101.
      const Int32 column = Int32(i % 2), x0 = column * half;
      const Int32 y = top + kCaptionHeight + kCellHeight * Int32(i / 2);
      DrawSetPen(p.tint15);
      DrawRectangle(0, y, w - 1, y);
      if (column == 1) DrawRectangle(x0, y, x0, y + kCellHeight - 1);
      const auto& [label, value] = s.cells[i];
      // The previous cell may have left the bold font current, so the font is set again before the
      // label is measured.
      DrawSetFont(kFontStandard);
      text(kFontStandard, p.tint60, p.background, ElideString(label, half - 12), x0 + 6, y + 4);
      if (value.IsPopulated()) {
        DrawSetFont(kFontBold);
        text(kFontBold, p.tint95, p.background, ElideString(value, half - 12), x0 + 6, y + 17);
      } else {
        text(kFontStandard, p.tint38, p.background, String(kNotApplicable), x0 + 6, y + 17);
      }
    }
    // An odd last cell still takes a whole row, as in ContentHeight.
    top += kCaptionHeight + kCellHeight * ((Int32(s.cells.size()) + 1) / 2);
  }
}

nlohmann::json InfoSheet(InfoSheetArea* area, const ProjectorDatabase* db, Int32 id_projector, Int32 id_lens,
                         Int32 frame_ref, bool loss_shown, double live_tr, bool live_several, bool quad_pixel) {
  // The area serves as the working state: every field the sheet depends on is overwritten, so
  // nothing from an earlier call remains in the result.
  InfoSheetArea& a = *area;
  a.sections.clear();
  a.title = a.subtitle = a.frameLabel = a.frameRef = String();
  a.emptyReason = String(kNoModel);
  a.model = id_projector, a.lens = id_lens, a.frame = frame_ref;
  a.multiple = false;
  a.lossShown = loss_shown, a.liveThrowRatio = live_tr, a.liveSeveral = live_several, a.quadPixel = quad_pixel;
  // An id of 0 or less, or a null database, leaves the sections empty and the reason at "No model
  // selected."
  if (id_projector > 0 && db) FillInfoSheet(&a, *db);
  // Created as an explicit array so that a sheet without sections gives [] and not null.
  nlohmann::json sections = nlohmann::json::array();
  for (const InfoSheetSection& s : a.sections) {
    nlohmann::json cells = nlohmann::json::array();
    for (const auto& [label, value] : s.cells)
      cells.push_back({talvo::StringToStdString(label), talvo::StringToStdString(value)});
    sections.push_back({{"caption", talvo::StringToStdString(s.caption)}, {"cells", cells}});
  }
  return {{"title", talvo::StringToStdString(a.title)},
          {"subtitle", talvo::StringToStdString(a.subtitle)},
          {"frame", talvo::StringToStdString(a.frameLabel)},
          {"frame_ref", talvo::StringToStdString(a.frameRef)},
          {"empty_reason", talvo::StringToStdString(a.emptyReason)},
          {"sections", sections}};
}

namespace {

using am_gadgets::kInfoSheetGadget;
using talvo::InfoSheetData;

// Connects the host's value and messages to the area: a new value goes through ShowValue, a change
// elsewhere in the document through CoreMessage.
class InfoSheetGui : public am_gadgets::GadgetGui<InfoSheetData, InfoSheetArea, kInfoSheetGadget> {
 public:
  using GadgetGui::GadgetGui;

  Int32 CustomGuiHeight() override { return area.ContentHeight(); }

  // A change of the document: rebuilt only when a live input of the sheet changed.
  bool CoreMessage(Int32 id, const BaseContainer& msg) override {
    if (id == kCoreMessageChange) {
      // Repeats the scans of Rebuild for the same model and lens. Exact comparison is enough,
      // since an unchanged selection yields the very same numbers.
      const auto [ratio, several] = ScanLiveThrowRatio(area.model, area.lens, area.multiple);
      const bool loss = talvo::GetProjectorPref1170();
      const bool same = loss == area.lossShown && ratio == area.liveThrowRatio && several == area.liveSeveral &&
                        ScanQuadPixel(area.model, area.lens, area.multiple) == area.quadPixel;
      if (!same) {
        // Measured before Rebuild replaces the sections. The area asks for a new layout only when
        // the height differs, but the parent is told after each rebuild.
        const Int32 before = area.ContentHeight();
        area.Rebuild();
        if (area.ContentHeight() != before) area.LayoutChanged();
        area.Redraw();
        SendParentMessage(BaseContainer(kMessageLayoutChanged));
      }
    }
    // Runs for every message, handled above or not, so the base class still sees the change
    // message too.
    return GadgetGui::CoreMessage(id, msg);
  }

 protected:
  void ShowValue() override {
    if (area.SetSheetData(cached.model, cached.lens, cached.frame, mixed))
      SendParentMessage(BaseContainer(kMessageLayoutChanged));
  }
};

}  // namespace

namespace am_gadgets {

CustomGuiData* NewInfoSheetGuiData() { return NewGuiData<GadgetGuiData<InfoSheetGui, kInfoSheetGadget>>(); }

}  // namespace am_gadgets

}  // namespace cinema
