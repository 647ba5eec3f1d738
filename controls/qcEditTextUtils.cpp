#include "qcEditTextUtils.h"

#include <climits>
#include <memory>
#include <unordered_map>

#include "platform/gui/Windows.h"
#include "qcGraphics.h"

namespace {

constexpr char32_t kEditTextReplacementChar = 0xFFFD;
const char* const kEditTextEllipsis = "...";

int EditTextClampInt(int64_t v) { return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

// The character at p (p < e): its code point and length in bytes. A byte that
// does not begin a valid sequence (stray continuation, overlong form, surrogate,
// beyond U+10FFFF, cut short) is one character of its own, U+FFFD.
inline int EditTextDecode(const unsigned char* p, const unsigned char* e, char32_t& cp) {
  const unsigned char b = *p;
  if (b < 0x80) {
    cp = b;
    return 1;
  }
  int n;
  char32_t c, least;
  if (b >= 0xC2 && b <= 0xDF) n = 2, c = b & 0x1F, least = 0x80;
  else if (b >= 0xE0 && b <= 0xEF) n = 3, c = b & 0x0F, least = 0x800;
  else if (b >= 0xF0 && b <= 0xF4) n = 4, c = b & 0x07, least = 0x10000;
  else n = 0, c = 0, least = 0;
  if (n == 0 || e - p < n) {
    cp = kEditTextReplacementChar;
    return 1;
  }
  for (int i = 1; i < n; ++i) {
    if ((p[i] & 0xC0) != 0x80) {
      cp = kEditTextReplacementChar;
      return 1;
    }
    c = (c << 6) | (p[i] & 0x3F);
  }
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    cp = kEditTextReplacementChar;
    return 1;
  }
  cp = c;
  return n;
}

// Character advances in the context's font, asked once per character and call.
// The context measures a text as the sum of its characters' advances, so these
// sums are what it would answer for a whole row.
class TqcEditTextMeasure {
public:
  explicit TqcEditTextMeasure(HDC DC) : FDC(DC) {
    if (!GetCharWidth32(DC, 0, 127, FAscii)) std::fill(std::begin(FAscii), std::end(FAscii), 0);
    TTextMetric tm;
    FTabInterval = 8 * std::max(GetTextMetrics(DC, tm) ? tm.tmAveCharWidth : 0, 1);
  }
  int Width(char32_t c) {
    if (c < 128) return FAscii[c];
    auto it = FOthers.find(c);
    if (it != FOthers.end()) return it->second;
    int w = 0;
    if (!GetCharWidth32(FDC, UINT(c), UINT(c), &w)) w = 0;
    FOthers.emplace(c, w);
    return w;
  }
  // The pen position after c, from x (the row's start is 0).
  int64_t Advance(int64_t x, char32_t c, bool ExpandTabs) {
    if (c == '\t' && ExpandTabs) return (x / FTabInterval + 1) * FTabInterval;
    return x + Width(c);
  }

private:
  HDC FDC;
  int FAscii[128];
  int FTabInterval;
  std::unordered_map<char32_t, int> FOthers;
};

bool EditTextJustified(const TqcTextParams& P) { return P.HorzAlign == 3 || P.HorzAlign == 4; }

bool EditTextIsBreak(char32_t c, const TqcTextParams& P) { return c == P.BreakChar || c == '\t'; }

// Extra pixels of a justified row: the breaks of the row share them, the
// first ones a pixel more where they do not divide, as the context spreads them.
struct TqcEditTextJustification {
  int Extra = 0, Breaks = 0;
  int ExtraBefore(int spaces) const {
    if (Breaks <= 0) return 0;
    return spaces * (Extra / Breaks) + std::min(spaces, Extra % Breaks);
  }
};

// Walks the characters of a row, keeping the pen position.
struct TqcEditTextCursor {
  const unsigned char* P;
  const unsigned char* E;
  int64_t X = 0;
  int Spaces = 0;  // spaces passed, for the justification's extra pixels
  char32_t C = 0;
  int Len = 0;
  TqcEditTextCursor(const TqcTextRow& Row)
      : P(reinterpret_cast<const unsigned char*>(Row.Text)), E(P + std::max(Row.TextSize, 0)) {}
  bool Next() {
    if (P >= E) return false;
    Len = EditTextDecode(P, E, C);
    return true;
  }
  // Moves past the character read by Next.
  void Step(TqcEditTextMeasure& M, bool ExpandTabs) {
    X = M.Advance(X, C, ExpandTabs);
    if (C == ' ') ++Spaces;
    P += Len;
  }
};

// Width of the first Count characters of a row (tabs expanded as drawn).
int64_t EditTextPrefixWidth(TqcEditTextMeasure& M, const TqcTextParams& P, const TqcTextRow& Row, int Count,
                            const TqcEditTextJustification& J) {
  TqcEditTextCursor c(Row);
  for (int i = 0; i < Count && c.Next(); ++i) c.Step(M, P.ExpandTabs);
  return c.X + J.ExtraBefore(c.Spaces);
}

// The width of the characters [p, e), with their count and breaks when asked.
int64_t EditTextMeasureRun(TqcEditTextMeasure& M, const TqcTextParams& P, const unsigned char* p,
                           const unsigned char* e, int* Count = nullptr, int* Breaks = nullptr) {
  int64_t x = 0;
  int n = 0, breaks = 0;
  while (p < e) {
    char32_t c;
    p += EditTextDecode(p, e, c);
    x = M.Advance(x, c, P.ExpandTabs);
    breaks += EditTextIsBreak(c, P);
    ++n;
  }
  if (Count) *Count = n;
  if (Breaks) *Breaks = breaks;
  return x;
}

// Breaks rows off a text, one at a time.
class TqcEditTextBreaker {
public:
  TqcEditTextBreaker(TqcEditTextMeasure& M, const TqcTextParams& P, const String& Text)
      : FM(M), FP(P), FBegin(reinterpret_cast<const unsigned char*>(Text.data())), FEnd(FBegin + Text.size()) {}

  bool AtEnd(size_t Pos) const { return FBegin + Pos >= FEnd; }

  // One row from byte Pos (character Cp) for the width W; Pos and Cp move past
  // the row and the separators after it.
  void BreakRow(size_t& Pos, int& Cp, int64_t W, bool LastAllowed, TqcTextRow& Row) {
    const bool justified = EditTextJustified(FP);
    const bool wordBreakOn = !FP.SingleLine && (FP.WordBreak || justified);
    const bool charBreakOn = wordBreakOn && FP.CharBreak;
    const bool ellipsisCut = LastAllowed && FP.EndEllipsis && !FP.FullRowsOnly && !FP.NoClip && !justified;
    const bool tracked = wordBreakOn || ellipsisCut || FP.SingleLine;
    const bool lineBreaks = !FP.SingleLine && !ellipsisCut;

    const unsigned char* start = FBegin + Pos;
    const unsigned char* p = start;
    int64_t x = 0;
    int n = 0, breaks = 0;
    // the row as it stood after its last break character
    const unsigned char* bp = nullptr;
    int64_t bx = 0;
    int bn = 0, bbreaks = 0;
    while (p < FEnd) {
      char32_t c;
      const int len = EditTextDecode(p, FEnd, c);
      if ((c == '\r' || c == '\n') && lineBreaks) break;
      const bool isBreak = EditTextIsBreak(c, FP);
      const unsigned char* before = p;
      const int64_t xBefore = x;
      x = FM.Advance(x, c, FP.ExpandTabs);
      p += len;
      ++n;
      if (isBreak) {
        ++breaks;
        bp = p, bx = x, bn = n, bbreaks = breaks;
      }
      if (!tracked || x <= W) continue;
      if (ellipsisCut || FP.SingleLine) break;  // the character stays; drawing cuts it
      if (bp) {
        p = bp, x = bx, n = bn, breaks = bbreaks;
        break;
      }
      if (charBreakOn) {
        if (n > 1) p = before, x = xBefore, --n;  // a row keeps at least one character
        break;
      }
      // a word wider than the row stays whole: the row goes on
    }
    const unsigned char* consumedEnd = p;
    int consumed = n;
    if (justified) {
      // a justified row ends at its last word
      const unsigned char* q = p;
      while (q > start && (q[-1] == '\t' || (FP.BreakChar < 0x80 && q[-1] == FP.BreakChar))) --q, --n, --breaks;
      if (q != p) x = EditTextMeasureRun(FM, FP, start, q);
      p = q;
    }
    FillRow(Row, start, p, n, x, breaks, Cp);

    // the separators: break characters, then one tab, one carriage return, one line feed
    p = consumedEnd;
    if (FP.BreakChar < 0x80)
      while (p < FEnd && *p == FP.BreakChar) ++p, ++consumed;
    for (unsigned char sep : {'\t', '\r', '\n'})
      if (p < FEnd && *p == sep) ++p, ++consumed;
    if (p == start && p < FEnd) {
      // never stand still (cannot happen with the rules above; kept as a guard)
      char32_t c;
      p += EditTextDecode(p, FEnd, c);
      ++consumed;
    }
    Pos = size_t(p - FBegin);
    Cp += consumed;
  }

  // The whole rest of the text as one row.
  void WholeRow(size_t Pos, int Cp, TqcTextRow& Row) {
    const unsigned char* start = FBegin + Pos;
    int n = 0, breaks = 0;
    const int64_t x = EditTextMeasureRun(FM, FP, start, FEnd, &n, &breaks);
    FillRow(Row, start, FEnd, n, x, breaks, Cp);
  }

private:
  void FillRow(TqcTextRow& Row, const unsigned char* Start, const unsigned char* End, int Count, int64_t Width,
               int Breaks, int Cp) const {
    Row = TqcTextRow();
    Row.Text = reinterpret_cast<const char*>(Start);
    Row.TextLength = Count;
    Row.TextSize = int(End - Start);
    Row.TextExtent = TSize{EditTextClampInt(Width), FP.FontHeight};
    Row.BreakCount = Breaks;
    Row.StartOffset = Cp;
  }

  TqcEditTextMeasure& FM;
  const TqcTextParams& FP;
  const unsigned char* FBegin;
  const unsigned char* FEnd;
};

// The width a row shows: without the break characters at its end. A row broken
// at a word keeps the break that ended it; that shows nothing and must not
// push a centred or right-aligned row off its place (or its first letters out).
int64_t EditTextShownWidth(TqcEditTextMeasure& M, const TqcTextParams& P, const TqcTextRow& Row) {
  const auto* b = reinterpret_cast<const unsigned char*>(Row.Text);
  const unsigned char* q = b + std::max(Row.TextSize, 0);
  int64_t trailing = 0;
  bool tab = false;
  while (q > b && (q[-1] == '\t' || (P.BreakChar < 0x80 && q[-1] == P.BreakChar))) {
    --q;
    tab = tab || *q == '\t';
    trailing += M.Width(*q);
  }
  if (q == b + std::max(Row.TextSize, 0)) return Row.TextExtent.cx;
  if (!(tab && P.ExpandTabs)) return Row.TextExtent.cx - trailing;
  return EditTextMeasureRun(M, P, b, q);
}

void EditTextStoreRow(TqcTextRows& Rows, int& RowCount, const TqcTextRow& Row) {
  if (size_t(RowCount) < Rows.size()) Rows[size_t(RowCount)] = Row;
  else Rows.push_back(Row);
  ++RowCount;
}

// Appends a character to a text handed to the context; an invalid byte goes as U+FFFD.
void EditTextAppendChar(String& S, const unsigned char* p, int Len, char32_t C) {
  if (C == kEditTextReplacementChar && Len == 1) S += "\xEF\xBF\xBD";
  else S.append(reinterpret_cast<const char*>(p), size_t(Len));
}

// Draws the first Count characters of a row at (X, Y). Only the characters
// that can show in Visible (the context's clip box, narrowed to Clip when
// given) are handed to the context, so a row of a megabyte costs no more to
// draw than its visible part.
void EditTextDrawRow(HDC DC, TqcEditTextMeasure& M, const TqcTextParams& P, const TqcTextRow& Row, int Count, int X,
                     int Y, const TRect* Clip, const TRect& Visible, bool Justifying) {
  if (Visible.IsEmpty() || Count <= 0) return;
  bool tabbed = false;
  if (P.ExpandTabs)
    for (int i = 0; i < Row.TextSize && !tabbed; ++i) tabbed = Row.Text[i] == '\t';
  // tab stops and justification count from the row's start: only the tail is cut then
  const bool cutHead = !tabbed && !Justifying;
  const int64_t margin = std::max(P.MaxCharWidth, 1);
  const int64_t left = int64_t(Visible.Left) - X - margin, right = int64_t(Visible.Right) - X + margin;
  TqcEditTextCursor c(Row);
  String s;
  int64_t firstX = -1;
  for (int i = 0; i < Count && c.Next(); ++i) {
    const int64_t x = c.X;
    const unsigned char* p = c.P;
    const int len = c.Len;
    const char32_t ch = c.C;
    c.Step(M, P.ExpandTabs);
    if (x >= right) break;
    if (cutHead && c.X <= left) continue;
    if (firstX < 0) firstX = x;
    EditTextAppendChar(s, p, len, ch);
  }
  if (s.empty()) return;
  const int x0 = EditTextClampInt(X + firstX);
  if (tabbed) {
    const int saved = SaveDC(DC);
    if (Clip) IntersectClipRect(DC, Clip->Left, Clip->Top, Clip->Right, Clip->Bottom);
    TabbedTextOut(DC, x0, Y, s, 0, nullptr, X);
    RestoreDC(DC, saved);
  } else {
    ExtTextOut(DC, x0, Y, Clip ? UINT(ETO_CLIPPED) : 0u, Clip, s);
  }
}

TRect EditTextIntersect(const TRect& A, const TRect& B) {
  return TRect(std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right),
               std::min(A.Bottom, B.Bottom));
}

// Characters (code points) of a text.
int64_t EditTextLength(const String& Text) {
  const auto* p = reinterpret_cast<const unsigned char*>(Text.data());
  const auto* e = p + Text.size();
  int64_t n = 0;
  for (char32_t c; p < e; ++n) p += EditTextDecode(p, e, c);
  return n;
}

// The context of a canvas with its font selected.
HDC EditTextCanvasDC(TqcCanvas* Canvas) {
  if (!Canvas || !Canvas->Canvas()) return nullptr;
  TCanvas* c = Canvas->Canvas();
  c->TextExtent(String());  // selects the font and its colour
  return c->Handle();
}

}  // namespace

void qcPrepareTextParams(HDC DC, int Format, TqcTextParams& Params) {
  TTextMetric tm;
  if (!GetTextMetrics(DC, tm)) tm = TTextMetric();
  Params = TqcTextParams();
  Params.FontHeight = tm.tmHeight;
  Params.IncludeExternalLeading = Format & qctoExternalLeading;
  Params.ExternalLeading = Params.IncludeExternalLeading ? tm.tmExternalLeading : 0;
  Params.RowHeight = Params.FontHeight + Params.ExternalLeading;
  Params.EndEllipsis = Format & qctoEndEllipsis;
  if (Params.EndEllipsis) {
    TSize sz;
    Params.EllipsisWidth = GetTextExtentPoint32(DC, kEditTextEllipsis, sz) ? sz.cx : 0;
  }
  Params.BreakChar = tm.tmBreakChar;
  Params.HorzAlign = Format & qctoHorzAlignMask;
  Params.VertAlign = (Format & qctoVertAlignMask) >> 4;
  Params.WordBreak = Format & qctoWordBreak;
  Params.SingleLine = Format & qctoSingleLine;
  Params.ExpandTabs = Format & qctoExpandTabs;
  Params.FullRowsOnly = Format & qctoFullRowsOnly;
  Params.NoClip = Format & qctoNoClip;
  Params.PassThrough = Format & qctoPassThrough;
  Params.LeftInside = Format & qctoLeftInside;
  Params.TopInside = Format & qctoTopInside;
  Params.CharBreak = (Format & qctoCharBreak) || GetSystemMetrics(SM_DBCSENABLED) != 0;
  Params.ReturnRowCount = Format & qctoReturnRowCount;
  Params.MeasureOnly = Format & qctoMeasureOnly;
  Params.MaxCharWidth = tm.tmMaxCharWidth;
}

void qcPrepareCanvasTextParams(TqcCanvas* Canvas, int Format, TqcTextParams& Params) {
  qcPrepareTextParams(EditTextCanvasDC(Canvas), Format, Params);
}

bool qcMakeTextRows(HDC DC, const String& Text, const TRect& R, int MaxRowCount, TqcTextRows& Rows, int& RowCount,
                    const TqcTextParams& Params) {
  RowCount = 0;
  if (Text.empty()) return true;
  TqcEditTextMeasure measure(DC);
  TqcEditTextBreaker breaker(measure, Params, Text);
  TqcTextRow row;
  if (Params.MeasureOnly && Params.SingleLine) {
    breaker.WholeRow(0, 0, row);
    EditTextStoreRow(Rows, RowCount, row);
    return true;
  }
  const int64_t width = int64_t(R.Right) - R.Left, height = int64_t(R.Bottom) - R.Top;
  const int64_t rowHeight = Params.RowHeight;
  const bool byHeight = Params.VertAlign == 0 && !Params.MeasureOnly;
  // After row i, rows stop by height when the next one would start at or below
  // the bottom (a row there shows nothing), or, with full rows only, when it
  // would not fit completely.
  auto heightStop = [&](int i) {
    if (Params.FullRowsOnly && !Params.NoClip) return int64_t(i + 2) * rowHeight > height;
    return int64_t(i + 1) * rowHeight >= height;
  };
  auto countStop = [&](int i) { return MaxRowCount > 0 && i + 1 >= MaxRowCount; };
  size_t pos = 0;
  int cp = 0;
  while (!breaker.AtEnd(pos)) {
    const int i = RowCount;
    breaker.BreakRow(pos, cp, width, countStop(i) || (byHeight && heightStop(i)), row);
    EditTextStoreRow(Rows, RowCount, row);
    if (breaker.AtEnd(pos) || Params.SingleLine) break;
    if (countStop(i)) return Params.MeasureOnly;  // text is left over
    if (byHeight && heightStop(i)) break;
  }
  return true;
}

bool qcMakeCanvasTextRows(TqcCanvas* Canvas, const String& Text, const TRect& R, int MaxRowCount, TqcTextRows& Rows,
                          int& RowCount, const TqcTextParams& Params) {
  Rows.clear();
  return qcMakeTextRows(EditTextCanvasDC(Canvas), Text, R, MaxRowCount, Rows, RowCount, Params);
}

void qcPlaceTextRows(HDC DC, const TRect& R, const TqcTextParams& Params, int RowCount, TqcTextRows& Rows) {
  const int n = std::min(RowCount, int(Rows.size()));
  if (n <= 0) return;
  const int64_t width = int64_t(R.Right) - R.Left, height = int64_t(R.Bottom) - R.Top;
  int64_t rowHeight = Params.RowHeight, remainder = 0;
  if (Params.VertAlign == 3 && n > 1) {
    // rows spread over the height when the gaps come out taller than a row
    const int64_t freeHeight = height - Params.FontHeight;
    if (freeHeight > int64_t(Params.FontHeight) * (n - 1)) {
      rowHeight = freeHeight / (n - 1);
      remainder = freeHeight % (n - 1);
    }
  }
  int64_t top;
  switch (Params.VertAlign) {
    case 1: top = R.Top + (height - n * rowHeight) / 2; break;
    case 2: top = int64_t(R.Bottom) - n * rowHeight + Params.ExternalLeading; break;
    default: top = R.Top;
  }
  if (Params.TopInside && top < R.Top) top = R.Top;
  std::unique_ptr<TqcEditTextMeasure> measure;
  if (Params.HorzAlign == 1 || Params.HorzAlign == 2) measure = std::make_unique<TqcEditTextMeasure>(DC);
  for (int i = 0; i < n; ++i) {
    TqcTextRow& row = Rows[size_t(i)];
    int64_t x;
    switch (Params.HorzAlign) {
      case 1: x = R.Left + (width - EditTextShownWidth(*measure, Params, row)) / 2; break;
      case 2: x = int64_t(R.Right) - EditTextShownWidth(*measure, Params, row); break;
      default: x = R.Left;
    }
    if (Params.LeftInside && x < R.Left) x = R.Left;
    row.TextOriginX = EditTextClampInt(x);
    row.TextOriginY = EditTextClampInt(top + i * rowHeight + std::min<int64_t>(i, remainder));
  }
}

void qcIndentTextRect(const TRect& R, const TqcTextParams&, int LeftIndent, TRect& Result, int RightIndent) {
  Result = R;
  Result.Left = EditTextClampInt(int64_t(R.Left) + LeftIndent);
  Result.Right = EditTextClampInt(int64_t(R.Right) - RightIndent);
}

void qcUnindentTextRect(const TRect& R, const TqcTextParams&, int LeftIndent, TRect& Result, int RightIndent) {
  Result = R;
  Result.Left = EditTextClampInt(int64_t(R.Left) - LeftIndent);
  Result.Right = EditTextClampInt(int64_t(R.Right) + RightIndent);
}

void qcTextRowsOutHigh(HDC DC, const TRect& R, const TqcTextParams& Params, bool Truncated, TColor SelTextColor,
                       TColor SelBkColor, int SelLength, int SelStart, int RowCount, const TqcTextRows& Rows) {
  const int n = std::min(RowCount, int(Rows.size()));
  if (!DC || n <= 0) return;
  TqcEditTextMeasure measure(DC);
  const int64_t width = int64_t(R.Right) - R.Left;
  const bool justified = EditTextJustified(Params);
  TRect clipBox;
  if (GetClipBox(DC, clipBox) == RGN_ERROR || clipBox.IsEmpty()) return;
  const int oldBkMode = SetBkMode(DC, TRANSPARENT);
  for (int i = 0; i < n; ++i) {
    const TqcTextRow& row = Rows[size_t(i)];
    const bool last = i == n - 1;
    const int x = row.TextOriginX, y = row.TextOriginY;
    const int64_t bandBottom = int64_t(y) + Params.RowHeight;
    const bool leavesBand = y < R.Top || bandBottom > R.Bottom;
    if (y >= clipBox.Bottom || bandBottom <= clipBox.Top) continue;  // nothing of the row can show
    if (row.TextLength == 0) {
      if (last && Truncated && Params.EndEllipsis)
        ExtTextOut(DC, x, y, Params.NoClip ? 0u : UINT(ETO_CLIPPED), &R, kEditTextEllipsis);
      continue;
    }
    const bool needEllipsis = Params.EndEllipsis && last && (row.TextExtent.cx > width || Truncated);
    TqcEditTextJustification just;
    if (justified && !needEllipsis && row.BreakCount > 0 && row.TextExtent.cx < width) {
      just.Extra = EditTextClampInt(width - row.TextExtent.cx);
      just.Breaks = row.BreakCount;
      SetTextJustification(DC, just.Extra, just.Breaks);
    }
    const bool clip = !Params.NoClip && (row.TextExtent.cx > width || leavesBand);
    const TRect* clipRect = clip ? &R : nullptr;
    const TRect visible = clip ? EditTextIntersect(clipBox, R) : clipBox;

    // the characters drawn: with an ellipsis those that fit before it, at least one
    int count = row.TextLength;
    int64_t drawnWidth = row.TextExtent.cx;
    if (needEllipsis) {
      const int64_t room = width - Params.EllipsisWidth;
      TqcEditTextCursor c(row);
      count = 0;
      while (c.Next()) {
        const int64_t before = c.X;
        c.Step(measure, Params.ExpandTabs);
        if (count > 0 && c.X > room) {
          c.X = before;
          break;
        }
        ++count;
      }
      drawnWidth = c.X;
    }
    EditTextDrawRow(DC, measure, Params, row, count, x, y, clipRect, visible, just.Breaks > 0);

    // the selection: its band filled and the row drawn again in the selection's colour
    const int64_t selStart = std::max(SelStart, row.StartOffset);
    const int64_t selEnd = std::min(int64_t(SelStart) + SelLength, int64_t(row.StartOffset) + count);
    if (SelLength > 0 && selStart < selEnd) {
      const int64_t x0 = x + EditTextPrefixWidth(measure, Params, row, int(selStart - row.StartOffset), just);
      const int64_t x1 = x + EditTextPrefixWidth(measure, Params, row, int(selEnd - row.StartOffset), just);
      TRect band(EditTextClampInt(x0), y, EditTextClampInt(x1), EditTextClampInt(bandBottom));
      if (clip) band = EditTextIntersect(band, R);
      if (!band.IsEmpty()) {
        HBRUSH brush = CreateSolidBrush(ColorToRGB(SelBkColor));
        FillRect(DC, band, brush);
        DeleteObject(brush);
        const COLORREF oldColor = SetTextColor(DC, ColorToRGB(SelTextColor));
        EditTextDrawRow(DC, measure, Params, row, count, x, y, &band, EditTextIntersect(visible, band),
                        just.Breaks > 0);
        SetTextColor(DC, oldColor);
      }
    }
    if (just.Breaks > 0) SetTextJustification(DC, 0, 0);

    if (needEllipsis) {
      const int64_t ex = x + drawnWidth;
      if (ex < R.Right) {
        const bool clipEllipsis = !Params.NoClip && (ex + Params.EllipsisWidth > R.Right || leavesBand);
        ExtTextOut(DC, int(ex), y, clipEllipsis ? UINT(ETO_CLIPPED) : 0u, &R, kEditTextEllipsis);
      }
    }
  }
  SetBkMode(DC, oldBkMode);
}

int qcGetLongestTextRowWidth(const TqcTextRows& Rows, int N) {
  N = std::min(N, int(Rows.size()));
  int longest = 0;
  for (int i = 0; i < N; ++i) longest = std::max(longest, Rows[size_t(i)].TextExtent.cx);
  return longest;
}

int qcTextOutEx(HDC DC, const String& Text, TRect& R, int LeftIndent, int RightIndent, int MaxRowCount,
                TColor SelTextColor, TColor SelBkColor, int SelLength, int SelStart, int Format) {
  if (Text.empty()) return 0;
  TqcTextParams params;
  qcPrepareTextParams(DC, Format, params);
  TRect textR;
  qcIndentTextRect(R, params, LeftIndent, textR, RightIndent);
  if (params.MeasureOnly ? textR.Right <= textR.Left : textR.IsEmpty()) return 0;
  TqcTextRows rows;
  int rowCount = 0;
  bool truncated = !qcMakeTextRows(DC, Text, textR, MaxRowCount, rows, rowCount, params);
  auto limitRows = [&] {
    if (MaxRowCount > 0) rowCount = std::min(rowCount, MaxRowCount);
  };
  limitRows();
  if (params.MeasureOnly) {
    textR.Right = EditTextClampInt(int64_t(textR.Left) + qcGetLongestTextRowWidth(rows, rowCount));
    if (!params.SingleLine) {
      qcMakeTextRows(DC, Text, textR, MaxRowCount, rows, rowCount, params);
      limitRows();
    }
    qcPlaceTextRows(DC, textR, params, rowCount, rows);
    if (rowCount > 0) textR.Bottom = EditTextClampInt(int64_t(rows[size_t(rowCount - 1)].TextOriginY) + params.FontHeight);
    TRect widened;
    qcUnindentTextRect(textR, params, LeftIndent, widened, RightIndent);
    R = widened;
  } else {
    truncated = truncated && params.EndEllipsis && params.FullRowsOnly && !params.SingleLine;
    qcPlaceTextRows(DC, textR, params, rowCount, rows);
    // a selection that starts outside the text selects nothing
    const int64_t textLength = EditTextLength(Text);
    if (SelStart < 0 || SelStart >= textLength) SelLength = 0;
    else SelLength = int(std::min<int64_t>(SelLength, textLength - SelStart));
    qcTextRowsOutHigh(DC, textR, params, truncated, SelTextColor, SelBkColor, SelLength, SelStart, rowCount, rows);
  }
  const int64_t height =
      rowCount > 0 ? int64_t(rows[size_t(rowCount - 1)].TextOriginY) + params.FontHeight - textR.Top : 0;
  if (params.ReturnRowCount || height == 0) return rowCount;
  return EditTextClampInt(height);
}

int qcTextOut(TqcCanvas* Canvas, const String& Text, TRect& R, int Format, int LeftIndent, int RightIndent,
              int MaxRowCount) {
  return qcTextOutEx(EditTextCanvasDC(Canvas), Text, R, LeftIndent, RightIndent, MaxRowCount, clNone, clNone, 0, 0,
                     Format);
}
