// The mask editor's properties and values: kind switches, a refused
// expression, blanks-only masks, character case, the stored form of values,
// validation on Enter, display values prepared without an editor, hostile
// pastes and texts, and a sheet of masked editors in every look.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "editors/qcMaskEdit.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Windows.h"
#include "test_edit_paint_looks.h"
#include "test_mask_edit_support.h"

namespace {

// Checks what surrounds typing in a mask editor: how its properties affect each other, how a value
// turns into shown, edited and stored text, and how odd input is kept within the mask. Some tests
// use a properties object alone, others an editor from MakeEdit, which goes on the form that the
// base class has shown. Keys and typed text go to the focused editor, so a test that makes a
// second one types into that from then on. Editors a test doesn't delete stay on the form until it
// is freed.
class MaskEditValuesTest : public MaskEditFormTest {
protected:
  void SetUp() override {
    MaskEditFormTest::SetUp();
    qcInitializeMaskEdit();
  }
  TqcMaskEdit* MakeEdit(TqcEditMaskKind AKind, const String& AMask, bool AFocus = true) {
    auto* AEdit = new TqcMaskEdit(Form);
    AEdit->SetParent(Form);
    AEdit->SetBounds(10, 10, 200, 21);
    // Kind first, then mask: a switch between the standard kind and an expression kind would clear
    // a mask set earlier.
    AEdit->OwnProperties()->SetMaskKind(AKind);
    AEdit->OwnProperties()->SetEditMask(AMask);
    AEdit->OwnProperties()->SetAutoSelect(false);
    // Without the focus the editor shows the text for a value that isn't being edited, which
    // ValuesKeepTheStoredForm checks first.
    if (AFocus) AEdit->SetFocus();
    ProcessPendingMessages();
    return AEdit;
  }
};

// A standard mask means nothing as an expression and the reverse, so crossing between them empties
// the mask. The two expression kinds share one syntax, so "\\d+" survives the switch between them.
TEST_F(MaskEditValuesTest, KindSwitchesClearOrKeepTheMask) {
  TqcMaskEditProperties P;
  P.SetEditMask("00:00");
  P.SetMaskKind(emkRegExpr);
  EXPECT_EQ(P.EditMask(), "");
  P.SetEditMask("\\d+");
  P.SetMaskKind(emkRegExprEx);
  EXPECT_EQ(P.EditMask(), "\\d+");
  P.SetMaskKind(emkStandard);
  EXPECT_EQ(P.EditMask(), "");
}

TEST_F(MaskEditValuesTest, InvalidExpressionRaisesAndKeepsTheOldMask) {
  TqcMaskEdit* AEdit = MakeEdit(emkRegExpr, "\\d+");
  int AChanges = 0;
  // Wraps the handler already in place and still calls it, so the count is added without cutting
  // off whoever listened before.
  AEdit->OwnProperties()->OnPropertiesChanged = [&, AOld = AEdit->OwnProperties()->OnPropertiesChanged](TObject* S) {
    ++AChanges;
    AOld(S);
  };
  // An unclosed group and an unclosed range: both must throw before the mask is replaced or a
  // change is announced, hence the zero count below.
  EXPECT_THROW(AEdit->OwnProperties()->SetEditMask("(\\d"), EqcRegExprError);
  EXPECT_THROW(AEdit->OwnProperties()->SetEditMask("[a-"), EqcRegExprError);
  EXPECT_EQ(AEdit->OwnProperties()->EditMask(), "\\d+");
  EXPECT_EQ(AChanges, 0);
  // The editor still types through the old expression.
  Type("1a2");
  EXPECT_EQ(AEdit->InnerText(), "12");
}

TEST_F(MaskEditValuesTest, MaskOfBlanksIsNoMask) {
  for (const char* AMask : {"", " ", "\t\r\n\f  "}) {
    // Printed with escapes, so a failure tells the blank masks apart.
    SCOPED_TRACE(testing::PrintToString(AMask));
    TqcMaskEdit* AEdit = MakeEdit(emkStandard, AMask);
    EXPECT_FALSE(AEdit->Properties()->IsMasked());
    EXPECT_FALSE(AEdit->IsMasked());
    Type("free text");
    EXPECT_EQ(AEdit->InnerText(), "free text");
    // Without a mask a backspace shortens the text; a standard mask would put a blank in its
    // place.
    Key(VK_BACK);
    EXPECT_EQ(AEdit->InnerText(), "free tex");
    delete AEdit;
  }
}

TEST_F(MaskEditValuesTest, CharCaseForcesCaseInsensitiveAndConvertsTyping) {
  TqcMaskEditProperties P;
  P.SetCaseInsensitive(false);
  EXPECT_FALSE(P.CaseInsensitive());
  P.SetCharCase(ecUpperCase);
  EXPECT_TRUE(P.CaseInsensitive());
  // While a character case is set, switching case-insensitivity off has no effect: the property
  // still reads true.
  P.SetCaseInsensitive(false);
  EXPECT_TRUE(P.CaseInsensitive());

  // Lower-case symbols still take letters typed into an upper-case editor.
  TqcMaskEdit* AEdit = MakeEdit(emkRegExpr, "[abc]+");
  AEdit->OwnProperties()->SetCaseInsensitive(false);
  AEdit->OwnProperties()->SetCharCase(ecUpperCase);
  Type("abca");
  EXPECT_EQ(AEdit->InnerText(), "ABCA");
  // The editor below gets the same bounds and the focus, so this one goes first.
  delete AEdit;

  TqcMaskEdit* AStandard = MakeEdit(emkStandard, "CCC");
  AStandard->OwnProperties()->SetCharCase(ecLowerCase);
  // The case was changed after the editor got the focus, so the caret is put on the first position
  // before typing.
  Key(VK_HOME);
  Type("AbÄ");
  EXPECT_EQ(AStandard->InnerText(), "abä");
}

// An editor that keeps its text in one case (CharCase) takes letters for the
// ranges written in the other case, or nothing could be typed into "[a-z]+"
// under upper case. CaseInsensitive alone leaves ranges to their own case.
TEST_F(MaskEditValuesTest, RangesTakeEitherCaseUnderCharCase) {
  struct TRow {
    const char* Mask;
    TEditCharCase CharCase;
    bool CaseInsensitive;
    const char* Typed;
    const char* Shown;
  };
  // Under a character case a letter is matched in either case and shown in the forced one: "a9Cx"
  // in "[a-f0-9]+" gives "A9C", with x refused for being outside the range. The two ecNormal rows
  // are the contrast: "[A-F]+" takes only the F of "aFb" even with CaseInsensitive on.
  const TRow ARows[] = {
      {"[A-Z]+", ecLowerCase, false, "abC", "abc"},
      {"[a-z]{2}\\d", ecUpperCase, false, "ab1", "AB1"},
      {"[a-f0-9]+", ecUpperCase, false, "a9Cx", "A9C"},
      {"[\xc3\x80-\xc3\x9e]+", ecUpperCase, false, "\xc3\xa9", "\xc3\x89"},
      {"[A-F]+", ecNormal, true, "aFb", "F"},
      {"[A-Z]+", ecNormal, false, "aB", "B"},
  };
  for (const TRow& R : ARows) {
    SCOPED_TRACE(String(R.Mask) + " " + R.Typed);
    TqcMaskEdit* AEdit = MakeEdit(emkRegExpr, R.Mask);
    AEdit->OwnProperties()->SetCharCase(R.CharCase);
    AEdit->OwnProperties()->SetCaseInsensitive(R.CaseInsensitive);
    // Lets the property changes settle before keys are sent.
    ProcessPendingMessages();
    Type(R.Typed);
    EXPECT_EQ(AEdit->InnerText(), R.Shown);
    delete AEdit;
  }
}

TEST_F(MaskEditValuesTest, ValuesKeepTheStoredForm) {
  struct TRow {
    const char* Mask;
    const char* Value;
    const char* Focused;      // what the focused editor shows
    const char* Unfocused;    // what an editor that is not being edited shows
    const char* Stored;       // the value after Enter
  };
  // The second field of the mask decides what is stored: 1 keeps the literals, 0 drops them. With
  // 0 the value "5551234567" shows as bare digits until the editor is focused, then as "(555)
  // 123-4567", and goes back to bare digits on Enter. The third row starts from a value that
  // already has the literals and must end the same way.
  const TRow ARows[] = {
      {"(999) 000-0000;1;_", "5551234567", "(555) 123-4567", "(555) 123-4567", "(555) 123-4567"},
      {"(999) 000-0000;0;_", "5551234567", "(555) 123-4567", "5551234567", "5551234567"},
      {"(999) 000-0000;0;_", "(555) 123-4567", "(555) 123-4567", "5551234567", "5551234567"},
      {"!>LL-00;1;*", "ab12", "AB-12", "AB-12", "AB-12"},
  };
  for (const TRow& R : ARows) {
    SCOPED_TRACE(String(R.Mask) + " " + R.Value);
    TqcMaskEdit* AEdit = MakeEdit(emkStandard, R.Mask, false);
    AEdit->SetEditValue(Variant(String(R.Value)));
    EXPECT_EQ(AEdit->InnerText(), R.Unfocused);
    AEdit->SetFocus();
    ProcessPendingMessages();
    EXPECT_EQ(AEdit->InnerText(), R.Focused);
    // A typed change, then Enter: the value is the stored form.
    Key(VK_END);
    Key(VK_BACK);
    // Types the last character again after the backspace blanked it, so the text ends as it began
    // but has been edited. Taking one byte from the end is enough because each row's focused text
    // ends in an ASCII digit.
    Type(String(R.Focused).substr(String(R.Focused).size() - 1));
    Key(VK_RETURN);
    EXPECT_EQ(VarToStr(AEdit->EditValue()), R.Stored);
    String ADisplay;
    // After Enter the display text has to match the stored form, not the text shown while editing.
    AEdit->GetDisplayText(ADisplay);
    EXPECT_EQ(ADisplay, R.Stored);
    delete AEdit;
  }
}

TEST_F(MaskEditValuesTest, EnterRefusesAnIncompleteTextWithTheMessage) {
  TqcMaskEdit* AEdit = MakeEdit(emkStandard, "00:00");
  AEdit->SetEditValue(Variant(String("12:34")));
  Key(VK_HOME);
  // Blanks the first digit, which the mask requires, and leaves the others in their places.
  Key(VK_DELETE);
  EXPECT_EQ(AEdit->InnerText(), "_2:34");
  // The argument chooses how a refusal is reported: false returns it, true raises the exception
  // checked below.
  EXPECT_FALSE(AEdit->ValidateEdit(false));
  try {
    AEdit->ValidateEdit(true);
    ADD_FAILURE() << "no error";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), "The edit value is invalid");
  }
  // The refused text was not posted, so the last good value is still there.
  EXPECT_EQ(VarToStr(AEdit->EditValue()), "12:34");
  // With blanks ignored only the empty text passes besides complete ones.
  AEdit->OwnProperties()->SetIgnoreMaskBlank(true);
  // "_2:34" is partly filled, so it stays invalid; the next lines clear it to "__:__", which
  // passes.
  EXPECT_FALSE(AEdit->ValidateEdit(false));
  AEdit->SelectAll();
  Key(VK_DELETE);
  EXPECT_EQ(AEdit->InnerText(), "__:__");
  EXPECT_TRUE(AEdit->ValidateEdit(false));
}

TEST_F(MaskEditValuesTest, PropertiesPrepareDisplayValuesWithoutAnEditor) {
  struct TRow {
    TqcEditMaskKind Kind;
    const char* Mask;
    bool AlwaysShow;
    const char* Value;
    const char* Shown;
    const char* Editing;
  };
  // Shown is the text outside editing, Editing the text within it. The first two rows differ only
  // in AlwaysShow, which brings the literals into the shown text and leaves the editing text
  // alone. An empty time value shows blanks as spaces, "  :  ", but as "__:__" in editing.
  // Expression kinds filter the value: "1x2.34y" loses x and y, and the completing kind turns "12"
  // into "12/".
  const TRow ARows[] = {
      {emkStandard, "(999) 000-0000;0;_", false, "5551234567", "5551234567", "(555) 123-4567"},
      {emkStandard, "(999) 000-0000;0;_", true, "5551234567", "(555) 123-4567", "(555) 123-4567"},
      {emkStandard, "00:00", false, "", "  :  ", "__:__"},
      {emkRegExpr, "\\d+'.'\\d\\d", false, "1x2.34y", "12.34", "12.34"},
      {emkRegExprEx, "\\d\\d'/'\\d\\d", false, "12", "12/", "12/"},
      {emkRegExprEx, "'('\\d\\d')'", false, "", "(", "("},
  };
  for (const TRow& R : ARows) {
    SCOPED_TRACE(String(R.Mask) + " " + R.Value);
    TqcMaskEditProperties P;
    P.SetMaskKind(R.Kind);
    P.SetEditMask(R.Mask);
    P.SetAlwaysShowBlanksAndLiterals(R.AlwaysShow);
    Variant AShown, AEditing;
    P.PrepareDisplayValue(Variant(String(R.Value)), AShown, false);
    P.PrepareDisplayValue(Variant(String(R.Value)), AEditing, true);
    EXPECT_EQ(VarToStr(AShown), R.Shown);
    EXPECT_EQ(VarToStr(AEditing), R.Editing);
  }
  // A mask turns display formatting and lookup items off, and fixes the length.
  TqcMaskEditProperties P;
  // The items are filled in before the mask is set, so the later false from UseLookupData comes
  // from the mask and not from an empty list.
  P.LookupItems()->SetCommaText("one,two");
  EXPECT_EQ(P.GetDisplayFormatOptions(), dfoSupports);
  EXPECT_TRUE(P.UseLookupData());
  P.SetEditMask("000");
  EXPECT_EQ(P.GetDisplayFormatOptions(), 0);
  EXPECT_FALSE(P.UseLookupData());
  // Under a mask the length set here isn't taken up, and MaxLength reads 0.
  P.SetMaxLength(10);
  EXPECT_EQ(P.MaxLength(), 0);
  EXPECT_TRUE(P.ValidateOnEnter);
}

TEST_F(MaskEditValuesTest, EmptyStringFollowsTheModeAndMask) {
  TqcMaskEdit* AEdit = MakeEdit(emkStandard, "(999) 000;1;_");
  // A standard mask's empty text is its literals with spaces for the blanks: "(", three spaces,
  // ")", the literal space and three more.
  EXPECT_EQ(AEdit->Properties()->EmptyString, "(   )    ");
  AEdit->OwnProperties()->SetMaskKind(emkRegExprEx);
  AEdit->OwnProperties()->SetEditMask("'#'\\d+");
  // The completing kind puts in the leading literal before a key is typed, so "#" counts as empty.
  EXPECT_EQ(AEdit->Properties()->EmptyString, "#");
  // The mask survives this switch, but the plain expression kind completes nothing, so its empty
  // text is really empty.
  AEdit->OwnProperties()->SetMaskKind(emkRegExpr);
  EXPECT_EQ(AEdit->Properties()->EmptyString, "");
  EXPECT_EQ(AEdit->Mode()->GetMaskKind(), emkRegExpr);
}

TEST_F(MaskEditValuesTest, AssignCopiesTheMaskSettingsAndPublishes) {
  TqcMaskEditProperties A, B;
  A.SetMaskKind(emkRegExprEx);
  A.SetEditMask("\\d\\d'/'\\d\\d");
  A.SetCaseInsensitive(false);
  A.SetIgnoreMaskBlank(true);
  A.SetAlwaysShowBlanksAndLiterals(true);
  B.Assign(&A);
  // B was given nothing but the Assign, so the values read here came from A.
  EXPECT_EQ(B.MaskKind(), emkRegExprEx);
  EXPECT_EQ(B.EditMask(), "\\d\\d'/'\\d\\d");
  EXPECT_FALSE(B.CaseInsensitive());
  EXPECT_TRUE(B.IgnoreMaskBlank());
  EXPECT_TRUE(B.AlwaysShowBlanksAndLiterals());
  const TClassInfo& AInfo = TqcMaskEditProperties::StaticClassInfo();
  for (const char* AName : {"CaseInsensitive", "EditMask", "IgnoreMaskBlank", "MaskKind", "ValidateOnEnter"})
    EXPECT_NE(AInfo.FindProp(AName), nullptr) << AName;
  // This setting can be assigned in code but isn't among the published properties.
  EXPECT_EQ(AInfo.FindProp("AlwaysShowBlanksAndLiterals"), nullptr);
  EXPECT_EQ(AInfo.FindProp("ValidateOnEnter")->Default, 1);
  ASSERT_NE(qcFindRegisteredEditProperties("TqcMaskEditProperties"), nullptr);
  TqcRegisteredClasses* AList = qcGetRegisteredEditProperties();
  int AIndex = AList->GetIndexByClass(&AInfo);
  // Stops the test here if the class isn't found, as the index is used on the next line.
  ASSERT_GE(AIndex, 0);
  EXPECT_EQ(AList->GetDescription(AIndex), "MaskEdit|Represents a generic masked edit control.");
}

TEST_F(MaskEditValuesTest, HostileTextsKeepTheMaskShape) {
  String AHuge(1 << 20, '7');
  // The literal is split so that the escape \xfe doesn't swallow the digits 1 and 2. Neither 0xff
  // nor 0xfe occurs in UTF-8, and the closing 0xc3 opens a two-byte character that never ends.
  const String AInvalid("\xff\xfe" "12\xc3", 5);
  // Split so that \0 isn't read as the octal escape \034; the length of 5 is given because a plain
  // C string would stop at the NUL.
  const String AWithNul("12\0" "34", 5);
  const String ABreaks("1\r\n2\n3");
  struct TRow {
    TqcEditMaskKind Kind;
    const char* Mask;
  };
  const TRow ARows[] = {{emkStandard, "(999) 000-0000;1;_"}, {emkStandard, "CCCC"},
                        {emkRegExpr, "[A-Z]{2}\\d{6}"},      {emkRegExpr, ".*"},
                        {emkRegExprEx, "\\d\\d'/'\\d\\d"}};
  for (const TRow& R : ARows) {
    SCOPED_TRACE(R.Mask);
    TqcMaskEdit* AEdit = MakeEdit(R.Kind, R.Mask);
    // The rules that hold after each input, whatever it was: the selection ends within the text,
    // counted in characters; a standard mask's text has exactly as many characters as the mask has
    // positions; and in an expression the part before the caret is accepted when fed through
    // again.
    auto ACheck = [&](const char* AWhat) {
      SCOPED_TRACE(AWhat);
      String AText = AEdit->InnerText();
      int ALength = int(Utf8Length(AText));
      EXPECT_LE(AEdit->SelStart() + AEdit->SelLength(), ALength);
      if (R.Kind == emkStandard) {
        auto* AMode = static_cast<TqcMaskEditStandardMode*>(AEdit->Mode());
        EXPECT_EQ(ALength, AMode->StandardMask()->Count());
      } else {
        // Everything before the caret went through the expression.
        String AHead = Utf8Copy(AText, 0, size_t(AEdit->SelStart())), AAccepted;
        // The cast relies on the editor's mode following R.Kind; both expression kinds are read
        // through this class.
        auto* AMode = static_cast<TqcMaskEditRegExprMode*>(AEdit->Mode());
        AMode->GetFormattedText(AHead, AAccepted);
        // Only the beginning is compared, since the completing kind may add literals after the
        // accepted text.
        EXPECT_EQ(AAccepted.substr(0, AHead.size()), AHead);
      }
    };
    for (const String* AText : {&AInvalid, &AWithNul, &ABreaks}) {
      AEdit->SelectAll();
      AEdit->PasteText(*AText);
      ACheck("paste");
      // Setting the value takes another way in than pasting, so the same text is tried by both.
      AEdit->SetEditValue(Variant(*AText));
      ACheck("value");
      Key(VK_END);
      Type("1");
      Key(VK_BACK);
      ACheck("typing after");
    }
    // A megabyte through the clipboard, then a key typed after it (an
    // expression that takes every character gets 64 KB: each of its steps
    // is fed the whole text, which the megabyte only makes slower).
    ClipboardSetText(String(R.Mask) == ".*" ? AHuge.substr(0, 1 << 16) : AHuge);
    // Drops any selection and puts the caret in front of what the loop above left, so the paste
    // also meets a tail.
    Key(VK_HOME);
    Key('V', {VK_CONTROL});
    ACheck("ctrl+v");
    Type("1");
    ACheck("typing after the megabyte");
    delete AEdit;
  }
}

TEST_F(MaskEditValuesTest, PasteIntoAnExpressionDropsRefusedCharacters) {
  TqcMaskEdit* AEdit = MakeEdit(emkRegExpr, "[A-Z]{2}\\d{6}");
  ClipboardSetText("A-B 12x3456");
  Key('V', {VK_CONTROL});
  // The hyphen, the space and the x are refused one by one and the rest goes on matching: two
  // letters and six digits, so the caret ends at 8.
  EXPECT_EQ(AEdit->InnerText(), "AB123456");
  EXPECT_EQ(AEdit->SelStart(), 8);
  // The new editor takes the focus, so the next Ctrl+V goes to it. Pasted digits get the slash as
  // typed ones do: "1234" becomes "12/34".
  TqcMaskEdit* AEx = MakeEdit(emkRegExprEx, "\\d\\d'/'\\d\\d");
  ClipboardSetText("1234");
  Key('V', {VK_CONTROL});
  EXPECT_EQ(AEx->InnerText(), "12/34");
  EXPECT_EQ(AEx->SelStart(), 5);
}

TEST_F(MaskEditValuesTest, InPlaceKeysOffTheEdgesGoToTheHost) {
  TqcMaskEditProperties AColumn;
  AColumn.SetEditMask("00:00");
  TqcInplaceEditList AList;
  // The list picks the editor from the class of the properties, so the cast holds for a mask
  // column.
  auto* AEdit = static_cast<TqcMaskEdit*>(AList.GetEdit(&AColumn));
  AEdit->SetParent(Form);
  AEdit->SetBounds(0, 0, 150, 20);
  std::vector<Word> AHostKeys;
  // Records the keys that reach the host. Of the five pressed below only two should: Left with the
  // caret already at the start, and Right with it already at the end. Home, End and the Right
  // inside the text are used by the editor itself.
  AEdit->OnAfterKeyDown = [&](TObject*, Word& AKey, TShiftState) { AHostKeys.push_back(AKey); };
  AEdit->SetEditValue(Variant(String("12:34")));
  TqcCustomEditData* AData = nullptr;
  AEdit->Activate(AData);
  ProcessPendingMessages();
  Key(VK_HOME);
  Key(VK_LEFT);
  Key(VK_RIGHT);
  Key(VK_END);
  Key(VK_RIGHT);
  EXPECT_EQ(AHostKeys, (std::vector<Word>{VK_LEFT, VK_RIGHT}));
  // Deleted while the list, the column properties and AHostKeys still exist; left to the form, the
  // editor would outlive these locals.
  delete AEdit;
}

TEST_F(MaskEditValuesTest, SheetOfMaskedEditorsInEveryLook) {
  const char* ADir = std::getenv("QM_EDIT_PNG_DIR");
  // The test is there for its pictures, so without a folder to write to it stops before building
  // anything.
  if (!ADir) GTEST_SKIP() << "QM_EDIT_PNG_DIR not set";
  EditPaintSetUp();
  for (const TEditPaintLook& ALook : kEditPaintLooks) {
    auto* ASheet = new TForm(nullptr);
    ASheet->SetBounds(50, 50, 520, 160);
    ASheet->SetBorderStyle(bsNone);
    ASheet->Show();
    std::vector<TqcMaskEdit*> AEdits;
    // Columns are 170 apart and editors 150 wide, so three columns end at 10 + 2 * 170 + 150 = 500
    // in a form of 520.
    auto AAdd = [&](int ACol, int ARow, TqcEditMaskKind AKind, const String& AMask, const String& AValue) {
      auto* AEdit = new TqcMaskEdit(ASheet);
      AEdit->SetParent(ASheet);
      AEdit->SetBounds(10 + ACol * 170, 10 + ARow * 36, 150, 24);
      AEdit->EditStyle()->LookAndFeel()->SetKind(ALook.Kind);
      AEdit->EditStyle()->LookAndFeel()->SetNativeStyle(ALook.Native);
      AEdit->OwnProperties()->SetMaskKind(AKind);
      AEdit->OwnProperties()->SetEditMask(AMask);
      AEdit->SetEditValue(Variant(AValue));
      AEdits.push_back(AEdit);
      return AEdit;
    };
    AAdd(0, 0, emkStandard, "(999) 000-0000;1;_", "5551234567");
    // Six digits for ten positions, so the disabled look is painted with blanks in the text.
    AAdd(1, 0, emkStandard, "(999) 000-0000;1;_", "555123")->SetEnabled(false);
    AAdd(2, 0, emkStandard, "00:00", "");
    AAdd(0, 1, emkRegExpr, "\\d+'.'\\d\\d", "12.34");
    AAdd(1, 1, emkRegExprEx, "\\d\\d'/'\\d\\d", "12/3")->SetEnabled(false);
    TqcMaskEdit* AFocused = AAdd(2, 1, emkStandard, "00:00", "12:34");
    TqcMaskEdit* AExpression = AAdd(0, 2, emkRegExprEx, "'('\\d\\d')'", "");
    AFocused->OwnProperties()->SetHideSelection(false);
    // Otherwise taking the focus could select the whole text, and the picture is meant to show one
    // selected position.
    AFocused->OwnProperties()->SetAutoSelect(false);
    // The form from SetUp is on screen too, so the sheet is made active to receive the keys.
    SetActiveWindow(ASheet->Handle());
    AExpression->SetFocus();
    ProcessPendingMessages();
    // Typed into the expression editor while it has the focus; the parentheses come from
    // completion.
    Type("45");
    AFocused->SetFocus();
    ProcessPendingMessages();
    Key(VK_HOME);
    Key(VK_RIGHT);
    for (TqcMaskEdit* AEdit : AEdits) AEdit->Repaint();
    ProcessPendingMessages();
    // Home and one Right put the caret on the 2 of "12:34", with that one character selected.
    EXPECT_EQ(AFocused->SelStart(), 1);
    EXPECT_EQ(AFocused->SelLength(), 1);
    String AFile = String(ADir) + "/mask-edit-" + ALook.Name + ".png";
    EXPECT_TRUE(ASheet->SaveToPng(AFile)) << AFile;
    // Takes its editors with it, so the pointers in AEdits are not used after this.
    delete ASheet;
    ProcessPendingMessages();
  }
}

}  // namespace
