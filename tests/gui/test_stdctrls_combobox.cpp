// The combo box: its list dropping down, choosing with mouse and keys, CB_ messages.
#include "test_stdctrls_support.h"

#include "platform/gui/ComboBox.h"
#include "platform/gui/Forms.h"

using namespace guitest;
using namespace stdtest;

namespace {

class ComboTest : public FormTest {
protected:
  void SetUp() override {
    FormTest::SetUp();
    other = Add<TEdit>(10, 150, 100, 21);
    combo = Add<TComboBox>(10, 10, 150, 21);
    for (const char* s : {"Equals", "Differs", "Less", "Greater"}) combo->Items().Add(s);
  }
  void ClickScreen(int x, int y) {
    InputMouseMove(x, y);
    InputMouseButton(ibLeft, true);
    InputMouseButton(ibLeft, false);
    Application()->ProcessMessages();
  }
  HWND DroppedList() {
    HWND found = nullptr;
    EnumWindows([&](HWND w) {
      if (GetClassName(w) == "LISTBOX" && IsWindowVisible(w)) found = w;
      return true;
    });
    return found;
  }
  TEdit* other = nullptr;
  TComboBox* combo = nullptr;
};

TEST_F(ComboTest, TheListDropsBelowAndAClickedItemIsChosenAfterItCloses) {
  combo->SetStyle(csDropDownList);
  std::vector<String> events;
  combo->OnChange = [&](TObject*) { events.push_back("change " + combo->Text()); };
  combo->OnSelect = [&](TObject*) {
    events.push_back("select " + IntToStr(combo->ItemIndex()) + (combo->DroppedDown() ? " dropped" : ""));
  };
  form->Show();
  Application()->ProcessMessages();
  TRect cr;
  GetWindowRect(combo->Handle(), cr);
  ClickScreen(cr.Left + 20, cr.Top + 5);
  ASSERT_TRUE(combo->DroppedDown());
  EXPECT_EQ(SendMessage(combo->Handle(), CB_GETDROPPEDSTATE), TRUE);
  HWND list = DroppedList();
  ASSERT_NE(list, nullptr);
  TRect lr;
  GetWindowRect(list, lr);
  EXPECT_EQ(lr.Top, cr.Bottom);
  EXPECT_EQ(lr.Left, cr.Left);
  EXPECT_EQ(GetFocus(), combo->Handle());  // the list never takes the focus
  // the third item
  TRect ir;
  SendMessage(list, LB_GETITEMRECT, 2, LPARAM(&ir));
  TPoint p{ir.Left + 5, ir.Top + 2};
  ClientToScreen(list, p);
  ClickScreen(p.X, p.Y);
  EXPECT_FALSE(combo->DroppedDown());
  EXPECT_FALSE(IsWindow(list));
  EXPECT_EQ(combo->ItemIndex(), 2);
  EXPECT_EQ(combo->Text(), "Less");
  EXPECT_EQ(events, (std::vector<String>{"select 2"}));
  // a click elsewhere closes the list and changes nothing
  ClickScreen(cr.Left + 20, cr.Top + 5);
  ASSERT_TRUE(combo->DroppedDown());
  ClickScreen(cr.Left + 250, cr.Top + 100);
  EXPECT_FALSE(combo->DroppedDown());
  EXPECT_EQ(combo->ItemIndex(), 2);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ComboTest, KeysMoveTheChoiceAndF4DropsAndEnterAccepts) {
  combo->SetStyle(csDropDownList);
  form->Show();
  combo->SetFocus();
  Application()->ProcessMessages();
  InputKeyStroke(VK_DOWN);
  Application()->ProcessMessages();
  EXPECT_EQ(combo->ItemIndex(), 0);
  InputKeyStroke(VK_DOWN);
  Application()->ProcessMessages();
  EXPECT_EQ(combo->ItemIndex(), 1);
  InputKeyStroke(VK_F4);
  Application()->ProcessMessages();
  ASSERT_TRUE(combo->DroppedDown());
  InputKeyStroke(VK_DOWN);
  InputKeyStroke(VK_RETURN);
  Application()->ProcessMessages();
  EXPECT_FALSE(combo->DroppedDown());
  EXPECT_EQ(combo->ItemIndex(), 2);
  // a typed letter chooses the next item that starts with it
  SendMessage(combo->Handle(), WM_CHAR, 'g', 0);
  EXPECT_EQ(combo->ItemIndex(), 3);
}

TEST_F(ComboTest, ADropDownTypesIntoItsEditAndAnswersTheMessages) {
  form->Show();
  Application()->ProcessMessages();
  HWND edit = combo->EditHandle();
  ASSERT_NE(edit, nullptr);
  int changes = 0;
  combo->OnChange = [&](TObject*) { ++changes; };
  combo->SetFocus();
  Application()->ProcessMessages();
  EXPECT_EQ(GetFocus(), edit);
  InputText("Gre");
  Application()->ProcessMessages();
  EXPECT_EQ(combo->Text(), "Gre");
  EXPECT_EQ(combo->ItemIndex(), -1);
  EXPECT_EQ(changes, 3);
  InputText("ater");
  Application()->ProcessMessages();
  EXPECT_EQ(combo->ItemIndex(), 3);  // the text names an item
  HWND h = combo->Handle();
  struct TCase {
    const char* what;
    UINT msg;
    WPARAM w;
    LPARAM l;
    LRESULT want;
  };
  const TCase cases[] = {
      {"count", CB_GETCOUNT, 0, 0, 4},
      {"find by prefix", CB_FINDSTRING, WPARAM(-1), LPARAM("dif"), 1},
      {"exact", CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("less"), 2},
      {"exact needs the whole text", CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("les"), CB_ERR},
      {"text length", CB_GETLBTEXTLEN, 0, 0, 6},
      {"text length of no item", CB_GETLBTEXTLEN, 9, 0, CB_ERR},
      {"select", CB_SETCURSEL, 1, 0, 1},
      {"current", CB_GETCURSEL, 0, 0, 1},
      {"add", CB_ADDSTRING, 0, LPARAM("Between"), 4},
      {"delete answers the count", CB_DELETESTRING, 0, 0, 4},
      {"the choice moved with its item", CB_GETCURSEL, 0, 0, 0},
      {"not dropped", CB_GETDROPPEDSTATE, 0, 0, FALSE},
  };
  for (const TCase& c : cases) EXPECT_EQ(SendMessage(h, c.msg, c.w, c.l), c.want) << c.what;
  EXPECT_EQ(combo->Text(), "Differs");
  SendMessage(h, CB_SETEDITSEL, 0, MAKELPARAM(1, 3));
  uint32_t a = 0, b = 0;
  SendMessage(h, CB_GETEDITSEL, WPARAM(&a), LPARAM(&b));
  EXPECT_EQ(a, 1u);
  EXPECT_EQ(b, 3u);
  SendMessage(h, CB_SHOWDROPDOWN, 1, 0);
  EXPECT_TRUE(combo->DroppedDown());
  combo->Items().Clear();
  EXPECT_EQ(combo->ItemIndex(), -1);
  SendMessage(h, CB_SHOWDROPDOWN, 0, 0);
  EXPECT_FALSE(combo->DroppedDown());
}

}  // namespace
