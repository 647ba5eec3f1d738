// The drop-down editor, its properties and its popup window.
#include "editors/qcDropDownEdit.h"

#include <algorithm>

#include "platform/gui/Graphics.h"

namespace qcDropDownEditDetail {

// Corners are numbered 0 top-left, 1 top-right, 2 bottom-left and 3 bottom-right; the geometry,
// the view info and the popup window share this numbering.
bool IsTopCorner(int ACorner) { return ACorner == 0 || ACorner == 1; }
bool IsLeftCorner(int ACorner) { return ACorner == 0 || ACorner == 2; }

// A point of the grip drawn for the bottom-right corner, mirrored to ACorner.
TPoint MirrorToCorner(const TRect& R, int ACorner, int X, int Y) {
  // Right and Bottom are exclusive, hence the -1: in a rectangle from 0 to 16, X = 15 is mirrored
  // to 0.
  int AX = IsLeftCorner(ACorner) ? R.Left + (R.Right - 1 - X) : X;
  int AY = IsTopCorner(ACorner) ? R.Top + (R.Bottom - 1 - Y) : Y;
  return TPoint{AX, AY};
}

// The size grip: pairs of diagonal ridges (highlight, then two shadow lines)
// running from edge to edge, pointing to the grip's corner.
void DrawSizeGrip(TqcCanvas& ACanvas, const TRect& R, int ACorner) {
  ACanvas.FillRect(R, clBtnFace);
  const int ASize = std::min(R.Width(), R.Height());
  auto ADiagonal = [&](int AOffset, TColor AColor) {
    // from (Right-1-AOffset, Bottom-1) up to (Right-1, Bottom-1-AOffset)
    for (int i = 0; i <= AOffset; ++i) {
      TPoint P = MirrorToCorner(R, ACorner, R.Right - 1 - AOffset + i, R.Bottom - 1 - i);
      ACanvas.FillRect(TRect(P.X, P.Y, P.X + 1, P.Y + 1), AColor);
    }
  };
  // Each group takes three diagonals and leaves one free, hence the step of 4, and the test keeps
  // the third line inside the grip. A grip of 17 pixels gets groups at 1, 5, 9 and 13.
  for (int AOffset = 1; AOffset + 2 < ASize; AOffset += 4) {
    ADiagonal(AOffset, clBtnHighlight);
    ADiagonal(AOffset + 1, clBtnShadow);
    ADiagonal(AOffset + 2, clBtnShadow);
  }
}

}  // namespace qcDropDownEditDetail

using qcDropDownEditDetail::IsLeftCorner;
using qcDropDownEditDetail::IsTopCorner;

// ================================================================ geometry

TSize qcEditPopupMinimalSize(const TqcEditPopupSizeInput& AInput) {
  // The smallest window that still holds its borders and, when it has a sizing panel, the close
  // button and the grip with 10 pixels between and around them. Borders of 2 on each side, a
  // button of 13 and a grip of 17 need 4 + 13 + 17 + 10 = 44.
  const TRect& B = AInput.BorderExtents;
  TSize ASize{B.Left + B.Right, B.Top + B.Bottom};
  if (AInput.Sizeable && AInput.SysPanelStyle) ASize.cx += AInput.CloseButtonSize.cx + AInput.GripSize.cx + 10;
  return ASize;
}

// Width and height are settled in the same order: a size the user dragged, then the content's size
// with AutoSize, then the size set in the properties, then a fallback (the editor's width, or the
// minimum height). The minimums are applied last. Content 100 wide with borders of 2 gives 104; a
// sizeable popup with MinWidth 150 then gets 150.
TSize qcEditPopupSize(const TqcEditPopupSizeInput& AInput) {
  const TRect& B = AInput.BorderExtents;
  const TSize AMin = qcEditPopupMinimalSize(AInput);
  // A dragged size outranks AutoSize, otherwise the content would undo the user's choice at the
  // next drop-down.
  const bool AKept = AInput.Sizeable && AInput.UserSized;
  int AWidth;
  // PopupWidth already is the width of the whole window, so no borders are added to it, unlike the
  // content's width in the next branch.
  if (AKept && AInput.PopupWidth > 0) AWidth = AInput.PopupWidth;
  else if (AInput.AutoSize) AWidth = AInput.ContentSize.cx + B.Left + B.Right;
  else AWidth = AInput.PopupWidth != 0 ? AInput.PopupWidth : AInput.EditorWidth;
  if (AInput.Sizeable && AInput.MinWidth >= 1) AWidth = std::max(AWidth, AInput.MinWidth);
  AWidth = std::max(AWidth, AMin.cx);
  int AHeight;
  if (AKept && AInput.PopupHeight > 0) AHeight = AInput.PopupHeight;
  else if (AInput.AutoSize) AHeight = AInput.ContentSize.cy + B.Top + B.Bottom;
  else AHeight = AInput.PopupHeight >= 1 ? AInput.PopupHeight : std::max(AMin.cy, AInput.MinHeight);
  if (AInput.Sizeable && AInput.MinHeight > 0) AHeight = std::max(AHeight, AInput.MinHeight);
  AHeight = std::max(AHeight, AMin.cy);
  return TSize{AWidth, AHeight};
}

TqcEditPopupResizeDirection qcEditPopupResizeDirection(const TRect& AWindow, const TRect& AClient, const TRect& AGrip,
                                                       int AGripCorner, const TPoint& P) {
  if (!PtInRect(AWindow, P)) return 0;
  // The window can be sized at the two sides that meet in the grip's corner; the opposite sides
  // stay put next to the editor and give no direction.
  const bool ALeft = IsLeftCorner(AGripCorner), ATop = IsTopCorner(AGripCorner);
  if (!AGrip.IsEmpty() && PtInRect(AGrip, P))
    return TqcEditPopupResizeDirection((ALeft ? eprLeft : eprRight) | (ATop ? eprTop : eprBottom));
  // Outside the grip, whatever lies beyond the client rectangle counts as an edge, the panel
  // included. With the grip at the bottom right, a press on the panel away from it therefore gives
  // eprBottom and changes the height.
  TqcEditPopupResizeDirection AResult = 0;
  if (ALeft && P.X < AClient.Left) AResult |= eprLeft;
  if (!ALeft && P.X >= AClient.Right) AResult |= eprRight;
  if (ATop && P.Y < AClient.Top) AResult |= eprTop;
  if (!ATop && P.Y >= AClient.Bottom) AResult |= eprBottom;
  return AResult;
}

TCursor qcEditPopupResizeCursor(TqcEditPopupResizeDirection ADirection) {
  const bool AHorz = ADirection & (eprLeft | eprRight), AVert = ADirection & (eprTop | eprBottom);
  if (AHorz && AVert) {
    // Left with top and right with bottom lie on the falling diagonal; the other two pairs need
    // the opposite arrow.
    bool ANWSE = (ADirection & eprLeft) ? (ADirection & eprTop) != 0 : (ADirection & eprBottom) != 0;
    return ANWSE ? crSizeNWSE : crSizeNESW;
  }
  if (AHorz) return crSizeWE;
  if (AVert) return crSizeNS;
  return crDefault;
}

// Puts the grip away from the editor: at the top when the popup opened above, else at the bottom.
// The right side is chosen for a left-aligned popup whose left edge still meets the editor's; one
// shifted by the screen's edge, or aligned otherwise, grows to the left. Below and unshifted gives
// 2 + 1 = 3.
int qcEditPopupGripCorner(const TRect& APopup, const TRect& AOwner, TqcPopupAlignHorz AAlign) {
  const bool AAbove = APopup.Top < AOwner.Top;
  const bool ARight = AAlign == pahLeft && APopup.Left == AOwner.Left;
  return (AAbove ? 0 : 2) + (ARight ? 1 : 0);
}

// ================================================================ properties

const TClassInfo& TqcCustomDropDownEditProperties::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcCustomDropDownEditProperties> p;
    return p.Build("TqcCustomDropDownEditProperties", &TqcCustomMaskEditProperties::StaticClassInfo());
  }();
  return AInfo;
}

TqcCustomDropDownEditProperties::TqcCustomDropDownEditProperties(TPersistent* AOwner)
    : TqcCustomMaskEditProperties(AOwner), FButtonGlyph(std::make_unique<TBitmap>()) {
  // Drawing into the bitmap in place reaches the button as well, since the bitmap reports it here
  // and Changed passes the glyph on.
  FButtonGlyph->OnChange = [this](TObject*) { Changed(); };
  TqcEditPropertiesChangedLock ALock(*this);
  TqcEditButton* AButton = Buttons()->Add();
  AButton->SetKind(bkDown);
  FDropDownButtonIndex = AButton->Index();
}

// The handler captures this, so it is removed before the bitmap goes: a change reported during
// destruction would run Changed on a half-destroyed object.
TqcCustomDropDownEditProperties::~TqcCustomDropDownEditProperties() { FButtonGlyph->OnChange = nullptr; }

TqcCustomEditViewDataClass TqcCustomDropDownEditProperties::GetViewDataClass() const {
  return qcEditViewDataClass<TqcCustomDropDownEditViewData>();
}

// A factory: the caller owns the new window. CreatePopupWindow of the editor stores it in
// FPopupWindow, and a descendant with its own popup returns another class here.
TqcCustomEditPopupWindow* TqcCustomDropDownEditProperties::CreatePopupWindowObject(TqcCustomDropDownEdit* AEdit) const {
  return new TqcCustomEditPopupWindow(AEdit);
}

void TqcCustomDropDownEditProperties::Assign(const TPersistent* Source) {
  // A source of another kind has none of the fields copied below, so the base class alone decides
  // what can be taken from it.
  auto* ASource = dynamic_cast<const TqcCustomDropDownEditProperties*>(Source);
  if (!ASource) {
    TqcCustomMaskEditProperties::Assign(Source);
    return;
  }
  // The update lock groups the copying into one change. It has to be released on the exception
  // path too, or the properties would stay locked for good.
  BeginUpdate();
  try {
    TqcCustomMaskEditProperties::Assign(Source);
    FButtonGlyph->Assign(ASource->FButtonGlyph.get());
    // The fields are copied directly, without the setters, so no clamping takes place between a
    // size and a minimum that arrive one after the other.
    FImmediateDropDown = ASource->FImmediateDropDown;
    FImmediatePopup = ASource->FImmediatePopup;
    FPopupAlignment = ASource->FPopupAlignment;
    FPopupAutoSize = ASource->FPopupAutoSize;
    FPopupClientEdge = ASource->FPopupClientEdge;
    FPopupMinHeight = ASource->FPopupMinHeight;
    FPopupMinWidth = ASource->FPopupMinWidth;
    FPopupHeight = ASource->FPopupHeight;
    FPopupWidth = ASource->FPopupWidth;
    FPopupSizeable = ASource->FPopupSizeable;
    FPopupSysPanelStyle = ASource->FPopupSysPanelStyle;
    FDropDownButtonIndex = ASource->FDropDownButtonIndex;
    OnCloseQuery = ASource->OnCloseQuery;
    OnCloseUp = ASource->OnCloseUp;
    OnInitPopup = ASource->OnInitPopup;
    OnPopup = ASource->OnPopup;
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TqcCustomDropDownEditProperties::Changed() {
  // Setting the button's glyph or kind can lead back here. A nested call skips the button part but
  // still passes the change on to the base class.
  if (!FChanging) {
    TqcEditFlagScope AScope(FChanging, true);
    // The drop-down button shows the glyph when there is one, the arrow otherwise.
    // (only a glyph of ButtonGlyph's own: one moved in with the drop-down
    // role stays)
    int AIndex = DropDownButtonIndex();
    if (AIndex >= 0 && AIndex < Buttons()->Count()) {
      TqcEditButton* AButton = Buttons()->Items(AIndex);
      if (!FButtonGlyph->Empty()) {
        AButton->SetGlyph(FButtonGlyph.get());
        AButton->SetKind(bkGlyph);
        FGlyphShown = true;
      } else if (FGlyphShown) {
        // FGlyphShown remembers that the glyph came from FButtonGlyph, so emptying that bitmap
        // takes back what this method set. The kind returns to the arrow if nobody has changed it
        // from bkGlyph since.
        FGlyphShown = false;
        AButton->SetGlyph(nullptr);
        if (AButton->Kind() == bkGlyph) AButton->SetKind(bkDown);
      }
    }
  }
  TqcCustomMaskEditProperties::Changed();
}

void TqcCustomDropDownEditProperties::SetButtonGlyph(TBitmap* Value) {
  // The picture is copied into the bitmap owned here, so Value stays the caller's. Null empties
  // it, and Changed then brings the arrow back.
  if (Value) FButtonGlyph->Assign(Value);
  else FButtonGlyph->Assign(nullptr);
  Changed();
}

void TqcCustomDropDownEditProperties::SetPopupAlignment(TAlignment Value) { SetLookValue(FPopupAlignment, Value); }
void TqcCustomDropDownEditProperties::SetPopupClientEdge(bool Value) { SetLookValue(FPopupClientEdge, Value); }
void TqcCustomDropDownEditProperties::SetPopupSizeable(bool Value) { SetLookValue(FPopupSizeable, Value); }
void TqcCustomDropDownEditProperties::SetPopupSysPanelStyle(bool Value) { SetLookValue(FPopupSysPanelStyle, Value); }

// 0 stays "not set"; 1 .. minimum - 1 becomes the minimum; negative is 0.
void TqcCustomDropDownEditProperties::SetPopupHeight(int Value) {
  // With a minimum of 50, a height of 30 becomes 50, while 0 passes both tests and leaves the
  // choice to qcEditPopupSize. No change is announced: the value is picked up when the popup is
  // next set up.
  if (Value < 0) Value = 0;
  if (Value > 0 && Value < FPopupMinHeight) Value = FPopupMinHeight;
  FPopupHeight = Value;
}

void TqcCustomDropDownEditProperties::SetPopupWidth(int Value) {
  if (Value < 0) Value = 0;
  if (Value > 0 && Value < FPopupMinWidth) Value = FPopupMinWidth;
  FPopupWidth = Value;
}

void TqcCustomDropDownEditProperties::SetPopupMinHeight(int Value) {
  FPopupMinHeight = std::max(Value, 0);
  // Running the stored height through its setter again lifts it to the new minimum. A height of 60
  // becomes 100 with a minimum of 100, and stays 100 when the minimum is lowered later.
  SetPopupHeight(FPopupHeight);
}

void TqcCustomDropDownEditProperties::SetPopupMinWidth(int Value) {
  FPopupMinWidth = std::max(Value, 0);
  SetPopupWidth(FPopupWidth);
}

void TqcCustomDropDownEditProperties::SetDropDownButtonIndex(int Value) {
  if (Value == FDropDownButtonIndex || Value < 0 || Value >= Buttons()->Count()) return;
  BeginUpdate();
  try {
    TqcEditButton* AOld =
        FDropDownButtonIndex >= 0 && FDropDownButtonIndex < Buttons()->Count() ? Buttons()->Items(FDropDownButtonIndex) : nullptr;
    TqcEditButton* ANew = Buttons()->Items(Value);
    if (AOld) {
      // The glyph has to be handed over before the old button gives it up, because it is read from
      // that button. The role moves with it, and Changed looks for its button under the new index
      // from then on.
      ANew->SetGlyph(AOld->Glyph());
      ANew->SetKind(bkGlyph);
      AOld->SetGlyph(nullptr);
    }
    FDropDownButtonIndex = Value;
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// ================================================================ view data

void TqcCustomDropDownEditViewData::Calculate(TqcCanvas* ACanvas, const TRect& ABounds, const TPoint& P,
                                              TMouseButton AButton, TShiftState AShift,
                                              TqcCustomEditViewInfo* AViewInfo, bool AIsMouseEvent) {
  // The base class goes first, since it works out the button infos and colours that are adjusted
  // below; calling it afterwards would overwrite them.
  TqcCustomTextEditViewData::Calculate(ACanvas, ABounds, P, AButton, AShift, AViewInfo, AIsMouseEvent);
  auto* AInfo = dynamic_cast<TqcCustomTextEditViewInfo*>(AViewInfo);
  if (!AInfo) return;
  // A focused standalone list-only editor shows its text as selected.
  if (!IsInplace() && Focused && EditingStyle == esFixedList && !AInfo->Transparent) {
    AInfo->IsSelected = true;
    AInfo->TextColor = clHighlightText;
  }
  // The button's Index is compared, not its position in the view info, as the two lists need not
  // match. Without drop-down properties the index is -1 and no button is pressed. A disabled
  // button keeps its look.
  if (DroppedDown) {
    auto* AProperties = dynamic_cast<TqcCustomDropDownEditProperties*>(Properties());
    int AIndex = AProperties ? AProperties->DropDownButtonIndex() : -1;
    for (int i = 0; i < AInfo->ButtonCount(); ++i)
      if (AInfo->Buttons(i)->Index == AIndex && AInfo->Buttons(i)->State != ebstDisabled)
        AInfo->Buttons(i)->State = ebstPressed;
  }
}

// ================================================================ popup look and feel

TqcEditPopupControlLookAndFeel::TqcEditPopupControlLookAndFeel(TqcCustomDropDownEdit* AEdit) : FEdit(AEdit) {}

void TqcEditPopupControlLookAndFeel::Synchronize() {
  if (!FEdit) return;
  // An in-place editor takes the look of its style's look and feel; a standalone one derives it
  // from the button style. One without buttons stays at the standard look.
  TqcLookAndFeelKind AKind = lfStandard;
  TqcCustomEditStyle* AStyle = FEdit->EditStyle();
  if (FEdit->IsInplace()) {
    if (AStyle && AStyle->LookAndFeel()) AKind = AStyle->LookAndFeel()->Kind();
  } else if (AStyle && FEdit->ActiveProperties()->Buttons()->Count() > 0) {
    switch (AStyle->ButtonStyle()) {
      case btsFlat: case btsSimple: case btsHotFlat: AKind = lfFlat; break;
      case btsUltraFlat: AKind = lfUltraFlat; break;
      default: AKind = lfStandard; break;
    }
  }
  bool ANative = FEdit->EditViewInfo() && FEdit->EditViewInfo()->NativeStyle;
  // A value is set if it differs or was not assigned before. Repeated calls, which come with each
  // change of properties or style and each drop-down, therefore cause no further change.
  if (Kind() != AKind || !IsKindAssigned()) SetKind(AKind);
  if (NativeStyle() != ANative || !IsNativeStyleAssigned()) SetNativeStyle(ANative);
}

// ================================================================ popup view info

int TqcCustomEditPopupWindowViewInfo::FrameWidth() const {
  return GetPopupBorderWidth(PopupBorderStyle, NativeStyle) +
         (ClientEdge ? GetPopupClientEdgeWidth(PopupBorderStyle, NativeStyle) : 0);
}

namespace qcDropDownEditDetail {
int SystemPanelHeight() { return std::max(GetSystemMetrics(SM_CYHSCROLL), GetSystemMetrics(SM_CYSIZE)); }
}  // namespace qcDropDownEditDetail

// Takes the system's height as the lower limit, so MinPanelHeight can make the panel taller but
// not too low for its close button and grip.
int TqcCustomEditPopupWindowViewInfo::PanelHeight() const {
  return std::max(qcDropDownEditDetail::SystemPanelHeight(), MinPanelHeight);
}

TSize TqcCustomEditPopupWindowViewInfo::CloseButtonSize() const {
  if (!SysPanelStyle) return TSize{0, 0};
  // the small close box keeps the system's size in a taller panel
  int ASide = std::max(qcDropDownEditDetail::SystemPanelHeight() - 4, 0);
  return TSize{ASide, ASide};
}

TSize TqcCustomEditPopupWindowViewInfo::GripSize() const {
  if (!SysPanelStyle || !Sizeable) return TSize{0, 0};
  return TSize{GetSystemMetrics(SM_CXVSCROLL), GetSystemMetrics(SM_CYHSCROLL)};
}

// The distance from each window edge to the content: frame, shadow and panel added up. With a
// frame of 1, a shadow, a panel of 20, a single border and the grip at the bottom, it is 1, 1, 4
// and 1 + 3 + 21 = 25. GripCorner decides whether the panel counts at the top or the bottom.
TRect TqcCustomEditPopupWindowViewInfo::GetBorderExtents() const {
  const int AFrame = FrameWidth();
  TRect AResult(AFrame, AFrame, AFrame, AFrame);
  if (Shadow) {
    AResult.Right += 3;
    AResult.Bottom += 3;
  }
  if (SysPanelStyle) {
    // One pixel more for the line that parts the panel from the content in native style and with a
    // single border.
    int APanel = PanelHeight() + (NativeStyle || PopupBorderStyle == epbsSingle ? 1 : 0);
    if (IsTopCorner(GripCorner)) AResult.Top += APanel;
    else AResult.Bottom += APanel;
  }
  return AResult;
}

void TqcCustomEditPopupWindowViewInfo::Calculate() {
  const TRect AExtents = GetBorderExtents();
  ClientRect = Bounds;
  qcApplyRectBorders(ClientRect, AExtents);
  // A window smaller than its borders would give an inverted rectangle; it is collapsed to an
  // empty one, so that the content gets a size of 0 and not a negative one.
  if (ClientRect.Right < ClientRect.Left) ClientRect.Right = ClientRect.Left;
  if (ClientRect.Bottom < ClientRect.Top) ClientRect.Bottom = ClientRect.Top;
  // All three are emptied first. Without a panel or a grip they stay empty, and then neither the
  // hit tests of the mouse methods nor Paint find anything there.
  PanelRect = CloseButtonRect = SizeGripRect = TRect();
  if (!SysPanelStyle) return;
  const int AFrame = FrameWidth(), AShadow = Shadow ? 3 : 0;
  // The panel's height is taken back out of the extents, which already hold the extra line: 25 - 1
  // - 3 = 21 in the case of a frame of 1 and a shadow.
  const int APanel = IsTopCorner(GripCorner) ? AExtents.Top - AFrame : AExtents.Bottom - AFrame - AShadow;
  const int ALeft = Bounds.Left + AFrame, ARight = Bounds.Right - AFrame - AShadow;
  PanelRect = IsTopCorner(GripCorner) ? TRect(ALeft, Bounds.Top + AFrame, ARight, Bounds.Top + AFrame + APanel)
                                      : TRect(ALeft, ClientRect.Bottom, ARight, ClientRect.Bottom + APanel);
  if (Sizeable) {
    TSize AGrip = GripSize();
    int AX = IsLeftCorner(GripCorner) ? PanelRect.Left : PanelRect.Right - AGrip.cx;
    int AY = IsTopCorner(GripCorner) ? PanelRect.Top : PanelRect.Bottom - AGrip.cy;
    SizeGripRect = TRect(AX, AY, AX + AGrip.cx, AY + AGrip.cy);
  }
  // the close button at the panel's other end, vertically centred
  TSize AClose = CloseButtonSize();
  // Three pixels from the panel's end, on the side away from the grip, so that the two do not
  // meet; qcEditPopupMinimalSize reserves the room for it.
  int AX = IsLeftCorner(GripCorner) ? PanelRect.Right - 2 - AClose.cx - 1 : PanelRect.Left + 2 + 1;
  int AY = PanelRect.Top + (PanelRect.Height() - AClose.cy) / 2;
  CloseButtonRect = TRect(AX, AY, AX + AClose.cx, AY + AClose.cy);
}

TqcPopupPaintInfo TqcCustomEditPopupWindowViewInfo::GetPaintInfo() const {
  TqcPopupPaintInfo AInfo;
  AInfo.NativeStyle = NativeStyle;
  AInfo.Shadow = Shadow;
  AInfo.GripCorner = GripCorner;
  return AInfo;
}

void TqcCustomEditPopupWindowViewInfo::DrawFrame(TqcCanvas& ACanvas, TRect& R) {
  DrawPopupBorder(ACanvas, R, PopupBorderStyle, ClientEdge, NativeStyle);
}

void TqcCustomEditPopupWindowViewInfo::Paint(TqcCanvas& ACanvas) {
  TRect R = Bounds;
  // The shadow takes the outer 3 pixels at the right and bottom, the same 3 that GetBorderExtents
  // adds, so the frame has to be drawn in the reduced rectangle.
  if (Shadow) {
    R.Right -= 3;
    R.Bottom -= 3;
    qcDrawContainerShadow(ACanvas, R);
  }
  DrawFrame(ACanvas, R);
  if (!SysPanelStyle) return;
  ACanvas.FillRect(PanelRect, clBtnFace);
  if (!CloseButtonRect.IsEmpty()) {
    TRect AButton = CloseButtonRect;
    UINT AState = DFCS_CAPTIONCLOSE | DFCS_FLAT;
    // State 3 is pressed, 2 is under the pointer, and other values draw the plain button.
    // SetCloseButtonState changes it from the mouse methods.
    if (CloseButtonState == 3) AState |= DFCS_PUSHED;
    else if (CloseButtonState == 2) AState |= DFCS_HOT;
    DrawFrameControl(ACanvas.GetHandle(), AButton, DFC_CAPTION, AState);
    if (CloseButtonState == 2) ACanvas.FrameRect(CloseButtonRect, clBtnShadow);
  }
  if (!SizeGripRect.IsEmpty()) qcDropDownEditDetail::DrawSizeGrip(ACanvas, SizeGripRect, GripCorner);
}

// ================================================================ popup window

TqcCustomEditPopupWindow::TqcCustomEditPopupWindow(TWinControl* AOwnerControl) : TqcCustomPopupWindow(AOwnerControl) {
  // Null for an owner of another class; the window then works without editor callbacks, which is
  // why each use of FEdit is tested.
  FEdit = dynamic_cast<TqcCustomDropDownEdit*>(AOwnerControl);
  FPopupViewInfo = std::make_unique<TqcCustomEditPopupWindowViewInfo>();
  OnCloseQuery = [this](TObject*, bool& CanClose) {
    // The handler is looked up at each close, so one assigned or replaced after the window was
    // made is honoured.
    if (FEdit && FEdit->ActiveProperties()->OnCloseQuery) FEdit->ActiveProperties()->OnCloseQuery(FEdit, CanClose);
  };
}

TqcCustomEditPopupWindow::~TqcCustomEditPopupWindow() {
  // The frame lies on the screen, outside the window, and would stay there after it. Drawing it a
  // second time at the same place removes it.
  if (FFrameShown) DrawResizeFrame(FResizeRect);
  FEdit = nullptr;
}

TqcEditPopupSizeInput TqcCustomEditPopupWindow::GetSizeInput() {
  TqcCustomEditPopupWindowViewInfo* AInfo = PopupViewInfo();
  // The extents and the button and grip sizes below are computed from settings copied into the
  // view info, so that copy has to be fresh. ContentSize is left unset: CalculateSize fills it,
  // and CanResize asks for the minimum, which does not use it.
  CalculateViewInfo();
  TqcEditPopupSizeInput AInput;
  AInput.AutoSize = AutoSize;
  AInput.Sizeable = Sizeable;
  AInput.SysPanelStyle = SysPanelStyle;
  AInput.UserSized = UserSized;
  AInput.PopupWidth = PopupWidth;
  AInput.PopupHeight = PopupHeight;
  AInput.MinWidth = MinWidth;
  AInput.MinHeight = MinHeight;
  AInput.BorderExtents = AInfo->GetBorderExtents();
  AInput.CloseButtonSize = AInfo->CloseButtonSize();
  AInput.GripSize = AInfo->GripSize();
  AInput.EditorWidth = OwnerScreenBounds.Width();
  return AInput;
}

// Copies the window's current settings into the view info and lays it out. GripCorner is not among
// them: CalculateSize and CalculatePosition set it, and it keeps its value here.
void TqcCustomEditPopupWindow::CalculateViewInfo() {
  TqcCustomEditPopupWindowViewInfo* AInfo = PopupViewInfo();
  AInfo->PopupBorderStyle = EditPopupBorderStyle;
  AInfo->ClientEdge = ClientEdge;
  AInfo->Sizeable = Sizeable;
  AInfo->SysPanelStyle = SysPanelStyle;
  AInfo->Shadow = Shadow;
  AInfo->NativeStyle = NativeStyle;
  AInfo->Bounds = TRect(0, 0, Width(), Height());
  AInfo->Calculate();
  // the base lays the children out in the same client rectangle
  ViewInfo()->ClientRect = AInfo->ClientRect;
}

void TqcCustomEditPopupWindow::CalculateSize() {
  // The final corner depends on the position, which depends on the size, so a provisional one is
  // used. It does no harm: the corner moves the panel between top and bottom but leaves the total
  // size the same.
  PopupViewInfo()->GripCorner = 3;
  if (OwnerControl) {
    // OwnerBounds is in client coordinates of the owner; the screen rectangle is needed for the
    // editor's width, for finding the monitor and for choosing the corner.
    TPoint ATopLeft = OwnerControl->ClientToScreen(OwnerBounds.TopLeft());
    TPoint ABottomRight = OwnerControl->ClientToScreen(OwnerBounds.BottomRight());
    OwnerScreenBounds = TRect(ATopLeft.X, ATopLeft.Y, ABottomRight.X, ABottomRight.Y);
  }
  TqcEditPopupSizeInput AInput = GetSizeInput();
  if (FEdit) AInput.ContentSize = FEdit->GetPopupWindowClientPreferredSize();
  TSize ASize = qcEditPopupSize(AInput);
  ClampToWorkArea(ASize.cx, ASize.cy);
  SetBounds(Left(), Top(), ASize.cx, ASize.cy);
}

// Content of any size (an item of 100,000 characters) never makes a window
// larger than the screen's work area.
void TqcCustomEditPopupWindow::ClampToWorkArea(int& AWidth, int& AHeight) {
  // The monitor is the one under the owner's top-left corner. An empty work area sets no limit,
  // since otherwise it would shrink the popup to nothing.
  TRect AWork = qcGetMonitorWorkArea(OwnerScreenBounds.TopLeft());
  if (AWork.Width() > 0) AWidth = std::min(AWidth, AWork.Width());
  if (AWork.Height() > 0) AHeight = std::min(AHeight, AWork.Height());
}

void TqcCustomEditPopupWindow::CalculatePosition(TPoint& APosition) {
  TqcCustomPopupWindow::CalculatePosition(APosition);
  TRect APopup(APosition.X, APosition.Y, APosition.X + Width(), APosition.Y + Height());
  int ACorner = qcEditPopupGripCorner(APopup, OwnerScreenBounds, AlignHorz);
  // Now that the position is known, the real corner replaces the provisional one; the layout made
  // when the window shows uses it.
  PopupViewInfo()->GripCorner = ACorner;
  // A popup above the editor has its shadow strip of 3 pixels at the bottom. Moving it down by as
  // much lets the frame itself touch the editor and leaves no gap.
  if (Shadow && IsTopCorner(ACorner)) APosition.Y += 3;
}

void TqcCustomEditPopupWindow::Popup(TWinControl* AFocusedControl) {
  if (IsPopupVisible()) return;
  // Handlers run during the showing may destroy the editor and this window with it. The watch
  // tells whether the members can still be touched afterwards.
  TqcDestroyWatch AWatch(this);
  auto APreviousShowing = OnShowing;
  // Before the window shows: the view info, the content's layout, OnPopup.
  OnShowing = [this](TObject*) {
    // By now size, position and grip corner are settled, so the layout is final. The content is
    // placed in the client rectangle before OnPopup runs, and a handler sees it where it will
    // appear.
    CalculateViewInfo();
    UpdatePopupWindowRegion(this, PopupViewInfo()->GetPaintInfo());
    if (FEdit) FEdit->PositionPopupWindowChildren(PopupViewInfo()->ClientRect);
    // a popup that leaves the focus where it is shows its window directly:
    // its visible children show with it
    for (int i = 0; i < ControlCount(); ++i)
      if (auto* AChild = dynamic_cast<TWinControl*>(Controls(i)); AChild && AChild->Visible() && AChild->HandleAllocated())
        ShowWindow(AChild->Handle(), SW_SHOWNA);
    if (FEdit) FEdit->DoPopup();
  };
  try {
    TqcCustomPopupWindow::Popup(AFocusedControl);
  } catch (...) {
    // The temporary handler is taken out on both ways out of the method, unless the window no
    // longer exists.
    if (!AWatch.Gone()) OnShowing = APreviousShowing;
    throw;
  }
  if (!AWatch.Gone()) OnShowing = APreviousShowing;
}

bool TqcCustomEditPopupWindow::CanResize(int& NewWidth, int& NewHeight) {
  if (Sizeable) {
    if (MinWidth >= 1) NewWidth = std::max(NewWidth, MinWidth);
    if (MinHeight >= 1) NewHeight = std::max(NewHeight, MinHeight);
    // only a size the user drags: the opening size is the content's own
    if (FEdit && FResizeDirection != 0) FEdit->AdjustPopupSize(NewWidth, NewHeight);
  }
  // The structural minimum comes after the editor's adjustment and so overrides it, and the 1
  // rules out an empty window even without borders. MouseMove calls this method with sizes it
  // merely considers.
  TSize AMin = qcEditPopupMinimalSize(GetSizeInput());
  NewWidth = std::max({NewWidth, AMin.cx, 1});
  NewHeight = std::max({NewHeight, AMin.cy, 1});
  return TqcCustomPopupWindow::CanResize(NewWidth, NewHeight);
}

void TqcCustomEditPopupWindow::Resize() {
  TqcCustomPopupWindow::Resize();
  // Before the popup is visible this work is left to the OnShowing handler, which runs once the
  // grip corner is known.
  if (!IsPopupVisible()) return;
  CalculateViewInfo();
  UpdatePopupWindowRegion(this, PopupViewInfo()->GetPaintInfo());
  if (FEdit) FEdit->PositionPopupWindowChildren(PopupViewInfo()->ClientRect);
}

void TqcCustomEditPopupWindow::Paint() {
  TqcCustomPopupWindow::Paint();
  // The bounds stay empty until CalculateViewInfo has run for the first time; there is nothing to
  // draw before that.
  if (!FPopupViewInfo->Bounds.IsEmpty()) FPopupViewInfo->Paint(*qcCanvas());
}

void TqcCustomEditPopupWindow::SetPopupViewInfo(TqcCustomEditPopupWindowViewInfo* AViewInfo) {
  // Takes ownership and deletes the previous view info, so pointers got from PopupViewInfo earlier
  // are no longer valid. Null is not allowed: Paint and the layout use it without a test.
  FPopupViewInfo.reset(AViewInfo);
}

// The XOR frame on the screen: one focus rectangle per pixel of the frame
// width (at least 2), each one pixel further in; a shadow is left out.
void TqcCustomEditPopupWindow::DrawResizeFrame(const TRect& R) {
  TRect AFrame = R;
  // Drawing the same rectangle twice restores the screen, so each drawn frame needs its second
  // call with unchanged values. FFrameShown records that one is still owed.
  if (Shadow) {
    AFrame.Right -= 3;
    AFrame.Bottom -= 3;
  }
  // the screen context: releasing it shows what was drawn at once
  HDC ADC = GetDC(nullptr);
  if (!ADC) return;
  int ACount = std::max(PopupViewInfo()->FrameWidth(), 2);
  for (int i = 0; i < ACount && AFrame.Width() > 0 && AFrame.Height() > 0; ++i) {
    ::DrawFocusRect(ADC, AFrame);
    InflateRect(AFrame, -1, -1);
  }
  ReleaseDC(nullptr, ADC);
}

void TqcCustomEditPopupWindow::SetCloseButtonState(int AState) {
  TqcCustomEditPopupWindowViewInfo* AInfo = PopupViewInfo();
  if (AInfo->CloseButtonState == AState) return;
  AInfo->CloseButtonState = AState;
  // Only the button's rectangle is repainted, and without erasing, to avoid flicker while the
  // pointer moves over it.
  if (HandleAllocated()) InvalidateRect(Handle(), &AInfo->CloseButtonRect, false);
}

void TqcCustomEditPopupWindow::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TqcCustomPopupWindow::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  TqcCustomEditPopupWindowViewInfo* AInfo = PopupViewInfo();
  TPoint P{X, Y};
  if (SysPanelStyle && PtInRect(AInfo->CloseButtonRect, P)) {
    FCloseButtonDown = true;
    // The capture brings the release here even when the pointer has left the window, so MouseUp
    // can decide by the place of the release.
    SetMouseCapture(true);
    SetCloseButtonState(3);
    return;
  }
  if (!Sizeable) return;
  FResizeDirection = qcEditPopupResizeDirection(AInfo->Bounds, AInfo->ClientRect, AInfo->SizeGripRect,
                                                AInfo->GripCorner, P);
  if (FResizeDirection == 0) return;
  // Bounds at the press: FResizeRect follows the pointer, FResizeStart keeps the original for a
  // pointer that returns to the grip.
  FResizeRect = FResizeStart = BoundsRect();
  TPoint AScreen = ClientToScreen(P);
  FResizeGrip = TRect();
  if (PtInRect(AInfo->SizeGripRect, P)) {
    // The grip is kept in screen coordinates because, in a live resize, the window and its grip
    // move away under the pointer.
    TPoint AGripTopLeft = ClientToScreen(AInfo->SizeGripRect.TopLeft());
    FResizeGrip = TRect(AGripTopLeft.X, AGripTopLeft.Y, AGripTopLeft.X + AInfo->SizeGripRect.Width(),
                        AGripTopLeft.Y + AInfo->SizeGripRect.Height());
  }
  int ACornerX = (FResizeDirection & eprLeft) ? FResizeRect.Left : FResizeRect.Right;
  int ACornerY = (FResizeDirection & eprTop) ? FResizeRect.Top : FResizeRect.Bottom;
  // How far the pointer is from the moving corner. Subtracting it later keeps the edge from
  // jumping to the pointer: pressed at 295 with the edge at 300 gives -5, and at 320 the edge goes
  // to 325. For a direction with one axis, the other value is not used.
  FResizeOffset = TPoint{AScreen.X - ACornerX, AScreen.Y - ACornerY};
  SetMouseCapture(true);
  if (!ResizeLive) {
    // Without live resizing the window stays as it is and an outline follows the pointer; this is
    // the first of the paired drawings.
    DrawResizeFrame(FResizeRect);
    FFrameShown = true;
  }
}

void TqcCustomEditPopupWindow::MouseMove(TShiftState Shift, int X, int Y) {
  TqcCustomPopupWindow::MouseMove(Shift, X, Y);
  TqcCustomEditPopupWindowViewInfo* AInfo = PopupViewInfo();
  TPoint P{X, Y};
  if (FCloseButtonDown) {
    // While the button is held, it looks pressed only with the pointer over it, which shows the
    // user whether a release would close the popup.
    SetCloseButtonState(PtInRect(AInfo->CloseButtonRect, P) ? 3 : 1);
    return;
  }
  if (FResizeDirection == 0) {
    // No drag is going on: the method just shows what a press would do here, through the button's
    // look and the cursor.
    if (SysPanelStyle) SetCloseButtonState(PtInRect(AInfo->CloseButtonRect, P) ? 2 : 1);
    TqcEditPopupResizeDirection ADirection =
        Sizeable ? qcEditPopupResizeDirection(AInfo->Bounds, AInfo->ClientRect, AInfo->SizeGripRect, AInfo->GripCorner, P)
                 : TqcEditPopupResizeDirection(0);
    SetCursor(qcEditPopupResizeCursor(ADirection));
    return;
  }
  TPoint AScreen = ClientToScreen(P);
  // a drag that began on the grip moves no edge while the pointer is still
  // on the grip where it was pressed: a shaky press is not a resize
  const bool AOnGrip = !FResizeGrip.IsEmpty() && PtInRect(FResizeGrip, AScreen);
  // Returning to the grip's first place restores the starting size; elsewhere the last rectangle
  // is the base, and the edges being dragged are set anew from the pointer.
  TRect ANew = AOnGrip ? FResizeStart : FResizeRect;
  if (!AOnGrip) {
    if (FResizeDirection & eprLeft) ANew.Left = AScreen.X - FResizeOffset.X;
    if (FResizeDirection & eprRight) ANew.Right = AScreen.X - FResizeOffset.X;
    if (FResizeDirection & eprTop) ANew.Top = AScreen.Y - FResizeOffset.Y;
    if (FResizeDirection & eprBottom) ANew.Bottom = AScreen.Y - FResizeOffset.Y;
  }
  int AWidth = ANew.Width(), AHeight = ANew.Height();
  // The size is limited first and the moving edge then derived from the fixed one. Dragging the
  // left edge too far with the right one at 300 and a minimum of 100 ends at Left = 200; the popup
  // does not slide.
  CanResize(AWidth, AHeight);
  // the fixed edges stay; the moving ones give way to the size allowed
  if (FResizeDirection & eprLeft) ANew.Left = ANew.Right - AWidth;
  else ANew.Right = ANew.Left + AWidth;
  if (FResizeDirection & eprTop) ANew.Top = ANew.Bottom - AHeight;
  else ANew.Bottom = ANew.Top + AHeight;
  // A pointer move that changes nothing, for example below the minimum, causes no redrawing.
  if (ANew == FResizeRect) return;
  if (ResizeLive) {
    FResizeRect = ANew;
    SetBounds(ANew.Left, ANew.Top, ANew.Width(), ANew.Height());
    Invalidate();
    return;
  }
  // The old outline is removed with the rectangle it was drawn with, so this has to come before
  // FResizeRect changes.
  DrawResizeFrame(FResizeRect);
  FResizeRect = ANew;
  DrawResizeFrame(FResizeRect);
}

void TqcCustomEditPopupWindow::FinishResize(bool AApply) {
  if (FResizeDirection == 0) return;
  // Cleared first, so that a nested call caused by releasing the capture returns at the test
  // above, and CanResize does not ask the editor to adjust the size once more.
  FResizeDirection = 0;
  if (FFrameShown) {
    // The outline goes before the window takes its new bounds, while the screen below it is still
    // what it was drawn on.
    DrawResizeFrame(FResizeRect);
    FFrameShown = false;
  }
  if (MouseCapture()) SetMouseCapture(false);
  if (!AApply) return;
  TqcDestroyWatch AWatch(this);
  SetBounds(FResizeRect.Left, FResizeRect.Top, FResizeRect.Width(), FResizeRect.Height());
  if (AWatch.Gone()) return;
  CalculateViewInfo();
  UpdatePopupWindowRegion(this, PopupViewInfo()->GetPaintInfo());
  if (FEdit) {
    FEdit->PositionPopupWindowChildren(PopupViewInfo()->ClientRect);
    // Tells PopupWindowClosed that the size is the user's own and is to be kept for the next
    // drop-down.
    FEdit->FPopupSizeChanged = true;
  }
  Invalidate();
}

void TqcCustomEditPopupWindow::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TqcDestroyWatch AWatch(this);
  TqcCustomPopupWindow::MouseUp(Button, Shift, X, Y);
  if (AWatch.Gone() || Button != mbLeft) return;
  if (FCloseButtonDown) {
    FCloseButtonDown = false;
    if (MouseCapture()) SetMouseCapture(false);
    // A press on the close button counts when it is also released there. The popup closes without
    // accepting its value.
    bool AOver = PtInRect(PopupViewInfo()->CloseButtonRect, TPoint{X, Y});
    SetCloseButtonState(AOver ? 2 : 1);
    if (AOver && FEdit) FEdit->CloseUp(false);
    return;
  }
  // Applies the outline's bounds; without a drag in progress the call returns at once.
  FinishResize(true);
}

void TqcCustomEditPopupWindow::KeyDown(Word& Key, TShiftState Shift) {
  if (Key == VK_ESCAPE && FResizeDirection != 0) {
    // Escape during a drag ends the drag and leaves the popup open; clearing the key keeps it from
    // closing the popup as well.
    FinishResize(false);
    Key = 0;
    return;
  }
  TqcCustomPopupWindow::KeyDown(Key, Shift);
}

void TqcCustomEditPopupWindow::DoClosed() {
  // A drag cut short by the closing is dropped, so that its outline and capture do not outlast the
  // popup and its size is not stored.
  FinishResize(false);
  FCloseButtonDown = false;
  PopupViewInfo()->CloseButtonState = 1;
  TqcDestroyWatch AWatch(this);
  TqcCustomPopupWindow::DoClosed();
  if (AWatch.Gone()) return;
  // The editor hears of the closing here whoever started it: its own CloseUp or the window itself.
  if (FEdit) FEdit->PopupClosedByWindow();
}

void TqcCustomEditPopupWindow::Dispatch(TMessage& Message) {
  if (Message.Msg == QCM_POPUPFORWARDCHAR) {
    // while shown, the character goes to the control that has the focus
    if (IsPopupVisible() && Visible())
      if (HWND AFocus = GetFocus(); AFocus && HandleAllocated() && (AFocus == Handle() || IsChild(Handle(), AFocus)))
        SendMessage(AFocus, WM_CHAR, Message.WParam, 0);
    // If the popup is not shown or the focus is elsewhere, the character is dropped; it was meant
    // for a control inside the popup.
    return;
  }
  // another window taking the mouse ends a drag without applying it (the
  // release itself frees the capture before it arrives as a button-up)
  if (Message.Msg == WM_CAPTURECHANGED && Message.LParam != 0 && HWND(Message.LParam) != Handle()) {
    FinishResize(false);
    if (FCloseButtonDown) {
      FCloseButtonDown = false;
      SetCloseButtonState(1);
    }
  }
  TqcCustomPopupWindow::Dispatch(Message);
}

// ================================================================ the editor

const TClassInfo& TqcCustomDropDownEdit::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcCustomDropDownEdit> p;
    return p.Build("TqcCustomDropDownEdit", &TqcCustomMaskEdit::StaticClassInfo());
  }();
  return AInfo;
}

TqcCustomDropDownEdit::TqcCustomDropDownEdit(TComponent* AOwner, bool AIsInplace)
    : TqcCustomMaskEdit(AOwner, AIsInplace, qcEditPropertiesClass<TqcCustomDropDownEditProperties>()) {
  ConstructDropDown();
}

TqcCustomDropDownEdit::TqcCustomDropDownEdit(TComponent* AOwner, bool AIsInplace,
                                             TqcCustomEditPropertiesClass APropertiesClass)
    : TqcCustomMaskEdit(AOwner, AIsInplace, APropertiesClass) {
  ConstructDropDown();
}

void TqcCustomDropDownEdit::ConstructDropDown() {
  FPopupLookAndFeel = std::make_unique<TqcEditPopupControlLookAndFeel>(this);
}

TqcCustomDropDownEdit::~TqcCustomDropDownEdit() {
  // the popup goes without calling back into the editor being destroyed
  if (FPopupWindow) FPopupWindow->FEdit = nullptr;
  FPopupWindow.reset();
  FPopupLookAndFeel.reset();
}

void TqcCustomDropDownEdit::BeforeDestruction() {
  // the popup closes first, so that its content is handed back while the
  // editor still stands
  if (FPopupWindow && FPopupWindow->IsPopupVisible()) {
    TqcEditFlagScope AScope(FIgnorePopupClose, false);
    FPopupWindow->ClosePopup(false);
  }
  TqcCustomMaskEdit::BeforeDestruction();
}

TqcCustomEditDataClass TqcCustomDropDownEdit::GetEditDataClass() const {
  return [](TqcCustomEdit* AEdit) -> TqcCustomEditData* { return new TqcCustomDropDownEditData(AEdit); };
}

void TqcCustomDropDownEdit::InitializeEditData() {
  // Starts an in-place editor with the size from the properties. Initialized stays false until the
  // user resizes the popup, and SetupPopupWindow passes it on as UserSized.
  if (TqcCustomDropDownEditData* AData = DropDownEditData()) {
    AData->Initialized = false;
    AData->Width = ActiveProperties()->PopupWidth();
    AData->Height = ActiveProperties()->PopupHeight();
  }
}

TqcInnerEditClass TqcCustomDropDownEdit::GetInnerControlClass() const {
  return [](TqcCustomEdit* AEdit) -> IqcCustomInnerEdit* {
    auto* AInner = new TqcCustomDropDownInnerEdit(static_cast<TqcCustomTextEdit*>(AEdit));
    return AInner->Helper();
  };
}

bool TqcCustomDropDownEdit::DroppedDown() const {
  // Both conditions are needed: IsPopupVisible already holds while the window is about to show,
  // when Visible does not. The view data uses the second alone to draw the button pressed in time.
  return FPopupWindow && FPopupWindow->Visible() && FPopupWindow->IsPopupVisible();
}

void TqcCustomDropDownEdit::SetDroppedDown(bool Value) {
  if (Value == DroppedDown()) return;
  if (Value) DropDown();
  else CloseUp(false);
}

TqcCustomEditPopupWindow* TqcCustomDropDownEdit::PopupWindow() {
  // Made at the first use and kept for later drop-downs; SetupPopupWindow refreshes its settings
  // each time.
  if (!FPopupWindow) CreatePopupWindow();
  return FPopupWindow.get();
}

void TqcCustomDropDownEdit::CreatePopupWindow() {
  FPopupWindow.reset(ActiveProperties()->CreatePopupWindowObject(this));
}

TRect TqcCustomDropDownEdit::GetOwnerBounds() {
  TRect R = EditViewInfo() && !EditViewInfo()->Bounds.IsEmpty() ? EditViewInfo()->Bounds : TRect(0, 0, Width(), Height());
  // Moves the rectangle from the editor's own coordinates to those of its parent.
  OffsetRect(R, Left(), Top());
  return R;
}

void TqcCustomDropDownEdit::DoInitPopup() {
  if (ActiveProperties()->OnInitPopup) ActiveProperties()->OnInitPopup(this);
}

void TqcCustomDropDownEdit::DoPopup() {
  // the drop-down button shows pressed while the popup is open
  if (FPopupWindow && FPopupWindow->IsPopupVisible()) ShortRefreshContainer(false);
  if (ActiveProperties()->OnPopup) ActiveProperties()->OnPopup(this);
}

void TqcCustomDropDownEdit::SetupPopupWindow() {
  // Runs before each drop-down, so property changes made since the last one take effect. The order
  // matters in one place: the size comes partly from the edit data and must match the Sizeable
  // setting taken from the same properties.
  TqcCustomDropDownEditProperties* AProperties = ActiveProperties();
  TqcCustomEditPopupWindow* APopup = PopupWindow();
  // the owner bounds are the editor's own rectangle in its client coordinates
  APopup->OwnerControl = this;
  APopup->OwnerBounds = TRect(0, 0, Width(), Height());
  switch (AProperties->PopupAlignment()) {
    case taRightJustify: APopup->AlignHorz = pahRight; break;
    case taCenter: APopup->AlignHorz = pahCenter; break;
    default: APopup->AlignHorz = pahLeft; break;
  }
  APopup->AlignVert = pavBottom;
  APopup->ClientEdge = AProperties->PopupClientEdge();
  APopup->MinHeight = AProperties->PopupMinHeight();
  APopup->MinWidth = AProperties->PopupMinWidth();
  APopup->AutoSize = AProperties->PopupAutoSize();
  APopup->Sizeable = AProperties->PopupSizeable();
  APopup->SysPanelStyle = AProperties->PopupSysPanelStyle();
  // An in-place editor keeps the dragged size in the edit data and not in the properties, so that
  // one item's size does not become the size of others using the same properties.
  TqcCustomDropDownEditData* AData = IsInplace() ? DropDownEditData() : nullptr;
  if (AData && AProperties->PopupSizeable()) {
    APopup->PopupWidth = AData->Width;
    APopup->PopupHeight = AData->Height;
    APopup->UserSized = AData->Initialized;
  } else {
    APopup->PopupWidth = AProperties->PopupWidth();
    APopup->PopupHeight = AProperties->PopupHeight();
    // Set by PopupWindowClosed once a dragged size has been stored in the properties; without it,
    // AutoSize would ignore that size.
    APopup->UserSized = FPopupSizeKept;
  }
  TqcCustomEditStyle* AStyle = EditStyle();
  APopup->EditPopupBorderStyle = AStyle ? AStyle->PopupBorderStyle() : epbsDefault;
  // without a style of its own the popup's frame follows the look: the
  // default (none) would leave the list without an edge against the form
  if (APopup->EditPopupBorderStyle == epbsDefault) {
    // The look and feel is brought up to date first, because its kind is read in the next line; an
    // earlier style could still be in it.
    FPopupLookAndFeel->Synchronize();
    APopup->EditPopupBorderStyle = FPopupLookAndFeel->Kind() == lfFlat ? epbsFlat : epbsSingle;
  }
  if (TqcCustomEditViewInfo* AInfo = EditViewInfo()) {
    APopup->NativeStyle = AInfo->NativeStyle;
    APopup->Shadow = AInfo->Shadow;
  }
  APopup->SetCaptureFocus(AProperties->PopupWindowCapturesFocus());
  // A standalone editor's popup is kept above other windows; an in-place one is not.
  APopup->SetIsTopMost(!IsInplace());
}

void TqcCustomDropDownEdit::PopupWindowShowing() {
  // Settings first, then the look, and the content last, so that InitializePopupWindow finds a
  // window that is already configured.
  SetupPopupWindow();
  FPopupLookAndFeel->Synchronize();
  InitializePopupWindow();
}

void TqcCustomDropDownEdit::DropDown() {
  TqcDestroyWatch AWatch(this);
  // Runs before CanDropDown, so that a handler can still supply the content that decides whether
  // there is anything to show. The handler may also destroy the editor or open the popup itself,
  // hence the tests after it.
  DoInitPopup();
  if (AWatch.Gone() || !CanDropDown() || DroppedDown()) return;
  FPopupSizeChanged = false;
  if (FPopupWindow) FPopupWindow->ClosedByOwnerClick = false;
  PopupWindowShowing();
  if (AWatch.Gone()) return;
  TqcCustomEditPopupWindow* APopup = PopupWindow();
  APopup->HandleNeeded();
  // The window shows when it handles this message, not before this method returns, so DroppedDown
  // is still false right after the call. Posting needs a window handle, which is why one is made
  // first.
  PostMessage(APopup->Handle(), QCM_POPUP, WPARAM(GetPopupFocusedControl()), 0);
}

void TqcCustomDropDownEdit::CloseUp(bool Accept) {
  if (!DroppedDown()) return;
  TqcCustomDropDownEditProperties* AProperties = ActiveProperties();
  TqcDestroyWatch AWatch(this);
  {
    // Change events are held back while the value moves from the popup into the editor, and let go
    // by Release before the popup closes.
    TqcEditChangeEventsLock ALock(this);
    if (Accept && AProperties->PopupSuppliesEditValue()) {
      String AOld = Text();
      SetEditValueFromPopup();
      if (AWatch.Gone()) return;
      // Compared by text, so accepting the value that was there already reports no change.
      if (Text() != AOld) {
        DoChange();
        if (AWatch.Gone()) return;
      }
      // Posts at once unless PostOnClose asks to wait; in that case PopupWindowClosed does it
      // under the same conditions. An edit that cannot be posted or does not validate stays in the
      // editor.
      if (AProperties->ImmediatePost && !AProperties->PostOnClose() && EditModified() && CanPostEditValue() &&
          ValidateEdit(true)) {
        if (AWatch.Gone()) return;
        PostEditValue();
        if (AWatch.Gone()) return;
      }
    }
    ALock.Release();
  }
  // Release can run the held event handlers, and these may destroy the editor or its popup.
  if (AWatch.Gone() || !FPopupWindow) return;
  FPopupWindow->ClosePopup(false);
}

void TqcCustomDropDownEdit::PopupClosedByWindow() {
  TqcDestroyWatch AWatch(this);
  PopupWindowClosed();
  if (AWatch.Gone()) return;
  // Redraws the drop-down button, which was shown pressed while the popup was open.
  if (!IsEditorDestroying()) ShortRefreshContainer(false);
}

void TqcCustomDropDownEdit::PopupWindowClosed() {
  TqcCustomDropDownEditProperties* AProperties = ActiveProperties();
  // A size is remembered if the user dragged it. Storing the size of an automatic popup would fix
  // it and cut off later, larger content.
  if (FPopupWindow && FPopupWindow->Sizeable && FPopupSizeChanged) {
    int AWidth = FPopupWindow->Width(), AHeight = FPopupWindow->Height();
    if (TqcCustomDropDownEditData* AData = IsInplace() ? DropDownEditData() : nullptr) {
      AData->Initialized = true;
      AData->Width = AWidth;
      AData->Height = AHeight;
    } else {
      // Both setters clamp to the minimums. FPopupSizeKept then marks the values as the user's, so
      // that they outrank AutoSize next time.
      AProperties->SetPopupWidth(AWidth);
      AProperties->SetPopupHeight(AHeight);
      FPopupSizeKept = true;
    }
  }
  FPopupSizeChanged = false;
  // From here on user code would run, and an editor under destruction must not call it.
  if (IsEditorDestroying()) return;
  TqcDestroyWatch AWatch(this);
  if (AProperties->OnCloseUp) AProperties->OnCloseUp(this);
  if (AWatch.Gone()) return;
  if (AProperties->PostOnClose() && AProperties->ImmediatePost && EditModified() && CanPostEditValue() &&
      ValidateEdit(true))
    PostEditValue();
}

bool TqcCustomDropDownEdit::IsDropDownButton(int AIndex) const {
  return AIndex == ActiveProperties()->DropDownButtonIndex();
}

void TqcCustomDropDownEdit::DoButtonDown(int AIndex) {
  TqcCustomMaskEdit::DoButtonDown(AIndex);
  if (!IsDropDownButton(AIndex)) return;
  // (a press that closes the open popup never arrives: the popups' mouse rule
  // takes it, so that it does not open the popup again)
  FButtonClosed = DroppedDown();
  if (FButtonClosed) return;
  DropDown();
}

void TqcCustomDropDownEdit::DoButtonClick(int AIndex) {
  if (IsDropDownButton(AIndex)) {
    FButtonClosed = false;
    // The popup was already opened by the press in DoButtonDown, so the click just raises the
    // event. The base class handles the other buttons.
    EditButtonClick();
    return;
  }
  TqcCustomMaskEdit::DoButtonClick(AIndex);
}

void TqcCustomDropDownEdit::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TqcDestroyWatch AWatch(this);
  TqcCustomMaskEdit::MouseDown(Button, Shift, X, Y);
  if (AWatch.Gone() || Button != mbLeft) return;
  TqcCustomEditViewInfo* AInfo = EditViewInfo();
  // A press on a button is left to DoButtonDown. Counting it as a press on the text as well would
  // ask for the drop-down twice.
  bool AOnButton = false;
  if (AInfo)
    for (int i = 0; i < AInfo->ButtonCount(); ++i)
      if (PtInRect(AInfo->Buttons(i)->VisibleBounds, TPoint{X, Y})) AOnButton = true;
  if (!AOnButton) TextAreaPressed();
}

void TqcCustomDropDownEdit::InnerEditWndProc(TMessage& Message) {
  // The inner edit is a window of its own and gets the mouse messages over the text, so MouseDown
  // does not see them; this is the second way to TextAreaPressed.
  TqcDestroyWatch AWatch(this);
  TqcCustomMaskEdit::InnerEditWndProc(Message);
  if (AWatch.Gone()) return;
  // the text area's press and double click
  if (Message.Msg == WM_LBUTTONDOWN) TextAreaPressed();
  else if (Message.Msg == WM_LBUTTONDBLCLK) TextAreaDoubleClicked();
}

void TqcCustomDropDownEdit::TextAreaPressed() {
  if (ActiveProperties()->DropDownOnClick() && !DroppedDown()) DropDown();
}

void TqcCustomDropDownEdit::SetFocus() {
  // the popup hands the focus back when it hides; the inner edit that still
  // has it keeps it (the container taking it would see every key twice)
  if (TWinControl* AInner = InnerControl(); AInner && AInner->HandleAllocated() && GetFocus() == AInner->Handle())
    return;
  TqcCustomMaskEdit::SetFocus();
}

void TqcCustomDropDownEdit::DoExit() {
  // leaving the editor closes its popup (unless the focus went into it)
  if (DroppedDown() && !FPopupWindow->Focused()) CloseUp(false);
  TqcCustomMaskEdit::DoExit();
}

void TqcCustomDropDownEdit::DoEditKeyDown(Word& Key, TShiftState Shift) {
  const bool AAlt = (Shift & ssAlt) != 0;
  // Alt with an arrow, or F4 alone, toggles the popup, and closing it this way accepts the value.
  // Alt+F4 is passed on because it closes the form.
  if (((Key == VK_UP || Key == VK_DOWN) && AAlt) || (Key == VK_F4 && !AAlt)) {
    TqcEditFlagScope AScope(FKeyInProgress, true);
    if (DroppedDown()) CloseUp(true);
    else DropDown();
    Key = 0;
    return;
  }
  if ((Key == VK_RETURN || Key == VK_ESCAPE) && !AAlt && DroppedDown()) {
    TqcDestroyWatch AWatch(this);
    Word AKey = Key;
    {
      TqcEditFlagScope AScope(FClosingByKeyboard, true);
      // Return accepts only if the popup has a value to give; otherwise it closes the popup as
      // Escape does and the text stays as typed.
      CloseUp(AKey == VK_RETURN && HasPopupValueToAccept());
      if (AWatch.Gone()) return;
    }
    // Closed, the key is still the data binding's to act on (a data-aware one
    // may end its record's editing); the closing took it either way, so that
    // no default or cancel button of the form sees it as well.
    if (!DroppedDown() && DataBinding()) {
      // A copy, because the binding may change the key it is given while the test for Escape below
      // needs the original.
      Word ABindingKey = AKey;
      DataBinding()->ExecuteKey(ABindingKey, Shift);
      if (AWatch.Gone()) return;
    }
    if (AKey == VK_ESCAPE && GetCapture()) ReleaseCapture();
    Key = 0;
    return;
  }
  TqcCustomMaskEdit::DoEditKeyDown(Key, Shift);
}

void TqcCustomDropDownEdit::DoEditKeyPress(char32_t& Key) {
  TqcCustomDropDownEditProperties* AProperties = ActiveProperties();
  // Codes below 32 are control characters such as Backspace or Return and do not open the popup.
  if (Key >= 32 && AProperties->ImmediateDropDown() && !DroppedDown() && HandleAllocated()) {
    TqcDestroyWatch AWatch(this);
    // Sent, not posted, so DropDown has run and its QCM_POPUP message is in the queue when the
    // call returns.
    SendMessage(Handle(), QCM_DROPDOWN, 0, 0);
    if (AWatch.Gone()) return;
    if (AProperties->PopupWindowCapturesFocus() && Key != VK_RETURN && CanDropDown() && GetPopupFocusedControl() &&
        FPopupWindow && FPopupWindow->HandleAllocated()) {
      // Posted behind QCM_POPUP, so the popup is shown and has the focus before the character
      // arrives. The key is cleared, or the editor would take it too. A popup that leaves the
      // focus alone lets the character go into the text.
      PostMessage(FPopupWindow->Handle(), QCM_POPUPFORWARDCHAR, WPARAM(Key), 0);
      Key = 0;
      return;
    }
  }
  TqcCustomMaskEdit::DoEditKeyPress(Key);
}

void TqcCustomDropDownEdit::Dispatch(TMessage& Message) {
  if (Message.Msg == QCM_DROPDOWN) {
    DropDown();
    return;
  }
  TqcCustomMaskEdit::Dispatch(Message);
}

void TqcCustomDropDownEdit::PropertiesChanged(TObject* Sender) {
  TqcCustomMaskEdit::PropertiesChanged(Sender);
  // The pointer is null before ConstructDropDown has run and after the destructor has reset it; a
  // notification can come in at either time.
  if (FPopupLookAndFeel && !IsEditorDestroying()) FPopupLookAndFeel->Synchronize();
}

void TqcCustomDropDownEdit::ContainerStyleChanged(TObject* Sender) {
  TqcCustomMaskEdit::ContainerStyleChanged(Sender);
  // The popup's look is derived from the style, so it follows a style change at once, even while
  // the popup is open.
  if (FPopupLookAndFeel && !IsEditorDestroying()) FPopupLookAndFeel->Synchronize();
}

void TqcCustomDropDownEdit::InitializeViewData(TqcCustomEditViewData* AViewData) {
  TqcCustomMaskEdit::InitializeViewData(AViewData);
  // (popped up counts: the view is made again just before the window shows)
  if (auto* AData = dynamic_cast<TqcCustomDropDownEditViewData*>(AViewData))
    AData->DroppedDown = FPopupWindow && FPopupWindow->IsPopupVisible();
}

void TqcCustomDropDownEdit::Activate(TqcCustomEditData*& AEditData) {
  TqcDestroyWatch AWatch(this);
  TqcCustomMaskEdit::Activate(AEditData);
  if (AWatch.Gone()) return;
  // An in-place editor with ImmediatePopup opens its list as soon as editing begins. The base
  // class has to finish first, as it sets up the edit data from which the popup's size is read.
  if (IsInplace() && ActiveProperties()->ImmediatePopup()) DropDown();
}

TqcCustomEditClass TqcCustomDropDownEditProperties::ContainerClass() { return qcEditClass<TqcCustomDropDownEdit>(); }
