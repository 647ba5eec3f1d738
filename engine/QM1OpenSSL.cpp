#include "QM1OpenSSL.h"

#include <memory>

#include "Classes.h"
#include "OpenSslLibrary.h"

namespace {

String ReadWholeFile(const String& fileName) {
  TFileStream f(fileName, fmOpenRead | fmShareDenyWrite);
  String data(size_t(f.Size()), '\0');
  if (!data.empty()) f.ReadBuffer(data.data(), int64_t(data.size()));
  return data;
}

String HexBytes(const unsigned char* p, size_t n, const char* sep) {
  String r;
  for (size_t i = 0; i < n; ++i) {
    if (i && sep) r += sep;
    r += IntToHex(p[i], 2);
  }
  return r;
}

struct BioDeleter {
  void operator()(BIO* b) const { OpenSsl().BIO_free(b); }
};
using BioPtr = std::unique_ptr<BIO, BioDeleter>;

struct X509Deleter {
  void operator()(X509* x) const { OpenSsl().X509_free(x); }
};

BioPtr MemoryBio(const String& data) { return BioPtr(OpenSsl().BIO_new_mem_buf(data.data(), int(data.size()))); }

int Digits(const String& s, size_t pos, size_t n) {
  // Digits are not validated, as certificates are trusted to carry them.
  int v = 0;
  for (size_t i = 0; i < n; ++i) v = v * 10 + (s[pos + i] - '0');
  return v;
}

TDateTime AsnTime(const ASN1_TIME* t) {
  if (!t) return 0;
  const unsigned char* data = OpenSsl().ASN1_STRING_get0_data(t);
  String text(reinterpret_cast<const char*>(data), size_t(OpenSsl().ASN1_STRING_length(t)));
  int type = OpenSsl().ASN1_STRING_type(t);
  if (type == V_ASN1_UTCTIME) return Asn1TimeTextToDateTime(text, false);
  if (type == V_ASN1_GENERALIZEDTIME) return Asn1TimeTextToDateTime(text, true);
  return 0;
}

String OneLine(const X509_NAME* name) {
  char buf[4096];
  if (!OpenSsl().X509_NAME_oneline(name, buf, sizeof buf)) return String();
  return buf;
}

// Each entry of a name as "short name=value", the value in UTF-8 as it is: the
// one-line form writes bytes beyond ASCII as "\xHH" and cannot tell a "/"
// inside a value from the one between entries.
std::vector<String> NameEntries(const X509_NAME* name) {
  std::vector<String> entries;
  for (int i = 0; i < OpenSsl().X509_NAME_entry_count(name); ++i) {
    const X509_NAME_ENTRY* entry = OpenSsl().X509_NAME_get_entry(name, i);
    int nid = OpenSsl().OBJ_obj2nid(OpenSsl().X509_NAME_ENTRY_get_object(entry));
    const char* shortName = nid == NID_undef ? nullptr : OpenSsl().OBJ_nid2sn(nid);
    unsigned char* utf8 = nullptr;
    int n = OpenSsl().ASN1_STRING_to_UTF8(&utf8, OpenSsl().X509_NAME_ENTRY_get_data(entry));
    if (shortName && n >= 0)
      entries.push_back(String(shortName) + "=" + String(reinterpret_cast<char*>(utf8), size_t(n)));
    OpenSsl().CRYPTO_free(utf8, OPENSSL_FILE, OPENSSL_LINE);
  }
  return entries;
}

}  // namespace

TDateTime Asn1TimeTextToDateTime(const String& s, bool generalized) {
  int y;
  size_t p;
  if (generalized) {
    if (s.size() < 14) return 0;
    y = Digits(s, 0, 4);
    p = 4;
  } else {
    if (s.size() < 12) return 0;
    y = Digits(s, 0, 2);
    y += y < 50 ? 2000 : 1900;
    p = 2;
  }
  return EncodeDate(y, Digits(s, p, 2), Digits(s, p + 2, 2)) +
         EncodeTime(Digits(s, p + 4, 2), Digits(s, p + 6, 2), Digits(s, p + 8, 2), 0);
}

void TX509CertificateInfo::LoadFromFile(const String& FileName) {
  String data = ReadWholeFile(FileName);
  BioPtr bio = MemoryBio(data);
  // Freed however the reading ends: an impossible validity date raises from the middle.
  std::unique_ptr<X509, X509Deleter> owned(
      bio ? OpenSsl().PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
  X509* cert = owned.get();
  FSubjectFields.reset();
  if (!cert) return;
  const ASN1_INTEGER* serial = OpenSsl().X509_get0_serialNumber(cert);
  SerialNumber = serial ? HexBytes(OpenSsl().ASN1_STRING_get0_data(serial), size_t(OpenSsl().ASN1_STRING_length(serial)), ":") : String();
  NotBefore = AsnTime(OpenSsl().X509_get0_notBefore(cert));
  NotAfter = AsnTime(OpenSsl().X509_get0_notAfter(cert));
  Subject = OneLine(OpenSsl().X509_get_subject_name(cert));
  FSubjectFields = NameEntries(OpenSsl().X509_get_subject_name(cert));
  Issuer = OneLine(OpenSsl().X509_get_issuer_name(cert));
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (const EVP_MD* sha1 = OpenSsl().EVP_get_digestbyname("SHA1"); sha1 && OpenSsl().X509_digest(cert, sha1, md, &n))
    Fingerprint = HexBytes(md, n, ":");
}

String TX509CertificateInfo::GetSubjectField(const String& Name) {
  if (!FSubjectFields) {
    FSubjectFields.emplace();
    size_t start = 0;
    while (true) {
      size_t slash = Subject.find('/', start);
      FSubjectFields->push_back(Subject.substr(start, slash == String::npos ? String::npos : slash - start));
      if (slash == String::npos) break;
      start = slash + 1;
    }
  }
  for (const String& line : *FSubjectFields) {
    size_t eq = line.find('=');
    if (eq != String::npos && SameText(line.substr(0, eq), Name)) return line.substr(eq + 1);
  }
  return String();
}

String MD5Hex(const String& Text) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  const EVP_MD* md5 = OpenSsl().EVP_get_digestbyname("MD5");
  if (!md5 || !OpenSsl().EVP_Digest(Text.data(), Text.size(), md, &n, md5, nullptr)) return String();
  return HexBytes(md, n, nullptr);
}

bool CheckPrivateKeyPassphrase(const String& FileName, const String& Passphrase) {
  String data = ReadWholeFile(FileName);
  BioPtr bio = MemoryBio(data);
  if (!bio) return false;
  EVP_PKEY* key = OpenSsl().PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, const_cast<char*>(Passphrase.c_str()));
  if (!key) return false;
  OpenSsl().EVP_PKEY_free(key);
  return true;
}

bool HoldsPrivateKeyBlock(const String& FileName) {
  const String text = ReadWholeFile(FileName);
  static const String begin = "-----BEGIN ", dashes = "-----", kind = "PRIVATE KEY";
  for (size_t at = text.find(begin); at != String::npos; at = text.find(begin, at + 1)) {
    size_t labelStart = at + begin.size();
    size_t labelEnd = text.find(dashes, labelStart);
    if (labelEnd == String::npos) break;
    String label = text.substr(labelStart, labelEnd - labelStart);
    if (label.find_first_of("\r\n") != String::npos || label.size() < kind.size() ||
        label.compare(label.size() - kind.size(), kind.size(), kind) != 0)
      continue;
    // a block cut short (no END line) is no key
    if (text.find("-----END " + label + dashes, labelEnd) != String::npos) return true;
  }
  return false;
}
