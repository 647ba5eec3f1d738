// The card view: each record of the data controller shown as a card, a
// bordered box of equal width whose lines (card rows) show one field each,
// the caption at the left and the value at the right, or a full-width
// caption line. Cards flow top to bottom in columns that scroll sideways, or
// left to right in rows that scroll down.
//
// - TqcGridCardViewRow with its options and styles (the view's items);
// - the view's option groups, styles, background bitmaps and style sheet;
// - TqcGridCard (the record) and TqcGridCardViewViewData;
// - TqcGridCardView, its hit tests (row captions, separators) and its
//   operation helper (the layout direction, operation 111).
//
// Layout and painting are in qcGridCardViewInfo.h, the controller and card
// sizing in qcGridCardViewController.h.
#pragma once

#include <functional>
#include <memory>

#include "grid/qcGridCustomTableView.h"
#include "grid/qcGridUIHelper.h"

class TqcGridCardView;
class TqcGridCardViewRow;
class TqcGridCardViewViewInfo;
class TqcGridCardViewSeparatorsViewInfo;

enum TqcGridCardViewLayoutDirection : uint8_t { ldHorizontal, ldVertical };
enum TqcGridCardViewRowKind : uint8_t { rkData, rkCaption };

using TqcGridGetRecordStyleEvent =
    std::function<void(TqcCustomGridTableView* Sender, TqcCustomGridRecord* ARecord, TqcStyle*& AStyle)>;

// The room around cards and between a card column (or row) and its separator.
constexpr int qcGridCardIndent = 7;
// The narrowest a card can be.
constexpr int qcGridCardMinWidth = 40;
// Widths of the card view (card, caption, border, separator) never pass this.
constexpr int qcGridCardMaxSize = 100000;

// ---------------------------------------------------------------- the card row

class TqcGridCardViewRowOptions : public TqcCustomGridTableItemOptions {
  QM_DECLARE_CLASSINFO()
public:
  using TqcCustomGridTableItemOptions::TqcCustomGridTableItemOptions;
  void Assign(const TPersistent* Source) override;
  bool ShowCaption() const { return FShowCaption; }
  void SetShowCaption(bool Value);

private:
  bool FShowCaption = true;
};

enum : int { rsCaption = isCustomGridTableItemLast + 1, rsCaptionRow, rsCardViewRowLast = rsCaptionRow };

class TqcGridCardViewRowStyles : public TqcCustomGridTableItemStyles {
  QM_DECLARE_CLASSINFO()
public:
  using TqcCustomGridTableItemStyles::TqcCustomGridTableItemStyles;
  void Assign(const TPersistent* Source) override;
  TqcGridCardViewRow* Row() const;
  TqcStyle* Caption() const { return dynamic_cast<TqcStyle*>(GetValue(rsCaption)); }
  void SetCaption(TqcStyle* Value) { SetValue(rsCaption, Value); }
  TqcStyle* CaptionRow() const { return dynamic_cast<TqcStyle*>(GetValue(rsCaptionRow)); }
  void SetCaptionRow(TqcStyle* Value) { SetValue(rsCaptionRow, Value); }
  // The caption cell of a data row, and the whole line of a caption row.
  void GetCaptionParams(TqcCustomGridRecord* ARecord, TqcViewParams& AParams);
  void GetCaptionRowParams(TqcCustomGridRecord* ARecord, TqcViewParams& AParams);
  void GetDefaultViewParams(int AIndex, const void* AData, TqcViewParams& AParams) override;
  TqcGridGetCellStyleEvent OnGetCaptionStyle;
  TqcGridGetCellStyleEvent OnGetCaptionRowStyle;
};

class TqcGridCardViewRow : public TqcCustomGridTableItem {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcGridCardViewRow(TComponent* AOwner = nullptr);
  String ClassName() const override { return "TqcGridCardViewRow"; }
  void Assign(const TPersistent* Source) override;

  TqcGridCardView* GridView() const;
  TqcGridCardViewRowOptions* Options() const;
  TqcGridCardViewRowStyles* Styles() const;

  // A caption row never takes the focus.
  bool CanFocus() override;
  TqcCustomGridTableItemOptionsClass GetOptionsClass() override;
  TqcCustomGridTableItemStylesClass GetStylesClass() override;

  TqcGridCardViewRowKind Kind() const { return FKind; }
  void SetKind(TqcGridCardViewRowKind Value);
  TAlignment CaptionAlignmentHorz() const { return HeaderAlignmentHorz(); }
  void SetCaptionAlignmentHorz(TAlignment Value) { SetHeaderAlignmentHorz(Value); }
  TqcAlignmentVert CaptionAlignmentVert() const { return HeaderAlignmentVert(); }
  void SetCaptionAlignmentVert(TqcAlignmentVert Value) { SetHeaderAlignmentVert(Value); }
  // The caption as the card shows it: the caption and the view's separator.
  String DisplayCaption();

  // Stored layouts: "Kind" beside the item's names; a kind out of range is ignored.
  bool GetStoredProperties(TStrings* AProperties) override;
  void GetStoredPropertyValue(const String& AName, Variant& AValue) override;
  void SetStoredPropertyValue(const String& AName, const Variant& AValue) override;

private:
  TqcGridCardViewRowKind FKind = rkData;
};

// ---------------------------------------------------------------- option groups

class TqcGridCardViewOptionsBehavior : public TqcCustomGridTableOptionsBehavior {
  QM_DECLARE_CLASSINFO()
public:
  using TqcCustomGridTableOptionsBehavior::TqcCustomGridTableOptionsBehavior;
};

class TqcGridCardViewOptionsData : public TqcCustomGridTableOptionsData {
  QM_DECLARE_CLASSINFO()
public:
  using TqcCustomGridTableOptionsData::TqcCustomGridTableOptionsData;
};

class TqcGridCardViewOptionsSelection : public TqcCustomGridTableOptionsSelection {
  QM_DECLARE_CLASSINFO()
public:
  using TqcCustomGridTableOptionsSelection::TqcCustomGridTableOptionsSelection;
};

class TqcGridCardViewOptionsView : public TqcCustomGridTableOptionsView {
  QM_DECLARE_CLASSINFO()
public:
  using TqcCustomGridTableOptionsView::TqcCustomGridTableOptionsView;
  void Assign(const TPersistent* Source) override;
  TqcGridCardView* GridView() const;

  // #0: nothing is appended to the captions.
  char CaptionSeparator() const { return FCaptionSeparator; }
  void SetCaptionSeparator(char Value);
  // 0: the widest caption decides.
  int CaptionWidth() const { return FCaptionWidth; }
  void SetCaptionWidth(int Value);
  int CardBorderWidth() const { return FCardBorderWidth; }
  void SetCardBorderWidth(int Value);
  int CardWidth() const { return FCardWidth; }
  void SetCardWidth(int Value);
  bool RowCaptionAutoHeight() const { return FRowCaptionAutoHeight; }
  void SetRowCaptionAutoHeight(bool Value);
  bool RowCaptionEndEllipsis() const { return FRowCaptionEndEllipsis; }
  void SetRowCaptionEndEllipsis(bool Value);
  TColor SeparatorColor() const { return FSeparatorColor; }
  void SetSeparatorColor(TColor Value);
  int SeparatorWidth() const { return FSeparatorWidth; }
  void SetSeparatorWidth(int Value);
  // The separators' colour in effect (the painter's grid-line colour for the default value).
  TColor GetSeparatorColor() const;

private:
  void SizeChanged();
  void LayoutChanged();
  char FCaptionSeparator = ':';
  int FCaptionWidth = 0;
  int FCardBorderWidth = 2;
  int FCardWidth = 200;
  bool FRowCaptionAutoHeight = false;
  bool FRowCaptionEndEllipsis = false;
  TColor FSeparatorColor = clDefault;
  int FSeparatorWidth = 2;
};

// ---------------------------------------------------------------- styles and bitmaps

enum : int { vsCaptionRow = vsCustomGridTableLast + 1, vsCardBorder, vsRowCaption, vsCardViewLast = vsRowCaption };

class TqcGridCardViewStyles : public TqcCustomGridTableViewStyles {
  QM_DECLARE_CLASSINFO()
public:
  using TqcCustomGridTableViewStyles::TqcCustomGridTableViewStyles;
  void Assign(const TPersistent* Source) override;
  TqcGridCardView* GridView() const;
  TqcStyle* CaptionRow() const { return dynamic_cast<TqcStyle*>(GetValue(vsCaptionRow)); }
  void SetCaptionRow(TqcStyle* Value) { SetValue(vsCaptionRow, Value); }
  TqcStyle* CardBorder() const { return dynamic_cast<TqcStyle*>(GetValue(vsCardBorder)); }
  void SetCardBorder(TqcStyle* Value) { SetValue(vsCardBorder, Value); }
  TqcStyle* RowCaption() const { return dynamic_cast<TqcStyle*>(GetValue(vsRowCaption)); }
  void SetRowCaption(TqcStyle* Value) { SetValue(vsRowCaption, Value); }
  void GetDefaultViewParams(int AIndex, const void* AData, TqcViewParams& AParams) override;
  void GetCaptionRowParams(TqcCustomGridRecord* ARecord, TqcCustomGridTableItem* AItem, TqcViewParams& AParams);
  void GetCardBorderParams(TqcCustomGridRecord* ARecord, TqcViewParams& AParams);
  void GetRowCaptionParams(TqcCustomGridRecord* ARecord, TqcCustomGridTableItem* AItem, TqcViewParams& AParams);
  TqcGridGetCellStyleEvent OnGetCaptionRowStyle;
  TqcGridGetRecordStyleEvent OnGetCardBorderStyle;
  TqcGridGetCellStyleEvent OnGetRowCaptionStyle;
};

class TqcGridCardViewStyleSheet : public TqcCustomStyleSheet {
  QM_DECLARE_CLASSINFO()
public:
  using TqcCustomStyleSheet::TqcCustomStyleSheet;
  TqcCustomStylesClass GetStylesClass() const override;
};

enum : int { bbCaptionRow = bbContent + 1, bbCardBorder, bbRowCaption };

class TqcGridCardViewBackgroundBitmaps : public TqcCustomGridTableBackgroundBitmaps {
  QM_DECLARE_CLASSINFO()
public:
  using TqcCustomGridTableBackgroundBitmaps::TqcCustomGridTableBackgroundBitmaps;
  TBitmap* CaptionRow() const { return const_cast<TqcGridCardViewBackgroundBitmaps*>(this)->GetValue(bbCaptionRow); }
  void SetCaptionRow(const TBitmap* Value) { SetValue(bbCaptionRow, Value); }
  TBitmap* CardBorder() const { return const_cast<TqcGridCardViewBackgroundBitmaps*>(this)->GetValue(bbCardBorder); }
  void SetCardBorder(const TBitmap* Value) { SetValue(bbCardBorder, Value); }
  TBitmap* RowCaption() const { return const_cast<TqcGridCardViewBackgroundBitmaps*>(this)->GetValue(bbRowCaption); }
  void SetRowCaption(const TBitmap* Value) { SetValue(bbRowCaption, Value); }
  // The style index whose bitmap an entry falls back to.
  static int StyleIndexOf(int ABitmapIndex);
  // The bitmap in effect (none when empty); row captions fall back to the content's.
  TBitmap* BitmapInEffect(int ABitmapIndex);
};

// ---------------------------------------------------------------- records

class TqcGridCard : public TqcCustomGridRecord {
public:
  using TqcCustomGridRecord::TqcCustomGridRecord;
  String ClassName() const override { return "TqcGridCard"; }
  bool HasCells() override { return true; }
  TqcCustomGridRecordViewInfoClass GetViewInfoClass() override;
};

class TqcGridCardViewViewData : public TqcCustomGridTableViewData {
public:
  using TqcCustomGridTableViewData::TqcCustomGridTableViewData;
  String ClassName() const override { return "TqcGridCardViewViewData"; }
  TqcCustomGridRecordClass GetRecordClass(const TqcRowInfo& ARowInfo) override;
  TqcCustomGridRecordClass GetNewItemRecordClass() override;
};

// ---------------------------------------------------------------- hit tests

class TqcGridCardRowCaptionHitTest : public TqcGridRecordCellHitTest {
  QC_GRID_HITTEST(TqcGridCardRowCaptionHitTest, 301)
};

class TqcGridCardViewSeparatorHitTest : public TqcCustomGridViewHitTest {
  QC_GRID_HITTEST(TqcGridCardViewSeparatorHitTest, 302)
public:
  TCursor Cursor() override { return crSizeWE; }
  TqcDragAndDropObjectClass DragAndDropObjectClass() override;
  TqcGridCardViewSeparatorsViewInfo* Separators = nullptr;
  int Index = -1;
};

// ---------------------------------------------------------------- the view

class TqcGridCardView : public TqcCustomGridTableView {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcGridCardView(TComponent* AOwner = nullptr);
  String ClassName() const override { return "TqcGridCardView"; }
  void Assign(const TPersistent* Source) override;

  TqcCustomGridControllerClass GetControllerClass() override;
  TqcCustomDataControllerClass GetDataControllerClass() override;
  TqcCustomGridPainterClass GetPainterClass() override;
  TqcCustomGridViewDataClass GetViewDataClass() override;
  TqcCustomGridViewInfoCacheClass GetViewInfoCacheClass() override;
  TqcCustomGridViewInfoClass GetViewInfoClass() override;
  TqcCustomGridOptionsClass GetBackgroundBitmapsClass() override;
  TqcCustomGridOptionsClass GetOptionsSelectionClass() override;
  TqcCustomGridOptionsClass GetOptionsViewClass() override;
  TqcCustomStylesClass GetStylesClass() override;
  TqcCustomGridTableItemClass GetItemClass() override;
  TqcCustomGridOptionsClass GetOptionsBehaviorClass() override;
  TqcCustomGridOptionsClass GetOptionsDataClass() override;

  TqcGridCardViewLayoutDirection LayoutDirection() const { return FLayoutDirection; }
  // The controller takes the other layout; the focused record stays focused.
  void SetLayoutDirection(TqcGridCardViewLayoutDirection Value);

  // Rows.
  int RowCount() const { return ItemCount(); }
  TqcGridCardViewRow* Rows(int AIndex) const;
  TqcGridCardViewRow* CreateRow();
  int VisibleRowCount() const { return VisibleItemCount(); }
  TqcGridCardViewRow* VisibleRows(int AIndex) const;

  // Option groups and handlers by their types.
  TqcGridCardViewBackgroundBitmaps* BackgroundBitmaps() const;
  TqcGridCardViewOptionsBehavior* OptionsBehavior() const;
  TqcGridCardViewOptionsData* OptionsData() const;
  TqcGridCardViewOptionsSelection* OptionsSelection() const;
  TqcGridCardViewOptionsView* OptionsView() const;
  TqcGridCardViewStyles* Styles() const;
  TqcGridCardViewViewInfo* ViewInfo() const;

private:
  TqcGridCardViewLayoutDirection FLayoutDirection = ldHorizontal;
};

// ---------------------------------------------------------------- operation helper

// Operation 111: the layout direction (True: vertical).
class TqcGridCardViewOperationHelper : public TqcGridCustomTableViewOperationHelper {
public:
  String ClassName() const override { return "TqcGridCardViewOperationHelper"; }
  static const TClassInfo* GetViewClass();

protected:
  void RegisterOperations() override;
};

// The card view in the registry of view classes as "Card View", its row and
// style sheet for streaming, its operation helper; and out again.
void qcInitializeGridCardView();
void qcFinalizeGridCardView();
