// The probe form of the display tests: an edit with a context menu, a list box,
// a drop-down-list combo box and a button with a hint that shows a modal
// dialog, as a small program of ours would have them; and a test base that
// shows it and sends input to its controls through the X server.
#pragma once

#include "display_fixture.h"

#include <functional>

#include "platform/gui/ComboBox.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"

namespace display {

class TProbeForm : public TForm {
public:
  TProbeForm() : TForm(nullptr) {
    SetBorderStyle(bsSingle);
    SetText("Probe");
    SetBounds(20, 20, 500, 400);
    menu = new TPopupMenu(this);
    menu->Items().Add(TMenuItem::Create("&Copy", [this](TObject*) {
      if (onMenuItem) onMenuItem();
    }));
    menu->Items().Add(TMenuItem::Create("&Paste"));
    menu->OnPopup = [this](TObject*) {
      // the menu's windows exist once its loop runs: look from a timer
      RunSoon([this] {
        auto open = TPopupMenu::OpenMenuWindows();
        if (!open.empty() && onMenuShown) onMenuShown(open.front());
      });
    };
    edit = Add<TEdit>(10, 10, 200, 24);
    edit->PopupMenu = menu;
    list = Add<TListBox>(10, 44, 200, 120);
    combo = Add<TComboBox>(230, 10, 150, 24);
    combo->SetStyle(csDropDownList);
    for (const char* s : {"One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight"}) {
      list->Items().Add(s);
      combo->Items().Add(s);
    }
    modalButton = Add<TButton>(230, 60, 100, 28);
    modalButton->SetCaption("&Modal");
    modalButton->Hint = "Shows a modal dialog";
    modalButton->ShowHint = true;
    modalButton->OnClick = [this](TObject*) { ShowModalDialog(); };
    plainButton = Add<TButton>(230, 100, 100, 28);
    plainButton->SetCaption("&Other");
    plainButton->OnClick = [this](TObject*) { ++otherClicks; };
  }

  // A dialog wholly inside the form, shown modally from the click.
  void ShowModalDialog() {
    TForm dlg(nullptr);
    dlg.SetBorderStyle(bsDialog);
    dlg.SetText("Modal");
    dlg.SetBounds(Left() + 40, Top() + 40, 250, 150);
    auto* ok = new TButton(&dlg);
    ok->SetParent(&dlg);
    ok->SetBounds(80, 70, 80, 26);
    ok->SetCaption("OK");
    ok->ModalResult = mrOk;
    ok->SetDefault(true);
    dlg.OnShow = [this, &dlg](TObject*) {
      RunSoon([this, &dlg] {
        if (onModalShown) onModalShown(dlg);
      });
    };
    TModalResult r = dlg.ShowModal();
    if (onModalResult) onModalResult(r);
  }

  // Runs the call from the message loop that runs next (a modal one included).
  void RunSoon(std::function<void()> call) {
    auto* t = new TTimer(this);
    t->SetInterval(1);
    t->OnTimer = [t, call](TObject*) {
      t->SetEnabled(false);
      call();
    };
  }

  TEdit* edit = nullptr;
  TListBox* list = nullptr;
  TComboBox* combo = nullptr;
  TButton* modalButton = nullptr;
  TButton* plainButton = nullptr;
  TPopupMenu* menu = nullptr;
  int otherClicks = 0;
  std::function<void(TForm&)> onModalShown;
  std::function<void(TModalResult)> onModalResult;
  std::function<void(HWND)> onMenuShown;
  std::function<void()> onMenuItem;

private:
  template <class T>
  T* Add(int x, int y, int w, int h) {
    auto* c = new T(this);
    c->SetParent(this);
    c->SetBounds(x, y, w, h);
    return c;
  }
};

class TProbeTest : public DisplayTest {
protected:
  void TearDown() override {
    delete probe;
    probe = nullptr;
    DisplayTest::TearDown();
  }
  void ShowProbe() {
    probe = new TProbeForm;
    probe->Show();
    ASSERT_TRUE(WaitFor([&] { return GetActiveWindow() == probe->Handle(); }));
  }
  // A click (or a press of another button) at a point of the control, by
  // default its middle.
  void ClickOn(TControl* c, int x = -1, int y = -1, int button = 1) {
    TPoint p = c->ClientToScreen({x < 0 ? c->Width() / 2 : x, y < 0 ? c->Height() / 2 : y});
    X().Click(p.X, p.Y, button);
  }
  void MoveOver(TControl* c) {
    TPoint p = c->ClientToScreen({c->Width() / 2, c->Height() / 2});
    X().MoveTo(p.X - 3, p.Y);
    Settle();
    X().MoveTo(p.X, p.Y);
  }
  // The dropped list of a combo box: the visible top-most list box window.
  static HWND DroppedList() {
    HWND found = nullptr;
    EnumWindows([&](HWND w) {
      if (!found && IsWindowVisible(w) && GetClassName(w) == "LISTBOX") found = w;
      return true;
    });
    return found;
  }
  TProbeForm* probe = nullptr;
};

}  // namespace display
