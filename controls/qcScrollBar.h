// A scroll bar that paints itself through the look-and-feel painter.
//
// This is the part of the bar that the custom-drawn control relies on: kind,
// range, position, page, steps, the scroll and change events and painting of
// the arrows, the track and the thumb. Holding an arrow, dragging the thumb and
// the hot-tracked parts come with the full bar.
#pragma once

#include <algorithm>
#include <memory>

#include "controls/qcGraphics.h"
#include "controls/qcLookAndFeels.h"
#include "platform/gui/StdCtrls.h"

class TqcScrollBar : public TCustomControl {
public:
  explicit TqcScrollBar(TComponent* AOwner) : TCustomControl(AOwner) {
    FLookAndFeel = std::make_unique<TqcLookAndFeel>(this);
    FLookAndFeel->OnChanged = [this](TqcLookAndFeel*, TqcLookAndFeelValues) { Invalidate(); };
    FqcCanvas = std::make_unique<TqcCanvas>(&Canvas());
    ControlStyle = (ControlStyle | csCaptureMouse | csFramed | csOpaque) & ~csSetCaption;
    SetBounds(0, 0, 121, GetSystemMetrics(SM_CYHSCROLL));
  }
  String ClassName() const override { return "TqcScrollBar"; }

  TScrollBarKind Kind() const { return FKind; }
  void SetKind(TScrollBarKind Value) {
    if (Value == FKind) return;
    FKind = Value;
    if (!(ComponentState() & csLoading)) SetBounds(Left(), Top(), Height(), Width());
    Invalidate();
  }
  int Min() const { return FMin; }
  int Max() const { return FMax; }
  int Position() const { return FPosition; }
  int PageSize() const { return FPageSize; }
  void SetMin(int Value) { SetScrollParams(Value, FMax, FPosition, FPageSize, true); }
  void SetMax(int Value) { SetScrollParams(FMin, Value, FPosition, FPageSize, true); }
  void SetPosition(int Value) { SetScrollParams(FMin, FMax, Value, FPageSize, true); }
  void SetPageSize(int Value) { SetScrollParams(FMin, FMax, FPosition, Value, true); }
  TScrollBarInc SmallChange = 1;
  TScrollBarInc LargeChange = 1;
  bool UnlimitedTracking = false;
  TqcLookAndFeel* LookAndFeel() const { return FLookAndFeel.get(); }

  // Raises EInvalidOperation (the range text) when AMax is below AMin or below
  // APageSize, keeping the old values; the position is clamped to the range.
  void SetScrollParams(int AMin, int AMax, int APosition, int APageSize, bool ARedraw = true) {
    if (AMax < AMin || AMax < APageSize) throw EInvalidOperation(LoadResString(SScrollBarRange));
    APosition = std::clamp(APosition, AMin, AMax);
    bool rangeChanged = AMin != FMin || AMax != FMax || APageSize != FPageSize;
    bool positionChanged = APosition != FPosition;
    FMin = AMin;
    FMax = AMax;
    FPageSize = APageSize;
    if (!rangeChanged && !positionChanged) return;
    if (positionChanged) FPosition = APosition;
    if (ARedraw && HandleAllocated()) Invalidate();
    if (positionChanged) Change();
  }

  TNotifyEvent OnChange;
  TScrollEvent OnScroll;

protected:
  virtual void Change() {
    if (OnChange) OnChange(this);
  }
  virtual void Scroll(TScrollCode ScrollCode, int& ScrollPos) {
    if (OnScroll) OnScroll(this, ScrollCode, ScrollPos);
  }
  TqcLookAndFeelPainterClass Painter() const { return FLookAndFeel->Painter(); }

  void Paint() override {
    TRect r = ClientRect();
    bool horz = FKind == sbHorizontal;
    int length = horz ? r.Width() : r.Height();
    int arrow = std::min(horz ? GetSystemMetrics(SM_CXHSCROLL) : GetSystemMetrics(SM_CYVSCROLL), length / 2);
    TRect first = horz ? Bounds(0, 0, arrow, r.Height()) : Bounds(0, 0, r.Width(), arrow);
    TRect second = horz ? TRect(r.Right - arrow, 0, r.Right, r.Bottom) : TRect(0, r.Bottom - arrow, r.Right, r.Bottom);
    TRect track = horz ? TRect(first.Right, 0, second.Left, r.Bottom) : TRect(0, first.Bottom, r.Right, second.Top);
    TqcButtonState state = Enabled() ? qcbsNormal : qcbsDisabled;
    const TqcCustomLookAndFeelPainter* p = Painter();
    p->DrawScrollBarPart(*FqcCanvas, horz, track, sbpPageUp, state);
    int trackLength = horz ? track.Width() : track.Height();
    int64_t range = int64_t(FMax) - FMin + 1;
    if (Enabled() && FMax > FMin && trackLength >= 8) {
      int thumb = FPageSize > 0 ? int(std::min<int64_t>(trackLength, FPageSize * int64_t(trackLength) / range))
                                : (horz ? GetSystemMetrics(SM_CXHTHUMB) : GetSystemMetrics(SM_CYVTHUMB));
      thumb = std::clamp(thumb, 8, trackLength);
      int64_t span = int64_t(FMax) - FMin - std::max(FPageSize - 1, 0);
      int offset = span > 0 ? int((int64_t(trackLength) - thumb) * std::clamp<int64_t>(FPosition - FMin, 0, span) / span) : 0;
      TRect t = horz ? Bounds(track.Left + offset, 0, thumb, r.Bottom) : Bounds(0, track.Top + offset, r.Right, thumb);
      p->DrawScrollBarPart(*FqcCanvas, horz, t, sbpThumbnail, state);
    }
    p->DrawScrollBarPart(*FqcCanvas, horz, first, sbpLineUp, state);
    p->DrawScrollBarPart(*FqcCanvas, horz, second, sbpLineDown, state);
  }
  void WMEraseBkgnd(TWMEraseBkgnd& M) override { M.Result = 1; }

  std::unique_ptr<TqcCanvas> FqcCanvas;

private:
  std::unique_ptr<TqcLookAndFeel> FLookAndFeel;
  TScrollBarKind FKind = sbHorizontal;
  int FMin = 0, FMax = 100, FPosition = 0, FPageSize = 0;
};
