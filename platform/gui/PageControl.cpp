// The page control and its tab sheets: a tab control whose tabs are the
// pages that show their tab.
#include "ComCtrls.h"

#include <algorithm>

#include "StdCtrlsInternal.h"

namespace PageControlDetail {

// The control holding the focus (the window's or the nearest one above it).
TWinControl* FocusedControl() {
  HWND h = GetFocus();
  // Stays null when nothing has the focus or no window on the way up belongs to a control.
  TWinControl* c = nullptr;
  while (h && !(c = FindControl(h))) h = GetParent(h);
  return c;
}

}  // namespace PageControlDetail

// ---------------------------------------------------------------- TTabSheet

TTabSheet::TTabSheet(TComponent* AOwner) : TCustomControl(AOwner) {
  ControlStyle = csAcceptsControls | csCaptureMouse | csClickEvents | csDoubleClicks | csOpaque;
  // A sheet starts hidden; ShowPage makes it visible when it becomes the active page.
  SetVisible(false);
  SetAlign(alClient);
  SetParentColor(true);
}

TTabSheet::~TTabSheet() {
  // Without this FPages would keep a dangling pointer. When the page control dies first it clears
  // FPageControl, and this step is skipped.
  if (FPageControl) FPageControl->RemovePage(this);
}

void TTabSheet::SetPageControl(TPageControl* Value) { SetParent(Value); }

void TTabSheet::SetParent(TWinControl* AParent) {
  if (AParent == Parent()) return;
  // The sheet leaves its old control before the parent changes, and joins the new one only after,
  // so InsertPage works on a sheet that is already a child. Under a parent that is not a page
  // control it belongs to no page list.
  if (FPageControl) FPageControl->RemovePage(this);
  TCustomControl::SetParent(AParent);
  if (auto* pc = dynamic_cast<TPageControl*>(AParent)) pc->InsertPage(this, pc->PageCount());
}

int TTabSheet::PageIndex() const {
  if (!FPageControl) return -1;
  const auto& pages = FPageControl->FPages;
  return int(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

void TTabSheet::SetPageIndex(int Value) {
  if (FPageControl) FPageControl->MovePage(this, Value);
}

// Counts only the pages before this one that show their tab. With pages A, B, C and B's tab
// hidden, C has PageIndex 2 but TabIndex 1.
int TTabSheet::TabIndex() const {
  if (!FPageControl || !FTabVisible) return -1;
  int i = 0;
  for (TTabSheet* p : FPageControl->FPages) {
    if (p == this) return i;
    if (p->FTabVisible) ++i;
  }
  return -1;
}

void TTabSheet::SetTabVisible(bool Value) {
  if (Value == FTabVisible) return;
  FTabVisible = Value;
  if (FPageControl) FPageControl->UpdateTabs();
}

void TTabSheet::TextChanged() {
  TCustomControl::TextChanged();
  if (FPageControl) FPageControl->UpdateTabs();
}

// Themed, the sheet is the pane's face (the control draws it under the sheet);
// classic, the sheet's colour.
void TTabSheet::Paint() {
  HDC dc = Canvas().Handle();
  TRect r = ClientRect();
  // The theme is opened only to learn whether there is one; the drawing itself is left to the
  // parent's background.
  HTHEME theme = HandleAllocated() ? OpenThemeData(Handle(), "TAB") : nullptr;
  if (theme) {
    CloseThemeData(theme);
    DrawThemeParentBackground(Handle(), dc, &r);
    return;
  }
  HBRUSH b = CreateSolidBrush(ColorToRGB(Color()));
  FillRect(dc, r, b);
  DeleteObject(static_cast<void*>(b));
}

// ---------------------------------------------------------------- TPageControl

TPageControl::TPageControl(TComponent* AOwner) : TTabControl(AOwner) {}

TPageControl::~TPageControl() {
  // the sheets go with the other children; they forget this control first
  for (TTabSheet* p : FPages) p->FPageControl = nullptr;
  FPages.clear();
  FActivePage = nullptr;
}

int TPageControl::ActivePageIndex() const {
  return FActivePage ? FActivePage->PageIndex() : -1;
}

void TPageControl::SetActivePageIndex(int Value) {
  if (Value >= 0 && Value < PageCount()) SetActivePage(FPages[size_t(Value)]);
  else SetActivePage(nullptr);
}

void TPageControl::SetActivePage(TTabSheet* Value) {
  // A sheet of another control, or one whose tab is hidden, is refused and the current page stays.
  // Null passes and leaves no page active.
  if (Value && (Value->FPageControl != this || !Value->FTabVisible)) return;
  SetTabIndex(Value ? Value->TabIndex() : -1);
  ShowPage(Value);
}

TTabSheet* TPageControl::FindNextPage(TTabSheet* CurPage, bool GoForward, bool CheckTabVisible) const {
  int n = PageCount();
  if (n == 0) return nullptr;
  int start = CurPage ? CurPage->PageIndex() : -1;
  // Without a usable current page the start is chosen so that the first step lands on an end. With
  // three pages, going forward starts at 2 and steps to 0; going back starts at 0 and steps to 2.
  if (start < 0 || start >= n) start = GoForward ? n - 1 : 0;
  int i = start;
  // The n-th step comes back to the start, so CurPage itself is the answer when no other page
  // qualifies.
  for (int step = 0; step < n; ++step) {
    i = GoForward ? (i + 1) % n : (i + n - 1) % n;
    TTabSheet* p = FPages[size_t(i)];
    if (!CheckTabVisible || p->FTabVisible) return p;
  }
  return nullptr;
}

void TPageControl::SelectNextPage(bool GoForward, bool CheckTabVisible) {
  TTabSheet* next = FindNextPage(FActivePage, GoForward, CheckTabVisible);
  if (!next || next == FActivePage || !next->FTabVisible || !CanChange()) return;
  // The index must be set first, because Change finds the page to show from TabIndex.
  SetTabIndex(next->TabIndex());
  Change();
}

// The user chose a tab: its page shows before OnChange reports it.
void TPageControl::Change() {
  int i = TabIndex();
  // The cast relies on UpdateTabs, which stores each tab's sheet as the object of its string.
  ShowPage(i >= 0 && i < Tabs().Count() ? static_cast<TTabSheet*>(Tabs().GetObject(i)) : nullptr);
  TTabControl::Change();
}

void TPageControl::InsertPage(TTabSheet* Page, int Index) {
  Index = std::clamp(Index, 0, PageCount());
  Page->FPageControl = this;
  FPages.insert(FPages.begin() + Index, Page);
  UpdateTabs();
}

void TPageControl::RemovePage(TTabSheet* Page) {
  auto it = std::find(FPages.begin(), FPages.end(), Page);
  if (it == FPages.end()) return;
  FPages.erase(it);
  Page->FPageControl = nullptr;
  if (Page == FActivePage) {
    FActivePage = nullptr;
    // Hidden here because FActivePage is already null, so the ShowPage reached through UpdateTabs
    // will not hide it.
    Page->SetVisible(false);
  }
  UpdateTabs();
}

void TPageControl::MovePage(TTabSheet* Page, int Index) {
  auto it = std::find(FPages.begin(), FPages.end(), Page);
  if (it == FPages.end()) return;
  FPages.erase(it);
  // Clamped after the erase, so Index is a position in the shortened list. Moving A to 2 in A, B,
  // C leaves B, C and appends, giving B, C, A.
  Index = std::clamp(Index, 0, PageCount());
  FPages.insert(FPages.begin() + Index, Page);
  UpdateTabs();
}

void TPageControl::UpdateTabs() {
  TTabSheet* active = FActivePage && FActivePage->FTabVisible ? FActivePage : nullptr;
  // Read before the tabs are cleared, to pick a neighbour if the active page lost its tab. If B at
  // tab 1 of A, B, C goes, index 1 now gives C; if C at 2 goes, 2 is clamped to 1 and gives B. An
  // old index of -1 gives the first tab.
  int oldTab = TabIndex();
  TStrings& tabs = Tabs();
  tabs.BeginUpdate();
  tabs.Clear();
  for (TTabSheet* p : FPages)
    if (p->FTabVisible) tabs.AddObject(p->Caption(), p);
  tabs.EndUpdate();
  if (!active && tabs.Count() > 0) {
    int i = std::clamp(oldTab, 0, tabs.Count() - 1);
    active = static_cast<TTabSheet*>(tabs.GetObject(i));
  }
  SetTabIndex(active ? active->TabIndex() : -1);
  ShowPage(active);
}

void TPageControl::ShowPage(TTabSheet* Page) {
  if (Page == FActivePage) return;
  // the focus leaves a page that hides: it waits on the control, then goes to
  // the first control of the new page
  TWinControl* focused = PageControlDetail::FocusedControl();
  // Worked out before any page is hidden or the focus moves, since both steps below depend on
  // where it was.
  bool hadFocus = FActivePage && focused && FActivePage->ContainsControl(focused);
  if (hadFocus && CanFocus()) SetFocus();
  if (Page) {
    // The new page is raised and shown before the old one hides, so the pane is not left without a
    // page in between.
    Page->BringToFront();
    Page->SetVisible(true);
  }
  if (FActivePage) FActivePage->SetVisible(false);
  FActivePage = Page;
  if (hadFocus && Page) {
    // If the page offers no such control, the focus is not moved any further.
    if (TWinControl* first = Page->FindNextControl(nullptr, true, true, false)) first->SetFocus();
  }
}
