// A card view over unbound text data in a shown grid on the offscreen
// display: rows Name, City, Code (and any more a test adds), driven by the
// window system's keyboard and mouse; the layout can be made in a client
// area of an exact size.
#pragma once

#include <cstdlib>
#include <vector>

#include "editors/qcEditors.h"
#include "editors/qcTextEdit.h"
#include "grid/qcGridCardView.h"
#include "grid/qcGridCardViewController.h"
#include "grid/qcGridCardViewInfo.h"
#include "grid_test_support.h"

namespace qcgridcardtest {

class GridCard : public qcgridtest::QcGridTest {
protected:
  void SetUp() override {
    QcGridTest::SetUp();
    qcInitializeEditors();
    qcInitializeGridCardView();
    form->SetBounds(100, 100, 640, 440);
    grid->SetBounds(10, 10, 600, 400);
  }
  void TearDown() override {
    delete grid;
    grid = nullptr;
    delete form;
    form = nullptr;
    qcFinalizeEditors();
    QcGridTest::TearDown();
  }

public:
  // A shown, focused card view of ARecords records ("Name r", "City r % 5",
  // "C" r) with the given rows; the view is made anew each time.
  TqcGridCardView* Make(int ARecords, TqcGridCardViewLayoutDirection ADirection = ldHorizontal,
                        const std::vector<String>& ARows = {"Name", "City", "Code"}) {
    delete grid;
    grid = new TqcGrid(form);
    grid->SetParent(form);
    grid->SetBounds(10, 10, 600, 400);
    view = qcCreateGridView<TqcGridCardView>(grid);
    view->SetLayoutDirection(ADirection);
    for (const String& caption : ARows) AddRow(caption);
    TqcCustomDataController* dc = Data();
    dc->SetRecordCount(ARecords);
    for (int r = 0; r < ARecords; ++r)
      for (int c = 0; c < int(ARows.size()); ++c) dc->SetValue(r, c, Variant(Value(r, c)));
    TqcGridLevel* level = grid->RootLevel()->Add();
    level->SetGridView(view);
    ShowForm();
    grid->SetFocus();
    Pump();
    view->SetFocused(true);
    view->Site()->SetFocus();
    Pump();
    Layout();
    return view;
  }
  TqcGridCardViewRow* AddRow(const String& ACaption) {
    TqcGridCardViewRow* row = view->CreateRow();
    row->SetCaption(ACaption);
    row->SetPropertiesClass(qcEditPropertiesClass<TqcTextEditProperties>());
    row->DataBinding()->SetValueTypeClass(qcValueType<TqcStringValueType>());
    return row;
  }
  static String Value(int ARecord, int ARow) {
    switch (ARow) {
      case 0: return "Name " + IntToStr(ARecord);
      case 1: return "City " + IntToStr(ARecord % 5);
      case 2: return "C" + IntToStr(ARecord);
      default: return "Value " + IntToStr(ARecord) + "." + IntToStr(ARow);
    }
  }
  TqcCustomDataController* Data() const { return view->TqcCustomGridView::DataController(); }
  TqcGridCardViewController* Controller() const { return static_cast<TqcGridCardViewController*>(view->Controller()); }
  TqcGridCardsViewInfo* Cards() const { return view->ViewInfo()->CardsViewInfo(); }
  // Lays the view out in the site as it is.
  void Layout() {
    view->ViewInfo()->Calculate(view->ViewInfo()->SiteBounds);
    Pump();
  }
  // Lays the view out in a client area of exactly AWidth x AHeight.
  void LayoutIn(int AWidth, int AHeight) {
    TqcGridCardViewViewInfo* layout = view->ViewInfo();
    layout->UseFixedClientRect = true;
    layout->FixedClientRect = TRect(0, 0, AWidth, AHeight);
    layout->Calculate(layout->SiteBounds);
  }
  int CardHeight() const { return Cards()->CommonCardHeight(); }
  int Focused() const { return Data()->GetFocusedRowIndex(); }
  int Top() const { return Controller()->TopRecordIndex(); }
  TqcGridCardViewInfo* Card(int ARecord) const { return Cards()->FindCard(ARecord); }
  void Focus(int ARecord) {
    Controller()->FocusRecord(ARecord, false);
    Pump();
    Layout();
  }
  void Key(Word AKey, std::vector<Word> AModifiers = {}) {
    InputKeyStroke(AKey, std::move(AModifiers));
    Pump();
    Layout();
  }
  TPoint Screen(const TPoint& P) const { return view->Site()->ClientToScreen(P); }
  void MoveTo(const TPoint& P) {
    TPoint s = Screen(P);
    InputMouseMove(s.X, s.Y);
    Pump();
  }
  void Press(const TPoint& P) {
    MoveTo(P);
    InputMouseButton(ibLeft, true);
    Pump();
  }
  void Release() {
    InputMouseButton(ibLeft, false);
    Pump();
    AdvanceManualClock(1000);
  }
  void Click(const TPoint& P) {
    Press(P);
    Release();
  }
  static TPoint Middle(const TRect& R) { return TPoint((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2); }
  int HitCode(const TPoint& P) const {
    TqcCustomGridHitTest* hit = view->ViewInfo()->GetHitTestAt(P);
    return hit ? hit->HitTestCode() : -1;
  }

  TqcGridCardView* view = nullptr;
};

}  // namespace qcgridcardtest
