// A small harness for tests on a real X server: waiting while the window
// system runs, our retained images, a test base that compares the screen with
// them, and screenshots.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "display_xserver.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Windows.h"
#include "platform/rtl/SysUtils.h"

class TqcGrid;

namespace display {

// Pumps the window system until the condition holds or the time is up.
// Limits are generous: a loaded machine running sanitizer builds is slow, and a condition
// met early returns at once.
bool WaitFor(const std::function<bool()>& cond, int timeoutMs = 15000);
// Pumps for a short while: input sent through the server has arrived and been
// handled once this returns.
void Settle();

TPixels Grab(const TRect& screen);
bool SavePng(const TPixels& image, const std::string& file);

// A copy of a top-level window's retained image (window coordinates).
TPixels Retained(HWND wnd);
// The screen overlay's image (screen coordinates; alpha in the top byte).
TPixels OverlayImage();

// The class library's default locale formats while it lives, the formats
// before it given back when it goes; with AReadByEditors the editors' format
// controller reads them both times.
class TDefaultFormats {
public:
  explicit TDefaultFormats(bool AReadByEditors);
  ~TDefaultFormats();
  TDefaultFormats(const TDefaultFormats&) = delete;
  TDefaultFormats& operator=(const TDefaultFormats&) = delete;

private:
  TFormatSettings FSaved;
  bool FReadByEditors;
};

// Base of the display tests: skips when Xvfb is missing, destroys the windows
// and releases the keys and buttons a test left behind.
class DisplayTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
  TXServer& X() { return TXServer::Get(); }
  // Waits until the window and its children have nothing left to paint and the
  // screen shows its retained image exactly (inside its window region), except
  // where other windows named lie over it.
  ::testing::AssertionResult ScreenShows(HWND wnd, std::initializer_list<HWND> above = {}, int timeoutMs = 15000);
  // Saves the screen area as a PNG into the folder QM_DISPLAY_SHOTS names (if
  // any), for looking at.
  void Shot(const std::string& name, const TRect& screen);
  // The server sends typed keys to this form's window (it has the display's
  // focus): what a test types next reaches it, not the window before it.
  bool HoldsKeyboard(TCustomForm* f);
  // Presses the left button at AFrom and moves to ATo in ASteps even steps
  // (screen coordinates), each handled before the next: the way a hand drags,
  // past any drag threshold. The button stays down; the caller releases it
  // or calls the drag off.
  void PressAndDrag(const TPoint& AFrom, const TPoint& ATo, int ASteps = 6);
  // Shows a test's form and waits until the server shows it active as drawn
  // and, when asked, holding the keyboard, so that input reaches it.
  ::testing::AssertionResult ShowOnScreen(TCustomForm* AForm, bool AHoldingKeyboard = true);
  // A test's top-level form with this caption, border and place on the
  // screen, not shown yet; the test frees it.
  static TForm* MakeForm(const String& ACaption, const TRect& ABounds, TFormBorderStyle ABorderStyle);
  // A child control of AParent at ABounds (client coordinates), owned by AOwner.
  template <class TControlClass>
  static TControlClass* MakeChild(TComponent* AOwner, TWinControl* AParent, const TRect& ABounds) {
    auto* AControl = new TControlClass(AOwner);
    AControl->SetParent(AParent);
    AControl->SetBounds(ABounds.Left, ABounds.Top, ABounds.Width(), ABounds.Height());
    return AControl;
  }
  template <class TControlClass>
  static TControlClass* MakeChild(TWinControl* AParent, const TRect& ABounds) {
    return MakeChild<TControlClass>(AParent, AParent, ABounds);
  }
  // Frees a test's form, if it made one, and lets the server catch up.
  template <class TFormClass>
  void FreeForm(TFormClass*& AForm) {
    if (!AForm) return;
    delete AForm;
    AForm = nullptr;
    Settle();
  }

  // Steps that run inside loops of their own (menus): each runs from a timer,
  // once its condition holds, in order. Past the time limit the menus are
  // closed, Escape is pressed, and the script fails.
  struct TStep {
    std::function<bool()> ready;
    std::function<void()> act;
  };
  bool Script(TComponent* AOwner, std::vector<TStep> steps, int timeoutMs = 8000);

private:
  int FHintPause = 0;  // a test may shorten the application's
};

// Base of the tests on grids: the grid's and the editors' units are started
// before each test; after it the test's window is freed (a test frees other
// forms of its own first) and the editors' units are ended.
class DisplayGridTest : public DisplayTest {
protected:
  void SetUp() override;
  void TearDown() override;
  // Makes the test's window with this caption at AWindow (screen) and a grid
  // in it at AGrid (client coordinates).
  TqcGrid* MakeGridWindow(const String& ACaption, const TRect& AWindow, const TRect& AGrid);

  TForm* window = nullptr;
};

// Base of the tests that answer modal forms: the steps run one after the other,
// each once a new modal form shows (a box opened from a dialog is the next
// form). They run from a timer, which modal loops run too.
class ModalDisplayTest : public DisplayTest {
protected:
  void TearDown() override;
  void WhenModal(std::vector<std::function<void(TCustomForm*)>> ASteps);
  // The form shows on the server as we drew it; a screenshot is kept.
  void Shows(TCustomForm* f, const std::string& shot);
  bool AllStepsRan() const { return FSteps.empty(); }

private:
  std::unique_ptr<TTimer> FPoll;
  std::vector<std::function<void(TCustomForm*)>> FSteps;
  std::vector<TCustomForm*> FDone;
  bool FBusy = false;
};

}  // namespace display
