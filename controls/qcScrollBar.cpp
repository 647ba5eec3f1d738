// TqcScrollBar: geometry, painting, tracking and the published properties.
#include "controls/qcScrollBar.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "platform/gui/ControlTypeInfo.h"
#include "platform/rtl/TypInfo.h"

namespace qcScrollBarImpl {

// Repeat delays of a held arrow or page area.
constexpr UINT kFirstRepeatDelay = 400;
constexpr UINT kRepeatDelay = 60;
// How far the pointer may leave the bar while dragging the thumb before the
// position goes back: across the bar and along it.
constexpr int kTrackToleranceAcross = 136;
constexpr int kTrackToleranceAlong = 34;
constexpr int kSmallestThumb = 8;

// A * B / C rounded half away from zero, in 64 bits so that ranges at the 32-bit
// limits cannot overflow; a divisor of 0 or less answers 0 (the thumb then
// fills the track, or there is nothing to scroll).
int64_t ScrollMulDiv(int64_t A, int64_t B, int64_t C) {
  if (C <= 0) return 0;
  __int128 product = __int128(A) * B;
  bool negative = product < 0;
  unsigned __int128 magnitude = negative ? (unsigned __int128)(-product) : (unsigned __int128)product;
  unsigned __int128 q = (magnitude + (unsigned __int128)(C / 2)) / (unsigned __int128)C;
  return negative ? -int64_t(q) : int64_t(q);
}

const TTypeInfo* ScrollBarKindTypeInfo() {
  static const TTypeInfo info = MakeEnumTypeInfo("TScrollBarKind", {"sbHorizontal", "sbVertical"});
  return &info;
}
const TTypeInfo* ScrollBarAlignTypeInfo() {
  static const TTypeInfo info =
      MakeEnumTypeInfo("TAlign", {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient", "alCustom"});
  return &info;
}

}  // namespace qcScrollBarImpl

using qcScrollBarImpl::ScrollMulDiv;

// ---------------------------------------------------------------- published properties

const TClassInfo& TqcScrollBar::StaticClassInfo() {
  static const TClassInfo info = [] {
    using namespace qcScrollBarImpl;
    using C = TqcScrollBar;
    TPublisher<C> p;
    p.Enum("Align", ScrollBarAlignTypeInfo(), &C::Align, &C::SetAlign, alNone);
    p.Ordinal("Anchors", TypeInfo_TAnchors(), &C::Anchors, &C::SetAnchors, akLeft | akTop);
    p.Obj("Constraints", [](const C& c) { return &const_cast<C&>(c).Constraints(); }, nullptr,
          &TPersistent::StaticClassInfo());
    p.Bool("Ctl3D", &C::Ctl3D, &C::SetCtl3D);
    p.Int("DragCursor", [](const C& c) { return int(c.DragCursor); }, [](C& c, int64_t v) { c.DragCursor = TCursor(v); },
          crDrag);
    p.Enum("DragKind", TypeInfo_TDragKind(), [](const C& c) { return int(c.DragKind); },
           [](C& c, int64_t v) { c.DragKind = TDragKind(v); }, dkDrag);
    p.Enum("DragMode", TypeInfo_TDragMode(), [](const C& c) { return int(c.DragMode); },
           [](C& c, int64_t v) { c.DragMode = TDragMode(v); }, dmManual);
    p.Bool("Enabled", &C::Enabled, [](C& c, int64_t v) { c.SetEnabled(v != 0); }, 1);
    p.Enum("Kind", ScrollBarKindTypeInfo(), &C::Kind, &C::SetKind, sbHorizontal);
    p.Int("LargeChange", [](const C& c) { return int(c.LargeChange); },
          [](C& c, int64_t v) { c.LargeChange = TScrollBarInc(v); }, 1);
    p.Obj("LookAndFeel", &C::LookAndFeel, &C::SetLookAndFeel, &TqcLookAndFeel::StaticClassInfo());
    p.Int("Max", &C::Max, &C::SetMax, 100);
    p.Int("Min", &C::Min, &C::SetMin, 0);
    p.Int("PageSize", &C::PageSize, &C::SetPageSize, 0);
    p.Bool("ParentCtl3D", &C::ParentCtl3D, &C::SetParentCtl3D, 1);
    p.Obj("PopupMenu", [](const C& c) { return c.PopupMenu; }, [](C& c, TObject* v) {
      c.PopupMenu = dynamic_cast<TComponent*>(v);
    }, &TComponent::StaticClassInfo());
    p.Int("Position", &C::Position, &C::SetPosition, 0);
    p.Bool("ShowHint", [](const C& c) { return c.ShowHint; }, [](C& c, int64_t v) { c.ShowHint = v != 0; });
    p.Int("SmallChange", [](const C& c) { return int(c.SmallChange); },
          [](C& c, int64_t v) { c.SmallChange = TScrollBarInc(v); }, 1);
    p.Bool("UnlimitedTracking", &C::UnlimitedTracking, &C::UnlimitedTracking, 0);
    p.Bool("Visible", &C::Visible, [](C& c, int64_t v) { c.SetVisible(v != 0); }, 1);
    return p.Build("TqcScrollBar", &TComponent::StaticClassInfo());
  }();
  return info;
}

// ---------------------------------------------------------------- construction

TqcScrollBar::TqcScrollBar(TComponent* AOwner) : TCustomControl(AOwner) {
  FBuffer = std::make_unique<TBitmap>();
  FBufferCanvas = std::make_unique<TqcCanvas>(&FBuffer->Canvas());
  FLookAndFeel = std::make_unique<TqcLookAndFeel>(this);
  FLookAndFeel->OnChanged = [this](TqcLookAndFeel*, TqcLookAndFeelValues) { LookChanged(); };
  ControlStyle = (ControlStyle | csCaptureMouse | csFramed | csOpaque) & ~csSetCaption;
  FThemeNotificator = std::make_unique<TqcThemeChangedNotificator>();
  FThemeNotificator->OnThemeChanged = [this] { ThemeChanged(); };
  FTimer = std::make_unique<TTimer>(nullptr);
  FTimer->SetEnabled(false);
  FTimer->SetInterval(qcScrollBarImpl::kFirstRepeatDelay);
  FTimer->SetOnTimer([this](TObject*) { TimerTick(); });
  SetBounds(0, 0, 121, GetSystemMetrics(SM_CYHSCROLL));
  CalcMinThumbSize();
  CalcArrowRects();
}

TqcScrollBar::~TqcScrollBar() {
  // no tracking ends, and no event fires, while the window goes
  FPressedPart = FHotPart = sbpNone;
  OnScroll = nullptr;
  OnChange = nullptr;
  FLookAndFeel->OnChanged = nullptr;
  DestroyHandle();
  FTimer.reset();
  FThemeNotificator.reset();
}

void TqcScrollBar::SetLookAndFeel(TqcLookAndFeel* Value) {
  if (Value) FLookAndFeel->Assign(Value);
}

void TqcScrollBar::SetKind(TScrollBarKind Value) {
  if (Value == FKind) return;
  FKind = Value;
  if (!(ComponentState() & csLoading))
    SetBounds(Left(), Top(), Height(), Width());
  CalcArrowRects();
  Invalidate();
}

void TqcScrollBar::SetScrollParams(int AMin, int AMax, int APosition, int APageSize, bool ARedraw) {
  if (AMax < AMin || AMax < APageSize) throw EInvalidOperation(LoadResString(SScrollBarRange));
  APosition = std::clamp(APosition, AMin, AMax);
  bool rangeChanged = AMin != FMin || AMax != FMax || APageSize != FPageSize;
  bool positionChanged = APosition != FPosition;
  if (!rangeChanged && !positionChanged) return;
  FMin = AMin;
  FMax = AMax;
  FPageSize = APageSize;
  if (!positionChanged) {
    CalcThumb();
    if (ARedraw && HandleAllocated()) Invalidate();
    return;
  }
  // the enabled state is applied again: a bar disabled by its owner stays so
  SetEnabled(Enabled());
  FPosition = APosition;
  CalcThumb();
  if (ARedraw && HandleAllocated()) Invalidate();
  Change();
}

void TqcScrollBar::Change() {
  if (OnChange) OnChange(this);
}

void TqcScrollBar::Scroll(TScrollCode ScrollCode, int& ScrollPos) {
  if (OnScroll) OnScroll(this, ScrollCode, ScrollPos);
}

void TqcScrollBar::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  TCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  // the paint buffer follows the size when the bar is first painted: most
  // bars an editor or a grid makes are sized many times and never shown
  if (Width() > 0 && Height() > 0) CalcArrowRects();
}

// ---------------------------------------------------------------- geometry

bool TqcScrollBar::PainterHotTracks() const { return Painter()->IsButtonHotTrack(); }

void TqcScrollBar::CalcMinThumbSize() {
  int size = qcScrollBarImpl::kSmallestThumb;
  if (dynamic_cast<const TqcWinXPLookAndFeelPainter*>(Painter())) {
    if (HTHEME theme = OpenTheme(totScrollBar)) {
      int part = IsHorizontal() ? SBP_GRIPPERHORZ : SBP_GRIPPERVERT;
      TSize minSize, trueSize;
      if (GetThemePartSize(theme, nullptr, part, 0, nullptr, TS_MIN, &minSize) == S_OK) {
        size = IsHorizontal() ? minSize.cx : minSize.cy;
        if (GetThemePartSize(theme, nullptr, part, 0, nullptr, TS_TRUE, &trueSize) == S_OK)
          size = std::max(size, (IsHorizontal() ? trueSize.cx : trueSize.cy) + 4);
      }
    }
  }
  FMinThumbSize = std::max(size, qcScrollBarImpl::kSmallestThumb);
}

void TqcScrollBar::CalcArrowRects() {
  int w = std::max(Width(), 0), h = std::max(Height(), 0);
  if (IsHorizontal()) {
    int arrow = std::min(GetSystemMetrics(SM_CXVSCROLL), w / 2);
    FFirstArrowRect = TRect(0, 0, arrow, h);
    FSecondArrowRect = TRect(w - arrow, 0, w, h);
  } else {
    int arrow = std::min(GetSystemMetrics(SM_CYHSCROLL), h / 2);
    FFirstArrowRect = TRect(0, 0, w, arrow);
    FSecondArrowRect = TRect(0, h - arrow, w, h);
  }
  CalcThumb();
}

TRect TqcScrollBar::TrackRect() const {
  if (IsHorizontal()) return TRect(FFirstArrowRect.Right, 0, FSecondArrowRect.Left, std::max(Height(), 0));
  return TRect(0, FFirstArrowRect.Bottom, std::max(Width(), 0), FSecondArrowRect.Top);
}

void TqcScrollBar::CalcThumb() {
  TRect track = TrackRect();
  int64_t trackLength = std::max(IsHorizontal() ? track.Width() : track.Height(), 0);
  int64_t range = int64_t(FMax) - FMin;
  int64_t pos = int64_t(FPosition) - FMin;
  int64_t thumb = 0, offset = 0;
  bool hasThumb = range > 0;
  if (FPageSize > 0) {
    thumb = std::min(trackLength, ScrollMulDiv(FPageSize, trackLength, range + 1));
    if (trackLength < FMinThumbSize) hasThumb = false;
    thumb = std::max<int64_t>(thumb, FMinThumbSize);
    int64_t span = range - (int64_t(FPageSize) - 1);
    offset = ScrollMulDiv(trackLength - thumb, std::min(pos, span), span);
  } else {
    thumb = IsHorizontal() ? GetSystemMetrics(SM_CXHTHUMB) : GetSystemMetrics(SM_CYVTHUMB);
    if (trackLength < thumb) hasThumb = false;
    offset = ScrollMulDiv(trackLength - thumb, pos, range);
  }
  if (!hasThumb) {
    FThumbRect = TRect();
  } else {
    offset = std::clamp<int64_t>(offset, 0, std::max<int64_t>(trackLength - thumb, 0));
    if (IsHorizontal())
      FThumbRect = TRect(track.Left + int(offset), track.Top, track.Left + int(offset + thumb), track.Bottom);
    else
      FThumbRect = TRect(track.Left, track.Top + int(offset), track.Right, track.Top + int(offset + thumb));
  }
  SetPageRects();
}

void TqcScrollBar::SetPageRects() {
  if (FThumbRect.IsEmpty()) {
    FPageBeforeRect = FPageAfterRect = TRect();
    return;
  }
  TRect track = TrackRect();
  if (IsHorizontal()) {
    FPageBeforeRect = TRect(track.Left, track.Top, FThumbRect.Left, track.Bottom);
    FPageAfterRect = TRect(FThumbRect.Right, track.Top, track.Right, track.Bottom);
  } else {
    FPageBeforeRect = TRect(track.Left, track.Top, track.Right, FThumbRect.Top);
    FPageAfterRect = TRect(track.Left, FThumbRect.Bottom, track.Right, track.Bottom);
  }
}

int TqcScrollBar::PositionFromThumb() const {
  TRect track = TrackRect();
  int64_t range = int64_t(FMax) - FMin;
  if (FPageSize > 0) range -= int64_t(FPageSize) - 1;
  int64_t trackLength = IsHorizontal() ? track.Width() : track.Height();
  int64_t thumbLength = IsHorizontal() ? FThumbRect.Width() : FThumbRect.Height();
  int64_t offset = IsHorizontal() ? FThumbRect.Left - track.Left : FThumbRect.Top - track.Top;
  int64_t pos = int64_t(FMin) + ScrollMulDiv(std::max<int64_t>(range, 0), offset, trackLength - thumbLength);
  return int(std::clamp<int64_t>(pos, FMin, FMax));
}

TqcScrollBarPart TqcScrollBar::GetPartAt(const TPoint& P) {
  if (!TRect(0, 0, Width(), Height()).Contains(P)) return sbpNone;
  if (FFirstArrowRect.Contains(P)) return sbpLineUp;
  if (FSecondArrowRect.Contains(P)) return sbpLineDown;
  if (FThumbRect.IsEmpty()) return sbpNone;
  if (FThumbRect.Contains(P)) return sbpThumbnail;
  if (FPageBeforeRect.Contains(P)) return sbpPageUp;
  if (FPageAfterRect.Contains(P)) return sbpPageDown;
  return sbpNone;
}

// ---------------------------------------------------------------- painting

TqcButtonState TqcScrollBar::GetPartState(TqcScrollBarPart APart) {
  if (!Enabled()) return qcbsDisabled;
  if (APart == sbpThumbnail && !PainterHotTracks()) return qcbsNormal;
  if (FPressedPart != sbpNone) return FPressedPart == APart && FHotPart == APart ? qcbsPressed : qcbsNormal;
  if (FHotPart == APart && !(ComponentState() & csDesigning)) return qcbsHot;
  return qcbsNormal;
}

void TqcScrollBar::Paint() {
  TqcLookAndFeelPainterClass painter = Painter();
  bool horz = IsHorizontal();
  FBuffer->SetSize(Width(), Height());
  TqcCanvas& c = *FBufferCanvas;
  if (FThumbRect.IsEmpty())
    painter->DrawScrollBarPart(c, horz, TRect(0, 0, Width(), Height()), sbpPageUp, qcbsNormal);
  else
    painter->DrawScrollBarPart(c, horz, FThumbRect, sbpThumbnail, GetPartState(sbpThumbnail));
  painter->DrawScrollBarPart(c, horz, FFirstArrowRect, sbpLineUp, GetPartState(sbpLineUp));
  painter->DrawScrollBarPart(c, horz, FSecondArrowRect, sbpLineDown, GetPartState(sbpLineDown));
  if (!FPageBeforeRect.IsEmpty())
    painter->DrawScrollBarPart(c, horz, FPageBeforeRect, sbpPageUp, GetPartState(sbpPageUp));
  if (!FPageAfterRect.IsEmpty())
    painter->DrawScrollBarPart(c, horz, FPageAfterRect, sbpPageDown, GetPartState(sbpPageDown));
  BitBlt(Canvas().Handle(), 0, 0, Width(), Height(), FBuffer->Canvas().Handle(), 0, 0, SRCCOPY);
}

void TqcScrollBar::LookChanged() {
  CalcMinThumbSize();
  CalcArrowRects();
  Invalidate();
}

void TqcScrollBar::ThemeChanged() {
  CalcMinThumbSize();
  CalcArrowRects();
  qcUpdateScrollBarBitmaps();
  Invalidate();
  if (Parent()) Parent()->Realign();
}

// ---------------------------------------------------------------- scrolling

TScrollCode TqcScrollBar::PartScrollCode(TqcScrollBarPart APart) const {
  switch (APart) {
    case sbpLineUp: return scLineUp;
    case sbpLineDown: return scLineDown;
    case sbpThumbnail: return scTrack;
    case sbpPageUp: return scPageUp;
    case sbpPageDown: return scPageDown;
    default: return scEndScroll;
  }
}

void TqcScrollBar::DoScroll(TScrollCode ACode) {
  int64_t pos = FPosition;
  switch (ACode) {
    case scLineUp: pos -= SmallChange; break;
    case scLineDown: pos += SmallChange; break;
    case scPageUp: pos -= LargeChange; break;
    case scPageDown: pos += LargeChange; break;
    case scTop: pos = FMin; break;
    case scBottom: pos = FMax; break;
    default: break;
  }
  ScrollTo(ACode, int(std::clamp<int64_t>(pos, FMin, FMax)));
}

void TqcScrollBar::ScrollTo(TScrollCode ACode, int APos) {
  int pos = std::clamp(APos, FMin, FMax);
  {
    TqcDestroyWatch watch(this);
    Scroll(ACode, pos);
    if (watch.Gone()) return;
  }
  pos = std::clamp(pos, FMin, FMax);
  if (pos == FPosition) return;
  if (ACode == scTrack) {
    FPosition = pos;
    // while the thumb is dragged it follows the pointer, not the position
    if (FPressedPart != sbpThumbnail) CalcThumb();
    Repaint();
  } else {
    SetPosition(pos);
  }
}

void TqcScrollBar::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TqcDestroyWatch watch(this);
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (watch.Gone() || Button != mbLeft) return;
  TqcScrollBarPart part = GetPartAt(TPoint(X, Y));
  FPressedPart = FHotPart = part;
  if (part == sbpThumbnail) {
    FDragStartPos = FPosition;
    FDragThumbOrigin = FThumbRect.TopLeft();
    FDragMouse = TPoint(X, Y);
    DoScroll(scTrack);
  } else if (part != sbpNone) {
    DoScroll(PartScrollCode(part));
    if (watch.Gone()) return;
    if (FPressedPart == part) {
      FTimer->SetInterval(qcScrollBarImpl::kFirstRepeatDelay);
      FTimer->SetEnabled(true);
    }
  }
  if (watch.Gone()) return;
  Repaint();
}

void TqcScrollBar::TimerTick() {
  bool stepping = FPressedPart == sbpLineUp || FPressedPart == sbpLineDown || FPressedPart == sbpPageUp ||
                  FPressedPart == sbpPageDown;
  if (!stepping || !MouseCapture()) {
    StopTracking();
    return;
  }
  FTimer->SetInterval(qcScrollBarImpl::kRepeatDelay);
  TqcScrollBarPart part = FPressedPart;
  TqcDestroyWatch watch(this);
  DoScroll(PartScrollCode(part));
  if (watch.Gone()) return;
  TPoint cursor;
  GetCursorPos(cursor);
  TPoint p = ScreenToClient(cursor);
  FTimer->SetEnabled(FPressedPart == part && GetPartAt(p) == part);
}

void TqcScrollBar::MouseMove(TShiftState Shift, int X, int Y) {
  TqcDestroyWatch watch(this);
  TCustomControl::MouseMove(Shift, X, Y);
  if (watch.Gone()) return;
  TPoint p(X, Y);
  if (FPressedPart == sbpThumbnail) {
    DragThumb(p);
    return;
  }
  TqcScrollBarPart part = GetPartAt(p);
  if (FPressedPart != sbpNone) FTimer->SetEnabled(part == FPressedPart);
  SetHotPart(part);
}

void TqcScrollBar::DragThumb(const TPoint& P) {
  TRect tolerance(0, 0, Width(), Height());
  if (IsHorizontal())
    InflateRect(tolerance, qcScrollBarImpl::kTrackToleranceAlong, qcScrollBarImpl::kTrackToleranceAcross);
  else
    InflateRect(tolerance, qcScrollBarImpl::kTrackToleranceAcross, qcScrollBarImpl::kTrackToleranceAlong);
  TqcDestroyWatch watch(this);
  if (!UnlimitedTracking && !tolerance.Contains(P)) {
    FPosition = FDragStartPos;
    CalcThumb();
    ScrollTo(scTrack, FPosition);
    if (watch.Gone()) return;
    Repaint();
    return;
  }
  TRect track = TrackRect();
  if (IsHorizontal()) {
    int w = FThumbRect.Width();
    int left = std::clamp(FDragThumbOrigin.X + P.X - FDragMouse.X, track.Left, std::max(track.Right - w, track.Left));
    FThumbRect = TRect(left, FThumbRect.Top, left + w, FThumbRect.Bottom);
  } else {
    int h = FThumbRect.Height();
    int top = std::clamp(FDragThumbOrigin.Y + P.Y - FDragMouse.Y, track.Top, std::max(track.Bottom - h, track.Top));
    FThumbRect = TRect(FThumbRect.Left, top, FThumbRect.Right, top + h);
  }
  SetPageRects();
  int pos = PositionFromThumb();
  if (pos != FPosition) {
    FPosition = pos;
    ScrollTo(scTrack, pos);
    if (watch.Gone()) return;
  }
  Repaint();
}

// Tracking ends before the base releases the capture, so that a handler that
// destroys the bar at the end of scrolling runs while nothing else is pending.
void TqcScrollBar::WMLButtonUp(TWMMouse& M) {
  if (IsTracking()) {
    TqcDestroyWatch watch(this);
    StopTracking();
    if (watch.Gone()) return;
    SetHotPart(GetPartAt(M.Pos()));
    if (watch.Gone()) return;
  }
  TCustomControl::WMLButtonUp(M);
}

void TqcScrollBar::StopTracking() {
  if (!IsTracking()) {
    if (FTimer) FTimer->SetEnabled(false);
    return;
  }
  TqcDestroyWatch watch(this);
  TqcScrollBarPart pressed = FPressedPart;
  FPressedPart = sbpNone;
  FHotPart = sbpNone;
  FTimer->SetEnabled(false);
  if (pressed == sbpThumbnail) {
    ScrollTo(scPosition, PositionFromThumb());
    if (watch.Gone()) return;
  }
  DoScroll(scEndScroll);
  if (watch.Gone()) return;
  CalcThumb();
  Invalidate();
}

void TqcScrollBar::SetHotPart(TqcScrollBarPart Value) {
  if (Value == FHotPart) return;
  FHotPart = Value;
  if (PainterHotTracks() || FPressedPart != sbpNone) Repaint();
}

// ---------------------------------------------------------------- messages

void TqcScrollBar::MouseEnterHook() {
  if (PainterHotTracks() || FPressedPart == sbpLineUp || FPressedPart == sbpLineDown || FPressedPart == sbpPageUp ||
      FPressedPart == sbpPageDown)
    Repaint();
}

void TqcScrollBar::MouseLeaveHook() {
  if (FPressedPart != sbpThumbnail) FHotPart = sbpNone;
  MouseEnterHook();
}

void TqcScrollBar::CMMouseEnter(TMessage& M) {
  TqcDestroyWatch watch(this);
  TCustomControl::CMMouseEnter(M);
  if (!watch.Gone() && M.LParam == 0) MouseEnterHook();
}

void TqcScrollBar::CMMouseLeave(TMessage& M) {
  TqcDestroyWatch watch(this);
  TCustomControl::CMMouseLeave(M);
  if (!watch.Gone() && M.LParam == 0) MouseLeaveHook();
}

void TqcScrollBar::WMCancelMode(TMessage& M) {
  TqcDestroyWatch watch(this);
  TCustomControl::WMCancelMode(M);
  if (!watch.Gone()) StopTracking();
}

void TqcScrollBar::CMEnabledChanged(TMessage& M) {
  TqcDestroyWatch watch(this);
  TCustomControl::CMEnabledChanged(M);
  if (watch.Gone()) return;
  CalcArrowRects();
  if (!Enabled()) StopTracking();
}

void TqcScrollBar::CMVisibleChanged(TMessage& M) {
  TqcDestroyWatch watch(this);
  TCustomControl::CMVisibleChanged(M);
  if (!watch.Gone() && !Visible()) StopTracking();
}

void TqcScrollBar::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case WM_CAPTURECHANGED: {
      TqcDestroyWatch watch(this);
      TCustomControl::Dispatch(M);
      if (!watch.Gone() && LParamToHWnd(M.LParam) != (HandleAllocated() ? Handle() : nullptr)) StopTracking();
      return;
    }
    case CN_HSCROLL:
    case CN_VSCROLL: {
      // SB_THUMBPOSITION and SB_THUMBTRACK carry their position in the high word
      auto code = TScrollCode(LOWORD(M.WParam));
      if (code == scPosition || code == scTrack)
        ScrollTo(code, int(HIWORD(M.WParam)));
      else if (code <= scEndScroll)
        DoScroll(code);
      M.Result = 0;
      return;
    }
    case CM_SYSCOLORCHANGE:
    case WM_CTLCOLORSCROLLBAR:
    case CN_CTLCOLORSCROLLBAR:
      qcUpdateScrollBarBitmaps();
      break;
    default:
      break;
  }
  TCustomControl::Dispatch(M);
}
