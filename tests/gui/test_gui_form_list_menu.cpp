// A form moved into another window and back, a counted owner-drawn list of a
// million rows, and the height a popup menu will take before it opens.
#include "test_stdctrls_support.h"

#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"

using namespace guitest;
using namespace stdtest;

namespace {

// Drives real windows by calls and messages and reads the outcome back from the window system. The
// form test follows one TForm through window re-creation as its parent and border change, the list
// test answers owner-draw messages in a WindowProc put on the parent form, and the menu test
// compares a predicted height with that of the open window. The queue is pumped where painting or
// posted messages must be handled before the next check.
class PlatformAdditionsTest : public FormTest {};

}  // namespace

TEST_F(PlatformAdditionsTest, AFormGivenAParentIsItsChildWindowAndTopLevelAgainWithout) {
  form->Show();
  Pump();
  auto* panel = Add<TPanel>(10, 10, 200, 150);
  TForm inner(nullptr);
  inner.SetBorderStyle(bsNone);
  inner.SetBounds(300, 300, 120, 80);
  auto* edit = new TEdit(&inner);
  edit->SetParent(&inner);
  edit->SetBounds(5, 5, 100, 23);
  int shows = 0, hides = 0;
  inner.OnShow = [&](TObject*) { ++shows; };
  inner.OnHide = [&](TObject*) { ++hides; };
  inner.Show();
  Pump();
  // Kept to prove the re-creation: SetParent replaces the window, so a handle read earlier goes
  // stale and inner.Handle() has to be asked again.
  HWND topLevel = inner.Handle();
  EXPECT_EQ(GetParent(topLevel), nullptr);

  inner.SetParent(panel);
  inner.SetBounds(0, 0, 200, 150);
  Pump();
  ASSERT_TRUE(inner.HandleAllocated());
  EXPECT_FALSE(IsWindow(topLevel)) << "the top-level window went";
  EXPECT_EQ(GetParent(inner.Handle()), panel->Handle());
  EXPECT_TRUE(GetWindowLong(inner.Handle(), GWL_STYLE) & WS_CHILD);
  EXPECT_TRUE(IsWindowVisible(inner.Handle()));
  EXPECT_EQ(GetParent(edit->Handle()), inner.Handle());
  TPoint origin{0, 0};
  ClientToScreen(inner.Handle(), origin);
  TPoint panelOrigin{0, 0};
  ClientToScreen(panel->Handle(), panelOrigin);
  // With no border and a position of 0, 0 inside the panel, both client areas start at the same
  // screen point.
  EXPECT_EQ(origin, panelOrigin);
  edit->SetFocus();
  EXPECT_EQ(GetFocus(), edit->Handle());

  // hidden and shown with its parent, as a child
  inner.Hide();
  EXPECT_FALSE(IsWindowVisible(inner.Handle()));
  inner.Show();
  EXPECT_TRUE(IsWindowVisible(inner.Handle()));
  // One Show at top level and one after Hide: the move into the panel fired neither event.
  EXPECT_EQ(shows, 2);
  EXPECT_EQ(hides, 1);
  // a border style changed inside the parent makes a new child window with
  // that frame, and the frame goes again with bsNone
  inner.SetBorderStyle(bsSingle);
  ASSERT_TRUE(inner.HandleAllocated());
  EXPECT_EQ(GetParent(inner.Handle()), panel->Handle());
  // WS_CAPTION is two bits and this check passes with either one set; the EXPECT_FALSE after
  // bsNone needs both clear.
  EXPECT_TRUE(GetWindowLong(inner.Handle(), GWL_STYLE) & WS_CAPTION);
  EXPECT_TRUE(IsWindowVisible(inner.Handle()));
  inner.SetBorderStyle(bsNone);
  EXPECT_FALSE(GetWindowLong(inner.Handle(), GWL_STYLE) & WS_CAPTION);
  EXPECT_TRUE(GetWindowLong(inner.Handle(), GWL_STYLE) & WS_CHILD);

  inner.SetParent(nullptr);
  // Without a parent the bounds are screen coordinates again, so the position used inside the
  // panel is replaced.
  inner.SetBounds(300, 300, 120, 80);
  Pump();
  ASSERT_TRUE(inner.HandleAllocated());
  EXPECT_EQ(GetParent(inner.Handle()), nullptr);
  EXPECT_FALSE(GetWindowLong(inner.Handle(), GWL_STYLE) & WS_CHILD);
  EXPECT_TRUE(IsWindowVisible(inner.Handle())) << "a visible form shows again on its own";
  EXPECT_TRUE(edit->HandleAllocated());
  EXPECT_EQ(GetParent(edit->Handle()), inner.Handle());
  TRect r;
  GetWindowRect(inner.Handle(), r);
  EXPECT_EQ(r.Left, 300);
}

TEST_F(PlatformAdditionsTest, ACountedOwnerDrawnListOfAMillionRowsDrawsOnlyWhatShows) {
  RegisterStdControlClasses();
  form->Show();
  Pump();
  std::vector<UINT> drawn;
  UINT measures = 0, deletes = 0;
  auto oldProc = form->WindowProc;
  // A list box sends its owner-draw messages to its parent, so the form's procedure has to answer
  // them. Deletions are only counted and still go on to the old procedure.
  form->WindowProc = [&](TMessage& m) {
    if (m.Msg == WM_DRAWITEM) {
      auto* d = reinterpret_cast<TDrawItemStruct*>(m.LParam);
      drawn.push_back(d->itemID);
      EXPECT_EQ(d->itemData, 0u);
      m.Result = 1;
      return;
    }
    if (m.Msg == WM_MEASUREITEM) {
      reinterpret_cast<TMeasureItemStruct*>(m.LParam)->itemHeight = 20;
      ++measures;
      m.Result = 1;
      return;
    }
    if (m.Msg == WM_DELETEITEM) ++deletes;
    oldProc(m);
  };
  HWND list = CreateWindowEx(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_OWNERDRAWFIXED | LBS_NODATA | LBS_NOTIFY,
                             10, 10, 150, 200, form->Handle(), nullptr, nullptr, nullptr);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(SendMessage(list, LB_SETCOUNT, 1000000, 0), 0);
  EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 1000000);
  EXPECT_EQ(measures, 1u) << "fixed rows are measured once";
  // Forgets anything drawn so far, so the count below covers this Pump alone.
  drawn.clear();
  Pump();
  EXPECT_EQ(drawn.size(), 10u) << "200 pixels of 20-pixel rows";
  // to the end and back by keys and messages: still only visible rows are drawn
  SetFocus(list);
  SendMessage(list, WM_KEYDOWN, VK_END, 0);
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 999999);
  // Ten rows fit, so the last page starts at 1000000 - 10 = 999990.
  EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 999990);
  drawn.clear();
  Pump();
  ASSERT_FALSE(drawn.empty());
  EXPECT_LE(drawn.size(), 10u);
  EXPECT_GE(*std::min_element(drawn.begin(), drawn.end()), 999990u);
  for (int k = 0; k < 20; ++k) SendMessage(list, WM_KEYDOWN, VK_PRIOR, 0);
  // Each page key moves by the ten visible rows less one, so twenty of them give 999999 - 180 =
  // 999819.
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 999999 - 20 * 9);
  TScrollInfo si;
  si.fMask = SIF_ALL;
  GetScrollInfo(list, SB_VERT, si);
  // The scroll range ends at the last row's index, one less than the count.
  EXPECT_EQ(si.nMax, 999999);

  // a smaller count drops the current row past it; counting down to none is fine
  EXPECT_EQ(SendMessage(list, LB_SETCOUNT, 5, 0), 0);
  EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 5);
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), LB_ERR);
  EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 0);
  EXPECT_EQ(SendMessage(list, LB_RESETCONTENT, 0, 0), 0);
  EXPECT_EQ(deletes, 0u) << "counted rows carry no data to delete";
  // As an unsigned WPARAM, -1 is the largest value there is, and it must be refused as a count.
  EXPECT_EQ(SendMessage(list, LB_SETCOUNT, WPARAM(-1), 0), LB_ERR);
  DestroyWindow(list);
  // The lambda refers to locals of this test, which the form outlives, so the old procedure goes
  // back once the list is destroyed.
  form->WindowProc = oldProc;

  // lists that keep strings or data cannot be counted
  struct TCase {
    DWORD style;
  };
  // A count needs LBS_NODATA and LBS_OWNERDRAWFIXED together, without LBS_HASSTRINGS or LBS_SORT;
  // each style here breaks that rule, and the refused call must leave the list empty.
  for (TCase c : {TCase{0}, TCase{LBS_OWNERDRAWFIXED}, TCase{LBS_NODATA | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS},
                  TCase{LBS_NODATA | LBS_OWNERDRAWFIXED | LBS_SORT}, TCase{LBS_NODATA}}) {
    HWND l = CreateWindowEx(0, "LISTBOX", "", WS_CHILD | c.style, 0, 0, 50, 50, form->Handle(), nullptr, nullptr,
                            nullptr);
    EXPECT_EQ(SendMessage(l, LB_SETCOUNT, 10, 0), LB_ERR) << std::hex << c.style;
    EXPECT_EQ(SendMessage(l, LB_GETCOUNT, 0, 0), 0);
    DestroyWindow(l);
  }
}

TEST_F(PlatformAdditionsTest, APopupMenuKnowsItsHeightBeforeItOpens) {
  form->Show();
  Pump();
  TPopupMenu menu(form);
  EXPECT_GT(menu.PopupHeight(), 0) << "an empty menu still has its frame";
  int empty = menu.PopupHeight();
  menu.Items().Add(TMenuItem::Create("&Open"));
  menu.Items().Add(TMenuItem::Create("-"));
  menu.Items().Add(TMenuItem::Create("&Close"));
  TMenuItem* hidden = TMenuItem::Create("Hidden");
  hidden->Visible = false;
  menu.Items().Add(hidden);
  // Taken with the hidden item already added, so the match with the open window also shows that it
  // takes no room.
  int predicted = menu.PopupHeight();
  EXPECT_GT(predicted, empty);

  // read the open window's height from inside the menu's loop
  int opened = -1;
  HWND probe = AllocateHWnd([&](TMessage& m) {
    if (m.Msg == WM_USER + 1) {
      auto wins = TPopupMenu::OpenMenuWindows();
      if (!wins.empty()) {
        TRect r;
        GetWindowRect(wins.front(), r);
        opened = r.Height();
      }
      TPopupMenu::CloseMenus();
    }
  });
  // Posted before Popup, which runs its own loop until the menu closes and handles the message
  // there. CloseMenus is called even if no window is found, so the loop still ends and opened
  // stays -1.
  PostMessage(probe, WM_USER + 1, 0, 0);
  menu.Popup(200, 200);
  Pump();
  DeallocateHWnd(probe);
  EXPECT_EQ(opened, predicted);

  // one hidden item more or less changes nothing; a shown one adds a row
  hidden->Visible = true;
  // The items add two text rows and a separator, for which 9 is taken off: a difference of 49
  // would give (49 - 9) / 2 = 20 for one row.
  EXPECT_EQ(menu.PopupHeight() - predicted, (predicted - empty - 9) / 2);
}
