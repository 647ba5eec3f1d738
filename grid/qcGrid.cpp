/*
 * Runs the grid control: a tree of levels that show views, the handlers for input, painting and
 * layout, and a queue of changes. A level's setters call Changed, which hands the grid a layout or
 * size change; AddChange runs it at once or keeps it while an update is open, and the last
 * EndUpdate merges and runs the queue. Giving a level a view also links master and detail data
 * controllers through relations. Navigator calls go to the focused view. Event code may destroy
 * the grid, so the longer paths watch for that. qcGridInitialize registers the streamed classes.
 */
#include "grid/qcGrid.h"

#include <algorithm>
#include <typeindex>
#include <unordered_set>

#include "controls/qcScrollBar.h"
#include "grid/qcGridBandedTableView.h"
#include "grid/qcGridCardView.h"
#include "grid/qcGridCasts.h"
#include "grid/qcGridCustomView.h"
#include "grid/qcGridDBTableView.h"
#include "grid/qcGridDetailsSite.h"
#include "grid/qcGridFilterPopup.h"
#include "grid/qcGridTableCustomizationForm.h"
#include "grid/qcGridTableView.h"

namespace qcGridImpl {

// A chain of masters longer than this is taken as broken.
constexpr int kMaxMasterDepth = 1000;

// The result depends on the order of A and B. A plain xor would turn two equal hashes into 0 and
// lose both.
size_t HashCombine(size_t A, size_t B) { return A ^ (B + 0x9e3779b97f4a7c15ull + (A << 6) + (A >> 2)); }

}  // namespace qcGridImpl

// ---------------------------------------------------------------- changes

bool TqcCustomGridChange::IsEqual(TqcCustomGridChange* AChange) {
  // Compares the exact run-time class: a derived change never equals its base. The overrides rely
  // on this for their static casts.
  return AChange != nullptr && typeid(*AChange) == typeid(*this);
}

// Must agree with IsEqual: changes that are equal need equal hashes, because qcMergeGridChanges
// compares only changes whose hashes match. An override that compares more fields may mix them in,
// but never a field that IsEqual ignores.
size_t TqcCustomGridChange::EqualityHash() const { return std::type_index(typeid(*this)).hash_code(); }

bool TqcCustomGridViewChange::IsEqual(TqcCustomGridChange* AChange) {
  // The base test comes first, as it proves the class that the cast assumes.
  return TqcCustomGridChange::IsEqual(AChange) && static_cast<TqcCustomGridViewChange*>(AChange)->GridView == GridView;
}

size_t TqcCustomGridViewChange::EqualityHash() const {
  return qcGridImpl::HashCombine(TqcCustomGridChange::EqualityHash(), std::hash<const void*>()(GridView));
}

namespace qcGridImpl {

// Whether AMaster is a master (at any depth) of AView.
bool IsMasterOf(TqcCustomGridView* AMaster, TqcCustomGridView* AView) {
  // Strict: a view is not its own master. The depth limit ends the walk if the chain of masters
  // runs in a circle.
  if (!AMaster || !AView) return false;
  int depth = 0;
  for (TqcCustomGridView* m = AView->MasterGridView(); m && depth < kMaxMasterDepth; m = m->MasterGridView(), ++depth)
    if (m == AMaster) return true;
  return false;
}

// A later layout or size change of the whole grid, or of a master of AView.
bool CoveredByLayoutOrSize(TqcCustomGridView* AView, TqcCustomGridChange* ALater) {
  auto* later = dynamic_cast<TqcCustomGridViewChange*>(ALater);
  if (!later) return false;
  if (!dynamic_cast<TqcGridLayoutChange*>(later) && !dynamic_cast<TqcGridSizeChange*>(later)) return false;
  // A null view stands for the whole grid and covers every view. Otherwise only details of the
  // later change's view are covered, not that view itself; for the same view, equal changes are
  // left to the merge.
  return later->GridView == nullptr || IsMasterOf(later->GridView, AView);
}

}  // namespace qcGridImpl

bool TqcGridLayoutChange::IsCoveredBy(TqcCustomGridChange* ALaterChange) {
  return qcGridImpl::CoveredByLayoutOrSize(GridView, ALaterChange);
}

// With a view, only that view is calculated again, within the bounds its site already has. Without
// one, the whole grid is calculated and its sites are repainted too.
void TqcGridLayoutChange::Execute() {
  TqcCustomGrid* grid = Control;
  if (GridView) {
    if (GridView->NeedsUpdate() && GridView->Site()) {
      TRect bounds = GridView->Site()->BoundsRect();
      if (!bounds.IsEmpty()) {
        GridView->ViewInfo()->Calculate(bounds);
        GridView->Painter()->Invalidate();
      }
    }
  } else if (grid && grid->ViewInfo()) {
    grid->ViewInfo()->Calculate();
    grid->Painter()->Invalidate(true);
  }
  // The event is raised even where the calculation was skipped, such as for a view whose site has
  // empty bounds.
  if (grid) grid->DoLayoutChanged(GridView);
}

bool TqcGridSizeChange::IsCoveredBy(TqcCustomGridChange* ALaterChange) {
  // data changes, the only ones that could cover a size change, never wait in the queue
  (void)ALaterChange;
  return false;
}

// Two changes of one view that differ in RelayoutSelf lead Execute down different branches, so
// neither may stand for the other.
bool TqcGridSizeChange::IsEqual(TqcCustomGridChange* AChange) {
  return TqcCustomGridViewChange::IsEqual(AChange) && static_cast<TqcGridSizeChange*>(AChange)->RelayoutSelf == RelayoutSelf;
}

size_t TqcGridSizeChange::EqualityHash() const {
  // The flag is mixed in as 1 or 2, in step with IsEqual.
  return qcGridImpl::HashCombine(TqcCustomGridViewChange::EqualityHash(), RelayoutSelf ? 1 : 2);
}

// Works upwards: the view drops its cached layout, then its master gets a size change of its own,
// until a view without a master asks the grid for a layout. A detail two masters deep thus
// invalidates three views before the grid is laid out. A change without a view starts at the
// active view.
void TqcGridSizeChange::Execute() {
  if (GridView) {
    if (!GridView->NeedsUpdate()) return;
    GridView->ViewInfoCache()->Invalidate(KeepMasterCaches);
    // The one case that stops here: the view is laid out again in place and its masters are not
    // told.
    if (RelayoutSelf && KeepMasterCaches) {
      GridView->LayoutChanged(true);
    } else if (TqcCustomGridView* master = GridView->MasterGridView()) {
      // When the master does not take the change, the view lays itself out so that the request is
      // not lost.
      if (!master->Changed(new TqcGridSizeChange(master, KeepMasterCaches, false))) GridView->LayoutChanged(true);
    } else if (GridView->Grid()) {
      GridView->Grid()->LayoutChanged();
    } else {
      GridView->LayoutChanged(true);
    }
  } else if (Control) {
    if (TqcCustomGridView* view = Control->ActiveView())
      view->Changed(new TqcGridSizeChange(view, KeepMasterCaches, false));
    else
      Control->LayoutChanged();
  }
}

void TqcGridViewChange::Execute() {
  if (!GridView || !GridView->Painter()) return;
  // An empty rectangle means the whole view.
  if (Rect.IsEmpty())
    GridView->Painter()->Invalidate();
  else
    GridView->Painter()->Invalidate(Rect);
}

void TqcGridControlFocusChange::Execute() {
  if (GridView && GridView->NeedsUpdate()) GridView->Controller()->ControlFocusChanged();
}

// Takes ownership of the changes: the ones dropped are deleted, the others are returned in their
// original order. The first pass removes equal changes, the second removes those that a later
// change covers. For a layout of view A followed by a layout of the whole grid, only the grid's
// change is left, as it covers the first.
std::vector<TqcCustomGridChange*> qcMergeGridChanges(std::vector<TqcCustomGridChange*> AChanges) {
  // equal changes: the first one stays; candidates are found by hash
  std::unordered_multimap<size_t, TqcCustomGridChange*> seen;
  std::vector<TqcCustomGridChange*> list;
  list.reserve(AChanges.size());
  for (TqcCustomGridChange* change : AChanges) {
    size_t hash = change->EqualityHash();
    bool merged = false;
    if (change->CanMergeEqual()) {
      auto range = seen.equal_range(hash);
      // An equal hash only makes a candidate; IsEqual decides.
      for (auto it = range.first; it != range.second && !merged; ++it) merged = it->second->IsEqual(change);
    }
    if (merged) {
      delete change;
      continue;
    }
    list.push_back(change);
    seen.emplace(hash, change);
  }
  // covering: walking from the end, every change seen so far lies later; per
  // view one change of each class stands for all (coverage depends only on the
  // later change's class and view), and a change is asked only about the
  // changes of the grid, its view and the view's masters
  struct TRep {
    std::type_index Type;
    TqcCustomGridChange* Change;
  };
  std::unordered_map<TqcCustomGridView*, std::vector<TRep>> reps;
  // One flag per change. Removal is only marked during the walk.
  std::vector<char> keep(list.size(), 1);
  auto coveredByKey = [&](TqcCustomGridChange* AChange, TqcCustomGridView* AKey) {
    auto it = reps.find(AKey);
    if (it == reps.end()) return false;
    for (const TRep& rep : it->second)
      if (AChange->IsCoveredBy(rep.Change)) return true;
    return false;
  };
  for (size_t i = list.size(); i-- > 0;) {
    TqcCustomGridChange* change = list[i];
    TqcCustomGridView* view = change->ChangeGridView();
    // The null key holds the changes of the whole grid, which can cover a change of any view. They
    // are asked before the chain of masters is walked.
    bool covered = coveredByKey(change, nullptr);
    if (!covered && view) {
      covered = coveredByKey(change, view);
      int depth = 0;
      for (TqcCustomGridView* m = view->MasterGridView(); !covered && m && depth < qcGridImpl::kMaxMasterDepth;
           m = m->MasterGridView(), ++depth)
        covered = coveredByKey(change, m);
    }
    // Not deleted yet: the change is still recorded below and may be asked about earlier ones, so
    // its memory must last until the walk is over.
    if (covered) keep[i] = 0;
    std::vector<TRep>& own = reps[view];
    std::type_index type(typeid(*change));
    // The walk goes backwards, so the one kept for each class and view is the latest in the queue.
    if (std::none_of(own.begin(), own.end(), [&](const TRep& r) { return r.Type == type; }))
      own.push_back(TRep{type, change});
  }
  std::vector<TqcCustomGridChange*> result;
  result.reserve(list.size());
  // Forwards again, so the surviving changes run in the order they were added.
  for (size_t i = 0; i < list.size(); ++i) {
    if (keep[i])
      result.push_back(list[i]);
    else
      delete list[i];
  }
  return result;
}

// ---------------------------------------------------------------- drag opening

bool TqcGridDragOpenInfoTab::IsEqual(const TqcCustomGridDragOpenInfo* AInfo) const {
  // Equal infos name the same level; StartDragOpening uses this to leave a running wait alone.
  return TqcCustomGridDragOpenInfo::IsEqual(AInfo) && static_cast<const TqcGridDragOpenInfoTab*>(AInfo)->Level == Level;
}

void TqcGridDragOpenInfoTab::Run() {
  if (Level) Level->SetActive(true);
}

// ---------------------------------------------------------------- grid controller

TqcGridController::TqcGridController(TqcCustomGrid* AControl) : TqcCustomGridHandler(AControl) {}

TqcGridController::~TqcGridController() {
  // The handler captures this controller, so it is taken off before the members are destroyed.
  if (FDragOpenTimer) FDragOpenTimer->OnTimer = nullptr;
}

void TqcGridController::FocusChanged() {
  if (TqcCustomGridView* view = Control->ActiveView())
    if (view->Controller()) view->Controller()->ControlFocusChanged();
}

// FocusChanged tells the view's controller directly. This one sends a change, whose Execute makes
// the same call, but only if the view needs updating then.
void TqcGridController::GridFocusChanged() {
  if (TqcCustomGridView* view = Control->ActiveView()) view->Changed(new TqcGridControlFocusChange(view));
}

// The caller owns the result. The hit test code identifies the class, which is what permits the
// static cast. Anything but a level tab gives null.
TqcCustomGridDragOpenInfo* TqcGridController::GetDragOpenInfo(TqcCustomGridHitTest* AHitTest) {
  if (AHitTest && AHitTest->HitTestCode() == TqcGridDetailsSiteTabHitTest::kHitTestCode)
    return new TqcGridDragOpenInfoTab(static_cast<TqcGridDetailsSiteTabHitTest*>(AHitTest)->Level);
  return nullptr;
}

// Each move over a tab starts or keeps the wait for it. Leaving the control, or moving off the
// tabs, yields no info and ends the wait. Accept is left as it came.
void TqcGridController::DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) {
  (void)Source, (void)Accept;
  if (!Control->DragOpening()) return;
  TqcCustomGridHitTest* hit = Control->ViewInfo()->GetHitTest(X, Y);
  std::unique_ptr<TqcCustomGridDragOpenInfo> info;
  if (State != dsDragLeave) info.reset(GetDragOpenInfo(hit));
  if (info)
    StartDragOpening(std::move(info));
  else
    StopDragOpening();
}

void TqcGridController::EndDrag(TObject* Target, int X, int Y) {
  (void)Target, (void)X, (void)Y;
  StopDragOpening();
}

void TqcGridController::StartDragOpening(std::unique_ptr<TqcCustomGridDragOpenInfo> AInfo) {
  // The same tab again: the wait goes on. Starting it anew on each mouse move would keep it from
  // ever running out while the mouse moves.
  if (FDragOpenInfo && FDragOpenInfo->IsEqual(AInfo.get())) return;
  FDragOpenInfo = std::move(AInfo);
  if (!FDragOpenTimer) {
    FDragOpenTimer = std::make_unique<TTimer>(nullptr);
    FDragOpenTimer->OnTimer = [this](TObject*) { DragOpenTimerFired(); };
  }
  // Switched off and on around the new interval, so the wait for a new tab begins from zero.
  FDragOpenTimer->SetEnabled(false);
  // a zero interval would never fire: no wait means the first tick
  FDragOpenTimer->SetInterval(UINT(std::max(1, Control->DragOpeningWaitTime())));
  FDragOpenTimer->SetEnabled(true);
}

void TqcGridController::StopDragOpening() {
  // the timer is only switched off: this may run inside its own tick
  if (FDragOpenTimer) FDragOpenTimer->SetEnabled(false);
  FDragOpenInfo.reset();
}

// The info is moved out first, because StopDragOpening clears the field. Run comes last:
// activating a level can lead into event code, and nothing of this controller is used after it.
void TqcGridController::DragOpenTimerFired() {
  std::unique_ptr<TqcCustomGridDragOpenInfo> info = std::move(FDragOpenInfo);
  StopDragOpening();
  if (info) info->Run();
}

void TqcGridController::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TqcCustomGridHitTest* hit = Control->ViewInfo()->GetHitTest(X, Y);
  // The element under the mouse handles the press itself; a hit on nothing has no view info.
  if (hit && hit->ViewInfo) hit->ViewInfo->MouseDown(hit, Button, Shift);
}

// ---------------------------------------------------------------- grid painter

TqcCanvas* TqcGridPainter::Canvas() const { return Control->qcCanvas(); }

void TqcGridPainter::PaintDetailsSite() {
  TqcCustomGridDetailsSiteViewInfo* site = Control->ViewInfo()->DetailsSiteViewInfo();
  if (site && site->IsVisible()) site->Paint(Canvas());
}

void TqcGridPainter::PaintBackground() { Canvas()->FillRect(Control->GetClientBounds(), Control->Color()); }

// Repaints the grid window, then the active view and the views of all levels below it. A view that
// has clones is a pattern, so its clones are repainted in its place.
void TqcGridPainter::Invalidate(bool AWithSites) {
  Control->Invalidate();
  std::function<void(TqcCustomGridView*)> repaint = [&](TqcCustomGridView* AView) {
    if (!AView) return;
    if (AView->CloneCount() > 0) {
      for (int i = 0; i < AView->CloneCount(); ++i) repaint(AView->Clones(i));
      return;
    }
    AView->Changed(new TqcGridViewChange(AView));
    if (TqcGridLevel* level = AView->Level())
      for (int i = 0; i < level->Count(); ++i) repaint(level->Items(i)->GridView());
  };
  repaint(Control->ActiveView());
  // Sites are windows of their own, so invalidating the grid window is not enough when they must
  // repaint as well.
  if (AWithSites)
    for (int i = 0; i < Control->ControlCount(); ++i)
      if (auto* site = dynamic_cast<TqcGridSite*>(Control->Controls(i))) site->Invalidate();
}

void TqcGridPainter::InvalidateRect(const TRect& R) { Control->InvalidateRect(R, false); }

void TqcGridPainter::Paint() {
  PaintDetailsSite();
  PaintBackground();
}

// ---------------------------------------------------------------- grid view info

TqcGridViewInfo::TqcGridViewInfo(TqcCustomGrid* AControl) : TqcCustomGridHandler(AControl) {
  CreateDetailsSiteViewInfo();
}

TqcGridViewInfo::~TqcGridViewInfo() { DestroyDetailsSiteViewInfo(); }

void TqcGridViewInfo::CreateDetailsSiteViewInfo() { FDetailsSiteViewInfo.reset(NewDetailsSiteViewInfo()); }

void TqcGridViewInfo::DestroyDetailsSiteViewInfo() { FDetailsSiteViewInfo.reset(); }

TqcCustomGridDetailsSiteViewInfo* TqcGridViewInfo::NewDetailsSiteViewInfo() {
  return new TqcGridTopDetailsSiteViewInfo(Control);
}

// The details site info is made anew each time, so a pointer to the former one is dead after this
// call. An invisible one is made but not calculated.
void TqcGridViewInfo::Calculate() {
  DestroyDetailsSiteViewInfo();
  CreateDetailsSiteViewInfo();
  TRect r = Control->GetClientBounds();
  if (FDetailsSiteViewInfo && FDetailsSiteViewInfo->IsVisible()) FDetailsSiteViewInfo->Calculate(r.Left, r.Top);
}

// Does not return null: a point outside the details site gives the "none" hit test. The callers
// use the result without freeing it.
TqcCustomGridHitTest* TqcGridViewInfo::GetHitTest(int X, int Y) {
  TqcCustomGridHitTest* hit = FDetailsSiteViewInfo ? FDetailsSiteViewInfo->GetHitTest(TPoint(X, Y)) : nullptr;
  return hit ? hit : TqcCustomGridHitTest::Instance<TqcGridNoneHitTest>(TPoint(X, Y));
}

// ---------------------------------------------------------------- level options and styles

const TTypeInfo* TypeInfo_TqcGridDetailTabsPosition() {
  static const TTypeInfo info = MakeEnumTypeInfo("TqcGridDetailTabsPosition", {"dtpNone", "dtpLeft", "dtpTop"});
  return &info;
}

const TClassInfo& TqcGridLevelOptions::StaticClassInfo() {
  // Built once, on the first call, and kept in a function-local static. The other class infos here
  // are made the same way.
  static const TClassInfo info = [] {
    using C = TqcGridLevelOptions;
    TPublisher<C> p;
    p.Int("DetailFrameColor", &C::DetailFrameColor, &C::SetDetailFrameColor, clDefault);
    p.Int("DetailFrameWidth", &C::DetailFrameWidth, &C::SetDetailFrameWidth);
    // The default width depends on the level, so no fixed default can be given as for the other
    // two properties; a function decides whether to store it.
    p.StoredWhen([](const C& c) { return c.IsDetailFrameWidthStored(); });
    p.Enum("DetailTabsPosition", TypeInfo_TqcGridDetailTabsPosition(), &C::DetailTabsPosition,
           &C::SetDetailTabsPosition, dtpNone);
    return p.Build("TqcGridLevelOptions", &TPersistent::StaticClassInfo());
  }();
  return info;
}

TPersistent* TqcGridLevelOptions::GetOwner() const { return FLevel; }

// Goes through the setters, so each value that really differs reports its change to the level. A
// source of another class is left to TPersistent.
void TqcGridLevelOptions::Assign(const TPersistent* Source) {
  if (auto* s = dynamic_cast<const TqcGridLevelOptions*>(Source)) {
    SetDetailFrameColor(s->DetailFrameColor());
    SetDetailFrameWidth(s->DetailFrameWidth());
    SetDetailTabsPosition(s->DetailTabsPosition());
  } else {
    TPersistent::Assign(Source);
  }
}

void TqcGridLevelOptions::SetDetailFrameColor(TColor Value) {
  if (FDetailFrameColor == Value) return;
  FDetailFrameColor = Value;
  // A colour moves nothing, so a layout change is enough. Width and tab position alter sizes and
  // pass true.
  if (FLevel) FLevel->Changed(false);
}

void TqcGridLevelOptions::SetDetailFrameWidth(int Value) {
  // Limited before the comparison, so setting -3 where the width is 0 counts as no change.
  if (Value < 0) Value = 0;
  if (FDetailFrameWidth == Value) return;
  FDetailFrameWidth = Value;
  if (FLevel) FLevel->Changed(true);
}

void TqcGridLevelOptions::SetDetailTabsPosition(TqcGridDetailTabsPosition Value) {
  if (FDetailTabsPosition == Value) return;
  FDetailTabsPosition = Value;
  if (FLevel) FLevel->Changed(true);
}

bool TqcGridLevelOptions::IsDetailFrameWidthStored() const {
  // The root level's default is 0, any other level's is 1. A width of 1 is therefore stored for
  // the root and left out for the others.
  int def = FLevel && FLevel->IsRoot() ? 0 : 1;
  return FDetailFrameWidth != def;
}

const TClassInfo& TqcGridLevelStyles::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TqcGridLevelStyles;
    TPublisher<C> p;
    p.Obj("Tab", &C::Tab, &C::SetTab, &TqcStyle::StaticClassInfo());
    p.Obj("TabsBackground", &C::TabsBackground, &C::SetTabsBackground, &TqcStyle::StaticClassInfo());
    return p.Build("TqcGridLevelStyles", &TqcStyles::StaticClassInfo());
  }();
  return info;
}

TqcGridLevelStyles::TqcGridLevelStyles(TPersistent* AOwner) : TqcStyles(AOwner) {}

// Null when the owner is not a level; the callers below test for it.
TqcGridLevel* TqcGridLevelStyles::Level() const { return dynamic_cast<TqcGridLevel*>(Owner()); }

void TqcGridLevelStyles::Assign(const TPersistent* Source) {
  if (auto* s = dynamic_cast<const TqcGridLevelStyles*>(Source)) {
    SetTab(s->Tab());
    SetTabsBackground(s->TabsBackground());
    OnGetTabStyle = s->OnGetTabStyle;
  }
  // Reached after the level's own styles are copied as well, so that the base class copies its
  // part in either case.
  TqcStyles::Assign(Source);
}

// The base values are set first, then overwritten from the look-and-feel painter. Without a grid
// the standard painter supplies the colours and the font is null. The tabs background gets no text
// colour of its own.
void TqcGridLevelStyles::GetDefaultViewParams(int AIndex, const void* AData, TqcViewParams& AParams) {
  TqcStyles::GetDefaultViewParams(AIndex, AData, AParams);
  TqcCustomGrid* grid = Level() ? Level()->Control() : nullptr;
  TqcLookAndFeelPainterClass painter = grid ? grid->GetLookAndFeelPainter() : qcPainter<TqcStandardLookAndFeelPainter>();
  AParams.Font = grid ? &grid->Font() : nullptr;
  if (AIndex == lsTab) {
    AParams.Color = painter->DefaultTabColor();
    AParams.TextColor = painter->DefaultTabTextColor();
  } else if (AIndex == lsTabsBackground) {
    AParams.Color = painter->DefaultTabsBackgroundColor();
  }
}

// The event may choose a style for one tab. Without a handler the style stays null and
// GetViewParams works from the index and the level.
void TqcGridLevelStyles::GetTabParams(TqcGridLevel* ATabLevel, TqcViewParams& AParams) {
  TqcStyle* style = nullptr;
  if (OnGetTabStyle) OnGetTabStyle(Level(), ATabLevel, style);
  GetViewParams(lsTab, ATabLevel, style, AParams);
}

void TqcGridLevelStyles::DoChanged(int AIndex) {
  (void)AIndex;
  // Reported as a size change, since a style can bring another font and with it other tab sizes.
  if (TqcGridLevel* level = Level()) level->Changed(true);
}

// ---------------------------------------------------------------- levels

const TClassInfo& TqcGridLevel::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TqcGridLevel;
    TPublisher<C> p;
    p.Str("Caption", &C::Caption, &C::SetCaption);
    p.Int("MaxDetailHeight", &C::MaxDetailHeight, &C::SetMaxDetailHeight, 0);
    p.Obj("Options", &C::Options, &C::SetOptions, &TqcGridLevelOptions::StaticClassInfo());
    p.Obj("Styles", &C::Styles, &C::SetStyles, &TqcGridLevelStyles::StaticClassInfo());
    p.Bool("Visible", &C::Visible, &C::SetVisible, 1);
    // A reference: streaming stores the view's name.
    p.Obj("GridView", &C::GridView, &C::SetGridView, &TqcCustomGridView::StaticClassInfo());
    return p.Build("TqcGridLevel", &TComponent::StaticClassInfo());
  }();
  return info;
}

TqcGridLevel::TqcGridLevel(TComponent* AOwner)
    : TComponent(AOwner),
      FOptions(std::make_unique<TqcGridLevelOptions>(this)),
      FStyles(std::make_unique<TqcGridLevelStyles>(this)) {}

// The flag goes up first, so that Changed and Remove on this level ask for no more layouts. The
// children go before the view, because each child's relation is held by this view's data
// controller and is freed through it. Only then does the level leave its parent.
TqcGridLevel::~TqcGridLevel() {
  FDestroyingLevel = true;
  while (!FItems.empty()) delete FItems.back();  // each one leaves the list as it goes
  SetGridView(nullptr);
  if (FParent) FParent->Remove(this);
  FVisibleItems.clear();
  FStyles.reset();
  FOptions.reset();
}

bool TqcGridLevel::IsRoot() const { return FControl && FControl->RootLevel() == this; }

bool TqcGridLevel::IsTop() const { return FParent && FParent->IsRoot(); }

bool TqcGridLevel::Active() const { return FControl && FControl->ActiveLevel() == this; }

// Only top levels can become active, so activating a deeper one does nothing. Deactivating passes
// null, and the grid then picks its first visible top level. If that is this same level, it stays
// active.
void TqcGridLevel::SetActive(bool Value) {
  if (Value == Active() || !FControl) return;
  if (!Value)
    FControl->SetActiveLevel(nullptr);
  else if (IsTop())
    FControl->SetActiveLevel(this);
}

// The root has no parent and gives -1.
int TqcGridLevel::Index() const {
  if (!FParent) return -1;
  auto& items = FParent->FItems;
  return int(std::find(items.begin(), items.end(), this) - items.begin());
}

// Counts visible siblings only and gives -1 for a hidden level. With the second of three levels
// hidden, the third has Index 2 and VisibleIndex 1.
int TqcGridLevel::VisibleIndex() const {
  if (!FParent) return -1;
  auto& items = FParent->FVisibleItems;
  auto it = std::find(items.begin(), items.end(), this);
  return it == items.end() ? -1 : int(it - items.begin());
}

// Looks at the Visible flags alone, from this level up to the root.
bool TqcGridLevel::IsVisibleInTree() const {
  for (const TqcGridLevel* l = this; l; l = l->FParent)
    if (!l->FVisible) return false;
  return true;
}

// Stricter than IsVisibleInTree: the top level above must also be the active one, since the others
// stand behind their tabs.
bool TqcGridLevel::IsShown() const {
  if (!FVisible) return false;
  if (!FParent) return true;
  if (IsTop() && !Active()) return false;
  return FParent->IsShown();
}

void TqcGridLevel::RebuildVisibleItems() {
  FVisibleItems.clear();
  for (TqcGridLevel* l : FItems)
    if (l->FVisible) FVisibleItems.push_back(l);
}

void TqcGridLevel::VisibleItemsChanged(TqcGridLevel* ALevel) {
  // Counted before the list is rebuilt, so the view learns the number both before and after.
  int oldCount = VisibleCount();
  RebuildVisibleItems();
  if (FGridView) FGridView->VisibleDetailsChanged(ALevel, oldCount, VisibleCount());
}

TqcGridLevel* TqcGridLevel::Add() {
  // The new level belongs to the grid's owner, usually a form, and not to the grid. GetChildren
  // passes on only components whose owner is the streamed root, so levels owned otherwise would be
  // missed.
  TComponent* owner = FControl ? FControl->Owner() : Owner();
  TqcGridLevel* level = GetItemClass()(owner);
  Add(level);
  return level;
}

// Moves the level here, out of any former parent. The control and parent are set and the visible
// list rebuilt before the relation is linked and an active level chosen, since both steps use
// them. Adding to the same parent again does nothing.
void TqcGridLevel::Add(TqcGridLevel* ALevel) {
  if (!ALevel || ALevel->FParent == this) return;
  if (ALevel->FParent) ALevel->FParent->Remove(ALevel);
  FItems.push_back(ALevel);
  ALevel->FControl = FControl;
  ALevel->FParent = this;
  RebuildVisibleItems();
  LinkChildRelation(ALevel);
  // The first visible level put under the root becomes active if none is yet. IsRoot already
  // proves that FControl is set.
  if (IsRoot() && !FControl->ActiveLevel() && !FVisibleItems.empty()) FControl->SetActiveLevel(FVisibleItems.front());
  Changed(true);
}

// The visible list is rebuilt before the active level is given up: SetActiveLevel(nullptr) takes
// the first visible level, which could otherwise be the one being removed. The relation is freed
// while this level still has its view.
void TqcGridLevel::Remove(TqcGridLevel* ALevel) {
  auto it = std::find(FItems.begin(), FItems.end(), ALevel);
  if (it == FItems.end()) return;
  bool wasActive = ALevel->Active();
  FItems.erase(it);
  RebuildVisibleItems();
  FreeChildRelation(ALevel);
  ALevel->FParent = nullptr;
  if (wasActive && FControl) FControl->SetActiveLevel(nullptr);
  if (!FDestroyingLevel) Changed(true);
}

// Makes the child's relation in this view's data controller if there is none yet, then points the
// child's view at it. A hidden child keeps its relation but its view is taken out of master mode.
// May be called again for the same child, as SetVisible does.
void TqcGridLevel::LinkChildRelation(TqcGridLevel* AChild) {
  if (!FGridView || !FGridView->DataController()) return;
  if (!AChild->FDataRelation) AChild->FDataRelation = FGridView->DataController()->GetRelations()->Add(AChild);
  if (TqcCustomGridView* detail = AChild->FGridView) {
    if (AChild->FVisible)
      detail->DataController()->SetMasterMode(AChild->FDataRelation, true);
    else
      detail->DataController()->SetMasterMode(nullptr, true);
  }
}

void TqcGridLevel::FreeChildRelation(TqcGridLevel* AChild) {
  TqcCustomDataRelation* relation = AChild->FDataRelation;
  if (!relation) return;
  // The level forgets the relation and its view is detached before the relation is freed below, so
  // that neither keeps a dead pointer.
  AChild->FDataRelation = nullptr;
  if (AChild->FGridView && AChild->FGridView->DataController())
    AChild->FGridView->DataController()->SetMasterMode(nullptr, true);
  if (!FGridView || !FGridView->DataController()) return;
  // the relation list frees its relations only all at once: the others are
  // made again and their details linked to the new ones
  TqcCustomDataRelationList* relations = FGridView->DataController()->GetRelations();
  // Example: with relations for levels A, B and C, freeing B collects A and C, clears all three
  // and makes two new ones.
  std::vector<TqcGridLevel*> others;
  for (int i = 0; i < relations->Count(); ++i)
    if (relations->Items(i) != relation)
      if (auto* level = dynamic_cast<TqcGridLevel*>(relations->Items(i)->Item())) others.push_back(level);
  relations->BeginUpdate();
  relations->Clear();
  // LinkChildRelation makes a relation only where the field is null, so the old pointers, dead
  // after Clear, must all go before the first one is linked again.
  for (TqcGridLevel* level : others) level->FDataRelation = nullptr;
  for (TqcGridLevel* level : others) LinkChildRelation(level);
  relations->EndUpdate();
}

// A hard change may alter sizes and goes through the view caches; a soft one only lays the grid
// out again. Without a grid, or while the level is being destroyed, nothing is sent.
void TqcGridLevel::Changed(bool AHard) {
  if (!FControl || FDestroyingLevel) return;
  if (AHard)
    FControl->SizeChanged();
  else
    FControl->LayoutChanged();
}

// Zero means no limit. With a maximum of 200, a height of 350 becomes 200 and a height of 120
// stays.
void TqcGridLevel::AdjustDetailHeight(int& AHeight) {
  if (FMaxDetailHeight != 0 && FMaxDetailHeight < AHeight) AHeight = FMaxDetailHeight;
}

void TqcGridLevel::SetCaption(const String& Value) {
  if (FCaption == Value) return;
  FCaption = Value;
  Changed(true);
}

void TqcGridLevel::SetMaxDetailHeight(int Value) {
  if (Value < 0) Value = 0;
  if (FMaxDetailHeight == Value) return;
  FMaxDetailHeight = Value;
  Changed(true);
}

// The parent's visible list is updated first, because hiding the active level makes the grid
// choose another from that list. A level that is shown becomes active only if the grid has no
// active one.
void TqcGridLevel::SetVisible(bool Value) {
  if (FVisible == Value) return;
  FVisible = Value;
  if (FParent) {
    FParent->VisibleItemsChanged(this);
    if (FParent->FGridView) FParent->LinkChildRelation(this);
  }
  if (!Value)
    SetActive(false);
  else if (FControl && !FControl->ActiveLevel())
    SetActive(true);
  Changed(true);
  // The focused view may belong to the level just hidden or to one below it, and then has to give
  // the focus up.
  if (FControl) FControl->CheckFocusedView();
}

// A view belongs to one level at a time, so it is first taken from its former level. Then the old
// view is unlinked, the new one linked to the parent's and children's relations, and last the
// focus passed on.
void TqcGridLevel::SetGridView(TqcCustomGridView* Value) {
  if (Value == FGridView) return;
  if (Value && Value->Level() && Value->Level() != this) Value->Level()->SetGridView(nullptr);
  TqcCustomGridView* old = FGridView;
  if (old) {
    old->BeginUpdate();
    // The children's relations live in the old view's data controller. They are freed while
    // FGridView still points to the old view, as FreeChildRelation reaches them through it.
    for (TqcGridLevel* child : FItems) FreeChildRelation(child);
    old->EndUpdate();
    old->SetLevel(nullptr);
  }
  FGridView = Value;
  if (Value) Value->SetControl(FControl);
  if (FParent) FParent->RebuildVisibleItems();
  // Keeps the new view's updates together until its level and relations are in place; the matching
  // EndUpdate comes after Changed.
  if (Value) Value->BeginUpdate();
  if (old && old->DataController()) old->DataController()->SetMasterMode(nullptr, true);
  if (Value) {
    Value->SetLevel(this);
    if (FParent) FParent->LinkChildRelation(this);
    for (TqcGridLevel* child : FItems) LinkChildRelation(child);
  }
  Changed(false);
  if (Value) Value->EndUpdate();
  TqcCustomGrid* grid = FControl;
  if (grid && !FDestroyingLevel) {
    if (Value) {
      // The new view gets the focus if it replaces the focused one, or if the level had no view
      // and nothing in the grid was focused. Otherwise the focus stays where it is.
      if ((!old && !grid->FocusedView()) || (old && grid->FocusedView() == old)) Value->SetFocused(true);
    } else if (old) {
      old->SetFocused(false);
    }
  }
  // A view that was shown by another grid returns to the one it belongs to, unless it is being
  // destroyed.
  if (old && !old->IsDestroying() && old->HomeControl() != old->Grid()) old->SetControl(old->HomeControl());
}

// Makes the view that shows the details of one master record: a clone of the level's view, or of
// the view the event names instead. A hidden level, or one without a pattern, gives null. The
// clone receives the pattern's settings and relations first and is then tied to the master
// relation.
TqcCustomGridView* TqcGridLevel::CreateLinkedView(TqcCustomDataRelation* AMasterRelation, int AMasterRecordIndex) {
  (void)AMasterRecordIndex;
  TqcCustomGridView* pattern = FGridView;
  if (OnGetGridView) OnGetGridView(this, nullptr, pattern);
  if (!pattern || !FVisible) return nullptr;
  TqcCustomGridView* clone = pattern->NewSameKind(FControl);
  clone->BeginUpdate();
  clone->SetAssigningPattern(true);
  clone->Assign(pattern);
  clone->SetAssigningPattern(false);
  clone->DataController()->GetRelations()->Assign(pattern->DataController()->GetRelations());
  clone->DataController()->SetMasterMode(AMasterRelation, false);
  clone->SetLevel(this);
  clone->CancelUpdate();
  // Registered with its pattern, so that walks such as TqcGridPainter::Invalidate reach it.
  pattern->AddClone(clone);
  return clone;
}

void TqcGridLevel::GetChildren(const std::function<void(TComponent*)>& AProc, TComponent* ARoot) const {
  // Direct children only; each level answers for the next depth itself. Levels owned by another
  // component than the streamed root are left out.
  for (TqcGridLevel* l : FItems)
    if (l->Owner() == ARoot) AProc(l);
}

// Depth first, each level ahead of its children: A with A1 and A2, followed by B, gives A, A1, A2,
// B. The level itself is not added.
void TqcGridLevel::GetLevels(std::vector<TqcGridLevel*>& AList) const {
  for (TqcGridLevel* l : FItems) {
    AList.push_back(l);
    l->GetLevels(AList);
  }
}

void TqcGridLevel::SetName(const String& Value) { TComponent::SetName(Value); }

// A top level names the grid as its parent, so the internal root level does not appear in streams.
// SetParentComponent does the reverse and puts a level whose parent is a grid under the root.
TComponent* TqcGridLevel::GetParentComponent() const {
  if (FParent && FParent->IsRoot()) return FControl;
  return FParent;
}

void TqcGridLevel::SetParentComponent(TComponent* Value) {
  if (auto* grid = dynamic_cast<TqcCustomGrid*>(Value))
    grid->RootLevel()->Add(this);
  else if (auto* level = dynamic_cast<TqcGridLevel*>(Value))
    level->Add(this);
}

// ---------------------------------------------------------------- view repository

const TClassInfo& TqcGridViewRepository::StaticClassInfo() {
  static const TClassInfo info = [] {
    TPublisher<TqcGridViewRepository> p;
    return p.Build("TqcGridViewRepository", &TComponent::StaticClassInfo());
  }();
  return info;
}

TqcGridViewRepository::TqcGridViewRepository(TComponent* AOwner) : TComponent(AOwner) {}

// The loop ends only because each view takes itself out of FItems while it is destroyed.
TqcGridViewRepository::~TqcGridViewRepository() {
  while (!FItems.empty()) delete FItems.back();
}

// A view in the list already is left alone. A new one starts without a master; linking it to a
// level sets that later.
void TqcGridViewRepository::AddItem(TqcCustomGridView* AView) {
  if (std::find(FItems.begin(), FItems.end(), AView) != FItems.end()) return;
  FItems.push_back(AView);
  AView->SetRepository(this);
  if (AView->DataController()) AView->DataController()->SetMasterMode(nullptr, true);
}

void TqcGridViewRepository::RemoveItem(TqcCustomGridView* AView) {
  auto it = std::find(FItems.begin(), FItems.end(), AView);
  if (it == FItems.end()) return;
  FItems.erase(it);
  AView->SetRepository(nullptr);
  // Changes waiting in the grid's queue point to the view, so they go when the view leaves.
  if (TqcCustomGrid* grid = AView->Grid()) grid->RemoveViewChanges(AView);
}

void TqcGridViewRepository::GetChildren(const std::function<void(TComponent*)>& AProc, TComponent* ARoot) const {
  for (TqcCustomGridView* v : FItems)
    if (v->Owner() == ARoot) AProc(v);
}

// ---------------------------------------------------------------- the grid

const TClassInfo& TqcCustomGrid::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TqcCustomGrid;
    TPublisher<C> p;
    p.Bool("DragOpening", &C::DragOpening, &C::SetDragOpening, 1);
    p.Int("DragOpeningWaitTime", &C::DragOpeningWaitTime, &C::SetDragOpeningWaitTime, 500);
    p.Bool("TabStop", &C::TabStop, &C::SetTabStop, 1);
    return p.Build("TqcCustomGrid", &TComponent::StaticClassInfo());
  }();
  return info;
}

const TClassInfo& TqcGrid::StaticClassInfo() {
  static const TClassInfo info = [] {
    TPublisher<TqcGrid> p;
    return p.Build("TqcGrid", &TqcCustomGrid::StaticClassInfo());
  }();
  return info;
}

TqcCustomGrid::TqcCustomGrid(TComponent* AOwner) : TqcControl(AOwner) {
  SetBorderStyle(qccbsDefault);
  // The grid's own window is not the tab stop. FTabStop keeps the published value, and SetTabStop
  // passes it on to the focused view's site.
  TWinControl::SetTabStop(false);
  // The root level is made by the grid and has no owner, so the destructor deletes it. It and the
  // handlers must exist before SetBounds, which can lead through BoundsChanged to a size change
  // that uses them.
  FRootLevel = GetLevelClass()(nullptr);
  FRootLevel->SetControl(this);
  FRootLevel->Options()->SetDetailFrameWidth(0);
  FRootLevel->Options()->SetDetailTabsPosition(dtpNone);
  CreateHandlers();
  SetBounds(Left(), Top(), 250, 200);
}

// The pending drag opening is stopped while the controller still exists. The levels go before the
// views, so that each level can unlink its view properly.
TqcCustomGrid::~TqcCustomGrid() {
  BeforeDestruction();
  FController->StopDragOpening();
  DestroyHandlers();
  delete FRootLevel;
  FRootLevel = nullptr;
  while (!FViews.empty()) delete FViews.back();  // each view leaves the list as it goes
  FNotifications.clear();
  // What is left in the queue is deleted without being run. The views have already removed their
  // own changes on the way out.
  for (TqcCustomGridChange* c : FChanges) delete c;
  FChanges.clear();
}

void TqcCustomGrid::CreateHandlers() {
  FController.reset(GetControllerClass()(this));
  FPainter.reset(GetPainterClass()(this));
  FViewInfo.reset(GetViewInfoClass()(this));
  FNavigatorNotifier = std::make_unique<TqcNavigatorControlNotifier>();
}

// In the reverse order of CreateHandlers.
void TqcCustomGrid::DestroyHandlers() {
  FNavigatorNotifier.reset();
  FViewInfo.reset();
  FPainter.reset();
  FController.reset();
}

TqcCustomGridView* TqcCustomGrid::ActiveView() const { return FActiveLevel ? FActiveLevel->GridView() : nullptr; }

TqcGridLevelOptions* TqcCustomGrid::RootLevelOptions() const { return FRootLevel->Options(); }

TqcGridLevelStyles* TqcCustomGrid::RootLevelStyles() const { return FRootLevel->Styles(); }

void TqcCustomGrid::SetTabStop(bool Value) {
  if (FTabStop == Value) return;
  FTabStop = Value;
  if (FFocusedView && FFocusedView->Site()) FFocusedView->Site()->TWinControl::SetTabStop(Value);
}

void TqcCustomGrid::SetActiveLevel(TqcGridLevel* Value) {
  if (Value == FActiveLevel) return;
  // Null means "choose one": the first visible top level takes over, unless there is none or the
  // grid is being destroyed.
  if (!Value && !IsDestroying() && FRootLevel && FRootLevel->VisibleCount() > 0) Value = FRootLevel->VisibleItems(0);
  // Tested again, because the level just chosen may be the one that is active already.
  if (Value == FActiveLevel) return;
  // Set before the calls below. SetFocusedView activates the level of its view, and that call ends
  // at once because the level is active by then.
  FActiveLevel = Value;
  SizeChanged();
  if (!IsLoading() && Value) DoActiveTabChanged(Value);
  SetFocusedView(Value ? Value->GridView() : nullptr);
}

// Looks for a living view to take the focus: the nearest master of the focused view, else the
// first one on a top level. Null if there is none.
TqcCustomGridView* TqcCustomGrid::FocusSubstitute() {
  int depth = 0;
  if (FFocusedView)
    for (TqcCustomGridView* m = FFocusedView->MasterGridView(); m && depth < qcGridImpl::kMaxMasterDepth;
         m = m->MasterGridView(), ++depth)
      if (!m->IsDestroying()) return m;
  for (int i = 0; i < FRootLevel->Count(); ++i) {
    TqcCustomGridView* v = FRootLevel->Items(i)->GridView();
    if (v && !v->IsDestroying()) return v;
  }
  return nullptr;
}

// Tells the old view, then the new one, then the listeners. A view that cannot take the focus is
// refused and the present one stays.
void TqcCustomGrid::SetFocusedView(TqcCustomGridView* Value) {
  if (Value && !Value->CanFocus()) return;
  if (Value == FFocusedView) return;
  // Clearing the focus while there is an active view, or focusing a view that is being destroyed,
  // leads to a substitute.
  if (!IsDestroying() && ((!Value && ActiveView()) || (Value && Value->IsDestroying()))) {
    Value = FocusSubstitute();
    if (Value == FFocusedView || (Value && !Value->CanFocus())) return;
  }
  // Each call out below can run code that destroys the grid. After each one the watch is asked
  // before any member is used.
  TqcDestroyWatch gone(this);
  TqcCustomGridView* prev = FFocusedView;
  FFocusedView = Value;
  if (prev) {
    bool wasFocused = IsFocused();
    prev->FocusChanged(false);
    if (gone.Gone()) return;
    // The old view's site may have held the keyboard focus. If the focus left the grid with it,
    // the grid's window takes it back.
    if (wasFocused && !IsFocused() && HandleAllocated() && CanFocus()) SetFocus();
  }
  if (gone.Gone()) return;
  // Telling the old view may have moved the focus elsewhere already. In that case the new view is
  // not told it has it.
  if (Value && FFocusedView == Value) {
    Value->FocusChanged(true);
    if (gone.Gone()) return;
    if (Value->Level() && FFocusedView == Value) Value->Level()->SetActive(true);
  } else if (!Value && IsFocused() && HandleAllocated() && CanFocus()) {
    SetFocus();
  }
  if (gone.Gone()) return;
  DoFocusedViewChanged(prev, FFocusedView);
}

// Called after levels change. A focused view that can no longer hold the focus gives it to the
// active view if that one can take it.
void TqcCustomGrid::CheckFocusedView() {
  if (!FFocusedView || FFocusedView->CanFocus()) return;
  TqcCustomGridView* active = ActiveView();
  if (active && active->CanFocus())
    SetFocusedView(active);
  else
    SetFocusedView(nullptr);
}

void TqcCustomGrid::AddView(TqcCustomGridView* AView) {
  if (std::find(FViews.begin(), FViews.end(), AView) != FViews.end()) return;
  FViews.push_back(AView);
  // A view starts without a master; LinkChildRelation sets one when its level is linked.
  if (AView->DataController()) AView->DataController()->SetMasterMode(nullptr, true);
}

void TqcCustomGrid::RemoveView(TqcCustomGridView* AView) {
  auto it = std::find(FViews.begin(), FViews.end(), AView);
  if (it == FViews.end()) return;
  FViews.erase(it);
  RemoveViewChanges(AView);
  if (FFocusedView == AView) {
    // Cleared directly: SetFocusedView would call FocusChanged on the view that is just leaving.
    // During the grid's own destruction no substitute is sought.
    FFocusedView = nullptr;
    if (!IsDestroying()) {
      TqcCustomGridView* substitute = ActiveView();
      if (substitute && substitute != AView && substitute->CanFocus()) SetFocusedView(substitute);
      DoFocusedViewChanged(AView, FFocusedView);
    }
  }
}

void TqcCustomGrid::AddChildComponent(TqcControlChildComponent* AComponent) {
  // A view read from a stream was made from its class alone: its handlers are
  // made before the grid takes it.
  if (auto* view = dynamic_cast<TqcCustomGridView*>(AComponent)) view->Initialize();
  TqcControl::AddChildComponent(AComponent);
  if (auto* view = dynamic_cast<TqcCustomGridView*>(AComponent)) AddView(view);
}

void TqcCustomGrid::RemoveChildComponent(TqcControlChildComponent* AComponent) {
  if (auto* view = dynamic_cast<TqcCustomGridView*>(AComponent)) RemoveView(view);
  TqcControl::RemoveChildComponent(AComponent);
}

void TqcCustomGrid::GetChildren(const std::function<void(TComponent*)>& AProc, TComponent* ARoot) const {
  for (TqcCustomGridView* v : FViews)
    if (v->Owner() == ARoot) AProc(v);
  FRootLevel->GetChildren(AProc, ARoot);
}

// ---------------------------------------------------------------- change queue

void TqcCustomGrid::RunChange(TqcCustomGridChange* AChange) {
  // Owns the change from here on, so it is deleted even if Execute throws or the grid is being
  // destroyed and it never runs.
  std::unique_ptr<TqcCustomGridChange> owned(AChange);
  if (IsDestroying()) return;
  // Changes are made without knowing their grid; Execute may rely on Control only because it is
  // set here.
  AChange->Control = this;
  AChange->Execute();
}

// Takes ownership in both cases. A change that cannot queue runs at once even while an update is
// open.
void TqcCustomGrid::AddChange(TqcCustomGridChange* AChange) {
  if (!AChange) return;
  if (AChange->CanQueue() && FChangesLockCount > 0) {
    FChanges.push_back(AChange);
    return;
  }
  RunChange(AChange);
}

// Updates nest: after two BeginUpdate calls the first EndUpdate only counts from 2 to 1, and the
// second runs the queue. A call without an open update is ignored.
void TqcCustomGrid::EndUpdate() {
  if (FChangesLockCount <= 0) return;
  if (--FChangesLockCount == 0) RunQueue();
}

void TqcCustomGrid::CancelUpdate() {
  if (FChangesLockCount <= 0) return;
  // Changes are thrown away only when the outermost update is cancelled. Inside another update
  // they stay in the queue for that one to decide.
  if (--FChangesLockCount == 0) {
    std::vector<TqcCustomGridChange*> changes;
    changes.swap(FChanges);
    for (TqcCustomGridChange* c : changes) delete c;
  }
}

// The queue is emptied into a local list first, so changes that arrive while it runs do not
// disturb the loop. FRunningChanges points to the list meanwhile, which lets RemoveViewChanges
// take out the changes of a view that goes away.
void TqcCustomGrid::RunQueue() {
  std::vector<TqcCustomGridChange*> pending;
  pending.swap(FChanges);
  std::vector<TqcCustomGridChange*> survivors = qcMergeGridChanges(std::move(pending));
  // A change may open and close an update itself and so start another run inside this one; the
  // outer list is put back at the end.
  std::vector<TqcCustomGridChange*>* outer = FRunningChanges;
  FRunningChanges = &survivors;
  TqcDestroyWatch gone(this);
  for (size_t i = 0; i < survivors.size(); ++i) {
    TqcCustomGridChange* change = survivors[i];
    if (!change) continue;
    // The slot is emptied first because RunChange deletes the change; otherwise the clean-up below
    // would delete it a second time.
    survivors[i] = nullptr;
    RunChange(change);
    if (gone.Gone()) break;
  }
  // Deletes what did not run because the grid was destroyed during the loop. The list is local, so
  // this is possible even then, while FRunningChanges is written only if the grid still exists.
  for (TqcCustomGridChange* c : survivors) delete c;
  if (!gone.Gone()) FRunningChanges = outer;
}

// Must run before a view's memory goes: both the waiting list and the running list refer to it by
// pointer.
void TqcCustomGrid::RemoveViewChanges(TqcCustomGridView* AView) {
  auto drop = [&](std::vector<TqcCustomGridChange*>& AList, bool AErase) {
    for (size_t i = 0; i < AList.size(); ++i)
      if (AList[i] && AList[i]->ChangeGridView() == AView) {
        delete AList[i];
        AList[i] = nullptr;
      }
    if (AErase) AList.erase(std::remove(AList.begin(), AList.end(), nullptr), AList.end());
  };
  drop(FChanges, true);
  // the running list keeps its positions: the loop over it skips the holes
  if (FRunningChanges) drop(*FRunningChanges, false);
}

// Drops the view's waiting changes and then closes one update. Changes of other views stay and run
// if that was the outermost update.
void TqcCustomGrid::CancelViewChanges(TqcCustomGridView* AView) {
  auto it = std::remove_if(FChanges.begin(), FChanges.end(), [&](TqcCustomGridChange* c) {
    if (c->ChangeGridView() != AView) return false;
    delete c;
    return true;
  });
  FChanges.erase(it, FChanges.end());
  EndUpdate();
}

void TqcCustomGrid::LayoutChanged() {
  // While a stream is read, nothing is laid out for each property; Loaded asks for one layout
  // afterwards.
  if (IsLoading()) return;
  AddChange(new TqcGridLayoutChange(nullptr));
}

void TqcCustomGrid::SizeChanged() {
  if (IsLoading()) return;
  AddChange(new TqcGridSizeChange(nullptr, false, false));
}

// ---------------------------------------------------------------- notifications and events

void TqcCustomGrid::AddNotification(TqcCustomGridNotification* ANotification) {
  if (std::find(FNotifications.begin(), FNotifications.end(), ANotification) == FNotifications.end())
    FNotifications.push_back(ANotification);
}

void TqcCustomGrid::RemoveNotification(TqcCustomGridNotification* ANotification) {
  FNotifications.erase(std::remove(FNotifications.begin(), FNotifications.end(), ANotification), FNotifications.end());
}

void TqcCustomGrid::SendNotifications(int AKind, void* AData) {
  // a listener may remove itself (or others) while it is told
  std::vector<TqcCustomGridNotification*> listeners = FNotifications;
  for (TqcCustomGridNotification* n : listeners) {
    // The loop runs over a copy, so a listener removed by an earlier one is still in it and has to
    // be skipped.
    if (std::find(FNotifications.begin(), FNotifications.end(), n) == FNotifications.end()) continue;
    // Supported kinds are a set of bits, one for each kind.
    if (n->SupportedKinds() & qcGnkBit(AKind)) n->Notify(AKind, AData);
  }
}

void TqcCustomGrid::DoActiveTabChanged(TqcGridLevel* ALevel) {
  if (OnActiveTabChanged) OnActiveTabChanged(this, ALevel);
}

void TqcCustomGrid::DoLayoutChanged(TqcCustomGridView* AGridView) {
  if (OnLayoutChanged) OnLayoutChanged(this, AGridView);
}

void TqcCustomGrid::DoFocusedViewChanged(TqcCustomGridView* APrevView, TqcCustomGridView* AView) {
  // No announcements while the grid is being destroyed. Otherwise each step may free the grid,
  // hence the checks between them.
  if (IsDestroying()) return;
  TqcDestroyWatch gone(this);
  if (FNavigatorNotifier) FNavigatorNotifier->RefreshNavigatorButtons();
  if (gone.Gone()) return;
  SendNotifications(gnkFocusedViewChanged);
  if (gone.Gone()) return;
  if (OnFocusedViewChanged) OnFocusedViewChanged(this, APrevView, AView);
}

// ---------------------------------------------------------------- navigator

IqcNavigator* TqcCustomGrid::ViewNavigator() const { return dynamic_cast<IqcNavigator*>(FFocusedView); }

// Null covers both no focused view and a view without navigator support. The questions then answer
// false, IsBof and IsEof included, and the commands do nothing.
bool TqcCustomGrid::CanDelete() { return ViewNavigator() && ViewNavigator()->CanDelete(); }
bool TqcCustomGrid::CanEdit() { return ViewNavigator() && ViewNavigator()->CanEdit(); }
bool TqcCustomGrid::CanInsert() { return ViewNavigator() && ViewNavigator()->CanInsert(); }
bool TqcCustomGrid::IsBof() { return ViewNavigator() && ViewNavigator()->IsBof(); }
bool TqcCustomGrid::IsBookmarkAvailable() { return ViewNavigator() && ViewNavigator()->IsBookmarkAvailable(); }
bool TqcCustomGrid::IsEditing() { return ViewNavigator() && ViewNavigator()->IsEditing(); }
bool TqcCustomGrid::IsEof() { return ViewNavigator() && ViewNavigator()->IsEof(); }

void TqcCustomGrid::ClearBookmark() {
  if (IqcNavigator* n = ViewNavigator()) n->ClearBookmark();
}

void TqcCustomGrid::DoAction(int AButtonIndex) {
  if (IqcNavigator* n = ViewNavigator()) n->DoAction(AButtonIndex);
}

// ---------------------------------------------------------------- window behaviour

bool TqcCustomGrid::IsFocused() {
  // The grid counts as focused when its own window has the focus or a focusable control inside it
  // does. The grid's own flag answers fastest, then the remembered answer, and the window search
  // comes last.
  if (FGridFocused) return true;
  // -1 means not known, 0 and 1 are answers. The memo counts only while FFocusMemoDepth is above
  // zero, and each focus message resets it.
  if (FFocusMemoDepth > 0 && FFocusMemo >= 0) return FFocusMemo != 0;
  auto ask = [this] {
    if (TqcControl::IsFocused()) return true;
    if (!HandleAllocated()) return false;
    HWND focus = GetFocus();
    if (!focus || !IsChild(Handle(), focus)) return false;
    TWinControl* control = FindControl(focus);
    if (!control || !control->CanFocus()) return false;
    // the focus is in the view's site as a rule
    if (auto* qc = qcGridCastLikely<TqcControl, TqcGridSite>(control)) return qc->IsFocused();
    return true;
  };
  bool focused = ask();
  if (FFocusMemoDepth > 0) FFocusMemo = focused ? 1 : 0;
  return focused;
}

// Renaming the grid renames its views and all its levels along with it: a prefix that equals the
// old name is replaced by the new one.
void TqcCustomGrid::SetName(const String& Value) {
  String oldName = Name();
  TqcControl::SetName(Value);
  if (SameText(oldName, Value) && oldName == Value) return;
  // The first name given: there is no old prefix to replace.
  if (oldName.empty()) return;
  std::vector<TComponent*> children(FViews.begin(), FViews.end());
  std::vector<TqcGridLevel*> levels;
  FRootLevel->GetLevels(levels);
  children.insert(children.end(), levels.begin(), levels.end());
  try {
    qcReplaceComponentsNamePrefix(Owner(), children, oldName, Value);
  } catch (...) {
    // If renaming the components fails, the grid takes its old name back before the error goes on.
    TqcControl::SetName(oldName);
    throw;
  }
}

void TqcCustomGrid::Loaded() {
  // The base call comes first, since LayoutChanged does nothing while the grid still counts as
  // loading.
  TqcControl::Loaded();
  BeginUpdate();
  LayoutChanged();
  EndUpdate();
}

void TqcCustomGrid::Paint() {
  TqcControl::Paint();
  FPainter->Paint();
}

TCursor TqcCustomGrid::GetCurrentCursor(int X, int Y) {
  TCursor cursor = FController->GetCursor(X, Y);
  // crDefault from the controller means it has no cursor of its own to show, so the control
  // decides.
  return cursor != crDefault ? cursor : TqcControl::GetCurrentCursor(X, Y);
}

void TqcCustomGrid::LookAndFeelChanged(TqcLookAndFeel* Sender, TqcLookAndFeelValues AChangedValues) {
  TqcControl::LookAndFeelChanged(Sender, AChangedValues);
  // A copy, so that a change of the view list during the calls does not upset the loop. The grid's
  // size change follows once all views have their new look.
  std::vector<TqcCustomGridView*> views = FViews;
  for (TqcCustomGridView* v : views) v->LookAndFeelChanged();
  SizeChanged();
}

TqcDragAndDropObjectClass TqcCustomGrid::GetDragAndDropObjectClass() {
  return FController->GetDragAndDropObjectClass();
}

void TqcCustomGrid::BoundsChanged() {
  TqcControl::BoundsChanged();
  SizeChanged();
}

void TqcCustomGrid::FocusChanged() {
  FFocusMemo = -1;
  TqcControl::FocusChanged();
  // The controller does not exist yet early in construction and is gone late in destruction.
  if (FController) FController->GridFocusChanged();
}

void TqcCustomGrid::WMSetFocus(TWMSetFocus& M) {
  // Set before the base call, so that code run from there already gets the right answer from
  // IsFocused. WMKillFocus does the same the other way round.
  FGridFocused = true;
  FFocusMemo = -1;
  TqcControl::WMSetFocus(M);
}

void TqcCustomGrid::WMKillFocus(TWMKillFocus& M) {
  FGridFocused = false;
  FFocusMemo = -1;
  TqcControl::WMKillFocus(M);
}

void TqcCustomGrid::KeyDown(Word& Key, TShiftState Shift) {
  // The base call may run an event handler that frees the grid, so the controller is used only if
  // the grid is still there. The other key, mouse and drag handlers follow the same pattern.
  TqcDestroyWatch gone(this);
  TqcControl::KeyDown(Key, Shift);
  if (!gone.Gone()) FController->KeyDown(Key, Shift);
}

void TqcCustomGrid::KeyPress(char32_t& Key) {
  TqcDestroyWatch gone(this);
  TqcControl::KeyPress(Key);
  if (!gone.Gone()) FController->KeyPress(Key);
}

void TqcCustomGrid::KeyUp(Word& Key, TShiftState Shift) {
  TqcDestroyWatch gone(this);
  TqcControl::KeyUp(Key, Shift);
  if (!gone.Gone()) FController->KeyUp(Key, Shift);
}

void TqcCustomGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TqcDestroyWatch gone(this);
  TqcControl::MouseDown(Button, Shift, X, Y);
  if (!gone.Gone()) FController->MouseDown(Button, Shift, X, Y);
}

void TqcCustomGrid::MouseMove(TShiftState Shift, int X, int Y) {
  TqcDestroyWatch gone(this);
  TqcControl::MouseMove(Shift, X, Y);
  if (gone.Gone()) return;
  FController->MouseMove(Shift, X, Y);
  if (gone.Gone()) return;
  // hot tracking of the level tabs
  TqcCustomGridHitTest* hit = FViewInfo->GetHitTest(X, Y);
  // A cell that has captured the mouse gets every move, wherever the mouse is. Otherwise the
  // element under it does.
  if (auto* cell = dynamic_cast<TqcCustomGridCellViewInfo*>(MouseCaptureObject()))
    cell->MouseMove(hit, Shift);
  else if (hit && hit->ViewInfo)
    hit->ViewInfo->MouseMove(hit, Shift);
}

void TqcCustomGrid::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TqcDestroyWatch gone(this);
  TqcControl::MouseUp(Button, Shift, X, Y);
  if (gone.Gone()) return;
  FController->MouseUp(Button, Shift, X, Y);
  if (gone.Gone()) return;
  // Listeners hear of the context menu when the right button is released, after the usual
  // handling.
  if (Button == mbRight) SendNotifications(gnkContextMenu);
}

void TqcCustomGrid::DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) {
  TqcDestroyWatch gone(this);
  TqcControl::DragOver(Source, X, Y, State, Accept);
  if (!gone.Gone()) FController->DragOver(Source, X, Y, State, Accept);
}

void TqcCustomGrid::DragDrop(TObject* Source, int X, int Y) {
  // The wait for opening a tab ends before the drop is handled, so that no level switches by timer
  // during it.
  FController->EndDrag(Source, X, Y);
  TqcControl::DragDrop(Source, X, Y);
}

// ---------------------------------------------------------------- start-up

void qcGridInitialize() {
  // The controls and styles the grid builds on come first, then the classes streams can name, then
  // the parts for the filter popup, the customization form and the kinds of view.
  qcInitializeControls();
  qcStylesInitialize();
  // by name: each class's information is built when a stream first names it
  RegisterClass("TqcGridLevel", &TqcGridLevel::StaticClassInfo);
  RegisterClass("TqcGrid", &TqcGrid::StaticClassInfo);
  RegisterClass("TqcGridViewRepository", &TqcGridViewRepository::StaticClassInfo);
  qcInitializeGridFilterPopup();
  qcInitializeGridTableCustomizationForm();
  qcInitializeGridTableView();
  qcInitializeGridBandedTableView();
  qcInitializeGridCardView();
  qcInitializeGridDBTableView();
}

// The kinds of view are closed in the reverse order of their start.
void qcGridFinalize() {
  qcFinalizeGridDBTableView();
  qcFinalizeGridCardView();
  qcFinalizeGridBandedTableView();
  qcFinalizeGridTableView();
  try {
    // An exception here is swallowed so that it does not escape during shutdown.
    qcFreeGridHitTests();
  } catch (...) {
  }
}
