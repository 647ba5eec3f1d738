// Push buttons, check boxes, radio buttons, labels and group boxes, drawn in
// the classic look through the device contexts.
#include "StdCtrls.h"

#include "ComCtrls.h"
#include "StdCtrlsInternal.h"
#include "UxTheme.h"

namespace ButtonsDetail {

// A themed tab control's pane is drawn by the theme, not in a plain colour: a
// check box or radio button on it, and a label that takes its parent's colour,
// show the pane through instead of a rectangle of the control's colour.
bool OnThemedPane(TControl* c, bool AByParentColor) {
  // The theme is opened only to learn whether there is one and is closed at once. A control whose
  // parent is no tab control, or a tab control without a window yet, gets false, and its caller
  // then fills with a plain colour.
  auto* tab = dynamic_cast<TTabControl*>(c->Parent());
  if (!tab || (AByParentColor && !c->ParentColor()) || !tab->HandleAllocated()) return false;
  HTHEME theme = OpenThemeData(tab->Handle(), "TAB");
  if (!theme) return false;
  CloseThemeData(theme);
  return true;
}

// The pane under a windowed control on it: the pane part drawn where it lies,
// in the control's coordinates, clipped to R.
void DrawPaneUnder(TControl* c, HDC dc, const TRect& r) {
  // The unchecked cast relies on OnThemedPane having just returned true for the same control, as
  // PaintCheck ensures.
  auto* tab = static_cast<TTabControl*>(c->Parent());
  HTHEME theme = OpenThemeData(tab->Handle(), "TAB");
  if (!theme) return;
  TRect pane = tab->DisplayRect();
  InflateRect(pane, 4, 4);  // the pane's frame lies outside the display rectangle
  // Moves the pane from the tab control's coordinates to the control's. A display rectangle
  // starting at 4 is inflated to 0, so for a control at Left 20 the pane starts at -20.
  OffsetRect(pane, -c->Left(), -c->Top());
  // The clip must not outlive this call, or the box and caption drawn next would be clipped to R
  // as well.
  int saved = SaveDC(dc);
  IntersectClipRect(dc, r.Left, r.Top, r.Right, r.Bottom);
  DrawThemeBackground(theme, dc, TABP_PANE, 1, &pane, nullptr);
  RestoreDC(dc, saved);
  CloseThemeData(theme);
}

}  // namespace ButtonsDetail

namespace {

bool IsAccel(char32_t key, const String& caption) {
  // Only the key is folded to upper case, so a match needs AccelChar to give its character in
  // upper case. Zero on either side never matches; otherwise a caption without an accelerator
  // would answer to a zero key. Keys from 0x10000 up are compared unfolded, as wint_t may be too
  // narrow for them.
  char32_t a = qmstd::AccelChar(caption);
  if (!a || !key) return false;
  return a == (key < 0x10000 ? char32_t(towupper(wint_t(key))) : key);
}

}  // namespace

// Leaves the font, background mode and text colour changed in the device context, so callers that
// draw more afterwards set what they need again.
void DrawControlText(HDC dc, TFont& font, const String& text, TRect r, UINT format, bool enabled) {
  SelectObject(dc, font.Handle());
  SetBkMode(dc, TRANSPARENT);
  if (enabled) {
    SetTextColor(dc, ColorToRGB(font.Color()));
    DrawText(dc, text, -1, r, format);
    return;
  }
  // Disabled text is embossed: a highlight copy one pixel right and down, then the shadow-coloured
  // text over it. The order matters, as the second copy has to cover the first.
  TRect shifted = r;
  OffsetRect(shifted, 1, 1);
  SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
  DrawText(dc, text, -1, shifted, format);
  SetTextColor(dc, GetSysColor(COLOR_BTNSHADOW));
  DrawText(dc, text, -1, r, format);
}

// ---------------------------------------------------------------- TButtonControl

TButtonControl::TButtonControl(TComponent* AOwner) : TCustomControl(AOwner) {
  ControlStyle = csSetCaption | csCaptureMouse | csDoubleClicks | csOpaque;
  SetColor(clBtnFace);
  SetTabStop(true);
}

void TButtonControl::CreateParams(TCreateParams& P) {
  TCustomControl::CreateParams(P);
  P.Style |= FButtonStyle;
  if (WordWrap) P.Style |= BS_MULTILINE;
}

void TButtonControl::SetPressed(bool v) {
  // Returning on an unchanged value keeps mouse moves and repeated key downs from repainting the
  // button each time.
  if (FPressed == v) return;
  FPressed = v;
  Invalidate();
}

void TButtonControl::Paint() {
  HDC dc = Canvas().Handle();
  TRect r = ClientRect();
  // The live window style is preferred to the field, so a style changed directly on the window
  // also decides how the button is drawn.
  DWORD style = HandleAllocated() ? DWORD(GetWindowLongPtr(FHandle, GWL_STYLE)) : FButtonStyle;
  if ((style & BS_TYPEMASK) == BS_OWNERDRAW) {
    TDrawItemStruct dis;
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = UINT(GetWindowLongPtr(FHandle, GWL_ID));
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = (FPressed ? UINT(ODS_SELECTED) : 0) | (Enabled() ? 0 : UINT(ODS_DISABLED)) | (Focused() ? UINT(ODS_FOCUS) : 0);
    dis.hwndItem = FHandle;
    dis.hDC = dc;
    dis.rcItem = r;
    int saved = SaveDC(dc);
    // The control sends the draw request to itself. The structure lives on the stack, so a handler
    // may use it only during the call; the saved state undoes whatever the handler selects into
    // the context.
    Perform(CN_DRAWITEM, WPARAM(dis.CtlID), LPARAM(&dis));
    RestoreDC(dc, saved);
    return;
  }
  int saved = SaveDC(dc);
  PaintButton(dc, r);
  RestoreDC(dc, saved);
}

void TButtonControl::WMLButtonDown(TWMMouse& M) {
  bool destroyed = false;
  // The inherited handler can run code that destroys this control. The flag then reads true and no
  // member may be touched, not even to unregister. If the control survives, the flag must be
  // unregistered, since it points into this stack frame.
  RegisterDestroyFlag(&destroyed);
  TCustomControl::WMLButtonDown(M);
  if (destroyed) return;
  UnregisterDestroyFlag(&destroyed);
  if (!Enabled()) return;
  if (CanFocus() && !Focused()) SetFocus();
  FTracking = true;
  SetPressed(true);
}

void TButtonControl::WMLButtonDblClk(TWMMouse& M) {
  // a second press of a button is a press, not a double click
  TMessage down(WM_LBUTTONDOWN, M.WParam, M.LParam);
  WMLButtonDown(down);
}

void TButtonControl::WMMouseMove(TWMMouse& M) {
  TCustomControl::WMMouseMove(M);
  // While the mouse button is held, the pressed look follows the pointer: dragging off the button
  // releases it and dragging back presses it again. FTracking stays set meanwhile.
  if (FTracking) SetPressed(ClientRect().Contains(M.Pos()));
}

void TButtonControl::WMLButtonUp(TWMMouse& M) {
  // Both states are read before they are cleared, and cleared before the inherited handler runs
  // foreign code. A click needs a press that began here, a button still pressed and a release
  // inside. UserClick comes last because it may destroy the control.
  bool wasTracking = FTracking, inside = FPressed;
  FTracking = false;
  SetPressed(false);
  bool destroyed = false;
  RegisterDestroyFlag(&destroyed);
  TCustomControl::WMLButtonUp(M);
  if (destroyed) return;
  UnregisterDestroyFlag(&destroyed);
  if (wasTracking && inside && ClientRect().Contains(M.Pos())) UserClick();
}

void TButtonControl::WMKeyDown(TWMKey& M) {
  if (M.CharCode() == VK_SPACE && Enabled()) {
    // Space only presses here; the click follows in WMKeyUp. Auto-repeat sends more key downs,
    // which SetPressed ignores.
    SetPressed(true);
    M.Result = 0;
  }
  TCustomControl::WMKeyDown(M);
}

void TButtonControl::WMKeyUp(TWMKey& M) {
  // Read before SetPressed clears it. If the focus left while space was down, WMKillFocus has
  // already cleared FPressed and the key up makes no click.
  bool click = M.CharCode() == VK_SPACE && FPressed;
  if (click) SetPressed(false);
  bool destroyed = false;
  RegisterDestroyFlag(&destroyed);
  TCustomControl::WMKeyUp(M);
  if (destroyed) return;
  UnregisterDestroyFlag(&destroyed);
  if (click) UserClick();
}

void TButtonControl::WMSetFocus(TWMSetFocus& M) {
  TCustomControl::WMSetFocus(M);
  Invalidate();
}

void TButtonControl::WMKillFocus(TWMKillFocus& M) {
  // Losing the focus cancels a press under way: a later mouse release finds FTracking false and
  // does not click.
  FTracking = false;
  if (FPressed) SetPressed(false);
  TCustomControl::WMKillFocus(M);
  Invalidate();
}

void TButtonControl::CMDialogChar(TMessage& M) {
  if (IsAccel(char32_t(M.WParam), Caption()) && CanFocus()) {
    SetFocus();
    // SetFocus may not succeed, for instance when an exit handler moves the focus elsewhere, so
    // the click depends on the focus having arrived.
    if (Focused()) UserClick();
    M.Result = 1;
    return;
  }
  TCustomControl::CMDialogChar(M);
}

void TButtonControl::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case BM_GETCHECK: M.Result = GetCheck(); return;
    case BM_SETCHECK: SetCheck(LRESULT(M.WParam)); M.Result = 0; return;
    case BM_GETSTATE:
      // The parts are separate bits: a checked, pushed and focused button answers 1 | 4 | 8 = 13.
      M.Result = GetCheck() | (FPressed ? int(BST_PUSHED) : 0) | (HandleAllocated() && Focused() ? int(BST_FOCUS) : 0);
      return;
    case BM_SETSTATE: SetPressed(M.WParam != 0); M.Result = 0; return;
    case BM_CLICK: UserClick(); M.Result = 0; return;
    case BM_SETSTYLE:
      // The low word holds the button style and the high word the general window style, which must
      // survive. A window style of 0x50010000 with a new style of 0x000B becomes 0x5001000B, and
      // Paint then takes the owner-draw path.
      FButtonStyle = DWORD(M.WParam) & 0xFFFF;
      if (HandleAllocated()) {
        DWORD st = DWORD(GetWindowLongPtr(FHandle, GWL_STYLE));
        SetWindowLongPtr(FHandle, GWL_STYLE, LONG_PTR((st & ~DWORD(0xFFFF)) | FButtonStyle));
        if (M.LParam) Invalidate();
      }
      M.Result = 0;
      return;
    case WM_GETDLGCODE: M.Result = DLGC_BUTTON; return;
    default: break;
  }
  TCustomControl::Dispatch(M);
}

// ---------------------------------------------------------------- TCustomButton

TCustomButton::TCustomButton(TComponent* AOwner) : TButtonControl(AOwner) {
  SetBounds(0, 0, 75, 25);
}

void TCustomButton::SetDefault(bool v) {
  if (FDefault == v) return;
  FDefault = v;
  Invalidate();
}

void TCustomButton::Click() {
  // The form gets the modal result before the inherited Click, so code run by the click can still
  // replace it. A ModalResult of zero is written too.
  if (TCustomForm* f = GetParentForm(this)) f->SetModalResult(ModalResult);
  TButtonControl::Click();
}

namespace {

// The button Enter presses: the focused button, else the default one.
bool IsActiveButton(TCustomButton* b) {
  // A focused push button takes the role from the default one. A check box, radio button or edit
  // with the focus is no TCustomButton, so the default button keeps it; so does having no focused
  // control.
  TWinControl* focus = FindControl(GetFocus());
  if (auto* fb = dynamic_cast<TCustomButton*>(focus)) return fb == b;
  return b->Default();
}

}  // namespace

void TCustomButton::CMDialogKey(TMessage& M) {
  // GetKeyState is negative while a key is down, so plain means that Shift, Ctrl and Alt are all
  // up.
  bool plain = GetKeyState(VK_SHIFT) >= 0 && GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0;
  if (plain && ((M.WParam == VK_RETURN && IsActiveButton(this)) || (M.WParam == VK_ESCAPE && Cancel)) &&
      CanFocus()) {
    Click();
    M.Result = 1;
    return;
  }
  TButtonControl::CMDialogKey(M);
}

void TCustomButton::Dispatch(TMessage& M) {
  if (M.Msg == WM_GETDLGCODE) {
    M.Result = DLGC_BUTTON | (IsActiveButton(this) ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
    return;
  }
  TButtonControl::Dispatch(M);
}

void TCustomButton::PaintButton(HDC dc, TRect r) {
  bool focused = HandleAllocated() && Focused();
  // The dark frame of the active button shows only while its form is active. It takes one pixel
  // from r, so a button of 75 by 25 has its face at (1, 1, 74, 24) and its text area at (3, 3, 72,
  // 22).
  bool active = HandleAllocated() && IsActiveButton(this) && GetParentForm(this) &&
                GetParentForm(this)->Active();
  if (active || focused) {
    FrameRect(dc, r, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(r, -1, -1);
  }
  DrawFrameControl(dc, r, DFC_BUTTON, DFCS_BUTTONPUSH | (Pressed() ? UINT(DFCS_PUSHED) : 0));
  TRect text = r;
  InflateRect(text, -2, -2);
  if (Pressed()) OffsetRect(text, 1, 1);
  UINT fmt = DT_CENTER | (WordWrap ? DT_WORDBREAK : DT_SINGLELINE | DT_VCENTER);
  if (WordWrap) {
    // centred vertically as a block of lines
    TRect calc = text;
    SelectObject(dc, Font().Handle());
    DrawText(dc, Caption(), -1, calc, fmt | DT_CALCRECT);
    // DT_VCENTER works on single lines only, so wrapped text is measured and moved down by half
    // the spare height: 41 pixels of room for 26 of text give 7. Text too tall for the button
    // starts at the top instead.
    int dy = (text.Height() - calc.Height()) / 2;
    if (dy > 0) text.Top += dy;
  }
  DrawControlText(dc, Font(), Caption(), text, fmt, Enabled());
  if (focused) {
    TRect fr = r;
    InflateRect(fr, -3, -3);
    // DrawControlText left its own text colour in the context, so both colours are set again for
    // the focus rectangle.
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    DrawFocusRect(dc, fr);
  }
}

// ---------------------------------------------------------------- check box and radio button

namespace {

constexpr int kBoxSize = 13;

// The check mark or radio circle and the caption beside it.
void PaintCheck(TButtonControl* c, HDC dc, TRect r, UINT kind, UINT state, bool boxRight, bool wordWrap,
                TFont& font, const String& caption, bool enabled, bool focused, TColor color) {
  // With false, a check box or radio button shows the pane even when it has a colour of its own; a
  // label passes true and keeps its colour.
  if (ButtonsDetail::OnThemedPane(c, false)) {
    ButtonsDetail::DrawPaneUnder(c, dc, r);
  } else {
    HBRUSH back = CreateSolidBrush(ColorToRGB(color));
    FillRect(dc, r, back);
    DeleteObject(static_cast<void*>(back));
  }
  // At a height of 17 the 13-pixel box starts at 2. With the box on the left the caption begins at
  // 17, after a gap of 4; with it on the right and a width of 97, the box begins at 84 and the
  // caption ends at 80.
  int top = r.Top + (r.Height() - kBoxSize) / 2;
  TRect box = boxRight ? Bounds(r.Right - kBoxSize, top, kBoxSize, kBoxSize) : Bounds(r.Left, top, kBoxSize, kBoxSize);
  DrawFrameControl(dc, box, DFC_BUTTON, kind | state | (enabled ? 0 : UINT(DFCS_INACTIVE)));
  TRect text = boxRight ? TRect(r.Left, r.Top, r.Right - kBoxSize - 4, r.Bottom)
                        : TRect(r.Left + kBoxSize + 4, r.Top, r.Right, r.Bottom);
  UINT fmt = wordWrap ? DT_WORDBREAK : DT_SINGLELINE | DT_VCENTER;
  if (boxRight) fmt |= DT_RIGHT;
  DrawControlText(dc, font, caption, text, fmt, enabled);
  if (focused && !caption.empty()) {
    TRect calc = text;
    SelectObject(dc, font.Handle());
    // Measured without centring and right alignment, so the result serves as a plain size; the
    // next lines place the rectangle where the caption was drawn.
    DrawText(dc, caption, -1, calc, (fmt & ~UINT(DT_VCENTER | DT_RIGHT)) | DT_CALCRECT);
    int w = calc.Width(), h = calc.Height();
    TRect fr = wordWrap ? calc : Bounds(boxRight ? text.Right - w : text.Left, text.Top + (text.Height() - h) / 2, w, h);
    InflateRect(fr, 1, 1);
    // A right-aligned caption wider than its space would push the rectangle out on the left: a
    // right end of 80 and a width of 90 give -11 after inflating, which becomes 0.
    fr.Left = std::max(fr.Left, r.Left);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    SetBkColor(dc, ColorToRGB(color));
    DrawFocusRect(dc, fr);
  }
}

}  // namespace

TCustomCheckBox::TCustomCheckBox(TComponent* AOwner) : TButtonControl(AOwner) {
  FButtonStyle = BS_3STATE;
  SetBounds(0, 0, 97, 17);
}

void TCustomCheckBox::SetState(TCheckBoxState v) {
  if (FState == v) return;
  FState = v;
  Invalidate();
  // Click is raised for every change, also one made by code or by BM_SETCHECK, and after the state
  // is stored, so a handler sees the new state.
  Click();
}

LRESULT TCustomCheckBox::GetCheck() const {
  return FState == cbChecked ? BST_CHECKED : FState == cbGrayed ? BST_INDETERMINATE : BST_UNCHECKED;
}

void TCustomCheckBox::SetCheck(LRESULT v) {
  SetState(v == BST_CHECKED ? cbChecked : v == BST_INDETERMINATE ? cbGrayed : cbUnchecked);
}

void TCustomCheckBox::UserClick() {
  // With AllowGrayed the cycle is unchecked, grayed, checked, unchecked. Without it a click
  // toggles, and a grayed state set by code goes to checked. SetState raises the click, so none is
  // raised here.
  switch (FState) {
    case cbUnchecked: SetState(AllowGrayed ? cbGrayed : cbChecked); break;
    case cbChecked: SetState(cbUnchecked); break;
    case cbGrayed: SetState(cbChecked); break;
  }
}

void TCustomCheckBox::PaintButton(HDC dc, TRect r) {
  UINT state = (FState == cbChecked ? UINT(DFCS_CHECKED) : 0) | (FState == cbGrayed ? UINT(DFCS_BUTTON3STATE | DFCS_CHECKED) : 0) |
               (Pressed() ? UINT(DFCS_PUSHED) : 0);
  PaintCheck(this, dc, r, DFCS_BUTTONCHECK, state, Alignment == taLeftSide, WordWrap, Font(), Caption(), Enabled(),
             HandleAllocated() && Focused(), Color());
}

TRadioButton::TRadioButton(TComponent* AOwner) : TButtonControl(AOwner) {
  FButtonStyle = BS_RADIOBUTTON;
  SetBounds(0, 0, 113, 17);
}

void TRadioButton::SetChecked(bool v) {
  if (FChecked == v) return;
  FChecked = v;
  // The tab stop follows the check, so Tab enters a group at its checked button.
  SetTabStop(v);
  Invalidate();
  // Unchecking ends here, without Click. This also ends the recursion below: siblings are set to
  // false and never reach the loop.
  if (!v) return;
  // The group is the radio buttons directly on the same parent. They are cleared before Click, so
  // a handler finds the group settled.
  if (TWinControl* p = Parent())
    for (int i = 0; i < p->ControlCount(); ++i)
      if (auto* rb = dynamic_cast<TRadioButton*>(p->Controls(i)); rb && rb != this) rb->SetChecked(false);
  Click();
}

void TRadioButton::PaintButton(HDC dc, TRect r) {
  UINT state = (FChecked ? UINT(DFCS_CHECKED) : 0) | (Pressed() ? UINT(DFCS_PUSHED) : 0);
  PaintCheck(this, dc, r, DFCS_BUTTONRADIO, state, Alignment == taLeftSide, WordWrap, Font(), Caption(), Enabled(),
             HandleAllocated() && Focused(), Color());
}

// ---------------------------------------------------------------- TCustomLabel

TCustomLabel::TCustomLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
  ControlStyle = csSetCaption | csClickEvents | csDoubleClicks | csReplicatable | csOpaque;
  SetBounds(0, 0, 65, 17);
  SetParentColor(true);
}

UINT TCustomLabel::DrawTextFlags() const {
  // Shared by Paint and AdjustBounds, so that text is measured with the flags it is drawn with.
  UINT f = DT_EXPANDTABS;
  if (FAlignment == taRightJustify) f |= DT_RIGHT;
  else if (FAlignment == taCenter) f |= DT_CENTER;
  if (FWordWrap) f |= DT_WORDBREAK;
  if (!FShowAccelChar) f |= DT_NOPREFIX;
  return f;
}

void TCustomLabel::Paint() {
  HDC dc = Canvas().Handle();
  TRect r = ClientRect();
  // on a themed pane the parent has just drawn the pane under the label
  if (!FTransparent && !ButtonsDetail::OnThemedPane(this, true)) {
    HBRUSH b = CreateSolidBrush(ColorToRGB(Color()));
    FillRect(dc, r, b);
    DeleteObject(static_cast<void*>(b));
  }
  String text = Caption();
  // an empty line would give no height; a label keeps one line
  if (text.empty() || (FShowAccelChar && text == "&")) return;
  TRect calc = r;
  UINT flags = DrawTextFlags();
  if (FLayout != tlTop) {
    SelectObject(dc, Font().Handle());
    DrawText(dc, text, -1, calc, flags | DT_CALCRECT);
    // The text is placed by hand since it may have several lines. In a label 40 high with text 13
    // high, the bottom layout moves it down by 27 and the centred one by 13.
    int dy = FLayout == tlBottom ? r.Height() - calc.Height() : (r.Height() - calc.Height()) / 2;
    r.Top += dy;
  }
  DrawControlText(dc, Font(), text, r, flags, Enabled());
}

void TCustomLabel::AdjustBounds() {
  if (!FAutoSize) return;
  const String caption = Caption();
  const String text = caption.empty() ? String(" ") : caption;  // an empty label keeps one line's height
  qmstd::TMeasureDC m(Font().Handle());
  // Wrapped text is measured within the present width; otherwise the width starts at zero and
  // comes from the text.
  TRect r(0, 0, FWordWrap ? Width() : 0, 0);
  DrawText(m.dc(), text, -1, r, DrawTextFlags() | DT_CALCRECT);
  int x = Left();
  // Keeps the right edge, or below the middle, in place while the width changes. This needs the
  // old bounds, before SetBounds: Left 10 and Width 65 with text 40 wide give 35, and the right
  // edge stays at 75.
  if (FAlignment == taRightJustify && !FWordWrap) x = Left() + Width() - r.Width();
  else if (FAlignment == taCenter && !FWordWrap) x = Left() + (Width() - r.Width()) / 2;
  SetBounds(x, Top(), r.Width(), r.Height());
}

void TCustomLabel::SetAlignment(TAlignment v) {
  if (FAlignment == v) return;
  FAlignment = v;
  Invalidate();
}

void TCustomLabel::SetLayout(TTextLayout v) {
  if (FLayout == v) return;
  FLayout = v;
  Invalidate();
}

void TCustomLabel::SetWordWrap(bool v) {
  if (FWordWrap == v) return;
  FWordWrap = v;
  AdjustBounds();
  Invalidate();
}

void TCustomLabel::SetShowAccelChar(bool v) {
  if (FShowAccelChar == v) return;
  FShowAccelChar = v;
  AdjustBounds();
  Invalidate();
}

void TCustomLabel::SetTransparent(bool v) {
  if (FTransparent == v) return;
  FTransparent = v;
  // The flag must agree with Paint: a transparent label fills no background, so it may not claim
  // to cover what lies under it.
  if (v) ControlStyle &= ~csOpaque;
  else ControlStyle |= csOpaque;
  Invalidate();
}

void TCustomLabel::SetAutoSize(bool v) {
  if (FAutoSize == v) return;
  FAutoSize = v;
  AdjustBounds();
}

void TCustomLabel::CMTextChanged(TMessage& M) {
  TGraphicControl::CMTextChanged(M);
  AdjustBounds();
  // A new text of the same size leaves the bounds as they were, so the repaint is asked for
  // explicitly.
  Invalidate();
}

void TCustomLabel::CMFontChanged(TMessage& M) {
  TGraphicControl::CMFontChanged(M);
  AdjustBounds();
}

void TCustomLabel::Dispatch(TMessage& M) {
  if (M.Msg == CM_DIALOGCHAR) {
    // A label takes no focus itself but hands its accelerator to FocusControl. The result is set
    // only when the key was used.
    if (FocusControl && Enabled() && FShowAccelChar && IsAccel(char32_t(M.WParam), Caption()) &&
        FocusControl->CanFocus()) {
      FocusControl->SetFocus();
      M.Result = 1;
    }
    return;
  }
  TGraphicControl::Dispatch(M);
}

// ---------------------------------------------------------------- TCustomGroupBox

TCustomGroupBox::TCustomGroupBox(TComponent* AOwner) : TCustomControl(AOwner) {
  ControlStyle = csAcceptsControls | csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks | csReplicatable;
  SetBounds(0, 0, 185, 105);
  SetParentColor(true);
}

void TCustomGroupBox::AdjustClientRect(TRect& Rect) {
  TCustomControl::AdjustClientRect(Rect);
  qmstd::TMeasureDC m(Font().Handle());
  int h = qmstd::LineHeight(m.dc());
  // Keeps aligned children below the caption line and off the frame. If the inherited step leaves
  // 185 by 105 whole, a line height of 13 gives (1, 14, 184, 104).
  Rect.Top += h;
  InflateRect(Rect, -1, -1);
}

void TCustomGroupBox::Paint() {
  HDC dc = Canvas().Handle();
  TRect r = ClientRect();
  HBRUSH b = CreateSolidBrush(ColorToRGB(Color()));
  FillRect(dc, r, b);
  // The font must be selected before LineHeight, which measures with the font in the context.
  SelectObject(dc, Font().Handle());
  int h = qmstd::LineHeight(dc);
  // The top edge runs through the middle of the caption line, at 6 for a line height of 13. The
  // fill behind the caption then cuts the gap in it, so the frame has to be drawn first.
  TRect frame(r.Left, r.Top + h / 2, r.Right, r.Bottom);
  DrawEdge(dc, frame, EDGE_ETCHED, BF_RECT);
  String text = Caption();
  if (!text.empty()) {
    TRect t(8, 0, 0, h);
    DrawText(dc, text, -1, t, DT_SINGLELINE | DT_CALCRECT);
    // A long caption is cut 8 pixels before the right edge, matching its start at 8, so the
    // frame's corner stays visible.
    t.Right = std::min(t.Right, r.Right - 8);
    TRect bg = t;
    InflateRect(bg, 1, 0);
    FillRect(dc, bg, b);
    DrawControlText(dc, Font(), text, t, DT_SINGLELINE | DT_LEFT, Enabled());
  }
  // Deleted only here because the brush also fills the gap behind the caption.
  DeleteObject(static_cast<void*>(b));
}

void TCustomGroupBox::CMTextChanged(TMessage& M) {
  TCustomControl::CMTextChanged(M);
  Invalidate();
}
