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

#include "edit_form_fixture.h"
#include "editors/qcTextEdit.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Pictures.h"
#include "platform/gui/Windows.h"
#include "platform/rtl/Streaming.h"

namespace {

String Join(const std::vector<String>& AItems) {
  String AResult;
  for (const String& S : AItems) AResult += (AResult.empty() ? "" : ",") + S;
  return AResult;
}

class TextEditKeysTest : public TEditFormTest<> {
protected:
  void SetUp() override {
    MakeForm(360, 200);
    Host = new TCustomControl(Form);
    Host->SetParent(Form);
    Host->SetBounds(10, 60, 200, 40);
    Other = new TEdit(Form);
    Other->SetParent(Form);
    Other->SetBounds(10, 150, 100, 21);
    ShowForm();
  }
  void TearDown() override {
    List.reset();
    FreeForm();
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

  TCustomControl* Host = nullptr;  // stands in for the grid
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

namespace {

TEST_F(TextEditKeysTest, EditByKeyReplacesTheSelectionAndEnterPosts) {
  Column = std::make_unique<TqcTextEditProperties>();
  Column->ValidateOnEnter = true;
  List = std::make_unique<TqcInplaceEditList>();
  auto* AEdit = static_cast<TqcTextEdit*>(List->GetEdit(Column.get()));
  AEdit->SetParent(Host);
  AEdit->SetBounds(0, 0, 150, 20);
  ListenEditor(AEdit);
  AEdit->SetEditValue(Variant(String("old")));
  Variant APosted;
  AEdit->OnPostEditValue = [&](TObject*) { APosted = AEdit->EditValue(); };
  TqcCustomEditData* AData = nullptr;
  AEdit->ActivateByKey(U'n', AData);
  ProcessPendingMessages();
  EXPECT_TRUE(AEdit->Visible());
  EXPECT_EQ(GetFocus(), AEdit->InnerControl()->Handle());
  EXPECT_EQ(AEdit->Text(), "n");
  EXPECT_TRUE(AEdit->EditModified());
  Type("ew");
  Key(VK_RETURN);
  EXPECT_EQ(VarToStr(APosted), "new");
  EXPECT_FALSE(AEdit->ModifiedAfterEnter());
  // Enter selects the whole text for the next edit.
  EXPECT_EQ(AEdit->SelStart(), 0);
  EXPECT_EQ(AEdit->SelLength(), 3);
  EXPECT_TRUE(AEdit->Deactivate());
  // A read-only column drops the key that would have started the editing.
  Column->SetReadOnly(true);
  List->GetEdit(Column.get());
  AEdit->ActivateByKey(U'z', AData);
  ProcessPendingMessages();
  EXPECT_EQ(AEdit->Text(), "new");
}

TEST_F(TextEditKeysTest, EditByClickPutsTheCaretOnTheClickedCharacter) {
  Column = std::make_unique<TqcTextEditProperties>();
  Column->SetAutoSelect(false);
  List = std::make_unique<TqcInplaceEditList>();
  auto* AEdit = static_cast<TqcTextEdit*>(List->GetEdit(Column.get()));
  AEdit->SetParent(Host);
  AEdit->SetBounds(20, 5, 150, 20);
  AEdit->SetEditValue(Variant(String("abcdef")));
  // The host knows the cell and where its text starts: it clicks between c and d.
  TqcCustomEditData* AData = nullptr;
  AEdit->Activate(AData);
  ProcessPendingMessages();
  auto* AInner = static_cast<TqcCustomInnerTextEdit*>(AEdit->InnerControl());
  LRESULT APos = SendMessage(AInner->Handle(), EM_POSFROMCHAR, 3, 0);
  int AX = int(int16_t(LOWORD(APos))) + AInner->Left() + AEdit->Left();
  int AY = AInner->Top() + AEdit->Top() + 3;
  AEdit->ActivateByMouse(ssLeft, AX, AY, AData);
  SendMessage(AInner->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(AX, AY));
  ProcessPendingMessages();
  EXPECT_EQ(AEdit->SelStart(), 3);
  EXPECT_EQ(AEdit->SelLength(), 0);
  EXPECT_TRUE(AEdit->ClickTimer()->Enabled());
  EXPECT_EQ(AInner->CharIndexAtX(int(int16_t(LOWORD(APos)))), 3);
}

TEST_F(TextEditKeysTest, RefusedValueRaisesOnceKeepsTheFocusAndEscapeAbandons) {
  TqcTextEdit* AEdit = MakeEdit(false, [](TqcTextEditProperties& A) {
    A.OnValidate = [](TObject*, Variant& V, String& AError, bool& AFailed) {
      if (VarToStr(V) == "bad") {
        AFailed = true;
        AError = "bad value";
      }
    };
  }, Variant(String("ok")));
  Key(VK_END);
  Key(VK_BACK);
  Key(VK_BACK);
  Type("bad");
  int ARaised = 0;
  String AMessage;
  Application()->OnException = [&](TObject*, std::exception_ptr E) {
    ++ARaised;
    try {
      std::rethrow_exception(E);
    } catch (const Exception& AError) {
      AMessage = AError.Message();
    } catch (...) {
    }
  };
  Other->SetFocus();
  ProcessPendingMessages();
  Application()->OnException = nullptr;
  EXPECT_EQ(ARaised, 1);
  EXPECT_EQ(AMessage, "bad value");
  // Editor, window focus and the form's active control agree.
  EXPECT_EQ(GetFocus(), AEdit->InnerControl()->Handle());
  EXPECT_EQ(Form->ActiveControl(), AEdit->InnerControl());
  EXPECT_TRUE(AEdit->IsEditFocused());
  EXPECT_EQ(AEdit->Text(), "bad");
  EXPECT_EQ(VarToStr(AEdit->EditValue()), "ok");
  Key(VK_ESCAPE);
  EXPECT_EQ(AEdit->Text(), "ok");
  EXPECT_FALSE(AEdit->EditModified());
  Other->SetFocus();
  ProcessPendingMessages();
  EXPECT_EQ(GetFocus(), Other->Handle());
}

TEST_F(TextEditKeysTest, SentTextMessagesCountBytesAndRefusedTextsAnswerZero) {
  TqcTextEdit* AEdit = MakeEdit(false, nullptr, Variant(String("äb")));
  HWND AWnd = AEdit->Handle();
  EXPECT_EQ(SendMessage(AWnd, WM_GETTEXTLENGTH, 0, 0), 3);
  char ABuffer[3] = {'x', 'x', 'x'};
  // Room for ä and the NUL only: the b is left out, never half a character.
  EXPECT_EQ(SendMessage(AWnd, WM_GETTEXT, 3, LPARAM(ABuffer)), 2);
  EXPECT_EQ(String(ABuffer), "ä");
  char ASmall[2] = {'x', 'x'};
  EXPECT_EQ(SendMessage(AWnd, WM_GETTEXT, 2, LPARAM(ASmall)), 0);
  EXPECT_EQ(ASmall[0], 0);
  EXPECT_EQ(SendMessage(AWnd, WM_SETTEXT, 0, LPARAM("new")), 1);
  EXPECT_EQ(AEdit->Text(), "new");
  EXPECT_EQ(VarToStr(AEdit->EditValue()), "new");
  EXPECT_EQ(SendMessage(AWnd, WM_SETTEXT, 0, 0), 1);
  EXPECT_EQ(AEdit->Text(), "");
  // Invalid bytes arrive as replacement characters.
  SendMessage(AWnd, WM_SETTEXT, 0, LPARAM("a\xC3"));
  EXPECT_EQ(AEdit->Text(), "a\xEF\xBF\xBD");
}

// The edit control keeps a copy of its window's text: every way the window's
// text can change reaches the copy, so what the editor reads is what shows.
TEST_F(TextEditKeysTest, TheInnerEditReadsWhatItsWindowHoldsAfterEveryKindOfChange) {
  TqcTextEdit* AEdit = MakeEdit(false, nullptr, Variant(String("ab")));
  auto* AInner = static_cast<TCustomEdit*>(AEdit->InnerControl());
  HWND AWnd = AInner->Handle();
  auto AWindowText = [&] {
    char ABuffer[64] = {};
    SendMessage(AWnd, WM_GETTEXT, sizeof(ABuffer), LPARAM(ABuffer));
    return String(ABuffer);
  };
  struct TStep {
    const char* Name;
    std::function<void()> Act;
    const char* Text;
  };
  const TStep ASteps[] = {
      {"sent text", [&] { SendMessage(AWnd, WM_SETTEXT, 0, LPARAM("one two")); }, "one two"},
      {"replaced selection", [&] {
         SendMessage(AWnd, EM_SETSEL, 0, 3);
         SendMessage(AWnd, EM_REPLACESEL, 1, LPARAM("six"));
       }, "six two"},
      {"undone", [&] { SendMessage(AWnd, EM_UNDO, 0, 0); }, "one two"},
      {"typed", [&] {
         Key(VK_END);
         Type("!");
       }, "one two!"},
      {"deleted by key", [&] { Key(VK_BACK); }, "one two"},
      {"upper case style", [&] { AInner->SetCharCase(ecUpperCase); }, "ONE TWO"},
  };
  for (const TStep& AStep : ASteps) {
    SCOPED_TRACE(AStep.Name);
    AStep.Act();
    EXPECT_EQ(AWindowText(), AStep.Text);
    EXPECT_EQ(AInner->Text(), AStep.Text);
    EXPECT_EQ(AEdit->Text(), AStep.Text);
  }
  // A window made from a text it holds in another form (case, line breaks)
  // reads back as it holds it.
  auto* AUpper = new TEdit(Form);
  AUpper->SetCharCase(ecUpperCase);
  AUpper->SetText("mixed Case");
  AUpper->SetParent(Form);
  AUpper->HandleNeeded();
  EXPECT_EQ(AUpper->Text(), "MIXED CASE");
  auto* AMemo = new TMemo(Form);
  AMemo->SetText("one\ntwo");
  AMemo->SetParent(Form);
  AMemo->HandleNeeded();
  EXPECT_EQ(AMemo->Text(), "one\r\ntwo");
}

// Text properties that accept only their lookup items.
class TListOnlyProperties : public TqcTextEditProperties {
public:
  using TqcTextEditProperties::TqcTextEditProperties;
  TqcEditEditingStyle GetEditingStyle() const override { return esEditList; }
};

class TListOnlyEdit : public TqcCustomTextEdit {
public:
  explicit TListOnlyEdit(TComponent* AOwner)
      : TqcCustomTextEdit(AOwner, false, qcEditPropertiesClass<TListOnlyProperties>()) {}
};

TEST_F(TextEditKeysTest, SetTextOutsideTheListIsRefused) {
  auto* AEdit = new TListOnlyEdit(Form);
  AEdit->SetParent(Form);
  AEdit->ActiveProperties()->LookupItems()->SetCommaText("one,two");
  ProcessPendingMessages();
  EXPECT_EQ(SendMessage(AEdit->Handle(), WM_SETTEXT, 0, LPARAM("three")), 0);
  EXPECT_EQ(AEdit->Text(), "");
  EXPECT_EQ(SendMessage(AEdit->Handle(), WM_SETTEXT, 0, LPARAM("TWO")), 1);
  EXPECT_EQ(AEdit->Text(), "TWO");
}

class TTextRepositoryItem : public TqcEditRepositoryItem {
public:
  explicit TTextRepositoryItem(TComponent* AOwner)
      : TqcEditRepositoryItem(AOwner, qcEditPropertiesClass<TqcTextEditProperties>()) {}
  TqcCustomEditPropertiesClass GetEditPropertiesClass() const override {
    return qcEditPropertiesClass<TqcTextEditProperties>();
  }
};

TEST_F(TextEditKeysTest, SharedRepositoryItemReachesEveryEditorAndLeavesNoListener) {
  auto* ARepository = new TqcEditRepository(nullptr);
  TqcEditRepositoryItem* AItem = ARepository->CreateItem(qcEditRepositoryItemClass<TTextRepositoryItem>());
  auto* AProperties = static_cast<TqcTextEditProperties*>(AItem->Properties());
  TqcTextEdit* AEdits[2];
  for (int i = 0; i < 2; ++i) {
    AEdits[i] = new TqcTextEdit(Form);
    AEdits[i]->SetParent(Form);
    AEdits[i]->SetBounds(10, 10 + 25 * i, 150, 21);
    AEdits[i]->SetRepositoryItem(AItem);
    EXPECT_EQ(AEdits[i]->Properties(), AProperties);
  }
  EXPECT_EQ(AItem->ListenerCount(), 2);
  AProperties->SetCharCase(ecUpperCase);
  AProperties->SetMaxLength(3);
  for (TqcTextEdit* AEdit : AEdits) {
    AEdit->SetFocus();
    ProcessPendingMessages();
    Type("abcdef");
    EXPECT_EQ(AEdit->Text(), "ABC");
  }
  delete AEdits[0];
  EXPECT_EQ(AItem->ListenerCount(), 1);
  // The repository goes first: the editor falls back on its own properties.
  delete ARepository;
  EXPECT_EQ(AEdits[1]->RepositoryItem(), nullptr);
  EXPECT_EQ(AEdits[1]->Properties(), AEdits[1]->OwnProperties());
  AEdits[1]->SetFocus();
  ProcessPendingMessages();
  Key(VK_END);
  Type("x");
  EXPECT_EQ(AEdits[1]->Text(), "ABCx");
}

TEST_F(TextEditKeysTest, EditorsFreedWhileInUse) {
  // A change handler that removes its own in-place editor.
  {
    TqcTextEdit* AEdit = MakeEdit(true, nullptr, Variant(String("ab")));
    (void)AEdit;
    Column->OnChange = [this](TObject*) { List->RemoveEdit(Column.get()); };
    List->GetEdit(Column.get());
    Type("xy");
    EXPECT_EQ(List->Count(), 0);
  }
  // The host frees its children, the editor among them; the list forgets it.
  {
    TqcTextEdit* AEdit = MakeEdit(true, nullptr, Variant(String("ab")));
    Type("z");
    EXPECT_EQ(AEdit->Text(), "z");
    delete Host;
    Host = nullptr;
    ProcessPendingMessages();
    EXPECT_EQ(List->Count(), 0);
    List.reset();
  }
  // The provider the column's properties use is freed while its editor edits.
  {
    Host = new TCustomControl(Form);
    Host->SetParent(Form);
    Host->SetBounds(10, 60, 200, 40);
    auto* AProvider = new TqcCustomEditDefaultValuesProvider(nullptr);
    TqcTextEdit* AEdit = MakeEdit(true, [AProvider](TqcTextEditProperties& A) {
      A.SetIDefaultValuesProvider(AProvider);
    }, Variant(String("ab")));
    EXPECT_EQ(AEdit->Properties()->IDefaultValuesProvider(), AProvider);
    delete AProvider;
    EXPECT_EQ(AEdit->Properties()->IDefaultValuesProvider(), nullptr);
    EXPECT_EQ(Column->IDefaultValuesProvider(), nullptr);
    Type("q");
    EXPECT_EQ(AEdit->Text(), "q");
  }
}

// The inner edit shows the value on exactly the pixels where the cell painted it.
TEST_F(TextEditKeysTest, InnerEditDrawsOnThePixelsOfThePaintedCell) {
  SetAntialiasing(false);
  const TAlignment AAligns[] = {taLeftJustify, taRightJustify, taCenter};
  const TqcEditVertAlignment AVerts[] = {taTopJustify, taVCenter, taBottomJustify};
  for (TAlignment AAlign : AAligns) {
    for (TqcEditVertAlignment AVert : AVerts) {
      SCOPED_TRACE(std::to_string(int(AAlign)) + "/" + std::to_string(int(AVert)));
      const Variant AValue(String("Quill 42 gy"));
      TqcTextEdit* AEdit = MakeEdit(true, [&](TqcTextEditProperties& A) {
        A.SetUseLeftAlignmentOnEditing(false);
        A.SetAutoSelect(false);
        A.Alignment()->SetHorz(AAlign);
        A.Alignment()->SetVert(AVert);
      }, AValue);
      AEdit->SetBounds(0, 0, 150, 30);
      ProcessPendingMessages();
      AEdit->SetSelStart(0);
      HWND AInner = AEdit->InnerControl()->Handle();
      HideCaret(AInner);
      AEdit->Repaint();
      ProcessPendingMessages();

      // The cell painted by the properties alone.
      TBitmap ACell(150, 30);
      TqcCanvas ACanvas(&ACell.Canvas());
      std::unique_ptr<TqcCustomEditViewData> AData(Column->CreateViewData(AEdit->EditStyle(), true));
      auto* ATextData = static_cast<TqcCustomTextEditViewData*>(AData.get());
      TqcCustomTextEditViewInfo AView;
      ATextData->Calculate(&ACanvas, TRect(0, 0, 150, 30), TPoint{-1, -1}, mbLeft, 0, &AView, false);
      ATextData->EditValueToDrawValue(&ACanvas, AValue, &AView);
      AView.Paint(ACanvas);

      // What the editor shows: its own pixels, and its inner edit's where that lies.
      TPoint AOrigin{0, 0};
      HDC AForm = GetDC(AEdit->Handle());
      HDC AInnerDC = GetDC(AInner);
      const TRect AInnerBounds = AEdit->InnerControl()->BoundsRect();
      auto AShownAt = [&](int X, int Y) {
        if (AInnerBounds.Contains(TPoint{X, Y})) return GetPixel(AInnerDC, X - AInnerBounds.Left, Y - AInnerBounds.Top);
        return GetPixel(AForm, X, Y);
      };
      HDC APainted = ACell.Canvas().Handle();
      const COLORREF ABack = ColorToRGB(clWindow);
      int AInk = 0, ADiffer = 0;
      const TRect& R = AView.ClientRect;
      for (int Y = R.Top; Y < R.Bottom; ++Y) {
        for (int X = R.Left; X < R.Right; ++X) {
          COLORREF AExpected = GetPixel(APainted, X, Y);
          COLORREF AShown = AShownAt(AOrigin.X + X, AOrigin.Y + Y);
          AInk += AExpected != ABack;
          ADiffer += AExpected != AShown;
        }
      }
      ReleaseDC(AEdit->Handle(), AForm);
      ReleaseDC(AInner, AInnerDC);
      EXPECT_GT(AInk, 20);
      EXPECT_EQ(ADiffer, 0);
      if (ADiffer != 0) {
        if (const char* ADir = std::getenv("QM_EDIT_PNG_DIR")) {
          Form->SaveToPng(String(ADir) + "/text-edit-inner-" + std::to_string(int(AAlign)) + ".png");
          SaveBitmapImage(ACell.Handle(), String(ADir) + "/text-edit-cell-" + std::to_string(int(AAlign)) + ".png");
        }
      }
      List.reset();
      Column.reset();
    }
  }
  SetAntialiasing(true);
}

// An in-place editor hidden between cells catches up, when it shows again, on
// what changed meanwhile (bounds, buttons, alignment, value): it looks exactly
// as a new editor made for that cell, focused or only shown.
TEST_F(TextEditKeysTest, AnEditorShownAgainLooksAsANewOneWithWhatChangedWhileHidden) {
  SetAntialiasing(false);
  auto AGrab = [](TqcTextEdit* AEdit) {
    ProcessPendingMessages();
    HideCaret(AEdit->InnerControl()->Handle());
    AEdit->Repaint();
    ProcessPendingMessages();
    std::vector<COLORREF> APixels;
    HDC ADC = GetDC(AEdit->Handle());
    HDC AInnerDC = GetDC(AEdit->InnerControl()->Handle());
    const TRect AInner = AEdit->InnerControl()->BoundsRect();
    for (int Y = 0; Y < AEdit->Height(); ++Y)
      for (int X = 0; X < AEdit->Width(); ++X)
        APixels.push_back(AInner.Contains(TPoint{X, Y}) ? GetPixel(AInnerDC, X - AInner.Left, Y - AInner.Top)
                                                        : GetPixel(ADC, X, Y));
    ReleaseDC(AEdit->InnerControl()->Handle(), AInnerDC);
    ReleaseDC(AEdit->Handle(), ADC);
    return APixels;
  };
  // The next cell's settings and how the editor comes up there.
  auto ANextCell = [](TqcTextEdit* AEdit, bool AFocus) {
    AEdit->SetBounds(4, 6, 140, 24);
    AEdit->SetEditValue(Variant(String("cdef")));
    if (AFocus) {
      TqcCustomEditData* AData = nullptr;
      AEdit->Activate(AData);
    } else {
      AEdit->SetVisible(true);
    }
  };
  for (bool AFocus : {true, false}) {
    SCOPED_TRACE(AFocus ? "activated" : "only shown");
    TqcTextEdit* AEdit = MakeEdit(true, nullptr, Variant(String("ab")));
    // Left as a grid leaves a cell, then set up for the next one while hidden.
    AEdit->Deactivate();
    AEdit->SetVisible(false);
    ProcessPendingMessages();
    Column->Buttons()->Add();
    Column->SetUseLeftAlignmentOnEditing(false);
    Column->Alignment()->SetHorz(taRightJustify);
    ASSERT_EQ(List->GetEdit(Column.get()), AEdit);
    AEdit->SetParent(Host);
    ANextCell(AEdit, AFocus);
    EXPECT_EQ(AEdit->EditViewInfo()->ButtonCount(), 1);
    std::vector<COLORREF> AShown = AGrab(AEdit);

    List = std::make_unique<TqcInplaceEditList>();
    auto* AFresh = static_cast<TqcTextEdit*>(List->GetEdit(Column.get()));
    AFresh->SetParent(Host);
    ANextCell(AFresh, AFocus);
    std::vector<COLORREF> AExpected = AGrab(AFresh);
    EXPECT_EQ(AShown.size(), AExpected.size());
    EXPECT_TRUE(AShown == AExpected);
    List.reset();
    Column.reset();
  }
  SetAntialiasing(true);
}

// A long cell text: the hint test answers from the first row that is too wide.
TEST_F(TextEditKeysTest, HugeCellTextPaintsAndAsksForAHint) {
  TqcTextEditProperties AProperties;
  TqcEditStyle AStyle(nullptr, false);
  TBitmap ACell(200, 20);
  TqcCanvas ACanvas(&ACell.Canvas());
  auto AViewFor = [&](const String& AText, int AWidth) {
    std::unique_ptr<TqcCustomEditViewData> AData(AProperties.CreateViewData(&AStyle, true));
    auto AView = std::make_unique<TqcCustomTextEditViewInfo>();
    AData->Calculate(&ACanvas, TRect(0, 0, AWidth, 20), TPoint{-1, -1}, mbLeft, 0, AView.get(), false);
    static_cast<TqcCustomTextEditViewData*>(AData.get())->EditValueToDrawValue(&ACanvas, Variant(AText), AView.get());
    return AView;
  };
  String AHuge(1 << 20, 'w');
  AHuge[500] = '\xff';  // a bad byte in the middle
  auto AView = AViewFor(AHuge, 200);
  AView->Paint(ACanvas);
  String AHint;
  EXPECT_TRUE(AView->NeedShowHint(ACanvas, TPoint{5, 5}, AHint));
  EXPECT_EQ(AHint.size(), AHuge.size() + 2);  // the bad byte shows as U+FFFD
  // A text one pixel wider than the cell asks for a hint; one that fits does not.
  ACanvas.SetFont(AStyle.Font());
  const String AText = "Quillmere";
  int ANeeded = ACanvas.TextExtent(AText).cx + 2;  // the in-place text margins
  EXPECT_FALSE(AViewFor(AText, ANeeded)->NeedShowHint(ACanvas, TPoint{1, 1}, AHint));
  EXPECT_TRUE(AViewFor(AText, ANeeded - 1)->NeedShowHint(ACanvas, TPoint{1, 1}, AHint));
  EXPECT_EQ(AHint, AText);
}

// Typing over many lookup items finds the item that matches further down.
TEST_F(TextEditKeysTest, ManyLookupItemsCompleteTyping) {
  TqcTextEdit* AEdit = MakeEdit(false, [](TqcTextEditProperties& A) {
    A.LookupItems()->BeginUpdate();
    for (int i = 0; i < 100000; ++i) A.LookupItems()->Add("item" + std::to_string(i));
    A.LookupItems()->Add("zebra");
    A.LookupItems()->EndUpdate();
  }, Variant(String()));
  Type("ze");
  EXPECT_EQ(AEdit->Text(), "zebra");
  EXPECT_EQ(AEdit->SelStart(), 2);
  EXPECT_EQ(AEdit->LookupData()->GetCurrentKey(), 100000);
  Type("x");
  EXPECT_EQ(AEdit->Text(), "zex");
}

// Text editor windows in each look and state, for looking at.
TEST_F(TextEditKeysTest, SheetOfTextEditorWindowsInEveryLook) {
  const char* ADir = std::getenv("QM_EDIT_PNG_DIR");
  if (!ADir) GTEST_SKIP() << "QM_EDIT_PNG_DIR not set";
  struct TLook {
    const char* Name;
    TqcLookAndFeelKind Kind;
    bool Native;
    TqcContainerBorderStyle Border;
  };
  const TLook ALooks[] = {{"standard", lfStandard, false, cbs3D}, {"flat", lfFlat, false, cbsFlat},
                          {"ultraflat", lfUltraFlat, false, cbsUltraFlat}, {"native", lfStandard, true, cbs3D}};
  for (const TLook& ALook : ALooks) {
    auto* ASheet = new TForm(nullptr);
    ASheet->SetBounds(50, 50, 520, 200);
    ASheet->SetBorderStyle(bsNone);
    ASheet->Show();
    std::vector<TqcTextEdit*> AEdits;
    auto AAdd = [&](int ACol, int ARow, const String& AText, const std::function<void(TqcTextEdit*)>& ASetup) {
      auto* AEdit = new TqcTextEdit(ASheet);
      AEdit->SetParent(ASheet);
      AEdit->SetBounds(10 + ACol * 170, 10 + ARow * 36, 150, 24);
      AEdit->EditStyle()->LookAndFeel()->SetKind(ALook.Kind);
      AEdit->EditStyle()->LookAndFeel()->SetNativeStyle(ALook.Native);
      AEdit->EditStyle()->SetBorderStyle(ALook.Border);
      if (ASetup) ASetup(AEdit);
      AEdit->SetEditValue(Variant(AText));
      AEdits.push_back(AEdit);
      return AEdit;
    };
    AAdd(0, 0, "normal", nullptr);
    AAdd(1, 0, "disabled", [](TqcTextEdit* E) { E->SetEnabled(false); });
    AAdd(2, 0, "read-only", [](TqcTextEdit* E) { E->OwnProperties()->SetReadOnly(true); });
    AAdd(0, 1, "right aligned", [](TqcTextEdit* E) { E->OwnProperties()->Alignment()->SetHorz(taRightJustify); });
    AAdd(1, 1, "centred", [](TqcTextEdit* E) { E->OwnProperties()->Alignment()->SetHorz(taCenter); });
    AAdd(2, 1, "secret", [](TqcTextEdit* E) { E->OwnProperties()->SetEchoMode(eemPassword); });
    AAdd(0, 2, "with button", [](TqcTextEdit* E) { E->OwnProperties()->Buttons()->Add()->SetKind(bkEllipsis); });
    AAdd(1, 2, "upper case", [](TqcTextEdit* E) { E->OwnProperties()->SetCharCase(ecUpperCase); });
    AAdd(2, 2, "shadow", [](TqcTextEdit* E) { E->EditStyle()->SetShadow(true); });
    TqcTextEdit* AFocused = AAdd(0, 3, "", [](TqcTextEdit* E) {
      E->OwnProperties()->LookupItems()->SetCommaText("Apple,apricot");
    });
    AAdd(1, 3, "focus elsewhere", [](TqcTextEdit* E) { E->OwnProperties()->SetHideSelection(false); });
    ProcessPendingMessages();
    AEdits.back()->SelectAll();
    SetActiveWindow(ASheet->Handle());
    AFocused->SetFocus();
    ProcessPendingMessages();
    Type("a");
    // The pointer rests over the last editor, which tracks it.
    TPoint AHot = AEdits[2]->ClientToScreen(TPoint{20, 10});
    InputMouseMove(AHot.X, AHot.Y);
    ProcessPendingMessages();
    for (TqcTextEdit* AEdit : AEdits) AEdit->Repaint();
    ProcessPendingMessages();
    // A disabled editor's text shows over its disabled colour (the button face, or the theme's).
    TWinControl* ADisabledInner = AEdits[1]->InnerControl();
    HDC ADC = GetDC(ADisabledInner->Handle());
    TColor ADisabled = ALook.Native ? AEdits[1]->EditViewInfo()->BackgroundColor() : TColor(clBtnFace);
    EXPECT_EQ(GetPixel(ADC, ADisabledInner->Width() - 3, 2), ColorToRGB(ADisabled)) << ALook.Name;
    ReleaseDC(ADisabledInner->Handle(), ADC);
    String AFile = String(ADir) + "/text-edit-windows-" + ALook.Name + ".png";
    EXPECT_TRUE(ASheet->SaveToPng(AFile)) << AFile;
    delete ASheet;
    ProcessPendingMessages();
  }
}

TEST_F(TextEditKeysTest, WindowStyleBeepWheelAndStreaming) {
  // A right-aligned editor's edit window has the right-alignment style, set in place.
  TqcTextEdit* AEdit = MakeEdit(false, [](TqcTextEditProperties& A) {
    A.SetUseLeftAlignmentOnEditing(false);
    A.Alignment()->SetHorz(taRightJustify);
    A.LookupItems()->SetCommaText("one,two,three");
  }, Variant(String("two")));
  HWND AInner = AEdit->InnerControl()->Handle();
  EXPECT_TRUE(GetWindowLongPtr(AInner, GWL_STYLE) & ES_RIGHT);
  AEdit->OwnProperties()->Alignment()->SetHorz(taCenter);
  EXPECT_EQ(AEdit->InnerControl()->Handle(), AInner);
  EXPECT_TRUE(GetWindowLongPtr(AInner, GWL_STYLE) & ES_CENTER);
  EXPECT_EQ(GetFocus(), AInner);

  // Enter does not beep in an editor that is told not to.
  AEdit->BeepOnEnter = false;
  UINT ABeeps = GetMessageBeepCount();
  Key(VK_RETURN);
  EXPECT_EQ(GetMessageBeepCount(), ABeeps);

  // The wheel walks the lookup items: down to the next, up to the previous.
  AEdit->LookupData()->SetCurrentKey(1);
  TPoint AAt = AEdit->ClientToScreen(TPoint{5, 5});
  SendMessage(AInner, WM_MOUSEWHEEL, MAKEWPARAM(0, -120), MAKELPARAM(AAt.X, AAt.Y));
  ProcessPendingMessages();
  EXPECT_EQ(AEdit->Text(), "three");
  SendMessage(AInner, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(AAt.X, AAt.Y));
  ProcessPendingMessages();
  EXPECT_EQ(AEdit->Text(), "two");

  // The published properties come back from a stream.
  AEdit->OwnProperties()->SetMaxLength(9);
  AEdit->BeepOnEnter = false;
  AEdit->SetAnchors(akRight | akBottom);
  AEdit->DragMode = dmAutomatic;
  AEdit->DragKind = dkDock;
  AEdit->DragCursor = crHandPoint;
  AEdit->SetTabOrder(0);
  AEdit->ImeMode = imHira;
  AEdit->ImeName = "kana";
  AEdit->ParentShowHint = false;
  TMemoryStream AStream;
  TWriter(AStream).WriteRootObject(AEdit);
  auto* ACopy = new TqcTextEdit(Form);
  ACopy->SetParent(Form);
  AStream.SetPosition(0);
  TReader AReader(AStream);
  ACopy->ReadState(AReader);
  EXPECT_EQ(ACopy->Text(), "two");
  EXPECT_FALSE(ACopy->BeepOnEnter);
  EXPECT_EQ(ACopy->Properties()->MaxLength(), 9);
  EXPECT_EQ(ACopy->Properties()->Alignment()->Horz(), taCenter);
  EXPECT_EQ(ACopy->Properties()->LookupItems()->CommaText(), "one,two,three");
  EXPECT_FALSE(ACopy->ComponentState() & (csLoading | csReading));
  EXPECT_EQ(static_cast<TCustomEdit*>(ACopy->InnerControl())->MaxLength(), 9);
  EXPECT_EQ(ACopy->Anchors(), TAnchors(akRight | akBottom));
  EXPECT_EQ(ACopy->DragMode, dmAutomatic);
  EXPECT_EQ(ACopy->DragKind, dkDock);
  // The inner edit follows, so a press on the text starts the drag.
  EXPECT_EQ(ACopy->InnerControl()->DragMode, dmAutomatic);
  EXPECT_EQ(ACopy->InnerControl()->DragKind, dkDock);
  EXPECT_EQ(ACopy->DragCursor, crHandPoint);
  EXPECT_EQ(ACopy->TabOrder(), 0);
  EXPECT_EQ(ACopy->ImeMode, imHira);
  EXPECT_EQ(ACopy->ImeName, "kana");
  EXPECT_FALSE(ACopy->ParentShowHint);
}

// A host whose menus take Ctrl+B, as a grid's popup menus take their
// shortcuts, telling so in the key's answer; it notes every key it is offered.
class TShortCutHost : public TCustomControl {
public:
  using TCustomControl::TCustomControl;
  std::vector<String> Offered;

protected:
  void WndProc(TMessage& M) override {
    if (M.Msg == WM_KEYDOWN) {
      Offered.push_back(String(1, char(M.WParam)));
      if (M.WParam == 'B') {
        M.Result = 1;
        return;
      }
    }
    TCustomControl::WndProc(M);
  }
};

TEST_F(TextEditKeysTest, AnInPlaceEditorOffersCtrlShortcutsToItsHostFirst) {
  struct TRow {
    const char* Name;
    Word Key;
    bool Inplace;
    bool Offered;     // the host saw the key
    bool EditorSaw;   // the editor's key-down event ran
    const char* Text;
  };
  const TRow ARows[] = {
      {"host's shortcut", 'B', true, true, false, "ab"},
      {"not the host's", 'K', true, true, true, "ab"},
      {"the editor's clear key", 'D', true, false, true, ""},
      {"copy stays the editor's", 'C', true, false, true, "ab"},
      {"select all stays the editor's", 'A', true, false, true, "ab"},
      {"word move stays the editor's", VK_LEFT, true, false, true, "ab"},
      {"a standalone editor has no host", 'B', false, false, true, "ab"},
  };
  auto* AHost = new TShortCutHost(Form);
  AHost->SetParent(Form);
  AHost->SetBounds(10, 110, 200, 30);
  Host = AHost;
  ProcessPendingMessages();
  for (const TRow& R : ARows) {
    SCOPED_TRACE(R.Name);
    TqcTextEdit* AEdit = MakeEdit(R.Inplace, [](TqcTextEditProperties& A) { A.ClearKey = scCtrl | 'D'; },
                                  Variant(String("ab")));
    AHost->Offered.clear();
    bool ASaw = false;
    AEdit->OnKeyDown = [&](TObject*, Word& AKey, TShiftState) { ASaw = ASaw || AKey == R.Key; };
    Key(R.Key, {VK_CONTROL});
    EXPECT_EQ(!AHost->Offered.empty(), R.Offered);
    EXPECT_EQ(ASaw, R.EditorSaw);
    EXPECT_EQ(AEdit->Text(), R.Text);
    EXPECT_EQ(GetFocus(), AEdit->InnerControl()->Handle());
    AEdit->OnKeyDown = nullptr;
    if (R.Inplace) {
      List.reset();
    } else {
      delete AEdit;
    }
    ProcessPendingMessages();
  }
}

}  // namespace
