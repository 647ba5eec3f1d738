/*
 * Connects the dataset classes to SQLite: a connection owns the database handle and a small store
 * of prepared statements, and the datasets read, count and write rows through it. InternalLoad
 * asks SelectSQL for the statement, works out from its columns which table can be updated, then
 * reads a query whole or a table in chunks by row id. FFetch carries the position between chunks,
 * and posting and deleting keep its list of inserted ids in step. Updates and deletes run in a
 * savepoint and match their row by id and by the values read before.
 */
#include "SQLiteDB.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <utility>

#include "DBFilter.h"

// Inner quotes are doubled, so a"b becomes "a""b" and the name cannot end early inside the
// statement.
String SQLiteQuoteName(const String& AName) { return "\"" + StringReplaceAll(AName, "\"", "\"\"") + "\""; }

namespace sqlitedb {
namespace {

bool SameText(const String& a, const String& b) { return UpperCase(a) == UpperCase(b); }

// A prepared statement, finalised when it goes out of scope.
class TStatement {
public:
  TStatement(const TSQLiteConnection* AConnection, const String& ASQL)
      : FConnection(AConnection), FStmt(Prepare(AConnection, ASQL)) {}
  // A statement run again and again: taken from those the connection keeps
  // prepared, and handed back to it when done.
  TStatement(TSQLiteConnection* AConnection, const String& ASQL, bool AKept) : FConnection(AConnection) {
    if (AKept) {
      // Taking a statement removes it from the store, so a second TStatement with the same text,
      // made while this one lives, prepares its own. FSQL gets the text back because it is the key
      // for returning the statement.
      FStmt = AConnection->TakeStatement(ASQL, FSQL);
      FKeptBy = AConnection;
    }
    if (!FStmt) {
      FStmt = Prepare(AConnection, ASQL);
      if (AKept) FSQL = ASQL;
    }
  }
  ~TStatement() {
    // A kept statement must be reset before it goes back: one stopped at a row stays active and
    // holds its read transaction open. Clearing the bindings frees the copied values and leaves no
    // old value for the next user. The store owns the statement after KeepStatement.
    if (FKeptBy && FStmt) {
      sqlite3_reset(FStmt);
      sqlite3_clear_bindings(FStmt);
      FKeptBy->KeepStatement(std::move(FSQL), FStmt);
    } else {
      sqlite3_finalize(FStmt);
    }
  }
  // Two copies would finalise or hand back the same statement twice.
  TStatement(const TStatement&) = delete;
  TStatement& operator=(const TStatement&) = delete;

  sqlite3_stmt* Get() const { return FStmt; }
  // AIndex counts from 1, as SQLite numbers its parameters. SQLITE_TRANSIENT makes SQLite copy the
  // bytes during the call, which the date case needs since its text is a local that is gone before
  // the statement runs.
  void Bind(int AIndex, const TDBValue& AValue) {
    int rc;
    switch (AValue.Kind) {
      case TDBValue::vkInteger: rc = sqlite3_bind_int64(FStmt, AIndex, AValue.Int); break;
      case TDBValue::vkFloat: rc = sqlite3_bind_double(FStmt, AIndex, AValue.Float); break;
      case TDBValue::vkText:
        rc = sqlite3_bind_text(FStmt, AIndex, AValue.Text().data(), int(AValue.Text().size()), SQLITE_TRANSIENT);
        break;
      case TDBValue::vkBlob:
        rc = sqlite3_bind_blob(FStmt, AIndex, AValue.Text().data(), int(AValue.Text().size()), SQLITE_TRANSIENT);
        break;
      case TDBValue::vkDateTime: {
        // The text it was read from, so that a row is found by what it holds.
        const String text = DBStoredText(AValue);
        rc = sqlite3_bind_text(FStmt, AIndex, text.data(), int(text.size()), SQLITE_TRANSIENT);
        break;
      }
      default: rc = sqlite3_bind_null(FStmt, AIndex);
    }
    if (rc != SQLITE_OK) FConnection->RaiseError(rc);
  }
  // True while there is a row.
  bool Step() {
    int rc = sqlite3_step(FStmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    FConnection->RaiseError(rc);
  }
  // Reads a column into a null value of the record ATexts gave last, whose
  // block keeps a text's or blob's bytes. The column's value is found by one
  // call; reading its type and contents from it then takes no lock of the
  // connection per part (a connection serves one thread at a time). A date or
  // time column's text of a usual form is kept packed (ADateColumn).
  void ReadColumn(int AIndex, TDBValue& AValue, bool ADateColumn, TDBValueBlocks& ATexts) const {
    sqlite3_value* v = sqlite3_column_value(FStmt, AIndex);
    switch (sqlite3_value_type(v)) {
      case SQLITE_INTEGER:
        AValue.Kind = TDBValue::vkInteger;
        AValue.Int = sqlite3_value_int64(v);
        break;
      case SQLITE_FLOAT:
        AValue.Kind = TDBValue::vkFloat;
        AValue.Float = sqlite3_value_double(v);
        break;
      case SQLITE_TEXT: {
        auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
        // The length is asked for after the text, because fetching the text may convert the value
        // and change its byte count.
        const size_t n = p ? size_t(sqlite3_value_bytes(v)) : 0;
        const std::string_view text(p ? p : "", n);
        // A text that cannot be packed falls through and is kept as it is, so nothing stored in
        // the column is lost by reading it.
        if (ADateColumn && DBPackDateTimeText(text, AValue)) break;
        ATexts.SetText(AValue, TDBValue::vkText, text);
        break;
      }
      case SQLITE_BLOB: {
        auto* p = static_cast<const char*>(sqlite3_value_blob(v));
        int n = sqlite3_value_bytes(v);
        // SQLite gives a null pointer for a blob of no bytes; it still becomes an empty blob, not
        // a null value.
        ATexts.SetText(AValue, TDBValue::vkBlob, p ? std::string_view(p, size_t(n)) : std::string_view());
        break;
      }
      default: AValue = TDBValue::Null();
    }
  }
  // Reads one value without a TDBValueBlocks; InternalPost uses it for the single row it reads
  // back.
  TDBValue Column(int AIndex) const {
    switch (sqlite3_column_type(FStmt, AIndex)) {
      case SQLITE_INTEGER: return TDBValue::Of(sqlite3_column_int64(FStmt, AIndex));
      case SQLITE_FLOAT: return TDBValue::OfFloat(sqlite3_column_double(FStmt, AIndex));
      case SQLITE_TEXT: {
        auto* p = reinterpret_cast<const char*>(sqlite3_column_text(FStmt, AIndex));
        return TDBValue::OfText(p ? std::string_view(p, size_t(sqlite3_column_bytes(FStmt, AIndex))) : std::string_view());
      }
      case SQLITE_BLOB: {
        auto* p = static_cast<const char*>(sqlite3_column_blob(FStmt, AIndex));
        int n = sqlite3_column_bytes(FStmt, AIndex);
        return TDBValue::OfBlob(p ? std::string_view(p, size_t(n)) : std::string_view());
      }
      default: return TDBValue::Null();
    }
  }
  int ColumnCount() const { return sqlite3_column_count(FStmt); }
  // SQLite answers null for the table or origin of a computed column; InternalLoad relies on
  // getting an empty string for it.
  static String Text(const char* p) { return p ? String(p) : String(); }

private:
  static sqlite3_stmt* Prepare(const TSQLiteConnection* AConnection, const String& ASQL) {
    sqlite3_stmt* stmt = nullptr;
    // Only the first statement of the text is compiled, as sqlite3_prepare_v2 stops at its end.
    int rc = sqlite3_prepare_v2(AConnection->Handle(), ASQL.c_str(), int(ASQL.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) AConnection->RaiseError(rc);
    return stmt;
  }

  const TSQLiteConnection* FConnection;
  sqlite3_stmt* FStmt = nullptr;
  // Set only for a statement meant for the store; the destructor decides by it between handing
  // back and finalising.
  TSQLiteConnection* FKeptBy = nullptr;
  String FSQL;
};

TDBValue VariantToDB(const Variant& AValue) {
  const Variant& v = AValue.Deref();
  switch (v.VType()) {
    case varEmpty:
    case varNull: return TDBValue::Null();
    // SQLite has no boolean storage class, so true and false are stored as 1 and 0.
    case varBoolean: return TDBValue::Of(v.AsBoolean() ? 1 : 0);
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64: return TDBValue::Of(v.AsInt64());
    case varSingle:
    case varDouble: return TDBValue::OfFloat(v.AsDouble());
    // The currency value counts ten-thousandths: 125000 becomes 12.5.
    case varCurrency: return TDBValue::OfFloat(double(v.AsCurrency()) / 10000.0);
    case varDate: {
      // Dates go through the field class, so a bound date has the same stored form as one written
      // through a field.
      TDateTimeField f;
      return f.ToStored(v);
    }
    default: return TDBValue::OfText(VarToStr(v));
  }
}

// The field type of a declared column type; Size gets VARCHAR's length.
TFieldType FieldTypeOfDecl(const String& ADecl, int& ASize) {
  // "varchar(40)" gives the base VARCHAR and the size 40, found in the table below as ftString.
  // For DECIMAL(10,2) the digits stop at the comma and give 10, which is set back to 0 because the
  // type is not ftString.
  ASize = 0;
  String d = UpperCase(Trim(ADecl));
  if (d.empty()) return ftUnknown;
  String base = d.substr(0, d.find('('));
  base = Trim(base);
  size_t open = d.find('(');
  if (open != String::npos) {
    int n = 0;
    for (size_t i = open + 1; i < d.size() && std::isdigit(static_cast<unsigned char>(d[i])); ++i) n = n * 10 + (d[i] - '0');
    ASize = n;
  }
  struct TMap {
    const char* Name;
    TFieldType Type;
  };
  static const TMap kExact[] = {
      {"INTEGER", ftInteger}, {"INT", ftInteger},          {"BIGINT", ftLargeint},  {"INT8", ftLargeint},
      {"SMALLINT", ftSmallint}, {"TINYINT", ftSmallint},   {"BOOLEAN", ftBoolean},  {"BOOL", ftBoolean},
      {"REAL", ftFloat},       {"FLOAT", ftFloat},         {"DOUBLE", ftFloat},     {"DOUBLE PRECISION", ftFloat},
      {"MONEY", ftCurrency},   {"CURRENCY", ftCurrency},   {"DECIMAL", ftBCD},      {"NUMERIC", ftBCD},
      {"DATE", ftDate},        {"TIME", ftTime},           {"DATETIME", ftDateTime}, {"TIMESTAMP", ftDateTime},
      {"VARCHAR", ftString},   {"CHAR", ftString},         {"CHARACTER", ftString}, {"NVARCHAR", ftString},
      {"TEXT", ftString},      {"MEMO", ftMemo},           {"CLOB", ftMemo},        {"BLOB", ftBlob},
      {"IMAGE", ftGraphic},    {"GRAPHIC", ftGraphic},
  };
  // Exact names come before the substring rules: SMALLINT contains INT and would otherwise become
  // ftLargeint.
  for (const TMap& m : kExact)
    if (base == m.Name) {
      if (m.Type != ftString) ASize = 0;
      return m.Type;
    }
  // SQLite's affinity rules for everything else.
  if (d.find("INT") != String::npos) return ftLargeint;
  // VARYING CHARACTER(20) is not in the table but contains CHAR, so it becomes ftString and keeps
  // the size 20.
  if (d.find("CHAR") != String::npos || d.find("CLOB") != String::npos || d.find("TEXT") != String::npos)
    return ftString;
  if (d.find("BLOB") != String::npos) return ftBlob;
  if (d.find("REAL") != String::npos || d.find("FLOA") != String::npos || d.find("DOUB") != String::npos)
    return ftFloat;
  return ftFloat;
}

// Used by InternalLoad for columns without a declared type, such as count(*). Text and the
// remaining kinds become ftString.
TFieldType FieldTypeOfValue(const TDBValue& AValue) {
  switch (AValue.Kind) {
    case TDBValue::vkInteger: return ftLargeint;
    case TDBValue::vkFloat: return ftFloat;
    case TDBValue::vkBlob: return ftBlob;
    default: return ftString;
  }
}

// The three names under which SQLite gives access to the row id, unless a real column has taken
// the name.
bool IsRowIdName(const String& AName) {
  String u = UpperCase(AName);
  return u == "ROWID" || u == "_ROWID_" || u == "OID";
}

// Turns a filter tree into SQL over the statement's columns; values become
// bound parameters, names are quoted.
class TFilterSQL {
public:
  // Both arguments are held by reference and must outlive the builder. New values are appended to
  // ABinds, so values already there must belong to marks that come earlier in the statement.
  TFilterSQL(const std::vector<TFieldDef>& ADefs, std::vector<TDBValue>& ABinds) : FDefs(ADefs), FBinds(ABinds) {}

  // Operands are built strictly left to right: the bound values follow the
  // order of the "?" marks.
  String Build(const TDBFilterExpr& E) {
    switch (E.Kind) {
      case TDBFilterExpr::ekAnd:
      case TDBFilterExpr::ekOr: {
        // Operands joined by one operator are written flat, whichever way the
        // text grouped them (both are associative): SQLite's parser takes each
        // parenthesis on a stack of about a hundred and refuses a longer chain
        // written one pair per operator.
        std::vector<const TDBFilterExpr*> operands;
        // An explicit stack flattens the chain without recursion. The right child is pushed first
        // so that the left one is popped first: (a AND b) AND c pushes c and (a AND b), then b and
        // a, and gives a, b, c. A node of another kind becomes an operand and is built by its own
        // call.
        std::vector<const TDBFilterExpr*> pending{&E};
        while (!pending.empty()) {
          const TDBFilterExpr* e = pending.back();
          pending.pop_back();
          if (e->Kind == E.Kind) {
            pending.push_back(e->Items[1].get());
            pending.push_back(e->Items[0].get());
          } else {
            operands.push_back(e);
          }
        }
        const char* join = E.Kind == TDBFilterExpr::ekAnd ? " AND " : " OR ";
        String r = "(" + Build(*operands[0]);
        for (size_t i = 1; i < operands.size(); ++i) r += join + Build(*operands[i]);
        return r + ")";
      }
      case TDBFilterExpr::ekNot: return "(NOT " + Build(*E.Items[0]) + ")";
      case TDBFilterExpr::ekIsNull:
        return "(" + Operand(*E.Items[0], nullptr, false) + (E.Negated ? " IS NOT NULL)" : " IS NULL)");
      case TDBFilterExpr::ekCompare: {
        // The field may stand on either side, so in 5 < Price the literal 5 takes its stored form
        // from Price.
        const TFieldDef* t = TypeOf(*E.Items[0]);
        if (!t) t = TypeOf(*E.Items[1]);
        // Separate statements fix the order: C++ does not say which operand of + is evaluated
        // first, and each call may add a bound value.
        String a = Operand(*E.Items[0], t, false);
        String b = Operand(*E.Items[1], t, false);
        return "(" + a + " " + E.Op + " " + b + ")";
      }
      case TDBFilterExpr::ekLike: {
        // LIKE works on text, so a number literal is bound as text here.
        String a = Operand(*E.Items[0], nullptr, true);
        String b = Operand(*E.Items[1], nullptr, true);
        return "(" + a + (E.Negated ? " NOT LIKE " : " LIKE ") + b + ")";
      }
      case TDBFilterExpr::ekBetween: {
        // Only the tested operand gives the type; when it is a literal, the bounds are bound by
        // their own type.
        const TFieldDef* t = TypeOf(*E.Items[0]);
        String a = Operand(*E.Items[0], t, false);
        String lo = Operand(*E.Items[1], t, false);
        String hi = Operand(*E.Items[2], t, false);
        return "(" + a + (E.Negated ? " NOT BETWEEN " : " BETWEEN ") + lo + " AND " + hi + ")";
      }
      case TDBFilterExpr::ekIn: {
        const TFieldDef* t = TypeOf(*E.Items[0]);
        String r = "(" + Operand(*E.Items[0], t, false);
        r += E.Negated ? " NOT IN (" : " IN (";
        for (size_t i = 1; i < E.Items.size(); ++i) {
          if (i > 1) r += ", ";
          r += Operand(*E.Items[i], t, false);
        }
        return r + "))";
      }
      default: return Operand(E, nullptr, false);
    }
  }

private:
  const TFieldDef* Find(const String& AName) const {
    for (const TFieldDef& d : FDefs)
      if (SameText(d.Name, AName)) return &d;
    return nullptr;
  }
  const TFieldDef* TypeOf(const TDBFilterExpr& E) const {
    return E.Kind == TDBFilterExpr::ekField ? Find(E.FieldName) : nullptr;
  }
  String Operand(const TDBFilterExpr& E, const TFieldDef* AType, bool AAsText) {
    if (E.Kind == TDBFilterExpr::ekField) {
      // An unknown field raises here instead of reaching SQLite. The name written is the column's
      // own spelling, not the one in the filter.
      const TFieldDef* d = Find(E.FieldName);
      if (!d) DatabaseError(Format(SFieldNotFound, E.FieldName.c_str()));
      return SQLiteQuoteName(d->Name);
    }
    FBinds.push_back(Literal(E.Value, AType, AAsText));
    return "?";
  }
  // A literal in the stored form of the field it is compared with; a text that
  // has no such form stays a text.
  static TDBValue Literal(const Variant& AValue, const TFieldDef* AType, bool AAsText) {
    const Variant& v = AValue.Deref();
    if (v.IsNull()) return TDBValue::Null();
    if (AAsText) return TDBValue::OfText(VarToStr(v));
    if (!AType || AType->DataType == ftString || AType->DataType == ftMemo || AType->DataType == ftWideString)
      return VariantToDB(v);
    // A text compared with a date field, for instance, is parsed and stored as that field would do
    // it. If the field class refuses it, the comparison still runs with the text as given rather
    // than failing the whole filter.
    try {
      std::unique_ptr<TField> f = CreateFieldOfType(AType->DataType);
      if (v.VType() == varString) return f->ToStored(f->ParseText(v.AsString()));
      return f->ToStored(v);
    } catch (const Exception&) {
      return VariantToDB(v);
    }
  }
  const std::vector<TFieldDef>& FDefs;
  std::vector<TDBValue>& FBinds;
};

// The ":name" parameters of a statement, in order of first appearance.
std::vector<String> ScanParamNames(const String& ASQL) {
  // Quoted parts and comments are passed over, so a colon inside them starts no parameter.
  std::vector<String> names;
  size_t i = 0, n = ASQL.size();
  while (i < n) {
    char c = ASQL[i];
    if (c == '\'' || c == '"' || c == '`' || c == '[') {
      char close = c == '[' ? ']' : c;
      // A doubled quote needs no special case: in 'it''s' the scan ends at the second quote and
      // the third one opens a new literal, which ends at the last.
      ++i;
      while (i < n && ASQL[i] != close) ++i;
      ++i;
    } else if (c == '-' && i + 1 < n && ASQL[i + 1] == '-') {
      while (i < n && ASQL[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < n && ASQL[i + 1] == '*') {
      size_t e = ASQL.find("*/", i + 2);
      // A comment that is never closed runs to the end of the text.
      i = e == String::npos ? n : e + 2;
    } else if (c == ':' && i + 1 < n && (std::isalpha(static_cast<unsigned char>(ASQL[i + 1])) || ASQL[i + 1] == '_')) {
      size_t s = ++i;
      while (i < n && (std::isalnum(static_cast<unsigned char>(ASQL[i])) || ASQL[i] == '_')) ++i;
      String name = ASQL.substr(s, i - s);
      // Names that differ only in case are one parameter, listed with the spelling met first.
      if (std::none_of(names.begin(), names.end(), [&](const String& x) { return SameText(x, name); }))
        names.push_back(name);
    } else {
      ++i;
    }
  }
  return names;
}

// Runs AWork inside a savepoint: released on success, rolled back on failure.
template <class F>
void InSavepoint(TSQLiteConnection* AConnection, F AWork) {
  // Outside a transaction SAVEPOINT opens one and the matching RELEASE commits it; inside one it
  // nests, so the caller's transaction goes on after a failure here. The temporary statement is
  // reset at the end of the line, before AWork runs.
  TStatement(AConnection, "SAVEPOINT qm_post", true).Step();
  try {
    AWork();
  } catch (...) {
    // ROLLBACK TO undoes the work but leaves the savepoint open, hence the RELEASE after it.
    // sqlite3_exec reports errors by its result and does not throw, so the first exception is the
    // one passed on.
    sqlite3_exec(AConnection->Handle(), "ROLLBACK TO qm_post; RELEASE qm_post", nullptr, nullptr, nullptr);
    throw;
  }
  TStatement(AConnection, "RELEASE qm_post", true).Step();
}

}  // namespace
}  // namespace sqlitedb

// ---------------------------------------------------------------- connection

TSQLiteConnection::TSQLiteConnection(TComponent* AOwner) : TComponent(AOwner) {}

TSQLiteConnection::~TSQLiteConnection() {
  // Works on a copy, because SetConnection(nullptr) calls RemoveDataSet, which changes FDataSets
  // during the loop.
  std::vector<TSQLiteDataSet*> sets = FDataSets;
  for (TSQLiteDataSet* d : sets) d->SetConnection(nullptr);
  FinalizeStatements();
  if (FHandle) sqlite3_close_v2(FHandle);
}

namespace {
// Limit of the store per connection; a 17th statement pushes out the front one.
constexpr size_t kKeptStatements = 16;
}

// Matches the exact text, newest first. The caller owns the statement afterwards and must give it
// back or finalise it; null means that none is kept.
sqlite3_stmt* TSQLiteConnection::TakeStatement(const String& ASQL, String& AText) {
  for (size_t i = FStatements.size(); i-- > 0;)
    if (FStatements[i].first == ASQL) {
      sqlite3_stmt* st = FStatements[i].second;
      AText = std::move(FStatements[i].first);
      FStatements.erase(FStatements.begin() + std::ptrdiff_t(i));
      return st;
    }
  return nullptr;
}

// Takes ownership in every case. Returned statements go to the back, so the front is the one
// unused for longest. A statement still in use when the connection closes is caught by the handle
// check, which works because sqlite3_close_v2 keeps the old handle's memory until its last
// statement is finalised.
void TSQLiteConnection::KeepStatement(String&& ASQL, sqlite3_stmt* AStatement) {
  // A statement of another (closed) handle, or one more than kept, is finalised.
  if (!FHandle || sqlite3_db_handle(AStatement) != FHandle) {
    sqlite3_finalize(AStatement);
    return;
  }
  if (FStatements.size() >= kKeptStatements) {
    sqlite3_finalize(FStatements.front().second);
    FStatements.erase(FStatements.begin());
  }
  FStatements.emplace_back(std::move(ASQL), AStatement);
}

void TSQLiteConnection::FinalizeStatements() {
  for (auto& s : FStatements) sqlite3_finalize(s.second);
  FStatements.clear();
}

void TSQLiteConnection::AddDataSet(TSQLiteDataSet* ADataSet) { FDataSets.push_back(ADataSet); }

void TSQLiteConnection::RemoveDataSet(TSQLiteDataSet* ADataSet) {
  FDataSets.erase(std::remove(FDataSets.begin(), FDataSets.end(), ADataSet), FDataSets.end());
}

// The old database is closed before the name changes; the new one is not opened here.
void TSQLiteConnection::SetDatabaseName(const String& Value) {
  if (Value == FDatabaseName) return;
  Close();
  FDatabaseName = Value;
}

// A negative value counts as 0, which makes SQLite report a lock at once instead of waiting. An
// open handle takes the new value now, a later one in SetConnected.
void TSQLiteConnection::SetBusyTimeout(int Value) {
  FBusyTimeout = std::max(Value, 0);
  if (FHandle) sqlite3_busy_timeout(FHandle, FBusyTimeout);
}

void TSQLiteConnection::RaiseError(int ACode) const {
  // SQLite's message belongs to the latest failed call on the handle, so this must run before
  // another call replaces it. Without a handle the code's general text is used.
  String msg = FHandle ? String(sqlite3_errmsg(FHandle)) : String(sqlite3_errstr(ACode));
  if (msg.empty()) msg = sqlite3_errstr(ACode);
  DatabaseError(msg);
}

void TSQLiteConnection::SetConnected(bool Value) {
  if (Value == Connected()) return;
  if (!Value) {
    // Datasets close first since they read through the handle, and the kept statements are
    // finalised before it is closed.
    for (TSQLiteDataSet* d : std::vector<TSQLiteDataSet*>(FDataSets)) d->Close();
    FinalizeStatements();
    sqlite3_close_v2(FHandle);
    FHandle = nullptr;
    return;
  }
  sqlite3* db = nullptr;
  // A connection serves one thread at a time: SQLite need not lock it around
  // every call (each column read of each row took a mutex).
  int rc = sqlite3_open_v2(FDatabaseName.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                           nullptr);
  // The message arrives as a String of its own, so it survives the closing of the handle it came
  // from. sqlite3_close_v2 accepts a null handle.
  auto fail = [&](const String& AMessage) {
    sqlite3_close_v2(db);
    DatabaseError(AMessage.empty() ? String("unable to open database file") : AMessage, this);
  };
  if (rc != SQLITE_OK) fail(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, FBusyTimeout);
  // These settings limit what SQL and the database file can do: no loading of extensions, no
  // functions in views and triggers that are not marked harmless, and no direct writes to SQLite's
  // internal tables.
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  // Reading the schema now finds a file that is not a database, or one that
  // another process holds locked, before any dataset relies on it.
  char* err = nullptr;
  rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    String msg = err ? err : sqlite3_errstr(rc);
    sqlite3_free(err);
    fail(msg);
  }
  // Assigned last, so a failed opening leaves the connection closed.
  FHandle = db;
}

// Without parameters the text may hold several statements, which sqlite3_exec runs in turn; with
// parameters one statement is prepared and the values are bound by position. The result counts the
// rows of the latest INSERT, UPDATE or DELETE, and a statement such as CREATE TABLE does not reset
// it.
int TSQLiteConnection::ExecSQL(const String& ASQL, const std::vector<Variant>& AParams) {
  Open();
  if (AParams.empty()) {
    char* err = nullptr;
    int rc = sqlite3_exec(FHandle, ASQL.c_str(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
      String msg = err ? err : sqlite3_errstr(rc);
      sqlite3_free(err);
      DatabaseError(msg);
    }
    return sqlite3_changes(FHandle);
  }
  sqlitedb::TStatement st(this, ASQL);
  for (size_t i = 0; i < AParams.size(); ++i) st.Bind(int(i) + 1, sqlitedb::VariantToDB(AParams[i]));
  while (st.Step()) {
  }
  return sqlite3_changes(FHandle);
}

// IMMEDIATE takes the write lock at the start, so a busy database is met here and not at the first
// write in the middle of the work.
void TSQLiteConnection::StartTransaction() { ExecSQL("BEGIN IMMEDIATE"); }
void TSQLiteConnection::Commit() { ExecSQL("COMMIT"); }
void TSQLiteConnection::Rollback() { ExecSQL("ROLLBACK"); }
// SQLite leaves autocommit mode inside a transaction, also one opened by a savepoint.
bool TSQLiteConnection::InTransaction() const { return FHandle && !sqlite3_get_autocommit(FHandle); }

// ---------------------------------------------------------------- datasets

TSQLiteDataSet::TSQLiteDataSet(TComponent* AOwner) : TDataSet(AOwner) {}

TSQLiteDataSet::~TSQLiteDataSet() {
  Close();
  SetConnection(nullptr);
}

void TSQLiteDataSet::SetConnection(TSQLiteConnection* Value) {
  if (Value == FConnection) return;
  // The dataset is closed while the old connection is still attached, as open data belongs to it.
  // Being in the connection's list is what lets the connection close its datasets.
  Close();
  if (FConnection) {
    FConnection->RemoveDataSet(this);
    FConnection->RemoveFreeNotification(this);
  }
  FConnection = Value;
  if (Value) {
    Value->AddDataSet(this);
    Value->FreeNotification(this);
  }
}

void TSQLiteDataSet::Notification(TComponent* AComponent, TOperation Operation) {
  TDataSet::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FConnection) {
    Close();
    FConnection = nullptr;
  }
}

void TSQLiteDataSet::CheckConnected() {
  if (!FConnection) DatabaseError("Missing Connection", this);
  FConnection->Open();
}

// Fills ADefs and ARecords from the database. Definitions, records and update data are gathered in
// locals and handed over at the end, so an error in SQL or in the filter leaves the previous
// update table and fetch state in place.
void TSQLiteDataSet::InternalLoad(std::vector<TFieldDef>& ADefs, std::vector<TDBRecord>& ARecords,
                                  const TDBFilterExpr* AFilter) {
  CheckConnected();
  std::vector<TDBValue> binds;
  String where;
  String sql = SelectSQL(where, binds);
  String table = KnownTableName();
  // A statement for a known table selects the row id as its first column; it is kept out of the
  // field definitions and read separately.
  bool hiddenRowId = !table.empty();

  // The columns, from the statement without the filter.
  std::vector<TFieldDef> defs;
  std::vector<String> origins;
  String updateTable = table;
  int rowIdColumn = -1;
  {
    // This statement is prepared only for its column data and is never stepped.
    sqlitedb::TStatement st(FConnection, sql);
    int first = hiddenRowId ? 1 : 0;
    bool oneTable = true;
    String commonTable;
    for (int c = first; c < st.ColumnCount(); ++c) {
      TFieldDef d;
      d.Name = sqlitedb::TStatement::Text(sqlite3_column_name(st.Get(), c));
      d.DataType = sqlitedb::FieldTypeOfDecl(sqlitedb::TStatement::Text(sqlite3_column_decltype(st.Get(), c)), d.Size);
      String tab = sqlitedb::TStatement::Text(sqlite3_column_table_name(st.Get(), c));
      String origin = sqlitedb::TStatement::Text(sqlite3_column_origin_name(st.Get(), c));
      String db = sqlitedb::TStatement::Text(sqlite3_column_database_name(st.Get(), c));
      // A computed column, or one from an attached database, cannot be written back. It also makes
      // a query read-only as a whole through oneTable.
      if (tab.empty() || origin.empty() || db != "main") {
        oneTable = false;
        origin.clear();
        d.ReadOnly = true;
      } else if (commonTable.empty()) {
        commonTable = tab;
      } else if (!sqlitedb::SameText(commonTable, tab)) {
        oneTable = false;
      }
      if (!origin.empty()) {
        const char* declType = nullptr;
        int notNull = 0, pk = 0, autoInc = 0;
        if (sqlite3_table_column_metadata(FConnection->Handle(), "main", tab.c_str(), origin.c_str(), &declType,
                                          nullptr, &notNull, &pk, &autoInc) == SQLITE_OK) {
          // A key column declared exactly INTEGER is taken as another name for the row id. The
          // first such column gives the row ids of a query.
          bool rowIdAlias = sqlitedb::IsRowIdName(origin) || (pk && declType && UpperCase(declType) == "INTEGER");
          if (rowIdAlias) {
            d.DataType = ftAutoInc;
            d.ReadOnly = true;
            if (rowIdColumn < 0) rowIdColumn = c - first;
          } else {
            d.Required = notNull != 0;
          }
        }
      }
      defs.push_back(d);
      origins.push_back(origin);
    }
    // A query can be updated when its columns come from one table of the main database and the row
    // id is among them. With Id as INTEGER PRIMARY KEY, SELECT Id, Name FROM T qualifies and
    // SELECT Name FROM T does not.
    if (table.empty()) {
      updateTable = oneTable && rowIdColumn >= 0 ? commonTable : String();
      if (updateTable.empty()) rowIdColumn = -1;
    }
  }

  // Date and time columns keep their usual texts packed.
  FDateColumns.assign(defs.size(), 0);
  for (size_t c = 0; c < defs.size(); ++c)
    FDateColumns[c] = defs[c].DataType == ftDate || defs[c].DataType == ftTime || defs[c].DataType == ftDateTime;

  std::vector<TDBRecord> records;
  TFetchState fetch;
  if (hiddenRowId) {
    // A table: its own condition and the filter go to its WHERE clause (the
    // filter names the table's own columns), and the records come a chunk at a
    // time in row id order.
    String cond = where;
    if (AFilter) {
      // SelectSQL has already put the master values into binds; the filter's values follow them,
      // as its condition follows theirs.
      sqlitedb::TFilterSQL builder(defs, binds);
      cond += (cond.empty() ? "" : " AND ") + builder.Build(*AFilter);
    }
    // With the condition "OrderNo" = ? this gives WHERE ("OrderNo" = ?) AND _rowid_ >= ?. The row
    // id mark comes after the condition's marks, and FetchRows and InternalRemainingCount bind in
    // that order.
    String whereSQL = " WHERE " + (cond.empty() ? String() : "(" + cond + ") AND ") + "_rowid_ >= ?";
    fetch.SQL = sql + whereSQL + " ORDER BY _rowid_ LIMIT ?";
    if (cond.empty()) {
      // Every row of the table counts: SQLite counts a whole table from its
      // pages without stepping through the rows, and the rows before the next
      // chunk (about those read) are few to step through, where counting the
      // rows after it stepped through nearly the whole table.
      String t = SQLiteQuoteName(table);
      // With 1000 rows, 256 of them below the next row id, this gives 1000 - 256 = 744. It has one
      // mark, for the same row id as the other form.
      fetch.CountSQL = "SELECT (SELECT count(*) FROM " + t + ") - (SELECT count(*) FROM " + t + " WHERE _rowid_ < ?)";
    } else {
      fetch.CountSQL = "SELECT count(*) FROM " + SQLiteQuoteName(table) + whereSQL;
    }
    fetch.Binds = std::move(binds);
    fetch.Done = false;
    fetch.Arena = std::make_unique<TBulkArena>();
    FetchRows(fetch, records, 256);
  } else {
    // A query: every record now, filtered by the dataset's own condition.
    String finalSQL = sql;
    if (AFilter) {
      sqlitedb::TFilterSQL builder(defs, binds);
      String cond = builder.Build(*AFilter);
      // The query is wrapped because the filter names its result columns, which may be aliases
      // unknown to the inner WHERE.
      finalSQL = "SELECT * FROM (" + sql + ") WHERE " + cond;
    }
    sqlitedb::TStatement st(FConnection, finalSQL);
    // Named marks belong to the query's text and are looked up by name without their prefix;
    // unnamed ones take the filter's values in order. A name that is not found is bound as null.
    size_t nextBind = 0;
    for (int i = 1; i <= sqlite3_bind_parameter_count(st.Get()); ++i) {
      const char* name = sqlite3_bind_parameter_name(st.Get(), i);
      if (name && (name[0] == ':' || name[0] == '@' || name[0] == '$')) {
        bool found = false;
        Variant v = ParamValue(name + 1, found);
        st.Bind(i, sqlitedb::VariantToDB(v));
      } else if (nextBind < binds.size()) {
        st.Bind(i, binds[nextBind++]);
      }
    }
    // Rows without a usable row id are numbered from 1, so that each record still has an Id.
    int64_t ordinal = 0;
    size_t columns = defs.size();
    TBulkArena arena;  // outlives the blocks' maker; the records keep what it gave them
    TDBValueBlocks values(columns, &arena);
    while (st.Step()) {
      TDBRecord& r = records.emplace_back();
      r.Values = values.Next();
      for (size_t c = 0; c < columns; ++c) st.ReadColumn(int(c), r.Values[c], FDateColumns[c] != 0, values);
      if (rowIdColumn >= 0 && r.Values[size_t(rowIdColumn)].Kind == TDBValue::vkInteger)
        r.Id = r.Values[size_t(rowIdColumn)].Int;
      else
        r.Id = ++ordinal;
    }
  }
  // A column without a declared type takes its first value's storage class.
  for (size_t c = 0; c < defs.size(); ++c) {
    // Only the records loaded so far are looked at, for a table the first chunk. A column that is
    // null in all of them becomes ftString.
    if (defs[c].DataType != ftUnknown) continue;
    defs[c].DataType = ftString;
    for (const TDBRecord& r : records)
      if (!r.Values[c].IsNull()) {
        defs[c].DataType = sqlitedb::FieldTypeOfValue(r.Values[c]);
        break;
      }
  }
  FUpdateTable = updateTable;
  FUpdateColumns = updateTable.empty() ? std::vector<String>() : origins;
  // The hidden row id is no field of the record, so there is no column for InternalPost to leave
  // out.
  FRowIdColumn = hiddenRowId ? -1 : rowIdColumn;
  // The cached statements name the previous table and columns and must not outlive them.
  FPostSQL = TPostSQL();
  FFetch = std::move(fetch);
  ADefs = std::move(defs);
  ARecords = std::move(records);
}

// Reads up to ACount rows from the row id AState.From on. Continuing by row id instead of by
// offset means that rows added or deleted earlier in the table do not shift the next chunk.
void TSQLiteDataSet::FetchRows(TFetchState& AState, std::vector<TDBRecord>& ARecords, int ACount) {
  if (AState.Done || ACount <= 0) return;
  CheckConnected();
  sqlitedb::TStatement st(FConnection, AState.SQL);
  int b = 1;
  for (const TDBValue& v : AState.Binds) st.Bind(b++, v);
  st.Bind(b++, TDBValue::Of(AState.From));
  st.Bind(b, TDBValue::Of(ACount));
  int rows = 0;
  // Column 0 is the row id, so the record's column c is the statement's column c + 1.
  size_t columns = size_t(std::max(st.ColumnCount() - 1, 0));
  if (FDateColumns.size() < columns) FDateColumns.resize(columns, 0);
  TDBValueBlocks values(columns, AState.Arena.get());
  // The next chunk starts after each row taken, so that a step that fails
  // half way leaves no row to be read twice.
  while (!AState.Done && st.Step()) {
    ++rows;
    int64_t id = sqlite3_column_int64(st.Get(), 0);
    // No row id can follow the largest one, and adding 1 to it would overflow.
    if (id == INT64_MAX)
      AState.Done = true;
    else
      AState.From = id + 1;
    // InternalPost notes here the ids it added at or past From. Each is dropped when its row comes
    // by, and that row is not listed a second time.
    if (!AState.Inserted.empty() && AState.Inserted.erase(id)) continue;  // already in the list
    TDBRecord& r = ARecords.emplace_back();
    r.Id = id;
    r.Values = values.Next();
    for (size_t c = 0; c < columns; ++c) st.ReadColumn(int(c) + 1, r.Values[c], FDateColumns[c] != 0, values);
  }
  // Skipped rows count too. If 256 were asked for and 3 of 256 were skipped, 253 records were
  // added but more may follow. When exactly ACount rows were left, the next call finds none and
  // ends the fetch.
  if (rows < ACount) AState.Done = true;
  if (AState.Done) {
    AState.Inserted.clear();
    // Nothing more is read: the arena's last region goes back with its last
    // record instead of staying for reads that never come.
    if (AState.Arena) AState.Arena->Release();
  }
}

void TSQLiteDataSet::InternalFetch(std::vector<TDBRecord>& ARecords, int ACount, bool& AEnd) {
  FetchRows(FFetch, ARecords, ACount);
  AEnd = FFetch.Done;
}

// Counts the rows still to be fetched, with the same condition and row id limit as the next chunk.
int TSQLiteDataSet::InternalRemainingCount() {
  if (FFetch.Done) return 0;
  CheckConnected();
  sqlitedb::TStatement st(FConnection, FFetch.CountSQL);
  int b = 1;
  for (const TDBValue& v : FFetch.Binds) st.Bind(b++, v);
  st.Bind(b, TDBValue::Of(FFetch.From));
  int64_t n = st.Step() ? sqlite3_column_int64(st.Get(), 0) : 0;
  // Rows this dataset added are in the list already.
  n -= int64_t(FFetch.Inserted.size());
  // The count is made to fit an int and is never reported below zero.
  return int(std::clamp<int64_t>(n, 0, INT32_MAX));
}

// A null AOriginal means an insert, otherwise an update of the row ARecord.Id. Either way the row
// is read back in the same savepoint, so a failure while reading undoes the write as well.
void TSQLiteDataSet::InternalPost(TDBRecord& ARecord, const TDBRecord* AOriginal, const std::vector<bool>& AChanged) {
  CheckConnected();
  if (FUpdateTable.empty()) DatabaseError(SDataSetReadOnly, this);
  std::vector<size_t> cols;
  cols.reserve(FUpdateColumns.size());
  // Only changed columns with a table column behind them are written, and never the row id column
  // of a query.
  for (size_t c = 0; c < FUpdateColumns.size(); ++c)
    if (c < AChanged.size() && AChanged[c] && !FUpdateColumns[c].empty() && int(c) != FRowIdColumn) cols.push_back(c);
  sqlitedb::InSavepoint(FConnection, [&] {
    int64_t id = ARecord.Id;
    if (AOriginal) {
      if (!cols.empty()) {
        // The text is built again only when another set of columns changed. For Name in a table
        // with Id and Name it reads UPDATE "T" SET "Name" = ? WHERE _rowid_ = ? AND "Id" IS ? AND
        // "Name" IS ?. IS also matches null with null, where = would find no row.
        if (FPostSQL.Update.empty() || FPostSQL.Columns != cols) {
          String sql = "UPDATE " + SQLiteQuoteName(FUpdateTable) + " SET ";
          for (size_t i = 0; i < cols.size(); ++i)
            sql += (i ? ", " : "") + SQLiteQuoteName(FUpdateColumns[cols[i]]) + " = ?";
          sql += " WHERE _rowid_ = ?";
          // The row must still hold what was read: a row changed meanwhile is not overwritten.
          for (size_t c = 0; c < FUpdateColumns.size(); ++c)
            if (!FUpdateColumns[c].empty()) sql += " AND " + SQLiteQuoteName(FUpdateColumns[c]) + " IS ?";
          FPostSQL.Update = std::move(sql);
          FPostSQL.Columns = cols;
        }
        sqlitedb::TStatement st(FConnection, FPostSQL.Update, true);
        int b = 1;
        for (size_t c : cols) st.Bind(b++, ARecord.Values[c]);
        st.Bind(b++, TDBValue::Of(id));
        // The order follows the marks: new values, row id, old values. Both loops over
        // FUpdateColumns must skip the same columns.
        for (size_t c = 0; c < FUpdateColumns.size(); ++c)
          if (!FUpdateColumns[c].empty()) st.Bind(b++, AOriginal->Values[c]);
        st.Step();
        // No row changed means that it was deleted or altered since it was read; the exception
        // makes InSavepoint roll back.
        if (sqlite3_changes(FConnection->Handle()) != 1) DatabaseError(SRecordChanged);
      }
    } else {
      String table = SQLiteQuoteName(FUpdateTable);
      String sql = "INSERT INTO " + table;
      // SQL allows no empty column list, so a row with nothing set is inserted with its defaults.
      if (cols.empty()) {
        sql += " DEFAULT VALUES";
      } else {
        sql += " (";
        for (size_t i = 0; i < cols.size(); ++i) sql += (i ? ", " : "") + SQLiteQuoteName(FUpdateColumns[cols[i]]);
        sql += ") VALUES (";
        for (size_t i = 0; i < cols.size(); ++i) sql += i ? ", ?" : "?";
        sql += ")";
      }
      sqlitedb::TStatement st(FConnection, sql, true);
      int b = 1;
      for (size_t c : cols) st.Bind(b++, ARecord.Values[c]);
      st.Step();
      // Asked for before another insert on the connection can replace it. Inserts made by a
      // trigger do not count once the trigger has ended.
      id = sqlite3_last_insert_rowid(FConnection->Handle());
    }
    // Read the row back: defaults, triggers and the new key.
    if (FPostSQL.Read.empty()) {
      String sql = "SELECT ";
      bool any = false;
      for (size_t c = 0; c < FUpdateColumns.size(); ++c)
        if (!FUpdateColumns[c].empty()) {
          sql += (any ? ", " : "") + SQLiteQuoteName(FUpdateColumns[c]);
          any = true;
        }
      // Keeps the SELECT valid when there is no column to read; the row's existence is still
      // checked.
      if (!any) sql += "1";
      sql += " FROM " + SQLiteQuoteName(FUpdateTable) + " WHERE _rowid_ = ?";
      FPostSQL.Read = std::move(sql);
    }
    sqlitedb::TStatement st(FConnection, FPostSQL.Read, true);
    st.Bind(1, TDBValue::Of(id));
    if (!st.Step()) DatabaseError(SRecordChanged);
    int k = 0;
    for (size_t c = 0; c < FUpdateColumns.size(); ++c)
      if (!FUpdateColumns[c].empty()) {
        TDBValue& v = ARecord.Values[c];
        // k counts the selected columns and c the record's; a column without an origin keeps the
        // value it had.
        v = st.Column(k++);
        // Held as the records read hold it.
        if (v.Kind == TDBValue::vkText && c < FDateColumns.size() && FDateColumns[c]) DBPackDateTimeText(v.Text(), v);
      }
    ARecord.Id = id;
  });
  // A new row lies past the rows read so far: the list has it already.
  if (!AOriginal && !FFetch.Done && ARecord.Id >= FFetch.From) FFetch.Inserted.insert(ARecord.Id);
}

// Deletes under the same condition as an update: the row must still hold the values read, or
// SRecordChanged is raised and the savepoint rolled back.
void TSQLiteDataSet::InternalDelete(const TDBRecord& ARecord) {
  CheckConnected();
  if (FUpdateTable.empty()) DatabaseError(SDataSetReadOnly, this);
  sqlitedb::InSavepoint(FConnection, [&] {
    String sql = "DELETE FROM " + SQLiteQuoteName(FUpdateTable) + " WHERE _rowid_ = ?";
    for (size_t c = 0; c < FUpdateColumns.size(); ++c)
      if (!FUpdateColumns[c].empty()) sql += " AND " + SQLiteQuoteName(FUpdateColumns[c]) + " IS ?";
    sqlitedb::TStatement st(FConnection, sql, true);
    int b = 1;
    st.Bind(b++, TDBValue::Of(ARecord.Id));
    for (size_t c = 0; c < FUpdateColumns.size(); ++c)
      if (!FUpdateColumns[c].empty()) st.Bind(b++, ARecord.Values[c]);
    st.Step();
    if (sqlite3_changes(FConnection->Handle()) != 1) DatabaseError(SRecordChanged);
  });
  // The row is gone, so its id must not lower the remaining count or hide a later row that SQLite
  // gives the same id.
  FFetch.Inserted.erase(ARecord.Id);
}

// ---------------------------------------------------------------- query

TSQLiteQuery::TSQLiteQuery(TComponent* AOwner) : TSQLiteDataSet(AOwner), FParams(std::make_unique<TParams>(this)) {}

// Closed here while FParams still exists; by the time the base destructor runs it has been
// destroyed.
TSQLiteQuery::~TSQLiteQuery() { Close(); }

void TSQLiteQuery::SetSQL(const String& Value) {
  if (Value == FSQL) return;
  Close();
  FSQL = Value;
  // The values are copied out before Clear, then given back by name, so editing the statement
  // keeps the parameters that remain in it.
  std::vector<std::pair<String, Variant>> old;
  for (int i = 0; i < FParams->Count(); ++i) old.emplace_back(FParams->Items(i)->Name(), FParams->Items(i)->Value());
  FParams->BeginUpdate();
  FParams->Clear();
  for (const String& n : sqlitedb::ScanParamNames(Value)) {
    TParam* p = FParams->AddParam(n);
    for (auto& o : old)
      if (sqlitedb::SameText(o.first, n)) p->SetValue(o.second);
  }
  FParams->EndUpdate();
}

// A query has no condition of its own, so AWhere and ABinds stay untouched. Closing semicolons are
// cut off because InternalLoad may put the text in parentheses, where one would be a syntax error.
String TSQLiteQuery::SelectSQL(String& AWhere, std::vector<TDBValue>& ABinds) {
  (void)AWhere, (void)ABinds;
  String sql = TrimRight(FSQL);
  while (!sql.empty() && sql.back() == ';') sql.pop_back();
  if (Trim(sql).empty()) DatabaseError("No SQL statement available", this);
  return sql;
}

// A field of the active master dataset comes before a parameter of the same name. When neither
// exists, AFound is false and the value is null.
Variant TSQLiteQuery::ParamValue(const String& AName, bool& AFound) {
  TDataSource* src = DataSource();
  TDataSet* master = src ? src->DataSet() : nullptr;
  if (master && master->Active())
    if (TField* f = master->FindField(AName)) {
      AFound = true;
      return f->Value();
    }
  TParam* p = FParams->FindParam(AName);
  AFound = p != nullptr;
  return p ? p->Value() : Variant::Null();
}

String TSQLiteQuery::MasterFieldNames() const {
  String r;
  for (int i = 0; i < FParams->Count(); ++i) r += (i ? ";" : "") + FParams->Items(i)->Name();
  return r;
}

// Runs the statement to its end and discards rows it returns. The count is that of the latest
// INSERT, UPDATE or DELETE on the connection.
int TSQLiteQuery::ExecSQL() {
  if (!Connection()) DatabaseError("Missing Connection", this);
  Connection()->Open();
  String where;
  std::vector<TDBValue> binds;
  sqlitedb::TStatement st(Connection(), SelectSQL(where, binds));
  for (int i = 1; i <= sqlite3_bind_parameter_count(st.Get()); ++i) {
    const char* name = sqlite3_bind_parameter_name(st.Get(), i);
    bool found = false;
    // name + 1 leaves out the prefix character; a mark without a name is bound as null.
    st.Bind(i, sqlitedb::VariantToDB(name ? ParamValue(name + 1, found) : Variant::Null()));
  }
  while (st.Step()) {
  }
  return sqlite3_changes(Connection()->Handle());
}

// ---------------------------------------------------------------- table

TSQLiteTable::TSQLiteTable(TComponent* AOwner) : TSQLiteDataSet(AOwner) {}

// Closed here while the table's own overrides can still be called; in the base destructor they are
// gone.
TSQLiteTable::~TSQLiteTable() { Close(); }

void TSQLiteTable::SetTableName(const String& Value) {
  if (Value == FTableName) return;
  Close();
  FTableName = Value;
}

// The pairs are read again by each SelectSQL, so an open table needs only a refresh to follow the
// new link.
void TSQLiteTable::SetMasterFields(const String& Value) {
  if (Value == FMasterFields) return;
  FMasterFields = Value;
  if (Active()) Refresh();
}

// Each item is written detail=master, and a bare name stands for both sides: OrderNo=Id gives
// (OrderNo, Id) and Line gives (Line, Line).
std::vector<std::pair<String, String>> TSQLiteTable::MasterPairs() const {
  std::vector<std::pair<String, String>> r;
  for (const String& item : DBSplitFieldNames(FMasterFields)) {
    size_t eq = item.find('=');
    if (eq == String::npos)
      r.emplace_back(item, item);
    else
      r.emplace_back(Trim(item.substr(0, eq)), Trim(item.substr(eq + 1)));
  }
  return r;
}

String TSQLiteTable::MasterFieldNames() const {
  String r;
  for (auto& p : MasterPairs()) r += (r.empty() ? "" : ";") + p.second;
  return r;
}

String TSQLiteTable::SelectSQL(String& AWhere, std::vector<TDBValue>& ABinds) {
  if (Trim(FTableName).empty()) DatabaseError("Missing TableName", this);
  // The row id comes first because InternalLoad and FetchRows take column 0 for it.
  String sql = "SELECT _rowid_, * FROM " + SQLiteQuoteName(FTableName);
  TDataSource* src = MasterSource();
  TDataSet* master = src ? src->DataSet() : nullptr;
  if (master && master->Active())
    for (auto& p : MasterPairs()) {
      // Condition and value are added together, so marks and values stay in the same order. A null
      // in the master matches no row, since = with null is never true. Without an active master
      // there is no condition and the whole table is selected.
      AWhere += (AWhere.empty() ? "" : " AND ") + SQLiteQuoteName(p.first) + " = ?";
      ABinds.push_back(sqlitedb::VariantToDB(master->FieldByName(p.second)->Value()));
    }
  return sql;
}

// A new detail row takes over the master's values, so it meets the condition that SelectSQL sets.
// Pairs with a missing field or one that cannot be modified are passed over.
void TSQLiteTable::DoNewRecord() {
  TDataSource* src = MasterSource();
  TDataSet* master = src ? src->DataSet() : nullptr;
  if (!master || !master->Active()) return;
  for (auto& p : MasterPairs()) {
    TField* d = FindField(p.first);
    TField* m = master->FindField(p.second);
    if (d && m && d->CanModify()) d->SetValue(m->Value());
  }
}

// ---------------------------------------------------------------- class information

const TClassInfo& TSQLiteConnection::StaticClassInfo() {
  // Built on the first call and shared afterwards; the parent's information is fetched at that
  // moment, which avoids depending on the order in which static objects are set up.
  static const TClassInfo info = [] {
    TPublisher<TSQLiteConnection> p;
    p.Str("DatabaseName", &TSQLiteConnection::DatabaseName, &TSQLiteConnection::SetDatabaseName);
    p.Int("BusyTimeout", &TSQLiteConnection::BusyTimeout, &TSQLiteConnection::SetBusyTimeout, 5000);
    return p.Build("TSQLiteConnection", &TComponent::StaticClassInfo());
  }();
  return info;
}

const TClassInfo& TSQLiteDataSet::StaticClassInfo() {
  static const TClassInfo info = TPublisher<TSQLiteDataSet>().Build("TSQLiteDataSet", &TDataSet::StaticClassInfo());
  return info;
}

const TClassInfo& TSQLiteQuery::StaticClassInfo() {
  static const TClassInfo info = [] {
    TPublisher<TSQLiteQuery> p;
    p.Str("SQL", &TSQLiteQuery::SQL, &TSQLiteQuery::SetSQL);
    // There is no setter: the list belongs to the query, and callers change its contents.
    p.Obj("Params", &TSQLiteQuery::Params, nullptr, &TParams::StaticClassInfo());
    return p.Build("TSQLiteQuery", &TSQLiteDataSet::StaticClassInfo());
  }();
  return info;
}

const TClassInfo& TSQLiteTable::StaticClassInfo() {
  static const TClassInfo info = [] {
    TPublisher<TSQLiteTable> p;
    p.Str("TableName", &TSQLiteTable::TableName, &TSQLiteTable::SetTableName);
    p.Str("MasterFields", &TSQLiteTable::MasterFields, &TSQLiteTable::SetMasterFields);
    return p.Build("TSQLiteTable", &TSQLiteDataSet::StaticClassInfo());
  }();
  return info;
}
