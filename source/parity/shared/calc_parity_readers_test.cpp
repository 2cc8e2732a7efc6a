// The parity readers' integers: values outside the 32-bit range are refused, never wrapped,
// and a count read from a case is bounded before anything is allocated for it.
#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "module_fixture.h"
#include "parity/calc_parity_l12_probes.h"
#include "parity/shared/calc_parity_l7_scratch.h"
#include "parity/calc_parity_lots.h"
#include "parity/probes/projector_probe_lots.h"

namespace {

using nlohmann::json;

// The two integers are 2^32 + 1 and -2^32 + 1. Cut to 32 bits, both would become 1, which the last
// check shows to be an accepted type, so a wrapping reader would go unnoticed without this test.
// 1e12 covers a number held as floating point.
TEST(ParityReaders, L6IntegersOutsideThe32BitRangeAreRefused) {
  const json body = {{"width", 0.8}, {"height", 0.4}, {"depth", 1.1}};
  for (const json& type : {json(4294967297ULL), json(-4294967295LL), json(1e12)}) {
    SCOPED_TRACE(type.dump());
    const json input = {{"body", body}, {"lens", {{"type", type}}}};
    EXPECT_THROW(talvo::LotL6Handler("SanitizeProceduralCasing", input), std::runtime_error);
    EXPECT_THROW(talvo::LotL6Handler("ResolveProceduralCasingFrame", input), std::runtime_error);
  }
  const json fits = {{"body", body}, {"lens", {{"type", 1}}}};
  EXPECT_EQ(talvo::LotL6Handler("SanitizeProceduralCasing", fits).at("lens").at("type"), 1);
}

// The scratch offset is 900000, so INT_MAX - 900000 lands exactly on INT_MAX and is the largest id
// that fits. One more would overflow int32_t, hence the refusal from INT_MAX - 899999 on.
TEST(ParityReaders, L7AccessoryIdsTooLargeForTheScratchOffsetAreRefused) {
  const talvo::L7ScratchDatabase scratch;
  EXPECT_EQ(talvo::ToScratchAccessoryId(scratch, INT_MAX - 900000), INT_MAX);
  for (const int32_t id : {INT_MAX - 899999, INT_MAX})
    EXPECT_THROW(talvo::ToScratchAccessoryId(scratch, id), std::runtime_error) << id;
}

TEST(ParityReaders, L7FaceCountIsBounded) {
  const json zones = json::array({{{"slot_index", 0}, {"id_pbr_material_rest", 1}}});
  // 1 << 25 is 33554432, which fits in 32 bits, so refusing it takes an upper bound of its own and
  // not just a range check.
  for (const int64_t count : {int64_t(INT_MAX), int64_t(-1), int64_t(1) << 25}) {
    const json input = {{"part", {{"zones", zones}}}, {"face_count", count}, {"face_materials", json::array({0})}};
    EXPECT_THROW(talvo::DispatchGeneratorLotL7("FaceGroupsFromResolution", input, nullptr, 0, 0), std::runtime_error)
        << count;
  }
  const json input = {{"part", {{"zones", zones}}}, {"face_count", 2}, {"face_materials", json::array({0, 0})}};
  EXPECT_NO_THROW(talvo::DispatchGeneratorLotL7("FaceGroupsFromResolution", input, nullptr, 0, 0));
}

// The two pairs are judged separately. A bad number in the first pair leaves all four results at
// 0, while a bad or missing number after the arrow zeroes only the second pair and keeps 1920 and
// 1080. 99999999999 is above the int32_t maximum of 2147483647. A leading space, a plus sign and
// trailing text are accepted.
TEST(ParityReaders, L12MatrixTextReadsNumbersInRangeOnly) {
  struct Case {
    const char* text;
    int32_t h, v, xh, xv;
  } cases[] = {
      {"1920 x 1080", 1920, 1080, 0, 0},
      {"1920x1080 -> 3840 x 2160 (XPR)", 1920, 1080, 3840, 2160},
      {" +1920 x 1080 -> 3840", 1920, 1080, 0, 0},
      {"99999999999 x 1080", 0, 0, 0, 0},
      {"1920 x 99999999999", 0, 0, 0, 0},
      {"1920 x 1080 -> 99999999999 x 2160", 1920, 1080, 0, 0},
      {"1920 x 1080 -> 3840 x 99999999999", 1920, 1080, 0, 0},
      {"-", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const talvo::MatrixNumbers m = talvo::ReadMatrixText(c.text);
    EXPECT_EQ(m.h, c.h) << c.text;
    EXPECT_EQ(m.v, c.v) << c.text;
    EXPECT_EQ(m.xpr_h, c.xh) << c.text;
    EXPECT_EQ(m.xpr_v, c.xv) << c.text;
  }
}

}  // namespace
