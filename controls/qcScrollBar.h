// A windowed scroll bar that paints itself through the look-and-feel painter,
// so that its arrows, track and thumb match the look of the control that shows
// it (flat, ultra-flat, standard or the system's visual styles).
//
// It has the class library's scroll-bar interface (kind, range, position, page,
// small and large steps, the scroll and change events) and adds LookAndFeel and
// UnlimitedTracking. Geometry (arrow, thumb and page rectangles) is computed on
// every change of size, range, position or look; painting goes through an
// off-screen buffer. Holding an arrow or a page area repeats the step (first
// after 400 ms, then every 60 ms, only while the pointer stays on it); the
// thumb can be dragged, and dragging it far away from the bar puts the position
// back unless UnlimitedTracking is set.
//
// Handlers of OnScroll and OnChange may destroy the bar; it touches nothing of
// itself afterwards.
#pragma once

#include <memory>

#include "controls/qcGraphics.h"
#include "controls/qcLookAndFeelPainters.h"
#include "controls/qcLookAndFeels.h"
#include "controls/qcThemeManager.h"
#include "platform/gui/Pictures.h"
#include "platform/gui/StdCtrls.h"

// True once the control it watches has been destroyed: held across a call that
// may destroy it (an event handler), so that nothing of it is touched afterwards.
class TqcDestroyWatch {
public:
  explicit TqcDestroyWatch(TControl* AControl) : FControl(AControl) {
    if (FControl) FControl->RegisterDestroyFlag(&FGone);
  }
  ~TqcDestroyWatch() {
    if (FControl && !FGone) FControl->UnregisterDestroyFlag(&FGone);
  }
  TqcDestroyWatch(const TqcDestroyWatch&) = delete;
  TqcDestroyWatch& operator=(const TqcDestroyWatch&) = delete;
  bool Gone() const { return FGone; }

private:
  TControl* FControl;
  bool FGone = false;
};

class TqcScrollBar : public TCustomControl {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcScrollBar(TComponent* AOwner = nullptr);
  ~TqcScrollBar() override;
  String ClassName() const override { return "TqcScrollBar"; }

  TScrollBarKind Kind() const { return FKind; }
  void SetKind(TScrollBarKind Value);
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
  void SetLookAndFeel(TqcLookAndFeel* Value);

  // Raises EInvalidOperation ("Scrollbar property out of range") when AMax is
  // below AMin or below APageSize, keeping the old values; the position is
  // clamped to the range. Nothing repaints when nothing changed.
  void SetScrollParams(int AMin, int AMax, int APosition, int APageSize, bool ARedraw = true);

  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

  // Geometry in client coordinates; without a thumb, the thumb and both page
  // rectangles are empty.
  const TRect& FirstArrowRect() const { return FFirstArrowRect; }
  const TRect& SecondArrowRect() const { return FSecondArrowRect; }
  const TRect& ThumbRect() const { return FThumbRect; }
  const TRect& PageBeforeRect() const { return FPageBeforeRect; }
  const TRect& PageAfterRect() const { return FPageAfterRect; }
  bool HasThumb() const { return !FThumbRect.IsEmpty(); }
  int MinThumbSize() const { return FMinThumbSize; }
  // The part under a client point (arrows first, then thumb and page areas).
  TqcScrollBarPart GetPartAt(const TPoint& P);
  TqcScrollBarPart PressedPart() const { return FPressedPart; }
  TqcScrollBarPart HotPart() const { return FHotPart; }
  // The state a part is painted in now.
  TqcButtonState GetPartState(TqcScrollBarPart APart);

  TNotifyEvent OnChange;
  TScrollEvent OnScroll;

protected:
  virtual void Change();
  virtual void Scroll(TScrollCode ScrollCode, int& ScrollPos);
  TqcLookAndFeelPainterClass Painter() const { return FLookAndFeel->Painter(); }

  void Paint() override;
  void Dispatch(TMessage& M) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void WMLButtonUp(TWMMouse& M) override;
  void WMEraseBkgnd(TWMEraseBkgnd& M) override { M.Result = 1; }
  void WMCancelMode(TMessage& M) override;
  void CMMouseEnter(TMessage& M) override;
  void CMMouseLeave(TMessage& M) override;
  void CMEnabledChanged(TMessage& M) override;
  void CMVisibleChanged(TMessage& M) override;

private:
  bool IsHorizontal() const { return FKind == sbHorizontal; }
  bool IsTracking() const { return FPressedPart != sbpNone; }
  bool PainterHotTracks() const;
  void CalcMinThumbSize();
  void CalcArrowRects();
  void CalcThumb();
  void SetPageRects();
  TRect TrackRect() const;
  int PositionFromThumb() const;
  // One scroll step of a code: the new position through Scroll, clamped, then stored.
  void DoScroll(TScrollCode ACode);
  void ScrollTo(TScrollCode ACode, int APos);
  TScrollCode PartScrollCode(TqcScrollBarPart APart) const;
  void TimerTick();
  void StopTracking();
  void SetHotPart(TqcScrollBarPart Value);
  void MouseEnterHook();
  void MouseLeaveHook();
  void LookChanged();
  void ThemeChanged();
  void DragThumb(const TPoint& P);

  std::unique_ptr<TBitmap> FBuffer;
  TqcScrollBarPart FPressedPart = sbpNone;
  TqcScrollBarPart FHotPart = sbpNone;
  std::unique_ptr<TTimer> FTimer;
  std::unique_ptr<TqcCanvas> FBufferCanvas;
  std::unique_ptr<TqcLookAndFeel> FLookAndFeel;
  std::unique_ptr<TqcThemeChangedNotificator> FThemeNotificator;
  int FMinThumbSize = 8;
  TRect FFirstArrowRect, FSecondArrowRect, FThumbRect, FPageBeforeRect, FPageAfterRect;
  TScrollBarKind FKind = sbHorizontal;
  int FPosition = 0;
  int FDragStartPos = 0;
  TPoint FDragThumbOrigin, FDragMouse;
  int FMin = 0, FMax = 100, FPageSize = 0;
};
