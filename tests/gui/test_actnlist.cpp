// Actions: what linked controls and menu items show, running them, idle
// updates, a form's short cuts, the standard edit actions and the
// application's events.
#include "test_stdctrls_support.h"

#include "platform/gui/ActnList.h"
#include "platform/gui/Clipbrd.h"

using namespace guitest;
using namespace stdtest;

namespace {

class ActionTest : public FormTest {
protected:
  void SetUp() override {
    FormTest::SetUp();
    list = new TActionList(form);
    refresh = list->Add("Refresh", [this](TObject* sender) {
      ++runs;
      sender_ = sender;
      component = refresh->ActionComponent();
    });
    refresh->SetShortCut(VK_F5);
  }
  void ShowForm() {
    form->Show();
    Application()->ProcessMessages();
  }
  void Keys(Word vk, std::vector<Word> mods = {}) {
    InputKeyStroke(vk, std::move(mods));
    Application()->ProcessMessages();
  }
  TActionList* list = nullptr;
  TAction* refresh = nullptr;
  int runs = 0;
  TObject* sender_ = nullptr;
  TComponent* component = nullptr;
};

TEST_F(ActionTest, LinkedClientsShowTheActionAndFollowItsChanges) {
  auto* button = Add<TButton>(10, 10, 80, 25);
  TMenuItem item(nullptr);
  button->SetAction(refresh);
  item.SetAction(refresh);
  refresh->SetHint("Reads the list again");
  refresh->SetImageIndex(2);
  EXPECT_EQ(button->Caption(), "Refresh");
  EXPECT_EQ(button->Hint, "Reads the list again");
  EXPECT_EQ(item.Caption, "Refresh");
  EXPECT_EQ(item.ShortCut, TShortCut(VK_F5));
  EXPECT_EQ(item.ImageIndex, 2);
  EXPECT_EQ(refresh->ClientCount(), 2);
  refresh->SetEnabled(false);
  refresh->SetChecked(true);
  EXPECT_FALSE(button->Enabled());
  EXPECT_FALSE(item.Enabled);
  EXPECT_TRUE(item.Checked);
  refresh->SetVisible(false);
  EXPECT_FALSE(button->Visible());
  EXPECT_FALSE(item.Visible);
  // unlinking keeps what the client shows; later changes no longer reach it
  button->SetAction(nullptr);
  refresh->SetCaption("Again");
  EXPECT_EQ(button->Caption(), "Refresh");
  EXPECT_EQ(item.Caption, "Again");
  EXPECT_EQ(refresh->ClientCount(), 1);
}

TEST_F(ActionTest, AClickRunsTheActionOnceUnlessDisabledOrTheClientHasItsOwnHandler) {
  auto* button = Add<TButton>(10, 10, 80, 25);
  button->SetAction(refresh);
  ShowForm();
  button->Click();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(sender_, refresh);
  EXPECT_EQ(component, button) << "the action knows which client ran it";
  EXPECT_EQ(refresh->ActionComponent(), nullptr) << "only while it runs";
  // the item's click comes from the menu after it closed
  TMenuItem item(nullptr);
  item.SetAction(refresh);
  item.Click();
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(component, &item);
  refresh->SetEnabled(false);
  button->Click();
  item.Click();
  EXPECT_EQ(runs, 2);
  refresh->SetEnabled(true);
  int own = 0;
  button->OnClick = [&](TObject*) { ++own; };
  button->Click();
  EXPECT_EQ(own, 1);
  EXPECT_EQ(runs, 2);
  // an action freed by its own handler: nothing touches it afterwards
  TAction* once = list->Add("Once");
  once->OnExecute = [&](TObject*) { delete once; };
  TMenuItem onceItem(nullptr);
  onceItem.SetAction(once);
  onceItem.Click();
  EXPECT_EQ(onceItem.Action(), nullptr);
  onceItem.Click();
}

TEST_F(ActionTest, IdleUpdatesReachTheListsOfVisibleFormsOnly) {
  int updates = 0;
  refresh->OnUpdate = [&](TObject*) {
    ++updates;
    refresh->SetEnabled(updates < 2);
  };
  TAction* orphan = list->Add("No handler");  // nothing can run it
  auto runIdle = [] {
    for (auto& u : std::vector<std::function<void()>>(Application()->IdleUpdates)) u();
  };
  runIdle();
  EXPECT_EQ(updates, 0) << "the form is hidden";
  EXPECT_TRUE(orphan->Enabled());
  ShowForm();
  runIdle();
  EXPECT_EQ(updates, 1);
  EXPECT_TRUE(refresh->Enabled());
  EXPECT_FALSE(orphan->Enabled());
  runIdle();
  EXPECT_FALSE(refresh->Enabled());
  // an action without OnExecute but with OnUpdate decides for itself
  orphan->OnUpdate = [&](TObject*) { orphan->SetEnabled(true); };
  runIdle();
  EXPECT_TRUE(orphan->Enabled());
  // a list with no form is updated too; a freed list is not
  auto* loose = new TActionList(nullptr);
  int looseUpdates = 0;
  TAction* la = new TAction(nullptr);
  la->SetActionList(loose);
  la->OnUpdate = [&](TObject*) { ++looseUpdates; };
  runIdle();
  EXPECT_EQ(looseUpdates, 1);
  delete loose;
  EXPECT_EQ(la->ActionList(), nullptr);
  runIdle();
  EXPECT_EQ(looseUpdates, 1);
  delete la;
}

TEST_F(ActionTest, AFormsShortCutRunsItsActionFromAnyFocusedControl) {
  auto* edit = Add<TEdit>(10, 10, 100, 22);
  std::vector<Word> editKeys;
  edit->OnKeyDown = [&](TObject*, Word& key, TShiftState) {
    if (key == VK_F5) editKeys.push_back(key);
  };
  // another form's actions are not this form's short cuts
  TForm other(nullptr);
  auto* otherList = new TActionList(&other);
  int otherRuns = 0;
  otherList->Add("Other", [&](TObject*) { ++otherRuns; }, scCtrl | 'R');
  ShowForm();
  edit->SetFocus();
  Keys(VK_F5);
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(editKeys.empty()) << "the short cut took the key";
  Keys('R', {VK_CONTROL});
  EXPECT_EQ(otherRuns, 0);
  // a disabled action lets the key go on to the control
  refresh->OnUpdate = [&](TObject*) { refresh->SetEnabled(false); };
  Keys(VK_F5);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(editKeys, std::vector<Word>{VK_F5});
  // with the form itself focused
  refresh->OnUpdate = nullptr;
  refresh->SetEnabled(true);
  form->SetFocus();
  ::SetFocus(form->Handle());
  Keys(VK_F5);
  EXPECT_EQ(runs, 2);
  // a modifier changes the short cut
  Keys(VK_F5, {VK_SHIFT});
  EXPECT_EQ(runs, 2);
}

// ---------------------------------------------------------------- standard edit actions

class EditActionTest : public ActionTest {
protected:
  void SetUp() override {
    ActionTest::SetUp();
    memo = Add<TMemo>(10, 10, 200, 80);
    edit = Add<TEdit>(10, 100, 200, 22);
    button = Add<TButton>(10, 130, 80, 25);
    undo = new TEditUndo(form);
    cut = new TEditCut(form);
    copy = new TEditCopy(form);
    paste = new TEditPaste(form);
    del = new TEditDelete(form);
    selectAll = new TEditSelectAll(form);
    for (TAction* a : std::vector<TAction*>{undo, cut, copy, paste, del, selectAll}) a->SetActionList(list);
    ShowForm();
  }
  std::vector<bool> Enabled() {
    std::vector<bool> out;
    for (TAction* a : std::vector<TAction*>{undo, cut, copy, paste, del, selectAll}) {
      a->Update();
      out.push_back(a->Enabled());
    }
    return out;
  }
  TMemo* memo = nullptr;
  TEdit* edit = nullptr;
  TButton* button = nullptr;
  TEditAction *undo, *cut, *copy, *paste, *del, *selectAll;
};

TEST_F(EditActionTest, CaptionsAndShortCuts) {
  struct {
    TAction* action;
    const char* caption;
    TShortCut shortCut;
  } cases[] = {{undo, "&Undo", scCtrl | 'Z'}, {cut, "Cu&t", scCtrl | 'X'},      {copy, "&Copy", scCtrl | 'C'},
               {paste, "&Paste", scCtrl | 'V'}, {del, "&Delete", VK_DELETE}, {selectAll, "Select &All", scCtrl | 'A'}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.action->Caption(), c.caption);
    EXPECT_EQ(c.action->ShortCut(), c.shortCut) << c.caption;
  }
}

TEST_F(EditActionTest, TheyActOnTheFocusedEditOrMemoAndAreDisabledElsewhere) {
  ClipboardSetText("pasted");
  memo->SetText("alpha beta");
  memo->SetFocus();
  memo->SetSelStart(0);
  memo->SetSelLength(5);
  //                                   undo   cut   copy  paste  del  all
  EXPECT_EQ(Enabled(), (std::vector<bool>{false, true, true, true, true, true}));
  EXPECT_TRUE(copy->Execute());
  String clip;
  ClipboardGetText(clip);
  EXPECT_EQ(clip, "alpha");
  EXPECT_TRUE(cut->Execute());
  EXPECT_EQ(memo->Text(), " beta");
  EXPECT_TRUE(Enabled()[0]) << "the cut can be undone";
  EXPECT_TRUE(undo->Execute());
  EXPECT_EQ(memo->Text(), "alpha beta");
  EXPECT_TRUE(selectAll->Execute());
  EXPECT_EQ(memo->SelLength(), 10);
  EXPECT_TRUE(del->Execute());
  EXPECT_EQ(memo->Text(), "");
  EXPECT_EQ(Enabled(), (std::vector<bool>{true, false, false, true, false, false}));
  // the focused edit is the target, not the memo
  edit->SetFocus();
  edit->SetText("one");
  edit->SetSelStart(3);
  ClipboardSetText("pasted");
  EXPECT_TRUE(paste->Execute());
  EXPECT_EQ(edit->Text(), "onepasted");
  EXPECT_EQ(memo->Text(), "");
  // a read-only edit copies but neither cuts, pastes nor deletes
  edit->SetReadOnly(true);
  edit->SelectAll();
  EXPECT_EQ(Enabled(), (std::vector<bool>{false, false, true, false, false, true}));
  EXPECT_FALSE(cut->Execute());
  EXPECT_EQ(edit->Text(), "onepasted");
  // no edit focused: all disabled, and running one does nothing
  button->SetFocus();
  EXPECT_EQ(Enabled(), std::vector<bool>(6, false));
  EXPECT_FALSE(paste->Execute());
  // an action bound to one control acts only while that one is focused
  paste->Control = memo;
  edit->SetReadOnly(false);
  edit->SetFocus();
  EXPECT_FALSE(paste->Execute());
  memo->SetFocus();
  EXPECT_TRUE(paste->Execute());
  EXPECT_EQ(memo->Text(), "pasted");
}

TEST_F(EditActionTest, TheMemosMenuShowsTheirStateAndRunsThem) {
  auto* menu = new TPopupMenu(form);
  for (TAction* a : std::vector<TAction*>{undo, nullptr, cut, copy, paste, del, nullptr, selectAll}) {
    auto* item = new TMenuItem(nullptr);
    if (a) item->SetAction(a);
    else item->Caption = "-";
    menu->Items().Add(item);
  }
  memo->PopupMenu = menu;
  memo->SetText("some text");
  memo->SetFocus();
  memo->SetSelStart(0);
  memo->SetSelLength(4);
  ClipboardSetText("");
  ClipboardClear();
  // Undo is disabled when the menu opens: Enter on the first item does nothing
  InputKeyStroke(VK_DOWN);
  InputKeyStroke(VK_RETURN);
  InputKeyStroke(VK_ESCAPE);
  menu->Popup(200, 200);
  Application()->ProcessMessages();
  EXPECT_FALSE(menu->Items().Items(0)->Enabled);
  EXPECT_FALSE(menu->Items().Items(4)->Enabled) << "nothing to paste";
  EXPECT_EQ(memo->Text(), "some text");
  // "&Copy" by its accelerator
  InputKeyStroke('C');
  menu->Popup(200, 200);
  Application()->ProcessMessages();
  String clip;
  ClipboardGetText(clip);
  EXPECT_EQ(clip, "some");
  // the short cut of a menu item of the focused control
  Keys('X', {VK_CONTROL});
  EXPECT_EQ(memo->Text(), " text");
}

// ---------------------------------------------------------------- application events

TEST_F(ActionTest, ApplicationEventsHearExceptionsNewestFirstElseTheBoxShowsThem) {
  std::vector<String> boxes;
  SetMessageBoxHook([&](const String& text, const String&, UINT) {
    boxes.push_back(text);
    return IDOK;
  });
  auto* first = new TApplicationEvents(form);
  auto* second = new TApplicationEvents(form);
  std::vector<String> heard;
  first->OnException = [&](TObject*, std::exception_ptr e) { heard.push_back("first " + DescribeException(e).Message); };
  second->OnException = [&](TObject*, std::exception_ptr e) { heard.push_back("second " + DescribeException(e).Message); };
  auto raise = [](const char* text) {
    try {
      throw Exception(text);
    } catch (...) {
      Application()->HandleException(nullptr, std::current_exception());
    }
  };
  SetExceptionLogger([](const String&, const TExceptionInfo&) {});
  raise("one");
  delete second;
  raise("two");
  delete first;
  raise("three");
  SetExceptionLogger(nullptr);
  SetMessageBoxHook(nullptr);
  EXPECT_EQ(heard, (std::vector<String>{"second one", "first two"}));
  EXPECT_EQ(boxes, std::vector<String>{"three."});
  // idle: every handler runs; one that is not done keeps the loop from waiting
  auto* events = new TApplicationEvents(form);
  int idles = 0;
  events->OnIdle = [&](TObject*, bool& done) {
    ++idles;
    done = false;
  };
  bool done = true;
  Application()->OnIdle(Application(), done);
  EXPECT_EQ(idles, 1);
  EXPECT_FALSE(done);
  delete events;
}

}  // namespace
