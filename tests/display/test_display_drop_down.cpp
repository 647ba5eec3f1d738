// Drop-down editors on a real X server: a combo box's list opened by the mouse
// and chosen from by a click, opened by the keyboard and chosen from by the
// arrows and Enter; a sizeable list dragged larger by its grip, with the XOR
// frame on the screen while dragging.
#include "display_fixture.h"

#include <string>

#include "editors/qcComboBox.h"
#include "platform/gui/Forms.h"

using namespace display;

namespace {

constexpr unsigned long kDown = 0xff54, kReturn = 0xff0d, kAlt = 0xffe9, kEscape = 0xff1b;

class DisplayDropDown : public DisplayTest {
protected:
  void SetUp() override {
    DisplayTest::SetUp();
    if (::testing::Test::IsSkipped()) return;
    Form = new TForm(nullptr);
    Form->SetBorderStyle(bsNone);
    Form->SetText("Drop-down");
    Form->SetBounds(80, 120, 320, 260);
    Combo = new TqcComboBox(Form);
    Combo->SetParent(Form);
    Combo->SetBounds(20, 20, 180, 21);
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
