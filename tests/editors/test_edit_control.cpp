// The editor control with a small text editor of its own and a host control
// standing in for the grid: change events, editor keys, a refused value on
// leaving, in-place activation and editors freed while in use.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "editors/qcEdit.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Windows.h"

namespace {

// Refuses the display text "bad"; Escape restores the value on entry.
class TEditControlTestProps : public TqcCustomEditProperties {
  // Declares the StaticClassInfo that is defined just below the class.
  QM_DECLARE_CLASSINFO()
public:
  // The owner defaults to null so that a test can keep the properties as a plain local variable.
  explicit TEditControlTestProps(TPersistent* AOwner = nullptr) : TqcCustomEditProperties(AOwner) {}
  // Declared here and defined after TEditControlTestEdit: the two classes name each other, and
  // qcEditClass needs the editor class.
  static TqcCustomEditClass ContainerClass();
  TqcCustomEditClass GetContainerClass() const override { return ContainerClass(); }
  bool CanValidate() const override { return true; }
  bool IsResetEditValueSupported() const override { return true; }
  // The comparison is exact, so "ba" or "oldn" pass. Error is set before the base class runs so
  // that the base already sees the refusal; ErrorText is handed on as it came.
  void ValidateDisplayValue(Variant& DisplayValue, String& ErrorText, bool& Error, TObject* AEdit) override {
    if (VarToStr(DisplayValue) == "bad") Error = true;
    TqcCustomEditProperties::ValidateDisplayValue(DisplayValue, ErrorText, Error, AEdit);
  }
};

const TClassInfo& TEditControlTestProps::StaticClassInfo() {
  // Built once, on the first call. The parent's function is passed by address, not called here.
  static const TClassInfo AInfo = [] {
    TPublisher<TEditControlTestProps> p;
    return p.Build("TEditControlTestProps", &TqcCustomEditProperties::StaticClassInfo());
  }();
  return AInfo;
}

// A text editor without an inner window: typed characters append to its text.
class TEditControlTestEdit : public TqcCustomEdit {
public:
  // Ties the editor to its properties class; ContainerClass() is the way back from the properties
  // to this editor.
  TEditControlTestEdit(TComponent* AOwner, bool AIsInplace)
      : TqcCustomEdit(AOwner, AIsInplace, qcEditPropertiesClass<TEditControlTestProps>()) {}
  static const TClassInfo& StaticClassInfo() {
    static const TClassInfo AInfo = [] {
      TPublisher<TEditControlTestEdit> p;
      return p.Build("TEditControlTestEdit", &TqcCustomEdit::StaticClassInfo());
    }();
    return AInfo;
  }
  const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }
  String ClassName() const override { return "TEditControlTestEdit"; }

  // The display text, kept apart from EditValue: typing changes this string alone, so the two
  // differ until the text is accepted ("bad" here while the value is still "ok").
  String Text;
  int SelectAllCount = 0;
  void GetDisplayValue(String& AText) override { AText = Text; }
  void InternalSetDisplayValue(const Variant& Value) override { Text = VarToStr(Value); }
  // A null value shows as an empty text.
  void SynchronizeDisplayValue() override { Text = EditValue().IsNull() ? String() : VarToStr(EditValue()); }
  void SelectAll() override { ++SelectAllCount; }
  // Characters from the space (32) up count as input; control characters such as Backspace (8) or
  // Enter (13) do not.
  bool CanKeyPressModifyEdit(char32_t Key) override { return Key >= 32; }
  // Takes the key by value, so the caller can't see whether it was consumed. Tests that need that
  // call DoEditKeyDown with a variable of their own.
  void Press(Word Key, TShiftState Shift = 0) { KeyDown(Key, Shift); }
  void QueueError(const String& AText) { PostErrorText(AText); }
  // A press reports the left button as held, a release reports no button. X and Y are in the
  // editor's own coordinates, the same as those of EditViewInfo.
  void MouseAt(bool ADown, int X, int Y) {
    if (ADown) MouseDown(mbLeft, ssLeft, X, Y);
    else MouseUp(mbLeft, 0, X, Y);
  }
  // One log for all three button events, so that a test can compare their order as well as their
  // number.
  std::vector<String> ButtonEvents;
  void DoButtonDown(int AIndex) override { ButtonEvents.push_back("down " + std::to_string(AIndex)); }
  void DoButtonUp(int AIndex) override { ButtonEvents.push_back("up " + std::to_string(AIndex)); }
  // Unlike down and up, which end in the log, a click goes on to the base class after it is
  // recorded.
  void DoButtonClick(int AIndex) override {
    ButtonEvents.push_back("click " + std::to_string(AIndex));
    TqcCustomEdit::DoButtonClick(AIndex);
  }
  // KeyPress wants a reference; the by-value parameter gives it a variable it may change.
  void Type(char32_t Key) { KeyPress(Key); }
  // Hands the ownership of the binding to the editor; the caller's pointer is empty afterwards.
  void UseBinding(std::unique_ptr<TqcEditDataBinding> ABinding) { SetDataBinding(std::move(ABinding)); }

protected:
  void KeyPress(char32_t& Key) override {
    // The base class comes first because it may change Key. A key it sets to 0 fails the next
    // check and leaves Text as it was.
    TqcCustomEdit::KeyPress(Key);
    if (Key < 32) return;
    Text += char(Key);
    // Marked as modified before DoChange, so that a change handler already finds the flag set.
    SetEditModified(true);
    DoChange();
  }
};

TqcCustomEditClass TEditControlTestProps::ContainerClass() { return qcEditClass<TEditControlTestEdit>(); }

class EditControlTest : public ::testing::Test {
protected:
  void SetUp() override {
    Application();
    // The form has no owner, so TearDown has to delete it. The host and the editors of MakeEdit
    // are owned by the form and go with it.
    Form = new TForm(nullptr);
    Form->SetBounds(100, 100, 300, 200);
    Form->SetBorderStyle(bsNone);
    Host = new TqcContainer(Form);
    Host->SetParent(Form);
    // Below the editor of MakeEdit, which ends at 10 + 21 = 31, so the two don't overlap.
    Host->SetBounds(10, 100, 100, 24);
  }
  // Form may have been replaced by the test. Messages are drained after the delete so that none is
  // left over for the next test.
  void TearDown() override {
    delete Form;
    ProcessPendingMessages();
  }
  TEditControlTestEdit* MakeEdit(bool AInplace = false) {
    auto* AEdit = new TEditControlTestEdit(Form, AInplace);
    AEdit->SetParent(Form);
    AEdit->SetBounds(10, 10, 150, 21);
    return AEdit;
  }
  // Focus, mouse and view info tests call this first: they need a shown window whose messages have
  // been handled.
  void Show() {
    Form->Show();
    ProcessPendingMessages();
  }
  TForm* Form = nullptr;
  TqcContainer* Host = nullptr;
};

TEST_F(EditControlTest, ChangeEventsFireOncePerLockAndLocksSurviveExceptions) {
  TEditControlTestEdit* AEdit = MakeEdit();
  int AChanges = 0, AValueChanges = 0;
  AEdit->Properties()->OnChange = [&](TObject*) { ++AChanges; };
  AEdit->Properties()->OnEditValueChanged = [&](TObject*) { ++AValueChanges; };
  // Three different values under one lock must come out as a single call of each event when the
  // lock opens.
  AEdit->LockChangeEvents(true);
  AEdit->SetEditValue(Variant(String("a")));
  AEdit->SetEditValue(Variant(String("b")));
  AEdit->SetEditValue(Variant(String("c")));
  EXPECT_EQ(AChanges, 0);
  AEdit->LockChangeEvents(false);
  EXPECT_EQ(AChanges, 1);
  EXPECT_EQ(AValueChanges, 1);
  // The same value again tells nobody.
  AEdit->SetEditValue(Variant(String("c")));
  EXPECT_EQ(AChanges, 1);
  // Unlocking without an open lock does nothing; a raising handler leaves no lock open.
  AEdit->LockChangeEvents(false);
  // Had the extra unlock taken a lock count to -1, the next lock would bring it only to 0 and "d"
  // would raise at once, outside the EXPECT_THROW.
  AEdit->Properties()->OnChange = [&](TObject*) { throw Exception("refused"); };
  AEdit->LockChangeEvents(true);
  AEdit->SetEditValue(Variant(String("d")));
  EXPECT_THROW(AEdit->LockChangeEvents(false), Exception);
  AChanges = 0;
  AEdit->Properties()->OnChange = [&](TObject*) { ++AChanges; };
  // With a lock left open by the exception this change would stay silent and the count would be 0.
  AEdit->SetEditValue(Variant(String("e")));
  EXPECT_EQ(AChanges, 1);
}

TEST_F(EditControlTest, EditorKeys) {
  TEditControlTestEdit* AEdit = MakeEdit();
  std::vector<int> AClicks;
  std::vector<Word> AHostKeys;
  AEdit->Properties()->OnButtonClick = [&](TObject*, int AIndex) { AClicks.push_back(AIndex); };
  // Records what reaches the host. It is attached before the first key, so the later comparison
  // also shows that Enter and Escape did not get there.
  AEdit->OnAfterKeyDown = [&](TObject*, Word& Key, TShiftState) { AHostKeys.push_back(Key); };

  // Without buttons Ctrl+Enter goes on; with buttons but no default nothing is clicked.
  Word AKey = VK_RETURN;
  // The key goes in by reference: 0 afterwards means the editor consumed it, an unchanged code
  // means it passed on.
  AEdit->DoEditKeyDown(AKey, ssCtrl);
  EXPECT_EQ(AKey, VK_RETURN);
  AEdit->Properties()->Buttons()->Add();
  AEdit->Properties()->Buttons()->Add();
  AKey = VK_RETURN;
  AEdit->DoEditKeyDown(AKey, ssCtrl);
  // Consumed although no button is the default one and so none is clicked.
  EXPECT_EQ(AKey, 0);
  EXPECT_TRUE(AClicks.empty());
  AEdit->Properties()->Buttons()->Items(1)->SetDefault(true);
  AKey = VK_RETURN;
  AEdit->DoEditKeyDown(AKey, ssCtrl);
  EXPECT_EQ(AClicks, (std::vector<int>{1}));

  // Enter without ValidateOnEnter passes on; Escape on an unmodified value does nothing.
  AKey = VK_RETURN;
  AEdit->DoEditKeyDown(AKey, 0);
  EXPECT_EQ(AKey, VK_RETURN);
  AKey = VK_ESCAPE;
  AEdit->DoEditKeyDown(AKey, 0);
  EXPECT_EQ(AKey, VK_ESCAPE);

  // Navigation keys go to the host; a read-only editor still passes them on.
  AEdit->Properties()->SetReadOnly(true);
  for (Word ANav : {Word(VK_LEFT), Word(VK_DOWN), Word(VK_HOME)}) {
    // Set anew in each pass, since the previous call left it at 0.
    AKey = ANav;
    AEdit->DoEditKeyDown(AKey, 0);
    EXPECT_EQ(AKey, 0);
  }
  EXPECT_EQ(AHostKeys, (std::vector<Word>{VK_LEFT, VK_DOWN, VK_HOME}));
  // Delete may not modify a read-only editor: it goes to the host instead.
  AKey = VK_DELETE;
  AEdit->DoEditKeyDown(AKey, 0);
  EXPECT_EQ(AHostKeys.back(), VK_DELETE);
  // Writable again, as the clear key below has to change the value.
  AEdit->Properties()->SetReadOnly(false);

  // The clear key empties the value as a user's change.
  AEdit->SetEditValue(Variant(String("x")));
  AEdit->Properties()->ClearKey = scCtrl | 'D';
  AKey = 'D';
  AEdit->DoEditKeyDown(AKey, ssCtrl);
  EXPECT_EQ(AKey, 0);
  EXPECT_TRUE(AEdit->EditValue().IsNull());
  // The flag tells this apart from a value set by code: the clear key counts as the user's edit.
  EXPECT_TRUE(AEdit->EditModified());
}

TEST_F(EditControlTest, EditByKeyPostsThroughTheHost) {
  // Declared before the column and therefore destroyed after it; both are gone before TearDown
  // deletes the form.
  TqcInplaceEditList AList;
  TEditControlTestProps AColumn;
  AColumn.ValidateOnEnter = true;
  // The cast holds because the column's GetContainerClass names TEditControlTestEdit. The editor
  // arrives hidden and needs a parent and bounds before it can be activated.
  auto* AEdit = static_cast<TEditControlTestEdit*>(AList.GetEdit(&AColumn));
  ASSERT_NE(AEdit, nullptr);
  EXPECT_TRUE(AEdit->IsInplace());
  EXPECT_FALSE(AEdit->Visible());
  EXPECT_TRUE(AEdit->Properties()->ValidateOnEnter);
  AEdit->SetParent(Form);
  AEdit->SetBounds(10, 10, 100, 20);
  Show();
  int APosts = 0;
  Variant APosted;
  AEdit->OnPostEditValue = [&](TObject*) {
    ++APosts;
    // Read inside the handler, so it is the value at the moment of posting.
    APosted = AEdit->EditValue();
  };
  AEdit->SetEditValue(Variant(String("old")));
  TqcCustomEditData* AData = nullptr;
  // Shows the editor, focuses it and types the key in one call. SelectAll merely counts here, so
  // "n" is appended to "old" instead of replacing it.
  AEdit->ActivateByKey(U'n', AData);
  EXPECT_TRUE(AEdit->Visible());
  EXPECT_EQ(GetFocus(), AEdit->Handle());
  EXPECT_TRUE(AEdit->EditModified());
  EXPECT_EQ(AEdit->Text, "oldn");
  AEdit->Press(VK_RETURN);
  EXPECT_EQ(APosts, 1);
  EXPECT_EQ(VarToStr(APosted), "oldn");
  // Enter has posted the text, so nothing is left to post on leaving and Deactivate succeeds.
  EXPECT_FALSE(AEdit->ModifiedAfterEnter());
  EXPECT_TRUE(AEdit->Deactivate());
  // A read-only in-place editor drops the typed key.
  AColumn.SetReadOnly(true);
  // The result isn't needed: for the same column the list returns the same editor, which AEdit
  // already points to.
  AList.GetEdit(&AColumn);
  AEdit->ActivateByKey(U'z', AData);
  EXPECT_EQ(AEdit->Text, "oldn");
}

TEST_F(EditControlTest, RefusedValueOnLeavingRaisesOnceAndKeepsTheFocus) {
  TEditControlTestEdit* AEdit = MakeEdit();
  Show();
  AEdit->SetEditValue(Variant(String("ok")));
  AEdit->SetFocus();
  ASSERT_EQ(GetFocus(), AEdit->Handle());
  // The user types a refused text.
  AEdit->Text = "ba";
  // The last letter goes through KeyPress because assigning Text directly would not set the
  // modified flag.
  AEdit->Type(U'd');
  ASSERT_EQ(AEdit->Text, "bad");
  ASSERT_TRUE(AEdit->EditModified());
  // The refusal escapes the focus message and reaches the application's handler.
  int ARaised = 0;
  String AMessage;
  // The exception may end up in this handler or come straight out of SetFocus below. Both ways add
  // to one counter, so a refusal reported twice would show as 2.
  Application()->OnException = [&](TObject*, std::exception_ptr E) {
    ++ARaised;
    try {
      std::rethrow_exception(E);
    } catch (const Exception& AError) {
      AMessage = AError.Message();
    } catch (...) {
    }
  };
  try {
    Host->SetFocus();
  } catch (const Exception& E) {
    ++ARaised;
    AMessage = E.Message();
  }
  ProcessPendingMessages();
  // The handler holds references to local variables and must be gone before they are.
  Application()->OnException = nullptr;
  EXPECT_EQ(ARaised, 1);
  EXPECT_EQ(AMessage, "Invalid input value. Use escape key to abandon changes");
  EXPECT_EQ(GetFocus(), AEdit->Handle());
  EXPECT_EQ(Form->ActiveControl(), AEdit);
  EXPECT_TRUE(AEdit->EditModified());
  // The refused text was not posted: the value still is the one from before the typing.
  EXPECT_EQ(VarToStr(AEdit->EditValue()), "ok");
  // Escape abandons the text: the value on entry comes back.
  AEdit->Press(VK_ESCAPE);
  EXPECT_FALSE(AEdit->EditModified());
  EXPECT_EQ(AEdit->Text, "ok");
  // With "ok" back in place the same move that was refused above now succeeds.
  Host->SetFocus();
  EXPECT_EQ(GetFocus(), Host->Handle());
}

TEST_F(EditControlTest, InplaceListKeepsOneEditorPerProperties) {
  TqcInplaceEditList AList;
  TEditControlTestProps A, B;
  A.BeepOnError = true;
  TqcCustomEdit* AEditA = AList.GetEdit(&A);
  EXPECT_EQ(AList.GetEdit(&A), AEditA);
  EXPECT_TRUE(AEditA->Properties()->BeepOnError);
  TqcCustomEdit* AEditB = AList.GetEdit(&B);
  EXPECT_NE(AEditB, AEditA);
  // Both editors fit the class; the one made first is returned.
  EXPECT_EQ(AList.GetEditByClass(qcEditPropertiesClass<TEditControlTestProps>()), AEditA);
  EXPECT_EQ(AList.Count(), 2);
  // The first call takes the count from 2 to 1, the second finds nothing to remove. AEditA must
  // not be used from here on.
  AList.RemoveEdit(&A);
  AList.RemoveEdit(&A);
  EXPECT_EQ(AList.Count(), 1);
  // A host deleting the editor: the list forgets it and frees nothing twice.
  delete AEditB;
  EXPECT_EQ(AList.Count(), 0);
  AList.GetEdit(&A);
  EXPECT_EQ(AList.Count(), 1);
}

TEST_F(EditControlTest, FreedUnderneath) {
  // An OnChange that removes its own editor.
  {
    TqcInplaceEditList AList;
    TEditControlTestProps AColumn;
    bool AChanged = false;
    // Runs inside SetEditValue of the very editor it removes, so the editor has to survive its own
    // release until that call returns. AEdit is not touched afterwards.
    AColumn.OnChange = [&](TObject*) {
      AChanged = true;
      AList.RemoveEdit(&AColumn);
    };
    TqcCustomEdit* AEdit = AList.GetEdit(&AColumn);
    AEdit->SetEditValue(Variant(String("x")));
    EXPECT_TRUE(AChanged);
    EXPECT_EQ(AList.Count(), 0);
  }
  // A repository item freed while an editor uses it.
  {
    TEditControlTestEdit* AEdit = MakeEdit();
    auto* AItem = new TqcEditRepositoryItem(nullptr);
    EXPECT_THROW(
        {
          try {
            // The inner try checks the message, which EXPECT_THROW can't do, and throws again so
            // that the outer check still sees the type.
            AEdit->SetRepositoryItem(AItem);
          } catch (const Exception& E) {
            EXPECT_EQ(E.Message(), "The repository item is not acceptable");
            throw;
          }
        },
        Exception);
    // The refused item must not stay attached, as it is deleted next.
    EXPECT_EQ(AEdit->RepositoryItem(), nullptr);
    delete AItem;
  }
  // A host freeing the editor it holds with the form.
  {
    TqcInplaceEditList AList;
    TEditControlTestProps AColumn;
    TqcCustomEdit* AEdit = AList.GetEdit(&AColumn);
    // The form owns the host and the host is the editor's parent, so deleting the form takes the
    // editor away while the list still holds it.
    AEdit->SetParent(Host);
    delete Form;
    Form = nullptr;
    EXPECT_EQ(AList.Count(), 0);
    // Gives TearDown a form to delete. Host went with the old one and is not used again here.
    Form = new TForm(nullptr);
  }
}

TEST_F(EditControlTest, ButtonPressedAndReleasedOnItClicks) {
  TEditControlTestEdit* AEdit = MakeEdit();
  AEdit->Properties()->Buttons()->Add()->SetWidth(20);
  AEdit->Properties()->Buttons()->Add()->SetWidth(20);
  Show();
  ASSERT_NE(AEdit->EditViewInfo(), nullptr);
  ASSERT_EQ(AEdit->EditViewInfo()->ButtonCount(), 2);
  // The middle of the second button, taken from the laid-out bounds so that the test doesn't
  // depend on frame widths.
  const TRect B = AEdit->EditViewInfo()->Buttons(1)->VisibleBounds;
  const int X = (B.Left + B.Right) / 2, Y = (B.Top + B.Bottom) / 2;
  AEdit->MouseAt(true, X, Y);
  EXPECT_EQ(AEdit->EditViewInfo()->Buttons(1)->State, ebstPressed);
  AEdit->MouseAt(false, X, Y);
  EXPECT_EQ(AEdit->ButtonEvents, (std::vector<String>{"down 1", "up 1", "click 1"}));
  // Released away from the button: no click.
  AEdit->ButtonEvents.clear();
  AEdit->MouseAt(true, X, Y);
  // The release still belongs to button 1, which was pressed, so "up 1" is logged without a click.
  AEdit->MouseAt(false, 2, 2);
  EXPECT_EQ(AEdit->ButtonEvents, (std::vector<String>{"down 1", "up 1"}));
}

TEST_F(EditControlTest, QueuedErrorTextRaisesOnceAndForeignMessagesDoNothing) {
  TEditControlTestEdit* AEdit = MakeEdit();
  Show();
  // The message by itself, with no text queued, must not raise.
  EXPECT_NO_THROW(AEdit->Perform(QCM_EDITERROR));
  AEdit->QueueError("later");
  try {
    AEdit->Perform(QCM_EDITERROR);
    ADD_FAILURE() << "the queued text was not raised";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), "later");
  }
  // The first raise used the text up.
  EXPECT_NO_THROW(AEdit->Perform(QCM_EDITERROR));
}

TEST_F(EditControlTest, EditorWindowsPaintTheirFrameAndButtons) {
  // The fourth repeats the standard look but is switched to the native style in the loop.
  const TqcLookAndFeelKind AKinds[] = {lfStandard, lfFlat, lfUltraFlat, lfStandard};
  std::vector<TEditControlTestEdit*> AEdits;
  for (int i = 0; i < 4; ++i) {
    TEditControlTestEdit* AEdit = MakeEdit();
    AEdit->SetBounds(10, 10 + i * 28, 150, 21);
    AEdit->Style()->LookAndFeel()->SetKind(AKinds[i]);
    AEdit->Style()->LookAndFeel()->SetNativeStyle(i == 3);
    AEdit->Properties()->Buttons()->Add()->SetKind(bkEllipsis);
    AEdit->Properties()->Buttons()->Add();
    AEdits.push_back(AEdit);
  }
  AEdits[1]->SetEnabled(false);
  // The fourth editor covers 94 to 115 and would overlap the host at its usual place, 100.
  Host->SetBounds(10, 160, 100, 24);
  Show();
  AEdits[2]->SetFocus();
  ProcessPendingMessages();
  for (TEditControlTestEdit* AEdit : AEdits) {
    ASSERT_NE(AEdit->EditViewInfo(), nullptr);
    EXPECT_EQ(AEdit->EditViewInfo()->ButtonCount(), 2);
    EXPECT_EQ(AEdit->EditViewInfo()->Bounds, TRect(0, 0, 150, 21));
  }
  EXPECT_EQ(AEdits[1]->EditViewInfo()->Buttons(0)->State, ebstDisabled);
  EXPECT_TRUE(AEdits[2]->EditViewInfo()->Focused);
  // The picture is for looking at and is written only when the variable names a directory.
  if (const char* ADir = std::getenv("QM_EDIT_PNG_DIR")) Form->SaveToPng(String(ADir) + "/edit-windows.png");
}

TEST_F(EditControlTest, ProviderFreedWhileInUse) {
  TEditControlTestEdit* AEdit = MakeEdit();
  auto* AProvider = new TqcCustomEditDefaultValuesProvider();
  AEdit->Properties()->SetIDefaultValuesProvider(AProvider);
  EXPECT_TRUE(AEdit->CanModify());
  // The properties don't own the provider, but must drop their pointer to it when it goes.
  delete AProvider;
  EXPECT_EQ(AEdit->Properties()->IDefaultValuesProvider(), nullptr);
  EXPECT_TRUE(AEdit->CanModify());
  char32_t AKey = U'x';
  AEdit->FilterTypedChar(AKey);
  // The character comes back unchanged, so it was let through without a provider.
  EXPECT_EQ(AKey, U'x');
}

// A binding of a data-aware kind: it takes Escape once the editor is done with it.
class TKeyTakingBinding : public TqcEditDataBinding {
public:
  using TqcEditDataBinding::TqcEditDataBinding;
  bool ExecuteKey(Word& Key, TShiftState) override {
    if (Key != VK_ESCAPE) return false;
    Key = 0;
    return true;
  }
};

TEST_F(EditControlTest, ADescendantPutsItsOwnBindingInPlace) {
  for (bool AInplace : {false, true}) {
    SCOPED_TRACE(AInplace ? "in place" : "standalone");
    TEditControlTestEdit* AEdit = MakeEdit(AInplace);
    // The base binding leaves every key alone.
    Word AKey = VK_ESCAPE;
    EXPECT_FALSE(AEdit->DataBinding()->ExecuteKey(AKey, 0));
    EXPECT_EQ(AKey, VK_ESCAPE);

    auto ABinding = std::make_unique<TKeyTakingBinding>(AEdit);
    // Kept because ABinding is empty after the move, while the checks below need the address.
    TqcEditDataBinding* AOwn = ABinding.get();
    AEdit->UseBinding(std::move(ABinding));
    ASSERT_EQ(AEdit->DataBinding(), AOwn);
    // Only a standalone editor's properties take their defaults from the
    // binding; the old binding's provider is gone from them.
    EXPECT_EQ(AEdit->Properties()->IDefaultValuesProvider(), AInplace ? nullptr : AOwn->IDefaultValuesProvider());
    EXPECT_TRUE(AEdit->CanModify());
    // AKey still holds Escape from the check of the base binding.
    EXPECT_TRUE(AEdit->DataBinding()->ExecuteKey(AKey, 0));
    EXPECT_EQ(AKey, 0);
    AKey = VK_RETURN;
    EXPECT_FALSE(AEdit->DataBinding()->ExecuteKey(AKey, 0));

    AEdit->UseBinding(nullptr);
    // A null binding is ignored and the current one stays.
    EXPECT_EQ(AEdit->DataBinding(), AOwn);
    // Freed here rather than with the form, so that each pass starts with one editor and its
    // binding is destroyed while the form lives.
    delete AEdit;
  }
}

}  // namespace
