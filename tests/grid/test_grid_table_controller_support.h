// A small table-like view for the controller tests: unbound text records of
// fixed (or given) heights, one cell per visible item side by side, laid out
// from the controller's top record, with the Up and Down keys a table view
// adds; a form with a grid around it on the offscreen display, the manual
// clock, and the window system's input to type and click with.
#pragma once

#include <memory>
#include <vector>

#include "editors/qcTextEdit.h"
#include "grid/qcGridCustomTableView.h"
#include "grid/qcGridTableController.h"
#include "grid_test_support.h"
#include "platform/gui/Dialogs.h"

namespace qcgridtabletest {

class TTableView;
class TTableRecordViewInfo;

class TTableItem : public TqcCustomGridTableItem {
public:
  using TqcCustomGridTableItem::TqcCustomGridTableItem;
  String ClassName() const override { return "TTableItem"; }
};

// The arrow keys of a table view: the focus moves a record; the selection
// follows through the key selection rules.
class TTableController : public TqcCustomGridTableController {
public:
  using TqcCustomGridTableController::TqcCustomGridTableController;
  void DoKeyDown(Word& Key, TShiftState Shift) override;
};

class TTableCell : public TqcCustomGridViewCellViewInfo, public IqcGridTableEditCell {
public:
  TTableCell(TTableRecordViewInfo* ARecordViewInfo, TqcCustomGridTableItem* AItem);
  TqcCustomGridHitTestClass GetHitTestClass() override { return qcHitTestClass<TqcGridRecordCellHitTest>(); }
  void InitHitTest(TqcCustomGridHitTest* AHitTest) override;
  int BorderWidth(TqcBorder) override { return 1; }
  TColor BorderColor(TqcBorder) override { return LookAndFeelPainter()->DefaultGridLineColor(); }
  TRect GetEditBounds() override { return GetContentBounds(); }
  void EditingStarted() override { ++EditingStartedCount; }
  TqcCustomGridRecord* GridRecord() const;
  TTableRecordViewInfo* RecordViewInfo;
  TqcCustomGridTableItem* Item;
  int EditingStartedCount = 0;

protected:
  String GetText() override;
  TqcBorders GetBorders() override { return qcBorderBit(bBottom) | qcBorderBit(bRight); }
  void GetViewParams(TqcViewParams& AParams) override;
};

class TTableRecordViewInfo : public TqcCustomGridRecordViewInfo {
public:
  TTableRecordViewInfo(TqcCustomGridRecordsViewInfo* ARecordsViewInfo, TqcCustomGridRecord* ARecord);
  TqcCustomGridCellViewInfo* GetCellViewInfoByItem(TqcCustomGridTableItem* AItem) override;
  std::vector<std::unique_ptr<TTableCell>> Cells;

protected:
  void DoCalculate() override;
};

class TTableRecordsViewInfo : public TqcCustomGridRecordsViewInfo {
public:
  using TqcCustomGridRecordsViewInfo::TqcCustomGridRecordsViewInfo;
  int Count() override { return int(Records.size()); }
  TqcCustomGridRecordViewInfo* Items(int AIndex) override { return Records.at(size_t(AIndex)).get(); }
  int VisibleCount() override { return WholeCount; }
  std::vector<std::unique_ptr<TTableRecordViewInfo>> Records;
  int WholeCount = 0;
};

class TTableViewInfo : public TqcCustomGridTableViewInfo {
public:
  using TqcCustomGridTableViewInfo::TqcCustomGridTableViewInfo;
  TTableView* View() const;
  TqcCustomGridRecordsViewInfo* RecordsViewInfo() override { return FRecords.get(); }
  bool HasFixedRecordHeight(int& AHeight) override;
  int VisibleRecordCount() override { return FRecords ? FRecords->WholeCount : 0; }
  void DestroyViewInfos(bool) override;
  void DoCalculate() override;
  int CellCount() override { return int(FCells.size()); }
  TqcCustomGridCellViewInfo* Cells(int I) override { return FCells.at(size_t(I)); }
  int CalculateCount = 0;
  // Where the editor stood (Left) while each layout ran, for the parking test.
  std::vector<int> EditorLeftDuringCalculation;

private:
  std::unique_ptr<TTableRecordsViewInfo> FRecords;
  std::vector<TqcCustomGridCellViewInfo*> FCells;
};

class TTableViewData : public TqcCustomGridTableViewData {
public:
  using TqcCustomGridTableViewData::TqcCustomGridTableViewData;
  TqcCustomGridRecordClass GetRecordClass(const TqcRowInfo&) override { return qcGridRecordClass<TqcGridDataRow>(); }
  TqcCustomGridRecordClass GetNewItemRecordClass() override { return qcGridRecordClass<TqcGridNewItemRow>(); }
};

class TTablePainter : public TqcCustomGridPainter {
public:
  using TqcCustomGridPainter::TqcCustomGridPainter;
  void PaintContent() override;
};

class TTableView : public TqcCustomGridTableView {
  QM_DECLARE_CLASSINFO()
public:
  explicit TTableView(TComponent* AOwner = nullptr) : TqcCustomGridTableView(AOwner) {}
  TqcCustomGridControllerClass GetControllerClass() override { return qcViewHandlerClass<TTableController>(); }
  TqcCustomDataControllerClass GetDataControllerClass() override;
  TqcCustomGridPainterClass GetPainterClass() override { return qcViewHandlerClass<TTablePainter>(); }
  TqcCustomGridViewDataClass GetViewDataClass() override { return qcViewHandlerClass<TTableViewData>(); }
  TqcCustomGridViewInfoClass GetViewInfoClass() override { return qcViewHandlerClass<TTableViewInfo>(); }
  TqcCustomGridTableItemClass GetItemClass() override { return qcGridTableItemClass<TTableItem>(); }
  TTableController* TableController() const { return static_cast<TTableController*>(Controller()); }
  TTableViewInfo* TableViewInfo() const { return static_cast<TTableViewInfo*>(TqcCustomGridView::ViewInfo()); }
  // Every record this high, unless Heights gives each its own.
  int RecordHeight = 20;
  std::vector<int> Heights;
  int HeightOf(int AIndex) const {
    return AIndex >= 0 && AIndex < int(Heights.size()) ? Heights[size_t(AIndex)] : RecordHeight;
  }
};

class QcGridTableControllerTest : public qcgridtest::QcGridTest {
protected:
  void TearDown() override {
    SetMessageDialogHook(nullptr);
    qcgridtest::QcGridTest::TearDown();
  }
  // A shown view of ARecords records and AItems text items ("r<record>c<item>"),
  // focused in a focused grid; the grid is 400 x 300 (records of 20 pixels).
  TTableView* MakeView(int ARecords, int AItems = 2);
  TTableController* Controller() const { return view->TableController(); }
  TqcGridEditingController* Editing() const { return Controller()->EditingController(); }
  TqcCustomDataController* Data() const { return view->DataController(); }
  int Focused() const { return Data()->GetFocusedRowIndex(); }
  std::vector<int> Selection() const;
  int Anchor() const;
  static void Key(Word AKey, std::vector<Word> AModifiers = {}) {
    InputKeyStroke(AKey, std::move(AModifiers));
    Pump();
  }
  static void Type(const String& AText) {
    InputText(AText);
    Pump();
  }
  // A left click at a point of the site (client coordinates).
  void Click(const TPoint& P, std::vector<Word> AModifiers = {});
  void Press(const TPoint& P, std::vector<Word> AModifiers = {});
  void Release(std::vector<Word> AModifiers = {});
  // The middle of the cell of record ARecord and visible item AItem as laid out now.
  TPoint CellPoint(int ARecord, int AItem);
  // Frees the view and its level (tables of cases make one view per case).
  void DropView();
  TTableView* view = nullptr;
};

}  // namespace qcgridtabletest
