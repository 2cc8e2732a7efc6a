// Writes pictures for review into <build>/pictures: the image circle, the
// region of fitting shifts, the wanted shift and the shift found, for one
// projector and for a 2 x 3 rig.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "optics/shift/image_circle.h"
#include "optics/shift/image_circle_limits.h"
#include "optics/shift/outline_shapes_testing.h"
#include "optics/shift/stack_layout.h"

namespace common_drave {
namespace {

// Follows the link to the running program and goes up two levels, so /b/tests/run gives
// /b/pictures. Where the link can't be read, the current directory is the root instead.
std::filesystem::path PicturesDir() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  const std::filesystem::path root = ec ? std::filesystem::current_path() : exe.parent_path().parent_path();
  return root / "pictures";
}

// Shift units to pixels, y up.
class Svg {
 public:
  // The view is a square reaching half_extent from the origin each way, with 60 pixels added below
  // for the legend: 1.8 at scale 220 gives 792 by 852. The dashed lines cross at shift (0, 0).
  // They go through X and Y, so half_ and scale_ must be set first.
  Svg(double half_extent, double scale) : half_(half_extent), scale_(scale) {
    const double size = 2 * half_ * scale_;
    out_ << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << size << "\" height=\"" << size + 60
         << "\" font-family=\"DejaVu Sans, sans-serif\" font-size=\"13\">\n"
         << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    Line({-half_, 0}, {half_, 0}, "#ccc", "4 4");
    Line({0, -half_}, {0, half_}, "#ccc", "4 4");
  }

  // Shapes are appended in call order and later ones cover earlier ones, so filled polygons have
  // to come before what should stay visible on them. SVG closes the polygon itself; the first
  // point need not be repeated.
  void Polygon(const std::vector<Point2D>& points, const std::string& fill, const std::string& stroke,
               const std::string& dash = "") {
    out_ << "<polygon points=\"";
    for (const Point2D& p : points) out_ << X(p.x) << "," << Y(p.y) << " ";
    out_ << "\" fill=\"" << fill << "\" stroke=\"" << stroke << "\" stroke-width=\"2\"";
    if (!dash.empty()) out_ << " stroke-dasharray=\"" << dash << "\"";
    out_ << "/>\n";
  }

  // Takes half sizes, and leaves the inside unfilled so that overlapping pictures and the region
  // remain visible.
  void Picture(Point2D centre, double hw, double hh, const std::string& stroke, const std::string& dash = "") {
    Polygon({{centre.x - hw, centre.y - hh}, {centre.x + hw, centre.y - hh}, {centre.x + hw, centre.y + hh},
             {centre.x - hw, centre.y + hh}},
            "none", stroke, dash);
  }

  void Line(Point2D a, Point2D b, const std::string& stroke, const std::string& dash = "") {
    out_ << "<line x1=\"" << X(a.x) << "\" y1=\"" << Y(a.y) << "\" x2=\"" << X(b.x) << "\" y2=\"" << Y(b.y)
         << "\" stroke=\"" << stroke << "\" stroke-width=\"1.5\"";
    if (!dash.empty()) out_ << " stroke-dasharray=\"" << dash << "\"";
    out_ << "/>\n";
  }

  void Dot(Point2D p, const std::string& fill) {
    out_ << "<circle cx=\"" << X(p.x) << "\" cy=\"" << Y(p.y) << "\" r=\"5\" fill=\"" << fill << "\"/>\n";
  }

  void Legend(int row, const std::string& colour, const std::string& text) {
    // Entries go two to a line: the integer row / 2 picks the line, row % 2 the column. In the 792
    // pixel view row 3 lands at x = 310, y = 830, inside the strip below the drawing.
    const double y = 2 * half_ * scale_ + 18 + 20 * (row / 2);
    const double x = 10 + 300 * (row % 2);
    out_ << "<rect x=\"" << x << "\" y=\"" << y - 10 << "\" width=\"14\" height=\"10\" fill=\"" << colour
         << "\"/><text x=\"" << x + 20 << "\" y=\"" << y << "\">" << text << "</text>\n";
  }

  // Adds the closing tag to the buffer, so call it once, after all drawing. A directory that can't
  // be created isn't reported through ec; the file then fails to open and the result is false.
  bool Write(const std::filesystem::path& path) {
    out_ << "</svg>\n";
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream file(path);
    file << out_.str();
    return static_cast<bool>(file);
  }

 private:
  double X(double x) const { return (x + half_) * scale_; }
  // SVG counts y downwards, hence the subtraction: with 1.8 and 220, y = 1.8 maps to 0 and y =
  // -1.8 to 792.
  double Y(double y) const { return (half_ - y) * scale_; }

  double half_;
  double scale_;
  std::ostringstream out_;
};

// Goes from back to front: outline, region, wanted pictures, found pictures, then the line and
// dots. Each offset gives one picture at both shifts, so a lone projector needs the offset (0, 0);
// an empty list would draw no pictures.
void DrawScene(Svg& svg, const ImageCircle& circle, const std::vector<Point2D>& region,
               const std::vector<Point2D>& unit_offsets, Point2D wanted, Point2D found) {
  const double hw = circle.HalfWidth();
  const double hh = circle.HalfHeight();
  svg.Polygon(circle.points, "#fff6d5", "#b8860b");
  svg.Polygon(region, "#b7e4c7", "#2d6a4f");
  for (const Point2D& o : unit_offsets) svg.Picture({wanted.x + o.x, wanted.y + o.y}, hw, hh, "#d62828", "6 4");
  for (const Point2D& o : unit_offsets) svg.Picture({found.x + o.x, found.y + o.y}, hw, hh, "#1d4ed8");
  svg.Line(wanted, found, "#555", "3 3");
  svg.Dot(wanted, "#d62828");
  svg.Dot(found, "#1d4ed8");
  svg.Legend(0, "#b8860b", "image circle");
  svg.Legend(1, "#2d6a4f", "fitting shifts (region)");
  svg.Legend(2, "#d62828", "pictures at the wanted shift");
  svg.Legend(3, "#1d4ed8", "pictures at the shift found");
}

TEST(ImageCirclePictures, SingleProjector) {
  const ImageCircle circle = test_shapes::MakeCircle(test_shapes::EllipseOutline(48, 1.3, 1.0, 0.05, 0.1), 1.0, 0.5625);
  const double hw = circle.HalfWidth();
  const double hh = circle.HalfHeight();
  const std::vector<Point2D> region = FeasibleShiftRegion(hw, hh, circle, 0.0, {});
  // Fewer than three corners would be no area to draw, so the test stops here.
  ASSERT_GE(region.size(), 3u);
  const Point2D wanted{1.3, 0.95};
  const Point2D found = HoldShiftNearest(wanted.x, wanted.y, 0.0, 0.0, circle, {}, true);
  // The last argument asks for the strict test, without tolerance, so a result that fits only
  // through rounding slack fails.
  EXPECT_TRUE(PictureFits(found.x, found.y, hw, hh, circle, 0.0, {}, false));

  Svg svg(1.8, 220);
  DrawScene(svg, circle, region, {{0, 0}}, wanted, found);
  EXPECT_TRUE(svg.Write(PicturesDir() / "image_circle_single.svg"));
}

TEST(ImageCirclePictures, Rig2x3) {
  const ImageCircle circle = test_shapes::MakeCircle(test_shapes::EllipseOutline(64, 2.4, 1.7, 0.05, 0.1), 1.0, 0.5625);
  const double hw = circle.HalfWidth();
  const double hh = circle.HalfHeight();
  const double width = 4.0;  // metres
  const StackGeometry rig{true, 2, 3, 2.6, 4.4};  // units a little apart
  std::vector<Point2D> probes;
  RigProbeOffsets(rig, width, probes);
  // The same probes go to the region, the search and the fit check; with different ones the drawn
  // region would not belong to the shift found.
  const std::vector<Point2D> region = FeasibleShiftRegion(hw, hh, circle, 0.0, probes);
  ASSERT_GE(region.size(), 3u);
  const Point2D wanted{0.7, 0.6};
  const Point2D found = HoldShiftNearest(wanted.x, wanted.y, 0.0, 0.0, circle, probes, true);
  EXPECT_TRUE(PictureFits(found.x, found.y, hw, hh, circle, 0.0, probes, false));

  // Every unit's picture, not only the corner probes.
  std::vector<Point2D> units;
  // Asked at shift (0, 0), so the results serve as offsets from the rig's shift; below they are
  // added to the found shift, and DrawScene adds them to the wanted one as well.
  for (const StackUnitShift& u : StackUnitShifts(rig, width, 0.0, 0.0, circle, true)) {
    units.push_back({u.shift_h, u.shift_v});
    EXPECT_TRUE(PictureRectFits(found.x + u.shift_h, found.y + u.shift_v, hw, hh, circle, false));
  }
  // Two by three units; a missing one would leave the drawing incomplete, so nothing is written
  // then.
  ASSERT_EQ(units.size(), 6u);
  Svg svg(2.6, 165);
  DrawScene(svg, circle, region, units, wanted, found);
  EXPECT_TRUE(svg.Write(PicturesDir() / "image_circle_rig_2x3.svg"));
}

}  // namespace
}  // namespace common_drave
