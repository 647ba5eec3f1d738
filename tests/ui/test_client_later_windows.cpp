// The program's windows after the main window: made once the main window is up,
// in their fixed order, and at once (with those before them) when asked for
// earlier.
#include <algorithm>
#include <vector>

#include "editors/qcEditors.h"
#include "grid/qcGridCommon.h"
#include "test_client_e2e_road.h"
#include "ui/ClientConnectedForm.h"
#include "ui/ClientHistoryForm.h"
#include "ui/ClientMainForm.h"
#include "ui/ClientMoxaForm.h"
#include "ui/ClientProgram.h"
#include "ui/ClientSettingsForm.h"
#include "ui/ClientTestReportsForm.h"
#include "ui/OpenVpnLogForm.h"

namespace {

// The six windows' variables, in the order the program makes them.
std::vector<TCustomForm*> LaterWindows() {
  return {Frm_OpenVpnLog, Frm_ClientSettings, Frm_ClientHistory, Frm_ClientTestReports, Frm_ClientMoxa,
          Frm_ClientConnected};
}

int MadeCount() {
  const std::vector<TCustomForm*> w = LaterWindows();
  return int(std::count_if(w.begin(), w.end(), [](TCustomForm* f) { return f != nullptr; }));
}

// Where each made window stands among the application's components (the order
// they were made in): a later window must stand after an earlier one.
bool MadeInOrder() {
  int last = -1;
  for (TCustomForm* f : LaterWindows()) {
    if (!f) continue;
    int at = -1;
    for (int i = 0; i < Application()->ComponentCount(); ++i)
      if (Application()->Components(i) == f) at = i;
    if (at <= last) return false;
    last = at;
  }
  return true;
}

struct TLaterCase {
  const char* Name;
  TCustomForm* (*Ask)();  // the window asked for before the loop, or none
  int MadeAtOnce;         // how many windows that makes
};

class ClientLaterWindowsTest : public clientroad::ClientRoadTest, public ::testing::WithParamInterface<TLaterCase> {};

TEST_P(ClientLaterWindowsTest, MadeAfterTheMainWindowIsUpOrAtOnceWhenAskedForInOrder) {
  const TLaterCase& c = GetParam();
  struct TSeen {
    int BeforeLoop = -1, AskedAnswered = -1, AtFirstIdle = -1, AtLastIdle = -1;
    bool OrderBeforeLoop = false, OrderAtEnd = false, MainShownFirst = false, OthersHidden = false;
    bool MainKeptActive = false;
  } seen;

  // the program registers the grid and its editors itself and removes them at its end
  qcFinalizeEditors();
  qcGridFinalize();
  TClientProgramOptions options;
  options.EndSessionOnSignals = false;
  options.BeforeLoop = [&] {
    Frm_ClientMain->NewPassphraseReceived(qmtest::ClientKeyPassphrase("demo"));
    seen.BeforeLoop = MadeCount();
    if (c.Ask) seen.AskedAnswered = c.Ask() != nullptr;
    seen.OrderBeforeLoop = MadeInOrder() && MadeCount() == c.MadeAtOnce;
    TIdleEvent program = Application()->OnIdle;
    auto idles = std::make_shared<int>(0);
    Application()->OnIdle = [&seen, program, idles](TObject* Sender, bool& Done) {
      if (program) program(Sender, Done);
      if ((*idles)++ == 0) {
        seen.AtFirstIdle = MadeCount();
        seen.MainShownFirst = Frm_ClientMain->Showing();
        return;
      }
      if (MadeCount() < 6 && *idles < 200) return;
      seen.AtLastIdle = MadeCount();
      seen.OrderAtEnd = MadeInOrder();
      const std::vector<TCustomForm*> w = LaterWindows();
      seen.OthersHidden = std::none_of(w.begin(), w.end(), [](TCustomForm* f) { return f && f->Visible(); });
      seen.MainKeptActive = Screen()->ActiveForm() == Frm_ClientMain;
      Application()->OnIdle = nullptr;
      Application()->Terminate();
    };
  };
  const int code = RunClientProgram(options);
  Application()->OnIdle = nullptr;
  qcGridInitialize();
  qcInitializeEditors();

  EXPECT_EQ(code, 0);
  EXPECT_EQ(seen.BeforeLoop, 0) << "only the main window is made before the loop";
  if (c.Ask) {
    EXPECT_EQ(seen.AskedAnswered, 1) << "the window asked for is there at once";
  }
  EXPECT_TRUE(seen.OrderBeforeLoop) << "asking made exactly the windows up to it, in order";
  EXPECT_TRUE(seen.MainShownFirst);
  EXPECT_EQ(seen.AtFirstIdle, c.MadeAtOnce) << "the rest come once the first idle moment is over";
  EXPECT_EQ(seen.AtLastIdle, 6);
  EXPECT_TRUE(seen.OrderAtEnd);
  EXPECT_TRUE(seen.OthersHidden);
  EXPECT_TRUE(seen.MainKeptActive);
  EXPECT_EQ(MadeCount(), 0) << "the run's end destroys them all";
  EXPECT_EQ(OpenVpnLogWindow(), nullptr) << "outside a run nothing is owed";
}

INSTANTIATE_TEST_SUITE_P(
    Asked, ClientLaterWindowsTest,
    ::testing::Values(TLaterCase{"Nothing", nullptr, 0},
                      TLaterCase{"TheFirst", [] { return static_cast<TCustomForm*>(OpenVpnLogWindow()); }, 1},
                      TLaterCase{"TheFourth", [] { return static_cast<TCustomForm*>(ClientTestReportsWindow()); }, 4},
                      TLaterCase{"TheLast", [] { return static_cast<TCustomForm*>(ClientConnectedWindow()); }, 6}),
    [](const ::testing::TestParamInfo<TLaterCase>& i) { return std::string(i.param.Name); });

}  // namespace
