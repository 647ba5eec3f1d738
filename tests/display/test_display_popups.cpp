// The control library's popups on a real X server: a plain popup beside its
// owner shows its retained image with the frame, the custom popup with a list
// in a container opens, takes a click on an item and closes on a click
// elsewhere or on Escape, and the owner form's caption stays active meanwhile.
#include "display_fixture.h"

#include "controls/qcContainer.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

using namespace display;

// The few calls of the X library that make a window of another client (as
// another application's) and give it the keyboard; the test executable links
// the library already, and its header is kept out of this file, whose names
// it would clash with.
extern "C" {
void* XOpenDisplay(const char* name);
int XCloseDisplay(void* display);
unsigned long XDefaultRootWindow(void* display);
unsigned long XCreateSimpleWindow(void* display, unsigned long parent, int x, int y, unsigned width, unsigned height,
                                  unsigned borderWidth, unsigned long border, unsigned long background);
int XMapRaised(void* display, unsigned long window);
int XSetInputFocus(void* display, unsigned long window, int revertTo, unsigned long time);
int XDestroyWindow(void* display, unsigned long window);
int XSync(void* display, int discard);
}

namespace {

// Another application's window on the test server, taking the keyboard.
class TForeignWindow {
public:
  explicit TForeignWindow(int displayNumber) {
    FDisplay = XOpenDisplay((":" + std::to_string(displayNumber)).c_str());
    if (!FDisplay) return;
    FWindow = XCreateSimpleWindow(FDisplay, XDefaultRootWindow(FDisplay), 700, 600, 200, 150, 0, 0, 0x808080);
    XMapRaised(FDisplay, FWindow);
    XSync(FDisplay, 0);
  }
  ~TForeignWindow() {
    if (!FDisplay) return;
    XDestroyWindow(FDisplay, FWindow);
    XCloseDisplay(FDisplay);
  }
  TForeignWindow(const TForeignWindow&) = delete;
  TForeignWindow& operator=(const TForeignWindow&) = delete;
  bool Exists() const { return FDisplay != nullptr; }
  void TakeKeyboard() {
    XSetInputFocus(FDisplay, FWindow, 2 /* revert to the parent */, 0 /* now */);
    XSync(FDisplay, 0);
  }
  // the keyboard follows the pointer again, as before the window took it
  void GiveKeyboardBack() {
    XSetInputFocus(FDisplay, 1 /* the pointer's root */, 1 /* revert to it */, 0 /* now */);
    XSync(FDisplay, 0);
  }

private:
  void* FDisplay = nullptr;
  unsigned long FWindow = 0;
};

// A container holding a list box, as a drop-down list puts it into its popup.
class TListContainer : public TqcContainer {
public:
  explicit TListContainer(TComponent* AOwner) : TqcContainer(AOwner) {
    list = new TqcCustomInnerListBox(this);
    list->SetParent(this);
    list->SetContainer(this);
    SetInnerControl(list);
  }
  TqcCustomInnerListBox* list;
};

// A drop-down popup of a list: a click on an item chooses it and closes the
// popup, keys move the selection, Escape closes without a choice, as a
// drop-down editor wires them.
class TListPopup : public TqcCustomPopupWindow {
public:
  explicit TListPopup(TWinControl* AOwnerControl) : TqcCustomPopupWindow(AOwnerControl) {
    SetPopupBorderStyle(pbsSingle);
    AdjustableSize = false;
    SetBounds(0, 0, 180, 150);
    box = new TListContainer(this);
    box->SetParent(this);
    box->SetBounds(1, 1, 178, 148);
    for (int i = 0; i < 30; ++i) box->list->Items().Add("Item " + std::to_string(i));
    // the button's release over an item chooses it; keys only move the selection
    box->list->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int, int) {
      chosen = box->list->ItemIndex();
      SetModalResult(mrOk);
      if (!ModalMode) ClosePopup(false);
    };
    KeyPreview = true;
    OnKeyDown = [this](TObject*, Word& Key, TShiftState) {
      if (Key != VK_ESCAPE) return;
      Key = 0;
      SetModalResult(mrCancel);
      if (!ModalMode) ClosePopup(false);
    };
  }
  TqcCustomInnerListBox* List() const { return box->list; }
  TListContainer* box;
  int chosen = -1;
};

class DisplayPopups : public DisplayTest {
protected:
  void SetUp() override {
    DisplayTest::SetUp();
    if (IsSkipped()) return;
    SetAntialiasing(false);
    form = MakeForm("Popup owner", Bounds(40, 40, 420, 320), bsSingle);
    owner = MakeChild<TqcContainer>(form, Bounds(10, 10, 180, 24));
    other = MakeChild<TEdit>(form, Bounds(220, 240, 150, 24));
  }
  void TearDown() override {
    delete popup;
    popup = nullptr;
    delete form;
    form = nullptr;
    SetAntialiasing(true);
    DisplayTest::TearDown();
  }
  void ShowForm() {
    form->Show();
    ASSERT_TRUE(WaitFor([&] { return GetActiveWindow() == form->Handle(); }));
    ASSERT_TRUE(ScreenShows(form->Handle()));
  }
  TListPopup* MakeListPopup(bool modal) {
    popup = new TListPopup(owner);
    popup->ModalMode = modal;
    popup->OwnerBounds = TRect(0, 0, owner->Width(), owner->Height());
    return popup;
  }
  // The caption strip of the form on the screen (below the outer frame).
  TPixels Caption() {
    TRect r = form->BoundsRect();
    return X().Grab(r.Left + 4, r.Top + 4, r.Right - r.Left - 8, GetSystemMetrics(SM_CYCAPTION) - 2);
  }
  static TRect Both(TControl* a, TControl* b) {
    TRect r;
    UnionRect(r, a->BoundsRect(), b->BoundsRect());
    return r;
  }
  static bool Same(const TPixels& a, const TPixels& b) { return a.w == b.w && a.h == b.h && a.px == b.px; }
  // Runs the call from the next message loop, a popup's modal loop included.
  void RunSoon(std::function<void()> call, UINT delayMs = 1) {
    auto* t = new TTimer(form);
    t->SetInterval(delayMs);
    t->OnTimer = [t, call](TObject*) {
      t->SetEnabled(false);
      call();
    };
  }
  TPoint ItemCentre(TListPopup* p, int index) {
    TRect ir = p->List()->ItemRect(index);
    return p->List()->ClientToScreen(TPoint(20, (ir.Top + ir.Bottom) / 2));
  }

  TForm* form = nullptr;
  TqcContainer* owner = nullptr;
  TEdit* other = nullptr;
  TListPopup* popup = nullptr;
};

TEST_F(DisplayPopups, APlainPopupBesideItsOwnerShowsItsImageWithTheFrame) {
  ShowForm();
  struct {
    TqcPopupBorderStyle border;
    int frameWidth;
    TqcPopupDirection direction;
    TqcPopupAlignHorz horz;
  } cases[] = {{pbsSingle, 0, pdVertical, pahLeft},
               {pbsRaised, 2, pdHorizontal, pahRight},
               {pbsDoubleRaised, 3, pdVertical, pahLeft}};
  for (const auto& c : cases) {
    TqcPopupWindow p(form);
    p.OwnerControl = owner;
    p.OwnerBounds = TRect(0, 0, owner->Width(), owner->Height());
    p.SetPopupBorderStyle(c.border);
    p.FrameWidth = c.frameWidth;
    p.FrameColor = clRed;
    p.Direction = c.direction;
    p.AlignHorz = c.horz;
    p.AlignVert = c.direction == pdVertical ? pavBottom : pavTop;
    p.SetColor(clWindow);
    auto* label = new TLabel(&p);
    label->SetParent(&p);
    label->SetCaption("Beside the owner");
    label->SetBounds(0, 0, 130, 40);
    p.ShowPopup();
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(p.Handle()); }));
    SCOPED_TRACE(int(c.border));
    // beside the owner: below it, or to its right
    TPoint o = owner->ClientToScreen(TPoint(0, 0));
    if (c.direction == pdVertical) {
      EXPECT_EQ(p.Left(), o.X);
      EXPECT_EQ(p.Top(), o.Y + owner->Height());
    } else {
      EXPECT_EQ(p.Left(), o.X + owner->Width());
      EXPECT_EQ(p.Top(), o.Y);
    }
    EXPECT_TRUE(ScreenShows(p.Handle()));
    // the frame is on the screen too: its outer corner and its edges differ
    // from the inside
    TPixels onScreen = X().Grab(p.Left(), p.Top(), p.Width(), p.Height());
    TPixels retained = Retained(p.Handle());
    ASSERT_EQ(onScreen.w, retained.w);
    EXPECT_EQ(onScreen.At(0, p.Height() / 2), retained.At(0, p.Height() / 2));
    // the frame's bottom edge is dark, the inside is the window colour
    EXPECT_NE(onScreen.At(p.Width() / 2, p.Height() - 1), onScreen.At(p.Width() / 2, p.Height() / 2));
    EXPECT_EQ(onScreen.At(p.Width() / 2, p.Height() - 1), retained.At(p.Width() / 2, p.Height() - 1));
    if (c.border == pbsSingle) {
      EXPECT_EQ(onScreen.At(0, 0), 0xFF0000u) << "the frame colour";
    }
    Shot("popup-base-" + std::to_string(int(c.border)), Both(form, &p));
    p.Hide();
    EXPECT_TRUE(ScreenShows(form->Handle()));
  }
}

TEST_F(DisplayPopups, TheListPopupOpensAndAClickedItemIsChosen) {
  ShowForm();
  TListPopup* p = MakeListPopup(false);
  p->Popup(p->List());
  ASSERT_TRUE(WaitFor([&] { return p->IsPopupVisible() && IsWindowVisible(p->Handle()); }));
  EXPECT_EQ(p->Left(), owner->ClientToScreen(TPoint(0, 0)).X);
  EXPECT_EQ(p->Top(), owner->ClientToScreen(TPoint(0, owner->Height())).Y);
  EXPECT_TRUE(ScreenShows(p->Handle()));
  EXPECT_TRUE(ScreenShows(form->Handle(), {p->Handle()}));
  Shot("list-popup", Both(form, p));
  TPoint at = ItemCentre(p, 3);
  X().Click(at.X, at.Y);
  ASSERT_TRUE(WaitFor([&] { return !p->IsPopupVisible(); }));
  EXPECT_EQ(p->chosen, 3);
  EXPECT_FALSE(IsWindowVisible(p->Handle()));
  EXPECT_TRUE(qcPoppedUpWindows().empty());
  EXPECT_TRUE(ScreenShows(form->Handle())) << "the form shows again where the popup was";
}

TEST_F(DisplayPopups, AClickOnAnotherControlClosesTheListPopup) {
  ShowForm();
  TListPopup* p = MakeListPopup(false);
  int closed = 0;
  p->OnClosed = [&](TObject*) { ++closed; };
  p->Popup(p->List());
  ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(p->Handle()); }));
  ASSERT_TRUE(WaitFor([&] { return GetActiveWindow() == p->Handle(); }));
  TPoint at = other->ClientToScreen(TPoint(10, 10));
  X().Click(at.X, at.Y);
  ASSERT_TRUE(WaitFor([&] { return !p->IsPopupVisible(); }));
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(p->chosen, -1);
  EXPECT_TRUE(qcPoppedUpWindows().empty());
  EXPECT_TRUE(WaitFor([&] { return GetActiveWindow() == form->Handle(); }));
  EXPECT_TRUE(ScreenShows(form->Handle()));
}

TEST_F(DisplayPopups, EscapeEndsTheModalLoopOfTheListPopup) {
  ShowForm();
  TListPopup* p = MakeListPopup(true);
  bool shown = false, forced = false;
  RunSoon([&] {
    shown = IsWindowVisible(p->Handle()) && GetActiveWindow() == p->Handle();
    EXPECT_TRUE(ScreenShows(p->Handle()));
    X().Tap(ks::Escape);
  });
  // should Escape not arrive, the loop still ends
  RunSoon([&] {
    if (p->IsPopupVisible()) {
      forced = true;
      p->ClosePopup(false);
    }
  }, 8000);
  p->Popup(p->List());
  EXPECT_TRUE(shown);
  EXPECT_FALSE(forced) << "Escape did not close the popup";
  EXPECT_FALSE(p->IsPopupVisible());
  EXPECT_EQ(p->ModalResult(), mrCancel);
  EXPECT_EQ(p->chosen, -1);
  EXPECT_TRUE(ScreenShows(form->Handle()));
}

TEST_F(DisplayPopups, ThePopupFocusesTheControlItIsGivenAndKeysMoveTheList) {
  ShowForm();
  TListPopup* p = MakeListPopup(false);
  p->List()->SetItemIndex(0);
  p->Popup(p->List());
  ASSERT_TRUE(WaitFor([&] { return GetActiveWindow() == p->Handle(); }));
  EXPECT_EQ(GetFocus(), p->List()->Handle());
  X().Tap(ks::Down);
  X().Tap(ks::Down);
  EXPECT_TRUE(WaitFor([&] { return p->List()->ItemIndex() == 2; })) << p->List()->ItemIndex();
  EXPECT_TRUE(ScreenShows(p->Handle()));
}

TEST_F(DisplayPopups, TheOwnerFormsCaptionStaysActiveWhileThePopupShows) {
  ShowForm();
  TPixels active = Caption();
  // the same strip when another window is active: the check can tell
  {
    TForm elsewhere(nullptr);
    elsewhere.SetBorderStyle(bsDialog);
    elsewhere.SetBounds(500, 400, 200, 120);
    elsewhere.Show();
    ASSERT_TRUE(WaitFor([&] { return GetActiveWindow() == elsewhere.Handle(); }));
    ASSERT_TRUE(ScreenShows(form->Handle()));
    EXPECT_FALSE(Same(Caption(), active)) << "an inactive caption looks different";
  }
  form->SetFocus();
  ASSERT_TRUE(WaitFor([&] { return GetActiveWindow() == form->Handle(); }));
  ASSERT_TRUE(ScreenShows(form->Handle()));
  TListPopup* p = MakeListPopup(false);
  p->Popup(p->List());
  ASSERT_TRUE(WaitFor([&] { return GetActiveWindow() == p->Handle(); }));
  EXPECT_TRUE(ScreenShows(form->Handle(), {p->Handle()}));
  EXPECT_TRUE(Same(Caption(), active)) << "the owner's caption turned inactive";
  Shot("caption-with-popup", Both(form, p));
  p->ClosePopup(false);
  ASSERT_TRUE(WaitFor([&] { return GetActiveWindow() == form->Handle(); }));
  EXPECT_TRUE(ScreenShows(form->Handle()));
  EXPECT_TRUE(Same(Caption(), active));
}

// Another application's window taking the keyboard closes the popup.
TEST_F(DisplayPopups, AnotherApplicationsWindowTakingTheKeyboardClosesThePopup) {
  ShowForm();
  TListPopup* p = MakeListPopup(false);
  int closed = 0;
  p->OnClosed = [&](TObject*) { ++closed; };
  p->Popup(p->List());
  ASSERT_TRUE(WaitFor([&] { return GetActiveWindow() == p->Handle(); }));
  ASSERT_TRUE(ScreenShows(p->Handle()));
  TForeignWindow foreign(X().DisplayNumber());
  ASSERT_TRUE(foreign.Exists());
  foreign.TakeKeyboard();
  ASSERT_TRUE(WaitFor([&] { return !p->IsPopupVisible(); })) << "the popup stayed open";
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(IsWindowVisible(p->Handle()));
  EXPECT_TRUE(WaitFor([&] { return !Application()->Active(); }));
  EXPECT_TRUE(ScreenShows(form->Handle()));
  Shot("popup-closed-by-another-application", form->BoundsRect());
  // the next tests start with the application active again
  foreign.GiveKeyboardBack();
  form->Show();
  SetActiveWindow(form->Handle());
  WaitFor([&] { return Application()->Active(); });
}

// Two monitors side by side, the right one with a work area that ends at
// y 500 (a tall panel below it): a popup under an owner near that edge opens
// above it, and one that would cross the work area's right edge is moved in.
TEST_F(DisplayPopups, OnTheSecondMonitorThePopupFlipsAboveAndStaysInItsWorkArea) {
  TMonitorInfo left, right;
  left.rcMonitor = left.rcWork = TRect(0, 0, 640, 1024);
  left.dwFlags = 1;
  right.rcMonitor = TRect(640, 0, 1280, 1024);
  right.rcWork = TRect(640, 0, 1200, 500);
  SetTestMonitorLayout({left, right});
  struct TRestore {
    ~TRestore() { SetTestMonitorLayout({}); }
  } restore;
  form->SetBounds(1000, 300, 260, 160);
  owner->SetBounds(100, 100, 150, 24);
  ShowForm();
  TListPopup* p = MakeListPopup(false);
  p->Popup(p->List());
  ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(p->Handle()); }));
  TPoint ownerTop = owner->ClientToScreen(TPoint(0, 0));
  EXPECT_EQ(p->Top(), ownerTop.Y - p->Height()) << "opened above the owner";
  EXPECT_EQ(p->Left() + p->Width(), 1200) << "moved inside the work area's right edge";
  EXPECT_TRUE(ScreenShows(p->Handle()));
  EXPECT_TRUE(ScreenShows(form->Handle(), {p->Handle()}));
  Shot("popup-second-monitor", Both(form, p));
}

// A press in the list holds the mouse: Escape then only frees the mouse, and
// the next Escape closes the popup.
TEST_F(DisplayPopups, EscapeWhileTheMouseIsHeldOnlyReleasesIt) {
  ShowForm();
  TListPopup* p = MakeListPopup(false);
  p->Popup(p->List());
  ASSERT_TRUE(WaitFor([&] { return GetActiveWindow() == p->Handle(); }));
  TPoint at = ItemCentre(p, 2);
  X().MoveTo(at.X, at.Y);
  X().Button(1, true);
  ASSERT_TRUE(WaitFor([&] { return GetCapture() == p->List()->Handle(); }));
  X().Tap(ks::Escape);
  EXPECT_TRUE(WaitFor([&] { return GetCapture() == nullptr; }));
  Settle();
  EXPECT_TRUE(p->IsPopupVisible());
  EXPECT_TRUE(ScreenShows(p->Handle()));
  // the release no longer chooses: the list lost the mouse
  X().Button(1, false);
  Settle();
  X().Tap(ks::Escape);
  EXPECT_TRUE(WaitFor([&] { return !p->IsPopupVisible(); }));
  EXPECT_TRUE(ScreenShows(form->Handle()));
}

}  // namespace
