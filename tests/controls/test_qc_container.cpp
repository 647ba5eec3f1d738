// Container style resolution through controllers, the refused controller
// cycle, the border table, the window region with shadow, native style, keys
// passed to the inner edit, Tab, the disabled colours and a sample form.
#include <set>

#include "controls/qcContainer.h"
#include "../common/ScopedEnvDir.h"
#include "test_qc_controls_support.h"

using namespace qcctest;

namespace {

class QcContainerTest : public QcFormTest {
protected:
  TqcContainer* Make(int x, int y, int w = 120, int h = 24) {
    auto* c = new TqcContainer(form);
    c->SetParent(form);
    c->SetBounds(x, y, w, h);
    return c;
  }
  static TRect WindowRegionBox(TWinControl* c) {
    HRGN r = CreateRectRgn(0, 0, 0, 0);
    TRect box;
    if (GetWindowRgn(c->Handle(), r) == RGN_ERROR) box = TRect(-1, -1, -1, -1);
    else GetRgnBox(r, box);
    DeleteObject(r);
    return box;
  }
  static bool RegionContains(TWinControl* c, int x, int y) {
    HRGN r = CreateRectRgn(0, 0, 0, 0);
    bool in = GetWindowRgn(c->Handle(), r) == RGN_ERROR || PtInRegion(r, x, y);
    DeleteObject(r);
    return in;
  }
};

TEST_F(QcContainerTest, StyleWithoutValuesTakesTheDefaultsOfItsLook) {
  TqcContainerStyle style(nullptr, false);
  const std::pair<TqcLookAndFeelKind, TqcContainerBorderStyle> cases[] = {
      {lfUltraFlat, cbsUltraFlat}, {lfStandard, cbs3D}, {lfFlat, cbsFlat}};
  for (const auto& [kind, border] : cases) {
    style.LookAndFeel()->SetKind(kind);
    EXPECT_EQ(style.BorderStyle(), border);
  }
  EXPECT_TRUE(style.HotTrack());
  EXPECT_FALSE(style.Shadow());
  EXPECT_TRUE(style.TransparentBorder());
  EXPECT_EQ(style.Edges(), qcAllBorders);
  EXPECT_EQ(style.BorderColor(), clWindowFrame);
  EXPECT_EQ(style.Color(), clWindow);
  String name;
  EXPECT_FALSE(style.GetStyleValueName(8, name));
  EXPECT_TRUE(name.empty());
  EXPECT_TRUE(style.GetStyleValueName(csvTransparentBorder, name));
  EXPECT_EQ(name, "TransparentBorder");
}

TEST_F(QcContainerTest, UnassignedValuesComeFromTheControllerChain) {
  TqcStyleController outer(nullptr), inner(nullptr);
  inner.Style()->SetStyleController(&outer);
  TqcContainerStyle style(nullptr, false);
  style.SetColor(clYellow);
  style.SetStyleController(&inner);
  EXPECT_EQ(style.BorderColor(), clWindowFrame);
  outer.Style()->SetBorderColor(clRed);
  EXPECT_EQ(style.BorderColor(), clRed);
  inner.Style()->SetBorderColor(clBlue);
  EXPECT_EQ(style.BorderColor(), clBlue);
  EXPECT_TRUE(style.IsValueAssigned(csvBorderColor));
  EXPECT_FALSE(style.IsValueAssigned(csvShadow));
  EXPECT_EQ(style.Color(), clYellow);
  outer.Style()->SetShadow(true);
  EXPECT_TRUE(style.Shadow());
  // the controller's font is copied without becoming the style's own
  outer.Style()->Font()->SetName("DejaVu Sans Mono");
  EXPECT_EQ(style.Font()->Name(), "DejaVu Sans Mono");
  EXPECT_FALSE(style.AssignedValues() & qcStyleValueBit(csvFont));
}

TEST_F(QcContainerTest, ChangesFireOnceAndControllersNotifyEachListenerOnce) {
  TqcStyleController controller(nullptr);
  TqcContainerStyle a(nullptr, false), b(nullptr, false);
  int aChanges = 0, bChanges = 0;
  std::vector<TqcContainerStyle*> told;
  a.OnChanged = [&](TObject*, TqcContainerStyle*) { ++aChanges; };
  b.OnChanged = [&](TObject*, TqcContainerStyle*) { ++bChanges; };
  a.SetStyleController(&controller);
  b.SetStyleController(&controller);
  controller.OnStyleChanged = [&](TObject*, TqcContainerStyle* s) { told.push_back(s); };
  aChanges = bChanges = 0;
  a.SetHotTrack(false);
  a.SetHotTrack(false);
  EXPECT_EQ(aChanges, 1);
  a.BeginUpdate();
  a.SetShadow(true);
  a.SetEdges(qcBorderBit(bLeft));
  a.SetColor(clRed);
  EXPECT_EQ(aChanges, 1);
  a.EndUpdate();
  EXPECT_EQ(aChanges, 2);
  controller.Style()->SetBorderColor(clLime);
  EXPECT_EQ(aChanges, 3);
  EXPECT_EQ(bChanges, 1);
  ASSERT_EQ(told.size(), 3u);
  EXPECT_EQ(told[0], controller.Style());
  EXPECT_EQ(told[1], &a);
  EXPECT_EQ(told[2], &b);
}

TEST_F(QcContainerTest, FreedControllerLeavesItsStylesWithTheirOwnValues) {
  auto* controller = new TqcStyleController(nullptr);
  controller->Style()->SetBorderColor(clRed);
  TqcContainerStyle style(nullptr, false);
  style.SetColor(clAqua);
  style.SetStyleController(controller);
  EXPECT_EQ(style.BorderColor(), clRed);
  delete controller;
  EXPECT_EQ(style.StyleController(), nullptr);
  EXPECT_EQ(style.BorderColor(), clWindowFrame);
  EXPECT_EQ(style.Color(), clAqua);
}

TEST_F(QcContainerTest, ControllerThatWouldCloseACycleIsRefused) {
  TqcStyleController a(nullptr), b(nullptr), c(nullptr);
  a.Style()->SetStyleController(&b);
  b.Style()->SetStyleController(&a);  // a -> b -> a
  EXPECT_EQ(b.Style()->StyleController(), nullptr);
  b.Style()->SetStyleController(&c);
  c.Style()->SetStyleController(&a);  // a -> b -> c -> a
  EXPECT_EQ(c.Style()->StyleController(), nullptr);
  a.Style()->SetStyleController(&a);
  EXPECT_EQ(a.Style()->StyleController(), &b);
  // a controller further up the owners of the style
  TqcStyleController top(nullptr);
  auto* below = new TqcStyleController(&top);
  below->Style()->SetStyleController(&top);
  EXPECT_EQ(below->Style()->StyleController(), nullptr);
  // resolution still ends
  EXPECT_EQ(a.Style()->BorderColor(), clWindowFrame);
}

// A style class of its own, with a border the plain style does not have.
class TFlatDefaultStyle : public TqcContainerStyle {
public:
  TFlatDefaultStyle(TPersistent* AOwner, bool ADirectAccessMode) : TqcContainerStyle(AOwner, ADirectAccessMode) {
    SetBorderStyle(cbsFlat);
  }
  String ClassName() const override { return "TFlatDefaultStyle"; }
};

class TFlatController : public TqcStyleController {
public:
  using TqcStyleController::TqcStyleController;
  TqcContainerStyleClass GetStyleClass() const override { return qcContainerStyleClass<TFlatDefaultStyle>(); }
};

TEST_F(QcContainerTest, ADescendantControllersStyleClassTakesEffect) {
  TFlatController controller(nullptr);
  EXPECT_NE(dynamic_cast<TFlatDefaultStyle*>(controller.Style()), nullptr);
  TqcContainer* c = Make(10, 10);
  c->Style()->SetStyleController(&controller);
  EXPECT_EQ(c->Style()->BorderStyle(), cbsFlat);
  // a plain controller keeps the plain style
  TqcStyleController plain(nullptr);
  EXPECT_EQ(plain.Style()->ClassName(), "TqcContainerStyle");
}

TEST_F(QcContainerTest, TheContainerPublishesItsTabStop) {
  TqcContainer* c = Make(10, 10);
  const TPropInfo* tab = GetPropInfo(c, "TabStop");
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(GetOrdProp(c, tab), 1);
  EXPECT_TRUE(IsDefaultPropValue(c, tab));
  SetOrdProp(c, tab, 0);
  EXPECT_FALSE(c->TabStop());
  EXPECT_FALSE(IsDefaultPropValue(c, tab));
}

TEST_F(QcContainerTest, BorderStyleAndStateGiveWidthColourAndRegion) {
  struct TCase {
    TqcContainerBorderStyle style;
    bool hotTrack, shadow, hot;
    TqcContainerBorderStyle effective;
    int width;
    TColor borderColor;
  };
  const TCase cases[] = {
      {cbsNone, true, false, false, cbsNone, 0, clWindowFrame},
      {cbsNone, true, false, true, cbsFlat, 2, clWindowFrame},
      {cbsSingle, true, false, false, cbsSingle, 1, clWindowFrame},
      {cbsSingle, true, false, true, cbsThick, 2, clWindowFrame},
      {cbsSingle, false, false, true, cbsSingle, 1, clWindowFrame},
      {cbsThick, true, false, false, cbsThick, 2, clWindowFrame},
      {cbsFlat, true, false, true, cbs3D, 2, clWindowFrame},
      {cbs3D, true, true, false, cbs3D, 2, clWindowFrame},
      {cbsUltraFlat, true, false, false, cbsSingle, 1, clBtnShadow},
      {cbsUltraFlat, true, true, true, cbsSingle, 1, clHighlight},
      {cbsUltraFlat, false, false, true, cbsSingle, 1, clBtnShadow},
  };
  TqcContainer* c = Make(20, 20, 100, 30);
  ShowForm();
  for (const TCase& k : cases) {
    SCOPED_TRACE(testing::Message() << "style " << int(k.style) << " hot " << k.hot << " shadow " << k.shadow);
    c->Style()->SetBorderStyle(k.style);
    c->Style()->SetHotTrack(k.hotTrack);
    c->Style()->SetTransparentBorder(false);
    c->Style()->SetShadow(k.shadow);
    MoveTo(c, k.hot ? 50 : 200, k.hot ? 15 : 200);
    Pump();
    c->Refresh();
    TqcContainerViewInfo* vi = c->ViewInfo();
    EXPECT_EQ(vi->BorderStyle, k.effective);
    EXPECT_EQ(vi->BorderWidth, k.width);
    EXPECT_EQ(vi->BorderColor, k.borderColor);
    EXPECT_EQ(bool(vi->ContainerState & cnsHot), k.hot && k.hotTrack);
    // hot tracking keeps a 2-pixel extent; the border grows into it
    int extent = k.hotTrack ? 2 : k.width;
    EXPECT_EQ(vi->BorderRect, TRect(extent, extent, 100 - extent - (k.shadow ? 3 : 0), 30 - extent - (k.shadow ? 3 : 0)));
    TRect box = WindowRegionBox(c);
    int inset = extent - k.width;
    EXPECT_EQ(box, TRect(inset, inset, 100 - inset, 30 - inset));
    if (k.shadow) {
      EXPECT_FALSE(RegionContains(c, inset, 30 - inset - 1)) << "the shadow leaves the bottom-left corner out";
      EXPECT_TRUE(RegionContains(c, 100 - inset - 1, 30 - inset - 1));
    }
  }
  form->Repaint();
  Pump();
  ASSERT_TRUE(form->SaveToPng(PictureDir("QM_GUI_PNG_DIR") + "qc_container_table.png"));
}

TEST_F(QcContainerTest, NativeStyleHasNoRegionOrShadowAndFollowsStylesOnAndOff) {
  TqcContainer* c = Make(20, 20, 100, 30);
  c->Style()->SetShadow(true);
  c->Style()->LookAndFeel()->SetNativeStyle(true);
  ShowForm();
  MoveTo(form, 390, 290);
  Pump();
  c->Refresh();
  bool themed = AreVisualStylesAvailable(totEdit);
  EXPECT_EQ(c->ViewInfo()->NativeStyle, themed);
  if (themed) {
    EXPECT_FALSE(c->ViewInfo()->Shadow);
    EXPECT_EQ(WindowRegionBox(c), TRect(-1, -1, -1, -1));
    EXPECT_EQ(c->GetThemeState(), ETS_NORMAL);
  }
  c->Style()->LookAndFeel()->SetNativeStyle(false);
  c->Refresh();
  EXPECT_FALSE(c->ViewInfo()->NativeStyle);
  EXPECT_TRUE(c->ViewInfo()->Shadow);
  EXPECT_NE(WindowRegionBox(c), TRect(-1, -1, -1, -1));
}

// A container around an edit box, as an editor builds it.
class TEditContainer : public TqcContainer {
public:
  explicit TEditContainer(TComponent* AOwner) : TqcContainer(AOwner) {
    edit = new TEdit(this);
    edit->SetBorderStyle(bsNone);
    edit->SetParent(this);
    SetInnerControl(edit);
    // as an editor's inner edit does: its keys reach the container first
    edit->OnKeyDown = [this](TObject*, Word& Key, TShiftState Shift) { KeyDown(Key, Shift); };
  }
  TEdit* edit;
};

TEST_F(QcContainerTest, KeysSentToTheContainerTypeIntoTheInnerEditAndTabMovesOn) {
  auto* prev = new TEdit(form);
  prev->SetParent(form);
  prev->SetBounds(10, 90, 120, 24);
  prev->SetTabOrder(0);
  auto* c = new TEditContainer(form);
  c->SetParent(form);
  c->SetBounds(10, 10, 120, 24);
  auto* next = new TEdit(form);
  next->SetParent(form);
  next->SetBounds(10, 50, 120, 24);
  ShowForm();
  EXPECT_EQ(c->edit->BoundsRect(), c->ViewInfo()->ClientRect);
  for (char ch : String("abc")) SendMessage(c->Handle(), WM_CHAR, WPARAM(ch), 0);
  EXPECT_EQ(c->edit->Text(), "abc");
  c->SetFocus();
  Pump();
  EXPECT_EQ(GetFocus(), c->edit->Handle());
  EXPECT_TRUE(c->Focused());
  EXPECT_EQ(c->ViewInfo()->ContainerState & cnsFocused, cnsFocused);
  InputKeyStroke(VK_TAB);
  Pump();
  EXPECT_EQ(GetFocus(), next->Handle());
  EXPECT_FALSE(c->Focused());
  c->SetFocus();
  InputKeyStroke(VK_TAB, {VK_SHIFT});
  Pump();
  EXPECT_EQ(GetFocus(), prev->Handle());
}

TEST_F(QcContainerTest, DisabledContainerPaintsButtonFaceAndGreysTheInnerText) {
  auto* c = new TEditContainer(form);
  c->SetParent(form);
  c->SetBounds(10, 10, 120, 24);
  c->Style()->SetColor(clYellow);
  ShowForm();
  EXPECT_EQ(c->ViewInfo()->BackgroundColor(), clYellow);
  EXPECT_EQ(c->edit->Color(), clYellow);
  c->SetEnabled(false);
  Pump();
  EXPECT_EQ(c->ViewInfo()->ContainerState, cnsDisabled);
  EXPECT_EQ(c->ViewInfo()->BackgroundColor(), clBtnFace);
  EXPECT_EQ(c->edit->Color(), clBtnFace);
  EXPECT_EQ(c->edit->Font().Color(), clBtnShadow);
  EXPECT_FALSE(c->edit->Enabled());
  form->Repaint();
  Pump();
  EXPECT_EQ(GetWindowPixel(form->Handle(), c->Left() + 3, c->Top() + 3), ColorToRGB(clBtnFace));
  c->SetEnabled(true);
  Pump();
  EXPECT_EQ(c->edit->Font().Color(), c->Font().Color());
}

TEST_F(QcContainerTest, ContainerColourAndStyleColourFollowEachOther) {
  TqcContainer* c = Make(10, 10);
  c->SetColor(clAqua);
  EXPECT_EQ(c->Style()->Color(), clAqua);
  c->Style()->SetColor(clRed);
  EXPECT_EQ(c->Color(), clRed);
  c->Style()->RestoreDefaults();
  EXPECT_EQ(c->Style()->AssignedValues(), 0u);
  EXPECT_TRUE(c->ParentFont());
  EXPECT_FALSE(c->ParentColor());
}

TEST_F(QcContainerTest, ContainerDestroyedInsideItsOwnHandlerIsNotTouchedAgain) {
  TqcContainer* c = Make(10, 10);
  ShowForm();
  c->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { delete c; };
  Click(c, 20, 10);
  Pump();
  TqcContainer* d = Make(10, 50);
  ShowForm();
  d->OnMouseEnter = [&](TObject*) { delete d; };
  MoveTo(d, 20, 10);
  Pump();
  AdvanceManualClock(50);
}

// The tracking timers run on the manual clock, which these tests never advance:
// whatever ends the hot state here is the pointer's own move.
TEST_F(QcContainerTest, PointerLeavingEndsTheHotStateAtOnceNotAtTheNextTick) {
  auto* a = new TEditContainer(form);
  a->SetParent(form);
  a->SetBounds(10, 10, 120, 24);
  auto* b = new TEditContainer(form);
  b->SetParent(form);
  b->SetBounds(10, 50, 120, 24);
  int leftA = 0;
  a->OnMouseLeave = [&](TObject*) { ++leftA; };
  ShowForm();
  auto hot = [](TqcContainer* c) { return (c->ContainerState() & cnsHot) != 0; };
  MoveTo(a, 1, 12);
  Pump();
  ASSERT_TRUE(hot(a));
  MoveTo(a, 60, 12);  // onto the inner edit: still inside the container
  Pump();
  EXPECT_TRUE(hot(a));
  MoveTo(form, 300, 200);
  Pump();
  EXPECT_FALSE(hot(a));
  EXPECT_GE(leftA, 1);
  EXPECT_EQ(qcMouseTrackingCount(), 0);
  // straight from one container to the next
  MoveTo(b, 1, 12);
  Pump();
  MoveTo(a, 1, 12);
  Pump();
  EXPECT_TRUE(hot(a));
  EXPECT_FALSE(hot(b));
  // a container freed by its own mouse-leave handler is not touched again
  a->OnMouseLeave = [&](TObject*) {
    auto* gone = a;
    a = nullptr;
    delete gone;
  };
  MoveTo(form, 300, 200);
  Pump();
  EXPECT_EQ(a, nullptr);
  MoveTo(b, 1, 12);
  Pump();
  EXPECT_TRUE(hot(b));
}

// Containers in every border style and look, hot and focused, for the eye.
TEST_F(QcContainerTest, SampleFormOfEveryBorderStyleAndLook) {
  form->SetBounds(50, 50, 560, 300);
  form->SetColor(clBtnFace);
  const TqcContainerBorderStyle styles[] = {cbsNone, cbsSingle, cbsThick, cbsFlat, cbs3D, cbsUltraFlat};
  TEditContainer* focused = nullptr;
  TqcContainer* hot = nullptr;
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 4; ++j) {
      auto* c = new TEditContainer(form);
      c->SetParent(form);
      c->SetBounds(10 + j * 135, 10 + i * 45, 125, 30);
      c->Style()->SetBorderStyle(styles[i]);
      c->Style()->SetShadow(j == 1);
      c->Style()->SetHotTrack(j != 3);
      c->Style()->LookAndFeel()->SetNativeStyle(j == 2);
      c->edit->SetText("Text " + IntToStr(i));
      if (i == 3 && j == 0) focused = c;
      if (i == 1 && j == 0) hot = c;
    }
  ShowForm();
  focused->SetFocus();
  MoveTo(hot, 1, 15);
  Pump();
  form->Repaint();
  Pump();
  ASSERT_TRUE(form->SaveToPng(PictureDir("QM_GUI_PNG_DIR") + "qc_container_sample.png"));
  EXPECT_TRUE(hot->ContainerState() & cnsHot);
}

}  // namespace
