// TqcContainer: the border, background and inner control of the editors.
#include "controls/qcContainer.h"

#include <algorithm>

#include "platform/gui/Graphics.h"

namespace qcContainerImpl {

// The shift state of the last press or release on a container; the pointer
// leaving a container forgets it.
TShiftState g_containerShiftState = 0;

}  // namespace qcContainerImpl


// Ends up in MouseLeave through EndMouseTracking, so a leave found by tracking and an ordinary
// leave message clear the hot border in the same way.
void TqcContainerMouseTrackingHelper::MouseTrackingLeave() { FContainer->EndMouseTracking(); }

// ---------------------------------------------------------------- construction

// The container publishes only its tab stop; descendants publish the style and
// the usual control properties.
const TClassInfo& TqcContainer::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TqcContainer;
    TPublisher<C> p;
    p.Bool("TabStop", &C::TabStop, [](C& c, int64_t v) { c.SetTabStop(v != 0); }, 1);
    return p.Build("TqcContainer", &TComponent::StaticClassInfo());
  }();
  return info;
}

// FCreating stays set for the whole constructor: ContainerStyleChanged, ColorChanged and
// FontChanged check it, so the initial values below neither refresh a half-built container nor get
// written into the style.
TqcContainer::TqcContainer(TComponent* AOwner) : TqcControl(AOwner) {
  FCreating = true;
  FMouseTrackingHelper = std::make_unique<TqcContainerMouseTrackingHelper>(this);
  CreateStyleObjects();
  ControlStyle |= csCaptureMouse | csSetCaption;
  SetTabStop(true);
  SetParentColor(false);
  // ColorChanged ignores this colour because of FCreating, so the style does not take clWindow for
  // a colour it was given.
  TqcControl::SetColor(clWindow);
  FThemeNotificator = std::make_unique<TqcThemeChangedNotificator>();
  FThemeNotificator->OnThemeChanged = [this] { ThemeChanged(); };
  FCreating = false;
}

TqcContainer::~TqcContainer() {
  // A container destroyed without an earlier BeforeDestruction call still has to end its mouse
  // tracking, and that needs the helper, which is freed further down.
  if (!FDestroying) BeforeDestruction();
  // The notificator's event holds a plain this pointer, so it goes before anything that
  // ThemeChanged would use.
  FThemeNotificator.reset();
  // the window goes first: its last messages still reach the style and view info
  DestroyHandle();
  FViewInfo.reset();
  // The event is cut first so that nothing the style does while it is destroyed can call
  // ContainerStyleChanged.
  if (FStyle) FStyle->OnChanged = nullptr;
  FStyle.reset();
  FMouseTrackingHelper.reset();
}

// Makes both objects through the class functions and makes the style's look and feel the master of
// the container's own. The event is attached only after the style exists, so changes during its
// construction are not reported here.
void TqcContainer::CreateStyleObjects() {
  FStyle.reset(GetStyleClass()(this, IsStyleDirectAccessMode()));
  FStyle->OnChanged = [this](TObject* Sender, TqcContainerStyle*) { ContainerStyleChanged(Sender); };
  FViewInfo.reset(GetViewInfoClass()());
  LookAndFeel()->SetMasterLookAndFeel(FStyle->LookAndFeel());
}

// The old style is silenced and its look and feel detached as master before CreateStyleObjects
// frees it, otherwise the container's look and feel would still refer to a destroyed object.
// Nothing is copied from the old style to the new one. The previous FCreating is put back rather
// than cleared, so this works both inside a constructor and later.
void TqcContainer::RecreateStyleObjects() {
  bool creating = FCreating;
  FCreating = true;
  if (FStyle) FStyle->OnChanged = nullptr;
  LookAndFeel()->SetMasterLookAndFeel(nullptr);
  CreateStyleObjects();
  FCreating = creating;
}

// From here on IsDestroying is true, and Refresh, RefreshContainer and AdjustClientRect return
// without touching the view info.
void TqcContainer::BeforeDestruction() {
  qcEndMouseTracking(FMouseTrackingHelper.get());
  FDestroying = true;
  TqcControl::BeforeDestruction();
}

void TqcContainer::SetInnerControl(TWinControl* Value) {
  FInnerControl = Value;
  // The remembered clip rectangle belonged to the previous inner control; keeping it could make
  // AlignControls skip setting the new one's region.
  FInnerClipRectSet = false;
  if (!FCreating) Refresh();
}

// Locks nest: after two locks, two unlocks are needed before AlignControls works again. An unlock
// without a lock is ignored, and releasing the last lock does not itself realign anything.
void TqcContainer::LockAlignControls(bool ALock) {
  if (ALock)
    ++FAlignLockCount;
  else if (FAlignLockCount > 0)
    --FAlignLockCount;
}

void TqcContainer::Loaded() {
  TqcControl::Loaded();
  // Style changes are ignored while csLoading is set, so they are applied here in one go, after
  // the base class has ended the loading state.
  ContainerStyleChanged(FStyle.get());
}

// ---------------------------------------------------------------- view info

void TqcContainer::GetBorderExtent(TRect& R) {
  // The result holds four widths, not a position. With a transparent border or hot tracking the
  // extent is a fixed 2 whatever the current border width, so the inner control does not move when
  // the border gets thicker or thinner under the pointer.
  if (FStyle->TransparentBorder() || FStyle->HotTrack()) {
    R = TRect(2, 2, 2, 2);
  } else {
    int w = FViewInfo->BorderWidth;
    R = TRect(w, w, w, w);
  }
  // Room for the 3-pixel shadow: an extent of 2, 2, 2, 2 becomes 2, 2, 5, 5.
  if (!FViewInfo->NativeStyle && FStyle->Shadow()) {
    R.Right += 3;
    R.Bottom += 3;
  }
}

// Takes the extent off the local rectangle, then adds the border width back on the visible edges.
// For a 100 x 20 container with hot tracking, no shadow, all edges and a border width of 1, that
// is (2, 2, 98, 18) and then (1, 1, 99, 19). With native style it is the whole local rectangle.
// BorderWidth and NativeStyle must already be set in the view info.
void TqcContainer::GetBorderBounds(TRect& R) {
  R = qcGetControlLocalRect(this);
  if (FViewInfo->NativeStyle) return;
  TRect extent;
  GetBorderExtent(extent);
  qcApplyRectBorders(R, extent);
  int w = FViewInfo->BorderWidth;
  TqcBorders edges = FStyle->Edges();
  if (edges & qcBorderBit(bLeft)) R.Left -= w;
  if (edges & qcBorderBit(bTop)) R.Top -= w;
  if (edges & qcBorderBit(bRight)) R.Right += w;
  if (edges & qcBorderBit(bBottom)) R.Bottom += w;
}

// The state can hold several bits, so the order of the tests decides: a container both focused and
// hot gets the focused look.
int TqcContainer::GetThemeState() const {
  TqcContainerState s = FViewInfo->ContainerState;
  if (s & cnsDisabled) return ETS_DISABLED;
  if (s & cnsFocused) return ETS_FOCUSED;
  if (s & cnsHot) return ETS_HOT;
  return ETS_NORMAL;
}

// Fills the view info in dependency order, as GetBorderExtent, GetBorderBounds and GetThemeState
// read fields set by earlier steps. The border width is worked out twice: provisionally for the
// hot test, then finally from the state which that test produced. P is in client coordinates.
void TqcContainer::CalculateViewInfo(const TPoint& P, bool AllowHotTest) {
  TqcContainerViewInfo& vi = *FViewInfo;
  vi.Bounds = qcGetControlLocalRect(this);
  vi.NativeStyle = qcIsNativeStyle(FStyle->LookAndFeel()->NativeStyle(), GetThemedObjectType());
  if (vi.NativeStyle) {
    vi.ThemedObjectType = GetThemedObjectType();
    vi.ThemePart = GetThemePart();
  }
  vi.Shadow = FStyle->Shadow() && !vi.NativeStyle;
  bool designing = (ComponentState() & csDesigning) != 0;
  TqcContainerState state;
  // A disabled container, or one being designed, is never hot or focused. Otherwise hot is added
  // to the base state: normal and hot gives 8 + 4 = 12, focused and hot gives 1 + 4 = 5.
  if (!Enabled()) {
    state = cnsDisabled;
  } else if (designing) {
    state = cnsNormal;
  } else {
    state = Focused() ? cnsFocused : cnsNormal;
    if (AllowHotTest) {
      // the hot area depends on the border width of the state before hot testing
      vi.ContainerState = state;
      int borderState = FStyle->HotTrack() ? ((state & cnsFocused) ? 2 : 1) : 0;
      vi.BorderWidth = qcContainerBorderWidth(qcEffectiveBorderStyle(borderState, FStyle->BorderStyle()));
      TRect hot;
      GetBorderBounds(hot);
      if (hot.Contains(P)) state |= cnsHot;
    }
  }
  vi.ContainerState = state;
  int borderState = 0;
  if (FStyle->HotTrack()) borderState = (state & (cnsFocused | cnsHot)) ? 2 : 1;
  vi.BorderStyle = qcEffectiveBorderStyle(borderState, FStyle->BorderStyle());
  // Replaces the provisional width of the hot test, and has to precede GetBorderExtent, which uses
  // it when there is neither hot tracking nor a transparent border.
  vi.BorderWidth = qcContainerBorderWidth(vi.BorderStyle);
  TRect extent;
  GetBorderExtent(extent);
  vi.BorderRect = vi.Bounds;
  qcApplyRectBorders(vi.BorderRect, extent);
  vi.Edges = FStyle->Edges();
  // The ultra-flat style does not use the style's BorderColor: it is highlighted when focused,
  // when hot with hot tracking on, or when enabled in the designer, and clBtnShadow otherwise.
  if (FStyle->BorderStyle() != cbsUltraFlat) {
    vi.BorderColor = FStyle->BorderColor();
  } else {
    bool highlight = (state & cnsFocused) || ((state & cnsHot) && FStyle->HotTrack()) || (designing && Enabled());
    vi.BorderColor = highlight ? clHighlight : clBtnShadow;
  }
  vi.ClientRect = vi.BorderRect;
  if (vi.NativeStyle) vi.ThemeState = GetThemeState();
  if (vi.NativeStyle) {
    // The fallback for a disabled container when no theme can be opened. The theme lookup below
    // needs ThemePart and ThemeState, which are set above.
    COLORREF fill = ColorToRGB(clBtnFace);
    if (!Enabled()) {
      if (HTHEME theme = OpenTheme(GetThemedObjectType())) GetThemeColor(theme, vi.ThemePart, vi.ThemeState, TMT_FILLCOLOR, &fill);
      vi.SetBackgroundColor(TColor(fill));
    } else {
      vi.SetBackgroundColor(Color());
    }
  } else {
    vi.SetBackgroundColor(Enabled() ? FStyle->Color() : clBtnFace);
  }
}

// The common path of every refresh: recompute the view info, then move the inner control, style
// it, set the window region and invalidate. FAdjustingInnerBounds stops re-entry when moving the
// inner control leads back here.
bool TqcContainer::RefreshContainer(const TPoint& P, int Button, TShiftState Shift, bool IsMouseEvent) {
  (void)Button, (void)IsMouseEvent;
  if (IsDestroying() || FAdjustingInnerBounds) return true;
  // The hot test needs an empty shift state, so a held button or a key such as Shift keeps the
  // border from being hot.
  CalculateViewInfo(P, Shift == 0 && FStyle->HotTrack());
  // a pointer move that changes nothing drawn (the usual case) costs no repaint
  TViewSignature signature = MakeViewSignature();
  // Only mouse events may stop here. Other callers report changes the signature does not hold,
  // such as a new font or inner control, and must go through to the end.
  if (IsMouseEvent && FLastSignatureValid && signature == FLastSignature) return true;
  FLastSignature = signature;
  FLastSignatureValid = true;
  // Changing the inner control can run handlers that destroy this container; the watch tells, and
  // no member may be touched after that. The same pattern guards the overrides below.
  TqcDestroyWatch watch(this);
  AdjustInnerControlBounds();
  if (watch.Gone()) return true;
  UpdateInnerControlStyle();
  if (watch.Gone()) return true;
  UpdateRegion();
  if (!HandleAllocated()) return true;
  // With an inner control just the frame between Bounds and BorderRect is invalidated, as the
  // inner window covers the rest and paints itself; this avoids flicker.
  if (FInnerControl)
    qcInvalidateRectBorder(Handle(), FViewInfo->Bounds, FViewInfo->BorderRect, false);
  else
    ::InvalidateRect(Handle(), nullptr, false);
  return true;
}

// A drawn value missing here would not be repainted when it changes on a mouse event. ThemeState
// can be left out because it follows from ContainerState.
TqcContainer::TViewSignature TqcContainer::MakeViewSignature() const {
  const TqcContainerViewInfo& vi = *FViewInfo;
  return {vi.Bounds, vi.BorderRect, vi.ContainerState, vi.BorderStyle, vi.BorderWidth,
          vi.BorderColor, vi.BackgroundColor(), vi.Edges, vi.Shadow, vi.NativeStyle};
}

void TqcContainer::UpdateRegion() {
  TRect extent;
  GetBorderExtent(extent);
  qcUpdateWindowRegion(this, extent, FViewInfo->BorderWidth, FViewInfo->Edges, FViewInfo->Shadow,
                       FViewInfo->NativeStyle);
}

void TqcContainer::Refresh(bool IsMouseEvent) {
  // Converting the pointer position needs a window. Before there is one nothing is computed;
  // CreateWnd catches up with a refresh.
  if (!HandleAllocated() || IsDestroying()) return;
  RefreshContainer(ScreenToClient(qcGetMouseCursorPos()), 0, qcGetShiftState(), IsMouseEvent);
}

void TqcContainer::UpdateInnerControlStyle() {
  if (!FInnerControl) return;
  FInnerControl->SetColor(FViewInfo->BackgroundColor());
  // the style is applied on every change of the container's state (hot,
  // focused); an inner font that already matches is left alone, as assigning
  // it would make its window measure and repaint its text again
  TFont& inner = FInnerControl->Font();
  TColor color = Enabled() ? Font().Color() : clBtnShadow;
  if (inner.Name() != Font().Name() || inner.Height() != Font().Height() || inner.Style() != Font().Style())
    inner.Assign(&Font());
  // Comes after Assign, which brings the container's font colour along and would undo the grey
  // text of a disabled container.
  inner.SetColor(color);
}

void TqcContainer::AdjustInnerControlBounds() {
  if (!FInnerControl) return;
  const TRect& r = FViewInfo->ClientRect;
  if (FInnerControl->BoundsRect() == r) return;
  // SetBoundsRect can cause a resize or realignment that asks for a refresh; the flag makes
  // RefreshContainer ignore it.
  FAdjustingInnerBounds = true;
  FInnerControl->SetBoundsRect(r);
  FAdjustingInnerBounds = false;
}

// Returns false when the control lies wholly inside R and needs no clipping. Otherwise the visible
// part is returned in the control's own coordinates, as a window region needs it: bounds (10, 5,
// 110, 25) and R (2, 2, 98, 18) intersect in (10, 5, 98, 18), which gives (0, 0, 88, 13).
bool TqcContainer::CalculateInnerControlClipRect(const TRect& R, TWinControl* AControl, TRect& AClipRect) {
  TRect bounds = AControl->BoundsRect();
  TRect inside;
  IntersectRect(inside, bounds, R);
  if (inside == bounds) return false;
  OffsetRect(inside, -bounds.Left, -bounds.Top);
  AClipRect = inside;
  return true;
}

// A rectangle is remembered for the inner control alone, so other children count as changed each
// time. A null AClipRect means no clipping: null against nothing remembered is no change, and null
// against a remembered rectangle, or the reverse, is one.
bool TqcContainer::IsInnerControlClipRectChanged(TWinControl* AControl, const TRect* AClipRect) {
  if (AControl != FInnerControl) return true;
  if (!AClipRect || !FInnerClipRectSet) return AClipRect != nullptr || FInnerClipRectSet;
  return *AClipRect != FInnerClipRect;
}

void TqcContainer::SetInnerControlClipRect(TWinControl* AControl, const TRect* AClipRect) {
  if (AControl != FInnerControl) return;
  FInnerClipRectSet = AClipRect != nullptr;
  if (AClipRect) FInnerClipRect = *AClipRect;
}

// Copies place, range and position of the inner window's own scroll bars to the container's
// painted ones.
void TqcContainer::SynchronizeScrollBars() {
  if (!FInnerControl || !FInnerControl->HandleAllocated() || !qcIsScrollBarInfoAvailable() || !HScrollBar()) return;
  HWND wnd = FInnerControl->Handle();
  for (TqcControlScrollBar* bar : {HScrollBar(), VScrollBar()}) {
    bool horz = bar->Kind() == sbHorizontal;
    TScrollBarInfo info;
    GetScrollBarInfo(wnd, horz ? OBJID_HSCROLL : OBJID_VSCROLL, info);
    // Element 0 of rgstate describes the scroll bar as a whole; the other elements are its parts.
    bool shown = !(info.rgstate[0] & (STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_UNAVAILABLE));
    TRect r = info.rcScrollBar;
    // rcScrollBar is in screen coordinates, while the painted bar is placed in the container's.
    qcMapWindowRect(nullptr, Handle(), r);
    // A bar that is hidden, disabled or not wholly inside the container is not shown. Right and
    // bottom are exclusive, so the last pixel tested is one less.
    if (!shown || !qcGetControlLocalRect(this).Contains(r.TopLeft()) ||
        !qcGetControlLocalRect(this).Contains(TPoint(r.Right - 1, r.Bottom - 1))) {
      bar->SetVisible(false);
      continue;
    }
    TScrollInfo si;
    si.fMask = SIF_ALL;
    GetScrollInfo(wnd, horz ? SB_HORZ : SB_VERT, si);
    bar->SetBoundsRect(r);
    // Keeps the range from being reversed and the page within the maximum: with nMin 0, nMax 9 and
    // nPage 20 the page becomes 9.
    bar->SetScrollParams(si.nMin, std::max(si.nMax, si.nMin), si.nPos, std::min<int>(int(si.nPage), si.nMax), true);
    bar->SetEnabled(Enabled() && !(info.rgstate[0] & STATE_SYSTEM_UNAVAILABLE));
    bar->SetVisible(true);
  }
}

// Refreshes first, then carries the style's colour and font over to the control's own properties.
void TqcContainer::ContainerStyleChanged(TObject* Sender) {
  (void)Sender;
  if (FCreating || (ComponentState() & csLoading)) return;
  TqcDestroyWatch watch(this);
  Refresh();
  if (watch.Gone()) return;
  if (FStyle->InternalGetColor() != Color() && !FStyle->DirectAccessMode()) {
    // Tells ColorChanged that the colour came from the style, so it just refreshes instead of
    // handing the colour back to the style.
    FStyleSetting = true;
    SetParentColor(false);
    TqcControl::SetColor(FStyle->InternalGetColor());
    FStyleSetting = false;
    if (watch.Gone()) return;
  }
  // a container that follows its parent's font keeps doing so until the style has a font of its own
  if (FStyle->Font() && (FStyle->IsValueAssigned(csvFont) || !ParentFont())) {
    // Sends FontChanged down its branch for style fonts, which passes the font on to the inner
    // control and does not copy it back into the style.
    FStyleSetting = true;
    Font().Assign(FStyle->Font());
    FStyleSetting = false;
  }
}

// Passes null as there is no control the pointer is known to have gone to. MouseLeave may run
// handlers that destroy the container, hence the check before the helper is used.
void TqcContainer::EndMouseTracking() {
  TqcDestroyWatch watch(this);
  MouseLeave(nullptr);
  if (watch.Gone()) return;
  qcEndMouseTracking(FMouseTrackingHelper.get());
}

// The inner control covers most of the container and receives the drags itself, so it needs the
// same setting. SetInnerControl does not copy drag settings, so an inner control assigned later
// has to be given them separately; the same goes for SetDragMode.
void TqcContainer::SetDragKind(TDragKind Value) {
  DragKind = Value;
  if (FInnerControl) FInnerControl->DragKind = Value;
}

void TqcContainer::SetDragMode(TDragMode Value) {
  DragMode = Value;
  if (FInnerControl) FInnerControl->DragMode = Value;
}

void TqcContainer::ThemeChanged() { Refresh(); }

// ---------------------------------------------------------------- overrides

void TqcContainer::SetFocus() {
  if (ComponentState() & csDesigning) return;
  TqcControl::SetFocus();
}

// The container counts as focused while its inner control has the focus, which keeps the focused
// border during editing.
bool TqcContainer::Focused() {
  if (ComponentState() & csDesigning) return false;
  if (HandleAllocated() && GetFocus() == Handle()) return true;
  return FInnerControl && FInnerControl->HandleAllocated() && GetFocus() == FInnerControl->Handle();
}

TRect TqcContainer::GetClientBounds() { return FViewInfo->ClientRect; }

// Refuses the focus when the inner control already has it, as a click on the border would
// otherwise take it away.
bool TqcContainer::CanFocusOnClick() {
  if (InnerMouseEvent) return false;
  if (FInnerControl && FInnerControl->HandleAllocated() && GetFocus() == FInnerControl->Handle()) return false;
  return TqcControl::CanFocusOnClick();
}

void TqcContainer::AdjustClientRect(TRect& Rect) {
  // Children are aligned inside the border. During destruction Rect is left as it came, as the
  // view info may be gone.
  if (!IsDestroying()) Rect = FViewInfo->ClientRect;
}

// After the normal alignment, children that stick out of the client rectangle get a window region
// so that they do not cover the border. The region is set again only when it differs from the
// remembered one, which is kept just for the inner control.
void TqcContainer::AlignControls(TControl* AControl, TRect& Rect) {
  if (FAlignLockCount > 0) return;
  TqcControl::AlignControls(AControl, Rect);
  for (int i = 0; i < ControlCount(); ++i) {
    auto* child = dynamic_cast<TWinControl*>(Controls(i));
    if (!child || (child == FInnerControl && FCreating) || IsInternalControl(child)) continue;
    TRect clip;
    bool clipped = CalculateInnerControlClipRect(FViewInfo->ClientRect, child, clip);
    if (!IsInnerControlClipRectChanged(child, clipped ? &clip : nullptr)) continue;
    qcSetWindowRegion(child, clipped ? &clip : nullptr);
    SetInnerControlClipRect(child, clipped ? &clip : nullptr);
  }
}

void TqcContainer::CreateWnd() {
  TqcControl::CreateWnd();
  qcCanvas()->SetFont(&Font());
  Refresh();
}

void TqcContainer::CreateParams(TCreateParams& Params) {
  TqcControl::CreateParams(Params);
  // With these class styles Windows would invalidate the whole window on every size change. Resize
  // refreshes instead and invalidates what is needed.
  Params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TqcContainer::Paint() {
  if (qcCanvas()->RectVisible(FViewInfo->Bounds)) FViewInfo->Paint(*qcCanvas());
}

// Colour changes come from two sides. One made by ContainerStyleChanged only needs drawing; one
// made on the control is handed to the style, which then reports its change through OnChanged.
// Colours set during construction are ignored.
void TqcContainer::ColorChanged() {
  if (FStyleSetting)
    Refresh();
  else if (FStyle && !FCreating)
    FStyle->SetColor(Color());
}

void TqcContainer::CMCursorChanged(TMessage& M) {
  TqcControl::CMCursorChanged(M);
  if (FInnerControl) FInnerControl->SetCursor(Cursor());
}

// A font that came from the style is drawn and passed on to the inner control. A font set on the
// control, or taken from its parent, is copied into the style instead, unless the style is in
// direct access mode.
void TqcContainer::FontChanged() {
  TqcControl::FontChanged();
  if (!FStyle || FCreating) return;
  qcCanvas()->SetFont(&Font());
  if (FStyleSetting) {
    Refresh();
    if (FInnerControl) FInnerControl->Font().Assign(&Font());
    return;
  }
  if (FStyle->DirectAccessMode()) return;
  FStyleSetting = true;
  FStyle->Font()->Assign(&Font());
  FStyleSetting = false;
  // The style now holds only a copy of the control's font. ContainerStyleChanged takes csvFont for
  // a font of the style's own, so the bit must not stay set.
  FStyle->SetAssignedValues(FStyle->AssignedValues() & ~qcStyleValueBit(csvFont));
}

void TqcContainer::FocusChanged() {
  TqcDestroyWatch watch(this);
  TqcControl::FocusChanged();
  if (!watch.Gone()) Refresh();
}

void TqcContainer::EnabledChanged() {
  // The inner control and scroll bars are separate controls and have to follow; the refresh then
  // applies the disabled colours.
  if (FInnerControl) FInnerControl->SetEnabled(Enabled());
  if (HScrollBar()) HScrollBar()->SetEnabled(Enabled());
  if (VScrollBar()) VScrollBar()->SetEnabled(Enabled());
  Refresh();
}

// Moves the focus on Tab past the container as a whole. With A, this container, its inner control
// and B in tab order, the search first finds the inner control, skips it and focuses B. Key is
// cleared so that Tab is not handled a second time.
void TqcContainer::KeyDown(Word& Key, TShiftState Shift) {
  TqcDestroyWatch watch(this);
  TqcControl::KeyDown(Key, Shift);
  if (watch.Gone()) return;
  if (Key != VK_TAB || (Shift & (ssAlt | ssCtrl)) || !Focused() || WantTabKey()) return;
  Key = 0;
  TCustomForm* form = GetParentForm(this);
  if (!form) return;
  // the next tab stop outside the container (its inner control is part of it)
  TWinControl* cur = this;
  // The limit ends the search if the tab order only circles among the container's children.
  // Getting back to the container means there is no other stop.
  for (int i = 0; i < 1000; ++i) {
    TWinControl* next = form->FindNextControl(cur, (Shift & ssShift) == 0, true, false);
    if (!next || next == this) break;
    if (next == FInnerControl || ContainsControl(next)) {
      cur = next;
      continue;
    }
    next->SetFocus();
    break;
  }
  if (watch.Gone()) return;
  // If the focus ended up on the container's own window, it belongs in the inner control.
  if (HandleAllocated() && GetFocus() == Handle() && FInnerControl && FInnerControl->CanFocus())
    FInnerControl->SetFocus();
}

void TqcContainer::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TqcDestroyWatch watch(this);
  TqcControl::MouseDown(Button, Shift, X, Y);
  if (!watch.Gone()) MouseButtonChanged(Button, Shift, X, Y);
}

void TqcContainer::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TqcDestroyWatch watch(this);
  TqcControl::MouseUp(Button, Shift, X, Y);
  if (!watch.Gone()) MouseButtonChanged(Button, Shift, X, Y);
}

// A held button is part of the shift state, so the border is not hot meanwhile.
void TqcContainer::MouseButtonChanged(TMouseButton Button, TShiftState Shift, int X, int Y) {
  qcContainerImpl::g_containerShiftState = Shift;
  RefreshContainer(TPoint(X, Y), qcTranslateMouseButton(Button), qcGetShiftState(), true);
}

void TqcContainer::MouseMove(TShiftState Shift, int X, int Y) {
  TqcDestroyWatch watch(this);
  TqcControl::MouseMove(Shift, X, Y);
  if (watch.Gone()) return;
  RefreshContainer(TPoint(X, Y), 0, Shift, true);
  if (watch.Gone()) return;
  // Asked for on moves too, not just on entering, so tracking resumes if it was ended while the
  // pointer stayed over the container.
  qcBeginMouseTracking(this, qcGetControlLocalRect(this), FMouseTrackingHelper.get());
}

void TqcContainer::MouseEnter(TControl* AControl) {
  TqcDestroyWatch watch(this);
  TqcControl::MouseEnter(AControl);
  if (watch.Gone()) return;
  Refresh(true);
  // A handler may have begun the destruction without finishing it; tracking must not start again
  // after BeforeDestruction ended it.
  if (watch.Gone() || IsDestroying()) return;
  qcBeginMouseTracking(this, qcGetControlLocalRect(this), FMouseTrackingHelper.get());
}

void TqcContainer::MouseLeave(TControl* AControl) {
  TqcDestroyWatch watch(this);
  TqcControl::MouseLeave(AControl);
  if (watch.Gone()) return;
  qcContainerImpl::g_containerShiftState = 0;
  if (HandleAllocated() && !IsDestroying()) {
    // away from the control: nothing is hot
    RefreshContainer(TPoint(-1, -1), 0, qcGetShiftState(), true);
    if (watch.Gone()) return;
  }
  qcEndMouseTracking(FMouseTrackingHelper.get());
}

void TqcContainer::Resize() {
  TqcDestroyWatch watch(this);
  TqcControl::Resize();
  if (!watch.Gone()) Refresh();
}

// ---------------------------------------------------------------- messages

void TqcContainer::WMKillFocus(TWMKillFocus& M) {
  // WParam is the window getting the focus. A move to the inner control is not a loss for the
  // container, so the base class does not hear of it.
  if (FInnerControl && FInnerControl->HandleAllocated() && HWND(M.WParam) == FInnerControl->Handle()) return;
  TqcControl::WMKillFocus(M);
}

void TqcContainer::WMSetFocus(TWMSetFocus& M) {
  if (IsDestroying() || !Visible()) return;
  // WParam is here the window losing the focus; coming from the inner control, the focus never
  // left the container.
  if (FInnerControl && FInnerControl->HandleAllocated() && HWND(M.WParam) == FInnerControl->Handle()) return;
  TqcDestroyWatch watch(this);
  TqcControl::WMSetFocus(M);
  if (watch.Gone()) return;
  // The base class may have run handlers that moved the focus, so it is passed on only if the
  // container still has it.
  if (FInnerControl && FInnerControl->CanFocus() && HandleAllocated() && GetFocus() == Handle())
    FInnerControl->SetFocus();
}

void TqcContainer::WMSetCursor(TWMSetCursor& M) {
  // WParam is the window under the pointer and the low word of LParam the hit-test code. Over the
  // container's own border an arrow is shown, not the cursor it shares with the inner control;
  // Result 1 marks the message as handled.
  if (FInnerControl && HandleAllocated() && HWND(M.WParam) == Handle() && LOWORD(M.LParam) == HTCLIENT) {
    TPoint p = ScreenToClient(qcGetMouseCursorPos());
    if (!FViewInfo->ClientRect.Contains(p)) {
      ::SetCursor(Screen()->Cursors(crArrow));
      M.Result = 1;
      return;
    }
  }
  TqcControl::WMSetCursor(M);
}

void TqcContainer::WMWindowPosChanging(TMessage& M) {
  if (IsDestroying()) return;
  // The qualified call matters: an unqualified Dispatch would come straight back here without end.
  TqcControl::Dispatch(M);
  if (Focused() && FInnerControl && FInnerControl->CanFocus())
    if (TCustomForm* form = GetParentForm(this)) form->SetActiveControl(FInnerControl);
}

// Key messages go to the inner window, so KeyDown is not reached from the container's own key
// messages while that window exists. The range covers key down, key up and character messages. The
// CN_ forms are the same messages moved up by CN_BASE, which is subtracted again: CN_KEYDOWN is
// sent on as WM_KEYDOWN.
void TqcContainer::WndProc(TMessage& Message) {
  UINT msg = Message.Msg;
  bool keyMessage = (msg >= WM_KEYDOWN && msg <= WM_CHAR) || (msg >= CN_KEYDOWN && msg <= CN_CHAR);
  if (keyMessage && FInnerControl && FInnerControl->HandleAllocated()) {
    Message.Result = SendMessage(FInnerControl->Handle(), msg >= CN_BASE ? msg - CN_BASE : msg, Message.WParam,
                                 Message.LParam);
    return;
  }
  if (msg == WM_SETFOCUS && !Visible()) return;
  TqcControl::WndProc(Message);
}

void TqcContainer::Dispatch(TMessage& M) {
  TqcDestroyWatch watch(this);
  switch (M.Msg) {
    // The border is drawn in Paint within the client area, so the system's non-client painting is
    // suppressed.
    case WM_NCPAINT:
      M.Result = 0;
      return;
    case WM_WINDOWPOSCHANGING:
      WMWindowPosChanging(M);
      return;
    case WM_THEMECHANGED:
      TqcControl::Dispatch(M);
      if (watch.Gone()) return;
      // Open theme handles belong to the old theme; they are closed before the refresh, which may
      // open the new ones.
      qcCloseAllThemes();
      Refresh();
      return;
    case CM_CTL3DCHANGED:
    case CM_SYSCOLORCHANGE:
      TqcControl::Dispatch(M);
      if (!watch.Gone()) Refresh();
      return;
    case CM_ENABLEDCHANGED:
      TqcControl::Dispatch(M);
      if (!watch.Gone()) EnabledChanged();
      return;
    case CM_PARENTCOLORCHANGED: {
      // Read before the base class handles the message, since taking the parent's colour reaches
      // ColorChanged, which hands it to the style as if it had been set there. The bit is cleared
      // afterwards if it was not set before or the container follows its parent.
      bool wasAssigned = FStyle->AssignedValues() & qcStyleValueBit(csvColor);
      TqcControl::Dispatch(M);
      if (watch.Gone()) return;
      if (!wasAssigned || ParentColor())
        FStyle->SetAssignedValues(FStyle->AssignedValues() & ~qcStyleValueBit(csvColor));
      if (FStyle->Color() != Color()) ContainerStyleChanged(FStyle.get());
      return;
    }
    case CM_PARENTFONTCHANGED: {
      // As with the colour: an inherited font must not end up marked as assigned in the style, so
      // the earlier bit decides.
      bool wasAssigned = FStyle->AssignedValues() & qcStyleValueBit(csvFont);
      TqcControl::Dispatch(M);
      if (watch.Gone()) return;
      if (!ParentFont()) FStyle->ControllerChangedNotification();
      if (!wasAssigned) FStyle->SetAssignedValues(FStyle->AssignedValues() & ~qcStyleValueBit(csvFont));
      return;
    }
    case QCM_SCROLLBARSIZECHANGED:
      TqcControl::Dispatch(M);
      if (!watch.Gone() && !FCreating && !(ComponentState() & csLoading)) Refresh();
      return;
    default:
      break;
  }
  TqcControl::Dispatch(M);
}
