// The dataset class library: datasets, fields, data sources and data links.
//
// Files of this library:
//   DB.h / DB.cpp            fields, the dataset base, data sources and links, parameters
//   DBFilter.h / DBFilter.cpp the dataset filter language (parsed, never pasted into SQL)
//   SQLiteDB.h / SQLiteDB.cpp the SQLite connection, query and table
//
// A dataset keeps the records it has read in memory, in the order its source
// gave them; navigation, RecNo, bookmarks, Locate and Lookup work on that list.
// A descendant fills the list (InternalLoad) and writes edits back (InternalPost,
// InternalDelete). A source may give its records on demand: the first ones on
// opening, the next ones (InternalFetch) as a move, a read position or a link's
// window reaches past those read; Last, Append, Locate, Lookup and a bookmark
// not among those read read them all, and the count of those not yet read is
// asked of the source (InternalRemainingCount) only when a caller needs the
// list's length.
//
// Events a data link hears, in this order (nothing else is promised):
//   Open                 ActiveChanged
//   Close                (Cancel's events when editing) ActiveChanged
//   Next, Prior, MoveBy  CheckBrowseMode, then DataSetScrolled(Distance) when the
//                        cursor moved; Distance is how far the link's window of
//                        BufferCount records moved (0 when the cursor stayed inside it)
//   First, Last, RecNo, Locate, GotoBookmark
//                        the same: a jump is a scroll, whether the record was
//                        read before or is read for the move
//   Edit                 EditingChanged, RecordChanged(nullptr)
//   Insert, Append       CheckBrowseMode, EditingChanged, DataSetChanged
//   a field written      RecordChanged(Field)
//   Post                 UpdateData, (the record is written) EditingChanged, DataSetChanged
//   Cancel               EditingChanged, DataSetChanged
//                        While the DataSetChanged of a Post or Cancel of an edit
//                        (not an insert) is heard, ChangedRecordPosition() names
//                        the current record: its values alone changed, and no
//                        record moved. It is -1 during every other event.
//   Delete               (Cancel's events when inserting; EditingChanged when editing)
//                        DataSetChanged
//   Refresh, a new Filter or Filtered, the master record moved
//                        CheckBrowseMode, DataSetChanged
//   FocusControl         FocusControl(Field)
//   EnableControls back at 0 after events were held: ActiveChanged when Active
//                        changed meanwhile, else EditingChanged when the state
//                        changed, then DataSetChanged while the dataset is active.
// A failed Post raises before EditingChanged: the record stays in edit with the
// user's values.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/rtl/Components.h"
#include "platform/rtl/Persistent.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variants.h"

QM_DECLARE_EXCEPTION(EDatabaseError, Exception);

class TDataSet;
class TDataSource;
class TDataLink;
class TField;
class TBulkArena;

// Raises EDatabaseError; with a component the message starts with its name and ": ".
[[noreturn]] void DatabaseError(const String& Message, const TComponent* Component = nullptr);

// The class library's texts.
extern const char* const SCircularDataLink;       // "Circular datalinks are not allowed"
extern const char* const SRecordChanged;          // "Record not found or changed by another user"
extern const char* const SFieldNotFound;          // "Field '%s' not found"
extern const char* const SDataSetClosed;          // "Cannot perform this operation on a closed dataset"
extern const char* const SDataSetReadOnly;        // "Cannot modify a read-only dataset"
extern const char* const SNotEditing;             // "Dataset not in edit or insert mode"
extern const char* const SFieldReadOnly;          // "Field '%s' cannot be modified"
extern const char* const SInvalidBookmark;        // "Invalid bookmark"
extern const char* const SDataSetEmpty;           // "Cannot perform this operation on an empty dataset"
extern const char* const SLookupInfoError;        // "Lookup information for field '%s' is incomplete"
extern const char* const SFieldRangeError;        // "%s is not a valid value for field '%s'. The allowed range is %s to %s"
extern const char* const SInvalidFieldValue;      // "'%s' is not a valid value for field '%s'"

// The class library's 36 field types, in its numbering.
enum TFieldType : uint8_t {
  ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD, ftDate, ftTime,
  ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic, ftFmtMemo, ftParadoxOle, ftDBaseOle,
  ftTypedBinary, ftCursor, ftFixedChar, ftWideString, ftLargeint, ftADT, ftArray, ftReference, ftDataSet,
  ftOraBlob, ftOraClob, ftVariant, ftInterface, ftIDispatch, ftGuid,
};

enum TFieldKind : uint8_t { fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate };

enum TDataSetState : uint8_t {
  dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields, dsFilter, dsNewValue, dsOldValue, dsCurValue,
  dsBlockRead, dsInternalCalc, dsOpening,
};

// Left, right, centre: the numbering of the window system's TAlignment.
enum TFieldAlignment : uint8_t { faLeftJustify, faRightJustify, faCenter };

enum TLocateOption : uint8_t { loCaseInsensitive, loPartialKey };
using TLocateOptions = uint8_t;  // bit per option
constexpr TLocateOptions LocateOption(TLocateOption o) { return TLocateOptions(1u << o); }

using TBookmark = std::vector<uint8_t>;
using TBookmarkStr = String;  // the bookmark's bytes in a text

// A value as the store holds it, before a field gives it its type. A record
// holds one per column: an integer, a float and the place of a text's bytes
// share one word (Kind tells which one is there). Kind, Int and Float are
// read freely; a value is changed whole, by assigning another to it.
//
// A text or blob is its bytes (zero bytes included) and their length; an
// empty text is a text, not null. Its bytes are either the value's own or,
// for a record read from a source, kept by the block its record's values
// came from (see TDBValueBlocks): copying or moving such a value makes the
// copy own its bytes, so no value outlives the bytes it names.
//
// A date or time column's text of one of the forms "YYYY-MM-DD", "HH:MM:SS",
// "HH:MM:SS.mmm", "YYYY-MM-DD HH:MM:SS" and "YYYY-MM-DD HH:MM:SS.mmm" naming a
// valid date and time is read as vkDateTime: its parts packed in Int, so that
// a record holds no text of its own for it and its date and time are read
// without parsing. It stands for exactly that text (DBStoredText gives it
// back, and it is written back as that text); any other text stays vkText.
struct TDBValue {
  enum TKind : uint8_t { vkNull, vkInteger, vkFloat, vkText, vkBlob, vkDateTime };
  TKind Kind = vkNull;

private:
  bool FOwnsBytes = false;  // the bytes are the value's own (freed with it)
  uint32_t FLength = 0;     // of a text or blob

public:
  union {
    int64_t Int = 0;
    double Float;
    const char* Bytes;  // a text's or blob's; read through Text()
  };

  TDBValue() = default;
  TDBValue(const TDBValue& AOther) : Kind(AOther.Kind), Int(AOther.Int) {
    if (AOther.HasBytes()) SetOwnBytes(AOther.Text());
  }
  TDBValue(TDBValue&& AOther) : Kind(AOther.Kind), Int(AOther.Int) {
    if (!AOther.HasBytes()) return;
    if (AOther.FOwnsBytes) {
      FOwnsBytes = true;
      FLength = AOther.FLength;
      AOther.FOwnsBytes = false;
      AOther.Kind = vkNull;
      AOther.FLength = 0;
      AOther.Int = 0;
    } else {
      SetOwnBytes(AOther.Text());  // the block's bytes stay with the block
    }
  }
  TDBValue& operator=(const TDBValue& AOther) {
    if (this != &AOther) *this = TDBValue(AOther);
    return *this;
  }
  TDBValue& operator=(TDBValue&& AOther) {
    if (this == &AOther) return *this;
    if (AOther.HasBytes() && !AOther.FOwnsBytes) return *this = TDBValue(AOther);
    FreeBytes();
    Kind = std::exchange(AOther.Kind, vkNull);
    FOwnsBytes = std::exchange(AOther.FOwnsBytes, false);
    FLength = std::exchange(AOther.FLength, 0);
    Int = std::exchange(AOther.Int, 0);
    return *this;
  }
  ~TDBValue() { FreeBytes(); }

  static TDBValue Null() { return {}; }
  static TDBValue Of(int64_t v) { TDBValue r; r.Kind = vkInteger; r.Int = v; return r; }
  static TDBValue OfFloat(double v) { TDBValue r; r.Kind = vkFloat; r.Float = v; return r; }
  static TDBValue OfText(std::string_view v) { return WithBytes(vkText, v); }
  static TDBValue OfBlob(std::string_view v) { return WithBytes(vkBlob, v); }
  static TDBValue OfDateTime(int64_t APacked) { TDBValue r; r.Kind = vkDateTime; r.Int = APacked; return r; }
  bool IsNull() const { return Kind == vkNull; }
  // The bytes of a text or blob; empty for any other value. Never a null
  // pointer: an empty text is bound as an empty text, not as NULL.
  std::string_view Text() const { return HasBytes() ? std::string_view(Bytes, FLength) : std::string_view("", 0); }
  String TextString() const { return String(Text()); }

private:
  friend class TDBValueBlocks;
  bool HasBytes() const { return (Kind == vkText || Kind == vkBlob) && FLength > 0; }
  static TDBValue WithBytes(TKind AKind, std::string_view ABytes) {
    TDBValue r;
    r.Kind = AKind;
    r.Bytes = nullptr;
    if (!ABytes.empty()) r.SetOwnBytes(ABytes);
    return r;
  }
  // Kind is already that of a text or blob.
  void SetOwnBytes(std::string_view ABytes);
  void FreeBytes() noexcept {
    if (FOwnsBytes) delete[] Bytes;
  }
};
static_assert(sizeof(TDBValue) == 16);

// The stored values of one record. Records read together take their values
// from one shared block (one allocation for many records instead of one
// each), and their texts' bytes from that block's pages of text; a record's
// values are still its own: a copy (as an edit makes) owns its values and
// their bytes, and a block is freed, with its texts, when the last of its
// records goes.
class TDBValues {
public:
  // Where the values live: this head, then the values. Each user (a record's
  // values, or the blocks handing them out) holds one use; the values
  // themselves are made and destroyed by the record that has them, the texts'
  // pages with the block.
  struct TextPage;
  struct Block {
    std::atomic<uint32_t> Uses{1};
    uint32_t Values = 0;  // a record's
    TextPage* Texts = nullptr;
    bool Bulk = false;  // the block and its pages came from a TBulkArena
    ~Block();
  };

  TDBValues() = default;
  explicit TDBValues(size_t ACount);  // values of their own, all null
  TDBValues(const TDBValues& AOther);
  TDBValues(TDBValues&& AOther) noexcept
      : FBlock(std::exchange(AOther.FBlock, nullptr)), FData(std::exchange(AOther.FData, nullptr)) {}
  TDBValues& operator=(const TDBValues& AOther);
  TDBValues& operator=(TDBValues&& AOther) noexcept {
    if (this != &AOther) {
      if (FBlock) Release();
      FBlock = std::exchange(AOther.FBlock, nullptr);
      FData = std::exchange(AOther.FData, nullptr);
    }
    return *this;
  }
  ~TDBValues() {
    if (FBlock) Release();
  }

  size_t size() const { return FBlock ? FBlock->Values : 0; }
  bool empty() const { return FBlock == nullptr; }
  TDBValue& operator[](size_t AIndex) { return FData[AIndex]; }
  const TDBValue& operator[](size_t AIndex) const { return FData[AIndex]; }
  TDBValue& at(size_t AIndex);
  const TDBValue& at(size_t AIndex) const;
  TDBValue* begin() { return FData; }
  TDBValue* end() { return FData + size(); }
  const TDBValue* begin() const { return FData; }
  const TDBValue* end() const { return FData + size(); }
  // Keeps the first values; new ones are null.
  void resize(size_t ACount);

private:
  friend class TDBValueBlocks;
  void Release() noexcept;
  // Every record with values has a block; the block knows how many values a
  // record of it has, so a record is two words.
  Block* FBlock = nullptr;
  TDBValue* FData = nullptr;
};

// Hands out the values of records read one after another, each record's
// from a block shared with its neighbours. Blocks grow from a few records to
// a few hundred, so a short list does not hold room for a long one. With an
// arena (which must outlive the TDBValueBlocks, not its records) the blocks
// and their texts' pages come from it: a long list, read in parts, then lies
// in the arena's large regions.
class TDBValueBlocks {
public:
  explicit TDBValueBlocks(size_t AColumns, TBulkArena* AArena = nullptr) : FColumns(AColumns), FArena(AArena) {}
  ~TDBValueBlocks();
  TDBValueBlocks(const TDBValueBlocks&) = delete;
  TDBValueBlocks& operator=(const TDBValueBlocks&) = delete;
  // The next record's values, all null.
  TDBValues Next();
  // Makes a value of the record Next gave last a text or blob (AKind) whose
  // bytes the record's block keeps beside its neighbours' texts.
  void SetText(TDBValue& AValue, TDBValue::TKind AKind, std::string_view ABytes);

private:
  size_t FColumns;
  TBulkArena* FArena;
  TDBValues::Block* FBlock = nullptr;
  size_t FUsed = 0, FCapacity = 0;  // in records
  size_t FNextRecords = 8;          // the next block's size in records
  char* FTextPos = nullptr;         // the free room of the block's current page of text
  char* FTextEnd = nullptr;
  size_t FNextTextPage = 0;         // the block's next page's size
  size_t FRecords = 0, FTextBytes = 0;  // handed out so far, and their texts' bytes
};

// One record of a dataset: its identity (the row id where the source has one)
// and one stored value per column.
struct TDBRecord {
  int64_t Id = 0;
  TDBValues Values;
};

// A column as the source describes it.
struct TFieldDef {
  String Name;
  TFieldType DataType = ftUnknown;
  int Size = 0;
  bool Required = false;
  bool ReadOnly = false;
};

// ---------------------------------------------------------------- fields

class TField : public TComponent {
  QM_DECLARE_CLASSINFO()
public:
  explicit TField(TComponent* AOwner = nullptr);
  ~TField() override;

  TDataSet* DataSet() const { return FDataSet; }
  // Adds the field to a dataset's field list (a persistent field); the dataset
  // must be closed.
  void SetDataSet(TDataSet* Value);
  const String& FieldName() const { return FFieldName; }
  void SetFieldName(const String& Value);
  TFieldType DataType() const { return FDataType; }
  TFieldKind FieldKind() const { return FFieldKind; }
  void SetFieldKind(TFieldKind Value);
  // 1-based column of a data field; 0 for others and before opening.
  int FieldNo() const { return FColumn + 1; }
  int Index() const;
  int Size() const { return FSize; }
  void SetSize(int Value) { FSize = Value; }
  String DisplayLabel() const { return FDisplayLabel.empty() ? FFieldName : FDisplayLabel; }
  void SetDisplayLabel(const String& Value) { FDisplayLabel = Value; }
  int DisplayWidth() const { return FDisplayWidth > 0 ? FDisplayWidth : GetDefaultWidth(); }
  void SetDisplayWidth(int Value) { FDisplayWidth = Value; }
  TFieldAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TFieldAlignment Value) { FAlignment = Value; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value) { FReadOnly = Value; }
  bool Required() const { return FRequired; }
  void SetRequired(bool Value) { FRequired = Value; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value) { FVisible = Value; }
  const String& EditMask() const { return FEditMask; }
  void SetEditMask(const String& Value) { FEditMask = Value; }

  // Lookup fields: the value is LookupResultField of the LookupDataSet record
  // whose LookupKeyFields equal this dataset's KeyFields.
  TDataSet* LookupDataSet() const { return FLookupDataSet; }
  void SetLookupDataSet(TDataSet* Value);
  const String& LookupKeyFields() const { return FLookupKeyFields; }
  void SetLookupKeyFields(const String& Value);
  const String& LookupResultField() const { return FLookupResultField; }
  void SetLookupResultField(const String& Value);
  const String& KeyFields() const { return FKeyFields; }
  void SetKeyFields(const String& Value);
  bool Lookup() const { return FFieldKind == fkLookup; }

  // The value of the dataset's active record. A stored value that does not
  // convert to the field's type reads Null here and through the typed
  // accessors, and shows as stored in AsString, Text and DisplayText.
  Variant Value() const;
  void SetValue(const Variant& Value);
  bool IsNull() const;
  void Clear() { SetValue(Variant::Null()); }
  String AsString() const;
  void SetAsString(const String& Value);
  int AsInteger() const;
  void SetAsInteger(int Value) { SetValue(Variant(Value)); }
  int64_t AsLargeInt() const;
  void SetAsLargeInt(int64_t Value) { SetValue(Variant(Value)); }
  double AsFloat() const;
  void SetAsFloat(double Value) { SetValue(Variant(Value)); }
  Currency AsCurrency() const;
  void SetAsCurrency(Currency Value) { SetValue(Variant::FromCurrency(Value)); }
  bool AsBoolean() const;
  void SetAsBoolean(bool Value) { SetValue(Variant(Value)); }
  TDateTime AsDateTime() const;
  void SetAsDateTime(TDateTime Value) { SetValue(Variant::FromDate(Value)); }
  // The editing text and the display text (DisplayFormat where the type has one).
  String Text() const { return GetText(false); }
  void SetText(const String& Value) { SetAsString(Value); }
  String DisplayText() const { return GetText(true); }

  bool CanModify() const;
  virtual bool IsBlob() const { return false; }
  // Whether a typed character is acceptable for the field's type.
  virtual bool IsValidChar(char32_t C) const;
  void FocusControl();

  // The stored value and the field's typed value; Ok false when the stored
  // value has no form of the field's type.
  virtual Variant FromStored(const TDBValue& AStored, bool& Ok) const;
  virtual TDBValue ToStored(const Variant& AValue) const;
  // The value a text stands for (raises EDatabaseError when it stands for none).
  virtual Variant ParseText(const String& AText) const;

protected:
  void SetDataType(TFieldType Value) { FDataType = Value; }
  virtual String FormatValue(const Variant& AValue, bool ADisplay) const;
  virtual int GetDefaultWidth() const { return 10; }
  virtual void CheckRange(const Variant& AValue) const { (void)AValue; }
  const TDBValue* Stored() const;
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  friend class TDataSet;
  Variant LookupValue() const;
  Variant TypedValue(const TDBValue& AStored) const;
  String GetText(bool ADisplay) const;
  TDataSet* FDataSet = nullptr;
  String FFieldName;
  TFieldType FDataType = ftUnknown;
  TFieldKind FFieldKind = fkData;
  int FColumn = -1;
  int FSize = 0;
  String FDisplayLabel;
  int FDisplayWidth = 0;
  TFieldAlignment FAlignment = faLeftJustify;
  bool FReadOnly = false;
  bool FRequired = false;
  bool FVisible = true;
  bool FDefault = false;  // made by the dataset when it opened
  bool FColumnReadOnly = false;
  String FEditMask;
  TDataSet* FLookupDataSet = nullptr;
  String FLookupKeyFields, FLookupResultField, FKeyFields;
  // A lookup field's key fields found once per field list, and its results
  // by key kept while the lookup dataset's records stay as they are (a list
  // shows the same few lookup records on many rows).
  struct TLookupCache;
  mutable std::unique_ptr<TLookupCache> FLookupCache;
};

class TStringField : public TField {
  QM_DECLARE_CLASSINFO()
public:
  explicit TStringField(TComponent* AOwner = nullptr);
  Variant FromStored(const TDBValue& AStored, bool& Ok) const override;
  TDBValue ToStored(const Variant& AValue) const override;

protected:
  int GetDefaultWidth() const override { return Size() > 0 ? Size() : 20; }
};

class TWideStringField : public TStringField {
  QM_DECLARE_CLASSINFO()
public:
  explicit TWideStringField(TComponent* AOwner = nullptr);
};

class TNumericField : public TField {
  QM_DECLARE_CLASSINFO()
public:
  explicit TNumericField(TComponent* AOwner = nullptr);
  const String& DisplayFormat() const { return FDisplayFormat; }
  void SetDisplayFormat(const String& Value) { FDisplayFormat = Value; }
  const String& EditFormat() const { return FEditFormat; }
  void SetEditFormat(const String& Value) { FEditFormat = Value; }
  bool IsValidChar(char32_t C) const override;

private:
  String FDisplayFormat, FEditFormat;
};

// Integer fields: the value's width follows the type; MinValue and MaxValue
// both 0 mean no range.
class TIntegerField : public TNumericField {
  QM_DECLARE_CLASSINFO()
public:
  explicit TIntegerField(TComponent* AOwner = nullptr);
  int64_t MinValue() const { return FMinValue; }
  void SetMinValue(int64_t Value) { FMinValue = Value; }
  int64_t MaxValue() const { return FMaxValue; }
  void SetMaxValue(int64_t Value) { FMaxValue = Value; }
  Variant FromStored(const TDBValue& AStored, bool& Ok) const override;
  TDBValue ToStored(const Variant& AValue) const override;

  Variant ParseText(const String& AText) const override;

protected:
  String FormatValue(const Variant& AValue, bool ADisplay) const override;
  void CheckRange(const Variant& AValue) const override;
  int GetDefaultWidth() const override { return 11; }
  virtual int64_t TypeMin() const { return INT32_MIN; }
  virtual int64_t TypeMax() const { return INT32_MAX; }
  virtual Variant MakeValue(int64_t v) const { return Variant(int(v)); }

private:
  int64_t FMinValue = 0, FMaxValue = 0;
};

class TSmallintField : public TIntegerField {
  QM_DECLARE_CLASSINFO()
public:
  explicit TSmallintField(TComponent* AOwner = nullptr);

protected:
  int64_t TypeMin() const override { return -32768; }
  int64_t TypeMax() const override { return 32767; }
  Variant MakeValue(int64_t v) const override { return Variant::FromInt(varSmallint, v); }
  int GetDefaultWidth() const override { return 6; }
};

class TWordField : public TIntegerField {
  QM_DECLARE_CLASSINFO()
public:
  explicit TWordField(TComponent* AOwner = nullptr);

protected:
  int64_t TypeMin() const override { return 0; }
  int64_t TypeMax() const override { return 65535; }
  Variant MakeValue(int64_t v) const override { return Variant::FromInt(varWord, v); }
  int GetDefaultWidth() const override { return 5; }
};

class TAutoIncField : public TIntegerField {
  QM_DECLARE_CLASSINFO()
public:
  explicit TAutoIncField(TComponent* AOwner = nullptr);
};

class TLargeintField : public TIntegerField {
  QM_DECLARE_CLASSINFO()
public:
  explicit TLargeintField(TComponent* AOwner = nullptr);

protected:
  int64_t TypeMin() const override { return INT64_MIN; }
  int64_t TypeMax() const override { return INT64_MAX; }
  Variant MakeValue(int64_t v) const override { return Variant(v); }
  int GetDefaultWidth() const override { return 15; }
};

// Floating point. Precision (significant digits of the general text form)
// outside 1-15 counts as 15; MinValue and MaxValue both 0 mean no range.
class TFloatField : public TNumericField {
  QM_DECLARE_CLASSINFO()
public:
  explicit TFloatField(TComponent* AOwner = nullptr);
  bool Currency() const { return FCurrency; }
  void SetCurrency(bool Value) { FCurrency = Value; }
  int Precision() const { return FPrecision >= 1 && FPrecision <= 15 ? FPrecision : 15; }
  void SetPrecision(int Value) { FPrecision = Value; }
  double MinValue() const { return FMinValue; }
  void SetMinValue(double Value) { FMinValue = Value; }
  double MaxValue() const { return FMaxValue; }
  void SetMaxValue(double Value) { FMaxValue = Value; }
  Variant FromStored(const TDBValue& AStored, bool& Ok) const override;
  TDBValue ToStored(const Variant& AValue) const override;

  Variant ParseText(const String& AText) const override;

protected:
  String FormatValue(const Variant& AValue, bool ADisplay) const override;
  void CheckRange(const Variant& AValue) const override;

private:
  bool FCurrency = false;
  int FPrecision = 15;
  double FMinValue = 0, FMaxValue = 0;
};

class TCurrencyField : public TFloatField {
  QM_DECLARE_CLASSINFO()
public:
  explicit TCurrencyField(TComponent* AOwner = nullptr);
  // Money is read back exactly as written: four decimals.
  Variant FromStored(const TDBValue& AStored, bool& Ok) const override;
};

// Fixed-point values with four decimals, held as Currency.
class TBCDField : public TNumericField {
  QM_DECLARE_CLASSINFO()
public:
  explicit TBCDField(TComponent* AOwner = nullptr);
  bool Currency() const { return FCurrency; }
  void SetCurrency(bool Value) { FCurrency = Value; }
  int Precision() const { return FPrecision; }
  void SetPrecision(int Value) { FPrecision = Value; }
  ::Currency MinValue() const { return FMinValue; }
  void SetMinValue(::Currency Value) { FMinValue = Value; }
  ::Currency MaxValue() const { return FMaxValue; }
  void SetMaxValue(::Currency Value) { FMaxValue = Value; }
  Variant FromStored(const TDBValue& AStored, bool& Ok) const override;
  TDBValue ToStored(const Variant& AValue) const override;

  Variant ParseText(const String& AText) const override;

protected:
  String FormatValue(const Variant& AValue, bool ADisplay) const override;
  void CheckRange(const Variant& AValue) const override;

private:
  bool FCurrency = false;
  int FPrecision = 0;
  ::Currency FMinValue = 0, FMaxValue = 0;
};

// Stored as 0 and 1.
class TBooleanField : public TField {
  QM_DECLARE_CLASSINFO()
public:
  explicit TBooleanField(TComponent* AOwner = nullptr);
  Variant FromStored(const TDBValue& AStored, bool& Ok) const override;
  TDBValue ToStored(const Variant& AValue) const override;

  Variant ParseText(const String& AText) const override;

protected:
  String FormatValue(const Variant& AValue, bool ADisplay) const override;
  int GetDefaultWidth() const override { return 5; }
};

// Date and time values, stored as ISO-8601 text ("2024-01-15", "13:45:00",
// "2024-01-15 13:45:00", milliseconds only when there are any).
class TDateTimeField : public TField {
  QM_DECLARE_CLASSINFO()
public:
  explicit TDateTimeField(TComponent* AOwner = nullptr);
  const String& DisplayFormat() const { return FDisplayFormat; }
  void SetDisplayFormat(const String& Value) { FDisplayFormat = Value; }
  Variant FromStored(const TDBValue& AStored, bool& Ok) const override;
  TDBValue ToStored(const Variant& AValue) const override;

  Variant ParseText(const String& AText) const override;

protected:
  String FormatValue(const Variant& AValue, bool ADisplay) const override;
  int GetDefaultWidth() const override { return 18; }

private:
  String FDisplayFormat;
};

class TDateField : public TDateTimeField {
  QM_DECLARE_CLASSINFO()
public:
  explicit TDateField(TComponent* AOwner = nullptr);

protected:
  int GetDefaultWidth() const override { return 10; }
};

class TTimeField : public TDateTimeField {
  QM_DECLARE_CLASSINFO()
public:
  explicit TTimeField(TComponent* AOwner = nullptr);

protected:
  int GetDefaultWidth() const override { return 10; }
};

// Binary values; the value is a text holding the bytes.
class TBlobField : public TField {
  QM_DECLARE_CLASSINFO()
public:
  explicit TBlobField(TComponent* AOwner = nullptr);
  bool IsBlob() const override { return true; }
  Variant FromStored(const TDBValue& AStored, bool& Ok) const override;
  TDBValue ToStored(const Variant& AValue) const override;

protected:
  String FormatValue(const Variant& AValue, bool ADisplay) const override;
};

class TMemoField : public TBlobField {
  QM_DECLARE_CLASSINFO()
public:
  explicit TMemoField(TComponent* AOwner = nullptr);
  TDBValue ToStored(const Variant& AValue) const override;

protected:
  String FormatValue(const Variant& AValue, bool ADisplay) const override;
};

class TGraphicField : public TBlobField {
  QM_DECLARE_CLASSINFO()
public:
  explicit TGraphicField(TComponent* AOwner = nullptr);
};

// A value computed over the records (summaries); it has no stored column.
class TAggregateField : public TField {
  QM_DECLARE_CLASSINFO()
public:
  explicit TAggregateField(TComponent* AOwner = nullptr);
  bool Currency() const { return FCurrency; }
  void SetCurrency(bool Value) { FCurrency = Value; }
  const String& DisplayFormat() const { return FDisplayFormat; }
  void SetDisplayFormat(const String& Value) { FDisplayFormat = Value; }

private:
  bool FCurrency = false;
  String FDisplayFormat;
};

// A field object of the class that serves a type (TStringField for ftString, ...).
std::unique_ptr<TField> CreateFieldOfType(TFieldType AType, TComponent* AOwner = nullptr);

// ---------------------------------------------------------------- data links and sources

enum TDataEvent : uint8_t {
  deFieldChange, deRecordChange, deDataSetChange, deDataSetScroll, deLayoutChange, deUpdateRecord, deUpdateState,
  deCheckBrowseMode, dePropertyChange, deFieldListChange, deFocusControl,
};

class TDataLink : public TObject {
public:
  TDataLink() = default;
  ~TDataLink() override;
  TDataLink(const TDataLink&) = delete;
  TDataLink& operator=(const TDataLink&) = delete;
  String ClassName() const override { return "TDataLink"; }

  TDataSource* DataSource() const { return FDataSource; }
  void SetDataSource(TDataSource* Value);
  TDataSet* DataSet() const;
  bool Active() const { return FActive; }
  bool Editing() const { return FEditing; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);
  // The link's window of records around the dataset's current record.
  int BufferCount() const { return FBufferCount; }
  void SetBufferCount(int Value);
  // The current record's place in the window; setting it makes the fields read
  // that record of the window until it is set back.
  int ActiveRecord() const;
  void SetActiveRecord(int Value);
  // Records in the window.
  int RecordCount() const;
  int MoveBy(int Distance);
  // Puts the dataset in edit state when the link and the source allow it.
  bool Edit();
  // Asks the link to write its pending values (UpdateData).
  void UpdateRecord();

protected:
  virtual void ActiveChanged() {}
  virtual void CheckBrowseMode() {}
  virtual void DataSetChanged() { RecordChanged(nullptr); }
  virtual void DataSetScrolled(int Distance) { (void)Distance; DataSetChanged(); }
  virtual void EditingChanged() {}
  virtual void FocusControl(TField* Field) { (void)Field; }
  virtual void LayoutChanged() { DataSetChanged(); }
  virtual void RecordChanged(TField* Field) { (void)Field; }
  virtual void UpdateData() {}

private:
  friend class TDataSource;
  friend class TDataSet;
  void DataEvent(TDataEvent Event, TField* Field);
  void UpdateState();
  // Moves the window so that it holds the current record; answers how far it moved.
  int UpdateWindow();
  TDataSource* FDataSource = nullptr;
  bool FActive = false;
  bool FEditing = false;
  bool FReadOnly = false;
  bool FUpdating = false;
  int FBufferCount = 1;
  int FFirstRecord = 0;
};

class TDataSource : public TComponent {
  QM_DECLARE_CLASSINFO()
public:
  explicit TDataSource(TComponent* AOwner = nullptr);
  ~TDataSource() override;

  TDataSet* DataSet() const { return FDataSet; }
  void SetDataSet(TDataSet* Value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  bool AutoEdit() const { return FAutoEdit; }
  void SetAutoEdit(bool Value) { FAutoEdit = Value; }
  TDataSetState State() const;
  // The dataset edits only when AutoEdit is on.
  void Edit();
  bool IsLinkedTo(const TDataSet* ADataSet) const;
  int LinkCount() const { return int(FLinks.size()); }

  TNotifyEvent OnStateChange;
  std::function<void(TObject* Sender, TField* Field)> OnDataChange;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  friend class TDataLink;
  friend class TDataSet;
  void DataEvent(TDataEvent Event, TField* Field);
  TDataSet* FDataSet = nullptr;
  bool FEnabled = true;
  bool FAutoEdit = true;
  std::vector<TDataLink*> FLinks;
};

// ---------------------------------------------------------------- parameters

class TParam : public TCollectionItem {
  QM_DECLARE_CLASSINFO()
public:
  const String& Name() const { return FName; }
  void SetName(const String& Value) { FName = Value; }
  const Variant& Value() const { return FValue; }
  void SetValue(const Variant& Value) { FValue = Value; }
  bool IsNull() const { return FValue.IsNull() || FValue.IsEmpty(); }
  void Assign(const TPersistent* Source) override;

protected:
  String GetDisplayName() const override { return FName; }

private:
  String FName;
  Variant FValue = Variant::Null();
};

class TParams : public TOwnedCollection {
  QM_DECLARE_CLASSINFO()
public:
  explicit TParams(TPersistent* AOwner = nullptr);
  TParam* Items(int Index) const { return static_cast<TParam*>(TCollection::Items(Index)); }
  TParam* AddParam(const String& AName);
  // Compared without regard to case.
  TParam* FindParam(const String& AName) const;
  // Raises EDatabaseError "Parameter '%s' not found".
  TParam* ParamByName(const String& AName) const;
  // Values of several parameters separated by ";" (a variant array for several).
  Variant ParamValues(const String& ANames) const;
  void SetParamValues(const String& ANames, const Variant& AValues);
};

// ---------------------------------------------------------------- datasets

class TDBFilterExpr;

class TDataSet : public TComponent {
  QM_DECLARE_CLASSINFO()
public:
  explicit TDataSet(TComponent* AOwner = nullptr);
  ~TDataSet() override;

  bool Active() const { return FState != dsInactive; }
  void SetActive(bool Value);
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  TDataSetState State() const { return FState; }

  // Fields.
  int FieldCount() const { return int(FFields.size()); }
  TField* Fields(int Index) const { return FFields.at(size_t(Index)); }
  TField* FindField(const String& AName) const;  // without regard to case
  TField* FieldByName(const String& AName) const;  // raises SFieldNotFound
  // The fields of a ";"-separated list, in its order; raises for an unknown name.
  void GetFieldList(std::vector<TField*>& AList, const String& ANames) const;
  // One value, or a variant array for several names.
  Variant FieldValues(const String& ANames) const;
  void SetFieldValues(const String& ANames, const Variant& AValues);
  int FieldDefCount() const { return int(FFieldDefs.size()); }
  const TFieldDef& FieldDefs(int Index) const { return FFieldDefs.at(size_t(Index)); }

  // Navigation.
  void First();
  void Last();
  void Next() { MoveBy(1); }
  void Prior() { MoveBy(-1); }
  int MoveBy(int Distance);
  // The ends (named Bof and Eof: EOF is the C library's macro).
  bool Bof() const { return FBOF; }
  bool Eof() const { return FEOF; }
  bool IsEmpty() const;
  // Records in the list (a record being inserted is not counted).
  int RecordCount() const;
  // 1-based number of the current record; -1 while inserting or when there is none.
  int RecNo() const;
  void SetRecNo(int Value);
  bool IsSequenced() const { return true; }
  // 0-based position of the current record in the list (a record being
  // inserted included), -1 when there is none; the list's length.
  int CurrentPosition() const { return Active() ? FCurrent : -1; }
  int PositionCount() const { return Active() ? Count() : 0; }

  // Bookmarks: bytes that name a record (the one the fields read); the text
  // form holds the same bytes.
  TBookmark GetBookmark() const;
  void GotoBookmark(const TBookmark& ABookmark);  // raises SInvalidBookmark
  bool BookmarkValid(const TBookmark& ABookmark) const;
  int CompareBookmarks(const TBookmark& A, const TBookmark& B) const;
  TBookmarkStr Bookmark() const;
  void SetBookmark(const TBookmarkStr& Value);

  // Finds the first record whose KeyFields equal KeyValues (one value, or a
  // variant array for several fields); moves to it when found.
  bool Locate(const String& AKeyFields, const Variant& AKeyValues, TLocateOptions AOptions);
  // The ResultFields of the first match, without moving; Null when none.
  Variant Lookup(const String& AKeyFields, const Variant& AKeyValues, const String& AResultFields);

  // Editing.
  void Edit();
  void Insert();
  void Append();
  void Delete();
  void Post();
  void Cancel();
  bool CanModify() const { return Active() && GetCanModify() && !FReadOnly; }
  bool Modified() const { return FModified; }
  // The record whose values alone changed, while the links hear of it (see
  // the event list above); -1 otherwise.
  int ChangedRecordPosition() const { return FChangedRecordPosition; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value) { FReadOnly = Value; }
  // Posts an edit (after asking the links for their values).
  void CheckBrowseMode();
  void UpdateRecord();
  void Refresh();

  // Links.
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return FDisableCount > 0; }

  // Filter text (comparisons, LIKE, BETWEEN, IN, "= NULL", IS [NOT] NULL, AND,
  // OR, NOT, parentheses). A text that does not parse, or names a field the
  // open dataset does not have, raises EDatabaseError and the old filter stays.
  const String& Filter() const { return FFilter; }
  void SetFilter(const String& Value);
  bool Filtered() const { return FFiltered; }
  void SetFiltered(bool Value);

  // The data source whose dataset is this one's master (none in the base).
  virtual TDataSource* GetMasterSource() const { return nullptr; }

  // Makes the fields read the record at a 0-based position of the list without
  // moving the cursor (no link hears of it); -1 goes back to the current record.
  void SetReadPosition(int APosition);
  // The record the fields read (nullptr when none).
  const TDBRecord* ActiveRecordData() const;

  TNotifyEvent AfterOpen, AfterClose, AfterScroll, AfterPost, AfterCancel, AfterDelete, OnNewRecord;

protected:
  // Fills FieldDefs and the records. With AFilter the records are those that pass.
  virtual void InternalLoad(std::vector<TFieldDef>& ADefs, std::vector<TDBRecord>& ARecords,
                            const TDBFilterExpr* AFilter) = 0;
  virtual void InternalClose() {}
  // Whether the records InternalLoad gave are all the source has; when not,
  // InternalFetch gives the next ones.
  virtual bool InternalLoadedAll() const { return true; }
  // Appends up to ACount of the records not yet given; AEnd tells that the
  // source has none left after them.
  virtual void InternalFetch(std::vector<TDBRecord>& ARecords, int ACount, bool& AEnd) {
    (void)ARecords, (void)ACount;
    AEnd = true;
  }
  // How many records the source has not given yet; -1 when it cannot tell
  // without giving them.
  virtual int InternalRemainingCount() { return -1; }
  // Writes the record (AChanged: the columns the user set) and reads it back
  // into ARecord; raises EDatabaseError and leaves ARecord's values on failure.
  virtual void InternalPost(TDBRecord& ARecord, const TDBRecord* AOriginal, const std::vector<bool>& AChanged) = 0;
  virtual void InternalDelete(const TDBRecord& ARecord) = 0;
  virtual bool GetCanModify() const { return false; }
  // A new record's first values (the master's key fields in a detail).
  virtual void DoNewRecord() {}

  // Raises SCircularDataLink when making ASource this dataset's master would
  // close a cycle, or when the chain of masters from ASource meets a data
  // source twice.
  void CheckMasterSource(TDataSource* ASource) const;
  // The master record changed: the records are loaded again.
  void MasterChanged();
  // The data source of the master whose current record selects this dataset's
  // records (checked with CheckMasterSource); a move of the master record that
  // changes the values of MasterFieldNames loads the records again.
  void SetMasterLink(TDataSource* ASource);
  TDataSource* MasterLinkSource() const;
  virtual String MasterFieldNames() const { return String(); }
  void CheckActive() const;
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  friend class TField;
  friend class TDataSource;
  friend class TDataLink;
  void CreateFields();
  void DestroyFields();
  void AddField(TField* AField);
  void RemoveField(TField* AField);
  void DataEvent(TDataEvent Event, TField* Field = nullptr);
  void SetState(TDataSetState Value);
  void Reload(const String& AFilter, bool AFiltered);
  void MoveTo(int APosition, bool AScroll);
  void DropInserted();
  void CheckCanModify() const;
  int FindRecordById(int64_t AId) const;
  int FindRecord(const String& AKeyFields, const Variant& AKeyValues, TLocateOptions AOptions) const;
  void FieldChanged(TField* AField);
  TDBValue* EditValue(const TField* AField);

  std::vector<TField*> FFields;  // the list; default fields are owned through FOwnedFields
  std::vector<std::unique_ptr<TField>> FOwnedFields;
  std::vector<TFieldDef> FFieldDefs;
  // The records read so far: a source that gives them on demand adds to the
  // list from const readers too (a position asked for is read first).
  mutable std::vector<TDBRecord> FRecords;
  mutable bool FFetchedAll = true;
  mutable int FRemaining = -1;  // records the source has not given yet; -1 not asked
  // Reads records until the list holds APosition; false when the source has
  // fewer records.
  bool FetchTo(int APosition) const;
  void FetchAll() const;
  void FetchMore(int ACount) const;
  void LoadedRecords(std::vector<TDBRecord>&& ARecords);
  // The list's length, the records not yet read counted.
  int Count() const;
  mutable std::unordered_map<int64_t, int> FIdIndex;
  mutable bool FIdIndexValid = false;
  // Exact searches for a whole number in one integer field (lookup fields
  // ask one per record shown): the field's values to their first record,
  // built on the first such search after the records changed.
  mutable std::unordered_map<int64_t, int> FKeyIndex;
  mutable const TField* FKeyIndexField = nullptr;
  int FindRecordByWholeNumber(const TField* AField, int64_t AValue) const;
  // Counts every change of the records' list or values (a record posted,
  // inserted, deleted, read from the source, the dataset opened or closed),
  // and of the field list; what is kept from them compares the count.
  mutable uint64_t FRecordsVersion = 0;
  uint64_t FFieldsVersion = 0;
  void RecordsChanged() const;
  std::vector<TDataSource*> FDataSources;
  TDataSetState FState = dsInactive;
  int FCurrent = -1;
  int FCurrentBeforeInsert = -1;
  int FChangedRecordPosition = -1;
  // Tells the links that only the current record's values changed.
  void RecordValuesChanged();
  mutable int FReadPosition = -1;
  bool FBOF = true;
  bool FEOF = true;
  bool FModified = false;
  bool FReadOnly = false;
  TDBRecord FEditRecord;
  TDBRecord FOriginal;
  std::vector<bool> FChanged;
  int FDisableCount = 0;
  bool FEventsHeld = false;
  TDataSetState FDisableState = dsInactive;
  String FFilter;
  bool FFiltered = false;
  std::unique_ptr<TDBFilterExpr> FFilterExpr;
  std::unique_ptr<TDataLink> FMasterLink;
  std::vector<String> FMasterValues;  // the master values of the last load
  std::vector<String> CurrentMasterValues() const;
};

// Number texts of the filter language and the stored texts: "." and ",".
const TFormatSettings& DBInvariantFormat();

// Several field names separated by ";" (blanks around names dropped).
std::vector<String> DBSplitFieldNames(const String& ANames);

// The money units (ten-thousandths, rounded) a stored number reads as.
Currency DBCurrencyUnits(double AValue);
// The date and time a stored ISO-8601 text stands for; false for a text that
// is no date or time (date and time fields read Null then).
bool DBParseIsoDateTime(const String& AText, TDateTime& AValue);
// The same for a stored value: an ISO text, or a date-time kept packed; false
// for any other value and for a text that is no date or time.
bool DBStoredDateTime(const TDBValue& AStored, TDateTime& AValue);
// The text of a text or blob value, and the text a packed date-time stands for.
String DBStoredText(const TDBValue& AStored);
// Packs a date or time column's text into a vkDateTime value when it has one
// of the packed forms (see TDBValue); false leaves AValue as it was.
bool DBPackDateTimeText(std::string_view AText, TDBValue& AValue);
