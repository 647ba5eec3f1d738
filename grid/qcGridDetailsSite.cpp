/*
 * Lays out, hit-tests and paints the area that shows a level's child views: optional tabs, a frame
 * and the active view inside it. Calculate sets the bounds, places the tabs in them and gives the
 * view what the tabs and the frame leave. The tabs and the active view are looked up once and then
 * kept, so a site does not follow later changes to either. Painting works from the bounds of the
 * last Calculate, and its steps depend on order, because the frame and the tabs cut their own
 * areas out of the clip region before the background is filled.
 */
#include "grid/qcGridDetailsSite.h"

#include <algorithm>

#include "controls/qcLookAndFeelPaintersTabs.h"
#include "grid/qcGridViewData.h"

// ---------------------------------------------------------------- details site

TqcCustomGridDetailsSiteViewInfo::TqcCustomGridDetailsSiteViewInfo(TqcGridLevel* ALevel)
    : TqcComponent(nullptr), FLevel(ALevel) {}

TqcCustomGridDetailsSiteViewInfo::~TqcCustomGridDetailsSiteViewInfo() {
  // The tabs hold a plain pointer to this site, so they go while it is still whole. The view may
  // outlive the site and must then no longer notify it.
  FTabsViewInfo.reset();
  if (FActiveView) FActiveView->RemoveFreeNotification(this);
}

void TqcCustomGridDetailsSiteViewInfo::Notification(TComponent* AComponent, TOperation Operation) {
  TqcComponent::Notification(AComponent, Operation);
  // FActiveViewFound stays true, so once the view is gone ActiveView returns null and does not
  // search again.
  if (Operation == opRemove && AComponent == FActiveView) FActiveView = nullptr;
}

TqcCustomGridView* TqcCustomGridDetailsSiteViewInfo::ActiveView() {
  // The search waits for the first use because FindActiveView is pure virtual and cannot be called
  // from the base constructor. The flag is separate from the pointer so that a search that found
  // nothing is remembered too.
  if (!FActiveViewFound) {
    FActiveViewFound = true;
    FActiveView = FindActiveView();
    if (FActiveView) FActiveView->FreeNotification(this);
  }
  return FActiveView;
}

// Callers ask this before they use the view's ViewInfo: the view may be missing, in destruction or
// without a layout object.
bool TqcCustomGridDetailsSiteViewInfo::IsActiveViewUsable() {
  TqcCustomGridView* view = ActiveView();
  return view && !view->IsDestroying() && view->ViewInfo();
}

TColor TqcCustomGridDetailsSiteViewInfo::GetBackgroundColor() {
  TqcControl* control = Control();
  return control ? control->Color() : clBtnFace;
}

TColor TqcCustomGridDetailsSiteViewInfo::GetFrameColor() {
  TColor color = FLevel->Options()->DetailFrameColor();
  // The default colour is a marker, not a colour to paint with; the painter supplies the real one.
  return color == clDefault ? LookAndFeelPainter()->DefaultFrameColor() : color;
}

int TqcCustomGridDetailsSiteViewInfo::GetFrameWidth() { return FLevel->Options()->DetailFrameWidth(); }

TqcCustomGridDetailsSiteTabsViewInfo* TqcCustomGridDetailsSiteViewInfo::NewTabsViewInfo() {
  switch (FLevel->Options()->DetailTabsPosition()) {
    case dtpLeft: return new TqcGridDetailsSiteLeftTabsViewInfo(this);
    case dtpTop: return new TqcGridDetailsSiteTopTabsViewInfo(this);
    // Null stands for a site without tabs, which is why the users of FTabsViewInfo test it first.
    default: return nullptr;
  }
}

TqcCanvas* TqcCustomGridDetailsSiteViewInfo::Canvas() {
  TqcControl* control = Control();
  return control ? control->GetActiveCanvas() : nullptr;
}

// What is left for the view. With bounds (0, 0, 400, 300), top tabs that reserve 24 and a frame of
// 1, the result is (1, 25, 399, 299).
TRect TqcCustomGridDetailsSiteViewInfo::GetClientBounds() {
  TRect r = Bounds;
  if (FTabsViewInfo) FTabsViewInfo->ReserveContent(r);
  int frame = GetFrameWidth();
  InflateRect(r, -frame, -frame);
  // A site narrower or lower than its two frame sides gives an empty rectangle, not a reversed
  // one.
  if (r.Right < r.Left) r.Right = r.Left;
  if (r.Bottom < r.Top) r.Bottom = r.Top;
  return r;
}

void TqcCustomGridDetailsSiteViewInfo::MakeTabs() {
  // A null tabs object is a valid result, so a flag, not the pointer, records that the tabs were
  // made.
  if (FTabsMade) return;
  FTabsMade = true;
  FTabsViewInfo.reset(NewTabsViewInfo());
}

int TqcCustomGridDetailsSiteViewInfo::CalculateHeight() {
  // the tabs take their room from the height too
  MakeTabs();
  int width = GetFullWidth();
  int frame = GetFrameWidth();
  int tabsHeight = 0;
  TRect probe(0, 0, width, 0);
  if (FTabsViewInfo) {
    // The 1000 is only a provisional bottom, there so that top tabs can push Top down and their
    // height can be read from it. Left tabs move Left instead: tabsHeight stays 0 and the width
    // shrinks. With a width of 500, left tabs that reserve 81 and a frame of 1, the view is
    // measured at 417.
    TRect content(0, 0, width, 1000);
    FTabsViewInfo->ReserveContent(content);
    tabsHeight = content.Top;
    probe = content;
  }
  int clientWidth = probe.Width() - 2 * frame;
  int needed;
  if (IsActiveViewUsable()) {
    bool fits = true;
    needed = ActiveView()->ViewInfo()->GetHeight(clientWidth, GetAvailableHeight(), fits);
    ActiveViewFitted = fits;
  } else {
    needed = GetMinHeight();
    ActiveViewFitted = true;
  }
  needed += 2 * frame + tabsHeight;
  // The result is the capped height, while FFullHeight keeps the uncapped need. A view of 300 with
  // a frame of 1 and tabs of 24 needs 326; under a maximum of 250 the result is 250 and
  // FFullHeight is 326.
  int result = std::min(needed, GetMaxHeight());
  if (!ActiveViewFitted) result = std::min(result, GetAvailableHeight());
  result = std::max(result, 0);
  FFullHeight = std::max(result, needed);
  return result;
}

void TqcCustomGridDetailsSiteViewInfo::Calculate(int ALeft, int ATop) {
  MakeTabs();
  // Unless GetFullHeight is overridden it returns FFullHeight, so CalculateHeight has to run
  // before this. Bounds must be set before the tabs and the view are placed, as both are measured
  // from it.
  Bounds = TRect(ALeft, ATop, ALeft + GetFullWidth(), ATop + GetFullHeight());
  if (FTabsViewInfo) FTabsViewInfo->Calculate(Bounds);
  if (IsActiveViewUsable()) ActiveView()->ViewInfo()->Calculate(GetClientBounds());
}

TqcCustomGridHitTest* TqcCustomGridDetailsSiteViewInfo::GetHitTest(const TPoint& P) {
  if (FTabsViewInfo)
    if (TqcCustomGridHitTest* hit = FTabsViewInfo->GetHitTest(P)) return hit;
  if (IsActiveViewUsable()) {
    TqcCustomGridView* view = ActiveView();
    TRect site = view->Site()->BoundsRect();
    // The view counts from its own site's corner: with the site at (10, 30), the point (25, 50)
    // becomes (15, 20).
    if (PtInRect(site, P)) return view->ViewInfo()->GetHitTestAt(TPoint(P.X - site.Left, P.Y - site.Top));
  }
  return nullptr;
}

void TqcCustomGridDetailsSiteViewInfo::VisibilityChanged(bool AVisible) {
  if (IsActiveViewUsable()) ActiveView()->ViewInfo()->SetSiteVisible(AVisible);
}

void TqcCustomGridDetailsSiteViewInfo::ActivateLevel(TqcGridLevel* ALevel) { ALevel->SetActive(true); }

void TqcCustomGridDetailsSiteViewInfo::Paint(TqcCanvas* ACanvas) {
  TqcGridDetailsSitePainter painter(ACanvas, this);
  painter.Paint();
}

// ---------------------------------------------------------------- top details site

TqcGridTopDetailsSiteViewInfo::TqcGridTopDetailsSiteViewInfo(TqcCustomGrid* AGrid)
    : TqcCustomGridDetailsSiteViewInfo(AGrid->RootLevel()), FGrid(AGrid) {}

int TqcGridTopDetailsSiteViewInfo::GetFullWidth() { return FGrid->GetClientBounds().Width(); }

// The size comes straight from the grid, so the top site can be laid out without CalculateHeight.
int TqcGridTopDetailsSiteViewInfo::GetFullHeight() { return FGrid->GetClientBounds().Height(); }

TqcLookAndFeelPainterClass TqcGridTopDetailsSiteViewInfo::LookAndFeelPainter() { return FGrid->GetLookAndFeelPainter(); }

TqcCustomGridView* TqcGridTopDetailsSiteViewInfo::FindActiveView() { return FGrid->ActiveView(); }

TqcGridLevel* TqcGridTopDetailsSiteViewInfo::ActiveLevel() { return FGrid->ActiveLevel(); }

bool TqcGridTopDetailsSiteViewInfo::IsVisible() { return !FGrid->IsDestroying(); }

TColor TqcGridTopDetailsSiteViewInfo::GetBackgroundColor() { return FGrid->Color(); }

// ---------------------------------------------------------------- tabs

TqcCustomGridDetailsSiteTabsViewInfo::TqcCustomGridDetailsSiteTabsViewInfo(
    TqcCustomGridDetailsSiteViewInfo* ASiteViewInfo)
    : FSiteViewInfo(ASiteViewInfo) {}

TqcCustomGridDetailsSiteTabsViewInfo::~TqcCustomGridDetailsSiteTabsViewInfo() = default;

void TqcCustomGridDetailsSiteTabsViewInfo::CreateTabs() {
  // Every measuring method calls this first, so the tabs exist whichever is called first. NewTab
  // is virtual, which rules out making them in the constructor.
  if (!FTabs.empty()) return;
  TqcGridLevel* level = FSiteViewInfo->Level();
  for (int i = 0; i < level->VisibleCount(); ++i)
    FTabs.push_back(std::unique_ptr<TqcCustomGridDetailsSiteTabViewInfo>(NewTab(level->VisibleItems(i))));
}

int TqcCustomGridDetailsSiteTabsViewInfo::MaxTabMeasure(int& ACache, bool AWidth) {
  CreateTabs();
  // A negative cache means not measured yet. Without tabs the maximum becomes 0, and later changes
  // of caption or font do not alter a measured value.
  if (ACache < 0) {
    ACache = 0;
    for (auto& t : FTabs) ACache = std::max(ACache, AWidth ? t->CalculateWidth() : t->CalculateHeight());
  }
  return ACache;
}

int TqcCustomGridDetailsSiteTabsViewInfo::MaxTabWidth() { return MaxTabMeasure(FMaxTabWidth, true); }

int TqcCustomGridDetailsSiteTabsViewInfo::MaxTabHeight() { return MaxTabMeasure(FMaxTabHeight, false); }

int TqcCustomGridDetailsSiteTabsViewInfo::TabsLength() {
  CreateTabs();
  int length = 4;
  for (auto& t : FTabs) length += IsVertical() ? t->CalculateHeight() : t->CalculateWidth();
  return length;
}

void TqcCustomGridDetailsSiteTabsViewInfo::Calculate(const TRect& ASiteBounds) {
  CreateTabs();
  Bounds = CalculateBounds(ASiteBounds);
  TqcLookAndFeelPainterClass painter = FSiteViewInfo->LookAndFeelPainter();
  int offset = qcTabOffset(painter);
  // A single tab has no neighbour to lie over, so it gets no overlap.
  int overlap = FTabs.size() > 1 ? qcTabOverlap(painter) : 0;
  int pos = IsVertical() ? Bounds.Top + 2 : Bounds.Left + 2;
  for (auto& tab : FTabs) {
    bool active = tab->IsActive();
    if (IsVertical()) {
      int h = tab->CalculateHeight();
      int right = Bounds.Right - 4;
      // Left tabs share the width of the widest one and so line up on the content's side.
      int w = MaxTabWidth();
      TRect r(right - w, pos, right + (active ? 1 : 0), pos + h);
      // a tab keeps its whole width so that its caption fits; one that is
      // not active stands back from the content
      if (!active) OffsetRect(r, -offset, 0);
      if (active) InflateRect(r, 0, overlap);
      tab->Calculate(r);
      pos += h;
    } else {
      int w = tab->CalculateWidth();
      int bottom = Bounds.Bottom - 4;
      int h = MaxTabHeight();
      // Take two tabs 50 and 60 wide and 23 high, the first active, with offset and overlap both 2
      // and Bounds from (0, 0) to a bottom of 30. The active tab starts as (2, 3, 52, 27) and
      // widens to (0, 3, 54, 27); the other is (52, 5, 112, 26). The position advances by the
      // plain width, so the active tab covers its neighbour's edge, and its extra pixel at the
      // bottom reaches into the content.
      TRect r(pos, bottom - h, pos + w, bottom + (active ? 1 : 0));
      if (!active) r.Top += offset;
      if (active) InflateRect(r, overlap, 0);
      tab->Calculate(r);
      pos += w;
    }
  }
}

TqcCustomGridHitTest* TqcCustomGridDetailsSiteTabsViewInfo::GetHitTest(const TPoint& P) {
  // the active tab lies over its neighbours
  for (auto& tab : FTabs)
    if (tab->IsActive())
      if (TqcCustomGridHitTest* hit = tab->GetHitTest(P)) return hit;
  for (auto& tab : FTabs)
    if (TqcCustomGridHitTest* hit = tab->GetHitTest(P)) return hit;
  return nullptr;
}

TqcCustomGridDetailsSiteTabViewInfo* TqcGridDetailsSiteLeftTabsViewInfo::NewTab(TqcGridLevel* ALevel) {
  return new TqcCustomGridDetailsSiteTabViewInfo(this, ALevel);
}

// The same width sum as in ReserveContent, and the two must stay equal. With two tabs, the widest
// 80, and an overlap of 2, the area is 87 wide.
TRect TqcGridDetailsSiteLeftTabsViewInfo::CalculateBounds(const TRect& ASiteBounds) {
  int width = MaxTabWidth() + 5;
  if (TabCount() > 1) width += qcTabOverlap(SiteViewInfo()->LookAndFeelPainter());
  return TRect(ASiteBounds.Left, ASiteBounds.Top, ASiteBounds.Left + width, ASiteBounds.Bottom);
}

void TqcGridDetailsSiteLeftTabsViewInfo::ReserveContent(TRect& AContent) {
  int width = MaxTabWidth() + 5;
  if (TabCount() > 1) width += qcTabOverlap(SiteViewInfo()->LookAndFeelPainter());
  // The content starts 4 before the end of the tabs area, exactly where Calculate ends the
  // inactive tabs. A change to one of these 4s needs the same change in the other. The minimum
  // keeps Left from passing Right on a narrow site.
  AContent.Left = std::min(AContent.Right, AContent.Left + width - 4);
}

TqcCustomGridDetailsSiteTabViewInfo* TqcGridDetailsSiteTopTabsViewInfo::NewTab(TqcGridLevel* ALevel) {
  return new TqcCustomGridDetailsSiteTabViewInfo(this, ALevel);
}

TRect TqcGridDetailsSiteTopTabsViewInfo::CalculateBounds(const TRect& ASiteBounds) {
  int height = MaxTabHeight() + 5;
  if (TabCount() > 1) height += qcTabOverlap(SiteViewInfo()->LookAndFeelPainter());
  return TRect(ASiteBounds.Left, ASiteBounds.Top, ASiteBounds.Right, ASiteBounds.Top + height);
}

// Like the left tabs, but on the height: with a single tab 23 high the area takes 28 and the
// content gives up 24.
void TqcGridDetailsSiteTopTabsViewInfo::ReserveContent(TRect& AContent) {
  int height = MaxTabHeight() + 5;
  if (TabCount() > 1) height += qcTabOverlap(SiteViewInfo()->LookAndFeelPainter());
  AContent.Top = std::min(AContent.Bottom, AContent.Top + height - 4);
}

// ---------------------------------------------------------------- one tab

TqcCustomGridDetailsSiteTabViewInfo::TqcCustomGridDetailsSiteTabViewInfo(
    TqcCustomGridDetailsSiteTabsViewInfo* ATabsViewInfo, TqcGridLevel* ALevel)
    : FTabsViewInfo(ATabsViewInfo), FLevel(ALevel), FVisibleIndex(ALevel->VisibleIndex()) {}

// Asked of the site each time, so a change of the active level shows without new tabs.
bool TqcCustomGridDetailsSiteTabViewInfo::IsActive() { return FTabsViewInfo->SiteViewInfo()->ActiveLevel() == FLevel; }

bool TqcCustomGridDetailsSiteTabViewInfo::IsNeighbourActive(int ADelta) {
  int index = FVisibleIndex + ADelta;
  // The first and last tabs have a missing neighbour, and Tabs would throw for an index out of
  // range. The index relies on CreateTabs adding the tabs in visible order.
  if (index < 0 || index >= FTabsViewInfo->TabCount()) return false;
  return FTabsViewInfo->Tabs(index)->IsActive();
}

String TqcCustomGridDetailsSiteTabViewInfo::GetText() { return FLevel->Caption(); }

void TqcCustomGridDetailsSiteTabViewInfo::GetViewParams(TqcViewParams& AParams) {
  // The styles belong to the level that owns the site; the tab's own level only says which tab is
  // meant.
  TqcGridLevel* owner = FTabsViewInfo->SiteViewInfo()->Level();
  owner->Styles()->GetTabParams(FLevel, AParams);
  // The font stays null when there is no control either, so users of Params.Font must test it.
  if (!AParams.Font) AParams.Font = GetControl() ? &GetControl()->Font() : nullptr;
}

// The 10 is the 5 on each side that TextBoundsForPaint takes off again.
int TqcCustomGridDetailsSiteTabViewInfo::CalculateWidth() { return TextWidth() - 4 + 10; }

int TqcCustomGridDetailsSiteTabViewInfo::CalculateHeight() {
  // Params.Font is read below, so the parameters have to be worked out first.
  CalculateParams();
  TqcCanvas* canvas = GetCanvas();
  if (!canvas) return 10;
  if (Params.Font) canvas->SetFont(Params.Font);
  // A fixed sample with a capital and a descender gives tabs with the same font the same height,
  // whatever their captions.
  return canvas->TextHeight("Qq") + 10;
}

void TqcCustomGridDetailsSiteTabViewInfo::InitHitTest(TqcCustomGridHitTest* AHitTest) {
  TqcCustomGridCellViewInfo::InitHitTest(AHitTest);
  // The cast holds because GetHitTestClass names this very class.
  static_cast<TqcGridDetailsSiteTabHitTest*>(AHitTest)->Level = FLevel;
}

TqcCustomGridCellPainterClass TqcCustomGridDetailsSiteTabViewInfo::GetPainterClass() {
  return [](TqcCanvas* C, TqcCustomGridCellViewInfo* V) { return new TqcGridDetailsSiteTabPainter(C, V); };
}

void TqcCustomGridDetailsSiteTabViewInfo::MouseDown(TqcCustomGridHitTest* AHitTest, TMouseButton Button,
                                                    TShiftState Shift) {
  TqcCustomGridCellViewInfo::MouseDown(AHitTest, Button, Shift);
  // Activating the level is the last step, so nothing of this tab is used after it.
  if (Button == mbLeft) FTabsViewInfo->SiteViewInfo()->ActivateLevel(FLevel);
}

TqcButtonState TqcCustomGridDetailsSiteTabViewInfo::PaintState() {
  // Being active wins over the cell's own state, so the active tab looks pressed even under the
  // mouse.
  return qcGridCellStateToButtonState(IsActive() ? int(gcsPressed) : State());
}

TRect TqcCustomGridDetailsSiteTabViewInfo::TextBoundsForPaint() {
  TRect r = Bounds;
  r.Left += 5;
  r.Right -= 5;
  return r;
}

void TqcGridDetailsSiteTabPainter::Paint() {
  auto* tab = static_cast<TqcCustomGridDetailsSiteTabViewInfo*>(ViewInfo);
  TqcLookAndFeelPainterClass painter = tab->TabsViewInfo()->SiteViewInfo()->LookAndFeelPainter();
  bool vertical = tab->TabsViewInfo()->IsVertical();
  TqcBorders borders = qcAllBorders;
  // a tab next to the active one leaves the shared edge to the active tab
  if (!tab->IsActive()) {
    if (tab->IsNeighbourActive(-1)) borders &= TqcBorders(~qcBorderBit(vertical ? bTop : bLeft));
    if (tab->IsNeighbourActive(1)) borders &= TqcBorders(~qcBorderBit(vertical ? bBottom : bRight));
  }
  qcDrawTab(painter, *Canvas, tab->Bounds, borders, tab->PaintState(), tab->TabsViewInfo()->PositionCode(),
            tab->Params.Color);
  if (!tab->Text.empty()) {
    if (tab->Params.Font) Canvas->SetFont(tab->Params.Font);
    Canvas->GetFont().SetColor(tab->Params.TextColor);
    // A clear brush keeps the text from filling over the tab's face; it goes back to solid below
    // because the canvas is shared with later painting.
    Canvas->GetBrush().SetStyle(bsClear);
    TRect text = tab->TextBoundsForPaint();
    if (!tab->IsActive() && !vertical) text.Top += 1;  // the lower face of a tab that stands back
    // A master row's site is a window inside the grid's: a disabled grid
    // leaves the site's own flag set, so the windows around it count too.
    Canvas->DrawText(tab->Text, text, qcAlignHCenter | qcAlignVCenter | qcSingleLine | qcShowEndEllipsis,
                     qcControlEnabledWithParents(tab->GetControl()));
    Canvas->GetBrush().SetStyle(bsSolid);
  }
}

// ---------------------------------------------------------------- site painter

void TqcGridDetailsSitePainter::DrawFrame() {
  int width = ViewInfo->GetFrameWidth();
  if (width == 0) return;
  TRect r = ViewInfo->GetClientBounds();
  // GetClientBounds has the frame already taken off, so growing it by the width gives back the
  // frame's outer edge: (1, 25, 399, 299) becomes (0, 24, 400, 300) for a width of 1.
  InflateRect(r, width, width);
  Canvas->FrameRect(r, ViewInfo->GetFrameColor(), width);
  InflateRect(r, -width, -width);
  TRect outer = r;
  InflateRect(outer, width, width);
  // what comes next paints only inside the frame
  auto region = std::make_unique<TqcRegion>(outer);
  // Only the ring between the two rectangles leaves the clip region, so the tabs outside the frame
  // can still be painted.
  region->Combine(TqcRegion(r), roSubtract);
  Canvas->SetClipRegion(std::move(region), roSubtract);
}

void TqcGridDetailsSitePainter::DrawBackground() {
  TRect client = ViewInfo->GetClientBounds();
  TqcCustomGridView* view = ViewInfo->IsActiveViewUsable() ? ViewInfo->ActiveView() : nullptr;
  // A site without a parent is not on screen and covers nothing, so the background is filled then
  // too.
  if (view && view->Site() && view->Site()->Parent()) return;  // the view's site covers it
  Canvas->FillRect(client, ViewInfo->GetBackgroundColor());
}

void TqcGridDetailsSitePainter::DrawTabs() {
  TqcCustomGridDetailsSiteTabsViewInfo* tabs = ViewInfo->TabsViewInfo();
  if (!tabs) return;
  TqcViewParams params;
  ViewInfo->Level()->Styles()->GetViewParams(lsTabsBackground, nullptr, nullptr, params);
  TRect area = tabs->Bounds;
  qcDrawTabsArea(ViewInfo->LookAndFeelPainter(), *Canvas, area, tabs->AreaBorders(), tabs->PositionCode(), params.Color);
  // inactive tabs first, the active one over its neighbours
  for (int i = 0; i < tabs->TabCount(); ++i)
    if (!tabs->Tabs(i)->IsActive()) tabs->Tabs(i)->Paint(Canvas);
  for (int i = 0; i < tabs->TabCount(); ++i)
    if (tabs->Tabs(i)->IsActive()) tabs->Tabs(i)->Paint(Canvas);
  // The tabs area reaches a few pixels into the content, and without this the background would be
  // filled over that strip.
  Canvas->ExcludeClipRect(area);
}

void TqcGridDetailsSitePainter::Paint() {
  DrawFrame();
  DrawTabs();
  DrawBackground();
  // With the whole site out of the clip region, what the caller paints next on this canvas cannot
  // cover it.
  Canvas->ExcludeClipRect(ViewInfo->Bounds);
}
