// A fixture for the custom-drawn control tests: a borderless form on the
// offscreen display, the window system's manual clock, antialiasing off, and
// synthetic input in the form's client coordinates.
#pragma once

#include <gtest/gtest.h>

#include "controls/qcControls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Windows.h"

namespace qcctest {

class QcFormTest : public ::testing::Test {
protected:
  void SetUp() override {
    Application();  // installs the exception handlers
    SetAntialiasing(false);
    SetManualClock(true);
    form = new TForm(nullptr);
    form->SetBounds(100, 100, 400, 300);
    form->SetBorderStyle(bsNone);
  }
  void TearDown() override {
    delete form;
    form = nullptr;
    SetManualClock(false);
    InputAppDeactivated();
    Pump();
    SetAntialiasing(true);
  }
  static void Pump() { ProcessPendingMessages(); }
  void ShowForm() {
    form->Show();
    Pump();
  }
  // Screen point of a point in a control's client area.
  static TPoint At(TControl* c, int x, int y) { return c->ClientToScreen(TPoint(x, y)); }
  static void MoveTo(TControl* c, int x, int y) {
    TPoint p = At(c, x, y);
    InputMouseMove(p.X, p.Y);
  }
  static void Click(TControl* c, int x, int y, TInputButton b = ibLeft) {
    MoveTo(c, x, y);
    InputMouseButton(b, true);
    InputMouseButton(b, false);
  }
  TForm* form = nullptr;
};

}  // namespace qcctest
