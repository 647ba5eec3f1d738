// TqcCustomInnerListBox: a list box inside a container, with painted scroll bars.
#include <algorithm>
#include <utility>

#include "controls/qcContainer.h"
#include "controls/qcInnerScrollBars.h"

namespace qcContainerListBoxImpl {

// Messages after which the list's scroll state may differ.
bool ChangesScrollState(UINT AMsg) {
  // The range also takes in plain queries such as LB_GETHORIZONTALEXTENT, so merely reading from
  // the list can lead WndProc to refresh the bars.
  return (AMsg >= LB_ADDSTRING && AMsg <= LB_INITSTORAGE) || AMsg == WM_HSCROLL || AMsg == WM_VSCROLL ||
         AMsg == WM_NCCALCSIZE || AMsg == WM_MOUSEWHEEL || AMsg == WM_KEYDOWN || AMsg == WM_SIZE ||
         AMsg == WM_WINDOWPOSCHANGED || AMsg == WM_LBUTTONDOWN || AMsg == WM_MOUSEMOVE || AMsg == WM_SETFONT;
}

}  // namespace qcContainerListBoxImpl


TqcCustomInnerListBox::TqcCustomInnerListBox(TComponent* AOwner) : TListBox(AOwner) {
  SetBorderStyle(bsNone);
  SetParentColor(false);
  SetParentFont(true);
  FqcCanvas = std::make_unique<TqcCanvas>(&Canvas());
  FLookAndFeel = std::make_unique<TqcLookAndFeel>(this);
  // Both bars share this callback, and BarScrolled tells them apart by comparing pointers. It
  // captures this, so the bars must not outlive the list.
  auto scrolled = [this](TqcScrollBar* ABar, TScrollCode ACode, int APos) { BarScrolled(ABar, ACode, APos); };
  FHScrollBar = qcCreateInnerScrollBar(this, sbHorizontal, FLookAndFeel.get(), scrolled);
  FVScrollBar = qcCreateInnerScrollBar(this, sbVertical, FLookAndFeel.get(), scrolled);
}

TqcCustomInnerListBox::~TqcCustomInnerListBox() {
  // Raised and not lowered again: freeing the bars and destroying the handle still send messages
  // through WndProc, and the count makes UpdateScrollBars return at once.
  ++FLockCount;
  qcFreeInnerScrollBar(FHScrollBar, this);
  qcFreeInnerScrollBar(FVScrollBar, this);
  DestroyHandle();
}

void TqcCustomInnerListBox::Notification(TComponent* AComponent, TOperation Operation) {
  TListBox::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // A bar can be freed by someone else; with the pointer cleared, the null checks in the other
  // methods skip it.
  if (AComponent == FHScrollBar) FHScrollBar = nullptr;
  if (AComponent == FVScrollBar) FVScrollBar = nullptr;
}

void TqcCustomInnerListBox::SetContainer(TqcContainer* Value) {
  FContainer = Value;
  // The painted bars are children of the container, not of the list, so they move with it; a null
  // container leaves them without a parent.
  for (TqcScrollBar* bar : {FHScrollBar, FVScrollBar})
    if (bar) bar->SetParent(Value);
  FLookAndFeel->SetMasterLookAndFeel(Value ? Value->LookAndFeel() : nullptr);
}

void TqcCustomInnerListBox::CreateParams(TCreateParams& Params) {
  TListBox::CreateParams(Params);
  Params.Style &= ~WS_BORDER;
}

int TqcCustomInnerListBox::ScrollWidth() {
  // Once the window exists its own extent counts; before that the value kept by TListBox does.
  return HandleAllocated() ? int(SendMessage(Handle(), LB_GETHORIZONTALEXTENT, 0, 0)) : TListBox::ScrollWidth();
}

void TqcCustomInnerListBox::SetScrollWidth(int Value) {
  // An unchanged width sends nothing. A sent one falls in the range of ChangesScrollState, so
  // WndProc refreshes the bars without a call here.
  if (ScrollWidth() == Value) return;
  if (HandleAllocated())
    SendMessage(Handle(), LB_SETHORIZONTALEXTENT, WPARAM(Value), 0);
  else
    TListBox::SetScrollWidth(Value);
}

void TqcCustomInnerListBox::LockScrollBars(bool ALock) {
  // Locks nest: after two locks the first unlock leaves the count at 1 and only the second updates
  // the bars. An unlock without a lock does nothing.
  if (ALock)
    ++FLockCount;
  else if (FLockCount > 0 && --FLockCount == 0)
    UpdateScrollBars();
}

void TqcCustomInnerListBox::UpdateBar(TqcScrollBar* ABar, LONG AObject, int ABarKind) {
  (void)AObject, (void)ABarKind;  // the bar's kind names both
  qcUpdateInnerScrollBar(this, FContainer, ABar);
}

void TqcCustomInnerListBox::UpdateScrollBars() {
  // FUpdating stops recursion, because updating a bar can send the list messages that come back
  // here through WndProc.
  if (FUpdating || FLockCount > 0 || !HandleAllocated() || !qcIsScrollBarInfoAvailable()) return;
  if (ComponentState() & csDestroying) return;
  FUpdating = true;
  if (FHScrollBar) UpdateBar(FHScrollBar, OBJID_HSCROLL, SB_HORZ);
  if (FVScrollBar) UpdateBar(FVScrollBar, OBJID_VSCROLL, SB_VERT);
  FUpdating = false;
}

// Scrolling a painted bar scrolls the list. Positions along the vertical bar go
// by the top index, so that lists beyond 65535 items (the message's 16-bit
// position) reach their end.
void TqcCustomInnerListBox::BarScrolled(TqcScrollBar* ABar, TScrollCode ACode, int APos) {
  if (!HandleAllocated()) return;
  bool vertical = ABar == FVScrollBar;
  if (vertical && (ACode == scTrack || ACode == scPosition)) {
    // Position 70000 goes through whole as an index, where WM_VSCROLL would have carried at most
    // 65535. Negative positions become 0.
    SendMessage(Handle(), LB_SETTOPINDEX, WPARAM(std::max(APos, 0)), 0);
  } else {
    // The scroll code is passed on as the request in the low word, so the values of TScrollCode
    // must match the SB_ codes.
    Perform(vertical ? UINT(WM_VSCROLL) : UINT(WM_HSCROLL), MAKEWPARAM(int(ACode), std::clamp(APos, 0, 0xFFFF)), 0);
  }
  if (ACode != scTrack) UpdateScrollBars();
}

void TqcCustomInnerListBox::WndProc(TMessage& Message) {
  UINT msg = Message.Msg;
  if (msg == WM_GETDLGCODE) {
    TListBox::WndProc(Message);
    Message.Result |= DLGC_WANTCHARS;
    // GetKeyState is negative while the key is down, so with Ctrl held the list does not ask for
    // the arrow keys here.
    if (GetKeyState(VK_CONTROL) >= 0) Message.Result |= DLGC_WANTARROWS;
    return;
  }
  // The inherited handling runs event handlers that may free the list; after that no member may be
  // touched.
  TqcDestroyWatch watch(this);
  TListBox::WndProc(Message);
  if (watch.Gone()) return;
  if (msg == WM_NCPAINT) FillBarCorner();
  // Invalidating the frame brings a WM_NCPAINT, which in turn fills the corner between the bars.
  // Changes made during a bar update are left out.
  if (msg == WM_WINDOWPOSCHANGED && HandleAllocated() && !FUpdating)
    RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOERASE | RDW_NOINTERNALPAINT);
  if (qcContainerListBoxImpl::ChangesScrollState(msg)) UpdateScrollBars();
}

// The painted bars lie over the list's own ones; the corner between them stays
// the list's.
void TqcCustomInnerListBox::FillBarCorner() { qcFillInnerScrollBarCorner(this, FHScrollBar, FVScrollBar); }

// ---------------------------------------------------------------- input to the container

void TqcCustomInnerListBox::Click() {
  TqcDestroyWatch watch(this);
  // The vertical bar is brought in line before any click handler runs. TopIndex is clamped because
  // it may lie outside the range the bar currently has.
  if (FVScrollBar && FVScrollBar->Visible()) FVScrollBar->SetPosition(std::clamp(TopIndex(), FVScrollBar->Min(), FVScrollBar->Max()));
  TListBox::Click();
  if (!watch.Gone() && FContainer) FContainer->Click();
}

void TqcCustomInnerListBox::DblClick() {
  TqcDestroyWatch watch(this);
  // Here the container comes first and the list second, the reverse of Click; either handler may
  // free the list, hence the watch.
  if (FContainer) FContainer->DblClick();
  if (!watch.Gone()) TListBox::DblClick();
}

void TqcCustomInnerListBox::KeyDown(Word& Key, TShiftState Shift) {
  TqcDestroyWatch watch(this);
  if (FContainer) FContainer->KeyDown(Key, Shift);
  // The container may set Key to 0 to use the key up, and then the list does not see it. KeyUp
  // follows the same rule.
  if (!watch.Gone() && Key != 0) TListBox::KeyDown(Key, Shift);
}

void TqcCustomInnerListBox::KeyPress(char32_t& Key) {
  // Tab and Enter are dropped as characters for both the container and the list; KeyDown still
  // hands them on as keys.
  if (Key == U'\t' || Key == U'\r') Key = 0;
  TqcDestroyWatch watch(this);
  if (Key != 0 && FContainer) FContainer->KeyPress(Key);
  if (!watch.Gone() && Key != 0) TListBox::KeyPress(Key);
}

void TqcCustomInnerListBox::KeyUp(Word& Key, TShiftState Shift) {
  TqcDestroyWatch watch(this);
  if (FContainer) FContainer->KeyUp(Key, Shift);
  if (!watch.Gone() && Key != 0) TListBox::KeyUp(Key, Shift);
}

void TqcCustomInnerListBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TqcDestroyWatch watch(this);
  TListBox::MouseDown(Button, Shift, X, Y);
  if (watch.Gone() || !FContainer) return;
  TqcContainer* container = FContainer;
  // The container needs a watch of its own, and a local pointer, since its handler may free the
  // list together with FContainer or the container alone.
  TqcDestroyWatch containerWatch(container);
  container->InnerMouseEvent = true;
  // Mouse positions are moved into the container's coordinates: with the list at Left 3, a press
  // at X 10 arrives as 13.
  container->MouseDown(Button, Shift, X + Left(), Y + Top());
  if (!containerWatch.Gone()) container->InnerMouseEvent = false;
}

void TqcCustomInnerListBox::MouseMove(TShiftState Shift, int X, int Y) {
  TqcDestroyWatch watch(this);
  TListBox::MouseMove(Shift, X, Y);
  if (!watch.Gone() && FContainer) FContainer->MouseMove(Shift, X + Left(), Y + Top());
}

void TqcCustomInnerListBox::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TqcDestroyWatch watch(this);
  TListBox::MouseUp(Button, Shift, X, Y);
  if (!watch.Gone() && FContainer) FContainer->MouseUp(Button, Shift, X + Left(), Y + Top());
}

bool TqcCustomInnerListBox::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  // The container has first choice of the wheel; the list scrolls only when the container answers
  // false.
  if (FContainer && FContainer->DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  return TListBox::DoMouseWheel(Shift, WheelDelta, MousePos);
}
