/*
 * Builds three table views over generated rows and finds a window's close box on the screen. Each
 * grid builder creates a view, holds its data controller in an update, adds columns, sets options,
 * then calls Bind to attach a data source and put the view in a new grid level; sorting or
 * grouping follows before the update ends. The order in which columns are created ties a view to
 * its generator, whose switch goes by that index. The returned struct owns the source while the
 * data controller gets a bare pointer to it, so the caller must keep the struct as long as the
 * view reads data.
 */
#include "grid_sample_forms.h"

#include "editors/qcBlobEdit.h"
#include "editors/qcCheckBox.h"
#include "editors/qcImageComboBox.h"
#include "editors/qcTextEdit.h"

namespace qcgridsamples {
namespace {

// The column helpers and the odd columns all go through here. The properties class is set before
// returning, so a caller may cast Properties() to the matching type at once.
TqcGridColumn* AddColumn(TqcGridTableView* AView, const String& AName, const String& ACaption, int AWidth,
                         TqcCustomEditPropertiesClass AProperties, TqcValueTypeClass AValueType) {
  TqcGridColumn* column = AView->CreateColumn();
  column->SetName(AName);
  column->SetCaption(ACaption);
  column->SetPropertiesClass(AProperties);
  column->DataBinding()->SetValueTypeClass(AValueType);
  // A width of 0, the default of the helpers, leaves the column at the width it was created with.
  if (AWidth > 0) column->SetWidth(AWidth);
  return column;
}

TqcGridColumn* AddText(TqcGridTableView* AView, const String& AName, const String& ACaption, int AWidth = 0) {
  return AddColumn(AView, AName, ACaption, AWidth, qcEditPropertiesClass<TqcTextEditProperties>(),
                   qcValueType<TqcStringValueType>());
}

TqcGridColumn* AddCheck(TqcGridTableView* AView, const String& AName, const String& ACaption, int AWidth = 0) {
  TqcGridColumn* column = AddColumn(AView, AName, ACaption, AWidth, qcEditPropertiesClass<TqcCheckBoxProperties>(),
                                    qcValueType<TqcBooleanValueType>());
  // The unchecked cast holds only because AddColumn was given the check box properties class just
  // above; change both together.
  static_cast<TqcCheckBoxProperties*>(column->Properties())->SetDisplayUnchecked("False");
  return column;
}

// The value type is a date-time though the editor is the plain text one, so the source must
// deliver dates and not formatted text.
TqcGridColumn* AddDate(TqcGridTableView* AView, const String& AName, const String& ACaption, int AWidth = 0) {
  return AddColumn(AView, AName, ACaption, AWidth, qcEditPropertiesClass<TqcTextEditProperties>(),
                   qcValueType<TqcDateTimeValueType>());
}

// Binds the columns to a generated source of ARecordCount rows.
TSampleGrid Bind(TqcGrid* AGrid, TqcGridTableView* AView, int ARecordCount,
                 std::function<Variant(int ARecord, int AColumn)> AGenerator) {
  // The source lives on the heap, so its address stays the same when the struct is moved to the
  // caller; the data controller keeps pointing at it.
  TSampleGrid result;
  result.View = AView;
  result.Source = std::make_unique<qcgridtest::TTableTestDataSource>();
  // Generator and count are in place before the source is attached, so a read during the attaching
  // already finds the rows.
  result.Source->Generator = std::move(AGenerator);
  result.Source->GeneratedCount = ARecordCount;
  AView->TqcCustomGridView::DataController()->SetCustomDataSource(result.Source.get());
  TqcGridLevel* level = AGrid->RootLevel()->Add();
  level->SetGridView(AView);
  return result;
}

// Depends on the record number alone, so each run gives the same times. Days run 1 to 27, hours 8
// to 17, minutes 0 to 59: record 30 gives day 4, 08:30. The days wrap, so record 27 is back on day
// 1 at 15:27 and a sort by time differs from record order.
TDateTime SampleTime(int ARecord) { return EncodeDateTime(2026, 3, 1 + ARecord % 27, 8 + ARecord % 10, ARecord % 60, 0, 0); }

// The generators pick from these three lists by record modulo the list's length, written as a
// number there; a changed length needs that number changed too.
const char* const kRelays[] = {"R1", "R2"};
const char* const kActions[] = {"Connect", "Disconnect", "Login"};
const char* const kOrganizations[] = {"North Works", "Harbour Lab", "Quay Office"};

}  // namespace

TSampleGrid MakeSitesGrid(TqcGrid* AGrid, TComponent* AOwner, int ARecordCount) {
  auto* view = qcCreateGridView<TqcGridTableView>(AOwner);
  TqcCustomDataController* dc = view->TqcCustomGridView::DataController();
  // Columns, source and sort order are set inside one update, which ends just before the return.
  dc->BeginUpdate();
  TqcGridColumn* code = AddText(view, "MainGridViewColumnCode", "Code", 65);
  code->SetMinWidth(65);
  code->Options()->SetFiltering(false);
  code->Options()->SetGrouping(false);
  TqcGridColumn* name = AddText(view, "MainGridViewColumnName", "Name", 293);
  name->Options()->SetFiltering(false);
  name->Options()->SetGrouping(false);
  TqcGridColumn* online = AddCheck(view, "MainGridViewColumnOnline", "Online", 41);
  online->SetMinWidth(41);
  online->Options()->SetFiltering(false);
  TqcGridColumn* since = AddDate(view, "MainGridViewColumnSince", "Since", 116);
  since->Options()->SetFiltering(false);
  since->Options()->SetGrouping(false);
  // Hidden, yet it still counts as column 4 and gets its values from the default case of the
  // generator.
  TqcGridColumn* relay = AddText(view, "MainGridViewColumnRelay", "Relay");
  relay->SetVisible(false);
  // Runs after the last column is added; a column created below this loop would keep its own
  // editing option.
  for (int i = 0; i < view->ColumnCount(); ++i) view->Columns(i)->Options()->SetEditing(false);
  view->OptionsBehavior()->SetIncSearch(true);
  view->OptionsBehavior()->SetIncSearchItem(name);
  view->OptionsData()->SetDeleting(false);
  view->OptionsData()->SetEditing(false);
  view->OptionsData()->SetInserting(false);
  view->OptionsSelection()->SetCellSelect(false);
  view->OptionsSelection()->SetHideSelection(false);
  view->OptionsView()->SetColumnAutoWidth(true);
  view->OptionsView()->SetGridLines(glNone);
  view->OptionsView()->SetGroupByBox(false);
  // Cases 0 to 4 follow the order of the Add calls above, so inserting a column means renumbering
  // them.
  TSampleGrid result = Bind(AGrid, view, ARecordCount, [](int r, int c) -> Variant {
    switch (c) {
      // Stepping by 7 modulo the prime 997 gives distinct codes for the first 997 records, but not
      // in rising order: record 142 is S1994 and record 143 is S1004. The ascending sort on Code
      // therefore really moves rows.
      case 0: return Variant("S" + IntToStr(1000 + (r * 7) % 997));
      // The letter runs through A to Z and starts over: record 27 is "B site 27".
      case 1: return Variant(String(1, char('A' + r % 26)) + " site " + IntToStr(r));
      // Records 1, 4, 7 and so on are unchecked, so both states of the check box show from two
      // records on.
      case 2: return Variant(r % 3 != 1);
      case 3: return Variant::FromDate(SampleTime(r));
      default: return Variant(kRelays[r % 2]);
    }
  });
  code->SetSortOrder(soAscending);
  dc->EndUpdate();
  return result;
}

TSampleGrid MakeHistoryGrid(TqcGrid* AGrid, TComponent* AOwner, int ARecordCount) {
  auto* view = qcCreateGridView<TqcGridTableView>(AOwner);
  TqcCustomDataController* dc = view->TqcCustomGridView::DataController();
  dc->BeginUpdate();
  TqcGridColumn* timestamp = AddDate(view, "HistoryGridTableView1ColumnTimestamp", "Timestamp");
  timestamp->SetMinWidth(120);
  TqcGridColumn* image = AddColumn(view, "HistoryGridTableView1ColumnActionImg", "", 30,
                                   qcEditPropertiesClass<TqcImageComboBoxProperties>(), qcValueType<TqcStringValueType>());
  image->SetMinWidth(30);
  // The settings apply only when the properties are of this class; otherwise the column is left as
  // created.
  if (auto* p = dynamic_cast<TqcImageComboBoxProperties*>(image->Properties())) {
    p->SetShowDescriptions(false);
    p->SetImmediateDropDown(false);
  }
  // The image column is for show only: it takes no focus, search, sort, filter or grouping, and
  // its width stays fixed.
  TqcGridColumnOptions* o = image->Options();
  o->SetEditing(false);
  o->SetFiltering(false);
  o->SetFocusing(false);
  o->SetIncSearch(false);
  o->SetGrouping(false);
  o->SetHorzSizing(false);
  o->SetSorting(false);
  AddText(view, "HistoryGridTableView1ColumnAction", "Action")->SetMinWidth(64);
  AddText(view, "HistoryGridTableView1ColumnClientCode", "Client");
  TqcGridColumn* site = AddText(view, "HistoryGridTableView1ColumnSiteCode", "Site");
  AddText(view, "HistoryGridTableView1ColumnRelayCode", "Relay");
  view->OptionsData()->SetDeleting(false);
  view->OptionsData()->SetEditing(false);
  view->OptionsData()->SetInserting(false);
  view->OptionsSelection()->SetCellSelect(false);
  view->OptionsSelection()->SetHideSelection(false);
  view->OptionsView()->SetColumnAutoWidth(true);
  TSampleGrid result = Bind(AGrid, view, ARecordCount, [](int r, int c) -> Variant {
    switch (c) {
      case 0: return Variant::FromDate(SampleTime(r));
      // The image column gets the same text as Action: record 4 gives "Disconnect" in both.
      case 1:
      case 2: return Variant(kActions[r % 3]);
      case 3: return Variant("C" + IntToStr(10 + r % 4));
      case 4: return Variant("S" + IntToStr(1 + r % 3));
      default: return Variant(kRelays[r % 2]);
    }
  });
  timestamp->SetSortOrder(soAscending);
  // Sites follow the record modulo 3, as do the actions, so there are at most three groups and
  // each holds a single action: S1 has records 0, 3, 6 with "Connect".
  site->SetGroupIndex(0);
  dc->EndUpdate();
  return result;
}

TSampleGrid MakeTestReportsGrid(TqcGrid* AGrid, TComponent* AOwner, int ARecordCount) {
  auto* view = qcCreateGridView<TqcGridTableView>(AOwner);
  TqcCustomDataController* dc = view->TqcCustomGridView::DataController();
  dc->BeginUpdate();
  // Takes column 0 although hidden, so the timestamp is column 1 in the generator.
  AddText(view, "TestReportsGridTableView1ColumnReportID", "")->SetVisible(false);
  TqcGridColumn* timestamp = AddDate(view, "TestReportsGridTableView1ColumnTimestamp", "Timestamp");
  AddText(view, "TestReportsGridTableView1ColumnUsername", "Username");
  AddText(view, "TestReportsGridTableView1ColumnOrganization", "Organization");
  AddText(view, "TestReportsGridTableView1ColumnPublicAddress", "Public address");
  AddCheck(view, "TestReportsGridTableView1ColumnTestResult", "Succeeded");
  TqcGridColumn* report = AddColumn(view, "TestReportsGridTableView1ColumnTestReport", "Report", 0,
                                    qcEditPropertiesClass<TqcBlobEditProperties>(), qcValueType<TqcStringValueType>());
  if (auto* p = dynamic_cast<TqcBlobEditProperties*>(report->Properties())) {
    p->SetBlobEditKind(bekMemo);
    p->SetReadOnly(true);
    p->SetPopupWidth(350);
    p->SetPopupHeight(300);
  }
  report->Options()->SetShowEditButtons(isebAlways);
  // Has to follow the last column, since it only reaches the columns that exist by now.
  for (int i = 0; i < view->ColumnCount(); ++i) view->Columns(i)->Options()->SetFocusing(false);
  view->OptionsData()->SetDeleting(false);
  view->OptionsData()->SetInserting(false);
  view->OptionsSelection()->SetHideSelection(false);
  view->OptionsView()->SetColumnAutoWidth(true);
  TSampleGrid result = Bind(AGrid, view, ARecordCount, [](int r, int c) -> Variant {
    switch (c) {
      case 0: return Variant(IntToStr(5000 + r));
      case 1: return Variant::FromDate(SampleTime(r));
      case 2: return Variant("user" + IntToStr(r % 5));
      case 3: return Variant(kOrganizations[r % 3]);
      case 4: return Variant("198.51.100." + IntToStr(10 + r));
      // Records 0, 4, 8 and so on count as failed.
      case 5: return Variant(r % 4 != 0);
      // The line break gives the memo pop-up two lines to show; record 5 starts with "Relay
      // reached in 25 ms".
      default: return Variant("Relay reached in " + IntToStr(20 + r) + " ms\nPorts open: 443");
    }
  });
  timestamp->SetSortOrder(soDescending);
  dc->EndUpdate();
  return result;
}

// Asks the window itself, by synchronous hit-test messages in screen coordinates, over the top 30
// pixel rows and the 39 columns at the right edge, row by row from the right. A first hit at (495,
// 102) is returned as (492, 105). A window without a rectangle or without a hit in that area gives
// (-1, -1).
TPoint CloseBoxPoint(HWND AWnd) {
  TRect bounds;
  if (!GetWindowRect(AWnd, bounds)) return TPoint(-1, -1);
  // the first point from the top right that the frame answers HTCLOSE for,
  // moved a little into the box
  for (int y = bounds.Top; y < bounds.Top + 30; ++y)
    for (int x = bounds.Right - 1; x > bounds.Right - 40; --x)
      if (SendMessage(AWnd, WM_NCHITTEST, 0, MAKELPARAM(x, y)) == HTCLOSE) return TPoint(x - 3, y + 3);
  return TPoint(-1, -1);
}

}  // namespace qcgridsamples
