#pragma once

// Helpers shared by the preset tests: random values for round-trip
// properties and a check of the writers' key order.

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace common_drave::preset_testing {

// Any finite double: plain magnitudes, integral values, tiny and huge ones,
// and arbitrary bit patterns (subnormals included).
inline double RandomFinite(std::mt19937_64& rng) {
  switch (rng() % 4) {
    case 0:
      return std::uniform_real_distribution<double>(-10.0, 10.0)(rng);
    case 1:
      return static_cast<double>(static_cast<int64_t>(rng() % 20001) - 10000);
    case 2:
      return std::ldexp(std::uniform_real_distribution<double>(-1.0, 1.0)(rng),
                        static_cast<int>(rng() % 400) - 200);
    default:
      for (;;) {
        const double value = std::bit_cast<double>(rng());
        if (std::isfinite(value)) return value;
      }
  }
}

inline double RandomNonNegative(std::mt19937_64& rng) { return std::fabs(RandomFinite(rng)); }

inline double RandomPositive(std::mt19937_64& rng) {
  for (;;) {
    const double value = RandomNonNegative(rng);
    if (value > 0.0) return value;
  }
}

// Valid UTF-8 from random code points: control characters, quotes,
// backslashes, Latin letters and characters beyond the basic plane.
inline std::string RandomUtf8Name(std::mt19937_64& rng) {
  static const char32_t kSamples[] = {U'\0', U'\t', U'\n', U'"', U'\\', U'/', U'a', U'Z', U' ',
                                      U'\x7f', U'\u00e9', U'\u20ac', U'\U0001F4FD'};
  std::string name;
  const size_t length = rng() % 12;
  for (size_t i = 0; i < length; ++i) {
    char32_t c = (rng() % 3 == 0) ? kSamples[rng() % std::size(kSamples)]
                                  : static_cast<char32_t>(rng() % 0x11000);
    if (c >= 0xD800 && c <= 0xDFFF) c = U'?';  // surrogates are not characters
    if (c < 0x80) {
      name += static_cast<char>(c);
    } else if (c < 0x800) {
      name += static_cast<char>(0xC0 | (c >> 6));
      name += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      name += static_cast<char>(0xE0 | (c >> 12));
      name += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      name += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      name += static_cast<char>(0xF0 | (c >> 18));
      name += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      name += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      name += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return name;
}

// A valid name, body, lens mount and lens for a record with the fields of a
// preset (CustomProjectorPreset, ProceduralPreset).
template <typename Preset>
void FillRandomBodyAndLens(Preset& p, std::mt19937_64& rng) {
  p.name = RandomUtf8Name(rng);
  p.body_width = RandomPositive(rng);
  p.body_height = RandomPositive(rng);
  p.body_depth = RandomPositive(rng);
  p.lens_mount_offset_x = RandomFinite(rng);
  p.lens_mount_offset_y = RandomFinite(rng);
  p.lens_type = static_cast<int32_t>(rng() % 3);
  p.lens_diameter = RandomPositive(rng);
  p.lens_l1 = RandomNonNegative(rng);
  p.lens_l2 = RandomNonNegative(rng);
  p.lens_l3 = RandomNonNegative(rng);
  p.lens_rotation_deg = std::uniform_real_distribution<double>(0.0, 360.0)(rng);
}

// A preset document of the format with the given members after "format".
inline std::string PresetDoc(const std::string& format, const std::string& members) {
  std::string text = R"({"format": ")" + format + "\"";
  if (!members.empty()) text += ", " + members;
  return text + "}";
}

struct RefusedCase {
  const char* what;
  std::string text;
  std::string message;
};

// Each text is refused with its message.
template <typename Parse>
void ExpectRefused(const std::vector<RefusedCase>& cases, Parse parse) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto read = parse(c.text);
    EXPECT_FALSE(read);
    EXPECT_EQ(read.message(), c.message);
  }
}

template <typename Preset>
struct AcceptedCase {
  const char* what;
  std::string text;
  std::function<void(Preset&)> expect;  // applied to the defaults
};

// Each text reads as the defaults changed by its case, with no message.
template <typename Preset, typename Parse>
void ExpectAccepted(const std::vector<AcceptedCase<Preset>>& cases, const Preset& defaults, Parse parse) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Preset expected = defaults;
    c.expect(expected);
    const auto read = parse(c.text);
    ASSERT_TRUE(read) << read.message();
    EXPECT_EQ(read.value(), expected);
    EXPECT_EQ(read.message(), "");
  }
}

// Reads the text keeping the order of its keys and checks that every object
// lists its keys in byte order.
inline void ExpectKeysSortedAtEveryLevel(const std::string& text) {
  const auto doc = nlohmann::ordered_json::parse(text, nullptr, false);
  ASSERT_FALSE(doc.is_discarded());
  std::vector<const nlohmann::ordered_json*> pending{&doc};
  while (!pending.empty()) {
    const auto* node = pending.back();
    pending.pop_back();
    if (!node->is_object()) continue;
    std::string previous;
    bool first = true;
    for (auto it = node->begin(); it != node->end(); ++it) {
      if (!first) {
        EXPECT_LT(previous, it.key()) << text;
      }
      previous = it.key();
      first = false;
      pending.push_back(&*it);
    }
  }
}

}  // namespace common_drave::preset_testing
