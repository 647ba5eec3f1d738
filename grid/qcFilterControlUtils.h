// Filter edit helpers: for each kind of cell editor, which editor a filter value
// is typed into, which comparison operators make sense for it, and how a value
// travels between that editor and a filter criteria item.
//
// A helper class has no state: each is one object (reached through
// qcFilterEditHelper<T>()), and its operations are const virtual members, so a
// helper class can be handed around like a class reference. The edits
// controller finds the helper for an editor properties class; the most
// specific registered ancestor wins.
//
// Helpers name their value editor by its properties class name, so a helper
// whose editor is not linked into the program (or not registered yet) falls
// back to the text editor instead of failing; the settings they give such an
// editor go through its published properties.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "controls/qcClasses.h"
#include "controls/qcDataStorage.h"
#include "controls/qcFilter.h"
#include "editors/qcEdit.h"
#include "platform/rtl/Variants.h"

class TqcCustomEdit;
class TqcInplaceEditList;

// ================================================================ operators

// The operators the filter builder and the custom filter dialog offer. One byte;
// the numbers are fixed.
enum TqcFilterControlOperator : uint8_t {
  fopNone, fopEqual, fopNotEqual, fopLess, fopLessEqual, fopGreater, fopGreaterEqual, fopLike, fopNotLike,
  fopBlanks, fopNonBlanks, fopBetween, fopNotBetween, fopInList, fopNotInList,
  fopYesterday, fopToday, fopTomorrow, fopLastWeek, fopLastMonth, fopLastYear,
  fopThisWeek, fopThisMonth, fopThisYear, fopNextWeek, fopNextMonth, fopNextYear,
};
constexpr int qcFilterControlOperatorCount = 27;

// A set of operators: bit n is operator n (27 bits).
class TqcFilterControlOperators {
public:
  constexpr TqcFilterControlOperators() = default;
  constexpr TqcFilterControlOperators(std::initializer_list<TqcFilterControlOperator> AOperators) {
    for (auto o : AOperators) FBits |= 1u << o;
  }
  // Operators ALow..AHigh, both included.
  static constexpr TqcFilterControlOperators Range(TqcFilterControlOperator ALow, TqcFilterControlOperator AHigh) {
    TqcFilterControlOperators r;
    for (int o = ALow; o <= AHigh; ++o) r.FBits |= 1u << o;
    return r;
  }
  static constexpr TqcFilterControlOperators FromBits(uint32_t ABits) {
    TqcFilterControlOperators r;
    r.FBits = ABits & ((1u << qcFilterControlOperatorCount) - 1);
    return r;
  }
  constexpr bool Contains(TqcFilterControlOperator o) const { return (FBits >> o) & 1u; }
  constexpr void Include(TqcFilterControlOperator o) { FBits |= 1u << o; }
  constexpr void Exclude(TqcFilterControlOperator o) { FBits &= ~(1u << o); }
  constexpr bool Empty() const { return FBits == 0; }
  constexpr uint32_t Bits() const { return FBits; }
  // The lowest operator of the set; fopNone for an empty set.
  constexpr TqcFilterControlOperator Lowest() const {
    for (int o = 0; o < qcFilterControlOperatorCount; ++o)
      if ((FBits >> o) & 1u) return TqcFilterControlOperator(o);
    return fopNone;
  }
  constexpr TqcFilterControlOperators operator+(TqcFilterControlOperators A) const { return FromBits(FBits | A.FBits); }
  constexpr TqcFilterControlOperators operator-(TqcFilterControlOperators A) const { return FromBits(FBits & ~A.FBits); }
  constexpr bool operator==(const TqcFilterControlOperators&) const = default;

private:
  uint32_t FBits = 0;
};

// The display text of an operator ("equals" ...); empty for fopNone.
String GetFilterControlOperatorText(TqcFilterControlOperator AOperator);
// The criteria kind written for an operator (blanks and non-blanks: Equal and
// NotEqual with a Null value).
TqcFilterOperatorKind qcFilterControlOperatorKind(TqcFilterControlOperator AOperator);
// The operator of a criteria item: its kind, Equal and NotEqual with a Null
// value as blanks and non-blanks.
TqcFilterControlOperator qcFilterControlOperatorOfKind(TqcFilterOperatorKind AKind, bool AValueIsNull);
// Whether a condition with the operator has values (not blanks, non-blanks and
// the date periods).
bool qcFilterControlOperatorHasValues(TqcFilterControlOperator AOperator);

// ================================================================ helpers

class TqcCustomFilterEditHelper;
// A helper class: its one object.
using TqcFilterEditHelperClass = const TqcCustomFilterEditHelper*;

class TqcCustomFilterEditHelper {
public:
  TqcCustomFilterEditHelper() = default;
  TqcCustomFilterEditHelper(const TqcCustomFilterEditHelper&) = delete;
  TqcCustomFilterEditHelper& operator=(const TqcCustomFilterEditHelper&) = delete;
  virtual ~TqcCustomFilterEditHelper() = default;

  static const TClassInfo& StaticClassInfo();
  virtual const TClassInfo* ClassInfo() const { return &StaticClassInfo(); }
  String ClassName() const { return ClassInfo()->ClassName; }

  // Clears the four event handlers of the properties (nothing for none), so a
  // filter editor raises none of the item's events.
  virtual void ClearPropertiesEvents(TqcCustomEditProperties* AProperties) const;
  virtual void InitializeEdit(TqcCustomEdit* AEdit, TqcCustomEditProperties* AProperties) const;
  // True for drop-down and spin editor properties.
  virtual bool EditPropertiesHasButtons(TqcCustomEditProperties* AProperties) const;
  // The editor the value is typed into; null when the helper names none or its
  // editor is not available.
  virtual TqcCustomEditClass GetFilterEditClass() const;
  // The properties class of that editor; null likewise.
  virtual TqcCustomEditPropertiesClass GetFilterEditPropertiesClass() const;
  virtual void GetFilterValue(TqcCustomEdit* AEdit, TqcCustomEditProperties* AProperties, Variant& Value,
                              String& DisplayText) const;
  // Extended: the filter builder's set; else the custom filter dialog's.
  virtual TqcFilterControlOperators GetSupportedFilterOperators(TqcCustomEditProperties* AProperties,
                                                                bool AExtended) const;
  virtual void InitializeProperties(TqcCustomEditProperties* AEditProperties, TqcCustomEditProperties* AProperties,
                                    bool AHasButtons) const;
  virtual void SetFilterValue(TqcCustomEdit* AEdit, TqcCustomEditProperties* AProperties,
                              const Variant& AValue) const;
  // True where the value's text comes from the editor's item list.
  virtual bool DisplayTextFromEditor() const { return false; }

protected:
  // The registered name of the editor's properties class; empty for none.
  virtual const char* FilterEditPropertiesClassName() const { return ""; }
};

// The one object of helper class T.
template <class T>
TqcFilterEditHelperClass qcFilterEditHelper() {
  static const T AHelper;
  return &AHelper;
}
// The helper object of a helper class information, or null.
TqcFilterEditHelperClass qcFindFilterEditHelper(const TClassInfo* AHelperClassInfo);

#define QC_FILTER_EDIT_HELPER_CLASSINFO()                                   \
  static const TClassInfo& StaticClassInfo();                               \
  const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }

// The text family: the value is the editor's edit value, its text the display text.
class TqcFilterTextEditHelper : public TqcCustomFilterEditHelper {
public:
  QC_FILTER_EDIT_HELPER_CLASSINFO()
  void InitializeProperties(TqcCustomEditProperties* AEditProperties, TqcCustomEditProperties* AProperties,
                            bool AHasButtons) const override;

protected:
  const char* FilterEditPropertiesClassName() const override { return "TqcTextEditProperties"; }
};

class TqcFilterMemoHelper : public TqcFilterTextEditHelper {
public:
  QC_FILTER_EDIT_HELPER_CLASSINFO()
  TqcFilterControlOperators GetSupportedFilterOperators(TqcCustomEditProperties* AProperties,
                                                        bool AExtended) const override;
};

class TqcFilterMRUEditHelper : public TqcFilterTextEditHelper {
public:
  QC_FILTER_EDIT_HELPER_CLASSINFO()
  bool EditPropertiesHasButtons(TqcCustomEditProperties* AProperties) const override;
};

class TqcFilterHyperLinkEditHelper : public TqcFilterTextEditHelper {
public:
  QC_FILTER_EDIT_HELPER_CLASSINFO()

protected:
  const char* FilterEditPropertiesClassName() const override { return "TqcHyperLinkEditProperties"; }
};

class TqcFilterCurrencyEditHelper : public TqcFilterTextEditHelper {
public:
  QC_FILTER_EDIT_HELPER_CLASSINFO()
  TqcFilterControlOperators GetSupportedFilterOperators(TqcCustomEditProperties* AProperties,
                                                        bool AExtended) const override;
  void InitializeProperties(TqcCustomEditProperties* AEditProperties, TqcCustomEditProperties* AProperties,
                            bool AHasButtons) const override;

protected:
  const char* FilterEditPropertiesClassName() const override { return "TqcCurrencyEditProperties"; }
};

class TqcFilterMaskEditHelper : public TqcFilterTextEditHelper {
public:
  QC_FILTER_EDIT_HELPER_CLASSINFO()
  TqcFilterControlOperators GetSupportedFilterOperators(TqcCustomEditProperties* AProperties,
                                                        bool AExtended) const override;
  void InitializeProperties(TqcCustomEditProperties* AEditProperties, TqcCustomEditProperties* AProperties,
                            bool AHasButtons) const override;

protected:
  const char* FilterEditPropertiesClassName() const override { return "TqcMaskEditProperties"; }
};

class TqcFilterComboBoxHelper : public TqcFilterMaskEditHelper {
public:
  QC_FILTER_EDIT_HELPER_CLASSINFO()
  void InitializeProperties(TqcCustomEditProperties* AEditProperties, TqcCustomEditProperties* AProperties,
                            bool AHasButtons) const override;

protected:
  const char* FilterEditPropertiesClassName() const override { return "TqcComboBoxProperties"; }
};

class TqcFilterImageComboBoxHelper : public TqcFilterComboBoxHelper {
public:
  QC_FILTER_EDIT_HELPER_CLASSINFO()
  void GetFilterValue(TqcCustomEdit* AEdit, TqcCustomEditProperties* AProperties, Variant& Value,
                      String& DisplayText) const override;
  TqcFilterControlOperators GetSupportedFilterOperators(TqcCustomEditProperties* AProperties,
                                                        bool AExtended) const override;
  void InitializeProperties(TqcCustomEditProperties* AEditProperties, TqcCustomEditProperties* AProperties,
                            bool AHasButtons) const override;

protected:
  const char* FilterEditPropertiesClassName() const override { return "TqcImageComboBoxProperties"; }
};

// The lookup combo box: a fixed list of the records, sized by the user; only
// equality and blank tests make sense for keys.
class TqcFilterLookupComboBoxHelper : public TqcFilterComboBoxHelper {
public:
  QC_FILTER_EDIT_HELPER_CLASSINFO()
  TqcFilterControlOperators GetSupportedFilterOperators(TqcCustomEditProperties* AProperties,
                                                        bool AExtended) const override;
  void InitializeProperties(TqcCustomEditProperties* AEditProperties, TqcCustomEditProperties* AProperties,
                            bool AHasButtons) const override;

protected:
  const char* FilterEditPropertiesClassName() const override { return "TqcLookupComboBoxProperties"; }
};

class TqcFilterCalcEditHelper : public TqcFilterMaskEditHelper {
public:
  QC_FILTER_EDIT_HELPER_CLASSINFO()
  TqcFilterControlOperators GetSupportedFilterOperators(TqcCustomEditProperties* AProperties,
                                                        bool AExtended) const override;
  void InitializeProperties(TqcCustomEditProperties* AEditProperties, TqcCustomEditProperties* AProperties,
                            bool AHasButtons) const override;

protected:
  const char* FilterEditPropertiesClassName() const override { return "TqcCalcEditProperties"; }
};

class TqcFilterDateEditHelper : public TqcFilterMaskEditHelper {
public:
  QC_FILTER_EDIT_HELPER_CLASSINFO()
  TqcFilterControlOperators GetSupportedFilterOperators(TqcCustomEditProperties* AProperties,
                                                        bool AExtended) const override;
  void InitializeProperties(TqcCustomEditProperties* AEditProperties, TqcCustomEditProperties* AProperties,
                            bool AHasButtons) const override;

protected:
  const char* FilterEditPropertiesClassName() const override { return "TqcDateEditProperties"; }
};

class TqcFilterSpinEditHelper : public TqcFilterMaskEditHelper {
public:
  QC_FILTER_EDIT_HELPER_CLASSINFO()
  TqcFilterControlOperators GetSupportedFilterOperators(TqcCustomEditProperties* AProperties,
                                                        bool AExtended) const override;
  void InitializeProperties(TqcCustomEditProperties* AEditProperties, TqcCustomEditProperties* AProperties,
                            bool AHasButtons) const override;

protected:
  const char* FilterEditPropertiesClassName() const override { return "TqcSpinEditProperties"; }
};

class TqcFilterTimeEditHelper : public TqcFilterSpinEditHelper {
public:
  QC_FILTER_EDIT_HELPER_CLASSINFO()
  void InitializeEdit(TqcCustomEdit* AEdit, TqcCustomEditProperties* AProperties) const override;

protected:
  const char* FilterEditPropertiesClassName() const override { return "TqcTimeEditProperties"; }
};

// The item-list family: the value is chosen in a fixed-list combo box of the
// item's texts, whose text is the value's. A base of the code alone: the class
// informations of its descendants name TqcCustomFilterEditHelper as their
// parent.
class TqcFilterItemListHelper : public TqcCustomFilterEditHelper {
public:
  bool DisplayTextFromEditor() const override { return true; }
  void InitializeProperties(TqcCustomEditProperties* AEditProperties, TqcCustomEditProperties* AProperties,
                            bool AHasButtons) const override;

protected:
  // The texts the value editor lists for the item's properties.
  virtual std::vector<String> ItemTexts(TqcCustomEditProperties* AProperties) const = 0;
  const char* FilterEditPropertiesClassName() const override { return "TqcComboBoxProperties"; }
};

// The checked text, then the unchecked one.
class TqcFilterCheckBoxHelper : public TqcFilterItemListHelper {
public:
  QC_FILTER_EDIT_HELPER_CLASSINFO()
  void GetFilterValue(TqcCustomEdit* AEdit, TqcCustomEditProperties* AProperties, Variant& Value,
                      String& DisplayText) const override;
  TqcFilterControlOperators GetSupportedFilterOperators(TqcCustomEditProperties* AProperties,
                                                        bool AExtended) const override;
  void SetFilterValue(TqcCustomEdit* AEdit, TqcCustomEditProperties* AProperties,
                      const Variant& AValue) const override;

protected:
  std::vector<String> ItemTexts(TqcCustomEditProperties* AProperties) const override;
};

// The captions of the radio buttons.
class TqcFilterRadioGroupHelper : public TqcFilterItemListHelper {
public:
  QC_FILTER_EDIT_HELPER_CLASSINFO()
  void GetFilterValue(TqcCustomEdit* AEdit, TqcCustomEditProperties* AProperties, Variant& Value,
                      String& DisplayText) const override;
  TqcFilterControlOperators GetSupportedFilterOperators(TqcCustomEditProperties* AProperties,
                                                        bool AExtended) const override;
  void SetFilterValue(TqcCustomEdit* AEdit, TqcCustomEditProperties* AProperties,
                      const Variant& AValue) const override;

protected:
  std::vector<String> ItemTexts(TqcCustomEditProperties* AProperties) const override;
};

#undef QC_FILTER_EDIT_HELPER_CLASSINFO

// ================================================================ controller

// Which helper serves which editor properties class. Entries are keyed by the
// parent class of the properties class given, and an entry stands after every
// entry of an ancestor key, so the most specific key wins.
class TqcFilterEditsController : public TqcRegisteredClassList {
public:
  String ClassName() const override { return "TqcFilterEditsController"; }
  void Register(const TClassInfo* APropertiesClass, TqcFilterEditHelperClass AHelper);
  void Unregister(const TClassInfo* APropertiesClass, TqcFilterEditHelperClass AHelper);
  // Keys a helper by the properties class of that registered name, once the
  // class is registered with the editors (checked again on every search).
  void RegisterByName(const String& APropertiesClassName, TqcFilterEditHelperClass AHelper);
  // The helper for the properties class, or null.
  TqcFilterEditHelperClass FindHelper(const TClassInfo* APropertiesClass);

private:
  void ResolvePending();
  struct TPending {
    String Name;
    TqcFilterEditHelperClass Helper;
  };
  std::vector<TPending> FPending;
  int FResolvedAt = -1;  // the registered-class count of the last resolution
};

// Writes a published property of an editor or its properties when the class
// publishes it (editors of other units are reached by property name).
void qcFilterSetPublished(TObject* AObject, const char* AName, const Variant& AValue);
// Makes the properties a fixed list of these texts (a combo box's).
void qcFilterFillItemList(TqcCustomEditProperties* AEditProperties, const std::vector<String>& ATexts);
// The text an editor shows.
String qcFilterEditText(TqcCustomEdit* AEdit);

// The unit's start-up (counted: only the first call acts) and shutdown.
void qcInitializeFilterControlUtils();
void qcFinalizeFilterControlUtils();
// The single controller; made by the start-up when it has not run.
TqcFilterEditsController* FilterEditsController();
// The helper for a properties class (the class of AProperties), or null.
TqcFilterEditHelperClass FindHelper(const TClassInfo* APropertiesClass);
// The value editor for the item's properties: from AEditList when given (the
// list's editor of the helper's editor properties class), else a new in-place
// editor without an owner, which the caller frees; initialised by the helper.
TqcCustomEdit* GetFilterEdit(TqcCustomEditProperties* AProperties, TqcInplaceEditList* AEditList = nullptr);
// The check before a typed value is taken: an empty text becomes Null for a
// value type that is not text; Null passes; under any operator but like and not
// like the value must convert to the value type, else AEdit (when given) takes
// the focus and "Invalid value" is raised.
void ValidateFilterValue(TqcCustomEdit* AEdit, Variant& Value, TqcFilterControlOperator AOperator,
                         TqcValueTypeClass AValueTypeClass);
