// The class library's list box over the "LISTBOX" window class.
#include "StdCtrls.h"

#include "Menus.h"
#include "StdCtrlsInternal.h"

// ---------------------------------------------------------------- items

namespace {

// Answers an empty string when the window reports an error for the index. The buffer has one
// character more than the text for the closing zero that LB_GETTEXT writes, and is cut back to the
// text afterwards.
String ItemText(HWND h, int i) {
  LRESULT n = SendMessage(h, LB_GETTEXTLEN, WPARAM(i), 0);
  if (n < 0) return String();
  String s(size_t(n) + 1, '\0');
  SendMessage(h, LB_GETTEXT, WPARAM(i), LPARAM(s.data()));
  s.resize(size_t(n));
  return s;
}

}  // namespace

// The items live in one of two places: in the window while there is one, else in FSaved. Each
// method here asks HandleAllocated first and does not create the window itself. CreateWnd and
// DestroyWnd carry the items from one place to the other.
int TListBoxStrings::Count() const {
  if (FBox->HandleAllocated()) return int(SendMessage(FBox->Handle(), LB_GETCOUNT));
  return int(FSaved.size());
}

String TListBoxStrings::Get(int Index) const {
  if (Index < 0 || Index >= Count()) Error("List index out of bounds (%d)", Index);
  if (FBox->HandleAllocated()) return ItemText(FBox->Handle(), Index);
  return FSaved[size_t(Index)].text;
}

TObject* TListBoxStrings::GetObject(int Index) const {
  if (Index < 0 || Index >= Count()) Error("List index out of bounds (%d)", Index);
  if (FBox->HandleAllocated())
    return reinterpret_cast<TObject*>(SendMessage(FBox->Handle(), LB_GETITEMDATA, WPARAM(Index), 0));
  return FSaved[size_t(Index)].obj;
}

// There is no message that changes an item's text, so the item is deleted and inserted again. Its
// object and the current index are read first because the deletion loses them; the index is set
// again only if this item was the current one.
void TListBoxStrings::Put(int Index, const String& S) {
  TObject* obj = GetObject(Index);
  int sel = FBox->ItemIndex();
  Delete(Index);
  InsertObject(Index, S, obj);
  if (sel == Index) FBox->SetItemIndex(Index);
}

void TListBoxStrings::PutObject(int Index, TObject* Obj) {
  if (Index < 0 || Index >= Count()) Error("List index out of bounds (%d)", Index);
  if (FBox->HandleAllocated()) SendMessage(FBox->Handle(), LB_SETITEMDATA, WPARAM(Index), LPARAM(Obj));
  else FSaved[size_t(Index)].obj = Obj;
}

// Answers where the item landed, which in a sorted box need not be the end. With a window, the
// LBS_SORT style picks the place.
int TListBoxStrings::Add(const String& S) {
  if (FBox->HandleAllocated()) {
    LRESULT r = SendMessage(FBox->Handle(), LB_ADDSTRING, 0, LPARAM(S.c_str()));
    if (r < 0) throw EOutOfMemory("Out of system resources");
    return int(r);
  }
  int at = int(FSaved.size());
  if (FBox->Sorted()) {
    // Goes past the equal texts too, so a new item follows those already there: adding "b" to "a",
    // "b", "c" answers 2.
    at = 0;
    while (at < int(FSaved.size()) && CompareText(FSaved[size_t(at)].text, S) <= 0) ++at;
  }
  FSaved.insert(FSaved.begin() + at, TItem{S, nullptr, false});
  FBox->ItemsInserted(at);
  return at;
}

// Puts the item at Index even in a sorted box, as LB_INSERTSTRING does not sort. An Index equal to
// Count appends.
void TListBoxStrings::Insert(int Index, const String& S) {
  if (Index < 0 || Index > Count()) Error("List index out of bounds (%d)", Index);
  if (FBox->HandleAllocated()) {
    if (SendMessage(FBox->Handle(), LB_INSERTSTRING, WPARAM(Index), LPARAM(S.c_str())) < 0)
      throw EOutOfMemory("Out of system resources");
    return;
  }
  FSaved.insert(FSaved.begin() + Index, TItem{S, nullptr, false});
  FBox->ItemsInserted(Index);
}

void TListBoxStrings::Delete(int Index) {
  if (Index < 0 || Index >= Count()) Error("List index out of bounds (%d)", Index);
  if (FBox->HandleAllocated()) SendMessage(FBox->Handle(), LB_DELETESTRING, WPARAM(Index), 0);
  else {
    FSaved.erase(FSaved.begin() + Index);
    FBox->ItemDeleted(Index);
  }
}

void TListBoxStrings::Clear() {
  if (FBox->HandleAllocated()) SendMessage(FBox->Handle(), LB_RESETCONTENT);
  FSaved.clear();
  // The remembered selection and scroll position refer to items that are gone.
  FBox->FSavedIndex = -1;
  FBox->FSavedTop = 0;
}

// Filling a list between BeginUpdate and EndUpdate neither lays out its scroll bar nor
// paints for each item; the list catches up once at the end.
void TListBoxStrings::SetUpdateState(bool Updating) {
  // Without a window nothing is painted, so there is nothing to hold back.
  if (FBox->HandleAllocated()) SendMessage(FBox->Handle(), WM_SETREDRAW, Updating ? 0 : 1, 0);
}

int TListBoxStrings::IndexOf(const String& S) const {
  if (FBox->HandleAllocated()) {
    // exact search, case-insensitive, from the first item
    LRESULT r = SendMessage(FBox->Handle(), LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(S.c_str()));
    return int(r < 0 ? -1 : r);
  }
  return TStrings::IndexOf(S);
}

// ---------------------------------------------------------------- TCustomListBox

TCustomListBox::TCustomListBox(TComponent* AOwner) : TWinControl(AOwner) {
  FCanvas = std::make_unique<TControlCanvas>(this);
  FItems = std::make_unique<TListBoxStrings>(this);
  SetBounds(0, 0, 121, 97);
  SetTabStop(true);
  SetParentColor(false);
  ControlStyle = csSetCaption | csDoubleClicks;
}

// The window goes while FItems and FCanvas still exist. Left to the base class's destructor, it
// would go after these members were destroyed, when virtual calls no longer reach this class.
TCustomListBox::~TCustomListBox() { DestroyHandle(); }

void TCustomListBox::CreateParams(TCreateParams& P) {
  RegisterStdControlClasses();
  TWinControl::CreateParams(P);
  CreateSubClass(P, "LISTBOX");
  // LBS_HASSTRINGS makes the window keep the texts in the owner-drawn styles as well, so that
  // ItemText can read them back. LBS_NOTIFY makes it send the notifications that Dispatch turns
  // into Click and DblClick.
  P.Style |= WS_HSCROLL | WS_VSCROLL | LBS_NOTIFY | LBS_HASSTRINGS;
  if (!IntegralHeight) P.Style |= LBS_NOINTEGRALHEIGHT;
  if (FSorted) P.Style |= LBS_SORT;
  // FExtendedSelect counts only together with FMultiSelect.
  if (FMultiSelect) P.Style |= FExtendedSelect ? LBS_EXTENDEDSEL : LBS_MULTIPLESEL;
  if (FStyle == lbOwnerDrawFixed) P.Style |= LBS_OWNERDRAWFIXED;
  if (FStyle == lbOwnerDrawVariable) P.Style |= LBS_OWNERDRAWVARIABLE;
  if (FBorderStyle == bsSingle) P.ExStyle |= WS_EX_CLIENTEDGE;
  if (FTabWidth != 0) P.Style |= LBS_USETABSTOPS;
  if (FColumns > 0) P.Style |= LBS_MULTICOLUMN;
}

void TCustomListBox::SetBorderStyle(TBorderStyle v) {
  if (FBorderStyle == v) return;
  FBorderStyle = v;
  RecreateWnd();
}

// Gives the new window its font and measures, then moves the items out of FSaved into it. The
// scroll position comes last, since it needs the items to be there.
void TCustomListBox::CreateWnd() {
  TWinControl::CreateWnd();
  HWND h = Handle();
  SendMessage(h, WM_SETFONT, WPARAM(Font().Handle()), 0);
  if (FStyle != lbStandard) SendMessage(h, LB_SETITEMHEIGHT, 0, FItemHeight);
  SendMessage(h, LB_SETHORIZONTALEXTENT, WPARAM(FScrollWidth), 0);
  if (FTabWidth != 0) SendMessage(h, LB_SETTABSTOPS, 1, LPARAM(&FTabWidth));
  SetColumnWidth();
  auto saved = std::move(FItems->FSaved);
  FItems->FSaved.clear();
  // the selection goes with its items, also when they are sorted now
  int current = -1;
  for (size_t k = 0; k < saved.size(); ++k) {
    auto& it = saved[k];
    // LB_ADDSTRING lets the window find the sorted place, while LB_INSERTSTRING with -1 appends.
    // The answer is the item's real index, so its object and selected state are set by that and
    // not by k. An item the window refuses is skipped.
    LRESULT i = SendMessage(h, FSorted ? LB_ADDSTRING : LB_INSERTSTRING, WPARAM(-1), LPARAM(it.text.c_str()));
    if (i < 0) continue;
    SendMessage(h, LB_SETITEMDATA, WPARAM(i), LPARAM(it.obj));
    if (FMultiSelect && it.sel) SendMessage(h, LB_SETSEL, 1, i);
    if (int(k) == FSavedIndex) current = int(i);
  }
  if (FMultiSelect) {
    // With multiple selection the current item is the caret, apart from the selected items; with
    // single selection it is the selected item itself.
    if (current >= 0) SendMessage(h, LB_SETCARETINDEX, WPARAM(current), 1);
  } else if (current >= 0) {
    SendMessage(h, LB_SETCURSEL, WPARAM(current), 0);
  }
  SendMessage(h, LB_SETTOPINDEX, WPARAM(FSavedTop), 0);
}

// Copies texts, objects, selected states, current item and scroll position out of the window while
// it still answers. CreateWnd puts them back, so they outlast a change of style that needs a new
// window.
void TCustomListBox::DestroyWnd() {
  HWND h = Handle();
  int n = int(SendMessage(h, LB_GETCOUNT));
  FItems->FSaved.clear();
  for (int i = 0; i < n; ++i)
    FItems->FSaved.push_back({ItemText(h, i), reinterpret_cast<TObject*>(SendMessage(h, LB_GETITEMDATA, WPARAM(i), 0)),
                              SendMessage(h, LB_GETSEL, WPARAM(i), 0) > 0});
  FSavedIndex = ItemIndex();
  FSavedTop = TopIndex();
  TWinControl::DestroyWnd();
}

// Without a window the remembered selection moves with its items.
void TCustomListBox::ItemsInserted(int Index) {
  // With item 2 selected, an insertion at 1 or 2 makes it 3, and one at 3 leaves it. No selection
  // (-1) stays -1, as Index is not negative.
  if (FSavedIndex >= Index) ++FSavedIndex;
}

void TCustomListBox::ItemDeleted(int Index) {
  // Deleting the selected item leaves none selected; with item 3 selected, deleting item 1 makes
  // it 2.
  if (FSavedIndex == Index) FSavedIndex = -1;
  else if (FSavedIndex > Index) --FSavedIndex;
}

void TCustomListBox::SetStyle(TListBoxStyle v) {
  if (FStyle == v) return;
  FStyle = v;
  RecreateWnd();
}

int TCustomListBox::ItemHeight() const {
  // In the standard style the window sets the height itself, so it is asked; the owner-drawn
  // styles use FItemHeight.
  if (HandleAllocated() && FStyle == lbStandard) return int(SendMessage(FHandle, LB_GETITEMHEIGHT, 0, 0));
  return FItemHeight;
}

void TCustomListBox::SetItemHeight(int v) {
  if (v <= 0 || FItemHeight == v) return;
  FItemHeight = v;
  // The standard style does not use FItemHeight: it is only remembered until an owner-drawn style
  // is set.
  if (HandleAllocated() && FStyle != lbStandard) RecreateWnd();
}

// With multiple selection this is the item with the caret, which need not be selected. -1 stands
// for none.
int TCustomListBox::ItemIndex() {
  if (!HandleAllocated()) return FSavedIndex;
  if (FMultiSelect) return int(SendMessage(FHandle, LB_GETCARETINDEX));
  return int(SendMessage(FHandle, LB_GETCURSEL));
}

void TCustomListBox::SetItemIndex(int v) {
  if (!HandleAllocated()) {
    FSavedIndex = v;
    // In a single-selection box the flags follow the index, so at most one item is marked. With
    // multiple selection they are separate and stay as they are.
    if (!FMultiSelect)
      for (size_t i = 0; i < FItems->FSaved.size(); ++i) FItems->FSaved[i].sel = int(i) == v;
    return;
  }
  if (FMultiSelect) SendMessage(FHandle, LB_SETCARETINDEX, WPARAM(v), 0);
  else SendMessage(FHandle, LB_SETCURSEL, WPARAM(v), 0);
}

int TCustomListBox::TopIndex() {
  if (!HandleAllocated()) return FSavedTop;
  return int(SendMessage(FHandle, LB_GETTOPINDEX));
}

void TCustomListBox::SetTopIndex(int v) {
  if (!HandleAllocated()) {
    FSavedTop = v;
    return;
  }
  SendMessage(FHandle, LB_SETTOPINDEX, WPARAM(v), 0);
}

void TCustomListBox::SetMultiSelect(bool v) {
  if (FMultiSelect == v) return;
  FMultiSelect = v;
  RecreateWnd();
}

void TCustomListBox::SetExtendedSelect(bool v) {
  if (FExtendedSelect == v) return;
  FExtendedSelect = v;
  RecreateWnd();
}

void TCustomListBox::SetSorted(bool v) {
  if (FSorted == v) return;
  FSorted = v;
  if (v && !HandleAllocated()) {
    auto& items = FItems->FSaved;
    // Sorts positions rather than items, so that the selected item can be found again. For "c",
    // "a", "b" with item 0 selected, order becomes 1, 2, 0 and the selection moves to 2. Equal
    // texts keep their order. With a window this is skipped, as CreateWnd adds the items through
    // LB_ADDSTRING.
    std::vector<size_t> order(items.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return CompareText(items[a].text, items[b].text) < 0; });
    decltype(FItems->FSaved) sorted;
    int index = -1;
    for (size_t k = 0; k < order.size(); ++k) {
      sorted.push_back(items[order[k]]);
      if (int(order[k]) == FSavedIndex) index = int(k);
    }
    items = std::move(sorted);
    FSavedIndex = index;
  }
  RecreateWnd();
}

int TCustomListBox::ScrollWidth() {
  if (HandleAllocated()) return int(SendMessage(FHandle, LB_GETHORIZONTALEXTENT));
  return FScrollWidth;
}

void TCustomListBox::SetScrollWidth(int v) {
  // Kept in the field as well, because CreateWnd sets the extent of a new window from it.
  FScrollWidth = v;
  if (HandleAllocated()) SendMessage(FHandle, LB_SETHORIZONTALEXTENT, WPARAM(v), 0);
}

void TCustomListBox::SetColumns(int v) {
  if (v < 0) v = 0;
  if (FColumns == v) return;
  // Only the step between no columns and some changes LBS_MULTICOLUMN and needs a new window;
  // going from 2 to 3 just sets another width.
  bool styleChanges = (FColumns == 0) != (v == 0);
  FColumns = v;
  if (styleChanges) RecreateWnd();
  else SetColumnWidth();
}

// The columns share the width (less the border).
void TCustomListBox::SetColumnWidth() {
  if (FColumns <= 0 || !HandleAllocated()) return;
  // This is the width less 2, divided and rounded up: 121 pixels in 3 columns give 121 / 3 = 40,
  // where 119 / 3 is 39.67. The minimum of 1 covers very narrow boxes.
  int w = std::max(1, (Width() + FColumns - 3) / FColumns);
  SendMessage(FHandle, LB_SETCOLUMNWIDTH, WPARAM(w), 0);
}

void TCustomListBox::SetTabWidth(int v) {
  if (v < 0) v = 0;
  if (FTabWidth == v) return;
  FTabWidth = v;
  RecreateWnd();  // the tab-stop style goes with the window
}

// Creates the window if need be, since only the window is asked; a negative answer means that the
// index is out of range.
bool TCustomListBox::Selected(int Index) {
  HandleNeeded();
  LRESULT r = SendMessage(FHandle, LB_GETSEL, WPARAM(Index), 0);
  if (r < 0) throw EListError(Format("List index out of bounds (%d)", Index));
  return r != 0;
}

void TCustomListBox::SetSelected(int Index, bool v) {
  HandleNeeded();
  if (FMultiSelect) {
    if (SendMessage(FHandle, LB_SETSEL, v ? 1 : 0, Index) < 0)
      throw EListError(Format("List index out of bounds (%d)", Index));
  } else if (v) {
    SetItemIndex(Index);
  } else if (ItemIndex() == Index) {
    SetItemIndex(-1);
  }
}

int TCustomListBox::SelCount() {
  if (!HandleAllocated()) return 0;
  return int(SendMessage(FHandle, LB_GETSELCOUNT));
}

// Walks down from the first visible item until a rectangle contains the point or starts below the
// client area. When no item is hit, Existing chooses the answer: in a list of 5 items, -1 if true,
// else 5, the place after the last.
int TCustomListBox::ItemAtPos(TPoint Pos, bool Existing) {
  HandleNeeded();
  int count = Count();
  TRect c = ClientRect();
  if (count > 0 && c.Contains(Pos)) {
    for (int i = TopIndex(); i < count; ++i) {
      TRect r;
      if (SendMessage(FHandle, LB_GETITEMRECT, WPARAM(i), LPARAM(&r)) == LB_ERR) break;
      if (r.Top >= c.Bottom) break;
      if (r.Contains(Pos)) return i;
    }
  }
  return Existing ? -1 : count;
}

TRect TCustomListBox::ItemRect(int Index) {
  HandleNeeded();
  TRect r;
  int count = Count();
  // Index 0 is asked for even in an empty list, so the next branch cannot ask for item -1. Beyond
  // Count the rectangle stays as constructed.
  if (Index == 0 || Index < count) {
    SendMessage(FHandle, LB_GETITEMRECT, WPARAM(Index), LPARAM(&r));
  } else if (Index == count) {
    // just below the last item
    SendMessage(FHandle, LB_GETITEMRECT, WPARAM(Index - 1), LPARAM(&r));
    // A last item from 26 to 39 gives 39 to 52.
    OffsetRect(r, 0, r.Height());
  }
  return r;
}

void TCustomListBox::ClearSelection() {
  if (!HandleAllocated()) return;
  // Index -1 means all items to LB_SETSEL.
  if (FMultiSelect) SendMessage(FHandle, LB_SETSEL, 0, -1);
  else SetItemIndex(-1);
}

void TCustomListBox::SelectAll() {
  if (FMultiSelect && HandleAllocated()) SendMessage(FHandle, LB_SETSEL, 1, -1);
}

void TCustomListBox::DrawItem(int Index, TRect Rect, TOwnerDrawState State) {
  if (OnDrawItem) {
    OnDrawItem(this, Index, Rect, State);
    return;
  }
  // The brush and font already carry the normal or the highlight colours, set by CNDrawItem before
  // it calls this.
  Canvas().FillRect(Rect);
  if (Index < Count()) Canvas().TextOut(Rect.Left + 2, Rect.Top, Items()[Index]);
}

void TCustomListBox::MeasureItem(int Index, int& Height) {
  if (OnMeasureItem) OnMeasureItem(this, Index, Height);
}

// Lends the canvas the device context of this message, draws the item with it and takes it back.
// The font and colours are set anew each time, so what a handler did to them for one item does not
// reach the next.
void TCustomListBox::CNDrawItem(TMessage& M) {
  auto* dis = reinterpret_cast<TDrawItemStruct*>(M.LParam);
  TOwnerDrawState state = TOwnerDrawState(dis->itemState & 0xFFFF);
  FCanvas->Lock();
  FCanvas->SetHandle(dis->hDC);
  FCanvas->Font().Assign(&Font());
  FCanvas->Brush().SetColor(Color());
  FCanvas->Brush().SetStyle(bsSolid);
  if (state & odSelected) {
    FCanvas->Brush().SetColor(clHighlight);
    FCanvas->Font().SetColor(clHighlightText);
  }
  bool destroyed = false;
  // OnDrawItem may destroy this control. The flag is a local variable, so it still can be read
  // then, and it tells that no member may be touched any more. It must be unregistered before it
  // goes out of scope.
  RegisterDestroyFlag(&destroyed);
  try {
    // An itemID of -1 means that there is no item to draw, as in an empty box with the focus; only
    // the background is filled.
    if (int(dis->itemID) >= 0) DrawItem(int(dis->itemID), dis->rcItem, state);
    else FCanvas->FillRect(dis->rcItem);
  } catch (...) {
    if (!destroyed) {
      UnregisterDestroyFlag(&destroyed);
      FCanvas->SetHandle(nullptr);
      FCanvas->Unlock();
    }
    throw;
  }
  if (destroyed) return;
  UnregisterDestroyFlag(&destroyed);
  // Drawn last, over the finished item.
  if (state & odFocused) ::DrawFocusRect(dis->hDC, dis->rcItem);
  FCanvas->SetHandle(nullptr);
  FCanvas->Unlock();
  M.Result = 1;
}

void TCustomListBox::CNMeasureItem(TMessage& M) {
  auto* mis = reinterpret_cast<TMeasureItemStruct*>(M.LParam);
  int h = FItemHeight;
  // Only the variable style asks for each item; otherwise FItemHeight holds for all. A handler
  // that leaves the height alone also gets FItemHeight.
  if (FStyle == lbOwnerDrawVariable) MeasureItem(int(mis->itemID), h);
  mis->itemHeight = UINT(std::max(h, 1));
  M.Result = 1;
}

void TCustomListBox::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case WM_SIZE:
      // The columns share the width, so a new size needs a new column width. The message then goes
      // on to the base class, unlike the cases that return.
      SetColumnWidth();
      break;
    case CN_DRAWITEM: CNDrawItem(M); return;
    case CN_MEASUREITEM: CNMeasureItem(M); return;
    case CN_COMMAND:
      // The high word is the notification code. Click follows a changed selection, so the keyboard
      // can cause it as well as the mouse.
      switch (M.WParamHi()) {
        case LBN_SELCHANGE: Click(); break;
        case LBN_DBLCLK: DblClick(); break;
        default: break;
      }
      return;
    case CN_CTLCOLORLISTBOX:
      M.Result = FCtlBrush.Answer(this, reinterpret_cast<HDC>(M.WParam));
      return;
    default: break;
  }
  TWinControl::Dispatch(M);
}

void TCustomListBox::CMFontChanged(TMessage& M) {
  TWinControl::CMFontChanged(M);
  // CreateWnd hands the font to a new window; one that already exists must be told here, with 1 to
  // repaint.
  if (HandleAllocated()) SendMessage(FHandle, WM_SETFONT, WPARAM(Font().Handle()), 1);
}
