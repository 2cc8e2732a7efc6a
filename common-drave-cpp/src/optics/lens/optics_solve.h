#pragma once

// The optics of one projector: its state and request, the rules that keep a
// width inside the lens throw windows, and the solve that fills the
// calculation block. Lengths in scene units (see UnitTolerances). Pure
// functions of their arguments.

#include <cstdint>
#include <vector>

#include "optics/lens/lens_throw_window.h"
#include "optics/lens/throw_rules.h"
#include "records/database_rows.h"

namespace common_drave {

// One projector as the optics see it; built by the projector object.
struct OpticsState {
  std::vector<RelationRow> relations;  // the projector's relation rows
  int32_t projector_id = 0;            // 0 or less: none
  bool from_database = false;          // not a custom projector
  bool has_database_data = false;      // from the database and its record found
  int32_t built_lens_id = 0;
  int32_t selected_lens_id = 0;
  bool lens_locked = false;
  bool use_formula_range = false;
  double custom_ratio_min = 0.0;
  double custom_ratio_max = 0.0;
  int32_t matrix_columns = 1920;  // below 2 read as 1
  int32_t matrix_rows = 1080;
  int32_t pixel_scale = 1;  // 2 with quad-pixel drive
  double lumens = 0.0;      // 0 or less: unknown
  bool lens_loss_preference = false;
  double units_per_metre = 1.0;

  void SetCustomProjector(int32_t columns, int32_t rows, double lumens, double rangeMin, double rangeMax);
  // 1 when ratio lies in the locked built lens's range, 0 when not, -1 when
  // the question does not apply (not locked, no database lens or relation).
  int32_t RatioInsideLens(OpticsMode mode, double width, double distanceL, double ratio) const;
};

struct OpticsRequest {
  OpticsMode mode = OpticsMode::SW;
  bool target_drag = false;
  double width = 0.0;
  double width_request = 0.0;  // 0 unless the mode is SW
  double distance_l = 0.0;
  double pixel_size = 0.0;  // mm
  double lux = 0.0;
  double throw_ratio = 0.0;
  double scene_distance = 0.0;  // 0 when not measured
  int32_t previous_lens_count = 0;
};

struct OpticsSolution {
  double width = 0.0;
  double distance = 0.0;
  double ratio = 0.0;
  double pixel_size = 0.0;  // mm
  double lux = 0.0;
  double height = 0.0;
  double wanted_width = 0.0;     // before range limits
  double needed_distance = 0.0;  // where the wanted width is reachable
  double pixel_size_request = 0.0;
  double lux_request = 0.0;
  bool store_width_request = false;
  double width_request = 0.0;
  double ratio_range_min = 0.01;
  double ratio_range_max = 100.0;
  bool range_trusted = false;
  double distance_low = 0.0;
  double distance_high = 0.0;
  double lumens_out = 0.0;
  double loss_percent = 0.0;
  int32_t cover_count = -1;
  int32_t status = kThrowStatusFeasible;
  int32_t pixel_columns = 0;
  int32_t pixel_rows = 0;
  std::vector<LensThrowWindow> lens_windows;  // at the solved width
  int32_t selected_window_index = -1;
};

struct ThrowWidthResult {
  bool valid = false;
  double width_request = 0.0;
  double width = 0.0;
  double ratio = 0.0;
};

struct DistanceOpticsResult {
  double width = 0.0;
  double ratio = 0.0;
  double distance_l = 0.0;
  bool sets_pixel_size = false;
  double pixel_size = 0.0;
  bool sets_lux = false;
  double lux = 0.0;
  bool valid = false;
};

struct RatioFromDistanceResult {
  double ratio = 0.0;
  bool valid = false;
};

// The state's lens windows at the width and distance (scene units); empty
// without a projector.
std::vector<LensThrowWindow> CollectStateLensWindows(const OpticsState& state, OpticsMode mode, double width,
                                                     double distanceL);
// The throw-ratio range the projector offers at the width and distance.
ThrowRatioRange ResolveOpticsRange(const OpticsState& state, OpticsMode mode, double width, double distanceL);
// The built lens's light loss in percent at the ratio, when the preference applies it.
double LensLossPercentForState(const OpticsState& state, double ratio);

// Moves a width whose ratio distance / width falls between the lens windows
// onto the nearest window edge; otherwise returns it unchanged.
double SnapScreenWidthOutOfLensGap(const OpticsState& state, OpticsMode mode, double distanceL, double width,
                                   double distance);
// Keeps distance / width inside the offered range, then out of lens gaps.
double ClampWidthToRatioRange(const OpticsState& state, OpticsMode mode, double distanceL, double width,
                              double distance);
ThrowWidthResult ScreenWidthFromThrowInput(const OpticsState& state, OpticsMode mode, double distanceL,
                                           double requestedWidth, double currentWidth, double ratio,
                                           double sceneDistance);
// Width, ratio and L (and the pixel size or lux of modes Pixel and Lux) when the
// throw distance changes; invalid in mode L.
DistanceOpticsResult OpticsForNewDistance(const OpticsState& state, const OpticsRequest& request,
                                          double distance);
RatioFromDistanceResult RatioFromDistanceAndWidth(const OpticsState& state, const OpticsRequest& request,
                                                  double sceneDistance);

// The calculation block: width, distance, ratio, pixel size and illuminance
// driven by the request's mode, within the lens ranges.
OpticsSolution SolveOptics(const OpticsState& state, const OpticsRequest& request);

}  // namespace common_drave
