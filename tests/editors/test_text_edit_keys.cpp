// The text editor typed at through the window system's input, standalone and
// in place over a host control that stands in for the grid: the key table,
// editing by key and by click, a refused value, keys off the edge, a shared
// repository item, editors freed while in use, and the inner edit drawing its
// text on the pixels where the cell painted it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editors/qcTextEdit.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Windows.h"

namespace {

String Join(const std::vector<String>& AItems) {
  String AResult;
  for (const String& S : AItems) AResult += (AResult.empty() ? "" : ",") + S;
  return AResult;
}

class TextEditKeysTest : public ::testing::Test {
public:
  static void Key(Word AKey, std::vector<Word> AModifiers = {}) {
    InputKeyStroke(AKey, std::move(AModifiers));
    ProcessPendingMessages();
  }
  static void Type(const String& AText) {
    InputText(AText);
    ProcessPendingMessages();
  }

protected:
  void SetUp() override {
    Application();
    qcInitializeEdit();
    Form = new TForm(nullptr);
    Form->SetBounds(100, 100, 360, 200);
    Form->SetBorderStyle(bsNone);
    Host = new TqcContainer(Form);
    Host->SetParent(Form);
    Host->SetBounds(10, 60, 200, 40);
    Other = new TEdit(Form);
    Other->SetParent(Form);
    Other->SetBounds(10, 150, 100, 21);
    Form->Show();
    SetActiveWindow(Form->Handle());
    ProcessPendingMessages();
  }
  void TearDown() override {
    List.reset();
    delete Form;
    ProcessPendingMessages();
  }
  // Records the events of the properties and the host's keys.
  void Listen(TqcCustomEditProperties& AProperties) {
    AProperties.OnChange = [this](TObject*) { Events.push_back("change"); };
    AProperties.OnEditValueChanged = [this](TObject*) { Events.push_back("value"); };
    AProperties.OnButtonClick = [this](TObject*, int AIndex) { Events.push_back("click:" + std::to_string(AIndex)); };
  }
  void ListenEditor(TqcCustomEdit* AEdit) {
    AEdit->OnAfterKeyDown = [this, AEdit](TObject*, Word& AKey, TShiftState) {
      // The keys a grid acts on; it sees the others too and ignores them.
      bool ANavigation = AKey == VK_TAB || AKey == VK_RETURN || AKey == VK_ESCAPE || (AKey >= VK_PRIOR && AKey <= VK_DOWN);
      if (ANavigation) Events.push_back("host:" + std::to_string(AKey));
      // A grid takes Tab itself: it ends the editing and moves on.
      if (AKey == VK_TAB && AEdit->IsInplace()) {
        AKey = 0;
        AEdit->Deactivate();
      }
    };
    AEdit->OnPostEditValue = [this](TObject*) { Events.push_back("post"); };
  }
  // A standalone editor on the form, focused, or an in-place editor of the
  // host activated over it; the properties are prepared by ASetup first.
  TqcTextEdit* MakeEdit(bool AInplace, const std::function<void(TqcTextEditProperties&)>& ASetup,
                        const Variant& AValue) {
    if (!AInplace) {
      auto* AEdit = new TqcTextEdit(Form);
      AEdit->SetParent(Form);
      AEdit->SetBounds(10, 10, 150, 21);
      Listen(*AEdit->OwnProperties());
      if (ASetup) ASetup(*AEdit->OwnProperties());
      ListenEditor(AEdit);
      AEdit->SetEditValue(AValue);
      AEdit->SetFocus();
      ProcessPendingMessages();
      Events.clear();
      return AEdit;
    }
    Column = std::make_unique<TqcTextEditProperties>();
    Listen(*Column);
    if (ASetup) ASetup(*Column);
    List = std::make_unique<TqcInplaceEditList>();
    auto* AEdit = static_cast<TqcTextEdit*>(List->GetEdit(Column.get()));
    AEdit->SetParent(Host);
    AEdit->SetBounds(0, 0, 150, 20);
    ListenEditor(AEdit);
    AEdit->SetEditValue(AValue);
    TqcCustomEditData* AData = nullptr;
    AEdit->Activate(AData);
    ProcessPendingMessages();
    Events.clear();
    return AEdit;
  }

  TForm* Form = nullptr;
  TqcContainer* Host = nullptr;
  TEdit* Other = nullptr;
  std::unique_ptr<TqcTextEditProperties> Column;
  std::unique_ptr<TqcInplaceEditList> List;
  std::vector<String> Events;
};

struct TKeyRow {
  const char* Name;
  std::function<void(TqcTextEditProperties&)> Setup;
  const char* Value;
  std::function<void()> Act;
  const char* Text;
  const char* EditValue;
  bool Modified[2];      // standalone, in place
  const char* Events[2];  // standalone, in place
  int SelStart = -1, SelLength = -1;
  const char* Clipboard = nullptr;
};

auto Keys(std::vector<std::pair<Word, std::vector<Word>>> AKeys, String AText = String()) {
  return [AKeys, AText] {
    for (const auto& K : AKeys) TextEditKeysTest::Key(K.first, K.second);
    if (!AText.empty()) TextEditKeysTest::Type(AText);
  };
}

const std::vector<TKeyRow>& KeyRows() {
  using P = TqcTextEditProperties;
  static const std::vector<TKeyRow> ARows = {
      {"typing", nullptr, "ab", Keys({{VK_END, {}}}, "c"), "abc", "ab", {true, true}, {"change", "change"}},
      {"escape", nullptr, "ab", [] { Keys({{VK_END, {}}}, "c")(); TextEditKeysTest::Key(VK_ESCAPE); }, "ab", "ab",
       {false, false}, {"change", "change"}},
      {"enter validates", [](P& A) { A.ValidateOnEnter = true; }, "ab",
       [] { Keys({{VK_END, {}}}, "c")(); TextEditKeysTest::Key(VK_RETURN); }, "abc", "abc", {true, false},
       {"change,value", "change,post,value"}, 0, 3},
      {"enter without validation", nullptr, "ab", Keys({{VK_RETURN, {}}}), "ab", "ab", {false, false},
       {"host:13", "host:13"}},
      {"clear key", [](P& A) { A.ClearKey = scCtrl | 'D'; }, "ab", Keys({{'D', {VK_CONTROL}}}), "", "", {true, true},
       {"value", "value"}},
      {"ctrl+enter clicks the default button",
       [](P& A) {
         A.Buttons()->Add();
         A.Buttons()->Add()->SetDefault(true);
       },
       "ab", Keys({{VK_RETURN, {VK_CONTROL}}}), "ab", "ab", {false, false}, {"click:1", "click:1"}},
      {"tab", nullptr, "ab", [] { Keys({{VK_END, {}}}, "c")(); TextEditKeysTest::Key(VK_TAB); }, "abc", "abc",
       {false, true}, {"change,host:9,value", "change,host:9,value"}},
      {"one change per completion", [](P& A) { A.LookupItems()->SetCommaText("Apple,apricot"); }, "",
       Keys({}, "a"), "Apple", "", {true, true}, {"change", "change"}, 1, 4},
      {"AP after Apple", [](P& A) { A.LookupItems()->SetCommaText("Apple,apricot"); }, "", Keys({}, "AP"),
       "apricot", "", {true, true}, {"change,change", "change,change"}, 2, 5},
      {"upper case completion", [](P& A) {
         A.LookupItems()->SetCommaText("Apple,apricot");
         A.SetCharCase(ecUpperCase);
       },
       "", Keys({}, "a"), "APPLE", "", {true, true}, {"change", "change"}, 1, 4},
      {"down without lookup items goes to the host", nullptr, "ab", Keys({{VK_UP, {}}, {VK_DOWN, {}}}), "ab", "ab",
       {false, false}, {"host:38,host:40", "host:38,host:40"}},
      {"down walks the lookup items", [](P& A) { A.LookupItems()->SetCommaText("one,two,three"); }, "",
       Keys({{VK_DOWN, {}}, {VK_DOWN, {}}}), "two", "", {true, true}, {"change,change", "change,change"}},
      {"ctrl+page down goes to the last item", [](P& A) { A.LookupItems()->SetCommaText("one,two,three"); }, "",
       Keys({{VK_NEXT, {VK_CONTROL}}}), "three", "", {true, true}, {"change", "change"}},
      {"left at the start goes to the host", nullptr, "ab", Keys({{VK_HOME, {}}, {VK_LEFT, {}}}), "ab", "ab",
       {false, false}, {"host:37", "host:37"}},
      {"left inside the text stays", nullptr, "ab", Keys({{VK_END, {}}, {VK_LEFT, {}}}), "ab", "ab",
       {false, false}, {"", ""}, 1, 0},
      {"paste at MaxLength inserts what fits", [](P& A) { A.SetMaxLength(5); }, "abcd",
       [] {
         ClipboardSetText("xyz");
         TextEditKeysTest::Key(VK_HOME);
         TextEditKeysTest::Key('V', {VK_CONTROL});
       },
       "xabcd", "abcd", {true, true}, {"change", "change"}, 1, 0},
      {"paste into a full text changes nothing", [](P& A) { A.SetMaxLength(3); }, "abc",
       [] {
         ClipboardSetText("xyz");
         TextEditKeysTest::Key(VK_HOME);
         TextEditKeysTest::Key('V', {VK_CONTROL});
       },
       "abc", "abc", {false, false}, {"", ""}},
      {"paste stops at a NUL and counts characters", [](P& A) { A.SetMaxLength(4); }, "",
       [] {
         ClipboardSetText(String("äöüß", 8) + String("\0zz", 3));
         TextEditKeysTest::Key('V', {VK_CONTROL});
       },
       "äöüß", "", {true, true}, {"change", "change"}},
      {"read-only cut copies", [](P& A) { A.SetReadOnly(true); }, "abc",
       [] {
         ClipboardSetText("before");
         TextEditKeysTest::Key('X', {VK_CONTROL});
       },
       "abc", "abc", {false, false}, {"", ""}, -1, -1, "abc"},
      {"password never copies or cuts", [](P& A) { A.SetEchoMode(eemPassword); }, "secret",
       [] {
         ClipboardSetText("before");
         TextEditKeysTest::Key('C', {VK_CONTROL});
         TextEditKeysTest::Key('X', {VK_CONTROL});
         TextEditKeysTest::Key(VK_DELETE, {VK_SHIFT});
       },
       "secret", "secret", {false, false}, {"", ""}, -1, -1, "before"},
      {"cut removes the selection", nullptr, "abc",
       [] {
         ClipboardSetText("before");
         TextEditKeysTest::Key('X', {VK_CONTROL});
       },
       "", "abc", {true, true}, {"change", "change"}, 0, 0, "abc"},
  };
  return ARows;
}

TEST_F(TextEditKeysTest, KeyTableStandaloneAndInPlace) {
  for (bool AInplace : {false, true}) {
    for (const TKeyRow& R : KeyRows()) {
      SCOPED_TRACE(String(R.Name) + (AInplace ? " (in place)" : " (standalone)"));
      Events.clear();
      TqcTextEdit* AEdit = MakeEdit(AInplace, R.Setup, Variant(String(R.Value)));
      ASSERT_TRUE(AEdit->InnerControl() && AEdit->InnerControl()->HandleAllocated());
      ASSERT_EQ(GetFocus(), AEdit->InnerControl()->Handle());
      R.Act();
      EXPECT_EQ(AEdit->Text(), R.Text);
      EXPECT_EQ(VarToStr(AEdit->EditValue().IsNull() ? Variant(String()) : AEdit->EditValue()), R.EditValue);
      EXPECT_EQ(AEdit->EditModified(), R.Modified[AInplace]);
      EXPECT_EQ(Join(Events), R.Events[AInplace]);
      if (R.SelStart >= 0) {
        EXPECT_EQ(AEdit->SelStart(), R.SelStart);
        EXPECT_EQ(AEdit->SelLength(), R.SelLength);
      }
      if (R.Clipboard) {
        String AClip;
        EXPECT_TRUE(ClipboardGetText(AClip));
        EXPECT_EQ(AClip, R.Clipboard);
      }
      if (AInplace) {
        List.reset();
        Column.reset();
      } else {
        delete AEdit;
      }
      ProcessPendingMessages();
    }
  }
}

}  // namespace
