// The certificate request protocol of the relay servers, for tests: a relay
// server that takes "CERT-REQ" connections (no client certificate), sends its
// pass-phrase requirements, records requests and, on command, signs the pending
// request with the test CA or denies it.
#pragma once

#include <string>
#include <vector>

#include "RelayServer.h"

namespace qmtest {

class TTestCertRelayServer : public TTestRelayServer {
public:
  explicit TTestCertRelayServer(const std::string& ip = "", TTestCA& ca = TTestCA::Shared());

  // The JSON object sent with CERT_REQUIREMENTS on every new requester connection.
  void SetRequirements(const std::string& json);
  // Answer each request at once with its certificate.
  void SetAutoSign(bool on);
  // Serves control clients on the same port as well: a connection with a
  // client certificate of the CA gets the control protocol (peer id, site
  // list, history), one without only the certificate requests. The relay
  // server program runs so, for the client and its certificate wizard at once.
  void ServeControlClients();
  // The certificate requests received (PEM texts), oldest first. A request is
  // here a moment after its line is in Lines(): wait on this, not on the line.
  std::vector<std::string> Requests();
  // Signs the newest request and sends CERTIFICATE on every requester connection.
  // Returns the certificate's PEM text.
  std::string SignPending();
  // Sends DENIED on every requester connection.
  void Deny() { SendLine("DENIED"); }
  // The certificate message for a PEM text: {"certificate":[lines...]}.
  static std::string CertificateMessage(const std::string& pem);

protected:
  void OnCommand(TConnection& c, const std::string& command, const std::string& params) override;

private:
  std::mutex FCertLock;
  std::string FRequirements = R"({"CharClasses":"","MinCharClasses":0,"MinLength":0,"Description":""})";
  bool FAutoSign = false;
  std::atomic<bool> FServeControlClients{false};
  std::vector<std::string> FRequests;
};

}  // namespace qmtest
