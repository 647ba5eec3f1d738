// A small program for the tests that need two processes: it says what happens
// to it on standard output, one line per event.
//   instance TITLE   runs the single-instance guard under that application title
//                    ("first", then "activated" per request), until SIGTERM
//   session          records the session-end messages, until they end it
//   tray             puts an icon with a balloon in the display's tray (a real
//                    display with widgets), says whether there is a tray, ends
#include <cstdio>

#include "platform/gui/Icons.h"
#include "platform/gui/SessionEnd.h"
#include "ui/QM1TrayIcon.h"
#include "ui/QM1OneInstance.h"
#include "ui/uBaseForm.h"

namespace {

void Say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

class TRecordingForm : public TFrmBase {
public:
  explicit TRecordingForm(TComponent* AOwner) : TFrmBase(AOwner) {}

protected:
  void Dispatch(TMessage& M) override {
    if (M.Msg == WM_QUERYENDSESSION) Say("WM_QUERYENDSESSION");
    if (M.Msg == WM_ENDSESSION) Say(M.WParam ? "WM_ENDSESSION 1" : "WM_ENDSESSION 0");
    TFrmBase::Dispatch(M);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const String mode = argv[1];
  if (mode == "tray") UseWidgetsDisplay();
  InstallSessionEndHandler();
  auto* form = Application()->CreateForm<TRecordingForm>();
  if (mode == "instance" && argc >= 3) {
    Application()->Title = argv[2];
    auto* guard = new TQM1OneInstance(form);
    guard->OnActivateInstance = [](TObject*) { Say("activated"); };
    guard->Loaded();  // a later instance ends inside
    Say("first");
  } else if (mode == "tray") {
    TQM1TrayIcon tray(form);
    TIcon icon;
    icon.SetHandle(LoadIcon(nullptr, "MAINICON"));
    tray.SetIcon(&icon);
    tray.SetHint("Quillmere Remote Client");
    tray.SetIconVisible(true);
    tray.ShowBalloonHint("Connected", "Connected to\r\nSite", 1, 10);
    Say(IsTrayAvailable() ? "tray" : "no tray");
    ProcessPendingMessages();
    return 0;
  } else if (mode == "session") {
    Say("ready");
  } else {
    return 2;
  }
  Application()->Run();
  Say("ended");
  return 0;
}
