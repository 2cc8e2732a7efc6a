/*
 * Paints a false-colour map of light levels over a rendered image, and registers and sets up the
 * video post that does so. Execute reads the node's settings, collects the beams of the document's
 * projectors, settles a lux range, then works through the image in bands: fragments become world
 * points, points become lux, and lux becomes colour blended into the pixels. ComputePointLux does
 * the measuring for both the range and the bands. FindLumaMapSettings gives other code the same
 * settings from a document, through the same reader that Execute uses.
 */
#include "lighting/luma_map_videopost.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "cinema/memory.h"
#include "cinema/object.h"
#include "cinema/plugins.h"
#include "cinema/threads.h"
#include "core/plugin_ids.h"
#include "lighting/luma_map_overlay.h"
#include "lighting/luma_scene.h"
#include "optics/light/luma_gradient.h"
#include "projector/installed_calls.h"

namespace talvo {

using namespace cinema;
using common_drave::Colour;

namespace {

constexpr int kRampColours = 256;
constexpr int32_t kPointsPerTask = 256;
constexpr Int32 kTaskGranularity = 16;
constexpr Int32 kBandRows = 16;
constexpr Int32 kPeakStride = 4;
constexpr int32_t kDepthMapResolution = 512;
constexpr Int32 kDirtyData = 4;
// Host lengths are centimetres: 250 units become 2.5 m.
constexpr double kMetresPerUnit = 0.01;
// The renderer's fragment weights count a whole pixel as 65535; the colour blend as 256.
constexpr float kFragmentWeightScale = 256.0f / 65535.0f;
const Colour kMidGrey{0.5, 0.5, 0.5};

// The cast is unchecked, so a non-null node must really be a BaseList2D.
const BaseContainer* ContainerOf(const GeListNode* node) {
  return node ? static_cast<const BaseList2D*>(node)->GetDataInstance() : nullptr;
}

// A fragment's world point (host cm, Y up) in library metres, Z up.
LumaPoint PointOf(const RenderFragment& f, float weight, int32_t pixel) {
  // Y and Z trade places because the up axis differs: host (100, 250, 300) becomes (1.0, 3.0,
  // 2.5).
  return {kMetresPerUnit * f.p.x, kMetresPerUnit * f.p.z, kMetresPerUnit * f.p.y, weight, pixel};
}

// Runs task(0) .. task(count - 1) on the host's threads, or here when the host cannot.
void RunTasks(Int32 count, Int32 granularity, const std::function<void(Int32)>& task) {
  // Callers pass lambdas that capture locals by reference and read the results straight
  // afterwards, so every task must have finished when this returns.
  if (count > 0 && !ParallelFor(count, granularity, task))
    for (Int32 t = 0; t < count; ++t) task(t);
}

}  // namespace

bool RegisterLumaMapVideoPost() {
  LumaOverlayShownQuery().Install(cinema::IsLumaMapOverlayShown);
  return RegisterVideoPostPlugin(kLumaMapVideoPostId, "Luma Map", 0, LumaMapVideoPost::Alloc, "vplumamap", 0, 500);
}

void FillDefaultLumaGradient(Gradient& gradient) {
  // Emptying the gradient first keeps a second call from piling the default knots on top of
  // existing ones.
  gradient.FlushKnots();
  const std::vector<common_drave::LumaGradientStop> stops = common_drave::MakeDefaultLumaGradient();
  for (std::size_t i = 0; i < stops.size(); ++i) {
    GradientKnot knot;
    knot.col = {stops[i].r, stops[i].g, stops[i].b};
    knot.brightness = 1.0;
    knot.pos = stops[i].position;
    knot.bias = 0.5;
    knot.index = Int32(i);
    knot.interpolation = kGradientInterpolationSmooth;
    gradient.InsertKnot(knot);
  }
}

// Samples the gradient into a fixed ramp. The output holds 256 entries whatever happens: on
// missing data, another data type or a failed preparation it stays mid-grey and the result is
// false.
bool RenderGradientColours(const CustomDataType* data, const BaseDocument* /*doc*/, std::vector<Colour>& out) {
  out.assign(kRampColours, kMidGrey);
  const auto* source = dynamic_cast<const Gradient*>(data);
  if (!source) return false;
  Gradient gradient(*source);  // the render preparation belongs to this copy alone
  if (!gradient.InitRender()) return false;
  for (int i = 0; i < kRampColours; ++i) {
    // Dividing by 255 rather than 256 puts the last entry exactly on the gradient's end: index 0
    // samples 0.0 and index 255 samples 1.0.
    const Vector c = gradient.CalcGradientPixel(double(i) / (kRampColours - 1));
    out[std::size_t(i)] = {c.x, c.y, c.z};
  }
  return true;
}

Colour SampleLumaSettingsColour(const LumaMapSettings& settings, double t) {
  return common_drave::SampleColourRamp(settings.colours, t);
}

// Resets the output, then fills it from the node's container, forcing values into range so that
// later code need not check them. False means the map must not be drawn: no node or document, the
// post switched off, or no usable gradient. The output may be partly filled by then.
bool ReadLumaMapSettings(const BaseList2D* node, const BaseDocument* doc, LumaMapSettings& out) {
  out = LumaMapSettings{};
  if (!node || !doc || node->GetBit(kBitVideoPostOff)) return false;
  const BaseContainer* bc = node->GetDataInstance();
  if (!bc) return false;
  out.opacity = std::max(0.0, std::min(bc->GetFloat(kLumaOpacity, 0.8), 1.0));
  out.showUnlit = bc->GetBool(kLumaShowUnlit, false);
  out.showLegend = bc->GetBool(kLumaShowLegend, true);
  out.autoRange = bc->GetBool(kLumaAutoRange, true);
  out.minLux = std::max(0.0, bc->GetFloat(kLumaMinLux, 0.0));
  out.maxLux = std::max(0.0, bc->GetFloat(kLumaMaxLux, 1000.0));
  const double cell = bc->GetFloat(kLumaCellSize, 10.0);
  // Written so that a NaN, which fails every comparison, also ends up at 0.2.
  out.cellSize = cell > 0.2 ? cell : 0.2;
  const Int32 refinement = bc->GetInt32(kLumaEdgeRefinement, 2);
  // Anything below 1 turns refinement off and 4 is the ceiling: -3 gives 0, 2 stays 2, 7 gives 4.
  out.edgeRefinement = refinement < 1 ? 0 : std::min(refinement, 4);
  out.occlusion = bc->GetBool(kLumaOcclusion, true);
  out.changeCounter = node->GetDirty(kDirtyData);
  return RenderGradientColours(bc->GetCustomDataType(kLumaColours, kCustomDataTypeGradient), doc, out.colours);
}

bool FindLumaMapSettings(const BaseDocument* doc, LumaMapSettings& out) {
  out = LumaMapSettings{};
  if (!doc) return false;
  // The first post of this type decides alone: if it is switched off the answer is false, even
  // when an enabled one follows.
  for (const BaseList2D* vp = doc->GetFirstVideoPost(); vp; vp = vp->GetNext())
    if (vp->GetType() == kLumaMapVideoPostId) return ReadLumaMapSettings(vp, doc, out);
  return false;
}

// Fills lux with one value per point, in the same order; points without weight keep 0. False means
// the render was stopped and the caller should drop the values. A null vps skips that test.
bool ComputePointLux(std::span<const LumaPoint> points, const common_drave::LumaBeamSet& beams,
                     const VideoPostStruct* vps, std::vector<double>& lux) {
  lux.assign(points.size(), 0.0);
  const auto count = int32_t(points.size());
  // Rounds up so the remainder gets its own task: 1000 points make 4 tasks, the last covering 768
  // to 999.
  const Int32 tasks = (count + kPointsPerTask - 1) / kPointsPerTask;
  // Each task measures only the beams that may reach the box of its points.
  const auto task = [&](Int32 t) {
    const int32_t begin = t * kPointsPerTask, end = std::min(count, begin + kPointsPerTask);
    // The box starts inside out, so the first weighted point sets both corners; if none comes,
    // lo.x stays above hi.x and the task ends early.
    common_drave::Vector3D lo{HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi{-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (int32_t i = begin; i < end; ++i) {
      const LumaPoint& p = points[std::size_t(i)];
      if (p.weight <= 0.0f) continue;
      lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
      hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    if (lo.x > hi.x) return;  // no point with weight
    std::vector<int32_t> reaching;
    common_drave::CollectBeamsTouchingBox(beams.beams, lo, hi, reaching);
    if (reaching.empty()) return;
    // Tasks cover separate index ranges and write only their own lux entries, so they need no
    // lock.
    for (int32_t i = begin; i < end; ++i) {
      const LumaPoint& p = points[std::size_t(i)];
      if (p.weight > 0.0f)
        lux[std::size_t(i)] = common_drave::SumBeamLux(beams, {p.x, p.y, p.z}, reaching.data(), reaching.size());
    }
  };
  RunTasks(tasks, kTaskGranularity, task);
  return !(vps && vps->ThreadBreak());
}

bool LumaMapVideoPost::Init(GeListNode* node, bool /*is_clone_init*/) {
  BaseContainer* bc = node ? static_cast<BaseList2D*>(node)->GetDataInstance() : nullptr;
  if (!bc) return false;
  bc->SetFloat(kLumaOpacity, 1.0);
  bc->SetBool(kLumaShowUnlit, false);
  bc->SetBool(kLumaShowLegend, true);
  bc->SetBool(kLumaAutoRange, true);
  bc->SetFloat(kLumaMinLux, 0.0);
  bc->SetFloat(kLumaMaxLux, 1000.0);
  bc->SetFloat(kLumaCellSize, 10.0);
  bc->SetInt32(kLumaEdgeRefinement, 2);
  bc->SetBool(kLumaOcclusion, true);
  Gradient gradient;
  FillDefaultLumaGradient(gradient);
  bc->SetData(kLumaColours, GeData(gradient));
  // Confirms that the gradient was really stored, since ReadLumaMapSettings fails without it.
  return bc->GetCustomDataType(kLumaColours, kCustomDataTypeGradient) != nullptr;
}

bool LumaMapVideoPost::GetDEnabling(const GeListNode* node, const DescID& id, const GeData& value, Int32 flags,
                                    const BaseContainer* item_description) const {
  // The upper limit can be edited only while the automatic range is off. Without a container it is
  // disabled; all other parameters follow the base class.
  if (id.GetFirstId() == kLumaMaxLux) {
    const BaseContainer* bc = ContainerOf(node);
    return bc && !bc->GetBool(kLumaAutoRange, true);
  }
  return VideoPostData::GetDEnabling(node, id, value, flags, item_description);
}

Int32 LumaMapVideoPost::Execute(BaseList2D* node, VideoPostStruct* vps) {
  // Work happens only on the render call with open unset, and only if there is no error or stop.
  // Leaving here returns 0, so the image simply stays as it was.
  if (!vps || vps->vp != kVideoPostCallRender || vps->open || vps->error || vps->ThreadBreak() || !vps->render ||
      !vps->vd || !vps->doc)
    return 0;
  LumaMapSettings settings;
  if (!ReadLumaMapSettings(node, vps->doc, settings)) return 0;

  common_drave::LumaBeamSet beams;
  std::vector<BaseObject*> projectors;
  CollectLumaBeams(vps->doc->GetFirstObject(), beams, projectors);
  if (beams.beams.empty()) return 0;
  LumaScene scene;
  scene.keepLitCellsOnly = true;
  if (settings.occlusion) {
    uint64_t scene_hash = 0;
    scene.GatherGeometry(vps->doc, nullptr, scene_hash);
    scene.projectorObjects = projectors;
    scene.UpdateDepthMaps(beams, kDepthMapResolution);
  }

  VPBuffer* image = vps->render->GetBuffer(kVideoPostBufferRgba, -1);
  const VolumeData& vd = *vps->vd;
  const Int32 x1 = vd.x1, y1 = vd.y1, x2 = vd.x2, y2 = vd.y2;
  // Both edges are inclusive: x1 = 0 and x2 = 639 give 640 columns.
  const Int32 w = x2 - x1 + 1;
  if (!image || w <= 0 || y2 < y1) return 0;
  const Int32 channels = image->GetInfo(kVideoPostBufferInfoChannels);
  if (channels < 3) return 0;

  std::vector<LumaPoint> points;
  std::vector<double> lux;
  double peak = 0.0;
  // The peak comes from a coarse grid, every fourth pixel both ways, and only from the first
  // fragment there. Weight 1 makes each sample count; the pixel index is not used in this pass.
  // With a manual range the peak stays 0.
  if (settings.autoRange) {
    for (Int32 y = y1; y <= y2; y += kPeakStride)
      for (Int32 x = x1; x <= x2; x += kPeakStride)
        if (const RenderFragment* f = vd.GetFragments(x, y)) points.push_back(PointOf(*f, 1.0f, 0));
    if (!ComputePointLux(points, beams, vps, lux)) return 0;
    for (double v : lux) peak = std::max(peak, v);
  }
  const common_drave::LumaRange range =
      common_drave::ResolveLumaRange(peak, settings.minLux, settings.maxLux, settings.autoRange);

  // One line of colours per row of a band: the rows are painted side by side.
  const std::size_t line = std::size_t(channels) * std::size_t(w);
  // One buffer serves all bands, each row owning its own slice. It is freed only at the end, so
  // the band loop must be left with break, not return.
  auto* lines = static_cast<float*>(NewMemClear(sizeof(float) * line * std::size_t(kBandRows)));
  if (!lines) return kRenderResultOutOfMemory;
  const bool linear = vps->linear;
  const auto opacity = float(settings.opacity);
  std::vector<int32_t> starts;
  for (Int32 band = y1; band <= y2; band += kBandRows) {
    // The last band may be shorter: 40 rows split into 16, 16 and 8.
    const Int32 rows = std::min(kBandRows, y2 - band + 1);
    // The band's points in pixel order: each pixel's fragment count, row by row, gives the
    // pixel's first point; then every row places its points.
    starts.assign(std::size_t(rows) * w + 1, 0);
    RunTasks(rows, 1, [&](Int32 r) {
      for (Int32 c = 0; c < w; ++c) {
        int32_t n = 0;
        for (const RenderFragment* f = vd.GetFragments(x1 + c, band + r); f; f = f->next) ++n;
        // Each count goes one slot past its pixel so that the running sum yields start positions.
        // Counts 2, 0, 3 are stored as 0, 2, 0, 3 and sum to 0, 2, 2, 5: pixel 0 owns points 0 and
        // 1, pixel 1 none, pixel 2 points 2 to 4.
        starts[std::size_t(c + r * w) + 1] = n;
      }
    });
    // Each entry depends on the one before, so this runs serially, after all rows are counted.
    for (std::size_t i = 1; i < starts.size(); ++i) starts[i] += starts[i - 1];
    points.resize(std::size_t(starts.back()));  // every point is written below
    // Must walk the same fragment lists as the counting pass, or points would spill into a
    // neighbouring pixel's span.
    RunTasks(rows, 1, [&](Int32 r) {
      for (Int32 c = 0; c < w; ++c) {
        const int32_t pixel = c + r * w;
        std::size_t i = std::size_t(starts[std::size_t(pixel)]);
        for (const RenderFragment* f = vd.GetFragments(x1 + c, band + r); f; f = f->next)
          points[i++] = PointOf(*f, float(f->weight) * kFragmentWeightScale, pixel);
      }
    });
    if (!ComputePointLux(points, beams, vps, lux)) break;  // the bands done stay painted
    RunTasks(rows, 1, [&](Int32 r) {
      float* row = lines + std::size_t(r) * line;
      // The row is read first because colours are blended over it, and because channels beyond the
      // third must be written back unchanged.
      if (!image->GetLine(x1, band + r, w, row)) return;
      std::vector<LumaFragmentSample> samples;
      for (Int32 c = 0; c < w; ++c) {
        const std::size_t pixel = std::size_t(c + r * w);
        // Equal starts mean no fragments, so the pixel keeps its rendered colour.
        if (starts[pixel] == starts[pixel + 1]) continue;
        samples.clear();
        for (int32_t i = starts[pixel]; i < starts[pixel + 1]; ++i)
          samples.push_back({lux[std::size_t(i)], points[std::size_t(i)].weight});
        float* p = row + pixel % std::size_t(w) * std::size_t(channels);
        std::array<float, 3> colour{p[0], p[1], p[2]};
        if (common_drave::AccumulateRampColour(colour, samples, settings.colours, range.low, range.high - range.low,
                                               opacity, settings.showUnlit, linear))
          std::copy(colour.begin(), colour.end(), p);
      }
      image->SetLine(x1, band + r, w, row);
    });
  }
  DeleteMem(lines);
  return 0;
}

}  // namespace talvo
