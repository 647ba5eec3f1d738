// A private home for the certificate wizard's tests: program folder with the
// test CA's ca.crt, data folder, registry stores and temporary folder, all
// under one temporary folder; the relay list of the settings; a client pair
// and a pending request made there; waiting while the engine's worker hands
// its events to the main thread.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

#include "../common/ScopedEnvDir.h"
#include "Common/uDirectoryManager.h"
#include "TestCA.h"
#include "engine/uClientSettings.h"
#include "engine/uOpenSslExecuter.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/Threads.h"
#include "ui/ClientCertificateRequestForm.h"
#include "ui/EnterPassphrasseForm.h"

namespace wizardtest {

// Handles window messages and the workers' synchronised calls until pred holds;
// false after timeoutMs.
inline bool WaitUntil(const std::function<bool()>& pred, int timeoutMs = 30000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    Application()->ProcessMessages();
    CheckSynchronize(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

inline String ReadFile(const String& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

inline void CopyFile(const String& from, const String& to) {
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
  ::chmod(to.c_str(), 0600);
}

inline unsigned FileMode(const String& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? unsigned(st.st_mode & 0777) : 0u;
}

class TWizardHome {
public:
  TWizardHome() {
    Application()->ResetTerminated();
    AppDir = Dir / "app" + "/";
    std::filesystem::create_directories(AppDir);
    Env.Set("QM_PROGRAM_DIR", Dir / "app");
    Env.Set("XDG_DATA_HOME", Dir / "data");
    Env.Set("QM_TEMP_DIR", Dir / "tmp");
    Env.Set("QM_REGISTRY_USER_DIR", Dir / "user");
    Env.Set("QM_REGISTRY_MACHINE_DIR", Dir / "machine");
    Env.Set("QM_COMMON_APPDATA_DIR", Dir / "common");
    CopyFile(qmtest::TTestCA::Shared().CAFile, AppDir + "ca.crt");
    Folders = std::make_unique<TQM1DirectoryManager>(false, "Client");
    FinalizeClientSettings();
  }
  ~TWizardHome() {
    TFrm_ClientCertificateRequest::CloseWizard();
    SetMessageDialogHook(nullptr);
    // a wizard that ended releases itself from the queue
    Application()->ProcessMessages();
    Application()->ResetTerminated();
    Application()->OnIdle = nullptr;
    FinalizeClientSettings();
    Folders.reset();
  }

  String DataDir() const { return Folders->DataDir; }
  String Data(const String& name) const { return Folders->DataDir + name; }
  bool Exists(const String& name) const { return FileExists(Data(name)); }
  void SetRelays(const String& relays) { ClientSettings()->SetRelayServers(relays); }

  // A key and certificate in use: the key protected the client's way for the
  // password.
  void InstallPair(const String& subject, const String& password) {
    auto files = qmtest::TTestCA::Shared().Issue("wizard-pair", subject,
                                                 TFrm_EnterPassphrase::DerivePassphrase(password));
    CopyFile(files.Cert, Data("client.crt"));
    CopyFile(files.Key, Data("client.key"));
  }
  // "client.new.key" and "client.new.csr" as the wizard would have made them.
  void MakePendingRequest(const String& password, const String& subject = "/CN=Waiting") {
    TQM1OpenSSLExecuter executer;
    executer.CreateRequest(subject, "client.new", TFrm_EnterPassphrase::DerivePassphrase(password));
  }
  // A program-folder OpenSSL tool that fails with the exit code.
  void FailingOpenSslTool(int exitCode) {
    String tool = AppDir + "openssl";
    std::ofstream(tool) << "#!/bin/sh\nexit " << exitCode << "\n";
    ::chmod(tool.c_str(), 0700);
  }

  TScopedTempDir Dir;
  TScopedEnv Env;
  String AppDir;
  std::unique_ptr<TQM1DirectoryManager> Folders;
};

// The wizard a modal step sees.
inline TFrm_ClientCertificateRequest* Wizard(TCustomForm* f) {
  auto* w = dynamic_cast<TFrm_ClientCertificateRequest*>(f);
  EXPECT_NE(w, nullptr) << (f ? f->ClassName() : String("no form"));
  return w;
}

// True while a form of the wizard's class still exists (a released one is
// gone once the queue has been handled).
inline bool WizardExists() {
  for (int i = 0; i < Screen()->FormCount(); ++i)
    if (dynamic_cast<TFrm_ClientCertificateRequest*>(Screen()->Forms(i))) return true;
  return false;
}

// The JSON of password rules as the relay servers send them.
inline const char* const kRequirementsJson =
    R"({"CharClasses":["abcdefghijklmnopqrstuvwxyz","ABCDEFGHIJKLMNOPQRSTUVWXYZ","0123456789"],)"
    R"("MinCharClasses":2,"MinLength":8,)"
    R"("Description":["At least 8 characters,","from at least 2 of: lower case, upper case, digits."]})";

}  // namespace wizardtest
