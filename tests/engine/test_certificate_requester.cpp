#include <gtest/gtest.h>

#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "CertRelayServer.h"
#include "Classes.h"
#include "MainThreadPump.h"
#include "QM1OpenSSL.h"
#include "uCertificateRequester.h"
#include "uOpenSslExecuter.h"

using namespace qmtest;

namespace {

// A requester against one certificate relay server, with its events recorded.
class RequesterFixture : public testing::Test {
protected:
  void SetUp() override {
    Dir = MakeTempDir("qm-certreq");
    Base = Dir + "/client.new";
  }
  void TearDown() override {
    Requester.reset();
    RemoveTree(Dir);
  }
  void Make(const String& relays) {
    Requester = std::make_unique<TQM1CertificateRequester>(relays);
    Requester->CAFile = TTestCA::Shared().CAFile;
    Requester->Timing.RetryPauseMs = 50;
    Requester->Timing.LastWithdrawalMs = 10000;  // a loaded test machine still finishes its last connection
    Requester->OnRequirements = [this](const String& p) { Requirements.push_back(p); };
    Requester->OnCertificate = [this] { ++Certificates; };
    Requester->OnDenied = [this] { ++Denials; };
  }
  // A real key (with pass phrase) and request made by the OpenSSL tool.
  void MakeRequest(const String& passphrase = "correct horse") {
    TQM1OpenSSLExecuter ex(Dir + "/", Dir + "/", Dir + "/");
    ex.CreateRequest("/O=Acme/CN=Alice", "client.new", passphrase);
  }
  // A requester started against the server with a request (no pass phrase)
  // queued; true once the server holds it.
  bool SendRequestTo(TTestCertRelayServer& server) {
    MakeRequest("");
    Make(server.Address());
    Requester->RequestCertificate(Base);
    Requester->Start();
    return PumpUntil([&] { return server.Requests().size() == 1; });
  }
  static int Count(const std::vector<TReceivedLine>& lines, const String& prefix) {
    int n = 0;
    for (auto& l : lines)
      if (l.Line.rfind(prefix, 0) == 0) ++n;
    return n;
  }
  static int Count(TTestRelayServer& s, const String& prefix) { return Count(s.Lines(), prefix); }
  bool Exists(const String& ext) { return FileExists(Base + ext); }
  static String ReadFileText(const String& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return in ? ss.str() : String("<missing>");
  }

  String Dir, Base;
  std::unique_ptr<TQM1CertificateRequester> Requester;
  std::vector<String> Requirements;
  int Certificates = 0, Denials = 0;
};

// The public key of a certificate file equals the one of a key file.
bool KeyMatchesCertificate(const String& keyFile, const String& certFile, const String& passphrase) {
  FILE* kf = fopen(keyFile.c_str(), "r");
  EVP_PKEY* key = PEM_read_PrivateKey(kf, nullptr, nullptr, const_cast<char*>(passphrase.c_str()));
  fclose(kf);
  FILE* cf = fopen(certFile.c_str(), "r");
  X509* cert = PEM_read_X509(cf, nullptr, nullptr, nullptr);
  fclose(cf);
  bool ok = key && cert && X509_check_private_key(cert, key) == 1;
  EVP_PKEY_free(key);
  X509_free(cert);
  return ok;
}

}  // namespace

TEST_F(RequesterFixture, ChainHoldsEveryHostInOrderAndFailsOverToTheLast) {
  TTestCertRelayServer server;
  String a = NextLoopbackAddress(), b = NextLoopbackAddress();  // nothing listens there
  Make(a + ", \"" + b + "/" + server.Address() + "\"");
  EXPECT_EQ(Requester->RelayChain(), a + "/" + b + "/" + server.Address());
  Requester->Start();
  ASSERT_TRUE(PumpUntil([&] { return Requirements.size() == 1; }));
  EXPECT_EQ(server.CountLines("CERT-REQ"), 1);
}

TEST_F(RequesterFixture, RequestIsSignedStoredAndRemoved) {
  TTestCertRelayServer server;
  server.SetRequirements(R"({"MinLength":8})");
  MakeRequest();
  Make(server.Address());
  Requester->RequestCertificate(Base);  // queued before the first connection
  Requester->Start();
  // the queued request may reach the server before the requirements reach us
  ASSERT_TRUE(PumpUntil([&] { return server.Requests().size() == 1 && !Requirements.empty(); }));
  EXPECT_EQ(Requirements, std::vector<String>{R"({"MinLength":8})"});
  server.SignPending();
  ASSERT_TRUE(PumpUntil([&] { return Certificates == 1; }));
  ASSERT_TRUE(PumpUntil([&] { return Count(server, "REMOVE_CERT_REQUEST ") == 1; }));
  EXPECT_TRUE(Exists(".crt"));
  EXPECT_FALSE(Exists(".csr"));
  EXPECT_TRUE(KeyMatchesCertificate(Base + ".key", Base + ".crt", "correct horse"));
  EXPECT_TRUE(CheckPrivateKeyPassphrase(Base + ".key", "correct horse"));
  EXPECT_FALSE(CheckPrivateKeyPassphrase(Base + ".key", "another"));
  TX509CertificateInfo info;
  info.LoadFromFile(Base + ".crt");
  EXPECT_EQ(info.GetSubjectField("CN"), "Alice");
  // The answered request is not offered again on the next connection.
  server.DropConnections();
  ASSERT_TRUE(PumpUntil([&] { return server.LoginCount() == 2; }));
  PumpFor(200);
  EXPECT_EQ(Count(server, "CERT_REQUEST "), 1);
}

TEST_F(RequesterFixture, HeldRequestIsSentAgainAfterAReconnect) {
  TTestCertRelayServer server;
  MakeRequest();
  Make(server.Address());
  Requester->RequestCertificate(Base);
  Requester->Start();
  ASSERT_TRUE(PumpUntil([&] { return Count(server, "CERT_REQUEST ") == 1; }));
  server.DropConnections();
  ASSERT_TRUE(PumpUntil([&] { return Count(server, "CERT_REQUEST ") == 2; }));
  // The server keeps a request a moment after its line: wait for the request itself.
  ASSERT_TRUE(PumpUntil([&] { return server.Requests().size() >= 2; }));
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0], requests[1]);
  EXPECT_NE(requests[0].find("BEGIN CERTIFICATE REQUEST"), String::npos);
}

TEST_F(RequesterFixture, DeniedDeletesTheFilesAndWithdrawDeletesAtOnce) {
  TTestCertRelayServer server;
  ASSERT_TRUE(SendRequestTo(server));
  TFileStream(Base + ".crt", fmCreate).WriteString("old");
  server.Deny();
  ASSERT_TRUE(PumpUntil([&] { return Denials == 1; }));
  EXPECT_FALSE(Exists(".key"));
  EXPECT_FALSE(Exists(".csr"));
  EXPECT_FALSE(Exists(".crt"));
  ASSERT_TRUE(PumpUntil([&] { return Count(server, "REMOVE_CERT_REQUEST ") == 1; }));

  MakeRequest("");
  Requester->RequestCertificate(Base);
  ASSERT_TRUE(PumpUntil([&] { return server.Requests().size() == 2; }));
  Requester->WithdrawRequest();
  EXPECT_FALSE(Exists(".key"));  // deleted on the calling thread, at once
  EXPECT_FALSE(Exists(".csr"));
  ASSERT_TRUE(PumpUntil([&] { return Count(server, "REMOVE_CERT_REQUEST ") == 2; }));
}

// The user withdraws while the requester is between connections (here: in a
// handshake the relay stalls) and the requester is destroyed at once, as the
// wizard does on Cancel: the withdrawal still reaches the server, on one last
// connection, and the request is not sent again on it.
TEST_F(RequesterFixture, AWithdrawalAskedForBetweenConnectionsIsDeliveredOnTheWayOut) {
  TTestCertRelayServer server;
  ASSERT_TRUE(SendRequestTo(server));
  server.Configure([](TRelayScript& s) { s.TlsMode = TRelayTlsMode::StallHandshake; });
  server.DropConnections();
  ASSERT_TRUE(server.WaitForAccepts(2));  // the reconnection hangs in its handshake
  server.Configure([](TRelayScript& s) { s.TlsMode = TRelayTlsMode::Normal; });
  Requester->WithdrawRequest();
  Requester.reset();
  ASSERT_TRUE(PumpUntil([&] { return Count(server, "REMOVE_CERT_REQUEST ") == 1; }));
  EXPECT_EQ(Count(server, "CERT_REQUEST "), 1);
  EXPECT_FALSE(Exists(".key"));

  // Without a request the server holds, a stop makes no last connection.
  TTestCertRelayServer quiet;
  quiet.Configure([](TRelayScript& s) { s.TlsMode = TRelayTlsMode::StallHandshake; });
  Make(quiet.Address());
  Requester->Start();
  ASSERT_TRUE(quiet.WaitForAccepts(1));
  quiet.Configure([](TRelayScript& s) { s.TlsMode = TRelayTlsMode::Normal; });
  Requester->WithdrawRequest();
  Requester.reset();
  PumpFor(200);
  EXPECT_EQ(quiet.LoginCount(), 0);
}

TEST_F(RequesterFixture, ServerLinesInOtherFormsAndWithoutARequest) {
  TTestCertRelayServer server;
  server.Configure([](TRelayScript& s) { s.VersionReply = "  version 2 "; });
  Make(server.Address());
  Requester->Start();
  ASSERT_TRUE(PumpUntil([&] { return Requirements.size() == 1; }));
  server.SendLine(R"(cert_requirements {"MinLength": 10, "Description":"x y"})");
  ASSERT_TRUE(PumpUntil([&] { return Requirements.size() == 2; }));
  EXPECT_EQ(Requirements[1], R"({"MinLength": 10, "Description":"x y"})");
  // Without any request in this requester's life: nothing deleted, nothing sent.
  server.SendLine(R"(CERTIFICATE {"other":[]})");
  server.SendLine("DENIED");
  ASSERT_TRUE(PumpUntil([&] { return Denials == 1; }));
  PumpFor(200);
  EXPECT_EQ(Certificates, 0);
  EXPECT_EQ(Count(server, "REMOVE_CERT_REQUEST"), 0);
  // A damaged certificate message is logged and the connection goes on.
  server.SendLine("CERTIFICATE {not json");
  server.SendLine("CERT_REQUIREMENTS {}");
  ASSERT_TRUE(PumpUntil([&] { return Requirements.size() == 3; }));
  EXPECT_EQ(server.AcceptCount(), 1);
}

// A certificate message whose member is not the certificate's lines raises (the
// worker logs it) and leaves the request, its key and an earlier certificate as
// they were; the lines of a certificate replace the earlier one.
TEST_F(RequesterFixture, ACertificateMessageWithoutLinesKeepsTheFiles) {
  Make("relay.invalid");  // never started: the message is handed in directly
  for (const char* ext : {".csr", ".key", ".crt"}) {
    std::ofstream f(Base + ext, std::ios::binary);
    f << "kept " << ext;
  }
  Requester->SendCertificateRequest(Base);
  for (const char* payload : {R"({"certificate": null})", R"({"certificate": "-----BEGIN CERTIFICATE-----"})",
                              R"({"certificate": []})", R"({"certificate": ["line", 1]})",
                              R"({"certificate": {"a": "line"}})", R"({"certificate": 5})"}) {
    EXPECT_THROW(Requester->HandleCommand("CERTIFICATE", payload), Exception) << payload;
    for (const char* ext : {".csr", ".key", ".crt"})
      EXPECT_EQ(ReadFileText(Base + ext), String("kept ") + ext) << payload;
  }
  EXPECT_EQ(Certificates, 0);

  Requester->HandleCommand("CERTIFICATE", R"({"certificate": ["-----BEGIN CERTIFICATE-----", "QUJD", ""]})");
  EXPECT_EQ(ReadFileText(Base + ".crt"), "-----BEGIN CERTIFICATE-----\r\nQUJD\r\n\r\n");
  EXPECT_FALSE(Exists(".csr"));
  EXPECT_EQ(ReadFileText(Base + ".key"), "kept .key");
  EXPECT_EQ(Certificates, 1);
}

TEST_F(RequesterFixture, WrongVersionEndsTheAttemptAndStoppingIsQuick) {
  TTestCertRelayServer server;
  server.Configure([](TRelayScript& s) { s.VersionReply = "VERSION 3"; });
  Make(server.Address());
  Requester->Start();
  ASSERT_TRUE(server.WaitForAccepts(2));  // tries again after the pause
  EXPECT_TRUE(Requirements.empty());
  // A relay that stalls the handshake does not hold up the destruction.
  TTestCertRelayServer stalled;
  stalled.Configure([](TRelayScript& s) { s.TlsMode = TRelayTlsMode::StallHandshake; });
  Make(stalled.Address());
  Requester->Start();
  ASSERT_TRUE(stalled.WaitForAccepts(1));
  Requester.reset();
}
