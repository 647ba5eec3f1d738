// The list box window class and the class library's list box.
#include "test_stdctrls_support.h"

#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

using namespace guitest;
using namespace stdtest;

namespace {

class ListBoxTest : public FormTest {
protected:
  void SetUp() override {
    FormTest::SetUp();
    box = Add<TListBox>(10, 10, 150, 104);
  }
  void Click(int index, WPARAM keys) {
    TRect r = box->ItemRect(index);
    LPARAM at = MAKELPARAM(r.Left + 5, r.Top + 1);
    SendMessage(box->Handle(), WM_LBUTTONDOWN, MK_LBUTTON | keys, at);
    SendMessage(box->Handle(), WM_LBUTTONUP, keys, at);
  }
  std::vector<int> SelectedItems() {
    std::vector<int> out;
    for (int i = 0; i < box->Count(); ++i)
      if (box->Selected(i)) out.push_back(i);
    return out;
  }
  TListBox* box = nullptr;
};

TEST_F(ListBoxTest, OwnerDrawnVariableHeightsPlaceItemsAndHitTestAtTheirBorders) {
  box->SetStyle(lbOwnerDrawVariable);
  box->OnMeasureItem = [](TWinControl*, int index, int& h) { h = 10 + 10 * index; };
  std::vector<std::pair<int, TRect>> drawn;
  box->OnDrawItem = [&](TWinControl*, int index, TRect r, TOwnerDrawState) { drawn.push_back({index, r}); };
  for (const char* s : {"a", "b", "c", "d", "e"}) box->Items().Add(s);
  form->Show();
  Pump();
  // heights 10, 20, 30, 40: tops 0, 10, 30, 60; the fourth ends beyond the client area (100 high)
  EXPECT_EQ(box->ItemRect(0), TRect(0, 0, box->ClientWidth(), 10));
  EXPECT_EQ(box->ItemRect(2), TRect(0, 30, box->ClientWidth(), 60));
  struct TCase {
    int y, item;
  };
  for (TCase c : {TCase{0, 0}, TCase{9, 0}, TCase{10, 1}, TCase{29, 1}, TCase{30, 2}, TCase{59, 2}, TCase{60, 3},
                  TCase{99, 3}})
    EXPECT_EQ(box->ItemAtPos({5, c.y}, true), c.item) << c.y;
  EXPECT_EQ(box->ItemAtPos({5, 200}, true), -1);
  EXPECT_EQ(box->ItemAtPos({5, 200}, false), 5);
  EXPECT_EQ(box->ItemAtPos({-1, 5}, true), -1);
  ASSERT_GE(drawn.size(), 4u);
  EXPECT_EQ(drawn[1], std::make_pair(1, TRect(0, 10, box->ClientWidth(), 30)));
  // scrolled down one item, the second item is at the top
  box->SetTopIndex(1);
  EXPECT_EQ(box->ItemAtPos({5, 0}, true), 1);
  EXPECT_EQ(box->ItemRect(1).Top, 0);
}

TEST_F(ListBoxTest, ExtendedSelectionWithShiftAndCtrlClicksAndKeys) {
  box->SetMultiSelect(true);
  for (int i = 0; i < 6; ++i) box->Items().Add("item " + IntToStr(i));
  form->Show();
  Pump();
  int clicks = 0;
  box->OnClick = [&](TObject*) { ++clicks; };
  Click(1, 0);
  EXPECT_EQ(SelectedItems(), (std::vector<int>{1}));
  Click(4, MK_SHIFT);
  EXPECT_EQ(SelectedItems(), (std::vector<int>{1, 2, 3, 4}));
  Click(2, MK_CONTROL);
  EXPECT_EQ(SelectedItems(), (std::vector<int>{1, 3, 4}));
  Click(5, MK_CONTROL);
  EXPECT_EQ(SelectedItems(), (std::vector<int>{1, 3, 4, 5}));
  // a plain shift click ranges from the last anchor and drops the rest
  Click(3, MK_SHIFT);
  EXPECT_EQ(SelectedItems(), (std::vector<int>{3, 4, 5}));
  EXPECT_EQ(box->SelCount(), 3);
  EXPECT_EQ(box->ItemIndex(), 3);
  EXPECT_EQ(clicks, 5);
  // keys move the caret; with Shift they extend from the anchor
  box->SetFocus();
  Pump();
  Click(0, 0);
  InputKeyStroke(VK_DOWN, {VK_SHIFT});
  InputKeyStroke(VK_DOWN, {VK_SHIFT});
  Pump();
  EXPECT_EQ(SelectedItems(), (std::vector<int>{0, 1, 2}));
  InputKeyStroke(VK_END);
  Pump();
  EXPECT_EQ(SelectedItems(), (std::vector<int>{5}));
  // single selection follows the last click
  box->SetMultiSelect(false);
  EXPECT_EQ(box->Count(), 6);
  Click(2, MK_SHIFT | MK_CONTROL);
  EXPECT_EQ(box->ItemIndex(), 2);
  EXPECT_EQ(SelectedItems(), (std::vector<int>{2}));
}

TEST_F(ListBoxTest, ScrollInfoFollowsTheTopIndexAndTheHorizontalExtent) {
  box->SetStyle(lbOwnerDrawFixed);
  box->SetItemHeight(20);
  for (int i = 0; i < 30; ++i) box->Items().Add(IntToStr(i));
  form->Show();
  Pump();
  HWND h = box->Handle();
  TScrollInfo si;
  si.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(h, SB_VERT, si));
  EXPECT_EQ(si.nMin, 0);
  EXPECT_EQ(si.nMax, 29);
  EXPECT_EQ(si.nPage, UINT(box->ClientHeight() / 20));
  EXPECT_EQ(si.nPos, 0);
  box->SetTopIndex(10);
  EXPECT_EQ(box->TopIndex(), 10);
  ASSERT_TRUE(GetScrollInfo(h, SB_VERT, si));
  EXPECT_EQ(si.nPos, 10);
  // the top index stops where the last page is full
  box->SetTopIndex(29);
  EXPECT_EQ(box->TopIndex(), 30 - box->ClientHeight() / 20);
  // a thumb drag scrolls
  SendMessage(h, WM_VSCROLL, MAKEWPARAM(SB_TOP, 0), 0);
  EXPECT_EQ(box->TopIndex(), 0);
  SendMessage(h, WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
  EXPECT_EQ(box->TopIndex(), 1);
  TScrollBarInfo sbi;
  ASSERT_TRUE(GetScrollBarInfo(h, OBJID_VSCROLL, sbi));
  EXPECT_FALSE(sbi.rgstate[0] & STATE_SYSTEM_INVISIBLE);
  EXPECT_EQ(sbi.rcScrollBar.Width(), GetSystemMetrics(SM_CXVSCROLL));

  // no horizontal bar until the extent is wider than the client area
  EXPECT_FALSE(GetWindowLongPtr(h, GWL_STYLE) & WS_HSCROLL);
  SendMessage(h, LB_SETHORIZONTALEXTENT, 400, 0);
  EXPECT_EQ(SendMessage(h, LB_GETHORIZONTALEXTENT), 400);
  EXPECT_TRUE(GetWindowLongPtr(h, GWL_STYLE) & WS_HSCROLL);
  ASSERT_TRUE(GetScrollInfo(h, SB_HORZ, si));
  EXPECT_EQ(si.nMax, 399);
  EXPECT_EQ(si.nPage, UINT(box->ClientWidth()));
  EXPECT_EQ(box->ItemRect(1).Width(), 400);
}

TEST_F(ListBoxTest, MessagesAnswerAsTheirCallersExpect) {
  HWND h = box->Handle();
  struct TCase {
    const char* what;
    UINT msg;
    WPARAM w;
    const char* text;
    LRESULT want;
  };
  const TCase cases[] = {
      {"add", LB_ADDSTRING, 0, "Banana", 0},
      {"add", LB_ADDSTRING, 0, "apple", 1},
      {"insert at the end", LB_INSERTSTRING, WPARAM(-1), "cherry", 2},
      {"insert beyond the end", LB_INSERTSTRING, 9, "x", LB_ERR},
      {"prefix search ignores case", LB_FINDSTRING, WPARAM(-1), "APP", 1},
      {"prefix search wraps after the start", LB_FINDSTRING, 1, "b", 0},
      {"exact search", LB_FINDSTRINGEXACT, WPARAM(-1), "CHERRY", 2},
      {"exact search needs the whole text", LB_FINDSTRINGEXACT, WPARAM(-1), "cher", LB_ERR},
      {"count", LB_GETCOUNT, 0, nullptr, 3},
      {"text length", LB_GETTEXTLEN, 2, nullptr, 6},
      {"text length of no item", LB_GETTEXTLEN, 3, nullptr, LB_ERR},
      {"select by prefix", LB_SELECTSTRING, WPARAM(-1), "ch", 2},
      {"current", LB_GETCURSEL, 0, nullptr, 2},
      {"single selection has no selection count", LB_GETSELCOUNT, 0, nullptr, LB_ERR},
      {"delete answers the count left", LB_DELETESTRING, 0, nullptr, 2},
      {"the selection moved with its item", LB_GETCURSEL, 0, nullptr, 1},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(SendMessage(h, c.msg, c.w, LPARAM(c.text)), c.want) << c.what;
  char buf[32];
  EXPECT_EQ(SendMessage(h, LB_GETTEXT, 0, LPARAM(buf)), 5);
  EXPECT_STREQ(buf, "apple");
  TObject marker;
  box->Items().PutObject(1, &marker);
  EXPECT_EQ(box->Items().Objects(1), &marker);
  // sorted lists insert in order; the items survive a new window
  box->SetSorted(true);
  box->Items().Add("Apricot");
  EXPECT_EQ(box->Items()[0], "apple");
  EXPECT_EQ(box->Items()[1], "Apricot");
  EXPECT_EQ(box->Items().Objects(2), &marker);
  EXPECT_EQ(box->ItemIndex(), 2);
  box->Clear();
  EXPECT_EQ(box->ItemIndex(), -1);
  EXPECT_EQ(box->Count(), 0);
}

// TabWidth: a tab in an item moves the text on to the next stop, counted in
// dialog units (a quarter of the font's average character width).
TEST_F(ListBoxTest, TabsInItemsStopEveryTabWidthDialogUnits) {
  box->SetBorderStyle(bsNone);
  box->Items().Add("\tW");
  form->Show();
  Pump();
  auto firstInk = [&] {
    UpdateWindow(box->Handle());
    int y = box->ItemRect(0).Top + box->ItemRect(0).Height() / 2;
    for (int x = 0; x < box->ClientWidth(); ++x)
      if (GetWindowPixel(box->Handle(), x, y) != GetSysColor(COLOR_WINDOW)) return x;
    return -1;
  };
  HDC dc = GetDC(box->Handle());
  SelectObject(dc, box->Font().Handle());
  TTextMetric tm;
  GetTextMetrics(dc, tm);
  ReleaseDC(box->Handle(), dc);
  for (int width : {16, 40}) {
    box->SetTabWidth(width);
    Pump();
    int stop = 2 + width * tm.tmAveCharWidth / 4;  // the text starts 2 pixels in
    int x = firstInk();
    EXPECT_GE(x, stop - 1) << width;
    EXPECT_LT(x, stop + tm.tmAveCharWidth) << width;
  }
  EXPECT_EQ(box->Items()[0], "\tW");  // the items came through the new window
}

// Columns: items fill column after column; the list scrolls sideways by columns.
TEST_F(ListBoxTest, MultiColumnListsLayOutHitTestAndScrollByColumns) {
  box->SetBorderStyle(bsNone);
  box->SetColumns(3);  // 150 wide: columns of 50
  for (int k = 0; k < 40; ++k) box->Items().Add(IntToStr(k));
  form->Show();
  Pump();
  HWND h = box->Handle();
  EXPECT_TRUE(GetWindowLongPtr(h, GWL_STYLE) & LBS_MULTICOLUMN);
  int ih = int(SendMessage(h, LB_GETITEMHEIGHT, 0, 0));
  ASSERT_GT(ih, 0);
  int rows = box->ClientHeight() / ih;
  ASSERT_GT(rows, 1);
  EXPECT_EQ(box->ItemRect(1), TRect(0, ih, 50, 2 * ih));
  EXPECT_EQ(box->ItemRect(rows), TRect(50, 0, 100, ih));
  EXPECT_EQ(box->ItemAtPos({55, ih + 1}, true), rows + 1);
  EXPECT_EQ(box->ItemAtPos({149, 0}, true), 2 * rows);
  // the right arrow goes to the next column, scrolling it into view
  box->SetItemIndex(2 * rows);
  box->SetFocus();
  SendMessage(h, WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_EQ(box->ItemIndex(), 3 * rows);
  EXPECT_EQ(box->TopIndex(), rows);
  EXPECT_EQ(box->ItemRect(3 * rows).Left, 100);
  TScrollInfo si;
  si.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(h, SB_HORZ, si));
  EXPECT_EQ(si.nPos, 1);
  EXPECT_EQ(si.nPage, 3u);
  EXPECT_EQ(si.nMax, (40 + rows - 1) / rows - 1);
  // a top index inside a column means that column
  box->SetTopIndex(rows + 1);
  EXPECT_EQ(box->TopIndex(), rows);
  SendMessage(h, WM_HSCROLL, SB_LINELEFT, 0);
  EXPECT_EQ(box->TopIndex(), 0);
  // back to one list: the items stay
  box->SetColumns(0);
  EXPECT_FALSE(GetWindowLongPtr(box->Handle(), GWL_STYLE) & LBS_MULTICOLUMN);
  EXPECT_EQ(box->Count(), 40);
  EXPECT_EQ(box->ItemRect(1), TRect(0, ih, box->ClientWidth(), 2 * ih));
}

}  // namespace
