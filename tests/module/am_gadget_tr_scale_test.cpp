/*
 * Checks the plain rules behind the ratio scale, without opening a window: how records compare,
 * what a scene file stores, how a lens name is cut, how ratios map to pixels and which typed
 * characters are kept. The records are built in memory, mostly from a ratio and the two ends of
 * its scale. The axis tests first make an axis from a record and a width, then convert between
 * ratio and x with it. No state passes from one test to the next.
 */
#include "ui/am_gadget_tr_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "cinema/hyperfile.h"

namespace cinema {
namespace {

using talvo::TrScaleData;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A record with the given ratio and ends; its other fields keep their defaults.
TrScaleData Scale(double value, double low, double high) {
  TrScaleData d;
  d.ratio = value;
  d.scale_min = low;
  d.scale_max = high;
  return d;
}

TEST(TrScaleRules, CompareIsZeroOnlyForEqualRecordsAndElseFollowsTheRatio) {
  TrScaleData a, b;
  // A missing record compares as 0, the same answer as for equal ones.
  EXPECT_EQ(CompareTrScaleData(&a, nullptr), 0);
  EXPECT_EQ(CompareTrScaleData(&a, &b), 0);
  b.ratio = 1.5;
  EXPECT_EQ(CompareTrScaleData(&a, &b), -1);
  EXPECT_EQ(CompareTrScaleData(&b, &a), 1);
  // A difference elsewhere with equal ratios gives 1 either way round.
  TrScaleData c;
  c.SetLensName("ZX-2");
  EXPECT_EQ(CompareTrScaleData(&a, &c), 1);
  EXPECT_EQ(CompareTrScaleData(&c, &a), 1);
  // Bands beyond the count in use do not count.
  TrScaleData d, e;
  d.band_count = e.band_count = 1;
  // With one band in use, index 3 is ignored, while a change at index 0 counts.
  e.bands[3].red = 0.2;
  EXPECT_EQ(CompareTrScaleData(&d, &e), 0);
  e.bands[0].kind = 1;
  EXPECT_EQ(CompareTrScaleData(&d, &e), 1);
}

TEST(TrScaleRules, TheSceneFileKeepsTheRatioAlone) {
  TrScaleData d = Scale(1.37, 0.8, 2.4);
  d.editable = 1;
  d.band_count = 2;
  d.SetLensName("ZX-2");
  HyperFile file;
  ASSERT_TRUE(d.Write(file));
  // One value in the file: the ends, the bands and the lens name set above are not written.
  ASSERT_EQ(file.Values().size(), 1u);
  TrScaleData read;
  ASSERT_TRUE(read.Read(file, 0));
  EXPECT_EQ(read.ratio, 1.37);
  // 0.5 is what a new record holds, not the 0.8 that was set before writing.
  EXPECT_EQ(read.scale_min, 0.5);  // the rest waits for the projector
  EXPECT_EQ(read.band_count, 0);
  EXPECT_TRUE(read.lens_name.empty());
  HyperFile empty;
  TrScaleData skipped;
  // At level -1 the read succeeds without needing a value; at level 0 it needs the ratio and fails
  // on the empty file. Both leave the default of 1.
  EXPECT_TRUE(skipped.Read(empty, -1));
  EXPECT_EQ(skipped.ratio, 1.0);
  EXPECT_FALSE(skipped.Read(empty, 0));
  EXPECT_EQ(skipped.ratio, 1.0);
}

TEST(TrScaleRules, ALongLensNameIsCutBeforeACharacterThatWouldNotFit) {
  TrScaleData d;
  d.SetLensName(std::string(62, 'a') + "\xC3\xA9" + "z");  // "é" would take bytes 62 and 63
  // The "z" goes too, although one byte would still fit: nothing after the cut is kept. With 61
  // letters the "é" takes bytes 61 and 62 and stays whole.
  EXPECT_EQ(d.lens_name, std::string(62, 'a'));
  d.SetLensName(std::string(61, 'a') + "\xC3\xA9" + "z");
  EXPECT_EQ(d.lens_name, std::string(61, 'a') + "\xC3\xA9");
}

TEST(TrScaleRules, TheAxisMapsRatiosLogarithmicallyOntoTheSpan) {
  const TrScaleData d = Scale(1, 0.5, 2);
  const TrScaleAxis axis = MakeTrScaleAxis(d, 220);
  // 220 pixels less 10 at either side. A ratio of 1 lies at ln 2 / ln 4 = 0.5 of the span, so at
  // 10 + 100 = 110.
  EXPECT_DOUBLE_EQ(axis.span, 200);
  EXPECT_DOUBLE_EQ(TrScaleRatioToX(axis, 0.5), 10);
  EXPECT_DOUBLE_EQ(TrScaleRatioToX(axis, 1), 110);  // the geometric middle
  EXPECT_DOUBLE_EQ(TrScaleRatioToX(axis, 2), 210);
  EXPECT_DOUBLE_EQ(TrScaleRatioToX(axis, 9), 210);
  EXPECT_DOUBLE_EQ(TrScaleRatioToX(axis, -1), 10);
  // NaN falls to the low end and does not reach the caller as a position.
  EXPECT_DOUBLE_EQ(TrScaleRatioToX(axis, kNaN), 10);
  // There and back again gives the same x, at both ends and between them.
  for (double x : {10.0, 47.0, 110.0, 163.0, 210.0})
    EXPECT_NEAR(TrScaleRatioToX(axis, TrScaleXToRatio(axis, d, x)), x, 1e-9) << x;
  EXPECT_DOUBLE_EQ(TrScaleXToRatio(axis, d, -50), 0.5);
  EXPECT_DOUBLE_EQ(TrScaleXToRatio(axis, d, 500), 2);
}

TEST(TrScaleRules, DegenerateAxes) {
  // 21 pixels or fewer: the whole axis on x 10 to 11.
  EXPECT_DOUBLE_EQ(MakeTrScaleAxis(Scale(1, 0.5, 2), 21).span, 1);
  // The span is the width less 20 but at least 1, so 22 pixels are the first to give more than the
  // minimum.
  EXPECT_DOUBLE_EQ(MakeTrScaleAxis(Scale(1, 0.5, 2), 22).span, 2);
  // A low end at or below 0 counts as 1e-6; a high end at or below it as low x 1.0001.
  const TrScaleAxis zero = MakeTrScaleAxis(Scale(1, 0, 2), 220);
  EXPECT_DOUBLE_EQ(zero.lowLog, std::log(1e-6));
  const TrScaleAxis flat = MakeTrScaleAxis(Scale(1, 1.5, 1.0), 220);
  // The high end of 1.0 lies below the low end of 1.5 and becomes 1.5 x 1.0001. The axis thus
  // keeps a length above 0 to divide by.
  EXPECT_NEAR(flat.highLog - flat.lowLog, std::log(1.0001), 1e-12);
  // Ends that are no finite numbers still give finite positions.
  for (const TrScaleData& d : {Scale(1, kNaN, 2), Scale(1, 0.5, kInf), Scale(kInf, kInf, kInf)}) {
    const TrScaleAxis a = MakeTrScaleAxis(d, 220);
    EXPECT_TRUE(std::isfinite(TrScaleRatioToX(a, d.ratio)));
  }
}

TEST(TrScaleRules, TypedAndPastedTextKeepDigitsAndOneSeparator) {
  EXPECT_EQ(TrScaleTypedText("1", "2"), "2");
  EXPECT_EQ(TrScaleTypedText("1", ","), ",");
  // The point already there rules out a comma as well: the two count as the same separator.
  EXPECT_EQ(TrScaleTypedText("1.2", ","), "");
  EXPECT_EQ(TrScaleTypedText("1", "-"), "");
  EXPECT_EQ(TrScaleTypedText("1", "x"), "");
  EXPECT_EQ(TrScaleTypedText("1", ""), "");
  // The letters go, the point stays as the first separator and the comma after it is dropped.
  EXPECT_EQ(TrScalePastedText("", "ab1c.2,5d"), "1.25");
  // The text already there has its separator, so the pasted point is dropped and "15" remains.
  EXPECT_EQ(TrScalePastedText("3,", "1.5"), "15");
  // Of the 20 digits the first 16 are kept.
  EXPECT_EQ(TrScalePastedText("", "12345678901234567890"), "1234567890123456");
  EXPECT_EQ(TrScalePastedText("", "none"), "");
}

}  // namespace
}  // namespace cinema
