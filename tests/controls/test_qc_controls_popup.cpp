// The popup window base: its position beside the owner's rectangle (flips and
// clamping on a two-monitor layout with work areas), sizing to its children,
// frame pixels, the owner's caption staying active, and hiding when the
// application or the activation moves away.
#include <cstdlib>

#include "test_qc_controls_support.h"

#include "platform/gui/Graphics.h"

using namespace qcctest;

namespace {

// Drives a TqcPopupWindow on a simulated desktop, with a plain control on a form as its owner.
// SetUp builds the layout, the owner and a 150 x 100 popup; a test then sets direction, alignment
// and owner place and reads back either the computed point or the shown window. The owner sits at
// the form's origin, so moving the form moves the owner's rectangle, and expected points are
// screen coordinates. Tests that show the popup must pump messages before they look at pixels,
// visibility or activation.
class QcPopupWindowTest : public QcFormTest {
protected:
  void SetUp() override {
    QcFormTest::SetUp();
    // monitor 1: 1024 x 768 with a task bar of 40 at the bottom; monitor 2 to
    // its right, 1280 x 1024, with a task bar of 100 on the left
    TMonitorInfo a, b;
    a.rcMonitor = TRect(0, 0, 1024, 768);
    a.rcWork = TRect(0, 0, 1024, 728);
    b.rcMonitor = TRect(1024, 0, 2304, 1024);
    b.rcWork = TRect(1124, 0, 2304, 1024);
    SetTestMonitorLayout({a, b});
    owner = new TCustomControl(form);
    owner->SetParent(form);
    owner->SetBounds(0, 0, 100, 20);
    // Created without an owner component, so the form does not free it and TearDown has to.
    popup = new TqcPopupWindow(nullptr);
    popup->SetBounds(0, 0, 150, 100);
    popup->OwnerControl = owner;
    popup->OwnerBounds = TRect(0, 0, 100, 20);
  }
  void TearDown() override {
    // Runs while the form and the owner control still exist. A test that has deleted the popup
    // itself sets the pointer to null, which makes this a no-op.
    delete popup;
    // The layout lives outside the fixture; an empty list keeps these two monitors from reaching
    // later tests.
    SetTestMonitorLayout({});
    QcFormTest::TearDown();
  }
  // Places the owner's rectangle at a screen point (form at its left top).
  void OwnerAt(int x, int y, int w = 100, int h = 20) {
    form->SetBounds(x, y, 400, 300);
    popup->OwnerBounds = TRect(0, 0, w, h);
  }
  TPoint Position() {
    TPoint p;
    // Fills p and may also rewrite AlignHorz or AlignVert when the popup flips, so a caller that
    // reuses the popup has to set both again.
    popup->CalculatePosition(p);
    return p;
  }
  TCustomControl* owner = nullptr;
  TqcPopupWindow* popup = nullptr;
};

TEST_F(QcPopupWindowTest, PositionBesideTheOwnerFlipsAndClampsInTheWorkArea) {
  struct TCase {
    const char* what;
    TqcPopupDirection dir;
    TqcPopupAlignHorz h;
    TqcPopupAlignVert v;
    TPoint owner;
    TPoint expected;
    TqcPopupAlignHorz hAfter;
    TqcPopupAlignVert vAfter;
  };
  // Worked from the 100 x 20 owner and 150 x 100 popup. Right-aligned at 100: 100 + 100 - 150 =
  // 50; centred: 100 + (100 - 150) / 2 = 75. Owner at y 650: 670 + 100 passes 728, so the popup
  // goes above at 650 - 100 = 550. At x 950 it is held at 1024 - 150 = 874. Beside the owner,
  // pavBottom lines up the bottom edges: 100 + 20 - 100 = 20.
  const TCase cases[] = {
      {"below, left", pdVertical, pahLeft, pavBottom, {100, 100}, {100, 120}, pahLeft, pavBottom},
      {"below, right", pdVertical, pahRight, pavBottom, {100, 100}, {50, 120}, pahRight, pavBottom},
      {"below, centred", pdVertical, pahCenter, pavBottom, {100, 100}, {75, 120}, pahCenter, pavBottom},
      {"above", pdVertical, pahLeft, pavTop, {100, 300}, {100, 200}, pahLeft, pavTop},
      {"no room below: flips above", pdVertical, pahLeft, pavBottom, {100, 650}, {100, 550}, pahLeft, pavTop},
      {"no room above, more below: flips below", pdVertical, pahLeft, pavTop, {100, 50}, {100, 70}, pahLeft, pavBottom},
      {"past the right edge: clamped", pdVertical, pahLeft, pavBottom, {950, 100}, {874, 120}, pahLeft, pavBottom},
      {"past the left edge: clamped", pdVertical, pahRight, pavBottom, {-80, 100}, {0, 120}, pahRight, pavBottom},
      {"second monitor, under its task bar: clamped to its work area", pdVertical, pahRight, pavBottom,
       {1100, 100}, {1124, 120}, pahRight, pavBottom},
      {"second monitor, near its bottom: flips above", pdVertical, pahLeft, pavBottom, {1500, 980}, {1500, 880},
       pahLeft, pavTop},
      {"right of the owner", pdHorizontal, pahRight, pavTop, {100, 100}, {200, 100}, pahRight, pavTop},
      {"left of the owner", pdHorizontal, pahLeft, pavBottom, {400, 100}, {250, 20}, pahLeft, pavBottom},
      {"no room on the right: flips left", pdHorizontal, pahRight, pavTop, {900, 100}, {750, 100}, pahLeft, pavTop},
      {"no room on the left: flips right", pdHorizontal, pahLeft, pavTop, {50, 100}, {150, 100}, pahRight, pavTop},
      {"beside, past the bottom: clamped up", pdHorizontal, pahRight, pavTop, {100, 700}, {200, 628}, pahRight, pavTop},
      {"centred vertically: clamped along", pdVertical, pahLeft, pavCenter, {100, 10}, {100, 0}, pahLeft, pavCenter},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.what);
    // All three are set in each round, because a flip in the previous case leaves the popup with a
    // changed alignment.
    popup->Direction = t.dir;
    popup->AlignHorz = t.h;
    popup->AlignVert = t.v;
    OwnerAt(t.owner.X, t.owner.Y);
    // Has to come before the two alignment checks: this call is what performs the flip they look
    // for.
    EXPECT_EQ(Position(), t.expected);
    EXPECT_EQ(popup->AlignHorz, t.hAfter);
    EXPECT_EQ(popup->AlignVert, t.vAfter);
  }
}

TEST_F(QcPopupWindowTest, APopupLargerThanTheWorkAreaStartsAtItsEdge) {
  popup->SetBounds(0, 0, 1100, 800);
  popup->Direction = pdVertical;
  popup->AlignHorz = pahLeft;
  popup->AlignVert = pavBottom;
  OwnerAt(300, 100);
  TPoint p = Position();
  // Clamping to the right edge alone would give 1024 - 1100 = -76; the left edge is applied after
  // it.
  EXPECT_EQ(p.X, 0);    // across the direction: the left edge wins
  // 120 + 800 passes 728, but there are only 100 pixels above the owner against 608 below, so it
  // does not flip.
  EXPECT_EQ(p.Y, 120);  // along it nothing is clamped
  popup->Direction = pdHorizontal;
  popup->AlignHorz = pahRight;
  popup->AlignVert = pavTop;
  OwnerAt(10, 300);
  p = Position();
  // X is the owner's right edge, 10 + 100. Y would be 728 - 800 = -72 after the bottom clamp, then
  // 0.
  EXPECT_EQ(p, TPoint(110, 0));  // the top edge wins
  // too tall for either side, and less room above: it stays below, unmoved
  popup->SetBounds(0, 0, 150, 500);
  popup->Direction = pdVertical;
  popup->AlignHorz = pahLeft;
  popup->AlignVert = pavBottom;
  OwnerAt(100, 300);
  // Room below is 728 - 320 = 408 and above 300, both short of 500; a flip needs the other side to
  // be roomier.
  EXPECT_EQ(Position(), TPoint(100, 320));
  EXPECT_EQ(popup->AlignVert, pavBottom);
}

TEST_F(QcPopupWindowTest, SizesToItsChildrenInsideTheFrame) {
  // no children: the size stays
  popup->CalculateSize();
  EXPECT_EQ(popup->Width(), 150);
  EXPECT_EQ(popup->Height(), 100);
  auto* a = new TCustomControl(popup);
  a->SetParent(popup);
  a->SetBounds(0, 0, 120, 30);
  auto* b = new TCustomControl(popup);
  b->SetParent(popup);
  b->SetBounds(10, 30, 60, 50);
  popup->SetPopupBorderStyle(pbsDoubleRaised);
  popup->FrameWidth = 1;
  // The frame is the border's 2 pixels for pbsDoubleRaised plus FrameWidth 1; GetNCWidth counts
  // both sides.
  EXPECT_EQ(popup->GetFrameWidth(bLeft), 3);
  EXPECT_EQ(popup->GetNCWidth(), 6);
  popup->CalculateSize();
  // The content reaches to the furthest child edges: right is max(120, 70) = 120, bottom is
  // max(30, 80) = 80.
  EXPECT_EQ(popup->Width(), 120 + 6);
  EXPECT_EQ(popup->Height(), 80 + 6);
  EXPECT_EQ(a->BoundsRect(), TRect(3, 3, 123, 33));
  EXPECT_EQ(b->BoundsRect(), TRect(13, 33, 73, 83));
  // a new border style first takes the children back to the origin
  popup->SetPopupBorderStyle(pbsSingle);  // back by the old 3
  popup->FrameWidth = 0;                  // forward by the new 1
  popup->CalculateSize();
  EXPECT_EQ(a->BoundsRect(), TRect(1, 1, 121, 31));
  EXPECT_EQ(popup->Width(), 122);
  // the owner's font is taken at popup
  owner->Font().SetSize(14);
  popup->InitPopup();
  EXPECT_EQ(popup->Font().Size(), 14);
}

TEST_F(QcPopupWindowTest, FramePixelsForEachBorderStyle) {
  struct TCase {
    TqcPopupBorderStyle style;
    int width;
    COLORREF outerTopLeft, outerBottomRight, innerTopLeft, innerBottomRight;
  };
  // Resolves system colours to the plain RGB values that GetPixel returns.
  auto rgb = [](TColor c) { return ColorToRGB(c); };
  const TCase cases[] = {
      {pbsNone, 0, rgb(clBtnFace), rgb(clBtnFace), rgb(clBtnFace), rgb(clBtnFace)},
      {pbsSingle, 1, rgb(clWindowText), rgb(clWindowText), rgb(clBtnFace), rgb(clBtnFace)},
      {pbsRaised, 1, rgb(clBtnHighlight), rgb(clBtnShadow), rgb(clBtnFace), rgb(clBtnFace)},
      {pbsDoubleRaised, 2, rgb(cl3DLight), rgb(cl3DDkShadow), rgb(clBtnHighlight), rgb(clBtnShadow)},
  };
  popup->SetColor(clBtnFace);
  OwnerAt(100, 100);
  ShowForm();
  for (const TCase& t : cases) {
    SCOPED_TRACE(int(t.style));
    popup->SetPopupBorderStyle(t.style);
    EXPECT_EQ(popup->GetBorderWidth(), t.width);
    popup->ShowPopup();
    // Forces a repaint in the new style, and the pump lets it happen before pixels are read.
    popup->Invalidate();
    Pump();
    HDC dc = GetDC(popup->Handle());
    int w = popup->Width(), h = popup->Height();
    EXPECT_EQ(GetPixel(dc, 0, 0), t.outerTopLeft);
    EXPECT_EQ(GetPixel(dc, w / 2, 0), t.outerTopLeft);
    EXPECT_EQ(GetPixel(dc, w - 1, h / 2), t.outerBottomRight);
    EXPECT_EQ(GetPixel(dc, w / 2, h - 1), t.outerBottomRight);
    // One pixel in from the edge. Only a border of 2 reaches here, so the narrower styles expect
    // the face colour. In a 150-wide window the two inner points are x 1 and x 148.
    EXPECT_EQ(GetPixel(dc, 1, h / 2), t.innerTopLeft);
    EXPECT_EQ(GetPixel(dc, w - 2, h / 2), t.innerBottomRight);
    EXPECT_EQ(GetPixel(dc, w / 2, h / 2), rgb(clBtnFace));
    ReleaseDC(popup->Handle(), dc);
    const char* dir = std::getenv("QM_GUI_PNG_DIR");
    if (dir && t.style == pbsDoubleRaised) popup->SaveToPng(String(dir) + "/qc_popup_double_raised.png");
    // Hidden again so that each style goes through a full show.
    popup->HidePopup();
  }
}

TEST_F(QcPopupWindowTest, OwnersCaptionStaysActiveAndAnApplicationSwitchHidesIt) {
  // A caption is needed for WS_ACTIVECAPTION to mean anything.
  form->SetBorderStyle(bsSizeable);
  OwnerAt(100, 100);
  ShowForm();
  // The form must be active before the popup opens, since the popup remembers the window it took
  // the activation from.
  SetActiveWindow(form->Handle());
  Pump();
  int hidden = 0;
  popup->OnHide = [&](TObject*) { ++hidden; };
  popup->ShowPopup();
  Pump();
  EXPECT_TRUE(popup->Visible());
  EXPECT_EQ(GetActiveWindow(), popup->Handle());
  EXPECT_EQ(popup->PrevActiveWindow(), form->Handle());
  TWindowInfo wi;
  GetWindowInfo(form->Handle(), wi);
  EXPECT_TRUE(wi.dwWindowStatus & WS_ACTIVECAPTION);
  InputAppDeactivated();
  Pump();
  EXPECT_FALSE(popup->Visible());
  // Exactly one notice, although both the application and the activation changed.
  EXPECT_EQ(hidden, 1);
  GetWindowInfo(form->Handle(), wi);
  EXPECT_FALSE(wi.dwWindowStatus & WS_ACTIVECAPTION);
  EXPECT_FALSE(Application()->Active());  // hiding the popup did not take the activation back
}

TEST_F(QcPopupWindowTest, ActivatingAnotherWindowOfTheApplicationHidesIt) {
  OwnerAt(100, 100);
  ShowForm();
  SetActiveWindow(form->Handle());
  popup->ShowPopup();
  Pump();
  // Without this stop, a popup that never opened would pass the last check.
  ASSERT_TRUE(popup->Visible());
  // The activation moves inside the application, which stays active, so this is a separate cause
  // from the application switch.
  SetActiveWindow(form->Handle());
  Pump();
  EXPECT_FALSE(popup->Visible());
}

TEST_F(QcPopupWindowTest, DestroyedWhileShownLeavesNothingBehind) {
  OwnerAt(100, 100);
  ShowForm();
  SetActiveWindow(form->Handle());
  popup->ShowPopup();
  Pump();
  delete popup;
  popup = nullptr;
  // Handles whatever messages the destroyed window left in the queue.
  Pump();
  EXPECT_NE(GetActiveWindow(), nullptr);
}

}  // namespace
