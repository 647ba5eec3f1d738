// The card view's layout (cards, their rows and cells, card columns,
// separators) and its painters.
#include "grid/qcGridCardViewInfo.h"

#include <algorithm>

#include "editors/qcTextEdit.h"
#include "grid/qcGridCardViewController.h"
#include "grid/qcGridTableView.h"

namespace qcGridCardViewInfoDetail {

// The one gap of the whole layout: the margin inside the client area, the space between
// neighbouring cards, and the space on either side of a separator.
constexpr int Indent = qcGridCardIndent;

// Sums of widths and heights saturate instead of wrapping.
int Add(long long A, long long B) { return int(std::clamp<long long>(A + B, -qcGridMaxSize, qcGridMaxSize)); }

// Colours and font left open by the styles come from the painter and the site.
void Complete(TqcCustomGridViewCellViewInfo* ACell, TqcViewParams& AParams) {
  // Values the styles did set are left alone; a field is filled only while it still holds the
  // default. Font can remain null when the cell has no control, so code that selects Params.Font
  // into a canvas tests it first.
  if (AParams.Color == clDefault) AParams.Color = ACell->LookAndFeelPainter()->DefaultContentColor();
  if (AParams.TextColor == clDefault) AParams.TextColor = ACell->LookAndFeelPainter()->DefaultContentTextColor();
  if (!AParams.Font && ACell->GetControl()) AParams.Font = &ACell->GetControl()->Font();
}

// Null when there is no view info or no site. LineHeight takes a null canvas and then counts the
// margins alone, so a height can be worked out before the view can measure text.
TqcCanvas* MeasureCanvas(TqcCustomGridViewInfo* AViewInfo) {
  TqcGridSite* site = AViewInfo ? AViewInfo->Site() : nullptr;
  return site ? site->GetActiveCanvas() : nullptr;
}

// The height of one line of text in a font, with the cells' margins.
int LineHeight(TqcCanvas* ACanvas, TFont* AFont) {
  // The 4 is the cells' margins, so a font whose "Qq" is 16 high gives 20, and no canvas gives 4.
  // A font passed in stays selected in the canvas afterwards.
  if (!ACanvas) return 4;
  if (AFont) ACanvas->SetFont(AFont);
  return ACanvas->TextHeight("Qq") + 4;
}

}  // namespace qcGridCardViewInfoDetail

namespace qcCardInfoD = qcGridCardViewInfoDetail;

// ---------------------------------------------------------------- cells of a row

TqcGridCardRowCellViewInfo::TqcGridCardRowCellViewInfo(TqcGridCardRowViewInfo* ARowViewInfo,
                                                       TqcCustomGridTableItem* AItem)
    : TqcGridTableDataCellViewInfo(ARowViewInfo->CardViewInfo(), AItem), FRowViewInfo(ARowViewInfo) {}

TqcGridCardViewRow* TqcGridCardRowCellViewInfo::Row() const { return FRowViewInfo->Row(); }

TqcGridCardView* TqcGridCardRowCellViewInfo::CardView() const { return FRowViewInfo->CardViewInfo()->CardView(); }

// the caption

TqcCustomGridHitTestClass TqcGridCardRowCaptionViewInfo::GetHitTestClass() {
  return qcHitTestClass<TqcGridCardRowCaptionHitTest>();
}

TqcCustomGridCellPainterClass TqcGridCardRowCaptionViewInfo::GetPainterClass() {
  return [](TqcCanvas* C, TqcCustomGridCellViewInfo* V) -> TqcCustomGridCellPainter* {
    return new TqcGridCardRowCaptionPainter(C, V);
  };
}

TBitmap* TqcGridCardRowCaptionViewInfo::GetBackgroundBitmap() {
  TqcGridCardView* view = CardView();
  return view ? view->BackgroundBitmaps()->BitmapInEffect(bbRowCaption) : nullptr;
}

// These flags do more than draw: CaptionImage keeps them in the key of a kept bitmap, so switching
// the ellipsis option cannot pick up an image drawn with the other setting.
int TqcGridCardRowCaptionViewInfo::DrawTextFlags() {
  int flags = TextFlags(false);
  TqcGridCardView* view = CardView();
  if (!view || !view->OptionsView()->RowCaptionEndEllipsis()) flags &= ~qcShowEndEllipsis;
  return flags;
}

// The parameters are worked out first because the font decides the line height. One line is the
// least result. With wrapping on, the text is measured in the width less the 4 of margins, which
// are then added to the height: a width of 100 wraps at 96, and a text 30 high gives 34. A width
// too small for the margins is measured as 1.
int TqcGridCardRowCaptionViewInfo::MeasureHeight(int AWidth) {
  CalculateParams();
  TqcCanvas* canvas = GetCanvas();
  int line = qcCardInfoD::LineHeight(canvas, Params.Font);
  if (!MultiLine || !canvas || Text.empty()) return line;
  TRect r(0, 0, std::max(1, AWidth - 4), 0);
  canvas->CalculateTextRect(Text, r, TextFlags(true));
  return std::clamp(r.Height() + 4, line, qcGridMaxSize);
}

void TqcGridCardRowCaptionViewInfo::MouseUp(TqcCustomGridHitTest* AHitTest, TMouseButton Button, TShiftState Shift) {
  // a caption opens no editor: only the cell state goes back
  TqcGridTableCellViewInfo::MouseUp(AHitTest, Button, Shift);
}

void TqcGridCardRowCaptionViewInfo::DoCalculate() {
  // the caption is text of the view's own: no editor lays it out
}

String TqcGridCardRowCaptionViewInfo::GetText() {
  TqcGridCardViewRow* row = Row();
  return row ? row->DisplayCaption() : String();
}

// Without a row the caption falls back to left alignment, as GetAlignmentVert falls back to the
// top.
TAlignment TqcGridCardRowCaptionViewInfo::GetAlignmentHorz() {
  TqcGridCardViewRow* row = Row();
  return row ? row->CaptionAlignmentHorz() : taLeftJustify;
}

TqcAlignmentVert TqcGridCardRowCaptionViewInfo::GetAlignmentVert() {
  TqcGridCardViewRow* row = Row();
  return row ? row->CaptionAlignmentVert() : vaTop;
}

bool TqcGridCardRowCaptionViewInfo::GetMultiLine() {
  TqcGridCardView* view = CardView();
  return view && view->OptionsView()->RowCaptionAutoHeight();
}

// The look is worked out once per row and then copied for every card, but only where CaptionLook
// found that the record has no say in it. It is stored after Complete, so the kept copy already
// has its colours and font filled in. A look that is not shared is resolved anew for each card.
void TqcGridCardRowCaptionViewInfo::GetViewParams(TqcViewParams& AParams) {
  TqcGridCardViewRow* row = Row();
  TqcGridCardViewViewInfo* layout = RowViewInfo()->CardViewInfo()->Layout();
  TqcGridCardViewViewInfo::TCaptionLook* look = row && layout ? layout->CaptionLook(row) : nullptr;
  if (look && look->Known) {
    AParams = look->Params;
    return;
  }
  if (row) row->Styles()->GetCaptionParams(GridRecord(), AParams);
  qcCardInfoD::Complete(this, AParams);
  if (look && look->Shared) {
    look->Params = AParams;
    look->Known = true;
  }
}

// the value

Variant TqcGridCardRowDataViewInfo::GetValue() {
  // The placeholder needs three things together: the row hides its caption, the editor is a text
  // editor, and the value is null, empty or turns into an empty string. A row captioned City then
  // yields "<City>". What comes back is display text, not the record's value.
  Variant value = TqcGridTableDataCellViewInfo::GetValue();
  TqcGridCardViewRow* row = Row();
  if (!row || row->Options()->ShowCaption() || !dynamic_cast<TqcCustomTextEditViewData*>(EditViewData())) return value;
  if (!VarIsNull(value) && !VarIsEmpty(value) && !VarToStr(value).empty()) return value;
  // a row without its caption tells what it is while it has nothing to show
  return Variant("<" + row->Caption() + ">");
}

int TqcGridCardRowDataViewInfo::MeasureHeight(int AWidth) {
  TqcGridCardView* view = CardView();
  TqcGridCardViewRow* row = Row();
  // This is a trial layout at position 0, 0 with a height of 1, needed because CalculateHeight
  // depends on the width the editor was given. The bounds it leaves are provisional until the
  // row's Calculate puts the cell in its real place.
  if (view && row && view->OptionsView()->CellAutoHeight() && row->CanAutoHeight()) {
    // the editor measures the text in the width the value gets
    Calculate(0, 0, std::max(1, AWidth), 1);
  }
  return std::clamp(CalculateHeight(), 1, qcGridMaxSize);
}

// A caption row keeps its look in styles of its own, so it leaves before the base class applies
// the look of an ordinary data cell.
void TqcGridCardRowDataViewInfo::GetViewParams(TqcViewParams& AParams) {
  TqcGridCardViewRow* row = Row();
  if (row && row->Kind() == rkCaption) {
    row->Styles()->GetCaptionRowParams(GridRecord(), AParams);
    qcCardInfoD::Complete(this, AParams);
    return;
  }
  TqcGridTableDataCellViewInfo::GetViewParams(AParams);
}

TBitmap* TqcGridCardRowDataViewInfo::GetBackgroundBitmap() {
  TqcGridCardViewRow* row = Row();
  TqcGridCardView* view = CardView();
  if (!row || !view || row->Kind() != rkCaption) return nullptr;
  return view->BackgroundBitmaps()->BitmapInEffect(bbCaptionRow);
}

TqcCustomGridCellPainterClass TqcGridCardRowDataViewInfo::GetPainterClass() {
  return [](TqcCanvas* C, TqcCustomGridCellViewInfo* V) -> TqcCustomGridCellPainter* {
    return new TqcGridCardRowDataPainter(C, V);
  };
}

// A row of kind rkCaption is a heading within the card and never shows as selected, even when the
// base class would say so for its record.
bool TqcGridCardRowDataViewInfo::CalculateSelected() {
  TqcGridCardViewRow* row = Row();
  return !(row && row->Kind() == rkCaption) && TqcGridTableDataCellViewInfo::CalculateSelected();
}

// ---------------------------------------------------------------- rows of a card

TqcGridCardRowViewInfo::TqcGridCardRowViewInfo(TqcGridCardViewInfo* ACardViewInfo, TqcGridCardViewRow* ARow)
    : FCardViewInfo(ACardViewInfo), FRow(ARow) {}

TqcGridCardRowViewInfo::~TqcGridCardRowViewInfo() {
  // Both cells hold a plain pointer back to this row, so they are destroyed while the row's own
  // fields still exist.
  FData.reset();
  FCaption.reset();
}

// The height is worked out once and kept, with a value of 0 or less meaning not yet known; the
// clamp to at least 1 keeps a measured row from looking unmeasured. With a common card height the
// row takes its share from the layout's table by visible index. Otherwise it measures itself, and
// for that the card must already have its width.
int TqcGridCardRowViewInfo::Height() {
  if (FHeight > 0) return FHeight;
  TqcGridCardViewViewInfo* layout = FCardViewInfo->Layout();
  int index = FRow ? FRow->VisibleIndex() : -1;
  if (layout && layout->CommonCardHeight() >= 0 && index >= 0)
    FHeight = layout->CommonRowHeight(index);
  else
    FHeight = CalculateHeight();
  FHeight = std::clamp(FHeight, 1, qcGridMaxSize);
  return FHeight;
}

void TqcGridCardRowViewInfo::Offset(int DX, int DY) {
  OffsetRect(Bounds, DX, DY);
  if (FCaption) FCaption->Offset(DX, DY);
  if (FData) FData->Offset(DX, DY);
}

// Cells with empty bounds, such as a hidden caption, are passed over. Null means that no cell was
// hit, and the card then tries its other rows and at last answers for itself.
TqcCustomGridHitTest* TqcGridCardRowViewInfo::GetHitTest(const TPoint& P) {
  if (!PtInRect(Bounds, P)) return nullptr;
  if (FCaption && !FCaption->Bounds.IsEmpty())
    if (TqcCustomGridHitTest* hit = FCaption->GetHitTest(P)) return hit;
  if (FData && !FData->Bounds.IsEmpty())
    if (TqcCustomGridHitTest* hit = FData->GetHitTest(P)) return hit;
  return nullptr;
}

void TqcGridCardRowViewInfo::Paint(TqcCanvas* ACanvas) {
  TqcGridCardRowPainter painter(ACanvas, this);
  painter.Paint();
}

TqcGridCardDataRowViewInfo::TqcGridCardDataRowViewInfo(TqcGridCardViewInfo* ACardViewInfo, TqcGridCardViewRow* ARow)
    : TqcGridCardRowViewInfo(ACardViewInfo, ARow) {
  FCaption = std::make_unique<TqcGridCardRowCaptionViewInfo>(this, ARow);
  FData = std::make_unique<TqcGridCardRowDataViewInfo>(this, ARow);
}

// The row is as high as the taller of its two cells, each measured in the width it will get. That
// width comes from the card's bounds, which CalculateRecordHeight sets up beforehand. In a card
// 200 wide with a border of 1 the rows have 198, so a caption of 60 leaves 138 for the value.
int TqcGridCardDataRowViewInfo::CalculateHeight() {
  TRect rows = CardViewInfo()->RowsBounds();
  int caption = Row() && Row()->Options()->ShowCaption() ? CardViewInfo()->CaptionWidth() : 0;
  int value = std::max(0, rows.Width() - caption);
  return std::max(FCaption->MeasureHeight(caption), FData->MeasureHeight(value));
}

// The caption takes its width from the left, cut to the width of the row, and the value gets the
// rest. For a row from 11 to 209 with a caption of 60, the value runs from 71 to 209.
void TqcGridCardDataRowViewInfo::Calculate(const TRect& ABounds) {
  Bounds = ABounds;
  int caption = Row() && Row()->Options()->ShowCaption() ? CardViewInfo()->CaptionWidth() : 0;
  caption = std::min(caption, std::max(0, ABounds.Width()));
  if (caption > 0) {
    FCaption->Calculate(ABounds.Left, ABounds.Top, caption, ABounds.Height());
  } else {
    // Empty bounds are how a caption is hidden: the row's hit test and its painter both skip a
    // cell whose bounds are empty. Bounds left from an earlier layout would bring it back.
    FCaption->Bounds = TRect();
    FCaption->Calculated = false;
  }
  int valueLeft = ABounds.Left + caption;
  FData->Calculate(valueLeft, ABounds.Top, std::max(0, ABounds.Right - valueLeft), ABounds.Height());
}

TqcGridCardCaptionRowViewInfo::TqcGridCardCaptionRowViewInfo(TqcGridCardViewInfo* ACardViewInfo, TqcGridCardViewRow* ARow)
    : TqcGridCardRowViewInfo(ACardViewInfo, ARow) {
  // Only the value cell is made. FCaption stays null for this kind of row, so code that walks over
  // the rows has to test CaptionViewInfo before using it.
  FData = std::make_unique<TqcGridCardRowDataViewInfo>(this, ARow);
}

int TqcGridCardCaptionRowViewInfo::CalculateHeight() {
  return FData->MeasureHeight(CardViewInfo()->RowsBounds().Width());
}

void TqcGridCardCaptionRowViewInfo::Calculate(const TRect& ABounds) {
  Bounds = ABounds;
  FData->Calculate(ABounds);
}

// ---------------------------------------------------------------- one card

TqcGridCardViewInfo::TqcGridCardViewInfo(TqcCustomGridRecordsViewInfo* ARecordsViewInfo, TqcCustomGridRecord* ARecord)
    : TqcCustomGridRecordViewInfo(ARecordsViewInfo, ARecord),
      FLayout(dynamic_cast<TqcGridCardViewViewInfo*>(GridViewInfo())),
      FCardView(FLayout ? FLayout->GridView() : dynamic_cast<TqcGridCardView*>(GridView())) {}

// The rows point back to this card, and their cells reach the layout through it, so they go before
// the card's own fields do.
TqcGridCardViewInfo::~TqcGridCardViewInfo() { FRows.clear(); }

TqcGridCardsViewInfo* TqcGridCardViewInfo::CardsViewInfo() const {
  return static_cast<TqcGridCardsViewInfo*>(RecordsViewInfo());
}

// The rows are made on first need, from measuring or from placing, and kept for as long as the
// card lives. They follow the visible order, which painting, hit testing and Cells rely on. With
// no view the list stays empty and a later call tries again.
void TqcGridCardViewInfo::CreateRows() {
  if (!FRows.empty()) return;
  TqcGridCardView* view = CardView();
  if (!view) return;
  for (int i = 0; i < view->VisibleRowCount(); ++i) {
    TqcGridCardViewRow* row = view->VisibleRows(i);
    if (row->Kind() == rkCaption)
      FRows.push_back(std::make_unique<TqcGridCardCaptionRowViewInfo>(this, row));
    else
      FRows.push_back(std::make_unique<TqcGridCardDataRowViewInfo>(this, row));
  }
}

TqcGridCardRowViewInfo* TqcGridCardViewInfo::RowByItem(TqcCustomGridTableItem* AItem) const {
  for (const auto& row : FRows)
    if (row->Row() == AItem) return row.get();
  return nullptr;
}

int TqcGridCardViewInfo::BorderWidth() const {
  TqcGridCardView* view = CardView();
  return view ? view->OptionsView()->CardBorderWidth() : 1;
}

TRect TqcGridCardViewInfo::RowsBounds() const {
  int border = BorderWidth();
  TRect r = Bounds;
  // a border wider than the card leaves no room, never an inverted one
  r.Left = qcCardInfoD::Add(r.Left, border);
  // With bounds from 0 to 200 and a border of 1 the rows run from 1 to 199. A card 4 wide with a
  // border of 3 would give 3 to 1; the maximum turns that into an empty 3 to 3.
  r.Right = std::max(r.Left, qcCardInfoD::Add(r.Right, -border));
  r.Top = qcCardInfoD::Add(r.Top, border);
  r.Bottom = std::max(r.Top, qcCardInfoD::Add(r.Bottom, -border));
  return r;
}

// The sources are tried from cheap to costly: the width this card already knows, a fixed width
// from the options, the width shared by all cards of the pass, the width kept for the same list of
// fonts, and last the measuring of every shown caption. A width of 0 in the options means
// automatic. The result is limited to the room inside the border.
int TqcGridCardViewInfo::CaptionWidth() {
  if (FCaptionWidth >= 0) return FCaptionWidth;
  TqcGridCardView* view = CardView();
  if (!view) return 0;
  // This starts from the card width in the options and not from Bounds, so the caption width can
  // be found before the card has been placed.
  int rowsWidth = std::max(0, qcCardInfoD::Add(view->OptionsView()->CardWidth(), -2LL * BorderWidth()));
  int width = view->OptionsView()->CaptionWidth();
  // captions that look alike in every card are measured once per pass
  bool shared = width == 0 && FLayout && FLayout->CaptionLooksShared();
  if (shared && FLayout->SharedCaptionWidth() >= 0) {
    width = FLayout->SharedCaptionWidth();
  } else if (width == 0) {
    CreateRows();
    // The fonts of the shown captions, in row order, form the key for a kept width. The texts are
    // left out of it because they come from the rows and not from the record. Each entry holds the
    // font's properties beside its pointer, so one font object changed between two cards gives a
    // different key.
    std::vector<TqcGridCardViewViewInfo::TCaptionFont> fonts;
    for (const auto& row : FRows) {
      TqcGridCardRowCaptionViewInfo* caption = row->CaptionViewInfo();
      if (!caption || !row->Row()->Options()->ShowCaption()) continue;
      caption->CalculateParams();
      const TFont* font = caption->Params.Font;
      fonts.push_back(font ? TqcGridCardViewViewInfo::TCaptionFont{font, font->Name(), font->Height(), font->Style(),
                                                                   font->Charset()}
                           : TqcGridCardViewViewInfo::TCaptionFont{nullptr, String(), 0, 0, 0});
    }
    TqcGridCardViewViewInfo* layout = FLayout;
    int measured = layout ? layout->MeasuredCaptionWidth(fonts) : -1;
    if (measured >= 0) {
      width = measured;
    } else {
      for (const auto& row : FRows) {
        TqcGridCardRowCaptionViewInfo* caption = row->CaptionViewInfo();
        if (!caption || !row->Row()->Options()->ShowCaption()) continue;
        TqcCanvas* canvas = caption->GetCanvas();
        if (!canvas) continue;
        if (caption->Params.Font) canvas->SetFont(caption->Params.Font);
        // The widest caption decides, with 2 added to its text: texts of 40 and 55 give 57.
        // Captions without a canvas are skipped, so with none at all the width stays 0.
        width = std::max(width, qcCardInfoD::Add(canvas->TextWidth(caption->Text), 2));
      }
      if (layout) layout->KeepCaptionWidth(std::move(fonts), width);
    }
    // The width is kept before it is limited. Each card then applies the limit for itself in the
    // clamp below.
    if (shared) FLayout->KeepSharedCaptionWidth(width);
  }
  FCaptionWidth = std::clamp(width, 0, rowsWidth);
  return FCaptionWidth;
}

TqcCustomGridCellViewInfo* TqcGridCardViewInfo::GetCellViewInfoByItem(TqcCustomGridTableItem* AItem) {
  TqcGridCardRowViewInfo* row = RowByItem(AItem);
  return row ? row->DataViewInfo() : nullptr;
}

// When all cards share one height, no rows are created or measured here. Otherwise the result is
// the two borders and the rows together: a border of 1 with rows of 20, 20 and 35 gives 77.
int TqcGridCardViewInfo::CalculateRecordHeight() {
  if (FLayout && FLayout->CommonCardHeight() >= 0) return FLayout->CommonCardHeight();
  CreateRows();
  // the rows measure in the card's width before it is placed
  TqcGridCardView* view = CardView();
  // The rows take their width from RowsBounds, so the card gets provisional bounds at the origin
  // with the right width and no height. Place later overwrites them through Calculate.
  if (view && Bounds.Width() != view->OptionsView()->CardWidth())
    Bounds = TRect(0, 0, view->OptionsView()->CardWidth(), 0);
  int height = qcCardInfoD::Add(0, 2LL * BorderWidth());
  for (const auto& row : FRows) height = qcCardInfoD::Add(height, row->Height());
  return height;
}

// The rows are stacked from the top of the inner area, each at its own height. The heights are not
// fitted to the card's bottom; DrawCells fills what may be left below them.
void TqcGridCardViewInfo::DoCalculate() {
  TqcCustomGridRecordViewInfo::DoCalculate();
  CreateRows();
  TRect rows = RowsBounds();
  int top = rows.Top;
  for (const auto& row : FRows) {
    int height = row->Height();
    row->Calculate(TRect(rows.Left, top, rows.Right, qcCardInfoD::Add(top, height)));
    top = qcCardInfoD::Add(top, height);
  }
}

// A row's cell wins over the card. A point on the border, or below the last row, falls through to
// the base class and counts as a hit on the record.
TqcCustomGridHitTest* TqcGridCardViewInfo::GetHitTest(const TPoint& P) {
  if (!PtInRect(Bounds, P)) return nullptr;
  for (const auto& row : FRows)
    if (TqcCustomGridHitTest* hit = row->GetHitTest(P)) return hit;
  return TqcCustomGridRecordViewInfo::GetHitTest(P);
}

TqcCustomGridCellPainterClass TqcGridCardViewInfo::GetPainterClass() {
  return [](TqcCanvas* C, TqcCustomGridCellViewInfo* V) -> TqcCustomGridCellPainter* {
    return new TqcGridCardPainter(C, V);
  };
}

void TqcGridCardViewInfo::Offset(int DX, int DY) {
  TqcCustomGridRecordViewInfo::Offset(DX, DY);
  for (const auto& row : FRows) row->Offset(DX, DY);
}

bool TqcGridCardViewInfo::HasFocusRect() {
  // a focused row shows the focus itself
  TqcGridCardView* view = CardView();
  return view && !(view->GetFocusedItem() && RowByItem(view->GetFocusedItem()));
}

// The count and Cells must agree on which cells exist: a data row has two, a caption row has one.
// A hidden caption still counts, since its cell exists with empty bounds.
int TqcGridCardViewInfo::CellCount() {
  int count = 0;
  for (const auto& row : FRows) count += (row->CaptionViewInfo() ? 1 : 0) + (row->DataViewInfo() ? 1 : 0);
  return count;
}

// The index counts down as existing cells go by. With a data row, a caption row and another data
// row, index 2 is the caption row's value and index 3 the caption of the last row. A negative or
// too large index ends in null.
TqcCustomGridCellViewInfo* TqcGridCardViewInfo::Cells(int AIndex) {
  for (const auto& row : FRows) {
    if (row->CaptionViewInfo() && AIndex-- == 0) return row->CaptionViewInfo();
    if (row->DataViewInfo() && AIndex-- == 0) return row->DataViewInfo();
  }
  return nullptr;
}

TBitmap* TqcGridCardViewInfo::GetBackgroundBitmap() {
  TqcGridCardView* view = CardView();
  return view ? view->BackgroundBitmaps()->BitmapInEffect(bbCardBorder) : nullptr;
}

void TqcGridCardViewInfo::GetViewParams(TqcViewParams& AParams) {
  TqcGridCardView* view = CardView();
  if (view) view->Styles()->GetCardBorderParams(GridRecord(), AParams);
  qcCardInfoD::Complete(this, AParams);
}

// ---------------------------------------------------------------- card columns

void TqcGridCardViewColumn::Put(int APosition, TqcGridCardViewInfo* ACard) {
  if (APosition < 0) return;
  // Positions skipped over are filled with null, so Right and Bottom test each entry. The column
  // does not own its cards; they belong to the list of items.
  if (int(FCards.size()) <= APosition) FCards.resize(size_t(APosition) + 1, nullptr);
  FCards[size_t(APosition)] = ACard;
}

// The search starts from INT32_MIN and not from 0, so a column lying wholly at negative
// coordinates still reports its real edge. A column without cards answers 0, as it does in Bottom.
int TqcGridCardViewColumn::Right() const {
  int right = INT32_MIN;
  for (TqcGridCardViewInfo* card : FCards)
    if (card) right = std::max(right, card->Bounds.Right);
  return right == INT32_MIN ? 0 : right;
}

int TqcGridCardViewColumn::Bottom() const {
  int bottom = INT32_MIN;
  for (TqcGridCardViewInfo* card : FCards)
    if (card) bottom = std::max(bottom, card->Bounds.Bottom);
  return bottom == INT32_MIN ? 0 : bottom;
}

// Asking for a column creates it along with any missing before it, so the column count grows
// through this call. Only Place should ask for an index that may not exist yet.
TqcGridCardViewColumn* TqcGridCardViewColumns::GetColumn(int AIndex) {
  if (AIndex < 0) return nullptr;
  while (int(FItems.size()) <= AIndex) FItems.push_back(std::make_unique<TqcGridCardViewColumn>(int(FItems.size())));
  return FItems[size_t(AIndex)].get();
}

// ---------------------------------------------------------------- the cards

TqcGridCardsViewInfo::TqcGridCardsViewInfo(TqcGridCardViewViewInfo* AGridViewInfo)
    : TqcCustomGridRecordsViewInfo(AGridViewInfo) {}

TqcGridCardViewViewInfo* TqcGridCardsViewInfo::CardViewViewInfo() const {
  return static_cast<TqcGridCardViewViewInfo*>(GridViewInfo());
}

TqcGridCardView* TqcGridCardsViewInfo::CardView() const { return CardViewViewInfo()->GridView(); }

TRect TqcGridCardsViewInfo::ClientBounds() { return GridViewInfo()->GetClientBounds(); }

// In a client area smaller than two indents this rectangle comes out inverted. The capacity
// methods limit the room to 0 for that case, and the first card is placed regardless.
TRect TqcGridCardsViewInfo::GetBounds() {
  TRect r = ClientBounds();
  r.Left += qcCardInfoD::Indent;
  r.Top += qcCardInfoD::Indent;
  r.Right -= qcCardInfoD::Indent;
  r.Bottom -= qcCardInfoD::Indent;
  return r;
}

int TqcGridCardsViewInfo::CardWidth() {
  TqcGridCardView* view = CardView();
  return view ? view->OptionsView()->CardWidth() : 200;
}

int TqcGridCardsViewInfo::SeparatorWidth() {
  TqcGridCardView* view = CardView();
  return view ? view->OptionsView()->SeparatorWidth() : 0;
}

// Null means that the record has no card in the current layout, either because it is scrolled out
// or because there was no room for it.
TqcGridCardViewInfo* TqcGridCardsViewInfo::FindCard(int ARecordIndex) {
  for (auto& item : FItems) {
    auto* card = static_cast<TqcGridCardViewInfo*>(item.get());
    if (card && card->GridRecord() && card->GridRecord()->Index() == ARecordIndex) return card;
  }
  return nullptr;
}

TqcGridCardViewInfo* TqcGridCardsViewInfo::CardAt(int AIndex) {
  return dynamic_cast<TqcGridCardViewInfo*>(Items(AIndex));
}

// The one place where a card gets its position: its indexes, its entry in the column and its
// bounds are set together and so stay in step. The common height is used when there is one, so the
// card need not measure itself.
void TqcGridCardsViewInfo::Place(TqcGridCardViewInfo* ACard, int AColumn, int APosition, int ALeft, int ATop) {
  int height = FCommonCardHeight >= 0 ? FCommonCardHeight : ACard->Height();
  ACard->ColumnIndex = AColumn;
  ACard->PositionInColumn = APosition;
  FColumns.GetColumn(AColumn)->Put(APosition, ACard);
  ACard->Calculate(ALeft, ATop, CardWidth(), height);
}

// A card has to be fetched, and perhaps measured, before it turns out not to fit. Such cards are
// cut off the end here. None of them is in a column, because only Place enters cards there.
void TqcGridCardsViewInfo::DropUnplaced(int APlacedCount) {
  if (APlacedCount >= 0 && APlacedCount < int(FItems.size())) FItems.resize(size_t(APlacedCount));
}

void TqcGridCardsViewInfo::CalculateItems() {
  TqcGridCardViewViewInfo* layout = CardViewViewInfo();
  // the top record as the controller checked it just before this pass
  if (layout->FirstRecordIndex < 0)
    if (TqcCustomGridTableController* controller = GridView()->TableController())
      TopRecordIndex = controller->TopRecordIndex();
  // The columns hold plain pointers to cards of the last pass, so they are emptied before any card
  // is placed anew.
  FColumns.Clear();
  FCommonCardHeight = layout->CommonCardHeight();
  PlaceCards();
  // The capacity can be worked out only when all cards are equally high. The value -1 says that it
  // depends on the records themselves.
  FCapacity = FCommonCardHeight >= 0 ? CalculateCapacity() : -1;
}

TqcCustomGridHitTest* TqcGridCardsViewInfo::GetHitTest(const TPoint& P) {
  for (auto& item : FItems)
    if (item)
      if (TqcCustomGridHitTest* hit = item->GetHitTest(P)) return hit;
  return nullptr;
}

// horizontal: cards top to bottom in columns

void TqcGridCardsHorizontalViewInfo::PlaceCards() {
  // Cards fill a column downwards until the next one would pass the bottom of the area, then a new
  // column begins. Placing stops at the first column that would start at or beyond the client's
  // right edge. A column cut by that edge is still placed, but its cards do not count as fully
  // visible.
  TRect area = GetBounds();
  TRect client = ClientBounds();
  int width = CardWidth();
  // From the left of one column to the left of the next: card, indent, separator, indent. With
  // cards 200 wide, a separator of 2 and an indent of 5 this is 212. The sum is 64 bits wide so
  // that large option values cannot overflow it.
  long long step = (long long)width + qcCardInfoD::Indent + SeparatorWidth() + qcCardInfoD::Indent;
  long long x = area.Left, y = area.Top;
  int column = 0, position = 0, placed = 0, fullyVisible = 0;
  for (int i = 0; i < MaxCount(); ++i) {
    TqcGridCardViewInfo* card = CardAt(i);
    if (!card) break;
    int height = FCommonCardHeight >= 0 ? FCommonCardHeight : card->Height();
    // The first card is exempt, so something is shown even in a window lower than one card. A
    // later card that is too high for the area gets a column to itself, since the check is not
    // repeated after the move to the new column.
    if (i > 0 && y + height > area.Bottom) {
      x += step;
      y = area.Top;
      ++column;
      position = 0;
      if (x >= client.Right) break;
    }
    Place(card, column, position, int(x), int(y));
    ++placed;
    // Columns are filled from left to right, so while the current one fits, every card placed so
    // far is fully visible too. The first column counts even when it is wider than the client
    // area.
    if (column == 0 || x + width <= client.Right) fullyVisible = placed;
    y += (long long)height + qcCardInfoD::Indent;
    ++position;
  }
  DropUnplaced(placed);
  SetVisibleCount(fullyVisible);
}

int TqcGridCardsHorizontalViewInfo::CalculateCapacity() {
  TRect area = GetBounds();
  TRect client = ClientBounds();
  long long height = FCommonCardHeight, width = CardWidth();
  // N cards need only N - 1 gaps, so one indent is added to the room before dividing. With a
  // height of 300, cards of 90 and an indent of 5, 305 / 95 gives 3. At least one card is counted
  // in any case.
  long long perColumn = std::max(1LL, (std::max(0, area.Height()) + (long long)qcCardInfoD::Indent) / (height + qcCardInfoD::Indent));
  long long step = width + qcCardInfoD::Indent + SeparatorWidth() + qcCardInfoD::Indent;
  // This follows the rule by which PlaceCards counts full columns. With a client edge at 700, an
  // area starting at 5, cards of 200 and a step of 212, 495 / 212 gives 2 more columns, so 3 in
  // all; the third ends at 629 and a fourth would end at 841.
  long long columns = 1 + std::max(0LL, (long long)client.Right - width - area.Left) / step;
  return int(std::min<long long>(perColumn * columns, INT32_MAX));
}

// One line is one whole column, taken from the number of cards in the first one. It is at least 1,
// so scrolling still moves before anything has been laid out.
int TqcGridCardsHorizontalViewInfo::LineStep() {
  return ColumnCount() > 0 ? std::max(1, Column(0)->Count()) : 1;
}

// A column is judged by its lowest card alone, and the search ends at the first one that is cut.
// The answer is -1 when even the first column does not fit; the vertical layout differs there and
// accepts its first row in any case.
int TqcGridCardsHorizontalViewInfo::LastFullyVisibleColumn() {
  int last = -1;
  for (int c = 0; c < ColumnCount(); ++c) {
    TqcGridCardViewInfo* card = Column(c)->LastCard();
    if (!card || !card->IsFullyVisible()) break;
    last = c;
  }
  return last;
}

// vertical: cards left to right in rows

void TqcGridCardsVerticalViewInfo::PlaceCards() {
  // Cards fill a row to the right, and a new row begins below the tallest card of the one before.
  // The bottoms of the rows are gathered on the way because cards may differ in height, and the
  // separators are placed from them.
  FRowBottoms.clear();
  TRect area = GetBounds();
  TRect client = ClientBounds();
  int width = CardWidth();
  long long x = area.Left, y = area.Top;
  int row = 0, position = 0, placed = 0, fullyVisible = 0, countedInRow = 0, tallest = 0;
  bool counting = true;
  bool rowOpen = false;
  for (int i = 0; i < MaxCount(); ++i) {
    TqcGridCardViewInfo* card = CardAt(i);
    if (!card) break;
    int height = FCommonCardHeight >= 0 ? FCommonCardHeight : card->Height();
    if (i > 0 && x + width > area.Right) {
      FRowBottoms.push_back(qcCardInfoD::Add(y, tallest));
      // The row just closed has its bottom recorded already. If the loop ends before another card
      // is placed, the push after the loop must not add a row that has no cards.
      rowOpen = false;
      x = area.Left;
      y += (long long)tallest + qcCardInfoD::Indent + SeparatorWidth() + qcCardInfoD::Indent;
      ++row;
      position = 0;
      countedInRow = 0;
      tallest = 0;
      if (y >= client.Bottom) break;
    }
    // The arguments are crossed compared with the horizontal layout: the place within the row is
    // the column index, and the row is the position in the column. Columns therefore mean cards
    // standing above each other in both layouts.
    Place(card, position, row, int(x), int(y));
    rowOpen = true;
    ++placed;
    tallest = std::max(tallest, height);
    if (counting) {
      ++fullyVisible;
      ++countedInRow;
      // A row counts as a whole or not at all. If the second card of the second row sticks out
      // after a first row of 3, the count is 5 with 2 in this row, so it falls back to 3 and
      // counting ends. The first row is never taken back.
      if (row > 0 && y + height > client.Bottom) {
        fullyVisible -= countedInRow;
        counting = false;
      }
    }
    x += (long long)width + qcCardInfoD::Indent;
    ++position;
  }
  if (rowOpen) FRowBottoms.push_back(qcCardInfoD::Add(y, tallest));
  DropUnplaced(placed);
  SetVisibleCount(fullyVisible);
}

int TqcGridCardsVerticalViewInfo::CalculateCapacity() {
  TRect area = GetBounds();
  TRect client = ClientBounds();
  long long height = FCommonCardHeight, width = CardWidth();
  // One card always counts, and each further one needs its width and an indent. An area 620 wide
  // with cards of 200 and an indent of 5 gives 1 + 420 / 205, which is 3.
  long long perRow = 1 + std::max(0LL, (long long)area.Width() - width) / (width + qcCardInfoD::Indent);
  long long step = height + qcCardInfoD::Indent + SeparatorWidth() + qcCardInfoD::Indent;
  long long rows = 1 + std::max(0LL, (long long)client.Bottom - height - area.Top) / std::max(1LL, step);
  return int(std::min<long long>(perRow * rows, INT32_MAX));
}

// Every place in a row has a column of its own, so the number of columns is the number of cards in
// a full row, and scrolling by it moves whole rows.
int TqcGridCardsVerticalViewInfo::LineStep() { return std::max(1, ColumnCount()); }

int TqcGridCardsVerticalViewInfo::LastFullyVisibleColumn() {
  int bottom = ClientBounds().Bottom;
  int last = -1;
  for (int r = 0; r < RowCount(); ++r) {
    // The recorded bottom belongs to the tallest card, so a row passes only if all of its cards
    // fit. Row 0 is accepted unchecked, in line with the counting in PlaceCards.
    if (r > 0 && RowBottom(r) > bottom) break;
    last = r;
  }
  return last;
}

// ---------------------------------------------------------------- separators

TqcCustomGridHitTest* TqcGridCardViewSeparatorsViewInfo::GetHitTest(const TPoint& P) {
  // The strips are what the mouse can grab; the bars are only painted. Strips may reach beyond the
  // client area, so the point is checked against that first. The index handed on is that of the
  // strip, which in the vertical layout has nothing to do with the number of a bar.
  if (!PtInRect(FGridViewInfo->GetClientBounds(), P)) return nullptr;
  for (int i = 0; i < StripCount(); ++i) {
    if (!PtInRect(FStrips[size_t(i)], P)) continue;
    auto* hit = TqcCustomGridHitTest::Instance<TqcGridCardViewSeparatorHitTest>(P);
    FGridViewInfo->InitHitTest(hit);
    hit->Separators = this;
    hit->Index = i;
    return hit;
  }
  return nullptr;
}

// A separator width of 0 makes the bars empty and nothing is drawn, yet the strips keep a width of
// their own, so cards can still be sized.
void TqcGridCardViewSeparatorsViewInfo::Paint(TqcCanvas* ACanvas) {
  TqcGridCardView* view = FGridViewInfo->GridView();
  if (!view) return;
  TColor color = view->OptionsView()->GetSeparatorColor();
  for (const TRect& bar : FBars)
    if (!bar.IsEmpty()) ACanvas->FillRect(bar, color);
}

void TqcGridCardViewSeparatorsViewInfo::Offset(int DX, int DY) {
  for (TRect& r : FBars) OffsetRect(r, DX, DY);
  for (TRect& r : FStrips) OffsetRect(r, DX, DY);
}

void TqcGridCardViewSeparatorsHorizontalViewInfo::Calculate() {
  FBars.clear();
  FStrips.clear();
  // The bars and strips are derived from the placed columns, so the cards must be calculated
  // first. Every column gets a bar on its right, the last one included.
  TqcGridCardsViewInfo* cards = GridViewInfo()->CardsViewInfo();
  TqcGridCardView* view = GridViewInfo()->GridView();
  if (!cards || !view) return;
  TRect client = GridViewInfo()->GetClientBounds();
  int width = view->OptionsView()->SeparatorWidth();
  for (int c = 0; c < cards->ColumnCount(); ++c) {
    TqcGridCardViewColumn* column = cards->Column(c);
    int left = qcCardInfoD::Add(column->Right(), qcCardInfoD::Indent);
    TRect bar(left, client.Top + qcCardInfoD::Indent, qcCardInfoD::Add(left, width), std::max(client.Bottom - qcCardInfoD::Indent, column->Bottom()));
    FBars.push_back(bar);
    // The grip is 3 wider than the bar on each side. A column ending at 205 with an indent of 5
    // and a separator of 2 has its bar from 210 to 212 and its strip from 207 to 215.
    FStrips.push_back(TRect(bar.Left - 3, bar.Top, qcCardInfoD::Add(bar.Right, 3), bar.Bottom));
  }
}

void TqcGridCardViewSeparatorsVerticalViewInfo::Calculate() {
  FBars.clear();
  FStrips.clear();
  // The bottoms of the rows exist only in the vertical cards class. With any other kind of cards
  // the lists stay empty.
  auto* cards = dynamic_cast<TqcGridCardsVerticalViewInfo*>(GridViewInfo()->CardsViewInfo());
  TqcGridCardView* view = GridViewInfo()->GridView();
  if (!cards || !view || cards->ColumnCount() == 0) return;
  TRect client = GridViewInfo()->GetClientBounds();
  int width = view->OptionsView()->SeparatorWidth();
  TqcGridCardViewColumn* first = cards->Column(0);
  for (int r = 0; r < cards->RowCount(); ++r) {
    int top = qcCardInfoD::Add(cards->RowBottom(r), qcCardInfoD::Indent);
    TqcGridCardViewInfo* firstCard = r < first->Count() ? first->Cards(r) : nullptr;
    // The bar spans the client area, but reaches at least to the right edge of the row's first
    // card, which is placed even when it is wider than the window.
    int right = std::max(client.Right - qcCardInfoD::Indent, firstCard ? firstCard->Bounds.Right : INT32_MIN);
    FBars.push_back(TRect(client.Left + qcCardInfoD::Indent, top, right, qcCardInfoD::Add(top, width)));
  }
  for (int c = 0; c < cards->ColumnCount(); ++c) {
    TqcGridCardViewColumn* column = cards->Column(c);
    TqcGridCardViewInfo* topCard = column->Count() > 0 ? column->Cards(0) : nullptr;
    if (!topCard) continue;
    // Here the bars lie between the rows, while the card width is still dragged sideways. The
    // strips are therefore the gaps to the right of each column, one indent wide, running from the
    // column's first card down to the lower margin.
    int left = column->Right();
    int top = topCard->Bounds.Top;
    FStrips.push_back(TRect(left, top, qcCardInfoD::Add(left, qcCardInfoD::Indent), std::max(top, client.Bottom - qcCardInfoD::Indent)));
  }
}

// ---------------------------------------------------------------- the view info

TqcGridCardViewViewInfo::TqcGridCardViewViewInfo(TqcCustomGridView* AGridView)
    : TqcCustomGridTableViewInfo(AGridView), FCardView(dynamic_cast<TqcGridCardView*>(AGridView)) {
  // the base's constructor could not reach this class's parts
  CreateViewInfos();
}

TqcGridCardViewViewInfo::~TqcGridCardViewViewInfo() { DestroyViewInfos(false); }

// Cards and separators are always made as a pair for the same direction. Nothing happens while the
// direction stays the same, so every pass can call this at little cost; a change of direction
// destroys both and every card with them.
void TqcGridCardViewViewInfo::CreateViewInfos() {
  TqcGridCardView* view = GridView();
  TqcGridCardViewLayoutDirection direction = view ? view->LayoutDirection() : ldHorizontal;
  if (FCards && direction == FLayoutDirection) return;
  DestroyViewInfos(true);
  FLayoutDirection = direction;
  if (direction == ldVertical) {
    FCards = std::make_unique<TqcGridCardsVerticalViewInfo>(this);
    FSeparators = std::make_unique<TqcGridCardViewSeparatorsVerticalViewInfo>(this);
  } else {
    FCards = std::make_unique<TqcGridCardsHorizontalViewInfo>(this);
    FSeparators = std::make_unique<TqcGridCardViewSeparatorsHorizontalViewInfo>(this);
  }
}

void TqcGridCardViewViewInfo::DestroyViewInfos(bool) {
  FSeparators.reset();
  FCards.reset();
}

int TqcGridCardViewViewInfo::CommonRowHeight(int AVisibleIndex) const {
  return AVisibleIndex >= 0 && AVisibleIndex < int(FCommonRowHeights.size()) ? FCommonRowHeights[size_t(AVisibleIndex)]
                                                                             : 1;
}

// The answer -1 tells the card to measure for itself and then hand its result to KeepCaptionWidth.
// The kept widths last for one pass only, because DoCalculate clears them.
int TqcGridCardViewViewInfo::MeasuredCaptionWidth(const std::vector<TCaptionFont>& AFonts) const {
  for (const auto& [fonts, width] : FCaptionWidths)
    if (fonts == AFonts) return width;
  return -1;
}

void TqcGridCardViewViewInfo::KeepCaptionWidth(std::vector<TCaptionFont> AFonts, int AWidth) {
  // cards whose fonts all differ (styles chosen per record) are measured each
  if (FCaptionWidths.size() < 16) FCaptionWidths.emplace_back(std::move(AFonts), AWidth);
}

bool TqcGridCardViewViewInfo::CaptionLookShared(TqcGridCardViewRow* ARow) {
  // the record reaches a caption's look only through these handlers and
  // the even and odd content styles
  TqcGridCardViewStyles* styles = FCardView ? FCardView->Styles() : nullptr;
  return styles && !ARow->Styles()->OnGetCaptionStyle && !styles->OnGetRowCaptionStyle && !styles->OnGetContentStyle &&
         !styles->GetValue(vsContentEven) && !styles->GetValue(vsContentOdd);
}

// The first request for a row in a pass adds its entry and settles whether the look is shared.
// Known stays unset until GetViewParams has stored a shared look.
TqcGridCardViewViewInfo::TCaptionLook* TqcGridCardViewViewInfo::CaptionLook(TqcGridCardViewRow* ARow) {
  for (TCaptionLook& look : FCaptionLooks)
    if (look.Row == ARow) return &look;
  TCaptionLook look;
  look.Row = ARow;
  look.Shared = CaptionLookShared(ARow);
  FCaptionLooks.push_back(look);
  return &FCaptionLooks.back();
}

// The answer is worked out once per pass, with -1 standing for not yet asked. One shown caption
// that depends on the record makes it false for all. Caption rows and rows with a hidden caption
// have no influence, since they add nothing to the caption width.
bool TqcGridCardViewViewInfo::CaptionLooksShared() {
  if (FCaptionLooksShared < 0) {
    bool shared = FCardView != nullptr;
    for (int i = 0; shared && i < FCardView->VisibleRowCount(); ++i) {
      TqcGridCardViewRow* row = FCardView->VisibleRows(i);
      if (row->Kind() != rkCaption && row->Options()->ShowCaption()) shared = CaptionLook(row)->Shared;
    }
    FCaptionLooksShared = shared ? 1 : 0;
  }
  return FCaptionLooksShared == 1;
}

TBitmap* TqcGridCardViewViewInfo::CaptionImage(TqcGridCardRowCaptionViewInfo* ACaption) {
  // a bitmap background is tiled from the site's origin: each card shows
  // another part of it
  TBitmap* background = ACaption->GetBackgroundBitmap();
  if (background && !background->Empty()) return nullptr;
  const TRect& bounds = ACaption->Bounds;
  const int width = bounds.Width(), height = bounds.Height();
  // The limit applies to the area, so 256 by 256 is just accepted and 300 by 220 is not. The
  // product is taken in 64 bits because both sides can be large. A null result here, as elsewhere
  // in this method, makes the painter draw the caption directly.
  if (width <= 0 || height <= 0 || int64_t(width) * height > 65536) return nullptr;
  const TqcViewParams& params = ACaption->Params;
  const TFont* font = params.Font;
  // without a font of its own the caption takes whatever the canvas has
  if (!font) return nullptr;
  TCaptionFont fontKey{font, font->Name(), font->Height(), font->Style(), font->Charset()};
  TRect textArea = ACaption->TextAreaBounds();
  // The text area is made relative to the caption, so that cards at different places compare
  // equal: a text starting at 212 in a caption starting at 210 becomes 2.
  OffsetRect(textArea, -bounds.Left, -bounds.Top);
  const int flags = ACaption->DrawTextFlags();
  TqcGridCardViewRow* row = ACaption->Row();
  // Everything that affects the picture must be part of this comparison. An attribute added to the
  // drawing but not here would let one caption appear with the look of another.
  for (TCaptionImage& image : FCaptionImages)
    if (image.Row == row && image.Width == width && image.Height == height && image.Flags == flags &&
        image.Color == params.Color && image.TextColor == params.TextColor && image.TextArea == textArea &&
        image.Font == fontKey && image.Text == ACaption->Text)
      return image.Bitmap.get();
  // captions that differ card by card are drawn where they stand
  if (FCaptionImages.size() >= 64) return nullptr;
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetSize(width, height);
  {
    // the caption is drawn where it stands, into the bitmap's origin
    TqcCanvas canvas(&bitmap->Canvas());
    canvas.SetWindowOrg(TPoint{bounds.Left, bounds.Top});
    // The two steps are called directly and not through Paint, because DrawContent would ask for
    // this same image again and never come to an end.
    TqcGridCardRowCaptionPainter painter(&canvas, ACaption);
    painter.DrawBackground();
    painter.DrawText();
    // the bitmap is copied from its own origin
    canvas.SetWindowOrg(TPoint{0, 0});
  }
  // The list owns the bitmap and the caller only borrows it. It stays valid until the next
  // DoCalculate clears the list.
  FCaptionImages.push_back(TCaptionImage{row, ACaption->Text, width, height, flags, textArea, params.Color,
                                         params.TextColor, std::move(fontKey), std::move(bitmap)});
  return FCaptionImages.back().Bitmap.get();
}

// One height for all cards spares measuring every record. It is possible only while neither values
// nor captions grow with their text; otherwise -1 stays and each card measures itself. The styles
// are asked without a record, so a font chosen for one record does not change the height.
void TqcGridCardViewViewInfo::CalculateCommonCardHeight() {
  FCommonRowHeights.clear();
  FCommonCardHeight = -1;
  TqcGridCardView* view = GridView();
  if (!view) return;
  TqcGridCardViewOptionsView* options = view->OptionsView();
  if (options->CellAutoHeight() || options->RowCaptionAutoHeight()) return;
  TqcCanvas* canvas = qcCardInfoD::MeasureCanvas(this);
  TFont* siteFont = Site() ? &Site()->Font() : nullptr;
  int height = qcCardInfoD::Add(0, 2LL * options->CardBorderWidth());
  for (int i = 0; i < view->VisibleRowCount(); ++i) {
    TqcGridCardViewRow* row = view->VisibleRows(i);
    TqcViewParams value;
    int rowHeight = 1;
    if (row->Kind() == rkCaption) {
      row->Styles()->GetCaptionRowParams(nullptr, value);
    } else {
      view->Styles()->GetContentParams(nullptr, row, value);
      TqcViewParams caption;
      row->Styles()->GetCaptionParams(nullptr, caption);
      rowHeight = qcCardInfoD::LineHeight(canvas, caption.Font ? caption.Font : siteFont);
    }
    // A data row is as high as the taller of its caption line and its value cell, a caption row as
    // its value cell alone. Without a canvas only the starting value is left: 4 for a data row and
    // 1 for a caption row.
    if (canvas) rowHeight = std::max(rowHeight, row->GetDefaultCellHeight(canvas, value.Font ? value.Font : siteFont));
    rowHeight = std::clamp(rowHeight, 1, qcGridMaxSize);
    // The heights are added in visible order, one for every row, because CommonRowHeight looks
    // them up by visible index. Skipping a row would shift all those after it.
    FCommonRowHeights.push_back(rowHeight);
    height = qcCardInfoD::Add(height, rowHeight);
  }
  FCommonCardHeight = height;
}

void TqcGridCardViewViewInfo::DoCalculate() {
  // The order matters: the parts must suit the direction, the kept captions must go, and the
  // common height must be known before the cards are placed. The separators come last because they
  // read the finished columns.
  CreateViewInfos();
  // fonts, captions and styles may have changed since the last pass
  FCaptionWidths.clear();
  FCaptionLooks.clear();
  FCaptionLooksShared = -1;
  FSharedCaptionWidth = -1;
  FCaptionImages.clear();
  CalculateCommonCardHeight();
  // A FirstRecordIndex of 0 or more marks a layout that starts at a given record and may run
  // backwards, independent of the controller. Otherwise the controller's top record is used,
  // raised to 0 if it is negative.
  if (FirstRecordIndex >= 0) {
    FCards->TopRecordIndex = FirstRecordIndex;
    FCards->ReverseOrder = !CalculateDownwards;
  } else {
    TqcCustomGridTableController* controller = GridView()->TableController();
    FCards->TopRecordIndex = controller ? std::max(0, controller->TopRecordIndex()) : 0;
    FCards->ReverseOrder = false;
  }
  FCards->Calculate();
  FSeparators->Calculate();
  // cards of another height fit another number of records: the grid-mode
  // window follows (a layout made only to count records leaves it alone)
  if (FirstRecordIndex >= 0 || TqcCustomGridTableViewInfo::GridView()->ViewInfo() != this) return;
  // The value -2 means that no pass has been made yet, so the first height is no change. The value
  // -1 is a real state, cards of differing heights. Going from -2 to 44 posts nothing, while 44 to
  // 60 and 60 to -1 both do.
  bool changed = FPreviousCommonCardHeight != -2 && FPreviousCommonCardHeight != FCommonCardHeight;
  FPreviousCommonCardHeight = FCommonCardHeight;
  if (changed)
    if (auto* controller = dynamic_cast<TqcGridCardViewController*>(GridView()->Controller()))
      controller->PostGridModeBufferCountUpdate();
}

TqcCustomGridHitTest* TqcGridCardViewViewInfo::GetHitTestAt(const TPoint& P) {
  // The separators are asked first, so a strip wins wherever it should overlap a card. Only points
  // that hit neither go on to the base class.
  if (FSeparators)
    if (TqcCustomGridHitTest* hit = FSeparators->GetHitTest(P)) return hit;
  if (FCards)
    if (TqcCustomGridHitTest* hit = FCards->GetHitTest(P)) return hit;
  return TqcCustomGridTableViewInfo::GetHitTestAt(P);
}

void TqcGridCardViewViewInfo::SetSiteVisible(bool AVisible) {
  // A second view info made just to count records is not the view's current one and must not show
  // or hide the real site.
  if (TqcCustomGridTableViewInfo::GridView()->ViewInfo() != this) return;
  TqcCustomGridTableViewInfo::SetSiteVisible(AVisible);
}

// ---------------------------------------------------------------- painters

void TqcGridCardRowCaptionPainter::DrawContent() {
  // Custom drawing comes before the kept image. A caption drawn by a handler is therefore neither
  // taken from the cache nor stored in it.
  if (DoCustomDraw()) return;
  auto* caption = static_cast<TqcGridCardRowCaptionViewInfo*>(ViewInfo);
  TqcGridCardViewViewInfo* layout = caption->RowViewInfo()->CardViewInfo()->Layout();
  // the same caption in every card: drawn once, then copied
  if (TBitmap* image = layout ? layout->CaptionImage(caption) : nullptr) {
    Canvas->Draw(caption->Bounds.Left, caption->Bounds.Top, image);
    return;
  }
  DrawBackground();
  DrawText();
}

void TqcGridCardRowCaptionPainter::DrawText() {
  auto* caption = static_cast<TqcGridCardRowCaptionViewInfo*>(ViewInfo);
  if (caption->Text.empty()) return;
  if (caption->Params.Font) Canvas->SetFont(caption->Params.Font);
  Canvas->GetFont().SetColor(caption->Params.TextColor);
  // With a clear brush the text does not fill its own background and leaves what DrawBackground
  // painted. The brush goes back to solid for whatever is filled next.
  Canvas->GetBrush().SetStyle(bsClear);
  Canvas->DrawText(caption->Text, caption->TextAreaBounds(), caption->DrawTextFlags());
  Canvas->GetBrush().SetStyle(bsSolid);
}

void TqcGridCardRowDataPainter::Paint() {
  TqcGridTableDataCellViewInfo* cell = CellViewInfo();
  TBitmap* bitmap = cell->GetBackgroundBitmap();
  TqcCustomEditViewInfo* edit = cell->EditViewInfo();
  const bool hasBitmap = bitmap && !bitmap->Empty();
  // a borderless text editor without buttons would only fill the cell's
  // colour again over the cell's own fill
  const bool plainText = edit && !hasBitmap && dynamic_cast<TqcCustomTextEditViewInfo*>(edit) && edit->IsInplace &&
                         !edit->NativeStyle && edit->ThemeState == 0 && edit->BorderStyle == cbsNone && !edit->Shadow &&
                         edit->ButtonCount() == 0 && edit->BackgroundColor() == cell->Params.Color;
  // Only two cases are handled here: a cell with a background bitmap, and a plain text editor
  // whose background equals the cell's colour. All others, and cells without an editor, take the
  // base class's way.
  if (!edit || (!hasBitmap && !plainText)) {
    TqcGridTableDataCellPainter::Paint();
    return;
  }
  // This branch bypasses the base Paint, so custom drawing has to be asked for here before
  // anything is filled.
  if (DoCustomDraw()) return;
  TRect content = cell->GetContentBounds();
  Canvas->SaveClipRegion();
  Canvas->IntersectClipRect(content);
  if (hasBitmap)
    Canvas->FillRectWithBitmap(content, bitmap);
  else
    Canvas->FillRect(content, cell->Params.Color);
  cell->TransferParamsToCanvas(Canvas);
  // the editor keeps the background drawn here: it paints none of its own
  bool transparent = edit->Transparent;
  edit->Transparent = true;
  edit->Paint(*Canvas);
  // The flag is put back because the editor's view info stays with the cell, and a later paint may
  // take the base class's way, where the editor fills its own background.
  edit->Transparent = transparent;
  cell->TransferParamsFromCanvas(Canvas);
  Canvas->RestoreClipRegion();
  // The focus is drawn last and after the clip region is restored, so it lies over the editor and
  // is not cut to the content.
  DrawFocusRect();
}

void TqcGridCardRowPainter::Paint() {
  if (TqcGridCardRowCaptionViewInfo* caption = ViewInfo->CaptionViewInfo())
    if (!caption->Bounds.IsEmpty()) caption->Paint(Canvas);
  if (TqcGridCardRowDataViewInfo* data = ViewInfo->DataViewInfo())
    if (!data->Bounds.IsEmpty()) data->Paint(Canvas);
}

// The focus rectangle comes last, or the border and the cells would cover it.
void TqcGridCardPainter::Paint() {
  DrawBorder();
  DrawCells();
  DrawFocusRect();
}

void TqcGridCardPainter::DrawBorder() {
  TqcGridCardViewInfo* card = CardViewInfo();
  const TRect& b = card->Bounds;
  TRect rows = card->RowsBounds();
  // The top and bottom strips take the full width and the side strips only the height between
  // them, so no corner is painted twice. A card of 200 by 100 with a border of 1 has sides from 1
  // to 99. With a border of 0 every strip is empty and skipped.
  TRect strips[] = {TRect(b.Left, b.Top, b.Right, rows.Top), TRect(b.Left, rows.Top, rows.Left, rows.Bottom),
                    TRect(rows.Right, rows.Top, b.Right, rows.Bottom), TRect(b.Left, rows.Bottom, b.Right, b.Bottom)};
  TBitmap* bitmap = card->GetBackgroundBitmap();
  for (const TRect& strip : strips) {
    if (strip.IsEmpty()) continue;
    if (bitmap)
      Canvas->FillRectWithBitmap(strip, bitmap);
    else
      Canvas->FillRect(strip, card->Params.Color);
  }
}

void TqcGridCardPainter::DrawCells() {
  TqcGridCardViewInfo* card = CardViewInfo();
  TRect rows = card->RowsBounds();
  // Starting at the top of the inner area makes a card without rows come out right: nothing moves
  // this value, and the whole inside is filled below.
  int bottom = rows.Top;
  for (int i = 0; i < card->RowCount(); ++i) {
    TqcGridCardRowViewInfo* row = card->Rows(i);
    row->Paint(Canvas);
    bottom = std::max(bottom, row->Bounds.Bottom);
  }
  // what the rows leave of the card shows the content colour
  if (bottom < rows.Bottom) {
    TqcViewParams params;
    if (TqcGridCardView* view = card->CardView()) view->Styles()->GetContentParams(card->GridRecord(), nullptr, params);
    TColor color = params.Color == clDefault ? card->LookAndFeelPainter()->DefaultContentColor() : params.Color;
    Canvas->FillRect(TRect(rows.Left, bottom, rows.Right, rows.Bottom), color);
  }
}

TqcGridCardViewViewInfo* TqcGridCardViewPainter::CardViewViewInfo() const {
  return dynamic_cast<TqcGridCardViewViewInfo*>(ViewInfo());
}

void TqcGridCardViewPainter::PaintContent() {
  // This check covers both methods called below, which use the layout without testing it again.
  if (!CardViewViewInfo()) return;
  DrawSeparators();
  DrawCards();
}

void TqcGridCardViewPainter::DrawSeparators() {
  TqcGridCardViewSeparatorsViewInfo* separators = CardViewViewInfo()->SeparatorsViewInfo();
  if (!separators) return;
  TqcCanvas* canvas = Canvas();
  canvas->SaveClipRegion();
  canvas->IntersectClipRect(CardViewViewInfo()->GetClientBounds());
  separators->Paint(canvas);
  canvas->RestoreClipRegion();
  // The painted bars are reported as covered, as DrawCards does for its cards, so that the view's
  // background is not laid over them. This follows the bars, not the wider strips.
  for (int i = 0; i < separators->Count(); ++i) ExcludeFromBackground(separators->Bars(i));
}

void TqcGridCardViewPainter::DrawCards() {
  TqcGridCardViewViewInfo* layout = CardViewViewInfo();
  TqcGridCardsViewInfo* cards = layout->CardsViewInfo();
  // While drawing is locked the method leaves before any card is excluded, so the cards' area
  // still counts as background.
  if (!cards || layout->IsRecordsDrawingLocked() || cards->IsDrawingLocked()) return;
  TqcCanvas* canvas = Canvas();
  canvas->SaveClipRegion();
  // The last column or row may reach beyond the client area, since cards that are only partly
  // visible are placed too. The clip region cuts them off there.
  canvas->IntersectClipRect(layout->GetClientBounds());
  cards->Paint(canvas);
  canvas->RestoreClipRegion();
  for (int i = 0; i < cards->Count(); ++i)
    if (TqcCustomGridRecordViewInfo* card = cards->Items(i)) ExcludeFromBackground(card->Bounds);
}
