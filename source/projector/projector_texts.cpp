/*
 * Turns a projector's parameters and its database state into computed figures and readable texts,
 * and writes both back into the same parameter container. FillCalcBlock is the main path: it
 * solves the optics, stores the results, clamps the stack gap and the shift, and then fills the
 * stack texts. That order matters, because the stack texts read the throw ratio, image width and
 * resolution back from the container. The spec texts are a separate path that goes through a small
 * memo shared by all projectors and guarded by a mutex.
 */
#include "projector/projector_texts.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>
#include <cmath>
#include <string>
#include <vector>

#include "core/calc_block_data.h"
#include "core/tr_scale_data.h"
#include "database/shared_database.h"
#include "optics/shift/image_circle_limits.h"
#include "optics/shift/lens_shift_limits.h"
#include "formatting/number_format.h"
#include "formatting/printf_text.h"
#include "optics/lens/optics_solve.h"
#include "optics/shift/stack_layout.h"
#include "optics/lens/throw_ratio_colour.h"
#include "optics/lens/throw_ratio_gauge.h"
#include "projector/projector_optics.h"
#include "projector/projector_prefs.h"
#include "projectordatabase/catalog_queries.h"

namespace talvo {

using namespace cinema;
namespace {

// printf into a buffer on the stack; a longer text is formatted in full all the same.
__attribute__((format(printf, 1, 2))) std::string Format(const char* format, ...) {
  char buf[256];
  va_list args;
  va_start(args, format);
  // The returned length leaves out the terminator, so 255 characters still fit the buffer and 256
  // take the second pass.
  const int n = std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  if (n < 0) return {};
  if (static_cast<size_t>(n) < sizeof buf) return std::string(buf, static_cast<size_t>(n));
  // The first pass used up the argument list, so it has to be started again before the arguments
  // are read a second time.
  va_start(args, format);
  std::string text(static_cast<size_t>(n), '\0');
  // The extra byte is for the terminator, which lands on the string's own closing null.
  std::vsnprintf(text.data(), text.size() + 1, format, args);
  va_end(args);
  return text;
}

// printf's "%.*f" text, without its format parsing.
std::string Fixed(double value, int precision) { return common_drave::FixedText(value, precision); }

constexpr const char* kMissing = "-";
constexpr int32_t kTrScaleSurface = 1;

void SetText(BaseContainer* bc, Int32 id, const std::string& text) { bc->SetString(id, String(text)); }
// The text, or "-" when `missing`.
void SetTextOr(BaseContainer* bc, Int32 id, bool missing, const std::string& text) {
  // An empty text also becomes the dash, so callers that pass false for `missing` still get one
  // for a blank database label. The text argument is built before this test, even when it is then
  // dropped.
  SetText(bc, id, missing || text.empty() ? std::string(kMissing) : text);
}

std::string RatioWindowText(double lo, double hi) {
  return common_drave::FormatDecimal(lo, 2, 2, false) + " - " + common_drave::FormatDecimal(hi, 2, 2, false);
}

// The lens name of the scale: Ref, else Model3DName, else Label.
std::string ScaleLensName(const BaseContainer& bc, const common_drave::ProjectorDatabase* db) {
  const int32_t lens_id = bc.GetInt32(kProjLens);
  // A custom projector or an unset lens has no database row to name, and the scale then carries an
  // empty name.
  if (bc.GetInt32(kProjSource) != 0 || lens_id <= 0) return {};
  const common_drave::LensRow* lens = db ? db->FindLens(lens_id) : nullptr;
  if (!lens) return {};
  for (const std::string* s : {&lens->Ref, &lens->Model3DName, &lens->Label})
    if (!s->empty()) return *s;
  return {};
}

TrScaleData BuildTrScale(const BaseContainer& bc, const ProjectorOpticsInput& input,
                         const common_drave::OpticsSolution& gauge, bool custom,
                         const common_drave::ProjectorDatabase* db) {
  TrScaleData scale;
  scale.editable = common_drave::TrEditable(ProjectorOpticsMode(bc), kTrScaleSurface) ? 1 : 0;
  std::vector<common_drave::LensThrowWindow> windows;
  double lo = 0, hi = 0;
  // A custom projector has no lens list: its windows stay empty and the range typed by the user
  // takes their place.
  if (custom) {
    lo = bc.GetFloat(kProjCustomRatioMin);
    hi = bc.GetFloat(kProjCustomRatioMax);
  } else {
    // When the listing fails, whatever it may have added is dropped, so the scale shows no bands
    // from an incomplete list.
    if (!ListProjectorLenses(&bc, input.relations, gauge.width, input.matrix_columns, input.matrix_rows, &windows))
      windows.clear();
    // Both ends are reset together on failure, so a range with one valid end never reaches the
    // gauge.
    if (!GetProjectorLensRange(&bc, input, gauge.width, &lo, &hi)) lo = hi = 0;
  }
  const int32_t lens = bc.GetInt32(kProjLens);
  const common_drave::TrGaugeBars bars =
      common_drave::BuildTrGaugeBars(windows, lens, gauge.ratio, bc.GetBool(kProjLensLock), custom, lo, hi,
                                     kTrScaleMaxBands, bc.GetBool(kProjUseFormulas));
  StoreTrGaugeBars(bars, &scale);
  scale.SetLensName(ScaleLensName(bc, db));
  return scale;
}

}  // namespace

// Copies the gauge into the fixed-size scale data. Entries beyond band_count are not cleared and
// may hold older bands, so a reader has to stop at band_count.
void StoreTrGaugeBars(const common_drave::TrGaugeBars& bars, TrScaleData* scale) {
  scale->ratio = bars.tr;
  scale->scale_min = bars.axis_min;
  scale->scale_max = bars.axis_max;
  scale->band_count = 0;
  for (const common_drave::TrGaugeBand& b : bars.bands) {
    // Bands beyond the array's capacity are dropped rather than written past its end.
    if (scale->band_count >= kTrScaleMaxBands) break;
    TrScaleBand& band = scale->bands[scale->band_count++];
    band.window_min = b.tr_min;
    band.window_max = b.tr_max;
    // A band has one colour, taken from the throw ratio that stands for the middle of its window.
    const common_drave::Colour c =
        common_drave::ThrowRatioSpectralColor(common_drave::LensWindowMidTr(b.tr_min, b.tr_max));
    band.red = c.r, band.green = c.g, band.blue = c.b;
    band.kind = b.active ? 1 : 0;
  }
}

// Recomputes every derived parameter of one projector. `given` may be null, in which case a
// database projector loads its own state; a custom projector takes no model state at all. `drag`
// is only handed on to the optics request.
void FillCalcBlock(BaseObject* op, const ProjectorState* given, bool drag) {
  BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
  if (!bc) return;
  const bool custom = bc->GetInt32(kProjSource) != 0;
  // The given state is never changed, so it is read in place.
  ProjectorState fresh;
  const ProjectorState* model_state = nullptr;
  if (!custom) {
    // A state that was given but is not loaded is not loaded again here: model_state stays null
    // and the texts take the "(DB fallback)" form below.
    if (!given && LoadProjectorState(bc, &fresh)) given = &fresh;
    if (given && given->loaded) model_state = given;
  }
  const bool has_model = model_state != nullptr;
  // One database for every text of this update.
  const std::shared_ptr<const common_drave::ProjectorDatabase> db = custom ? nullptr : GetSharedProjectorDatabase();
  ProjectorFrameConfig config = ReadProjectorFrameConfig(bc, model_state);
  // Captures config by reference, so a call counts the machines of whatever config holds at that
  // moment.
  const auto machines = [&config] {
    return static_cast<double>(common_drave::MachineCount(StackGeometryOf(config)));
  };
  const ProjectorOpticsInput input = BuildProjectorOpticsInput(bc, has_model, model_state, machines());
  const common_drave::OpticsMode mode = ProjectorOpticsMode(*bc);
  const ProjectorOpticsRequest request = BuildProjectorOpticsRequest(bc, drag ? 1 : 0);
  const common_drave::OpticsSolution gauge = common_drave::SolveOptics(input, request);

  bc->SetFloat(kProjThrowRatio, gauge.ratio);
  // A negative count means there is no figure to show, and the text from the previous update
  // stays.
  if (gauge.cover_count >= 0) SetText(bc, kProjLensCover, std::to_string(gauge.cover_count));
  bc->SetFloat(kProjImageWidth, gauge.width);
  bc->SetFloat(kProjDistance, gauge.distance);

  // The config was read before the clamp. When the clamp reports a change it is read again, so
  // that the shift is limited for the gap now stored and not for the old one.
  if (ClampStackGap(op, model_state, config, gauge.width)) config = ReadProjectorFrameConfig(bc, model_state);
  ClampStoredShift(op, model_state, config, gauge.width);

  // In Pixel mode this parameter holds the size the user asked for, and writing the solved size
  // would destroy the request. The Lux test below protects the illuminance request in the same
  // way.
  if (mode != common_drave::OpticsMode::Pixel) bc->SetFloat(kProjPixelSize, gauge.pixel_size);
  // Without known lumens the gauge gives the illuminance request back, which outside mode 4
  // is only the figure written before: the image is not known to be lit.
  const bool lumens_known = input.lumens > 0;
  if (mode != common_drave::OpticsMode::Lux) bc->SetFloat(kProjIlluminance, lumens_known ? gauge.lux : 0.0);
  // The requested width is the user's input, so it is replaced only when the solver says so.
  if (gauge.store_width_request) bc->SetFloat(kProjRequestedWidth, gauge.width_request);
  bc->SetInt32(kProjOpticsResolutionW, gauge.pixel_columns);
  bc->SetInt32(kProjOpticsResolutionH, gauge.pixel_rows);
  // The image offset comes from the optical centre parameters for a custom projector and from the
  // model's fixed shift for a database one; without a model it is zero.
  if (custom) {
    bc->SetFloat(kProjScreenOffsetX, OpticalCentre(*bc, kProjOpticalCentreX));
    bc->SetFloat(kProjScreenOffsetY, OpticalCentre(*bc, kProjOpticalCentreY));
  } else {
    bc->SetFloat(kProjScreenOffsetX, has_model ? BoundedImageOffset(model_state->fixed_shift_x) : 0.0);
    bc->SetFloat(kProjScreenOffsetY, has_model ? BoundedImageOffset(model_state->fixed_shift_y) : 0.0);
  }
  // A negative distance is stored as zero.
  bc->SetFloat(kProjDistanceAtMinRatio, std::max(gauge.distance_low, 0.0));
  bc->SetFloat(kProjDistanceAtMaxRatio, std::max(gauge.distance_high, 0.0));
  bc->SetFloat(kProjImageWidthCopy, gauge.width);
  bc->SetFloat(kProjImageHeight, gauge.height);

  const std::string resolution = std::to_string(input.matrix_columns) + " x " + std::to_string(input.matrix_rows);
  const std::string window = RatioWindowText(gauge.ratio_range_min, gauge.ratio_range_max);
  if (custom || has_model) {
    SetText(bc, kProjResolutionText, resolution);
    SetText(bc, kProjLumensText, Fixed(input.lumens, 0) + " lumens");
    SetText(bc, kProjWindowText, window);
    SetText(bc, kProjLensWindowText, custom ? "N/A (Custom)" : window);
  } else {
    // Without a loaded state the figures are marked as a fallback and the window text names the
    // ids instead: model 7 with lens 2 reads "Projector #7 / Lens #2".
    SetText(bc, kProjLensWindowText, kMissing);
    SetText(bc, kProjResolutionText, resolution + " (DB fallback)");
    SetText(bc, kProjLumensText, Fixed(input.lumens, 0) + " lumens (DB fallback)");
    SetText(bc, kProjWindowText, "Projector #" + std::to_string(bc->GetInt32(kProjModel)) + " / Lens #" +
                                     std::to_string(bc->GetInt32(kProjLens)));
  }
  // Lengths are in centimetres and shown in metres, so a width of 400 reads "4.00 m".
  SetText(bc, kProjWidthText, Fixed(gauge.width / 100, 2) + " m");
  SetText(bc, kProjDistanceText, Fixed(gauge.distance / 100, 2) + " m");
  // The image's figures; in modes 3 and 4 the parameters 2004 and 2005 keep the request.
  SetText(bc, kProjPixelSizeText, Fixed(gauge.pixel_size, 2) + " mm");
  SetTextOr(bc, kProjIlluminanceText, !lumens_known, Fixed(gauge.lux, 0) + " lux");

  CalcBlockData block;
  // This is the mode parameter as stored, not the OpticsMode value derived from it above.
  block.mode = bc->GetInt32(kProjOpticsMode);
  block.width = gauge.width;
  block.distance_needed = gauge.needed_distance;
  // What the scene gives; in modes 3 and 4 the parameters hold the user's request instead.
  block.pixel_size = gauge.pixel_size;
  block.illuminance = gauge.lux;
  block.width_wanted = gauge.wanted_width;
  block.pixel_size_requested = gauge.pixel_size_request;
  block.illuminance_requested = gauge.lux_request;
  block.distance = gauge.distance;
  block.height = gauge.height;
  bc->SetData(kProjCalcBlock, GeData(block));
  // The scale is built from the container, so it sees the parameters as written so far in this
  // update.
  bc->SetData(kProjTrScale, GeData(BuildTrScale(*bc, input, gauge, custom, db.get())));

  // A custom projector or one without a model passes a null database, as it has no row to
  // describe.
  UpdateInfoSheetParam(op, custom || bc->GetInt32(kProjModel) <= 0 ? nullptr : db);
  // The caller's state is the instance's resolved one; without it the instance resolves.
  if (!custom && given && given != &fresh) {
    FillStackTexts(op, given, db.get());
  } else {
    // The temporary that the call returns lives until the end of this statement, so the raw
    // pointer stays valid while the texts are filled.
    FillStackTexts(op, GetDatabaseProjectorState(op).get(), db.get());
  }

  // Any other status leaves the previous text in place.
  switch (gauge.status) {
    case 0: SetText(bc, kProjCalcStatus, "Feasible"); break;
    case 1: SetText(bc, kProjCalcStatus, "Out of range"); break;
    case 2: SetText(bc, kProjCalcStatus, "Unknown"); break;
    default: break;
  }
}

// Sets the 24 spec texts to the dash. The container of dashes is a function-local static, so its
// first construction is thread-safe and later calls only read it.
void ClearSpecTexts(BaseContainer* bc) {
  if (!bc) return;
  // Made once, merged in one pass.
  static const BaseContainer cleared = [] {
    BaseContainer c;
    for (Int32 id : {kProjSpecBrand, kProjSpecModel, kProjSpecRef, kProjSpecChip, kProjSpecLamp, kProjSpecResolution,
                     kProjSpecRatio, kProjSpecQuadPixel, kProjSpecChipSize, kProjSpecRefresh, kProjSpecContrast,
                     kProjSpecLumens, kProjSpecLumensEco, kProjSpecSize, kProjSpecWeight, kProjSpecChassisColour,
                     kProjSpecLensMounting, kProjSpecPower, kProjSpecInclination, kProjSpecStackMax,
                     kProjSpecLensRef, kProjSpecLensName, kProjSpecLensType, kProjSpecAperture})
      SetText(&c, id, kMissing);
    return c;
  }();
  bc->MergeContainer(cleared);
}

// Gives the dash when neither the ratio nor the matrix yields a text.
std::string FormatImageRatio(double ratio_w, double ratio_h, int32_t matrix_w, int32_t matrix_h) {
  const std::string text = common_drave::FormatImageRatioText(ratio_w, ratio_h, matrix_w, matrix_h, true);
  return text.empty() ? std::string(kMissing) : text;
}

namespace {

// The 24 texts in the order of ClearSpecTexts, written into a scratch container.
void WriteSpecTexts(BaseContainer* bc, const common_drave::ProjectorDatabase& db) {
  // The model, lens and quad-pixel switch are the only parameters read here, and the memo below is
  // keyed on them. A text that depends on another parameter needs that parameter in both the key
  // and the scratch container, or projectors would share wrong texts. Callers check beforehand
  // that the model exists.
  const int32_t model = bc->GetInt32(kProjModel);
  const common_drave::ProjectorInfo info =
      common_drave::GetProjectorInfo(db, model, bc->GetInt32(kProjLens), bc->GetBool(kProjQuadPixel));
  // A model without a label is shown by its reference.
  const std::string name = info.Label.empty() ? info.Ref : info.Label;
  SetTextOr(bc, kProjSpecBrand, false, info.BrandLabel);
  SetTextOr(bc, kProjSpecModel, false, name);
  SetTextOr(bc, kProjSpecRef, false, info.Ref);
  SetTextOr(bc, kProjSpecChip, false, info.ChipTechnologyLabel);
  SetTextOr(bc, kProjSpecLamp, false, info.LampTypeLabel);
  const bool matrix = info.MatrixH >= 1 && info.MatrixV >= 1;
  std::string resolution = std::to_string(info.MatrixH) + " x " + std::to_string(info.MatrixV);
  // The doubling is done in 64 bits so that it cannot overflow. A 1920 by 1200 matrix reads "1920
  // x 1200 -> 3840 x 2400 (XPR)".
  if (info.HasQuadPixelDrive)
    resolution += " -> " + std::to_string(2LL * info.MatrixH) + " x " + std::to_string(2LL * info.MatrixV) + " (XPR)";
  SetTextOr(bc, kProjSpecResolution, !matrix, resolution);
  SetText(bc, kProjSpecRatio, FormatImageRatio(info.ImageRatioH, info.ImageRatioV, info.MatrixH, info.MatrixV));
  SetText(bc, kProjSpecQuadPixel, info.HasQuadPixelDrive ? "Yes" : "No");
  // The dash appears only when both sizes are missing; with one known, the other prints as it is,
  // for example 0.96 beside 0.00. Writing the test as !(x > 0) also counts a NaN as missing. The
  // size, power and lumens texts follow the same pattern.
  SetTextOr(bc, kProjSpecChipSize, !(info.ChipSizeD > 0) && !(info.ChipSizeL > 0),
            Format("%.2f\" diag / %.2f\"", info.ChipSizeD, info.ChipSizeL));
  SetTextOr(bc, kProjSpecRefresh, !(info.RefreshRate > 0), Format("%.0f Hz", info.RefreshRate));
  SetTextOr(bc, kProjSpecContrast, info.ContrastRatio < 1, std::to_string(info.ContrastRatio) + ":1");
  SetTextOr(bc, kProjSpecLumens, !(info.LumensNormalISO > 0) && !(info.LumensNormalANSI > 0),
            Format("%.0f / %.0f lm", info.LumensNormalISO, info.LumensNormalANSI));
  SetTextOr(bc, kProjSpecLumensEco, !(info.LumensEcoISO > 0) && !(info.LumensEcoANSI > 0),
            Format("%.0f / %.0f lm", info.LumensEcoISO, info.LumensEcoANSI));
  SetTextOr(bc, kProjSpecSize, !(info.Width > 0) && !(info.Height > 0) && !(info.Depth > 0),
            Format("%.3f x %.3f x %.3f m", info.Width, info.Height, info.Depth));
  SetTextOr(bc, kProjSpecWeight, !(info.Weight > 0), Format("%.1f kg", info.Weight));
  SetTextOr(bc, kProjSpecChassisColour, false, info.ChassisColorLabel);
  SetTextOr(bc, kProjSpecLensMounting, false, info.LensMountingLabel);
  SetTextOr(bc, kProjSpecPower, !(info.PowerNormal220 > 0) && !(info.PowerEco220 > 0) && !(info.PowerStrike220 > 0),
            Format("%.0f / %.0f / %.0f W", info.PowerNormal220, info.PowerEco220, info.PowerStrike220));
  // Here only exact zeros count as missing, since a negative angle is still a figure. The escaped
  // bytes are the degree sign in UTF-8, matching the encoding of the other texts.
  SetTextOr(bc, kProjSpecInclination, info.VInclination == 0 && info.HInclination == 0,
            Format("%.0f\xC2\xB0 / %.0f\xC2\xB0", info.VInclination, info.HInclination));
  SetTextOr(bc, kProjSpecStackMax, info.StackMaxWNF < 1, std::to_string(info.StackMaxWNF));
  // Without a lens row all four lens texts become dashes, whatever the lens fields of info hold.
  const bool no_lens = !info.LensFound;
  SetTextOr(bc, kProjSpecLensRef, no_lens, info.LensRef);
  SetTextOr(bc, kProjSpecLensName, no_lens, info.LensLabel.empty() ? info.LensRef : info.LensLabel);
  SetTextOr(bc, kProjSpecLensType, no_lens, info.LensTypeLabel);
  SetTextOr(bc, kProjSpecAperture, no_lens || (!(info.MinFValue > 0) && !(info.MaxFValue > 0)),
            Format("F%.1f - F%.1f", info.MinFValue, info.MaxFValue));
}

// The memo copies texts by this list, so an id that WriteSpecTexts fills but that is absent here
// would not reach a projector through the memo. ClearSpecTexts keeps its own list, which has to
// name the same ids.
constexpr Int32 kSpecTextIds[] = {
    kProjSpecBrand,     kProjSpecModel,     kProjSpecRef,         kProjSpecChip,          kProjSpecLamp,
    kProjSpecResolution, kProjSpecRatio,    kProjSpecQuadPixel,   kProjSpecChipSize,      kProjSpecRefresh,
    kProjSpecContrast,  kProjSpecLumens,    kProjSpecLumensEco,   kProjSpecSize,          kProjSpecWeight,
    kProjSpecChassisColour, kProjSpecLensMounting, kProjSpecPower, kProjSpecInclination,  kProjSpecStackMax,
    kProjSpecLensRef,   kProjSpecLensName,  kProjSpecLensType,    kProjSpecAperture};

// The texts of the last few database projectors, by database, model, lens and quad-pixel
// switch: while a designer edits the optics they do not change, and a show's projectors are
// copies of a few models and lenses.
struct SpecTextEntry {
  // A weak reference, so that the memo does not keep a replaced database alive.
  std::weak_ptr<const common_drave::ProjectorDatabase> db;
  // Compared before the weak reference is locked, which is the cheaper test. Null marks an
  // unclaimed entry, and no lookup matches it because lookups run only with a database.
  const common_drave::ProjectorDatabase* db_address = nullptr;
  int32_t model = 0, lens = 0;
  bool quad = false;
  BaseContainer texts;  // the 24 texts, merged into a projector's parameters in one pass
};

// The mutex guards both the entries and `next`. Slots are refilled in turn: after the sixteenth
// fill `next` returns to 0, so the oldest filled entry goes first, however often it is used.
struct SpecTextMemo {
  static constexpr std::size_t kKept = 16;
  std::mutex mutex;
  std::array<SpecTextEntry, kKept> entries;
  std::size_t next = 0;
};

SpecTextMemo& Memo() {
  static SpecTextMemo memo;
  return memo;
}

}  // namespace

std::span<const Int32> SpecTextIds() { return kSpecTextIds; }

// Builds the texts directly, without the memo. A custom source, an unset model, a null database or
// a model the database does not know all give dashes, so no texts of an earlier model remain.
void BuildProjectorSpecTexts(BaseContainer* bc, const common_drave::ProjectorDatabase* db) {
  if (!bc) return;
  const int32_t model = bc->GetInt32(kProjModel);
  if (bc->GetInt32(kProjSource) != 0 || model <= 0 || !db || !db->FindProjector(model)) {
    ClearSpecTexts(bc);
    return;
  }
  WriteSpecTexts(bc, *db);
}

// Gives the same texts as the overload above but takes them from the memo where it can. The shared
// pointer is needed to tell whether an entry belongs to this very database.
void BuildProjectorSpecTexts(BaseContainer* bc, const std::shared_ptr<const common_drave::ProjectorDatabase>& db) {
  if (!bc) return;
  const int32_t model = bc->GetInt32(kProjModel), lens = bc->GetInt32(kProjLens);
  const bool quad = bc->GetBool(kProjQuadPixel);
  // These cases only produce dashes, so they are settled before the lock and take up no entry.
  if (!db || bc->GetInt32(kProjSource) != 0 || model <= 0) {
    BuildProjectorSpecTexts(bc, db.get());
    return;
  }
  SpecTextMemo& memo = Memo();
  // Held until the merge at the end, because another thread could otherwise refill the found entry
  // while its texts are being copied. Threads that need spec texts at the same time therefore wait
  // for each other.
  std::lock_guard lock(memo.mutex);
  // The weak reference tells a later database at the same address from this one.
  SpecTextEntry* entry = nullptr;
  for (SpecTextEntry& e : memo.entries)
    if (e.db_address == db.get() && e.model == model && e.lens == lens && e.quad == quad && e.db.lock() == db) {
      entry = &e;
      break;
    }
  if (!entry) {
    // The scratch container carries just the parameters the texts depend on. A model absent from
    // the database is remembered as well, as a set of dashes.
    BaseContainer scratch;
    scratch.SetInt32(kProjSource, 0);
    scratch.SetInt32(kProjModel, model);
    scratch.SetInt32(kProjLens, lens);
    scratch.SetBool(kProjQuadPixel, quad);
    BuildProjectorSpecTexts(&scratch, db.get());
    entry = &memo.entries[memo.next];
    memo.next = (memo.next + 1) % SpecTextMemo::kKept;
    // Unclaimed while it fills, so that a failed allocation leaves no key over partial texts.
    entry->db.reset();
    entry->db_address = nullptr;
    entry->texts = BaseContainer();
    // Copying only the text ids keeps the scratch's source, model, lens and switch out of the
    // later merge.
    for (Int32 id : kSpecTextIds) entry->texts.SetString(id, scratch.GetString(id));
    entry->db = db;
    entry->db_address = db.get();
    entry->model = model, entry->lens = lens, entry->quad = quad;
  }
  bc->MergeContainer(entry->texts);
}

// The result starts with a space because it is appended to a sentence. A custom frame takes
// precedence over a database frame, and the model's own limit counts only without either. With 3
// on a table and 2 hung it reads " The frame takes 3 on a table, 2 hung."
std::string FrameStackLimitText(const ProjectorFrameConfig& c) {
  if (c.custom_frame) return " A custom frame has no stack limit.";
  if (c.database_frame) {
    if (c.frame_max_table > 0) {
      return c.frame_max_ceiling <= 0
                 ? Format(" The frame takes %d on a table.", c.frame_max_table)
                 : Format(" The frame takes %d on a table, %d hung.", c.frame_max_table, c.frame_max_ceiling);
    }
    if (c.frame_max_ceiling > 0) return Format(" The frame takes %d hung.", c.frame_max_ceiling);
    return " The frame's stack limit is not published.";
  }
  // A maximum of 1 or less is treated as no published limit.
  if (c.model_max > 1) return Format(" Model max %d without frame.", c.model_max);
  return " The datasheet gives no stack limit.";
}

namespace {

const char* PitchSourceWord(int32_t source) {
  switch (static_cast<common_drave::PitchSource>(source)) {
    case common_drave::PitchSource::DATASHEET: return "datasheet";
    case common_drave::PitchSource::TYPED: return "typed below";
    case common_drave::PitchSource::FRAME: return "frame";
    case common_drave::PitchSource::CUSTOM_FRAME: return "custom frame height";
    default: return "body height";
  }
}

// Joins the arrangement, the stack limit and at most one remark about lens shift. The first count
// runs upwards and the second sideways: counts 2 and 3 with spacings 60 and 150 give "2 piled up x
// 3 side by side, 0.60 m apart (...) and 1.50 m across."
std::string StackingSentence(const BaseContainer& bc, const ProjectorFrameConfig& c, const ProjectorState* state,
                             bool stacked) {
  if (!stacked) {
    std::string text = "Stacking off -- one machine.";
    if (c.database_frame || c.model_max > 1) text += FrameStackLimitText(c);
    return text;
  }
  const char* word = PitchSourceWord(c.pitch_source);
  std::string text;
  if (c.first_count > 1 && c.second_count > 1) {
    text = std::to_string(c.first_count) + " piled up x " + std::to_string(c.second_count) + " side by side, " +
           Fixed(c.first_spacing / 100, 2) + " m apart (" + word + ") and " + Fixed(c.second_spacing / 100, 2) +
           " m across.";
  } else if (c.first_count <= 1) {
    // More than one machine is certain here, so a first count of 1 or less means the second is
    // above 1.
    text = std::to_string(c.second_count) + " machines side by side, " + Fixed(c.second_spacing / 100, 2) +
           " m across.";
  } else {
    text = std::to_string(c.first_count) + " machines piled up, " + Fixed(c.first_spacing / 100, 2) + " m apart (" +
           word + ").";
  }
  text += FrameStackLimitText(c);
  // The flag counts only once it has been stored; a container without it is not reported as
  // failing. The tests run from the gravest remark to the mildest, and the first that applies
  // hides the rest.
  if (bc.Contains(kProjRigFitsCircle) && !bc.GetBool(kProjRigFitsCircle)) {
    text += " LENS SHIFT CANNOT SPAN THIS FRAME -- the machines stay parallel, so their images do not land on the "
            "same rectangle.";
  } else if (!ProjectorImageCircle(&bc, state).IsUsable()) {
    text += " No image circle is published for this model, so the shifts below are what each slot DEMANDS -- how "
            "much of it the lens can actually reach is unknown.";
  } else if (bc.GetBool(kProjGapHeld)) {
    text += " Horizontal gap held to what the lens shift can make up.";
  }
  return text;
}

// Words the light output for one machine or a stack. Six machines of 12000 lm without loss read "6
// x 12000 lm = 72000 lm on screen. Black level adds up too."; a loss adds the percentage, the
// throw ratio and the reduced total.
std::string LightSentence(const common_drave::RigLoadFigures& grid, double unit_lumens, double ratio,
                          bool stacked) {
  if (!grid.lumens_published) return "This model's output is not published.";
  const std::string ratio_text = common_drave::FormatDecimal(ratio, 2, 2, false);
  const bool loss = grid.loss_percent > 0;
  if (stacked) {
    std::string text = std::to_string(grid.machines) + " x " + Fixed(unit_lumens, 0) + " lm = " +
                       Fixed(grid.rig_lumens, 0) + " lm";
    if (loss) {
      text += ", less " + Fixed(grid.loss_percent, 1) + " % in the lens at TR " + ratio_text + " = " +
              Fixed(grid.on_screen_lumens, 0) + " lm";
    }
    return text + " on screen. Black level adds up too.";
  }
  return loss ? Fixed(unit_lumens, 0) + " lm rated, less " + Fixed(grid.loss_percent, 1) + " % in the lens at TR " +
                    ratio_text + " = " + Fixed(grid.on_screen_lumens, 0) + " lm on screen."
              : Fixed(unit_lumens, 0) + " lm on screen (rated output).";
}

// Either figure may be absent on its own. A stack with 120 kg and 3000 W reads "120 kg, 3000 W at
// 220 V in the frame."
std::string LoadSentence(const common_drave::RigLoadFigures& grid, bool stacked) {
  if (!grid.has_weight && !grid.has_power) return "Weight and power draw are not published for this model.";
  std::string text;
  if (grid.has_weight) text += Fixed(grid.weight_kg, 0) + " kg";
  if (grid.has_weight && grid.has_power) text += ", ";
  if (grid.has_power) text += Fixed(grid.power_w, 0) + " W at 220 V";
  return text + (stacked ? " in the frame." : " for this machine.");
}

std::vector<std::string> ShiftLines(const BaseContainer& bc, const ProjectorFrameConfig& c,
                                    const ProjectorState* state, bool stacked) {
  if (!stacked) return {"One machine: the shift on the Optics tab is the whole of it."};
  // The floor keeps the width above zero when no image width has been stored yet. It is in
  // centimetres, and the stack functions below take it divided by 100, in metres.
  const double width = std::max(bc.GetFloat(kProjImageWidth), 0.001);
  const int32_t res_w = bc.GetInt32(kProjOpticsResolutionW), res_h = bc.GetInt32(kProjOpticsResolutionH);
  const common_drave::StackGeometry g = StackGeometryOf(c);
  const common_drave::ImageCircle circle = ProjectorImageCircle(&bc, state);
  // A stored verdict takes precedence, so these lines agree with the stacking sentence; the
  // geometry is tested only when none is stored.
  const bool fits = bc.Contains(kProjRigFitsCircle) ? bc.GetBool(kProjRigFitsCircle)
                                                     : g.FitsImageCircle(width / 100, circle);
  const std::vector<common_drave::StackUnitShift> units = common_drave::StackUnitShifts(
      g, width / 100, bc.GetFloat(kProjShiftH), bc.GetFloat(kProjShiftV), circle, fits);
  const int32_t count = static_cast<int32_t>(units.size());
  std::vector<std::string> lines;
  for (const common_drave::StackUnitShift& u : units) {
    // At most eight lines result. Eight machines are all listed, while nine give seven lines and
    // "... and 2 more machines", so the closing line never stands for a single machine.
    if (lines.size() == 7 && count > 8) {
      lines.push_back(Format("... and %d more machines -- see the report for the whole rig.", count - 7));
      break;
    }
    std::string label;
    // Rows and columns are named only in a direction that has several machines, and are counted
    // from 1 for the reader.
    if (c.first_count > 1) label += Format("row %d", u.row + 1);
    if (c.first_count > 1 && c.second_count > 1) label += ", ";
    if (c.second_count > 1) label += Format("col %d", u.col + 1);
    std::string line = Format("%-16s H %+.2f %%  V %+.2f %%", label.c_str(),
                                  common_drave::ShiftDisplayValue(u.shift_h, true, res_w, res_h),
                                  common_drave::ShiftDisplayValue(u.shift_v, false, res_w, res_h));
    // The small tolerance keeps rounding residue from being reported as a miss.
    if (std::abs(u.resid_h) > 1e-9 || std::abs(u.resid_v) > 1e-9)
      line += Format("  lens runs out -- lands %.1f cm off", common_drave::StackUnitMissDistance(u, width));
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace

// Resolves the state and the database itself, for callers that have neither. A custom projector or
// one without a model passes a null database.
void FillStackTexts(BaseObject* op) {
  const BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
  if (!bc) return;
  const std::shared_ptr<const ProjectorState> resolved = GetDatabaseProjectorState(op);
  const bool from_database = bc->GetInt32(kProjSource) == 0 && bc->GetInt32(kProjModel) > 0;
  FillStackTexts(op, resolved.get(), from_database ? GetSharedProjectorDatabase().get() : nullptr);
}

// Writes the stacking, light, weight and shift texts. Lumens, weight, power and loss come from the
// summary read here, while geometry prefers the resolved state and falls back to the summary when
// that is null or not loaded.
void FillStackTexts(BaseObject* op, const ProjectorState* resolved, const common_drave::ProjectorDatabase* db) {
  BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
  if (!bc) return;
  ProjectorState fresh;
  ReadProjectorDbSummary(bc, &fresh, db);
  const ProjectorState* state = resolved && resolved->loaded ? resolved : fresh.loaded ? &fresh : nullptr;
  const ProjectorFrameConfig config = ReadProjectorFrameConfig(bc, state);
  const double unit_lumens = fresh.loaded ? fresh.lumens : std::max(bc->GetFloat(kProjCustomLumens), 0.0);
  // Counts below 1 are taken as 1, so 0 by 3 is a stack of three. The product is formed in 64
  // bits, as two large counts such as 65536 by 65536 would overflow 32.
  const bool stacked =
      config.enabled && int64_t{std::max(config.first_count, 1)} * std::max(config.second_count, 1) > 1;

  SetText(bc, kProjStackText, StackingSentence(*bc, config, state, stacked));

  // Read back from the container, so the solved ratio has to be stored before this call for the
  // loss to match the current image.
  const double ratio = bc->GetFloat(kProjThrowRatio);
  // Lens loss is left at zero when the preference is off or no summary was loaded.
  const double loss = fresh.loaded && GetProjectorPref1170()
                          ? common_drave::LensLightLossPercent(fresh.loss_wide, fresh.loss_tele,
                                                               fresh.throw_ratio_min, fresh.throw_ratio_max, ratio)
                          : 0.0;
  // Kept in 64 bits and capped at kMaxStackMachines below, before it is narrowed to 32.
  const int64_t machines = common_drave::MachineCount(StackGeometryOf(config));
  const common_drave::RigLoadFigures grid = common_drave::RigLoad(
      unit_lumens, fresh.loaded ? fresh.weight : 0.0, fresh.loaded ? fresh.power : 0.0, loss,
      static_cast<int32_t>(std::min<int64_t>(machines, common_drave::kMaxStackMachines)));
  SetText(bc, kProjStackLightText, LightSentence(grid, unit_lumens, ratio, stacked));
  SetText(bc, kProjStackWeightText, LoadSentence(grid, stacked));

  const std::vector<std::string> lines = ShiftLines(*bc, config, state, stacked);
  // Every slot is written, with an empty text past the last line, so a stack that shrinks leaves
  // no old lines behind.
  for (Int32 i = 0; i <= kProjStackShiftLast - kProjStackShiftFirst; ++i)
    SetText(bc, kProjStackShiftFirst + i, i < static_cast<Int32>(lines.size()) ? lines[i] : std::string());
}

}  // namespace talvo
