// Value types, value definitions, the record store and the lookup list.
//
// A value type says how one kind of item value lives in a record buffer: its
// width, how it converts to and from a variant, how two values compare and how
// a value is streamed. Value types have no instances of their own: each class
// has one constant object, and code refers to the class through a pointer to it
// (TqcValueTypeClass), so every operation is a virtual of that object.
//
// The record store keeps its records column-wise. A definition's Offset and
// Size describe the slot of a record laid out as one block (a flags byte, then
// per stored definition a null flag, the data area and an optional display-text
// holder); in memory each stored definition keeps those three parts in arrays
// of its own by record position, and the store a flags byte per record, so a
// record costs the bytes of its values and no allocation of its own. A record
// "without a buffer" is one whose flags byte lacks the allocated bit: every
// slot of it is zero. A column grows as records are written: the records
// behind its end read as zero, so records that nobody wrote cost nothing
// beyond their flags byte (and the slots behind the last record are zero).
// Records 0 and up are the ordinary records; negative indexes are internal
// scratch records (-1 at position 0, -2 at position 1, ...).
//
// The value streams are a file format: little-endian, fixed widths, no null flag.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "controls/qcVariants.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Variants.h"

// Failures of the data controller and its store ("RecordIndex out of range", ...).
QM_DECLARE_EXCEPTION(EqcInvalidDataControllerOperation, Exception);

class TqcValueType;
// A value type class: the one object of that class.
using TqcValueTypeClass = const TqcValueType*;

// The object of value type class T.
template <class T>
TqcValueTypeClass qcValueType() {
  static const T instance;
  return &instance;
}

// Whether value type class A is B or descends from it.
template <class B>
bool qcValueTypeInherits(TqcValueTypeClass A) {
  return dynamic_cast<const B*>(A) != nullptr;
}

// ---------------------------------------------------------------- value types
//
// P is a pointer to an item's data area inside a record buffer (not aligned);
// a "data pointer" is what PrepareValueBuffer makes of it: the holder for held
// types, the data area itself for in-place types.

class TqcValueType {
public:
  TqcValueType() = default;
  TqcValueType(const TqcValueType&) = delete;
  TqcValueType& operator=(const TqcValueType&) = delete;
  virtual ~TqcValueType() = default;
  virtual const char* ClassName() const { return "TqcValueType"; }

  virtual int CompareValues(const void* P1, const void* P2) const;
  virtual void FreeBuffer(void* P) const { (void)P; }
  virtual int GetDataSize() const { return 0; }
  virtual void GetDataValue(const void* P, Variant& Value) const;
  virtual String GetDisplayText(const void* P) const;
  // P points to a display-text slot (a String).
  virtual String GetStoredDisplayText(const void* P) const;
  virtual void ReadDataValue(void* P, TStream& Stream) const;
  virtual void ReadDisplayText(void* P, TStream& Stream) const;
  // Raises the variant's conversion error for a value the type cannot hold.
  virtual void SetDataValue(void* P, const Variant& Value) const { (void)P, (void)Value; }
  virtual void SetStoredDisplayText(void* P, const String& Text) const;
  virtual void WriteDataValue(const void* P, TStream& Stream) const;
  virtual void WriteDisplayText(const void* P, TStream& Stream) const;
  // Two data pointers: negative, zero or positive.
  virtual int Compare(const void* P1, const void* P2) const;
  virtual void GetValueFromData(const void* P, Variant& Value) const { GetDataValue(P, Value); }
  virtual TVarType GetVarType() const { return varVariant; }
  virtual bool IsValueValid(const Variant& Value) const;
  virtual bool IsString() const { return false; }
  virtual void PrepareValueBuffer(const void*& P) const { (void)P; }

  // Empties a display-text slot and frees its text's storage.
  static void FreeStoredDisplayText(void* P);
};

// Held types keep a pointer to a heap holder in the data area.
template <class H>
class TqcHeldValueType : public TqcValueType {
public:
  int GetDataSize() const override { return int(sizeof(void*)); }
  void PrepareValueBuffer(const void*& P) const override { P = Holder(P); }
  int CompareValues(const void* P1, const void* P2) const override { return Compare(Holder(P1), Holder(P2)); }
  void FreeBuffer(void* P) const override;
  void GetValueFromData(const void* P, Variant& Value) const override;

  static H* Holder(const void* P);
  static void SetHolder(void* P, H* h);
  // The holder, allocated when missing.
  static H& Hold(void* P);
};

class TqcStringValueType : public TqcHeldValueType<String> {
public:
  const char* ClassName() const override { return "TqcStringValueType"; }
  void GetDataValue(const void* P, Variant& Value) const override;
  void ReadDataValue(void* P, TStream& Stream) const override;
  void SetDataValue(void* P, const Variant& Value) const override;
  void WriteDataValue(const void* P, TStream& Stream) const override;
  int Compare(const void* P1, const void* P2) const override;
  TVarType GetVarType() const override { return varString; }
  bool IsString() const override { return true; }
};

// 16-bit text. It descends from the 8-bit type only as a class (both answer
// IsString); its holder is a UTF-16 string.
class TqcWideStringValueType : public TqcStringValueType {
public:
  const char* ClassName() const override { return "TqcWideStringValueType"; }
  int CompareValues(const void* P1, const void* P2) const override;
  void FreeBuffer(void* P) const override;
  void GetDataValue(const void* P, Variant& Value) const override;
  void GetValueFromData(const void* P, Variant& Value) const override;
  void ReadDataValue(void* P, TStream& Stream) const override;
  void SetDataValue(void* P, const Variant& Value) const override;
  void WriteDataValue(const void* P, TStream& Stream) const override;
  int Compare(const void* P1, const void* P2) const override;
  TVarType GetVarType() const override { return varOleStr; }
  void PrepareValueBuffer(const void*& P) const override;
};

// A value kept in place as one T: its width, its stream form (T little-endian)
// and its order follow from T; each type converts to and from variants itself.
// Narrow types compare by the difference of the two values, the others answer
// -1, 0 or 1.
template <class T, bool ByDifference = false>
class TqcInPlaceValueType : public TqcValueType {
public:
  int GetDataSize() const override { return int(sizeof(T)); }
  void ReadDataValue(void* P, TStream& Stream) const override;
  void WriteDataValue(const void* P, TStream& Stream) const override;
  int Compare(const void* P1, const void* P2) const override;
};
extern template class TqcInPlaceValueType<int16_t, true>;
extern template class TqcInPlaceValueType<uint16_t, true>;
extern template class TqcInPlaceValueType<uint8_t, true>;
extern template class TqcInPlaceValueType<int32_t>;
extern template class TqcInPlaceValueType<int64_t>;
extern template class TqcInPlaceValueType<double>;

class TqcSmallintValueType : public TqcInPlaceValueType<int16_t, true> {
public:
  const char* ClassName() const override { return "TqcSmallintValueType"; }
  void GetDataValue(const void* P, Variant& Value) const override;
  void SetDataValue(void* P, const Variant& Value) const override;
  TVarType GetVarType() const override { return varSmallint; }
};

class TqcIntegerValueType : public TqcInPlaceValueType<int32_t> {
public:
  const char* ClassName() const override { return "TqcIntegerValueType"; }
  void GetDataValue(const void* P, Variant& Value) const override;
  void SetDataValue(void* P, const Variant& Value) const override;
  TVarType GetVarType() const override { return varInteger; }
};

// A pointer-sized integer: record handles and object references. Its value
// reads as a 64-bit integer; it streams as 8 bytes.
class TqcNativeIntValueType : public TqcIntegerValueType {
public:
  const char* ClassName() const override { return "TqcNativeIntValueType"; }
  int GetDataSize() const override { return int(sizeof(intptr_t)); }
  void GetDataValue(const void* P, Variant& Value) const override;
  void ReadDataValue(void* P, TStream& Stream) const override;
  void SetDataValue(void* P, const Variant& Value) const override;
  void WriteDataValue(const void* P, TStream& Stream) const override;
  int Compare(const void* P1, const void* P2) const override;
  TVarType GetVarType() const override { return varInt64; }

  static intptr_t Read(const void* P);
  static void Write(void* P, intptr_t V);
};

class TqcWordValueType : public TqcInPlaceValueType<uint16_t, true> {
public:
  const char* ClassName() const override { return "TqcWordValueType"; }
  void GetDataValue(const void* P, Variant& Value) const override;
  void SetDataValue(void* P, const Variant& Value) const override;
  TVarType GetVarType() const override { return varWord; }
};

class TqcBooleanValueType : public TqcInPlaceValueType<uint8_t, true> {
public:
  const char* ClassName() const override { return "TqcBooleanValueType"; }
  void GetDataValue(const void* P, Variant& Value) const override;
  void SetDataValue(void* P, const Variant& Value) const override;
  TVarType GetVarType() const override { return varBoolean; }
};

class TqcFloatValueType : public TqcInPlaceValueType<double> {
public:
  const char* ClassName() const override { return "TqcFloatValueType"; }
  void GetDataValue(const void* P, Variant& Value) const override;
  void SetDataValue(void* P, const Variant& Value) const override;
  TVarType GetVarType() const override { return varDouble; }

  static double Read(const void* P);
};

class TqcCurrencyValueType : public TqcInPlaceValueType<int64_t> {
public:
  const char* ClassName() const override { return "TqcCurrencyValueType"; }
  void GetDataValue(const void* P, Variant& Value) const override;
  void SetDataValue(void* P, const Variant& Value) const override;
  TVarType GetVarType() const override { return varCurrency; }
};

class TqcDateTimeValueType : public TqcInPlaceValueType<double> {
public:
  const char* ClassName() const override { return "TqcDateTimeValueType"; }
  void GetDataValue(const void* P, Variant& Value) const override;
  void SetDataValue(void* P, const Variant& Value) const override;
  TVarType GetVarType() const override { return varDate; }
};

class TqcVariantValueType : public TqcHeldValueType<Variant> {
public:
  const char* ClassName() const override { return "TqcVariantValueType"; }
  void GetDataValue(const void* P, Variant& Value) const override;
  void SetDataValue(void* P, const Variant& Value) const override;
  int Compare(const void* P1, const void* P2) const override;
};

// An object reference held in place; the store owns the object and frees it
// with the value. It streams nothing.
class TqcObjectValueType : public TqcNativeIntValueType {
public:
  const char* ClassName() const override { return "TqcObjectValueType"; }
  void FreeBuffer(void* P) const override;
  void ReadDataValue(void* P, TStream& Stream) const override { (void)P, (void)Stream; }
  void WriteDataValue(const void* P, TStream& Stream) const override { (void)P, (void)Stream; }
  TVarType GetVarType() const override { return varInteger; }
};

// ---------------------------------------------------------------- value definitions

class TqcDataStorage;
class TqcValueDefs;

// One stored definition's slots by record position (see the top of the file).
// Pointers into it stay valid until the next record is added, inserted or
// deleted, or the column grows by a write to a record behind its end.
class TqcValueColumn {
public:
  bool Active() const { return FActive; }
  size_t Length() const { return FPresent.size(); }
  bool Present(size_t Pos) const { return Pos < FPresent.size() && FPresent[Pos]; }
  const uint8_t* Data(size_t Pos) const { return FData.data() + Pos * FDataSize; }
  uint8_t* Data(size_t Pos) { return FData.data() + Pos * FDataSize; }

private:
  friend class TqcDataStorage;
  bool FActive = false;
  bool FHasText = false;
  // An 8-bit text column takes its holders from its own chunks (FChunks)
  // instead of one allocation per value: a holder given back is emptied and
  // kept for the next value. Chunks never move, so a data area's holder
  // pointer stays valid while the slots move; they go with the column.
  bool FPooled = false;
  size_t FDataSize = 0;
  std::vector<uint8_t> FPresent;
  std::vector<uint8_t> FData;
  std::vector<String> FTexts;  // only with FHasText
  std::vector<std::unique_ptr<String[]>> FChunks;
  size_t FChunkSize = 0, FChunkUsed = 0;  // of the last chunk
  std::vector<String*> FFreeHolders;
  // A pooled column keeps the texts a load writes packed in pages of its own
  // (a 32-bit length, then the bytes, 4-byte aligned), the data area naming
  // the text with its low bit set instead of a holder: a loaded text costs
  // its bytes and no holder. A holder is made from it when a caller asks for
  // the slot's data pointer or writes the value. Pages never move and go with
  // the column; a packed text that is replaced keeps its bytes until then.
  std::vector<std::unique_ptr<char[]>> FTextPages;
  size_t FTextPageSize = 0, FTextPageUsed = 0;  // of the last page
};

class TqcValueDef : public TObject {
public:
  TqcValueDef(TqcValueDefs* AValueDefs, TqcValueTypeClass AValueTypeClass);
  // Takes the definition out of its list (narrowing the records first).
  ~TqcValueDef() override;
  String ClassName() const override { return "TqcValueDef"; }

  virtual TObject* GetLinkObject() const { return FLinkObject; }
  virtual bool IsStored() const;
  virtual void SetLinkObject(TObject* Value) { FLinkObject = Value; }
  virtual void Assign(const TqcValueDef* Source);

  int Size() const { return FSize; }
  int DataSize() const { return FDataSize; }
  int Offset() const { return FOffset; }
  bool Stored() const { return FStored; }
  void SetStored(bool Value);
  bool TextStored() const { return FTextStored; }
  void SetTextStored(bool Value);
  // Stored and keeping a display text.
  bool EffectiveTextStored() const { return IsStored() && FTextStored; }
  TObject* LinkObject() const { return GetLinkObject(); }
  TqcValueDefs* ValueDefs() const { return FValueDefs; }
  TqcValueTypeClass ValueTypeClass() const { return FValueTypeClass; }
  // The twin in the internal definitions (ordinary definitions only).
  TqcValueDef* InternalTwin() const { return FTwin; }

protected:
  friend class TqcValueDefs;
  friend class TqcDataStorage;
  void CalcSize();

  // The layout as the records have it now: slot size and whether the slot
  // holds a text pointer (Stored and TextStored may have changed since).
  int FSize = 0;
  bool FHasText = false;
  int FDataSize = 0;
  bool FStored = true;
  TObject* FLinkObject = nullptr;
  int FOffset = 0;
  bool FTextStored = false;
  TqcValueDefs* FValueDefs;
  TqcValueTypeClass FValueTypeClass;
  TqcValueDef* FTwin = nullptr;
  TqcValueColumn FColumn;
};

// The twin of an ordinary definition among the internal definitions.
class TqcInternalValueDef : public TqcValueDef {
public:
  using TqcValueDef::TqcValueDef;
  String ClassName() const override { return "TqcInternalValueDef"; }
  TObject* GetLinkObject() const override;
  bool IsStored() const override { return true; }
  TqcValueDef* OrdinaryDef() const { return static_cast<TqcValueDef*>(FLinkObject); }
};

class TqcValueDefs : public TObject {
public:
  TqcValueDefs(TqcDataStorage* AStorage, bool AInternal) : FStorage(AStorage), FInternal(AInternal) {}
  ~TqcValueDefs() override;
  String ClassName() const override { return "TqcValueDefs"; }

  virtual void Changed(TqcValueDef* AValueDef, bool AResyncNeeded);
  virtual void Prepare(int AStartOffset);

  TqcValueDef* Add(TqcValueTypeClass AValueTypeClass, bool AStored, bool ATextStored, TObject* ALinkObject);
  int Count() const { return int(FItems.size()); }
  TqcValueDef* Items(int Index) const { return FItems.at(size_t(Index)); }
  int IndexOf(const TqcValueDef* ADef) const;
  int StoredCount() const;
  int RecordSize() const { return FRecordSize; }
  int StartOffset() const { return FStartOffset; }
  bool IsInternal() const { return FInternal; }
  TqcDataStorage* Storage() const { return FStorage; }

private:
  friend class TqcValueDef;
  friend class TqcDataStorage;
  TqcDataStorage* FStorage;
  bool FInternal;
  std::vector<TqcValueDef*> FItems;  // owned
  int FStartOffset = 1;
  int FRecordSize = 1;
};

// ---------------------------------------------------------------- readers

class TqcValueDefReader : public TObject {
public:
  String ClassName() const override { return "TqcValueDefReader"; }
  virtual String GetDisplayText(TqcValueDef* AValueDef) { (void)AValueDef; return String(); }
  virtual Variant GetValue(TqcValueDef* AValueDef) { (void)AValueDef; return Variant::Null(); }
  virtual bool IsInternal(TqcValueDef* AValueDef) { (void)AValueDef; return false; }
};

// ---------------------------------------------------------------- record store

class TqcDataStorage : public TObject {
public:
  TqcDataStorage();
  ~TqcDataStorage() override;
  String ClassName() const override { return "TqcDataStorage"; }

  virtual void PrepareValueDefs(TqcValueDefs* AValueDefs);
  virtual void ValueDefsChanged(TqcValueDef* AValueDef, bool AResyncNeeded);
  // The internal definitions for a negative index, the ordinary ones otherwise.
  virtual TqcValueDefs* GetValueDefsByRecordIndex(int RecordIndex) const;

  int RecordCount() const { return int(FRecordFlags.size()); }
  void SetRecordCount(int Value);
  int AppendRecord() {
    FRecordFlags.push_back(0);
    return int(FRecordFlags.size()) - 1;
  }
  // Room for Count ordinary records in the record list and in every column,
  // for a load that knows how many it brings: the columns then grow without
  // moving. Nothing else changes.
  void ReserveRecords(int Count);
  void InsertRecord(int Index);
  void DeleteRecord(int RecordIndex);
  int AddInternalRecord();
  int InternalRecordCapacity() const { return int(FInternalRecordFlags.size()); }

  Variant GetValue(int RecordIndex, TqcValueDef* AValueDef);
  void SetValue(int RecordIndex, TqcValueDef* AValueDef, const Variant& Value);
  String GetDisplayText(int RecordIndex, TqcValueDef* AValueDef);
  void SetDisplayText(int RecordIndex, TqcValueDef* AValueDef, const String& Text);
  // Sets a pointer-sized integer definition's value in records From to
  // From + Count - 1 to Value(record index), as SetValue would; one pass for
  // loading a list's record handles.
  void SetNativeIntValues(int From, int Count, TqcValueDef* AValueDef, const std::function<intptr_t(int)>& Value);
  // True when the slot is null; otherwise P is the value type's data pointer.
  bool GetDataPointer(int RecordIndex, TqcValueDef* AValueDef, const void*& P);
  // The data area of an ordinary record's stored, non-null slot, else null; for
  // hot loops, valid only while StructureChanged is off and the index in range.
  // For in-place types: an 8-bit text slot's area may name a packed text
  // instead of a holder (see TqcValueColumn).
  const uint8_t* PresentData(int RecordIndex, const TqcValueDef* AValueDef) const {
    const TqcValueColumn& c = AValueDef->FColumn;
    return c.Present(size_t(RecordIndex)) ? c.Data(size_t(RecordIndex)) : nullptr;
  }
  // 0: the record has no buffer, 1: the slot is null, 2: a value (P as above).
  int GetDataState(int RecordIndex, TqcValueDef* AValueDef, const void*& P);
  // GetDataState for a slot of the 8-bit text type, the value as a view of
  // its text (valid until the slot or its column changes) without making a
  // holder for a text a load kept packed; a value without a holder leaves
  // Text with a null data().
  int GetTextState(int RecordIndex, TqcValueDef* AValueDef, std::string_view& Text);
  int CompareRecords(int RecordIndex1, int RecordIndex2, TqcValueDef* AValueDef);
  void ReadRecord(int RecordIndex, TqcValueDefReader& Reader, bool SkipInternal);
  // Reads one ordinary record after another through the same reader, as
  // ReadRecord does; which definitions are read, the slot each value goes to
  // and which texts are kept are worked out once for the whole load instead of
  // once per value. Worked out again when the structure changed meanwhile.
  // AExclude leaves out the definitions a caller writes itself (see LoadValue).
  class TRecordLoader {
  public:
    TRecordLoader(TqcDataStorage& AStorage, TqcValueDefReader& AReader, bool ASkipInternal,
                  std::function<bool(TqcValueDef*)> AExclude = {});
    void Read(int RecordIndex);

  private:
    struct TItem {
      TqcValueDef* Def;
      TqcValueDef* Slot;  // where the value goes; null when the record keeps none
      bool Text;          // the reader's display text is asked for
    };
    void Plan();
    TqcDataStorage& FStorage;
    TqcValueDefReader& FReader;
    bool FSkipInternal;
    std::function<bool(TqcValueDef*)> FExclude;
    std::vector<TItem> FItems;
    uint64_t FPlannedLayout = 0;
  };
  // Loading a list without a loader's reader: LoadSlot answers the definition
  // whose slot an ordinary record keeps a definition's value in (null when the
  // records keep none); LoadValue stores into that slot of a record appended
  // for the load exactly as SetValue would; LoadString stores a text into a
  // slot of the 8-bit string type, and LoadData answers the data area of a
  // slot of an in-place type to write to, the slot then holding a value;
  // LoadText keeps a display text beside the value where the slot
  // keeps one. Slots stay valid while Layout stays the same.
  TqcValueDef* LoadSlot(TqcValueDef* AValueDef) const { return DefFor(0, AValueDef); }
  void LoadValue(int RecordIndex, TqcValueDef* ASlot, const Variant& Value) {
    StoreValue(ASlot, size_t(RecordIndex), FRecordFlags[size_t(RecordIndex)], Value);
  }
  void LoadString(int RecordIndex, TqcValueDef* ASlot, std::string_view Text);
  // Inlined: a load calls it for most values of every record.
  [[gnu::always_inline]] uint8_t* LoadData(int RecordIndex, TqcValueDef* ASlot) {
    const size_t pos = size_t(RecordIndex);
    TqcValueColumn& c = pos < ASlot->FColumn.FPresent.size() ? ASlot->FColumn : Reach(ASlot, pos);
    FRecordFlags[pos] |= kAllocated;
    c.FPresent[pos] = 1;
    return c.Data(pos);
  }
  void LoadText(int RecordIndex, TqcValueDef* ASlot, const String& Text) {
    if (ASlot->FColumn.FHasText) StoreText(ASlot, size_t(RecordIndex), FRecordFlags[size_t(RecordIndex)], Text);
  }
  uint64_t Layout() const { return FLayout; }
  void IterateValueDefs(int RecordIndex, const std::function<void(TqcValueDef*)>& Proc);
  // Copies every value (and text) of one record into another; the definitions
  // of both are the same items (ordinary and internal twins map to each other).
  void CopyRecord(int FromRecordIndex, int ToRecordIndex);
  void Clear(bool KeepInternal);
  void CheckStructure();
  // Frees every ordinary record's values and buffer, keeping the positions.
  void ClearRecordBuffers();

  bool StoredValuesOnly() const { return FStoredValuesOnly; }
  void SetStoredValuesOnly(bool Value);
  bool StructureChanged() const { return FStructureChanged; }
  TqcValueDefs* ValueDefs() const { return FValueDefs.get(); }
  TqcValueDefs* InternalValueDefs() const { return FInternalValueDefs.get(); }
  // Bytes held by the ordinary records (not counting held strings and variants).
  size_t RecordBufferBytes() const;

  std::function<void(TqcDataStorage* Sender)> OnClearInternalRecords;

private:
  friend class TqcValueDefs;
  friend class TqcValueDef;
  // Record flags: bit 0 = internal record in use, kAllocated = the record has
  // its slots (a "buffer"); 0 = no buffer.
  static constexpr uint8_t kAllocated = 0x80;
  // The flags list of the records of an index's kind, and the position in it;
  // raises for an index out of range.
  std::vector<uint8_t>& FlagsOf(int RecordIndex, size_t& Pos);
  const std::vector<uint8_t>& FlagsOf(int RecordIndex, size_t& Pos) const;
  std::vector<uint8_t>& FlagsOf(TqcValueDefs* Defs) { return Defs->IsInternal() ? FInternalRecordFlags : FRecordFlags; }
  // The definition that applies to a record (the twin for internal records);
  // null when the definition has no slot there.
  TqcValueDef* DefFor(int RecordIndex, TqcValueDef* AValueDef) const;
  // Frees the value and text of one slot and zeroes it.
  static void FreeSlot(TqcValueDef* Def, size_t Pos);
  // Frees every slot of a column and drops its storage.
  static void FreeColumn(TqcValueDef* Def);
  // Frees the value held in a slot's data area and zeroes the area.
  static void FreeData(TqcValueDef* Def, uint8_t* Data);
  // Room for Count values in a column without moving it.
  static void ReserveColumn(TqcValueColumn& C, size_t Count);
  // A pooled column's holder for a new value (empty), and one given back.
  static String* TakeHolder(TqcValueColumn& C);
  static void ReleaseHolder(TqcValueColumn& C, String* H);
  // A pooled column's data area naming a copy of Text in the column's pages.
  static void PackText(TqcValueColumn& C, uint8_t* Data, std::string_view Text);
  // Gives a data area that names a packed text a holder with that text.
  static void Unpack(TqcValueColumn& C, uint8_t* Data);
  // Frees a record's values: it keeps its position but has no buffer.
  void FreeRecord(TqcValueDefs* Defs, size_t Pos);
  void FreeAllRecords(TqcValueDefs* Defs);
  // The column of a stored definition covering Pos, grown as needed.
  static TqcValueColumn& Reach(TqcValueDef* Def, size_t Pos);
  // SetValue and SetDisplayText on a slot already found (Def is DefFor's answer).
  static void StoreValue(TqcValueDef* Def, size_t Pos, uint8_t& Flags, const Variant& Value);
  static void StoreText(TqcValueDef* Def, size_t Pos, uint8_t& Flags, const String& Text);
  // Makes each definition's column match its layout; a column whose shape
  // changes loses its values (the records were freed first).
  void SyncColumns(TqcValueDefs* Defs);
  void AddDef(TqcValueDef* Def);
  void RemoveDef(TqcValueDef* Def);
  void ClearInternalRecords();

  bool FDestroying = false;
  std::vector<uint8_t> FInternalRecordFlags;
  std::unique_ptr<TqcValueDefs> FInternalValueDefs;
  bool FStoredValuesOnly = false;
  std::vector<uint8_t> FRecordFlags;
  std::unique_ptr<TqcValueDefs> FValueDefs;
  bool FStructureChanged = false;
  // Counts changes of the definitions and their slots (added, removed,
  // re-laid out): a loader's plan is of one layout.
  uint64_t FLayout = 0;
};

// ---------------------------------------------------------------- lookup list

struct TqcLookupListItem {
  Variant KeyValue;
  String DisplayText;
};

// Keys in ascending order by the data layer's variant comparison.
class TqcLookupList : public TObject {
public:
  String ClassName() const override { return "TqcLookupList"; }
  void Clear() { FItems.clear(); }
  bool Find(const Variant& AKeyValue, int& Index) const;
  void Insert(int Index, const Variant& AKeyValue, const String& ADisplayText);
  int Count() const { return int(FItems.size()); }
  const TqcLookupListItem& Items(int Index) const { return *FItems.at(size_t(Index)); }

private:
  std::vector<std::unique_ptr<TqcLookupListItem>> FItems;
};
