// TqcListBox and its inner list box.
#include "editors/qcListBox.h"

#include <algorithm>

#include "platform/gui/Graphics.h"
#include "platform/gui/Pictures.h"

namespace qcListBoxImpl {

// The range takes in both ends; TqcListBox::WndProc uses it to pick out the messages it hands to
// the inner list's window.
bool IsListBoxMessage(UINT AMsg) { return AMsg >= 0x180 && AMsg <= 0x1B0; }

// Control characters such as Backspace, Enter and Escape fall below 0x20, so KeyPress lets them
// through even when the value may not change.
bool IsPrintable(char32_t AKey) { return AKey >= 0x20 && AKey != 0x7F; }

}  // namespace qcListBoxImpl

// ---------------------------------------------------------------- inner list box

TqcListBox* TqcInnerListBox::ListBox() const { return dynamic_cast<TqcListBox*>(Container()); }

void TqcInnerListBox::WndProc(TMessage& Message) {
  // a list whose value may not change is only focused by a left click
  TqcListBox* box = ListBox();
  // Only the left press is caught here, and it does not reach the inherited handler, so the native
  // list cannot move its selection. A container that is not a TqcListBox gives a null box and the
  // normal path.
  if (Message.Msg == WM_LBUTTONDOWN && box && !box->DataBinding()->CanModify()) {
    // SetFocus runs focus handlers, which may destroy this control; after that neither a member
    // nor Message may be touched.
    TqcDestroyWatch watch(this);
    if (CanFocus()) SetFocus();
    if (watch.Gone()) return;
    TPoint p(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam));
    // The inherited handler is skipped, so MouseDown is called by hand to let mouse handlers still
    // see the click.
    MouseDown(mbLeft, KeysToShiftState(Message.WParam), p.X, p.Y);
    Message.Result = 0;
    return;
  }
  TqcCustomInnerListBox::WndProc(Message);
}

void TqcInnerListBox::DrawItem(int Index, TRect Rect, TOwnerDrawState State) {
  TqcListBox* box = ListBox();
  // The hot flag is added before the handler is asked, so custom drawing can see it in State as
  // well.
  if (box && Index == box->HotItem()) State |= odHotLight;
  if (box && box->OnDrawItem) {
    box->OnDrawItem(box, Index, Rect, State);
    return;
  }
  // A selected row is left out and goes to the inherited drawing with its colors untouched.
  if ((State & odHotLight) && !(State & odSelected)) {
    // the row under the mouse looks chosen, as a drop-down list shows it
    Canvas().Brush().SetColor(clHighlight);
    Canvas().Font().SetColor(clHighlightText);
  }
  TqcCustomInnerListBox::DrawItem(Index, Rect, State);
}

void TqcInnerListBox::MeasureItem(int Index, int& Height) {
  TqcListBox* box = ListBox();
  // The container's handler replaces the inherited measuring altogether. RowHeight asks the same
  // handler first, so the two must keep the same precedence or the snapped height will not match
  // the rows.
  if (box && box->OnMeasureItem) {
    box->OnMeasureItem(box, Index, Height);
    return;
  }
  TqcCustomInnerListBox::MeasureItem(Index, Height);
}

void TqcInnerListBox::MouseMove(TShiftState Shift, int X, int Y) {
  TqcDestroyWatch watch(this);
  // Passing true limits the hit test to existing rows; over the blank area below the last one,
  // SetHotItem turns the result into -1 and the highlight goes away.
  if (TqcListBox* box = ListBox(); box && box->Style()->HotTrack()) box->SetHotItem(ItemAtPos(TPoint(X, Y), true));
  if (watch.Gone()) return;
  TqcCustomInnerListBox::MouseMove(Shift, X, Y);
}

// ---------------------------------------------------------------- list box

const TClassInfo& TqcListBox::StaticClassInfo() {
  // Built once, on the first call, and shared by every instance afterwards.
  static const TClassInfo info = [] {
    using C = TqcListBox;
    TPublisher<C> p;
    p.Int("Columns", &C::Columns, &C::SetColumns, 0);
    p.Bool("ExtendedSelect", &C::ExtendedSelect, &C::SetExtendedSelect, 1);
    p.Bool("IntegralHeight", &C::IntegralHeight, &C::SetIntegralHeight, 0);
    p.Int("ItemHeight", &C::ItemHeight, &C::SetItemHeight);
    p.Obj("Items", [](const C& c) { return &const_cast<C&>(c).Items(); },
          [](C& c, TObject* v) { c.SetItems(dynamic_cast<TStrings*>(v)); }, &TStrings::StaticClassInfo());
    p.Bool("MultiSelect", &C::MultiSelect, &C::SetMultiSelect, 0);
    p.Int("ScrollWidth", &C::ScrollWidth, &C::SetScrollWidth, 0);
    p.Bool("Sorted", &C::Sorted, &C::SetSorted, 0);
    p.Obj("Style", &C::Style, &C::SetStyle, &TqcContainerStyle::StaticClassInfo());
    p.Bool("TabStop", &C::TabStop, [](C& c, int64_t v) { c.SetTabStop(v != 0); }, 1);
    p.Int("TabWidth", &C::TabWidth, &C::SetTabWidth, 0);
    return p.Build("TqcListBox", &TqcContainer::StaticClassInfo());
  }();
  return info;
}

TqcListBox::TqcListBox(TComponent* AOwner) : TqcContainer(AOwner) {
  SetBounds(Left(), Top(), 121, 97);
  SetParentColor(true);
  FInnerListBox = new TqcInnerListBox(this);
  // The outer control is the tab stop, so the inner window must not be a second one.
  FInnerListBox->SetTabStop(false);
  FInnerListBox->SetParent(this);
  FInnerListBox->SetContainer(this);
  SetInnerControl(FInnerListBox);
}

TqcListBox::~TqcListBox() {
  // The binding is a member and outlives this body, and its handlers hold a plain pointer to this
  // list. Clearing them keeps a late notification from calling into a half-destroyed object.
  if (FDataBinding) {
    FDataBinding->OnDataChange = nullptr;
    FDataBinding->OnUpdateData = nullptr;
  }
}

TqcDataBinding* TqcListBox::DataBinding() const {
  // The binding is made on first use, even through a const accessor, hence the const_cast;
  // DataChange and UpdateData test FDataBinding themselves because it may not exist yet.
  if (!FDataBinding) {
    auto* self = const_cast<TqcListBox*>(this);
    FDataBinding = GetDataBindingClass()(self, self);
    FDataBinding->OnDataChange = [self] { self->DataChange(); };
    FDataBinding->OnChange = [] {};
    FDataBinding->OnUpdateData = [self] { self->UpdateData(); };
    if (auto* b = dynamic_cast<TqcDataBinding*>(FDataBinding.get())) b->OnActiveChange = [self] { self->ActiveChange(); };
  }
  // a class that is not an editors' binding still gets the neutral answers
  if (auto* b = dynamic_cast<TqcDataBinding*>(FDataBinding.get())) return b;
  // One neutral binding, without owner or component, is shared by all lists that need it, so no
  // list's state may be kept in it.
  static TqcDataBinding neutral(nullptr, nullptr);
  return &neutral;
}

void TqcListBox::Clear() {
  FInnerListBox->Clear();
  FHotItem = -1;
}

int TqcListBox::ItemAtPos(TPoint APos, bool AExisting) { return FInnerListBox->ItemAtPos(APos, AExisting); }
int TqcListBox::ItemHeight() const { return FInnerListBox->ItemHeight(); }
void TqcListBox::SetItemHeight(int Value) { FInnerListBox->SetItemHeight(Value); }
int TqcListBox::ItemIndex() { return FInnerListBox->ItemIndex(); }
void TqcListBox::SetItemIndex(int Value) { FInnerListBox->SetItemIndex(Value); }
TStrings& TqcListBox::Items() { return FInnerListBox->Items(); }

void TqcListBox::SetItems(TStrings* Value) {
  FInnerListBox->Items().Assign(Value);
  // The old index may now name another row or none. It is dropped before the binding is told,
  // since the new strings may hold the stored value at a different index or not at all.
  FHotItem = -1;
  DataBinding()->NotifyDataChanged();
}

TListBoxStyle TqcListBox::ListStyle() const { return FInnerListBox->Style(); }
void TqcListBox::SetListStyle(TListBoxStyle Value) { FInnerListBox->SetStyle(Value); }
int TqcListBox::Columns() const { return FInnerListBox->Columns(); }

void TqcListBox::SetColumns(int Value) {
  FInnerListBox->SetColumns(Value);
  FInnerListBox->UpdateScrollBars();
}

bool TqcListBox::ExtendedSelect() const { return FInnerListBox->ExtendedSelect(); }
void TqcListBox::SetExtendedSelect(bool Value) { FInnerListBox->SetExtendedSelect(Value); }
bool TqcListBox::MultiSelect() const { return FInnerListBox->MultiSelect(); }
void TqcListBox::SetMultiSelect(bool Value) { FInnerListBox->SetMultiSelect(Value); }
int TqcListBox::ScrollWidth() const { return FInnerListBox->ScrollWidth(); }
void TqcListBox::SetScrollWidth(int Value) { FInnerListBox->SetScrollWidth(Value); }
bool TqcListBox::Sorted() const { return FInnerListBox->Sorted(); }
void TqcListBox::SetSorted(bool Value) { FInnerListBox->SetSorted(Value); }
int TqcListBox::TabWidth() const { return FInnerListBox->TabWidth(); }
void TqcListBox::SetTabWidth(int Value) { FInnerListBox->SetTabWidth(Value); }

void TqcListBox::SetIntegralHeight(bool Value) {
  if (FIntegralHeight == Value) return;
  FIntegralHeight = Value;
  if (Value) SetBounds(Left(), Top(), Width(), Height());
}

// ---------------------------------------------------------------- hot item

void TqcListBox::InvalidateItem(int AIndex) {
  // FHotItem may be -1 or point past the end after rows were removed; without a window there is
  // nothing to repaint.
  if (AIndex < 0 || !FInnerListBox->HandleAllocated() || AIndex >= FInnerListBox->Count()) return;
  TRect r = FInnerListBox->ItemRect(AIndex);
  ::InvalidateRect(FInnerListBox->Handle(), &r, false);
}

void TqcListBox::SetHotItem(int AIndex) {
  if (AIndex < -1 || AIndex >= FInnerListBox->Count()) AIndex = -1;
  if (AIndex == FHotItem) return;
  // The old row must be invalidated before FHotItem changes and the new one after, so that both
  // are repainted, one losing and the other gaining the highlight.
  InvalidateItem(FHotItem);
  FHotItem = AIndex;
  InvalidateItem(FHotItem);
}

void TqcListBox::MouseLeave(TControl* AControl) {
  TqcDestroyWatch watch(this);
  TqcContainer::MouseLeave(AControl);
  // The inherited call may run handlers that destroy the list, so the hot item is cleared only if
  // it is still there.
  if (!watch.Gone()) ClearHotItem();
}

// ---------------------------------------------------------------- integral height

int TqcListBox::RowHeight(int ARow) {
  int h = 0;
  switch (ListStyle()) {
    case lbStandard: {
      // A one-pixel bitmap lends a canvas for measuring, so the height is known even before the
      // list has a window.
      TBitmap measure(1, 1);
      measure.Canvas().Font().Assign(&Font());
      h = measure.Canvas().TextHeight("Wg");
      break;
    }
    case lbOwnerDrawFixed: h = ItemHeight(); break;
    default:
      h = ItemHeight();
      // Rows past the last item have nothing to measure and keep the plain ItemHeight.
      if (ARow < FInnerListBox->Count()) {
        if (OnMeasureItem) OnMeasureItem(this, ARow, h);
        else if (FInnerListBox->OnMeasureItem) FInnerListBox->OnMeasureItem(FInnerListBox, ARow, h);
      }
      break;
  }
  // a row below one pixel counts as one, so the walk always ends
  return std::max(h, 1);
}

// Returns the largest height not above the request that shows whole rows, but at least one row
// even if that exceeds it. With borders of 4, three rows of 13, no horizontal bar and a request of
// 60, the walk reaches 4 + 39 = 43; the 17 left hold one more row, giving 56.
int TqcListBox::IntegralHeightFor(int ARequestedHeight) {
  TRect extent;
  GetBorderExtent(extent);
  const int borders = extent.Top + extent.Bottom;
  const int clientWidth = Width() - extent.Left - extent.Right;
  const int count = FInnerListBox->Count();
  const int hBar = GetSystemMetrics(SM_CYHSCROLL), vBar = GetSystemMetrics(SM_CXVSCROLL);
  // with the rows so far: the height the list takes, the horizontal bar included
  auto withBar = [&](int rowsHeight, int rows) {
    // While rows remain hidden the vertical bar takes its width too, which can bring up the
    // horizontal one. With ScrollWidth 100, a client width of 117 and a bar of 17, 104 exceeds 100
    // and the bar is counted; once all rows show, 104 fits in 117 and it is not.
    int width = rows < count ? clientWidth - vBar : clientWidth;
    return borders + rowsHeight + (ScrollWidth() + 4 > width ? hBar : 0);
  };
  int rowsHeight = RowHeight(0), rows = 1;
  int best = withBar(rowsHeight, rows);  // at least one row
  // existing rows one by one (their heights may differ), then the rest of the
  // height in rows of one size, counted at once
  while (rows < count) {
    int next = withBar(rowsHeight + RowHeight(rows), rows + 1);
    if (next > ARequestedHeight) return best;
    rowsHeight += RowHeight(rows);
    ++rows;
    best = next;
  }
  int h = RowHeight(rows);
  int room = ARequestedHeight - withBar(rowsHeight, rows);
  // Integer division drops the partial row. When the existing rows already exceed the request,
  // room is negative and best stays as it was; RowHeight gives at least 1, so the division is
  // defined.
  if (room >= h) best = withBar(rowsHeight + room / h * h, rows + room / h);
  return best;
}

bool TqcListBox::CanResize(int& NewWidth, int& NewHeight) {
  if (!TqcContainer::CanResize(NewWidth, NewHeight)) return false;
  // With these alignments the parent dictates the height, so snapping it would leave a gap; top-
  // and bottom-aligned lists are still snapped.
  bool fills = Align() == alLeft || Align() == alRight || Align() == alClient;
  if (FIntegralHeight && !(ComponentState() & csDesigning) && !fills && NewHeight != Height()) {
    NewHeight = IntegralHeightFor(NewHeight);
    // moves the list saw before the size changed are for rows that moved
    if (FInnerListBox->HandleAllocated()) {
      TMsg m;
      // The loop body is empty because PM_REMOVE does the work: each pass discards one queued
      // mouse move of the inner window, and other messages stay queued.
      while (PeekMessage(m, FInnerListBox->Handle(), WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE)) {
      }
    }
  }
  return true;
}

// ---------------------------------------------------------------- messages, keys, binding

void TqcListBox::WndProc(TMessage& Message) {
  UINT msg = Message.Msg;
  // Callers that send list box messages to the outer window get the inner list's answer. Before
  // the inner window exists, such messages take the container's path instead.
  if (qcListBoxImpl::IsListBoxMessage(msg) && FInnerListBox->HandleAllocated()) {
    Message.Result = SendMessage(FInnerListBox->Handle(), msg, Message.WParam, Message.LParam);
    return;
  }
  TqcDestroyWatch watch(this);
  TqcContainer::WndProc(Message);
  if (watch.Gone()) return;
  // The inner list reports a selection change to its parent through WM_COMMAND, with its own
  // handle in LParam; the comparison keeps out other child controls. The scroll bars are updated
  // after the container has handled the message.
  if (msg == WM_COMMAND && HIWORD(uintptr_t(Message.WParam)) == LBN_SELCHANGE &&
      HWND(Message.LParam) == (FInnerListBox->HandleAllocated() ? FInnerListBox->Handle() : nullptr))
    FInnerListBox->UpdateScrollBars();
}

void TqcListBox::KeyDown(Word& Key, TShiftState Shift) {
  TqcDataBinding* binding = DataBinding();
  // The range runs from Page Up to Down and covers End, Home and the arrows, the keys that would
  // move the selection. The zeroed key still goes to the inherited handler, which then has nothing
  // to act on.
  if (Key >= VK_PRIOR && Key <= VK_DOWN && !binding->CanModify()) Key = 0;
  if (Key == VK_ESCAPE) binding->Reset();
  TqcContainer::KeyDown(Key, Shift);
}

void TqcListBox::KeyPress(char32_t& Key) {
  // A typed character makes a native list jump to a matching item, which would change the value.
  if (qcListBoxImpl::IsPrintable(Key) && !DataBinding()->CanModify()) Key = 0;
  TqcContainer::KeyPress(Key);
}

void TqcListBox::DataChange() {
  Variant v = FDataBinding ? FDataBinding->GetStoredValue() : Variant::Null();
  if (v.IsNull() || v.IsEmpty()) {
    SetItemIndex(-1);
    return;
  }
  // The value is matched by its text; when no item has that text, IndexOf gives -1 and the
  // selection is cleared.
  SetItemIndex(Items().IndexOf(VarToStr(v)));
}

void TqcListBox::UpdateData() {
  if (!FDataBinding) return;
  int i = ItemIndex();
  // The item's text is stored, not its index, which is what DataChange looks up again; without a
  // selection an empty string is stored.
  FDataBinding->SetStoredValue(true, Variant(i >= 0 ? Items()[i] : String()));
}

bool TqcListBox::ExecuteAction(TBasicAction* Action) {
  // The binding is asked only when the container did not handle the action.
  return TqcContainer::ExecuteAction(Action) || DataBinding()->ExecuteAction(Action);
}

bool TqcListBox::UpdateAction(TBasicAction* Action) {
  return TqcContainer::UpdateAction(Action) || DataBinding()->UpdateAction(Action);
}
