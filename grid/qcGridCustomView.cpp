/*
 * Implements the base grid view with the window it draws in, its layout, its option and style
 * groups and a pool of shared hit tests. Initialize creates the options before the handlers, and
 * the destructor takes them down in the opposite order. Changes to styles, bitmaps or the site's
 * client size become change objects passed to TqcCustomGridView::Changed, which hands them to the
 * grid or, without one, runs them at once. Calculate in the view info places the site and then
 * shows or hides it. Input runs the other way, from the site's message handlers to the view's
 * controller.
 */
#include "grid/qcGridCustomView.h"

#include <algorithm>

#include "controls/qcScrollBar.h"
#include "platform/gui/Windows.h"

// ---------------------------------------------------------------- shared hit tests

namespace qcGridCustomViewImpl {

// Pairs a hit test class with its one shared object, which the list owns.
struct THitTestEntry {
  TqcCustomGridHitTestClass Class;
  std::unique_ptr<TqcCustomGridHitTest> Instance;
};
// A local static exists from the first call on, so hit tests can be asked for whatever the order
// in which other statics are initialised.
std::vector<THitTestEntry>& HitTests() {
  static std::vector<THitTestEntry> list;
  return list;
}

}  // namespace qcGridCustomViewImpl

// Returns the one shared object of the class, created on the first request and reset to this
// position. The next request for the same class overwrites it, so callers must read it before
// then, and must not delete it.
TqcCustomGridHitTest* TqcCustomGridHitTest::Instance(TqcCustomGridHitTestClass AClass, const TPoint& APos) {
  auto& list = qcGridCustomViewImpl::HitTests();
  TqcCustomGridHitTest* hit = nullptr;
  for (auto& e : list)
    if (e.Class == AClass) hit = e.Instance.get();
  if (!hit) {
    list.push_back({AClass, std::unique_ptr<TqcCustomGridHitTest>(AClass->Create())});
    hit = list.back().Instance.get();
  }
  hit->Pos = APos;
  // The object is reused, so whatever an earlier hit left in it has to go. InitHitTest fills in
  // GridView again afterwards.
  hit->ViewInfo = nullptr;
  if (auto* viewHit = dynamic_cast<TqcCustomGridViewHitTest*>(hit)) viewHit->GridView = nullptr;
  return hit;
}

int TqcCustomGridHitTest::InstanceCount() { return int(qcGridCustomViewImpl::HitTests().size()); }

// Pointers obtained from Instance are invalid after this; a later request creates the object anew.
void qcFreeGridHitTests() { qcGridCustomViewImpl::HitTests().clear(); }

// ---------------------------------------------------------------- handler base

TqcGridViewHandler::TqcGridViewHandler(TqcCustomGridView* AGridView)
    : TqcInterfacedPersistent(AGridView), FGridView(AGridView) {}

// These shortcuts ask the view at each call and keep no copy, so they follow the handlers as the
// view creates and drops them. A handler's constructor can therefore get null for one that
// CreateHandlers makes later.
TqcCustomGrid* TqcGridViewHandler::Control() const { return FGridView->Grid(); }
TqcCustomGridController* TqcGridViewHandler::Controller() const { return FGridView->Controller(); }
TqcCustomDataController* TqcGridViewHandler::DataController() const { return FGridView->DataController(); }
TqcCustomGridPainter* TqcGridViewHandler::Painter() const { return FGridView->Painter(); }
TqcGridSite* TqcGridViewHandler::Site() const { return FGridView->Site(); }
TqcCustomGridViewData* TqcGridViewHandler::ViewData() const { return FGridView->ViewData(); }
TqcCustomGridViewInfo* TqcGridViewHandler::ViewInfo() const { return FGridView->ViewInfo(); }

TqcLookAndFeelPainterClass TqcGridViewHandler::LookAndFeelPainter() const {
  TqcCustomGrid* grid = Control();
  return grid ? grid->GetLookAndFeelPainter() : qcPainter<TqcStandardLookAndFeelPainter>();
}

void TqcGridViewHandler::BeginUpdate() { FGridView->BeginUpdate(); }
void TqcGridViewHandler::EndUpdate() { FGridView->EndUpdate(); }

// ---------------------------------------------------------------- view info

TqcCustomGridViewInfo::TqcCustomGridViewInfo(TqcCustomGridView* AGridView) : TqcGridViewHandler(AGridView) {
  // The site comes first so that it exists while the view infos are created.
  FSite.reset(NewSite());
  CreateViewInfos();
}

// The site holds a pointer back to this object, so it is dropped in the destructor's body, while
// the members here are still alive.
TqcCustomGridViewInfo::~TqcCustomGridViewInfo() { FSite.reset(); }

// Has to run before the destructor, as DestroyHandlers sees to: the view infos go while the site
// still exists. The false marks a final teardown, where Recalculate passes true for a rebuild.
void TqcCustomGridViewInfo::BeforeDestruction() { DestroyViewInfos(false); }

// Drops the parts of the view and creates them afresh. Clearing UseFixedClientRect makes the next
// Calculate take the client area from the site again.
void TqcCustomGridViewInfo::Recalculate() {
  UseFixedClientRect = false;
  DestroyViewInfos(true);
  CreateViewInfos();
}

TqcGridSite* TqcCustomGridViewInfo::NewSite() { return new TqcGridSite(this); }

// Scroll bars are left alone for a detail whose site sits inside its master's site, and for a
// parked site.
void TqcCustomGridViewInfo::AfterCalculating() {
  TqcCustomGridView* master = GridView()->MasterGridView();
  bool insideMaster = master && master->Site() && FSite->Parent() == master->Site();
  if (!insideMaster && !FSite->IsParked()) FSite->UpdateScrollBars();
}

// The fallback is a point with the largest int in both coordinates, which lies in no client
// rectangle, so tests of MousePos against cells find nothing. A real position is stored only for a
// site that has a window, is showing, is not parked and has the cursor over its client area.
void TqcCustomGridViewInfo::UpdateMousePos() {
  MousePos = TPoint(2147483647, 2147483647);
  if (!FSite->HandleAllocated() || !FSite->Showing() || FSite->IsParked()) return;
  TPoint p = FSite->ScreenToClient(qcGetCursorPos());
  if (PtInRect(FSite->ClientRect(), p)) MousePos = p;
}

// A vertical bar takes its room from the width, so it is added on top: with a bar 17 wide, 300
// becomes 317.
int TqcCustomGridViewInfo::AdjustClientWidth(int AWidth) {
  if (FSite->IsVScrollBarVisible()) AWidth += qcGetScrollBarSize().cx;
  return AWidth;
}

int TqcCustomGridViewInfo::AdjustClientHeight(int AHeight) {
  if (FSite->IsHScrollBarVisible()) AHeight += qcGetScrollBarSize().cy;
  // The cap of 1073741823 leaves room for further sums: two such heights add up to 2147483646,
  // which still fits an int.
  return std::min(AHeight, 2147483647 / 2);
}

TBitmap* TqcCustomGridViewInfo::GetBackgroundBitmap() {
  return GridView()->BackgroundBitmaps() ? GridView()->BackgroundBitmaps()->GetBitmap(bbBackground) : nullptr;
}

TColor TqcCustomGridViewInfo::GetBackgroundColor() {
  TqcViewParams params;
  GridView()->Styles()->GetViewParams(vsBackground, nullptr, nullptr, params);
  return params.Color;
}

// Call this after Instance, which clears GridView. Hit tests of other classes carry no view and
// stay as they are.
void TqcCustomGridViewInfo::InitHitTest(TqcCustomGridHitTest* AHitTest) {
  if (auto* h = dynamic_cast<TqcCustomGridViewHitTest*>(AHitTest)) h->GridView = GridView();
}

// Shows the site by giving it a parent and hides it by taking the parent away, or by parking it
// when it holds the keyboard focus.
void TqcCustomGridViewInfo::SetSiteVisible(bool AVisible) {
  UpdateMousePos();
  // Changing the parent can lead to another Calculate, which tests this flag before it calls back
  // into this method.
  ChangingSiteVisibility = true;
  TqcCustomGridView* view = GridView();
  TqcCustomGrid* grid = view->Grid();
  if (AVisible) {
    TWinControl* parent = grid;
    // The site of a detail lives inside its master's site; other sites sit directly in the grid.
    if (view->IsDetail() && view->MasterGridView()) parent = view->MasterGridView()->Site();
    // Parking moved the left edge away, and SiteBounds still holds the place the last Calculate
    // asked for.
    if (FSite->IsParked()) FSite->SetLeft(SiteBounds.Left);
    FSite->SetParent(parent);
  } else if (FSite->Parent()) {
    bool keep = false;
    // Finds out whether the focus is on the site or on a window inside it, such as an editor. A
    // view that is being destroyed is not parked, whatever has the focus.
    if (!view->IsDestroying() && FSite->HandleAllocated()) {
      HWND focus = GetFocus();
      keep = focus == FSite->Handle() || (focus && IsChild(FSite->Handle(), focus));
    }
    // Taking the parent away would lose the focus, so a focused site keeps its parent and is moved
    // to the parking position instead.
    if (keep)
      FSite->SetLeft(qcGridSiteParkingLeft);
    else
      FSite->SetParent(nullptr);
  }
  ChangingSiteVisibility = false;
}

// The first cell that reports a hit wins, so lower indexes take precedence. The result is never
// null: a point outside the cells gives the "none" hit test. It is a shared object, as described
// at Instance.
TqcCustomGridHitTest* TqcCustomGridViewInfo::GetHitTestAt(const TPoint& P) {
  for (int i = 0; i < CellCount(); ++i)
    if (TqcCustomGridCellViewInfo* cell = Cells(i))
      if (TqcCustomGridHitTest* hit = cell->GetHitTest(P)) {
        InitHitTest(hit);
        return hit;
      }
  TqcCustomGridHitTest* hit = TqcCustomGridHitTest::Instance<TqcGridViewNoneHitTest>(P);
  InitHitTest(hit);
  return hit;
}

// Places the site in ABounds and lays out its contents. The flag turns away nested calls that
// moving the site can cause; while it is up, Changed also refuses requests and the site does not
// paint.
void TqcCustomGridViewInfo::Calculate(const TRect& ABounds) {
  if (IsCalculating) return;
  UpdateMousePos();
  IsCalculating = true;
  try {
    SiteBounds = ABounds;
    // a parked site keeps waiting out of sight: only its size follows
    if (FSite->IsParked())
      FSite->SetBounds(qcGridSiteParkingLeft, ABounds.Top, ABounds.Width(), ABounds.Height());
    else
      FSite->SetBoundsRect(ABounds);
    // A fixed client rectangle, when in force, replaces the site's real client area until
    // Recalculate clears it.
    Bounds = UseFixedClientRect ? FixedClientRect : FSite->GetClientBounds();
    DoCalculate();
  } catch (...) {
    // If the flag stayed up after an exception, later calls to Calculate, Paint and Changed would
    // be turned away for good.
    IsCalculating = false;
    throw;
  }
  IsCalculating = false;
  // The flag is down again by now, so when a scroll bar appears and shrinks the client area,
  // Changed can accept the resulting size change.
  AfterCalculating();
  TqcCustomGridView* view = GridView();
  // A detail needs its master's site as parent, so it is left alone while the master has no view
  // info. The second test keeps SetSiteVisible from nesting.
  bool masterMissing = view->IsDetail() && view->MasterGridView() && !view->MasterGridView()->ViewInfo();
  if (!masterMissing && !ChangingSiteVisibility) SetSiteVisible(view->IsVisible());
}

// ---------------------------------------------------------------- view-info cache

void TqcCustomGridViewInfoCache::Invalidate(bool AKeepMasterCaches) {
  // Clears the cached values of this view's items and, unless told to keep them, those of the
  // masters above it. The guard turns away a call that comes back here while items are being
  // cleared.
  if (FInvalidating) return;
  FInvalidating = true;
  ++FInvalidateCount;
  for (auto& item : FItems) item->UnassignValues(AKeepMasterCaches);
  if (!AKeepMasterCaches) {
    int depth = 0;
    // Masters are called with true, because this loop already visits them and they must not start
    // walks of their own. For a detail two levels down, its own cache is cleared, then its
    // master's, then the top view's. The depth limit ends the walk even if the links formed a
    // circle.
    for (TqcCustomGridView* m = GridView()->MasterGridView(); m && depth < 1000; m = m->MasterGridView(), ++depth)
      if (m->ViewInfoCache()) m->ViewInfoCache()->Invalidate(true);
  }
  FInvalidating = false;
}

// The cache owns the item. Since the list holds pointers, the address returned stays valid when
// the list grows.
TqcCustomGridViewInfoCacheItem* TqcCustomGridViewInfoCache::AddItem(int AIndex) {
  FItems.push_back(std::make_unique<TqcCustomGridViewInfoCacheItem>(this, AIndex));
  return FItems.back().get();
}

// ---------------------------------------------------------------- the site

TqcGridSite::TqcGridSite(TqcCustomGridViewInfo* AViewInfo) : TqcControl(nullptr), FViewInfo(AViewInfo) {
  SetParentColor(false);
  // Off to begin with; UpdateTabStop switches it on for a view whose level is a top one.
  TWinControl::SetTabStop(false);
  SetKeys(kArrows | kChars);
  // The options are created before the handlers, so their scroll bar style is there to copy. Once
  // the view has this site, the option reads the value back from it.
  if (TqcCustomGridView* view = AViewInfo->GridView())
    if (view->OptionsView()) SetScrollBars(view->OptionsView()->ScrollBars());
}

// BeforeDestruction comes first, so that SetParent, which tests IsDestroying, does not pass the
// focus on for a site that is going.
TqcGridSite::~TqcGridSite() {
  BeforeDestruction();
  SetParent(nullptr);
}

TqcCustomGridView* TqcGridSite::GridView() const { return FViewInfo->GridView(); }
TqcCustomGrid* TqcGridSite::Grid() const { return GridView()->Grid(); }
TqcCustomGridController* TqcGridSite::Controller() const { return GridView()->Controller(); }

// An in-place editor can take the window focus from the site, so an editing controller or a
// focused grid counts as focus here too.
bool TqcGridSite::IsFocused() {
  TqcCustomGrid* grid = Grid();
  if (grid && grid->GridFocused()) return true;
  if (Focused()) return true;
  return Controller() && Controller()->IsEditing();
}

void TqcGridSite::SetParent(TWinControl* AParent) {
  TWinControl* old = Parent();
  if (old == AParent) return;
  // Has to be worked out before the parent changes, since the window handle and the focus may be
  // gone afterwards.
  bool viewFocused = !IsDestroying() && GridView() && GridView()->Grid() && GridView()->Focused() && HandleAllocated() &&
                     (GetFocus() == Handle() || IsChild(Handle(), GetFocus()));
  TqcControl::SetParent(AParent);
  // When a focused site loses its parent, the former parent takes the focus, so that the keyboard
  // does not end up with no control.
  if (!AParent && old && viewFocused && old->CanFocus()) old->SetFocus();
}

void TqcGridSite::Paint() {
  // While a calculation runs the bounds of the cells are half done, and a parked site is out of
  // sight.
  if (IsParked() || FViewInfo->IsCalculating) return;
  TqcControl::Paint();
  if (TqcCustomGridPainter* painter = GridView()->Painter()) painter->Paint(qcCanvas());
}

// The inherited handling is skipped while Calculate itself moves the site, but the client size is
// compared in either case, so the last known size stays right.
void TqcGridSite::BoundsChanged() {
  if (!IsParked() && !FViewInfo->IsCalculating) TqcControl::BoundsChanged();
  ClientSizeChanged();
}

void TqcGridSite::ClientSizeChanged() {
  TRect r = ClientRect();
  int w = r.Width(), h = r.Height();
  // A negative width means that no size has been recorded yet. The first call just records one and
  // reports nothing.
  bool first = FLastClientWidth < 0;
  bool changed = w != FLastClientWidth || h != FLastClientHeight;
  FLastClientWidth = w;
  FLastClientHeight = h;
  if (first || !changed || IsDestroying()) return;
  TqcCustomGridView* view = GridView();
  if (!view || !view->Initialized() || view->IsDestroying()) return;
  bool canCalculate = true;
  int depth = 0;
  // The views up the master chain must be able to calculate as well; a single one that is not
  // ready puts the change off.
  for (TqcCustomGridView* v = view; v && depth < 1000; v = v->MasterGridView(), ++depth)
    if (!v->ViewInfo() || !v->ViewInfo()->CanCalculate()) canCalculate = false;
  if (canCalculate) {
    ++FSizeChangedCount;
    view->SiteSizeChanged(true, false);
  } else if (HandleAllocated()) {
    // Puts the change off until the message queue is served, where Dispatch carries it out.
    // Without a window handle there is nothing to post to.
    PostMessage(Handle(), QCM_GRIDSITESIZECHANGED);
  }
}

// Handles the messages a site posts to itself for deferred work. They end here and do not reach
// the inherited Dispatch.
void TqcGridSite::Dispatch(TMessage& M) {
  if (M.Msg == QCM_GRIDRELEASERECORDS) {
    if (TqcCustomGridView* view = GridView())
      if (TqcCustomGridViewData* data = view->ViewData()) data->ReleaseUnusedRecords();
    return;
  }
  if (M.Msg == QCM_GRIDFOCUSSETTLED) {
    TMsg msg;
    // Removes copies that are already queued, so a burst of focus messages settles once.
    while (PeekMessage(msg, Handle(), QCM_GRIDFOCUSSETTLED, QCM_GRIDFOCUSSETTLED, PM_REMOVE)) {
    }
    if (TqcCustomGridController* controller = Controller()) controller->ControlFocusSettled();
    return;
  }
  if (M.Msg == QCM_GRIDSITESIZECHANGED) {
    // a burst of deferred size changes runs once
    TMsg msg;
    while (PeekMessage(msg, Handle(), QCM_GRIDSITESIZECHANGED, QCM_GRIDSITESIZECHANGED, PM_REMOVE)) {
    }
    ++FSizeChangedCount;
    // The deferred path keeps the caches of the masters, whereas the direct call in
    // ClientSizeChanged passes false for them.
    GridView()->SiteSizeChanged(true, true);
    return;
  }
  TqcControl::Dispatch(M);
}

// Shared by the sites: it counts the WndProc calls now on the stack, so a message sent from within
// another one raises it to 2.
int TqcGridSite::FHandlerDepth = 0;

void TqcGridSite::WndProc(TMessage& M) {
  // The destructor lowers the count on every way out, including the early return and exceptions.
  // As the count is static, it can still be written after the site itself has been destroyed.
  struct TDepth {
    TDepth() { ++FHandlerDepth; }
    ~TDepth() { --FHandlerDepth; }
  } depth;
  if ((M.Msg == WM_KEYDOWN || M.Msg == WM_SYSKEYDOWN) && Grid()) {
    TqcDestroyWatch gone(this);
    // Cleared so that a leftover value is not taken for an answer. A listener that sets a result
    // other than 0 has used up the key, and the inherited handling is skipped.
    M.Result = 0;
    Grid()->SendNotifications(gnkKeyDown, &M);
    if (gone.Gone() || M.Result != 0) return;
  }
  TqcControl::WndProc(M);
}

void TqcGridSite::KeyDown(Word& Key, TShiftState Shift) {
  // A key handler may destroy the site. The watch is a local, so it can still be asked afterwards,
  // before members are touched again; the other handlers below use it in the same way. A Key of 0
  // means that the inherited handling has used the key up.
  TqcDestroyWatch gone(this);
  TqcControl::KeyDown(Key, Shift);
  if (!gone.Gone() && Key != 0) Controller()->KeyDown(Key, Shift);
}

void TqcGridSite::KeyPress(char32_t& Key) {
  TqcDestroyWatch gone(this);
  TqcControl::KeyPress(Key);
  if (!gone.Gone() && Key != 0) Controller()->KeyPress(Key);
}

void TqcGridSite::KeyUp(Word& Key, TShiftState Shift) {
  TqcDestroyWatch gone(this);
  TqcControl::KeyUp(Key, Shift);
  if (!gone.Gone() && Key != 0) Controller()->KeyUp(Key, Shift);
}

void TqcGridSite::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TqcDestroyWatch gone(this);
  TqcCustomGridView* view = GridView();
  // Comes first so that the controller handles the press with this view already focused. Changing
  // the focus can run code that destroys the site, hence the test that follows.
  if (view->Grid() && view->CanFocus()) view->SetFocused(true);
  if (gone.Gone()) return;
  TqcControl::MouseDown(Button, Shift, X, Y);
  if (!gone.Gone()) Controller()->MouseDown(Button, Shift, X, Y);
}

void TqcGridSite::MouseMove(TShiftState Shift, int X, int Y) {
  TqcDestroyWatch gone(this);
  TqcControl::MouseMove(Shift, X, Y);
  // A parked site is out of sight, so its mouse moves mean nothing to the controller.
  if (!gone.Gone() && !IsParked()) Controller()->MouseMove(Shift, X, Y);
}

void TqcGridSite::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TqcDestroyWatch gone(this);
  // with a drag and drop running, the inherited handling ends it first
  if (DragAndDropState() != ddsNone) {
    TqcControl::MouseUp(Button, Shift, X, Y);
    if (!gone.Gone()) Controller()->MouseUp(Button, Shift, X, Y);
  } else {
    // With no drag running the order is reversed: the controller deals with the release before the
    // inherited handling does.
    Controller()->MouseUp(Button, Shift, X, Y);
    if (!gone.Gone()) TqcControl::MouseUp(Button, Shift, X, Y);
  }
}

void TqcGridSite::MouseLeave(TControl* AControl) {
  TqcDestroyWatch gone(this);
  TqcControl::MouseLeave(AControl);
  if (!gone.Gone()) Controller()->MouseLeave();
}

bool TqcGridSite::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  TqcDestroyWatch gone(this);
  bool handled = TqcControl::DoMouseWheel(Shift, WheelDelta, MousePos);
  if (gone.Gone()) return handled;
  // The controller gets the wheel even when the inherited handling has used it, because it stands
  // on the left of the ||. The result is true if either of them handled it.
  return Controller()->MouseWheel(Shift, WheelDelta, MousePos) || handled;
}

// crDefault from the controller means that it has no wish of its own, and the inherited cursor is
// used.
TCursor TqcGridSite::GetCurrentCursor(int X, int Y) {
  TCursor cursor = Controller()->GetCursor(X, Y);
  return cursor != crDefault ? cursor : TqcControl::GetCurrentCursor(X, Y);
}

void TqcGridSite::FocusChanged() {
  TqcDestroyWatch gone(this);
  TqcControl::FocusChanged();
  if (gone.Gone()) return;
  Controller()->SiteFocusChanged();
  // Changed takes ownership of the new object even when it turns the change down, so nothing is
  // deleted here.
  if (!gone.Gone()) GridView()->Changed(new TqcGridControlFocusChange(GridView()));
}

void TqcGridSite::WMRButtonUp(TWMMouse& M) {
  TqcDestroyWatch gone(this);
  TqcControl::WMRButtonUp(M);
  if (!gone.Gone() && Grid()) Grid()->SendNotifications(gnkContextMenu);
}

void TqcGridSite::WMCancelMode(TMessage& M) {
  TqcDestroyWatch gone(this);
  TqcControl::WMCancelMode(M);
  if (!gone.Gone()) Controller()->DoCancelMode();
}

void TqcGridSite::InitScrollBarsParameters() {
  if (TqcCustomGridView* view = GridView(); view && view->Controller() && !view->IsDestroying())
    view->Controller()->InitScrollBarsParameters();
}

bool TqcGridSite::StartDragAndDrop(const TPoint& P) { return Controller()->StartDragAndDrop(P); }

// A null class from the controller leaves the choice to the inherited method.
TqcDragAndDropObjectClass TqcGridSite::GetDragAndDropObjectClass() {
  TqcDragAndDropObjectClass result = Controller()->GetDragAndDropObjectClass();
  return result ? result : TqcControl::GetDragAndDropObjectClass();
}

// ---------------------------------------------------------------- the site: the class library's drag

namespace qcGridCustomViewDetail {
// The site's controller while the view can still take input; null while it goes.
TqcCustomGridController* LiveController(TqcGridSite* ASite) {
  TqcCustomGridView* view = ASite->GridView();
  return view && !view->IsDestroying() ? view->Controller() : nullptr;
}
}  // namespace qcGridCustomViewDetail

void TqcGridSite::DoStartDrag(TDragObject*& ADragObject) {
  TqcDestroyWatch gone(this);
  TqcControl::DoStartDrag(ADragObject);
  if (gone.Gone()) return;
  // Looked up only after the inherited call, since an event handler may have begun to destroy the
  // view while the site still exists.
  TqcCustomGridController* controller = qcGridCustomViewDetail::LiveController(this);
  if (!controller) return;
  // what the drag carries decides its cursor (one record or several); the
  // class library's drag object shows it over a target that accepts
  DragCursor = controller->GetDragCursor(true);
  // The object is passed by reference after the inherited event, so the controller sees what the
  // event put there and can replace it.
  controller->StartDrag(ADragObject);
}

// AAccept passes first through the inherited handling and then to the controller, which has the
// last word on whether the drop is accepted.
void TqcGridSite::DragOver(TObject* ASource, int X, int Y, TDragState AState, bool& AAccept) {
  TqcDestroyWatch gone(this);
  TqcControl::DragOver(ASource, X, Y, AState, AAccept);
  if (gone.Gone()) return;
  if (TqcCustomGridController* controller = qcGridCustomViewDetail::LiveController(this))
    controller->DragOver(ASource, X, Y, AState, AAccept);
}

void TqcGridSite::DragDrop(TObject* ASource, int X, int Y) {
  TqcDestroyWatch gone(this);
  TqcControl::DragDrop(ASource, X, Y);
  if (gone.Gone()) return;
  if (TqcCustomGridController* controller = qcGridCustomViewDetail::LiveController(this))
    controller->DragDrop(ASource, X, Y);
}

void TqcGridSite::DoEndDrag(TObject* ATarget, int X, int Y) {
  TqcDestroyWatch gone(this);
  TqcControl::DoEndDrag(ATarget, X, Y);
  if (gone.Gone()) return;
  if (TqcCustomGridController* controller = qcGridCustomViewDetail::LiveController(this))
    controller->EndDrag(ATarget, X, Y);
}

// AScrollPos is a reference, so the controller can correct the position. A view that is being
// destroyed ignores the scroll.
void TqcGridSite::Scroll(TScrollBarKind AScrollBarKind, TScrollCode AScrollCode, int& AScrollPos) {
  if (TqcCustomGridView* view = GridView(); view && view->Controller() && !view->IsDestroying())
    view->Controller()->Scroll(AScrollBarKind, AScrollCode, AScrollPos);
}

// ---------------------------------------------------------------- options

const TClassInfo& TqcCustomGridOptions::StaticClassInfo() {
  static const TClassInfo info = [] {
    TPublisher<TqcCustomGridOptions> p;
    return p.Build("TqcCustomGridOptions", &TPersistent::StaticClassInfo());
  }();
  return info;
}

// Registering puts the object on the list that TqcCustomGridView::Notification goes through; the
// destructor takes it off again, so the view is not left with a dangling pointer.
TqcCustomGridOptions::TqcCustomGridOptions(TqcCustomGridView* AGridView) : FGridView(AGridView) {
  if (FGridView) FGridView->RegisterOptions(this);
}

TqcCustomGridOptions::~TqcCustomGridOptions() {
  if (FGridView) FGridView->UnregisterOptions(this);
}

TPersistent* TqcCustomGridOptions::GetOwner() const { return FGridView; }

// Derived classes copy what they know and then call this. Any options object is therefore accepted
// without further ado, even one of a different group; other sources go to TPersistent::Assign.
void TqcCustomGridOptions::Assign(const TPersistent* Source) {
  if (dynamic_cast<const TqcCustomGridOptions*>(Source)) return;
  TPersistent::Assign(Source);
}

const TClassInfo& TqcCustomGridOptionsView::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TqcCustomGridOptionsView;
    TPublisher<C> p;
    static const TTypeInfo scroll = MakeEnumTypeInfo("TScrollStyle", {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"});
    p.Enum("ScrollBars", &scroll, &C::ScrollBars, &C::SetScrollBars, ssBoth);
    return p.Build("TqcCustomGridOptionsView", &TqcCustomGridOptions::StaticClassInfo());
  }();
  return info;
}

void TqcCustomGridOptionsView::Assign(const TPersistent* Source) {
  if (auto* s = dynamic_cast<const TqcCustomGridOptionsView*>(Source)) SetScrollBars(s->ScrollBars());
  TqcCustomGridOptions::Assign(Source);
}

// Once the view has a site, the site holds the value; the field answers only as long as there is
// none.
TScrollStyle TqcCustomGridOptionsView::ScrollBars() const {
  TqcGridSite* site = GridView() ? GridView()->Site() : nullptr;
  return site ? site->ScrollBars() : FScrollBars;
}

// The field is written as well, so the value is there for a site that is created later.
void TqcCustomGridOptionsView::SetScrollBars(TScrollStyle Value) {
  FScrollBars = Value;
  if (TqcGridSite* site = GridView() ? GridView()->Site() : nullptr) site->SetScrollBars(Value);
}

const TClassInfo& TqcCustomGridOptionsSelection::StaticClassInfo() {
  static const TClassInfo info = [] {
    TPublisher<TqcCustomGridOptionsSelection> p;
    return p.Build("TqcCustomGridOptionsSelection", &TqcCustomGridOptions::StaticClassInfo());
  }();
  return info;
}

const TClassInfo& TqcCustomGridBackgroundBitmaps::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TqcCustomGridBackgroundBitmaps;
    TPublisher<C> p;
    p.Obj("Background", &C::Background, &C::SetBackground, &TPersistent::StaticClassInfo());
    return p.Build("TqcCustomGridBackgroundBitmaps", &TqcCustomGridOptions::StaticClassInfo());
  }();
  return info;
}

void TqcCustomGridBackgroundBitmaps::Assign(const TPersistent* Source) {
  if (auto* s = dynamic_cast<const TqcCustomGridBackgroundBitmaps*>(Source)) {
    for (auto& [index, bitmap] : s->FBitmaps) SetValue(index, bitmap.get());
  }
  TqcCustomGridOptions::Assign(Source);
}

// Creates the bitmap on first use, so the result is never null but may be empty. It stays the
// property of this object.
TBitmap* TqcCustomGridBackgroundBitmaps::GetValue(int AIndex) {
  auto& slot = FBitmaps[AIndex];
  if (!slot) {
    slot = std::make_unique<TBitmap>();
    // An edit of the bitmap lays the view out again. Capturing this holds because the bitmap lives
    // in this object's own map.
    slot->OnChange = [this](TObject*) {
      if (GridView()) GridView()->LayoutChanged(true);
    };
  }
  return slot.get();
}

// Uses find rather than [], so a mere lookup adds no slots. An empty bitmap counts as none, and
// the view's styles are asked instead.
TBitmap* TqcCustomGridBackgroundBitmaps::GetBitmap(int AIndex) {
  auto it = FBitmaps.find(AIndex);
  if (it != FBitmaps.end() && !it->second->Empty()) return it->second.get();
  return GridView() && GridView()->Styles() ? GridView()->Styles()->GetBitmap(AIndex) : nullptr;
}

// ---------------------------------------------------------------- styles

const TClassInfo& TqcCustomGridStyles::StaticClassInfo() {
  static const TClassInfo info = [] {
    TPublisher<TqcCustomGridStyles> p;
    return p.Build("TqcCustomGridStyles", &TqcStyles::StaticClassInfo());
  }();
  return info;
}

TqcCustomGridStyles::TqcCustomGridStyles(TPersistent* AOwner) : TqcStyles(AOwner) {}

// Looks for the view on demand and remembers it once found; a null result is tried again at the
// next call. For styles owned by an item the owner is not a view, so it is not tried.
TqcCustomGridView* TqcCustomGridStyles::GridView() const {
  if (!FGridView && !OwnedByItem()) FGridView = dynamic_cast<TqcCustomGridView*>(Owner());
  return FGridView;
}

// A style can change the font and with it the height of rows, so a change of whichever index is
// treated as a size change. It is confined to this view and does not keep the masters' caches.
void TqcCustomGridStyles::DoChanged(int AIndex) {
  (void)AIndex;
  TqcCustomGridView* view = GridView();
  if (!view || !view->Initialized() || view->IsDestroying()) return;
  view->SizeChanged(true, false);
}

// Overwrites the base values with the grid's font and the site's colour. Font is null for a view
// without a grid, so readers have to allow for that.
void TqcCustomGridStyles::GetDefaultViewParams(int AIndex, const void* AData, TqcViewParams& AParams) {
  TqcStyles::GetDefaultViewParams(AIndex, AData, AParams);
  TqcCustomGridView* view = GridView();
  TqcCustomGrid* grid = view ? view->Grid() : nullptr;
  AParams.Font = grid ? &grid->Font() : nullptr;
  TqcGridSite* site = view ? view->Site() : nullptr;
  AParams.Color = site ? site->Color() : clWindow;
}

// Adds the owners of the styles in use, once each. The search also covers entries that the caller
// had already put in the list.
void TqcCustomGridStyles::GetFakeComponentLinks(std::vector<TComponent*>& AList) {
  for (int i = 0; i < SlotCount(); ++i) {
    TComponent* owner = SlotStyle(i)->Owner();
    if (owner && std::find(AList.begin(), AList.end(), owner) == AList.end()) AList.push_back(owner);
  }
}

const TClassInfo& TqcCustomGridViewStyles::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TqcCustomGridViewStyles;
    TPublisher<C> p;
    p.Obj("Background", &C::Background, &C::SetBackground, &TqcStyle::StaticClassInfo());
    return p.Build("TqcCustomGridViewStyles", &TqcCustomGridStyles::StaticClassInfo());
  }();
  return info;
}

void TqcCustomGridViewStyles::GetDefaultViewParams(int AIndex, const void* AData, TqcViewParams& AParams) {
  TqcCustomGridStyles::GetDefaultViewParams(AIndex, AData, AParams);
  TqcCustomGridView* view = GridView();
  TqcLookAndFeelPainterClass painter =
      view && view->Grid() ? view->Grid()->GetLookAndFeelPainter() : qcPainter<TqcStandardLookAndFeelPainter>();
  AParams.TextColor = painter->DefaultContentTextColor();
  // The base takes the site's colour, which may be clDefault and so names no actual colour; the
  // background then uses the painter's content colour. Other indexes keep what the base gave.
  if (AIndex == vsBackground && AParams.Color == clDefault) AParams.Color = painter->DefaultContentColor();
}

// ---------------------------------------------------------------- drag and drop

void TqcCustomGridDragAndDropObject::EndDragAndDrop(bool Accepted) {
  TqcDragAndDropObject::EndDragAndDrop(Accepted);
  // Only an accepted drag gives up the mouse capture here.
  if (Accepted) Control()->SetMouseCaptureObject(nullptr);
}

// ---------------------------------------------------------------- the view

const TClassInfo& TqcCustomGridView::StaticClassInfo() {
  static const TClassInfo info = [] {
    TPublisher<TqcCustomGridView> p;
    return p.Build("TqcCustomGridView", &TqcComponent::StaticClassInfo());
  }();
  return info;
}

TqcCustomGridView::TqcCustomGridView(TComponent* AOwner) : TqcControlChildComponent(AOwner) {}

// Kept apart from the constructor, so that it runs on a finished object, where virtual calls reach
// the derived class. The flag goes up first, so a repeated call does nothing and the parts being
// created already see Initialized() as true. Options precede handlers because the site's
// constructor reads them.
void TqcCustomGridView::Initialize() {
  if (FInitialized) return;
  FInitialized = true;
  CreateOptions();
  CreateHandlers();
}

TqcCustomGridView::~TqcCustomGridView() {
  BeforeDestruction();
  if (FInitialized) {
    // The focus is given up first, while the grid link and the handlers are still in place.
    SetFocused(false);
    if (FPatternGridView) FPatternGridView->RemoveClone(this);
    // Clones can outlive their pattern, so their pointers back to it are cleared.
    for (TqcCustomGridView* clone : std::vector<TqcCustomGridView*>(FClones)) clone->FPatternGridView = nullptr;
    if (FLevel && FLevel->GridView() == this) FLevel->SetGridView(nullptr);
    if (FRepository) FRepository->RemoveItem(this);
    if (TqcCustomGrid* grid = Grid()) grid->RemoveView(this);
    // The reverse of Initialize: handlers may still read the options while they go.
    DestroyHandlers();
    DestroyOptions();
  }
  FClones.clear();
  // The links are outside variables that point to this view; setting them to null keeps their
  // holders from using a deleted object.
  for (TqcCustomGridView** link : FLinks) *link = nullptr;
  FLinks.clear();
  if (Control()) Control()->RemoveChildComponent(this);
  if (TqcCustomGrid* grid = dynamic_cast<TqcCustomGrid*>(FHomeControl)) (void)grid;
}

// Remembers the result of the cast for the current control. A failed cast is not remembered and is
// tried again at the next call, and a new control also brings a new cast.
TqcCustomGrid* TqcCustomGridView::Grid() const {
  TqcControl* AControl = Control();
  if (AControl != FGridControl || !FGrid) {
    FGridControl = AControl;
    FGrid = dynamic_cast<TqcCustomGrid*>(AControl);
  }
  return FGrid;
}

// A detail counts as going as soon as a master above it is. The test against this keeps a view
// linked to itself from recursing without end. Without a data controller no master can be found,
// so the answer is false.
bool TqcCustomGridView::IsDestroying() const {
  if (TqcControlChildComponent::IsDestroying()) return true;
  if (!FInitialized || !FDataController) return false;
  TqcCustomGridView* master = MasterGridView();
  return master && master != this && master->IsDestroying();
}

// The order matters: later handlers can reach the earlier ones through the view while they are
// built. The view info, whose constructor creates the site, follows the controller, the data
// controller and the view data.
void TqcCustomGridView::CreateHandlers() {
  FController.reset(GetControllerClass()(this));
  FDataController.reset(GetDataControllerClass()(this));
  ConnectDataController();
  FPainter.reset(GetPainterClass()(this));
  FViewData.reset(GetViewDataClass()(this));
  FViewInfo.reset(GetViewInfoClass()(this));
  FViewInfoCache.reset(GetViewInfoCacheClass()(this));
  if (TqcCustomGrid* grid = Grid()) {
    Site()->TWinControl::SetTabStop(false);
    (void)grid;
  }
}

// The data controller goes first; from then on MasterGridView() gives null and IsDetail() false.
// The controller goes last, as the site and the painter may still call on it.
void TqcCustomGridView::DestroyHandlers() {
  FDataController.reset();
  FViewInfoCache.reset();
  if (FViewInfo) {
    FViewInfo->BeforeDestruction();
    FViewInfo.reset();
  }
  FViewData.reset();
  FPainter.reset();
  FController.reset();
}

// A hook for derived views, called when the data controller exists but the painter, the view data
// and the view info do not.
void TqcCustomGridView::ConnectDataController() {}

void TqcCustomGridView::CreateOptions() {
  // The static_cast takes the getter at its word: an override must return an object of this class
  // or of one derived from it. The same goes for the next two options.
  FBackgroundBitmaps.reset(static_cast<TqcCustomGridBackgroundBitmaps*>(GetBackgroundBitmapsClass()(this)));
  FOptionsSelection.reset(static_cast<TqcCustomGridOptionsSelection*>(GetOptionsSelectionClass()(this)));
  FOptionsView.reset(static_cast<TqcCustomGridOptionsView*>(GetOptionsViewClass()(this)));
  FStyles.reset(dynamic_cast<TqcCustomGridViewStyles*>(GetStylesClass()->Create(this)));
  // The grid's font is the default font of the styles, so they have to hear when it changes.
  if (TqcCustomGrid* grid = Grid()) grid->AddFontListener(FStyles.get());
}

void TqcCustomGridView::DestroyOptions() {
  // Has to come before the styles are deleted, or the grid would keep a pointer to a listener that
  // is gone.
  if (TqcCustomGrid* grid = Grid())
    if (FStyles) grid->RemoveFontListener(FStyles.get());
  FStyles.reset();
  FOptionsView.reset();
  FOptionsSelection.reset();
  FBackgroundBitmaps.reset();
  FOptionsList.clear();
}

TqcCustomGridViewInfoCacheClass TqcCustomGridView::GetViewInfoCacheClass() {
  return qcViewHandlerClass<TqcCustomGridViewInfoCache>();
}

TqcCustomGridOptionsClass TqcCustomGridView::GetBackgroundBitmapsClass() {
  return [](TqcCustomGridView* V) -> TqcCustomGridOptions* { return new TqcCustomGridBackgroundBitmaps(V); };
}

TqcCustomGridOptionsClass TqcCustomGridView::GetOptionsSelectionClass() {
  return [](TqcCustomGridView* V) -> TqcCustomGridOptions* { return new TqcCustomGridOptionsSelection(V); };
}

TqcCustomGridOptionsClass TqcCustomGridView::GetOptionsViewClass() {
  return [](TqcCustomGridView* V) -> TqcCustomGridOptions* { return new TqcCustomGridOptionsView(V); };
}

TqcCustomStylesClass TqcCustomGridView::GetStylesClass() { return qcStylesClass<TqcCustomGridViewStyles>(); }

void TqcCustomGridView::RegisterOptions(TqcCustomGridOptions* AOptions) { FOptionsList.push_back(AOptions); }

void TqcCustomGridView::UnregisterOptions(TqcCustomGridOptions* AOptions) {
  FOptionsList.erase(std::remove(FOptionsList.begin(), FOptionsList.end(), AOptions), FOptionsList.end());
}

void TqcCustomGridView::AssignDataSettings(TqcCustomGridView* ASource) {
  if (FDataController && ASource->DataController()) FDataController->SetOptions(ASource->DataController()->GetOptions());
}

// Copies the drag mode and the input events of the site, but only when both views have one. The
// option groups follow through their own Assign.
void TqcCustomGridView::AssignOptions(TqcCustomGridView* ASource) {
  if (TqcGridSite* site = Site(); site && ASource->Site()) {
    site->DragMode = ASource->Site()->DragMode;
    site->OnKeyDown = ASource->Site()->OnKeyDown;
    site->OnKeyPress = ASource->Site()->OnKeyPress;
    site->OnKeyUp = ASource->Site()->OnKeyUp;
    site->OnMouseDown = ASource->Site()->OnMouseDown;
    site->OnMouseUp = ASource->Site()->OnMouseUp;
  }
  FBackgroundBitmaps->Assign(ASource->BackgroundBitmaps());
  FOptionsSelection->Assign(ASource->OptionsSelection());
  FOptionsView->Assign(ASource->OptionsView());
}

void TqcCustomGridView::AssignLayoutSettings(TqcCustomGridView* ASource) { AssignDataSettings(ASource); }

// Copies in the order data settings, options, layout settings. A source that is not a view goes to
// the inherited Assign.
void TqcCustomGridView::Assign(const TPersistent* Source) {
  auto* source = const_cast<TqcCustomGridView*>(dynamic_cast<const TqcCustomGridView*>(Source));
  if (!source) {
    TqcControlChildComponent::Assign(Source);
    return;
  }
  // The bracket holds back the many single notifications of the setters. The catch closes it
  // again, since an exception would otherwise leave the grid locked.
  BeginUpdate();
  try {
    AssignDataSettings(source);
    AssignOptions(source);
    AssignLayoutSettings(source);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TqcCustomGridView::Loaded() {
  TqcControlChildComponent::Loaded();
  // Follows the inherited call, since Changed turns requests down while IsLoading() is true.
  SizeChanged();
  // stored filter conditions link to their items only once the items are read too
  if (TqcCustomDataController* dc = DataController()) dc->Loaded();
  DoLoaded();
}

void TqcCustomGridView::SetName(const String& Value) { TqcControlChildComponent::SetName(Value); }

void TqcCustomGridView::Notification(TComponent* AComponent, TOperation Operation) {
  TqcControlChildComponent::Notification(AComponent, Operation);
  // Goes over a copy, so an options object that registers or unregisters meanwhile does not upset
  // the loop.
  for (TqcCustomGridOptions* o : std::vector<TqcCustomGridOptions*>(FOptionsList)) o->Notification(AComponent, Operation);
}

void TqcCustomGridView::GetFakeComponentLinks(std::vector<TComponent*>& AList) {
  if (auto* link = dynamic_cast<IqcGridDataController*>(FDataController.get())) link->GetFakeComponentLinks(AList);
  if (FStyles) FStyles->GetFakeComponentLinks(AList);
}

// Leaves the old grid completely before the control is switched, then joins the new one. The font
// listener moves along, so that the styles follow the font of the grid they are shown in.
void TqcCustomGridView::SetControl(TqcControl* Value) {
  auto* grid = dynamic_cast<TqcCustomGrid*>(Value);
  TqcCustomGrid* old = Grid();
  if (Value == Control()) return;
  if (old) {
    if (FStyles) old->RemoveFontListener(FStyles.get());
    if (Site()) Site()->SetParent(nullptr);
    old->RemoveView(this);
  }
  TqcControlChildComponent::SetControl(Value);
  if (grid) {
    // The first grid a view joins is remembered as its home, unless the view belongs to a
    // repository.
    if (!FHomeControl && !FRepository) FHomeControl = grid;
    grid->AddView(this);
    if (FStyles) grid->AddFontListener(FStyles.get());
  }
}

bool TqcCustomGridView::CanFocus() { return FLevel ? IsVisibleFor(FLevel->IsVisibleInTree()) : false; }

bool TqcCustomGridView::GetTabStop() { return Grid() ? Grid()->TabStop() : true; }

// A pattern is not shown itself; its clones are. A detail also needs the consent of its master,
// and counts as hidden when no master is found.
bool TqcCustomGridView::IsVisibleFor(bool ALevelShown) {
  if (!ALevelShown || IsPattern()) return false;
  if (!IsDetail()) return true;
  TqcCustomGridView* master = MasterGridView();
  return master && master->IsDetailVisible(this);
}

bool TqcCustomGridView::IsGridFocused() { return Grid() && Grid()->IsFocused(); }

bool TqcCustomGridView::IsVisible() { return !IsDestroying() && FLevel && IsVisibleFor(FLevel->IsShown()); }

void TqcCustomGridView::FocusChanged(bool AFocused) {
  if (!FController) return;
  if (AFocused)
    FController->FocusGained();
  else
    FController->FocusLost();
}

// The base view has nothing to update for itself; it passes the call on to its clones.
void TqcCustomGridView::LookAndFeelChanged() {
  for (TqcCustomGridView* clone : std::vector<TqcCustomGridView*>(FClones)) clone->LookAndFeelChanged();
}

void TqcCustomGridView::SetLevel(TqcGridLevel* Value) {
  FLevel = Value;
  // Skipped while the site has no parent.
  if (Site() && Site()->Parent()) UpdateTabStop(FLevel && FLevel->IsTop());
}

void TqcCustomGridView::UpdateTabStop(bool AIsTop) {
  if (Site()) Site()->TWinControl::SetTabStop(AIsTop && GetTabStop());
}

// Views whose layout does not depend on the size need just a new layout, and then
// AKeepMasterCaches plays no part.
void TqcCustomGridView::SiteSizeChanged(bool AGridViewOnly, bool AKeepMasterCaches) {
  if (IsSizeDependent())
    SizeChanged(AGridViewOnly, AKeepMasterCaches);
  else
    LayoutChanged(AGridViewOnly);
}

// Locks the grid first and the data controller second. EndUpdate unwinds in the opposite order, so
// changes that the controller reports on its release still fall within the grid's lock.
void TqcCustomGridView::BeginUpdate() {
  if (TqcCustomGrid* grid = Grid()) {
    grid->BeginUpdate();
    if (FDataController) FDataController->BeginUpdate();
  }
}

void TqcCustomGridView::EndUpdate() {
  if (TqcCustomGrid* grid = Grid()) {
    if (FDataController) FDataController->EndUpdate();
    grid->EndUpdate();
  }
}

// Closes a BeginUpdate like EndUpdate does, except that CancelViewChanges stands in for the grid's
// EndUpdate.
void TqcCustomGridView::CancelUpdate() {
  if (TqcCustomGrid* grid = Grid()) {
    if (FDataController) FDataController->EndUpdate();
    grid->CancelViewChanges(this);
  }
}

// Takes ownership of AChange in every case. A change is refused, and deleted on return, before
// Initialize, during loading, during destruction and in the middle of a calculation. True means
// accepted, not necessarily carried out yet.
bool TqcCustomGridView::Changed(TqcCustomGridChange* AChange) {
  std::unique_ptr<TqcCustomGridChange> change(AChange);
  if (!FInitialized || IsLoading() || IsDestroying() || (FViewInfo && FViewInfo->IsCalculating)) return false;
  if (TqcCustomGrid* grid = Grid()) {
    grid->AddChange(change.release());
  } else {
    // There is no grid to queue the change, so it runs at once and is deleted on return.
    change->Control = nullptr;
    change->Execute();
  }
  return true;
}

void TqcCustomGridView::LayoutChanged(bool AGridViewOnly) {
  Changed(new TqcGridLayoutChange(AGridViewOnly ? this : nullptr));
}

void TqcCustomGridView::SizeChanged(bool AGridViewOnly, bool AKeepMasterCaches) {
  // Without a grid there is nothing beyond the view to resize, so the change is confined to the
  // view.
  Changed(new TqcGridSizeChange(this, AKeepMasterCaches, AGridViewOnly || !Grid()));
}

void TqcCustomGridView::ViewChanged() { Changed(new TqcGridViewChange(this)); }

void TqcCustomGridView::ViewChanged(const TRect& R) {
  // An empty rectangle holds nothing to redraw, so no change is created for it.
  if (R.IsEmpty()) return;
  Changed(new TqcGridViewChange(this, R));
}

bool TqcCustomGridView::Focused() { return Grid() && Grid()->FocusedView() == this; }

void TqcCustomGridView::SetFocused(bool Value) {
  // The comparison also protects other views: taking the focus from a view that does not have it
  // must not clear the grid's focused view.
  if (Value == Focused() || !Grid()) return;
  Grid()->SetFocusedView(Value ? this : nullptr);
}

// Patterns and details both have a master relation, and the data controller's IsPattern tells them
// apart. A view without a relation is neither.
bool TqcCustomGridView::IsPattern() const {
  return FDataController && FDataController->MasterRelation() && FDataController->IsPattern();
}

bool TqcCustomGridView::IsDetail() const {
  return FDataController && FDataController->MasterRelation() && !FDataController->IsPattern();
}

// Goes from the master relation to its data controller and from there to the view. The result is
// null when that controller does not implement IqcGridDataController.
TqcCustomGridView* TqcCustomGridView::MasterGridView() const {
  if (!FDataController || !FDataController->MasterRelation()) return nullptr;
  auto* link = dynamic_cast<IqcGridDataController*>(FDataController->MasterRelation()->DataController());
  return link ? link->GetGridView() : nullptr;
}

int TqcCustomGridView::MasterRecordIndex() const {
  return FDataController ? FDataController->MasterRecordIndex() : -1;
}

// Sets both ends of the link. A clone that is already listed is not added twice.
void TqcCustomGridView::AddClone(TqcCustomGridView* AClone) {
  if (std::find(FClones.begin(), FClones.end(), AClone) != FClones.end()) return;
  FClones.push_back(AClone);
  AClone->FPatternGridView = this;
}

void TqcCustomGridView::RemoveClone(TqcCustomGridView* AClone) {
  FClones.erase(std::remove(FClones.begin(), FClones.end(), AClone), FClones.end());
  // Cleared only if it still points here, since the clone may have been given to another pattern
  // meanwhile.
  if (AClone->FPatternGridView == this) AClone->FPatternGridView = nullptr;
}

bool TqcCustomGridView::IsMaster() const { return FLevel && FLevel->Count() > 0; }

// A pattern has nothing of its own on show, so the request goes to its clones. Other views ask for
// a new layout or just a repaint, depending on AToLayout.
void TqcCustomGridView::ChangeAll(bool AToLayout) {
  if (IsPattern()) {
    for (TqcCustomGridView* clone : std::vector<TqcCustomGridView*>(FClones)) clone->ChangeAll(AToLayout);
  } else if (AToLayout) {
    LayoutChanged(true);
  } else {
    ViewChanged();
  }
}

TqcCustomGridView* TqcCustomGridView::NewSameKind(TComponent* AOwner) {
  // The class info of the actual object is used, so the new view has the same derived class and
  // not just the base one.
  const TClassInfo* info = ClassInfo();
  TObject* object = info->Create ? info->Create() : nullptr;
  auto* view = dynamic_cast<TqcCustomGridView*>(object);
  if (!view) {
    delete object;
    throw EComponentError("Cannot create a view of class " + info->ClassName);
  }
  // The owner, if given, takes the view over before it is initialised. Without one the view
  // belongs to the caller.
  if (AOwner) AOwner->InsertComponent(view);
  view->Initialize();
  return view;
}

// ALink is the address of a variable that points to this view; the destructor sets that variable
// to null. The variable must call RemoveLink before it goes out of existence, or the destructor
// would write to memory that is no longer its own.
void TqcCustomGridView::AddLink(TqcCustomGridView** ALink) {
  if (std::find(FLinks.begin(), FLinks.end(), ALink) == FLinks.end()) FLinks.push_back(ALink);
}

void TqcCustomGridView::RemoveLink(TqcCustomGridView** ALink) {
  FLinks.erase(std::remove(FLinks.begin(), FLinks.end(), ALink), FLinks.end());
}
