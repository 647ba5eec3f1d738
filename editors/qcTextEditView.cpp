// The text view: lays out and paints a text editor's display text where there
// is no inner edit window (grid cells, an editor that hides its cursor), and
// tells whether a cut-off text needs a hint. Its text rectangle is where the
// inner edit of an editor shows the same text, pixel for pixel.
#include <algorithm>
#include <vector>

#include "controls/qcVariants.h"
#include "editors/qcTextEdit.h"

namespace qcTextEditView {
// The single-line output flags every text view starts with.
constexpr int kBaseFlags = qctoLeftInside | qctoTopInside | qctoSingleLine;

int HorzFlag(TAlignment A) {
  if (A == taRightJustify) return qctoRight;
  if (A == taCenter) return qctoCenterHorz;
  return qctoLeft;
}

int VertFlag(TqcEditVertAlignment A) {
  if (A == taBottomJustify) return qctoBottom;
  if (A == taVCenter) return qctoCenterVert;
  return qctoTop;
}

TColor OrDefault(TColor AColor, TColor ADefault) { return AColor == clDefault ? ADefault : AColor; }

// The height of a text row in the canvas's font. Measuring a font's metrics is
// costly and every refresh of an editor asks again, so the answers are kept
// by the font's description (a handful of fonts are in use at a time).
int RowHeight(TqcCanvas& ACanvas, int AFlags) {
  // The fields before RowHeight form the key of an entry. Anything else that comes to influence
  // the row height has to be added here and to the comparison below, or a stale height would be
  // returned.
  struct TEntry {
    String Name;
    int Height, PixelsPerInch;
    TFontStyles Style;
    TFontCharset Charset;
    bool ExternalLeading;
    int RowHeight;
  };
  static std::vector<TEntry> AKnown;
  const TFont& AFont = ACanvas.GetFont();
  bool AExternal = (AFlags & qctoExternalLeading) != 0;
  // The font name is compared last, so the cheaper number comparisons rule out most entries before
  // a string is looked at.
  for (const TEntry& E : AKnown)
    if (E.Height == AFont.Height() && E.PixelsPerInch == AFont.PixelsPerInch && E.Style == AFont.Style() &&
        E.Charset == AFont.Charset() && E.ExternalLeading == AExternal && E.Name == AFont.Name())
      return E.RowHeight;
  TqcTextParams AParams;
  qcPrepareCanvasTextParams(&ACanvas, AFlags, AParams);
  // A full cache is emptied as a whole: the 33rd description drops the 32 known ones, and each of
  // those is measured again when next needed.
  if (AKnown.size() >= 32) AKnown.clear();
  AKnown.push_back({AFont.Name(), AFont.Height(), AFont.PixelsPerInch, AFont.Style(), AFont.Charset(), AExternal,
                    AParams.RowHeight});
  return AParams.RowHeight;
}
}  // namespace qcTextEditView

// ================================================================ view info

void TqcCustomTextEditViewInfo::Assign(const TqcContainerViewInfo& Source) {
  TqcCustomEditViewInfo::Assign(Source);
  auto* ASource = dynamic_cast<const TqcCustomTextEditViewInfo*>(&Source);
  if (!ASource) return;
  // Copies just the paint info part of the source; the row cache is a separate matter and is reset
  // below.
  static_cast<TqcTextEditPaintInfo&>(*this) = static_cast<const TqcTextEditPaintInfo&>(*ASource);
  // The rows point into the source's text: made again on use.
  TextRows.clear();
  TextRowCount = 0;
  IsTextRowsCalculated = false;
}

void TqcCustomTextEditViewInfo::Offset(int DX, int DY) {
  TqcCustomEditViewInfo::Offset(DX, DY);
  OffsetRect(TextRect, DX, DY);
  for (int i = 0; i < TextRowCount && i < int(TextRows.size()); ++i) {
    TextRows[size_t(i)].TextOriginX += DX;
    TextRows[size_t(i)].TextOriginY += DY;
  }
  // The rectangle the rows were made for moves along with TextRect, so the two still agree and
  // CalculateTextRows keeps the shifted rows instead of laying them out again.
  OffsetRect(FRowsRect, DX, DY);
}

// GetUpdateRegion and Repaint both decide by this test, so a new field that affects the painted
// text belongs here. TextRect is compared as well, which means that a text that merely moved
// counts as different.
bool TqcCustomTextEditViewInfo::IsTextDifferent(const TqcCustomTextEditViewInfo& Other) const {
  return Other.Text != Text || Other.HasSelection != HasSelection || Other.SelStart != SelStart ||
         Other.SelLength != SelLength || Other.TextColor != TextColor || Other.IsSelected != IsSelected ||
         Other.TextRect != TextRect || Other.InnerEditShowsText != InnerEditShowsText;
}

std::unique_ptr<TqcRegion> TqcCustomTextEditViewInfo::GetUpdateRegion(const TqcCustomEditViewInfo& Other) const {
  auto ARegion = TqcCustomEditViewInfo::GetUpdateRegion(Other);
  auto* AOther = dynamic_cast<const TqcCustomTextEditViewInfo*>(&Other);
  // A view info of another class cannot be compared, so the whole client rectangle is added then
  // too.
  if (!AOther || IsTextDifferent(*AOther)) ARegion->Combine(TqcRegion::CreateFromRect(ClientRect), roAdd);
  return ARegion;
}

bool TqcCustomTextEditViewInfo::Repaint(TWinControl* AControl, const TqcCustomEditViewInfo* AOld) {
  bool AResult = TqcCustomEditViewInfo::Repaint(AControl, AOld);
  auto* AOldText = dynamic_cast<const TqcCustomTextEditViewInfo*>(AOld);
  // Without an old view info there is nothing to compare and the inherited result stands.
  // Otherwise a changed text invalidates the client rectangle and the result becomes true, even if
  // the inherited part saw no change.
  if (AOld && (!AOldText || IsTextDifferent(*AOldText))) {
    if (AControl) qcInvalidateWinControlRect(AControl, ClientRect, false);
    AResult = true;
  }
  return AResult;
}

void TqcCustomTextEditViewInfo::CalculateTextRows(TqcCanvas& ACanvas) {
  // The rows are reused while text, rectangle and flags are the same. The font is not among these,
  // so whoever changes it must clear IsTextRowsCalculated, as Calculate does.
  if (IsTextRowsCalculated && FRowsText == Text && FRowsRect == TextRect && FRowsFlags == DrawTextFlags) return;
  if (Font) ACanvas.SetFont(Font);
  TqcTextParams AParams;
  qcPrepareCanvasTextParams(&ACanvas, DrawTextFlags, AParams);
  // The rows point into the text they were made from, so they are built on this private copy; a
  // later assignment to Text then leaves them pointing at valid characters.
  FRowsText = Text;
  FRowsRect = TextRect;
  FRowsFlags = DrawTextFlags;
  TextRowCount = 0;
  qcMakeCanvasTextRows(&ACanvas, FRowsText, TextRect, 0, TextRows, TextRowCount, AParams);
  qcPlaceTextRows(ACanvas.GetHandle(), TextRect, AParams, TextRowCount, TextRows);
  IsTextRowsCalculated = true;
}

void TqcCustomTextEditViewInfo::Paint(TqcCanvas& ACanvas) { DrawTextEdit(ACanvas, *this, *this); }

bool TqcCustomTextEditViewInfo::GetHintInfo(TqcCanvas& ACanvas, const TPoint& P, String& AText) {
  (void)P;
  if (Text.empty()) return false;
  CalculateTextRows(ACanvas);
  TqcTextParams AParams;
  qcPrepareCanvasTextParams(&ACanvas, DrawTextFlags, AParams);
  // A single row is not judged by its height. Several rows must fit together: 3 rows of 16 need 48
  // pixels and do not fit into 40.
  bool AFits = TextRowCount <= 1 || TextRowCount * AParams.RowHeight <= TextRect.Height();
  // Stops at the first row wider than the rectangle: a huge text costs no more
  // than its rows.
  for (int i = 0; AFits && i < TextRowCount; ++i) {
    const TqcTextRow& ARow = TextRows[size_t(i)];
    int AWidth = ARow.TextExtent.cx;
    // A trailing space cannot be seen when it is cut off, so such a row is measured again without
    // it before it counts as too wide.
    if (ARow.TextSize > 0 && ARow.Text[ARow.TextSize - 1] == ' ')
      AWidth = ACanvas.TextExtent(TrimRight(std::string_view(ARow.Text, size_t(ARow.TextSize)))).cx;
    if (AWidth > TextRect.Width()) AFits = false;
  }
  if (AFits) return false;
  AText = Text;
  return true;
}

// ================================================================ view data

void TqcCustomTextEditViewData::InitializeFromProperties() {
  TqcCustomEditViewData::InitializeFromProperties();
  // Without properties the fields below keep the values they had.
  if (!Properties()) return;
  IsValueFormatted = Properties()->IsDisplayValueFormatted(Focused);
  EditingStyle = TextProperties()->GetEditingStyle();
  MultiLine = TextProperties()->IsMultiLine();
}

void TqcCustomTextEditViewData::GetClientExtent(TqcCustomEditViewInfo* AViewInfo, TRect& AExtent) {
  TqcCustomEditViewData::GetClientExtent(AViewInfo, AExtent);
  // A themed standalone editor with lookup data is one pixel taller.
  if (!IsInplace() && AViewInfo && AViewInfo->NativeStyle && Properties() && TextProperties()->UseLookupData())
    AExtent.Bottom += 1;
}

int TqcCustomTextEditViewData::GetDrawTextFlags() const {
  return qcTextEditView::HorzFlag(HorzAlignment) | qcTextEditView::VertFlag(VertAlignment) |
         qcTextEditView::kBaseFlags;
}

void TqcCustomTextEditViewData::Calculate(TqcCanvas* ACanvas, const TRect& ABounds, const TPoint& P,
                                          TMouseButton AButton, TShiftState AShift, TqcCustomEditViewInfo* AViewInfo,
                                          bool AIsMouseEvent) {
  // An editor being edited may show its text left-aligned.
  if (Focused && Edit && Properties() && Properties()->UseLeftAlignmentOnEditing()) HorzAlignment = taLeftJustify;
  // The alignment had to be settled before this call, since the margins, the drawing flags and the
  // inner edit's place further down follow from it.
  TqcCustomEditViewData::Calculate(ACanvas, ABounds, P, AButton, AShift, AViewInfo, AIsMouseEvent);
  auto* AInfo = dynamic_cast<TqcCustomTextEditViewInfo*>(AViewInfo);
  if (!AInfo) return;
  AInfo->Font = Style() ? Style()->Font() : nullptr;
  TColor AFontColor = AInfo->Font ? AInfo->Font->Color() : TColor(clWindowText);
  AInfo->TextColor = Enabled ? AFontColor : TColor(clBtnShadow);
  AInfo->IsSelected = Selected;
  AInfo->EditingStyle = EditingStyle;
  AInfo->SelTextColor = qcTextEditView::OrDefault(SelTextColor, clHighlightText);
  AInfo->SelBackgroundColor = qcTextEditView::OrDefault(SelBackgroundColor, clHighlight);
  TRect AMargins = GetTextEditMargins(IsInplace(), HorzAlignment);
  TRect R = AInfo->ClientRect;
  qcApplyRectBorders(R, AMargins);
  // Margins larger than the client area would turn the rectangle inside out; it is reduced to zero
  // width or height instead.
  if (R.Right < R.Left) R.Right = R.Left;
  if (R.Bottom < R.Top) R.Bottom = R.Top;
  AInfo->TextRect = R;
  AInfo->IsTextRowsCalculated = false;
  // Several lines are laid out only if the properties also support automatic height; otherwise the
  // single-line flags are used.
  AInfo->MultiLineText = MultiLine && Properties() && (Properties()->GetSupportedOperations() & esoAutoHeight);
  if (AInfo->MultiLineText && ACanvas)
    CalculateTextEditDrawFlags(*ACanvas, *this, *AInfo, *AInfo, GetDrawTextFlags());
  else
    AInfo->DrawTextFlags = GetDrawTextFlags();

  // The inner edit sits where the view draws its single row: its left edge at
  // the text's, its right edge one past (the edit keeps a right margin of 1),
  // one row high at the row's top.
  int ARowHeight = R.Height();
  if (ACanvas) {
    if (AInfo->Font) ACanvas->SetFont(AInfo->Font);
    ARowHeight = qcTextEditView::RowHeight(*ACanvas, AInfo->DrawTextFlags);
  }
  int ATop = R.Top;
  // With a text rectangle from 2 to 22 and a row of 16, the centred top is 2 + (20 - 16) / 2 = 4
  // and the edit covers 4 to 20. A row taller than the rectangle would start above it, so the top
  // is then held at R.Top and the surplus falls below.
  if (VertAlignment == taVCenter) ATop = R.Top + (R.Height() - ARowHeight) / 2;
  else if (VertAlignment == taBottomJustify) ATop = R.Bottom - ARowHeight;
  ATop = std::max(ATop, R.Top);
  TRect AInner(R.Left, ATop, R.Right + 1, ATop + ARowHeight);
  TRect AClient = AInfo->ClientRect;
  // The extra pixel on the right and a row that is too tall may reach past the client area, so
  // both are cut back to it.
  AInner.Right = std::min(AInner.Right, AClient.Right);
  AInner.Bottom = std::min(AInner.Bottom, AClient.Bottom);
  if (AInner.Bottom < AInner.Top) AInner.Bottom = AInner.Top;
  AInfo->InnerEditRect = AInner;
  // This is part of IsTextDifferent, so the client area is painted again when the inner edit
  // appears or goes away.
  AInfo->InnerEditShowsText = InnerEdit != nullptr && InnerEdit->Visible() && InnerEdit->HandleAllocated();
}

// Painting through EditValueToDrawValue and measuring through GetEditContentSize both take their
// text from here, so the size fits what is drawn, stars and character case included. The
// properties must be set; both callers test that first.
String TqcCustomTextEditViewData::GetDisplayTextOf(const Variant& AEditValue) {
  String AText;
  if (IsValueFormatted) {
    AText = AEditValue.IsNull() || AEditValue.IsEmpty() ? String() : VarToStr(AEditValue);
  } else {
    Variant ADisplay;
    Properties()->PrepareDisplayValue(AEditValue, ADisplay, Focused);
    AText = ADisplay.IsNull() || ADisplay.IsEmpty() ? String() : VarToStr(ADisplay);
  }
  TextProperties()->DisplayValueToDisplayText(AText);
  return AText;
}

void TqcCustomTextEditViewData::DisplayValueToDrawValue(const Variant& ADisplayValue,
                                                        TqcCustomTextEditViewInfo* AViewInfo) {
  String AText = ADisplayValue.IsNull() || ADisplayValue.IsEmpty() ? String() : VarToStr(ADisplayValue);
  // Masking and character case are applied to a ready display value too, so a password does not
  // show in clear by this path. Neither the properties nor AViewInfo are tested, so the caller
  // must supply both.
  TextProperties()->DisplayValueToDisplayText(AText);
  AViewInfo->Text = AText;
  AViewInfo->IsTextRowsCalculated = false;
}

void TqcCustomTextEditViewData::EditValueToDrawValue(TqcCanvas* ACanvas, const Variant& AEditValue,
                                                     TqcCustomEditViewInfo* AViewInfo) {
  (void)ACanvas;
  auto* AInfo = dynamic_cast<TqcCustomTextEditViewInfo*>(AViewInfo);
  if (!AInfo || !Properties()) return;
  AInfo->Text = GetDisplayTextOf(AEditValue);
  // The rows belong to the previous text and are made again at the next use.
  AInfo->IsTextRowsCalculated = false;
}

TSize TqcCustomTextEditViewData::GetEditContentSize(TqcCanvas* ACanvas, const Variant& AEditValue,
                                                    const TqcEditSizeProperties& ASizeProperties) {
  TSize ABase = TqcCustomEditViewData::GetEditContentSize(ACanvas, AEditValue, ASizeProperties);
  if (!ACanvas || !Properties()) return ABase;
  TqcEditSizeProperties AProperties = ASizeProperties;
  // The caller's width limit matters only to a multi-line text. It is changed in a copy, so the
  // caller's record stays as it was.
  if (!MultiLine) AProperties.MaxWidth = -1;
  TSize ASize = CalculateEditTextSize(*ACanvas, *this, GetDisplayTextOf(AEditValue), EditingStyle, AProperties, true);
  // Width and height are taken separately, each the larger of the text's and the inherited size,
  // so a short text does not shrink the editor below the inherited one.
  return TSize{std::max(ASize.cx, ABase.cx), std::max(ASize.cy, ABase.cy)};
}

// ================================================================ properties' classes

TqcCustomEditViewDataClass TqcCustomTextEditProperties::GetViewDataClass() const {
  return qcEditViewDataClass<TqcCustomTextEditViewData>();
}

TqcContainerViewInfoClass TqcCustomTextEditProperties::GetViewInfoClass() const {
  return qcContainerViewInfoClass<TqcCustomTextEditViewInfo>();
}
