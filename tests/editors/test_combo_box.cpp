// The combo box: the list's rows and width, a fixed list opening on a click,
// hot tracking and choosing by release, the item events, Revertable, the item
// index, and very long lists that fill and draw only what shows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "edit_form_fixture.h"
#include "editors/qcComboBox.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Pictures.h"
#include "platform/gui/Windows.h"

namespace {

// Gives each test a shown form of 400 by 300 pixels, on which it makes its own combo boxes. The
// tests drive them with simulated keys and mouse input and pump the messages before they look at
// the result. Combo boxes belong to the form, so FreeForm takes along those that a test has not
// deleted itself.
class ComboBoxTest : public TEditFormTest<> {
protected:
  void SetUp() override {
    MakeForm(400, 300);
    ShowForm();
  }
  void TearDown() override { FreeForm(); }
  // Each text ends in its index, counted from 0, so a chosen text tells which row it came from.
  // The update bracket keeps the items from announcing each addition, which matters with a million
  // of them.
  TqcComboBox* MakeCombo(int ACount, const String& APrefix = "Item ") {
    auto* ACombo = new TqcComboBox(Form);
    ACombo->SetParent(Form);
    ACombo->SetBounds(10, 10, 150, 21);
    TStrings* AItems = ACombo->Properties()->Items();
    AItems->BeginUpdate();
    for (int i = 0; i < ACount; ++i) AItems->Add(APrefix + std::to_string(i));
    AItems->EndUpdate();
    return ACombo;
  }
  // F4 is pressed only if focusing has not opened the list, since the key could close it again. A
  // failing ASSERT here leaves Open but not the test that called it.
  void Open(TqcComboBox* ACombo) {
    ACombo->SetFocus();
    Pump();
    if (!ACombo->DroppedDown()) Key(VK_F4);
    ASSERT_TRUE(ACombo->DroppedDown());
  }
};

TEST_F(ComboBoxTest, ListRowsAndWidth) {
  // An ItemHeight of 0 leaves the height to the list, and a DropDownWidth of 0 means that no width
  // is set.
  struct TCase {
    const char* Name;
    int Items, Rows, ItemHeight;
    bool AutoWidth;
    int DropDownWidth;
    int ExpectedRows;
    bool VScroll;
  } const ACases[] = {
      {"3 items show 3 rows and no scroll bar", 3, 8, 0, true, 0, 3, false},
      {"20 items show the 8 rows asked for", 20, 8, 0, true, 0, 8, true},
      {"rows follow DropDownRows", 20, 5, 0, true, 0, 5, true},
      {"a set item height", 20, 4, 30, true, 0, 4, true},
      {"no auto width, no width: the editor's", 20, 8, 0, false, 0, 8, true},
      {"no auto width, a set width", 20, 8, 0, false, 260, 8, true},
  };
  for (const TCase& C : ACases) {
    TqcComboBox* ACombo = MakeCombo(C.Items);
    ACombo->Properties()->SetDropDownRows(C.Rows);
    ACombo->Properties()->SetItemHeight(C.ItemHeight);
    ACombo->Properties()->SetDropDownAutoWidth(C.AutoWidth);
    ACombo->Properties()->SetDropDownWidth(C.DropDownWidth);
    Open(ACombo);
    TqcCustomEditPopupWindow* APopup = ACombo->PopupWindowIfMade();
    TqcComboBoxListBox* AList = ACombo->ListBox();
    ASSERT_NE(AList, nullptr) << C.Name;
    // Read from the list, because without a set height the row height is not known beforehand.
    const int h = AList->GetItemHeight();
    if (C.ItemHeight > 0) {
      EXPECT_EQ(h, C.ItemHeight) << C.Name;
    }
    TRect AClient = APopup->PopupViewInfo()->ClientRect;
    // The client area holds whole rows and nothing else: 4 rows of 30 pixels make 120.
    EXPECT_EQ(AClient.Height(), C.ExpectedRows * h) << C.Name;
    EXPECT_EQ(AList->Height(), C.ExpectedRows * h) << C.Name;
    if (!C.AutoWidth) {
      EXPECT_EQ(APopup->Width(), C.DropDownWidth > 0 ? C.DropDownWidth : ACombo->Width()) << C.Name;
    } else {
      // The automatic width may grow with the items but does not go below the editor's.
      EXPECT_GE(APopup->Width(), ACombo->Width()) << C.Name;
    }
    SCROLLINFO si{};
    si.fMask = SIF_ALL;
    GetScrollInfo(AList->Handle(), SB_VERT, si);
    // The bar is needed when the scroll range has more positions than one page shows, as with 20
    // items and 8 rows; 3 items fit.
    EXPECT_EQ(si.nMax - si.nMin + 1 > int(si.nPage), C.VScroll) << C.Name;
    // The list is closed before its combo box is deleted, and pumping clears what is left before
    // the next one takes the same place.
    Key(VK_ESCAPE);
    delete ACombo;
    Pump();
  }
}

TEST_F(ComboBoxTest, DropDownRowsBelowOneAreIgnored) {
  TqcComboBoxProperties AProperties;
  // Setting 5 first shows that a refused value leaves the last accepted one and does not reset the
  // property.
  AProperties.SetDropDownRows(5);
  AProperties.SetDropDownRows(0);
  EXPECT_EQ(AProperties.DropDownRows(), 5);
  AProperties.SetDropDownRows(-1);
  EXPECT_EQ(AProperties.DropDownRows(), 5);
}

TEST_F(ComboBoxTest, AutoWidthFitsTheWidestItem) {
  TqcComboBox* ACombo = MakeCombo(3);
  ACombo->Properties()->Items()->Add("a rather long item that is wider than the editor itself");
  Open(ACombo);
  TqcComboBoxListBox* AList = ACombo->ListBox();
  TqcCanvas* ACanvas = AList->qcCanvas();
  // The text has to be measured in the list's own font for the width to agree.
  ACanvas->SetFont(&AList->Font());
  int AText = ACanvas->TextWidth("a rather long item that is wider than the editor itself");
  TRect AClient = ACombo->PopupWindowIfMade()->PopupViewInfo()->ClientRect;
  EXPECT_EQ(AClient.Width(), AText + 4) << "the widest text and 4 pixels, no scroll bar for 4 items";
}

TEST_F(ComboBoxTest, ListIsNeverHigherThanTheRoomAroundTheEditor) {
  TRect AWork = qcGetMonitorWorkArea(TPoint{0, 0});
  // The form leaves 40 pixels of the work area free above and below.
  Form->SetBounds(100, AWork.Top + 40, 400, AWork.Height() - 80);
  TqcComboBox* ACombo = MakeCombo(500);
  // Halfway down the form there is room for 400 rows neither above nor below the editor, so the
  // height has to be cut.
  ACombo->SetBounds(10, (AWork.Height() - 80) / 2 - 10, 150, 21);
  ACombo->Properties()->SetDropDownRows(400);
  Open(ACombo);
  TqcCustomEditPopupWindow* APopup = ACombo->PopupWindowIfMade();
  EXPECT_GE(APopup->Top(), AWork.Top);
  EXPECT_LE(APopup->Top() + APopup->Height(), AWork.Bottom);
  const int h = ACombo->ListBox()->GetItemHeight();
  EXPECT_EQ(APopup->PopupViewInfo()->ClientRect.Height() % h, 0) << "whole rows";
}

TEST_F(ComboBoxTest, FixedListOpensOnAClickInTheTextOthersDoNot) {
  for (TqcEditDropDownListStyle AStyle : {lsFixedList, lsEditList, lsEditFixedList}) {
    TqcComboBox* ACombo = MakeCombo(5);
    ACombo->Properties()->SetDropDownListStyle(AStyle);
    Pump();
    // The point (20, 10) is in the text, well away from the drop-down button, which would open the
    // list in each style.
    Click(ACombo->ClientToScreen(TPoint{20, 10}));
    EXPECT_EQ(ACombo->DroppedDown(), AStyle == lsFixedList) << int(AStyle);
    if (ACombo->DroppedDown()) Key(VK_ESCAPE);
    delete ACombo;
    Pump();
  }
}

TEST_F(ComboBoxTest, HotTrackingFollowsThePointerAndTheReleaseChooses) {
  TqcComboBox* ACombo = MakeCombo(10);
  int AChanges = 0;
  ACombo->Properties()->OnChange = [&](TObject*) { ++AChanges; };
  Open(ACombo);
  TqcComboBoxListBox* AList = ACombo->ListBox();
  const int h = AList->GetItemHeight();
  // the first move (the list may open under the pointer) chooses nothing
  MoveTo(AList->ClientToScreen(TPoint{10, 2 * h + 2}));
  EXPECT_EQ(AList->ItemIndex(), -1);
  // Two pixels further down in the same row: this second move is the first that counts, and it
  // selects row 2.
  MoveTo(AList->ClientToScreen(TPoint{10, 2 * h + 4}));
  EXPECT_EQ(AList->ItemIndex(), 2);
  MoveTo(AList->ClientToScreen(TPoint{10, 4 * h + 4}));
  EXPECT_EQ(AList->ItemIndex(), 4);
  EXPECT_EQ(ACombo->Text(), "") << "hot tracking does not choose";
  EXPECT_EQ(AChanges, 0);
  // Press and release come without another move, so the row chosen is the one that tracking
  // selected last.
  InputMouseButton(ibLeft, true);
  InputMouseButton(ibLeft, false);
  Pump();
  EXPECT_FALSE(ACombo->DroppedDown());
  EXPECT_EQ(ACombo->Text(), "Item 4");
  EXPECT_EQ(ACombo->ItemIndex(), 4);
  // Two rows were tracked but only the final choice is reported.
  EXPECT_EQ(AChanges, 1);
}

TEST_F(ComboBoxTest, PressOnTheButtonAndReleaseInTheListChooses) {
  TqcComboBox* ACombo = MakeCombo(10);
  ACombo->SetFocus();
  Pump();
  TRect AButton = ACombo->EditViewInfo()->Buttons(0)->Bounds;
  MoveTo(ACombo->ClientToScreen(TPoint{(AButton.Left + AButton.Right) / 2, 10}));
  // The button stays down while the pointer travels from the editor into the list, so the release
  // is the only event that can choose.
  InputMouseButton(ibLeft, true);
  Pump();
  ASSERT_TRUE(ACombo->DroppedDown());
  TqcComboBoxListBox* AList = ACombo->ListBox();
  const int h = AList->GetItemHeight();
  // Two moves again, because the first one over a newly opened list selects nothing.
  MoveTo(AList->ClientToScreen(TPoint{10, 3 * h + 3}));
  MoveTo(AList->ClientToScreen(TPoint{10, 3 * h + 5}));
  InputMouseButton(ibLeft, false);
  Pump();
  EXPECT_FALSE(ACombo->DroppedDown());
  EXPECT_EQ(ACombo->Text(), "Item 3");
}

TEST_F(ComboBoxTest, ItemEventsDrawAndMeasureRows) {
  TqcComboBox* ACombo = MakeCombo(6);
  std::vector<int> ADrawn;
  ACombo->Properties()->OnDrawItem = [&](TqcCustomComboBox* AControl, TqcCanvas* ACanvas, int AIndex,
                                         const TRect& ARect, TOwnerDrawState) {
    EXPECT_EQ(AControl, ACombo);
    ADrawn.push_back(AIndex);
    ACanvas->FillRect(ARect, clYellow);
  };
  ACombo->Properties()->SetOnMeasureItem([&](TWinControl* AControl, int AIndex, int& AHeight) {
    EXPECT_EQ(AControl, ACombo);
    // Unequal heights show that each row is measured by itself: the list has to be 40 + 5 * 20 =
    // 140 pixels high.
    AHeight = AIndex == 0 ? 40 : 20;
  });
  Open(ACombo);
  TqcComboBoxListBox* AList = ACombo->ListBox();
  EXPECT_EQ(ACombo->PopupWindowIfMade()->PopupViewInfo()->ClientRect.Height(), 40 + 5 * 20);
  // Paints the list at once, so that the event has run before its record is checked.
  UpdateWindow(AList->Handle());
  Pump();
  EXPECT_FALSE(ADrawn.empty());
  TBitmap ABitmap;
  ABitmap.SetSize(AList->Width(), AList->Height());
  // the event's drawing, not the default text drawing, is what shows
  HDC ADC = GetDC(AList->Handle());
  // Row 0 ends at 40, so y = 45 lies in row 1. The mask keeps the three colour bytes that GetPixel
  // returns.
  EXPECT_EQ(GetPixel(ADC, 5, 45), TColor(clYellow) & 0xFFFFFF);
  ReleaseDC(AList->Handle(), ADC);
}

TEST_F(ComboBoxTest, ItemIndexOutsideTheListIsNone) {
  TqcComboBox* ACombo = MakeCombo(3);
  int AChanges = 0;
  ACombo->Properties()->OnChange = [&](TObject*) { ++AChanges; };
  ACombo->SetItemIndex(1);
  EXPECT_EQ(ACombo->ItemIndex(), 1);
  EXPECT_EQ(ACombo->Text(), "Item 1");
  EXPECT_EQ(AChanges, 1);
  ACombo->SetItemIndex(1);
  EXPECT_EQ(AChanges, 1) << "the same index tells nothing";
  // With three items 3 is the first index past the end, and -2 lies below the -1 that means none.
  for (int AOutside : {3, 100, -2, -100}) {
    // An item is chosen again each time, so that clearing the text is a real change and not left
    // over from the round before.
    ACombo->SetItemIndex(1);
    ACombo->SetItemIndex(AOutside);
    EXPECT_EQ(ACombo->ItemIndex(), -1) << AOutside;
    EXPECT_EQ(ACombo->Text(), "") << AOutside;
  }
}

TEST_F(ComboBoxTest, RevertableStepsToTheNextItemWrapping) {
  TqcComboBox* ACombo = MakeCombo(3);
  ACombo->Properties()->SetRevertable(true);
  ACombo->SetFocus();
  Pump();
  // The first double click starts from no item and gives the first one; the fourth goes from the
  // last item back to the first.
  const std::vector<String> AExpected = {"Item 0", "Item 1", "Item 2", "Item 0"};
  MoveTo(ACombo->ClientToScreen(TPoint{20, 10}));
  for (const String& AStep : AExpected) {
    // a press, then the press that makes the double click
    for (int i = 0; i < 2; ++i) {
      InputMouseButton(ibLeft, true);
      InputMouseButton(ibLeft, false);
    }
    Pump();
    EXPECT_EQ(ACombo->Text(), AStep);
  }
}

TEST_F(ComboBoxTest, AMillionItemsFillAndDrawOnlyVisibleRows) {
  TqcComboBox* ACombo = MakeCombo(1000000);
  // An automatic width depends on the widest item, so it is switched off to keep a million texts
  // from being measured.
  ACombo->Properties()->SetDropDownAutoWidth(false);
  int ADrawn = 0;
  ACombo->Properties()->OnDrawItem = [&](TqcCustomComboBox*, TqcCanvas* ACanvas, int, const TRect& ARect,
                                         TOwnerDrawState) {
    ++ADrawn;
    ACanvas->FillRect(ARect, clWindow);
  };
  Open(ACombo);
  TqcComboBoxListBox* AList = ACombo->ListBox();
  // Asks the list box's window itself, so the count is that of the list and not of the properties'
  // items.
  EXPECT_EQ(int(SendMessage(AList->Handle(), LB_GETCOUNT, 0, 0)), 1000000);
  UpdateWindow(AList->Handle());
  Pump();
  EXPECT_GT(ADrawn, 0);
  // Allows for eight visible rows painted up to three times each, far below the number of items.
  EXPECT_LE(ADrawn, 3 * 8) << "rows outside the view are never drawn";
  ADrawn = 0;
  // Ctrl with Page Down goes to the last row, which Enter then chooses; counted from 0 it is
  // 999999.
  Key(VK_NEXT, {VK_CONTROL});
  Key(VK_RETURN);
  EXPECT_EQ(ACombo->Text(), "Item 999999");
}

}  // namespace

namespace {

// The filter dialog's operator choice: a fixed list chosen by keyboard.
TEST_F(ComboBoxTest, FixedListChosenByKeyboard) {
  TqcComboBox* ACombo = MakeCombo(6);
  ACombo->Properties()->SetDropDownListStyle(lsFixedList);
  Open(ACombo);
  Key(VK_DOWN);
  Key(VK_DOWN);
  // With nothing selected the first Down goes to row 0 and the second to row 1. The text stays
  // empty until Enter takes the row over.
  EXPECT_EQ(ACombo->ListBox()->ItemIndex(), 1);
  EXPECT_EQ(ACombo->Text(), "");
  Key(VK_RETURN);
  EXPECT_FALSE(ACombo->DroppedDown());
  EXPECT_EQ(ACombo->Text(), "Item 1");
  // closed, the arrows step through the items
  Key(VK_DOWN);
  EXPECT_EQ(ACombo->Text(), "Item 2");
}

}  // namespace

namespace {

TEST_F(ComboBoxTest, ItemsOfAHundredThousandCharactersOpenWithinTheScreen) {
  TqcComboBox* ACombo = MakeCombo(0);
  // Five texts of one repeated letter each, from "a" to "e", so the chosen one can be recognised
  // by its letter.
  for (int i = 0; i < 5; ++i) ACombo->Properties()->Items()->Add(String(100000, char('a' + i)));
  Open(ACombo);
  TqcCustomEditPopupWindow* APopup = ACombo->PopupWindowIfMade();
  TRect AWork = qcGetMonitorWorkArea(TPoint{0, 0});
  EXPECT_LE(APopup->Width(), AWork.Width()) << "the list is cut by the screen, not the window made that wide";
  // Even with items this wide the height stays a whole number of rows.
  EXPECT_EQ(APopup->PopupViewInfo()->ClientRect.Height() % ACombo->ListBox()->GetItemHeight(), 0);
  Key(VK_DOWN);
  Key(VK_DOWN);
  Key(VK_RETURN);
  // The second item comes back in full length: the screen limits the window and not the text.
  EXPECT_EQ(ACombo->Text(), String(100000, 'b'));
}

}  // namespace
