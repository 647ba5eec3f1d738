#include "TestCA.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace qmtest {
namespace {

using PKeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using X509Ptr = std::unique_ptr<X509, decltype(&X509_free)>;

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test CA: ") + what);
}

PKeyPtr NewKey() {
  EVP_PKEY* k = EVP_EC_gen("P-256");
  Check(k != nullptr, "key generation");
  return PKeyPtr(k, EVP_PKEY_free);
}

// "/C=DE/O=Quillmere/CN=relay/UID=abc" -> X509_NAME.
void SetName(X509_NAME* name, const std::string& subject) {
  size_t pos = 0;
  while (pos < subject.size()) {
    if (subject[pos] == '/') ++pos;
    size_t end = subject.find('/', pos);
    if (end == std::string::npos) end = subject.size();
    std::string item = subject.substr(pos, end - pos);
    size_t eq = item.find('=');
    Check(eq != std::string::npos, "subject syntax");
    std::string field = item.substr(0, eq), value = item.substr(eq + 1);
    Check(X509_NAME_add_entry_by_txt(name, field.c_str(), MBSTRING_UTF8,
                                     reinterpret_cast<const unsigned char*>(value.c_str()), -1, -1, 0) == 1,
          "subject entry");
    pos = end;
  }
}

void AddExt(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  Check(ext != nullptr, "extension");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// A version 3 certificate for key, valid from an hour ago for a year.
X509Ptr NewCert(EVP_PKEY* key) {
  static std::atomic<long> serial{1000};
  X509Ptr cert(X509_new(), X509_free);
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), ++serial);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 60L * 60 * 24 * 365);
  X509_set_pubkey(cert.get(), key);
  return cert;
}

X509Ptr MakeCert(EVP_PKEY* key, const std::string& subject, X509* issuer, EVP_PKEY* issuerKey, bool ca) {
  X509Ptr cert = NewCert(key);
  SetName(X509_get_subject_name(cert.get()), subject);
  X509* iss = issuer ? issuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(iss));
  if (ca) {
    AddExt(cert.get(), iss, NID_basic_constraints, "critical,CA:TRUE");
    AddExt(cert.get(), iss, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    AddExt(cert.get(), iss, NID_basic_constraints, "CA:FALSE");
  }
  AddExt(cert.get(), iss, NID_subject_key_identifier, "hash");
  Check(X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) > 0, "signing");
  return cert;
}

void WriteCert(const std::string& file, X509* cert) {
  FILE* f = fopen(file.c_str(), "w");
  Check(f != nullptr, "open certificate file");
  PEM_write_X509(f, cert);
  fclose(f);
}

void WriteKey(const std::string& file, EVP_PKEY* key, const std::string& passphrase) {
  FILE* f = fopen(file.c_str(), "w");
  Check(f != nullptr, "open key file");
  if (passphrase.empty()) {
    PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
  } else {
    PEM_write_PrivateKey(f, key, EVP_aes_256_cbc(), nullptr, 0, nullptr, const_cast<char*>(passphrase.c_str()));
  }
  fclose(f);
  chmod(file.c_str(), 0600);
}

PKeyPtr ReadKey(const std::string& file) {
  FILE* f = fopen(file.c_str(), "r");
  Check(f != nullptr, "open CA key");
  EVP_PKEY* k = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
  fclose(f);
  Check(k != nullptr, "read CA key");
  return PKeyPtr(k, EVP_PKEY_free);
}

X509Ptr ReadCert(const std::string& file) {
  FILE* f = fopen(file.c_str(), "r");
  Check(f != nullptr, "open CA certificate");
  X509* c = PEM_read_X509(f, nullptr, nullptr, nullptr);
  fclose(f);
  Check(c != nullptr, "read CA certificate");
  return X509Ptr(c, X509_free);
}

}  // namespace

std::string MakeTempDir(const std::string& prefix) {
  const char* base = getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/" + prefix + "XXXXXX";
  std::string buf = tmpl;
  Check(mkdtemp(buf.data()) != nullptr, "temporary folder");
  return buf;
}

void RemoveTree(const std::string& dir) {
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

TTestCA::TTestCA(const std::string& dir) : FDir(dir) {
  std::filesystem::create_directories(dir);
  ClientPassphrase = "client pass phrase";
  ServerUID = "relay-uid-4711";
  ServerSubject = "/C=DE/O=Quillmere Test/CN=relay.test/UID=" + ServerUID;

  PKeyPtr caKey = NewKey();
  X509Ptr ca = MakeCert(caKey.get(), "/C=DE/O=Quillmere Test/CN=Test CA", nullptr, nullptr, true);
  CAFile = dir + "/ca.crt";
  FCAKey = dir + "/ca.key";
  WriteCert(CAFile, ca.get());
  WriteKey(FCAKey, caKey.get(), "");

  Server = Issue("server", ServerSubject);
  Client = Issue("client", "/C=DE/O=Quillmere Test/CN=client.test", ClientPassphrase);

  PKeyPtr rogueKey = NewKey();
  X509Ptr rogue = MakeCert(rogueKey.get(), "/C=DE/O=Quillmere Test/CN=Test CA", nullptr, nullptr, true);
  PKeyPtr rsKey = NewKey();
  X509Ptr rs = MakeCert(rsKey.get(), ServerSubject, rogue.get(), rogueKey.get(), false);
  RogueServer.Cert = dir + "/rogue-server.crt";
  RogueServer.Key = dir + "/rogue-server.key";
  WriteCert(RogueServer.Cert, rs.get());
  WriteKey(RogueServer.Key, rsKey.get(), "");
}

TTestCertFiles TTestCA::Issue(const std::string& name, const std::string& subject, const std::string& passphrase) {
  PKeyPtr caKey = ReadKey(FCAKey);
  X509Ptr ca = ReadCert(CAFile);
  PKeyPtr key = NewKey();
  X509Ptr cert = MakeCert(key.get(), subject, ca.get(), caKey.get(), false);
  TTestCertFiles files{FDir + "/" + name + ".crt", FDir + "/" + name + ".key"};
  WriteCert(files.Cert, cert.get());
  WriteKey(files.Key, key.get(), passphrase);
  return files;
}

std::string TTestCA::SignRequest(const std::string& csrPem) {
  BIO* in = BIO_new_mem_buf(csrPem.data(), int(csrPem.size()));
  X509_REQ* req = PEM_read_bio_X509_REQ(in, nullptr, nullptr, nullptr);
  BIO_free(in);
  Check(req != nullptr, "read certificate request");
  EVP_PKEY* reqKey = X509_REQ_get0_pubkey(req);
  PKeyPtr caKey = ReadKey(FCAKey);
  X509Ptr ca = ReadCert(CAFile);
  X509Ptr cert = NewCert(reqKey);
  X509_set_subject_name(cert.get(), X509_REQ_get_subject_name(req));
  X509_set_issuer_name(cert.get(), X509_get_subject_name(ca.get()));
  AddExt(cert.get(), ca.get(), NID_basic_constraints, "CA:FALSE");
  AddExt(cert.get(), ca.get(), NID_ext_key_usage, "clientAuth");
  Check(X509_sign(cert.get(), caKey.get(), EVP_sha256()) > 0, "signing");
  X509_REQ_free(req);
  BIO* out = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(out, cert.get());
  char* data = nullptr;
  long n = BIO_get_mem_data(out, &data);
  std::string pem(data, size_t(n));
  BIO_free(out);
  return pem;
}

void TTestCA::InstallClientFiles(const std::string& appDir, const std::string& dataDir) const {
  namespace fs = std::filesystem;
  fs::create_directories(appDir);
  fs::create_directories(dataDir);
  auto opt = fs::copy_options::overwrite_existing;
  fs::copy_file(CAFile, appDir + "/ca.crt", opt);
  fs::copy_file(Client.Cert, dataDir + "/client.crt", opt);
  fs::copy_file(Client.Key, dataDir + "/client.key", opt);
}

TTestCA& TTestCA::Shared() {
  static std::once_flag once;
  static TTestCA* ca = nullptr;
  static std::string dir;
  std::call_once(once, [] {
    dir = MakeTempDir("qm-test-ca-");
    ca = new TTestCA(dir);
    std::atexit([] { RemoveTree(dir); });
  });
  return *ca;
}

}  // namespace qmtest
