// Tool bar, status bar, progress bar, notebook and tab control.
#include "ComCtrls.h"

#include <algorithm>

#include "StdCtrlsInternal.h"

namespace {

// The focused control (the window's or the nearest one above it).
TWinControl* ComCtrlsFocusedControl() {
  HWND h = GetFocus();
  TWinControl* c = nullptr;
  while (h && !(c = FindControl(h))) h = GetParent(h);
  return c;
}

void ComCtrlsFill(HDC dc, const TRect& r, TColor color) {
  HBRUSH b = CreateSolidBrush(ColorToRGB(color));
  FillRect(dc, r, b);
  DeleteObject(static_cast<void*>(b));
}

// Opens the theme of a class for a control's painting; closes it when done.
struct TComCtrlsTheme {
  HTHEME theme;
  TComCtrlsTheme(HWND wnd, const char* cls) : theme(OpenThemeData(wnd, cls)) {}
  ~TComCtrlsTheme() {
    if (theme) CloseThemeData(theme);
  }
  TComCtrlsTheme(const TComCtrlsTheme&) = delete;
  TComCtrlsTheme& operator=(const TComCtrlsTheme&) = delete;
};

int ComCtrlsLineHeight(TFont& font) {
  qmstd::TMeasureDC m(font.Handle());
  return qmstd::LineHeight(m.dc());
}

int ComCtrlsTextWidth(TFont& font, const String& text) {
  qmstd::TMeasureDC m(font.Handle());
  TRect t(0, 0, 0, 0);
  DrawText(m.dc(), text, -1, t, DT_SINGLELINE | DT_CALCRECT);
  return t.Width();
}

}  // namespace

// ---------------------------------------------------------------- TToolButton

TToolButton::TToolButton(TComponent* AOwner) : TGraphicControl(AOwner) {
  ControlStyle = csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks;
  ShowHint = true;
  SetBounds(0, 0, 23, 22);
}

// A bar that is itself going is no tool bar any more here: it is not told.
TToolButton::~TToolButton() {
  if (TToolBar* bar = ToolBar()) bar->ButtonRemoved(this);
}

TToolBar* TToolButton::ToolBar() const { return dynamic_cast<TToolBar*>(Parent()); }

void TToolButton::SetParent(TWinControl* AParent) {
  if (AParent == Parent()) return;
  if (TToolBar* old = ToolBar()) old->ButtonRemoved(this);
  TGraphicControl::SetParent(AParent);
  if (TToolBar* bar = ToolBar()) bar->ButtonAdded(this);
}

void TToolButton::SetImageIndex(int v) {
  if (v == FImageIndex) return;
  FImageIndex = v;
  Invalidate();
}

void TToolButton::SetStyle(TToolButtonStyle v) {
  if (v == FStyle) return;
  FStyle = v;
  if (TToolBar* bar = ToolBar()) bar->UpdateButtons();
  Invalidate();
}

void TToolButton::SetDown(bool v) {
  if (v == FDown) return;
  FDown = v;
  Invalidate();
}

void TToolButton::SetHot(bool v) {
  if (v == FHot) return;
  FHot = v;
  Invalidate();
}

void TToolButton::Click() {
  if (FStyle == tbsSeparator) return;
  if (FStyle == tbsCheck) SetDown(!FDown);
  TGraphicControl::Click();
}

void TToolButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbLeft && Enabled() && FStyle != tbsSeparator) {
    FPressing = FPressed = true;
    Invalidate();
  }
  TGraphicControl::MouseDown(Button, Shift, X, Y);
}

void TToolButton::MouseMove(TShiftState Shift, int X, int Y) {
  if (FPressing) {
    bool inside = ClientRect().Contains({X, Y});
    if (inside != FPressed) {
      FPressed = inside;
      Invalidate();
    }
  }
  TGraphicControl::MouseMove(Shift, X, Y);
}

void TToolButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbLeft && FPressing) {
    FPressing = FPressed = false;
    Invalidate();
  }
  TGraphicControl::MouseUp(Button, Shift, X, Y);
}

void TToolButton::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case CM_MOUSEENTER:
      if (M.LParam == 0) SetHot(Enabled() && FStyle != tbsSeparator);
      break;
    case CM_MOUSELEAVE:
      if (M.LParam == 0) SetHot(false);
      break;
    case CM_ENABLEDCHANGED:
      if (!Enabled()) {
        FHot = FPressing = FPressed = false;
      }
      Invalidate();
      break;
    case CM_TEXTCHANGED:
    case CM_VISIBLECHANGED:
      if (TToolBar* bar = ToolBar()) bar->UpdateButtons();
      Invalidate();
      break;
    default: break;
  }
  TGraphicControl::Dispatch(M);
}

void TToolButton::ActionChange(TBasicAction* Sender) {
  TGraphicControl::ActionChange(Sender);
  if (auto* a = dynamic_cast<TCustomAction*>(Sender)) {
    SetImageIndex(a->ImageIndex());
    SetDown(a->Checked());
  }
}

void TToolButton::Paint() {
  HDC dc = Canvas().Handle();
  TRect r = ClientRect();
  TToolBar* bar = ToolBar();
  HWND wnd = bar && bar->HandleAllocated() ? bar->Handle() : nullptr;
  if (FStyle == tbsSeparator) {
    // an etched line down the middle
    TRect line(r.Width() / 2 - 1, r.Top + 2, r.Width() / 2 + 1, r.Bottom - 2);
    DrawEdge(dc, line, EDGE_ETCHED, BF_LEFT);
    return;
  }
  bool enabled = Enabled(), flat = !bar || bar->Flat();
  bool down = FPressed || FDown;
  TComCtrlsTheme th(wnd, "TOOLBAR");
  int shift = 0;
  if (th.theme) {
    int state = !enabled ? 4 : FPressed ? 3 : FDown ? (FHot ? 6 : 5) : FHot ? 2 : 1;
    DrawThemeBackground(th.theme, dc, TP_BUTTON, state, &r, nullptr);
  } else {
    if (FDown && !FPressed) {
      // a checked button: sunk, on a ground between face and highlight
      COLORREF f = GetSysColor(COLOR_BTNFACE), h = GetSysColor(COLOR_BTNHIGHLIGHT);
      HBRUSH b = CreateSolidBrush(RGB((GetRValue(f) + GetRValue(h)) / 2, (GetGValue(f) + GetGValue(h)) / 2,
                                      (GetBValue(f) + GetBValue(h)) / 2));
      TRect inner = r;
      InflateRect(inner, -1, -1);
      FillRect(dc, inner, b);
      DeleteObject(static_cast<void*>(b));
    }
    if (down) DrawEdge(dc, r, flat ? BDR_SUNKENOUTER : EDGE_SUNKEN, BF_RECT);
    else if (!flat) DrawEdge(dc, r, EDGE_RAISED, BF_RECT);
    else if (FHot && enabled) DrawEdge(dc, r, BDR_RAISEDINNER, BF_RECT);
    if (down) shift = 1;
  }
  TCustomImageList* images = bar ? bar->Images() : nullptr;
  bool image = images && FImageIndex >= 0 && FImageIndex < images->Count();
  bool captions = bar && bar->ShowCaptions();
  String caption = Caption();
  const UINT textFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
  if (captions) {
    int textH = caption.empty() ? 0 : ComCtrlsLineHeight(Font());
    int imageH = image ? images->Height() + 2 : 0;
    int top = (r.Height() - imageH - textH) / 2;
    if (image) images->Draw(Canvas(), (r.Width() - images->Width()) / 2 + shift, top + shift, FImageIndex, enabled);
    TRect t(r.Left + 2 + shift, top + imageH + shift, r.Right - 2 + shift, top + imageH + textH + shift);
    DrawControlText(dc, Font(), caption, t, textFormat, enabled);
  } else if (image) {
    images->Draw(Canvas(), (r.Width() - images->Width()) / 2 + shift, (r.Height() - images->Height()) / 2 + shift,
                 FImageIndex, enabled);
  } else {
    TRect t = r;
    OffsetRect(t, shift, shift);
    DrawControlText(dc, Font(), caption, t, textFormat, enabled);
  }
}

// ---------------------------------------------------------------- TToolBar

TToolBar::TToolBar(TComponent* AOwner) : TCustomControl(AOwner) {
  ControlStyle = csAcceptsControls | csCaptureMouse | csClickEvents | csDoubleClicks | csOpaque;
  SetColor(clBtnFace);
  SetBounds(0, 0, 150, 29);
  SetAlign(alTop);
}

void TToolBar::SetAutoSize(bool v) {
  FAutoSize = v;
  UpdateButtons();
}

void TToolBar::SetButtonWidth(int v) {
  FButtonWidth = std::max(0, v);
  UpdateButtons();
}

void TToolBar::SetButtonHeight(int v) {
  FButtonHeight = std::max(0, v);
  UpdateButtons();
}

void TToolBar::SetShowCaptions(bool v) {
  FShowCaptions = v;
  UpdateButtons();
  Invalidate();
}

void TToolBar::SetFlat(bool v) {
  FFlat = v;
  Invalidate();
}

void TToolBar::SetImages(TCustomImageList* v) {
  if (v == FImages) return;
  if (FImages) FImages->RemoveFreeNotification(this);
  FImages = v;
  if (v) v->FreeNotification(this);
  UpdateButtons();
  Invalidate();
}

void TToolBar::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FImages) {
    FImages = nullptr;
    Invalidate();
  }
}

void TToolBar::ButtonAdded(TToolButton* b) {
  FButtons.push_back(b);
  UpdateButtons();
}

void TToolBar::ButtonRemoved(TToolButton* b) {
  FButtons.erase(std::remove(FButtons.begin(), FButtons.end(), b), FButtons.end());
  UpdateButtons();
}

TSize TToolBar::ButtonSize() {
  int w = FButtonWidth, h = FButtonHeight;
  if (FImages) {
    w = std::max(w, FImages->Width() + 7);
    h = std::max(h, FImages->Height() + 6);
  }
  if (FShowCaptions) {
    int textW = 0;
    for (TToolButton* b : FButtons)
      if (b->Style() != tbsSeparator) textW = std::max(textW, ComCtrlsTextWidth(Font(), b->Caption()));
    w = std::max(w, textW + 8);
    h = std::max(h, (FImages ? FImages->Height() : 0) + ComCtrlsLineHeight(Font()) + 7);
  }
  return {w, h};
}

void TToolBar::UpdateButtons() {
  if (FPlacing) return;
  FPlacing = true;
  TSize bs = ButtonSize();
  const int top = 2;  // under the etched line at the top
  int x = 0, y = top, width = ClientWidth();
  for (TToolButton* b : FButtons) {
    if (!b->Visible()) continue;
    int w = b->Style() == tbsSeparator ? 8 : bs.cx;
    if (x > 0 && x + w > width) {
      x = 0;
      y += bs.cy;
    }
    b->SetBounds(x, y, w, bs.cy);
    x += w;
  }
  if (FAutoSize) SetHeight(y + bs.cy + 2);
  FPlacing = false;
  Invalidate();
}

void TToolBar::Resize() {
  TCustomControl::Resize();
  UpdateButtons();
}

void TToolBar::Paint() {
  HDC dc = Canvas().Handle();
  TRect r = ClientRect();
  ComCtrlsFill(dc, r, Color());
  TRect edge(r.Left, r.Top, r.Right, r.Top + 2);
  DrawEdge(dc, edge, EDGE_ETCHED, BF_TOP);
}

// ---------------------------------------------------------------- status bar

void TStatusPanel::SetText(const String& v) {
  if (v == FText) return;
  FText = v;
  FBar->Invalidate();
}

void TStatusPanel::SetWidth(int v) {
  v = std::max(0, v);
  if (v == FWidth) return;
  FWidth = v;
  FBar->Invalidate();
}

void TStatusPanel::SetAlignment(TAlignment v) {
  FAlignment = v;
  FBar->Invalidate();
}

void TStatusPanel::SetBevel(TStatusPanelBevel v) {
  FBevel = v;
  FBar->Invalidate();
}

TStatusPanel* TStatusPanels::Add() {
  FItems.push_back(std::make_unique<TStatusPanel>(FBar));
  FBar->Invalidate();
  return FItems.back().get();
}

void TStatusPanels::Delete(int i) {
  if (i < 0 || i >= Count()) throw EListError(Format("List index out of bounds (%d)", i));
  FItems.erase(FItems.begin() + i);
  FBar->Invalidate();
}

void TStatusPanels::Clear() {
  FItems.clear();
  FBar->Invalidate();
}

TStatusBar::TStatusBar(TComponent* AOwner) : TCustomControl(AOwner) {
  ControlStyle = csCaptureMouse | csClickEvents | csDoubleClicks | csOpaque;
  SetColor(clBtnFace);
  SetBounds(0, 0, 150, 19);
  SetAlign(alBottom);
}

void TStatusBar::SetSimplePanel(bool v) {
  if (v == FSimplePanel) return;
  FSimplePanel = v;
  Invalidate();
}

void TStatusBar::SetSimpleText(const String& v) {
  if (v == FSimpleText) return;
  FSimpleText = v;
  if (FSimplePanel) Invalidate();
}

void TStatusBar::SetSizeGrip(bool v) {
  if (v == FSizeGrip) return;
  FSizeGrip = v;
  Invalidate();
}

TRect TStatusBar::GripRect() {
  if (!FSizeGrip) return TRect();
  TCustomForm* form = GetParentForm(this);
  if (!form || !(form->BorderStyle() == bsSizeable || form->BorderStyle() == bsSizeToolWin)) return TRect();
  if (form->HandleAllocated() && IsZoomed(form->Handle())) return TRect();
  // only a bar that reaches the form's bottom right corner carries the grip
  TRect fc = form->ClientRect();
  TPoint corner = ClientToScreen({Width(), Height()});
  if (corner != form->ClientToScreen({fc.Right, fc.Bottom})) return TRect();
  int g = std::min(Height(), GetSystemMetrics(SM_CXVSCROLL));
  return TRect(Width() - g, Height() - g, Width(), Height());
}

TRect TStatusBar::PanelRect(int index) {
  TRect grip = GripRect();
  int right = grip.IsEmpty() ? Width() : grip.Left;
  if (index < 0 || FSimplePanel) return TRect(0, 2, std::max(0, right), Height());
  int x = 0;
  for (int i = 0; i < index && i < FPanels.Count(); ++i) x += FPanels[i]->Width();
  bool last = index == FPanels.Count() - 1;
  int r = last ? std::max(x, right) : x + FPanels[index]->Width() - 2;  // two pixels part the panels
  return TRect(x, 2, std::max(x, r), Height());
}

void TStatusBar::DrawPanel(HDC dc, HTHEME theme, TRect r, const String& text, TAlignment alignment,
                           TStatusPanelBevel bevel, bool last) {
  if (r.IsEmpty()) return;
  if (theme) {
    if (!last) DrawThemeBackground(theme, dc, SP_PANE, 0, &r, nullptr);
  } else if (bevel != pbNone) {
    DrawEdge(dc, r, bevel == pbLowered ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
  }
  TRect t = r;
  InflateRect(t, -3, -1);
  UINT fmt = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
  if (alignment == taCenter) fmt |= DT_CENTER;
  else if (alignment == taRightJustify) fmt |= DT_RIGHT;
  int saved = SaveDC(dc);
  IntersectClipRect(dc, r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
  DrawControlText(dc, Font(), text, t, fmt, true);
  RestoreDC(dc, saved);
}

void TStatusBar::Paint() {
  HDC dc = Canvas().Handle();
  ComCtrlsFill(dc, ClientRect(), Color());
  TComCtrlsTheme th(HandleAllocated() ? Handle() : nullptr, "STATUS");
  if (FSimplePanel || FPanels.Count() == 0) {
    DrawPanel(dc, th.theme, PanelRect(-1), FSimplePanel ? FSimpleText : String(), taLeftJustify, pbLowered, true);
  } else {
    for (int i = 0; i < FPanels.Count(); ++i) {
      TStatusPanel* p = FPanels[i];
      DrawPanel(dc, th.theme, PanelRect(i), p->Text(), p->Alignment(), p->Bevel(), i == FPanels.Count() - 1);
    }
  }
  TRect g = GripRect();
  if (g.IsEmpty()) return;
  if (th.theme) DrawThemeBackground(th.theme, dc, SP_GRIPPER, 0, &g, nullptr);
  else DrawFrameControl(dc, g, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
}

void TStatusBar::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case WM_SETCURSOR: {
      TPoint p;
      GetCursorPos(p);
      if (GripRect().Contains(ScreenToClient(p))) {
        ::SetCursor(LoadCursor(nullptr, IDC_SIZENWSE));
        M.Result = 1;
        return;
      }
      break;
    }
    case WM_LBUTTONDOWN:
      // the grip sizes the form from its bottom right corner
      if (GripRect().Contains(LParamToPoint(M.LParam))) {
        if (TCustomForm* form = GetParentForm(this))
          SendMessage(form->Handle(), WM_SYSCOMMAND, SC_SIZE, HTBOTTOMRIGHT);
        return;
      }
      break;
    case WM_SIZE:
      Invalidate();  // the last panel and the grip follow the width
      break;
    default: break;
  }
  TCustomControl::Dispatch(M);
}

// ---------------------------------------------------------------- TProgressBar

TProgressBar::TProgressBar(TComponent* AOwner) : TCustomControl(AOwner) {
  ControlStyle = csCaptureMouse | csClickEvents | csDoubleClicks | csOpaque;
  SetColor(clBtnFace);
  SetBounds(0, 0, 150, 16);
}

void TProgressBar::Clamp() { FPosition = FMax > FMin ? std::clamp(FPosition, FMin, FMax) : FMin; }

void TProgressBar::SetMin(int v) {
  FMin = v;
  Clamp();
  Invalidate();
}

void TProgressBar::SetMax(int v) {
  FMax = v;
  Clamp();
  Invalidate();
}

void TProgressBar::SetPosition(int v) {
  FPosition = v;
  Clamp();
  Invalidate();
}

void TProgressBar::SetSmooth(bool v) {
  FSmooth = v;
  Invalidate();
}

TRect TProgressBar::InnerRect(HTHEME theme) {
  TRect c = ClientRect(), inner = c;
  if (!theme || FAILED(GetThemeBackgroundContentRect(theme, nullptr, PP_BAR, 0, &c, &inner))) InflateRect(inner, -2, -2);
  if (inner.Right < inner.Left) inner.Right = inner.Left;
  return inner;
}

int TProgressBar::FilledWidth() {
  if (FMax <= FMin) return 0;
  TComCtrlsTheme th(HandleAllocated() ? Handle() : nullptr, "PROGRESS");
  int64_t w = InnerRect(th.theme).Width();
  return int(w * (int64_t(FPosition) - FMin) / (int64_t(FMax) - FMin));
}

void TProgressBar::Paint() {
  HDC dc = Canvas().Handle();
  TRect c = ClientRect();
  TComCtrlsTheme th(HandleAllocated() ? Handle() : nullptr, "PROGRESS");
  if (th.theme) {
    DrawThemeBackground(th.theme, dc, PP_BAR, 0, &c, nullptr);
  } else {
    ComCtrlsFill(dc, c, Color());
    TRect e = c;
    DrawEdge(dc, e, BDR_SUNKENOUTER, BF_RECT);
  }
  TRect inner = InnerRect(th.theme);
  int fill = inner.Left + FilledWidth();
  HBRUSH ink = GetSysColorBrush(COLOR_HIGHLIGHT);
  auto chunk = [&](int left, int right) {
    TRect r(left, inner.Top, std::min(right, fill), inner.Bottom);
    if (r.IsEmpty()) return;
    if (th.theme) DrawThemeBackground(th.theme, dc, PP_CHUNK, 0, &r, nullptr);
    else FillRect(dc, r, ink);
  };
  if (FSmooth) {
    chunk(inner.Left, fill);
    return;
  }
  // blocks two thirds as wide as high, two pixels apart; the last one stops
  // where the position does
  int w = std::max(2, inner.Height() * 2 / 3);
  for (int x = inner.Left; x < fill; x += w + 2) chunk(x, x + w);
}

// ---------------------------------------------------------------- notebook

TPage::TPage(TComponent* AOwner) : TCustomControl(AOwner) {
  ControlStyle = csAcceptsControls | csCaptureMouse | csClickEvents | csDoubleClicks | csOpaque;
  SetVisible(false);
  SetParentColor(true);
}

void TPage::Paint() { ComCtrlsFill(Canvas().Handle(), ClientRect(), Color()); }

int TNotebookPages::Count() const { return FNotebook->PageCount(); }
String TNotebookPages::Get(int Index) const { return FNotebook->Page(Index)->Caption(); }
TObject* TNotebookPages::GetObject(int Index) const { return FNotebook->Page(Index); }
void TNotebookPages::Put(int Index, const String& S) { FNotebook->Page(Index)->SetCaption(S); }

void TNotebookPages::Insert(int Index, const String& S) {
  TNotebook* nb = FNotebook;
  Index = std::clamp(Index, 0, Count());
  auto* page = new TPage(nb);
  page->SetCaption(S);
  page->SetParent(nb);
  page->SetAlign(alClient);
  nb->FPages.insert(nb->FPages.begin() + Index, page);
  if (nb->FPageIndex < 0) nb->SetPageIndex(0);
  else if (Index <= nb->FPageIndex) ++nb->FPageIndex;
}

void TNotebookPages::Delete(int Index) {
  TNotebook* nb = FNotebook;
  if (Index < 0 || Index >= Count()) throw EListError(Format("List index out of bounds (%d)", Index));
  TPage* page = nb->FPages[size_t(Index)];
  bool wasActive = Index == nb->FPageIndex;
  nb->FPages.erase(nb->FPages.begin() + Index);
  if (Index < nb->FPageIndex) --nb->FPageIndex;
  delete page;
  if (wasActive) {
    nb->FPageIndex = -1;
    if (nb->PageCount() > 0) nb->SetPageIndex(std::min(Index, nb->PageCount() - 1));
  }
}

void TNotebookPages::Clear() {
  TNotebook* nb = FNotebook;
  nb->FPageIndex = -1;
  auto pages = std::move(nb->FPages);
  nb->FPages.clear();
  for (TPage* p : pages) delete p;
}

TNotebook::TNotebook(TComponent* AOwner) : TCustomControl(AOwner) {
  ControlStyle = csCaptureMouse | csClickEvents | csDoubleClicks | csOpaque;
  SetBounds(0, 0, 150, 150);
  SetParentColor(true);
}

TNotebook::~TNotebook() {
  // the pages go with the other children; the list forgets them first
  FPages.clear();
  FPageIndex = -1;
}

void TNotebook::SetPageIndex(int v) {
  if (v == FPageIndex || v < 0 || v >= PageCount()) return;
  // the focus leaves a page that hides: it waits on the notebook, then goes to
  // the first control of the new page
  TWinControl* focused = ComCtrlsFocusedControl();
  bool hadFocus = focused && focused != this && ContainsControl(focused);
  if (hadFocus && CanFocus()) SetFocus();
  TPage* next = FPages[size_t(v)];
  next->BringToFront();
  next->SetVisible(true);
  if (FPageIndex >= 0 && FPageIndex < PageCount()) FPages[size_t(FPageIndex)]->SetVisible(false);
  FPageIndex = v;
  if (hadFocus) {
    if (TWinControl* first = FindNextControl(nullptr, true, true, false)) first->SetFocus();
  }
  if (OnPageChanged) OnPageChanged(this);
}

String TNotebook::ActivePage() const {
  return FPageIndex >= 0 && FPageIndex < PageCount() ? FPages[size_t(FPageIndex)]->Caption() : String();
}

void TNotebook::SetActivePage(const String& name) {
  for (int i = 0; i < PageCount(); ++i)
    if (SameText(FPages[size_t(i)]->Caption(), name)) {
      SetPageIndex(i);
      return;
    }
}

void TNotebook::Paint() { ComCtrlsFill(Canvas().Handle(), ClientRect(), Color()); }

// ---------------------------------------------------------------- TTabControl

TTabControl::TTabControl(TComponent* AOwner) : TCustomControl(AOwner), FTabs(std::make_unique<TStringList>()) {
  ControlStyle = csAcceptsControls | csCaptureMouse | csClickEvents | csDoubleClicks | csOpaque;
  SetTabStop(true);
  SetColor(clBtnFace);
  SetBounds(0, 0, 289, 193);
  FTabs->OnChange = [this](TObject*) {
    // the first tab added is selected; a selection past the end moves back
    int n = FTabs->Count();
    if (n > 0 && FTabIndex < 0) FTabIndex = 0;
    if (FTabIndex >= n) FTabIndex = n - 1;
    Realign();
    Invalidate();
  };
}

TTabControl::~TTabControl() { FTabs->OnChange = nullptr; }

void TTabControl::SetTabIndex(int v) {
  if (v < 0 || v >= FTabs->Count()) v = -1;
  if (v == FTabIndex) return;
  FTabIndex = v;
  Invalidate();
}

int TTabControl::TabHeight() { return ComCtrlsLineHeight(Font()) + 6; }

TRect TTabControl::TabRect(int index) {
  if (index < 0 || index >= FTabs->Count()) return TRect();
  int x = 2, h = TabHeight();
  for (int i = 0; i < index; ++i) x += ComCtrlsTextWidth(Font(), FTabs->Get(i)) + 12;
  return TRect(x, 2, x + ComCtrlsTextWidth(Font(), FTabs->Get(index)) + 12, h);
}

TRect TTabControl::DisplayRect() {
  TRect r(4, TabHeight() + 4, Width() - 4, Height() - 4);
  if (r.Right < r.Left) r.Right = r.Left;
  if (r.Bottom < r.Top) r.Bottom = r.Top;
  return r;
}

void TTabControl::AdjustClientRect(TRect& Rect) { Rect = DisplayRect(); }

int TTabControl::IndexOfTabAt(int X, int Y) {
  for (int i = 0; i < FTabs->Count(); ++i) {
    TRect r = TabRect(i);
    if (i == FTabIndex) InflateRect(r, 2, 2);
    if (r.Contains({X, Y})) return i;
  }
  return -1;
}

bool TTabControl::CanChange() {
  bool allow = true;
  if (OnChanging) OnChanging(this, allow);
  return allow;
}

void TTabControl::Change() {
  if (OnChange) OnChange(this);
}

void TTabControl::SelectTab(int index) {
  if (index < 0 || index >= FTabs->Count() || index == FTabIndex) return;
  if (!CanChange()) return;
  FTabIndex = index;
  Invalidate();
  Change();
}

void TTabControl::KeyDown(Word& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  if (Shift & (ssCtrl | ssAlt)) return;
  if (Key == VK_LEFT && FTabIndex > 0) {
    SelectTab(FTabIndex - 1);
    Key = 0;
  } else if (Key == VK_RIGHT && FTabIndex < FTabs->Count() - 1) {
    SelectTab(FTabIndex + 1);
    Key = 0;
  }
}

void TTabControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbLeft) {
    int i = IndexOfTabAt(X, Y);
    if (i >= 0) {
      if (TabStop() && CanFocus() && !Focused()) SetFocus();
      SelectTab(i);
    }
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TTabControl::CMDialogKey(TMessage& M) {
  int n = FTabs->Count();
  if (M.WParam == VK_TAB && GetKeyState(VK_CONTROL) < 0 && n > 0) {
    TWinControl* focused = ComCtrlsFocusedControl();
    if (focused && (focused == this || ContainsControl(focused))) {
      bool back = GetKeyState(VK_SHIFT) < 0;
      int i = FTabIndex < 0 ? 0 : (FTabIndex + (back ? n - 1 : 1)) % n;
      SelectTab(i);
      M.Result = 1;
      return;
    }
  }
  TCustomControl::CMDialogKey(M);
}

void TTabControl::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case WM_GETDLGCODE:
      M.Result = DLGC_WANTARROWS;
      return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      Invalidate();  // the focus frame around the selected tab
      break;
    default: break;
  }
  TCustomControl::Dispatch(M);
}

void TTabControl::Paint() {
  HDC dc = Canvas().Handle();
  TRect c = ClientRect();
  TWinControl* p = Parent();
  ComCtrlsFill(dc, c, p ? p->Color() : Color());
  int h = TabHeight();
  TRect pane(0, h, c.Right, c.Bottom);
  TComCtrlsTheme th(HandleAllocated() ? Handle() : nullptr, "TAB");
  bool enabled = Enabled();
  if (th.theme) {
    DrawThemeBackground(th.theme, dc, TABP_PANE, 1, &pane, nullptr);
  } else {
    ComCtrlsFill(dc, pane, Color());
    TRect e = pane;
    DrawEdge(dc, e, EDGE_RAISED, BF_RECT | BF_SOFT);
  }
  const UINT fmt = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
  auto drawTab = [&](int i) {
    bool selected = i == FTabIndex;
    TRect r = TabRect(i);
    if (selected) r = TRect(r.Left - 2, r.Top - 2, r.Right + 2, r.Bottom + 1);
    TRect text = r;
    if (th.theme) {
      // a disabled control keeps its selected tab raised; the text is grey
      int state = selected ? 3 : !enabled ? 4 : 1;
      DrawThemeBackground(th.theme, dc, TABP_TABITEM, state, &r, nullptr);
    } else {
      ComCtrlsFill(dc, r, Color());
      TRect e = r;
      DrawEdge(dc, e, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT | BF_SOFT);
      // the selected tab opens into the pane below it
      if (selected) ComCtrlsFill(dc, TRect(r.Left + 1, h, r.Right - 2, h + 2), Color());
    }
    if (!selected) OffsetRect(text, 0, 1);
    DrawControlText(dc, Font(), FTabs->Get(i), text, fmt, enabled);
    if (selected && Focused()) {
      TRect f = text;
      InflateRect(f, -3, -3);
      DrawFocusRect(dc, f);
    }
  };
  for (int i = 0; i < FTabs->Count(); ++i)
    if (i != FTabIndex) drawTab(i);
  if (FTabIndex >= 0) drawTab(FTabIndex);
}
