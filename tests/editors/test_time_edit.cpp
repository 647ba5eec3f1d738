// The time editor: formats and masks (the 12-hour masks follow the locale's
// designator), texts of values, validation, the kept date, typed characters
// per section, section steps with the page keys and across noon, and editors
// and cells painted in every look.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "controls/qcGraphics.h"
#include "editors/qcTimeEdit.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Pictures.h"
#include "platform/gui/Windows.h"
#include "test_spin_edit_support.h"
#include "test_edit_paint_looks.h"

namespace {

// Times are fractions of a day, so At(18, 0) is 0.75, and a time can be added to an EncodeDate
// value to give a dated one.
TDateTime At(int H, int N, int S = 0) { return EncodeTime(H, N, S, 0); }

using TimeProperties = SpinTimeLocale;

// Each row is checked twice, through the free functions and through a properties object given the
// same two settings, so both ways of getting a mask must agree.
TEST_F(TimeProperties, MasksAndFormatsFollowTheLocale) {
  struct TCase {
    const char* Locale;
    TqcTimeEditTimeFormat Format;
    bool Use24;
    const char* Mask;
    const char* Display;
  };
  // The display format has one "ampm" whatever the locale, while the mask has one c for each
  // character of the designator. Characters are code points, not bytes: the Japanese designator
  // takes six bytes but gives only "cc".
  const TCase ACases[] = {
      {"en-US", tfHourMinSec, true, "00:00:00;1;0", "hh:nn:ss"},
      {"en-US", tfHourMin, true, "00:00;1;0", "hh:nn"},
      {"en-US", tfHour, true, "00;1;0", "hh"},
      {"en-US", tfHourMinSec, false, "00:00:00 cc;1;0", "hh:nn:ss ampm"},
      {"en-US", tfHourMin, false, "00:00 cc;1;0", "hh:nn ampm"},
      {"en-US", tfHour, false, "00 cc;1;0", "hh ampm"},
      {"ja-JP", tfHourMin, false, "00:00 cc;1;0", "hh:nn ampm"},  // two code points, six bytes
  };
  for (const TCase& C : ACases) {
    SCOPED_TRACE(String(C.Locale) + " " + C.Mask);
    // The locale must be in place before the masks are asked for, because their tail is built from
    // the designators that are current then.
    UseLocale(C.Locale);
    EXPECT_EQ(qcTimeEditMask(C.Format, C.Use24), C.Mask);
    EXPECT_EQ(qcTimeEditDisplayFormat(C.Format, C.Use24), C.Display);
    TqcTimeEditProperties P;
    P.SetTimeFormat(C.Format);
    P.SetUse24HourFormat(C.Use24);
    EXPECT_EQ(P.EditMask(), C.Mask);
  }
  // A designator of four characters makes a mask tail of four.
  UseLocale("en-US");
  // Only the PM designator changes here, so the tail has to follow its four characters and not the
  // shorter morning one.
  FormatSettings().TimePMString = "p.m.";
  EXPECT_EQ(qcTimeEditMask(tfHourMinSec, false), "00:00:00 cccc;1;0");
}

TEST_F(TimeProperties, DefaultsAndFormatChanges) {
  UseLocale("en-US");
  TqcTimeEditProperties P;
  EXPECT_EQ(P.TimeFormat(), tfHourMinSec);
  EXPECT_TRUE(P.Use24HourFormat());
  EXPECT_FALSE(P.ShowDate());
  EXPECT_EQ(P.ValueType(), vtFloat);
  EXPECT_TRUE(P.IgnoreMaskBlank());
  EXPECT_TRUE(P.AlwaysShowBlanksAndLiterals());
  EXPECT_EQ(P.MinValue(), 0.0);
  // The upper limit is the last whole second of the day, which is also where steps upwards stop in
  // SectionStepsAndPageKeys.
  EXPECT_EQ(P.MaxValue(), At(23, 59, 59));
  EXPECT_EQ(P.EditMask(), "00:00:00;1;0");
  int ANotices = 0;
  P.OnPropertiesChanged = [&](TObject*) { ++ANotices; };
  // The 12-hour mask of the current format at once, one notice per change.
  P.SetUse24HourFormat(false);
  EXPECT_EQ(P.EditMask(), "00:00:00 cc;1;0");
  EXPECT_EQ(ANotices, 1);
  P.SetTimeFormat(tfHour);
  EXPECT_EQ(P.EditMask(), "00 cc;1;0");
  EXPECT_EQ(ANotices, 2);
  // A locale change sets the rebuilt mask.
  FormatSettings().TimePMString = "nachm.";
  // The new designator is announced through the format controller, whose listeners include the
  // live properties object. "nachm." has six characters, so the tail grows from "cc" to "cccccc",
  // and the change counts as one more notice.
  qcFormatController()->NotifyListeners();
  EXPECT_EQ(P.EditMask(), "00 cccccc;1;0");
  EXPECT_EQ(ANotices, 3);
  TqcTimeEditProperties ACopy;
  P.SetShowDate(true);
  // ACopy starts with the default settings, so the copy has to bring its mask into line with the
  // format it takes over as well as the three settings themselves.
  ACopy.Assign(&P);
  EXPECT_TRUE(ACopy.ShowDate());
  EXPECT_EQ(ACopy.TimeFormat(), tfHour);
  EXPECT_FALSE(ACopy.Use24HourFormat());
  EXPECT_EQ(ACopy.EditMask(), "00 cccccc;1;0");
}

// The registry outlives a single test, so the class is registered, looked up and taken out again;
// the last check shows that finalizing removes the name.
TEST_F(TimeProperties, RegisteredAndPublished) {
  qcInitializeEdit();
  qcInitializeTimeEdit();
  EXPECT_NE(qcGetRegisteredEditProperties()->FindByClassName("TqcTimeEditProperties"), nullptr);
  for (const char* AName : {"ShowDate", "TimeFormat", "Use24HourFormat", "UseCtrlIncrement", "ImmediatePost"})
    EXPECT_NE(TqcTimeEditProperties::StaticClassInfo().FindProp(AName), nullptr) << AName;
  EXPECT_NE(TqcTimeEdit::StaticClassInfo().FindProp("Time"), nullptr);
  qcFinalizeTimeEdit();
  EXPECT_EQ(qcGetRegisteredEditProperties()->FindByClassName("TqcTimeEditProperties"), nullptr);
}

// The last flag of a row says whether the editor has the focus. A focused editor needs a text that
// can be typed over, so it shows a time even for Null, and leaves out the date even with ShowDate.
TEST_F(TimeProperties, TextsOfValues) {
  UseLocale("en-US");
  const TDateTime ADated = EncodeDate(2005, 6, 2) + At(15, 30);
  struct TCase {
    const char* Name;
    Variant Value;
    bool Use24, ShowDate, Focused;
    const char* Text;
  };
  // With ShowDate an unfocused value takes the locale's own date and time form, which is why the
  // en-US row shows "3:30:00 PM" although Use24 is set. Numbers that cannot be a date, such as NaN
  // or 1e300, come out as number text, and a text that cannot be read stays as it is; none of
  // these raises.
  const TCase ACases[] = {
      {"Null, unfocused", Variant::Null(), true, false, false, ""},
      {"Null, focused", Variant::Null(), true, false, true, "00:00:00"},
      {"Null, focused, 12-hour", Variant::Null(), false, false, true, "12:00:00 AM"},
      {"a time", Variant::FromDate(At(9, 5, 7)), true, false, false, "09:05:07"},
      {"afternoon, 12-hour", Variant::FromDate(At(15, 30)), false, false, false, "03:30:00 PM"},
      {"dated, no ShowDate", Variant::FromDate(ADated), true, false, false, "15:30:00"},
      {"dated, ShowDate", Variant::FromDate(ADated), true, true, false, "6/2/2005 3:30:00 PM"},
      {"dated, ShowDate, focused", Variant::FromDate(ADated), true, true, true, "15:30:00"},
      {"a number", Variant(0.75), true, false, false, "18:00:00"},
      {"a text read as a time", Variant(String("6/2/2005 15:30")), true, false, false, "15:30:00"},
      {"a text that is no time", Variant(String("soon")), true, false, false, "soon"},
      {"not a number", Variant(std::nan("")), true, false, false, "NAN"},
      {"far past the year 9999", Variant(1e300), true, false, false, "1E+300"},
  };
  for (const TCase& C : ACases) {
    SCOPED_TRACE(C.Name);
    TqcTimeEditProperties P;
    P.SetUse24HourFormat(C.Use24);
    P.SetShowDate(C.ShowDate);
    Variant ADisplay;
    P.PrepareDisplayValue(C.Value, ADisplay, C.Focused);
    EXPECT_EQ(VarToStr(ADisplay), C.Text);
  }
  TqcTimeEditProperties P;
  Variant AArray = Variant::ArrayOf({Variant(1)}), ADisplay;
  // A try block is used in place of EXPECT_THROW so that the message can be compared too;
  // ADD_FAILURE covers the case where nothing is raised.
  try {
    P.PrepareDisplayValue(AArray, ADisplay, false);
    ADD_FAILURE() << "an array is no time";
  } catch (const EConvertError& E) {
    EXPECT_EQ(String(E.Message()), "Could not convert to time");
  }
  EXPECT_FALSE(P.IsEditValueValid(AArray, false));
  // Cells: the display format alone.
  String AText;
  // ShowDate is turned on to show that GetDisplayText takes no notice of it, unlike
  // PrepareDisplayValue above.
  P.SetShowDate(true);
  P.GetDisplayText(Variant::FromDate(ADated), AText);
  EXPECT_EQ(AText, "15:30:00");
  // The same array that made PrepareDisplayValue raise gives an empty text here, and the
  // "15:30:00" left in AText from the call before is cleared.
  P.GetDisplayText(AArray, AText);
  EXPECT_EQ(AText, "");
}

TEST_F(TimeProperties, ValidationReadsTheTime) {
  UseLocale("en-US");
  struct TCase {
    const char* Name;
    TqcTimeEditTimeFormat Format;
    bool Use24;
    String Text;
    bool Error;
    double Value;
  };
  // In the 12-hour rows 12 is the start of its half day: "12 AM" is 0 and "12 PM" is 0.5, while
  // "01:15:00 PM" is 13:15. The Value of a row with Error set is not looked at.
  const TCase ACases[] = {
      {"24-hour", tfHourMinSec, true, "13:45:10", false, At(13, 45, 10)},
      {"hours and minutes", tfHourMin, true, "07:05", false, At(7, 5)},
      {"hours alone", tfHour, true, "21", false, At(21, 0)},
      {"12-hour afternoon", tfHourMinSec, false, "01:15:00 PM", false, At(13, 15)},
      {"12-hour noon", tfHourMin, false, "12:00 PM", false, At(12, 0)},
      {"12-hour midnight", tfHour, false, "12 AM", false, 0},
      {"no such time", tfHourMinSec, true, "99:99:99", true, 0},
      {"minutes past 59", tfHourMinSec, true, "10:75:00", true, 0},
      {"letters", tfHourMinSec, true, "ab:cd:ef", true, 0},
      {"a megabyte", tfHourMinSec, true, String(1 << 20, '1'), true, 0},
  };
  for (const TCase& C : ACases) {
    SCOPED_TRACE(C.Name);
    TqcTimeEditProperties P;
    P.SetTimeFormat(C.Format);
    P.SetUse24HourFormat(C.Use24);
    Variant AValue{C.Text};
    String AError;
    bool AFailed = false;
    // AValue is both input and output: the text goes in and, when it is accepted, a date variant
    // comes out. A refusal is reported through AFailed and AError and not by an exception.
    P.ValidateDisplayValue(AValue, AError, AFailed, nullptr);
    EXPECT_EQ(AFailed, C.Error);
    if (C.Error) {
      EXPECT_FALSE(AError.empty());
    } else {
      EXPECT_EQ(VarType(AValue), varDate);
      // The tolerance is in days: 1e-9 of a day is under a tenth of a millisecond, enough for
      // rounding but far less than the one second that a wrong digit would make.
      EXPECT_NEAR(AValue.AsDouble(), C.Value, 1e-9);
    }
  }
}

// ---------------------------------------------------------------- the editor

class TimeEditTest : public SpinTimeFormTest {
protected:
  // The format is set before the editor gets the focus, and the pending messages are handled so
  // that the focus has taken effect when the test goes on. Tests that make an editor per table row
  // delete it at the end of the row, so the next row starts with a new one.
  TqcTimeEdit* MakeEdit(bool AUse24 = true, TqcTimeEditTimeFormat AFormat = tfHourMinSec) {
    auto* AEdit = new TqcTimeEdit(Form);
    AEdit->SetParent(Form);
    AEdit->SetBounds(10, 10, 150, 21);
    AEdit->OwnProperties()->SetUse24HourFormat(AUse24);
    AEdit->OwnProperties()->SetTimeFormat(AFormat);
    AEdit->SetFocus();
    ProcessPendingMessages();
    return AEdit;
  }
  // Puts the caret (the mask selects the character there) at APos.
  static void CaretAt(TqcTimeEdit* AEdit, int APos) {
    // Positions count from 0. In "03:00:07 PM" the hour is at 0 and 1, the minutes at 3 and 4, the
    // seconds at 6 and 7 and the designator at 9 and 10; 2, 5 and 8 are separators.
    AEdit->SetSelStart(APos);
    AEdit->SetSelLength(0);
  }
};

TEST_F(TimeEditTest, NullShowsNothingAndTimeReadsZero) {
  TqcTimeEdit* AEdit = MakeEdit();
  // The focus has to be elsewhere first, because a focused editor would show midnight for Null and
  // not an empty text.
  Other->SetFocus();
  ProcessPendingMessages();
  AEdit->SetEditValue(Variant::Null());
  EXPECT_EQ(AEdit->Text(), "");
  EXPECT_EQ(AEdit->Time(), 0.0);
  // Focused, it shows midnight to type over.
  AEdit->SetFocus();
  ProcessPendingMessages();
  EXPECT_EQ(AEdit->Text(), "00:00:00");
  // A value that is no time is refused whole.
  AEdit->SetTime(At(8, 0));
  // The exception must leave the editor untouched: the 8:00 set just before is still its time
  // afterwards.
  EXPECT_THROW(AEdit->SetEditValue(Variant::ArrayOf({Variant(1)})), EConvertError);
  EXPECT_NEAR(AEdit->Time(), At(8, 0), 1e-9);
}

TEST_F(TimeEditTest, TheDateIsKept) {
  TqcTimeEdit* AEdit = MakeEdit();
  const TDateTime ADate = EncodeDate(2005, 6, 2);
  // A dated value is split: the whole days are kept as DatePart, and only the time can be edited
  // in the text.
  AEdit->SetEditValue(Variant::FromDate(ADate + At(15, 30)));
  EXPECT_EQ(AEdit->DatePart(), ADate);
  AEdit->SelectAll();
  CaretAt(AEdit, 0);
  // Six digits are enough for the whole text, since the mask steps over the colons by itself.
  Type("090000");
  EXPECT_EQ(AEdit->Text(), "09:00:00");
  // Leaving the editor turns the typed text into the value, and this is where the kept date and
  // the new time are put together.
  Other->SetFocus();
  ProcessPendingMessages();
  EXPECT_NEAR(AEdit->EditValue().AsDouble(), ADate + At(9, 0), 1e-9);
  EXPECT_EQ(VarType(AEdit->EditValue()), varDate);
  // Time keeps the date too, also of a date before 1899 (counted backwards).
  AEdit->SetTime(At(18, 15));
  EXPECT_NEAR(AEdit->EditValue().AsDouble(), ADate + At(18, 15), 1e-9);
  // In a negative date value the fraction still counts forwards from midnight: -10.25 is 6:00 on
  // day -10. Noon of the same day is therefore -10.5; simply adding 0.5 to -10 would give -9.5,
  // which is noon of another day.
  AEdit->SetEditValue(Variant::FromDate(-10.25));
  AEdit->SetTime(At(12, 0));
  EXPECT_NEAR(AEdit->EditValue().AsDouble(), -10.5, 1e-9);
  EXPECT_NEAR(AEdit->Time(), 0.5, 1e-9);
}

TEST_F(TimeEditTest, TypedCharactersPerSection) {
  struct TCase {
    const char* Name;
    bool Use24;
    TDateTime Start;
    int Caret;
    char32_t Key;
    bool Accepted;
  };
  // A digit is judged together with the one beside it. Over "10" a 2 at position 1 makes 12 and is
  // taken, and over "20" a 5 makes 25 and is refused. At midnight in 12-hour form the hour shows
  // 12, so a 0 at position 0 makes 02, which is a valid hour.
  const TCase ACases[] = {
      {"12 after a 1", true, At(10, 0), 1, U'2', true},
      {"25 after a 2", true, At(20, 0), 1, U'5', false},
      {"23 after a 2", true, At(20, 0), 1, U'3', true},
      {"a letter in the hours", true, At(10, 0), 0, U'x', false},
      {"12-hour: 12", false, At(10, 0), 1, U'2', true},
      {"12-hour: 13", false, At(10, 0), 1, U'3', false},
      {"12-hour: 10", false, At(10, 0), 1, U'0', true},
      {"12-hour: 00", false, At(9, 0), 1, U'0', false},
      {"12-hour: 02 over midnight's 12", false, At(0, 0), 0, U'0', true},
      {"minutes from 6", true, At(10, 0), 3, U'6', false},
      {"second minute digit 9", true, At(10, 0), 4, U'9', true},
      {"seconds from 7", true, At(10, 0), 6, U'7', false},
      {"a letter in the designator", false, At(10, 0), 9, U'P', false},
  };
  for (const TCase& C : ACases) {
    SCOPED_TRACE(C.Name);
    TqcTimeEdit* AEdit = MakeEdit(C.Use24);
    AEdit->SetTime(C.Start);
    String ABefore = AEdit->Text();
    CaretAt(AEdit, C.Caret);
    // The beep count is a running total, so only its change during the typed key tells whether the
    // key was refused.
    UINT ABeeps = GetMessageBeepCount();
    AEdit->OwnProperties()->BeepOnError = true;
    String AChar;
    AppendUtf8(AChar, C.Key);
    Type(AChar);
    // An accepted key need not change the text: typing 0 over the second digit of "10" leaves it
    // the same. The key therefore also counts as accepted when it equals the character already at
    // the caret, so a row for a refused key must use a character that differs from the one there.
    EXPECT_EQ(AEdit->Text() != ABefore || C.Key == char32_t(uint8_t(ABefore[size_t(C.Caret)])), C.Accepted) << AEdit->Text();
    EXPECT_EQ(GetMessageBeepCount() != ABeeps, !C.Accepted);
    delete AEdit;
  }
}

TEST_F(TimeEditTest, SectionStepsAndPageKeys) {
  struct TCase {
    const char* Name;
    bool Use24;
    TDateTime Start;
    int Caret;
    Word Key;
    const char* Text;
  };
  // The caret picks the section and the page keys take steps of ten, except in the hours. Steps
  // stop at the ends of the day and do not wrap: 23:30 plus an hour gives 23:59:59, and 00:00:30
  // less a minute gives 00:00:00. In the designator either direction moves to the other half of
  // the same day, so up from 21:15 goes back twelve hours to 09:15.
  const TCase ACases[] = {
      {"hour up", true, At(10, 20, 30), 0, VK_UP, "11:20:30"},
      {"hour, page up: still one hour", true, At(10, 20, 30), 1, VK_PRIOR, "11:20:30"},
      {"minute up", true, At(10, 20, 30), 3, VK_UP, "10:21:30"},
      {"minute, page up: ten minutes", true, At(10, 20, 30), 4, VK_PRIOR, "10:30:30"},
      {"minute, page down", true, At(10, 20, 30), 3, VK_NEXT, "10:10:30"},
      {"second down", true, At(10, 20, 30), 6, VK_DOWN, "10:20:29"},
      {"second, page up", true, At(10, 20, 30), 7, VK_PRIOR, "10:20:40"},
      {"the end is the last section", true, At(10, 20, 30), 8, VK_UP, "10:20:31"},
      {"stops at 23:59:59", true, At(23, 30), 0, VK_UP, "23:59:59"},
      {"stops at midnight", true, At(0, 0, 30), 3, VK_DOWN, "00:00:00"},
      {"across noon, 12-hour", false, At(11, 30), 0, VK_UP, "12:30:00 PM"},
      {"back across noon", false, At(12, 30), 1, VK_DOWN, "11:30:00 AM"},
      {"designator up from the morning", false, At(9, 15), 9, VK_UP, "09:15:00 PM"},
      {"designator up from the afternoon goes back", false, At(21, 15), 9, VK_UP, "09:15:00 AM"},
      {"designator down from the morning goes forward", false, At(9, 15), 10, VK_DOWN, "09:15:00 PM"},
  };
  for (const TCase& C : ACases) {
    SCOPED_TRACE(C.Name);
    TqcTimeEdit* AEdit = MakeEdit(C.Use24);
    AEdit->SetTime(C.Start);
    CaretAt(AEdit, C.Caret);
    Key(C.Key);
    EXPECT_EQ(AEdit->Text(), C.Text);
    delete AEdit;
  }
  // A stepped time keeps the value's date once validated.
  TqcTimeEdit* AEdit = MakeEdit();
  const TDateTime ADate = EncodeDate(2024, 2, 29);
  // An hour after 23:00 would be the next day; the step stops at 23:59:59, so the date stays 29
  // February.
  AEdit->SetEditValue(Variant::FromDate(ADate + At(23, 0)));
  CaretAt(AEdit, 0);
  Key(VK_UP);
  EXPECT_EQ(AEdit->Text(), "23:59:59");
  // The step changes only what is being edited; validating it brings it into the edit value
  // together with the kept date.
  EXPECT_TRUE(AEdit->ValidateEdit(false));
  EXPECT_NEAR(AEdit->EditValue().AsDouble(), ADate + At(23, 59, 59), 1e-9);
  // The step selects its section: the hour's second digit.
  EXPECT_EQ(AEdit->SelStart(), 1);
}

TEST_F(TimeEditTest, TypedTimesPerLocaleBecomeTheValue) {
  struct TCase {
    const char* Locale;
    bool Use24;
    const char* Typed;
    const char* Text;
    double Value;
  };
  // Characters that are not typed keep what the start text had: "0745" leaves the seconds at 00
  // and the designator at AM. In "2359x59" the x is refused without moving the caret, so the last
  // two digits still land in the seconds. The Japanese row keeps its morning designator in the
  // same way.
  const TCase ACases[] = {
      {"en-US", true, "093015", "09:30:15", At(9, 30, 15)},
      {"en-US", false, "0745", "07:45:00 AM", At(7, 45)},
      {"de-DE", true, "2359x59", "23:59:59", At(23, 59, 59)},
      {"ja-JP", false, "113000", "11:30:00 \xE5\x8D\x88\xE5\x89\x8D", At(11, 30)},
  };
  for (const TCase& C : ACases) {
    SCOPED_TRACE(String(C.Locale) + " " + C.Typed);
    UseLocale(C.Locale);
    TqcTimeEdit* AEdit = MakeEdit(C.Use24);
    // Midnight gives every row the same known start. In 12-hour form this is an hour of 12, which
    // the typed digits replace one at a time: 12, 02, 07.
    AEdit->SetTime(0);
    CaretAt(AEdit, 0);
    Type(C.Typed);
    EXPECT_EQ(AEdit->Text(), C.Text);
    Other->SetFocus();
    ProcessPendingMessages();
    EXPECT_NEAR(AEdit->Time(), C.Value, 1e-9);
    delete AEdit;
  }
}

TEST_F(TimeEditTest, PastedTextsGoThroughTheMaskAndValidation) {
  struct TCase {
    const char* Name;
    String Text;
    bool Valid;
    double Time;  // after validation
  };
  // In the NUL row the literal is split because "\034" would be read as one octal character, and
  // the length 5 keeps the text after the NUL in the String. Only "12" then reaches the mask,
  // which replaces the hour of 08:15 and leaves the minutes.
  const TCase ACases[] = {
      {"no such time", "99:99:99", false, At(8, 15)},
      {"a megabyte", String(1 << 20, '9'), false, At(8, 15)},
      {"invalid UTF-8: the mask keeps the digits", "1\xff:00:00", true, At(10, 0)},
      {"NUL ends the text", String("12\0" "34", 5), true, At(12, 15)},
      {"letters", "soon", false, At(8, 15)},
  };
  for (const TCase& C : ACases) {
    SCOPED_TRACE(C.Name);
    TqcTimeEdit* AEdit = MakeEdit();
    AEdit->SetTime(At(8, 15));
    CaretAt(AEdit, 0);
    AEdit->AsUserAction([&] { AEdit->PasteText(C.Text); });
    bool AValid = false;
    // With false a bad text is reported by the result alone; with true, as called below for the
    // same text, it raises.
    EXPECT_NO_THROW(AValid = AEdit->ValidateEdit(false));
    EXPECT_EQ(AValid, C.Valid) << AEdit->Text();
    if (!AValid) {
      EXPECT_THROW(AEdit->ValidateEdit(true), Exception);
    }
    EXPECT_NEAR(AEdit->Time(), C.Time, 1e-9);  // a refused text leaves the value
    delete AEdit;
  }
}

TEST_F(TimeEditTest, BackspaceAndDeleteInTheDesignator) {
  TqcTimeEdit* AEdit = MakeEdit(false);
  // The seconds are 07 so that the deletion at the end of the test can be seen: 07 turns into 00.
  AEdit->SetTime(At(15, 0, 7));
  EXPECT_EQ(AEdit->Text(), "03:00:07 PM");
  // Delete changes nothing there; Backspace moves left.
  CaretAt(AEdit, 10);
  Key(VK_DELETE);
  EXPECT_EQ(AEdit->Text(), "03:00:07 PM");
  Key(VK_BACK);
  EXPECT_EQ(AEdit->Text(), "03:00:07 PM");
  EXPECT_EQ(AEdit->SelStart(), 9);
  // At the designator's first character Backspace deletes the digit before it.
  Key(VK_BACK);
  EXPECT_EQ(AEdit->Text(), "03:00:00 PM");
}

// ---------------------------------------------------------------- pictures

TEST_F(TimeEditTest, CellsPaintedByThePropertiesAlone) {
  // The pictures are saved only when the variable names a directory; the cells are painted and
  // checked in any case.
  const char* ADir = std::getenv("QM_EDIT_PNG_DIR");
  EditPaintSetUp();
  const int kW = 150, kH = 21, kGap = 6;
  struct TRow {
    TqcTimeEditTimeFormat Format;
    bool Use24;
  };
  // The number of rows also stands as 4 in the height of the bitmap and in the loop below, so a
  // new row must change all three.
  const TRow ARows[] = {{tfHourMinSec, true}, {tfHourMin, true}, {tfHourMinSec, false}, {tfHour, false}};
  for (const TEditPaintLook& ALook : kEditPaintLooks) {
    SCOPED_TRACE(ALook.Name);
    TBitmap ABitmap(kGap + 3 * (kW + kGap), kGap + 4 * (kH + kGap));
    TqcCanvas ACanvas(&ABitmap.Canvas());
    ACanvas.FillRect(TRect(0, 0, ABitmap.Width(), ABitmap.Height()), clBtnFace);
    TqcEditStyle AStyle(nullptr, false);
    AStyle.LookAndFeel()->SetKind(ALook.Kind);
    AStyle.LookAndFeel()->SetNativeStyle(ALook.Native);
    for (int Row = 0; Row < 4; ++Row) {
      TqcTimeEditProperties P;
      P.SetTimeFormat(ARows[Row].Format);
      P.SetUse24HourFormat(ARows[Row].Use24);
      for (int Col = 0; Col < 3; ++Col) {
        // In place as a grid cell, standalone, and standalone disabled.
        std::unique_ptr<TqcCustomEditViewData> AData(P.CreateViewData(&AStyle, Col == 0));
        std::unique_ptr<TqcContainerViewInfo> AInfo(P.GetViewInfoClass()());
        // The time editor paints through the spin editor's view info. If the class were another
        // one, the assertion ends the test before the pointer is used.
        auto* AViewInfo = dynamic_cast<TqcSpinEditViewInfo*>(AInfo.get());
        ASSERT_NE(AViewInfo, nullptr);
        AData->Enabled = Col != 2;
        TRect ABounds = Bounds(kGap + Col * (kW + kGap), kGap + Row * (kH + kGap), kW, kH);
        // The mouse position -1, -1 lies outside all the cells, so none is calculated with the
        // pointer over it.
        AData->Calculate(&ACanvas, ABounds, TPoint{-1, -1}, mbLeft, 0, AViewInfo, false);
        // The text and the font are handed to the view info directly, as no editor exists here to
        // supply them; both must be set before Paint.
        P.GetDisplayText(Variant::FromDate(EncodeDate(2024, 1, 15) + At(13, 5, 9)), AViewInfo->Text);
        AViewInfo->Font = AStyle.Font();
        AViewInfo->Paint(ACanvas);
        EXPECT_FALSE(AViewInfo->Text.empty());
        // The background is asked of each view info, since it can differ between looks and for the
        // disabled column, and is resolved to RGB to be compared with the bitmap.
        EXPECT_TRUE(SpinTimeHasInk(ABitmap, AViewInfo->ClientRect, ColorToRGB(AViewInfo->BackgroundColor())));
      }
    }
    if (ADir) {
      String AFile = String(ADir) + "/time-cells-" + ALook.Name + ".png";
      EXPECT_TRUE(SaveBitmapImage(ABitmap.Handle(), AFile)) << AFile;
    }
  }
}

TEST_F(TimeEditTest, EditorsInEveryLook) {
  const char* ADir = std::getenv("QM_EDIT_PNG_DIR");
  // This test only produces a picture to look at, so without a directory it has nothing to do.
  if (!ADir) GTEST_SKIP() << "QM_EDIT_PNG_DIR not set";
  SaveEditorSheet<TqcTimeEdit>(String(ADir) + "/time-edits-form.png", [](TqcTimeEdit* AEdit, int Row) {
    // Row 0 shows the afternoon time in 12-hour form and the other rows in 24-hour form.
    AEdit->OwnProperties()->SetUse24HourFormat(Row != 0);
    AEdit->SetTime(At(13, 5, 9));
  }, 3);
}

}  // namespace
