/*
 * Runs the L11 cases, which compute texts, gobo geometry and the bitmaps drawn for the viewport.
 * The dispatcher passes the name to RunGeneratorL11Probe, where text and geometry cases return
 * plain values and bitmap cases return a report made by BitmapWindowToJson. Bitmaps that come from
 * a projector node are taken from a ScratchGeneratorNode, which has to live until the report is
 * built.
 */
#include <array>
#include <stdexcept>
#include <string>

#include "cinema/document.h"
#include "cinema/memory.h"
#include "mire/card_texts.h"
#include "mire/gobo_window.h"
#include "parity/shared/calc_parity_image_report.h"
#include "parity/parity_json.h"
#include "parity/probes/projector_probe_lots.h"
#include "projector/projector_generator.h"
#include "projector/materials/projector_gobo.h"
#include "projector/viewport/viewport_bitmaps.h"
#include "projector/viewport/viewport_resources.h"
#include "projector/viewport/viewport_textures.h"
#include "projector/viewport/white_icon_bitmap.h"

namespace talvo {

using common_drave::FiniteMember;
using common_drave::Int32Member;
using nlohmann::json;

namespace {

// A projector node without an object, for its viewport bitmap caches; destroyed with the case.
class ScratchGeneratorNode {
 public:
  // The allocation can give null; throwing here means that operator-> and the destructor work on a
  // real node.
  ScratchGeneratorNode() : node_(cinema::NewObjClear<cinema::ProjectorGenerator>()) {
    if (!node_) throw std::runtime_error("no scratch generator");
  }
  ~ScratchGeneratorNode() { cinema::DeleteObj(node_); }
  ScratchGeneratorNode(const ScratchGeneratorNode&) = delete;
  ScratchGeneratorNode& operator=(const ScratchGeneratorNode&) = delete;

  cinema::ProjectorGenerator* operator->() const { return node_; }

 private:
  cinema::ProjectorGenerator* node_;
};

json ModelBehindCase(const json& in) {
  const cinema::String model(in.at("model").get<std::string>());
  const cinema::String name(in.at("name").get<std::string>());
  return {{"value", common_drave::mire::TextUnlessContained(name.GetUtf8(), model.GetUtf8())}};
}

json GoboEdgeCase(const json& in) {
  const bool for_render = in.at("for_render").get<bool>();
  const int32_t card_w = Int32Member(in, "card_w");
  const double side = FiniteMember(in, "side");
  return {{"value", common_drave::mire::GoboEdge(side, card_w, for_render)}};
}

// The square is rebuilt from u0, v0 and side, and the four numbers of the result are listed in the
// routine's own order.
json GoboWindowCase(const json& in) {
  const double aspect = FiniteMember(in, "aspect");
  const json& gobo = in.at("gobo");
  common_drave::mire::GoboSquare window;
  window.u0 = FiniteMember(gobo, "u0");
  window.v0 = FiniteMember(gobo, "v0");
  window.side = FiniteMember(gobo, "side");
  const std::array<double, 4> r = common_drave::mire::GoboWindow(window, aspect);
  return {{"window", json::array({r[0], r[1], r[2], r[3]})}};
}

json NameBandCase(const json& in) {
  const int32_t width = Int32Member(in, "width");
  const int32_t height = Int32Member(in, "height");
  const int32_t pad = Int32Member(in, "pad");
  const cinema::String name(in.at("name").get<std::string>());
  // Declared before the band so that it is destroyed after it: the node and its caches outlive the
  // bitmap handle while the reports are made.
  ScratchGeneratorNode node;
  const NameBandBitmap band = node->GetNameBandBitmap(name, width, height, pad);
  if (!band.bitmap) return nullptr;
  json out = BitmapWindowToJson(band.bitmap, 0, 0, -1, -1);
  // The same bitmap is reported again over the requested width and height from 0, 0, so the band
  // area can be compared apart from the first report.
  out["band"] = BitmapWindowToJson(band.bitmap, 0, 0, width, height);
  out["u"] = band.u;
  out["v"] = band.v;
  return out;
}

}  // namespace

// The cast folds the lower bound into one comparison: -1 becomes 4294967295, far above the last
// icon. A size of zero or less also returns null before an icon is loaded.
BitmapPtr ParityHudIcon(int32_t which, int32_t size) {
  // Only the three tool icons; any other number, negatives too, loads nothing.
  if (static_cast<uint32_t>(which) > static_cast<uint32_t>(kHudIconBanking) || size <= 0) return nullptr;
  return cinema::MakeWhiteIconBitmap(GetProjectorHudIcon(which), size);
}

json DispatchGeneratorLotL11(const std::string& function, const json& input) {
  return RunGeneratorL11Probe(function, input);
}

json RunGeneratorL11Probe(const std::string& function, const json& in) {
  if (function == "ModelBehind") return ModelBehindCase(in);
  if (function == "GoboEdge") return GoboEdgeCase(in);
  if (function == "GoboWindow") return GoboWindowCase(in);
  if (function == "BeamFadeRamp")
    return BitmapWindowToJson(GetConeFadeTexture(cinema::GetActiveDocument(), FiniteMember(in, "intensity")), 0, 0,
                              -1, -1);
  if (function == "ScreenFillTile") return BitmapWindowToJson(GetScreenFillBitmap(), 0, 0, -1, -1);
  if (function == "IcNameBand") return NameBandCase(in);
  // Created this late so that the cases above run without this node; NameBandCase makes its own.
  ScratchGeneratorNode node;
  if (function == "IcSolidTile") return BitmapWindowToJson(node->GetPanelTileBitmap(), 0, 0, -1, -1);
  throw std::runtime_error("generator: no L11 function " + function);
}

}  // namespace talvo
