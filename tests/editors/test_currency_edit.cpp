// The currency editor: text to number, display and editing texts, validation
// of typed and pasted texts, Value and its bounds, the locale's format and its
// changes, characters typed under en-US, de-DE and ja-JP through the window
// system's input, and editors and cells painted in every look.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "edit_form_fixture.h"
#include "editors/qcCurrencyEdit.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Pictures.h"
#include "platform/gui/Windows.h"
#include "locales.h"
#include "test_edit_paint_looks.h"

namespace {

// Every currency test changes the process-wide FormatSettings, so this fixture copies them when it
// is constructed, before SetUp runs, and puts them back after the test. Without that, one test's
// locale would leak into the next.
class CurrencyLocale : public ::testing::Test {
protected:
  TFormatSettings Saved = FormatSettings();
  void TearDown() override {
    FormatSettings() = Saved;
    // The format controller keeps formats worked out from FormatSettings, so they are read again
    // after the settings are back, not before.
    qcFormatController()->GetFormats();
  }
  // Swaps the settings first and then rereads the controller's formats. Properties that exist
  // already are not told here: a test that wants them to hear of the change calls NotifyListeners
  // itself.
  static void UseLocale(const char* AName) {
    FormatSettings() = TestLocale(AName);
    qcFormatController()->GetFormats();
  }
};

using CurrencyProperties = CurrencyLocale;

TEST_F(CurrencyProperties, TextToNumberInTheLocale) {
  struct TCase {
    const char* Locale;
    String Text;
    bool Ok;
    double Value;
  };
  // The limits are those of a double. 1.7e308 still fits and 1.8e308 does not; 1e-300 fits, while
  // 1e-400 is refused rather than rounded to 0. Four hundred nines overflow without having an
  // exponent. An empty text is refused too, so turning it into Null or 0 is left to the
  // validation.
  const TCase ACases[] = {
      {"en-US", "1234.5", true, 1234.5},     {"en-US", "1,234.5", true, 1234.5},
      {"en-US", "-0.25", true, -0.25},       {"en-US", "1e3", true, 1000},
      {"en-US", "0", true, 0},               {"en-US", "", false, 0},
      {"en-US", "abc", false, 0},            {"en-US", "1e400", false, 0},
      {"en-US", "1e-400", false, 0},         {"en-US", "1.7e308", true, 1.7e308},
      {"en-US", "1.8e308", false, 0},        {"en-US", "1e-300", true, 1e-300},
      {"de-DE", "1.234,5", true, 1234.5},    {"de-DE", "1234.5", true, 12345},  // '.' is the thousand separator
      {"de-DE", "0,5", true, 0.5},           {"ja-JP", "1,000", true, 1000},
      {"en-US", String(400, '9'), false, 0},
  };
  for (const TCase& C : ACases) {
    SCOPED_TRACE(String(C.Locale) + " " + C.Text);
    UseLocale(C.Locale);
    // Starting from -1 shows that the function writes its result even when it refuses: the failing
    // rows expect 0, which could not be there if the variable were left alone.
    double AValue = -1;
    EXPECT_EQ(qcCurrencyTextToValue(C.Text, AValue), C.Ok);
    EXPECT_EQ(AValue, C.Value);
  }
}

TEST_F(CurrencyProperties, DisplayAndEditingTexts) {
  UseLocale("en-US");
  TqcCurrencyEditProperties P;
  struct TCase {
    const char* Name;
    Variant Value;
    bool Nullable;
    const char* NullString;
    const char* Display;
    const char* Editing;
  };
  // Each value has two texts: Display carries the currency format, Editing is the plain number to
  // type over. A Null that is not nullable shows a bare "0" and ignores the null string, yet is
  // edited as an empty text. FromCurrency takes the scaled integer, ten thousand to the unit, so
  // 15000 is 1.5. Text that does not convert comes back unchanged in both.
  const TCase ACases[] = {
      {"number", Variant(1234.5), true, "", "$1,234.50", "1234.5"},
      {"negative", Variant(-2.0), true, "", "-$2.00", "-2"},
      {"Null, nullable", Variant::Null(), true, "(none)", "(none)", ""},
      {"Null, not nullable", Variant::Null(), false, "(none)", "0", ""},
      {"empty text", Variant(String()), true, "", "", ""},
      {"a number as text", Variant(String("12.5")), true, "", "$12.50", "12.5"},
      {"a text being typed", Variant(String("12x")), true, "", "12x", "12x"},
      {"currency", Variant::FromCurrency(15000), true, "", "$1.50", "1.5"},
      {"NaN", Variant(std::nan("")), true, "", "NAN", "NAN"},
      {"array", Variant::ArrayOf({Variant(1)}), true, "", "", ""},
  };
  for (const TCase& C : ACases) {
    SCOPED_TRACE(C.Name);
    P.SetNullable(C.Nullable);
    P.SetNullString(C.NullString);
    Variant ADisplay;
    // The last argument picks the text: false gives the display text, true the editing text.
    EXPECT_NO_THROW(P.PrepareDisplayValue(C.Value, ADisplay, false));
    EXPECT_EQ(VarToStr(ADisplay), C.Display);
    EXPECT_NO_THROW(P.PrepareDisplayValue(C.Value, ADisplay, true));
    EXPECT_EQ(VarToStr(ADisplay), C.Editing);
  }
  // An own format replaces the locale's currency format entirely, so no currency sign is left: 2.5
  // becomes "2.500".
  P.SetDisplayFormat("0.000");
  String AText;
  P.GetDisplayText(Variant(2.5), AText);
  EXPECT_EQ(AText, "2.500");
  P.SetDisplayFormat("");
  P.GetDisplayText(Variant(2.5), AText);
  EXPECT_EQ(AText, "2.5");  // an empty format: the general number text
}

TEST_F(CurrencyProperties, ValidationRefusesATextThatIsNoNumber) {
  UseLocale("en-US");
  TqcCurrencyEditProperties P;
  P.SetNullString("n/a");
  struct TCase {
    const char* Name;
    String Text;
    bool Nullable;
    bool Error;
    Variant EditValue;
  };
  // The NUL row gives the length 3, as a String made from the bare literal would end at the NUL.
  // Its literal is split in two because "\02" would be read as one octal escape. The megabyte row
  // is 1,048,576 sevens, a well-formed number far too large for a double.
  const TCase ACases[] = {
      {"number", "12.5", true, false, Variant(12.5)},
      {"thousands", "1,234", true, false, Variant(1234.0)},
      {"empty, nullable", "", true, false, Variant::Null()},
      {"empty, not nullable", "", false, false, Variant::FromCurrency(0)},
      {"the null string", "n/a", true, false, Variant::Null()},
      {"pasted words", "fifty", true, true, Variant()},
      {"too large", "1e400", true, true, Variant()},
      {"invalid UTF-8", "1\xff", true, true, Variant()},
      {"NUL inside", String("1\0" "2", 3), true, true, Variant()},
      {"a megabyte", String(1 << 20, '7'), true, true, Variant()},
  };
  for (const TCase& C : ACases) {
    SCOPED_TRACE(C.Name);
    P.SetNullable(C.Nullable);
    Variant AValue{C.Text};
    String AError;
    bool AFailed = false;
    P.ValidateDisplayValue(AValue, AError, AFailed, nullptr);
    EXPECT_EQ(AFailed, C.Error);
    if (C.Error) {
      EXPECT_EQ(AError, P.GetValidateErrorText(evekGeneral));
    } else {
      // The type is compared as well as the number, since an empty text that may not be Null has
      // to become a currency zero and not a double zero.
      EXPECT_EQ(VarType(AValue), VarType(C.EditValue));
      // For an expected Null the type check above is enough; the short circuit keeps AsDouble from
      // being asked of a Null.
      EXPECT_TRUE(C.EditValue.IsNull() || AValue.AsDouble() == C.EditValue.AsDouble());
    }
  }
  // Bounds still apply.
  P.SetMinValue(0);
  // The bounds are set only after the table, because its 1,234 row would fall outside 0 to 100.
  // The text "150" converts well, so it is refused for its size alone and with a message of its
  // own.
  P.SetMaxValue(100);
  Variant AValue{String("150")};
  String AError;
  bool AFailed = false;
  P.ValidateDisplayValue(AValue, AError, AFailed, nullptr);
  EXPECT_TRUE(AFailed);
  EXPECT_EQ(AError, "Value out of bounds");
}

TEST_F(CurrencyProperties, TypedCharactersPerLocale) {
  struct TCase {
    const char* Locale;
    const char* Text;
    int SelStart, SelLength;
    char32_t Key;
    bool UseThousands;
    bool Accepted;
    char32_t Inserted;
  };
  // A key is judged by the text it would leave behind. In "12.34" a 5 at the end gives a third
  // decimal and is refused, but at the start it gives "512.34" and passes. A 9 over the two
  // selected decimals gives "12.9". A lone "-" passes although it is no number yet, while "12-"
  // does not.
  const TCase ACases[] = {
      {"en-US", "12", 2, 0, U'3', false, true, U'3'},
      {"en-US", "12", 2, 0, U'.', false, true, U'.'},
      {"en-US", "12", 2, 0, U',', false, true, U'.'},   // ',' typed as the decimal separator
      {"en-US", "12.34", 5, 0, U'5', false, false, 0},  // a third decimal
      {"en-US", "12.34", 0, 0, U'5', false, true, U'5'},
      {"en-US", "12.34", 3, 2, U'9', false, true, U'9'},  // replaces the decimals
      {"en-US", "", 0, 0, U'-', false, true, U'-'},
      {"en-US", "12", 0, 2, U'-', false, true, U'-'},   // a minus over the whole text
      {"en-US", "12", 2, 0, U'-', false, false, 0},
      {"en-US", "12", 2, 0, U'x', false, false, 0},
      {"en-US", "12", 2, 0, U'E', false, false, 0},     // "12E" does not convert
      {"en-US", "1", 1, 0, U',', true, true, U','},     // the thousand separator, allowed
      {"en-US", "\xC3\xA4", 1, 0, U'1', false, false, 0},
      {"de-DE", "12", 2, 0, U'.', false, true, U','},   // '.' typed as the decimal comma
      {"de-DE", "12", 2, 0, U',', false, true, U','},
      {"de-DE", "1", 1, 0, U'.', true, true, U'.'},     // the thousand separator, allowed
      {"de-DE", "12,3", 4, 0, U'4', false, true, U'4'},
      {"de-DE", "12,34", 5, 0, U'4', false, false, 0},
      {"ja-JP", "100", 3, 0, U'.', false, true, U'.'},
      {"ja-JP", "100", 3, 0, U'\x5186', false, false, 0},  // 円
      {"ja-JP", "100", 3, 0, U'\xFF11', false, false, 0},  // a full-width digit
  };
  for (const TCase& C : ACases) {
    SCOPED_TRACE(String(C.Locale) + " '" + C.Text + "' + " + std::to_string(uint32_t(C.Key)));
    UseLocale(C.Locale);
    TqcCurrencyEditProperties P;
    P.SetUseThousandSeparator(C.UseThousands);
    // The key is passed as a variable because the check may replace it: under en-US a typed ','
    // comes back as '.', unless thousand separators are allowed, when it stays ','.
    char32_t AKey = C.Key;
    EXPECT_EQ(P.IsTypedCharValid(C.Text, C.SelStart, C.SelLength, AKey), C.Accepted);
    if (C.Accepted) {
      EXPECT_EQ(AKey, C.Inserted);
    }
  }
}

TEST_F(CurrencyProperties, DisplayFormatFollowsTheLocaleUnlessSet) {
  UseLocale("en-US");
  TqcCurrencyEditProperties P;
  // With no format set, the getter hands out the controller's current one, and the property does
  // not count as stored.
  EXPECT_EQ(P.DisplayFormat(), qcFormatController()->CurrencyFormat);
  EXPECT_FALSE(P.IsDisplayFormatStored());
  int ANotices = 0;
  P.OnPropertiesChanged = [&](TObject*) { ++ANotices; };
  UseLocale("de-DE");
  qcFormatController()->NotifyListeners();
  EXPECT_EQ(P.DisplayFormat(), qcFormatController()->CurrencyFormat);
  EXPECT_FALSE(P.IsDisplayFormatStored());
  // One locale change gives one notice. The handler was in place before UseLocale, so a second
  // notice from there would be counted too.
  EXPECT_EQ(ANotices, 1);
  String AText;
  P.GetDisplayText(Variant(1234.5), AText);
  EXPECT_EQ(AText, "1.234,50 \xE2\x82\xAC");
  // A format of its own survives a locale change.
  P.SetDisplayFormat("0.0");
  UseLocale("en-US");
  qcFormatController()->NotifyListeners();
  EXPECT_EQ(P.DisplayFormat(), "0.0");
  TqcCurrencyEditProperties ACopy;
  ACopy.Assign(&P);
  // Assign has to carry over that the format was set, not just its text; otherwise the copy would
  // go back to following the locale.
  EXPECT_TRUE(ACopy.IsDisplayFormatStored());
  EXPECT_EQ(ACopy.DisplayFormat(), "0.0");
}

TEST_F(CurrencyProperties, RegisteredAndPublished) {
  qcInitializeEdit();
  qcInitializeCurrencyEdit();
  // The properties are looked up by class name and their published members by property name. A
  // renamed or dropped one gives nullptr here, and the streamed name tells which.
  EXPECT_NE(qcGetRegisteredEditProperties()->FindByClassName("TqcCurrencyEditProperties"), nullptr);
  for (const char* AName : {"DecimalPlaces", "DisplayFormat", "Nullable", "NullString", "UseThousandSeparator",
                            "MaxValue", "MinValue", "AutoSelect"})
    EXPECT_NE(TqcCurrencyEditProperties::StaticClassInfo().FindProp(AName), nullptr) << AName;
  EXPECT_NE(TqcCurrencyEdit::StaticClassInfo().FindProp("Value"), nullptr);
  qcFinalizeCurrencyEdit();
}

// ---------------------------------------------------------------- the editor

class CurrencyEditTest : public TEditFormTest<CurrencyLocale> {
protected:
  // Other is a second control that can take the focus, so that a test can leave the currency
  // editor as a user would.
  void SetUp() override {
    MakeForm(360, 120);
    Other = new TEdit(Form);
    Other->SetParent(Form);
    Other->SetBounds(10, 60, 100, 21);
    ShowForm();
  }
  // The form goes first, taking the controls it owns with it, so no editor is alive when the
  // locale is put back.
  void TearDown() override {
    FreeForm();
    CurrencyLocale::TearDown();
  }
  // The editor belongs to the form. The messages are worked off after SetFocus so that typed keys
  // reach the new editor.
  TqcCurrencyEdit* MakeEdit() {
    auto* AEdit = new TqcCurrencyEdit(Form);
    AEdit->SetParent(Form);
    AEdit->SetBounds(10, 10, 150, 21);
    AEdit->SetFocus();
    ProcessPendingMessages();
    return AEdit;
  }
  TEdit* Other = nullptr;
};

TEST_F(CurrencyEditTest, TypedTextPerLocaleBecomesTheValueOnLeaving) {
  struct TCase {
    const char* Locale;
    const char* Typed;
    bool UseThousands;
    const char* Text;
    double Value;
    const char* Shown;
  };
  // Text is what stands in the editor while typing, Shown what it displays after the focus has
  // left. Refused keys simply drop out: the 5 of "12.345" would be a third decimal, and the x of
  // "-7x" fits no number.
  const TCase ACases[] = {
      {"en-US", "12.345", false, "12.34", 12.34, "$12.34"},
      {"en-US", "1,5", false, "1.5", 1.5, "$1.50"},
      {"en-US", "-7x", false, "-7", -7, "-$7.00"},
      {"de-DE", "12.5", false, "12,5", 12.5, "12,50 \xE2\x82\xAC"},
      {"de-DE", "1.234,5", true, "1.234,5", 1234.5, "1.234,50 \xE2\x82\xAC"},
      {"ja-JP", "1500", false, "1500", 1500, "\xC2\xA5" "1,500"},
  };
  for (const TCase& C : ACases) {
    SCOPED_TRACE(String(C.Locale) + " " + C.Typed);
    UseLocale(C.Locale);
    TqcCurrencyEdit* AEdit = MakeEdit();
    AEdit->OwnProperties()->SetUseThousandSeparator(C.UseThousands);
    Type(C.Typed);
    EXPECT_EQ(AEdit->Text(), C.Text);
    // Moving the focus away is what validates the text and stores the number; after it Text gives
    // the formatted display text.
    Other->SetFocus();
    ProcessPendingMessages();
    EXPECT_EQ(AEdit->Value(), C.Value);
    EXPECT_EQ(AEdit->Text(), C.Shown);
    // Each row gets a new editor made under its own locale, at the same place, so the old one is
    // removed first.
    delete AEdit;
  }
}

TEST_F(CurrencyEditTest, APastedTextThatIsNoNumberFailsValidation) {
  UseLocale("en-US");
  TqcCurrencyEdit* AEdit = MakeEdit();
  AEdit->SetValue(5);
  AEdit->SelectAll();
  // A paste goes in whole and does not pass the check made for single typed characters, so words
  // can get into the editor and validation has to catch them.
  AEdit->AsUserAction([&] { AEdit->PasteText("five dollars"); });
  EXPECT_EQ(AEdit->Text(), "five dollars");
  // With false a refusal is only returned; with true it is raised as an exception.
  EXPECT_FALSE(AEdit->ValidateEdit(false));
  EXPECT_THROW(AEdit->ValidateEdit(true), Exception);
  EXPECT_EQ(AEdit->Value(), 5);  // the refused text changes no value
  AEdit->SelectAll();
  // Sums are not worked out: "50+10%" is refused like any other text that is no number.
  AEdit->AsUserAction([&] { AEdit->PasteText("50+10%"); });
  EXPECT_FALSE(AEdit->ValidateEdit(false));
  AEdit->SelectAll();
  AEdit->AsUserAction([&] { AEdit->PasteText("55"); });
  EXPECT_TRUE(AEdit->ValidateEdit(false));
  EXPECT_EQ(AEdit->Value(), 55);
}

TEST_F(CurrencyEditTest, ValueIsBroughtIntoItsBounds) {
  UseLocale("en-US");
  TqcCurrencyEdit* AEdit = MakeEdit();
  AEdit->OwnProperties()->SetMinValue(0);
  AEdit->OwnProperties()->SetMaxValue(100);
  struct TCase {
    double In, Out;
  };
  // SetValue itself moves a number to the nearer bound, with no validation and no error: 150
  // becomes 100 and -5 becomes 0.
  for (TCase C : {TCase{150, 100}, TCase{-5, 0}, TCase{42.5, 42.5}}) {
    AEdit->SetValue(C.In);
    EXPECT_EQ(AEdit->Value(), C.Out) << C.In;
  }
  AEdit->OwnProperties()->SetMaxValue(0);  // equal bounds: no range
  AEdit->SetValue(1e6);
  EXPECT_EQ(AEdit->Value(), 1e6);
  // Value is a plain double and cannot say Null, so an empty editor reads as 0.
  AEdit->SetEditValue(Variant::Null());
  EXPECT_EQ(AEdit->Value(), 0);
}

// Makes a picture for the eye and checks nothing itself; it is skipped unless the environment
// variable names a folder to write to.
TEST_F(CurrencyEditTest, EditorsInEveryLook) {
  const char* ADir = std::getenv("QM_EDIT_PNG_DIR");
  if (!ADir) GTEST_SKIP() << "QM_EDIT_PNG_DIR not set";
  UseLocale("en-US");
  EditPaintSetUp();
  // Room for four columns of 160 and three rows of 30 with a margin of 10, that is 650 by 100.
  // Each look fills one column, so a longer list of looks needs a wider form.
  Form->SetBounds(0, 0, 4 * 160 + 10, 3 * 30 + 10);
  Form->SetColor(clBtnFace);
  // The fixture's plain edit would stand among the painted rows. The pointer is cleared because
  // the control is gone.
  delete Other;
  Other = nullptr;
  TqcCurrencyEdit* AFocused = nullptr;
  int Col = 0;
  for (const TEditPaintLook& ALook : kEditPaintLooks) {
    for (int Row = 0; Row < 3; ++Row) {
      auto* AEdit = new TqcCurrencyEdit(Form);
      AEdit->SetParent(Form);
      AEdit->SetBounds(5 + Col * 160, 5 + Row * 30, 150, 21);
      AEdit->Style()->LookAndFeel()->SetKind(ALook.Kind);
      AEdit->Style()->LookAndFeel()->SetNativeStyle(ALook.Native);
      AEdit->SetValue(Row == 0 ? 1234.5 : -42.25);
      // Row 0 is a normal positive amount, row 1 a disabled negative one, row 2 an enabled
      // negative one. Only the first column's row 2 gets the focus, as one control at a time can
      // have it.
      if (Row == 1) AEdit->SetEnabled(false);
      if (Row == 2 && Col == 0) AFocused = AEdit;
    }
    ++Col;
  }
  ProcessPendingMessages();
  if (AFocused) AFocused->SetFocus();
  ProcessPendingMessages();
  Form->SaveToPng(String(ADir) + "/currency-edits.png");
}

}  // namespace
