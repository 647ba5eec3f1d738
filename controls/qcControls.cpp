// TqcControl: the custom-drawn windowed control base, and TqcPopupWindow.
#include "controls/qcControls.h"

#include <algorithm>
#include <cstdlib>

namespace qcControlsImpl {

constexpr uintptr_t kScrollModeTimer = 0x5C01;
constexpr int kScrollModeInterval = 20;
const char* const kScrollImageClass = "TqcScrollModeImage";
// posted to itself by a control whose drag lost the mouse capture
constexpr UINT kDragCaptureLost = WM_APP + 0x232;  // 33074

// The image of the middle-button scroll mode: a top-most pop-up that paints its bitmap.
LRESULT ScrollImageProc(HWND wnd, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_PAINT) {
    TPaintStruct ps;
    HDC dc = BeginPaint(wnd, ps);
    if (auto* bmp = static_cast<TBitmap*>(GetProp(wnd, "qcBitmap"))) {
      HDC src = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(src, bmp->Handle());
      BitBlt(dc, 0, 0, bmp->Width(), bmp->Height(), src, 0, 0, SRCCOPY);
      SelectObject(src, old);
      DeleteDC(src);
    }
    EndPaint(wnd, ps);
    return 0;
  }
  if (msg == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
  if (msg == WM_NCHITTEST) return HTTRANSPARENT;
  return DefWindowProc(wnd, msg, w, l);
}

void RegisterScrollImageClass() {
  TWndClass wc;
  if (GetClassInfo(kScrollImageClass, wc)) return;
  wc.lpszClassName = kScrollImageClass;
  wc.lpfnWndProc = ScrollImageProc;
  RegisterClass(wc);
}

}  // namespace qcControlsImpl


// ---------------------------------------------------------------- TqcControl

TqcControl::TqcControl(TComponent* AOwner) : TCustomControl(AOwner) {
  qcInitializeControls();
  FqcCanvas = std::make_unique<TqcCanvas>(&Canvas());
  FRememberedCursor = Cursor();
  FLookAndFeel = std::make_unique<TqcLookAndFeel>(this);
  FLookAndFeel->OnChanged = [this](TqcLookAndFeel* Sender, TqcLookAndFeelValues AChangedValues) {
    LookAndFeelChanged(Sender, AChangedValues);
  };
  // the base uses own scroll bars; a descendant that does not drops them when
  // its window is made (InitScrollBars)
  FHScrollBar = std::make_unique<TqcControlScrollBar>(this);
  FHScrollBar->SetKind(sbHorizontal);
  FHScrollBar->OnScroll = [this](TObject*, TScrollCode ACode, int& APos) { DoScrollBarScroll(sbHorizontal, ACode, APos); };
  FVScrollBar = std::make_unique<TqcControlScrollBar>(this);
  FVScrollBar->SetKind(sbVertical);
  FVScrollBar->OnScroll = [this](TObject*, TScrollCode ACode, int& APos) { DoScrollBarScroll(sbVertical, ACode, APos); };
  FSizeGrip = std::make_unique<TqcSizeGrip>(nullptr);
  FSizeGrip->SetVisible(false);
  qcSettingsController()->AddListener(this);
  SetTabStop(MayFocus());
}

TqcControl::~TqcControl() {
  if (!IsDestroying()) BeforeDestruction();
  FDragAndDropObject.reset();
  if (FHScrollBar) qcSettingsController()->RemoveListener(this);
  FHScrollBar.reset();
  FVScrollBar.reset();
  FSizeGrip.reset();
  FFontListeners.clear();
  FScreenCanvas.reset();
  FLookAndFeel->OnChanged = nullptr;
  FLookAndFeel.reset();
  // the canvas stays until the window is gone: destroying it may still paint
}

void TqcControl::BeforeDestruction() { TCustomControl::BeforeDestruction(); }

void TqcControl::SetBorderStyle(TqcControlBorderStyle Value) {
  if (Value == FBorderStyle) return;
  FBorderStyle = Value;
  BoundsChanged();
  Invalidate();
}

void TqcControl::SetScrollBars(TScrollStyle Value) {
  if (Value == FScrollBars) return;
  FScrollBars = Value;
  BoundsChanged();
}

void TqcControl::AddFontListener(IqcFontListener* AListener) {
  if (std::find(FFontListeners.begin(), FFontListeners.end(), AListener) == FFontListeners.end())
    FFontListeners.push_back(AListener);
}

void TqcControl::RemoveFontListener(IqcFontListener* AListener) {
  FFontListeners.erase(std::remove(FFontListeners.begin(), FFontListeners.end(), AListener), FFontListeners.end());
}

void TqcControl::AddChildComponent(TqcControlChildComponent* AComponent) { AComponent->SetControl(this); }

void TqcControl::RemoveChildComponent(TqcControlChildComponent* AComponent) { AComponent->SetControl(nullptr); }

void TqcControl::SetMouseCaptureObject(TObject* Value) {
  TObject* previous = FMouseCaptureObject;
  FMouseCaptureObject = Value;
  if (previous && previous != Value) {
    TqcDestroyWatch gone(this);
    if (auto* client = dynamic_cast<IqcMouseCaptureClient*>(previous)) client->MouseCaptureLost();
    if (gone.Gone()) return;
  }
  SetMouseCapture(FMouseCaptureObject != nullptr);
}

// ---------------------------------------------------------------- geometry and scroll bars

TRect TqcControl::GetBounds() {
  if (!HandleAllocated()) return TRect(0, 0, Width(), Height());
  TRect r;
  ::GetClientRect(Handle(), r);
  return r;
}

int TqcControl::GetBorderSize() {
  if (FBorderStyle == qccbsNone) return 0;
  return GetLookAndFeelPainter()->BorderSize();
}

TRect TqcControl::GetClientBounds() {
  TRect r = GetBounds();
  int b = GetBorderSize();
  InflateRect(r, -b, -b);
  if (IsHScrollBarVisible()) r.Bottom -= FHScrollBar->Height();
  if (IsVScrollBarVisible()) r.Right -= FVScrollBar->Width();
  return r;
}

bool TqcControl::IsHScrollBarVisible() const {
  if (!FHScrollBar || !UsesOwnScrollBars()) return false;
  return FUpdatingScrollBars ? FHScrollBar->Data.Visible : FHScrollBar->Visible();
}

bool TqcControl::IsVScrollBarVisible() const {
  if (!FVScrollBar || !UsesOwnScrollBars()) return false;
  return FUpdatingScrollBars ? FVScrollBar->Data.Visible : FVScrollBar->Visible();
}

TRect TqcControl::GetHScrollBarBounds() {
  TRect cb = GetClientBounds();
  return TRect(cb.Left, cb.Bottom, cb.Right, cb.Bottom + FHScrollBar->Height());
}

TRect TqcControl::GetSizeGripBounds() {
  TRect cb = GetClientBounds();
  return TRect(cb.Right, cb.Bottom, cb.Right + FVScrollBar->Width(), cb.Bottom + FHScrollBar->Height());
}

TRect TqcControl::GetVScrollBarBounds() {
  TRect cb = GetClientBounds();
  return TRect(cb.Right, cb.Top, cb.Right + FVScrollBar->Width(), cb.Bottom);
}

void TqcControl::SetScrollBarsBounds() {
  if (FHScrollBar->Visible()) FHScrollBar->SetBoundsRect(GetHScrollBarBounds());
  if (FVScrollBar->Visible()) FVScrollBar->SetBoundsRect(GetVScrollBarBounds());
  if (FSizeGrip->Visible()) FSizeGrip->SetBoundsRect(GetSizeGripBounds());
}

void TqcControl::InitScrollBars() {
  if (!FHScrollBar) return;
  if (!UsesOwnScrollBars()) {
    qcSettingsController()->RemoveListener(this);
    FHScrollBar.reset();
    FVScrollBar.reset();
    FSizeGrip.reset();
    return;
  }
  FHScrollBar->SetParent(this);
  FVScrollBar->SetParent(this);
  FSizeGrip->SetParent(this);
}

bool TqcControl::IsInternalControl(TControl* AControl) const {
  return AControl && (AControl == FHScrollBar.get() || AControl == FVScrollBar.get() || AControl == FSizeGrip.get());
}

TqcMouseWheelScrollingKind TqcControl::GetMouseWheelScrollingKind() {
  return IsVScrollBarVisible() ? mwskVertical : mwskNone;
}

void TqcControl::SetScrollBarInfo(TScrollBarKind AScrollBarKind, int AMin, int AMax, int AStep, int APage, int APos,
                                  bool AAllowShow, bool AAllowHide) {
  TqcControlScrollBar* bar = AScrollBarKind == sbHorizontal ? FHScrollBar.get() : FVScrollBar.get();
  if (!bar) return;
  TScrollStyle own = AScrollBarKind == sbHorizontal ? ssHorizontal : ssVertical;
  bool allowed = AAllowShow && (FScrollBars == ssBoth || FScrollBars == own);
  TqcScrollBarData& d = bar->Data;
  d.AllowHide = AAllowHide;
  if (!allowed) {
    d.Visible = false;
    return;
  }
  // 64-bit: ranges at the 32-bit limits must not overflow
  if (AMin <= AMax && int64_t(APage) < int64_t(AMax) - AMin + 1 && AMin <= APos) {
    d.Min = AMin;
    d.Max = AMax;
    d.Position = APos;
    d.PageSize = APage;
    d.SmallChange = TScrollBarInc(std::clamp(AStep, 1, 32767));
    d.LargeChange = TScrollBarInc(std::clamp(APage, 1, 32767));
    d.Enabled = true;
    d.Visible = true;
  } else {
    d.Enabled = false;
    d.Visible = !AAllowHide;
  }
}

void TqcControl::ScrollContent(TqcDirection ADirection) {
  if (ADirection == dirNone || !UsesOwnScrollBars() || !FHScrollBar) return;
  bool horz = ADirection == dirLeft || ADirection == dirRight;
  TqcControlScrollBar* bar = horz ? FHScrollBar.get() : FVScrollBar.get();
  int pos = bar->Position();
  Scroll(horz ? sbHorizontal : sbVertical, ADirection == dirLeft || ADirection == dirUp ? scLineUp : scLineDown, pos);
}

void TqcControl::DoScrollBarScroll(TScrollBarKind AKind, TScrollCode ACode, int& APos) { Scroll(AKind, ACode, APos); }

void TqcControl::BoundsChanged() { UpdateScrollBars(); }

void TqcControl::UpdateScrollBars() {
  if (!UsesOwnScrollBars() || !FHScrollBar) return;
  TqcControlScrollBar* h = FHScrollBar.get();
  TqcControlScrollBar* v = FVScrollBar.get();
  bool outermost = FUpdateScrollBarsDepth == 0;
  if (outermost) {
    FStartHVisible = h->Visible();
    FStartVVisible = v->Visible();
    FScrollBarsStable = false;
  }
  ++FUpdateScrollBarsDepth;
  bool wasUpdating = FUpdatingScrollBars;
  bool hAtStart = h->Visible(), vAtStart = v->Visible();
  TqcDestroyWatch gone(this);
  struct TRestore {
    TqcControl* self;
    bool wasUpdating, outermost;
    TqcDestroyWatch& gone;
    ~TRestore() {
      if (gone.Gone()) return;
      self->FUpdatingScrollBars = wasUpdating;
      --self->FUpdateScrollBarsDepth;
      if (outermost) self->FScrollBarsStable = false;
    }
  } restore{this, wasUpdating, outermost, gone};

  if (!FScrollBarsStable) {
    FUpdatingScrollBars = true;
    h->Data.Visible = false;
    v->Data.Visible = false;
    // showing one bar narrows the client and may call for the other; a few
    // passes settle it
    for (int pass = 0; pass < 4; ++pass) {
      bool hv = h->Data.Visible, vv = v->Data.Visible;
      InitScrollBarsParameters();
      if (gone.Gone()) return;
      if (h->Data.Visible == hv && v->Data.Visible == vv) break;
    }
    // two bars that only need each other: both go when the descendant allows
    TqcScrollBarData& hd = h->Data;
    TqcScrollBarData& vd = v->Data;
    if (hd.Visible && vd.Visible && hd.Enabled && vd.Enabled && hd.AllowHide && vd.AllowHide &&
        CanHideBothScrollBars(sbHorizontal) && CanHideBothScrollBars(sbVertical) &&
        int64_t(hd.PageSize) + v->Width() >= int64_t(hd.Max) - hd.Min + 1 &&
        int64_t(vd.PageSize) + h->Height() >= int64_t(vd.Max) - vd.Min + 1) {
      TqcScrollBarData hc = hd, vc = vd;
      SetScrollBarInfo(sbHorizontal, hc.Min, hc.Max, hc.SmallChange, hc.PageSize + v->Width(), hc.Position, true, true);
      SetScrollBarInfo(sbVertical, vc.Min, vc.Max, vc.SmallChange, vc.PageSize + h->Height(), vc.Position, true, true);
    }
    bool nested = FUpdateScrollBarsDepth > 1;
    bool stable = (nested && hd.Visible == FStartHVisible && vd.Visible == FStartVVisible) || FUpdateScrollBarsDepth > 2;
    FUpdatingScrollBars = wasUpdating;
    if (stable) {
      FScrollBarsStable = true;
      // the bars would switch each other on and off: a bar keeps its place, disabled
      if (hd.Visible != hAtStart) {
        hd.Visible = true;
        hd.Enabled = false;
      }
      if (vd.Visible != vAtStart) {
        vd.Visible = true;
        vd.Enabled = false;
      }
    }
    h->ApplyData();
    v->ApplyData();
  }
  if (h->Visible() == hAtStart && v->Visible() == vAtStart) {
    FSizeGrip->SetVisible(h->Visible() && v->Visible());
    SetScrollBarsBounds();
    h->BringToFront();
    v->BringToFront();
    FSizeGrip->BringToFront();
  } else {
    BoundsChanged();
  }
}

void TqcControl::SystemScrollBarSizeChanged() {
  if (!UsesOwnScrollBars() || !FHScrollBar) return;
  TSize size = qcGetScrollBarSize();
  if (FHScrollBar->Height() == size.cy && FVScrollBar->Width() == size.cx) return;
  FHScrollBar->SetHeight(size.cy);
  FVScrollBar->SetWidth(size.cx);
  BoundsChanged();
}

// ---------------------------------------------------------------- window, painting, invalidation

void TqcControl::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  Params.Style |= WS_CLIPCHILDREN;
}

void TqcControl::CreateWnd() {
  TCustomControl::CreateWnd();
  InitScrollBars();
  FScreenCanvas.reset();
}

void TqcControl::Paint() {
  if (FBorderStyle == qccbsDefault) {
    TRect r = GetBounds();
    GetLookAndFeelPainter()->DrawBorder(*FqcCanvas, r);
    int b = GetBorderSize();
    TRect inner = r;
    InflateRect(inner, -b, -b);
    // only the border strips are taken off the canvas
    FqcCanvas->SetClipRegion(std::make_unique<TqcRegion>(inner), roIntersect);
  }
  TCustomControl::Paint();
}

void TqcControl::Resize() {
  TCustomControl::Resize();
  BoundsChanged();
}

void TqcControl::InvalidateRect(const TRect& R, bool AEraseBackground) {
  if (HandleAllocated()) ::InvalidateRect(Handle(), &R, AEraseBackground);
}

void TqcControl::PostMouseMove() {
  if (HandleAllocated()) PostMouseMove(ScreenToClient(qcGetCursorPos()));
}

void TqcControl::PostMouseMove(const TPoint& AMousePos) {
  if (HandleAllocated()) PostMessage(Handle(), WM_MOUSEMOVE, 0, PointToLParam(AMousePos));
}

TqcCanvas* TqcControl::GetActiveCanvas() {
  if (HandleAllocated()) {
    FScreenCanvas.reset();
    return FqcCanvas.get();
  }
  if (!FScreenCanvas) FScreenCanvas = std::make_unique<TqcScreenCanvas>();
  return FScreenCanvas.get();
}

bool TqcControl::CanFocusEx() {
  if (!CanFocus()) return false;
  TCustomForm* form = GetParentForm(this);
  return !form || (form->CanFocus() && form->Enabled() && form->Visible());
}

bool TqcControl::CanFocusOnClick() { return !IsDesigning() && MayFocus() && CanFocus(); }

bool TqcControl::CanDragAt(int X, int Y) { return DragMode == dmManual || IsMouseInPressedArea(X, Y); }

bool TqcControl::GetDesignHitTest(int X, int Y, TShiftState Shift) {
  (void)X, (void)Y, (void)Shift;
  return FDragAndDropState != ddsNone;
}

// ---------------------------------------------------------------- messages

void TqcControl::WndProc(TMessage& M) {
  TqcDestroyWatch gone(this);
  bool left = M.Msg == WM_LBUTTONDOWN || M.Msg == WM_LBUTTONDBLCLK;
  if (DragMode == dmAutomatic && !Dragging() && left &&
      (!IsDesigning() || GetDesignHitTest(M.XPos(), M.YPos(), ssLeft))) {
    // the press reaches the control's own handlers instead of starting the
    // class library's automatic drag at once; the drag may start afterwards
    if (!IsControlMouseMsg(M)) {
      ControlState |= csLButtonDown;
      Dispatch(M);
    }
  } else {
    TCustomControl::WndProc(M);
  }
  if (gone.Gone()) return;
  switch (M.Msg) {
    case WM_SETFOCUS: case WM_KILLFOCUS: FocusChanged(); break;
    case WM_LBUTTONUP: ControlState &= ~csLButtonDown; break;
    case WM_NCCALCSIZE:
      if (HandleAllocated()) PostMessage(Handle(), QCM_SCROLLBARSIZECHANGED, 0, 0);
      break;
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK: case WM_RBUTTONDBLCLK: case WM_MBUTTONDBLCLK: {
      TMouseButton button = M.Msg == WM_LBUTTONDOWN || M.Msg == WM_LBUTTONDBLCLK   ? mbLeft
                            : M.Msg == WM_RBUTTONDOWN || M.Msg == WM_RBUTTONDBLCLK ? mbRight
                                                                                   : mbMiddle;
      // message points are 16-bit: a very large control reads the cursor instead
      TPoint p = M.Pos();
      if (Width() > 32768 || Height() > 32768) p = ScreenToClient(qcGetCursorPos());
      AfterMouseDown(button, p.X, p.Y);
      break;
    }
    default: break;
  }
}

void TqcControl::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case QCM_SCROLLBARSIZECHANGED: SystemScrollBarSizeChanged(); return;
    case qcControlsImpl::kDragCaptureLost:
      if (FDragAndDropState != ddsNone && GetCapture() != Handle()) FinishDragAndDrop(false);
      return;
    case WM_GETDLGCODE: {
      LRESULT r = 0;
      if (FKeys & kAll) r += DLGC_WANTALLKEYS;
      if (FKeys & kArrows) r += DLGC_WANTARROWS;
      if (FKeys & kChars) r += DLGC_WANTCHARS;
      if (FKeys & kTab) r += DLGC_WANTTAB;
      M.Result = r;
      return;
    }
    case WM_CAPTURECHANGED:
      TCustomControl::Dispatch(M);
      // the mouse went elsewhere during a drag: another window took it, or the
      // program lost the activation. Our own release on the button's way up
      // looks the same, and that one ends the drag in MouseUp right after, so
      // the check waits for the queue: a drag still running then can see no
      // release any more and ends with nothing dropped.
      if (FDragAndDropState != ddsNone && HandleAllocated() && LParamToHWnd(M.LParam) != Handle())
        PostMessage(Handle(), qcControlsImpl::kDragCaptureLost, 0, 0);
      // another window took the capture: the capture object has lost it
      if (FMouseCaptureObject && (!HandleAllocated() || LParamToHWnd(M.LParam) != Handle())) {
        TObject* previous = FMouseCaptureObject;
        FMouseCaptureObject = nullptr;
        if (auto* client = dynamic_cast<IqcMouseCaptureClient*>(previous)) client->MouseCaptureLost();
      }
      return;
    case CM_DESIGNHITTEST:
      TCustomControl::Dispatch(M);
      if (M.Result == 0) M.Result = GetDesignHitTest(M.XPos(), M.YPos(), KeysToShiftState(M.WParam)) ? 1 : 0;
      return;
    default: TCustomControl::Dispatch(M);
  }
}

void TqcControl::WMEraseBkgnd(TWMEraseBkgnd& M) {
  if (NeedsEraseBackground()) TCustomControl::WMEraseBkgnd(M);
  else M.Result = 1;
}

void TqcControl::WMSetCursor(TWMSetCursor& M) {
  if (IsDesigning() && FDragAndDropState == ddsNone && M.HitTest() == HTCLIENT) {
    TPoint p = ScreenToClient(qcGetCursorPos());
    if (GetDesignHitTest(p.X, p.Y, ssLeft)) {
      ::SetCursor(Screen()->Cursors(GetCurrentCursor(p.X, p.Y)));
      M.Result = 1;
      return;
    }
  }
  TCustomControl::WMSetCursor(M);
}

void TqcControl::WMCancelMode(TMessage& M) {
  TqcDestroyWatch gone(this);
  FinishDragAndDrop(false);
  if (gone.Gone()) return;
  CancelMouseOperations();
  if (gone.Gone()) return;
  TCustomControl::WMCancelMode(M);
}

void TqcControl::CMMouseEnter(TMessage& M) {
  TqcDestroyWatch gone(this);
  if (Parent()) Parent()->Perform(CM_MOUSEENTER, 0, M.LParam ? M.LParam : LPARAM(this));
  if (gone.Gone()) return;
  MouseEnter(M.LParam ? reinterpret_cast<TControl*>(M.LParam) : this);
}

void TqcControl::CMMouseLeave(TMessage& M) {
  TqcDestroyWatch gone(this);
  if (Parent()) Parent()->Perform(CM_MOUSELEAVE, 0, M.LParam ? M.LParam : LPARAM(this));
  if (gone.Gone()) return;
  MouseLeave(M.LParam ? reinterpret_cast<TControl*>(M.LParam) : this);
}

void TqcControl::MouseEnter(TControl*) {
  if (OnMouseEnter) OnMouseEnter(this);
}

void TqcControl::MouseLeave(TControl*) {
  if (OnMouseLeave) OnMouseLeave(this);
}

void TqcControl::CMFontChanged(TMessage& M) {
  TqcDestroyWatch gone(this);
  FontChanged();
  if (gone.Gone()) return;
  TCustomControl::CMFontChanged(M);
}

void TqcControl::FontChanged() {
  std::vector<IqcFontListener*> listeners = FFontListeners;
  for (IqcFontListener* l : listeners)
    if (std::find(FFontListeners.begin(), FFontListeners.end(), l) != FFontListeners.end()) l->FontChanged(this, &Font());
}

void TqcControl::CMColorChanged(TMessage& M) {
  ColorChanged();
  TCustomControl::CMColorChanged(M);
}

void TqcControl::CMCursorChanged(TMessage& M) {
  TCustomControl::CMCursorChanged(M);
  if (!FSettingCursor) FRememberedCursor = Cursor();
}

void TqcControl::CMVisibleChanged(TMessage& M) {
  TqcDestroyWatch gone(this);
  TCustomControl::CMVisibleChanged(M);
  if (!gone.Gone()) VisibleChanged();
}

void TqcControl::FocusChanged() {
  if (OnFocusChanged) OnFocusChanged(this);
}

// ---------------------------------------------------------------- mouse and keys

void TqcControl::AfterMouseDown(TMouseButton AButton, int X, int Y) {
  TqcDestroyWatch gone(this);
  if (AButton == mbLeft && DragMode == dmAutomatic && (!IsDesigning() || AllowDragAtDesignTime(0)) && CanDrag(X, Y) &&
      CanDragAt(X, Y)) {
    int detected = qcDragDetect(Handle());
    if (gone.Gone()) return;
    if (detected == qcddDrag) BeginDrag(false);
    if (gone.Gone()) return;
  }
  if (AButton == mbMiddle) StartScrollingContent();
}

void TqcControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  FMouseDownPos = TPoint(X, Y);
  TqcDestroyWatch gone(this);
  if (FocusOnClick() && !(Shift & ssDouble)) {
    SetFocus();
    if (gone.Gone()) return;
    if (!IsFocused() && !MayMouseDownWithoutFocus()) {
      SetMouseCapture(false);
      if (HandleAllocated() && GetCapture() == Handle()) ReleaseCapture();
      return;
    }
  }
  if (Button == mbLeft && !(Shift & ssDouble) && StartDragAndDrop(TPoint(X, Y))) {
    if (GetDragAndDropObject()->GetImmediateStart()) BeginDragAndDrop();
    else SetDragAndDropState(ddsStarting);
  } else {
    FinishDragAndDrop(false);
  }
  if (gone.Gone()) return;
  BeforeMouseDown(Button, Shift, X, Y);
  if (gone.Gone()) return;
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TqcControl::MouseMove(TShiftState Shift, int X, int Y) {
  FSettingCursor = true;
  SetCursor(GetCurrentCursor(X, Y));
  FSettingCursor = false;
  TqcDestroyWatch gone(this);
  TCustomControl::MouseMove(Shift, X, Y);
  if (gone.Gone()) return;
  if (FDragAndDropState == ddsStarting) {
    if (!IsMouseInPressedArea(X, Y)) BeginDragAndDrop();
  } else if (FDragAndDropState == ddsInProcess) {
    bool accepted = false;
    DragAndDrop(TPoint(X, Y), accepted);
  }
}

void TqcControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TqcDestroyWatch gone(this);
  CancelDragAndDropAndCapture();
  if (gone.Gone()) return;
  TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TqcControl::CancelDragAndDropAndCapture() {
  TqcDestroyWatch gone(this);
  FinishDragAndDrop(true);
  if (!gone.Gone()) SetMouseCaptureObject(nullptr);
}

void TqcControl::KeyDown(Word& Key, TShiftState Shift) {
  if (Key == VK_ESCAPE && FDragAndDropState != ddsNone) {
    TqcDestroyWatch gone(this);
    FinishDragAndDrop(false);
    if (gone.Gone()) return;
  }
  TCustomControl::KeyDown(Key, Shift);
}

bool TqcControl::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  if (TCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  TqcMouseWheelScrollingKind kind = GetMouseWheelScrollingKind();
  if (kind == mwskNone || WheelDelta == 0) return false;
  bool forward = WheelDelta > 0;
  int lines = Mouse()->WheelScrollLines();
  TqcDestroyWatch gone(this);
  if (lines < 0) {
    // the page setting: one page per notch
    TqcControlScrollBar* bar = kind == mwskVertical ? FVScrollBar.get() : FHScrollBar.get();
    int pos = bar->Position();
    Scroll(kind == mwskVertical ? sbVertical : sbHorizontal, forward ? scPageUp : scPageDown, pos);
    return true;
  }
  TqcDirection dir = kind == mwskVertical ? (forward ? dirUp : dirDown) : (forward ? dirLeft : dirRight);
  for (int i = 0; i < std::min(lines, 100) && !gone.Gone(); ++i) ScrollContent(dir);
  return true;
}

void TqcControl::DoStartDrag(TDragObject*& DragObject) {
  TCustomControl::DoStartDrag(DragObject);
  // the class library makes its own object when none is given; it is replaced
  // by one that knows the copy cursor
  if (!DragObject) {
    FDragControlObject = std::make_unique<TqcDragControlObject>(this);
    DragObject = FDragControlObject.get();
  }
}

// ---------------------------------------------------------------- drag and drop of the library

TqcDragAndDropObjectClass TqcControl::GetDragAndDropObjectClass() {
  if (FDragAndDropObjectClass) return FDragAndDropObjectClass;
  return qcDragAndDropObjectClass<TqcDragAndDropObject>();
}

TqcDragAndDropObject* TqcControl::GetDragAndDropObject() {
  if (!FDragAndDropObject) FDragAndDropObject.reset(GetDragAndDropObjectClass()(this));
  return FDragAndDropObject.get();
}

void TqcControl::SetDragAndDropState(TqcDragAndDropState Value) {
  if (Value == FDragAndDropState) return;
  FDragAndDropState = Value;
  if (Value == ddsNone && !FFinishingDragAndDrop) CancelMouseOperations();
}

void TqcControl::BeginDragAndDrop() {
  TqcDestroyWatch gone(this);
  GetDragAndDropObject()->Init();
  if (gone.Gone()) return;
  SetMouseCapture(true);
  FDragAndDropPrevCursor = Screen()->Cursor();
  FDragAndDropState = ddsInProcess;
}

void TqcControl::DragAndDrop(const TPoint& P, bool& Accepted) { GetDragAndDropObject()->DoDragAndDrop(P, Accepted); }

void TqcControl::EndDragAndDrop(bool Accepted) {
  FDragAndDropState = ddsNone;
  Screen()->SetCursor(FDragAndDropPrevCursor);
  TqcDestroyWatch gone(this);
  SetMouseCaptureObject(nullptr);
  if (gone.Gone()) return;
  SetMouseCapture(false);
  GetDragAndDropObject()->DoEndDragAndDrop(Accepted);
}

void TqcControl::FinishDragAndDrop(bool Accepted) {
  if (FFinishingDragAndDrop) return;
  FFinishingDragAndDrop = true;
  TqcDestroyWatch gone(this);
  if (FDragAndDropState == ddsInProcess) EndDragAndDrop(Accepted);
  else FDragAndDropState = ddsNone;
  if (gone.Gone()) return;
  FDragAndDropObject.reset();
  FFinishingDragAndDrop = false;
}

// ---------------------------------------------------------------- middle-button scroll mode

TCursor TqcControl::ScrollModeCursor(const TPoint& AScreenPos, const TRect& AImageRect) {
  bool h = IsHScrollBarVisible(), v = IsVScrollBarVisible();
  FScrollMode.direction = dirNone;
  FScrollMode.speed = 0;
  if (PtInRect(AImageRect, AScreenPos)) return h && v ? crqcFullScroll : h ? crqcHorScroll : crqcVerScroll;
  TPoint c((AImageRect.Left + AImageRect.Right) / 2, (AImageRect.Top + AImageRect.Bottom) / 2);
  int dx = AScreenPos.X - c.X, dy = AScreenPos.Y - c.Y;
  bool horizontal = h && (!v || std::abs(dx) > std::abs(dy));
  int offset = horizontal ? std::abs(dx) : std::abs(dy);
  int half = horizontal ? AImageRect.Width() / 2 : AImageRect.Height() / 2;
  FScrollMode.speed = std::clamp((offset - half) / 5 + 1, 1, 12);
  if (horizontal) {
    FScrollMode.direction = dx < 0 ? dirLeft : dirRight;
    return dx < 0 ? crqcLeftScroll : crqcRightScroll;
  }
  FScrollMode.direction = dy < 0 ? dirUp : dirDown;
  return dy < 0 ? crqcUpScroll : crqcDownScroll;
}

void TqcControl::StartScrollingContent() {
  if (FScrollMode.active || !HandleAllocated()) return;
  bool h = IsHScrollBarVisible(), v = IsVScrollBarVisible();
  if (!h && !v) return;
  FScrollMode = TScrollModeState();
  FScrollMode.active = true;
  RunScrollMode();
}

void TqcControl::RunScrollMode() {
  using namespace qcControlsImpl;
  bool h = IsHScrollBarVisible(), v = IsVScrollBarVisible();
  TBitmap bitmap;
  bitmap.LoadFromResourceName(nullptr, h && v ? "QC_FULLSCROLLBITMAP" : h ? "QC_HORSCROLLBITMAP" : "QC_VERSCROLLBITMAP");
  // centred where the press happened: later moves may already wait in the queue
  TPoint at = LParamToPoint(LPARAM(GetMessagePos()));
  TRect image = Bounds(at.X - bitmap.Width() / 2, at.Y - bitmap.Height() / 2, bitmap.Width(), bitmap.Height());
  RegisterScrollImageClass();
  HWND imageWnd = CreateWindowEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kScrollImageClass, "", WS_POPUP,
                                 image.Left, image.Top, image.Width(), image.Height(), nullptr);
  SetProp(imageWnd, "qcBitmap", &bitmap);
  ShowWindow(imageWnd, SW_SHOWNA);
  TCursor savedCursor = Screen()->Cursor();
  HWND wnd = Handle();
  TqcDestroyWatch gone(this);
  SetCapture(wnd);
  SetTimer(wnd, kScrollModeTimer, kScrollModeInterval);
  Screen()->SetCursor(ScrollModeCursor(at, image));
  bool leftImage = false;
  for (;;) {
    if (gone.Gone() || GetCapture() != wnd) break;
    TMsg m;
    bool fetched = GetMessage(m, nullptr, 0, 0);
    if (gone.Gone()) break;  // a hook destroyed the control
    if (!fetched) {
      PostQuitMessage(int(m.wParam));
      break;
    }
    bool end = false;
    switch (m.message) {
      case WM_TIMER:
        if (m.hwnd == wnd && m.wParam == kScrollModeTimer) {
          ++FScrollMode.ticks;
          if (FScrollMode.direction != dirNone && FScrollMode.ticks % (13 - FScrollMode.speed) == 0)
            ScrollContent(FScrollMode.direction);
        } else {
          DispatchMessage(m);
        }
        break;
      case WM_MOUSEMOVE: {
        TPoint p = m.pt;
        if (!PtInRect(image, p)) leftImage = true;
        Screen()->SetCursor(ScrollModeCursor(p, image));
        break;
      }
      case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
      case WM_LBUTTONDBLCLK: case WM_RBUTTONDBLCLK: case WM_MBUTTONDBLCLK:
        end = true;
        break;
      case WM_MBUTTONUP:
        end = leftImage;
        break;
      case WM_LBUTTONUP: case WM_RBUTTONUP: case WM_MOUSEWHEEL:
        break;
      case WM_KEYDOWN:
        end = m.wParam == VK_ESCAPE;
        break;
      case WM_KEYUP: case WM_CHAR:
        break;
      default:
        TranslateMessage(m);
        DispatchMessage(m);
    }
    if (end) break;
  }
  DestroyWindow(imageWnd);
  Screen()->SetCursor(savedCursor);
  if (gone.Gone()) return;
  if (GetCapture() == wnd) ReleaseCapture();
  KillTimer(wnd, kScrollModeTimer);
  FScrollMode = TScrollModeState();
}

// ---------------------------------------------------------------- TqcPopupWindow

TqcPopupWindow::TqcPopupWindow(TComponent* AOwner) : TForm(AOwner) {
  SetBorderStyle(bsNone);
  SetFormStyle(fsStayOnTop);
  SetVisible(false);
  FqcCanvas = std::make_unique<TqcCanvas>(&Canvas());
}

TqcPopupWindow::~TqcPopupWindow() = default;

int TqcPopupWindow::GetBorderWidth() {
  switch (FPopupBorderStyle) {
    case pbsSingle: case pbsRaised: return 1;
    case pbsDoubleRaised: return 2;
    default: return 0;
  }
}

int TqcPopupWindow::GetFrameWidth(TqcBorder AEdge) {
  (void)AEdge;
  return GetBorderWidth() + FrameWidth;
}

void TqcPopupWindow::SetPopupBorderStyle(TqcPopupBorderStyle Value) {
  if (Value == FPopupBorderStyle) return;
  int dx = GetFrameWidth(bLeft), dy = GetFrameWidth(bTop);
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    c->SetBounds(c->Left() - dx, c->Top() - dy, c->Width(), c->Height());
  }
  FPopupBorderStyle = Value;
}

void TqcPopupWindow::InitPopup() {
  if (OwnerControl) Font().Assign(&OwnerControl->Font());
}

void TqcPopupWindow::CalculateSize() {
  if (!AdjustableSize) return;
  int right = 0, bottom = 0;
  int dx = GetFrameWidth(bLeft), dy = GetFrameWidth(bTop);
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    right = std::max(right, c->Left() + c->Width());
    bottom = std::max(bottom, c->Top() + c->Height());
  }
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    c->SetBounds(c->Left() + dx, c->Top() + dy, c->Width(), c->Height());
  }
  if (right != 0) SetWidth(right + dx + GetFrameWidth(bRight));
  if (bottom != 0) SetHeight(bottom + dy + GetFrameWidth(bBottom));
}

void TqcPopupWindow::CalculatePosition(TPoint& APosition) {
  TRect r = OwnerBounds;
  if (OwnerControl) {
    TPoint tl = OwnerControl->ClientToScreen(r.TopLeft()), br = OwnerControl->ClientToScreen(r.BottomRight());
    r = TRect(tl.X, tl.Y, br.X, br.Y);
  }
  int w = Width(), h = Height();
  int x = r.Left, y = r.Bottom;
  if (AlignHorz == pahCenter) x = (r.Left + r.Right - w) / 2;
  if (AlignVert == pavCenter) y = (r.Top + r.Bottom - h) / 2;
  auto placeVertical = [&] {
    if (AlignHorz == pahLeft) x = r.Left;
    else if (AlignHorz == pahRight) x = r.Right - w;
    if (AlignVert == pavTop) y = r.Top - h;
    else if (AlignVert == pavBottom) y = r.Bottom;
  };
  auto placeHorizontal = [&] {
    if (AlignHorz == pahLeft) x = r.Left - w;
    else if (AlignHorz == pahRight) x = r.Right;
    if (AlignVert == pavTop) y = r.Top;
    else if (AlignVert == pavBottom) y = r.Bottom - h;
  };
  if (Direction == pdVertical) placeVertical();
  else placeHorizontal();
  TRect work = qcGetMonitorWorkArea(TPoint(x, y));
  if (Direction == pdVertical) {
    int above = r.Top - work.Top, below = work.Bottom - r.Bottom;
    if (AlignVert == pavTop && y < work.Top && above <= below) {
      AlignVert = pavBottom;
      placeVertical();
    } else if (AlignVert == pavBottom && y + h > work.Bottom && above > below) {
      AlignVert = pavTop;
      placeVertical();
    }
  } else {
    int leftRoom = r.Left - work.Left, rightRoom = work.Right - r.Right;
    if (AlignHorz == pahLeft && x < work.Left && leftRoom <= rightRoom) {
      AlignHorz = pahRight;
      placeHorizontal();
    } else if (AlignHorz == pahRight && x + w > work.Right && leftRoom > rightRoom) {
      AlignHorz = pahLeft;
      placeHorizontal();
    }
  }
  // across the direction always, along it only when centred; the left and top edges win
  if (Direction == pdVertical || AlignHorz == pahCenter) {
    if (x + w > work.Right) x = work.Right - w;
    if (x < work.Left) x = work.Left;
  }
  if (Direction == pdHorizontal || AlignVert == pavCenter) {
    if (y + h > work.Bottom) y = work.Bottom - h;
    if (y < work.Top) y = work.Top;
  }
  APosition = TPoint(x, y);
}

void TqcPopupWindow::ShowPopup() {
  InitPopup();
  CalculateSize();
  TPoint p;
  CalculatePosition(p);
  SetBounds(p.X, p.Y, Width(), Height());
  Show();
}

void TqcPopupWindow::Paint() {
  TForm::Paint();
  DrawFrame();
}

void TqcPopupWindow::DrawFrame() {
  TRect r(0, 0, Width(), Height());
  switch (FPopupBorderStyle) {
    case pbsSingle: FqcCanvas->FrameRect(r, FrameColor); break;
    case pbsRaised: FqcCanvas->DrawComplexFrame(r, clBtnHighlight, clBtnShadow); break;
    case pbsDoubleRaised:
      FqcCanvas->DrawComplexFrame(r, cl3DLight, cl3DDkShadow);
      InflateRect(r, -1, -1);
      FqcCanvas->DrawComplexFrame(r, clBtnHighlight, clBtnShadow);
      break;
    default: break;
  }
}

void TqcPopupWindow::WMActivate(TWMActivate& M) {
  TqcDestroyWatch gone(this);
  if (M.Active() != WA_INACTIVE) {
    FPrevActiveWindow = M.ActiveWindow();
    // the window the popup came from keeps its active caption
    if (FPrevActiveWindow && IsWindow(FPrevActiveWindow)) SendMessage(FPrevActiveWindow, WM_NCACTIVATE, TRUE, 0);
    if (gone.Gone()) return;
    TForm::WMActivate(M);
    return;
  }
  TForm::WMActivate(M);
  if (gone.Gone()) return;
  // another window of the application: the popup goes; another application:
  // the application's deactivation hides it
  if (M.ActiveWindow()) HidePopup();
}

void TqcPopupWindow::Dispatch(TMessage& M) {
  if (M.Msg == WM_ACTIVATEAPP && M.WParam == 0) {
    TqcDestroyWatch gone(this);
    TForm::Dispatch(M);
    if (gone.Gone()) return;
    ActivateApp(false);
    return;
  }
  TForm::Dispatch(M);
}

void TqcPopupWindow::ActivateApp(bool AActive) {
  if (AActive || !Visible()) return;
  if (FPrevActiveWindow && IsWindow(FPrevActiveWindow)) SendMessage(FPrevActiveWindow, WM_NCACTIVATE, FALSE, 0);
  HidePopup();
}

void TqcPopupWindow::CMVisibleChanged(TMessage& M) {
  TqcDestroyWatch gone(this);
  TForm::CMVisibleChanged(M);
  if (!gone.Gone()) VisibleChanged();
}
