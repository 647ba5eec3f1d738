// The grid control: a windowed control that owns a tree of levels, the views
// placed on it, a controller, a painter and a view info of its own, a queue of
// deferred changes and a list of notification listeners.
//
// Each view paints in a child window of the grid (its site, qcGridCustomView.h);
// the grid paints only the level tabs of its root level (qcGridDetailsSite.h)
// and its background. The grid decides which top level is active and which
// view has the focus, reports both through events, and turns every layout,
// size and repaint request of its views into change objects that run at once
// or, while the grid is locked, later, after merging duplicates.
//
// Everything here runs on the user-interface thread.
#pragma once

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "controls/qcCustomData.h"
#include "grid/qcGridCommon.h"
#include "grid/qcNavigator.h"
#include "grid/qcStyles.h"

class TqcCustomGrid;
class TqcGridLevel;
class TqcCustomGridView;
class TqcCustomGridRecord;
class TqcCustomGridHitTest;
class TqcGridViewRepository;
class TqcCustomGridDetailsSiteViewInfo;
class TqcGridSite;

// ---------------------------------------------------------------- changes

// A deferred change: a layout, size or repaint request that waits in the grid's
// queue while the grid is locked.
//
// The queue merges in linear time. For that, changes that answer IsEqual must
// answer the same EqualityHash, and IsCoveredBy(Later) may depend only on the
// later change's class and view; a change is only ever covered by a change of
// its own view, of one of that view's masters, or of no view (the whole grid).
class TqcCustomGridChange : public TObject {
public:
  String ClassName() const override { return "TqcCustomGridChange"; }
  // The grid that runs the change, set just before it runs.
  TqcCustomGrid* Control = nullptr;

  virtual void Execute() = 0;
  // True when a change queued later makes this one superfluous.
  virtual bool IsCoveredBy(TqcCustomGridChange* ALaterChange) { (void)ALaterChange; return false; }
  // True when an equal change queued earlier makes this one superfluous.
  virtual bool CanMergeEqual() { return true; }
  virtual bool IsEqual(TqcCustomGridChange* AChange);
  // False for a change that must run at once even while the grid is locked.
  virtual bool CanQueue() { return true; }

  virtual size_t EqualityHash() const;
  // The view the change belongs to; none for the whole grid.
  virtual TqcCustomGridView* ChangeGridView() const { return nullptr; }
};

class TqcCustomGridViewChange : public TqcCustomGridChange {
public:
  explicit TqcCustomGridViewChange(TqcCustomGridView* AGridView) : GridView(AGridView) {}
  String ClassName() const override { return "TqcCustomGridViewChange"; }
  bool IsEqual(TqcCustomGridChange* AChange) override;
  size_t EqualityHash() const override;
  TqcCustomGridView* ChangeGridView() const override { return GridView; }
  TqcCustomGridView* GridView;
};

class TqcGridLayoutChange : public TqcCustomGridViewChange {
public:
  using TqcCustomGridViewChange::TqcCustomGridViewChange;
  String ClassName() const override { return "TqcGridLayoutChange"; }
  void Execute() override;
  bool IsCoveredBy(TqcCustomGridChange* ALaterChange) override;
};

class TqcGridSizeChange : public TqcCustomGridViewChange {
public:
  TqcGridSizeChange(TqcCustomGridView* AGridView, bool AKeepMasterCaches, bool ARelayoutSelf)
      : TqcCustomGridViewChange(AGridView), KeepMasterCaches(AKeepMasterCaches), RelayoutSelf(ARelayoutSelf) {}
  String ClassName() const override { return "TqcGridSizeChange"; }
  void Execute() override;
  bool IsCoveredBy(TqcCustomGridChange* ALaterChange) override;
  bool IsEqual(TqcCustomGridChange* AChange) override;
  size_t EqualityHash() const override;
  bool KeepMasterCaches;
  bool RelayoutSelf;
};

// A repaint of a rectangle of the view's site (empty: the whole site).
class TqcGridViewChange : public TqcCustomGridViewChange {
public:
  TqcGridViewChange(TqcCustomGridView* AGridView, const TRect& ARect)
      : TqcCustomGridViewChange(AGridView), Rect(ARect) {}
  explicit TqcGridViewChange(TqcCustomGridView* AGridView) : TqcCustomGridViewChange(AGridView) {}
  String ClassName() const override { return "TqcGridViewChange"; }
  void Execute() override;
  bool CanMergeEqual() override { return false; }
  TRect Rect;
};

// The grid's focus changed: the view redraws what depends on it.
class TqcGridControlFocusChange : public TqcCustomGridViewChange {
public:
  using TqcCustomGridViewChange::TqcCustomGridViewChange;
  String ClassName() const override { return "TqcGridControlFocusChange"; }
  void Execute() override;
};

// The survivors of a queue, in the order they run: equal changes merged (the
// first kept), then every change covered by a later one dropped. Dropped
// changes are freed; the answer owns the rest.
std::vector<TqcCustomGridChange*> qcMergeGridChanges(std::vector<TqcCustomGridChange*> AChanges);

// ---------------------------------------------------------------- handlers of the grid

class TqcCustomGridHandler : public TObject {
public:
  explicit TqcCustomGridHandler(TqcCustomGrid* AControl) : Control(AControl) {}
  String ClassName() const override { return "TqcCustomGridHandler"; }
  TqcCustomGrid* Control;
};

// A level tab under a drag opens its level.
class TqcGridDragOpenInfoTab : public TqcCustomGridDragOpenInfo {
public:
  explicit TqcGridDragOpenInfoTab(TqcGridLevel* ALevel) : Level(ALevel) {}
  String ClassName() const override { return "TqcGridDragOpenInfoTab"; }
  bool IsEqual(const TqcCustomGridDragOpenInfo* AInfo) const override;
  void Run() override;
  TqcGridLevel* Level;
};

class TqcGridController : public TqcCustomGridHandler {
public:
  explicit TqcGridController(TqcCustomGrid* AControl);
  ~TqcGridController() override;
  String ClassName() const override { return "TqcGridController"; }

  virtual void FocusChanged();
  virtual void GridFocusChanged();
  virtual TCursor GetCursor(int X, int Y) { (void)X, (void)Y; return crDefault; }
  virtual void DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept);
  virtual void EndDrag(TObject* Target, int X, int Y);
  virtual void DoCancelMode() {}
  virtual TqcCustomGridDragOpenInfo* GetDragOpenInfo(TqcCustomGridHitTest* AHitTest);
  virtual TqcDragAndDropObjectClass GetDragAndDropObjectClass() { return nullptr; }

  virtual void KeyDown(Word& Key, TShiftState Shift) { (void)Key, (void)Shift; }
  virtual void KeyPress(char32_t& Key) { (void)Key; }
  virtual void KeyUp(Word& Key, TShiftState Shift) { (void)Key, (void)Shift; }
  // A press on a level tab makes its level active.
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseMove(TShiftState Shift, int X, int Y) { (void)Shift, (void)X, (void)Y; }
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) { (void)Button, (void)Shift, (void)X, (void)Y; }

  TqcCustomGridDragOpenInfo* DragOpenInfo() const { return FDragOpenInfo.get(); }
  TTimer* DragOpenTimer() const { return FDragOpenTimer.get(); }
  void StartDragOpening(std::unique_ptr<TqcCustomGridDragOpenInfo> AInfo);
  void StopDragOpening();

private:
  void DragOpenTimerFired();
  std::unique_ptr<TqcCustomGridDragOpenInfo> FDragOpenInfo;
  std::unique_ptr<TTimer> FDragOpenTimer;
};

class TqcGridPainter : public TqcCustomGridHandler {
public:
  using TqcCustomGridHandler::TqcCustomGridHandler;
  String ClassName() const override { return "TqcGridPainter"; }
  virtual void PaintDetailsSite();
  virtual void PaintBackground();
  // The grid window, a repaint of the active view and its details, and with
  // WithSites every site window of the grid.
  virtual void Invalidate(bool AWithSites);
  virtual void InvalidateRect(const TRect& R);
  virtual void Paint();
  TqcCanvas* Canvas() const;
};

class TqcGridViewInfo : public TqcCustomGridHandler {
public:
  explicit TqcGridViewInfo(TqcCustomGrid* AControl);
  ~TqcGridViewInfo() override;
  String ClassName() const override { return "TqcGridViewInfo"; }
  virtual void CreateDetailsSiteViewInfo();
  virtual void DestroyDetailsSiteViewInfo();
  virtual TqcCustomGridDetailsSiteViewInfo* NewDetailsSiteViewInfo();
  virtual void Calculate();
  virtual TqcCustomGridHitTest* GetHitTest(int X, int Y);
  TqcCustomGridDetailsSiteViewInfo* DetailsSiteViewInfo() const { return FDetailsSiteViewInfo.get(); }

private:
  std::unique_ptr<TqcCustomGridDetailsSiteViewInfo> FDetailsSiteViewInfo;
};

using TqcGridControllerClass = std::function<TqcGridController*(TqcCustomGrid*)>;
using TqcGridPainterClass = std::function<TqcGridPainter*(TqcCustomGrid*)>;
using TqcGridViewInfoClass = std::function<TqcGridViewInfo*(TqcCustomGrid*)>;
using TqcGridLevelClass = std::function<TqcGridLevel*(TComponent*)>;
// Makes the object of class T from the argument (the grid's "class" values).
template <class T, class A>
std::function<T*(A*)> qcGridClass() { return [](A* AArg) { return new T(AArg); }; }

// ---------------------------------------------------------------- notifications

enum TqcGridNotificationKind : uint8_t {
  gnkFocusedViewChanged, gnkFocusedRecordChanged, gnkContextMenu2, gnkContextMenu, gnkCustomization, gnkKeyDown,
  gnkReserved6, gnkReserved7,
};
using TqcGridNotificationKinds = uint8_t;  // bit per kind
constexpr TqcGridNotificationKinds qcGnkBit(int AKind) { return TqcGridNotificationKinds(1u << AKind); }

// A listener of the grid; not owned by it.
class TqcCustomGridNotification : public TObject {
public:
  String ClassName() const override { return "TqcCustomGridNotification"; }
  virtual TqcGridNotificationKinds SupportedKinds() { return 0xFF; }
  // For kind 5, AData is the key message; a non-zero Result stops the site's own handling.
  virtual void Notify(int AKind, void* AData) = 0;
};

// ---------------------------------------------------------------- levels

enum TqcGridDetailTabsPosition : uint8_t { dtpNone, dtpLeft, dtpTop };
const TTypeInfo* TypeInfo_TqcGridDetailTabsPosition();

class TqcGridLevelOptions : public TPersistent {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcGridLevelOptions(TqcGridLevel* ALevel = nullptr) : FLevel(ALevel) {}
  void Assign(const TPersistent* Source) override;
  TqcGridLevel* Level() const { return FLevel; }
  TColor DetailFrameColor() const { return FDetailFrameColor; }
  void SetDetailFrameColor(TColor Value);
  int DetailFrameWidth() const { return FDetailFrameWidth; }
  void SetDetailFrameWidth(int Value);
  TqcGridDetailTabsPosition DetailTabsPosition() const { return FDetailTabsPosition; }
  void SetDetailTabsPosition(TqcGridDetailTabsPosition Value);
  bool IsDetailFrameWidthStored() const;

protected:
  TPersistent* GetOwner() const override;

private:
  TqcGridLevel* FLevel;
  TColor FDetailFrameColor = clDefault;
  int FDetailFrameWidth = 1;
  TqcGridDetailTabsPosition FDetailTabsPosition = dtpNone;
};

enum : int { lsTab = 0, lsTabsBackground = 1 };

using TqcGridLevelGetTabStyleEvent =
    std::function<void(TqcGridLevel* Sender, TqcGridLevel* ATabLevel, TqcStyle*& AStyle)>;

class TqcGridLevelStyles : public TqcStyles {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcGridLevelStyles(TPersistent* AOwner = nullptr);
  TqcGridLevel* Level() const;
  TqcStyle* Tab() const { return dynamic_cast<TqcStyle*>(GetValue(lsTab)); }
  void SetTab(TqcStyle* Value) { SetValue(lsTab, Value); }
  TqcStyle* TabsBackground() const { return dynamic_cast<TqcStyle*>(GetValue(lsTabsBackground)); }
  void SetTabsBackground(TqcStyle* Value) { SetValue(lsTabsBackground, Value); }
  void Assign(const TPersistent* Source) override;
  void GetDefaultViewParams(int AIndex, const void* AData, TqcViewParams& AParams) override;
  // The parameters of the tab of ATabLevel (OnGetTabStyle first).
  void GetTabParams(TqcGridLevel* ATabLevel, TqcViewParams& AParams);
  TqcGridLevelGetTabStyleEvent OnGetTabStyle;

protected:
  void DoChanged(int AIndex) override;
};

using TqcGridLevelGetGridViewEvent =
    std::function<void(TqcGridLevel* Sender, TqcCustomGridRecord* AMasterRecord, TqcCustomGridView*& AGridView)>;

class TqcGridLevel : public TComponent {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcGridLevel(TComponent* AOwner = nullptr);
  ~TqcGridLevel() override;

  virtual TqcCustomGridView* CreateLinkedView(TqcCustomDataRelation* AMasterRelation, int AMasterRecordIndex);
  // Hard False: the grid's layout changes; True: its size.
  virtual void Changed(bool AHard);
  virtual void AdjustDetailHeight(int& AHeight);
  virtual TqcGridLevelClass GetItemClass() { return qcGridClass<TqcGridLevel, TComponent>(); }
  virtual void VisibleItemsChanged(TqcGridLevel* ALevel);

  // A new child level of the item class, owned by the grid's owner.
  TqcGridLevel* Add();
  void Add(TqcGridLevel* ALevel);
  void Remove(TqcGridLevel* ALevel);
  int Count() const { return int(FItems.size()); }
  TqcGridLevel* Items(int Index) const { return FItems.at(size_t(Index)); }
  int VisibleCount() const { return int(FVisibleItems.size()); }
  TqcGridLevel* VisibleItems(int Index) const { return FVisibleItems.at(size_t(Index)); }
  int Index() const;
  int VisibleIndex() const;
  bool IsRoot() const;
  bool IsTop() const;
  bool Active() const;
  void SetActive(bool Value);
  bool IsVisibleInTree() const;
  bool IsShown() const;
  void GetChildren(const std::function<void(TComponent*)>& AProc, TComponent* ARoot) const override;
  // This level's descendants, depth first.
  void GetLevels(std::vector<TqcGridLevel*>& AList) const;

  const String& Caption() const { return FCaption; }
  void SetCaption(const String& Value);
  TqcCustomGrid* Control() const { return FControl; }
  void SetControl(TqcCustomGrid* Value) { FControl = Value; }
  TqcCustomDataRelation* DataRelation() const { return FDataRelation; }
  TqcCustomGridView* GridView() const { return FGridView; }
  void SetGridView(TqcCustomGridView* Value);
  int MaxDetailHeight() const { return FMaxDetailHeight; }
  void SetMaxDetailHeight(int Value);
  TqcGridLevelOptions* Options() const { return FOptions.get(); }
  void SetOptions(const TqcGridLevelOptions* Value) { FOptions->Assign(Value); }
  TqcGridLevel* Parent() const { return FParent; }
  TqcGridLevelStyles* Styles() const { return FStyles.get(); }
  void SetStyles(const TqcGridLevelStyles* Value) { FStyles->Assign(Value); }
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  TqcGridLevelGetGridViewEvent OnGetGridView;

  void SetName(const String& Value) override;
  TComponent* GetParentComponent() const override;
  bool HasParent() const override { return true; }
  void SetParentComponent(TComponent* Value) override;

  // Links a child's data relation to this level's view (and the child's view).
  void LinkChildRelation(TqcGridLevel* AChild);
  void FreeChildRelation(TqcGridLevel* AChild);

private:
  void RebuildVisibleItems();
  String FCaption;
  TqcCustomGrid* FControl = nullptr;
  TqcCustomDataRelation* FDataRelation = nullptr;
  TqcCustomGridView* FGridView = nullptr;
  std::vector<TqcGridLevel*> FItems;
  int FMaxDetailHeight = 0;
  std::unique_ptr<TqcGridLevelOptions> FOptions;
  TqcGridLevel* FParent = nullptr;
  std::unique_ptr<TqcGridLevelStyles> FStyles;
  bool FVisible = true;
  std::vector<TqcGridLevel*> FVisibleItems;
  bool FDestroyingLevel = false;
};

// ---------------------------------------------------------------- view repository

// Owns views that belong to no grid (patterns shared by several grids).
class TqcGridViewRepository : public TComponent {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcGridViewRepository(TComponent* AOwner = nullptr);
  ~TqcGridViewRepository() override;
  void AddItem(TqcCustomGridView* AView);
  void RemoveItem(TqcCustomGridView* AView);
  int Count() const { return int(FItems.size()); }
  TqcCustomGridView* Items(int I) const { return FItems.at(size_t(I)); }
  void GetChildren(const std::function<void(TComponent*)>& AProc, TComponent* ARoot) const override;

private:
  std::vector<TqcCustomGridView*> FItems;
};

// ---------------------------------------------------------------- the grid

using TqcGridActiveTabChangedEvent = std::function<void(TqcCustomGrid* Sender, TqcGridLevel* ALevel)>;
using TqcGridFocusedViewChangedEvent =
    std::function<void(TqcCustomGrid* Sender, TqcCustomGridView* APrevFocusedView, TqcCustomGridView* AFocusedView)>;
using TqcGridLayoutChangedEvent = std::function<void(TqcCustomGrid* Sender, TqcCustomGridView* AGridView)>;

// The grid is a record source for navigator buttons: it passes every question
// and action on to its focused view.
class TqcCustomGrid : public TqcControl, public IqcNavigator {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcCustomGrid(TComponent* AOwner = nullptr);
  ~TqcCustomGrid() override;
  String ClassName() const override { return "TqcCustomGrid"; }

  // Levels and views.
  TqcGridLevel* RootLevel() const { return FRootLevel; }
  TqcGridLevel* ActiveLevel() const { return FActiveLevel; }
  void SetActiveLevel(TqcGridLevel* Value);
  TqcCustomGridView* ActiveView() const;
  TqcCustomGridView* FocusedView() const { return FFocusedView; }
  void SetFocusedView(TqcCustomGridView* Value);
  // After a view was freed or hidden: a focused view that can no longer take
  // the focus gives it to the active view, or to a substitute.
  void CheckFocusedView();
  // A new view made by AViewClass, owned by the grid's owner and placed on the grid.
  template <class T>
  T* CreateView() {
    T* view = new T(Owner());
    view->SetControl(this);
    return view;
  }
  void AddView(TqcCustomGridView* AView);
  void RemoveView(TqcCustomGridView* AView);
  int ViewCount() const { return int(FViews.size()); }
  TqcCustomGridView* Views(int I) const { return FViews.at(size_t(I)); }
  void AddChildComponent(TqcControlChildComponent* AComponent) override;
  void RemoveChildComponent(TqcControlChildComponent* AComponent) override;
  void GetChildren(const std::function<void(TComponent*)>& AProc, TComponent* ARoot) const override;

  // The change queue.
  void BeginUpdate() { ++FChangesLockCount; }
  void EndUpdate();
  void CancelUpdate();
  void AddChange(TqcCustomGridChange* AChange);
  int ChangesLockCount() const { return FChangesLockCount; }
  int QueuedChangeCount() const { return int(FChanges.size()); }
  // Frees the queued changes of one view without running them (also the ones
  // of a queue being run).
  void RemoveViewChanges(TqcCustomGridView* AView);
  // The changes of one view are run or freed as at the end of the lock, the others stay.
  void CancelViewChanges(TqcCustomGridView* AView);

  // Notifications.
  void AddNotification(TqcCustomGridNotification* ANotification);
  void RemoveNotification(TqcCustomGridNotification* ANotification);
  void SendNotifications(int AKind, void* AData = nullptr);

  bool DragOpening() const { return FDragOpening; }
  void SetDragOpening(bool Value) { FDragOpening = Value; }
  int DragOpeningWaitTime() const { return FDragOpeningWaitTime; }
  void SetDragOpeningWaitTime(int Value) { FDragOpeningWaitTime = Value < 0 ? 0 : Value; }
  bool TabStop() const { return FTabStop; }
  void SetTabStop(bool Value);
  TqcGridLevelOptions* RootLevelOptions() const;
  TqcGridLevelStyles* RootLevelStyles() const;

  TqcGridController* Controller() const { return FController.get(); }
  TqcNavigatorControlNotifier* NavigatorNotifier() const { return FNavigatorNotifier.get(); }
  TqcGridPainter* Painter() const { return FPainter.get(); }

  // IqcNavigator, through the focused view's (False and nothing without one).
  bool CanDelete() override;
  bool CanEdit() override;
  bool CanInsert() override;
  bool IsBof() override;
  bool IsBookmarkAvailable() override;
  bool IsEditing() override;
  bool IsEof() override;
  void ClearBookmark() override;
  void DoAction(int AButtonIndex) override;
  TqcNavigatorControlNotifier* GetNotifier() override { return FNavigatorNotifier.get(); }
  bool IsActionSupported(int AButtonIndex) override { (void)AButtonIndex; return true; }
  TqcGridViewInfo* ViewInfo() const { return FViewInfo.get(); }

  bool IsFocused() override;
  // While a row's cells are laid out the focus stays where it is: IsFocused
  // is answered once for them, not asked of the window system per cell.
  void BeginFocusMemo() { ++FFocusMemoDepth; }
  void EndFocusMemo() {
    if (FFocusMemoDepth > 0 && --FFocusMemoDepth == 0) FFocusMemo = -1;
  }
  void SetName(const String& Value) override;
  void Loaded() override;

  TqcGridActiveTabChangedEvent OnActiveTabChanged;
  TqcGridFocusedViewChangedEvent OnFocusedViewChanged;
  TqcGridLayoutChangedEvent OnLayoutChanged;

  virtual void CreateHandlers();
  virtual void DestroyHandlers();
  virtual void DoActiveTabChanged(TqcGridLevel* ALevel);
  virtual void DoLayoutChanged(TqcCustomGridView* AGridView);
  virtual void DoFocusedViewChanged(TqcCustomGridView* APrevView, TqcCustomGridView* AView);
  virtual TqcGridControllerClass GetControllerClass() { return qcGridClass<TqcGridController, TqcCustomGrid>(); }
  virtual TqcGridLevelClass GetLevelClass() { return qcGridClass<TqcGridLevel, TComponent>(); }
  virtual TqcGridPainterClass GetPainterClass() { return qcGridClass<TqcGridPainter, TqcCustomGrid>(); }
  virtual TqcGridViewInfoClass GetViewInfoClass() { return qcGridClass<TqcGridViewInfo, TqcCustomGrid>(); }
  virtual void LayoutChanged();
  virtual void SizeChanged();

  // The grid's own focus flag: set while its window has the focus.
  bool GridFocused() const { return FGridFocused; }

protected:
  void Paint() override;
  TCursor GetCurrentCursor(int X, int Y) override;
  void LookAndFeelChanged(TqcLookAndFeel* Sender, TqcLookAndFeelValues AChangedValues) override;
  TqcDragAndDropObjectClass GetDragAndDropObjectClass() override;
  void BoundsChanged() override;
  void FocusChanged() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(char32_t& Key) override;
  void KeyUp(Word& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) override;
  void DragDrop(TObject* Source, int X, int Y) override;
  void WMSetFocus(TWMSetFocus& M) override;
  void WMKillFocus(TWMKillFocus& M) override;

private:
  void RunChange(TqcCustomGridChange* AChange);
  void RunQueue();
  TqcCustomGridView* FocusSubstitute();
  IqcNavigator* ViewNavigator() const;

  TqcGridLevel* FActiveLevel = nullptr;
  std::vector<TqcCustomGridChange*> FChanges;
  // The survivors of a queue that is running (a removed view loses its entries here).
  std::vector<TqcCustomGridChange*>* FRunningChanges = nullptr;
  std::unique_ptr<TqcGridController> FController;
  std::unique_ptr<TqcNavigatorControlNotifier> FNavigatorNotifier;
  bool FDragOpening = true;
  int FDragOpeningWaitTime = 500;
  TqcCustomGridView* FFocusedView = nullptr;
  TqcGridLevel* FRootLevel = nullptr;
  std::vector<TqcCustomGridNotification*> FNotifications;
  std::unique_ptr<TqcGridPainter> FPainter;
  bool FTabStop = true;
  int FChangesLockCount = 0;
  std::unique_ptr<TqcGridViewInfo> FViewInfo;
  std::vector<TqcCustomGridView*> FViews;
  bool FGridFocused = false;
  bool FSettingFocusedView = false;
  int FFocusMemoDepth = 0;
  signed char FFocusMemo = -1;  // -1: not asked yet
};

// Keeps the grid's focus answer for a scope (a row's cells laid out).
class TqcGridFocusMemo {
public:
  explicit TqcGridFocusMemo(TqcCustomGrid* AGrid) : FGrid(AGrid) {
    if (FGrid) FGrid->BeginFocusMemo();
  }
  ~TqcGridFocusMemo() {
    if (FGrid) FGrid->EndFocusMemo();
  }
  TqcGridFocusMemo(const TqcGridFocusMemo&) = delete;
  TqcGridFocusMemo& operator=(const TqcGridFocusMemo&) = delete;

private:
  TqcCustomGrid* FGrid;
};

class TqcGrid : public TqcCustomGrid {
  QM_DECLARE_CLASSINFO()
public:
  using TqcCustomGrid::TqcCustomGrid;
  String ClassName() const override { return "TqcGrid"; }
};
