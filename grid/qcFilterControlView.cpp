// The filter builder control's layout, painting and input: rows stacked from
// the top visible row, each part measured in its font; the parts the mouse and
// the keys act on; the in-place value editor.
#include <algorithm>

#include "controls/qcGraphics.h"
#include "controls/qcLookAndFeelPainters.h"
#include "editors/qcDropDownEdit.h"
#include "editors/qcEditControl.h"
#include "editors/qcTextEdit.h"
#include "grid/qcFilterControl.h"

// Turns the tree of filter rows into rectangles, and those rectangles drive painting, hit testing,
// the focus frame and the placing of the value editor. LayoutChanged is the hub: it runs the view
// info's Calc around a scroll bar update, moves an open editor along and requests a repaint. Mouse
// and keyboard input both end in a focused row, part and value index, and ActOnFocusedPart then
// acts on that shared state, so focus has to be set before acting. An open value editor writes
// back through the same focus fields, which is why it is closed before the focus moves.
String qcFilterBoolOperatorText(TqcFilterBoolOperatorKind AKind);

namespace qcFilterControlViewDetail {

constexpr int RowLeft = 4;       // before the button
constexpr int ButtonTop = 4;     // the button's top below the row's
constexpr int PartGap = 8;       // between the parts of a row
constexpr int TextMargin = 2;    // around a part's text
constexpr int RowExtra = 5 + 16; // what a row needs beside its parts
constexpr int AddConditionGap = 4;
const char* const GroupCaption = "applies to the following conditions";

// A part's rectangle: its text plus the margin, centred in the row.
TRect PartRect(TqcFilterControlViewInfo* V, TFont* AFont, const String& AText, int ALeft, const TRect& ARow) {
  // The margin is added once to each dimension and split by the centring. A 40 by 15 text in a 24
  // pixel row at top 0 gives w 42, h 17 and top (24 - 17) / 2 = 3, so the part spans 3 to 20.
  int w = V->TextWidth(AFont, AText) + TextMargin, h = V->TextHeight(AFont) + TextMargin;
  int top = ARow.Top + (ARow.Height() - h) / 2;
  return TRect(ALeft, top, ALeft + w, top + h);
}

}  // namespace qcFilterControlViewDetail

using namespace qcFilterControlViewDetail;

// ================================================================ rows: layout and hit tests

int TqcCustomRowViewInfo::CachedWidth(int AGeneration) {
  // The key holds the texts a width depends on, so an edited caption or value is measured again
  // without anyone resetting the row. Fonts are not in the key; the generation number covers
  // those. A negative FWidth counts as not measured.
  String AKey = WidthKey();
  if (FWidth < 0 || FWidthGeneration != AGeneration || AKey != FWidthKey) {
    FWidth = GetWidth();
    FWidthKey = std::move(AKey);
    FWidthGeneration = AGeneration;
  }
  return FWidth;
}

String TqcConditionViewInfo::WidthKey() {
  // The '\x01' between the texts keeps different splits apart: "ab" with "c" and "a" with "bc"
  // would otherwise give the same key and reuse a wrong width.
  String k = ItemCaption + '\x01' + OperatorText;
  for (int i = 0; i < Values.Count(); ++i) k += '\x01' + ValueText(i);
  return k;
}

int TqcCustomRowViewInfo::GetWidth() {
  // Reads ButtonRect, so Calc has to have run on this row before its width is asked for.
  return FLevel * FControl->ViewInfo()->RowHeight + ButtonRect.Width() + RowExtra;
}

void TqcCustomRowViewInfo::Calc(int ALeft, int ATop) {
  TqcFilterControlViewInfo* V = FControl->ViewInfo();
  int h = V->RowHeight;
  // The row is far wider than its parts, so a point to the right of the last part still finds the
  // row, though with no part hit.
  RowRect = TRect(ALeft, ATop, ALeft + 10000, ATop + h);
  // Each level indents by one row height: at height 24 a row on level 2 starts its button at ALeft
  // + 4 + 48.
  int x = ALeft + RowLeft + FLevel * h;
  // ZeroWidth measures twelve zeros, so a nested row's button is three digits wide: 84 / 12 = 7,
  // times 3 is 21 pixels. The row without a parent gets a button sized for a word instead.
  int w = FParent ? 3 * (V->ZeroWidth / 12) : V->TextWidth(&FControl->Font(), "Filter00");
  // The clamp keeps the button from turning upside down when the row is lower than the two
  // margins. At height 24 it is 16 high and starts 4 below the row's top.
  int bh = std::max(0, h - 2 * ButtonTop);
  ButtonRect = TRect(x, ATop + (h - bh) / 2, x + w, ATop + (h - bh) / 2 + bh);
  // Zero width on purpose: it marks where the first part after the button begins. The derived Calc
  // methods read TextRect.Left and then replace it with that part's rectangle.
  TextRect = TRect(ButtonRect.Right + PartGap, ATop, ButtonRect.Right + PartGap, ATop + h);
}

void TqcCustomRowViewInfo::GetHitTest(const TPoint& P, TqcFilterControlHitTestInfo& H) {
  // HitTest and Row are set separately, so a point on the row but on none of its parts gives the
  // row with fhtNone. Derived classes call this first and then overwrite HitTest with their own
  // parts.
  if (PtInRect(ButtonRect, P)) H.HitTest = fhtButton;
  if (PtInRect(RowRect, P)) H.Row = this;
}

int TqcGroupViewInfo::GetWidth() {
  TqcFilterControlViewInfo* V = FControl->ViewInfo();
  // Uses the same fonts and texts as Calc below; a change to a part there needs the same change
  // here, or the horizontal scroll range no longer matches the row.
  return TqcCustomRowViewInfo::GetWidth() + V->TextWidth(FControl->FontBoolOperator(), qcFilterBoolOperatorText(BoolOperator)) +
         V->TextWidth(&FControl->Font(), GroupCaption) + 2 * (TextMargin + PartGap);
}

void TqcGroupViewInfo::Calc(int ALeft, int ATop) {
  TqcCustomRowViewInfo::Calc(ALeft, ATop);
  TqcFilterControlViewInfo* V = FControl->ViewInfo();
  // Calc of the base class must come first, since it supplies RowRect and the starting point in
  // TextRect.
  BoolOperatorRect = PartRect(V, FControl->FontBoolOperator(), qcFilterBoolOperatorText(BoolOperator), TextRect.Left, RowRect);
  CaptionRect = PartRect(V, &FControl->Font(), GroupCaption, BoolOperatorRect.Right + PartGap, RowRect);
  TextRect = BoolOperatorRect;
}

void TqcGroupViewInfo::GetHitTest(const TPoint& P, TqcFilterControlHitTestInfo& H) {
  TqcCustomRowViewInfo::GetHitTest(P, H);
  if (PtInRect(BoolOperatorRect, P)) H.HitTest = fhtBoolOperator;
}

int TqcConditionViewInfo::GetWidth() {
  int w = TqcCustomRowViewInfo::GetWidth();
  TqcFilterControlViewInfo* V = FControl->ViewInfo();
  w += V->TextWidth(FControl->FontItem(), ItemCaption) + V->TextWidth(FControl->FontCondition(), OperatorText);
  // Separators are allowed for with one PartGap per value, and a list operator adds four more for
  // its parentheses and add button.
  for (int i = 0; i < Values.Count(); ++i) w += V->TextWidth(FControl->FontValue(), ValueText(i)) + PartGap;
  return w + 2 * (TextMargin + PartGap) + (IsListOperator() ? 4 * PartGap : 0);
}

void TqcConditionViewInfo::Calc(int ALeft, int ATop) {
  TqcCustomRowViewInfo::Calc(ALeft, ATop);
  TqcFilterControlViewInfo* V = FControl->ViewInfo();
  ItemRect = PartRect(V, FControl->FontItem(), ItemCaption, TextRect.Left, RowRect);
  OperatorRect = PartRect(V, FControl->FontCondition(), OperatorText, ItemRect.Right + PartGap, RowRect);
  int x = OperatorRect.Right + PartGap;
  // Lists stand between "(" and ")", separated by ", "; between's two values
  // are joined by "and": the separators get room of their own.
  int ASep = IsListOperator() ? V->TextWidth(FControl->FontValue(), ", ")
                              : V->TextWidth(&FControl->Font(), " and ") ;
  // Leaves room for the opening parenthesis, which DrawRow paints to the left of the first value's
  // rectangle.
  if (IsListOperator()) x += V->TextWidth(FControl->FontValue(), "(");
  for (int i = 0; i < Values.Count(); ++i) {
    Values.Values[size_t(i)].Rect = PartRect(V, FControl->FontValue(), ValueText(i), x, RowRect);
    x = Values.Values[size_t(i)].Rect.Right + ASep;
  }
  if (IsListOperator()) {
    // After the last value x is already one separator too far, so ASep is taken off again. With
    // the last value ending at 200, ", " 8 wide and ")" 5 wide: 208 + 5 - 8 + 8 = 213. DrawRow
    // finds the parenthesis by going back from there: 213 - 8 - 5 = 200.
    x += V->TextWidth(FControl->FontValue(), ")") - ASep + PartGap;
    Values.AddButtonRect = PartRect(V, &FControl->Font(), "+", x, RowRect);
    Values.AddButtonRect.Right += 4;
  } else {
    // Clears what an earlier list operator left behind, so that GetHitTest no longer reports an
    // add button for this row.
    Values.AddButtonRect = TRect();
  }
  TextRect = ItemRect;
}

void TqcConditionViewInfo::GetHitTest(const TPoint& P, TqcFilterControlHitTestInfo& H) {
  TqcCustomRowViewInfo::GetHitTest(P, H);
  if (PtInRect(ItemRect, P)) H.HitTest = fhtItem;
  if (PtInRect(OperatorRect, P)) H.HitTest = fhtOperator;
  // ValueIndex is filled in along with fhtValue, because the part alone does not tell which value
  // was hit.
  for (int i = 0; i < Values.Count(); ++i)
    if (PtInRect(Values.Values[size_t(i)].Rect, P)) {
      H.HitTest = fhtValue;
      H.ValueIndex = i;
    }
  if (PtInRect(Values.AddButtonRect, P)) H.HitTest = fhtAddValue;
}

// ================================================================ view info

TqcFilterControlViewInfo::TqcFilterControlViewInfo(TqcCustomFilterControl* AControl) : FControl(AControl) {
  // A one pixel bitmap is enough to own a canvas for measuring text, so widths can be computed
  // without the control's own canvas. FCanvas works on this bitmap's canvas and needs it to stay
  // alive.
  FBitmap = std::make_unique<TBitmap>();
  FBitmap->SetWidth(1);
  FBitmap->SetHeight(1);
  FCanvas = std::make_unique<TqcCanvas>(&FBitmap->Canvas());
  FPainter = std::make_unique<TqcFilterControlPainter>(this);
}

TqcFilterControlViewInfo::~TqcFilterControlViewInfo() = default;

int TqcFilterControlViewInfo::TextWidth(TFont* AFont, const String& AText) {
  // The canvas is shared by all measurements, so the font is selected on each call rather than
  // relied on from the last one.
  FCanvas->SetFont(AFont);
  return FCanvas->TextWidth(AText);
}

int TqcFilterControlViewInfo::TextHeight(TFont* AFont) {
  FCanvas->SetFont(AFont);
  // A fixed sample with a capital and a descender makes the height depend on the font alone, so
  // rows do not change height with their texts.
  return FCanvas->TextHeight("Yy");
}

void TqcFilterControlViewInfo::Calc() {
  TqcCustomFilterControl* c = FControl;
  Enabled = c->Enabled() && c->LinkCount() > 0;
  int h = std::max({TextHeight(&c->Font()), TextHeight(c->FontBoolOperator()), TextHeight(c->FontItem()),
                    TextHeight(c->FontCondition()), TextHeight(c->FontValue()) + 6});
  // Half the tallest text is added as spacing: a height of 16 gives rows of 24. Indentation and
  // button sizes derive from RowHeight too, so it has to be set before any row is laid out.
  RowHeight = h * 3 / 2;
  ZeroWidth = TextWidth(&c->Font(), "000000000000");
  // Only the rows in the client area are laid out; the widths of the others
  // come from their cache, so a long filter costs little per change.
  int left = -c->LeftOffset();
  // Scroll allows a top row equal to RowCount(). The range is then empty and just the add button
  // remains in view.
  FirstVisibleRow = std::min(c->TopVisibleRow(), c->RowCount());
  // The division drops a partly visible row, and the 2 covers that one and a spare. A client
  // height of 100 with rows of 24 gives 4 + 2 = 6 rows, or fewer at the end of the filter.
  VisibleRowEnd = std::min(c->RowCount(), FirstVisibleRow + c->ClientRect().Height() / std::max(1, RowHeight) + 2);
  // The horizontal range covers the widest row laid out since the rows were
  // built: rows scrolled into view widen it.
  for (int i = FirstVisibleRow; i < VisibleRowEnd; ++i) {
    // Tops are relative to the first visible row, not to the start of the filter. Rows outside the
    // range keep the rectangles of an earlier layout, so code using RowRect must stay within
    // FirstVisibleRow and VisibleRowEnd.
    c->Rows(i)->Calc(left, (i - FirstVisibleRow) * RowHeight);
    MaxRowWidth = std::max(MaxRowWidth, c->Rows(i)->CachedWidth(FWidthGeneration));
  }
  int ALastIndex = c->RowCount() - 1;
  // Needs at least one row, since an empty list would give index -1.
  TqcCustomRowViewInfo* ALast = c->Rows(ALastIndex);
  int bh = std::max(0, RowHeight - 8);
  int x = left + 4 + ALast->Level() * RowHeight;
  // Worked out from the index, because the last row may lie outside the range laid out above. With
  // ten rows, the first visible one at 4 and a height of 24, y is (9 - 4 + 1) * 24 + 4 = 148.
  int y = (ALastIndex - FirstVisibleRow + 1) * RowHeight + AddConditionGap;
  AddConditionRect = TRect(x, y, x + TextWidth(&c->Font(), AddConditionCaption) + 8, y + bh);
  CalcFocusRect();
}

void TqcFilterControlViewInfo::CalcFocusRect() {
  TqcCustomFilterControl* c = FControl;
  TqcCustomRowViewInfo* r = c->FocusedRow();
  // Starts empty, and Paint draws no frame for an empty rectangle; the early return and the
  // unmatched cases below rely on this.
  FocusRect = TRect();
  if (!Enabled) {
    // A disabled control has no usable part to mark, so the frame goes around the whole client
    // area, two pixels in.
    FocusRect = c->ClientRect();
    FocusRect.Left += 2, FocusRect.Top += 2, FocusRect.Right -= 2, FocusRect.Bottom -= 2;
    return;
  }
  int AIndex = c->IndexOfRow(r);
  // A row outside the laid out range has stale rectangles and gets no frame. The add button is
  // exempt because Calc places it on every pass, whichever rows are visible.
  if (r == nullptr || (c->FocusedPart() != fhtAddCondition && (AIndex < FirstVisibleRow || AIndex >= VisibleRowEnd)))
    return;
  auto grown = [](TRect R) { return TRect(R.Left - 1, R.Top - 1, R.Right + 1, R.Bottom + 1); };
  auto* g = dynamic_cast<TqcGroupViewInfo*>(r);
  auto* k = dynamic_cast<TqcConditionViewInfo*>(r);
  switch (c->FocusedPart()) {
    case fhtButton: FocusRect = r->ButtonRect; break;
    case fhtBoolOperator: if (g) FocusRect = grown(g->BoolOperatorRect); break;
    case fhtItem: if (k) FocusRect = grown(k->ItemRect); break;
    case fhtOperator: if (k) FocusRect = grown(k->OperatorRect); break;
    case fhtValue:
      // The range check matters because the focused index can outlast the value it pointed to, for
      // instance when the number of values shrinks.
      if (k && c->FocusedValue() >= 0 && c->FocusedValue() < k->Values.Count())
        FocusRect = grown(k->Values.Values[size_t(c->FocusedValue())].Rect);
      break;
    case fhtAddValue: if (k) FocusRect = k->Values.AddButtonRect; break;
    case fhtAddCondition: FocusRect = AddConditionRect; break;
    default: break;
  }
}

void TqcFilterControlViewInfo::GetHitTest(const TPoint& P, TqcFilterControlHitTestInfo& H) {
  H = TqcFilterControlHitTestInfo();
  H.Point = P;
  // The root is the default row, so a point below the rows or on the add button reports the root.
  // MouseDown replaces it with the last row for the add button.
  H.Row = FControl->Root();
  if (PtInRect(AddConditionRect, P)) {
    H.HitTest = fhtAddCondition;
    return;
  }
  for (int i = FirstVisibleRow; i < VisibleRowEnd; ++i) {
    TqcCustomRowViewInfo* r = FControl->Rows(i);
    // Rows are stacked downwards, so the first one starting below the point ends the search.
    if (r->RowRect.Top > P.Y) break;
    if (P.Y < r->RowRect.Bottom) {
      r->GetHitTest(P, H);
      return;
    }
  }
}

TqcButtonState TqcFilterControlViewInfo::ButtonState(TqcCustomRowViewInfo* ARow) {
  if (!Enabled) return qcbsDisabled;
  // The order decides which look wins: disabled first, then the focused button, drawn as pressed,
  // and the hot look after that. A focused button under the mouse therefore stays pressed.
  if (FControl->FocusedRow() == ARow && FControl->FocusedPart() == fhtButton) return qcbsPressed;
  const TqcFilterControlHitTestInfo& h = FControl->HotTrack();
  if (h.HitTest == fhtButton && h.Row == ARow) return qcbsHot;
  return qcbsNormal;
}

TqcButtonState TqcFilterControlViewInfo::AddConditionState() {
  if (!Enabled) return qcbsDisabled;
  if (FControl->FocusedPart() == fhtAddCondition) return qcbsPressed;
  return FControl->HotTrack().HitTest == fhtAddCondition ? qcbsHot : qcbsNormal;
}

void TqcFilterControlViewInfo::Paint(TqcCanvas& ACanvas) {
  TqcCustomFilterControl* c = FControl;
  TRect AClient = c->ClientRect();
  ACanvas.FillRect(AClient, c->Color());
  for (int i = FirstVisibleRow; i < VisibleRowEnd; ++i) {
    TqcCustomRowViewInfo* r = c->Rows(i);
    // The range can hold a spare row that begins below the client area.
    if (r->RowRect.Top >= AClient.Bottom) break;
    FPainter->DrawRow(ACanvas, r);
  }
  c->GetLookAndFeelPainter()->DrawButton(ACanvas, AddConditionRect, AddConditionCaption, AddConditionState());
  // While a value is edited the focus belongs to the editor, not to this control, yet the frame
  // around the value should remain.
  bool AFocused = c->Focused() || (c->ValueEditor() && c->ValueEditor()->IsFocused());
  if (AFocused && !FocusRect.IsEmpty()) ACanvas.DrawFocusRect(FocusRect);
}

// ================================================================ painter

void TqcFilterControlPainter::DrawText(TqcCanvas& ACanvas, const TRect& R, const String& AText, TFont* AFont) {
  ACanvas.SetFont(AFont);
  // Without a clear brush the text would paint its own background over what lies beneath. The
  // solid style is put back at the end for fills that follow.
  ACanvas.GetBrush().SetStyle(bsClear);
  if (!FViewInfo->Enabled) {
    // Embossed: highlight one pixel right and down, then the shadow.
    TRect s = R;
    OffsetRect(s, 1, 1);
    ACanvas.GetFont().SetColor(clBtnHighlight);
    ACanvas.DrawText(AText, s, qcAlignHCenter | qcAlignVCenter | qcSingleLine);
    ACanvas.GetFont().SetColor(clBtnShadow);
  }
  ACanvas.DrawText(AText, R, qcAlignHCenter | qcAlignVCenter | qcSingleLine);
  ACanvas.GetBrush().SetStyle(bsSolid);
}

void TqcFilterControlPainter::DrawButton(TqcCanvas& ACanvas, const TRect& R, const String& AText,
                                         TqcButtonState AState) {
  // The "+" and button captions were measured in the control's font, so the same font is selected
  // before the look and feel painter draws them.
  ACanvas.SetFont(&FViewInfo->Control()->Font());
  FViewInfo->Control()->GetLookAndFeelPainter()->DrawButton(ACanvas, R, AText, AState);
}

void TqcFilterControlPainter::DrawLevelLines(TqcCanvas& ACanvas, TqcCustomRowViewInfo* ARow) {
  TqcCustomFilterControl* c = FViewInfo->Control();
  if (!c->ShowLevelLines || ARow->Parent() == nullptr) return;
  int h = FViewInfo->RowHeight;
  auto dotted = [&](int x1, int y1, int x2, int y2) {
    // Both ends are inclusive, and a start beyond the end draws nothing. Testing the parity of x +
    // y instead of counting from the line's start keeps the dots in step where pieces drawn by
    // neighbouring rows meet.
    for (int x = x1; x <= x2; ++x)
      for (int y = y1; y <= y2; ++y)
        if (((x + y) & 1) == 0) ACanvas.FillRect(TRect(x, y, x + 1, y + 1), cl3DDkShadow);
  };
  int ACentreY = (ARow->RowRect.Top + ARow->RowRect.Bottom) / 2;
  // A group's vertical line, from its level (the group may be scrolled away).
  auto lineX = [&](TqcCustomRowViewInfo* g) { return -c->LeftOffset() + 4 + g->Level() * h + h / 2; };
  // From the parent group's vertical line to this row's button.
  int AParentX = lineX(ARow->Parent());
  // With no scrolling and a row height of 24, a parent on level 0 has its line at 4 + 0 + 12 = 16,
  // and a child's button starts at 4 + 24 = 28, so the dots run from 16 to 27.
  dotted(AParentX, ACentreY, ARow->ButtonRect.Left - 1, ACentreY);
  // The vertical lines of this row's ancestors that have rows below it.
  for (TqcCustomRowViewInfo* r = ARow; r->Parent() != nullptr; r = r->Parent()) {
    TqcGroupViewInfo* p = r->Parent();
    // The last child ends its parent's line. For this row itself the line then stops at the centre
    // and forms a corner; for an ancestor that is a last child nothing is drawn in that column,
    // since no sibling follows below.
    bool ALast = p->IndexOf(r) == p->Count() - 1;
    int x = lineX(p);
    if (r == ARow)
      dotted(x, ARow->RowRect.Top, x, ALast ? ACentreY : ARow->RowRect.Bottom - 1);
    else if (!ALast)
      dotted(x, ARow->RowRect.Top, x, ARow->RowRect.Bottom - 1);
  }
}

void TqcFilterControlPainter::DrawRow(TqcCanvas& ACanvas, TqcCustomRowViewInfo* ARow) {
  TqcCustomFilterControl* c = FViewInfo->Control();
  // The level lines are drawn before the button and the texts, so the parts lie on top of them.
  DrawLevelLines(ACanvas, ARow);
  DrawButton(ACanvas, ARow->ButtonRect, ARow->ButtonText(), FViewInfo->ButtonState(ARow));
  if (auto* g = dynamic_cast<TqcGroupViewInfo*>(ARow)) {
    DrawText(ACanvas, g->BoolOperatorRect, qcFilterBoolOperatorText(g->BoolOperator), c->FontBoolOperator());
    DrawText(ACanvas, g->CaptionRect, GroupCaption, &c->Font());
    return;
  }
  // The static cast relies on a row that is not a group being a condition; a third kind of row
  // would need its own branch before this.
  auto* k = static_cast<TqcConditionViewInfo*>(ARow);
  DrawText(ACanvas, k->ItemRect, k->ItemCaption, c->FontItem());
  DrawText(ACanvas, k->OperatorRect, k->OperatorText, c->FontCondition());
  for (int i = 0; i < k->Values.Count(); ++i) {
    const TRect& r = k->Values.Values[size_t(i)].Rect;
    if (k->IsListOperator()) {
      String ASep = i == 0 ? "(" : ",";
      // Separators have no rectangles of their own: each is drawn in the gap just left of its
      // value, "(" before the first and "," before the others.
      TRect s(r.Left - FViewInfo->TextWidth(c->FontValue(), ASep + " "), r.Top, r.Left, r.Bottom);
      DrawText(ACanvas, s, ASep, c->FontValue());
    } else if (i == 1) {
      // The same text and font as the separator in the condition's Calc, so the word exactly fills
      // the gap left there between the two values.
      int w = FViewInfo->TextWidth(&c->Font(), " and ");
      DrawText(ACanvas, TRect(r.Left - w, r.Top, r.Left, r.Bottom), "and", &c->Font());
    }
    DrawText(ACanvas, r, k->ValueText(i), c->FontValue());
  }
  if (k->IsListOperator()) {
    const TRect& a = k->Values.AddButtonRect;
    int w = FViewInfo->TextWidth(c->FontValue(), ")");
    DrawText(ACanvas, TRect(a.Left - PartGap - w, a.Top, a.Left - PartGap, a.Bottom), ")", c->FontValue());
    TqcButtonState s = !FViewInfo->Enabled ? qcbsDisabled
                       : c->FocusedRow() == k && c->FocusedPart() == fhtAddValue ? qcbsPressed
                       : c->HotTrack().Row == k && c->HotTrack().HitTest == fhtAddValue ? qcbsHot : qcbsNormal;
    DrawButton(ACanvas, a, "+", s);
  }
}

// ================================================================ control: layout

void TqcCustomFilterControl::LayoutChanged() {
  // Hooks of the control base also run while the control is being made.
  if (FLockCount > 0 || !FViewInfo || !FRoot) return;
  // Blocks re-entry: if changing the scroll bars leads to BoundsChanged, the LayoutChanged it
  // calls returns at once instead of recursing. The count has to go down again on the way out.
  ++FLockCount;
  FViewInfo->Calc();
  // Comes after a first Calc because the scroll bar parameters are taken from RowHeight and
  // MaxRowWidth.
  UpdateScrollBars();
  FViewInfo->Calc();  // the scroll bars may have changed the client area
  if (FValueEditor) {
    auto* c = dynamic_cast<TqcConditionViewInfo*>(FFocusedRow);
    if (c && FFocusedValue >= 0 && FFocusedValue < c->Values.Count()) {
      const TRect& r = c->Values.Values[size_t(FFocusedValue)].Rect;
      // The editor follows its value when rows scroll or texts change. The minimum of 80 leaves
      // room for typing when the value's text is short or empty.
      FValueEditor->SetBounds(r.Left, r.Top, std::max(r.Width(), 80), r.Height());
    }
  }
  --FLockCount;
  Invalidate();
}

void TqcCustomFilterControl::MakeFocusVisible() {
  // The add button counts as one more row after the last, so the same scrolling arithmetic brings
  // it into view.
  int AIndex = FFocusedPart == fhtAddCondition ? RowCount() : IndexOfRow(FFocusedRow);
  // One row less than fits is used, which leaves room at the bottom. With a client height of 120
  // and rows of 24 this is 4, so focusing row 7 from top row 0 gives 7 - 4 + 1 = 4, showing rows 4
  // to 7.
  int AFits = std::max(1, ClientRect().Height() / std::max(1, FViewInfo->RowHeight) - 1);
  int ATop = FTopVisibleRow;
  if (AIndex < ATop) ATop = AIndex;
  if (AIndex >= ATop + AFits) ATop = AIndex - AFits + 1;
  ATop = std::max(0, std::min(ATop, RowCount() - 1));
  if (ATop != FTopVisibleRow) {
    FTopVisibleRow = ATop;
    LayoutChanged();
  }
}

void TqcCustomFilterControl::InitScrollBarsParameters() {
  if (!FViewInfo) return;
  int AFits = std::max(1, ClientRect().Height() / std::max(1, FViewInfo->RowHeight));
  // Vertical positions count rows and horizontal ones count pixels; Scroll uses the same units and
  // the same steps of 1 and 8.
  SetScrollBarInfo(sbVertical, 0, RowCount(), 1, AFits, FTopVisibleRow, true, true);
  SetScrollBarInfo(sbHorizontal, 0, FViewInfo->MaxRowWidth, 8, ClientRect().Width(), FLeftOffset, true, true);
}

void TqcCustomFilterControl::Scroll(TScrollBarKind AKind, TScrollCode ACode, int& APos) {
  int AFits = std::max(1, ClientRect().Height() / std::max(1, FViewInfo->RowHeight));
  // A reference to the field itself, so the cases below change the scroll position directly.
  int& AValue = AKind == sbVertical ? FTopVisibleRow : FLeftOffset;
  int AStep = AKind == sbVertical ? 1 : 8, APage = AKind == sbVertical ? AFits : ClientRect().Width();
  int AMax = AKind == sbVertical ? RowCount() : std::max(0, FViewInfo->MaxRowWidth - ClientRect().Width());
  switch (ACode) {
    case scLineUp: AValue -= AStep; break;
    case scLineDown: AValue += AStep; break;
    case scPageUp: AValue -= APage; break;
    case scPageDown: AValue += APage; break;
    case scTrack: case scPosition: AValue = APos; break;
    default: break;
  }
  // Steps may overshoot and are corrected here: a page up of 5 from row 3 gives -2, which becomes
  // 0. The result also goes back through APos, so the caller sees the position actually taken.
  AValue = std::max(0, std::min(AValue, AMax));
  APos = AValue;
  LayoutChanged();
}

void TqcCustomFilterControl::Paint() {
  // Off-screen first, then one copy: rows never flicker while drawn.
  TRect AClient = ClientRect();
  TBitmap ABuffer;
  // At least one pixel each way, so the buffer stays a valid bitmap when the client area is empty.
  ABuffer.SetWidth(std::max(1, AClient.Width()));
  ABuffer.SetHeight(std::max(1, AClient.Height()));
  TqcCanvas ACanvas(&ABuffer.Canvas());
  FViewInfo->Paint(ACanvas);
  Canvas().Draw(AClient.Left, AClient.Top, &ABuffer);
}

void TqcCustomFilterControl::BoundsChanged() {
  TqcControl::BoundsChanged();
  LayoutChanged();
}

void TqcCustomFilterControl::FocusChanged() {
  TqcControl::FocusChanged();
  LayoutChanged();
}

void TqcCustomFilterControl::FontChanged() {
  TqcControl::FontChanged();
  // The cached widths are keyed by text, so a new font would go unnoticed without this. It has to
  // happen before LayoutChanged reads them.
  if (FViewInfo) FViewInfo->InvalidateWidths();
  for (auto& f : FFonts) {
    if (!f) continue;
    // The name and height follow the control's font, while the parts' other font settings, such as
    // colour, stay as they were. Parts without a font of their own are skipped.
    f->SetName(Font().Name());
    f->SetHeight(Font().Height());
  }
  LayoutChanged();
}

void TqcCustomFilterControl::LookAndFeelChanged(TqcLookAndFeel* Sender, TqcLookAndFeelValues AChangedValues) {
  TqcControl::LookAndFeelChanged(Sender, AChangedValues);
  if (FViewInfo) FViewInfo->InvalidateWidths();
  LayoutChanged();
}

// ================================================================ control: input

TCursor TqcCustomFilterControl::GetCurrentCursor(int X, int Y) {
  TqcFilterControlHitTestInfo h;
  FViewInfo->GetHitTest(TPoint{X, Y}, h);
  bool AActive = Focused() || HotTrackOnUnfocused || (FValueEditor && FValueEditor->IsFocused());
  if (AActive && IsLinkUsable() && h.HitTest != fhtNone) return crHandPoint;
  return TqcControl::GetCurrentCursor(X, Y);
}

void TqcCustomFilterControl::MouseMove(TShiftState Shift, int X, int Y) {
  TqcControl::MouseMove(Shift, X, Y);
  TqcFilterControlHitTestInfo h;
  FViewInfo->GetHitTest(TPoint{X, Y}, h);
  // Repaints when the part, row or value under the mouse changes, not on every movement. All three
  // are compared, since two values of one condition differ in ValueIndex alone.
  if (h.HitTest != FHotTrack.HitTest || h.Row != FHotTrack.Row || h.ValueIndex != FHotTrack.ValueIndex) {
    FHotTrack = h;
    Invalidate();
  }
}

void TqcCustomFilterControl::MouseLeave(TControl* AControl) {
  TqcControl::MouseLeave(AControl);
  FHotTrack = TqcFilterControlHitTestInfo();
  Invalidate();
}

void TqcCustomFilterControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TqcControl::MouseDown(Button, Shift, X, Y);
  // Presses while a list is dropped down do nothing.
  if (Button != mbLeft || !IsLinkUsable() || FPopupMode != fhtNone) return;
  TqcFilterControlHitTestInfo h;
  FViewInfo->GetHitTest(TPoint{X, Y}, h);
  if (h.HitTest == fhtNone) return;
  // The editor stores its value through the focused row and index, so it must close before
  // SetFocus changes them. If validation refuses the value, the click is dropped and editing goes
  // on.
  if (FValueEditor && !CloseValueEditor(true)) return;
  SetFocus(h.HitTest == fhtAddCondition ? Rows(RowCount() - 1) : h.Row, h.HitTest, h.ValueIndex);
  LayoutChanged();
  ActOnFocusedPart(2, 0);
}

void TqcCustomFilterControl::ActOnFocusedPart(int AMode, char32_t AKey) {
  // AMode matters to values alone: 1 means a typed character, passed in AKey, starts the editing.
  // The other modes, 0 from the keyboard and 2 from the mouse, are treated alike.
  if (!IsLinkUsable()) return;
  switch (FFocusedPart) {
    case fhtButton: ButtonClick(); break;
    case fhtBoolOperator: BoolOperatorClick(); break;
    case fhtItem: ItemClick(); break;
    case fhtOperator: OperatorClick(); break;
    case fhtValue: ValueClick(AMode, AKey); break;
    case fhtAddCondition: AddCondition(Rows(RowCount() - 1)); break;
    case fhtAddValue:
      if (auto* c = dynamic_cast<TqcConditionViewInfo*>(FFocusedRow)) AddValue(c);
      break;
    default: break;
  }
}

void TqcCustomFilterControl::ButtonClick() { ShowRowMenu(); }
void TqcCustomFilterControl::BoolOperatorClick() { DropDownList(); }
void TqcCustomFilterControl::OperatorClick() { DropDownList(); }
void TqcCustomFilterControl::ItemClick() { DropDownList(); }

void TqcCustomFilterControl::ValueClick(int AMode, char32_t AKey) {
  auto* c = dynamic_cast<TqcConditionViewInfo*>(FFocusedRow);
  if (c == nullptr || FFocusedValue < 0 || FFocusedValue >= c->Values.Count() || !c->GetEditorProperties()) return;
  // One kept editor per editor class; the helper prepares it for this item.
  FValueEditor = FEditList->GetEditByClass(c->EditorPropertiesClass);
  c->Helper->InitializeEdit(FValueEditor, c->ItemProperties());
  FValueEditor->Style()->SetFont(FontValue());
  c->Helper->SetFilterValue(FValueEditor, c->ItemProperties(), c->Values.Values[size_t(FFocusedValue)].Value);
  // Enter and Escape are the builder's before the editor's own use of them (it
  // takes Enter to validate and Escape to undo the typing, and the builder
  // would never see them); an open drop-down of the editor keeps them.
  FValueEditor->OnKeyDown = [this](TObject* Sender, Word& Key, TShiftState Shift) {
    if (auto* d = dynamic_cast<TqcCustomDropDownEdit*>(Sender); d && d->DroppedDown()) return;
    if (Key == VK_RETURN || Key == VK_ESCAPE) KeyInValueEditor(Sender, Key, Shift);
  };
  FValueEditor->OnAfterKeyDown = [this](TObject* Sender, Word& Key, TShiftState Shift) {
    KeyInValueEditor(Sender, Key, Shift);
  };
  FValueEditor->OnExit = [this](TObject* Sender) { ValueEditorExit(Sender); };
  FValueEditor->SetParent(this);
  // With FValueEditor set, this moves the editor onto the value's rectangle, before Show, so that
  // it does not appear at the place of its previous use.
  LayoutChanged();
  FValueEditor->Show();
  if (FValueEditor->CanFocus()) FValueEditor->SetFocus();
  if (AMode == 1) {
    if (auto* t = dynamic_cast<TqcCustomTextEdit*>(FValueEditor)) {
      // Selecting everything first makes the typed character replace the old text: pressing 5 on a
      // value of 120 starts the editor with 5, not 1205.
      t->SelectAll();
      String AText;
      AppendUtf8(AText, AKey);
      t->PasteText(AText);
    }
  } else if (auto* t = dynamic_cast<TqcCustomTextEdit*>(FValueEditor)) {
    t->SelectAll();
  }
}

bool TqcCustomFilterControl::CloseValueEditor(bool AValidate) {
  // Hiding the editor or moving the focus can raise OnExit, which calls back into this method. The
  // flag makes that inner call return true without doing anything.
  if (FValueEditor == nullptr || FInValueEditorClose) return true;
  TqcEditFlagScope AGuard(FInValueEditorClose, true);
  auto* c = dynamic_cast<TqcConditionViewInfo*>(FFocusedRow);
  if (AValidate && c && FFocusedValue >= 0 && FFocusedValue < c->Values.Count()) {
    // On a refused value the editor stays open and the stored value is untouched. With AValidate
    // false this whole block is skipped, so the typing is discarded and the old value remains.
    if (!FValueEditor->ValidateEdit(false)) return false;
    Variant AValue = Variant::Null();
    String AText;
    c->Helper->GetFilterValue(FValueEditor, c->ItemProperties(), AValue, AText);
    ValidateFilterValue(FValueEditor, AValue, c->Operator, c->ValueType);
    // Tested after ValidateFilterValue, which is given the value too, so that a null value is
    // stored without leftover display text.
    if (AValue.IsNull()) AText.clear();
    c->Values.Values[size_t(FFocusedValue)].Value = AValue;
    c->Values.Values[size_t(FFocusedValue)].DisplayText = AText;
  }
  TqcCustomEdit* AEditor = FValueEditor;
  // Cleared before the editor is hidden, so the LayoutChanged below no longer positions it. The
  // handlers go as well, because the editor is kept for reuse and may be fetched later for another
  // value.
  FValueEditor = nullptr;
  AEditor->OnKeyDown = nullptr;
  AEditor->OnAfterKeyDown = nullptr;
  AEditor->OnExit = nullptr;
  // Has to be asked before Hide, since a hidden control no longer holds the focus.
  bool AHadFocus = AEditor->IsFocused();
  AEditor->Hide();
  AEditor->SetParent(nullptr);
  // Named with the base class because this class has its own SetFocus, which takes a row and a
  // part.
  if (AHadFocus && CanFocus()) TqcControl::SetFocus();
  LayoutChanged();
  return true;
}

void TqcCustomFilterControl::ValueEditorExit(TObject* Sender) {
  (void)Sender;
  CloseValueEditor(true);
}

void TqcCustomFilterControl::KeyInValueEditor(TObject* Sender, Word& Key, TShiftState Shift) {
  (void)Sender;
  bool ACtrl = Shift & ssCtrl;
  switch (Key) {
    // Key is cleared once the editor has closed; after a refused value it is left set and the
    // editor stays open. The arrows and Tab follow the same rule and also move the focus.
    case VK_RETURN: if (CloseValueEditor(true)) Key = 0; break;
    case VK_ESCAPE: CloseValueEditor(false); Key = 0; break;
    case VK_UP: case VK_DOWN:
      if (CloseValueEditor(true)) {
        MoveRow(Key == VK_DOWN ? 1 : -1);
        Key = 0;
      }
      break;
    case VK_TAB:
      if (WantTabs && !ACtrl && CloseValueEditor(true)) {
        MoveFocus(Shift & ssShift ? -1 : 1, true);
        Key = 0;
      }
      break;
    case VK_INSERT:
      if (ACtrl && CloseValueEditor(true)) {
        AddCondition(FFocusedRow);
        Key = 0;
      }
      break;
    case VK_DELETE:
      if (ACtrl) {
        // The typing is dropped without validation, since the value it belongs to is about to be
        // removed; an invalid text must not stop the deletion.
        CloseValueEditor(false);
        if (auto* c = dynamic_cast<TqcConditionViewInfo*>(FFocusedRow)) RemoveValue(c, std::max(0, FFocusedValue));
        Key = 0;
      }
      break;
    default: break;
  }
}

namespace qcFilterControlViewDetail {
// The parts of a row in order.
std::vector<std::pair<TqcFilterControlHitTest, int>> PartsOf(TqcCustomRowViewInfo* ARow) {
  // Listed from left to right as on screen, with index -1 for parts that are not values. The
  // button is in every list, so front() and back() are valid for any row.
  std::vector<std::pair<TqcFilterControlHitTest, int>> r = {{fhtButton, -1}};
  if (ARow->IsGroup()) {
    r.push_back({fhtBoolOperator, -1});
    return r;
  }
  auto* c = static_cast<TqcConditionViewInfo*>(ARow);
  r.push_back({fhtItem, -1});
  r.push_back({fhtOperator, -1});
  for (int i = 0; i < c->Values.Count(); ++i) r.push_back({fhtValue, i});
  if (c->IsListOperator()) r.push_back({fhtAddValue, -1});
  return r;
}
}  // namespace qcFilterControlViewDetail

void TqcCustomFilterControl::MoveFocus(int ADirection, bool AAcrossRows) {
  if (FFocusedPart == fhtAddCondition) {
    if (ADirection < 0 && AAcrossRows) {
      TqcCustomRowViewInfo* ALast = Rows(RowCount() - 1);
      // Stepping back from the add button lands on the last part of the last row, mirroring how
      // stepping forward leaves that row.
      auto p = PartsOf(ALast).back();
      SetFocus(ALast, p.first, p.second);
    }
    MakeFocusVisible();
    return;
  }
  auto AParts = PartsOf(FFocusedRow);
  // Stays 0 if the focused part is not in the list, for example after the operator changed, so the
  // step then starts from the button.
  int i = 0;
  for (size_t k = 0; k < AParts.size(); ++k)
    if (AParts[k].first == FFocusedPart && (FFocusedPart != fhtValue || AParts[k].second == FFocusedValue)) i = int(k);
  // A condition with two joined values has five parts, 0 to 4. One step right from the second
  // value gives 5, past the end: Tab goes on to the next row's button, while the arrow key, with
  // AAcrossRows false, stays put.
  i += ADirection;
  if (i >= 0 && i < int(AParts.size())) {
    SetFocus(FFocusedRow, AParts[size_t(i)].first, AParts[size_t(i)].second);
  } else if (AAcrossRows) {
    int r = IndexOfRow(FFocusedRow) + ADirection;
    if (r >= RowCount()) {
      SetFocus(Rows(RowCount() - 1), fhtAddCondition);
    } else if (r >= 0) {
      // Going forward enters a row at its button, going back enters it at its last part. Before
      // the first row neither branch applies and the focus stays.
      auto p = ADirection > 0 ? PartsOf(Rows(r)).front() : PartsOf(Rows(r)).back();
      SetFocus(Rows(r), p.first, p.second);
    }
  }
  LayoutChanged();
  MakeFocusVisible();
}

void TqcCustomFilterControl::MoveRow(int ADirection) {
  int r;
  if (FFocusedPart == fhtAddCondition)
    r = ADirection < 0 ? RowCount() - 1 : RowCount();
  else
    r = IndexOfRow(FFocusedRow) + ADirection;
  // Above the first row nothing changes, while moving below the last row selects the add button.
  if (r < 0) return;
  if (r >= RowCount()) {
    SetFocus(Rows(RowCount() - 1), fhtAddCondition);
  } else {
    // The column is not kept: moving between rows lands on the operator of a group or the item of
    // a condition.
    SetFocus(Rows(r), Rows(r)->IsGroup() ? fhtBoolOperator : fhtItem);
  }
  LayoutChanged();
  MakeFocusVisible();
}

void TqcCustomFilterControl::KeyDown(Word& Key, TShiftState Shift) {
  // The base class goes first and may use up the key by setting it to 0.
  TqcControl::KeyDown(Key, Shift);
  if (Key == 0) return;
  bool ACtrl = Shift & ssCtrl, AShift = Shift & ssShift;
  switch (Key) {
    case VK_DOWN: MoveRow(1); break;
    case VK_UP: MoveRow(-1); break;
    case VK_RIGHT: MoveFocus(1, false); break;
    case VK_LEFT: MoveFocus(-1, false); break;
    case VK_TAB:
      if (ACtrl) {
        // Tab moves between the parts here, so Ctrl+Tab is the way to the next control of the
        // form, and with Shift to the previous one.
        if (TCustomForm* f = GetParentForm(this)) f->SelectNext(this, !AShift, true);
      } else {
        MoveFocus(AShift ? -1 : 1, true);
      }
      break;
    case VK_INSERT:
      if (IsLinkUsable()) AddCondition(FFocusedRow);
      break;
    case VK_DELETE:
      if (ACtrl && IsLinkUsable()) {
        auto* c = dynamic_cast<TqcConditionViewInfo*>(FFocusedRow);
        // On a value Ctrl+Delete removes that value; on another part it removes the whole row,
        // except on the add button, which belongs to no row.
        if (c && FFocusedPart == fhtValue)
          RemoveValue(c, FFocusedValue);
        else if (FFocusedPart != fhtAddCondition)
          RemoveRow(FFocusedRow);
      }
      break;
    case VK_RETURN: ActOnFocusedPart(0, 0); break;
    default: return;
  }
  // Reached for the keys handled above even if they had nothing to do, such as Delete without
  // Ctrl. Other keys return earlier with Key intact.
  Key = 0;
}

void TqcCustomFilterControl::KeyPress(char32_t& Key) {
  TqcControl::KeyPress(Key);
  if (Key == ' ') {
    // Space acts like Enter, also on a value, where it opens the editor without typing a blank
    // into it.
    ActOnFocusedPart(0, 0);
    Key = 0;
  } else if (Key >= ' ' && FFocusedPart == fhtValue) {
    // Typing on a focused value opens its editor with that character. Characters below the space,
    // such as those from control keys, are passed over.
    ActOnFocusedPart(1, Key);
    Key = 0;
  }
}
