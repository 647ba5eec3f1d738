// The edit and memo window class and the class library's edit controls.
#include "test_stdctrls_support.h"

#include "platform/gui/Clipbrd.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

using namespace guitest;
using namespace stdtest;

namespace {

class EditTest : public GuiTest {
protected:
  void SetUp() override {
    GuiTest::SetUp();
    RegisterTestClasses();
    RegisterStdControlClasses();
    font = CreateFontIndirect(lf);
    top = MakeTop(100, 100, 300, 200);
    ShowWindow(top, SW_SHOWNOACTIVATE);
  }
  void TearDown() override {
    GuiTest::TearDown();
    DeleteObject(static_cast<void*>(font));
  }
  HWND MakeEdit(DWORD style, int x = 10, int y = 10, int w = 120, int h = 20, const char* text = "") {
    HWND e = CreateWindowEx(0, "EDIT", text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, top);
    SendMessage(e, WM_SETFONT, WPARAM(font), 0);
    return e;
  }
  static std::pair<int, int> Sel(HWND e) {
    uint32_t a = 0, b = 0;
    SendMessage(e, EM_GETSEL, WPARAM(&a), LPARAM(&b));
    return {int(a), int(b)};
  }
  static void Type(HWND e, const std::u32string& s) {
    for (char32_t c : s) SendMessage(e, WM_CHAR, WPARAM(c), 0);
  }
  TLogFont lf = [] {
    TLogFont f;
    f.lfHeight = -13;
    f.lfFaceName = "Tahoma";
    return f;
  }();
  HFONT font = nullptr;
  HWND top = nullptr;
};

struct TStep {
  const char* what;
  std::function<void(HWND)> act;
  const char* text;
  int selStart, selEnd;
};

TEST_F(EditTest, KeysAndMessagesEditTheTextAndSelectionAsTyped) {
  HWND e = MakeEdit(ES_AUTOHSCROLL);
  SetFocus(e);
  auto key = [](Word vk, std::vector<Word> mods = {}) {
    return [vk, mods](HWND) {
      InputKeyStroke(vk, mods);
      Pump();
    };
  };
  auto chars = [](std::u32string s) { return [s](HWND w) { Type(w, s); }; };
  const std::vector<TStep> steps = {
      {"typing", chars(U"hello"), "hello", 5, 5},
      {"shift+home selects back to the start", key(VK_HOME, {VK_SHIFT}), "hello", 0, 5},
      {"typing replaces the selection", chars(U"J"), "J", 1, 1},
      {"undo brings back text and selection", [](HWND w) { SendMessage(w, EM_UNDO); }, "hello", 0, 5},
      {"undo again redoes", [](HWND w) { SendMessage(w, EM_UNDO); }, "J", 1, 1},
      {"backspace", chars(U"\b"), "", 0, 0},
      {"typing in groups for undo", chars(U"abc def"), "abc def", 7, 7},
      {"home", key(VK_HOME), "abc def", 0, 0},
      {"shift+end", key(VK_END, {VK_SHIFT}), "abc def", 0, 7},
      {"left collapses to the start", key(VK_LEFT), "abc def", 0, 0},
      {"ctrl+right jumps a word", key(VK_RIGHT, {VK_CONTROL}), "abc def", 4, 4},
      {"shift+right extends", key(VK_RIGHT, {VK_SHIFT}), "abc def", 4, 5},
      {"delete removes the selection", key(VK_DELETE), "abc ef", 4, 4},
      {"ctrl+a selects all", key('A', {VK_CONTROL}), "abc ef", 0, 6},
      {"EM_SETSEL -1 keeps only the caret", [](HWND w) { SendMessage(w, EM_SETSEL, WPARAM(-1), 0); }, "abc ef", 6, 6},
      {"EM_SETSEL with end -1 runs to the end", [](HWND w) { SendMessage(w, EM_SETSEL, 2, -1); }, "abc ef", 2, 6},
      {"EM_REPLACESEL", [](HWND w) { SendMessage(w, EM_REPLACESEL, 1, LPARAM("Z")); }, "abZ", 3, 3},
      {"control characters do not type", chars(std::u32string{U'\x02', U'\x1b'}), "abZ", 3, 3},
  };
  for (const TStep& s : steps) {
    s.act(e);
    EXPECT_EQ(GetWindowText(e), s.text) << s.what;
    EXPECT_EQ(Sel(e), std::make_pair(s.selStart, s.selEnd)) << s.what;
  }
}

TEST_F(EditTest, MaxLengthPasswordReadOnlyAndClipboard) {
  HWND e = MakeEdit(ES_AUTOHSCROLL);
  SendMessage(e, EM_LIMITTEXT, 5, 0);
  Type(e, U"abc");
  ClipboardSetText("123456789");
  SendMessage(e, WM_PASTE);
  EXPECT_EQ(GetWindowText(e), "abc12");  // what fits, counted in code points
  UINT beeps = GetMessageBeepCount();
  Type(e, U"x");
  EXPECT_EQ(GetWindowText(e), "abc12");
  EXPECT_GT(GetMessageBeepCount(), beeps);
  SendMessage(e, EM_LIMITTEXT, 3, 0);
  SetWindowText(e, "");
  ClipboardSetText("äöüß");
  SendMessage(e, WM_PASTE);
  EXPECT_EQ(GetWindowText(e), "äöü");

  // a password never goes to the clipboard
  HWND p = MakeEdit(ES_PASSWORD, 10, 40);
  EXPECT_EQ(SendMessage(p, EM_GETPASSWORDCHAR), LRESULT('*'));
  SetWindowText(p, "secret");
  ClipboardSetText("before");
  SendMessage(p, EM_SETSEL, 0, -1);
  SendMessage(p, WM_COPY);
  SendMessage(p, WM_CUT);
  EXPECT_EQ(Clipboard()->AsText(), "before");
  EXPECT_EQ(GetWindowText(p), "secret");

  // copy, cut and paste round trip; read-only refuses to change
  SetWindowText(e, "");
  SendMessage(e, EM_LIMITTEXT, 0, 0);
  SetWindowText(e, "one two");
  SendMessage(e, EM_SETSEL, 0, 3);
  SendMessage(e, WM_CUT);
  EXPECT_EQ(GetWindowText(e), " two");
  EXPECT_EQ(Clipboard()->AsText(), "one");
  SendMessage(e, EM_SETSEL, 4, 4);
  SendMessage(e, WM_PASTE);
  EXPECT_EQ(GetWindowText(e), " twoone");
  SendMessage(e, EM_SETREADONLY, 1, 0);
  SendMessage(e, WM_PASTE);
  Type(e, U"q\b");
  SendMessage(e, WM_CLEAR);
  EXPECT_EQ(GetWindowText(e), " twoone");
}

TEST_F(EditTest, TheContextMenuActsOnTheEdit) {
  HWND e = MakeEdit(ES_AUTOHSCROLL, 10, 10, 120, 20, "menu text");
  SendMessage(e, EM_SETSEL, 0, 4);
  ClipboardSetText("x");
  // Cut is the third row (Undo, separator, Cut): go down to it and choose it
  InputKeyStroke(VK_DOWN);
  InputKeyStroke(VK_DOWN);
  InputKeyStroke(VK_RETURN);
  SendMessage(e, WM_CONTEXTMENU, HandleToWParam(e), -1);
  Pump();
  EXPECT_EQ(GetWindowText(e), " text");
  EXPECT_EQ(Clipboard()->AsText(), "menu");
  EXPECT_EQ(GetFocus(), e);
}

TEST_F(EditTest, BadInputKeepsTheTextConsistent) {
  HWND e = MakeEdit(ES_AUTOHSCROLL);
  // a single line stops at the first line break; NUL ends the text
  ClipboardSetText("ab\r\ncd");
  SendMessage(e, WM_PASTE);
  EXPECT_EQ(GetWindowText(e), "ab");
  SetWindowText(e, "");
  SendMessage(e, EM_REPLACESEL, 1, LPARAM("x\xff\xfey"));
  String t = GetWindowText(e);
  EXPECT_EQ(Utf8ToUtf32(t), (std::u32string{U'x', 0xFFFD, 0xFFFD, U'y'}));
  EXPECT_EQ(SendMessage(e, WM_GETTEXTLENGTH), LRESULT(t.size()));
  // a short buffer never gets half a character
  SetWindowText(e, "aé");
  char buf[3] = {1, 1, 1};
  EXPECT_EQ(SendMessage(e, WM_GETTEXT, 3, LPARAM(buf)), 1);
  EXPECT_STREQ(buf, "a");

  HWND m = MakeEdit(ES_MULTILINE | ES_AUTOHSCROLL, 10, 40, 150, 100);
  ClipboardSetText("a\nb\rc\r\nd");
  SendMessage(m, WM_PASTE);
  EXPECT_EQ(GetWindowText(m), "a\r\nb\r\nc\r\nd");
  EXPECT_EQ(SendMessage(m, EM_GETLINECOUNT), 4);
  // the caret never lands between CR and LF
  SendMessage(m, EM_SETSEL, 2, 2);
  EXPECT_EQ(Sel(m), std::make_pair(1, 1));
  // a limit never splits a line break
  SetWindowText(m, "");
  SendMessage(m, EM_LIMITTEXT, 2, 0);
  SendMessage(m, EM_REPLACESEL, 1, LPARAM("a\r\nb"));
  EXPECT_EQ(GetWindowText(m), "a");
}

TEST_F(EditTest, ASentClickPlacesTheCaretWherePosFromCharSaysAndShiftClickSelects) {
  HWND e = MakeEdit(ES_AUTOHSCROLL, 10, 10, 200, 20, "click here please");
  for (int i : {0, 3, 9, 16}) {
    LRESULT pos = SendMessage(e, EM_POSFROMCHAR, WPARAM(i), 0);
    ASSERT_NE(pos, -1);
    int x = GET_X_LPARAM(pos), y = GET_Y_LPARAM(pos);
    SendMessage(e, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y + 2));
    SendMessage(e, WM_LBUTTONUP, 0, MAKELPARAM(x, y + 2));
    EXPECT_EQ(Sel(e), std::make_pair(i, i)) << i;
    EXPECT_EQ(LOWORD(SendMessage(e, EM_CHARFROMPOS, 0, MAKELPARAM(x, y))), i);
    TPoint caret;
    ASSERT_TRUE(GetCaretPos(caret));
    EXPECT_EQ(caret.X, x) << i;
  }
  EXPECT_EQ(GetFocus(), e);
  LRESULT p2 = SendMessage(e, EM_POSFROMCHAR, 2, 0);
  SendMessage(e, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(GET_X_LPARAM(p2), 3));
  SendMessage(e, WM_LBUTTONUP, MK_SHIFT, MAKELPARAM(GET_X_LPARAM(p2), 3));
  EXPECT_EQ(Sel(e), std::make_pair(2, 16));
  // beyond the last character there is no position
  EXPECT_EQ(SendMessage(e, EM_POSFROMCHAR, 17, 0), -1);
  // a drag with the button down selects
  LRESULT p5 = SendMessage(e, EM_POSFROMCHAR, 5, 0), p10 = SendMessage(e, EM_POSFROMCHAR, 10, 0);
  SendMessage(e, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(GET_X_LPARAM(p5), 3));
  SendMessage(e, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(GET_X_LPARAM(p10), 3));
  SendMessage(e, WM_LBUTTONUP, 0, MAKELPARAM(GET_X_LPARAM(p10), 3));
  EXPECT_EQ(Sel(e), std::make_pair(5, 10));
  EXPECT_EQ(GetCapture(), nullptr);
}

// The in-place editors set the margins to 0 and 1 and the alignment style; the
// text must then sit on the pixels DrawText gives in the same rectangle.
TEST_F(EditTest, TextIsDrawnOnThePixelsOfDrawTextWithTheSameFontAndRectangle) {
  struct TCase {
    DWORD style;
    UINT dt;
  };
  for (TCase c : {TCase{ES_LEFT, DT_LEFT}, TCase{ES_RIGHT, DT_RIGHT}, TCase{ES_CENTER, DT_CENTER}}) {
    const int w = 140, h = 18;
    HWND e = MakeEdit(ES_AUTOHSCROLL | c.style, 20, 30, w, h, "Cell text 123");
    SendMessage(e, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(0, 1));
    UpdateWindow(e);

    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP bm = CreateBitmap(w, h);
    SelectObject(mem, bm);
    TRect all(0, 0, w, h);
    FillRect(mem, all, GetSysColorBrush(COLOR_WINDOW));
    SelectObject(mem, font);
    SetBkMode(mem, TRANSPARENT);
    SetTextColor(mem, GetSysColor(COLOR_WINDOWTEXT));
    TRect r(0, 0, w - 1, h);
    DrawText(mem, "Cell text 123", -1, r, c.dt | DT_SINGLELINE | DT_NOPREFIX);
    int differ = 0, ink = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        COLORREF want = GetPixel(mem, x, y);
        if (want != GetSysColor(COLOR_WINDOW)) ++ink;
        if (GetWindowPixel(top, 20 + x, 30 + y) != want) ++differ;
      }
    EXPECT_GT(ink, 20) << c.style;
    EXPECT_EQ(differ, 0) << c.style;
    DeleteDC(mem);
    DeleteObject(static_cast<void*>(bm));
    DestroyWindow(e);
  }
}

// The bar scrolls no text out of sight: while every line shows there is nothing
// to scroll, and its end puts the last line at the bottom.
TEST_F(EditTest, MemoScrollBarEndsWithTheLastLineAtTheBottom) {
  HWND m = MakeEdit(DWORD(ES_MULTILINE) | WS_VSCROLL, 10, 10, 120, 60);
  SetWindowText(m, "only\r\n");  // two lines, the second empty: both show
  TScrollInfo si;
  si.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(m, SB_VERT, si));
  ASSERT_GE(int(si.nPage), 2);
  EXPECT_LE(si.nMax - si.nMin + 1, int(si.nPage));  // nothing to scroll: the bar is disabled
  SendMessage(m, WM_VSCROLL, SB_LINEDOWN, 0);
  SendMessage(m, WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(SendMessage(m, EM_GETFIRSTVISIBLELINE), 0);

  String text;
  for (int i = 0; i < 20; ++i) text += "line " + IntToStr(i) + "\r\n";
  text += "last";
  SetWindowText(m, text);
  ASSERT_TRUE(GetScrollInfo(m, SB_VERT, si));
  int vis = int(si.nPage);
  ASSERT_GT(vis, 0);
  ASSERT_LT(vis, 21);
  EXPECT_EQ(si.nMax, 20);
  SendMessage(m, WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(SendMessage(m, EM_GETFIRSTVISIBLELINE), 21 - vis);
  for (int code : {SB_LINEDOWN, SB_PAGEDOWN}) {
    SendMessage(m, WM_VSCROLL, WPARAM(code), 0);
    EXPECT_EQ(SendMessage(m, EM_GETFIRSTVISIBLELINE), 21 - vis) << code;
  }
  SendMessage(m, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 20), 0);
  EXPECT_EQ(SendMessage(m, EM_GETFIRSTVISIBLELINE), 21 - vis);
  SendMessage(m, WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(SendMessage(m, EM_GETFIRSTVISIBLELINE), 0);
}

TEST_F(EditTest, MemoWrapsWordsAndAnswersTheLineMessages) {
  HWND m = MakeEdit(DWORD(ES_MULTILINE) | WS_VSCROLL, 10, 10, 120, 60);
  SetWindowText(m, "alpha beta gamma delta epsilon zeta eta theta iota kappa\r\nsecond\r\n\r\nlast");
  int lines = int(SendMessage(m, EM_GETLINECOUNT));
  EXPECT_GT(lines, 4);  // the first paragraph wraps
  // every wrapped line fits and starts with a word
  String text = GetWindowText(m);
  std::u32string t = Utf8ToUtf32(text);
  for (int i = 0; i < lines; ++i) {
    int start = int(SendMessage(m, EM_LINEINDEX, WPARAM(i), 0));
    ASSERT_GE(start, 0);
    EXPECT_EQ(SendMessage(m, EM_LINEFROMCHAR, WPARAM(start), 0), i);
    if (start > 0) {
      EXPECT_TRUE(t[size_t(start - 1)] == U' ' || t[size_t(start - 1)] == U'\n') << i;
    }
  }
  EXPECT_EQ(SendMessage(m, EM_LINEINDEX, WPARAM(lines), 0), -1);
  int lastStart = int(SendMessage(m, EM_LINEINDEX, WPARAM(lines - 1), 0));
  EXPECT_EQ(t.substr(size_t(lastStart)), U"last");
  EXPECT_EQ(SendMessage(m, EM_LINELENGTH, WPARAM(lastStart), 0), 4);
  EXPECT_EQ(SendMessage(m, EM_LINELENGTH, WPARAM(lastStart - 2), 0), 0);  // the empty line

  // scrolling by lines moves the first visible line and the scroll bar
  EXPECT_EQ(SendMessage(m, EM_GETFIRSTVISIBLELINE), 0);
  SendMessage(m, EM_LINESCROLL, 0, 2);
  EXPECT_EQ(SendMessage(m, EM_GETFIRSTVISIBLELINE), 2);
  TScrollInfo si;
  si.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(m, SB_VERT, si));
  EXPECT_EQ(si.nPos, 2);
  // the caret brought into view scrolls back
  SendMessage(m, EM_SETSEL, 0, 0);
  SendMessage(m, EM_SCROLLCARET);
  EXPECT_EQ(SendMessage(m, EM_GETFIRSTVISIBLELINE), 0);
  // down and up keep the column
  SetFocus(m);
  InputKeyStroke(VK_DOWN);
  Pump();
  int line1 = int(SendMessage(m, EM_LINEINDEX, 1, 0));
  EXPECT_EQ(Sel(m).first, line1);
  // Enter types a line break
  SendMessage(m, WM_CHAR, '\r', 0);
  EXPECT_EQ(Utf8ToUtf32(GetWindowText(m)).substr(size_t(line1), 2), U"\r\n");
  EXPECT_EQ(Sel(m).first, line1 + 2);
}

TEST_F(EditTest, TabsInAMemoAdvanceToTabStops) {
  HWND m = MakeEdit(ES_MULTILINE | ES_AUTOHSCROLL, 10, 10, 250, 60);
  SetWindowText(m, "a\tb\r\nab\tb");
  // both b after the tab start at the same tab stop
  LRESULT p1 = SendMessage(m, EM_POSFROMCHAR, 2, 0), p2 = SendMessage(m, EM_POSFROMCHAR, 8, 0);
  EXPECT_EQ(GET_X_LPARAM(p1), GET_X_LPARAM(p2));
  LRESULT pa = SendMessage(m, EM_POSFROMCHAR, 1, 0);
  EXPECT_GT(GET_X_LPARAM(p1) - GET_X_LPARAM(pa), 20);
  UpdateWindow(m);
  // no glyph is drawn for the tab itself: the gap after the first a stays blank
  int ink = 0;
  for (int x = 10 + GET_X_LPARAM(pa) + 3; x < 10 + GET_X_LPARAM(p1) - 1; ++x)
    for (int y = 10; y < 24; ++y)
      if (GetWindowPixel(top, x, y) != GetSysColor(COLOR_WINDOW)) ++ink;
  EXPECT_EQ(ink, 0);
}

TEST_F(EditTest, AVeryLongLinePaintsAndScrollsWithoutMeasuringItAll) {
  HWND m = MakeEdit(ES_MULTILINE | ES_AUTOHSCROLL | WS_HSCROLL, 10, 10, 200, 60);
  String line(200000, 'w');
  SetWindowText(m, line + "\r\nshort");
  UpdateWindow(m);
  SendMessage(m, EM_SETSEL, 199990, 199990);
  UpdateWindow(m);
  EXPECT_EQ(SendMessage(m, EM_LINEFROMCHAR, 199990, 0), 0);
  LRESULT p = SendMessage(m, EM_POSFROMCHAR, 199990, 0);
  EXPECT_GE(GET_X_LPARAM(p), 0);
  EXPECT_LT(GET_X_LPARAM(p), 200);
  // the text at the caret is on the pixels
  bool ink = false;
  for (int x = 10; x < 210 && !ink; ++x)
    for (int y = 12; y < 24 && !ink; ++y)
      if (GetWindowPixel(top, x, y) != GetSysColor(COLOR_WINDOW)) ink = true;
  EXPECT_TRUE(ink);
}

// ---------------------------------------------------------------- class library

using EditControlTest = FormTest;

TEST_F(EditControlTest, EditPropertiesReachTheWindowAndChangesAreReported) {
  auto* ed = new TEdit(form);
  ed->SetParent(form);
  ed->SetBounds(10, 10, 100, 21);
  ed->SetMaxLength(4);
  ed->SetText("start");  // setting the text is not limited
  int changes = 0;
  ed->OnChange = [&](TObject*) { ++changes; };
  form->Show();
  Pump();
  EXPECT_EQ(ed->Text(), "start");
  ed->SetFocus();
  Pump();
  EXPECT_EQ(ed->SelLength(), 5);  // entering selects all
  ed->SetSelStart(1);
  ed->SetSelLength(2);
  EXPECT_EQ(ed->SelText(), "ta");
  ed->SetSelText("");
  EXPECT_EQ(ed->Text(), "srt");
  InputText("xyz");
  Pump();
  EXPECT_EQ(ed->Text(), "sxrt");  // the fourth character fits, then the limit
  EXPECT_EQ(changes, 2);
  EXPECT_TRUE(ed->Modified());
  EXPECT_TRUE(ed->CanUndo());
  ed->Undo();
  EXPECT_EQ(ed->Text(), "srt");
  // the handle can go and come back with the text and selection
  ed->SetSelStart(1);
  ed->SetHideSelection(false);
  EXPECT_EQ(ed->Text(), "srt");
  EXPECT_EQ(ed->SelStart(), 1);
  EXPECT_TRUE(GetWindowLongPtr(ed->Handle(), GWL_STYLE) & ES_NOHIDESEL);
  EXPECT_TRUE(GetWindowLongPtr(ed->Handle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  ed->SetBorderStyle(bsNone);
  EXPECT_FALSE(GetWindowLongPtr(ed->Handle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  EXPECT_EQ(ed->ClientWidth(), ed->Width());
  EXPECT_EQ(ed->Text(), "srt");
  // the text the user typed is the control's text, also for a later change
  ed->SetText("start");
  EXPECT_EQ(ed->Text(), "start");
  // a click through the control places the caret and still reports the press
  int downs = 0;
  ed->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++downs; };
  LRESULT p3 = SendMessage(ed->Handle(), EM_POSFROMCHAR, 3, 0);
  ed->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(GET_X_LPARAM(p3), 2));
  ed->Perform(WM_LBUTTONUP, 0, MAKELPARAM(GET_X_LPARAM(p3), 2));
  EXPECT_EQ(ed->SelStart(), 3);
  EXPECT_EQ(ed->SelLength(), 0);
  EXPECT_EQ(downs, 1);
  ed->SetPasswordChar('#');
  EXPECT_EQ(SendMessage(ed->Handle(), EM_GETPASSWORDCHAR), LRESULT('#'));
}

TEST_F(EditControlTest, MemoLinesFollowTheText) {
  auto* memo = new TMemo(form);
  memo->SetParent(form);
  memo->SetBounds(10, 10, 200, 100);
  memo->Lines().Add("one");
  memo->Lines().Add("two");
  EXPECT_EQ(memo->Text(), "one\r\ntwo\r\n");
  EXPECT_EQ(memo->Lines().Count(), 2);
  memo->Lines().SetText("a\nb\nc");
  EXPECT_EQ(memo->Lines().Count(), 3);
  EXPECT_EQ(memo->Lines()[1], "b");
  memo->Lines().Delete(0);
  EXPECT_EQ(memo->Text(), "b\r\nc\r\n");
  memo->Lines().Put(1, "C");
  EXPECT_EQ(memo->Lines()[1], "C");
  form->Show();
  Pump();
  memo->SetCaretPos({1, 1});
  EXPECT_EQ(memo->CaretPos(), TPoint(1, 1));
  memo->SetFocus();
  Pump();
  EXPECT_EQ(memo->SelLength(), 0);  // a memo does not select all on entry
  memo->WantReturns = false;
  SendMessage(memo->Handle(), WM_CHAR, '\r', 0);
  EXPECT_EQ(memo->Lines().Count(), 2);
  memo->Lines().Clear();
  EXPECT_EQ(memo->Text(), "");
}

}  // namespace

namespace {

TEST_F(EditTest, TheClipboardCarriesTextAndPictures) {
  ClipboardSetText("zwölf \xff");
  String t;
  ASSERT_TRUE(ClipboardGetText(t));
  EXPECT_EQ(t, "zwölf \xEF\xBF\xBD");  // the broken byte went as U+FFFD
  EXPECT_TRUE(ClipboardHasFormat(CF_TEXT));
  HBITMAP bm = CreateBitmap(3, 2);
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, bm);
  SetPixel(dc, 2, 1, RGB(10, 200, 30));
  ASSERT_TRUE(ClipboardSetBitmap(bm));
  DeleteDC(dc);
  DeleteObject(static_cast<void*>(bm));
  EXPECT_TRUE(ClipboardHasFormat(CF_BITMAP));
  HBITMAP back = ClipboardGetBitmap();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(GetBitmapSize(back), (TSize{3, 2}));
  HDC rd = CreateCompatibleDC(nullptr);
  SelectObject(rd, back);
  EXPECT_EQ(GetPixel(rd, 2, 1), RGB(10, 200, 30));
  DeleteDC(rd);
  DeleteObject(static_cast<void*>(back));
  ClipboardClear();
  EXPECT_FALSE(ClipboardHasFormat(CF_BITMAP));
  EXPECT_FALSE(ClipboardGetText(t));
}

}  // namespace
