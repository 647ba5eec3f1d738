// What the mask, button and spin editor tests share: a shown, active form to
// put editors on, and keys and text typed through the display.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "editors/qcEdit.h"
#include "locales.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Windows.h"

class MaskEditFormTest : public ::testing::Test {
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
    FormatSettings() = TestLocale("en-US");
    Form = new TForm(nullptr);
    Form->SetBounds(100, 100, 360, 200);
    Form->SetBorderStyle(bsNone);
    Form->Show();
    SetActiveWindow(Form->Handle());
    ProcessPendingMessages();
  }
  void TearDown() override {
    delete Form;
    ProcessPendingMessages();
    FormatSettings() = TestLocale("en-US");
  }

  TForm* Form = nullptr;
};
