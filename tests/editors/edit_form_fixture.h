// What the editor tests on windows share: keys, text and clicks sent through
// the display as a user gives them, and a shown, active borderless form at
// (100, 100) to put editors on.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "editors/qcEdit.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Windows.h"

template <class TBase = ::testing::Test>
class TEditFormTest : public TBase {
public:
  static void Pump() { ProcessPendingMessages(); }
  static void Key(Word AKey, std::vector<Word> AModifiers = {}) {
    InputKeyStroke(AKey, std::move(AModifiers));
    Pump();
  }
  static void Type(const String& AText) {
    InputText(AText);
    Pump();
  }
  static void MoveTo(TPoint P) {
    InputMouseMove(P.X, P.Y);
    Pump();
  }
  static void Click(TPoint P) {
    MoveTo(P);
    InputMouseButton(ibLeft, true);
    InputMouseButton(ibLeft, false);
    Pump();
  }

protected:
  // The form, not shown yet, so that a test puts its fixed controls on first.
  void MakeForm(int AWidth, int AHeight) {
    Application();
    qcInitializeEdit();
    Form = new TForm(nullptr);
    Form->SetBounds(100, 100, AWidth, AHeight);
    Form->SetBorderStyle(bsNone);
  }
  void ShowForm() {
    Form->Show();
    SetActiveWindow(Form->Handle());
    Pump();
  }
  void FreeForm() {
    delete Form;
    Form = nullptr;
    Pump();
  }

  TForm* Form = nullptr;
};
