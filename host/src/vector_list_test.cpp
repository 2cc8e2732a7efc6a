#include "cinema/vector_list.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "cinema/document.h"
#include "cinema/draw_list.h"
#include "cinema/view.h"
#include "cinema_testing.h"

namespace cinema {
namespace {

std::vector<Vector> Ramp(std::size_t count, Float from) {
  std::vector<Vector> out;
  for (std::size_t i = 0; i < count; ++i) out.push_back({from + Float(i), -Float(i), 0.5 * Float(i)});
  return out;
}

// Lists inside and beyond the inline four: copies are deep, a move leaves the source empty,
// reassigning crosses between inline and heap storage both ways, and a list equals the
// vector of its points only.
TEST(VectorList, KeepsItsVectorsThroughCopyMoveAndReassignment) {
  const std::size_t sizes[] = {0, 1, 3, 4, 5, 9};
  for (const std::size_t n : sizes) {
    SCOPED_TRACE(n);
    const std::vector<Vector> values = Ramp(n, 1);
    VectorList list(values);
    ASSERT_EQ(list.size(), n);
    EXPECT_EQ(list.empty(), n == 0);
    EXPECT_EQ(list, values);
    EXPECT_EQ(std::vector<Vector>(list.begin(), list.end()), values);

    VectorList copy = list;
    if (n > 0) {
      copy[n - 1] = {7, 7, 7};
      EXPECT_EQ(list, values) << "the copy shares nothing";
      EXPECT_FALSE(copy == list);
    }
    const std::vector<Vector> longer = Ramp(n + 1, 1);
    EXPECT_FALSE(list == longer);

    VectorList moved = std::move(list);
    EXPECT_EQ(moved, values);
    EXPECT_TRUE(list.empty());  // NOLINT: a moved-from list is empty and usable
    list = moved;
    EXPECT_EQ(list, values);

    for (const std::size_t m : sizes) {
      const std::vector<Vector> other = Ramp(m, 20);
      VectorList again(values);
      again.assign(other.data(), other.data() + other.size());
      EXPECT_EQ(again, other) << "from " << n << " to " << m;
      again = VectorList(values);
      EXPECT_EQ(again, values) << "back from " << m;
    }
  }
}

// A polygon of any count keeps every point and colour in its record.
TEST(VectorList, PolygonRecordsKeepEveryPoint) {
  testing::ResetHost();
  BaseDocument* doc = BaseDocument::Alloc();
  BaseDraw* bd = doc->GetActiveBaseDraw();
  bd->BeginDrawingInternal();
  for (const std::size_t n : {3, 4, 6}) {
    const std::vector<Vector> points = Ramp(n, 0), colours = Ramp(n, 100);
    bd->DrawPolygon(points.data(), colours.data(), Int32(n));
  }
  bd->EndDrawingInternal();
  const std::vector<PolygonOp> polygons = bd->GetDrawList().All<PolygonOp>();
  ASSERT_EQ(polygons.size(), 3u);
  for (std::size_t i = 0; i < polygons.size(); ++i) {
    const std::size_t n = polygons[i].points.size();
    EXPECT_EQ(n, std::size_t(i == 0 ? 3 : i == 1 ? 4 : 6));
    EXPECT_EQ(polygons[i].points, Ramp(n, 0));
    EXPECT_EQ(polygons[i].colours, Ramp(n, 100));
  }
  BaseDocument::Free(doc);
  testing::ResetHost();
}

}  // namespace
}  // namespace cinema
