// The check box editor: properties, view data and view info, and the control.
#include "editors/qcCheckBox.h"

#include <algorithm>

#include "controls/qcEditConsts.h"
#include "controls/qcUxTheme.h"
#include "controls/qcVariants.h"
#include "platform/gui/Graphics.h"
#include "platform/rtl/Streaming.h"

namespace qcCheckBoxImpl {

// Comparison of edit values: nothing a value holds makes it raise, and a value
// that cannot be compared is unequal.
bool ValuesEqual(const Variant& A, const Variant& B) {
  try {
    return qcVarEquals(A, B);
  } catch (...) {
    return false;
  }
}

// The caption as it is measured: "&&" is one ampersand, a single one marks the
// next character and takes no room, a trailing one is shown as an underscore.
String RemoveAccelChars(const String& S) {
  // Copies character by character and looks ahead one place at each ampersand. For example, "A&&B
  // &Save&" becomes "A&B Save_".
  String R;
  R.reserve(S.size());
  for (size_t i = 0; i < S.size(); ++i) {
    if (S[i] != '&') {
      R += S[i];
    } else if (i + 1 == S.size()) {
      R += '_';
    } else if (S[i + 1] == '&') {
      R += '&';
      // Steps over the second half of the pair so that it is not read as a new marker: "&&&x"
      // gives "&x".
      ++i;
    }
  }
  return R;
}

// The character the caption's single ampersand marks, upper-cased (ASCII), or 0.
char32_t AccelChar(const String& S) {
  // The loop stops one short of the end, so a trailing ampersand marks nothing, and an empty or
  // one-character caption gives 0. The first single ampersand wins.
  for (size_t i = 0; i + 1 < S.size(); ++i) {
    if (S[i] != '&') continue;
    if (S[i + 1] == '&') {
      // A pair must be skipped whole, otherwise its second half would mark the next character:
      // "A&&B&c" gives 'C', not 'B'.
      ++i;
      continue;
    }
    // std::toupper accepts only values in the unsigned char range, so a plain char could reach it
    // negative. Bytes from 0x80 up are returned without case conversion.
    unsigned char c = static_cast<unsigned char>(S[i + 1]);
    return c < 0x80 ? char32_t(std::toupper(c)) : char32_t(c);
  }
  return 0;
}

// Calculate uses this for in-place editors, whose box border follows the look and feel kind. A
// standalone editor takes the border style of its own style object instead.
TqcEditBorderStyle BorderStyleOfKind(TqcLookAndFeelKind AKind) {
  switch (AKind) {
    case lfFlat: return ebsFlat;
    case lfUltraFlat: return ebsUltraFlat;
    default: return ebs3D;
  }
}

// Nothing is clamped: a rectangle narrower than twice D comes out with a negative width. Calculate
// relies on its later size test to turn such a caption area into an empty one.
TRect InsetBy(const TRect& R, int D) { return TRect(R.Left + D, R.Top + D, R.Right - D, R.Bottom - D); }

}  // namespace qcCheckBoxImpl

using qcCheckBoxImpl::ValuesEqual;

// ================================================================ enumerations

const TTypeInfo* TypeInfo_TqcCheckBoxState() {
  // Built on the first call and kept for the rest of the run, so the returned pointer stays valid
  // and is the same for every caller.
  static const TTypeInfo AInfo = MakeEnumTypeInfo("TqcCheckBoxState", {"cbsUnchecked", "cbsChecked", "cbsGrayed"});
  return &AInfo;
}

const TTypeInfo* TypeInfo_TqcCheckBoxNullValueShowingStyle() {
  static const TTypeInfo AInfo =
      MakeEnumTypeInfo("TqcCheckBoxNullValueShowingStyle", {"nssUnchecked", "nssInactive", "nssGrayedChecked"});
  return &AInfo;
}

// ================================================================ view info

int TqcCustomCheckBoxViewInfo::CaptionTextFlags() const {
  // One line centred vertically, or wrapped; left-aligned, or centred with the
  // box; the accelerator underlined.
  int AFlags = qcShowPrefix | qcAlignVCenter | (Alignment == taCenter ? qcAlignHCenter : qcAlignLeft);
  // Calculate measures the caption with these flags and Paint draws with them, so the focus
  // rectangle fits the text as drawn. Changing them for one use only would separate the two.
  return AFlags | (MultiLine ? qcWordBreak : qcSingleLine);
}

// Gathers what Calculate has already decided into the form DrawEditCheck takes. A new setting that
// affects how the box looks has to be carried across here too.
TqcCheckPaintInfo TqcCustomCheckBoxViewInfo::CheckPaintInfo() const {
  TqcCheckPaintInfo AInfo;
  AInfo.Bounds = CheckBoxRect;
  AInfo.State = State;
  AInfo.ButtonState = CheckBoxButtonState;
  AInfo.BorderStyle = CheckBorderStyle;
  AInfo.BorderColor = CheckBorderColor;
  AInfo.BackgroundColor = BackgroundColor();
  AInfo.NullStyle = NullStyle;
  AInfo.ThemedState = CheckBoxThemedState;
  AInfo.Glyph = Glyph;
  AInfo.GlyphCount = GlyphCount;
  return AInfo;
}

// Paints from back to front: background, box, caption, then focus rectangle. It works only from
// the fields Calculate filled in and does not go back to the properties or the edit value.
void TqcCustomCheckBoxViewInfo::Paint(TqcCanvas& ACanvas) {
  if (!Transparent) ACanvas.FillRect(Bounds, BackgroundColor());
  DrawEditCheck(ACanvas, CheckPaintInfo());
  // Font is null when the editor has no style, and CaptionRect is empty when the box is centred or
  // leaves no room. Either way only the text is left out.
  if (!Caption.empty() && !CaptionRect.IsEmpty() && Font) {
    ACanvas.SetFont(Font);
    ACanvas.GetFont().SetColor(TextColor);
    // The clear brush keeps the text from filling its own background over what is already painted.
    // It is set back to solid below for whatever draws next.
    ACanvas.GetBrush().SetStyle(bsClear);
    // A caption longer than its room is cut at CaptionRect instead of running over the box. The
    // saved region has to be restored before the focus rectangle, which can reach one pixel beyond
    // the caption.
    ACanvas.SaveClipRegion();
    ACanvas.IntersectClipRect(CaptionRect);
    ACanvas.DrawText(Caption, CaptionRect, CaptionTextFlags(), Enabled);
    ACanvas.RestoreClipRegion();
    ACanvas.GetBrush().SetStyle(bsSolid);
  }
  if (Focused && !IsInplace && !FocusRect.IsEmpty()) {
    // Colour and brush are set afresh because the caption step, when it runs, leaves TextColor in
    // the canvas font.
    ACanvas.GetFont().SetColor(clBtnText);
    ACanvas.SetBrushColor(BackgroundColor());
    ACanvas.DrawFocusRect(FocusRect);
  }
}

void TqcCustomCheckBoxViewInfo::Assign(const TqcContainerViewInfo& Source) {
  TqcCustomEditViewInfo::Assign(Source);
  // A source of another view info class still passes on the base part, and the fields below then
  // keep their current values. Any field added to this class needs a line here.
  auto* ASource = dynamic_cast<const TqcCustomCheckBoxViewInfo*>(&Source);
  if (!ASource) return;
  CheckBoxRect = ASource->CheckBoxRect;
  CaptionRect = ASource->CaptionRect;
  FocusRect = ASource->FocusRect;
  CheckBoxButtonState = ASource->CheckBoxButtonState;
  State = ASource->State;
  CheckBorderStyle = ASource->CheckBorderStyle;
  CheckBoxThemedState = ASource->CheckBoxThemedState;
  Alignment = ASource->Alignment;
  // Only the pointer is copied. The bitmap stays with the properties object that owns it, so both
  // view infos refer to the same glyph.
  Glyph = ASource->Glyph;
  GlyphCount = ASource->GlyphCount;
  FullFocusRect = ASource->FullFocusRect;
  NullStyle = ASource->NullStyle;
  IsParentBackground = ASource->IsParentBackground;
  Caption = ASource->Caption;
  MultiLine = ASource->MultiLine;
  Font = ASource->Font;
  TextColor = ASource->TextColor;
  CheckBorderColor = ASource->CheckBorderColor;
}

void TqcCustomCheckBoxViewInfo::Offset(int DX, int DY) {
  // The base moves its own rectangles. These three have to move by the same distance, or the box,
  // caption and focus frame would be painted where they stood before.
  TqcCustomEditViewInfo::Offset(DX, DY);
  OffsetRect(CheckBoxRect, DX, DY);
  OffsetRect(CaptionRect, DX, DY);
  OffsetRect(FocusRect, DX, DY);
}

// Compares this view info with the earlier one and invalidates only what differs. Moving the mouse
// onto the box, from cbbsNormal to cbbsHot, redraws the box area and leaves the caption alone.
bool TqcCustomCheckBoxViewInfo::Repaint(TWinControl* AControl, const TqcCustomEditViewInfo* AOld) {
  bool AResult = TqcCustomEditViewInfo::Repaint(AControl, AOld);
  auto* AOldCheck = dynamic_cast<const TqcCustomCheckBoxViewInfo*>(AOld);
  // With no earlier info, or one of another class, there is nothing to compare, so the base result
  // stands. The dynamic_cast also yields null for a null AOld.
  if (!AOldCheck) return AResult;
  if (AOldCheck->CheckBoxButtonState != CheckBoxButtonState || AOldCheck->State != State ||
      AOldCheck->CheckBoxRect != CheckBoxRect) {
    TRect R;
    // The union covers the old and the new place of the box, so a moved box is erased where it was
    // as well as drawn where it is.
    UnionRect(R, CheckBoxRect, AOldCheck->CheckBoxRect);
    qcInvalidateWinControlRect(AControl, R, false);
    AResult = true;
  }
  // These changes can affect any part of the editor, so the whole of Bounds is invalidated, even
  // when the box area already was.
  if (AOldCheck->Focused != Focused || AOldCheck->Caption != Caption || AOldCheck->FocusRect != FocusRect) {
    qcInvalidateWinControlRect(AControl, Bounds, false);
    AResult = true;
  }
  return AResult;
}

// ================================================================ view data

TSize TqcCustomCheckBoxViewData::GetCheckSize(TqcCanvas* ACanvas) const {
  // Tries three sources in turn: the user's glyph, the theme's check box part, and the measured
  // standard size. Calculate and GetEditConstantPartSize both ask here, so layout and auto-size
  // agree on the box.
  auto* AProperties = static_cast<TqcCustomCheckBoxProperties*>(Properties());
  // HasGlyph is asked first because Glyph() creates an empty bitmap when there is none. The count
  // test guards the division: a strip 78 pixels wide and 13 high with a count of 6 gives 13 by 13.
  if (AProperties && AProperties->HasGlyph() && IsGlyphAssigned(AProperties->Glyph()) &&
      AProperties->GlyphCount() >= 1)
    return TSize{AProperties->Glyph()->Width() / AProperties->GlyphCount(), AProperties->Glyph()->Height()};
  TqcLookAndFeel* ALookAndFeel = Style() ? Style()->LookAndFeel() : nullptr;
  if (ALookAndFeel && AreVisualStylesMustBeUsed(ALookAndFeel->NativeStyle(), totButton)) {
    // A theme that does not open, fails to answer or reports an empty size is no error; control
    // falls through to the standard size.
    if (HTHEME ATheme = OpenTheme(totButton)) {
      TSize ASize{0, 0};
      if (qcUxTheme::GetThemePartSize(ATheme, ACanvas ? ACanvas->GetHandle() : nullptr, BP_CHECKBOX,
                                      CBS_UNCHECKEDNORMAL, nullptr, TS_TRUE, &ASize) == S_OK &&
          ASize.cx > 0 && ASize.cy > 0)
        return ASize;
    }
  }
  return qcGetEditCheckSize();
}

// Works in a fixed order: settings from properties and style, then rectangles, then the button
// state, which needs the box's place, then the focus rectangle, which needs the caption's.
// Properties and style may both be null, and each reading has a fallback.
void TqcCustomCheckBoxViewData::Calculate(TqcCanvas* ACanvas, const TRect& ABounds, const TPoint& P,
                                          TMouseButton AButton, TShiftState AShift, TqcCustomEditViewInfo* AViewInfo,
                                          bool AIsMouseEvent) {
  // Must run first, since the lines below overwrite some of what the base calculation sets, such
  // as the theme part and the background colour.
  TqcCustomEditViewData::Calculate(ACanvas, ABounds, P, AButton, AShift, AViewInfo, AIsMouseEvent);
  auto* AInfo = dynamic_cast<TqcCustomCheckBoxViewInfo*>(AViewInfo);
  if (!AInfo) return;
  auto* AProperties = static_cast<TqcCustomCheckBoxProperties*>(Properties());
  TqcCustomEditStyle* AStyle = Style();
  TqcLookAndFeel* ALookAndFeel = AStyle ? AStyle->LookAndFeel() : nullptr;
  const bool AThemed = ALookAndFeel && AreVisualStylesMustBeUsed(ALookAndFeel->NativeStyle(), totButton);

  // The box itself carries the border; the editor has no frame of its own,
  // and no themed edit colour either.
  AInfo->ThemePart = AInfo->ThemeState = 0;
  AInfo->SetBackgroundColor(GetEditBackgroundColor(AInfo));
  // The state is derived from the edit value at every calculation. Without properties no value can
  // be recognised, so the box shows as grayed.
  AInfo->State = AProperties ? AProperties->GetState(EditValue) : cbsGrayed;
  AInfo->NullStyle = AProperties ? AProperties->NullStyle() : nssGrayedChecked;
  AInfo->FullFocusRect = AProperties && AProperties->FullFocusRect();
  AInfo->MultiLine = AProperties && AProperties->MultiLine();
  // Asking HasGlyph first keeps a mere recalculation from creating an empty bitmap through
  // Glyph().
  AInfo->Glyph = AProperties && AProperties->HasGlyph() ? AProperties->Glyph() : nullptr;
  AInfo->GlyphCount = AProperties ? AProperties->GlyphCount() : 0;
  // In place the box is centred whatever the properties say, and the next line drops the caption.
  AInfo->Alignment = IsInplace() ? taCenter : (AProperties ? AProperties->Alignment()->Horz() : taLeftJustify);
  AInfo->Caption = IsInplace() ? String() : Caption;
  AInfo->Font = AStyle ? AStyle->Font() : nullptr;
  AInfo->TextColor = AInfo->Font ? AInfo->Font->Color() : TColor(clBtnText);
  if (IsInplace())
    AInfo->CheckBorderStyle = qcCheckBoxImpl::BorderStyleOfKind(ALookAndFeel ? ALookAndFeel->Kind() : lfStandard);
  else AInfo->CheckBorderStyle = AStyle ? AStyle->EditBorderStyle() : ebs3D;
  const bool AOwnBorderColor = AStyle && AStyle->IsValueAssigned(csvBorderColor);
  // The style's border colour counts only when it was explicitly assigned; otherwise the box edge
  // uses the system's button shadow colour.
  AInfo->CheckBorderColor = AOwnBorderColor ? AStyle->BorderColor() : TColor(clBtnShadow);

  TRect AContent = ABounds;
  // Example, unthemed and left-aligned with bounds 0,0,121,21 and a 13 pixel box: the content is
  // 2,2,119,19 and the box area 4,4,117,17. The box then spans 4 to 17 both ways and the caption
  // starts at 20. With a theme the second inset is skipped and the box starts at 2.
  if (!IsInplace()) AContent = qcCheckBoxImpl::InsetBy(AContent, 2);
  TRect ABoxArea = AContent;
  if (!IsInplace() && !AThemed) ABoxArea = qcCheckBoxImpl::InsetBy(ABoxArea, 2);
  const TSize ASize = GetCheckSize(ACanvas);
  TRect ABox;
  ABox.Top = ABoxArea.Top + (ABoxArea.Height() - ASize.cy) / 2;
  ABox.Bottom = ABox.Top + ASize.cy;
  TRect ACaption = AContent;
  switch (AInfo->Alignment) {
    case taCenter:
      ABox.Left = ABoxArea.Left + (ABoxArea.Width() - ASize.cx) / 2;
      // A centred box leaves no side for text, so the caption gets no room, and with that there is
      // no focus rectangle either.
      ACaption = TRect();
      break;
    case taRightJustify:
      ABox.Left = ABoxArea.Right - ASize.cx;
      // Mirrors the default case: the box sits at the right edge and the caption ends 3 pixels
      // before it.
      ACaption.Right = ABox.Left - 3;
      break;
    default:
      ABox.Left = ABoxArea.Left;
      ACaption.Left = ABox.Left + ASize.cx + 3;
      break;
  }
  ABox.Right = ABox.Left + ASize.cx;
  AInfo->CheckBoxRect = ABox;
  // In a narrow editor the box can use up all the width and leave a negative caption width. Paint
  // and the focus code below test only for emptiness, so such a result is made empty here.
  AInfo->CaptionRect = ACaption.Width() > 0 && ACaption.Height() > 0 ? ACaption : TRect();
  AInfo->ClientRect = AContent;

  // The box's button state from the keyboard and the mouse.
  TqcCheckBoxButtonState AState;
  const TShiftState AButtons = ssShift | ssAlt | ssCtrl | ssLeft | ssRight | ssMiddle;
  // The first match decides. Disabled beats everything, and a held space bar shows the box pressed
  // wherever the mouse is. After that the mouse has to be over the box itself; the caption does
  // not count.
  if (!Enabled) AState = cbbsDisabled;
  else if (KeyboardPressed) AState = cbbsPressed;
  else if (!PtInRect(ABox, P)) AState = cbbsNormal;
  else if ((AShift & AButtons) == 0) AState = cbbsHot;
  else if ((AShift & AButtons) == ssLeft) {
    // A held left button counts as a press only if this mouse event carries that button or the box
    // was pressed already. A button pressed elsewhere and dragged onto the box leaves it normal.
    const bool AByPress = AIsMouseEvent && AButton == mbLeft;
    AState = AByPress || PrevButtonState == cbbsPressed ? cbbsPressed : cbbsNormal;
  } else {
    // Reached when a modifier key or another mouse button is down, alone or together with the left
    // one. The box is then neither hot nor pressed.
    AState = cbbsNormal;
  }
  AInfo->CheckBoxButtonState = AState;
  AInfo->CheckBoxThemedState = AThemed ? GetCheckBoxThemedState(AInfo->State, AState, AInfo->NullStyle) : 0;

  // The focus rectangle: around the caption's text, or the whole client area.
  AInfo->FocusRect = TRect();
  if (!AInfo->Caption.empty() && !AInfo->CaptionRect.IsEmpty()) {
    if (AInfo->FullFocusRect) {
      AInfo->FocusRect = AContent;
    } else if (ACanvas && AInfo->Font) {
      ACanvas->SetFont(AInfo->Font);
      TRect AText = AInfo->CaptionRect;
      ACanvas->CalculateTextRect(AInfo->Caption, AText, AInfo->CaptionTextFlags());
      // CalculateTextRect has changed AText to the extent of the text. It is cut to the caption
      // area, widened by one pixel so that the frame does not touch the letters, and cut again so
      // that it stays inside the editor.
      IntersectRect(AInfo->FocusRect, AText, AInfo->CaptionRect);
      InflateRect(AInfo->FocusRect, 1, 1);
      IntersectRect(AInfo->FocusRect, AInfo->FocusRect, ABounds);
    }
  }
}

void TqcCustomCheckBoxViewData::GetEditConstantPartSize(TqcCanvas* ACanvas,
                                                        const TqcEditSizeProperties& ASizeProperties, TSize& ASize,
                                                        TSize& AMinContentSize) {
  // The base puts in its own fixed parts, and the box is then added to the width but only sets a
  // minimum for the height. A 13 pixel box without a theme adds 17 to the width and asks for a
  // height of at least 17.
  TqcCustomEditViewData::GetEditConstantPartSize(ACanvas, ASizeProperties, ASize, AMinContentSize);
  const TSize ABox = GetCheckSize(ACanvas);
  TqcLookAndFeel* ALookAndFeel = Style() ? Style()->LookAndFeel() : nullptr;
  const bool AThemed = ALookAndFeel && AreVisualStylesMustBeUsed(ALookAndFeel->NativeStyle(), totButton);
  // Without visual styles the box keeps 2 more pixels on each side.
  const int AMargins = AThemed || IsInplace() ? 0 : 4;
  ASize.cx += ABox.cx + AMargins;
  AMinContentSize.cy = std::max(AMinContentSize.cy, ABox.cy + AMargins);
}

TSize TqcCustomCheckBoxViewData::GetEditContentSize(TqcCanvas* ACanvas, const Variant& AEditValue,
                                                    const TqcEditSizeProperties& ASizeProperties) {
  (void)AEditValue;
  // With no caption to show, or nothing to measure it with, the content is empty and not even the
  // gap after the box is counted.
  if (IsInplace() || Caption.empty() || !ACanvas || !Style() || !Style()->Font()) return TSize{0, 0};
  ACanvas->SetFont(Style()->Font());
  const String AMeasured = qcCheckBoxImpl::RemoveAccelChars(Caption);
  TSize AText = ACanvas->TextExtent(AMeasured);
  auto* AProperties = static_cast<TqcCustomCheckBoxProperties*>(Properties());
  // Three pixels of the allowed width go to the gap, and the first width test keeps the remainder
  // positive. With MaxWidth 100 a text of 150 wraps within 97, and a widest row of 90 gives a
  // content width of 93.
  if (AProperties && AProperties->MultiLine() && ASizeProperties.MaxWidth > 3 && AText.cx > ASizeProperties.MaxWidth - 3) {
    // A wrapping caption takes the rows it needs within the width left.
    TRect ARows(0, 0, ASizeProperties.MaxWidth - 3, 0);
    // The accelerator marks were already removed from AMeasured, so the prefix flag is left out;
    // with it a remaining ampersand would be taken as a mark again.
    ACanvas->CalculateTextRect(AMeasured, ARows, qcWordBreak | qcAlignLeft | qcAlignTop);
    AText = TSize{ARows.Width(), ARows.Height()};
  }
  AText.cx += 3;  // between box and text
  return TSize{std::max(AText.cx, 0), std::max(AText.cy, 0)};
}

// ================================================================ properties

const TClassInfo& TqcCustomCheckBoxProperties::StaticClassInfo() {
  // Publishes no properties of its own. They are published by the derived class, so another
  // descendant can choose a different set.
  static const TClassInfo AInfo = [] {
    TPublisher<TqcCustomCheckBoxProperties> p;
    return p.Build("TqcCustomCheckBoxProperties", &TqcCustomEditProperties::StaticClassInfo());
  }();
  return AInfo;
}

const TClassInfo& TqcCheckBoxProperties::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    using C = TqcCheckBoxProperties;
    // NotStored and StoredWhen qualify the property published just before them, so each such line
    // has to stay directly below its property.
    TPublisher<C> p;
    TqcCustomEditProperties::Publish(p, "Alignment");
    p.Bool("AllowGrayed", &C::AllowGrayed, &C::SetAllowGrayed, 0);
    p.Str("Caption", &C::Caption, &C::SetCaption);
    p.NotStored();  // written by DefineProperties when assigned
    p.Str("DisplayChecked", &C::DisplayChecked, &C::SetDisplayChecked);
    p.StoredWhen(&C::IsDisplayCheckedStored);
    p.Str("DisplayGrayed", &C::DisplayGrayed, &C::SetDisplayGrayed);
    p.StoredWhen(&C::IsDisplayGrayedStored);
    p.Str("DisplayUnchecked", &C::DisplayUnchecked, &C::SetDisplayUnchecked);
    p.StoredWhen(&C::IsDisplayUncheckedStored);
    p.Bool("FullFocusRect", &C::FullFocusRect, &C::SetFullFocusRect, 0);
    // An object that is not a bitmap becomes null in the cast, and SetGlyph then removes the
    // current glyph.
    p.Obj("Glyph", &C::Glyph, [](C& AProperties, TObject* AValue) {
      AProperties.SetGlyph(dynamic_cast<TBitmap*>(AValue));
    }, &TBitmap::StaticClassInfo());
    p.StoredWhen(&C::HasGlyph);
    p.Int("GlyphCount", &C::GlyphCount, &C::SetGlyphCount, 6);
    TqcCustomEditProperties::Publish(p, "ImmediatePost");
    p.Bool("MultiLine", &C::MultiLine, &C::SetMultiLine, 0);
    p.Enum("NullStyle", TypeInfo_TqcCheckBoxNullValueShowingStyle(), &C::NullStyle, [](C& AProperties, int64_t V) {
      AProperties.SetNullStyle(
          TqcCheckBoxNullValueShowingStyle(qcEditCheckEnumValue(TypeInfo_TqcCheckBoxNullValueShowingStyle(), V)));
    }, int64_t(nssGrayedChecked));
    TqcCustomEditProperties::Publish(p, "ReadOnly");
    p.Var("ValueChecked", &C::ValueChecked, &C::SetValueChecked);
    p.StoredWhen(&C::IsValueCheckedStored);
    p.Var("ValueGrayed", &C::ValueGrayed, &C::SetValueGrayed);
    p.StoredWhen(&C::IsValueGrayedStored);
    p.Var("ValueUnchecked", &C::ValueUnchecked, &C::SetValueUnchecked);
    p.StoredWhen(&C::IsValueUncheckedStored);
    return p.Build("TqcCheckBoxProperties", &TqcCustomCheckBoxProperties::StaticClassInfo());
  }();
  return AInfo;
}

// Starts as true for checked, false for unchecked and Null for grayed, with an empty grayed text.
// The Is...Stored methods test against these same defaults, so a default changed here has to be
// changed there as well.
TqcCustomCheckBoxProperties::TqcCustomCheckBoxProperties(TPersistent* AOwner)
    : TqcCustomEditProperties(AOwner),
      FDisplayChecked(qcGetResourceString(sqcEditTrue)),
      FDisplayUnchecked(qcGetResourceString(sqcEditFalse)),
      FValueChecked(true),
      FValueGrayed(Variant::Null()),
      FValueUnchecked(false) {}

TqcCustomCheckBoxProperties::~TqcCustomCheckBoxProperties() {
  // The handler holds a pointer to this object. It is taken off first so that nothing the bitmap
  // does while being destroyed can call back into a half-destroyed owner.
  if (FGlyph) FGlyph->OnChange = nullptr;
}

TqcCustomEditClass TqcCustomCheckBoxProperties::ContainerClass() { return qcEditClass<TqcCheckBox>(); }

TqcContainerStyleClass TqcCustomCheckBoxProperties::GetStyleClass() const {
  return qcContainerStyleClass<TqcCheckBoxStyle>();
}

TqcContainerViewInfoClass TqcCustomCheckBoxProperties::GetViewInfoClass() const {
  return qcContainerViewInfoClass<TqcCustomCheckBoxViewInfo>();
}

// The view data casts its properties to this class without a check, so it may be handed out only
// by this class and its descendants.
TqcCustomEditViewDataClass TqcCustomCheckBoxProperties::GetViewDataClass() const {
  return qcEditViewDataClass<TqcCustomCheckBoxViewData>();
}

TqcEditSupportedOperations TqcCustomCheckBoxProperties::GetSupportedOperations() const {
  return esoActivateByMouse | esoEditing | esoFiltering | esoSorting;
}

TqcCheckBoxState TqcCustomCheckBoxProperties::GetState(const Variant& AEditValue) const {
  // Checked is tested before unchecked, and what matches neither is grayed. A value need not equal
  // FValueGrayed for that: a foreign or incomparable value shows as grayed too.
  if (ValuesEqual(AEditValue, FValueChecked)) return cbsChecked;
  if (ValuesEqual(AEditValue, FValueUnchecked)) return cbsUnchecked;
  return cbsGrayed;
}

// The way back from GetState. All grayed values share one state, so setting that state writes
// FValueGrayed in place of whatever foreign value was there.
Variant TqcCustomCheckBoxProperties::GetEditValueByState(TqcCheckBoxState AState) const {
  switch (AState) {
    case cbsChecked: return FValueChecked;
    case cbsUnchecked: return FValueUnchecked;
    default: return FValueGrayed;
  }
}

void TqcCustomCheckBoxProperties::GetDisplayText(const Variant& AEditValue, String& DisplayText) const {
  switch (GetState(AEditValue)) {
    case cbsChecked: DisplayText = FDisplayChecked; break;
    case cbsUnchecked: DisplayText = FDisplayUnchecked; break;
    default: DisplayText = FDisplayGrayed; break;
  }
}

bool TqcCustomCheckBoxProperties::IsEditValueValid(Variant& EditValue, bool AEditFocused) const {
  (void)AEditFocused;
  // Stricter than GetState: a foreign value is displayed as grayed but does not pass as valid,
  // because it has to equal one of the three values.
  return IsOneOfTheValues(EditValue);
}

bool TqcCustomCheckBoxProperties::IsOneOfTheValues(const Variant& Value) const {
  return ValuesEqual(Value, FValueChecked) || ValuesEqual(Value, FValueUnchecked) || ValuesEqual(Value, FValueGrayed);
}

void TqcCustomCheckBoxProperties::Assign(const TPersistent* Source) {
  auto* ASource = dynamic_cast<const TqcCustomCheckBoxProperties*>(Source);
  if (!ASource) {
    TqcCustomEditProperties::Assign(Source);
    return;
  }
  // Holds the change notices of the single steps together until EndUpdate. Both the normal and the
  // failing path end the update, or the properties would stay locked.
  BeginUpdate();
  try {
    TqcCustomEditProperties::Assign(Source);
    FAllowGrayed = ASource->FAllowGrayed;
    FFullFocusRect = ASource->FFullFocusRect;
    // Copies the picture into this object's own bitmap, so the two owners stay independent. A
    // source without a glyph clears this one.
    SetGlyph(ASource->FGlyph.get());
    FGlyphCount = ASource->FGlyphCount;
    FMultiLine = ASource->FMultiLine;
    FNullStyle = ASource->FNullStyle;
    // All three at once: the one-at-a-time rule could refuse a swap.
    FValueChecked = ASource->FValueChecked;
    FValueGrayed = ASource->FValueGrayed;
    FValueUnchecked = ASource->FValueUnchecked;
    // The fields above are written directly, past the setters that would have reported them, so
    // the change is announced here.
    Changed();
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TqcCustomCheckBoxProperties::DefineProperties(TFiler* Filer) {
  TqcCustomEditProperties::DefineProperties(Filer);
  // The caption is written only if it was ever assigned, which includes an assigned empty one.
  // Reading goes through SetCaption, so the assigned mark comes back with the text.
  Filer->DefineProperty(
      "Caption", [this](TReader& AReader) { SetCaption(AReader.ReadString()); },
      [this](TWriter& AWriter) { AWriter.WriteString(FCaption); }, FCaptionAssigned);
}

void TqcCustomCheckBoxProperties::SetAllowGrayed(bool Value) {
  if (FAllowGrayed == Value) return;
  FAllowGrayed = Value;
  Changed();
}

void TqcCustomCheckBoxProperties::SetCaption(const String& Value) {
  // Set before the comparison, so that assigning an empty caption to an empty one still counts.
  // GetCaption then returns the empty text and no longer falls back on the component's name.
  FCaptionAssigned = true;
  if (FCaption == Value) return;
  FCaption = Value;
  Changed();
}

void TqcCustomCheckBoxProperties::SetDisplayChecked(const String& Value) {
  if (FDisplayChecked == Value) return;
  FDisplayChecked = Value;
  Changed();
}

void TqcCustomCheckBoxProperties::SetDisplayUnchecked(const String& Value) {
  if (FDisplayUnchecked == Value) return;
  FDisplayUnchecked = Value;
  Changed();
}

void TqcCustomCheckBoxProperties::SetDisplayGrayed(const String& Value) {
  if (FDisplayGrayed == Value) return;
  FDisplayGrayed = Value;
  Changed();
}

bool TqcCustomCheckBoxProperties::IsDisplayCheckedStored() const {
  // Compared with the resource text the constructor starts from, so an unchanged default is not
  // written out.
  return !qcStringsEqual(FDisplayChecked, qcGetResourceString(sqcEditTrue), false);
}

bool TqcCustomCheckBoxProperties::IsDisplayUncheckedStored() const {
  return !qcStringsEqual(FDisplayUnchecked, qcGetResourceString(sqcEditFalse), false);
}

bool TqcCustomCheckBoxProperties::IsDisplayGrayedStored() const { return !FDisplayGrayed.empty(); }

void TqcCustomCheckBoxProperties::SetFullFocusRect(bool Value) {
  if (FFullFocusRect == Value) return;
  FFullFocusRect = Value;
  Changed();
}

TBitmap* TqcCustomCheckBoxProperties::Glyph() const {
  // Created on first use, even from a const reader. Code that only wants to know whether a glyph
  // exists has to ask HasGlyph, because calling this makes one.
  if (!FGlyph) {
    FGlyph = std::make_unique<TBitmap>();
    FGlyph->OnChange = [this](TObject* Sender) { const_cast<TqcCustomCheckBoxProperties*>(this)->GlyphChanged(Sender); };
  }
  return FGlyph.get();
}

void TqcCustomCheckBoxProperties::SetGlyph(TBitmap* Value) {
  // Null removes the glyph: its handler is detached before the bitmap is released, and one notice
  // is sent. With no glyph present nothing changes and nothing is reported. A bitmap that is
  // passed in is copied and remains the caller's.
  if (!Value) {
    if (!FGlyph) return;
    FGlyph->OnChange = nullptr;
    FGlyph.reset();
    Changed();
    return;
  }
  Glyph()->Assign(Value);  // the glyph's change notifies
}

void TqcCustomCheckBoxProperties::GlyphChanged(TObject* Sender) {
  (void)Sender;
  Changed();
}

void TqcCustomCheckBoxProperties::SetGlyphCount(int Value) {
  if (FGlyphCount == Value) return;
  FGlyphCount = Value;
  // The count only divides a glyph, so without one the new number is kept but nothing has to be
  // redrawn.
  if (FGlyph) Changed();
}

void TqcCustomCheckBoxProperties::SetMultiLine(bool Value) {
  if (FMultiLine == Value) return;
  FMultiLine = Value;
  Changed();
}

void TqcCustomCheckBoxProperties::SetNullStyle(TqcCheckBoxNullValueShowingStyle Value) {
  if (FNullStyle == Value) return;
  FNullStyle = Value;
  Changed();
}

void TqcCustomCheckBoxProperties::SetValueChecked(const Variant& Value) {
  // Refused silently when Null or equal to any of the three current values, so that the states
  // stay distinguishable. From the defaults, setting false here changes nothing, and exchanging
  // two values one by one needs a spare third value in between.
  if (Value.IsNull() || IsOneOfTheValues(Value)) return;
  FValueChecked = Value;
  Changed();
}

void TqcCustomCheckBoxProperties::SetValueGrayed(const Variant& Value) {
  // Null is allowed here, unlike for the other two, but a value already in use is still refused.
  if (IsOneOfTheValues(Value)) return;
  FValueGrayed = Value;
  Changed();
}

void TqcCustomCheckBoxProperties::SetValueUnchecked(const Variant& Value) {
  if (Value.IsNull() || IsOneOfTheValues(Value)) return;
  FValueUnchecked = Value;
  Changed();
}

bool TqcCustomCheckBoxProperties::IsValueCheckedStored() const {
  // The type is tested as well as the value, so a number that compares equal to true is still
  // written out and keeps its type when read back.
  return !(VarType(FValueChecked) == varBoolean && ValuesEqual(FValueChecked, Variant(true)));
}

bool TqcCustomCheckBoxProperties::IsValueUncheckedStored() const {
  return !(VarType(FValueUnchecked) == varBoolean && ValuesEqual(FValueUnchecked, Variant(false)));
}

// ================================================================ editor

const TClassInfo& TqcCustomCheckBox::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcCustomCheckBox> p;
    return p.Build("TqcCustomCheckBox", &TqcCustomEdit::StaticClassInfo());
  }();
  return AInfo;
}

const TClassInfo& TqcCheckBox::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    using C = TqcCheckBox;
    TPublisher<C> p;
    p.Enum("State", TypeInfo_TqcCheckBoxState(), &C::State, [](C& ABox, int64_t V) {
      ABox.SetState(TqcCheckBoxState(qcEditCheckEnumValue(TypeInfo_TqcCheckBoxState(), V)));
    }, int64_t(cbsUnchecked));
    p.Bool("Checked", &C::Checked, &C::SetChecked);
    p.NotStored();
    p.Bool("ParentBackground", &C::ParentBackground, &C::SetParentBackground, 1);
    return p.Build("TqcCheckBox", &TqcCustomCheckBox::StaticClassInfo());
  }();
  return AInfo;
}

TqcCustomCheckBox::TqcCustomCheckBox(TComponent* AOwner, bool AIsInplace)
    : TqcCustomEdit(AOwner, AIsInplace, qcEditPropertiesClass<TqcCheckBoxProperties>()) {
  // The value is set whole by the toggles and never typed: there is no display
  // text to validate, and taking one would replace the value by a text.
  ++ValidationSuspended;
  SetWidth(121);
  SetParentColor(!AIsInplace);
  FParentBackground = true;
  // False is the default unchecked value, so a new editor starts unchecked, which agrees with the
  // default published for State.
  SetEditValue(Variant(false));
  // Records the starting state, so that OnClick fires only when a later value leads to a different
  // one.
  FStoredState = State();
}

// Derived from the edit value on each call. The same edit value can therefore give another state
// once the properties' checked or unchecked value changes.
TqcCheckBoxState TqcCustomCheckBox::State() const { return ActiveProperties()->GetState(EditValue()); }

void TqcCustomCheckBox::SetState(TqcCheckBoxState Value) {
  // The state is turned into its value and set as any other value, so drawing and OnClick follow
  // from InternalSetEditValue.
  SetEditValue(ActiveProperties()->GetEditValueByState(Value));
}

void TqcCustomCheckBox::SetParentBackground(bool Value) {
  if (FParentBackground == Value) return;
  FParentBackground = Value;
  Invalidate();
}

String TqcCustomCheckBox::GetCaption() const {
  TqcCustomCheckBoxProperties* AProperties = ActiveProperties();
  return AProperties->IsCaptionAssigned() ? AProperties->Caption() : Name();
}

void TqcCustomCheckBox::Toggle() {
  TqcCustomCheckBoxProperties* AProperties = ActiveProperties();
  TqcCheckBoxState ANext;
  // With grayed allowed the round is unchecked, grayed, checked, unchecked. Without it the box
  // alternates between unchecked and checked, and a grayed box goes to checked either way.
  switch (State()) {
    case cbsUnchecked: ANext = AProperties->AllowGrayed() ? cbsGrayed : cbsChecked; break;
    case cbsChecked: ANext = cbsUnchecked; break;
    default: ANext = cbsChecked; break;
  }
  // Keeps the change events back until both the value and the modified mark are set. The lock is
  // counted off on the failing path too, so that an exception does not leave events blocked.
  LockChangeEvents(true);
  try {
    SetState(ANext);
    // Only a toggle that came through UserToggle marks the editor as modified; one called from
    // code just sets the value.
    if (FInUserToggle) SetEditModified(true);
  } catch (...) {
    LockChangeEvents(false);
    throw;
  }
  LockChangeEvents(false);
  // Posting waits until the change events are unlocked. The tests run from left to right, so
  // validation happens only for a modified value that can be posted.
  if (AProperties->ImmediatePost && EditModified() && CanPostEditValue() && ValidateEdit(false)) PostEditValue();
}

void TqcCustomCheckBox::UserToggle() {
  // The user's toggles follow the editing test: a read-only editor, or one
  // whose data refuse a change, stays as it is, also after an earlier change.
  if (!CanModify() || !DoEditing()) return;
  // The earlier flag is restored, not simply cleared, so a toggle started from within another one
  // leaves the outer one still marked as the user's.
  bool AOld = FInUserToggle;
  FInUserToggle = true;
  try {
    Toggle();
  } catch (...) {
    FInUserToggle = AOld;
    throw;
  }
  FInUserToggle = AOld;
}

void TqcCustomCheckBox::InitializeViewData(TqcCustomEditViewData* AViewData) {
  TqcCustomEdit::InitializeViewData(AViewData);
  if (auto* AData = dynamic_cast<TqcCustomCheckBoxViewData*>(AViewData)) {
    AData->KeyboardPressed = FKeyboardPressed;
    TqcCustomCheckBoxViewInfo* AInfo = CheckViewInfo();
    // The button state of the last calculation, which Calculate needs to tell a continued press
    // from a button dragged in. Before there is any view info it counts as normal.
    AData->PrevButtonState = AInfo ? AInfo->CheckBoxButtonState : cbbsNormal;
    AData->EditValue = EditValue();
    AData->Caption = GetCaption();
  }
}

bool TqcCustomCheckBox::RefreshContainer(const TPoint& P, int Button, TShiftState Shift, bool IsMouseEvent) {
  TqcCustomCheckBoxViewInfo* AInfo = CheckViewInfo();
  // Remembered before the base call recalculates it. A click is the step from pressed to hot:
  // releasing over the box gives hot and toggles, while releasing outside gives normal and does
  // not.
  const TqcCheckBoxButtonState AOld = AInfo ? AInfo->CheckBoxButtonState : cbbsNormal;
  // The left button as the editor's own mouse events saw it: the key state
  // read at a recalculation may lag behind them.
  if (IsMouseEvent) Shift = FLeftHeld ? (Shift | ssLeft) : (Shift & ~TShiftState(ssLeft));
  const bool AResult = TqcCustomEdit::RefreshContainer(P, Button, Shift, IsMouseEvent);
  AInfo = CheckViewInfo();
  // The left button released over the box: a click.
  if (AResult && AInfo && IsMouseEvent && AOld == cbbsPressed && AInfo->CheckBoxButtonState == cbbsHot)
    UserToggle();
  return AResult;
}

void TqcCustomCheckBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // Set before the base handler runs, because RefreshContainer replaces the left button bit of a
  // mouse event by this flag. MouseUp clears it early for the same reason, so that the release can
  // be seen as hot.
  if (Button == mbLeft) FLeftHeld = true;
  TqcCustomEdit::MouseDown(Button, Shift, X, Y);
}

void TqcCustomCheckBox::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbLeft) FLeftHeld = false;
  TqcCustomEdit::MouseUp(Button, Shift, X, Y);
}

void TqcCustomCheckBox::PropertiesChanged(TObject* Sender) {
  TqcCustomEdit::PropertiesChanged(Sender);
  Invalidate();
}

void TqcCustomCheckBox::SetName(const String& Value) {
  TqcCustomEdit::SetName(Value);
  // Until a caption is assigned the name is what the box shows, so a new name changes the layout
  // as well as the picture.
  if (!ActiveProperties()->IsCaptionAssigned()) {
    ShortRefreshContainer(false);
    Invalidate();
  }
}

void TqcCustomCheckBox::DoEditKeyDown(Word& Key, TShiftState Shift) {
  if (Key == VK_SPACE) {
    // A held space bar repeats its key down; only the first one changes the state and refreshes
    // the view.
    if (!FKeyboardPressed) {
      FKeyboardPressed = true;
      ShortRefreshContainer(false);
    }
    // The space is used up here in every case, so the base class does not act on it as well.
    Key = 0;
    return;
  }
  TqcCustomEdit::DoEditKeyDown(Key, Shift);
}

void TqcCustomCheckBox::DoEditKeyUp(Word& Key, TShiftState Shift) {
  // Toggles on release, and only if the press was seen here; a space released after being pressed
  // elsewhere goes to the base class. The flag is cleared before the toggle so that the refresh
  // shows the box released.
  if (Key == VK_SPACE && FKeyboardPressed) {
    FKeyboardPressed = false;
    ShortRefreshContainer(false);
    Invalidate();
    UserToggle();
    Key = 0;
    return;
  }
  TqcCustomEdit::DoEditKeyUp(Key, Shift);
}

void TqcCustomCheckBox::DoEditKeyPress(char32_t& Key) {
  // In place the key down may have gone to the host; the typed space toggles.
  if (Key == U' ') {
    // If the key down did arrive, the key up will toggle, and doing it here as well would undo the
    // change. A standalone editor only swallows the character.
    if (IsInplace() && !FKeyboardPressed) UserToggle();
    Key = 0;
    return;
  }
  TqcCustomEdit::DoEditKeyPress(Key);
}

void TqcCustomCheckBox::CMDialogChar(TMessage& M) {
  const char32_t AAccel = qcCheckBoxImpl::AccelChar(GetCaption());
  char32_t AKey = char32_t(M.WParam);
  // AccelChar returns ASCII letters in upper case, so the typed key is brought to the same form
  // before they are compared.
  if (AKey < 0x80) AKey = char32_t(std::toupper(int(AKey)));
  if (AAccel != 0 && AKey == AAccel && CanFocus()) {
    SetFocus();
    // Taking the focus can fail, for instance when the previous control keeps it; the box then
    // stays unchanged, though the key still counts as handled.
    if (Focused()) UserToggle();
    M.Result = 1;
    return;
  }
  TqcCustomEdit::CMDialogChar(M);
}

void TqcCustomCheckBox::InternalSetEditValue(const Variant& Value, bool AValidateEditValue) {
  // The base stores the value first, since the refresh and State() below both read it back.
  TqcCustomEdit::InternalSetEditValue(Value, AValidateEditValue);
  ShortRefreshContainer(false);
  Invalidate();
  const TqcCheckBoxState ANew = State();
  // A different value with the same state, such as one unrecognised value after another, redraws
  // the box but raises no click.
  if (ANew == FStoredState) return;
  // Updated before the event, so that a handler which sets the value again is compared with the
  // new state and not the old one.
  FStoredState = ANew;
  if (OnClick) OnClick(this);
}

// ================================================================ start-up

// The check size is measured by the first check box that asks for it.
void qcInitializeCheckBox() {
  qcRegisterEditProperties<TqcCheckBoxProperties>("TqcCheckBoxProperties",
                           "CheckBox|Represents a check box control that allows selecting an option");
}

void qcFinalizeCheckBox() {
  // Shutting down goes on even if the unregistering fails, so an exception ends here and does not
  // reach the caller.
  try {
    qcUnregisterEditProperties(qcEditPropertiesClass<TqcCheckBoxProperties>());
  } catch (...) {
  }
}
