/*
 * Reads loosely typed JSON without raising errors: Parse gives a document, Member and Element step
 * into it, and Number, Bool and Text turn the pointer they get into a C++ value. A null pointer
 * stands for a missing value throughout, so a failed lookup can go straight into a converter.
 * Int32 and Bool build on Number, which sends texts through LeadingNumber and its fixed C locale.
 * The pointers refer into the document, which must outlive them.
 */
#include "projectordatabase/lenient_json.h"

#include <locale.h>
#include <stdlib.h>

#include <charconv>
#include <cmath>
#include <system_error>

namespace common_drave::lenient_json {
namespace {

#ifdef _WIN32
using CLocale = _locale_t;
CLocale MakeCLocale() { return _create_locale(LC_ALL, "C"); }
double StrtodC(const char* text, char** end, CLocale locale) { return _strtod_l(text, end, locale); }
#else
using CLocale = locale_t;
CLocale MakeCLocale() { return newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr)); }
double StrtodC(const char* text, char** end, CLocale locale) { return strtod_l(text, end, locale); }
#endif

// Made once and kept for the process's lifetime.
CLocale TheCLocale() {
  // The static is initialised once even when several threads arrive together. A failed creation is
  // kept too, and LeadingNumber then gives 0 for every text.
  static const CLocale locale = MakeCLocale();
  return locale;
}

}  // namespace

Json Parse(std::string_view text) {
  return Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false,
                     /*ignore_comments=*/false);
}

const Json* Member(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

const Json* Element(const Json& array, std::size_t index) {
  // The size test must come before the indexing below, because operator[] on a const array does
  // not check its index.
  if (!array.is_array() || index >= array.size()) return nullptr;
  return &array[index];
}

double LeadingNumber(const std::string& text) {
  const CLocale locale = TheCLocale();
  if (!locale) return 0.0;
  char* end = nullptr;
  const double value = StrtodC(text.c_str(), &end, locale);
  return end == text.c_str() ? 0.0 : value;
}

double Number(const Json* value, double fallback) {
  if (value == nullptr || value->is_null()) return fallback;
  switch (value->type()) {
    // The parser stores negative integers as signed and the others as unsigned, so both cases are
    // needed. Integers beyond 2^53 may be rounded: 18446744073709551615 becomes 2^64.
    case Json::value_t::number_integer:
      return static_cast<double>(value->get<Json::number_integer_t>());
    case Json::value_t::number_unsigned:
      return static_cast<double>(value->get<Json::number_unsigned_t>());
    case Json::value_t::number_float:
      return value->get<Json::number_float_t>();
    case Json::value_t::boolean:
      return value->get<bool>() ? 1.0 : 0.0;
    case Json::value_t::string:
      return LeadingNumber(value->get_ref<const std::string&>());
    default:
      return 0.0;
  }
}

std::optional<int32_t> Int32TowardZero(double value) {
  // The open interval holds exactly the values whose truncation fits; NaN fails both tests.
  if (!(value > -2147483649.0 && value < 2147483648.0)) return std::nullopt;
  // Converting a double whose truncation does not fit is undefined behaviour, so the range test
  // has to come first. -2147483648.9 passes it and becomes -2147483648.
  return static_cast<int32_t>(value);
}

int32_t Int32(const Json* value, int32_t fallback) {
  // An object or array gives 0 here, not the fallback, since Number treats it as a present value.
  return Int32TowardZero(Number(value, fallback)).value_or(fallback);
}

bool Bool(const Json* value) {
  if (value == nullptr) return false;
  if (value->is_boolean()) return value->get<bool>();
  // The comparison is made on the untruncated number, so 0.5 and "0.5" are true although Int32
  // would give 0 for them.
  if (value->is_number() || value->is_string()) return Number(value, 0.0) != 0.0;
  return false;
}

std::string Text(const Json* value) {
  if (value == nullptr) return {};
  char buffer[400];  // the longest fixed form of a double has 309 integer digits
  switch (value->type()) {
    case Json::value_t::string:
      return value->get<std::string>();
    case Json::value_t::number_integer: {
      const auto r = std::to_chars(buffer, buffer + sizeof buffer, value->get<Json::number_integer_t>());
      return std::string(buffer, r.ptr);
    }
    case Json::value_t::number_unsigned: {
      const auto r = std::to_chars(buffer, buffer + sizeof buffer, value->get<Json::number_unsigned_t>());
      return std::string(buffer, r.ptr);
    }
    case Json::value_t::number_float: {
      const double v = value->get<Json::number_float_t>();
      // to_chars would otherwise write a word such as "inf" where callers expect digits.
      if (!std::isfinite(v)) return {};
      // Adding 0 turns the -0 of a small negative value into 0.
      const auto r = std::to_chars(buffer, buffer + sizeof buffer, std::trunc(v) + 0.0,
                                   std::chars_format::fixed);
      return r.ec == std::errc() ? std::string(buffer, r.ptr) : std::string();
    }
    default:
      return {};
  }
}

}  // namespace common_drave::lenient_json
