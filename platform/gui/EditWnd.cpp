// The "EDIT" window class: single-line edits and memos.
//
// The text is kept as code points. A multi-line edit keeps its line breaks as
// CR LF; its display lines are the paragraphs, word-wrapped to the formatting
// rectangle unless it scrolls horizontally. Every measurement is made on the
// run that is drawn (a display line), so caret positions, hit tests and the
// drawn glyphs agree, and measuring costs are linear in the line's length.
#include <map>
#include <memory>

#include "Clipbrd.h"
#include "Menus.h"
#include "StdCtrls.h"
#include "StdCtrlsInternal.h"

namespace qmstd {
namespace {

// The limit counts code points, the unit of TEdit::text. EM_LIMITTEXT with 0 restores this value,
// and larger requests are cut down to it.
constexpr int kDefaultLimit = 0x7FFFFFFE;
// Lines longer than this are drawn from their first visible character on
// instead of whole, so a huge line costs only what is on screen.
constexpr int kWholeLineDraw = 2000;

// A display line as offsets into TEdit::text. The next line starts at start + len + brk. A soft
// wrap has brk 0, so only the last piece of a paragraph that ends in CR LF carries the 2.
struct TLine {
  int start = 0, len = 0;
  int brk = 0;  // characters after the line that belong to it (CR LF: 2)
};

// The state of one edit window. States() owns it from WM_NCCREATE to WM_NCDESTROY. The text is the
// master copy; lines, posCache and widest are derived from it and are rebuilt on demand after
// TextChangedInternally.
struct TEdit {
  HWND wnd = nullptr;
  std::u32string text;
  // Both are boundaries between characters, from 0 to Len(). The caret is the moving end of the
  // selection and may lie before the anchor; equal values mean that nothing is selected.
  int anchor = 0, caret = 0;
  HFONT font = nullptr;
  bool fontKnown = false;
  TLogFont fontDesc;  // what the font was made from, kept as its handle may be freed
  int marginL = 1, marginR = 1;
  char32_t password = 0;
  int limit = kDefaultLimit;
  bool modified = false;
  // one level of undo; EM_UNDO swaps, so a second undo redoes
  bool canUndo = false, typingGroup = false;
  // The other state that Undo swaps in, with its own selection. It means something only while
  // canUndo is set.
  std::u32string undoText;
  int undoAnchor = 0, undoCaret = 0;
  int xOffset = 0;    // pixels scrolled to the left
  int firstLine = 0;  // memo: first visible line
  bool haveRect = false;
  TRect rect;         // formatting rectangle set by EM_SETRECT
  // Valid only while linesValid is set, so read them through Lines().
  std::vector<TLine> lines;
  bool linesValid = false;
  // Counts changes of the text or of its layout. posCache and widest remember the version they
  // were measured at and are stale when it differs.
  int version = 0;
  // measured runs of the current text: line start -> positions
  std::map<std::pair<int, int>, std::vector<int>> posCache;
  int posCacheVersion = -1;
  HFONT posCacheFont = nullptr;
  bool selecting = false;
  bool focused = false;
  // Fixed at creation. hasH also turns word wrapping off, see WordWrap.
  bool hasV = false, hasH = false;  // scroll bars asked for at creation
  int widestVersion = -1, widest = 0;  // the widest line of the current text
  // The client x that Up, Down and the page keys aim for while they cross shorter lines; -1 when
  // the next such key must take it from the caret.
  int desiredX = -1;

  DWORD Style() const { return DWORD(GetWindowLongPtr(wnd, GWL_STYLE)); }
  bool Multi() const { return (Style() & ES_MULTILINE) != 0; }
  bool ReadOnly() const { return (Style() & ES_READONLY) != 0; }
  int SelMin() const { return std::min(anchor, caret); }
  int SelMax() const { return std::max(anchor, caret); }
  int Len() const { return int(text.size()); }
};

// The map is allocated once and never freed, so a window destroyed while the program exits still
// finds it. The unique_ptr keeps each TEdit at one address while entries come and go, so a TEdit&
// stays good until its own window is erased.
std::map<HWND, std::unique_ptr<TEdit>>& States() {
  static auto* m = new std::map<HWND, std::unique_ptr<TEdit>>;
  return *m;
}

// Null before WM_NCCREATE has stored the state and after WM_NCDESTROY has erased it.
TEdit* State(HWND wnd) {
  auto it = States().find(wnd);
  return it == States().end() ? nullptr : it->second.get();
}

String Encode(const std::u32string& s) { return Utf32ToUtf8(s); }

// Outside ASCII every character counts as part of a word except the ideographic space and the
// no-break space, so accented letters and CJK text are not split. Neither CR nor LF is a word
// character, which lets word loops step by single characters.
bool IsWordChar(char32_t c) {
  if (c == '_') return true;
  if (c < 0x80) return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return c != 0x3000 && c != 0xA0;
}

// Line breaks of any kind become CR LF (multi-line) or end the text (single line).
std::u32string NormalizeBreaks(const std::u32string& s, bool multi) {
  std::u32string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c == '\r' || c == '\n') {
      // In a single line everything from the first break on is dropped: "ab\ncd" becomes "ab".
      if (!multi) break;
      // A CR LF pair is taken as one break, while a lone CR or LF is a break of its own:
      // "a\r\n\nb" becomes "a\r\n\r\nb".
      if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
      out += U"\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

// The rectangle that text is laid out in, in client coordinates. One set by EM_SETRECT is used as
// it is, without the margins.
TRect FormatRect(TEdit& e) {
  if (e.haveRect) return e.rect;
  TRect r;
  GetClientRect(e.wnd, r);
  r.Left += e.marginL;
  r.Right -= e.marginR;
  // Margins wider than the window give an empty width, never a negative one.
  if (r.Right < r.Left) r.Right = r.Left;
  return r;
}

// The characters as they are measured and drawn. The result has exactly len characters in every
// case, so index k in the run is index start + k in the text.
std::u32string DisplayRun(TEdit& e, int start, int len) {
  if (e.Multi()) return e.text.substr(size_t(start), size_t(len));
  if (e.password) return std::u32string(size_t(len), e.password);
  // a single line shows the line breaks it was given as blanks
  std::u32string run = e.text.substr(size_t(start), size_t(len));
  for (char32_t& c : run)
    if (c == '\r' || c == '\n') c = ' ';
  return run;
}

// Positions of a run in which a tab advances to the next tab stop (every eight
// average character widths from the start of the run).
std::vector<int> RunPositions(HDC dc, const std::u32string& run) {
  // Without a tab the run is measured in one piece. The code below handles the pieces between tabs
  // separately.
  if (run.find(U'\t') == std::u32string::npos) return CharPositions(dc, run);
  TTextMetric tm;
  GetTextMetrics(dc, tm);
  int stop = std::max(1, 8 * tm.tmAveCharWidth);
  // Entry k is the x before character k and the last entry is the width of the run, hence one
  // entry more than characters.
  std::vector<int> out(run.size() + 1, 0);
  size_t i = 0;
  while (i < run.size()) {
    if (run[i] == '\t') {
      // A tab moves on by at least one pixel. With an average width of 7 the stops are 56 apart: a
      // tab at x 60 ends at 112, and one exactly at 56 ends at 112 too.
      out[i + 1] = (out[i] / stop + 1) * stop;
      ++i;
      continue;
    }
    // With no tab left, find answers npos and the minimum makes the piece end with the run.
    size_t j = std::min(run.find(U'\t', i), run.size());
    std::vector<int> seg = CharPositions(dc, run.substr(i, j - i));
    // seg starts at 0 for its own piece, so it is shifted by the x at which the piece begins;
    // seg[0] is that x itself and is skipped.
    for (size_t k = 1; k < seg.size(); ++k) out[i + k] = out[i] + seg[k];
    i = j;
  }
  return out;
}

// Draws the characters [k0, k1) of a run at their positions; the pieces between
// tabs are drawn whole, so the glyphs sit where the run's layout puts them.
void DrawRun(HDC dc, int x, int y, const std::u32string& run, const std::vector<int>& pos, int k0, int k1,
             const TRect* clip) {
  int a = k0;
  while (a < k1) {
    while (a < k1 && run[size_t(a)] == '\t') ++a;
    int b = a;
    while (b < k1 && run[size_t(b)] != '\t') ++b;
    if (b > a) {
      String piece = Utf32ToUtf8(run.substr(size_t(a), size_t(b - a)));
      // Tabs draw nothing: the next piece simply starts at its own position. With a clip rectangle
      // only the part inside it is painted, which Paint uses for the selection.
      ExtTextOut(dc, x + pos[size_t(a)], y, clip ? UINT(ETO_CLIPPED) : 0, clip, piece);
    }
    a = b;
  }
}

// Decides in WM_SETFONT whether a new font handle may keep the existing measurements.
bool EditSameFontDescription(const TLogFont& a, const TLogFont& b) {
  return a.lfHeight == b.lfHeight && a.lfWidth == b.lfWidth && a.lfWeight == b.lfWeight && a.lfItalic == b.lfItalic &&
         a.lfUnderline == b.lfUnderline && a.lfStrikeOut == b.lfStrikeOut && a.lfFaceName == b.lfFaceName;
}

// Measured positions of a run, from the cache when possible. The reference points into the map:
// asking for the same run again keeps it valid, but asking for another run, or asking after a
// version or font change, may clear the map. Do not hold it across such calls.
const std::vector<int>& Positions(TEdit& e, int start, int len) {
  if (e.posCacheVersion != e.version || e.posCacheFont != e.font) {
    e.posCache.clear();
    e.posCacheVersion = e.version;
    e.posCacheFont = e.font;
  }
  auto key = std::make_pair(start, len);
  auto it = e.posCache.find(key);
  if (it != e.posCache.end()) return it->second;
  // Bounds the cache by starting over, so long scrolling through a big memo does not keep every
  // line's positions.
  if (e.posCache.size() > 256) e.posCache.clear();
  TMeasureDC m(e.font);
  return e.posCache[key] = RunPositions(m.dc(), DisplayRun(e, start, len));
}

int FontHeight(TEdit& e) {
  TMeasureDC m(e.font);
  return LineHeight(m.dc());
}

bool WordWrap(TEdit& e) {
  DWORD st = e.Style();
  return (st & ES_MULTILINE) && !(st & ES_AUTOHSCROLL) && !e.hasH;
}

// Breaks one paragraph into display lines that fit the width.
void WrapParagraph(TEdit& e, int start, int len, int brk, int width, std::vector<TLine>& out) {
  // An empty paragraph still gives one line, so the caret has a place on it. With no width at all
  // the paragraph stays whole instead of being cut into single characters.
  if (len == 0 || width <= 0) {
    out.push_back({start, len, brk});
    return;
  }
  std::vector<int> pos;
  {
    TMeasureDC m(e.font);
    // The paragraph is measured once and the width of a piece is the difference of two entries, so
    // wrapping does not measure again for each line.
    pos = RunPositions(m.dc(), e.text.substr(size_t(start), size_t(len)));
  }
  int a = 0;
  while (a < len) {
    // Each line takes at least one character, even one wider than the rectangle; otherwise the
    // loop would not advance.
    int b = a + 1;
    while (b < len && pos[size_t(b + 1)] - pos[size_t(a)] <= width) ++b;
    if (b < len) {
      // break after the last space inside the run; none: break the word
      int k = b;
      while (k > a && e.text[size_t(start + k - 1)] != ' ') --k;
      // With equal characters and room for 8, "hello world" first gets b = 8, inside "world". k
      // goes back to 6, just after the space, so the lines are "hello " and "world".
      if (k > a) b = k;
      while (b < len && e.text[size_t(start + b)] == ' ') ++b;  // trailing spaces stay on the line
    }
    // Only the last piece owns the CR LF; the earlier ones end in a soft wrap.
    out.push_back({start + a, b - a, b == len ? brk : 0});
    a = b;
  }
}

// Lays the text out if something changed since the last call. There is always at least one line,
// even for empty text, so the index from LineFromChar can be used unchecked. The vector is reused:
// references to its lines end at the next rebuild.
std::vector<TLine>& Lines(TEdit& e) {
  if (e.linesValid) return e.lines;
  e.lines.clear();
  if (!e.Multi()) {
    e.lines.push_back({0, e.Len(), 0});
  } else {
    bool wrap = WordWrap(e);
    // Wrapping depends on this width, which is why a new size, margin or rectangle goes through
    // TextChangedInternally although the text is the same.
    int width = FormatRect(e).Width();
    int p = 0;
    const int n = e.Len();
    while (true) {
      int q = p;
      while (q < n && !(e.text[size_t(q)] == '\r' && q + 1 < n && e.text[size_t(q + 1)] == '\n')) ++q;
      // Text that ends in a break gets an empty last line: "ab\r\n" gives {0, 2, 2} and {4, 0, 0}.
      int brk = q < n ? 2 : 0;
      if (wrap) WrapParagraph(e, p, q - p, brk, width, e.lines);
      else e.lines.push_back({p, q - p, brk});
      if (q >= n) break;
      p = q + 2;
    }
  }
  e.linesValid = true;
  return e.lines;
}

// To be called after every change of the text and of whatever affects its layout. It leaves the
// selection alone, so a caller that shortens the text must also set anchor and caret.
void TextChangedInternally(TEdit& e) {
  ++e.version;
  e.linesValid = false;
}

// An index at a soft wrap belongs to the lower line, as that line starts there. An index on a CR
// LF belongs to the line before the break.
int LineFromChar(TEdit& e, int index) {
  auto& ls = Lines(e);
  index = std::clamp(index, 0, e.Len());
  // the last line whose start is at or before the index
  int lo = 0, hi = int(ls.size()) - 1;
  while (lo < hi) {
    // Rounds up, because lo = mid must make progress: with lo 3 and hi 4 a mid of 3 could repeat
    // for ever.
    int mid = (lo + hi + 1) / 2;
    if (ls[size_t(mid)].start <= index) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

int LineWidth(TEdit& e, const TLine& l) { return Positions(e, l.start, l.len).back(); }

int VisibleLines(TEdit& e) {
  TRect r = FormatRect(e);
  // Counts whole lines only, and at least one, so that paging always moves and scroll ranges stay
  // sensible in a very low window.
  return std::max(1, r.Height() / FontHeight(e));
}

// Client x of a line's first character.
int LineOriginX(TEdit& e, const TLine& l) {
  TRect r = FormatRect(e);
  DWORD align = e.Style() & (ES_CENTER | ES_RIGHT);
  int w = LineWidth(e, l);
  // Alignment applies only to a line that fits; a longer one is placed by the scroll offset like
  // left-aligned text.
  if (align == ES_LEFT || w > r.Width()) return r.Left - e.xOffset;
  if (align & ES_RIGHT) return r.Right - w;
  return r.Left + (r.Width() - w) / 2;
}

// Client position of the top of the boundary before a character. It may lie outside the window
// when the character is scrolled out of view.
TPoint PosFromChar(TEdit& e, int index) {
  auto& ls = Lines(e);
  int li = LineFromChar(e, index);
  const TLine& l = ls[size_t(li)];
  const auto& pos = Positions(e, l.start, l.len);
  // An index on the line's CR LF is taken back to the end of the visible characters.
  int k = std::clamp(index - l.start, 0, l.len);
  TRect r = FormatRect(e);
  int y = r.Top + (e.Multi() ? (li - e.firstLine) * FontHeight(e) : 0);
  return {LineOriginX(e, l) + pos[size_t(k)], y};
}

// The character boundary nearest to a client point, and its line.
int CharFromPoint(TEdit& e, TPoint p, int* lineOut = nullptr) {
  auto& ls = Lines(e);
  TRect r = FormatRect(e);
  int li = 0;
  if (e.Multi()) {
    int dy = p.Y - r.Top;
    int row = dy < 0 ? -1 - (-dy - 1) / FontHeight(e) : dy / FontHeight(e);
    li = std::clamp(e.firstLine + row, 0, int(ls.size()) - 1);
  }
  const TLine& l = ls[size_t(li)];
  const auto& pos = Positions(e, l.start, l.len);
  int x = p.X - LineOriginX(e, l);
  // first boundary whose midpoint with the next lies beyond x
  int lo = 0, hi = l.len;
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    // A binary search over the midpoints. With boundaries at 0, 10 and 20, x 4 answers boundary 0
    // and x 5 answers boundary 1. mid + 1 stays within the positions, as mid is below l.len.
    if ((pos[size_t(mid)] + pos[size_t(mid + 1)] + 1) / 2 <= x) lo = mid + 1;
    else hi = mid;
  }
  if (lineOut) *lineOut = li;
  return l.start + lo;
}

void UpdateScrollBars(TEdit& e) {
  if (!e.Multi()) return;
  // the bars stay, disabled while there is nothing to scroll
  if (e.hasV) {
    TScrollInfo si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    si.nMin = 0;
    // The range is inclusive and the page is taken off its end: 30 lines with 10 visible give nMax
    // 29 and a last position of 20, the same end that Scroll clamps to.
    si.nMax = int(Lines(e).size()) - 1;  // disabled while every line shows: nothing to scroll
    si.nPage = UINT(VisibleLines(e));
    si.nPos = e.firstLine;
    SetScrollInfo(e.wnd, SB_VERT, si, true);
  }
  if (e.hasH) {
    if (e.widestVersion != e.version) {
      // measured once per text, not at every caret move
      e.widest = 0;
      for (const TLine& l : Lines(e)) e.widest = std::max(e.widest, LineWidth(e, l));
      e.widestVersion = e.version;
    }
    int maxW = e.widest;
    TScrollInfo si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    // The extra half width lets the user scroll a little past the longest line. With a widest line
    // of 500 and a width of 200 the last position is 600 - 200 + 1 = 401.
    si.nMax = maxW + FormatRect(e).Width() / 2;
    si.nPage = UINT(std::max(1, FormatRect(e).Width()));
    si.nPos = e.xOffset;
    SetScrollInfo(e.wnd, SB_HORZ, si, true);
  }
}

void UpdateCaret(TEdit& e) {
  // The system has one caret for all windows of a thread, so an edit without the focus must not
  // move it.
  if (!e.focused) return;
  TPoint p = PosFromChar(e, e.caret);
  SetCaretPos(p.X, p.Y);
}

void Redraw(TEdit& e) {
  // No erasing is asked for, since Paint fills the whole client area itself.
  InvalidateRect(e.wnd, nullptr, false);
  UpdateScrollBars(e);
  UpdateCaret(e);
}

// Scrolls the caret into view and redraws; with redrawAlways off (nothing
// drawn changed), only a scroll redraws and the caret is merely placed.
void ScrollCaret(TEdit& e, bool redrawAlways = true) {
  TRect r = FormatRect(e);
  // Kept to find out at the end whether the view moved, which decides the notifications and
  // whether a redraw is needed.
  int oldX = e.xOffset, oldLine = e.firstLine;
  int li = LineFromChar(e, e.caret);
  if (e.Multi()) {
    int vis = VisibleLines(e);
    if (li < e.firstLine) e.firstLine = li;
    else if (li >= e.firstLine + vis) e.firstLine = li - vis + 1;
  }
  // A wrapped memo has nothing to scroll sideways, so its offset is left alone.
  bool horz = !e.Multi() || !WordWrap(e);
  if (horz) {
    const TLine& l = Lines(e)[size_t(li)];
    const auto& pos = Positions(e, l.start, l.len);
    int cx = pos[size_t(std::clamp(e.caret - l.start, 0, l.len))];
    int w = std::max(1, r.Width());
    // A centred or right-aligned single line that fits is placed by LineOriginX without the
    // offset, so an offset left from longer text is dropped.
    bool aligned = !e.Multi() && (e.Style() & (ES_CENTER | ES_RIGHT)) && pos.back() <= w;
    if (aligned) {
      e.xOffset = 0;
    } else {
      // scroll by a quarter of the width at a time, as typing then scrolls rarely
      if (cx < e.xOffset) e.xOffset = std::max(0, cx - w / 4);
      else if (cx > e.xOffset + w - 1) e.xOffset = cx - w + 1 + w / 4;
      // Pulls the text back after deletions so that no needless blank stays on the right. With
      // width 100 and the caret at the end of text 120 wide, the step above gives 46 and the limit
      // makes it 21, which puts the caret on the last pixel, 99.
      if (!e.Multi()) e.xOffset = std::clamp(e.xOffset, 0, std::max(0, pos.back() - w + 1));
    }
  }
  if (oldX != e.xOffset) NotifyParent(e.wnd, EN_HSCROLL);
  if (oldLine != e.firstLine) NotifyParent(e.wnd, EN_VSCROLL);
  if (redrawAlways || oldX != e.xOffset || oldLine != e.firstLine) Redraw(e);
  else UpdateCaret(e);
}

// Sets both ends without drawing or notifying; callers follow it with ScrollCaret. Out-of-range
// values are clamped to the text.
void SetSel(TEdit& e, int anchor, int caret) {
  e.anchor = std::clamp(anchor, 0, e.Len());
  e.caret = std::clamp(caret, 0, e.Len());
  // never between the CR and LF of a break
  auto fix = [&](int& i) {
    // In "ab\r\ncd" the index 3 becomes 2, the end of the first line.
    if (i > 0 && i < e.Len() && e.text[size_t(i - 1)] == '\r' && e.text[size_t(i)] == '\n') --i;
  };
  fix(e.anchor);
  fix(e.caret);
}

// Copies the whole text and selection, so it must run before the edit it is meant to take back.
void SaveUndo(TEdit& e) {
  e.undoText = e.text;
  e.undoAnchor = e.anchor;
  e.undoCaret = e.caret;
  e.canUndo = true;
}

// Converts one code point to one code point, so the length stays the same and every index into the
// text remains valid.
std::u32string ApplyCase(const TEdit& e, std::u32string s) {
  DWORD st = e.Style();
  for (char32_t& c : s) {
    // towupper takes a wint_t, which has 16 bits on Windows; characters above that range are left
    // as they are instead of being cut.
    if ((st & ES_UPPERCASE) && c < 0x10000) c = char32_t(towupper(wint_t(c)));
    else if ((st & ES_LOWERCASE) && c < 0x10000) c = char32_t(towlower(wint_t(c)));
  }
  return s;
}

// Replaces the selection; the maximum length cuts what does not fit (whole code
// points, a CR LF never split). Answers whether anything changed.
bool ReplaceSel(TEdit& e, std::u32string s, bool undoable, bool typing = false) {
  // Comes before the room is counted, because a lone LF grows to two characters here.
  s = ApplyCase(e, NormalizeBreaks(s, e.Multi()));
  int a = e.SelMin(), b = e.SelMax();
  // The selection makes room for the new text: with a limit of 10, a length of 9 and 3 selected
  // there is room for 4. The result is negative when the text set earlier is already over the
  // limit.
  int room = e.limit - (e.Len() - (b - a));
  bool cut = false;
  if (int(s.size()) > std::max(room, 0)) {
    size_t keep = size_t(std::max(room, 0));
    // If only the CR of a pair would fit, it is left out as well.
    if (keep > 0 && s[keep - 1] == '\r' && keep < s.size() && s[keep] == '\n') --keep;
    s.resize(keep);
    cut = true;
  }
  // Nothing to insert and nothing to delete: the undo state, the modified flag and the typing
  // group stay untouched.
  if (s.empty() && a == b) {
    if (cut) NotifyParent(e.wnd, EN_MAXTEXT);
    return false;
  }
  // The first keystroke of a group saves the text and the following ones do not, so one undo takes
  // back the whole run of typing. Moving the caret ends the group.
  if (undoable && !(typing && e.typingGroup)) SaveUndo(e);
  // The saved text no longer precedes the present one, so undoing to it would also take back this
  // edit.
  if (!undoable) e.canUndo = false;
  e.typingGroup = typing;
  e.text.replace(size_t(a), size_t(b - a), s);
  TextChangedInternally(e);
  e.anchor = e.caret = a + int(s.size());
  e.modified = true;
  e.desiredX = -1;
  // The parent hears EN_UPDATE before the new text is drawn and EN_CHANGE after it. The text,
  // selection and flags are already final, so a handler that reads the edit sees the new state.
  NotifyParent(e.wnd, EN_UPDATE);
  ScrollCaret(e);
  NotifyParent(e.wnd, EN_CHANGE);
  if (cut) NotifyParent(e.wnd, EN_MAXTEXT);
  return true;
}

// Text that is set whole: a single line keeps its line breaks, so the text
// reads back as it was given (an in-place editor keeps a multi-line value);
// only typing and pasting stop at a break.
std::u32string SetTextForm(const TEdit& e, const std::u32string& s) {
  return ApplyCase(e, e.Multi() ? NormalizeBreaks(s, true) : s);
}

// Unlike ReplaceSel this ignores the length limit, and it ends with no undo, an unmodified text
// and the caret at the start.
void SetText(TEdit& e, const std::u32string& s) {
  e.text = SetTextForm(e, s);
  TextChangedInternally(e);
  e.anchor = e.caret = 0;
  e.xOffset = 0;
  e.firstLine = 0;
  e.canUndo = false;
  e.typingGroup = false;
  e.modified = false;
  NotifyParent(e.wnd, EN_UPDATE);
  ScrollCaret(e);
  NotifyParent(e.wnd, EN_CHANGE);
}

std::u32string SelectedText(const TEdit& e) { return e.text.substr(size_t(e.SelMin()), size_t(e.SelMax() - e.SelMin())); }

void Copy(TEdit& e) {
  // With nothing selected the clipboard keeps what it holds.
  if (e.password || e.SelMin() == e.SelMax()) return;  // a password never leaves the edit
  ClipboardSetText(Encode(SelectedText(e)));
}

void Paste(TEdit& e) {
  if (e.ReadOnly()) return;
  String t;
  if (!ClipboardGetText(t)) return;
  // A false answer can also mean that the clipboard text was empty, so the beep is kept for an
  // edit that is full.
  if (!ReplaceSel(e, DecodeText(t), true)) {
    if (e.Len() >= e.limit) MessageBeep(0);
  }
}

void Undo(TEdit& e) {
  if (!e.canUndo || e.ReadOnly()) return;
  // After the swap undoText holds the text just left, and below it gets that text's selection.
  // canUndo stays set, so the next call brings it back.
  std::swap(e.text, e.undoText);
  int a = e.anchor, c = e.caret;
  TextChangedInternally(e);
  // Must follow the swap, since SetSel clamps to the length of the text now in place.
  SetSel(e, e.undoAnchor, e.undoCaret);
  e.undoAnchor = a;
  e.undoCaret = c;
  e.typingGroup = false;
  e.modified = true;
  NotifyParent(e.wnd, EN_UPDATE);
  ScrollCaret(e);
  NotifyParent(e.wnd, EN_CHANGE);
}

int PrevChar(TEdit& e, int i) {
  if (i <= 0) return 0;
  // A CR LF is one step, so neither the arrow keys nor Backspace can stop inside it.
  if (i >= 2 && e.text[size_t(i - 1)] == '\n' && e.text[size_t(i - 2)] == '\r') return i - 2;
  return i - 1;
}

int NextChar(TEdit& e, int i) {
  if (i >= e.Len()) return e.Len();
  if (e.text[size_t(i)] == '\r' && i + 1 < e.Len() && e.text[size_t(i + 1)] == '\n') return i + 2;
  return i + 1;
}

// Goes back over separators first and then over the word, ending at its first character: from the
// end of "foo bar" it answers 4.
int PrevWord(TEdit& e, int i) {
  while (i > 0 && !IsWordChar(e.text[size_t(i - 1)])) i = PrevChar(e, i);
  while (i > 0 && IsWordChar(e.text[size_t(i - 1)])) --i;
  return i;
}

// Goes over the rest of the word and the separators behind it to the start of the next word: from
// 0 in "foo, bar" it answers 5.
int NextWord(TEdit& e, int i) {
  while (i < e.Len() && IsWordChar(e.text[size_t(i)])) ++i;
  while (i < e.Len() && !IsWordChar(e.text[size_t(i)])) i = NextChar(e, i);
  return i;
}

// Without extend the anchor follows the caret and the selection is gone. Ending the typing group
// makes the next keystroke a new undo step.
void MoveCaret(TEdit& e, int to, bool extend) {
  int anchor = extend ? e.anchor : to;
  SetSel(e, anchor, to);
  e.typingGroup = false;
  ScrollCaret(e);
}

// Answers true when the key is used up, and false to pass it to the default window procedure.
bool KeyDown(TEdit& e, Word vk) {
  bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  auto& ls = Lines(e);
  int li = LineFromChar(e, e.caret);
  auto vertical = [&](int delta) {
    if (!e.Multi()) return;
    // Taken only by the first vertical move. Going from a long line through a short one to another
    // long one therefore returns to the original column.
    if (e.desiredX < 0) e.desiredX = PosFromChar(e, e.caret).X;
    int target = std::clamp(li + delta, 0, int(ls.size()) - 1);
    // The top of the target line, which may lie above or below the window. CharFromPoint turns it
    // back into the same row, and MoveCaret then scrolls there.
    int y = FormatRect(e).Top + (target - e.firstLine) * FontHeight(e);
    int keep = e.desiredX;
    MoveCaret(e, CharFromPoint(e, {keep, y}), shift);
    e.desiredX = keep;
  };
  switch (vk) {
    case VK_LEFT:
      // With a selection and no Shift the key only drops the selection, leaving the caret at the
      // side of the arrow.
      if (!shift && e.anchor != e.caret) MoveCaret(e, e.SelMin(), false);
      else MoveCaret(e, ctrl ? PrevWord(e, e.caret) : PrevChar(e, e.caret), shift);
      e.desiredX = -1;
      return true;
    case VK_RIGHT:
      if (!shift && e.anchor != e.caret) MoveCaret(e, e.SelMax(), false);
      else MoveCaret(e, ctrl ? NextWord(e, e.caret) : NextChar(e, e.caret), shift);
      e.desiredX = -1;
      return true;
    case VK_HOME:
      // Home goes to the start of the display line, which in a wrapped memo need not be the start
      // of the paragraph.
      MoveCaret(e, ctrl ? 0 : ls[size_t(li)].start, shift);
      e.desiredX = -1;
      return true;
    case VK_END:
      MoveCaret(e, ctrl ? e.Len() : ls[size_t(li)].start + ls[size_t(li)].len, shift);
      e.desiredX = -1;
      return true;
    case VK_UP: vertical(-1); return true;
    case VK_DOWN: vertical(1); return true;
    // Paging moves the caret by a window of lines; the view follows only through ScrollCaret.
    case VK_PRIOR: vertical(-VisibleLines(e)); return true;
    case VK_NEXT: vertical(VisibleLines(e)); return true;
    case VK_DELETE:
      if (shift) {
        SendMessage(e.wnd, WM_CUT, 0, 0);  // may free e
        return true;
      }
      if (e.ReadOnly()) return true;
      if (e.anchor == e.caret) {
        int to = ctrl ? NextWord(e, e.caret) : NextChar(e, e.caret);
        if (to == e.caret) return true;
        // The character to delete becomes the selection that ReplaceSel removes. SaveUndo records
        // that selection, so undoing brings the character back selected.
        e.anchor = to;
      }
      // Not marked as typing, so each Delete is an undo step of its own.
      ReplaceSel(e, U"", true);
      return true;
    case VK_INSERT:
      if (ctrl) SendMessage(e.wnd, WM_COPY, 0, 0);
      else if (shift) SendMessage(e.wnd, WM_PASTE, 0, 0);
      return true;
    default:
      return false;
  }
}

// Takes the characters of WM_CHAR, where Ctrl with a letter arrives as the control codes 1 to 26.
void Char(TEdit& e, char32_t c) {
  switch (c) {
    case 1:  // Ctrl+A
      SetSel(e, 0, e.Len());
      ScrollCaret(e);
      return;
    // the clipboard keys go to the window as messages, so a window that
    // subclasses the edit decides what copying, cutting, pasting and undoing do
    case 3: SendMessage(e.wnd, WM_COPY, 0, 0); return;
    case 22: SendMessage(e.wnd, WM_PASTE, 0, 0); return;
    case 24: SendMessage(e.wnd, WM_CUT, 0, 0); return;
    case 26: SendMessage(e.wnd, WM_UNDO, 0, 0); return;
    case 8:  // backspace
      if (e.ReadOnly()) return;
      if (e.anchor == e.caret) {
        int from = PrevChar(e, e.caret);
        if (from == e.caret) return;
        e.anchor = from;
      }
      // Marked as typing, so corrections made while typing belong to the same undo step as the
      // typed text.
      ReplaceSel(e, U"", true, true);
      return;
    default: break;
  }
  if (e.ReadOnly()) {
    MessageBeep(0);
    return;
  }
  std::u32string s;
  if (c == '\r' || c == '\n') {
    if (!e.Multi()) {
      MessageBeep(0);
      return;
    }
    s = U"\r\n";
  } else if (c == '\t') {
    if (!e.Multi()) return;
    s = U"\t";
  } else if (c < 0x20 || c == 0x7F || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    // Other control characters and values that are not valid code points are ignored without a
    // beep, and so never reach the text.
    return;
  } else {
    // Restricts typed characters only; pasted, replaced or set text is not checked against
    // ES_NUMBER.
    if ((e.Style() & ES_NUMBER) && !(c >= '0' && c <= '9')) {
      MessageBeep(0);
      return;
    }
    s = std::u32string(1, c);
  }
  // A typed character that changes nothing means that the limit leaves no room for it.
  if (!ReplaceSel(e, s, true, true)) {
    MessageBeep(0);
  }
}

// A new case style converts the text at once, as setting the text again
// would; a new alignment places the line again.
void StyleChanged(TEdit& e) {
  // The conversion keeps the length, so the selection needs no adjustment.
  std::u32string cased = ApplyCase(e, e.text);
  bool changed = cased != e.text;
  if (changed) {
    e.text = std::move(cased);
    NotifyParent(e.wnd, EN_UPDATE);
  }
  // Done even when no letter changed, as the new style may alter the alignment or the wrapping.
  TextChangedInternally(e);
  ScrollCaret(e);
  if (changed) NotifyParent(e.wnd, EN_CHANGE);
}

// ---------------------------------------------------------------- painting

void Paint(TEdit& e, HDC dc) {
  TRect client;
  GetClientRect(e.wnd, client);
  bool enabled = IsWindowEnabled(e.wnd);
  bool stat = e.ReadOnly() || !enabled;
  HBRUSH back = ControlColors(e.wnd, dc, stat ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT, COLOR_WINDOWTEXT,
                              stat ? COLOR_BTNFACE : COLOR_WINDOW);
  // Comes after ControlColors, so a disabled edit is grey whatever text colour was chosen there.
  if (!enabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  if (e.font) SelectObject(dc, e.font);
  FillRect(dc, client, back);
  // Remembered because drawing a selection changes the colour, and the next line must start from
  // the normal one.
  COLORREF textColor = GetTextColor(dc);
  TRect fr = FormatRect(e);
  int saved = SaveDC(dc);
  // Keeps lines out of the space above the formatting rectangle. At the sides the limit is the
  // client area, so scrolled text may run through the margins.
  IntersectClipRect(dc, client.Left, std::max(client.Top, fr.Top), client.Right, client.Bottom);
  SetBkMode(dc, TRANSPARENT);
  auto& ls = Lines(e);
  int lh = FontHeight(e);
  // Without the focus the selection is hidden unless ES_NOHIDESEL asks for it, so a focus change
  // has to repaint.
  bool showSel = e.anchor != e.caret && (e.focused || (e.Style() & ES_NOHIDESEL));
  int first = e.Multi() ? e.firstLine : 0;
  // The additional line covers one that is only partly visible at the bottom.
  int last = e.Multi() ? std::min(int(ls.size()) - 1, first + (client.Height() - fr.Top) / lh + 1) : 0;
  for (int li = first; li <= last && li < int(ls.size()); ++li) {
    const TLine& l = ls[size_t(li)];
    int y = fr.Top + (li - first) * lh;
    if (l.len == 0) continue;
    const auto& pos = Positions(e, l.start, l.len);
    int x = LineOriginX(e, l);
    // the visible characters of the line
    int k0 = 0, k1 = l.len;
    if (l.len > kWholeLineDraw) {
      while (k0 < l.len && x + pos[size_t(k0 + 1)] < client.Left) ++k0;
      k1 = k0;
      while (k1 < l.len && x + pos[size_t(k1)] <= client.Right) ++k1;
    }
    std::u32string run = DisplayRun(e, l.start, l.len);
    SetTextColor(dc, textColor);
    DrawRun(dc, x, y, run, pos, k0, k1, nullptr);
    if (showSel) {
      // The part of the selection on this line, relative to its start. A selected line break has
      // no width and gets no highlight.
      int a = std::max(e.SelMin() - l.start, 0), b = std::min(e.SelMax() - l.start, l.len);
      if (a < b) {
        TRect sr(x + pos[size_t(a)], y, x + pos[size_t(b)], y + lh);
        FillRect(dc, sr, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        // The same characters are drawn a second time over the highlight and clipped to it. The
        // glyphs keep their places, and one cut by the selection's edge shows both colours.
        DrawRun(dc, x, y, run, pos, k0, k1, &sr);
      }
    }
  }
  RestoreDC(dc, saved);
}

// ---------------------------------------------------------------- the default context menu

// Undo, cut, copy, paste, delete and select all, enabled as they would act now.
// The commands reach the edit as messages, so a window that handles them
// itself (a read-only or password edit, an in-place editor) decides.
void ContextMenu(TEdit& e, LPARAM l) {
  // Static, so the menu outlives this call; the next context menu replaces it.
  static std::unique_ptr<TPopupMenu> menu;
  menu = std::make_unique<TPopupMenu>(nullptr);
  HWND wnd = e.wnd;
  // The handlers hold the window handle and not the TEdit, and check it when clicked, because the
  // edit may be destroyed while the menu is open.
  auto send = [wnd](UINT msg, WPARAM w = 0, LPARAM lp = 0) {
    return [wnd, msg, w, lp](TObject*) {
      if (IsWindow(wnd)) SendMessage(wnd, msg, w, lp);
    };
  };
  bool sel = e.anchor != e.caret, ro = e.ReadOnly(), pw = e.password != 0;
  String clip;
  bool canPaste = !ro && ClipboardGetText(clip) && !clip.empty();
  struct TDef {
    const char* caption;
    TNotifyEvent click;
    bool enabled;
  };
  const TDef defs[] = {
      {"&Undo", send(EM_UNDO), e.canUndo && !ro},
      {"-", nullptr, true},
      {"Cu&t", send(WM_CUT), sel && !ro && !pw},
      {"&Copy", send(WM_COPY), sel && !pw},
      {"&Paste", send(WM_PASTE), canPaste},
      {"&Delete", send(WM_CLEAR), sel && !ro},
      {"-", nullptr, true},
      {"Select &All", send(EM_SETSEL, 0, -1), !(e.SelMin() == 0 && e.SelMax() == e.Len())},
  };
  for (const TDef& d : defs) {
    TMenuItem* it = TMenuItem::Create(d.caption, d.click);
    it->Enabled = d.enabled;
    menu->Items().Add(it);
  }
  TPoint at = LParamToPoint(l);
  // The value -1 instead of a point means that the menu was asked for with the keyboard.
  if (l == -1) {
    // from the keyboard: at the caret
    at = PosFromChar(e, e.caret);
    at.Y += FontHeight(e);
    ClientToScreen(e.wnd, at);
  }
  if (GetFocus() != wnd) SetFocus(wnd);
  menu->Popup(at.X, at.Y);
}

// ---------------------------------------------------------------- the window procedure

LRESULT Scroll(TEdit& e, bool vert, int code, int thumb) {
  if (vert) {
    int vis = VisibleLines(e), count = int(Lines(e).size());
    int line = e.firstLine;
    switch (code) {
      case SB_LINEUP: --line; break;
      case SB_LINEDOWN: ++line; break;
      case SB_PAGEUP: line -= vis; break;
      case SB_PAGEDOWN: line += vis; break;
      case SB_TOP: line = 0; break;
      case SB_BOTTOM: line = count - vis; break;
      case SB_THUMBTRACK: case SB_THUMBPOSITION: line = thumb; break;
      default: return 0;
    }
    // the bar ends with the last line at the bottom: no scrolling text out of sight
    line = std::clamp(line, 0, std::max(0, count - vis));
    int moved = line - e.firstLine;
    if (moved) {
      e.firstLine = line;
      NotifyParent(e.wnd, EN_VSCROLL);
      Redraw(e);
    }
    return moved;
  }
  int step = std::max(1, FontHeight(e) / 2), page = std::max(1, FormatRect(e).Width());
  int x = e.xOffset;
  switch (code) {
    case SB_LINELEFT: x -= step; break;
    case SB_LINERIGHT: x += step; break;
    case SB_PAGELEFT: x -= page; break;
    case SB_PAGERIGHT: x += page; break;
    case SB_LEFT: x = 0; break;
    case SB_THUMBTRACK: case SB_THUMBPOSITION: x = thumb; break;
    default: return 0;
  }
  // Bounded only on the left here; the range set in UpdateScrollBars limits dragging to the right.
  x = std::max(0, x);
  if (x != e.xOffset) {
    e.xOffset = x;
    NotifyParent(e.wnd, EN_HSCROLL);
    Redraw(e);
  }
  return 0;
}

LRESULT EditProc(HWND wnd, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_NCCREATE) {
    auto st = std::make_unique<TEdit>();
    // Has to be set before SetTextForm below, which reads the window's style through it.
    st->wnd = wnd;
    DWORD style = DWORD(GetWindowLongPtr(wnd, GWL_STYLE));
    if ((style & ES_PASSWORD) && !(style & ES_MULTILINE)) st->password = '*';
    st->hasV = (style & WS_VSCROLL) != 0;
    st->hasH = (style & WS_HSCROLL) != 0;
    auto* cs = reinterpret_cast<TCreateStruct*>(l);
    // The initial text is stored directly, without the notifications that SetText sends.
    if (cs && cs->lpszName) st->text = SetTextForm(*st, DecodeText(cs->lpszName));
    States()[wnd] = std::move(st);
    return DefWindowProc(wnd, msg, w, l);
  }
  // Messages that arrive before the state exists or after it is gone get the default handling.
  TEdit* ep = State(wnd);
  if (!ep) return DefWindowProc(wnd, msg, w, l);
  TEdit& e = *ep;
  switch (msg) {
    case WM_NCDESTROY:
      if (e.focused) DestroyCaret();
      // Frees the state, so e must not be used after this line.
      States().erase(wnd);
      return DefWindowProc(wnd, msg, w, l);
    // Counts UTF-8 bytes, as WM_GETTEXT copies them, and not characters.
    case WM_GETTEXTLENGTH: return LRESULT(Encode(e.text).size());
    case WM_GETTEXT: {
      if (!w || !l) return 0;
      String s = Encode(e.text);
      // w is the size of the buffer in bytes with the terminator. With w = 2 and a text of one
      // two-byte character, n starts at 1, falls inside the character and goes back to 0, giving
      // an empty string.
      size_t n = std::min(size_t(w) - 1, s.size());
      while (n > 0 && n < s.size() && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;  // whole characters
      std::copy(s.begin(), s.begin() + long(n), reinterpret_cast<char*>(l));
      reinterpret_cast<char*>(l)[n] = 0;
      return LRESULT(n);
    }
    case WM_SETTEXT:
      SetText(e, DecodeText(reinterpret_cast<const char*>(l)));
      return TRUE;
    case WM_SETFONT: {
      HFONT font = reinterpret_cast<HFONT>(w);
      TLogFont desc;
      bool known = font && GetObjectLogFont(font, desc);
      // owners often hand over a new font object made from the same description
      // (on every change of their state): it measures the same, so the lines
      // and measured runs stay valid
      bool same = known && e.fontKnown && EditSameFontDescription(desc, e.fontDesc);
      // Moves the cache over to the new handle before e.font changes; otherwise Positions would
      // see another font and measure everything again.
      if (same && e.posCacheFont == e.font) e.posCacheFont = font;
      e.font = font;
      e.fontKnown = known;
      if (known) e.fontDesc = desc;
      if (!same) TextChangedInternally(e);
      if (e.focused) {
        // The caret is as high as a line, so a focused edit needs a new one for the new font.
        CreateCaret(wnd, nullptr, 1, FontHeight(e));
        ShowCaret(wnd);
      }
      if (l) ScrollCaret(e);
      return 0;
    }
    case WM_GETFONT: return LRESULT(e.font);
    case WM_GETDLGCODE: {
      LRESULT r = DLGC_HASSETSEL | DLGC_WANTCHARS | DLGC_WANTARROWS;
      // Makes a dialog leave Enter and Tab to a memo instead of using them for its buttons and
      // focus order.
      if (e.Multi()) r |= DLGC_WANTALLKEYS;
      return r;
    }
    case WM_ERASEBKGND: return 1;  // the painting fills the whole client area
    case WM_PAINT: {
      TPaintStruct ps;
      // A caller may pass a device context of its own to be painted into; BeginPaint and EndPaint
      // are then left out.
      HDC dc = w ? reinterpret_cast<HDC>(w) : BeginPaint(wnd, ps);
      Paint(e, dc);
      if (!w) EndPaint(wnd, ps);
      return 0;
    }
    case WM_SIZE:
      // a single line's layout and measured runs do not depend on the width
      if (e.Multi()) TextChangedInternally(e);
      ScrollCaret(e);
      return DefWindowProc(wnd, msg, w, l);
    case WM_ENABLE:
      TextChangedInternally(e);
      Redraw(e);
      return 0;
    case WM_STYLECHANGED:
      StyleChanged(e);
      return 0;
    case WM_SETFOCUS:
      // Set first, because UpdateCaret does nothing for an edit without the focus.
      e.focused = true;
      CreateCaret(wnd, nullptr, 1, FontHeight(e));
      UpdateCaret(e);
      ShowCaret(wnd);
      InvalidateRect(wnd, nullptr, false);
      NotifyParent(wnd, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      e.focused = false;
      e.selecting = false;
      DestroyCaret();
      InvalidateRect(wnd, nullptr, false);
      NotifyParent(wnd, EN_KILLFOCUS);
      return 0;
    case WM_SETCURSOR:
      if (LOWORD(uintptr_t(l)) == HTCLIENT) {
        ::SetCursor(LoadCursor(nullptr, IDC_IBEAM));
        return TRUE;
      }
      return DefWindowProc(wnd, msg, w, l);
    case WM_KEYDOWN:
      if (KeyDown(e, Word(w))) return 0;
      return DefWindowProc(wnd, msg, w, l);
    case WM_CHAR:
    case WM_IME_CHAR:
      Char(e, char32_t(w));
      return 0;
    case WM_LBUTTONDOWN: {
      if (GetFocus() != wnd) SetFocus(wnd);
      // Changing the focus runs handlers of other windows, which may destroy this edit, so its
      // state is looked up again before e is used.
      if (!IsWindow(wnd) || !State(wnd)) return 0;
      int i = CharFromPoint(e, LParamToPoint(l));
      MoveCaret(e, i, (w & MK_SHIFT) != 0);
      e.desiredX = -1;
      e.selecting = true;
      // Keeps the mouse messages coming while the selection is dragged outside the window.
      SetCapture(wnd);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (e.selecting && (w & MK_LBUTTON)) {
        int i = CharFromPoint(e, LParamToPoint(l));
        // Most mouse moves stay at the same boundary and need no redraw.
        if (i != e.caret) MoveCaret(e, i, true);
      }
      return 0;
    case WM_LBUTTONUP:
      if (e.selecting) {
        e.selecting = false;
        if (GetCapture() == wnd) ReleaseCapture();
      }
      return 0;
    case WM_LBUTTONDBLCLK: {
      int i = CharFromPoint(e, LParamToPoint(l));
      int a = i, b = i;
      // The word to the right of the boundary is preferred, then the one to the left. In "foo bar"
      // boundary 3 has a space on its right, so "foo" is selected. Between two separators the
      // selection is empty.
      if (i < e.Len() && IsWordChar(e.text[size_t(i)])) {
        while (a > 0 && IsWordChar(e.text[size_t(a - 1)])) --a;
        while (b < e.Len() && IsWordChar(e.text[size_t(b)])) ++b;
      } else if (i > 0 && IsWordChar(e.text[size_t(i - 1)])) {
        while (a > 0 && IsWordChar(e.text[size_t(a - 1)])) --a;
      }
      SetSel(e, a, b);
      ScrollCaret(e);
      return 0;
    }
    case WM_CAPTURECHANGED:
      e.selecting = false;
      return 0;
    case WM_MOUSEWHEEL:
      if (e.Multi()) {
        // One notch forward is a delta of 120 and gives -3, three lines up.
        int lines = -GET_WHEEL_DELTA_WPARAM(w) / WHEEL_DELTA * 3;
        for (int i = 0; i < std::abs(lines); ++i) Scroll(e, true, lines < 0 ? SB_LINEUP : SB_LINEDOWN, 0);
        return 0;
      }
      return DefWindowProc(wnd, msg, w, l);
    case WM_VSCROLL:
    case WM_HSCROLL: {
      int code = LOWORD(w);
      int thumb = HIWORD(w);
      if (code == SB_THUMBTRACK || code == SB_THUMBPOSITION)
        thumb = SentThumbPosition(wnd, msg == WM_VSCROLL ? SB_VERT : SB_HORZ, w);
      Scroll(e, msg == WM_VSCROLL, code, thumb);
      return 0;
    }
    case WM_CUT:
      // Copy refuses a password, so cutting one would only lose the text; the whole command is
      // therefore ignored.
      if (!e.ReadOnly() && !e.password) {
        Copy(e);
        ReplaceSel(e, U"", true);
      }
      return 0;
    case WM_CONTEXTMENU:
      ContextMenu(e, l);
      return 0;
    case WM_COPY: Copy(e); return 0;
    case WM_PASTE: Paste(e); return 0;
    case WM_CLEAR:
      if (!e.ReadOnly()) ReplaceSel(e, U"", true);
      return 0;
    case WM_UNDO:
    case EM_UNDO:
      if (!e.canUndo) return FALSE;
      Undo(e);
      return TRUE;
    case EM_CANUNDO: return e.canUndo ? TRUE : FALSE;
    case EM_EMPTYUNDOBUFFER:
      e.canUndo = false;
      e.typingGroup = false;
      return 0;
    case EM_GETSEL: {
      if (w) *reinterpret_cast<uint32_t*>(w) = uint32_t(e.SelMin());
      if (l) *reinterpret_cast<uint32_t*>(l) = uint32_t(e.SelMax());
      // The packed answer has 16 bits for each end and stops at 0xFFFF; the pointers above receive
      // the full values.
      return MAKELONG(Word(std::min(e.SelMin(), 0xFFFF)), Word(std::min(e.SelMax(), 0xFFFF)));
    }
    case EM_SETSEL: {
      int a = int(intptr_t(w)), b = int(l);
      int oldAnchor = e.anchor, oldCaret = e.caret;
      // A start of -1 only removes the selection and leaves the caret where it is.
      if (a == -1) {
        SetSel(e, e.caret, e.caret);
      } else {
        // Any other negative value stands for the end of the text, so 0 and -1 select everything.
        if (a < 0) a = e.Len();
        if (b < 0) b = e.Len();
        SetSel(e, a, b);
      }
      e.typingGroup = false;
      e.desiredX = -1;
      // the selection it already has draws nothing new
      ScrollCaret(e, e.anchor != oldAnchor || e.caret != oldCaret);
      return 0;
    }
    case EM_REPLACESEL:
      ReplaceSel(e, DecodeText(reinterpret_cast<const char*>(l)), w != 0);
      return 0;
    case EM_SCROLLCARET:
      ScrollCaret(e);
      return TRUE;
    case EM_POSFROMCHAR: {
      int i = int(intptr_t(w));
      if (i < 0 || i >= e.Len()) return -1;
      TPoint p = PosFromChar(e, i);
      return LRESULT(MAKELONG(Word(p.X), Word(p.Y)));
    }
    case EM_CHARFROMPOS: {
      int line = 0;
      int i = CharFromPoint(e, LParamToPoint(l), &line);
      return LRESULT(uint32_t(MAKELONG(Word(std::min(i, 0xFFFF)), Word(std::min(line, 0xFFFF)))));
    }
    case EM_GETLINECOUNT: return LRESULT(Lines(e).size());
    case EM_LINEINDEX: {
      int li = int(intptr_t(w));
      // A negative line number asks for the line of the caret.
      if (li < 0) li = LineFromChar(e, e.caret);
      if (li >= int(Lines(e).size())) return -1;
      return Lines(e)[size_t(li)].start;
    }
    case EM_LINELENGTH: {
      int i = int(intptr_t(w));
      if (i < 0) {
        // the unselected characters on the lines the selection touches
        const auto& ls = Lines(e);
        const TLine& a = ls[size_t(LineFromChar(e, e.SelMin()))];
        const TLine& b = ls[size_t(LineFromChar(e, e.SelMax()))];
        // With characters 2 to 5 of "hello world" selected this is 2 + (11 - 5) = 8.
        return (e.SelMin() - a.start) + (b.start + b.len - e.SelMax());
      }
      if (i > e.Len()) return 0;
      return Lines(e)[size_t(LineFromChar(e, i))].len;
    }
    case EM_LINEFROMCHAR: {
      int i = int(intptr_t(w));
      if (i < 0) i = e.anchor != e.caret ? e.SelMin() : e.caret;
      return LineFromChar(e, i);
    }
    case EM_GETLINE: {
      int li = int(w);
      if (!l || li < 0 || li >= int(Lines(e).size())) return 0;
      const TLine& ln = Lines(e)[size_t(li)];
      String s = Encode(e.text.substr(size_t(ln.start), size_t(ln.len)));
      char* buf = reinterpret_cast<char*>(l);
      // The caller passes the buffer's size in its first word, so it must be read before the copy
      // overwrites it.
      Word cap = *reinterpret_cast<Word*>(buf);
      size_t n = std::min<size_t>(cap, s.size());
      while (n > 0 && n < s.size() && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
      std::copy(s.begin(), s.begin() + long(n), buf);
      // The number of bytes copied; no terminator is written.
      return LRESULT(n);
    }
    case EM_GETFIRSTVISIBLELINE:
      if (e.Multi()) return e.firstLine;
      return CharFromPoint(e, {FormatRect(e).Left, 0});
    case EM_LINESCROLL: {
      if (!e.Multi()) return FALSE;
      int lines = int(l), chars = int(intptr_t(w));
      int count = int(Lines(e).size());
      // Lets the last line become the top one, further than Scroll goes.
      int nl = std::clamp(e.firstLine + lines, 0, std::max(0, count - 1));
      TTextMetric tm;
      {
        TMeasureDC m(e.font);
        GetTextMetrics(m.dc(), tm);
      }
      int nx = WordWrap(e) ? 0 : std::max(0, e.xOffset + chars * tm.tmAveCharWidth);
      if (nl != e.firstLine || nx != e.xOffset) {
        if (nl != e.firstLine) NotifyParent(wnd, EN_VSCROLL);
        if (nx != e.xOffset) NotifyParent(wnd, EN_HSCROLL);
        e.firstLine = nl;
        e.xOffset = nx;
        Redraw(e);
      }
      return TRUE;
    }
    case EM_SCROLL: {
      if (!e.Multi()) return 0;
      int moved = int(Scroll(e, true, int(w), 0));
      // The low word is the signed number of lines moved and the high word 1 marks success.
      return LRESULT(MAKELONG(Word(int16_t(moved)), 1));
    }
    case EM_GETMODIFY: return e.modified ? TRUE : FALSE;
    case EM_SETMODIFY: e.modified = w != 0; return 0;
    case EM_LIMITTEXT:
      // Affects later input only; text already over the new limit stays as it is.
      e.limit = w == 0 ? kDefaultLimit : int(std::min<WPARAM>(w, kDefaultLimit));
      return 0;
    case EM_GETLIMITTEXT: return e.limit;
    case EM_SETPASSWORDCHAR: {
      if (e.Multi()) return 0;
      e.password = char32_t(w);
      DWORD st = e.Style();
      SetWindowLongPtr(wnd, GWL_STYLE, LONG_PTR(w ? (st | ES_PASSWORD) : (st & ~DWORD(ES_PASSWORD))));
      // The mask changes the width of every character, so the measured runs are dropped although
      // the text is the same.
      TextChangedInternally(e);
      ScrollCaret(e);
      return 0;
    }
    case EM_GETPASSWORDCHAR: return LRESULT(e.password);
    case EM_SETREADONLY: {
      DWORD st = e.Style();
      SetWindowLongPtr(wnd, GWL_STYLE, LONG_PTR(w ? (st | ES_READONLY) : (st & ~DWORD(ES_READONLY))));
      // A read-only edit is painted in other colours; its layout does not change.
      Redraw(e);
      return TRUE;
    }
    case EM_SETMARGINS: {
      int lo = LOWORD(uintptr_t(l)), hi = HIWORD(uintptr_t(l));
      int avg = 0;
      if (w == EC_USEFONTINFO || lo == EC_USEFONTINFO || hi == EC_USEFONTINFO) {
        TTextMetric tm;
        TMeasureDC m(e.font);
        GetTextMetrics(m.dc(), tm);
        avg = std::max(1, tm.tmAveCharWidth / 2);
      }
      int oldL = e.marginL, oldR = e.marginR;
      // As the whole wParam, EC_USEFONTINFO sets both margins; as one of the two values in lParam
      // it sets only that side, and only if its flag is given.
      if (w == EC_USEFONTINFO) {
        e.marginL = e.marginR = avg;
      } else {
        if (w & EC_LEFTMARGIN) e.marginL = lo == EC_USEFONTINFO ? avg : lo;
        if (w & EC_RIGHTMARGIN) e.marginR = hi == EC_USEFONTINFO ? avg : hi;
      }
      // owners set the same margins again at every resize: that lays out nothing anew
      if (e.marginL == oldL && e.marginR == oldR) return 0;
      TextChangedInternally(e);
      ScrollCaret(e);
      return 0;
    }
    case EM_GETMARGINS: return LRESULT(MAKELONG(Word(e.marginL), Word(e.marginR)));
    case EM_GETRECT:
      if (l) *reinterpret_cast<TRect*>(l) = FormatRect(e);
      return 0;
    case EM_SETRECT:
    case EM_SETRECTNP:
      // A null rectangle returns to the client area less the margins.
      e.haveRect = l != 0;
      if (l) e.rect = *reinterpret_cast<const TRect*>(l);
      TextChangedInternally(e);
      // EM_SETRECTNP differs only in not drawing; the new layout appears with the next redraw.
      if (msg == EM_SETRECT) ScrollCaret(e);
      return 0;
    default:
      return DefWindowProc(wnd, msg, w, l);
  }
}

}  // namespace

void RegisterEditClass() { RegisterControlClass("EDIT", EditProc, IDC_IBEAM); }

}  // namespace qmstd
