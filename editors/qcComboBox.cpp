// The combo box: its list box, lookup data, popup window, properties and editor.
#include "editors/qcComboBox.h"

#include <algorithm>

#include "platform/gui/Graphics.h"

namespace qcComboBoxDetail {

// The work area around the editor and the room above and below it.
int AvailableListHeight(TqcCustomComboBox* AEdit, const TRect& ABorderExtents, bool AShadow) {
  // BoundsRect is in the parent's coordinates while the work area is in screen coordinates, so the
  // corner is converted first. An editor without a parent keeps its bounds as they are.
  TRect AEditor = AEdit->BoundsRect();
  if (TWinControl* AParent = AEdit->Parent()) {
    TPoint ATopLeft = AParent->ClientToScreen(AEditor.TopLeft());
    AEditor = TRect(ATopLeft.X, ATopLeft.Y, ATopLeft.X + AEditor.Width(), ATopLeft.Y + AEditor.Height());
  }
  // The editor's top left corner picks the monitor, so an editor that spans two monitors is
  // measured against one of them.
  TRect AWork = qcGetMonitorWorkArea(AEditor.TopLeft());
  // The popup's frame is taken off both sides, which leaves room for rows only. With a work area
  // of 0 to 1040, an editor from 500 to 521 and borders of 2 in all, there are 517 pixels below
  // and 498 above, and 517 is returned.
  int ABorders = ABorderExtents.Top + ABorderExtents.Bottom + (AShadow ? 3 : 0);
  int ABelow = AWork.Bottom - AEditor.Bottom - ABorders;
  int AAbove = AEditor.Top - AWork.Top - ABorders;
  return std::max(ABelow, AAbove);
}

// The key of the width cache in GetMaxItemTextWidth: it joins the font's name, height and style,
// so a change in one of these makes the cached width stale. Other font attributes are not part of
// it.
String FontSignature(TFont& AFont) {
  return AFont.Name() + "|" + std::to_string(AFont.Height()) + "|" + std::to_string(int(AFont.Style()));
}

}  // namespace qcComboBoxDetail

const TTypeInfo* TypeInfo_TqcEditDropDownListStyle() {
  static const TTypeInfo AInfo =
      MakeEnumTypeInfo("TqcEditDropDownListStyle", {"lsEditFixedList", "lsEditList", "lsFixedList"});
  return &AInfo;
}

// ================================================================ popup window

void TqcComboBoxPopupWindow::CalculateSize() {
  // A popup that serves another kind of editor has no list to measure and keeps the inherited
  // sizing.
  auto* ACombo = dynamic_cast<TqcCustomComboBox*>(Edit());
  if (!ACombo) {
    TqcCustomEditPopupWindow::CalculateSize();
    return;
  }
  TqcCustomComboBoxProperties* AProperties = ACombo->ActiveProperties();
  SysPanelStyle = AProperties->DropDownSizeable();
  PopupViewInfo()->GripCorner = 3;
  // OwnerBounds is relative to the editor's client area, and both corners are converted so that
  // the popup is sized against screen coordinates.
  TPoint ATopLeft = ACombo->ClientToScreen(OwnerBounds.TopLeft());
  TPoint ABottomRight = ACombo->ClientToScreen(OwnerBounds.BottomRight());
  OwnerScreenBounds = TRect(ATopLeft.X, ATopLeft.Y, ABottomRight.X, ABottomRight.Y);
  TqcEditPopupSizeInput AInput = GetSizeInput();
  const TRect& B = AInput.BorderExtents;
  const TSize AMin = qcEditPopupMinimalSize(AInput);
  // The list's wish comes without the popup's frame, so the borders B are added wherever this size
  // is used below.
  TSize AList = ACombo->GetPopupWindowClientPreferredSize();
  // A size the user dragged is kept only while the popup is still sizeable; otherwise the size is
  // worked out afresh.
  const bool AKept = Sizeable && UserSized;
  int AWidth;
  // The dragged width wins, then the automatic width, then the set width or the editor's own. With
  // AutoSize, a list of 150 and borders of 1 on each side give 152, which beats an editor width of
  // 121.
  if (AKept && PopupWidth > 0) AWidth = PopupWidth;
  else if (AutoSize) AWidth = std::max(AList.cx + B.Left + B.Right, AInput.EditorWidth);
  else AWidth = PopupWidth >= 1 ? PopupWidth : AInput.EditorWidth;
  // The minimums are applied after the choice, so they also widen a dragged or explicitly set
  // width.
  if (Sizeable && MinWidth >= 1) AWidth = std::max(AWidth, MinWidth);
  AWidth = std::max(AWidth, AMin.cx);
  int AHeight;
  // A set height counts unless the popup is both fixed and auto-sized; in that case, or with no
  // height set, the rows and borders decide.
  if (AKept && PopupHeight > 0) AHeight = PopupHeight;
  else if (PopupHeight > 0 && (Sizeable || !AutoSize)) AHeight = PopupHeight;
  else AHeight = AList.cy + B.Top + B.Bottom;
  if (Sizeable && MinHeight > 0) AHeight = std::max(AHeight, MinHeight);
  AHeight = std::max(AHeight, AMin.cy);
  // This step follows the minimums, so the work area has the last word on the size. Only width and
  // height are settled here: Left and Top are passed on unchanged.
  ClampToWorkArea(AWidth, AHeight);
  SetBounds(Left(), Top(), AWidth, AHeight);
}

// ================================================================ list box

TqcComboBoxListBox::TqcComboBoxListBox(TComponent* AOwner) : TqcCustomEditListBox(AOwner) {}

// Null while no lookup data is attached or when its editor is not a combo box, which is why each
// caller tests the result.
TqcCustomComboBox* TqcComboBoxListBox::Edit() const {
  return LookupData() ? dynamic_cast<TqcCustomComboBox*>(LookupData()->Edit()) : nullptr;
}

// Tells which kind of window CreateParams last asked for, not whether a measuring handler is set
// now. Initialize compares the two to find out that the window must be made again.
bool TqcComboBoxListBox::IsVariableHeight() const { return FVariable; }

void TqcComboBoxListBox::CreateParams(TCreateParams& Params) {
  TqcCustomEditListBox::CreateParams(Params);
  TqcCustomComboBox* ACombo = Edit();
  // The kind of rows is read each time a window is created, so recreating the window is what
  // switches the list between fixed and measured rows.
  FVariable = ACombo && static_cast<bool>(ACombo->ActiveProperties()->OnMeasureItem());
  // The inherited style bits that clash are cleared first: Windows takes LBS_NODATA only with
  // fixed owner-drawn rows and without strings or sorting.
  Params.Style &= ~(LBS_HASSTRINGS | LBS_SORT | LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE | LBS_NODATA);
  // fixed rows are counted only; measured rows need an entry each
  if (FVariable) Params.Style |= LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS;
  else Params.Style |= LBS_OWNERDRAWFIXED | LBS_NODATA;
  Params.Style |= WS_VSCROLL | WS_HSCROLL;
}

// An ItemHeight below 1 in the properties means automatic, and the inherited height is used.
int TqcComboBoxListBox::GetItemHeight() {
  TqcCustomComboBox* ACombo = Edit();
  if (ACombo && ACombo->ActiveProperties()->ItemHeight() >= 1) return ACombo->ActiveProperties()->ItemHeight();
  return TqcCustomEditListBox::GetItemHeight();
}

// The default height is handed to the handler, which may change it in place. A negative index
// skips the handler and gives the default height.
int TqcComboBoxListBox::GetRowHeight(int AIndex) {
  int AHeight = GetItemHeight();
  TqcCustomComboBox* ACombo = Edit();
  if (ACombo && AIndex >= 0) {
    TMeasureItemEvent AEvent = ACombo->ActiveProperties()->OnMeasureItem();
    if (AEvent) AEvent(ACombo, AIndex, AHeight);
  }
  // a row below one pixel still takes one
  return std::max(AHeight, 1);
}

void TqcComboBoxListBox::MeasureItem(int Index, int& Height) { Height = GetRowHeight(Index); }

// Sets the number of rows without copying texts for fixed rows: such a list holds only a count.
// Negative counts become zero, and the window is created if needed because the count lives in it.
void TqcComboBoxListBox::SetItemCount(int ACount) {
  ACount = std::max(ACount, 0);
  HandleNeeded();
  // The row height is sent again on each call, since the font or ItemHeight may have changed since
  // the window was made.
  SendMessage(Handle(), LB_SETITEMHEIGHT, 0, GetItemHeight());
  if (!FVariable) {
    // LB_SETCOUNT works only for a list with LBS_NODATA, so it must stay within the fixed-row
    // branch. It is skipped when the count is already right.
    if (int(SendMessage(Handle(), LB_GETCOUNT, 0, 0)) != ACount) SendMessage(Handle(), LB_SETCOUNT, WPARAM(ACount), 0);
    return;
  }
  TqcCustomEditListBox::SetItemCount(ACount);
}

// Makes CreateParams run again. Without a window there is nothing to do, because the first
// creation reads the handler anyway.
void TqcComboBoxListBox::RecreateWindowForRows() {
  if (HandleAllocated()) RecreateWnd();
}

void TqcComboBoxListBox::DrawItem(int Index, TRect Rect, TOwnerDrawState State) {
  TqcCustomComboBox* ACombo = Edit();
  // A drawing handler replaces the inherited drawing altogether, so it must paint the background
  // and the selection as well.
  if (ACombo && ACombo->ActiveProperties()->OnDrawItem) {
    ACombo->ActiveProperties()->OnDrawItem(ACombo, qcCanvas(), Index, Rect, State);
    return;
  }
  TqcCustomEditListBox::DrawItem(Index, Rect, State);
}

void TqcComboBoxListBox::MouseMove(TShiftState Shift, int X, int Y) {
  TqcCustomComboBox* ACombo = Edit();
  // the first move after the popup opened under the pointer, or after an item
  // was chosen through the list, is not the user's choosing
  if (ACombo && ACombo->IgnoreNextMouseMove) {
    // The flag is good for one move. The call then goes past TqcCustomEditListBox to its base, so
    // the usual reaction of the drop-down list to a move is left out this once.
    ACombo->IgnoreNextMouseMove = false;
    TqcCustomInnerListBox::MouseMove(Shift, X, Y);
    return;
  }
  TqcCustomEditListBox::MouseMove(Shift, X, Y);
}

void TqcComboBoxListBox::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // The inherited handler may end up destroying this list, so no member may be touched before the
  // watch has been asked.
  TqcDestroyWatch AWatch(this);
  TqcCustomEditListBox::MouseUp(Button, Shift, X, Y);
  if (AWatch.Gone() || Button != mbLeft) return;
  TqcCustomComboBox* ACombo = Edit();
  if (!ACombo) return;
  // The capture is given up before the choice, because ListItemChosen closes the popup that holds
  // this window.
  if (HandleAllocated() && GetCapture() == Handle()) ReleaseCapture();
  // Only a release over a real row chooses; one in the empty space below the last row chooses
  // nothing.
  int AIndex = ItemAtPos(TPoint{X, Y}, true);
  if (AIndex >= 0) ACombo->ListItemChosen(AIndex);
}

// ================================================================ lookup data

const TClassInfo& TqcComboBoxLookupData::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcComboBoxLookupData> p;
    return p.Build("TqcComboBoxLookupData", &TqcCustomTextEditLookupData::StaticClassInfo());
  }();
  return AInfo;
}

TqcComboBoxLookupData::TqcComboBoxLookupData(TPersistent* AOwner) : TqcCustomTextEditLookupData(AOwner) {}

TqcComboBoxLookupData::~TqcComboBoxLookupData() { DestroyList(); }

// The plain pointer is cleared before the list is freed, so that code running during the
// destruction finds no list. A second call does no harm, which matters because both the combo
// box's destructor and this class's destructor call it.
void TqcComboBoxLookupData::DestroyList() {
  FList = nullptr;
  FListBox.reset();
}

TqcCustomComboBox* TqcComboBoxLookupData::ComboBox() const { return dynamic_cast<TqcCustomComboBox*>(Edit()); }

TqcComboBoxListBox* TqcComboBoxLookupData::CreateListBox(TComponent* AOwner) { return new TqcComboBoxListBox(AOwner); }

// Prepares the list for a popup. The list box is made once and kept between drop-downs, while
// parent, font, colour and row count are brought up to date on each call. It must run before
// DroppedDown and PositionVisualArea, which do nothing without a list.
void TqcComboBoxLookupData::Initialize(TWinControl* AVisualControlsParent) {
  if (!FListBox) {
    FListBox.reset(CreateListBox(nullptr));
    FListBox->SetLookupData(this);
    FList = FListBox.get();
  }
  // The parent must be set before SetItemCount below, which needs a window handle, and a child
  // window cannot be created without its parent.
  if (FListBox->Parent() != AVisualControlsParent) FListBox->SetParent(AVisualControlsParent);
  TqcCustomComboBox* ACombo = ComboBox();
  if (ACombo) {
    FListBox->Font().Assign(ACombo->Style()->Font());
    FListBox->SetColor(ACombo->Style()->Color());
    // measured rows need another kind of list window
    bool AVariable = static_cast<bool>(ACombo->ActiveProperties()->OnMeasureItem());
    if (FListBox->HandleAllocated() && AVariable != FListBox->IsVariableHeight()) FListBox->RecreateWindowForRows();
  }
  FListBox->SetItemCount(ItemCount());
}

bool TqcComboBoxLookupData::IsListVisible() const {
  TqcCustomComboBox* ACombo = ComboBox();
  return ACombo && ACombo->DroppedDown();
}

// P is in screen coordinates. A list whose popup is closed never counts as under the mouse, even
// though its window may still exist.
bool TqcComboBoxLookupData::IsMouseOverList(const TPoint& P) {
  if (!FListBox || !FListBox->HandleAllocated() || !IsListVisible()) return false;
  TPoint ALocal = FListBox->ScreenToClient(P);
  return PtInRect(TRect(0, 0, FListBox->Width(), FListBox->Height()), ALocal);
}

void TqcComboBoxLookupData::PositionVisualArea(const TRect& AClientRect) {
  if (!FListBox) return;
  FListBox->SetBounds(AClientRect.Left, AClientRect.Top, AClientRect.Width(), AClientRect.Height());
}

void TqcComboBoxLookupData::DroppedDown(const String& AFindStr) {
  (void)AFindStr;
  if (!FListBox) return;
  // The highlight starts at the item that matches the editor's value, so it is this item that is
  // accepted if the user chooses no other. Without a current item (-1) nothing is scrolled.
  int AIndex = GetCurrentKey();
  SetItemIndex(AIndex);
  if (FListBox->HandleAllocated() && AIndex >= 0) SendMessage(FListBox->Handle(), LB_SETTOPINDEX, WPARAM(AIndex), 0);
}

void TqcComboBoxLookupData::CloseUp() {}

// Drops what the old items made valid. If the current item was 4 of 5 and one item is removed, 4
// is no longer below the count and becomes -1. The cached width goes too, as the texts may differ.
void TqcComboBoxLookupData::PropertiesChanged() {
  FWidthValid = false;
  if (FCurrentKey >= ItemCount()) FCurrentKey = -1;
  if (FItemIndex >= ItemCount()) FItemIndex = -1;
  if (FListBox && FListBox->HandleAllocated()) FListBox->SetItemCount(ItemCount());
}

// Measures each item once and keeps the widest result until PropertiesChanged or another font
// signature makes it stale. This spares long lists a full measuring at each drop-down.
int TqcComboBoxLookupData::GetMaxItemTextWidth() {
  if (!FListBox) return 0;
  String AFont = qcComboBoxDetail::FontSignature(FListBox->Font());
  if (FWidthValid && AFont == FWidthFont) return FMaxWidth;
  TqcCanvas* ACanvas = FListBox->qcCanvas();
  int AWidth = 0;
  if (ACanvas) {
    ACanvas->SetFont(&FListBox->Font());
    TStrings* AItems = Items();
    const int ACount = AItems ? AItems->Count() : 0;
    for (int i = 0; i < ACount; ++i) AWidth = std::max(AWidth, ACanvas->TextWidth(AItems->Strings(i)));
  }
  FMaxWidth = AWidth;
  FWidthFont = AFont;
  FWidthValid = true;
  return AWidth;
}

// Returns the size of the rows without the popup's frame. The width limit does not shorten the
// returned width; it only decides whether room for a horizontal scroll bar is added. With no list
// or no combo box the size is zero.
TSize TqcComboBoxLookupData::GetVisualAreaPreferredSize(int AMaxHeight, int AWidthLimit) {
  TqcCustomComboBox* ACombo = ComboBox();
  if (!FListBox || !ACombo) return TSize{0, 0};
  const int ACount = ItemCount();
  int ARows = std::min(ACount, ACombo->ActiveProperties()->DropDownRows());
  // whole rows, as many as the room allows, at least one
  int AHeight = 0, AShown = 0;
  for (int i = 0; i < ARows; ++i) {
    int ARow = FListBox->GetRowHeight(i);
    // The first row is taken even when it is too tall. With 20 items, 8 drop-down rows of 13
    // pixels and room for 100, the eighth row would make 104, so 7 rows and 91 pixels remain.
    if (AShown > 0 && AHeight + ARow > AMaxHeight) break;
    AHeight += ARow;
    ++AShown;
  }
  int AWidth = GetMaxItemTextWidth() + 4;
  // The scroll range is the width of the texts alone, so it is set before the vertical scroll bar
  // is added to the width.
  FListBox->SetScrollWidth(AWidth);
  // Rows left out by DropDownRows or by lack of room both call for a vertical scroll bar, and its
  // width is added so that it covers no text.
  if (ACount > AShown) AWidth += GetSystemMetrics(SM_CXVSCROLL);
  // The horizontal bar gets its own height, so that it does not hide the last row. A limit of 0
  // means there is none.
  if (AWidthLimit > 0 && AWidth > AWidthLimit) AHeight += GetSystemMetrics(SM_CYHSCROLL);
  return TSize{AWidth, AHeight};
}

// ================================================================ properties

const TClassInfo& TqcCustomComboBoxProperties::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcCustomComboBoxProperties> p;
    return p.Build("TqcCustomComboBoxProperties", &TqcCustomDropDownEditProperties::StaticClassInfo());
  }();
  return AInfo;
}

TqcCustomComboBoxProperties::TqcCustomComboBoxProperties(TPersistent* AOwner)
    : TqcCustomDropDownEditProperties(AOwner) {}

TqcCustomEditViewDataClass TqcCustomComboBoxProperties::GetViewDataClass() const {
  return qcEditViewDataClass<TqcCustomComboBoxViewData>();
}

// A factory rather than an instance: the text editor can make its lookup data through it without
// knowing this class.
TqcTextEditLookupDataClass TqcCustomComboBoxProperties::GetLookupDataClass() const {
  return [](TPersistent* AOwner) -> TqcCustomTextEditLookupData* { return new TqcComboBoxLookupData(AOwner); };
}

TqcCustomEditPopupWindow* TqcCustomComboBoxProperties::CreatePopupWindowObject(TqcCustomDropDownEdit* AEdit) const {
  return new TqcComboBoxPopupWindow(AEdit);
}

TqcEditEditingStyle TqcCustomComboBoxProperties::GetEditingStyle() const {
  // HideCursor comes before the list style: with it set, even lsEditList gives no editing.
  if (HideCursor()) return esNoEdit;
  switch (FDropDownListStyle) {
    case lsEditFixedList: return esEditList;
    case lsFixedList: return esFixedList;
    default: return esEditing;
  }
}

void TqcCustomComboBoxProperties::SetDropDownListStyle(TqcEditDropDownListStyle Value) {
  SetLookValue(FDropDownListStyle, Value);
}

// A value below 1 is ignored and the old one stays, so the list is never asked to show zero rows.
void TqcCustomComboBoxProperties::SetDropDownRows(int Value) {
  if (Value < 1) return;
  SetLookValue(FDropDownRows, Value);
}

void TqcCustomComboBoxProperties::SetItemHeight(int Value) { SetLookValue(FItemHeight, Value); }

void TqcCustomComboBoxProperties::SetOnMeasureItem(TMeasureItemEvent Value) {
  bool AHad = static_cast<bool>(FOnMeasureItem);
  FOnMeasureItem = std::move(Value);
  // Only gaining or losing a handler is announced, because that changes the kind of list window.
  // Replacing one handler with another goes unannounced.
  if (AHad != static_cast<bool>(FOnMeasureItem)) Changed();
}

// Copies the drop-down settings through the inherited method and then the combo box's own fields,
// within one update bracket. A source of another class is left to the inherited method. A new
// field must be added here, or it is lost on assignment.
void TqcCustomComboBoxProperties::Assign(const TPersistent* Source) {
  auto* ASource = dynamic_cast<const TqcCustomComboBoxProperties*>(Source);
  if (!ASource) {
    TqcCustomDropDownEditProperties::Assign(Source);
    return;
  }
  BeginUpdate();
  try {
    TqcCustomDropDownEditProperties::Assign(Source);
    FDropDownListStyle = ASource->FDropDownListStyle;
    FDropDownRows = ASource->FDropDownRows;
    FItemHeight = ASource->FItemHeight;
    FRevertable = ASource->FRevertable;
    OnDrawItem = ASource->OnDrawItem;
    FOnMeasureItem = ASource->FOnMeasureItem;
  } catch (...) {
    // The bracket is closed on the failing path as well; otherwise the update count would stay
    // raised.
    EndUpdate();
    throw;
  }
  EndUpdate();
}

const TClassInfo& TqcComboBoxProperties::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    using T = TqcComboBoxProperties;
    TPublisher<T> p;
    for (const char* AName : {"Alignment", "AutoSelect", "BeepOnError", "CaseInsensitive", "CharCase", "EchoMode",
                              "HideSelection", "IgnoreMaskBlank", "ImmediatePost", "ImmediateUpdateText", "MaskKind",
                              "EditMask", "MaxLength", "OEMConvert", "ReadOnly", "UseLeftAlignmentOnEditing",
                              "ValidateOnEnter", "ButtonGlyph", "ImmediateDropDown", "PopupAlignment"})
      TqcCustomDropDownEditProperties::PublishDropDown(p, AName);
    p.Bool("DropDownAutoWidth", &T::DropDownAutoWidth, &T::SetDropDownAutoWidth, 1);
    p.Enum("DropDownListStyle", TypeInfo_TqcEditDropDownListStyle(), &T::DropDownListStyle,
           [](T& A, int64_t V) {
             // A number from outside is checked against the enum's type info before the cast, so
             // that no undeclared style gets into the field.
             A.SetDropDownListStyle(
                 TqcEditDropDownListStyle(qcEditCheckEnumValue(TypeInfo_TqcEditDropDownListStyle(), V)));
           },
           lsEditList);
    p.Int("DropDownRows", &T::DropDownRows, &T::SetDropDownRows, 8);
    p.Bool("DropDownSizeable", &T::DropDownSizeable, &T::SetDropDownSizeable, 0);
    p.Int("DropDownWidth", &T::DropDownWidth, &T::SetDropDownWidth, 0);
    p.Int("ItemHeight", &T::ItemHeight, &T::SetItemHeight, 0);
    p.Obj("Items", &T::Items, [](T& A, TObject* V) { A.SetItems(dynamic_cast<TStrings*>(V)); },
          &TStrings::StaticClassInfo());
    p.Bool("Revertable", &T::Revertable, &T::SetRevertable, 0);
    p.Bool("Sorted", &T::Sorted, &T::SetSorted, 0);
    return p.Build("TqcComboBoxProperties", &TqcCustomComboBoxProperties::StaticClassInfo());
  }();
  return AInfo;
}

// ================================================================ the editor

const TClassInfo& TqcCustomComboBox::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcCustomComboBox> p;
    return p.Build("TqcCustomComboBox", &TqcCustomDropDownEdit::StaticClassInfo());
  }();
  return AInfo;
}

const TClassInfo& TqcComboBox::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcComboBox> p;
    p.Obj("Properties", [](const TqcComboBox& E) { return E.Properties(); },
          [](TqcComboBox& E, TObject* V) {
            // Assigning copies into the editor's own properties. With a repository item in use, or
            // with a null source, the assignment is passed over.
            if (!E.RepositoryItem() && V) E.OwnProperties()->Assign(dynamic_cast<TPersistent*>(V));
          },
          &TqcComboBoxProperties::StaticClassInfo());
    p.Str("Text", [](const TqcComboBox& E) { return E.Text(); }, [](TqcComboBox& E, const String& V) { E.SetText(V); });
    return p.Build("TqcComboBox", &TqcCustomComboBox::StaticClassInfo());
  }();
  return AInfo;
}

TqcCustomComboBox::TqcCustomComboBox(TComponent* AOwner, bool AIsInplace)
    : TqcCustomDropDownEdit(AOwner, AIsInplace, qcEditPropertiesClass<TqcComboBoxProperties>()) {}

// For descendants that bring their own properties class. ActiveProperties still expects one
// derived from TqcCustomComboBoxProperties.
TqcCustomComboBox::TqcCustomComboBox(TComponent* AOwner, bool AIsInplace,
                                     TqcCustomEditPropertiesClass APropertiesClass)
    : TqcCustomDropDownEdit(AOwner, AIsInplace, APropertiesClass) {}

TqcCustomComboBox::~TqcCustomComboBox() {
  // the list is a child of the popup, which the drop-down editor frees next
  if (TqcComboBoxLookupData* AData = ComboLookupData()) AData->DestroyList();
}

TqcComboBoxListBox* TqcCustomComboBox::ListBox() const {
  return ComboLookupData() ? ComboLookupData()->List() : nullptr;
}

// The editor is handed the helper interface of the new inner edit, not the control itself. The
// cast relies on this factory being used for text editors only.
TqcInnerEditClass TqcCustomComboBox::GetInnerControlClass() const {
  return [](TqcCustomEdit* AEdit) -> IqcCustomInnerEdit* {
    auto* AInner = new TqcCustomComboBoxInnerEdit(static_cast<TqcCustomTextEdit*>(AEdit));
    return AInner->Helper();
  };
}

int TqcCustomComboBox::ItemIndex() const { return LookupData() ? LookupData()->GetCurrentKey() : -1; }

// Selects an item from code: the text follows the item, the modified state is left as it was, and
// one change event is raised at the end. With 3 items and item 1 current, a value of 7 becomes -1,
// clears the text and raises the event; setting 1 again rewrites the text but raises none.
void TqcCustomComboBox::SetItemIndex(int Value) {
  if (!LookupData()) return;
  if (Value < -1 || Value >= LookupData()->ItemCount()) Value = -1;
  // The old index is read before anything is set, because setting the display value may itself
  // move the current item.
  int AOld = ItemIndex();
  TqcDestroyWatch AWatch(this);
  {
    // The text change would raise events of its own; they are held back until both item and text
    // are in place, so handlers do not see one without the other.
    TqcEditChangeEventsLock ALock(this);
    LookupData()->SetCurrentKey(Value);
    String AText = Value >= 0 ? LookupData()->GetDisplayText(Value) : String();
    // Setting the value by code must not look like typing, so the modified state is put back on
    // success and on failure.
    SaveModifiedState();
    try {
      SetDisplayValue(Variant(AText));
    } catch (...) {
      RestoreModifiedState();
      throw;
    }
    RestoreModifiedState();
    if (AWatch.Gone()) return;
    if (IsEditFocused() && HandleAllocated()) SelectAll();
    // The lock is released inside the block, before the DoChange below, which would otherwise be
    // held back too.
    ALock.Release();
  }
  if (AWatch.Gone()) return;
  // Compares with the adjusted value, so an invalid index given while nothing is selected raises
  // no event.
  if (AOld != Value) {
    SetModifiedAfterEnter(false);
    DoChange();
  }
}

// Sets the height to 0, which leaves it to the number of rows. An in-place editor with a sizeable
// popup keeps its height in its edit data, other editors in their properties, so the reset must go
// to the matching place.
void TqcCustomComboBox::ResetPopupHeight() {
  if (IsInplace() && ActiveProperties()->DropDownSizeable()) {
    if (TqcCustomDropDownEditData* AData = DropDownEditData()) AData->Height = 0;
    return;
  }
  ActiveProperties()->SetPopupHeight(0);
}

// A bound editor drops down only when its data may be modified; an unbound one has no such limit.
bool TqcCustomComboBox::CanDropDown() { return !DataBinding() || DataBinding()->CanModify(); }

TSize TqcCustomComboBox::GetPopupWindowClientPreferredSize() {
  TqcComboBoxLookupData* AData = ComboLookupData();
  if (!AData) return TSize{0, 0};
  TqcCustomEditPopupWindow* APopup = PopupWindow();
  // The size is asked for before InitializePopupWindow may have run, so the list is created here
  // if there is none to measure.
  if (!ListBox()) AData->Initialize(APopup);
  TqcCustomEditPopupWindowViewInfo* AInfo = APopup->PopupViewInfo();
  TRect AExtents = AInfo->GetBorderExtents();
  int AMaxHeight = qcComboBoxDetail::AvailableListHeight(this, AExtents, false);
  TqcCustomComboBoxProperties* AProperties = ActiveProperties();
  int ALimit = 0;
  if (!AProperties->DropDownSizeable() && !AProperties->DropDownAutoWidth()) {
    int ABorders = AExtents.Left + AExtents.Right;
    // The limit is the room within the frame, from DropDownWidth or else from the editor. With
    // DropDownWidth 0, an editor 121 wide and borders of 2, it is 119.
    ALimit = AProperties->DropDownWidth() >= 1 ? AProperties->DropDownWidth() - ABorders : Width() - ABorders;
    // Kept at 1 or more, since GetVisualAreaPreferredSize reads 0 as no limit.
    ALimit = std::max(ALimit, 1);
  }
  return AData->GetVisualAreaPreferredSize(AMaxHeight, ALimit);
}

void TqcCustomComboBox::InitializePopupWindow() {
  TqcComboBoxLookupData* AData = ComboLookupData();
  if (!AData) return;
  // Initialize has to come first: it makes the list and sets its row count, and DroppedDown can
  // only highlight and scroll to a row that exists.
  AData->Initialize(PopupWindow());
  AData->DroppedDown(Text());
  // the list may open under the pointer: that is not a move of the user's
  IgnoreNextMouseMove = true;
}

void TqcCustomComboBox::PositionPopupWindowChildren(const TRect& AClientRect) {
  // The list takes its new size first, because the visible rows are counted below from its client
  // height.
  if (TqcComboBoxLookupData* AData = ComboLookupData()) AData->PositionVisualArea(AClientRect);
  if (TqcComboBoxListBox* AList = ListBox()) {
    if (AList->HandleAllocated() && LookupData()->GetCurrentKey() >= 0) {
      // keep the current item in view
      int AItem = LookupData()->GetCurrentKey();
      int ATop = int(SendMessage(AList->Handle(), LB_GETTOPINDEX, 0, 0));
      // Counts whole rows and at least one. A client height of 104 and rows of 13 give 8, so from
      // top row 0 item 7 stays where it is and item 8 is scrolled to the top.
      int AVisible = std::max(AList->ClientHeight() / std::max(AList->GetItemHeight(), 1), 1);
      if (AItem < ATop || AItem >= ATop + AVisible) SendMessage(AList->Handle(), LB_SETTOPINDEX, WPARAM(AItem), 0);
    }
  }
}

// A dragged list of rows of one height stops at whole rows (the nearest, at
// least one, as many more as the popup's minimal height asks), so no row is
// ever cut at the bottom.
void TqcCustomComboBox::AdjustPopupSize(int& AWidth, int& AHeight) {
  (void)AWidth;
  TqcComboBoxListBox* AList = ListBox();
  TqcCustomEditPopupWindow* APopup = PopupWindowIfMade();
  // Rows measured one by one have no common height to round to, so such a list keeps the dragged
  // height.
  if (!AList || !APopup || AList->IsVariableHeight()) return;
  const int ARow = std::max(AList->GetItemHeight(), 1);
  TRect AExtents = APopup->PopupViewInfo()->GetBorderExtents();
  // the list's own frame and horizontal scroll bar
  int AFixed = AExtents.Top + AExtents.Bottom + std::max(AList->Height() - AList->ClientHeight(), 0);
  // Half a row is added so that the division rounds to the nearest. With 10 fixed pixels, rows of
  // 13 and a dragged height of 120, (110 + 6) / 13 gives 8 rows and a height of 114. A MinHeight
  // of 120 then asks for a ninth row, which makes 127.
  int ARows = std::max((AHeight - AFixed + ARow / 2) / ARow, 1);
  while (APopup->MinHeight >= 1 && AFixed + ARows * ARow < APopup->MinHeight) ++ARows;
  AHeight = AFixed + ARows * ARow;
}

bool TqcCustomComboBox::HasPopupValueToAccept() {
  // This is the row highlighted in the list, which moves on its own while the list is open; the
  // editor's current item is GetCurrentKey.
  return LookupData() && LookupData()->ItemIndex() >= 0;
}

void TqcCustomComboBox::SetEditValueFromPopup() {
  TqcCustomTextEditLookupData* AData = LookupData();
  if (!AData) return;
  // The index is read before DoEditing, which may run other code, so the row that was highlighted
  // at the start is the one selected. If editing is refused, the value stays.
  int AIndex = AData->ItemIndex();
  if (AIndex < 0) return;
  if (!DoEditing()) return;
  AsUserAction([&] { SelectLookupItem(AIndex); });
}

void TqcCustomComboBox::ListItemChosen(int AIndex) {
  if (!LookupData()) return;
  // The index is stored before the popup closes, because SetEditValueFromPopup reads it from the
  // lookup data.
  LookupData()->SetItemIndex(AIndex);
  IgnoreNextMouseMove = true;
  CloseUp(true);
}

void TqcCustomComboBox::MouseMove(TShiftState Shift, int X, int Y) {
  TqcCustomDropDownEdit::MouseMove(Shift, X, Y);
  // the button held down from the editor into the open list: the list takes
  // the mouse, so that the release there chooses
  if (!(Shift & ssLeft) || !DroppedDown()) return;
  TqcComboBoxListBox* AList = ListBox();
  if (!AList || !AList->HandleAllocated() || !HandleAllocated()) return;
  TPoint AScreen = ClientToScreen(TPoint{X, Y});
  // Until the pointer reaches the list, the editor keeps the mouse and the drag goes on as usual.
  if (!ComboLookupData()->IsMouseOverList(AScreen)) return;
  TPoint ALocal = AList->ScreenToClient(AScreen);
  // The capture must be free before the list gets its button message, or the editor would go on
  // receiving the moves and the release.
  if (GetCapture()) ReleaseCapture();
  // The press is repeated for the list in the list's own coordinates, so that it tracks the rest
  // of the drag; its MouseUp then makes the choice.
  SendMessage(AList->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(ALocal.X, ALocal.Y));
}

void TqcCustomComboBox::TextAreaDoubleClicked() {
  TqcCustomComboBoxProperties* AProperties = ActiveProperties();
  // An empty list is turned away here, which also keeps the remainder below from dividing by zero.
  if (!AProperties->Revertable() || DroppedDown() || !LookupData() || LookupData()->IsEmpty()) return;
  if (AProperties->GetEditingStyle() == esNoEdit || AProperties->ReadOnly() || !DoEditing()) return;
  TqcDestroyWatch AWatch(this);
  int ACount = LookupData()->ItemCount();
  // Steps to the next item and wraps at the end: with 3 items, 2 leads to (2 + 1) % 3 = 0. Without
  // a current item it starts at the first.
  int ANext = ItemIndex() < 0 ? 0 : (ItemIndex() + 1) % ACount;
  String AOld = Text();
  AsUserAction([&] { SelectLookupItem(ANext); });
  if (AWatch.Gone()) return;
  // Posts at once only when the step really changed the text, the editor counts as modified and
  // the value passes validation. In a list of one item the step changes nothing and nothing is
  // posted.
  if (Text() != AOld && EditModified() && AProperties->ImmediatePost && CanPostEditValue() && ValidateEdit(true))
    PostEditValue();
}

// The text leads and the current item follows, so typed or assigned text and the highlight at the
// next drop-down agree.
void TqcCustomComboBox::SynchronizeLookupWithText() {
  if (!LookupData()) return;
  LookupData()->SetCurrentKey(LookupData()->FindItem(Text()));
}

void TqcCustomComboBox::Activate(TqcCustomEditData*& AEditData) {
  // Activation may run code that destroys the editor, so the watch is asked before the lookup is
  // touched.
  TqcDestroyWatch AWatch(this);
  TqcCustomDropDownEdit::Activate(AEditData);
  if (!AWatch.Gone()) SynchronizeLookupWithText();
}

void TqcCustomComboBox::InternalSetEditValue(const Variant& Value, bool AValidateEditValue) {
  TqcDestroyWatch AWatch(this);
  // The inherited call comes first because the lookup is matched against the new text; done
  // earlier, it would find the item of the old value.
  TqcCustomDropDownEdit::InternalSetEditValue(Value, AValidateEditValue);
  if (!AWatch.Gone()) SynchronizeLookupWithText();
}

TqcCustomEditClass TqcCustomComboBoxProperties::ContainerClass() { return qcEditClass<TqcComboBox>(); }
