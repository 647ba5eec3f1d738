// A certificate authority made at test time: CA, relay server and client
// certificates in PEM files, plus a second, unrelated CA for "not signed by
// the CA" cases. Keys are P-256 so that making them is quick.
#pragma once

#include <string>

namespace qmtest {

struct TTestCertFiles {
  std::string Cert;  // PEM certificate
  std::string Key;   // PEM private key
};

class TTestCA {
public:
  // Makes everything in folder dir (created when missing).
  explicit TTestCA(const std::string& dir);

  // The process-wide instance in a private temporary folder, made on first use.
  static TTestCA& Shared();

  const std::string& Dir() const { return FDir; }
  std::string CAFile;            // the CA certificate the client trusts
  TTestCertFiles Server;         // signed by the CA; subject carries UID=ServerUID
  TTestCertFiles RogueServer;    // the same subject, signed by another CA
  TTestCertFiles Client;         // signed by the CA; key encrypted with ClientPassphrase
  std::string ClientPassphrase;
  std::string ServerUID;
  std::string ServerSubject;     // one-line form, as the client reads it

  // Makes another certificate signed by this CA (server or client use), key
  // encrypted when passphrase is not empty. subject is "/C=../CN=..".
  TTestCertFiles Issue(const std::string& name, const std::string& subject, const std::string& passphrase = "");

  // Signs a PEM certificate signing request for client use; the certificate in
  // PEM. Raises std::runtime_error for a request that does not read.
  std::string SignRequest(const std::string& csrPem);

  // Copies ca.crt to dir/ca.crt and the client pair to dir/client.crt, client.key.
  void InstallClientFiles(const std::string& appDir, const std::string& dataDir) const;

private:
  std::string FDir;
  std::string FCAKey;
};

// A fresh private folder under the system's temporary folder.
std::string MakeTempDir(const std::string& prefix);
// Removes a folder tree (best effort).
void RemoveTree(const std::string& dir);

}  // namespace qmtest
