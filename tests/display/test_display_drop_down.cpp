// Drop-down editors on a real X server: a combo box's list opened by the mouse
// and chosen from by a click, opened by the keyboard and chosen from by the
// arrows and Enter; a sizeable list dragged larger by its grip, with the XOR
// frame on the screen while dragging; a read-only report in a blob editor's
// popup, opened by its button and closed by its Close button, Escape and a
// click outside.
#include "display_fixture.h"

#include "../grid/grid_sample_forms.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editors/qcBlobEdit.h"
#include "editors/qcButtons.h"
#include "editors/qcComboBox.h"
#include "editors/qcEditors.h"
#include "editors/qcMemo.h"
#include "grid/qcGrid.h"
#include "grid/qcGridRows.h"
#include "grid/qcGridTableViewController.h"
#include "grid/qcGridViewData.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

using namespace display;

namespace {

constexpr unsigned long kDown = 0xff54, kReturn = 0xff0d, kAlt = 0xffe9, kEscape = 0xff1b;

class DisplayDropDown : public DisplayTest {
protected:
  void SetUp() override {
    DisplayTest::SetUp();
    if (::testing::Test::IsSkipped()) return;
    Form = MakeForm("Drop-down", Bounds(80, 120, 320, 260), bsNone);
    Combo = MakeChild<TqcComboBox>(Form, Bounds(20, 20, 180, 21));
    for (const char* AItem : {"equals", "does not equal", "is less than", "is less than or equal to", "is greater than",
                              "is greater than or equal to", "is like", "is not like", "is between", "is not between",
                              "is blank", "is not blank"})
      Combo->Properties()->Items()->Add(AItem);
    Combo->Properties()->SetDropDownListStyle(lsFixedList);
  }
  void TearDown() override {
    delete Form;
    DisplayTest::TearDown();
  }
  HWND PopupHandle() { return Combo->PopupWindowIfMade() ? Combo->PopupWindowIfMade()->Handle() : nullptr; }
  bool Open() { return Combo->DroppedDown() && Combo->PopupWindowIfMade()->Visible(); }

  TForm* Form = nullptr;
  TqcComboBox* Combo = nullptr;
};

}  // namespace

TEST_F(DisplayDropDown, ComboListChosenByMouse) {
  Form->Show();
  ASSERT_TRUE(ScreenShows(Form->Handle()));
  // with a fixed list a click on the text opens it
  TPoint AText = Combo->ClientToScreen(TPoint{30, 10});
  X().Click(AText.X, AText.Y);
  ASSERT_TRUE(WaitFor([&] { return Open(); }));
  ASSERT_TRUE(ScreenShows(PopupHandle()));
  TRect APopup;
  GetWindowRect(PopupHandle(), APopup);
  Shot("combo-list-open", TRect(APopup.Left - 20, APopup.Top - 40, APopup.Right + 20, APopup.Bottom + 10));
  TqcComboBoxListBox* AList = Combo->ListBox();
  ASSERT_NE(AList, nullptr);
  const int h = AList->GetItemHeight();
  TPoint ARow = AList->ClientToScreen(TPoint{20, 3 * h + h / 2});
  // the first move after opening is not the user's choosing; moves in one
  // batch are merged, so each waits for the last
  X().MoveTo(ARow.X, ARow.Y - 2);
  Settle();
  X().MoveTo(ARow.X, ARow.Y);
  Settle();
  ASSERT_TRUE(WaitFor([&] { return AList->ItemIndex() == 3; })) << "the row under the pointer is highlighted";
  EXPECT_TRUE(ScreenShows(PopupHandle()));
  Shot("combo-list-hot", TRect(APopup.Left - 20, APopup.Top - 40, APopup.Right + 20, APopup.Bottom + 10));
  X().Click(ARow.X, ARow.Y);
  ASSERT_TRUE(WaitFor([&] { return !Combo->DroppedDown(); }));
  EXPECT_EQ(Combo->Text(), "is less than or equal to");
  EXPECT_EQ(Combo->ItemIndex(), 3);
  EXPECT_TRUE(ScreenShows(Form->Handle()));
}

TEST_F(DisplayDropDown, ComboListChosenByKeyboard) {
  Form->Show();
  ASSERT_TRUE(ScreenShows(Form->Handle()));
  Combo->SetFocus();
  ASSERT_TRUE(WaitFor([&] { return Combo->Focused(); }));
  X().Tap(kDown, {kAlt});
  ASSERT_TRUE(WaitFor([&] { return Open(); }));
  X().Tap(kDown);
  X().Tap(kDown);
  ASSERT_TRUE(WaitFor([&] { return Combo->ListBox()->ItemIndex() == 1; }));
  EXPECT_TRUE(ScreenShows(PopupHandle()));
  EXPECT_EQ(Combo->Text(), "") << "moving in the open list does not change the text";
  X().Tap(kReturn);
  ASSERT_TRUE(WaitFor([&] { return !Combo->DroppedDown(); }));
  EXPECT_EQ(Combo->Text(), "does not equal");
  // Escape closes without choosing the row it was on
  X().Tap(kDown, {kAlt});
  ASSERT_TRUE(WaitFor([&] { return Open(); }));
  X().Tap(kDown);
  ASSERT_TRUE(WaitFor([&] { return Combo->ListBox()->ItemIndex() == 2; }));
  X().Tap(kEscape);
  ASSERT_TRUE(WaitFor([&] { return !Combo->DroppedDown(); }));
  EXPECT_EQ(Combo->Text(), "does not equal");
  EXPECT_TRUE(ScreenShows(Form->Handle()));
}

TEST_F(DisplayDropDown, SizeablePopupDraggedByItsGrip) {
  Combo->Properties()->SetDropDownSizeable(true);
  Form->Show();
  ASSERT_TRUE(ScreenShows(Form->Handle()));
  Combo->SetFocus();
  ASSERT_TRUE(WaitFor([&] { return Combo->Focused(); }));
  X().Tap(kDown, {kAlt});
  ASSERT_TRUE(WaitFor([&] { return Open(); }));
  ASSERT_TRUE(ScreenShows(PopupHandle()));
  TqcCustomEditPopupWindow* APopup = Combo->PopupWindowIfMade();
  TRect ABefore;
  GetWindowRect(PopupHandle(), ABefore);
  Shot("combo-sizeable", TRect(ABefore.Left - 10, ABefore.Top - 30, ABefore.Right + 90, ABefore.Bottom + 70));
  TRect AGrip = APopup->PopupViewInfo()->SizeGripRect;
  TPoint AFrom = APopup->ClientToScreen(TPoint{(AGrip.Left + AGrip.Right) / 2, (AGrip.Top + AGrip.Bottom) / 2});
  X().MoveTo(AFrom.X, AFrom.Y);
  X().Button(1, true);
  ASSERT_TRUE(WaitFor([&] { return APopup->IsResizing(); }));
  // the list's height goes by whole rows
  const int ADown = 4 * Combo->ListBox()->GetItemHeight();
  X().MoveTo(AFrom.X + 40, AFrom.Y + ADown / 2);
  X().MoveTo(AFrom.X + 80, AFrom.Y + ADown);
  Settle();
  // the frame shows on the screen while the window keeps its size
  Shot("combo-sizing-frame", TRect(ABefore.Left - 10, ABefore.Top - 30, ABefore.Right + 90, ABefore.Bottom + 70));
  TRect AWhile;
  GetWindowRect(PopupHandle(), AWhile);
  EXPECT_EQ(AWhile, ABefore);
  X().Button(1, false);
  ASSERT_TRUE(WaitFor([&] { return !APopup->IsResizing(); }));
  TRect AAfter;
  GetWindowRect(PopupHandle(), AAfter);
  EXPECT_EQ(AAfter.Width(), ABefore.Width() + 80);
  EXPECT_EQ(AAfter.Height(), ABefore.Height() + ADown);
  EXPECT_TRUE(ScreenShows(PopupHandle()));
  Shot("combo-sized", TRect(ABefore.Left - 10, ABefore.Top - 30, ABefore.Right + 90, ABefore.Bottom + 70));
  EXPECT_TRUE(Combo->DroppedDown());
}

// ---------------------------------------------------------------- the report cell's popup

namespace {

// Timers a test runs while a popup's modal loop holds the thread; they go
// when the test clears them or ends.
class TTestTimers {
public:
  TTimer* Add(UINT AInterval, std::function<void(TTimer*)> AOnTimer) {
    FTimers.push_back(std::make_unique<TTimer>(nullptr));
    TTimer* T = FTimers.back().get();
    T->SetInterval(AInterval);
    T->OnTimer = [T, AOnTimer](TObject*) { AOnTimer(T); };
    return T;
  }
  void Clear() { FTimers.clear(); }

private:
  std::vector<std::unique_ptr<TTimer>> FTimers;
};

// A read-only memo blob editor as the test-report cells have it: a long
// report in a 350 x 300 popup with a Close button. The popup takes the focus
// and runs its own modal loop while it shows, so what the test checks while
// it is open runs from a timer inside that loop.
class DisplayReportPopup : public DisplayTest {
protected:
  void SetUp() override {
    DisplayTest::SetUp();
    if (::testing::Test::IsSkipped()) return;
    qcInitializeEdit();
    qcInitializeBlobEdit();
    Form = MakeForm("Report", Bounds(80, 120, 520, 440), bsNone);
    Other = MakeChild<TEdit>(Form, Bounds(300, 380, 180, 24));
    Edit = MakeChild<TqcBlobEdit>(Form, Bounds(20, 20, 180, 21));
    TqcBlobEditProperties* P = Edit->Properties();
    P->SetBlobEditKind(bekMemo);
    P->SetReadOnly(true);
    P->SetPopupWidth(350);
    P->SetPopupHeight(300);
    for (int i = 1; i <= 60; ++i)
      Report += "Step " + std::to_string(i) + ": route to 10.8.0." + std::to_string(i) + " answered in " +
                std::to_string(10 + i) + " ms, tunnel up\r\n";
    Report += "Result: passed";
    Edit->SetEditValue(Variant(Report));
  }
  void TearDown() override {
    Timers.Clear();
    delete Form;
    if (!::testing::Test::IsSkipped()) qcFinalizeBlobEdit();
    DisplayTest::TearDown();
  }
  TqcCustomEditPopupWindow* Popup() { return Edit->PopupWindowIfMade(); }
  bool Open() { return Edit->DroppedDown() && Popup()->Visible() && IsWindowVisible(Popup()->Handle()); }
  TPoint ButtonOnScreen() {
    const TRect R = Edit->EditViewInfo()->Buttons(0)->Bounds;
    return Edit->ClientToScreen(TPoint{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2});
  }
  static TPoint Centre(TControl* AControl) {
    return AControl->ClientToScreen(TPoint{AControl->Width() / 2, AControl->Height() / 2});
  }
  // Clicks the drop-down button, then runs AWhileOpen once the popup shows
  // (from inside its modal loop) and waits until it has run and the popup has
  // closed. A popup left open past the limit is closed, and that fails.
  ::testing::AssertionResult ClickButtonThen(const std::function<void()>& AWhileOpen) {
    bool ARan = false, AForced = false;
    Timers.Add(20, [&](TTimer* T) {
      if (!Open()) return;
      T->SetEnabled(false);
      AWhileOpen();
      ARan = true;
    });
    Timers.Add(20000, [&](TTimer* T) {
      T->SetEnabled(false);
      if (Edit->DroppedDown()) {
        AForced = true;
        Popup()->ClosePopup(false);
      }
    });
    const TPoint AButton = ButtonOnScreen();
    X().MoveTo(AButton.X, AButton.Y);
    Settle();
    X().Click(AButton.X, AButton.Y);
    const bool ADone = WaitFor([&] { return (ARan && !Edit->DroppedDown()) || AForced; }, 25000);
    Timers.Clear();
    if (!ARan) return ::testing::AssertionFailure() << "a click on the button did not drop the popup down";
    if (AForced || !ADone) return ::testing::AssertionFailure() << "the popup did not close";
    return ::testing::AssertionSuccess();
  }
  // What the open popup shows: the report, read-only, in a 350 x 300 window,
  // with a Close button and no OK button, as drawn.
  void CheckOpenPopup(const std::string& AShot) {
    TqcCustomEditPopupWindow* APopup = Popup();
    EXPECT_EQ(APopup->Width(), 350);
    EXPECT_EQ(APopup->Height(), 300);
    TqcPopupMemo* AMemo = Edit->PopupMemo();
    ASSERT_NE(AMemo, nullptr);
    EXPECT_EQ(AMemo->Text(), Report);
    EXPECT_TRUE(AMemo->ActiveProperties()->ReadOnly());
    ASSERT_TRUE(AMemo->HandleAllocated());
    EXPECT_TRUE(IsWindowVisible(AMemo->Handle()));
    ASSERT_NE(Edit->CancelButton(), nullptr);
    EXPECT_EQ(Edit->CancelButton()->Caption(), "&Close");
    EXPECT_TRUE(Edit->CancelButton()->HandleAllocated() && IsWindowVisible(Edit->CancelButton()->Handle()));
    EXPECT_EQ(Edit->OKButton(), nullptr);
    EXPECT_TRUE(WaitFor([&] { return GetActiveWindow() == APopup->Handle(); })) << "the popup takes the activation";
    EXPECT_TRUE(ScreenShows(APopup->Handle()));
    // the report's first line is on the screen: dark text on the memo
    const TPoint AOrigin = AMemo->ClientToScreen(TPoint{0, 0});
    const TPixels ALine = X().Grab(AOrigin.X, AOrigin.Y, AMemo->Width(), 16);
    int ADark = 0;
    for (uint32_t C : ALine.px)
      if ((C & 0xFF) < 0x60 && ((C >> 8) & 0xFF) < 0x60 && ((C >> 16) & 0xFF) < 0x60) ++ADark;
    EXPECT_GT(ADark, 40) << "the report's text shows";
    TRect R;
    GetWindowRect(APopup->Handle(), R);
    Shot(AShot, TRect(R.Left - 20, R.Top - 40, R.Right + 20, R.Bottom + 10));
  }

  TForm* Form = nullptr;
  TEdit* Other = nullptr;
  TqcBlobEdit* Edit = nullptr;
  String Report;

  TTestTimers Timers;
};

}  // namespace

TEST_F(DisplayReportPopup, ClickOnTheButtonShowsTheReportAndCloseClosesIt) {
  ASSERT_TRUE(ShowOnScreen(Form));
  EXPECT_TRUE(ClickButtonThen([&] {
    CheckOpenPopup("report-popup-open");
    const TPoint AClose = Centre(Edit->CancelButton());
    X().MoveTo(AClose.X, AClose.Y);
    Settle();
    X().Click(AClose.X, AClose.Y);
    EXPECT_TRUE(WaitFor([&] { return !Edit->DroppedDown(); })) << "the Close button closes the popup";
  }));
  EXPECT_EQ(Edit->EditValue().AsString(), Report) << "a read-only report stays as it was";
  EXPECT_FALSE(Edit->EditModified());
  EXPECT_TRUE(WaitFor([&] { return GetActiveWindow() == Form->Handle(); }));
  EXPECT_TRUE(ScreenShows(Form->Handle()));
  // it opens again, as often as the user asks
  EXPECT_TRUE(ClickButtonThen([&] {
    EXPECT_TRUE(ScreenShows(Popup()->Handle()));
    EXPECT_EQ(Edit->PopupMemo()->Text(), Report);
    X().Tap(ks::Escape);
    EXPECT_TRUE(WaitFor([&] { return !Edit->DroppedDown(); }));
  }));
}

TEST_F(DisplayReportPopup, EscapeAndAClickOutsideCloseThePopup) {
  ASSERT_TRUE(ShowOnScreen(Form));
  EXPECT_TRUE(ClickButtonThen([&] {
    EXPECT_TRUE(ScreenShows(Popup()->Handle()));
    X().Tap(ks::Escape);
    EXPECT_TRUE(WaitFor([&] { return !Edit->DroppedDown(); })) << "Escape closes the popup";
  }));
  EXPECT_TRUE(ScreenShows(Form->Handle()));
  EXPECT_TRUE(ClickButtonThen([&] {
    EXPECT_TRUE(ScreenShows(Popup()->Handle()));
    // the other edit lies outside the popup
    const TPoint AOutside = Centre(Other);
    TRect R;
    GetWindowRect(Popup()->Handle(), R);
    ASSERT_FALSE(R.Contains(AOutside));
    X().Click(AOutside.X, AOutside.Y);
    EXPECT_TRUE(WaitFor([&] { return !Edit->DroppedDown(); })) << "a click outside closes the popup";
  }));
  EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(Popup()->Handle()); }));
  EXPECT_TRUE(ScreenShows(Form->Handle()));
  EXPECT_EQ(Edit->EditValue().AsString(), Report);
}

// ---------------------------------------------------------------- as a grid cell

namespace {

// The test reports' grid as the client configures it (a read-only memo blob
// column whose edit button shows in every row, no column taking the focus),
// its reports made long. A click on a report cell's button opens the cell's
// editor and drops its popup down at once; as above, what is checked while
// the popup shows runs from a timer inside its modal loop.
class DisplayReportCell : public DisplayGridTest {
protected:
  void SetUp() override {
    DisplayGridTest::SetUp();
    if (IsSkipped()) return;
    Grid = MakeGridWindow("Test Reports", Bounds(60, 60, 600, 360), Bounds(10, 10, 570, 300));
    Sample = qcgridsamples::MakeTestReportsGrid(Grid, window, 6);
    View = Sample.View;
    for (int i = 1; i <= 60; ++i) Report += "Check " + std::to_string(i) + ": relay port 443 open\r\n";
    Report += "Result: passed";
    auto AGenerated = Sample.Source->Generator;
    const String ALong = Report;
    Sample.Source->Generator = [AGenerated, ALong](int ARecord, int AColumn) {
      return AColumn == kReportColumn ? Variant(ALong + " of report " + std::to_string(ARecord))
                                      : AGenerated(ARecord, AColumn);
    };
    Sample.Source->DataChanged();
    Grid->SetActiveLevel(View->Level());
    ASSERT_TRUE(ShowOnScreen(window));
  }
  void TearDown() override {
    Timers.Clear();
    FreeForm(window);
    Sample = qcgridsamples::TSampleGrid();
    DisplayGridTest::TearDown();
  }
  TqcGridTableController* Controller() { return static_cast<TqcGridTableController*>(View->Controller()); }
  // The report that row ARow shows (the rows are sorted by time, newest first).
  String ReportOf(int ARow) {
    Variant AValue;
    if (TqcCustomGridRecord* ARecord = View->ViewData()->GetRecordByIndex(ARow)) ARecord->GetValue(kReportColumn, AValue);
    return VarToStr(AValue);
  }
  bool RowFocused(int ARow) {
    TqcCustomGridRecord* ARecord = View->ViewData()->GetRecordByIndex(ARow);
    return ARecord && Controller()->GetFocusedRecord() == ARecord;
  }
  // The report cell's edit button in row ARow (rows shown from the first), on the screen.
  bool ReportButton(int ARow, TPoint& AOnScreen) {
    auto* ARows = dynamic_cast<TqcGridRowsViewInfo*>(View->ViewInfo()->RecordsViewInfo());
    if (!ARows || ARows->RowCount() <= ARow) return false;
    auto* ACell = dynamic_cast<TqcGridTableDataCellViewInfo*>(
        ARows->Rows(ARow)->GetCellViewInfoByItem(View->Columns(kReportColumn)));
    if (!ACell || !ACell->EditViewInfo() || ACell->EditViewInfo()->ButtonCount() == 0) return false;
    const TRect R = ACell->EditViewInfo()->Buttons(0)->Bounds;
    AOnScreen = View->Site()->ClientToScreen(TPoint{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2});
    return true;
  }
  // The cell's in-place editor, when one shows.
  TqcCustomBlobEdit* CellEdit() { return dynamic_cast<TqcCustomBlobEdit*>(Controller()->EditingController()->Edit()); }
  bool Open() {
    TqcCustomBlobEdit* AEdit = CellEdit();
    return AEdit && AEdit->DroppedDown() && AEdit->PopupWindowIfMade() &&
           IsWindowVisible(AEdit->PopupWindowIfMade()->Handle());
  }
  // Clicks the report button of row ARow through the X server, runs
  // AWhileOpen once the popup shows and waits until the popup has closed.
  ::testing::AssertionResult ClickReportButtonThen(int ARow, const std::function<void(TqcCustomBlobEdit*)>& AWhileOpen) {
    TPoint AButton;
    if (!ReportButton(ARow, AButton)) return ::testing::AssertionFailure() << "row " << ARow << " shows no button";
    bool ARan = false, AForced = false;
    Timers.Add(20, [&](TTimer* T) {
      if (!Open()) return;
      T->SetEnabled(false);
      AWhileOpen(CellEdit());
      ARan = true;
    });
    Timers.Add(20000, [&](TTimer* T) {
      T->SetEnabled(false);
      if (TqcCustomBlobEdit* AEdit = CellEdit(); AEdit && AEdit->DroppedDown()) {
        AForced = true;
        AEdit->PopupWindowIfMade()->ClosePopup(false);
      }
    });
    X().MoveTo(AButton.X, AButton.Y);
    Settle();
    X().Click(AButton.X, AButton.Y);
    const bool ADone = WaitFor([&] { return (ARan && !Open()) || AForced; }, 25000);
    Timers.Clear();
    if (!ARan) return ::testing::AssertionFailure() << "a click on the cell's button did not drop the report down";
    if (AForced || !ADone) return ::testing::AssertionFailure() << "the popup did not close";
    return ::testing::AssertionSuccess();
  }
  // The open popup: the row's report, read-only, 350 x 300, Close and no OK.
  void CheckOpenPopup(TqcCustomBlobEdit* AEdit, int ARow) {
    TqcCustomEditPopupWindow* APopup = AEdit->PopupWindowIfMade();
    EXPECT_EQ(APopup->Width(), 350);
    EXPECT_EQ(APopup->Height(), 300);
    ASSERT_NE(AEdit->PopupMemo(), nullptr);
    EXPECT_EQ(AEdit->PopupMemo()->Text(), ReportOf(ARow));
    EXPECT_TRUE(AEdit->PopupMemo()->ActiveProperties()->ReadOnly());
    ASSERT_NE(AEdit->CancelButton(), nullptr);
    EXPECT_EQ(AEdit->CancelButton()->Caption(), "&Close");
    EXPECT_EQ(AEdit->OKButton(), nullptr);
    EXPECT_TRUE(ScreenShows(APopup->Handle()));
  }
  void ShotWithPopup(TqcCustomBlobEdit* AEdit, const std::string& AName) {
    TRect R;
    GetWindowRect(AEdit->PopupWindowIfMade()->Handle(), R);
    TRect AShot = window->BoundsRect();
    UnionRect(AShot, AShot, R);
    Shot(AName, AShot);
  }

  static constexpr int kReportColumn = 6;
  TqcGrid* Grid = nullptr;
  qcgridsamples::TSampleGrid Sample;
  TqcGridTableView* View = nullptr;
  String Report;

  TTestTimers Timers;
};

}  // namespace

TEST_F(DisplayReportCell, TheCellsButtonShowsTheReportAndCloseClosesIt) {
  Shot("report-cell-closed", window->BoundsRect());
  EXPECT_TRUE(ClickReportButtonThen(0, [&](TqcCustomBlobEdit* AEdit) {
    CheckOpenPopup(AEdit, 0);
    ShotWithPopup(AEdit, "report-cell-open");
    TqcButton* AClose = AEdit->CancelButton();
    const TPoint P = AClose->ClientToScreen(TPoint{AClose->Width() / 2, AClose->Height() / 2});
    X().MoveTo(P.X, P.Y);
    Settle();
    X().Click(P.X, P.Y);
    EXPECT_TRUE(WaitFor([&] { return !AEdit->DroppedDown(); })) << "the Close button closes the popup";
  }));
  EXPECT_TRUE(ScreenShows(window->Handle()));
  EXPECT_TRUE(RowFocused(0));
  EXPECT_EQ(Controller()->FocusedItem(), nullptr) << "no column takes the focus";
  EXPECT_EQ(ReportOf(0).substr(0, Report.size()), Report) << "the report is kept";
}

TEST_F(DisplayReportCell, AnotherRowsButtonShowsItsReportAndEscapeClosesIt) {
  EXPECT_TRUE(ClickReportButtonThen(0, [&](TqcCustomBlobEdit* AEdit) {
    X().Tap(ks::Escape);
    EXPECT_TRUE(WaitFor([&] { return !AEdit->DroppedDown(); })) << "Escape closes the popup";
  }));
  // the first click on another row's button opens that row's report
  EXPECT_TRUE(ClickReportButtonThen(3, [&](TqcCustomBlobEdit* AEdit) {
    CheckOpenPopup(AEdit, 3);
    ShotWithPopup(AEdit, "report-cell-row-3");
    X().Tap(ks::Escape);
    EXPECT_TRUE(WaitFor([&] { return !AEdit->DroppedDown(); })) << "Escape closes the popup";
  }));
  EXPECT_TRUE(RowFocused(3)) << "the click focuses its row";
  EXPECT_TRUE(ScreenShows(window->Handle()));
  EXPECT_NE(ReportOf(0), ReportOf(3));
  EXPECT_EQ(ReportOf(3).substr(0, Report.size()), Report) << "the report is kept";
}
