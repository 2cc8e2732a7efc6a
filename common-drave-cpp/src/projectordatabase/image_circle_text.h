#pragma once

// Image-circle polygons as the Relations table stores them: JSON text that SQLite's JSON
// functions read as `json_each(text)` with `json_extract(value, '$.x')` and `'$.y'`, rows
// with a NULL coordinate left out, a failing step ending the polygon.
//
// The common form, an array of objects with exactly one numeric "x" and one numeric "y",
// is read here directly; any other text (and any number whose value could depend on how
// SQLite converts it) goes through SQLite itself, so the points are those of the SQL
// reading, bit for bit, for every text.

#include <sqlite3.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "projectordatabase/sqlite_handles.h"

namespace common_drave {

using PolygonPoints = std::vector<std::pair<double, double>>;

// How SQLite reads a real JSON number whose value is negative zero.
enum class NegativeZero { kKept, kPositive };

// Appends the points of a text in the common form and returns true; returns false, with
// `points` unchanged, for any other text.
bool ParseCommonImageCirclePolygon(std::string_view text, NegativeZero negative_zero, PolygonPoints& points);

class ImageCirclePolygonReader {
 public:
  explicit ImageCirclePolygonReader(sqlite3* db);

  // Appends the polygon's points.
  void Read(const std::string& text, PolygonPoints& points);
  // Appends the polygon's points through SQLite's JSON functions only.
  void ReadThroughSql(const std::string& text, PolygonPoints& points);

 private:
  sqlite::Statement statement_;
  NegativeZero negative_zero_ = NegativeZero::kKept;
  bool direct_ = false;  // the common form may be read directly
};

}  // namespace common_drave
