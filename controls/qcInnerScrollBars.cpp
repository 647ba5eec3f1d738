// Painted scroll bars over an inner control's own ones.
#include "controls/qcInnerScrollBars.h"

#include <algorithm>
#include <utility>

#include "controls/qcControls.h"

TqcScrollBar* qcCreateInnerScrollBar(TComponent* AWatcher, TScrollBarKind AKind, TqcLookAndFeel* AMasterLookAndFeel,
                                     TqcInnerScrollEvent AOnScroll) {
  auto* bar = new TqcScrollBar(nullptr);
  if (AWatcher) bar->FreeNotification(AWatcher);
  bar->SetKind(AKind);
  bar->SetVisible(false);
  bar->ControlStyle &= ~csFramed;
  bar->LookAndFeel()->SetMasterLookAndFeel(AMasterLookAndFeel);
  bar->OnScroll = [bar, AOnScroll = std::move(AOnScroll)](TObject*, TScrollCode ACode, int& APos) {
    if (AOnScroll) AOnScroll(bar, ACode, APos);
  };
  return bar;
}

void qcFreeInnerScrollBar(TqcScrollBar*& ABar, TComponent* AWatcher) {
  TqcScrollBar* bar = std::exchange(ABar, nullptr);
  if (!bar) return;
  if (AWatcher) bar->RemoveFreeNotification(AWatcher);
  delete bar;
}

void qcUpdateInnerScrollBar(TWinControl* AInner, TWinControl* AContainer, TqcScrollBar* ABar) {
  if (!ABar || !AInner || !AInner->HandleAllocated()) return;
  const bool vertical = ABar->Kind() == sbVertical;
  HWND wnd = AInner->Handle();
  TScrollBarInfo info;
  bool shown = GetScrollBarInfo(wnd, vertical ? OBJID_VSCROLL : OBJID_HSCROLL, info) &&
               !(info.rgstate[0] & STATE_SYSTEM_INVISIBLE) && !info.rcScrollBar.IsEmpty();
  if (!shown || !AContainer || !AContainer->HandleAllocated()) {
    ABar->SetVisible(false);
    return;
  }
  TRect r = info.rcScrollBar;
  qcMapWindowRect(nullptr, AContainer->Handle(), r);
  TScrollInfo si;
  si.fMask = SIF_ALL;
  GetScrollInfo(wnd, vertical ? SB_VERT : SB_HORZ, si);
  int page = std::min<int>(int(si.nPage), std::max(si.nMax, si.nMin));
  ABar->SetBoundsRect(r);
  ABar->SetScrollParams(si.nMin, std::max(si.nMax, si.nMin), si.nPos, std::max(page, 0), true);
  ABar->SetEnabled(AInner->Enabled() && !(info.rgstate[0] & STATE_SYSTEM_UNAVAILABLE));
  ABar->SetVisible(true);
  ABar->BringToFront();
}

void qcFillInnerScrollBarCorner(TWinControl* AInner, TqcScrollBar* AHorz, TqcScrollBar* AVert) {
  if (!AInner || !AInner->HandleAllocated() || !AHorz || !AVert || !AHorz->Visible() || !AVert->Visible()) return;
  HWND wnd = AInner->Handle();
  TScrollBarInfo h, v;
  if (!GetScrollBarInfo(wnd, OBJID_HSCROLL, h) || !GetScrollBarInfo(wnd, OBJID_VSCROLL, v)) return;
  TRect corner(v.rcScrollBar.Left, h.rcScrollBar.Top, v.rcScrollBar.Right, h.rcScrollBar.Bottom);
  if (corner.IsEmpty()) return;
  TRect window;
  GetWindowRect(wnd, window);
  OffsetRect(corner, -window.Left, -window.Top);
  HDC dc = GetWindowDC(wnd);
  if (!dc) return;
  FillRect(dc, corner, GetSysColorBrush(COLOR_BTNFACE));
  ReleaseDC(wnd, dc);
}
