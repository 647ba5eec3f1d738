#include "CertRelayServer.h"

#include <nlohmann/json.hpp>
#include <sstream>

namespace qmtest {

TTestCertRelayServer::TTestCertRelayServer(const std::string& ip, TTestCA& ca) : TTestRelayServer(ip, ca) {
  // A requester has no certificate yet and is not a control client.
  Configure([](TRelayScript& s) {
    s.RequireClientCertificate = false;
    s.SendPeerId = false;
    s.AnswerQueries = false;
  });
}

void TTestCertRelayServer::SetRequirements(const std::string& json) {
  std::lock_guard<std::mutex> g(FCertLock);
  FRequirements = json;
}

void TTestCertRelayServer::SetAutoSign(bool on) {
  std::lock_guard<std::mutex> g(FCertLock);
  FAutoSign = on;
}

void TTestCertRelayServer::ServeControlClients() {
  Configure([](TRelayScript& s) {
    s.OptionalClientCertificate = true;
    s.SendPeerId = true;
    s.AnswerQueries = true;
  });
  FServeControlClients = true;
}

std::vector<std::string> TTestCertRelayServer::Requests() {
  std::lock_guard<std::mutex> g(FCertLock);
  return FRequests;
}

std::string TTestCertRelayServer::CertificateMessage(const std::string& pem) {
  nlohmann::json lines = nlohmann::json::array();
  std::istringstream in(pem);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return nlohmann::json{{"certificate", lines}}.dump();
}

std::string TTestCertRelayServer::SignPending() {
  std::string csr;
  {
    std::lock_guard<std::mutex> g(FCertLock);
    if (FRequests.empty()) return std::string();
    csr = FRequests.back();
  }
  std::string pem = CA().SignRequest(csr);
  SendLine("CERTIFICATE " + CertificateMessage(pem));
  return pem;
}

void TTestCertRelayServer::OnCommand(TConnection& c, const std::string& command, const std::string& params) {
  if (command == "CERT-REQ") {
    // Counts as a login (no peer id is sent), so SendLine reaches it.
    LogIn(c, false);
    std::lock_guard<std::mutex> g(FCertLock);
    Reply(c, "CERT_REQUIREMENTS " + FRequirements);
    return;
  }
  if (command == "CERT_REQUEST") {
    std::string pem;
    auto j = nlohmann::json::parse(params, nullptr, false);
    if (j.is_object() && j.contains("request") && j["request"].is_array())
      for (auto& l : j["request"])
        if (l.is_string()) pem += l.get<std::string>() + "\n";
    bool sign;
    {
      std::lock_guard<std::mutex> g(FCertLock);
      FRequests.push_back(pem);
      sign = FAutoSign;
    }
    if (sign) Reply(c, "CERTIFICATE " + CertificateMessage(CA().SignRequest(pem)));
    return;
  }
  // a control client's line; from a requester REMOVE_CERT_REQUEST and
  // KEEP-ALIVE are only recorded
  if (FServeControlClients && HasClientCertificate(c)) TTestRelayServer::OnCommand(c, command, params);
}

}  // namespace qmtest
