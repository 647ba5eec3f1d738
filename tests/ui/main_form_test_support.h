// The main window's tests share: the client's folders, registry and run folder
// in a temporary tree, a client key and certificate for the password "demo", a
// clock the test sets, the boxes and balloons the window shows, and waits that
// run the window's queue and the engine's hand-overs.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../common/ScopedEnvDir.h"
#include "Common/uClientDirectoryManager.h"
#include "TestCA.h"
#include "engine/QM1OpenSSL.h"
#include "engine/uClientSettings.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Tray.h"
#include "platform/os/Folders.h"
#include "platform/os/Registry.h"
#include "platform/rtl/Threads.h"
#include "ui/ClientMainForm.h"
#include "ui/EnterPassphrasseForm.h"
#include "ui/QM1TrayIcon.h"
#include "ui_dialog_test_support.h"

namespace mainformtest {

inline const char* const kPassword = "demo";

// One key and certificate for the whole run (making them takes a while).
struct TClientPair {
  std::string Cert, Key;
  TDateTime NotAfter = 0;
};
inline const TClientPair& ClientPair() {
  static const TClientPair pair = [] {
    TClientPair p;
    qmtest::TTestCertFiles f = qmtest::TTestCA::Shared().Issue(
        "mainform-client", "/O=Quillmere Test/CN=Jo Tester (12)/UID=U-4711",
        TFrm_EnterPassphrase::DerivePassphrase(kPassword));
    p.Cert = f.Cert;
    p.Key = f.Key;
    TX509CertificateInfo info;
    info.LoadFromFile(p.Cert);
    p.NotAfter = info.NotAfter;
    return p;
  }();
  return pair;
}

// What a box showed.
struct TBoxSeen {
  String Text;
  TMsgDlgType Type = mtCustom;
  TMessageBoxInfo::TKind Kind = TMessageBoxInfo::bkMessageDlg;
};

class MainFormTest : public ::testing::Test {
protected:
  void SetUp() override {
    Application()->ResetTerminated();
    FEnv.Set("QM_PROGRAM_DIR", FRoot / "app");
    FEnv.Set("XDG_DATA_HOME", FRoot / "data");
    FEnv.Set("XDG_DATA_DIRS", FRoot / "share");
    FEnv.Set("XDG_CONFIG_HOME", FRoot / "config");
    FEnv.Set("XDG_CONFIG_DIRS", FRoot / "config-dirs");
    FEnv.Set("QM_TEMP_DIR", FRoot / "tmp");
    FEnv.Set("QM_REGISTRY_USER_DIR", FRoot / "reg-user");
    FEnv.Set("QM_REGISTRY_MACHINE_DIR", FRoot / "reg-machine");
    FEnv.Set("QM_REGISTRY_CLASSES_DIR", FRoot / "reg-classes");
    for (const char* d : {"app", "data", "tmp", "share", "config"}) CreateDirTree(FRoot / d);
    FinalizeClientSettings();
    FinalizeClientDirectoryManager();
    DataDir = InitClientDirectoryManager()->DataDir;
    qmtest::TTestCA::Shared().InstallClientFiles(FRoot / "app", DataDir);
    CopyFile(ClientPair().Cert, DataDir + "client.crt");
    CopyFile(ClientPair().Key, DataDir + "client.key");
    Clock = ClientPair().NotAfter - 200;
    SetNowClock([this] { return Clock; });
    SetMessageDialogHook([this](TMessageBoxInfo& box) {
      Boxes.push_back({box.Text, box.DlgType, box.Kind});
      if (box.Kind == TMessageBoxInfo::bkInputQuery && InputAnswer) return InputAnswer(box);
      return int(mrOk);
    });
    qmtray::ClearTestTray();
    qmtray::SetTestTrayPresent(true);
  }

  void TearDown() override {
    CloseForm();
    SetMessageDialogHook(nullptr);
    SetNowClock({});
    FinalizeClientSettings();
    FinalizeClientDirectoryManager();
    qmtray::ClearTestTray();
    qmtray::SetTestTrayPresent(true);
    Application()->ResetTerminated();
  }

  // The window as the start-up makes it: the application's main form.
  TFrm_ClientMain* MakeForm() {
    // a run folder of its own: the guard of an earlier window still holds its
    // mutex (until the process ends), and a second instance would end the run
    FEnv.Set("QM_RUN_DIR", FRoot / ("run-" + std::to_string(++FWindows)));
    CreateDirTree(FRoot / ("run-" + std::to_string(FWindows)));
    Form = std::make_unique<TFrm_ClientMain>(nullptr);
    Form->ClientTiming.Controller.SocketTimeout = 2000;
    Form->ClientTiming.Controller.RetryPause = 100;
    Form->ClientTiming.OpenVpn.PipeOpenTimeout = 300;
    Form->ClientTiming.ConnectDelay = 50;
    Frm_ClientMain = Form.get();
    Application()->SetMainForm(Form.get());
    return Form.get();
  }
  void CloseForm() {
    if (!Form) return;
    Form.reset();
    Application()->SetMainForm(nullptr);
  }

  // Makes the engine, answering the pass-phrase prompt with the password.
  void ConnectAnswering(const String& Password = kPassword) {
    uidialogtest::ModalSteps steps;
    steps.Run({[&](TCustomForm* f) {
      auto* p = dynamic_cast<TFrm_EnterPassphrase*>(f);
      ASSERT_NE(p, nullptr);
      p->edt_Passphrase->SetText(Password);
      InputKeyStroke(VK_RETURN);
      uidialogtest::Handle();
    }});
    Form->ConnectToRelay();
    EXPECT_TRUE(steps.AllRan()) << "the pass phrase was asked for";
  }

  // Runs the window's queue and the engine's hand-overs until pred holds.
  static bool WaitFor(const std::function<bool()>& pred, int timeoutMs = 15000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      Application()->ProcessMessages();
      CheckSynchronize();
      if (pred()) return true;
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  // The window's icon in the test tray.
  static qmtray::TTestTrayIcon TrayIconSeen() {
    auto icons = qmtray::TestTrayIcons();
    return icons.empty() ? qmtray::TTestTrayIcon() : icons.back();
  }

  std::vector<String> BoxTexts() const {
    std::vector<String> out;
    for (const auto& b : Boxes) out.push_back(b.Text);
    return out;
  }

  static void CopyFile(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream(to, std::ios::binary | std::ios::trunc) << in.rdbuf();
  }

  TScopedTempDir FRoot;
  TScopedEnv FEnv;
  String DataDir;
  TDateTime Clock = 0;
  std::vector<TBoxSeen> Boxes;
  std::function<int(TMessageBoxInfo&)> InputAnswer;
  std::unique_ptr<TFrm_ClientMain> Form;
  int FWindows = 0;
};

}  // namespace mainformtest
