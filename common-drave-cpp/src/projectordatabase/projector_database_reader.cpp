// Reading the projector database from its SQLite file: the connection opener
// (plain file, or a packed database through an in-memory copy) and the table
// queries with their fallbacks by schema age.

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "projectordatabase/database_manifest.h"
#include "projectordatabase/image_circle_text.h"
#include "projectordatabase/packed_database.h"
#include "projectordatabase/projector_database.h"
#include "projectordatabase/schema_version.h"
#include "projectordatabase/sqlite_handles.h"

namespace common_drave {
namespace {

namespace fs = std::filesystem;

using DatabaseImage = std::shared_ptr<const std::vector<uint8_t>>;

// ---------------------------------------------------------------------------
// The unpacked image of the last packed database opened, keyed by the file's
// path, size and last-write time. Connections hold their own reference to the
// image they read, so replacing the slot never frees an image in use.

struct FileKey {
  // Compared lexically, so "a.db" and "./a.db" are two keys even when they name one file, and each
  // spelling unpacks it anew.
  fs::path path;
  std::uintmax_t size = 0;
  // Size and time together stand for the content: the slot counts a file as unchanged while both
  // stay equal.
  fs::file_time_type mtime{};

  // Memberwise, so a field added to the key takes part in the cache check without further work.
  friend bool operator==(const FileKey&, const FileKey&) = default;
};

// One slot for the whole process, holding one image. Opening a second packed file replaces the
// first, so two paths opened in turn unpack again each time. The key and the image are written
// under one lock, which keeps a key from describing another file's bytes.
struct PackedImageSlot {
  // Held for the comparison and for the assignment, not while a file is read and unpacked, so a
  // slow unpack does not block other openers.
  std::mutex mutex;
  FileKey key;
  // Null until a first packed file has been unpacked; the bytes are const because several
  // connections may read them at once.
  DatabaseImage image;
};

// A function-local static is initialised once, on first use, even when several threads arrive
// together.
PackedImageSlot& GetPackedImageSlot() {
  static PackedImageSlot slot;
  return slot;
}

// Uses the error_code overloads, so a missing or unreadable file gives false instead of an
// exception. The key is written only after both queries succeed; on failure the caller's key is
// unchanged.
bool StatFile(const fs::path& path, FileKey* key) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec) return false;
  const fs::file_time_type mtime = fs::last_write_time(path, ec);
  if (ec) return false;
  *key = FileKey{path, size, mtime};
  return true;
}

// Reads and unpacks the container at the path. The size of the file opened
// is checked against the largest container the reader accepts before its
// bytes are read, so an oversized file never reaches memory.
DatabaseImage UnpackFile(const fs::path& path) {
  // Opening at the end makes tellg give the size of the very stream that is read below, not the
  // size that an earlier look at the path reported.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return nullptr;
  const std::streamoff size = in.tellg();
  // tellg gives -1 on failure. The signed comparison comes first and rejects it, so the cast to
  // unsigned sees no negative size. Both bounds are inclusive: a file of exactly the header size
  // or exactly the maximum goes on.
  if (size < static_cast<std::streamoff>(kPackedDatabaseHeaderBytes) ||
      static_cast<uint64_t>(size) > kMaxPackedDatabaseFileBytes) {
    return nullptr;
  }
  in.seekg(0);
  uint8_t header[kPackedDatabaseHeaderBytes];
  // The header is read alone and checked before the large buffer is allocated, so a file of some
  // other format costs just these few bytes.
  if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return nullptr;
  if (!IsPackedDatabaseImage(header, sizeof header)) return nullptr;
  std::vector<uint8_t> packed(static_cast<std::size_t>(size));
  // The stream already stands behind the header, so the bytes in hand are copied to the front and
  // the rest is read in after them.
  std::copy(header, header + sizeof header, packed.begin());
  // The body length comes from the size measured at opening. A file that has shrunk since then
  // gives a short read and ends in null, not in a buffer with a zeroed tail.
  if (!in.read(reinterpret_cast<char*>(packed.data() + sizeof header),
               static_cast<std::streamsize>(size) - static_cast<std::streamsize>(sizeof header))) {
    return nullptr;
  }
  std::vector<uint8_t> image;
  // An empty image counts as a failure, so a non-null result of this function has at least one
  // byte.
  if (!UnpackDatabaseImage(packed, &image).ok() || image.empty()) return nullptr;
  // Moved, not copied. From here on the vector is const, so the address that OpenConnection hands
  // to SQLite stays valid as long as a reference exists.
  return std::make_shared<const std::vector<uint8_t>>(std::move(image));
}

// The unpacked image of the packed database at the path, or null.
DatabaseImage AcquirePackedImage(const fs::path& path) {
  FileKey key;
  // The key is taken before the file is read; the comparison further down relies on that order.
  if (!StatFile(path, &key)) return nullptr;
  PackedImageSlot& slot = GetPackedImageSlot();
  {
    // The lock ends before the unpacking starts. Two threads that miss together both unpack, each
    // gets a valid image of its own, and the later store wins.
    std::lock_guard lock(slot.mutex);
    // The reference is copied while the lock is held, so a replacement right afterwards cannot
    // release the image under the caller.
    if (slot.image && slot.key == key) return slot.image;
  }
  DatabaseImage image = UnpackFile(path);
  if (!image) return nullptr;
  // Only an image whose file did not change while it was read is kept.
  FileKey after;
  // Example: the first look sees 5000 bytes, the file is replaced during the read and the second
  // look sees 5200. The keys differ, the slot keeps its former entry, this caller still gets what
  // it read, and the next open unpacks again.
  if (StatFile(path, &after) && after == key) {
    std::lock_guard lock(slot.mutex);
    // Moved only after the comparison above; the local key is not used again.
    slot.key = std::move(key);
    slot.image = image;
  }
  return image;
}

// A connection-scoped function whose user data is a reference to the image
// that the connection reads; SQLite destroys it when the connection closes.
void NoResult(sqlite3_context* context, int, sqlite3_value**) { sqlite3_result_null(context); }
// Drops one reference. The bytes go away when the slot and the other connections that share the
// image have dropped theirs too.
void ReleaseImage(void* holder) { delete static_cast<DatabaseImage*>(holder); }

// The SQL function exists for its user data and destructor, not to be called. SQLite takes over
// the heap-allocated reference with this call whether it succeeds or fails, so the caller has
// nothing to delete in either case.
bool TieImageToConnection(sqlite3* db, const DatabaseImage& image) {
  // On failure SQLite calls ReleaseImage itself.
  return sqlite3_create_function_v2(db, "talvo_packed_image_owner", 0, SQLITE_UTF8,
                                    new DatabaseImage(image), &NoResult, nullptr, nullptr,
                                    &ReleaseImage) == SQLITE_OK;
}

// ---------------------------------------------------------------------------
// Column readers and table reads.

using sqlite::ColumnText;
using sqlite::IsNull;
using sqlite::Prepare;
using sqlite::Statement;

// Integers are range-checked: a value beyond int32 is no value (0, or -1 for
// ContrastRatio and the stack maxima) rather than a truncated, different one.
int32_t ColumnInt(sqlite3_stmt* s, int column) { return sqlite::ColumnInt32(s, column); }

// NULL is tested first because SQLite itself reads NULL as 0, which would look like a stored zero.
// The last argument gives the same -1 for a number beyond int32, such as 9999999999.
int32_t ColumnIntOrMinusOne(sqlite3_stmt* s, int column) {
  return IsNull(s, column) ? -1 : sqlite::ColumnInt32(s, column, -1);
}

// SQLite reads NULL as 0, so NULL is false. The full 64-bit value is tested, so a large non-zero
// number cannot turn into false by losing its upper half.
bool ColumnBool(sqlite3_stmt* s, int column) { return sqlite3_column_int64(s, column) != 0; }

// For columns where NULL and a stored 0 may look the same to the user of the row.
double ColumnDoubleOrZero(sqlite3_stmt* s, int column) {
  return IsNull(s, column) ? 0.0 : sqlite3_column_double(s, column);
}

// For columns where 0 is a value of its own: a lens loss of 0 stays distinct from a loss that is
// not known.
double ColumnDoubleOrMinusOne(sqlite3_stmt* s, int column) {
  return IsNull(s, column) ? -1.0 : sqlite3_column_double(s, column);
}

// Table reads return false only when a query that prepared failed while
// stepping (a damaged page, a read error): the file is then unreadable. A
// query that does not prepare leaves its table empty and the reading goes on.

// Runs the query when it prepares; a table that the file cannot answer stays empty.
template <typename Row, typename Fill>
bool ReadTable(sqlite3* db, const char* sql, std::vector<Row>& rows, Fill fill) {
  // When the query does not prepare, the second operand is skipped: the rows stay untouched and
  // the result is true. Only a failure while stepping gives false.
  Statement statement = Prepare(db, sql);
  return !statement || sqlite::AppendRows(statement.get(), rows, fill);
}

// Expects the id as column 0 and the label as column 1; the order of the rows is left to the ORDER
// BY of the query passed in.
bool ReadLookup(sqlite3* db, const char* sql, std::vector<LookupRow>& rows) {
  return ReadTable(db, sql, rows, [](sqlite3_stmt* s, LookupRow& row) {
    row.Id = ColumnInt(s, 0);
    row.Label = ColumnText(s, 1);
  });
}

// The projector query: columns 0-31 are common to every schema age; newer
// files add IdChassisColor, IdLensMounting and IdSerie after them.
constexpr const char* kProjectorColumns =
    "SELECT IdProjector, IdBrand, Label, Ref, MatrixH, MatrixV, Width, Height, Depth, Model3DName, "
    "StackMaxWNF, IdChipTechnology, ChipSizeD, IdLampType, LumensNormalISO, LumensNormalANSI, "
    "LumensEcoISO, LumensEcoANSI, ImageRatioH, ImageRatioV, Weight, PowerNormal220, PowerEco220, "
    "HasQuadPixelDrive, IdPbrMaterial, RefreshRate, ContrastRatio, VInclination, HInclination, "
    "PowerStrike220, ChipSizeL, StackHeightWNF";
// Two columns have other names here, StackMax at position 10 and HauteurStackSF at position 31.
// The positions match the newer list, so FillProjectorCommon serves both.
constexpr const char* kOldestProjectorColumns =
    "SELECT IdProjector, IdBrand, Label, Ref, MatrixH, MatrixV, Width, Height, Depth, Model3DName, "
    "StackMax, IdChipTechnology, ChipSizeD, IdLampType, LumensNormalISO, LumensNormalANSI, "
    "LumensEcoISO, LumensEcoANSI, ImageRatioH, ImageRatioV, Weight, PowerNormal220, PowerEco220, "
    "HasQuadPixelDrive, IdPbrMaterial, RefreshRate, ContrastRatio, VInclination, HInclination, "
    "PowerStrike220, ChipSizeL, HauteurStackSF";
// The leading space matters: this text is appended directly to the last column name.
constexpr const char* kProjectorTail = " FROM Projectors ORDER BY Ref";

// Tells which columns follow position 31, and with that where each one stands: IdLensMounting is
// column 33 behind IdChassisColor, but column 32 when it comes alone.
enum class ProjectorExtras { kChassisMountingSerie, kChassisMounting, kMounting, kNone };

// Reads by position, so these numbers and both column lists above must change together; a column
// inserted in the middle would shift all later fields without an error.
void FillProjectorCommon(sqlite3_stmt* s, ProjectorRow& row) {
  row.IdProjector = ColumnInt(s, 0);
  row.IdBrand = ColumnInt(s, 1);
  row.Label = ColumnText(s, 2);
  row.Ref = ColumnText(s, 3);
  row.MatrixH = ColumnInt(s, 4);
  row.MatrixV = ColumnInt(s, 5);
  row.Width = ColumnDoubleOrZero(s, 6);
  row.Height = ColumnDoubleOrZero(s, 7);
  row.Depth = ColumnDoubleOrZero(s, 8);
  row.Model3DName = ColumnText(s, 9);
  // NULL becomes 0 here, unlike the stack maxima of the accessory frames, where it becomes -1.
  row.StackMaxWNF = ColumnInt(s, 10);
  // This id and IdLampType are kept as text, so a stored integer 1 arrives as "1". The Id fields
  // of the lookup rows are integers.
  row.IdChipTechnology = ColumnText(s, 11);
  row.ChipSizeD = ColumnDoubleOrMinusOne(s, 12);
  row.IdLampType = ColumnText(s, 13);
  row.LumensNormalISO = ColumnDoubleOrMinusOne(s, 14);
  row.LumensNormalANSI = ColumnDoubleOrMinusOne(s, 15);
  row.LumensEcoISO = ColumnDoubleOrMinusOne(s, 16);
  row.LumensEcoANSI = ColumnDoubleOrMinusOne(s, 17);
  row.ImageRatioH = ColumnDoubleOrZero(s, 18);
  row.ImageRatioV = ColumnDoubleOrZero(s, 19);
  row.Weight = ColumnDoubleOrMinusOne(s, 20);
  row.PowerNormal220 = ColumnDoubleOrMinusOne(s, 21);
  row.PowerEco220 = ColumnDoubleOrMinusOne(s, 22);
  row.HasQuadPixelDrive = ColumnBool(s, 23);
  row.IdPbrMaterial = ColumnInt(s, 24);
  row.RefreshRate = ColumnDoubleOrMinusOne(s, 25);
  row.ContrastRatio = ColumnIntOrMinusOne(s, 26);
  row.VInclination = ColumnDoubleOrMinusOne(s, 27);
  row.HInclination = ColumnDoubleOrMinusOne(s, 28);
  row.PowerStrike220 = ColumnDoubleOrMinusOne(s, 29);
  row.ChipSizeL = ColumnDoubleOrMinusOne(s, 30);
  row.StackHeightWNF = ColumnDoubleOrMinusOne(s, 31);
}

// Tries the layouts from newest to oldest. SQLite refuses to prepare a query that names a column
// the file lacks, so the first one that prepares is the richest the file can answer. The order is
// essential: the plain variant would also prepare on a newest file and drop its extra columns
// unnoticed.
bool ReadProjectors(sqlite3* db, std::vector<ProjectorRow>& rows) {
  struct Variant {
    std::string sql;
    ProjectorExtras extras;
  };
  const Variant variants[] = {
      {std::string(kProjectorColumns) + ", IdChassisColor, IdLensMounting, IdSerie" + kProjectorTail,
       ProjectorExtras::kChassisMountingSerie},
      {std::string(kProjectorColumns) + ", IdChassisColor, IdLensMounting" + kProjectorTail,
       ProjectorExtras::kChassisMounting},
      {std::string(kProjectorColumns) + ", IdLensMounting" + kProjectorTail, ProjectorExtras::kMounting},
      {std::string(kProjectorColumns) + kProjectorTail, ProjectorExtras::kNone},
      {std::string(kOldestProjectorColumns) + kProjectorTail, ProjectorExtras::kNone},
  };
  for (const Variant& variant : variants) {
    Statement statement = Prepare(db, variant.sql.c_str());
    if (!statement) continue;
    // The first layout that prepares is final. If stepping through it fails, false goes back to
    // the caller and no older layout is tried.
    return sqlite::AppendRows(statement.get(), rows, [extras = variant.extras](sqlite3_stmt* s, ProjectorRow& row) {
      FillProjectorCommon(s, row);
      switch (extras) {
        case ProjectorExtras::kChassisMountingSerie:
          // Column 34 exists in this layout alone. The fall-through then reads 32 and 33, which it
          // shares with the next one; fields without a column keep the default of the row.
          row.IdSerie = ColumnInt(s, 34);
          [[fallthrough]];
        case ProjectorExtras::kChassisMounting:
          row.IdChassisColor = ColumnInt(s, 32);
          row.IdLensMounting = ColumnInt(s, 33);
          break;
        case ProjectorExtras::kMounting:
          row.IdLensMounting = ColumnInt(s, 32);
          break;
        case ProjectorExtras::kNone:
          break;
      }
    });
  }
  // Reached when no layout prepares, for instance without a Projectors table: that counts as an
  // empty table, not as a failure.
  return true;
}

// Lens losses of older files, by IdLens, carried over to the relations.
using LossCarryOver = std::unordered_map<int32_t, std::pair<double, double>>;

// Besides the rows, fills the losses that ReadRelations uses for files whose relations have no
// loss columns. It must therefore run before ReadRelations.
bool ReadLenses(sqlite3* db, std::vector<LensRow>& rows, LossCarryOver& losses) {
  struct Variant {
    const char* suffix;
    bool has_f_values;
    bool has_pair;
    int single_column;  // column of the single legacy loss, or -1
  };
  // Newest first, as for the projectors. The seven common columns take 0 to 6, so the suffix
  // starts at 7; the single loss is column 12 behind the W and T pair, but column 10 without it.
  const Variant variants[] = {
      {", IdLensType, MinFValue, MaxFValue, LuminosityLossW, LuminosityLossT, LuminosityLoss", true, true, 12},
      {", IdLensType, MinFValue, MaxFValue, LuminosityLossW, LuminosityLossT", true, true, -1},
      {", IdLensType, MinFValue, MaxFValue, LuminosityLoss", true, false, 10},
      {", IdLensType, MinFValue, MaxFValue", true, false, -1},
      {"", false, false, -1},
  };
  for (const Variant& variant : variants) {
    // A lens without a Ref is sorted by its Label among the Refs of the others.
    const std::string sql = std::string("SELECT IdLens, Ref, Label, Model3DName, IdBrand, Weight, IdPbrMaterial") +
                            variant.suffix + " FROM Lenses ORDER BY COALESCE(Ref, Label)";
    Statement statement = Prepare(db, sql.c_str());
    if (!statement) continue;
    return sqlite::AppendRows(statement.get(), rows, [&variant, &losses](sqlite3_stmt* s, LensRow& row) {
      row.IdLens = ColumnInt(s, 0);
      row.Ref = ColumnText(s, 1);
      row.Label = ColumnText(s, 2);
      row.Model3DName = ColumnText(s, 3);
      row.IdBrand = ColumnInt(s, 4);
      row.Weight = ColumnDoubleOrMinusOne(s, 5);
      row.IdPbrMaterial = ColumnInt(s, 6);
      // The shortest query ends at column 6. Reading a column past the end of a SQLite result is
      // undefined, hence the flag.
      if (variant.has_f_values) {
        row.IdLensType = ColumnInt(s, 7);
        row.MinFValue = ColumnDoubleOrZero(s, 8);
        row.MaxFValue = ColumnDoubleOrZero(s, 9);
      }
      // Starting at -1 makes a layout without the pair look like a row whose pair is NULL, so one
      // test below covers both.
      double w = -1.0;
      double t = -1.0;
      if (variant.has_pair) {
        w = ColumnDoubleOrMinusOne(s, 10);
        t = ColumnDoubleOrMinusOne(s, 11);
      }
      if (variant.single_column >= 0) row.LuminosityLoss = ColumnDoubleOrZero(s, variant.single_column);
      // The pair wins as soon as one half is known: W NULL and T 0.2 are kept as (-1, 0.2) and the
      // single loss is not consulted. With no pair, a single loss of 0.15 becomes (0.15, 0.15). A
      // single loss of 0 leaves no entry, so the relations of that lens keep their default.
      if (w >= 0.0 || t >= 0.0) {
        losses[row.IdLens] = {w, t};
      } else if (row.LuminosityLoss > 0.0) {
        losses[row.IdLens] = {row.LuminosityLoss, row.LuminosityLoss};
      }
    });
  }
  return true;
}

// Needs the map that ReadLenses has filled; the map is consulted only when the file's relations
// have no loss columns.
bool ReadRelations(sqlite3* db, std::vector<RelationRow>& rows, const LossCarryOver& losses) {
  struct Variant {
    const char* suffix;
    bool has_priority;
    bool has_losses;
  };
  // Loss columns are looked for only together with PriorityLensesRange, which puts them at 13 and
  // 14 behind the priority at 12.
  const Variant variants[] = {
      {", PriorityLensesRange, LuminosityLossW, LuminosityLossT", true, true},
      {", PriorityLensesRange", true, false},
      {"", false, false},
  };
  for (const Variant& variant : variants) {
    const std::string sql =
        std::string("SELECT IdProjector, IdLens, CommercialRatioMin, CommercialRatioMax, FormulaRatioLWSW, "
                    "FormulaRatioLTSW, FormulaRatioLWL, FormulaRatioLTL, ImageCirclePolygon, IsDefault, "
                    "CenterLensX, CenterLensY") +
        variant.suffix + " FROM Relations ORDER BY IdProjector, IdLens";
    Statement statement = Prepare(db, sql.c_str());
    if (!statement) continue;
    return sqlite::AppendRows(statement.get(), rows, [&variant, &losses](sqlite3_stmt* s, RelationRow& row) {
      row.IdProjector = ColumnInt(s, 0);
      row.IdLens = ColumnInt(s, 1);
      row.CommercialRatioMin = ColumnDoubleOrZero(s, 2);
      row.CommercialRatioMax = ColumnDoubleOrZero(s, 3);
      row.FormulaRatioLWSW = ColumnText(s, 4);
      row.FormulaRatioLTSW = ColumnText(s, 5);
      row.FormulaRatioLWL = ColumnText(s, 6);
      row.FormulaRatioLTL = ColumnText(s, 7);
      row.ImageCirclePolygon = ColumnText(s, 8);
      row.IsDefault = ColumnBool(s, 9);
      row.CenterLensX = ColumnDoubleOrZero(s, 10);
      row.CenterLensY = ColumnDoubleOrZero(s, 11);
      if (variant.has_priority) {
        const int32_t priority = ColumnInt(s, 12);
        // Values below 1 fold into 0: -2 gives 0, while 3 stays 3. NULL reads as 0 as well.
        row.PriorityLensesRange = priority < 1 ? 0 : priority;
      }
      // Where the file has loss columns they decide alone. A NULL in them stays -1 and is not
      // filled from the lens, even if the lens has a loss.
      if (variant.has_losses) {
        row.LuminosityLossW = ColumnDoubleOrMinusOne(s, 13);
        row.LuminosityLossT = ColumnDoubleOrMinusOne(s, 14);
      } else if (const auto it = losses.find(row.IdLens); it != losses.end()) {
        // Looked up by lens, so all projectors that use the lens get the same pair. A lens without
        // an entry leaves the row's default in place.
        row.LuminosityLossW = it->second.first;
        row.LuminosityLossT = it->second.second;
      }
    });
  }
  return true;
}

// A second pass over finished rows, with one reader for the whole table. The text stays in the row
// beside its points, and an empty text, which is also what NULL gives, is skipped.
void ReadImageCircles(sqlite3* db, std::vector<RelationRow>& rows) {
  ImageCirclePolygonReader reader(db);
  for (RelationRow& row : rows) {
    if (!row.ImageCirclePolygon.empty()) reader.Read(row.ImageCirclePolygon, row.ImageCirclePoints);
  }
}

// Newest layout first. The two older queries select StackMax twice, so its value fills both the
// table and the ceiling maximum and the same column positions serve all three.
bool ReadAccessoryFrames(sqlite3* db, std::vector<AccessoryFrameRow>& rows) {
  const char* const queries[] = {
      "SELECT IdAccessory, IdFrameType, StackMaxTableMount, StackMaxCeilingMount, StackHeight FROM "
      "AccessoryFrame ORDER BY IdAccessory",
      "SELECT IdAccessory, IdFrameType, StackMax, StackMax, StackHeight FROM AccessoryFrame ORDER BY IdAccessory",
      "SELECT IdAccessory, FrameType, StackMax, StackMax, StackHeight FROM AccessoryFrame ORDER BY IdAccessory",
  };
  for (int i = 0; i < 3; ++i) {
    Statement statement = Prepare(db, queries[i]);
    if (!statement) continue;
    // Tied to the position in the array: the last query is the one that reads FrameType. Adding or
    // moving a query means changing this index and the loop bound.
    const bool old_frame_code = i == 2;
    return sqlite::AppendRows(statement.get(), rows, [old_frame_code](sqlite3_stmt* s, AccessoryFrameRow& row) {
      row.IdAccessory = ColumnInt(s, 0);
      // A NULL reads as 0 here, so under the old codes it ends up as 2, like the other values that
      // are not 2.
      const int32_t frame_type = ColumnInt(s, 1);
      // The old code 2 is a full frame (1); every other old code a half frame (2).
      row.IdFrameType = old_frame_code ? (frame_type == 2 ? 1 : 2) : frame_type;
      row.StackMaxTableMount = ColumnIntOrMinusOne(s, 2);
      row.StackMaxCeilingMount = ColumnIntOrMinusOne(s, 3);
      row.StackHeight = ColumnDoubleOrMinusOne(s, 4);
    });
  }
  return true;
}

}  // namespace

// Compares the first 16 bytes of the file, read anew on each call. A missing, unreadable or
// shorter file gives false as well, so false alone does not mean that the file is packed.
bool ProjectorDatabase::IsPlainSqliteFile() const {
  static constexpr char kHeader[16] = "SQLite format 3";  // with its terminating zero
  std::ifstream in(path_, std::ios::binary);
  if (!in) return false;
  char bytes[16];
  if (!in.read(bytes, sizeof bytes)) return false;
  return std::equal(bytes, bytes + sizeof bytes, kHeader);
}

// The caller owns the connection and has to close it; null means that nothing was opened. Both
// branches give a read-only database, and the packed branch never writes the unpacked bytes to
// disk.
sqlite3* ProjectorDatabase::OpenConnection() const {
  sqlite3* db = nullptr;
  if (IsPlainSqliteFile()) {
    // An empty name would open a private temporary database instead.
    const std::string name = SqlitePathText(path_);
    if (name.empty()) return nullptr;
    // Without the create flag a missing file is an error and is not created. SQLite may hand out a
    // handle even when opening fails, so it is closed here; closing null does nothing.
    if (sqlite3_open_v2(name.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      sqlite3_close(db);
      return nullptr;
    }
    return db;
  }
  const DatabaseImage image = AcquirePackedImage(path_);
  if (!image || image->empty()) return nullptr;
  if (sqlite3_open(":memory:", &db) != SQLITE_OK) {
    sqlite3_close(db);
    return nullptr;
  }
  // Tied before the image is attached, so from that moment on closing the connection, also on the
  // failure path below, is enough to give the reference back.
  if (!TieImageToConnection(db, image)) {
    sqlite3_close(db);
    return nullptr;
  }
  // Passed both as the database size and as the buffer size, which leaves no room to grow. The
  // const_cast only meets the signature: the read-only flag keeps SQLite from writing into the
  // shared bytes.
  const auto size = static_cast<sqlite3_int64>(image->size());
  // Read in place and never freed by SQLite; the tie above keeps it alive.
  if (sqlite3_deserialize(db, "main", const_cast<unsigned char*>(image->data()), size, size,
                          SQLITE_DESERIALIZE_READONLY) != SQLITE_OK) {
    sqlite3_close(db);
    return nullptr;
  }
  return db;
}

// Opens the file, checks its schema version and reads the tables, leaving a status for each way to
// fail. It does not build the lookups; Load does that after success.
bool ProjectorDatabase::ReadTables() {
  const sqlite::Connection connection(OpenConnection());
  sqlite3* db = connection.get();
  // Something that exists at the path (a file, a folder) but is no plain
  // SQLite file and would not unpack.
  auto not_a_database = [this] {
    std::error_code ec;
    // Separates two failures. A missing path gives "cannot open", and so does a file with the
    // SQLite header whose pages are damaged. A text file, a folder or a packed file with a damaged
    // page inside gives "not a database", because the check looks at the file on disk and not at
    // its unpacked image.
    return fs::exists(path_, ec) && !IsPlainSqliteFile();
  };
  if (!db) {
    status_ = not_a_database() ? kStatusNotADatabase : kStatusCannotOpen;
    return false;
  }

  // A file that opens but whose header pages cannot be read holds no
  // database: the load fails rather than report empty tables as loaded.
  bool has_version = false;
  if (Statement statement = Prepare(db, "PRAGMA user_version;")) {
    if (sqlite3_step(statement.get()) == SQLITE_ROW) {
      // Stored before the major version is checked, so a refused file still reports its version:
      // 2000 gives 2.0 and then fails below.
      schema_ = DecodeSchemaUserVersion(sqlite3_column_int64(statement.get(), 0));
      has_version = true;
    }
  }
  if (!has_version) {
    status_ = not_a_database() ? kStatusNotADatabase : kStatusCannotOpen;
    return false;
  }
  if (schema_.major != 1) {
    status_ = kStatusUnsupportedSchema;
    return false;
  }

  if (!ReadEveryTable(db)) {
    // A page that cannot be read: the file holds no usable database.
    Reset();
    // Written after Reset, so the failure code is what remains once the rows of the tables already
    // read are gone.
    status_ = not_a_database() ? kStatusNotADatabase : kStatusCannotOpen;
    return false;
  }
  return true;
}

// Stops at the first table that fails while stepping and leaves the rows read so far in the
// members; the caller has to clear them. Lenses, relations and image circles must stay in that
// sequence, as each step uses the one before.
bool ProjectorDatabase::ReadEveryTable(sqlite3* db) {
  if (!ReadLookup(db, "SELECT IdBrand, Label FROM Brands ORDER BY Label", brands_)) return false;
  if (!ReadLookup(db, "SELECT IdChassisColor, Label FROM ChassisColor ORDER BY Label", chassis_colors_)) return false;
  if (!ReadLookup(db, "SELECT IdLensMounting, Label FROM LensMounting ORDER BY Label", lens_mountings_)) return false;
  if (!ReadTable(db, "SELECT IdSerie, IdBrand, Label FROM Series ORDER BY Label", series_,
                [](sqlite3_stmt* s, SeriesRow& row) {
                  row.IdSerie = ColumnInt(s, 0);
                  row.IdBrand = ColumnInt(s, 1);
                  row.Label = ColumnText(s, 2);
                })) {
    return false;
  }
  if (!ReadLookup(db, "SELECT IdChipTechnology, Label FROM ChipTechnology ORDER BY Label", chip_technologies_)) {
    return false;
  }
  if (!ReadLookup(db, "SELECT IdLampType, Label FROM LampType ORDER BY Label", lamp_types_)) return false;
  if (!ReadLookup(db, "SELECT IdLensType, Label FROM LensType ORDER BY Label", lens_types_)) return false;
  if (!ReadLookup(db, "SELECT IdAccessoryType, Label FROM AccessoryType ORDER BY Label", accessory_types_)) {
    return false;
  }

  if (!ReadProjectors(db, projectors_)) return false;
  // Lives for this call alone: it carries losses from the lens rows to the relation rows and is
  // not kept in the database object.
  LossCarryOver losses;
  if (!ReadLenses(db, lenses_, losses)) return false;
  if (!ReadRelations(db, relations_, losses)) return false;
  // A polygon text that is not JSON fails its own step and gives no points.
  ReadImageCircles(db, relations_);

  if (!ReadTable(db,
                "SELECT IdAccessory, Label, Ref, IdAccessoryType, IdBrand, Model3DName, IdPbrMaterial, Weight "
                "FROM Accessories ORDER BY Label",
                accessories_, [](sqlite3_stmt* s, AccessoryRow& row) {
                  row.IdAccessory = ColumnInt(s, 0);
                  row.Label = ColumnText(s, 1);
                  row.Ref = ColumnText(s, 2);
                  row.IdAccessoryType = ColumnInt(s, 3);
                  row.IdBrand = ColumnInt(s, 4);
                  row.Model3DName = ColumnText(s, 5);
                  row.IdPbrMaterial = ColumnInt(s, 6);
                  row.Weight = ColumnDoubleOrMinusOne(s, 7);
                })) {
    return false;
  }
  if (!ReadTable(db,
                "SELECT IdProjector, IdLens, IdAccessory FROM RelationAccessories ORDER BY IdProjector, IdLens, "
                "IdAccessory",
                relation_accessories_, [](sqlite3_stmt* s, RelationAccessoryRow& row) {
                  row.IdProjector = ColumnInt(s, 0);
                  row.IdLens = ColumnInt(s, 1);
                  row.IdAccessory = ColumnInt(s, 2);
                })) {
    return false;
  }
  if (!ReadTable(db, "SELECT IdProjector, IdAccessory FROM ProjectorAccessories ORDER BY IdProjector, IdAccessory",
                projector_accessories_, [](sqlite3_stmt* s, ProjectorAccessoryRow& row) {
                  row.IdProjector = ColumnInt(s, 0);
                  row.IdAccessory = ColumnInt(s, 1);
                })) {
    return false;
  }
  // Sorted by id, unlike the other lookups, which are sorted by label.
  if (!ReadLookup(db, "SELECT IdFrameType, Label FROM FrameType ORDER BY IdFrameType", frame_types_)) return false;
  if (!ReadAccessoryFrames(db, accessory_frames_)) return false;
  if (!ReadTable(db,
                "SELECT IdProjector, IdLens, IdAccessory, ConflictType FROM RelationAccessoryConflict ORDER BY "
                "IdProjector, IdLens, IdAccessory",
                relation_accessory_conflicts_, [](sqlite3_stmt* s, RelationAccessoryConflictRow& row) {
                  row.IdProjector = ColumnInt(s, 0);
                  row.IdLens = ColumnInt(s, 1);
                  row.IdAccessory = ColumnInt(s, 2);
                  row.ConflictType = ColumnInt(s, 3);
                })) {
    return false;
  }
  if (!ReadTable(db,
                "SELECT IdPbrMaterial, Label, AlbedoTextureId, AlbedoColor, NormalTextureId, RoughnessTextureId, "
                "RoughnessValue, MetalnessTextureId, MetalnessValue, OcclusionTextureId, EmissiveTextureId, "
                "EmissiveColor, EmissiveIntensity FROM PbrMaterial ORDER BY IdPbrMaterial",
                pbr_materials_, [](sqlite3_stmt* s, PbrMaterialRow& row) {
                  row.IdPbrMaterial = ColumnInt(s, 0);
                  row.Label = ColumnText(s, 1);
                  row.AlbedoTextureId = ColumnInt(s, 2);
                  row.AlbedoColor = ColumnText(s, 3);
                  row.NormalTextureId = ColumnInt(s, 4);
                  row.RoughnessTextureId = ColumnInt(s, 5);
                  row.RoughnessValue = ColumnDoubleOrMinusOne(s, 6);
                  row.MetalnessTextureId = ColumnInt(s, 7);
                  row.MetalnessValue = ColumnDoubleOrMinusOne(s, 8);
                  row.OcclusionTextureId = ColumnInt(s, 9);
                  row.EmissiveTextureId = ColumnInt(s, 10);
                  row.EmissiveColor = ColumnText(s, 11);
                  // NULL gives 1.0 here, not the -1 of the roughness and metalness values, so this
                  // column has no "not set" marker; a stored 0 stays 0.
                  row.EmissiveIntensity = IsNull(s, 12) ? 1.0 : sqlite3_column_double(s, 12);
                })) {
    return false;
  }
  if (!ReadTable(db,
                "SELECT Model3DName, SlotIndex, SlotName, IdPbrMaterial, IdPbrMaterialOn FROM Model3DMaterial "
                "ORDER BY Model3DName, SlotIndex",
                model3d_materials_, [](sqlite3_stmt* s, Model3DMaterialRow& row) {
                  row.Model3DName = ColumnText(s, 0);
                  row.SlotIndex = ColumnInt(s, 1);
                  row.SlotName = ColumnText(s, 2);
                  row.IdPbrMaterial = ColumnInt(s, 3);
                  row.IdPbrMaterialOn = ColumnInt(s, 4);
                })) {
    return false;
  }
  return true;
}

// Clears first, so a failed reload leaves no rows of an earlier load. The indices are built once
// the row vectors are complete, and loaded_ is set last.
bool ProjectorDatabase::Load() {
  Reset();
  if (!ReadTables()) return false;
  BuildIndices();
  DatabaseManifest manifest;
  // The manifest is optional. It is read into a local and moved over only when the whole of it was
  // accepted, so a partly read one does not reach the object, and its failure does not fail the
  // load.
  if (ReadDatabaseManifest(path_.parent_path() / kManifestFileName, manifest).ok()) manifest_ = std::move(manifest);
  loaded_ = true;
  return true;
}

}  // namespace common_drave
