/*
 * Creates and configures controls, grids and windows for forms that are laid out in code, and
 * clears secrets from strings and edits. The simple builders set what is special to their control
 * and leave name, bounds and parent to Place. Grids are made in two steps: NewGridTableView ties a
 * view to a data source, then NewColumn adds columns bound to properties of that source.
 */
#include "ClientFormParts.h"

#include "grid/qcGrid.h"
#include "grid/qcGridTableView.h"
#include "ui/QM1qcGridRttiData.h"

namespace ClientFormParts {

// Returns the control's own type, so a builder can pass the result straight on. The rectangle
// holds edges, not sizes: (322, 153, 397, 178) gives a control 75 wide and 25 high at 322, 153.
template <class T>
T* Place(T* control, TWinControl* Parent, const char* Name, TRect Bounds) {
  control->SetName(Name);
  control->SetBounds(Bounds.Left, Bounds.Top, Bounds.Width(), Bounds.Height());
  control->SetParent(Parent);
  return control;
}

TLabel* NewLabel(TComponent* Owner, TWinControl* Parent, const char* Name, const String& Caption, TRect Bounds) {
  auto* l = new TLabel(Owner);
  // With auto-size off, captions set later, such as an address in a label that began empty, leave
  // the bounds alone.
  l->SetAutoSize(false);
  l->SetCaption(Caption);
  return Place(l, Parent, Name, Bounds);
}

TButton* NewButton(TComponent* Owner, TWinControl* Parent, const char* Name, const String& Caption, TRect Bounds,
                   TModalResult Result, bool Default, bool Cancel) {
  auto* b = new TButton(Owner);
  b->SetCaption(Caption);
  b->ModalResult = Result;
  b->SetDefault(Default);
  b->Cancel = Cancel;
  return Place(b, Parent, Name, Bounds);
}

TCheckBox* NewCheckBox(TComponent* Owner, TWinControl* Parent, const char* Name, const String& Caption, TRect Bounds) {
  auto* c = new TCheckBox(Owner);
  c->SetCaption(Caption);
  return Place(c, Parent, Name, Bounds);
}

TGroupBox* NewGroupBox(TComponent* Owner, TWinControl* Parent, const char* Name, const String& Caption, TRect Bounds) {
  auto* g = new TGroupBox(Owner);
  g->SetCaption(Caption);
  return Place(g, Parent, Name, Bounds);
}

TPanel* NewBottomPanel(TComponent* Owner, TWinControl* Parent, const char* Name, int Height) {
  auto* p = new TPanel(Owner);
  p->SetName(Name);
  p->SetCaption("");
  p->SetBevelOuter(bvNone);
  // Only the height is given; the bottom alignment takes position and width from the parent.
  p->SetHeight(Height);
  p->SetAlign(alBottom);
  p->SetParent(Parent);
  return p;
}

TqcGridTableView* NewGridTableView(TComponent* Owner, TWinControl* Parent, const char* GridName, const char* ViewName,
                                   TQM1RttiCustomDataSource* Source, TqcGrid** Grid) {
  auto* grid = new TqcGrid(Owner);
  grid->SetName(GridName);
  grid->SetAlign(alClient);
  grid->LookAndFeel()->SetNativeStyle(true);
  grid->SetParent(Parent);
  TqcGridLevel* level = grid->RootLevel()->Add();
  // "HistoryGrid" gives a level named "HistoryGridLevel1".
  level->SetName(String(GridName) + "Level1");
  auto* view = qcCreateGridView<TqcGridTableView>(Owner);
  view->SetName(ViewName);
  view->OptionsData()->SetDeleting(false);
  view->OptionsData()->SetInserting(false);
  view->OptionsSelection()->SetUnselectFocusedRecordOnExit(false);
  view->OptionsView()->SetColumnAutoWidth(true);
  level->SetGridView(view);
  view->DataController()->SetCustomDataSource(Source);
  if (Grid) *Grid = grid;
  return view;
}

// Source should be the one the view was made with, since the binding is made there. Several
// columns may bind the same property, as the icon and text columns for "Action" do.
TqcGridColumn* NewColumn(TqcGridTableView* View, TQM1RttiCustomDataSource* Source, const char* Name,
                         const String& Caption, const char* Property) {
  TqcGridColumn* column = View->CreateColumn();
  column->SetName(Name);
  column->SetCaption(Caption);
  Source->BindColumn(column->DataBinding(), Property);
  return column;
}

void SetUpWindow(TForm* Form, const char* Name, const String& Caption, TFormBorderStyle Border, TPosition Position,
                 int ClientWidth, int ClientHeight) {
  Form->SetName(Name);
  Form->SetBorderStyle(Border);
  Form->SetCaption(Caption);
  Form->Position = Position;
  Form->HandleNeeded();
  Form->SetClientSize(ClientWidth, ClientHeight);
}

// Does nothing for a null control or one that cannot take the focus at that moment.
void TakeKeyboardOnShow(TCustomForm* Form, TWinControl* Control) {
  if (Control && !Form->ActiveControl() && Control->CanFocus()) Form->SetActiveControl(Control);
}

void WipeSecret(String& Secret) {
  // Writes through a volatile pointer must be carried out; plain ones could be dropped by the
  // optimizer as the buffer is about to be released.
  volatile char* p = Secret.data();
  for (size_t i = 0; i < Secret.size(); ++i) p[i] = 0;
  Secret.clear();
  Secret.shrink_to_fit();
}

void WipeSecretEdit(TEdit* Edit) {
  // This local copy holds the secret too, so it is wiped at the end as well.
  String text = Edit->Text();
  if (!text.empty()) Edit->SetText(String(text.size(), '*'));
  Edit->SetText(String());
  // Comes after both text changes, so that neither leaves the earlier text to be undone.
  Edit->ClearUndo();
  WipeSecret(text);
}

}  // namespace ClientFormParts
