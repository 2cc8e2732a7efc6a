/*
 * Draws a map of light levels over the receivers in a view, with a legend, and keeps the result
 * between redraws. UpdateLumaMapOverlay drives it: it resets the state when the switch or the
 * settings are missing, hashes the inputs while walking the scene, and rebuilds beams, cells and
 * colours only when that hash differs from the stored one. LumaOverlayState holds all that the
 * steps share, so drawing and hit testing read what the last update left there. Colouring has to
 * come before drawing, because it sets both the corner colours and the range that the legend's
 * labels show.
 */
#include "lighting/luma_map_overlay.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "cinema/document.h"
#include "cinema/object.h"
#include "cinema/threads.h"
#include "cinema/view.h"
#include "core/plugin_ids.h"
#include "optics/light/luma_gradient.h"
#include "formatting/number_format.h"
#include "projector/projector_prefs.h"
#include "projector/projector_services.h"

namespace cinema {

using common_drave::Colour;
using common_drave::LumaHashWord;

namespace {

constexpr Int32 kViewLumaSwitch = 1072;
constexpr Int32 kDocumentColourProfile = 50050;  // 1: linear
constexpr Int32 kDocumentLinearWorkflow = 2102;
constexpr Int32 kProjectorChangeFlags = 22;
constexpr Int32 kCellDepthOffset = 6;
constexpr int32_t kLegendSteps = 32;
constexpr std::size_t kCellsPerColourTask = 2048;
constexpr Int32 kColourTaskGranularity = 1;

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point since) {
  return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

// The view's switch 1072; false when it cannot be read.
bool ViewSwitchOn(BaseDraw* bd) {
  // A value stored as another type than Int32 counts as off, just like one that cannot be read.
  GeData value;
  return bd->GetParameter(DescID(kViewLumaSwitch), value) && value.GetType() == Int32(DataType::Int32) &&
         value.GetBool();
}

// Either setting alone is enough; a document without a container counts as not linear.
bool DocumentIsLinear(const BaseDocument* doc) {
  const BaseContainer* bc = doc->GetDataInstance();
  return bc && (bc->GetInt32(kDocumentColourProfile, 0) == 1 || bc->GetBool(kDocumentLinearWorkflow, false));
}

Vector ToVector(const Colour& c) { return {c.r, c.g, c.b}; }

uint64_t Address(const void* p) { return uint64_t(reinterpret_cast<uintptr_t>(p)); }

// The linked projectors of the document's scene hook, in the link map's order, folded into h.
std::vector<BaseObject*> CandidateProjectors(BaseDocument* doc, uint64_t& h) {
  // Every candidate goes into the hash, even one that RebuildLumaMap later leaves out, so a
  // projector that starts to give light again also triggers a rebuild.
  std::vector<BaseObject*> candidates;
  for (BaseObject* op : talvo::LinkedProjectorsSource()(doc)) {
    if (op->GetType() != talvo::kProjectorGeneratorId) continue;
    h = LumaHashWord(h, Address(op));
    h = LumaHashWord(h, uint64_t(op->GetDirty(kProjectorChangeFlags)));
    candidates.push_back(op);
  }
  return candidates;
}

// Rebuilds beams, cells and their colours from the candidates and the gathered receivers.
void RebuildLumaMap(LumaOverlayState& state, BaseDocument* doc, const talvo::LumaMapSettings& settings,
                    const std::vector<BaseObject*>& candidates, const std::vector<talvo::LumaReceiver>& receivers) {
  state.beams = {};
  std::vector<BaseObject*> kept;
  for (BaseObject* op : candidates) {
    talvo::ProjectorLightInfo info;  // identity frame at the origin, aspect and throw ratio 1
    // A projector skipped here or below enters neither list, so index i names the same projector
    // in beams and in kept.
    if (!talvo::QueryProjectorLight(op, &info)) continue;
    common_drave::LumaBeam beam = common_drave::MakeLumaBeam(talvo::LightSourceFromProjectorCone(info).source);
    if (!beam.valid) continue;  // a frame without inverse lights nothing
    state.beams.beams.push_back(beam);
    kept.push_back(op);
  }
  // The copy has to come before the move, which gives up the contents of kept.
  state.projectorObjects = kept;
  state.scene.projectorObjects = std::move(kept);
  state.cells.BuildLumaMapCells(doc, settings, receivers, state.beams, state.scene);
  ColourLumaCells(state, settings);

  // These figures change only here and stay as they are on a redraw without a rebuild; the
  // statistics line then repeats them beside fresh walk and draw times.
  const talvo::LumaCellCounters& c = state.cells.counters;
  state.mapsMs = c.mapsMilliseconds;
  state.sampleMs = c.sampleMilliseconds;
  state.beamCount = int32_t(c.beams);
  state.mapsRebuiltCount = c.mapsRebuilt;
  state.receiverCount = int32_t(c.receivers);
  state.cellCount = int32_t(c.cells);
  state.sampleCount = int32_t(c.samples);
  state.tileCount = int32_t(c.tasks);
  state.measuredCount = int32_t(c.measured);
}

void WriteLumaStats(const LumaOverlayState& state, double walkMs) {
  const std::string& path = LumaStatsFilePath();
  // A failed append is ignored, so that logging cannot disturb the drawing.
  if (!path.empty()) AppendLumaStatsLine(path, FormatLumaStatsLine(state, walkMs));
}

}  // namespace

void UpdateLumaMapOverlay(LumaOverlayState& state, BaseDocument* doc, BaseDraw* bd) {
  // Without a document or view the state is left untouched, while a switch that is off clears it.
  if (!doc || !bd) return;
  if (!ViewSwitchOn(bd)) {
    ResetLumaOverlay(state);
    return;
  }
  talvo::LumaMapSettings settings;
  if (!talvo::FindLumaMapSettings(doc, settings)) {
    ResetLumaOverlay(state);
    return;
  }
  // The caches belong to one document, so they are dropped before another is served. The reset
  // also clears the document pointer, hence the assignment after it.
  if (doc != state.document) {
    ResetLumaOverlay(state);
    state.document = doc;
  }
  state.linearColour = DocumentIsLinear(doc);

  uint64_t h = common_drave::kLumaHashBasis;
  // Each flag feeds numbers of its own (5 or 6, 1 or 2, 3 or 4), so no flag's word can be taken
  // for another's.
  h = LumaHashWord(h, state.linearColour ? 5 : 6);
  h = LumaHashWord(h, settings.changeCounter);
  h = LumaHashWord(h, settings.occlusion ? 1 : 2);
  h = LumaHashWord(h, settings.showUnlit ? 3 : 4);

  // A rebuild that fails on the way (out of memory) leaves nothing half made: the state is
  // reset, nothing is drawn, and the next update starts from scratch.
  try {
    const std::vector<BaseObject*> candidates = CandidateProjectors(doc, h);
    auto clock = Clock::now();
    std::vector<talvo::LumaReceiver> receivers;
    state.scene.keepLitCellsOnly = true;  // its maps live between redraws: only what the sampling reads
    // The walk runs on every update, even when no rebuild follows, because the comparison below
    // needs the hash of the scene as it is now.
    state.scene.GatherGeometry(doc, &receivers, h);
    const double walkMs = Milliseconds(clock);

    if (h != state.sceneHash) {
      state.sceneHash = 0;  // set again once the map is whole
      RebuildLumaMap(state, doc, settings, candidates, receivers);
      state.sceneHash = h;
      // The walk time of the last rebuild; walkMs in the statistics line is that of the current
      // update, so the two differ on plain redraws.
      state.gatherMs = walkMs;
      ++state.rebuildCount;
    }

    clock = Clock::now();
    DrawLumaCells(state, bd, settings.opacity);
    state.legendShown = settings.showLegend;
    if (state.legendShown) DrawLumaLegend(state, bd, settings);
    // Has to be set before the statistics are written, as the line includes it.
    state.drawMs = Milliseconds(clock);
    WriteLumaStats(state, walkMs);
  } catch (const std::exception&) {
    ResetLumaOverlay(state);
  }
}

void ResetLumaOverlay(LumaOverlayState& state) {
  state.cells.Reset();
  // Emptying a vector keeps its capacity; this asks for the memory back while the overlay is off.
  state.cells.cells.shrink_to_fit();
  state.cells.tiles.shrink_to_fit();
  state.document = nullptr;
  // Makes the next update see a changed hash and rebuild.
  state.sceneHash = 0;
  state.rangeLow = state.rangeHigh = 0;
  state.legendShown = false;
  state.scene.Reset();
  state.beams = {};
  state.projectorObjects.clear();
}

// Answers from the current settings and not from the overlay's state, so it does not depend on an
// earlier update. Opacity 0 counts as not shown, although the map is still built and the legend
// may be drawn.
bool IsLumaMapOverlayShown(BaseDocument* doc, BaseDraw* bd) {
  if (!doc || !bd || doc->GetActiveBaseDraw() != bd || !ViewSwitchOn(bd)) return false;
  talvo::LumaMapSettings settings;
  return talvo::FindLumaMapSettings(doc, settings) && settings.opacity > 0;
}

talvo::OverlayPanelPlacement LumaLegendPlacement() {
  talvo::OverlayPanelPlacement p;
  talvo::GetProjectorPrefs1070To1072(&p.x, &p.y, &p.size);
  return p;
}

int32_t HitTestLumaLegend(const LumaOverlayState& state, BaseDraw* bd, int32_t px, int32_t py) {
  if (!state.legendShown || !bd) return 0;
  const talvo::OverlayPanelLayout l = LayoutLumaLegend(bd, LumaLegendPlacement());
  const double right = l.x + l.width, bottom = l.y + l.height;
  // The grip is tested first because it overlaps the box. It reaches from 10 pixels inside the
  // corner to 2 outside: with the right edge at 130, x from 120 to 132 can hit it.
  if (right - 10 <= px && px <= right + 2 && bottom - 10 <= py && py <= bottom + 2) return 2;
  if (l.x <= px && px <= right && l.y <= py && py <= bottom) return 1;
  return 0;
}

talvo::OverlayPanelLayout LayoutLumaLegend(BaseDraw* bd, const talvo::OverlayPanelPlacement& placement) {
  talvo::OverlayPanelLayout l;
  if (!bd) return l;
  Int32 left = 0, top = 0, right = 0, bottom = 0;
  bd->GetFrame(&left, &top, &right, &bottom);
  const double size = placement.size;
  // The bar takes 14 pixels per unit of size and the labels 70. Size 1 would give 84 and is raised
  // to 112; size 4 gives 126.
  l.width = std::max(112.0, 14 * size + 70);
  l.minX = left + 18;
  // In a view too narrow for the box the upper limit falls back to the lower one. With right at 99
  // it would be 99 - 18 - 112 = -31, so it becomes 18 and the placement no longer moves the box.
  l.maxX = std::max(right - 18 - l.width, l.minX);
  l.minY = top + 12;
  // The bar takes 35 % of the frame's height, kept within 60 to 160 before scaling: a height of
  // 599 gives 160, one of 99 gives 60.
  const double bar = std::min(std::max(0.35 * (bottom - top), 60.0), 160.0);
  l.height = bar * size + 24 + 8;
  l.maxY = std::max(bottom - 20 - l.height, l.minY);
  // The placement is a fraction of the free room, not a pixel position: with minY 12 and maxY 387,
  // a y of 0.5 puts the box at 199.5.
  l.x = l.minX + (l.maxX - l.minX) * placement.x;
  l.y = l.minY + (l.maxY - l.minY) * placement.y;
  l.valid = true;
  return l;
}

void ColourLumaCells(LumaOverlayState& state, const talvo::LumaMapSettings& settings) {
  std::vector<talvo::LumaCell>& cells = state.cells.cells;
  // Rounded up so that the last, shorter block gets a task: 5000 cells make 3 tasks, the third
  // taking cells 4096 to 4999. No cells make no task.
  const auto tasks = Int32((cells.size() + kCellsPerColourTask - 1) / kCellsPerColourTask);
  // Each task takes kCellsPerColourTask cells in the host's parallel loop (in turn when it fails).
  const auto run = [&](const auto& cellsOfTask) {
    const auto task = [&](Int32 t) {
      const std::size_t begin = std::size_t(t) * kCellsPerColourTask;
      cellsOfTask(t, begin, std::min(cells.size(), begin + kCellsPerColourTask));
    };
    // Both passes below write the same values when a task runs twice, so the fallback can start
    // from task 0 whatever the parallel loop has already done.
    if (tasks > 0 && !ParallelFor(tasks, kColourTaskGranularity, task))
      for (Int32 t = 0; t < tasks; ++t) task(t);
  };

  double peak = 0;
  if (settings.autoRange) {
    // One slot per task, so the tasks share no maximum and need no lock; the slots are combined
    // afterwards.
    std::vector<double> peaks(std::size_t(tasks), 0.0);
    run([&](Int32 t, std::size_t begin, std::size_t end) {
      double p = 0;
      for (std::size_t i = begin; i < end; ++i)
        for (const talvo::LumaSample& s : cells[i].corners) p = std::max(p, s.lux);
      peaks[std::size_t(t)] = p;
    });
    for (const double p : peaks) peak = std::max(peak, p);
  }
  // The division by span below needs a high end above the low one. A minimum of 500 with a maximum
  // of 400 comes back as 500 to 501.
  const common_drave::LumaRange range =
      common_drave::ResolveLumaRange(peak, settings.minLux, settings.maxLux, settings.autoRange);
  state.rangeLow = range.low;
  state.rangeHigh = range.high;
  const double span = range.high - range.low;
  // With a fixed range the position may lie outside 0 to 1: 600 lux in a range of 100 to 400 gives
  // about 1.67. The colours are stored ready for the view, which is why the document's colour
  // space is part of the scene hash.
  run([&](Int32, std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i)
      for (std::size_t k = 0; k < 4; ++k)
        cells[i].colours[k] =
            ToViewColour(state, talvo::SampleLumaSettingsColour(settings, (cells[i].corners[k].lux - range.low) / span));
  });
}

Colour ToViewColour(const LumaOverlayState& state, const Colour& colour) {
  if (!state.linearColour) return colour;
  // A negative base with a fractional exponent would give NaN, so such channels become 0; 0.5
  // becomes about 0.218.
  const auto channel = [](double c) { return c <= 0 ? 0.0 : std::pow(c, 2.2); };
  return {channel(colour.r), channel(colour.g), channel(colour.b)};
}

void DrawLumaCells(const LumaOverlayState& state, BaseDraw* bd, double opacity) {
  // Written as a negation so that a NaN opacity also draws nothing.
  if (!bd || state.cells.cells.empty() || !(opacity > 0)) return;
  bd->SetDrawMatrix(nullptr, Matrix(), kCellDepthOffset);
  bd->SetTextureSetting(-1);
  // Runs from 0 for opaque towards -255, with the fraction cut off: opacity 0.5 gives -127.5 and
  // so -127.
  bd->SetTransparency(Int32((1 - opacity) * -255));
  Vector points[4], colours[4];
  for (const talvo::LumaCell& cell : state.cells.cells) {
    for (int k = 0; k < 4; ++k) {
      points[k] = {cell.corners[k].x, cell.corners[k].y, cell.corners[k].z};
      colours[k] = ToVector(cell.colours[k]);
    }
    bd->DrawPolygon(points, colours, 4);
  }
  // Puts transparency, texture setting and depth offset back, so that later drawing in this view
  // does not inherit those of the cells.
  bd->SetTransparency(0);
  bd->SetTextureSetting(0);
  bd->SetDrawMatrix(nullptr, Matrix(), 0);
}

void DrawLumaLegend(const LumaOverlayState& state, BaseDraw* bd, const talvo::LumaMapSettings& settings) {
  if (!bd) return;
  const talvo::OverlayPanelPlacement placement = LumaLegendPlacement();
  const talvo::OverlayPanelLayout l = LayoutLumaLegend(bd, placement);
  Int32 left = 0, top = 0, right = 0, bottom = 0;
  bd->GetFrame(&left, &top, &right, &bottom);
  const double size = placement.size;
  // Has to stay the same formula as in LayoutLumaLegend, or the bar no longer fits the box that is
  // laid out and hit tested.
  const double bar = std::min(std::max(0.35 * (bottom - top), 60.0), 160.0) * size;

  // The layout is in view pixels, so the drawing has to leave world space first.
  bd->SetScreenMatrix();
  bd->SetTextureSetting(-1);
  bd->SetTransparency(0);
  const double x0 = l.x, x1 = x0 + 14 * size, yt = l.y + 24;
  const auto at = [&](int32_t i) {
    return ToVector(ToViewColour(state, talvo::SampleLumaSettingsColour(settings, double(i) / kLegendSteps)));
  };
  for (int32_t i = 0; i < kLegendSteps; ++i) {
    // Screen y grows downwards, so the strips climb from the low end: with a bar of 160, strip 0
    // covers yt + 160 up to yt + 155. Neighbouring strips share the colour of their common edge,
    // which keeps the gradient unbroken.
    const double lower = yt + bar - i * bar / kLegendSteps, upper = yt + bar - (i + 1) * bar / kLegendSteps;
    const Vector points[4] = {{x0, lower, 0}, {x1, lower, 0}, {x1, upper, 0}, {x0, upper, 0}};
    const Vector low = at(i), high = at(i + 1);
    const Vector colours[4] = {low, low, high, high};
    bd->DrawPolygon(points, colours, 4);
  }
  bd->SetTextureSetting(0);

  const Int32 textX = Int32(std::trunc(x1 + 6));
  bd->DrawText(FormatLuxLabel(state.rangeHigh), textX, Int32(std::trunc(yt)) - 7);
  bd->DrawText(FormatLuxLabel(state.rangeLow), textX, Int32(std::trunc(yt + bar)) - 7);
  bd->DrawText(String(state.cells.partial ? "Luma Map (partial)" : "Luma Map"), Int32(std::trunc(x0)),
               Int32(std::trunc(yt)) - 24);

  // Three diagonals, 3, 6 and 9 pixels from the corner, mark the grip within the 10 pixels that
  // HitTestLumaLegend accepts.
  bd->SetPen({0.45, 0.45, 0.5});
  for (int i = 1; i <= 3; ++i)
    bd->DrawLine2D({l.x + l.width - 1, l.y + l.height - 3 * i, 0}, {l.x + l.width - 3 * i, l.y + l.height - 1, 0});
}

String FormatLuxLabel(double lux) { return String(common_drave::FormatLuxValue(lux)); }

std::string FormatLux(double lux) { return FormatLuxLabel(lux).GetUtf8(); }

std::string FormatLumaStatsLine(const LumaOverlayState& s, double walkMs) {
  char line[512];
  const int n = std::snprintf(line, sizeof line,
                              "rebuilds=%d beams=%d maps_rebuilt=%d receivers=%d tasks=%d measured=%d samples=%d "
                              "cells=%d gather_ms=%.3f walk_ms=%.3f maps_ms=%.3f sample_ms=%.3f draw_ms=%.3f",
                              s.rebuildCount, s.beamCount, s.mapsRebuiltCount, s.receiverCount, s.tileCount,
                              s.measuredCount, s.sampleCount, s.cellCount, s.gatherMs, walkMs, s.mapsMs, s.sampleMs,
                              s.drawMs);
  // snprintf returns the length the whole text would need, which can exceed the buffer: 600 is cut
  // to the 511 characters that were stored. A negative result gives an empty line.
  return n > 0 ? std::string(line, std::size_t(std::min<int>(n, int(sizeof line) - 1))) : std::string();
}

bool AppendLumaStatsLine(const std::string& path, const std::string& line) {
  if (path.empty()) return false;
  // O_APPEND with one write: each line lands whole at the end, even with several writers.
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const std::string text = line + "\n";
  ssize_t written = -1;
  // Only a call interrupted before it wrote anything is repeated. A short write is reported as a
  // failure and not continued, since the rest could land behind another writer's line.
  do {
    written = ::write(fd, text.data(), text.size());
  } while (written < 0 && errno == EINTR);
  // Closed before the result is judged, so the descriptor is released on failure too; an error on
  // closing also counts as a failed append.
  const bool closed = ::close(fd) == 0;
  return closed && written == ssize_t(text.size());
}

const std::string& LumaStatsFilePath() {
  static const std::string path = [] {
    const char* value = std::getenv("TALVO_LUMA_STATS_FILE");
    // getenv returns null for an unset variable, which std::string must not be built from.
    return std::string(value ? value : "");
  }();
  return path;
}

}  // namespace cinema

namespace talvo {

InstalledCall<std::vector<cinema::BaseObject*>(cinema::BaseDocument*)>& LinkedProjectorsSource() {
  // Created on the first call, so code that installs the source during static initialisation does
  // not depend on the order in which files are initialised.
  static InstalledCall<std::vector<cinema::BaseObject*>(cinema::BaseDocument*)> call;
  return call;
}

}  // namespace talvo
