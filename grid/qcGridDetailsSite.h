// The area in which the views of a level's child levels appear: for the root
// level it is the grid's client area (the top details site). With tabs on the
// left or on top, each visible child level gets a tab and the active child's
// view fills the rest, inside a frame of the level's frame width and colour.
#pragma once

#include <memory>
#include <vector>

#include "grid/qcGridCustomView.h"

class TqcCustomGridDetailsSiteTabsViewInfo;
class TqcGridDetailsSitePainter;

class TqcCustomGridDetailsSiteViewInfo : public TqcComponent {
public:
  explicit TqcCustomGridDetailsSiteViewInfo(TqcGridLevel* ALevel);
  ~TqcCustomGridDetailsSiteViewInfo() override;
  String ClassName() const override { return "TqcCustomGridDetailsSiteViewInfo"; }

  virtual int GetFullHeight() { return FFullHeight; }
  virtual int GetFullWidth() = 0;
  virtual int GetAvailableHeight() { return GetMaxHeight(); }
  virtual TColor GetBackgroundColor();
  virtual TRect GetClientBounds();
  virtual int GetMinWidth() { return 100; }
  virtual int GetMinHeight() { return 200; }
  virtual TColor GetFrameColor();
  virtual int GetFrameWidth();
  virtual TqcLookAndFeelPainterClass LookAndFeelPainter() = 0;
  virtual int GetMaxHeight() { return 2147483647; }
  virtual TqcCustomGridDetailsSiteTabsViewInfo* NewTabsViewInfo();
  virtual bool IsActiveViewUsable();
  virtual TqcCustomGridView* FindActiveView() = 0;
  virtual TqcGridLevel* ActiveLevel() = 0;
  virtual bool IsVisible() { return true; }
  virtual TqcControl* Control() = 0;
  virtual TqcCanvas* Canvas();
  // The height the site needs: the view's, the frame and the tabs, capped.
  int CalculateHeight();
  virtual void Calculate(int ALeft, int ATop);
  virtual TqcCustomGridHitTest* GetHitTest(const TPoint& P);
  virtual void VisibilityChanged(bool AVisible);
  // A click on a level's tab: the grid's top site makes the level active.
  virtual void ActivateLevel(TqcGridLevel* ALevel);
  void Paint(TqcCanvas* ACanvas);

  TqcGridLevel* Level() const { return FLevel; }
  TqcCustomGridView* ActiveView();
  TqcCustomGridDetailsSiteTabsViewInfo* TabsViewInfo() const { return FTabsViewInfo.get(); }
  TRect Bounds;
  bool ActiveViewFitted = true;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  int FFullHeight = 0;

private:
  void MakeTabs();
  TqcGridLevel* FLevel;
  TqcCustomGridView* FActiveView = nullptr;
  bool FActiveViewFound = false;
  std::unique_ptr<TqcCustomGridDetailsSiteTabsViewInfo> FTabsViewInfo;
  bool FTabsMade = false;
};

// The root level's site: answers from the grid.
class TqcGridTopDetailsSiteViewInfo : public TqcCustomGridDetailsSiteViewInfo {
public:
  explicit TqcGridTopDetailsSiteViewInfo(TqcCustomGrid* AGrid);
  String ClassName() const override { return "TqcGridTopDetailsSiteViewInfo"; }
  int GetFullWidth() override;
  int GetFullHeight() override;
  TqcLookAndFeelPainterClass LookAndFeelPainter() override;
  TqcCustomGridView* FindActiveView() override;
  TqcGridLevel* ActiveLevel() override;
  bool IsVisible() override;
  TqcControl* Control() override { return FGrid; }
  TColor GetBackgroundColor() override;
  TqcCustomGrid* Grid() const { return FGrid; }

private:
  TqcCustomGrid* FGrid;
};

// ---------------------------------------------------------------- tabs

class TqcGridDetailsSiteTabHitTest : public TqcCustomGridHitTest {
  QC_GRID_HITTEST(TqcGridDetailsSiteTabHitTest, 50)
public:
  TqcGridLevel* Level = nullptr;
};

class TqcCustomGridDetailsSiteTabViewInfo;

class TqcCustomGridDetailsSiteTabsViewInfo : public TObject {
public:
  explicit TqcCustomGridDetailsSiteTabsViewInfo(TqcCustomGridDetailsSiteViewInfo* ASiteViewInfo);
  ~TqcCustomGridDetailsSiteTabsViewInfo() override;
  String ClassName() const override { return "TqcCustomGridDetailsSiteTabsViewInfo"; }
  virtual TqcCustomGridDetailsSiteTabViewInfo* NewTab(TqcGridLevel* ALevel) = 0;
  virtual bool IsVertical() const = 0;
  // The painter's position code and the border set of the tab area.
  virtual int PositionCode() const = 0;
  virtual TqcBorders AreaBorders() const = 0;
  // The tabs area inside the site's bounds (before the content reserve).
  virtual TRect CalculateBounds(const TRect& ASiteBounds) = 0;
  // What the content gives up to the tabs.
  virtual void ReserveContent(TRect& AContent) = 0;
  virtual void Calculate(const TRect& ASiteBounds);
  int TabCount() const { return int(FTabs.size()); }
  TqcCustomGridDetailsSiteTabViewInfo* Tabs(int I) const { return FTabs.at(size_t(I)).get(); }
  TqcCustomGridDetailsSiteViewInfo* SiteViewInfo() const { return FSiteViewInfo; }
  TqcCustomGridHitTest* GetHitTest(const TPoint& P);
  int MaxTabWidth();
  int MaxTabHeight();
  int TabsLength();
  TRect Bounds;

protected:
  void CreateTabs();

private:
  // The largest width or height of the tabs, measured once.
  int MaxTabMeasure(int& ACache, bool AWidth);
  TqcCustomGridDetailsSiteViewInfo* FSiteViewInfo;
  std::vector<std::unique_ptr<TqcCustomGridDetailsSiteTabViewInfo>> FTabs;
  int FMaxTabWidth = -1, FMaxTabHeight = -1;
};

class TqcGridDetailsSiteLeftTabsViewInfo : public TqcCustomGridDetailsSiteTabsViewInfo {
public:
  using TqcCustomGridDetailsSiteTabsViewInfo::TqcCustomGridDetailsSiteTabsViewInfo;
  String ClassName() const override { return "TqcGridDetailsSiteLeftTabsViewInfo"; }
  TqcCustomGridDetailsSiteTabViewInfo* NewTab(TqcGridLevel* ALevel) override;
  bool IsVertical() const override { return true; }
  int PositionCode() const override { return 3; }
  TqcBorders AreaBorders() const override { return 11; }
  TRect CalculateBounds(const TRect& ASiteBounds) override;
  void ReserveContent(TRect& AContent) override;
};

class TqcGridDetailsSiteTopTabsViewInfo : public TqcCustomGridDetailsSiteTabsViewInfo {
public:
  using TqcCustomGridDetailsSiteTabsViewInfo::TqcCustomGridDetailsSiteTabsViewInfo;
  String ClassName() const override { return "TqcGridDetailsSiteTopTabsViewInfo"; }
  TqcCustomGridDetailsSiteTabViewInfo* NewTab(TqcGridLevel* ALevel) override;
  bool IsVertical() const override { return false; }
  int PositionCode() const override { return 2; }
  TqcBorders AreaBorders() const override { return 7; }
  TRect CalculateBounds(const TRect& ASiteBounds) override;
  void ReserveContent(TRect& AContent) override;
};

class TqcCustomGridDetailsSiteTabViewInfo : public TqcCustomGridCellViewInfo {
public:
  TqcCustomGridDetailsSiteTabViewInfo(TqcCustomGridDetailsSiteTabsViewInfo* ATabsViewInfo, TqcGridLevel* ALevel);
  String ClassName() const override { return "TqcCustomGridDetailsSiteTabViewInfo"; }
  TqcCustomGridDetailsSiteTabsViewInfo* TabsViewInfo() const { return FTabsViewInfo; }
  TqcGridLevel* Level() const { return FLevel; }
  int VisibleIndex() const { return FVisibleIndex; }
  bool IsActive();
  // Whether the tab before or after this one is the active one.
  bool IsNeighbourActive(int ADelta);
  int CalculateWidth() override;
  int CalculateHeight() override;
  TqcCustomGridHitTestClass GetHitTestClass() override { return qcHitTestClass<TqcGridDetailsSiteTabHitTest>(); }
  void InitHitTest(TqcCustomGridHitTest* AHitTest) override;
  TqcCustomGridCellPainterClass GetPainterClass() override;
  TqcControl* GetControl() override { return FTabsViewInfo->SiteViewInfo()->Control(); }
  bool HasHotTrack() override { return true; }
  void MouseDown(TqcCustomGridHitTest* AHitTest, TMouseButton Button, TShiftState Shift) override;
  // What the painter draws: pressed for the active tab, else the cell's state.
  TqcButtonState PaintState();
  TRect TextBoundsForPaint();

protected:
  String GetText() override;
  void GetViewParams(TqcViewParams& AParams) override;
  TAlignment GetAlignmentHorz() override { return taCenter; }

private:
  TqcCustomGridDetailsSiteTabsViewInfo* FTabsViewInfo;
  TqcGridLevel* FLevel;
  int FVisibleIndex;
};

class TqcGridDetailsSiteTabPainter : public TqcCustomGridCellPainter {
public:
  using TqcCustomGridCellPainter::TqcCustomGridCellPainter;
  String ClassName() const override { return "TqcGridDetailsSiteTabPainter"; }
  void Paint() override;
};

class TqcGridDetailsSitePainter : public TObject {
public:
  TqcGridDetailsSitePainter(TqcCanvas* ACanvas, TqcCustomGridDetailsSiteViewInfo* AViewInfo)
      : Canvas(ACanvas), ViewInfo(AViewInfo) {}
  String ClassName() const override { return "TqcGridDetailsSitePainter"; }
  virtual void DrawFrame();
  virtual void DrawBackground();
  virtual void DrawTabs();
  virtual void Paint();
  TqcCanvas* Canvas;
  TqcCustomGridDetailsSiteViewInfo* ViewInfo;
};
