/*
 * Lays out and paints a minimal table view for the controller tests, and drives it with simulated
 * input. Each layout drops the old record and cell infos and builds new ones from the controller's
 * top record down; painting, hit tests and CellPoint all read that result. The controller is told
 * before and after a normal layout, but not during a temporary one that only counts records.
 * MakeView has to run first, since the other fixture helpers use the view it creates.
 */
#include "test_grid_table_controller_support.h"

namespace qcgridtabletest {

// ---------------------------------------------------------------- controller

void TTableController::DoKeyDown(Word& Key, TShiftState Shift) {
  // With Alt held, the arrows go to the inherited handling like the remaining keys.
  if ((Key == VK_DOWN || Key == VK_UP) && !(Shift & ssAlt)) {
    // Scrolls the focused record into view before the step as well as after it, so the move starts
    // from a shown record even if the view was scrolled away.
    MakeFocusedRecordVisible();
    if (Key == VK_DOWN)
      FocusNextRecord(false);
    else
      FocusPrevRecord(false);
    MakeFocusedRecordVisible();
    return;
  }
  TqcCustomGridTableController::DoKeyDown(Key, Shift);
}

// ---------------------------------------------------------------- layout

TTableCell::TTableCell(TTableRecordViewInfo* ARecordViewInfo, TqcCustomGridTableItem* AItem)
    : TqcCustomGridViewCellViewInfo(ARecordViewInfo->GridViewInfo()), RecordViewInfo(ARecordViewInfo), Item(AItem) {}

TqcCustomGridRecord* TTableCell::GridRecord() const { return RecordViewInfo->GridRecord(); }

void TTableCell::InitHitTest(TqcCustomGridHitTest* AHitTest) {
  TqcCustomGridViewCellViewInfo::InitHitTest(AHitTest);
  // The cast relies on GetHitTestClass naming TqcGridRecordCellHitTest.
  auto* hit = static_cast<TqcGridRecordCellHitTest*>(AHitTest);
  hit->SetGridRecord(GridRecord());
  hit->Item = Item;
}

String TTableCell::GetText() {
  String text;
  if (TqcCustomGridRecord* record = GridRecord()) record->GetDisplayText(Item->Index(), text);
  return text;
}

void TTableCell::GetViewParams(TqcViewParams& AParams) {
  auto* view = static_cast<TTableView*>(GridView());
  view->Styles()->GetDataCellParams(GridRecord(), Item, AParams);
}

TTableRecordViewInfo::TTableRecordViewInfo(TqcCustomGridRecordsViewInfo* ARecordsViewInfo, TqcCustomGridRecord* ARecord)
    : TqcCustomGridRecordViewInfo(ARecordsViewInfo, ARecord) {
  auto* view = static_cast<TTableView*>(ARecordsViewInfo->GridViewInfo()->GridView());
  // Cells follow the order of the visible items, so a position in Cells is a visible index, not
  // the item's own Index().
  for (int i = 0; i < view->VisibleItemCount(); ++i)
    Cells.push_back(std::make_unique<TTableCell>(this, view->VisibleItems(i)));
}

TqcCustomGridCellViewInfo* TTableRecordViewInfo::GetCellViewInfoByItem(TqcCustomGridTableItem* AItem) {
  for (auto& cell : Cells)
    if (cell->Item == AItem) return cell.get();
  return nullptr;
}

void TTableRecordViewInfo::DoCalculate() {
  int left = Bounds.Left;
  for (auto& cell : Cells) {
    int width = cell->Item->Width();
    cell->Calculate(left, Bounds.Top, width, Bounds.Height());
    left += width;
  }
}

TTableView* TTableViewInfo::View() const { return static_cast<TTableView*>(GridView()); }

// AHeight is filled in either way; the result turns false as soon as Heights has an entry.
bool TTableViewInfo::HasFixedRecordHeight(int& AHeight) {
  AHeight = View()->RecordHeight;
  return View()->Heights.empty();
}

void TTableViewInfo::DestroyViewInfos(bool) {
  // FCells holds plain pointers to cells the records own, so it is emptied before the records are
  // freed.
  FCells.clear();
  FRecords.reset();
}

void TTableViewInfo::DoCalculate() {
  ++CalculateCount;
  TTableView* view = View();
  // A FirstRecordIndex of 0 or more marks a temporary layout, which starts from that record
  // instead of the controller's top one.
  bool temporary = FirstRecordIndex >= 0;
  auto* controller = dynamic_cast<TqcCustomGridTableController*>(view->Controller());
  if (!temporary && controller) {
    controller->BeforeViewInfoCalculate();
    TqcCustomEdit* edit = controller->EditingController()->Edit();
    // Read after BeforeViewInfoCalculate, so it shows where the controller left the editor for
    // this layout; -1 means there was no editor.
    EditorLeftDuringCalculation.push_back(edit ? edit->Left() : -1);
  }
  FCells.clear();
  FRecords = std::make_unique<TTableRecordsViewInfo>(this);
  TRect b = GetClientBounds();
  TqcCustomGridTableViewData* data = view->ViewData();
  int count = data ? data->RecordCount() : 0;
  int first = temporary ? FirstRecordIndex : std::max(0, controller ? controller->TopRecordIndex() : 0);
  if (temporary && !CalculateDownwards) {
    // counting upwards: the records that fit above and at the first one
    int height = 0;
    int top = first;
    while (top >= 0 && height + std::max(1, view->HeightOf(top)) <= b.Height())
      height += std::max(1, view->HeightOf(top--));
    // With a client height of 100, records of 20 and a first record of 10, the loop takes 10 down
    // to 6 and leaves top at 5, so the layout starts at 6. If not even the given record fits, top
    // + 1 would pass it, and the minimum keeps it.
    first = std::min(top + 1, first);
  }
  // counting upwards stops at the record it was told
  int last = temporary && !CalculateDownwards ? std::min(FirstRecordIndex, count - 1) : count - 1;
  int y = b.Top;
  for (int i = first; i >= 0 && i <= last && y < b.Bottom; ++i) {
    int height = std::max(1, view->HeightOf(i));
    auto record = std::make_unique<TTableRecordViewInfo>(FRecords.get(), data->Records(i));
    record->Calculate(b.Left, y, b.Width(), height);
    // A record cut off at the bottom is laid out but not counted: a height of 50 with records of
    // 20 gives three records and a WholeCount of 2.
    if (y + height <= b.Bottom) ++FRecords->WholeCount;
    y += height;
    for (auto& cell : record->Cells) FCells.push_back(cell.get());
    FRecords->Records.push_back(std::move(record));
  }
  if (!temporary && controller) controller->AfterViewInfoCalculate();
}

void TTablePainter::PaintContent() {
  auto* viewInfo = static_cast<TTableViewInfo*>(ViewInfo());
  for (int i = 0; i < viewInfo->CellCount(); ++i) DrawCell(viewInfo->Cells(i));
}

const TClassInfo& TTableView::StaticClassInfo() {
  static const TClassInfo info = [] {
    TPublisher<TTableView> p;
    return p.Build("TTableView", &TqcCustomGridTableView::StaticClassInfo());
  }();
  return info;
}

TqcCustomDataControllerClass TTableView::GetDataControllerClass() {
  return [](TComponent* AOwner) -> TqcCustomDataController* { return new TqcGridDataController(AOwner); };
}

// ---------------------------------------------------------------- fixture

TTableView* QcGridTableControllerTest::MakeView(int ARecords, int AItems) {
  TqcGridLevel* level = grid->RootLevel()->Add();
  view = qcCreateGridView<TTableView>(form);
  for (int i = 0; i < AItems; ++i) {
    TqcCustomGridTableItem* item = view->CreateItem();
    item->SetPropertiesClass(qcEditPropertiesClass<TqcTextEditProperties>());
    item->DataBinding()->SetValueTypeClass(qcValueType<TqcStringValueType>());
    item->SetWidth(120);
  }
  TqcCustomDataController* dc = view->DataController();
  dc->SetRecordCount(ARecords);
  // Record 3, item 1 gets the text "r3c1", so a test can tell each cell by its text.
  for (int r = 0; r < ARecords; ++r)
    for (int c = 0; c < AItems; ++c) dc->SetValue(r, c, Variant("r" + IntToStr(r) + "c" + IntToStr(c)));
  level->SetGridView(view);
  ShowForm();
  grid->SetFocus();
  Pump();
  view->SetFocused(true);
  view->Site()->SetFocus();
  Pump();
  EXPECT_EQ(GetFocus(), view->Site()->Handle());
  return view;
}

void QcGridTableControllerTest::DropView() {
  // The level is fetched while the view still exists to be asked for it.
  TqcGridLevel* level = view->Level();
  delete view;
  view = nullptr;
  delete level;
  Pump();
}

std::vector<int> QcGridTableControllerTest::Selection() const {
  std::vector<int> rows;
  for (int i = 0; i < Data()->GetSelectedCount(); ++i) rows.push_back(Data()->GetSelectedRowIndex(i));
  // Sorted so that tests can compare the rows whatever order they were selected in.
  std::sort(rows.begin(), rows.end());
  return rows;
}

int QcGridTableControllerTest::Anchor() const { return Data()->Info()->Selection()->AnchorRowIndex(); }

TPoint QcGridTableControllerTest::CellPoint(int ARecord, int AItem) {
  // Lets a pending layout finish first, as the point is taken from the laid out cells. ARecord is
  // the record's index in the view data: with record 5 on top, record 7 is the third one laid out.
  Pump();
  TqcCustomGridRecordsViewInfo* records = view->TableViewInfo()->RecordsViewInfo();
  for (int i = 0; records && i < records->Count(); ++i) {
    auto* record = static_cast<TTableRecordViewInfo*>(records->Items(i));
    if (record->GridRecord() && record->GridRecord()->Index() == ARecord) {
      TRect r = record->Cells.at(size_t(AItem))->Bounds;
      return TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    }
  }
  ADD_FAILURE() << "record " << ARecord << " is not laid out";
  return TPoint();
}

namespace {
void HoldModifiers(const std::vector<Word>& AModifiers, bool ADown) {
  for (Word key : AModifiers) InputKey(key, ADown);
}
}  // namespace

void QcGridTableControllerTest::Press(const TPoint& P, std::vector<Word> AModifiers) {
  TPoint s = view->Site()->ClientToScreen(P);
  InputMouseMove(s.X, s.Y);
  // Modifiers go down before the button and, in Release, come up after it, so both mouse events
  // happen with them held. Release needs the same list as Press, or a key stays down.
  HoldModifiers(AModifiers, true);
  InputMouseButton(ibLeft, true);
  Pump();
}

void QcGridTableControllerTest::Release(std::vector<Word> AModifiers) {
  InputMouseButton(ibLeft, false);
  HoldModifiers(AModifiers, false);
  Pump();
}

void QcGridTableControllerTest::Click(const TPoint& P, std::vector<Word> AModifiers) {
  Press(P, AModifiers);
  Release(AModifiers);
}

}  // namespace qcgridtabletest
