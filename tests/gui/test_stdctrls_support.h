// A borderless form for the standard-control tests, with a helper that puts
// controls on it.
#pragma once

#include "test_gui_support.h"

#include "platform/gui/Forms.h"

namespace stdtest {

class FormTest : public guitest::GuiTest {
protected:
  void SetUp() override {
    GuiTest::SetUp();
    Application();  // installs the exception handlers
    form = new TForm(nullptr);
    form->SetBounds(100, 100, 400, 300);
    form->SetBorderStyle(bsNone);
  }
  void TearDown() override {
    delete form;
    form = nullptr;
    GuiTest::TearDown();
  }
  template <class T>
  T* Add(int x, int y, int w, int h, const String& caption = String(), TWinControl* parent = nullptr) {
    auto* c = new T(form);
    c->SetParent(parent ? parent : form);
    c->SetBounds(x, y, w, h);
    if (!caption.empty()) c->SetCaption(caption);
    return c;
  }
  TForm* form = nullptr;
};

}  // namespace stdtest
