// A shown, focused banded view for the controller tests: bands and columns
// given as tables (caption, band, row, lines), unbound text data, driven by
// the window system's input on the offscreen display.
#pragma once

#include <functional>
#include <vector>

#include "editors/qcTextEdit.h"
#include "grid/qcGridBandedTableController.h"
#include "grid/qcGridBandedTableView.h"
#include "grid_test_support.h"

namespace qcgridbandedcontroller {

struct TBandedColumnSpec {
  String Caption;
  int Band = 0;
  int Row = 0;
  int Lines = 1;
};

class QcGridBandedControllerTest : public qcgridtest::QcGridTest {
protected:
  // Bands captioned by ABands (in collection order), the columns in the order
  // given, each appended to its band's row, and ARecords records.
  TqcGridBandedTableView* MakeBanded(const std::vector<String>& ABands, const std::vector<TBandedColumnSpec>& AColumns,
                                     int ARecords = 3,
                                     const std::function<void(TqcGridBandedTableView*)>& AConfigure = {}) {
    TqcGridLevel* level = grid->RootLevel()->Add();
    view = qcCreateGridView<TqcGridBandedTableView>(form);
    for (const String& caption : ABands) view->Bands()->Add()->SetCaption(caption);
    for (const TBandedColumnSpec& spec : AColumns) {
      TqcGridBandedColumn* column = view->CreateColumn();
      column->SetCaption(spec.Caption);
      column->SetPropertiesClass(qcEditPropertiesClass<TqcTextEditProperties>());
      column->DataBinding()->SetValueTypeClass(qcValueType<TqcStringValueType>());
      column->SetWidth(60);
      column->Position()->SetBandIndex(spec.Band);
      column->Position()->SetRowIndex(spec.Row);
      column->Position()->SetLineCount(spec.Lines);
    }
    TqcCustomDataController* dc = view->DataController();
    dc->SetRecordCount(ARecords);
    for (int r = 0; r < ARecords; ++r)
      for (int c = 0; c < int(AColumns.size()); ++c) dc->SetValue(r, c, Variant(AColumns[size_t(c)].Caption + IntToStr(r)));
    view->OptionsView()->SetGroupByBox(false);
    view->OptionsData()->SetEditing(false);
    if (AConfigure) AConfigure(view);
    level->SetGridView(view);
    ShowForm();
    grid->SetFocus();
    Pump();
    view->SetFocused(true);
    view->Site()->SetFocus();
    Pump();
    return view;
  }

  // A new form and grid in place of the old ones.
  void Reset() {
    view = nullptr;
    delete form;
    Pump();
    form = new TForm(nullptr);
    form->SetBounds(100, 100, 420, 320);
    form->SetBorderStyle(bsNone);
    grid = new TqcGrid(form);
    grid->SetParent(form);
    grid->SetBounds(10, 10, 400, 300);
  }

  TqcGridBandedTableController* Controller() const {
    return dynamic_cast<TqcGridBandedTableController*>(view->Controller());
  }
  TqcGridBandedColumn* Column(const String& ACaption) const {
    for (int i = 0; i < view->ColumnCount(); ++i)
      if (view->Columns(i)->Caption() == ACaption) return view->Columns(i);
    return nullptr;
  }
  String FocusedCaption() const {
    TqcCustomGridTableItem* item = Controller()->FocusedItem();
    return item ? item->Caption() : String("-");
  }
  int FocusedRecord() const {
    TqcCustomGridRecord* record = Controller()->GetFocusedRecord();
    return record ? record->Index() : -1;
  }
  static String Captions(const std::vector<TqcGridBandedColumn*>& AColumns) {
    String text;
    for (TqcGridBandedColumn* column : AColumns) text += (text.empty() ? "" : " ") + column->Caption();
    return text;
  }
  static void Key(Word AKey, std::vector<Word> AModifiers = {}) {
    InputKeyStroke(AKey, std::move(AModifiers));
    Pump();
  }
  void MoveTo(const TPoint& P) {
    TPoint s = view->Site()->ClientToScreen(P);
    InputMouseMove(s.X, s.Y);
    Pump();
  }
  void Press(const TPoint& P) {
    MoveTo(P);
    InputMouseButton(ibLeft, true);
    Pump();
  }
  void Release(const TPoint& P) {
    MoveTo(P);
    InputMouseButton(ibLeft, false);
    Pump();
  }
  // Presses at AFrom, moves in steps to ATo (past the drag threshold) and releases there.
  void Drag(const TPoint& AFrom, const TPoint& ATo, const std::function<void()>& AMidway = {}) {
    Press(AFrom);
    const int steps = 4;
    for (int i = 1; i <= steps; ++i)
      MoveTo(TPoint(AFrom.X + (ATo.X - AFrom.X) * i / steps, AFrom.Y + (ATo.Y - AFrom.Y) * i / steps));
    if (AMidway) AMidway();
    Release(ATo);
    // the next press is no double click
    AdvanceManualClock(GetDoubleClickTime() * 2);
    Pump();
  }
  static TPoint Middle(const TRect& R) { return TPoint((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2); }

  TqcGridBandedTableView* view = nullptr;
};

}  // namespace qcgridbandedcontroller
