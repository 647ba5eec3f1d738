// Where the cards of a card view lie and how they are drawn:
//
// - TqcGridCardViewViewInfo: the cards and the separators of the current
//   layout direction, and the common card height of the pass;
// - TqcGridCardsViewInfo with its two placements (cards top to bottom in
//   columns, or left to right in rows) and the card columns they fill;
// - the separators between card columns (or rows) and their sizing strips;
// - one card (TqcGridCardViewInfo), its rows and their caption and value
//   cells;
// - the painters of the view, the cards and the rows.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "grid/qcGridCardView.h"

class TqcGridCardViewInfo;
class TqcGridCardRowViewInfo;
class TqcGridCardsViewInfo;

// ---------------------------------------------------------------- cells of a row

class TqcGridCardRowCellViewInfo : public TqcGridTableDataCellViewInfo {
public:
  TqcGridCardRowCellViewInfo(TqcGridCardRowViewInfo* ARowViewInfo, TqcCustomGridTableItem* AItem);
  String ClassName() const override { return "TqcGridCardRowCellViewInfo"; }
  TqcGridCardRowViewInfo* RowViewInfo() const { return FRowViewInfo; }
  // The row and the view are those of the row layout: known without a
  // search of the class hierarchy, which every style and text query needs.
  TqcGridCardViewRow* Row() const;
  TqcGridCardView* CardView() const;

protected:
  // Cards draw no grid lines.
  TqcBorders GetBorders() override { return 0; }

private:
  TqcGridCardRowViewInfo* FRowViewInfo;
};

// The caption of a data row, or the whole line of a caption row: its text,
// drawn by the card view itself rather than by an editor.
class TqcGridCardRowCaptionViewInfo : public TqcGridCardRowCellViewInfo {
public:
  using TqcGridCardRowCellViewInfo::TqcGridCardRowCellViewInfo;
  String ClassName() const override { return "TqcGridCardRowCaptionViewInfo"; }
  TqcCustomGridHitTestClass GetHitTestClass() override;
  TqcCustomGridCellPainterClass GetPainterClass() override;
  TBitmap* GetBackgroundBitmap() override;
  // The text flags of drawing: no ellipsis unless the view asks for one.
  int DrawTextFlags();
  // The height the caption needs in AWidth (several lines with RowCaptionAutoHeight).
  int MeasureHeight(int AWidth);
  void MouseUp(TqcCustomGridHitTest* AHitTest, TMouseButton Button, TShiftState Shift) override;

protected:
  void DoCalculate() override;
  String GetText() override;
  TAlignment GetAlignmentHorz() override;
  TqcAlignmentVert GetAlignmentVert() override;
  bool GetMultiLine() override;
  void GetViewParams(TqcViewParams& AParams) override;
  bool CalculateSelected() override { return false; }
};

// The value of a row, drawn by the row's editor; a caption row's value is its
// title line, in the row's caption-row style.
class TqcGridCardRowDataViewInfo : public TqcGridCardRowCellViewInfo {
public:
  using TqcGridCardRowCellViewInfo::TqcGridCardRowCellViewInfo;
  String ClassName() const override { return "TqcGridCardRowDataViewInfo"; }
  // An empty text of a row that shows no caption reads "<caption>".
  Variant GetValue() override;
  // The height the value needs in AWidth (its editor's, grown to its text
  // with CellAutoHeight).
  int MeasureHeight(int AWidth);
  // A caption row's title line shows the caption-row bitmap; values show none.
  TBitmap* GetBackgroundBitmap() override;
  TqcCustomGridCellPainterClass GetPainterClass() override;

protected:
  void GetViewParams(TqcViewParams& AParams) override;
  bool CalculateSelected() override;
};

// ---------------------------------------------------------------- rows of a card

class TqcGridCardRowViewInfo : public TObject {
public:
  TqcGridCardRowViewInfo(TqcGridCardViewInfo* ACardViewInfo, TqcGridCardViewRow* ARow);
  ~TqcGridCardRowViewInfo() override;
  String ClassName() const override { return "TqcGridCardRowViewInfo"; }
  TqcGridCardViewInfo* CardViewInfo() const { return FCardViewInfo; }
  TqcGridCardViewRow* Row() const { return FRow; }
  // None for a caption row (its value is its title line).
  TqcGridCardRowCaptionViewInfo* CaptionViewInfo() const { return FCaption.get(); }
  TqcGridCardRowDataViewInfo* DataViewInfo() const { return FData.get(); }
  // The larger of the caption's and the value's height, kept once measured.
  int Height();
  // Lays the cells out in ABounds.
  virtual void Calculate(const TRect& ABounds) = 0;
  void Offset(int DX, int DY);
  TqcCustomGridHitTest* GetHitTest(const TPoint& P);
  void Paint(TqcCanvas* ACanvas);
  TRect Bounds;

protected:
  virtual int CalculateHeight() = 0;
  std::unique_ptr<TqcGridCardRowCaptionViewInfo> FCaption;
  std::unique_ptr<TqcGridCardRowDataViewInfo> FData;

private:
  TqcGridCardViewInfo* FCardViewInfo;
  TqcGridCardViewRow* FRow;
  int FHeight = 0;
};

class TqcGridCardDataRowViewInfo : public TqcGridCardRowViewInfo {
public:
  TqcGridCardDataRowViewInfo(TqcGridCardViewInfo* ACardViewInfo, TqcGridCardViewRow* ARow);
  String ClassName() const override { return "TqcGridCardDataRowViewInfo"; }
  void Calculate(const TRect& ABounds) override;

protected:
  int CalculateHeight() override;
};

class TqcGridCardCaptionRowViewInfo : public TqcGridCardRowViewInfo {
public:
  TqcGridCardCaptionRowViewInfo(TqcGridCardViewInfo* ACardViewInfo, TqcGridCardViewRow* ARow);
  String ClassName() const override { return "TqcGridCardCaptionRowViewInfo"; }
  void Calculate(const TRect& ABounds) override;

protected:
  int CalculateHeight() override;
};

// ---------------------------------------------------------------- one card

class TqcGridCardViewInfo : public TqcCustomGridRecordViewInfo {
public:
  TqcGridCardViewInfo(TqcCustomGridRecordsViewInfo* ARecordsViewInfo, TqcCustomGridRecord* ARecord);
  ~TqcGridCardViewInfo() override;
  String ClassName() const override { return "TqcGridCardViewInfo"; }
  TqcGridCardsViewInfo* CardsViewInfo() const;
  TqcGridCardView* CardView() const { return FCardView; }
  // The view's layout the card belongs to (none for a card laid out by
  // another kind of view info).
  TqcGridCardViewViewInfo* Layout() const { return FLayout; }

  int RowCount() const { return int(FRows.size()); }
  TqcGridCardRowViewInfo* Rows(int AIndex) const { return FRows.at(size_t(AIndex)).get(); }
  TqcGridCardRowViewInfo* RowByItem(TqcCustomGridTableItem* AItem) const;
  // The card less its border.
  TRect RowsBounds() const;
  int BorderWidth() const;
  // The caption width of the data rows: CaptionWidth, else the widest shown
  // caption + 2; never more than the rows are wide.
  int CaptionWidth();
  // Where the card lies among the card columns.
  int ColumnIndex = -1;
  int PositionInColumn = -1;

  TqcCustomGridCellViewInfo* GetCellViewInfoByItem(TqcCustomGridTableItem* AItem) override;
  int CalculateRecordHeight() override;
  TqcCustomGridHitTest* GetHitTest(const TPoint& P) override;
  TqcCustomGridCellPainterClass GetPainterClass() override;
  void Offset(int DX, int DY) override;
  bool HasFocusRect() override;
  TRect GetFocusRectBounds() override { return RowsBounds(); }
  int CellCount() override;
  TqcCustomGridCellViewInfo* Cells(int AIndex) override;
  TBitmap* GetBackgroundBitmap() override;

protected:
  void DoCalculate() override;
  void GetViewParams(TqcViewParams& AParams) override;

private:
  void CreateRows();
  std::vector<std::unique_ptr<TqcGridCardRowViewInfo>> FRows;
  int FCaptionWidth = -1;
  // Found once: a card never moves to another view or layout.
  TqcGridCardViewViewInfo* FLayout = nullptr;
  TqcGridCardView* FCardView = nullptr;
};

// ---------------------------------------------------------------- card columns

class TqcGridCardViewColumn : public TObject {
public:
  explicit TqcGridCardViewColumn(int AIndex) : FIndex(AIndex) {}
  String ClassName() const override { return "TqcGridCardViewColumn"; }
  int Index() const { return FIndex; }
  int Count() const { return int(FCards.size()); }
  TqcGridCardViewInfo* Cards(int AIndex) const { return FCards.at(size_t(AIndex)); }
  TqcGridCardViewInfo* LastCard() const { return FCards.empty() ? nullptr : FCards.back(); }
  // Puts a card at a position (the list grows to it).
  void Put(int APosition, TqcGridCardViewInfo* ACard);
  // The rightmost card edge and the lowest card bottom of the column.
  int Right() const;
  int Bottom() const;

private:
  int FIndex;
  std::vector<TqcGridCardViewInfo*> FCards;
};

class TqcGridCardViewColumns : public TObject {
public:
  String ClassName() const override { return "TqcGridCardViewColumns"; }
  int Count() const { return int(FItems.size()); }
  TqcGridCardViewColumn* Items(int AIndex) const { return FItems.at(size_t(AIndex)).get(); }
  // The column of an index, made on demand with those before it.
  TqcGridCardViewColumn* GetColumn(int AIndex);
  void Clear() { FItems.clear(); }

private:
  std::vector<std::unique_ptr<TqcGridCardViewColumn>> FItems;
};

// ---------------------------------------------------------------- the cards

class TqcGridCardsViewInfo : public TqcCustomGridRecordsViewInfo {
public:
  explicit TqcGridCardsViewInfo(TqcGridCardViewViewInfo* AGridViewInfo);
  String ClassName() const override { return "TqcGridCardsViewInfo"; }
  TqcGridCardViewViewInfo* CardViewViewInfo() const;
  TqcGridCardView* CardView() const;
  // The client area inset by 7 pixels.
  TRect GetBounds() override;
  TqcGridCardViewColumns* Columns() { return &FColumns; }
  int ColumnCount() const { return FColumns.Count(); }
  TqcGridCardViewColumn* Column(int AIndex) const { return FColumns.Items(AIndex); }
  // Every card's height when they share one, -1 when they differ.
  int CommonCardHeight() const { return FCommonCardHeight; }
  // The card of a record index laid out now, or none.
  TqcGridCardViewInfo* FindCard(int ARecordIndex);
  // How many cards the area shows whole when every card has the common
  // height (-1 when the cards differ): the same for any top record.
  int Capacity() const { return FCapacity; }
  // Cards of one step: those of the first card column, or the cards of a row.
  virtual int LineStep() = 0;
  // The last card column (row) whose cards are all shown whole.
  virtual int LastFullyVisibleColumn() = 0;
  // The placed cards count as visible; the fully visible ones are VisibleCount.
  int PlacedCount() const { return int(FItems.size()); }
  TqcCustomGridHitTest* GetHitTest(const TPoint& P) override;

protected:
  void CalculateItems() override;
  // Places the cards from the top record on; answers the capacity.
  virtual void PlaceCards() = 0;
  virtual int CalculateCapacity() = 0;
  int CardWidth();
  int SeparatorWidth();
  TRect ClientBounds();
  // The card at a place of the list, laid out at its height.
  TqcGridCardViewInfo* CardAt(int AIndex);
  void Place(TqcGridCardViewInfo* ACard, int AColumn, int APosition, int ALeft, int ATop);
  // Drops the layouts made past the last placed card.
  void DropUnplaced(int APlacedCount);
  TqcGridCardViewColumns FColumns;
  int FCommonCardHeight = -1;
  int FCapacity = -1;
};

class TqcGridCardsHorizontalViewInfo : public TqcGridCardsViewInfo {
public:
  using TqcGridCardsViewInfo::TqcGridCardsViewInfo;
  String ClassName() const override { return "TqcGridCardsHorizontalViewInfo"; }
  int LineStep() override;
  int LastFullyVisibleColumn() override;

protected:
  void PlaceCards() override;
  int CalculateCapacity() override;
};

class TqcGridCardsVerticalViewInfo : public TqcGridCardsViewInfo {
public:
  using TqcGridCardsViewInfo::TqcGridCardsViewInfo;
  String ClassName() const override { return "TqcGridCardsVerticalViewInfo"; }
  int LineStep() override;
  // Card rows here: the last row shown whole.
  int LastFullyVisibleColumn() override;
  int RowCount() const { return int(FRowBottoms.size()); }
  // The lowest card bottom of each card row.
  int RowBottom(int ARow) const { return FRowBottoms.at(size_t(ARow)); }

protected:
  void PlaceCards() override;
  int CalculateCapacity() override;

private:
  std::vector<int> FRowBottoms;
  int FFullRows = 0;
};

// ---------------------------------------------------------------- separators

class TqcGridCardViewSeparatorsViewInfo : public TObject {
public:
  explicit TqcGridCardViewSeparatorsViewInfo(TqcGridCardViewViewInfo* AGridViewInfo) : FGridViewInfo(AGridViewInfo) {}
  String ClassName() const override { return "TqcGridCardViewSeparatorsViewInfo"; }
  TqcGridCardViewViewInfo* GridViewInfo() const { return FGridViewInfo; }
  int Count() const { return int(FBars.size()); }
  const TRect& Bars(int AIndex) const { return FBars.at(size_t(AIndex)); }
  int StripCount() const { return int(FStrips.size()); }
  const TRect& Strips(int AIndex) const { return FStrips.at(size_t(AIndex)); }
  virtual void Calculate() = 0;
  // The first sizing strip holding P (within the client area).
  TqcCustomGridHitTest* GetHitTest(const TPoint& P);
  void Paint(TqcCanvas* ACanvas);
  void Offset(int DX, int DY);

protected:
  std::vector<TRect> FBars;
  std::vector<TRect> FStrips;

private:
  TqcGridCardViewViewInfo* FGridViewInfo;
};

class TqcGridCardViewSeparatorsHorizontalViewInfo : public TqcGridCardViewSeparatorsViewInfo {
public:
  using TqcGridCardViewSeparatorsViewInfo::TqcGridCardViewSeparatorsViewInfo;
  String ClassName() const override { return "TqcGridCardViewSeparatorsHorizontalViewInfo"; }
  void Calculate() override;
};

class TqcGridCardViewSeparatorsVerticalViewInfo : public TqcGridCardViewSeparatorsViewInfo {
public:
  using TqcGridCardViewSeparatorsViewInfo::TqcGridCardViewSeparatorsViewInfo;
  String ClassName() const override { return "TqcGridCardViewSeparatorsVerticalViewInfo"; }
  void Calculate() override;
};

// ---------------------------------------------------------------- the view info

class TqcGridCardViewViewInfo : public TqcCustomGridTableViewInfo {
public:
  explicit TqcGridCardViewViewInfo(TqcCustomGridView* AGridView);
  ~TqcGridCardViewViewInfo() override;
  String ClassName() const override { return "TqcGridCardViewViewInfo"; }
  TqcGridCardView* GridView() const { return FCardView; }
  void CreateViewInfos() override;
  void DestroyViewInfos(bool ARecreating) override;
  void DoCalculate() override;
  TqcCustomGridHitTest* GetHitTestAt(const TPoint& P) override;
  // A layout made only to count records never shows its site.
  void SetSiteVisible(bool AVisible) override;
  TqcCustomGridRecordsViewInfo* RecordsViewInfo() override { return FCards.get(); }
  TqcGridCardsViewInfo* CardsViewInfo() const { return FCards.get(); }
  TqcGridCardViewSeparatorsViewInfo* SeparatorsViewInfo() const { return FSeparators.get(); }
  TqcGridCardViewLayoutDirection LayoutDirection() const { return FLayoutDirection; }
  // The height every card has, measured from the rows' fonts; -1 with auto heights.
  int CommonCardHeight() const { return FCommonCardHeight; }
  // The height of a visible row in every card (with the common height).
  int CommonRowHeight(int AVisibleIndex) const;

  // The fonts of a card's shown captions. The caption texts are the rows',
  // so cards whose captions have the same fonts have the same caption width:
  // it is measured once per layout pass.
  struct TCaptionFont {
    const TFont* Font;
    String Name;
    int Height;
    TFontStyles Style;
    TFontCharset Charset;
    bool operator==(const TCaptionFont& O) const {
      return Font == O.Font && Height == O.Height && Style == O.Style && Charset == O.Charset && Name == O.Name;
    }
  };
  // The widest caption measured this pass for those fonts, or -1.
  int MeasuredCaptionWidth(const std::vector<TCaptionFont>& AFonts) const;
  void KeepCaptionWidth(std::vector<TCaptionFont> AFonts, int AWidth);

  // The look of a row's caption, the same in every card while no handler
  // picks a caption or content style per record and the content has no
  // even and odd styles: then it is worked out for the first card of a
  // layout pass and copied into the others (a new pass, which every change
  // of styles, rows or view brings, works it out again).
  struct TCaptionLook {
    TqcGridCardViewRow* Row = nullptr;
    bool Shared = false;
    bool Known = false;
    TqcViewParams Params;
  };
  // The entry of a row for this pass (made on first asking).
  TCaptionLook* CaptionLook(TqcGridCardViewRow* ARow);
  // Whether every shown caption of the rows looks the same in every card,
  // so that every card has the same caption width.
  bool CaptionLooksShared();
  // The caption width every card shares this pass, or -1 while unmeasured.
  int SharedCaptionWidth() const { return FSharedCaptionWidth; }
  void KeepSharedCaptionWidth(int AWidth) { FSharedCaptionWidth = AWidth; }
  // A row's caption drawn once this pass (its background and text) and
  // copied into every card where it shows the same text in the same size,
  // colours and font; none where it must be drawn in place (a background
  // bitmap, or too many different captions).
  TBitmap* CaptionImage(TqcGridCardRowCaptionViewInfo* ACaption);

private:
  void CalculateCommonCardHeight();
  bool CaptionLookShared(TqcGridCardViewRow* ARow);
  std::unique_ptr<TqcGridCardsViewInfo> FCards;
  std::unique_ptr<TqcGridCardViewSeparatorsViewInfo> FSeparators;
  std::vector<int> FCommonRowHeights;
  std::vector<std::pair<std::vector<TCaptionFont>, int>> FCaptionWidths;
  // a deque: the entries handed out stay where they are as others are added
  std::deque<TCaptionLook> FCaptionLooks;
  // -1: not known yet this pass, 0: no, 1: yes.
  int FCaptionLooksShared = -1;
  int FSharedCaptionWidth = -1;
  struct TCaptionImage {
    TqcGridCardViewRow* Row;
    String Text;
    int Width, Height, Flags;
    TRect TextArea;  // within the caption
    TColor Color, TextColor;
    TCaptionFont Font;
    std::unique_ptr<TBitmap> Bitmap;
  };
  std::vector<TCaptionImage> FCaptionImages;
  // Found once: the view of a view info never changes.
  TqcGridCardView* FCardView = nullptr;
  TqcGridCardViewLayoutDirection FLayoutDirection = ldHorizontal;
  int FCommonCardHeight = -1;
  // The common card height of the last full pass (-2: no pass yet).
  int FPreviousCommonCardHeight = -2;
};

// ---------------------------------------------------------------- painters

class TqcGridCardRowCaptionPainter : public TqcCustomGridCellPainter {
public:
  using TqcCustomGridCellPainter::TqcCustomGridCellPainter;
  String ClassName() const override { return "TqcGridCardRowCaptionPainter"; }
  // The caption's image of this pass where it has one, else its background and text.
  void DrawContent() override;
  void DrawText() override;
};

// A value cell: over a background bitmap its editor draws only the text.
class TqcGridCardRowDataPainter : public TqcGridTableDataCellPainter {
public:
  using TqcGridTableDataCellPainter::TqcGridTableDataCellPainter;
  String ClassName() const override { return "TqcGridCardRowDataPainter"; }
  void Paint() override;
};

class TqcGridCardRowPainter : public TObject {
public:
  TqcGridCardRowPainter(TqcCanvas* ACanvas, TqcGridCardRowViewInfo* AViewInfo) : Canvas(ACanvas), ViewInfo(AViewInfo) {}
  String ClassName() const override { return "TqcGridCardRowPainter"; }
  virtual void Paint();
  TqcCanvas* Canvas;
  TqcGridCardRowViewInfo* ViewInfo;
};

// The border, then the rows, then the focus rectangle.
class TqcGridCardPainter : public TqcCustomGridRecordPainter {
public:
  using TqcCustomGridRecordPainter::TqcCustomGridRecordPainter;
  String ClassName() const override { return "TqcGridCardPainter"; }
  TqcGridCardViewInfo* CardViewInfo() const { return static_cast<TqcGridCardViewInfo*>(ViewInfo); }
  void Paint() override;
  virtual void DrawBorder();
  void DrawCells() override;
};

class TqcGridCardViewPainter : public TqcCustomGridPainter {
public:
  using TqcCustomGridPainter::TqcCustomGridPainter;
  String ClassName() const override { return "TqcGridCardViewPainter"; }
  TqcGridCardViewViewInfo* CardViewViewInfo() const;
  void PaintContent() override;
  virtual void DrawSeparators();
  virtual void DrawCards();
};
