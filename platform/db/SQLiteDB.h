// Datasets over SQLite.
//
// A connection opens a database file (or ":memory:") with extension loading off
// and an untrusted schema; a database that is busy is waited for at most
// BusyTimeout milliseconds (5 s), then the statement raises. Every value goes
// into a statement as a bound parameter; names are quoted. A connection and its
// datasets are used by one thread at a time.
//
// Field types follow the declared column types: INTEGER (the INTEGER PRIMARY
// KEY is ftAutoInc), BIGINT, SMALLINT, BOOLEAN (0/1), REAL/FLOAT/DOUBLE,
// MONEY/CURRENCY, DECIMAL/NUMERIC, DATE, TIME, DATETIME/TIMESTAMP (ISO-8601 text),
// VARCHAR(n)/CHAR(n) of size n, TEXT of size 0, MEMO, BLOB, IMAGE; other
// declarations follow SQLite's affinity rules, and a column without one takes
// its first value's storage class.
//
// A table, or a query whose columns all come from one table and include its row
// id, is editable: Post writes the changed columns by row id in one
// transaction (a savepoint inside a transaction of the connection) and reads
// the row back. A row changed or deleted meanwhile raises SRecordChanged.
// Anything else is read-only.
//
// A table gives its records on demand, in row id order: a statement reads the
// next ones after the last row id read and is finalised before the call
// returns, so no statement stays open between calls and no lock is held. A
// query reads all its records when it opens.
#pragma once

#include <memory>
#include <unordered_set>

#include "DB.h"
#include "platform/rtl/BulkArena.h"

struct sqlite3;
struct sqlite3_stmt;
class TSQLiteDataSet;

class TSQLiteConnection : public TComponent {
  QM_DECLARE_CLASSINFO()
public:
  explicit TSQLiteConnection(TComponent* AOwner = nullptr);
  ~TSQLiteConnection() override;

  const String& DatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(const String& Value);
  bool Connected() const { return FHandle != nullptr; }
  void SetConnected(bool Value);
  void Open() { SetConnected(true); }
  void Close() { SetConnected(false); }
  int BusyTimeout() const { return FBusyTimeout; }
  void SetBusyTimeout(int Value);

  // Runs statements (several separated by ";" when no parameters are given);
  // answers the rows changed by the last one.
  int ExecSQL(const String& ASQL, const std::vector<Variant>& AParams = {});
  void StartTransaction();
  void Commit();
  void Rollback();
  bool InTransaction() const;

  sqlite3* Handle() const { return FHandle; }
  // Raises EDatabaseError with SQLite's message for a failed call.
  [[noreturn]] void RaiseError(int ACode) const;

  // Statements the datasets' posts and deletes run again and again, kept
  // prepared between uses (reset, their values unbound: no statement runs
  // and no lock is held between calls) and finalised when the connection
  // closes. TakeStatement answers one for the text, or null, and hands over
  // the kept copy of the text (AText) for KeepStatement to take back with it.
  sqlite3_stmt* TakeStatement(const String& ASQL, String& AText);
  void KeepStatement(String&& ASQL, sqlite3_stmt* AStatement);

private:
  void FinalizeStatements();
  std::vector<std::pair<String, sqlite3_stmt*>> FStatements;  // the most recently kept last
  friend class TSQLiteDataSet;
  void AddDataSet(TSQLiteDataSet* ADataSet);
  void RemoveDataSet(TSQLiteDataSet* ADataSet);
  String FDatabaseName;
  sqlite3* FHandle = nullptr;
  int FBusyTimeout = 5000;
  std::vector<TSQLiteDataSet*> FDataSets;
};

class TSQLiteDataSet : public TDataSet {
  QM_DECLARE_CLASSINFO()
public:
  explicit TSQLiteDataSet(TComponent* AOwner = nullptr);
  ~TSQLiteDataSet() override;

  TSQLiteConnection* Connection() const { return FConnection; }
  void SetConnection(TSQLiteConnection* Value);
  // The table the records are written to; empty when the dataset is read-only.
  const String& UpdateTableName() const { return FUpdateTable; }

protected:
  void InternalLoad(std::vector<TFieldDef>& ADefs, std::vector<TDBRecord>& ARecords,
                    const TDBFilterExpr* AFilter) override;
  void InternalPost(TDBRecord& ARecord, const TDBRecord* AOriginal, const std::vector<bool>& AChanged) override;
  void InternalDelete(const TDBRecord& ARecord) override;
  bool InternalLoadedAll() const override { return FFetch.Done; }
  void InternalFetch(std::vector<TDBRecord>& ARecords, int ACount, bool& AEnd) override;
  int InternalRemainingCount() override;
  bool GetCanModify() const override { return !FUpdateTable.empty(); }
  void Notification(TComponent* AComponent, TOperation Operation) override;

  // The statement that gives the records, without a WHERE clause; a condition
  // of the descendant's own goes to AWhere (SQL, its values in ABinds) and is
  // added by the caller. A table's statement starts with its row id.
  virtual String SelectSQL(String& AWhere, std::vector<TDBValue>& ABinds) = 0;
  // Parameters bound by name (":name") before the statement runs.
  virtual Variant ParamValue(const String& AName, bool& AFound) {
    (void)AName;
    AFound = false;
    return Variant::Null();
  }
  // The table a plain table dataset reads; empty for a query.
  virtual String KnownTableName() const { return String(); }

private:
  // Reading a table in row id order, a chunk at a time.
  struct TFetchState {
    String SQL;                      // ends with "_rowid_ >= ? ORDER BY _rowid_ LIMIT ?"
    String CountSQL;                 // the rows from a row id on, counted
    std::vector<TDBValue> Binds;     // the condition's values, before the row id and the limit
    int64_t From = INT64_MIN;        // the next chunk's least row id
    bool Done = true;
    std::unordered_set<int64_t> Inserted;  // rows this dataset added past those read: not read again
    // Where the chunks' values and texts are kept: a long list read chunk by
    // chunk fills a few large regions instead of many small heap blocks.
    std::unique_ptr<TBulkArena> Arena;
  };
  void FetchRows(TFetchState& AState, std::vector<TDBRecord>& ARecords, int ACount);
  void CheckConnected();
  TFetchState FFetch;
  String FUpdateTable;
  std::vector<String> FUpdateColumns;  // the table column of each record column
  std::vector<uint8_t> FDateColumns;   // per record column: a date or time column (texts kept packed)
  int FRowIdColumn = -1;               // the record column holding the row id, -1 for the hidden one
  // The texts of the last post's statements, made once per update table and
  // set of columns written (a grid posts one column, record after record).
  struct TPostSQL {
    std::vector<size_t> Columns;  // those the UPDATE sets
    String Update;                // empty: not made yet
    String Read;                  // the row read back; empty: not made yet
  };
  TPostSQL FPostSQL;
  TSQLiteConnection* FConnection = nullptr;
};

class TSQLiteQuery : public TSQLiteDataSet {
  QM_DECLARE_CLASSINFO()
public:
  explicit TSQLiteQuery(TComponent* AOwner = nullptr);
  ~TSQLiteQuery() override;

  const String& SQL() const { return FSQL; }
  // Closes the dataset and makes one parameter per ":name" (values of names
  // that stay are kept).
  void SetSQL(const String& Value);
  TParams* Params() const { return FParams.get(); }
  TParam* ParamByName(const String& AName) const { return FParams->ParamByName(AName); }
  // A master whose current record's fields fill the parameters of the same names.
  TDataSource* DataSource() const { return MasterLinkSource(); }
  void SetDataSource(TDataSource* Value) { SetMasterLink(Value); }
  TDataSource* GetMasterSource() const override { return DataSource(); }
  // Runs a statement that returns no records; answers the rows changed.
  int ExecSQL();

protected:
  String SelectSQL(String& AWhere, std::vector<TDBValue>& ABinds) override;
  Variant ParamValue(const String& AName, bool& AFound) override;
  String MasterFieldNames() const override;

private:
  String FSQL;
  std::unique_ptr<TParams> FParams;
};

class TSQLiteTable : public TSQLiteDataSet {
  QM_DECLARE_CLASSINFO()
public:
  explicit TSQLiteTable(TComponent* AOwner = nullptr);
  ~TSQLiteTable() override;

  const String& TableName() const { return FTableName; }
  void SetTableName(const String& Value);
  TDataSource* MasterSource() const { return MasterLinkSource(); }
  void SetMasterSource(TDataSource* Value) { SetMasterLink(Value); }
  TDataSource* GetMasterSource() const override { return MasterSource(); }
  // ";"-separated "Detail=Master" pairs (a single name: the same name on both
  // sides): the detail shows the records whose detail fields equal the master's.
  const String& MasterFields() const { return FMasterFields; }
  void SetMasterFields(const String& Value);

protected:
  String SelectSQL(String& AWhere, std::vector<TDBValue>& ABinds) override;
  String KnownTableName() const override { return FTableName; }
  String MasterFieldNames() const override;
  void DoNewRecord() override;

private:
  std::vector<std::pair<String, String>> MasterPairs() const;
  String FTableName;
  String FMasterFields;
};

// A name in double quotes, inner quotes doubled.
String SQLiteQuoteName(const String& AName);
