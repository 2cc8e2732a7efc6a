/*
 * Answers parity cases about default values: it allocates a fresh lens, frame or test card shader,
 * reads its parameters and returns them as JSON. HandleCaseSetL15 picks the answer by function
 * name and passes names it does not know to DispatchGeneratorLotL15. Lens and frame lengths leave
 * in metres, scaled by kMPerCm. The temporary host object lives only inside the two reading
 * functions, which return copies, so callers have nothing to free.
 */
#include <stdexcept>
#include <string>

#include "cinema/object.h"
#include "core/host_units.h"
#include "core/plugin_ids.h"
#include "frame/frame.h"
#include "geometry/colour.h"
#include "geometry/custom_projector_preset.h"
#include "lens/lens_generator.h"
#include "mire/srgb_table.h"
#include "parity/calc_parity_lots.h"
#include "parity/parity_json.h"
#include "parity/probes/projector_probe_lots.h"
#include "shader/test_pattern_shader.h"

namespace talvo {

using common_drave::FiniteMember;
using common_drave::Int32Member;
using common_drave::mire::CardSettings;
using nlohmann::json;

namespace {


// The rotation is a constant 0.0 and not a value read from the container; the two segment counts
// are plain integers and take no scaling.
json ProceduralLensDefaults() {
  const cinema::BaseContainer bc = ReadObjectDefaults(kLensGeneratorId);
  return {{"lens",
           {{"type", bc.GetInt32(kLensType)},
            {"diameter", bc.GetFloat(kLensDiameter) * kMPerCm},
            {"l1", bc.GetFloat(kLensLength1) * kMPerCm},
            {"l2", bc.GetFloat(kLensLength2) * kMPerCm},
            {"l3", bc.GetFloat(kLensLength3) * kMPerCm},
            {"rotation_deg", 0.0}}},
          {"segments", bc.GetInt32(kLensSegments)},
          {"bend_segments", bc.GetInt32(kLensBendSegments)}};
}

json FrameObjectDefaults() {
  const cinema::BaseContainer bc = ReadObjectDefaults(kFrameId);
  return {{"width", bc.GetFloat(kFrameWidth) * kMPerCm},
          {"height", bc.GetFloat(kFrameHeight) * kMPerCm},
          {"depth", bc.GetFloat(kFrameDepth) * kMPerCm},
          {"thickness", bc.GetFloat(kFrameTube) * kMPerCm}};
}

// The index is checked before the shader is allocated, because it goes straight into custom_texts;
// kCardSlots itself is already out of range.
json DefaultCustomTextY(const json& in) {
  const int32_t i = Int32Member(in, "i");
  if (i < 0 || i >= common_drave::mire::kCardSlots) throw std::runtime_error("no custom text " + std::to_string(i));
  return {{"value", ReadDefaultCardSettings().custom_texts[i].y}};
}

// Pick chooses one coordinate of a slot, so one loop serves both kDefImageX and kDefImageY. The
// output keeps the order of settings.images.
template <class Pick>
json ImageSlotPositions(Pick pick) {
  const CardSettings settings = ReadDefaultCardSettings();
  json out = json::array();
  for (const auto& slot : settings.images) out.push_back(pick(slot));
  return {{"value", std::move(out)}};
}

}  // namespace

cinema::BaseContainer ReadObjectDefaults(int32_t plugin_id) {
  cinema::BaseObject* op = cinema::BaseObject::Alloc(plugin_id);
  if (!op || !op->GetDataInstance()) {
    cinema::BaseObject::Free(op);
    throw std::runtime_error("cannot allocate object " + std::to_string(plugin_id));
  }
  // The container belongs to the object, so it has to be copied before Free; a reference kept past
  // that point would dangle.
  cinema::BaseContainer copy = *op->GetDataInstance();
  cinema::BaseObject::Free(op);
  return copy;
}

CardSettings ReadDefaultCardSettings() {
  cinema::BaseShader* shader = cinema::BaseShader::Alloc(kTestPatternShaderId);
  if (!shader) throw std::runtime_error("cannot allocate the test card");
  CardSettings settings;
  const bool ok = ReadTestPatternSettings(shader, settings);
  // The shader is freed before ok is tested, so the throw below cannot leak it.
  cinema::BaseShader::Free(shader);
  if (!ok) throw std::runtime_error("the test card gave no parameters");
  return settings;
}

json HandleCaseSetL15(const std::string& function, const json& in) {
  if (function == "ProceduralLensDefaults") return ProceduralLensDefaults();
  if (function == "FrameObjectDefaults") return FrameObjectDefaults();
  if (function == "SafeFileStem") return {{"text", common_drave::SafeFileStem(in.at("name").get<std::string>())}};
  if (function == "SRGBToLinearExact") return {{"value", common_drave::SRGBToLinearExact(FiniteMember(in, "c"))}};
  if (function == "SRGBToLinear") return {{"value", common_drave::mire::SRGBToLinear(FiniteMember(in, "c"))}};
  if (function == "DefaultCustomTextY") return DefaultCustomTextY(in);
  if (function == "kDefCustomTextX") return {{"value", ReadDefaultCardSettings().custom_texts[0].x}};
  if (function == "kDefImageX") return ImageSlotPositions([](const auto& slot) { return slot.x; });
  if (function == "kDefImageY") return ImageSlotPositions([](const auto& slot) { return slot.y; });
  return DispatchGeneratorLotL15(function, in);
}

}  // namespace talvo
