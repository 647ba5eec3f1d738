// A client installation in one temporary folder: the folders the real program
// finds through its environment (program folder with the CA, per-user data with
// the client's key and certificate, registry stores, run folder, common data,
// private temporary folder), a client key protected the client's way for a
// password, and the machine-wide default relay list. The demonstration run and
// the client's end-to-end tests make their client here.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "TestCA.h"

namespace qmtest {

// The pass phrase the client makes of a password it is given: the MD5 of the
// user's security identifier in upper-case hexadecimal, then the password.
std::string ClientKeyPassphrase(const std::string& password);

class TClientHome {
public:
  // Lays the folders out under root (created when missing).
  explicit TClientHome(const std::string& root);

  const std::string& Root() const { return FRoot; }
  std::string ProgramDir() const { return FRoot + "/program"; }
  std::string RunDir() const { return FRoot + "/run"; }
  std::string DataHome() const { return FRoot + "/data"; }
  // The client's own per-user data folder inside DataHome.
  std::string ClientDataDir() const { return DataHome() + "/Quillmere/Remote Client"; }
  std::string MachineRegistryDir() const { return FRoot + "/registry/machine"; }
  std::string UserRegistryDir() const { return FRoot + "/registry/user"; }
  std::string ClassesRegistryDir() const { return FRoot + "/registry/classes"; }
  std::string CommonAppDataDir() const { return FRoot + "/common"; }
  std::string TempDir() const { return FRoot + "/tmp"; }

  // The variables that point the client here, in a fixed order:
  // QM_RUN_DIR, QM_PROGRAM_DIR, XDG_DATA_HOME, QM_REGISTRY_MACHINE_DIR,
  // QM_REGISTRY_USER_DIR, QM_REGISTRY_CLASSES_DIR, QM_COMMON_APPDATA_DIR, QM_TEMP_DIR.
  std::vector<std::pair<std::string, std::string>> Environment() const;

  // The CA certificate into the program folder, and a client certificate of the
  // CA with its key, protected for password the client's way, into the client's
  // data folder (the key readable by its owner only). Answers the certificate's files.
  TTestCertFiles InstallClient(TTestCA& ca, const std::string& password) const;
  // Writes the machine-wide default relay list (comma text) through the
  // registry layer into this home's machine store.
  void SetDefaultRelays(const std::string& relays) const;

private:
  std::string FRoot;
};

}  // namespace qmtest
