// Page control and tab sheets: which page shows, hidden tabs, the user's
// changes by mouse and keys with the focus, and what it paints in both looks.
#include "test_stdctrls_support.h"

#include <cstdlib>

#include "platform/gui/ComCtrls.h"
#include "platform/gui/UxTheme.h"

using namespace guitest;
using namespace stdtest;

namespace {

class PageControlTest : public FormTest {
protected:
  void SetUp() override {
    FormTest::SetUp();
    pc = Add<TPageControl>(10, 10, 300, 200);
    for (const char* caption : {"General", "Columns", "Bands"}) {
      auto* sheet = new TTabSheet(form);
      sheet->SetCaption(caption);
      sheet->SetPageControl(pc);
      auto* edit = new TEdit(form);
      edit->SetParent(sheet);
      edit->SetBounds(10, 10, 100, 22);
      edit->SetTabStop(true);
      sheets.push_back(sheet);
      edits.push_back(edit);
    }
    pc->OnChanging = [this](TObject*, bool& allow) {
      events.push_back("changing " + Name(pc->ActivePage()));
      allow = allowChange;
    };
    pc->OnChange = [this](TObject*) { events.push_back("change " + Name(pc->ActivePage())); };
  }
  void TearDown() override {
    SetThemeActive(true);
    FormTest::TearDown();
  }
  static String Name(TTabSheet* s) { return s ? s->Caption() : String("none"); }
  void ShowForm() {
    form->Show();
    Application()->ProcessMessages();
  }
  // The captions of the tabs, in order, and which page shows.
  String TabsText() {
    String t;
    for (int i = 0; i < pc->Tabs().Count(); ++i) t += (i ? "," : "") + pc->Tabs().Get(i);
    return t;
  }
  std::vector<TTabSheet*> ShownPages() {
    std::vector<TTabSheet*> shown;
    for (TTabSheet* s : sheets)
      if (s->Visible()) shown.push_back(s);
    return shown;
  }
  void ClickTab(int i) {
    TRect r = pc->TabRect(i);
    TPoint p = pc->ClientToScreen({(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
    InputMouseMove(p.X, p.Y);
    InputMouseButton(ibLeft, true);
    InputMouseButton(ibLeft, false);
    Application()->ProcessMessages();
  }
  void Keys(Word vk, std::vector<Word> mods = {}) {
    InputKeyStroke(vk, std::move(mods));
    Application()->ProcessMessages();
  }
  TPageControl* pc = nullptr;
  std::vector<TTabSheet*> sheets;
  std::vector<TEdit*> edits;
  std::vector<String> events;
  bool allowChange = true;
};

TEST_F(PageControlTest, TheFirstPageShowsAndCodeChoosesPagesQuietly) {
  ShowForm();
  EXPECT_EQ(pc->PageCount(), 3);
  EXPECT_EQ(pc->ActivePage(), sheets[0]);
  EXPECT_EQ(ShownPages(), std::vector<TTabSheet*>{sheets[0]});
  EXPECT_EQ(TabsText(), "General,Columns,Bands");
  // a page fills the pane under the tabs
  TRect d = pc->DisplayRect();
  EXPECT_EQ(sheets[0]->BoundsRect(), d);
  EXPECT_GT(d.Top, pc->TabRect(0).Bottom - 1);

  pc->SetActivePage(sheets[2]);
  EXPECT_EQ(pc->ActivePage(), sheets[2]);
  EXPECT_EQ(pc->ActivePageIndex(), 2);
  EXPECT_EQ(pc->TabIndex(), 2);
  EXPECT_EQ(ShownPages(), std::vector<TTabSheet*>{sheets[2]});
  // a sheet of no control, or of another one, changes nothing
  TTabSheet stray(nullptr);
  pc->SetActivePage(&stray);
  EXPECT_EQ(pc->ActivePage(), sheets[2]);
  pc->SetActivePageIndex(1);
  EXPECT_EQ(pc->ActivePage(), sheets[1]);
  pc->SetActivePage(nullptr);
  EXPECT_EQ(pc->ActivePage(), nullptr);
  EXPECT_EQ(pc->TabIndex(), -1);
  EXPECT_TRUE(ShownPages().empty());
  EXPECT_TRUE(events.empty()) << "code raises neither OnChanging nor OnChange";
  // a caption change is the tab's text at once
  sheets[1]->SetCaption("Fields");
  EXPECT_EQ(TabsText(), "General,Fields,Bands");
}

TEST_F(PageControlTest, HiddenTabsNeitherShowNorCountAndTheActiveOneHandsOver) {
  ShowForm();
  pc->SetActivePage(sheets[1]);
  struct {
    const char* what;
    int sheet;
    bool visible;
    const char* tabs;
    int active;  // the sheet active afterwards, -1 none
    int tabIndexOfLast;
  } steps[] = {
      {"hide an inactive tab", 0, false, "Columns,Bands", 1, 1},
      {"hide the active tab: the page now at its place", 1, false, "Bands", 2, 0},
      {"hide the last tab: no page", 2, false, "", -1, -1},
      {"show one again: it becomes active", 1, true, "Columns", 1, -1},
      {"show the first again at its place", 0, true, "General,Columns", 1, -1},
      {"and the last", 2, true, "General,Columns,Bands", 1, 2},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    sheets[size_t(s.sheet)]->SetTabVisible(s.visible);
    EXPECT_EQ(TabsText(), s.tabs);
    TTabSheet* active = s.active < 0 ? nullptr : sheets[size_t(s.active)];
    EXPECT_EQ(pc->ActivePage(), active);
    EXPECT_EQ(ShownPages(), active ? std::vector<TTabSheet*>{active} : std::vector<TTabSheet*>{});
    EXPECT_EQ(sheets[2]->TabIndex(), s.tabIndexOfLast);
    EXPECT_EQ(sheets[2]->PageIndex(), 2) << "a hidden tab keeps its page's place";
  }
  // a page whose tab is hidden cannot be made active
  sheets[0]->SetTabVisible(false);
  pc->SetActivePage(sheets[0]);
  EXPECT_EQ(pc->ActivePage(), sheets[1]);
  EXPECT_FALSE(sheets[0]->Visible());
  EXPECT_TRUE(events.empty());
}

TEST_F(PageControlTest, AClickOrCtrlTabAsksOnChangingShowsThePageThenTellsOnChange) {
  ShowForm();
  edits[0]->SetFocus();
  ClickTab(2);
  EXPECT_EQ(pc->ActivePage(), sheets[2]);
  EXPECT_EQ(events, (std::vector<String>{"changing General", "change Bands"}))
      << "OnChange sees the new page active";
  events.clear();
  allowChange = false;
  ClickTab(1);
  EXPECT_EQ(pc->ActivePage(), sheets[2]);
  EXPECT_EQ(events, std::vector<String>{"changing Bands"});
  // Ctrl+Tab from inside a page skips the hidden tab and wraps; the focus
  // goes to the new page's first control
  allowChange = true;
  sheets[0]->SetTabVisible(false);
  edits[2]->SetFocus();
  events.clear();
  Keys(VK_TAB, {VK_CONTROL});
  EXPECT_EQ(pc->ActivePage(), sheets[1]);
  EXPECT_EQ(FindControl(GetFocus()), edits[1]);
  Keys(VK_TAB, {VK_CONTROL, VK_SHIFT});
  EXPECT_EQ(pc->ActivePage(), sheets[2]);
  EXPECT_EQ(FindControl(GetFocus()), edits[2]);
  EXPECT_EQ(events, (std::vector<String>{"changing Bands", "change Columns", "changing Columns", "change Bands"}));
  // SelectNextPage is the user's change as well
  events.clear();
  pc->SelectNextPage(true);
  EXPECT_EQ(pc->ActivePage(), sheets[1]);
  EXPECT_EQ(events, (std::vector<String>{"changing Bands", "change Columns"}));
  EXPECT_EQ(pc->FindNextPage(sheets[1], true, false), sheets[2]);
  EXPECT_EQ(pc->FindNextPage(sheets[2], true, false), sheets[0]);
  EXPECT_EQ(pc->FindNextPage(sheets[2], true, true), sheets[1]);
}

TEST_F(PageControlTest, PagesLeaveMoveAndGoWithoutLosingTheActivePage) {
  ShowForm();
  pc->SetActivePage(sheets[1]);
  // moving a page keeps it active
  sheets[1]->SetPageIndex(0);
  EXPECT_EQ(TabsText(), "Columns,General,Bands");
  EXPECT_EQ(pc->ActivePage(), sheets[1]);
  EXPECT_EQ(pc->TabIndex(), 0);
  // the focused active page goes to another control: the page at its tab shows
  auto* other = Add<TPageControl>(10, 220, 300, 70);
  edits[1]->SetFocus();
  sheets[1]->SetPageControl(other);
  EXPECT_EQ(sheets[1]->PageControl(), other);
  EXPECT_EQ(other->ActivePage(), sheets[1]);
  EXPECT_EQ(TabsText(), "General,Bands");
  EXPECT_EQ(pc->ActivePage(), sheets[0]);
  EXPECT_TRUE(sheets[0]->Visible());
  // a freed active page: its neighbour shows
  pc->SetActivePage(sheets[2]);
  delete sheets[2];
  sheets.erase(sheets.begin() + 2);
  EXPECT_EQ(pc->ActivePage(), sheets[0]);
  EXPECT_EQ(pc->PageCount(), 1);
  // the control goes with its pages; nothing points at it afterwards
  delete pc;
  pc = nullptr;
  EXPECT_EQ(other->PageCount(), 1);
  Application()->ProcessMessages();
}

TEST_F(PageControlTest, PaintsInBothLooksWithThePageOnThePane) {
  form->SetBounds(100, 100, 330, 230);
  sheets[2]->SetTabVisible(false);
  pc->SetActivePage(sheets[1]);
  ShowForm();
  String dir = std::getenv("QM_GUI_PNG_DIR") ? String(std::getenv("QM_GUI_PNG_DIR")) : String();
  TRect d = pc->DisplayRect();
  for (bool themed : {false, true})
    for (int state = 0; state < 3; ++state) {  // enabled, focused, disabled
      SCOPED_TRACE(testing::Message() << (themed ? "themed" : "classic") << " state " << state);
      SetThemeActive(themed);
      pc->SetEnabled(state != 2);
      if (state == 1) pc->SetFocus();
      else if (state == 0) edits[1]->SetFocus();
      form->Repaint();
      Application()->ProcessMessages();
      UpdateWindow(form->Handle());
      // the page shows the pane's face (themed) or the face colour (classic)
      // beside its edit; the pane's border is not the page
      COLORREF page = GetWindowPixel(form->Handle(), pc->Left() + d.Left + 200, pc->Top() + d.Top + 100);
      COLORREF face = ColorToRGB(clBtnFace);
      if (themed) EXPECT_NE(page, face);
      else EXPECT_EQ(page, face);
      // two tabs: nothing is drawn where a third would be
      TRect second = pc->TabRect(1);
      EXPECT_TRUE(pc->TabRect(2).IsEmpty());
      COLORREF past = GetWindowPixel(form->Handle(), pc->Left() + second.Right + 20, pc->Top() + 8);
      EXPECT_EQ(past, face);
      if (!dir.empty()) {
        String name = dir + "/page_control_" + (themed ? "themed" : "classic") +
                      (state == 0 ? "" : state == 1 ? "_focused" : "_disabled") + ".png";
        EXPECT_TRUE(form->SaveToPng(name));
      }
    }
}

// A child window of the control made anew (a new border, a new style) while
// the tabs show: its first painting asks the control for the pane under it,
// and the tabs keep their captions after that, in both looks.
TEST_F(PageControlTest, TabsKeepTheirCaptionsWhenAChildWindowIsMadeAnew) {
  form->SetBounds(100, 100, 330, 230);
  auto* list = new TListBox(form);
  list->SetParent(sheets[0]);
  list->SetBounds(10, 40, 150, 80);
  ShowForm();
  auto inkIn = [&](TRect tab) {
    int ink = 0;
    for (int x = tab.Left; x < tab.Right; ++x)
      for (int y = tab.Top; y < tab.Bottom; ++y)
        if (GetWindowPixel(form->Handle(), pc->Left() + x, pc->Top() + y) == ColorToRGB(clBtnText)) ++ink;
    return ink;
  };
  for (bool themed : {true, false}) {
    SCOPED_TRACE(themed ? "themed" : "classic");
    SetThemeActive(themed);
    form->Repaint();
    Application()->ProcessMessages();
    UpdateWindow(form->Handle());
    std::vector<int> before;
    for (int i = 0; i < 3; ++i) before.push_back(inkIn(pc->TabRect(i)));
    for (int i = 0; i < 3; ++i) ASSERT_GT(before[size_t(i)], 0) << "tab " << i;
    // a new border makes the list's window again
    list->SetBorderStyle(list->BorderStyle() == bsSingle ? bsNone : bsSingle);
    Application()->ProcessMessages();
    UpdateWindow(form->Handle());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(inkIn(pc->TabRect(i)), before[size_t(i)]) << "tab " << i;
  }
}

}  // namespace
