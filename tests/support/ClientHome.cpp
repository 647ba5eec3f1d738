#include "ClientHome.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>

#include "QM1OpenSSL.h"
#include "Registry.h"
#include "uClientSettings.h"
#include "uSystemInfo.h"

namespace qmtest {

std::string ClientKeyPassphrase(const std::string& password) { return MD5Hex(GetCurrentUserSid()) + password; }

TClientHome::TClientHome(const std::string& root) : FRoot(root) {
  namespace fs = std::filesystem;
  for (const std::string& dir : {ProgramDir(), RunDir(), MachineRegistryDir(), UserRegistryDir(),
                                 ClassesRegistryDir(), CommonAppDataDir()})
    fs::create_directories(dir);
  // what holds keys and secrets is the owner's alone, as the client makes it
  for (const std::string& dir : {DataHome(), ClientDataDir(), TempDir()}) {
    fs::create_directories(dir);
    ::chmod(dir.c_str(), 0700);
  }
}

std::vector<std::pair<std::string, std::string>> TClientHome::Environment() const {
  return {{"QM_RUN_DIR", RunDir()},
          {"QM_PROGRAM_DIR", ProgramDir()},
          {"XDG_DATA_HOME", DataHome()},
          {"QM_REGISTRY_MACHINE_DIR", MachineRegistryDir()},
          {"QM_REGISTRY_USER_DIR", UserRegistryDir()},
          {"QM_REGISTRY_CLASSES_DIR", ClassesRegistryDir()},
          {"QM_COMMON_APPDATA_DIR", CommonAppDataDir()},
          {"QM_TEMP_DIR", TempDir()}};
}

TTestCertFiles TClientHome::InstallClient(TTestCA& ca, const std::string& password) const {
  namespace fs = std::filesystem;
  TTestCertFiles issued =
      ca.Issue("client-home", "/C=DE/O=Quillmere Test/CN=Demo User/UID=demo-client", ClientKeyPassphrase(password));
  const auto replace = fs::copy_options::overwrite_existing;
  fs::copy_file(ca.CAFile, ProgramDir() + "/ca.crt", replace);
  TTestCertFiles installed{ClientDataDir() + "/client.crt", ClientDataDir() + "/client.key"};
  fs::copy_file(issued.Cert, installed.Cert, replace);
  fs::copy_file(issued.Key, installed.Key, replace);
  ::chmod(installed.Key.c_str(), 0600);
  return installed;
}

void TClientHome::SetDefaultRelays(const std::string& relays) const {
  // the registry layer finds the machine store through the environment
  struct TMachineStoreHere {
    explicit TMachineStoreHere(const std::string& dir) {
      const char* old = std::getenv("QM_REGISTRY_MACHINE_DIR");
      HadOld = old != nullptr;
      if (old) Old = old;
      ::setenv("QM_REGISTRY_MACHINE_DIR", dir.c_str(), 1);
    }
    ~TMachineStoreHere() {
      if (HadOld)
        ::setenv("QM_REGISTRY_MACHINE_DIR", Old.c_str(), 1);
      else
        ::unsetenv("QM_REGISTRY_MACHINE_DIR");
    }
    bool HadOld = false;
    std::string Old;
  } here(MachineRegistryDir());
  TRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  if (!reg.OpenKey(ClientSettingsKey, true))
    throw std::runtime_error("cannot write the machine registry store in " + MachineRegistryDir());
  reg.WriteString("RelayServer", relays);
}

}  // namespace qmtest
