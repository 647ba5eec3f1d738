// The customization form of a table view and its lists of hidden items.
#include "grid/qcGridTableCustomizationForm.h"

#include <algorithm>

#include "controls/qcControls.h"
#include "grid/qcGrid.h"
#include "grid/qcGridTableView.h"
#include "grid/qcGridTableViewController.h"

// Shows the columns that are neither visible nor marked hidden as header-like entries in a tool
// window, from which they can be dragged. Initialize measures the margins, builds the page control
// and list, then fills the list; later changes of the view come in through
// qcGridTableRefreshCustomizationForm, which refills it only when its entries differ. In the list
// a left press is only remembered, and moving far enough turns it into a column drag that the
// controller carries on. Closing the form leads back to the controller, which owns it and frees
// it.
const char* const sqcGridCustomizationFormCaption = "Customization";
const char* const sqcGridCustomizationFormColumnsPageCaption = "Columns";

namespace qcGridTableCustomizationFormDetail {

// The height of "Qq" in a font.
int QqHeight(TFont& AFont) {
  // Measured on a screen canvas, so CalculateConsts can run before the form has a window.
  TqcScreenCanvas canvas;
  return canvas.FontHeight(&AFont);
}

using TEntries = std::vector<std::pair<String, TqcCustomGridTableItem*>>;

// The entries in one order, so that two fillings compare whatever order the
// list sorted them in.
TEntries Ordered(TEntries AEntries) {
  // std::less gives unrelated pointers a consistent order, which a plain < does not promise.
  // Captions decide only between entries of the same item.
  std::sort(AEntries.begin(), AEntries.end(), [](const auto& A, const auto& B) {
    return A.second != B.second ? std::less<TqcCustomGridTableItem*>()(A.second, B.second) : A.first < B.first;
  });
  return AEntries;
}

}  // namespace qcGridTableCustomizationFormDetail

using namespace qcGridTableCustomizationFormDetail;

// ---------------------------------------------------------------- drag list box

TqcCustomGridTableDragListBox::TqcCustomGridTableDragListBox(TqcGridTableCustomizationForm* AForm)
    : TListBox(AForm), FForm(AForm), FCanvas(std::make_unique<TqcCanvas>(&Canvas())) {
  SetStyle(lbOwnerDrawFixed);
  // The list places entries by caption, not in the order they were added, which is why
  // RefreshItems compares through Ordered.
  SetSorted(true);
  SetColor(clBtnFace);
}

TqcCustomGridTableDragListBox::~TqcCustomGridTableDragListBox() = default;

TqcGridTableController* TqcCustomGridTableDragListBox::Controller() const { return FForm->Controller(); }

TqcGridTableView* TqcCustomGridTableDragListBox::GridView() const { return FForm->GridView(); }

TqcLookAndFeelPainterClass TqcCustomGridTableDragListBox::LookAndFeelPainter() const {
  return Controller()->LookAndFeelPainter();
}

void TqcCustomGridTableDragListBox::Calculate() {
  TqcLookAndFeelPainterClass painter = LookAndFeelPainter();
  // a thick border of the look shows as the list's own border; a thin one as
  // a one-pixel sunken edge (CreateParams)
  SetBorderStyle(painter->BorderSize() > 1 ? bsSingle : bsNone);
  // Two pixels of padding and the painter's border above and below the text: with a text height of
  // 13 and a border of 1 this is 13 + (1 + 2) * 2 = 19.
  SetItemHeight(QqHeight(Font()) + (painter->BorderSize() + 2) * 2);
}

void TqcCustomGridTableDragListBox::CreateParams(TCreateParams& Params) {
  TListBox::CreateParams(Params);
  if (BorderStyle() == bsNone) Params.ExStyle |= WS_EX_STATICEDGE;
}

void TqcCustomGridTableDragListBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TListBox::MouseDown(Button, Shift, X, Y);
  // The second press of a double-click is not remembered. A press below the last entry gives -1,
  // which MouseMove takes as nothing to drag.
  if (Button == mbLeft && !(Shift & ssDouble)) {
    FDragAndDropItemIndex = ItemAtPos(TPoint(X, Y), true);
    FMouseDownPos = TPoint(X, Y);
  }
}

void TqcCustomGridTableDragListBox::MouseMove(TShiftState Shift, int X, int Y) {
  TListBox::MouseMove(Shift, X, Y);
  if (FDragAndDropItemIndex == -1) return;
  // Either condition is enough: leaving the detection area around the press, or reaching another
  // entry while still inside that area.
  if (!qcIsPointInDragDetectArea(FMouseDownPos, X, Y) || ItemAtPos(TPoint(X, Y), true) != FDragAndDropItemIndex)
    StartDrag();
}

void TqcCustomGridTableDragListBox::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  FDragAndDropItemIndex = -1;
  TListBox::MouseUp(Button, Shift, X, Y);
}

void TqcCustomGridTableDragListBox::WMCancelMode(TMessage& M) {
  // Losing the mouse mode ends the press too; otherwise a later move with no button down could
  // start a drag.
  FDragAndDropItemIndex = -1;
  TListBox::WMCancelMode(M);
}

void TqcCustomGridTableDragListBox::StartDrag() {
  // The index is taken and cleared first, so mouse messages arriving while the drag begins cannot
  // start a second one. The range check covers a list that shrank since the press.
  int index = FDragAndDropItemIndex;
  FDragAndDropItemIndex = -1;
  if (index < 0 || index >= Items().Count()) return;
  TRect r = ItemRect(index);
  // The press relative to the entry's corner: a press at (30, 45) on an entry whose corner is (0,
  // 38) gives (30, 7), so the dragged cell can keep its place under the pointer.
  TPoint grab(FMouseDownPos.X - r.Left, FMouseDownPos.Y - r.Top);
  // the grid's site takes the mouse from here on
  if (HandleAllocated() && GetCapture() == Handle()) ReleaseCapture();
  // The answer is not used: the press is already forgotten, so a refused drag needs a new press.
  BeginEntryDrag(index, grab, TSize{r.Width(), r.Height()});
}

// ---------------------------------------------------------------- items list box

TqcCustomGridTableItem* TqcCustomGridTableItemsListBox::ItemOf(int AIndex) {
  if (AIndex < 0 || AIndex >= Items().Count()) return nullptr;
  // The cast relies on RefreshItems, which stores each entry's item as its object.
  return static_cast<TqcCustomGridTableItem*>(Items().GetObject(AIndex));
}

void TqcCustomGridTableItemsListBox::RefreshItems() {
  TEntries wanted;
  GetItems(wanted);
  TEntries shown;
  for (int i = 0; i < Items().Count(); ++i) shown.emplace_back(Items().Get(i), ItemOf(i));
  // Equal contents leave the list untouched, which keeps its selection, scroll position and any
  // press in progress. A changed caption counts as a difference.
  if (Ordered(wanted) == Ordered(shown)) return;
  TqcCustomGridTableItem* focused = ItemOf(ItemIndex());
  int top = TopIndex();
  // A remembered index would name another entry after the refill.
  ForgetPressedEntry();
  Items().BeginUpdate();
  try {
    Items().Clear();
    for (const auto& [caption, item] : wanted) Items().AddObject(caption, item);
  } catch (...) {
    Items().EndUpdate();
    throw;
  }
  Items().EndUpdate();
  // The selected item is found again by its pointer, as its index may have moved; when it has left
  // the list, the selection becomes empty.
  if (focused) SetItemIndex(Items().IndexOfObject(focused));
  // Keeps the old scroll position within the new count: a top of 7 with 5 entries left becomes 4,
  // and an empty list gives 0.
  SetTopIndex(std::min(top, std::max(0, Items().Count() - 1)));
}

// Always a normal header cell: the list shows what a drag would carry.
void TqcCustomGridTableItemsListBox::DrawItem(int Index, TRect Rect, TOwnerDrawState State) {
  (void)State;
  if (Index < 0 || Index >= Items().Count()) return;
  TqcLookAndFeelPainterClass painter = LookAndFeelPainter();
  TqcGridTableView* view = GridView();
  bool endEllipsis = view && view->OptionsView()->HeaderEndEllipsis();
  TqcBorders borders = painter->HeaderBorders(0);
  TRect text = painter->HeaderContentBounds(Rect, borders);
  InflateRect(text, -2, -2);
  painter->DrawHeader(*QcCanvas(), Rect, text, 0, borders, qcbsNormal, taLeftJustify, vaCenter, false, endEllipsis,
                      Items().Get(Index), &Font(), clBtnText, clBtnFace);
}

bool TqcCustomGridTableItemsListBox::BeginEntryDrag(int AIndex, const TPoint& AGrabOffset, const TSize& ACellSize) {
  TqcCustomGridTableItem* item = ItemOf(AIndex);
  return item && BeginItemDrag(item, AGrabOffset, ACellSize);
}

// ---------------------------------------------------------------- columns list box

void TqcGridTableColumnsListBox::GetItems(std::vector<std::pair<String, TqcCustomGridTableItem*>>& AItems) {
  TqcGridTableView* view = GridView();
  if (!view) return;
  for (int i = 0; i < view->ColumnCount(); ++i) {
    TqcGridColumn* column = view->Columns(i);
    // Hidden columns are never offered here, and visible ones already stand in the view.
    if (!column->Hidden() && !column->Visible()) AItems.emplace_back(column->Caption(), column);
  }
}

bool TqcGridTableColumnsListBox::BeginItemDrag(TqcCustomGridTableItem* AItem, const TPoint& AGrabOffset,
                                               const TSize& ACellSize) {
  auto* column = dynamic_cast<TqcGridColumn*>(AItem);
  return column && Controller()->BeginColumnDrag(column, cckCustomizationForm, AGrabOffset, ACellSize);
}

// ---------------------------------------------------------------- form

TqcGridTableCustomizationForm::TqcGridTableCustomizationForm(TqcGridTableController* AController)
    : TForm(nullptr), FController(AController) {
  SetCaption(sqcGridCustomizationFormCaption);
  SetBorderStyle(bsSizeToolWin);
  // the size it opens with the first time, so that the anchored page control
  // follows every later size from a sound start
  SetBounds(0, 0, 180, 300);
  if (TqcCustomGrid* grid = AController->Control()) {
    // The font is taken before Initialize runs, because the margins are derived from it.
    Font().Assign(&grid->Font());
    SetOwnerWindow(grid->Handle());
  }
}

TqcGridTableCustomizationForm::~TqcGridTableCustomizationForm() = default;

TqcGridTableView* TqcGridTableCustomizationForm::GridView() const { return FController->GridView(); }

void TqcGridTableCustomizationForm::Initialize() {
  // The order matters: the page control's bounds use the margins, and RefreshLists skips controls
  // that do not exist yet.
  CalculateConsts();
  CreateControls();
  RefreshLists();
}

void TqcGridTableCustomizationForm::CalculateConsts() {
  // Whole-number division: a height of 13 gives a margin of 2 and a wide margin of 4.
  FMargin = QqHeight(Font()) / 6;
  FWideMargin = 2 * FMargin;
}

void TqcGridTableCustomizationForm::CreateControls() {
  // the window's frame decides the client area the controls are laid out in
  HandleNeeded();
  FPageControl = new TPageControl(this);
  FPageControl->SetParent(this);
  FPageControl->SetBoundsRect(GetPageControlBounds());
  // Anchored after the bounds are set, so later resizing keeps the margins of this first layout.
  FPageControl->SetAnchors(akLeft | akTop | akRight | akBottom);
  CreateColumnsPage();
  CreateColumnsListBox();
}

TTabSheet* TqcGridTableCustomizationForm::CreatePage(const String& ACaption, bool AVisible) {
  auto* page = new TTabSheet(this);
  page->SetCaption(ACaption);
  page->SetTabVisible(AVisible);
  page->SetPageControl(FPageControl);
  return page;
}

void TqcGridTableCustomizationForm::CreateColumnsPage() {
  // The page is made even when columns may not be moved; only its tab is hidden, so RefreshLists
  // can show it once the option changes.
  FColumnsPage = CreatePage(sqcGridCustomizationFormColumnsPageCaption,
                            GridView()->OptionsCustomize()->ColumnMoving());
}

void TqcGridTableCustomizationForm::CreateColumnsListBox() {
  // Needs the columns page, which becomes the list's parent below.
  FColumnsListBox = GetColumnsListBoxClass()(this);
  // the border is chosen before the list has a window (a new border makes it again)
  FColumnsListBox->Calculate();
  FColumnsListBox->SetParent(FColumnsPage);
  FColumnsListBox->SetAlign(alClient);
  FColumnsListBox->Calculate();
}

TTabSheet* TqcGridTableCustomizationForm::ActivePage() const {
  return FPageControl ? FPageControl->ActivePage() : nullptr;
}

TqcCustomGridTableItemsListBoxClass TqcGridTableCustomizationForm::GetColumnsListBoxClass() {
  return [](TqcGridTableCustomizationForm* AForm) -> TqcCustomGridTableItemsListBox* {
    return new TqcGridTableColumnsListBox(AForm);
  };
}

TRect TqcGridTableCustomizationForm::GetPageControlBounds() {
  TRect r = ClientRect();
  // The margin comes off every side: a client area of 170 by 270 with a margin of 2 leaves 166 by
  // 266.
  InflateRect(r, -FMargin, -FMargin);
  return r;
}

void TqcGridTableCustomizationForm::RefreshLists() {
  if (FColumnsPage) FColumnsPage->SetTabVisible(GridView()->OptionsCustomize()->ColumnMoving());
  if (FColumnsListBox) {
    // Measured again before filling, as the look or the font may have changed since the last
    // refresh.
    FColumnsListBox->Calculate();
    FColumnsListBox->RefreshItems();
  }
}

// A pop-up window, owned by the grid's window.
void TqcGridTableCustomizationForm::CreateParams(TCreateParams& Params) {
  TForm::CreateParams(Params);
  // A form placed inside another control keeps its child style.
  if (!Parent()) Params.Style |= WS_POPUP;
}

void TqcGridTableCustomizationForm::DoClose(TCloseAction& Action) {
  TForm::DoClose(Action);
  // A refused close (caNone) stands; any other action becomes a release, which arrives in
  // CMRelease.
  if (Action != caNone) Action = caFree;
}

// The controller owns the form: it frees it, keeps its bounds and tells the
// view, as when the form is switched off. Nothing here runs afterwards.
void TqcGridTableCustomizationForm::CMRelease(TMessage& M) {
  if (FController && FController->CustomizationForm() == this) {
    FController->SetCustomization(false);
    return;
  }
  // Reached when the controller does not hold this form, which is then released in the ordinary
  // way.
  TForm::CMRelease(M);
}

// ---------------------------------------------------------------- view hooks

void qcGridTableRefreshCustomizationForm(TqcGridTableView* AView) {
  // Views call this on their changes, so it tolerates a null or dying view, a controller of
  // another kind, and a form that is absent or of another class.
  if (!AView || AView->IsDestroying()) return;
  auto* controller = dynamic_cast<TqcGridTableController*>(AView->Controller());
  if (!controller) return;
  if (auto* form = dynamic_cast<TqcGridTableCustomizationForm*>(controller->CustomizationForm())) form->RefreshLists();
}

void qcInitializeGridTableCustomizationForm() {
  // Registers the creator with the table controllers; it has to run before a controller asks for
  // this form.
  qcGridTableControllerExtensions().CreateCustomizationForm = [](TqcGridTableController* AController) -> TCustomForm* {
    return qcCreateGridTableCustomizationForm<TqcGridTableCustomizationForm>(AController);
  };
}
