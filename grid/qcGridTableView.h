// The table view: records as rows under a row of column headers, with an
// optional group-by box above, a filter bar and a footer below, an indicator
// column at the left and a preview line in each row.
//
// - TqcGridColumn and TqcGridTableView with their option groups and styles;
// - TqcGridPreview, the summary item and group item link of the view;
// - TqcGridTableViewInfo: where every part lies (group-by box, header with
//   its cells and their areas, footer, filter bar, indicator, rows area),
//   the column widths (distributed with ColumnAutoWidth) and the group
//   footers a row carries;
// - the rows of the view: the rows unit's layout with the group footers added.
//
// The rows themselves (view data, row layouts, the per-record cache) live in
// qcGridViewData.h and qcGridRows.h, the
// painters in qcGridTablePainters.h, the controller and the hit tests in
// qcGridTableViewController.h; this unit makes them through its class
// factories.
#pragma once

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "grid/qcGridCustomTableView.h"
#include "grid/qcGridRows.h"

class TqcGridColumn;
class TqcGridTableView;
class TqcGridTableViewInfo;
class TqcGridColumnHeaderViewInfo;
class TqcGridFooterCellViewInfo;
class TqcRegisteredClasses;

// ---------------------------------------------------------------- sizes

// Widths and heights of the layout never pass this; sums of them saturate at it.
constexpr int qcGridMaxSize = 100000;
int qcGridClampSize(int AValue);
int qcGridAddSizes(int A, int B);

// ---------------------------------------------------------------- enumerations

// TqcGridLines (glBoth, glNone, glVertical, glHorizontal) comes with the control library.
enum TqcGridGroupFootersMode : uint8_t { gfInvisible, gfVisibleWhenExpanded, gfAlwaysVisible };
enum TqcGridPreviewPlace : uint8_t { ppBottom, ppTop };
enum TqcGridPartAlignment : uint8_t { gpaTop, gpaBottom };

// ---------------------------------------------------------------- events

using TqcGridColumnEvent = std::function<void(TqcGridTableView* Sender, TqcGridColumn* AColumn)>;
using TqcGridColumnCustomDrawHeaderEvent = std::function<void(TqcGridTableView* Sender, TqcCanvas* ACanvas,
                                                              TqcGridColumnHeaderViewInfo* AViewInfo, bool& ADone)>;
using TqcGridTableCellCustomDrawEvent = std::function<void(TqcGridTableView* Sender, TqcCanvas* ACanvas,
                                                           TqcCustomGridCellViewInfo* AViewInfo, bool& ADone)>;
using TqcGridIndicatorCellCustomDrawEvent = TqcGridTableCellCustomDrawEvent;
using TqcGridPartCustomDrawBackgroundEvent = TqcGridTableCellCustomDrawEvent;
using TqcGridColumnUserFilteringEvent =
    std::function<void(TqcGridColumn* Sender, const Variant& AValue, const String& ADisplayText)>;
using TqcGridGetFooterStyleEvent = std::function<void(TqcGridTableView* Sender, TqcCustomGridRecord* ARecord,
                                                      TqcGridColumn* AColumn, TqcStyle*& AStyle)>;
using TqcGridGetHeaderStyleEvent =
    std::function<void(TqcGridTableView* Sender, TqcGridColumn* AColumn, TqcStyle*& AStyle)>;
using TqcGridGetGroupStyleEvent =
    std::function<void(TqcGridTableView* Sender, TqcCustomGridRecord* ARecord, int ALevel, TqcStyle*& AStyle)>;

// ---------------------------------------------------------------- column options and styles

class TqcGridColumnOptions : public TqcCustomGridTableItemOptions {
  QM_DECLARE_CLASSINFO()
public:
  using TqcCustomGridTableItemOptions::TqcCustomGridTableItemOptions;
  void Assign(const TPersistent* Source) override;
  bool HorzSizing() const { return FHorzSizing; }
  void SetHorzSizing(bool Value);

private:
  bool FHorzSizing = true;
};

enum : int { csFooter = isCustomGridTableItemLast + 1, csHeader, csGridColumnLast = csHeader };

class TqcGridColumnStyles : public TqcCustomGridTableItemStyles {
  QM_DECLARE_CLASSINFO()
public:
  using TqcCustomGridTableItemStyles::TqcCustomGridTableItemStyles;
  void Assign(const TPersistent* Source) override;
  TqcGridColumn* Column() const;
  TqcStyle* Footer() const { return dynamic_cast<TqcStyle*>(GetValue(csFooter)); }
  void SetFooter(TqcStyle* Value) { SetValue(csFooter, Value); }
  TqcStyle* Header() const { return dynamic_cast<TqcStyle*>(GetValue(csHeader)); }
  void SetHeader(TqcStyle* Value) { SetValue(csHeader, Value); }
  // The footer params of a record's footer cell of the column (none: the view footer).
  void GetFooterParams(TqcCustomGridRecord* ARecord, TqcViewParams& AParams);
  void GetHeaderParams(TqcViewParams& AParams);
  void GetDefaultViewParams(int AIndex, const void* AData, TqcViewParams& AParams) override;
  TqcGridGetFooterStyleEvent OnGetFooterStyle;
  TqcGridGetHeaderStyleEvent OnGetHeaderStyle;
};

// ---------------------------------------------------------------- the column

class TqcGridColumn : public TqcCustomGridTableItem {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcGridColumn(TComponent* AOwner = nullptr);
  ~TqcGridColumn() override;
  String ClassName() const override { return "TqcGridColumn"; }
  void Assign(const TPersistent* Source) override;

  TqcGridTableView* GridView() const;
  TqcGridColumnOptions* Options() const;
  TqcGridColumnStyles* Styles() const;

  // Virtual operations this class adds.
  virtual bool DoCustomDrawFooterCell(TqcCanvas* ACanvas, TqcCustomGridCellViewInfo* AViewInfo);
  virtual bool DoCustomDrawHeader(TqcCanvas* ACanvas, TqcGridColumnHeaderViewInfo* AViewInfo);
  virtual void DoHeaderClick();
  virtual void DoUserFiltering(const Variant& AValue, const String& ADisplayText);

  // Overrides of the item base.
  bool CanHorzSize() override;
  bool CanHide() override;
  // An open customization form lists hidden columns by caption.
  void CaptionChanged() override;
  bool GetActuallyVisible() override;
  TqcCustomGridTableItemOptionsClass GetOptionsClass() override;
  TqcCustomGridTableItemStylesClass GetStylesClass() override;

  // Whether its header shows a filter button.
  bool HasFilterButton();
  // The view's preview column.
  bool IsPreview() const;
  // The base's best width of the cells, plus grid lines, the header, footer
  // and group-footer cells.
  int GetBestFitWidth() override;

  TAlignment FooterAlignmentHorz();
  void SetFooterAlignmentHorz(TAlignment Value);
  bool IsFooterAlignmentHorzStored();
  TBitmap* HeaderGlyph() const { return FHeaderGlyph.get(); }
  void SetHeaderGlyph(const TBitmap* Value);
  TAlignment HeaderGlyphAlignmentHorz() const { return FHeaderGlyphAlignmentHorz; }
  void SetHeaderGlyphAlignmentHorz(TAlignment Value);
  TqcAlignmentVert HeaderGlyphAlignmentVert() const { return FHeaderGlyphAlignmentVert; }
  void SetHeaderGlyphAlignmentVert(TqcAlignmentVert Value);
  bool Hidden() const;
  void SetHidden(bool Value);
  bool IsHiddenStored() const;

  // Stored layouts: "GroupIndex" and "Width" beside the base's names.
  bool GetStoredProperties(TStrings* AProperties);
  void GetStoredPropertyValue(const String& AName, Variant& AValue);
  void SetStoredPropertyValue(const String& AName, const Variant& AValue);

  TqcGridColumnCustomDrawHeaderEvent OnCustomDrawFooterCell;
  TqcGridColumnCustomDrawHeaderEvent OnCustomDrawHeader;
  TNotifyEvent OnHeaderClick;
  TqcGridColumnUserFilteringEvent OnUserFiltering;

private:
  void HeaderChanged();
  TAlignment FFooterAlignmentHorz = taLeftJustify;
  bool FIsFooterAlignmentHorzAssigned = false;
  std::unique_ptr<TBitmap> FHeaderGlyph;
  TAlignment FHeaderGlyphAlignmentHorz = taLeftJustify;
  TqcAlignmentVert FHeaderGlyphAlignmentVert = vaCenter;
  bool FHidden = false;
};

// ---------------------------------------------------------------- summaries

class TqcGridTableSummaryItem : public TqcDataSummaryItem, public IqcGridStoredObject {
  QM_DECLARE_CLASSINFO()
public:
  TqcGridColumn* Column() const;
  void SetColumn(TqcGridColumn* Value);
  // "Column": the column's component name; a name no column of the view
  // has links none.
  String GetStoredObjectName() override { return "TqcGridTableSummaryItem"; }
  bool GetStoredProperties(TStrings* AProperties) override;
  void GetStoredPropertyValue(const String& AName, Variant& AValue) override;
  void SetStoredPropertyValue(const String& AName, const Variant& AValue) override;
  // The view whose columns the item links.
  TqcGridTableView* GridView() const;
};

class TqcGridTableSummaryGroupItemLink : public TqcDataSummaryGroupItemLink, public IqcGridStoredObject {
  QM_DECLARE_CLASSINFO()
public:
  TqcGridColumn* Column() const;
  void SetColumn(TqcGridColumn* Value);
  String GetStoredObjectName() override { return "TqcGridTableSummaryGroupItemLink"; }
  bool GetStoredProperties(TStrings* AProperties) override;
  void GetStoredPropertyValue(const String& AName, Variant& AValue) override;
  void SetStoredPropertyValue(const String& AName, const Variant& AValue) override;
  TqcGridTableView* GridView() const;
};

// ---------------------------------------------------------------- option groups

class TqcGridTableOptionsView : public TqcCustomGridTableOptionsView {
  QM_DECLARE_CLASSINFO()
public:
  using TqcCustomGridTableOptionsView::TqcCustomGridTableOptionsView;
  void Assign(const TPersistent* Source) override;
  TqcGridTableView* GridView() const;

  bool ColumnAutoWidth() const { return FColumnAutoWidth; }
  void SetColumnAutoWidth(bool Value);
  int DataRowHeight() const { return FDataRowHeight; }
  void SetDataRowHeight(int Value);
  bool ExpandButtonsForEmptyDetails() const { return FExpandButtonsForEmptyDetails; }
  void SetExpandButtonsForEmptyDetails(bool Value);
  bool Footer() const { return FFooter; }
  void SetFooter(bool Value);
  TColor GridLineColor() const { return FGridLineColor; }
  void SetGridLineColor(TColor Value);
  TqcGridLines GridLines() const { return FGridLines; }
  void SetGridLines(TqcGridLines Value);
  bool GroupByBox() const { return FGroupByBox; }
  void SetGroupByBox(bool Value);
  TqcGridGroupFootersMode GroupFooters() const { return FGroupFooters; }
  void SetGroupFooters(TqcGridGroupFootersMode Value);
  int GroupRowHeight() const { return FGroupRowHeight; }
  void SetGroupRowHeight(int Value);
  bool Header() const { return FHeader; }
  void SetHeader(bool Value);
  bool HeaderAutoHeight() const { return FHeaderAutoHeight; }
  void SetHeaderAutoHeight(bool Value);
  bool HeaderEndEllipsis() const { return FHeaderEndEllipsis; }
  void SetHeaderEndEllipsis(bool Value);
  int HeaderHeight() const { return FHeaderHeight; }
  void SetHeaderHeight(int Value);
  bool Indicator() const { return FIndicator; }
  void SetIndicator(bool Value);
  int IndicatorWidth() const { return FIndicatorWidth; }
  void SetIndicatorWidth(int Value);
  bool NewItemRow() const { return FNewItemRow; }
  void SetNewItemRow(bool Value);
  const String& NewItemRowInfoText() const { return FNewItemRowInfoText; }
  void SetNewItemRowInfoText(const String& Value);
  bool IsNewItemRowInfoTextStored() const;
  TColor NewItemRowSeparatorColor() const { return FNewItemRowSeparatorColor; }
  void SetNewItemRowSeparatorColor(TColor Value);
  int NewItemRowSeparatorWidth() const { return FNewItemRowSeparatorWidth; }
  void SetNewItemRowSeparatorWidth(int Value);
  TColor RowSeparatorColor() const { return FRowSeparatorColor; }
  void SetRowSeparatorColor(TColor Value);
  int RowSeparatorWidth() const { return FRowSeparatorWidth; }
  void SetRowSeparatorWidth(int Value);

  // The colours in effect (the painter's for the default value).
  TColor GetGridLineColor() const;
  TColor GetNewItemRowSeparatorColor() const;
  TColor GetRowSeparatorColor() const;

private:
  void Layout();
  void Repaint();
  bool FColumnAutoWidth = false;
  int FDataRowHeight = 0;
  bool FExpandButtonsForEmptyDetails = true;
  bool FFooter = false;
  TColor FGridLineColor = clDefault;
  TqcGridLines FGridLines = glBoth;
  bool FGroupByBox = true;
  TqcGridGroupFootersMode FGroupFooters = gfInvisible;
  int FGroupRowHeight = 0;
  bool FHeader = true;
  bool FHeaderAutoHeight = false;
  bool FHeaderEndEllipsis = false;
  int FHeaderHeight = 0;
  bool FIndicator = false;
  int FIndicatorWidth = 12;
  bool FNewItemRow = false;
  String FNewItemRowInfoText;
  TColor FNewItemRowSeparatorColor = clDefault;
  int FNewItemRowSeparatorWidth = 6;
  TColor FRowSeparatorColor = clDefault;
  int FRowSeparatorWidth = 0;
};

class TqcGridTableOptionsCustomize : public TqcCustomGridTableOptionsCustomize {
  QM_DECLARE_CLASSINFO()
public:
  using TqcCustomGridTableOptionsCustomize::TqcCustomGridTableOptionsCustomize;
  void Assign(const TPersistent* Source) override;
  bool ColumnFiltering() const { return FColumnFiltering; }
  void SetColumnFiltering(bool Value);
  bool ColumnGrouping() const { return ItemGrouping(); }
  void SetColumnGrouping(bool Value) { SetItemGrouping(Value); }
  bool ColumnHiding() const { return FColumnHiding; }
  void SetColumnHiding(bool Value) { FColumnHiding = Value; }
  bool ColumnHidingOnGrouping() const { return FColumnHidingOnGrouping; }
  void SetColumnHidingOnGrouping(bool Value) { FColumnHidingOnGrouping = Value; }
  bool ColumnHorzSizing() const { return FColumnHorzSizing; }
  void SetColumnHorzSizing(bool Value);
  bool ColumnMoving() const { return ItemMoving(); }
  void SetColumnMoving(bool Value) { SetItemMoving(Value); }
  bool ColumnSorting() const { return ItemSorting(); }
  void SetColumnSorting(bool Value) { SetItemSorting(Value); }
  bool DataRowSizing() const { return FDataRowSizing; }
  void SetDataRowSizing(bool Value) { FDataRowSizing = Value; }
  bool GroupRowSizing() const { return FGroupRowSizing; }
  void SetGroupRowSizing(bool Value) { FGroupRowSizing = Value; }

private:
  bool FColumnFiltering = true;
  bool FColumnHiding = false;
  bool FColumnHidingOnGrouping = true;
  bool FColumnHorzSizing = true;
  bool FDataRowSizing = false;
  bool FGroupRowSizing = false;
};

class TqcGridTableOptionsBehavior : public TqcCustomGridTableOptionsBehavior {
  QM_DECLARE_CLASSINFO()
public:
  using TqcCustomGridTableOptionsBehavior::TqcCustomGridTableOptionsBehavior;
  void Assign(const TPersistent* Source) override;
  bool ExpandMasterRowOnDblClick() const { return FExpandMasterRowOnDblClick; }
  void SetExpandMasterRowOnDblClick(bool Value) { FExpandMasterRowOnDblClick = Value; }

private:
  bool FExpandMasterRowOnDblClick = true;
};

class TqcGridTableOptionsData : public TqcCustomGridTableOptionsData {
  QM_DECLARE_CLASSINFO()
public:
  using TqcCustomGridTableOptionsData::TqcCustomGridTableOptionsData;
};

class TqcGridTableOptionsSelection : public TqcCustomGridTableOptionsSelection {
  QM_DECLARE_CLASSINFO()
public:
  using TqcCustomGridTableOptionsSelection::TqcCustomGridTableOptionsSelection;
};

class TqcGridTableFiltering : public TqcCustomGridTableFiltering {
  QM_DECLARE_CLASSINFO()
public:
  using TqcCustomGridTableFiltering::TqcCustomGridTableFiltering;
};

class TqcGridPreview : public TqcCustomGridOptions {
  QM_DECLARE_CLASSINFO()
public:
  using TqcCustomGridOptions::TqcCustomGridOptions;
  void Assign(const TPersistent* Source) override;
  TqcGridTableView* GridView() const;
  bool AutoHeight() const { return FAutoHeight; }
  void SetAutoHeight(bool Value);
  TqcGridColumn* Column() const { return FColumn; }
  void SetColumn(TqcGridColumn* Value);
  int LeftIndent() const { return FLeftIndent; }
  void SetLeftIndent(int Value);
  int MaxLineCount() const { return FMaxLineCount; }
  void SetMaxLineCount(int Value);
  TqcGridPreviewPlace Place() const { return FPlace; }
  void SetPlace(TqcGridPreviewPlace Value);
  int RightIndent() const { return FRightIndent; }
  void SetRightIndent(int Value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  // Visible with a column.
  bool Active() const { return FVisible && FColumn != nullptr; }
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  void PropertyChanged();
  bool FAutoHeight = true;
  TqcGridColumn* FColumn = nullptr;
  int FLeftIndent = 20;
  int FMaxLineCount = 3;
  TqcGridPreviewPlace FPlace = ppBottom;
  int FRightIndent = 5;
  bool FVisible = false;
};

// ---------------------------------------------------------------- styles and bitmaps

enum : int {
  vsFilterBox = vsCustomGridTableLast + 1,
  vsFooter,
  vsGroup,
  vsGroupByBox,
  vsHeader,
  vsIndicator,
  vsNewItemRowInfoText,
  vsPreview,
  vsTableLast = vsPreview,
};

class TqcGridTableViewStyles : public TqcCustomGridTableViewStyles {
  QM_DECLARE_CLASSINFO()
public:
  using TqcCustomGridTableViewStyles::TqcCustomGridTableViewStyles;
  void Assign(const TPersistent* Source) override;
  TqcGridTableView* GridView() const;
  TqcStyle* FilterBox() const { return dynamic_cast<TqcStyle*>(GetValue(vsFilterBox)); }
  void SetFilterBox(TqcStyle* Value) { SetValue(vsFilterBox, Value); }
  TqcStyle* Footer() const { return dynamic_cast<TqcStyle*>(GetValue(vsFooter)); }
  void SetFooter(TqcStyle* Value) { SetValue(vsFooter, Value); }
  TqcStyle* Group() const { return dynamic_cast<TqcStyle*>(GetValue(vsGroup)); }
  void SetGroup(TqcStyle* Value) { SetValue(vsGroup, Value); }
  TqcStyle* GroupByBox() const { return dynamic_cast<TqcStyle*>(GetValue(vsGroupByBox)); }
  void SetGroupByBox(TqcStyle* Value) { SetValue(vsGroupByBox, Value); }
  TqcStyle* Header() const { return dynamic_cast<TqcStyle*>(GetValue(vsHeader)); }
  void SetHeader(TqcStyle* Value) { SetValue(vsHeader, Value); }
  TqcStyle* Indicator() const { return dynamic_cast<TqcStyle*>(GetValue(vsIndicator)); }
  void SetIndicator(TqcStyle* Value) { SetValue(vsIndicator, Value); }
  TqcStyle* NewItemRowInfoText() const { return dynamic_cast<TqcStyle*>(GetValue(vsNewItemRowInfoText)); }
  void SetNewItemRowInfoText(TqcStyle* Value) { SetValue(vsNewItemRowInfoText, Value); }
  TqcStyle* Preview() const { return dynamic_cast<TqcStyle*>(GetValue(vsPreview)); }
  void SetPreview(TqcStyle* Value) { SetValue(vsPreview, Value); }

  void GetDefaultViewParams(int AIndex, const void* AData, TqcViewParams& AParams) override;
  void GetFooterParams(TqcCustomGridRecord* ARecord, TqcGridColumn* AColumn, TqcViewParams& AParams);
  void GetGroupParams(TqcCustomGridRecord* ARecord, int ALevel, TqcViewParams& AParams);
  void GetHeaderParams(TqcGridColumn* AColumn, TqcViewParams& AParams);
  void GetPreviewParams(TqcCustomGridRecord* ARecord, TqcGridColumn* AColumn, TqcViewParams& AParams);
  void GetViewParams(int AIndex, TqcViewParams& AParams);

  TqcGridGetFooterStyleEvent OnGetFooterStyle;
  TqcGridGetGroupStyleEvent OnGetGroupStyle;
  TqcGridGetHeaderStyleEvent OnGetHeaderStyle;
  TqcGridGetCellStyleEvent OnGetPreviewStyle;
};

class TqcGridTableViewStyleSheet : public TqcCustomStyleSheet {
  QM_DECLARE_CLASSINFO()
public:
  using TqcCustomStyleSheet::TqcCustomStyleSheet;
  TqcCustomStylesClass GetStylesClass() const override;
};

enum : int { bbFilterBox = bbBackground + 1, bbFooter, bbHeader, bbGroup, bbGroupByBox, bbIndicator, bbPreview };

class TqcGridTableBackgroundBitmaps : public TqcCustomGridBackgroundBitmaps {
  QM_DECLARE_CLASSINFO()
public:
  using TqcCustomGridBackgroundBitmaps::TqcCustomGridBackgroundBitmaps;
  // The style index whose bitmap an entry falls back to.
  static int StyleIndexOf(int ABitmapIndex);
};

// ---------------------------------------------------------------- the view

class TqcGridTableView : public TqcCustomGridTableView, public IqcGridTableRowsOptions {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcGridTableView(TComponent* AOwner = nullptr);
  ~TqcGridTableView() override;
  String ClassName() const override { return "TqcGridTableView"; }
  void Assign(const TPersistent* Source) override;

  // Handler and option classes.
  TqcGridTableView* AsGridTableView() override { return this; }
  IqcGridTableRowsOptions* RowsOptions() override { return this; }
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
  // Whether the user may size data rows (the indicator shows a sizing edge).
  virtual bool CanSizeDataRows();
  // A detail shows while a master row of the layout shows it.
  bool IsDetailVisible(TqcCustomGridView* ADetail) override;
  TqcCustomGridOptionsClass GetFilteringClass() override;
  TqcCustomGridOptionsClass GetOptionsBehaviorClass() override;
  TqcCustomGridOptionsClass GetOptionsCustomizeClass() override;
  TqcCustomGridOptionsClass GetOptionsDataClass() override;
  const TClassInfo* GetSummaryGroupItemLinkClass() override;
  const TClassInfo* GetSummaryItemClass() override;
  void CreateOptions() override;
  void DestroyOptions() override;
  void DataLayoutChanged() override;
  void RemoveItem(TqcCustomGridTableItem* AItem) override;
  void ItemVisibilityChanged(TqcCustomGridTableItem* AItem, bool Value) override;
  // The layout moves; the painted rows move with it and only what comes in
  // is painted (everything when the layout was made anew).
  void Offset(int ARecordCountDelta, int DX, int DY) override;
  // The records moved under the rows: the rows follow as for a scroll, the
  // painted ones moved and only those that come in painted.
  bool CanShiftRecords(int ADelta) override;
  void ShiftRecordsLayout(int ADelta) override;
  // The indicator's marks follow the focus, whoever moved it (the data
  // controller too, as a view following its dataset).
  void FocusedRecordStateChanged() override;

protected:
  void UpdateControl(TqcUpdateControlInfo* AInfo) override;

public:

  // Virtual operations this class adds, in slot order.
  virtual bool IsNoHeaderDragging();
  virtual TqcCustomGridOptionsClass GetPreviewClass();
  virtual void DoColumnHeaderClick(TqcGridColumn* AColumn);
  virtual void DoColumnPosChanged(TqcGridColumn* AColumn);
  virtual void DoColumnSizeChanged(TqcGridColumn* AColumn);
  virtual bool DoCustomDrawColumnHeader(TqcCanvas* ACanvas, TqcGridColumnHeaderViewInfo* AViewInfo, bool ADone);
  virtual bool DoCustomDrawFooterCell(TqcCanvas* ACanvas, TqcGridColumnHeaderViewInfo* AViewInfo, bool ADone);
  virtual bool DoCustomDrawGroupCell(TqcCanvas* ACanvas, TqcCustomGridCellViewInfo* AViewInfo, bool ADone);
  virtual bool DoCustomDrawIndicatorCell(TqcCanvas* ACanvas, TqcCustomGridCellViewInfo* AViewInfo, bool ADone);
  virtual bool DoCustomDrawPartBackground(TqcCanvas* ACanvas, TqcCustomGridCellViewInfo* AViewInfo, bool ADone);
  virtual void DoCustomization();
  virtual void DoLeftPosChanged();

  // Columns.
  int ColumnCount() const { return ItemCount(); }
  TqcGridColumn* Columns(int AIndex) const;
  TqcGridColumn* CreateColumn();
  TqcGridColumn* FindColumnByName(const String& AName) const;
  int VisibleColumnCount() const { return VisibleItemCount(); }
  TqcGridColumn* VisibleColumns(int AIndex) const;
  int GroupedColumnCount() const { return GroupedItemCount(); }
  TqcGridColumn* GroupedColumns(int AIndex) const;

  // Option groups by their types.
  TqcGridTableBackgroundBitmaps* BackgroundBitmaps() const;
  TqcGridTableFiltering* Filtering() const;
  TqcGridTableOptionsBehavior* OptionsBehavior() const;
  TqcGridTableOptionsCustomize* OptionsCustomize() const;
  TqcGridTableOptionsData* OptionsData() const;
  TqcGridTableOptionsSelection* OptionsSelection() const;
  TqcGridTableOptionsView* OptionsView() const;
  TqcGridPreview* Preview() const { return FPreview.get(); }
  void SetPreview(const TqcGridPreview* Value);
  TqcGridTableViewStyles* Styles() const;
  TqcGridTableViewInfo* ViewInfo() const;

  // The controller's horizontal scroll offset (0 without the table controller).
  int LeftPos() const;
  // The column being sized by the user, or none.
  TqcGridColumn* SizingColumn() const;

  // What the rows read of the options.
  bool NewItemRow() override;
  String NewItemRowInfoText() override;
  int NewItemRowSeparatorWidth() override;
  TColor NewItemRowSeparatorColor() override;
  int DataRowHeight() override;
  void SetDataRowHeight(int AHeight) override;
  int GroupRowHeight() override;
  int RowSeparatorWidth() override;
  TColor RowSeparatorColor() override;
  bool HorzGridLines() override;
  bool VertGridLines() override;
  TColor GridLineColor() override;
  bool ExpandButtonsForEmptyDetails() override;
  bool ExpandMasterRowOnDblClick() override;
  TqcGridRowsPreview RowsPreview() override;
  void GetGroupParams(TqcCustomGridRecord* ARecord, int ALevel, TqcViewParams& AParams) override;
  void GetPreviewParams(TqcCustomGridRecord* ARecord, TqcViewParams& AParams) override;
  void GetNewItemRowInfoTextParams(TqcViewParams& AParams) override;
  TBitmap* GroupBackgroundBitmap() override;
  TBitmap* PreviewBackgroundBitmap() override;
  void DoCustomDrawGroupCell(TqcCanvas* ACanvas, TqcCustomGridCellViewInfo* ACell, bool& ADone) override;

  // Stored layouts: "GroupByBox" and "NewItemRow" beside the base's names.
  bool GetStoredProperties(TStrings* AProperties);
  void GetStoredPropertyValue(const String& AName, Variant& AValue);
  void SetStoredPropertyValue(const String& AName, const Variant& AValue);

  // The flag of the owning grid that this view's header dragging answers the negation of.
  bool DragHeadersDisabled = false;

  TqcGridColumnEvent OnColumnHeaderClick;
  TqcGridColumnEvent OnColumnPosChanged;
  TqcGridColumnEvent OnColumnSizeChanged;
  TqcGridColumnCustomDrawHeaderEvent OnCustomDrawColumnHeader;
  TqcGridColumnCustomDrawHeaderEvent OnCustomDrawFooterCell;
  TqcGridTableCellCustomDrawEvent OnCustomDrawGroupCell;
  TqcGridIndicatorCellCustomDrawEvent OnCustomDrawIndicatorCell;
  TqcGridPartCustomDrawBackgroundEvent OnCustomDrawPartBackground;
  TNotifyEvent OnCustomization;
  TNotifyEvent OnLeftPosChanged;

private:
  // Scrolls and repaints what the layout's last move of its rows asks for.
  void ShowLayoutMove(TqcGridTableViewInfo* ALayout);
  std::unique_ptr<TqcGridPreview> FPreview;
};

// The grid's registry of view classes, by display name.
TqcRegisteredClasses* qcGridRegisteredViews();
// The table view in the registry as "Table", and out of it again.
void qcInitializeGridTableView();
void qcFinalizeGridTableView();

// ---------------------------------------------------------------- parts

// A band of the view. It enters the view info's parts list when made and
// leaves it when freed.
class TqcCustomGridPartViewInfo : public TqcCustomGridViewCellViewInfo {
public:
  // A part that is not one of the view's bands (a row's group footer) stays out of the list.
  explicit TqcCustomGridPartViewInfo(TqcGridTableViewInfo* AGridViewInfo, bool AIsViewPart = true);
  ~TqcCustomGridPartViewInfo() override;
  String ClassName() const override { return "TqcCustomGridPartViewInfo"; }
  TqcGridTableViewInfo* TableViewInfo() const { return FTableViewInfo; }
  TqcGridTableView* TableView() const;
  virtual TqcGridPartAlignment GetAlignment() { return gpaTop; }
  // Spans the client width.
  virtual bool GetIsAutoWidth() { return false; }
  // Lies over the data columns (and the indicator column).
  virtual bool GetIsScrollable() { return false; }
  virtual bool GetVisible() { return true; }
  // Its own width when it spans neither the client nor the columns.
  virtual int GetWidth() { return 0; }
  // Lays out what the part holds once its bounds are known.
  TqcCustomGridHitTest* GetHitTest(const TPoint& P) override;
  bool Visible() { return GetVisible(); }
  int Height = 0;

protected:
  String GetText() override { return String(); }
  void GetViewParams(TqcViewParams& AParams) override;
  virtual int StyleIndex() { return vsBackground; }

private:
  TqcGridTableViewInfo* FTableViewInfo;
};

class TqcGridColumnHeaderAreaViewInfo;

// One column header cell, in the header or in the group-by box.
class TqcGridColumnHeaderViewInfo : public TqcCustomGridViewCellViewInfo {
public:
  TqcGridColumnHeaderViewInfo(class TqcGridColumnContainerViewInfo* AContainer, TqcGridColumn* AColumn);
  ~TqcGridColumnHeaderViewInfo() override;
  String ClassName() const override { return "TqcGridColumnHeaderViewInfo"; }
  TqcGridColumnContainerViewInfo* Container() const { return FContainer; }
  TqcGridColumn* Column() const { return FColumn; }
  TqcGridTableView* TableView() const;
  // 1 header, 2 group-by box (the hit tests' numbers), 0 elsewhere.
  virtual int ContainerKind();
  int Index = 0;

  // Sizes.
  int CalculateHeight() override;
  int CalculateWidth() override;
  // The cell's best width: borders, caption, margins and the areas that take room.
  int GetBestFitWidth();
  int MinWidth();
  virtual int MaxWidth();
  // The width the header gives it (the column's, plus the level indent when it carries it).
  int Width = 0;
  int LevelIndent = 0;

  // Areas, in creation order: sizing edge, filter button, sorting mark, glyph.
  int AreaCount() const { return int(FAreas.size()); }
  TqcGridColumnHeaderAreaViewInfo* Areas(int I) const { return FAreas.at(size_t(I)).get(); }
  TqcGridColumnHeaderAreaViewInfo* FindArea(const String& AClassName) const;
  // What is left for the caption.
  TRect CaptionArea;
  // Whether it overlaps the data area horizontally.
  bool IsVisible = true;
  // The neighbours' separators it touches (2-pixel margins).
  bool HasLeftNeighbour = false;
  bool HasRightNeighbour = false;
  bool IsPressed();
  bool IsHotTrack() const { return true; }

  TqcCustomGridHitTestClass GetHitTestClass() override;
  void InitHitTest(TqcCustomGridHitTest* AHitTest) override;
  TqcCustomGridHitTest* GetHitTest(const TPoint& P) override;
  bool HasHotTrack() override { return true; }
  bool IsPressable() override { return true; }
  int BorderWidth(TqcBorder ASide) override;
  TColor BorderColor(TqcBorder ASide) override;
  void Offset(int DX, int DY) override;

protected:
  String GetText() override;
  TAlignment GetAlignmentHorz() override;
  TqcAlignmentVert GetAlignmentVert() override;
  TqcBorders GetBorders() override;
  bool GetMultiLine() override;
  int GetTextAttributes() override;
  void GetViewParams(TqcViewParams& AParams) override;
  void DoCalculate() override;
  virtual void CreateAreas();

private:
  TqcGridColumnContainerViewInfo* FContainer;
  TqcGridColumn* FColumn;
  std::vector<std::unique_ptr<TqcGridColumnHeaderAreaViewInfo>> FAreas;
};

class TqcGridGroupByBoxColumnHeaderViewInfo : public TqcGridColumnHeaderViewInfo {
public:
  using TqcGridColumnHeaderViewInfo::TqcGridColumnHeaderViewInfo;
  String ClassName() const override { return "TqcGridGroupByBoxColumnHeaderViewInfo"; }
  int ContainerKind() override;
  TqcBorders GetBorders() override;
};

// An area of a header cell: it is cut from the text area at one end, or lies over the cell.
class TqcGridColumnHeaderAreaViewInfo : public TqcCustomGridViewCellViewInfo {
public:
  explicit TqcGridColumnHeaderAreaViewInfo(TqcGridColumnHeaderViewInfo* AColumnHeader);
  String ClassName() const override { return "TqcGridColumnHeaderAreaViewInfo"; }
  TqcGridColumnHeaderViewInfo* ColumnHeader() const { return FColumnHeader; }
  TqcGridColumn* Column() const { return FColumnHeader->Column(); }
  virtual TAlignment AreaAlignmentHorz() { return taRightJustify; }
  virtual TqcAlignmentVert AreaAlignmentVert() { return vaCenter; }
  // Whether it is cut from the caption's text area.
  virtual bool OccupiesSpace() { return true; }
  virtual TSize AreaSize() = 0;
  // Places it in ATextArea and shrinks ATextArea by what it takes.
  virtual void Place(TRect& ATextArea);
  void InitHitTest(TqcCustomGridHitTest* AHitTest) override;

private:
  TqcGridColumnHeaderViewInfo* FColumnHeader;
};

class TqcGridColumnHeaderHorzSizingEdgeViewInfo : public TqcGridColumnHeaderAreaViewInfo {
public:
  using TqcGridColumnHeaderAreaViewInfo::TqcGridColumnHeaderAreaViewInfo;
  String ClassName() const override { return "TqcGridColumnHeaderHorzSizingEdgeViewInfo"; }
  bool OccupiesSpace() override { return false; }
  TSize AreaSize() override { return TSize{8, 0}; }
  void Place(TRect& ATextArea) override;
  TqcCustomGridHitTestClass GetHitTestClass() override;
};

class TqcGridColumnHeaderFilterButtonViewInfo : public TqcGridColumnHeaderAreaViewInfo {
public:
  using TqcGridColumnHeaderAreaViewInfo::TqcGridColumnHeaderAreaViewInfo;
  String ClassName() const override { return "TqcGridColumnHeaderFilterButtonViewInfo"; }
  TSize AreaSize() override;
  TqcCustomGridHitTestClass GetHitTestClass() override;
  bool HasHotTrack() override { return true; }
  bool IsPressable() override { return true; }
  // Drawn active while the column is filtered.
  bool Active();
};

class TqcGridColumnHeaderSortingMarkViewInfo : public TqcGridColumnHeaderAreaViewInfo {
public:
  using TqcGridColumnHeaderAreaViewInfo::TqcGridColumnHeaderAreaViewInfo;
  String ClassName() const override { return "TqcGridColumnHeaderSortingMarkViewInfo"; }
  TSize AreaSize() override;
  TqcCustomGridHitTestClass GetHitTestClass() override;
  bool Ascending();
};

class TqcGridColumnHeaderGlyphViewInfo : public TqcGridColumnHeaderAreaViewInfo {
public:
  using TqcGridColumnHeaderAreaViewInfo::TqcGridColumnHeaderAreaViewInfo;
  String ClassName() const override { return "TqcGridColumnHeaderGlyphViewInfo"; }
  TAlignment AreaAlignmentHorz() override;
  TqcAlignmentVert AreaAlignmentVert() override;
  TSize AreaSize() override;
  TqcCustomGridHitTestClass GetHitTestClass() override;
  TBitmap* Glyph() const;
};

// Where a dragged header would go: a container and the index before which it lands.
struct TqcGridColumnContainerZone {
  class TqcGridColumnContainerViewInfo* ColumnContainer = nullptr;
  int ItemIndex = -1;
  bool operator==(const TqcGridColumnContainerZone& O) const {
    return ColumnContainer == O.ColumnContainer && ItemIndex == O.ItemIndex;
  }
};

// A row of column header cells.
class TqcGridColumnContainerViewInfo : public TqcCustomGridPartViewInfo {
public:
  using TqcCustomGridPartViewInfo::TqcCustomGridPartViewInfo;
  ~TqcGridColumnContainerViewInfo() override;
  String ClassName() const override { return "TqcGridColumnContainerViewInfo"; }
  int Count() const { return int(FItems.size()); }
  TqcGridColumnHeaderViewInfo* Items(int I) const { return FItems.at(size_t(I)).get(); }
  TqcGridColumnHeaderViewInfo* ItemByColumn(const TqcGridColumn* AColumn) const;
  virtual int Kind();
  // The drop place of a dragged header at P (false: none here).
  virtual bool GetZone(const TPoint& P, TqcGridColumnContainerZone& AZone) { (void)P, (void)AZone; return false; }
  // Whether the cells cover the background (painted before it).
  virtual bool ItemsCoverBackground() { return true; }
  // The caption height of a header cell (the height cells have without HeaderHeight).
  int ItemHeight();
  TqcCustomGridHitTest* GetHitTest(const TPoint& P) override;
  void Offset(int DX, int DY) override;

protected:
  virtual TqcGridColumnHeaderViewInfo* NewItem(TqcGridColumn* AColumn);
  void ClearItems() { FItems.clear(); }
  TqcGridColumnHeaderViewInfo* AddItem(TqcGridColumn* AColumn);

private:
  std::vector<std::unique_ptr<TqcGridColumnHeaderViewInfo>> FItems;
};

// Header measures a banded view replaces.
class TqcGridHeaderViewInfoSpecific : public TObject {
public:
  explicit TqcGridHeaderViewInfoSpecific(class TqcGridHeaderViewInfo* AHeader) : FHeader(AHeader) {}
  String ClassName() const override { return "TqcGridHeaderViewInfoSpecific"; }
  TqcGridHeaderViewInfo* Header() const { return FHeader; }
  virtual int CalculateHeight();
  virtual int ItemHeight();

private:
  TqcGridHeaderViewInfo* FHeader;
};

class TqcGridHeaderViewInfo : public TqcGridColumnContainerViewInfo {
public:
  explicit TqcGridHeaderViewInfo(TqcGridTableViewInfo* AGridViewInfo, bool AIsViewPart = true);
  ~TqcGridHeaderViewInfo() override;
  String ClassName() const override { return "TqcGridHeaderViewInfo"; }
  bool GetIsScrollable() override { return true; }
  bool GetVisible() override;
  int GetWidth() override;
  int CalculateHeight() override;
  TqcGridHeaderViewInfoSpecific* Specific() const { return FSpecific.get(); }
  // Makes one cell per visible column and gives them their widths (auto
  // widths with ColumnAutoWidth), then places them from ALeft.
  virtual void CreateItems();
  virtual void CalculateWidths();
  void PlaceItems();
  // Writes the distributed widths back into the columns.
  void AssignColumnWidths();
  bool GetZone(const TPoint& P, TqcGridColumnContainerZone& AZone) override;
  TqcCustomGridHitTestClass GetHitTestClass() override;
  // The sum of the cell widths (saturating).
  int ItemsWidth();

protected:
  void DoCalculate() override;
  int StyleIndex() override { return vsHeader; }

private:
  std::unique_ptr<TqcGridHeaderViewInfoSpecific> FSpecific;
};

class TqcGridGroupByBoxViewInfo : public TqcGridColumnContainerViewInfo {
public:
  using TqcGridColumnContainerViewInfo::TqcGridColumnContainerViewInfo;
  String ClassName() const override { return "TqcGridGroupByBoxViewInfo"; }
  int Kind() override;
  bool GetIsAutoWidth() override { return true; }
  bool GetVisible() override;
  int CalculateHeight() override;
  bool GetZone(const TPoint& P, TqcGridColumnContainerZone& AZone) override;
  TqcCustomGridHitTestClass GetHitTestClass() override;
  bool ItemsCoverBackground() override { return false; }
  // The connector lines between consecutive items: two strokes per pair
  // (down from 8 pixels left of the upper item's right edge, then across).
  std::vector<std::pair<TPoint, TPoint>> ConnectorLines() const;
  // The caption shown while nothing is grouped (empty otherwise).
  TRect CaptionBounds;

protected:
  String GetText() override;
  TqcGridColumnHeaderViewInfo* NewItem(TqcGridColumn* AColumn) override;
  void DoCalculate() override;
  int StyleIndex() override { return vsGroupByBox; }
};

// A footer cell: the column's footer summary.
class TqcGridFooterCellViewInfo : public TqcGridColumnHeaderViewInfo {
public:
  using TqcGridColumnHeaderViewInfo::TqcGridColumnHeaderViewInfo;
  String ClassName() const override { return "TqcGridFooterCellViewInfo"; }
  int ContainerKind() override { return 0; }
  int CalculateHeight() override;
  int CalculateWidth() override;
  TqcCustomGridHitTestClass GetHitTestClass() override;
  TqcCustomGridHitTest* GetHitTest(const TPoint& P) override;
  bool HasHotTrack() override { return false; }
  bool IsPressable() override { return false; }
  int BorderWidth(TqcBorder ASide) override;
  // The summary item of the column in the footer, or none.
  TqcDataSummaryItem* SummaryItem();
  // The record whose footer it is (none in the view's footer).
  virtual TqcCustomGridRecord* GridRecord() { return nullptr; }

protected:
  String GetText() override;
  TAlignment GetAlignmentHorz() override;
  TqcBorders GetBorders() override;
  void GetViewParams(TqcViewParams& AParams) override;
  void CreateAreas() override {}
};

class TqcGridFooterViewInfo : public TqcGridHeaderViewInfo {
public:
  using TqcGridHeaderViewInfo::TqcGridHeaderViewInfo;
  String ClassName() const override { return "TqcGridFooterViewInfo"; }
  int Kind() override { return 0; }
  TqcGridPartAlignment GetAlignment() override { return gpaBottom; }
  bool GetVisible() override;
  int CalculateHeight() override;
  void CreateItems() override;
  void CalculateWidths() override;
  bool GetZone(const TPoint&, TqcGridColumnContainerZone&) override { return false; }
  TqcCustomGridHitTestClass GetHitTestClass() override;
  bool ItemsCoverBackground() override { return false; }
  // Footer borders from the painter.
  int BorderSize(TqcBorder ASide);
  // The cells' text-height rule plus twice the painter's footer cell border.
  int CellHeight();

protected:
  TqcGridColumnHeaderViewInfo* NewItem(TqcGridColumn* AColumn) override;
  void DoCalculate() override;
  int StyleIndex() override { return vsFooter; }
};

// ---------------------------------------------------------------- group footers

class TqcGridRowFooterViewInfo;

class TqcGridRowFooterCellViewInfo : public TqcGridFooterCellViewInfo {
public:
  TqcGridRowFooterCellViewInfo(TqcGridRowFooterViewInfo* AFooter, TqcGridColumn* AColumn);
  String ClassName() const override { return "TqcGridRowFooterCellViewInfo"; }
  TqcGridRowFooterViewInfo* RowFooter() const { return FRowFooter; }
  TqcCustomGridRecord* GridRecord() override;
  TqcCustomGridHitTestClass GetHitTestClass() override;
  void InitHitTest(TqcCustomGridHitTest* AHitTest) override;

protected:
  String GetText() override;

private:
  TqcGridRowFooterViewInfo* FRowFooter;
};

// One group footer under a row: the footer of the group Level levels up.
class TqcGridRowFooterViewInfo : public TqcGridFooterViewInfo {
public:
  TqcGridRowFooterViewInfo(class TqcGridRowFootersViewInfo* AContainer, int AIndex, int ALevel);
  ~TqcGridRowFooterViewInfo() override;
  String ClassName() const override { return "TqcGridRowFooterViewInfo"; }
  TqcGridRowFootersViewInfo* Container() const { return FContainer; }
  TqcCustomGridRecordViewInfo* RowViewInfo() const;
  TqcCustomGridRecord* GridRecord() const;
  // Position among the row's footers (0: the innermost group's) and the
  // data controller's level of the ending group (0 the outermost).
  int Index() const { return FIndex; }
  int GroupLevel() const { return FGroupLevel; }
  // Pixels the footer is moved right of the row's cells.
  int Indent();
  bool GetVisible() override { return true; }
  TqcCustomGridHitTestClass GetHitTestClass() override;
  void InitHitTest(TqcCustomGridHitTest* AHitTest) override;

protected:
  TqcGridColumnHeaderViewInfo* NewItem(TqcGridColumn* AColumn) override;

private:
  TqcGridRowFootersViewInfo* FContainer;
  int FIndex;
  int FGroupLevel;
};

// The group footers a row carries, stacked under it.
class TqcGridRowFootersViewInfo : public TObject {
public:
  explicit TqcGridRowFootersViewInfo(TqcCustomGridRecordViewInfo* ARowViewInfo);
  ~TqcGridRowFootersViewInfo() override;
  String ClassName() const override { return "TqcGridRowFootersViewInfo"; }
  TqcCustomGridRecordViewInfo* RowViewInfo() const { return FRowViewInfo; }
  TqcGridTableViewInfo* GridViewInfo() const;
  int Count() const { return int(FItems.size()); }
  TqcGridRowFooterViewInfo* Items(int I) const { return FItems.at(size_t(I)).get(); }
  // The sum of the footers' heights (saturating).
  int Height();
  // Lays the footers out from ATop downwards; ALeft is the rows' cells left edge.
  void Calculate(int ALeft, int ATop);
  void Offset(int DX, int DY);
  TqcCustomGridHitTest* GetHitTest(const TPoint& P);
  TRect Bounds;

private:
  TqcCustomGridRecordViewInfo* FRowViewInfo;
  std::vector<std::unique_ptr<TqcGridRowFooterViewInfo>> FItems;
};

// ---------------------------------------------------------------- filter bar

class TqcGridFilterViewInfo;

class TqcGridFilterButtonViewInfo : public TqcCustomGridViewCellViewInfo {
public:
  explicit TqcGridFilterButtonViewInfo(TqcGridFilterViewInfo* AFilterViewInfo);
  String ClassName() const override { return "TqcGridFilterButtonViewInfo"; }
  TqcGridFilterViewInfo* FilterViewInfo() const { return FFilterViewInfo; }
  virtual TSize ButtonSize() = 0;
  virtual bool AlignLeft() { return true; }
  virtual bool GetVisible();
  bool HasHotTrack() override { return true; }
  bool IsPressable() override { return true; }

private:
  TqcGridFilterViewInfo* FFilterViewInfo;
};

class TqcGridFilterCloseButtonViewInfo : public TqcGridFilterButtonViewInfo {
public:
  using TqcGridFilterButtonViewInfo::TqcGridFilterButtonViewInfo;
  String ClassName() const override { return "TqcGridFilterCloseButtonViewInfo"; }
  TSize ButtonSize() override;
  TqcCustomGridHitTestClass GetHitTestClass() override;
};

class TqcGridFilterActivateButtonViewInfo : public TqcGridFilterButtonViewInfo {
public:
  using TqcGridFilterButtonViewInfo::TqcGridFilterButtonViewInfo;
  String ClassName() const override { return "TqcGridFilterActivateButtonViewInfo"; }
  TSize ButtonSize() override;
  TqcCustomGridHitTestClass GetHitTestClass() override;
  bool IsToggle() override { return true; }
  // Ticked while the filter is active.
  bool Checked();
};

class TqcGridFilterCustomizeButtonViewInfo : public TqcGridFilterButtonViewInfo {
public:
  using TqcGridFilterButtonViewInfo::TqcGridFilterButtonViewInfo;
  String ClassName() const override { return "TqcGridFilterCustomizeButtonViewInfo"; }
  TSize ButtonSize() override;
  bool AlignLeft() override { return false; }
  bool GetVisible() override;
  TqcCustomGridHitTestClass GetHitTestClass() override;
  // Centred, 1 pixel right and down while pressed.
  TRect CaptionBounds();

protected:
  String GetText() override;
};

class TqcGridFilterButtonsViewInfo : public TObject {
public:
  explicit TqcGridFilterButtonsViewInfo(TqcGridFilterViewInfo* AFilterViewInfo);
  ~TqcGridFilterButtonsViewInfo() override;
  String ClassName() const override { return "TqcGridFilterButtonsViewInfo"; }
  int Count() const { return int(FItems.size()); }
  TqcGridFilterButtonViewInfo* Items(int I) const { return FItems.at(size_t(I)).get(); }
  TqcGridFilterCloseButtonViewInfo* CloseButton() const;
  TqcGridFilterActivateButtonViewInfo* ActivateButton() const;
  TqcGridFilterCustomizeButtonViewInfo* CustomizeButton() const;
  // Sum of (button width + 4) over a side's visible buttons, plus 4; 0 without any.
  int SideWidth(bool ALeft);
  int MaxButtonHeight();
  void Calculate(const TRect& ABounds);
  TqcCustomGridHitTest* GetHitTest(const TPoint& P);

private:
  std::vector<std::unique_ptr<TqcGridFilterButtonViewInfo>> FItems;
};

class TqcGridFilterViewInfo : public TqcCustomGridPartViewInfo {
public:
  explicit TqcGridFilterViewInfo(TqcGridTableViewInfo* AGridViewInfo);
  ~TqcGridFilterViewInfo() override;
  String ClassName() const override { return "TqcGridFilterViewInfo"; }
  TqcGridPartAlignment GetAlignment() override { return gpaBottom; }
  bool GetIsAutoWidth() override { return true; }
  bool GetVisible() override;
  int CalculateHeight() override;
  TqcGridFilterButtonsViewInfo* Buttons() const { return FButtons.get(); }
  TqcCustomGridHitTestClass GetHitTestClass() override;
  TqcCustomGridHitTest* GetHitTest(const TPoint& P) override;
  // Whether the view's filter holds a condition.
  bool IsFilterEmpty();
  // Where the filter text goes, between the button groups.
  TRect TextBounds;

protected:
  String GetText() override;
  void DoCalculate() override;
  int StyleIndex() override { return vsFilterBox; }

private:
  std::unique_ptr<TqcGridFilterButtonsViewInfo> FButtons;
};

// ---------------------------------------------------------------- indicator

class TqcGridIndicatorViewInfo;

class TqcCustomGridIndicatorItemViewInfo : public TqcCustomGridViewCellViewInfo {
public:
  explicit TqcCustomGridIndicatorItemViewInfo(TqcGridIndicatorViewInfo* AContainer);
  String ClassName() const override { return "TqcCustomGridIndicatorItemViewInfo"; }
  TqcGridIndicatorViewInfo* Container() const { return FContainer; }
  TqcCustomGridHitTestClass GetHitTestClass() override;

protected:
  void GetViewParams(TqcViewParams& AParams) override;
  TqcBorders GetBorders() override;

private:
  TqcGridIndicatorViewInfo* FContainer;
};

class TqcGridIndicatorHeaderItemViewInfo : public TqcCustomGridIndicatorItemViewInfo {
public:
  using TqcCustomGridIndicatorItemViewInfo::TqcCustomGridIndicatorItemViewInfo;
  String ClassName() const override { return "TqcGridIndicatorHeaderItemViewInfo"; }
};

class TqcGridIndicatorFooterItemViewInfo : public TqcCustomGridIndicatorItemViewInfo {
public:
  using TqcCustomGridIndicatorItemViewInfo::TqcCustomGridIndicatorItemViewInfo;
  String ClassName() const override { return "TqcGridIndicatorFooterItemViewInfo"; }
};

class TqcGridIndicatorRowItemViewInfo : public TqcCustomGridIndicatorItemViewInfo {
public:
  TqcGridIndicatorRowItemViewInfo(TqcGridIndicatorViewInfo* AContainer, TqcCustomGridRecordViewInfo* ARowViewInfo);
  String ClassName() const override { return "TqcGridIndicatorRowItemViewInfo"; }
  TqcCustomGridRecordViewInfo* RowViewInfo() const { return FRowViewInfo; }
  TqcCustomGridRecord* GridRecord() const;
  TqcIndicatorKind IndicatorKind();
  // The row sizing edge: 4 pixels above to 4 below the bottom, when the row can be sized.
  bool CanSizeRow();
  TRect SizingEdgeBounds();
  TqcCustomGridHitTestClass GetHitTestClass() override;
  TqcCustomGridHitTest* GetHitTest(const TPoint& P) override;
  void InitHitTest(TqcCustomGridHitTest* AHitTest) override;

private:
  TqcCustomGridRecordViewInfo* FRowViewInfo;
};

class TqcGridIndicatorViewInfo : public TqcCustomGridViewCellViewInfo {
public:
  explicit TqcGridIndicatorViewInfo(TqcGridTableViewInfo* AGridViewInfo);
  ~TqcGridIndicatorViewInfo() override;
  String ClassName() const override { return "TqcGridIndicatorViewInfo"; }
  TqcGridTableViewInfo* TableViewInfo() const { return FTableViewInfo; }
  bool Visible();
  int Width();
  int Count() const { return int(FItems.size()); }
  TqcCustomGridIndicatorItemViewInfo* Items(int I) const { return FItems.at(size_t(I)).get(); }
  // Each visible row adds its item.
  TqcGridIndicatorRowItemViewInfo* AddRowItem(TqcCustomGridRecordViewInfo* ARowViewInfo);
  // The row items go with the rows they stood beside.
  void ClearRowItems();
  void CalculateItems();
  TqcCustomGridHitTestClass GetHitTestClass() override;
  TqcCustomGridHitTest* GetHitTest(const TPoint& P) override;

protected:
  void GetViewParams(TqcViewParams& AParams) override;

private:
  TqcGridTableViewInfo* FTableViewInfo;
  std::vector<std::unique_ptr<TqcCustomGridIndicatorItemViewInfo>> FItems;
};

// ---------------------------------------------------------------- the rows

// The rows unit's layout of the rows, with the group footers each row carries.
class TqcGridTableRowsViewInfo : public TqcGridRowsViewInfo {
public:
  explicit TqcGridTableRowsViewInfo(TqcGridTableViewInfo* AGridViewInfo);
  ~TqcGridTableRowsViewInfo() override;
  String ClassName() const override { return "TqcGridTableRowsViewInfo"; }
  TqcGridTableViewInfo* TableLayout() const { return FTableLayout; }
  int GetRowFootersHeight(TqcCustomGridRowViewInfo* ARow) override;
  void RowCalculated(TqcCustomGridRowViewInfo* ARow) override;
  TqcCustomGridHitTest* GetHitTest(const TPoint& P) override;
  // The table's rows painter: each row, then the group footers it carries.
  TqcCustomGridRecordsPainterClass GetPainterClass() override;
  // The group footers of a laid-out row, or none.
  TqcGridRowFootersViewInfo* RowFooters(const TqcCustomGridRecordViewInfo* ARow) const;
  int RowFootersCount() const { return int(FFooters.size()); }

protected:
  void BeforeCalculate() override;
  void AfterOffset() override;
  void RowFreed(TqcCustomGridRowViewInfo* ARow) override;
  void RowMoved(TqcCustomGridRowViewInfo* ARow, int DY) override;

private:
  void PlaceFooters(TqcCustomGridRowViewInfo* ARow);
  TqcGridTableViewInfo* FTableLayout;
  std::vector<std::pair<const TqcCustomGridRecordViewInfo*, std::unique_ptr<TqcGridRowFootersViewInfo>>> FFooters;
};

// ---------------------------------------------------------------- the view info

class TqcGridTableViewInfo : public TqcCustomGridTableViewInfo {
public:
  explicit TqcGridTableViewInfo(TqcCustomGridView* AGridView);
  ~TqcGridTableViewInfo() override;
  String ClassName() const override { return "TqcGridTableViewInfo"; }
  TqcGridTableView* GridView() const;

  void CreateViewInfos() override;
  void DestroyViewInfos(bool ARecreating) override;
  void DoCalculate() override;
  // A detail's height inside its master row: a trial layout at that width
  // and the height allowed; the parts and the rows laid out from the top,
  // or all of the allowed height when the records do not fit in it.
  int GetHeight(int AWidth, int AAvailableHeight, bool& AFits) override;
  // The data area: the rows lie here.
  TRect GetClientBounds() override { return ClientBounds; }
  TqcCustomGridHitTest* GetHitTestAt(const TPoint& P) override;
  // A layout made only to count records (not the view's own) never shows its site.
  void SetSiteVisible(bool AVisible) override;
  TqcCustomGridRecordsViewInfo* RecordsViewInfo() override { return FRecordsViewInfo.get(); }
  bool HasFixedRecordHeight(int& AHeight) override;
  int CellCount() override;
  TqcCustomGridCellViewInfo* Cells(int I) override;
  // The rows move by records keeping the layouts of those that stay.
  bool CanOffset(int ARecordCountDelta, int DX, int DY) override;
  void DoOffset(int ARecordCountDelta, int DX, int DY) override;
  // Whether the rows can follow records that moved by ADelta under them
  // without a layout of the view (see TqcGridRowsViewInfo::CanShiftRecords).
  bool CanShiftRecords(int ADelta);
  // The records moved by ADelta under the rows, whose top stays: the rows
  // follow as for a move of the top, and LastOffsetScroll and
  // LastOffsetRepaint tell the painter the same.
  void DoShiftRecords(int ADelta);
  // What the last move asks the painter to scroll: the area and its
  // vertical shift; false when the whole view is to be painted again.
  bool LastOffsetScroll(TRect& AArea, int& ADY) const;
  // What the last move laid out again in place: painted anew after the
  // scroll (or without one, when every row is new).
  const std::vector<TRect>& LastOffsetRepaint() const { return FLastOffsetRepaint; }

  // Parts.
  int PartCount() const { return int(FParts.size()); }
  TqcCustomGridPartViewInfo* Parts(int I) const { return FParts.at(size_t(I)); }
  TqcGridGroupByBoxViewInfo* GroupByBoxViewInfo() const { return FGroupByBoxViewInfo.get(); }
  TqcGridHeaderViewInfo* HeaderViewInfo() const { return FHeaderViewInfo.get(); }
  TqcGridFilterViewInfo* FilterViewInfo() const { return FFilterViewInfo.get(); }
  TqcGridFooterViewInfo* FooterViewInfo() const { return FFooterViewInfo.get(); }
  TqcGridIndicatorViewInfo* IndicatorViewInfo() const { return FIndicatorViewInfo.get(); }
  // Bounds a part takes (empty when hidden).
  TRect GetPartBounds(TqcCustomGridPartViewInfo* APart);

  // Measures the rows and the header ask.
  TRect ClientBounds;
  // Expand-button area: the painter's expand-button size + 6.
  int LevelIndentWidth() const { return ExpandButtonAreaWidth(); }
  // (grouped columns + 1 for a master) × LevelIndentWidth.
  int LevelIndent();
  // With ColumnAutoWidth the data area's width, else the header's width plus the level indent.
  virtual int ContentWidth();
  // The width the columns may fill: the data area's width.
  virtual int DataWidth();
  // The borders of a data cell by GridLines (ARightToo: glHorizontal adds the right).
  TqcBorders GetCellBorders(bool AIsRight, bool AIsBottom);
  TColor GridLineColor();
  int GridLineWidth() const { return 1; }
  // Rectangles of the grid lines, one per line (the rows add theirs).
  std::vector<TRect>& GridLineRects() { return FGridLineRects; }
  // The view's minimum row height: a data row without DataRowHeight.
  int MinRowHeight();
  // Adds the bottom grid line when horizontal lines are drawn.
  int AdjustRowHeight(int AHeight);
  // The horizontal scroll offset the layout used.
  int LeftPos = 0;
  // Whether the site took input when the layout was made (a disabled view
  // lays its texts out grey).
  bool LaidOutEnabled = true;

  // Group footers: the data controller's levels of the groups whose footers
  // the row carries, innermost first.
  std::vector<int> RowFooterLevels(TqcCustomGridRecord* ARecord);

  // The records view info is made by this factory (the rows unit's class).
  virtual TqcCustomGridRecordsViewInfo* CreateRecordsViewInfo();

protected:
  void CalculateParts();
  virtual void CalculateRecords();
  // The data cells' borders as grid line rectangles, joined where they meet.
  virtual void CollectGridLines();
  // A horizontal scroll lays out everything but the rows, whose cells
  // follow their columns: when the rows keep their width and heights.
  bool CanOffsetColumns();
  void OffsetColumns(int DX);
  // The right edge of the rows' content with the columns scrolled by ALeftPos.
  int ContentRightAt(int ALeftPos);
  virtual TqcGridHeaderViewInfo* CreateHeaderViewInfo();
  virtual TqcGridFooterViewInfo* CreateFooterViewInfo();

private:
  friend class TqcCustomGridPartViewInfo;
  // No part of the layout stands in the way of moving laid-out rows.
  bool CanMoveLaidOutParts();
  // The indicator, grid lines and what to scroll or repaint after the rows moved.
  void AfterRecordsMoved(int ARecordCountDelta, int ARecordsTop);
  void AddPart(TqcCustomGridPartViewInfo* APart) { FParts.push_back(APart); }
  void RemovePart(TqcCustomGridPartViewInfo* APart);
  std::vector<TqcCustomGridPartViewInfo*> FParts;
  std::unique_ptr<TqcGridGroupByBoxViewInfo> FGroupByBoxViewInfo;
  std::unique_ptr<TqcGridHeaderViewInfo> FHeaderViewInfo;
  std::unique_ptr<TqcGridFilterViewInfo> FFilterViewInfo;
  std::unique_ptr<TqcGridFooterViewInfo> FFooterViewInfo;
  std::unique_ptr<TqcGridIndicatorViewInfo> FIndicatorViewInfo;
  std::unique_ptr<TqcCustomGridRecordsViewInfo> FRecordsViewInfo;
  std::vector<TRect> FGridLineRects;
  TRect FLastOffsetArea;
  int FLastOffsetDY = 0;
  std::vector<TRect> FLastOffsetRepaint;
  // Set while a horizontal scroll moves the rows' cells (the pixels moved).
  int FColumnsOffset = 0;
  bool FMeasuring = false;
  // The windows of details whose master rows left the layout are hidden.
  void HideDetailsNotShown();
};
