// Filter criteria: a tree of conditions that decides whether a record passes.
//
// TqcFilterCriteria owns a root list. Each item either compares one data item
// (the item link: a column of the data controller, a grid item, ...) with a value
// by one of 26 operators, or is a nested list that joins its children with AND,
// OR, NOT AND or NOT OR. Descendant criteria connect the tree to real data: they
// read a record's value for an item link and map item links to stream IDs.
//
// The criteria also produce the filter text (plain, with symbols and field names,
// and the caption, with descriptions and field captions), the binary stream that
// stores them (filter files, the "Criteria" property, "Hex:" texts), and the lists
// of distinct values offered in filter drop-downs.
//
// Every change notifies through Changed; BeginUpdate/EndUpdate defer it, and
// EndUpdate notifies once the lock count is back to 0.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/rtl/Persistent.h"
#include "platform/rtl/StringList.h"  // TNotifyEvent
#include "platform/rtl/Variants.h"

// Stored as one byte; the numbers are stream values.
enum TqcFilterOperatorKind : uint8_t {
  foEqual, foNotEqual, foLess, foLessEqual, foGreater, foGreaterEqual, foLike, foNotLike,
  foBetween, foNotBetween, foInList, foNotInList,
  foYesterday, foToday, foTomorrow, foLastWeek, foLastMonth, foLastYear,
  foThisWeek, foThisMonth, foThisYear, foNextWeek, foNextMonth, foNextYear,
  foNull, foNotNull,
};
constexpr int qcFilterOperatorKindCount = 26;

enum TqcFilterBoolOperatorKind : uint8_t { fboAnd, fboOr, fboNotAnd, fboNotOr };

// The value of a bool list of Count children, child i's value from Child(i).
// Every child is evaluated, without a short cut; an empty list is true.
template <class F>
bool qcFilterCombine(TqcFilterBoolOperatorKind Kind, size_t Count, F&& Child) {
  if (Count == 0) return true;
  bool negated = Kind == fboNotAnd || Kind == fboNotOr;
  bool r = Child(size_t(0));
  if (negated) r = !r;
  for (size_t i = 1; i < Count; ++i) {
    bool x = Child(i);
    switch (Kind) {
      case fboAnd: r = r && x; break;
      case fboOr: r = r || x; break;
      case fboNotAnd: r = r || !x; break;
      case fboNotOr: r = r && !x; break;
    }
  }
  return r;
}

enum TqcFilterCriteriaOption : uint8_t {
  fcoCaseInsensitive, fcoShowOperatorDescription, fcoSoftNull, fcoSoftCompare,
};

// A set of options, one bit per option (bit 0 fcoCaseInsensitive ...).
class TqcFilterCriteriaOptions {
public:
  constexpr TqcFilterCriteriaOptions() = default;
  constexpr TqcFilterCriteriaOptions(std::initializer_list<TqcFilterCriteriaOption> options) {
    for (auto o : options) FBits = uint8_t(FBits | (1u << o));
  }
  static constexpr TqcFilterCriteriaOptions FromBits(uint8_t bits) {
    TqcFilterCriteriaOptions r;
    r.FBits = uint8_t(bits & 0x0F);
    return r;
  }
  constexpr bool Contains(TqcFilterCriteriaOption o) const { return FBits & (1u << o); }
  constexpr uint8_t Bits() const { return FBits; }
  constexpr bool operator==(const TqcFilterCriteriaOptions&) const = default;

private:
  uint8_t FBits = 0;
};

enum TqcFilterValueItemKind : uint8_t { fviAll, fviCustom, fviBlanks, fviNonBlanks, fviSpecial, fviValue };

class TqcFilterCriteria;
class TqcFilterCriteriaItem;
class TqcFilterCriteriaItemList;
class TqcFilterOperator;
class TqcFilterValueList;

// "Today" for the date operators: the current date unless a test or a caller
// installs its own clock.
using TqcFilterTodayProc = TDateTime (*)();
extern TqcFilterTodayProc qcFilterTodayProc;
TDateTime qcFilterToday();

// The trimmed text from Position up to the next ';' (or the end); Position moves
// past that ';' (to Text.size() + 1 when there was none). Positions count from 0.
String qcFilterExtractListItem(const String& Text, size_t& Position);

// ---------------------------------------------------------------- operators

class TqcFilterOperator;
// An operator class: its name and how to make one for an item.
struct TqcFilterOperatorClassRec {
  const char* ClassName;
  std::unique_ptr<TqcFilterOperator> (*Create)(TqcFilterCriteriaItem* AItem);
};
using TqcFilterOperatorClass = const TqcFilterOperatorClassRec*;

template <class T>
TqcFilterOperatorClass qcFilterOperatorClass() {
  static const TqcFilterOperatorClassRec rec{T::StaticClassName,
                                             [](TqcFilterCriteriaItem* item) -> std::unique_ptr<TqcFilterOperator> {
                                               return std::make_unique<T>(item);
                                             }};
  return &rec;
}
// The class of the table for a kind (without the Null switch of the items).
TqcFilterOperatorClass qcFilterOperatorClassOfKind(TqcFilterOperatorKind AKind);

class TqcFilterOperator : public TObject {
public:
  static constexpr const char* StaticClassName = "TqcFilterOperator";
  explicit TqcFilterOperator(TqcFilterCriteriaItem* AItem) : FItem(AItem) {}
  String ClassName() const override { return StaticClassName; }

  // The condition's value part in the plain filter text.
  virtual String GetExpressionText(const Variant& Value);
  virtual String GetValueText(const Variant& Value);
  // Adapts the item's display value for the caption.
  virtual void AdjustDisplayValue(String& Text);
  virtual void Prepare() {}
  // The text of an array value for the list operators; false when not handled.
  virtual bool GetArrayValueText(const Variant& Value, String& Text);
  // Value: the record's prepared value; CriteriaValue: the item's prepared value.
  virtual bool Compare(const Variant& Value, const Variant& CriteriaValue) = 0;
  virtual String GetDescription() { return GetOperatorText(); }
  virtual String GetOperatorText() = 0;
  virtual bool IsListOperator() { return false; }
  virtual bool HasExpressionText() { return false; }

  TqcFilterCriteriaItem* Item() const { return FItem; }
  TqcFilterCriteria* Criteria() const;

protected:
  // The plain value text of a value (texts quoted, dates through the criteria's
  // DateTimeToText, Null as NULL).
  String PlainValueText(const Variant& Value);
  String PlainValueTextOf(const Variant& Value);
  bool IsNullValue(const Variant& Value);

  TqcFilterCriteriaItem* FItem;
};

#define QC_FILTER_OPERATOR(Name, Base)                                          \
  class Name : public Base {                                                    \
  public:                                                                       \
    static constexpr const char* StaticClassName = #Name;                       \
    using Base::Base;                                                           \
    String ClassName() const override { return StaticClassName; }

// The three operations every concrete operator has of its own.
#define QC_FILTER_OPERATOR_OWN                                                  \
  bool Compare(const Variant& Value, const Variant& CriteriaValue) override;    \
  String GetDescription() override;                                             \
  String GetOperatorText() override;

QC_FILTER_OPERATOR(TqcFilterEqualOperator, TqcFilterOperator) QC_FILTER_OPERATOR_OWN };
QC_FILTER_OPERATOR(TqcFilterNotEqualOperator, TqcFilterEqualOperator) QC_FILTER_OPERATOR_OWN };
QC_FILTER_OPERATOR(TqcFilterLessOperator, TqcFilterOperator) QC_FILTER_OPERATOR_OWN };
QC_FILTER_OPERATOR(TqcFilterLessEqualOperator, TqcFilterOperator) QC_FILTER_OPERATOR_OWN };
QC_FILTER_OPERATOR(TqcFilterGreaterOperator, TqcFilterOperator) QC_FILTER_OPERATOR_OWN };
QC_FILTER_OPERATOR(TqcFilterGreaterEqualOperator, TqcFilterOperator) QC_FILTER_OPERATOR_OWN };
QC_FILTER_OPERATOR(TqcFilterLikeOperator, TqcFilterOperator) QC_FILTER_OPERATOR_OWN
  void AdjustDisplayValue(String& Text) override;

protected:
  // The shape of the item's pattern (0 none, 1 begins, 2 ends, 3 contains).
  int PatternShape();
};
QC_FILTER_OPERATOR(TqcFilterNotLikeOperator, TqcFilterLikeOperator) QC_FILTER_OPERATOR_OWN };
// CriteriaValue must be an array of two [Low, High]; else EVariantError.
QC_FILTER_OPERATOR(TqcFilterBetweenOperator, TqcFilterOperator) QC_FILTER_OPERATOR_OWN
  void AdjustDisplayValue(String& Text) override;
  bool GetArrayValueText(const Variant& Value, String& Text) override;
  bool IsListOperator() override { return true; }
};
QC_FILTER_OPERATOR(TqcFilterNotBetweenOperator, TqcFilterBetweenOperator) QC_FILTER_OPERATOR_OWN };
// CriteriaValue must be an array; else EVariantError.
QC_FILTER_OPERATOR(TqcFilterInListOperator, TqcFilterOperator) QC_FILTER_OPERATOR_OWN
  void AdjustDisplayValue(String& Text) override;
  bool GetArrayValueText(const Variant& Value, String& Text) override;
  bool IsListOperator() override { return true; }
};
QC_FILTER_OPERATOR(TqcFilterNotInListOperator, TqcFilterInListOperator) QC_FILTER_OPERATOR_OWN };
QC_FILTER_OPERATOR(TqcFilterNullOperator, TqcFilterEqualOperator) QC_FILTER_OPERATOR_OWN
  void AdjustDisplayValue(String& Text) override;
};
QC_FILTER_OPERATOR(TqcFilterNotNullOperator, TqcFilterNullOperator) QC_FILTER_OPERATOR_OWN };

// A date range [Start, Finish) computed from today by Prepare.
QC_FILTER_OPERATOR(TqcFilterDateOperator, TqcFilterOperator)
  bool Compare(const Variant& Value, const Variant& CriteriaValue) override;
  String GetExpressionText(const Variant& Value) override;
  void AdjustDisplayValue(String& Text) override;
  void Prepare() override;
  String GetOperatorText() override { return GetDescription(); }
  bool HasExpressionText() override { return true; }

  double Start = 0;
  double Finish = 0;

protected:
  virtual void CalculateRange(TDateTime Today) = 0;
};

#define QC_FILTER_DATE_OPERATOR(Name)                      \
  QC_FILTER_OPERATOR(Name, TqcFilterDateOperator)          \
    String GetDescription() override;                      \
                                                           \
  protected:                                               \
    void CalculateRange(TDateTime Today) override;         \
  };

QC_FILTER_DATE_OPERATOR(TqcFilterYesterdayOperator)
QC_FILTER_DATE_OPERATOR(TqcFilterTodayOperator)
QC_FILTER_DATE_OPERATOR(TqcFilterTomorrowOperator)
QC_FILTER_DATE_OPERATOR(TqcFilterLastWeekOperator)
QC_FILTER_DATE_OPERATOR(TqcFilterLastMonthOperator)
QC_FILTER_DATE_OPERATOR(TqcFilterLastYearOperator)
QC_FILTER_DATE_OPERATOR(TqcFilterThisWeekOperator)
QC_FILTER_DATE_OPERATOR(TqcFilterThisMonthOperator)
QC_FILTER_DATE_OPERATOR(TqcFilterThisYearOperator)
QC_FILTER_DATE_OPERATOR(TqcFilterNextWeekOperator)
QC_FILTER_DATE_OPERATOR(TqcFilterNextMonthOperator)
QC_FILTER_DATE_OPERATOR(TqcFilterNextYearOperator)

#undef QC_FILTER_DATE_OPERATOR

// ---------------------------------------------------------------- items

class TqcCustomFilterCriteriaItem : public TObject {
public:
  explicit TqcCustomFilterCriteriaItem(TqcFilterCriteriaItemList* AParent) : FParent(AParent) {}
  // Destroying an item takes it out of its parent.
  ~TqcCustomFilterCriteriaItem() override;
  TqcCustomFilterCriteriaItem(const TqcCustomFilterCriteriaItem&) = delete;
  TqcCustomFilterCriteriaItem& operator=(const TqcCustomFilterCriteriaItem&) = delete;

  virtual void Changed();
  virtual TqcFilterCriteria* GetCriteria() const;
  virtual bool IsItemList() const = 0;
  // Extra data after the item's stream form; none here.
  virtual void ReadData(TStream& Stream) { (void)Stream; }
  virtual void WriteData(TStream& Stream) = 0;

  TqcFilterCriteriaItemList* Parent() const { return FParent; }

protected:
  friend class TqcFilterCriteriaItemList;
  friend class TqcFilterCriteria;
  TqcFilterCriteriaItemList* FParent;
};

class TqcFilterCriteriaItemList : public TqcCustomFilterCriteriaItem {
public:
  TqcFilterCriteriaItemList(TqcFilterCriteriaItemList* AParent, TqcFilterBoolOperatorKind ABoolOperatorKind)
      : TqcCustomFilterCriteriaItem(AParent), FBoolOperatorKind(ABoolOperatorKind) {}
  // Frees the children (inside an update of the criteria).
  ~TqcFilterCriteriaItemList() override;
  String ClassName() const override { return "TqcFilterCriteriaItemList"; }

  bool IsItemList() const override { return true; }
  TqcFilterCriteria* GetCriteria() const override;
  void WriteData(TStream& Stream) override;
  // Takes AItem out of the list (without freeing it); Changed when it was there.
  virtual void RemoveItem(TqcCustomFilterCriteriaItem* AItem);

  TqcFilterCriteriaItem* AddItem(TObject* AItemLink, TqcFilterOperatorKind AOperatorKind, const Variant& AValue,
                                 const String& ADisplayValue);
  TqcFilterCriteriaItemList* AddItemList(TqcFilterBoolOperatorKind ABoolOperatorKind);

  int Count() const { return int(FItems.size()); }
  // Null outside 0..Count-1.
  TqcCustomFilterCriteriaItem* Items(int Index) const;
  int IndexOf(const TqcCustomFilterCriteriaItem* AItem) const;

  TqcFilterBoolOperatorKind BoolOperatorKind() const { return FBoolOperatorKind; }
  void SetBoolOperatorKind(TqcFilterBoolOperatorKind Value);

private:
  friend class TqcFilterCriteria;
  void Append(TqcCustomFilterCriteriaItem* AItem);  // takes ownership
  void FreeItems();

  TqcFilterBoolOperatorKind FBoolOperatorKind;
  TqcFilterCriteria* FCriteria = nullptr;  // set on the root only
  std::vector<TqcCustomFilterCriteriaItem*> FItems;  // owned
};

class TqcFilterCriteriaItem : public TqcCustomFilterCriteriaItem {
public:
  TqcFilterCriteriaItem(TqcFilterCriteriaItemList* AParent, TObject* AItemLink, TqcFilterOperatorKind AOperatorKind,
                        const Variant& AValue, const String& ADisplayValue);
  ~TqcFilterCriteriaItem() override;
  String ClassName() const override { return "TqcFilterCriteriaItem"; }
  // The second step of construction, once the item has its place in the tree
  // (virtual calls work from here): creates the operator, and gives a Null or
  // NotNull condition without display value the display value "blank".
  virtual void AfterConstruction();

  bool IsItemList() const override { return false; }
  void WriteData(TStream& Stream) override;

  // The record's value for the item link (AData identifies the record).
  virtual Variant GetDataValue(void* AData) = 0;
  virtual String GetDisplayText();
  virtual String GetValueText(bool UseDisplayText);
  virtual String GetFieldCaption() = 0;
  virtual String GetFieldName() = 0;
  virtual TqcFilterOperatorClass GetOperatorClass();
  virtual TObject* GetItemLink() const { return FItemLink; }
  virtual void RecreateOperator();
  virtual bool IsNullValue(const Variant& Value);

  const String& DisplayValue() const { return FDisplayValue; }
  void SetDisplayValue(const String& Value);
  TObject* ItemLink() const { return FItemLink; }
  TqcFilterOperator* Operator() const { return FOperator.get(); }
  TqcFilterOperatorKind OperatorKind() const { return FOperatorKind; }
  // A new kind or value recreates the operator when its class changes.
  void SetOperatorKind(TqcFilterOperatorKind Value);
  const Variant& Value() const { return FValue; }
  void SetValue(const Variant& Value);

private:
  void UpdateOperatorClass();

  String FDisplayValue;
  TObject* FItemLink;
  std::unique_ptr<TqcFilterOperator> FOperator;
  TqcFilterOperatorKind FOperatorKind;
  Variant FValue;
};

// A class of criteria items: creates an item (without placing it in the tree).
using TqcFilterCriteriaItemClass = TqcFilterCriteriaItem* (*)(TqcFilterCriteriaItemList* AParent, TObject* AItemLink,
                                                             TqcFilterOperatorKind AOperatorKind,
                                                             const Variant& AValue, const String& ADisplayValue);
template <class T>
TqcFilterCriteriaItemClass qcFilterCriteriaItemClass() {
  return [](TqcFilterCriteriaItemList* p, TObject* l, TqcFilterOperatorKind k, const Variant& v,
            const String& d) -> TqcFilterCriteriaItem* { return new T(p, l, k, v, d); };
}

// ---------------------------------------------------------------- value list

struct TqcFilterValueItem {
  TqcFilterValueItemKind Kind;
  Variant Value;
  String DisplayText;
};

// The distinct values offered for one item link: special entries (all, custom,
// blanks, non-blanks) first, then the values in sorted order without duplicates.
class TqcFilterValueList : public TObject {
public:
  explicit TqcFilterValueList(TqcFilterCriteria* ACriteria) : FCriteria(ACriteria) {}
  String ClassName() const override { return "TqcFilterValueList"; }

  // The entry at Index against Value/DisplayText: negative, 0 or positive.
  virtual int Compare(int Index, const Variant& Value, const String& DisplayText);
  virtual void Add(TqcFilterValueItemKind AKind, const Variant& AValue, const String& ADisplayText, bool AddAtEnd);
  virtual void Clear() { FItems.clear(); }
  // Binary search of the value entries; the leftmost equal one, or the
  // insertion point.
  virtual bool Find(const Variant& AValue, const String& ADisplayText, int& Index);
  virtual int GetIndexByCriteriaItem(TqcFilterCriteriaItem* AItem);

  int Count() const { return int(FItems.size()); }
  const TqcFilterValueItem& Items(int Index) const { return FItems.at(size_t(Index)); }
  TqcFilterCriteria* Criteria() const { return FCriteria; }
  bool SortByDisplayText = false;

protected:
  int StartValueIndex() const;
  int FirstIndexOfKind(TqcFilterValueItemKind AKind) const;
  // Appends ACount value entries, AEntry(0) to AEntry(ACount - 1), after
  // every value entry the list has: the caller hands them over sorted and
  // without duplicates.
  void AppendValues(int ACount, const std::function<TqcFilterValueItem(int)>& AEntry);

private:
  TqcFilterCriteria* FCriteria;
  std::vector<TqcFilterValueItem> FItems;
};

using TqcFilterValueListClass = std::unique_ptr<TqcFilterValueList> (*)(TqcFilterCriteria* ACriteria);

// ---------------------------------------------------------------- criteria

class TqcFilterCriteria : public TPersistent {
  QM_DECLARE_CLASSINFO()
public:
  TqcFilterCriteria();
  ~TqcFilterCriteria() override;
  TqcFilterCriteria(const TqcFilterCriteria&) = delete;
  TqcFilterCriteria& operator=(const TqcFilterCriteria&) = delete;

  // Copies the settings and the items (through the stream form) and OnChanged.
  void Assign(const TPersistent* Source) override;

  virtual void Changed();
  virtual String DateTimeToText(const Variant& Value);
  virtual String GetFilterCaption() { return BuildFilterText(true); }
  virtual String BuildFilterText(bool Descriptive);
  virtual String GetFilterText() { return BuildFilterText(false); }
  virtual int GetIDByItemLink(TObject* AItemLink) = 0;
  virtual TqcFilterCriteriaItemClass GetItemClass() = 0;
  virtual String GetItemText(TqcFilterCriteriaItem* AItem, bool Descriptive);
  virtual String GetFieldText(TqcFilterCriteriaItem* AItem, bool Descriptive);
  virtual String GetOperatorText(TqcFilterCriteriaItem* AItem, bool Descriptive);
  virtual String GetValueText(TqcFilterCriteriaItem* AItem, bool Descriptive);
  virtual TObject* GetItemLinkByID(int AID) = 0;
  virtual TqcFilterValueListClass GetValueListClass();
  // Computes the date ranges of every operator of the tree.
  virtual void Prepare();
  // Currency becomes Double; with fcoCaseInsensitive texts become upper-case.
  virtual void PrepareValue(const Variant& Value, Variant& Result);
  // Replaces the items by those of the stream. A damaged stream raises
  // EReadError "Stream read error"; the items read so far stay, and the one
  // change notification still comes.
  virtual void ReadData(TStream& Stream);
  virtual void DoChanged();
  virtual void WriteData(TStream& Stream);
  virtual void AssignEvents(const TqcFilterCriteria* Source);
  virtual void AssignItems(TqcFilterCriteria* Source);
  // Creates an item of GetItemClass at the end of AParent (the root when null).
  virtual TqcFilterCriteriaItem* AddItem(TqcFilterCriteriaItemList* AParent, TObject* AItemLink,
                                         TqcFilterOperatorKind AOperatorKind, const Variant& AValue,
                                         const String& ADisplayValue);
  virtual TqcFilterCriteriaItem* FindItemByItemLink(TObject* AItemLink);
  virtual bool IsEmpty() { return FRoot->Count() == 0; }
  virtual void RestoreDefaults();
  virtual bool IsNullValue(const Variant& Value);

  void BeginUpdate() { ++FLockCount; }
  void EndUpdate();
  int LockCount() const { return FLockCount; }
  void Clear();
  // Removes every item bound to AItemLink and tidies the lists it leaves.
  void RemoveItemByItemLink(TObject* AItemLink);
  bool DoFilterData(void* AData);
  std::unique_ptr<TqcFilterValueList> CreateValueList() { return GetValueListClass()(this); }

  TqcFilterCriteriaItemList* Root() const { return FRoot.get(); }
  const String& DateTimeFormat() const { return FDateTimeFormat; }
  void SetDateTimeFormat(const String& Value);
  int MaxValueListCount() const { return FMaxValueListCount; }
  void SetMaxValueListCount(int Value);
  TqcFilterCriteriaOptions Options() const { return FOptions; }
  void SetOptions(TqcFilterCriteriaOptions Value);
  char PercentWildcard() const { return FPercentWildcard; }
  void SetPercentWildcard(char Value);
  char UnderscoreWildcard() const { return FUnderscoreWildcard; }
  void SetUnderscoreWildcard(char Value);
  TNotifyEvent OnChanged;

protected:
  String BuildListText(TqcFilterCriteriaItemList* AList, bool Descriptive);
  bool EvaluateItem(TqcCustomFilterCriteriaItem* AItem, void* AData);
  void ReadItem(TStream& Stream, TqcFilterCriteriaItemList* AParent, int Depth);

private:
  String FDateTimeFormat;
  int FLockCount = 0;
  bool FDestroying = false;
  int FMaxValueListCount = 0;
  TqcFilterCriteriaOptions FOptions;
  char FPercentWildcard = '%';
  std::unique_ptr<TqcFilterCriteriaItemList> FRoot;
  char FUnderscoreWildcard = '_';
};

// The type of the Options property (a set over TqcFilterCriteriaOption).
const TTypeInfo* TypeInfo_TqcFilterCriteriaOptions();
