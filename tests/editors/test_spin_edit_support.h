// What the spin and time editor tests share: the locale they set and give
// back, a form with the editor's neighbour to move the focus to, typing
// through the window system's input, and a look for ink in a painted area.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "editors/qcFormats.h"
#include "editors/qcEdit.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Windows.h"
#include "locales.h"
#include "test_edit_paint_looks.h"

// A test that sets the locale: en-US and de-DE as the test locales give them,
// ja-JP with its own 12-hour designators.
class SpinTimeLocale : public ::testing::Test {
protected:
  TFormatSettings Saved = FormatSettings();
  void TearDown() override {
    FormatSettings() = Saved;
    qcFormatController()->GetFormats();
  }
  static void UseLocale(const char* AName) {
    FormatSettings() = TestLocale(AName);
    if (String(AName) == "ja-JP") {
      FormatSettings().TimeAMString = "\xE5\x8D\x88\xE5\x89\x8D";  // 午前
      FormatSettings().TimePMString = "\xE5\x8D\x88\xE5\xBE\x8C";  // 午後
    }
    qcFormatController()->GetFormats();
  }
};

// A shown form in en-US with an edit to take the focus away from the editor.
class SpinTimeFormTest : public SpinTimeLocale {
public:
  static void Key(Word AKey, std::vector<Word> AModifiers = {}) {
    InputKeyStroke(AKey, std::move(AModifiers));
    ProcessPendingMessages();
  }
  static void Type(const String& AText) {
    InputText(AText);
    ProcessPendingMessages();
  }

protected:
  void SetUp() override {
    Application();
    qcInitializeEdit();
    UseLocale("en-US");
    Form = new TForm(nullptr);
    Form->SetBounds(100, 100, 360, 120);
    Form->SetBorderStyle(bsNone);
    Other = new TEdit(Form);
    Other->SetParent(Form);
    Other->SetBounds(10, 60, 100, 21);
    Form->Show();
    SetActiveWindow(Form->Handle());
    ProcessPendingMessages();
  }
  void TearDown() override {
    delete Form;
    ProcessPendingMessages();
    SpinTimeLocale::TearDown();
  }
  // A sheet of editors of class E on the form, one column per look and three
  // rows (the second disabled, the first of the third focused), saved as
  // AFile: ASetUp prepares each editor by its row.
  template <class E, class F>
  void SaveEditorSheet(const String& AFile, F&& ASetUp, int AFocusedCaret = -1) {
    EditPaintSetUp();
    Form->SetBounds(0, 0, 4 * 160 + 10, 3 * 30 + 10);
    Form->SetColor(clBtnFace);
    delete Other;
    Other = nullptr;
    E* AFocused = nullptr;
    int Col = 0;
    for (const TEditPaintLook& ALook : kEditPaintLooks) {
      for (int Row = 0; Row < 3; ++Row) {
        auto* AEdit = new E(Form);
        AEdit->SetParent(Form);
        AEdit->SetBounds(5 + Col * 160, 5 + Row * 30, 150, 21);
        AEdit->Style()->LookAndFeel()->SetKind(ALook.Kind);
        AEdit->Style()->LookAndFeel()->SetNativeStyle(ALook.Native);
        ASetUp(AEdit, Row);
        if (Row == 1) AEdit->SetEnabled(false);
        if (Row == 2 && Col == 0) AFocused = AEdit;
      }
      ++Col;
    }
    ProcessPendingMessages();
    if (AFocused) {
      AFocused->SetFocus();
      ProcessPendingMessages();
      if (AFocusedCaret >= 0) {
        AFocused->SetSelStart(AFocusedCaret);
        AFocused->SetSelLength(0);
      }
    }
    ProcessPendingMessages();
    Form->SaveToPng(AFile);
  }

  TForm* Form = nullptr;
  TEdit* Other = nullptr;
};

// Whether R of the bitmap holds a pixel of another colour than AColor.
inline bool SpinTimeHasInk(TBitmap& ABitmap, const TRect& R, COLORREF AColor) {
  for (int Y = R.Top; Y < R.Bottom; ++Y)
    for (int X = R.Left; X < R.Right; ++X)
      if (GetPixel(ABitmap.Canvas().Handle(), X, Y) != AColor) return true;
  return false;
}
