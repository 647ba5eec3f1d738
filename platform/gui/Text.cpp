// Text output of the device contexts: ExtTextOut, tabbed text, text metrics and
// extents, justification and DrawText with its formatting flags.
#include <QFontMetrics>

#include "private/DCInternal.h"

using namespace qmgui;

namespace {

QString QStr(const String& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// The first count code points of a text (all when count is negative).
QString Prefix(const String& text, int count) {
  QString s = QStr(text);
  if (count < 0) return s;
  QString out;
  int n = 0;
  for (qsizetype i = 0; i < s.size() && n < count; ++i, ++n) {
    out += s[i];
    if (s[i].isHighSurrogate() && i + 1 < s.size()) out += s[++i];
  }
  return out;
}

// Code points of a Qt text, each as a string (surrogate pairs kept together).
std::vector<QString> CodePoints(const QString& s) {
  std::vector<QString> cps;
  for (qsizetype i = 0; i < s.size(); ++i) {
    if (s[i].isHighSurrogate() && i + 1 < s.size()) { cps.push_back(s.mid(i, 2)); ++i; }
    else cps.push_back(QString(s[i]));
  }
  return cps;
}

// Horizontal and vertical placement of a text output by the context's alignment.
QPoint AlignedOrigin(HDC dc, int x, int y, int width, const TMeasure& fm) {
  UINT a = dc->s.textAlign;
  if ((a & TA_CENTER) == TA_CENTER) x -= width / 2;
  else if (a & TA_RIGHT) x -= width;
  if ((a & TA_BASELINE) == TA_BASELINE) y -= fm.ascent();
  else if (a & TA_BOTTOM) y -= fm.height();
  return QPoint(x, y);
}

// Draws one run of text with the current colours at (x, y) (top of the cell).
// Widths per code point are given or measured; justification spreads the extra
// pixels of SetTextJustification over the spaces.
int DrawRun(HDC dc, TPainter& tp, const TMeasure& fm, int x, int y, const QString& s, const int* dx) {
  const bool justify = dc->s.justExtra != 0 && dc->s.justBreaks > 0;
  if (!dx && !justify) {
    tp.p.drawText(QPoint(x, y + fm.ascent()), s);
    return fm.horizontalAdvance(s);
  }
  std::vector<QString> cps = CodePoints(s);
  int cx = x, spaces = 0;
  // characters outside the clip are only stepped over (long lines stay cheap)
  QRect vis = tp.p.clipBoundingRect().toAlignedRect();
  int maxAdv = fm.maxWidth();
  for (size_t i = 0; i < cps.size(); ++i) {
    if (cx + maxAdv >= vis.left() && cx <= vis.right()) tp.p.drawText(QPoint(cx, y + fm.ascent()), cps[i]);
    int adv = dx ? dx[i] : fm.horizontalAdvance(cps[i]);
    if (justify && cps[i] == QStringLiteral(" ")) {
      // the extra pixels go to the first breaks, one more each where they do not divide
      int per = dc->s.justExtra / dc->s.justBreaks, rest = dc->s.justExtra % dc->s.justBreaks;
      adv += per + (spaces < rest ? 1 : 0);
      ++spaces;
    }
    cx += adv;
  }
  return cx - x;
}

int RunWidth(HDC dc, const TMeasure& fm, const QString& s, const int* dx) {
  int w = 0;
  if (dx) {
    size_t n = CodePoints(s).size();
    for (size_t i = 0; i < n; ++i) w += dx[i];
  } else {
    w = fm.horizontalAdvance(s);
  }
  if (dc->s.justBreaks > 0 && s.contains(' ')) w += dc->s.justExtra;
  return w;
}

}  // namespace

bool ExtTextOut(HDC dc, int x, int y, UINT options, const TRect* r, const String& text, const int* dx) {
  if (!dc) return false;
  QFont f = DCFont(dc);
  TMeasure fm(dc);
  QString s = QStr(text);
  int width = RunWidth(dc, fm, s, dx);
  QPoint o = AlignedOrigin(dc, x, y, width, fm);
  TPainter tp(dc, R2_COPYPEN);
  if (r && (options & ETO_CLIPPED)) tp.ClipTo(ToQ(*r));
  if (r && (options & ETO_OPAQUE)) tp.p.fillRect(ToQ(*r), ToQ(dc->s.bkColor));
  if (dc->s.bkMode == OPAQUE && !(r && (options & ETO_OPAQUE)) && !s.isEmpty())
    tp.p.fillRect(QRect(o.x(), o.y(), width, fm.height()), ToQ(dc->s.bkColor));
  if (!s.isEmpty()) {
    tp.p.setFont(f);
    tp.p.setPen(ToQ(dc->s.textColor));
    DrawRun(dc, tp, fm, o.x(), o.y(), s, dx);
  }
  return true;
}

bool TextOut(HDC dc, int x, int y, const String& text) { return ExtTextOut(dc, x, y, 0, nullptr, text, nullptr); }

bool GetTextExtentPoint32(HDC dc, const String& text, TSize& size) {
  if (!dc) return false;
  TMeasure fm(dc);
  size.cx = RunWidth(dc, fm, QStr(text), nullptr);
  size.cy = fm.height();
  return true;
}

bool GetTextExtentExPoint(HDC dc, const String& text, int maxExtent, int* fit, int* partialWidths, TSize& size) {
  if (!dc) return false;
  TMeasure fm(dc);
  QString s = QStr(text);
  std::vector<QString> cps = CodePoints(s);
  QString acc;
  int n = 0;
  bool stopped = false;
  for (size_t i = 0; i < cps.size(); ++i) {
    acc += cps[i];
    int w = fm.horizontalAdvance(acc);
    if (partialWidths) partialWidths[i] = w;
    if (!stopped && (maxExtent < 0 || w <= maxExtent)) n = int(i) + 1;
    else stopped = true;
  }
  if (fit) *fit = n;
  size.cx = fm.horizontalAdvance(s);
  size.cy = fm.height();
  return true;
}

bool GetTextMetrics(HDC dc, TTextMetric& tm) {
  if (!dc) return false;
  const TLogFont& lf = dc->s.font ? dc->s.font->lf : TLogFont();
  TMeasure fm(dc);
  tm = TTextMetric();
  tm.tmHeight = fm.height();
  tm.tmAscent = fm.ascent();
  tm.tmDescent = fm.descent();
  tm.tmInternalLeading = fm.Face().internalLeading;
  tm.tmExternalLeading = std::max(0, fm.leading());
  tm.tmAveCharWidth = fm.averageCharWidth();
  tm.tmMaxCharWidth = fm.maxWidth();
  tm.tmWeight = lf.lfWeight;
  tm.tmItalic = lf.lfItalic;
  tm.tmUnderlined = lf.lfUnderline;
  tm.tmStruckOut = lf.lfStrikeOut;
  tm.tmBreakChar = ' ';
  tm.tmDefaultChar = '?';
  // bit 0 set means a variable-pitch font, as the original's flag is inverted
  tm.tmPitchAndFamily = fm.Face().fixedPitch ? 0 : 1;
  return true;
}

bool GetCharWidth32(HDC dc, UINT first, UINT last, int* widths) {
  if (!dc || !widths || last < first) return false;
  TMeasure fm(dc);
  for (UINT c = first; c <= last; ++c) widths[c - first] = fm.charAdvance(char32_t(c));
  return true;
}

bool SetTextJustification(HDC dc, int extra, int breakCount) {
  if (!dc) return false;
  dc->s.justExtra = breakCount > 0 ? extra : 0;
  dc->s.justBreaks = std::max(breakCount, 0);
  return true;
}

UINT SetTextAlign(HDC dc, UINT align) {
  if (!dc) return 0xFFFFFFFF;
  UINT old = dc->s.textAlign;
  dc->s.textAlign = align;
  return old;
}
UINT GetTextAlign(HDC dc) { return dc ? dc->s.textAlign : 0xFFFFFFFF; }

// ---------------------------------------------------------------- tabbed text

namespace {
// The position of the next tab stop after x (relative to the origin).
int NextTabStop(int x, int tabCount, const int* tabStops, int defaultInterval) {
  if (tabCount <= 0 || !tabStops) return (x / defaultInterval + 1) * defaultInterval;
  if (tabCount == 1) {
    int iv = std::max(tabStops[0], 1);
    return (x / iv + 1) * iv;
  }
  for (int i = 0; i < tabCount; ++i)
    if (tabStops[i] > x) return tabStops[i];
  // past the last stop a tab moves on by one space's worth, as the original does
  return x;
}

// Lays a tabbed text out in runs: (x relative to the origin, run).
std::vector<std::pair<int, QString>> TabRuns(const TMeasure& fm, const QString& s, int tabCount,
                                             const int* tabStops, int originOffset, int& width) {
  std::vector<std::pair<int, QString>> runs;
  int defaultInterval = 8 * std::max(fm.averageCharWidth(), 1);
  int x = 0;
  for (const QString& part : s.split('\t')) {
    if (!runs.empty() || x != 0) {
      int stop = NextTabStop(x + originOffset, tabCount, tabStops, defaultInterval) - originOffset;
      x = stop > x ? stop : x + fm.horizontalAdvance(QStringLiteral(" "));
    }
    runs.emplace_back(x, part);
    x += fm.horizontalAdvance(part);
  }
  width = x;
  return runs;
}
}  // namespace

LONG TabbedTextOut(HDC dc, int x, int y, const String& text, int tabCount, const int* tabStops, int tabOrigin) {
  if (!dc) return 0;
  QFont f = DCFont(dc);
  TMeasure fm(dc);
  int width = 0;
  // the first run starts at x; tab stops count from tabOrigin
  auto runs = TabRuns(fm, QStr(text), tabCount, tabStops, x - tabOrigin, width);
  TPainter tp(dc, R2_COPYPEN);
  if (dc->s.bkMode == OPAQUE && width > 0) tp.p.fillRect(QRect(x, y, width, fm.height()), ToQ(dc->s.bkColor));
  tp.p.setFont(f);
  tp.p.setPen(ToQ(dc->s.textColor));
  for (auto& [rx, run] : runs)
    if (!run.isEmpty()) tp.p.drawText(QPoint(x + rx, y + fm.ascent()), run);
  return MAKELONG(Word(width), Word(fm.height()));
}

DWORD GetTabbedTextExtent(HDC dc, const String& text, int tabCount, const int* tabStops) {
  if (!dc) return 0;
  TMeasure fm(dc);
  int width = 0;
  TabRuns(fm, QStr(text), tabCount, tabStops, 0, width);
  return DWORD(uint32_t(MAKELONG(Word(width), Word(fm.height()))));
}

// ---------------------------------------------------------------- DrawText

namespace {

struct TTextLine {
  QString text;     // prefix characters removed
  int underline = -1;  // index in text of the character the prefix marks
};

// Removes prefix characters: "&&" is one "&", "&x" marks x.
TTextLine StripPrefix(const QString& s, UINT fmt) {
  TTextLine l;
  if (fmt & DT_NOPREFIX) { l.text = s; return l; }
  for (qsizetype i = 0; i < s.size(); ++i) {
    if (s[i] == '&' && i + 1 < s.size()) {
      ++i;
      if (s[i] != '&' && !(fmt & DT_HIDEPREFIX)) l.underline = int(l.text.size());
    } else if (s[i] == '&') {
      continue;  // a trailing prefix character shows nothing
    }
    l.text += s[i];
  }
  return l;
}

QString ExpandTabs(const TMeasure& fm, const QString& s, UINT fmt) {
  if (!(fmt & DT_EXPANDTABS) || !s.contains('\t')) return s;
  int chars = (fmt & DT_TABSTOP) ? int((fmt >> 8) & 0xFF) : 8;
  int interval = std::max(chars, 1) * std::max(fm.averageCharWidth(), 1);
  QString out;
  for (const QChar& c : s) {
    if (c != '\t') { out += c; continue; }
    int x = fm.horizontalAdvance(out);
    int target = (x / interval + 1) * interval;
    // spaces up to the stop (the last one may overshoot by less than a space)
    do out += ' '; while (fm.horizontalAdvance(out) < target);
  }
  return out;
}

// The largest n in [lo, hi] for which fits(n) holds, fits being true up to
// some n and false after it; lo when none does. Text widths grow with the
// length, so a search measures only a few prefixes of a long text.
template <class F> int LastFitting(int lo, int hi, F fits) {
  while (lo < hi) {
    int mid = lo + (hi - lo + 1) / 2;
    if (fits(mid)) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

// Offsets of the code-point boundaries of s: ends[k] is where the first k end.
std::vector<int> CodePointEnds(const QString& s) {
  std::vector<int> ends{0};
  for (qsizetype i = 0; i < s.size(); ++i) {
    if (s[i].isHighSurrogate() && i + 1 < s.size()) ++i;
    ends.push_back(int(i + 1));
  }
  return ends;
}

QString ElideEnd(const TMeasure& fm, const QString& s, int width) {
  if (fm.horizontalAdvance(s) <= width) return s;
  const QString dots = QStringLiteral("...");
  std::vector<int> ends = CodePointEnds(s);
  int n = LastFitting(0, int(ends.size()) - 1,
                      [&](int k) { return fm.horizontalAdvance(s.left(ends[size_t(k)]) + dots) <= width; });
  return s.left(ends[size_t(n)]) + dots;
}

// Cuts after the last whole word that fits before "..."; a first word too wide
// for that is cut between characters.
QString ElideWord(const TMeasure& fm, const QString& s, int width) {
  if (fm.horizontalAdvance(s) <= width) return s;
  const QString dots = QStringLiteral("...");
  // word ends: the positions before a space that follow a non-space
  std::vector<int> ends;
  for (qsizetype i = 1; i < s.size(); ++i)
    if (s[i] == ' ' && s[i - 1] != ' ') ends.push_back(int(i));
  int n = LastFitting(-1, int(ends.size()) - 1,
                      [&](int k) { return k >= 0 && fm.horizontalAdvance(s.left(ends[size_t(k)]) + dots) <= width; });
  return n >= 0 ? s.left(ends[size_t(n)]) + dots : ElideEnd(fm, s, width);
}

// Keeps the last path component and shortens what comes before it.
QString ElidePath(const TMeasure& fm, const QString& s, int width) {
  if (fm.horizontalAdvance(s) <= width) return s;
  qsizetype sep = std::max(s.lastIndexOf('\\'), s.lastIndexOf('/'));
  if (sep < 0) return ElideEnd(fm, s, width);
  QString tail = s.mid(sep);
  QString head = s.left(sep);
  const QString dots = QStringLiteral("...");
  std::vector<int> ends = CodePointEnds(head);
  // the longest start of the head (shorter than all of it) that fits before ".../name"
  auto fits = [&](int k) { return fm.horizontalAdvance(head.left(ends[size_t(k)]) + dots + tail) <= width; };
  int n = LastFitting(0, int(ends.size()) - 2, fits);
  if (n > 0 || fits(0)) return head.left(ends[size_t(n)]) + dots + tail;
  return ElideEnd(fm, dots + tail, width);
}

// Breaks a paragraph into lines no wider than width: at spaces; a word longer
// than a line is broken between characters only for edit-control formatting.
void WrapParagraph(const TMeasure& fm, const QString& para, int width, bool breakWords, std::vector<QString>& out) {
  if (para.isEmpty()) { out.push_back(QString()); return; }
  // break opportunities: before each space, and the end
  std::vector<int> breaks;
  for (qsizetype i = 0; i < para.size(); ++i)
    if (para[i] == ' ') breaks.push_back(int(i));
  breaks.push_back(int(para.size()));
  int pos = 0;
  const int size = int(para.size());
  while (pos < size) {
    // Only a bounded piece of the rest can share this line: measuring the whole rest for
    // every line made long texts quadratic. The piece doubles while it still fits, so runs
    // of zero-width characters never cut a line short.
    const int rest = size - pos;
    int reach = int(std::min<int64_t>(rest, 2 * int64_t(width) + 16));
    while (reach < rest && fm.horizontalAdvance(para.mid(pos, reach)) <= width)
      reach = int(std::min<int64_t>(rest, 2 * int64_t(reach)));
    int end;
    if (reach == rest && fm.horizontalAdvance(para.mid(pos)) <= width) {
      end = size;
    } else {
      // the breaks after pos within reach; the last one whose line fits
      auto first = std::upper_bound(breaks.begin(), breaks.end(), pos);
      auto beyond = std::upper_bound(first, breaks.end(), pos + reach);
      int count = int(beyond - first);
      auto lineTo = [&](int j) { return fm.horizontalAdvance(para.mid(pos, first[j] - pos)) <= width; };
      int j = LastFitting(-1, count - 1, [&](int k) { return k >= 0 && lineTo(k); });
      if (j >= 0) {
        end = first[j];
      } else if (breakWords) {
        // the first word alone is too wide: as many of its characters as fit, at least one
        QString word = para.mid(pos, std::min(first[0] - pos, reach));
        std::vector<int> ends = CodePointEnds(word);
        int n = LastFitting(1, int(ends.size()) - 1,
                            [&](int k) { return fm.horizontalAdvance(word.left(ends[size_t(k)])) <= width; });
        end = pos + ends[size_t(n)];
      } else {
        end = first[0];
      }
    }
    out.push_back(para.mid(pos, end - pos));
    pos = end;
    // the spaces at a break belong to no line
    while (pos < size && para[pos] == ' ') ++pos;
  }
}

}  // namespace

int DrawText(HDC dc, const String& text, int count, TRect& r, UINT fmt) {
  if (!dc) return 0;
  QFont f = DCFont(dc);
  TMeasure fm(dc);
  QString s = Prefix(text, count);
  int width = r.Width();
  int lineHeight = fm.height() + ((fmt & DT_EXTERNALLEADING) ? std::max(0, fm.leading()) : 0);

  // paragraphs, then lines
  std::vector<QString> paras;
  if (fmt & DT_SINGLELINE) {
    paras.push_back(s);
  } else {
    QString cur;
    for (qsizetype i = 0; i < s.size(); ++i) {
      if (s[i] == '\r' || s[i] == '\n') {
        paras.push_back(cur);
        cur.clear();
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
      } else {
        cur += s[i];
      }
    }
    paras.push_back(cur);
  }
  std::vector<TTextLine> lines;
  bool wrap = (fmt & DT_WORDBREAK) && !(fmt & DT_SINGLELINE);
  for (const QString& p : paras) {
    // prefix characters go before measuring; their mark moves with the line
    TTextLine tl = StripPrefix(p, fmt);
    QString expanded = ExpandTabs(fm, tl.text, fmt);
    if (expanded != tl.text) tl.underline = -1;
    if (!wrap) {
      lines.push_back({expanded, tl.underline});
      continue;
    }
    std::vector<QString> wrapped;
    WrapParagraph(fm, expanded, std::max(width, 1), (fmt & DT_EDITCONTROL) != 0, wrapped);
    qsizetype offset = 0;
    for (const QString& w : wrapped) {
      qsizetype at = expanded.indexOf(w, offset);
      if (at < 0) at = offset;
      int u = tl.underline >= at && tl.underline < at + w.size() ? int(tl.underline - at) : -1;
      lines.push_back({w, u});
      offset = at + w.size();
    }
  }
  if (s.isEmpty()) lines.assign(1, TTextLine());

  // with edit-control formatting a partly visible last line is not shown; with
  // an end ellipsis the last visible line tells that text is cut off
  if (wrap && !(fmt & DT_CALCRECT) && lines.size() > 1) {
    int visible = std::max(1, r.Height() / std::max(lineHeight, 1));
    if ((fmt & (DT_EDITCONTROL | DT_END_ELLIPSIS)) && int(lines.size()) > visible) {
      if (fmt & DT_END_ELLIPSIS) {
        QString rest;
        for (size_t i = size_t(visible) - 1; i < lines.size(); ++i) rest += (rest.isEmpty() ? "" : " ") + lines[i].text;
        lines[size_t(visible) - 1] = {ElideEnd(fm, rest, width), -1};
      }
      lines.resize(size_t(visible));
    }
  }
  // ellipses per line
  for (TTextLine& l : lines) {
    if (fm.horizontalAdvance(l.text) <= width) continue;
    QString e = (fmt & DT_PATH_ELLIPSIS) ? ElidePath(fm, l.text, width)
                : (fmt & DT_END_ELLIPSIS) ? ElideEnd(fm, l.text, width)
                : (fmt & DT_WORD_ELLIPSIS) ? ElideWord(fm, l.text, width) : l.text;
    if (e != l.text) {
      if (l.underline >= 0 && l.underline >= e.size() - 3) l.underline = -1;
      l.text = e;
    }
  }

  int textWidth = 0;
  for (const TTextLine& l : lines) textWidth = std::max(textWidth, fm.horizontalAdvance(l.text));
  int textHeight = int(lines.size()) * lineHeight;
  if (fmt & DT_CALCRECT) {
    r.Right = r.Left + (s.isEmpty() ? 0 : textWidth);
    r.Bottom = r.Top + textHeight;
    return textHeight;
  }

  int top = r.Top;
  if (fmt & DT_SINGLELINE) {
    if (fmt & DT_VCENTER) top = r.Top + (r.Height() - lineHeight) / 2;
    else if (fmt & DT_BOTTOM) top = r.Bottom - lineHeight;
  }
  if (s.isEmpty()) return lineHeight;

  TPainter tp(dc, R2_COPYPEN);
  if (!(fmt & DT_NOCLIP)) tp.ClipTo(ToQ(r));
  tp.p.setFont(f);
  QColor textColor = ToQ(dc->s.textColor);
  int y = top;
  for (const TTextLine& l : lines) {
    int lw = fm.horizontalAdvance(l.text);
    int x = r.Left;
    if (fmt & DT_CENTER) x = r.Left + (width - lw) / 2;
    else if (fmt & DT_RIGHT) x = r.Right - lw;
    if (dc->s.bkMode == OPAQUE && lw > 0) tp.p.fillRect(QRect(x, y, lw, lineHeight), ToQ(dc->s.bkColor));
    tp.p.setPen(textColor);
    if (!(fmt & DT_PREFIXONLY)) tp.p.drawText(QPoint(x, y + fm.ascent()), l.text);
    if (l.underline >= 0 && l.underline < l.text.size()) {
      int ux = x + fm.horizontalAdvance(l.text.left(l.underline));
      int uw = fm.horizontalAdvance(l.text.mid(l.underline, l.text[l.underline].isHighSurrogate() ? 2 : 1));
      tp.p.fillRect(QRect(ux, y + fm.ascent() + 1, uw, 1), textColor);
    }
    y += lineHeight;
  }
  return y - r.Top;
}
