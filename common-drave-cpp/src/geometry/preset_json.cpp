/*
 * Implements the shared checks on preset JSON without throwing on malformed text. ParseObject
 * comes first, and the readers then look up fields through Member, which makes a missing key and a
 * null one the same case. A reader returns true and leaves its output alone for such a key; for a
 * bad value it sets the message, leaves the output alone and returns false, so callers can chain
 * readers with && and keep the first message.
 */
#include "geometry/preset_json.h"

#include <array>
#include <charconv>
#include <cmath>

namespace common_drave::preset_json {

bool ParseObject(std::string_view text, Json& out) {
  // With exceptions off, a syntax error yields a discarded value, which is not an object, so the
  // test below covers both bad text and other JSON types.
  out = Json::parse(text.data(), text.data() + text.size(), nullptr,
                    /*allow_exceptions=*/false, /*ignore_comments=*/false);
  return out.is_object();
}

const Json* Member(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  // The pointer refers into `object` and is valid only while that document lives and keeps the
  // member.
  return &*it;
}

bool HasFormat(const Json& doc, std::string_view format) {
  const Json* value = Member(doc, "format");
  return value != nullptr && value->is_string() && value->get_ref<const std::string&>() == format;
}

bool CheckVersionAndUnits(const Json& doc, std::string& message) {
  if (const Json* version = Member(doc, "version")) {
    // 1.0 is refused, since the parser stores it as a floating-point number.
    if (!version->is_number_integer()) {
      message = "\"version\" must be an integer";
      return false;
    }
    // Compared at the document's own width: a version beyond the 32-bit range
    // is still too new, never a truncated value.
    std::string text;
    // The parser stores non-negative integers as unsigned and negative ones as signed, so each is
    // read in its own type. Cut to 32 bits, 4294967297 would become 1 and pass as a known version.
    if (version->is_number_unsigned()) {
      const auto v = version->get<uint64_t>();
      if (v > static_cast<uint64_t>(kPresetVersion)) text = std::to_string(v);
    } else {
      const auto v = version->get<int64_t>();
      if (v > kPresetVersion) text = std::to_string(v);
    }
    if (!text.empty()) {
      message = "preset version " + text + " is newer than this build understands (" +
                std::to_string(kPresetVersion) + ")";
      return false;
    }
  }
  if (const Json* units = Member(doc, "units")) {
    if (!units->is_string() || units->get_ref<const std::string&>() != "m") {
      message = "\"units\" must be \"m\" (lengths are metres)";
      return false;
    }
  }
  return true;
}

bool ReadLensType(const Json& lens, int32_t& type, std::string& message) {
  const Json* value = Member(lens, "type");
  if (value == nullptr) return true;
  if (value->is_string()) {
    const auto& name = value->get_ref<const std::string&>();
    if (name == "straight") {
      type = 0;
      return true;
    }
    if (name == "bent90") {
      type = 1;
      return true;
    }
    if (name == "bent180") {
      type = 2;
      return true;
    }
  }
  // Reached by an unknown name and by a value that is not a string, such as the number 1.
  message = "lens.type must be \"straight\", \"bent90\" or \"bent180\"";
  return false;
}

namespace {

std::string Qualified(std::string_view section_name, const char* key) {
  std::string text(section_name);
  text += '.';
  text += key;
  return text;
}

}  // namespace

bool ReadBoundedNumber(const Json& section, std::string_view section_name, const char* key,
                       double bound, bool strict, NonNumberText non_number, double& value,
                       std::string& message) {
  const Json* member = Member(section, key);
  if (member == nullptr) return true;
  if (!member->is_number()) {
    // `non_number` alters only this wording; the checks are the same for both kinds.
    message = Qualified(section_name, key) + (non_number == NonNumberText::kNumber
                                                  ? " must be a number"
                                                  : " must be a finite number");
    return false;
  }
  const double v = member->get<double>();
  if (!std::isfinite(v)) {
    message = Qualified(section_name, key) + " must be a finite number";
    return false;
  }
  // With bound 0, the value 0 fails when strict, with "must be > 0.000000", and passes otherwise.
  if (strict ? !(v > bound) : !(v >= bound)) {
    message = Qualified(section_name, key) + (strict ? " must be > " : " must be >= ") +
              FormatFixed6(bound);
    return false;
  }
  value = v;
  return true;
}

bool ReadFiniteNumber(const Json& section, std::string_view section_name, const char* key,
                      double& value, std::string& message) {
  const Json* member = Member(section, key);
  if (member == nullptr) return true;
  // NAN stands in for a value that is not a number, so one test and one message cover both cases.
  const double v = member->is_number() ? member->get<double>() : NAN;
  if (!std::isfinite(v)) {
    message = Qualified(section_name, key) + " must be a finite number";
    return false;
  }
  value = v;
  return true;
}

double WrapDegrees(double degrees) {
  // fmod keeps the sign of its first argument: -450 gives -90, and adding 360 gives 270. The input
  // must be finite, which ReadLensSection checks before it calls this.
  double wrapped = std::fmod(degrees, 360.0);
  if (wrapped < 0.0) wrapped += 360.0;
  // A tiny negative angle rounds to 360 once 360 is added; that is 0.
  return wrapped >= 360.0 ? 0.0 : wrapped;
}

bool IsPresetOfFormat(std::string_view text, std::string_view format) {
  Json doc;
  return ParseObject(text, doc) && HasFormat(doc, format);
}

Json PresetDocument(std::string_view format, const std::string& name) {
  // Json objects keep their keys sorted, so the order of these assignments does not affect the
  // written text.
  Json doc = Json::object();
  doc["format"] = std::string(format);
  doc["version"] = kPresetVersion;
  doc["name"] = name;
  doc["units"] = "m";
  return doc;
}

std::string FormatFixed6(double value) {
  // The largest double has 309 digits before the point; with sign, point and six decimals that is
  // 317 characters, so the buffer suffices for finite values.
  std::array<char, 512> buffer{};
  const auto result =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 6);
  // to_chars writes no terminating zero, so the end comes from result.ptr.
  return std::string(buffer.data(), result.ptr);
}

std::string Dump(const Json& doc) {
  // The replace handler matters for names with broken UTF-8, on which the default handler would
  // throw.
  return doc.dump(2, ' ', /*ensure_ascii=*/false, Json::error_handler_t::replace);
}

}  // namespace common_drave::preset_json
