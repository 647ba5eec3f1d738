// Tool bar, status bar, progress bar, notebook and tab control: layout, keys,
// the mouse, and what they paint in both looks.
#include "test_stdctrls_support.h"

#include <cstdlib>

#include "platform/gui/ComCtrls.h"
#include "platform/gui/UxTheme.h"

using namespace guitest;
using namespace stdtest;

namespace {

class ComCtrlsTest : public FormTest {
protected:
  void TearDown() override {
    SetThemeActive(true);
    Application()->OnIdle = nullptr;
    FormTest::TearDown();
  }
  void ShowForm() {
    form->Show();
    Application()->ProcessMessages();
  }
  // The pixel at a point of a control (after everything painted).
  COLORREF PixelOf(TControl* c, int x, int y) {
    Application()->ProcessMessages();
    UpdateWindow(form->Handle());
    if (auto* w = dynamic_cast<TWinControl*>(c)) return GetWindowPixel(w->Handle(), x, y);
    return GetWindowPixel(c->Parent()->Handle(), c->Left() + x, c->Top() + y);
  }
  // Runs idle passes without waiting (mouse enter and leave happen there).
  void Idle(int passes = 3) {
    Application()->OnIdle = [](TObject*, bool& done) { done = false; };
    for (int i = 0; i < passes; ++i) Application()->HandleMessage();
    Application()->OnIdle = nullptr;
  }
  void Click(TControl* c, int x, int y) {
    TPoint p = c->ClientToScreen({x, y});
    InputMouseMove(p.X, p.Y);
    InputMouseButton(ibLeft, true);
    InputMouseButton(ibLeft, false);
    Application()->ProcessMessages();
  }
  static String PngDir() {
    const char* d = std::getenv("QM_GUI_PNG_DIR");
    return d ? String(d) : String();
  }
};

// ---------------------------------------------------------------- progress bar

TEST_F(ComCtrlsTest, ProgressPositionStaysInItsRangeAndFillsItsShare) {
  auto* bar = Add<TProgressBar>(10, 10, 204, 20);  // 200 pixels inside the border
  ShowForm();
  struct {
    int min, max, position, expectPosition, expectFill;
  } cases[] = {
      {0, 5, 3, 3, 120},        // three of five: 60 %
      {0, 100, 150, 100, 200},  // past the end: full
      {0, 100, -5, 0, 0},       // before the start: empty
      {10, 20, 15, 15, 100},    // a range that does not start at 0
      {5, 5, 5, 5, 0},          // no range: empty
      {8, 2, 6, 8, 0},          // Max below Min: empty, Position at Min
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " at " << c.position);
    bar->SetMin(0);
    bar->SetMax(1000);
    bar->SetMin(c.min);
    bar->SetMax(c.max);
    bar->SetPosition(c.position);
    EXPECT_EQ(bar->Position(), c.expectPosition);
    for (bool themed : {false, true}) {
      SetThemeActive(themed);
      EXPECT_EQ(bar->FilledWidth(), c.expectFill);
    }
  }
}

TEST_F(ComCtrlsTest, ThreeOfFiveFillsSixtyPercentOfTheBarInBothLooks) {
  auto* bar = Add<TProgressBar>(10, 10, 204, 20);
  bar->SetMax(5);
  bar->SetPosition(3);
  ShowForm();
  for (bool smooth : {true, false})
    for (bool themed : {false, true}) {
      SCOPED_TRACE(testing::Message() << "smooth " << smooth << " themed " << themed);
      SetThemeActive(themed);
      bar->SetSmooth(smooth);
      bar->Repaint();
      // the middle row: the fill starts inside the border and reaches 60 % of
      // the inside (blocks may stop a gap short), never beyond
      int y = 10, last = -1;
      COLORREF ink = PixelOf(bar, 2, y);
      EXPECT_NE(ink, PixelOf(bar, bar->Width() - 4, y));
      for (int x = 2; x < bar->Width(); ++x)
        if (PixelOf(bar, x, y) == ink) last = x;
      if (smooth) {
        EXPECT_EQ(last, 2 + 120 - 1);
      } else {
        EXPECT_LE(last, 2 + 120 - 1);
        EXPECT_GE(last, 2 + 120 - 3);
      }
    }
}

// ---------------------------------------------------------------- notebook

class NotebookTest : public ComCtrlsTest {
protected:
  void SetUp() override {
    ComCtrlsTest::SetUp();
    before = Add<TEdit>(10, 10, 100, 22);
    before->SetTabStop(true);
    nb = Add<TNotebook>(10, 40, 300, 150);
    for (const char* name : {"Welcome", "Inner", "Finish"}) nb->Pages().Add(name);
    for (int page = 0; page < 3; ++page)
      for (int i = 0; i < 2; ++i) {
        auto* e = new TEdit(form);
        e->SetParent(nb->Page(page));
        e->SetBounds(10, 10 + 30 * i, 100, 22);
        e->SetTabStop(true);
        edits[page][i] = e;
      }
    after = Add<TEdit>(10, 200, 100, 22);
    after->SetTabStop(true);
  }
  TWinControl* Focused() { return FindControl(GetFocus()); }
  TEdit* before = nullptr;
  TEdit* after = nullptr;
  TNotebook* nb = nullptr;
  TEdit* edits[3][2] = {};
};

TEST_F(NotebookTest, OnlyTheActivePageShowsAndTabNeverReachesAHiddenPage) {
  ShowForm();
  EXPECT_EQ(nb->PageIndex(), 0) << "the first page added is active";
  EXPECT_EQ(nb->ActivePage(), "Welcome");
  nb->SetActivePage("inner");
  EXPECT_EQ(nb->PageIndex(), 1);
  for (int page = 0; page < 3; ++page)
    for (TEdit* e : edits[page]) {
      EXPECT_EQ(e->Showing(), page == 1);
      EXPECT_EQ(IsWindowVisible(e->Handle()), page == 1);
      EXPECT_EQ(e->CanFocus(), page == 1);
    }
  // Tab walks the form: the visible page's two edits, never another page's
  before->SetFocus();
  std::vector<TWinControl*> walk;
  for (int i = 0; i < 5; ++i) {
    InputKeyStroke(VK_TAB);
    Application()->ProcessMessages();
    walk.push_back(Focused());
  }
  EXPECT_EQ(walk, (std::vector<TWinControl*>{edits[1][0], edits[1][1], after, before, edits[1][0]}));
  // and back with Shift+Tab
  InputKeyStroke(VK_TAB, {VK_SHIFT});
  Application()->ProcessMessages();
  EXPECT_EQ(Focused(), before);
}

TEST_F(NotebookTest, ASwitchAwayFromTheFocusedPageFocusesTheNewPage) {
  ShowForm();
  edits[0][1]->SetFocus();
  nb->SetPageIndex(2);
  EXPECT_EQ(Focused(), edits[2][0]);
  // a switch while the focus is outside the notebook leaves it there
  after->SetFocus();
  nb->SetPageIndex(0);
  EXPECT_EQ(Focused(), after);
  // indexes outside the pages change nothing; pages keep their controls
  for (int bad : {-1, 3, 99}) nb->SetPageIndex(bad);
  EXPECT_EQ(nb->PageIndex(), 0);
  nb->SetActivePage("no such page");
  EXPECT_EQ(nb->PageIndex(), 0);
  EXPECT_EQ(edits[2][0]->Parent(), nb->Page(2));
}

TEST_F(NotebookTest, PageNamesAreItsPagesAndDeletingTheActiveOneShowsANeighbour) {
  ShowForm();
  EXPECT_EQ(nb->Pages().Count(), 3);
  EXPECT_EQ(nb->Pages().Objects(1), nb->Page(1));
  nb->Pages().Put(1, "Middle");
  EXPECT_EQ(nb->Page(1)->Caption(), "Middle");
  nb->SetPageIndex(1);
  edits[1][0]->SetFocus();
  nb->Pages().Delete(1);  // the page's edits go with it
  EXPECT_EQ(nb->PageCount(), 2);
  EXPECT_EQ(nb->ActivePage(), "Finish");
  EXPECT_TRUE(nb->Page(1)->Showing());
  nb->Pages().Insert(0, "First");
  EXPECT_EQ(nb->PageIndex(), 2) << "the active page keeps its place among the others";
  EXPECT_EQ(nb->ActivePage(), "Finish");
  nb->Pages().Clear();
  EXPECT_EQ(nb->PageIndex(), -1);
  EXPECT_EQ(nb->ActivePage(), "");
  form->SelectNext(nullptr, true, true);  // the focus finds its way without the pages
}

// ---------------------------------------------------------------- tab control

class TabControlTest : public ComCtrlsTest {
protected:
  void SetUp() override {
    ComCtrlsTest::SetUp();
    tabs = Add<TTabControl>(10, 10, 300, 200);
    for (const char* t : {"COM3", "COM4", "COM5"}) tabs->Tabs().Add(t);
    inside = new TEdit(form);
    inside->SetParent(tabs);
    TRect d = tabs->DisplayRect();
    inside->SetBounds(d.Left + 10, d.Top + 10, 100, 22);
    inside->SetTabStop(true);
    outside = Add<TEdit>(10, 230, 100, 22);
    outside->SetTabStop(true);
    tabs->OnChanging = [this](TObject*, bool& allow) {
      events.push_back("changing " + std::to_string(tabs->TabIndex()));
      allow = allowChange;
    };
    tabs->OnChange = [this](TObject*) { events.push_back("change " + std::to_string(tabs->TabIndex())); };
  }
  void ClickTab(int i) {
    TRect r = tabs->TabRect(i);
    Click(tabs, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  }
  void Keys(Word vk, std::vector<Word> mods = {}) {
    InputKeyStroke(vk, std::move(mods));
    Application()->ProcessMessages();
  }
  TTabControl* tabs = nullptr;
  TEdit* inside = nullptr;
  TEdit* outside = nullptr;
  std::vector<String> events;
  bool allowChange = true;
};

TEST_F(TabControlTest, AClickAsksOnChangingWhichMayRefuseAndKeepTheTab) {
  ShowForm();
  EXPECT_EQ(tabs->TabIndex(), 0) << "the first tab added is selected";
  ClickTab(2);
  EXPECT_EQ(tabs->TabIndex(), 2);
  EXPECT_EQ(events, (std::vector<String>{"changing 0", "change 2"}));
  EXPECT_EQ(FindControl(GetFocus()), tabs) << "a click focuses the tabs";
  events.clear();
  allowChange = false;
  ClickTab(1);
  EXPECT_EQ(tabs->TabIndex(), 2);
  EXPECT_EQ(events, std::vector<String>{"changing 2"});
  // the selected tab again: no events at all
  events.clear();
  allowChange = true;
  ClickTab(2);
  EXPECT_TRUE(events.empty());
}

TEST_F(TabControlTest, ArrowsWhileFocusedAndCtrlTabFromInsideChangeTheTab) {
  ShowForm();
  tabs->SetFocus();
  Keys(VK_RIGHT);
  Keys(VK_RIGHT);
  Keys(VK_RIGHT);  // the last tab: no further, no wrap
  EXPECT_EQ(tabs->TabIndex(), 2);
  Keys(VK_LEFT);
  EXPECT_EQ(tabs->TabIndex(), 1);
  EXPECT_EQ(FindControl(GetFocus()), tabs) << "arrows stay with the tabs, the focus does not move on";
  // Ctrl+Tab from a control inside wraps round; Ctrl+Shift+Tab goes back
  inside->SetFocus();
  events.clear();
  Keys(VK_TAB, {VK_CONTROL});
  Keys(VK_TAB, {VK_CONTROL});
  EXPECT_EQ(tabs->TabIndex(), 0);
  Keys(VK_TAB, {VK_CONTROL, VK_SHIFT});
  EXPECT_EQ(tabs->TabIndex(), 2);
  EXPECT_EQ(events, (std::vector<String>{"changing 1", "change 2", "changing 2", "change 0", "changing 0", "change 2"}));
  EXPECT_EQ(FindControl(GetFocus()), inside);
  // refused from the keyboard as well
  allowChange = false;
  Keys(VK_TAB, {VK_CONTROL});
  EXPECT_EQ(tabs->TabIndex(), 2);
  // Ctrl+Tab with the focus elsewhere is not the tabs' key
  allowChange = true;
  outside->SetFocus();
  Keys(VK_TAB, {VK_CONTROL});
  EXPECT_EQ(tabs->TabIndex(), 2);
}

TEST_F(TabControlTest, CodeSetsTheTabQuietlyAndTheListKeepsTheIndexValid) {
  ShowForm();
  tabs->SetTabIndex(1);
  EXPECT_EQ(tabs->TabIndex(), 1);
  for (int bad : {-5, 3, 100}) {
    tabs->SetTabIndex(bad);
    EXPECT_EQ(tabs->TabIndex(), -1);
  }
  EXPECT_TRUE(events.empty());
  tabs->SetTabIndex(2);
  tabs->Tabs().Delete(2);
  EXPECT_EQ(tabs->TabIndex(), 1);
  tabs->Tabs().Clear();
  EXPECT_EQ(tabs->TabIndex(), -1);
  Keys(VK_TAB, {VK_CONTROL});  // no tabs: nothing to change, nothing breaks
  tabs->Tabs().Add("COM9");
  EXPECT_EQ(tabs->TabIndex(), 0);
  EXPECT_TRUE(events.empty());
  // the controls sit inside the pane, below the tabs
  TRect d = tabs->DisplayRect();
  EXPECT_GT(d.Top, tabs->TabRect(0).Bottom);
  EXPECT_TRUE(d.Contains({inside->Left(), inside->Top()}));
}

TEST_F(TabControlTest, LabelsAndBoxesOnAThemedPaneShowThePaneThroughAndKeepTheirColourWithout) {
  TRect d = tabs->DisplayRect();
  auto* label = new TLabel(form);
  label->SetAutoSize(false);
  label->SetCaption("A&ddress");
  label->SetBounds(d.Left + 10, d.Top + 50, 120, 16);
  label->SetParent(tabs);
  auto* check = new TCheckBox(form);
  check->SetCaption("&Enabled");
  check->SetBounds(d.Left + 10, d.Top + 80, 120, 17);
  check->SetParent(tabs);
  for (bool themed : {true, false}) {
    SCOPED_TRACE(themed ? "themed" : "classic");
    SetThemeActive(themed);
    ShowForm();
    tabs->Invalidate();
    check->Invalidate();
    Application()->ProcessMessages();
    // right of the captions: nothing of the controls' own there
    COLORREF pane = PixelOf(tabs, d.Left + 150, d.Top + 60);
    COLORREF face = ColorToRGB(clBtnFace);
    if (themed) {
      EXPECT_NE(pane, face) << "the themed pane is no plain face colour";
    }
    EXPECT_EQ(PixelOf(label, 110, 8), themed ? pane : face);
    EXPECT_EQ(PixelOf(check, 110, 8), themed ? pane : face);
    if (const char* dir = std::getenv("QM_GUI_PNG_DIR"))
      form->SaveToPng(String(dir) + (themed ? "/tab_pane_themed.png" : "/tab_pane_classic.png"));
  }
}

// ---------------------------------------------------------------- tool bar

class ToolBarTest : public ComCtrlsTest {
protected:
  void SetUp() override {
    ComCtrlsTest::SetUp();
    images = new TImageList(64, 32, form);
    TBitmap bmp;
    bmp.SetSize(64 * 4, 32);
    bmp.Canvas().Brush().SetColor(clWhite);
    bmp.Canvas().FillRect(TRect(0, 0, 256, 32));
    for (int i = 0; i < 4; ++i) {
      bmp.Canvas().Brush().SetColor(TColor(RGB(200 - 40 * i, 40 * i, 90)));
      bmp.Canvas().FillRect(TRect(64 * i + 16, 4, 64 * i + 48, 28));
    }
    images->AddMasked(&bmp, clWhite);
    bar = new TToolBar(form);
    bar->SetParent(form);
    bar->SetAutoSize(true);
    bar->SetButtonWidth(71);
    bar->SetButtonHeight(52);
    bar->SetShowCaptions(true);
    bar->SetImages(images);
    int i = 0;
    for (const char* caption : {"Connect", "Stop", "Refresh", "View"}) {
      auto* b = new TToolButton(form);
      b->SetParent(bar);
      b->SetCaption(caption);
      b->SetImageIndex(i++);
      buttons.push_back(b);
    }
  }
  TImageList* images = nullptr;
  TToolBar* bar = nullptr;
  std::vector<TToolButton*> buttons;
};

TEST_F(ToolBarTest, ButtonsLineUpInOrderAndTheBarWrapsAndSizesItself) {
  ShowForm();
  EXPECT_EQ(bar->Align(), alTop);
  EXPECT_EQ(bar->Width(), form->ClientWidth());
  int x = 0;
  for (TToolButton* b : buttons) {
    EXPECT_EQ(b->Left(), x);
    EXPECT_EQ(b->Top(), 2);
    EXPECT_EQ(b->Width(), 71);
    EXPECT_EQ(b->Height(), 52);
    x += 71;
  }
  EXPECT_EQ(bar->Height(), 2 + 52 + 2);
  // too narrow for all four: two rows, the bar grows
  form->SetWidth(71 * 2 + 30);
  EXPECT_EQ(buttons[2]->Left(), 0);
  EXPECT_EQ(buttons[2]->Top(), 2 + 52);
  EXPECT_EQ(bar->Height(), 2 + 2 * 52 + 2);
  // a hidden button leaves its place, a freed one too
  form->SetWidth(400);
  buttons[1]->SetVisible(false);
  EXPECT_EQ(buttons[2]->Left(), 71);
  delete buttons[0];
  buttons.erase(buttons.begin());
  EXPECT_EQ(bar->ButtonCount(), 3);
  EXPECT_EQ(buttons[1]->Left(), 0);
  // a separator is narrow; a caption wider than the button widens them all
  auto* sep = new TToolButton(form);
  sep->SetStyle(tbsSeparator);
  sep->SetParent(bar);
  EXPECT_EQ(sep->Width(), 8);
  buttons[1]->SetCaption("A much longer caption here");
  EXPECT_GT(buttons[2]->Width(), 71);
  EXPECT_EQ(buttons[2]->Width(), buttons[1]->Width());
}

TEST_F(ToolBarTest, AButtonFollowsItsActionRunsItOncePerClickAndNotWhenDisabled) {
  auto* list = new TActionList(form);
  int runs = 0;
  TAction* connect = list->Add("Connect", [&](TObject*) { ++runs; });
  connect->SetImageIndex(2);
  connect->SetHint("Connect to the selected site");
  buttons[0]->SetAction(connect);
  ShowForm();
  EXPECT_EQ(buttons[0]->Caption(), "Connect");
  EXPECT_EQ(buttons[0]->ImageIndex(), 2);
  EXPECT_EQ(buttons[0]->Hint, "Connect to the selected site");
  Click(buttons[0], 30, 20);
  EXPECT_EQ(runs, 1);
  connect->SetEnabled(false);
  EXPECT_FALSE(buttons[0]->Enabled());
  Click(buttons[0], 30, 20);
  EXPECT_EQ(runs, 1);
  connect->SetEnabled(true);
  connect->SetCaption("Go");
  connect->SetChecked(true);
  EXPECT_EQ(buttons[0]->Caption(), "Go");
  EXPECT_TRUE(buttons[0]->Down());
  connect->SetVisible(false);
  EXPECT_FALSE(buttons[0]->Visible());
  EXPECT_EQ(buttons[1]->Left(), 0) << "the hidden button's place is taken";
  connect->SetVisible(true);
  // a press that leaves the button before the release runs nothing
  TPoint p = buttons[0]->ClientToScreen({30, 20});
  InputMouseMove(p.X, p.Y);
  InputMouseButton(ibLeft, true);
  InputMouseMove(p.X, p.Y + 200);
  InputMouseButton(ibLeft, false);
  Application()->ProcessMessages();
  EXPECT_EQ(runs, 1);
  // the action going first leaves the button as it was, and harmless
  delete connect;
  EXPECT_EQ(buttons[0]->Caption(), "Go");
  Click(buttons[0], 30, 20);
  EXPECT_EQ(runs, 1);
}

TEST_F(ToolBarTest, TheButtonUnderTheMouseIsHotAndShowsItsHint) {
  buttons[1]->Hint = "Disconnect from the site";
  buttons[2]->SetEnabled(false);
  ShowForm();
  TPoint p = buttons[1]->ClientToScreen({30, 20});
  InputMouseMove(p.X, p.Y);
  Idle();
  EXPECT_TRUE(buttons[1]->Hot());
  Application()->ActivateHint(p);
  ASSERT_NE(Application()->HintWindow(), nullptr);
  EXPECT_EQ(Application()->HintWindow()->Text(), "Disconnect from the site");
  Application()->CancelHint();
  p = buttons[2]->ClientToScreen({30, 20});
  InputMouseMove(p.X, p.Y);
  Idle();
  EXPECT_FALSE(buttons[1]->Hot());
  EXPECT_FALSE(buttons[2]->Hot()) << "a disabled button is never hot";
}

// ---------------------------------------------------------------- status bar

TEST_F(ComCtrlsTest, StatusBarPanelsReachTheGripAndSimpleModeShowsOneText) {
  form->SetBorderStyle(bsSizeable);
  auto* sb = new TStatusBar(form);
  sb->SetParent(form);
  TStatusPanel* relays = sb->Panels().Add();
  relays->SetWidth(120);
  relays->SetText("RelayServers 0/0");
  TStatusPanel* site = sb->Panels().Add();
  site->SetWidth(50);
  site->SetText("Connected to");
  ShowForm();
  EXPECT_EQ(sb->Align(), alBottom);
  EXPECT_EQ(sb->Top() + sb->Height(), form->ClientHeight());
  TRect grip = sb->GripRect();
  ASSERT_FALSE(grip.IsEmpty());
  EXPECT_EQ(grip.Right, sb->Width());
  EXPECT_EQ(sb->PanelRect(0).Left, 0);
  EXPECT_EQ(sb->PanelRect(0).Right, 118);
  EXPECT_EQ(sb->PanelRect(1).Left, 120);
  EXPECT_EQ(sb->PanelRect(1).Right, grip.Left) << "the last panel reaches the grip";
  for (bool themed : {false, true}) {
    SetThemeActive(themed);
    sb->Repaint();
    // the grip draws something of its own in its corner
    EXPECT_NE(PixelOf(sb, sb->Width() - 4, sb->Height() - 4), PixelOf(sb, sb->Width() - 4, 3));
    if (!PngDir().empty()) {
      EXPECT_TRUE(SaveWindowImage(form->Handle(), PngDir() + "/qm_statusbar_" + (themed ? "themed" : "classic") + ".png"));
    }
  }
  // simple mode: one text over the whole bar; the panels stay for later
  sb->SetSimplePanel(true);
  sb->SetSimpleText("Disconnected");
  EXPECT_EQ(sb->PanelRect(0), sb->PanelRect(-1));
  EXPECT_EQ(sb->Panels().Count(), 2);
  // a form that cannot be sized, or a bar away from the corner: no grip
  form->SetBorderStyle(bsDialog);
  EXPECT_TRUE(sb->GripRect().IsEmpty());
  form->SetBorderStyle(bsSizeable);
  sb->SetAlign(alTop);
  EXPECT_TRUE(sb->GripRect().IsEmpty());
  sb->SetAlign(alBottom);
  sb->SetSizeGrip(false);
  EXPECT_TRUE(sb->GripRect().IsEmpty());
  EXPECT_EQ(sb->PanelRect(-1).Right, sb->Width());
}

TEST_F(ComCtrlsTest, StatusBarTextShowsAmpersandsAsTheyAre) {
  auto* sb = new TStatusBar(form);
  sb->SetParent(form);
  sb->SetSimplePanel(true);
  ShowForm();
  // the same text with and without "&": the "&" itself shows (a mnemonic would
  // only underline the next letter)
  auto ink = [&](const String& text) {
    sb->SetSimpleText(text);
    sb->Repaint();
    int n = 0;
    COLORREF face = GetSysColor(COLOR_BTNFACE);
    for (int x = 0; x < 120; ++x)
      for (int y = 4; y < sb->Height() - 3; ++y)
        if (PixelOf(sb, x, y) != face) ++n;
    return n;
  };
  EXPECT_GT(ink("R&D ready"), ink("RD ready") + 10);
}

TEST_F(ComCtrlsTest, OddTextsPaintWithoutHarm) {
  // a lone "&", invalid UTF-8 and a 100,000-character text without blanks
  const String odd[] = {"&", "a&", "\xff\xfe\x80", String(100000, 'W')};
  auto* sb = new TStatusBar(form);
  sb->SetParent(form);
  sb->Panels().Add()->SetWidth(100);
  sb->Panels().Add();
  auto* tabs = Add<TTabControl>(10, 10, 300, 100);
  auto* bar = new TToolBar(form);
  bar->SetParent(form);
  bar->SetShowCaptions(true);
  auto* button = new TToolButton(form);
  button->SetParent(bar);
  ShowForm();
  for (const String& text : odd) {
    sb->Panels()[0]->SetText(text);
    sb->Panels()[1]->SetText(text);
    tabs->Tabs().Add(text);
    button->SetCaption(text);
    form->Repaint();
  }
  EXPECT_EQ(tabs->Tabs().Count(), 4);
  EXPECT_EQ(tabs->IndexOfTabAt(tabs->TabRect(1).Left + 2, tabs->TabRect(1).Top + 5), 1);
}

// ---------------------------------------------------------------- looks

// Every control in each look, enabled and disabled, with hot, pressed and
// checked buttons, saved for looking at when QM_GUI_PNG_DIR is set.
TEST_F(ToolBarTest, EachControlPaintsInBothLooksEnabledAndDisabled) {
  form->SetBounds(100, 100, 420, 330);
  buttons[1]->SetDown(true);
  buttons[3]->SetEnabled(false);
  auto* sb = new TStatusBar(form);
  sb->SetParent(form);
  sb->Panels().Add()->SetText("RelayServers 1/2");
  sb->Panels()[0]->SetWidth(120);
  sb->Panels().Add()->SetText("Connected to SITE - Example");
  auto* pb = Add<TProgressBar>(10, 80, 180, 18);
  pb->SetMax(5);
  pb->SetPosition(3);
  auto* pbs = Add<TProgressBar>(200, 80, 180, 18);
  pbs->SetSmooth(true);
  pbs->SetPosition(60);
  auto* tc = Add<TTabControl>(10, 110, 390, 140);
  for (const char* t : {"COM3", "COM4", "COM5"}) tc->Tabs().Add(t);
  tc->SetTabIndex(1);
  auto* e = new TEdit(form);
  e->SetParent(tc);
  e->SetBounds(20, 40, 120, 22);
  ShowForm();
  TPoint hot = buttons[0]->ClientToScreen({30, 20});
  InputMouseMove(hot.X, hot.Y);
  Idle();
  ASSERT_TRUE(buttons[0]->Hot());
  String dir = PngDir();
  for (bool themed : {false, true})
    for (bool enabled : {true, false}) {
      SetThemeActive(themed);
      for (TControl* c : std::vector<TControl*>{pb, pbs, tc, sb}) c->SetEnabled(enabled);
      form->Repaint();
      Application()->ProcessMessages();
      // the disabled button's image is drawn grey: it differs from an enabled one's
      EXPECT_NE(PixelOf(buttons[3], 35, 15), PixelOf(buttons[0], 35, 15));
      if (!dir.empty()) {
        String name = dir + "/qm_comctrls_" + (themed ? "themed" : "classic") + (enabled ? "" : "_disabled") + ".png";
        EXPECT_TRUE(form->SaveToPng(name));
      }
    }
  // a held button, pressed under the mouse
  SetThemeActive(false);
  InputMouseButton(ibLeft, true);
  Application()->ProcessMessages();
  form->Repaint();
  if (!dir.empty()) {
    EXPECT_TRUE(form->SaveToPng(dir + "/qm_comctrls_pressed.png"));
  }
  InputMouseMove(hot.X, hot.Y + 300);
  InputMouseButton(ibLeft, false);
  Application()->ProcessMessages();
}

}  // namespace
