#include "uVncViewer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

#include "Classes.h"
#include "Folders.h"
#include "OpenSslLibrary.h"
#include "PrivateFiles.h"
#include "Process.h"
#include "StringList.h"
#include "SyncObjs.h"

namespace {

constexpr const char* kViewerPassword = "6038";

String Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? String(v) : String();
}

bool ParseDotted(const String& s, uint32_t& hostOrder) {
  in_addr a;
  if (::inet_pton(AF_INET, s.c_str(), &a) != 1) return false;
  hostOrder = ntohl(a.s_addr);
  return true;
}

String Dotted(uint32_t hostOrder) {
  return Format("%u.%u.%u.%u", hostOrder >> 24, (hostOrder >> 16) & 255, (hostOrder >> 8) & 255, hostOrder & 255);
}

// The classic VNC password file: the password, zero-padded to 8 bytes, encrypted
// with single DES under the protocol's fixed key.
String VncPasswordFileData(const String& password) {
  static const unsigned char key[8] = {0xE8, 0x4A, 0xD6, 0x60, 0xC4, 0x72, 0x1A, 0xE0};
  unsigned char in[8] = {0}, out[16] = {0};
  for (size_t i = 0; i < 8 && i < password.size(); ++i) in[i] = static_cast<unsigned char>(password[i]);
  const TOpenSsl& ssl = OpenSsl();
  OSSL_LIB_CTX* ctx = ssl.OSSL_LIB_CTX_new();
  OSSL_PROVIDER* legacy = ctx ? ssl.OSSL_PROVIDER_load(ctx, "legacy") : nullptr;
  EVP_CIPHER* des = legacy ? ssl.EVP_CIPHER_fetch(ctx, "DES-ECB", nullptr) : nullptr;
  EVP_CIPHER_CTX* c = des ? ssl.EVP_CIPHER_CTX_new() : nullptr;
  int n = 0;
  bool ok = c && ssl.EVP_EncryptInit_ex(c, des, nullptr, key, nullptr) && ssl.EVP_CIPHER_CTX_set_padding(c, 0) &&
            ssl.EVP_EncryptUpdate(c, out, &n, in, 8) && n == 8;
  ssl.EVP_CIPHER_CTX_free(c);
  ssl.EVP_CIPHER_free(des);
  if (legacy) ssl.OSSL_PROVIDER_unload(legacy);
  ssl.OSSL_LIB_CTX_free(ctx);
  if (!ok) throw Exception("The VNC password file cannot be made: DES is not available");
  return String(reinterpret_cast<char*>(out), 8);
}

// A host that could be taken for an option or leave the temporary folder.
void CheckHost(const String& host) {
  bool bad = host.empty() || host[0] == '-';
  for (char c : host)
    if (static_cast<unsigned char>(c) <= ' ' || c == '/' || c == '\\' || c == '"') bad = true;
  if (bad) throw Exception("Invalid VNC host \"" + host + "\"");
}

void Launch(const String& program, std::vector<String> args) {
  TProcessStartInfo info;
  info.Program = program;
  info.Arguments = std::move(args);
  try {
    TProcess::Start(info)->Detach();
  } catch (const Exception&) {
    // A viewer that does not start leaves no trace.
  }
}

}  // namespace

void ExpandAddressList(const String& AddressText, TStrings& List) {
  String s = StringReplaceAll(AddressText, " ", "");
  s = StringReplaceAll(s, "\r\n", ",");
  s = StringReplaceAll(s, "-,", "-");
  s = StringReplaceAll(s, ",-", "-");
  s = StringReplaceAll(s, ",,", ",");
  TStringList items;
  items.SetCommaText(s);
  std::vector<String> result;
  for (int i = 0; i < items.Count(); ++i) {
    String item = Trim(items[i]);
    size_t dash = item.find('-');
    if (dash == String::npos) {
      if (!item.empty()) result.push_back(item);
      continue;
    }
    String lowText = Trim(item.substr(0, dash)), highText = Trim(item.substr(dash + 1));
    if (lowText.empty() || highText.empty()) continue;
    uint32_t low, high;
    if (!ParseDotted(lowText, low) || !ParseDotted(highText, high))
      throw Exception("Invalid address range \"" + item + "\": the bounds must be IPv4 addresses");
    if (high < low) continue;
    if (uint64_t(high) - low + 1 > uint64_t(MaxVncRangeSize))
      throw Exception(Format("The address range \"%s\" holds more than %d addresses", item.c_str(), MaxVncRangeSize));
    for (uint64_t a = low; a <= high; ++a) result.push_back(Dotted(uint32_t(a)));
  }
  List.Clear();
  for (auto& r : result) List.Add(r);
}

String VncOptionsText(const String& Host) {
  return "[connection]\r\nhost=" + Host + "\r\nport=5900\r\n[options]\r\n8bit=1\r\nshared=1\r\ndisableclipboard=1\r\n";
}

String VncOptionsFileName(const String& Host) {
  return GetTempDir() + "/" + Format("QMR_%s.VNC", StringReplaceAll(Host, ".", "_").c_str());
}

void StartVncViewer(const String& Host) {
  CheckHost(Host);
  String optionsFile = VncOptionsFileName(Host);
  WritePrivateFile(optionsFile, VncOptionsText(Host));
  Sleep(50);
  String viewer = Env("QM_VNC_VIEWER");
  if (!viewer.empty() && !FindProgram(viewer).empty()) {
    Launch(viewer, {"-optionsfile=" + optionsFile, "-host=" + Host, "-port=5900", String("-password=") + kViewerPassword});
  } else {
    String native = Env("QM_VNC_NATIVE_VIEWER");
    if (native.empty()) native = !FindProgram("xtightvncviewer").empty() ? "xtightvncviewer" : "vncviewer";
    if (!FindProgram(native).empty()) {
      String passwordFile = ChangeFileExt(optionsFile, ".passwd");
      WritePrivateFile(passwordFile, VncPasswordFileData(kViewerPassword));
      Launch(native, {"-passwd", passwordFile, Host + "::5900"});
    } else {
      ShellOpen(optionsFile);
    }
  }
  Sleep(50);
}

void StartVncViewers(const String& AddressText) {
  TStringList hosts;
  ExpandAddressList(AddressText, hosts);
  for (int i = 0; i < hosts.Count(); ++i) CheckHost(hosts[i]);
  for (int i = 0; i < hosts.Count(); ++i) StartVncViewer(hosts[i]);
}
