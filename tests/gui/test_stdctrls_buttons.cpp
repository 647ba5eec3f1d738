// Buttons, check boxes, radio buttons, labels, panels and the other simple controls.
#include "test_stdctrls_support.h"

#include "../common/ScopedEnvDir.h"
#include "platform/gui/ComboBox.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

using namespace guitest;
using namespace stdtest;

namespace {

// Puts real controls on the fixture's form, drives them with messages and keystrokes, and checks
// clicks, state, geometry and painted pixels. SendMessage and Perform return after the control has
// handled the message, so the next line can check the result. Keys from InputKeyStroke wait in the
// input queue, so messages are pumped before a check. Handlers capture locals of the test by
// reference, so they must not run after the test body ends.
class ButtonTest : public FormTest {
protected:
  // Coordinates are client coordinates of c. A negative upX or upY means release at the press
  // point on that axis, so ClickAt(b, 5, 5) goes down and up at (5, 5). A release left of or above
  // the control cannot be expressed here.
  static void ClickAt(TWinControl* c, int x, int y, int upX = -1, int upY = -1) {
    SendMessage(c->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessage(c->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(upX < 0 ? x : upX, upY < 0 ? y : upY));
  }
};

TEST_F(ButtonTest, AButtonClicksOnReleaseInsideOnSpaceAndOnBmClick) {
  auto* b = Add<TButton>(10, 10, 75, 25, "&Go");
  int clicks = 0;
  b->OnClick = [&](TObject*) { ++clicks; };
  form->Show();
  Pump();
  SendMessage(b->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  EXPECT_EQ(SendMessage(b->Handle(), BM_GETSTATE) & BST_PUSHED, LRESULT(BST_PUSHED));
  EXPECT_EQ(clicks, 0);
  // x = 200 lies outside the 75-pixel-wide button. The press look goes while the mouse button is
  // still held, and the release there must not count as a click.
  SendMessage(b->Handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(200, 5));
  EXPECT_EQ(SendMessage(b->Handle(), BM_GETSTATE) & BST_PUSHED, 0);
  SendMessage(b->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(200, 5));
  EXPECT_EQ(clicks, 0);  // released outside
  ClickAt(b, 5, 5);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(b->Focused());
  InputKeyStroke(VK_SPACE);
  Pump();
  EXPECT_EQ(clicks, 2);
  SendMessage(b->Handle(), BM_CLICK);
  EXPECT_EQ(clicks, 3);
  // the accelerator clicks from anywhere on the form
  form->Perform(CM_DIALOGCHAR, 'g', 0);
  EXPECT_EQ(clicks, 4);
}

TEST_F(ButtonTest, EnterPressesTheDefaultButtonEscapeTheCancelButtonAndModalResultReachesTheForm) {
  auto* ed = Add<TEdit>(10, 10, 100, 21);
  auto* ok = Add<TButton>(10, 40, 75, 25, "OK");
  auto* cancel = Add<TButton>(90, 40, 75, 25, "Cancel");
  ok->SetDefault(true);
  // The form is shown with Show, not run modally, so the result a button hands it stays readable
  // through ModalResult.
  ok->ModalResult = mrOk;
  cancel->Cancel = true;
  cancel->ModalResult = mrCancel;
  std::vector<String> clicked;
  ok->OnClick = [&](TObject*) { clicked.push_back("ok"); };
  cancel->OnClick = [&](TObject*) { clicked.push_back("cancel"); };
  form->Show();
  Application()->ProcessMessages();
  // The focus starts on an edit, so Enter has no focused button to press and falls to the default
  // one.
  ed->SetFocus();
  Application()->ProcessMessages();
  InputKeyStroke(VK_RETURN);
  Application()->ProcessMessages();
  EXPECT_EQ(clicked, (std::vector<String>{"ok"}));
  EXPECT_EQ(form->ModalResult(), mrOk);
  InputKeyStroke(VK_ESCAPE);
  Application()->ProcessMessages();
  EXPECT_EQ(clicked, (std::vector<String>{"ok", "cancel"}));
  EXPECT_EQ(form->ModalResult(), mrCancel);
  // with the focus on another button, Enter presses that one
  cancel->SetFocus();
  Application()->ProcessMessages();
  // The default role follows the focus: cancel reports it although only ok was given
  // SetDefault(true).
  EXPECT_EQ(cancel->Perform(WM_GETDLGCODE) & DLGC_DEFPUSHBUTTON, LRESULT(DLGC_DEFPUSHBUTTON));
  EXPECT_EQ(ok->Perform(WM_GETDLGCODE) & DLGC_DEFPUSHBUTTON, 0);
  InputKeyStroke(VK_RETURN);
  Application()->ProcessMessages();
  EXPECT_EQ(clicked.back(), "cancel");
}

TEST_F(ButtonTest, CheckBoxesToggleAndRadioButtonsExcludeTheirSiblings) {
  auto* cb = Add<TCheckBox>(10, 10, 120, 17, "Check");
  auto* panel = Add<TPanel>(10, 40, 200, 80);
  auto* r1 = Add<TRadioButton>(5, 5, 100, 17, "One", panel);
  auto* r2 = Add<TRadioButton>(5, 25, 100, 17, "Two", panel);
  // Parented to the form instead of the panel, which puts it outside the group of r1 and r2.
  auto* r3 = Add<TRadioButton>(150, 10, 100, 17, "Elsewhere");
  int cbClicks = 0;
  cb->OnClick = [&](TObject*) { ++cbClicks; };
  form->Show();
  Pump();
  ClickAt(cb, 3, 8);
  EXPECT_TRUE(cb->Checked());
  EXPECT_EQ(SendMessage(cb->Handle(), BM_GETCHECK), LRESULT(BST_CHECKED));
  ClickAt(cb, 3, 8);
  EXPECT_EQ(cb->State(), cbUnchecked);
  cb->AllowGrayed = true;
  std::vector<TCheckBoxState> cycle;
  // Starts from unchecked, so three clicks go through grayed and checked and end at unchecked
  // again.
  for (int i = 0; i < 3; ++i) {
    SendMessage(cb->Handle(), BM_CLICK);
    cycle.push_back(cb->State());
  }
  EXPECT_EQ(cycle, (std::vector<TCheckBoxState>{cbGrayed, cbChecked, cbUnchecked}));
  // Two mouse clicks and three BM_CLICK messages; the state set by message below comes after this
  // count.
  EXPECT_EQ(cbClicks, 5);
  SendMessage(cb->Handle(), BM_SETCHECK, BST_INDETERMINATE, 0);
  EXPECT_EQ(cb->State(), cbGrayed);

  // Checked before the other two are clicked, so a group that wrongly spanned the whole form would
  // clear it.
  r3->SetChecked(true);
  ClickAt(r1, 3, 8);
  EXPECT_TRUE(r1->Checked());
  ClickAt(r2, 3, 8);
  EXPECT_TRUE(r2->Checked());
  EXPECT_FALSE(r1->Checked());
  EXPECT_TRUE(r3->Checked());  // another parent, another group
  EXPECT_EQ(SendMessage(r1->Handle(), BM_GETCHECK), LRESULT(BST_UNCHECKED));
}

// A button whose descendant asks for owner drawing gets the drawing request.
class TOwnerButton : public TButton {
public:
  using TButton::TButton;
  std::vector<TDrawItemStruct> Draws;

protected:
  // The base fills in the style first; or-ing afterwards keeps its bits, while setting the flag
  // earlier could be overwritten.
  void CreateParams(TCreateParams& P) override {
    TButton::CreateParams(P);
    P.Style |= BS_OWNERDRAW;
  }
  void Dispatch(TMessage& M) override {
    if (M.Msg == CN_DRAWITEM) {
      auto* dis = reinterpret_cast<TDrawItemStruct*>(M.LParam);
      // The struct is copied because the pointer belongs to the message. The copy's hDC is not for
      // use once the request is over.
      Draws.push_back(*dis);
      FillRect(dis->hDC, dis->rcItem, GetSysColorBrush(COLOR_HIGHLIGHT));
      // Marks the request as handled; the return keeps the base class from seeing it.
      M.Result = 1;
      return;
    }
    TButton::Dispatch(M);
  }
};

TEST_F(ButtonTest, OwnerDrawnButtonsPaintThroughDrawItem) {
  auto* b = Add<TOwnerButton>(10, 10, 60, 20, "x");
  form->Show();
  Pump();
  // Must be an ASSERT: back() on an empty vector is undefined.
  ASSERT_FALSE(b->Draws.empty());
  EXPECT_EQ(b->Draws.back().CtlType, UINT(ODT_BUTTON));
  EXPECT_EQ(b->Draws.back().rcItem, TRect(0, 0, 60, 20));
  // Form point (40, 20) is (30, 10) inside the button, its middle. rcItem above starts at 0
  // because it is relative to the button.
  EXPECT_EQ(GetWindowPixel(form->Handle(), 40, 20), GetSysColor(COLOR_HIGHLIGHT));
  SendMessage(b->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  Pump();
  // The pressed state is read from the newest request, so the repaint has to be pumped through
  // first.
  EXPECT_TRUE(b->Draws.back().itemState & ODS_SELECTED);
  SendMessage(b->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
}

TEST_F(ButtonTest, LabelsSizeToTheirTextAndFocusTheirControl) {
  auto* ed = Add<TEdit>(100, 10, 100, 21);
  auto* l = Add<TLabel>(10, 10, 10, 10);
  l->SetCaption("&Name:");
  l->FocusControl = ed;
  EXPECT_GT(l->Width(), 20);
  EXPECT_GT(l->Height(), 8);
  int oneLine = l->Height();
  // Auto-sizing is off while the width and wrapping are set, so 70 is in place as the limit before
  // the text is measured again.
  l->SetAutoSize(false);
  l->SetWidth(70);
  l->SetWordWrap(true);
  l->SetAutoSize(true);
  l->SetCaption("several words that wrap");
  EXPECT_GT(l->Height(), oneLine);
  EXPECT_LE(l->Width(), 70);
  form->Show();
  Pump();
  // The accelerator is needed again: the wrapped caption has no ampersand for 'n' to match.
  l->SetCaption("&Name:");
  form->Perform(CM_DIALOGCHAR, 'n', 0);
  EXPECT_TRUE(ed->Focused());
  EXPECT_FALSE(l->DrawTextFlags() & DT_NOPREFIX);
  l->SetShowAccelChar(false);
  EXPECT_TRUE(l->DrawTextFlags() & DT_NOPREFIX);
}

TEST_F(ButtonTest, ImagesPlaceTheirPictureAndPanelsKeepTheirBevelsOutOfTheClientArea) {
  auto* panel = Add<TPanel>(10, 10, 100, 50);
  panel->SetBevelInner(bvLowered);
  panel->SetBorderWidth(2);
  auto* inner = Add<TPanel>(0, 0, 10, 10, "", panel);
  inner->SetAlign(alClient);
  // The border width of 2 plus 2 for the bevels insets each side by 4: 100 - 4 = 96 and 50 - 4 =
  // 46.
  EXPECT_EQ(inner->BoundsRect(), TRect(4, 4, 96, 46));

  auto* img = Add<TImage>(150, 10, 100, 60);
  EXPECT_EQ(img->DestRect(), TRect());
  img->Picture().Bitmap().SetSize(40, 20);
  EXPECT_EQ(img->DestRect(), TRect(0, 0, 40, 20));
  img->SetCenter(true);
  // Centring halves the spare room: (100 - 40) / 2 = 30 and (60 - 20) / 2 = 20.
  EXPECT_EQ(img->DestRect(), TRect(30, 20, 70, 40));
  img->SetProportional(true);
  img->SetStretch(true);
  // The smaller of 100 / 40 = 2.5 and 60 / 20 = 3 wins, giving 100 by 50. Centring is still on, so
  // the 10 spare rows leave 5 above.
  EXPECT_EQ(img->DestRect(), TRect(0, 5, 100, 55));
}

// Every control on one form, saved for looking at.
TEST_F(ButtonTest, SampleFormWithEveryControlIsGrabbedToPng) {
  form->SetColor(clBtnFace);
  auto* l = Add<TLabel>(10, 12, 60, 17, "&Label:");
  auto* ed = Add<TEdit>(80, 10, 140, 21);
  ed->SetText("Edit text");
  l->FocusControl = ed;
  auto* memo = Add<TMemo>(10, 40, 210, 70);
  memo->Lines().SetText("A memo with several lines of text\nthat wrap at the edge of the control\nthird");
  memo->SetScrollBars(ssVertical);
  auto* lb = Add<TListBox>(230, 10, 160, 100);
  for (const char* s : {"First item", "Second item", "Third item", "Fourth", "Fifth", "Sixth", "Seventh"})
    lb->Items().Add(s);
  lb->SetItemIndex(1);
  Add<TButton>(10, 120, 75, 25, "&OK")->SetDefault(true);
  Add<TButton>(90, 120, 75, 25, "Cancel")->SetEnabled(false);
  auto* cb = Add<TCheckBox>(180, 122, 100, 17, "Check box");
  cb->SetChecked(true);
  auto* gb = Add<TGroupBox>(10, 155, 180, 70, "Group box");
  Add<TRadioButton>(10, 20, 100, 17, "Radio one", gb)->SetChecked(true);
  Add<TRadioButton>(10, 40, 100, 17, "Radio two", gb);
  auto* panel = Add<TPanel>(200, 155, 190, 40, "Panel");
  panel->SetBevelInner(bvLowered);
  auto* bevel = Add<TBevel>(200, 200, 90, 40);
  bevel->SetShape(bsFrame);
  auto* shape = Add<TShape>(300, 200, 40, 40);
  shape->SetShape(stCircle);
  shape->Brush().SetColor(clYellow);
  auto* combo = Add<TComboBox>(10, 240, 140, 21);
  combo->SetStyle(csDropDownList);
  combo->Items().Add("Combo choice");
  // The item has to be added before index 0 can select it.
  combo->SetItemIndex(0);
  Add<TComboBox>(160, 250, 120, 21)->SetText("Drop-down");
  auto* img = Add<TImage>(350, 200, 40, 40);
  // The bitmap gets its size before its canvas is painted, as an empty one has no pixels to fill.
  img->Picture().Bitmap().SetSize(20, 20);
  img->Picture().Bitmap().Canvas().Brush().SetColor(clNavy);
  img->Picture().Bitmap().Canvas().FillRect(TRect(0, 0, 20, 20));
  img->SetCenter(true);
  form->Show();
  Pump();
  // The focus goes to the edit, so the list's selected row is checked below without the focus.
  ed->SetFocus();
  Pump();
  const String file = PictureDir("QM_GUI_PNG_DIR") + "qm_stdctrls_sample.png";
  ASSERT_TRUE(form->SaveToPng(file));
  // a few pixels that show the controls are there
  EXPECT_EQ(GetWindowPixel(form->Handle(), 235, 15 + 16), GetSysColor(COLOR_HIGHLIGHT));  // the selected item
  EXPECT_EQ(GetWindowPixel(form->Handle(), 320, 220), RGB(255, 255, 0));                  // the circle
  // The 20 by 20 bitmap is centred in the 40 by 40 image at (350, 200), so it covers 360 to 380
  // across and 210 to 230 down; this is its middle.
  EXPECT_EQ(GetWindowPixel(form->Handle(), 370, 220), RGB(0, 0, 128));                    // the picture
}

}  // namespace
