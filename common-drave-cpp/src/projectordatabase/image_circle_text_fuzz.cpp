// Reads arbitrary text as an image-circle polygon and checks that the direct reading
// gives SQLite's points bit for bit.
#include <sqlite3.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "projectordatabase/image_circle_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace common_drave;
  // The connection and the reader are static, so every input reuses one prepared statement, and
  // the connection stays open as long as that statement exists.
  static sqlite3* db = [] {
    sqlite3* opened = nullptr;
    if (sqlite3_open(":memory:", &opened) != SQLITE_OK) std::abort();
    return opened;
  }();
  static ImageCirclePolygonReader reader(db);
  // A zero byte in the input ends the text for both readings, since each goes through c_str().
  const std::string text(reinterpret_cast<const char*>(data), size);
  PolygonPoints direct;
  PolygonPoints through_sql;
  reader.Read(text, direct);
  reader.ReadThroughSql(text, through_sql);
  if (direct.size() != through_sql.size()) std::abort();
  for (std::size_t i = 0; i < direct.size(); ++i) {
    // Bits are compared because == would accept -0.0 for 0.0.
    if (std::bit_cast<uint64_t>(direct[i].first) != std::bit_cast<uint64_t>(through_sql[i].first) ||
        std::bit_cast<uint64_t>(direct[i].second) != std::bit_cast<uint64_t>(through_sql[i].second)) {
      std::abort();
    }
  }
  return 0;
}
