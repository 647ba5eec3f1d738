// Message boxes, message dialogs, the input query and the file dialogs on a
// real X server: each shows its retained image on the screen and is answered
// by keys typed through the server.
#include "display_fixture.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "platform/gui/Dialogs.h"
#include "platform/gui/FileDialogs.h"
#include "platform/gui/Forms.h"

using namespace display;

namespace {

class DisplayDialogs : public ModalDisplayTest {};

}  // namespace

TEST_F(DisplayDialogs, MessageBoxesShowAndAnswerTheKeysTypedOnTheServer) {
  struct TCase {
    UINT flags;
    std::vector<unsigned long> keys;
    int answer;
    const char* shot;
  };
  // In the third row the box has no Cancel, so Escape must leave it open; Tab then moves from Yes
  // to No and Return gives IDNO. In the first row MB_DEFBUTTON2 puts Return on No without a Tab.
  std::vector<TCase> cases = {
      {MB_YESNOCANCEL | MB_DEFBUTTON2 | MB_ICONWARNING, {ks::Return}, IDNO, "box-yesnocancel"},
      {MB_OKCANCEL | MB_ICONQUESTION, {ks::Escape}, IDCANCEL, "box-okcancel"},
      {MB_YESNO | MB_ICONQUESTION, {ks::Escape, ks::Tab, ks::Return}, IDNO, "box-yesno"},
      {MB_OK | MB_ICONERROR, {ks::Return}, IDOK, "box-ok-error"},
  };
  for (auto& c : cases) {
    // The steps are queued first because MessageBox blocks until it is answered; they run while it
    // is up, so the references to c stay valid.
    WhenModal({[&](TCustomForm* f) {
      Shows(f, c.shot);
      for (unsigned long k : c.keys) X().Tap(k);
    }});
    EXPECT_EQ(Application()->MessageBox("Delete all selected records?", "Confirm", c.flags), c.answer) << c.shot;
    EXPECT_TRUE(AllStepsRan());
  }
}

TEST_F(DisplayDialogs, AMessageDialogWithNoAsDefaultAnswersNoToEnter) {
  std::unique_ptr<TMessageDialog> d(CreateMessageDialog(
      "Are you sure you want to withdraw your certificate request?", mtConfirmation, {mbYes, mbNo}));
  d->SetDefaultButton(mbNo);
  WhenModal({[&](TCustomForm* f) {
    Shows(f, "msgdlg-confirm");
    // Return goes to the focused button, so the focus has to be on No before the key is typed.
    EXPECT_EQ(GetFocus(), d->Button(mbNo)->Handle());
    X().Tap(ks::Return);
  }});
  EXPECT_EQ(d->ShowModal(), mrNo);
  WhenModal({[&](TCustomForm* f) {
    Shows(f, "msgdlg-error");
    X().Tap(ks::Escape);
  }});
  // With OK as the sole button, Escape is expected to give mrOk, not a cancel result.
  EXPECT_EQ(MessageDlg("Fatal error:\r\nThe relay closed the connection.", mtError, {mbOK}, 0), mrOk);
}

TEST_F(DisplayDialogs, TheInputQueryTakesTypedText) {
  String value = "192.168.1.1-192.168.1.10";
  WhenModal({[&](TCustomForm* f) {
    Shows(f, "inputquery");
    // The result must be exactly the typed text, so typing has to replace the initial range, not
    // add to it.
    X().Type("10.0.0.1");
    X().Tap(ks::Return);
  }});
  EXPECT_TRUE(InputQuery("Multi VNC Viewer", "Please enter a address range", value));
  EXPECT_EQ(value, "10.0.0.1");
}

TEST_F(DisplayDialogs, TheSaveDialogAsksBeforeReplacingAFile) {
  char tmpl[] = "/tmp/qm_display_dlg_XXXXXX";
  String dir = mkdtemp(tmpl);
  // The temporary stream closes at the end of this statement, so the file is on disk before the
  // dialog looks for it.
  std::ofstream(dir + "/photo.bmp") << "x";
  TSavePictureDialog save(nullptr);
  save.InitialDir = dir;
  save.Options |= ofOverwritePrompt;
  // One step for each modal form in turn: the second answers the question raised by Return in the
  // first, while Execute is still running.
  WhenModal({[&](TCustomForm* f) {
               Shows(f, "save-picture-dialog");
               X().Type("photo.bmp");
               X().Tap(ks::Return);
             },
             [&](TCustomForm* f) {
               Shows(f, "overwrite-question");
               X().Type("y");
             }});
  EXPECT_TRUE(save.Execute());
  // The bare name typed comes back joined to InitialDir.
  EXPECT_EQ(save.FileName, dir + "/photo.bmp");
  EXPECT_TRUE(AllStepsRan());
  std::filesystem::remove_all(dir);
}
