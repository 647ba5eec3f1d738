// The edit window's clipboard keys as messages to itself, line breaks set into
// a single line, and style changes of the class library's edit in place.
#include "test_stdctrls_support.h"

#include "platform/gui/Clipbrd.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

using namespace guitest;
using namespace stdtest;

namespace {

class EditCommandTest : public GuiTest {
protected:
  void SetUp() override {
    GuiTest::SetUp();
    RegisterTestClasses();
    RegisterStdControlClasses();
    top = MakeTop(100, 100, 300, 200);
    ShowWindow(top, SW_SHOWNOACTIVATE);
  }
  HWND MakeEdit(DWORD style, const char* text = "", int y = 10) {
    return CreateWindowEx(0, "EDIT", text, WS_CHILD | WS_VISIBLE | style, 10, y, 160, 20, top);
  }
  HWND top = nullptr;
};

// Which of the clipboard messages a window got, in order.
String Names(const std::vector<UINT>& got) {
  String s;
  for (UINT m : got) {
    if (!s.empty()) s += ",";
    s += m == WM_COPY ? "copy" : m == WM_CUT ? "cut" : m == WM_PASTE ? "paste" : m == WM_UNDO ? "undo" : "?";
  }
  return s;
}

TEST_F(EditCommandTest, ClipboardKeysReachTheWindowAsMessages) {
  struct TCase {
    const char* what;
    Word vk;
    std::vector<Word> mods;
    const char* messages;
    const char* text;
    const char* clipboard;
  };
  // each case starts from "hello world" with "hello" selected, "clip" on the
  // clipboard and one typed character to undo
  const TCase cases[] = {
      {"ctrl+c", 'C', {VK_CONTROL}, "copy", "hello world", "hello"},
      {"ctrl+insert", VK_INSERT, {VK_CONTROL}, "copy", "hello world", "hello"},
      {"ctrl+x", 'X', {VK_CONTROL}, "cut", " world", "hello"},
      {"shift+delete", VK_DELETE, {VK_SHIFT}, "cut", " world", "hello"},
      {"ctrl+v", 'V', {VK_CONTROL}, "paste", "clip world", "clip"},
      {"shift+insert", VK_INSERT, {VK_SHIFT}, "paste", "clip world", "clip"},
      {"ctrl+z", 'Z', {VK_CONTROL}, "undo", "hello worl", "clip"},
      {"delete is no command", VK_DELETE, {}, "", " world", "clip"},
  };
  for (const TCase& c : cases) {
    HWND e = MakeEdit(ES_AUTOHSCROLL, "hello worl");
    std::vector<UINT> got;
    WNDPROC inner = SetWindowProc(e, [&](HWND w, UINT m, WPARAM wp, LPARAM lp) {
      if (m == WM_COPY || m == WM_CUT || m == WM_PASTE || m == WM_UNDO) got.push_back(m);
      return CallWindowProc(inner, w, m, wp, lp);
    });
    SetFocus(e);
    SendMessage(e, EM_SETSEL, 10, 10);
    SendMessage(e, WM_CHAR, 'd', 0);
    SendMessage(e, EM_SETSEL, 0, 5);
    ClipboardSetText("clip");
    got.clear();
    InputKeyStroke(c.vk, c.mods);
    Pump();
    EXPECT_EQ(Names(got), c.messages) << c.what;
    EXPECT_EQ(GetWindowText(e), c.text) << c.what;
    EXPECT_EQ(Clipboard()->AsText(), c.clipboard) << c.what;
    DestroyWindow(e);
  }
}

TEST_F(EditCommandTest, AWindowThatHandlesTheMessagesDecidesWhatTheKeysDo) {
  // a read-only edit that cuts as a copy and pastes its own text
  HWND e = MakeEdit(ES_AUTOHSCROLL | ES_READONLY, "read only");
  WNDPROC inner = SetWindowProc(e, [&](HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_CUT) return CallWindowProc(inner, w, WM_COPY, 0, 0);
    if (m == WM_PASTE) {
      SendMessage(w, EM_SETREADONLY, 0, 0);
      SendMessage(w, EM_REPLACESEL, 1, LPARAM("[pasted]"));
      SendMessage(w, EM_SETREADONLY, 1, 0);
      return LRESULT(0);
    }
    return CallWindowProc(inner, w, m, wp, lp);
  });
  SetFocus(e);
  SendMessage(e, EM_SETSEL, 0, 4);
  ClipboardSetText("before");
  InputKeyStroke(VK_DELETE, {VK_SHIFT});
  Pump();
  EXPECT_EQ(Clipboard()->AsText(), "read");
  EXPECT_EQ(GetWindowText(e), "read only");
  InputKeyStroke('V', {VK_CONTROL});
  Pump();
  EXPECT_EQ(GetWindowText(e), "[pasted] only");
  DestroyWindow(e);  // before the procedure's captures go

  // a window freed by its own cut message leaves the key handling unharmed
  HWND gone = MakeEdit(ES_AUTOHSCROLL, "text", 40);
  WNDPROC goneInner = SetWindowProc(gone, [&](HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_CUT) {
      DestroyWindow(w);
      return LRESULT(0);
    }
    return CallWindowProc(goneInner, w, m, wp, lp);
  });
  SetFocus(gone);
  InputKeyStroke('X', {VK_CONTROL});
  Pump();
  EXPECT_FALSE(IsWindow(gone));
}

TEST_F(EditCommandTest, ASingleLineKeepsTheLineBreaksItIsSetToAndShowsThemAsBlanks) {
  HWND e = MakeEdit(ES_AUTOHSCROLL, "first\r\nsecond");
  EXPECT_EQ(GetWindowText(e), "first\r\nsecond");  // also at creation
  SetWindowText(e, "one\ntwo\r\nthree");
  EXPECT_EQ(GetWindowText(e), "one\ntwo\r\nthree");
  EXPECT_EQ(SendMessage(e, EM_GETLINECOUNT), 1);

  // typing and pasting still end at a break
  SendMessage(e, EM_SETSEL, 0, -1);
  ClipboardSetText("a\r\nb");
  SendMessage(e, WM_PASTE);
  EXPECT_EQ(GetWindowText(e), "a");
  UINT beeps = GetMessageBeepCount();
  SendMessage(e, WM_CHAR, '\r', 0);
  EXPECT_EQ(GetWindowText(e), "a");
  EXPECT_GT(GetMessageBeepCount(), beeps);

  // case styles apply to the text that is set
  HWND up = MakeEdit(ES_AUTOHSCROLL | ES_UPPERCASE, "", 40);
  SetWindowText(up, "Mixed\r\nCase ä");
  EXPECT_EQ(GetWindowText(up), "MIXED\r\nCASE Ä");
  HWND low = MakeEdit(ES_AUTOHSCROLL | ES_LOWERCASE, "Made LOW", 70);
  EXPECT_EQ(GetWindowText(low), "made low");

  // the breaks take the pixels of blanks
  HWND breaks = MakeEdit(ES_AUTOHSCROLL, "ab\r\ncd", 100);
  HWND blanks = MakeEdit(ES_AUTOHSCROLL, "ab  cd", 130);
  UpdateWindow(breaks);
  UpdateWindow(blanks);
  int differ = 0, ink = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 160; ++x) {
      COLORREF a = GetWindowPixel(top, 10 + x, 100 + y), b = GetWindowPixel(top, 10 + x, 130 + y);
      if (a != b) ++differ;
      if (b != GetSysColor(COLOR_WINDOW)) ++ink;
    }
  EXPECT_GT(ink, 10);
  EXPECT_EQ(differ, 0);
}

using EditStyleTest = FormTest;

TEST_F(EditStyleTest, AlignmentCaseAndSelectionChangeTheStyleOfTheSameWindow) {
  auto* ed = new TEdit(form);
  ed->SetParent(form);
  ed->SetBounds(10, 10, 120, 21);
  ed->SetText("Some Text");
  form->Show();
  Pump();
  ed->SetFocus();
  Pump();
  ed->SetSelStart(2);
  ed->SetSelLength(3);
  int changes = 0;
  ed->OnChange = [&](TObject*) { ++changes; };
  HWND h = ed->Handle();
  auto style = [&] { return DWORD(GetWindowLongPtr(ed->Handle(), GWL_STYLE)); };

  LRESULT leftX = SendMessage(h, EM_POSFROMCHAR, 0, 0);
  ed->SetAlignment(taRightJustify);
  EXPECT_EQ(style() & (ES_RIGHT | ES_CENTER), DWORD(ES_RIGHT));
  EXPECT_GT(GET_X_LPARAM(SendMessage(h, EM_POSFROMCHAR, 0, 0)), GET_X_LPARAM(leftX));  // placed again
  ed->SetAlignment(taCenter);
  EXPECT_EQ(style() & (ES_RIGHT | ES_CENTER), DWORD(ES_CENTER));
  ed->SetHideSelection(false);
  EXPECT_TRUE(style() & ES_NOHIDESEL);
  ed->SetOEMConvert(true);
  EXPECT_TRUE(style() & ES_OEMCONVERT);
  EXPECT_EQ(changes, 0);
  ed->SetCharCase(ecUpperCase);
  EXPECT_EQ(style() & (ES_UPPERCASE | ES_LOWERCASE), DWORD(ES_UPPERCASE));
  EXPECT_EQ(ed->Text(), "SOME TEXT");
  EXPECT_EQ(changes, 1);
  ed->SetCharCase(ecNormal);
  EXPECT_EQ(style() & (ES_UPPERCASE | ES_LOWERCASE), 0u);
  EXPECT_EQ(ed->Text(), "SOME TEXT");

  // the window, its focus and the selection stayed throughout
  EXPECT_EQ(ed->Handle(), h);
  EXPECT_EQ(GetFocus(), h);
  EXPECT_EQ(ed->SelStart(), 2);
  EXPECT_EQ(ed->SelLength(), 3);

  // set before the window exists, they are its creation style
  auto* later = new TEdit(form);
  later->SetAlignment(taRightJustify);
  later->SetCharCase(ecLowerCase);
  later->SetParent(form);
  DWORD st = DWORD(GetWindowLongPtr(later->Handle(), GWL_STYLE));
  EXPECT_EQ(st & (ES_RIGHT | ES_CENTER | ES_UPPERCASE | ES_LOWERCASE), DWORD(ES_RIGHT | ES_LOWERCASE));
}

}  // namespace
