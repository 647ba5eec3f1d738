// The column filter drop-down and the filter bar's buttons.
#include "grid/qcGridFilterPopup.h"

#include <algorithm>

#include "controls/qcCustomData.h"
#include "controls/qcFilterConsts.h"
#include "controls/qcScrollBar.h"
#include "editors/qcListBox.h"
#include "grid/qcGrid.h"
#include "grid/qcGridTableView.h"
#include "grid/qcGridTableViewController.h"
#include "platform/rtl/StringList.h"

namespace qcGridFilterPopupDetail {

// The popup's frame, one pixel on every side.
constexpr int kFrame = 1;
// The text starts this far in from an entry's left edge, and the widest text
// gets this much room.
constexpr int kTextIndent = 2;
constexpr int kTextExtra = 4;

// An entry is shown on one line: line breaks, tabs and other control
// characters become spaces.
String OneLine(const String& AText) {
  String r = AText;
  for (char& c : r)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return r;
}

// Undoes one hourglass on every way out of a block.
class THourglass {
public:
  THourglass() { qcShowHourglassCursor(); }
  ~THourglass() { qcHideHourglassCursor(); }
  THourglass(const THourglass&) = delete;
  THourglass& operator=(const THourglass&) = delete;
};

// The header cell whose filter button the press went to: the column's cell
// with its button pressed, in the header or the group-by box.
TqcGridColumnHeaderViewInfo* PressedHeader(TqcGridTableController* AController, TqcGridColumn* AColumn) {
  TqcGridTableViewInfo* layout = AController->ViewInfo();
  if (!layout) return nullptr;
  TqcGridColumnHeaderViewInfo* found = nullptr;
  for (TqcGridColumnContainerViewInfo* container :
       {static_cast<TqcGridColumnContainerViewInfo*>(layout->HeaderViewInfo()),
        static_cast<TqcGridColumnContainerViewInfo*>(layout->GroupByBoxViewInfo())}) {
    TqcGridColumnHeaderViewInfo* header = container ? container->ItemByColumn(AColumn) : nullptr;
    if (!header) continue;
    TqcGridColumnHeaderAreaViewInfo* button = header->FindArea("TqcGridColumnHeaderFilterButtonViewInfo");
    if (button && button->State() == gcsPressed) return header;
    if (!found) found = header;
  }
  return found;
}

void FilterButtonPressed(TqcGridTableController* AController, TqcGridColumn* AColumn) {
  TqcGridColumnHeaderViewInfo* header = PressedHeader(AController, AColumn);
  if (!header) return;
  TqcGridColumnHeaderAreaViewInfo* button = header->FindArea("TqcGridColumnHeaderFilterButtonViewInfo");
  // the list takes the mouse from here on; the button stays pressed while it is open
  if (button) button->SetMouseCapture(false);
  TqcGridFilterPopup* popup = qcGridFilterPopup(AController);
  try {
    popup->DropDown(header);
  } catch (...) {
    if (TqcGridColumnHeaderViewInfo* now = popup->HeaderViewInfo())
      if (TqcGridColumnHeaderAreaViewInfo* b = now->FindArea("TqcGridColumnHeaderFilterButtonViewInfo")) b->SetState(gcsNone);
    throw;
  }
  if (!popup->DroppedDown()) return;
  if (TqcGridColumnHeaderViewInfo* now = popup->HeaderViewInfo())
    if (TqcGridColumnHeaderAreaViewInfo* b = now->FindArea("TqcGridColumnHeaderFilterButtonViewInfo")) b->SetState(gcsPressed);
}

void FilterBarButtonClicked(TqcGridTableController* AController, int AHitTestCode) {
  TqcGridTableView* view = AController->GridView();
  TqcCustomDataController* dc = view->TqcCustomGridView::DataController();
  if (!dc) return;
  TqcDataFilterCriteria* filter = dc->Filter();
  switch (AHitTestCode) {
    case TqcGridFilterCloseButtonHitTest::kHitTestCode:
      filter->Clear();
      break;
    case TqcGridFilterActivateButtonHitTest::kHitTestCode:
      filter->SetActive(!filter->Active());
      break;
    case TqcGridFilterCustomizeButtonHitTest::kHitTestCode:
      view->ShowFilterDialog(nullptr);
      break;
    default:
      break;
  }
}

// Holds a list's painted scroll bars still while entries pour in; they
// follow the list once when the lock goes (unless the list went first).
class TScrollBarsLock {
public:
  explicit TScrollBarsLock(TqcCustomInnerListBox* AList) : FList(AList), FWatch(AList) { FList->LockScrollBars(true); }
  ~TScrollBarsLock() {
    if (!FWatch.Gone()) FList->LockScrollBars(false);
  }
  TScrollBarsLock(const TScrollBarsLock&) = delete;
  TScrollBarsLock& operator=(const TScrollBarsLock&) = delete;

private:
  TqcCustomInnerListBox* FList;
  TqcDestroyWatch FWatch;
};

bool SwitchesFilterOn(TqcFilterValueItemKind AKind) {
  return AKind == fviBlanks || AKind == fviNonBlanks || AKind == fviSpecial || AKind == fviValue;
}

}  // namespace qcGridFilterPopupDetail

using namespace qcGridFilterPopupDetail;

// ---------------------------------------------------------------- popup

TqcGridFilterPopup::TqcGridFilterPopup(TqcGridTableView* AGridView)
    : TqcCustomPopupWindow(AGridView->Site()), FGridView(AGridView), FTexts(std::make_unique<TStringList>()) {
  // the application's loop serves it: the press that dropped it down returns at once
  ModalMode = false;
  SetPopupBorderStyle(pbsSingle);
  FrameColor = clBtnShadow;
  AlignHorz = pahLeft;
  AlignVert = pavBottom;
  if (TqcCustomDataController* dc = AGridView->TqcCustomGridView::DataController())
    FValueList = dc->Filter()->CreateDataValueList();
  FListBox = new TqcListBox(this);
  FListBox->SetParent(this);
  FListBox->SetListStyle(lbOwnerDrawFixed);
  FListBox->SetParentColor(false);
  FListBox->Style()->SetColor(clWindow);
  FListBox->Style()->SetBorderStyle(cbsNone);
  FListBox->Style()->SetHotTrack(false);
  FListBox->Style()->SetTransparentBorder(false);
  FListBox->OnDrawItem = [this](TqcListBox*, int AIndex, TRect ARect, TOwnerDrawState AState) {
    DrawEntry(AIndex, ARect, AState);
  };
  FListBox->OnKeyDown = [this](TObject*, Word& Key, TShiftState Shift) { ListKeyDown(Key, Shift); };
  FListBox->OnMouseMove = [this](TObject*, TShiftState, int X, int Y) { ListMouseMove(X, Y); };
  FListBox->OnMouseUp = [this](TObject*, TMouseButton Button, TShiftState, int X, int Y) {
    ListMouseUp(Button, X, Y);
  };
}

TqcGridFilterPopup::~TqcGridFilterPopup() {
  FQuiet = true;
  // the owner control is the site of a view that is going: the popup closes
  // without handing the focus back to it
  OwnerControl = nullptr;
  if (IsPopupVisible()) ClosePopup(false);
  SetColumn(nullptr);
}

void TqcGridFilterPopup::SetColumn(TqcGridColumn* AColumn) {
  if (FColumn == AColumn) return;
  if (FColumn) FColumn->RemoveFreeNotification(this);
  FColumn = AColumn;
  if (FColumn) FColumn->FreeNotification(this);
}

void TqcGridFilterPopup::Notification(TComponent* AComponent, TOperation Operation) {
  TqcCustomPopupWindow::Notification(AComponent, Operation);
  if (Operation != opRemove || AComponent != FColumn || !FColumn) return;
  // the column goes while its entries are shown: nothing is left to choose from
  FColumn = nullptr;
  if (IsPopupVisible()) ClosePopup(false);
}

TqcGridColumnHeaderViewInfo* TqcGridFilterPopup::HeaderViewInfo() const {
  TqcGridTableViewInfo* layout = FColumn ? FGridView->ViewInfo() : nullptr;
  if (!layout) return nullptr;
  TqcGridColumnContainerViewInfo* container = nullptr;
  if (FContainerKind == cckGroupByBox)
    container = layout->GroupByBoxViewInfo();
  else
    container = layout->HeaderViewInfo();
  return container ? container->ItemByColumn(FColumn) : nullptr;
}

TRect TqcGridFilterPopup::OwnerArea(TqcGridColumnHeaderViewInfo* AHeader) const {
  TRect r = AHeader->Bounds;
  if (TqcGridColumnContainerViewInfo* container = AHeader->Container()) {
    r.Left = std::max(r.Left, container->Bounds.Left);
    r.Right = std::min(r.Right, container->Bounds.Right);
  }
  if (r.Right < r.Left) r.Right = r.Left;
  return r;
}

TRect TqcGridFilterPopup::WorkArea() const {
  TPoint p(OwnerBounds.Left, OwnerBounds.Bottom);
  if (OwnerControl) p = OwnerControl->ClientToScreen(p);
  return qcGetMonitorWorkArea(p);
}

// ---------------------------------------------------------------- showing

void TqcGridFilterPopup::DropDown(TqcGridColumnHeaderViewInfo* AHeader) {
  if (!AHeader || !AHeader->Column() || !FValueList) return;
  if (IsPopupVisible()) ClosePopup(false);
  OwnerControl = FGridView->Site();
  if (!OwnerControl) return;
  SetColumn(AHeader->Column());
  FContainerKind = AHeader->ContainerKind();
  OwnerBounds = OwnerArea(AHeader);
  TqcDestroyWatch watch(this);
  {
    // The entries go into the list one at a time: its painted bars follow
    // once at the end, not after every entry.
    TScrollBarsLock lock(FListBox->InnerListBox());
    {
      THourglass hourglass;
      try {
        InitPopup();
        PrepareList();
        LoadEntries();
        SelectCurrentCondition();
      } catch (...) {
        // a value-list handler that raises: nothing drops down
        if (!watch.Gone()) {
          FListBox->Clear();
          SetColumn(nullptr);
        }
        throw;
      }
    }
    Popup(FListBox);
  }
  if (watch.Gone() || !IsPopupVisible()) return;
  // the keys go to the inner list itself: the container, when it keeps the
  // focus, hands each key on to the list after seeing it, and the arrows
  // would move twice
  HWND list = FListBox->InnerListBox()->Handle();
  if (GetFocus() != list) ::SetFocus(list);
  if (watch.Gone() || !IsPopupVisible()) return;
  // the painted bars lie over the list's own ones; made visible while the
  // popup was hidden they would stay behind the list's first painting
  for (int i = 0; i < FListBox->ControlCount(); ++i)
    if (auto* bar = dynamic_cast<TqcScrollBar*>(FListBox->Controls(i))) bar->SetVisible(false);
  FListBox->InnerListBox()->UpdateScrollBars();
}

void TqcGridFilterPopup::InitPopup() {
  TqcCustomPopupWindow::InitPopup();
  if (TqcCustomGrid* grid = FGridView->Grid()) {
    Style()->LookAndFeel()->Assign(grid->LookAndFeel());
    FListBox->Style()->LookAndFeel()->Assign(grid->LookAndFeel());
    Font().Assign(&grid->Font());
  }
  FListBox->Style()->SetFont(&Font());
}

int TqcGridFilterPopup::EntryHeight() const {
  TBitmap measure(1, 1);
  measure.Canvas().Font().Assign(FListBox->Style()->Font());
  return std::max(1, measure.Canvas().TextHeight("Qq"));
}

// The list gets its window and its entry height before the entries: a
// window made, or remade for a new height, after them would take them in
// again one by one, laying out its scroll bar and painting after each.
void TqcGridFilterPopup::PrepareList() {
  FListBox->SetItemHeight(EntryHeight());
  FListBox->InnerListBox()->HandleNeeded();
}

void TqcGridFilterPopup::LoadEntries() {
  FListBox->Clear();
  FTexts->Clear();
  FColumn->DataBinding()->GetFilterValues(FValueList.get(), FTexts.get());
  FListBox->SetItems(FTexts.get());
}

void TqcGridFilterPopup::SelectCurrentCondition() {
  int index = -1;
  TqcCustomDataController* dc = FGridView->TqcCustomGridView::DataController();
  if (TqcFilterCriteriaItem* condition = dc ? dc->Filter()->FindItemByItemLink(FColumn) : nullptr) {
    index = FValueList->GetIndexByCriteriaItem(condition);
    // a value the list no longer holds matches no entry ("(All)" would say
    // the column has no condition)
    if (index >= 0 && FValueList->Items(index).Kind == fviAll) index = -1;
  }
  FListBox->SetItemIndex(index);
}

// ---------------------------------------------------------------- sizing

void TqcGridFilterPopup::CalculateSize() {
  TqcGridTableFiltering* filtering = FGridView->Filtering();
  int count = FTexts->Count();
  TBitmap measure(1, 1);
  measure.Canvas().Font().Assign(FListBox->Style()->Font());
  int itemHeight = EntryHeight();
  FListBox->SetItemHeight(itemHeight);
  int rows = filtering->GetDropDownCount(count);
  int border = GetFrameWidth(bTop) + GetFrameWidth(bBottom);
  // never taller than the room beside the header on its monitor, never wider
  // than the monitor: fewer rows, a narrower list
  TRect work = WorkArea();
  TRect owner = OwnerBounds;
  if (OwnerControl) {
    TPoint tl = OwnerControl->ClientToScreen(owner.TopLeft()), br = OwnerControl->ClientToScreen(owner.BottomRight());
    owner = TRect(tl.X, tl.Y, br.X, br.Y);
  }
  int room = std::max(work.Bottom - owner.Bottom, owner.Top - work.Top);
  rows = std::max(1, std::min(rows, (room - border) / itemHeight));
  int width = filtering->DropDownWidth();
  if (width <= 0) {
    int widest = 0;
    for (int i = 0; i < count; ++i) widest = std::max(widest, measure.Canvas().TextWidth(OneLine(FTexts->Strings(i))));
    width = widest + kTextExtra;
  }
  if (count > rows) width += GetSystemMetrics(SM_CXVSCROLL);
  int frame = GetFrameWidth(bLeft) + GetFrameWidth(bRight);
  if (owner.Width() > width + frame) width = owner.Width() - frame;
  width = std::max(1, std::min(width, work.Width() - frame));
  FListBox->SetBounds(0, 0, width, itemHeight * rows);
  TqcCustomPopupWindow::CalculateSize();
}

// ---------------------------------------------------------------- drawing

void TqcGridFilterPopup::DrawEntry(int AIndex, TRect ARect, TOwnerDrawState AState) {
  (void)AState;  // the list box chose the colours and draws the focus rectangle
  TCanvas& canvas = FListBox->InnerListBox()->Canvas();
  String text = AIndex >= 0 && AIndex < FTexts->Count() ? OneLine(FTexts->Strings(AIndex)) : String();
  canvas.TextRect(ARect, ARect.Left + kTextIndent, ARect.Top, text);
}

// ---------------------------------------------------------------- input

void TqcGridFilterPopup::ListKeyDown(Word& Key, TShiftState Shift) {
  (void)Shift;
  if (Key == VK_RETURN) {
    Key = 0;
    ApplyEntry(FListBox->ItemIndex());
  } else if (Key == VK_ESCAPE) {
    Key = 0;
    ClosePopup(false);
  }
}

void TqcGridFilterPopup::ListMouseMove(int X, int Y) {
  int index = FListBox->ItemAtPos(TPoint(X, Y), true);
  if (index >= 0 && index != FListBox->ItemIndex()) FListBox->SetItemIndex(index);
}

void TqcGridFilterPopup::ListMouseUp(TMouseButton Button, int X, int Y) {
  if (Button != mbLeft || !IsPopupVisible()) return;
  int index = FListBox->ItemAtPos(TPoint(X, Y), true);
  if (index >= 0) ApplyEntry(index);
}

// ---------------------------------------------------------------- applying

void TqcGridFilterPopup::ApplyEntry(int AIndex) {
  TqcGridColumn* column = FColumn;
  ClosePopup(false);
  if (AIndex < 0 || AIndex >= FValueList->Count() || !column || FGridView->IndexOfItem(column) < 0) return;
  TqcCustomDataController* dc = FGridView->TqcCustomGridView::DataController();
  if (!dc) return;
  const TqcFilterValueItem entry = FValueList->Items(AIndex);
  TqcGridItemDataBinding* binding = column->DataBinding();
  TqcDataFilterCriteria* filter = dc->Filter();
  filter->BeginUpdate();
  try {
    if (SwitchesFilterOn(entry.Kind)) filter->SetActive(true);
    switch (entry.Kind) {
      case fviAll:
        binding->SetFiltered(false);
        break;
      case fviCustom:
        FGridView->ShowFilterDialog(column);
        break;
      case fviBlanks:
      case fviNonBlanks:
        binding->AddToFilter(nullptr, entry.Kind == fviBlanks ? foEqual : foNotEqual, Variant::Null(),
                             LoadResString(sqcFilterBlankCaption));
        break;
      case fviSpecial:  // an entry the application added
        column->DoUserFiltering(entry.Value, entry.DisplayText);
        break;
      case fviValue:
        binding->AddToFilter(nullptr, foEqual, entry.Value, entry.DisplayText);
        break;
    }
  } catch (...) {
    filter->EndUpdate();
    throw;
  }
  filter->EndUpdate();
}

// ---------------------------------------------------------------- closing

void TqcGridFilterPopup::DoClosed() {
  TqcCustomPopupWindow::DoClosed();
  FListBox->ClearHotItem();
  if (FQuiet) return;
  TqcGridColumnHeaderViewInfo* header = HeaderViewInfo();
  if (TqcGridColumnHeaderAreaViewInfo* button = header ? header->FindArea("TqcGridColumnHeaderFilterButtonViewInfo") : nullptr)
    button->SetState(gcsNone);
}

// ---------------------------------------------------------------- the controller's part

TqcGridFilterPopup* qcGridFilterPopup(TqcGridTableController* AController) {
  if (auto* popup = dynamic_cast<TqcGridFilterPopup*>(AController->FilterPopup())) return popup;
  auto* popup = new TqcGridFilterPopup(AController->GridView());
  AController->SetFilterPopup(popup);
  return popup;
}

void qcInitializeGridFilterPopup() {
  TqcGridTableControllerExtensions& extensions = qcGridTableControllerExtensions();
  extensions.FilterButtonPressed = FilterButtonPressed;
  extensions.FilterBarButtonClicked = FilterBarButtonClicked;
}
