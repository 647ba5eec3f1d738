// A relay's lines to the certificate requester, on untrusted bytes, and the
// certificate text they may leave for the client to read. A line raises at most
// (the worker logs it); the request's files change only as the line says: a
// certificate's lines are written as the certificate and take the request's
// place, a refusal deletes the request's files, and anything else leaves them as
// they were. A certificate written is read back as the client reads its own,
// and pass-phrase rules are read and judged by as the wizard does.
//
// Input layout: one received line, as the requester reads it (command, blank,
// parameters).
// fuzz-link: qm_engine
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "Folders.h"
#include "engine/QM1DataObjects.h"
#include "engine/QM1OpenSSL.h"
#include "engine/uCertificateRequester.h"

namespace {

String ReadText(const String& file, bool& exists) {
  std::ifstream in(file, std::ios::binary);
  exists = bool(in);
  return String(std::istreambuf_iterator<char>(in), {});
}

void PutText(const String& file, const String& text) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// The certificate's text when Params is a certificate message the requester
// takes: a JSON object whose "certificate" is a non-empty array of strings.
bool CertificateText(const String& params, String& text) {
  nlohmann::json j = nlohmann::json::parse(params, nullptr, false);
  if (j.is_discarded() || !j.is_object() || !j.contains("certificate")) return false;
  const nlohmann::json& lines = j["certificate"];
  if (!lines.is_array() || lines.empty()) return false;
  text.clear();
  for (const auto& line : lines) {
    if (!line.is_string()) return false;
    text += line.get<String>() + "\r\n";
  }
  return true;
}

struct TRequest {
  String Dir, Base;
  TQM1CertificateRequester Requester{"relay.invalid"};
  TRequest() {
    char dir[] = "/tmp/qm-fuzz-certreply-XXXXXX";
    if (!::mkdtemp(dir)) std::abort();
    Dir = dir;
    Base = Dir + "/client.new";
  }
  ~TRequest() {
    std::error_code ignored;
    std::filesystem::remove_all(Dir, ignored);
  }
};

const char* const kRequest =
    "-----BEGIN CERTIFICATE REQUEST-----\nMIIBAzCBqgIBADAgMQ0wCwYDVQQKDARBY21lMQ4wDAYDVQQDDAVBbGljZTBZMBMG\n"
    "-----END CERTIFICATE REQUEST-----\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TRequest r;
  const String line = Trim(String(reinterpret_cast<const char*>(data), size));
  const size_t blank = line.find(' ');
  const String command = blank == String::npos ? line : line.substr(0, blank);
  const String params = blank == String::npos ? String() : line.substr(blank + 1);

  PutText(r.Base + ".csr", kRequest);
  PutText(r.Base + ".key", "key");
  PutText(r.Base + ".crt", "earlier certificate");
  r.Requester.SendCertificateRequest(r.Base);
  try {
    r.Requester.HandleCommand(command, params);
  } catch (const std::exception&) {
  }

  bool csr, key, crt;
  ReadText(r.Base + ".csr", csr);
  ReadText(r.Base + ".key", key);
  const String written = ReadText(r.Base + ".crt", crt);
  String expected;
  if (SameText(command, "CERTIFICATE") && CertificateText(params, expected)) {
    if (csr || !key || !crt || written != expected) std::abort();
    TX509CertificateInfo info;
    try {
      info.LoadFromFile(r.Base + ".crt");
    } catch (const EConvertError&) {
      // an impossible validity date: the date conversion's error, as for any date
    }
    (void)info.GetSubjectField("CN");
    (void)info.GetSubjectField("emailAddress");
  } else if (SameText(command, "DENIED")) {
    if (csr || key || crt) std::abort();
  } else if (!csr || !key || written != "earlier certificate") {
    std::abort();
  }

  // The relay's pass-phrase rules, as the wizard reads them and judges what the
  // user types by them: a reply that does not map raises, a judgement never does.
  if (SameText(command, "CERT_REQUIREMENTS")) {
    TCertRequirements rules;
    try {
      JsonTextToObject(&rules, params);
    } catch (const std::exception&) {
    }
    for (const String& phrase : {String(), String("Correct-Horse-9"), params}) {
      String error = "unset";
      if (rules.CheckPassword(phrase, error) != error.empty()) std::abort();
    }
  }

  // Validity texts as certificates carry them; impossible dates raise the date
  // conversion's error.
  for (bool generalized : {false, true}) {
    try {
      (void)Asn1TimeTextToDateTime(params, generalized);
    } catch (const EConvertError&) {
    }
  }
  return 0;
}
