// The base of every grid view and what it is made of:
//
// - hit tests, one shared instance per class (valid until the next hit test of
//   the same class);
// - the view's handlers, made from class-factory operations each kind of view
//   overrides: controller (input), data controller (records), painter, view
//   data, view info (layout) and view-info cache;
// - TqcGridSite, the child window of the grid in which a view paints and takes
//   input, owned by the view info;
// - the option, style and background-bitmap bases;
// - cell view infos and cell painters: every visible element of a view is laid
//   out by a cell view info (bounds, borders, text, drawing parameters, a
//   normal/hot/pressed state machine) and drawn by a cell painter;
// - TqcCustomGridView: turns every request for recalculation or repaint into
//   a change object for the grid's queue.
//
// A view is made with qcCreateGridView<T>(Owner): its handlers come from the
// factories of its most derived class, so they are made after construction.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "grid/qcGrid.h"

class TqcCustomGridView;
class TqcCustomGridCellViewInfo;
class TqcCustomGridController;
class TqcCustomGridPainter;
class TqcCustomGridViewData;
class TqcCustomGridViewInfo;
class TqcCustomGridViewInfoCache;
class TqcGridSite;
class TqcCustomGridTableView;
class TqcGridTableView;
class TqcCustomGridTableController;
class IqcGridTableRowsOptions;

// The message a site posts itself to take a size change later, when the view
// cannot calculate at once.
constexpr UINT QCM_GRIDSITESIZECHANGED = WM_USER + 1;
// The message a site posts itself to free the records its view data made and
// no longer shows, once no handler of a site is running.
constexpr UINT QCM_GRIDRELEASERECORDS = WM_USER + 2;
// The message a site posts itself when the grid's focus changed: what the
// focus colours is laid out again once the focus has settled (while it leaves,
// the window still has it).
constexpr UINT QCM_GRIDFOCUSSETTLED = WM_USER + 3;
// Where a hidden site that holds the focus waits, out of sight.
constexpr int qcGridSiteParkingLeft = 30000;

// ---------------------------------------------------------------- hit tests

class TqcCustomGridHitTest;
struct TqcGridHitTestClassRef {
  const char* Name;
  int Code;
  TqcCustomGridHitTest* (*Create)();
};
using TqcCustomGridHitTestClass = const TqcGridHitTestClassRef*;
template <class T>
TqcCustomGridHitTestClass qcHitTestClass() {
  static const TqcGridHitTestClassRef ref{T::kHitTestName, T::kHitTestCode,
                                          []() -> TqcCustomGridHitTest* { return new T(); }};
  return &ref;
}

// What lies at a point. Never freed by its users: Instance hands out one
// object per class, moved to the new point each time.
class TqcCustomGridHitTest : public TObject {
public:
  static constexpr const char* kHitTestName = "TqcCustomGridHitTest";
  static constexpr int kHitTestCode = -1;
  String ClassName() const override { return HitTestClass()->Name; }
  virtual TqcCustomGridHitTestClass HitTestClass() const { return qcHitTestClass<TqcCustomGridHitTest>(); }
  int HitTestCode() const { return HitTestClass()->Code; }
  virtual TCursor Cursor() { return crDefault; }
  virtual TqcDragAndDropObjectClass DragAndDropObjectClass() { return nullptr; }

  // The shared instance of exactly AClass, moved to APos, its cell cleared.
  static TqcCustomGridHitTest* Instance(TqcCustomGridHitTestClass AClass, const TPoint& APos);
  template <class T>
  static T* Instance(const TPoint& APos) {
    return static_cast<T*>(Instance(qcHitTestClass<T>(), APos));
  }
  // How many shared instances exist (one per class asked for).
  static int InstanceCount();

  TPoint Pos;
  // The cell that answered, or null.
  TqcCustomGridCellViewInfo* ViewInfo = nullptr;
};

#define QC_GRID_HITTEST(Class, Code)                            \
public:                                                         \
  static constexpr const char* kHitTestName = #Class;           \
  static constexpr int kHitTestCode = Code;                     \
  TqcCustomGridHitTestClass HitTestClass() const override { return qcHitTestClass<Class>(); }

class TqcGridNoneHitTest : public TqcCustomGridHitTest {
  QC_GRID_HITTEST(TqcGridNoneHitTest, 0)
};

class TqcCustomGridViewHitTest : public TqcCustomGridHitTest {
  QC_GRID_HITTEST(TqcCustomGridViewHitTest, -1)
public:
  TqcCustomGridView* GridView = nullptr;
};

class TqcGridViewNoneHitTest : public TqcCustomGridViewHitTest {
  QC_GRID_HITTEST(TqcGridViewNoneHitTest, 0)
};

// Frees the shared hit tests (the grid's finalisation).
void qcFreeGridHitTests();

// ---------------------------------------------------------------- data controller link

// Offered by the data controllers of grid views.
class IqcGridDataController {
public:
  virtual ~IqcGridDataController() = default;
  virtual void GetFakeComponentLinks(std::vector<TComponent*>& AList) = 0;
  virtual TqcCustomGridView* GetGridView() = 0;
};

// ---------------------------------------------------------------- handlers

class TqcGridViewHandler : public TqcInterfacedPersistent {
public:
  explicit TqcGridViewHandler(TqcCustomGridView* AGridView);
  String ClassName() const override { return "TqcGridViewHandler"; }
  TqcCustomGridView* GridView() const { return FGridView; }
  TqcCustomGrid* Control() const;
  TqcCustomGridController* Controller() const;
  TqcCustomDataController* DataController() const;
  TqcCustomGridPainter* Painter() const;
  TqcGridSite* Site() const;
  TqcCustomGridViewData* ViewData() const;
  TqcCustomGridViewInfo* ViewInfo() const;
  // The grid's painter, or the standard one without a grid.
  TqcLookAndFeelPainterClass LookAndFeelPainter() const;
  void BeginUpdate();
  void EndUpdate();

private:
  TqcCustomGridView* FGridView;
};

// The base of every view controller: routes the mouse to the cell under the
// pointer (or the one holding the capture), and shows cell hints.
class TqcCustomGridController : public TqcGridViewHandler, public IqcMouseTrackingCaller {
public:
  explicit TqcCustomGridController(TqcCustomGridView* AGridView);
  ~TqcCustomGridController() override;
  String ClassName() const override { return "TqcCustomGridController"; }

  virtual void FocusedChanged() {}
  // The controller as a table view's, null when it is none (asked per cell;
  // answers as a dynamic_cast would, without walking the class tree).
  virtual TqcCustomGridTableController* AsTableController() { return nullptr; }
  virtual void MouseLeave();
  virtual bool CanHandleHitTest(TqcCustomGridHitTest* AHitTest);
  virtual bool HasDragAndDropObjectClass(TqcCustomGridHitTest* AHitTest);
  virtual void FocusLost();
  virtual void FocusGained();
  virtual void SiteFocusChanged() {}
  // A detail view of this view took the focus.
  virtual void DetailFocused(TqcCustomGridView* ADetail) { (void)ADetail; }
  // The grid's focus changed: what depends on it is redrawn.
  virtual void ControlFocusChanged();
  // The grid's focus changed a moment ago and has settled.
  virtual void ControlFocusSettled() {}
  virtual bool GetDesignHitTest(TqcCustomGridHitTest* AHitTest) { (void)AHitTest; return false; }
  virtual TCursor GetCursor(int X, int Y);
  virtual TCursor DefaultCursor() { return crDefault; }
  virtual void BeforePaint() {}
  virtual void AfterPaint() {}
  // True while an in-place editor of the view has the focus.
  virtual bool IsEditing() { return false; }
  virtual void KeyDown(Word& Key, TShiftState Shift) { DoKeyDown(Key, Shift); }
  virtual void DoKeyDown(Word& Key, TShiftState Shift) { (void)Key, (void)Shift; }
  virtual void KeyPress(char32_t& Key) { (void)Key; }
  virtual void KeyUp(Word& Key, TShiftState Shift) { (void)Key, (void)Shift; }
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseMove(TShiftState Shift, int X, int Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual bool MouseWheel(TShiftState Shift, int WheelDelta, const TPoint& MousePos) {
    (void)Shift, (void)WheelDelta, (void)MousePos;
    return false;
  }
  virtual void DoCancelMode() {}
  // The class library's drag and drop as the view's site sees it, passed on
  // after the site's own handling: a drag starting from the site, a drag
  // entering, moving over and leaving it (a drag ending over it undropped
  // leaves it), a drop on it, the end of a drag that started from it; and the
  // cursor of such a drag over a target that accepts it (AAccepted) or not.
  virtual void StartDrag(TDragObject*& ADragObject) { (void)ADragObject; }
  virtual void DragOver(TObject* ASource, int X, int Y, TDragState AState, bool& AAccept) {
    (void)ASource, (void)X, (void)Y, (void)AState, (void)AAccept;
  }
  virtual void DragDrop(TObject* ASource, int X, int Y) { (void)ASource, (void)X, (void)Y; }
  virtual void EndDrag(TObject* ATarget, int X, int Y) { (void)ATarget, (void)X, (void)Y; }
  virtual TCursor GetDragCursor(bool AAccepted) { return AAccepted ? crDrag : crNoDrop; }
  // The site's own drag and drop (moving and sizing by the mouse): whether one
  // may start at the press, and the class of its object (none: the site's).
  virtual bool StartDragAndDrop(const TPoint& P) { (void)P; return false; }
  virtual TqcDragAndDropObjectClass GetDragAndDropObjectClass() { return nullptr; }
  // The site's scroll bars: their ranges, pages and positions before they
  // are shown, and a scroll-bar message (the site's own bars come here).
  virtual void InitScrollBarsParameters() {}
  virtual void Scroll(TScrollBarKind AScrollBarKind, TScrollCode AScrollCode, int& AScrollPos) {
    (void)AScrollBarKind, (void)AScrollCode, (void)AScrollPos;
  }

  bool IsDblClick() const { return FIsDblClick; }
  // The cell holding the site's mouse capture, or null.
  TqcCustomGridCellViewInfo* CaptureCell() const;

  // Cell hints.
  THintWindow* HintWindow() const { return FHintWindow.get(); }
  const TRect& HintBounds() const { return FHintBounds; }
  void ShowHint(const String& AText, const TRect& ATextBounds, TFont* AFont, bool AMultiLine);
  void HideHint();
  void MouseTrackingLeave() override;

protected:
  void CheckHint(TqcCustomGridHitTest* AHitTest, int X, int Y);

private:
  bool FIsDblClick = false;
  std::unique_ptr<THintWindow> FHintWindow;
  String FHintText;
  TRect FHintBounds;       // screen
  TRect FHintCellBounds;   // site client: leaving it hides the hint
};

class TqcCustomGridPainter : public TqcGridViewHandler {
public:
  explicit TqcCustomGridPainter(TqcCustomGridView* AGridView);
  ~TqcCustomGridPainter() override;
  String ClassName() const override { return "TqcCustomGridPainter"; }
  TqcCanvas* Canvas() const { return FCanvas; }
  // Paints the view on the canvas (the site's when none is given).
  void Paint(TqcCanvas* ACanvas = nullptr);
  virtual void BeforePaint();
  virtual void PaintContent() {}
  virtual void AfterPaint();
  virtual void DrawBackground();
  // Draws a cell and cuts its rectangle out of the background left to paint.
  void DrawCell(TqcCustomGridCellViewInfo* ACell);
  void ExcludeFromBackground(const TRect& R);
  void DrawFocusRect(const TRect& R, bool AHideFocusRect);
  void Invalidate();
  void Invalidate(const TRect& R);

private:
  TqcCanvas* FCanvas = nullptr;
  std::unique_ptr<TqcRegion> FBackgroundRegion;
  std::unique_ptr<TqcRegion> FSavedClipRegion;
};

class TqcCustomGridViewData : public TqcGridViewHandler {
public:
  using TqcGridViewHandler::TqcGridViewHandler;
  String ClassName() const override { return "TqcCustomGridViewData"; }
  // Frees what the view data made on demand and no longer needs; the site
  // calls it from its message loop, never from inside the view's own work.
  virtual void ReleaseUnusedRecords() {}
};

class TqcCustomGridViewInfo : public TqcGridViewHandler {
public:
  explicit TqcCustomGridViewInfo(TqcCustomGridView* AGridView);
  ~TqcCustomGridViewInfo() override;
  String ClassName() const override { return "TqcCustomGridViewInfo"; }
  // The destructor's preparation, called by the view before it frees the view info.
  void BeforeDestruction();

  virtual void CreateViewInfos() {}
  virtual void DestroyViewInfos(bool ARecreating) { (void)ARecreating; }
  void Recalculate();
  virtual TqcGridSite* NewSite();
  virtual void AfterCalculating();
  void UpdateMousePos();
  virtual void DoCalculate() {}
  virtual TRect GetClientBounds() { return Bounds; }
  virtual int AdjustClientWidth(int AWidth);
  virtual int AdjustClientHeight(int AHeight);
  virtual bool CanCalculate() const { return !IsCalculating && !IsCalculatingSiteVisibility && !ChangingSiteVisibility; }
  virtual TBitmap* GetBackgroundBitmap();
  virtual TColor GetBackgroundColor();
  virtual bool IsInternalUse() { return false; }
  virtual void InitHitTest(TqcCustomGridHitTest* AHitTest);
  virtual void SetSiteVisible(bool AVisible);
  virtual TqcCustomGridHitTest* GetHitTestAt(const TPoint& P);
  TqcCustomGridHitTest* GetHitTestAtXY(int X, int Y) { return GetHitTestAt(TPoint(X, Y)); }
  // The height the view needs for a client width; AFits tells whether it fit.
  virtual int GetHeight(int AWidth, int AAvailableHeight, bool& AFits) {
    (void)AWidth;
    AFits = true;
    return AAvailableHeight;
  }

  // Lays the view out in ABounds (the site's bounds in its parent).
  void Calculate(const TRect& ABounds);
  // The cells of the view, for hit tests and painting (empty in the base).
  virtual int CellCount() { return 0; }
  virtual TqcCustomGridCellViewInfo* Cells(int I) { (void)I; return nullptr; }

  TRect Bounds;
  // The site's bounds in its parent at the last calculation.
  TRect SiteBounds;
  bool IsCalculating = false;
  bool UseFixedClientRect = false;
  TRect FixedClientRect;
  TPoint MousePos{2147483647, 2147483647};
  bool IsCalculatingSiteVisibility = false;
  bool ChangingSiteVisibility = false;
  TqcGridSite* Site() const { return FSite.get(); }

private:
  std::unique_ptr<TqcGridSite> FSite;
};

class TqcCustomGridViewInfoCache;
class TqcCustomGridViewInfoCacheItem : public TObject {
public:
  TqcCustomGridViewInfoCacheItem(TqcCustomGridViewInfoCache* AOwner, int AIndex) : Owner(AOwner), Index(AIndex) {}
  String ClassName() const override { return "TqcCustomGridViewInfoCacheItem"; }
  virtual void UnassignValues(bool AKeepMaster) { (void)AKeepMaster; Valid = false; }
  TqcCustomGridViewInfoCache* Owner;
  int Index;
  bool Valid = true;
};

class TqcCustomGridViewInfoCache : public TqcGridViewHandler {
public:
  using TqcGridViewHandler::TqcGridViewHandler;
  String ClassName() const override { return "TqcCustomGridViewInfoCache"; }
  // Every item; without AKeepMasterCaches also those of the masters' caches.
  virtual void Invalidate(bool AKeepMasterCaches);
  TqcCustomGridViewInfoCacheItem* AddItem(int AIndex);
  int Count() const { return int(FItems.size()); }
  TqcCustomGridViewInfoCacheItem* Items(int I) const { return FItems.at(size_t(I)).get(); }
  int InvalidateCount() const { return FInvalidateCount; }

private:
  std::vector<std::unique_ptr<TqcCustomGridViewInfoCacheItem>> FItems;
  bool FInvalidating = false;
  int FInvalidateCount = 0;
};

// ---------------------------------------------------------------- the site

class TqcGridSite : public TqcControl {
public:
  explicit TqcGridSite(TqcCustomGridViewInfo* AViewInfo);
  ~TqcGridSite() override;
  String ClassName() const override { return "TqcGridSite"; }
  TqcCustomGridViewInfo* ViewInfo() const { return FViewInfo; }
  TqcCustomGridView* GridView() const;
  TqcCustomGrid* Grid() const;
  TqcCustomGridController* Controller() const;
  bool IsParked() const { return Left() == qcGridSiteParkingLeft; }
  bool IsFocused() override;
  void SetParent(TWinControl* AParent) override;
  int SizeChangedCount() const { return FSizeChangedCount; }
  // How many messages the sites are handling now, one inside another (a
  // handler that runs a message loop of its own lets a second one in).
  static int HandlerDepth() { return FHandlerDepth; }

protected:
  void Paint() override;
  void BoundsChanged() override;
  void WndProc(TMessage& M) override;
  void Dispatch(TMessage& M) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(char32_t& Key) override;
  void KeyUp(Word& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseLeave(TControl* AControl) override;
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override;
  TCursor GetCurrentCursor(int X, int Y) override;
  void FocusChanged() override;
  void WMRButtonUp(TWMMouse& M) override;
  void WMCancelMode(TMessage& M) override;
  void InitScrollBarsParameters() override;
  void Scroll(TScrollBarKind AScrollBarKind, TScrollCode AScrollCode, int& AScrollPos) override;
  bool StartDragAndDrop(const TPoint& P) override;
  TqcDragAndDropObjectClass GetDragAndDropObjectClass() override;
  // The class library's drag starting from the site, passed to the controller.
  void DoStartDrag(TDragObject*& ADragObject) override;

public:
  // The class library's drag over, onto and out of the site, passed to the controller.
  void DragOver(TObject* ASource, int X, int Y, TDragState AState, bool& AAccept) override;
  void DragDrop(TObject* ASource, int X, int Y) override;
  void DoEndDrag(TObject* ATarget, int X, int Y) override;

private:
  void ClientSizeChanged();
  TqcCustomGridViewInfo* FViewInfo;
  int FLastClientWidth = -1;
  int FLastClientHeight = -1;
  int FSizeChangedCount = 0;
  static int FHandlerDepth;
};

// ---------------------------------------------------------------- options and styles

class TqcCustomGridOptions : public TPersistent {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcCustomGridOptions(TqcCustomGridView* AGridView = nullptr);
  ~TqcCustomGridOptions() override;
  void Assign(const TPersistent* Source) override;
  TqcCustomGridView* GridView() const { return FGridView; }
  virtual void Notification(TComponent* AComponent, TOperation Operation) { (void)AComponent, (void)Operation; }

protected:
  TPersistent* GetOwner() const override;

private:
  TqcCustomGridView* FGridView;
};

class TqcCustomGridOptionsView : public TqcCustomGridOptions {
  QM_DECLARE_CLASSINFO()
public:
  using TqcCustomGridOptions::TqcCustomGridOptions;
  void Assign(const TPersistent* Source) override;
  TScrollStyle ScrollBars() const;
  void SetScrollBars(TScrollStyle Value);

private:
  TScrollStyle FScrollBars = ssBoth;  // kept before the site exists
};

class TqcCustomGridOptionsSelection : public TqcCustomGridOptions {
  QM_DECLARE_CLASSINFO()
public:
  using TqcCustomGridOptions::TqcCustomGridOptions;
};

enum : int { bbBackground = 0 };

class TqcCustomGridBackgroundBitmaps : public TqcCustomGridOptions {
  QM_DECLARE_CLASSINFO()
public:
  using TqcCustomGridOptions::TqcCustomGridOptions;
  void Assign(const TPersistent* Source) override;
  // Made empty on first use.
  TBitmap* GetValue(int AIndex);
  void SetValue(int AIndex, const TBitmap* Value) { GetValue(AIndex)->Assign(Value); }
  TBitmap* Background() const { return const_cast<TqcCustomGridBackgroundBitmaps*>(this)->GetValue(bbBackground); }
  void SetBackground(const TBitmap* Value) { SetValue(bbBackground, Value); }
  // The view's own bitmap when not empty, else the styles'.
  TBitmap* GetBitmap(int AIndex);

private:
  std::map<int, std::unique_ptr<TBitmap>> FBitmaps;
};

class TqcCustomGridStyles : public TqcStyles {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcCustomGridStyles(TPersistent* AOwner = nullptr);
  TqcCustomGridView* GridView() const;
  void GetDefaultViewParams(int AIndex, const void* AData, TqcViewParams& AParams) override;
  void GetFakeComponentLinks(std::vector<TComponent*>& AList);

protected:
  void DoChanged(int AIndex) override;
  // Whether the owner is a view's item (never a view): an item's styles are
  // asked per cell, and the cast for a view would then fail every time.
  virtual bool OwnedByItem() const { return false; }

private:
  // the owner never changes: the view found once is kept (every style query asks)
  mutable TqcCustomGridView* FGridView = nullptr;
};

enum : int { vsBackground = 0, vsCustomGridViewLast = vsBackground };

class TqcCustomGridViewStyles : public TqcCustomGridStyles {
  QM_DECLARE_CLASSINFO()
public:
  using TqcCustomGridStyles::TqcCustomGridStyles;
  TqcStyle* Background() const { return dynamic_cast<TqcStyle*>(GetValue(vsBackground)); }
  void SetBackground(TqcStyle* Value) { SetValue(vsBackground, Value); }
  void GetDefaultViewParams(int AIndex, const void* AData, TqcViewParams& AParams) override;
};

// ---------------------------------------------------------------- drag and drop

class TqcCustomGridDragAndDropObject : public TqcDragAndDropObject {
public:
  explicit TqcCustomGridDragAndDropObject(TqcControl* AControl) : TqcDragAndDropObject(AControl) {}
  String ClassName() const override { return "TqcCustomGridDragAndDropObject"; }
  virtual void ShowDragImage() {}
  virtual void HideDragImage() {}
  void SetDragPoint(const TPoint& P) { FDragPoint = P; }
  const TPoint& DragPoint() const { return FDragPoint; }

protected:
  void EndDragAndDrop(bool Accepted) override;

private:
  TPoint FDragPoint;
};

// ---------------------------------------------------------------- cells

class TqcCustomGridCellPainter;
using TqcCustomGridCellPainterClass =
    std::function<TqcCustomGridCellPainter*(TqcCanvas* ACanvas, TqcCustomGridCellViewInfo* AViewInfo)>;

// Layout and state of one visible element. It holds no canvas: painting goes
// through the painter of its class.
class TqcCustomGridCellViewInfo : public TObject, public IqcMouseTrackingCaller, public IqcMouseCaptureClient {
public:
  TqcCustomGridCellViewInfo() = default;
  ~TqcCustomGridCellViewInfo() override;
  String ClassName() const override { return "TqcCustomGridCellViewInfo"; }

  // -1 for a width or height: the cell's own.
  virtual void Calculate(int ALeft, int ATop, int AWidth = -1, int AHeight = -1);
  void Calculate(const TRect& R) { Calculate(R.Left, R.Top, R.Width(), R.Height()); }
  void CalculateParams();
  virtual int CalculateWidth() { return TextWidth(); }
  virtual int CalculateHeight() { return TextHeight(); }

  TRect GetContentBounds();
  TRect GetBorderBounds(TqcBorder ASide);
  virtual int BorderWidth(TqcBorder ASide) { (void)ASide; return 1; }
  virtual TColor BorderColor(TqcBorder ASide) { (void)ASide; return clBtnShadow; }
  TRect TextAreaBounds();
  int TextWidth();
  int TextHeight();
  int TextFlags(bool AForMeasuring);
  virtual TqcCustomGridHitTest* GetHitTest(const TPoint& P);
  virtual TqcCustomGridHitTestClass GetHitTestClass() { return nullptr; }
  virtual void InitHitTest(TqcCustomGridHitTest* AHitTest) { AHitTest->ViewInfo = this; }
  virtual TqcCustomGridCellPainterClass GetPainterClass();
  virtual void Offset(int DX, int DY);
  virtual void Invalidate();
  // Paints the cell through a painter of its class.
  void Paint(TqcCanvas* ACanvas);
  virtual TBitmap* GetBackgroundBitmap() { return nullptr; }

  // Where the cell lives (none: the cell cannot be invalidated or tracked).
  virtual TqcControl* GetControl() { return nullptr; }
  virtual TqcCanvas* GetCanvas();

  // State machine.
  int State() const { return FState; }
  void SetState(int Value);
  virtual bool HasHotTrack() { return false; }
  virtual bool IsPressable() { return false; }
  virtual bool IsToggle() { return false; }
  bool HasMouseCapture();
  void SetMouseCapture(bool Value);
  virtual void MouseDown(TqcCustomGridHitTest* AHitTest, TMouseButton Button, TShiftState Shift);
  virtual void MouseMove(TqcCustomGridHitTest* AHitTest, TShiftState Shift);
  virtual void MouseUp(TqcCustomGridHitTest* AHitTest, TMouseButton Button, TShiftState Shift) {
    (void)AHitTest, (void)Button, (void)Shift;
  }
  void MouseTrackingLeave() override;
  void MouseCaptureLost() override;

  // Hints: whether the cell shows one at P, with its text, text bounds, font and wrapping.
  virtual bool NeedsHint(const TPoint& P, String& AText, TRect& ATextBounds, TFont*& AFont, bool& AMultiLine) {
    (void)P, (void)AText, (void)ATextBounds, (void)AFont, (void)AMultiLine;
    return false;
  }

  bool Calculated = false;
  TAlignment AlignmentHorz = taLeftJustify;
  TqcAlignmentVert AlignmentVert = vaCenter;
  TqcBorders Borders = 0;
  bool Destroying = false;
  bool ParamsCalculated = false;
  String Text;
  TRect Bounds;
  bool MultiLine = false;
  bool MeasureMultiLine = false;
  TqcViewParams Params;

protected:
  virtual TAlignment GetAlignmentHorz() { return taLeftJustify; }
  virtual TqcAlignmentVert GetAlignmentVert() { return vaCenter; }
  virtual TqcBorders GetBorders() { return 0; }
  virtual String GetText() { return String(); }
  virtual bool GetMultiLine() { return false; }
  virtual void GetViewParams(TqcViewParams& AParams);
  // Extra text flags the cell adds.
  virtual int GetTextAttributes() { return 0; }
  virtual void DoCalculate() {}
  virtual void BeforeStateChange() {}
  void UpdateHotTrackState();

private:
  bool FCalculatingParams = false;
  bool FContentBoundsValid = false;
  TRect FContentBounds;
  int FState = gcsNone;
};

// A cell of a view: takes its look-and-feel painter, canvas and colours from the view.
class TqcCustomGridViewCellViewInfo : public TqcCustomGridCellViewInfo {
public:
  explicit TqcCustomGridViewCellViewInfo(TqcCustomGridViewInfo* AGridViewInfo) : FGridViewInfo(AGridViewInfo) {}
  String ClassName() const override { return "TqcCustomGridViewCellViewInfo"; }
  TqcCustomGridViewInfo* GridViewInfo() const { return FGridViewInfo; }
  TqcCustomGridView* GridView() const;
  TqcLookAndFeelPainterClass LookAndFeelPainter() const { return FGridViewInfo->LookAndFeelPainter(); }
  TqcControl* GetControl() override;
  TqcCustomGridHitTestClass GetHitTestClass() override { return qcHitTestClass<TqcGridViewNoneHitTest>(); }
  void InitHitTest(TqcCustomGridHitTest* AHitTest) override;
  // Whether the text needs more room than the text area gives it.
  bool IsTextClipped();
  // The base hint: the text, when it does not fit.
  bool NeedsHint(const TPoint& P, String& AText, TRect& ATextBounds, TFont*& AFont, bool& AMultiLine) override;

private:
  TqcCustomGridViewInfo* FGridViewInfo;
};

class TqcCustomGridCellPainter : public TObject {
public:
  TqcCustomGridCellPainter(TqcCanvas* ACanvas, TqcCustomGridCellViewInfo* AViewInfo)
      : Canvas(ACanvas), ViewInfo(AViewInfo) {}
  String ClassName() const override { return "TqcCustomGridCellPainter"; }
  virtual void AfterPaint() {}
  virtual void BeforePaint() {}
  virtual void DrawBackground();
  virtual bool DrawBackground(const TRect& R);
  virtual void DrawBorder(TqcBorder ASide);
  virtual void DrawBorders();
  virtual void DrawContent();
  virtual void DrawText();
  virtual bool ExcludeFromClipRect() { return false; }
  virtual bool IsVisible();
  virtual void Paint();
  // Custom drawing: answering true skips the content.
  virtual bool DoCustomDraw() { return false; }
  void MainPaint();
  TqcCanvas* Canvas;
  TqcCustomGridCellViewInfo* ViewInfo;
};

// ---------------------------------------------------------------- the view

using TqcCustomGridControllerClass = std::function<TqcCustomGridController*(TqcCustomGridView*)>;
using TqcCustomGridPainterClass = std::function<TqcCustomGridPainter*(TqcCustomGridView*)>;
using TqcCustomGridViewDataClass = std::function<TqcCustomGridViewData*(TqcCustomGridView*)>;
using TqcCustomGridViewInfoClass = std::function<TqcCustomGridViewInfo*(TqcCustomGridView*)>;
using TqcCustomGridViewInfoCacheClass = std::function<TqcCustomGridViewInfoCache*(TqcCustomGridView*)>;
using TqcCustomDataControllerClass = std::function<TqcCustomDataController*(TComponent*)>;
using TqcCustomGridOptionsClass = std::function<TqcCustomGridOptions*(TqcCustomGridView*)>;

class TqcCustomGridView : public TqcControlChildComponent {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcCustomGridView(TComponent* AOwner = nullptr);
  ~TqcCustomGridView() override;

  // Makes the options and the handlers from the most derived class's
  // factories; qcCreateGridView calls it, later calls do nothing.
  void Initialize();
  bool Initialized() const { return FInitialized; }

  void Assign(const TPersistent* Source) override;
  void Loaded() override;
  void SetName(const String& Value) override;
  bool IsDestroying() const override;
  void SetControl(TqcControl* Value) override;
  TqcCustomGrid* Grid() const;

  // Virtual operations in the order the grid knows them.
  virtual String GetDisplayName() { return FDisplayAlias.empty() ? Name() : FDisplayAlias; }
  virtual void CreateHandlers();
  virtual void DestroyHandlers();
  virtual void ConnectDataController();
  virtual void CreateOptions();
  virtual void DestroyOptions();
  virtual void AssignDataSettings(TqcCustomGridView* ASource);
  virtual void AssignOptions(TqcCustomGridView* ASource);
  virtual void AssignLayoutSettings(TqcCustomGridView* ASource);
  virtual bool CanFocus();
  virtual bool GetTabStop();
  virtual void VisibleDetailsChanged(TqcGridLevel* ALevel, int AOldCount, int ANewCount) {
    (void)ALevel, (void)AOldCount, (void)ANewCount;
  }
  virtual bool NeedsUpdate() { return IsVisible() || IsPattern(); }
  virtual bool IsVisibleFor(bool ALevelShown);
  virtual bool IsGridFocused();
  virtual bool IsSizeDependent() { return false; }
  virtual bool IsVisible();
  virtual void DoLoaded() {}
  virtual bool IsDetailVisible(TqcCustomGridView* ADetail) { (void)ADetail; return false; }
  virtual void FocusChanged(bool AFocused);
  virtual void SizeChanged() { SizeChanged(false, false); }
  virtual void LookAndFeelChanged();
  virtual void SetLevel(TqcGridLevel* Value);
  virtual void UpdateTabStop(bool AIsTop);
  // The view as a table view (or its rows' options), null when it is none.
  // Asked per row and per cell while rows are laid out, where a cast through
  // the class tree costs more than the work it guards. Like a dynamic_cast,
  // a view still being made or already being freed answers null.
  virtual TqcCustomGridTableView* AsCustomTableView() { return nullptr; }
  virtual TqcGridTableView* AsGridTableView() { return nullptr; }
  // Any view may take the rows' options on: the table view answers itself at
  // once, the others by a cast.
  virtual IqcGridTableRowsOptions* RowsOptions();
  virtual TqcCustomGridControllerClass GetControllerClass() = 0;
  virtual TqcCustomDataControllerClass GetDataControllerClass() = 0;
  virtual TqcCustomGridPainterClass GetPainterClass() = 0;
  virtual TqcCustomGridViewDataClass GetViewDataClass() = 0;
  virtual TqcCustomGridViewInfoCacheClass GetViewInfoCacheClass();
  virtual TqcCustomGridViewInfoClass GetViewInfoClass() = 0;
  virtual TqcCustomGridOptionsClass GetBackgroundBitmapsClass();
  virtual TqcCustomGridOptionsClass GetOptionsSelectionClass();
  virtual TqcCustomGridOptionsClass GetOptionsViewClass();
  virtual TqcCustomStylesClass GetStylesClass();
  virtual void SiteSizeChanged(bool AGridViewOnly, bool AKeepMasterCaches);

  // Update bracket and changes.
  void BeginUpdate();
  void EndUpdate();
  void CancelUpdate();
  // Submits a change (freed when refused: while loading, destroying or calculating).
  bool Changed(TqcCustomGridChange* AChange);
  void LayoutChanged(bool AGridViewOnly = true);
  void SizeChanged(bool AGridViewOnly, bool AKeepMasterCaches);
  void ViewChanged();
  void ViewChanged(const TRect& R);
  bool Focused();
  void SetFocused(bool Value);

  // Master-detail.
  bool IsPattern() const;
  bool IsDetail() const;
  TqcCustomGridView* MasterGridView() const;
  int MasterRecordIndex() const;
  TqcCustomGridView* PatternGridView() { return FPatternGridView ? FPatternGridView : this; }
  int CloneCount() const { return int(FClones.size()); }
  TqcCustomGridView* Clones(int I) const { return FClones.at(size_t(I)); }
  void AddClone(TqcCustomGridView* AClone);
  void RemoveClone(TqcCustomGridView* AClone);
  bool IsMaster() const;
  bool AssigningPattern() const { return FAssigningPattern; }
  void SetAssigningPattern(bool Value) { FAssigningPattern = Value; }
  // Repaints (False) or lays out (True) the view, or each clone of a pattern.
  void ChangeAll(bool AToLayout);
  // A view of the same class, owned by AOwner and initialised.
  TqcCustomGridView* NewSameKind(TComponent* AOwner);

  // Objects that refer to the view; their reference is cleared on destruction.
  void AddLink(TqcCustomGridView** ALink);
  void RemoveLink(TqcCustomGridView** ALink);

  TqcCustomGridBackgroundBitmaps* BackgroundBitmaps() const { return FBackgroundBitmaps.get(); }
  TqcCustomGridController* Controller() const { return FController.get(); }
  TqcCustomDataController* DataController() const { return FDataController.get(); }
  TqcGridLevel* Level() const { return FLevel; }
  TqcCustomGridOptionsSelection* OptionsSelection() const { return FOptionsSelection.get(); }
  TqcCustomGridOptionsView* OptionsView() const { return FOptionsView.get(); }
  TqcCustomGridPainter* Painter() const { return FPainter.get(); }
  TqcGridViewRepository* Repository() const { return FRepository; }
  void SetRepository(TqcGridViewRepository* Value) { FRepository = Value; }
  TqcCustomGrid* HomeControl() const { return FHomeControl; }
  TqcCustomGridViewStyles* Styles() const { return FStyles.get(); }
  TqcCustomGridViewData* ViewData() const { return FViewData.get(); }
  TqcCustomGridViewInfo* ViewInfo() const { return FViewInfo.get(); }
  TqcCustomGridViewInfoCache* ViewInfoCache() const { return FViewInfoCache.get(); }
  TqcGridSite* Site() const { return FViewInfo ? FViewInfo->Site() : nullptr; }
  void SetDisplayAlias(const String& Value) { FDisplayAlias = Value; }
  // Every option object registers here (for component notifications).
  void RegisterOptions(TqcCustomGridOptions* AOptions);
  void UnregisterOptions(TqcCustomGridOptions* AOptions);

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void GetFakeComponentLinks(std::vector<TComponent*>& AList) override;

private:
  bool FAssigningPattern = false;
  bool FInitialized = false;
  std::unique_ptr<TqcCustomGridBackgroundBitmaps> FBackgroundBitmaps;
  std::vector<TqcCustomGridView*> FClones;
  std::unique_ptr<TqcCustomGridController> FController;
  std::unique_ptr<TqcCustomDataController> FDataController;
  TqcGridLevel* FLevel = nullptr;
  std::vector<TqcCustomGridView**> FLinks;
  std::vector<TqcCustomGridOptions*> FOptionsList;
  std::unique_ptr<TqcCustomGridOptionsSelection> FOptionsSelection;
  std::unique_ptr<TqcCustomGridOptionsView> FOptionsView;
  std::unique_ptr<TqcCustomGridPainter> FPainter;
  TqcCustomGridView* FPatternGridView = nullptr;
  TqcGridViewRepository* FRepository = nullptr;
  TqcCustomGrid* FHomeControl = nullptr;
  std::unique_ptr<TqcCustomGridViewStyles> FStyles;
  std::unique_ptr<TqcCustomGridViewData> FViewData;
  std::unique_ptr<TqcCustomGridViewInfo> FViewInfo;
  std::unique_ptr<TqcCustomGridViewInfoCache> FViewInfoCache;
  String FDisplayAlias;
  // Grid() is asked for by nearly every layout and paint step: the grid found
  // for a control is kept until the control changes.
  mutable TqcControl* FGridControl = nullptr;
  mutable TqcCustomGrid* FGrid = nullptr;
};

template <class T>
T* qcCreateGridView(TComponent* AOwner) {
  T* view = new T(AOwner);
  view->Initialize();
  return view;
}

// Makes a handler of class T for a view (the view's "class" values).
template <class T>
std::function<T*(TqcCustomGridView*)> qcViewHandlerClass() {
  return [](TqcCustomGridView* AView) { return new T(AView); };
}
