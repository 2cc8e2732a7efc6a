/*
 * Answers one L8 case: HandleCaseSetL8 picks by the function name the generator's lot, the
 * gadgets' lot, both, or a helper here, and returns JSON. The probes make throwaway host objects
 * or a document, run the manager's code on them and read the outcome back. Guard structs own what
 * the host allocates, so an exception from a bad input or a failed check still frees it.
 */
#include "parity/calc_parity_l8.h"

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "cinema/document.h"
#include "cinema/object.h"
#include "lighting/luma_shade_pixel.h"
#include "manager/projector_manager_rows.h"
#include "optics/light/luma_gradient.h"
#include "formatting/number_format.h"
#include "parity/shared/calc_parity_image_report.h"
#include "parity/shared/calc_parity_l8_scratch.h"
#include "parity/calc_parity_l8_sweep.h"
#include "parity/parity_json.h"
#include "parity/probes/projector_probe_lots.h"
#include "projector/projector_params.h"

namespace talvo {

using common_drave::FiniteMember;
using common_drave::Int32Member;
using nlohmann::json;

namespace {

// An array's elements, an object's values, a single other value, none for null.
std::vector<json> ElementsOf(const json& value) {
  if (value.is_null()) return {};
  if (value.is_array() || value.is_object()) {
    std::vector<json> out;
    // An object's values come in the sorted order of its keys, as json stores them, not in the
    // order of the input text: {"b": 1, "a": 2} gives 2, 1.
    for (const json& element : value) out.push_back(element);
    return out;
  }
  return {value};
}

// Host objects of one probe, freed whatever the probe's outcome.
struct NullObjects {
  // Owned here. Copying is deleted because two lists would free the same objects.
  std::vector<cinema::BaseObject*> list;
  NullObjects() = default;
  NullObjects(const NullObjects&) = delete;
  NullObjects& operator=(const NullObjects&) = delete;
  ~NullObjects() {
    for (cinema::BaseObject* op : list) cinema::BaseObject::Free(op);
  }
};

// A scratch document that no document list holds, freed whatever the probe's outcome.
struct ScratchDocument {
  // Alloc answers null when it fails. The constructor then throws, and a struct whose constructor
  // threw gets no destructor call, so Free is not reached.
  cinema::BaseDocument* doc = cinema::BaseDocument::Alloc();
  ScratchDocument() {
    if (!doc) throw std::runtime_error("no document");
  }
  ScratchDocument(const ScratchDocument&) = delete;
  ScratchDocument& operator=(const ScratchDocument&) = delete;
  ~ScratchDocument() { cinema::BaseDocument::Free(doc); }
};

json FormatImageRatioCase(const json& in) {
  const double rh = FiniteMember(in, "ratio_h"), rv = FiniteMember(in, "ratio_v");
  const int32_t mh = Int32Member(in, "matrix_h"), mv = Int32Member(in, "matrix_v");
  // An absent switch counts as true. The generator's answer then gets the gadgets' sheet text
  // beside it; with false the card text is made directly from the sides and the answer holds
  // "text" alone.
  if (in.value("eight_five_as_sixteen_ten", true)) {
    json out = DispatchGeneratorLotL8("FormatImageRatio", in, nullptr);
    out["sheet"] = RunAmGadgetsLotL8("InfoSheetRatio", in).at("text");
    return out;
  }
  return {{"text", CardRatioTextOfSides(rh, rv, mh, mv, true)}};
}

json ComposeAutoNameCase(const json& in) {
  // Kept in a local until the dispatch returns, since the lot gets a bare pointer to the database.
  // Of the case's input, just the two ids go on.
  const L8ScratchDatabase scratch = BuildL8ScratchDatabase(in);
  return DispatchGeneratorLotL8("ComposeAutoName",
                                {{"projector_id", scratch.projector_id}, {"lens_id", scratch.lens_id}},
                                scratch.database.get());
}

json SampleGradientCase(const json& in) {
  const json& knots = in.at("knots");
  // The type is tested first, so a list of knots gets this error and not the library's type error
  // from get.
  if (!knots.is_string() || knots.get<std::string>() != "LumaDefaultGradient")
    throw std::runtime_error("C4D only renders its own default ramp");
  return ProbeSampleGradient(FiniteMember(in, "t"));
}

}  // namespace

json ProbeSampleGradient(double t) {
  common_drave::Colour colour, lookup;
  if (!SampleLumaDefaultGradient(t, &colour, &lookup))
    throw std::runtime_error("the default Luma gradient could not be rendered");
  return {{"rgb", ColourToJson(colour)}, {"rgb_lut", ColourToJson(lookup)}};
}

json ProbeLumaRange(double peak_lux, double min_lux, double max_lux, bool auto_range) {
  const common_drave::LumaRange r = common_drave::ResolveLumaRange(peak_lux, min_lux, max_lux, auto_range);
  return json::array({r.low, r.high});
}

json ProbeReconcileSolo(const json& solo) {
  // One null object per switch, in input order, so muted[i] belongs to the i-th switch. They must
  // all exist before ReconcileSolo, which takes the list as a whole.
  NullObjects objects;
  for (const json& element : ElementsOf(solo)) {
    const bool on = element.get<bool>();  // the library's type error for a non-boolean
    AppendNewNullObject(objects.list)->GetDataInstance()->SetBool(kManagerSolo, on);
  }
  ReconcileSolo(objects.list);
  json muted = json::array();
  for (cinema::BaseObject* op : objects.list) muted.push_back(op->GetDataInstance()->GetBool(kManagerMuted));
  return muted;
}

std::string ProbeUniqueGroupName(const json& taken, const std::string& wanted) {
  const ScratchDocument scratch;
  ManagerGroups groups;
  // Counts the names that are not empty, repeats included: ["", "A", "A"] gives 2. An empty name
  // is still saved but is not expected back from the load.
  size_t named = 0;
  for (const json& element : ElementsOf(taken)) {
    groups.push_back({element.get<std::string>(), false});
    if (!groups.back().name.empty()) ++named;
  }
  SaveManagerGroups(scratch.doc, groups);
  // MakeUniqueGroupName gets the taken names through the document alone. After a save that failed
  // unnoticed a taken name would look free, so the table is read back and counted first.
  if (LoadManagerGroups(scratch.doc).size() != named)
    throw std::runtime_error("the group table did not reach the scratch document");
  return MakeUniqueGroupName(scratch.doc, wanted);
}

json HandleCaseSetL8(const std::string& function, const json& in) {
  if (function == "ThrowRatioSpectralColor" || function == "LensWindowMidTr" || function == "SplitAutoName" ||
      function == "RenameWithAutoName" || function == "BuildBrandCatalogue")
    return DispatchGeneratorLotL8(function, in, nullptr);
  if (function == "LogAxisTicks") {
    json out = DispatchGeneratorLotL8(function, in, nullptr);
    out["ticks_am"] = RunAmGadgetsLotL8(function, in).at("ticks");
    return out;
  }
  if (function == "EvenAxisTicks" || function == "TrScaleGraduation") return RunAmGadgetsLotL8(function, in);
  if (function == "FormatThrowRatio") {
    // Just the exact style "Gauge" goes to the generator; any other text goes to the gadgets, and
    // a missing style throws.
    return in.at("style").get<std::string>() == "Gauge" ? DispatchGeneratorLotL8(function, in, nullptr)
                                                         : RunAmGadgetsLotL8(function, in);
  }
  if (function == "FormatImageRatio") return FormatImageRatioCase(in);
  if (function == "ComposeAutoName") return ComposeAutoNameCase(in);
  if (function == "SampleGradient") return SampleGradientCase(in);
  if (function == "LumaRange") {
    // The order of the reads decides which error a case with several bad members reports:
    // auto_range, max_lux, min_lux, then peak_lux.
    const bool automatic = in.at("auto_range").get<bool>();
    const double max_lux = FiniteMember(in, "max_lux"), min_lux = FiniteMember(in, "min_lux");
    const double peak_lux = FiniteMember(in, "peak_lux");
    return {{"range", ProbeLumaRange(peak_lux, min_lux, max_lux, automatic)}};
  }
  if (function == "FormatLux") return {{"text", common_drave::FormatLuxValue(FiniteMember(in, "lux"))}};
  if (function == "ReconcileSolo") return {{"muted", ProbeReconcileSolo(in.at("solo"))}};
  if (function == "UniqueGroupName") {
    const std::string wanted = in.at("wanted").get<std::string>();
    return {{"text", ProbeUniqueGroupName(in.at("taken"), wanted)}};
  }
  if (function == "ComputeLuxStats")
    throw std::runtime_error("not replayable: C4D has no lux statistics (the engine took Blender's)");
  // The sweep builds its own inputs, so the case's input is ignored and may be null.
  if (function == "DbScan") return RunDbScanSweep();
  throw std::runtime_error("unknown L8 function " + function);
}

}  // namespace talvo
