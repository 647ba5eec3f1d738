// The calculator edit: its properties, typed characters per locale, texts
// through validation (bad input included), display texts, the popup keypad
// opened by key and button, sums typed into it, the keys that close it and
// what each leaves in the edit, paste, and the edit and popup in every look.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "editors/qcCalc.h"
#include "editors/qcCurrencyEdit.h"
#include "locales.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Windows.h"
#include "test_edit_paint_looks.h"

namespace {

// Input and focus changes are followed by a Pump before a test looks at their effect, so that the
// messages they queued have been handled.
void Pump() { ProcessPendingMessages(); }

// Format settings are shared by the whole process, so a test that switches the locale must put
// them back for the tests after it.
class CalcEditLocale : public ::testing::Test {
protected:
  // The initialiser runs while the fixture is constructed, before SetUp, so the copy is taken
  // before a locale is chosen.
  TFormatSettings Saved = FormatSettings();
  void TearDown() override {
    FormatSettings() = Saved;
    // The format controller reads the settings again after they change; both here and in UseLocale
    // the settings must be assigned first.
    qcFormatController()->GetFormats();
  }
  static void UseLocale(const char* AName) {
    FormatSettings() = TestLocale(AName);
    qcFormatController()->GetFormats();
  }
};

using CalcEditProperties = CalcEditLocale;

// A key the keypad reads only by its character.
Word KeyOf(char C) {
  // The virtual-key codes of the digits equal their character codes, so a cast is enough.
  if (C >= '0' && C <= '9') return Word(C);
  switch (C) {
    case '+': return VK_ADD;
    case '-': return VK_SUBTRACT;
    case '*': return VK_MULTIPLY;
    case '/': return VK_DIVIDE;
    case '.': return VK_DECIMAL;
    // In these tests this is reached by '=' and '%', which share one key code; the character sent
    // along with the key tells them apart.
    default: return 0xBB;
  }
}

// Types through the window system's input, key down and up for each character.
void TypeKeys(const char* AText) {
  for (const char* C = AText; *C; ++C) {
    // The character goes with the key-down alone. The key-up is needed because the keypad ignores
    // a held key: without it "*1000000=" would enter a single zero.
    InputKey(KeyOf(*C), true, String(1, *C));
    InputKey(KeyOf(*C), false);
    Pump();
  }
}

}  // namespace

TEST_F(CalcEditProperties, DefaultsPrecisionAndAssign) {
  TqcCalcEditProperties P;
  EXPECT_TRUE(P.BeepOnError);
  EXPECT_TRUE(P.AutoSelect());
  EXPECT_FALSE(P.ImmediatePost);
  EXPECT_FALSE(P.QuickClose());
  EXPECT_FALSE(P.PopupSizeable());
  EXPECT_FALSE(P.ImmediateDropDown()) << "typed characters go into the edit";
  EXPECT_EQ(P.Precision(), 13);
  // MaxLength is Precision + 2, which leaves room for a sign and a decimal separator beside the
  // digits.
  EXPECT_EQ(P.MaxLength(), 15);
  // Precision is held within 0 to 255, and MaxLength follows the held value rather than the one
  // passed in: 300 becomes 255 with a length of 257, and -4 becomes 0 with a length of 2.
  const std::pair<int, int> APrecisions[] = {{5, 5}, {0, 0}, {255, 255}, {300, 255}, {-4, 0}};
  for (auto [ASet, AHeld] : APrecisions) {
    P.SetPrecision(ASet);
    EXPECT_EQ(P.Precision(), AHeld) << ASet;
    EXPECT_EQ(P.MaxLength(), AHeld + 2) << ASet;
  }
  // Precision and QuickClose get values other than their defaults, so that a copy which missed
  // them would be noticed. MaxLength is never set itself and must come out as 7 + 2.
  P.SetPrecision(7);
  P.SetQuickClose(true);
  P.SetReadOnly(true);
  TqcCalcEditProperties ACopy;
  ACopy.Assign(&P);
  EXPECT_EQ(ACopy.Precision(), 7);
  EXPECT_EQ(ACopy.MaxLength(), 9);
  EXPECT_TRUE(ACopy.QuickClose());
  EXPECT_TRUE(ACopy.ReadOnly());
}

TEST_F(CalcEditProperties, RegisteredAndPublished) {
  // The general edit registration comes before the calculator edit's, and they are undone in the
  // reverse order at the end.
  qcInitializeEdit();
  qcInitializeCalcEdit();
  TqcRegisteredClasses* AClasses = qcGetRegisteredEditProperties();
  const int AIndex = AClasses->GetIndexByClass(&TqcCalcEditProperties::StaticClassInfo());
  // ASSERT, because a negative index means the class was not found and must not be passed to
  // GetDescription.
  ASSERT_GE(AIndex, 0);
  EXPECT_EQ(AClasses->GetDescription(AIndex), "CalcEdit|Represents an edit control with a dropdown calculator window");
  for (const char* AName : {"Alignment", "AutoSelect", "BeepOnError", "ButtonGlyph", "ImmediatePost", "Precision",
                            "QuickClose", "ReadOnly", "UseLeftAlignmentOnEditing"})
    EXPECT_NE(TqcCalcEditProperties::StaticClassInfo().FindProp(AName), nullptr) << AName;
  for (const char* AName : {"Properties", "Value"})
    EXPECT_NE(TqcCalcEdit::StaticClassInfo().FindProp(AName), nullptr) << AName;
  qcFinalizeCalcEdit();
  qcFinalizeEdit();
}

TEST_F(CalcEditProperties, TypedCharactersPerLocale) {
  struct TCase {
    const char* Locale;
    const char* Text;
    int SelStart, SelLength;
    char32_t Key;
    bool Accepted;
    char32_t Inserted;
  };
  // A character is judged by the text it would produce once it replaces the selection. "1E30" with
  // 8 gives 1E308, still a double, and with 9 it does not. The limit of 13 counts digits:
  // "1.23456789012" has 12 and takes one more, while "0.123456789012" already has 13. Unlike on
  // the keypad, the separator takes no place here.
  const TCase ACases[] = {
      {"en-US", "12", 2, 0, U'3', true, U'3'},
      {"en-US", "12", 2, 0, U',', true, U'.'},  // ',' and '.' are the decimal separator
      {"en-US", "12", 2, 0, U'.', true, U'.'},
      {"en-US", "", 0, 0, U'-', true, U'-'},    // a lone minus
      {"en-US", "12", 0, 2, U'-', true, U'-'},  // over the whole text
      {"en-US", "12", 2, 0, U'-', false, 0},
      {"en-US", "12", 2, 0, U'x', false, 0},
      {"en-US", "12", 2, 0, U'E', false, 0},    // "12E" is no number yet
      {"en-US", "1234567890123", 13, 0, U'4', false, 0},  // a fourteenth digit
      {"en-US", "1234567890123", 0, 1, U'9', true, U'9'},  // replacing one
      {"en-US", "1.23456789012", 13, 0, U'3', true, U'3'},
      {"en-US", "0.123456789012", 14, 0, U'3', false, 0},  // the leading 0 counts
      {"en-US", "1E30", 4, 0, U'8', true, U'8'},
      {"en-US", "1E30", 4, 0, U'9', false, 0},  // 1E309 is beyond a double
      {"en-US", "1E-32", 5, 0, U'4', false, 0},  // 1E-324 is below the smallest
      {"en-US", "\xC3\xA4", 1, 0, U'1', false, 0},
      {"de-DE", "12", 2, 0, U'.', true, U','},
      {"de-DE", "12", 2, 0, U',', true, U','},
      {"de-DE", "12,5", 4, 0, U',', false, 0},  // a second separator
      {"ja-JP", "100", 3, 0, U'.', true, U'.'},
      {"ja-JP", "100", 3, 0, U'\x5186', false, 0},  // 円
      {"ja-JP", "100", 3, 0, U'\xFF11', false, 0},  // a full-width digit
  };
  for (const TCase& C : ACases) {
    SCOPED_TRACE(String(C.Locale) + " '" + C.Text + "' + " + std::to_string(uint32_t(C.Key)));
    // The locale is set before the properties are made and asked, as it decides what the separator
    // is.
    UseLocale(C.Locale);
    TqcCalcEditProperties P;
    // IsTypedCharValid may replace the character, so it gets a copy: in de-DE a typed '.' comes
    // back as ','. After a refusal the copy is not looked at.
    char32_t AKey = C.Key;
    EXPECT_EQ(P.IsTypedCharValid(C.Text, C.SelStart, C.SelLength, AKey), C.Accepted);
    if (C.Accepted) {
      EXPECT_EQ(AKey, C.Inserted);
    }
  }
}

TEST_F(CalcEditProperties, ValidationTakesNumbersAndRefusesTheRest) {
  struct TCase {
    const char* Locale;
    String Text;
    bool Valid;
    Variant Value;
  };
  // A blank text is valid and means Null, not 0. 1e400 is refused although the keypad can show it,
  // because the edit's value is a double and ends near 1.8E308. In de-DE a whole text "1.5" is
  // refused, even though a typed '.' would have been turned into ','.
  const TCase ACases[] = {
      {"en-US", "", true, Variant::Null()},
      {"en-US", "  ", true, Variant::Null()},
      {"en-US", "12.5", true, Variant(12.5)},
      {"en-US", "-3E2", true, Variant(-300.0)},
      {"de-DE", "0,25", true, Variant(0.25)},
      {"en-US", "abc", false, Variant()},
      {"en-US", "Error", false, Variant()},
      {"en-US", "1e400", false, Variant()},  // beyond a double
      {"en-US", String(400, '9'), false, Variant()},
      {"en-US", String(1 << 20, '1'), false, Variant()},
      {"en-US", String("1\0" "2", 3), false, Variant()},
      {"en-US", "\xff\xfe", false, Variant()},
      {"de-DE", "1.5", false, Variant()},
  };
  for (const TCase& C : ACases) {
    SCOPED_TRACE(String(C.Locale) + " " + C.Text.substr(0, 20));
    UseLocale(C.Locale);
    TqcCalcEditProperties P;
    // The same variant carries the text in and, if it is valid, the converted value out.
    Variant ADisplay(C.Text);
    String AErrorText;
    bool AError = false;
    P.ValidateDisplayValue(ADisplay, AErrorText, AError, nullptr);
    EXPECT_EQ(AError, !C.Valid);
    if (C.Valid) {
      // The types are compared first, so that Null and a number 0 cannot be mistaken for each
      // other.
      EXPECT_EQ(ADisplay.VType(), C.Value.VType());
      if (!C.Value.IsNull()) {
        EXPECT_EQ(ADisplay.AsDouble(), C.Value.AsDouble());
      }
    } else {
      // A refusal must also bring a message for the user.
      EXPECT_FALSE(AErrorText.empty());
    }
  }
}

TEST_F(CalcEditProperties, DisplayTextsOfValues) {
  struct TCase {
    const char* Locale;
    Variant Value;
    bool Focused;
    const char* Text;
  };
  Variant AArray = Variant::ArrayOf({Variant(1.0), Variant(2.0)});
  // The text is the plain number with the locale's separator, focused or not: 1234.5 gets no
  // thousands separator. Null and an array both show as empty text.
  const TCase ACases[] = {
      {"en-US", Variant(1234.5), true, "1234.5"},
      {"en-US", Variant(1234.5), false, "1234.5"},
      {"de-DE", Variant(0.5), true, "0,5"},
      {"en-US", Variant::Null(), false, ""},
      {"en-US", Variant(String("7")), true, "7"},
      {"en-US", Variant(1e300), true, "1E+300"},
      {"en-US", Variant(std::numeric_limits<double>::quiet_NaN()), false, "NAN"},
      {"en-US", AArray, false, ""},
  };
  for (const TCase& C : ACases) {
    SCOPED_TRACE(C.Text);
    UseLocale(C.Locale);
    TqcCalcEditProperties P;
    Variant ADisplay;
    // No value may raise here, not even one that is not a number, since this text is needed just
    // to show the edit.
    EXPECT_NO_THROW(P.PrepareDisplayValue(C.Value, ADisplay, C.Focused));
    // "NAN" is a mark in the table, not the expected text: for that row any text that is not empty
    // will do.
    if (String(C.Text) == "NAN") {
      EXPECT_FALSE(VarToStr(ADisplay).empty()) << "shown plainly";
    } else {
      EXPECT_EQ(VarToStr(ADisplay), C.Text);
    }
  }
}

// ---------------------------------------------------------------- the editor

namespace {

class CalcEditTest : public CalcEditLocale {
protected:
  void SetUp() override {
    Application();
    qcInitializeEdit();
    qcInitializeCalcEdit();
    // The locale is fixed before the controls are made, so that they start out with its separator.
    UseLocale("en-US");
    Form = new TForm(nullptr);
    Form->SetBounds(100, 100, 420, 320);
    Form->SetBorderStyle(bsNone);
    Edit = new TqcCalcEdit(Form);
    Edit->SetParent(Form);
    Edit->SetBounds(10, 10, 150, 21);
    // The second edit is there to take the focus, which makes the first one turn its typed text
    // into a value.
    Other = new TqcCalcEdit(Form);
    Other->SetParent(Form);
    Other->SetBounds(10, 60, 150, 21);
    Form->Show();
    // The tests send input through the window system, so the form must be active and the edit
    // focused before the first key.
    SetActiveWindow(Form->Handle());
    Edit->SetFocus();
    Pump();
    // the tests drive the popup's loop themselves
    Edit->PopupWindow()->ModalMode = false;
  }
  void TearDown() override {
    // The form goes first, while the registrations its edits were made under still stand. The base
    // TearDown is hidden by this one, so it has to be called by name to restore the locale.
    delete Form;
    Pump();
    qcFinalizeCalcEdit();
    qcFinalizeEdit();
    CalcEditLocale::TearDown();
  }
  void OpenByKey(Word AKey = VK_F4, std::vector<Word> AModifiers = {}) {
    InputKeyStroke(AKey, AModifiers);
    Pump();
  }
  TForm* Form = nullptr;
  TqcCalcEdit* Edit = nullptr;
  TqcCalcEdit* Other = nullptr;
};

}  // namespace

TEST_F(CalcEditTest, ASumTypedIntoThePopupBecomesTheValue) {
  struct TCase {
    const char* Name;
    Word OpenKey;
    std::vector<Word> Modifiers;
    Variant Before;
    const char* Keys;
    Word CloseKey;
    const char* Text;
    double Value;
  };
  // Enter finishes a pending operation, so "5+3" needs no "=". The first digit replaces the old
  // 12, whereas an operator takes it as the first operand: 12 * 2 = 24. Dividing by zero leaves
  // the error display, which is stored as 0. The last row makes a text of 18 characters where only
  // 15 may be typed, and it must not be cut.
  const TCase ACases[] = {
      {"F4, Enter", VK_F4, {}, Variant(12.0), "5+3", VK_RETURN, "8", 8},
      {"Alt+Down, Enter", VK_DOWN, {VK_MENU}, Variant::Null(), "50+10%", VK_RETURN, "55", 55},
      {"the text is the first operand", VK_F4, {}, Variant(12.0), "*2", VK_RETURN, "24", 24},
      {"F4 closes keeping the display", VK_F4, {}, Variant(2.0), "*3=", VK_F4, "6", 6},
      {"an error becomes 0", VK_F4, {}, Variant(1.0), "/0=", VK_RETURN, "0", 0},
      // longer than what may be typed (Precision + 2): kept whole
      {"a long result", VK_F4, {}, Variant(1234567890123.0), "*1000000=", VK_RETURN, "1.234567890123E+18",
       1.234567890123e18},
  };
  for (const TCase& C : ACases) {
    SCOPED_TRACE(C.Name);
    Edit->SetEditValue(C.Before);
    Edit->Properties()->BeepOnError = false;
    Edit->SetFocus();
    Pump();
    OpenByKey(C.OpenKey, C.Modifiers);
    // ASSERT stops the row here; otherwise the keys would go into the edit and the later checks
    // would mean little.
    ASSERT_TRUE(Edit->DroppedDown());
    ASSERT_NE(Edit->Calculator(), nullptr);
    EXPECT_TRUE(Edit->Calculator()->Focused());
    EXPECT_TRUE(Edit->Calculator()->IsPopup());
    TypeKeys(C.Keys);
    InputKeyStroke(C.CloseKey);
    Pump();
    EXPECT_FALSE(Edit->DroppedDown());
    EXPECT_EQ(Edit->Text(), C.Text);
    // The popup's text must arrive as a double, not as the string on the display, also when the
    // edit was Null before.
    EXPECT_EQ(Edit->EditValue().VType(), varDouble);
    EXPECT_EQ(Edit->Value(), C.Value);
    EXPECT_TRUE(Edit->IsEditFocused()) << "the focus is back in the edit";
    EXPECT_EQ(Edit->SelLength(), int(Edit->Text().size())) << "AutoSelect selects the text";
  }
}

TEST_F(CalcEditTest, EscapeKeepsTheOldValue) {
  Edit->SetEditValue(Variant(42.0));
  int AChanges = 0;
  OpenByKey();
  ASSERT_TRUE(Edit->DroppedDown());
  TypeKeys("7*6+1");
  // 7 * 6 gives 42 at the "+", and the 1 then replaces it on the display, with the addition still
  // pending.
  EXPECT_EQ(Edit->Text(), "1") << "the display is the edit's text";
  // The handler is attached after the typing, so it counts changes made by the closing alone.
  Edit->Properties()->OnEditValueChanged = [&](TObject*) { ++AChanges; };
  InputKeyStroke(VK_ESCAPE);
  Pump();
  EXPECT_FALSE(Edit->DroppedDown());
  EXPECT_EQ(Edit->Text(), "42");
  EXPECT_EQ(Edit->Value(), 42);
  EXPECT_FALSE(Edit->EditModified());
  EXPECT_EQ(AChanges, 0);
  // the next drop-down starts a new sum: no operation is pending
  OpenByKey();
  // If the addition to 42 were still pending, this would give 43.
  TypeKeys("1=");
  InputKeyStroke(VK_RETURN);
  Pump();
  EXPECT_EQ(Edit->Value(), 1);
}

TEST_F(CalcEditTest, ButtonOpensAndQuickCloseClosesOnEquals) {
  Edit->SetEditValue(Variant(3.0));
  // Both passes work on the same value: 3 + 1 = 4 with the popup staying open after "=", then 4 +
  // 1 = 5 with "=" closing it.
  for (bool AQuick : {false, true}) {
    SCOPED_TRACE(AQuick);
    Edit->Properties()->SetQuickClose(AQuick);
    Edit->DropDown();
    Pump();
    ASSERT_TRUE(Edit->DroppedDown());
    TypeKeys("+1=");
    EXPECT_EQ(Edit->DroppedDown(), !AQuick);
    if (!AQuick) {
      // Alt+Down closes an open popup as it opens a closed one, and the 4 is kept for the second
      // pass.
      InputKeyStroke(VK_DOWN, {VK_MENU});
      Pump();
    }
    EXPECT_FALSE(Edit->DroppedDown());
  }
  EXPECT_EQ(Edit->Value(), 5);
}

TEST_F(CalcEditTest, MouseClicksOnTheKeypad) {
  Edit->SetEditValue(Variant(9.0));
  Edit->DropDown();
  Pump();
  ASSERT_TRUE(Edit->DroppedDown());
  TqcPopupCalculator* ACalc = Edit->Calculator();
  EXPECT_EQ(ACalc->Parent(), Edit->PopupWindowIfMade());
  EXPECT_EQ(ACalc->ClientWidth(), ACalc->CalcWidth()) << "the popup is as large as the keypad";
  EXPECT_EQ(ACalc->ClientHeight(), ACalc->CalcHeight());
  // The root of 9 is 3, and "=" leaves it there. QuickClose is off by default, so the popup must
  // still be open afterwards.
  for (TqcCalcButtonKind AKind : {ckSqrt, ckEquals}) {
    TRect R = ACalc->Button(AKind).Bounds;
    // The mouse input takes screen coordinates, while the button bounds are relative to the
    // keypad.
    TPoint P = ACalc->ClientToScreen(TPoint{R.Left + 4, R.Top + 4});
    InputMouseMove(P.X, P.Y);
    InputMouseButton(ibLeft, true);
    InputMouseButton(ibLeft, false);
    Pump();
  }
  EXPECT_EQ(Edit->Text(), "3");
  EXPECT_TRUE(Edit->DroppedDown());
  InputKeyStroke(VK_RETURN);
  Pump();
  EXPECT_EQ(Edit->Value(), 3);
}

// As a user would: a sum on the keypad, copied, pasted into a currency edit.
TEST_F(CalcEditTest, ASumCopiedIntoACurrencyEdit) {
  // The currency edit belongs to the same form, so it is freed with it.
  auto* ACurrency = new TqcCurrencyEdit(Form);
  ACurrency->SetParent(Form);
  ACurrency->SetBounds(10, 110, 150, 21);
  Edit->SetEditValue(Variant::Null());
  OpenByKey();
  ASSERT_TRUE(Edit->DroppedDown());
  // "%" completes the sum by itself, 50 + 5 = 55, so there is something to copy without a "=".
  TypeKeys("50+10%");
  EXPECT_EQ(Edit->Text(), "55");
  // The clipboard is emptied first, so that a 55 left by an earlier copy cannot pass for this one.
  Clipboard()->SetAsText("");
  InputKeyStroke(VK_INSERT, {VK_CONTROL});
  Pump();
  EXPECT_EQ(Clipboard()->AsText(), "55");
  InputKeyStroke(VK_RETURN);
  Pump();
  EXPECT_EQ(Edit->Value(), 55);
  ACurrency->SetFocus();
  Pump();
  InputKeyStroke('V', {VK_CONTROL});
  Pump();
  // Leaving the currency edit turns the pasted text into its value and shows it in the currency
  // format.
  Edit->SetFocus();
  Pump();
  EXPECT_EQ(ACurrency->Value(), 55);
  EXPECT_EQ(ACurrency->Text(), "$55.00");
}

TEST_F(CalcEditTest, ReadOnlyDoesNotDropDown) {
  Edit->SetEditValue(Variant(4.0));
  Edit->Properties()->SetReadOnly(true);
  // Both ways in are tried, the key and the direct call, and neither may open the popup or touch
  // the value.
  OpenByKey();
  EXPECT_FALSE(Edit->DroppedDown());
  Edit->DropDown();
  Pump();
  EXPECT_FALSE(Edit->DroppedDown());
  EXPECT_EQ(Edit->Value(), 4);
}

TEST_F(CalcEditTest, TypedCharactersAreFilteredInTheEdit) {
  Edit->SetEditValue(Variant::Null());
  // With the text selected, the typed characters replace whatever stood there.
  Edit->SelectAll();
  UINT ABeeps = GetMessageBeepCount();
  // 'x' and '=' are refused with a beep each, which makes the two beeps, and ',' goes in as '.'.
  // The "=" does not open the keypad either.
  InputText("-1x2,5=");
  Pump();
  EXPECT_EQ(Edit->Text(), "-12.5");
  EXPECT_EQ(GetMessageBeepCount(), ABeeps + 2);
  EXPECT_FALSE(Edit->DroppedDown());
  // Moving the focus away is what converts the text into a double.
  Other->SetFocus();
  Pump();
  EXPECT_EQ(Edit->EditValue().VType(), varDouble);
  EXPECT_EQ(Edit->Value(), -12.5);
}

TEST_F(CalcEditTest, PasteUsesTheKeypadsRules) {
  // The currency string is dropped from a pasted text, as on the keypad. TearDown restores the
  // settings.
  FormatSettings().CurrencyString = "$";
  Edit->SetEditValue(Variant(1.0));
  Clipboard()->SetAsText(" $1,5 ");  // no number in en-US: raised, text unchanged
  EXPECT_THROW(Edit->PasteFromClipboard(), EConvertError);
  EXPECT_EQ(Edit->Text(), "1");
  Clipboard()->SetAsText(" $12.5 ");
  Edit->PasteFromClipboard();
  EXPECT_EQ(Edit->Text(), "12.5");
  EXPECT_TRUE(Edit->EditModified());
  // The paste has changed the text and marked the edit as modified; the value is read after the
  // focus has left.
  Other->SetFocus();
  Pump();
  EXPECT_EQ(Edit->Value(), 12.5);
  // read-only: nothing pasted
  Edit->Properties()->SetReadOnly(true);
  Clipboard()->SetAsText("99");
  // On a read-only edit the paste does nothing and does not raise, although "99" would be a valid
  // number.
  Edit->PasteFromClipboard();
  EXPECT_EQ(Edit->Value(), 12.5);
}

TEST_F(CalcEditTest, ValueReadsAndWritesTheEditValue) {
  struct TCase {
    Variant Value;
    long double Read;
  };
  // Value reads as 0 when there is no usable number: for Null, an empty string, "abc" and an
  // infinity. Integers and numeric strings are converted.
  const TCase ACases[] = {{Variant(2.5), 2.5L},   {Variant::Null(), 0},          {Variant(String("")), 0},
                          {Variant(String("7")), 7}, {Variant(String("abc")), 0}, {Variant(int32_t(3)), 3},
                          {Variant(std::numeric_limits<double>::infinity()), 0}};
  for (const TCase& C : ACases) {
    Edit->SetEditValue(C.Value);
    EXPECT_EQ(Edit->Value(), C.Read) << VarToStr(C.Value);
  }
  Edit->SetValue(6.25L);
  EXPECT_EQ(Edit->EditValue().VType(), varDouble);
  EXPECT_EQ(Edit->EditValue().AsDouble(), 6.25);
  // 1e4000 exists as an extended, but converting it to a double would overflow, so the edit value
  // becomes Null.
  Edit->SetValue(1e4000L);  // beyond a double: no value rather than an infinity
  EXPECT_TRUE(Edit->EditValue().IsNull());
}

TEST_F(CalcEditTest, PopupPainterFollowsTheEditStyle) {
  Edit->DropDown();
  Pump();
  TqcPopupCalculator* ACalc = Edit->Calculator();
  ASSERT_NE(ACalc, nullptr);
  struct TCase {
    TqcEditPopupBorderStyle Border;
    TqcLookAndFeelPainterClass Painter;
  };
  // Each popup border style picks the painter of one look, and the default style takes the painter
  // of the edit's own look.
  const TCase ACases[] = {{epbsSingle, qcPainter<TqcUltraFlatLookAndFeelPainter>()},
                          {epbsFrame3D, qcPainter<TqcStandardLookAndFeelPainter>()},
                          {epbsFlat, qcPainter<TqcFlatLookAndFeelPainter>()},
                          {epbsDefault, Edit->Style()->LookAndFeel()->GetPainter()}};
  for (const TCase& C : ACases) {
    // The style changes while the popup is open, and the keypad has to follow without being
    // dropped down again.
    Edit->EditStyle()->SetPopupBorderStyle(C.Border);
    EXPECT_EQ(ACalc->GetPainterClass(), C.Painter) << int(C.Border);
  }
  InputKeyStroke(VK_ESCAPE);
  Pump();
}

TEST_F(CalcEditTest, LocaleChangeReachesTheKeypad) {
  Edit->SetEditValue(Variant(1.5));
  // Opening once makes sure the keypad exists, so the test covers one that was made under the old
  // locale.
  Edit->DropDown();
  Pump();
  InputKeyStroke(VK_ESCAPE);
  Pump();
  Other->SetFocus();
  Pump();
  UseLocale("de-DE");
  // UseLocale changes the settings, and this call then tells the living controls, which update the
  // keypad's caption and the edit's text even though the popup is closed.
  qcFormatController()->NotifyListeners();
  EXPECT_EQ(Edit->Calculator()->Button(ckDecimal).Caption, ",");
  EXPECT_EQ(Edit->Text(), "1,5");
}

// ---------------------------------------------------------------- pictures

TEST_F(CalcEditTest, EditAndPopupInEveryLook) {
  EditPaintSetUp();
  const char* ADir = std::getenv("QM_EDIT_PNG_DIR");
  // The fixture's second edit would lie among the new ones and show up in the picture.
  delete Other;
  Other = nullptr;
  Form->SetBounds(0, 0, 4 * 170 + 10, 110);
  Form->SetColor(clWhite);
  std::vector<TqcCalcEdit*> AEdits;
  for (size_t I = 0; I < std::size(kEditPaintLooks); ++I) {
    for (int ARow = 0; ARow < 3; ++ARow) {
      auto* A = new TqcCalcEdit(Form);
      A->SetParent(Form);
      A->SetBounds(5 + int(I) * 170, 5 + ARow * 32, 160, 21);
      A->Style()->LookAndFeel()->SetKind(kEditPaintLooks[I].Kind);
      A->Style()->LookAndFeel()->SetNativeStyle(kEditPaintLooks[I].Native);
      A->SetEditValue(Variant(1234.5 * (ARow + 1)));
      if (ARow == 1) A->SetEnabled(false);
      AEdits.push_back(A);
    }
  }
  Edit->SetVisible(false);
  Form->Show();
  // Index 2 is the third row of the first look, an enabled edit.
  AEdits[2]->SetFocus();  // focused, text selected
  Pump();
  Form->Repaint();
  Pump();
  for (TqcCalcEdit* A : AEdits) {
    // the drop-down button is drawn: the right edge differs from the text area
    EXPECT_NE(GetWindowPixel(A->Handle(), A->Width() - 8, A->Height() / 2),
              GetWindowPixel(A->Handle(), 30, 2)) << "a button at the right";
  }
  if (ADir) Form->SaveToPng(String(ADir) + "/calc-edit-looks.png");
  // the popup dropped down from each look, a button held and one hot
  for (size_t I = 0; I < std::size(kEditPaintLooks); ++I) {
    // I * 3 is the first row of the look, which is enabled and can drop down.
    TqcCalcEdit* A = AEdits[I * 3];
    A->SetFocus();
    Pump();
    // Each edit has a popup of its own, so the fixture's setting for Edit does not reach it, and
    // it must be set before DropDown.
    A->PopupWindow()->ModalMode = false;
    A->DropDown();
    Pump();
    ASSERT_TRUE(A->DroppedDown());
    TqcPopupCalculator* ACalc = A->Calculator();
    // 5 then MS puts something other than zero into memory, so that MC and MR are painted enabled.
    ACalc->ButtonClick(ckDigit5);
    ACalc->ButtonClick(ckMemoryStore);  // memory buttons enabled
    TRect R7 = ACalc->Button(ckDigit7).Bounds, R8 = ACalc->Button(ckDigit8).Bounds;
    // The pointer moves over 8 first and 7 is pressed after that, before the repaint, so that the
    // picture shows both states.
    ACalc->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(R8.Left + 3, R8.Top + 3));
    ACalc->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(R7.Left + 3, R7.Top + 3));
    A->PopupWindowIfMade()->Repaint();
    Pump();
    bool AInk = false;
    // The search ends at the first pixel of the caption colour; any one in the button's bounds
    // proves that the digit was drawn.
    for (int X = R7.Left; X < R7.Right && !AInk; ++X)
      for (int Y = R7.Top; Y < R7.Bottom && !AInk; ++Y)
        AInk = GetWindowPixel(ACalc->Handle(), X, Y) == ColorToRGB(clBlue);
    EXPECT_TRUE(AInk) << kEditPaintLooks[I].Name << ": the digit's caption colour";
    if (ADir) A->PopupWindowIfMade()->SaveToPng(String(ADir) + "/calc-popup-" + kEditPaintLooks[I].Name + ".png");
    // The button is released over 8 and not over the pressed 7, so no click follows and no digit
    // is added.
    ACalc->Perform(WM_LBUTTONUP, 0, MAKELPARAM(R8.Left + 3, R8.Top + 3));
    // The popup is closed before the next edit takes the focus and opens its own.
    A->CloseCalculator(false);
    Pump();
    EXPECT_FALSE(A->DroppedDown());
  }
}
