// Grid popup menu tests: a table view of the history kind with every part
// shown (group-by box, header, indicator, footer, group footers), popup
// menus that record where they were asked to open instead of running, and
// synthetic right-clicks through the window system's input.
#pragma once

#include <algorithm>
#include <vector>

#include "grid/qcGridPopupMenu.h"
#include "test_grid_table_keys_fixture.h"

namespace qcgridpopuptest {

// A popup menu that records its popups instead of running a menu loop.
class TRecordingMenu : public TPopupMenu {
public:
  TRecordingMenu(TComponent* AOwner, std::vector<String>* ALog, const String& AName)
      : TPopupMenu(AOwner), FLog(ALog), FTag(AName) {}
  void Popup(int X, int Y) override {
    LastX = X;
    LastY = Y;
    FLog->push_back(FTag);
  }
  int LastX = 0, LastY = 0;

private:
  std::vector<String>* FLog;
  String FTag;
};

class QcGridPopupMenuTest : public qcgridtablekeys::QcGridTableViewTest {
protected:
  void SetUp() override {
    QcGridTableViewTest::SetUp();
    qcInitializeGridPopupMenu();
  }
  void TearDown() override {
    // the component listens to the grid: it goes before the form takes the grid
    delete gridMenu;
    gridMenu = nullptr;
    QcGridTableViewTest::TearDown();
  }
  // History rows grouped by Site, expanded, with every part of the view shown.
  void MakeFull(int ASites = 2, int APerSite = 2) {
    MakeView({"Timestamp", "Action", "Site"}, HistoryRows(ASites, APerSite), [](TqcGridTableView* v) {
      ConfigureHistory(v);
      v->OptionsView()->SetGroupByBox(true);
      v->OptionsView()->SetIndicator(true);
      v->OptionsView()->SetFooter(true);
      v->OptionsView()->SetGroupFooters(gfVisibleWhenExpanded);
    });
    Data()->Groups()->FullExpand();
    Pump();
  }
  // A grid popup menu on the grid; its built-in menus log their class name
  // when they open.
  TqcGridPopupMenu* MakeGridMenu() {
    gridMenu = new TqcGridPopupMenu(nullptr);
    gridMenu->SetGrid(grid);
    HookBuiltIns();
    return gridMenu;
  }
  void HookBuiltIns() {
    for (TComponent* builtIn : gridMenu->BuiltInPopupMenus())
      if (auto* menu = dynamic_cast<TPopupMenu*>(builtIn))
        menu->OnPopup = [this, menu](TObject*) { shown.push_back(menu->ClassName()); };
  }
  TPopupMenu* BuiltIn(const char* AClassName) const {
    return dynamic_cast<TPopupMenu*>(gridMenu->FindBuiltInPopupMenu(AClassName));
  }
  TRecordingMenu* NewMenu(const String& AName) { return new TRecordingMenu(form, &shown, AName); }
  TqcPopupMenuInfo* AddInfo(TComponent* AMenu, TqcGridViewHitTypes AHitTypes, TqcCustomGridView* AView) {
    TqcPopupMenuInfo* info = gridMenu->PopupMenus()->Add();
    info->SetGridView(AView);
    info->SetHitTypes(AHitTypes);
    info->SetPopupMenu(AMenu);
    return info;
  }

  // The first point of the site (scanned in small steps) where the view
  // answers a hit of ACode; (-1, -1) when there is none.
  TPoint FindHit(int ACode) {
    Pump();
    TRect client = view->Site()->ClientRect();
    for (int y = client.Top + 1; y < client.Bottom; y += 2)
      for (int x = client.Left + 1; x < client.Right; x += 3) {
        TqcCustomGridHitTest* hit = Layout()->GetHitTestAt(TPoint(x, y));
        if (hit && hit->HitTestCode() == ACode) return TPoint(x, y);
      }
    return TPoint(-1, -1);
  }
  // A right-click; AKeys are typed into a menu that opens (Escape by default,
  // so that a real menu closes again).
  void RightClickScreen(const TPoint& S, std::vector<Word> AKeys = {VK_ESCAPE}) {
    InputMouseMove(S.X, S.Y);
    Pump();
    InputMouseButton(ibRight, true);
    InputMouseButton(ibRight, false);
    for (Word key : AKeys) InputKeyStroke(key);
    Pump();
  }
  void RightClick(const TPoint& P, std::vector<Word> AKeys = {VK_ESCAPE}) {
    RightClickScreen(view->Site()->ClientToScreen(P), std::move(AKeys));
  }

  TqcGridPopupMenu* gridMenu = nullptr;
  std::vector<String> shown;
};

}  // namespace qcgridpopuptest
