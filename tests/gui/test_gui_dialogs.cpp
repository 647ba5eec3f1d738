// Message boxes, message dialogs, input queries and file dialogs: their
// buttons, defaults and Escape answers driven by keys, their layout, and what
// the tests' hooks see and answer.
#include "test_gui_support.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/gui/ComboBox.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/FileDialogs.h"
#include "platform/gui/Pictures.h"

using namespace guitest;

namespace {

// Opens real modal boxes and answers them from inside the application's idle loop. A test queues a
// step with WhenModal and then makes a call that blocks until the box closes; the step sends keys
// or clicks while that call runs. What the step saw is kept in captured locals and checked after
// the call returns. The hook tests install a function that answers the call instead. The idle
// handler, the hooks and the terminated flag outlast a single test, so SetUp and TearDown reset
// them. The file dialog tests work on a temporary folder with known names.
class DialogTest : public GuiTest {
protected:
  void SetUp() override {
    GuiTest::SetUp();
    // an earlier test may have run the application's loop to its end
    Application()->ResetTerminated();
  }
  void TearDown() override {
    // The hooks and the idle handler hold lambdas that capture a test's locals by reference. One
    // left installed would use dead variables in the next test, so all four are cleared before the
    // base class tears down.
    SetMessageDialogHook(nullptr);
    SetMessageBoxHook(nullptr);
    SetFileDialogHook(nullptr);
    Application()->OnIdle = nullptr;
    GuiTest::TearDown();
  }
  // Runs step once, the first time a modal form is up (from the idle loop);
  // the step must give the form input or close it.
  void WhenModal(std::function<void(TCustomForm*)> step) {
    // The handler outlives this call, so the flag is shared through the pointer that the lambda
    // holds. Each WhenModal replaces the handler and brings a fresh flag, which lets a test queue
    // one step per box.
    auto done = std::make_shared<bool>(false);
    Application()->OnIdle = [done, step](TObject*, bool& idleDone) {
      if (*done) return;
      for (int i = 0; i < Screen()->FormCount(); ++i) {
        TCustomForm* f = Screen()->Forms(i);
        // Both conditions must hold: a modal form that is not showing yet is left for a later idle
        // call.
        if (f->Modal() && f->Showing()) {
          *done = true;
          // The flag is already set here. If the step pumps messages and the idle handler is
          // entered again, it returns at once instead of starting the step a second time.
          step(f);
          idleDone = false;  // the loop looks at the form again before it waits
          return;
        }
      }
    };
  }
  // Saves the form as a PNG when QM_GUI_PNG_DIR names a folder.
  static void Grab(TCustomForm* f, const String& name) {
    // Without the variable nothing is repainted or written. With it, the repaint and the message
    // pump come first so that the picture shows the current state.
    if (const char* dir = std::getenv("QM_GUI_PNG_DIR")) {
      f->Repaint();
      Application()->ProcessMessages();
      f->SaveToPng(String(dir) + "/" + name + ".png");
    }
  }
  // Looks only at the components held directly by parent, not deeper. The search ends at the first
  // matching name, so the result is null both when no name matches and when that component is not
  // a T.
  template <class T>
  static T* Child(TWinControl* parent, const String& name) {
    for (int i = 0; i < parent->ComponentCount(); ++i)
      if (parent->Components(i)->Name() == name) return dynamic_cast<T*>(parent->Components(i));
    return nullptr;
  }
  // Keeps the order of Buttons(), so a comparison with a list checks the order as well as the set.
  static std::vector<String> ButtonNames(TMessageDialog* d) {
    std::vector<String> out;
    for (TButton* b : d->Buttons()) out.push_back(b->Name());
    return out;
  }
};

}  // namespace

// The keys of a row are sent in order to a live box and MessageBox returns the answer. The rows
// cover Enter on a chosen default, Escape with and without an answer, a letter as accelerator, and
// Tab moving the focus before Enter.
TEST_F(DialogTest, MessageBoxButtonsAnswerEnterEscapeAndAccelerators) {
  struct TCase {
    UINT flags;
    std::vector<Word> keys;
    int answer;
    std::vector<String> buttons;
    // Null when the case needs no picture.
    const char* png;
  };
  // MB_DEFBUTTON2 makes the second of Yes, No and Cancel the default, so Enter gives IDNO. In the
  // last row Tab moves from Retry to Cancel, and Enter then presses the focused button rather than
  // the first one.
  std::vector<TCase> cases = {
      {MB_OK, {VK_RETURN}, IDOK, {"OK"}, "msgbox_ok"},
      {MB_OK | MB_ICONINFORMATION, {VK_ESCAPE}, IDOK, {"OK"}, nullptr},
      {MB_OKCANCEL | MB_ICONQUESTION, {VK_ESCAPE}, IDCANCEL, {"OK", "Cancel"}, "msgbox_okcancel_question"},
      {MB_YESNOCANCEL | MB_DEFBUTTON2 | MB_ICONWARNING, {VK_RETURN}, IDNO, {"Yes", "No", "Cancel"},
       "msgbox_yesnocancel_default_no"},
      // a box of Yes and No has no Escape answer: Escape does nothing
      {MB_YESNO | MB_ICONQUESTION, {VK_ESCAPE, VK_RETURN}, IDYES, {"Yes", "No"}, nullptr},
      {MB_YESNO, {'N'}, IDNO, {"Yes", "No"}, nullptr},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3 | MB_ICONERROR, {VK_RETURN}, IDIGNORE, {"Abort", "Retry", "Ignore"},
       "msgbox_abortretryignore_error"},
      {MB_RETRYCANCEL, {VK_TAB, VK_RETURN}, IDCANCEL, {"Retry", "Cancel"}, nullptr},
  };
  for (auto& c : cases) {
    // Filled inside the step, while the dialog is up. If the step never ran, the list stays empty
    // and the comparison after the call fails.
    std::vector<String> seen;
    WhenModal([&](TCustomForm* f) {
      auto* d = dynamic_cast<TMessageDialog*>(f);
      ASSERT_NE(d, nullptr);
      seen = ButtonNames(d);
      if (c.png) Grab(f, c.png);
      for (Word k : c.keys) InputKeyStroke(k);
    });
    EXPECT_EQ(Application()->MessageBox("Proceed with the operation?", "Title", c.flags), c.answer) << c.flags;
    EXPECT_EQ(seen, c.buttons) << c.flags;
  }
}

// The table is checked on dialogs that are created but not shown; the later parts show a dialog to
// see that the default button really acts.
TEST_F(DialogTest, MessageDialogsTakeTheirCaptionIconDefaultAndEscapeButtons) {
  struct TCase {
    TMsgDlgType type;
    TMsgDlgButtons buttons;
    const char* caption;
    std::vector<String> names;
    // Plain ints, because cancel holds either a button kind or kNoDialogButton, which means that
    // Escape has no answer.
    int def, cancel;
  };
  // Escape goes to Cancel when there is one, else to No, else to a lone OK. So a dialog of Yes and
  // No answers No here, while the MB_YESNO box in the test above ignores Escape.
  std::vector<TCase> cases = {
      {mtWarning, {mbOK}, "Warning", {"OK"}, mbOK, mbOK},
      {mtError, mbOKCancel, "Error", {"OK", "Cancel"}, mbOK, mbCancel},
      {mtInformation, {mbYes, mbNo}, "Information", {"Yes", "No"}, mbYes, mbNo},
      {mtConfirmation, mbYesNoCancel, "Confirm", {"Yes", "No", "Cancel"}, mbYes, mbCancel},
      {mtConfirmation, mbAbortRetryIgnore, "Confirm", {"Abort", "Retry", "Ignore"}, mbAbort, kNoDialogButton},
      // buttons stand in their fixed order; without OK or Yes the first is the default
      {mtWarning, {mbRetry, mbCancel, mbHelp}, "Warning", {"Cancel", "Retry", "Help"}, mbCancel, mbCancel},
      {mtConfirmation, mbYesAllNoAllCancel, "Confirm", {"Yes", "No", "Cancel", "NoToAll", "YesToAll"}, mbYes,
       mbCancel},
  };
  for (auto& c : cases) {
    std::unique_ptr<TMessageDialog> d(CreateMessageDialog("Text", c.type, c.buttons));
    EXPECT_EQ(d->Text(), c.caption);
    EXPECT_EQ(ButtonNames(d.get()), c.names);
    EXPECT_EQ(d->DefaultButtonKind(), c.def) << c.caption;
    EXPECT_EQ(d->CancelButtonKind(), c.cancel) << c.caption;
    for (TButton* b : d->Buttons()) {
      // Compares two booleans for each button, so the expected button must be the default and
      // every other one must not be.
      EXPECT_EQ(b->Default(), d->Button(TMsgDlgBtn(c.def)) == b) << b->Name();
      // The kNoDialogButton check comes first, so that value is not looked up as a button; all
      // buttons must then have Cancel off.
      EXPECT_EQ(b->Cancel, c.cancel != kNoDialogButton && d->Button(TMsgDlgBtn(c.cancel)) == b) << b->Name();
    }
  }
  // The caption carries the accelerator mark, here on the o, while the component name in the table
  // above is NoToAll.
  EXPECT_EQ(MsgDlgButtonCaption(mbNoToAll), "N&o to All");
  EXPECT_EQ(MsgDlgButtonCaption(mbOK), "OK");

  // the default button can be another one: it gets the focus, Enter presses it
  std::unique_ptr<TMessageDialog> d(CreateMessageDialog("Withdraw?", mtConfirmation, {mbYes, mbNo}));
  // Moves the default away from Yes, which the dialog took at creation; both flags are checked
  // because only one button may hold it.
  d->SetDefaultButton(mbNo);
  EXPECT_TRUE(d->Button(mbNo)->Default());
  EXPECT_FALSE(d->Button(mbYes)->Default());
  WhenModal([&](TCustomForm* f) {
    EXPECT_EQ(GetFocus(), d->Button(mbNo)->Handle());
    Grab(f, "msgdlg_confirm_default_no");
    InputKeyStroke(VK_RETURN);
  });
  EXPECT_EQ(d->ShowModal(), mrNo);
  // The last argument chooses the default at creation, in place of the Yes that this set of
  // buttons gets in the table above.
  std::unique_ptr<TMessageDialog> d2(CreateMessageDialog("Save?", mtConfirmation, mbYesNoCancel, mbCancel));
  EXPECT_EQ(d2->DefaultButtonKind(), mbCancel);
  WhenModal([&](TCustomForm*) { InputKeyStroke(VK_RETURN); });
  EXPECT_EQ(d2->ShowModal(), mrCancel);
  // Help does not close the box
  WhenModal([&](TCustomForm* f) {
    auto* m = static_cast<TMessageDialog*>(f);
    m->Button(mbHelp)->Click();
    // A result of mrNone keeps the modal loop running, so the click on OK is what ends the call.
    EXPECT_EQ(m->ModalResult(), mrNone);
    m->Button(mbOK)->Click();
  });
  EXPECT_EQ(MessageDlg("See help", mtInformation, {mbOK, mbHelp}, 42), mrOk);
}

TEST_F(DialogTest, MessageTextBreaksAtLineBreaksWrapsAtABoundedWidthAndShowsAmpersands) {
  std::unique_ptr<TMessageDialog> one(CreateMessageDialog("Incorrect password.", mtError, {mbOK}));
  std::unique_ptr<TMessageDialog> two(CreateMessageDialog(
      "The password was not correctly confirmed. Please ensure that the\r\npassword and confirmation match exactly.",
      mtError, {mbOK}));
  // The height of a one-line label is the unit for the checks below, which keeps them independent
  // of the font.
  int line = one->MessageLabel()->Height();
  EXPECT_EQ(two->MessageLabel()->Height(), 2 * line) << "CR LF breaks the line, the text fits the width";
  // CR LF has to count as one break: no carriage return stays in the caption, and the label is two
  // lines high, not three.
  EXPECT_EQ(two->MessageLabel()->Caption().find('\r'), String::npos);
  EXPECT_FALSE(one->MessageLabel()->ShowAccelChar()) << "an ampersand is shown as it is";

  String words;
  // 200 times five characters make a text of 1000, far too long for one line, so it has to wrap at
  // the blanks.
  for (int i = 0; i < 200; ++i) words += "word ";
  std::unique_ptr<TMessageDialog> wrapped(CreateMessageDialog(words, mtInformation, {mbOK}));
  EXPECT_LE(wrapped->MessageLabel()->Width(), 561);
  EXPECT_GT(wrapped->MessageLabel()->Height(), 4 * line);
  EXPECT_LE(wrapped->Width(), Screen()->Width());

  // one long run without blanks breaks inside it; the box stays on the screen
  String run(100000, 'x');
  std::unique_ptr<TMessageDialog> huge(CreateMessageDialog(run, mtWarning, {mbOK}));
  EXPECT_LE(huge->Width(), Screen()->Width());
  EXPECT_LE(huge->Height(), Screen()->Height());
  // Only the layout is limited to the screen; the message itself is kept whole.
  EXPECT_EQ(huge->Message(), run);

  WhenModal([&](TCustomForm* f) {
    TRect r = f->BoundsRect();
    TRect area = Screen()->WorkAreaRect();
    // The tolerance of 1 absorbs the half pixel lost when an odd width or height is halved.
    EXPECT_NEAR(r.Left + r.Width() / 2, area.Left + area.Width() / 2, 1) << "centred";
    EXPECT_NEAR(r.Top + r.Height() / 2, area.Top + area.Height() / 2, 1);
    Grab(f, "msgdlg_information_wrapped");
    InputKeyStroke(VK_RETURN);
  });
  EXPECT_EQ(wrapped->ShowModal(), mrOk);
}

// No step is queued here: the value the hook returns ends each call. The first half checks the
// full record that the dialog hook gets, the second the three values that the plain hook gets.
TEST_F(DialogTest, TheHooksSeeEveryBoxAndAnswerIt) {
  std::vector<TMessageBoxInfo> seen;
  SetMessageDialogHook([&](TMessageBoxInfo& b) {
    seen.push_back(b);
    // The record comes by reference, so the new Value reaches the caller as if typed. The copy in
    // seen was made before this line, which is why seen[3].Value still holds the initial range.
    if (b.Kind == TMessageBoxInfo::bkInputQuery) b.Value = "10.0.0.1-10.0.0.9";
    return b.Kind == TMessageBoxInfo::bkMessageDlg ? mrNo : mrOk;
  });
  EXPECT_EQ(MessageDlg("Are you sure?", mtConfirmation, {mbYes, mbNo}, 7), mrNo);
  Application()->Title = "Quillmere";
  // The box takes the application's title as its caption, and a full stop is added to the message:
  // "Boom" is shown as "Boom."
  Application()->ShowException(std::make_exception_ptr(Exception("Boom")));
  EXPECT_EQ(Application()->MessageBox("Delete record?", "Confirm", MB_OKCANCEL | MB_ICONQUESTION), IDOK);
  String range = "192.168.1.1-192.168.1.10";
  EXPECT_TRUE(InputQuery("Multi VNC Viewer", "Please enter a address range", range));
  EXPECT_EQ(range, "10.0.0.1-10.0.0.9");
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].Text, "Are you sure?");
  EXPECT_EQ(seen[0].DlgType, mtConfirmation);
  EXPECT_EQ(seen[0].Buttons, (TMsgDlgButtons{mbYes, mbNo}));
  EXPECT_EQ(seen[0].DefaultButton, mbYes);
  EXPECT_EQ(seen[0].CancelButton, mbNo);
  EXPECT_EQ(seen[0].HelpContext, 7);
  // Buttons and type are also given as message box flags: Yes and No become MB_YESNO, a
  // confirmation becomes the question icon. For seen[2] the translation runs the other way, from
  // flags to a button set.
  EXPECT_EQ(seen[0].Flags, UINT(MB_YESNO | MB_ICONQUESTION));
  EXPECT_EQ(seen[1].Kind, TMessageBoxInfo::bkMessageBox);
  EXPECT_EQ(seen[1].Text, "Boom.");
  EXPECT_EQ(seen[1].Caption, "Quillmere");
  EXPECT_EQ(seen[1].DlgType, mtError);
  EXPECT_EQ(seen[2].Buttons, mbOKCancel);
  EXPECT_EQ(seen[2].Flags, UINT(MB_OKCANCEL | MB_ICONQUESTION));
  EXPECT_EQ(seen[3].Kind, TMessageBoxInfo::bkInputQuery);
  EXPECT_EQ(seen[3].Caption, "Multi VNC Viewer");
  EXPECT_EQ(seen[3].Text, "Please enter a address range");
  EXPECT_EQ(seen[3].Value, "192.168.1.1-192.168.1.10");

  // the plain hook sees text, caption and flags of every kind of box
  SetMessageDialogHook(nullptr);
  std::vector<std::tuple<String, String, UINT>> plain;
  SetMessageBoxHook([&](const String& t, const String& c, UINT f) {
    plain.push_back({t, c, f});
    // The one answer is read by each caller in its own way: MessageDlg returns mrCancel,
    // InputQuery returns false and InputBox returns its default.
    return IDCANCEL;
  });
  EXPECT_EQ(MessageDlg("Save?", mtWarning, mbYesNoCancel, 0, mbNo), mrCancel);
  String keep = "kept";
  EXPECT_FALSE(InputQuery("Caption", "Prompt", keep));
  EXPECT_EQ(keep, "kept");
  EXPECT_EQ(InputBox("Caption", "Prompt", "default"), "default");
  ASSERT_EQ(plain.size(), 3u);
  // No is the second of Yes, No and Cancel, so asking for it as the default adds MB_DEFBUTTON2.
  EXPECT_EQ(plain[0], std::make_tuple(String("Save?"), String("Warning"), UINT(MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON2)));
  EXPECT_EQ(plain[1], std::make_tuple(String("Prompt"), String("Caption"), UINT(MB_OKCANCEL)));
}

TEST_F(DialogTest, InputQueryTakesTheTypedTextOnEnterAndKeepsTheValueOnEscape) {
  String value = "old";
  WhenModal([&](TCustomForm* f) {
    Grab(f, "inputquery");
    InputText("new text");
    InputKeyStroke(VK_RETURN);
  });
  EXPECT_TRUE(InputQuery("Multi VNC Viewer", "Please enter a address range", value));
  EXPECT_EQ(value, "new text") << "the old value was selected and typed over";
  WhenModal([&](TCustomForm*) {
    InputText("other");
    InputKeyStroke(VK_ESCAPE);
  });
  // The typed text is dropped with the box: the variable is written only when the query is
  // accepted.
  EXPECT_FALSE(InputQuery("Caption", "Prompt", value));
  EXPECT_EQ(value, "new text");
  WhenModal([&](TCustomForm*) { InputKeyStroke(VK_ESCAPE); });
  EXPECT_EQ(InputBox("Caption", "Prompt", "preset"), "preset");
}

namespace {

// A folder of files for the file dialogs, removed afterwards.
struct TFolder {
  String path;
  TFolder() {
    char tmpl[] = "/tmp/qm_filedlg_XXXXXX";
    // mkdtemp writes the unique name into its argument, so the template has to be a writable array
    // and not a literal.
    path = mkdtemp(tmpl);
    // The set has an upper-case extension, a file that is no picture, and a dot file whose
    // extension would match *.bmp if hidden files were listed.
    for (const char* f : {"b.bmp", "a.JPG", "notes.txt", ".hidden.bmp"}) std::ofstream(path + "/" + f) << "x";
    std::filesystem::create_directory(path + "/sub");
    std::ofstream(path + "/sub/inner.ico") << "x";
  }
  ~TFolder() { std::filesystem::remove_all(path); }
};

}  // namespace

// AcceptFileName joins a typed name with a folder and returns the full path, or an empty string
// when a check refuses it. Calling it directly tests the checks without a window.
TEST_F(DialogTest, FileNamesAreCheckedForExtensionExistenceAndOverwriting) {
  TFolder dir;
  std::vector<std::pair<String, UINT>> boxes;
  // The hook reads this variable at each call, so setting it to IDYES further down changes the
  // answer to the overwrite question.
  int answer = IDNO;
  SetMessageBoxHook([&](const String& t, const String&, UINT f) {
    boxes.push_back({t, f});
    return answer;
  });
  TOpenDialog open(nullptr);
  open.Options |= ofFileMustExist;
  open.DefaultExt = "bmp";
  EXPECT_EQ(open.AcceptFileName("b", dir.path), dir.path + "/b.bmp") << "the default extension is added";
  EXPECT_EQ(open.AcceptFileName("a.JPG", dir.path), dir.path + "/a.JPG") << "an extension stays";
  EXPECT_EQ(open.AcceptFileName("missing.bmp", dir.path), "");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].first.find("File not found"), String::npos);
  // A missing folder gets its own message, different from the one for a missing file in an
  // existing folder.
  EXPECT_EQ(open.AcceptFileName("nowhere/x.bmp", dir.path), "");
  EXPECT_NE(boxes.back().first.find("Path does not exist"), String::npos);

  TSaveDialog save(nullptr);
  save.Options |= ofOverwritePrompt;
  boxes.clear();
  EXPECT_EQ(save.AcceptFileName("new.bmp", dir.path), dir.path + "/new.bmp");
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(save.AcceptFileName("b.bmp", dir.path), "") << "No keeps the file";
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first, dir.path + "/b.bmp already exists.\nDo you want to replace it?");
  // MB_TYPEMASK keeps only the bits for the set of buttons, so the icon and the default button are
  // not tested here.
  EXPECT_EQ(boxes[0].second & MB_TYPEMASK, UINT(MB_YESNO));
  answer = IDYES;
  EXPECT_EQ(save.AcceptFileName("b.bmp", dir.path), dir.path + "/b.bmp");

  // the test hook answers Execute; its choice passes the same checks
  SetFileDialogHook([&](TOpenDialog& d) {
    d.FileName = dir.path + "/sub/inner";
    d.FilterIndex = 3;
    return true;
  });
  TOpenPictureDialog pict(nullptr);
  pict.DefaultExt = "ico";
  EXPECT_TRUE(pict.Execute());
  // The hook chose "inner" without an extension; DefaultExt completes it to inner.ico.
  EXPECT_EQ(pict.FileName, dir.path + "/sub/inner.ico");
  EXPECT_EQ(pict.FilterIndex, 3);
  pict.Options |= ofFileMustExist;
  pict.DefaultExt = "";
  pict.FileName = "before";
  // With DefaultExt empty the hook's choice stays sub/inner, which does not exist. The must-exist
  // check refuses it, and FileName goes back from the hook's value to the one before the call.
  EXPECT_FALSE(pict.Execute());
  EXPECT_EQ(pict.FileName, "before");
  SetFileDialogHook([](TOpenDialog&) { return false; });
  EXPECT_FALSE(pict.Execute());

  // filters and masks
  auto f = TOpenDialog::ParseFilter("Bitmaps (*.bmp)|*.bmp|All|*.*|Broken");
  // The parts between the bars are read in pairs of label and masks. Five parts give two pairs,
  // and "Broken", which has no masks, is dropped.
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0], std::make_pair(String("Bitmaps (*.bmp)"), String("*.bmp")));
  struct TMask {
    const char* name;
    const char* masks;
    bool match;
  };
  // Masks are split at semicolons, a blank after one is ignored, and case does not matter. "*.*"
  // also matches a name without a dot, while an empty list matches nothing.
  for (TMask m : {TMask{"a.JPG", "*.jpg;*.jpeg", true}, TMask{"a.jpeg", "*.bmp; *.jpeg", true},
                  TMask{"a.bmpx", "*.bmp", false}, TMask{"README", "*.*", true}, TMask{"x.ico", "", false}})
    EXPECT_EQ(TOpenDialog::MatchesMasks(m.name, m.masks), m.match) << m.name << " " << m.masks;
}

TEST_F(DialogTest, TheOpenPictureDialogListsFoldersAndPicturesAndOpensByKeyboard) {
  TFolder dir;
  // The folder's own files hold a single letter, so a real bitmap of known size is added for the
  // preview to read.
  TBitmap real(40, 30);
  real.Canvas().Brush().SetColor(clRed);
  real.Canvas().FillRect(TRect(5, 5, 35, 25));
  real.SaveToFile(dir.path + "/c.bmp");
  TOpenPictureDialog d(nullptr);
  d.InitialDir = dir.path;
  std::vector<String> listed, types;
  String previewSize;
  WhenModal([&](TCustomForm* f) {
    auto* list = Child<TListBox>(f, "Files");
    ASSERT_NE(list, nullptr);
    for (int i = 0; i < list->Count(); ++i) listed.push_back(list->Items()[i]);
    auto* combo = Child<TComboBox>(f, "FileType");
    for (int i = 0; i < combo->Items().Count(); ++i) types.push_back(combo->Items()[i]);
    // a click on the picture shows its preview and puts its name in the edit
    TRect r = list->ItemRect(3);
    // Item 3 is c.bmp, after sub/, a.JPG and b.bmp. The messages are sent, not posted, so the
    // click has been handled before the size label is read.
    SendMessage(list->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.Left + 5, r.Top + 2));
    SendMessage(list->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(r.Left + 5, r.Top + 2));
    previewSize = Child<TLabel>(f, "PictureSize")->Caption();
    Grab(f, "open_picture_dialog");
    InputKeyStroke(VK_RETURN);
  });
  ASSERT_TRUE(d.Execute());
  EXPECT_EQ(d.FileName, dir.path + "/c.bmp");
  // FilterIndex counts from 1, while the list of types above is indexed from 0.
  EXPECT_EQ(d.FilterIndex, 1);
  EXPECT_EQ(previewSize, "40 x 30");
  EXPECT_EQ(listed, (std::vector<String>{"sub/", "a.JPG", "b.bmp", "c.bmp"})) << "folders first, hidden files left out";
  ASSERT_EQ(types.size(), 7u);
  EXPECT_EQ(types[1], "Bitmaps (*.bmp)");

  // a folder name typed goes there; Escape cancels and keeps the file name
  TSaveDialog save(nullptr);
  save.InitialDir = dir.path;
  save.Filter = "Text (*.txt)|*.txt";
  save.FileName = "kept";
  std::vector<String> inSub;
  WhenModal([&](TCustomForm* f) {
    // Replaces "kept" in the edit. Since "sub" is a folder, Enter changes to it and the dialog
    // stays open.
    Child<TEdit>(f, "FileName")->SetText("sub");
    InputKeyStroke(VK_RETURN);
    Application()->ProcessMessages();
    auto* list = Child<TListBox>(f, "Files");
    for (int i = 0; i < list->Count(); ++i) inSub.push_back(list->Items()[i]);
    Grab(f, "save_dialog");
    InputKeyStroke(VK_ESCAPE);
  });
  EXPECT_FALSE(save.Execute());
  EXPECT_EQ(save.FileName, "kept");
  EXPECT_TRUE(inSub.empty()) << "the sub-folder holds no text file";
}
