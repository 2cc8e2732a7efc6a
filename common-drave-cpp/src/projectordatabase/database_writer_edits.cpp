// The checked edits of the writable database: one prepared statement per
// operation (a few look a row up first), input checks where a table needs
// them, and the "no value" markers of the rows written as SQL NULL.

#include <sqlite3.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "projectordatabase/database_writer.h"
#include "records/decimal_text.h"
#include "projectordatabase/sqlite_handles.h"

namespace common_drave {
namespace {

// RunStatement reports this text for a closed writer. Edits that check their input or look a row
// up first test the connection themselves, so a closed writer gives this message and not one about
// the input.
constexpr const char* kNotOpen = "database not open";

// Value kinds. Texts are copied by SQLite and end at their first zero byte.

void BindInteger(sqlite3_stmt* statement, int index, int32_t value) { sqlite3_bind_int(statement, index, value); }

// SQLite has no boolean type, so a flag is stored as the integer 1 or 0.
void BindFlag(sqlite3_stmt* statement, int index, bool value) { sqlite3_bind_int(statement, index, value ? 1 : 0); }

// Writes the number as it stands, negatives included: a -1 passed here is stored as -1, where
// BindMeasureOrNull would store NULL. SQLite itself turns a NaN into NULL.
void BindReal(sqlite3_stmt* statement, int index, double value) { sqlite3_bind_double(statement, index, value); }

// An empty string is stored as empty text, not as NULL; columns that should read as "no value" go
// through BindTextOrNull instead. The choice between the two decides whether an IS NULL test finds
// the row.
void BindText(sqlite3_stmt* statement, int index, const std::string& value) {
  // The length -1 makes SQLite measure the text up to its terminator, and SQLITE_TRANSIENT makes
  // it take its own copy during the call, so the string need not outlive the bind.
  sqlite3_bind_text(statement, index, value.c_str(), -1, SQLITE_TRANSIENT);
}

// 0 and negative ids stand for none.
void BindIdOrNull(sqlite3_stmt* statement, int index, int32_t value) {
  // Where the column is a foreign key and foreign keys are on, SQLite does not check a NULL
  // reference, while a stored 0 would have to match a parent row.
  if (value > 0) {
    sqlite3_bind_int(statement, index, value);
  } else {
    sqlite3_bind_null(statement, index);
  }
}

// Differs from BindIdOrNull only at 0, which is a real count here: 0 is stored as 0, 5 as 5, and
// -1 as NULL. A table that does not accept a count of 0 needs its own check before the bind, as in
// UpsertAccessoryFrame.
void BindCountOrNull(sqlite3_stmt* statement, int index, int32_t value) {
  if (value >= 0) {
    sqlite3_bind_int(statement, index, value);
  } else {
    sqlite3_bind_null(statement, index);
  }
}

// Negative measures (the rows' -1) stand for an unknown value; 0 is a value.
void BindMeasureOrNull(sqlite3_stmt* statement, int index, double value) {
  // The comparison is false for NaN, so NaN takes the NULL branch together with the negative
  // values.
  if (value >= 0.0) {
    sqlite3_bind_double(statement, index, value);
  } else {
    sqlite3_bind_null(statement, index);
  }
}

void BindTextOrNull(sqlite3_stmt* statement, int index, const std::string& value) {
  if (value.empty()) {
    sqlite3_bind_null(statement, index);
  } else {
    BindText(statement, index, value);
  }
}

// A text field that holds the id of a lookup row (IdChipTechnology, IdLampType).
void BindIdText(sqlite3_stmt* statement, int index, const std::string& value) {
  // Read as the standard string-to-int conversion reads it, up to the first zero byte.
  std::size_t pos = 0;
  // The row holds the id as text, but the column gets an integer: "7" is bound as 7, and a text
  // from which no number can be read becomes NULL. Unlike BindIdOrNull there is no test for the
  // sign, so a scanned 0 is bound as 0. The end position in pos is not used afterwards.
  const std::optional<int32_t> id = ScanLeadingInt32(value.c_str(), pos);
  if (id) {
    sqlite3_bind_int(statement, index, *id);
  } else {
    sqlite3_bind_null(statement, index);
  }
}

// ---------------------------------------------------------------------------
// Column lists of the rows.

constexpr const char* kProjectorInsert =
    "INSERT INTO Projectors (IdBrand, Label, Ref, MatrixH, MatrixV, Width, Height, Depth, Model3DName, "
    "StackMaxWNF, IdChipTechnology, ChipSizeD, IdLampType, LumensNormalISO, LumensNormalANSI, LumensEcoISO, "
    "LumensEcoANSI, ImageRatioH, ImageRatioV, Weight, PowerNormal220, PowerEco220, HasQuadPixelDrive, "
    "IdPbrMaterial, RefreshRate, ContrastRatio, VInclination, HInclination, PowerStrike220, ChipSizeL, "
    "StackHeightWNF, IdChassisColor, IdLensMounting, IdSerie) "
    "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);";

// Names the same 34 columns in the same order as the insert, so BindProjectorColumns serves both
// statements. The key follows as parameter 35 and is bound by UpdateProjector.
constexpr const char* kProjectorUpdate =
    "UPDATE Projectors SET IdBrand=?, Label=?, Ref=?, MatrixH=?, MatrixV=?, Width=?, Height=?, Depth=?, "
    "Model3DName=?, StackMaxWNF=?, IdChipTechnology=?, ChipSizeD=?, IdLampType=?, LumensNormalISO=?, "
    "LumensNormalANSI=?, LumensEcoISO=?, LumensEcoANSI=?, ImageRatioH=?, ImageRatioV=?, Weight=?, "
    "PowerNormal220=?, PowerEco220=?, HasQuadPixelDrive=?, IdPbrMaterial=?, RefreshRate=?, ContrastRatio=?, "
    "VInclination=?, HInclination=?, PowerStrike220=?, ChipSizeL=?, StackHeightWNF=?, IdChassisColor=?, "
    "IdLensMounting=?, IdSerie=? WHERE IdProjector=?;";

// Parameters 1 to 34.
void BindProjectorColumns(sqlite3_stmt* s, const ProjectorRow& row) {
  // The numbers are positions in the column lists of both kProjectorInsert and kProjectorUpdate. A
  // new column must be added at the same place in both texts and here, and the key's position 35
  // in UpdateProjector moves with it. SQLite reads a parameter left unbound as NULL, so a skipped
  // position shows up as an empty column and not as an error.
  BindInteger(s, 1, row.IdBrand);
  BindText(s, 2, row.Label);
  BindText(s, 3, row.Ref);
  BindInteger(s, 4, row.MatrixH);
  BindInteger(s, 5, row.MatrixV);
  BindReal(s, 6, row.Width);
  BindReal(s, 7, row.Height);
  BindReal(s, 8, row.Depth);
  BindTextOrNull(s, 9, row.Model3DName);
  BindInteger(s, 10, row.StackMaxWNF);
  // IdChipTechnology and IdLampType are text fields in the row, unlike the other ids here, hence
  // BindIdText and not BindIdOrNull.
  BindIdText(s, 11, row.IdChipTechnology);
  BindMeasureOrNull(s, 12, row.ChipSizeD);
  BindIdText(s, 13, row.IdLampType);
  BindMeasureOrNull(s, 14, row.LumensNormalISO);
  BindMeasureOrNull(s, 15, row.LumensNormalANSI);
  BindMeasureOrNull(s, 16, row.LumensEcoISO);
  BindMeasureOrNull(s, 17, row.LumensEcoANSI);
  BindReal(s, 18, row.ImageRatioH);
  BindReal(s, 19, row.ImageRatioV);
  BindMeasureOrNull(s, 20, row.Weight);
  BindMeasureOrNull(s, 21, row.PowerNormal220);
  BindMeasureOrNull(s, 22, row.PowerEco220);
  BindFlag(s, 23, row.HasQuadPixelDrive);
  BindIdOrNull(s, 24, row.IdPbrMaterial);
  BindMeasureOrNull(s, 25, row.RefreshRate);
  // Goes through the integer form of the "or NULL" binding: a ratio of 0 is kept, and -1 becomes
  // NULL.
  BindCountOrNull(s, 26, row.ContrastRatio);
  BindMeasureOrNull(s, 27, row.VInclination);
  BindMeasureOrNull(s, 28, row.HInclination);
  BindMeasureOrNull(s, 29, row.PowerStrike220);
  BindMeasureOrNull(s, 30, row.ChipSizeL);
  BindMeasureOrNull(s, 31, row.StackHeightWNF);
  BindIdOrNull(s, 32, row.IdChassisColor);
  BindIdOrNull(s, 33, row.IdLensMounting);
  BindIdOrNull(s, 34, row.IdSerie);
}

// Parameters 1 to 9; the legacy loss is not written (losses belong to relations).
void BindLensColumns(sqlite3_stmt* s, const LensRow& row) {
  // An empty Ref becomes NULL for lenses and accessories, while BindProjectorColumns stores it as
  // empty text. Queries that look for a missing Ref have to allow for this difference between the
  // tables.
  BindTextOrNull(s, 1, row.Ref);
  BindText(s, 2, row.Label);
  BindTextOrNull(s, 3, row.Model3DName);
  BindIdOrNull(s, 4, row.IdBrand);
  BindMeasureOrNull(s, 5, row.Weight);
  BindIdOrNull(s, 6, row.IdPbrMaterial);
  BindIdOrNull(s, 7, row.IdLensType);
  BindReal(s, 8, row.MinFValue);
  BindReal(s, 9, row.MaxFValue);
}

// Relation columns 3 to 15 from parameter `first` on.
void BindRelationValues(sqlite3_stmt* s, int first, const RelationRow& row) {
  // The start position lets two statements share this list. UpsertRelation has the two key columns
  // first and passes 3, which fills 3 to 15; UpdateRelation has its keys in the WHERE clause and
  // passes 1, which fills 1 to 13 and leaves 14 and 15 for the keys.
  BindReal(s, first, row.CommercialRatioMin);
  BindReal(s, first + 1, row.CommercialRatioMax);
  BindText(s, first + 2, row.FormulaRatioLWSW);
  BindText(s, first + 3, row.FormulaRatioLTSW);
  BindText(s, first + 4, row.FormulaRatioLWL);
  BindText(s, first + 5, row.FormulaRatioLTL);
  BindText(s, first + 6, row.ImageCirclePolygon);
  BindFlag(s, first + 7, row.IsDefault);
  BindReal(s, first + 8, row.CenterLensX);
  BindReal(s, first + 9, row.CenterLensY);
  BindInteger(s, first + 10, row.PriorityLensesRange);
  // A loss of 0 is stored as a known value, and -1 as NULL for unknown, so the two stay distinct
  // in the database.
  BindMeasureOrNull(s, first + 11, row.LuminosityLossW);
  BindMeasureOrNull(s, first + 12, row.LuminosityLossT);
}

// The seven accessory columns from parameter `first` on.
void BindAccessoryColumns(sqlite3_stmt* s, int first, const AccessoryRow& row) {
  // InsertAccessory and UpdateAccessory start at 1 and fill 1 to 7; UpsertAccessory has the id in
  // parameter 1, so it starts at 2 and fills 2 to 8.
  BindText(s, first, row.Label);
  BindTextOrNull(s, first + 1, row.Ref);
  BindIdOrNull(s, first + 2, row.IdAccessoryType);
  BindIdOrNull(s, first + 3, row.IdBrand);
  BindTextOrNull(s, first + 4, row.Model3DName);
  BindIdOrNull(s, first + 5, row.IdPbrMaterial);
  BindMeasureOrNull(s, first + 6, row.Weight);
}

// The eleven PBR material values as parameters 1 to 11.
void BindPbrMaterialColumns(sqlite3_stmt* s, const PbrMaterialRow& row) {
  // The callers bind what follows from 12 on: the Label for an insert, the id for an update by
  // label, or the Label at 12 and the id at 13 in UpdatePbrMaterial. An added material column
  // shifts these positions in the three statements.
  BindIdOrNull(s, 1, row.AlbedoTextureId);
  BindTextOrNull(s, 2, row.AlbedoColor);
  BindIdOrNull(s, 3, row.NormalTextureId);
  BindIdOrNull(s, 4, row.RoughnessTextureId);
  BindMeasureOrNull(s, 5, row.RoughnessValue);
  BindIdOrNull(s, 6, row.MetalnessTextureId);
  BindMeasureOrNull(s, 7, row.MetalnessValue);
  BindIdOrNull(s, 8, row.OcclusionTextureId);
  BindIdOrNull(s, 9, row.EmissiveTextureId);
  BindTextOrNull(s, 10, row.EmissiveColor);
  BindMeasureOrNull(s, 11, row.EmissiveIntensity);
}

// The first column of the statement's first row when above 0, else 0.
int32_t FirstPositiveId(sqlite3* db, const char* sql, const std::string& text) {
  // The query must have exactly one parameter, the text to look for. A statement that cannot be
  // prepared, a step that gives no row and an id below 1 all return 0, so a caller sees "not
  // found" in each case; the write that follows reports its own error.
  sqlite::Statement statement = sqlite::Prepare(db, sql);
  if (!statement) return 0;
  BindText(statement.get(), 1, text);
  if (sqlite3_step(statement.get()) != SQLITE_ROW) return 0;
  const int32_t id = sqlite3_column_int(statement.get(), 0);
  return id > 0 ? id : 0;
}

// 0 means that no material was found. UpsertPbrMaterial uses the result to choose between insert
// and update, UpdatePbrMaterial to detect a label that another row holds.
int32_t FindPbrMaterialIdByLabel(sqlite3* db, const std::string& label) {
  return FirstPositiveId(db, "SELECT IdPbrMaterial FROM PbrMaterial WHERE Label=?;", label);
}

// The lookup tables with their id columns. SQL that names a lookup table is
// built only from these constants, never from the caller's text.
struct LookupTable {
  const char* table;
  const char* id_column;
};

// A new lookup table needs an entry here, which opens it to IsLookupTable and the three by-name
// edits at once. Its table must have a Label column with a unique constraint, because
// GetOrCreateLookupRow uses ON CONFLICT(Label), and a unique id column for the ON CONFLICT of
// UpsertLookupRow.
constexpr LookupTable kLookupTables[] = {
    {"ChipTechnology", "IdChipTechnology"}, {"LampType", "IdLampType"},         {"LensType", "IdLensType"},
    {"AccessoryType", "IdAccessoryType"},   {"ChassisColor", "IdChassisColor"}, {"LensMounting", "IdLensMounting"},
    {"FrameType", "IdFrameType"},
};

// SQL parameters can stand for values but not for table or column names, so the by-name edits must
// put names into the SQL text; this lookup decides which names can get there. The result points
// into the constant array and stays valid for the whole run; null means the name is not listed.
const LookupTable* FindLookupTable(std::string_view name) {
  for (const LookupTable& table : kLookupTables) {
    // Compares the characters, not the pointers. "lamptype" is not found, although SQLite itself
    // would accept that spelling of the table name.
    if (name == table.table) return &table;
  }
  return nullptr;
}

// The id of the row just inserted, or a failure when it does not fit in 32
// bits (the row stays; its id cannot be handed back).
Result<int32_t> NewRowId(sqlite3* db) {
  // SQLite keeps this value per connection and overwrites it at the next successful insert, so it
  // must be read directly after the insert it belongs to, with no other insert on the connection
  // in between.
  const sqlite3_int64 id = sqlite3_last_insert_rowid(db);
  // The id is compared in 64 bits before it is narrowed: 2147483647 is returned, and 2147483648
  // gives the error instead of wrapping to a negative id.
  if (id < std::numeric_limits<int32_t>::min() || id > std::numeric_limits<int32_t>::max()) {
    return Status::Error("the new row's id " + std::to_string(id) + " is beyond the 32-bit range");
  }
  return static_cast<int32_t>(id);
}

}  // namespace

bool IsLookupTable(std::string_view table) { return FindLookupTable(table) != nullptr; }

// The template is defined in this source file, so only code here can instantiate it; an edit
// placed in another source file would need the definition moved to a header. The bind callable
// runs once, after the prepare and before the step, and must not finalize the statement.
template <typename Bind>
Status ProjectorDatabaseWriter::RunStatement(const char* sql, Bind bind) {
  if (!connection_) return Status::Error(kNotOpen);
  sqlite3_stmt* statement = nullptr;
  // The position where parsing stopped is not asked for, so only the first statement in the text
  // is compiled and run. Texts with several statements belong in ExecSql.
  if (sqlite3_prepare_v2(connection_, sql, -1, &statement, nullptr) != SQLITE_OK) {
    // After a failed prepare the statement is null, and finalizing null does nothing, so the
    // message read on the next line is still the one from the prepare.
    sqlite3_finalize(statement);
    return Status::Error(sqlite3_errmsg(connection_));
  }
  bind(statement);
  // StepToDone takes over the statement and finalizes it, so it must not be used after this call.
  // An UPDATE or DELETE that matches no row also ends in SQLITE_DONE, so such an edit succeeds for
  // an unknown id; UpdatePbrMaterial is the one that checks for this.
  return StepToDone(statement);
}

template <typename Bind>
Result<int32_t> ProjectorDatabaseWriter::RunInsert(const char* sql, Bind bind) {
  // Returning here on failure matters: SQLite's last row id would still be that of an earlier
  // insert, and NewRowId would hand it out as if it belonged to this row.
  if (Status run = RunStatement(sql, bind); !run) return run;
  return NewRowId(connection_);
}

// ---------------------------------------------------------------------------
// Brands and series. Upserts update an existing row in place: a REPLACE
// would delete it first and, with foreign keys on, take dependent rows along.

Result<int32_t> ProjectorDatabaseWriter::InsertBrand(const std::string& label) {
  // The lambda captures the label by reference, as the other edits do with their arguments. That
  // works because RunStatement calls it before returning and does not keep it.
  return RunInsert("INSERT INTO Brands (Label) VALUES (?);", [&](sqlite3_stmt* s) { BindText(s, 1, label); });
}

// With id 3 already stored as "A", a call with 3 and "B" changes the label and leaves the row and
// its id in place; without a row 3, one is inserted with that id. Only a clash on IdBrand leads to
// the update: a clash on another unique constraint is still reported as a failure.
Status ProjectorDatabaseWriter::UpsertBrand(int32_t id_brand, const std::string& label) {
  return RunStatement(
      "INSERT INTO Brands (IdBrand, Label) VALUES (?, ?) ON CONFLICT(IdBrand) DO UPDATE SET Label=excluded.Label;",
      [&](sqlite3_stmt* s) {
        BindInteger(s, 1, id_brand);
        BindText(s, 2, label);
      });
}

Status ProjectorDatabaseWriter::UpdateBrand(int32_t id_brand, const std::string& label) {
  return RunStatement("UPDATE Brands SET Label=? WHERE IdBrand=?;",
                      [&](sqlite3_stmt* s) {
                        // Parameters follow the order in the SQL text, so the key comes last here,
                        // while it is the first argument of the method.
                        BindText(s, 1, label);
                        BindInteger(s, 2, id_brand);
                      });
}

Status ProjectorDatabaseWriter::DeleteBrand(int32_t id_brand) {
  return RunStatement("DELETE FROM Brands WHERE IdBrand=?;", [&](sqlite3_stmt* s) { BindInteger(s, 1, id_brand); });
}

// Looks the pair up and inserts it only when it is missing: the first call for brand 2 and a new
// label returns the new row's id, and a second call with the same pair returns that id again. The
// lookup and the insert are two statements; a caller that needs them as one unit has to open a
// transaction around the call.
Result<int32_t> ProjectorDatabaseWriter::GetOrCreateSeries(int32_t id_brand, const std::string& label) {
  if (!connection_) return Status::Error(kNotOpen);
  // Ids from 0 down are the rows' marker for "none", so they are refused before any SQL runs, as
  // is an empty label.
  if (id_brand <= 0 || label.empty()) return Status::Error("GetOrCreateSeries: idBrand and label are required");
  {
    sqlite::Statement find = sqlite::Prepare(connection_, "SELECT IdSerie FROM Series WHERE IdBrand=? AND Label=?;");
    if (!find) return Status::Error(sqlite3_errmsg(connection_));
    BindInteger(find.get(), 1, id_brand);
    BindText(find.get(), 2, label);
    // A missing row, a failed step and an id below 1 all fall through to the insert, which then
    // gives the new id or the error.
    if (sqlite3_step(find.get()) == SQLITE_ROW && sqlite3_column_int(find.get(), 0) > 0) {
      return sqlite3_column_int(find.get(), 0);
    }
  }
  return RunInsert("INSERT INTO Series (IdBrand, Label) VALUES (?,?);",
                   [&](sqlite3_stmt* s) {
                     BindInteger(s, 1, id_brand);
                     BindText(s, 2, label);
                   });
}

// The brand is overwritten together with the label, so an existing series can be moved to another
// brand while rows that refer to its id keep pointing to it.
Status ProjectorDatabaseWriter::UpsertSeries(int32_t id_serie, int32_t id_brand, const std::string& label) {
  return RunStatement(
      "INSERT INTO Series (IdSerie, IdBrand, Label) VALUES (?,?,?) "
      "ON CONFLICT(IdSerie) DO UPDATE SET IdBrand=excluded.IdBrand, Label=excluded.Label;",
      [&](sqlite3_stmt* s) {
        BindInteger(s, 1, id_serie);
        BindInteger(s, 2, id_brand);
        BindText(s, 3, label);
      });
}

Status ProjectorDatabaseWriter::UpdateSeries(int32_t id_serie, int32_t id_brand, const std::string& label) {
  return RunStatement("UPDATE Series SET IdBrand=?, Label=? WHERE IdSerie=?;",
                      [&](sqlite3_stmt* s) {
                        // The series id is bound third because it stands in the WHERE clause,
                        // after the two values that are set.
                        BindInteger(s, 1, id_brand);
                        BindText(s, 2, label);
                        BindInteger(s, 3, id_serie);
                      });
}

Status ProjectorDatabaseWriter::DeleteSeries(int32_t id_serie) {
  return RunStatement("DELETE FROM Series WHERE IdSerie=?;", [&](sqlite3_stmt* s) { BindInteger(s, 1, id_serie); });
}

// ---------------------------------------------------------------------------
// Projectors and lenses.

Result<int32_t> ProjectorDatabaseWriter::InsertProjector(const ProjectorRow& row) {
  return RunInsert(kProjectorInsert, [&](sqlite3_stmt* s) { BindProjectorColumns(s, row); });
}

Status ProjectorDatabaseWriter::UpdateProjector(int32_t id_projector, const ProjectorRow& row) {
  return RunStatement(kProjectorUpdate,
                      [&](sqlite3_stmt* s) {
                        BindProjectorColumns(s, row);
                        // The first parameter after the 34 column values. The key comes from the
                        // argument; the row's own id is not read.
                        BindInteger(s, 35, id_projector);
                      });
}

Status ProjectorDatabaseWriter::DeleteProjector(int32_t id_projector) {
  return RunStatement("DELETE FROM Projectors WHERE IdProjector=?;",
                      [&](sqlite3_stmt* s) { BindInteger(s, 1, id_projector); });
}

Result<int32_t> ProjectorDatabaseWriter::InsertLens(const LensRow& row) {
  return RunInsert(
      "INSERT INTO Lenses (Ref, Label, Model3DName, IdBrand, Weight, IdPbrMaterial, IdLensType, MinFValue, "
      "MaxFValue) VALUES (?,?,?,?,?,?,?,?,?);",
      [&](sqlite3_stmt* s) { BindLensColumns(s, row); });
}

Status ProjectorDatabaseWriter::UpdateLens(int32_t id_lens, const LensRow& row) {
  return RunStatement(
      "UPDATE Lenses SET Ref=?, Label=?, Model3DName=?, IdBrand=?, Weight=?, IdPbrMaterial=?, IdLensType=?, "
      "MinFValue=?, MaxFValue=? WHERE IdLens=?;",
      [&](sqlite3_stmt* s) {
        BindLensColumns(s, row);
        // BindLensColumns fills 1 to 9, so the key in the WHERE clause is parameter 10.
        BindInteger(s, 10, id_lens);
      });
}

Status ProjectorDatabaseWriter::DeleteLens(int32_t id_lens) {
  return RunStatement("DELETE FROM Lenses WHERE IdLens=?;", [&](sqlite3_stmt* s) { BindInteger(s, 1, id_lens); });
}

// ---------------------------------------------------------------------------
// Relations and accessories.

Status ProjectorDatabaseWriter::UpsertRelation(const RelationRow& row) {
  // The conflict target is the pair of ids, and SQLite refuses to prepare the statement unless a
  // unique constraint covers exactly that pair. "excluded" names the values of the refused insert.
  // A new column has to go into the column list, the placeholders, the SET list and
  // BindRelationValues; left out of the SET list, it would be written for new relations but stay
  // unchanged on existing ones.
  return RunStatement(
      "INSERT INTO Relations (IdProjector, IdLens, CommercialRatioMin, CommercialRatioMax, FormulaRatioLWSW, "
      "FormulaRatioLTSW, FormulaRatioLWL, FormulaRatioLTL, ImageCirclePolygon, IsDefault, CenterLensX, "
      "CenterLensY, PriorityLensesRange, LuminosityLossW, LuminosityLossT) "
      "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?) "
      "ON CONFLICT(IdProjector, IdLens) DO UPDATE SET CommercialRatioMin=excluded.CommercialRatioMin, "
      "CommercialRatioMax=excluded.CommercialRatioMax, FormulaRatioLWSW=excluded.FormulaRatioLWSW, "
      "FormulaRatioLTSW=excluded.FormulaRatioLTSW, FormulaRatioLWL=excluded.FormulaRatioLWL, "
      "FormulaRatioLTL=excluded.FormulaRatioLTL, ImageCirclePolygon=excluded.ImageCirclePolygon, "
      "IsDefault=excluded.IsDefault, CenterLensX=excluded.CenterLensX, CenterLensY=excluded.CenterLensY, "
      "PriorityLensesRange=excluded.PriorityLensesRange, LuminosityLossW=excluded.LuminosityLossW, "
      "LuminosityLossT=excluded.LuminosityLossT;",
      [&](sqlite3_stmt* s) {
        BindInteger(s, 1, row.IdProjector);
        BindInteger(s, 2, row.IdLens);
        BindRelationValues(s, 3, row);
      });
}

Status ProjectorDatabaseWriter::UpdateRelation(int32_t id_projector, int32_t id_lens, const RelationRow& row) {
  return RunStatement(
      "UPDATE Relations SET CommercialRatioMin=?, CommercialRatioMax=?, FormulaRatioLWSW=?, FormulaRatioLTSW=?, "
      "FormulaRatioLWL=?, FormulaRatioLTL=?, ImageCirclePolygon=?, IsDefault=?, CenterLensX=?, CenterLensY=?, "
      "PriorityLensesRange=?, LuminosityLossW=?, LuminosityLossT=? WHERE IdProjector=? AND IdLens=?;",
      [&](sqlite3_stmt* s) {
        BindRelationValues(s, 1, row);
        // The keys come from the arguments, and row.IdProjector and row.IdLens are not read, so
        // this method changes a relation's values but cannot move it to another projector or lens.
        BindInteger(s, 14, id_projector);
        BindInteger(s, 15, id_lens);
      });
}

Status ProjectorDatabaseWriter::DeleteRelation(int32_t id_projector, int32_t id_lens) {
  return RunStatement("DELETE FROM Relations WHERE IdProjector=? AND IdLens=?;",
                      [&](sqlite3_stmt* s) {
                        BindInteger(s, 1, id_projector);
                        BindInteger(s, 2, id_lens);
                      });
}

Result<int32_t> ProjectorDatabaseWriter::InsertAccessory(const AccessoryRow& row) {
  return RunInsert(
      "INSERT INTO Accessories (Label, Ref, IdAccessoryType, IdBrand, Model3DName, IdPbrMaterial, Weight) "
      "VALUES (?,?,?,?,?,?,?);",
      [&](sqlite3_stmt* s) { BindAccessoryColumns(s, 1, row); });
}

Status ProjectorDatabaseWriter::UpsertAccessory(int32_t id_accessory, const AccessoryRow& row) {
  return RunStatement(
      "INSERT INTO Accessories (IdAccessory, Label, Ref, IdAccessoryType, IdBrand, Model3DName, IdPbrMaterial, "
      "Weight) VALUES (?,?,?,?,?,?,?,?) "
      "ON CONFLICT(IdAccessory) DO UPDATE SET Label=excluded.Label, Ref=excluded.Ref, "
      "IdAccessoryType=excluded.IdAccessoryType, IdBrand=excluded.IdBrand, Model3DName=excluded.Model3DName, "
      "IdPbrMaterial=excluded.IdPbrMaterial, Weight=excluded.Weight;",
      [&](sqlite3_stmt* s) {
        BindInteger(s, 1, id_accessory);
        // Starts at 2 because the id takes parameter 1 in this statement.
        BindAccessoryColumns(s, 2, row);
      });
}

Status ProjectorDatabaseWriter::UpdateAccessory(int32_t id_accessory, const AccessoryRow& row) {
  return RunStatement(
      "UPDATE Accessories SET Label=?, Ref=?, IdAccessoryType=?, IdBrand=?, Model3DName=?, IdPbrMaterial=?, "
      "Weight=? WHERE IdAccessory=?;",
      [&](sqlite3_stmt* s) {
        BindAccessoryColumns(s, 1, row);
        // Follows the seven values bound from 1 on, so it must move when an accessory column is
        // added.
        BindInteger(s, 8, id_accessory);
      });
}

Status ProjectorDatabaseWriter::DeleteAccessory(int32_t id_accessory) {
  return RunStatement("DELETE FROM Accessories WHERE IdAccessory=?;",
                      [&](sqlite3_stmt* s) { BindInteger(s, 1, id_accessory); });
}

// The link and conflict tables have no dependent rows, so REPLACE loses nothing there.

Status ProjectorDatabaseWriter::AddRelationAccessory(const RelationAccessoryRow& row) {
  // When a row with the same key is already there, it is removed and written again, so a repeated
  // add succeeds. REPLACE settles only such uniqueness clashes; a foreign key that matches no
  // parent row still makes the edit fail when foreign keys are on.
  return RunStatement("INSERT OR REPLACE INTO RelationAccessories (IdProjector, IdLens, IdAccessory) VALUES (?,?,?);",
                      [&](sqlite3_stmt* s) {
                        BindInteger(s, 1, row.IdProjector);
                        BindInteger(s, 2, row.IdLens);
                        BindInteger(s, 3, row.IdAccessory);
                      });
}

Status ProjectorDatabaseWriter::DeleteRelationAccessory(int32_t id_projector, int32_t id_lens, int32_t id_accessory) {
  return RunStatement("DELETE FROM RelationAccessories WHERE IdProjector=? AND IdLens=? AND IdAccessory=?;",
                      [&](sqlite3_stmt* s) {
                        BindInteger(s, 1, id_projector);
                        BindInteger(s, 2, id_lens);
                        BindInteger(s, 3, id_accessory);
                      });
}

Status ProjectorDatabaseWriter::AddProjectorAccessory(const ProjectorAccessoryRow& row) {
  return RunStatement("INSERT OR REPLACE INTO ProjectorAccessories (IdProjector, IdAccessory) VALUES (?,?);",
                      [&](sqlite3_stmt* s) {
                        BindInteger(s, 1, row.IdProjector);
                        BindInteger(s, 2, row.IdAccessory);
                      });
}

Status ProjectorDatabaseWriter::DeleteProjectorAccessory(int32_t id_projector, int32_t id_accessory) {
  return RunStatement("DELETE FROM ProjectorAccessories WHERE IdProjector=? AND IdAccessory=?;",
                      [&](sqlite3_stmt* s) {
                        BindInteger(s, 1, id_projector);
                        BindInteger(s, 2, id_accessory);
                      });
}

Status ProjectorDatabaseWriter::UpsertAccessoryFrame(const AccessoryFrameRow& row) {
  if (!connection_) return Status::Error(kNotOpen);
  // Refused up front because the column is bound as a plain integer further down, with no NULL for
  // "none": a frame row has to have a type.
  if (row.IdFrameType <= 0) {
    return Status::Error("IdFrameType must name a FrameType row, got " + std::to_string(row.IdFrameType));
  }
  // BindCountOrNull would store a 0, so it is caught here. A count of 3 is written as 3, -1 passes
  // this test and becomes NULL, and 0 is refused with nothing written.
  if (row.StackMaxTableMount == 0) {
    return Status::Error("StackMaxTableMount must be at least 1, or -1 when unknown, got 0");
  }
  if (row.StackMaxCeilingMount == 0) {
    return Status::Error("StackMaxCeilingMount must be at least 1, or -1 when unknown, got 0");
  }
  // The row is replaced as a whole: an unknown count or height in the new row overwrites a known
  // one with NULL and does not keep the old value.
  return RunStatement(
      "INSERT OR REPLACE INTO AccessoryFrame (IdAccessory, IdFrameType, StackMaxTableMount, StackMaxCeilingMount, "
      "StackHeight) VALUES (?,?,?,?,?);",
      [&](sqlite3_stmt* s) {
        BindInteger(s, 1, row.IdAccessory);
        BindInteger(s, 2, row.IdFrameType);
        BindCountOrNull(s, 3, row.StackMaxTableMount);
        BindCountOrNull(s, 4, row.StackMaxCeilingMount);
        // Unlike the two counts, a height of 0 is accepted and stored as a value.
        BindMeasureOrNull(s, 5, row.StackHeight);
      });
}

Status ProjectorDatabaseWriter::DeleteAccessoryFrame(int32_t id_accessory) {
  return RunStatement("DELETE FROM AccessoryFrame WHERE IdAccessory=?;",
                      [&](sqlite3_stmt* s) { BindInteger(s, 1, id_accessory); });
}

Status ProjectorDatabaseWriter::UpsertRelationAccessoryConflict(const RelationAccessoryConflictRow& row) {
  if (!connection_) return Status::Error(kNotOpen);
  // The check runs before the statement, so a wrong type leaves an existing conflict row as it
  // was. For a valid type, REPLACE puts the new type in place of the old one where the key is the
  // same, for example 2 over a stored 1.
  if (row.ConflictType != 1 && row.ConflictType != 2) {
    return Status::Error("ConflictType must be 1 (shadow) or 2 (body), got " + std::to_string(row.ConflictType));
  }
  return RunStatement(
      "INSERT OR REPLACE INTO RelationAccessoryConflict (IdProjector, IdLens, IdAccessory, ConflictType) "
      "VALUES (?,?,?,?);",
      [&](sqlite3_stmt* s) {
        BindInteger(s, 1, row.IdProjector);
        BindInteger(s, 2, row.IdLens);
        BindInteger(s, 3, row.IdAccessory);
        BindInteger(s, 4, row.ConflictType);
      });
}

Status ProjectorDatabaseWriter::DeleteRelationAccessoryConflict(int32_t id_projector, int32_t id_lens,
                                                                int32_t id_accessory) {
  return RunStatement("DELETE FROM RelationAccessoryConflict WHERE IdProjector=? AND IdLens=? AND IdAccessory=?;",
                      [&](sqlite3_stmt* s) {
                        BindInteger(s, 1, id_projector);
                        BindInteger(s, 2, id_lens);
                        BindInteger(s, 3, id_accessory);
                      });
}

Status ProjectorDatabaseWriter::DeleteProjectorAccessoryConflicts(int32_t id_projector, int32_t id_accessory) {
  // IdLens is left out of the condition, so one call covers the conflicts of several lenses;
  // finding none is a success too.
  return RunStatement("DELETE FROM RelationAccessoryConflict WHERE IdProjector=? AND IdAccessory=?;",
                      [&](sqlite3_stmt* s) {
                        BindInteger(s, 1, id_projector);
                        BindInteger(s, 2, id_accessory);
                      });
}

// ---------------------------------------------------------------------------
// PBR materials and textures, keyed by their Label.

Result<int32_t> ProjectorDatabaseWriter::UpsertPbrMaterial(const PbrMaterialRow& row) {
  if (!connection_) return Status::Error(kNotOpen);
  if (row.Label.empty()) return Status::Error("a PBR material needs a Label");
  // The result selects the path. If the label is unknown this is 0, and a row is inserted with the
  // label as parameter 12; if it belongs to row 7, that row is updated with 7 as parameter 12, and
  // 7 is returned.
  const int32_t existing = FindPbrMaterialIdByLabel(connection_, row.Label);
  if (existing < 1) {
    return RunInsert(
        "INSERT INTO PbrMaterial (AlbedoTextureId, AlbedoColor, NormalTextureId, RoughnessTextureId, "
        "RoughnessValue, MetalnessTextureId, MetalnessValue, OcclusionTextureId, EmissiveTextureId, EmissiveColor, "
        "EmissiveIntensity, Label) VALUES (?,?,?,?,?,?,?,?,?,?,?,?);",
        [&](sqlite3_stmt* s) {
          BindPbrMaterialColumns(s, row);
          BindText(s, 12, row.Label);
        });
  }
  // Label is missing from the SET list because the row was found by it. The other eleven values
  // are overwritten together: a texture id of 0 or an empty color in the row clears the stored
  // value to NULL, so a caller must pass the full material and not just the changes.
  Status updated = RunStatement(
      "UPDATE PbrMaterial SET AlbedoTextureId=?, AlbedoColor=?, NormalTextureId=?, RoughnessTextureId=?, "
      "RoughnessValue=?, MetalnessTextureId=?, MetalnessValue=?, OcclusionTextureId=?, EmissiveTextureId=?, "
      "EmissiveColor=?, EmissiveIntensity=? WHERE IdPbrMaterial=?;",
      [&](sqlite3_stmt* s) {
        BindPbrMaterialColumns(s, row);
        BindInteger(s, 12, existing);
      });
  if (!updated) return updated;
  return existing;
}

// Here the id is the key, and the label is one of the values that can change; UpsertPbrMaterial
// works the other way round.
Status ProjectorDatabaseWriter::UpdatePbrMaterial(int32_t id_pbr_material, const PbrMaterialRow& row) {
  if (!connection_) return Status::Error(kNotOpen);
  if (row.Label.empty()) return Status::Error("a PBR material needs a Label");
  const int32_t other = FindPbrMaterialIdByLabel(connection_, row.Label);
  // The material's own label must not count as a clash, or an update without a rename would fail.
  // If row 9 holds the label, updating row 7 to it is refused, while updating row 9 with it goes
  // through.
  if (other >= 1 && other != id_pbr_material) {
    return Status::Error("another material is already labelled '" + row.Label + "'");
  }
  Status updated = RunStatement(
      "UPDATE PbrMaterial SET AlbedoTextureId=?, AlbedoColor=?, NormalTextureId=?, RoughnessTextureId=?, "
      "RoughnessValue=?, MetalnessTextureId=?, MetalnessValue=?, OcclusionTextureId=?, EmissiveTextureId=?, "
      "EmissiveColor=?, EmissiveIntensity=?, Label=? WHERE IdPbrMaterial=?;",
      [&](sqlite3_stmt* s) {
        BindPbrMaterialColumns(s, row);
        BindText(s, 12, row.Label);
        BindInteger(s, 13, id_pbr_material);
      });
  if (!updated) return updated;
  // An UPDATE without a matching row is no error for SQLite, so the count tells the two cases
  // apart. It includes matched rows whose values did not change, so 0 means that the id does not
  // exist. It refers to the connection's latest write and must be read before another one runs.
  if (sqlite3_changes(connection_) == 0) {
    return Status::Error("no PbrMaterial with id " + std::to_string(id_pbr_material));
  }
  return {};
}

Status ProjectorDatabaseWriter::DeletePbrMaterial(int32_t id_pbr_material) {
  return RunStatement("DELETE FROM PbrMaterial WHERE IdPbrMaterial=?;",
                      [&](sqlite3_stmt* s) { BindInteger(s, 1, id_pbr_material); });
}

Result<int32_t> ProjectorDatabaseWriter::UpsertTexture(const std::string& label, const std::string& file_name,
                                                       const std::vector<uint8_t>& file_data,
                                                       const std::string& mime_type) {
  if (!connection_) return Status::Error(kNotOpen);
  if (label.empty()) return Status::Error("a texture needs a Label");
  // The byte count is bound as a 32-bit length.
  if (file_data.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    // Reached above 2147483647 bytes. Without the check, the cast to int at the bind could give a
    // negative or shortened length.
    return Status::Error("texture data is too large");
  }
  const int32_t existing = FirstPositiveId(connection_, "SELECT IdTexture FROM Texture WHERE Label=?;", label);
  // Both statements take the file name, data and type as parameters 1 to 3, so one binder serves
  // both; only parameter 4 differs, being the id for the update and the label for the insert.
  const char* sql = existing > 0 ? "UPDATE Texture SET FileName=?, FileData=?, MimeType=? WHERE IdTexture=?;"
                                 : "INSERT INTO Texture (FileName, FileData, MimeType, Label) VALUES (?,?,?,?);";
  Status written = RunStatement(
      sql,
      [&](sqlite3_stmt* s) {
        BindText(s, 1, file_name);
        if (file_data.empty()) {
          // An empty vector may return either a null or a non-null data pointer, and SQLite would
          // store NULL for the first and a zero-length blob for the second. The explicit bind
          // gives NULL in both cases.
          sqlite3_bind_null(s, 2);
        } else {
          // SQLite copies the bytes during the call, which for a large texture means a second copy
          // in memory until the statement is finalized.
          sqlite3_bind_blob(s, 2, file_data.data(), static_cast<int>(file_data.size()), SQLITE_TRANSIENT);
        }
        BindText(s, 3, mime_type);
        if (existing > 0) {
          BindInteger(s, 4, existing);
        } else {
          BindText(s, 4, label);
        }
      });
  if (!written) return written;
  // An UPDATE does not set SQLite's last row id, so the id found by the lookup must be returned
  // here; NewRowId would give that of an earlier insert.
  if (existing > 0) return existing;
  return NewRowId(connection_);
}

Status ProjectorDatabaseWriter::DeleteTexture(int32_t id_texture) {
  return RunStatement("DELETE FROM Texture WHERE IdTexture=?;",
                      [&](sqlite3_stmt* s) { BindInteger(s, 1, id_texture); });
}

// ---------------------------------------------------------------------------
// 3D models.

Status ProjectorDatabaseWriter::UpsertModel3D(const std::string& model3d_name, const std::string& model_file,
                                              const std::string& file_format) {
  if (!connection_) return Status::Error(kNotOpen);
  if (model3d_name.empty()) return Status::Error("a 3D model needs a Model3DName");
  // CreatedAt is in the insert's column list but not in the SET list, which is how an existing
  // model keeps its time. A row first made by EnsureModel3D is an existing one here, so this call
  // fills in its file and format but does not set its CreatedAt.
  return RunStatement(
      "INSERT INTO Model3D (Model3DName, ModelFile, FileFormat, CreatedAt) VALUES (?,?,?,datetime('now')) "
      "ON CONFLICT(Model3DName) DO UPDATE SET ModelFile=excluded.ModelFile, FileFormat=excluded.FileFormat;",
      [&](sqlite3_stmt* s) {
        BindText(s, 1, model3d_name);
        BindText(s, 2, model_file);
        BindText(s, 3, file_format);
      });
}

Status ProjectorDatabaseWriter::EnsureModel3D(const std::string& model3d_name) {
  if (!connection_) return Status::Error(kNotOpen);
  if (model3d_name.empty()) return Status::Error("a 3D model needs a Model3DName");
  // An existing model, with its file and format, is left untouched and the call still succeeds. A
  // new row gets only its name; its other columns take the table's defaults.
  return RunStatement("INSERT OR IGNORE INTO Model3D (Model3DName) VALUES (?);",
                      [&](sqlite3_stmt* s) { BindText(s, 1, model3d_name); });
}

Status ProjectorDatabaseWriter::DeleteModel3D(const std::string& model3d_name) {
  return RunStatement("DELETE FROM Model3D WHERE Model3DName=?;",
                      [&](sqlite3_stmt* s) { BindText(s, 1, model3d_name); });
}

Status ProjectorDatabaseWriter::DeleteAllModel3D() {
  if (!connection_) return Status::Error(kNotOpen);
  // There is no parameter to bind, so the text goes directly to ExecSql instead of through
  // RunStatement.
  return ExecSql("DELETE FROM Model3D;");
}

// ---------------------------------------------------------------------------
// Lookup rows by table name.

Result<int32_t> ProjectorDatabaseWriter::GetOrCreateLookupRow(std::string_view table, const std::string& label) {
  if (!connection_) return Status::Error(kNotOpen);
  const LookupTable* lookup = FindLookupTable(table);
  if (!lookup) return Status::Error("not a lookup table: " + std::string(table));
  if (label.empty()) return Status::Error("a lookup row needs a Label");

  // The insert comes first and skips a label that is already there, so new and existing labels
  // take the same path and no separate existence check is needed. The label stays a bound
  // parameter; only the names from the constant table enter the text.
  const std::string insert =
      std::string("INSERT INTO ") + lookup->table + " (Label) VALUES (?) ON CONFLICT(Label) DO NOTHING;";
  if (Status inserted = RunStatement(insert.c_str(), [&](sqlite3_stmt* s) { BindText(s, 1, label); }); !inserted) {
    return inserted;
  }

  // The id is read back by label and not with NewRowId: when DO NOTHING skipped the insert, the
  // last row id would still belong to some earlier insert, perhaps in another table.
  const std::string select =
      std::string("SELECT ") + lookup->id_column + " FROM " + lookup->table + " WHERE Label=?;";
  sqlite::Statement find = sqlite::Prepare(connection_, select.c_str());
  if (!find) return Status::Error(sqlite3_errmsg(connection_));
  BindText(find.get(), 1, label);
  // An id of 0 is accepted here, while GetOrCreateSeries and FirstPositiveId treat it as not
  // found. A lookup row stored with id 0 is therefore returned as 0, and a caller must not read
  // that result as a failure.
  if (sqlite3_step(find.get()) == SQLITE_ROW && sqlite3_column_int(find.get(), 0) >= 0) {
    return sqlite3_column_int(find.get(), 0);
  }
  // Besides a missing row, a failed step and a negative id end here too.
  return Status::Error(std::string("lookup row vanished after insert: ") + lookup->table + " / " + label);
}

Status ProjectorDatabaseWriter::UpsertLookupRow(std::string_view table, int32_t id, const std::string& label) {
  if (!connection_) return Status::Error(kNotOpen);
  const LookupTable* lookup = FindLookupTable(table);
  if (!lookup) return Status::Error("not a lookup table: " + std::string(table));
  // Updated in place: a REPLACE would delete the row that projectors may reference.
  const std::string sql = std::string("INSERT INTO ") + lookup->table + " (" + lookup->id_column +
                          ", Label) VALUES (?,?) ON CONFLICT(" + lookup->id_column +
                          ") DO UPDATE SET Label=excluded.Label;";
  // Only a clash on the id leads to the update. Labels are unique in these tables, since
  // GetOrCreateLookupRow relies on it, so giving row 2 the label that row 1 holds fails and does
  // not merge the two.
  return RunStatement(sql.c_str(),
                      [&](sqlite3_stmt* s) {
                        BindInteger(s, 1, id);
                        BindText(s, 2, label);
                      });
}

Status ProjectorDatabaseWriter::DeleteLookupRow(std::string_view table, int32_t id) {
  if (!connection_) return Status::Error(kNotOpen);
  const LookupTable* lookup = FindLookupTable(table);
  if (!lookup) return Status::Error("not a lookup table: " + std::string(table));
  // The id column differs from table to table, so it is taken from the same entry as the table
  // name.
  const std::string sql = std::string("DELETE FROM ") + lookup->table + " WHERE " + lookup->id_column + "=?;";
  return RunStatement(sql.c_str(), [&](sqlite3_stmt* s) { BindInteger(s, 1, id); });
}

// ---------------------------------------------------------------------------
// Column descriptions and model material slots.

Status ProjectorDatabaseWriter::UpsertSchemaMetadata(const std::string& table_name, const std::string& column_name,
                                                     const std::string& description) {
  // The table and column name together are the key: describing the same column again replaces its
  // text, while a column of the same name in another table has its own entry.
  return RunStatement(
      "INSERT INTO SchemaMetadata (TableName, ColumnName, Description) VALUES (?,?,?) "
      "ON CONFLICT(TableName, ColumnName) DO UPDATE SET Description=excluded.Description;",
      [&](sqlite3_stmt* s) {
        BindText(s, 1, table_name);
        BindText(s, 2, column_name);
        BindText(s, 3, description);
      });
}

Status ProjectorDatabaseWriter::DeleteSchemaMetadata(const std::string& table_name, const std::string& column_name) {
  return RunStatement("DELETE FROM SchemaMetadata WHERE TableName=? AND ColumnName=?;",
                      [&](sqlite3_stmt* s) {
                        BindText(s, 1, table_name);
                        BindText(s, 2, column_name);
                      });
}

Status ProjectorDatabaseWriter::ClearSchemaMetadata() {
  if (!connection_) return Status::Error(kNotOpen);
  return ExecSql("DELETE FROM SchemaMetadata;");
}

Status ProjectorDatabaseWriter::UpsertModel3DMaterial(const std::string& model3d_name, int32_t slot_index,
                                                      const std::string& slot_name, int32_t id_pbr_material,
                                                      int32_t id_pbr_material_on) {
  if (!connection_) return Status::Error(kNotOpen);
  if (model3d_name.empty()) return Status::Error("Model3DName is empty");
  // Slots count from 0, so 0 is a valid index, and -1 cannot be used here as a "no value" marker.
  if (slot_index < 0) return Status::Error("SlotIndex must not be negative");
  // The slot's row is written as a whole. For slot 0 with an empty name, material 4 and 0 for the
  // second material, the row gets NULL, 4 and NULL, whatever was stored there before. To change
  // one of the materials, a caller must pass the other one again.
  return RunStatement(
      "INSERT OR REPLACE INTO Model3DMaterial (Model3DName, SlotIndex, SlotName, IdPbrMaterial, IdPbrMaterialOn) "
      "VALUES (?,?,?,?,?);",
      [&](sqlite3_stmt* s) {
        BindText(s, 1, model3d_name);
        BindInteger(s, 2, slot_index);
        BindTextOrNull(s, 3, slot_name);
        BindIdOrNull(s, 4, id_pbr_material);
        BindIdOrNull(s, 5, id_pbr_material_on);
      });
}

Status ProjectorDatabaseWriter::DeleteModel3DMaterial(const std::string& model3d_name, int32_t slot_index) {
  return RunStatement("DELETE FROM Model3DMaterial WHERE Model3DName=? AND SlotIndex=?;",
                      [&](sqlite3_stmt* s) {
                        BindText(s, 1, model3d_name);
                        BindInteger(s, 2, slot_index);
                      });
}

// Clears the slots without touching the model's own row, so a caller can write a shorter slot list
// afterwards without old higher slots remaining. A model without slots gives success.
Status ProjectorDatabaseWriter::DeleteModel3DMaterials(const std::string& model3d_name) {
  return RunStatement("DELETE FROM Model3DMaterial WHERE Model3DName=?;",
                      [&](sqlite3_stmt* s) { BindText(s, 1, model3d_name); });
}

}  // namespace common_drave
