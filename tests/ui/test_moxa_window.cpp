// The Moxa mappings window over a registry fixture: which ports it offers,
// edits kept per tab, Apply starting forwarders that listen on the ports' local
// command and data ports, and the running state shown when it opens again.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "../common/ScopedEnvDir.h"
#include "platform/os/Registry.h"
#include "ui/ClientMoxaForm.h"
#include "ui_dialog_test_support.h"

using namespace uidialogtest;

namespace {

// A loopback TCP socket bound to a free port, listening when asked; closed
// with the object.
struct TLoopbackPort {
  int Fd = -1, Port = 0;
  // The port in the address stays 0, so bind lets the kernel choose a free one and getsockname
  // reads back which it was. Without listen the port is held, yet connections to it are refused.
  explicit TLoopbackPort(bool listen) {
    Fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(Fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // getsockname reads this as the size of the buffer and writes the real length back, so it must
    // be set before the call.
    socklen_t n = sizeof a;
    ::getsockname(Fd, reinterpret_cast<sockaddr*>(&a), &n);
    Port = ntohs(a.sin_port);
    if (listen) ::listen(Fd, 4);
  }
  // In FreePort the object is a temporary: Port is copied into the return value first, then this
  // closes the socket and the number is free again.
  ~TLoopbackPort() { ::close(Fd); }
};

// A free port, released for the forwarder to take.
int FreePort() { return TLoopbackPort(false).Port; }

// Tells whether something listens on the loopback port. The kernel completes the handshake from
// the listen queue, so true does not show that the listener has accepted or answered anything.
bool Reaches(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(uint16_t(port));
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

class MoxaWindow : public ::testing::Test {
protected:
  // Both variables must be set before the test writes entries or makes a window, so that each test
  // works on registry directories below its own temporary one.
  void SetUp() override {
    Application()->ResetTerminated();
    Env.Set("QM_REGISTRY_USER_DIR", Dir / "user");
    Env.Set("QM_REGISTRY_MACHINE_DIR", Dir / "machine");
  }
  // A hook may hold references to locals of the test body, which are gone by now. Clearing it here
  // also covers a test that an ASSERT ended early.
  void TearDown() override { SetMessageDialogHook(nullptr); }

  struct TEntry {
    const char* key;
    const char* service;
    const char* address;
    const char* portName;
    int command, data;  // 0: the value is missing
  };
  // Writes one port as two keys: the driver's name in the entry itself, the address, name and
  // ports in its "Device Parameters" subkey. A failed ASSERT leaves only this method; the calling
  // test goes on.
  void AddEntry(const TEntry& e) {
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    String key = String("\\SYSTEM\\CurrentControlSet\\Enum\\Root\\PORTS\\") + e.key;
    ASSERT_TRUE(reg.OpenKey(key, true));
    reg.WriteString("Service", e.service);
    reg.CloseKey();
    ASSERT_TRUE(reg.OpenKey(key + "\\Device Parameters", true));
    reg.WriteString("IPAddress1", e.address);
    reg.WriteString("PortName", e.portName);
    if (e.command) reg.WriteInteger("CommandPort", e.command);
    if (e.data) reg.WriteInteger("DataPort", e.data);
  }
  // Two usable ports (COM3, COM4) among entries the window must pass over.
  void AddFixture() {
    Com3Command = FreePort(), Com3Data = FreePort(), Com4Command = FreePort(), Com4Data = FreePort();
    AddEntry({"0000", "nptdrv2", "127.0.0.1", "COM3", Com3Command, Com3Data});
    // The upper case is deliberate: COM4 is expected among the offered ports, so the driver's name
    // has to match whatever its case.
    AddEntry({"0001", "NPTDRV2", "127.0.0.1", "COM4", Com4Command, Com4Data});
    AddEntry({"0002", "nptdrv2", "127.0.0.1", "COM5", 4001, 0});              // no data port
    AddEntry({"0003", "serial", "127.0.0.1", "COM6", 4003, 4004});            // another driver
    AddEntry({"0004", "nptdrv2", "192.168.1.20", "COM7", 4005, 4006});        // a device on the LAN
    // TCP ports end at 65535, so 70000 must rule the entry out although both values are present.
    AddEntry({"0005", "nptdrv2", "127.0.0.1", "COM8", 70000, 4008});          // no such port
    AddEntry({"0006", "nptdrv2", "127.0.0.1", "COM9", 4009, 4010});
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    // False opens the key without creating it: AddEntry has just made it, and a mistyped path
    // fails here instead of leaving COM9 usable.
    ASSERT_TRUE(reg.OpenKey("\\SYSTEM\\CurrentControlSet\\Enum\\Root\\PORTS\\0006\\Device Parameters", false));
    reg.WriteString("CommandPort", "4009");  // a text where a number belongs
  }
  // Clicks a tab as the user does (the change can be refused or stored).
  static void ClickTab(TFrm_ClientMoxa& w, int index) {
    TRect r = w.TabControl->TabRect(index);
    TPoint p = w.TabControl->ClientToScreen(TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
    InputMouseMove(p.X, p.Y);
    InputMouseButton(ibLeft, true);
    InputMouseButton(ibLeft, false);
    Handle();
  }
  // Declared before Env and so destroyed after it: the directory outlasts the variables that point
  // into it.
  TScopedTempDir Dir;
  TScopedEnv Env;
  ModalSteps Steps;
  int Com3Command = 0, Com3Data = 0, Com4Command = 0, Com4Data = 0;
};

}  // namespace

TEST_F(MoxaWindow, OffersOnlyMoxaPortsOnTheLoopbackWithBothPorts) {
  AddFixture();
  TFrm_ClientMoxa w(nullptr);
  // The ports are there without showing the window, so the constructor reads the registry: entries
  // have to be written before it.
  ASSERT_EQ(w.PortCount(), 2);
  EXPECT_EQ(w.Ports()[0].PortName, "COM3");
  EXPECT_EQ(w.Ports()[0].CommandPort, Com3Command);
  EXPECT_EQ(w.Ports()[1].PortName, "COM4");
  EXPECT_EQ(w.Ports()[1].DataPort, Com4Data);
  EXPECT_EQ(w.TabControl->Tabs().CommaText(), "COM3,COM4");
  EXPECT_FALSE(w.bttn_Apply->Enabled());
  EXPECT_EQ(w.Text(), "Moxa mappings");
}

TEST_F(MoxaWindow, WithoutMoxaPortsThereAreNoTabs) {
  TFrm_ClientMoxa w(nullptr);
  EXPECT_EQ(w.PortCount(), 0);
  EXPECT_EQ(w.TabControl->Tabs().Count(), 0);
  // ShowModal returns only once the window is closed, so the steps are handed over first and run
  // inside it. The last one must close the window, here with Escape, which gives mrCancel.
  Steps.Run({[&](TCustomForm* f) {
    Grab(f, "moxa_empty");
    w.chkbx_Enabled->SetChecked(true);  // no record to compare with: nothing to apply
    EXPECT_FALSE(w.bttn_Apply->Enabled());
    InputKeyStroke(VK_ESCAPE);
  }});
  EXPECT_EQ(w.ShowModal(), mrCancel);
}

TEST_F(MoxaWindow, EditsStayWithTheirTabAndApplyStartsTheForwarders) {
  AddFixture();
  TFrm_ClientMoxa w(nullptr);
  Steps.Run({[&](TCustomForm* f) {
    ASSERT_EQ(w.TabControl->TabIndex(), 0);
    w.chkbx_Enabled->SetChecked(true);
    EXPECT_TRUE(w.bttn_Apply->Enabled());
    w.edt_RemoteAddress->SetText("127.0.0.2");
    w.rdbttn_Port2->SetChecked(true);
    Grab(f, "moxa_edited");
    // The click stores the controls in record 0 and then loads record 1; the checks below look at
    // both halves.
    ClickTab(w, 1);
    ASSERT_EQ(w.TabControl->TabIndex(), 1);
    EXPECT_EQ(w.Ports()[0].RemoteAddress, "127.0.0.2") << "the left tab's edits are stored";
    EXPECT_TRUE(w.Ports()[0].Enabled);
    EXPECT_EQ(w.Ports()[0].PortIndex, 2);
    EXPECT_FALSE(w.chkbx_Enabled->Checked()) << "the new tab shows its own record";
    EXPECT_EQ(w.edt_RemoteAddress->Text(), "");
    EXPECT_FALSE(w.rdbttn_Port1->Checked() || w.rdbttn_Port2->Checked());
    // enabled without a device port: its forwarder gets port index 0
    w.chkbx_Enabled->SetChecked(true);
    w.edt_RemoteAddress->SetText("127.0.0.3");
    // Apply is clicked while COM4's tab shows edits not yet stored by a tab change, so it has to
    // take those along with COM3's stored record.
    w.bttn_Apply->Click();
    EXPECT_FALSE(w.bttn_Apply->Enabled());
    ClickTab(w, 0);
    EXPECT_EQ(w.edt_RemoteAddress->Text(), "127.0.0.2");
    EXPECT_TRUE(w.rdbttn_Port2->Checked());
    Grab(f, "moxa_applied");
    InputKeyStroke(VK_ESCAPE);
  }});
  EXPECT_EQ(w.ShowModal(), mrCancel);
  ASSERT_EQ(w.Forwarders().size(), 2u);
  EXPECT_EQ(w.Forwarders()[0]->PortName, "COM4") << "made from the last record to the first";
  EXPECT_EQ(w.Forwarders()[0]->PortIndex, 0);
  EXPECT_EQ(w.Forwarders()[1]->RemoteAddress, "127.0.0.2");
  EXPECT_EQ(w.Forwarders()[1]->PortIndex, 2);
  // The window is closed by now but the object still lives: the forwarders go on listening between
  // two openings.
  for (int port : {Com3Command, Com3Data, Com4Command, Com4Data}) EXPECT_TRUE(Reaches(port)) << port;

  // opened again, edits not applied give way to what runs
  Steps.Run({[&](TCustomForm*) {
    EXPECT_FALSE(w.bttn_Apply->Enabled());
    EXPECT_TRUE(w.chkbx_Enabled->Checked());
    // Changed but not applied: the next opening must show the box checked again, as COM3's
    // forwarder still runs.
    w.chkbx_Enabled->SetChecked(false);
    InputKeyStroke(VK_ESCAPE);
  }});
  EXPECT_EQ(w.ShowModal(), mrCancel);
  EXPECT_EQ(w.Forwarders().size(), 2u) << "Close applies nothing";
  Steps.Run({[&](TCustomForm*) {
    EXPECT_TRUE(w.chkbx_Enabled->Checked());
    w.chkbx_Enabled->SetChecked(false);
    w.bttn_Apply->Click();
    InputKeyStroke(VK_ESCAPE);
  }});
  EXPECT_EQ(w.ShowModal(), mrCancel);
  ASSERT_EQ(w.Forwarders().size(), 1u);
  EXPECT_EQ(w.Forwarders()[0]->PortName, "COM4");
  EXPECT_FALSE(Reaches(Com3Command)) << "the stopped forwarder's ports are closed";
}

TEST_F(MoxaWindow, APortThatCannotListenIsReportedAndTheOthersRun) {
  AddFixture();
  // Holds its port until the test ends, so the forwarder given the same number cannot bind it.
  TLoopbackPort taken(true);
  {
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey("\\SYSTEM\\CurrentControlSet\\Enum\\Root\\PORTS\\0001\\Device Parameters", false));
    reg.WriteInteger("DataPort", taken.Port);
  }
  std::vector<String> boxes;
  // The hook answers the box itself, so Apply returns and the steps can go on to Escape.
  SetMessageDialogHook([&](TMessageBoxInfo& box) {
    boxes.push_back(box.Text);
    EXPECT_EQ(box.DlgType, mtError);
    return int(mrOk);
  });
  TFrm_ClientMoxa w(nullptr);
  Steps.Run({[&](TCustomForm*) {
    w.chkbx_Enabled->SetChecked(true);
    ClickTab(w, 1);
    w.chkbx_Enabled->SetChecked(true);
    w.bttn_Apply->Click();
    InputKeyStroke(VK_ESCAPE);
  }});
  w.ShowModal();
  ASSERT_EQ(boxes.size(), 1u);
  // Only the start is compared; the reason that follows is left open.
  EXPECT_EQ(boxes[0].rfind("Moxa mapping COM4 could not be started: ", 0), 0u) << boxes[0];
  ASSERT_EQ(w.Forwarders().size(), 1u);
  // Records are started from last to first, so COM4 fails before COM3 is tried: COM3 running shows
  // that a failure does not end the loop.
  EXPECT_EQ(w.Forwarders()[0]->PortName, "COM3");
  EXPECT_TRUE(Reaches(Com3Command));
}
