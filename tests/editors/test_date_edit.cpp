// The date editor: its properties' texts, the validation of typed dates under
// the on-error rules, a range and the saved time of day, values that are no
// dates, and the drop-down calendar (opening, choosing, clearing, Escape).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "controls/qcEditConsts.h"
#include "controls/qcVariants.h"
#include "editors/qcCalendar.h"
#include "editors/qcFormats.h"
#include "locales.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Windows.h"

namespace {

// A TDateTime counts days from 30 December 1899, with the time of day as the fraction, so 5 March
// 2024 is 45356.
TDateTime Day(int Y, int M, int D) { return EncodeDate(Y, M, D); }
// Adding the time is right only from 30 December 1899 on; for earlier dates the fraction counts
// away from zero.
TDateTime At(int Y, int M, int D, int H, int N) { return EncodeDate(Y, M, D) + EncodeTime(H, N, 0, 0); }
// The date words' clock of these tests: Wednesday 13 March 2024, 18:00.
const TDateTime kNow = At(2024, 3, 13, 18, 0);

// Describes a value in failure messages. Null and Empty are sorted out first because they have no
// number to print, and texts are quoted so that "1" and 1 look different.
String Shown(const Variant& V) {
  if (V.IsNull()) return "Null";
  if (V.IsEmpty()) return "Empty";
  if (qcVarIsString(V)) return "'" + VarToStr(V) + "'";
  return FloatToStr(V.AsDouble());
}

// Holds still what these tests depend on outside the editor: the locale, the clock behind words
// such as "today", and the registrations of the editors and the calendar. The settings are saved
// before the first UseLocale overwrites them.
class DateEditEnvironment : public ::testing::Test {
protected:
  void SetUp() override {
    Application();
    FSaved = FormatSettings();
    UseLocale("en-US");
    // With a fixed clock "today" is 13 March 2024 on whatever day the tests run.
    qcSetDateWordClock([] { return kNow; });
    qcInitializeEdit();
    qcInitializeCalendar();
  }
  void TearDown() override {
    qcFinalizeCalendar();
    // An empty function takes the test clock away again, so later tests do not live in March 2024.
    qcSetDateWordClock({});
    FormatSettings() = FSaved;
    qcFormatController()->GetFormats();
  }
  // The controller is shared, so its first week day is set along with the locale. GetFormats comes
  // last, as it works from the new settings.
  void UseLocale(const char* AName) {
    FormatSettings() = TestLocale(AName);
    qcFormatController()->FirstWeekDay = 0;
    qcFormatController()->GetFormats();
  }

private:
  TFormatSettings FSaved;
};

class DateEditPropertiesTest : public DateEditEnvironment {};

}  // namespace

TEST_F(DateEditPropertiesTest, DefaultsAndInputKinds) {
  TqcDateEditProperties P;
  EXPECT_EQ(P.DateButtons(), qcDateButtonBit(btnToday) | qcDateButtonBit(btnClear));
  EXPECT_EQ(P.DateOnError(), deNoChange);
  EXPECT_EQ(P.InputKind(), ikRegExpr);
  EXPECT_TRUE(P.SaveTime());
  EXPECT_TRUE(P.ShowTime());
  EXPECT_TRUE(P.CaseInsensitive());
  EXPECT_FALSE(P.PopupSizeable());
  EXPECT_FALSE(P.ImmediateDropDown());
  // Each row differs from the kind set before it, beginning with the default ikRegExpr, so each
  // one is a real change and has to give exactly one notice. Keep that in mind when reordering
  // them.
  const struct {
    TqcInputKind Kind;
    TqcEditMaskKind MaskKind;
    String Mask;
  } ACases[] = {
      {ikMask, emkStandard, qcFormatController()->StandardDateEditMask},
      {ikStandard, emkStandard, ""},
      {ikRegExpr, emkRegExprEx, qcFormatController()->RegExprDateEditMask},
  };
  for (const auto& C : ACases) {
    int AChanges = 0;
    P.OnPropertiesChanged = [&](TObject*) { ++AChanges; };
    P.SetInputKind(C.Kind);
    EXPECT_EQ(AChanges, 1) << int(C.Kind);
    // ikStandard works without a mask, so its mask kind is not checked, only that the mask is
    // empty.
    if (C.Kind != ikStandard) {
      EXPECT_EQ(P.MaskKind(), C.MaskKind) << int(C.Kind);
    }
    EXPECT_EQ(P.EditMask(), C.Mask) << int(C.Kind);
  }
  // The loop ends on ikRegExpr. This makes sure the comparison there was not of two empty masks.
  EXPECT_FALSE(P.EditMask().empty());
  // a change of the regional settings reaches the mask and is told once
  int AChanges = 0;
  P.OnPropertiesChanged = [&](TObject*) { ++AChanges; };
  UseLocale("de-DE");
  qcFormatController()->NotifyListeners();
  EXPECT_EQ(AChanges, 1);
  EXPECT_EQ(P.EditMask(), qcFormatController()->RegExprDateEditMask);
  // The handler refers to a local counter that is destroyed before P, so it is taken off while the
  // counter still exists.
  P.OnPropertiesChanged = nullptr;
}

TEST_F(DateEditPropertiesTest, AssignCopiesTheDateSettingsAndIsRegistered) {
  TqcDateEditProperties A, B;
  // Each of the five settings is given a value other than its default, so one that Assign forgot
  // would show up in B.
  A.SetDateButtons(qcDateButtonBit(btnClear));
  A.SetDateOnError(deNull);
  A.SetInputKind(ikMask);
  A.SetSaveTime(false);
  A.SetShowTime(false);
  int AChanges = 0;
  B.OnPropertiesChanged = [&](TObject*) { ++AChanges; };
  B.Assign(&A);
  // Five settings change, but the listener hears of it once, after Assign has gathered the
  // changes.
  EXPECT_EQ(AChanges, 1);
  EXPECT_EQ(B.DateButtons(), qcDateButtonBit(btnClear));
  EXPECT_EQ(B.DateOnError(), deNull);
  EXPECT_EQ(B.InputKind(), ikMask);
  EXPECT_EQ(B.EditMask(), qcFormatController()->StandardDateEditMask);
  EXPECT_FALSE(B.SaveTime());
  EXPECT_FALSE(B.ShowTime());
  B.OnPropertiesChanged = nullptr;

  // The registry finds the properties class by name, and that class names the editor it belongs
  // to.
  EXPECT_EQ(qcFindRegisteredEditProperties("TqcDateEditProperties"), qcEditPropertiesClass<TqcDateEditProperties>());
  EXPECT_EQ(TqcDateEditProperties::ContainerClass()->ClassName(), "TqcDateEdit");
  const TClassInfo& AInfo = TqcDateEditProperties::StaticClassInfo();
  for (const char* AName : {"DateButtons", "DateOnError", "InputKind", "SaveTime", "ShowTime", "MinDate", "MaxDate",
                            "Alignment", "ButtonGlyph", "ImmediatePost", "ReadOnly"})
    EXPECT_NE(AInfo.FindProp(AName), nullptr) << AName;
  for (const char* AName : {"Date", "EditValue", "Properties"})
    EXPECT_NE(TqcDateEdit::StaticClassInfo().FindProp(AName), nullptr) << AName;
}

TEST_F(DateEditPropertiesTest, DisplayTextsOfValues) {
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  struct TCase {
    Variant Value;
    bool ShowTime;
    String Text;
  };
  // Whole numbers count as dates, whether stored as double or integer, and midnight shows no time
  // even with ShowTime on. A number past the calendar's last day is written out as a number, as
  // are 1e300 and NaN, which could not be cut to a day.
  const TCase ACases[] = {
      {Variant::Null(), true, ""},
      {Variant::FromDate(At(2024, 3, 5, 10, 30)), true, "3/5/2024 10:30:00 AM"},
      {Variant::FromDate(At(2024, 3, 5, 10, 30)), false, "3/5/2024"},
      {Variant(Day(2024, 3, 5)), true, "3/5/2024"},
      {Variant(int(Day(2024, 3, 5))), true, "3/5/2024"},
      // a hair below the next day counts as it
      {Variant(Day(2024, 3, 6) - 1e-12), false, "3/6/2024"},
      {Variant("typed text"), true, "typed text"},
      // numbers that are no dates are shown as they are, never cut to a day
      {Variant(1e300), false, "1E+300"},
      {Variant(-1e300), false, "-1E+300"},
      {Variant(qcCalendarMaxDate + 1.5), false, FloatToStr(qcCalendarMaxDate + 1.5)},
      {Variant(kNaN), false, FloatToStr(kNaN)},
  };
  for (const TCase& C : ACases) {
    TqcDateEditProperties P;
    P.SetShowTime(C.ShowTime);
    String AText;
    P.GetDisplayText(C.Value, AText);
    EXPECT_EQ(AText, C.Text) << Shown(C.Value) << " show time " << C.ShowTime;
  }
  // an array is no date and shows nothing rather than failing
  TqcDateEditProperties P;
  String AText = "x";
  EXPECT_NO_THROW(P.GetDisplayText(Variant::ArrayOf({Variant(1), Variant(2)}), AText));
  // valid edit values: Null, dates and numbers of the years 1 to 9999
  for (const auto& [AValue, AValid] : std::initializer_list<std::pair<Variant, bool>>{
           {Variant::Null(), true}, {Variant::FromDate(Day(2024, 1, 1)), true}, {Variant(45000), true},
           {Variant(qcCalendarMinDate), true}, {Variant(qcCalendarMinDate - 1), false}, {Variant(1e300), false},
           {Variant(kNaN), false}, {Variant("3/5/2024"), false}}) {
    Variant V = AValue;
    // A text is no valid edit value even when it reads as a date; it has to be converted first.
    // The first calendar day is still valid, the day before it is not, and 45000 passes as 15
    // March 2023.
    EXPECT_EQ(P.IsEditValueValid(V, false), AValid) << Shown(AValue);
  }
}

TEST_F(DateEditPropertiesTest, TypedTextsThroughValidation) {
  struct TCase {
    const char* Locale;
    const char* Text;
    TDateOnError OnError;
    bool Error;
    Variant Result;  // Null, or the date
  };
  const Variant kNull = Variant::Null();
  // The same bad text runs through the three rules: deNoChange reports an error, deToday gives the
  // clock's day, deNull gives Null. Empty and blank texts are no errors, but Null. "tomorrow+2" is
  // 14 March plus two days, so 16 March. The year 10000 is past the last one allowed.
  const TCase ACases[] = {
      {"de-DE", "15.01.2024", deNoChange, false, Variant(Day(2024, 1, 15))},
      {"de-DE", "tomorrow+2", deNoChange, false, Variant(Day(2024, 3, 16))},
      {"de-DE", "31.02.2024", deNoChange, true, kNull},
      {"de-DE", "31.02.2024", deToday, false, Variant(Day(2024, 3, 13))},
      {"de-DE", "31.02.2024", deNull, false, kNull},
      {"en-US", "1/15/2024", deNoChange, false, Variant(Day(2024, 1, 15))},
      {"en-US", "today", deNoChange, false, Variant(Day(2024, 3, 13))},
      {"en-US", "", deNoChange, false, kNull},
      {"en-US", "   ", deNoChange, false, kNull},
      {"en-US", "99:99:99", deNoChange, true, kNull},
      {"en-US", "2/30/2024", deToday, false, Variant(Day(2024, 3, 13))},
      {"en-US", "1/1/10000", deNull, false, kNull},
      {"en-US", "1e400", deNoChange, true, kNull},
      {"en-US", "no date", deNull, false, kNull},
      {"ja-JP", "2024/01/15", deNoChange, false, Variant(Day(2024, 1, 15))},
  };
  for (const TCase& C : ACases) {
    // The locale is set before the properties are made, so they start out with its formats and
    // mask.
    UseLocale(C.Locale);
    TqcDateEditProperties P;
    P.SetDateOnError(C.OnError);
    Variant AValue(String(C.Text));
    String AErrorText;
    bool AError = false;
    P.ValidateDisplayValue(AValue, AErrorText, AError, nullptr);
    SCOPED_TRACE(testing::Message() << C.Locale << " '" << C.Text << "' rule " << int(C.OnError));
    EXPECT_EQ(AError, C.Error);
    if (C.Error) {
      EXPECT_EQ(AErrorText, "Invalid Date");
      // A refused text has no result to compare, so the row ends here.
      continue;
    }
    if (C.Result.IsNull()) {
      EXPECT_TRUE(AValue.IsNull()) << Shown(AValue);
    } else {
      // The result has to be a date and not just a number; the table holds plain doubles, so only
      // the numbers are compared with it.
      EXPECT_EQ(VarType(AValue), varDate);
      EXPECT_EQ(AValue.AsDouble(), C.Result.AsDouble());
    }
  }
}

TEST_F(DateEditPropertiesTest, RangeAndValidateHandler) {
  TqcDateEditProperties P;
  P.SetMinDate(Day(2024, 1, 1));
  P.SetMaxDate(Day(2024, 12, 31));
  // Both bounds belong to the range: the first and last day of 2024 pass and the days next to them
  // fail. An empty text passes too, since no date lies outside no range.
  const struct {
    const char* Text;
    bool Error;
  } ARange[] = {{"1/1/2024", false}, {"12/31/2024", false}, {"12/31/2023", true}, {"1/1/2025", true}, {"", false}};
  for (const auto& C : ARange) {
    Variant AValue(String(C.Text));
    String AErrorText;
    bool AError = false;
    P.ValidateDisplayValue(AValue, AErrorText, AError, nullptr);
    EXPECT_EQ(AError, C.Error) << C.Text;
    if (C.Error) {
      EXPECT_FALSE(AErrorText.empty());
    }
  }
  // the handler sees the text and may repair it; what it leaves is parsed again
  TqcDateEdit AEdit;
  TqcDateEditProperties* Q = AEdit.Properties();
  String ASeen;
  // The handler runs when the editor is passed along with the text. It gets the text by reference:
  // "soon" is replaced by a date that then parses, while for "junk" only the error is cleared, and
  // parsing the text again brings it back.
  Q->OnValidate = [&](TObject*, Variant& ADisplay, String&, bool& AError) {
    ASeen = VarToStr(ADisplay);
    if (ASeen == "soon") {
      ADisplay = Variant(String("3/20/2024"));
      AError = false;
    } else if (ASeen == "junk") {
      AError = false;  // cleared, but the text stays no date
    }
  };
  const struct {
    const char* Text;
    bool Error;
    double Result;
  } AHandled[] = {{"soon", false, Day(2024, 3, 20)}, {"junk", true, 0}, {"3/1/2024", false, Day(2024, 3, 1)}};
  for (const auto& C : AHandled) {
    Variant AValue(String(C.Text));
    String AErrorText;
    bool AError = false;
    Q->ValidateDisplayValue(AValue, AErrorText, AError, &AEdit);
    // The handler is asked about good texts as well, not only about refused ones.
    EXPECT_EQ(ASeen, C.Text);
    EXPECT_EQ(AError, C.Error) << C.Text;
    if (!C.Error) {
      EXPECT_EQ(AValue.AsDouble(), C.Result) << C.Text;
    }
  }
  // the handler decides: no on-error rule applies behind it
  Q->SetDateOnError(deToday);
  Variant AValue(String("junk"));
  String AErrorText;
  bool AError = false;
  Q->ValidateDisplayValue(AValue, AErrorText, AError, &AEdit);
  // Without a handler deToday would have turned the text into 13 March; with one the error stands.
  EXPECT_TRUE(AError);
}

TEST_F(DateEditPropertiesTest, TextsTakenWithoutValidation) {
  TqcDateEditProperties P;
  // This conversion has no way to report an error. Under the default rule an unreadable text
  // therefore becomes Null, and under deToday it becomes the clock's day. An empty text stays Null
  // under both, as it means no date rather than a bad one.
  EXPECT_TRUE(P.DisplayValueToEditValue("").IsNull());
  EXPECT_EQ(P.DisplayValueToEditValue("3/5/2024").AsDouble(), Day(2024, 3, 5));
  EXPECT_TRUE(P.DisplayValueToEditValue("nonsense").IsNull());
  P.SetDateOnError(deToday);
  EXPECT_EQ(P.DisplayValueToEditValue("nonsense").AsDouble(), Day(2024, 3, 13));
  EXPECT_TRUE(P.DisplayValueToEditValue("").IsNull());
}

// ---------------------------------------------------------------- the editor

namespace {

// Puts a date editor on a real, active form, because keys, focus and the popup go through the
// window system. The helpers work off the waiting messages before they return, so a check that
// follows sees the finished state.
class DateEditTest : public DateEditEnvironment {
protected:
  void SetUp() override {
    DateEditEnvironment::SetUp();
    // The form has no owner, so TearDown deletes it; the editor belongs to the form and goes with
    // it.
    Form = new TForm(nullptr);
    Form->SetBounds(100, 100, 400, 320);
    Form->SetBorderStyle(bsNone);
    Edit = new TqcDateEdit(Form);
    Edit->SetParent(Form);
    Edit->SetBounds(10, 10, 180, 21);
    Form->Show();
    // The helpers send real key strokes, which go to the active window.
    SetActiveWindow(Form->Handle());
    ProcessPendingMessages();
  }
  void TearDown() override {
    // The form and its editors go before the base class finalizes the calendar and restores the
    // settings they use.
    delete Form;
    ProcessPendingMessages();
    DateEditEnvironment::TearDown();
  }
  // Types a text into the focused editor as the user would, then leaves it.
  void TypeAndValidate(const String& AText) {
    Edit->SetFocus();
    ProcessPendingMessages();
    // Everything is selected so that the paste replaces the old text instead of being put into it.
    Edit->SelectAll();
    Edit->AsUserAction([&] { Edit->PasteText(AText); });
    // Passing true makes a refusal an exception, so a text that was meant to be good cannot fail
    // unnoticed.
    Edit->ValidateEdit(true);
  }
  void Open() {
    Edit->SetFocus();
    ProcessPendingMessages();
    // ModalMode has to be set before DropDown; the tests go on working with the open popup once
    // this returns.
    Edit->PopupWindow()->ModalMode = false;
    Edit->DropDown();
    ProcessPendingMessages();
  }
  void Key(Word AKey, bool AAlt = false) {
    // VK_MENU is the Alt key, held down around the stroke.
    if (AAlt) InputKeyStroke(AKey, {VK_MENU});
    else InputKeyStroke(AKey);
    ProcessPendingMessages();
  }
  // Clicks a day by its place in the grid of seven columns, so the date has to lie in the month
  // page on show. A day 24 days after the first one in the grid is in column 24 % 7 = 3 and row 24
  // / 7 = 3, both counted from 0. The point is the middle of the column, two pixels below the top
  // of the row.
  void ClickDay(TDateTime ADate) {
    TqcPopupCalendar* C = Edit->Calendar();
    const TRect g = C->DayGridRect();
    const int I = int(ADate - C->GetFirstDateInGrid());
    const TPoint P{g.Left + (I % 7) * C->ColWidth() + C->ColWidth() / 2, g.Top + (I / 7) * C->RowHeight() + 2};
    C->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(P.X, P.Y));
    // The press and the release are both sent, at the same point, to make a whole click.
    C->Perform(WM_LBUTTONUP, 0, MAKELPARAM(P.X, P.Y));
    ProcessPendingMessages();
  }
  TForm* Form = nullptr;
  TqcDateEdit* Edit = nullptr;
};

}  // namespace

TEST_F(DateEditTest, DateReadsAndWritesTheEditValue) {
  EXPECT_EQ(Edit->Date(), qcNullDate);
  Edit->SetDate(Day(2024, 3, 5));
  EXPECT_EQ(Edit->EditValue().AsDouble(), Day(2024, 3, 5));
  EXPECT_EQ(Edit->Text(), "3/5/2024");
  // qcNullDate stands for "no date" on the Date side and is stored as a Null edit value.
  Edit->SetDate(qcNullDate);
  EXPECT_TRUE(Edit->EditValue().IsNull());
  EXPECT_EQ(Edit->Text(), "");
  // a text value reads as its date, or as none; never raising
  const struct {
    // Date converts on reading, so date words work as well: "tomorrow" is 14 March by the test
    // clock. What cannot be read gives qcNullDate, but a number is handed back as it is, even
    // 1e300.
    Variant Value;
    TDateTime Date;
  } ACases[] = {{Variant(String("3/7/2024")), Day(2024, 3, 7)},
                {Variant(String("tomorrow")), Day(2024, 3, 14)},
                {Variant(String("not a date")), qcNullDate},
                {Variant(String("")), qcNullDate},
                {Variant::Empty(), qcNullDate},
                {Variant::ArrayOf({Variant(1)}), qcNullDate},
                {Variant(1e300), 1e300}};
  for (const auto& C : ACases) {
    EXPECT_NO_THROW(Edit->SetEditValue(C.Value)) << Shown(C.Value);
    EXPECT_EQ(Edit->Date(), C.Date) << Shown(C.Value);
  }
  // NaN is shown as its number and opens the calendar on today
  Edit->SetEditValue(Variant(std::numeric_limits<double>::quiet_NaN()));
  // NaN is unequal even to itself, so an equality check could not be used here.
  EXPECT_TRUE(std::isnan(Edit->Date()));
  Open();
  ASSERT_TRUE(Edit->DroppedDown());
  EXPECT_EQ(Edit->Calendar()->SelectedDate(), Day(2024, 3, 13));
  Key(VK_ESCAPE);
  EXPECT_FALSE(Edit->DroppedDown());
  // The calendar started on today only because it needs some day to show; leaving it by Escape
  // does not write that day into the value.
  EXPECT_TRUE(std::isnan(Edit->Date()));
}

TEST_F(DateEditTest, SavedTimeOfDay) {
  // editing only the date keeps the time of day
  Edit->SetEditValue(Variant::FromDate(At(2024, 3, 5, 10, 30)));
  // Setting a value with a time remembers the time, which is what a date typed later on gets back.
  EXPECT_DOUBLE_EQ(Edit->SavedTime(), EncodeTime(10, 30, 0, 0));
  TypeAndValidate("3/6/2024");
  // The typed text has no time, so the remembered 10:30 is added to the new day.
  EXPECT_DOUBLE_EQ(Edit->EditValue().AsDouble(), At(2024, 3, 6, 10, 30));
  // a typed time wins (the date mask takes no time: typed freely)
  Edit->Properties()->SetInputKind(ikStandard);
  TypeAndValidate("3/7/2024 8:15:00 AM");
  EXPECT_DOUBLE_EQ(Edit->EditValue().AsDouble(), At(2024, 3, 7, 8, 15));
  // no date forgets the time: the next date starts at midnight
  TypeAndValidate("");
  EXPECT_TRUE(Edit->EditValue().IsNull());
  // If the old time stayed behind, the 8 March typed next would come out at 8:15.
  EXPECT_EQ(Edit->SavedTime(), 0);
  TypeAndValidate("3/8/2024");
  EXPECT_EQ(Edit->EditValue().AsDouble(), Day(2024, 3, 8));
  // before 30 December 1899 the time counts the other way
  Edit->SetEditValue(Variant::FromDate(-10.25));
  // -10.25 is 20 December 1899, 6:00: day -10, with the quarter day counted away from zero. The
  // new day is -11, so the same time gives -11.25, not -10.75.
  TypeAndValidate("12/19/1899");
  EXPECT_DOUBLE_EQ(Edit->EditValue().AsDouble(), -11.25);
  // without SaveTime a value is a whole day, kept as an integer
  Edit->Properties()->SetSaveTime(false);
  Edit->SetEditValue(Variant::FromDate(At(2024, 3, 5, 10, 30)));
  EXPECT_EQ(VarType(Edit->EditValue()), varInteger);
  EXPECT_EQ(Edit->EditValue().AsDouble(), Day(2024, 3, 5));
  EXPECT_EQ(Edit->SavedTime(), 0);
  // The typed 11:00 is dropped too, not only the time of a value that is set.
  TypeAndValidate("3/9/2024 11:00:00 AM");
  EXPECT_EQ(Edit->EditValue().AsDouble(), Day(2024, 3, 9));
  // switching SaveTime off cuts a value that is there already
  Edit->Properties()->SetSaveTime(true);
  Edit->SetEditValue(Variant::FromDate(At(2024, 3, 5, 10, 30)));
  // The property change reaches the value at once; nothing has to be typed or validated for the
  // time to go.
  Edit->Properties()->SetSaveTime(false);
  EXPECT_EQ(Edit->EditValue().AsDouble(), Day(2024, 3, 5));
}

TEST_F(DateEditTest, InvalidTextUnderTheRules) {
  Edit->SetDate(Day(2024, 3, 5));
  const struct {
    TDateOnError Rule;
    bool Raises;
    Variant After;
  } ACases[] = {{deNoChange, true, Variant(Day(2024, 3, 5))},
                {deToday, false, Variant(Day(2024, 3, 13))},
                {deNull, false, Variant::Null()}};
  for (const auto& C : ACases) {
    // The date is set anew each round, since deToday and deNull replace the value of the round
    // before.
    Edit->SetDate(Day(2024, 3, 5));
    Edit->Properties()->SetDateOnError(C.Rule);
    Edit->SetFocus();
    ProcessPendingMessages();
    Edit->SelectAll();
    // the date mask lets it through: February has no 31st
    Edit->AsUserAction([&] { Edit->PasteText("2/31/2024"); });
    EXPECT_EQ(Edit->Text(), "2/31/2024");
    if (C.Raises) {
      EXPECT_THROW(Edit->ValidateEdit(true), Exception);
      // The refused text is still in the editor after the exception, so asking again without
      // raising is refused as well.
      EXPECT_FALSE(Edit->ValidateEdit(false));
    } else {
      EXPECT_TRUE(Edit->ValidateEdit(true)) << int(C.Rule);
    }
    if (C.After.IsNull()) {
      EXPECT_TRUE(Edit->EditValue().IsNull());
    } else if (!C.Raises) {
      EXPECT_EQ(Edit->EditValue().AsDouble(), C.After.AsDouble());
    }
  }
}

TEST_F(DateEditTest, RangeCorrection) {
  Edit->Properties()->SetMinDate(Day(2024, 1, 1));
  Edit->Properties()->SetMaxDate(Day(2024, 12, 31));
  const struct {
    TDateTime Value, Corrected;
  } ACases[] = {
      {Day(2023, 6, 1), Day(2024, 1, 1)}, {Day(2025, 6, 1), Day(2024, 12, 31)}, {Day(2024, 6, 1), Day(2024, 6, 1)}};
  // A date outside the range is moved to the nearer bound: 1 June 2023 to 1 January 2024, 1 June
  // 2025 to 31 December 2024.
  for (const auto& C : ACases) {
    Edit->SetDate(C.Value);
    Edit->ValidateValueBounds();
    EXPECT_EQ(Edit->Date(), C.Corrected);
  }
  // No date must stay no date; taken as a number and corrected, it would turn into one of the
  // bounds.
  Edit->SetDate(qcNullDate);
  Edit->ValidateValueBounds();
  EXPECT_EQ(Edit->Date(), qcNullDate);
}

TEST_F(DateEditTest, PopupOpensOnTodayOrTheDate) {
  Open();
  ASSERT_TRUE(Edit->DroppedDown());
  TqcPopupCalendar* C = Edit->Calendar();
  ASSERT_NE(C, nullptr);
  EXPECT_EQ(C->Parent(), Edit->PopupWindowIfMade());
  // FirstDate is the first day of the month on show, whatever day is selected in it.
  EXPECT_EQ(C->FirstDate(), Day(2024, 3, 1));
  EXPECT_EQ(C->SelectedDate(), Day(2024, 3, 13));
  // The calendar selects today only as a place to start. PopupDate still says there is no date, so
  // Escape leaves the value Null.
  EXPECT_EQ(Edit->PopupDate(), qcNullDate);
  EXPECT_EQ(C->Buttons(), qcDateButtonBit(btnToday) | qcDateButtonBit(btnClear));
  EXPECT_EQ(C->TodayButton()->Caption(), "Today");
  EXPECT_EQ(C->ClearButton()->Caption(), "Clear");
  Key(VK_ESCAPE);
  EXPECT_FALSE(Edit->DroppedDown());
  EXPECT_TRUE(Edit->EditValue().IsNull());

  // These changes come after the first opening. C is still used below, so the next opening has to
  // bring the same calendar up to date with the new buttons, look and date.
  Edit->Properties()->SetDateButtons(qcDateButtonBit(btnClear));
  Edit->Style()->LookAndFeel()->SetKind(lfStandard);
  Edit->SetEditValue(Variant::FromDate(At(2023, 11, 20, 9, 0)));
  Open();
  ASSERT_TRUE(Edit->DroppedDown());
  EXPECT_EQ(C->FirstDate(), Day(2023, 11, 1));
  EXPECT_EQ(C->SelectedDate(), Day(2023, 11, 20));
  // PopupDate keeps the 9:00 of the value, while the calendar selects only the day.
  EXPECT_EQ(Edit->PopupDate(), At(2023, 11, 20, 9, 0));
  EXPECT_EQ(C->Buttons(), qcDateButtonBit(btnClear));
  EXPECT_FALSE(C->Flat());
  Key(VK_ESCAPE);
}

TEST_F(DateEditTest, ChoosingInThePopup) {
  // The ways to finish fall into two groups: a click, Enter and the two buttons take a choice,
  // while Escape, Alt+Up and F4 close the popup and keep the old value.
  enum class How { ClickDay, KeysAndEnter, Escape, AltUp, F4, TodayButton, ClearButton };
  struct TCase {
    How Way;
    Variant After;
  };
  const Variant kOld = Variant::FromDate(At(2024, 2, 10, 9, 30));
  // Chosen days, Today included, keep the old value's 9:30. Clear gives Null. The rows that keep
  // the value must use kOld itself, because the check below compares the types too: a plain double
  // of the same date would count as changed.
  const TCase ACases[] = {
      {How::ClickDay, Variant(At(2024, 2, 21, 9, 30))},
      {How::KeysAndEnter, Variant(At(2024, 3, 11, 9, 30))},
      {How::Escape, kOld},
      {How::AltUp, kOld},
      {How::F4, kOld},
      {How::TodayButton, Variant(At(2024, 3, 13, 9, 30))},
      {How::ClearButton, Variant::Null()},
  };
  for (const TCase& C : ACases) {
    SCOPED_TRACE(int(C.Way));
    Edit->SetEditValue(kOld);
    // Setting the value is not part of what is tested, so the modified flag is reset and the
    // change counter attached only afterwards.
    Edit->SetEditModified(false);
    int AChanges = 0;
    Edit->Properties()->OnChange = [&](TObject*) { ++AChanges; };
    Open();
    ASSERT_TRUE(Edit->DroppedDown());
    TqcPopupCalendar* Cal = Edit->Calendar();
    switch (C.Way) {
      case How::ClickDay: ClickDay(Day(2024, 2, 21)); break;
      case How::KeysAndEnter:
        // Page Down moves on by a month, from 10 February to 10 March.
        Key(VK_NEXT);   // 10 March
        Key(VK_RIGHT);  // 11 March
        Key(VK_RETURN);
        break;
      case How::Escape:
        Key(VK_NEXT);
        Key(VK_ESCAPE);
        break;
      case How::AltUp:
        // The selection is moved first, so that closing with Alt+Up, or with F4 below, shows a
        // moved day is not taken over.
        Key(VK_RIGHT);
        Key(VK_UP, true);
        break;
      case How::F4:
        Key(VK_RIGHT);
        Key(VK_F4);
        break;
      case How::TodayButton: Cal->TodayButton()->Click(); break;
      case How::ClearButton: Cal->ClearButton()->Click(); break;
    }
    ProcessPendingMessages();
    EXPECT_FALSE(Edit->DroppedDown());
    // Null has another type than kOld, so the comparison stops there and never asks it for a
    // number.
    const bool AChanged = !(C.After.VType() == kOld.VType() && C.After.AsDouble() == kOld.AsDouble());
    if (C.After.IsNull()) {
      EXPECT_TRUE(Edit->EditValue().IsNull());
      EXPECT_EQ(Edit->SavedTime(), 0);
    } else {
      EXPECT_DOUBLE_EQ(Edit->EditValue().AsDouble(), C.After.AsDouble());
    }
    EXPECT_EQ(Edit->EditModified(), AChanged);
    // One choice tells OnChange once, and a cancelled popup does not tell it at all.
    EXPECT_EQ(AChanges, AChanged ? 1 : 0);
    // The handler refers to this round's counter, which ends with the loop body.
    Edit->Properties()->OnChange = nullptr;
  }
}

TEST_F(DateEditTest, ReadOnlyEditorKeepsItsDate) {
  Edit->SetDate(Day(2024, 2, 10));
  Edit->Properties()->SetReadOnly(true);
  // Read-only does not stop the popup from opening. The click closes it as usual, but the chosen
  // day is not written.
  Open();
  ASSERT_TRUE(Edit->DroppedDown());
  ClickDay(Day(2024, 2, 21));
  EXPECT_FALSE(Edit->DroppedDown());
  EXPECT_EQ(Edit->Date(), Day(2024, 2, 10));
}

TEST_F(DateEditTest, ChoosingTheSameDateChangesNothing) {
  Edit->SetDate(Day(2024, 2, 10));
  Edit->SetEditModified(false);
  Open();
  ClickDay(Day(2024, 2, 10));
  EXPECT_FALSE(Edit->DroppedDown());
  // The click closes the popup, yet picking the day that is already there must not mark the editor
  // as modified.
  EXPECT_FALSE(Edit->EditModified());
}

TEST_F(DateEditTest, CalendarEdgesOfTheYears) {
  for (TDateTime ADate : {qcCalendarMinDate, qcCalendarMaxDate}) {
    Edit->SetDate(ADate);
    Open();
    ASSERT_TRUE(Edit->DroppedDown());
    EXPECT_EQ(Edit->Calendar()->SelectedDate(), ADate);
    // From the last day, Page Down would leave the calendar's range, and from the first day the
    // second Page Up would. Neither may fail, and Escape has to bring back the date unchanged.
    Key(VK_NEXT);
    Key(VK_PRIOR);
    Key(VK_PRIOR);
    Key(VK_ESCAPE);
    EXPECT_FALSE(Edit->DroppedDown());
    EXPECT_EQ(Edit->Date(), ADate);
  }
}

TEST_F(DateEditTest, FreedWhileOpen) {
  Open();
  ASSERT_TRUE(Edit->DroppedDown());
  // The editor goes while its popup is open. There is no check after it: the test is that neither
  // the deletion nor the messages still waiting fail.
  delete Edit;
  // The fixture's pointer is cleared as the editor is gone; deleting the form in TearDown no
  // longer reaches it.
  Edit = nullptr;
  ProcessPendingMessages();
}

TEST_F(DateEditTest, SharedPropertiesOfARepositoryItem) {
  TqcEditRepository ARepository;
  // The repository calls this function with itself or its own choice of owner and gets the new
  // item. The item is a small local type whose only job is to name the date properties as its
  // class, which both editors then share.
  auto* AItem = ARepository.CreateItem([](TComponent* AOwner) -> TqcEditRepositoryItem* {
    struct TItem : TqcEditRepositoryItem {
      explicit TItem(TComponent* O) : TqcEditRepositoryItem(O, qcEditPropertiesClass<TqcDateEditProperties>()) {}
    };
    return new TItem(AOwner);
  });
  auto* AOther = new TqcDateEdit(Form);
  AOther->SetParent(Form);
  AOther->SetBounds(10, 40, 180, 21);
  Edit->SetRepositoryItem(AItem);
  AOther->SetRepositoryItem(AItem);
  Edit->SetDate(Day(2024, 5, 1));
  // The first editor is opened and closed so that it has a calendar of its own to compare with
  // below.
  Open();
  ASSERT_TRUE(Edit->DroppedDown());
  Key(VK_ESCAPE);
  // the other editor opens its own calendar with the shared properties
  AOther->SetFocus();
  ProcessPendingMessages();
  // Open works only on the fixture's editor, so its steps are repeated here for the other one.
  AOther->PopupWindow()->ModalMode = false;
  AOther->DropDown();
  ProcessPendingMessages();
  ASSERT_TRUE(AOther->DroppedDown());
  EXPECT_NE(AOther->Calendar(), Edit->Calendar());
  // The editors share settings, not values: this one has no date and opens on today, not on 1 May.
  EXPECT_EQ(AOther->Calendar()->SelectedDate(), Day(2024, 3, 13));
  delete AOther;
  ProcessPendingMessages();
  // The repository is a local and ends with this test, while Edit lives on until TearDown, so the
  // link to the item is cut first.
  Edit->SetRepositoryItem(nullptr);
}

TEST_F(DateEditTest, TheButtonOpensThePopup) {
  // The click opens the popup without going through Open, so ModalMode is set here beforehand.
  Edit->PopupWindow()->ModalMode = false;
  TqcCustomEditViewInfo* AInfo = Edit->EditViewInfo();
  ASSERT_NE(AInfo, nullptr);
  ASSERT_EQ(AInfo->ButtonCount(), 1);
  // The click goes to the middle of the button's bounds as the view info gives them, so the test
  // does not depend on the button's width or place.
  const TRect AButton = AInfo->Buttons(0)->Bounds;
  const TPoint P{(AButton.Left + AButton.Right) / 2, (AButton.Top + AButton.Bottom) / 2};
  Edit->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(P.X, P.Y));
  Edit->Perform(WM_LBUTTONUP, 0, MAKELPARAM(P.X, P.Y));
  ProcessPendingMessages();
  EXPECT_TRUE(Edit->DroppedDown());
  Key(VK_ESCAPE);
  EXPECT_FALSE(Edit->DroppedDown());
}
