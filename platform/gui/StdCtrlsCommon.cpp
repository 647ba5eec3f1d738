// Measuring and colour helpers of the standard controls. Text is measured with
// the same font objects the device contexts draw with, through one text layout
// per run, so caret positions match the drawn glyphs.
#include <QFontMetrics>
#include <QTextLayout>

#include <mutex>
#include <unordered_map>

#include "private/DCInternal.h"
#include "StdCtrlsInternal.h"

namespace qmstd {

namespace {
// Runs up to this length are laid out whole, so kerning shows in the positions.
constexpr size_t kLayoutLimit = 2000;

// Editors made, scrolled and painted over and over measure the same short
// texts in the same few fonts; laying each out anew dominated making an editor.
// The positions of a text depend only on the font and the text, so short runs
// are kept process-wide (fonts are fully specified when made, so equal fonts
// lay out alike).
constexpr size_t kCachedRunLimit = 64;
constexpr size_t kCachedRunCount = 4096;

struct TRunKey {
  QFont font;
  std::u32string text;
  bool operator==(const TRunKey& o) const { return text == o.text && font == o.font; }
};
struct TRunKeyHash {
  size_t operator()(const TRunKey& k) const { return std::hash<std::u32string>()(k.text) ^ size_t(qHash(k.font)); }
};
struct TRunCache {
  std::mutex lock;
  std::unordered_map<TRunKey, std::vector<int>, TRunKeyHash> runs;
};
// never destroyed: fonts must not be released after the application is gone
TRunCache& RunCache() {
  static TRunCache* cache = new TRunCache;
  return *cache;
}

std::vector<int> LayoutPositions(const QFont& font, const std::u32string& text);
}  // namespace

std::vector<int> CharPositions(HDC dc, const std::u32string& text) {
  if (!dc || text.empty()) return std::vector<int>(text.size() + 1, 0);
  QFont font = qmgui::DCFont(dc);
  if (text.size() > kCachedRunLimit) return LayoutPositions(font, text);
  TRunCache& cache = RunCache();
  TRunKey key{font, text};
  {
    std::lock_guard<std::mutex> g(cache.lock);
    auto it = cache.runs.find(key);
    if (it != cache.runs.end()) return it->second;
  }
  std::vector<int> out = LayoutPositions(font, text);
  std::lock_guard<std::mutex> g(cache.lock);
  if (cache.runs.size() >= kCachedRunCount) cache.runs.clear();
  cache.runs.emplace(std::move(key), out);
  return out;
}

namespace {
std::vector<int> LayoutPositions(const QFont& font, const std::u32string& text) {
  std::vector<int> out(text.size() + 1, 0);
  if (text.size() > kLayoutLimit) {
    // a very long run: the sum of the characters' advances (no kerning), as
    // laying out the whole run would cost more than it is worth
    QFontMetrics fm(font);
    std::unordered_map<char32_t, int> advance;
    for (size_t i = 0; i < text.size(); ++i) {
      auto it = advance.find(text[i]);
      if (it == advance.end()) {
        char32_t c = text[i];
        it = advance.emplace(c, fm.horizontalAdvance(QString::fromUcs4(&c, 1))).first;
      }
      out[i + 1] = out[i] + it->second;
    }
    return out;
  }
  QString s = QString::fromUcs4(text.data(), qsizetype(text.size()));
  QTextLayout layout(s, font);
  QTextOption opt;
  opt.setWrapMode(QTextOption::NoWrap);
  layout.setTextOption(opt);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  layout.endLayout();
  if (!line.isValid()) return out;
  qsizetype u16 = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    u16 += text[i] > 0xFFFF ? 2 : 1;
    out[i + 1] = int(line.cursorToX(int(u16)) + 0.5);
  }
  // a position never goes back (mixed directions are drawn left to right here)
  for (size_t i = 1; i < out.size(); ++i) out[i] = std::max(out[i], out[i - 1]);
  return out;
}
}  // namespace

int LineHeight(HDC dc) {
  TTextMetric tm;
  GetTextMetrics(dc, tm);
  return std::max(1, tm.tmHeight);
}

namespace {
// One context serves every measurement with a font: making a context costs
// more than most measurements made with it. Each use selects its font and
// puts the one before back, so uses inside uses measure with their own.
HDC SharedMeasureDC() {
  static HDC dc = [] {
    HDC d = CreateCompatibleDC(nullptr);
    SelectObject(d, CreateBitmap(1, 1));
    SelectObject(d, GetStockObject(DEFAULT_GUI_FONT));
    return d;
  }();
  return dc;
}
}  // namespace

TMeasureDC::TMeasureDC(HFONT font) {
  if (font) {
    FDC = SharedMeasureDC();
    FOldFont = SelectObject(FDC, font);
    return;
  }
  // the context's own default font, as a new context has it
  FDC = CreateCompatibleDC(nullptr);
  FBitmap = CreateBitmap(1, 1);
  SelectObject(FDC, FBitmap);
}

TMeasureDC::~TMeasureDC() {
  if (!FBitmap) {
    SelectObject(FDC, FOldFont);
    return;
  }
  DeleteDC(FDC);
  DeleteObject(static_cast<void*>(FBitmap));
}

void NotifyParent(HWND wnd, Word code) {
  if (!(GetWindowLongPtr(wnd, GWL_STYLE) & WS_CHILD)) return;
  HWND parent = GetParent(wnd);
  if (!parent) return;
  SendMessage(parent, WM_COMMAND, MAKEWPARAM(int(GetWindowLongPtr(wnd, GWL_ID)), code), HandleToLParam(wnd));
}

HBRUSH ControlColors(HWND wnd, HDC dc, UINT ctlColorMsg, int textColorIndex, int backColorIndex) {
  SetTextColor(dc, GetSysColor(textColorIndex));
  SetBkColor(dc, GetSysColor(backColorIndex));
  HWND parent = (GetWindowLongPtr(wnd, GWL_STYLE) & WS_CHILD) ? GetParent(wnd) : nullptr;
  if (parent) {
    LRESULT r = SendMessage(parent, ctlColorMsg, WPARAM(dc), HandleToLParam(wnd));
    if (r) return reinterpret_cast<HBRUSH>(r);
  }
  return GetSysColorBrush(backColorIndex);
}

std::u32string DecodeText(const char* text) { return text ? Utf8ToUtf32(text) : std::u32string(); }

std::u32string DecodeText(const String& text) {
  size_t nul = text.find('\0');
  return Utf8ToUtf32(nul == String::npos ? std::string_view(text) : std::string_view(text).substr(0, nul));
}

void RegisterControlClass(const char* name, WNDPROC proc, int cursorId, UINT style) {
  TWndClass wc;
  if (GetClassInfo(name, wc)) return;
  wc.style = style;
  wc.lpfnWndProc = std::move(proc);
  wc.hCursor = LoadCursor(nullptr, cursorId);
  wc.hbrBackground = 0xFFFFFFFF;
  wc.lpszClassName = name;
  RegisterClass(wc);
}

char32_t AccelChar(const String& caption) {
  std::u32string s = Utf8ToUtf32(caption);
  for (size_t i = 0; i + 1 < s.size(); ++i) {
    if (s[i] != '&') continue;
    if (s[i + 1] == '&') {
      ++i;
      continue;
    }
    return s[i + 1] < 0x10000 ? char32_t(towupper(wint_t(s[i + 1]))) : s[i + 1];
  }
  return 0;
}

HBITMAP CopyBitmap(HBITMAP bitmap) {
  if (!bitmap) return nullptr;
  TSize sz = GetBitmapSize(bitmap);
  HBITMAP copy = CreateBitmap(sz.cx, sz.cy);
  HDC src = CreateCompatibleDC(nullptr), dst = CreateCompatibleDC(nullptr);
  SelectObject(src, bitmap);
  SelectObject(dst, copy);
  BitBlt(dst, 0, 0, sz.cx, sz.cy, src, 0, 0, SRCCOPY);
  DeleteDC(src);
  DeleteDC(dst);
  return copy;
}

}  // namespace qmstd
