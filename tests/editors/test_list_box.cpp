// The library's list box: integral height (rows below a pixel counting as one),
// the data binding's neutral answers and a bound value, the hot row drawn as
// hot-lit, the list messages reaching the inner list, and the four looks.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "../common/ScopedEnvDir.h"
#include "editors/qcListBox.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Windows.h"

namespace {

class ListBoxTest : public ::testing::Test {
protected:
  void SetUp() override {
    Application();
    SetAntialiasing(false);
    SetManualClock(true);
    form = new TForm(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(100, 100, 420, 320);
    form->SetColor(clBtnFace);
  }
  void TearDown() override {
    delete form;
    SetManualClock(false);
    ProcessPendingMessages();
    SetAntialiasing(true);
  }
  TqcListBox* Make(int x, int y, int w = 121, int h = 97) {
    auto* b = new TqcListBox(form);
    b->SetParent(form);
    b->SetBounds(x, y, w, h);
    return b;
  }
  void Show() {
    form->Show();
    ProcessPendingMessages();
  }
  TForm* form = nullptr;
};

// A bound value kept here; whether it may change is set by the test.
class TTestBinding : public TqcDataBinding {
public:
  using TqcDataBinding::TqcDataBinding;
  Variant GetStoredValue() override { return value; }
  void SetStoredValue(bool, const Variant& AValue) override { value = AValue; }
  bool CanModify() override { return modifiable; }
  void Reset() override { ++resets; }
  Variant value;
  bool modifiable = true;
  int resets = 0;
};

class TBoundListBox : public TqcListBox {
public:
  using TqcListBox::TqcListBox;
  TTestBinding* Binding() { return static_cast<TTestBinding*>(DataBinding()); }
  void Reload() { DataBinding()->NotifyDataChanged(); }
  void Store() { DataBinding()->NotifyUpdateData(); }

protected:
  TqcCustomDataBindingClass GetDataBindingClass() const override { return qcDataBindingClass<TTestBinding>(); }
};

TEST_F(ListBoxTest, DefaultsAndTheListMessagesReachTheInnerList) {
  TqcListBox* b = Make(10, 10);
  EXPECT_EQ(b->Width(), 121);
  EXPECT_EQ(b->Height(), 97);
  EXPECT_TRUE(b->TabStop());
  EXPECT_FALSE(b->InnerListBox()->TabStop());
  Show();
  for (const char* s : {"one", "two", "three"}) b->Items().Add(s);
  EXPECT_EQ(SendMessage(b->Handle(), LB_GETCOUNT, 0, 0), 3);
  SendMessage(b->Handle(), LB_SETCURSEL, 1, 0);
  EXPECT_EQ(b->ItemIndex(), 1);
  b->Clear();
  EXPECT_EQ(b->ItemIndex(), -1);
  EXPECT_EQ(b->Items().Count(), 0);
}

// Owner-drawn rows of a fixed height, or measured by the event: the height is
// the borders plus whole rows not above the request, at least one row; a row
// measured below one pixel counts as one, so a huge request ends too.
TEST_F(ListBoxTest, IntegralHeightKeepsWholeRows) {
  TqcListBox* b = Make(10, 10, 121, 97);
  b->Style()->SetBorderStyle(cbsSingle);
  b->SetListStyle(lbOwnerDrawFixed);
  b->SetItemHeight(16);
  for (int i = 0; i < 100; ++i) b->Items().Add("Row " + std::to_string(i));
  Show();
  const int borders = b->Height() - b->InnerListBox()->Height();
  ASSERT_GT(borders, 0);
  struct TCase {
    int requested, expected;
  } cases[] = {
      {borders + 16 * 4, borders + 16 * 4},      // on a boundary
      {borders + 16 * 4 + 15, borders + 16 * 4},  // between two: the lower one
      {borders + 5, borders + 16},                // below one row: one row
      {0, borders + 16},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.requested);
    EXPECT_EQ(b->IntegralHeightFor(c.requested), c.expected);
  }
  b->SetIntegralHeight(true);
  b->SetBounds(10, 10, 121, borders + 16 * 3 + 9);
  EXPECT_EQ(b->Height(), borders + 16 * 3);
  // measured rows of 0 or less pixels count as one each
  b->SetIntegralHeight(false);
  b->SetListStyle(lbOwnerDrawVariable);
  b->SetItemHeight(0);
  b->OnMeasureItem = [](TqcListBox*, int AIndex, int& AHeight) { AHeight = AIndex % 2 ? 0 : -5; };
  EXPECT_EQ(b->IntegralHeightFor(borders + 40), borders + 40);
  // past the hundred measured rows, rows of the item height fill the rest
  int huge = b->IntegralHeightFor(1 << 30);
  EXPECT_LE(huge, 1 << 30);
  EXPECT_GT(huge, (1 << 30) - std::max(b->ItemHeight(), 1));
}

TEST_F(ListBoxTest, TheBindingsNeutralAnswersAndABoundValue) {
  TqcDataBinding neutral(nullptr, nullptr);
  EXPECT_TRUE(neutral.CanModify());
  EXPECT_FALSE(neutral.ExecuteAction(nullptr));
  EXPECT_FALSE(neutral.UpdateAction(nullptr));
  neutral.Reset();  // does nothing
  auto* b = new TBoundListBox(form);
  b->SetParent(form);
  b->SetBounds(10, 10, 121, 97);
  for (const char* s : {"a", "b", "c"}) b->Items().Add(s);
  Show();
  b->Binding()->value = Variant(String("b"));
  b->Reload();
  EXPECT_EQ(b->ItemIndex(), 1);
  b->Binding()->value = Variant::Null();
  b->Reload();
  EXPECT_EQ(b->ItemIndex(), -1);
  b->Binding()->value = Variant(String("zz"));
  b->Reload();
  EXPECT_EQ(b->ItemIndex(), -1);
  b->SetItemIndex(2);
  b->Store();
  EXPECT_EQ(VarToStr(b->Binding()->value), "c");
  b->SetItemIndex(-1);
  b->Store();
  EXPECT_EQ(VarToStr(b->Binding()->value), "");
  // a value that may not change: arrows do nothing, Escape resets
  b->SetItemIndex(0);
  b->InnerListBox()->SetFocus();
  b->Binding()->modifiable = false;
  SendMessage(b->InnerListBox()->Handle(), WM_KEYDOWN, VK_DOWN, 0);
  ProcessPendingMessages();
  EXPECT_EQ(b->ItemIndex(), 0);
  SendMessage(b->InnerListBox()->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(b->Binding()->resets, 1);
  b->Binding()->modifiable = true;
  SendMessage(b->InnerListBox()->Handle(), WM_KEYDOWN, VK_DOWN, 0);
  ProcessPendingMessages();
  EXPECT_EQ(b->ItemIndex(), 1);
}

// With a hot-tracking style the row under the mouse is drawn hot-lit until the
// mouse leaves or the owner clears it.
TEST_F(ListBoxTest, TheRowUnderTheMouseIsHotWhileTheStyleHotTracks) {
  TqcListBox* b = Make(10, 10, 150, 120);
  b->Style()->SetHotTrack(true);
  b->SetListStyle(lbOwnerDrawFixed);
  b->SetItemHeight(18);
  for (int i = 0; i < 10; ++i) b->Items().Add("Row " + std::to_string(i));
  std::map<int, TOwnerDrawState> drawn;
  b->OnDrawItem = [&](TqcListBox* AControl, int AIndex, TRect ARect, TOwnerDrawState AState) {
    drawn[AIndex] = AState;
    TCanvas& c = AControl->InnerListBox()->Canvas();
    c.Brush().SetColor((AState & odHotLight) ? clHighlight : clWindow);
    c.Font().SetColor((AState & odHotLight) ? clHighlightText : clWindowText);
    c.FillRect(ARect);
    c.TextOut(ARect.Left + 2, ARect.Top + 1, AControl->Items()[AIndex]);
  };
  Show();
  TRect row2 = b->InnerListBox()->ItemRect(2);
  TPoint p = b->InnerListBox()->ClientToScreen(TPoint(20, (row2.Top + row2.Bottom) / 2));
  InputMouseMove(p.X, p.Y);
  ProcessPendingMessages();
  EXPECT_EQ(b->HotItem(), 2);
  EXPECT_TRUE(drawn[2] & odHotLight);
  EXPECT_FALSE(drawn[1] & odHotLight);
  ASSERT_TRUE(SaveWindowImage(form->Handle(), PictureDir("QM_EDIT_PNG_DIR") + "qc_list_box_hot.png"));
  b->ClearHotItem();
  ProcessPendingMessages();
  EXPECT_EQ(b->HotItem(), -1);
  EXPECT_FALSE(drawn[2] & odHotLight);
  // without hot tracking no row becomes hot
  b->Style()->SetHotTrack(false);
  TRect row4 = b->InnerListBox()->ItemRect(4);
  p = b->InnerListBox()->ClientToScreen(TPoint(20, (row4.Top + row4.Bottom) / 2));
  InputMouseMove(p.X, p.Y);
  ProcessPendingMessages();
  EXPECT_EQ(b->HotItem(), -1);
}

// For the eye: each look, enabled and disabled, a selected row and a hot one.
TEST_F(ListBoxTest, FourLooksEnabledAndDisabled) {
  form->SetBounds(50, 50, 560, 300);
  const TqcLookAndFeelKind kinds[] = {lfStandard, lfFlat, lfUltraFlat, lfStandard};
  std::vector<TqcListBox*> boxes;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 2; ++j) {
      TqcListBox* b = Make(10 + i * 135, 10 + j * 140, 125, 130);
      b->Style()->LookAndFeel()->SetKind(kinds[i]);
      b->Style()->LookAndFeel()->SetNativeStyle(i == 3);
      b->Style()->SetHotTrack(true);
      for (int k = 0; k < 20; ++k) b->Items().Add("Item " + std::to_string(k));
      b->SetItemIndex(1);
      b->SetEnabled(j == 0);
      boxes.push_back(b);
    }
  Show();
  boxes[1]->SetEnabled(true);
  boxes[1]->SetEnabled(false);  // disabled again once shown: the same colours
  boxes[4]->InnerListBox()->UpdateScrollBars();
  form->Repaint();
  ProcessPendingMessages();
  ASSERT_TRUE(SaveWindowImage(form->Handle(), PictureDir("QM_EDIT_PNG_DIR") + "qc_list_box_looks.png"));
}

}  // namespace
