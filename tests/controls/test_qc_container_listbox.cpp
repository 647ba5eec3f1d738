// The inner list box: its painted bars follow a list of 100,000 items, dragging
// the vertical thumb to the end shows the last item, and keys and clicks reach
// the container first.
#include "controls/qcContainer.h"
#include "../common/ScopedEnvDir.h"
#include "test_qc_controls_support.h"

using namespace qcctest;

namespace {

class TListContainer : public TqcContainer {
public:
  explicit TListContainer(TComponent* AOwner) : TqcContainer(AOwner) {
    list = new TqcCustomInnerListBox(this);
    list->SetParent(this);
    list->SetContainer(this);
    SetInnerControl(list);
  }
  TqcCustomInnerListBox* list;
};

class QcInnerListBoxTest : public QcFormTest {};

TEST_F(QcInnerListBoxTest, PaintedBarsFollowAHundredThousandItemsAndTheThumbReachesTheEnd) {
  auto* c = new TListContainer(form);
  c->SetParent(form);
  c->SetBounds(10, 10, 200, 164);
  ShowForm();
  TqcCustomInnerListBox* list = c->list;
  const int count = 100000;
  list->Items().BeginUpdate();
  for (int i = 0; i < count; ++i) list->Items().Add("Item " + IntToStr(i));
  list->Items().EndUpdate();
  list->UpdateScrollBars();
  Pump();
  TqcScrollBar* bar = list->VScrollBar();
  ASSERT_TRUE(bar->Visible());
  EXPECT_EQ(bar->Parent(), c);
  int rows = list->ClientHeight() / list->ItemHeight();
  EXPECT_EQ(bar->Min(), 0);
  EXPECT_EQ(bar->Max(), count - 1);
  EXPECT_EQ(bar->PageSize(), rows);
  EXPECT_EQ(bar->Position(), 0);
  // the bar lies over the list's own one, inside the container
  TRect own = list->BoundsRect();
  EXPECT_EQ(bar->Left() + bar->Width(), own.Right);
  EXPECT_EQ(bar->Top(), own.Top);
  SendMessage(list->Handle(), LB_SETTOPINDEX, 70000, 0);
  EXPECT_EQ(bar->Position(), 70000);
  SendMessage(list->Handle(), LB_SETTOPINDEX, 0, 0);
  EXPECT_EQ(bar->Position(), 0);
  // drag the thumb beyond the end
  TRect t = bar->ThumbRect();
  MoveTo(bar, t.Left + 4, t.Top + 2);
  InputMouseButton(ibLeft, true);
  Pump();
  MoveTo(bar, t.Left + 4, bar->Height() + 20);
  Pump();
  InputMouseButton(ibLeft, false);
  Pump();
  EXPECT_EQ(list->TopIndex(), count - rows);
  EXPECT_EQ(bar->Position(), count - rows);
  TRect last = list->ItemRect(count - 1);
  EXPECT_GE(last.Top, 0);
  EXPECT_LE(last.Bottom, list->ClientHeight());
  // an arrow click goes through the list's own scrolling
  Click(bar, 5, bar->Height() - 5);
  Pump();
  Click(bar, 5, 5);
  Pump();
  EXPECT_EQ(list->TopIndex(), count - rows - 1);
  EXPECT_EQ(bar->Position(), count - rows - 1);
  form->Repaint();
  Pump();
  ASSERT_TRUE(form->SaveToPng(PictureDir("QM_GUI_PNG_DIR") + "qc_inner_listbox.png"));
}

// The painted bars cover the list's own ones; the corner between them is the
// button face, also after the list scrolls.
TEST_F(QcInnerListBoxTest, CornerBetweenBothBarsIsFilledWithTheButtonFace) {
  auto* c = new TListContainer(form);
  c->SetParent(form);
  c->SetBounds(10, 10, 200, 164);
  c->list->SetColor(clYellow);
  ShowForm();
  TqcCustomInnerListBox* list = c->list;
  for (int i = 0; i < 50; ++i) list->Items().Add("Item " + IntToStr(i));
  list->SetScrollWidth(600);
  list->UpdateScrollBars();
  Pump();
  ASSERT_TRUE(list->VScrollBar()->Visible());
  ASSERT_TRUE(list->HScrollBar()->Visible());
  TRect v = list->VScrollBar()->BoundsRect(), h = list->HScrollBar()->BoundsRect();
  // in the list's window coordinates (the corner is its non-client area)
  TPoint corner((v.Left + v.Right) / 2 - list->Left(), (h.Top + h.Bottom) / 2 - list->Top());
  auto cornerColour = [&] {
    HDC dc = GetWindowDC(list->Handle());
    COLORREF px = GetPixel(dc, corner.X, corner.Y);
    ReleaseDC(list->Handle(), dc);
    return px;
  };
  EXPECT_EQ(cornerColour(), ColorToRGB(clBtnFace));
  SendMessage(list->Handle(), WM_VSCROLL, SB_PAGEDOWN, 0);
  SendMessage(list->Handle(), WM_HSCROLL, SB_PAGERIGHT, 0);
  Pump();
  EXPECT_EQ(cornerColour(), ColorToRGB(clBtnFace));
  ASSERT_TRUE(form->SaveToPng(PictureDir("QM_GUI_PNG_DIR") + "qc_inner_listbox_corner.png"));
}

TEST_F(QcInnerListBoxTest, KeysAndClicksReachTheContainerFirst) {
  auto* c = new TListContainer(form);
  c->SetParent(form);
  c->SetBounds(10, 10, 200, 100);
  for (int i = 0; i < 5; ++i) c->list->Items().Add("Item " + IntToStr(i));
  std::vector<String> seen;
  c->OnKeyDown = [&](TObject*, Word& Key, TShiftState) {
    seen.push_back("key");
    if (Key == VK_DOWN) Key = 0;  // claimed by the container
  };
  c->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int X, int Y) {
    seen.push_back("down " + IntToStr(X) + "," + IntToStr(Y));
  };
  ShowForm();
  c->list->SetItemIndex(1);
  c->list->SetFocus();
  Pump();
  InputKeyStroke(VK_DOWN);
  Pump();
  EXPECT_EQ(c->list->ItemIndex(), 1) << "the container cleared the key";
  Click(c->list, 10, 5);
  Pump();
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen[0], "key");
  EXPECT_EQ(seen.back(), "down " + IntToStr(10 + c->list->Left()) + "," + IntToStr(5 + c->list->Top()));
  EXPECT_FALSE(c->InnerMouseEvent);
  EXPECT_EQ(SendMessage(c->list->Handle(), WM_GETDLGCODE, 0, 0) & (DLGC_WANTCHARS | DLGC_WANTARROWS),
            LRESULT(DLGC_WANTCHARS | DLGC_WANTARROWS));
}

}  // namespace
