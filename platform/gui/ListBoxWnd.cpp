// The "LISTBOX" window class: items with data, single, multiple and extended
// selection, owner-drawn fixed and variable heights, sorting, the horizontal
// extent and the non-client scroll bars.
#include <map>
#include <memory>

#include "StdCtrls.h"
#include "StdCtrlsInternal.h"

namespace qmstd {
namespace {

// One row. The selection flag lives in the row itself, so it moves along when rows are inserted or
// deleted around it.
struct TItem {
  String text;
  // The caller's value in lists without strings; with strings it starts at 0 and is set through
  // LB_SETITEMDATA.
  uintptr_t data = 0;
  bool sel = false;
  // Used only with variable heights; 0 means not measured, and HeightOf then takes the default
  // height.
  int height = 0;
};

// The state of one list window, created at WM_NCCREATE and freed at WM_NCDESTROY. The indices top,
// caret and anchor must be kept in step with items; -1 in caret or anchor means none.
struct TList {
  HWND wnd = nullptr;
  std::vector<TItem> items;
  int top = 0;
  int caret = -1;   // the item with the focus rectangle (the current one when single-select)
  // The fixed end of a range selection; the caret is the moving end.
  int anchor = -1;
  // Height set by the owner or by LB_SETITEMHEIGHT; 0 means the font's line height.
  int itemHeight = 0;
  int hExtent = 0;
  int xOffset = 0;
  HFONT font = nullptr;
  bool focused = false;
  bool tracking = false;
  // Read from the window style once, at WM_NCCREATE.
  bool hasV = false, hasH = false;
  // While false, UpdateScrollBars and Redraw do nothing; switching it on again runs Changed to
  // catch up.
  bool redraw = true;
  std::vector<int> tabStops;  // dialog units; none: every 32
  int columnWidth = 0;        // multi-column; 0: the client width

  DWORD Style() const { return DWORD(GetWindowLongPtr(wnd, GWL_STYLE)); }
  bool Multi() const { return (Style() & LBS_MULTIPLESEL) != 0; }
  // With both style bits set, multiple selection wins over extended.
  bool Extended() const { return (Style() & LBS_EXTENDEDSEL) != 0 && !Multi(); }
  bool AnyMulti() const { return (Style() & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
  // Multi-column lists never count as variable, because their layout divides by a single row
  // height.
  bool Variable() const { return (Style() & LBS_OWNERDRAWVARIABLE) != 0 && !MultiColumn(); }
  bool MultiColumn() const { return (Style() & LBS_MULTICOLUMN) != 0; }
  bool OwnerDraw() const { return (Style() & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
  // Decides what the LPARAM of LB_ADDSTRING and LB_INSERTSTRING means: a text pointer when true,
  // the item data when false.
  bool HasStrings() const { return !OwnerDraw() || (Style() & LBS_HASSTRINGS); }
  // Items without text or data, only counted (LB_SETCOUNT): owner-drawn fixed
  // rows, neither strings nor sorting.
  bool NoData() const {
    DWORD st = Style();
    return (st & LBS_NODATA) && (st & LBS_OWNERDRAWFIXED) && !(st & (LBS_HASSTRINGS | LBS_SORT | LBS_OWNERDRAWVARIABLE));
  }
  int Count() const { return int(items.size()); }
  bool Valid(int i) const { return i >= 0 && i < Count(); }
};

std::map<HWND, std::unique_ptr<TList>>& ListStates() {
  // The map is never deleted, so it stays usable while static objects are being destroyed at exit.
  static auto* m = new std::map<HWND, std::unique_ptr<TList>>;
  return *m;
}

TList* ListState(HWND wnd) {
  auto it = ListStates().find(wnd);
  return it == ListStates().end() ? nullptr : it->second.get();
}

// Owner-draw messages go to the parent (a class-library parent reflects them
// to the list box control as CN_ messages).
LRESULT SendOwnerMessage(TList& s, UINT msg, LPARAM l) {
  HWND parent = GetParent(s.wnd);
  UINT id = UINT(GetWindowLongPtr(s.wnd, GWL_ID));
  // Without a parent nothing is sent, and a measure structure keeps the default height its sender
  // filled in.
  if (!parent) return 0;
  return SendMessage(parent, msg, WPARAM(id), l);
}

void Notify(TList& s, Word code) {
  if (s.Style() & LBS_NOTIFY) NotifyParent(s.wnd, code);
}

int FontHeight(TList& s) {
  TMeasureDC m(s.font);
  return LineHeight(m.dc());
}

int DefaultItemHeight(TList& s) { return s.itemHeight > 0 ? s.itemHeight : FontHeight(s); }

int HeightOf(TList& s, int i) {
  if (s.Variable() && s.Valid(i) && s.items[size_t(i)].height > 0) return s.items[size_t(i)].height;
  return DefaultItemHeight(s);
}

TRect Client(TList& s) {
  TRect r;
  GetClientRect(s.wnd, r);
  return r;
}

// Multi-column lists fill column after column, top to bottom; the top index
// is the first item of the first visible column.
int RowsPerColumn(TList& s) { return std::max(1, Client(s).Height() / std::max(1, DefaultItemHeight(s))); }
int ColumnWidth(TList& s) { return s.columnWidth > 0 ? s.columnWidth : std::max(1, Client(s).Width()); }
int VisibleColumns(TList& s) { return std::max(1, Client(s).Width() / ColumnWidth(s)); }
// Rounds up so a partly filled column counts: 13 items at 6 rows give (13 + 5) / 6 = 3 columns.
int ColumnCount(TList& s) { return (s.Count() + RowsPerColumn(s) - 1) / RowsPerColumn(s); }

// Items that fit wholly from the top index on (at least one).
int PageItems(TList& s) {
  if (s.MultiColumn()) return RowsPerColumn(s) * VisibleColumns(s);
  int h = Client(s).Height(), n = 0, y = 0;
  // Adds real heights from the top index: with rows of 30 in a client height of 100 the sums are
  // 30, 60, 90, 120, so three fit.
  for (int i = s.top; i < s.Count(); ++i) {
    y += HeightOf(s, i);
    if (y > h) break;
    ++n;
  }
  // Nothing could be counted, as the list is empty or the first row is taller than the client, so
  // the page is estimated from the default height.
  if (s.top >= s.Count() || n == 0) {
    n = std::max(1, h / std::max(1, DefaultItemHeight(s)));
  }
  return std::max(1, n);
}

// The largest top index that still fills the client area.
int MaxTop(TList& s) {
  // A multiple of the rows per column, so clamping to it keeps the top at the head of a column.
  // Three columns of 6 rows with two visible give 6.
  if (s.MultiColumn()) return std::max(0, ColumnCount(s) - VisibleColumns(s)) * RowsPerColumn(s);
  int h = Client(s).Height(), y = 0;
  for (int i = s.Count() - 1; i >= 0; --i) {
    y += HeightOf(s, i);
    // Item i is the first that no longer fits, so the top is the one after it: ten rows of 30 in a
    // height of 100 overflow at item 6 and give 7. The minimum covers a last row that is itself
    // taller than the client.
    if (y > h) return std::min(i + 1, s.Count() - 1);
  }
  return 0;
}

TRect ItemRect(TList& s, int i) {
  TRect c = Client(s);
  if (s.MultiColumn()) {
    int rows = RowsPerColumn(s), h = DefaultItemHeight(s), w = ColumnWidth(s);
    int d = i - s.top;
    // Division rounding towards minus infinity, so items before the top land in columns to the
    // left. With 6 rows, d = -1 gives column -1 and row 5, the foot of the column just left of the
    // view.
    int col = d >= 0 ? d / rows : -((-d + rows - 1) / rows);
    int row = d - col * rows;
    return TRect(col * w, row * h, (col + 1) * w, (row + 1) * h);
  }
  // A row is at least as wide as the client, so its background reaches the right edge even with a
  // small extent.
  int width = std::max(c.Width(), s.hExtent);
  int y = 0;
  if (i >= s.top) {
    for (int k = s.top; k < i; ++k) y += HeightOf(s, k);
  } else {
    // Items above the top get a negative y, the sum of the heights between them and the top.
    for (int k = i; k < s.top; ++k) y -= HeightOf(s, k);
  }
  return TRect(-s.xOffset, y, width - s.xOffset, y + HeightOf(s, i));
}

// The item at a client point; outside: the nearest item and true.
int ItemFromPoint(TList& s, TPoint p, bool& outside) {
  outside = false;
  // The 0 returned here is no usable index, so callers have to check the count or Valid before
  // they access the item.
  if (s.Count() == 0) {
    outside = true;
    return 0;
  }
  TRect c = Client(s);
  if (s.MultiColumn()) {
    int rows = RowsPerColumn(s);
    if (p.X < 0 || p.Y < 0 || p.X >= c.Right || p.Y >= rows * DefaultItemHeight(s)) outside = true;
    int col = std::max(0, p.X) / ColumnWidth(s);
    int row = std::min(rows - 1, std::max(0, p.Y) / std::max(1, DefaultItemHeight(s)));
    // With 6 rows of height 16 and columns 100 wide, the point (150, 40) is in column 1, row 2,
    // and gives top + 8.
    int i = s.top + col * rows + row;
    if (i >= s.Count()) {
      outside = true;
      i = s.Count() - 1;
    }
    return i;
  }
  if (p.X < 0 || p.X >= c.Right) outside = true;
  if (p.Y < 0) {
    outside = true;
    return s.top;
  }
  int y = 0;
  for (int i = s.top; i < s.Count(); ++i) {
    int h = HeightOf(s, i);
    if (p.Y < y + h) {
      // The walk goes on below the client area, so a point down there gets the item that would lie
      // at that height, marked as outside. During a drag, Click then scrolls that item into view.
      if (y >= c.Height()) outside = true;
      return i;
    }
    y += h;
  }
  outside = true;
  return s.Count() - 1;
}

void UpdateScrollBars(TList& s) {
  if (!s.redraw) return;
  if (s.MultiColumn()) {
    // scrolled by columns only: no vertical bar
    if (s.hasV) {
      TScrollInfo si;
      si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
      si.nPage = 1;
      SetScrollInfo(s.wnd, SB_VERT, si, true);
    }
    if (s.hasH) {
      TScrollInfo si;
      si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
      if (s.Style() & LBS_DISABLENOSCROLL) si.fMask |= SIF_DISABLENOSCROLL;
      si.nMin = 0;
      // Range, page and position are counted in columns here; WM_HSCROLL multiplies by the rows
      // per column to get back to an item index.
      si.nMax = std::max(0, ColumnCount(s) - 1);
      si.nPage = UINT(VisibleColumns(s));
      si.nPos = s.top / RowsPerColumn(s);
      SetScrollInfo(s.wnd, SB_HORZ, si, true);
    }
    return;
  }
  if (s.hasV) {
    TScrollInfo si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    if (s.Style() & LBS_DISABLENOSCROLL) si.fMask |= SIF_DISABLENOSCROLL;
    si.nMin = 0;
    // The range includes its maximum, so the last reachable position is nMax - nPage + 1. Ten
    // equal rows with a page of 3 give 9 - 3 + 1 = 7, which agrees with MaxTop.
    si.nMax = std::max(0, s.Count() - 1);
    si.nPage = UINT(PageItems(s));
    if (s.Count() == 0) si.nPage = 1;
    si.nPos = s.top;
    SetScrollInfo(s.wnd, SB_VERT, si, true);
  }
  if (s.hasH) {
    TScrollInfo si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    if (s.Style() & LBS_DISABLENOSCROLL) si.fMask |= SIF_DISABLENOSCROLL;
    si.nMin = 0;
    // The horizontal range is in pixels, unlike the vertical one, which is in items.
    si.nMax = std::max(0, s.hExtent - 1);
    si.nPage = UINT(std::max(1, Client(s).Width()));
    si.nPos = s.xOffset;
    SetScrollInfo(s.wnd, SB_HORZ, si, true);
  }
}

void Redraw(TList& s) {
  if (!s.redraw) return;
  // No erasing is asked for, since Paint covers the background itself and WM_ERASEBKGND is
  // answered without drawing.
  InvalidateRect(s.wnd, nullptr, false);
}

// To be called after a change to the item count, a height, the client size or the extent, as each
// can make top or xOffset invalid. The offsets are corrected first because the scroll bars are
// then set from them.
void Changed(TList& s) {
  // Back to the head of the column: with 6 rows a top of 8 becomes 6.
  if (s.MultiColumn()) s.top -= s.top % RowsPerColumn(s);
  s.top = std::clamp(s.top, 0, std::max(0, MaxTop(s)));
  int maxX = std::max(0, s.hExtent - Client(s).Width());
  s.xOffset = std::clamp(s.xOffset, 0, maxX);
  UpdateScrollBars(s);
  Redraw(s);
}

// Takes any index, even negative or past the end, and clamps it, so the scroll handlers need no
// range checks of their own.
void SetTop(TList& s, int top) {
  if (s.MultiColumn()) top = std::max(0, top) / RowsPerColumn(s) * RowsPerColumn(s);
  top = std::clamp(top, 0, std::max(0, MaxTop(s)));
  // Leaving early avoids a needless repaint when scrolling against either end.
  if (top == s.top) return;
  s.top = top;
  UpdateScrollBars(s);
  Redraw(s);
}

// Scrolls so the item is wholly visible.
void ShowItem(TList& s, int i) {
  if (!s.Valid(i)) return;
  if (i < s.top) {
    SetTop(s, i);
    return;
  }
  if (s.MultiColumn()) {
    int rows = RowsPerColumn(s), last = s.top / rows + VisibleColumns(s) - 1;
    // Makes the item's column the last visible one. With 6 rows, two visible columns and top 0,
    // item 20 is in column 3, so the top becomes (3 - 2 + 1) * 6 = 12.
    if (i / rows > last) SetTop(s, (i / rows - VisibleColumns(s) + 1) * rows);
    return;
  }
  // the highest top from which the rows down to i fit, found walking up from
  // i: the walk is as long as a page, however far i lies below the top
  int h = Client(s).Height();
  // For rows of 30 in a height of 100, item 9 with top 0 sums 30, 60, 90 and stops at top 7. If
  // the item is already wholly visible the walk ends at the present top and nothing moves.
  int top = i, y = HeightOf(s, i);
  while (top > s.top && y + HeightOf(s, top - 1) <= h) y += HeightOf(s, --top);
  SetTop(s, top);
}

// Asks the owner for the height of one row. The item must already be in the list, because its data
// goes along with the question.
void MeasureItem(TList& s, int i) {
  if (!s.Variable()) return;
  TMeasureItemStruct mis;
  mis.CtlType = ODT_LISTBOX;
  mis.CtlID = UINT(GetWindowLongPtr(s.wnd, GWL_ID));
  mis.itemID = UINT(i);
  // Filled in beforehand, so an owner that does not answer leaves the default height.
  mis.itemHeight = UINT(DefaultItemHeight(s));
  mis.itemData = s.items[size_t(i)].data;
  SendOwnerMessage(s, WM_MEASUREITEM, LPARAM(&mis));
  s.items[size_t(i)].height = int(mis.itemHeight);
}

// Adds a row and returns the index it got; an index out of range, such as -1, means the end.
int Insert(TList& s, int index, const String& text, uintptr_t data) {
  if (index < 0 || index > s.Count()) index = s.Count();
  TItem it;
  if (s.HasStrings()) it.text = text;
  // In a list with strings the caller's LPARAM was the text pointer, so it must not end up as item
  // data.
  it.data = s.HasStrings() ? 0 : data;
  s.items.insert(s.items.begin() + index, it);
  // Caret and anchor stay on the same item: with the caret on 3, an insertion at 1 moves it to 4.
  if (s.caret >= index && s.Count() > 1) ++s.caret;
  if (s.anchor >= index && s.Count() > 1) ++s.anchor;
  MeasureItem(s, index);
  Changed(s);
  return index;
}

// Binary search for the place behind all entries that compare equal, so equal texts keep the order
// they were added in: adding b to a, b, c gives 2. It relies on the items already being in
// CompareText order.
int SortedIndex(TList& s, const String& text) {
  int lo = 0, hi = s.Count();
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (CompareText(s.items[size_t(mid)].text, text) <= 0) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

// Removes one row; the index must be valid, and the caller runs Changed afterwards, which lets
// LB_RESETCONTENT do so once for the whole list.
void DeleteItem(TList& s, int i) {
  if (s.OwnerDraw() && !s.NoData()) {
    // Sent before the row is erased, while its data can still be read from the list.
    TDeleteItemStruct dis{ODT_LISTBOX, UINT(GetWindowLongPtr(s.wnd, GWL_ID)), UINT(i), s.wnd, s.items[size_t(i)].data};
    SendOwnerMessage(s, WM_DELETEITEM, LPARAM(&dis));
  }
  s.items.erase(s.items.begin() + i);
  // With the caret on 5, deleting item 2 moves it to 4. Deleting the last item moves a caret on it
  // to the one before, and deleting the only item leaves -1.
  if (s.caret > i || s.caret >= s.Count()) --s.caret;
  if (s.anchor > i || s.anchor >= s.Count()) --s.anchor;
}

// Single-select lists answer from the selection flags, not the caret: after the selected item is
// deleted the caret may rest on a neighbour while the answer is -1.
int CurSel(TList& s) {
  if (s.AnyMulti()) return s.caret;
  for (int i = 0; i < s.Count(); ++i)
    if (s.items[size_t(i)].sel) return i;
  return -1;
}

// Selects one item only (single-select semantics); answers whether it changed.
bool SelectOnly(TList& s, int i) {
  bool changed = false;
  for (int k = 0; k < s.Count(); ++k) {
    bool want = k == i;
    if (s.items[size_t(k)].sel != want) {
      s.items[size_t(k)].sel = want;
      changed = true;
    }
  }
  // An index of -1 clears the selection but leaves the caret where it was; LB_SETCURSEL resets it
  // separately.
  if (s.Valid(i)) s.caret = i;
  return changed;
}

// Sets the flags from a to b inclusive, in either order, so 5 and 2 cover items 2 to 5. Rows
// outside are cleared or left alone, and the answer tells whether a flag really changed.
bool SelectRange(TList& s, int a, int b, bool on, bool clearOthers) {
  if (a > b) std::swap(a, b);
  bool changed = false;
  for (int k = 0; k < s.Count(); ++k) {
    bool inRange = k >= a && k <= b;
    bool want = inRange ? on : (clearOthers ? false : s.items[size_t(k)].sel);
    if (s.items[size_t(k)].sel != want) {
      s.items[size_t(k)].sel = want;
      changed = true;
    }
  }
  return changed;
}

// ---------------------------------------------------------------- painting

void DrawItem(TList& s, HDC dc, int i, const TRect& r, COLORREF text, COLORREF back) {
  const TItem& it = s.items[size_t(i)];
  bool enabled = IsWindowEnabled(s.wnd);
  if (s.OwnerDraw()) {
    TDrawItemStruct dis;
    dis.CtlType = ODT_LISTBOX;
    dis.CtlID = UINT(GetWindowLongPtr(s.wnd, GWL_ID));
    dis.itemID = UINT(i);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = (it.sel ? UINT(ODS_SELECTED) : 0) | (enabled ? 0 : UINT(ODS_DISABLED)) |
                    (s.focused && i == s.caret ? UINT(ODS_FOCUS) : 0);
    dis.hwndItem = s.wnd;
    dis.hDC = dc;
    dis.rcItem = r;
    dis.itemData = it.data;
    // The owner may select fonts or change colours; restoring the DC keeps that from reaching the
    // rows drawn after it.
    int saved = SaveDC(dc);
    SendOwnerMessage(s, WM_DRAWITEM, LPARAM(&dis));
    RestoreDC(dc, saved);
    return;
  }
  // LBS_NOSEL only suppresses the highlight; the flag itself is still kept and reported.
  bool sel = it.sel && !(s.Style() & LBS_NOSEL);
  if (sel) {
    FillRect(dc, r, GetSysColorBrush(COLOR_HIGHLIGHT));
  } else {
    HBRUSH b = CreateSolidBrush(back);
    FillRect(dc, r, b);
    DeleteObject(static_cast<void*>(b));
  }
  // Grey for a disabled list takes precedence over the highlight colour.
  SetTextColor(dc, !enabled ? GetSysColor(COLOR_GRAYTEXT) : sel ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text);
  SetBkMode(dc, TRANSPARENT);
  if (s.Style() & LBS_USETABSTOPS) {
    // a dialog unit is a quarter of the font's average character width
    TTextMetric tm;
    GetTextMetrics(dc, tm);
    std::vector<int> stops;
    // Multiplying before dividing keeps the precision: 32 units at an average width of 7 are 32 *
    // 7 / 4 = 56 pixels.
    for (int t : s.tabStops) stops.push_back(t * std::max(int(tm.tmAveCharWidth), 1) / 4);
    // The tab origin is the start of the text, so the stops move along when the list is scrolled
    // sideways.
    TabbedTextOut(dc, r.Left + 2, r.Top, it.text, int(stops.size()), stops.data(), r.Left + 2);
  }
  else TextOut(dc, r.Left + 2, r.Top, it.text);
  if (s.focused && i == s.caret) DrawFocusRect(dc, r);
}

void Paint(TList& s, HDC dc) {
  TRect c = Client(s);
  HBRUSH back = ControlColors(s.wnd, dc, WM_CTLCOLORLISTBOX, COLOR_WINDOWTEXT, COLOR_WINDOW);
  // Read before the first row is drawn, since DrawItem changes the text colour of the same DC.
  COLORREF textColor = GetTextColor(dc), backColor = GetBkColor(dc);
  if (s.font) SelectObject(dc, s.font);
  int y = 0;
  if (s.MultiColumn()) {
    FillRect(dc, c, back);
    for (int i = s.top; i < s.Count() && ItemRect(s, i).Left < c.Right; ++i) {
      TRect r = ItemRect(s, i);
      if (RectVisible(dc, r)) DrawItem(s, dc, i, r, textColor, backColor);
    }
    // Marks the client area as done, so the single-column loop and the fill below it are skipped.
    y = c.Height();
  }
  for (int i = s.top; i < s.Count() && y < c.Height(); ++i) {
    TRect r = ItemRect(s, i);
    // Rows outside the clipping region are skipped, which also saves the owner a WM_DRAWITEM.
    if (RectVisible(dc, r)) DrawItem(s, dc, i, r, textColor, backColor);
    y = r.Bottom;
  }
  if (y < c.Height()) FillRect(dc, TRect(0, y, c.Right, c.Bottom), back);
  // the caret of an empty list still shows where the focus is
  if (s.focused && s.Count() == 0 && !s.OwnerDraw()) DrawFocusRect(dc, TRect(0, 0, c.Right, DefaultItemHeight(s)));
}

// ---------------------------------------------------------------- input

void MoveCaretTo(TList& s, int i, bool shift, bool ctrl) {
  if (s.Count() == 0) return;
  // Callers may pass a target beyond either end, as the arrow and page keys do.
  i = std::clamp(i, 0, s.Count() - 1);
  bool changed = false;
  if (s.Multi()) {
    // In a multiple-selection list the keys only move the caret; the space bar toggles the item.
    s.caret = i;
  } else if (s.Extended()) {
    if (shift) {
      // Without an anchor the range starts at the old caret, which is why the caret is only moved
      // further down.
      if (!s.Valid(s.anchor)) s.anchor = s.caret >= 0 ? s.caret : i;
      // The range is always rebuilt from the anchor: with anchor 2, Shift to 5 selects 2 to 5, and
      // going back to 3 leaves 2 to 3. Ctrl keeps the selection outside the range.
      changed = SelectRange(s, s.anchor, i, true, !ctrl);
    } else if (!ctrl) {
      changed = SelectOnly(s, i);
      s.anchor = i;
    }
    s.caret = i;
  } else {
    changed = SelectOnly(s, i);
  }
  ShowItem(s, i);
  Redraw(s);
  // Comes last, so a parent that queries the list in its handler finds selection, caret and scroll
  // position up to date.
  if (changed) Notify(s, LBN_SELCHANGE);
}

// Serves both the button press (down is true) and the moves of a drag. A drag extends the range
// from the anchor in extended lists and carries the selection along in single-select ones.
void Click(TList& s, TPoint p, WPARAM keys, bool down) {
  bool outside = false;
  int i = ItemFromPoint(s, p, outside);
  if (s.Count() == 0) return;
  bool changed = false;
  if (s.Multi()) {
    if (!down) return;
    s.items[size_t(i)].sel = !s.items[size_t(i)].sel;
    s.caret = s.anchor = i;
    changed = true;
  } else if (s.Extended()) {
    bool shift = (keys & MK_SHIFT) != 0, ctrl = (keys & MK_CONTROL) != 0;
    if (down && ctrl && !shift) {
      s.items[size_t(i)].sel = !s.items[size_t(i)].sel;
      s.anchor = i;
      changed = true;
    } else if (shift || !down) {
      if (!s.Valid(s.anchor)) s.anchor = i;
      changed = SelectRange(s, s.anchor, i, true, !ctrl);
    } else {
      changed = SelectOnly(s, i);
      s.anchor = i;
    }
    s.caret = i;
  } else {
    changed = SelectOnly(s, i);
  }
  ShowItem(s, i);
  Redraw(s);
  if (changed) Notify(s, LBN_SELCHANGE);
}

// Answers false for keys the list has no use for, and ListProc then passes them to DefWindowProc.
bool KeyDown(TList& s, Word vk) {
  bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  int cur = s.caret < 0 ? 0 : s.caret;
  int page = PageItems(s);
  switch (vk) {
    case VK_LEFT:
    case VK_RIGHT:
      // across the columns of a multi-column list
      if (!s.MultiColumn()) return false;
      // One column is a step of as many items as it has rows: with 6 rows, Left goes from 8 to 2.
      // From 3 it would give -3, which MoveCaretTo clamps to 0.
      MoveCaretTo(s, s.caret < 0 ? 0 : cur + (vk == VK_LEFT ? -1 : 1) * RowsPerColumn(s), shift, ctrl);
      return true;
    case VK_UP: MoveCaretTo(s, s.caret < 0 ? 0 : cur - 1, shift, ctrl); return true;
    case VK_DOWN: MoveCaretTo(s, s.caret < 0 ? 0 : cur + 1, shift, ctrl); return true;
    // One less than a page, so from top 0 with a page of 6, Page Down lands on item 5, the last
    // one wholly visible.
    case VK_PRIOR: MoveCaretTo(s, cur - page + 1, shift, ctrl); return true;
    case VK_NEXT: MoveCaretTo(s, cur + page - 1, shift, ctrl); return true;
    case VK_HOME: MoveCaretTo(s, 0, shift, ctrl); return true;
    case VK_END: MoveCaretTo(s, s.Count() - 1, shift, ctrl); return true;
    case VK_SPACE:
      if (s.AnyMulti() && s.Valid(s.caret)) {
        // Plain space in an extended list selects just the caret item; with Ctrl it toggles the
        // item and leaves the others.
        if (s.Multi() || ctrl) s.items[size_t(s.caret)].sel = !s.items[size_t(s.caret)].sel;
        else SelectOnly(s, s.caret);
        s.anchor = s.caret;
        Redraw(s);
        Notify(s, LBN_SELCHANGE);
      }
      return true;
    default: return false;
  }
}

// Searches from the item after the given one and wraps round, trying that item last: with five
// items and after = 3 the order is 4, 0, 1, 2, 3. An index out of range starts at 0.
int FindString(TList& s, int after, const String& prefix, bool exact) {
  int n = s.Count();
  if (n == 0 || !s.HasStrings()) return LB_ERR;
  int start = (after < -1 || after >= n) ? 0 : after + 1;
  for (int k = 0; k < n; ++k) {
    int i = (start + k) % n;
    const String& t = s.items[size_t(i)].text;
    if (exact ? SameText(t, prefix) : SameText(Utf8Copy(t, 0, Utf8Length(prefix)), prefix)) return i;
  }
  return LB_ERR;
}

// The caller's buffer must hold the text plus a closing zero; the length returned leaves the zero
// out, as LB_GETTEXTLEN does.
LRESULT CopyText(const String& t, LPARAM l) {
  if (!l) return LB_ERR;
  std::copy(t.begin(), t.end(), reinterpret_cast<char*>(l));
  reinterpret_cast<char*>(l)[t.size()] = 0;
  return LRESULT(t.size());
}

LRESULT ListProc(HWND wnd, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_NCCREATE) {
    auto st = std::make_unique<TList>();
    st->wnd = wnd;
    DWORD style = DWORD(GetWindowLongPtr(wnd, GWL_STYLE));
    st->hasV = (style & WS_VSCROLL) != 0;
    st->hasH = (style & WS_HSCROLL) != 0;
    // Stored before the default handling, so that messages sent from there on find their state.
    ListStates()[wnd] = std::move(st);
    return DefWindowProc(wnd, msg, w, l);
  }
  TList* sp = ListState(wnd);
  // Messages that arrive before WM_NCCREATE or after WM_NCDESTROY have no state and get the
  // default handling.
  if (!sp) return DefWindowProc(wnd, msg, w, l);
  TList& s = *sp;
  // The item index in most list messages; the signed conversion keeps an index of -1 intact.
  int i = int(intptr_t(w));
  switch (msg) {
    case WM_CREATE:
      // Fixed-height lists ask the owner once for all rows; variable ones ask for each row in
      // MeasureItem.
      if ((s.Style() & LBS_OWNERDRAWFIXED) && !s.Variable()) {
        TMeasureItemStruct mis;
        mis.CtlType = ODT_LISTBOX;
        mis.CtlID = UINT(GetWindowLongPtr(wnd, GWL_ID));
        mis.itemHeight = UINT(FontHeight(s));
        SendOwnerMessage(s, WM_MEASUREITEM, LPARAM(&mis));
        s.itemHeight = int(mis.itemHeight);
      }
      UpdateScrollBars(s);
      return 0;
    case WM_NCDESTROY:
      // Frees the object behind s, which must not be used after this line.
      ListStates().erase(wnd);
      return DefWindowProc(wnd, msg, w, l);
    case WM_SETFONT:
      // The handle is only borrowed: the list never deletes the font.
      s.font = reinterpret_cast<HFONT>(w);
      if (l) Changed(s);
      return 0;
    case WM_GETFONT: return LRESULT(s.font);
    case WM_SETREDRAW:
      s.redraw = w != 0;
      if (s.redraw) Changed(s);
      return 0;
    // Keeps a dialog from taking the arrow keys for moving the focus, and brings in the characters
    // WM_CHAR searches with.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      TPaintStruct ps;
      // A nonzero WPARAM is a DC supplied by the sender, which then needs no BeginPaint and
      // EndPaint.
      HDC dc = w ? reinterpret_cast<HDC>(w) : BeginPaint(wnd, ps);
      Paint(s, dc);
      if (!w) EndPaint(wnd, ps);
      return 0;
    }
    case WM_SIZE:
      Changed(s);
      return DefWindowProc(wnd, msg, w, l);
    case WM_ENABLE: Redraw(s); return 0;
    case WM_SETFOCUS:
      s.focused = true;
      // Gives keyboard users a starting point without selecting anything. Single-select lists are
      // left out because there the caret stands for the current item.
      if (s.caret < 0 && s.Count() > 0 && s.AnyMulti()) s.caret = 0;
      Redraw(s);
      Notify(s, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s.focused = false;
      Redraw(s);
      Notify(s, LBN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN:
      if (GetFocus() != wnd) SetFocus(wnd);
      // SetFocus runs other handlers, which may destroy this window; s would then refer to freed
      // memory.
      if (!ListState(wnd)) return 0;
      Click(s, LParamToPoint(l), w, true);
      s.tracking = true;
      SetCapture(wnd);
      return 0;
    case WM_MOUSEMOVE:
      if (s.tracking && (w & MK_LBUTTON) && !s.Multi()) {
        bool outside = false;
        int k = ItemFromPoint(s, LParamToPoint(l), outside);
        // Acts only when the pointer reaches another item. The added MK_SHIFT makes Click extend
        // the range in extended lists.
        if (s.Valid(k) && k != s.caret) Click(s, LParamToPoint(l), s.Extended() ? (w | MK_SHIFT) : w, false);
      }
      return 0;
    case WM_LBUTTONUP:
      if (s.tracking) {
        s.tracking = false;
        if (GetCapture() == wnd) ReleaseCapture();
      }
      return 0;
    case WM_LBUTTONDBLCLK:
      Notify(s, LBN_DBLCLK);
      return 0;
    // Another window has taken the capture, so the button release may never arrive here and the
    // drag ends now.
    case WM_CAPTURECHANGED: s.tracking = false; return 0;
    case WM_KEYDOWN:
      if (KeyDown(s, Word(w))) return 0;
      return DefWindowProc(wnd, msg, w, l);
    case WM_CHAR: {
      if (w < 0x20) return 0;
      String pre;
      AppendUtf8(pre, char32_t(w));
      // Searching on from the current item makes a repeated letter step through the matches: in
      // alpha, beta, axis the key a goes from 0 to 2, then back to 0.
      int k = FindString(s, s.AnyMulti() ? s.caret : CurSel(s), pre, false);
      if (k >= 0) MoveCaretTo(s, k, false, false);
      return 0;
    }
    case WM_MOUSEWHEEL: {
      // One notch away from the user is a delta of 120, which gives -3, so the list moves up three
      // rows.
      int lines = -GET_WHEEL_DELTA_WPARAM(w) / WHEEL_DELTA * 3;
      SetTop(s, s.top + lines);
      return 0;
    }
    case WM_VSCROLL: {
      int top = s.top;
      switch (LOWORD(w)) {
        case SB_LINEUP: --top; break;
        case SB_LINEDOWN: ++top; break;
        case SB_PAGEUP: top -= PageItems(s); break;
        case SB_PAGEDOWN: top += PageItems(s); break;
        case SB_TOP: top = 0; break;
        case SB_BOTTOM: top = s.Count(); break;
        case SB_THUMBTRACK: case SB_THUMBPOSITION: top = SentThumbPosition(wnd, SB_VERT, w); break;
        default: return 0;
      }
      SetTop(s, top);
      return 0;
    }
    case WM_HSCROLL: {
      if (s.MultiColumn()) {
        int col = s.top / RowsPerColumn(s);
        switch (LOWORD(w)) {
          case SB_LINELEFT: --col; break;
          case SB_LINERIGHT: ++col; break;
          case SB_PAGELEFT: col -= VisibleColumns(s); break;
          case SB_PAGERIGHT: col += VisibleColumns(s); break;
          case SB_LEFT: col = 0; break;
          case SB_RIGHT: col = ColumnCount(s); break;
          case SB_THUMBTRACK: case SB_THUMBPOSITION: col = SentThumbPosition(wnd, SB_HORZ, w); break;
          default: return 0;
        }
        // The column becomes the index of its first item, so column 2 with 6 rows is item 12;
        // SetTop limits the far end.
        SetTop(s, std::max(0, col) * RowsPerColumn(s));
        return 0;
      }
      int x = s.xOffset, page = Client(s).Width();
      switch (LOWORD(w)) {
        case SB_LINELEFT: x -= 8; break;
        case SB_LINERIGHT: x += 8; break;
        case SB_PAGELEFT: x -= page; break;
        case SB_PAGERIGHT: x += page; break;
        case SB_LEFT: x = 0; break;
        case SB_RIGHT: x = s.hExtent; break;
        case SB_THUMBTRACK: case SB_THUMBPOSITION: x = SentThumbPosition(wnd, SB_HORZ, w); break;
        default: return 0;
      }
      // May be out of range at this point; Changed clamps it before it reaches the scroll bar.
      s.xOffset = x;
      Changed(s);
      return 0;
    }

    case LB_ADDSTRING: {
      String t = (l && s.HasStrings()) ? String(reinterpret_cast<const char*>(l)) : String();
      // Only texts can be sorted; all other lists append.
      int at = ((s.Style() & LBS_SORT) && s.HasStrings()) ? SortedIndex(s, t) : s.Count();
      return Insert(s, at, t, uintptr_t(l));
    }
    case LB_INSERTSTRING: {
      if (i < -1 || i > s.Count()) return LB_ERR;
      String t = (l && s.HasStrings()) ? String(reinterpret_cast<const char*>(l)) : String();
      return Insert(s, i, t, uintptr_t(l));
    }
    case LB_DELETESTRING:
      if (!s.Valid(i)) return LB_ERR;
      DeleteItem(s, i);
      Changed(s);
      return s.Count();
    case LB_RESETCONTENT:
      // A list that is only counted has nothing to report per item and is emptied at once. Others
      // go one by one from the end, so an owner gets WM_DELETEITEM for each.
      if (s.NoData()) s.items.clear();
      while (s.Count() > 0) DeleteItem(s, s.Count() - 1);
      s.caret = s.anchor = -1;
      s.top = 0;
      Changed(s);
      return 0;
    case LB_GETCOUNT: return s.Count();
    case LB_SETCOUNT: {
      // one empty entry per item, made in one step; the selection starts
      // empty and a current item past the new count is dropped
      if (!s.NoData() || i < 0) return LB_ERR;
      s.items.assign(size_t(i), TItem{});
      if (s.caret >= i) s.caret = -1;
      if (s.anchor >= i) s.anchor = -1;
      Changed(s);
      return 0;
    }
    // Answers the count the list would have with that many more items; nothing is reserved.
    case LB_INITSTORAGE: return s.Count() + int(w);
    case LB_GETTEXT:
      if (!s.Valid(i)) return LB_ERR;
      if (!s.HasStrings()) {
        // Without strings the item's data is written instead of text, so the buffer must hold a
        // pointer-sized value.
        if (l) *reinterpret_cast<uintptr_t*>(l) = s.items[size_t(i)].data;
        return sizeof(uintptr_t);
      }
      return CopyText(s.items[size_t(i)].text, l);
    case LB_GETTEXTLEN:
      if (!s.Valid(i)) return LB_ERR;
      return s.HasStrings() ? LRESULT(s.items[size_t(i)].text.size()) : LRESULT(sizeof(uintptr_t));
    case LB_GETITEMDATA:
      if (!s.Valid(i)) return LB_ERR;
      return LRESULT(s.items[size_t(i)].data);
    case LB_SETITEMDATA:
      if (!s.Valid(i)) return LB_ERR;
      s.items[size_t(i)].data = uintptr_t(l);
      return 0;
    case LB_GETCURSEL: return CurSel(s);
    case LB_SETCURSEL: {
      if (s.AnyMulti()) return LB_ERR;
      // An invalid index, usually -1, clears the selection; the answer is LB_ERR even though that
      // was done.
      if (!s.Valid(i)) {
        SelectOnly(s, -1);
        s.caret = -1;
        Redraw(s);
        return LB_ERR;
      }
      // Selection changes made by message do not notify the parent; only keyboard and mouse input
      // does.
      SelectOnly(s, i);
      ShowItem(s, i);
      Redraw(s);
      return i;
    }
    case LB_GETSEL:
      if (!s.Valid(i)) return LB_ERR;
      return s.items[size_t(i)].sel ? 1 : 0;
    case LB_SETSEL: {
      if (!s.AnyMulti()) return LB_ERR;
      int k = int(l);
      // An index of -1 means every item, and leaves caret and anchor where they are.
      if (k == -1) {
        for (auto& it : s.items) it.sel = w != 0;
      } else {
        if (!s.Valid(k)) return LB_ERR;
        s.items[size_t(k)].sel = w != 0;
        s.caret = s.anchor = k;
      }
      Redraw(s);
      return 0;
    }
    case LB_GETSELCOUNT: {
      if (!s.AnyMulti()) return LB_ERR;
      int n = 0;
      for (auto& it : s.items) n += it.sel ? 1 : 0;
      return n;
    }
    case LB_GETSELITEMS: {
      if (!s.AnyMulti()) return LB_ERR;
      int* out = reinterpret_cast<int*>(l);
      int n = 0;
      // Stops at the size of the caller's array; the indices come out in ascending order.
      for (int k = 0; k < s.Count() && n < int(w); ++k)
        if (s.items[size_t(k)].sel) out[n++] = k;
      return n;
    }
    case LB_SELITEMRANGE:
    case LB_SELITEMRANGEEX: {
      if (!s.AnyMulti()) return LB_ERR;
      int a, b;
      bool on;
      if (msg == LB_SELITEMRANGE) {
        on = w != 0;
        // Both ends are packed into 16 bits each here; the EX form below carries full integers.
        a = LOWORD(uintptr_t(l));
        b = HIWORD(uintptr_t(l));
      } else {
        a = int(intptr_t(w));
        b = int(l);
        // The order of the ends tells what to do: 2 and 5 select the range, 5 and 2 deselect the
        // same items.
        on = a <= b;
      }
      a = std::clamp(a, 0, std::max(0, s.Count() - 1));
      b = std::clamp(b, 0, std::max(0, s.Count() - 1));
      if (s.Count()) SelectRange(s, a, b, on, false);
      Redraw(s);
      return 0;
    }
    case LB_SELECTSTRING: {
      int k = FindString(s, i, reinterpret_cast<const char*>(l), false);
      if (k < 0) return LB_ERR;
      if (!s.AnyMulti()) SelectOnly(s, k);
      ShowItem(s, k);
      Redraw(s);
      return k;
    }
    case LB_FINDSTRING: return FindString(s, i, l ? reinterpret_cast<const char*>(l) : "", false);
    case LB_FINDSTRINGEXACT: return FindString(s, i, l ? reinterpret_cast<const char*>(l) : "", true);
    case LB_GETTOPINDEX: return s.top;
    case LB_SETTOPINDEX:
      if (s.Count() && !s.Valid(i)) return LB_ERR;
      SetTop(s, i);
      return 0;
    case LB_GETITEMRECT: {
      if (!l) return LB_ERR;
      // An empty list still answers for item 0, with the rectangle a first row of default height
      // would have.
      if (!s.Valid(i) && !(i == 0 && s.Count() == 0)) return LB_ERR;
      *reinterpret_cast<TRect*>(l) = ItemRect(s, i);
      return 1;
    }
    case LB_GETITEMHEIGHT:
      if (s.Variable()) return s.Valid(i) ? HeightOf(s, i) : LB_ERR;
      return DefaultItemHeight(s);
    case LB_SETITEMHEIGHT: {
      int h = LOWORD(uintptr_t(l));
      if (h <= 0 || h > 255) return LB_ERR;
      if (s.Variable()) {
        if (!s.Valid(i)) return LB_ERR;
        s.items[size_t(i)].height = h;
      } else {
        s.itemHeight = h;
      }
      Changed(s);
      return 0;
    }
    case LB_SETTABSTOPS:
      // none: the default stops; one: every so many dialog units; more: each
      if (w && !l) return FALSE;
      s.tabStops.assign(reinterpret_cast<const int*>(l), reinterpret_cast<const int*>(l) + (l ? w : 0));
      Redraw(s);
      return TRUE;
    case LB_SETCOLUMNWIDTH:
      s.columnWidth = std::max(0, i);
      Changed(s);
      return 0;
    case LB_GETHORIZONTALEXTENT: return s.hExtent;
    case LB_SETHORIZONTALEXTENT:
      s.hExtent = std::max(0, i);
      Changed(s);
      return 0;
    case LB_SETANCHORINDEX:
      if (!s.Valid(i)) return LB_ERR;
      s.anchor = i;
      return 0;
    case LB_GETANCHORINDEX: return s.anchor;
    case LB_SETCARETINDEX:
      if (!s.Valid(i)) return LB_ERR;
      s.caret = i;
      if (!l) ShowItem(s, i);
      Redraw(s);
      return 0;
    // The caret of a list with items is reported as 0 when there is none, though internally it
    // stays -1.
    case LB_GETCARETINDEX: return s.caret < 0 && s.Count() ? 0 : s.caret;
    case LB_ITEMFROMPOINT: {
      bool outside = false;
      int k = ItemFromPoint(s, LParamToPoint(l), outside);
      // The index is in the low word and the outside flag in the high word, so item 4 with a point
      // outside gives 0x10004. Only the low 16 bits of the index fit.
      return LRESULT(uint32_t(MAKELONG(Word(k), Word(outside ? 1 : 0))));
    }
    default:
      return DefWindowProc(wnd, msg, w, l);
  }
}

}  // namespace

void RegisterListBoxClass() { RegisterControlClass("LISTBOX", ListProc, IDC_ARROW); }

}  // namespace qmstd
