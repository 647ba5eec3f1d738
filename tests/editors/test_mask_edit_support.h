// What the mask, button and spin editor tests share: a shown, active form to
// put editors on, and keys and text typed through the display.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "edit_form_fixture.h"
#include "editors/qcEdit.h"
#include "locales.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Windows.h"

class MaskEditFormTest : public TEditFormTest<> {
protected:
  void SetUp() override {
    MakeForm(360, 200);
    FormatSettings() = TestLocale("en-US");
    ShowForm();
  }
  void TearDown() override {
    FreeForm();
    FormatSettings() = TestLocale("en-US");
  }
};
