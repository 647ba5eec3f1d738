// Cell view infos, cell painters, the view painter and the base controller.
#include <algorithm>

#include "controls/qcScrollBar.h"
#include "grid/qcGridCustomView.h"
#include "platform/gui/Windows.h"

// ---------------------------------------------------------------- cell view info

TqcCustomGridCellViewInfo::~TqcCustomGridCellViewInfo() {
  // Set before the rest, so that a MouseCaptureLost call arriving during the teardown returns at
  // once and SetState stops short of repainting or tracking.
  Destroying = true;
  qcEndMouseTracking(this);
  // Written directly, because SetState would call BeforeStateChange on an object that is already
  // being taken apart.
  FState = gcsNone;
  SetMouseCapture(false);
}

// Fills the cached display values once. FCalculatingParams stops recursion: a getter below that
// comes back here, for instance through TextWidth, returns at once and sees just the fields filled
// so far.
void TqcCustomGridCellViewInfo::CalculateParams() {
  if (ParamsCalculated || FCalculatingParams) return;
  FCalculatingParams = true;
  AlignmentHorz = GetAlignmentHorz();
  AlignmentVert = GetAlignmentVert();
  GetViewParams(Params);
  Borders = GetBorders();
  Text = GetText();
  MultiLine = GetMultiLine();
  // Kept apart from MultiLine so that measuring can wrap differently from drawing; TextFlags
  // chooses between the two.
  MeasureMultiLine = MultiLine;
  FCalculatingParams = false;
  ParamsCalculated = true;
  // Runs after both flags are settled, so a state change that asks for the params finds them
  // ready.
  UpdateHotTrackState();
}

// Gives the default look. Font points at the control's own font rather than a copy, and is null
// without a control, which is why the text methods test it before selecting it.
void TqcCustomGridCellViewInfo::GetViewParams(TqcViewParams& AParams) {
  AParams.Color = clWindow;
  AParams.TextColor = clWindowText;
  TqcControl* control = GetControl();
  AParams.Font = control ? &control->Font() : nullptr;
}

// Lays the cell out. A width or height of -1 asks for the measured size, so the params must be
// ready first. For example, (10, 20, 100, 18) gives Bounds of 10, 20, 110, 38.
void TqcCustomGridCellViewInfo::Calculate(int ALeft, int ATop, int AWidth, int AHeight) {
  CalculateParams();
  if (AWidth == -1) AWidth = CalculateWidth();
  if (AHeight == -1) AHeight = CalculateHeight();
  Bounds = TRect(ALeft, ATop, ALeft + AWidth, ATop + AHeight);
  // The cached content rectangle belongs to the old Bounds, and must be dropped before
  // DoCalculate, which may ask for it.
  FContentBoundsValid = false;
  DoCalculate();
  Calculated = true;
}

// Bounds less the borders that are present, computed on first use. Code that changes Bounds or
// Borders must clear FContentBoundsValid or, as Offset does, move the cached rectangle too.
TRect TqcCustomGridCellViewInfo::GetContentBounds() {
  if (!FContentBoundsValid) {
    FContentBounds = Bounds;
    if (Borders & qcBorderBit(bLeft)) FContentBounds.Left += BorderWidth(bLeft);
    if (Borders & qcBorderBit(bTop)) FContentBounds.Top += BorderWidth(bTop);
    if (Borders & qcBorderBit(bRight)) FContentBounds.Right -= BorderWidth(bRight);
    if (Borders & qcBorderBit(bBottom)) FContentBounds.Bottom -= BorderWidth(bBottom);
    FContentBoundsValid = true;
  }
  return FContentBounds;
}

// Builds the strip outwards from the content. Left and right strips take in the corners where a
// top or bottom border exists, while top and bottom span the content alone, so no corner is
// covered twice. With Bounds 0, 0, 100, 20 and four borders of width 1, the left strip is 0, 0, 1,
// 20 and the top one 1, 0, 99, 1. Whether ASide itself is present is left to the caller.
TRect TqcCustomGridCellViewInfo::GetBorderBounds(TqcBorder ASide) {
  TRect c = GetContentBounds();
  TRect r = c;
  auto has = [&](TqcBorder B) { return (Borders & qcBorderBit(B)) != 0; };
  switch (ASide) {
    case bLeft:
      r = TRect(c.Left - BorderWidth(bLeft), c.Top, c.Left, c.Bottom);
      if (has(bTop)) r.Top -= BorderWidth(bTop);
      if (has(bBottom)) r.Bottom += BorderWidth(bBottom);
      break;
    case bRight:
      r = TRect(c.Right, c.Top, c.Right + BorderWidth(bRight), c.Bottom);
      if (has(bTop)) r.Top -= BorderWidth(bTop);
      if (has(bBottom)) r.Bottom += BorderWidth(bBottom);
      break;
    case bTop: r = TRect(c.Left, c.Top - BorderWidth(bTop), c.Right, c.Top); break;
    case bBottom: r = TRect(c.Left, c.Bottom, c.Right, c.Bottom + BorderWidth(bBottom)); break;
  }
  return r;
}

TRect TqcCustomGridCellViewInfo::TextAreaBounds() {
  TRect r = GetContentBounds();
  // Two pixels of margin on each side; the + 4 in TextWidth and TextHeight adds the same margins
  // back, so the three must change together.
  InflateRect(r, -2, -2);
  return r;
}

int TqcCustomGridCellViewInfo::TextFlags(bool AForMeasuring) {
  int flags = GetTextAttributes();
  switch (AlignmentHorz) {
    case taRightJustify: flags |= qcAlignRight; break;
    case taCenter: flags |= qcAlignHCenter; break;
    default: flags |= qcAlignLeft; break;
  }
  switch (AlignmentVert) {
    case vaTop: flags |= qcAlignTop; break;
    case vaBottom: flags |= qcAlignBottom; break;
    default: flags |= qcAlignVCenter; break;
  }
  // Measuring and drawing may wrap differently, so the caller says which one it is doing.
  bool multi = AForMeasuring ? MeasureMultiLine : MultiLine;
  // Wrapped text may break at words; otherwise it stays on one line and ends in an ellipsis when
  // it does not fit.
  flags |= multi ? qcWordBreak : (qcSingleLine | qcShowEndEllipsis);
  return flags;
}

TqcCanvas* TqcCustomGridCellViewInfo::GetCanvas() {
  TqcControl* control = GetControl();
  return control ? control->GetActiveCanvas() : nullptr;
}

int TqcCustomGridCellViewInfo::TextWidth() {
  CalculateParams();
  TqcCanvas* canvas = GetCanvas();
  // With no canvas nothing can be measured, so just the two margins are returned.
  if (!canvas) return 4;
  if (Params.Font) canvas->SetFont(Params.Font);
  // Wrapped width depends on the space available, so this branch measures inside the current
  // Bounds. The single-line case ignores them: a text 50 pixels wide gives 54.
  if (MeasureMultiLine) {
    TRect r = TextAreaBounds();
    canvas->CalculateTextRect(Text, r, TextFlags(true));
    return r.Width() + 4;
  }
  return canvas->TextWidth(Text) + 4;
}

int TqcCustomGridCellViewInfo::TextHeight() {
  CalculateParams();
  TqcCanvas* canvas = GetCanvas();
  if (!canvas) return 4;
  if (Params.Font) canvas->SetFont(Params.Font);
  // Wrapping needs a width to wrap to. While Bounds are empty there is none, and the height of
  // unwrapped text is used.
  if (MeasureMultiLine && !Bounds.IsEmpty()) {
    TRect r = TextAreaBounds();
    canvas->CalculateTextRect(Text, r, TextFlags(true));
    return r.Height() + 4;
  }
  // Empty text is measured as a sample with a capital and a descender, so an empty cell is still
  // as tall as a line of text.
  return canvas->TextHeight(Text.empty() ? String("Qq") : Text) + 4;
}

// Returns null when the cell has no hit test class or the point lies outside Bounds, so callers
// can go on to the next cell.
TqcCustomGridHitTest* TqcCustomGridCellViewInfo::GetHitTest(const TPoint& P) {
  TqcCustomGridHitTestClass cls = GetHitTestClass();
  if (!cls || !PtInRect(Bounds, P)) return nullptr;
  TqcCustomGridHitTest* hit = TqcCustomGridHitTest::Instance(cls, P);
  InitHitTest(hit);
  return hit;
}

// The factory must return a painter made with new, since Paint takes ownership and deletes it
// after one use.
TqcCustomGridCellPainterClass TqcCustomGridCellViewInfo::GetPainterClass() {
  return [](TqcCanvas* C, TqcCustomGridCellViewInfo* V) { return new TqcCustomGridCellPainter(C, V); };
}

void TqcCustomGridCellViewInfo::Offset(int DX, int DY) {
  OffsetRect(Bounds, DX, DY);
  // The content rectangle moves along with Bounds and stays valid, which saves a recalculation
  // when cells merely shift.
  if (FContentBoundsValid) OffsetRect(FContentBounds, DX, DY);
}

void TqcCustomGridCellViewInfo::Invalidate() {
  if (TqcControl* control = GetControl()) control->InvalidateRect(Bounds, false);
}

void TqcCustomGridCellViewInfo::Paint(TqcCanvas* ACanvas) {
  std::unique_ptr<TqcCustomGridCellPainter> painter(GetPainterClass()(ACanvas, this));
  painter->MainPaint();
}

// Moves the cell between states. BeforeStateChange still sees the old state; setting the current
// state again does nothing, so repeated mouse moves cause no repaint.
void TqcCustomGridCellViewInfo::SetState(int Value) {
  if (FState == Value) return;
  BeforeStateChange();
  FState = Value;
  if (Destroying) return;
  if (HasHotTrack()) Invalidate();
  // gcsSelected starts tracking over the current Bounds and gcsNone ends it. gcsPressed leaves the
  // tracking as it was.
  if (FState == gcsNone)
    qcEndMouseTracking(this);
  else if (FState == gcsSelected)
    if (TqcControl* control = GetControl()) qcBeginMouseTracking(control, Bounds, this);
}

// Picks up a cursor already resting over Bounds, without waiting for a mouse move. It acts on
// gcsNone alone, so a pressed cell keeps its state.
void TqcCustomGridCellViewInfo::UpdateHotTrackState() {
  if (!HasHotTrack()) return;
  TqcControl* control = GetControl();
  if (!control || !control->HandleAllocated()) return;
  TPoint p = control->ScreenToClient(qcGetCursorPos());
  if (PtInRect(Bounds, p) && FState == gcsNone) SetState(gcsSelected);
}

bool TqcCustomGridCellViewInfo::HasMouseCapture() {
  TqcControl* control = GetControl();
  return control && control->MouseCaptureObject() == this;
}

void TqcCustomGridCellViewInfo::SetMouseCapture(bool Value) {
  TqcControl* control = GetControl();
  if (!control) return;
  // Release happens only if this cell is the holder, so one cell can't take the capture away from
  // another.
  if (Value)
    control->SetMouseCaptureObject(this);
  else if (control->MouseCaptureObject() == this)
    control->SetMouseCaptureObject(nullptr);
}

void TqcCustomGridCellViewInfo::MouseDown(TqcCustomGridHitTest* AHitTest, TMouseButton Button, TShiftState Shift) {
  (void)AHitTest, (void)Shift;
  if (Button != mbLeft || !IsPressable()) return;
  // A toggle changes on the press itself and takes no capture: the first click gives gcsPressed,
  // the next gcsSelected. Other pressable cells capture the mouse, so that they still get the
  // moves and the release outside their Bounds.
  if (IsToggle()) {
    SetState(FState == gcsPressed ? gcsSelected : gcsPressed);
  } else {
    SetState(gcsPressed);
    SetMouseCapture(true);
  }
}

void TqcCustomGridCellViewInfo::MouseMove(TqcCustomGridHitTest* AHitTest, TShiftState Shift) {
  (void)Shift;
  bool over = AHitTest && AHitTest->ViewInfo == this;
  // While a push cell holds the capture, its look follows the cursor: pressed over the cell,
  // merely selected when dragged off it.
  if (IsPressable() && !IsToggle() && HasMouseCapture()) {
    SetState(over ? gcsPressed : gcsSelected);
  } else if (IsToggle()) {
    // A toggle that is down stays down while the mouse moves over it.
    if (FState != gcsPressed && over) SetState(gcsSelected);
  } else if (over && FState == gcsNone) {
    SetState(gcsSelected);
  }
}

void TqcCustomGridCellViewInfo::MouseTrackingLeave() { SetState(gcsNone); }

void TqcCustomGridCellViewInfo::MouseCaptureLost() {
  if (Destroying) return;
  // A captured cell with the cursor dragged off it is in gcsSelected; once the capture is gone,
  // nothing keeps it highlighted.
  if (FState == gcsSelected) SetState(gcsNone);
}

// ---------------------------------------------------------------- view cells

TqcCustomGridView* TqcCustomGridViewCellViewInfo::GridView() const { return FGridViewInfo->GridView(); }

TqcControl* TqcCustomGridViewCellViewInfo::GetControl() { return FGridViewInfo->Site(); }

void TqcCustomGridViewCellViewInfo::InitHitTest(TqcCustomGridHitTest* AHitTest) {
  TqcCustomGridCellViewInfo::InitHitTest(AHitTest);
  // The view info comes last, adding its own data to a hit test the cell has already filled.
  FGridViewInfo->InitHitTest(AHitTest);
}

// Tells whether the drawn text fails to fit the text area, using the same font and flags as
// drawing. An unbordered cell 100 pixels wide has 96 for text, so a single line of 97 is clipped.
bool TqcCustomGridViewCellViewInfo::IsTextClipped() {
  CalculateParams();
  if (Text.empty()) return false;
  TqcCanvas* canvas = GetCanvas();
  if (!canvas) return false;
  if (Params.Font) canvas->SetFont(Params.Font);
  TRect area = TextAreaBounds();
  if (MultiLine) {
    TRect r = area;
    // The ellipsis flag is masked out so that the full text is measured. Width is the wrapping
    // limit here, so height alone decides.
    canvas->CalculateTextRect(Text, r, TextFlags(false) & ~qcShowEndEllipsis);
    return r.Height() > area.Height();
  }
  return canvas->TextWidth(Text) > area.Width() || canvas->TextHeight(Text) > area.Height();
}

// The output arguments are written only when the result is true. AFont may then still be null,
// which ShowHint allows for.
bool TqcCustomGridViewCellViewInfo::NeedsHint(const TPoint& P, String& AText, TRect& ATextBounds, TFont*& AFont,
                                              bool& AMultiLine) {
  if (!PtInRect(Bounds, P) || !IsTextClipped()) return false;
  AText = Text;
  ATextBounds = TextAreaBounds();
  AFont = Params.Font;
  AMultiLine = MultiLine;
  return true;
}

// ---------------------------------------------------------------- cell painter

void TqcCustomGridCellPainter::DrawBackground() {
  // The overload returns false when there is no usable bitmap, and the plain colour takes over.
  if (!DrawBackground(ViewInfo->Bounds)) Canvas->FillRect(ViewInfo->Bounds, ViewInfo->Params.Color);
}

bool TqcCustomGridCellPainter::DrawBackground(const TRect& R) {
  TBitmap* bitmap = ViewInfo->GetBackgroundBitmap();
  if (!bitmap || bitmap->Empty()) return false;
  Canvas->FillRectWithBitmap(R, bitmap);
  return true;
}

void TqcCustomGridCellPainter::DrawBorder(TqcBorder ASide) {
  Canvas->FillRect(ViewInfo->GetBorderBounds(ASide), ViewInfo->BorderColor(ASide));
}

void TqcCustomGridCellPainter::DrawBorders() {
  for (TqcBorder side : {bLeft, bTop, bRight, bBottom})
    if (ViewInfo->Borders & qcBorderBit(side)) DrawBorder(side);
}

void TqcCustomGridCellPainter::DrawContent() {
  // Custom drawing that returns true replaces both background and text; the borders still follow,
  // because Paint draws them separately.
  if (DoCustomDraw()) return;
  DrawBackground();
  DrawText();
}

void TqcCustomGridCellPainter::DrawText() {
  if (ViewInfo->Text.empty()) return;
  if (ViewInfo->Params.Font) Canvas->SetFont(ViewInfo->Params.Font);
  Canvas->GetFont().SetColor(ViewInfo->Params.TextColor);
  // A clear brush lets the background show between the letters. The solid style is put back below
  // because later cells share this canvas.
  Canvas->GetBrush().SetStyle(bsClear);
  Canvas->DrawText(ViewInfo->Text, ViewInfo->TextAreaBounds(), ViewInfo->TextFlags(false));
  Canvas->GetBrush().SetStyle(bsSolid);
}

bool TqcCustomGridCellPainter::IsVisible() { return Canvas->RectVisible(ViewInfo->Bounds); }

void TqcCustomGridCellPainter::Paint() {
  DrawContent();
  DrawBorders();
}

void TqcCustomGridCellPainter::MainPaint() {
  // A cell outside the visible area skips the hooks around painting as well as the painting
  // itself.
  if (!IsVisible()) return;
  BeforePaint();
  Paint();
  AfterPaint();
  // Must come after the painting: from here on, drawing on this canvas can't touch the cell, the
  // cell's own drawing included.
  if (ExcludeFromClipRect()) Canvas->ExcludeClipRect(ViewInfo->Bounds);
}

// ---------------------------------------------------------------- view painter

TqcCustomGridPainter::TqcCustomGridPainter(TqcCustomGridView* AGridView) : TqcGridViewHandler(AGridView) {}

TqcCustomGridPainter::~TqcCustomGridPainter() = default;

void TqcCustomGridPainter::Paint(TqcCanvas* ACanvas) {
  TqcCustomGridViewInfo* viewInfo = ViewInfo();
  // During a recalculation the cells are not in a consistent state, so nothing is painted.
  if (!viewInfo || viewInfo->IsCalculating) return;
  FCanvas = ACanvas ? ACanvas : (Site() ? Site()->qcCanvas() : nullptr);
  if (!FCanvas) return;
  BeforePaint();
  PaintContent();
  AfterPaint();
  // The canvas is held just for the duration of this call; the drawing methods must not be used
  // outside it.
  FCanvas = nullptr;
}

// Saves the clip region and starts the background region as the whole view. DrawCell then cuts
// each cell out of it, and AfterPaint fills what is left.
void TqcCustomGridPainter::BeforePaint() {
  Controller()->BeforePaint();
  FSavedClipRegion = FCanvas->GetClipRegion();
  FBackgroundRegion = std::make_unique<TqcRegion>(ViewInfo()->Bounds);
}

void TqcCustomGridPainter::DrawCell(TqcCustomGridCellViewInfo* ACell) {
  ACell->Paint(FCanvas);
  // Cut out even if the cell skipped painting as invisible, so the background never covers a
  // cell's Bounds.
  ExcludeFromBackground(ACell->Bounds);
}

void TqcCustomGridPainter::ExcludeFromBackground(const TRect& R) {
  // The region exists only between BeforePaint and AfterPaint; at other times the call does
  // nothing.
  if (FBackgroundRegion) FBackgroundRegion->Combine(TqcRegion(R), roSubtract);
}

void TqcCustomGridPainter::DrawBackground() {
  TqcCustomGridViewInfo* viewInfo = ViewInfo();
  TBitmap* bitmap = viewInfo->GetBackgroundBitmap();
  if (bitmap && !bitmap->Empty()) {
    FCanvas->SaveClipRegion();
    // The bitmap is laid out over the full view bounds and merely clipped to the gaps, so its
    // position does not depend on which cells were drawn.
    FCanvas->SetClipRegion(*FBackgroundRegion, roIntersect);
    FCanvas->FillRectWithBitmap(viewInfo->Bounds, bitmap);
    FCanvas->RestoreClipRegion();
  } else {
    FCanvas->FillRegion(*FBackgroundRegion, viewInfo->GetBackgroundColor());
  }
}

void TqcCustomGridPainter::AfterPaint() {
  // Painted after the cells and only where none lies, so no pixel is first filled and then
  // overdrawn by a cell, which would flicker. It needs the region, hence the reset afterwards.
  DrawBackground();
  FBackgroundRegion.reset();
  // Undoes the exclusions that cells made in MainPaint. The saved region is handed over to the
  // canvas, leaving the member empty for the next paint.
  if (FSavedClipRegion) FCanvas->SetClipRegion(std::move(FSavedClipRegion), roSet);
  Controller()->AfterPaint();
}

void TqcCustomGridPainter::DrawFocusRect(const TRect& R, bool AHideFocusRect) {
  // An unfocused grid gets a plain one-pixel frame instead, unless the caller wants nothing shown
  // in that case.
  if (GridView()->IsGridFocused()) {
    FCanvas->DrawFocusRect(R);
  } else if (!AHideFocusRect) {
    FCanvas->FrameRect(R, clWindowText, 1);
  }
}

void TqcCustomGridPainter::Invalidate() {
  if (TqcGridSite* site = Site()) site->InvalidateRect(site->ClientRect(), false);
}

void TqcCustomGridPainter::Invalidate(const TRect& R) {
  if (TqcGridSite* site = Site()) site->InvalidateRect(R, false);
}

// ---------------------------------------------------------------- base controller

TqcCustomGridController::TqcCustomGridController(TqcCustomGridView* AGridView) : TqcGridViewHandler(AGridView) {}

// Also ends the mouse tracking, which would otherwise keep a pointer to this controller.
TqcCustomGridController::~TqcCustomGridController() { HideHint(); }

bool TqcCustomGridController::CanHandleHitTest(TqcCustomGridHitTest* AHitTest) {
  auto* viewHit = dynamic_cast<TqcCustomGridViewHitTest*>(AHitTest);
  // Refuses only a hit test that names a different view; one with no view, or of another kind, is
  // accepted.
  return !viewHit || viewHit->GridView == nullptr || viewHit->GridView == GridView();
}

bool TqcCustomGridController::HasDragAndDropObjectClass(TqcCustomGridHitTest* AHitTest) {
  return AHitTest && AHitTest->DragAndDropObjectClass() != nullptr;
}

TCursor TqcCustomGridController::GetCursor(int X, int Y) {
  TqcCustomGridViewInfo* viewInfo = ViewInfo();
  if (!viewInfo) return crDefault;
  TqcCustomGridHitTest* hit = viewInfo->GetHitTestAtXY(X, Y);
  return CanHandleHitTest(hit) ? hit->Cursor() : DefaultCursor();
}

TqcCustomGridCellViewInfo* TqcCustomGridController::CaptureCell() const {
  TqcGridSite* site = Site();
  // The capture may belong to something other than a cell, in which case the cast gives null.
  return site ? dynamic_cast<TqcCustomGridCellViewInfo*>(site->MouseCaptureObject()) : nullptr;
}

void TqcCustomGridController::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  FIsDblClick = (Shift & ssDouble) != 0;
  // A press ends the hint, so it does not cover the cell while the click is handled.
  HideHint();
  TqcCustomGridHitTest* hit = ViewInfo()->GetHitTestAtXY(X, Y);
  if (hit->ViewInfo) hit->ViewInfo->MouseDown(hit, Button, Shift);
}

void TqcCustomGridController::MouseMove(TShiftState Shift, int X, int Y) {
  TqcCustomGridHitTest* hit = ViewInfo()->GetHitTestAtXY(X, Y);
  // The capturing cell gets the move wherever the cursor is. The hit test still describes the
  // place under the cursor, and the cell compares it with itself to see whether it was left.
  if (TqcCustomGridCellViewInfo* capture = CaptureCell())
    capture->MouseMove(hit, Shift);
  else if (hit->ViewInfo)
    hit->ViewInfo->MouseMove(hit, Shift);
  // Asked for afresh, because handling the move above may have changed what lies at this point.
  CheckHint(ViewInfo()->GetHitTestAtXY(X, Y), X, Y);
}

void TqcCustomGridController::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TqcCustomGridHitTest* hit = ViewInfo()->GetHitTestAtXY(X, Y);
  // The release goes to the cell that took the press, even when the cursor is now over another
  // one.
  if (TqcCustomGridCellViewInfo* capture = CaptureCell())
    capture->MouseUp(hit, Button, Shift);
  else if (hit->ViewInfo)
    hit->ViewInfo->MouseUp(hit, Button, Shift);
}

void TqcCustomGridController::MouseLeave() {}

void TqcCustomGridController::ControlFocusChanged() { GridView()->ViewChanged(); }

void TqcCustomGridController::FocusGained() {
  TqcCustomGridView* view = GridView();
  if (TqcGridSite* site = Site()) {
    // The qualified call runs TWinControl's own version, bypassing one declared in the site's
    // class.
    site->TWinControl::SetTabStop(view->GetTabStop());
    if (view->ViewInfo()) view->ViewInfo()->SetSiteVisible(view->IsVisible());
    TqcCustomGrid* grid = Control();
    // Window focus is taken only if the grid counts as focused and the site can accept it, so
    // activating a view does not pull the focus from another control.
    if (grid && view->IsGridFocused() && site->HandleAllocated() && site->CanFocus() && !site->Focused())
      site->SetFocus();
  }
  // the master learns which of its details has the focus
  if (view->IsDetail())
    if (TqcCustomGridView* master = view->MasterGridView())
      if (TqcCustomGridController* controller = master->Controller()) controller->DetailFocused(view);
}

void TqcCustomGridController::FocusLost() {
  FocusedChanged();
  TqcGridSite* site = Site();
  if (!site) return;
  site->TWinControl::SetTabStop(false);
  // The site of a view no longer visible is detached from its parent, unless it is parked.
  if (!GridView()->IsVisible() && !site->IsParked()) site->SetParent(nullptr);
}

void TqcCustomGridController::CheckHint(TqcCustomGridHitTest* AHitTest, int X, int Y) {
  String text;
  TRect textBounds;
  TFont* font = nullptr;
  bool multiLine = false;
  TqcCustomGridCellViewInfo* cell = AHitTest ? AHitTest->ViewInfo : nullptr;
  if (cell && cell->NeedsHint(TPoint(X, Y), text, textBounds, font, multiLine)) {
    // Must be stored before ShowHint, which tracks the mouse over these bounds.
    FHintCellBounds = cell->Bounds;
    ShowHint(text, textBounds, font, multiLine);
  } else {
    HideHint();
  }
}

// Shows the full text over the clipped one. The window is created on first need, from the
// application's hint class if one is set, and reused until HideHint destroys it.
void TqcCustomGridController::ShowHint(const String& AText, const TRect& ATextBounds, TFont* AFont, bool AMultiLine) {
  TqcGridSite* site = Site();
  if (!site || !site->HandleAllocated()) return;
  TPoint origin = site->ClientToScreen(TPoint(ATextBounds.Left, ATextBounds.Top));
  if (!FHintWindow) {
    THintWindowClass cls = Application()->HintWindowClass;
    FHintWindow.reset(cls ? cls(nullptr) : new THintWindow(nullptr));
  }
  if (AFont) FHintWindow->Font().Assign(AFont);
  // Wrapped text keeps the cell's text width; a single line gets a practically unlimited width, so
  // it is shown whole.
  int maxWidth = AMultiLine ? ATextBounds.Width() : 0x7FFFFFF;
  TRect r = FHintWindow->CalcHintRect(maxWidth, AText);
  // over the cell's text, two pixels right and down
  OffsetRect(r, origin.X - r.Left + 2, origin.Y - r.Top + 2);
  TRect work = qcGetMonitorWorkArea(origin);
  // The hint is shifted to clear the left and top edges, but cut at the right and bottom. With a
  // work area ending at 1920, a hint from 1900 to 2000 keeps its left edge and ends at 1920.
  if (r.Left < work.Left) OffsetRect(r, work.Left - r.Left, 0);
  if (r.Top < work.Top) OffsetRect(r, 0, work.Top - r.Top);
  if (r.Right > work.Right) r.Right = work.Right;
  if (r.Bottom > work.Bottom) r.Bottom = work.Bottom;
  // CheckHint comes here on every mouse move over a clipped cell; an identical hint still on
  // screen is left alone instead of being activated again.
  if (FHintText == AText && FHintBounds == r && FHintWindow->HandleAllocated() && IsWindowVisible(FHintWindow->Handle()))
    return;
  FHintText = AText;
  FHintBounds = r;
  FHintWindow->ActivateHint(r, AText);
  // the tracking of a previous hint's cell would hide this one
  qcEndMouseTracking(this);
  // Leaving the cell calls MouseTrackingLeave, which hides the hint.
  qcBeginMouseTracking(site, FHintCellBounds, this);
}

// Also runs when no hint is up, for instance on moves over cells that need none. Clearing the text
// and bounds keeps ShowHint from matching a later hint against this one.
void TqcCustomGridController::HideHint() {
  qcEndMouseTracking(this);
  FHintWindow.reset();
  FHintText.clear();
  FHintBounds = TRect();
}

void TqcCustomGridController::MouseTrackingLeave() { HideHint(); }
