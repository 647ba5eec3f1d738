// A small grid view for the grid tests: fixed-height records, one cell per
// record, laid out and drawn by the cell bases; a form with a grid on the
// offscreen display, antialiasing off and the window system's manual clock.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "controls/qcData.h"
#include "grid/qcGridDetailsSite.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Windows.h"

namespace qcgridtest {

class TTestGridView;

class TTestDataController : public TqcDataController, public IqcGridDataController {
public:
  explicit TTestDataController(TComponent* AOwner) : TqcDataController(AOwner) {}
  void GetFakeComponentLinks(std::vector<TComponent*>&) override {}
  TqcCustomGridView* GetGridView() override;
};

class TTestRecordHitTest : public TqcCustomGridViewHitTest {
  QC_GRID_HITTEST(TTestRecordHitTest, 1000)
public:
  int RecordIndex = -1;
};

// One record: its text in one cell, a line below, hot when the pointer is over it.
class TTestRecordCell : public TqcCustomGridViewCellViewInfo {
public:
  TTestRecordCell(TqcCustomGridViewInfo* AViewInfo, int ARecordIndex)
      : TqcCustomGridViewCellViewInfo(AViewInfo), RecordIndex(ARecordIndex) {}
  TTestGridView* View() const;
  int RecordIndex;
  TqcCustomGridHitTestClass GetHitTestClass() override { return qcHitTestClass<TTestRecordHitTest>(); }
  void InitHitTest(TqcCustomGridHitTest* AHitTest) override {
    TqcCustomGridViewCellViewInfo::InitHitTest(AHitTest);
    static_cast<TTestRecordHitTest*>(AHitTest)->RecordIndex = RecordIndex;
  }
  bool HasHotTrack() override { return true; }
  bool IsPressable() override;
  bool IsToggle() override;
  int BorderWidth(TqcBorder) override { return 1; }
  TColor BorderColor(TqcBorder) override { return LookAndFeelPainter()->DefaultGridLineColor(); }

protected:
  String GetText() override;
  TqcBorders GetBorders() override { return qcBorderBit(bBottom) | qcBorderBit(bRight); }
  void GetViewParams(TqcViewParams& AParams) override;
};

class TTestViewInfo : public TqcCustomGridViewInfo {
public:
  using TqcCustomGridViewInfo::TqcCustomGridViewInfo;
  TTestGridView* View() const;
  void DestroyViewInfos(bool) override { FCells.clear(); }
  void DoCalculate() override;
  int GetHeight(int AWidth, int AAvailableHeight, bool& AFits) override;
  int CellCount() override { return int(FCells.size()); }
  TqcCustomGridCellViewInfo* Cells(int I) override { return FCells.at(size_t(I)).get(); }
  int CalculateCount = 0;

private:
  std::vector<std::unique_ptr<TTestRecordCell>> FCells;
};

class TTestViewPainter : public TqcCustomGridPainter {
public:
  using TqcCustomGridPainter::TqcCustomGridPainter;
  void PaintContent() override;
};

// The creation order of the handlers, by name.
extern std::vector<String>* gHandlerLog;

class TTestGridView : public TqcCustomGridView {
  QM_DECLARE_CLASSINFO()
public:
  explicit TTestGridView(TComponent* AOwner = nullptr) : TqcCustomGridView(AOwner) {}
  std::vector<String> Records;
  int RecordHeight = 20;
  bool PressableCells = false;
  bool ToggleCells = false;

  TqcCustomGridControllerClass GetControllerClass() override;
  TqcCustomDataControllerClass GetDataControllerClass() override;
  TqcCustomGridPainterClass GetPainterClass() override;
  TqcCustomGridViewDataClass GetViewDataClass() override;
  TqcCustomGridViewInfoClass GetViewInfoClass() override;
  TqcCustomGridViewInfoCacheClass GetViewInfoCacheClass() override;
  void ConnectDataController() override;
  TTestViewInfo* TestViewInfo() const { return static_cast<TTestViewInfo*>(ViewInfo()); }
};

// A form with a grid; views come with levels of their own.
class QcGridTest : public ::testing::Test {
protected:
  void SetUp() override {
    Application();
    qcGridInitialize();
    SetAntialiasing(false);
    SetManualClock(true);
    form = new TForm(nullptr);
    form->SetBounds(100, 100, 420, 320);
    form->SetBorderStyle(bsNone);
    grid = new TqcGrid(form);
    grid->SetParent(form);
    grid->SetBounds(10, 10, 400, 300);
  }
  void TearDown() override {
    delete form;
    form = nullptr;
    SetManualClock(false);
    InputAppDeactivated();
    Pump();
    SetAntialiasing(true);
  }
  static void Pump() { ProcessPendingMessages(); }
  void ShowForm() {
    form->Show();
    Pump();
    SetActiveWindow(form->Handle());
    Pump();
  }
  // A new top level with a view of ARecords records.
  TTestGridView* AddView(const String& ACaption, int ARecords = 5, TqcGridLevel* AParent = nullptr) {
    TqcGridLevel* level = (AParent ? AParent : grid->RootLevel())->Add();
    level->SetCaption(ACaption);
    auto* view = qcCreateGridView<TTestGridView>(form);
    for (int i = 0; i < ARecords; ++i) view->Records.push_back(ACaption + " record " + IntToStr(i + 1));
    level->SetGridView(view);
    return view;
  }
  TForm* form = nullptr;
  TqcGrid* grid = nullptr;
};

}  // namespace qcgridtest
