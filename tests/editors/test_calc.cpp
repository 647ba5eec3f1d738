// The calculator keypad: key sequences with the display after each, the error
// state, memory, the digit limit, paste, keys held down, mouse clicks, the
// layout, and the keypad painted in the four looks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "controls/qcThemeManager.h"
#include "controls/qcUxTheme.h"
#include "editors/qcCalc.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/UxTheme.h"
#include "platform/gui/Windows.h"
#include "platform/rtl/SysUtils.h"

namespace {

// A keypad whose display is a plain text, as an editor's text would be.
class TTestCalculator : public TqcCustomCalculator {
public:
  using TqcCustomCalculator::TqcCustomCalculator;
  // The keypad reads its operand from Text and writes results back through SetDisplayText. Text
  // starts empty, so a new keypad shows "" rather than "0" until a key is pressed.
  String GetDisplayText() override { return Text; }
  void SetDisplayText(const String& AValue) override {
    Text = AValue;
    Invalidate();
  }
  String Text;
};

// Names are compared first, then a single digit is mapped by its distance from ckDigit0: "7" gives
// ckDigit0 + 7. This needs ckDigit0 to ckDigit9 to be consecutive in the enum. Anything else
// yields ckNone, which Run reports as a failure.
TqcCalcButtonKind TokenKind(const std::string& T) {
  static const std::pair<const char*, TqcCalcButtonKind> kTokens[] = {
      {"+", ckAdd},       {"-", ckSubtract},    {"*", ckMultiply},    {"/", ckDivide},      {"%", ckPercent},
      {"=", ckEquals},    {"sqrt", ckSqrt},     {"1/x", ckReciprocal}, {"+/-", ckSign},     {".", ckDecimal},
      {"C", ckClear},     {"CE", ckClearEntry}, {"Back", ckBack},     {"MC", ckMemoryClear}, {"MR", ckMemoryRecall},
      {"MS", ckMemoryStore}, {"M+", ckMemoryAdd}};
  for (auto& [AName, AKind] : kTokens)
    if (T == AName) return AKind;
  if (T.size() == 1 && T[0] >= '0' && T[0] <= '9') return TqcCalcButtonKind(ckDigit0 + (T[0] - '0'));
  return ckNone;
}

class CalcTest : public ::testing::Test {
protected:
  void SetUp() override {
    Application();
    // Draining the queue before the form exists keeps messages left by an earlier test from being
    // handled in the middle of this one.
    ProcessPendingMessages();
    // The settings are shared by the whole process and the expected displays are written with '.',
    // so the separator is set for each test, whatever an earlier one left behind.
    FormatSettings().DecimalSeparator = '.';
    Form = new TForm(nullptr);
    Form->SetBounds(50, 50, 260, 180);
    Form->SetBorderStyle(bsNone);
    // The form owns the keypad and frees it in TearDown. A test may delete Calc earlier, which
    // relies on a deleted keypad leaving its owner's list.
    Calc = new TTestCalculator(Form);
    Calc->SetParent(Form);
    // 196 x 128 is the size of the default layout: the last column ends at 193 and the last row at
    // 125, each followed by a margin of 3.
    Calc->SetBounds(0, 0, 196, 128);
  }
  void TearDown() override {
    delete Form;
    ProcessPendingMessages();
  }
  // Runs space-separated tokens; "paste:X" pastes X, "text:X" sets the
  // display as an editor would. Returns the display after each token.
  std::vector<std::string> Run(const std::string& ASequence) {
    std::vector<std::string> ADisplays;
    std::istringstream In(ASequence);
    std::string T;
    // Extraction skips blanks, so an empty sequence presses nothing and returns an empty list, and
    // a pasted text given here cannot contain a space.
    while (In >> T) {
      // rfind with position 0 matches at the start alone, which makes it a prefix test; 6 and 5
      // are the lengths of "paste:" and "text:". The text branch writes Text directly, so the
      // keypad is not told of the change and finds it when the next button reads the display.
      if (T.rfind("paste:", 0) == 0) Calc->PasteText(T.substr(6));
      else if (T.rfind("text:", 0) == 0) Calc->Text = T.substr(5);
      else {
        TqcCalcButtonKind AKind = TokenKind(T);
        // EXPECT rather than ASSERT, because ASSERT macros return without a value and do not
        // compile in a function that returns one.
        EXPECT_NE(AKind, ckNone) << T;
        Calc->ButtonClick(AKind);
      }
      ADisplays.push_back(Calc->Text);
    }
    return ADisplays;
  }
  TForm* Form = nullptr;
  TTestCalculator* Calc = nullptr;
};

}  // namespace

TEST_F(CalcTest, KeySequencesShowTheirDisplays) {
  struct TCase {
    const char* Keys;
    std::vector<std::string> Displays;
  };
  // Each row lists one display per token. A second "=" does not repeat the addition. "%" finishes
  // the pending operation at once: after + it takes a share of the first operand (50 + 10% of 50 =
  // 55), after * it divides by 100 (200 * 5 / 100 = 10). sqrt changes the second operand alone, so
  // the row ends in 2 * 1.732... A second decimal point is ignored, and Back on "-5" leaves "0",
  // not a lone minus. 9E4931 fits an extended but twice that does not, so the second M+ fails.
  const TCase kCases[] = {
      {"5 + 3 = =", {"5", "5", "3", "8", "8"}},
      {"5 0 + 1 0 %", {"5", "50", "50", "1", "10", "55"}},
      {"2 0 0 * 5 %", {"2", "20", "200", "200", "5", "10"}},
      {"2 * 3 sqrt =", {"2", "2", "3", "1.732050807569", "3.464101615138"}},
      {"1 / 0 =", {"1", "1", "0", "Error"}},
      {"1 / 0 = 5 + C 7", {"1", "1", "0", "Error", "Error", "Error", "0", "7"}},
      {"0 1/x CE", {"0", "Error", "0"}},
      {"4 +/- sqrt", {"4", "-4", "Error"}},
      {"9 1/x", {"9", "0.1111111111111"}},
      {"1 . 5 . 2", {"1", "1.", "1.5", "1.5", "1.52"}},
      {"1 2 Back Back Back", {"1", "12", "1", "0", "0"}},
      {"5 +/- Back", {"5", "-5", "0"}},
      {"7 - 9 =", {"7", "7", "9", "-2"}},
      // beyond the extended range: the error state, never an infinity
      {"paste:1E4000 * paste:1E4000 =", {"1E+4000", "1E+4000", "1E+4000", "Error"}},
      {"paste:9E4931 M+ M+", {"9E+4931", "9E+4931", "Error"}},
      // a display text that is no number
      {"text:abc +", {"abc", "Error"}},
      {"text:12x =", {"12x", "Error"}},
  };
  for (const TCase& C : kCases) {
    SCOPED_TRACE(C.Keys);
    // A new keypad for each row, since several rows end in the error state, with a pending
    // operation or with a filled memory, which would change the next row's displays.
    delete Calc;
    Calc = new TTestCalculator(Form);
    Calc->SetParent(Form);
    Calc->SetBeepOnError(false);
    EXPECT_EQ(Run(C.Keys), C.Displays);
  }
}

TEST_F(CalcTest, ErrorBeepsAndRaisesOnErrorUntilCleared) {
  int AErrors = 0, AResults = 0;
  // The handlers refer to locals of this test, which are gone when TearDown deletes the keypad, so
  // they must not be raised during its destruction.
  Calc->OnError = [&](TObject*) { ++AErrors; };
  Calc->OnResult = [&](TObject*) { ++AResults; };
  // The beep count runs on across tests, so a snapshot is taken and the difference compared.
  UINT ABeeps = GetMessageBeepCount();
  Run("1 / 0 =");
  EXPECT_EQ(Calc->EntryState(), cesError);
  EXPECT_EQ(AErrors, 1);
  EXPECT_EQ(AResults, 0);
  EXPECT_EQ(GetMessageBeepCount(), ABeeps + 1);
  // A digit does not leave the error state. It raises OnError once more, taking the count from 1
  // to 2, and the value behind the display reads as 0.
  Run("3");  // shows the error again
  EXPECT_EQ(AErrors, 2);
  EXPECT_EQ(Calc->DisplayValue(), 0);
  // C ends the error state. "=" with no operation before it still counts as a result, so OnResult
  // comes for the first time here, and ckEquals stays as the pending operation.
  Run("C 2 =");
  EXPECT_EQ(Calc->Text, "2");
  EXPECT_EQ(AResults, 1);
  EXPECT_EQ(Calc->PendingOperation(), ckEquals);
}

TEST_F(CalcTest, ButtonClickAndDisplayChangeEvents) {
  std::vector<TqcCalcButtonKind> AClicks;
  int AChanges = 0;
  Calc->OnButtonClick = [&](TObject*, TqcCalcButtonKind AKind) { AClicks.push_back(AKind); };
  Calc->OnDisplayChange = [&](TObject*) { ++AChanges; };
  Run("2 + 2 =");  // digits are typed, only the result is set from a value
  // OnButtonClick reports each press in order, operators included, while the four presses made
  // just one display change: the 4.
  EXPECT_EQ(AClicks, (std::vector<TqcCalcButtonKind>{ckDigit2, ckAdd, ckDigit2, ckEquals}));
  EXPECT_EQ(AChanges, 1);
  Run("=");  // the same text: no change
  EXPECT_EQ(AChanges, 1);
  Run("1 / 0 =");  // the error is announced by OnError, not as a display change
  EXPECT_EQ(AChanges, 1);
  // The last recorded click is still the "=" of "1 / 0 =", which shows that ckNone added nothing
  // to the list.
  Calc->ButtonClick(ckNone);
  EXPECT_EQ(AClicks.back(), ckEquals) << "no button, no click";
}

TEST_F(CalcTest, MemoryButtonsAreGrayedWhileMemoryIsZero) {
  struct TStep {
    const char* Keys;
    const char* Display;
    bool Grayed;
  };
  // The steps share one keypad, so memory carries over: 5 MS stores 5, C clears the display but
  // not the memory, 5 + 2 = 7 is added by M+ to give 12, and MC empties it while 12 stays
  // displayed. Storing 0 grays the buttons too, and so does a sum that returns to zero: -4 + 4.
  const TStep kSteps[] = {{"", "", true},          {"5 MS", "5", false},     {"C", "0", false},
                          {"MR", "5", false},       {"+ 2 = M+", "7", false}, {"MR", "12", false},
                          {"MC", "12", true},       {"C 0 MS", "0", true},      {"4 +/- M+ 4 M+", "4", true}};
  for (const TStep& S : kSteps) {
    SCOPED_TRACE(S.Keys);
    Run(S.Keys);
    EXPECT_EQ(Calc->Text, S.Display);
    EXPECT_EQ(Calc->Button(ckMemoryClear).Grayed, S.Grayed);
    EXPECT_EQ(Calc->Button(ckMemoryRecall).Grayed, S.Grayed);
    // MS stays enabled in each step, as it is a way to fill an empty memory.
    EXPECT_FALSE(Calc->Button(ckMemoryStore).Grayed);
  }
}

TEST_F(CalcTest, DigitsBeyondThePrecisionAreRefusedWithABeep) {
  struct TCase {
    int Precision;
    const char* Keys;
    const char* Display;
    UINT Beeps;
  };
  // In the first row the fourteenth digit is refused with one beep. The minus sign takes no place,
  // but the decimal point does: "1.23456789012" is 12 digits and a point, so at precision 13 the
  // next digit is refused. Precision 40 is held at 18, so two of the twenty ones beep.
  const TCase kCases[] = {
      {13, "1 2 3 4 5 6 7 8 9 0 1 2 3 4", "1234567890123", 1},
      {13, "1 2 3 4 5 6 7 8 9 0 1 2 +/- 3 4", "-1234567890123", 1},
      {13, "1 . 2 3 4 5 6 7 8 9 0 1 2 3", "1.23456789012", 1},
      {0, "1 2 3", "12", 1},  // never fewer than 2
      {40, "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1", "111111111111111111", 2},  // never more than 18
  };
  for (const TCase& C : kCases) {
    SCOPED_TRACE(C.Keys);
    // The text of the row before is cleared first, so that the new limit is met by this row's
    // digits alone, and the beeps are counted from after that.
    Run("C");
    Calc->SetPrecision(C.Precision);
    UINT ABefore = GetMessageBeepCount();
    Run(C.Keys);
    EXPECT_EQ(Calc->Text, C.Display);
    EXPECT_EQ(GetMessageBeepCount(), ABefore + C.Beeps);
  }
  // without BeepOnError the digit is refused silently
  Calc->SetBeepOnError(false);
  // With a precision of 2 the third digit is the one refused.
  Calc->SetPrecision(2);
  UINT ABefore = GetMessageBeepCount();
  Run("C 1 2 3");
  EXPECT_EQ(Calc->Text, "12");
  EXPECT_EQ(GetMessageBeepCount(), ABefore);
}

TEST_F(CalcTest, EighteenDigitsSurviveTheExtendedRegisters) {
  Calc->SetPrecision(18);
  // An x87 extended has a 64-bit mantissa and holds whole numbers exactly up to about 1.8E19,
  // enough for any 18 digits. If the sum went through a double somewhere, the result would be
  // rounded to a multiple of 16.
  Run("1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 + 1 =");
  EXPECT_EQ(Calc->Text, "123456789012345679");
  // The L suffix matters: as a double the literal itself would become 123456789012345680.
  EXPECT_EQ(Calc->Accumulator(), 123456789012345679.0L);
}

TEST_F(CalcTest, PasteTakesANumberOrRaisesWithTheDisplayUnchanged) {
  FormatSettings().CurrencyString = "$";
  Run("7");
  struct TCase {
    const char* Text;
    const char* Display;  // nullptr: raises
  };
  // Outer blanks are dropped, and the currency string is removed wherever it stands, so "1$0$0" is
  // 100. The number is formatted anew rather than copied, so "-3E2" shows as "-300". "1,5" raises
  // because the separator is '.', and 1e5000 is beyond an extended.
  const TCase kCases[] = {{" $12.5 ", "12.5"}, {"1$0$0", "100"},  {"-3E2", "-300"}, {"abc", nullptr},
                          {"", nullptr},       {"1e5000", nullptr}, {"1,5", nullptr}, {"12.5.1", nullptr}};
  for (const TCase& C : kCases) {
    SCOPED_TRACE(C.Text);
    // The rows follow each other on one display, so a raising row must leave the last good number,
    // here "-300", in place.
    String ABefore = Calc->Text;
    if (C.Display) {
      Calc->PasteText(C.Text);
      EXPECT_EQ(Calc->Text, C.Display);
      EXPECT_EQ(Calc->EntryState(), cesEntering);
    } else {
      EXPECT_THROW(Calc->PasteText(C.Text), EConvertError);
      EXPECT_EQ(Calc->Text, ABefore);
    }
  }
  // bad input: raised, never a crash, the display unchanged
  const std::pair<std::string, const char*> kBad[] = {{std::string(400, '1'), "1.111111111111E+399"},
                                                      {std::string(1 << 20, '1'), nullptr},
                                                      {std::string("1\0" "2", 3), nullptr},
                                                      {"\xff\xfe" "1", nullptr},
                                                      {"1e400", "1E+400"}};
  // 400 ones are a valid extended and show rounded to 13 significant digits. The explicit length 3
  // keeps the NUL inside the string, and the split literals stop the escapes from swallowing the
  // digit behind them.
  for (auto& [AText, ADisplay] : kBad) {
    SCOPED_TRACE(AText.substr(0, 20));
    // C puts "0" on the display, the known text that a refused paste must leave.
    Run("C");
    if (ADisplay) {
      Calc->PasteText(AText);
      EXPECT_EQ(Calc->Text, ADisplay);
    } else {
      EXPECT_THROW(Calc->PasteText(AText), EConvertError);
      EXPECT_EQ(Calc->Text, "0");
    }
  }
  // a pasted number is an entered one: the pending operation applies to it
  Run("C 2 +");
  Calc->PasteText("3");
  Run("=");
  EXPECT_EQ(Calc->Text, "5");
}

TEST_F(CalcTest, TheLocalesDecimalSeparatorIsUsed) {
  FormatSettings().DecimalSeparator = ',';
  delete Calc;
  // The keypad is made after the separator is changed, so its decimal button is captioned with a
  // comma. The "." token names the button, not the character, and therefore types "," here.
  Calc = new TTestCalculator(Form);
  Calc->SetParent(Form);
  EXPECT_EQ(Calc->Button(ckDecimal).Caption, ",");
  EXPECT_EQ(Run("1 . 5 * 3 ="), (std::vector<std::string>{"1", "1,", "1,5", "1,5", "3", "4,5"}));
  FormatSettings().DecimalSeparator = '.';
}

TEST_F(CalcTest, KeysPressTheirButtonsOnceWhileHeld) {
  Form->Show();
  Calc->SetFocus();
  ProcessPendingMessages();
  // Perform hands the message straight to the keypad, so no key-down is translated into a
  // character: WM_CHAR and WM_KEYDOWN are tested apart.
  auto Char = [&](char32_t C) { Calc->Perform(WM_CHAR, WPARAM(C), 0); };
  auto Down = [&](Word K) { Calc->Perform(WM_KEYDOWN, K, 0); };
  auto Up = [&](Word K) { Calc->Perform(WM_KEYUP, K, 0); };
  Char(U'4');
  EXPECT_EQ(Calc->KeyButton(), ckDigit4);
  EXPECT_TRUE(Calc->Button(ckDigit4).Down);
  // KeyButton remembers the button a key holds down, and the same character is ignored until a
  // key-up resets it to ckNone.
  Char(U'4');  // held: no repeat
  EXPECT_EQ(Calc->Text, "4");
  Up('4');
  EXPECT_FALSE(Calc->Button(ckDigit4).Down);
  EXPECT_EQ(Calc->KeyButton(), ckNone);
  Char(U'4');
  Up('4');
  // The display is "44" by now. Two backspaces with no key-up between them give "4" and then "0";
  // without the repeat it would stay at "4".
  Char(8);
  Char(8);  // backspace repeats
  EXPECT_EQ(Calc->Text, "0");
  Up(VK_BACK);
  struct TCase {
    const char* Before;
    std::vector<char32_t> Chars;
    Word Key;
    const char* Display;
  };
  // Chars go in as characters, Key as a virtual key, with 0 for none. '@' takes the root of 9, R
  // gives 1/8 and F9 changes the sign. 5 + 2% is 5 + 0.1 = 5.1. Escape, Delete and C each bring
  // back "0", Escape from the error state as well.
  const TCase kCases[] = {
      {"C", {U'6', U'*', U'7'}, VK_RETURN, "42"},
      {"C", {U'9', U'@'}, 0, "3"},
      {"C", {U'8'}, 'R', "0.125"},
      {"C", {U'8'}, VK_F9, "-8"},
      {"C", {U'5', U'+', U'2', U'%'}, 0, "5.1"},
      {"C", {U'5', U'/', U'2', U'='}, VK_ESCAPE, "0"},
      {"C", {U'5', U'+', U'2'}, VK_DELETE, "0"},
      {"C", {U'5', U'+', U'2'}, 'C', "0"},
  };
  for (const TCase& C : kCases) {
    SCOPED_TRACE(C.Display);
    Run(C.Before);
    for (char32_t Ch : C.Chars) {
      Char(Ch);
      Up(0);
    }
    if (C.Key) {
      Down(C.Key);
      Up(C.Key);
    }
    EXPECT_EQ(Calc->Text, C.Display);
  }
}

TEST_F(CalcTest, ClipboardKeysCopyAndPaste) {
  Form->Show();
  Calc->SetFocus();
  ProcessPendingMessages();
  Run("C 1 2 5");
  // 3 and 22 are the control characters that Ctrl+C and Ctrl+V produce.
  Calc->Perform(WM_CHAR, 3, 0);
  EXPECT_EQ(Clipboard()->AsText(), "125");
  Clipboard()->SetAsText("-2.5");
  Calc->Perform(WM_CHAR, 22, 0);
  EXPECT_EQ(Calc->Text, "-2.5");
}

TEST_F(CalcTest, DefaultLayoutPlacesTheButtons) {
  Calc->SetAutoFontSize(false);
  Calc->SetAutoFontSize(true);
  EXPECT_EQ(Calc->ButtonHeight(), 22);
  EXPECT_EQ(Calc->ButtonWidth(), 28);
  EXPECT_EQ(Calc->LargeButtonWidth(), 47);
  EXPECT_EQ(Calc->BorderWidth(), 8);
  EXPECT_EQ(Calc->CalcHeight(), 128);
  // Columns advance by 28 + 3 = 31 and rows by 22 + 3 = 25. The memory column ends at 31 and the
  // digits begin at 41, a wider gap of 10. The top row holds three buttons 47 wide, the last
  // ending at 193 like the column below it.
  const std::pair<TqcCalcButtonKind, TRect> kRects[] = {
      {ckMemoryClear, TRect(3, 28, 31, 50)},  {ckMemoryAdd, TRect(3, 103, 31, 125)},
      {ckDigit7, TRect(41, 28, 69, 50)},      {ckSqrt, TRect(165, 28, 193, 50)},
      {ckPercent, TRect(165, 53, 193, 75)},   {ckSign, TRect(72, 103, 100, 125)},
      {ckDecimal, TRect(103, 103, 131, 125)}, {ckEquals, TRect(165, 103, 193, 125)},
      {ckClear, TRect(146, 3, 193, 25)},      {ckClearEntry, TRect(96, 3, 143, 25)},
      {ckBack, TRect(46, 3, 93, 25)}};
  for (auto& [AKind, ARect] : kRects) {
    SCOPED_TRACE(Calc->Button(AKind).Caption);
    EXPECT_EQ(Calc->Button(AKind).Bounds, ARect);
    EXPECT_EQ(Calc->GetButtonKindAt(ARect.Left + 1, ARect.Top + 1), AKind);
  }
  // x = 35 falls in the gap between the memory column and the digits.
  EXPECT_EQ(Calc->GetButtonKindAt(35, 60), ckNone);
}

TEST_F(CalcTest, AutoFontSizeFollowsTheClientSize) {
  struct TCase {
    int W, H;
  };
  for (const TCase C : {TCase{196, 128}, TCase{400, 400}, TCase{400, 120}, TCase{20000, 20000}, TCase{10, 10}}) {
    SCOPED_TRACE(testing::Message() << C.W << "x" << C.H);
    Calc->SetBounds(0, 0, C.W, C.H);
    // The width limits the height by the ratio 131 / 198 in whole numbers: 400 x 400 gives 52400 /
    // 198 = 264. For 400 x 120 the target is 120, less than the default 128, so just the minimum
    // button height is checked.
    int ATarget = std::min(C.H, C.W * 131 / 198);
    // the height closest to the target; never below the default
    EXPECT_GE(Calc->ButtonHeight(), 22);
    if (ATarget > 128) {
      EXPECT_LE(std::abs(Calc->CalcHeight() - ATarget), 8);
    }
  }
}

TEST_F(CalcTest, MouseClicksOnlyWhenReleasedOverThePressedButton) {
  Form->Show();
  ProcessPendingMessages();
  TRect R7 = Calc->Button(ckDigit7).Bounds, R8 = Calc->Button(ckDigit8).Bounds;
  Calc->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(R7.Left + 3, R7.Top + 3));
  EXPECT_TRUE(Calc->Button(ckDigit7).Down);
  // Dragging off the pressed button lets it up, and the release over 8 clicks neither button, so
  // the display is still empty.
  Calc->Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(R8.Left + 3, R8.Top + 3));
  EXPECT_FALSE(Calc->Button(ckDigit7).Down);
  Calc->Perform(WM_LBUTTONUP, 0, MAKELPARAM(R8.Left + 3, R8.Top + 3));
  EXPECT_EQ(Calc->Text, "");
  Calc->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(R7.Left + 3, R7.Top + 3));
  Calc->Perform(WM_LBUTTONUP, 0, MAKELPARAM(R7.Left + 4, R7.Top + 4));
  EXPECT_EQ(Calc->Text, "7");
  EXPECT_FALSE(Calc->Button(ckDigit7).Down);
  // a grayed button does not press
  TRect RMR = Calc->Button(ckMemoryRecall).Bounds;
  // Nothing has been stored, so MR is grayed and the press must leave both the button and the
  // display alone.
  Calc->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(RMR.Left + 3, RMR.Top + 3));
  EXPECT_FALSE(Calc->Button(ckMemoryRecall).Down);
  Calc->Perform(WM_LBUTTONUP, 0, MAKELPARAM(RMR.Left + 3, RMR.Top + 3));
  EXPECT_EQ(Calc->Text, "7");
}

TEST_F(CalcTest, PaintedInTheFourLooks) {
  // Smoothed text could consist of blended colours alone, and the search below needs a pixel of
  // exactly clBlue.
  SetAntialiasing(false);
  SetThemeLibraryAbsent(false);
  qcInitializeUxTheme();
  qcInitializeThemeManager();
  SetThemeActive(true);
  struct TLook {
    const char* Name;
    TqcLookAndFeelKind Kind;
    bool Native;
  };
  // The native look is the standard kind with NativeStyle switched on, which is why the theme is
  // activated above.
  const TLook kLooks[] = {
      {"standard", lfStandard, false}, {"flat", lfFlat, false}, {"ultraflat", lfUltraFlat, false}, {"native", lfStandard, true}};
  Form->SetBounds(0, 0, 4 * 200 + 4, 132);
  Form->SetColor(clWhite);
  std::vector<TTestCalculator*> ACalcs;
  for (size_t I = 0; I < std::size(kLooks); ++I) {
    auto* A = new TTestCalculator(Form);
    A->SetParent(Form);
    A->SetBounds(2 + int(I) * 200, 2, 196, 128);
    A->LookAndFeel()->SetKind(kLooks[I].Kind);
    A->LookAndFeel()->SetNativeStyle(kLooks[I].Native);
    ACalcs.push_back(A);
  }
  // The fixture's keypad lies at the top left and would cover the first of the four. Calc is set
  // to null so that no dangling pointer remains; TearDown frees the form alone.
  delete Calc;
  Calc = nullptr;
  Form->Show();
  ProcessPendingMessages();
  ACalcs[1]->Text = "5";
  ACalcs[1]->ButtonClick(ckMemoryStore);  // memory buttons enabled in one of them
  ACalcs[2]->SetFocus();
  // The point lies in the 7 button, which spans 41 to 69 across and 28 to 50 down in the default
  // layout.
  ACalcs[3]->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 40));  // 7 held down
  Form->Repaint();
  ProcessPendingMessages();
  for (TTestCalculator* A : ACalcs) {
    // a caption colour shows on the digit 7 and the face differs from the form
    TRect R = A->Button(ckDigit7).Bounds;
    bool AInk = false;
    for (int X = R.Left; X < R.Right && !AInk; ++X)
      for (int Y = R.Top; Y < R.Bottom && !AInk; ++Y) AInk = GetWindowPixel(A->Handle(), X, Y) == ColorToRGB(clBlue);
    EXPECT_TRUE(AInk);
  }
  // The first keypad's memory is empty and the second one's holds 5, so memory belongs to each
  // keypad and is not shared.
  EXPECT_FALSE(ACalcs[0]->Button(ckMemoryRecall).Grayed == ACalcs[1]->Button(ckMemoryRecall).Grayed);
  ACalcs[3]->Perform(WM_LBUTTONUP, 0, MAKELPARAM(50, 40));
  // The picture is written only when the variable is set; the checks above do not depend on it.
  const char* ADir = std::getenv("QM_EDIT_PNG_DIR");
  if (ADir) Form->SaveToPng(String(ADir) + "/qm-calculator-looks.png");
}
