/*
 * Decides whether a record passes a tree of filter conditions, writes that tree as filter text,
 * and saves it to and loads it from a stream. A criteria object owns a root list; lists hold
 * further lists or single conditions, and a condition delegates comparing and text to an operator
 * object chosen from its kind and value. Changes climb from item to criteria, where a lock count
 * holds back the notification until the last EndUpdate. That notification first prepares the
 * operators, which is when date operators work out their ranges, and then calls OnChanged. A
 * separate sorted value list maps simple conditions to entries of a pick list.
 */
#include "qcFilter.h"

#include <algorithm>

#include "qcDataConsts.h"
#include "qcDataUtils.h"
#include "qcFilterConsts.h"
#include "qcLike.h"
#include "qcVariants.h"

// ---------------------------------------------------------------- helpers

TqcFilterTodayProc qcFilterTodayProc = nullptr;

// The hook, when set, replaces the system date for the date operators, which take their current
// day from here in Prepare.
TDateTime qcFilterToday() { return qcFilterTodayProc ? qcFilterTodayProc() : Date(); }

// Position is zero-based and moves past the semicolon, so repeated calls walk the list. For "a; b"
// the first call gives "a" and leaves 2, the second gives "b" and leaves 5, which is beyond the
// length of 4 and marks the end.
String qcFilterExtractListItem(const String& Text, size_t& Position) {
  // A Position equal to the length is still a valid, empty item: it is what follows a trailing
  // semicolon, or the one item of an empty text.
  if (Position > Text.size()) return String();
  size_t semi = Text.find(';', Position);
  size_t end = semi == String::npos ? Text.size() : semi;
  String r = Trim(std::string_view(Text).substr(Position, end - Position));
  Position = end + 1;
  return r;
}

static String RS(const TResStringRec& rec) { return qcFilterGetResourceString(rec); }

static bool IsOneDimArray(const Variant& v) { return v.IsArray() && VarArrayDimCount(v) == 1; }

static int ArrayCount(const Variant& v) { return VarArrayHighBound(v, 1) - VarArrayLowBound(v, 1) + 1; }

// Throws EVariantError so that a badly shaped operand takes the same path as a failed comparison,
// which EvaluateItem can turn into "no match" under fcoSoftCompare.
[[noreturn]] static void InvalidOperation() { throw EVariantError("Invalid variant operation"); }

// ---------------------------------------------------------------- operator base

TqcFilterCriteria* TqcFilterOperator::Criteria() const { return FItem ? FItem->GetCriteria() : nullptr; }

// With an item the criteria decides, so fcoSoftNull can widen what counts as null; an operator
// without an item accepts varNull alone.
bool TqcFilterOperator::IsNullValue(const Variant& Value) {
  return FItem ? FItem->IsNullValue(Value) : Value.VType() == varNull;
}

// Array elements come back through here one by one, so an element that has no text form shows as
// empty while its neighbours keep theirs.
String TqcFilterOperator::PlainValueText(const Variant& Value0) {
  try {
    return PlainValueTextOf(Value0);
  } catch (const EVariantError&) {
    return String();  // a value without a text form (a date beyond the year 9999) shows nothing
  }
}

String TqcFilterOperator::PlainValueTextOf(const Variant& Value0) {
  const Variant& Value = Value0.Deref();
  if (Value.IsArray()) {
    // An array where a single value belongs (a damaged or hand-made condition):
    // its elements, so that the text never fails.
    String r = "(";
    // An array with more than one dimension skips the loop and shows as "()".
    if (VarArrayDimCount(Value) == 1)
      for (int i = VarArrayLowBound(Value, 1); i <= VarArrayHighBound(Value, 1); ++i) {
        if (i > VarArrayLowBound(Value, 1)) r += ", ";
        r += PlainValueText(VarArrayItem(Value, i));
      }
    return r + ")";
  }
  // The by-reference flag is masked off so that a referenced string or date gets the same quoting
  // as a plain one.
  switch (Value.VType() & ~varByRef) {
    case varString:
    case varOleStr: return "'" + Value.AsString() + "'";
    case varDate: {
      // Dates follow the date format of the criteria when there is one; that call may raise
      // EVariantError, which PlainValueText turns into an empty text.
      TqcFilterCriteria* c = Criteria();
      return "'" + (c ? c->DateTimeToText(Value) : VarToStr(Value)) + "'";
    }
    case varNull: return "NULL";
    default: return VarToStr(Value);
  }
}

String TqcFilterOperator::GetExpressionText(const Variant& Value) { return GetValueText(Value); }

// An operator that takes an array gets the first chance to format it; if it declines, the value is
// written as a single one.
String TqcFilterOperator::GetValueText(const Variant& Value) {
  String text;
  if (GetArrayValueText(Value.Deref(), text)) return text;
  return PlainValueText(Value);
}

void TqcFilterOperator::AdjustDisplayValue(String& Text) { (void)Text; }

// False tells GetValueText that Text was not filled and that it must use the plain form.
bool TqcFilterOperator::GetArrayValueText(const Variant& Value, String& Text) {
  (void)Value;
  (void)Text;
  return false;
}

// ---------------------------------------------------------------- comparisons

#define QC_OPERATOR_TEXTS(Name, Description, Symbol)              \
  String Name::GetDescription() { return RS(Description); }       \
  String Name::GetOperatorText() { return RS(Symbol); }

// Each negative operator answers the negation of its positive twin.
#define QC_NEGATED_COMPARE(Name, Parent) \
  bool Name::Compare(const Variant& V, const Variant& C) { return !Parent::Compare(V, C); }

// V is the value from the record and C the one from the condition. EvaluateItem passes both
// through PrepareValue first, so case folding and currency conversion are already done here.
bool TqcFilterEqualOperator::Compare(const Variant& V, const Variant& C) { return VarCompare(V, C) == 0; }
QC_OPERATOR_TEXTS(TqcFilterEqualOperator, sqcFilterDescEqual, sqcFilterOperatorEqual)

QC_NEGATED_COMPARE(TqcFilterNotEqualOperator, TqcFilterEqualOperator)
QC_OPERATOR_TEXTS(TqcFilterNotEqualOperator, sqcFilterDescNotEqual, sqcFilterOperatorNotEqual)

bool TqcFilterLessOperator::Compare(const Variant& V, const Variant& C) { return VarCompare(V, C) < 0; }
QC_OPERATOR_TEXTS(TqcFilterLessOperator, sqcFilterDescLess, sqcFilterOperatorLess)

bool TqcFilterLessEqualOperator::Compare(const Variant& V, const Variant& C) { return VarCompare(V, C) <= 0; }
QC_OPERATOR_TEXTS(TqcFilterLessEqualOperator, sqcFilterDescLessEqual, sqcFilterOperatorLessEqual)

bool TqcFilterGreaterOperator::Compare(const Variant& V, const Variant& C) { return VarCompare(V, C) > 0; }
QC_OPERATOR_TEXTS(TqcFilterGreaterOperator, sqcFilterDescGreater, sqcFilterOperatorGreater)

bool TqcFilterGreaterEqualOperator::Compare(const Variant& V, const Variant& C) { return VarCompare(V, C) >= 0; }
QC_OPERATOR_TEXTS(TqcFilterGreaterEqualOperator, sqcFilterDescGreaterEqual, sqcFilterOperatorGreaterEqual)

// LIKE: a Null record value reads as the empty text (it matches '%' only).
bool TqcFilterLikeOperator::Compare(const Variant& V, const Variant& C) {
  // The wildcards are read from the criteria at each comparison, so a changed wildcard applies to
  // existing conditions without recreating their operators.
  TqcFilterCriteria* c = Criteria();
  char anyRun = c ? c->PercentWildcard() : '%', oneChar = c ? c->UnderscoreWildcard() : '_';
  return MatchLikePattern(VarToStr(V), VarToStr(C), anyRun, oneChar);
}
void TqcFilterLikeOperator::AdjustDisplayValue(String& Text) {
  TqcFilterCriteria* c = Criteria();
  // The shape returned by the call is ignored here, so what counts is its effect on Text. Without
  // fcoShowOperatorDescription the pattern is shown as it was entered.
  if (c && c->Options().Contains(fcoShowOperatorDescription)) ClassifyLikePattern(Text, c->PercentWildcard());
}
// Returns 1 for "begins with", 2 for "ends with", 3 for "contains" and 0 for any other pattern, as
// the two GetDescription methods read it. No item, or a value that cannot become text, also gives
// 0 and so the general LIKE wording.
int TqcFilterLikeOperator::PatternShape() {
  if (!FItem) return 0;
  String pattern;
  try {
    // Works on a copy because ClassifyLikePattern takes its text where AdjustDisplayValue expects
    // it to be changed; the value of the condition must stay as it is.
    pattern = VarToStr(FItem->Value());
  } catch (const EVariantError&) {
    return 0;
  }
  TqcFilterCriteria* c = Criteria();
  return ClassifyLikePattern(pattern, c ? c->PercentWildcard() : '%');
}
String TqcFilterLikeOperator::GetDescription() {
  switch (PatternShape()) {
    case 1: return RS(sqcFilterDescBeginsWith);
    case 2: return RS(sqcFilterDescEndsWith);
    case 3: return RS(sqcFilterDescContains);
    default: return RS(sqcFilterDescLike);
  }
}
String TqcFilterLikeOperator::GetOperatorText() { return RS(sqcFilterOperatorLike); }

// Since Null reads as the empty text, a Null record passes NOT LIKE 'a%', but fails NOT LIKE '%'.
QC_NEGATED_COMPARE(TqcFilterNotLikeOperator, TqcFilterLikeOperator)
String TqcFilterNotLikeOperator::GetDescription() {
  switch (PatternShape()) {
    case 1: return RS(sqcFilterDescDoesNotBeginWith);
    case 2: return RS(sqcFilterDescDoesNotEndWith);
    case 3: return RS(sqcFilterDescDoesNotContain);
    default: return RS(sqcFilterDescNotLike);
  }
}
String TqcFilterNotLikeOperator::GetOperatorText() { return RS(sqcFilterOperatorNotLike); }

// Both bounds are included: with 1 and 5, the values 1 and 5 match. The bounds are not swapped, so
// 5 and 1 match nothing, and the negated operator then matches everything that can be compared.
bool TqcFilterBetweenOperator::Compare(const Variant& V, const Variant& C0) {
  const Variant& C = C0.Deref();
  // The exception leaves before the negated twin can apply its "not", so a malformed operand does
  // not become a match there.
  if (!IsOneDimArray(C) || ArrayCount(C) != 2) InvalidOperation();
  // The array need not start at index 0, so the second bound is found relative to the first.
  int low = VarArrayLowBound(C, 1);
  if (VarCompare(VarArrayItem(C, low), V) > 0) return false;
  return VarCompare(V, VarArrayItem(C, low + 1)) <= 0;
}
// Splits at the first semicolon and keeps the rest whole: "1;5" becomes 1 and 5 around the
// caption, while "1;2;3" gives 1 and "2;3". Without a semicolon the second part stays empty.
void TqcFilterBetweenOperator::AdjustDisplayValue(String& Text) {
  size_t pos = 0;
  String first = qcFilterExtractListItem(Text, pos);
  String second = pos < Text.size() ? Trim(std::string_view(Text).substr(pos)) : String();
  Text = first + " " + RS(sqcFilterAndCaption) + " " + second;
}
bool TqcFilterBetweenOperator::GetArrayValueText(const Variant& Value, String& Text) {
  if (!IsOneDimArray(Value) || ArrayCount(Value) != 2) return false;
  int low = VarArrayLowBound(Value, 1);
  // The word AND is fixed here because this text belongs to the non-descriptive form; the display
  // form above takes its caption from the resources.
  Text = PlainValueText(VarArrayItem(Value, low)) + " AND " + PlainValueText(VarArrayItem(Value, low + 1));
  return true;
}
QC_OPERATOR_TEXTS(TqcFilterBetweenOperator, sqcFilterDescBetween, sqcFilterOperatorBetween)

QC_NEGATED_COMPARE(TqcFilterNotBetweenOperator, TqcFilterBetweenOperator)
QC_OPERATOR_TEXTS(TqcFilterNotBetweenOperator, sqcFilterDescNotBetween, sqcFilterOperatorNotBetween)

bool TqcFilterInListOperator::Compare(const Variant& V, const Variant& C0) {
  const Variant& C = C0.Deref();
  if (!IsOneDimArray(C)) InvalidOperation();
  // An empty array runs no comparison and matches nothing, so NOT IN with an empty list passes any
  // value.
  for (int i = VarArrayLowBound(C, 1); i <= VarArrayHighBound(C, 1); ++i)
    if (VarCompare(V, VarArrayItem(C, i)) == 0) return true;
  return false;
}
void TqcFilterInListOperator::AdjustDisplayValue(String& Text) {
  String r = "(";
  size_t pos = 0;
  bool first = true;
  // Uses "<=" so that the empty item after a final semicolon is kept: "a;" becomes "(a, )". An
  // empty text still makes one pass and gives "()".
  while (pos <= Text.size()) {
    if (!first) r += ", ";
    r += qcFilterExtractListItem(Text, pos);
    first = false;
  }
  Text = r + ")";
}
// Formats the real elements of the value, whereas AdjustDisplayValue above works on the stored
// display text, where semicolons separate the items.
bool TqcFilterInListOperator::GetArrayValueText(const Variant& Value, String& Text) {
  if (!IsOneDimArray(Value)) return false;
  Text = "(";
  for (int i = VarArrayLowBound(Value, 1); i <= VarArrayHighBound(Value, 1); ++i) {
    if (i > VarArrayLowBound(Value, 1)) Text += ", ";
    Text += PlainValueText(VarArrayItem(Value, i));
  }
  Text += ")";
  return true;
}
QC_OPERATOR_TEXTS(TqcFilterInListOperator, sqcFilterDescInList, sqcFilterOperatorInList)

QC_NEGATED_COMPARE(TqcFilterNotInListOperator, TqcFilterInListOperator)
QC_OPERATOR_TEXTS(TqcFilterNotInListOperator, sqcFilterDescNotInList, sqcFilterOperatorNotInList)

bool TqcFilterNullOperator::Compare(const Variant& V, const Variant& C) {
  (void)C;
  // The condition value plays no part; what counts as null follows the criteria through the item,
  // including fcoSoftNull.
  return IsNullValue(V);
}
void TqcFilterNullOperator::AdjustDisplayValue(String& Text) {
  TqcFilterCriteria* c = Criteria();
  // With descriptions shown, the operator wording already states the whole condition, so a value
  // text such as the blank caption would repeat it.
  if (c && c->Options().Contains(fcoShowOperatorDescription)) Text.clear();
}
QC_OPERATOR_TEXTS(TqcFilterNullOperator, sqcFilterDescNull, sqcFilterOperatorNull)

QC_NEGATED_COMPARE(TqcFilterNotNullOperator, TqcFilterNullOperator)
QC_OPERATOR_TEXTS(TqcFilterNotNullOperator, sqcFilterDescNotNull, sqcFilterOperatorNotNull)

// ---------------------------------------------------------------- date operators

bool TqcFilterDateOperator::Compare(const Variant& V, const Variant& C) {
  (void)C;
  // Tested before the comparison so that a null record value falls in no date range and never
  // reaches VarCompare.
  if (IsNullValue(V)) return false;
  // The range is half open: Start belongs to it and Finish does not. For yesterday, a time late
  // that evening matches, while midnight at the start of today does not.
  return VarCompare(Variant::FromDate(Start), V) <= 0 && VarCompare(V, Variant::FromDate(Finish)) < 0;
}

// Spells the period out as two bounds on the field, "(start <= field) AND (field < finish)", the
// same half-open test that Compare makes. The bounds are those of the last Prepare.
String TqcFilterDateOperator::GetExpressionText(const Variant& Value) {
  (void)Value;
  String field = FItem ? FItem->GetFieldName() : String();
  return "(" + PlainValueText(Variant::FromDate(Start)) + " <= " + field + ") AND (" + field + " < " +
         PlainValueText(Variant::FromDate(Finish)) + ")";
}

// The description already names the period, and the condition's value is not used by these
// operators, so no value text is shown.
void TqcFilterDateOperator::AdjustDisplayValue(String& Text) { Text.clear(); }

// The derived operators supply just CalculateRange; this step gives them the current day. Start
// and Finish then stay fixed, so after midnight the ranges still describe the old day until
// Prepare runs again.
void TqcFilterDateOperator::Prepare() { CalculateRange(qcDataUtils::qcDateOf(qcFilterToday())); }

namespace {
struct TYearMonth {
  int Y, M;
};
TYearMonth YearMonthOf(TDateTime d) {
  int y, m, day;
  DecodeDate(d, y, m, day);
  return {y, m};
}
// The first day of the month Offset months after that of d.
TDateTime FirstOfMonth(TDateTime d, int Offset) {
  TYearMonth ym = YearMonthOf(d);
  // Counts months from year 0 so that a step across a year end needs no special case. For January
  // 2024 and Offset -1 the index is 2024 * 12 + 0 - 1 = 24287, which gives year 2023 and remainder
  // 11, so month 12.
  int index = ym.Y * 12 + (ym.M - 1) + Offset;
  return EncodeDate(index / 12, index % 12 + 1, 1);
}
TDateTime FirstOfYear(TDateTime d, int Offset) { return EncodeDate(YearMonthOf(d).Y + Offset, 1, 1); }
}  // namespace

// Defines the description and the range of one date operator. The two expressions are expanded
// inside CalculateRange and may therefore use its parameter Today by that name.
#define QC_DATE_RANGE(Name, Desc, StartExpr, FinishExpr)             \
  String Name::GetDescription() { return RS(Desc); }                 \
  void Name::CalculateRange(TDateTime Today) {                       \
    Start = (StartExpr);                                             \
    Finish = (FinishExpr);                                           \
  }

// Finish is the first day after the period, never its last day, because Compare excludes it. "Last
// month" thus ends on the first of the current month, and no month length has to be known.
QC_DATE_RANGE(TqcFilterYesterdayOperator, sqcFilterDescYesterday, Today - 1, Today)
QC_DATE_RANGE(TqcFilterTodayOperator, sqcFilterDescToday, Today, Today + 1)
QC_DATE_RANGE(TqcFilterTomorrowOperator, sqcFilterDescTomorrow, Today + 1, Today + 2)
QC_DATE_RANGE(TqcFilterLastWeekOperator, sqcFilterDescLastWeek, qcGetStartOfWeek(Today) - 7, qcGetStartOfWeek(Today))
QC_DATE_RANGE(TqcFilterThisWeekOperator, sqcFilterDescThisWeek, qcGetStartOfWeek(Today), qcGetStartOfWeek(Today) + 7)
QC_DATE_RANGE(TqcFilterNextWeekOperator, sqcFilterDescNextWeek, qcGetStartOfWeek(Today) + 7,
              qcGetStartOfWeek(Today) + 14)
QC_DATE_RANGE(TqcFilterLastMonthOperator, sqcFilterDescLastMonth, FirstOfMonth(Today, -1), FirstOfMonth(Today, 0))
QC_DATE_RANGE(TqcFilterThisMonthOperator, sqcFilterDescThisMonth, FirstOfMonth(Today, 0), FirstOfMonth(Today, 1))
QC_DATE_RANGE(TqcFilterNextMonthOperator, sqcFilterDescNextMonth, FirstOfMonth(Today, 1), FirstOfMonth(Today, 2))
QC_DATE_RANGE(TqcFilterLastYearOperator, sqcFilterDescLastYear, FirstOfYear(Today, -1), FirstOfYear(Today, 0))
QC_DATE_RANGE(TqcFilterThisYearOperator, sqcFilterDescThisYear, FirstOfYear(Today, 0), FirstOfYear(Today, 1))
QC_DATE_RANGE(TqcFilterNextYearOperator, sqcFilterDescNextYear, FirstOfYear(Today, 1), FirstOfYear(Today, 2))

#undef QC_DATE_RANGE

TqcFilterOperatorClass qcFilterOperatorClassOfKind(TqcFilterOperatorKind AKind) {
  // The switch has no default, so a value outside the listed kinds drops through to the exception.
  // A new operator kind needs its own case here before an item can use it.
  switch (AKind) {
    case foEqual: return qcFilterOperatorClass<TqcFilterEqualOperator>();
    case foNotEqual: return qcFilterOperatorClass<TqcFilterNotEqualOperator>();
    case foLess: return qcFilterOperatorClass<TqcFilterLessOperator>();
    case foLessEqual: return qcFilterOperatorClass<TqcFilterLessEqualOperator>();
    case foGreater: return qcFilterOperatorClass<TqcFilterGreaterOperator>();
    case foGreaterEqual: return qcFilterOperatorClass<TqcFilterGreaterEqualOperator>();
    case foLike: return qcFilterOperatorClass<TqcFilterLikeOperator>();
    case foNotLike: return qcFilterOperatorClass<TqcFilterNotLikeOperator>();
    case foBetween: return qcFilterOperatorClass<TqcFilterBetweenOperator>();
    case foNotBetween: return qcFilterOperatorClass<TqcFilterNotBetweenOperator>();
    case foInList: return qcFilterOperatorClass<TqcFilterInListOperator>();
    case foNotInList: return qcFilterOperatorClass<TqcFilterNotInListOperator>();
    case foYesterday: return qcFilterOperatorClass<TqcFilterYesterdayOperator>();
    case foToday: return qcFilterOperatorClass<TqcFilterTodayOperator>();
    case foTomorrow: return qcFilterOperatorClass<TqcFilterTomorrowOperator>();
    case foLastWeek: return qcFilterOperatorClass<TqcFilterLastWeekOperator>();
    case foLastMonth: return qcFilterOperatorClass<TqcFilterLastMonthOperator>();
    case foLastYear: return qcFilterOperatorClass<TqcFilterLastYearOperator>();
    case foThisWeek: return qcFilterOperatorClass<TqcFilterThisWeekOperator>();
    case foThisMonth: return qcFilterOperatorClass<TqcFilterThisMonthOperator>();
    case foThisYear: return qcFilterOperatorClass<TqcFilterThisYearOperator>();
    case foNextWeek: return qcFilterOperatorClass<TqcFilterNextWeekOperator>();
    case foNextMonth: return qcFilterOperatorClass<TqcFilterNextMonthOperator>();
    case foNextYear: return qcFilterOperatorClass<TqcFilterNextYearOperator>();
    case foNull: return qcFilterOperatorClass<TqcFilterNullOperator>();
    case foNotNull: return qcFilterOperatorClass<TqcFilterNotNullOperator>();
  }
  throw EVariantError("Invalid filter operator kind");
}

// ---------------------------------------------------------------- items

TqcCustomFilterCriteriaItem::~TqcCustomFilterCriteriaItem() {
  // An item takes itself out of its parent, so a plain delete is enough to remove it and leaves no
  // dangling pointer in the list.
  if (FParent) FParent->RemoveItem(this);
}

void TqcCustomFilterCriteriaItem::Changed() {
  // An item that is not attached to any criteria changes silently, as there is nobody to notify.
  if (TqcFilterCriteria* c = GetCriteria()) c->Changed();
}

// Climbs parent by parent until a list knows its criteria; the override in the list class ends the
// climb at the root.
TqcFilterCriteria* TqcCustomFilterCriteriaItem::GetCriteria() const {
  return FParent ? FParent->GetCriteria() : nullptr;
}

TqcFilterCriteriaItemList::~TqcFilterCriteriaItemList() { FreeItems(); }

void TqcFilterCriteriaItemList::FreeItems() {
  // Leaving early matters: the EndUpdate below would otherwise announce a change although nothing
  // was removed.
  if (FItems.empty()) return;
  TqcFilterCriteria* c = GetCriteria();
  // Deleting a child makes RemoveItem call Changed, so without the lock a list of 1000 items would
  // send 1000 notifications instead of one.
  if (c) c->BeginUpdate();
  while (!FItems.empty()) delete FItems.back();  // each removes itself
  if (c) c->EndUpdate();
}

TqcFilterCriteria* TqcFilterCriteriaItemList::GetCriteria() const {
  // The criteria sets FCriteria on its root list; a nested list without one asks its parent.
  return FCriteria ? FCriteria : TqcCustomFilterCriteriaItem::GetCriteria();
}

void TqcFilterCriteriaItemList::RemoveItem(TqcCustomFilterCriteriaItem* AItem) {
  // From the back: freeing a list removes its items last first, and each
  // search then ends at once (a list of 100,000 conditions frees in linear time).
  auto rit = std::find(FItems.rbegin(), FItems.rend(), AItem);
  // An item may know its parent without being in the list yet, for instance when AddItem fails
  // while appending it. Deleting it then changes nothing here.
  if (rit == FItems.rend()) return;
  // A reverse iterator's base() points one element further on, so the iterator is advanced first
  // to make base() land on the found element itself.
  FItems.erase(std::next(rit).base());
  AItem->FParent = nullptr;
  Changed();
}

// Hands ownership to this list without notifying, so callers must see to that. It does not detach
// the item from an earlier list either; whoever moves an item must do so first, or two lists would
// delete it.
void TqcFilterCriteriaItemList::Append(TqcCustomFilterCriteriaItem* AItem) {
  AItem->FParent = this;
  FItems.push_back(AItem);
}

TqcFilterCriteriaItem* TqcFilterCriteriaItemList::AddItem(TObject* AItemLink, TqcFilterOperatorKind AOperatorKind,
                                                          const Variant& AValue, const String& ADisplayValue) {
  TqcFilterCriteria* c = GetCriteria();
  // Creation goes through the criteria because that is where the item class is chosen and the
  // update lock is held; a detached list has neither.
  if (!c) throw EInvalidOperation("The item list belongs to no filter criteria");
  return c->AddItem(this, AItemLink, AOperatorKind, AValue, ADisplayValue);
}

// The new list belongs to this one, and the returned pointer is for filling it. Changed fires
// before any child exists, so a caller adding several items can use BeginUpdate to get a single
// notification.
TqcFilterCriteriaItemList* TqcFilterCriteriaItemList::AddItemList(TqcFilterBoolOperatorKind ABoolOperatorKind) {
  auto* list = new TqcFilterCriteriaItemList(this, ABoolOperatorKind);
  Append(list);
  Changed();
  return list;
}

// An index out of range gives null rather than an exception.
TqcCustomFilterCriteriaItem* TqcFilterCriteriaItemList::Items(int Index) const {
  return Index >= 0 && Index < Count() ? FItems[size_t(Index)] : nullptr;
}

int TqcFilterCriteriaItemList::IndexOf(const TqcCustomFilterCriteriaItem* AItem) const {
  auto it = std::find(FItems.begin(), FItems.end(), AItem);
  return it == FItems.end() ? -1 : int(it - FItems.begin());
}

void TqcFilterCriteriaItemList::SetBoolOperatorKind(TqcFilterBoolOperatorKind Value) {
  if (FBoolOperatorKind == Value) return;
  FBoolOperatorKind = Value;
  Changed();
}

// The leading true marks a list record; a single condition writes false in that place, and
// ReadItem branches on it. Kind, count and children follow in the order ReadItem expects.
void TqcFilterCriteriaItemList::WriteData(TStream& Stream) {
  WriteStreamBoolean(Stream, true);
  WriteStreamByte(Stream, FBoolOperatorKind);
  WriteStreamInteger(Stream, Count());
  for (auto* item : FItems) item->WriteData(Stream);
}

// Creates no operator yet: choosing one may need the options of the criteria, so AddItem calls
// AfterConstruction once the item is in its list.
TqcFilterCriteriaItem::TqcFilterCriteriaItem(TqcFilterCriteriaItemList* AParent, TObject* AItemLink,
                                             TqcFilterOperatorKind AOperatorKind, const Variant& AValue,
                                             const String& ADisplayValue)
    : TqcCustomFilterCriteriaItem(AParent),
      FDisplayValue(ADisplayValue),
      FItemLink(AItemLink),
      FOperatorKind(AOperatorKind),
      FValue(AValue) {}

TqcFilterCriteriaItem::~TqcFilterCriteriaItem() = default;

void TqcFilterCriteriaItem::AfterConstruction() {
  // Must come before the test below, which looks at the operator actually chosen. The test holds
  // for "not null" as well, since that operator derives from the null one, so both get the blank
  // caption when no display text was given.
  RecreateOperator();
  if (FDisplayValue.empty() && dynamic_cast<TqcFilterNullOperator*>(FOperator.get()))
    FDisplayValue = RS(sqcFilterBlankCaption);
}

bool TqcFilterCriteriaItem::IsNullValue(const Variant& Value) {
  TqcFilterCriteria* c = GetCriteria();
  return c ? c->IsNullValue(Value) : Value.VType() == varNull;
}

// Comparing with a null value becomes a null test: equal or LIKE turns into the null operator, and
// their negations into the "not null" one. FOperatorKind keeps the original kind, so setting a
// real value later brings the ordinary operator back.
TqcFilterOperatorClass TqcFilterCriteriaItem::GetOperatorClass() {
  switch (FOperatorKind) {
    case foEqual:
    case foLike:
      if (IsNullValue(FValue)) return qcFilterOperatorClass<TqcFilterNullOperator>();
      break;
    case foNotEqual:
    case foNotLike:
      if (IsNullValue(FValue)) return qcFilterOperatorClass<TqcFilterNotNullOperator>();
      break;
    default:
      break;
  }
  return qcFilterOperatorClassOfKind(FOperatorKind);
}

void TqcFilterCriteriaItem::RecreateOperator() {
  // If creating the new operator throws, the item is left without one; the users of FOperator in
  // this code check for that.
  FOperator.reset();
  FOperator = GetOperatorClass()->Create(this);
  // Besides announcing the change, this leads to Prepare, which gives a new date operator its
  // range. Under a lock that happens at the last EndUpdate.
  Changed();
}

// Keeps the operator object when its class still fits, but notifies in either case because the
// kind or the value was set.
void TqcFilterCriteriaItem::UpdateOperatorClass() {
  TqcFilterOperatorClass cls = GetOperatorClass();
  if (!FOperator || FOperator->ClassName() != cls->ClassName)
    RecreateOperator();
  else
    Changed();
}

void TqcFilterCriteriaItem::SetDisplayValue(const String& Value) {
  if (FDisplayValue == Value) return;
  FDisplayValue = Value;
  Changed();
}

void TqcFilterCriteriaItem::SetOperatorKind(TqcFilterOperatorKind Value) {
  // The cast to unsigned turns a negative value into a very large one, so a single comparison
  // rejects both ends of the range.
  if (unsigned(Value) >= unsigned(qcFilterOperatorKindCount)) throw EInvalidOperation("Invalid filter operator kind");
  FOperatorKind = Value;
  UpdateOperatorClass();
}

// Going to or from null can change the operator class, for example from equal to the null test.
// The display text is left alone, so a caller that shows it must set it separately.
void TqcFilterCriteriaItem::SetValue(const Variant& Value) {
  FValue = Value;
  UpdateOperatorClass();
}

String TqcFilterCriteriaItem::GetDisplayText() {
  String text = FDisplayValue;
  // Works on a copy, so the stored display text stays in its raw form, such as "a;b", and is what
  // WriteData saves.
  if (FOperator) FOperator->AdjustDisplayValue(text);
  return text;
}

String TqcFilterCriteriaItem::GetValueText(bool UseDisplayText) {
  if (UseDisplayText) return GetDisplayText();
  return FOperator ? FOperator->GetValueText(FValue) : String();
}

void TqcFilterCriteriaItem::WriteData(TStream& Stream) {
  TqcFilterCriteria* c = GetCriteria();
  WriteStreamBoolean(Stream, false);
  WriteStreamByte(Stream, FOperatorKind);
  WriteStreamAnsiString(Stream, FDisplayValue);
  // The linked object is stored as a number supplied by the criteria, and ReadItem turns it back
  // into an object with GetItemLinkByID. The order of the fields here must match the reads there.
  WriteStreamInteger(Stream, c ? c->GetIDByItemLink(FItemLink) : -1);
  WriteTaggedVariant(Stream, FValue);
}

// ---------------------------------------------------------------- value list

int TqcFilterValueList::StartValueIndex() const {
  // Special entries come first and values after them; Add and Find depend on that order. With no
  // values the result equals Count, which is also where the first value goes.
  int i = 0;
  while (i < Count() && FItems[size_t(i)].Kind != fviValue) ++i;
  return i;
}

int TqcFilterValueList::FirstIndexOfKind(TqcFilterValueItemKind AKind) const {
  for (int i = 0; i < Count(); ++i)
    if (FItems[size_t(i)].Kind == AKind) return i;
  return -1;
}

// Returns the order of the stored entry relative to the given value: negative when the entry sorts
// before it. An index out of range throws through at().
int TqcFilterValueList::Compare(int Index, const Variant& Value, const String& DisplayText) {
  const TqcFilterValueItem& e = FItems.at(size_t(Index));
  // In this mode the texts alone decide, so two different values with the same display text count
  // as one entry.
  if (SortByDisplayText) {
    String a = e.DisplayText, b = DisplayText;
    if (FCriteria && FCriteria->Options().Contains(fcoCaseInsensitive)) {
      a = qcAnsiUpperCase(a);
      b = qcAnsiUpperCase(b);
    }
    int r = a.compare(b);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
  }
  Variant a, b;
  if (FCriteria) {
    // Both sides are prepared as in EvaluateItem, so with fcoCaseInsensitive "abc" and "ABC" are
    // one entry here just as they are equal in the filter.
    FCriteria->PrepareValue(e.Value, a);
    FCriteria->PrepareValue(Value, b);
  } else {
    a = e.Value;
    b = Value;
  }
  return qcVarCompare(a, b);
}

// Searches just the values, behind the special entries, and needs them sorted by Compare. On a
// miss, Index is the place where Add inserts the value.
bool TqcFilterValueList::Find(const Variant& AValue, const String& ADisplayText, int& Index) {
  return qcFindLeftmost(
      StartValueIndex(), Count() - 1, [&](int i) { return Compare(i, AValue, ADisplayText); }, Index);
}

void TqcFilterValueList::Add(TqcFilterValueItemKind AKind, const Variant& AValue, const String& ADisplayText,
                             bool AddAtEnd) {
  TqcFilterValueItem item{AKind, AValue, ADisplayText};
  // A special entry goes behind the existing special ones and before the first value. It is not
  // subject to the limit or to the duplicate check.
  if (AKind != fviValue) {
    FItems.insert(FItems.begin() + StartValueIndex(), std::move(item));
    return;
  }
  // The caller vouches for the order here: no sorting, duplicate check or limit applies, and a
  // value out of order would mislead the search in Find.
  if (AddAtEnd) {
    FItems.push_back(std::move(item));
    return;
  }
  // The limit counts special entries too: with a maximum of 100 and 3 special entries, 97 values
  // fit. Zero or less means no limit, and values beyond it are dropped silently.
  int max = FCriteria ? FCriteria->MaxValueListCount() : 0;
  if (max > 0 && Count() >= max) return;
  int index;
  if (Find(AValue, ADisplayText, index)) return;
  FItems.insert(FItems.begin() + index, std::move(item));
}

// Bulk form of adding at the end: the entries must arrive sorted and without duplicates. A
// negative count adds nothing, and the kind returned by the callback is overwritten.
void TqcFilterValueList::AppendValues(int ACount, const std::function<TqcFilterValueItem(int)>& AEntry) {
  FItems.reserve(FItems.size() + size_t(std::max(0, ACount)));
  for (int i = 0; i < ACount; ++i) {
    FItems.push_back(AEntry(i));
    FItems.back().Kind = fviValue;
  }
}

int TqcFilterValueList::GetIndexByCriteriaItem(TqcFilterCriteriaItem* AItem) {
  if (!AItem) return -1;
  // Null tests come first and apply at any depth of the tree; the value search further down is
  // limited to the root level.
  if (AItem->IsNullValue(AItem->Value())) {
    if (AItem->OperatorKind() == foEqual) return FirstIndexOfKind(fviBlanks);
    if (AItem->OperatorKind() == foNotEqual) return FirstIndexOfKind(fviNonBlanks);
  }
  // An equality directly under the root can be shown as a pick from the list; if its value is not
  // listed, the entry for all is taken. Other conditions count as custom. The result is -1 when
  // the list has no entry of the wanted kind.
  if (FCriteria && AItem->Parent() == FCriteria->Root() && AItem->OperatorKind() == foEqual) {
    int index;
    if (Find(AItem->Value(), AItem->DisplayValue(), index)) return index;
    return FirstIndexOfKind(fviAll);
  }
  return FirstIndexOfKind(fviCustom);
}

// ---------------------------------------------------------------- criteria

const TTypeInfo* TypeInfo_TqcFilterCriteriaOptions() {
  // Static because the set description below takes its address, which must stay valid after the
  // function returns.
  static const TTypeInfo option = MakeEnumTypeInfo(
      "TqcFilterCriteriaOption", {"fcoCaseInsensitive", "fcoShowOperatorDescription", "fcoSoftNull", "fcoSoftCompare"});
  static const TTypeInfo options = MakeSetTypeInfo("TqcFilterCriteriaOptions", &option);
  return &options;
}

const TClassInfo& TqcFilterCriteria::StaticClassInfo() {
  static const TClassInfo info = [] {
    TPublisher<TqcFilterCriteria> p;
    p.Int("MaxValueListCount", &TqcFilterCriteria::MaxValueListCount, &TqcFilterCriteria::SetMaxValueListCount, 0);
    // The set travels as its bits in an int64_t and comes back through uint8_t, so options beyond
    // eight would be cut off here.
    p.Ordinal(
        "Options", TypeInfo_TqcFilterCriteriaOptions(),
        [](const TqcFilterCriteria& c) { return int64_t(c.Options().Bits()); },
        [](TqcFilterCriteria& c, int64_t v) { c.SetOptions(TqcFilterCriteriaOptions::FromBits(uint8_t(v))); }, 0);
    // Going through uint8_t keeps characters above 127 positive in the ordinal value. The closing
    // '%' is the same value RestoreDefaults sets.
    p.Ordinal(
        "PercentWildcard", TypeInfoChar(), [](const TqcFilterCriteria& c) { return int64_t(uint8_t(c.PercentWildcard())); },
        [](TqcFilterCriteria& c, int64_t v) { c.SetPercentWildcard(char(v)); }, '%');
    p.Ordinal(
        "UnderscoreWildcard", TypeInfoChar(),
        [](const TqcFilterCriteria& c) { return int64_t(uint8_t(c.UnderscoreWildcard())); },
        [](TqcFilterCriteria& c, int64_t v) { c.SetUnderscoreWildcard(char(v)); }, '_');
    return p.Build("TqcFilterCriteria", &TPersistent::StaticClassInfo());
  }();
  return info;
}

// The root has no parent, so this back pointer is what lets items anywhere in the tree find their
// criteria.
TqcFilterCriteria::TqcFilterCriteria() : FRoot(std::make_unique<TqcFilterCriteriaItemList>(nullptr, fboAnd)) {
  FRoot->FCriteria = this;
}

TqcFilterCriteria::~TqcFilterCriteria() {
  // No notification while the tree goes away.
  FDestroying = true;
  // The raised count also keeps the EndUpdate inside FreeItems from reaching zero.
  ++FLockCount;
  // Freed explicitly while this object is still whole, because the items call back into it as they
  // go.
  FRoot.reset();
}

void TqcFilterCriteria::Assign(const TPersistent* Source) {
  auto* src = dynamic_cast<const TqcFilterCriteria*>(Source);
  if (!src) {
    // The base class deals with a source that is not a filter criteria.
    TPersistent::Assign(Source);
    return;
  }
  if (src == this) return;
  BeginUpdate();
  try {
    FDateTimeFormat = src->FDateTimeFormat;
    FMaxValueListCount = src->FMaxValueListCount;
    FOptions = src->FOptions;
    FPercentWildcard = src->FPercentWildcard;
    FUnderscoreWildcard = src->FUnderscoreWildcard;
    AssignItems(const_cast<TqcFilterCriteria*>(src));
    // Copied before the lock is released, so the closing notification goes to the handler taken
    // from the source, not to the previous one.
    AssignEvents(src);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TqcFilterCriteria::Changed() {
  if (FLockCount == 0 && !FDestroying) DoChanged();
}

void TqcFilterCriteria::DoChanged() {
  // Runs before the handler so that one which filters at once already finds up-to-date date
  // ranges.
  Prepare();
  if (OnChanged) OnChanged(this);
}

// A surplus call is ignored. The last matching call notifies whether or not anything changed, so
// code that knows nothing changed has to lower the count itself, as RemoveItemByItemLink does.
void TqcFilterCriteria::EndUpdate() {
  if (FLockCount <= 0) return;
  if (--FLockCount == 0) Changed();
}

String TqcFilterCriteria::DateTimeToText(const Variant& Value) {
  if (!FDateTimeFormat.empty()) {
    TDateTime d = Value.AsDateTime();
    // Written as a negated range test so that NaN, which fails both comparisons, is rejected as
    // well.
    if (!(d > -693594.0 && d < 2958466.0)) throw EVariantError("Invalid date");  // no year 1 to 9999
    return FormatDateTime(FDateTimeFormat, d);
  }
  return VarToStr(Value);
}

String TqcFilterCriteria::BuildFilterText(bool Descriptive) { return BuildListText(FRoot.get(), Descriptive); }

// Builds the text recursively with brackets around each child. An OR list of A and B gives "(A) OR
// (B)"; with the negated AND kind the same children give "NOT ((A) AND (B))".
String TqcFilterCriteria::BuildListText(TqcFilterCriteriaItemList* AList, bool Descriptive) {
  TqcFilterBoolOperatorKind kind = AList->BoolOperatorKind();
  // The negated kinds join their children like the plain ones; the negation is wrapped round the
  // finished text at the end.
  bool isOr = kind == fboOr || kind == fboNotOr;
  String join = Descriptive ? RS(isOr ? sqcFilterOrCaption : sqcFilterAndCaption) : String(isOr ? "OR" : "AND");
  String text;
  for (int i = 0; i < AList->Count(); ++i) {
    TqcCustomFilterCriteriaItem* child = AList->Items(i);
    String childText = child->IsItemList()
                           ? BuildListText(static_cast<TqcFilterCriteriaItemList*>(child), Descriptive)
                           : GetItemText(static_cast<TqcFilterCriteriaItem*>(child), Descriptive);
    text += "(" + childText + ")";
    if (i < AList->Count() - 1) text += " " + join + " ";
  }
  if (kind == fboNotAnd || kind == fboNotOr)
    text = (Descriptive ? RS(sqcFilterNotCaption) : String("NOT")) + " (" + text + ")";
  return text;
}

String TqcFilterCriteria::GetItemText(TqcFilterCriteriaItem* AItem, bool Descriptive) {
  TqcFilterOperator* op = AItem->Operator();
  // Operators with an expression of their own replace the usual "field operator value" pattern,
  // but not in the descriptive text, where their description is used.
  if (!Descriptive && op && op->HasExpressionText()) return op->GetExpressionText(AItem->Value());
  String text = GetFieldText(AItem, Descriptive) + " " + GetOperatorText(AItem, Descriptive);
  String value = GetValueText(AItem, Descriptive);
  // The value may be empty, as for date operators in descriptive text, and must not leave a
  // trailing space then.
  if (!value.empty()) text += " " + value;
  return text;
}

String TqcFilterCriteria::GetFieldText(TqcFilterCriteriaItem* AItem, bool Descriptive) {
  return Descriptive ? AItem->GetFieldCaption() : AItem->GetFieldName();
}

String TqcFilterCriteria::GetOperatorText(TqcFilterCriteriaItem* AItem, bool Descriptive) {
  TqcFilterOperator* op = AItem->Operator();
  if (!op) return String();
  // List operators show their description in descriptive text even without
  // fcoShowOperatorDescription.
  if (Descriptive && (op->IsListOperator() || FOptions.Contains(fcoShowOperatorDescription)))
    return op->GetDescription();
  return op->GetOperatorText();
}

String TqcFilterCriteria::GetValueText(TqcFilterCriteriaItem* AItem, bool Descriptive) {
  return AItem->GetValueText(Descriptive);
}

// Returns a factory rather than a list, so a derived criteria can supply its own list type while
// the caller still decides when to create it.
TqcFilterValueListClass TqcFilterCriteria::GetValueListClass() {
  return [](TqcFilterCriteria* c) { return std::make_unique<TqcFilterValueList>(c); };
}

static void PrepareList(TqcFilterCriteriaItemList* AList) {
  for (int i = 0; i < AList->Count(); ++i) {
    TqcCustomFilterCriteriaItem* child = AList->Items(i);
    if (child->IsItemList())
      PrepareList(static_cast<TqcFilterCriteriaItemList*>(child));
    else if (auto* op = static_cast<TqcFilterCriteriaItem*>(child)->Operator())
      op->Prepare();
  }
}

// Refreshes the operators without notifying anyone. Call it before filtering on a later day, since
// DoFilterData uses the ranges as they stand.
void TqcFilterCriteria::Prepare() { PrepareList(FRoot.get()); }

// Applied to the record value and the condition value alike, so that both meet in the same form:
// currency becomes a double, and text is upper-cased under fcoCaseInsensitive. Doing it to one
// side only would break equality.
void TqcFilterCriteria::PrepareValue(const Variant& Value0, Variant& Result) {
  const Variant& Value = Value0.Deref();
  TVarType t = TVarType(Value.VType() & ~varByRef);
  if (t == varCurrency)
    Result = Variant::FromFloat(varDouble, Value.AsDouble());
  else if (FOptions.Contains(fcoCaseInsensitive) && (t == varString || t == varOleStr))
    Result = Variant(qcAnsiUpperCase(Value.AsString()));
  else
    Result = Value;
}

bool TqcFilterCriteria::IsNullValue(const Variant& Value) {
  if (FOptions.Contains(fcoSoftNull)) return qcVarIsSoftNull(Value);
  return Value.VType() == varNull;
}

TqcFilterCriteriaItem* TqcFilterCriteria::AddItem(TqcFilterCriteriaItemList* AParent, TObject* AItemLink,
                                                  TqcFilterOperatorKind AOperatorKind, const Variant& AValue,
                                                  const String& ADisplayValue) {
  // A null parent means the root list.
  if (!AParent) AParent = FRoot.get();
  // Creating the operator calls Changed; the lock holds that back until the item is complete.
  BeginUpdate();
  TqcFilterCriteriaItem* item = nullptr;
  try {
    item = GetItemClass()(AParent, AItemLink, AOperatorKind, AValue, ADisplayValue);
    AParent->Append(item);
    // Has to follow Append and the item's link to its parent, since choosing the operator asks the
    // criteria what counts as null.
    item->AfterConstruction();
  } catch (...) {
    // The destructor also takes the item out of the parent if it was already appended. If
    // construction itself failed, item is still null and the delete does nothing.
    delete item;
    EndUpdate();
    throw;
  }
  EndUpdate();
  return item;
}

// Searches depth first in list order and returns the first match, so conditions inside an earlier
// nested list come before later ones on the outer level.
static TqcFilterCriteriaItem* FindInList(TqcFilterCriteriaItemList* AList, TObject* AItemLink) {
  for (int i = 0; i < AList->Count(); ++i) {
    TqcCustomFilterCriteriaItem* child = AList->Items(i);
    if (child->IsItemList()) {
      if (auto* found = FindInList(static_cast<TqcFilterCriteriaItemList*>(child), AItemLink)) return found;
    } else if (static_cast<TqcFilterCriteriaItem*>(child)->ItemLink() == AItemLink) {
      return static_cast<TqcFilterCriteriaItem*>(child);
    }
  }
  return nullptr;
}

TqcFilterCriteriaItem* TqcFilterCriteria::FindItemByItemLink(TObject* AItemLink) {
  return FindInList(FRoot.get(), AItemLink);
}

// Sets the fields directly instead of through the setters, so one notification covers them.
// Conditions, date format and value limit are left as they are.
void TqcFilterCriteria::RestoreDefaults() {
  BeginUpdate();
  FOptions = {};
  FPercentWildcard = '%';
  FUnderscoreWildcard = '_';
  EndUpdate();
}

void TqcFilterCriteria::Clear() {
  BeginUpdate();
  FRoot->FreeItems();
  // An empty tree must go back to plain AND, or a former OR or negated kind would govern the next
  // conditions.
  FRoot->FBoolOperatorKind = fboAnd;
  EndUpdate();
}

void TqcFilterCriteria::RemoveItemByItemLink(TObject* AItemLink) {
  BeginUpdate();
  bool removed = false;
  try {
    // Starts again from the root after each removal, because the tidying below may have deleted or
    // moved the lists the search went through.
    while (TqcFilterCriteriaItem* item = FindItemByItemLink(AItemLink)) {
      // Read before the delete, as the item is gone afterwards.
      TqcFilterCriteriaItemList* parent = item->Parent();
      delete item;
      removed = true;
      // Tidy upwards: an empty list would pass every record, so it goes, and so
      // may its parent in turn; an AND or OR list with one child is replaced by
      // that child. A NOT list keeps its single child: dissolving it would drop
      // the negation.
      while (parent && parent != FRoot.get()) {
        TqcFilterCriteriaItemList* grand = parent->Parent();
        if (parent->Count() == 0) {
          delete parent;
          parent = grand;
          continue;
        }
        if (parent->Count() == 1 &&
            (parent->BoolOperatorKind() == fboAnd || parent->BoolOperatorKind() == fboOr)) {
          TqcCustomFilterCriteriaItem* child = parent->FItems.front();
          // Takes the child away from its list before that list is deleted; otherwise the
          // destructor would free the child too.
          parent->FItems.clear();
          // The child goes to the end of the outer list, so its position among the siblings can
          // change. For example, removing A from root [OR[A, B], C] leaves [C, B].
          grand->Append(child);
          delete parent;
        }
        // Nothing further up needs tidying: the outer list either kept its count or lost one child
        // and gained another.
        break;
      }
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  // When nothing matched, the lock is released without EndUpdate, which would announce a change
  // that did not happen.
  if (removed)
    EndUpdate();
  else
    --FLockCount;
}

bool TqcFilterCriteria::EvaluateItem(TqcCustomFilterCriteriaItem* AItem, void* AData) {
  if (AItem->IsItemList()) {
    auto* list = static_cast<TqcFilterCriteriaItemList*>(AItem);
    // Children are evaluated through a callback, by index, when the combining function asks for
    // them.
    return qcFilterCombine(list->BoolOperatorKind(), size_t(list->Count()),
                           [&](size_t i) { return EvaluateItem(list->Items(int(i)), AData); });
  }
  auto* item = static_cast<TqcFilterCriteriaItem*>(AItem);
  try {
    Variant value, criteriaValue;
    PrepareValue(item->GetDataValue(AData), value);
    PrepareValue(item->Value(), criteriaValue);
    // A condition without an operator does not match.
    return item->Operator() && item->Operator()->Compare(value, criteriaValue);
  } catch (const EVariantError&) {
    // Under fcoSoftCompare a comparison that fails counts as no match, for negative operators too,
    // since the exception skips their negation. A negated list above still inverts this result.
    if (FOptions.Contains(fcoSoftCompare)) return false;
    throw;
  }
}

bool TqcFilterCriteria::DoFilterData(void* AData) { return EvaluateItem(FRoot.get(), AData); }

void TqcFilterCriteria::SetDateTimeFormat(const String& Value) {
  // Setting the same value again sends no notification; the setters below follow the same rule.
  if (FDateTimeFormat == Value) return;
  FDateTimeFormat = Value;
  Changed();
}

void TqcFilterCriteria::SetMaxValueListCount(int Value) {
  if (FMaxValueListCount == Value) return;
  FMaxValueListCount = Value;
  Changed();
}

void TqcFilterCriteria::SetOptions(TqcFilterCriteriaOptions Value) {
  if (FOptions == Value) return;
  FOptions = Value;
  Changed();
}

// Patterns already stored are not rewritten, so after a change the old wildcard character in them
// is matched as ordinary text.
void TqcFilterCriteria::SetPercentWildcard(char Value) {
  if (FPercentWildcard == Value) return;
  FPercentWildcard = Value;
  Changed();
}

void TqcFilterCriteria::SetUnderscoreWildcard(char Value) {
  if (FUnderscoreWildcard == Value) return;
  FUnderscoreWildcard = Value;
  Changed();
}

void TqcFilterCriteria::AssignEvents(const TqcFilterCriteria* Source) {
  // The handler is overwritten even when the source has none; a null source leaves it alone.
  if (Source) OnChanged = Source->OnChanged;
}

// ---------------------------------------------------------------- criteria stream

void TqcFilterCriteria::WriteData(TStream& Stream) {
  // The -1 cannot be an item count, so ReadData uses it to tell this form, which includes the root
  // kind, from the older one that starts with the count. Options, wildcards and formats are not
  // part of the stream.
  WriteStreamInteger(Stream, -1);
  WriteStreamByte(Stream, FRoot->BoolOperatorKind());
  WriteStreamInteger(Stream, FRoot->Count());
  for (int i = 0; i < FRoot->Count(); ++i) FRoot->Items(i)->WriteData(Stream);
}

namespace {
// The smallest item record: a nested list with its kind and an empty count.
constexpr int64_t kMinItemRecordSize = 6;
// ReadItem calls itself for nested lists, so the depth is bounded to keep a damaged stream from
// exhausting the stack.
constexpr int kMaxListDepth = 256;

int32_t ReadItemCount(TStream& Stream) {
  int32_t n = ReadStreamInteger(Stream);
  if (n < 0) qcRaiseStreamReadError();
  // A count that the remaining bytes cannot hold is refused before any item is read: 1,000,000
  // items need at least 6,000,000 bytes. The product is formed in 64 bits so that it cannot
  // overflow.
  qcCheckStreamRemaining(Stream, int64_t(n) * kMinItemRecordSize);
  return n;
}

TqcFilterBoolOperatorKind ReadBoolKind(TStream& Stream) {
  uint8_t k = ReadStreamByte(Stream);
  // Relies on fboNotOr being the highest kind; a kind added after it would be refused here.
  if (k > fboNotOr) qcRaiseStreamReadError();
  return TqcFilterBoolOperatorKind(k);
}
}  // namespace

void TqcFilterCriteria::ReadItem(TStream& Stream, TqcFilterCriteriaItemList* AParent, int Depth) {
  if (ReadStreamByte(Stream) == 0) {
    uint8_t kind = ReadStreamByte(Stream);
    if (kind >= qcFilterOperatorKindCount) qcRaiseStreamReadError();
    // The fields are read in the order WriteData wrote them, and completely before the item is
    // created, so a stream that ends within them leaves no half-filled condition behind.
    String displayValue = ReadStreamAnsiString(Stream);
    int32_t id = ReadStreamInteger(Stream);
    Variant value;
    ReadTaggedVariant(Stream, value);
    TObject* link = GetItemLinkByID(id);
    TqcFilterCriteriaItem* item = AParent->AddItem(link, TqcFilterOperatorKind(kind), value, displayValue);
    item->ReadData(Stream);
  } else {
    // Children of the root have depth 0, so list levels 0 to 255 are accepted and the next one is
    // refused.
    if (Depth >= kMaxListDepth) qcRaiseStreamReadError();
    TqcFilterBoolOperatorKind kind = ReadBoolKind(Stream);
    TqcFilterCriteriaItemList* list = AParent->AddItemList(kind);
    int32_t n = ReadItemCount(Stream);
    for (int32_t i = 0; i < n; ++i) ReadItem(Stream, list, Depth + 1);
    list->ReadData(Stream);
  }
}

void TqcFilterCriteria::ReadData(TStream& Stream) {
  BeginUpdate();
  try {
    // The old conditions go first. If reading fails later, they are not restored, and the items
    // read up to then remain.
    Clear();
    int32_t n = ReadStreamInteger(Stream);
    if (n == -1) {
      FRoot->FBoolOperatorKind = ReadBoolKind(Stream);
      n = ReadStreamInteger(Stream);
    }
    // Otherwise the older form: n is the item count and the root stays AND.
    if (n < 0) qcRaiseStreamReadError();
    // The same size check as in ReadItemCount, repeated because the count has already been read
    // while telling the two forms apart.
    qcCheckStreamRemaining(Stream, int64_t(n) * kMinItemRecordSize);
    for (int32_t i = 0; i < n; ++i) ReadItem(Stream, FRoot.get(), 0);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TqcFilterCriteria::AssignItems(TqcFilterCriteria* Source) {
  if (!Source) return;
  // Written before anything is cleared, so that a criteria can take its own items.
  TMemoryStream stream;
  Source->WriteData(stream);
  // Writing left the position at the end, so it is set back before reading.
  stream.SetPosition(0);
  // The outer lock spans Clear and ReadData, whose own locks nest inside it, so replacing the
  // items gives one notification.
  BeginUpdate();
  try {
    Clear();
    ReadData(stream);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}
