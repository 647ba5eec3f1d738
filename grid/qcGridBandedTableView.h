// The banded table view: a table view whose columns stand under bands. A band
// is a titled block of columns with its own width; inside it the columns
// stand in one or more band rows, and a column may span several text lines
// of its row. Bands may be fixed to the left or right edge of the view.
//
// - TqcGridBand, TqcGridBands: the bands, their options and styles, the
//   visible bands (left-fixed, unfixed, right-fixed) with LeftCount and
//   RightCount;
// - TqcGridBandRows, TqcGridBandRow: the rows of a band and the columns in
//   each, with the visible ones;
// - TqcGridBandedColumn with its TqcGridBandedColumnPosition (BandIndex,
//   RowIndex, ColIndex, LineCount) and the rules that keep the model
//   consistent while columns and bands are added, moved, hidden, destroyed
//   and loaded;
// - TqcGridBandedTableView with its option groups, styles and events;
// - IqcGridBandedLayout: what the input side asks of the view's layout.
//
// The layout and painters (qcGridBandedTableViewInfo.h,
// qcGridBandedTablePainters.h) and the controller with its hit tests and
// drag objects (qcGridBandedTableController.h) come through the view's
// class factories.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "grid/qcGridTableView.h"
#include "grid/qcGridUIHelper.h"

class TqcGridBand;
class TqcGridBands;
class TqcGridBandRow;
class TqcGridBandRows;
class TqcGridBandedColumn;
class TqcGridBandedTableView;
class TqcGridBandHeaderViewInfo;

// ---------------------------------------------------------------- limits

// Stored line counts stay within 1..qcGridMaxLineCount.
constexpr int qcGridMaxLineCount = 1000;
// Width of a band with Width 0 and no visible row, borders not counted.
constexpr int qcGridEmptyBandWidth = 50;

// ---------------------------------------------------------------- enumerations and events

enum TqcGridBandFixedKind : uint8_t { fkNone, fkLeft, fkRight };

using TqcGridBandEvent = std::function<void(TqcGridBandedTableView* Sender, TqcGridBand* ABand)>;
using TqcGridBandCustomDrawHeaderEvent = std::function<void(TqcGridBandedTableView* Sender, TqcCanvas* ACanvas,
                                                            TqcGridBandHeaderViewInfo* AViewInfo, bool& ADone)>;
using TqcGridBandGetHeaderStyle =
    std::function<void(TqcGridBandedTableView* Sender, TqcGridBand* ABand, TqcStyle*& AStyle)>;
using TqcGridGetBandHeaderStyleEvent = TqcGridBandGetHeaderStyle;

// ---------------------------------------------------------------- band rows

// One row of a band: its columns left to right, and the visible ones (a
// column counts by the table column's own visibility, whatever its band's).
class TqcGridBandRow : public TObject {
public:
  explicit TqcGridBandRow(TqcGridBandRows* AOwner) : FOwner(AOwner) {}
  String ClassName() const override { return "TqcGridBandRow"; }
  TqcGridBandRows* Owner() const { return FOwner; }
  TqcGridBand* Band() const;

  int Count() const { return int(FColumns.size()); }
  TqcGridBandedColumn* Items(int AIndex) const { return FColumns.at(size_t(AIndex)); }
  int IndexOf(const TqcGridBandedColumn* AColumn) const;
  int VisibleCount() const { return int(FVisibleColumns.size()); }
  TqcGridBandedColumn* VisibleItems(int AIndex) const { return FVisibleColumns.at(size_t(AIndex)); }
  int VisibleIndexOf(const TqcGridBandedColumn* AColumn) const;

  // Its place among all rows of the band and among the visible ones (-1: not visible).
  int Index() const;
  int VisibleIndex() const;
  // Visible: it holds a visible column, or no column at all.
  bool Visible() const { return FColumns.empty() || !FVisibleColumns.empty(); }
  // The largest LineCount of its visible columns, at least 1.
  int LineCount() const;
  // The line counts of the visible rows above it.
  int LineOffset() const;
  bool IsFirst() const { return VisibleIndex() == 0; }
  bool IsLast() const;

  // Used by the band rows.
  void Insert(int AIndex, TqcGridBandedColumn* AColumn);
  void Remove(TqcGridBandedColumn* AColumn);
  void Move(int AFrom, int ATo);
  void RefreshVisible();

private:
  TqcGridBandRows* FOwner;
  std::vector<TqcGridBandedColumn*> FColumns;
  std::vector<TqcGridBandedColumn*> FVisibleColumns;
};

// The rows of a band (owned by it), and the visible ones.
class TqcGridBandRows : public TObject {
public:
  explicit TqcGridBandRows(TqcGridBand* ABand) : FBand(ABand) {}
  ~TqcGridBandRows() override;
  String ClassName() const override { return "TqcGridBandRows"; }
  TqcGridBand* Band() const { return FBand; }

  int Count() const { return int(FItems.size()); }
  TqcGridBandRow* Items(int AIndex) const { return FItems.at(size_t(AIndex)).get(); }
  int IndexOf(const TqcGridBandRow* ARow) const;
  int VisibleCount() const { return int(FVisibleItems.size()); }
  TqcGridBandRow* VisibleItems(int AIndex) const { return FVisibleItems.at(size_t(AIndex)); }
  int VisibleIndexOf(const TqcGridBandRow* ARow) const;
  TqcGridBandRow* FirstVisible() const { return FVisibleItems.empty() ? nullptr : FVisibleItems.front(); }
  TqcGridBandRow* LastVisible() const { return FVisibleItems.empty() ? nullptr : FVisibleItems.back(); }
  // The row holding a column, or none.
  TqcGridBandRow* RowOf(const TqcGridBandedColumn* AColumn) const;
  // The sum of the line counts of the visible rows.
  int LineCount() const;

  // Below 0 counts as 0; shrinking destroys the rows beyond, growing appends empty rows.
  void SetCount(int Value);
  // An empty row at AIndex (clamped to 0..Count).
  TqcGridBandRow* Insert(int AIndex);
  // Moves a column to ARowIndex, AColIndex (-1: none for both); see the model
  // rules: leaving a row that becomes empty destroys it, a row index at the
  // count makes a new last row.
  void MoveColumn(TqcGridBandedColumn* AColumn, int ARowIndex, int AColIndex);
  // Rebuilds the visible rows (each row's visible columns first when AWithColumns).
  void RefreshVisible(bool AWithColumns = false);

private:
  void DeleteRow(int AIndex);
  TqcGridBand* FBand;
  std::vector<std::unique_ptr<TqcGridBandRow>> FItems;
  std::vector<TqcGridBandRow*> FVisibleItems;
};

// ---------------------------------------------------------------- band options and styles

class TqcGridBandOptions : public TPersistent {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcGridBandOptions(TqcGridBand* ABand = nullptr) : FBand(ABand) {}
  String ClassName() const override { return "TqcGridBandOptions"; }
  void Assign(const TPersistent* Source) override;
  TqcGridBand* Band() const { return FBand; }
  bool HoldOwnColumnsOnly() const { return FHoldOwnColumnsOnly; }
  void SetHoldOwnColumnsOnly(bool Value) { FHoldOwnColumnsOnly = Value; }
  bool Moving() const { return FMoving; }
  void SetMoving(bool Value) { FMoving = Value; }
  bool Sizing() const { return FSizing; }
  void SetSizing(bool Value);

protected:
  TPersistent* GetOwner() const override;

private:
  TqcGridBand* FBand;
  bool FHoldOwnColumnsOnly = false;
  bool FMoving = true;
  bool FSizing = true;
};

enum : int { bsBackground = 0, bsContent, bsHeader, bsBandLast = bsHeader };

class TqcGridBandStyles : public TqcCustomGridStyles {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcGridBandStyles(TqcGridBand* ABand = nullptr);
  void Assign(const TPersistent* Source) override;
  TqcGridBand* Band() const { return FBand; }
  TqcStyle* Background() const { return dynamic_cast<TqcStyle*>(GetValue(bsBackground)); }
  void SetBackground(TqcStyle* Value) { SetValue(bsBackground, Value); }
  TqcStyle* Content() const { return dynamic_cast<TqcStyle*>(GetValue(bsContent)); }
  void SetContent(TqcStyle* Value) { SetValue(bsContent, Value); }
  TqcStyle* Header() const { return dynamic_cast<TqcStyle*>(GetValue(bsHeader)); }
  void SetHeader(TqcStyle* Value) { SetValue(bsHeader, Value); }
  // Background: the view's BandBackground; content: the view's content of
  // the record and item; header: the view's band header (OnGetHeaderStyle first).
  void GetBackgroundParams(TqcViewParams& AParams);
  void GetContentParams(TqcCustomGridRecord* ARecord, TqcCustomGridTableItem* AItem, TqcViewParams& AParams);
  void GetHeaderParams(TqcViewParams& AParams);
  void GetDefaultViewParams(int AIndex, const void* AData, TqcViewParams& AParams) override;
  TqcGridBandGetHeaderStyle OnGetHeaderStyle;

protected:
  void DoChanged(int AIndex) override;

private:
  TqcGridBand* FBand;
  // The item of the content params being asked for.
  TqcCustomGridTableItem* FContentItem = nullptr;
};

// ---------------------------------------------------------------- bands

class TqcGridBand : public TCollectionItem, public IqcGridStoredObject {
  QM_DECLARE_CLASSINFO()
public:
  TqcGridBand();
  ~TqcGridBand() override;
  String ClassName() const override { return "TqcGridBand"; }
  void Assign(const TPersistent* Source) override;

  TqcGridBands* Bands() const;
  TqcGridBandedTableView* GridView() const;

  const String& Caption() const { return FCaption; }
  void SetCaption(const String& Value);
  TqcGridBandFixedKind FixedKind() const { return FFixedKind; }
  void SetFixedKind(TqcGridBandFixedKind Value);
  TAlignment HeaderAlignmentHorz() const { return FHeaderAlignmentHorz; }
  void SetHeaderAlignmentHorz(TAlignment Value);
  TqcAlignmentVert HeaderAlignmentVert() const { return FHeaderAlignmentVert; }
  void SetHeaderAlignmentVert(TqcAlignmentVert Value);
  bool Hidden() const { return FHidden; }
  void SetHidden(bool Value);
  TqcGridBandOptions* Options() const { return FOptions.get(); }
  void SetOptions(const TqcGridBandOptions* Value) { FOptions->Assign(Value); }
  TqcGridBandRows* Rows() const { return FRows.get(); }
  TqcGridBandStyles* Styles() const { return FStyles.get(); }
  void SetStyles(const TqcGridBandStyles* Value) { FStyles->Assign(Value); }
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  // Without the borders; 0: as wide as the columns need. Never below 0, at most qcGridMaxSize.
  int Width() const { return FWidth; }
  void SetWidth(int Value);

  // The columns whose BandIndex names this band, in the order they joined.
  int ColumnCount() const { return int(FColumns.size()); }
  TqcGridBandedColumn* Columns(int AIndex) const { return FColumns.at(size_t(AIndex)); }
  int VisibleIndex() const;
  bool IsFirst() const;
  bool IsLast() const;

  // "Band" and the index.
  String GetObjectName() const;
  bool CanMove() const;
  bool CanSize() const;
  // While the view shows at least two bands.
  bool CanHide() const;
  // Band sizing: under ColumnAutoWidth the computed widths are written into
  // every band and column first, then the width, then the computed widths again.
  void SetWidthBySizing(int Value);
  // Width 0 without a notice, then each visible column of its visible rows to its best fit.
  void ApplyBestFit();
  void DoHeaderClick();
  // Moves the column to a row and place of this band (BandIndex first).
  void MoveColumn(TqcGridBandedColumn* AColumn, int ARowIndex, int AColIndex);

  // Stored layouts: "Caption", "Width", "Visible", "Hidden", "Index" (a
  // stored index outside the collection is clamped into it).
  String GetStoredObjectName() override { return GetObjectName(); }
  bool GetStoredProperties(TStrings* AProperties) override;
  void GetStoredPropertyValue(const String& AName, Variant& AValue) override;
  void SetStoredPropertyValue(const String& AName, const Variant& AValue) override;

  // Published as an event property; the band itself never fires it.
  TNotifyEvent StylesEvents;
  TNotifyEvent OnHeaderClick;

  // Used by the columns' positions.
  void AddColumn(TqcGridBandedColumn* AColumn);
  void RemoveColumn(TqcGridBandedColumn* AColumn);
  // Every column leaves the band (last first); AQuiet: without telling the
  // view (it is going away).
  void DetachColumns(bool AQuiet);

protected:
  String GetDisplayName() const override;

private:
  void LayoutChanged();
  void SizeChanged();
  String FCaption;
  std::vector<TqcGridBandedColumn*> FColumns;
  TqcGridBandFixedKind FFixedKind = fkNone;
  TAlignment FHeaderAlignmentHorz = taCenter;
  TqcAlignmentVert FHeaderAlignmentVert = vaCenter;
  bool FHidden = false;
  std::unique_ptr<TqcGridBandOptions> FOptions;
  std::unique_ptr<TqcGridBandRows> FRows;
  std::unique_ptr<TqcGridBandStyles> FStyles;
  bool FVisible = true;
  int FWidth = 0;
};

class TqcGridBands : public TOwnedCollection, public IqcGridStoredObject, public IqcGridStoredParent {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcGridBands(TqcGridBandedTableView* AGridView = nullptr);
  ~TqcGridBands() override;
  String ClassName() const override { return "TqcGridBands"; }
  TqcGridBandedTableView* GridView() const { return FGridView; }

  TqcGridBand* Add() { return static_cast<TqcGridBand*>(TCollection::Add()); }
  TqcGridBand* Items(int AIndex) const { return static_cast<TqcGridBand*>(TCollection::Items(AIndex)); }

  // Left-fixed, then unfixed, then right-fixed.
  int VisibleCount() const { return int(FVisibleItems.size()); }
  TqcGridBand* VisibleItems(int AIndex) const { return FVisibleItems.at(size_t(AIndex)); }
  int VisibleIndexOf(const TqcGridBand* ABand) const;
  int LeftCount() const { return FLeftCount; }
  int RightCount() const { return FRightCount; }
  // The first and last visible band with at least one visible row (none when no such band).
  TqcGridBand* FirstVisibleNonEmpty() const;
  TqcGridBand* LastVisibleNonEmpty() const;
  // The largest visible row count of any visible band.
  int VisibleRowCount() const;
  // The largest line total of any visible band (0 without one).
  int VisibleLineCount() const;
  // The range of a fixed kind in the visible list (ALast < AFirst when empty).
  int FirstIndexOf(TqcGridBandFixedKind AKind) const;
  int LastIndexOf(TqcGridBandFixedKind AKind) const;
  bool HasFixedKind(TqcGridBandFixedKind AKind) const;

  // Rebuilds the visible list and the counts (AExcept, a band leaving the
  // collection, left out), then asks the view for a size change.
  void RefreshVisibleItems(TqcGridBand* AExcept = nullptr);

  // Stored layouts: the bands as children; "TqcGridBand" makes a band.
  String GetStoredObjectName() override { return "Bands"; }
  bool GetStoredProperties(TStrings* AProperties) override { (void)AProperties; return false; }
  void GetStoredPropertyValue(const String& AName, Variant& AValue) override { (void)AName, (void)AValue; }
  void SetStoredPropertyValue(const String& AName, const Variant& AValue) override { (void)AName, (void)AValue; }
  void GetStoredChildren(std::vector<TqcGridStoredChild>& AChildren) override;
  TObject* CreateStoredChild(const String& AObjectName, const String& AClassName) override;

protected:
  void Notify(TCollectionItem* Item, TCollectionNotification Action) override;
  void Update(TCollectionItem* Item) override;

private:
  TqcGridBandedTableView* FGridView;
  std::vector<TqcGridBand*> FVisibleItems;
  int FLeftCount = 0;
  int FRightCount = 0;
};

// ---------------------------------------------------------------- column parts

class TqcGridBandedColumnOptions : public TqcGridColumnOptions {
  QM_DECLARE_CLASSINFO()
public:
  using TqcGridColumnOptions::TqcGridColumnOptions;
  void Assign(const TPersistent* Source) override;
  bool VertSizing() const { return FVertSizing; }
  void SetVertSizing(bool Value);

private:
  bool FVertSizing = true;
};

// Its default content style for a record goes to the band's content style
// while the column is in a band.
class TqcGridBandedColumnStyles : public TqcGridColumnStyles {
  QM_DECLARE_CLASSINFO()
public:
  using TqcGridColumnStyles::TqcGridColumnStyles;
  void GetDefaultViewParams(int AIndex, const void* AData, TqcViewParams& AParams) override;
};

class TqcGridBandedColumnPosition : public TqcCustomGridTableItemCustomOptions {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcGridBandedColumnPosition(TqcGridBandedColumn* AColumn = nullptr);
  String ClassName() const override { return "TqcGridBandedColumnPosition"; }
  // BandIndex, then RowIndex, then ColIndex.
  void Assign(const TPersistent* Source) override;
  TqcGridBandedColumn* Column() const;
  TqcGridBand* Band() const { return FBand; }
  TqcGridBandRow* Row() const;

  // Read from the live model while in a band; -1 otherwise.
  int BandIndex() const;
  void SetBandIndex(int Value);
  int RowIndex() const;
  void SetRowIndex(int Value);
  int ColIndex() const;
  void SetColIndex(int Value);
  // 1..qcGridMaxLineCount.
  int LineCount() const { return FLineCount; }
  void SetLineCount(int Value);
  int VisibleRowIndex() const;
  int VisibleColIndex() const;

  // The values held while loading; the restore step puts them in place.
  int StoredBandIndex() const { return FStoredBandIndex; }
  int StoredRowIndex() const { return FStoredRowIndex; }
  int StoredColIndex() const { return FStoredColIndex; }
  void SetStoredValues(int ABandIndex, int ARowIndex, int AColIndex);
  // Copies the live indexes into the stored ones.
  void SaveStoredValues();
  bool Restoring() const { return FRestoring; }
  void SetRestoring(bool Value) { FRestoring = Value; }

  // Used by bands and rows.
  void SetBandField(TqcGridBand* ABand) { FBand = ABand; }

private:
  void PlaceChanged();
  bool IgnoresIndexes() const;
  bool HoldsIndexesOnly() const;
  TqcGridBand* FBand = nullptr;
  int FStoredBandIndex = -1;
  int FStoredColIndex = -1;
  int FLineCount = 1;
  int FStoredRowIndex = -1;
  bool FRestoring = false;
};

// ---------------------------------------------------------------- the column

class TqcGridBandedColumn : public TqcGridColumn {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcGridBandedColumn(TComponent* AOwner = nullptr);
  ~TqcGridBandedColumn() override;
  String ClassName() const override { return "TqcGridBandedColumn"; }
  void Assign(const TPersistent* Source) override;

  TqcGridBandedTableView* GridView() const;
  TqcGridBandedColumnOptions* Options() const;
  TqcGridBandedColumnStyles* Styles() const;
  TqcGridBandedColumnPosition* Position() const { return FPosition.get(); }
  void SetPosition(const TqcGridBandedColumnPosition* Value) { FPosition->Assign(Value); }
  TqcGridBand* Band() const { return FPosition->Band(); }

  // Roles: in a visible band, and by the table column's rules.
  bool GetActuallyVisible() override;
  // Only in an unfixed band.
  bool CanScroll() override;
  bool CanVertSize();
  bool IsInBottomLine() const;
  bool IsLeftmostInRow() const;
  bool IsRightmostInRow() const;
  bool IsInViewBottomRow() const;
  bool IsLeftmostInView() const;
  bool IsRightmostInView() const;
  // The table column's visibility without the band's (what a band row counts).
  bool IsVisibleInRow();
  // A width set by the user: the computed widths of its row go into their
  // Width first (in one update of the view), then the table column's step.
  void ForceWidth(int Value) override;

  TqcCustomGridTableItemOptionsClass GetOptionsClass() override;
  TqcCustomGridTableItemStylesClass GetStylesClass() override;
  // Stored layouts: "BandIndex", "ColIndex", "RowIndex", "LineCount" besides the column's.
  bool GetStoredProperties(TStrings* AProperties) override;
  void GetStoredPropertyValue(const String& AName, Variant& AValue) override;
  void SetStoredPropertyValue(const String& AName, const Variant& AValue) override;

  // The column's visibility changed: its row's visible columns follow.
  void VisibilityChanged();

  // The sort index as a form stores it: read while loading, it waits until
  // the read ends and the view's columns are sorted again in the stored order.
  void SetStoredSortIndex(int Value);
  void Loaded() override;

private:
  std::unique_ptr<TqcGridBandedColumnPosition> FPosition;
  int FLoadedSortIndex = -1;
  bool FSortIndexLoaded = false;
};

// ---------------------------------------------------------------- option groups

class TqcGridBandedTableOptionsCustomize : public TqcGridTableOptionsCustomize {
  QM_DECLARE_CLASSINFO()
public:
  using TqcGridTableOptionsCustomize::TqcGridTableOptionsCustomize;
  void Assign(const TPersistent* Source) override;
  bool BandHiding() const { return FBandHiding; }
  void SetBandHiding(bool Value) { FBandHiding = Value; }
  bool BandMoving() const { return FBandMoving; }
  void SetBandMoving(bool Value) { FBandMoving = Value; }
  bool BandSizing() const { return FBandSizing; }
  void SetBandSizing(bool Value) { FBandSizing = Value; }
  bool ColumnVertSizing() const { return FColumnVertSizing; }
  void SetColumnVertSizing(bool Value);

private:
  bool FBandHiding = false;
  bool FBandMoving = true;
  bool FBandSizing = true;
  bool FColumnVertSizing = true;
};

class TqcGridBandedTableOptionsView : public TqcGridTableOptionsView {
  QM_DECLARE_CLASSINFO()
public:
  using TqcGridTableOptionsView::TqcGridTableOptionsView;
  void Assign(const TPersistent* Source) override;
  bool BandHeaderEndEllipsis() const { return FBandHeaderEndEllipsis; }
  void SetBandHeaderEndEllipsis(bool Value);
  // 0: from the font and BandHeaderLineCount; 0..qcGridMaxSize.
  int BandHeaderHeight() const { return FBandHeaderHeight; }
  void SetBandHeaderHeight(int Value);
  // 1..qcGridMaxLineCount.
  int BandHeaderLineCount() const { return FBandHeaderLineCount; }
  void SetBandHeaderLineCount(int Value);
  bool BandHeaders() const { return FBandHeaders; }
  void SetBandHeaders(bool Value);
  TColor FixedBandSeparatorColor() const { return FFixedBandSeparatorColor; }
  void SetFixedBandSeparatorColor(TColor Value);
  // 0..qcGridMaxSize.
  int FixedBandSeparatorWidth() const { return FFixedBandSeparatorWidth; }
  void SetFixedBandSeparatorWidth(int Value);
  // The colour in effect: the painter's grid-line colour for the default value.
  TColor GetFixedBandSeparatorColor() const;

private:
  void Layout();
  void Size();
  bool FBandHeaderEndEllipsis = false;
  int FBandHeaderHeight = 0;
  int FBandHeaderLineCount = 1;
  bool FBandHeaders = true;
  TColor FFixedBandSeparatorColor = clDefault;
  int FFixedBandSeparatorWidth = 2;
};

// ---------------------------------------------------------------- styles and bitmaps

enum : int { vsBandBackground = vsTableLast + 1, vsBandHeader, vsBandedTableLast = vsBandHeader };

class TqcGridBandedTableViewStyles : public TqcGridTableViewStyles {
  QM_DECLARE_CLASSINFO()
public:
  using TqcGridTableViewStyles::TqcGridTableViewStyles;
  void Assign(const TPersistent* Source) override;
  TqcGridBandedTableView* GridView() const;
  TqcStyle* BandBackground() const { return dynamic_cast<TqcStyle*>(GetValue(vsBandBackground)); }
  void SetBandBackground(TqcStyle* Value) { SetValue(vsBandBackground, Value); }
  TqcStyle* BandHeader() const { return dynamic_cast<TqcStyle*>(GetValue(vsBandHeader)); }
  void SetBandHeader(TqcStyle* Value) { SetValue(vsBandHeader, Value); }
  void GetDefaultViewParams(int AIndex, const void* AData, TqcViewParams& AParams) override;
  // The band header params of a band (OnGetBandHeaderStyle first).
  void GetBandHeaderParams(TqcGridBand* ABand, TqcViewParams& AParams);
  TqcGridGetBandHeaderStyleEvent OnGetBandHeaderStyle;
};

class TqcGridBandedTableViewStyleSheet : public TqcCustomStyleSheet {
  QM_DECLARE_CLASSINFO()
public:
  using TqcCustomStyleSheet::TqcCustomStyleSheet;
  TqcCustomStylesClass GetStylesClass() const override;
};

enum : int { bbBandBackground = bbPreview + 1, bbBandHeader };

class TqcGridBandedTableBackgroundBitmaps : public TqcGridTableBackgroundBitmaps {
  QM_DECLARE_CLASSINFO()
public:
  using TqcGridTableBackgroundBitmaps::TqcGridTableBackgroundBitmaps;
  TBitmap* BandBackground() const {
    return const_cast<TqcGridBandedTableBackgroundBitmaps*>(this)->GetValue(bbBandBackground);
  }
  void SetBandBackground(const TBitmap* Value) { SetValue(bbBandBackground, Value); }
  TBitmap* BandHeader() const { return const_cast<TqcGridBandedTableBackgroundBitmaps*>(this)->GetValue(bbBandHeader); }
  void SetBandHeader(const TBitmap* Value) { SetValue(bbBandHeader, Value); }
  // The style index whose bitmap an entry falls back to.
  static int StyleIndexOf(int ABitmapIndex);
};

// ---------------------------------------------------------------- what the input side asks of the layout

// The banded layout answers these in site coordinates for the last layout
// pass; a band or column not laid out answers an empty rectangle or 0.
class IqcGridBandedLayout {
public:
  virtual ~IqcGridBandedLayout() = default;
  // The header cell of a visible band (empty while band headers are off).
  virtual TRect BandHeaderBounds(TqcGridBand* ABand) = 0;
  // The block of a visible band's rows, below its header.
  virtual TRect BandRowsBounds(TqcGridBand* ABand) = 0;
  // One visible row of a band.
  virtual TRect BandRowBounds(TqcGridBand* ABand, int AVisibleRowIndex) = 0;
  // Computed width of a band with its borders, the width its rows get, and
  // the limits band sizing keeps to.
  virtual int BandWidth(TqcGridBand* ABand) = 0;
  virtual int BandContentWidth(TqcGridBand* ABand) = 0;
  virtual int BandMinWidth(TqcGridBand* ABand) = 0;
  virtual int BandMaxWidth(TqcGridBand* ABand) = 0;
  // Computed width of a visible column's header (without what the header
  // container adds before it), and its header cell.
  virtual int ColumnWidth(TqcGridBandedColumn* AColumn) = 0;
  virtual TRect ColumnHeaderBounds(TqcGridBandedColumn* AColumn) = 0;
  // The height of one line of a column header.
  virtual int LineHeight() = 0;
  // The area between the left- and right-fixed bands, where unfixed bands scroll.
  virtual TRect ScrollingAreaBounds() = 0;
};

// ---------------------------------------------------------------- the view

class TqcGridBandedTableView : public TqcGridTableView {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcGridBandedTableView(TComponent* AOwner = nullptr);
  ~TqcGridBandedTableView() override;
  String ClassName() const override { return "TqcGridBandedTableView"; }
  // Bands and the three events, then the table view's Assign.
  void Assign(const TPersistent* Source) override;

  // Class factories.
  TqcCustomGridControllerClass GetControllerClass() override;
  TqcCustomGridPainterClass GetPainterClass() override;
  TqcCustomGridViewInfoClass GetViewInfoClass() override;
  TqcCustomGridOptionsClass GetBackgroundBitmapsClass() override;
  TqcCustomGridOptionsClass GetOptionsCustomizeClass() override;
  TqcCustomGridOptionsClass GetOptionsViewClass() override;
  TqcCustomStylesClass GetStylesClass() override;
  TqcCustomGridTableItemClass GetItemClass() override;
  // Rows of several lines are as high as their lines: DataRowSizing counts
  // only while the view has one line.
  bool CanSizeDataRows() override;
  virtual TqcGridBands* CreateBands();

  // Model reactions.
  void AddItem(TqcCustomGridTableItem* AItem) override;
  void RemoveItem(TqcCustomGridTableItem* AItem) override;
  void RefreshVisibleItemsList() override;
  void ItemVisibilityChanged(TqcCustomGridTableItem* AItem, bool Value) override;
  void Updating() override;
  void Updated() override;
  void DoLoaded() override;

  // Bands.
  TqcGridBands* Bands() const { return FBands.get(); }
  void SetBands(const TqcGridBands* Value);
  // The columns of the view as banded columns.
  TqcGridBandedColumn* Columns(int AIndex) const;
  TqcGridBandedColumn* VisibleColumns(int AIndex) const;
  TqcGridBandedColumn* CreateColumn();

  // Option groups by their types.
  TqcGridBandedTableBackgroundBitmaps* BackgroundBitmaps() const;
  TqcGridBandedTableOptionsCustomize* OptionsCustomize() const;
  TqcGridBandedTableOptionsView* OptionsView() const;
  TqcGridBandedTableViewStyles* Styles() const;
  // The layout's answers (none before the banded layout is made).
  IqcGridBandedLayout* BandedLayout() const;

  // The band and column being sized by the user, the band whose header is
  // held down (the controller's; none without it).
  TqcGridBand* SizingBand() const;
  TqcGridBandedColumn* VertSizingColumn() const;
  TqcGridBand* PressedBand() const;

  // Puts every column at its stored band, row and place, in ascending order
  // of those (so that rows fill as stored whatever order the columns came in).
  void RestoreColumnPositions();
  // The order of the visible columns: fixed bands before unfixed ones (left
  // before right), then band, row and place in the row, then the view's index.
  static bool VisibleColumnBefore(TqcCustomGridTableItem* A, TqcCustomGridTableItem* B);

  // Scrolled sideways: with an auto-height preview and a fixed band the whole
  // layout, heights included, is made again.
  void DoLeftPosChanged() override;
  virtual void DoBandPosChanged(TqcGridBand* ABand);
  virtual void DoBandSizeChanged(TqcGridBand* ABand);
  // Answers whether the handler drew the header.
  virtual bool DoCustomDrawBandHeader(TqcCanvas* ACanvas, TqcGridBandHeaderViewInfo* AViewInfo);

  // Stored layouts: the bands collection as the child "Bands".
  void GetStoredChildren(std::vector<TqcGridStoredChild>& AChildren) override;
  TObject* CreateStoredChild(const String& AObjectName, const String& AClassName) override;

  TqcGridBandEvent OnBandPosChanged;
  TqcGridBandEvent OnBandSizeChanged;
  TqcGridBandCustomDrawHeaderEvent OnCustomDrawBandHeader;

protected:
  // Band by band, row by row (VisibleColumnBefore).
  void SortVisibleItems(std::vector<TqcCustomGridTableItem*>& AItems) override;

private:
  std::unique_ptr<TqcGridBands> FBands;
  bool FRestoringPositions = false;
};

// The banded view's operations: band headers (106) besides the table view's.
class TqcGridBandedTableViewOperationHelper : public TqcGridTableViewOperationHelper {
public:
  String ClassName() const override { return "TqcGridBandedTableViewOperationHelper"; }
  static const TClassInfo* GetViewClass();

protected:
  void RegisterOperations() override;
};

// "Banded Table" in the grid's registry of view classes (with the column
// and style sheet classes for streaming, and the view's operation helper),
// and out of it again.
void qcInitializeGridBandedTableView();
void qcFinalizeGridBandedTableView();
