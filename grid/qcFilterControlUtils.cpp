/*
 * Picks and prepares the editors in which filter values are entered, and maps the operators a user
 * sees to the kinds a filter stores. GetFilterEdit asks one shared controller for the helper
 * registered for the source edit properties, gets an editor of the class the helper names, and
 * lets the helper set it up. SetFilterValue and GetFilterValue then carry values into and out of
 * that editor, and ValidateFilterValue checks a value against its type. Registrations by class
 * name wait in the controller until that properties class is registered. The controller lives by a
 * start count and is rebuilt on demand.
 */
#include "grid/qcFilterControlUtils.h"

#include <algorithm>
#include <memory>

#include "editors/qcCheckBox.h"
#include "editors/qcEditControl.h"
#include "editors/qcRadioGroup.h"
#include "editors/qcTextEdit.h"
#include "controls/qcVariants.h"
#include "platform/rtl/TypInfo.h"

namespace qcFilterControlUtilsDetail {

// Indexed directly by the operator's number, so the texts must stay in the enum's order. The array
// length is fixed by the count: an operator added without a text would leave a null pointer at the
// end.
const char* const OperatorTexts[qcFilterControlOperatorCount] = {
    "",
    "equals",
    "does not equal",
    "is less than",
    "is less than or equal to",
    "is greater than",
    "is greater than or equal to",
    "like",
    "not like",
    "is blank",
    "is not blank",
    "between",
    "not between",
    "in",
    "not in",
    "is yesterday",
    "is today",
    "is tomorrow",
    "is last week",
    "is last month",
    "is last year",
    "is this week",
    "is this month",
    "is this year",
    "is next week",
    "is next month",
    "is next year",
};

const char* const InvalidValueText = "Invalid value";

// The common sets of the families.
constexpr TqcFilterControlOperators CompareSet =
    TqcFilterControlOperators::Range(fopEqual, fopGreaterEqual) + TqcFilterControlOperators{fopBlanks, fopNonBlanks};
// For editors that pick one of a set of items, where order and pattern comparisons are left out.
constexpr TqcFilterControlOperators EqualitySet{fopEqual, fopNotEqual, fopBlanks, fopNonBlanks};
// Takes in between, not between, in and not in, which must stay adjacent in the enum for this
// range to hold.
constexpr TqcFilterControlOperators RangeAndListSet = TqcFilterControlOperators::Range(fopBetween, fopNotInList);
constexpr TqcFilterControlOperators ListSet{fopInList, fopNotInList};

// Writes a published property of an editor or its properties, when the class
// publishes it: the settings a helper gives editors of other units reach them
// by name.
void SetPublished(TObject* AObject, const char* AName, const Variant& AValue) {
  // The silent skip lets a helper written for a combo box or date editor run unchanged on the
  // plain text editor that GetFilterEdit falls back to: settings that editor does not publish just
  // drop out.
  if (AObject != nullptr && GetPropInfo(AObject, AName) != nullptr) SetPropValue(AObject, AName, AValue);
}

bool ClassNamed(const TClassInfo* AClass, const char* AName) {
  // The walk starts at the class itself, so an exact match counts as well as an ancestor. Matching
  // by name needs no include of the unit that declares the class; a null class gives false.
  for (; AClass != nullptr; AClass = AClass->Parent)
    if (AClass->ClassName == AName) return true;
  return false;
}

// Whether the properties carry an edit mask (a mask editor's EditMask).
bool HasEditMask(TqcCustomEditProperties* AProperties) {
  // A class without the property and a mask that is empty both count as unmasked. The property
  // must be looked up first, because GetStrProp is meant for properties that exist.
  return AProperties != nullptr && GetPropInfo(AProperties, "EditMask") != nullptr &&
         !GetStrProp(AProperties, "EditMask").empty();
}

// What every filter editor gets, whatever it was copied from.
void ApplyFilterEditorSettings(const TqcCustomFilterEditHelper* AHelper, TqcCustomEditProperties* AEditProperties,
                               bool AHasButtons) {
  // These settings must follow any Assign from the source properties, which could otherwise bring
  // back its alignment, read-only state or buttons.
  TqcEditAlignment* AAlignment = AEditProperties->Alignment();
  AAlignment->SetHorz(taLeftJustify);
  AAlignment->SetVert(taTopJustify);
  AEditProperties->BeepOnError = false;
  // Buttons stay only where the editor works through them, as drop-down and spin editors do;
  // EditPropertiesHasButtons decides.
  if (!AHasButtons) AEditProperties->Buttons()->Clear();
  AEditProperties->SetReadOnly(false);
  AEditProperties->ValidateOnEnter = true;
  AHelper->ClearPropertiesEvents(AEditProperties);
}

// The text an editor shows.
String EditText(TqcCustomEdit* AEdit) {
  // Text editors report what they display. For others the edit value is turned into text, with
  // null and empty values caught first so that they read as an empty string.
  if (auto* ATextEdit = dynamic_cast<TqcCustomTextEdit*>(AEdit)) return ATextEdit->Text();
  const Variant& AValue = AEdit->EditValue();
  return AValue.IsNull() || AValue.IsEmpty() ? String() : AValue.AsString();
}

// The item-list editors (check box, radio group) offer a fixed list of texts:
// the chosen one is found by the editor's text, so any editor that shows text
// serves.
void FillItemList(TqcCustomEditProperties* AEditProperties, const std::vector<String>& ATexts) {
  SetPublished(AEditProperties, "DropDownListStyle", Variant(String("lsFixedList")));
  // The plain text editor has no item list, so the fill ends here and the user types the item's
  // text instead; ChosenIndex finds the item either way.
  if (GetPropInfo(AEditProperties, "Items") == nullptr) return;
  if (auto* AItems = dynamic_cast<TStrings*>(GetObjectProp(AEditProperties, "Items"))) {
    // Clearing first keeps an editor that is initialized again from showing the previous source's
    // items.
    AItems->Clear();
    for (const String& S : ATexts) AItems->Add(S);
  }
}

int ChosenIndex(TqcCustomEdit* AEdit, const std::vector<String>& ATexts) {
  const Variant& AValue = AEdit->EditValue();
  // Tested before the search, so an editor with nothing in it is not taken for an item whose text
  // happens to be empty.
  if (AValue.IsNull() || AValue.IsEmpty()) return -1;
  // The match is on the whole text, and the first of several equal texts wins: with the items A,
  // B, B the result is 0 or 1 but not 2.
  auto it = std::find(ATexts.begin(), ATexts.end(), EditText(AEdit));
  return it == ATexts.end() ? -1 : int(it - ATexts.begin());
}

// The reverse of ChosenIndex: the editor is given the item's text, not its index or its real
// value. An index outside the list, such as the -1 for no match, empties the editor.
void ChooseIndex(TqcCustomEdit* AEdit, const std::vector<String>& ATexts, int AIndex) {
  if (AIndex < 0 || AIndex >= int(ATexts.size()))
    AEdit->SetEditValue(Variant::Null());
  else
    AEdit->SetEditValue(Variant(ATexts[size_t(AIndex)]));
}

// The one controller and its start-up count.
std::unique_ptr<TqcFilterEditsController>& Controller() {
  // Starts out empty; qcInitializeFilterControlUtils fills it and the last
  // qcFinalizeFilterControlUtils empties it again.
  static std::unique_ptr<TqcFilterEditsController> AController;
  return AController;
}
int& StartCount() {
  static int ACount = 0;
  return ACount;
}

// Each call makes a new object that is not freed, so callers keep the result in a local static.
// Helpers are looked up by the address of their class information, so a second object of the same
// name would not match the first.
const TClassInfo& HelperInfo(const char* AName, const TClassInfo* AParent) {
  // Class informations live for the program; a helper's is made on first use.
  return *new TClassInfo(AName, AParent, {}, {});
}

}  // namespace qcFilterControlUtilsDetail

using namespace qcFilterControlUtilsDetail;

// Gives helpers outside this unit the same by-name access, with the same silent skip of properties
// a class does not publish.
void qcFilterSetPublished(TObject* AObject, const char* AName, const Variant& AValue) {
  SetPublished(AObject, AName, AValue);
}
void qcFilterFillItemList(TqcCustomEditProperties* AEditProperties, const std::vector<String>& ATexts) {
  FillItemList(AEditProperties, ATexts);
}
String qcFilterEditText(TqcCustomEdit* AEdit) { return EditText(AEdit); }

// ================================================================ operators

String GetFilterControlOperatorText(TqcFilterControlOperator AOperator) {
  // The cast to unsigned turns a negative number into a huge one, so one comparison rejects values
  // on both sides of the table; they read as an empty text.
  return unsigned(AOperator) < unsigned(qcFilterControlOperatorCount) ? OperatorTexts[AOperator] : "";
}

// Maps by position within matching blocks of the two enums, so reordering either one breaks it.
// Being blank has no kind of its own here: it becomes equality, and being non-blank inequality,
// and the null value stored beside the kind tells them apart.
TqcFilterOperatorKind qcFilterControlOperatorKind(TqcFilterControlOperator AOperator) {
  switch (AOperator) {
    case fopNone: case fopBlanks: return foEqual;
    case fopNonBlanks: return foNotEqual;
    default: break;
  }
  // The blank operators must be settled by the switch above. In the order of the text table
  // fopBlanks is 9 and fopBetween 11, so fopBlanks would pass the second test below and give
  // foBetween - 2. An ordinary case is fopLike: 7 - 1 gives kind 6.
  if (AOperator <= fopNotLike) return TqcFilterOperatorKind(AOperator - fopEqual);
  if (AOperator <= fopNotInList) return TqcFilterOperatorKind(foBetween + (AOperator - fopBetween));
  // In the table's order "is today" is 16 and fopYesterday 15, so it becomes foYesterday + 1.
  return TqcFilterOperatorKind(foYesterday + (AOperator - fopYesterday));
}

// The reverse mapping, which needs to know whether the value is null: foEqual reads as "is blank"
// with a null value and as "equals" with any other. fopNone does not survive the round trip, since
// it was stored as foEqual.
TqcFilterControlOperator qcFilterControlOperatorOfKind(TqcFilterOperatorKind AKind, bool AValueIsNull) {
  if (AKind == foEqual && AValueIsNull) return fopBlanks;
  if (AKind == foNotEqual && AValueIsNull) return fopNonBlanks;
  if (AKind <= foNotLike) return TqcFilterControlOperator(int(fopEqual) + int(AKind));
  if (AKind <= foNotInList) return TqcFilterControlOperator(fopBetween + (AKind - foBetween));
  if (AKind <= foNextYear) return TqcFilterControlOperator(fopYesterday + (AKind - foYesterday));
  // Past foNextYear just the null kinds are expected: foNull reads as blank and whatever else is
  // left as non-blank.
  return AKind == foNull ? fopBlanks : fopNonBlanks;
}

// The blank tests and the operators from fopYesterday on are complete without a value. The
// comparison relies on those date operators standing last in the enum. fopNone counts as having
// values.
bool qcFilterControlOperatorHasValues(TqcFilterControlOperator AOperator) {
  return AOperator != fopBlanks && AOperator != fopNonBlanks && AOperator < fopYesterday;
}

// ================================================================ class informations

const TClassInfo& TqcCustomFilterEditHelper::StaticClassInfo() {
  // The null parent makes this the root where walks up the helper classes end.
  static const TClassInfo& AInfo = HelperInfo("TqcCustomFilterEditHelper", nullptr);
  return AInfo;
}

// The name in the class information is the C++ class name itself, by way of #Name. The parent's
// information is made on demand inside the call, so the order of the lines below does not matter.
#define QC_FILTER_HELPER_INFO(Name, Parent)                                   \
  const TClassInfo& Name::StaticClassInfo() {                                 \
    static const TClassInfo& AInfo = HelperInfo(#Name, &Parent::StaticClassInfo()); \
    return AInfo;                                                             \
  }
// The parents follow the chain of InitializeProperties calls; the time helper, for instance,
// passes through spin, mask and text before the base. TqcFilterItemListHelper gets no class
// information, so the check box and radio group helpers name the base directly.
QC_FILTER_HELPER_INFO(TqcFilterTextEditHelper, TqcCustomFilterEditHelper)
QC_FILTER_HELPER_INFO(TqcFilterMemoHelper, TqcFilterTextEditHelper)
QC_FILTER_HELPER_INFO(TqcFilterMRUEditHelper, TqcFilterTextEditHelper)
QC_FILTER_HELPER_INFO(TqcFilterHyperLinkEditHelper, TqcFilterTextEditHelper)
QC_FILTER_HELPER_INFO(TqcFilterCurrencyEditHelper, TqcFilterTextEditHelper)
QC_FILTER_HELPER_INFO(TqcFilterMaskEditHelper, TqcFilterTextEditHelper)
QC_FILTER_HELPER_INFO(TqcFilterComboBoxHelper, TqcFilterMaskEditHelper)
QC_FILTER_HELPER_INFO(TqcFilterImageComboBoxHelper, TqcFilterComboBoxHelper)
QC_FILTER_HELPER_INFO(TqcFilterLookupComboBoxHelper, TqcFilterComboBoxHelper)
QC_FILTER_HELPER_INFO(TqcFilterCalcEditHelper, TqcFilterMaskEditHelper)
QC_FILTER_HELPER_INFO(TqcFilterDateEditHelper, TqcFilterMaskEditHelper)
QC_FILTER_HELPER_INFO(TqcFilterSpinEditHelper, TqcFilterMaskEditHelper)
QC_FILTER_HELPER_INFO(TqcFilterTimeEditHelper, TqcFilterSpinEditHelper)
QC_FILTER_HELPER_INFO(TqcFilterCheckBoxHelper, TqcCustomFilterEditHelper)
QC_FILTER_HELPER_INFO(TqcFilterRadioGroupHelper, TqcCustomFilterEditHelper)
#undef QC_FILTER_HELPER_INFO

TqcFilterEditHelperClass qcFindFilterEditHelper(const TClassInfo* AHelperClassInfo) {
  // The controller's list keeps just class informations, and this table leads from one back to its
  // helper. A helper that is registered but absent here is not found, and GetFilterEdit then uses
  // the text helper.
  static const TqcFilterEditHelperClass AHelpers[] = {
      qcFilterEditHelper<TqcCustomFilterEditHelper>(),    qcFilterEditHelper<TqcFilterTextEditHelper>(),
      qcFilterEditHelper<TqcFilterMemoHelper>(),          qcFilterEditHelper<TqcFilterMRUEditHelper>(),
      qcFilterEditHelper<TqcFilterHyperLinkEditHelper>(), qcFilterEditHelper<TqcFilterCurrencyEditHelper>(),
      qcFilterEditHelper<TqcFilterMaskEditHelper>(),      qcFilterEditHelper<TqcFilterComboBoxHelper>(),
      qcFilterEditHelper<TqcFilterImageComboBoxHelper>(), qcFilterEditHelper<TqcFilterCalcEditHelper>(),
      qcFilterEditHelper<TqcFilterDateEditHelper>(),      qcFilterEditHelper<TqcFilterSpinEditHelper>(),
      qcFilterEditHelper<TqcFilterTimeEditHelper>(),      qcFilterEditHelper<TqcFilterCheckBoxHelper>(),
      qcFilterEditHelper<TqcFilterRadioGroupHelper>(),   qcFilterEditHelper<TqcFilterLookupComboBoxHelper>(),
  };
  for (TqcFilterEditHelperClass AHelper : AHelpers)
    if (AHelper->ClassInfo() == AHelperClassInfo) return AHelper;
  return nullptr;
}

// ================================================================ base helper

void TqcCustomFilterEditHelper::ClearPropertiesEvents(TqcCustomEditProperties* AProperties) const {
  // Other events of the properties are left as they are; these are the ones that could run a
  // source editor's handlers while a filter value is typed.
  if (AProperties == nullptr) return;
  AProperties->OnButtonClick = nullptr;
  AProperties->OnChange = nullptr;
  AProperties->OnEditValueChanged = nullptr;
  AProperties->OnValidate = nullptr;
}

void TqcCustomFilterEditHelper::InitializeEdit(TqcCustomEdit* AEdit, TqcCustomEditProperties* AProperties) const {
  TqcCustomEditProperties* AEditProperties = AEdit->GetActiveProperties();
  // The buttons are judged by the editor actually used, not by the source. If a drop-down source
  // ends up in the plain text editor, its buttons are removed.
  InitializeProperties(AEditProperties, AProperties, EditPropertiesHasButtons(AEditProperties));
}

bool TqcCustomFilterEditHelper::EditPropertiesHasButtons(TqcCustomEditProperties* AProperties) const {
  if (AProperties == nullptr) return false;
  // The class is tested through its ancestors, so properties derived from the drop-down or spin
  // base keep their buttons too.
  const TClassInfo* AClass = AProperties->ClassInfo();
  return ClassNamed(AClass, "TqcCustomDropDownEditProperties") || ClassNamed(AClass, "TqcCustomSpinEditProperties");
}

TqcCustomEditPropertiesClass TqcCustomFilterEditHelper::GetFilterEditPropertiesClass() const {
  // An empty name means the helper has no editor of its own. The text class is taken directly
  // because it is linked in; any other is looked up by name and may be null while its unit has not
  // registered it. GetFilterEdit replaces a null class with the text editor.
  const char* AName = FilterEditPropertiesClassName();
  if (*AName == 0) return nullptr;
  if (String(AName) == "TqcTextEditProperties") return qcEditPropertiesClass<TqcTextEditProperties>();
  return qcFindRegisteredEditProperties(AName);
}

TqcCustomEditClass TqcCustomFilterEditHelper::GetFilterEditClass() const {
  TqcCustomEditPropertiesClass AClass = GetFilterEditPropertiesClass();
  return AClass ? AClass->GetContainerClass() : nullptr;
}

void TqcCustomFilterEditHelper::GetFilterValue(TqcCustomEdit* AEdit, TqcCustomEditProperties* AProperties,
                                               Variant& Value, String& DisplayText) const {
  (void)AProperties;
  // The base takes the value as the editor holds it. Helpers whose editor holds something else,
  // such as an item's text, override this to translate.
  Value = AEdit->EditValue();
  DisplayText = EditText(AEdit);
}

TqcFilterControlOperators TqcCustomFilterEditHelper::GetSupportedFilterOperators(
    TqcCustomEditProperties* AProperties, bool AExtended) const {
  (void)AProperties;
  // In the text table's order this is 1 to 10, or 1 to 14 when extended. The relative date
  // operators stay out in both cases.
  return TqcFilterControlOperators::Range(fopEqual, AExtended ? fopNotInList : fopNonBlanks);
}

void TqcCustomFilterEditHelper::InitializeProperties(TqcCustomEditProperties* AEditProperties,
                                                     TqcCustomEditProperties* AProperties, bool AHasButtons) const {
  // The source goes in first and the filter settings over it. A null source leaves the editor's
  // own properties in place, and the identity test keeps properties from being assigned to
  // themselves. Overrides call this before adding their settings, or the Assign would undo them.
  if (AProperties != nullptr && AProperties != AEditProperties) AEditProperties->Assign(AProperties);
  ApplyFilterEditorSettings(this, AEditProperties, AHasButtons);
}

void TqcCustomFilterEditHelper::SetFilterValue(TqcCustomEdit* AEdit, TqcCustomEditProperties* AProperties,
                                               const Variant& AValue) const {
  (void)AProperties;
  AEdit->SetEditValue(AValue);
}

// ================================================================ text family

void TqcFilterTextEditHelper::InitializeProperties(TqcCustomEditProperties* AEditProperties,
                                                   TqcCustomEditProperties* AProperties, bool AHasButtons) const {
  TqcCustomFilterEditHelper::InitializeProperties(AEditProperties, AProperties, AHasButtons);
  // The selection settings follow the base call because a source's values may just have been
  // copied in. Properties that are not of the text family skip the cast block.
  AEditProperties->SetAutoSelect(true);
  if (auto* AText = dynamic_cast<TqcCustomTextEditProperties*>(AEditProperties)) {
    AText->SetHideCursor(false);
    AText->SetHideSelection(true);
  }
}

TqcFilterControlOperators TqcFilterMemoHelper::GetSupportedFilterOperators(TqcCustomEditProperties* AProperties,
                                                                           bool AExtended) const {
  (void)AProperties, (void)AExtended;
  // Leaves like, not like, is blank and is not blank: memo text is matched by pattern, not
  // compared as a whole, and AExtended changes nothing.
  return TqcFilterControlOperators::Range(fopLike, fopNonBlanks);
}

bool TqcFilterMRUEditHelper::EditPropertiesHasButtons(TqcCustomEditProperties* AProperties) const {
  (void)AProperties;
  // Stays false even if the properties descend from the drop-down base, so the list button is
  // cleared and the user gets a plain field to type in.
  return false;
}

TqcFilterControlOperators TqcFilterCurrencyEditHelper::GetSupportedFilterOperators(
    TqcCustomEditProperties* AProperties, bool AExtended) const {
  (void)AProperties;
  // The pattern operators are missing because the value here is a number, not text.
  return AExtended ? CompareSet + RangeAndListSet : CompareSet;
}

void TqcFilterCurrencyEditHelper::InitializeProperties(TqcCustomEditProperties* AEditProperties,
                                                       TqcCustomEditProperties* AProperties, bool AHasButtons) const {
  TqcFilterTextEditHelper::InitializeProperties(AEditProperties, AProperties, AHasButtons);
  if (auto* AText = dynamic_cast<TqcCustomTextEditProperties*>(AEditProperties)) {
    // A source's limits hold for the data being edited; overwriting both keeps them from reaching
    // the value being filtered for.
    AText->SetMinValue(0);
    AText->SetMaxValue(0);
  }
  // Nullable and NullString are reached by name, so they drop out when the editor does not publish
  // them.
  SetPublished(AEditProperties, "Nullable", Variant(true));
  SetPublished(AEditProperties, "NullString", Variant(String()));
}

TqcFilterControlOperators TqcFilterMaskEditHelper::GetSupportedFilterOperators(TqcCustomEditProperties* AProperties,
                                                                               bool AExtended) const {
  TqcFilterControlOperators ASet =
      HasEditMask(AProperties) ? CompareSet : TqcFilterControlOperators::Range(fopEqual, fopNonBlanks);
  return AExtended ? ASet + RangeAndListSet : ASet;
}

void TqcFilterMaskEditHelper::InitializeProperties(TqcCustomEditProperties* AEditProperties,
                                                   TqcCustomEditProperties* AProperties, bool AHasButtons) const {
  TqcFilterTextEditHelper::InitializeProperties(AEditProperties, AProperties, AHasButtons);
  // A plain expression mask would refuse the partial values a filter takes.
  if (AProperties != nullptr && GetPropInfo(AProperties, "MaskKind") != nullptr &&
      GetEnumProp(AProperties, "MaskKind") == "emkRegExpr")
    SetPublished(AEditProperties, "MaskKind", Variant(String("emkRegExprEx")));
  // Replaces the selection setting just made by the text helper. It asks the editor's own
  // properties, after the copy, so an editor that publishes no mask keeps selecting its text on
  // entry.
  AEditProperties->SetAutoSelect(!HasEditMask(AEditProperties));
}

void TqcFilterComboBoxHelper::InitializeProperties(TqcCustomEditProperties* AEditProperties,
                                                   TqcCustomEditProperties* AProperties, bool AHasButtons) const {
  TqcFilterMaskEditHelper::InitializeProperties(AEditProperties, AProperties, AHasButtons);
  // An object property cannot travel in a Variant, so SetPublished does not serve here and the
  // existence test is made by hand. A glyph copied from the source is dropped.
  if (GetPropInfo(AEditProperties, "ButtonGlyph") != nullptr) SetObjectProp(AEditProperties, "ButtonGlyph", nullptr);
  SetPublished(AEditProperties, "DropDownRows", Variant(7));
  // This is the default for combo boxes; the image and lookup helpers replace it with a fixed list
  // once this method has run.
  SetPublished(AEditProperties, "DropDownListStyle", Variant(String("lsEditList")));
  SetPublished(AEditProperties, "ImmediateDropDown", Variant(false));
  SetPublished(AEditProperties, "PopupAlignment", Variant(String("taLeftJustify")));
  SetPublished(AEditProperties, "Revertable", Variant(false));
}

void TqcFilterImageComboBoxHelper::GetFilterValue(TqcCustomEdit* AEdit, TqcCustomEditProperties* AProperties,
                                                  Variant& Value, String& DisplayText) const {
  (void)AProperties;
  Value = AEdit->EditValue();
  // The editor's value is the item's value, so the text for the user comes from the properties,
  // which hold the items copied from the source.
  AEdit->GetActiveProperties()->GetDisplayText(Value, DisplayText);
}

TqcFilterControlOperators TqcFilterImageComboBoxHelper::GetSupportedFilterOperators(
    TqcCustomEditProperties* AProperties, bool AExtended) const {
  (void)AProperties;
  // Items can be equal or belong to a list, but they have no useful order, so between is left out
  // even when extended.
  return AExtended ? EqualitySet + ListSet : EqualitySet;
}

void TqcFilterImageComboBoxHelper::InitializeProperties(TqcCustomEditProperties* AEditProperties,
                                                        TqcCustomEditProperties* AProperties,
                                                        bool AHasButtons) const {
  TqcFilterComboBoxHelper::InitializeProperties(AEditProperties, AProperties, AHasButtons);
  // These must come after the combo helper's call, which has just chosen an editable list and
  // switched the immediate drop-down off.
  SetPublished(AEditProperties, "DropDownListStyle", Variant(String("lsFixedList")));
  SetPublished(AEditProperties, "ImmediateDropDown", Variant(true));
  SetPublished(AEditProperties, "ShowDescriptions", Variant(true));
}

TqcFilterControlOperators TqcFilterLookupComboBoxHelper::GetSupportedFilterOperators(
    TqcCustomEditProperties* AProperties, bool AExtended) const {
  (void)AProperties, (void)AExtended;
  // AExtended is ignored: unlike the image combo, a lookup does not offer the list operators.
  return EqualitySet;
}

void TqcFilterLookupComboBoxHelper::InitializeProperties(TqcCustomEditProperties* AEditProperties,
                                                         TqcCustomEditProperties* AProperties,
                                                         bool AHasButtons) const {
  // Runs first, since it sets a list style that is replaced two lines below.
  TqcFilterComboBoxHelper::InitializeProperties(AEditProperties, AProperties, AHasButtons);
  SetPublished(AEditProperties, "DropDownAutoSize", Variant(false));
  SetPublished(AEditProperties, "DropDownListStyle", Variant(String("lsFixedList")));
  SetPublished(AEditProperties, "DropDownSizeable", Variant(true));
  SetPublished(AEditProperties, "IncrementalFiltering", Variant(true));
}

TqcFilterControlOperators TqcFilterCalcEditHelper::GetSupportedFilterOperators(TqcCustomEditProperties* AProperties,
                                                                               bool AExtended) const {
  (void)AProperties;
  // Overrides the mask helper's choice, so the pattern operators are withheld whether or not the
  // source has a mask.
  return AExtended ? CompareSet + RangeAndListSet : CompareSet;
}

void TqcFilterCalcEditHelper::InitializeProperties(TqcCustomEditProperties* AEditProperties,
                                                   TqcCustomEditProperties* AProperties, bool AHasButtons) const {
  TqcFilterMaskEditHelper::InitializeProperties(AEditProperties, AProperties, AHasButtons);
  SetPublished(AEditProperties, "QuickClose", Variant(true));
}

TqcFilterControlOperators TqcFilterDateEditHelper::GetSupportedFilterOperators(TqcCustomEditProperties* AProperties,
                                                                               bool AExtended) const {
  (void)AProperties;
  // The range runs on past the lists to next year and so adds the relative dates, which no other
  // helper in this unit offers. In the text table's order that is 11 to 26, or 16 operators on top
  // of the comparisons.
  return AExtended ? CompareSet + TqcFilterControlOperators::Range(fopBetween, fopNextYear) : CompareSet;
}

void TqcFilterDateEditHelper::InitializeProperties(TqcCustomEditProperties* AEditProperties,
                                                   TqcCustomEditProperties* AProperties, bool AHasButtons) const {
  TqcFilterMaskEditHelper::InitializeProperties(AEditProperties, AProperties, AHasButtons);
  // Set and enumeration properties are passed as text, and SetPropValue turns the names into
  // values. Each name must match the published one exactly in meaning, since nothing is checked at
  // compile time.
  SetPublished(AEditProperties, "DateButtons", Variant(String("[btnToday,btnClear]")));
  SetPublished(AEditProperties, "DateOnError", Variant(String("deNull")));
  SetPublished(AEditProperties, "InputKind", Variant(String("ikRegExpr")));
  SetPublished(AEditProperties, "SaveTime", Variant(true));
}

TqcFilterControlOperators TqcFilterSpinEditHelper::GetSupportedFilterOperators(TqcCustomEditProperties* AProperties,
                                                                               bool AExtended) const {
  (void)AProperties;
  return AExtended ? CompareSet + RangeAndListSet : CompareSet;
}

void TqcFilterSpinEditHelper::InitializeProperties(TqcCustomEditProperties* AEditProperties,
                                                   TqcCustomEditProperties* AProperties, bool AHasButtons) const {
  TqcFilterMaskEditHelper::InitializeProperties(AEditProperties, AProperties, AHasButtons);
  // A source may allow changes by its buttons alone; a filter value must also be open to typing.
  SetPublished(AEditProperties, "CanEdit", Variant(true));
}

void TqcFilterTimeEditHelper::InitializeEdit(TqcCustomEdit* AEdit, TqcCustomEditProperties* AProperties) const {
  TqcFilterSpinEditHelper::InitializeEdit(AEdit, AProperties);
  // Time belongs to the editor and not to its properties, so it is set here rather than in
  // InitializeProperties. A time is the fraction of a day, so 0.0 starts the editor at midnight.
  SetPublished(AEdit, "Time", Variant(0.0));
}

// ================================================================ item-list family

void TqcFilterItemListHelper::InitializeProperties(TqcCustomEditProperties* AEditProperties,
                                                   TqcCustomEditProperties* AProperties, bool AHasButtons) const {
  // The source is not assigned, as it describes a check box or radio group while the editor shows
  // a list. Just its item texts are taken, and the common settings are applied directly.
  ApplyFilterEditorSettings(this, AEditProperties, AHasButtons);
  FillItemList(AEditProperties, ItemTexts(AProperties));
}

// The checked text comes first and the unchecked one second; GetFilterValue and SetFilterValue
// both rely on these positions. A third, grayed state is not offered, and properties of another
// class give an empty list.
std::vector<String> TqcFilterCheckBoxHelper::ItemTexts(TqcCustomEditProperties* AProperties) const {
  auto* ACheck = dynamic_cast<TqcCustomCheckBoxProperties*>(AProperties);
  if (ACheck == nullptr) return {};
  String AChecked, AUnchecked;
  ACheck->GetDisplayText(ACheck->GetEditValueByState(cbsChecked), AChecked);
  ACheck->GetDisplayText(ACheck->GetEditValueByState(cbsUnchecked), AUnchecked);
  return {AChecked, AUnchecked};
}

void TqcFilterCheckBoxHelper::GetFilterValue(TqcCustomEdit* AEdit, TqcCustomEditProperties* AProperties,
                                             Variant& Value, String& DisplayText) const {
  auto* ACheck = dynamic_cast<TqcCustomCheckBoxProperties*>(AProperties);
  // Goes from text to index to state to value, so the filter gets the check box's own value and
  // not the text. If the checked value is 1 and shows as "Yes", choosing "Yes" gives index 0, the
  // checked state and the value 1.
  int AIndex = ACheck ? ChosenIndex(AEdit, ItemTexts(AProperties)) : -1;
  // No choice, a text that matches neither state, and a foreign source all give a null value with
  // no text.
  if (AIndex < 0) {
    Value = Variant::Null();
    DisplayText.clear();
    return;
  }
  Value = ACheck->GetEditValueByState(AIndex == 0 ? cbsChecked : cbsUnchecked);
  ACheck->GetDisplayText(Value, DisplayText);
}

TqcFilterControlOperators TqcFilterCheckBoxHelper::GetSupportedFilterOperators(TqcCustomEditProperties* AProperties,
                                                                               bool AExtended) const {
  (void)AProperties, (void)AExtended;
  // Both states can be named by equality alone, so the list operators are left out even when
  // extended.
  return EqualitySet;
}

void TqcFilterCheckBoxHelper::SetFilterValue(TqcCustomEdit* AEdit, TqcCustomEditProperties* AProperties,
                                             const Variant& AValue) const {
  auto* ACheck = dynamic_cast<TqcCustomCheckBoxProperties*>(AProperties);
  int AIndex = -1;
  if (ACheck != nullptr) {
    TqcCheckBoxState AState = ACheck->GetState(AValue);
    // The index must match the order in ItemTexts. A value that is neither checked nor unchecked
    // gives -1, and ChooseIndex then empties the editor.
    AIndex = AState == cbsChecked ? 0 : AState == cbsUnchecked ? 1 : -1;
  }
  ChooseIndex(AEdit, ItemTexts(AProperties), AIndex);
}

std::vector<String> TqcFilterRadioGroupHelper::ItemTexts(TqcCustomEditProperties* AProperties) const {
  std::vector<String> ATexts;
  if (auto* ARadio = dynamic_cast<TqcCustomRadioGroupProperties*>(AProperties))
    for (int i = 0; i < ARadio->Items()->Count(); ++i) ATexts.push_back(ARadio->Items()->Items(i)->Caption());
  return ATexts;
}

void TqcFilterRadioGroupHelper::GetFilterValue(TqcCustomEdit* AEdit, TqcCustomEditProperties* AProperties,
                                               Variant& Value, String& DisplayText) const {
  auto* ARadio = dynamic_cast<TqcCustomRadioGroupProperties*>(AProperties);
  if (ARadio == nullptr) {
    Value = Variant::Null();
    DisplayText.clear();
    return;
  }
  int AIndex = ChosenIndex(AEdit, ItemTexts(AProperties));
  // With nothing chosen the index is -1 and the properties decide what value that stands for,
  // while the text becomes the default caption. The caption lookup must not see that -1, hence the
  // test on the next line.
  Value = ARadio->GetEditValueOfIndex(AIndex);
  DisplayText = AIndex < 0 ? ARadio->DefaultCaption() : ARadio->Items()->Items(AIndex)->Caption();
}

TqcFilterControlOperators TqcFilterRadioGroupHelper::GetSupportedFilterOperators(
    TqcCustomEditProperties* AProperties, bool AExtended) const {
  (void)AProperties;
  return AExtended ? EqualitySet + ListSet : EqualitySet;
}

void TqcFilterRadioGroupHelper::SetFilterValue(TqcCustomEdit* AEdit, TqcCustomEditProperties* AProperties,
                                               const Variant& AValue) const {
  auto* ARadio = dynamic_cast<TqcCustomRadioGroupProperties*>(AProperties);
  // The properties translate the value into an item index, and the editor is then given that
  // item's caption. Properties of another class lead to -1 and an empty list, so the editor is
  // emptied.
  ChooseIndex(AEdit, ItemTexts(AProperties), ARadio ? ARadio->GetRadioGroupItemIndex(AValue) : -1);
}

// ================================================================ controller

void TqcFilterEditsController::Register(const TClassInfo* APropertiesClass, TqcFilterEditHelperClass AHelper) {
  // The key is the parent of the given class, not the class itself, and FindHelper looks under the
  // parent as well. A root class has no such key, so it is ignored like a null argument.
  if (APropertiesClass == nullptr || APropertiesClass->Parent == nullptr || AHelper == nullptr) return;
  TqcRegisteredClassList::Register(APropertiesClass->Parent, AHelper->ClassInfo());
}

void TqcFilterEditsController::Unregister(const TClassInfo* APropertiesClass, TqcFilterEditHelperClass AHelper) {
  if (APropertiesClass == nullptr || APropertiesClass->Parent == nullptr || AHelper == nullptr) return;
  // Must build the key as Register does, by the parent, or the entry would not be found.
  TqcRegisteredClassList::Unregister(APropertiesClass->Parent, AHelper->ClassInfo());
}

void TqcFilterEditsController::RegisterByName(const String& APropertiesClassName, TqcFilterEditHelperClass AHelper) {
  FPending.push_back(TPending{APropertiesClassName, AHelper});
  // A registry count cannot be -1, so this forces the next pass to run. Without it, a name added
  // while the count stood still would be skipped along with those already tried.
  FResolvedAt = -1;
  ResolvePending();
}

void TqcFilterEditsController::ResolvePending() {
  if (FPending.empty()) return;
  TqcRegisteredClasses* ARegistered = qcGetRegisteredEditProperties();
  int ACount = ARegistered ? ARegistered->GetCount() : 0;
  // The count serves as a cheap sign of change. If the last pass saw 12 classes and there are
  // still 12, the names still pending would fail again; at 13 they are tried once more.
  if (ACount == FResolvedAt) return;
  FResolvedAt = ACount;
  // In registration order, so the list's order rule sees them as registered.
  std::erase_if(FPending, [&](const TPending& APending) {
    // The predicate does work as well as testing: a name that resolves is registered at once, then
    // removed. Register must not touch FPending, which is being rearranged at that moment.
    TqcCustomEditPropertiesClass AClass = qcFindRegisteredEditProperties(APending.Name);
    if (AClass == nullptr) return false;
    Register(AClass->ClassInfo(), APending.Helper);
    return true;
  });
}

TqcFilterEditHelperClass TqcFilterEditsController::FindHelper(const TClassInfo* APropertiesClass) {
  if (APropertiesClass == nullptr || APropertiesClass->Parent == nullptr) return nullptr;
  // Resolved before each lookup because a unit may register its properties long after the
  // controller was made.
  ResolvePending();
  return qcFindFilterEditHelper(FindClass(APropertiesClass->Parent));
}

void qcInitializeFilterControlUtils() {
  // Just the first call builds the controller; later ones are counted so that each can be paired
  // with a finalize call.
  if (StartCount()++ > 0) return;
  auto& AController = Controller();
  AController = std::make_unique<TqcFilterEditsController>();
  // The text editor's properties are always linked in; the others are keyed
  // once their units registered them.
  AController->RegisterByName("TqcCalcEditProperties", qcFilterEditHelper<TqcFilterCalcEditHelper>());
  // Classes whose declarations are included here are registered directly, without waiting in the
  // pending list. Those named by text need no include, and a name that is not registered simply
  // stays pending.
  AController->Register(&TqcCheckBoxProperties::StaticClassInfo(), qcFilterEditHelper<TqcFilterCheckBoxHelper>());
  AController->RegisterByName("TqcComboBoxProperties", qcFilterEditHelper<TqcFilterComboBoxHelper>());
  AController->RegisterByName("TqcCurrencyEditProperties", qcFilterEditHelper<TqcFilterCurrencyEditHelper>());
  AController->RegisterByName("TqcDateEditProperties", qcFilterEditHelper<TqcFilterDateEditHelper>());
  AController->RegisterByName("TqcHyperLinkEditProperties", qcFilterEditHelper<TqcFilterHyperLinkEditHelper>());
  AController->RegisterByName("TqcImageComboBoxProperties", qcFilterEditHelper<TqcFilterImageComboBoxHelper>());
  AController->RegisterByName("TqcLookupComboBoxProperties", qcFilterEditHelper<TqcFilterLookupComboBoxHelper>());
  AController->RegisterByName("TqcMaskEditProperties", qcFilterEditHelper<TqcFilterMaskEditHelper>());
  AController->RegisterByName("TqcMemoProperties", qcFilterEditHelper<TqcFilterMemoHelper>());
  AController->RegisterByName("TqcMRUEditProperties", qcFilterEditHelper<TqcFilterMRUEditHelper>());
  AController->Register(&TqcRadioGroupProperties::StaticClassInfo(), qcFilterEditHelper<TqcFilterRadioGroupHelper>());
  AController->RegisterByName("TqcSpinEditProperties", qcFilterEditHelper<TqcFilterSpinEditHelper>());
  AController->Register(&TqcTextEditProperties::StaticClassInfo(), qcFilterEditHelper<TqcFilterTextEditHelper>());
  AController->RegisterByName("TqcTimeEditProperties", qcFilterEditHelper<TqcFilterTimeEditHelper>());
}

void qcFinalizeFilterControlUtils() {
  // A surplus call is ignored, so the count cannot go below zero. The controller goes with the
  // last user, together with the names it still holds as pending.
  if (StartCount() == 0) return;
  if (--StartCount() == 0) Controller().reset();
}

TqcFilterEditsController* FilterEditsController() {
  if (!Controller()) {
    // The count must be zero here, or the initialization would take the controller as already made
    // and return, leaving this function with a null result. A lookup after the last finalize thus
    // builds a new controller and leaves the count at 1.
    StartCount() = 0;
    qcInitializeFilterControlUtils();
  }
  return Controller().get();
}

TqcFilterEditHelperClass FindHelper(const TClassInfo* APropertiesClass) {
  return FilterEditsController()->FindHelper(APropertiesClass);
}

// Returns an editor ready for a value. With an edit list the editor comes from that list; without
// one it is created with no owner, so the caller has to free it. Null properties are accepted and
// lead to the text helper.
TqcCustomEdit* GetFilterEdit(TqcCustomEditProperties* AProperties, TqcInplaceEditList* AEditList) {
  TqcFilterEditHelperClass AHelper = AProperties ? FindHelper(AProperties->ClassInfo()) : nullptr;
  if (AHelper == nullptr) AHelper = qcFilterEditHelper<TqcFilterTextEditHelper>();
  // A helper whose editor is not available types into the text editor; the
  // item-list helpers find their items by the text, so they still work.
  TqcCustomEditPropertiesClass AClass = AHelper->GetFilterEditPropertiesClass();
  // Replacing the class does not replace the helper: the one chosen for the source still
  // initializes the editor and later translates its values.
  if (AClass == nullptr || AClass->GetContainerClass() == nullptr)
    AClass = qcEditPropertiesClass<TqcTextEditProperties>();
  TqcCustomEdit* AEdit =
      AEditList ? AEditList->GetEditByClass(AClass) : AClass->GetContainerClass()->Create(nullptr, true);
  // Initialization runs on each call, so an editor the list hands out again takes on the settings
  // of the present source.
  AHelper->InitializeEdit(AEdit, AProperties);
  return AEdit;
}

void ValidateFilterValue(TqcCustomEdit* AEdit, Variant& Value, TqcFilterControlOperator AOperator,
                         TqcValueTypeClass AValueTypeClass) {
  // Without a value type there is nothing to check against, so the value passes unchanged.
  if (AValueTypeClass == nullptr) return;
  // For types other than string an empty text means no value, and the caller's variable is changed
  // to null: an emptied number field gives null, while an empty text stays a value for a string
  // type. This must come before the null test, which accepts it.
  if (!AValueTypeClass->IsString() && qcVarIsString(Value) && Value.AsString().empty()) Value = Variant::Null();
  if (Value.IsNull()) return;
  // The operand of like is a pattern, not a value of the type: 12% would fail as a number and
  // still be a usable pattern.
  if (AOperator == fopLike || AOperator == fopNotLike) return;
  bool AValid;
  try {
    // A type may refuse a value by throwing instead of returning false; both end in the same error
    // text.
    AValid = AValueTypeClass->IsValueValid(Value);
  } catch (const Exception&) {
    AValid = false;
  }
  if (AValid) return;
  // Focus returns to the editor before the exception leaves, so the user can correct the entry at
  // once. An editor that is null or cannot take focus does not hold back the error.
  if (AEdit != nullptr && AEdit->CanFocus()) AEdit->SetFocus();
  throw Exception(InvalidValueText);
}
