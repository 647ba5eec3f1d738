// The fixture of the item and custom table view tests: a grid with one small
// table view over rows of texts, and the editors its items use registered.
#pragma once

#include <gtest/gtest.h>

#include "editors/qcCheckBox.h"
#include "editors/qcEditors.h"
#include "editors/qcTextEdit.h"
#include "grid/qcGridTableController.h"
#include "grid_table_test_view.h"
#include "grid_test_support.h"

namespace qcgridtest {

// A repository item whose properties are text editor properties.
class TTextRepositoryItem : public TqcEditRepositoryItem {
public:
  explicit TTextRepositoryItem(TComponent* AOwner)
      : TqcEditRepositoryItem(AOwner, qcEditPropertiesClass<TqcTextEditProperties>()) {}
};

class GridTableItemsTest : public QcGridTest {
protected:
  void SetUp() override {
    QcGridTest::SetUp();
    qcInitializeEditors();  // as a program starts
  }
  void TearDown() override {
    QcGridTest::TearDown();
    qcFinalizeEditors();
  }
  // A top level whose table view shows ARows rows of AColumns texts "rNcM";
  // items are named ViewCol0, ViewCol1, ..., captioned Col0, Col1, ... and edit
  // with text editors.
  TTableTestView* MakeView(int ARows, int AColumns) {
    TqcGridLevel* level = grid->RootLevel()->Add();
    view = qcCreateGridView<TTableTestView>(form);
    view->SetName("View");
    source.Rows.clear();
    for (int r = 0; r < ARows; ++r) {
      std::vector<Variant> row;
      for (int c = 0; c < AColumns; ++c) row.push_back(Variant("r" + IntToStr(r) + "c" + IntToStr(c)));
      source.Rows.push_back(row);
    }
    view->Bind(&source, AColumns);
    for (int c = 0; c < AColumns; ++c) {
      TqcCustomGridTableItem* item = view->Items(c);
      item->SetName("ViewCol" + IntToStr(c));
      item->SetCaption("Col" + IntToStr(c));
      item->SetWidth(60);
      item->SetPropertiesClass(qcEditPropertiesClass<TqcTextEditProperties>());
      item->DataBinding()->SetValueTypeClass(qcValueType<TqcStringValueType>());
    }
    level->SetGridView(view);
    return view;
  }
  TqcCustomDataController* DC() const { return view->TqcCustomGridView::DataController(); }
  TqcCustomGridTableController* Controller() const { return view->TableController(); }
  // The rows whose record has been made.
  std::vector<int> MadeRecords() const {
    std::vector<int> made;
    for (int row = 0; row < DC()->GetRowCount(); ++row)
      if (view->ViewData()->IsRecordMade(row)) made.push_back(row);
    return made;
  }
  TTableTestDataSource source;
  TTableTestView* view = nullptr;
};

}  // namespace qcgridtest
